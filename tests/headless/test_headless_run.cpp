// Headless runs of the demo station inside the test process.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "app/Report.h"
#include "corvel/cmdl1.h"
#include "operator/Telephone.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {

// Exit code, report object and error text of one in-process run. The report stays empty unless
// runHeadless fills it.
struct RunResult {
    int code = -1;
    QJsonObject report;
    QString err;
};

// Like the graph tests' helper, but it passes &r.report, so the report comes back as JSON without
// being written to a file.
RunResult run(const HeadlessOptions& o) {
    RunResult r;
    QTextStream err(&r.err);
    r.code = runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &r.report);
    return r;
}

// Ten minutes from 07:00 with seed 11 and route automation. The script path may be empty.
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

// Each of the two runs gets its own fresh demo copy, so the second run does not start from the
// first run's changes.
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
    // 601 train readings for 600 simulated seconds: one more than the seconds. The tick count only
    // has to exceed 600.
    EXPECT_EQ(r["contatori"]["letture_treni"].toInt(), 601);
    EXPECT_GT(r["contatori"]["tick"].toInt(), 600);
    EXPECT_TRUE(r["timing"]["wall_ms"].isDouble());
    EXPECT_TRUE(r["treni"].isArray());
    for (const auto& tv : r["treni"].toArray()) {
        const QJsonObject t = tv.toObject();
        EXPECT_GT(t["numero"].toInt(), 0);
        EXPECT_FALSE(t["eventi"].toArray().isEmpty());
        // Each event time has 8 characters, as in "07:01:00".
        for (const auto& e : t["eventi"].toArray()) EXPECT_EQ(e.toObject()["ora"].toString().size(), 8);
    }
    // Every action due within the ten minutes was played, in time order; the
    // one after the end was not.
    QStringList played;
    for (const auto& av : r["azioni"].toArray()) {
        const QJsonObject a = av.toObject();
        // left(5) cuts "07:01:00" to "07:01", so actions are matched by hour and minute.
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
    // timing holds wall-clock figures such as wall_ms, which differ between runs. Everything else
    // must match byte for byte once serialised.
    a.remove("timing");
    b.remove("timing");
    EXPECT_EQ(QJsonDocument(a).toJson(), QJsonDocument(b).toJson());
}

// Nobody watches a wall clock in a headless run: the log's "Ora reale"
// is the simulated clock, from the start to the end of the run.
TEST(HeadlessRun, TheLogClockFollowsTheSimulation) {
    DemoCopy demo;
    HeadlessOptions o = tenMinutes(demo, QString());
    // The run lasts from 07:50 to 08:10 simulated time.
    o.start = QStringLiteral("2026-01-05 07:50");
    o.durationS = 20 * 60;
    // A program folder of its own: the log holds this run's lines only.
    QString errText;
    QTextStream err(&errText);
    // demo.dir is passed as the program folder, so Log.txt is written there and read back below.
    ASSERT_EQ(runHeadless(o, demo.dir.path(), err), kHeadlessOk) << errText.toStdString();
    QFile log(demo.dir.filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList times;  // "h.nn" of each line of this run
    // Log lines end in CRLF. Empty pieces, such as the one after the last line, are dropped.
    for (const QString& line : QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(QLatin1String("05/01/26 - Ora reale: "))) << line.toStdString();
        // The second " - " field is "Ora reale: 7.50". Its third space-separated word, index 2,
        // gives "7.50".
        times << line.section(QStringLiteral(" - "), 1, 1).section(QLatin1Char(' '), 2);
    }
    ASSERT_GE(times.size(), 10);
    // These are string comparisons. They hold because every hour in this window is a single digit
    // (7 or 8) and every minute has two digits: "7.50" <= "7.52" <= "8.10".
    EXPECT_GE(times.first(), "7.50");
    EXPECT_LE(times.first(), "7.52");
    QStringList distinct = times;
    distinct.removeDuplicates();
    // At least five distinct minutes show that the logged clock advances with the simulation.
    EXPECT_GE(distinct.size(), 5) << times.join(' ').toStdString();
    EXPECT_LE(times.last(), "8.10");
    EXPECT_GE(times.last(), "8.00");
}

// One demo copy serves all cases. Each case starts from tenMinutes with no script and changes only
// the part it breaks; a later case rewrites s.txt.
TEST(HeadlessRun, RefusesWhatCannotBeRun) {
    DemoCopy demo;
    struct Case {
        const char* what;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"not a station", kHeadlessStationRefused, "cannot be worked"},
        {"unknown route", kHeadlessBadInput, "line 2: no route button '99-IX'"},
        {"unknown lever", kHeadlessBadInput, "line 1: no lever D 77"},
        {"bad script line", kHeadlessBadInput, "line 1: unknown action"},
    };
    for (const auto& c : cases) {
        HeadlessOptions o = tenMinutes(demo, QString());
        const QString what = QString::fromUtf8(c.what);
        // A text file named .sqlite, which the run refuses as a station.
        if (what == "not a station") o.station = demo.write("x.sqlite", "not a database");
        if (what == "unknown route") o.script = demo.write("s.txt", "07:01:00 press 01-I\n07:02:00 press 99-IX\n");
        if (what == "unknown lever") o.script = demo.write("s.txt", "07:01:00 lever D 77 dx\n");
        if (what == "bad script line") o.script = demo.write("s.txt", "07:01:00 wave\n");
        const RunResult r = run(o);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.what << ": " << r.err.toStdString();
    }
}

