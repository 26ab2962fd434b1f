/*
 * Keeps the line block of each access moving from three timer ticks: tickBlocco walks a departed
 * train through the block sections, tickInvBAB works a track reversal asked by the neighbour or by
 * us, and tickFS takes a line track out of service and back. Each tick opens a transaction on the
 * line and station databases, loops the accesses from 1 to numeroAccessi and runs that access's
 * step inside guarded, so a database or VbError failure on one access is reported and the loop
 * goes on. The steps share state through Stati (countdowns, request flags, device states,
 * CdbLibero) and through the line section rows, which they read with LineSection::find and store
 * back. Panel, desk and device pictures are updated together with the matching Stati fields.
 * tmrInvBAB and tmrFS are stopped once no access has work left.
 */
#include "field/BlockProgression.h"

#include "common/DeskView.h"
#include "common/PanelView.h"
#include "pictures/PictureNames.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

using corvel::LineGroup;
using corvel::LineSection;

namespace {
// Occupation of a free section, the "no direction" value, and the two block directions compared
// with and written to the section's groups.
const QString kFree = QStringLiteral("270SV");
const QString kNone = QStringLiteral("NULL");
const QString k12 = QStringLiteral("1_2");
const QString k21 = QStringLiteral("2_1");
}  // namespace

BlockProgression::BlockProgression(BlockProgressionContext ctx) : ctx_(std::move(ctx)) {
    // Also called at the start of every tick, because stati may be null when the object is built.
    if (ctx_.station->stati) ensureLineDeviceTables(*ctx_.station->stati);
}

void BlockProgression::problem(const QString& text) {
    // Messages are deduplicated by their exact text, so each one is logged and shown once for the
    // life of this object.
    if (reported_.contains(text)) return;
    reported_.insert(text);
    if (ctx_.log) ctx_.log(text);
    if (ctx_.notice) ctx_.notice(text);
}

// Only DbError and VbError are caught; the report names the step and the access, and any other
// exception leaves the tick.
template <class F>
void BlockProgression::guarded(int k, const char* what, F&& f) {
    try {
        f();
    } catch (const db::DbError& e) {
        problem(
            QStringLiteral("%1, accesso %2: errore del database (%3).").arg(QLatin1String(what)).arg(k).arg(e.text()));
    } catch (const VbError& e) {
        problem(QStringLiteral("%1, accesso %2: %3.")
                    .arg(QLatin1String(what))
                    .arg(k)
                    .arg(QString::fromStdString(e.what())));
    }
}

std::optional<LineSection> BlockProgression::readSection(int k) {
    // The section is looked up by this station's name and the neighbour of access k; a missing one
    // is reported once and yields nullopt.
    const QString neighbour = ctx_.station->stati->AccessoPdsAdiacente[k];
    auto sec = LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, neighbour);
    if (!sec)
        problem(QStringLiteral("Accesso %1: nella tabella linea manca la sezione tra %2 e %3; il blocco di linea "
                               "non è gestito.")
                    .arg(k)
                    .arg(ctx_.station->NomeStazione, neighbour));
    return sec;
}

// ---- tmrBlocco -------------------------------------------------------------

void BlockProgression::tickBlocco() {
    Stati* s = ctx_.station->stati;
    if (!s || !ctx_.station->lineDb || !ctx_.station->stationDb) return;
    ensureLineDeviceTables(*s);
    db::Transaction txLine(ctx_.station->lineDb);
    db::Transaction txStation(ctx_.station->stationDb);
    // AttesaSezioneBlocco works as a countdown: above 0 it drops by one, at 0 the step runs, and
    // -1 leaves the access idle. With a section time of 30, the step that writes "180" sets 30,
    // the next 30 ticks bring it to 0, and the 31st tick runs the next step.
    for (int k = 1; k <= s->numeroAccessi(); ++k) {
        if (s->AttesaSezioneBlocco[k] > 0) --s->AttesaSezioneBlocco[k];
        else if (s->AttesaSezioneBlocco[k] == 0) guarded(k, "Blocco di linea", [&] { blocco(k); });
    }
    txStation.commit();
    txLine.commit();
}

