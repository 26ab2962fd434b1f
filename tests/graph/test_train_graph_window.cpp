// The train graph window in a session of the demo station, wired as the
// program wires it: opened from "Sistemi informativi" (one window only),
// placed from the station file, the station choice, the redraw every
// minute, also with the data link out of order, and the export as PNG and SVG.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "graph/TrainGraph.h"
#include "graph/TrainGraphLogic.h"
#include "graph/frmTrainGraph.h"
#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

// 8:00 of the demo line's day: its times are seconds after that midnight.
constexpr std::int32_t kEight = 8 * 3600;

struct GraphSession {
    DemoCopy demo;
    TestSession ts{5, QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    StationWindows station{ts.session};
    QTemporaryDir out;

    GraphSession() {
        prog.hooks.refresh = [this] { win.refresh(); };
        station.attachTo(win);
        win.resize(1600, 1000);
        win.show();
        prog.openStationFile(demo.station);
        prog.setSimulationStart(kEight, true);
        prog.startSession(1, 0);
    }
    ~GraphSession() { station.unload(); }

    frmTrainGraph* open() {
        win.action(QStringLiteral("mnuSITrainGraph"))->trigger();
        return station.trainGraph();
    }
    int graphWindows() const {
        int n = 0;
        for (QMdiSubWindow* s : win.mdiArea()->subWindowList())
            n += qobject_cast<frmTrainGraph*>(s->widget()) != nullptr;
        return n;
    }
    template <class W>
    static W* child(QWidget* w, const char* name) {
        return w->findChild<W*>(QString::fromLatin1(name));
    }
};

}  // namespace

TEST(TrainGraphWindow, OpensFromItsMenuOnceAndShowsTheLine) {
    GraphSession r;
    QAction* entry = r.win.action(QStringLiteral("mnuSITrainGraph"));
    ASSERT_TRUE(entry->isEnabled());  // information flag 4 of the demo station
    EXPECT_NE(entry->toolTip(), MenuModel::kNotInThisVersion);
    frmTrainGraph* w = r.open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Train Graph");
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(r.win.mdiArea()->activeSubWindow(), frame);
    // The place kept in the station file (twips).
    EXPECT_EQ(frame->geometry(), QRect(8565 / 15, 3450 / 15, 11655 / 15, 8085 / 15));

    // The six stations of the line, top to bottom, and the runs around 8:00.
    const TrainGraphLayout& g = w->grafico()->layout();
    EXPECT_EQ(g.rows().size(), 6u);
    EXPECT_EQ(g.nameLabels()[5].text, "Montecalvo Alto");
    EXPECT_EQ(g.origin(), kEight);
    EXPECT_EQ(g.hourLabels()[0], "8:00");
    EXPECT_GT(g.segments().size(), 50u);
    EXPECT_FALSE(g.printedLabels().empty());
    auto* cmb0 = GraphSession::child<QComboBox>(w, "cmbPds0");
    auto* cmb6 = GraphSession::child<QComboBox>(w, "cmbPds6");
    ASSERT_TRUE(cmb0 && cmb6);
    EXPECT_EQ(cmb0->count(), 7);
    EXPECT_EQ(cmb0->currentText(), "Pontalba");
    EXPECT_EQ(cmb6->currentText(), "--");
    EXPECT_TRUE(w->messaggio().isEmpty());

    // The entry again: the same window comes to the front.
    frame->showMinimized();
    entry->trigger();
    EXPECT_EQ(r.station.trainGraph(), w);
    EXPECT_EQ(r.graphWindows(), 1);
    EXPECT_FALSE(frame->isMinimized());

    // ">" shows the choice and widens the window by the panel; "<" goes back.
    auto* espandi = GraphSession::child<QToolButton>(w, "cmdEspandi");
    const int narrow = frame->width();
    QTest::mouseClick(espandi, Qt::LeftButton);
    EXPECT_EQ(espandi->text(), "<");
    EXPECT_EQ(frame->width(), narrow + (13800 - 11655) / 15);
    EXPECT_TRUE(cmb0->isVisible());
    QTest::mouseClick(espandi, Qt::LeftButton);
    EXPECT_EQ(espandi->text(), ">");
    EXPECT_EQ(frame->width(), narrow);

    // Closing the station takes the window with it.
    QPointer<frmTrainGraph> gone = w;
    r.prog.closeStation();
    EXPECT_TRUE(gone.isNull());
}

