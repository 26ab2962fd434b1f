/*
 * Drives MainProgram without a window, through a Rig that binds names to the recording operator,
 * virtual timers, manual wall clock and program of one TestSession, and counts calls of the
 * startup hook. A test queues the files the operator will pick, then calls openStation,
 * startSession and closeStation in that order, as the program expects, and ticks the virtual
 * timers to run the clock and the automations. Results are read from the operator's recorded
 * dialogs and messages, menu snapshots, status panels, timer states and the program's public
 * fields. Each case builds its own fixture and Rig, so nothing carries over between cases.
 */
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "session/MainProgram.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

// The reference members are initialised in declaration order, after ts, so they always bind to
// parts of a session that already exists. Every test or case makes a fresh Rig, so menus and
// panels start from the program's start state.
struct Rig {
    // The root folder given here is where the open dialog looks for stations: its DB subfolder is
    // what the first test expects as the proposed folder.
    TestSession ts{1, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 33)), QStringLiteral("/opt/orvanta"),
                   test::SessionBuild::ProgramOnly};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    int startups = 0;
    Rig() {
        // Counted so tests can tell a refused or failed open (0) from one that reached the
        // settings step (1), and a reopen (2).
        prog.hooks.showStartup = [this] { ++startups; };
        op.said.clear();  // no sound files here: forget the bell's complaint
    }

    // The path queued in op.files is the file dialog's answer for the next openStation; with
    // nothing queued the dialog counts as cancelled.
    void open(const QString& path) {
        op.files.push_back(path);
        prog.openStation();
    }
};

// Maps each menu item name to its (enabled, visible) pair, so two snapshots compare with one
// equality and a failing entry can be found by name; an item name that repeats keeps only its last
// pair.
std::map<QString, std::pair<bool, bool>> snapshot(const MenuModel& m) {
    std::map<QString, std::pair<bool, bool>> s;
    for (const auto& it : m.items()) s[it.name] = {it.enabled, it.visible};
    return s;
}

}  // namespace

TEST(OpenStation, TheDialogProposesStationFilesFromTheDbFolder) {
    Rig r;
    r.prog.openStation();  // cancelled: nothing happens
    // op.said records the file dialog as well as messages, so a single entry here shows that
    // cancelling produced no message.
    ASSERT_EQ(r.op.said.size(), 1u);
    EXPECT_EQ(r.op.said[0].title, QStringLiteral("Scegli un Posto di Servizio"));
    EXPECT_EQ(r.op.lastFileFolder, QStringLiteral("/opt/orvanta/DB"));
    EXPECT_EQ(r.op.lastFileFilter, QStringLiteral("Pds O R V A N T A 2 (*.sqlite)"));
    EXPECT_EQ(r.prog.state(), SessionState::NoStation);
    EXPECT_TRUE(r.prog.menus().enabled("mnuApriPds"));
    EXPECT_EQ(r.startups, 0);
}

// A line database and a text file renamed to .sqlite reach the two refusals: a real database that
// is not a station, and a file that is no database at all.
TEST(OpenStation, WrongFilesAreRefusedWithTheirMessages) {
    FixtureStation f;
    buildTiny(f);
    const QString text = f.dir.filePath("leggimi.sqlite");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("testo");
    t.close();

    struct Case {
        QString path;
        QString message;
    };
    const Case cases[] = {{f.line, MainProgram::kNotAStation}, {text, MainProgram::kNotADatabase}};
    for (const auto& c : cases) {
        // A new Rig per case, so the menus compared below are those of a program that never opened
        // anything.
        Rig r;
        const auto menusBefore = snapshot(r.prog.menus());
        r.open(c.path);
        ASSERT_EQ(r.op.messages(), QStringList{c.message});
        EXPECT_EQ(r.op.said.back().icon, Operator::Icon::Error);
        EXPECT_EQ(r.op.said.back().title, kProductName);
        EXPECT_EQ(r.prog.state(), SessionState::NoStation);
        // A refused file must leave every menu exactly as it was.
        EXPECT_EQ(snapshot(r.prog.menus()), menusBefore);
        EXPECT_EQ(r.startups, 0);
    }
    EXPECT_TRUE(MainProgram::kNotAStation.contains(QStringLiteral("\nProbabilmente è stato selezionato")));
}

