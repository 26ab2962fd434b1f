/*
 * Handles presses and releases on the desk's sealed levers. A press reads the lever's banco row
 * and checks that the station holds every object the lever names. It then dispatches by type to a
 * handler that may ask the operator to break the seal, change flags in the shared Stati, show the
 * new picture and store the new code. Each press on a known, loaded lever is journalled with its
 * result, and refusals also become notices. position() reports where a lever stands, taken from
 * Stati flags for some types and from the stored code for the others.
 */
#include "interlocking/SealedLevers.h"

#include "util/Operator.h"

namespace orv {

using namespace desk;

// Title of every yes/no question asked by unseal().
const QString SealedLevers::kTitoloSpiombamento = QStringLiteral("Spiombamento necessario");

// The recognised lever types. read() compares Tipo to these case-insensitively and keeps the
// spelling from this list, so later is() checks see one canonical form.
const QStringList& SealedLevers::kinds() {
    static const QStringList k{QStringLiteral("TlTm"), QStringLiteral("TbS"), QStringLiteral("TlD"),
                               QStringLiteral("Tz"),   QStringLiteral("TcD"), QStringLiteral("TbD"),
                               QStringLiteral("TcPL"), QStringLiteral("TIll")};
    return k;
}

namespace {
// Case-insensitive type test used by every dispatch below.
bool is(const QString& tipo, const char* kind) { return tipo.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0; }
// Maps a stored code to its side by its ending: "0sx" gives "sx", "TbSdx"-style "dx" gives "dx",
// and anything else, e.g. "1C", counts as centre.
QString positionOf(const QString& code) {
    if (code.endsWith(QLatin1String("sx"), Qt::CaseInsensitive)) return QStringLiteral("sx");
    if (code.endsWith(QLatin1String("dx"), Qt::CaseInsensitive)) return QStringLiteral("dx");
    return QStringLiteral("C");
}
}  // namespace

// Fills *l from the banco row with this ID. Returns false when there is no such row or its Tipo is
// not a sealed-lever kind. Sottotipo is the lever's current code (e.g. "0C"), and Dati is trimmed
// so an all-blank field reads as empty. A database error escapes to the caller.
bool SealedLevers::read(int id, Lever* l) const {
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Tipo, Sottotipo, Numero, Altezza, Etichetta, Dati FROM banco WHERE ID = ?"), {id});
    if (rs.empty()) return false;
    const QString tipo = rs.text(0, 1);
    bool known = false;
    for (const QString& k : kinds())
        if (k.compare(tipo, Qt::CaseInsensitive) == 0) {
            l->tipo = k;
            known = true;
        }
    if (!known) return false;
    l->id = id;
    l->code = rs.text(0, 2);
    l->numero = static_cast<int>(rs.integer(0, 3));
    l->height = rs.number(0, 4);
    l->label = rs.text(0, 5);
    l->dati = rs.text(0, 6).trimmed();
    return true;
}

// Parses a shunting-zone list: entries joined by "|", each "KIND number" with KIND D, FD or PL in
// any case. For example "D 3|fd 105|PL 2" gives (D,3), (FD,105), (PL,2). One malformed entry makes
// the whole list fail: *ok false and an empty list. Empty text gives an empty list with *ok true.
QList<SealedLevers::ZoneDevice> SealedLevers::zone(const QString& dati, bool* ok) {
    QList<ZoneDevice> out;
    *ok = true;
    for (const QString& entry : dati.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QStringList w = entry.simplified().split(QLatin1Char(' '));
        bool number = false;
        ZoneDevice d{w.value(0).toUpper(), w.value(1).toInt(&number)};
        if (w.size() != 2 || !number ||
            (d.kind != QLatin1String("D") && d.kind != QLatin1String("FD") && d.kind != QLatin1String("PL"))) {
            *ok = false;
            return {};
        }
        out << d;
    }
    return out;
}

// TbS keeps an optional second signal number in Dati. Empty or non-numeric text gives 0, which the
// handlers treat as no second signal.
int SealedLevers::secondSignal(const Lever& l) const { return l.dati.isEmpty() ? 0 : l.dati.toInt(); }

// Returns why the lever cannot work in this station, or empty text. mouseDown refuses such a lever
// without asking anything, and position() reports nothing for it.
QString SealedLevers::missingData(const Lever& l) const {
    const Stati& s = *env_.station->stati;
    const int n = l.numero;
    // A signal exists only when both the aspect and the enabled tables hold its number.
    auto signalOk = [&](int sg) { return sg >= 1 && s.AspettoSgn.contains(sg) && s.SgnAbilitato.contains(sg); };
    if (is(l.tipo, "TlTm")) {
        if (n < 1 || !s.PuntoOrigineLibero.contains(n) || !s.PuntoArrivoImpegnato.contains(n))
            return QStringLiteral("punto di origine %1 inesistente").arg(n);
        bool ok = false;
        const auto devices = zone(l.dati, &ok);
        if (!ok) return QStringLiteral("zona di manovra \"%1\" illeggibile").arg(l.dati);
        for (const ZoneDevice& d : devices) {
            const bool isSwitch = d.kind != QLatin1String("PL");
            // D switches are numbered 1–100 and FD switches above 100 must appear in FdLiberato.
            // Both kinds must also be in DevBloccato. A crossing must be in both PLBloccato and
            // PLTempoManovra.
            bool exists = isSwitch
                              ? (d.kind == QLatin1String("FD") ? d.numero > 100 && s.FdLiberato.contains(d.numero)
                                                               : d.numero >= 1 && d.numero <= 100) &&
                                    s.DevBloccato.contains(d.numero)
                              : d.numero >= 1 && s.PLBloccato.contains(d.numero) && s.PLTempoManovra.contains(d.numero);
            // The switch tables reach past the last D switch when the
            // station has FD switches: the station file says which exist.
            if (exists && isSwitch)
                exists = !env_.station->stationDb
                              ->query(QStringLiteral("SELECT Numero FROM deviatoi WHERE Numero = ?"), {d.numero})
                              .empty();
            if (!exists)
                return QStringLiteral("%1 %2 della zona di manovra inesistente")
                    .arg(d.kind == QLatin1String("PL") ? QStringLiteral("passaggio a livello")
                                                       : QStringLiteral("deviatoio"))
                    .arg(d.numero);
        }
        return {};
    }
    if (is(l.tipo, "TbS")) {
        if (!signalOk(n)) return QStringLiteral("segnale %1 inesistente").arg(n);
        // Starts true so an empty Dati (no second signal) passes the check below.
        bool number = true;
        const int s2 = l.dati.isEmpty() ? 0 : l.dati.toInt(&number);
        if (!l.dati.isEmpty() && (!number || !signalOk(s2)))
            return QStringLiteral("secondo segnale \"%1\" inesistente").arg(l.dati);
        return {};
    }
    if (is(l.tipo, "Tz"))
        return n >= 1 && s.SgnTz.contains(n) ? QString() : QStringLiteral("segnale %1 inesistente").arg(n);
    if (is(l.tipo, "TcPL") || is(l.tipo, "TIll"))
        return n >= 1 && s.PLEsclusoTcPL.contains(n) && s.PLEsclusoTIll.contains(n)
                   ? QString()
                   : QStringLiteral("passaggio a livello %1 inesistente").arg(n);
    return {};  // TlD, TcD, TbD: no object of their own
}

// True only when an operator is attached and answers yes. Without an operator every seal is kept.
bool SealedLevers::unseal(const QString& question) { return op_ && op_->askYesNo(question, kTitoloSpiombamento); }

void SealedLevers::show(const Lever& l, const QString& state) { deskPicture(env_, l.id, state); }

void SealedLevers::store(Lever& l, const QString& code) {
    storeSottotipo(env_, l.id, code);
    l.code = code;
}

void SealedLevers::refuse(const QString& text) { notice(env_, text); }

// Returns false, leaving the press unhandled, when the station is not loaded or the ID is not a
// sealed lever. A database error while reading is reported and the press counts as handled.
bool SealedLevers::mouseDown(int id, int button, int) {
    if (!env_.station->stati || !env_.station->stationDb) return false;
    Lever l;
    try {
        if (!read(id, &l)) return false;
    } catch (const db::DbError& e) {
        notice(env_, QStringLiteral("Banco di manovra: %1").arg(e.text()));
        return true;
    }
    QString result;
    // Display name: the label, else "Tipo Numero", e.g. "Tz 4".
    const QString name = l.label.isEmpty() ? QStringLiteral("%1 %2").arg(l.tipo).arg(l.numero) : l.label;
    const QString missing = missingData(l);
    if (!missing.isEmpty()) {
        // Nothing is asked and nothing changes on a lever the station cannot work.
        const QString text = QStringLiteral("Levetta %1 non utilizzabile: %2.").arg(name, missing);
        refuse(text);
        result = QStringLiteral("rifiutato: ") + text;
    } else {
        try {
            if (is(l.tipo, "TlTm")) result = tlTm(l, button, true);
            else if (is(l.tipo, "TbS")) result = tbS(l, button);
            else if (is(l.tipo, "TlD")) result = tlD(l, button);
            else if (is(l.tipo, "Tz")) result = tz(l, button);
            else result = overrideLever(l, button);
        } catch (const std::exception& e) {
            // Any exception from a handler becomes a refusal, still journalled below.
            const QString text = QStringLiteral("Comando rifiutato. %1: %2").arg(name, QString::fromUtf8(e.what()));
            refuse(text);
            result = QStringLiteral("rifiutato: ") + text;
        }
    }
    journal(env_, l.id, l.tipo, l.numero, l.label, button, QStringLiteral("premuto"), result);
    return true;
}

// Only a right-button release of a usable TlTm does anything. Every other release on a sealed
// lever is consumed without effect or journal entry.
bool SealedLevers::mouseUp(int id, int button, int) {
    if (!env_.station->stati || !env_.station->stationDb) return false;
    Lever l;
    try {
        if (!read(id, &l)) return false;
        // Only the origin-point lever acts on a release (the right button).
        if (!is(l.tipo, "TlTm") || button != 2 || !missingData(l).isEmpty()) return true;
        const QString result = tlTm(l, button, false);
        journal(env_, l.id, l.tipo, l.numero, l.label, button, QStringLiteral("rilasciato"), result);
    } catch (const std::exception& e) {
        notice(env_, QStringLiteral("Banco di manovra: %1").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

// ---- TlTm: origin point and shunting zone -------------------------------------

void SealedLevers::unlockZone(const Lever& l) {
    // Releases every device of the lever's zone. An unreadable list yields no devices, so nothing
    // is released.
    Stati& s = *env_.station->stati;
    bool ok = false;
    for (const ZoneDevice& d : zone(l.dati, &ok)) {
        if (d.kind == QLatin1String("PL")) s.PLBloccato[d.numero] = false;
        else s.DevBloccato[d.numero] = false;
    }
}

// The left press frees the origin point, either artificially (blocked by a route, seal needed) or
// by giving back a granted zone. The right press grants the zone. The right release repaints the
// lever from PuntoOrigineBloccato, but only while TlTmManuale is false.
QString SealedLevers::tlTm(Lever& l, int button, bool down) {
    Stati& s = *env_.station->stati;
    const int n = l.numero;
    auto setFree = [&] {
        s.PuntoOrigineBloccatoMan[n] = false;
        s.PuntoOrigineLibero[n] = true;
        s.PuntoOrigineBloccato[n] = false;
    };
    if (down && button == 1) {
        QString result = QStringLiteral("nessun effetto");
        // The two cases cannot both run: setFree clears PuntoOrigineBloccatoMan, so after an
        // artificial release the zone-return branch is skipped.
        if (s.PuntoOrigineBloccato[n] && !s.PuntoOrigineBloccatoMan[n]) {
            // Artificial release of a point blocked by a route.
            if (!unseal(QStringLiteral("Spiombare levetta Tl/Tm n° %1?").arg(n)))
                return QStringLiteral("sigillo mantenuto");
            // TlTmManuale is raised while the point is freed and dropped afterwards. The
            // zone-return branch below leaves it raised, which keeps the release handler from
            // repainting.
            s.TlTmManuale[n] = true;
            show(l, QStringLiteral("TlTm0sx"));
            setFree();
            show(l, QStringLiteral("TlTm0C"));
            store(l, QStringLiteral("0C"));
            unlockZone(l);
            s.TlTmManuale[n] = false;
            result = QStringLiteral("punto di origine liberato artificialmente");
        }
        if (s.PuntoOrigineBloccatoMan[n]) {
            // The shunting zone is given back: no seal to break.
            s.TlTmManuale[n] = true;
            show(l, QStringLiteral("TlTm0C"));
            store(l, QStringLiteral("0C"));
            setFree();
            unlockZone(l);
            result = QStringLiteral("zona di manovra restituita");
        }
        return result;
    }
    if (down && button == 2) {
        // A point blocked by a route is refused with a notice. A zone already granted is only
        // reported.
        if (!s.PuntoOrigineLibero[n] || s.PuntoOrigineBloccatoMan[n]) {
            if (s.PuntoOrigineBloccatoMan[n]) return QStringLiteral("zona di manovra già concessa");
            const QString text =
                QStringLiteral(
                    "Zona di manovra Tl/Tm n° %1 non concessa: il punto di origine è bloccato da un itinerario.")
                    .arg(n);
            refuse(text);
            return QStringLiteral("rifiutato: ") + text;
        }
        QString why;
        bool ok = false;
        const auto devices = zone(l.dati, &ok);
        // Stops at the first reason found. A crossing must not be moving and must be closed unless
        // excluded by TcPL. A switch must not be moving, and an FD switch must not be freed (its
        // lever at centre).
        for (const ZoneDevice& d : devices) {
            if (!why.isEmpty()) break;
            if (d.kind == QLatin1String("PL")) {
                if (s.PLTempoManovra[d.numero] != 0) why = QStringLiteral("PL %1 in manovra").arg(d.numero);
                else if (!s.PLChiuso[d.numero] && !s.PLEsclusoTcPL[d.numero])
                    why = QStringLiteral("PL %1 non chiuso").arg(d.numero);
            } else {
                if (s.DevTempoManovra[d.numero] != 0) why = QStringLiteral("deviatoio %1 in manovra").arg(d.numero);
                else if (d.kind == QLatin1String("FD") && s.FdLiberato[d.numero])
                    why = QStringLiteral("deviatoio %1 non controllato (leva FD al centro)").arg(d.numero);
            }
        }
        // Grant: the origin point is blocked manually and every zone device is locked.
        if (why.isEmpty()) {
            s.TlTmManuale[n] = true;
            s.PuntoOrigineBloccatoMan[n] = true;
            s.PuntoOrigineLibero[n] = false;
            s.PuntoOrigineBloccato[n] = true;
            for (const ZoneDevice& d : devices) {
                if (d.kind == QLatin1String("PL")) s.PLBloccato[d.numero] = true;
                else s.DevBloccato[d.numero] = true;
            }
        }
        // The dx picture is shown even on a refusal. If the point then stands neither blocked nor
        // manually blocked, the lever returns to centre, except when its code is already "0C".
        show(l, QStringLiteral("TlTm0dx"));
        if (!s.PuntoOrigineBloccato[n] && !s.PuntoOrigineBloccatoMan[n] && l.code != QLatin1String("0C")) {
            show(l, QStringLiteral("TlTm0C"));
            store(l, QStringLiteral("0C"));
        }
        if (!why.isEmpty()) {
            const QString text = QStringLiteral("Zona di manovra Tl/Tm n° %1 non concessa: %2.").arg(n).arg(why);
            refuse(text);
            return QStringLiteral("rifiutato: ") + text;
        }
        return QStringLiteral("zona di manovra concessa");
    }
    if (!down && button == 2 && !s.TlTmManuale[n]) {
        const bool blocked = s.PuntoOrigineBloccato[n];
        show(l, blocked ? QStringLiteral("TlTm1C") : QStringLiteral("TlTm0C"));
        store(l, blocked ? QStringLiteral("1C") : QStringLiteral("0C"));
        return blocked ? QStringLiteral("punto bloccato") : QStringLiteral("punto libero");
    }
    return QStringLiteral("nessun effetto");
}

// ---- TbS: signal enabled, held at danger, forced to call-on ----------------------

void SealedLevers::RipristinaSegnale(int n) {
    // Puts signal n back at rest: the Stato_iniziale of its first sgn1/sgn2/sgn3 row in enti by
    // ID. Nothing happens when there is no such row, n has no aspect entry, or it already shows
    // that aspect. Otherwise the change sound plays if a callback is set, SgnVia is cleared and
    // SgnRosso is set where those entries exist.
    Stati& s = *env_.station->stati;
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT Stato_iniziale FROM enti WHERE (Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR "
                       "Tipo_ente LIKE 'sgn3%') AND Numero = ? ORDER BY ID"),
        {n});
    if (rs.empty() || !s.AspettoSgn.contains(n)) return;
    const QString rest = rs.text(0, 0);
    if (s.AspettoSgn[n] == rest) return;
    s.AspettoSgn[n] = rest;
    if (SuonaCambioAspetto) SuonaCambioAspetto();
    if (s.SgnVia.contains(n)) s.SgnVia[n] = false;
    if (s.SgnRosso.contains(n)) s.SgnRosso[n] = true;
}

// Four steps by code and button. From dx a left press goes to C (held at danger, aspect restored).
// From C a left press breaks the seal and goes to sx (forced call-on, enabled). From sx a right
// press goes to C (force removed). From C a right press goes to dx (enabled). A second signal
// follows every enable and restore.
QString SealedLevers::tbS(Lever& l, int button) {
    Stati& s = *env_.station->stati;
    const int sg = l.numero;
    const int s2 = secondSignal(l);
    if (button == 1 && l.code == QLatin1String("dx")) {
        show(l, QStringLiteral("TbSC"));
        store(l, QStringLiteral("C"));
        s.SgnAbilitato[sg] = false;
        RipristinaSegnale(sg);
        if (s2) {
            RipristinaSegnale(s2);
            s.SgnAbilitato[s2] = false;
        }
        return QStringLiteral("segnale a via impedita");
    }
    if (button == 1 && l.code == QLatin1String("C")) {
        if (!unseal(QStringLiteral("Spiombare levetta Tb/S n° %1?").arg(sg)))
            return QStringLiteral("sigillo mantenuto");
        show(l, QStringLiteral("TbSsx"));
        store(l, QStringLiteral("sx"));
        s.SgnForzatoRav[sg] = true;
        // Held at danger only while the lever is at centre: at sx a route
        // clears the signal, to the call-on aspect.
        s.SgnAbilitato[sg] = true;
        if (s2) s.SgnAbilitato[s2] = true;
        return QStringLiteral("segnale forzato a Rav");
    }
    if (button == 2 && l.code == QLatin1String("sx")) {
        show(l, QStringLiteral("TbSC"));
        store(l, QStringLiteral("C"));
        s.SgnForzatoRav[sg] = false;
        s.SgnAbilitato[sg] = false;
        RipristinaSegnale(sg);
        if (s2) {
            RipristinaSegnale(s2);
            s.SgnAbilitato[s2] = false;
        }
        return QStringLiteral("forzatura tolta");
    }
    if (button == 2 && l.code == QLatin1String("C")) {
        show(l, QStringLiteral("TbSdx"));
        store(l, QStringLiteral("dx"));
        s.SgnAbilitato[sg] = true;
        if (s2) s.SgnAbilitato[s2] = true;
        return QStringLiteral("segnale abilitato");
    }
    return QStringLiteral("nessun effetto");
}

// ---- TlD: forced cancellation of routes --------------------------------------------

QString SealedLevers::tlD(Lever& l, int button) {
    // From "1C" a left press, after the seal is broken, enables forced route cancellation and
    // leaves the lever at "0sx". From "0sx" a right press disables it and stores "1C". Each move
    // shows an intermediate picture before the final one.
    Stati& s = *env_.station->stati;
    if (button == 1 && l.code == QLatin1String("1C")) {
        if (!unseal(QStringLiteral("Spiombare levetta TlD?"))) return QStringLiteral("sigillo mantenuto");
        show(l, QStringLiteral("TlD1sx"));
        s.DistruzioneAbilitata = true;
        show(l, QStringLiteral("TlD0sx"));
        store(l, QStringLiteral("0sx"));
        return QStringLiteral("distruzione itinerari abilitata");
    }
    if (button == 2 && l.code == QLatin1String("0sx")) {
        show(l, QStringLiteral("TlD0C"));
        s.DistruzioneAbilitata = false;
        show(l, QStringLiteral("TlD1C"));
        store(l, QStringLiteral("1C"));
        return QStringLiteral("levetta ripiombata");
    }
    return QStringLiteral("nessun effetto");
}

// ---- Tz: the signal shown at call-on -------------------------------------------------

QString SealedLevers::tz(Lever& l, int button) {
    // Same two-step pattern as TlD, driving SgnTz for signal sg: the seal is broken from "1C" to
    // reach "0sx", and the right press goes back through "0C" to "1C".
    Stati& s = *env_.station->stati;
    const int sg = l.numero;
    if (button == 1 && l.code == QLatin1String("1C")) {
        if (!unseal(QStringLiteral("Spiombare levetta Tz n° %1?").arg(sg))) return QStringLiteral("sigillo mantenuto");
        show(l, QStringLiteral("Tz1sx"));
        s.SgnTz[sg] = true;
        show(l, QStringLiteral("Tz0sx"));
        store(l, QStringLiteral("0sx"));
        return QStringLiteral("segnale ad avanzamento");
    }
    if (button == 2 && l.code == QLatin1String("0sx")) {
        show(l, QStringLiteral("Tz0C"));
        store(l, QStringLiteral("0C"));
        s.SgnTz[sg] = false;
        show(l, QStringLiteral("Tz1C"));
        store(l, QStringLiteral("1C"));
        return QStringLiteral("levetta ripiombata");
    }
    return QStringLiteral("nessun effetto");
}

// ---- TcD, TbD, TcPL, TIll: their codes stay, their flags say where they are ----------

QString SealedLevers::overrideLever(Lever& l, int button) {
    // Each of the four types drives one Stati flag through a pointer. TcD and TbD use station-wide
    // flags, while TcPL and TIll use the entry of their crossing. The stored code is never changed
    // here, so the flag alone says whether the lever is unsealed.
    Stati& s = *env_.station->stati;
    bool* flag = nullptr;
    QString question;
    if (is(l.tipo, "TcD")) {
        flag = &s.TcDAttivo;
        question = QStringLiteral("Spiombare levetta TcD?");
    } else if (is(l.tipo, "TbD")) {
        flag = &s.TbDAttivo;
        question = QStringLiteral("Spiombare levetta TbD?");
    } else if (is(l.tipo, "TcPL")) {
        flag = &s.PLEsclusoTcPL[l.numero];
        question = QStringLiteral("Spiombare levetta TcPL n° %1?").arg(l.numero);
    } else {
        flag = &s.PLEsclusoTIll[l.numero];
        question = QStringLiteral("Spiombare levetta TIll n° %1?").arg(l.numero);
    }
    // A left press counts only while the code ends in C.
    if (button == 1 && l.code.endsWith(QLatin1Char('C'), Qt::CaseInsensitive)) {
        // An unsealed lever is not asked about again.
        if (*flag) return QStringLiteral("già spiombata");
        if (!unseal(question)) return QStringLiteral("sigillo mantenuto");
        *flag = true;
        show(l, l.tipo + QStringLiteral("0sx"));
        return QStringLiteral("spiombata");
    }
    if (button == 2 && *flag) {
        *flag = false;
        // The restored picture's lamp digit is 1 for TIll or when the desk is lit, else 0. For
        // example, a TcD with the desk off shows "TcD0C".
        const QString lamp = is(l.tipo, "TIll") || s.BancoAcceso ? QStringLiteral("1") : QStringLiteral("0");
        show(l, l.tipo + lamp + QStringLiteral("C"));
        return QStringLiteral("levetta ripiombata");
    }
    return QStringLiteral("nessun effetto");
}

// ---- where a lever stands ---------------------------------------------------------------

QString SealedLevers::position(int id) const {
    // Empty text when the station is not loaded, the lever is unknown or it cannot work here.
    // Flag-driven types read sx when their flag is set, and TlTm reads dx while its zone is
    // granted. The others use their stored code, e.g. a Tz at "0sx" gives "sx".
    Lever l;
    if (!env_.station->stati || !env_.station->stationDb || !read(id, &l) || !missingData(l).isEmpty()) return {};
    const Stati& s = *env_.station->stati;
    auto flagged = [](bool on) { return on ? QStringLiteral("sx") : QStringLiteral("C"); };
    if (is(l.tipo, "TcD")) return flagged(s.TcDAttivo);
    if (is(l.tipo, "TbD")) return flagged(s.TbDAttivo);
    if (is(l.tipo, "TcPL")) return flagged(s.PLEsclusoTcPL[l.numero]);
    if (is(l.tipo, "TIll")) return flagged(s.PLEsclusoTIll[l.numero]);
    if (is(l.tipo, "TlTm")) return s.PuntoOrigineBloccatoMan[l.numero] ? QStringLiteral("dx") : QStringLiteral("C");
    return positionOf(l.code);
}

}  // namespace orv
