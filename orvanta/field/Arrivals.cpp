#include "field/Arrivals.h"

#include <algorithm>
#include <cstdlib>

#include "common/RouteNames.h"

#include "corvel/cmdl1.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

const QString Arrivals::kCausa = QStringLiteral("LD 10");

namespace {
const QString kFree = QStringLiteral("270SV");
const QString kOccupied = QStringLiteral("AC");
const QString kNone = QStringLiteral("NULL");

// One column group of a line section: the track in one direction.
struct Group {
    corvel::LineGroup group;
    QString occ, dir, req;
};
}  // namespace

// The line section of an access as seen by an arriving train.
struct Arrivals::LineRow {
    std::optional<corvel::LineSection> section;
    bool singleTrack = false;
    bool parallelAllowed = false;
    QString arrival;  // direction of an arriving train: "1_2" or "2_1"
    Group normal, parallel;
};

Arrivals::Arrivals(ArrivalsContext ctx) : ctx_(std::move(ctx)) {}

std::int32_t Arrivals::now() const { return ctx_.station->now(); }

void Arrivals::log(const QString& text) {
    if (ctx_.log) ctx_.log(text);
}

// A data problem: written to the log and shown once; the tick goes on.
void Arrivals::problem(const QString& text) {
    if (reported_.contains(text)) return;
    reported_.insert(text);
    log(text);
    if (ctx_.notice) ctx_.notice(text);
}

bool Arrivals::accepts(int k, const QString& train) {
    if (!ctx_.accettaArrivo || ctx_.accettaArrivo(k, train)) {
        withheld_.remove(train);
        return true;
    }
    if (!withheld_.contains(train)) {
        withheld_.insert(train);
        log(QStringLiteral("Treno %1 trattenuto a %2: il PdS non può riceverlo ora")
                .arg(train, ctx_.station->stati->AccessoPdsAdiacente[k]));
    }
    return false;
}

void Arrivals::delay(const QString& train, int seconds, std::int32_t when) {
    bool ok = false;
    const int n = train.toInt(&ok);
    if (!ok || n == 0 || !ctx_.lib) return;
    ctx_.lib->RitardaTreno(n, vb::CInt(seconds), when, kCausa);
}

// A positive countdown goes down by the elapsed seconds, stopping at the
// step that acts on its exact value.
void Arrivals::countDown(int& value, int stop) const {
    const int next = std::max(0, value - elapsed_);
    value = value > stop && next < stop ? stop : next;
}

void Arrivals::tick() {
    Stati* s = ctx_.station->stati;
    if (!s || !ctx_.station->lineDb || !ctx_.station->stationDb) return;
    // The countdowns are simulated seconds up to a timetable moment, but
    // the clock does not advance by exactly one second per tick (in
    // deferred time it gains a quarter), so they go down by the seconds the
    // clock has moved on since the last tick; a clock set back is not
    // counted twice.
    {
        const std::int32_t t = now();
        elapsed_ = clockSeen_ == 0 ? 1 : std::max<std::int32_t>(0, t - clockSeen_);
        clockSeen_ = std::max(clockSeen_, t);
    }
    db::Transaction txLine(ctx_.station->lineDb);
    db::Transaction txStation(ctx_.station->stationDb);
    for (int k = 1; k <= s->numeroAccessi(); ++k) {
        Step step = Step::Next;
        try {
            step = access(k);
        } catch (const db::DbError& e) {
            problem(QStringLiteral("Arrivi dall'accesso %1: errore del database (%2).").arg(k).arg(e.text()));
        } catch (const VbError& e) {
            problem(QStringLiteral("Arrivi dall'accesso %1: %2.").arg(k).arg(QString::fromStdString(e.what())));
        }
        if (step == Step::EndTick) break;
    }
    try {
        startingTrains();
    } catch (const db::DbError& e) {
        problem(QStringLiteral("Treni in partenza dal PdS: errore del database (%1).").arg(e.text()));
    }
    txStation.commit();
    txLine.commit();
}

void Arrivals::newRuns(const QList<int>& trains) {
    for (int n : trains) {
        startedHere_.remove(n);
        for (auto& done : handedOver_) done.remove(QString::number(n));
    }
    Stati* s = ctx_.station->stati;
    if (!s) return;
    for (int k = 1; k <= s->numeroAccessi(); ++k) {
        int& wait = s->AttesaVerificaAccesso[k];
        // Above 5 s the line is not yet prepared for the train; below -2
        // the access found no train at all.
        if (wait > 5 || wait < -2) {
            // The train counted down (perhaps held at the neighbour since
            // long before now) is looked up again from its own time: a
            // search from now would pass it over for good.
            if (foundDue_.contains(k)) searchFrom_.insert(k, std::min(foundDue_.value(k) - 1, now()));
            wait = -1;
            foundDue_.remove(k);
        }
    }
}