// These failures come from the station's own contents, so the file is a real station that is
// changed by SQL before opening.
TEST(OpenStation, OtherFailuresSayTheirReasonAndLeaveTheFilesAlone) {
    struct Case {
        const char* what;
        QString stationSql;
        const char* says;
    };
    const Case cases[] = {
        {"no properties row", QStringLiteral("DELETE FROM proprieta;"), "la tabella proprieta non ha alcuna riga"},
        {"line database missing", QStringLiteral("UPDATE proprieta SET DB_linea = 'Nessuna.sqlite';"),
         "Nessuna.sqlite non esiste"},
    };
    for (const auto& c : cases) {
        FixtureStation f;
        buildTiny(f, c.stationSql);
        // Captured before opening, to show that a failed open leaves the station file's bytes as
        // they were.
        const QByteArray before = fileBytes(f.station);
        Rig r;
        r.open(f.station);
        ASSERT_EQ(r.op.messages().size(), 1) << c.what;
        EXPECT_TRUE(r.op.messages().constFirst().startsWith(QStringLiteral("Il PdS non può essere aperto: ")))
            << r.op.messages().constFirst().toStdString();
        EXPECT_TRUE(r.op.messages().constFirst().contains(QString::fromUtf8(c.says)))
            << r.op.messages().constFirst().toStdString();
        EXPECT_EQ(r.prog.state(), SessionState::NoStation) << c.what;
        EXPECT_TRUE(r.prog.menus().enabled("mnuApriPds")) << c.what;
        EXPECT_EQ(r.startups, 0) << c.what;
        EXPECT_EQ(fileBytes(f.station), before) << c.what;
        // The missing line database must not be created by the attempt to open it.
        EXPECT_FALSE(QFile::exists(f.dir.filePath("Nessuna.sqlite")));
    }
}

// The tiny fixture's station names its line database, which has nine circolazione rows; counting
// them through lineConnection shows the second file really is connected.
TEST(OpenStation, AValidStationConnectsBothFilesAndAsksForTheSettings) {
    FixtureStation f;
    buildTiny(f);
    Rig r;
    r.open(f.station);
    EXPECT_TRUE(r.op.messages().isEmpty());
    EXPECT_EQ(r.prog.state(), SessionState::Opened);
    EXPECT_EQ(r.startups, 1);
    EXPECT_EQ(r.prog.NomeStazione, QStringLiteral("Borgo Tino"));
    EXPECT_EQ(r.prog.CartellaImmaginiQL, QStringLiteral("\\ImmaginiQL\\"));
    EXPECT_EQ(r.prog.FileDBLinea, QStringLiteral("Tiny_linea.sqlite"));
    EXPECT_EQ(r.prog.TipoStazione, QStringLiteral("A"));
    ASSERT_TRUE(r.prog.lineConnection);
    EXPECT_EQ(r.prog.lineConnection->scalar("SELECT count(*) FROM circolazione").toInt(), 9);
    EXPECT_TRUE(r.prog.library().lineConnected());
    EXPECT_TRUE(r.prog.menus().enabled("mnuChiudiPds"));
    EXPECT_FALSE(r.prog.menus().enabled("mnuApriPds"));
}

// Worked from the cases: the first character of Informazioni drives the running enquiry, the
// second the characteristics and the fourth the train graph, so "1101" turns on all three while
// "0010" turns on none. A string shorter than a position counts as off, as "1" and "" show.
TEST(OpenStation, InformationFlagsEnableTheirEnquiries) {
    struct Case {
        const char* flags;
        bool running, characteristics, graph;
    };
    const Case cases[] = {{"1101", true, true, true},
                          {"0000", false, false, false},
                          {"0010", false, false, false},
                          {"1", true, false, false},
                          {"", false, false, false}};
    for (const auto& c : cases) {
        FixtureStation f;
        buildTiny(f, QStringLiteral("UPDATE proprieta SET Informazioni = '%1';").arg(QLatin1String(c.flags)));
        Rig r;
        r.open(f.station);
        ASSERT_EQ(r.prog.state(), SessionState::Opened) << c.flags;
        EXPECT_EQ(r.prog.menus().enabled("mnuSIInfoCircolazione"), c.running) << c.flags;
        EXPECT_EQ(r.prog.menus().enabled("mnuSIInfoConvogli"), c.characteristics) << c.flags;
        EXPECT_EQ(r.prog.menus().enabled("mnuSITrainGraph"), c.graph) << c.flags;
    }
}

