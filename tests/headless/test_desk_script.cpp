// The route keypad and the sealed levers in the script language of a
// headless run: the lines as written, and a few minutes of the demo
// station and of its keypad variant worked by script.
#include <QJsonArray>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/Headless.h"
#include "app/Script.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {

// Holds what one headless run gives back: the exit code, the JSON report that runHeadless fills,
// and everything it wrote to its error stream.
struct ScriptRun {
    int code = -1;
    QJsonObject report;
    QString err;
};

// Plays the script on the copy's station from 07:00 on a fixed day with seed 2, for `seconds` of
// simulated time. The default of 600 s, ten minutes, reaches the last script minute used here
// (07:09). The script is first written into the copy as s.txt.
ScriptRun run(const DemoCopy& demo, const char* script, int seconds = 600) {
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = seconds;
    o.seed = 2;
    o.script = demo.write("s.txt", QString::fromUtf8(script));
    ScriptRun r;
    // The stream writes into r.err, so a failing assertion can print what the run reported.
    QTextStream err(&r.err);
    r.code = runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &r.report);
    return r;
}

// "line: outcome" of every action played.
QStringList outcomes(const QJsonObject& report) {
    // Each entry of "azioni" carries the script line it came from as "riga", counted from 1, so
    // "1: ..." is the first line of the script.
    QStringList out;
    for (const auto& v : report[QStringLiteral("azioni")].toArray())
        out << QStringLiteral("%1: %2")
                   .arg(v.toObject()[QStringLiteral("riga")].toInt())
                   .arg(v.toObject()[QStringLiteral("esito")].toString());
    return out;
}
// Reads "giornale" as "label outcome" strings such as "01-I registrato", which the tests look for
// by exact match.
QStringList journal(const QJsonObject& report) {
    QStringList out;
    for (const auto& v : report[QStringLiteral("giornale")].toArray())
        out << v.toObject()[QStringLiteral("etichetta")].toString() + QLatin1Char(' ') +
                   v.toObject()[QStringLiteral("esito")].toString();
    return out;
}

}  // namespace

TEST(DeskScript, KeypadAndLeverLinesAsWritten) {
    Script s;
    QString why;
    // Keys may be written joined or spaced; they are split into tokens such as "It", single
    // digits, "C/N", "A/R" and "C", and a trailing # comment is dropped. Lever kinds match without
    // regard to case and come back in one spelling ("tld" becomes "TlD", "tcpl" becomes "TcPL").
    ASSERT_TRUE(Script::parse(QStringLiteral("07:01 keypad It0109C\n"
                                             "07:02 keypad dIt 01 C/N C   # forced\n"
                                             "07:03 keypad D05A/R\n"
                                             "07:04 lever TlD sx\n"
                                             "07:05 lever tld 0 C\n"
                                             "07:06 lever tcpl 1 sx\n"),
                              &s, &why))
        << why.toStdString();
    ASSERT_EQ(s.actions.size(), 6u);
    EXPECT_EQ(s.actions[0].kind, ScriptAction::Kind::Keypad);
    EXPECT_EQ(s.actions[0].values, (QStringList{"It", "0", "1", "0", "9", "C"}));
    EXPECT_EQ(s.actions[1].values, (QStringList{"dIt", "0", "1", "C/N", "C"}));
    EXPECT_EQ(s.actions[2].text(), "keypad D 0 5 A/R");
    EXPECT_EQ(s.actions[3].leverKind, "TlD");
    // A lever line with no number, "TlD sx", gets lever number 0.
    EXPECT_EQ(s.actions[3].leverNumber, 0);
    EXPECT_EQ(s.actions[4].text(), "lever TlD 0 C");
    EXPECT_EQ(s.actions[5].text(), "lever TcPL 1 sx");

    for (const char* bad : {"07:01 keypad It01x9C", "07:01 keypad", "07:01 lever TlD -1 sx", "07:01 lever TlD 3"}) {
        EXPECT_FALSE(Script::parse(QString::fromUtf8(bad), &s, &why)) << bad;
        EXPECT_TRUE(why.startsWith("line 1: ")) << why.toStdString();
    }
    // Parses the first bad line again so that the reason can be checked: it quotes the line from
    // the first key it cannot read.
    Script::parse(QStringLiteral("07:01 keypad It01x9C"), &s, &why);
    EXPECT_TRUE(why.contains("no keypad key at 'x9C'")) << why.toStdString();
}

