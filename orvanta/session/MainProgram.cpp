/*
 * Runs the main window's logic without owning any widget. It holds the status-bar panels, the menu
 * model, the timers and the station and line connections, and reaches windows only through hooks
 * that may be unset. A station is opened by openStationFile (lock, read-only checks, connections,
 * properties) and run by startSession (menus, automation modes, timers, rollover); closeStation
 * brings everything back to NoStation. The tmrOra tick advances simulated time one second at a
 * time and drives DayRollover. A file fault or a failed tick stops the session through
 * stopSession. Most changes end in refresh, so the view redraws.
 */
#include "session/MainProgram.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

#include "session/StationOpening.h"
#include "session/TrainList.h"
#include "session/TrafficCommands.h"
#include "util/Vb.h"

namespace orv {

const QString MainProgram::kOpenTitle = QStringLiteral("Scegli un Posto di Servizio");
const QString MainProgram::kNotADatabase =
    QStringLiteral("Il file selezionato non è un database Microsoft Access 2000 valido.");
const QString MainProgram::kNotAStation =
    QStringLiteral("Il file selezionato non è un PdS utilizzabile in questo programma.") + QLatin1Char('\n') +
    QStringLiteral(
        "Probabilmente è stato selezionato un database di linea. Si tratta di database coaudiuvanti dei "
        "database dei Posti di Servizio, che forniscono le informazioni per l'esercizio dei treni e "
        "contengono gli orari dei treni circolanti.");

namespace {
const QString kAutItNone = QStringLiteral("Automazione Itinerari (non presente)");
const QString kAutItOff = QStringLiteral("Automazione Itinerari (non attivata)");
const QString kAutItOn = QStringLiteral("Automazione Itinerari (attivata)");
const QString kTelIdle = QStringLiteral("Telefono di stazione (nessuna chiamata non risposta)");
const QString kTelWaiting = QStringLiteral("Telefono di stazione (una chiamata non risposta)");
const QString kTelTaken = QStringLiteral("Telefono (nessuna chiamata non risposta)");
const QString kNoCallWaiting = QStringLiteral("Nessuna chiamata in attesa di risposta.");
const QString kAutItNoSession =
    QStringLiteral("Automazione Itinerari non disponibile: nessun Posto di Servizio in esercizio.");
const QString kAutItNotHere = QStringLiteral("Automazione Itinerari non presente in questo Posto di Servizio.");
}  // namespace

QString MainProgram::stationFileFilter() { return QStringLiteral("Pds O R V A N T A 2 (*.sqlite)"); }

MainProgram::MainProgram(Operator& op, TimerHost& timers, const WallClock& clock, Random& random, AudioBackend& audio,
                         QString appPath)
    : op_(op),
      timers_(timers),
      clock_(clock),
      random_(random),
      appPath_(std::move(appPath)),
      menus_(MenuModel::mainMenu()),
      log_(QDir(appPath_).filePath(QStringLiteral("Log.txt")), clock),
      suonerie_(audio, op, appPath_) {
    // The library is wired to this program's folder, random numbers, wall clock and seen lists
    // before any station is opened.
    lib_.App_path = appPath_;
    // The next days are drawn from the session's own random numbers: a fixed
    // seed repeats them.
    lib_.setRandom(&random_);
    lib_.setWallClock(&clock_);
    lib_.setSeenLists(&seenLists_);
    // Rollover notes go to Log.txt like every other log line.
    rollover_.log = [this](const QString& text) { log_.ScriviLog(text); };
    caption_ = kProductName;
    // panels_ holds status panels 1 to 4 at indices 0 to 3: simulated time, notices, telephone and
    // route automation.
    panels_[0] = {QString(), QStringLiteral("Ora della simulazione"), true};
    panels_[1] = {QString(), QString(), true};
    panels_[2] = {QStringLiteral("TEL"), kTelIdle, false};
    panels_[3] = {QStringLiteral("Aut-It"), kAutItOff, false};
    // Only tmrOra, tmrAutAs and tmrMostraAvviso get a callback here. The other timers are created
    // without one, and this code only enables, disables and tags them.
    tmrOra_ = timers_.createTimer(QStringLiteral("tmrOra"), kClockIntervalMs, [this](SimTimer&) { clockTick(); });
    tmrAutIt_ = timers_.createTimer(QStringLiteral("tmrAutIt"), 500);
    tmrAutAs_ = timers_.createTimer(QStringLiteral("tmrAutAs"), 60000, [this](SimTimer&) { aggiornaFileSSI(); });
    // The lambda reads OraSimulazione on each call, so the library always sees the current
    // simulated second.
    lib_.setSimulatedClock([this] { return OraSimulazione; });
    tmrEventiRari_ = timers_.createTimer(QStringLiteral("tmrEventiRari"), 50000);
    // closeStation restores this same tag.
    tmrEventiRari_->tag = QStringLiteral("0 1");
    tmrManutenzione_ = timers_.createTimer(QStringLiteral("tmrManutenzione"), 1000);
    // A one-shot timer: when it fires it clears the notice panel, puts the interval back to 60 s
    // and stops itself until MostraAvviso starts it again.
    tmrMostraAvviso_ = timers_.createTimer(QStringLiteral("tmrMostraAvviso"), 60000, [this](SimTimer& t) {
        panels_[1].text.clear();
        t.setInterval(60000);
        t.stop();
        refresh();
    });
    menus_.changed = [this](const QString&) { refresh(); };
    // A tick that fails (a database that cannot be written) stops the
    // session instead of the program.
    timers_.tickFailed = [this](const std::exception& e) {
        stopSession(QStringLiteral("Sessione interrotta: errore durante la simulazione (%1).")
                        .arg(QString::fromLocal8Bit(e.what())));
    };
    traffic_ = std::make_unique<TrafficCommands>(*this);
    // TrafficCommands reaches back into this object through these two callbacks.
    traffic_->VerificaAs = [this] { return VerificaAs(); };
    traffic_->AutAsSintesiVocale = [this](std::int32_t n, const QString& k, const QString& a, const QString& b) {
        AutAsSintesiVocale(n, k, a, b);
    };
    suonerie_.PreparaSuoneriaAT();
    ChiusuraPdS = false;
}

void MainProgram::MostraAvviso(const QString& Testo, int Durata) {
    panels_[1].text = Testo;
    tmrMostraAvviso_->stop();
    // Durata is in seconds; 0 means 60 s. The value is capped at 65535 ms, so Durata 100 gives
    // 65.535 s and not 100 s.
    tmrMostraAvviso_->setInterval(Durata == 0 ? 60000 : Minimo(Durata * 1000, 65535));
    // Stopping before starting restarts the countdown, so a new notice gets its full time even if
    // an older one was still shown.
    tmrMostraAvviso_->start();
    refresh();
    if (hooks.noticeShown) hooks.noticeShown(Testo);
}

void MainProgram::menuCommand(const QString& name) {
    // Dispatches by menu name. An unknown name does nothing, and a view entry whose hook is unset
    // does nothing too.
    auto is = [&name](const char* n) { return name == QLatin1String(n); };
    auto call = [](const std::function<void()>& hook) {
        if (hook) hook();
    };
    if (is("mnuApriPds")) openStation();
    else if (is("mnuChiudiPds")) closeStation();
    else if (is("mnuVisualizzaQuadroLuminoso")) call(hooks.showPanel);
    else if (is("mnuVisualizzaBancoDiManovra")) call(hooks.showDesk);
    else if (is("mnuVisualizzaTabulatore")) call(hooks.showKeypad);
    else if (is("mnuVisualizzaDispositiviDiBanalizzazione")) call(hooks.showLineDevices);
    else if (is("mnuVisualizzaListaTreni")) call(hooks.showTrainList);
    else if (is("mnuVisualizzaM53")) call(hooks.showM53);
    else if (is("mnuSIInfoCircolazione")) call(hooks.showInfoCircolazione);
    else if (is("mnuSIInfoConvogli")) call(hooks.showInfoConvogli);
    else if (is("mnuSIStatoManutenzione")) call(hooks.showManutenzione);
    else if (is("mnuStrumentiModulisticaM40BanBa")) call(hooks.showM40BanBa);
    else if (is("mnuStrumentiModulisticaM40dbBa")) call(hooks.showM40dbBa);
    else if (is("mnuStrumentiModulisticaM40dbBmBacBTel")) call(hooks.showM40dbBmBcaBTel);
    else if (is("mnuTacitazioniAT")) suonerie_.SuoneriaAT(true);
    else if (is("mnuTacitazioniSuoneriaBAB")) suonerie_.SuoneriaFSInvBAB(true);
    else if (is("mnuSIInserisciCausaRitardo")) traffic_->inserisciCausaRitardo();
    else if (is("mnuSICambianumerotreno")) traffic_->cambiaNumeroTreno();
    else if (is("mnuSICambiaBinarioTreno")) traffic_->cambiaBinarioTreno();
    else if (is("mnuSITrainGraph")) call(hooks.showTrainGraph);
    else if (is("mnuTelefonoRispondi")) answerCall();
    else if (is("mnuTelefonoChiama")) call(hooks.showOutgoingCall);
    else if (is("mnuStrumentiPaletta")) traffic_->paletta();
    else if (is("mnuAutomazioniItAttiva") || is("mnuAutomazioniItDisattiva")) toggleRouteAutomation();
    else if (is("mnuAutomazioniItEscludiTreno")) escludiTrenoAutIt();
    else if (is("mnuAutomazioniItTogliesclusione")) togliEsclusioneAutIt();
    else if (is("mnuAutomazioniAsAttiva")) setPassengerExport(true);
    else if (is("mnuAutomazioniAsDisattiva")) setPassengerExport(false);
}

QString MainProgram::menuUnavailable(const QString& name) const {
    // Returns an empty string when the entry can be used. An unknown name reads as not in this
    // version, and an entry's own reason comes before the hook check below.
    if (!menus_.has(name)) return MenuModel::kNotInThisVersion;
    const MenuItem& it = menus_.item(name);
    if (!it.unavailable.isEmpty()) return it.unavailable;
    // Entries that only a window of the station can serve.
    const std::pair<const char*, bool> served[] = {
        {"mnuVisualizzaQuadroLuminoso", bool(hooks.showPanel)},
        {"mnuVisualizzaBancoDiManovra", bool(hooks.showDesk)},
        {"mnuVisualizzaTabulatore", bool(hooks.showKeypad)},
        {"mnuVisualizzaDispositiviDiBanalizzazione", bool(hooks.showLineDevices)},
        {"mnuTelefonoRispondi", bool(hooks.showIncomingCall)},
        {"mnuTelefonoChiama", bool(hooks.showOutgoingCall)},
        {"mnuStrumentiPaletta", bool(hooks.setPaddle)},
        {"mnuVisualizzaListaTreni", bool(hooks.showTrainList)},
        {"mnuVisualizzaM53", bool(hooks.showM53)},
        {"mnuSIInfoCircolazione", bool(hooks.showInfoCircolazione)},
        {"mnuSIInfoConvogli", bool(hooks.showInfoConvogli)},
        {"mnuSITrainGraph", bool(hooks.showTrainGraph)},
        {"mnuSIStatoManutenzione", bool(hooks.showManutenzione)},
        {"mnuStrumentiModulisticaM40BanBa", bool(hooks.showM40BanBa)},
        {"mnuStrumentiModulisticaM40dbBa", bool(hooks.showM40dbBa)},
        {"mnuStrumentiModulisticaM40dbBmBacBTel", bool(hooks.showM40dbBmBcaBTel)},
    };
    // An entry served by a window counts as unavailable while that window's hook is unset.
    for (const auto& [n, on] : served)
        if (name == QLatin1String(n) && !on) return MenuModel::kNotInThisVersion;
    return {};
}

bool MainProgram::menuShownEnabled(const QString& name) const {
    // Shown enabled only if the entry exists, the model enables it and nothing makes it
    // unavailable.
    return menus_.has(name) && menus_.enabled(name) && menuUnavailable(name).isEmpty();
}

MainProgram::~MainProgram() {
    // Cleared first, so a tick failing during teardown cannot call stopSession on an object being
    // destroyed.
    timers_.tickFailed = nullptr;
    for (SimTimer* t : {tmrOra_, tmrAutIt_, tmrAutAs_, tmrEventiRari_, tmrMostraAvviso_, tmrManutenzione_})
        timers_.destroyTimer(t);
}

QString MainProgram::dbFolder() const { return QDir(appPath_).filePath(QStringLiteral("DB")); }

void MainProgram::refresh() {
    if (hooks.refresh) hooks.refresh();
}

// i is 1-based. A null pointer leaves that field as it is.
void MainProgram::setPanel(int i, const QString* text, const QString* tooltip, const bool* enabled) {
    // at() throws std::out_of_range for an index outside 1 to 4.
    StatusPanel& p = panels_.at(static_cast<size_t>(i - 1));
    if (text) p.text = *text;
    if (tooltip) p.tooltip = *tooltip;
    if (enabled) p.enabled = *enabled;
    refresh();
}

// ------------------------------------------------------------ open station

void MainProgram::openStation() {
    ChiusuraPdS = false;
    const QString path = op_.chooseOpenFile(kOpenTitle, dbFolder(), stationFileFilter());
    // An empty path means the choice was cancelled.
    if (path.isEmpty()) return;
    openStationFile(path);
}

QString MainProgram::whyNotWorkable(const QString& path, QString* lineName) {
    return whyStationNotWorkable(path, hooks.probeStation, lineName);
}

void MainProgram::openStationFile(const QString& path) {
    ChiusuraPdS = false;
    // One session per station file: a second one, in this program or
    // another, is refused at once with who holds it.
    if (QFileInfo(path).isFile()) {
        QString holder;
        // On refusal, holder receives who holds the file, for the message.
        stationLock_ = FileLock::take(path, &holder);
        if (!stationLock_) {
            op_.error(QStringLiteral("Il PdS non può essere aperto: il file %1 è già in uso, lo tiene aperto %2.")
                          .arg(path, holder));
            return;
        }
    }
    // Everything that can be found wrong is found on read-only connections:
    // a refused station and its line database are left byte for byte as
    // they were (a read-write connection alone changes the journal mode).
    if (const QString why = whyNotWorkable(path); !why.isEmpty()) {
        // The lock is released on every refusal, so a later attempt can take it again.
        stationLock_.reset();
        op_.error(why);
        return;
    }

    try {
        stationConnection = db::Connection::open(path);
        stationPath = path;
        lib_.DB_stazione = path;
        lib_.Connetti_DBstazione_DLL();

        const auto rs = stationConnection->query(QStringLiteral("SELECT * FROM proprieta"));
        // With no row in proprieta, it returns here before the line database is opened and before
        // the state changes.
        if (rs.empty()) return;
        NomeStazione = rs.text(0, 0);
        CartellaImmaginiQL = rs.text(0, 1);
        CartellaImmaginiBanco = rs.text(0, 2);
        FileDBLinea = rs.text(0, 4);
        TipoStazione = rs.text(0, 6);
        // A table with 12 or fewer fields gives no flags.
        informationFlags = rs.fieldCount() > 12 ? rs.text(0, 12) : QString();
        auto flag = [this](int i) { return informationFlag(i); };
        // Flags 1, 2 and 4 only enable their menus here; closeStation disables all three.
        if (flag(1)) menus_.setEnabled(QStringLiteral("mnuSIInfoCircolazione"), true);
        if (flag(2)) menus_.setEnabled(QStringLiteral("mnuSIInfoConvogli"), true);
        if (flag(4)) menus_.setEnabled(QStringLiteral("mnuSITrainGraph"), true);

        // The line database's path is worked out from the station file's path and the name stored
        // in proprieta.
        lineConnection = db::Connection::open(corvel::cmdl1::lineDatabasePath(path, FileDBLinea));
        lib_.DB_linea = FileDBLinea;
        lib_.Connetti_DBlinea_DLL();
        openFiles_.clear();
        // The device and inode of both files are recorded, so filesMoved can later tell whether
        // they were removed or replaced. A file that stat cannot read is simply not recorded.
        for (const QString& f : {stationConnection->path(), lineConnection->path()}) {
            struct stat st {};
            if (::stat(QFile::encodeName(f).constData(), &st) == 0)
                openFiles_.push_back({f, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)});
        }
        // A new session starts with no stop reason and no storage failure left over from a
        // previous one.
        stopReason_.clear();
        db::clearStorageFailure();
    } catch (const db::DbError& e) {
        stationLock_.reset();
        op_.error(QStringLiteral("Il PdS non può essere aperto: ") + e.text());
        return;
    } catch (const std::exception& e) {
        stationLock_.reset();
        op_.error(QStringLiteral("Il PdS non può essere aperto: ") + QString::fromLocal8Bit(e.what()));
        return;
    }

