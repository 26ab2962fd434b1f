/*
 * Checks serviceDay and runsOn. serviceDay gives a date's DDMM text, its weekday with 0 for
 * Sunday, and a holiday flag. runsOn decides from a train's day list whether the train runs on
 * such a day.
 */
#include <gtest/gtest.h>

#include "corvel/ServiceDays.h"

using corvel::runsOn;
using corvel::serviceDay;

// Holidays here are Sundays, Easter Monday, whose date moves from year to year, and fixed dates
// such as 25 April, 2 June, 15 August, 25 and 26 December and 6 January. Saturdays and Christmas
// Eve are not holidays.
TEST(ServiceDays, HolidaysOfTheCalendar) {
    struct Case {
        QDate day;
        const char* date;
        int weekday;
        bool holiday;
    };
    const Case cases[] = {
        {QDate(2026, 3, 10), "1003", 2, false}, {QDate(2026, 3, 8), "0803", 0, true},  // Sunday
        {QDate(2026, 3, 14), "1403", 6, false},                                        // Saturday
        {QDate(2026, 4, 6), "0604", 1, true},                                          // Easter Monday
        {QDate(2025, 4, 21), "2104", 1, true},                                         // Easter Monday
        {QDate(2025, 4, 25), "2504", 5, true},  {QDate(2026, 12, 24), "2412", 4, false},
        {QDate(2026, 12, 25), "2512", 5, true}, {QDate(2026, 12, 26), "2612", 6, true},
        {QDate(2027, 1, 6), "0601", 3, true},   {QDate(2026, 8, 15), "1508", 6, true},
        {QDate(2026, 6, 2), "0206", 2, true},
    };
    // The date text is day then month, so 10 March 2026 gives "1003".
    for (const Case& c : cases) {
        const auto d = serviceDay(c.day);
        EXPECT_EQ(d.date, QString::fromLatin1(c.date)) << c.day.toString().toStdString();
        EXPECT_EQ(d.weekday, c.weekday) << c.day.toString().toStdString();
        EXPECT_EQ(d.holiday, c.holiday) << c.day.toString().toStdString();
    }
}

// A day list holds weekday digits, DDMM dates and Fes for holidays. eF excludes holidays and e
// followed by a date excludes that date. An exclusion wins over a match, so " 2512 eF " fails on
// Christmas because Christmas is a holiday.
TEST(ServiceDays, WhichTrainsRunOnWhichDay) {
    const QDate tuesday(2026, 3, 10), sunday(2026, 3, 8), easterMonday(2026, 4, 6), christmas(2026, 12, 25),
        christmasEve(2026, 12, 24);
    struct Case {
        const char* giorni;
        QDate day;
        bool runs;
    };
    const Case cases[] = {
        {" 1 2 3 4 5 6 0 ", tuesday, true},
        {" 1 2 3 4 5 6 0 ", christmas, true},
        {" 1 2 3 4 5 eF ", tuesday, true},
        {" 1 2 3 4 5 eF ", easterMonday, false},
        {" 1 2 3 4 5 ef ", easterMonday, false},  // letter case does not matter
        {" 1 2 3 4 5 eF ", christmasEve, true},
        {" 1 2 3 4 5 e2512 ", christmas, false},
        {" 1 2 3 4 5 e2512 ", christmasEve, true},
        {" Fes ", sunday, true},
        {" Fes ", easterMonday, true},
        {" fes ", christmas, true},
        {" Fes ", tuesday, false},
        {" 0 ", sunday, true},
        {" 1003 ", tuesday, true},  // a single date
        {" 1003 ", sunday, false},
        {" 2 e1003 ", tuesday, false},  // weekday, but not that date
        {" 2512 eF ", christmas, false},
        {" 0 e0803 ", sunday, false},
        // Only a token with a blank on both sides counts: the first and the
        // last of a list written without outer blanks never match.
        {"1 2 3 4 5 6 0", QDate(2026, 3, 9), false},
        {"1 2 3 4 5 6 0", sunday, false},
        {"1 2 3 4 5 6 0", tuesday, true},
        {"1,2,3,4,5,6,0", tuesday, false},
        {"2", tuesday, false},
        {"", tuesday, false},  // an extraordinary train is drawn, not selected
        {" 12 ", tuesday, false},
    };
    // Each case's date goes through serviceDay first, so runsOn works only from the DDMM text, the
    // weekday and the holiday flag.
    for (const Case& c : cases)
        EXPECT_EQ(runsOn(QString::fromLatin1(c.giorni), serviceDay(c.day)), c.runs)
            << "'" << c.giorni << "' on " << c.day.toString(Qt::ISODate).toStdString();
}
