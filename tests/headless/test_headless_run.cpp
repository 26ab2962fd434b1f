// Headless runs of the demo station inside the test process.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {


struct RunResult {
    int code = -1;
    QJsonObject report;
    QString err;
};

RunResult run(const HeadlessOptions& o) {
    RunResult r;
    QTextStream err(&r.err);
    r.code = runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &r.report);
    return r;
}

HeadlessOptions tenMinutes(const DemoCopy& demo, const QString& script) {
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 600;
    o.seed = 11;
    o.script = script;
    o.autoroute = true;
    return o;
}

const char* kScript =
    "07:01:00 press 01-I\n"
    "+02:00 lever D 3 dx\n"
    "07:03:00 lever D 3 C\n"
    "07:04:00 answer yes\n"
    "07:09:00 cancel 01-I\n"
    "07:30:00 answer no\n";

}  // namespace

TEST(HeadlessRun, TenMinutesOfTheDemoStationGiveTheSameReportTwice) {
    QJsonObject reports[2];
    for (auto& report : reports) {
        DemoCopy demo;
        const RunResult r = run(tenMinutes(demo, demo.write("s.txt", QString::fromUtf8(kScript))));
        ASSERT_EQ(r.code, kHeadlessOk) << r.err.toStdString();
        report = r.report;
    }
    const QJsonObject& r = reports[0];
    EXPECT_EQ(r["stazione"].toString(), "Roccaverde");
    EXPECT_EQ(r["inizio"].toString(), "2026-01-05 07:00:00");
    EXPECT_EQ(r["fine"].toString(), "2026-01-05 07:10:00");
    EXPECT_EQ(r["seme"].toString(), "11");
    EXPECT_TRUE(r["automazione_itinerari"].toBool());
    EXPECT_EQ(r["contatori"]["secondi_simulati"].toInt(), 600);
    EXPECT_EQ(r["contatori"]["letture_treni"].toInt(), 601);
    EXPECT_GT(r["contatori"]["tick"].toInt(), 600);
    EXPECT_TRUE(r["timing"]["wall_ms"].isDouble());
    EXPECT_TRUE(r["treni"].isArray());
    for (const auto& tv : r["treni"].toArray()) {
        const QJsonObject t = tv.toObject();
        EXPECT_GT(t["numero"].toInt(), 0);
        EXPECT_FALSE(t["eventi"].toArray().isEmpty());
        for (const auto& e : t["eventi"].toArray()) EXPECT_EQ(e.toObject()["ora"].toString().size(), 8);
    }
    // Every action due within the ten minutes was played, in time order; the
    // one after the end was not.
    QStringList played;
    for (const auto& av : r["azioni"].toArray()) {
        const QJsonObject a = av.toObject();
        played << a["ora"].toString().left(5) + " " + a["azione"].toString();
    }
    ASSERT_GE(played.size(), 5);
    EXPECT_EQ(played.first(), "07:01 press 01-I");
    EXPECT_TRUE(played.contains("07:02 lever D 3 dx"));
    EXPECT_TRUE(played.contains("07:04 answer yes"));
    EXPECT_TRUE(played.contains("07:09 cancel 01-I"));
    const QJsonArray notPlayed = r["azioni_non_eseguite"].toArray();
    ASSERT_EQ(notPlayed.size(), 1);
    EXPECT_EQ(notPlayed[0].toObject()["riga"].toInt(), 6);
    EXPECT_TRUE(r.contains("giornale"));

    // Apart from the wall-clock figures the two runs agree.
    QJsonObject a = reports[0], b = reports[1];
    a.remove("timing");
    b.remove("timing");
    EXPECT_EQ(QJsonDocument(a).toJson(), QJsonDocument(b).toJson());
}

TEST(HeadlessRun, RefusesWhatCannotBeRun) {
    DemoCopy demo;
    struct Case { const char* what; int code; const char* says; };
    const Case cases[] = {
        {"not a station", kHeadlessStationRefused, "cannot be worked"},
        {"unknown route", kHeadlessBadInput, "line 2: no route button '99-IX'"},
        {"unknown lever", kHeadlessBadInput, "line 1: no lever D 77"},
        {"bad script line", kHeadlessBadInput, "line 1: unknown action"},
    };
    for (const auto& c : cases) {
        HeadlessOptions o = tenMinutes(demo, QString());
        const QString what = QString::fromUtf8(c.what);
        if (what == "not a station") o.station = demo.write("x.sqlite", "not a database");
        if (what == "unknown route") o.script = demo.write("s.txt", "07:01:00 press 01-I\n07:02:00 press 99-IX\n");
        if (what == "unknown lever") o.script = demo.write("s.txt", "07:01:00 lever D 77 dx\n");
        if (what == "bad script line") o.script = demo.write("s.txt", "07:01:00 wave\n");
        const RunResult r = run(o);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
    }
}