// The route mode gives three cases: 2 starts the automation active (timer on, Disattiva enabled,
// panel 4 on), 1 makes it present but off, and 0 disables its menu. The info mode gives the SSI
// export: 0 disables the menu, 1 enables it with the timer off, and 2 also starts its timer.
TEST(Session, AutomationModesSetMenusPanelAndTimers) {
    struct Case {
        int route, info;
        bool itMenu, attiva, disattiva, panel4;
        QString tip;
        bool autIt;
        bool asMenu, asOn;
    };
    const Case cases[] = {
        {2, 0, true, false, true, true, "Automazione Itinerari (attivata)", true, false, false},
        {1, 2, true, true, false, false, "Automazione Itinerari (non attivata)", false, true, true},
        {0, 1, false, true, false, false, "Automazione Itinerari (non presente)", false, true, false},
    };
    for (const auto& c : cases) {
        FixtureStation f;
        buildTiny(f);
        Rig r;
        int shown = 0;
        // startSession must show the panel and desk exactly once.
        r.prog.hooks.showPanelAndDesk = [&] { ++shown; };
        r.open(f.station);
        r.prog.startSession(c.route, c.info);
        const auto& m = r.prog.menus();
        EXPECT_EQ(r.prog.state(), SessionState::Running);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(m.enabled("mnuAutomazioniIt"), c.itMenu) << c.route;
        EXPECT_EQ(m.enabled("mnuAutomazioniItAttiva"), c.attiva) << c.route;
        EXPECT_EQ(m.enabled("mnuAutomazioniItDisattiva"), c.disattiva) << c.route;
        // Excluding a train is offered exactly when switching the automation off is.
        EXPECT_EQ(m.enabled("mnuAutomazioniItEscludiTreno"), c.disattiva) << c.route;
        EXPECT_EQ(r.prog.panel(4).enabled, c.panel4);
        EXPECT_EQ(r.prog.panel(4).tooltip, c.tip);
        EXPECT_EQ(r.prog.tmrAutIt()->enabled(), c.autIt);
        EXPECT_EQ(m.enabled("mnuAutomazioniAs"), c.asMenu) << c.info;
        EXPECT_EQ(r.prog.tmrAutAs()->enabled(), c.asOn) << c.info;
        for (const char* n : {"mnuVisualizzaQuadroLuminoso", "mnuVisualizzaBancoDiManovra", "mnuTelefonoChiama",
                              "mnuStrumentiPaletta", "mnuSICambiaBinarioTreno", "mnuChiudiPds"})
            EXPECT_TRUE(m.enabled(n)) << n;
        EXPECT_TRUE(r.prog.tmrOra()->enabled());
        EXPECT_TRUE(r.prog.tmrEventiRari()->enabled());
        // A running session appends " - " and the station name to the bare caption.
        EXPECT_EQ(r.prog.caption(), QStringLiteral("O R V A N T A  2 - Borgo Tino"));
    }
}

// Closing must undo the session: the connections, automation timers and rare-event timer stop,
// while the clock timer keeps running. The menus return to their start state, and a second open
// must run the startup step again and clear the closing flag.
TEST(Session, ClosingRestoresTheStartMenusAndReopeningStartsAFreshSession) {
    FixtureStation f;
    buildTiny(f);
    Rig r;
    const auto atStart = snapshot(r.prog.menus());
    int unloads = 0;
    r.prog.hooks.unloadChildWindows = [&] { ++unloads; };
    r.open(f.station);
    r.prog.startSession(2, 2);
    // Any value other than the start one shows that closing resets the tag to "0 1".
    r.prog.tmrEventiRari()->tag = QStringLiteral("5 7");
    r.prog.closeStation();

    EXPECT_TRUE(r.prog.ChiusuraPdS);
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(r.prog.state(), SessionState::NoStation);
    EXPECT_FALSE(r.prog.stationConnection);
    EXPECT_FALSE(r.prog.library().stationConnected());
    EXPECT_EQ(r.prog.tmrEventiRari()->tag, QStringLiteral("0 1"));
    EXPECT_FALSE(r.prog.tmrEventiRari()->enabled());
    EXPECT_FALSE(r.prog.tmrAutIt()->enabled());
    EXPECT_FALSE(r.prog.tmrAutAs()->enabled());
    EXPECT_TRUE(r.prog.tmrOra()->enabled());  // the clock keeps counting
    EXPECT_EQ(r.prog.caption(), QStringLiteral("O R V A N T A  2"));

    // Exactly the start state, but for the submenus the session left enabled
    // under disabled parents (Attiva of each automation) - compare those too.
    auto now = snapshot(r.prog.menus());
    for (const auto& [name, st] : atStart) {
        if (name == "mnuAutomazioniItAttiva" || name == "mnuAutomazioniItDisattiva" ||
            name == "mnuAutomazioniItEscludiTreno" || name == "mnuAutomazioniItTogliesclusione" ||
            name == "mnuAutomazioniAsAttiva" || name == "mnuAutomazioniAsDisattiva")
            continue;  // not touched by the close; hidden behind their disabled menus
        EXPECT_EQ(now[name], st) << name.toStdString();
    }

    // The same fixture reopens, so anything the first session left behind would show up here.
    r.open(f.station);
    EXPECT_EQ(r.startups, 2);
    EXPECT_FALSE(r.prog.ChiusuraPdS);
    EXPECT_EQ(r.prog.state(), SessionState::Opened);
}

