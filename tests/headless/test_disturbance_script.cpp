// Disturbances in a headless run: the script line that forces one, the
// run's own probability, the report's list and the standard DM's answers.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "app/Headless.h"
#include "app/Script.h"
#include "db/Database.h"
#include "support/DemoCopy.h"
#include "support/ScriptRefusal.h"

using namespace orv;
using orv::test::DemoCopy;

TEST(DisturbanceScript, LinesAndTheirValuesAsWritten) {
    Script s;
    QString why;
    ASSERT_TRUE(Script::parse(QStringLiteral("07:10 disturbance 2\n07:11 disturbance 7 3\n"), &s, &why))
        << why.toStdString();
    ASSERT_EQ(s.actions.size(), 2u);
    EXPECT_EQ(s.actions[0].kind, ScriptAction::Kind::Order);
    EXPECT_EQ(s.actions[0].values, QStringList{"2"});
    EXPECT_EQ(s.actions[1].values, (QStringList{"7", "3"}));
    EXPECT_EQ(s.actions[1].text(), "disturbance 7 3");
    for (const char* line : {"07:00 disturbance", "07:00 disturbance 0", "07:00 disturbance 10", "07:00 disturbance x",
                             "07:00 disturbance 1 a", "07:00 disturbance 1 2 3"})
        orv::test::expectRefusedAsLine3(line, "'disturbance' takes");
}

namespace {
QStringList actionsOf(const QJsonObject& report) {
    QStringList out;
    for (const auto& a : report.value(QStringLiteral("azioni_dm")).toArray())
        out << a.toObject().value(QStringLiteral("ora")).toString() + QLatin1Char(' ') +
                   a.toObject().value(QStringLiteral("azione")).toString();
    return out;
}
}  // namespace

