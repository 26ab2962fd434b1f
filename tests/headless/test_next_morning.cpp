// Trains of the next morning taken into the day are re-timed whole.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTextStream>

#include "app/Headless.h"
#include "db/Database.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

TEST(NextMorning, ATrainOfTomorrowIsRetimedWholeOrNotAtAll) {
    DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-07 04:00");
    o.durationS = 60;
    o.seed = 101;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();

    // Raw timetable times are seconds of a day; re-timed ones are time stamps
    // of the session's days. No train may hold both.
    auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    const qint64 day = 86400;
    const auto mixed = line->query(
        QStringLiteral(
            "SELECT Numero FROM circolazione GROUP BY Numero HAVING "
            "MIN(COALESCE(Orario_partenza, Orario_arrivo)) < ? AND MAX(COALESCE(Orario_partenza, Orario_arrivo)) >= ?"),
        {2 * day, 2 * day});
    QStringList trains;
    for (int r = 0; r < mixed.rowCount(); ++r) trains << mixed.text(r, 0);
    EXPECT_TRUE(trains.isEmpty()) << trains.join(' ').toStdString();

    // The freight train that used to stop for good on track V: it arrives
    // tomorrow morning and leaves after it arrived, the same morning.
    const auto rows =
        line->query(QStringLiteral("SELECT Orario_arrivo, Orario_partenza FROM circolazione "
                                   "WHERE Numero = 60501 AND Stazione = 'Roccaverde'"));
    ASSERT_EQ(rows.rowCount(), 1);
    const qint64 arr = rows.integer(0, 0), dep = rows.integer(0, 1);
    const qint64 tomorrow = line->scalar(QStringLiteral("SELECT MAX(Orario_partenza) FROM circolazione")).toLongLong();
    EXPECT_GT(arr, 2 * day);
    EXPECT_GT(dep, arr);
    EXPECT_LT(dep - arr, 3600);
    EXPECT_LE(dep, tomorrow);
}
