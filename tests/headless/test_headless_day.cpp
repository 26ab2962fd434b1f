// The demo timetable at Roccaverde, headless: a whole day with route
// automation and the standard DM, and one whose morning is worked by hand.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "support/AutomatedRun.h"
#include "support/DayReport.h"
#include "support/DemoCopy.h"

using namespace orv;

// A Monday of the demo timetable from 04:00 to 04:00 with route automation
// and the standard DM: no train is lost, no train is left waiting in the
// station or on the line for hours (which is what a deadlock looks like),
// failed trains are rescued.
TEST(HeadlessDay, AWholeDayWithRouteAutomationAccountsForEveryTrain) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = orv::test::runAutomated(demo, "2026-01-05 04:00", 24 * 3600, 5);
    ASSERT_FALSE(report.isEmpty());

    EXPECT_TRUE(report.value(QStringLiteral("dm_automatico")).toBool());
    const QJsonObject summary = report.value(QStringLiteral("riepilogo")).toObject();
    const QJsonObject counts = summary.value(QStringLiteral("conteggi")).toObject();
    // Some hundred and thirty trains are due at Roccaverde on a working day.
    EXPECT_GE(summary.value(QStringLiteral("treni_previsti")).toInt(), 120);
    EXPECT_EQ(summary.value(QStringLiteral("persi")).toInt(), 0);
    // A train due before midnight has come and gone (or ended its run here,
    // or was cancelled) by 04:00.
    orv::test::expectTheDayDone(summary);
    EXPECT_GE(counts.value(QStringLiteral("passato")).toInt(), 15);
    EXPECT_GE(counts.value(QStringLiteral("partito")).toInt(), 50);
    EXPECT_GE(counts.value(QStringLiteral("arrivato")).toInt(), 15);
    // Every failed train due here was rescued; the DM answered the calls.
    EXPECT_EQ(counts.value(QStringLiteral("guasti_soccorsi")).toInt(), counts.value(QStringLiteral("guasti")).toInt());
    EXPECT_FALSE(report.value(QStringLiteral("telefonate")).toArray().isEmpty());
}

namespace {
int secondsOf(const QString& hhmmss) {
    const QStringList p = hhmmss.split(QLatin1Char(':'));
    return p.value(0).toInt() * 3600 + p.value(1).toInt() * 60 + p.value(2).toInt();
}
}  // namespace

