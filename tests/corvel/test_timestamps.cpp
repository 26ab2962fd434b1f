/*
 * Checks cmdl1's date helpers. MkTime turns a time and date into signed 32-bit seconds counted
 * from midnight of 1 January 1970. It throws VbError TypeMismatch for impossible fields and
 * Overflow past the 32-bit range. UnMkTime turns seconds back into a QDateTime, and
 * EasterMondayDate gives Easter Monday of a year as ddmm text.
 */
#include <gtest/gtest.h>

#include "corvel/cmdl1.h"
#include "util/Vb.h"

using corvel::cmdl1;
using orv::VbError;

TEST(TimeStamps, KnownMoments) {
    cmdl1 l;
    struct Case {
        int h, n, s, d, m, y;
        long long want;
    };
    // Each day adds 86400, so 2 January 1970 is 86400. The 32-bit limits fall at 19/1/2038
    // 03:14:07 (2147483647) and 13/12/1901 20:45:52 (-2147483648), and one second before the epoch
    // is -1.
    const Case cases[] = {
        {0, 0, 0, 1, 1, 1970, 0},
        {0, 0, 0, 2, 1, 1970, 86400},
        {0, 0, 1, 1, 1, 1970, 1},
        {3, 14, 7, 19, 1, 2038, 2147483647LL},
        {20, 45, 52, 13, 12, 1901, -2147483648LL},
        {0, 0, 0, 29, 2, 2008, 1204243200},
        {0, 0, 0, 1, 3, 2000, 951868800},  // 2000 is a leap year
        {23, 59, 59, 31, 12, 1969, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.MkTime(c.h, c.n, c.s, c.d, c.m, c.y), c.want) << c.d << "/" << c.m << "/" << c.y;
    EXPECT_EQ(l.MkTime(0, 0, 0, 8, 1, 1970) - l.MkTime(0, 0, 0, 1, 1, 1970), 604800);
}

TEST(TimeStamps, ImpossibleDatesAndTimesAreTypeMismatches) {
    cmdl1 l;
    struct Case {
        int h, n, s, d, m, y;
    };
    // 1900 is divisible by 100 but not by 400, so it is no leap year and 29/2/1900 fails like
    // 29/2/2009. Hours run 0–23, minutes and seconds 0–59, and days and months start at 1.
    const Case bad[] = {
        {24, 0, 0, 1, 1, 2020}, {0, 60, 0, 1, 1, 2020}, {0, 0, 60, 1, 1, 2020}, {0, 0, 0, 29, 2, 2009},
        {0, 0, 0, 29, 2, 1900}, {0, 0, 0, 31, 4, 2020}, {0, 0, 0, 0, 1, 2020},  {0, 0, 0, 1, 13, 2020},
        {0, 0, 0, 1, 0, 2020},  {-1, 0, 0, 1, 1, 2020},
    };
    for (const auto& c : bad) {
        try {
            l.MkTime(c.h, c.n, c.s, c.d, c.m, c.y);
            ADD_FAILURE() << c.h << ":" << c.n << ":" << c.s << " " << c.d << "/" << c.m << "/" << c.y << " accepted";
        } catch (const VbError& e) {
            EXPECT_EQ(e.code(), VbError::TypeMismatch);
        }
    }
}

TEST(TimeStamps, MomentsOutsideThirtyTwoBitsOverflow) {
    cmdl1 l;
    // The unary plus turns each capture-free lambda into a function pointer, so the braced list
    // has one element type. The first two moments are one second past each 32-bit limit, and 2100
    // is far beyond them.
    for (auto f : {+[](cmdl1& x) { return x.MkTime(3, 14, 8, 19, 1, 2038); },
                   +[](cmdl1& x) { return x.MkTime(20, 45, 51, 13, 12, 1901); },
                   +[](cmdl1& x) { return x.MkTime(0, 0, 0, 1, 1, 2100); }}) {
        try {
            f(l);
            ADD_FAILURE() << "no overflow";
        } catch (const VbError& e) {
            EXPECT_EQ(e.code(), VbError::Overflow);
        }
    }
}

TEST(TimeStamps, UnMkTimeInvertsMkTime) {
    cmdl1 l;
    const int samples[][6] = {{0, 0, 0, 1, 1, 1970},  {23, 59, 59, 31, 12, 1999}, {12, 30, 15, 29, 2, 2024},
                              {7, 5, 0, 5, 1, 2026},  {20, 45, 52, 13, 12, 1901}, {3, 14, 7, 19, 1, 2038},
                              {6, 0, 0, 31, 3, 2030}, {1, 2, 3, 28, 2, 1903}};
    for (const auto& s : samples) {
        const QDateTime t = l.UnMkTime(l.MkTime(s[0], s[1], s[2], s[3], s[4], s[5]));
        EXPECT_EQ(t.time(), QTime(s[0], s[1], s[2]));
        EXPECT_EQ(t.date(), QDate(s[5], s[4], s[3]));
    }
    // Every day of a leap year round-trips.
    for (int d = 0; d < 366; ++d) {
        const QDate day = QDate(2028, 1, 1).addDays(d);
        const auto ts = l.MkTime(0, 0, 0, day.day(), day.month(), day.year());
        // Midnight of each day must lie a whole number of 86400-second days from the epoch.
        EXPECT_EQ(ts % 86400, 0);
        EXPECT_EQ(l.UnMkTime(ts).date(), day);
    }
}

TEST(TimeStamps, EasterMonday) {
    cmdl1 l;
    struct Case {
        int year;
        const char* ddmm;
    };
    // Day then month, two digits each: Easter Sunday 2008 was 23 March, hence 2403. The years 2285
    // and 2038 give the earliest (23/3) and latest (26/4) Easter Monday possible.
    const Case cases[] = {{2008, "2403"}, {2011, "2504"}, {2013, "0104"}, {2024, "0104"}, {2025, "2104"},
                          {2026, "0604"}, {2019, "2204"}, {2038, "2604"}, {1913, "2403"}, {2285, "2303"}};
    for (const auto& c : cases)
        EXPECT_EQ(l.EasterMondayDate(static_cast<std::int16_t>(c.year)), QLatin1String(c.ddmm)) << c.year;
}
