#include "interlocking/RouteRegistration.h"

#include <cmath>

#include "corvel/cmdl1.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

using namespace desk;

namespace {

const QString kNull = QStringLiteral("NULL");
const QString kFree = QStringLiteral("270SV");

QString field(const QStringList& f, int i) { return f.value(i); }

}  // namespace

// ---- plumbing ----------------------------------------------------------------

SimTimer* RouteRegistration::timer(int index) const {
    if (!env_.station->stati || !env_.station->stati->tmrRegItin.contains(index)) return nullptr;
    return env_.station->stati->tmrRegItin[index];
}

void RouteRegistration::tick(int index, SimTimer& t) {
    if (!env_.station->stati || !env_.station->stationDb) return;
    if (env_.lib) {
        if (env_.ProbabilitaGuasti)
            env_.lib->Global_ProbabilitaGuasti = static_cast<std::int16_t>(env_.ProbabilitaGuasti());
        env_.lib->App_path = env_.appPath;
    }
    const QStringList f = t.tag.split(QLatin1Char(' '));
    const QString phase = f.value(0);
    index_ = index;
    if (phase != QLatin1String("J") && phase != QLatin1String("L")) waitingTold_.remove(&t);
    if (phase != QLatin1String("E")) heldTold_.remove(&t);
    try {
        db::Transaction tx(env_.station->stationDb);
        std::unique_ptr<db::Transaction> txLine;
        if (env_.station->lineDb && env_.station->lineDb != env_.station->stationDb)
            txLine = std::make_unique<db::Transaction>(env_.station->lineDb);
        if (phase == QLatin1String("I")) phaseI(index, t, f);
        else if (phase == QLatin1String("E")) phaseE(t, f);
        else if (phase == QLatin1String("R")) phaseR(t, f);
        else if (phase == QLatin1String("V")) phaseV(t, f);
        else if (phase == QLatin1String("B")) phaseB(t, f);
        else if (phase == QLatin1String("J")) phaseJ(t, f);
        else if (phase == QLatin1String("L")) phaseL(t, f);
        else if (phase == QLatin1String("A")) phaseA(t, f);
        else if (phase == QLatin1String("S")) phaseS(t, f);
        else if (phase == QLatin1String("Q")) phaseQ(t, f);
        else if (phase == QLatin1String("D1")) phaseD1(t, f);
        else t.stop();  // an empty tag: nothing to do
        if (txLine) txLine->commit();
        tx.commit();
        lastProblem_.remove(&t);
    } catch (const std::exception& e) {
        // A route whose data cannot be worked: said once, not every tick.
        const QString text = QStringLiteral("Itinerario %1: %2").arg(f.value(1), QString::fromUtf8(e.what()));
        if (lastProblem_.value(&t) != text) {
            notice(env_, text);
            outcome(f.value(1), QStringLiteral("errore: ") + text);
        }
        lastProblem_.insert(&t, text);
    }
}

void RouteRegistration::keypadRequest(int index, const QString& route) { keypadRequests_.insert(index, route); }

void RouteRegistration::finish(SimTimer& t) {
    t.tag.clear();
    t.stop();
}

void RouteRegistration::outcome(const QString& route, const QString& esito) const {
    journal(env_, 0, QStringLiteral("P"), 0, route, 0, QStringLiteral("esito"), esito);
}

void RouteRegistration::routeButton(const QString& name, const QString& picture, const QString& code,
                                    bool withHeight) const {
    if (!deskInUse(env_)) return;
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Altezza FROM banco WHERE Tipo = 'P' AND Etichetta = ? ORDER BY ID"), {name});
    if (rs.empty()) return;
    const int id = static_cast<int>(rs.integer(0, 0));
    deskPicture(env_, id, picture, withHeight ? rs.number(0, 1) : 0);
    storeSottotipo(env_, id, code);
}

RouteRegistration::Route RouteRegistration::readRoute(const QString& name) const {
    const auto rs = env_.station->stationDb->query(QStringLiteral("SELECT * FROM itinerari WHERE Nome = ?"), {name});
    if (rs.empty()) throw DeskDataError(QStringLiteral("itinerario \"%1\" inesistente").arg(name));
    if (rs.fieldCount() < 13) throw DeskDataError(QStringLiteral("la tabella itinerari ha meno di 13 colonne"));
    Route r;
    r.name = rs.text(0, 0);
    r.punti = blankList(rs.text(0, 1));
    r.cdb = blankList(rs.text(0, 2));
    r.devNormali = blankList(rs.text(0, 3));
    r.devRovesci = blankList(rs.text(0, 4));
    r.intallonabilita = blankList(rs.text(0, 5));
    r.pl = blankList(rs.text(0, 6));
    r.aspetti = blankList(rs.text(0, 7));
    r.bassi = blankList(rs.text(0, 8));
    r.accesso = rs.text(0, 9).trimmed();
    r.altri = blankList(rs.text(0, 10));
    r.collegati = blankList(rs.text(0, 11));
    r.cdbChiave = rs.text(0, 12).trimmed();
    return r;
}