TEST(TrainGraphWindow, ChoosingStationsRedrawingAndTheDataLink) {
    GraphSession r;
    frmTrainGraph* w = r.open();
    ASSERT_TRUE(w);
    w->toggleExpanded();
    const QStringList picks{"Castelmarzo", "--", "Roccaverde", "Valderio"};
    for (int k = 0; k < 10; ++k) {
        auto* c = GraphSession::child<QComboBox>(w, QStringLiteral("cmbPds%1").arg(k).toLatin1().constData());
        c->setCurrentIndex(c->findText(k < picks.size() ? picks[k] : QStringLiteral("--")));
    }
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdImpostaPdS"), Qt::LeftButton);
    EXPECT_EQ(w->grafico()->layout().rows().size(), 3u);
    EXPECT_EQ(w->grafico()->layout().nameLabels()[1].text, "Roccaverde");
    EXPECT_EQ(r.prog.stationConnection->scalar("SELECT TrainGraph FROM proprieta").toString(),
              "Castelmarzo|Roccaverde|Valderio");

    // One station only: refused with the notice, in the window too.
    for (int k = 1; k < 10; ++k)
        GraphSession::child<QComboBox>(w, QStringLiteral("cmbPds%1").arg(k).toLatin1().constData())->setCurrentIndex(6);
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdImpostaPdS"), Qt::LeftButton);
    EXPECT_EQ(r.prog.panel(2).text, TrainGraphLogic::kPochiPdS);
    EXPECT_EQ(w->messaggio(), TrainGraphLogic::kPochiPdS);
    EXPECT_EQ(w->grafico()->layout().rows().size(), 3u);

    // A minute of the timer redraws at the simulated time.
    r.timers.advance(60000);
    EXPECT_EQ(w->grafico()->layout().origin(), r.prog.OraSimulazione);
    EXPECT_GT(r.prog.OraSimulazione, kEight);
    EXPECT_TRUE(w->messaggio().isEmpty());

    // The data link breaks: the information menu goes off, the window
    // already open goes on drawing.
    r.prog.menus().setEnabled(QStringLiteral("mnuSI"), false);
    const std::int32_t shown = w->grafico()->layout().origin();
    r.timers.advance(120000);
    EXPECT_GT(w->grafico()->layout().origin(), shown);
    EXPECT_EQ(w->grafico()->layout().origin(), r.prog.OraSimulazione);
    EXPECT_TRUE(w->grafico()->isEnabled());
    EXPECT_TRUE(GraphSession::child<QPushButton>(w, "cmdAggiorna")->isEnabled());
    EXPECT_TRUE(w->messaggio().isEmpty());
}

TEST(TrainGraphWindow, ExportsTheGraphAsPngAndSvg) {
    GraphSession r;
    frmTrainGraph* w = r.open();
    ASSERT_TRUE(w);
    w->toggleExpanded();
    QString asked;
    QString answer = r.out.filePath(QStringLiteral("grafico"));  // no extension: the button's is added
    w->chooseSaveFile = [&](const QString& title, const QString&, const QString&) {
        asked = title;
        return answer;
    };
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdEsportaPNG"), Qt::LeftButton);
    EXPECT_EQ(asked, "Esporta il grafico (PNG)");
    QImage png(r.out.filePath(QStringLiteral("grafico.png")));
    ASSERT_FALSE(png.isNull());
    EXPECT_GE(png.width(), 769);
    EXPECT_GE(png.height(), 516);
    EXPECT_EQ(png.pixelColor(5, png.height() - 5), QColor(Qt::black));
    EXPECT_TRUE(r.prog.panel(2).text.startsWith("Grafico esportato nel file"));

    answer = r.out.filePath(QStringLiteral("grafico.svg"));
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdEsportaSVG"), Qt::LeftButton);
    const QByteArray svg = fileBytes(answer);
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("Roccaverde"));
    EXPECT_TRUE(svg.contains("8:00"));
    EXPECT_TRUE(r.op.messages().isEmpty());

    // Cancelled: nothing.
    answer.clear();
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdEsportaPNG"), Qt::LeftButton);
    EXPECT_TRUE(r.op.messages().isEmpty());

    // A folder that cannot be written: the error, no file.
    answer = r.out.filePath(QStringLiteral("manca/grafico.png"));
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdEsportaPNG"), Qt::LeftButton);
    ASSERT_EQ(r.op.messages().size(), 1);
    EXPECT_TRUE(r.op.messages().front().startsWith("Impossibile scrivere il file"));
    EXPECT_FALSE(QFile::exists(answer));
}

