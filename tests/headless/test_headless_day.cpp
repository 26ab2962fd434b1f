// The demo timetable at Roccaverde, headless, with route automation and
// the standard DM.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "support/DemoCopy.h"

using namespace orv;

// A Monday of the demo timetable from 04:00 to 04:00 with route automation
// and the standard DM: no train is lost, no train is left waiting in the
// station or on the line for hours (which is what a deadlock looks like),
// failed trains are rescued.
TEST(HeadlessDay, AWholeDayWithRouteAutomationAccountsForEveryTrain) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 04:00");
    o.durationS = 24 * 3600;
    o.seed = 5;
    o.autoroute = true;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();

    EXPECT_TRUE(report.value(QStringLiteral("dm_automatico")).toBool());
    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    const QJsonObject counts = summary.value(QStringLiteral("conteggi")).toObject();
    // Some hundred and thirty trains are due at Roccaverde on a working day.
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    // A train due before midnight has come and gone (or ended its run here,
    // or was cancelled) by 04:00.
    const QStringList done{QStringLiteral("passato"), QStringLiteral("partito"), QStringLiteral("arrivato"),
                           QStringLiteral("soppresso")};
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("ora")).toString() < QLatin1String("04:00:00")) continue;   // after midnight
        EXPECT_TRUE(done.contains(t.value(QStringLiteral("esito")).toString()))
            << t.value(QStringLiteral("numero")).toInt() << " due " << t.value(QStringLiteral("ora")).toString().toStdString()
            << ": " << t.value(QStringLiteral("esito")).toString().toStdString();
    }
    EXPECT_GE(counts.value(QStringLiteral("passato")).toInt(), 15);
    EXPECT_GE(counts.value(QStringLiteral("partito")).toInt(), 50);
    EXPECT_GE(counts.value(QStringLiteral("arrivato")).toInt(), 15);
    // Every failed train due here was rescued; the DM answered the calls.
    EXPECT_EQ(counts.value(QStringLiteral("guasti_soccorsi")).toInt(), counts.value(QStringLiteral("guasti")).toInt());
    EXPECT_FALSE(report.value(QStringLiteral("telefonate")).toArray().isEmpty());
}