QString RouteRegistration::validate(const Route& r) const {
    const Stati& s = *env_.station->stati;
    auto num = [](const QString& t, bool* ok) { return t.trimmed().toInt(ok); };
    bool ok = false;
    if (r.name.contains(QLatin1Char(' '))) return QStringLiteral("il nome contiene spazi");
    if (r.punti.size() < 2) return QStringLiteral("mancano i punti di origine e di arrivo");
    for (int i = 0; i < 2; ++i) {
        const int p = num(r.punti[i], &ok);
        if (!ok || p < 1 || !s.PuntoOrigineBloccato.contains(p) || !s.PuntoArrivoImpegnato.contains(p))
            return QStringLiteral("punto %1 inesistente").arg(r.punti[i]);
        if (shieldId(p).isEmpty()) return QStringLiteral("scudetto %1 inesistente").arg(p);
    }
    for (const QString& c : r.cdb + QStringList{r.cdbChiave}) {
        const int n = num(c, &ok);
        if (!ok || n < 1 || !s.CdbLibero.contains(n)) return QStringLiteral("cdb %1 inesistente").arg(c);
    }
    for (const QString& k : r.devNormali + r.devRovesci) {
        const int n = num(k, &ok);
        if (!ok || n < 1 || !s.DevNormale.contains(n) || (n > 100 && !s.FdLiberato.contains(n)))
            return QStringLiteral("deviatoio %1 inesistente").arg(k);
        const SwitchCircuit c = switchCircuit(env_, n);
        if (!c.found || !s.CdbLibero.contains(c.numero))
            return QStringLiteral("il deviatoio %1 non ha circuito di binario").arg(k);
    }
    for (const QString& p : r.pl) {
        const int n = num(p, &ok);
        if (!ok || n < 1 || !s.PLTempoManovra.contains(n) || !s.PLBloccato.contains(n) ||
            env_.station->stationDb
                ->query(QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente LIKE 'PL%' AND Numero = ?"), {n})
                .empty())
            return QStringLiteral("passaggio a livello %1 inesistente").arg(p);
    }
    for (const QString& i : r.intallonabilita) {
        const int n = num(i, &ok);
        if (!ok || n < 1 || !s.IntallonabilitaAttiva.contains(n))
            return QStringLiteral("indicatore di intallonabilità %1 inesistente").arg(i);
    }
    auto signalOk = [&](int n) {
        return n >= 1 && s.AspettoSgn.contains(n) && s.SgnAbilitato.contains(n) && s.SgnForzatoRav.contains(n);
    };
    for (const QString& pair : r.aspetti) {
        const QStringList sa = pair.split(QLatin1Char('|'));
        const int n = num(sa.value(0), &ok);
        if (sa.size() != 2 || !ok || !signalOk(n)) return QStringLiteral("segnale %1 inesistente").arg(sa.value(0));
    }
    for (const QString& b : r.bassi) {
        const int n = num(b, &ok);
        if (!ok || n < 1 || !s.AspettoSgnBasso.contains(n))
            return QStringLiteral("segnale basso %1 inesistente").arg(b);
    }
    for (const QString& e : r.collegati) {
        const QStringList p = e.split(QLatin1Char('|'));
        const QStringList sigs = p.value(1).split(QLatin1Char(','));
        const QStringList asps = p.value(2).split(QLatin1Char(','));
        if (p.size() != 3 || sigs.size() != asps.size())
            return QStringLiteral("segnali collegati \"%1\" illeggibili").arg(e);
        for (const QString& sg : sigs) {
            if (sg.isEmpty()) continue;
            const int n = num(sg, &ok);
            if (!ok || !signalOk(n)) return QStringLiteral("segnale collegato %1 inesistente").arg(sg);
        }
    }
    if (!r.accesso.isEmpty()) {
        const int a = num(r.accesso, &ok);
        if (!ok || a < 1 || a > s.numeroAccessi())
            return QStringLiteral("accesso di linea %1 inesistente").arg(r.accesso);
        section(a);  // throws naming the missing line section
    }
    return QString();
}

corvel::LineSection RouteRegistration::section(int access) const {
    const QString me = env_.station->NomeStazione;
    const QString other = env_.station->stati->AccessoPdsAdiacente[access];
    auto sec = corvel::LineSection::find(*env_.station->lineDb, me, other);
    if (!sec)
        throw DeskDataError(
            QStringLiteral("manca la sezione di linea tra %1 e %2 (accesso %3)").arg(me, other).arg(access));
    return *sec;
}

QString RouteRegistration::shieldId(int point, QString* tipo) const {
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo_ente FROM enti WHERE Tipo_ente LIKE 'sc%' AND Numero = ? ORDER BY ID"),
        {point});
    if (rs.empty()) return QString();
    if (tipo) *tipo = rs.text(0, 1);
    return rs.text(0, 0);
}

void RouteRegistration::removeShield(const QString& id) const {
    SimTimer* blink = env_.tmrIntermittenzaScudetti;
    if (!blink || id.isEmpty()) return;
    QStringList kept;
    for (const QString& e : blankList(blink->tag))
        if (e.section(QLatin1Char('|'), 0, 0) != id) kept << e;
    blink->stop();
    blink->tag = kept.isEmpty() ? QString() : QLatin1Char(' ') + kept.join(QLatin1Char(' '));
    blink->start();
}

double RouteRegistration::maintenance(int entiId) const {
    if (env_.lib) return env_.lib->RicavaStatoManutenzione(QString(), 0, static_cast<std::int16_t>(entiId));
    const QVariant v =
        env_.station->stationDb->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {entiId});
    return v.isNull() ? 1.0 : v.toDouble();
}

bool RouteRegistration::anyTimerTag(const std::function<bool(const QStringList&)>& pred) const {
    const auto& timers = env_.station->stati->tmrRegItin;
    for (int i = timers.lbound(); i <= timers.ubound(); ++i)
        if (timers[i] && pred(timers[i]->tag.split(QLatin1Char(' ')))) return true;
    return false;
}