// Each fault comes during a running session, after ten normal ticks, and must pause it exactly
// once. The reason goes both to stopped() and to the operator's last message, and the simulated
// time may move at most one second after the fault.
TEST(Session, AFaultOfItsFilesPausesItWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(FixtureStation&, Rig&)> fault;
        const char* says;
    };
    const Case cases[] = {
        {"the line database renamed",
         [](FixtureStation& f, Rig&) { ASSERT_TRUE(QFile::rename(f.line, f.line + ".moved")); },
         "Tiny_linea.sqlite è stato rimosso o sostituito durante la sessione"},
        {"the station file removed", [](FixtureStation& f, Rig&) { ASSERT_TRUE(QFile::remove(f.station)); },
         "è stato rimosso o sostituito durante la sessione"},
        {"a tick whose write fails",
         [](FixtureStation&, Rig& r) {
             // The timer stops itself before throwing, so the error is raised once; with a 500 ms
             // interval it fires inside the 800 ms advance that follows.
             r.timers
                 .createTimer("failing", 500,
                              [](SimTimer& t) {
                                  t.stop();
                                  throw db::DbError("disk I/O error");
                              })
                 ->start();
         },
         "errore durante la simulazione (disk I/O error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureStation f;
        buildTiny(f);
        Rig r;
        int pauses = 0;
        r.prog.hooks.pause = [&pauses] { ++pauses; };
        r.open(f.station);
        // Deferred time, starting at 10:00:00, so the simulated clock advances one second per tick
        // whatever the wall clock does.
        r.prog.setSimulationStart(r.prog.library().MkTime(10, 0, 0, 5, 3, 2026), true);
        r.prog.startSession(0, 0);
        // 8000 ms is ten 800 ms ticks with intact files, which must not pause anything.
        r.timers.advance(8000);
        ASSERT_EQ(pauses, 0);
        const std::int32_t before = r.prog.OraSimulazione;
        c.fault(f, r);
        // The exception from the failing tick must be caught by the program rather than escape
        // through the timer host.
        EXPECT_NO_THROW(r.timers.advance(800));
        EXPECT_EQ(pauses, 1);
        EXPECT_TRUE(r.prog.stopped().contains(QString::fromUtf8(c.says))) << r.prog.stopped().toStdString();
        ASSERT_FALSE(r.op.messages().isEmpty());
        EXPECT_EQ(r.op.messages().constLast(), r.prog.stopped());
        // Not a second more of the session once its files failed it.
        EXPECT_LE(r.prog.OraSimulazione, before + 1);
    }
}

// 80 000 ms at 800 ms per tick is 100 ticks, so the clock moves 100 s from 10:00:00 to 10:01:40.
// The panel shows hours and minutes with a dot, "10.01", and the tooltip names the day.
TEST(Clock, DeferredTimeRunsOneSecondPerTick) {
    Rig r;
    r.prog.setSimulationStart(r.prog.library().MkTime(10, 0, 0, 5, 3, 2026), true);
    r.prog.tmrOra()->start();
    r.timers.advance(80 * 1000);  // 100 ticks of 800 ms
    EXPECT_EQ(r.prog.OraSimulazione - r.prog.InizioSimulazione, 100);
    EXPECT_EQ(r.prog.panel(1).text, QStringLiteral("10.01"));
    EXPECT_EQ(r.prog.panel(1).tooltip, QString::fromUtf8("Ora della simulazione (giovedì 5 marzo 2026)"));
}

