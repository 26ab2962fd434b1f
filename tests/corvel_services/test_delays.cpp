#include <gtest/gtest.h>

#include <set>

#include "ServicesFixture.h"
#include "corvel/SeenLists.h"
#include "util/Vb.h"

using namespace orv::test;

namespace {

struct Times {
    QVariant arr, dep;
};

Times expected(const corvel::cmdl1& lib, int train, const char* station) {
    const auto rs = lib.DLLCN2().query(
        QStringLiteral(
            "SELECT Effettivo_arrivo, Effettiva_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
        {train, QString::fromLatin1(station)});
    return {rs.at(0, 0), rs.at(0, 1)};
}

QString causeOf(const corvel::cmdl1& lib, int train) {
    return lib.DLLCN2()
        .scalar(QStringLiteral("SELECT Causa_ritardo FROM generalita_treni WHERE Numero = ?"), {train})
        .toString();
}

}  // namespace

TEST(Delays, ADelayMovesOnlyTheStopsNotBeforeItsTime) {
    ServicesFixture f;
    struct Case {
        int seconds;
        const char* cause;
        int train;
        int from;
        int wantBT;
        const char* wantCause;
    };
    const Case cases[] = {
        {120, "", 101, 25000, 25080 + 120, "CS 01"},
        {-60, "LD 10", 101, 25000, 25080 - 60, "CS 01"},  // the first cause stays
        {300, "LD 10", 102, 0, 30600 + 300, "LD 10"},
        {300, "LD 10", 108, 20000, 19800, "LD 10"},  // its stop here lies before the time: only the cause
    };
    for (const Case& c : cases) {
        ServicesFixture g;
        const Times before = expected(*g.lib, c.train, "Borgo Tino");
        g.lib->RitardaTreno(c.train, c.seconds, c.from, QString::fromLatin1(c.cause));
        const Times after = expected(*g.lib, c.train, "Borgo Tino");
        EXPECT_EQ(after.arr.toInt(), c.wantBT) << c.train << " " << c.seconds;
        EXPECT_EQ(after.dep.toInt() - before.dep.toInt(), after.arr.toInt() - before.arr.toInt());
        EXPECT_EQ(causeOf(*g.lib, c.train), QString::fromLatin1(c.wantCause));
    }
    // The origin row never moves; the destination's arrival moves with the
    // rest of the run and keeps its missing departure.
    f.lib->RitardaTreno(101, 600, 0);
    EXPECT_EQ(expected(*f.lib, 101, "Monte Alto").dep.toInt(), 23400);
    EXPECT_TRUE(expected(*f.lib, 101, "Monte Alto").arr.isNull());
    EXPECT_EQ(expected(*f.lib, 101, "Piana").arr.toInt(), 27000 + 600);
    EXPECT_TRUE(expected(*f.lib, 101, "Piana").dep.isNull());

    try {
        f.lib->RitardaTreno(101, 40000, 0);
        ADD_FAILURE() << "a delay beyond 16 bits was accepted";
    } catch (const orv::VbError& e) {
        EXPECT_EQ(e.code(), orv::VbError::Overflow);
    }
}

TEST(Delays, CauseCodesComeFromTheirKindsList) {
    struct Kind {
        const char* name;
        std::set<QString> codes;
    };
    const Kind kinds[] = {
        {"Guasto", {"ES 01", "ES 03", "ES 04", "ES 05", "IA 10", "IS 10", "LP 10", "LG 10", "MR 01", "MR 02",
                    "MR 03", "ML 01", "ML 02", "ML 03", "MM 03", "MV 01", "MV 02", "LD 10", "ML 08", "--"}},
        {"Ritardo Lieve",
         {"CF 01", "CL 01", "CL 02", "ES 05", "CP 10", "IS 10", "CS 01", "CS 02", "MR 01", "MR 02", "MR 03", "ML 01",
          "ML 02", "ML 03", "MM 03", "MV 01", "MV 02", "MF 01", "MF 02", "MF 03", "LD 10", "CS 99", "ML 08", "--"}},
        {"Ritardo Eventuale", {"CS 01", "CF 01", "CT 02", "II 02", "--"}},
        {"Ritardo Comune", {"CS 01", "CS 02", "CT 01", "II 01", "--"}},
    };
    orv::Random seeded(11);
    corvel::cmdl1 lib;
    lib.setRandom(&seeded);
    for (const Kind& k : kinds) {
        std::set<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString c = lib.CausaRitardo(QString::fromLatin1(k.name));
            EXPECT_TRUE(k.codes.count(c)) << k.name << ": " << c.toStdString();
            seen.insert(c);
        }
        EXPECT_EQ(seen, k.codes) << k.name << ": every code, and none, turn up in 2000 draws";
    }
    EXPECT_TRUE(lib.CausaRitardo(QStringLiteral("Sciopero")).isNull());
}

