// The verification cycle, headless: state tables in, panel pictures and
// enti state codes out.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "panel/PanelTimers.h"
#include "common/PanelView.h"
#include "pictures/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "support/TestSession.h"
#include "support/Fixtures.h"
#include "time/Timers.h"

using namespace orv;

namespace {

// Builds the fixture station with the extra panel rows and sets up the state tables on a virtual
// timer host. It then wires a verification cycle whose hooks only record things: keypad mode,
// switch movements, occupation calls and problems. The context holds pointers to the Rig's own
// station and view, so the cycle is built last, after InizializzaStati has filled s.
struct Rig {
    test::FixtureStation f;
    db::ConnectionPtr st, ln;
    VirtualTimerHost host;
    std::unique_ptr<PanelTimers> timers;
    Stati s;
    StationContext station;
    RecordingPanelView view;
    std::unique_ptr<VerificationCycle> cycle;
    QStringList problems;
    // Read through a lambda on each call, so a test can switch keypad mode after construction.
    bool keypad = false;
    // Holds one (switch number, position) pair for each movement the cycle asks for.
    std::vector<std::pair<int, QString>> manovre;
    int occupationCalls = 0;

    // stationSql runs after panel_extra.sql, so a test can change rows that the extra file added.
    explicit Rig(const QString& stationSql = {}, const QString& lineSql = {}) {
        test::buildTiny(f,
                        test::readText(test::sourcePath(QStringLiteral("tests/fixtures/panel/panel_extra.sql"))) +
                            QLatin1Char('\n') + stationSql,
                        lineSql);
        st = db::Connection::open(f.station);
        ln = db::Connection::open(f.line);
        timers = std::make_unique<PanelTimers>(host, nullptr, nullptr);
        InizializzaStatiContext ic;
        station = test::stationOver(QStringLiteral("Borgo Tino"), st, ln, &s);
        ic.station = &station;
        ic.timers = &host;
        const StatiResult r = InizializzaStati(s, ic);
        // A failed initialisation throws, and gtest reports that as a failure of the test that
        // built the Rig.
        if (!r) throw std::runtime_error(r.error.toStdString());
        VerificationContext vc;
        vc.station = &station;
        vc.panelFolder = pictureFolder(QStringLiteral("/run"), QStringLiteral("\\ImmaginiQL\\"));
        vc.panel = &view;
        vc.tmrVerifica = timers->tmrVerifica;
        vc.tmrIntermittenzaLuci = timers->tmrIntermittenzaLuci;
        vc.tmrIntermittenzaSgnB = timers->tmrIntermittenzaSgnB;
        vc.keypadMode = [this] { return keypad; };
        vc.ManovraDev = [this](int d, const QString& p) { manovre.emplace_back(d, p); };
        vc.occupazione = [this](VerificationCycle&) { ++occupationCalls; };
        vc.onProblem = [this](const QString& p) { problems << p; };
        cycle = std::make_unique<VerificationCycle>(vc);
    }
    // Reads the state code straight from enti, that is, what the cycle last wrote there.
    QString stored(int id) const {
        return st->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = ?"), {id}).toString();
    }
    // Picture file name (no folder) shown on id after this tick.
    QString shown(int id) const { return view.shown(id); }
};

}  // namespace

// Freeing a track circuit goes through B, shown white, before L. While B is pending the
// verification timer runs at 350 ms, then it returns to 1000. The occupation hook runs once per
// tick, so three times here.
TEST(VerificationCycle, TrackCircuitOccupiedThenFreedShowsWhiteForOneShortTick) {
    Rig r;
    r.s.CdbLibero[3] = false;
    r.cycle->tick();
    EXPECT_EQ(r.stored(3), QStringLiteral("O"));
    EXPECT_EQ(r.shown(3), QStringLiteral("cdbOO.gif"));

    r.s.CdbLibero[3] = true;
    r.cycle->tick();
    EXPECT_EQ(r.stored(3), QStringLiteral("B"));
    EXPECT_EQ(r.shown(3), QStringLiteral("cdbOB.gif"));
    EXPECT_EQ(r.timers->tmrVerifica->interval(), 350);

    r.cycle->tick();
    EXPECT_EQ(r.stored(3), QStringLiteral("L"));
    EXPECT_EQ(r.shown(3), QStringLiteral("cdbOL.gif"));
    EXPECT_EQ(r.timers->tmrVerifica->interval(), 1000);
    EXPECT_EQ(r.occupationCalls, 3);

    // Nothing changed: no picture, no write.
    const size_t calls = r.view.calls.size();
    // A fourth tick with no state change must add no draw calls.
    r.cycle->tick();
    EXPECT_EQ(r.view.calls.size(), calls);
}

