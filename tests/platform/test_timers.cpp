#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "support/Wait.h"
#include "time/Timers.h"

using namespace orv;
using orv::test::waitFor;

TEST(VirtualTimers, FireInTimeOrderWithTiesInCreationOrder) {
    VirtualTimerHost host;
    QStringList log;
    auto* a = host.createTimer("a", 300, [&](SimTimer&) { log << QStringLiteral("a%1").arg(host.nowMs()); });
    auto* b = host.createTimer("b", 200, [&](SimTimer&) { log << QStringLiteral("b%1").arg(host.nowMs()); });
    auto* c = host.createTimer("c", 600, [&](SimTimer&) { log << QStringLiteral("c%1").arg(host.nowMs()); });
    a->start();
    b->start();
    c->start();
    host.advance(600);
    EXPECT_EQ(log, (QStringList{"b200", "a300", "b400", "a600", "b600", "c600"}));
}

TEST(VirtualTimers, ZeroIntervalRunsAsOneMillisecondAndStopWorksInsideATick) {
    VirtualTimerHost host;
    int n = 0;
    auto* t = host.createTimer("z", 0, [&](SimTimer& self) {
        if (++n == 5) self.stop();
    });
    EXPECT_EQ(t->interval(), 1);
    t->start();
    host.advance(100);
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(t->enabled());
}

TEST(VirtualTimers, ReschedulingRestartsThePeriodAndTagsCarryState) {
    VirtualTimerHost host;
    std::vector<long long> at;
    auto* t = host.createTimer("v", 750, [&](SimTimer& self) {
        at.push_back(host.nowMs());
        self.tag += QLatin1Char('x');
        self.setInterval(350);  // the verification cycle changes its own pace
    });
    t->start();
    host.advance(2000);
    EXPECT_EQ(at, (std::vector<long long>{750, 1100, 1450, 1800}));
    EXPECT_EQ(t->tag, QStringLiteral("xxxx"));
    host.advance(100);  // next tick due at 2150
    t->stop();
    host.advance(5000);
    EXPECT_EQ(at.size(), 4u);
}

TEST(VirtualTimers, ATickIsNeverReEntered) {
    VirtualTimerHost host;
    int depth = 0, maxDepth = 0, calls = 0;
    SimTimer* t = nullptr;
    t = host.createTimer("r", 10, [&](SimTimer&) {
        ++calls;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        t->fire();  // a nested attempt does nothing
        --depth;
    });
    t->start();
    host.advance(30);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(maxDepth, 1);
}

TEST(QtTimers, SpeedFactorDividesIntervalsAndPauseStopsAll) {
    QtTimerHost host;
    int n = 0;
    auto* t = host.createTimer("q", 400, [&](SimTimer&) { ++n; });
    host.setSpeed(20);  // 20 ms per tick
    t->start();
    ASSERT_TRUE(waitFor([&] { return n >= 3; }, 5000));
    host.setPaused(true);
    const int frozen = n;
    QTest::qWait(150);
    EXPECT_EQ(n, frozen);
    host.setPaused(false);
    EXPECT_TRUE(waitFor([&] { return n > frozen; }, 5000));
}

// A pause or a change of speed does not start the running periods again: a
// 3-second timer 2 s into its period fires about a second after the pause
// ends (a whole period would be 3 s), and half a second after the speed is
// doubled (a whole period would be 1.5 s); the periods after it are whole
// again. The waits are wide margins on either side, not measurements.
TEST(QtTimers, APauseOrANewSpeedKeepsWhatIsLeftOfThePeriod) {
    enum class Change { Pause, Speed };
    for (const Change change : {Change::Pause, Change::Speed}) {
        const char* what = change == Change::Pause ? "pause" : "speed";
        QtTimerHost host;
        int n = 0;
        auto* t = host.createTimer("q", 3000, [&](SimTimer&) { ++n; });
        t->start();
        QThread::msleep(2000);
        if (change == Change::Pause) {
            host.setPaused(true);
            QThread::msleep(300);
            host.setPaused(false);
        } else {
            host.setSpeed(2);
        }
        EXPECT_TRUE(waitFor([&] { return n >= 1; }, change == Change::Pause ? 2000 : 1200)) << what;
        const int after = n;
        EXPECT_FALSE(waitFor([&] { return n > after; }, change == Change::Pause ? 2000 : 1000)) << what;
    }
}
