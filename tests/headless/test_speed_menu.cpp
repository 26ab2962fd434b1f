// The speed menu of the main window drives the program's timer host.
#include <QAction>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "session/frmPrincipale.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;

// Each row of the table below either triggers a named menu action or sends a key sequence, then
// checks the host's speed, its pause flag and the panel text; pausing keeps the speed, so the
// second "mnuVelocitaPausa" resumes at 10, and Ctrl+3 after Ctrl+0 both sets 5 and clears the
// pause.
TEST(SpeedMenu, ItemsAndKeysSetTheSpeedAndPauseAndThePanelShowsThem) {
    test::TestSessionOf<QtTimerHost> ts{5, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral("/opt/orvanta"),
                                        test::SessionBuild::ProgramOnly};
    QtTimerHost& timers = ts.timers;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    // The steps read speed and pause from this same host, so the window must be attached to it
    // before any action is triggered.
    win.setTimerHost(&timers);
    win.show();
    // Key sequences are sent to the window itself, so it has to be shown and exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    EXPECT_EQ(win.speedPanel()->text(), "×1");
    ASSERT_NE(win.action("mnuVelocitaPausa"), nullptr);

    // In every row exactly one of item and keys is set; the loop picks the action path when item
    // is non-null.
    struct Step {
        const char* item;
        const char* keys;
        double speed;
        bool paused;
        const char* shown;
    };
    const Step steps[] = {
        {"mnuVelocita10", nullptr, 10, false, "×10"},
        {"mnuVelocitaPausa", nullptr, 10, true, "Pausa"},
        {"mnuVelocitaPausa", nullptr, 10, false, "×10"},
        {nullptr, "Ctrl+6", 60, false, "×60"},
        {nullptr, "Ctrl+0", 60, true, "Pausa"},
        {nullptr, "Ctrl+3", 5, false, "×5"},  // a speed also resumes
        {nullptr, "Ctrl+2", 2, false, "×2"},
        {"mnuVelocita30", nullptr, 30, false, "×30"},
        {nullptr, "Ctrl+1", 1, false, "×1"},
    };
    for (const auto& s : steps) {
        if (s.item) win.action(QString::fromLatin1(s.item))->trigger();
        else QTest::keySequence(&win, QKeySequence(QString::fromLatin1(s.keys)));
        // Labels each failure with the menu item or key sequence of its row.
        const char* what = s.item ? s.item : s.keys;
        EXPECT_DOUBLE_EQ(timers.speed(), s.speed) << what;
        EXPECT_EQ(timers.paused(), s.paused) << what;
        EXPECT_EQ(win.speedPanel()->text(), QString::fromUtf8(s.shown)) << what;
    }
    // The last row used Ctrl+1, so these checks show that a shortcut also moves the check mark
    // among the speed items.
    EXPECT_TRUE(win.action("mnuVelocita1")->isChecked());
    EXPECT_FALSE(win.action("mnuVelocita30")->isChecked());
}
