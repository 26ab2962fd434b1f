#pragma once
// The window tests' session: the demo station opened in the main window at
// 07:00 of 5 January (the line file's own day, its timetable as it stands),
// with its station windows, on virtual timers and a seeded generator.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QWidget>

#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

namespace orv::test {

struct SessionRig {
    DemoCopy demo;
    TestSession ts{7, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    StationWindows station{ts.session};

    // shown: the main window on screen at 1600x1000 (the windows opened
    // from its menus place themselves against it).
    explicit SessionRig(bool shown = true) {
        prog.hooks.refresh = [this] { win.refresh(); };
        station.attachTo(win);
        if (shown) {
            win.resize(1600, 1000);
            win.show();
        }
        prog.openStationFile(demo.station);
        prog.setSimulationStart(25200, true);
        prog.startSession(1, 2);
    }
    ~SessionRig() { station.unload(); }
    SessionRig(const SessionRig&) = delete;
    SessionRig& operator=(const SessionRig&) = delete;

    // A menu entry of the main window, which must be there and enabled.
    void trigger(const char* entry) {
        QAction* a = win.action(QLatin1String(entry));
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << entry << " " << a->toolTip().toStdString();
        a->trigger();
        QCoreApplication::processEvents();
    }
    // Visible top-level windows whose class name ends with cls.
    static int visible(const char* cls) {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            n += t->isVisible() && QByteArray(t->metaObject()->className()).endsWith(cls) ? 1 : 0;
        return n;
    }
};

}  // namespace orv::test
