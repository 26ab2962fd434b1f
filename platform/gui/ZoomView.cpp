/*
 * Keeps the view in one of two states. In the fitted state, fit() scales the scene into the
 * viewport with scroll bars off, and every show or resize refits it. In the user's zoom, entered
 * through scrollable(), scroll bars appear as needed. A centre given to setView is reapplied on
 * show and resize until the user scrolls, zooms or fits. viewChanged follows only the user's
 * zooming, fitting and scrolling.
 */
#include "gui/ZoomView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orv {

ZoomView::ZoomView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);

    // The keys are shown in the menu; the view handles them itself, so that
    // they do not become shortcuts of the whole window.
    menu_ = new QMenu(this);
    // The tab-separated key text is only displayed; the actions get no shortcuts.
    fitAction_ = menu_->addAction(QStringLiteral("Adatta alla finestra\tHome"), this, [this] { fitToWindow(); });
    actualSizeAction_ = menu_->addAction(QStringLiteral("Dimensioni reali (100%)"), this, [this] { resetZoom(); });
    menu_->addSeparator();
    zoomInAction_ = menu_->addAction(QStringLiteral("Ingrandisci\tCtrl++"), this, [this] { zoomIn(); });
    zoomOutAction_ = menu_->addAction(QStringLiteral("Riduci\tCtrl+-"), this, [this] { zoomOut(); });
}

void ZoomView::zoomBy(double factor) {
    scrollable();
    pendingCentre_ = false;
    // The clamp applies to the resulting zoom, and the step is derived from it. At zoom 11,
    // zoomIn's 1.25 becomes 12/11. AnchorUnderMouse keeps the point under the mouse in place.
    const double target = std::clamp(zoom() * factor, 0.2, 12.0);
    const double f = target / zoom();
    scale(f, f);
    emit zoomChanged();
    emit viewChanged();
}

void ZoomView::resetZoom() {
    scrollable();
    pendingCentre_ = false;
    // The identity transform shows one scene unit per pixel.
    setTransform(QTransform());
    emit zoomChanged();
    emit viewChanged();
}

double ZoomView::readableScale(double fontPx) const {
    if (fontPx <= 0 || zoom() <= 0) return 1;
    // For example, a 5 px font at zoom 1 needs 2.2, which is clamped to 1.5; at zoom 2 it needs
    // 1.1.
    return std::clamp(kReadableTextPx / (fontPx * zoom()), 1.0, 1.5);
}

QPointF ZoomView::centre() const { return mapToScene(viewport()->rect().center()); }

void ZoomView::setView(double zoom, QPointF centre) {
    // Zero or a negative zoom means nothing was remembered, so the view returns to the fitted
    // state.
    if (zoom <= 0) {
        pendingCentre_ = false;
        fitted_ = true;
        fit();
        return;
    }
    scrollable();
    const double z = std::clamp(zoom, 0.2, 12.0);
    setTransform(QTransform::fromScale(z, z));
    emit zoomChanged();
    centre_ = centre;
    // The centre stays pending because the viewport may not have its final size yet.
    pendingCentre_ = true;
    centreAgain();
}

void ZoomView::centreAgain() {
    // centring_ marks the scrolls caused by centerOn, so scrollContentsBy doesn't take them for
    // the user's.
    centring_ = true;
    centerOn(centre_);
    centring_ = false;
}

void ZoomView::scrollContentsBy(int dx, int dy) {
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolls made while fitted, while centring or before the view is shown change nothing.
    if (fitted_ || centring_ || !isVisible()) return;
    // The user's own scrolling: the remembered middle is done with.
    pendingCentre_ = false;
    emit viewChanged();
}

void ZoomView::scrollable() {
    fitted_ = false;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ZoomView::fitToWindow() {
    fitted_ = true;
    pendingCentre_ = false;
    fit();
    emit viewChanged();
}

void ZoomView::fit() {
    if (!scene()) return;
    const QRectF r = scene()->sceneRect();
    // Without a scene rectangle or a real viewport the view stays fitted, and the next show or
    // resize tries again.
    if (r.isEmpty() || viewport()->width() <= 1 || viewport()->height() <= 1) return;
    // Scroll bars would take room from the drawing they are not needed for.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const double before = zoom();
    fitInView(r, Qt::KeepAspectRatio);
    if (zoom() != before) emit zoomChanged();
}

void ZoomView::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    if (fitted_) fit();
    else if (pendingCentre_) centreAgain();
}

void ZoomView::showEvent(QShowEvent* e) {
    QGraphicsView::showEvent(e);
    if (fitted_) fit();
    else if (pendingCentre_) centreAgain();
}

void ZoomView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        // angleDelta counts 120 per notch, so one notch scales by 1.15 and finer wheels by a
        // fractional power of it.
        const double steps = e->angleDelta().y() / 120.0;
        if (steps != 0) zoomBy(std::pow(1.15, steps));
        e->accept();
        return;
    }
    QGraphicsView::wheelEvent(e);
}

void ZoomView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Home && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        fitToWindow();
        return;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        switch (e->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                zoomIn();
                return;
            case Qt::Key_Minus:
                zoomOut();
                return;
            default:
                break;
        }
    }
    QGraphicsView::keyPressEvent(e);
}

void ZoomView::contextMenuEvent(QContextMenuEvent* e) {
    // A right click on an object is a command of its own (the desk's levers
    // and route buttons): the menu only on an empty spot.
    if (itemAt(e->pos())) {
        QGraphicsView::contextMenuEvent(e);
        return;
    }
    menu_->popup(e->globalPos());
    e->accept();
}

}  // namespace orv
