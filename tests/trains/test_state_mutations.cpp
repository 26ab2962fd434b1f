// The movement tick on seeded random mutations of good train rows: whatever
// state and position text a train is given, the tick neither crashes nor
// writes an unreadable row; a row it cannot read is set aside with one log
// line and left as it was; what it writes it can read again.
#include <gtest/gtest.h>

#include "TrainRig.h"
#include "support/Mutator.h"

using orv::test::Mutator;
using orv::test::TrainRig;

namespace {

// Whether a Posizione2 is one the field can read again: track circuits
// joined by "|" (the first may be "L", the head out on the line; "L" alone
// for the tick in which the tail leaves too), a blank, the two distances
// joined by "|"; or "S"/"D" once the whole train is on the line.
bool readablePosition(const QString& p) {
    if (p == QLatin1String("S") || p == QLatin1String("D")) return true;
    const QStringList halves = p.split(QLatin1Char(' '));
    if (halves.size() != 2) return false;
    const QStringList circuits = halves[0].split(QLatin1Char('|'));
    for (int i = 0; i < circuits.size(); ++i) {
        if (i == 0 && circuits[i] == QLatin1String("L")) continue;
        bool ok = false;
        if (circuits[i].toInt(&ok) <= 0 || !ok) return false;
    }
    const QStringList distances = halves[1].split(QLatin1Char('|'));
    if (distances.size() != 2) return false;
    for (const QString& n : distances) {
        bool ok = false;
        n.toLongLong(&ok);
        if (!ok) return false;
    }
    return true;
}

}  // namespace

TEST(StateMutations, EveryTrainRowIsWorkedOrSetAside) {
    TrainRig r;
    r.ln->exec("DELETE FROM circolazione WHERE Numero = 2105 AND Stazione = 'Roccaverde'");
    struct Row {
        const char* pos2;
        const char* stato;
    };
    const Row seeds[] = {{"15 5|265", "20 3"},
                         {"15 5|265", "10 1 9"},
                         {"15 2|200", "0"},
                         {"15 2|200", "0 PASS"},
                         {"14 2|20", "0 MAN"},
                         {"17 0|10", "4 9 595"},
                         {"15 5|265", "11 20"},
                         {"15 5|265", "31 2"},
                         {"15 5|265", "22 2 9"},
                         {"15 1|265", "15 1"},
                         {"20|26 140|10", "0"},
                         {"15 5|265", "21 4 9"},
                         // the head goes out onto the line towards Valderio: "L|28 ..."
                         {"28|26 10|10", "0"}};
    Mutator m(41, QStringLiteral("0123456789 |-MANPSDx"));
    r.place(2101, QStringLiteral("1 60|500"), QStringLiteral("0"), true, 40);
    while (m.more(400)) {
        const Row& seed = seeds[m.pick(std::size(seeds))];
        // Mutate the state, the position or both.
        const int what = m.pick(3);
        const QString stato = what != 1 ? m.mutate(QLatin1String(seed.stato)) : QString::fromLatin1(seed.stato);
        const QString pos2 = what != 0 ? m.mutate(QLatin1String(seed.pos2)) : QString::fromLatin1(seed.pos2);
        const std::string row = "Posizione2 \"" + pos2.toStdString() + "\", Stato \"" + stato.toStdString() + '"';
        r.log.clear();
        r.place(2105, pos2, stato, true, 20);
        ASSERT_NO_THROW(r.host.advance(3000)) << row;
        const QString afterPos = r.field(2105, "Posizione2");
        const QString afterState = r.field(2105, "Stato");
        // Set aside, or a state that waits for somebody else: nothing written.
        if (afterPos == pos2 && afterState == stato) continue;
        // A waiting train's countdown runs without its position being read:
        // only a position the tick wrote must be readable.
        if (afterPos != pos2) {
            ASSERT_TRUE(readablePosition(afterPos)) << row << " -> \"" << afterPos.toStdString() << '"';
        }
        if (afterState != stato) {
            bool ok = false;
            afterState.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt(&ok);
            ASSERT_TRUE(ok) << row << " -> Stato \"" << afterState.toStdString() << '"';
        }
        // Back into the station for the next round, the sound train too.
        if (r.field(2101, "Posizione1") != QLatin1String("PdS|Roccaverde"))
            r.place(2101, QStringLiteral("1 60|500"), QStringLiteral("0"), true, 40);
    }
}
