#pragma once
// A graphics view for the panel and the desk. The drawing fits the window
// (keeping its proportions) when the window opens and whenever it is
// resized, until the user zooms with Ctrl+wheel or Ctrl+'+'/'-'; the Home
// key, or "Adatta alla finestra" of the context menu on an empty spot,
// fits it again. Ctrl+0..Ctrl+6 are left to the speed menu. Smooth
// scaling; only the changed item is repainted.

#include <QGraphicsView>

class QAction;
class QMenu;

namespace orv {

class ZoomView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ZoomView(QGraphicsScene* scene, QWidget* parent = nullptr);

    void zoomIn() { zoomBy(1.25); }
    void zoomOut() { zoomBy(1 / 1.25); }
    void zoomBy(double factor);
    // Fits the drawing to the window and keeps it fitted on resize.
    void fitToWindow();
    // 100 %: one drawing unit per pixel.
    void resetZoom();
    double zoom() const { return transform().m11(); }
    // The drawing follows the window's size (until the user zooms).
    bool fitted() const { return fitted_; }
    // The point of the drawing at the middle of the window.
    QPointF centre() const;
    // A zoom given back (a remembered one): zoom <= 0 fits the window,
    // otherwise that zoom with `centre` in the middle (also once the view
    // is first shown).
    void setView(double zoom, QPointF centre);

    // The context menu's commands (also shown with their keys).
    QAction* fitAction() const { return fitAction_; }
    QAction* actualSizeAction() const { return actualSizeAction_; }
    QAction* zoomInAction() const { return zoomInAction_; }
    QAction* zoomOutAction() const { return zoomOutAction_; }
    QMenu* menu() const { return menu_; }

    // Texts are never drawn smaller than this on the screen while the
    // drawing is shown at a readable zoom: a text's own scale that brings it
    // there (1 when it needs none, at most 1.5).
    static constexpr double kReadableTextPx = 11;
    double readableScale(double fontPx) const;

signals:
    // The user zoomed, fitted or scrolled the drawing.
    void viewChanged();
    // The zoom changed, by the user or by the window's size.
    void zoomChanged();

protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void fit();
    void scrollable();  // the user's own zoom: scroll bars as needed
    bool fitted_ = true;
    void centreAgain();
    bool pendingCentre_ = false;
    bool centring_ = false;
    QPointF centre_;
    QMenu* menu_ = nullptr;
    QAction* fitAction_ = nullptr;
    QAction* actualSizeAction_ = nullptr;
    QAction* zoomInAction_ = nullptr;
    QAction* zoomOutAction_ = nullptr;
};

}  // namespace orv
