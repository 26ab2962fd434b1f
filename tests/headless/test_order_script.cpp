// The maintenance crew and the written orders M 40 in a headless run's script.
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

// The four lines read as four Order actions, whichever keyword they use; each action's values keep
// the text as the parser splits it, not as it was typed.
TEST(OrderScript, LinesAndTheirValuesAsWritten) {
    Script s;
    QString why;
    ASSERT_TRUE(Script::parse(QStringLiteral("07:10 maintenance 24\n"
                                             "07:11 maintenance Segnale alto 1 lanterna 3\n"
                                             "07:12 m40 dbBa 2101 | 4 / 5 / Borgo Tino | 10\n"
                                             "07:13 m40 BanBa 2101\n"),
                              &s, &why))
        << why.toStdString();
    ASSERT_EQ(s.actions.size(), 4u);
    for (const auto& a : s.actions) EXPECT_EQ(a.kind, ScriptAction::Kind::Order);
    EXPECT_EQ(s.actions[0].values, QStringList{"24"});
    // The last word is split off as the count and every word before it stays one name, so the
    // digit "1" inside the name is not taken as the count.
    EXPECT_EQ(s.actions[1].values, (QStringList{"Segnale alto 1 lanterna", "3"}));
    // Each '|' starts a new prescription, and the blanks around '/' inside one are dropped, while
    // the blank inside the place name "Borgo Tino" stays.
    EXPECT_EQ(s.actions[2].values, (QStringList{"dbBa", "2101", "4/5/Borgo Tino", "10"}));
    // text() joins the prescriptions again with " | ", so the written form comes back in its
    // normalised spacing.
    EXPECT_EQ(s.actions[2].text(), "m40 dbBa 2101 | 4/5/Borgo Tino | 10");
    // An order with no prescriptions gives back only the form and the train, with no trailing
    // separator.
    EXPECT_EQ(s.actions[3].text(), "m40 BanBa 2101");
}

TEST(OrderScript, AMalformedLineIsRefusedWithItsNumber) {
    struct Case {
        const char* line;
        const char* why;
    };
    // Refused shapes: maintenance with no value or with a word as its count, m40 without a train,
    // with the form "M41", with a word for the train, with prescription 30, and with five
    // slash-separated parts.
    const Case cases[] = {
        {"07:00 maintenance", "'maintenance' takes"},
        {"07:00 maintenance Cdb dodici", "'maintenance' takes"},
        {"07:00 m40 dbBa", "'m40' takes"},
        {"07:00 m40 M41 2101 | 10", "'m40' takes"},
        {"07:00 m40 dbBa treno | 10", "'m40' takes"},
        {"07:00 m40 dbBa 2101 | 30", "bad prescription '30'"},
        {"07:00 m40 dbBa 2101 | 4 / 5 / a / b / c", "bad prescription"},
    };
    // The shared helper gets each line together with the text its refusal must contain.
    for (const Case& c : cases) orv::test::expectRefusedAsLine3(c.line, c.why);
}

// The same object is sent for maintenance twice and two orders follow, one for a train that does
// not exist, so each kind of outcome shows up once in the report.
TEST(OrderScript, AHeadlessRunRepairsAnObjectAndDeliversAnOrder) {
    DemoCopy demo;
    int id = 0;
    {
        // This block ends the station connection before the headless run opens the same file.
        auto st = db::Connection::open(demo.station);
        // Set so that the maintenance started by the script can be reported as concluded within
        // the 300-second run, as the check at the end expects.
        st->exec(QStringLiteral("UPDATE proprieta SET DurataGuasti = 60"));
        // Takes the lowest ID among objects whose type begins with "cdb"; that ID is both the
        // maintenance target and the number in the expected messages.
        id = st->scalar(QStringLiteral("SELECT min(ID) FROM enti WHERE Tipo_ente LIKE 'cdb%'")).toInt();
        // A state of 0 leaves the object fully worn, so reading 1.0 after the run shows the repair
        // really took place.
        st->exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = ?"), {id});
    }
    // Takes the lowest train number in the line's timetable, so the last order names a train that
    // exists.
    const int train = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")))
                          ->scalar(QStringLiteral("SELECT min(Numero) FROM generalita_treni"))
                          .toInt();
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 300;
    o.seed = 4;
    // Relative times are minutes and seconds, so the four lines fall 5 to 8 seconds after the
    // start, in this order.
    o.script = demo.write("orders.txt", QStringLiteral("+00:05 maintenance %1\n"
                                                       "+00:06 maintenance %1\n"
                                                       "+00:07 m40 dbBmBcaBTel 99999 | 10\n"
                                                       "+00:08 m40 BanBa %2 | 2 / Roccaverde\n")
                                            .arg(id)
                                            .arg(train));
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    QStringList esiti;
    for (const auto& a : report.value(QStringLiteral("azioni")).toArray())
        esiti << a.toObject().value(QStringLiteral("esito")).toString();
    // Refused actions also report an outcome, so all four lines appear here in script order.
    ASSERT_EQ(esiti.size(), 4) << esiti.join('\n').toStdString();
    EXPECT_TRUE(esiti[0].startsWith(QStringLiteral("Ente numero %1 (cdb %1) posto in manutenzione.").arg(id)))
        << esiti[0].toStdString();
    EXPECT_EQ(esiti[1], QStringLiteral("Impossibile eseguire manutenzione. E' già in corso un intervento di "
                                       "manutenzione all'enteEnte %1 (cdb %1).")
                            .arg(id));
    EXPECT_EQ(esiti[2], QStringLiteral("rifiutato: Operazione annullata. Il treno 99999 non esiste."));
    EXPECT_TRUE(esiti[3].startsWith(QStringLiteral("firmato: consegna in corso"))) << esiti[3].toStdString();

    // Within the run the object is as new, the worker has called and the order was delivered.
    auto st = db::Connection::open(demo.station);
    EXPECT_EQ(st->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id}).toDouble(), 1.0);
    // The whole report is searched because these messages may sit in any part of it; on failure
    // only the "avvisi" part is printed.
    const QString all = QString::fromUtf8(QJsonDocument(report).toJson());
    EXPECT_TRUE(all.contains(QStringLiteral("Manutenzione ente %1 (cdb %1) conclusa.").arg(id)));
    EXPECT_TRUE(all.contains(QStringLiteral("Modulo M40 consegnato al PdM e PdB del treno %1").arg(train)))
        << QJsonDocument(report.value(QStringLiteral("avvisi")).toArray()).toJson().toStdString();
}