TEST(TrainGraphWindow, StationsThatNoLongerExistAreExplainedAndNothingIsExported) {
    GraphSession r;
    r.prog.stationConnection->exec(QStringLiteral("UPDATE proprieta SET TrainGraph = ?"),
                                   {QStringLiteral("Roccaverde|Borgo Antico")});
    frmTrainGraph* w = r.open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->messaggio().contains("Borgo Antico")) << w->messaggio().toStdString();
    EXPECT_TRUE(GraphSession::child<QLabel>(w, "lblMessaggio")->isVisible());
    EXPECT_TRUE(w->grafico()->layout().segments().empty());
    EXPECT_EQ(GraphSession::child<QComboBox>(w, "cmbPds0")->currentText(), "Roccaverde");
    EXPECT_EQ(GraphSession::child<QComboBox>(w, "cmbPds1")->currentText(), "--");

    int asked = 0;
    w->chooseSaveFile = [&](const QString&, const QString&, const QString&) {
        ++asked;
        return r.out.filePath(QStringLiteral("x.png"));
    };
    w->toggleExpanded();
    QTest::mouseClick(GraphSession::child<QPushButton>(w, "cmdEsportaPNG"), Qt::LeftButton);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(r.op.messages().size(), 1);
    EXPECT_TRUE(r.op.messages().front().startsWith("Nessun grafico da esportare."));
    EXPECT_FALSE(QFile::exists(r.out.filePath(QStringLiteral("x.png"))));
    QString why;
    EXPECT_FALSE(w->esportaIn(r.out.filePath(QStringLiteral("y.svg")), &why));
    EXPECT_FALSE(QFile::exists(r.out.filePath(QStringLiteral("y.svg"))));
}

TEST(TrainGraphControl, EventsAndStoredProperties) {
    TrainGraph g;
    g.resize(769, 516);
    g.show();
    QStringList seen;
    QObject::connect(&g, &TrainGraph::PropertyChanged, [&](const QString& n) { seen << n; });
    double x = 0, y = 0;
    int button = 0, clicks = 0, keyUp = 0;
    QObject::connect(&g, &TrainGraph::MouseDown, [&](int b, int, double X, double Y) {
        button = b;
        x = X;
        y = Y;
    });
    QObject::connect(&g, &TrainGraph::Click, [&] { ++clicks; });
    QObject::connect(&g, &TrainGraph::KeyUp, [&](int key, int) { keyUp = key; });
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(428, 258));
    EXPECT_EQ(button, TrainGraph::kLeft);
    EXPECT_NEAR(x, 428 * 11535.0 / 769, 1e-6);
    EXPECT_NEAR(y, 258 * 7740.0 / 516, 1e-6);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(&g, Qt::Key_5);
    EXPECT_EQ(keyUp, Qt::Key_5);

    EXPECT_EQ(g.storedProperty("NumeroStazioni").toInt(), 2);
    EXPECT_EQ(g.storedProperty("YStazione3").toInt(), 8000);
    g.setStoredProperty("NomeStazione1", "Piana");
    g.setStoredProperty("Orapiù1", "8:30");
    g.setStoredProperty("NumeroStazioni", 300);  // not an unsigned byte: ignored
    EXPECT_EQ(seen, (QStringList{"NomeStazione1", "Orapiù1"}));
    EXPECT_EQ(g.storedProperty("NumeroStazioni").toInt(), 2);
    g.setStoredProperty("Enabled", false);
    EXPECT_FALSE(g.isEnabled());
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 1);  // a disabled control does not react

    // Saved and given back to a new control: the names and hours show.
    QVariantMap bag;
    g.WriteProperties(bag);
    TrainGraph copy;
    copy.ReadProperties(bag);
    EXPECT_FALSE(copy.isEnabled());
    EXPECT_EQ(copy.storedProperty("NomeStazione1").toString(), "Piana");
    EXPECT_EQ(copy.layout().nameLabels()[1].text, "Piana");
    EXPECT_EQ(copy.layout().hourLabels()[3], "8:30");
    EXPECT_EQ(copy.layout().hourLabels()[0], "");  // stored empty
    TrainGraph fresh;
    fresh.ReadProperties({});
    EXPECT_EQ(fresh.layout().hourLabels()[0], "12");  // nothing saved
    EXPECT_TRUE(fresh.isEnabled());
}

