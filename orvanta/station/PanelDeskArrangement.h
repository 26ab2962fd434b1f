#pragma once
// The panel and the desk in the main window's area. A window the trainee
// has not moved or resized fills its part of the area (PanelDeskPlaces),
// and keeps filling it when the main window changes size; once the trainee
// places it, its own `finestre` row is used, as for every child window.
// Each one's zoom and middle point and whether its place is the trainee's
// own are kept in the station's `finestre` rows "frmQL.vista" and
// "frmBanco.vista" (zoom, middle x, middle y, 1 = own place).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <vector>

#include "db/Database.h"

class QMdiArea;
class QTimer;

namespace orv {

class WindowPlaceKeeper;
class ZoomView;

class PanelDeskArrangement : public QObject {
public:
    struct Member {
        QWidget* frame = nullptr;    // the sub-window (or the window itself)
        QWidget* content = nullptr;  // the window inside it
        ZoomView* view = nullptr;
        WindowPlaceKeeper* keeper = nullptr;
        QString name;  // its `finestre` row
    };
    PanelDeskArrangement(QMdiArea* area, db::ConnectionPtr station, Member panel, Member desk);
    // A small window that goes with them (the keypad, the line devices):
    // until the trainee places it, it keeps its size in the bottom right
    // corner of the area, over the desk's free corner, the next one to the
    // left of it. Call before apply().
    void addCompanion(Member w);

    // At load: the trainee's own places and zooms given back, the rest
    // filling the area.
    void apply();
    // Fills the area again with the windows the trainee has not placed.
    void arrange();
    // Forgets the trainee's places and zooms: both fill the area again.
    void fillAgain();
    // Writes the zooms and the own-place flags.
    void store();
    // The desk is not shown (keypad mode): the panel alone fills the area.
    void setDeskShown(bool shown);

    bool ownPlace(int i) const { return m_.at(static_cast<size_t>(i)).own; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct State : Member {
        bool own = false;
        QRect filled;  // where the arrangement put it last
    };
    void storeSoon();
    std::vector<State> m_;  // the panel, the desk, the companions
    QPointer<QMdiArea> area_;
    db::ConnectionPtr station_;
    QTimer* storeTimer_ = nullptr;
    bool arranging_ = false;
    bool deskShown_ = true;
};

}  // namespace orv
