// The lock-up watch of headless runs, over a line database of a few trains.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/LockupWatch.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"

using namespace orv;

namespace {

struct Line {
    QTemporaryDir dir;
    db::ConnectionPtr c;
    StationContext station;
    QStringList logged;
    std::unique_ptr<LockupWatch> watch;

    Line() {
        const QString file = dir.filePath(QStringLiteral("line.sqlite"));
        orv::test::buildFile(file, QStringLiteral("corvel/schema/line.sql"), QString());
        c = db::Connection::open(file);
        put(2111, "PdS|Roccaverde", "15 0|0", "10 60 3");
        put(60505, "PdS|Roccaverde", "19 0|0", "10 60 5");
        put(90201, "L", "S", "0");
        station = test::stationOver(QStringLiteral("Roccaverde"), nullptr, c, nullptr);
        watch = std::make_unique<LockupWatch>(LockupWatch::Context{&station,
                                                                   [](std::int32_t t) { return QString::number(t); },
                                                                   [this](const QString& text) { logged << text; }});
    }
    void put(int n, const char* p1, const char* p2, const char* stato) {
        c->exec(QStringLiteral("DELETE FROM generalita_treni WHERE Numero = ?"), {n});
        c->exec(
            QStringLiteral("INSERT INTO generalita_treni (Numero, Posizione1, Posizione2, Stato) VALUES (?, ?, ?, ?)"),
            {n, QLatin1String(p1), QLatin1String(p2), QLatin1String(stato)});
    }
    // Runs the watch second by second from `from` to `to`.
    void run(std::int32_t from, std::int32_t to) {
        for (std::int32_t t = from; t <= to; ++t) watch->step(t);
    }
};

}  // namespace

TEST(LockupWatch, AnHourWithTrainsWaitingAndNoneMovingIsALockUp) {
    Line l;
    l.run(1000, 1000 + LockupWatch::kFermo - 120);
    EXPECT_TRUE(l.watch->blocchi().isEmpty());
    l.run(1000 + LockupWatch::kFermo - 119, 1000 + LockupWatch::kFermo + 60);
    ASSERT_EQ(l.watch->blocchi().size(), 1);
    const QJsonObject b = l.watch->blocchi().at(0).toObject();
    EXPECT_EQ(b.value("fermo_dalle").toString(), "1000");
    EXPECT_EQ(b.value("treni").toArray().size(), 2);  // the train on the line is not in the station
    EXPECT_EQ(b.value("treni").toArray().at(1).toObject().value("numero").toInt(), 60505);
    EXPECT_EQ(b.value("cdb").toArray(), (QJsonArray{15, 19}));
    ASSERT_EQ(l.logged.size(), 1);
    EXPECT_TRUE(l.logged.at(0).startsWith("Blocco della circolazione: nessun treno si muove dalle 1000"));
    EXPECT_TRUE(l.logged.at(0).contains("60505 (cdb 19, stato 10 60 5)")) << l.logged.at(0).toStdString();

    // Reported once; when a train moves it is over, and a second stop is a second lock-up.
    l.run(1000 + LockupWatch::kFermo + 61, 1000 + 2 * LockupWatch::kFermo);
    EXPECT_EQ(l.watch->blocchi().size(), 1);
    l.put(2111, "PdS|Roccaverde", "20|15 40|0", "0");
    l.run(1000 + 2 * LockupWatch::kFermo + 1, 1000 + 2 * LockupWatch::kFermo + 120);
    l.put(2111, "PdS|Roccaverde", "20|15 40|0", "10 60 7");
    l.run(1000 + 2 * LockupWatch::kFermo + 121, 1000 + 3 * LockupWatch::kFermo + 300);
    EXPECT_EQ(l.watch->blocchi().size(), 2);
}

TEST(LockupWatch, TrainsThatMoveOrDoNotWaitAreNoLockUp) {
    struct Case {
        const char* what;
        const char* stato2111;
        const char* stato60505;
        bool move;  // 2111 moves every ten minutes
    };
    const Case cases[] = {
        {"dwelling and failed trains wait for nobody", "20 300", "30", false},
        {"a train keeps moving while the other waits", "0", "10 60 5", true},
        {"a failed train holds the others until its repair", "31 900", "10 60 5", false},
    };
    for (const Case& c : cases) {
        Line l;
        l.put(2111, "PdS|Roccaverde", "15 0|0", c.stato2111);
        l.put(60505, "PdS|Roccaverde", "19 0|0", c.stato60505);
        // Within the longest repair and the hour that makes a lock-up.
        for (int step = 0; step < 17; ++step) {
            if (c.move)
                l.put(2111, "PdS|Roccaverde", QStringLiteral("15 %1|0").arg(step * 10).toUtf8().constData(), "0");
            l.run(step * 600 + 1, step * 600 + 600);
        }
        EXPECT_TRUE(l.watch->blocchi().isEmpty()) << c.what;
        EXPECT_TRUE(l.logged.isEmpty()) << c.what;
    }
}

// A failed train that stands longer than any repair takes, with trains
// waiting behind it, is a standstill like any other: reported an hour after
// its repair should have come.
TEST(LockupWatch, AFailedTrainNeverRepairedEndsInALockUp) {
    Line l;
    l.put(2111, "PdS|Roccaverde", "15 0|0", "30");
    l.run(1, LockupWatch::kRiparazioneMassima + LockupWatch::kFermo - 120);
    EXPECT_TRUE(l.watch->blocchi().isEmpty());
    l.run(LockupWatch::kRiparazioneMassima + LockupWatch::kFermo - 119,
          LockupWatch::kRiparazioneMassima + LockupWatch::kFermo + 120);
    ASSERT_EQ(l.watch->blocchi().size(), 1);
    EXPECT_EQ(l.watch->blocchi().at(0).toObject().value("cdb").toArray(), (QJsonArray{15, 19}));
}
