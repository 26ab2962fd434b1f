#pragma once
// A graphics view for the panel and the desk: Ctrl+wheel and Ctrl+'+'/'-'
// zoom, Ctrl+0 fits the drawing to the window, smooth scaling, and only
// the changed item repainted.

#include <QGraphicsView>

namespace orv {

class ZoomView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomView(QGraphicsScene* scene, QWidget* parent = nullptr);

    void zoomIn() { zoomBy(1.25); }
    void zoomOut() { zoomBy(1 / 1.25); }
    void zoomBy(double factor);
    void fitToWindow();
    void resetZoom();
    double zoom() const { return transform().m11(); }

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace orv