void RouteRegistration::abandon(SimTimer& t, const Route& r, const QStringList& lockedCdb,
                                const QStringList& lockedSwitches, const QString& why) {
    // The request is given up: what it locked in this tick is unlocked again
    // (movements already commanded run to their end), so that no route is
    // left locked without a button to cancel it.
    Stati& s = *env_.station->stati;
    for (const QString& c : lockedCdb) s.CdbBloccato[c.toInt()] = false;
    for (const QString& k : lockedSwitches) s.DevBloccato[k.toInt()] = false;
    notice(env_, why);
    refusals_.insert(index_, {why, true});
    outcome(r.name, QStringLiteral("rifiutato: ") + why);
    finish(t);
}

void RouteRegistration::tellWaiting(SimTimer& t, const QString& route, int a, bool onlyWithReason) {
    const Stati& s = *env_.station->stati;
    QString why =
        QStringLiteral("Itinerario %1 in attesa del senso di blocco verso %2").arg(route, s.AccessoPdsAdiacente[a]);
    if (s.SensoVersoStazione.contains(a) && s.SensoVersoStazione[a])
        why += QStringLiteral(": senso stabilito verso la stazione");
    else if (s.LineaOccupata.contains(a) && s.LineaOccupata[a]) why += QStringLiteral(": linea occupata");
    else if (onlyWithReason) return;  // a request the next look at the line settles
    why += QLatin1Char('.');
    if (waitingTold_.value(&t) == why) return;
    waitingTold_.insert(&t, why);
    notice(env_, why);
}

// ---- phase I: request ----------------------------------------------------------

