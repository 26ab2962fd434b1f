// The text parsers of the command line, the script and the station rows on
// seeded random mutations of good texts: whatever they are given, they
// refuse it or give a value inside its bounds (no wrap, no crash).
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/RunLimits.h"
#include "app/Script.h"
#include "common/ModelText.h"
#include "corvel/ServiceDays.h"
#include "support/Mutator.h"

namespace {

using orv::test::Mutator;

// A second reading of "2h30m15s" in long double: close enough to tell a
// run within the bound from one beyond it.
std::optional<long double> durationByHand(const QString& text) {
    long double total = 0, number = 0;
    bool digits = false;
    QString seen;
    for (QChar ch : text.trimmed().toLower()) {
        if (ch.isDigit()) {
            number = number * 10 + ch.digitValue();
            digits = true;
        } else if ((ch == 'h' || ch == 'm' || ch == 's') && digits && !seen.contains(ch)) {
            // units in the order h, m, s only
            if ((ch == 'h' && !seen.isEmpty()) || (ch == 'm' && seen.contains('s'))) return std::nullopt;
            total += number * (ch == 'h' ? 3600 : ch == 'm' ? 60 : 1);
            seen += ch;
            number = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (digits || seen.isEmpty()) return std::nullopt;
    return total;
}

}  // namespace

TEST(ParserMutations, DurationsAreWithinTheRunOrRefused) {
    Mutator m(17, QStringLiteral("0123456789hms "));
    const QStringList seeds{"2h", "90m", "3600s", "1h30m15s", "744h", "1152921504606846977h"};
    while (m.more()) {
        const QString text = m.mutate(seeds.at(m.pick(seeds.size())));
        const auto got = orv::parseDuration(text);
        const auto byHand = durationByHand(text);
        const bool fits = byHand && *byHand > 0 && *byHand <= orv::kMaxRunSeconds;
        ASSERT_EQ(got.has_value(), fits) << text.toStdString();
        if (got) {
            ASSERT_EQ(static_cast<long double>(*got), *byHand) << text.toStdString();
        }
    }
}

TEST(ParserMutations, ScriptTimesStayInsideTheRun) {
    Mutator m(23, QStringLiteral("0123456789:+ #"));
    const QStringList seeds{"07:01:00 press 01-I", "+10:00 answer yes",    "+1:00:00 lever D 3 dx",
                            "07:13 paddle 18",     "+744:00:00 answer no", "07:11 track 2104 3   # a comment"};
    const std::int32_t start = 1767596400;  // 2026-01-05 07:00
    while (m.more()) {
        const QString text = m.mutate(seeds.at(m.pick(seeds.size())));
        orv::Script s;
        QString why;
        if (!orv::Script::parse(text, &s, &why)) {
            ASSERT_FALSE(why.isEmpty()) << text.toStdString();
            continue;
        }
        s.schedule(start, 7 * 3600);
        for (const auto& a : s.actions) {
            ASSERT_GE(a.seconds, 0) << text.toStdString();
            ASSERT_LE(a.seconds, a.relative ? orv::kMaxRunSeconds : 86399) << text.toStdString();
            ASSERT_GE(a.due, start) << text.toStdString();
            ASSERT_LE(static_cast<std::int64_t>(a.due) - start, orv::kMaxRunSeconds) << text.toStdString();
        }
    }
}

TEST(ParserMutations, PlacesAreFiniteAndBounded) {
    Mutator m(29, QStringLiteral("0123456789|.-+eEinfa "));
    const QStringList seeds{"120|96", "88.5|192", "-4|0", "1e5|2"};
    while (m.more()) {
        const QString text = m.mutate(seeds.at(m.pick(seeds.size())));
        const auto p = orv::parsePosition(text);
        if (!p) continue;
        ASSERT_TRUE(std::isfinite(p->first) && std::isfinite(p->second)) << text.toStdString();
        ASSERT_LE(std::abs(p->first), orv::kLargestCoordinate) << text.toStdString();
        ASSERT_LE(std::abs(p->second), orv::kLargestCoordinate) << text.toStdString();
    }
    EXPECT_FALSE(orv::parsePosition("nan|1"));
    EXPECT_FALSE(orv::parsePosition("1|inf"));
    EXPECT_FALSE(orv::parsePosition("1e300|1"));
}

TEST(ParserMutations, StartsAreDatesTheClockCanShow) {
    Mutator m(31, QStringLiteral("0123456789-: "));
    while (m.more()) {
        const QString text = m.mutate(QStringLiteral("2026-01-05 07:00"));
        const auto st = orv::CommandLine::parseStart(text);
        if (!st) continue;
        ASSERT_FALSE(st->now);
        ASSERT_TRUE(st->date.isValid() && st->time.isValid()) << text.toStdString();
        ASSERT_GE(st->date.year(), 1902) << text.toStdString();
        ASSERT_LE(st->date.year(), 2037) << text.toStdString();
    }
}

// Days of operation: a token counts only with a blank on each side, in any
// letter case; read here as the words strictly between two blanks.
TEST(ParserMutations, DaysOfOperationMatchTheirWordsOnly) {
    Mutator m(37, QStringLiteral("0123456789 eEfFsS"));
    const QStringList seeds{" 1 2 3 4 5 ", " Fes ", " 0 6 eF ", " 0501 e0601 ", " 1 2 3 4 5 6 e2512 eF ", ""};
    const QList<corvel::ServiceDay> days{corvel::serviceDay(QDate(2026, 1, 5)),     // a Monday
                                         corvel::serviceDay(QDate(2026, 1, 6)),     // Epiphany, a Tuesday
                                         corvel::serviceDay(QDate(2026, 1, 11)),    // a Sunday
                                         corvel::serviceDay(QDate(2026, 12, 25))};  // Christmas, a Friday
    while (m.more()) {
        const QString text = m.mutate(seeds.at(m.pick(seeds.size())));
        QStringList words = text.toLower().split(QLatin1Char(' '));
        words.removeFirst();                       // before the first blank
        if (!words.isEmpty()) words.removeLast();  // after the last one
        for (const corvel::ServiceDay& d : days) {
            const bool listed = words.contains(QString::number(d.weekday)) || words.contains(d.date);
            const bool excluded = words.contains(QLatin1Char('e') + d.date);
            const bool byHand = d.holiday ? (listed || text.toLower() == QLatin1String(" fes ")) &&
                                                !words.contains(QLatin1String("ef")) && !excluded
                                          : listed && !excluded;
            ASSERT_EQ(corvel::runsOn(text, d), byHand) << '"' << text.toStdString() << "\" on " << d.date.toStdString();
        }
    }
}