    menus_.setEnabled(QStringLiteral("mnuChiudiPds"), true);
    menus_.setEnabled(QStringLiteral("mnuApriPds"), false);
    // Opened but not running: startSession is what moves on to Running.
    state_ = SessionState::Opened;
    refresh();
    if (hooks.showStartup) hooks.showStartup();
}

// ----------------------------------------------------------- start session

void MainProgram::setSimulationStart(std::int32_t start, bool deferred) {
    // OraSimulazione advances with each tick, while InizioSimulazione keeps the start for the
    // library and the rollover.
    OraSimulazione = start;
    InizioSimulazione = start;
    TempoDifferito = deferred;
}

void MainProgram::startSession(int routeMode, int infoMode) {
    tmrOra_->setEnabled(true);
    // Modes 0, 1 and 2 are: not present, present but off, and on. Any other value leaves the
    // menus, panel and timer as they were.
    routeAutomationMode_ = routeMode;
    // The session's own lists: nothing carried over from a station closed before.
    EsclusioniAutIt.clear();
    lib_.AutAsModificheBin.clear();
    exportFailing_ = false;
    exportWritten_ = false;

    // setPanel takes pointers, so these named constants are passed by address.
    const bool no = false, yes = true;
    switch (routeMode) {
        case 0:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniIt"), false);
            setPanel(4, nullptr, &kAutItNone, &no);
            tmrAutIt_->setEnabled(false);
            break;
        case 1:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniIt"), true);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniItAttiva"), true);
            for (const char* n :
                 {"mnuAutomazioniItDisattiva", "mnuAutomazioniItEscludiTreno", "mnuAutomazioniItTogliesclusione"})
                menus_.setEnabled(QLatin1String(n), false);
            setPanel(4, nullptr, &kAutItOff, &no);
            tmrAutIt_->setEnabled(false);
            break;
        case 2:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniIt"), true);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniItAttiva"), false);
            for (const char* n :
                 {"mnuAutomazioniItDisattiva", "mnuAutomazioniItEscludiTreno", "mnuAutomazioniItTogliesclusione"})
                menus_.setEnabled(QLatin1String(n), true);
            setPanel(4, nullptr, &kAutItOn, &yes);
            tmrAutIt_->setEnabled(true);
            break;
        default:
            break;
    }

    // Same three modes for the passenger-information export, driven by tmrAutAs.
    switch (infoMode) {
        case 0:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAs"), false);
            tmrAutAs_->setEnabled(false);
            break;
        case 1:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAs"), true);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAsAttiva"), true);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAsDisattiva"), false);
            tmrAutAs_->setEnabled(false);
            break;
        case 2:
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAs"), true);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAsAttiva"), false);
            menus_.setEnabled(QStringLiteral("mnuAutomazioniAsDisattiva"), true);
            tmrAutAs_->setEnabled(true);
            break;
        default:
            break;
    }

    // The station's objects are built before the panel and desk are shown.
    if (buildStation) buildStation();
    if (hooks.showPanelAndDesk) hooks.showPanelAndDesk();

    for (const char* n :
         {"mnuVisualizzaQuadroLuminoso", "mnuVisualizzaBancoDiManovra", "mnuVisualizzaListaTreni", "mnuVisualizzaM53",
          "mnuTacitazioniAT", "mnuChiudiPds", "mnuTelefonoChiama", "mnuStrumentiModulistica", "mnuStrumentiPaletta",
          "mnuSIStatoManutenzione", "mnuSICambianumerotreno", "mnuSIInserisciCausaRitardo", "mnuSICambiaBinarioTreno"})
        menus_.setEnabled(QLatin1String(n), true);

    tmrEventiRari_->setEnabled(true);
    // The next days are prepared with the settings of the first.
    lib_.Global_ProbabilitaSoppressione = ProbabilitaSoppressione;
    lib_.Global_Puntualita = Puntualita;
    lib_.Nome_PdS = NomeStazione;
    lib_.StartTime = InizioSimulazione;
    // Rollover starts from the session's start, not from the current simulated time.
    rollover_.start(InizioSimulazione);
    caption_ = kProductName + QStringLiteral(" - ") + NomeStazione;
    state_ = SessionState::Running;
    refresh();
}