// The keypad station worked by script: a route set, cancelled by force,
// a switch moved, and a command that names no route.
TEST(DeskScript, TheKeypadStationWorkedFromTheScript) {
    const DemoCopy demo("Roccaverde_Tabulatore.sqlite");
    const ScriptRun r = run(demo,
                            "07:01 keypad It0109C\n"
                            "07:04 keypad dIt01C/NC\n"
                            "07:05 keypad D05A/RC\n"
                            "07:06 keypad It0102C\n"
                            "07:07 keypad It312C\n");
    ASSERT_EQ(r.code, kHeadlessOk) << r.err.toStdString();
    const QStringList o = outcomes(r.report);
    EXPECT_EQ(o, (QStringList{
                     "1: itinerario 01-I richiesto",
                     "2: distruzione dell'itinerario 01-I richiesta",
                     "3: deviatoio 5 comandato rovescio",
                     "4: rifiutato: Tabulatore: nessun itinerario dal punto 1 al punto 2.",
                     "5: rifiutato: Tabulatore: comando \"It312\" incompleto; si compone con It, il punto di origine e "
                     "il punto di arrivo (due cifre ciascuno), poi C.; display: It312",
                 }));
    const QStringList j = journal(r.report);
    EXPECT_TRUE(j.contains("01-I registrato")) << j.join('\n').toStdString();
    EXPECT_TRUE(j.contains("01-I distrutto")) << j.join('\n').toStdString();
}

// The desk station: an ordinary cancellation with a train announced, then
// TlD unsealed (the script answers the seal question) and the forced
// cancellation; TcD refused once (answer no), then unsealed and sealed.
TEST(DeskScript, SealedLeversFromTheScript) {
    // The default copy is the desk station, which has no keypad.
    const DemoCopy demo;
    const ScriptRun r = run(demo,
                            "07:01 press 01-I\n"
                            "07:03 cancel 01-I\n"
                            "07:04 answer yes\n"
                            "07:04 lever TlD sx\n"
                            "07:05 cancel 01-I\n"
                            "07:06 lever TlD C\n"
                            "07:07 answer no\n"
                            "07:07 lever TcD sx\n"
                            "07:08 answer yes\n"
                            "07:08 lever TcD sx\n"
                            "07:09 lever TcD C\n");
    ASSERT_EQ(r.code, kHeadlessOk) << r.err.toStdString();
    const QStringList o = outcomes(r.report);
    EXPECT_TRUE(o.contains("4: leva: 1C -> 0sx")) << o.join('\n').toStdString();
    EXPECT_TRUE(o.contains("6: leva: 0sx -> 1C")) << o.join('\n').toStdString();
    // After the answer "no", TcD stays at 1C.
    EXPECT_TRUE(o.contains("8: leva: 1C -> 1C")) << o.join('\n').toStdString();
    EXPECT_TRUE(o.contains("10: leva: 1C -> 1C (sx)")) << o.join('\n').toStdString();
    EXPECT_TRUE(o.contains("11: leva: 1C -> 1C")) << o.join('\n').toStdString();
    const QStringList j = journal(r.report);
    EXPECT_TRUE(j.contains("01-I annullato")) << j.join('\n').toStdString();
    EXPECT_TRUE(j.contains("01-I distrutto")) << j.join('\n').toStdString();
    QStringList asked;
    for (const auto& v : r.report["operatore"].toArray())
        if (v.toObject()["tipo"].toString().startsWith("domanda")) asked << v.toObject()["testo"].toString();
    EXPECT_EQ(asked, (QStringList{"Spiombare levetta TlD?", "Spiombare levetta TcD?", "Spiombare levetta TcD?"}));
}

TEST(DeskScript, KeypadLinesNeedAKeypadStation) {
    const DemoCopy demo;
    const ScriptRun r = run(demo, "07:01 press 01-I\n07:02 keypad It0109C\n", 60);
    EXPECT_EQ(r.code, kHeadlessBadInput);
    EXPECT_TRUE(r.err.contains("line 2: the station has no route keypad")) << r.err.toStdString();
}