// Trains whose run starts here come to their platform some minutes before
// their departure (from the depot or the siding, which the station does not
// show): the timetable initialisation places only those leaving within the
// first hour, and nothing else would ever bring the others. A train is put
// on its platform's track circuit, facing its way out, dwelling until its
// departure, once that track circuit is free and not locked by a route;
// one whose platform stayed held past its departure comes late.
void Arrivals::startingTrains() {
    Stati& s = *ctx_.station->stati;
    const std::int32_t t = now();
    if (lastStartingLook_ != 0 && t - lastStartingLook_ < kGiroPartenze && t >= lastStartingLook_) return;
    lastStartingLook_ = t;
    // Trains standing here (placed when the session began, or turned back
    // here) count as started: they leave from where they are.
    {
        const auto here =
            ctx_.station->lineDb->query(QStringLiteral("SELECT Numero FROM generalita_treni WHERE Posizione1 = ?"),
                                        {QStringLiteral("PdS|") + ctx_.station->NomeStazione});
        for (int r = 0; r < here.rowCount(); ++r) startedHere_.insert(static_cast<int>(here.integer(r, 0)));
    }
    const auto rs = ctx_.station->lineDb->query(
        QStringLiteral(
            "SELECT c.Numero, c.Binario, c.Effettiva_partenza, g.Lunghezza FROM circolazione c "
            "INNER JOIN generalita_treni g ON g.Numero = c.Numero WHERE c.Stazione = ? "
            "AND c.Orario_arrivo IS NULL AND c.Orario_partenza IS NOT NULL "
            "AND c.Effettiva_partenza > ? AND c.Effettiva_partenza <= ? AND g.Posizione1 = ? AND g.Stato = ?"),
        {ctx_.station->NomeStazione, t - kPartenzaTardiva, t + kPreparazionePartenza, QStringLiteral("L"),
         QStringLiteral("0")});
    for (int r = 0; r < rs.rowCount(); ++r) {
        const int n = static_cast<int>(rs.integer(r, 0));
        if (startedHere_.contains(n)) continue;
        Platform p = platformOf(n, rs.text(r, 1));
        if (p.cdb <= 0) {
            problem(QStringLiteral("Treno %1: il binario \"%2\" di partenza non ha un cdb di stazionamento con un "
                                   "itinerario di partenza; il treno non viene messo in stazione.")
                        .arg(n)
                        .arg(rs.text(r, 1)));
            continue;
        }
        QString instead;  // the track it is put on instead of its own
        if (!platformFree(p.cdb) || (ctx_.binarioPartenza && !ctx_.binarioPartenza(n, p.cdb))) {
            // Held for long past a departure of this session (trains
            // waiting for a line that is out, say): another platform its
            // way, or it would be lost once it is too late to come at all.
            // A train due before the session began is left as it was.
            const qint64 departure = rs.integer(r, 2);
            if (t - departure < kAltroBinario || departure < ctx_.station->start()) continue;
            const auto other = otherPlatform(n, p.cdb);
            if (!other) continue;
            instead = other->first;
            p = other->second;
        }
        // Late (its platform was held): it leaves after the shortest dwell.
        const int dwell = std::max(kSostaMinima, static_cast<int>(rs.integer(r, 2) - t));
        const qint64 tail = std::llabs(p.length - rs.integer(r, 3));
        ctx_.station->lineDb->exec(
            QStringLiteral("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ?, Senso = ?, "
                           "Velocita = 0 WHERE Numero = ?"),
            {QStringLiteral("PdS|") + ctx_.station->NomeStazione, QStringLiteral("%1 0|%2").arg(p.cdb).arg(tail),
             QStringLiteral("20 %1").arg(dwell), p.senso ? 1 : 0, n});
        s.CdbLibero[p.cdb] = false;  // the next train waits for the next free platform
        startedHere_.insert(n);
        if (instead.isEmpty())
            log(QStringLiteral("Treno %1 in partenza: messo sul binario %2 (cdb %3)")
                    .arg(n)
                    .arg(rs.text(r, 1))
                    .arg(p.cdb));
        else
            problem(QStringLiteral("Treno %1 in partenza: messo sul cdb %3 (itinerario di partenza dal binario %2) "
                                   "invece che sul binario %4, occupato")
                        .arg(n)
                        .arg(instead)
                        .arg(p.cdb)
                        .arg(rs.text(r, 1)));
    }
}