// Route-locked circuits all store B, but the picture depends on their switches: the normal switch
// on 2, the reversed one on 5, a two-switch picture on 29 and the plain white bar on 4, which
// holds none.
TEST(VerificationCycle, RouteLockedTrackCircuitShowsItsSwitchPosition) {
    struct Case {
        int id;
        const char* setup;  // which switch state
        const char* picture;
    };
    Rig r;
    // Track circuit 2 holds switch 1 (normal); 5 holds switch 2.
    r.s.CdbBloccato[2] = true;
    r.s.CdbBloccato[5] = true;
    r.s.DevNormale[2] = false;
    r.s.DevRovescio[2] = true;
    // Crossover 7 (switches 3|4): enters from 4 (second previous), leaves by 6 (first next).
    r.s.CdbBloccato[7] = true;
    r.s.CdbBloccato[4] = true;
    r.s.CdbBloccato[6] = true;
    // A single tick paints every locked circuit.
    r.cycle->tick();
    const Case cases[] = {{2, "normal", "cdbDevAnB.gif"},
                          {5, "reverse", "cdbDevBrB.gif"},
                          {29, "two switches", "cdbDev2Giu10B.gif"},
                          {4, "no switch", "cdbOB.gif"}};
    for (const Case& c : cases) {
        EXPECT_EQ(r.shown(c.id), QString::fromLatin1(c.picture)) << c.setup;
        EXPECT_EQ(r.stored(c.id), QStringLiteral("B")) << c.setup;
    }
}

// With keypad mode on, the cycle finishes the commanded movement itself. DevTempoManovra starts at
// 1, so two dark phases pass before ManovraDev(1, "R") is called, and it is called once.
TEST(VerificationCycle, MovingSwitchBlinksAndKeypadModeCompletesTheMovement) {
    Rig r;
    r.keypad = true;
    r.s.DevComandoRovescio[1] = true;
    r.s.DevTempoManovra[1] = 1;
    std::vector<QString> seen;
    // Track circuit 2 holds switch 1, so its picture is the one that blinks.
    for (int i = 0; i < 4; ++i) {
        r.cycle->tick();
        seen.push_back(r.shown(2));
    }
    // Phase 0: white with the commanded position; phase 1: dark.
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("cdbDevArB.gif"), QStringLiteral("cdbDevAL.gif"),
                                          QStringLiteral("cdbDevArB.gif"), QStringLiteral("cdbDevAL.gif")}));
    // The movement timer goes down on the first dark phase, completes on the next.
    EXPECT_EQ(r.s.DevTempoManovra[1], 0);
    ASSERT_EQ(r.manovre.size(), 1u);
    EXPECT_EQ(r.manovre[0], std::make_pair(1, QStringLiteral("R")));
    // Blinking is picture only.
    EXPECT_EQ(r.stored(2), QStringLiteral("L"));
}

