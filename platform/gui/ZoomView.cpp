#include "gui/ZoomView.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orv {

ZoomView::ZoomView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
}

void ZoomView::zoomBy(double factor) {
    const double target = std::clamp(zoom() * factor, 0.2, 12.0);
    const double f = target / zoom();
    scale(f, f);
}

void ZoomView::resetZoom() { setTransform(QTransform()); }

void ZoomView::fitToWindow() {
    if (!scene()) return;
    fitInView(scene()->itemsBoundingRect().adjusted(-8, -8, 8, 8), Qt::KeepAspectRatio);
}

void ZoomView::wheelEvent(QWheelEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        const double steps = e->angleDelta().y() / 120.0;
        if (steps != 0) zoomBy(std::pow(1.15, steps));
        e->accept();
        return;
    }
    QGraphicsView::wheelEvent(e);
}

void ZoomView::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        switch (e->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                zoomIn();
                return;
            case Qt::Key_Minus:
                zoomOut();
                return;
            case Qt::Key_0:
                fitToWindow();
                return;
            default:
                break;
        }
    }
    QGraphicsView::keyPressEvent(e);
}

}  // namespace orv
