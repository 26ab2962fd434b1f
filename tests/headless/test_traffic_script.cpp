// The traffic menu's commands written in a headless run's script.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include "app/Headless.h"
#include "app/Script.h"
#include "db/Database.h"
#include "support/DemoCopy.h"
#include "support/ScriptRefusal.h"

using namespace orv;
using orv::test::DemoCopy;

// Parsing drops the trailing "#" comment, even an empty one, lowercases the yes/no and on/off
// words ("NO" becomes "no", "ON" becomes "on"), accepts two or three numbers after track, and
// keeps the cause after the train number as one value with its inner space ("CS 01").
TEST(TrafficScript, LinesAndTheirValuesAsWritten) {
    Script s;
    QString why;
    // On failure, why holds the parser's message, which is printed with the assertion.
    ASSERT_TRUE(Script::parse(QStringLiteral("07:10 renumber 4203 4206 NO   # the short working leaves as 4206\n"
                                             "07:11 track 2104 3\n"
                                             "07:11 track 2104 3 2\n"
                                             "07:12 delay-cause 2104 CS 01\n"
                                             "07:13 paddle 18 #\n"
                                             "07:14 ssi ON\n"),
                              &s, &why))
        << why.toStdString();
    ASSERT_EQ(s.actions.size(), 6u);
    for (const auto& a : s.actions) EXPECT_EQ(a.kind, ScriptAction::Kind::Traffic);
    EXPECT_EQ(s.actions[0].text(), "renumber 4203 4206 no");
    EXPECT_EQ(s.actions[2].values, (QStringList{"2104", "3", "2"}));
    EXPECT_EQ(s.actions[3].values, (QStringList{"2104", "CS 01"}));
    EXPECT_EQ(s.actions[4].text(), "paddle 18");
    EXPECT_EQ(s.actions[5].values, QStringList{"on"});
}

// Each line breaks one command's form: too few or too many values, a non-numeric value where a
// number is expected, or a word other than yes/no or on/off.
TEST(TrafficScript, AMalformedLineIsRefusedWithItsNumber) {
    struct Case {
        const char* line;
        const char* why;
    };
    const Case cases[] = {
        {"07:00 renumber 4203 4206", "'renumber' takes"},
        {"07:00 renumber 4203 x4206 no", "'renumber' takes"},
        {"07:00 renumber 4203 4206 maybe", "'renumber' takes"},
        {"07:00 track 2104", "'track' takes"},
        {"07:00 track due 3", "'track' takes"},
        {"07:00 track 2104 3 2 1", "'track' takes"},
        {"07:00 delay-cause 2104", "'delay-cause' takes"},
        {"07:00 delay-cause treno CS01", "'delay-cause' takes"},
        {"07:00 paddle", "'paddle' takes"},
        {"07:00 paddle IV", "'paddle' takes"},
        {"07:00 ssi", "'ssi' takes on or off"},
        {"07:00 ssi maybe", "'ssi' takes on or off"},
    };
    for (const Case& c : cases) orv::test::expectRefusedAsLine3(c.line, c.why);
}

// A full headless run over a copy of the demo: the script's six lines come back in the report's
// "azioni" array, one entry each and in order, with the outcome under "esito".
TEST(TrafficScript, AHeadlessRunCarriesTheCommandsOutAndReportsRefusals) {
    DemoCopy demo;
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 90;
    o.seed = 4;
    o.script = demo.write("traffic.txt",
                          QStringLiteral("+00:01 answer yes                     # for a later question: kept for it\n"
                                         "+00:05 delay-cause 60503 CS 01\n"
                                         "+00:06 delay-cause 99999 CS 01\n"
                                         "+00:07 track 2104 3\n"
                                         "+00:08 renumber 1 2 no\n"
                                         "+00:09 paddle 18\n"));
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    // Refused commands do not fail the run: runHeadless still returns kHeadlessOk, and err only
    // explains an unexpected failure.
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    QStringList esiti;
    for (const auto& a : report.value(QStringLiteral("azioni")).toArray())
        esiti << a.toObject().value(QStringLiteral("esito")).toString();
    ASSERT_EQ(esiti.size(), 6) << esiti.join('\n').toStdString();
    // Index 0, the early answer, is kept for a later question and its outcome is not checked here.
    EXPECT_EQ(esiti[1], QStringLiteral("eseguito"));
    // An unknown train number is refused with the operator's message rather than stopping the
    // script.
    EXPECT_EQ(esiti[2], QStringLiteral("rifiutato: Operazione annullata. Non esiste treno con numero 99999."));
    EXPECT_EQ(esiti[3], QStringLiteral("eseguito"));
    EXPECT_EQ(esiti[4], QStringLiteral("rifiutato: Operazione annullata. Non esiste treno con numero 1."));
    // The paddle command reports how many trains it dismissed, none here.
    EXPECT_EQ(esiti[5], QStringLiteral("treni licenziati: 0"));

    // The delay cause reaches the line database row of train 60503 exactly as written, inner space
    // included.
    auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    EXPECT_EQ(
        line->scalar(QStringLiteral("SELECT Causa_ritardo FROM generalita_treni WHERE Numero = 60503")).toString(),
        QStringLiteral("CS 01"));
    // The change of track was told on the notice line and in the questions asked.
    int asked = 0;
    // Each operator message starting with the new-track question adds one, since the bool from
    // startsWith converts to 0 or 1.
    for (const auto& m : report.value(QStringLiteral("operatore")).toArray())
        asked += m.toObject()
                     .value(QStringLiteral("testo"))
                     .toString()
                     .startsWith(QStringLiteral("Indicare il nuovo binario"));
    EXPECT_EQ(asked, 1);
}