// The platform track circuit of a departure: the platform next to the first
// circuit of the station's departure route from that track towards the
// train's next station ("III-02" for track 3 towards Castelmarzo), which the
// train faces.
Arrivals::Platform Arrivals::platformOf(int train, const QString& binario) {
    const int exit = exitOf(train);
    const QString roman = numeroRomano(binario);
    if (exit == 0 || roman.isEmpty()) return {};
    return platformOfRoute(roman + QLatin1Char('-') + dueCifre(exit));
}

int Arrivals::exitOf(int train) {
    const Stati& s = *ctx_.station->stati;
    const auto run = ctx_.station->lineDb->query(
        QStringLiteral("SELECT Stazione FROM circolazione WHERE Numero = ? "
                       "ORDER BY CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo ASC"),
        {train});
    QString next;
    for (int r = 0; r + 1 < run.rowCount(); ++r)
        if (run.text(r, 0) == ctx_.station->NomeStazione) next = run.text(r + 1, 0);
    int exit = 0;
    for (int i = 1; i <= s.numeroAccessi(); ++i)
        if (s.AccessoPdsAdiacente[i] == next &&
            (s.AccessoBinario[i] == QLatin1String("D") || s.AccessoBinario[i] == QLatin1String("U")))
            exit = i;
    return exit;
}

Arrivals::Platform Arrivals::platformOfRoute(const QString& route) {
    Platform p;
    const QStringList cdbs =
        ctx_.station->stationDb->scalar(QStringLiteral("SELECT CDB FROM itinerari WHERE Nome = ?"), {route})
            .toString()
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cdbs.isEmpty()) return p;
    // The route begins with the track circuit beyond the platform.
    const auto rs = ctx_.station->stationDb->query(
        QStringLiteral("SELECT Numero, Lunghezza_reale, CDB_successivo, CDB_precedente FROM enti "
                       "WHERE Tipo_ente LIKE ? AND Tipo_CDB LIKE ? ORDER BY Numero"),
        {QStringLiteral("cdb%"), QStringLiteral("stazionamento%")});
    for (int r = 0; r < rs.rowCount(); ++r) {
        const bool forwards = rs.text(r, 2).split(QLatin1Char('|')).contains(cdbs.at(0));
        if (!forwards && !rs.text(r, 3).split(QLatin1Char('|')).contains(cdbs.at(0))) continue;
        p.cdb = static_cast<int>(rs.integer(r, 0));
        p.length = rs.integer(r, 1);
        p.senso = forwards;
        break;
    }
    return p;
}

bool Arrivals::platformFree(int cdb) const {
    const Stati& s = *ctx_.station->stati;
    return s.CdbLibero.contains(cdb) && s.CdbLibero[cdb] && !s.CdbBloccato[cdb];
}

std::optional<std::pair<QString, Arrivals::Platform>> Arrivals::otherPlatform(int train, int own) {
    const int exit = exitOf(train);
    if (exit == 0) return std::nullopt;
    // The departure routes by that exit: "<track>-<exit>", the track in
    // Roman numerals.
    const auto routes =
        ctx_.station->stationDb->query(QStringLiteral("SELECT Nome FROM itinerari WHERE Nome LIKE ? ORDER BY Nome"),
                                       {QStringLiteral("%-") + dueCifre(exit)});
    for (int r = 0; r < routes.rowCount(); ++r) {
        const QString track = routes.text(r, 0).section(QLatin1Char('-'), 0, 0);
        if (numeroArabo(track) == 0) continue;  // from a line access, not from a track
        const Platform p = platformOfRoute(routes.text(r, 0));
        if (p.cdb <= 0 || p.cdb == own || !platformFree(p.cdb)) continue;
        if (ctx_.binarioPartenza && !ctx_.binarioPartenza(train, p.cdb)) continue;
        return std::make_pair(track, p);
    }
    return std::nullopt;
}

// The per-access timing lists come from proprieta and may be shorter than
// the access list; such an access receives no trains.
bool Arrivals::timingsOf(int k) {
    const Stati& s = *ctx_.station->stati;
    if (s.TimeShiftAccesso.contains(k) && s.TimetableOffsetAccesso.contains(k) && s.TempoAccesso.contains(k))
        return true;
    problem(QStringLiteral("Accesso %1 (%2): mancano i tempi dell'accesso in proprieta (GlobalTimeShift, "
                           "GlobalTimetableOffset, TempoAccessi); nessun treno arriva da questo accesso.")
                .arg(k)
                .arg(s.AccessoPdsAdiacente[k]));
    return false;
}

