#pragma once
// The logic of an open station without its windows: the interlocking state,
// the panel's timers, the verification cycle, the two library objects of
// the panel and the desk, and the hooks the rest of the simulation plugs in
// (track occupation, desk input). StationWindows puts the panel and the
// desk over it; a headless run uses it alone.

#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "common/StationContext.h"
#include "interlocking/DeskModel.h"
#include "panel/PanelModel.h"
#include "station/ViewRelays.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;
class TimerHost;
class PanelTimers;
class PanelView;
class DeskView;
class VerificationCycle;
class Arrivals;
class BlockProgression;
class AutIt;
class DeskLogic;
class LineBlock;
class Blinking;
class StationTrains;
class Telephone;
class Manutenzione;
class EventiRari;
struct Stati;
struct DeskDevices;
class SealedLevers;
class DeskSupply;
class Tabulatore;
class Banalizzazione;

class StationSimulation {
public:
    StationSimulation();
    ~StationSimulation();
    StationSimulation(const StationSimulation&) = delete;
    StationSimulation& operator=(const StationSimulation&) = delete;

    // Reads the panel and desk models, connects the two library objects,
    // creates the panel timers and builds the state tables. On failure
    // nothing stays built and *error says why (empty while the station is
    // being closed).
    bool load(MainProgram& main, TimerHost& timers, QString* error);
    // load(), startCycle() and attachField() in one, the rooms drawing on
    // the panel and desk relays; the windows attach to them afterwards.
    bool build(MainProgram& main, TimerHost& timers, QString* error);
    // The windows that show the panel and the desk from now on (null: none;
    // the desk is always null in keypad mode). Each is brought up to date.
    void attachViews(PanelView* panel, DeskView* desk);
    const PanelViewRelay& panelRelay() const { return panelRelay_; }
    const DeskViewRelay& deskRelay() const { return deskRelay_; }
    // What load() would refuse in the panel, the numbering and the desk,
    // read from the given (read-only) connections; empty when nothing.
    // MainProgram::hooks.probeStation takes it.
    static QString probe(const db::ConnectionPtr& station, const db::ConnectionPtr& line, const QString& nome);
    // Sets main's probeStation to probe().
    static void guardOpening(MainProgram& main);
    // Builds the verification cycle over the given views (either may be
    // null) and puts it on tmrVerifica.
    void startCycle(PanelView* panel, DeskView* desk);
    // The field simulation over the state tables, with the windows' views or
    // none: the desk's commands and timers, the line-block commands, the
    // blinking ticks, the trains and the station's telephone. Call after
    // startCycle.
    void attachField(MainProgram& main, TimerHost& timers, PanelView* panel, DeskView* desk);
    // Stops the timers and drops the cycle; the state tables stay.
    void stop();
    // stop(), then drops everything.
    void unload();
    bool loaded() const { return stati_ != nullptr; }

    // A data problem met while running. Unset: qWarning.
    std::function<void(const QString&)> onNotice;

    MainProgram* main() const { return main_; }
    // What every room of the station shares (name, files, state tables,
    // random numbers, clock): filled by load(), emptied by unload(). The
    // rooms hold its address, which stays the same for the simulation's life.
    const StationContext& context() const { return context_; }
    // The same for the station open in main: before load() (a window opened
    // ahead of the session's start) it holds the station's name, files and
    // clock, and no state tables yet.
    const StationContext& contextFor(MainProgram& main);
    Stati* stati() const { return stati_.get(); }
    VerificationCycle* cycle() const { return cycle_.get(); }
    PanelTimers* panelTimers() const { return timers_.get(); }
    DeskInput& deskInput() { return deskInput_; }
    // Route automation: ticks on the main program's tmrAutIt from load to stop.
    AutIt* autIt() const { return autIt_.get(); }
    corvel::cmdl1* panelLibrary() const { return panelLib_.get(); }
    corvel::cmdl1* deskLibrary() const { return deskLib_.get(); }
    // The station's panel objects; the desk is absent in keypad mode.
    const PanelModel* panelModel() const { return panelModel_ ? &*panelModel_ : nullptr; }
    const DeskModel* deskModel() const { return deskModel_ ? &*deskModel_ : nullptr; }
    // Picture folders (ending with "/").
    const QString& panelFolder() const { return panelFolder_; }
    const QString& deskFolder() const { return deskFolder_; }
    // Step 13 of the cycle (occupation by trains); set before or after load.
    void setOccupationHook(std::function<void(VerificationCycle&)> hook);
    // Trains from the line (tmrAccessi) and the line block (tmrBlocco,
    // tmrInvBAB, tmrFS); their telephone and device-window hooks are set by
    // whoever owns those windows.
    Arrivals* arrivals() const { return arrivals_.get(); }
    BlockProgression* blockProgression() const { return block_.get(); }

