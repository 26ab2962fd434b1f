// A route set from the real desk window, offscreen: the button lights and
// the panel paints the route's track circuits white.
#include <gtest/gtest.h>

#include <QGraphicsPixmapItem>
#include <QMdiArea>
#include <QTest>

#include "audio/Audio.h"
#include "interlocking/frmBanco.h"
#include "common/Stati.h"
#include "station/StationWindows.h"
#include "gui/ZoomView.h"
#include "panel/frmQL.h"
#include "session/MainProgram.h"
#include "time/WallClock.h"
#include "DemoSession.h"
#include "support/TestSession.h"

using namespace orv;

// Drives a full desk-and-panel session offscreen. It copies the demo station, builds the
// simulation and loads its windows into an MDI area shown at 1400x900. It then presses and holds
// the desk button labelled 01-I with real mouse events, stepping the virtual timers until the
// button's image changes, and releases it. It waits for the route register timer's tag to start
// with "Q ", then reads the enti rows for track circuits 3, 4, 6 and 15 and expects each subtype
// to be B, nB or rB.
TEST(RouteWindows, HeldRouteButtonLightsAndThePanelShowsTheRouteWhite) {
    QTemporaryDir dir;
    const QString station = test::copyDemo(dir);
    test::TestSession ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    VirtualTimerHost& timers = ts.timers;
    MainProgram& prog = ts.prog;
    prog.openStationFile(station);
    QMdiArea mdi;
    mdi.resize(1400, 900);
    mdi.show();
    StationWindows w{ts.session};
    QString error;
    // The simulation is built before the windows load; on failure load writes its reason into
    // error, which the assertion prints.
    ts.session.buildSimulation();
    ASSERT_TRUE(w.load(&mdi, &error)) << error.toStdString();
    w.showPanelThenDesk();
    frmBanco* desk = w.desk();
    ASSERT_NE(desk, nullptr);

    const int id =
        prog.stationConnection->scalar(QStringLiteral("SELECT ID FROM banco WHERE Etichetta = '01-I'")).toInt();
    QWidget* vp = desk->view()->viewport();
    // Centering first brings the button into the viewport, so the scene point mapped on the next
    // line falls on visible pixels that the mouse events can hit.
    desk->view()->centerOn(desk->item(id));
    const QPoint p = desk->view()->mapFromScene(desk->item(id)->sceneBoundingRect().center());
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(desk->file(id).endsWith(QLatin1String("P10.gif"))) << desk->file(id).toStdString();
    // A held press first shows the P10 image; the virtual timers are stepped, in steps of 50 and
    // up to 5000, until the image becomes P11. The release must come only after this.
    ASSERT_TRUE(timers.advanceUntil(
        5000, [&] { return desk->file(id).endsWith(QLatin1String("P11.gif")); }, 50));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(desk->file(id).endsWith(QLatin1String("P01.gif")));

    // Let the route set and the verification cycle paint it.
    ASSERT_TRUE(timers.advanceUntil(
        60000, [&] { return w.stati()->tmrRegItin[1]->tag.startsWith(QLatin1String("Q ")); }, 50));
    // Two more seconds of virtual time after the tag appears give the panel time to repaint before
    // the database is read.
    timers.advance(2000);
    const auto cdb = prog.stationConnection->query(QStringLiteral(
        "SELECT Numero, Sottotipo_ente FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Numero IN (3, 4, 6, 15) "
        "ORDER BY Numero"));
    ASSERT_EQ(cdb.rowCount(), 4);
    for (int r = 0; r < cdb.rowCount(); ++r) {
        const QString sub = cdb.text(r, 1);
        EXPECT_TRUE(sub == QLatin1String("B") || sub == QLatin1String("nB") || sub == QLatin1String("rB"))
            << cdb.text(r, 0).toStdString() << " shows " << sub.toStdString();
    }
    w.unload();
}
