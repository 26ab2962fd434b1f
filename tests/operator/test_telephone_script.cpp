// Telephone lines in the script of a headless run: how they are written,
// how bad ones are refused, and what they do in a run of the demo station.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTextStream>

#include "app/Headless.h"
#include "app/Script.h"
#include "support/DemoCopy.h"
#include "support/ScriptRefusal.h"

using namespace orv;
using orv::test::DemoCopy;

// Besides the time, a phone line holds either an answer, given by its position or its text, or a
// call whose recipient, message and values are separated by pipes.
TEST(TelephoneScript, ReadsAnswersAndCalls) {
    // All five lines are phone actions: an answer by position, an answer by its text, and three
    // calls. The fourth uses upper case, repeated spaces and pipes with no spaces around them. The
    // fifth gives "--" as its message and no values.
    const QString text = QStringLiteral(
        "07:01 phone answer 2\n"
        "07:02 phone answer Attendere 5 minuti\n"
        "07:03 phone call dirigente centrale | Richiesta soccorso per <numero treno> | 2101\n"
        "07:04   PHONE   call  CS <Nome Stazione>|Richiesta ritenzione <Numero primo Treno> per incrociare "
        "<Numero secondo Treno>| Valderio |2102 | 2104\n"
        "07:05 phone call Dirigente Coordinatore Movimento | --\n");
    Script s;
    QString why;
    ASSERT_TRUE(Script::parse(text, &s, &why)) << why.toStdString();
    ASSERT_EQ(s.actions.size(), 5u);
    for (const auto& a : s.actions) EXPECT_EQ(a.kind, ScriptAction::Kind::Phone);
    // The bare 2 becomes an answer position. "Attendere 5 minuti" contains a digit but is not a
    // number, so it is kept whole as the answer text.
    EXPECT_EQ(s.actions[0].phoneAnswerIndex, 2);
    EXPECT_EQ(s.actions[1].phoneAnswer, QStringLiteral("Attendere 5 minuti"));
    // Recipient and placeholder are stored in the spelling the expected strings show, whatever
    // case was typed: "dirigente centrale" becomes "Dirigente Centrale" and "<numero treno>"
    // becomes "<Numero Treno>".
    EXPECT_EQ(s.actions[2].recipient, QStringLiteral("Dirigente Centrale"));
    EXPECT_EQ(s.actions[2].message, QStringLiteral("Richiesta soccorso per <Numero Treno>"));
    EXPECT_EQ(s.actions[2].values, QStringList{QStringLiteral("2101")});
    // The spaces around each pipe are dropped and the values keep their order. Here there is one
    // value for the placeholder in the recipient, then one for each of the two placeholders in the
    // message.
    EXPECT_EQ(s.actions[3].values,
              (QStringList{QStringLiteral("Valderio"), QStringLiteral("2102"), QStringLiteral("2104")}));
    // text() rebuilds the line without its time, in the stored spelling, with " | " between
    // recipient, message and values.
    EXPECT_EQ(s.actions[2].text(),
              QStringLiteral("phone call Dirigente Centrale | Richiesta soccorso per <Numero Treno> | 2101"));
    EXPECT_EQ(s.actions[1].text(), QStringLiteral("phone answer Attendere 5 minuti"));
    // A call whose recipient and message hold no placeholder carries no values.
    EXPECT_TRUE(s.actions[4].values.isEmpty());
}

TEST(TelephoneScript, MalformedLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* line;
        const char* why;  // part of the refusal
    };
    // A call needs one value for each placeholder in its recipient and message. "PdM Treno <Numero
    // Treno>" with a plain message needs 1, so two values are refused, and a call with no
    // placeholder refuses even a single value. Answer positions start at 1, so 0 and -1 are
    // refused.
    const Case cases[] = {
        {"07:00 phone", "'phone' takes answer or call"},
        {"07:00 phone ring", "'phone' takes answer or call"},
        {"07:00 phone answer", "'phone answer' takes"},
        {"07:00 phone answer 0", "bad answer position '0'"},
        {"07:00 phone answer -1", "bad answer position '-1'"},
        {"07:00 phone call Dirigente Centrale", "a recipient and a message"},
        {"07:00 phone call | Richiesta soccorso per <Numero Treno> | 1", "a recipient and a message"},
        {"07:00 phone call Capotreno | Richiesta ritardo treno | 1", "unknown recipient 'Capotreno'"},
        {"07:00 phone call Dirigente Centrale | Richiesta soccorso | 1", "has no message 'Richiesta soccorso'"},
        {"07:00 phone call Dirigente Centrale | Richiesta soccorso per <Numero Treno>", "needs 1 value(s)"},
        {"07:00 phone call PdM Treno <Numero Treno> | Ordine di avanzamento marcia | 1 | 2", "needs 1 value(s)"},
        {"07:00 phone call Operaio Manutenzione impianto | Richiesta riparazione ente | 3", "needs 0 value(s)"},
    };
    // Each line is run as the third line of a script, and the refusal must carry that line number
    // and contain the given text.
    for (const Case& c : cases) orv::test::expectRefusedAsLine3(c.line, c.why);
}