// The first twenty minutes of the hand-worked morning, twice: with no standard
// DM the report lists what the station telephone heard and the answers the
// script gave, and the same script and seed give the same report.
TEST(HeadlessRun, AHandWorkedMorningGivesTheSameReportTwice) {
    // A hand-worked run: autoroute is left at its default, and the script is read from the source
    // tree, not from the demo copy.
    QJsonObject reports[2];
    for (auto& report : reports) {
        DemoCopy demo;
        HeadlessOptions o;
        o.station = demo.station;
        o.start = QStringLiteral("2026-01-05 07:15");
        o.durationS = 20 * 60;
        o.seed = 5;
        o.script = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/headless/morning-by-hand.txt");
        const RunResult r = run(o);
        ASSERT_EQ(r.code, kHeadlessOk) << r.err.toStdString();
        report = r.report;
    }
    // The last call in the list is the Dirigente Centrale's delay call, answered "OK" ten seconds
    // after it came.
    const QJsonArray calls = reports[0]["telefonate"].toArray();
    ASSERT_FALSE(calls.isEmpty());
    const QJsonObject reply = calls.last().toObject();
    EXPECT_EQ(reply["ora"].toString(), "07:33:00");
    EXPECT_EQ(reply["chiamante"].toString(), "Dirigente Centrale");
    EXPECT_TRUE(reply["testo"].toString().startsWith("Treno 2104 viaggia con"))
        << reply["testo"].toString().toStdString();
    EXPECT_EQ(reply["tipo"].toString(), "Ritardo");
    EXPECT_EQ(reply["risposta"].toString(), "OK");
    EXPECT_EQ(reply["ora_risposta"].toString(), "07:33:10");

    QJsonObject a = reports[0], b = reports[1];
    a.remove("timing");
    b.remove("timing");
    EXPECT_EQ(QJsonDocument(a).toJson(), QJsonDocument(b).toJson());
}

// Calls come and are answered in order; an answer belongs to the oldest
// unanswered call with its words, and a call nobody answered stays null.
TEST(PhoneWatch, ListsEveryCallWithItsTimeAndTheAnswerGiven) {
    // Drives a Telephone directly and polls a PhoneWatch at chosen times. The times written into
    // the rows are the poll times passed in.
    Telephone phone;
    PhoneWatch watch;
    phone.RiceviComunicazione("PdM 2105", "Treno 2105 fermo al segnale 9", "Attesa segnale");
    // A second call while the first is unanswered waits behind it.
    phone.RiceviComunicazione("Dirigente Centrale", "Treno 2104 viaggia con + 3.", "Ritardo");  // waits behind
    // Both waiting calls are recorded with this poll's time, 08:00:00.
    watch.poll(phone, "08:00:00");
    // The first answer goes to the oldest unanswered call, 2105's, and is stamped 08:00:10 at the
    // next poll.
    ASSERT_TRUE(phone.Invia("Attendere 10 minuti"));
    watch.poll(phone, "08:00:10");
    // The same words as the first call make a new row, recorded at 08:04:00.
    phone.RiceviComunicazione("PdM 2105", "Treno 2105 fermo al segnale 9", "Attesa segnale");  // calls again
    watch.poll(phone, "08:04:00");
    // "OK" goes to the Dirigente Centrale's call, now the oldest unanswered, and is stamped
    // 08:05:00: the time of the poll, not of Invia.
    ASSERT_TRUE(phone.Invia("OK"));
    watch.poll(phone, "08:05:00");

    struct Row {
        const char* ora;
        const char* chiamante;
        const char* risposta;
        const char* oraRisposta;
    };
    const Row rows[] = {
        {"08:00:00", "PdM 2105", "Attendere 10 minuti", "08:00:10"},
        {"08:00:00", "Dirigente Centrale", "OK", "08:05:00"},
        {"08:04:00", "PdM 2105", nullptr, nullptr},
    };
    // Three rows, in the order the calls came.
    const QJsonArray calls = watch.calls();
    ASSERT_EQ(calls.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject c = calls[i].toObject();
        EXPECT_EQ(c["ora"].toString(), rows[i].ora) << i;
        EXPECT_EQ(c["chiamante"].toString(), rows[i].chiamante) << i;
        if (rows[i].risposta) {
            EXPECT_EQ(c["risposta"].toString(), rows[i].risposta) << i;
            EXPECT_EQ(c["ora_risposta"].toString(), rows[i].oraRisposta) << i;
        } else {
            // An unanswered call has a null risposta and no ora_risposta key at all.
            EXPECT_TRUE(c["risposta"].isNull()) << i;
            EXPECT_FALSE(c.contains("ora_risposta")) << i;
        }
    }
    EXPECT_EQ(calls[1].toObject()["testo"].toString(), "Treno 2104 viaggia con + 3.");
    EXPECT_EQ(calls[1].toObject()["tipo"].toString(), "Ritardo");
}
