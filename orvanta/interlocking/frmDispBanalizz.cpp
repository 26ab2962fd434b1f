/*
 * Builds the bidirectional-line devices scene: one row per Riga of the logic, each with three
 * device pictures and a label centred under each. Every device is filed under the key accesso × 4
 * + device; show and setPicture use that key to find its item, stored pixel size and current file.
 * show reloads a pixmap only when the file differs, and scales it to the stored size. Presses and
 * releases go straight to the logic's mouseDown and mouseUp with a 1/2/4 button code, and key
 * releases are offered to onKeyReleased before the default handling.
 */
#include "interlocking/frmDispBanalizz.h"

#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "gui/ZoomView.h"
#include "pictures/PictureNames.h"
#include "pictures/PictureStore.h"

namespace orv {

namespace {

// At 15 twips per pixel, the 2520-twip row is 168 px wide.
constexpr double kTwips = 15.0;  // twips per pixel at 100 %
using D = Banalizzazione::Dispositivo;

// Accepting the press makes the item the mouse grabber, so the matching release reaches it too.
class DeviceItem : public QGraphicsPixmapItem {
public:
    DeviceItem(frmDispBanalizz* w, int accesso, D d) : w_(w), accesso_(accesso), d_(d) {
        setTransformationMode(Qt::SmoothTransformation);
        setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        w_->pressed(accesso_, d_, e->button());
        e->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        w_->released(accesso_, d_, e->button());
        e->accept();
    }

private:
    frmDispBanalizz* w_;
    int accesso_;
    D d_;
};

// Right gives 2, middle gives 4, and any other button gives 1.
int vbButton(Qt::MouseButton b) { return b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 1; }

}  // namespace

frmDispBanalizz::frmDispBanalizz(Banalizzazione& logic, PictureStore& pictures, QString deskFolder, QWidget* parent)
    : QWidget(parent), logic_(logic), pictures_(pictures), folder_(std::move(deskFolder)) {
    setObjectName(QStringLiteral("frmDispBanalizz"));
    setWindowTitle(QStringLiteral("Banalizz."));
    scene_ = new QGraphicsScene(this);
    const QColor console(0x8a, 0x96, 0x88);
    scene_->setBackgroundBrush(console);
    view_ = new ZoomView(scene_, this);
    view_->setBackgroundBrush(console);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);

    // Row i at 900 twips below row i-1; the labels 720 twips below the pictures.
    const struct {
        D d;
        double left, width, height;
    } kinds[] = {{D::TBfs, 0, 600, 720}, {D::CsRc, 840, 600, 720}, {D::CsRcLfs, 1740, 360, 360}};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    int i = 0;
    for (const Banalizzazione::Riga& r : logic_.righe()) {
        // For example, row 2 starts at 1800 twips, which is 120 px.
        const double top = 900.0 * i;
        for (const auto& k : kinds) {
            auto* item = new DeviceItem(this, r.accesso, k.d);
            item->setPos(k.left / kTwips, (top + (k.d == D::CsRcLfs ? 180 : 0)) / kTwips);
            item->setZValue(1);
            scene_->addItem(item);
            items_.insert(key(r.accesso, k.d), item);
            // The size is kept so that later pictures are scaled to it: a 600 × 720 twip lever is
            // 40 × 48 px.
            sizes_.insert(key(r.accesso, k.d), QSize(qRound(k.width / kTwips), qRound(k.height / kTwips)));
            const QString name = k.d == D::TBfs ? r.tbfs : k.d == D::CsRc ? r.csrc : r.lfs;
            // show finds the item and size just stored, so it has to run after both inserts.
            show(r.accesso, k.d, pictureFile(folder_, name));
            auto* label = scene_->addSimpleText(Banalizzazione::etichetta(k.d, r.accesso), font);
            label->setBrush(Qt::black);
            // The label is centred under the device in twips, with its pixel width converted back
            // to twips. A 50 px label under the first lever gives 300 − 375 = −75, which is
            // clamped to 0 so it does not run off the left of the scene.
            const double labelLeft = k.left + k.width / 2 - label->boundingRect().width() * kTwips / 2;
            label->setPos(std::max(0.0, labelLeft) / kTwips, (top + 720) / kTwips);
            label->setZValue(2);
        }
        ++i;
    }
    rows_ = i;
    // Even with no rows the scene is one row high, and it is padded by 6 px around.
    scene_->setSceneRect(QRectF(-6, -6, 2520 / kTwips + 12, std::max(1, rows_) * 900 / kTwips + 12));
    resize(naturalSize());
}

frmDispBanalizz::~frmDispBanalizz() = default;

// Two rows give 2326 / 15 = 155.07, so 155 + 16 = 171 px high; the width is 168 + 16 = 184 px.
QSize frmDispBanalizz::naturalSize() const {
    // The window is (number of device sets) x 1163 twips high and 2520 wide.
    return QSize(qRound(2520 / kTwips) + 16, qRound(std::max(1, rows_) * 1163 / kTwips) + 16);
}

void frmDispBanalizz::show(int accesso, D d, const QString& file) {
    QGraphicsPixmapItem* item = items_.value(key(accesso, d));
    if (!item) return;
    if (files_.value(key(accesso, d)) == file) return;
    const QSize size = sizes_.value(key(accesso, d));
    const QPixmap pm = pictures_.pixmap(file, size);
    item->setPixmap(pm);
    item->setTransform(QTransform::fromScale(pm.width() ? double(size.width()) / pm.width() : 1.0,
                                             pm.height() ? double(size.height()) / pm.height() : 1.0));
    files_.insert(key(accesso, d), file);
}

void frmDispBanalizz::setPicture(int accesso, const QString& file) {
    const QString base = QFileInfo(file).completeBaseName();
    // "csrclfs" is tested before "csrc" because every csrclfs name also starts with csrc. A name
    // matching none of the three prefixes is ignored.
    if (base.startsWith(QLatin1String("tbfs"), Qt::CaseInsensitive)) show(accesso, D::TBfs, file);
    else if (base.startsWith(QLatin1String("csrclfs"), Qt::CaseInsensitive)) show(accesso, D::CsRcLfs, file);
    else if (base.startsWith(QLatin1String("csrc"), Qt::CaseInsensitive)) show(accesso, D::CsRc, file);
}

QGraphicsPixmapItem* frmDispBanalizz::item(int accesso, D d) const { return items_.value(key(accesso, d)); }
QString frmDispBanalizz::file(int accesso, D d) const { return files_.value(key(accesso, d)); }

void frmDispBanalizz::pressed(int accesso, D d, Qt::MouseButton b) { logic_.mouseDown(accesso, d, vbButton(b)); }
void frmDispBanalizz::released(int accesso, D d, Qt::MouseButton b) { logic_.mouseUp(accesso, d, vbButton(b)); }

void frmDispBanalizz::keyReleaseEvent(QKeyEvent* e) {
    // The callback sees the release first; the base class then handles it as usual.
    if (onKeyReleased) onKeyReleased(e);
    QWidget::keyReleaseEvent(e);
}

}  // namespace orv
