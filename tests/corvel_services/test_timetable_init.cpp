#include <gtest/gtest.h>

#include <set>

#include "ServicesFixture.h"

using namespace orv::test;

namespace {

struct Start {
    std::int32_t at;
    std::int32_t midnight;
};

Start sevenOClock(int d, int m, int y) { return {stamp(7, 0, 0, d, m, y), stamp(0, 0, 0, d, m, y)}; }

QVariant field(const corvel::cmdl1& lib, const char* column, int train) {
    return lib.DLLCN2().scalar(
        QStringLiteral("SELECT %1 FROM generalita_treni WHERE Numero = ?").arg(QLatin1String(column)), {train});
}

QVariant planned(const corvel::cmdl1& lib, int train, const char* station, const char* column) {
    return lib.DLLCN2().scalar(
        QStringLiteral("SELECT %1 FROM circolazione WHERE Numero = ? AND Stazione = ?").arg(QLatin1String(column)),
        {train, QString::fromLatin1(station)});
}

bool anyCancellation(const corvel::RecordingCallWindow& calls) {
    for (const auto& c : calls.calls)
        if (c.text.contains(QStringLiteral("soppresso"))) return true;
    return false;
}

}  // namespace

TEST(TimetableInit, DeferredStartOnAWeekdayPlacesTheTrainsStandingInTheStation) {
    ServicesFixture f({}, {}, 5);
    f.lib->Global_ProbabilitaSoppressione = 10000;
    f.lib->Global_Puntualita = 0;
    const Start s = sevenOClock(10, 3, 2026);  // a Tuesday
    std::vector<int> progress;
    f.lib->Inzializza_Orario(s.at, s.midnight, [&](int p) { progress.push_back(p); });
    ASSERT_FALSE(anyCancellation(f.lib->callRecorder())) << "seed 5 cancels nothing one time in ten thousand";

    struct Placed {
        int train;
        const char* stato;
        const char* pos1;
        const char* pos2;
        int speed;
    };
    const Placed placed[] = {
        // Platform "1" is track I, whose track circuit is 3 (where the routes to I end); "2" is 4.
        {101, "15 30", "PdS|Borgo Tino", "3 0|400", 0},  // arrived 06:58, leaves 07:02
        {104, "20", "PdS|Borgo Tino", "4 0|150", 0},     // starts from here at 07:20: already at its platform
        {105, "0", "L", "S", 100},                       // 07:40 from the same platform: 104 stands there first
        {102, "0", "L", "S", 100},
        {50101, "0", "L", "S", 0},  // extraordinary, not drawn: only the general reset
    };
    for (const Placed& p : placed) {
        EXPECT_EQ(field(*f.lib, "Stato", p.train).toString(), QString::fromLatin1(p.stato)) << p.train;
        EXPECT_EQ(field(*f.lib, "Posizione1", p.train).toString(), QString::fromLatin1(p.pos1)) << p.train;
        EXPECT_EQ(field(*f.lib, "Posizione2", p.train).toString(), QString::fromLatin1(p.pos2)) << p.train;
        EXPECT_EQ(field(*f.lib, "Velocita", p.train).toInt(), p.speed) << p.train;
    }
    // The running trains start the day afresh: no priority, no cause, forwards.
    EXPECT_EQ(field(*f.lib, "Marcia_prioritaria", 101).toInt(), 0);
    EXPECT_EQ(field(*f.lib, "Causa_ritardo", 101).toString(), QStringLiteral("--"));
    EXPECT_EQ(field(*f.lib, "Senso", 101).toInt(), 1);

    const qint64 M = s.midnight;
    struct Timed {
        int train;
        const char* station;
        const char* column;
        QVariant want;
    };
    const Timed timed[] = {
        {101, "Borgo Tino", "Orario_arrivo", M + 25080},
        {102, "Borgo Tino", "Orario_partenza", M + 30660},
        {103, "Borgo Tino", "Orario_arrivo", 37200},                // holidays only: untouched
        {108, "Monte Alto", "Orario_partenza", M + 86400 + 18000},  // gone today at 05:00: tomorrow's run
        {109, "Borgo Tino", "Orario_partenza", M + 32400},          // a run of one row
        {110, "Borgo Tino", "Orario_arrivo", 39600},                // no departure at its origin: left as it is
        {107, "Monte Alto", "Orario_partenza", 36000},              // days written without blanks
        {111, "Monte Alto", "Orario_partenza", QVariant()},         // no row: not in the timetable
    };
    for (const Timed& t : timed) {
        if (!t.want.isValid()) continue;
        EXPECT_EQ(planned(*f.lib, t.train, t.station, t.column).toLongLong(), t.want.toLongLong())
            << t.train << " " << t.station << " " << t.column;
    }
    // With no spread and no delay, a stopping train's expected times stay
    // within its recovery margin and one minute of the planned ones.
    const qint64 dep = planned(*f.lib, 101, "Borgo Tino", "Effettiva_partenza").toLongLong();
    EXPECT_GE(dep, M + 25320 - 60);
    EXPECT_LE(dep, M + 25320);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(TimetableInit, CancelledAndExtraordinaryTrainsAreAnnouncedInTheCallWindow) {
    ServicesFixture f({}, {}, 9);
    f.lib->Global_ProbabilitaSoppressione = 1;  // every regular train cancelled, every extraordinary one runs
    f.lib->Global_Puntualita = 0;
    const Start s = sevenOClock(10, 3, 2026);
    f.lib->Inzializza_Orario(s.at, s.midnight);

    QStringList want;
    for (int t : {101, 102, 104, 105, 108, 109, 110}) want << QStringLiteral("Oggi il treno %1 è soppresso.").arg(t);
    for (int t : {101, 102, 104, 105, 108, 109, 110}) want << QStringLiteral("Domani il treno %1 è soppresso.").arg(t);
    want << QStringLiteral("Oggi effettualsi treno straodrinario 50101.");
    QStringList got = f.lib->callRecorder().texts();
    got.removeIf([](const QString& t) { return t.startsWith(QStringLiteral("Applicare marcia prioritaria")); });
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(f.lib->callRecorder().calls.front().caller, QStringLiteral("Dirigente centrale"));
    EXPECT_EQ(f.lib->callRecorder().state.caller(), QStringLiteral("Dirigente centrale"));

    // A cancelled train keeps its old times and what it carried.
    EXPECT_EQ(planned(*f.lib, 101, "Borgo Tino", "Orario_arrivo").toLongLong(), 25080);
    EXPECT_EQ(field(*f.lib, "Causa_ritardo", 101).toString(), QStringLiteral("CS 01"));
    // The extraordinary train stands at a platform track circuit (3 or 4) at the start.
    EXPECT_EQ(field(*f.lib, "Stato", 50101).toString(), QStringLiteral("20"));
    EXPECT_EQ(field(*f.lib, "Posizione1", 50101).toString(), QStringLiteral("PdS|Borgo Tino"));
    const QString pos2 = field(*f.lib, "Posizione2", 50101).toString();
    EXPECT_TRUE(pos2 == QStringLiteral("3 0|50") || pos2 == QStringLiteral("4 0|50")) << pos2.toStdString();
    EXPECT_EQ(planned(*f.lib, 50101, "Borgo Tino", "Orario_arrivo").toLongLong(), s.midnight + 24900);
}

TEST(TimetableInit, HolidaysDecideWhichTrainsRunToday) {
    struct Day {
        int d, m, y;
        std::set<int> running;
    };
    const Day days[] = {
        {10, 3, 2026, {101, 102, 104, 105}},      // Tuesday
        {8, 3, 2026, {101, 103, 105, 106}},       // Sunday
        {6, 4, 2026, {101, 103, 104, 105, 106}},  // Easter Monday, and 106 runs on 6 April
        {25, 12, 2026, {101, 103, 105}},          // Christmas: a Friday, but "eF" and "e2512" stay home
    };
    struct Origin {
        int train;
        const char* station;
        qint64 departure;
    };
    const Origin origins[] = {{101, "Monte Alto", 23400}, {102, "Piana", 28800},      {103, "Monte Alto", 36000},
                              {104, "Borgo Tino", 26400}, {105, "Borgo Tino", 27600}, {106, "Monte Alto", 43200},
                              {107, "Monte Alto", 36000}};
    for (const Day& d : days) {
        ServicesFixture f({}, {}, 21);
        f.lib->Global_ProbabilitaSoppressione = 10000;
        f.lib->Global_Puntualita = 120;
        const Start s = sevenOClock(d.d, d.m, d.y);
        f.lib->Inzializza_Orario(s.at, s.midnight);
        ASSERT_FALSE(anyCancellation(f.lib->callRecorder()));
        for (const Origin& o : origins) {
            const qint64 dep = planned(*f.lib, o.train, o.station, "Orario_partenza").toLongLong();
            const bool rebased = dep == s.midnight + o.departure;
            EXPECT_EQ(rebased, d.running.count(o.train) > 0) << o.train << " on " << d.d << "/" << d.m;
            if (!rebased) {
                EXPECT_EQ(dep, o.departure) << o.train << " on " << d.d << "/" << d.m;
            }
        }
    }
}

TEST(TimetableInit, TheSameSeedGivesTheSameDay) {
    auto day = [](std::uint64_t seed) {
        ServicesFixture f({}, {}, seed);
        f.lib->Global_ProbabilitaSoppressione = 3;
        f.lib->Global_Puntualita = 300;
        const Start s = sevenOClock(10, 3, 2026);
        f.lib->Inzializza_Orario(s.at, s.midnight);
        return std::make_pair(dumpLine(*f.lib), f.lib->callRecorder().texts());
    };
    const auto a = day(77), b = day(77), c = day(78);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.first, c.first);
}

