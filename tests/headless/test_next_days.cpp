// A session that outlasts its first day: the next day's trains are prepared
// while it runs, and the report counts each day's trains.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include "app/Headless.h"
#include "db/Database.h"
#include "support/AutomatedRun.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

// Wednesday 04:00 to Thursday 06:30 with route automation: the daily
// regional 2100 (Montecalvo Alto 05:12, stopping at Roccaverde) runs on both
// mornings at the same time, and every train due is accounted for.
TEST(NextDays, ADailyRegionalRunsAgainTheNextMorning) {
    DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = orv::test::runAutomated(demo, "2026-01-07 04:00", 26 * 3600 + 30 * 60, 5);
    ASSERT_FALSE(report.isEmpty());

    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    QStringList days;
    for (const QJsonValue& d : summary.value(QStringLiteral("giorni")).toArray())
        days << d.toObject().value(QStringLiteral("data")).toString();
    EXPECT_EQ(days, (QStringList{QStringLiteral("2026-01-07"), QStringLiteral("2026-01-08")}));

    QHash<QString, QString> regional;  // day -> "time esito"
    QSet<QString> seen;
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        const QString key = QString::number(t.value(QStringLiteral("numero")).toInt()) + QLatin1Char('@') +
                            t.value(QStringLiteral("data")).toString();
        EXPECT_FALSE(seen.contains(key)) << "listed twice: " << key.toStdString();
        seen.insert(key);
        if (t.value(QStringLiteral("numero")).toInt() == 2100)
            regional.insert(t.value(QStringLiteral("data")).toString(),
                            t.value(QStringLiteral("ora")).toString() + QLatin1Char(' ') +
                                t.value(QStringLiteral("esito")).toString());
    }
    ASSERT_EQ(regional.size(), 2) << "2100 on both days";
    EXPECT_TRUE(regional.value(QStringLiteral("2026-01-07")).endsWith(QLatin1String(" partito")));
    EXPECT_TRUE(regional.value(QStringLiteral("2026-01-08")).endsWith(QLatin1String(" partito")));
    EXPECT_EQ(regional.value(QStringLiteral("2026-01-07")).left(8),
              regional.value(QStringLiteral("2026-01-08")).left(8))
        << "due at the same time of day";
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);

    // Its run in the line database is Thursday's, re-timed whole.
    auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    const qint64 thursday = 1767830400;  // 2026-01-08 00:00
    const auto rows =
        line->query(QStringLiteral("SELECT MIN(COALESCE(Orario_partenza, Orario_arrivo)), "
                                   "MAX(COALESCE(Orario_arrivo, Orario_partenza)) FROM circolazione "
                                   "WHERE Numero = 2100"));
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.integer(0, 0), thursday + 5 * 3600 + 12 * 60);
    EXPECT_LT(rows.integer(0, 1), thursday + 12 * 3600);
}

// Monday 5 January 04:00 to Thursday 04:00 with route automation. Tuesday
// is a holiday, so the Monday–Saturday trains do not run that day; on
// Wednesday every train of Monday runs again, the freight trains through
// the loop and the transits without a platform stop included (their runs
// were never registered at a platform, which once held their next runs
// back for good). No run is given up.
TEST(NextDays, EveryDailyTrainRunsOnEachOfItsRunningDays) {
    DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = orv::test::runAutomated(demo, "2026-01-05 04:00", 3 * 86400, 5);
    ASSERT_FALSE(report.isEmpty());

    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    EXPECT_EQ(summary.value(QStringLiteral("conteggi")).toObject().value(QStringLiteral("non_effettuato")).toInt(), 0);
    // Day -> the numbers due here from 04:00, whatever became of them.
    QHash<QString, QSet<int>> due;
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("ora")).toString() < QLatin1String("04:00")) continue;
        due[t.value(QStringLiteral("data")).toString()].insert(t.value(QStringLiteral("numero")).toInt());
    }
    const QSet<int> monday = due.value(QStringLiteral("2026-01-05"));
    const QSet<int> wednesday = due.value(QStringLiteral("2026-01-07"));
    EXPECT_GT(monday.size(), 100);
    EXPECT_EQ(wednesday, monday) << "Monday " << monday.size() << " trains, Wednesday " << wednesday.size();
    // On the holiday only the daily trains and the holiday ones.
    auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    const auto weekdays = line->query(QStringLiteral("SELECT Numero FROM generalita_treni WHERE Giorni LIKE '%eF%'"));
    ASSERT_GT(weekdays.rowCount(), 0);
    for (int r = 0; r < weekdays.rowCount(); ++r) {
        const int n = static_cast<int>(weekdays.integer(r, 0));
        EXPECT_FALSE(due.value(QStringLiteral("2026-01-06")).contains(n)) << n << " does not run on a holiday";
        if (monday.contains(n)) {
            EXPECT_TRUE(wednesday.contains(n)) << n << " runs again on Wednesday";
        }
    }
}