void BlockProgression::blocco(int k) {
    Stati& s = *ctx_.station->stati;
    auto sec = readSection(k);
    if (!sec) {
        // Without a section the access goes idle instead of failing again every tick.
        s.AttesaSezioneBlocco[k] = -1;
        return;
    }
    if (!s.TempoSezioneBlocco.contains(k)) {
        problem(QStringLiteral("Accesso %1 (%2): manca il tempo di sezione di blocco in proprieta (GlobalTmpAccessi); "
                               "il blocco si libera con l'uscita del treno.")
                    .arg(k)
                    .arg(s.AccessoPdsAdiacente[k]));
        // With no section time there is nothing to count down, so the indicator is reset at once.
        resetTlB(k);
        return;
    }
    const QString track = s.AccessoBinario[k];
    const bool e1 = sec->stationAtEstremo1();
    const bool u = track == QLatin1String("U");
    const bool d = track == QLatin1String("D");
    const bool sTrack = track == QLatin1String("S");
    // The access's own track; a single track is followed on its "21" group
    // and both groups are written.
    const LineGroup own = u ? LineGroup::G21 : sec->trackGroup(track);
    const LineGroup other = LineSection::otherGroup(own);
    QString occ = sec->occupazione(own);
    QString dir = sec->senso(own);
    QString next = sec->prossimoSegnale(own);
    QString otherOcc = sec->occupazione(other);
    QString otherDir = sec->senso(other);

    // Expected direction by end and track: Estremo1 with "S" gives "1_2", Estremo1 with "D" gives
    // "2_1", Estremo2 with "S" gives "1_2", any other case "2_1". For Estremo1 with "D",
    // wrongTrack also lets "1_2" through.
    const QString expected = ((e1 && !d) || (!e1 && sTrack)) ? k12 : k21;
    // A wrong-track departure on the 12_ group runs with the direction its
    // reversal gave it; it is followed too (see the header).
    const bool wrongTrack = (e1 && d) || (!e1 && sTrack);
    const QString reversed = expected == k12 ? k21 : k12;
    // Any other direction, including the cleared one after a one-section line is freed, ends the
    // progression and resets the indicator.
    if (dir != expected && !(wrongTrack && dir == reversed)) {
        resetTlB(k);
        return;
    }
    const QString tipoBlocco = sec->tipoBlocco();
    // On three-aspect blocks the next signal follows the occupation: "R" when it moves to "180",
    // "G" when it moves to "270". BAB counts only at Estremo1 on track "D".
    const bool threeAspects = tipoBlocco == QLatin1String("BCA_3aspetti") ||
                              tipoBlocco == QLatin1String("BAcc_3aspetti") ||
                              (e1 && d && tipoBlocco == QLatin1String("BAB_3aspetti"));
    const QString sezioni = sec->numeroSezioni();
    const int tempo = s.TempoSezioneBlocco[k];
    // A one-section line is freed in one step whatever its occupation; on track "U" the other
    // group is freed and cleared too.
    if (sezioni == QLatin1String("1")) {
        occ = kFree;
        dir = kNone;
        if (u) {
            otherOcc = kFree;
            otherDir = kNone;
        }
    } else if (occ == QLatin1String("AC")) {
        occ = QStringLiteral("180");
        // On track "U" the other group copies the occupation, here only at Estremo1.
        if (u && e1) otherOcc = occ;
        if (threeAspects) next = QStringLiteral("R");
        s.AttesaSezioneBlocco[k] = tempo;
    } else if (occ == QLatin1String("180")) {
        // Two sections go "180" then free; more go "180", "270", then free, one section time
        // apart.
        occ = sezioni == QLatin1String("2") ? kFree : QStringLiteral("270");
        if (u) otherOcc = occ;
        if (threeAspects) next = QStringLiteral("G");
        s.AttesaSezioneBlocco[k] = tempo;
    } else if (occ == QLatin1String("270")) {
        occ = kFree;  // the countdown stays 0: the next tick resets
        if (u) otherOcc = occ;
    } else {
        resetTlB(k);
        return;
    }
    // Both groups' occupation, direction and next signal are written back.
    sec->setOccupazione(own, occ);
    sec->setSenso(own, dir);
    sec->setProssimoSegnale(own, next);
    sec->setOccupazione(other, otherOcc);
    sec->setSenso(other, otherDir);
    // The other group's next signal is written back unchanged.
    sec->setProssimoSegnale(other, sec->prossimoSegnale(other));
    sec->store(*ctx_.station->lineDb);
}

