#pragma once
// The main window's logic: the session lifecycle (open, start, close a
// station), the menu states, the simulated clock and the status bar. The
// window frmPrincipale is only its view: it draws these models and
// forwards the user's commands here.

#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "corvel/SeenLists.h"
#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "audio/Audio.h"
#include "session/DayRollover.h"
#include "session/LogFile.h"
#include "session/MenuModel.h"
#include "session/StationOpening.h"
#include "session/SessionJournal.h"
#include "session/StationLinks.h"
#include "session/Suonerie.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/FileLock.h"
#include "util/Operator.h"
#include "util/Random.h"

namespace orv {

enum class SessionState { NoStation, Opened, Running };

struct StatusPanel {
    QString text;
    QString tooltip;
    bool enabled = true;
};

// What the logic asks of the windows around it. Every member is optional:
// an unset one does nothing (tests set only what they watch). A menu entry
// served by a window hook is shown disabled, with a tooltip saying it is not
// available, while its hook is unset.
struct MainViewHooks {
    std::function<void()> showStartup;         // initial settings, after a station opens
    std::function<void()> showPanelAndDesk;    // session start: panel, then desk on top
    std::function<void()> unloadChildWindows;  // close station: every window but the main one
    // Close station: the library's call window goes with its messages.
    std::function<void()> unloadLibraryCalls;
    // Every notice shown on the notice line, as it is shown.
    std::function<void(const QString& text)> noticeShown;
    std::function<void()> refresh;  // menus, status bar or caption changed
    std::function<void()> pause;    // a fault stopped the session: pause the simulation

    // "Visualizza": show the window (restored if minimised, brought back if
    // closed), bring it to the front and give it the focus.
    std::function<void()> showPanel;        // "Quadro Luminoso", frmQL
    std::function<void()> showDesk;         // "Banco di manovra", frmBanco
    std::function<void()> showKeypad;       // "Tabulatore comandi itinerari", frmTabulatore
    std::function<void()> showLineDevices;  // "Dispositivi di banalizzazione", frmDispBanalizz
    // The telephone: the incoming-call window with the waiting call
    // ("Rispondi..." and the TEL double-click), the outgoing-call window.
    std::function<void()> showIncomingCall;
    std::function<void()> showOutgoingCall;  // "Chiama..."
    // "Train Graph...": the train graph window (an open one comes to the front).
    std::function<void()> showTrainGraph;
    // The command paddle was taken (true) or put down: the panel's pointer
    // becomes the paddle picture or the ordinary arrow.
    std::function<void(bool taken)> setPaddle;
    // The traffic windows: "Lista Treni", "M-53" and the two train enquiries.
    std::function<void()> showTrainList;
    std::function<void()> showM53;
    std::function<void()> showInfoCircolazione;
    std::function<void()> showInfoConvogli;
    // "Stato manutenzione enti..." and the three written orders M 40.
    std::function<void()> showManutenzione;
    std::function<void()> showM40BanBa;
    std::function<void()> showM40dbBa;
    std::function<void()> showM40dbBmBcaBTel;
    // Before a station is opened for writing: why its panel, desk or
    // numbering cannot be worked (empty when they can), read from
    // read-only connections.
    StationProbe probeStation;
};

class TrafficCommands;

class MainProgram {
public:
    static constexpr int kClockIntervalMs = 800;

    MainProgram(Operator& op, TimerHost& timers, const WallClock& clock, Random& random, AudioBackend& audio,
                QString appPath);
    ~MainProgram();