// Valderio refuses trains for a while, later the block towards it fails:
// the standard DM acknowledges and sends no train that way until it is told
// to send them freely again and until the block is repaired; the report
// lists both disturbances with their start and end. The run's own
// probability (0 here) does not stay in the station file.
TEST(DisturbanceScript, TheStandardDmHoldsTrainsForANeighbourThatRefusesThem) {
    DemoCopy demo;
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 4 * 3600;
    o.seed = 3;
    o.autoroute = true;
    o.probabilitaGuasti = 0;
    o.script = demo.write("disturbances.txt", QStringLiteral("07:02 disturbance 7 3\n"
                                                             "08:00 disturbance 1 3\n"
                                                             "08:01 disturbance 6 5\n"));
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    EXPECT_EQ(report.value(QStringLiteral("probabilita_guasti")).toInt(), 0);
    EXPECT_EQ(
        db::Connection::open(demo.station)->scalar(QStringLiteral("SELECT ProbabilitaGuasti FROM proprieta")).toInt(),
        5);

    QStringList esiti;
    for (const auto& a : report.value(QStringLiteral("azioni")).toArray())
        esiti << a.toObject().value(QStringLiteral("esito")).toString();
    ASSERT_EQ(esiti.size(), 3);
    EXPECT_EQ(esiti[0], QStringLiteral("avviato: divieto invio treni"));
    EXPECT_EQ(esiti[1], QStringLiteral("avviato: guasto blocco"));
    EXPECT_TRUE(esiti[2].startsWith(QStringLiteral("rifiutato: accesso 5 inesistente"))) << esiti[2].toStdString();

    const QJsonArray disturbi = report.value(QStringLiteral("disturbi")).toArray();
    ASSERT_EQ(disturbi.size(), 2) << QJsonDocument(disturbi).toJson().toStdString();
    const QJsonObject refusal = disturbi[0].toObject();
    EXPECT_EQ(refusal.value(QStringLiteral("tipo")).toInt(), 7);
    EXPECT_EQ(refusal.value(QStringLiteral("accesso")).toInt(), 3);
    EXPECT_EQ(refusal.value(QStringLiteral("inizio")).toString(), QStringLiteral("07:02:00"));
    EXPECT_EQ(refusal.value(QStringLiteral("parametri")).toObject().value(QStringLiteral("stazione_vicina")).toString(),
              QStringLiteral("Valderio"));
    const QJsonObject block = disturbi[1].toObject();
    EXPECT_EQ(block.value(QStringLiteral("tipo")).toInt(), 1);
    EXPECT_EQ(block.value(QStringLiteral("inizio")).toString(), QStringLiteral("08:00:00"));
    EXPECT_EQ(block.value(QStringLiteral("parametri")).toObject().value(QStringLiteral("blocco")).toString(),
              QStringLiteral("BCA"));
    // Both end within the run (the refusal within 55 minutes, the block within 150).
    ASSERT_TRUE(refusal.value(QStringLiteral("fine")).isString());
    ASSERT_TRUE(block.value(QStringLiteral("fine")).isString());
    const QString held[][2] = {{QStringLiteral("07:02:00"), refusal.value(QStringLiteral("fine")).toString()},
                               {QStringLiteral("08:00:00"), block.value(QStringLiteral("fine")).toString()}};

    // No train for Valderio left while it was held; some left afterwards.
    auto ln = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    int leftAfter = 0;
    for (const auto& v : report.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        // When it went from the station onto the line.
        QString left;
        const QJsonArray eventi = t.value(QStringLiteral("eventi")).toArray();
        for (int i = 1; i < eventi.size() && left.isEmpty(); ++i)
            if (eventi[i].toObject().value(QStringLiteral("posizione1")).toString() == QLatin1String("L") &&
                eventi[i - 1].toObject().value(QStringLiteral("posizione1")).toString() ==
                    QLatin1String("PdS|Roccaverde"))
                left = eventi[i].toObject().value(QStringLiteral("ora")).toString();
        if (left.isEmpty()) continue;
        const int n = t.value(QStringLiteral("numero")).toInt();
        // Its next station is Valderio: a Valderio row later than its row here.
        const bool toValderio =
            ln->scalar(QStringLiteral("SELECT COUNT(*) FROM circolazione v JOIN circolazione r ON r.Numero = v.Numero "
                                      "WHERE v.Numero = ? AND v.Stazione = 'Valderio' AND r.Stazione = 'Roccaverde' "
                                      "AND COALESCE(v.Orario_arrivo, v.Orario_partenza) > "
                                      "COALESCE(r.Orario_partenza, r.Orario_arrivo)"),
                       {n})
                .toInt() > 0;
        if (!toValderio) continue;
        for (const auto& h : held) EXPECT_FALSE(left >= h[0] && left < h[1]) << n << " left at " << left.toStdString();
        if (left >= held[0][1]) ++leftAfter;
    }
    EXPECT_GT(leftAfter, 0);

    // The calls answered, and what the DM did about them.
    QStringList calls;
    for (const auto& c : report.value(QStringLiteral("telefonate")).toArray()) {
        const QJsonObject t = c.toObject();
        if (t.value(QStringLiteral("chiamante")).toString() == QLatin1String("CS Valderio") ||
            t.value(QStringLiteral("chiamante")).toString() == QLatin1String("Dirigente centrale"))
            calls << t.value(QStringLiteral("testo")).toString() + QStringLiteral(" -> ") +
                         t.value(QStringLiteral("risposta")).toString();
    }
    ASSERT_EQ(calls.size(), 3) << calls.join('\n').toStdString();
    EXPECT_EQ(calls[0], QStringLiteral("Causa guasto tecnico divieto invio treni a Valderio fino a nuovo ordine. -> "
                                       "Inteso divieto invio treni"));
    EXPECT_EQ(calls[1], QStringLiteral("Inviare liberamente treni. -> Inteso divieto invio treni"));
    EXPECT_EQ(calls[2], QStringLiteral("Dispisitivo di blocco 3 riparato. -> OK"));
    const QStringList actions = actionsOf(report);
    EXPECT_TRUE(actions.contains(QStringLiteral("07:02:00 Divieto invio treni a Valderio: partenze trattenute")))
        << actions.join('\n').toStdString();
    EXPECT_TRUE(actions.contains(held[0][1] + QStringLiteral(" Invio treni a Valderio ripreso")))
        << actions.join('\n').toStdString();
    EXPECT_EQ(report.value(QStringLiteral("riepilogo")).toObject().value(QStringLiteral("persi")).toInt(), 0);
}