// ----------------------------------------------------------- close station

void MainProgram::closeStation() {
    // Set first: aggiornaFileSSI and AutAsSintesiVocale return at once while it is true.
    ChiusuraPdS = true;
    rollover_.stop();
    // The next session's panel starts with the ordinary pointer.
    traffic_->posaPaletta();

    tmrEventiRari_->tag = QStringLiteral("0 1");
    tmrEventiRari_->setEnabled(false);
    tmrAutIt_->setEnabled(false);
    tmrAutAs_->setEnabled(false);
    // An intervention in progress belongs to the closed station.
    tmrManutenzione_->setEnabled(false);
    tmrManutenzione_->tag.clear();

    // Connections are closed and the library disconnected before the lock is released, so the file
    // is still held until it is no longer in use.
    stationConnection.reset();
    lineConnection.reset();
    lib_.Disconnetti_DB();
    stationLock_.reset();
    openFiles_.clear();

    // Child windows go first, then the station's objects, then the library calls.
    if (hooks.unloadChildWindows) hooks.unloadChildWindows();
    if (dropStation) dropStation();
    if (hooks.unloadLibraryCalls) hooks.unloadLibraryCalls();

    menus_.setEnabled(QStringLiteral("mnuChiudiPds"), false);
    menus_.setEnabled(QStringLiteral("mnuApriPds"), true);
    for (const char* n : {"mnuVisualizzaQuadroLuminoso",
                          "mnuVisualizzaBancoDiManovra",
                          "mnuVisualizzaDispositiviDiBanalizzazione",
                          "mnuVisualizzaM53",
                          "mnuVisualizzaListaTreni",
                          "mnuTacitazioniAT",
                          "mnuTacitazioniSuoneriaBAB",
                          "mnuTelefonoRispondi",
                          "mnuSIInfoCircolazione",
                          "mnuSIInfoConvogli",
                          "mnuTelefonoChiama",
                          "mnuStrumentiModulistica",
                          "mnuStrumentiModulisticaM40BanBa",
                          "mnuStrumentiPaletta",
                          "mnuSIStatoManutenzione",
                          "mnuSITrainGraph",
                          "mnuSICambianumerotreno",
                          "mnuSIInserisciCausaRitardo",
                          "mnuSICambiaBinarioTreno",
                          "mnuAutomazioniIt",
                          "mnuAutomazioniAs"})
        menus_.setEnabled(QLatin1String(n), false);
    links_.reset();

    // TEL and Aut-It go out as at program start: no call can wait and no
    // automation run without a station.
    panels_[2] = {QStringLiteral("TEL"), kTelIdle, false};
    panels_[3] = {QStringLiteral("Aut-It"), kAutItOff, false};
    tmrAutIt_->tag.clear();
    // Mode 0 makes an Aut-It double-click report that automation is not present until a new
    // session sets it.
    routeAutomationMode_ = 0;

    caption_ = kProductName;
    state_ = SessionState::NoStation;
    refresh();
}