// The progression is over: the desk's TlB indicator shows the line free.
void BlockProgression::resetTlB(int k) {
    ctx_.station->stati->AttesaSezioneBlocco[k] = -1;
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT ID, Sottotipo, Altezza_visualizzatore FROM banco WHERE Tipo = 'TlB' AND Numero = ?"),
        {k});
    if (rs.empty()) return;
    // Only the first character of the stored subtype becomes "1", the rest is kept: a subtype
    // "0ab" becomes "1ab". With no TlB row, only the countdown is reset.
    const QString state = QStringLiteral("1") + rs.text(0, 1).mid(1);
    const int id = static_cast<int>(rs.integer(0, 0));
    // The picture is drawn only when a desk is set, but the database row is updated either way.
    if (ctx_.desk)
        ctx_.desk->setPicture(id, pictureFile(ctx_.deskFolder, QStringLiteral("TlB") + state), rs.number(0, 2));
    ctx_.station->stationDb->exec(QStringLiteral("UPDATE banco SET Sottotipo = ? WHERE ID = ?"), {state, id});
}

// ---- pictures and bells --------------------------------------------------------

void BlockProgression::arrowPicture(int k, const QString& suffix) {
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo_ente, Sottotipo_ente FROM enti WHERE Tipo_ente LIKE 'IG%' AND Numero = ?"),
        {k});
    if (rs.empty() || !ctx_.panel) return;
    // An empty suffix redraws the arrow in the subtype already stored; the file name is the entity
    // type followed by the state.
    const QString state = suffix.isEmpty() ? rs.text(0, 2) : suffix;
    ctx_.panel->setPicture(static_cast<int>(rs.integer(0, 0)), pictureFile(ctx_.panelFolder, rs.text(0, 1) + state));
}

void BlockProgression::fsLamp(int k, bool on) {
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente = 'fs' AND Numero = ?"), {k});
    if (rs.empty() || !ctx_.panel) return;
    ctx_.panel->setPicture(static_cast<int>(rs.integer(0, 0)),
                           pictureFile(ctx_.panelFolder, on ? QStringLiteral("fsOn") : QStringLiteral("fsOff")));
}

void BlockProgression::device(int k, const QString& name) {
    if (ctx_.devicePicture) ctx_.devicePicture(k, pictureFile(ctx_.deskFolder, name));
}

void BlockProgression::bell(bool on) {
    // The callback takes a silence flag, so the wish is passed inverted.
    if (ctx_.suoneriaFSInvBAB) ctx_.suoneriaFSInvBAB(!on);
}

// The track circuits at the line boundary of access k ("blocco k").
void BlockProgression::setBoundaryCircuits(int k, bool libero) {
    Stati& s = *ctx_.station->stati;
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT Numero FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Tipo_CDB = ?"),
        {QStringLiteral("blocco %1").arg(k)});
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int n = static_cast<int>(rs.integer(r, 0));
        // Only circuits already in CdbLibero are set; none are added.
        if (s.CdbLibero.contains(n)) s.CdbLibero[n] = libero;
    }
}