    // ---- commands ------------------------------------------------------
    void openStation();                         // "Apri Pds...": asks for the file
    void openStationFile(const QString& path);  // the same, with the file chosen
    // Starts the running session once the initial settings are confirmed;
    // the automation modes are the first and last characters of
    // proprieta.Automazioni as numbers.
    void startSession(int routeAutomationMode, int passengerInfoMode);
    void closeStation();           // "Chiudi PdS"
    void exitProgram();            // "Esci" or the window's close box
    void toggleRouteAutomation();  // "Attiva"/"Disattiva" and panel 4 double-click
    void escludiTrenoAutIt();      // "Escludi treno..."
    void togliEsclusioneAutIt();   // "Togli esclusione..."
    // Aut-Info, "Attiva"/"Disattiva creazione file esportazione per SSI":
    // the export timer starts or stops and the two entries swap.
    void setPassengerExport(bool on);
    bool passengerExportOn() const { return tmrAutAs_->enabled(); }
    // This session wrote Output.ssi at least once (another program, or
    // another session in the same folder, may have left one there).
    bool passengerExportWritten() const { return exportWritten_; }
    // tmrAutAs: Output.ssi for the simulated time. A failed export is
    // logged (once until one succeeds again); the next tick tries again.
    void aggiornaFileSSI();
    // Passenger announcements: on while the marker file is in the program
    // folder. AutAsSintesiVocale announces only then, through the main
    // library object's voice (it never waits for the words to be spoken).
    bool VerificaAs() const { return lib_.VerificaAs(); }
    void AutAsSintesiVocale(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1 = QString(),
                            const QString& Parametro2 = QString());
    // "Rispondi..." (and the TEL double-click): the waiting call is shown;
    // panel 3 and the menu entry go off. Nothing while no window serves it.
    void answerCall();
    // Status-bar panel 4 (route automation): text and tooltip.
    void setRouteAutomationPanel(const QString& text, const QString& tooltip);
    void panelClicked(int panel);  // 1-based status-bar panel
    // TEL answers a waiting call, "Aut-It" toggles route automation; with
    // nothing to do (no call, no session, no automation in the station) the
    // notice line says why.
    void panelDoubleClicked(int panel);
    void clockTick();  // tmrOra
    // The session stopped by a fault of its files (a full disk, a tick
    // that failed, the station or line database removed or renamed): the
    // reason is told and logged and the simulation paused (hooks.pause).
    // Empty while nothing has stopped it.
    void stopSession(const QString& why);
    QString stopped() const { return stopReason_; }
    // What would stop it now: a file taken away or a write refused.
    QString filesFault() const;

    // An incoming call waits (the telephone rings): panel 3 and "Rispondi..." light up.
    void incomingCallWaiting();

    // Notice in status-bar panel 2, cleared after Durata seconds (0 = 60).
    void MostraAvviso(const QString& Testo, int Durata = 0);
    void ScriviLog(const QString& Testo) { log_.ScriviLog(Testo); }
    const LogFile& log() const { return log_; }
    Suonerie& suonerie() { return suonerie_; }
    // Every desk press of the session and its outcome.
    SessionJournal& journal() { return journal_; }
    // Every menu command of a leaf entry, by item name; the window serves
    // only its own (Esci, the speed menu, the manual, the about box).
    void menuCommand(const QString& name);
    // Why an entry cannot be used in this version (its window is not built,
    // or no window serves its hook): the text of its tooltip. Empty when
    // it works. Such an entry stays disabled in every session state.
    QString menuUnavailable(const QString& name) const;
    // The entry as the window shows it: enabled by the session and usable.
    bool menuShownEnabled(const QString& name) const;
    // The traffic commands and the command paddle.
    TrafficCommands& traffic() { return *traffic_; }
    // The next days' trains of a session that outlasts its first day.
    DayRollover& dayRollover() { return rollover_; }

    // Sets the start of a session (initial settings' results).
    void setSimulationStart(std::int32_t start, bool deferred);

    // ---- state read by other windows -----------------------------------
    SessionState state() const { return state_; }
    bool ChiusuraPdS = false;
    QString stationPath;
    db::ConnectionPtr stationConnection;
    db::ConnectionPtr lineConnection;
    corvel::cmdl1& library() { return lib_; }

    QString NomeStazione;
    QString CartellaImmaginiQL;
    QString CartellaImmaginiBanco;
    QString FileDBLinea;
    QString TipoStazione;
    QString informationFlags;
    // Character i (from 1) of informationFlags is "1": 1 train running
    // information, 2 train characteristics, 4 the train graph.
    bool informationFlag(int i) const {
        return i >= 1 && informationFlags.size() >= i && informationFlags.at(i - 1) == QLatin1Char('1');
    }

    std::int32_t OraSimulazione = 0;
    std::int32_t InizioSimulazione = 0;
    bool TempoDifferito = false;
    QString EsclusioniAutIt;
    // Route proposals queued by the route automation: "|train@route" entries.
    QString ListaAttesaAutIt;