void MainProgram::exitProgram() {
    // Without a station there is nothing to close, but child windows and station objects are still
    // unloaded.
    if (state_ != SessionState::NoStation) closeStation();
    else {
        if (hooks.unloadChildWindows) hooks.unloadChildWindows();
        if (dropStation) dropStation();
    }
    tmrOra_->setEnabled(false);
    // The same calls as the silencing menu entries, so no ringer keeps sounding after exit.
    suonerie_.SuoneriaFSInvBAB(true);
    suonerie_.SuoneriaAT(true);
}

// ------------------------------------------------------------------- clock

QString MainProgram::filesMoved() const {
    // A replaced file keeps its path but not its inode. Example: a file renamed away and a new one
    // saved in its place fails the inode comparison. The message names the first such file found.
    for (const FileId& f : openFiles_) {
        struct stat st {};
        if (::stat(QFile::encodeName(f.path).constData(), &st) != 0 || static_cast<quint64>(st.st_dev) != f.dev ||
            static_cast<quint64>(st.st_ino) != f.ino)
            return QStringLiteral(
                       "Sessione interrotta: il file %1 è stato rimosso o sostituito durante la sessione; "
                       "quanto la sessione vi scrive andrebbe perso.")
                .arg(f.path);
    }
    return {};
}

QString MainProgram::filesFault() const {
    // A moved file is reported before a storage failure.
    if (const QString why = filesMoved(); !why.isEmpty()) return why;
    if (!db::storageFailure().isEmpty())
        return QStringLiteral("Sessione interrotta: il disco non accetta le scritture della sessione (%1).")
            .arg(db::storageFailure());
    return {};
}