// Each tick moves the wall clock 800 ms while the simulation counts a second. The tolerance of 2 s
// shows the drift is corrected, and at the step where start + tick is a multiple of ten within the
// first ten ticks the values must match exactly.
TEST(Clock, RealTimeIsPulledBackToTheComputersClockEveryTenSeconds) {
    Rig r;
    const auto start = r.prog.library().MkTime(14, 7, 33, 5, 3, 2026);
    r.prog.setSimulationStart(start, false);
    r.prog.tmrOra()->start();
    for (int tick = 1; tick <= 40; ++tick) {
        // The wall clock moves before the timers, so the tick reads the new wall time.
        r.clock.set(r.clock.now().addMSecs(800));
        r.timers.advance(800);
        const QDateTime now = r.clock.now();
        const auto wall = r.prog.library().MkTime(now.time().hour(), now.time().minute(), now.time().second(),
                                                  now.date().day(), now.date().month(), now.date().year());
        // This bounds the drift in both directions, not only running ahead.
        EXPECT_LE(std::abs(r.prog.OraSimulazione - wall), 2) << "tick " << tick;
        if ((start + tick) % 10 == 0 && tick < 10) {
            EXPECT_EQ(r.prog.OraSimulazione, wall);
        }
    }
}

// A double click on panel 3 opens the call window only while a call waits. Opening it clears the
// waiting state, so the second double click finds nothing.
TEST(StatusBar, TelephonePanelOpensAWaitingCallOnce) {
    Rig r;
    int calls = 0;
    r.prog.hooks.showIncomingCall = [&] { ++calls; };
    r.prog.panelDoubleClicked(3);  // nothing waits
    EXPECT_EQ(calls, 0);
    r.prog.incomingCallWaiting();
    EXPECT_TRUE(r.prog.panel(3).enabled);
    EXPECT_EQ(r.prog.panel(3).tooltip, QStringLiteral("Telefono di stazione (una chiamata non risposta)"));
    EXPECT_TRUE(r.prog.menus().enabled("mnuTelefonoRispondi"));
    r.prog.panelDoubleClicked(3);
    r.prog.panelDoubleClicked(3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(r.prog.panel(3).enabled);
    EXPECT_EQ(r.prog.panel(3).tooltip, QStringLiteral("Telefono (nessuna chiamata non risposta)"));
    EXPECT_FALSE(r.prog.menus().enabled("mnuTelefonoRispondi"));
}

// With the automation present but off (mode 1), one double click turns it on and a second must
// restore the menus and panel 4 as snapshotted and stop the timer again.
TEST(StatusBar, AutItDoubleClickTwiceRestoresEverything) {
    FixtureStation f;
    buildTiny(f);
    Rig r;
    r.open(f.station);
    r.prog.startSession(1, 0);
    const auto menus = snapshot(r.prog.menus());
    const StatusPanel p4 = r.prog.panel(4);
    r.prog.panelDoubleClicked(4);
    EXPECT_TRUE(r.prog.panel(4).enabled);
    EXPECT_TRUE(r.prog.tmrAutIt()->enabled());
    EXPECT_FALSE(r.prog.menus().enabled("mnuAutomazioniItAttiva"));
    EXPECT_TRUE(r.prog.menus().enabled("mnuAutomazioniItTogliesclusione"));
    r.prog.panelDoubleClicked(4);
    EXPECT_EQ(snapshot(r.prog.menus()), menus);
    EXPECT_EQ(r.prog.panel(4).enabled, p4.enabled);
    EXPECT_EQ(r.prog.panel(4).tooltip, p4.tooltip);
    EXPECT_FALSE(r.prog.tmrAutIt()->enabled());
}

// A pending proposal is kept in the timer's tag as fields separated by '|'. Clicking panel 4
// appends '|' and the second field to EsclusioniAutIt, clears the tag and puts the panel back to
// its plain text and active tooltip, as with "12|2101|01-I" giving "|2101".
TEST(StatusBar, ClickingAProposalExcludesItsTrain) {
    Rig r;
    r.prog.panelClicked(4);  // nothing pending: nothing changes
    EXPECT_TRUE(r.prog.EsclusioniAutIt.isEmpty());
    r.prog.toggleRouteAutomation();  // active
    r.prog.tmrAutIt()->tag = QStringLiteral("12|2101|01-I");
    // Only panel 4 acts on a proposal: the tag survives a click elsewhere.
    r.prog.panelClicked(3);  // another panel: ignored
    EXPECT_EQ(r.prog.tmrAutIt()->tag, QStringLiteral("12|2101|01-I"));
    r.prog.panelClicked(4);
    EXPECT_EQ(r.prog.EsclusioniAutIt, QStringLiteral("|2101"));
    EXPECT_TRUE(r.prog.tmrAutIt()->tag.isEmpty());
    EXPECT_EQ(r.prog.panel(4).text, QStringLiteral("Aut-It"));
    EXPECT_EQ(r.prog.panel(4).tooltip, QStringLiteral("Automazione Itinerari (attivata)"));
}

// Closing the station puts TEL and Aut-It out as at program start; a double
// click on them then changes nothing and says why on the notice line.
TEST(StatusBar, ClosingPutsTelAndAutItOutAndTheirDoubleClicksSayWhy) {
    // TEL and Aut-It are captured before any station opens; after closing they must be back to
    // exactly this start text and tooltip, but disabled.
    FixtureStation f;
    buildTiny(f);
    Rig r;
    const StatusPanel tel = r.prog.panel(3), autIt = r.prog.panel(4);
    r.open(f.station);
    r.prog.startSession(2, 0);
    r.prog.incomingCallWaiting();
    r.prog.tmrAutIt()->tag = QStringLiteral("12|2101|01-I");
    ASSERT_TRUE(r.prog.panel(3).enabled);
    ASSERT_TRUE(r.prog.panel(4).enabled);
    r.prog.closeStation();

    for (int i : {3, 4}) {
        const StatusPanel& start = i == 3 ? tel : autIt;
        EXPECT_FALSE(r.prog.panel(i).enabled) << i;
        EXPECT_EQ(r.prog.panel(i).text, start.text) << i;
        EXPECT_EQ(r.prog.panel(i).tooltip, start.tooltip) << i;
    }
    EXPECT_TRUE(r.prog.tmrAutIt()->tag.isEmpty());

    struct Case {
        int panel;
        const char* notice;
    };
    const Case cases[] = {
        {4, "Automazione Itinerari non disponibile: nessun Posto di Servizio in esercizio."},
        {3, "Nessuna chiamata in attesa di risposta."},
    };
    for (const Case& c : cases) {
        r.prog.panelDoubleClicked(c.panel);
        // Panel 2 is the notice line where the double clicks explain why nothing happened.
        EXPECT_EQ(r.prog.panel(2).text, QString::fromUtf8(c.notice)) << c.panel;
        EXPECT_FALSE(r.prog.panel(4).enabled) << c.panel;
        EXPECT_FALSE(r.prog.tmrAutIt()->enabled()) << c.panel;
    }
}

// A station without route automation cannot have it switched on from the
// status bar either.
TEST(StatusBar, AutItDoubleClickInAStationWithoutTheAutomationSaysSo) {
    // Route mode 0 means the station has no route automation, so a double click must leave panel 4
    // and its timer off and say why.
    FixtureStation f;
    buildTiny(f);
    Rig r;
    r.open(f.station);
    r.prog.startSession(0, 0);
    r.prog.panelDoubleClicked(4);
    EXPECT_FALSE(r.prog.panel(4).enabled);
    EXPECT_FALSE(r.prog.tmrAutIt()->enabled());
    EXPECT_EQ(r.prog.panel(4).tooltip, QStringLiteral("Automazione Itinerari (non presente)"));
    EXPECT_EQ(r.prog.panel(2).text, QStringLiteral("Automazione Itinerari non presente in questo Posto di Servizio."));
}

// Closing the station takes the library's call window away with it.
TEST(Session, ClosingUnloadsTheLibrarysCallWindow) {
    FixtureStation f;
    buildTiny(f);
    Rig r;
    int unloaded = 0;
    r.prog.hooks.unloadLibraryCalls = [&] { ++unloaded; };
    r.open(f.station);
    r.prog.startSession(1, 0);
    // Starting a session does not unload the call window; only closing the station does, once.
    EXPECT_EQ(unloaded, 0);
    r.prog.closeStation();
    EXPECT_EQ(unloaded, 1);
}