    // The pieces attached by attachField.
    DeskLogic* deskLogic() const { return deskLogic_.get(); }
    LineBlock* lineBlock() const { return lineBlock_.get(); }
    Blinking* blinking() const { return blinking_.get(); }
    StationTrains* trains() const { return trains_.get(); }
    Telephone* telephone() const { return telephone_.get(); }
    // The maintenance of the field objects (tmrManutenzione's tick).
    Manutenzione* manutenzione() const { return manutenzione_.get(); }
    // The rare disturbances (tmrEventiRari's tick); dropping it gives back
    // what a disturbance in progress took (menus, 48 V, block flags).
    EventiRari* eventiRari() const { return eventiRari_.get(); }
    // The sealed levers, the desk's supply (Tacc, Te, the 48 V alarm), the
    // route keypad (keypad mode) and the bidirectional-line devices (BAB
    // lines): null when the station has none.
    SealedLevers* sealedLevers() const;
    DeskSupply* deskSupply() const;
    Tabulatore* keypad() const;
    Banalizzazione* lineDevices() const;

    // Desk input by kind of control (banco Tipo): each kind's handlers.
    // Registrations survive unload.
    struct DeskKindHandlers {
        std::function<void(int id, int button, int shift)> mouseDown;
        std::function<void(int id, int button, int shift)> mouseUp;
        std::function<void(int id)> click;
    };
    void onDeskKind(const QString& tipo, DeskKindHandlers h) { deskKinds_[tipo] = std::move(h); }

private:
    void notice(const QString& text);
    void detachField();
    void routeDeskInput();
    const DeskKindHandlers* deskKind(int id) const;
    void wireLineTraffic(MainProgram& main);
    void attachEventiRari(MainProgram& main);
    static StationContext contextOf(MainProgram& main);

    MainProgram* main_ = nullptr;
    std::optional<PanelModel> panelModel_;
    std::optional<DeskModel> deskModel_;
    QString panelFolder_, deskFolder_;
    StationContext context_;
    PanelViewRelay panelRelay_;
    DeskViewRelay deskRelay_;
    std::unique_ptr<Stati> stati_;
    std::unique_ptr<PanelTimers> timers_;
    std::unique_ptr<VerificationCycle> cycle_;
    std::unique_ptr<AutIt> autIt_;
    std::unique_ptr<Arrivals> arrivals_;
    std::unique_ptr<BlockProgression> block_;
    std::unique_ptr<corvel::cmdl1> panelLib_, deskLib_;
    std::function<void(VerificationCycle&)> occupation_;
    DeskInput deskInput_;
    std::map<QString, DeskKindHandlers> deskKinds_;
    TimerHost* host_ = nullptr;  // of the attached field: tells a paused simulation
    QSet<int> refusedPresses_;
    // Destroyed in reverse order: the desk logic before the trains, both
    // before the line block (whose timer the desk may use).
    std::unique_ptr<LineBlock> lineBlock_;
    std::unique_ptr<Blinking> blinking_;
    std::unique_ptr<Telephone> telephone_;
    std::unique_ptr<Manutenzione> manutenzione_;
    std::unique_ptr<StationTrains> trains_;
    std::unique_ptr<DeskLogic> deskLogic_;
    std::unique_ptr<DeskDevices> devices_;    // over the desk logic: dropped first
    std::unique_ptr<EventiRari> eventiRari_;  // uses the telephone and the desk's supply
};

}  // namespace orv
