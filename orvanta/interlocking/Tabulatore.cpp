/*
 * Runs the desk keypad: keys arrive through premi or PressioneTasti and build a text on the
 * display, and C hands that text to execute, which accepts three shapes (It route setting, dIt
 * route destruction, D switch move). The three commands work only on the station's Stati tables
 * and its route timers tmrRegItin, whose tag text holds the phase and the route name. The result
 * is kept in esito_, shown with notice and written with journal. Every change of the display fires
 * displayChanged.
 */
#include "interlocking/Tabulatore.h"

#include "corvel/cmdl1.h"
#include "interlocking/RouteRegistration.h"
#include "time/Timers.h"

namespace orv {

using namespace desk;

// The captions premi accepts. The ones longer than one character (It, dIt, C/N, A/R) are why
// cancelLast removes more than one character.
const QStringList& Tabulatore::keys() {
    static const QStringList k{QStringLiteral("It"),  QStringLiteral("dIt"), QStringLiteral("D"), QStringLiteral("C/N"),
                               QStringLiteral("A/R"), QStringLiteral("CE"),  QStringLiteral("C"), QStringLiteral("0"),
                               QStringLiteral("1"),   QStringLiteral("2"),   QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5"),   QStringLiteral("6"),   QStringLiteral("7"), QStringLiteral("8"),
                               QStringLiteral("9")};
    return k;
}

namespace {
// False on an empty string, so a missing field never counts as a number.
bool digits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}
// "03" -> "3": the points and switches are written without leading zero.
QString number(const QString& twoDigits) { return QString::number(twoDigits.toInt()); }
}  // namespace

// The callback is optional; when it is unset, a change of the display goes unreported.
void Tabulatore::changed() {
    if (displayChanged) displayChanged();
}

// CE and C act instead of being typed. Any caption not in keys() is dropped without firing
// displayChanged.
void Tabulatore::premi(const QString& caption) {
    if (caption == QLatin1String("CE")) return cancelLast();
    if (caption == QLatin1String("C")) return execute();
    if (!keys().contains(caption)) return;
    display_ += caption;
    changed();
}

// Returns the caption pressed, or an empty string when the code is not mapped and nothing was
// pressed. Codes 96 to 105 give the digits by subtraction, so 99 gives "3".
QString Tabulatore::PressioneTasti(int Codice) {
    QString caption;
    if (Codice == 43) caption = QStringLiteral("C");
    else if (Codice == 68) caption = QStringLiteral("D");
    else if (Codice == 73 || Codice == 109) caption = QStringLiteral("dIt");
    else if (Codice >= 96 && Codice <= 105) caption = QString::number(Codice - 96);
    else if (Codice == 106) caption = QStringLiteral("A/R");
    else if (Codice == 107) caption = QStringLiteral("It");
    else if (Codice == 110) caption = QStringLiteral("CE");
    else if (Codice == 111) caption = QStringLiteral("C/N");
    if (!caption.isEmpty()) premi(caption);
    return caption;
}

void Tabulatore::cancella() {
    if (display_.isEmpty()) return;
    display_.clear();
    changed();
}

// Removes the last whole token. "dIt" is tested before "It" because it also ends with "It". So
// "D06C/N" becomes "D06", "dIt" becomes empty and "It03" becomes "It0".
void Tabulatore::cancelLast() {
    if (display_.isEmpty()) return;
    int n = 1;
    if (display_.endsWith(QLatin1String("dIt")) || display_.endsWith(QLatin1String("C/N")) ||
        display_.endsWith(QLatin1String("A/R")))
        n = 3;
    else if (display_.endsWith(QLatin1String("It"))) n = 2;
    display_.chop(n);
    changed();
}

// Both keeps the refusal in esito_ and shows the text to the operator.
void Tabulatore::refuse(const QString& text) {
    esito_ = QStringLiteral("rifiutato: ") + text;
    notice(env_, text);
}

