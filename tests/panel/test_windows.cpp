// The panel and desk windows built from a station, offscreen.
#include <gtest/gtest.h>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMenu>
#include <QTest>

#include "audio/Audio.h"
#include "common/Stati.h"
#include "interlocking/frmBanco.h"
#include "station/PanelDeskPlaces.h"
#include "station/StationWindows.h"
#include "gui/TextRoom.h"
#include "gui/ZoomView.h"
#include "panel/frmQL.h"
#include "session/MainProgram.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "time/WallClock.h"
#include "support/TestSession.h"

using namespace orv;

namespace {

// Builds the fixture station with the extra panel rows plus extraStationSql, opens it in the
// program and loads panel and desk into a 1200 x 800 MDI area. Whether the load worked is kept
// rather than asserted, so refused stations can be tested. Members are built in declaration order:
// ts first, then the references into it and mdi, and windows last from ts.session. They are
// destroyed in reverse order, so windows goes before mdi and ts.
struct Session {
    test::FixtureStation f;
    test::TestSession ts{1, QDateTime(QDate(2026, 3, 5), QTime(8, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    QMdiArea mdi;
    StationWindows windows{ts.session};
    QStringList notices;
    bool loaded = false;
    QString error;

    explicit Session(const QString& extraStationSql = {}) {
        test::buildTiny(f, test::readText(test::sourcePath(QStringLiteral("tests/fixtures/panel/panel_extra.sql"))) +
                               QLatin1Char('\n') + extraStationSql);
        prog.openStationFile(f.station);
        windows.onNotice = [this](const QString& n) { notices << n; };
        mdi.resize(1200, 800);
        mdi.show();
        ts.session.buildSimulation();
        loaded = windows.load(&mdi, &error);
        // Windows are shown only when the load succeeded.
        if (loaded) windows.showPanelThenDesk();
    }
    // Counts pixmap items only, so text items such as labels are left out.
    int pictureItems(QGraphicsScene* s) const {
        int n = 0;
        for (QGraphicsItem* i : s->items())
            if (dynamic_cast<QGraphicsPixmapItem*>(i)) ++n;
        return n;
    }
};

// Returns the centre of the item's scene rectangle in viewport pixels, which is where QTest
// delivers mouse events.
QPoint centreOf(ZoomView* v, QGraphicsItem* item) { return v->mapFromScene(item->sceneBoundingRect().center()); }

}  // namespace

// The fixture's panel and desk come up with their titles, item counts, tooltip and label. With no
// place set by the trainee, the panel fills the area's width at the top and the desk starts on the
// next pixel row. The verification cycle runs on the program's timers.
TEST(StationWindows, PanelAndDeskBuildFromTheStation) {
    Session s;
    ASSERT_TRUE(s.loaded) << s.error.toStdString();
    frmQL* panel = s.windows.panel();
    frmBanco* desk = s.windows.desk();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Quadro Luminoso"));
    EXPECT_EQ(desk->windowTitle(), QStringLiteral("Banco di manovra"));
    EXPECT_EQ(s.pictureItems(panel->scene()), 20);  // every enti row but the label
    EXPECT_EQ(s.pictureItems(desk->scene()), 4);
    EXPECT_EQ(panel->item(9)->toolTip(), QStringLiteral("Segnale 3"));
    ASSERT_NE(panel->label(1), nullptr);
    EXPECT_EQ(panel->label(1)->text(), QStringLiteral("Borgo Tino"));
    // The stored place (600 x 400 px) was not made by the trainee: the panel
    // fills the area across, the desk below it.
    EXPECT_EQ(panel->parentWidget()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(panel->parentWidget()->width(), s.mdi.viewport()->width());
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the panel's
    // frame.
    EXPECT_EQ(desk->parentWidget()->geometry().top(), panel->parentWidget()->geometry().bottom() + 1);
    // The fixture's own track families have no pictures: placeholders, each reported once.
    EXPECT_FALSE(s.notices.isEmpty());
    // removeDuplicates returns how many entries it removed, so 0 means no notice repeats.
    EXPECT_EQ(s.notices.removeDuplicates(), 0);
    // The verification cycle runs on its timer.
    s.windows.stati()->CdbLibero[3] = false;
    // 750 virtual milliseconds let the verification timer fire, and the result is read through the
    // program's own connection.
    s.timers.advance(750);
    EXPECT_EQ(
        s.prog.stationConnection->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = 3")).toString(),
        QStringLiteral("O"));
}

// A press and a release on desk item 3 both reach the deskInput handlers with the item's ID. The
// right button arrives as 2, and Shift as 1 rather than as Qt's modifier flag.
TEST(StationWindows, DeskForwardsPressAndReleaseWithButtonAndShift) {
    Session s;
    ASSERT_TRUE(s.loaded);
    std::vector<std::tuple<QString, int, int, int>> events;
    s.windows.deskInput().mouseDown = [&](int id, int b, int sh) { events.emplace_back("down", id, b, sh); };
    s.windows.deskInput().mouseUp = [&](int id, int b, int sh) { events.emplace_back("up", id, b, sh); };
    frmBanco* desk = s.windows.desk();
    const QPoint p = centreOf(desk->view(), desk->item(3));
    QTest::mousePress(desk->view()->viewport(), Qt::RightButton, Qt::ShiftModifier, p);
    QTest::mouseRelease(desk->view()->viewport(), Qt::RightButton, Qt::ShiftModifier, p);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_tuple(QStringLiteral("down"), 3, 2, 1));
    EXPECT_EQ(events[1], std::make_tuple(QStringLiteral("up"), 3, 2, 1));
}

// Dragging a panel label writes its new position to enti as soon as the mouse is released, in
// Posizione's y|x order.
TEST(StationWindows, DraggedLabelIsStoredAtOnce) {
    Session s;
    ASSERT_TRUE(s.loaded);
    frmQL* panel = s.windows.panel();
    QWidget* vp = panel->view()->viewport();
    const QPoint from = centreOf(panel->view(), panel->label(1));
    const QPoint to = from + QPoint(40, 24);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
    // QTest::mouseMove carries no held button, so this move is built by hand with the left button
    // down.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    const QString stored =
        s.prog.stationConnection
            ->scalar(QStringLiteral("SELECT Posizione FROM enti WHERE Tipo_ente = 'etichetta' AND Numero = 1"))
            .toString();
    const QPointF moved = panel->label(1)->pos();
    // The label has left its starting place, and the stored text matches where it is now.
    EXPECT_NE(moved, QPointF(150, 40));
    EXPECT_EQ(stored, QStringLiteral("%1|%2").arg(moved.y()).arg(moved.x()));
}

TEST(StationWindows, KeypadStationShowsNoDesk) {
    // Removing the banco rows of type 'P' leaves the station without a desk. desk() is null, yet
    // the panel shows and the tabulator entry in the menus becomes visible.
    Session s(QStringLiteral("DELETE FROM banco WHERE Tipo = 'P';\n"));
    ASSERT_TRUE(s.loaded);
    EXPECT_EQ(s.windows.desk(), nullptr);
    EXPECT_TRUE(s.windows.panel()->isVisible());
    EXPECT_TRUE(s.prog.menus().visible(QStringLiteral("mnuVisualizzaTabulatore")));
}

TEST(StationWindows, RefusedStationLeavesNoWindowBehind) {
    // Giving ID 6 the Numero 12 makes the station unacceptable. The session goes back to
    // NoStation, the operator's last message names the enti table and the number, and no subwindow
    // or panel remains.
    Session s(QStringLiteral("UPDATE enti SET Numero = 12 WHERE ID = 6;\n"));
    EXPECT_FALSE(s.loaded);
    // The session refuses it as it opens, and says why.
    EXPECT_EQ(s.prog.state(), SessionState::NoStation);
    ASSERT_FALSE(s.op.messages().isEmpty());
    const QString said = s.op.messages().constLast();
    EXPECT_TRUE(said.contains(QStringLiteral("enti"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("12")));
    EXPECT_TRUE(s.mdi.subWindowList().isEmpty());
    EXPECT_EQ(s.windows.panel(), nullptr);
}

// The panel fills its window keeping its proportions, when it opens and
// whenever the window changes size; the user's own zoom holds until Home
// (or the context menu) fits it again. Ctrl+0 is the speed menu's pause.
TEST(ZoomView, ThePanelFitsItsWindowUntilTheUserZooms) {
    // fills checks three things: the whole drawing lies in the visible scene rectangle with a
    // 1-unit slack, one of its sides is within 6 pixels of the viewport, and the horizontal and
    // vertical scales are equal.
    Session s;
    ASSERT_TRUE(s.loaded);
    frmQL* panel = s.windows.panel();
    ZoomView* v = panel->view();
    const QRectF drawing = panel->scene()->sceneRect();
    auto fills = [&] {
        const QRectF shown = v->mapToScene(v->viewport()->rect()).boundingRect();
        const bool whole = shown.adjusted(-1, -1, 1, 1).contains(drawing);
        // One of the two sides is used up (fitInView keeps a margin of a few pixels).
        const double w = drawing.width() * v->zoom(), h = drawing.height() * v->transform().m22();
        const bool filled = std::abs(w - v->viewport()->width()) <= 6 || std::abs(h - v->viewport()->height()) <= 6;
        return whole && filled && std::abs(v->transform().m11() - v->transform().m22()) < 1e-9;
    };
    // The panel sits in an MDI subwindow, so it is that frame that gets resized.
    QWidget* frame = panel->parentWidget() ? panel->parentWidget() : panel;
    // Wide, very wide and square frames must each leave the view fitted and filled.
    for (const QSize size : {QSize(900, 300), QSize(1600, 500), QSize(600, 600)}) {
        frame->resize(size);
        QApplication::processEvents();
        EXPECT_TRUE(v->fitted());
        EXPECT_TRUE(fills()) << size.width() << "x" << size.height() << " zoom " << v->zoom();
    }

    const double fittedZoom = v->zoom();
    QTest::keyClick(v, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(v->zoom(), fittedZoom);
    EXPECT_FALSE(v->fitted());
    const double zoomed = v->zoom();
    // A resize after a user zoom must not refit.
    frame->resize(1000, 400);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(v->zoom(), zoomed) << "the user's zoom is kept";
    QTest::keyClick(v, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(v->zoom(), zoomed) << "Ctrl+0 belongs to the speed menu";

    QTest::keyClick(v, Qt::Key_Home);
    EXPECT_TRUE(v->fitted());
    EXPECT_TRUE(fills());
    // Two zoom-out steps leave the drawing short of both sides, so fills() stays false until the
    // fit action runs.
    QTest::keyClick(v, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_FALSE(fills());
    v->fitAction()->trigger();
    EXPECT_TRUE(fills());
    // The actual-size action sets the zoom to exactly 1.
    v->actualSizeAction()->trigger();
    EXPECT_DOUBLE_EQ(v->zoom(), 1.0);
}

// On the demo station, drawn with the real fonts: no panel label lies over
// a signal, a lamp or another label, and no desk caption over a control or
// another caption.
TEST(StationWindows, DemoLabelsAndCaptionsKeepClearOfEverything) {
    // clear allows an overlap of at most half a unit in either direction, so touching rectangles
    // pass. Labels are found by Numero and every other non-cdb enti row by ID; track circuits are
    // left out of the lamps. On the desk, rows of type 'bin' get no control entry, and a caption
    // is skipped against the control of the same name, its own.
    test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    test::TestSession ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    MainProgram& prog = ts.prog;
    QMdiArea mdi;
    mdi.resize(1600, 900);
    StationWindows windows{ts.session};
    prog.openStationFile(demo.station);
    QString error;
    ts.session.buildSimulation();
    ASSERT_TRUE(windows.load(&mdi, &error)) << error.toStdString();
    auto clear = [](const QRectF& a, const QRectF& b) {
        const QRectF i = a.intersected(b);
        return i.width() <= 0.5 || i.height() <= 0.5;
    };

    frmQL* panel = windows.panel();
    const auto rows =
        prog.stationConnection->query(QStringLiteral("SELECT ID, Tipo_ente, Numero FROM enti ORDER BY ID"));
    std::vector<std::pair<QString, QRectF>> lamps, labels;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString tipo = rows.text(r, 1);
        const QString name = QStringLiteral("%1 %2 (ID %3)").arg(tipo, rows.text(r, 2), rows.text(r, 0));
        if (tipo == QLatin1String("etichetta")) {
            labels.emplace_back(name, panel->label(static_cast<int>(rows.integer(r, 2)))->sceneBoundingRect());
        } else if (!tipo.startsWith(QLatin1String("cdb"))) {
            lamps.emplace_back(name, panel->item(static_cast<int>(rows.integer(r, 0)))->sceneBoundingRect());
        }
    }
    // The lower bounds keep the loops from passing on a station with almost no labels or captions.
    ASSERT_GT(labels.size(), 10u);
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_TRUE(clear(labels[i].second, labels[j].second))
                << labels[i].first.toStdString() << " / " << labels[j].first.toStdString();
        for (const auto& [name, rect] : lamps)
            EXPECT_TRUE(clear(labels[i].second, rect)) << labels[i].first.toStdString() << " / " << name.toStdString();
    }

    frmBanco* desk = windows.desk();
    ASSERT_NE(desk, nullptr);
    const auto buttons =
        prog.stationConnection->query(QStringLiteral("SELECT ID, Tipo, Etichetta FROM banco ORDER BY ID"));
    std::vector<std::pair<QString, QRectF>> controls, captions;
    for (int r = 0; r < buttons.rowCount(); ++r) {
        const int id = static_cast<int>(buttons.integer(r, 0));
        const QString name = QStringLiteral("%1 %2 (ID %3)").arg(buttons.text(r, 1), buttons.text(r, 2)).arg(id);
        if (buttons.text(r, 1) != QLatin1String("bin"))
            controls.emplace_back(name, desk->item(id)->sceneBoundingRect());
        // Only rows that have a caption item add one.
        if (QGraphicsItem* c = desk->caption(id)) captions.emplace_back(name, c->sceneBoundingRect());
    }
    ASSERT_GT(captions.size(), 40u);
    for (size_t i = 0; i < captions.size(); ++i) {
        for (size_t j = i + 1; j < captions.size(); ++j)
            EXPECT_TRUE(clear(captions[i].second, captions[j].second))
                << captions[i].first.toStdString() << " / " << captions[j].first.toStdString();
        for (const auto& [name, rect] : controls)
            if (name != captions[i].first) {
                EXPECT_TRUE(clear(captions[i].second, rect))
                    << captions[i].first.toStdString() << " / " << name.toStdString();
            }
    }
}

// With the paddle in hand a click on a track circuit, or a few pixels off
// its thin bar, gives the order on it; a click away from every track
// circuit gives none, and the notice line says why either way.
TEST(StationWindows, APaddleClickNearATrackCircuitReachesIt) {
    // The paddle is chosen through its menu command and made active on the panel. paddleOrder is
    // replaced by a stub that records each ID and reports one train released only for circuit 4.
    // The notice is read from status panel 2 and cleared before each click, so an earlier text
    // cannot satisfy the next case.
    Session s;
    ASSERT_TRUE(s.loaded) << s.error.toStdString();
    frmQL* panel = s.windows.panel();
    ZoomView* v = panel->view();
    s.prog.menuCommand(QStringLiteral("mnuStrumentiPaletta"));
    panel->setPaddleActive(true);
    QList<int> ordered;
    panel->paddleOrder = [&](int id) {
        ordered << id;
        return id == 4 ? 1 : 0;
    };
    // Track circuit 4 (track II): a bar from (144, 128) to (272, 144).
    const QRectF bar = panel->item(4)->sceneBoundingRect();
    // Three viewport pixels below the bar's lower edge: off the bar but near it.
    const QPoint below = v->mapFromScene(QPointF(bar.center().x(), bar.bottom())) + QPoint(0, 3);
    // Scene point (300, 230) lies away from every track circuit of the fixture.
    const QPoint far = v->mapFromScene(QPointF(300, 230));
    struct Case {
        const char* what;
        QPoint at;
        QList<int> ordered;
        const char* notice;
    };
    const Case cases[] = {
        {"on the bar",
         centreOf(v, panel->item(4)),
         {4},
         "Paletta di Comando sul CdB 4: ordine di partenza dato, 1 treno licenziato."},
        {"three pixels below it",
         below,
         {4},
         "Paletta di Comando sul CdB 4: ordine di partenza dato, 1 treno licenziato."},
        {"on track I, where nobody waits",
         centreOf(v, panel->item(3)),
         {3},
         "Paletta di Comando sul CdB 3: nessun treno in attesa di licenziamento del DM."},
        {"far from every track circuit",
         far,
         {},
         "Paletta di Comando: nessun circuito di binario nel punto indicato. Fare clic su un circuito di binario."},
    };
    for (const Case& c : cases) {
        ordered.clear();
        s.prog.MostraAvviso(QString());
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, c.at);
        // As vectors: comparing two empty QLists hands memcmp a null pointer.
        EXPECT_EQ(std::vector<int>(ordered.begin(), ordered.end()),
                  std::vector<int>(c.ordered.begin(), c.ordered.end()))
            << c.what;
        EXPECT_EQ(s.prog.panel(2).text, QString::fromUtf8(c.notice)) << c.what;
    }
    // Put down, the paddle gives no order and says nothing.
    panel->setPaddleActive(false);
    // Once the paddle is inactive, a click at a point that reached circuit 4 before must give no
    // order and no notice.
    ordered.clear();
    s.prog.MostraAvviso(QString());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_TRUE(ordered.isEmpty());
    EXPECT_TRUE(s.prog.panel(2).text.isEmpty());
}

// Where the panel and the desk go when the trainee has not placed them.
TEST(PanelDeskPlaces, ThePanelAcrossTheAreaTheDeskBelowIt) {
    // fillArea subtracts the 8 x 30 frame and scales each drawing to fit what is left. On full HD
    // the panel's 275 units take 340 pixels, 370 with the frame, and the desk gets the other 664
    // rows. A tall panel is capped at half of the 800-pixel height, 400, leaving 400 to the desk.
    // With no desk the panel takes all 800, and an area smaller than one frame gives two empty
    // places.
    const QSize frame(8, 30);
    struct Case {
        const char* what;
        QSize area;
        QSizeF panel, desk;
        QRect panelAt, deskAt;
    } cases[] = {
        // 1912 / 1550 = 1.2335: the panel's 275 units take 340 pixels.
        {"a full HD screen", {1920, 1034}, {1550, 275}, {1504, 528}, {0, 0, 1920, 370}, {0, 370, 1920, 664}},
        {"a tall panel takes half the height at most",
         {1200, 800},
         {600, 600},
         {1000, 400},
         {0, 0, 1200, 400},
         {0, 400, 1200, 400}},
        {"no desk (keypad): the panel alone", {1200, 800}, {600, 600}, {}, {0, 0, 1200, 800}, {}},
        {"an area smaller than a frame: nothing", {6, 20}, {600, 100}, {600, 300}, {}, {}},
    };
    for (const Case& c : cases) {
        const PanelDeskPlaces p = fillArea(c.area, c.panel, c.desk, frame);
        EXPECT_EQ(p.panel, c.panelAt) << c.what;
        EXPECT_EQ(p.desk, c.deskAt) << c.what;
        // Scales are checked only for places that are not empty.
        if (!p.panel.isEmpty()) {
            EXPECT_DOUBLE_EQ(p.panelScale, fittedScale(c.panel, QSizeF(p.panel.size() - frame))) << c.what;
        }
        if (!p.desk.isEmpty()) {
            EXPECT_DOUBLE_EQ(p.deskScale, fittedScale(c.desk, QSizeF(p.desk.size() - frame))) << c.what;
        }
    }
}

namespace {
// Opens a copy of the demo station in an MDI area of the given size. load() can run more than
// once, so a test can unload and reopen the station in the same session.
struct DemoWindows {
    test::DemoCopy demo;
    test::TestSession ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    QMdiArea mdi;
    StationWindows windows{ts.session};
    explicit DemoWindows(QSize area) {
        mdi.resize(area);
        mdi.show();
        prog.openStationFile(demo.station);
    }
    bool load() {
        QString error;
        ts.session.buildSimulation();
        if (!windows.load(&mdi, &error)) return false;
        windows.showPanelThenDesk();
        // Processing events lets the subwindows take their geometry before the tests read it.
        QApplication::processEvents();
        return true;
    }
    // The MDI subwindow around the panel; its geometry is the panel's place in the area.
    QWidget* panelFrame() const { return windows.panel()->parentWidget(); }
    QWidget* deskFrame() const { return windows.desk()->parentWidget(); }
};
}  // namespace

// The demo station on a 1920 x 1080 screen (the area under the menu and
// above the status bar): the panel across the whole width, the desk below
// it to the bottom, and no text drawn smaller than 11 pixels.
TEST(StationWindows, TheDemoFillsAFullHdScreenReadably) {
    // Text size is measured as drawn: pixel size times the item's scale times the view's zoom. A
    // 10-pixel font at scale 1.0 under zoom 1.05 draws at 10.5 and fails the 11-pixel floor.
    // Captions with an empty Etichetta are skipped in the size check.
    DemoWindows d(QSize(1920, 1034));
    ASSERT_TRUE(d.demo.ok);
    ASSERT_TRUE(d.load());
    const QRect area = d.mdi.viewport()->rect();
    const QRect panel = d.panelFrame()->geometry(), desk = d.deskFrame()->geometry();
    EXPECT_EQ(panel.topLeft(), QPoint(0, 0));
    EXPECT_EQ(panel.width(), area.width());
    EXPECT_EQ(desk.top(), panel.bottom() + 1);
    EXPECT_EQ(desk.width(), area.width());
    EXPECT_EQ(desk.bottom(), area.bottom());

    // The smallest text as drawn: its font's pixels times its own scale
    // times the zoom; and grown so, no text covers another or a control.
    auto clear = [](const QRectF& a, const QRectF& b) {
        const QRectF i = a.intersected(b);
        return i.width() <= 0.5 || i.height() <= 0.5;
    };
    const double panelZoom = d.windows.panel()->view()->zoom(), deskZoom = d.windows.desk()->view()->zoom();
    double smallestPanel = 1e9, smallestDesk = 1e9;
    std::vector<QRectF> labels, captions, controls;
    const auto rows =
        d.prog.stationConnection->query(QStringLiteral("SELECT Numero FROM enti WHERE Tipo_ente = 'etichetta'"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QGraphicsSimpleTextItem* l = d.windows.panel()->label(static_cast<int>(rows.integer(r, 0)));
        smallestPanel = std::min(smallestPanel, l->font().pixelSize() * l->scale() * panelZoom);
        labels.push_back(l->sceneBoundingRect());
    }
    const auto buttons = d.prog.stationConnection->query(QStringLiteral("SELECT ID, Tipo, Etichetta FROM banco"));
    for (int r = 0; r < buttons.rowCount(); ++r) {
        const int id = static_cast<int>(buttons.integer(r, 0));
        if (buttons.text(r, 1) != QLatin1String("bin"))
            controls.push_back(d.windows.desk()->item(id)->sceneBoundingRect());
        const QGraphicsItem* c = d.windows.desk()->caption(id);
        if (!c || buttons.text(r, 2).isEmpty()) continue;
        smallestDesk = std::min(smallestDesk, d.windows.desk()->captionFont(id).pixelSize() * c->scale() * deskZoom);
        captions.push_back(c->sceneBoundingRect());
    }
    ASSERT_GT(labels.size(), 10u);
    ASSERT_GT(captions.size(), 40u);
    EXPECT_GE(smallestPanel, 11.0) << panelZoom;
    EXPECT_GE(smallestDesk, 11.0) << deskZoom;
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_TRUE(clear(labels[i], labels[j])) << i << " / " << j;
    for (size_t i = 0; i < captions.size(); ++i) {
        for (size_t j = i + 1; j < captions.size(); ++j)
            EXPECT_TRUE(clear(captions[i], captions[j])) << i << " / " << j;
        int over = 0;  // its own control at most (a caption may touch it)
        // A caption overlapping its own control and one more counts 2 and fails.
        for (const QRectF& c : controls) over += !clear(captions[i], c);
        EXPECT_LE(over, 1) << "caption " << i;
    }
}

// The trainee's own places and zoom come back at the next opening of the
// station; a window the trainee has not touched keeps filling its part;
// "Quadro e banco a tutta finestra" gives the filled arrangement back.
TEST(StationWindows, TheTraineesPlacesAndZoomAreKeptPerStation) {
    // The panel's zoom by 2, its centring and the desk's move are all remembered at unload. After
    // reloading, the panel keeps its zoom within 0.001 and its centre within 2 units, its
    // untouched frame still fills its place, and the moved desk stays where it was put with its
    // view fitted. The fill action restores both filled places and the fitted panel, and that
    // survives the next reload too.
    DemoWindows d(QSize(1400, 900));
    ASSERT_TRUE(d.demo.ok);
    ASSERT_TRUE(d.load());
    const QRect filledPanel = d.panelFrame()->geometry(), filledDesk = d.deskFrame()->geometry();
    ZoomView* pv = d.windows.panel()->view();
    pv->zoomBy(2.0);
    pv->centerOn(QPointF(900, 150));
    const double zoom = pv->zoom();
    const QPointF centre = pv->centre();
    // This place differs from the filled one, so the reload can tell a kept place from a
    // recomputed one.
    const QRect moved(120, 430, 900, 380);
    d.deskFrame()->setGeometry(moved);
    QApplication::processEvents();
    d.windows.unload();

    ASSERT_TRUE(d.load());
    pv = d.windows.panel()->view();
    EXPECT_FALSE(pv->fitted());
    EXPECT_NEAR(pv->zoom(), zoom, 1e-3);
    EXPECT_NEAR(pv->centre().x(), centre.x(), 2);
    EXPECT_NEAR(pv->centre().y(), centre.y(), 2);
    EXPECT_EQ(d.panelFrame()->geometry(), filledPanel) << "not moved by the trainee: still filling";
    EXPECT_EQ(d.deskFrame()->geometry(), moved);
    EXPECT_TRUE(d.windows.desk()->view()->fitted());

    // Back to the filled arrangement, and so at the next opening too.
    QAction* fill = nullptr;
    // The action is looked up by its text in the desk view's context menu.
    for (QAction* a : d.windows.desk()->view()->menu()->actions())
        if (a->text() == QLatin1String("Quadro e banco a tutta finestra")) fill = a;
    ASSERT_TRUE(fill);
    fill->trigger();
    EXPECT_EQ(d.deskFrame()->geometry(), filledDesk);
    EXPECT_TRUE(d.windows.panel()->view()->fitted());
    d.windows.unload();
    ASSERT_TRUE(d.load());
    EXPECT_EQ(d.deskFrame()->geometry(), filledDesk);
    EXPECT_EQ(d.panelFrame()->geometry(), filledPanel);
    EXPECT_TRUE(d.windows.panel()->view()->fitted());
}

// How far texts may grow: until they would come closer than 1.5 units to another
// text (growing alike) or of an obstacle they do not already touch, in
// steps of 0.05.
TEST(TextRoom, TextsGrowUntilTheyWouldCoverSomething) {
    // roomToGrow returns one growth factor per text; own = {0} marks obstacle 0, the control just
    // below, as the text's own. Worked numbers: a text from x 10, 20 wide, ends at 35 at 1.25 and
    // would end at 36 at 1.3, against an obstacle at 36.2. Of the two texts 3.5 apart, the left
    // ends at 22 at 1.1, 1.5 short of 23.5, and would end at 23 at 1.15. The pair growing about 20
    // and 70 keeps a gap of 50 − 2 × 20 × 1.2 = 2 at 1.2 and none at 1.25.
    struct Case {
        const char* what;
        std::vector<QRectF> texts;
        std::vector<QPointF> origins;
        std::vector<QRectF> obstacles;
        std::vector<double> room;
        std::vector<int> own = {};
    } cases[] = {
        {"alone: as far as allowed", {{10, 10, 20, 10}}, {{10, 10}}, {}, {1.5}},
        {"its own control just below does not stop it, another one does",
         {{10, 10, 20, 10}},
         {{20, 10}},
         {{15, 21, 10, 10}, {0, 40, 40, 10}},
         {1.5},
         {0}},
        {"the same control, not its own, stops it at once", {{10, 10, 20, 10}}, {{20, 10}}, {{15, 21, 10, 10}}, {1.0}},
        {"an obstacle 6.2 units to the right of a text 20 wide: 1.25",
         {{10, 10, 20, 10}},
         {{10, 10}},
         {{36.2, 0, 10, 40}},
         {1.25}},
        {"an obstacle it touches already does not stop it", {{10, 10, 20, 10}}, {{10, 10}}, {{29, 12, 10, 4}}, {1.5}},
        {"two texts 3.5 apart growing from their left edges: both stop before the left one reaches the right one",
         {{0, 0, 20, 10}, {23.5, 0, 20, 10}},
         {{0, 0}, {23.5, 0}},
         {},
         {1.1, 1.1}},
        {"growing about the middle of the top, side by side 10 apart",
         {{0, 0, 40, 10}, {50, 0, 40, 10}},
         {{20, 0}, {70, 0}},
         {},
         {1.2, 1.2}},
    };
    for (const Case& c : cases) {
        const std::vector<double> room = roomToGrow(c.texts, c.origins, c.obstacles, 1.5, c.own);
        ASSERT_EQ(room.size(), c.room.size()) << c.what;
        // The tolerance is 1e-9 because results are expected to land exactly on the 0.05 steps.
        for (size_t i = 0; i < room.size(); ++i) EXPECT_NEAR(room[i], c.room[i], 1e-9) << c.what << " text " << i;
    }
}
