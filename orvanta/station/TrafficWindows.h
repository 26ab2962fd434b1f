#pragma once
// The DM's traffic windows of an open station: the train list and the M-53
// register (children of the main window's work area) and the two train
// enquiries (small windows over the main window). One of each at a time:
// asking again for an open one brings it to the front. Each window has its
// own library object and keeps its place in the station's `finestre` table.
// While the data link is out of order (the "Sistemi informativi" menu is
// off) every one of them is greyed and says why.

#include <QPointer>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace orv {

class MainProgram;
struct StationContext;
class TimerHost;
class frmTrainList;
class frmM53;
class frmInfoCircolazione;
class frmInfoConvogli;

class TrafficWindows {
public:
    struct Context {
        MainProgram* main = nullptr;
        QMdiArea* mdi = nullptr;      // none: the list and the register are windows of their own
        QWidget* host = nullptr;      // the main window
        TimerHost* timers = nullptr;  // the train list's tmrUpdate
        // The open station the windows work on (its state tables, once
        // built, give the line accesses).
        std::function<const StationContext&()> station;
        // A key released over a grid: the route keypad takes it.
        std::function<void(int key)> keypadKey;
    };

    TrafficWindows() = default;
    ~TrafficWindows();
    TrafficWindows(const TrafficWindows&) = delete;
    TrafficWindows& operator=(const TrafficWindows&) = delete;

    void attach(Context c) { c_ = std::move(c); }

    // "Lista Treni", "M-53", "Informazioni circolazione treni...",
    // "Informazioni convogli...": opened, or brought to the front.
    void showTrainList();
    void showM53();
    void showInfoCircolazione();
    void showInfoConvogli();
    // Closes every window (the station closes).
    void closeAll();

    frmTrainList* trainList() const;
    frmM53* m53() const;
    frmInfoCircolazione* infoCircolazione() const;
    frmInfoConvogli* infoConvogli() const;

private:
    bool open() const;
    QWidget* frameOf(QWidget* w) const;
    bool live(QWidget* w) const;
    void bringForward(QWidget* w);
    void report(const QString& text);
    QWidget* addChild(QWidget* w, const QString& place, bool onlyUniqueRow);

    Context c_;
    QPointer<frmTrainList> trainList_;
    QPointer<frmM53> m53_;
    QPointer<frmInfoCircolazione> infoCircolazione_;
    QPointer<frmInfoConvogli> infoConvogli_;
};

}  // namespace orv
