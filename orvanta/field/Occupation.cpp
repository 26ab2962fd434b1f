/*
 * Turns the places the trains' rows give into track-circuit occupation and release, and carries
 * each change into the interlocking state held in Stati. On its first run it reads the enti layout
 * into lookup tables: circuit types, signals keyed by the circuit beyond them, shields and
 * crossings keyed by the circuits they watch. Each run refreshes the kept train rows and gathers
 * every circuit named by a train standing in this station. It then compares that list with
 * CdbLibero. A free circuit now listed goes to occupy, an occupied one no longer listed goes to
 * release, and desk repaints go through the cycle's DeskPainter.
 */
#include "field/Occupation.h"

#include <QSet>

#include "common/Stati.h"
#include "common/DeskView.h"
#include "corvel/LineSection.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace orv {

namespace {
int number(const QString& s, bool* ok) { return s.trimmed().toInt(ok); }
}  // namespace

// The enti tables are not read here; load runs from the first run call, while loaded_ is still
// false.
Occupation::Occupation(OccupationContext ctx) : ctx_(std::move(ctx)) {}

// The layout of enti does not change during a session: read it once.
void Occupation::load() {
    loaded_ = true;
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo_ente, Numero, Tipo_CDB, Stato_iniziale FROM enti ORDER BY ID"));
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString tipo = rs.text(r, 1);
        const int numero = static_cast<int>(rs.integer(r, 2));
        const QString tc = rs.text(r, 3);
        auto is = [&](const char* p) { return tipo.startsWith(QLatin1String(p), Qt::CaseInsensitive); };
        bool ok = false;
        // A circuit with several rows keeps the Tipo_CDB of its lowest-ID row. An immobilising
        // circuit names its switch after the first '|', and each switch collects its circuits in
        // ID order.
        if (is("cdb")) {
            if (!cdbTipo_.contains(numero)) cdbTipo_.insert(numero, tc);
            if (tc.startsWith(QLatin1String("immobilizzazione"), Qt::CaseInsensitive)) {
                const int d = number(tc.section(QLatin1Char('|'), 1), &ok);
                if (ok) immobilising_[d].append(numero);
            }
        } else if (is("sgn1") || is("sgn2") || is("sgn3") || is("sgnbasso")) {
            // A signal's Tipo_CDB holds the circuit beyond it, then the circuit in front of it.
            // Without a blank, or without a numeric first word, the signal is left out; an
            // unreadable second word is kept as -1.
            const int beyond = number(tc.section(QLatin1Char(' '), 0, 0), &ok);
            bool okFront = false;
            const int inFront = number(tc.section(QLatin1Char(' '), 1, 1), &okFront);
            if (ok && tc.contains(QLatin1Char(' ')))
                signalsBeyond_[beyond].push_back({numero, is("sgnbasso"), rs.text(r, 4), okFront ? inFront : -1});
        } else if (is("sc")) {
            // A shield watches two circuits written a|b. An unreadable one is kept as -1 and
            // indexed under no circuit, and a shield whose a equals b is indexed once.
            const QStringList ab = tc.split(QLatin1Char('|'));
            bool oka = false, okb = false;
            const int a = number(ab.value(0), &oka), b = number(ab.value(1), &okb);
            Shield s{numero, oka ? a : -1, okb ? b : -1};
            const int idx = static_cast<int>(shields_.size());
            shields_.push_back(s);
            if (s.a >= 0) shieldsOf_[s.a].append(idx);
            if (s.b >= 0 && s.b != s.a) shieldsOf_[s.b].append(idx);
        } else if (is("PL")) {
            // Only the first row of each crossing number counts. An entry of its list that is not
            // a number stays in the list as -1 but is not indexed.
            bool known = false;
            for (const Crossing& c : crossings_) known = known || c.numero == numero;
            if (known) continue;  // the first row of a crossing holds its list
            Crossing c{numero, {}, tc};
            for (const QString& e : tc.split(QLatin1Char('|'))) {
                const int n = number(e, &ok);
                c.cdbs.push_back(ok ? n : -1);
            }
            const int idx = static_cast<int>(crossings_.size());
            crossings_.push_back(c);
            for (int n : c.cdbs)
                if (n >= 0 && !crossingsOf_[n].contains(idx)) crossingsOf_[n].append(idx);
        }
    }
}

// A circuit CdbLibero does not know counts as neither free nor unlocked.
bool Occupation::freeAndUnlocked(int n) const {
    const Stati& s = *ctx_.station->stati;
    if (!s.CdbLibero.contains(n)) return false;
    return s.CdbLibero[n] && !s.CdbBloccato[n];
}