void MainProgram::stopSession(const QString& why) {
    // The same reason repeated is written to the log once, but the operator is told every time.
    const bool again = stopReason_ == why;
    stopReason_ = why;
    // Resumed, the session finds a lasting fault again at its next write.
    db::clearStorageFailure();
    if (hooks.pause) hooks.pause();
    else tmrOra_->setEnabled(false);  // nobody would resume it
    if (!again) ScriviLog(why);
    op_.error(why);
}

void MainProgram::clockTick() {
    // The files under the session: a full disk, or a file removed or
    // renamed (its writes would be lost), stops it before another second.
    if (state_ == SessionState::Running) {
        // Checked only while Running, before the second is counted, so a fault stops the session
        // ahead of the writes of that tick.
        if (const QString why = filesFault(); !why.isEmpty()) {
            stopSession(why);
            return;
        }
    }
    // Each tick is one simulated second.
    OraSimulazione += 1;
    // The rollover gets the new second before the panels show it.
    rollover_.tick(OraSimulazione);
    const QDateTime t = lib_.UnMkTime(OraSimulazione);
    panels_[0].text = vb::FormatDate(t, QStringLiteral("h.nn"));
    panels_[0].tooltip = QStringLiteral("Ora della simulazione (") +
                         vb::FormatDate(t, QStringLiteral("dddd d mmmm yyyy")) + QLatin1Char(')');
    // In real-time mode, every tenth simulated second, the count is replaced by the computer's
    // clock, so drift never builds beyond ten ticks. Deferred time never resyncs.
    if (OraSimulazione % 10 == 0 && !TempoDifferito) {
        const QDateTime now = clock_.now();
        try {
            OraSimulazione = lib_.MkTime(now.time().hour(), now.time().minute(), now.time().second(), now.date().day(),
                                         now.date().month(), now.date().year());
        } catch (const std::exception&) {
            // The computer's clock outside the time-stamp range: keep counting.
        }
    }
    refresh();
}