// The same Monday without route automation: the DM works the morning by hand
// at the desk and the telephone (tests/headless/morning-by-hand.txt), then
// nobody works the station for the rest of the day and the trains wait at the
// signals. The day starts at 07:15: the trains due around 07:00 would meet
// the start on their way in, in an order that changes with the seed.
TEST(HeadlessDay, AMorningHourWorkedByHandAtTheDeskAndTheTelephone) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:15");
    o.durationS = 24 * 3600;
    o.seed = 5;
    o.script = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/headless/morning-by-hand.txt");
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    const QJsonObject& r = report;

    // The day ran to its end with nobody at the desk but the script.
    EXPECT_FALSE(r.contains("interrotto"));
    EXPECT_EQ(r["fine"].toString(), "2026-01-06 07:15:00");
    EXPECT_EQ(r["contatori"]["secondi_simulati"].toInt(), 86400);
    EXPECT_FALSE(r["automazione_itinerari"].toBool());
    EXPECT_FALSE(r["dm_automatico"].toBool());
    EXPECT_TRUE(r["azioni_non_eseguite"].toArray().isEmpty());

    // The trains due in the hand-worked hour came and went, or ended their
    // run here (or were cancelled): none is on its way or lost.
    const int due = orv::test::expectTrainsDone(r["riepilogo"].toObject(), [](const QString& ora) {
        return ora >= QLatin1String("07:15:00") && ora <= QLatin1String("07:52:00");
    });
    EXPECT_GE(due, 5);  // 4203, 2104, 9701, 6303, 4202

    // Every route the DM wanted was set. A refused press is repeated a little
    // later, so the presses of one route no more than five minutes apart are
    // one request: one of them registered.
    QMap<QString, QList<QJsonObject>> presses;  // "press 01-I" -> its releases
    for (const QJsonValue& v : r["azioni"].toArray()) {
        if (v["azione"].toString().startsWith(QLatin1String("press ")) &&
            v["esito"].toString().startsWith(QLatin1String("rilasciato")))
            presses[v["azione"].toString()].append(v.toObject());
    }
    ASSERT_EQ(presses.size(), 7);  // the script's seven routes
    for (auto it = presses.begin(); it != presses.end(); ++it) {
        QList<QJsonObject> list = it.value();
        std::stable_sort(list.begin(), list.end(), [](const QJsonObject& x, const QJsonObject& y) {
            return x["ora"].toString() < y["ora"].toString();
        });
        QString from;
        bool registered = false;
        int last = -1;
        const auto requestDone = [&] {
            EXPECT_TRUE(registered) << it.key().toStdString() << " from " << from.toStdString();
        };
        for (const QJsonObject& a : list) {
            const QString ora = a["ora"].toString();
            if (last >= 0 && secondsOf(ora) - last > 300) {
                requestDone();
                registered = false;
                from.clear();
            }
            if (from.isEmpty()) from = ora;
            registered = registered || a["esito"].toString() == QLatin1String("rilasciato: registrato");
            last = secondsOf(ora);
        }
        requestDone();
    }

    // The central controller's reply came at once and was answered; the
    // drivers held at red signals were told to wait; no call of the hour was
    // left unanswered.
    int asked = 0;
    for (const QJsonValue& v : r["azioni"].toArray()) {
        if (!v["azione"].toString().startsWith(QLatin1String("phone call Dirigente Centrale"))) continue;
        ++asked;
        EXPECT_TRUE(v["esito"].toString().startsWith(QLatin1String("inviato: risposta \"Treno 2104 viaggia con")))
            << v["esito"].toString().toStdString();
    }
    EXPECT_EQ(asked, 1);
    bool reply = false;
    int drivers = 0;
    for (const QJsonValue& v : r["telefonate"].toArray()) {
        const QString chiamante = v["chiamante"].toString();
        const QString risposta = v["risposta"].toString();
        if (chiamante == QLatin1String("Dirigente Centrale") &&
            v["testo"].toString().startsWith(QLatin1String("Treno 2104 viaggia con")))
            reply = risposta == QLatin1String("OK");
        if (v["ora"].toString() > QLatin1String("08:10:00")) continue;
        EXPECT_FALSE(v["risposta"].isNull()) << v["ora"].toString().toStdString() << " " << chiamante.toStdString()
                                             << ": " << v["testo"].toString().toStdString();
        if (chiamante.startsWith(QLatin1String("PdM ")) && v["tipo"].toString() == QLatin1String("Attesa segnale") &&
            risposta == QLatin1String("Attendere 10 minuti"))
            ++drivers;
    }
    EXPECT_TRUE(reply);
    EXPECT_GE(drivers, 1);
}

// Seed 2 of the demo Monday used to lock up at the single line to Valderio
// towards 11:00: TEC 60505 for Valderio stood on track V, the one track long
// enough for TC 90201, when 90201 was let onto the line; 90201 stood at the
// home signal holding the line and the trains on the other tracks waited for
// that line. Until noon now: no lock-up, and trains go both ways over the
// line (its access track circuit 28) in the hours around the old lock-up.
TEST(HeadlessDay, SeedTwoKeepsTheSingleLineMovingThroughTheMorning) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QJsonObject report = orv::test::runAutomated(demo, "2026-01-05 04:00", 8 * 3600, 2);
    ASSERT_FALSE(report.isEmpty());

    EXPECT_TRUE(report.value(QStringLiteral("blocco")).toArray().isEmpty())
        << QJsonDocument(report.value(QStringLiteral("blocco")).toArray()).toJson().toStdString();
    int in = 0, out = 0;
    for (const QJsonValue& v : report.value(QStringLiteral("treni")).toArray()) {
        const QJsonArray events = v.toObject().value(QStringLiteral("eventi")).toArray();
        QString first;  // the first track circuit the train was seen on here
        for (const QJsonValue& e : events) {
            const QString head = e.toObject().value(QStringLiteral("testa")).toString();
            if (first.isEmpty() &&
                e.toObject().value(QStringLiteral("posizione1")).toString().startsWith(QLatin1String("PdS|")))
                first = head;
            if (head != QLatin1String("28") ||
                e.toObject().value(QStringLiteral("ora")).toString() < QLatin1String("10:30:00"))
                continue;
            (first == QLatin1String("28") ? in : out) += 1;
            break;
        }
    }
    EXPECT_GE(in, 1) << "no train came in over the single line after 10:30";
    EXPECT_GE(out, 1) << "no train left over the single line after 10:30";
    // The trains due before 10:30 came and went, or ended their run here
    // (later ones from Valderio may still be held there: the line is busy).
    orv::test::expectTrainsDone(report.value(QStringLiteral("riepilogo")).toObject(),
                                [](const QString& ora) { return ora < QLatin1String("10:30:00"); });
}