namespace {
void turnWheel(QWidget* w, int delta, Qt::KeyboardModifiers mods, QPoint at) {
    QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}
}  // namespace

// Looking at other times: the wheel and the keys scroll, Ctrl+wheel zooms
// about the pointer, Home shows the session, End and "Adesso" come back to
// the two hours around now; the time bar follows and moves the graph too.
TEST(TrainGraphWindow, ScrollsAndZoomsInTimeAndComesBackToNow) {
    GraphSession r;
    r.prog.OraSimulazione = kEight + 2 * 3600;  // 10:00, two hours into the session
    frmTrainGraph* w = r.open();
    ASSERT_TRUE(w);
    TrainGraph* g = w->grafico();
    const std::int32_t now = kEight + 2 * 3600;
    auto shown = [&] { return w->vista().shown(now); };
    auto* adesso = GraphSession::child<QPushButton>(w, "cmdAdesso");
    ASSERT_TRUE(adesso);
    EXPECT_TRUE(w->vista().designed());
    EXPECT_FALSE(adesso->isEnabled()) << "already at the present";
    EXPECT_EQ(g->layout().origin(), now);

    // One notch away from the user: a quarter of an hour earlier.
    const QPoint middle(g->width() / 2, g->height() / 2);
    turnWheel(g, 120, Qt::NoModifier, middle);
    EXPECT_FALSE(w->vista().followsNow());
    EXPECT_EQ(shown().first, now - 3600 - 900);
    EXPECT_TRUE(g->layout().isWindow());
    EXPECT_EQ(g->layout().origin(), now - 3600 - 900);
    EXPECT_TRUE(adesso->isEnabled());
    EXPECT_EQ(w->barraTempo()->value(), (now - 3600 - 900) / 60);
    // The keys: left an eighth of the span, page up half of it.
    QTest::keyPress(g, Qt::Key_Left);
    EXPECT_EQ(shown().first, now - 3600 - 1800);
    QTest::keyPress(g, Qt::Key_PageUp);
    EXPECT_EQ(shown().first, now - 3600 - 1800 - 3600);
    // The runs of that hour are there: 7:30 to 9:30 has trains of its own.
    EXPECT_GT(g->layout().segments().size(), 20u);

    // Ctrl+wheel towards the user shows more time, the time under the
    // pointer staying under it.
    const double before = g->layout().timeAt(g->toTwips(QPointF(middle)).x());
    turnWheel(g, -120, Qt::ControlModifier, middle);
    EXPECT_EQ(w->vista().span(), 9000);
    EXPECT_NEAR(g->layout().timeAt(g->toTwips(QPointF(middle)).x()), before, 60);
    turnWheel(g, 240, Qt::ControlModifier, middle);
    EXPECT_LT(w->vista().span(), 7200);

    // The time bar moves the graph.
    w->barraTempo()->setValue((now - 3 * 3600) / 60);
    EXPECT_EQ(shown().first, now - 3 * 3600);
    EXPECT_EQ(g->layout().origin(), now - 3 * 3600);

    // Home: the whole session, from an hour before its start to an hour after now.
    QTest::keyPress(g, Qt::Key_Home);
    EXPECT_EQ(shown().first, kEight - 3600);
    EXPECT_EQ(shown().second, now + 3600);

    // End, and the button: the two hours around now, moving with it again.
    QTest::keyPress(g, Qt::Key_End);
    EXPECT_TRUE(w->vista().designed());
    EXPECT_FALSE(g->layout().isWindow());
    EXPECT_EQ(g->layout().origin(), now);
    turnWheel(g, -120, Qt::NoModifier, middle);
    EXPECT_EQ(shown().first, now - 3600 + 900);
    QTest::mouseClick(adesso, Qt::LeftButton);
    EXPECT_TRUE(w->vista().designed());
    EXPECT_EQ(g->layout().origin(), now);
}