void RouteRegistration::phaseI(int index, SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const bool fromKeypad = field(f, 1).isEmpty();
    QString name;
    QString buttonId;
    auto refuse = [&](const QString& why) {
        refusals_.insert(index, {why, true});
        notice(env_, why);
        outcome(name, QStringLiteral("rifiutato: ") + why);
        finish(t);
    };
    if (fromKeypad) {
        name = field(f, 2);
    } else {
        buttonId = field(f, 1);
        const auto b =
            env_.station->stationDb->query(QStringLiteral("SELECT Etichetta FROM banco WHERE ID = ?"), {buttonId});
        if (b.empty()) return refuse(QStringLiteral("Pulsante %1 inesistente.").arg(buttonId));
        name = b.text(0, 0);
    }
    const auto exists =
        env_.station->stationDb->query(QStringLiteral("SELECT Nome FROM itinerari WHERE Nome = ?"), {name});
    if (exists.empty()) return refuse(QStringLiteral("Itinerario %1 inesistente.").arg(name));
    const Route r = readRoute(name);
    QString missing;
    try {
        missing = validate(r);
    } catch (const std::exception& e) {
        missing = QString::fromUtf8(e.what());
    }
    if (!missing.isEmpty()) return refuse(QStringLiteral("Itinerario %1 non impostabile: %2.").arg(name, missing));

    // Track circuits: all free and unlocked, or the route starts at a signal
    // forced to call-on (then only the key circuit must be).
    const int origin = r.punti.value(0).toInt();
    const bool forced = s.SgnForzatoRav.contains(origin) && s.SgnForzatoRav[origin];
    auto circuitsBusy = [&]() -> QString {
        for (const QString& c : r.cdb) {
            const int n = c.toInt();
            if ((s.CdbBloccato[n] || !s.CdbLibero[n]) && (c == r.cdbChiave || !forced))
                return s.CdbLibero[n] ? QStringLiteral("cdb %1 bloccato da un altro itinerario").arg(n)
                                      : QStringLiteral("cdb %1 occupato").arg(n);
        }
        return {};
    };
    // Typed on the keypad there is no button to hold while the way clears:
    // the request is refused at once, before anything is asked of the line.
    const bool typed = fromKeypad && keypadRequests_.value(index) == name;
    keypadRequests_.remove(index);
    if (typed) {
        const QString busy = circuitsBusy();
        if (!busy.isEmpty()) {
            notice(env_, QStringLiteral("Itinerario %1 non registrato: %2.").arg(name, busy));
            refusals_.insert(index, {busy, true});
            outcome(name, QStringLiteral("rifiutato: ") + busy);
            return finish(t);
        }
    }

    // Towards the line: write the direction request (or, on an axle-counter
    // block whose direction is already established, turn into a cancellation).
    if (!r.accesso.isEmpty()) {
        const int a = r.accesso.toInt();
        corvel::LineSection sec = section(a);
        if (sec.blockKind() == QLatin1String("BCA") && (s.SensoVersoStazione[a] || s.SensoVersoLinea[a])) {
            // Nothing of the route is set yet: the cancellation is complete
            // at once. (Through the cancellation phase, an occupied key track
            // circuit would leave the timer stopped with the route's name in
            // its tag, and every route excluded by this one would then be
            // dropped for ever.)
            outcome(name, QStringLiteral("annullato: senso del blocco già stabilito"));
            const QString why = s.SensoVersoStazione[a] ? QStringLiteral(
                                                              "Itinerario %1 annullato: senso di blocco stabilito "
                                                              "verso la stazione, treno in arrivo da %2.")
                                                        : QStringLiteral(
                                                              "Itinerario %1 annullato: senso di blocco verso %2 già "
                                                              "stabilito, linea non ancora liberata.");
            const QString text = why.arg(name, s.AccessoPdsAdiacente[a]);
            // The automation asks again by itself: only a request of the DM is answered.
            if (!fromKeypad || typed) notice(env_, text);
            refusals_.insert(index, {text, !fromKeypad || typed});
            return finish(t);
        }
        const bool single = sec.singleTrack();
        // A line already worked away from the station (the usual direction
        // of a double line's track) needs no request: left pending, it would
        // stay on the line (and its arrow blink) for good.
        const bool alreadyOurs = sec.blockKind() != QLatin1String("BCA") && s.SensoVersoLinea[a];
        // The request goes in the columns of the access's own track (as its
        // occupation and direction); a single line writes both.
        const corvel::LineGroup own = sec.trackGroup(s.AccessoBinario[a]);
        if (!alreadyOurs) {
            sec.setStatoRichieste(own, sec.awayDirection());
            if (single) sec.setStatoRichieste(corvel::LineSection::otherGroup(own), sec.awayDirection());
        }
        sec.store(*env_.station->lineDb);
    }

    if (const QString busy = circuitsBusy(); !busy.isEmpty()) {
        refusals_.insert(index, {busy, false});
        return;  // retried at the next tick while the button is held
    }
    QStringList lockedCdb, lockedSwitches;
    for (const QString& c : r.cdb) {
        if (!s.CdbBloccato[c.toInt()]) lockedCdb << c;
        s.CdbBloccato[c.toInt()] = true;
    }
    QString tag = QStringLiteral("E ") + name + QLatin1Char(' ');

    auto commandSwitches = [&](const QStringList& list, bool normal) -> bool {
        QStringList out;
        for (const QString& k : list) {
            const int n = k.toInt();
            const SwitchCircuit tc = switchCircuit(env_, n);
            const bool inPosition = normal ? s.DevNormale[n] : s.DevRovescio[n];
            if ((s.CdbLibero[tc.numero] || s.TbDAttivo) && s.DevTempoManovra[n] == 0 && !s.DevBloccato[n] &&
                (!inPosition || s.TcDAttivo)) {
                if (!(tc.manutenzione > 0) || !(maintenance(tc.id) > 0)) {
                    abandon(t, r, lockedCdb, lockedSwitches, QStringLiteral("Guasto al cdb sul deviatoio ") + k);
                    return false;
                }
                const int N = n <= 100 ? 5 : 10;
                if (n <= 100 || !s.FdLiberato[n]) {
                    s.DevTempoManovra[n] = static_cast<std::uint8_t>(randomBelow(env_, N) + N / 5);
                    (normal ? s.DevComandoNormale : s.DevComandoRovescio)[n] = true;
                    buzzer(env_, false);
                    if (!s.DevBloccato[n]) lockedSwitches << k;
                    s.DevBloccato[n] = true;
                    if (env_.lib) env_.lib->DecrementaManutenzione(QString(), 0, static_cast<std::int16_t>(tc.id));
                }
            }
            out << k;
        }
        tag += out.join(QLatin1Char('|'));
        return true;
    };
    if (!commandSwitches(r.devNormali, true)) return;
    tag += QLatin1Char(' ');
    if (!commandSwitches(r.devRovesci, false)) return;
    tag += QLatin1Char(' ');

    QStringList crossings;
    for (const QString& p : r.pl) {
        const int n = p.toInt();
        if (s.PLTempoManovra[n] == 0 && !s.PLBloccato[n] && (s.PLAperto[n] || s.PLEsclusoTcPL[n])) {
            const auto row = env_.station->stationDb->query(
                QStringLiteral(
                    "SELECT ID, Stato_manutenzione FROM enti WHERE Tipo_ente LIKE 'PL%' AND Numero = ? ORDER BY ID"),
                {n});
            const int id = static_cast<int>(row.integer(0, 0));
            if (!(row.number(0, 1) > 0) || !(maintenance(id) > 0))
                return abandon(t, r, lockedCdb, lockedSwitches, QStringLiteral("Guasto al Passaggio a livello ") + p);
            s.PLTempoManovra[n] = static_cast<std::uint8_t>(13 + randomBelow(env_, 5));
            s.PLInManovra[n] = true;
            buzzer(env_, false);
            s.PLAperto[n] = false;
            s.PLVerso[n] = QStringLiteral("A");
            if (env_.lib) env_.lib->DecrementaManutenzione(QString(), 0, static_cast<std::int16_t>(id));
        }
        crossings << p;
    }
    tag += crossings.join(QLatin1Char('|'));

    // Registered: the button lights.
    if (!fromKeypad) {
        const auto b = env_.station->stationDb->query(
            QStringLiteral("SELECT ID FROM banco WHERE Etichetta = ? ORDER BY ID"), {name});
        const int id = b.empty() ? buttonId.toInt() : static_cast<int>(b.integer(0, 0));
        if (deskInUse(env_)) deskPicture(env_, id, QStringLiteral("P11"));
        storeSottotipo(env_, id, QStringLiteral("01"));
    }
    tag += QLatin1Char(' ') + buttonId;
    t.tag = tag;
    refusals_.remove(index);
    outcome(name, QStringLiteral("registrato"));
}

// ---- phase E: positions, conflicting requests, shields -------------------------