// ------------------------------------------------------- status-bar clicks

void MainProgram::panelClicked(int panel) {
    // tmrAutIt_'s tag holds a proposal as fields split by '|'; an empty tag means there is no
    // proposal, and clicks are ignored.
    if (tmrAutIt_->tag.isEmpty()) return;
    const QStringList parts = tmrAutIt_->tag.split(QLatin1Char('|'));
    if (!panels_[3].enabled || panel != 4) return;
    // The second field is the train; a tag with fewer fields excludes an empty train.
    const QString train = parts.size() > 1 ? parts.at(1) : QString();
    // Excluded trains are kept as "|number" pieces, the same form escludiTrenoAutIt writes.
    EsclusioniAutIt += QLatin1Char('|') + train;
    tmrAutIt_->tag.clear();
    panels_[3].tooltip = kAutItOn;
    panels_[3].text = QStringLiteral("Aut-It");
    refresh();
}

void MainProgram::panelDoubleClicked(int panel) {
    // Only panels 1 to 4 exist; other numbers are ignored.
    if (panel < 1 || panel > 4) return;
    const StatusPanel& p = panels_[static_cast<size_t>(panel - 1)];
    if (p.text == QLatin1String("TEL")) {
        // An enabled TEL panel means a call is waiting; otherwise the operator is told there is
        // none.
        if (panels_[2].enabled) answerCall();
        else MostraAvviso(kNoCallWaiting, 10);
        return;
    }
    // Panel 4 shows "Aut-It" or, while a proposal blinks, its route.
    if (panel != 4 && p.text != QLatin1String("Aut-It")) return;
    if (state_ == SessionState::NoStation) {
        MostraAvviso(kAutItNoSession, 10);
        return;
    }
    if (state_ == SessionState::Running && routeAutomationMode_ == 0) {
        MostraAvviso(kAutItNotHere, 10);
        return;
    }
    // A panel showing a proposal's route is not toggled; only the plain "Aut-It" text is.
    if (p.text == QLatin1String("Aut-It")) toggleRouteAutomation();
}