// Works on a copy of the display. It returns early with the display untouched when the display is
// empty, when the simulation is paused, or when a command is incomplete.
void Tabulatore::execute() {
    const QString d = display_;
    esito_.clear();
    if (d.isEmpty()) {
        esito_ = QStringLiteral("nessun comando");
        return;
    }
    // As at the desk, nothing is carried out while the simulation stands
    // still; the command stays on the display for after the pause.
    if (env_.inPausa && env_.inPausa()) {
        refuse(QStringLiteral("Simulazione in pausa: comando non eseguito (Ctrl+0 per riprendere)."));
        return;
    }
    // A command not typed out in full stays on the display to be completed.
    auto incomplete = [&](const QString& shape) {
        refuse(QStringLiteral("Tabulatore: comando \"%1\" incompleto; si compone %2, poi C.").arg(d, shape));
    };
    bool done = false;
    const QChar first = d.at(0);
    // "It0305" is 6 characters with 4 digits after It, which gives setRoute("3", "5").
    if (first == QLatin1Char('I')) {
        if (d.size() != 6 || !d.startsWith(QLatin1String("It")) || !digits(d.mid(2)))
            return incomplete(QStringLiteral("con It, il punto di origine e il punto di arrivo (due cifre ciascuno)"));
        done = setRoute(number(d.mid(2, 2)), number(d.mid(4, 2)));
    } else if (first == QLatin1Char('d')) {
        // "dIt03C/N" is 8 characters: dIt, two digits and C/N. It gives cancelRoute("3").
        if (d.size() != 8 || !d.startsWith(QLatin1String("dIt")) || !digits(d.mid(3, 2)) ||
            !d.endsWith(QLatin1String("C/N")))
            return incomplete(QStringLiteral("con dIt, il punto di origine (due cifre) e C/N"));
        done = cancelRoute(number(d.mid(3, 2)));
    } else if (first == QLatin1Char('D')) {
        // "D06A/R" gives moveSwitch(6, false); with C/N at the end it moves the switch to normal.
        // Here the number stays an int rather than going through number().
        if (d.size() != 6 || !digits(d.mid(1, 2)) ||
            !(d.endsWith(QLatin1String("C/N")) || d.endsWith(QLatin1String("A/R"))))
            return incomplete(QStringLiteral("con D, il numero del deviatoio (due cifre) e C/N o A/R"));
        done = moveSwitch(d.mid(1, 2).toInt(), d.endsWith(QLatin1String("C/N")));
    } else {
        // Unlike an incomplete command, an unknown one falls through and the display is cleared.
        refuse(QStringLiteral("Tabulatore: il comando \"%1\" non esiste; si comincia con It, dIt o D.").arg(d));
    }
    // Carried out or refused, the command is done with: the display is
    // ready for the next one, and the notice line tells what became of it.
    if (done) notice(env_, QStringLiteral("Tabulatore: %1.").arg(esito_));
    display_.clear();
    changed();
}

// Finds the route whose Scudetti is "origin destination", then claims a free route timer for it.
// The request is refused when the route is unknown, is already in some timer, or no timer is free.
bool Tabulatore::setRoute(const QString& origin, const QString& destination) {
    Stati& s = *env_.station->stati;
    const auto rs =
        env_.station->stationDb->query(QStringLiteral("SELECT Nome FROM itinerari WHERE Scudetti = ? ORDER BY Nome"),
                                       {origin + QLatin1Char(' ') + destination});
    if (rs.empty()) {
        refuse(QStringLiteral("Tabulatore: nessun itinerario dal punto %1 al punto %2.").arg(origin, destination));
        return false;
    }
    // When several routes share the same pair of points, the first by name is taken.
    const QString name = rs.text(0, 0);
    SimTimer* free = nullptr;
    int index = 0;
    for (int i = s.tmrRegItin.lbound(); i <= s.tmrRegItin.ubound(); ++i) {
        SimTimer* t = s.tmrRegItin[i];
        if (!t) continue;
        const QStringList f = t->tag.split(QLatin1Char(' '));
        // A requested route is tagged "I  name" with two spaces, so splitting gives "I", "" and
        // the name. Other phases carry the name in the second field.
        if (!t->tag.isEmpty() && (f.value(1) == name || (f.value(0) == QLatin1String("I") && f.value(2) == name))) {
            refuse(QStringLiteral("Tabulatore: l'itinerario %1 è già richiesto o stabilito.").arg(name));
            return false;
        }
        // The first timer that is both stopped and untagged is kept. The scan still goes on so
        // that a duplicate later in the array is still caught.
        if (!free && !t->enabled() && t->tag.isEmpty()) {
            free = t;
            index = i;
        }
    }
    if (!free) {
        refuse(QStringLiteral("Tabulatore: nessun registro di itinerario libero per %1.").arg(name));
        return false;
    }
    free->tag = QStringLiteral("I  ") + name;
    // The registration delay is 500 plus a random amount from randomBelow.
    free->setInterval(500 + randomBelow(env_, 501));
    free->start();
    // The route registration object, when present, is told which timer index now carries the
    // request.
    if (routes_) routes_->keypadRequest(index, name);
    esito_ = QStringLiteral("itinerario %1 richiesto").arg(name);
    journal(env_, 0, QStringLiteral("Tabulatore"), 0, name, 0, QStringLiteral("comando"), esito_);
    return true;
}