void RouteRegistration::phaseE(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const QString name = field(f, 1);
    auto split = [](const QString& l) { return l.split(QLatin1Char('|'), Qt::SkipEmptyParts); };
    // A switch or crossing that another route held when this one was
    // registered (a switch locked, a crossing closed that then reopened
    // behind that route's train) is commanded now that it is free:
    // otherwise the route would wait for it for ever.
    bool ready = true;
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& k : split(field(f, 2 + pass))) {
            const int n = k.toInt();
            const bool normal = pass == 0;
            const bool inPosition = normal ? s.DevNormale[n] : s.DevRovescio[n];
            if (!inPosition && n <= 100 && s.DevTempoManovra[n] == 0 && !s.DevBloccato[n]) {
                const SwitchCircuit tc = switchCircuit(env_, n);
                if (s.CdbLibero[tc.numero] || s.TbDAttivo) {
                    s.DevTempoManovra[n] = static_cast<std::uint8_t>(randomBelow(env_, 5) + 1);
                    (normal ? s.DevComandoNormale : s.DevComandoRovescio)[n] = true;
                    buzzer(env_, false);
                    s.DevBloccato[n] = true;
                }
            }
            if (!inPosition || (n > 100 && s.FdLiberato[n])) {
                ready = false;
                // Held the other way (by a lever, a shunting zone, the
                // keypad or another route) with no movement commanded: said
                // once, as the route waits for it.
                if (!inPosition && s.DevBloccato[n] && s.DevTempoManovra[n] == 0 && !s.DevComandoNormale[n] &&
                    !s.DevComandoRovescio[n]) {
                    const QString why =
                        QStringLiteral("Itinerario %1 in attesa: deviatoio %2 bloccato in posizione %3.")
                            .arg(name)
                            .arg(n)
                            .arg(normal ? QStringLiteral("rovescia") : QStringLiteral("normale"));
                    if (heldTold_.value(&t) != why) notice(env_, why);
                    heldTold_.insert(&t, why);
                }
                continue;
            }
            s.DevBloccato[n] = true;
        }
    }
    if (!ready) return;
    for (const QString& p : split(field(f, 4))) {
        const int n = p.toInt();
        if (!(s.PLChiuso[n] || s.PLEsclusoTcPL[n])) {
            if (s.PLTempoManovra[n] == 0 && !s.PLBloccato[n] && s.PLAperto[n]) {
                s.PLTempoManovra[n] = static_cast<std::uint8_t>(13 + randomBelow(env_, 5));
                s.PLInManovra[n] = true;
                buzzer(env_, false);
                s.PLAperto[n] = false;
                s.PLVerso[n] = QStringLiteral("A");
            }
            return;
        }
        s.PLBloccato[n] = true;
    }
    const Route r = readRoute(name);
    QString excluding;
    if (!r.altri.isEmpty() && anyTimerTag([&](const QStringList& tf) {
            if (!r.altri.contains(tf.value(tf.size() - 1))) return false;
            excluding = tf.value(tf.size() - 1);
            return true;
        })) {
        // What the request locked at registration is given back: nothing
        // else would ever unlock it.
        for (const QString& c : r.cdb)
            if (s.CdbLibero[c.toInt()]) s.CdbBloccato[c.toInt()] = false;
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& k : split(field(f, 2 + pass))) s.DevBloccato[k.toInt()] = false;
        for (const QString& p : split(field(f, 4))) s.PLBloccato[p.toInt()] = false;
        outcome(name, QStringLiteral("interrotto: itinerario incompatibile in corso"));
        // A request from the desk carries its button's ID as last field.
        if (!field(f, 5).isEmpty())
            notice(env_, QStringLiteral("Itinerario %1 annullato: è in corso l'itinerario incompatibile %2.")
                             .arg(name, excluding));
        return finish(t);
    }
    SimTimer* blink = env_.tmrIntermittenzaScudetti;
    QString last;
    for (const QString& pt : r.punti.mid(0, 2)) {
        QString tipo;
        const QString id = shieldId(pt.toInt(), &tipo);
        if (maintenance(id.toInt()) > 0) {
            if (blink) blink->tag += QLatin1Char(' ') + id + QLatin1Char('|') + tipo + QStringLiteral("|N");
            if (env_.lib) env_.lib->DecrementaManutenzione(QString(), 0, static_cast<std::int16_t>(id.toInt()));
        } else {
            notice(env_, QStringLiteral("Guasto al punto dello scudetto ") + id);
        }
        last = id;
    }
    if (blink) blink->start();
    t.tag = QStringLiteral("R ") + name + QLatin1Char(' ') + last;
    t.setInterval(t.interval() * 3 + 1000);
}

// ---- phase R: destination marked -------------------------------------------------

void RouteRegistration::phaseR(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    for (const QString& c : r.cdb) s.CdbBloccato[c.toInt()] = true;
    const QString dest = field(f, 2);
    if (SimTimer* blink = env_.tmrIntermittenzaScudetti) {
        const QString list = blink->tag;
        blink->tag.clear();
        blink->stop();
        for (const QString& e : blankList(list))
            if (e.section(QLatin1Char('|'), 0, 0) != dest) blink->tag += QLatin1Char(' ') + e;
        blink->start();
    }
    s.PuntoArrivoImpegnato[r.punti.value(1).toInt()] = true;
    t.tag = QStringLiteral("V ") + r.name;
    t.setInterval(vb::CLng((t.interval() - 1000) / 3.0));
}

// ---- phase V: origin blocked -------------------------------------------------------