bool BlockProgression::neighbourAgrees(int k) {
    // An unset callback counts as consent.
    if (!ctx_.consensoVicino) return true;
    return ctx_.consensoVicino(ctx_.station->NomeStazione, ctx_.station->stati->AccessoPdsAdiacente[k]);
}

// ---- tmrInvBAB -----------------------------------------------------------------

void BlockProgression::tickInvBAB() {
    Stati* s = ctx_.station->stati;
    if (!s || !ctx_.station->lineDb || !ctx_.station->stationDb) return;
    ensureLineDeviceTables(*s);
    db::Transaction txLine(ctx_.station->lineDb);
    db::Transaction txStation(ctx_.station->stationDb);
    bool handled = false;
    // The loop stops at the first access with a case, so one access is worked per tick; when no
    // access has one, the timer is stopped.
    for (int k = 1; k <= s->numeroAccessi() && !handled; ++k)
        guarded(k, "Inversione BAB", [&] { handled = invBAB(k); });
    if (!handled && ctx_.tmrInvBAB) ctx_.tmrInvBAB->stop();
    txStation.commit();
    txLine.commit();
}

// One access of the reversal timer; false when no case applies to it.
bool BlockProgression::invBAB(int k) {
    Stati& s = *ctx_.station->stati;
    const bool inCorso = s.InversioneBABInCorso.contains(k) && s.InversioneBABInCorso[k];
    const bool consenso = s.InversioneBABConsenso[k];
    const bool versoLinea = s.InversioneBABVersoLinea[k];
    int& attesa = s.AttesaInversioneBAB[k];
    const QString rest = s.StatoCsRC[k].mid(2);
    const QString tbfsRest = s.StatoTbfs[k].mid(2);

    if (inCorso) {
        // The neighbour's request: each tick flips the first two lamp characters between "00" and
        // "10", so CsRC blinks while the countdown runs.
        if (!consenso && attesa > 0) {
            // The neighbour asks: the CsRC device blinks and the bell rings.
            const QString lamps =
                s.StatoCsRC[k].startsWith(QLatin1String("00")) ? QStringLiteral("10") : QStringLiteral("00");
            device(k, QStringLiteral("CsRC") + lamps + rest);
            s.StatoCsRC[k] = lamps + rest;
            --attesa;
            bell(true);
            s.RichiestaLineaAttiva = true;
            return true;
        }
        if (!consenso && attesa == 0) {
            // Not answered in time: the request stays, the bell stops.
            device(k, QStringLiteral("CsRC00C"));
            s.StatoCsRC[k] = QStringLiteral("00") + rest;
            bell(false);
            s.RichiestaLineaAttiva = false;
            if (ctx_.tmrInvBAB) ctx_.tmrInvBAB->stop();
            return true;
        }
        // Consented and counted down: devices, direction flags and requests are reset and the
        // track turns towards the station. Consent while the countdown is still above 0 matches no
        // case here and returns false.
        if (consenso && attesa == 0) {
            device(k, QStringLiteral("CsRc00C"));
            s.StatoCsRC[k] = QStringLiteral("00") + rest;
            device(k, QStringLiteral("Tbfs00") + tbfsRest);
            s.StatoTbfs[k] = QStringLiteral("00") + tbfsRest;
            s.SensoVersoStazione[k] = true;
            s.SensoVersoLinea[k] = false;
            s.InversioneBABInCorso[k] = false;
            s.InversioneBABConsenso[k] = false;
            s.InversioneBABVersoLinea[k] = false;
            bell(false);
            s.RichiestaLineaAttiva = false;
            auto sec = readSection(k);
            if (!sec) return true;
            // The access's own track turns towards us: the "D" track (the
            // one the neighbour usually asks for) or the "S" track that we
            // had turned towards the neighbour.
            const bool d = s.AccessoBinario[k] == QLatin1String("D");
            // Track "D" turns its departure group, any other track its arrival group.
            sec->setSenso(d ? sec->departureGroup() : sec->arrivalGroup(), sec->towardsDirection());
            sec->store(*ctx_.station->lineDb);
            return true;
        }
        return false;
    }
    // From here on, only our own request to turn the track away from the station.
    if (!versoLinea) return false;

    // Our own request to turn the track's block away from the station.
    auto abandon = [&] {
        attesa = 0;
        s.InversioneBABVersoLinea[k] = false;
        bell(false);
        s.RichiestaLineaAttiva = false;
    };
    std::optional<LineSection> sec;
    // The neighbour's side of the section must stay clear until the end: a
    // train the neighbour has sent meanwhile ends the request (the boundary
    // held for the reversal would otherwise keep it out for good).
    auto busy = [&](bool held) {
        // held tells whether the boundary circuits are already held and the arrow shows "R"; only
        // then are they released. A missing section counts as not busy here.
        sec = readSection(k);
        if (!sec || sec->occupazione(sec->arrivalGroup()) == kFree) return false;
        abandon();
        if (held) {
            setBoundaryCircuits(k, true);
            arrowPicture(k, QString());
        }
        if (ctx_.notice)
            ctx_.notice(QStringLiteral("Inversione del blocco del binario di linea %1 non eseguita: il binario non è "
                                       "sgombro.")
                            .arg(k, 2, 10, QLatin1Char('0')));
        return true;
    };
    // Trace from 8: the ticks at 8, 7 and 6 only wait, the ticks at 5 down to 1 hold the boundary
    // and show the "R" arrow, and at 0 the neighbour is asked. held is passed as attesa < 5
    // because the circuits are first set at 5.
    if (attesa > 5) {
        if (!(sec = readSection(k))) {
            abandon();
            return true;
        }
        if (!busy(false)) --attesa;
        return true;
    }
    if (busy(attesa < 5)) return true;
    if (attesa > 0) {
        arrowPicture(k, QStringLiteral("R"));
        setBoundaryCircuits(k, false);
        --attesa;
        return true;
    }
    // On refusal the countdown stays 0 and the boundary stays held.
    if (!neighbourAgrees(k)) return true;  // asked again at the next tick
    if (!(sec = readSection(k))) {
        abandon();
        // The boundary held since the countdown reached 5 is released.
        setBoundaryCircuits(k, true);
        return true;
    }
    // Done: CsRC and Tbfs show the new state, the boundary is released and the track's block is
    // written in the away direction, on the departure group for "D" and the arrival group
    // otherwise.
    device(k, QStringLiteral("CsRc00dx"));
    s.StatoCsRC[k] = QStringLiteral("00dx");
    device(k, QStringLiteral("Tbfs01") + tbfsRest);
    s.StatoTbfs[k] = QStringLiteral("01") + tbfsRest;
    setBoundaryCircuits(k, true);
    s.SensoVersoLinea[k] = true;
    s.SensoVersoStazione[k] = false;
    if (s.InversioneBABInCorso.contains(k)) s.InversioneBABInCorso[k] = false;
    s.InversioneBABVersoLinea[k] = false;
    bell(false);
    s.RichiestaLineaAttiva = false;
    const bool d = s.AccessoBinario[k] == QLatin1String("D");
    sec->setSenso(d ? sec->departureGroup() : sec->arrivalGroup(), sec->awayDirection());
    sec->store(*ctx_.station->lineDb);
    return true;
}

