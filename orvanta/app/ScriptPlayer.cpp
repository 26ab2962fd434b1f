#include "app/ScriptPlayer.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "interlocking/DeskModel.h"
#include "session/MainProgram.h"
#include "session/TrafficCommands.h"
#include "util/Operator.h"

namespace orv {

namespace {
// A pressed route button is released no later than this many simulated seconds after it was
// pressed, lit or not.
constexpr int kHoldSeconds = 10;  // longest hold of a route button
// Reads a lever position from a desk code's suffix, case-insensitively. For example, "01DX" gives
// "dx", and a code without the suffix gives "C".
QString positionOf(const QString& code) {
    if (code.endsWith(QLatin1String("sx"), Qt::CaseInsensitive)) return QStringLiteral("sx");
    if (code.endsWith(QLatin1String("dx"), Qt::CaseInsensitive)) return QStringLiteral("dx");
    return QStringLiteral("C");
}
}  // namespace

ScriptPlayer::ScriptPlayer(Script& script, MainProgram& program, DeskInput& desk, RecordingOperator& op)
    : script_(script), program_(program), desk_(desk), op_(op) {
    // Without both callbacks no mouse events are sent, and record reports every desk action as
    // "banco senza comandi".
    deskWired_ = desk_.mouseDown && desk_.mouseUp;
}

bool ScriptPlayer::bind(QString* why) {
    // Actions that need no desk control keep 0.
    controlOf_.assign(script_.actions.size(), 0);
    for (size_t i = 0; i < script_.actions.size(); ++i) {
        const auto& a = script_.actions[i];
        // A keypad line fails binding when no keypad callback is set, whatever the desk holds.
        if (a.kind == ScriptAction::Kind::Keypad && !keypad) {
            *why = QStringLiteral("line %1: the station has no route keypad (it is worked from the desk)").arg(a.line);
            return false;
        }
        if (!onDesk(a.kind)) continue;
        // Press and Cancel look up a "P" button by its label. A lever is looked up by its kind and
        // number.
        const bool route = a.kind != ScriptAction::Kind::Lever;
        const auto rs = route ? program_.stationConnection->query(
                                    QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Etichetta = ?"),
                                    {QStringLiteral("P"), a.route})
                              : program_.stationConnection->query(
                                    QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?"),
                                    {a.leverKind, a.leverNumber});
        if (rs.empty()) {
            *why = QStringLiteral("line %1: ").arg(a.line) +
                   (route ? QStringLiteral("no route button '%1' on the desk").arg(a.route)
                          : QStringLiteral("no lever %1 %2 on the desk").arg(a.leverKind).arg(a.leverNumber));
            return false;
        }
        // The first matching row's ID is used.
        controlOf_[i] = static_cast<int>(rs.integer(0, 0));
    }
    return true;
}

QString ScriptPlayer::deskState(int id) const {
    return program_.stationConnection->query(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id})
        .text(0, 0);
}

QString ScriptPlayer::timeOf(std::int32_t t) const {
    return program_.library().UnMkTime(t).toString(QStringLiteral("HH:mm:ss"));
}

// A click is a press and release in one go. Button 2 is the right button, as the lever steps use
// it.
void ScriptPlayer::click(int id, int button) {
    if (!deskWired_) return;
    desk_.mouseDown(id, button, 0);
    desk_.mouseUp(id, button, 0);
}

void ScriptPlayer::record(const ScriptAction& a, const QString& outcome) {
    done_.append(QJsonObject{
        {QStringLiteral("ora"), timeOf(program_.OraSimulazione)},
        {QStringLiteral("riga"), a.line},
        {QStringLiteral("azione"), a.text()},
        {QStringLiteral("esito"), deskWired_ || !onDesk(a.kind) ? outcome : QStringLiteral("banco senza comandi")}});
}

