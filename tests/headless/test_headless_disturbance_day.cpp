// Whole days of the demo timetable with disturbances: one with a
// disturbance of every kind brought in by the script, worked by route
// automation and the standard DM to the last train; one with disturbances
// as often as the settings allow, where every train's fate is explained.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>
#include <set>

#include "app/Headless.h"
#include "support/DayReport.h"
#include "support/DemoCopy.h"

using namespace orv;

namespace {

QJsonObject runDay(const orv::test::DemoCopy& demo, unsigned long long seed, std::optional<int> probabilita,
                   const QString& script) {
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 04:00");
    o.durationS = 24 * 3600;
    o.seed = seed;
    o.autoroute = true;
    o.probabilitaGuasti = probabilita;
    o.script = script;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    EXPECT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    return report;
}

// One at a time: each disturbance but the last has ended.
void expectOneAtATime(const QJsonArray& disturbi) {
    for (int i = 0; i + 1 < disturbi.size(); ++i)
        EXPECT_TRUE(disturbi[i].toObject().value(QStringLiteral("fine")).isString()) << i;
}

}  // namespace

// Every kind of disturbance in one day, the block towards the single line
// to Valderio and the works on the double line included: no train is lost
// or left waiting, every train due before midnight has come and gone.
TEST(HeadlessDay, ADayWithEveryKindOfDisturbanceAccountsForEveryTrain) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QString script = demo.write("disturbances.txt", QStringLiteral("05:30 disturbance 2\n"
                                                                         "06:30 disturbance 3\n"
                                                                         "07:30 disturbance 4\n"
                                                                         "08:30 disturbance 7 3\n"
                                                                         "09:30 disturbance 1 3\n"
                                                                         "12:00 disturbance 6 2\n"
                                                                         "14:00 disturbance 5\n"
                                                                         "15:00 disturbance 8 1\n"
                                                                         "16:00 disturbance 9\n"
                                                                         "17:00 disturbance 1 1\n"
                                                                         "19:30 disturbance 7 1\n"));
    const QJsonObject report = runDay(demo, 5, std::nullopt, script);
    for (const auto& a : report.value(QStringLiteral("azioni")).toArray())
        EXPECT_TRUE(a.toObject().value(QStringLiteral("esito")).toString().startsWith(QStringLiteral("avviato: ")))
            << a.toObject().value(QStringLiteral("esito")).toString().toStdString();
    const QJsonArray disturbi = report.value(QStringLiteral("disturbi")).toArray();
    std::set<int> kinds;
    for (const QJsonValue& v : disturbi) kinds.insert(v.toObject().value(QStringLiteral("tipo")).toInt());
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    expectOneAtATime(disturbi);

    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    orv::test::expectTheDayDone(summary);
    EXPECT_TRUE(report.value(QStringLiteral("blocco")).toArray().isEmpty());
}

// At ProbabilitaGuasti 100 disturbances come every hour or two, and the
// trains themselves fail every quarter of an hour or so of running (each
// failure costs up to two hours): most trains of the day do not get
// through. The report still accounts for every train: each one due either
// came and went or failed and got help, and every disturbance ended
// before the next began.
TEST(HeadlessDay, AWholeDayAtTheHighestProbabilityExplainsEveryTrain) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = runDay(demo, 1, 100, QString());
    EXPECT_EQ(report.value(QStringLiteral("probabilita_guasti")).toInt(), 100);
    const QJsonArray disturbi = report.value(QStringLiteral("disturbi")).toArray();
    std::set<int> kinds;
    for (const QJsonValue& v : disturbi) kinds.insert(v.toObject().value(QStringLiteral("tipo")).toInt());
    // At 100 a disturbance is drawn one time in 15 at each wait's end:
    // seeds 1 to 8 give 7 to 14 a day, of 4 to 8 kinds (at the demo's own
    // probability the chance is one in thousands: none in a day).
    EXPECT_GE(disturbi.size(), 5);
    EXPECT_GE(kinds.size(), 3u);
    expectOneAtATime(disturbi);

    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    const QJsonObject counts = summary.value(QStringLiteral("conteggi")).toObject();
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(counts.value(QStringLiteral("guasti_soccorsi")).toInt(), counts.value(QStringLiteral("guasti")).toInt());
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        if (orv::test::trainDone(t.value(QStringLiteral("esito")).toString())) continue;
        EXPECT_TRUE(t.value(QStringLiteral("guasto")).toBool() && t.value(QStringLiteral("soccorso")).toBool())
            << t.value(QStringLiteral("numero")).toInt() << ": "
            << t.value(QStringLiteral("esito")).toString().toStdString();
    }
}
