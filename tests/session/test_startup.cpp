/*
 * Tests how a session starts: the initial settings dialog and the StartupSettings behind it, the
 * day-preparation progress box, and where the calendar opens. Rig builds a tiny fixture station
 * and queues its path for the recording operator. It then opens the station, so each test begins
 * in state Opened. settings() loads a StartupSettings whose initialiseTimetable only records its
 * two numbers, so ok() can be checked without building a timetable. savedRow() reads back the
 * seven proprieta columns that ok() stores. The clock stands at 14:07:33 on 5 March 2026, and the
 * start times traced below are built from that.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "station/SessionSetup.h"
#include "session/DayPreparationBox.h"
#include "session/MainProgram.h"
#include "session/frmPrincipale.h"
#include "session/StartupSettings.h"
#include "session/frmStartup.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {
struct Rig {
    FixtureStation f;
    // The seconds here, 33, end up in both the real-time start and the deferred start.
    TestSession ts{1, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 33)), QStringLiteral("/opt/orvanta"),
                   test::SessionBuild::ProgramOnly};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    std::vector<std::pair<std::int32_t, std::int32_t>> initialised;

    // The station must be built before its path is queued, because openStation is answered with
    // the path pushed onto op.files. Clearing said removes the messages from opening, so each test
    // sees only its own.
    explicit Rig(const QString& stationSql = {}) {
        buildTiny(f, stationSql);
        op.files.push_back(f.station);
        prog.openStation();
        op.said.clear();
    }
    std::unique_ptr<StartupSettings> settings() {
        auto s = std::make_unique<StartupSettings>(prog);
        EXPECT_TRUE(s->load());
        // The stub keeps the pair it receives. The tests show that the second number is the start
        // day's midnight.
        s->initialiseTimetable = [this](corvel::cmdl1&, std::int32_t a, std::int32_t b) {
            initialised.push_back({a, b});
        };
        return s;
    }
    // Column order is the index order: 0 suppression, 1 delays, 2 punctuality, 3 failures, 4
    // failure duration, 5 departure preparation, 6 signal wait. The cancel test reads before[3] as
    // ProbabilitaGuasti.
    std::vector<long long> savedRow() {
        const auto rs = prog.stationConnection->query(
            "SELECT ProbabilitaSoppressione, ProbabilitaRitardi, Puntualita, ProbabilitaGuasti, DurataGuasti, "
            "Global_TempoMedioPreparazionePartenza, Global_AttesaSgn FROM proprieta");
        std::vector<long long> v;
        for (int i = 0; i < 7; ++i) v.push_back(rs.integer(0, i));
        return v;
    }
};
}  // namespace

// The suppression and punctuality sliders hold the negated stored value (3000 shows as -3000, 120
// as -120); the others show it unchanged. A signal wait of 180 s selects "3 minuti".
TEST(InitialSettings, TheDialogShowsTheSavedRow) {
    Rig r;  // the tiny station holds 3000, 20, 120, 10, 600, 30, 180
    frmStartup dlg(r.prog, r.settings());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Impostazioni iniziali"));
    EXPECT_EQ(dlg.slider("sldProbabilitaSoppressione")->value(), -3000);
    EXPECT_EQ(dlg.slider("sldProbabilitaRitardi")->value(), 20);
    EXPECT_EQ(dlg.slider("sldPuntualita")->value(), -120);
    EXPECT_EQ(dlg.slider("sldGuasti")->value(), 10);
    EXPECT_EQ(dlg.slider("sldDurataManutenzione")->value(), 600);
    EXPECT_EQ(dlg.slider("sldTempoMedioPreparazionePartenza")->value(), 30);
    EXPECT_EQ(dlg.attesaList()->currentItem()->text(), QStringLiteral("3 minuti"));
    EXPECT_EQ(dlg.options()->checkedId(), -1);  // neither option chosen
    EXPECT_TRUE(dlg.box("txtOre")->text().isEmpty());
    EXPECT_EQ(dlg.slider("sldPuntualita")->pageStep(), 5);
    EXPECT_EQ(dlg.slider("sldProbabilitaSoppressione")->toolTip(),
              QStringLiteral("Regola ogni quanti treni avviene una soppressione."));
}

// Each change goes straight to the settings as a positive value: -600 stores 600, -10000 stores
// 10000, and list row 4 stores 300 s.
TEST(InitialSettings, SlidersStoreAbsoluteValuesAtOnce) {
    Rig r;
    frmStartup dlg(r.prog, r.settings());
    dlg.slider("sldPuntualita")->setValue(-600);
    EXPECT_EQ(dlg.settings().puntualita(), 600);
    dlg.slider("sldPuntualita")->setValue(0);
    EXPECT_EQ(dlg.settings().puntualita(), 0);
    dlg.slider("sldProbabilitaSoppressione")->setValue(-10000);
    EXPECT_EQ(dlg.settings().soppressione(), 10000);
    dlg.attesaList()->setCurrentRow(4);
    EXPECT_EQ(dlg.settings().attesa(), 300);
}

// With no time option chosen, ok() returns Ignored, the timetable is not touched and the station
// stays Opened.
TEST(InitialSettings, OkWithoutAnOptionDoesNothing) {
    Rig r;
    auto s = r.settings();
    EXPECT_EQ(s->ok(), StartupSettings::Outcome::Ignored);
    EXPECT_EQ(r.prog.state(), SessionState::Opened);
    EXPECT_TRUE(r.initialised.empty());
}

// presetRealTime fills the boxes from the clock without leading zeros. The start time keeps the
// clock's 33 seconds and is used for OraSimulazione, InizioSimulazione and the library's
// StartTime. The timetable is prepared once, from midnight of 5 March.
TEST(InitialSettings, RealTimeFillsTheBoxesFromTheComputersClock) {
    Rig r;
    auto s = r.settings();
    s->presetRealTime();
    ASSERT_EQ(s->ok(), StartupSettings::Outcome::Started);
    EXPECT_EQ((QStringList{s->txtOre, s->txtMinuti, s->txtGiorno, s->txtMese, s->txtAnno}),
              (QStringList{"14", "7", "5", "3", "2026"}));
    const auto start = r.prog.library().MkTime(14, 7, 33, 5, 3, 2026);
    EXPECT_EQ(r.prog.OraSimulazione, start);
    EXPECT_EQ(r.prog.InizioSimulazione, start);
    EXPECT_FALSE(r.prog.TempoDifferito);
    EXPECT_EQ(s->library().StartTime, start);
    ASSERT_EQ(r.initialised.size(), 1u);
    EXPECT_EQ(r.initialised[0].second, r.prog.library().MkTime(0, 0, 0, 5, 3, 2026));
    EXPECT_EQ(r.prog.state(), SessionState::Running);
}

// The deferred start at 6:30 on 12 December takes its seconds, 33, from the clock. A punctuality
// of -45 is stored as 45 in the row, in the library and in the program, while the other columns
// keep the tiny station's values.
TEST(InitialSettings, DeferredTimeTakesTheSecondsFromTheComputer) {
    Rig r;
    auto s = r.settings();
    s->presetDeferred(2026, 12, 12, 6, 30);
    s->setPuntualita(-45);
    ASSERT_EQ(s->ok(), StartupSettings::Outcome::Started);
    EXPECT_EQ(r.prog.OraSimulazione, r.prog.library().MkTime(6, 30, 33, 12, 12, 2026));
    EXPECT_TRUE(r.prog.TempoDifferito);
    EXPECT_EQ(r.initialised[0].second, r.prog.library().MkTime(0, 0, 0, 12, 12, 2026));
    // The settings become the station's defaults, and reach the library.
    EXPECT_EQ(r.savedRow(), (std::vector<long long>{3000, 20, 45, 10, 600, 30, 180}));
    EXPECT_EQ(s->library().Global_Puntualita, 45);
    EXPECT_EQ(s->library().Nome_PdS, QStringLiteral("Borgo Tino"));
    EXPECT_EQ(r.prog.Puntualita, 45);
    EXPECT_EQ(r.prog.AttesaSgn, 180);
    // Automazioni "12": route automation available but off, export running.
    EXPECT_FALSE(r.prog.panel(4).enabled);
    EXPECT_TRUE(r.prog.tmrAutAs()->enabled());
}

// Each case has one bad box, and the refusal message starts with that field's name. For example,
// 30/2/2026 and 29/2/2027 are both refused as "La data". The stored row, the state and the
// timetable stay untouched.
TEST(InitialSettings, BoxesThatAreNotADateAndTimeAreRefusedWithAMessage) {
    struct Case {
        const char* h;
        const char* n;
        const char* d;
        const char* m;
        const char* y;
        const char* says;
    };
    const Case cases[] = {
        {"", "30", "12", "12", "2026", "L'ora"},     {"25", "30", "12", "12", "2026", "L'ora"},
        {"6", "6x", "12", "12", "2026", "I minuti"}, {"6", "30", "30", "2", "2026", "La data"},
        {"6", "30", "29", "2", "2027", "La data"},   {"6", "30", "12", "13", "2026", "Il mese"},
        {"6", "30", "12", "12", "2040", "L'anno"},   {"6", "30", "12", "12", "", "L'anno"},
    };
    for (const auto& c : cases) {
        Rig r;
        auto s = r.settings();
        // Option 1 is deferred time, the option whose boxes are read.
        s->optOraData = 1;
        s->txtOre = c.h;
        s->txtMinuti = c.n;
        s->txtGiorno = c.d;
        s->txtMese = c.m;
        s->txtAnno = c.y;
        const auto before = r.savedRow();
        QString why;
        EXPECT_EQ(s->ok(&why), StartupSettings::Outcome::Refused) << c.h << ":" << c.n << " " << c.d << "/" << c.m;
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.says))) << why.toStdString();
        EXPECT_EQ(r.prog.state(), SessionState::Opened);
        EXPECT_TRUE(r.initialised.empty());
        EXPECT_EQ(r.savedRow(), before);
    }
}

// If the timetable throws, ok() returns Failed with the exception text in why, and no session
// starts.
TEST(InitialSettings, AFailedTimetableKeepsTheSessionFromStarting) {
    Rig r;
    auto s = r.settings();
    s->initialiseTimetable = [](corvel::cmdl1&, std::int32_t, std::int32_t) {
        throw std::runtime_error("orario incompleto");
    };
    s->presetDeferred(2026, 1, 5, 7, 0);
    QString why;
    EXPECT_EQ(s->ok(&why), StartupSettings::Outcome::Failed);
    EXPECT_TRUE(why.contains("orario incompleto"));
    EXPECT_EQ(r.prog.state(), SessionState::Opened);
}

// Cancel closes the station and enables mnuApriPds again; the slider's 77 is never written.
TEST(InitialSettings, CancelClosesTheStationAndLeavesTheRowAlone) {
    Rig r;
    const auto before = r.savedRow();
    frmStartup dlg(r.prog, r.settings());
    dlg.slider("sldGuasti")->setValue(77);
    dlg.pressCancel();
    EXPECT_EQ(r.prog.state(), SessionState::NoStation);
    EXPECT_TRUE(r.prog.menus().enabled("mnuApriPds"));
    FixtureStation& f = r.f;
    // A connection of its own reads what the file holds after the station has closed.
    auto c = orv::db::Connection::open(f.station);
    const auto rs = c->query("SELECT ProbabilitaGuasti FROM proprieta");
    EXPECT_EQ(rs.integer(0, 0), before[3]);
}

// The setup's callbacks drive the progress box, and every progress step records whether the box is
// visible with its text. While the settings dialog is open, no progress box exists. After Ok,
// every sample is true and the box is gone.
TEST(DayPreparation, TheProgressBoxAppearsOnlyAfterOkAndOnlyWhileTheDayIsPrepared) {
    Rig r;
    frmPrincipale win(r.prog);
    win.show();
    DayPreparationBox preparation(&win);
    auto settings = std::make_unique<StartupSettings>(r.prog);
    ASSERT_TRUE(settings->load());
    SessionSetup setup;
    QList<bool> shownWhilePreparing;
    setup.preparing = [&] { preparation.begin(); };
    setup.progress = [&](int percent) {
        preparation.progress(percent);
        const QProgressDialog* box = preparation.box();
        shownWhilePreparing << (box && box->isVisible() && box->labelText() == DayPreparationBox::kText);
    };
    setup.prepared = [&] { preparation.end(); };
    configureSession(*settings, r.prog, setup);

    // The dialog is created on the heap with win as parent and deletes itself when it closes.
    auto* dlg = new frmStartup(r.prog, std::move(settings), &win);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->open();
    QTest::qWait(500);  // the settings dialog stands alone, however long the trainee takes
    EXPECT_TRUE(win.findChildren<QProgressDialog*>().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), dlg);

    // Option 0 is real time.
    dlg->options()->button(0)->click();  // real time
    dlg->pressOk();
    EXPECT_EQ(r.prog.state(), SessionState::Running);
    ASSERT_FALSE(shownWhilePreparing.isEmpty());
    EXPECT_FALSE(shownWhilePreparing.contains(false));
    EXPECT_TRUE(win.findChildren<QProgressDialog*>().isEmpty());
}

// With the dialog at the top-left of the usable screen, the calendar must open without covering it
// and stay on screen. A date picked there reaches the boxes zero-padded: 5 January becomes "05"
// and "01".
TEST(InitialSettings, TheCalendarOpensBesideTheDialogNotOverIt) {
    Rig r;
    frmStartup dlg(r.prog, r.settings());
    dlg.show();
    const QRect screen = dlg.screen()->availableGeometry();
    // The dialog where it leaves room beside it, as centred on a large screen.
    dlg.move(screen.topLeft());
    QCoreApplication::processEvents();
    auto* button = dlg.findChild<QPushButton*>(QStringLiteral("cmdCalendario"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    auto* cal = dlg.findChild<frmCalendario*>();
    ASSERT_TRUE(cal);
    EXPECT_TRUE(cal->isVisible());
    EXPECT_EQ(dlg.options()->checkedId(), 1);  // deferred time, as before
    // Heading, both time options and the boxes stay in view: nothing of the dialog is covered.
    EXPECT_FALSE(cal->frameGeometry().intersects(dlg.frameGeometry()))
        << "dialog " << dlg.frameGeometry().x() << "," << dlg.frameGeometry().y() << " " << dlg.frameGeometry().width()
        << "x" << dlg.frameGeometry().height() << ", calendar " << cal->frameGeometry().x() << ","
        << cal->frameGeometry().y() << " " << cal->width() << "x" << cal->height() << ", screen " << screen.width()
        << "x" << screen.height();
    EXPECT_TRUE(screen.contains(cal->frameGeometry()));
    // A date picked there reaches the boxes.
    cal->calendar()->setSelectedDate(QDate(2026, 1, 5));
    cal->pick();
    EXPECT_EQ(dlg.box("txtGiorno")->text(), QStringLiteral("05"));
    EXPECT_EQ(dlg.box("txtMese")->text(), QStringLiteral("01"));
    EXPECT_EQ(dlg.box("txtAnno")->text(), QStringLiteral("2026"));
}