// Looks for a route from the given origin point. A set route (phase Q, origin in the third field)
// ends the search and wins. Otherwise the first pending request or route being set is used.
bool Tabulatore::cancelRoute(const QString& origin) {
    Stati& s = *env_.station->stati;
    auto originOf = [&](const QString& route) {
        const QVariant v =
            env_.station->stationDb->scalar(QStringLiteral("SELECT Scudetti FROM itinerari WHERE Nome = ?"), {route});
        // The origin is the first blank-separated entry of the route's Scudetti.
        return blankList(v.toString()).value(0);
    };
    // Every route timer is looked at (a free one may lie between two in use).
    SimTimer* set = nullptr;
    SimTimer* pending = nullptr;
    QString name;
    for (int i = s.tmrRegItin.lbound(); i <= s.tmrRegItin.ubound() && !set; ++i) {
        SimTimer* t = s.tmrRegItin[i];
        if (!t || t->tag.isEmpty()) continue;
        const QStringList f = t->tag.split(QLatin1Char(' '));
        const QString phase = f.value(0);
        if (phase == QLatin1String("Q") && f.value(2) == origin) {
            set = t;
            name = f.value(1);
        } else if (phase == QLatin1String("I") && f.value(1).isEmpty()) {
            if (!pending && originOf(f.value(2)) == origin) pending = t;
        } else if (phase != QLatin1String("I") && phase != QLatin1String("D1") && !pending &&
                   originOf(f.value(1)) == origin) {
            pending = t;  // being set: cancelled by force like a set one
        }
    }
    SimTimer* t = set ? set : pending;
    if (!t) {
        refuse(QStringLiteral("Tabulatore: nessun itinerario richiesto o stabilito dal punto %1.").arg(origin));
        return false;
    }
    const QStringList f = t->tag.split(QLatin1Char(' '));
    // A plain request is simply dropped and its timer stopped and freed. Anything else is retagged
    // "D1 name" and restarted, and DistruzioneAbilitata is set.
    if (f.value(0) == QLatin1String("I")) {
        // Not registered yet: nothing of it is locked, the request is dropped.
        name = f.value(2);
        t->tag.clear();
        t->stop();
        esito_ = QStringLiteral("richiesta dell'itinerario %1 annullata").arg(name);
    } else {
        name = f.value(1);
        t->tag = QStringLiteral("D1 ") + name;
        t->setInterval(500 + randomBelow(env_, 501));
        t->start();
        s.DistruzioneAbilitata = true;
        esito_ = QStringLiteral("distruzione dell'itinerario %1 richiesta").arg(name);
    }
    journal(env_, 0, QStringLiteral("Tabulatore"), 0, name, 0, QStringLiteral("comando"), esito_);
    return true;
}

