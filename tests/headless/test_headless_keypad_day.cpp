// The demo timetable at the keypad variant of Roccaverde (no route
// buttons: the station is worked from the route keypad), headless, with
// route automation and the standard DM: the same day as the desk station's.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "support/AutomatedRun.h"
#include "support/DayReport.h"
#include "support/DemoCopy.h"

using namespace orv;

// A Monday from 04:00 to 04:00: no train is lost, none is left waiting in
// the station or on the line for hours, failed trains are rescued. The
// routes through the crossover's switch and over the level crossing are set
// in keypad mode too.
TEST(HeadlessDay, AWholeDayOfTheKeypadStationAccountsForEveryTrain) {
    const orv::test::DemoCopy demo("Roccaverde_Tabulatore.sqlite");
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = orv::test::runAutomated(demo, "2026-01-05 04:00", 24 * 3600, 5);
    ASSERT_FALSE(report.isEmpty());

    EXPECT_TRUE(report.value(QStringLiteral("dm_automatico")).toBool());
    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    const QJsonObject counts = summary.value(QStringLiteral("conteggi")).toObject();
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    orv::test::expectTheDayDone(summary);
    EXPECT_GE(counts.value(QStringLiteral("passato")).toInt(), 15);
    EXPECT_GE(counts.value(QStringLiteral("partito")).toInt(), 50);
    EXPECT_GE(counts.value(QStringLiteral("arrivato")).toInt(), 15);
    EXPECT_EQ(counts.value(QStringLiteral("guasti_soccorsi")).toInt(), counts.value(QStringLiteral("guasti")).toInt());
    // The routes the timetable needs were set from the keypad and used:
    // towards Castelmarzo through the crossover's switch, from and towards
    // Valderio over the level crossing. (The crossover turned, I-02, only
    // carries a train moved to platform I by chance; the keypad tests set it.)
    QStringList used;
    for (const QJsonValue& v : report.value(QStringLiteral("giornale")).toArray())
        if (v.toObject().value(QStringLiteral("esito")).toString() == QLatin1String("liberato"))
            used << v.toObject().value(QStringLiteral("etichetta")).toString();
    for (const char* route : {"II-02", "03-II", "I-03"}) EXPECT_TRUE(used.contains(QLatin1String(route))) << route;
}
