// The later days of a long session: the next window's trains prepared the
// way tomorrow's trains are, one run per train number.
#include <gtest/gtest.h>

#include <algorithm>

#include "ServicesFixture.h"
#include "corvel/SeenLists.h"

using namespace orv::test;

namespace {

// Tuesday 10 March 2026 from 07:00; the first window ends on Wednesday at 05:59.
const std::int32_t kStart = stamp(7, 0, 0, 10, 3, 2026);
const std::int32_t kMidnight = stamp(0, 0, 0, 10, 3, 2026);
const std::int32_t kWindow = kStart + 86400 - 3660;

struct Session {
    ServicesFixture f;
    explicit Session(int q, std::uint64_t seed = 5) : f({}, {}, seed) {
        f.lib->Global_ProbabilitaSoppressione = static_cast<std::int16_t>(q);
        f.lib->Global_Puntualita = 0;
        f.lib->StartTime = kStart;
        f.lib->Inzializza_Orario(kStart, kMidnight);
        f.lib->callRecorder().clear();
    }
    // The train's run is over: back on the line, and seen leaving here.
    void ended(int train) {
        f.lib->DLLCN2().exec(
            QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S', Stato = '0' "
                           "WHERE Numero = ?"),
            {train});
        f.lib->seenLists().append(corvel::SeenLists::Event::Departure, train);
    }
    // Passed through without a platform to register it (the freight loop, a
    // transit track): only seen leaving for the line.
    void leftForLine(int train) {
        f.lib->DLLCN2().exec(
            QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S', Stato = '0' "
                           "WHERE Numero = ?"),
            {train});
        f.lib->noteLeftStation(train);
    }
    qint64 planned(int train, const char* station, const char* column) const {
        return f.lib->DLLCN2()
            .scalar(QStringLiteral("SELECT %1 FROM circolazione WHERE Numero = ? AND Stazione = ?")
                        .arg(QLatin1String(column)),
                    {train, QString::fromLatin1(station)})
            .toLongLong();
    }
};

std::vector<int> numbers(const std::vector<corvel::NextRun>& runs) {
    std::vector<int> out;
    for (const auto& r : runs) out.push_back(r.numero);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A train whose run has ended is re-timed whole onto its next day; one still
// in the station, or due here and never seen, waits; waiting runs are
// prepared once their train's run ends and given up once their departure has
// passed.
TEST(NextRuns, ATrainNumberHoldsOneRunAtATime) {
    Session s(10000);
    const std::int32_t d2 = kMidnight + 86400;
    s.ended(101);  // stood here at the start, has left since
    s.ended(109);
    // 105 still stands at its platform; 102 was due here at 08:30 and never came.
    s.f.lib->DLLCN2().exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Stato = '20' "
                       "WHERE Numero = 105"));
    const std::int32_t at = d2 + 5 * 3600;  // Wednesday 05:00
    const corvel::NextRuns runs = s.f.lib->prepareNextRuns(kWindow, kWindow + 86400, at);
    ASSERT_TRUE(runs.cancelled.empty()) << "seed 5 cancels nothing one time in ten thousand";

    // 110 has no departure from its origin to place it on a day.
    EXPECT_EQ(numbers(runs.prepared), (std::vector<int>{101, 109}));
    // 108 runs Wednesday 05:00 (first window) and Thursday 05:00: its
    // Wednesday run is under way.
    EXPECT_EQ(numbers(runs.waiting), (std::vector<int>{102, 104, 105, 108}));
    // Re-timed whole, each row onto Wednesday, the run's times kept.
    EXPECT_EQ(s.planned(101, "Monte Alto", "Orario_partenza"), d2 + 23400);
    EXPECT_EQ(s.planned(101, "Borgo Tino", "Orario_arrivo"), d2 + 25080);
    EXPECT_EQ(s.planned(101, "Borgo Tino", "Orario_partenza"), d2 + 25320);
    EXPECT_EQ(s.planned(101, "Piana", "Orario_arrivo"), d2 + 27000);
    EXPECT_FALSE(s.f.lib->CercaListaTreni(101, QStringLiteral("Partenza"))) << "its new run has not left yet";
    // Waiting: its Tuesday run untouched.
    EXPECT_EQ(s.planned(105, "Borgo Tino", "Orario_partenza"), kMidnight + 27600);

    // 07:00: 105 and 102 are done (102 went through on a track without
    // platform); 104 (Wednesday 07:20) too; 108 never came here.
    s.ended(105);
    s.leftForLine(102);
    s.ended(104);
    auto again = s.f.lib->prepareWaitingRuns(runs.waiting, d2 + 7 * 3600);
    EXPECT_EQ(numbers(again.prepared), (std::vector<int>{102, 104, 105}));
    EXPECT_EQ(numbers(again.waiting), (std::vector<int>{108}));
    EXPECT_EQ(s.planned(105, "Borgo Tino", "Orario_partenza"), d2 + 27600);
    EXPECT_EQ(s.planned(102, "Piana", "Orario_partenza"), d2 + 28800);

    // Thursday 05:00 has come and 108's Wednesday run never ended: its
    // Thursday run is given up, its rows stay as they were.
    const qint64 before = s.planned(108, "Borgo Tino", "Orario_arrivo");
    again = s.f.lib->prepareWaitingRuns(again.waiting, d2 + 86400 + 5 * 3600);
    EXPECT_EQ(numbers(again.skipped), (std::vector<int>{108}));
    EXPECT_TRUE(again.prepared.empty());
    EXPECT_EQ(s.planned(108, "Borgo Tino", "Orario_arrivo"), before);

    // The run given up did not take place: it has ended, and Friday's run
    // does not wait for the one that never came.
    const auto friday = s.f.lib->prepareNextRuns(kWindow + 86400, kWindow + 2 * 86400, d2 + 86400 + 5 * 3600 + 60);
    const std::vector<int> fridayRuns = numbers(friday.prepared);
    EXPECT_TRUE(std::count(fridayRuns.begin(), fridayRuns.end(), 108)) << "108 runs again on Friday";
    EXPECT_EQ(s.planned(108, "Borgo Tino", "Orario_arrivo"), before + 2 * 86400);
}