void ScriptPlayer::releaseHeld(std::int32_t now) {
    // Route buttons are released as soon as they light, or given up.
    for (auto it = held_.begin(); it != held_.end();) {
        // A Sottotipo of "01" is taken as the button being lit.
        const bool lit = deskState(it->id) == QLatin1String("01");
        if (lit || now >= it->releaseBy) {
            if (deskWired_) desk_.mouseUp(it->id, 1, 0);
            const auto& a = *std::find_if(script_.actions.begin(), script_.actions.end(),
                                          [&](const ScriptAction& x) { return x.line == it->line; });
            record(a, lit ? QStringLiteral("rilasciato: registrato") : QStringLiteral("rilasciato: non registrato"));
            // erase returns the next entry, so the loop neither skips nor revisits one.
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
}

void ScriptPlayer::play(const ScriptAction& a, int id, std::int32_t now) {
    switch (a.kind) {
        case ScriptAction::Kind::Press:
            if (deskWired_) desk_.mouseDown(id, 1, 0);
            // The button stays held until releaseHeld sees it lit or finds the time past
            // releaseBy, and only then is its release recorded.
            held_.push_back({id, now + kHoldSeconds, a.line});
            record(a, QStringLiteral("premuto"));
            break;
        case ScriptAction::Kind::Cancel:
            click(id, 2);
            record(a, QStringLiteral("annullamento richiesto"));
            break;
        case ScriptAction::Kind::Lever: {
            // Left turns one step towards sx, right one step towards dx.
            static const QStringList order{QStringLiteral("sx"), QStringLiteral("C"), QStringLiteral("dx")};
            const QString code = deskState(id);
            // The callback's answer wins when it is not empty. Otherwise the desk code says where
            // the lever stands.
            QString stands = leverPosition ? leverPosition(id) : QString();
            if (stands.isEmpty()) stands = code;
            int from = 1;
            if (stands.endsWith(QLatin1String("sx"), Qt::CaseInsensitive)) from = 0;
            else if (stands.endsWith(QLatin1String("dx"), Qt::CaseInsensitive)) from = 2;
            const int to = static_cast<int>(order.indexOf(a.position));
            // The loop steps one click per position towards the target. From "C" (1) to "dx" (2)
            // takes one right click, and from "sx" (0) to "dx" takes two.
            for (int p = from; p != to; p += to > from ? 1 : -1) click(id, to > from ? 2 : 1);
            if (from == to && a.position == QLatin1String("C") && a.leverKind == QLatin1String("PL"))
                click(id, 2);  // a right click at centre opens the crossing
            QString after = deskState(id);
            // When the callback position differs from the position the code gives, the outcome
            // shows it in parentheses.
            if (leverPosition && !leverPosition(id).isEmpty() && leverPosition(id) != positionOf(after))
                after += QStringLiteral(" (") + leverPosition(id) + QLatin1Char(')');
            record(a, QStringLiteral("leva: %1 -> %2").arg(code, after));
            break;
        }
        case ScriptAction::Kind::Keypad:
            record(a, keypad ? keypad(a.values) : QStringLiteral("tabulatore assente"));
            break;
        case ScriptAction::Kind::Answer:
            // The answer is queued for the next yes/no box, which may come from a later action.
            op_.yesNo.push_back(a.answer);
            record(a, QStringLiteral("risposta in attesa"));
            break;
        case ScriptAction::Kind::Traffic:
            record(a, playTraffic(a));
            break;
        case ScriptAction::Kind::Phone:
            record(a, phone ? phone(a) : QStringLiteral("telefono assente"));
            break;
        case ScriptAction::Kind::Order:
            record(a, orders ? orders(a) : QStringLiteral("modulistica e manutenzione assenti"));
            break;
    }
}

void ScriptPlayer::runDue() {
    const std::int32_t now = program_.OraSimulazione;
    releaseHeld(now);
    // A later action due earlier waits behind an earlier one that is not yet due.
    for (; next_ < script_.actions.size() && script_.actions[next_].due <= now; ++next_)
        play(script_.actions[next_], controlOf_[next_], now);
}

QString ScriptPlayer::playTraffic(const ScriptAction& a) {
    TrafficCommands& traffic = program_.traffic();
    const QStringList& v = a.values;
    // The export is switched through the menu entry, and the reported state is read back
    // afterwards.
    if (a.trafficVerb == QLatin1String("ssi")) {
        program_.menuCommand(a.values.value(0) == QLatin1String("on") ? QStringLiteral("mnuAutomazioniAsAttiva")
                                                                      : QStringLiteral("mnuAutomazioniAsDisattiva"));
        return program_.passengerExportOn() ? QStringLiteral("esportazione SSI attiva")
                                            : QStringLiteral("esportazione SSI disattivata");
    }
    if (a.trafficVerb == QLatin1String("paddle")) {
        // The DM takes the paddle, gives the order and puts it down again.
        const bool inHand = traffic.palettaPresa();
        // The paddle is picked up only if not already in hand and put down again afterwards, so
        // the hand's state is left as found.
        if (!inHand) traffic.paletta();
        const int n = traffic.ordinePaletta(v.value(0).toInt());
        if (!inHand) traffic.paletta();
        return QStringLiteral("treni licenziati: %1").arg(n);
    }
    // The command asks its questions in boxes: the line's values answer
    // them, and nothing else queued for later questions is touched.
    auto inputs = std::exchange(op_.inputs, {});
    auto yesNo = std::exchange(op_.yesNo, {});
    auto yesNoCancel = std::exchange(op_.yesNoCancel, {});
    const size_t said = op_.said.size();
    if (a.trafficVerb == QLatin1String("renumber")) {
        // The first two values answer the two input boxes. A third value of "yes" answers both the
        // yes/no/cancel and the yes/no box in the affirmative, and any other value answers them in
        // the negative.
        const bool reverse = v.value(2) == QLatin1String("yes");
        op_.inputs = {v.value(0), v.value(1)};
        op_.yesNoCancel = {reverse ? Operator::Answer::Yes : Operator::Answer::No};
        op_.yesNo = {reverse};
        traffic.cambiaNumeroTreno();
    } else if (a.trafficVerb == QLatin1String("track")) {
        // Every value is queued as an input, in order.
        for (const QString& x : v) op_.inputs.push_back(x);
        traffic.cambiaBinarioTreno();
    } else if (a.trafficVerb == QLatin1String("delay-cause")) {
        op_.inputs = {v.value(0), v.value(1)};
        traffic.inserisciCausaRitardo();
    }
    op_.inputs = std::move(inputs);
    op_.yesNo = std::move(yesNo);
    op_.yesNoCancel = std::move(yesNoCancel);
    // A refusal is a message box; otherwise the command was carried out.
    for (size_t i = said; i < op_.said.size(); ++i)
        if (op_.said[i].kind == QLatin1String("message")) return QStringLiteral("rifiutato: ") + op_.said[i].text;
    return QStringLiteral("eseguito");
}

QJsonArray ScriptPlayer::notDone() const {
    QJsonArray out;
    // Only actions from next_ onward are listed, that is, those not yet played.
    for (size_t i = next_; i < script_.actions.size(); ++i)
        out.append(QJsonObject{{QStringLiteral("riga"), script_.actions[i].line},
                               {QStringLiteral("azione"), script_.actions[i].text()}});
    return out;
}

}  // namespace orv