// Stato_manutenzione 0 on ID 4 makes the cycle clear CdbLibero[4] itself and show and store the
// circuit occupied, though the test never touched the state table.
TEST(VerificationCycle, FailedTrackCircuitShowsOccupied) {
    Rig r(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = 4;\n"));
    r.cycle->tick();
    EXPECT_FALSE(r.s.CdbLibero[4]);
    EXPECT_EQ(r.stored(4), QStringLiteral("O"));
    EXPECT_EQ(r.shown(4), QStringLiteral("cdbOO.gif"));
}

// A signal with a blinking aspect such as "Gx" is listed in the light blink timer's tag, one entry
// per signal, each entry starting with a space. Aspect index 1 is drawn on ID 7 and index 3 on ID
// 9. The timer stays enabled while any entry remains and is disabled once the tag is empty.
TEST(VerificationCycle, BlinkingAspectJoinsAndLeavesTheSignalBlinkList) {
    Rig r;
    SimTimer* luci = r.timers->tmrIntermittenzaLuci;
    r.s.AspettoSgn[3] = QStringLiteral("Gx");
    r.s.AspettoSgn[1] = QStringLiteral("Gx");
    r.cycle->tick();
    EXPECT_EQ(r.shown(9), QStringLiteral("sgn1dxGx.gif"));
    // The aspect also sets the matching flag: SgnVia for Gx, and SgnRosso once the aspect turns R.
    EXPECT_TRUE(r.s.SgnVia[3]);
    EXPECT_EQ(luci->tag, QStringLiteral(" 7|sgn1dx|Gx|16|16 9|sgn1dx|Gx|16|16"));
    EXPECT_TRUE(luci->enabled());

    r.s.AspettoSgn[3] = QStringLiteral("R");
    r.cycle->tick();
    EXPECT_EQ(luci->tag, QStringLiteral(" 7|sgn1dx|Gx|16|16"));
    EXPECT_TRUE(luci->enabled());
    EXPECT_TRUE(r.s.SgnRosso[3]);

    r.s.AspettoSgn[1] = QStringLiteral("R");
    r.cycle->tick();
    EXPECT_TRUE(luci->tag.isEmpty());
    EXPECT_FALSE(luci->enabled());
}

// AspettoSgn "NULL" stands for failed lamps: indicator 23 stores and shows on, while signal 9
// stores R but is not drawn that tick.
TEST(VerificationCycle, LampFailureLightsOnlyTheFailureIndicator) {
    Rig r;
    r.s.AspettoSgn[3] = QStringLiteral("NULL");
    r.cycle->tick();
    EXPECT_EQ(r.stored(23), QStringLiteral("on"));
    EXPECT_EQ(r.shown(23), QStringLiteral("sgnctlon.gif"));
    EXPECT_EQ(r.stored(9), QStringLiteral("R"));
    EXPECT_TRUE(r.shown(9).isEmpty());
    // The lamps work again: the signal shows its aspect, the indicator goes dark.
    r.s.AspettoSgn[3] = QStringLiteral("V");
    r.cycle->tick();
    EXPECT_EQ(r.shown(9), QStringLiteral("sgn1dxV.gif"));
    EXPECT_EQ(r.stored(23), QStringLiteral("off"));
}

// The end of the section the station sits at decides which column group is read and how a
// direction maps. The same '1_2' means towards for access 1, where the station is Estremo2, and
// away for access 2, where it is Estremo1. A value in 12_occupazione turns the arrow red and keeps
// the direction.
TEST(VerificationCycle, LineDirectionFromEitherEndOfTheSection) {
    // Access 1: Monte Alto, track "S"; access 2: Piana, track "U".
    struct Case {
        const char* name;
        const char* lineSql;
        int access;
        bool towards, away;
        const char* arrowPicture;  // IG of that access
    };
    const Case cases[] = {
        // We are Estremo2 of Monte Alto-Borgo Tino; track "S" reads the 12 columns.
        {"E2, S, 1_2", "UPDATE linea SET \"12_senso\" = '1_2' WHERE Estremo1 = 'Monte Alto'", 1, true, false,
         "IGBfdx.gif"},
        {"E2, S, 2_1", "UPDATE linea SET \"12_senso\" = '2_1' WHERE Estremo1 = 'Monte Alto'", 1, false, true,
         "IGBfsx.gif"},
        // We are Estremo1 of Borgo Tino-Piana; track "U" reads the 12 columns.
        {"E1, U, 1_2", "UPDATE linea SET \"12_senso\" = '1_2' WHERE Estremo2 = 'Piana'", 2, false, true, "IGBfdx.gif"},
        {"E1, U, 2_1", "UPDATE linea SET \"12_senso\" = '2_1' WHERE Estremo2 = 'Piana'", 2, true, false, "IGBfsx.gif"},
        // The other group of columns is not read for this access.
        {"E1, U, 21 only", "UPDATE linea SET \"21_senso\" = '1_2' WHERE Estremo2 = 'Piana'", 2, false, false,
         "IGB.gif"},
        {"occupied", "UPDATE linea SET \"12_senso\" = '1_2', \"12_occupazione\" = 'AC' WHERE Estremo2 = 'Piana'", 2,
         false, true, "IGRfdx.gif"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh Rig, so one case's line update cannot carry into the next.
        Rig r;
        r.ln->exec(QString::fromUtf8(c.lineSql));
        r.cycle->tick();  // reads the direction (last step)
        r.cycle->tick();  // paints the arrow
        EXPECT_EQ(r.s.SensoVersoStazione[c.access], c.towards) << c.name;
        EXPECT_EQ(r.s.SensoVersoLinea[c.access], c.away) << c.name;
        // Access 1's arrow is ID 20 and access 2's is ID 21.
        const int arrowId = c.access == 1 ? 20 : 21;
        // An arrow that was never drawn counts as showing IGB.gif, the picture with no direction.
        const QString shown = r.shown(arrowId).isEmpty() ? QStringLiteral("IGB.gif") : r.shown(arrowId);
        EXPECT_EQ(shown, QString::fromLatin1(c.arrowPicture)) << c.name;
    }
}

// BloccoGuasto makes access 1's arrow store R even though no direction was set.
TEST(VerificationCycle, FailedBlockShowsTheArrowRedWhateverTheDirection) {
    Rig r;
    r.s.BloccoGuasto[1] = true;
    r.cycle->tick();
    EXPECT_EQ(r.stored(20), QStringLiteral("R"));
}

// One tick with several optional kinds set: the AT lamp, the crossing with its barriers not open,
// the two points, the shield flag and a blinking low signal. Each is stored under its own enti
// row, and the low signal is listed in its own blink timer's tag.
TEST(VerificationCycle, OtherKindsFollowTheirTables) {
    Rig r;
    r.s.ATAcceso[1] = true;
    r.s.PLAperto[1] = false;  // barriers moving
    r.s.PuntoArrivoImpegnato[1] = true;
    r.s.PuntoOrigineLibero[1] = false;
    r.s.IntallonabilitaAttiva[1] = true;
    r.s.AspettoSgnBasso[1] = QStringLiteral("Onx");
    r.cycle->tick();
    EXPECT_EQ(r.stored(22), QStringLiteral("On"));
    EXPECT_EQ(r.stored(27), QStringLiteral("AC"));
    EXPECT_EQ(r.stored(28), QStringLiteral("On"));  // crossing not open
    EXPECT_EQ(r.stored(24), QStringLiteral("N"));
    EXPECT_EQ(r.stored(25), QStringLiteral("On"));
    EXPECT_EQ(r.stored(26), QStringLiteral("Onx"));
    EXPECT_EQ(r.timers->tmrIntermittenzaSgnB->tag, QStringLiteral(" 26|sgnbassodx"));
    EXPECT_TRUE(r.timers->tmrIntermittenzaSgnB->enabled());
    // A moving crossing is drawn on every tick.
    const size_t before = r.view.calls.size();
    r.cycle->tick();
    ASSERT_GT(r.view.calls.size(), before);
    // Each recorded call starts with the enti ID; the next tick, with nothing else changed, still
    // ends on the crossing.
    EXPECT_EQ(r.view.calls.back().first, 27);
}

// With the Piana section gone from linea, the problem is reported once over two ticks. The rest of
// the cycle still writes circuit 3 as O and calls the occupation hook every time.
TEST(VerificationCycle, MissingLineSectionIsReportedOnceAndTheCycleGoesOn) {
    Rig r;
    r.ln->exec(QStringLiteral("DELETE FROM linea WHERE Estremo2 = 'Piana'"));
    r.s.CdbLibero[3] = false;
    r.cycle->tick();
    r.cycle->tick();
    ASSERT_EQ(r.problems.size(), 1);
    EXPECT_TRUE(r.problems[0].contains(QStringLiteral("Piana")));
    EXPECT_EQ(r.stored(3), QStringLiteral("O"));
    EXPECT_EQ(r.occupationCalls, 2);
}

// Only station, panel and onProblem are set here, with no timers, folder, keypad or movement
// hooks. The cycle still draws track circuit 1 occupied and reports nothing.
TEST(VerificationCycle, StationWithoutOptionalKindsRuns) {
    // The plain fixture has no arrows, lamps, shields or crossings.
    test::FixtureStation f;
    test::buildTiny(f);
    auto st = db::Connection::open(f.station), ln = db::Connection::open(f.line);
    Stati s;
    InizializzaStatiContext ic;
    const StationContext station = test::stationOver(QStringLiteral("Borgo Tino"), st, ln, &s);
    ic.station = &station;
    ASSERT_TRUE(InizializzaStati(s, ic));
    RecordingPanelView view;
    QStringList problems;
    VerificationContext vc;
    vc.station = &station;
    vc.panel = &view;
    vc.onProblem = [&](const QString& p) { problems << p; };
    VerificationCycle cycle(vc);
    s.CdbLibero[1] = false;
    cycle.tick();
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(view.shown(1), QStringLiteral("cdbOO.gif"));
}

// Here the cycle runs only through the timer's handler, and 750 virtual milliseconds are enough
// for its first firing.
TEST(VerificationCycle, RunsOnTheVerificationTimer) {
    Rig r;
    r.timers->tmrVerifica->setHandler([&](SimTimer&) { r.cycle->tick(); });
    r.s.CdbLibero[1] = false;
    r.host.advance(750);
    EXPECT_EQ(r.stored(1), QStringLiteral("O"));
}

// The cycle keeps the enti rows between ticks; a row another process writes
// (a second program on the same file) is read again at the next tick.
TEST(VerificationCycle, RowWrittenByAnotherProcessIsPickedUpAtTheNextTick) {
    // Two ticks let every circuit settle to L before the outside write.
    Rig r;
    r.cycle->tick();
    r.cycle->tick();
    EXPECT_EQ(r.stored(4), QStringLiteral("L"));
    const QString name = QStringLiteral("another-process");
    {
        // The separate connection lives inside this block, so no QSqlDatabase or QSqlQuery on it
        // is still alive when removeDatabase runs, as Qt requires.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(r.f.station);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = 4")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The next tick reads row 4 again and sees the failure.
    r.cycle->tick();
    EXPECT_FALSE(r.s.CdbLibero[4]);
    EXPECT_EQ(r.stored(4), QStringLiteral("O"));
    EXPECT_EQ(r.shown(4), QStringLiteral("cdbOO.gif"));
}

// Rows written by the program's own statements between ticks are read
// again one by one, and what the cycle writes itself is not lost.
TEST(VerificationCycle, RowsWrittenBetweenTicksAreReadAgain) {
    // Circuit 3's code is overwritten with L while the circuit is still occupied, and the next
    // tick must write O again. Circuit 4's failure, written the same way, must be picked up too.
    Rig r;
    r.cycle->tick();
    r.s.CdbLibero[3] = false;
    r.cycle->tick();
    EXPECT_EQ(r.stored(3), QStringLiteral("O"));
    // Somebody else repaints track circuit 3's state code and fails circuit 4.
    r.st->exec(QStringLiteral("UPDATE enti SET Sottotipo_ente = 'L' WHERE ID = 3"));
    r.st->exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = 4"));
    r.cycle->tick();
    EXPECT_EQ(r.stored(3), QStringLiteral("O"));  // still occupied: shown so again
    EXPECT_EQ(r.shown(3), QStringLiteral("cdbOO.gif"));
    EXPECT_EQ(r.stored(4), QStringLiteral("O"));
    EXPECT_FALSE(r.s.CdbLibero[4]);
}
