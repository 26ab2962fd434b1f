#pragma once
// The illuminated panel window ("Quadro Luminoso"): one picture per panel
// object, one text label per label row, on the station's background
// colour. A view: the verification cycle and the blinking ticks paint it
// through PanelView; clicks and drags go back to the logic.

#include <QHash>
#include <QWidget>
#include <functional>

#include "db/Database.h"
#include "panel/PanelModel.h"
#include "common/PanelView.h"

class QGraphicsScene;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;

namespace orv {

class PictureStore;
class ZoomView;

class frmQL : public QWidget, public PanelView {
    Q_OBJECT
public:
    frmQL(const PanelModel& model, PictureStore& pictures, QString panelFolder, db::ConnectionPtr station,
          db::ConnectionPtr line, QWidget* parent = nullptr);
    ~frmQL() override;

    void setPicture(int id, const QString& file) override;

    // The paddle pointer (departure order by a click on a track circuit).
    void setPaddleActive(bool on);
    bool paddleActive() const { return paddle_; }

    ZoomView* view() const { return view_; }
    QGraphicsScene* scene() const { return scene_; }
    QGraphicsPixmapItem* item(int id) const { return items_.value(id); }
    QGraphicsSimpleTextItem* label(int numero) const { return labels_.value(numero); }
    int lastClicked() const { return lastClicked_; }

    std::function<void(int key)> onKeyReleased;  // keypad mode forwards keys
    std::function<void()> onClosed;              // the window was closed
    // The departure order of a paddle click on object `id` (set by whoever
    // owns the paddle); returns the trains released.
    std::function<int(int id)> paddleOrder;
    // After each paddle click: the track circuit's number (0: no track
    // circuit under or near the pointer, no order given) and the trains
    // released.
    std::function<void(int cdbNumero, int trains)> onPaddleOrder;
    // How far from a track circuit's picture a paddle click still reaches it.
    static constexpr int kPaddleReachPx = 6;

    // Called by the label items.
    void labelMoved(int numero, QPointF topLeft);
    void objectClicked(int id);
    void labelClicked(int numero) { lastClickedLabel_ = numero; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void place(QGraphicsPixmapItem* item, const PanelObject& o, const QPixmap& pm);
    // The paddle's order on the track circuit under or near a point of the view.
    void paddleClick(QPoint viewPos);
    void paddleOrderOn(int id);
    void measureRoom();
    void growLabels();

    PictureStore& pictures_;
    QString folder_;
    db::ConnectionPtr station_, line_;
    QGraphicsScene* scene_;
    ZoomView* view_;
    QHash<int, QGraphicsPixmapItem*> items_;
    QHash<int, QString> files_;
    QHash<int, PanelObject> objects_;
    QHash<int, QGraphicsSimpleTextItem*> labels_;
    QHash<int, double> room_;  // how far each label may grow
    bool paddle_ = false;
    int lastClicked_ = 1;
    int lastClickedLabel_ = 0;
};

}  // namespace orv
