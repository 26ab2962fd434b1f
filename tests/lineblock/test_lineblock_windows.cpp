// The line-block levers and the blinking ticks as the station windows wire
// them, on a copy of the demo station (Roccaverde: access 3 towards
// Valderio is a BCA single line with Roccaverde as Estremo1; its arrow is
// ID 67, orientation "dx"; TlB 1 is banco ID 104, TmRCs 3 is ID 109).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

#include "audio/Audio.h"
#include "common/Stati.h"
#include "interlocking/frmBanco.h"
#include "station/StationWindows.h"
#include "gui/ZoomView.h"
#include "panel/frmQL.h"
#include "session/MainProgram.h"
#include "time/WallClock.h"
#include "support/TestSession.h"

using namespace orv;

namespace {

struct DemoSession {
    QTemporaryDir dir;
    test::TestSession ts{7, QDateTime(QDate(2026, 3, 5), QTime(8, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    QMdiArea mdi;
    StationWindows windows{ts.session};
    bool loaded = false;
    QString error;

    DemoSession() {
        const QDir run(QStringLiteral(ORVANTA_DATA_DB_DIR));
        for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
            QFile::copy(run.filePath(QLatin1String(f)), QDir(dir.path()).filePath(QLatin1String(f)));
        prog.openStationFile(QDir(dir.path()).filePath(QStringLiteral("Roccaverde.sqlite")));
        windows.onNotice = [](const QString&) {};  // the demo's pictures may not be built here
        mdi.resize(1200, 800);
        mdi.show();
        ts.session.buildSimulation();
        loaded = windows.load(&mdi, &error);
        if (loaded) windows.showPanelThenDesk();
    }
    QString lever(int id) const {
        return prog.stationConnection->scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id})
            .toString();
    }
    QString valderio(const char* column) const {
        return prog.lineConnection
            ->scalar(QStringLiteral("SELECT \"%1\" FROM linea WHERE Estremo1 = 'Roccaverde' AND Estremo2 = 'Valderio'")
                         .arg(QLatin1String(column)))
            .toString();
    }
    void press(int id, Qt::MouseButton b) {
        frmBanco* desk = windows.desk();
        const QPoint p = desk->view()->mapFromScene(desk->item(id)->sceneBoundingRect().center());
        QTest::mousePress(desk->view()->viewport(), b, Qt::NoModifier, p);
        QTest::mouseRelease(desk->view()->viewport(), b, Qt::NoModifier, p);
    }
};

}  // namespace

TEST(LineBlockWindows, DeskLeversReachTheLineBlockAndTheArrowFollows) {
    DemoSession s;
    ASSERT_TRUE(s.loaded) << s.error.toStdString();
    ASSERT_NE(s.windows.lineBlock(), nullptr);

    // TmRCs 3 turned right: the direction towards Valderio is taken.
    s.press(109, Qt::RightButton);
    EXPECT_EQ(s.lever(109), QStringLiteral("01dx"));
    EXPECT_EQ(s.valderio("12_senso"), QStringLiteral("1_2"));
    EXPECT_EQ(s.valderio("21_senso"), QStringLiteral("1_2"));
    s.timers.advance(2000);
    EXPECT_EQ(
        s.prog.stationConnection->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = 67")).toString(),
        QStringLiteral("Bfdx"));

    // TlB 1: the seal question comes through the program's operator; a
    // press and release with "Yes" leaves the lever unsealed.
    s.op.yesNo = {true};
    s.press(104, Qt::LeftButton);
    ASSERT_FALSE(s.op.said.empty());
    EXPECT_EQ(s.op.said.back().text, QStringLiteral("Spiombare levetta TlBca n° 1?"));
    EXPECT_EQ(s.lever(104), QStringLiteral("1Csp"));

    // The windows close before the station; once it is closed the levers no
    // longer act.
    s.windows.unload();
    EXPECT_EQ(s.windows.desk(), nullptr);
    s.prog.closeStation();
    EXPECT_EQ(s.windows.lineBlock(), nullptr);
}