    // Session settings chosen in the initial settings.
    std::int16_t ProbabilitaSoppressione = 0;
    std::int32_t ProbabilitaRitardi = 0;
    std::int16_t Puntualita = 0;
    std::int16_t ProbabilitaGuasti = 0;
    std::int16_t DurataGuasti = 0;
    std::uint8_t TempoMedioPreparazionePartenza = 0;
    std::int16_t AttesaSgn = 0;

    Operator& op() { return op_; }
    const WallClock& wallClock() const { return clock_; }
    Random& random() { return random_; }
    // The trains seen arriving and leaving in this run of the program: kept
    // across the stations opened, handed to every library object.
    corvel::SeenLists& seenLists() { return seenLists_; }
    TimerHost& timerHost() { return timers_; }

    MenuModel& menus() { return menus_; }
    const MenuModel& menus() const { return menus_; }
    // The telephone, the data link and keypad mode of the open station.
    StationLinks& links() { return links_; }
    const StationLinks& links() const { return links_; }
    const StatusPanel& panel(int i) const { return panels_.at(static_cast<size_t>(i - 1)); }
    QString caption() const { return caption_; }
    QString appPath() const { return appPath_; }
    QString dbFolder() const;

    SimTimer* tmrOra() const { return tmrOra_; }
    // The route-automation timer: its tag holds a pending proposal as
    // "countdown|train|route"; its tick belongs to the panel.
    SimTimer* tmrAutIt() const { return tmrAutIt_; }
    SimTimer* tmrAutAs() const { return tmrAutAs_; }
    // Random events: tag "0 1" at rest.
    SimTimer* tmrEventiRari() const { return tmrEventiRari_; }
    SimTimer* tmrMostraAvviso() const { return tmrMostraAvviso_; }
    // The running maintenance intervention: tag = seconds left. Its tick
    // belongs to the maintenance logic of the open station.
    SimTimer* tmrManutenzione() const { return tmrManutenzione_; }

    MainViewHooks hooks;
    // The open station's logic: built by the session when it starts, before
    // hooks.showPanelAndDesk puts the windows over it; dropped when the
    // station closes, after hooks.unloadChildWindows has closed them.
    std::function<void()> buildStation;
    std::function<void()> dropStation;

    static QString stationFileFilter();
    static const QString kOpenTitle;
    // Why the station file cannot be worked, found without writing a byte
    // of it or of its line database; empty when it can. *lineName gets
    // proprieta.DB_linea.
    QString whyNotWorkable(const QString& path, QString* lineName = nullptr);
    static const QString kNotADatabase;
    static const QString kNotAStation;

private:
    void refresh();
    void setPanel(int i, const QString* text, const QString* tooltip, const bool* enabled);

    Operator& op_;
    TimerHost& timers_;
    const WallClock& clock_;
    Random& random_;
    QString appPath_;
    corvel::SeenLists seenLists_;
    corvel::cmdl1 lib_;
    SessionState state_ = SessionState::NoStation;
    MenuModel menus_;
    StationLinks links_{menus_};
    std::array<StatusPanel, 4> panels_;
    QString caption_;
    SimTimer* tmrOra_ = nullptr;
    SimTimer* tmrAutIt_ = nullptr;
    SimTimer* tmrAutAs_ = nullptr;
    SimTimer* tmrEventiRari_ = nullptr;
    SimTimer* tmrMostraAvviso_ = nullptr;
    SimTimer* tmrManutenzione_ = nullptr;
    LogFile log_;
    Suonerie suonerie_;
    SessionJournal journal_;
    std::unique_ptr<TrafficCommands> traffic_;
    bool exportFailing_ = false;
    bool exportWritten_ = false;   // Output.ssi written by this session
    int routeAutomationMode_ = 0;  // first character of proprieta.Automazioni
    DayRollover rollover_{lib_};
    // The open files, as they were at opening: a tick that finds another
    // file (or none) under their names stops the session.
    struct FileId {
        QString path;
        quint64 dev = 0, ino = 0;
    };
    std::vector<FileId> openFiles_;
    QString filesMoved() const;
    QString stopReason_;
    std::unique_ptr<FileLock> stationLock_;
};

}  // namespace orv