// Switches above 100 are refused outright. A switch must exist in both DevNormale and the deviatoi
// table, and must have a track circuit known to CdbLibero.
bool Tabulatore::moveSwitch(int n, bool toNormal) {
    Stati& s = *env_.station->stati;
    if (n > 100) {
        refuse(QStringLiteral("Tabulatore: il deviatoio %1 si manovra a mano, non dal tabulatore.").arg(n));
        return false;
    }
    if (n < 1 || !s.DevNormale.contains(n) ||
        env_.station->stationDb->query(QStringLiteral("SELECT Numero FROM deviatoi WHERE Numero = ?"), {n}).empty()) {
        refuse(QStringLiteral("Tabulatore: il deviatoio %1 non esiste.").arg(n));
        return false;
    }
    const SwitchCircuit t = switchCircuit(env_, n);
    if (!t.found || !s.CdbLibero.contains(t.numero)) {
        refuse(QStringLiteral("Tabulatore: il deviatoio %1 non ha circuito di binario.").arg(n));
        return false;
    }
    const bool inPosition = toNormal ? s.DevNormale[n] : s.DevRovescio[n];
    // A locked switch is not moved, whoever locked it: a route (its circuit
    // locked), a shunting zone, or an earlier command of the keypad, which
    // holds it where it put it until a train runs over it or a route over it
    // is destroyed.
    bool inZone = false;
    const auto zones =
        env_.station->stationDb->query(QStringLiteral("SELECT Numero, Dati FROM banco WHERE Tipo = 'TlTm'"));
    // A TlTm lever counts only while its origin point is blocked by hand. Its Dati "D 6|FD 101|PL
    // 1" puts switch 6 in the zone; the comparison is exact, so switch 61 does not match "D 6".
    for (int r = 0; r < zones.rowCount() && !inZone; ++r) {
        const int o = static_cast<int>(zones.integer(r, 0));
        if (!s.PuntoOrigineBloccatoMan.contains(o) || !s.PuntoOrigineBloccatoMan[o]) continue;
        for (const QString& e : zones.text(r, 1).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (e.simplified().compare(QStringLiteral("D %1").arg(n), Qt::CaseInsensitive) == 0) inZone = true;
    }
    QString why;
    // The first reason found is given. TbDAttivo skips the occupied-circuit check and TcDAttivo
    // the already-in-position check. Being in a zone matters only when DevBloccato is also set.
    if (!s.CdbLibero[t.numero] && !s.TbDAttivo) why = QStringLiteral("il cdb %1 è occupato").arg(t.numero);
    else if (s.DevTempoManovra[n] != 0) why = QStringLiteral("è in manovra");
    else if (s.DevBloccato[n] && (s.CdbBloccato[t.numero] || inZone))
        why = inZone ? QStringLiteral("è in una zona di manovra concessa")
                     : QStringLiteral("è bloccato da un itinerario");
    else if (s.DevBloccato[n])
        why = QStringLiteral(
            "è bloccato dal comando precedente (lo liberano il passaggio di un treno o la distruzione "
            "con dIt di un itinerario che lo percorre)");
    else if (inPosition && !s.TcDAttivo)
        why = toNormal ? QStringLiteral("è già in posizione normale") : QStringLiteral("è già in posizione rovescia");
    if (!why.isEmpty()) {
        refuse(QStringLiteral("Tabulatore: deviatoio %1 non manovrato, %2.").arg(n).arg(why));
        return false;
    }
    // With a positive maintenance value and a library, the library's current state decides.
    // Otherwise the stored value is used, so a value of 0 refuses the move as a circuit fault.
    const double state = t.manutenzione > 0 && env_.lib
                             ? env_.lib->RicavaStatoManutenzione(QString(), 0, static_cast<std::int16_t>(t.id))
                             : t.manutenzione;
    if (!(state > 0)) {
        refuse(QStringLiteral("Guasto al cdb sul deviatoio ") + QString::number(n));
        return false;
    }
    // The move lasts 2 plus randomBelow(env_, 10) in DevTempoManovra units. While that is nonzero,
    // a further command is refused as "in manovra".
    s.DevTempoManovra[n] = static_cast<std::uint8_t>(2 + randomBelow(env_, 10));
    (toNormal ? s.DevComandoNormale : s.DevComandoRovescio)[n] = true;
    buzzer(env_, false);
    // Locking the switch here is what makes a second keypad command for it refuse until a train or
    // a route destruction frees it.
    s.DevBloccato[n] = true;
    if (env_.lib) env_.lib->DecrementaManutenzione(QString(), 0, static_cast<std::int16_t>(t.id));
    esito_ = QStringLiteral("deviatoio %1 comandato %2")
                 .arg(n)
                 .arg(toNormal ? QStringLiteral("normale") : QStringLiteral("rovescio"));
    journal(env_, 0, QStringLiteral("Tabulatore"), n, QString(), 0, QStringLiteral("comando"), esito_);
    return true;
}

}  // namespace orv