Arrivals::Step Arrivals::access(int k) {
    Stati& s = *ctx_.station->stati;
    if (!timingsOf(k)) return Step::Next;
    const int td = s.TempoDistanziamento;
    LineRow row;
    if (!readLine(k, row)) return Step::Next;

    // A. Next train.
    if (s.AttesaVerificaAccesso[k] == -1) {
        if (s.AccessoBinario[k] == QLatin1String("D")) {
            // A right-hand track receives trains only when another access
            // hands one over; the other accesses wait for the next tick.
            s.AttesaVerificaAccesso[k] = -2;
            return Step::EndTick;
        }
        nextTrain(k, searchFrom_.contains(k) ? searchFrom_.take(k) : now(), QStringLiteral("0"), false, now());
    }

    // B. Countdown to line entry; at 5 s a single track is given its direction.
    if (s.AttesaVerificaAccesso[k] > 0) {
        countDown(s.AttesaVerificaAccesso[k], 5);
        if (s.AttesaVerificaAccesso[k] == 5) {
            if (readLine(k, row) && row.singleTrack) {
                if (row.normal.occ == kFree && row.normal.dir == kNone && row.parallel.dir == kNone &&
                    row.normal.req == kNone && row.parallel.req == kNone && accepts(k, s.TrenoInArrivoAccesso[k])) {
                    row.normal.dir = row.parallel.dir = row.arrival;
                    writeLine(row);
                } else {
                    delay(s.TrenoInArrivoAccesso[k], td + 30, now() - 1);
                    s.AttesaVerificaAccesso[k] = td + 5 + 30;
                }
            }
        }
    }

    // C. Line entry.
    if (s.AttesaVerificaAccesso[k] == 0) lineEntry(k);

    // D. Announcement.
    if (s.AttesaATAccesso[k] == 0) announce(k);
    else if (s.AttesaATAccesso[k] > 0) countDown(s.AttesaATAccesso[k], 0);

    // E. Station entry.
    if (s.AttesaIngressoAccesso[k] == 0) enter(k);
    else if (s.AttesaIngressoAccesso[k] > 0) countDown(s.AttesaIngressoAccesso[k], 0);
    return Step::Next;
}

// The next train due at access k, counted from `from`.
void Arrivals::nextTrain(int k, std::int32_t from, const QString& previous, bool afterEntry, std::int32_t countFrom) {
    Stati& s = *ctx_.station->stati;
    if (!ctx_.lib) return;
    bool ok = false;
    const int prev = previous.toInt(&ok);
    // A train already handed over at this access (in the last hours: the
    // numbers come back the next day) is passed over; trains due at the same
    // second come one after the other.
    QHash<QString, std::int32_t>& done = handedOver_[k];
    for (auto it = done.begin(); it != done.end();)
        it = now() - it.value() > kRicordaConsegnati ? done.erase(it) : std::next(it);
    std::int32_t lookFrom = from;
    int exclude = ok ? prev : 0;
    QSet<QString> passed;
    QStringList f;
    for (int guard = 0; guard < 16; ++guard) {
        f = ctx_.lib->ProssimoArrivo(ctx_.station->NomeStazione, s.AccessoPdsAdiacente[k], lookFrom, exclude)
                .split(QLatin1Char('|'));
        const QString found = f.value(1);
        if (!done.contains(found)) break;
        const std::int32_t due = lookFrom + f.value(0).toInt();
        // First time: the same second again without it; then past it.
        lookFrom = passed.contains(found) ? due : due - 1;
        passed.insert(found);
        exclude = found.toInt();
    }
    // A new search after new runs starts at the train the access was
    // counting down, perhaps overdue: its countdown runs from now.
    const std::int32_t base = countFrom == kFromSearch ? from : countFrom;
    const int secs = f.value(0).toInt() + (lookFrom - base);
    int wait = secs - s.TimetableOffsetAccesso[k] - s.TimeShiftAccesso[k] - s.TempoDistanziamento - s.TempoAccesso[k];
    const bool found = f.value(1).toInt() != 0;
    if (wait < 0 && (secs > 0 || (found && base != from))) wait = afterEntry ? 30 : 6;
    s.AttesaVerificaAccesso[k] = wait;
    s.TrenoInArrivoAccesso[k] = f.value(1);
    if (f.value(1).toInt() != 0) foundDue_[k] = lookFrom + f.value(0).toInt();
}