// Example: Tipo_CDB "blocco 2" gives 2 if Stati knows access 2 in AccessoPdsAdiacente. Any other
// type, an unreadable number or an unknown access gives 0.
int Occupation::blockAccess(int n) const {
    const QString tc = cdbTipo_.value(n);
    if (!tc.startsWith(QLatin1String("blocco"), Qt::CaseInsensitive)) return 0;
    bool ok = false;
    const int k = tc.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1).toInt(&ok);
    return ok && ctx_.station->stati->AccessoPdsAdiacente.contains(k) ? k : 0;
}

void Occupation::run(DeskPainter& cycle) {
    if (!ctx_.station->stati || !ctx_.station->stationDb || !ctx_.station->lineDb) return;
    if (!loaded_) load();
    Stati& s = *ctx_.station->stati;
    // The reader is made again when the station's line connection changes, so the rows of a former
    // connection are not refreshed.
    if (!trainRows_ || trainRows_->connection() != ctx_.station->lineDb)
        trainRows_ = trainrows::reader(ctx_.station->lineDb);
    trainRows_->refresh();
    const QString here = QStringLiteral("PdS|") + ctx_.station->NomeStazione;
    QString text;
    // Each train row standing in this station adds the first word of its Posizione2, split at '|'.
    // For rows "12|11 40|25" and "7 10|0" the text becomes "12|11|7|".
    for (const auto& [key, row] : trainRows_->rows()) {
        if (db::textOf(row[trainrows::Posizione1]) != here) continue;
        text += db::textOf(row[trainrows::Posizione2]).section(QLatin1Char(' '), 0, 0) + QLatin1Char('|');
    }
    if (text.isEmpty()) {
        // No train in the station: what is occupied is a failure, unless it
        // has been mended.
        treni_.clear();
        // Only an occupied circuit with exactly one enti row whose Stato_manutenzione is above
        // zero is freed. It is freed by setting CdbLibero alone, without any of release's effects.
        for (int n = 1; n <= s.CdbLibero.ubound(); ++n) {
            if (s.CdbLibero[n]) continue;
            const auto m = ctx_.station->stationDb->query(
                QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Numero = ?"), {n});
            if (m.rowCount() == 1 && m.number(0, 0) > 0) s.CdbLibero[n] = true;
        }
        return;
    }
    text.chop(1);
    treni_ = text.split(QLatin1Char('|'));
    QSet<int> listed;
    for (const QString& e : treni_) {
        bool ok = false;
        const int n = number(e, &ok);
        if (ok) listed.insert(n);
    }
    // Only changes are acted on: a free circuit now listed is occupied, an occupied one no longer
    // listed is released, and the rest stay as they are.
    for (int n = s.CdbLibero.lbound(); n <= s.CdbLibero.ubound(); ++n) {
        const bool isListed = listed.contains(n);
        if (s.CdbLibero[n] && isListed) occupy(cycle, n);
        else if (!s.CdbLibero[n] && !isListed) release(cycle, n);
    }
}

void Occupation::lever(DeskPainter& cycle, const QString& tipo, int numero, const QString& state) {
    const QVariant id = ctx_.station->stationDb->scalar(
        QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?"), {tipo, numero});
    if (id.isValid() && !id.isNull()) cycle.repaintDesk(id.toInt(), tipo, state);
}

void Occupation::release(DeskPainter& cycle, int n) {
    Stati& s = *ctx_.station->stati;
    // n is freed before the checks below, so n itself counts as free and unlocked in them.
    s.CdbLibero[n] = true;
    s.CdbBloccato[n] = false;

    // A switch immobilised by this track circuit.
    const QString tc = cdbTipo_.value(n);
    if (tc.startsWith(QLatin1String("immobilizzazione"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int d = number(tc.section(QLatin1Char('|'), 1), &ok);
        if (ok) {
            const QList<int> cdbs = immobilising_.value(d);
            // Only the switch's first circuit, in ID order, decides. When it is free and unlocked,
            // or the switch has no list, DevBloccato and IntallonabilitaAttiva are cleared where
            // Stati knows them.
            if (cdbs.isEmpty() || freeAndUnlocked(cdbs.first())) {
                if (s.DevBloccato.contains(d)) s.DevBloccato[d] = false;
                if (s.IntallonabilitaAttiva.contains(d)) s.IntallonabilitaAttiva[d] = false;
            }
        }
    }
    // The route's origin and destination points.
    for (int idx : shieldsOf_.value(n)) {
        const Shield& sh = shields_[static_cast<size_t>(idx)];
        // Takes the first shield whose first circuit is n and whose point Stati knows; shields
        // that have n only as their second circuit are skipped.
        if (sh.a != n || !s.PuntoOrigineLibero.contains(sh.numero)) continue;
        const int p = sh.numero;
        // The origin point is freed only while it is blocked, automatically or by hand, and not
        // yet free; the TlTm lever is then repainted to 0C.
        if ((s.PuntoOrigineBloccato[p] || s.PuntoOrigineBloccatoMan[p]) && !s.PuntoOrigineLibero[p]) {
            s.PuntoOrigineBloccato[p] = false;
            s.PuntoOrigineBloccatoMan[p] = false;
            s.PuntoOrigineLibero[p] = true;
            lever(cycle, QStringLiteral("TlTm"), p, QStringLiteral("0C"));
        }
        break;  // the first shield watching n first
    }
    for (int idx : shieldsOf_.value(n)) {
        const Shield& sh = shields_[static_cast<size_t>(idx)];
        // Likewise, only the first shield with n as its second circuit clears its arrival point.
        if (sh.b != n) continue;
        if (s.PuntoArrivoImpegnato.contains(sh.numero) && s.PuntoArrivoImpegnato[sh.numero])
            s.PuntoArrivoImpegnato[sh.numero] = false;
        break;
    }
    // Level crossings reopen once every track circuit they watch is clear.
    for (int idx : crossingsOf_.value(n)) {
        const Crossing& c = crossings_[static_cast<size_t>(idx)];
        const int p = c.numero;
        if (!s.PLChiuso.contains(p)) continue;
        bool allClear = true;
        // An entry that was not a number (-1) keeps the crossing closed for good.
        for (int m : c.cdbs) allClear = allClear && m >= 0 && freeAndUnlocked(m);
        if (!allClear || !s.PLChiuso[p]) continue;
        // A crossing closed by its lever is only unblocked. Otherwise it starts to open: the
        // manoeuvre flag is set, the Cicalino hook is called with false, the direction becomes C,
        // and the manoeuvre time is 13 plus the random object's below(5), or exactly 13 without a
        // random object.
        if (!s.PLChiusoDaLeva[p]) {
            s.PLInManovra[p] = true;
            if (ctx_.Cicalino) ctx_.Cicalino(false);
            s.PLTempoManovra[p] =
                static_cast<std::uint8_t>(13 + (ctx_.station->random ? ctx_.station->random->below(5) : 0));
            s.PLChiuso[p] = false;
            s.PLVerso[p] = QStringLiteral("C");
        }
        s.PLBloccato[p] = false;
    }
    // The train has come in from the line: the block is free again.
    const int k = blockAccess(n);
    if (k > 0 && s.LineaOccupata.contains(k) && s.LineaOccupata[k]) {
        bool ok = false;
        // An unreadable access circuit, or one CdbLibero does not know, counts as free.
        const int access = number(s.AccessoCdb[k], &ok);
        const bool accessFree = ok && s.CdbLibero.contains(access) ? s.CdbLibero[access] : true;
        // The block is freed only when ATAcceso is false and AttesaSezioneBlocco holds -1. A
        // single track (U) also loses both direction flags.
        if (accessFree && !s.ATAcceso[k] && s.AttesaSezioneBlocco[k] == -1) {
            writeLineOccupation(k, QStringLiteral("270SV"), true);
            s.LineaOccupata[k] = false;
            if (s.AccessoBinario[k] == QLatin1String("U")) {
                s.SensoVersoStazione[k] = false;
                s.SensoVersoLinea[k] = false;
            }
        }
    }
}

void Occupation::occupy(DeskPainter& cycle, int n) {
    Stati& s = *ctx_.station->stati;
    s.CdbLibero[n] = false;
    s.CdbBloccato[n] = false;

    // The signals the train has just passed return to their rest aspect.
    // So does a main signal standing before one of them in the same
    // direction (the distant signal of an entry signal): it was cleared for
    // this train, which may have passed it before its route was set (a
    // train waiting at the entry signal), and would otherwise go on
    // announcing a clear signal that is now at danger.
    for (const Signal& g : signalsBeyond_.value(n)) {
        // A low signal only goes back to its Stato_iniziale aspect: no sound, no SgnRosso or
        // SgnVia change, and no reach back to the signal before it.
        if (g.low) {
            if (s.AspettoSgnBasso.contains(g.numero)) s.AspettoSgnBasso[g.numero] = g.iniziale;
            continue;
        }
        backToRest(g);
        if (g.inFront <= 0) continue;
        // The signals one step back are those whose beyond circuit is g's circuit in front. One
        // whose own circuit in front is n faces the other way and is skipped, as are g itself and
        // any signal already at rest.
        for (const Signal& before : signalsBeyond_.value(g.inFront))
            if (!before.low && before.inFront != n && before.numero != g.numero &&
                s.AspettoSgn.contains(before.numero) && s.AspettoSgn[before.numero] != before.iniziale)
                backToRest(before);
    }
    // Route points: origin released when the train stands on both watched
    // track circuits, destination when it has reached the second.
    for (int idx : shieldsOf_.value(n)) {
        const Shield& sh = shields_[static_cast<size_t>(idx)];
        const int p = sh.numero;
        auto occupiedUnlocked = [&](int m) { return s.CdbLibero.contains(m) && !s.CdbLibero[m] && !s.CdbBloccato[m]; };
        // Both watched circuits must be known to CdbLibero, occupied and unlocked.
        if (!occupiedUnlocked(sh.a) || !occupiedUnlocked(sh.b)) continue;
        // Only the automatic block is looked at here; PuntoOrigineBloccatoMan is left as it is.
        if (s.PuntoOrigineBloccato.contains(p) && s.PuntoOrigineBloccato[p]) {
            s.PuntoOrigineBloccato[p] = false;
            s.PuntoOrigineLibero[p] = true;
            s.PuntoArrivoImpegnato[p] = false;
            lever(cycle, QStringLiteral("TlTm"), p, QStringLiteral("0C"));
        }
        if (s.PuntoArrivoImpegnato.contains(p) && s.PuntoArrivoImpegnato[p]) s.PuntoArrivoImpegnato[p] = false;
    }
    // Departure: the train enters the block towards the neighbour.
    const int k = blockAccess(n);
    // Only a line not yet occupied is taken. It is written AC without touching its direction, its
    // section countdown starts from TempoSezioneBlocco, and the block timer is started.
    if (k > 0 && s.LineaOccupata.contains(k) && !s.LineaOccupata[k]) {
        s.LineaOccupata[k] = true;
        writeLineOccupation(k, QStringLiteral("AC"), false);
        if (s.AttesaSezioneBlocco.contains(k) && s.TempoSezioneBlocco.contains(k))
            s.AttesaSezioneBlocco[k] = s.TempoSezioneBlocco[k];
        if (ctx_.tmrBlocco) ctx_.tmrBlocco->start();
        const auto b = ctx_.station->stationDb->query(
            QStringLiteral(
                "SELECT ID, Sottotipo, Numero, Altezza_visualizzatore FROM banco WHERE Tipo = 'TlB' AND Numero = ?"),
            {k});
        // A TlB desk element whose Sottotipo starts with 1 is repainted with that 1 turned to 0
        // (1x becomes 0x), at its stored viewer height.
        if (!b.empty() && b.text(0, 1).startsWith(QLatin1Char('1')))
            cycle.repaintDesk(static_cast<int>(b.integer(0, 0)), QStringLiteral("TlB"),
                              QLatin1Char('0') + b.text(0, 1).mid(1), b.number(0, 3));
    }
}

void Occupation::backToRest(const Signal& g) {
    Stati& s = *ctx_.station->stati;
    if (!s.AspettoSgn.contains(g.numero)) return;
    // The aspect-change sound plays only when the aspect really changed; SgnRosso and SgnVia are
    // reset either way.
    const bool changed = s.AspettoSgn[g.numero] != g.iniziale;
    s.AspettoSgn[g.numero] = g.iniziale;
    if (changed && ctx_.SuonaCambioAspetto) ctx_.SuonaCambioAspetto();
    if (s.SgnRosso.contains(g.numero)) {
        s.SgnRosso[g.numero] = true;
        s.SgnVia[g.numero] = false;
    }
}

// The occupation of access k's own track in its line section; a single
// track writes both groups (and, when it frees, loses its direction).
void Occupation::writeLineOccupation(int k, const QString& code, bool freeDirection) {
    using corvel::LineGroup;
    const Stati& s = *ctx_.station->stati;
    auto sec = corvel::LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, s.AccessoPdsAdiacente[k]);
    if (!sec) return;
    const QString track = s.AccessoBinario[k];
    if (track == QLatin1String("U")) {
        sec->setOccupazione(LineGroup::G12, code);
        sec->setOccupazione(LineGroup::G21, code);
        if (freeDirection) {
            sec->setSenso(LineGroup::G12, QStringLiteral("NULL"));
            sec->setSenso(LineGroup::G21, QStringLiteral("NULL"));
        }
    } else {
        // A double track writes only the group of its own track and never clears a direction.
        sec->setOccupazione(sec->trackGroup(track), code);
    }
    sec->store(*ctx_.station->lineDb);
}

}  // namespace orv