void RouteRegistration::phaseV(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    const int o = r.punti.value(0).toInt();
    s.PuntoOrigineBloccato[o] = true;
    s.PuntoOrigineLibero[o] = false;
    s.PuntoArrivoImpegnato[o] = false;
    if (env_.SuoneriaAT) env_.SuoneriaAT(true);
    removeShield(shieldId(o));
    if (deskInUse(env_)) {
        const auto lever = env_.station->stationDb->query(
            QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'TlTm' AND Numero = ? ORDER BY ID"), {o});
        if (!lever.empty()) deskPicture(env_, static_cast<int>(lever.integer(0, 0)), QStringLiteral("TlTm1C"));
    }
    t.tag = QStringLiteral("B ") + r.name;
}

// ---- phase B: trailable-switch indicators --------------------------------------------

void RouteRegistration::phaseB(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    for (const QString& i : r.intallonabilita) {
        const int n = i.toInt();
        const auto row = env_.station->stationDb->query(
            QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente = 'Int' AND Numero = ? ORDER BY ID"), {n});
        if (row.empty() || !(maintenance(static_cast<int>(row.integer(0, 0))) > 0)) {
            notice(env_, QStringLiteral("Guasto al dispositivo di intallonabilità ") + i);
            return;  // retried at the next tick
        }
        s.IntallonabilitaAttiva[n] = true;
    }
    t.tag = QStringLiteral("J ") + r.name;
}

// ---- phase J: low signals and line direction -------------------------------------------

void RouteRegistration::phaseJ(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    for (const QString& b : r.bassi) {
        const int n = b.toInt();
        const auto row = env_.station->stationDb->query(
            QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente LIKE 'sgnbasso%' AND Numero = ? ORDER BY ID"), {n});
        if (row.empty() || !(maintenance(static_cast<int>(row.integer(0, 0))) > 0)) {
            notice(env_, QStringLiteral("Guasto al segnale basso ") + b);
            return;
        }
        s.AspettoSgnBasso[n] = QStringLiteral("On");
    }
    if (!r.accesso.isEmpty()) {
        const int a = r.accesso.toInt();
        if (s.BloccoGuasto.contains(a) && s.BloccoGuasto[a]) {
            notice(env_, QStringLiteral("Blocco ") + r.accesso + QStringLiteral(" guasto."));
            return;
        }
        const corvel::LineSection sec = section(a);
        if (sec.blockKind() == QLatin1String("BCA")) {
            const bool occupied = s.LineaOccupata.contains(a) && s.LineaOccupata[a];
            if (!occupied && !s.RichiestaSensoInCorso[a]) s.RichiestaSensoInCorso[a] = true;
        } else if (s.SensoVersoStazione[a] || !s.SensoVersoLinea[a]) {
            tellWaiting(t, r.name, a, false);
            return;  // the direction is not ours yet: retried
        }
        if (env_.PSenBA) env_.PSenBA(a);
    }
    t.tag = QStringLiteral("L ") + r.name;
}

// ---- phase L: waiting for the line direction ---------------------------------------------

void RouteRegistration::phaseL(SimTimer& t, const QStringList& f) {
    const Route r = readRoute(field(f, 1));
    if (r.accesso.isEmpty()) {
        t.tag = QStringLiteral("A ") + r.name + QLatin1Char(' ');
        return;
    }
    if (env_.station->stati->SensoVersoLinea[r.accesso.toInt()])
        t.tag = QStringLiteral("A ") + r.name + QLatin1Char(' ') + r.accesso;
    else tellWaiting(t, r.name, r.accesso.toInt(), true);
}

// ---- phase A: clear the signals -----------------------------------------------------------

void RouteRegistration::phaseA(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    const QString a = field(f, 2);
    const bool counting = f.size() >= 4;
    const int k = counting ? std::max(0, field(f, 3).toInt()) : 0;
    // While counting down the aspect stays restricted; at 0 the listed
    // aspect applies and the route goes on to its end, so the countdown
    // never goes below 0.
    bool restricted = counting && k > 0;
    if (!counting && env_.lib) env_.lib->Ric_sgn = false;
    // A train that has passed the route's own signal while the countdown
    // ran leaves it at danger: the route's other signals (the distant
    // signal before it) are not raised for it any more.
    const bool ownPassed = counting && k == 0 && ownSignalPassed(r);
    bool allEnabled = true;
    for (const QString& pair : r.aspetti) {
        const int sg = pair.section(QLatin1Char('|'), 0, 0).toInt();
        const QString asp = pair.section(QLatin1Char('|'), 1);
        if (!s.SgnAbilitato[sg]) {
            allEnabled = false;
            continue;
        }
        if (asp == s.AspettoSgn[sg]) continue;
        if (s.SgnForzatoRav[sg]) {
            s.AspettoSgn[sg] = QStringLiteral("Rav");
        } else if (!counting) {
            QString aspect = asp;
            // Only the route's own signal looks at the line ahead: asked about
            // another signal the service answers with the route's first
            // aspect, which is not that signal's (a distant signal at "RV").
            const bool ownSignal = pair == r.aspetti.first();
            if (!a.isEmpty() && env_.lib && ownSignal) {
                env_.lib->Aspetto_sgn.clear();
                env_.lib->C_Sgn(r.name, QString::number(sg));
                // No result (nothing known of the signal ahead): unchanged.
                aspect = env_.lib->Aspetto_sgn.isEmpty() ? s.AspettoSgn[sg]
                                                         : env_.lib->Aspetto_sgn.section(QLatin1Char('|'), 1);
            }
            s.AspettoSgn[sg] = aspect;
        } else if (k == 0 && !ownPassed) {
            const QString& now = s.AspettoSgn[sg];
            if (now != QLatin1String("R") && now != QLatin1String("Rav") && now != QLatin1String("Ravv"))
                s.AspettoSgn[sg] = asp;
        }
    }
    if (!counting && env_.lib) restricted = env_.lib->Ric_sgn;
    if (env_.lib) env_.lib->Ric_sgn = restricted;
    if (!allEnabled) return;  // a signal held at danger by its lever: retried
    if (restricted) {
        const int next = counting ? k - 1 : randomBelow(env_, 30);
        t.tag = QStringLiteral("S %1 %2 %3").arg(r.name, a).arg(next);
    } else {
        t.tag = QStringLiteral("S ") + r.name + QLatin1Char(' ');
    }
}

// ---- phase S: linked signals ------------------------------------------------------------------

void RouteRegistration::phaseS(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const Route r = readRoute(field(f, 1));
    for (const QString& e : r.collegati) {
        const QStringList p = e.split(QLatin1Char('|'));
        const QString other = p.value(0);
        if (!anyTimerTag(
                [&](const QStringList& tf) { return tf.value(0) == QLatin1String("Q") && tf.value(1) == other; }))
            continue;
        // The other route's train has passed its signal (back at danger)
        // and only waits for its origin point to be freed: nothing to raise.
        if (ownSignalPassed(readRoute(other))) continue;
        const QStringList sigs = p.value(1).split(QLatin1Char(','));
        const QStringList asps = p.value(2).split(QLatin1Char(','));
        for (int i = 0; i < sigs.size(); ++i)
            if (!sigs[i].isEmpty()) s.AspettoSgn[sigs[i].toInt()] = asps.value(i);
    }
    const QString a = field(f, 2);
    if (!a.isEmpty()) {
        const QString k = field(f, 3).isEmpty() ? QString::number(randomBelow(env_, 30)) : field(f, 3);
        t.tag = QStringLiteral("A %1 %2 %3").arg(r.name, a, k);
    } else {
        t.tag = QStringLiteral("Q ") + r.name + QLatin1Char(' ') + r.punti.value(0);
    }
}

bool RouteRegistration::heldWithoutTrain(const Route& r) const {
    const Stati& s = *env_.station->stati;
    bool locked = false;
    for (const QString& c : r.cdb) {
        const int n = c.toInt();
        if (s.CdbLibero.contains(n) && !s.CdbLibero[n]) return false;  // a train is on it
        if (s.CdbBloccato.contains(n) && s.CdbBloccato[n]) locked = true;
    }
    return locked;
}

bool RouteRegistration::ownSignalPassed(const Route& r) const {
    if (r.aspetti.isEmpty()) return false;
    const int sg = r.aspetti.first().section(QLatin1Char('|'), 0, 0).toInt();
    if (!env_.station->stati->AspettoSgn.contains(sg)) return false;
    return env_.station->stati->AspettoSgn[sg] == restAspect(sg);
}

QString RouteRegistration::restAspect(int sg) const {
    return env_.station->stationDb
        ->scalar(
            QStringLiteral("SELECT Stato_iniziale FROM enti WHERE (Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' "
                           "OR Tipo_ente LIKE 'sgn3%') AND Numero = ? ORDER BY ID"),
            {sg})
        .toString();
}

// ---- phase Q: set, waiting to be used up ------------------------------------------------------

void RouteRegistration::phaseQ(SimTimer& t, const QStringList& f) {
    if (f.size() < 3 || field(f, 2).isEmpty()) {
        t.stop();  // an ordinary cancellation was refused: only a forced one can act
        return;
    }
    Stati& s = *env_.station->stati;
    const int o = field(f, 2).toInt();
    if (s.PuntoOrigineLibero[o] && !s.PuntoOrigineBloccato[o] && !s.PuntoArrivoImpegnato[o]) {
        // The origin freed with no train on the route (released with the
        // TlTm lever, or the train before the signal gone elsewhere): the
        // route stays set, so that a cancellation can still reach it and the
        // train that runs over it releases it.
        if (heldWithoutTrain(readRoute(field(f, 1)))) return;
        routeButton(field(f, 1), QStringLiteral("P00"), QStringLiteral("00"), false);
        outcome(field(f, 1), QStringLiteral("liberato"));
        finish(t);
    }
}

// ---- phase D1: cancellation ------------------------------------------------------------------

void RouteRegistration::phaseD1(SimTimer& t, const QStringList& f) {
    Stati& s = *env_.station->stati;
    const QString name = field(f, 1);
    const Route r = readRoute(name);
    const bool forced = s.DistruzioneAbilitata;
    const int key = r.cdbChiave.toInt();
    if (s.CdbLibero.contains(key) && !s.CdbLibero[key] && !forced) {
        t.tag = QStringLiteral("Q ") + name;
        t.stop();
        outcome(name, QStringLiteral("rifiutato: cdb chiave occupato"));
        notice(env_, QStringLiteral("Itinerario %1 non annullabile: cdb %2 occupato (distruzione con la levetta TlD).")
                         .arg(name)
                         .arg(key));
        return;
    }
    // A forced cancellation must free whatever it can even when some object
    // of the route is broken: each step is kept apart.
    auto step = [&](const char* what, const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            notice(env_, QStringLiteral("Itinerario %1: %2: %3")
                             .arg(name, QString::fromUtf8(what), QString::fromUtf8(e.what())));
        }
    };

    step("segnali collegati", [&] {
        for (const QString& e : r.collegati) {
            const QStringList p = e.split(QLatin1Char('|'));
            const QString other = p.value(0);
            // The other route while it is being signalled or is set.
            if (!anyTimerTag([&](const QStringList& tf) {
                    return (tf.value(0) == QLatin1String("S") || tf.value(0) == QLatin1String("Q")) &&
                           tf.value(1) == other;
                }))
                continue;
            const QStringList sigs = p.value(1).split(QLatin1Char(','));
            const QStringList asps = p.value(2).split(QLatin1Char(','));
            for (int i = 0; i < sigs.size(); ++i) {
                const QString asp = asps.value(i);
                if (asp.isEmpty() || sigs[i].isEmpty()) continue;
                QString& now = s.AspettoSgn[sigs[i].toInt()];
                if (asp == QLatin1String("V") && now == asp) now = QStringLiteral("G");
                else if (asp == QLatin1String("G") && now == asp) now = QStringLiteral("R");
                else if (asp == QLatin1String("RV") && now == asp) now = QStringLiteral("RG");
            }
        }
    });
    step("segnali", [&] {
        for (const QString& pair : r.aspetti) {
            const int sg = pair.section(QLatin1Char('|'), 0, 0).toInt();
            const QString rest = restAspect(sg);
            if (rest != s.AspettoSgn[sg]) {
                s.AspettoSgn[sg] = rest;
                if (s.SgnVia.contains(sg)) s.SgnVia[sg] = false;
                if (s.SgnRosso.contains(sg)) s.SgnRosso[sg] = true;
            }
        }
    });
    step("segnali bassi", [&] {
        for (const QString& b : r.bassi) s.AspettoSgnBasso[b.toInt()] = QStringLiteral("Off");
    });
    if (!forced) {
        outcome(name, QStringLiteral("annullato"));
        // Only the signals went back: everything else stays locked.
        notice(env_, QStringLiteral("Itinerario %1 annullato: segnali a via impedita, l'itinerario resta bloccato "
                                    "(distruzione con la levetta TlD).")
                         .arg(name));
        return finish(t);
    }

    step("linea", [&] {
        if (r.accesso.isEmpty()) return;
        const int a = r.accesso.toInt();
        corvel::LineSection sec = section(a);
        if (sec.blockKind() != QLatin1String("BCA")) return;
        // The axle-counter block's occupation is the "12" group's from both
        // ends; the direction and request cleared are the departing group's
        // (on a single line both groups').
        if (sec.occupazione(corvel::LineGroup::G12) == kFree) {
            sec.setSenso(sec.departureGroup(), kNull);
            sec.setStatoRichieste(sec.departureGroup(), kNull);
            if (sec.singleTrack()) {
                sec.setSenso(sec.arrivalGroup(), kNull);
                sec.setStatoRichieste(sec.arrivalGroup(), kNull);
            }
        }
        if (!(s.LineaOccupata.contains(a) && s.LineaOccupata[a])) {
            s.SensoVersoLinea[a] = false;
            s.SensoVersoStazione[a] = false;
        }
        sec.store(*env_.station->lineDb);
    });
    step("indicatori", [&] {
        for (const QString& i : r.intallonabilita) s.IntallonabilitaAttiva[i.toInt()] = false;
    });
    step("punti", [&] {
        const int o = r.punti.value(0).toInt();
        removeShield(shieldId(o));
        s.PuntoOrigineBloccato[o] = false;
        s.PuntoOrigineLibero[o] = true;
        s.TlTmManuale[o] = false;
        if (deskInUse(env_)) {
            const auto lever = env_.station->stationDb->query(
                QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'TlTm' AND Numero = ? ORDER BY ID"), {o});
            if (!lever.empty()) deskPicture(env_, static_cast<int>(lever.integer(0, 0)), QStringLiteral("TlTm0C"));
        }
        const int d = r.punti.value(1).toInt();
        s.PuntoArrivoImpegnato[d] = false;
        QString tipo;
        const QString id = shieldId(d, &tipo);
        if (!id.isEmpty()) {
            panelPicture(env_, id.toInt(), tipo + QStringLiteral("B"));
            env_.station->stationDb->exec(QStringLiteral("UPDATE enti SET Sottotipo_ente = 'B' WHERE ID = ?"),
                                          {id.toInt()});
        }
    });
    step("circuiti di binario", [&] {
        for (const QString& c : r.cdb) {
            const int n = c.toInt();
            if (s.CdbBloccato[n] && s.CdbLibero[n]) s.CdbBloccato[n] = false;
        }
    });
    step("deviatoi", [&] {
        for (const QString& k : r.devNormali + r.devRovesci) s.DevBloccato[k.toInt()] = false;
    });
    step("passaggi a livello", [&] {
        for (const QString& p : r.pl) {
            const int n = p.toInt();
            const auto row =
                env_.station->stationDb->query(QStringLiteral("SELECT Tipo_CDB, Stato_manutenzione FROM enti WHERE "
                                                              "Tipo_ente LIKE 'PL%' AND Numero = ? ORDER BY ID"),
                                               {n});
            const bool working = !row.empty() && row.number(0, 1) > 0;
            if (s.PLTempoManovra[n] == 0 && s.PLBloccato[n] && !s.PLChiusoDaLeva[n] &&
                (!s.PLAperto[n] || s.PLEsclusoTcPL[n]) && working) {
                s.PLTempoManovra[n] = static_cast<std::uint8_t>(15 + randomBelow(env_, 10));
                s.PLInManovra[n] = true;
                buzzer(env_, false);
                s.PLChiuso[n] = false;
                s.PLBloccato[n] = false;
                s.PLVerso[n] = QStringLiteral("C");
            }
        }
    });
    step("pulsante", [&] {
        if (deskInUse(env_)) routeButton(name, QStringLiteral("P00"), QStringLiteral("00"), true);
        else s.DistruzioneAbilitata = false;
    });
    outcome(name, QStringLiteral("distrutto"));
    notice(env_, QStringLiteral("Itinerario %1 distrutto.").arg(name));
    finish(t);
}

}  // namespace orv
