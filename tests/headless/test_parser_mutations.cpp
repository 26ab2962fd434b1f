// The text parsers of the command line, the script and the station rows on
// seeded random mutations of good texts: whatever they are given, they
// refuse it or give a value inside its bounds (no wrap, no crash).
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/RunLimits.h"
#include "app/Script.h"
#include "common/ModelText.h"

namespace {

// Small edits that find the edges: digits repeated into long runs, a
// character of the format's own alphabet put in, taken out or changed.
class Mutator {
public:
    Mutator(std::uint32_t seed, QString alphabet) : rng_(seed), alphabet_(std::move(alphabet)) {}

    QString mutate(QString t) {
        const int edits = 1 + pick(3);
        for (int e = 0; e < edits; ++e) {
            const int at = t.isEmpty() ? 0 : pick(t.size());
            switch (pick(5)) {
            case 0: t.insert(at, QString(1 + pick(25), QLatin1Char('0' + pick(10)))); break;   // a run of digits
            case 1: t.insert(at, alphabet_.at(pick(alphabet_.size()))); break;
            case 2: if (!t.isEmpty()) t.remove(at, 1); break;
            case 3: if (!t.isEmpty()) t[at] = alphabet_.at(pick(alphabet_.size())); break;
            default: if (!t.isEmpty()) t.insert(at, t.mid(at, 1 + pick(4))); break;   // a piece doubled
            }
        }
        return t;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
    QString alphabet_;
};

constexpr int kRounds = 4000;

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
    for (int i = 0; i < kRounds; ++i) {
        const QString text = m.mutate(seeds.at(m.pick(seeds.size())));
        const auto got = orv::parseDuration(text);
        const auto byHand = durationByHand(text);
        const bool fits = byHand && *byHand > 0 && *byHand <= orv::kMaxRunSeconds;
        ASSERT_EQ(got.has_value(), fits) << text.toStdString();
        if (got) ASSERT_EQ(static_cast<long double>(*got), *byHand) << text.toStdString();
    }
}

TEST(ParserMutations, ScriptTimesStayInsideTheRun) {
    Mutator m(23, QStringLiteral("0123456789:+ #"));
    const QStringList seeds{"07:01:00 press 01-I", "+10:00 answer yes", "+1:00:00 lever D 3 dx", "07:13 paddle 18",
                            "+744:00:00 answer no", "07:11 track 2104 3   # a comment"};
    const std::int32_t start = 1767596400;   // 2026-01-05 07:00
    for (int i = 0; i < kRounds; ++i) {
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
    for (int i = 0; i < kRounds; ++i) {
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
    for (int i = 0; i < kRounds; ++i) {
        const QString text = m.mutate(QStringLiteral("2026-01-05 07:00"));
        const auto st = orv::CommandLine::parseStart(text);
        if (!st) continue;
        ASSERT_FALSE(st->now);
        ASSERT_TRUE(st->date.isValid() && st->time.isValid()) << text.toStdString();
        ASSERT_GE(st->date.year(), 1902) << text.toStdString();
        ASSERT_LE(st->date.year(), 2037) << text.toStdString();
    }
}