void MainProgram::toggleRouteAutomation() {
    // The panel's enabled flag doubles as the automation's on/off state.
    const bool wasActive = panels_[3].enabled;
    panels_[3].enabled = !wasActive;
    tmrAutIt_->setEnabled(panels_[3].enabled);
    panels_[3].tooltip = wasActive ? kAutItOff : kAutItOn;
    // Attiva is enabled exactly when automation has just been turned off, and the other three
    // entries the other way round.
    menus_.setEnabled(QStringLiteral("mnuAutomazioniItAttiva"), wasActive);
    for (const char* n :
         {"mnuAutomazioniItDisattiva", "mnuAutomazioniItEscludiTreno", "mnuAutomazioniItTogliesclusione"})
        menus_.setEnabled(QLatin1String(n), !wasActive);
    refresh();
}

void MainProgram::setRouteAutomationPanel(const QString& text, const QString& tooltip) {
    setPanel(4, &text, &tooltip, nullptr);
}

// ------------------------------------------------- passenger information

void MainProgram::setPassengerExport(bool on) {
    // Only while a session runs; otherwise the request is ignored.
    if (state_ != SessionState::Running) return;
    tmrAutAs_->setEnabled(on);
    menus_.setEnabled(QStringLiteral("mnuAutomazioniAsAttiva"), !on);
    menus_.setEnabled(QStringLiteral("mnuAutomazioniAsDisattiva"), on);
    refresh();
}

