/*
 * Builds a zoomable light panel from a PanelModel, with one pixmap item per object and one movable
 * text item per label, and keeps both in sync with later picture changes and label drags. Object
 * clicks go through frmQL, which records the last clicked ID. While the paddle is active, a left
 * press on the viewport is caught before the scene sees it and becomes an order on the nearest
 * track circuit, reported through onPaddleOrder. A dropped label has its place saved to the
 * station database, after which the room each label may grow into is measured again. Each label's
 * scale is recomputed on every zoom change.
 */
#include "panel/frmQL.h"

#include <QCloseEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cmath>

#include "panel/PanelCommands.h"
#include "pictures/PictureNames.h"
#include "gui/Colours.h"
#include "gui/TextRoom.h"
#include "gui/ZoomView.h"
#include "pictures/PictureStore.h"

namespace orv {

namespace {

class ObjectItem : public QGraphicsPixmapItem {
public:
    ObjectItem(frmQL* w, int id) : w_(w), id_(id) {
        setTransformationMode(Qt::SmoothTransformation);
        // The whole bounding rectangle counts for hits, so a click on transparent pixels of the
        // picture still reaches the object.
        setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) w_->objectClicked(id_);
        e->accept();
    }

private:
    frmQL* w_;
    int id_;
};

// Reports presses and finished drags to frmQL under its label numero; pressPos_ holds the last
// position already known to the window.
class LabelItem : public QGraphicsSimpleTextItem {
public:
    LabelItem(frmQL* w, int numero) : w_(w), numero_(numero) {
        setFlag(QGraphicsItem::ItemIsMovable);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        w_->labelClicked(numero_);
        QGraphicsSimpleTextItem::mousePressEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        QGraphicsSimpleTextItem::mouseReleaseEvent(e);
        // Dragged in a zoomed view: whole panel units, as the places are written.
        setPos(std::round(pos().x()), std::round(pos().y()));
        // Only a real change of place is reported, so a plain click on a label writes nothing.
        if (pos() != pressPos_) w_->labelMoved(numero_, pos());
        pressPos_ = pos();
    }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        // Recording the position when the label enters the scene means its first release without a
        // drag is not taken for a move.
        if (change == ItemSceneHasChanged) pressPos_ = pos();
        return QGraphicsSimpleTextItem::itemChange(change, value);
    }

private:
    frmQL* w_;
    int numero_;
    QPointF pressPos_;
};

}  // namespace

frmQL::frmQL(const PanelModel& model, PictureStore& pictures, QString panelFolder, db::ConnectionPtr station,
             db::ConnectionPtr line, QWidget* parent)
    : QWidget(parent),
      pictures_(pictures),
      folder_(std::move(panelFolder)),
      station_(std::move(station)),
      line_(std::move(line)) {
    setObjectName(QStringLiteral("frmQL"));
    setWindowTitle(QStringLiteral("Quadro Luminoso"));
    scene_ = new QGraphicsScene(this);
    const QColor bg = colourFromStored(model.backgroundColour());
    scene_->setBackgroundBrush(bg);
    view_ = new ZoomView(scene_, this);
    view_->setBackgroundBrush(bg);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(view_);

    for (const PanelObject& o : model.objects()) {
        auto* item = new ObjectItem(this, o.id);
        const QString file = pictureFile(folder_, o.tipo + o.sottotipo);
        // A missing or non-positive stored size asks the picture store for a 16 by 16 fallback.
        const QSize fallback(o.width > 0 ? qRound(o.width) : 16, o.height > 0 ? qRound(o.height) : 16);
        const QPixmap pm = pictures_.pixmap(file, fallback);
        item->setPixmap(pm);
        objects_.insert(o.id, o);
        place(item, o, pm);
        // Front objects lie above the others, and labels (z 3) lie above every object.
        item->setZValue(o.front ? 2 : 1);
        if (!o.tooltip.isEmpty()) item->setToolTip(o.tooltip);
        scene_->addItem(item);
        items_.insert(o.id, item);
        files_.insert(o.id, file);
    }
    for (const auto& [numero, l] : model.labels()) {
        auto* t = new LabelItem(this, numero);
        t->setText(l.text);
        QFont f(l.font);
        // Whole pixels, rounded up: a small label is never drawn below its size.
        f.setPixelSize(std::max(1, static_cast<int>(std::ceil(l.pointSize * 4.0 / 3.0 - 1e-9))));
        f.setBold(l.bold);
        t->setFont(f);
        t->setBrush(colourFromStored(l.colour));
        t->setPos(l.left, l.top);
        t->setZValue(3);
        scene_->addItem(t);
        labels_.insert(numero, t);
    }
    // The scene is padded by 8 units on every side around all items.
    scene_->setSceneRect(scene_->itemsBoundingRect().adjusted(-8, -8, 8, 8));
    // With the paddle in hand a click anywhere on the panel is an order.
    view_->viewport()->installEventFilter(this);
    // Small labels grow (from their top left corner) to stay readable, as
    // far as they do not cover each other or an object.
    measureRoom();
    connect(view_, &ZoomView::zoomChanged, this, &frmQL::growLabels);
}