// ---- tmrFS ---------------------------------------------------------------------

void BlockProgression::tickFS() {
    Stati* s = ctx_.station->stati;
    if (!s || !ctx_.station->lineDb || !ctx_.station->stationDb) return;
    ensureLineDeviceTables(*s);
    db::Transaction txLine(ctx_.station->lineDb);
    db::Transaction txStation(ctx_.station->stationDb);
    bool endTick = false;
    for (int k = 1; k <= s->numeroAccessi() && !endTick; ++k) {
        // Only accesses that are neither in nor out of service are in transition; an ended tick
        // leaves the later accesses to the next one.
        if (s->BinarioInServizio[k] || s->BinarioFuoriServizio[k]) continue;
        guarded(k, "Fuori servizio", [&] { fs(k, &endTick); });
    }
    // The timer stops only after a full pass with every access settled.
    if (!endTick) {
        bool settled = true;
        for (int k = 1; k <= s->numeroAccessi(); ++k)
            settled = settled && (s->BinarioInServizio[k] || s->BinarioFuoriServizio[k]);
        if (settled && ctx_.tmrFS) ctx_.tmrFS->stop();
    }
    txStation.commit();
    txLine.commit();
}

// One access in transition between in service and out of service.
bool BlockProgression::fs(int k, bool* endTick) {
    Stati& s = *ctx_.station->stati;
    int& attesa = s.AttesaFS[k];
    if (attesa > 0) {
        // The lamp blinks while counting down: from 4 it is off, on, off, on, and the request is
        // worked at 0.
        fsLamp(k, attesa % 2 == 1);
        --attesa;
        return true;
    }
    const bool outOfService = s.RichiestaFuoriServizio[k];
    // With no request, the access stays unsettled and keeps the timer running.
    if (!outOfService && !s.RichiestaRiattivazione[k]) return false;
    // Only a station of type "A" asks the neighbour; a refusal ends the whole tick, so the later
    // accesses wait too.
    if (ctx_.TipoStazione == QLatin1String("A") && !neighbourAgrees(k)) {
        *endTick = true;  // asked again at the next tick
        return true;
    }
    auto settle = [&](bool inService) {
        s.BinarioInServizio[k] = inService;
        s.BinarioFuoriServizio[k] = !inService;
        s.RichiestaFuoriServizio[k] = false;
        s.RichiestaRiattivazione[k] = false;
        bell(false);
        s.RichiestaLineaAttiva = false;
    };
    if (outOfService) {
        const auto sec = LineSection::find(*ctx_.station->lineDb, ctx_.station->NomeStazione, s.AccessoPdsAdiacente[k]);
        if (!sec) {
            problem(QStringLiteral("Accesso %1: nella tabella linea manca la sezione tra %2 e %3; il binario resta "
                                   "in servizio.")
                        .arg(k)
                        .arg(ctx_.station->NomeStazione, s.AccessoPdsAdiacente[k]));
            // With no section the request cannot be checked, so the track stays in service.
            settle(true);
            return true;
        }
        // The track the neighbour sends its trains on must be clear.
        if (sec->occupazione(sec->arrivalGroup()) != kFree) {
            const QString text = QStringLiteral(
                "Impossibile mettere fuori servizio il binario richiesto; al momento il binario non è sgombro.");
            if (ctx_.telefono)
                ctx_.telefono(QStringLiteral("Dirigente Centrale"), text, QStringLiteral("Informazione"));
            else if (ctx_.notice) ctx_.notice(text);  // no telephone window: the notice line
            settle(true);
            *endTick = true;
            return true;
        }
        // Out of service: arrow cleared, boundary circuits held occupied, lamp lit, Tbfs set to
        // "00C".
        settle(false);
        arrowPicture(k, QStringLiteral("NULL"));
        setBoundaryCircuits(k, false);
        fsLamp(k, true);
        device(k, QStringLiteral("Tbfs00C"));
        s.StatoTbfs[k] = QStringLiteral("00C");
        return true;
    }
    // Back in service, the reverse: arrow in its stored state, boundary released, lamp off, Tbfs
    // set to "01dx".
    settle(true);
    arrowPicture(k, QString());
    setBoundaryCircuits(k, true);
    fsLamp(k, false);
    device(k, QStringLiteral("Tbfs01dx"));
    s.StatoTbfs[k] = QStringLiteral("01dx");
    return true;
}

}  // namespace orv
