/*
 * Tests CommandLine::parse and CommandLine::parseStart, feeding argument lists as string lists.
 * The first test checks that each option fills its own field: station, seed, start, version,
 * check-station, speed, ssi and fault probability. It also checks that leaving an option out
 * leaves its optional field empty or false. The second test runs a table of bad inputs and checks
 * only how each error message begins, so wording after that prefix may change freely.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using orv::CommandLine;

TEST(CommandLine, OptionsAndTheirValues) {
    const CommandLine c = CommandLine::parse(
        {"--station", "DB/Roccaverde.sqlite", "--start", "2026-01-05 07:00", "--seed", "42", "--no-splash"});
    EXPECT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.station, QStringLiteral("DB/Roccaverde.sqlite"));
    ASSERT_TRUE(c.seed);
    EXPECT_EQ(*c.seed, 42u);
    const auto st = CommandLine::parseStart(c.start);
    ASSERT_TRUE(st);
    // parseStart gives either the now flag or a date and time; a dated start keeps now false,
    // while the literal "now" sets it.
    EXPECT_FALSE(st->now);
    EXPECT_EQ(st->date, QDate(2026, 1, 5));
    EXPECT_EQ(st->time, QTime(7, 0));
    EXPECT_TRUE(CommandLine::parseStart("now")->now);
    EXPECT_TRUE(CommandLine::parse({"--version"}).version);
    EXPECT_EQ(CommandLine::parse({"--check-station", "x.sqlite"}).checkStation, QStringLiteral("x.sqlite"));
    const CommandLine fast = CommandLine::parse({"--speed", "2.5"});
    ASSERT_TRUE(fast.speed);
    EXPECT_DOUBLE_EQ(*fast.speed, 2.5);
    // Speed is optional, so a command line that gives only --seed leaves it unset.
    EXPECT_FALSE(CommandLine::parse({"--seed", "1"}).speed);
    const CommandLine ssi = CommandLine::parse(
        {"--headless", "--station", "s.sqlite", "--start", "2026-01-05 07:00", "--duration", "2h", "--ssi"});
    EXPECT_TRUE(ssi.error.isEmpty()) << ssi.error.toStdString();
    EXPECT_TRUE(ssi.ssi);
    // ssi is false unless --ssi appears, even in headless mode.
    EXPECT_FALSE(CommandLine::parse({"--headless"}).ssi);
    const CommandLine faults = CommandLine::parse({"--headless", "--station", "s.sqlite", "--start", "2026-01-05 07:00",
                                                   "--duration", "2h", "--fault-probability", "100"});
    EXPECT_TRUE(faults.error.isEmpty()) << faults.error.toStdString();
    ASSERT_TRUE(faults.faultProbability);
    EXPECT_EQ(*faults.faultProbability, 100);
    EXPECT_FALSE(ssi.faultProbability);
}

TEST(CommandLine, MistakesAreNamed) {
    // says holds only the opening of the expected error, matched with startsWith, so several cases
    // can share a prefix such as "--start needs".
    struct Case {
        QStringList args;
        const char* says;
    };
    // The start cases cover an impossible date (30 February), a time with no date and a year such
    // as 2040. Headless-only options given without --headless all produce the one shared message.
    // Fault probability must be a whole number from 0 to 100, so 101, -1 and a word all fail.
    const Case cases[] = {
        {{"--station"}, "--station needs a value"},
        {{"--seed", "abc"}, "--seed needs a whole number"},
        {{"--start", "2026-02-30 07:00"}, "--start needs"},
        {{"--start", "07:00"}, "--start needs"},
        {{"--start", "2040-01-01 07:00"}, "--start needs"},
        {{"--fly"}, "unknown option '--fly'"},
        {{"--speed", "0"}, "--speed needs a factor"},
        {{"--speed", "-3"}, "--speed needs a factor"},
        {{"--speed", "fast"}, "--speed needs a factor"},
        {{"--speed", "5000"}, "--speed needs a factor"},
        {{"--ssi"},
         "--duration, --script, --report, --graph, --autoroute, --ssi and --fault-probability go with "
         "--headless"},
        {{"--fault-probability", "50"}, "--duration, --script"},
        {{"--fault-probability", "101"}, "--fault-probability needs a whole number from 0 to 100"},
        {{"--fault-probability", "-1"}, "--fault-probability needs"},
        {{"--fault-probability", "molti"}, "--fault-probability needs"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        EXPECT_TRUE(cl.error.startsWith(QLatin1String(c.says))) << cl.error.toStdString();
    }
}