bool Arrivals::readLine(int k, LineRow& row) {
    const Stati& s = *ctx_.station->stati;
    const QString neighbour = s.AccessoPdsAdiacente[k];
    if (!sections_ || sections_->connection() != ctx_.station->lineDb)
        sections_ = std::make_unique<corvel::LineSectionTable>(ctx_.station->lineDb);
    sections_->refresh();
    auto sec = sections_->find(ctx_.station->NomeStazione, neighbour);
    if (!sec) {
        problem(QStringLiteral("Accesso %1: nella tabella linea manca la sezione tra %2 e %3; nessun treno arriva "
                               "da questo accesso.")
                    .arg(k)
                    .arg(ctx_.station->NomeStazione, neighbour));
        return false;
    }
    auto group = [&](corvel::LineGroup g) {
        return Group{g, sec->occupazione(g), sec->senso(g), sec->statoRichieste(g)};
    };
    row.singleTrack = sec->singleTrack();
    row.parallelAllowed = sec->marciaParallela();
    row.arrival = sec->towardsDirection();
    row.normal = group(sec->arrivalGroup());
    row.parallel = group(sec->departureGroup());
    row.section = std::move(sec);
    return true;
}

// Both groups' occupation, direction and request are written back.
void Arrivals::writeLine(const LineRow& row) {
    corvel::LineSection sec = *row.section;
    for (const Group* g : {&row.normal, &row.parallel}) {
        sec.setOccupazione(g->group, g->occ);
        sec.setSenso(g->group, g->dir);
        sec.setStatoRichieste(g->group, g->req);
    }
    sec.store(*ctx_.station->lineDb);
}

// The normal track of a double line runs away from the station: its block
// was reversed towards the neighbour.
bool Arrivals::turnedAway(const LineRow& row) {
    const QString away = row.arrival == QLatin1String("1_2") ? QStringLiteral("2_1") : QStringLiteral("1_2");
    return !row.singleTrack && row.normal.dir == away;
}

// The "S" access towards the neighbour of access k (0 when none).
int Arrivals::normalAccess(int k) const {
    const Stati& s = *ctx_.station->stati;
    for (int a = 1; a <= s.numeroAccessi(); ++a)
        if (s.AccessoPdsAdiacente[a] == s.AccessoPdsAdiacente[k] && s.AccessoBinario[a] == QLatin1String("S")) return a;
    return 0;
}

// This station's own reversal of the normal track is in its last steps
// (boundary track circuits held, the neighbour's consent being asked).
bool Arrivals::reversalUnderWay(int k) const {
    const Stati& s = *ctx_.station->stati;
    const int i = normalAccess(k);
    return i > 0 && s.InversioneBABVersoLinea.contains(i) && s.InversioneBABVersoLinea[i] &&
           !(s.InversioneBABInCorso.contains(i) && s.InversioneBABInCorso[i]) && s.AttesaInversioneBAB.contains(i) &&
           s.AttesaInversioneBAB[i] <= 5;
}

// The neighbour asks the DM to turn the block of the normal track (the "S"
// access towards that neighbour) back towards the station, for the train it
// holds: the device blinks and the bell rings as for any reversal it asks
// for, and its station master says so on the telephone. Asked once; the
// request stays until the DM consents.
void Arrivals::askTurnBack(int k, const QString& train) {
    Stati& s = *ctx_.station->stati;
    const int i = normalAccess(k);
    if (i == 0 || !s.InversioneBABInCorso.contains(i) || !s.BinarioInServizio[i] || s.BinarioFuoriServizio[i]) return;
    if (s.InversioneBABInCorso[i] || s.InversioneBABVersoLinea[i]) return;
    s.InversioneBABInCorso[i] = true;
    s.InversioneBABVersoLinea[i] = true;
    s.InversioneBABConsenso[i] = false;
    if (s.AttesaInversioneBAB.contains(i) && s.AttesaInversioneBAB[i] == 0) s.AttesaInversioneBAB[i] = 60;
    if (ctx_.suoneriaFSInvBAB) ctx_.suoneriaFSInvBAB(false);
    s.RichiestaLineaAttiva = true;
    if (ctx_.tmrInvBAB) ctx_.tmrInvBAB->start();
    log(QStringLiteral("Treno %1 trattenuto a %2: il binario di linea del punto %3 è disposto verso %2")
            .arg(train, s.AccessoPdsAdiacente[k])
            .arg(i));
    if (ctx_.telefono)
        ctx_.telefono(
            QStringLiteral("CS ") + s.AccessoPdsAdiacente[k],
            QStringLiteral("Treno %1 trattenuto: il binario di linea dello scudetto n° %2 è disposto verso %3. "
                           "Richiesta inversione del blocco (consenso con Cs-Rc/Lfs%4).")
                .arg(train)
                .arg(i)
                .arg(s.AccessoPdsAdiacente[k])
                .arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("Informazione"));
}