void MainProgram::aggiornaFileSSI() {
    // Skipped while closing, with no session running or with the line database disconnected.
    if (ChiusuraPdS || state_ != SessionState::Running || !lib_.lineConnected()) return;
    lib_.Nome_PdS = NomeStazione;
    QString why;
    try {
        lib_.AggiornaFileSSI(OraSimulazione);
    } catch (const db::DbError& e) {
        why = e.text();
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    // Success clears the failure flag, so a later failure is logged again.
    if (why.isEmpty()) {
        exportFailing_ = false;
        exportWritten_ = true;
    } else if (!exportFailing_) {
        // One line for a failure that lasts: the timer tries every minute.
        exportFailing_ = true;
        // Logged once per stretch of failures, not every minute.
        ScriviLog(QStringLiteral("File di esportazione per SSI non aggiornato: ") + why);
    }
}

void MainProgram::AutAsSintesiVocale(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1,
                                     const QString& Parametro2) {
    // Nothing is announced while closing, without a line database, or while VerificaAs answers
    // false.
    if (ChiusuraPdS || !lib_.lineConnected() || !VerificaAs()) return;
    lib_.Nome_PdS = NomeStazione;
    lib_.AutAsSintesiVocale(NumTreno, Procedura, Parametro1, Parametro2);
}

// ------------------------------------------------- route automation lists

namespace {
const QString kTrainMissing =
    QStringLiteral("Operazione annullata. E' necessario indicare il numero attualmente assegento al treno.");
}

void MainProgram::escludiTrenoAutIt() {
    const auto answer = op_.inputText(QStringLiteral(
        "Inserire il numero del treno che verrà escluso dalla registrazione automatica degli itinerari:"));
    // A text that is not a train number is refused like a cancelled answer.
    const auto train = answer ? corvel::cmdl1::trainNumber(*answer) : std::nullopt;
    if (!train) {
        op_.error(kTrainMissing);
        return;
    }
    const QString t = QString::number(*train);
    // The number is appended without looking for an earlier entry of the same train.
    EsclusioniAutIt += QLatin1Char('|') + t;
    MostraAvviso(QStringLiteral("Treno ") + t + QStringLiteral(" escluso dalla formazione automatica degli itinerari."),
                 0);
}

void MainProgram::togliEsclusioneAutIt() {
    const auto answer = op_.inputText(QStringLiteral(
        "Inserire il numero del treno per il quale verrà riattivata la registrazione automatica degli itinerari:"));
    const auto train = answer ? corvel::cmdl1::trainNumber(*answer) : std::nullopt;
    if (!train) {
        op_.error(kTrainMissing);
        return;
    }
    const QString t = QString::number(*train);
    // withoutTrain gives back the list without that number's piece.
    EsclusioniAutIt = withoutTrain(EsclusioniAutIt, t);
    MostraAvviso(QStringLiteral("Riattivata automazione registrazione itinerari per il treno ") + t + QLatin1Char('.'),
                 0);
}

void MainProgram::answerCall() {
    // With no window to show the call in, the call stays waiting.
    if (!hooks.showIncomingCall) return;
    // A disabled TEL panel means no call is waiting any more.
    panels_[2].enabled = false;
    panels_[2].tooltip = kTelTaken;
    menus_.setEnabled(QStringLiteral("mnuTelefonoRispondi"), false);
    refresh();
    hooks.showIncomingCall();
}

void MainProgram::incomingCallWaiting() {
    // The TEL panel and the Rispondi menu become active together, and answerCall turns both off
    // again.
    panels_[2].enabled = true;
    panels_[2].tooltip = kTelWaiting;
    menus_.setEnabled(QStringLiteral("mnuTelefonoRispondi"), true);
    refresh();
}

}  // namespace orv
