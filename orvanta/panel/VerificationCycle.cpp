/*
 * Runs the panel's periodic verification. Each tick, inside one station-database transaction, it
 * brings the cached enti rows up to date, then walks them kind by kind, compares each stored state
 * code (Sottotipo_ente) with the state tables and chooses new codes and pictures. flushRows writes
 * the new codes back before the occupation hook and the commit. Panel pictures are only staged
 * during the steps and sent after commit, so pictures from a failed tick are never shown. Some
 * steps also write the state tables, change tmrVerifica's interval or fill the blinking timers'
 * work lists, and database and Vb errors end the tick and are reported once per distinct text.
 */
#include "panel/VerificationCycle.h"

#include <algorithm>

#include "common/DeskView.h"
#include "common/PanelView.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

namespace {

const QString kO = QStringLiteral("O"), kB = QStringLiteral("B"), kL = QStringLiteral("L"), kR = QStringLiteral("R");

bool startsWith(const QString& s, const char* prefix) {
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// Entries of a blinking list ("a b c", blanks between) whose first
// "|"-field is not `id`.
QString withoutEntry(const QString& list, int id) {
    // For list " 5|sgn1|Ax|10|20 7|sgnbasso1" and id 5 the result is " 7|sgnbasso1". A result that
    // is not empty starts with a blank, like the appended entries; an empty one lets callers test
    // isEmpty to stop the timer.
    const QString key = QString::number(id);
    QStringList keep;
    for (const QString& e : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (e.section(QLatin1Char('|'), 0, 0) != key) keep << e;
    return keep.isEmpty() ? QString() : QLatin1Char(' ') + keep.join(QLatin1Char(' '));
}

// Mirrors an arrow's direction suffix; any other text comes back unchanged.
QString opposite(const QString& o) {
    if (o == QLatin1String("sx")) return QStringLiteral("dx");
    if (o == QLatin1String("dx")) return QStringLiteral("sx");
    if (o == QLatin1String("su")) return QStringLiteral("giu");
    if (o == QLatin1String("giu")) return QStringLiteral("su");
    return o;
}

// Asterisks and surrounding blanks are dropped, so " *12" parses as 12.
int toInt(const QString& s, bool* ok) {
    QString t = s.trimmed();
    t.remove(QLatin1Char('*'));
    return t.toInt(ok);
}

}  // namespace

VerificationCycle::VerificationCycle(VerificationContext ctx) : ctx_(std::move(ctx)) {}

// Prefixes are compared without case; AT, Int and etichetta must match the whole Tipo. For example
// "cdbD" is Cdb while "Intx" is Other.
VerificationCycle::Kind VerificationCycle::kindOf(const QString& t) {
    if (startsWith(t, "cdb")) return Kind::Cdb;
    if (startsWith(t, "sgnbasso")) return Kind::Low;
    if (startsWith(t, "sgnctl")) return Kind::Ctl;
    if (startsWith(t, "sgnPL")) return Kind::SgnPL;
    if (startsWith(t, "sgn1") || startsWith(t, "sgn2") || startsWith(t, "sgn3")) return Kind::Main;
    if (startsWith(t, "sc")) return Kind::Shield;
    if (startsWith(t, "PL")) return Kind::PL;
    if (startsWith(t, "IG")) return Kind::Arrow;
    if (t.compare(QLatin1String("AT"), Qt::CaseInsensitive) == 0) return Kind::AT;
    if (t.compare(QLatin1String("Int"), Qt::CaseInsensitive) == 0) return Kind::Int;
    if (startsWith(t, "fs")) return Kind::Fs;
    if (t.compare(QLatin1String("etichetta"), Qt::CaseInsensitive) == 0) return Kind::Label;
    return Kind::Other;
}

QString VerificationCycle::panelFile(const QString& name) const {
    return ctx_.panelFolder + name + QStringLiteral(".gif");
}
QString VerificationCycle::deskFile(const QString& name) const {
    return ctx_.deskFolder + name + QStringLiteral(".gif");
}

// Each distinct text is passed on once for the cycle's life, so a problem that comes back every
// tick is reported only once.
void VerificationCycle::problem(const QString& text) {
    if (reported_.contains(text)) return;
    reported_.insert(text);
    if (ctx_.onProblem) ctx_.onProblem(text);
}

// ------------------------------------------------------------------ tick

void VerificationCycle::tick() {
    // While the station closes, the tick does nothing at all, not even reading rows.
    if (ctx_.chiusura && ctx_.chiusura()) return;
    // Staging starts empty every tick, so pictures staged by a failed tick are dropped.
    staged_.clear();
    stagedOrder_.clear();
    try {
        // Every read and write of one tick shares this transaction; an exception skips the commit.
        db::Transaction tx(ctx_.station->stationDb);
        readRows();
        stepTrackCircuits();
        stepArrows();
        stepApproachLamps();
        stepMainSignals();
        stepTz();
        stepLowSignals();
        stepSwitchMovements();
        stepLevelCrossings();
        stepLevelCrossingSignals();
        stepShields();
        stepIndicators();
        stepLineDirection();
        // Codes are written before the occupation hook runs, inside the same transaction.
        flushRows();
        if (ctx_.occupazione) ctx_.occupazione(*this);
        tx.commit();
        // Pictures go to the panel only after the commit.
        flushPictures();
    } catch (const db::DbError& e) {
        problem(QStringLiteral("Ciclo di verifica: errore del database (%1).").arg(e.text()));
    } catch (const VbError& e) {
        problem(QStringLiteral("Ciclo di verifica: %1.").arg(QString::fromStdString(e.what())));
    }
}

namespace {

const QString kRowColumns = QStringLiteral(
    "ID, Tipo_ente, Sottotipo_ente, Numero, Tipo_CDB, CDB_precedente, CDB_successivo, Larghezza, Altezza, "
    "Numero_deviatoio, Stato_manutenzione");

}  // namespace

// Row i of a select of kRowColumns; false for objects the cycle leaves alone.
bool VerificationCycle::fillRow(const db::Recordset& rs, int i, Row& r) {
    // Labels and unknown kinds are not kept, so no step list ever holds them.
    r.id = static_cast<int>(rs.integer(i, 0));
    r.tipo = rs.text(i, 1);
    r.kind = kindOf(r.tipo);
    if (r.kind == Kind::Label || r.kind == Kind::Other) return false;
    // sub is the working code and stored is the code last known in the table; flushRows writes a
    // row only when the two differ.
    r.sub = r.stored = rs.text(i, 2);
    r.numero = static_cast<int>(rs.integer(i, 3));
    r.tipoCdb = rs.text(i, 4);
    r.prec = rs.text(i, 5);
    r.succ = rs.text(i, 6);
    // A null size stays an empty string rather than 0 and goes into the blinking list as it is.
    r.width = rs.at(i, 7).isNull() ? QString() : vb::NumText(rs.number(i, 7));
    r.height = rs.at(i, 8).isNull() ? QString() : vb::NumText(rs.number(i, 8));
    r.numDev = rs.text(i, 9).trimmed();
    // A null Stato_manutenzione counts as 1, so neither the zero test in stepTrackCircuits nor the
    // positive test in stepIndicators excludes the row.
    r.manut = rs.at(i, 10).isNull() ? 1.0 : rs.number(i, 10);
    return true;
}

// The rows stay in memory from tick to tick: the cycle's own writes are
// applied to them as it makes them (flushRows), rows that others wrote are
// read again one by one, and the whole table only when the changes are not
// known row by row.
void VerificationCycle::readRows() {
    const QString enti = QStringLiteral("enti");
    const quint64 g = ctx_.station->stationDb->generation(enti);
    // enti has not changed since the rows were read or flushed, so the cache is kept.
    if (g == rowsGeneration_) {
        // After a tick that threw before flushRows, the working codes go back to the stored ones,
        // since those were never written.
        if (!rowsFlushed_)  // the last tick stopped half-way
            for (Row& r : rows_) r.sub = r.stored;
        rowsFlushed_ = false;
        return;
    }
    std::vector<qint64> changed;
    // The incremental path needs an earlier generation and a changed-row list from the database;
    // without them, or when readChangedRows refuses, the full read below runs.
    if (rowsGeneration_ != 0 && ctx_.station->stationDb->changedRows(enti, rowsGeneration_, &changed)) {
        if (!rowsFlushed_)
            for (Row& r : rows_) r.sub = r.stored;
        rowsFlushed_ = false;
        if (readChangedRows(changed)) {
            rowsGeneration_ = g;
            return;
        }
    }
    // The full read rebuilds rows_ and every index from scratch.
    rowsGeneration_ = g;
    rowsFlushed_ = false;
    const auto rs = ctx_.station->stationDb->query(QStringLiteral("SELECT ") + kRowColumns +
                                                   QStringLiteral(" FROM enti ORDER BY ID"));
    rows_.clear();
    rows_.reserve(static_cast<size_t>(rs.rowCount()));
    for (auto& v : byKind_) v.clear();
    ctlByNumero_.clear();
    rowById_.clear();
    for (int i = 0; i < rs.rowCount(); ++i) {
        Row r;
        if (!fillRow(rs, i, r)) continue;
        const int at = static_cast<int>(rows_.size());
        byKind_[static_cast<int>(r.kind)].push_back(at);
        // Only control lamps are indexed by Numero, so that stepMainSignals can find the lamp of
        // signal n.
        if (r.kind == Kind::Ctl) ctlByNumero_.insert(r.numero, at);
        rowById_.insert(r.id, at);
        rows_.push_back(std::move(r));
    }
}

// False when a change moves an object in or out of the cycle's lists (a row
// added or deleted, a kind or a signal number changed): then the whole table
// is read again.
bool VerificationCycle::readChangedRows(const std::vector<qint64>& ids) {
    const QString sql = QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM enti WHERE ID = ?");
    for (qint64 id : ids) {
        const auto rs = ctx_.station->stationDb->query(sql, {id});
        const auto at = rowById_.constFind(static_cast<int>(id));
        Row r;
        // kept is false for a deleted row and for a row that is now a label or of an unknown kind.
        const bool kept = !rs.empty() && fillRow(rs, 0, r);
        // An ID not in the cache that now qualifies is a new object and forces a full read; one
        // that still does not qualify is skipped.
        if (at == rowById_.cend()) {
            if (kept) return false;
            continue;
        }
        Row& old = rows_[static_cast<size_t>(*at)];
        // A Ctl row's Numero is the key of ctlByNumero_, so changing it needs a rebuild. Any other
        // row is replaced in place, which keeps the positions in byKind_ valid and resets sub and
        // stored to the table's value.
        if (!kept || r.kind != old.kind || (r.kind == Kind::Ctl && r.numero != old.numero)) return false;
        old = std::move(r);
    }
    return true;
}

// Only the last picture staged for an ID in a tick is shown, but the ID keeps its first place in
// stagedOrder_.
void VerificationCycle::picture(const Row& r, const QString& suffix) {
    if (!staged_.contains(r.id)) stagedOrder_.push_back(r.id);
    staged_.insert(r.id, panelFile(r.tipo + suffix));
}

// This stages the picture and sets the code; picture alone changes only what is shown, as ruleW
// and stepSwitchMovements do for switch positions.
void VerificationCycle::repaint(Row& r, const QString& suffix) {
    picture(r, suffix);
    r.sub = suffix;
}

void VerificationCycle::flushRows() {
    const QString enti = QStringLiteral("enti");
    // Compared before writing, so the cycle's own UPDATEs are not taken for another writer's.
    const bool current = ctx_.station->stationDb->generation(enti) == rowsGeneration_;
    for (Row& r : rows_)
        if (r.sub != r.stored) {
            ctx_.station->stationDb->exec(QStringLiteral("UPDATE enti SET Sottotipo_ente = ? WHERE ID = ?"),
                                          {r.sub, r.id});
            r.stored = r.sub;
        }
    // Unless another writer came in between, the rows now hold what the
    // table holds; otherwise the next tick reads the changed rows again.
    if (current) rowsGeneration_ = ctx_.station->stationDb->generation(enti);
    rowsFlushed_ = true;
}

void VerificationCycle::flushPictures() {
    if (!ctx_.panel) return;
    for (int id : stagedOrder_) ctx_.panel->setPicture(id, staged_.value(id));
}

// Unlike panel pictures, the desk code is written and the desk picture set at once, not staged.
void VerificationCycle::repaintDesk(int id, const QString& tipo, const QString& sottotipo, double heightTwips) {
    ctx_.station->stationDb->exec(QStringLiteral("UPDATE banco SET Sottotipo = ? WHERE ID = ?"), {sottotipo, id});
    if (ctx_.desk) ctx_.desk->setPicture(id, deskFile(tipo + sottotipo), heightTwips);
}

// A circuit number that is unreadable or missing from CdbBloccato counts as not locked.
bool VerificationCycle::cdbLocked(const QString& n) const {
    bool ok = false;
    const int c = toInt(n, &ok);
    return ok && ctx_.station->stati->CdbBloccato.contains(c) && ctx_.station->stati->CdbBloccato[c];
}

// For an unreadable or unknown number, *ok is set to false and true is returned, so callers must
// check ok before using the result.
bool VerificationCycle::cdbFree(const QString& n, bool* ok) const {
    const int c = toInt(n, ok);
    if (!*ok || !ctx_.station->stati->CdbLibero.contains(c)) {
        *ok = false;
        return true;
    }
    return ctx_.station->stati->CdbLibero[c];
}

// Rule W: white, locked in a route; the picture shows the switch position.
void VerificationCycle::ruleW(Row& r, bool* pictureChanged) {
    Stati& s = *ctx_.station->stati;
    // The code becomes B whatever picture is chosen below.
    r.sub = kB;
    *pictureChanged = true;
    if (r.numDev.isEmpty()) {
        picture(r, kB);
    } else if (r.numDev.contains(QLatin1Char('|'))) {
        // Gives the index of the first locked circuit in a |-list, or the list's length when none
        // is locked. With prec "12|13" and only 13 locked, and succ "20" not locked, the picture
        // suffix is "11B".
        auto firstLocked = [&](const QString& list) {
            const QStringList l = list.split(QLatin1Char('|'));
            for (int i = 0; i < l.size(); ++i)
                if (cdbLocked(l[i])) return i;
            return static_cast<int>(l.size());
        };
        picture(r, QString::number(firstLocked(r.prec)) + QString::number(firstLocked(r.succ)) + kB);
    } else {
        bool ok = false;
        const int d = toInt(r.numDev, &ok);
        // A switch that is neither normal nor reverse gets no picture here.
        if (ok && s.DevNormale.contains(d) && s.DevNormale[d]) picture(r, QStringLiteral("nB"));
        else if (ok && s.DevRovescio.contains(d) && s.DevRovescio[d]) picture(r, QStringLiteral("rB"));
        else *pictureChanged = false;  // moving: the blinking step shows it
    }
}

// ------------------------------------------------------------------ steps

void VerificationCycle::stepTrackCircuits() {
    Stati& s = *ctx_.station->stati;
    // interval stays 0 unless a circuit changes code this tick: 350 ms after leaving O, 1000 ms
    // after B turns to L. With several changes, the last circuit handled wins.
    int interval = 0;
    bool changed = false;
    for (int i : byKind_[static_cast<int>(Kind::Cdb)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int n = r.numero;
        if (!s.CdbLibero.contains(n)) continue;
        // A free, unlocked circuit moves one step per tick: O becomes B through ruleW, and on the
        // next tick B becomes L.
        if (s.CdbLibero[n] && !s.CdbBloccato[n]) {
            if (r.sub == kO) {
                ruleW(r, &changed);
                interval = 350;
            } else if (r.sub == kB) {
                repaint(r, kL);
                interval = 1000;
            }
        }
        // A free, locked circuit is brought to B from whatever it showed.
        if (s.CdbLibero[n] && s.CdbBloccato[n] && r.sub != kB) ruleW(r, &changed);
        // An occupied circuit loses its lock and shows O.
        if (!s.CdbLibero[n] && r.sub != kO) {
            s.CdbBloccato[n] = false;
            repaint(r, kO);
        }
        // A maintenance state of 0, taken from the hook when one is set and otherwise from the
        // column, forces a free circuit to occupied and unlocked.
        const double m = ctx_.RicavaStatoManutenzione ? ctx_.RicavaStatoManutenzione(r.id) : r.manut;
        if (m == 0.0 && s.CdbLibero[n]) {
            s.CdbLibero[n] = false;
            s.CdbBloccato[n] = false;
            repaint(r, kO);
        }
    }
    // The interval is set only when it differs, so a tick with no change leaves the timer alone.
    if (interval && ctx_.tmrVerifica && ctx_.tmrVerifica->interval() != interval)
        ctx_.tmrVerifica->setInterval(interval);
}

void VerificationCycle::stepArrows() {
    Stati& s = *ctx_.station->stati;
    // Arrows are matched to accesses by the rank of their Numero, not its value: arrows numbered
    // 4, 9 and 12 serve accesses 1, 2 and 3. stable_sort keeps arrows with equal numbers in ID
    // order.
    std::vector<int> arrows = byKind_[static_cast<int>(Kind::Arrow)];
    std::stable_sort(arrows.begin(), arrows.end(), [&](int a, int b) {
        return rows_[static_cast<size_t>(a)].numero < rows_[static_cast<size_t>(b)].numero;
    });
    for (size_t pos = 0; pos < arrows.size(); ++pos) {
        Row& r = rows_[static_cast<size_t>(arrows[pos])];
        const int k = static_cast<int>(pos) + 1;
        // An arrow with no access at its rank is reported once and skipped every tick.
        if (!s.BloccoGuasto.contains(k) || !s.BinarioInServizio.contains(k)) {
            problem(
                QStringLiteral("La freccia di senso %1 (ID %2) non ha un accesso di linea.").arg(r.numero).arg(r.id));
            continue;
        }
        // A blocked line shows R first of all; a track out of service shows NULL; only otherwise
        // does the direction decide.
        if (s.BloccoGuasto[k]) {
            if (r.sub != kR) repaint(r, kR);
        } else if (s.BinarioFuoriServizio[k] && !s.BinarioInServizio[k]) {
            if (r.sub != QLatin1String("NULL")) repaint(r, QStringLiteral("NULL"));
        } else {
            // The colour is R while the line is occupied and B otherwise. IGs arrows show only the
            // colour; other arrows add f and the direction from Tipo_CDB, mirrored towards the
            // station, so B with sx gives "Bfsx" towards the line and "Bfdx" towards the station.
            const QString c = s.LineaOccupata[k] ? kR : kB;
            const bool igs = r.tipo == QLatin1String("IGs");
            QString state;
            // With both direction flags set, no code is chosen and the arrow keeps its picture.
            // The flags come from stepLineDirection, which runs later in the tick, so arrows show
            // the previous tick's values.
            if (s.SensoVersoLinea[k] && !s.SensoVersoStazione[k]) state = igs ? c : c + QLatin1Char('f') + r.tipoCdb;
            else if (s.SensoVersoStazione[k] && !s.SensoVersoLinea[k])
                state = igs ? c : c + QLatin1Char('f') + opposite(r.tipoCdb);
            else if (!s.SensoVersoStazione[k] && !s.SensoVersoLinea[k]) state = kB;
            if (!state.isEmpty() && r.sub != state) repaint(r, state);
        }
    }
}

void VerificationCycle::stepApproachLamps() {
    Stati& s = *ctx_.station->stati;
    // Only Off and On switch over; any other stored code is left as it is.
    for (int i : byKind_[static_cast<int>(Kind::AT)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        if (!s.ATAcceso.contains(r.numero)) continue;
        if (r.sub == QLatin1String("Off") && s.ATAcceso[r.numero]) repaint(r, QStringLiteral("On"));
        else if (r.sub == QLatin1String("On") && !s.ATAcceso[r.numero]) repaint(r, QStringLiteral("Off"));
    }
}

void VerificationCycle::stepMainSignals() {
    Stati& s = *ctx_.station->stati;
    SimTimer* luci = ctx_.tmrIntermittenzaLuci;
    for (int i : byKind_[static_cast<int>(Kind::Main)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int n = r.numero;
        if (!s.AspettoSgn.contains(n)) continue;
        const QString asp = s.AspettoSgn[n];
        if (r.sub == asp) continue;
        // The value is -1 when signal n has no control lamp.
        const int ctl = ctlByNumero_.value(n, -1);
        // A NULL aspect keeps the signal's own code and only lights its control lamp.
        if (asp == QLatin1String("NULL")) {
            if (ctl >= 0) repaint(rows_[static_cast<size_t>(ctl)], QStringLiteral("on"));
        } else {
            // SgnRosso is set for R, SgnRav for Rav, and SgnVia for any other aspect.
            s.SgnRosso[n] = asp == kR;
            s.SgnRav[n] = asp == QLatin1String("Rav");
            s.SgnVia[n] = !s.SgnRosso[n] && !s.SgnRav[n];
            repaint(r, asp);
            // The lamps work again: the failure indicator goes dark.
            if (ctl >= 0 && rows_[static_cast<size_t>(ctl)].sub == QLatin1String("on"))
                repaint(rows_[static_cast<size_t>(ctl)], QStringLiteral("off"));
        }
        // The signal's entry is removed from the work list, and added back with its current code
        // and size when that code ends in x; the timer stops when the list is empty and starts
        // when an entry is added. ID 40, sgn1, Ax, 12, 30 gives " 40|sgn1|Ax|12|30". This also
        // runs for a NULL aspect, using the unchanged code.
        if (luci) {
            luci->tag = withoutEntry(luci->tag, r.id);
            if (luci->tag.isEmpty()) luci->stop();
            if (r.sub.endsWith(QLatin1Char('x'))) {
                luci->start();
                luci->tag +=
                    QLatin1Char(' ') +
                    QStringList{QString::number(r.id), r.tipo, r.sub, r.width, r.height}.join(QLatin1Char('|'));
            }
        }
    }
}

void VerificationCycle::stepTz() {
    Stati& s = *ctx_.station->stati;
    // Runs after stepMainSignals and overrides its code for signals with SgnTz set. A Tipo ending
    // in tzB gets Rav and one ending in tzb gets Ravv; this endsWith test is case-sensitive.
    for (int i : byKind_[static_cast<int>(Kind::Main)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        if (!s.SgnTz.contains(r.numero) || !s.SgnTz[r.numero]) continue;
        QString target;
        if (r.tipo.endsWith(QLatin1String("tzB"))) target = QStringLiteral("Rav");
        else if (r.tipo.endsWith(QLatin1String("tzb"))) target = QStringLiteral("Ravv");
        if (!target.isEmpty() && r.sub != target) repaint(r, target);
    }
}

void VerificationCycle::stepLowSignals() {
    Stati& s = *ctx_.station->stati;
    SimTimer* sgnB = ctx_.tmrIntermittenzaSgnB;
    for (int i : byKind_[static_cast<int>(Kind::Low)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        if (!s.AspettoSgnBasso.contains(r.numero)) continue;
        const QString asp = s.AspettoSgnBasso[r.numero];
        if (r.sub == asp) continue;
        repaint(r, asp);
        if (!sgnB) continue;
        // The list changes only when the aspect changes, and its entries are ID|Tipo; unlike main
        // signals, the timer is stopped only when an aspect without x leaves the list empty.
        sgnB->tag = withoutEntry(sgnB->tag, r.id);
        if (asp.endsWith(QLatin1Char('x'))) {
            sgnB->start();
            sgnB->tag += QLatin1Char(' ') + QString::number(r.id) + QLatin1Char('|') + r.tipo;
        } else if (sgnB->tag.isEmpty()) {
            sgnB->stop();
        }
    }
}

void VerificationCycle::stepSwitchMovements() {
    Stati& s = *ctx_.station->stati;
    // Only circuits with a single switch number take part. Phases alternate tick by tick through
    // fase_. In phase 1 a commanded switch's circuit shows L; in phase 0 it shows nB or rB for the
    // commanded side. Only the picture changes, never the code.
    const bool keypad = ctx_.keypadMode && ctx_.keypadMode();
    for (int i : byKind_[static_cast<int>(Kind::Cdb)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        if (r.numDev.isEmpty() || r.numDev.contains(QLatin1Char('|'))) continue;
        bool ok = false;
        const int d = toInt(r.numDev, &ok);
        if (!ok || !s.DevComandoNormale.contains(d)) continue;
        if (fase_ == 1) {
            if (s.DevComandoNormale[d] || s.DevComandoRovescio[d]) picture(r, kL);
            if (keypad) {
                // In keypad mode, the manoeuvre time counts down once per phase-1 tick, and
                // ManovraDev is called on each phase-1 tick after it reaches 0. Starting at 3, the
                // call comes on the fourth phase-1 tick.
                if (s.DevTempoManovra[d] != 0) {
                    --s.DevTempoManovra[d];
                } else {
                    if (s.DevComandoNormale[d] && ctx_.ManovraDev) ctx_.ManovraDev(d, QStringLiteral("N"));
                    if (s.DevComandoRovescio[d] && ctx_.ManovraDev) ctx_.ManovraDev(d, QStringLiteral("R"));
                }
            }
        } else if (s.DevComandoNormale[d]) {
            picture(r, QStringLiteral("nB"));
        } else if (s.DevComandoRovescio[d]) {
            picture(r, QStringLiteral("rB"));
        }
    }
    fase_ = 1 - fase_;
}

void VerificationCycle::stepLevelCrossings() {
    Stati& s = *ctx_.station->stati;
    for (int i : byKind_[static_cast<int>(Kind::PL)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int n = r.numero;
        // Crossing number 0 and numbers missing from PLAperto are skipped.
        if (!s.PLAperto.contains(n) || n == 0) continue;
        const bool a = s.PLAperto[n], c = s.PLChiuso[n];
        if (!a && !c) {
            repaint(r, QStringLiteral("AC"));  // loaded every tick while moving
        } else if (a && !c && r.sub != QLatin1String("A")) {
            repaint(r, QStringLiteral("A"));
        } else if (c && !a && r.sub != QLatin1String("C")) {
            repaint(r, QStringLiteral("C"));
        }
    }
}

void VerificationCycle::stepLevelCrossingSignals() {
    Stati& s = *ctx_.station->stati;
    for (int i : byKind_[static_cast<int>(Kind::SgnPL)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int n = r.numero;
        // Only lit signals are handled: On while the crossing is not fully open, Off when it is
        // open.
        if (!s.SgnPLAcceso.contains(n) || n == 0 || !s.SgnPLAcceso[n]) continue;
        const bool open = s.PLAperto[n] && !s.PLChiuso[n];
        if (!open && r.sub != QLatin1String("On")) repaint(r, QStringLiteral("On"));
        else if (open && r.sub != QLatin1String("Off")) repaint(r, QStringLiteral("Off"));
    }
}

void VerificationCycle::stepShields() {
    Stati& s = *ctx_.station->stati;
    for (int i : byKind_[static_cast<int>(Kind::Shield)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        const int n = r.numero;
        // Numbers outside 1 to ubound of PuntoOrigineBloccato are skipped.
        if (n < 1 || n > s.PuntoOrigineBloccato.ubound()) continue;
        if (s.PuntoArrivoImpegnato.contains(n) && s.PuntoArrivoImpegnato[n]) {
            // Tipo_CDB holds two circuit numbers as a|b. When both are known and not both free,
            // the arrival point is released and the origin set free; with "12|13" and 12 occupied,
            // this happens.
            const QStringList ab = r.tipoCdb.split(QLatin1Char('|'));
            bool okA = false, okB = false;
            const bool freeA = cdbFree(ab.value(0), &okA);
            const bool freeB = cdbFree(ab.value(1), &okB);
            if (okA && okB && !(freeA && freeB)) {
                s.PuntoArrivoImpegnato[n] = false;
                s.PuntoOrigineLibero[n] = true;
            }
        }
        // When several flags are set, the later test wins: N from the arrival point is the last
        // repaint, so it is the code stored and the picture shown.
        if (s.PuntoOrigineBloccato[n] && r.sub != kR) repaint(r, kR);
        if (s.PuntoOrigineLibero[n] && r.sub != kB) repaint(r, kB);
        if (s.PuntoArrivoImpegnato.contains(n) && s.PuntoArrivoImpegnato[n] && r.sub != QLatin1String("N"))
            repaint(r, QStringLiteral("N"));
    }
}

void VerificationCycle::stepIndicators() {
    Stati& s = *ctx_.station->stati;
    for (int i : byKind_[static_cast<int>(Kind::Int)]) {
        Row& r = rows_[static_cast<size_t>(i)];
        // Indicators with Stato_manutenzione at 0 or below are left alone.
        if (!(r.manut > 0) || !s.IntallonabilitaAttiva.contains(r.numero)) continue;
        const bool on = s.IntallonabilitaAttiva[r.numero];
        if (r.sub == QLatin1String("Off") && on) repaint(r, QStringLiteral("On"));
        else if (r.sub == QLatin1String("On") && !on) repaint(r, QStringLiteral("Off"));
    }
}

void VerificationCycle::stepLineDirection() {
    Stati& s = *ctx_.station->stati;
    const QString& me = ctx_.station->NomeStazione;
    // This returns before sections_ is built, so a station without accesses never reads the line
    // table.
    if (s.numeroAccessi() < 1) return;
    // The table is rebuilt when the line connection changes; otherwise it is kept and refreshed.
    if (!sections_ || sections_->connection() != ctx_.station->lineDb)
        sections_ = std::make_unique<corvel::LineSectionTable>(ctx_.station->lineDb);
    sections_->refresh();
    for (int k = 1; k <= s.numeroAccessi(); ++k) {
        const QString& other = s.AccessoPdsAdiacente[k];
        const auto sec = sections_->find(me, other);
        if (!sec) {
            problem(
                QStringLiteral("Nella tabella linea manca la sezione tra %1 e %2 (accesso %3).").arg(me, other).arg(k));
            continue;
        }
        // The access's own track.
        const corvel::LineGroup own = sec->trackGroup(s.AccessoBinario[k]);
        // Occupation and direction are read for the access's own track only.
        const QString occ = sec->occupazione(own);
        const QString senso = sec->senso(own);
        // Only the two directions set a flag: towards the station when the direction equals
        // towardsDirection(), otherwise towards the line. Any other value clears both flags.
        if (senso == corvel::LineSection::kDa1a2 || senso == corvel::LineSection::kDa2a1) {
            const bool towards = senso == sec->towardsDirection();
            s.SensoVersoStazione[k] = towards;
            s.SensoVersoLinea[k] = !towards;
        } else {
            s.SensoVersoStazione[k] = false;
            s.SensoVersoLinea[k] = false;
        }
        // Only accesses already present in LineaOccupata are updated; the line counts as occupied
        // exactly when the occupation text is AC.
        if (s.LineaOccupata.contains(k)) s.LineaOccupata[k] = occ == QLatin1String("AC");
    }
}

}  // namespace orv
