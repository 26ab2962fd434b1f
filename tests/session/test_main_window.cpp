/*
 * Puts frmPrincipale on top of a MainProgram from a TestSession, with the program's refresh hook
 * calling the window's refresh so changes of program state reach the widgets. The tests check the
 * menu bar's captions, enabled and visible states and separators against the program's menu model,
 * drive the status panels with real double clicks, and open and close a station through the menu
 * actions. The about dialog's version label and the arithmetic of SplashProgress are tested on
 * their own.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include "session/frmInformazioniSu.h"
#include "session/frmPrincipale.h"
#include "session/frmScreenshoot.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;

namespace {
// win is declared after prog, so it is built over an existing program; the refresh hook is set
// only in the constructor body, once win exists.
struct WindowRig {
    test::TestSession ts{5, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral("/opt/orvanta"),
                         test::SessionBuild::ProgramOnly};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    WindowRig() {
        prog.hooks.refresh = [this] { win.refresh(); };
    }
};
}  // namespace

TEST(MainWindow, MenuBarCarriesEveryCaptionInItsStartState) {
    WindowRig r;
    QStringList tops;
    for (QAction* a : r.win.menuBar()->actions()) tops << a->text();
    // The top-level menus must appear in this order with these accelerators.
    EXPECT_EQ(tops, (QStringList{"&File", "&Visualizza", "&Tacitazioni", "&Sistemi informativi e SSD", "T&elefono",
                                 "St&rumenti", "A&utomazioni", "Ve&locità", "&?"}));
    struct Case {
        const char* name;
        const char* caption;
        bool enabled;
        bool visible;
    };
    const Case cases[] = {
        {"mnuApriPds", "&Apri Pds...", true, true},
        {"mnuChiudiPds", "&Chiudi PdS", false, true},
        {"mnuVisualizzaTabulatore", "&Tabulatore comandi itinerari", false, false},
        {"mnuStrumentiModulisticaM40dbBa", "M 40 D.L./d.b. (B.&A.)...", true, true},
        {"mnuAutomazioniItEscludiTreno", "&Escludi treno dall'automazione", false, true},
        {"mnuAutomazioniAsAttiva", "&Attiva creazione file esportazione per SSI", true, true},
        {"mnuQuestionVerificaAggiornamenti", "&Verifica aggiornamenti", true, false},
        {"mnuQuestionInformazioniSu", "&Informazioni su...", true, true},
    };
    for (const auto& c : cases) {
        QAction* a = r.win.action(QLatin1String(c.name));
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
        // The enabled flag checked here is the program's model, not the QAction.
        EXPECT_EQ(r.prog.menus().enabled(QLatin1String(c.name)), c.enabled) << c.name;
        if (c.visible) {
            // Qt disables hidden actions; an entry this version lacks is shown disabled.
            EXPECT_EQ(a->isEnabled(), r.prog.menuShownEnabled(QLatin1String(c.name))) << c.name;
        }
        EXPECT_EQ(a->isVisible(), c.visible) << c.name;
    }
    // Separators: one in the information menu, two in the help menu.
    auto separators = [&](const char* menu) {
        int n = 0;
        for (QAction* a : r.win.findChild<QMenu*>(QLatin1String(menu))->actions()) n += a->isSeparator();
        return n;
    };
    EXPECT_EQ(separators("mnuSI"), 1);
    EXPECT_EQ(separators("mnuQuestion"), 2);
    EXPECT_EQ(separators("mnuFile"), 0);
    EXPECT_EQ(r.win.windowTitle(), QStringLiteral("O R V A N T A  2"));
}

TEST(MainWindow, StatusBarFollowsTheProgramAndDoubleClicksReachIt) {
    WindowRig r;
    EXPECT_EQ(r.win.statusPanel(3)->text(), QStringLiteral("TEL"));
    EXPECT_EQ(r.win.statusPanel(4)->text(), QStringLiteral("Aut-It"));
    EXPECT_EQ(r.win.statusPanel(1)->toolTip(), QStringLiteral("Ora della simulazione"));
    r.win.show();
    // No station: nothing to switch on, and the notice line says so.
    QTest::mouseDClick(r.win.statusPanel(4), Qt::LeftButton);
    EXPECT_FALSE(r.prog.panel(4).enabled);
    EXPECT_EQ(r.win.statusPanel(2)->text(),
              QStringLiteral("Automazione Itinerari non disponibile: nessun Posto di Servizio in esercizio."));
    orv::test::FixtureStation f;
    orv::test::buildTiny(f);
    r.op.files.push_back(f.station);
    // Triggering the action runs the program's openStation, which takes the queued station as the
    // dialog's answer.
    r.win.action("mnuApriPds")->trigger();
    r.prog.startSession(1, 0);
    QTest::mouseDClick(r.win.statusPanel(4), Qt::LeftButton);
    EXPECT_TRUE(r.prog.panel(4).enabled);
    EXPECT_EQ(r.win.statusPanel(4)->toolTip(), QStringLiteral("Automazione Itinerari (attivata)"));
    EXPECT_FALSE(r.win.action("mnuAutomazioniItAttiva")->isEnabled());
    // Deferred time one second before 7:05; one clockTick gives 7:05:00, shown as "7.05" with no
    // leading zero on the hour.
    r.prog.setSimulationStart(r.prog.library().MkTime(7, 4, 59, 5, 1, 2026), true);
    r.prog.clockTick();
    EXPECT_EQ(r.win.statusPanel(1)->text(), QStringLiteral("7.05"));
}

TEST(MainWindow, OpeningAndClosingAStationFromTheMenu) {
    orv::test::FixtureStation f;
    orv::test::buildTiny(f);
    WindowRig r;
    r.op.files.push_back(f.station);
    r.win.action("mnuApriPds")->trigger();
    EXPECT_TRUE(r.win.action("mnuChiudiPds")->isEnabled());
    EXPECT_FALSE(r.win.action("mnuApriPds")->isEnabled());
    r.prog.startSession(1, 1);
    EXPECT_EQ(r.win.windowTitle(), QStringLiteral("O R V A N T A  2 - Borgo Tino"));
    r.win.action("mnuChiudiPds")->trigger();
    EXPECT_TRUE(r.win.action("mnuApriPds")->isEnabled());
    EXPECT_FALSE(r.win.action("mnuVisualizzaQuadroLuminoso")->isEnabled());
    EXPECT_EQ(r.win.windowTitle(), QStringLiteral("O R V A N T A  2"));
}

TEST(AboutWindow, ShowsTheVersion) {
    frmInformazioniSu dlg;
    auto* l = dlg.findChild<QLabel*>(QStringLiteral("lblVersione"));
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->text().startsWith(QStringLiteral("Versione 2.0 Revisione ")));
}

TEST(Splash, ReachesTheEndEvenWithZeroIntervals) {
    // Every draw is 0 for a while, then 499: the bar must still finish and
    // show the main window exactly once.
    SplashProgress p;
    int draws = 0;
    // The first 49 draws return 0, then every draw returns 499.
    auto draw = [&] { return ++draws < 50 ? 0 : 499; };
    int steps = 0;
    // The step cap ends the loop if the bar never finishes, so the test fails rather than hangs.
    while (!p.finished && steps < 1000) {
        p.tick(draw);
        ++steps;
    }
    EXPECT_TRUE(p.finished);
    EXPECT_TRUE(p.mainShown);
    EXPECT_EQ(p.value, 100);
    // With ordinary draws the bar grows in interval/40 steps.
    SplashProgress q;
    q.interval = 400;
    // Worked example: with interval 400 one tick adds 400/40 = 10 to the value, then the interval
    // takes the drawn 200.
    q.tick([] { return 200; });
    EXPECT_EQ(q.value, 10);
    EXPECT_EQ(q.interval, 200);
    EXPECT_FALSE(q.mainShown);
}