// With Q = 1 every regular train is cancelled and every extraordinary one
// runs; the texts are the first day's, "Domani" for a train of the day after
// the preparation, and an extraordinary train is told on its own day.
TEST(NextRuns, CancellationsAndExtraordinaryTrainsAreToldForTheirDay) {
    Session s(1);
    s.ended(50101);
    const std::int32_t d2 = kMidnight + 86400;
    const std::int32_t at = d2 - 1800;  // Tuesday 23:30, preparing Wednesday from midnight
    const corvel::NextRuns runs = s.f.lib->prepareNextRuns(d2, d2 + 86400, at);
    EXPECT_EQ(numbers(runs.prepared), (std::vector<int>{50101}));
    EXPECT_EQ(numbers(runs.cancelled), (std::vector<int>{101, 102, 104, 105, 108, 109}));
    bool told50101 = false;
    for (const auto& m : runs.messages) {
        EXPECT_EQ(m.caller, QStringLiteral("Dirigente centrale"));
        if (m.text.startsWith(QStringLiteral("Oggi effettualsi"))) {
            EXPECT_EQ(m.text, QStringLiteral("Oggi effettualsi treno straodrinario 50101."));
            EXPECT_EQ(m.at, d2);
            told50101 = true;
        } else {
            EXPECT_TRUE(m.text.startsWith(QStringLiteral("Domani il treno "))) << m.text.toStdString();
            EXPECT_TRUE(m.text.endsWith(QStringLiteral(" è soppresso."))) << m.text.toStdString();
            EXPECT_EQ(m.at, at);
        }
    }
    EXPECT_TRUE(told50101);
    EXPECT_TRUE(s.f.lib->callRecorder().calls.empty()) << "the messages are returned, not sent";
    EXPECT_EQ(s.planned(50101, "Borgo Tino", "Orario_arrivo"), d2 + 24900);
}

// The draws come from the object's generator: a fixed seed gives the same
// next day twice.
TEST(NextRuns, AFixedSeedPreparesTheSameNextDay) {
    QString dumps[2];
    for (QString& dump : dumps) {
        Session s(3, 11);
        s.f.lib->Global_Puntualita = 300;
        for (int t : {101, 102, 104, 105, 108, 109, 110, 50101}) s.ended(t);
        s.f.lib->prepareNextRuns(kWindow, kWindow + 86400, kMidnight + 86400 + 5 * 3600);
        dump = dumpLine(*s.f.lib);
    }
    EXPECT_EQ(dumps[0], dumps[1]);
}
