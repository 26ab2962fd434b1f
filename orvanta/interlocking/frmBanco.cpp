/*
 * Builds the control desk scene from the desk model: each button becomes a picture item placed and
 * sized from twips, and a button with a label also gets a caption item, under it or at its own
 * stored place. Mouse presses and releases on a button item come back to the window, which turns
 * them into button and shift codes and hands them to the DeskInput callbacks. setPicture swaps a
 * button's picture, and optionally its height, reloading only when one of them changed. Once
 * everything is placed, each caption's room to grow is worked out once, and every zoom change
 * rescales the captions from it.
 */
#include "interlocking/frmBanco.h"

#include <cmath>

#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "pictures/PictureNames.h"
#include "gui/Colours.h"
#include "gui/TextRoom.h"
#include "gui/ZoomView.h"
#include "pictures/PictureStore.h"

namespace orv {

namespace {

// At 15 twips per pixel, a 600-twip wide button is 40 px wide at 100 %.
constexpr double kTwips = 15.0;  // twips per pixel at 100 %

class ButtonItem : public QGraphicsPixmapItem {
public:
    // Accepting the press in mousePressEvent makes the item the mouse grabber, which is what
    // delivers the matching release to it.
    ButtonItem(frmBanco* w, int id) : w_(w), id_(id) {
        setTransformationMode(Qt::SmoothTransformation);
        // With the bounding-rectangle shape, a click anywhere in the picture's rectangle hits the
        // button, transparent pixels included.
        setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        w_->pressed(id_, e->button(), e->modifiers());
        e->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        w_->released(id_, e->button(), e->modifiers());
        e->accept();
    }

private:
    frmBanco* w_;
    int id_;
};

// A label of fixed width, text centred, height from the font size. A text
// wider than its box runs out on both sides: the item's extent is the text
// as drawn, so that it is repainted whole and can be told from its
// neighbours.
class DeskLabel : public QGraphicsItem {
public:
    DeskLabel(QString text, QFont font, QColor colour, QSizeF size)
        : text_(std::move(text)), font_(std::move(font)), colour_(colour), box_(QPointF(0, 0), size) {
        // With TextDontClip the measured rectangle may be wider than the box; because the text is
        // centred it sticks out equally on both sides.
        drawn_ = QFontMetricsF(font_).boundingRect(box_, kFlags, text_);
        // The transform origin is the top middle of the box, so setScale grows the caption about
        // that point.
        setTransformOriginPoint(box_.center().x(), 0);
    }
    QRectF boundingRect() const override { return drawn_; }
    const QFont& font() const { return font_; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->setFont(font_);
        p->setPen(colour_);
        p->drawText(box_, kFlags, text_);
    }

private:
    static constexpr int kFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip;
    QString text_;
    QFont font_;
    QColor colour_;
    QRectF box_, drawn_;
};

// The codes are 1 for left (and any other button), 2 for right and 4 for middle. The shift mask is
// Shift 1, Ctrl 2, Alt 4; for example Shift+Alt gives 5.
int vbButton(Qt::MouseButton b) { return b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 1; }
int vbShift(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

frmBanco::frmBanco(const DeskModel& model, PictureStore& pictures, QString deskFolder, DeskInput& input,
                   QWidget* parent)
    : QWidget(parent), pictures_(pictures), folder_(std::move(deskFolder)), input_(input) {
    setObjectName(QStringLiteral("frmBanco"));
    setWindowTitle(QStringLiteral("Banco di manovra"));
    scene_ = new QGraphicsScene(this);
    const QColor console(0x8a, 0x96, 0x88);
    scene_->setBackgroundBrush(console);
    view_ = new ZoomView(scene_, this);
    view_->setBackgroundBrush(console);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);

    for (const DeskButton& b : model.buttons()) {
        auto* item = new ButtonItem(this, b.id);
        // The picture's name is the button's type followed by its subtype.
        const QString file = pictureFile(folder_, b.tipo + b.sottotipo);
        const QPixmap pm = pictures_.pixmap(
            file, QSize(std::max(4, qRound(b.width / kTwips)), std::max(4, qRound(b.height / kTwips))));
        item->setPixmap(pm);
        // A copy of the button is kept so that setPicture can change its height later.
        buttons_.insert(b.id, b);
        place(item, b, pm);
        item->setZValue(1);
        scene_->addItem(item);
        items_.insert(b.id, item);
        files_.insert(b.id, file);

        if (b.label.isEmpty()) continue;
        // The caption font defaults to DejaVu Sans. Worked example of the size: 8 pt gives 8 × 20
        // / 15 = 10.67, so 11 px. The small epsilon keeps an exact value such as 9 pt at 12 px
        // instead of letting rounding error push it to 13.
        QFont f(b.font.isEmpty() ? QStringLiteral("DejaVu Sans") : b.font);
        // 20 twips per point, whole pixels rounded up: a small caption is
        // never drawn below its size.
        f.setPixelSize(std::max(1, static_cast<int>(std::ceil(b.pointSize * 20.0 / kTwips - 1e-9))));
        f.setBold(b.bold);
        auto* label =
            new DeskLabel(b.label, f, colourFromStored(b.colour), QSizeF(b.width / kTwips, b.labelHeight() / kTwips));
        // Without its own place, a label sits directly under its button, starting at the button's
        // left edge.
        const double top = b.hasLabelPlace ? b.labelTop : b.top + b.height;
        const double left = b.hasLabelPlace ? b.labelLeft : b.left;
        label->setPos(left / kTwips, top / kTwips);
        label->setZValue(2);  // labels in front of the pictures
        scene_->addItem(label);
        captions_.insert(b.id, label);
    }
    // The scene is padded by 8 px on each side of all items.
    scene_->setSceneRect(scene_->itemsBoundingRect().adjusted(-8, -8, 8, 8));
    // Small captions grow (about the top of their middle) to stay readable,
    // as far as they do not cover each other or a control.
    // The track diagram's strokes may run under a caption, as they do at
    // its own size; a caption may reach its own control.
    std::vector<QRectF> texts, obstacles;
    std::vector<QPointF> origins;
    std::vector<int> ids, own;
    QHash<int, int> obstacleOf;
    // Pictures of type "bin" are not obstacles, so a caption may cover them.
    for (auto it = items_.constBegin(); it != items_.constEnd(); ++it) {
        if (buttons_.value(it.key()).tipo == QLatin1String("bin")) continue;
        obstacleOf.insert(it.key(), static_cast<int>(obstacles.size()));
        obstacles.push_back(it.value()->sceneBoundingRect());
    }
    for (auto it = captions_.constBegin(); it != captions_.constEnd(); ++it) {
        ids.push_back(it.key());
        texts.push_back(it.value()->sceneBoundingRect());
        // The point each caption scales about, in scene coordinates.
        origins.push_back(it.value()->mapToScene(it.value()->transformOriginPoint()));
        // The index of the caption's own control among the obstacles, or -1 when that control is a
        // "bin" picture.
        own.push_back(obstacleOf.value(it.key(), -1));
    }
    const std::vector<double> room = roomToGrow(texts, origins, obstacles, 1.5, own);
    QHash<int, double> rooms;
    for (size_t i = 0; i < ids.size(); ++i) rooms.insert(ids[i], room[i]);
    // The rooms are captured by value and computed only once. On each zoom, a caption's scale is
    // the smaller of its room (1.0 when none was found) and the view's readable scale for its
    // pixel size.
    connect(view_, &ZoomView::zoomChanged, this, [this, rooms] {
        for (auto it = captions_.constBegin(); it != captions_.constEnd(); ++it)
            if (auto* label = dynamic_cast<DeskLabel*>(it.value()))
                label->setScale(std::min(rooms.value(it.key(), 1.0), view_->readableScale(label->font().pixelSize())));
    });
}

frmBanco::~frmBanco() = default;

// The item is scaled to the button's nominal size: a 600-twip width over a returned 80 px pixmap
// gives a scale of 0.5. A zero width or height keeps the pixmap's own size, and an empty pixmap
// keeps scale 1 so nothing is divided by zero.
void frmBanco::place(QGraphicsPixmapItem* item, const DeskButton& b, const QPixmap& pm) {
    item->setPos(b.left / kTwips, b.top / kTwips);
    const double w = b.width > 0 ? b.width / kTwips : pm.width();
    const double h = b.height > 0 ? b.height / kTwips : pm.height();
    item->setTransform(QTransform::fromScale(pm.width() ? w / pm.width() : 1.0, pm.height() ? h / pm.height() : 1.0));
}

// Unknown ids are ignored. A height of 0 or less keeps the stored height. When the item exists,
// buttons_ holds the id too, because both were filled in the same loop.
void frmBanco::setPicture(int id, const QString& file, double heightTwips) {
    QGraphicsPixmapItem* item = items_.value(id);
    if (!item) return;
    DeskButton& b = buttons_[id];
    const bool resize = heightTwips > 0 && heightTwips != b.height;
    if (!resize && files_.value(id) == file) return;
    if (heightTwips > 0) b.height = heightTwips;
    const QPixmap pm =
        pictures_.pixmap(file, QSize(std::max(4, qRound(b.width / kTwips)), std::max(4, qRound(b.height / kTwips))));
    item->setPixmap(pm);
    place(item, b, pm);
    files_.insert(id, file);
}

// The cast picks out the caption item; a control without a caption returns a default-constructed
// font.
QFont frmBanco::captionFont(int id) const {
    const auto* label = dynamic_cast<const DeskLabel*>(captions_.value(id));
    return label ? label->font() : QFont();
}

// Each DeskInput callback is optional and is skipped when unset.
void frmBanco::pressed(int id, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    if (input_.mouseDown) input_.mouseDown(id, vbButton(b), vbShift(m));
}

void frmBanco::released(int id, Qt::MouseButton b, Qt::KeyboardModifiers m) {
    if (input_.mouseUp) input_.mouseUp(id, vbButton(b), vbShift(m));
    // lastClicked_ is set before click fires, so a click handler reading lastClicked() already
    // sees this id.
    lastClicked_ = id;
    if (input_.click) input_.click(id);
}

}  // namespace orv