// The demo station runs headless for 120 seconds with seed 3. Script lines that share one "+" time
// run in the order written, as the outcomes below follow that order.
TEST(TelephoneScript, AHeadlessRunCallsAndAnswersThroughTheTelephone) {
    DemoCopy demo;
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 120;
    o.seed = 3;
    // Both replies of the maintenance worker are exercised: the first call gets one reply, and the
    // repeated call gets a different one, since the heating is already on. Then come a train
    // number that is not a number and a station that is not adjacent.
    o.script = demo.write(
        "phone.txt",
        QStringLiteral(
            "+00:05 phone call Operaio Manutenzione impianto | Richiesta accensione riscaldamento aghi deviatoi\n"
            "+00:05 phone answer 2\n"
            "+00:05 phone answer ok\n"
            "+00:06 phone call Operaio Manutenzione impianto | Richiesta accensione riscaldamento aghi deviatoi\n"
            "+00:06 phone answer 1\n"
            "+00:07 phone call PdM Treno <Numero Treno> | Ordine di avanzamento marcia | abc\n"
            "+00:08 phone call CS <Nome Stazione> | Deviazione: <Numero Treno> oggi deviato | Pontalba | 2101\n"));
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    ASSERT_EQ(runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report), kHeadlessOk) << errText.toStdString();
    // The report's "azioni" array holds one entry per script line, and its "esito" field is that
    // line's outcome text.
    QStringList esiti;
    for (const auto& a : report.value(QStringLiteral("azioni")).toArray())
        esiti << a.toObject().value(QStringLiteral("esito")).toString();
    // Every script line gives one outcome, the failing ones included.
    ASSERT_EQ(esiti.size(), 7) << esiti.join('\n').toStdString();
    EXPECT_EQ(esiti[0], QStringLiteral("inviato: risposta \"Sistema riscaldamento aghi deviatoi attivato.\""));
    // Answering position 2 of a call that has one answer is reported in the outcome and does not
    // stop the run, which still ends with kHeadlessOk.
    EXPECT_EQ(esiti[1], QStringLiteral("la chiamata ha 1 risposte: risposta 2 non data"));
    // The typed "ok" is matched to the reply "OK" by its text.
    EXPECT_EQ(esiti[2], QStringLiteral("risposto a Operaio Manutenzione impianto: OK"));
    EXPECT_EQ(esiti[3], QStringLiteral("inviato: risposta \"Sistema riscaldamento aghi deviatoi già in funzione.\""));
    EXPECT_EQ(esiti[4], QStringLiteral("risposto a Operaio Manutenzione impianto: OK"));
    EXPECT_TRUE(esiti[5].startsWith(QStringLiteral("errore: Errore nella procedura di invio della comunicazione.")))
        << esiti[5].toStdString();
    EXPECT_EQ(esiti[6],
              QStringLiteral("errore: Operazione annullata. La stazione Pontalba non è adiacente a Roccaverde."));
    // The error boxes are in the report's operator log.
    int boxes = 0;
    // Only operator messages starting with "Err" are counted. The bad train number gives one; the
    // adjacency refusal's text begins "Operazione", so it would not count even if logged.
    for (const auto& m : report.value(QStringLiteral("operatore")).toArray())
        boxes += m.toObject().value(QStringLiteral("testo")).toString().startsWith(QStringLiteral("Err")) ? 1 : 0;
    EXPECT_EQ(boxes, 1);
}