TEST(TimetableInit, AFailureHalfWayLeavesTheLineAsItWas) {
    // The line refuses to re-time train 105, after earlier trains were written.
    ServicesFixture f(QStringLiteral("CREATE TRIGGER refuse_105 BEFORE UPDATE ON circolazione WHEN NEW.Numero = 105 "
                                     "BEGIN SELECT RAISE(ABORT, 'registro bloccato'); END;"),
                      {}, 5);
    f.lib->Global_ProbabilitaSoppressione = 10000;
    f.lib->Global_Puntualita = 60;
    const QString before = dumpLine(*f.lib);
    const Start s = sevenOClock(10, 3, 2026);
    int last = -1;
    try {
        f.lib->Inzializza_Orario(s.at, s.midnight, [&](int p) { last = p; });
        ADD_FAILURE() << "the initialisation went through";
    } catch (const orv::db::DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("registro bloccato"))) << e.what();
    }
    EXPECT_EQ(dumpLine(*f.lib), before);
    EXPECT_TRUE(f.lib->callRecorder().calls.empty());
    EXPECT_LT(last, 100);
    EXPECT_EQ(f.lib->DLLCN2().transactionDepth(), 0);

    // Once the line accepts it, the same object initialises the day.
    f.lib->DLLCN2().exec(QStringLiteral("DROP TRIGGER refuse_105"));
    f.lib->Inzializza_Orario(s.at, s.midnight);
    EXPECT_EQ(field(*f.lib, "Stato", 101).toString(), QStringLiteral("15 30"));
}
