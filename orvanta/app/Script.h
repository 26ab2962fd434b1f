#pragma once
// A script of timed operator actions for a headless run, one per line:
//
//   07:02:00 press 01-I        hold the route button of route 01-I until it lights
//   07:05:30 cancel 01-I       right click on the lit route button
//   07:06:00 lever D 3 dx      turn lever D 3 to sx, C or dx (kinds D, FD, PL, …;
//                              levers without a number, TlD, TcD, TbD, Tacc, Te:
//                              "lever TlD sx" or "lever TlD 0 sx")
//   07:07    keypad It0109C    keys typed on the route keypad (It dIt D C/N A/R
//                              CE C and the digits, written together or apart)
//   +10:00   answer yes        the next question box is answered yes (or no)
//   07:08    phone answer 2    answer the call shown on the telephone with the
//                              2nd answer of its list (or: phone answer OK)
//   07:09    phone call Dirigente Centrale | Richiesta soccorso per <Numero Treno> | 2101
//                              call a recipient with a message; the values the
//                              message asks follow in order, each after "|"
//   07:10    renumber 4203 4206 no   "Cambia numero treno": 4203 becomes 4206;
//                              yes/no answers both questions on the direction
//   07:11    track 2104 3 [2]  "Cambia binario": train, new track (and the
//                              original one, asked only with passenger information)
//   07:12    delay-cause 2104 CS 01    "Inserisci causa ritardo": train, cause
//   07:13    paddle 18         the paddle's departure order on track circuit 18
//   07:14    ssi on            Aut-Info: Output.ssi written every minute (or: ssi off)
//   07:15    maintenance 24    the maintenance crew sent to object ID 24 (or by
//                              the window's kind and number: maintenance Cdb 12)
//   07:16    m40 dbBa 2101 | 4 / 5 / Roccaverde | 10
//                              an M 40 (BanBa, dbBa or dbBmBcaBTel) filled in for
//                              train 2101 and signed: after each "|" a ticked
//                              prescription, its blanks after "/"
//   # comment (also after an action)
//
// A time is the simulated time of day (hh:mm:ss or hh:mm; a time of day
// earlier than the start falls on the next day) or, with "+", an offset
// from the start (+mm:ss or +h:mm:ss).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace orv {

struct ScriptAction {
    enum class Kind { Press, Cancel, Lever, Answer, Phone, Traffic, Keypad, Order };
    int line = 0;           // 1-based line of the script
    bool relative = false;  // "+" offset from the start
    int seconds = 0;        // time of day, or offset, in seconds
    Kind kind = Kind::Press;
    QString route;        // Press, Cancel
    QString leverKind;    // Lever: banco Tipo
    int leverNumber = 0;  // Lever: banco Numero
    QString position;     // Lever: "sx", "C" or "dx"
    bool answer = false;  // Answer
    // Phone: "answer" (phoneAnswer text, or phoneAnswerIndex 1-based when
    // the text was a number) or "call" (recipient, message, values).
    QString phoneVerb;
    QString phoneAnswer;
    int phoneAnswerIndex = 0;
    QString recipient, message;
    QStringList values;
    // Traffic: "renumber", "track", "delay-cause", "paddle" or "ssi", with its
    // values in `values` (renumber: a, b, "yes"/"no"). Keypad: the keys in
    // `values`, one caption each.
    QString trafficVerb;
    // Order: "maintenance" (values: the ID, or the kind and the number) or
    // "m40" (values: form, train, then one "row/blank/blank/blank" each).
    QString orderVerb;
    // The simulated time stamp it is due at, once the start is known.
    std::int32_t due = 0;

    QString text() const;  // the action as written (without its time)
};

struct Script {
    std::vector<ScriptAction> actions;  // in the order of the lines
    // Parses the text; on the first bad line returns false and sets *error
    // to "line N: why".
    static bool parse(const QString& text, Script* out, QString* error);
    static bool load(const QString& file, Script* out, QString* error);
    // Sets each action's due time from the start of the session
    // (start = time stamp, startOfDay = seconds of the start's time of day).
    void schedule(std::int32_t start, int startOfDay);
};

}  // namespace orv
