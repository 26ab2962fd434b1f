// A whole day of the demo timetable with disturbances as often as the
// settings allow: route automation and the standard DM still account for
// every train.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <set>

#include "app/Headless.h"
#include "support/DemoCopy.h"

using namespace orv;

TEST(HeadlessDay, AWholeDayOfDisturbancesAccountsForEveryTrain) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 04:00");
    o.durationS = 24 * 3600;
    o.seed = 1;
    o.autoroute = true;
    o.probabilitaGuasti = 100;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();

    // Disturbances of several kinds came and went.
    const QJsonArray disturbi = report.value(QStringLiteral("disturbi")).toArray();
    std::set<int> kinds;
    for (const QJsonValue& v : disturbi) {
        const QJsonObject d = v.toObject();
        kinds.insert(d.value(QStringLiteral("tipo")).toInt());
        EXPECT_FALSE(d.value(QStringLiteral("inizio")).toString().isEmpty());
    }
    EXPECT_GE(disturbi.size(), 5);
    EXPECT_GE(kinds.size(), 3u);
    for (int i = 0; i + 1 < disturbi.size(); ++i)   // one at a time: each ended before the next
        EXPECT_TRUE(disturbi[i].toObject().value(QStringLiteral("fine")).isString()) << i;

    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    const QStringList done{QStringLiteral("passato"), QStringLiteral("partito"), QStringLiteral("arrivato"),
                           QStringLiteral("soppresso")};
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        if (t.value(QStringLiteral("ora")).toString() < QLatin1String("04:00:00")) continue;   // after midnight
        EXPECT_TRUE(done.contains(t.value(QStringLiteral("esito")).toString()))
            << t.value(QStringLiteral("numero")).toInt() << " due " << t.value(QStringLiteral("ora")).toString().toStdString()
            << ": " << t.value(QStringLiteral("esito")).toString().toStdString();
    }
    EXPECT_TRUE(report.value(QStringLiteral("blocco")).toArray().isEmpty());
}
