// Four hours of the demo timetable at Roccaverde, headless, with route
// automation and the standard DM: every train due is accounted for and
// trains arrive and leave.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/Headless.h"

using namespace orv;

TEST(HeadlessDay, FourMorningHoursWithRouteAutomationLoseNoTrain) {
    QTemporaryDir dir;
    const QDir db(QStringLiteral(ORVANTA_RUN_DIR "/DB"));
    for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
        ASSERT_TRUE(QFile::copy(db.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))));
    HeadlessOptions o;
    o.station = dir.filePath(QStringLiteral("Roccaverde.sqlite"));
    o.start = QStringLiteral("2026-01-05 06:00");
    o.durationS = 4 * 3600;
    o.seed = 5;
    o.autoroute = true;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();

    EXPECT_TRUE(report.value(QStringLiteral("dm_automatico")).toBool());
    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    const QJsonObject counts = summary.value(QStringLiteral("conteggi")).toObject();
    // The timetable brings some thirty trains to Roccaverde between 06:00 and 10:00.
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 25);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray())
        EXPECT_NE(v.toObject().value(QStringLiteral("esito")).toString(), QStringLiteral("perso"))
            << v.toObject().value(QStringLiteral("numero")).toInt();
    const int arrived = counts.value(QStringLiteral("arrivato")).toInt() + counts.value(QStringLiteral("passato")).toInt() +
                        counts.value(QStringLiteral("partito")).toInt();
    const int left = counts.value(QStringLiteral("partito")).toInt() + counts.value(QStringLiteral("passato")).toInt();
    EXPECT_GE(arrived, 15);
    EXPECT_GE(left, 10);
    EXPECT_GE(counts.value(QStringLiteral("passato")).toInt(), 2);
    // Every failed train due here was rescued; the DM answered the calls.
    EXPECT_EQ(counts.value(QStringLiteral("guasti_soccorsi")).toInt(), counts.value(QStringLiteral("guasti")).toInt());
    EXPECT_FALSE(report.value(QStringLiteral("telefonate")).toArray().isEmpty());
}
