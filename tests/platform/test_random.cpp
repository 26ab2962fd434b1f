/*
 * Tests Random: next stays in [0, 1), and below and between keep their ranges. A fixed seed
 * ignores reseedFromClock, and unseeded generators reseeded from the same manual clock give the
 * same sequence.
 */
#include <gtest/gtest.h>

#include "time/WallClock.h"
#include "util/Random.h"

using namespace orv;

TEST(Random, DrawsStayInTheHalfOpenUnitInterval) {
    Random r(7);
    double lo = 1, hi = 0;
    int counts[10] = {};
    for (int i = 0; i < 20000; ++i) {
        const double x = r.next();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        ++counts[r.below(10)];
    }
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
    // 20000 draws over 10 buckets expect 2000 each, and 1500 leaves room for chance.
    for (int c : counts) EXPECT_GT(c, 1500);  // roughly uniform
    for (int i = 0; i < 1000; ++i) {
        const int v = r.between(13, 17);
        ASSERT_GE(v, 13);
        ASSERT_LE(v, 17);
    }
}

TEST(Random, AFixedSeedSurvivesReseedingFromTheClock) {
    ManualWallClock clock;
    Random a(42), b(42);
    a.next();
    b.next();
    clock.addSecs(1000);
    a.reseedFromClock(clock);  // ignored: the seed was fixed
    for (int i = 0; i < 50; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(Random, AnUnseededGeneratorFollowsTheClock) {
    ManualWallClock clock;
    Random a, b;
    // Both read the same unchanged clock, so their seeds and sequences match.
    a.reseedFromClock(clock);
    b.reseedFromClock(clock);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.next(), b.next());
}
