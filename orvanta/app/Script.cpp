/*
 * Turns the text of a script into a list of ScriptAction, one per line that holds an action.
 * Script::parse strips each line's comment, reads its time with parseTime, then hands the rest to
 * a helper chosen by the verb; each helper sets the action's kind, normalises what was typed and
 * puts it in `values`. The first bad line stops parsing with "line N: why". After parsing,
 * schedule must be called once the session's start is known: it turns each time into a due time
 * stamp and sorts the actions by it. text() rebuilds an action from these normalised fields.
 */
#include "app/Script.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

#include "app/RunLimits.h"
#include "operator/Manutenzione.h"
#include "operator/TelephoneOut.h"
#include "session/StationOpening.h"
#include "session/TrafficCommands.h"

namespace orv {

namespace {

// "hh:mm:ss", "hh:mm" (time of day) or "+mm:ss", "+h:mm:ss" (offset).
bool parseTime(const QString& word, ScriptAction& a, bool* beyond) {
    // Absolute times take one or two digits of hours, two of minutes and optionally two of
    // seconds, so "7:05" matches and "7:5" does not. An offset always ends in minutes and
    // two-digit seconds: "+10:00" is ten minutes, "+1:30:00" an hour and a half.
    static const QRegularExpression absolute(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    static const QRegularExpression offset(QStringLiteral("^\\+(?:(\\d+):)?(\\d+):(\\d{2})$"));
    if (word.startsWith(QLatin1Char('+'))) {
        const auto m = offset.match(word);
        if (!m.hasMatch()) return false;
        // Bounded before any sum: an offset beyond the longest run must not
        // wrap round to one near the start.
        auto significant = [](QString d) {
            while (d.size() > 1 && d.front() == QLatin1Char('0')) d.remove(0, 1);
            return d;
        };
        const QString hours = significant(m.captured(1)), minutes = significant(m.captured(2));
        // More than 6 digits of hours means at least a million hours, and more than 8 digits of
        // minutes at least a hundred million minutes. Both are far beyond a month, and refusing
        // them here keeps toLongLong and the sum from overflowing.
        if (hours.size() > 6 || minutes.size() > 8) {
            *beyond = true;
            return false;
        }
        const std::int64_t h = hours.toLongLong();
        const std::int64_t mm = minutes.toLongLong();
        const std::int64_t s = m.captured(3).toLongLong();
        // Minutes are held to 59 only when hours are written, so "+90:00" is accepted as 90
        // minutes, which is 5400 seconds.
        if (s > 59 || (!m.captured(1).isEmpty() && mm > 59)) return false;
        const std::int64_t total = h * 3600 + mm * 60 + s;
        // kMaxRunSeconds is 31 days, 2,678,400 seconds. "+744:00:00" equals it and is accepted;
        // "+744:00:01" is refused as beyond.
        if (total > kMaxRunSeconds) {
            *beyond = true;
            return false;
        }
        a.relative = true;
        // The cast cannot lose anything, since total is at most kMaxRunSeconds.
        a.seconds = static_cast<int>(total);
        return true;
    }
    const auto m = absolute.match(word);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), mm = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // "24:00" is refused; midnight is written 00:00.
    if (h > 23 || mm > 59 || s > 59) return false;
    a.relative = false;
    a.seconds = h * 3600 + mm * 60 + s;
    return true;
}

// Train and track-circuit numbers: positive and within 32 bits.
bool wholeNumber(const QString& t) {
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    // Zero, negative numbers, text that is not a number and values above 2147483647 all fail.
    return ok && n > 0 && n <= std::numeric_limits<std::int32_t>::max();
}

// The maintenance window and the written orders.
bool parseOrder(const QString& verb, const QString& rest, ScriptAction& a, QString* why) {
    a.kind = ScriptAction::Kind::Order;
    a.orderVerb = verb;
    if (verb == QLatin1String("disturbance")) {
        const QStringList w = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool ok = false;
        const int k = w.value(0).toInt(&ok);
        // The first word must be a kind from 1 to 9. A second word, when present, must be a whole
        // number; at most two words are allowed.
        if (w.isEmpty() || w.size() > 2 || !ok || k < 1 || k > 9 || (w.size() == 2 && !wholeNumber(w[1]))) {
            *why = QStringLiteral(
                "'disturbance' takes a kind from 1 to 9 and, for kinds 1, 6, 7 and 8, "
                "optionally a line access");
            return false;
        }
        a.values = w;
        return true;
    }
    if (verb == QLatin1String("maintenance")) {
        const QStringList w = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (w.isEmpty() || !wholeNumber(w.last())) {
            *why = QStringLiteral("'maintenance' takes an object ID, or a kind and a number");
            return false;
        }
        // The last word is the number, and every word before it is joined with single spaces into
        // the kind: "24" gives {"24"}, "Cdb 12" gives {"Cdb", "12"}.
        a.values = w.size() == 1 ? w : QStringList{w.mid(0, w.size() - 1).join(QLatin1Char(' ')), w.last()};
        // A kind the window does not list would select any object.
        if (a.values.size() == 2 && !Manutenzione::tipi().contains(a.values[0])) {
            *why = QStringLiteral("'maintenance': '%1' is not a kind of the maintenance window (%2)")
                       .arg(a.values[0].left(40), Manutenzione::tipi().join(QStringLiteral(", ")));
            return false;
        }
        return true;
    }
    // For m40 the text is split on '|'. The first part holds the form and the train; each later
    // part is one prescription. For example, "dbBa 2101 | 4 / 5 / Roccaverde | 10" gives the
    // values {"dbBa", "2101", "4/5/Roccaverde", "10"}.
    const QStringList parts = rest.split(QLatin1Char('|'));
    const QStringList head = parts.value(0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // The form is compared without case but stored as typed, so "DBBA" is accepted and kept in
    // capitals.
    static const QStringList forms{QStringLiteral("BanBa"), QStringLiteral("dbBa"), QStringLiteral("dbBmBcaBTel")};
    if (head.size() != 2 || !forms.contains(head[0], Qt::CaseInsensitive) || !wholeNumber(head[1])) {
        *why = QStringLiteral(
            "'m40' takes the form (BanBa, dbBa, dbBmBcaBTel), the train number and, after '|', "
            "the ticked prescriptions");
        return false;
    }
    a.values = head;
    for (int i = 1; i < parts.size(); ++i) {
        QStringList row = parts[i].split(QLatin1Char('/'));
        for (QString& x : row) x = x.trimmed();
        bool ok = false;
        const int n = row.value(0).toInt(&ok);
        // A row is its number from 1 to 22 followed by at most three blanks, so it has at most
        // four pieces separated by '/'.
        if (!ok || n < 1 || n > 22 || row.size() > 4) {
            *why =
                QStringLiteral("'m40': bad prescription '%1' (a row from 1 to 22, then up to three blanks after '/')")
                    .arg(parts[i].trimmed());
            return false;
        }
        // The pass prescription names the signal the train stands at.
        if (n == 4 && !row.value(1).isEmpty()) {
            const qlonglong signal = row.value(1).toLongLong(&ok);
            if (!ok || signal < 1 || signal > 99999) {
                *why = QStringLiteral("'m40': the signal '%1' of prescription 4 is not a number from 1 to 99999")
                           .arg(row.value(1));
                return false;
            }
        }
        // The pieces are stored trimmed and joined again with '/' and no spaces.
        a.values << row.join(QLatin1Char('/'));
    }
    return true;
}

// The traffic menu's commands, their answers given on the line.
bool parseTraffic(const QString& verb, const QStringList& args, ScriptAction& a, QString* why) {
    // The arguments are stored as typed first; only the verbs below that normalise their arguments
    // rewrite `values`.
    a.kind = ScriptAction::Kind::Traffic;
    a.trafficVerb = verb;
    a.values = args;
    if (verb == QLatin1String("renumber")) {
        // args.value(2) is empty when the third argument is missing, so a short line still fails
        // the yes/no test.
        const QString yn = args.value(2).toLower();
        if (args.size() != 3 || !wholeNumber(args[0]) || !wholeNumber(args[1]) ||
            (yn != QLatin1String("yes") && yn != QLatin1String("no"))) {
            *why = QStringLiteral("'renumber' takes the train's number, its new number and yes or no (reverse it)");
            return false;
        }
        a.values[2] = yn;
    } else if (verb == QLatin1String("track")) {
        if ((args.size() != 2 && args.size() != 3) || !wholeNumber(args[0])) {
            *why = QStringLiteral("'track' takes a train number, the new track and, optionally, the original one");
            return false;
        }
        // Every argument after the train number, whether the new track or the original one, must
        // be one that numeraleBinario recognises; an empty result means it is not a platform
        // track.
        for (int i = 1; i < args.size(); ++i)
            if (TrafficCommands::numeraleBinario(args[i]).isEmpty()) {
                *why = QStringLiteral(
                           "'track': '%1' is not a platform track (a number from 1 to 99 and a suffix, or its Roman "
                           "numeral: 4, 4A, IV)")
                           .arg(args[i].left(40));
                return false;
            }
    } else if (verb == QLatin1String("delay-cause")) {
        if (args.size() < 2 || !wholeNumber(args[0])) {
            *why = QStringLiteral("'delay-cause' takes a train number and a cause code");
            return false;
        }
        // The cause's words are joined again with single spaces, so "CS   01" is stored as "CS
        // 01". The length check below is made on this joined text.
        a.values = QStringList{args[0], args.mid(1).join(QLatin1Char(' '))};
        if (a.values[1].size() > kLongestText) {
            *why = QStringLiteral("'delay-cause': the cause is %1 characters long (at most %2)")
                       .arg(a.values[1].size())
                       .arg(kLongestText);
            return false;
        }
    } else if (verb == QLatin1String("ssi")) {
        const QString v = args.value(0).toLower();
        if (args.size() != 1 || (v != QLatin1String("on") && v != QLatin1String("off"))) {
            *why = QStringLiteral("'ssi' takes on or off");
            return false;
        }
        a.values = QStringList{v};
    } else {  // paddle
        if (args.size() != 1 || !wholeNumber(args[0])) {
            *why = QStringLiteral("'paddle' takes a track circuit number");
            return false;
        }
    }
    return true;
}

// Reads "phone answer …" and "phone call recipient | message | values…". Recipients and messages
// are matched without case and stored with the spelling of TelephoneOut's lists.
bool parsePhone(const QString& rest, ScriptAction& a, QString* why) {
    const QString verb = rest.section(QLatin1Char(' '), 0, 0).toLower();
    const QString what = rest.section(QLatin1Char(' '), 1).trimmed();
    a.kind = ScriptAction::Kind::Phone;
    a.phoneVerb = verb;
    if (verb == QLatin1String("answer")) {
        if (what.isEmpty()) {
            *why = QStringLiteral("'phone answer' takes the answer's position in the list or its text");
            return false;
        }
        // A number is taken as the 1-based position of the answer, so "2" gives index 2 and no
        // text. Any other text is the answer's own text with index 0, as in "OK". "0" and negative
        // numbers are refused.
        bool number = false;
        const int n = what.toInt(&number);
        if (number && n <= 0) {
            *why = QStringLiteral("bad answer position '%1' (1 is the first answer)").arg(what);
            return false;
        }
        a.phoneAnswerIndex = number ? n : 0;
        a.phoneAnswer = number ? QString() : what;
        return true;
    }
    if (verb != QLatin1String("call")) {
        *why = QStringLiteral("'phone' takes answer or call");
        return false;
    }
    QStringList parts = what.split(QLatin1Char('|'));
    // simplified() collapses runs of spaces inside each part, so "Dirigente   Centrale" still
    // matches the list's spelling.
    for (QString& p : parts) p = p.simplified();
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty()) {
        *why = QStringLiteral("'phone call' takes a recipient and a message separated by '|'");
        return false;
    }
    auto pick = [](const QStringList& from, const QString& typed) {
        for (const QString& s : from)
            if (s.compare(typed, Qt::CaseInsensitive) == 0) return s;
        return QString();
    };
    a.recipient = pick(TelephoneOut::destinatari(), parts.at(0));
    if (a.recipient.isEmpty()) {
        *why = QStringLiteral("unknown recipient '%1' (%2)")
                   .arg(parts.at(0), TelephoneOut::destinatari().join(QStringLiteral(", ")));
        return false;
    }
    a.message = pick(TelephoneOut::messaggi(a.recipient), parts.at(1));
    if (a.message.isEmpty()) {
        *why = QStringLiteral("'%1' has no message '%2' (%3)")
                   .arg(a.recipient, parts.at(1), TelephoneOut::messaggi(a.recipient).join(QStringLiteral(", ")));
        return false;
    }
    // Everything after the message counts as its values, in order. Their number must equal the
    // number of values TelephoneOut::richieste asks for this recipient and message.
    a.values = parts.mid(2);
    const QStringList asked = TelephoneOut::richieste(a.recipient, a.message);
    if (a.values.size() != asked.size()) {
        *why = QStringLiteral("'%1' needs %2 value(s) after '|' (%3), not %4")
                   .arg(a.message)
                   .arg(asked.size())
                   .arg(asked.isEmpty() ? QStringLiteral("none") : asked.join(QLatin1Char(' ')))
                   .arg(a.values.size());
        return false;
    }
    return true;
}

// The keys of the route keypad, longest captions first.
bool parseKeypad(const QString& typed, ScriptAction& a, QString* why) {
    // "C/N" and "CE" come before "C", so that "CE" is read as one key and not as "C" followed by
    // "E". Matching is case-sensitive, so "dIt" and "D" cannot be confused.
    static const QStringList captions{QStringLiteral("dIt"), QStringLiteral("C/N"), QStringLiteral("A/R"),
                                      QStringLiteral("CE"),  QStringLiteral("It"),  QStringLiteral("D"),
                                      QStringLiteral("C")};
    a.kind = ScriptAction::Kind::Keypad;
    a.values.clear();
    QString rest = typed;
    // Spaces are removed, so keys may be written together or apart: "It0109C" and "It 0 1 0 9 C"
    // both give It, 0, 1, 0, 9, C.
    rest.remove(QLatin1Char(' '));
    while (!rest.isEmpty()) {
        QString key;
        // Each digit is a key of its own. Once a digit is taken, the caption loop leaves key as it
        // is.
        if (rest.at(0).isDigit()) key = rest.left(1);
        for (const QString& c : captions)
            if (key.isEmpty() && rest.startsWith(c)) key = c;
        if (key.isEmpty()) {
            *why = QStringLiteral("no keypad key at '%1' (keys: It dIt D C/N A/R CE C and the digits)").arg(rest);
            return false;
        }
        a.values << key;
        rest.remove(0, key.size());
    }
    if (a.values.isEmpty()) {
        *why = QStringLiteral("'keypad' takes the keys to type, such as It0109C");
        return false;
    }
    return true;
}

}  // namespace

// The action is rebuilt from its normalised fields, so a lever kind comes out in the desk's
// spelling and a keypad's keys come out separated by spaces.
QString ScriptAction::text() const {
    switch (kind) {
        case Kind::Press:
            return QStringLiteral("press ") + route;
        case Kind::Cancel:
            return QStringLiteral("cancel ") + route;
        case Kind::Lever:
            return QStringLiteral("lever %1 %2 %3").arg(leverKind).arg(leverNumber).arg(position);
        case Kind::Answer:
            return answer ? QStringLiteral("answer yes") : QStringLiteral("answer no");
        case Kind::Traffic:
            return (QStringList{trafficVerb} + values).join(QLatin1Char(' '));
        case Kind::Keypad:
            return QStringLiteral("keypad ") + values.join(QLatin1Char(' '));
        case Kind::Order:
            if (orderVerb == QLatin1String("maintenance")) return QStringLiteral("maintenance ") + values.join(' ');
            if (orderVerb == QLatin1String("disturbance")) return QStringLiteral("disturbance ") + values.join(' ');
            // The form and the train are joined on the first part, and each prescription follows
            // after " | ": "m40 dbBa 2101 | 4/5/Roccaverde | 10".
            return (QStringList{QStringLiteral("m40 ") + values.mid(0, 2).join(' ')} + values.mid(2))
                .join(QStringLiteral(" | "));
        case Kind::Phone:
            if (phoneVerb == QLatin1String("answer"))
                return QStringLiteral("phone answer ") +
                       (phoneAnswerIndex > 0 ? QString::number(phoneAnswerIndex) : phoneAnswer);
            return (QStringList{QStringLiteral("phone call ") + recipient, message} + values)
                .join(QStringLiteral(" | "));
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

bool Script::parse(const QString& text, Script* out, QString* error) {
    // The actions are built in a local Script, and *out is written only when every line has
    // parsed, so a failed parse leaves *out as it was.
    Script s;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // "#" starts a comment, also after an action.
        const QString line = lines.at(i).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty()) continue;
        // The line is trimmed and not empty, so w always has a first word for the time.
        const QStringList w = line.split(QRegularExpression(QStringLiteral("\\s+")));
        auto bad = [&](const QString& why) {
            if (error) *error = QStringLiteral("line %1: %2").arg(i + 1).arg(why);
            return false;
        };
        ScriptAction a;
        a.line = i + 1;
        bool beyond = false;
        // beyond tells an offset that is too large apart from a time that is badly written, so
        // each gets its own message.
        if (!parseTime(w.at(0), a, &beyond))
            return bad(beyond ? QStringLiteral("offset '%1' is beyond the longest run (+%2:00:00)")
                                    .arg(w.at(0))
                                    .arg(kMaxRunSeconds / 3600)
                              : QStringLiteral("bad time '%1' (hh:mm:ss, hh:mm or +mm:ss)").arg(w.at(0)));
        if (w.size() < 2) return bad(QStringLiteral("an action is missing after the time"));
        const QString verb = w.at(1).toLower();
        if (verb == QLatin1String("press") || verb == QLatin1String("cancel")) {
            if (w.size() != 3) return bad(QStringLiteral("'%1' takes one route name").arg(verb));
            a.kind = verb == QLatin1String("press") ? ScriptAction::Kind::Press : ScriptAction::Kind::Cancel;
            a.route = w.at(2);
        } else if (verb == QLatin1String("lever")) {
            // The levers that work no numbered object (TlD, TcD, Tacc …) are
            // numbered 0 on the desk: their number may be left out.
            bool numberOnly = false;
            // With four words, a number in the last place means the position is missing ("lever D
            // 3"), so the line is refused. Otherwise the fourth word is the position and the
            // number is 0.
            if (w.size() == 4) w.at(3).toInt(&numberOnly);
            if ((w.size() != 5 && w.size() != 4) || numberOnly)
                return bad(
                    QStringLiteral("'lever' takes a kind, a number (none or 0 for TlD, TcD, TbD, Tacc, Te) and sx, "
                                   "C or dx"));
            a.kind = ScriptAction::Kind::Lever;
            a.leverKind = w.at(2);
            // The kind as the desk spells it.
            static const QStringList kinds{QStringLiteral("D"),     QStringLiteral("FD"),   QStringLiteral("PL"),
                                           QStringLiteral("TlTm"),  QStringLiteral("TbS"),  QStringLiteral("TlD"),
                                           QStringLiteral("Tz"),    QStringLiteral("TcPL"), QStringLiteral("TcD"),
                                           QStringLiteral("TbD"),   QStringLiteral("TIll"), QStringLiteral("TlB"),
                                           QStringLiteral("TmRCs"), QStringLiteral("Tacc"), QStringLiteral("Te")};
            // A kind that matches one of the desk's spellings, ignoring case, is replaced by that
            // spelling. A kind not in the list is kept as typed and not refused.
            for (const QString& k : kinds)
                if (k.compare(a.leverKind, Qt::CaseInsensitive) == 0) a.leverKind = k;
            bool ok = true;
            a.leverNumber = w.size() == 5 ? w.at(3).toInt(&ok) : 0;
            if (!ok || a.leverNumber < 0) return bad(QStringLiteral("bad lever number '%1'").arg(w.at(3)));
            const QString p = w.last().toLower();
            if (p == QLatin1String("sx")) a.position = QStringLiteral("sx");
            else if (p == QLatin1String("c")) a.position = QStringLiteral("C");
            else if (p == QLatin1String("dx")) a.position = QStringLiteral("dx");
            else return bad(QStringLiteral("bad lever position '%1' (sx, C or dx)").arg(w.last()));
        } else if (verb == QLatin1String("keypad")) {
            QString why;
            if (!parseKeypad(w.mid(2).join(QLatin1Char(' ')), a, &why)) return bad(why);
        } else if (verb == QLatin1String("answer")) {
            if (w.size() != 3) return bad(QStringLiteral("'answer' takes yes or no"));
            const QString v = w.at(2).toLower();
            // "si" and "sì" are accepted for yes alongside "yes".
            if (v == QLatin1String("yes") || v == QLatin1String("si") || v == QLatin1String("sì")) a.answer = true;
            else if (v == QLatin1String("no")) a.answer = false;
            else return bad(QStringLiteral("bad answer '%1' (yes or no)").arg(w.at(2)));
            a.kind = ScriptAction::Kind::Answer;
        } else if (verb == QLatin1String("phone")) {
            // The rest of the line after the time and the verb, as written.
            const QString rest = line.section(QRegularExpression(QStringLiteral("\\s+")), 2).trimmed();
            QString why;
            if (!parsePhone(rest, a, &why)) return bad(why);
        } else if (verb == QLatin1String("renumber") || verb == QLatin1String("track") ||
                   verb == QLatin1String("delay-cause") || verb == QLatin1String("paddle") ||
                   verb == QLatin1String("ssi")) {
            QString why;
            if (!parseTraffic(verb, w.mid(2), a, &why)) return bad(why);
        } else if (verb == QLatin1String("maintenance") || verb == QLatin1String("m40") ||
                   verb == QLatin1String("disturbance")) {
            // As for phone, the rest keeps its spacing as written, so parseOrder can split the m40
            // text on '|' and '/' itself.
            const QString rest = line.section(QRegularExpression(QStringLiteral("\\s+")), 2).trimmed();
            QString why;
            if (!parseOrder(verb, rest, a, &why)) return bad(why);
        } else {
            return bad(QStringLiteral("unknown action '%1' (press, cancel, lever, keypad, answer, phone, renumber, "
                                      "track, delay-cause, paddle, ssi, maintenance, m40, disturbance)")
                           .arg(w.at(1)));
        }
        // Actions are kept in line order here; schedule sorts them later, once their due times are
        // known.
        s.actions.push_back(a);
    }
    if (out) *out = std::move(s);
    return true;
}

bool Script::load(const QString& file, Script* out, QString* error) {
    QFile f(file);
    // Text mode converts line endings to '\n', which the split in parse expects. The bytes are
    // decoded as UTF-8, so "sì" is read correctly.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = QStringLiteral("cannot read %1: %2").arg(file, f.errorString());
        return false;
    }
    return parse(QString::fromUtf8(f.readAll()), out, error);
}

void Script::schedule(std::int32_t start, int startOfDay) {
    for (auto& a : actions) {
        // An offset is added to the start as it is: with "+10:00", due is start + 600.
        if (a.relative) {
            a.due = start + a.seconds;
        } else {
            // A time of day is measured from the start's time of day and moved to the next day
            // when it is earlier. With a start at 07:00 (25200), 06:30 (23400) gives -1800 + 86400
            // = 84600, so the action is due at 06:30 the following day. A time equal to the
            // start's gives 0 and is due at the start itself.
            int delta = a.seconds - startOfDay;
            if (delta < 0) delta += 86400;
            a.due = start + delta;
        }
    }
    // Due order; lines of the same second in the order written.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ScriptAction& x, const ScriptAction& y) { return x.due < y.due; });
}

}  // namespace orv
