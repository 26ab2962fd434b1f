#pragma once
// The panel and desk of an open station over the logic behind them (the
// session's StationSimulation: the interlocking state, the panel's timers
// and its verification cycle), and the other windows of the station. The
// main window shows them once the session has built its simulation and
// closes them before the session drops it.

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "interlocking/DeskModel.h"
#include "station/StationSimulation.h"
#include "station/OrderWindows.h"
#include "station/TrafficWindows.h"

class QMdiArea;
class QMdiSubWindow;

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;
class StationSession;
class TimerHost;
class PictureStore;
class PanelTimers;
class VerificationCycle;
class WindowPlaceKeeper;
class PanelDeskArrangement;
class frmQL;
class frmBanco;
class DeskLogic;
class LineBlock;
class Blinking;
class StationTrains;
class Telephone;
class frmTelefonoIN;
class frmPrincipale;
class frmTelefonoOUT;
class frmTrainGraph;
class frmTabulatore;
class frmDispBanalizz;
struct Stati;

class StationWindows {
public:
    explicit StationWindows(StationSession& session);
    ~StationWindows();
    StationWindows(const StationWindows&) = delete;
    StationWindows& operator=(const StationWindows&) = delete;

    // Builds the panel and (unless the station is worked from the route
    // keypad) the desk as hidden MDI children over the session's built
    // simulation. On failure no window stays and *error says why (empty
    // while the station is being closed).
    bool load(QMdiArea* mdi, QString* error);
    // Shows the panel, then the desk on top (the desk stays hidden in
    // keypad mode).
    void showPanelThenDesk();
    // Puts these windows at the main window's service: session start and
    // close, "Visualizza", the paddle, the telephone. A station that cannot
    // be shown is reported through `refused` (and closed by the caller).
    void attachTo(frmPrincipale& window, std::function<void(const QString&)> refused = {});
    // The station telephone: the incoming window with the waiting message
    // ("Rispondi...", TEL double-click), a new outgoing window ("Chiama...").
    void showIncomingCall();
    void openOutgoingCall();
    // Where a call window of `size` (frame included) opens: the corner of
    // the main window's area that hides the least of what the panel and
    // the desk draw. A call window the user has moved stays where it is.
    QPoint callWindowPlace(const QSize& size) const;
    // "Train Graph...": one window; an open one comes to the front.
    void showTrainGraph();
    frmTrainGraph* trainGraph() const;
    // Stores the window places and closes every window of the station; the
    // simulation stays for the session to drop.
    void unload();
    bool loaded() const { return panel_ != nullptr; }

    // A missing picture or a data problem met while running: one text per
    // problem, for the notice line and the log. Unset: qWarning.
    std::function<void(const QString&)> onNotice;

    // ---- for the parts of the simulation that plug in later ----------
    // The logic without the windows.
    StationSimulation& simulation() { return sim_; }
    Stati* stati() const { return sim_.stati(); }
    VerificationCycle* cycle() const { return sim_.cycle(); }
    PanelTimers* panelTimers() const { return sim_.panelTimers(); }
    frmQL* panel() const { return panel_; }
    frmBanco* desk() const { return desk_; }
    // The route keypad (keypad mode) and the bidirectional-line devices
    // (stations with BAB lines); null otherwise.
    frmTabulatore* keypad() const { return keypad_; }
    frmDispBanalizz* lineDevices() const { return lineDevices_; }
    // "Visualizza": the keypad or the devices window, or a notice saying
    // why the station has none.
    void showKeypad();
    void showLineDevices();
    DeskInput& deskInput() { return sim_.deskInput(); }
    PictureStore& pictures() { return *pictures_; }
    corvel::cmdl1* panelLibrary() const { return sim_.panelLibrary(); }
    corvel::cmdl1* deskLibrary() const { return sim_.deskLibrary(); }
    // Step 13 of the cycle (occupation by trains); set before or after load.
    void setOccupationHook(std::function<void(VerificationCycle&)> hook);
    // The incoming telephone of the station (drivers' calls and the like).
    Telephone* telephone() const { return sim_.telephone(); }
    // The desk's commands, its 1-second timer and the route timers.
    DeskLogic* deskLogic() const { return sim_.deskLogic(); }
    // Key released over the panel in keypad mode.
    std::function<void(int key)> onPanelKey;

    // ---- desk presses by kind of control ------------------------------
    // Each part of the desk logic registers the banco Tipo values it
    // serves; a press goes to the handlers of the pressed control's Tipo.
    using DeskKindHandlers = StationSimulation::DeskKindHandlers;
    void onDeskKind(const QString& tipo, DeskKindHandlers h) { sim_.onDeskKind(tipo, std::move(h)); }
    // Line-block commands (PSenBA, TmRCs and TlB levers): built at load.
    LineBlock* lineBlock() const { return sim_.lineBlock(); }
    // The train list, the M-53 register and the train enquiries.
    TrafficWindows& trafficWindows() { return traffic_; }
    // The maintenance window and the written orders M 40.
    OrderWindows& orderWindows() { return orders_; }

private:
    void notice(const QString& text);

    MainProgram* main_ = nullptr;
    QMdiArea* mdi_ = nullptr;
    std::unique_ptr<PictureStore> pictures_;
    StationSession& session_;
    StationSimulation& sim_;
    frmQL* panel_ = nullptr;
    frmBanco* desk_ = nullptr;
    QMdiSubWindow* panelFrame_ = nullptr;
    QMdiSubWindow* deskFrame_ = nullptr;
    WindowPlaceKeeper* panelPlace_ = nullptr;
    WindowPlaceKeeper* deskPlace_ = nullptr;
    QPointer<PanelDeskArrangement> arrangement_;
    QWidget* host_ = nullptr;  // the main window, parent of the telephone windows
    frmTabulatore* keypad_ = nullptr;
    frmDispBanalizz* lineDevices_ = nullptr;
    QMdiSubWindow* keypadFrame_ = nullptr;
    QMdiSubWindow* lineDevicesFrame_ = nullptr;
    QWidget* addChild(QWidget* w, QMdiSubWindow** frame, const QString& place);
    WindowPlaceKeeper* keypadPlace_ = nullptr;
    WindowPlaceKeeper* lineDevicesPlace_ = nullptr;
    void loadDeviceWindows();
    void dropDeviceWindows();
    void drop(QMdiSubWindow*& frame, QWidget* w);
    frmTelefonoIN* phoneIn_ = nullptr;
    QPointer<frmTelefonoOUT> phoneOut_;
    TrafficWindows traffic_;
    OrderWindows orders_;
    frmPrincipale* mainWindow_ = nullptr;
    TimerHost* timers_ = nullptr;
    QPointer<frmTrainGraph> trainGraph_;
    QPointer<QMdiSubWindow> trainGraphFrame_;
    QPointer<WindowPlaceKeeper> trainGraphPlace_;
};

}  // namespace orv
