/*
 * Turns mouse presses on desk pictures into interlocking commands. handle looks the control up in
 * the banco table by its ID and dispatches it: route buttons (P) go to routeButton, switch levers
 * (D) to switchLever, FD levers to fdLever and level-crossing levers (PL) to crossingLever. It
 * then writes the control's resulting code back as Sottotipo and journals the press with its
 * outcome. The handlers change the Stati tables and timers and return a short outcome text.
 * DeskLogic builds the route registration, the 1-second tick and the commands for a station, and
 * chains the commands in front of the desk's existing mouse handlers.
 */
#include "interlocking/DeskCommands.h"

#include "corvel/cmdl1.h"
#include "interlocking/DeskModel.h"
#include "interlocking/DeskTick.h"
#include "interlocking/RouteRegistration.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

using namespace desk;

namespace {
// A lever's code is two lamp characters followed by its position (C, sx or dx): "10sx" splits into
// lamps "10" and position "sx".
QString lampsOf(const QString& code) { return code.left(2); }
QString positionOf(const QString& code) { return code.mid(2); }
// True only for the three centred codes listed; a PL press animates the lever only from one of
// them.
bool isLeverCode(const QString& code) {
    return code == QLatin1String("00C") || code == QLatin1String("10C") || code == QLatin1String("01C");
}
}  // namespace

// Both return whether the press was consumed; false lets the handler chained by DeskLogic::connect
// take it instead.
bool DeskCommands::mouseDown(int id, int button, int) { return handle(id, button, true); }
bool DeskCommands::mouseUp(int id, int button, int) { return handle(id, button, false); }

// Delay of a route timer, 500 ms plus randomBelow(env_, 501); with no random source it is exactly
// 500 ms.
int DeskCommands::routeInterval() const { return 500 + randomBelow(env_, 501); }