TEST(Delays, DelayTexts) {
    // Train 106 runs Monte Alto 12:00 - Piana 12:30, away from this station.
    struct Case {
        int late;
        int rounding;
        const char* want;
    };
    const Case cases[] = {
        {0, 0, "  0"},    {59, 0, "  0"},     {61, 0, "+ 1"},     {90, 0, "+ 1"},      {-30, 0, "- 1"},
        {-120, 0, "- 2"}, {5 * 60, 0, "+ 5"}, {7 * 60, 5, "+ 5"}, {-3 * 60, 5, "- 5"}, {12 * 60, 5, "+ 10"},
    };
    for (const Case& c : cases) {
        ServicesFixture f(QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = 45000 + %1 WHERE Numero = 106 "
                                         "AND Stazione = 'Piana';")
                              .arg(c.late));
        EXPECT_EQ(f.lib->RicavaRitardo(106, 50000, static_cast<std::uint8_t>(c.rounding)), QString::fromLatin1(c.want))
            << c.late << " s, rounding " << c.rounding;
    }
    ServicesFixture f;
    EXPECT_EQ(f.lib->RicavaRitardo(106, 100), QStringLiteral("--"));  // nothing expected yet
    EXPECT_EQ(f.lib->RicavaRitardo(999, 50000), QStringLiteral("--"));
    EXPECT_EQ(f.lib->RicavaRitardo(QStringLiteral("abc"), 50000), QStringLiteral("--"));
}

// A train standing here past its departure is at least that late,
// whatever its expected departure says.
TEST(Delays, ATrainStandingPastItsDepartureIsLateByTheTimeGoneSince) {
    // 101 arrives at Borgo Tino at 06:58 (25080) and leaves at 07:02
    // (25320), both expected two minutes late; 105 starts here at 07:40
    // (27600).
    struct Case {
        int train;
        bool standing, arrived, left;
        int at;
        int rounding;
        const char* want;
    };
    const Case cases[] = {
        {101, true, true, false, 25320 + 130, 0, "+ 2"},       // not yet past its expected departure by much
        {101, true, true, false, 25320 + 45 * 60, 0, "+ 45"},  // standing 45 minutes past its departure
        {101, true, true, false, 25320 + 48 * 60, 5, "+ 45"},
        {101, false, true, true, 25320 + 20 * 60, 0, "+ 2"},    // gone: the delay it left with
        {101, false, false, false, 25080 + 10 * 60, 0, "  0"},  // not come in: the delay it left Monte Alto with
        {105, true, false, false, 27600 + 30 * 60, 0, "+ 30"},  // starting here, still at its platform
        {105, true, false, false, 27600 + 50, 0, "  0"},
        {105, false, false, false, 27600 + 30 * 60, 0, "--"},  // not at its platform: not known yet
    };
    for (const Case& c : cases) {
        ServicesFixture f(
            QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + 120, "
                           "Effettiva_partenza = Effettiva_partenza + 120 WHERE Numero = 101 AND "
                           "Stazione <> 'Monte Alto';"));
        f.lib->DLLCN2().exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = ? WHERE Numero = ?"),
                             {c.standing ? QStringLiteral("PdS|Borgo Tino") : QStringLiteral("L"), c.train});
        if (c.arrived) f.lib->seenLists().append(corvel::SeenLists::Event::Arrival, c.train);
        if (c.left) f.lib->seenLists().append(corvel::SeenLists::Event::Departure, c.train);
        EXPECT_EQ(f.lib->RicavaRitardo(c.train, c.at, static_cast<std::uint8_t>(c.rounding)),
                  QString::fromLatin1(c.want))
            << c.train << " at " << c.at << (c.standing ? " standing" : "") << (c.arrived ? " arrived" : "")
            << (c.left ? " left" : "");
    }
}

TEST(Delays, PrecedenceAdvice) {
    // 201 is to give way at Xa to 202; both run on to Yb.
    struct Case {
        int late201;
        int late202AtXa;
        int late202AtYb;
        bool want;
    };
    const Case cases[] = {
        {0, 0, 0, false},                             // the train to give way is on time
        {-60, 0, 0, false},   {300, 0, -60, true},    // the other train gains nothing
        {300, 0, 300, true},                          // it loses no more than the first one is late
        {300, 0, 301, false}, {300, 120, 300, true},  // what counts is what it loses over the section
    };
    for (const Case& c : cases) {
        ServicesFixture f(
            QStringLiteral(
                "INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, "
                "Effettiva_partenza, Binario) VALUES"
                " (201, 'Xa', 1000, 1100, 1000, 1100 + %1, '1'), (201, 'Yb', 2000, NULL, 2000 + %1, NULL, '1'),"
                " (202, 'Xa', 1200, 1200, 1200 + %2, 1200 + %2, '2'), (202, 'Yb', 1800, NULL, 1800 + %3, NULL, '1');")
                .arg(c.late201)
                .arg(c.late202AtXa)
                .arg(c.late202AtYb));
        EXPECT_EQ(f.lib->AnalisiPrecedenza(201, 202, QStringLiteral("Xa")), c.want)
            << c.late201 << " " << c.late202AtXa << " " << c.late202AtYb;
    }
    ServicesFixture f;
    EXPECT_FALSE(f.lib->AnalisiPrecedenza(101, 999, QStringLiteral("Nowhere")));
}