// Two field objects worn to nothing before the run (the level crossing and
// the track circuit of switch 9, both on the routes towards Castelmarzo):
// the standard DM sends the maintenance worker to each, one after the
// other, and each is as new at the end; the trains over them get through.
TEST(DisturbanceScript, TheStandardDmHasFailedObjectsRepairedOneAtATime) {
    DemoCopy demo;
    {
        const auto st = db::Connection::open(demo.station);
        st->exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID IN (25, 48)"));
    }
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 3 * 3600;
    o.seed = 4;
    o.autoroute = true;
    o.probabilitaGuasti = 0;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();

    QStringList repairs;
    for (const QString& a : actionsOf(report))
        if (a.contains(QStringLiteral("Manutenzione ente"))) repairs << a;
    ASSERT_EQ(repairs.size(), 2) << repairs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(repairs[0].contains(QStringLiteral("Manutenzione ente 25:"))) << repairs[0].toStdString();
    EXPECT_TRUE(repairs[1].contains(QStringLiteral("Manutenzione ente 48:"))) << repairs[1].toStdString();
    // The second starts only once the worker has called about the first.
    QString ended;
    for (const auto& c : report.value(QStringLiteral("telefonate")).toArray())
        if (c.toObject().value(QStringLiteral("testo")).toString() ==
            QStringLiteral("Manutenzione ente 25 (cdb 25) conclusa."))
            ended = c.toObject().value(QStringLiteral("ora")).toString();
    ASSERT_FALSE(ended.isEmpty());
    EXPECT_LE(ended, repairs[1].section(QLatin1Char(' '), 0, 0));

    const auto st = db::Connection::open(demo.station);
    for (int id : {25, 48})
        EXPECT_EQ(st->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id}).toDouble(), 1.0)
            << id;
    const QJsonObject counts =
        report.value(QStringLiteral("riepilogo")).toObject().value(QStringLiteral("conteggi")).toObject();
    EXPECT_EQ(counts.value(QStringLiteral("perso")).toInt(), 0);
    EXPECT_GT(counts.value(QStringLiteral("partito")).toInt() + counts.value(QStringLiteral("passato")).toInt(), 10);
}

// The 48 V supply fails and comes back: both notices shown to the DM are in
// the report's list of notices, as they are in Log.txt.
TEST(DisturbanceScript, TheSupplyNoticesAreListedWithTheOthers) {
    DemoCopy demo;
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 30 * 60;
    o.seed = 5;
    o.probabilitaGuasti = 0;
    o.script = demo.write("supply.txt", QStringLiteral("07:01 disturbance 2\n"));
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    const QJsonArray disturbi = report.value(QStringLiteral("disturbi")).toArray();
    ASSERT_EQ(disturbi.size(), 1);
    ASSERT_FALSE(disturbi[0].toObject().value(QStringLiteral("fine")).isNull());

    QStringList avvisi, listed;
    for (const auto& a : report.value(QStringLiteral("avvisi")).toArray()) {
        const QString ora = a.toObject().value(QStringLiteral("ora")).toString();
        const QString testo = a.toObject().value(QStringLiteral("testo")).toString();
        avvisi << ora.left(5) + QLatin1Char(' ') + testo;
        listed << ora + QLatin1Char(' ') + testo;
    }
    const QString start = disturbi[0].toObject().value(QStringLiteral("inizio")).toString().left(5);
    const QString end = disturbi[0].toObject().value(QStringLiteral("fine")).toString().left(5);
    EXPECT_TRUE(avvisi.contains(start + QStringLiteral(" Allarme Alimentazione: mancanza Corrente Continua a 48 V.")))
        << avvisi.join('\n').toStdString();
    EXPECT_TRUE(avvisi.contains(end + QStringLiteral(" Corrente Continua a 48 V ristabilita.")))
        << avvisi.join('\n').toStdString();
    // Shown once, listed once.
    EXPECT_EQ(listed.removeDuplicates(), 0);
    // And in the list of everything the program said to the operator.
    QStringList said;
    for (const auto& a : report.value(QStringLiteral("operatore")).toArray())
        if (a.toObject().value(QStringLiteral("tipo")).toString() == QLatin1String("avviso"))
            said << a.toObject().value(QStringLiteral("ora")).toString() + QLatin1Char(' ') +
                        a.toObject().value(QStringLiteral("testo")).toString();
    EXPECT_EQ(said, listed);
}