bool DeskCommands::handle(int id, int button, bool down) {
    // Without state tables or a database nothing is handled here, so the press goes on to the
    // other handlers.
    if (!env_.station->stati || !env_.station->stationDb) return false;
    Control c;
    try {
        const auto row = env_.station->stationDb->query(
            QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero, Altezza, Etichetta FROM banco WHERE ID = ?"), {id});
        // An ID absent from banco is passed on unhandled.
        if (row.empty()) return false;
        c.id = id;
        c.tipo = row.text(0, 1);
        c.code = row.text(0, 2);
        c.numero = static_cast<int>(row.integer(0, 3));
        c.height = row.number(0, 4);
        c.label = row.text(0, 5);
    } catch (const db::DbError& e) {
        // A failed lookup is reported and the press consumed, with no journal entry.
        notice(env_, QStringLiteral("Banco di manovra: %1").arg(e.text()));
        return true;
    }
    const bool known = c.tipo == QLatin1String("P") || c.tipo == QLatin1String("D") || c.tipo == QLatin1String("FD") ||
                       c.tipo == QLatin1String("PL");
    // Other types return false so their own handlers take the press.
    if (!known) return false;

    QString result;
    try {
        // The handler's state changes and the Sottotipo update sit in one transaction; commit is
        // reached only when both succeed.
        db::Transaction tx(env_.station->stationDb);
        if (c.tipo == QLatin1String("P")) result = routeButton(c, button, down);
        else if (c.tipo == QLatin1String("D")) result = switchLever(c, button, down);
        else if (c.tipo == QLatin1String("FD")) result = fdLever(c, button, down);
        else result = crossingLever(c, button, down);
        // c.code is the handler's new code (lever position and lamps), so the next press reads the
        // lever where this one left it.
        storeSottotipo(env_, c.id, c.code);
        tx.commit();
    } catch (const std::exception& e) {
        // A number out of the station's range or a broken row: the press is
        // refused with a notice naming the object.
        const QString why = QStringLiteral("%1 %2: %3").arg(c.tipo, c.label, QString::fromUtf8(e.what()));
        notice(env_, QStringLiteral("Comando rifiutato. ") + why);
        // A refused command still gets a journal entry, with the error text as its outcome.
        result = QStringLiteral("rifiutato: ") + why;
    }
    // Every press and release of a known type is journaled, then reported as consumed.
    journal(env_, c.id, c.tipo, c.numero, c.label, button,
            down ? QStringLiteral("premuto") : QStringLiteral("rilasciato"), result);
    return true;
}

// ---- route buttons ---------------------------------------------------------

QString DeskCommands::routeButton(Control& c, int button, bool down) {
    // The button's Numero picks its registration timer; a number with no timer is thrown as a data
    // error and refused by handle.
    SimTimer* t = routes_.timer(c.numero);
    if (!t) throw DeskDataError(QStringLiteral("nessun timer di itinerario %1").arg(c.numero));
    // Code "01" means the route is registered (lit).
    const bool registered = c.code == QLatin1String("01");
    if (button == 1 && down) {
        if (registered) {
            deskPicture(env_, c.id, QStringLiteral("P11"));
            return QStringLiteral("già registrato");
        }
        deskPicture(env_, c.id, QStringLiteral("P10"));
        // Only an idle timer is started, so pressing again while a request or cancellation runs
        // does not restart it; the "I <id>" tag marks a pending request.
        if (!t->enabled()) {
            routes_.clearRefusal(c.numero);
            t->tag = QStringLiteral("I ") + QString::number(c.id);
            t->setInterval(routeInterval());
            t->start();
        }
        return QStringLiteral("richiesto");
    }
    if (button == 1 && !down) {
        if (registered) {
            deskPicture(env_, c.id, QStringLiteral("P01"));
            return QStringLiteral("registrato");
        }
        deskPicture(env_, c.id, QStringLiteral("P00"));
        // Dropped before it registered: forget the request.
        const bool requesting = t->tag.startsWith(QLatin1String("I "));
        // A tag starting with "I " or an empty tag means the timer was only requesting; other
        // tags, such as a cancellation in progress, keep running.
        if (requesting || t->tag.isEmpty()) {
            t->tag.clear();
            t->stop();
        }
        // With no refusal recorded the button was let go too soon, so the user is told to hold it;
        // a recorded refusal is shown only when refusalTold returns false.
        const QString why = routes_.refusal(c.numero);
        if (why.isEmpty())
            notice(env_, QStringLiteral("Itinerario %1 non registrato: tenere premuto il pulsante fino all'accensione.")
                             .arg(c.label));
        else if (!routes_.refusalTold(c.numero))
            notice(env_, QStringLiteral("Itinerario %1 non registrato: %2.").arg(c.label, why));
        return QStringLiteral("rifiutato: ") + (why.isEmpty() ? QStringLiteral("non registrato") : why);
    }
    if (button == 2 && down && registered) {
        // An ordinary cancellation needs the timer running with a tag starting with 'A' or 'Q';
        // with DistruzioneAbilitata the request goes ahead whatever the timer is doing and is
        // reported as a destruction.
        const bool cancellable =
            t->enabled() && (t->tag.startsWith(QLatin1Char('A')) || t->tag.startsWith(QLatin1Char('Q')));
        if (cancellable || env_.station->stati->DistruzioneAbilitata) {
            // The "D1 <label>" tag hands the cancellation to the route timer, restarted with a new
            // random delay.
            t->tag = QStringLiteral("D1 ") + c.label;
            t->setInterval(routeInterval());
            t->start();
            return env_.station->stati->DistruzioneAbilitata ? QStringLiteral("distruzione richiesta")
                                                             : QStringLiteral("annullamento richiesto");
        }
        // Stopped with the route's name only: an ordinary cancellation was
        // already refused because the train holds the key track circuit.
        if (!t->enabled() && t->tag.startsWith(QLatin1String("Q ")))
            notice(env_,
                   QStringLiteral("Itinerario %1 non annullabile: il treno occupa il cdb chiave (distruzione con la "
                                  "levetta TlD).")
                       .arg(c.label));
        // Lit with its timer idle: an ordinary cancellation has put the
        // signals back and left the rest locked.
        else if (!t->enabled() && t->tag.isEmpty())
            notice(env_, QStringLiteral("Itinerario %1 già annullato: resta bloccato (distruzione con la levetta TlD).")
                             .arg(c.label));
        else notice(env_, QStringLiteral("Itinerario %1 non annullabile mentre è in formazione.").arg(c.label));
        return QStringLiteral("rifiutato: itinerario non annullabile");
    }
    // Right press on an unregistered route; every other case (right release, other buttons) does
    // nothing.
    if (button == 2 && down) {
        notice(env_, QStringLiteral("Itinerario %1 non impostato: nulla da annullare.").arg(c.label));
        return QStringLiteral("rifiutato: itinerario non impostato");
    }
    return QStringLiteral("nessun effetto");
}

// ---- switch levers D ------------------------------------------------------------

QString DeskCommands::switchLever(Control& c, int button, bool down) {
    Stati& s = *env_.station->stati;
    const int n = c.numero;
    const QString lamps = lampsOf(c.code);
    const QString pos = positionOf(c.code);
    // A nonzero DevTempoManovra means the switch is still moving.
    const bool moving = s.DevTempoManovra[n] != 0;

    // The press only draws the lever moved: from C, left shows sx and right shows dx, and right
    // from sx shows C. State changes happen on the release.
    if (down) {
        if (moving) return QStringLiteral("nessun effetto: deviatoio in manovra");  // said at the release
        if (button == 1 && pos == QLatin1String("C"))
            deskPicture(env_, c.id, QStringLiteral("D") + lamps + QStringLiteral("sx"));
        if (button == 2 && pos == QLatin1String("C"))
            deskPicture(env_, c.id, QStringLiteral("D") + lamps + QStringLiteral("dx"));
        if (button == 2 && pos == QLatin1String("sx"))
            deskPicture(env_, c.id, QStringLiteral("D") + lamps + QStringLiteral("C"));
        return QStringLiteral("leva mossa");
    }

    // A release from a thrown position turns the lever back to C and unlocks the switch. From dx
    // the picture is drawn here because the left press drew nothing; from sx the right press
    // already drew the centre.
    if (button == 1 && pos == QLatin1String("dx")) {
        c.code = lamps + QStringLiteral("C");
        deskPicture(env_, c.id, QStringLiteral("D") + c.code);
        s.DevBloccato[n] = false;
        return QStringLiteral("liberato");
    }
    if (button == 2 && pos == QLatin1String("sx")) {
        c.code = lamps + QStringLiteral("C");
        s.DevBloccato[n] = false;
        return QStringLiteral("liberato");
    }
    // Only a release from C with button 1 or 2 commands the switch.
    if (pos != QLatin1String("C") || (button != 1 && button != 2)) return QStringLiteral("nessun effetto");

    const bool toNormal = button == 1;
    // Button 1 turns the lever to sx (normal), button 2 to dx (reverse); handle saves this code
    // even when the command below is refused.
    c.code = lamps + (toNormal ? QStringLiteral("sx") : QStringLiteral("dx"));
    const SwitchCircuit t = switchCircuit(env_, n);
    if (!t.found) throw DeskDataError(QStringLiteral("il deviatoio %1 non ha circuito di binario").arg(n));
    // The lever turns in every case; what the switch does not do is said.
    auto refused = [&](const QString& why, const char* esito) {
        notice(env_, QStringLiteral("Deviatoio %1 non manovrato: %2.").arg(n).arg(why));
        return QStringLiteral("rifiutato: ") + QLatin1String(esito);
    };
    const QString inManovra = QStringLiteral("è in manovra");
    const QString bloccato = QStringLiteral("è bloccato da un itinerario o da una zona di manovra");
    // The switch's circuit must be free unless TbDAttivo overrides the check, and this holds for
    // both directions.
    if (!(s.CdbLibero[t.numero] || s.TbDAttivo))
        return refused(QStringLiteral("il cdb %1 è occupato").arg(t.numero), "cdb occupato");
    if (toNormal) {
        if (moving) return refused(inManovra, "deviatoio in manovra");
        if (s.DevBloccato[n]) return refused(bloccato, "deviatoio bloccato");
        QString result = QStringLiteral("bloccato in posizione");
        // A movement starts only if the switch is not already normal or TcDAttivo forces it;
        // otherwise the switch is just locked where it is. Wear above zero lets it move, while
        // zero or less reports a fault but still locks it.
        if (!s.DevNormale[n] || s.TcDAttivo) {
            if (t.manutenzione > 0) {
                // A random DevTempoManovra from randomBelow(12) plus DevComandoNormale leave the
                // movement for the desk's tick to complete.
                s.DevTempoManovra[n] = static_cast<std::uint8_t>(randomBelow(env_, 12));
                s.DevComandoNormale[n] = true;
                buzzer(env_, false);
                result = QStringLiteral("comandato normale");
            } else {
                const QString text = QStringLiteral("Guasto al cdb sul deviatoio %1").arg(n);
                notice(env_, text);
                result = QStringLiteral("rifiutato: ") + text;
            }
        }
        s.DevBloccato[n] = true;
        return result;
    }
    // The reverse command locks the switch whenever its circuit allows it,
    // also while it is moving; it does not look at the circuit's wear.
    QString result = QStringLiteral("bloccato in posizione");
    // Example: a reverse release on a switch already locked by a route keeps it locked and is
    // refused, and a moving switch is locked and refused too. Only an idle, unlocked switch not
    // already reverse (or with TcDAttivo) is commanded.
    const bool wasLocked = s.DevBloccato[n];
    if (!moving && !wasLocked && (!s.DevRovescio[n] || s.TcDAttivo)) {
        s.DevTempoManovra[n] = static_cast<std::uint8_t>(randomBelow(env_, 12));
        s.DevComandoRovescio[n] = true;
        buzzer(env_, false);
        result = QStringLiteral("comandato rovescio");
    }
    s.DevBloccato[n] = true;
    if (moving) return refused(inManovra, "deviatoio in manovra");
    if (wasLocked) return refused(bloccato, "deviatoio bloccato");
    return result;
}

// ---- FD levers: act on the press -------------------------------------------------

QString DeskCommands::fdLever(Control& c, int button, bool down) {
    // FD levers act on the press only; releases do nothing.
    if (!down) return QStringLiteral("nessun effetto");
    Stati& s = *env_.station->stati;
    const int n = c.numero;
    const QString lamps = lampsOf(c.code);
    const QString pos = positionOf(c.code);
    // Back to the centre with the lamps off.
    auto springBack = [&] {
        c.code = QStringLiteral("00C");
        deskPicture(env_, c.id, QStringLiteral("FD00C"));
    };
    // A press away from a thrown position returns the lever to the centre. With the switch locked
    // it stays there keeping its lamps, and FdLiberato is unchanged; otherwise FdLiberato is set
    // and the lever springs back unlit.
    if ((button == 1 && pos == QLatin1String("dx")) || (button == 2 && pos == QLatin1String("sx"))) {
        c.code = lamps + QStringLiteral("C");
        deskPicture(env_, c.id, QStringLiteral("FD") + c.code);
        if (s.DevBloccato[n]) {
            notice(env_, QStringLiteral("Deviatoio %1 non liberato: è bloccato da un itinerario.").arg(n));
            return QStringLiteral("al centro, deviatoio bloccato");
        }
        s.FdLiberato[n] = true;
        springBack();
        return QStringLiteral("liberato");
    }
    if (pos != QLatin1String("C") || (button != 1 && button != 2)) return QStringLiteral("nessun effetto");
    const bool left = button == 1;
    c.code = lamps + (left ? QStringLiteral("sx") : QStringLiteral("dx"));
    deskPicture(env_, c.id, QStringLiteral("FD") + c.code);
    // The lever holds only if the switch is already in the chosen position. The lamps show 10 for
    // normal or 01 for reverse when BancoAcceso, otherwise 00, and FdLiberato is cleared.
    if (left ? s.DevNormale[n] : s.DevRovescio[n]) {
        const QString lit = !s.BancoAcceso ? QStringLiteral("00") : left ? QStringLiteral("10") : QStringLiteral("01");
        c.code = lit + (left ? QStringLiteral("sx") : QStringLiteral("dx"));
        deskPicture(env_, c.id, QStringLiteral("FD") + c.code);
        s.FdLiberato[n] = false;
        return left ? QStringLiteral("tenuto normale") : QStringLiteral("tenuto rovescio");
    }
    // Switch not in position: the lever returns to 00C and Stati is left unchanged.
    springBack();
    notice(env_, QStringLiteral("Deviatoio %1 non in posizione %2: la leva torna al centro.")
                     .arg(n)
                     .arg(left ? QStringLiteral("normale") : QStringLiteral("rovescia")));
    return QStringLiteral("rifiutato: deviatoio non in posizione");
}

// ---- level-crossing levers PL ------------------------------------------------------

QString DeskCommands::crossingLever(Control& c, int button, bool down) {
    Stati& s = *env_.station->stati;
    const int n = c.numero;
    const QString lamps = lampsOf(c.code);
    const QString pos = positionOf(c.code);
    // A zero PLTempoManovra means the crossing is not moving.
    const bool atRest = s.PLTempoManovra[n] == 0;
    if (down) {
        // The press only draws the lever moved, and only from a centre code while the crossing is
        // at rest.
        if (!atRest || !isLeverCode(c.code)) return QStringLiteral("nessun effetto");
        deskPicture(env_, c.id,
                    QStringLiteral("PL") + lamps + (button == 1 ? QStringLiteral("sx") : QStringLiteral("dx")));
        return QStringLiteral("leva mossa");
    }
    // A left release from C closes the crossing. The lever stays at sx and PLChiusoDaLeva is set
    // even when the command is refused for a moving crossing or a fault.
    if (button == 1 && pos == QLatin1String("C")) {
        c.code = lamps + QStringLiteral("sx");
        deskPicture(env_, c.id, QStringLiteral("PL") + c.code);
        s.PLChiusoDaLeva[n] = true;
        if (!atRest) {
            notice(env_, QStringLiteral("PL %1 in manovra: chiusura non comandata.").arg(n));
            return QStringLiteral("rifiutato: PL in manovra");
        }
        if (s.PLChiuso[n] || s.PLBloccato[n]) return QStringLiteral("tenuto chiuso");
        // Without lib the wear is taken as 1.0, so the crossing works.
        const float state =
            env_.lib ? env_.lib->RicavaStatoManutenzione(QStringLiteral("PL"), static_cast<std::int16_t>(n), 0) : 1.0f;
        if (state > 0) {
            // Example: randomBelow(10) returning 3 gives a movement time of 18; PLInManovra and
            // PLVerso "A" leave the movement to the desk's tick.
            s.PLTempoManovra[n] = static_cast<std::uint8_t>(15 + randomBelow(env_, 10));
            s.PLInManovra[n] = true;
            buzzer(env_, false);
            s.PLAperto[n] = false;
            s.PLVerso[n] = QStringLiteral("A");
            return QStringLiteral("chiusura comandata");
        }
        const QString text = QStringLiteral("Guasto al PL ") + QString::number(n);
        notice(env_, text);
        return QStringLiteral("rifiutato: ") + text;
    }
    // A right release from C opens the crossing. The picture goes back to the centre code the
    // press had moved to dx, and PLChiusoDaLeva is cleared even if opening is refused.
    if (button == 2 && pos == QLatin1String("C")) {
        deskPicture(env_, c.id, QStringLiteral("PL") + c.code);
        s.PLChiusoDaLeva[n] = false;
        if (s.PLAperto[n] || !atRest || s.PLBloccato[n]) {
            const QString why = s.PLAperto[n] ? QStringLiteral("è già aperto")
                                : !atRest     ? QStringLiteral("è in manovra")
                                              : QStringLiteral("è bloccato da un itinerario");
            notice(env_, QStringLiteral("PL %1 non aperto: %2.").arg(n).arg(why));
            return QStringLiteral("rifiutato: PL aperto, in manovra o bloccato");
        }
        s.PLTempoManovra[n] = static_cast<std::uint8_t>(15 + randomBelow(env_, 10));
        s.PLInManovra[n] = true;
        buzzer(env_, false);
        s.PLChiuso[n] = false;
        s.PLVerso[n] = QStringLiteral("C");
        return QStringLiteral("apertura comandata");
    }
    // A right release from sx turns the lever back to C and drops the hold, without commanding any
    // movement.
    if (button == 2 && pos == QLatin1String("sx")) {
        c.code = lamps + QStringLiteral("C");
        deskPicture(env_, c.id, QStringLiteral("PL") + c.code);
        s.PLChiusoDaLeva[n] = false;
        return QStringLiteral("liberato");
    }
    return QStringLiteral("nessun effetto");
}

// ---- the desk's logic as one piece -------------------------------------------

DeskLogic::DeskLogic(DeskEnvironment env, TimerHost& timers) : env_(std::move(env)), timers_(timers) {
    // commands_ keeps references to env_ and *routes_, so routes_ must be built first.
    routes_ = std::make_unique<RouteRegistration>(env_);
    tick_ = std::make_unique<DeskTick>(env_);
    commands_ = std::make_unique<DeskCommands>(env_, *routes_);
    // Each 1000 ms tick calls tick_->tick().
    tmrIntermittenze_ =
        timers_.createTimer(QStringLiteral("tmrIntermittenze"), 1000, [this](SimTimer&) { tick_->tick(); });
    // Also in keypad mode: the level crossings' movements are counted here
    // in every mode, and the switches the verification cycle cannot move.
    tmrIntermittenze_->start();
    if (env_.station->stati) {
        auto& rt = env_.station->stati->tmrRegItin;
        // Each existing route timer forwards its index to routes_->tick. These lambdas capture
        // this, which is why the destructor clears them.
        for (int i = rt.lbound(); i <= rt.ubound(); ++i)
            if (rt[i]) rt[i]->setHandler([this, i](SimTimer& t) { routes_->tick(i, t); });
    }
}

// Handlers are cleared first, so a route timer firing later cannot call into a destroyed
// DeskLogic; the 1-second timer is destroyed through the same host that created it.
DeskLogic::~DeskLogic() {
    if (env_.station->stati) {
        auto& rt = env_.station->stati->tmrRegItin;
        for (int i = rt.lbound(); i <= rt.ubound(); ++i)
            if (rt[i]) rt[i]->setHandler({});
    }
    timers_.destroyTimer(tmrIntermittenze_);
}

void DeskLogic::connect(DeskInput& input) {
    // The previous handlers are copied into the new ones, so the commands get first pick and
    // anything they return false for falls through; calling connect twice would put the commands
    // in the chain twice.
    auto down = input.mouseDown;
    auto up = input.mouseUp;
    input.mouseDown = [this, down](int id, int button, int shift) {
        if (!commands_->mouseDown(id, button, shift) && down) down(id, button, shift);
    };
    input.mouseUp = [this, up](int id, int button, int shift) {
        if (!commands_->mouseUp(id, button, shift) && up) up(id, button, shift);
    };
}

}  // namespace orv