// C: the train passes the line-entry point at the neighbour.
void Arrivals::lineEntry(int k) {
    Stati& s = *ctx_.station->stati;
    const int td = s.TempoDistanziamento;
    const QString train = s.TrenoInArrivoAccesso[k];
    // One train at a time between the line-entry point and the station: the
    // hand-over below would replace a train still announced or about to
    // enter, which would then stay on the line for ever with its block
    // occupied. The next one passes the line-entry point once the previous
    // one stands on the access track circuit.
    if (s.AttesaATAccesso[k] >= 0 || s.AttesaIngressoAccesso[k] >= 0) {
        s.AttesaVerificaAccesso[k] = kAttesaTrenoPrecedente;
        heldBack_[k] += kAttesaTrenoPrecedente;
        return;
    }
    const int heldBack = heldBack_.take(k);
    log(QStringLiteral("Verifica per punto %1 - treno %2").arg(k).arg(train));
    LineRow row;
    if (!readLine(k, row)) return;  // the access keeps its countdown at 0 and stays quiet

    bool ready = false;
    bool moved = false;
    if (row.singleTrack) {
        const bool lineFree = row.normal.occ == kFree && row.normal.req == kNone && row.parallel.req == kNone;
        // Direction set for the other way (a departure took the line since)?
        const bool theirs = row.normal.dir != kNone && row.normal.dir != row.arrival;
        if (lineFree && !theirs && accepts(k, train)) {
            row.normal.occ = row.parallel.occ = kOccupied;
            row.normal.dir = row.parallel.dir = row.arrival;
            row.normal.req = row.parallel.req = kNone;
            writeLine(row);
            ready = true;
        } else {
            // The single line cannot take the train now (a train on it, or
            // the station cannot receive it): the neighbour keeps it and
            // tries again later. Sent all the same, it would meet the other
            // train on the line, or stand at the home signal with the line
            // held while the trains in the station wait for that line.
            if (lineFree && row.normal.dir == row.arrival) {
                row.normal.dir = row.parallel.dir = kNone;  // the direction set for it at 5 s
                writeLine(row);
            }
            delay(train, td + 30, now() - 1);
            s.AttesaVerificaAccesso[k] = td + 30;
            heldBack_[k] += heldBack + td + 30;
            return;
        }
    } else if (reversalUnderWay(k)) {
        // We are turning the normal track towards the neighbour and hold its
        // boundary: the neighbour keeps the train until that is settled.
        delay(train, td + 30, now() - 1);
        s.AttesaVerificaAccesso[k] = td + 30;
        heldBack_[k] += heldBack + td + 30;
        return;
    } else if (row.normal.occ == kFree && !turnedAway(row)) {
        row.normal.occ = kOccupied;
        row.normal.dir = row.arrival;
        row.normal.req = kNone;
        writeLine(row);
        ready = true;
    } else if (turnedAway(row) &&
               !(row.parallelAllowed && row.parallel.occ == kFree && row.parallel.dir == row.arrival)) {
        // The DM turned the normal track's block towards the neighbour: it
        // stays so until the DM consents to turning it back. The neighbour
        // keeps the train and, once the track is clear, asks for it; as
        // when a single line is busy, it tries again later.
        if (row.normal.occ == kFree) askTurnBack(k, train);
        delay(train, td + 30, now() - 1);
        s.AttesaVerificaAccesso[k] = td + 30;
        heldBack_[k] += heldBack + td + 30;
        return;
    } else if (row.parallelAllowed && row.parallel.occ == kFree) {
        ready = true;  // delayed by 65 s below instead of the not-ready delay
        if (row.parallel.dir == row.arrival) {
            row.parallel.occ = kOccupied;
            row.parallel.req = kNone;
            writeLine(row);
        } else {
            // The parallel track runs away from us: the train must come over
            // the right-hand track, whose block the DM is asked to reverse.
            int j = 0;
            for (int a = 1; a <= s.numeroAccessi(); ++a)
                if (a != k && s.AccessoPdsAdiacente[a] == s.AccessoPdsAdiacente[k] &&
                    s.AccessoBinario[a] == QLatin1String("D"))
                    j = a;
            if (j > 0 && s.BinarioInServizio[j] && !s.BinarioFuoriServizio[j]) {
                const bool inCorso = s.InversioneBABInCorso.contains(j) && s.InversioneBABInCorso[j];
                if (!inCorso && !s.InversioneBABVersoLinea[j] && s.InversioneBABInCorso.contains(j)) {
                    s.InversioneBABInCorso[j] = true;
                    s.InversioneBABVersoLinea[j] = true;
                    s.InversioneBABConsenso[j] = false;
                    if (s.AttesaInversioneBAB.contains(j) && s.AttesaInversioneBAB[j] == 0)
                        s.AttesaInversioneBAB[j] = 60;
                    if (ctx_.suoneriaFSInvBAB) ctx_.suoneriaFSInvBAB(false);
                    s.RichiestaLineaAttiva = true;
                    if (ctx_.tmrInvBAB) ctx_.tmrInvBAB->start();
                }
                bool ok = false;
                const int n = train.toInt(&ok);
                const int rows = ok ? ctx_.station->lineDb->exec(
                                          QStringLiteral("UPDATE generalita_treni SET Posizione2 = 'D', Senso = ? "
                                                         "WHERE Numero = ?"),
                                          {false, n})
                                    : 0;
                if (rows == 0)
                    problem(QStringLiteral("Treno %1: manca la riga in generalita_treni; non può essere spostato "
                                           "sul binario di destra (accesso %2).")
                                .arg(train)
                                .arg(j));
                s.TrenoInArrivoAccesso[j] = train;
                log(QStringLiteral("Treno %1 arriverà dal punto %2 anzichè %3").arg(train).arg(j).arg(k));
                moved = true;
            }
            delay(train, 65, now() - 1);
            if (!moved) s.AttesaVerificaAccesso[k] = 65;
        }
    }
    if (!ready) {
        delay(train, td + 30, now() - 1);
        s.AttesaVerificaAccesso[k] = td + 30;
    }

    // Hand-over to the announcement and the next train's countdown.
    if (!moved) {
        s.AttesaATAccesso[k] = s.TempoAccesso[k];
        s.TrenoAnnunciatoAccesso[k] = train;
    }
    handedOver_[k].insert(train, now());
    // Counted from when the line entry was due, so that a train due while
    // this one was held back is not skipped.
    std::int32_t from = now() - heldBack + s.TimetableOffsetAccesso[k] + s.TimeShiftAccesso[k] + td + 1;
    // A train kept off the line for long (a single track busy with
    // departures) must not push the lookup past the trains due after it:
    // they are looked up from its own expected arrival at the latest.
    {
        bool isNumber = false;
        const int n = train.toInt(&isNumber);
        const QVariant expected =
            isNumber
                ? ctx_.station->lineDb->scalar(
                      QStringLiteral("SELECT Effettivo_arrivo FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                      {n, ctx_.station->NomeStazione})
                : QVariant();
        if (expected.isValid() && !expected.isNull())
            from = std::min<std::int32_t>(from, static_cast<std::int32_t>(expected.toLongLong()) - 1);
        if (foundDue_.contains(k)) from = std::min(from, foundDue_.value(k) - 1);
    }
    if (s.AccessoBinario[k] == QLatin1String("D")) {
        log(QStringLiteral("Nessun treno impostato per  %1; binario di destra/illegale").arg(k));
        s.AttesaVerificaAccesso[k] = -2;
    } else {
        nextTrain(k, from, train, true);
        log(QStringLiteral("Prossimo treno in arrivo da %1: %2").arg(k).arg(s.TrenoInArrivoAccesso[k]));
    }
}

// D: the AT lamp lights and the bell rings, or route automation takes over.
void Arrivals::announce(int k) {
    Stati& s = *ctx_.station->stati;
    const QString train = s.TrenoAnnunciatoAccesso[k];
    s.ATAcceso[k] = true;
    const bool held = (s.PuntoOrigineBloccato.contains(k) && s.PuntoOrigineBloccato[k]) ||
                      (s.PuntoOrigineBloccatoMan.contains(k) && s.PuntoOrigineBloccatoMan[k]);
    if (!held) {
        if (ctx_.tmrAutIt && ctx_.tmrAutIt->enabled()) {
            if (ctx_.richiestaAutIt) ctx_.richiestaAutIt(train, QStringLiteral("Arrivo"), k);
        } else if (ctx_.suoneriaAT) {
            ctx_.suoneriaAT(false);
        }
    }
    if (ctx_.verificaAs && ctx_.verificaAs() && ctx_.autAsSintesiVocale) {
        bool ok = false;
        const int n = train.toInt(&ok);
        const auto rs = ctx_.station->lineDb->query(
            QStringLiteral("SELECT Orario_arrivo, Orario_partenza, Binario FROM circolazione "
                           "WHERE Numero = ? AND Stazione = ?"),
            {ok ? n : -1, ctx_.station->NomeStazione});
        if (rs.empty())
            problem(
                QStringLiteral("Treno %1: nell'orario manca la fermata di %2.").arg(train, ctx_.station->NomeStazione));
        else if (rs.at(0, 1).isNull() || rs.integer(0, 0) != rs.integer(0, 1) || rs.at(0, 0).isNull())
            ctx_.autAsSintesiVocale(train, QStringLiteral("Arrivo"), QString());
        else ctx_.autAsSintesiVocale(train, QStringLiteral("Transito"), rs.text(0, 2));
    }
    s.AttesaIngressoAccesso[k] = s.TempoDistanziamento;
    s.AttesaATAccesso[k] = -1;
}

// E: the announced train stands on the access track circuit.
void Arrivals::enter(int k) {
    Stati& s = *ctx_.station->stati;
    const QString train = s.TrenoAnnunciatoAccesso[k];
    const QString c = s.AccessoCdb[k];
    s.AttesaIngressoAccesso[k] = -1;
    s.ATAcceso[k] = false;

    bool ok = false;
    const int cdb = c.toInt(&ok);
    if (!ok || !s.CdbLibero.contains(cdb)) {
        problem(QStringLiteral("Accesso %1: il circuito di binario d'accesso \"%2\" non esiste; il treno %3 non può "
                               "entrare.")
                    .arg(k)
                    .arg(c, train));
        return;
    }
    const int n = train.toInt(&ok);
    const auto tr = ctx_.station->lineDb->query(QStringLiteral("SELECT Lunghezza, Rango, Posizione1, Posizione2, Stato "
                                                               "FROM generalita_treni WHERE Numero = ?"),
                                                {ok ? n : -1});
    if (tr.empty()) {
        problem(QStringLiteral("Treno %1: manca la riga in generalita_treni; non può entrare dall'accesso %2.")
                    .arg(train)
                    .arg(k));
        return;
    }
    if (!s.CdbLibero[cdb]) {
        // Another train still stands on the access track circuit: this one
        // is delayed and waits at the boundary, announced, until it is free
        // (put on it all the same, two trains would share one track circuit
        // and neither could move).
        delay(train, 60, now() + s.TimeShiftAccesso[k] + s.TimetableOffsetAccesso[k] - 1);
        s.ATAcceso[k] = true;
        s.AttesaIngressoAccesso[k] = kAttesaAccessoOccupato;
        return;
    }
    s.CdbLibero[cdb] = false;  // the train occupies it at once

    const auto cd = ctx_.station->stationDb->query(
        QStringLiteral("SELECT Lunghezza_reale, CDB_successivo, CDB_precedente FROM enti "
                       "WHERE Tipo_ente LIKE 'cdb%' AND Numero = ?"),
        {cdb});
    if (cd.empty()) {
        problem(QStringLiteral("Accesso %1: manca il circuito di binario %2 nella tabella enti.").arg(k).arg(cdb));
        return;
    }
    const int length = static_cast<int>(cd.integer(0, 0));

    const QString rank = tr.text(0, 1).trimmed().toUpper();
    QString speedText;
    if (rank == QLatin1String("A")) speedText = s.VelocitaLineaRangoA[k];
    else if (rank == QLatin1String("B")) speedText = s.VelocitaLineaRangoB[k];
    else if (rank == QLatin1String("C")) speedText = s.VelocitaLineaRangoC[k];
    else if (rank == QLatin1String("P")) speedText = s.VelocitaLineaRangoP[k];
    const int v = speedText.trimmed().toInt();

    const QString here = QStringLiteral("PdS|") + ctx_.station->NomeStazione;
    if (tr.text(0, 2) == here)
        log(QStringLiteral("Si è verificato un errore nell'impostazione dei treni. Il sistema sta impostando alla "
                           "protezione n° %1 il treno %2 ma questo si trova già nel PdS in posizioni %3")
                .arg(k)
                .arg(train, tr.text(0, 3)));
    ctx_.station->lineDb->exec(
        QStringLiteral("UPDATE generalita_treni SET Velocita_max = ?, Velocita = ? WHERE Numero = ?"), {v, v, n});

    // The train runs away from the line: towards the side that has a
    // neighbouring track circuit.
    const bool noNext = cd.text(0, 1).trimmed().isEmpty();
    const bool noPrev = cd.text(0, 2).trimmed().isEmpty();
    bool senso = false;
    if (noNext) senso = false;
    else if (noPrev) senso = true;
    else {
        problem(QStringLiteral("Accesso %1: il circuito di binario %2 ha circuiti vicini da entrambi i lati; il treno "
                               "%3 non può entrare.")
                    .arg(k)
                    .arg(cdb)
                    .arg(train));
        return;
    }
    // A train arrives running: a "PASS" or other leftover word from the
    // station it left must not carry over (a failed train stays failed).
    QString stato = tr.text(0, 4);
    if (!stato.startsWith(QLatin1Char('3'))) stato = QStringLiteral("0");
    const QString pos2 = QStringLiteral("%1 %2|0").arg(c).arg(length - static_cast<int>(tr.integer(0, 0)));
    ctx_.station->lineDb->exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ?, Senso = ? "
                       "WHERE Numero = ?"),
        {here, pos2, stato, senso, n});
}

}  // namespace orv
