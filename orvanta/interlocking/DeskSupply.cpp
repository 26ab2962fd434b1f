/*
 * Works the desk's Tacc key and its sealed Te lever. The mouse handlers read the pressed control's
 * banco row and pass a Tacc press to switchOff or accendi, and a Te press to te(). Both switching
 * paths ask held() first, then let sequence() rewrite the lever codes kind by kind, storing each
 * code and repainting it. The 48 V handlers and te() share the Stati flags Mancanza48V,
 * Alimentazione48VRipristinata and AccensioneInCorso. While AccensioneInCorso is set, held()
 * refuses the key.
 */
#include "interlocking/DeskSupply.h"

#include "interlocking/SealedLevers.h"
#include "util/Operator.h"

namespace orv {

using namespace desk;

const QString DeskSupply::kAllarme48V = QStringLiteral("Allarme Alimentazione: mancanza Corrente Continua a 48 V.");
const QString DeskSupply::kRipristino48V = QStringLiteral("Corrente Continua a 48 V ristabilita.");

namespace {
// The lever position is the code's last two letters: "10sx" gives "sx" and "0dx" gives "dx". Any
// other code, such as "1C", gives "C".
QString positionOf(const QString& code) {
    if (code.endsWith(QLatin1String("sx"))) return QStringLiteral("sx");
    if (code.endsWith(QLatin1String("dx"))) return QStringLiteral("dx");
    return QStringLiteral("C");
}
}  // namespace

// Every banco lever of one kind, by number and then by ID. The code field holds the stored
// Sottotipo, which the sequence reads as the lever's present state.
std::vector<DeskSupply::Row> DeskSupply::rows(const QString& tipo) const {
    const auto rs = env_.station->stationDb->query(
        QStringLiteral("SELECT ID, Sottotipo, Numero FROM banco WHERE Tipo = ? ORDER BY Numero ASC, ID ASC"), {tipo});
    std::vector<Row> out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out.push_back({static_cast<int>(rs.integer(r, 0)), rs.text(r, 1), static_cast<int>(rs.integer(r, 2))});
    return out;
}

// The code is stored before it is painted, so the station file and the picture agree. The picture
// name joins kind and code: "D" and "10sx" give "D10sx".
void DeskSupply::set(const Row& r, const QString& tipo, const QString& code) {
    storeSottotipo(env_, r.id, code);
    deskPicture(env_, r.id, tipo + code);
}

// Paints only and leaves the stored Tacc code alone, so abort in sequence can repaint the key from
// that code.
void DeskSupply::taccPicture(const QString& state) {
    for (const Row& r : rows(QStringLiteral("Tacc"))) deskPicture(env_, r.id, QStringLiteral("Tacc") + state);
}

QString DeskSupply::unsealedTcPL() const {
    const Stati& s = *env_.station->stati;
    for (const Row& r : rows(QStringLiteral("TcPL")))
        if (s.PLEsclusoTcPL.contains(r.numero) && s.PLEsclusoTcPL[r.numero])
            return QStringLiteral("Tacc: comando non eseguito, levetta TcPL n° %1 spiombata.").arg(r.numero);
    return {};
}

// A pending power-on or supply failure is checked first. Then any running switch, FD or
// level-crossing counter is checked across its whole bounds, so a movement anywhere blocks the
// key.
QString DeskSupply::held() const {
    const Stati& s = *env_.station->stati;
    if (s.AccensioneInCorso) {
        if (s.Mancanza48V) return QStringLiteral("Tacc: comando non eseguito, manca la Corrente Continua a 48 V.");
        return QStringLiteral(
            "Tacc: comando non eseguito, riconoscere prima l'allarme di alimentazione con la levetta Te.");
    }
    for (int i = s.DevTempoManovra.lbound(); i <= s.DevTempoManovra.ubound(); ++i)
        if (s.DevTempoManovra[i] != 0)
            return QStringLiteral("Tacc: comando non eseguito, deviatoio %1 in manovra.").arg(i);
    for (int i = s.FdTempoManovra.lbound(); i <= s.FdTempoManovra.ubound(); ++i)
        if (s.FdTempoManovra[i] != 0)
            return QStringLiteral("Tacc: comando non eseguito, deviatoio %1 in manovra.").arg(i);
    for (int i = s.PLTempoManovra.lbound(); i <= s.PLTempoManovra.ubound(); ++i)
        if (s.PLTempoManovra[i] != 0)
            return QStringLiteral("Tacc: comando non eseguito, passaggio a livello %1 in manovra.").arg(i);
    return {};
}

bool DeskSupply::accendi() {
    const Stati& s = *env_.station->stati;
    // A desk marked on but still held by AccensioneInCorso does not count as on: held() below then
    // refuses with its reason.
    if (s.BancoAcceso && !s.AccensioneInCorso) return false;  // already on
    if (const QString why = held(); !why.isEmpty()) {
        notice(env_, why);
        return false;
    }
    return sequence(true);
}

bool DeskSupply::switchOff() {
    const Stati& s = *env_.station->stati;
    if (!s.BancoAcceso && !s.AccensioneInCorso) return false;  // already off
    if (const QString why = held(); !why.isEmpty()) {
        notice(env_, why);
        return false;
    }
    return sequence(false);
}

// One sweep of the levers. It stops where it is at a moving object or an
// unsealed TcPL lever: the levers already rewritten keep their new codes.
bool DeskSupply::sequence(bool on) {
    Stati& s = *env_.station->stati;
    // The key is shown turning ("1dx" on, "0C" off) while the levers are rewritten; its final code
    // is stored only at the end.
    taccPicture(on ? QStringLiteral("1dx") : QStringLiteral("0C"));
    if (!s.Mancanza48V) s.AccensioneInCorso = true;
    auto abort = [&](const QString& why) {
        s.AccensioneInCorso = false;
        // The key shows again what it stands at.
        for (const Row& r : rows(QStringLiteral("Tacc"))) deskPicture(env_, r.id, QStringLiteral("Tacc") + r.code);
        notice(env_, why);
        return false;
    };
    // This check comes before any lever changes, so this abort leaves every lever as it was.
    if (const QString why = unsealedTcPL(); !why.isEmpty()) return abort(why);

    auto moving = [](const QString& what, int n) {
        return QStringLiteral("Tacc: sequenza interrotta, %1 %2 in manovra.").arg(what).arg(n);
    };
    for (const Row& r : rows(QStringLiteral("D"))) {
        if (s.DevTempoManovra.contains(r.numero) && s.DevTempoManovra[r.numero] != 0)
            return abort(moving(QStringLiteral("deviatoio"), r.numero));
        QString lamps = QStringLiteral("00");
        if (on) {
            const QVariant pos = env_.station->stationDb->scalar(
                QStringLiteral("SELECT Posizione FROM deviatoi WHERE Numero = ?"), {r.numero});
            // Lamps follow the stored field position. Posizione 0 (reverse, as ManovraDev writes
            // it) lights "01", while 1 or a missing row lights "10". The position letters are
            // kept, so "00sx" with Posizione 0 becomes "01sx".
            lamps = pos.isNull() || pos.toInt() != 0 ? QStringLiteral("10") : QStringLiteral("01");
        }
        set(r, QStringLiteral("D"), lamps + positionOf(r.code));
    }
    for (const Row& r : rows(QStringLiteral("FD"))) {
        if (s.FdTempoManovra.contains(r.numero) && s.FdTempoManovra[r.numero] != 0)
            return abort(moving(QStringLiteral("deviatoio"), r.numero));
        const QString pos = positionOf(r.code);
        QString lamps = QStringLiteral("00");
        // FD lamps come from the lever's own position, not from the field: "00dx" becomes "01dx"
        // when switched on, and a centred lever stays dark.
        if (on)
            lamps = pos == QLatin1String("sx")   ? QStringLiteral("10")
                    : pos == QLatin1String("dx") ? QStringLiteral("01")
                                                 : QStringLiteral("00");
        set(r, QStringLiteral("FD"), lamps + pos);
    }
    auto plMoving = [&](int p) { return s.PLTempoManovra.contains(p) && s.PLTempoManovra[p] != 0; };
    // Switching off darkens the TcPL levers and clears BancoAcceso before the PL levers. Switching
    // on works the other way: PL levers first, then TcPL.
    if (!on) {
        for (const Row& r : rows(QStringLiteral("TcPL"))) {
            if (plMoving(r.numero)) return abort(moving(QStringLiteral("passaggio a livello"), r.numero));
            set(r, QStringLiteral("TcPL"), QStringLiteral("0C"));
        }
        s.BancoAcceso = false;
    }
    for (const Row& r : rows(QStringLiteral("PL"))) {
        if (plMoving(r.numero)) return abort(moving(QStringLiteral("passaggio a livello"), r.numero));
        QString lamps = QStringLiteral("00");
        // A crossing with no PLChiuso entry stays dark even when switching on. Otherwise an open
        // or not-closed crossing shows "01" and a closed one "10".
        if (on && s.PLChiuso.contains(r.numero))
            lamps = s.PLAperto[r.numero] || !s.PLChiuso[r.numero] ? QStringLiteral("01") : QStringLiteral("10");
        set(r, QStringLiteral("PL"), lamps + positionOf(r.code));
    }
    if (on) {
        for (const Row& r : rows(QStringLiteral("TcPL"))) {
            if (plMoving(r.numero)) return abort(moving(QStringLiteral("passaggio a livello"), r.numero));
            set(r, QStringLiteral("TcPL"), QStringLiteral("1C"));
        }
        s.BancoAcceso = true;
    }
    // There is no WHERE, so every proprieta row gets the new state.
    env_.station->stationDb->exec(QStringLiteral("UPDATE proprieta SET Banco_acceso = ?"), {on ? 1 : 0});
    for (const char* kind : {"TcD", "TbD"}) {
        const auto levers = rows(QLatin1String(kind));
        // Only a desk with exactly one lever of the kind is touched; none or several are left as
        // they are.
        if (levers.size() == 1)
            set(levers.front(), QLatin1String(kind), on ? QStringLiteral("1C") : QStringLiteral("0C"));
    }
    // The key's final code is "0dx" when on and "1C" when off; position() reads these back as "dx"
    // and "C".
    for (const Row& r : rows(QStringLiteral("Tacc")))
        set(r, QStringLiteral("Tacc"), on ? QStringLiteral("0dx") : QStringLiteral("1C"));
    s.AccensioneInCorso = false;
    return true;
}

// ---- the 48 V supply ------------------------------------------------------------

void DeskSupply::MancanzaAlimentazione48V() {
    if (!env_.station->stati || !env_.station->stationDb) return;
    Stati& s = *env_.station->stati;
    // The desk is held only if it is on. An off desk can still be switched on, since held() then
    // sees no pending power-on.
    if (s.BancoAcceso) s.AccensioneInCorso = true;
    s.Mancanza48V = true;
    s.Alimentazione48VRipristinata = false;
    try {
        const auto te = env_.station->stationDb->query(
            QStringLiteral("SELECT ID, Altezza FROM banco WHERE Tipo = 'Te' ORDER BY ID"));
        // Only the first Te lever by ID is lit, at its banco height. The picture is not stored, so
        // te() still judges the lever by its stored code.
        if (!te.empty()) deskPicture(env_, static_cast<int>(te.integer(0, 0)), QStringLiteral("Te1C"), te.number(0, 1));
    } catch (const db::DbError&) {
    }
    notice(env_, kAllarme48V);
}

void DeskSupply::RipristinoAlimentazione48V() {
    // Only the flags change here: AccensioneInCorso is left set, so a held key stays held until Te
    // acknowledges the alarm.
    if (!env_.station->stati) return;
    Stati& s = *env_.station->stati;
    s.Mancanza48V = false;
    s.Alimentazione48VRipristinata = true;
    notice(env_, kRipristino48V);
}

QString DeskSupply::te(int button, bool down) {
    Stati& s = *env_.station->stati;
    if (button != 1) return QStringLiteral("nessun effetto");
    const auto levers = rows(QStringLiteral("Te"));
    if (levers.empty()) return QStringLiteral("nessun effetto");
    const Row& lever = levers.front();
    if (!down) {
        // Until the alarm is acknowledged the switch levers show their stored codes.
        if (!s.Alimentazione48VRipristinata)
            for (const char* kind : {"D", "FD"})
                for (const Row& r : rows(QLatin1String(kind))) deskPicture(env_, r.id, QLatin1String(kind) + r.code);
        return QStringLiteral("rilasciata");
    }
    // Only a lever whose stored code ends in "C" counts as sealed and can be unsealed.
    if (!lever.code.endsWith(QLatin1Char('C'))) return QStringLiteral("nessun effetto");
    // Without an operator to confirm, or on a No, the seal is kept and nothing changes.
    if (!(op_ && op_->askYesNo(QStringLiteral("Spiombare levetta Te?"), SealedLevers::kTitoloSpiombamento)))
        return QStringLiteral("sigillo mantenuto");
    const bool normal = s.Alimentazione48VRipristinata && !s.Mancanza48V;
    // Shows "Te0sx" briefly when no alarm is pending and "Te1sx" otherwise; the lever is shown
    // back at "Te0C" before returning.
    deskPicture(env_, lever.id, normal ? QStringLiteral("Te0sx") : QStringLiteral("Te1sx"));
    QString result = QStringLiteral("allarme riconosciuto");
    // With the supply still missing, acknowledging changes no flag, so AccensioneInCorso keeps
    // holding the key.
    if (s.Mancanza48V) {
        notice(env_, QStringLiteral("Allarme riconosciuto: la Corrente Continua a 48 V non è ancora ristabilita."));
        result = QStringLiteral("allarme riconosciuto, alimentazione ancora assente");
    } else {
        s.Alimentazione48VRipristinata = true;
        // A failure met the desk switched on: it comes back switched off,
        // as its key shows, and Tacc switches it on again.
        if (s.AccensioneInCorso) {
            // The sweep sets and clears the flag again by itself. If it aborts, the key is still
            // released and the result stays "allarme riconosciuto".
            s.AccensioneInCorso = false;
            if (sequence(false)) result = QStringLiteral("allarme riconosciuto, banco spento");
        } else if (!normal) {
            result = QStringLiteral("allarme riconosciuto");
        } else {
            result = QStringLiteral("nessun allarme");
        }
    }
    deskPicture(env_, lever.id, QStringLiteral("Te0C"));
    return result;
}

// Returns false only with no state tables or station file, an unknown ID, or a control that is
// neither Tacc nor Te, so the caller can pass the event on. It returns true otherwise, even after
// an error.
bool DeskSupply::mouseDown(int id, int button, int) {
    if (!env_.station->stati || !env_.station->stationDb) return false;
    QString tipo, label, code;
    int numero = 0;
    try {
        const auto rs = env_.station->stationDb->query(
            QStringLiteral("SELECT Tipo, Sottotipo, Numero, Etichetta FROM banco WHERE ID = ?"), {id});
        if (rs.empty()) return false;
        tipo = rs.text(0, 0);
        code = rs.text(0, 1);
        numero = static_cast<int>(rs.integer(0, 2));
        label = rs.text(0, 3);
        if (tipo.compare(QLatin1String("Tacc"), Qt::CaseInsensitive) != 0 &&
            tipo.compare(QLatin1String("Te"), Qt::CaseInsensitive) != 0)
            return false;
        QString result;
        if (tipo.compare(QLatin1String("Te"), Qt::CaseInsensitive) == 0) {
            result = te(button, true);
        } else if (button == 1) {
            result = switchOff() ? QStringLiteral("banco spento") : QStringLiteral("nessun effetto");
        } else if (button == 2) {
            result = accendi() ? QStringLiteral("banco acceso") : QStringLiteral("nessun effetto");
        }
        journal(env_, id, tipo, numero, label, button, QStringLiteral("premuto"), result);
    } catch (const std::exception& e) {
        notice(env_, QStringLiteral("Banco di manovra: %1").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

bool DeskSupply::mouseUp(int id, int button, int) {
    if (!env_.station->stati || !env_.station->stationDb) return false;
    try {
        const auto rs = env_.station->stationDb->query(QStringLiteral("SELECT Tipo FROM banco WHERE ID = ?"), {id});
        if (rs.empty()) return false;
        const QString tipo = rs.text(0, 0);
        if (tipo.compare(QLatin1String("Te"), Qt::CaseInsensitive) == 0) {
            te(button, false);
            return true;
        }
        return tipo.compare(QLatin1String("Tacc"), Qt::CaseInsensitive) == 0;
    } catch (const std::exception& e) {
        notice(env_, QStringLiteral("Banco di manovra: %1").arg(QString::fromUtf8(e.what())));
    }
    return true;
}

// Reads the stored code, so it reports where the last finished sequence left the key, not the
// turning picture.
QString DeskSupply::position(int id) const {
    if (!env_.station->stationDb) return {};
    const auto rs =
        env_.station->stationDb->query(QStringLiteral("SELECT Tipo, Sottotipo FROM banco WHERE ID = ?"), {id});
    if (rs.empty()) return {};
    if (rs.text(0, 0).compare(QLatin1String("Tacc"), Qt::CaseInsensitive) == 0) return positionOf(rs.text(0, 1));
    if (rs.text(0, 0).compare(QLatin1String("Te"), Qt::CaseInsensitive) == 0) return QStringLiteral("C");
    return {};
}

}  // namespace orv