// The numbers, texts and origins are filled in the same loop, so index i of the result from
// roomToGrow belongs to numbers[i].
void frmQL::measureRoom() {
    std::vector<QRectF> texts, obstacles;
    std::vector<QPointF> origins;
    std::vector<int> numbers;
    for (auto it = labels_.constBegin(); it != labels_.constEnd(); ++it) {
        numbers.push_back(it.key());
        texts.push_back(it.value()->mapRectToScene(it.value()->boundingRect()));
        origins.push_back(it.value()->pos());
    }
    // Track circuits may run beside a label as closely as they like: the
    // signals, lamps and other labels may not be covered.
    for (auto it = items_.constBegin(); it != items_.constEnd(); ++it)
        if (!objects_.value(it.key()).tipo.startsWith(QLatin1String("cdb")))
            obstacles.push_back(it.value()->sceneBoundingRect());
    const std::vector<double> room = roomToGrow(texts, origins, obstacles, 1.5);
    for (size_t i = 0; i < numbers.size(); ++i) room_.insert(numbers[i], room[i]);
}

// A label without measured room uses 1.0, and it never grows past what is needed to be readable at
// the current zoom.
void frmQL::growLabels() {
    for (auto it = labels_.constBegin(); it != labels_.constEnd(); ++it)
        it.value()->setScale(
            std::min(room_.value(it.key(), 1.0), view_->readableScale(it.value()->font().pixelSize())));
}

frmQL::~frmQL() = default;

// The pixmap is stretched to the stored width and height, or kept at its own size where those are
// not positive. For example, a 32 px wide picture with width 48 gets a factor of 1.5, and an empty
// pixmap keeps factor 1 to avoid dividing by zero.
void frmQL::place(QGraphicsPixmapItem* item, const PanelObject& o, const QPixmap& pm) {
    item->setPos(o.left, o.top);
    const double w = o.width > 0 ? o.width : pm.width();
    const double h = o.height > 0 ? o.height : pm.height();
    item->setTransform(QTransform::fromScale(pm.width() ? w / pm.width() : 1.0, pm.height() ? h / pm.height() : 1.0));
}

// Does nothing for an unknown ID or an unchanged file; otherwise objects_ holds the ID, because
// items_ and objects_ are filled together.
void frmQL::setPicture(int id, const QString& file) {
    QGraphicsPixmapItem* item = items_.value(id);
    if (!item || files_.value(id) == file) return;
    const PanelObject& o = objects_[id];
    const QPixmap pm =
        pictures_.pixmap(file, QSize(o.width > 0 ? qRound(o.width) : 16, o.height > 0 ? qRound(o.height) : 16));
    item->setPixmap(pm);
    place(item, o, pm);
    files_.insert(id, file);
}

void frmQL::setPaddleActive(bool on) {
    paddle_ = on;
    if (on) {
        // The paddle picture is centred on the pointer, with a 32 by 32 fallback.
        const QPixmap pm = pictures_.pixmap(pictureFile(folder_, QStringLiteral("Paletta")), QSize(32, 32));
        view_->viewport()->setCursor(QCursor(pm, pm.width() / 2, pm.height() / 2));
    } else {
        view_->viewport()->unsetCursor();
    }
}

void frmQL::objectClicked(int id) {
    lastClicked_ = id;
    // Only a track circuit ("cdb" type) is passed on; any other object becomes 0, meaning no
    // circuit.
    if (paddle_) paddleOrderOn(objects_.value(id).tipo.startsWith(QLatin1String("cdb"), Qt::CaseInsensitive) ? id : 0);
}

void frmQL::paddleOrderOn(int id) {
    // paddleOrder runs only for a real circuit. onPaddleOrder receives that circuit's numero, or 0
    // when there is none, together with the result.
    const int n = id > 0 && paddleOrder ? paddleOrder(id) : 0;
    if (onPaddleOrder) onPaddleOrder(id > 0 ? objects_.value(id).numero : 0, n);
}

void frmQL::paddleClick(QPoint viewPos) {
    const QPointF p = view_->mapToScene(viewPos);
    // The horizontal zoom factor turns the reach in screen pixels into scene units, so the reach
    // feels the same at every zoom; at zoom 2 it covers half the scene distance.
    const double scale = view_->transform().m11() > 0 ? view_->transform().m11() : 1.0;
    std::vector<std::pair<int, QRectF>> circuits;
    for (auto it = objects_.cbegin(); it != objects_.cend(); ++it)
        if (it->tipo.startsWith(QLatin1String("cdb"), Qt::CaseInsensitive))
            if (QGraphicsPixmapItem* item = items_.value(it.key()))
                circuits.emplace_back(it.key(), item->sceneBoundingRect());
    const int id = cdbPiuVicino(circuits, p, kPaddleReachPx / scale);
    // A click with no circuit in reach keeps the previous lastClicked_, but is still reported with
    // 0.
    if (id > 0) lastClicked_ = id;
    paddleOrderOn(id);
}

bool frmQL::eventFilter(QObject* watched, QEvent* e) {
    if (paddle_ && watched == view_->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
            paddleClick(me->position().toPoint());
            // Consuming the press keeps it from reaching items, so no label is dragged while the
            // paddle is in use.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmQL::labelMoved(int numero, QPointF topLeft) {
    // The stored place is passed top first, then left.
    salvaPosizioneEtichetta(station_, numero, topLeft.y(), topLeft.x());
    measureRoom();
    growLabels();
}

void frmQL::keyReleaseEvent(QKeyEvent* e) {
    if (onKeyReleased) onKeyReleased(e->key());
    QWidget::keyReleaseEvent(e);
}

void frmQL::closeEvent(QCloseEvent* e) {
    // Closing is always accepted, and the owner learns of it through onClosed.
    e->accept();
    if (onClosed) onClosed();
}

}  // namespace orv
