#include "automation/AutIt.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "db/Database.h"
#include "common/Stati.h"
#include "corvel/cmdl1.h"
#include "session/MainProgram.h"
#include "session/TrafficCommands.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

namespace {

const QString kPanelIdle = QStringLiteral("Aut-It");
const QString kTooltipActive = QStringLiteral("Automazione Itinerari (attivata)");

// A train number as the database holds it; nullopt for a typed text that
// is not one.
std::optional<qlonglong> numero(const QString& t) {
    bool ok = false;
    const qlonglong n = t.trimmed().toLongLong(&ok);
    return ok ? std::optional<qlonglong>(n) : std::nullopt;
}

// The timetable rows of a train in running order, the origin (no arrival)
// first whatever the engine does with nulls.
const QString kRunOrder = QStringLiteral(
    "SELECT Binario, Stazione FROM circolazione WHERE Numero = ? "
    "ORDER BY CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo ASC");

}  // namespace

AutIt::AutIt(MainProgram& main, Stati& stati) : main_(main), stati_(stati) {}

// ------------------------------------------------------------ name pieces

int AutIt::accessoUscita(const QString& t) const {
    const auto n = numero(t);
    if (!n) return 0;
    const auto rows = main_.lineConnection->query(kRunOrder, {*n});
    QString next;
    for (int r = 0; r + 1 < rows.rowCount(); ++r)
        if (rows.text(r, 1) == main_.NomeStazione) {
            next = rows.text(r + 1, 1);
            break;
        }
    if (next.isEmpty()) return 0;
    int exit = 0;
    for (int i = 1; i <= stati_.numeroAccessi(); ++i) {
        const QString letter = stati_.AccessoBinario[i];
        if (stati_.AccessoPdsAdiacente[i] == next && (letter == QLatin1String("D") || letter == QLatin1String("U")))
            exit = i;
    }
    return exit;
}

// ------------------------------------------------------------------ lists

bool AutIt::TrenoEsclusoAutIt(const QString& t) const {
    const QString train = t.trimmed();
    if (train.isEmpty()) return false;
    for (const QString& entry : main_.EsclusioniAutIt.split(QLatin1Char('|')))
        if (entry.trimmed() == train) return true;
    return false;
}

void AutIt::RimuoviAutIt(const QString& t, const QString& lista) {
    if (lista == QLatin1String("Attesa")) main_.ListaAttesaAutIt = withoutTrain(main_.ListaAttesaAutIt, t);
    else if (lista == QLatin1String("Esclusione")) main_.EsclusioniAutIt = withoutTrain(main_.EsclusioniAutIt, t);
}

void AutIt::report(const QString& t, const QString& text) {
    if (reported_.contains(t)) return;
    reported_.insert(t);
    main_.ScriviLog(text);
    main_.MostraAvviso(text, 0);
}

void AutIt::queue(const QString& t, const QString& route) {
    // A name the station does not know would only fail at the desk.
    const auto known =
        main_.stationConnection->scalar(QStringLiteral("SELECT COUNT(*) FROM itinerari WHERE Nome = ?"), {route});
    if (known.toInt() == 0) {
        report(
            t,
            QStringLiteral("Automazione itinerari: l'itinerario %1 per il treno %2 non esiste nel PdS.").arg(route, t));
        return;
    }
    // One pending route per train: a newer request (the train has moved on,
    // or its track changed) replaces the older ones, which would otherwise
    // be set after the train had gone and leave a route, and on a single
    // line its direction, with no train to use them.
    main_.ListaAttesaAutIt = withoutTrain(main_.ListaAttesaAutIt, t) + QLatin1Char('|') + t + QLatin1Char('@') + route;
    SimTimer* own = main_.tmrAutIt();
    if (own && !own->tag.isEmpty()) {
        const QStringList p = own->tag.split(QLatin1Char('|'));
        if (p.size() >= 3 && p.at(1).trimmed() == t.trimmed() && p.at(2) != route) {
            own->tag.clear();
            main_.setRouteAutomationPanel(kPanelIdle, kTooltipActive);
        }
    }
}

// -------------------------------------------------------------- requests

// The routes from access `accesso` to a station track (a Roman number,
// not a transit towards another access), in name order, each with its
// track circuits, the track it leads to (the last of them that is not a
// switch's), that track's length and whether it has a platform.
QList<AutIt::TrackRoute> AutIt::trackRoutes(int accesso) const {
    // The station's routes and track circuits do not change in a session.
    if (const auto it = trackRoutesCache_.constFind(accesso); it != trackRoutesCache_.constEnd()) return it.value();
    QList<TrackRoute> out;
    const auto routes = main_.stationConnection->query(
        QStringLiteral("SELECT Nome, CDB FROM itinerari WHERE Nome LIKE ? ORDER BY Nome"),
        {dueCifre(accesso) + QStringLiteral("-%")});
    static const QRegularExpression notRoman(QStringLiteral("[^IVXLC]"));
    for (int r = 0; r < routes.rowCount(); ++r) {
        TrackRoute tr;
        tr.name = routes.text(r, 0);
        const QString track = tr.name.section(QLatin1Char('-'), 1);
        if (track.isEmpty() || track.contains(notRoman)) continue;
        for (const QString& part : routes.text(r, 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int c = part.toInt(&ok);
            if (ok) tr.cdbs.append(c);
        }
        for (auto it = tr.cdbs.crbegin(); it != tr.cdbs.crend() && tr.cdb == 0; ++it) {
            const auto row = main_.stationConnection->query(
                QStringLiteral("SELECT Tipo_CDB, Lunghezza_reale FROM enti WHERE Tipo_ente LIKE ? AND Numero = ?"),
                {QStringLiteral("cdb%"), *it});
            if (row.empty() || row.text(0, 0).startsWith(QLatin1String("immobilizzazione"))) continue;
            tr.cdb = *it;
            tr.length = row.integer(0, 1);
            tr.platform = row.text(0, 0).startsWith(QLatin1String("stazionamento"));
        }
        if (tr.cdb != 0) out.append(tr);
    }
    trackRoutesCache_.insert(accesso, out);
    return out;
}

bool AutIt::routeFree(const TrackRoute& r) const {
    for (int c : r.cdbs)
        if (!stati_.CdbLibero.contains(c) || !cdbClear(c)) return false;
    return true;
}

int AutIt::freeTracks(int accesso, qint64 length, int except) const {
    int n = 0;
    for (const TrackRoute& r : trackRoutes(accesso))
        if (r.cdb != except && r.length >= length && routeFree(r)) ++n;
    return n;
}

qint64 AutIt::lengthOf(const QString& train) const {
    const auto n = numero(train);
    return n && *n != 0 ? lengthOf(*n) : 0;
}

QString AutIt::arrivalRoute(int accesso, const QString& planned, qint64 trainLength) const {
    const QList<TrackRoute> routes = trackRoutes(accesso);
    const TrackRoute* own = nullptr;
    for (const TrackRoute& r : routes)
        if (r.name.compare(planned, Qt::CaseInsensitive) == 0) own = &r;
    if (!own || routeFree(*own)) return planned;
    // Another free track long enough for the train: a platform first.
    QString other;
    for (const TrackRoute& r : routes) {
        if (r.cdb == own->cdb || !routeFree(r) || r.length < trainLength) continue;
        if (r.platform) return r.name;
        if (other.isEmpty()) other = r.name;
    }
    return other.isEmpty() ? planned : other;
}

bool AutIt::otherTrainAtAccess(int k, qlonglong train) const {
    const QString cdb = stati_.AccessoCdb[k].trimmed();
    if (cdb.isEmpty()) return false;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT Numero, Posizione2 FROM generalita_treni WHERE Posizione1 = ? AND Numero <> ?"),
        {QStringLiteral("PdS|") + main_.NomeStazione, train});
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0) == cdb) return true;
    return false;
}

QString AutIt::queuedRoute(const QString& t) const {
    for (const QString& entry : main_.ListaAttesaAutIt.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (entry.section(QLatin1Char('@'), 0, 0).trimmed() == t.trimmed()) return entry.section(QLatin1Char('@'), 1);
    return {};
}

QList<int> AutIt::routeCdbs(const QString& route) const {
    QList<int> out;
    const QString cdbs =
        main_.stationConnection->scalar(QStringLiteral("SELECT CDB FROM itinerari WHERE Nome = ?"), {route}).toString();
    for (const QString& part : cdbs.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.toInt(&ok);
        if (ok) out.append(c);
    }
    return out;
}

bool AutIt::cdbOccupied(int c) const { return stati_.CdbLibero.contains(c) && !stati_.CdbLibero[c]; }

bool AutIt::cdbClear(int c) const {
    return !cdbOccupied(c) && !(stati_.CdbBloccato.contains(c) && stati_.CdbBloccato[c]);
}

bool AutIt::wayClear(const QString& route) const {
    for (int c : routeCdbs(route))
        if (!cdbClear(c)) return false;
    return true;
}

bool AutIt::throughWayOccupied(const QString& route) const {
    for (int c : routeCdbs(route))
        if (cdbOccupied(c)) return true;
    return false;
}

qint64 AutIt::lengthOf(qlonglong train) const {
    return main_.lineConnection
        ->scalar(QStringLiteral("SELECT Lunghezza FROM generalita_treni WHERE Numero = ?"), {train})
        .toLongLong();
}

QString AutIt::arrivalDue(int k, bool* onLine) const {
    if (onLine) *onLine = false;
    if (stati_.AccessoBinario[k] != QLatin1String("U")) return {};
    auto at = [k](const Table<int>& table) { return table.contains(k) ? table[k] : -1; };
    // Already past the line-entry point (announced, or about to enter), or
    // standing at the entry signal: it will come in whatever happens.
    const QString cdb = stati_.AccessoCdb[k].trimmed();
    if (!cdb.isEmpty()) {
        const auto rows = main_.lineConnection->query(
            QStringLiteral("SELECT Numero, Posizione2, Senso FROM generalita_treni WHERE Posizione1 = ?"),
            {QStringLiteral("PdS|") + main_.NomeStazione});
        for (int r = 0; r < rows.rowCount(); ++r)
            if (rows.text(r, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0) == cdb &&
                rows.yes(r, 2) == entersForwards(k)) {
                if (onLine) *onLine = true;
                return rows.text(r, 0);
            }
    }
    if (at(stati_.AttesaATAccesso) >= 0 || at(stati_.AttesaIngressoAccesso) >= 0) {
        if (onLine) *onLine = true;
        return stati_.TrenoAnnunciatoAccesso[k];
    }
    const int wait = at(stati_.AttesaVerificaAccesso);
    if (wait < 0 || wait > kPrecedenzaArrivo) return {};
    return stati_.TrenoInArrivoAccesso[k];
}

// A train coming in from access k runs "forwards" (Senso true) when the
// access track circuit has no track circuit before it.
bool AutIt::entersForwards(int k) const {
    // Station data: read once.
    if (const auto it = entersForwards_.constFind(k); it != entersForwards_.constEnd()) return it.value();
    const bool forwards =
        main_.stationConnection
            ->scalar(QStringLiteral("SELECT CDB_precedente FROM enti WHERE Tipo_ente LIKE ? AND Numero = ?"),
                     {QStringLiteral("cdb%"), stati_.AccessoCdb[k].trimmed().toInt()})
            .isNull();
    entersForwards_.insert(k, forwards);
    return forwards;
}

void AutIt::RichiestaAutIt(const QString& t, QString& evento, int accesso) {
    if (TrenoEsclusoAutIt(t)) return;
    const auto n = numero(t);
    if (!n || !main_.lineConnection || !main_.stationConnection) return;

    try {
        QString route;
        if (evento == QLatin1String("Arrivo") && accesso != 0) {
            // Another train still at the access's signal takes whatever route
            // is set from it: this one is asked for once it stands there.
            if (otherTrainAtAccess(accesso, *n)) return;
            const auto row = main_.lineConnection->query(
                QStringLiteral("SELECT Binario, Orario_arrivo, Orario_partenza FROM circolazione "
                               "WHERE Numero = ? AND Stazione = ?"),
                {*n, main_.NomeStazione});
            if (row.empty()) return;
            const QVariant arr = row.at(0, 1), dep = row.at(0, 2);
            if (!arr.isNull() && !dep.isNull() && row.integer(0, 1) == row.integer(0, 2)) {
                evento = QStringLiteral("Transito");
            } else {
                const QString roman = numeroRomano(row.text(0, 0));
                if (roman.isEmpty()) {
                    report(t, QStringLiteral("Automazione itinerari: il binario \"%1\" del treno %2 non è un "
                                             "numero di binario.")
                                  .arg(row.text(0, 0), t));
                    return;
                }
                route = arrivalRoute(accesso, dueCifre(accesso) + QLatin1Char('-') + roman, lengthOf(*n));
            }
        }
        if (evento == QLatin1String("Transito") && accesso != 0) {
            const int exit = accessoUscita(t);
            if (exit == 0) {
                report(t, QStringLiteral("Automazione itinerari: il treno %1 non ha un accesso di uscita dopo %2.")
                              .arg(t, main_.NomeStazione));
                return;
            }
            route = dueCifre(accesso) + QLatin1Char('-') + dueCifre(exit);
            // A train standing on the way through: the passing train is
            // taken onto a free track instead and leaves from there. Off a
            // single-track line it is taken onto its track as soon as the
            // way through is not clear, so that it gives the line back.
            const bool offSingleLine = stati_.AccessoBinario[accesso] == QLatin1String("U");
            if (offSingleLine ? !wayClear(route) : throughWayOccupied(route)) {
                const QString roman = numeroRomano(main_.lineConnection
                                                       ->scalar(QStringLiteral("SELECT Binario FROM circolazione "
                                                                               "WHERE Numero = ? AND Stazione = ?"),
                                                                {*n, main_.NomeStazione})
                                                       .toString());
                const QString track =
                    roman.isEmpty() ? QString()
                                    : arrivalRoute(accesso, dueCifre(accesso) + QLatin1Char('-') + roman, lengthOf(*n));
                for (const TrackRoute& r : trackRoutes(accesso))
                    if (r.name.compare(track, Qt::CaseInsensitive) == 0 && routeFree(r) && r.length >= lengthOf(*n))
                        route = track;
            }
            // The single line beyond is about to be taken by a train coming
            // this way: this one waits for it on its track.
            const QString crossing = arrivalDue(exit, nullptr);
            if (!crossing.isEmpty() && crossing != QLatin1String("0")) {
                const QString roman = numeroRomano(main_.lineConnection
                                                       ->scalar(QStringLiteral("SELECT Binario FROM circolazione "
                                                                               "WHERE Numero = ? AND Stazione = ?"),
                                                                {*n, main_.NomeStazione})
                                                       .toString());
                const QString waitRoute =
                    roman.isEmpty() ? QString()
                                    : arrivalRoute(accesso, dueCifre(accesso) + QLatin1Char('-') + roman, lengthOf(*n));
                int waitTrack = 0;
                bool waitFree = false;
                for (const TrackRoute& r : trackRoutes(accesso))
                    if (r.name.compare(waitRoute, Qt::CaseInsensitive) == 0) {
                        waitTrack = r.cdb;
                        waitFree = routeFree(r) && r.length >= lengthOf(*n);  // and long enough
                    }
                // Only onto a free track, leaving one for the crossing train.
                if (waitFree && freeTracks(exit, lengthOf(crossing), waitTrack) >= 1) {
                    route = waitRoute;
                    main_.ScriviLog(QStringLiteral("Automazione itinerari: il treno %1 attende sul binario %2 "
                                                   "l'incrocio con il treno %3")
                                        .arg(t, roman, crossing));
                }
            }
        }
        if (evento == QLatin1String("Partenza")) {
            const auto pos = main_.lineConnection->query(
                QStringLiteral("SELECT Posizione2 FROM generalita_treni WHERE Numero = ?"), {*n});
            if (pos.empty()) return;
            const QString head =
                pos.text(0, 0).trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
            if (head.isEmpty()) return;
            const auto ending = main_.stationConnection->query(
                QStringLiteral("SELECT Nome FROM itinerari WHERE CDB LIKE ?"), {QStringLiteral("% ") + head});
            if (ending.empty()) {
                report(t, QStringLiteral("Automazione itinerari: nessun itinerario termina sul cdb %1 dove si trova "
                                         "il treno %2.")
                              .arg(head, t));
                return;
            }
            const QString platform = ending.text(0, 0).section(QLatin1Char('-'), 1, 1);
            const int exit = accessoUscita(t);
            if (exit == 0) {
                report(t, QStringLiteral("Automazione itinerari: il treno %1 non ha un accesso di uscita dopo %2.")
                              .arg(t, main_.NomeStazione));
                return;
            }
            route = platform + QLatin1Char('-') + dueCifre(exit);
            // The train coming this way over the single line has it first,
            // as long as a track is left free to take it in. A train already
            // on its way in is always waited for (a departure route would
            // lock the way it must take); one only due soon for a bounded
            // time: a train that has waited its share goes.
            bool onLine = false;
            const QString crossing = arrivalDue(exit, &onLine);
            const std::int32_t now = main_.OraSimulazione;
            if (!crossing.isEmpty() && crossing != QLatin1String("0") && crossing != t &&
                freeTracks(exit, lengthOf(crossing), 0) >= 1 &&
                (onLine || !heldForCrossing_.contains(t) || now - heldForCrossing_.value(t) < kAttesaIncrocioMax)) {
                if (!heldForCrossing_.contains(t)) {
                    heldForCrossing_.insert(t, now);
                    main_.ScriviLog(QStringLiteral("Automazione itinerari: la partenza del treno %1 attende "
                                                   "l'incrocio con il treno %2")
                                        .arg(t, crossing));
                }
                return;
            }
        }
        // An arrival from another side does not take the last track a train
        // coming over a single line could be taken onto (long enough for
        // the train due there, if one is known): it waits at its
        // signal until a track is free again. (Were it taken, a train from
        // the single line could come in with the station full of trains
        // waiting for that very line.)
        if (evento == QLatin1String("Arrivo") && accesso != 0 && !route.isEmpty()) {
            for (int u = 1; u <= stati_.numeroAccessi(); ++u) {
                if (u == accesso || stati_.AccessoBinario[u] != QLatin1String("U")) continue;
                int target = 0;
                for (const TrackRoute& r : trackRoutes(accesso))
                    if (r.name.compare(route, Qt::CaseInsensitive) == 0) target = r.cdb;
                bool reachable = false;
                for (const TrackRoute& r : trackRoutes(u))
                    if (r.cdb == target) reachable = true;
                bool onLine = false;
                const qint64 comingLength = lengthOf(arrivalDue(u, &onLine));
                if (reachable && freeTracks(u, comingLength, target) == 0) {
                    if (!heldForTrack_.contains(t)) {
                        heldForTrack_.insert(t);
                        main_.ScriviLog(QStringLiteral("Automazione itinerari: il treno %1 attende; l'ultimo binario "
                                                       "libero resta ai treni in arrivo dal punto %2")
                                            .arg(t)
                                            .arg(u));
                    }
                    return;
                }
            }
        }
        if (!route.isEmpty()) queue(t, route);
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
    }
}

// ------------------------------------------------------- single-track line

namespace {

// The route a desk route timer is setting: the second word of its tag
// ("I  IV-03", "L IV-03", "A IV-03 3"); empty for an idle timer.
QString routeOfTag(const QString& tag) { return tag.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1); }

}  // namespace

int AutIt::singleLineExit(const QString& route) const {
    const QString last = route.section(QLatin1Char('-'), -1);
    bool ok = false;
    const int k = last.toInt(&ok);
    if (!ok || last.size() != 2 || k < 1 || k > stati_.numeroAccessi()) return 0;
    return stati_.AccessoBinario[k] == QLatin1String("U") ? k : 0;
}

bool AutIt::departureCommitted(int k) const {
    auto flag = [k](const Table<bool>& t) { return t.contains(k) && t[k]; };
    if (flag(stati_.SensoVersoLinea) || flag(stati_.RichiestaSensoInCorso)) return true;
    if (flag(stati_.LineaOccupata) && stati_.AttesaSezioneBlocco.contains(k) && stati_.AttesaSezioneBlocco[k] >= 0)
        return true;
    for (int i = stati_.tmrRegItin.lbound(); i <= stati_.tmrRegItin.ubound(); ++i) {
        const SimTimer* timer = stati_.tmrRegItin[i];
        if (timer && singleLineExit(routeOfTag(timer->tag)) == k) return true;
    }
    return false;
}

bool AutIt::arrivalCommitted(int k) const {
    auto at = [k](const Table<int>& table) { return table.contains(k) ? table[k] : -1; };
    if (at(stati_.AttesaATAccesso) >= 0 || at(stati_.AttesaIngressoAccesso) >= 0) return true;
    const int wait = at(stati_.AttesaVerificaAccesso);
    if (wait >= 0 && wait <= 5) return true;  // the line is being set for it
    // The line held, and not by a train of ours leaving over it.
    if (stati_.LineaOccupata.contains(k) && stati_.LineaOccupata[k] &&
        !(stati_.AttesaSezioneBlocco.contains(k) && stati_.AttesaSezioneBlocco[k] >= 0))
        return true;
    // A train in from the line at the home signal (only looked for when
    // the access track circuit is occupied: this is asked every tick).
    const int c = stati_.AccessoCdb[k].trimmed().toInt();
    if (!stati_.CdbLibero.contains(c) || stati_.CdbLibero[c]) return false;
    bool onLine = false;
    const QString t = arrivalDue(k, &onLine);
    return onLine && !t.isEmpty() && t != QLatin1String("0");
}

bool AutIt::lineaDisponibile(int k) const {
    if (k < 1 || k > stati_.numeroAccessi() || stati_.AccessoBinario[k] != QLatin1String("U")) return true;
    return !arrivalCommitted(k);
}

AutIt::LineSituation AutIt::lineSituation(int k, const QString& except) const {
    LineSituation s;
    for (const TrackRoute& r : trackRoutes(k)) s.tracks.insert(r.cdb, r.length);

    // Tracks a route is being set to: held by the train it is for.
    QHash<int, QString> targeted;  // track -> route
    for (int i = stati_.tmrRegItin.lbound(); i <= stati_.tmrRegItin.ubound(); ++i) {
        const SimTimer* timer = stati_.tmrRegItin[i];
        const QString route = timer ? routeOfTag(timer->tag) : QString();
        if (route.isEmpty()) continue;
        bool ok = false;
        const int from = route.section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (!ok) continue;
        for (const TrackRoute& r : trackRoutes(from))
            if (r.name.compare(route, Qt::CaseInsensitive) == 0 && s.tracks.contains(r.cdb))
                targeted.insert(r.cdb, route);
    }

    const QString accessCdb = stati_.AccessoCdb[k].trimmed();
    const bool routedIn = (stati_.PuntoOrigineBloccato.contains(k) && stati_.PuntoOrigineBloccato[k]) ||
                          (stati_.PuntoOrigineBloccatoMan.contains(k) && stati_.PuntoOrigineBloccatoMan[k]);
    const bool lineHeld = stati_.LineaOccupata.contains(k) && stati_.LineaOccupata[k];
    QSet<int> heldByTrains;
    bool comingInPlaced = false;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT Numero, Posizione2, Senso FROM generalita_treni WHERE Posizione1 = ?"),
        {QStringLiteral("PdS|") + main_.NomeStazione});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString t = rows.text(r, 0);
        if (t == except) continue;
        const QString head = rows.text(r, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
        bool ok = false;
        const int h = head.toInt(&ok);
        if (!ok) continue;
        LineMove m;
        m.train = t;
        if (s.tracks.contains(h)) {
            m.holdsTrack = h;
            m.needsLine = accessoUscita(t) == k;
            heldByTrains.insert(h);
        } else if (head == accessCdb && rows.yes(r, 2) == entersForwards(k)) {
            // In from the line, at the home signal.
            comingInPlaced = true;
            m.holdsLine = lineHeld;
            if (!routedIn) {
                m.needsTrack = true;
                const qint64 len = lengthOf(t);
                for (auto it = s.tracks.cbegin(); it != s.tracks.cend(); ++it)
                    if (it.value() >= len) m.tracks.insert(it.key());
            }
        } else {
            continue;  // elsewhere in the station: not on the tracks of the line
        }
        s.moves.append(m);
    }
    // A train past the line-entry point, not yet in.
    if (!comingInPlaced && arrivalCommitted(k)) {
        bool onLine = false;
        QString t = arrivalDue(k, &onLine);
        if (t.isEmpty() || t == QLatin1String("0")) t = stati_.TrenoInArrivoAccesso[k];
        if (t != except) {
            LineMove m;
            m.train = t;
            m.holdsLine = true;
            m.needsTrack = true;
            const qint64 len = lengthOf(t);
            for (auto it = s.tracks.cbegin(); it != s.tracks.cend(); ++it)
                if (it.value() >= len) m.tracks.insert(it.key());
            s.moves.append(m);
        }
    }
    // A departure over the line: it goes, and gives the line back.
    if (departureCommitted(k)) {
        LineMove m;
        m.train = QStringLiteral("partenza");
        m.holdsLine = true;
        s.moves.append(m);
    }
    bool lineTaken = false;
    for (const LineMove& m : std::as_const(s.moves)) lineTaken = lineTaken || m.holdsLine;
    s.free.lineFree = !lineTaken && !lineHeld;
    for (auto it = s.tracks.cbegin(); it != s.tracks.cend(); ++it) {
        const int c = it.key();
        if (heldByTrains.contains(c)) continue;
        if (targeted.contains(c) || !cdbClear(c)) {
            // Locked by a route (or occupied by a train not yet listed):
            // held by a train that may need the line.
            LineMove m;
            m.train = targeted.value(c, QStringLiteral("itinerario"));
            m.holdsTrack = c;
            m.needsLine = true;
            s.moves.append(m);
            continue;
        }
        s.free.freeTracks.insert(c);
    }
    return s;
}

bool AutIt::accettaArrivo(int k, const QString& t) const {
    if (k < 1 || k > stati_.numeroAccessi() || stati_.AccessoBinario[k] != QLatin1String("U")) return true;
    if (!main_.lineConnection || !main_.stationConnection) return true;
    try {
        if (departureCommitted(k)) return false;
        LineSituation s = lineSituation(k, t);
        LineMove m;
        m.train = t;
        m.holdsLine = true;
        m.needsTrack = true;
        const qint64 len = lengthOf(t);
        for (auto it = s.tracks.cbegin(); it != s.tracks.cend(); ++it)
            if (it.value() >= len) m.tracks.insert(it.key());
        // A DM receives a train only onto a track free now.
        if (!m.tracks.intersects(s.free.freeTracks)) return false;
        s.moves.append(m);
        s.free.lineFree = false;
        return safeOrderExists(s.moves, s.free);
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
        return true;
    }
}

bool AutIt::exitClear(const QString& route) const {
    if (!exitHeld) return true;
    const QString last = route.section(QLatin1Char('-'), -1);
    bool ok = false;
    const int k = last.toInt(&ok);
    if (!ok || last.size() != 2 || k < 1 || k > stati_.numeroAccessi()) return true;
    return !exitHeld(k);
}

bool AutIt::avvioSicuro(const QString& t, const QString& route) const {
    if (!main_.lineConnection || !main_.stationConnection) return true;
    try {
        if (const int exit = singleLineExit(route); exit != 0) return lineaDisponibile(exit);
        // An arrival from another side onto a track of a single-track line
        // the train leaves over.
        bool ok = false;
        const int from = route.section(QLatin1Char('-'), 0, 0).toInt(&ok);
        if (!ok || from < 1 || from > stati_.numeroAccessi() || stati_.AccessoBinario[from] == QLatin1String("U"))
            return true;
        int target = 0;
        for (const TrackRoute& r : trackRoutes(from))
            if (r.name.compare(route, Qt::CaseInsensitive) == 0) target = r.cdb;
        return binarioSicuro(t, target);
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
        return true;
    }
}

bool AutIt::binarioSicuro(const QString& t, int target) const {
    if (target == 0 || !main_.lineConnection || !main_.stationConnection) return true;
    try {
        const int exit = accessoUscita(t);
        if (exit == 0 || stati_.AccessoBinario[exit] != QLatin1String("U")) return true;
        // With no train coming in over the line, every train on its tracks
        // can leave over it in turn.
        if (!arrivalCommitted(exit)) return true;
        LineSituation s = lineSituation(exit, t);
        if (!s.tracks.contains(target)) return true;
        s.free.freeTracks.remove(target);
        LineMove m;
        m.train = t;
        m.holdsTrack = target;
        m.needsLine = true;
        s.moves.append(m);
        return safeOrderExists(s.moves, s.free);
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
        return true;
    }
}

// ------------------------------------------------------------------ tick

// Posizione1 = "PdS|" & station and Stato LIKE '2%', as the departure
// query below asks.
bool AutIt::anyTrainReadyHere() {
    if (!trainStates_ || trainStates_->connection() != main_.lineConnection)
        trainStates_ = trainrows::reader(main_.lineConnection);
    trainStates_->refresh();
    const QString here = QStringLiteral("PdS|") + main_.NomeStazione;
    for (const auto& [key, row] : trainStates_->rows()) {
        const QVariant& posizione1 = row[trainrows::Posizione1];
        const QVariant& stato = row[trainrows::Stato];
        if (!posizione1.isNull() && !stato.isNull() && db::textOf(stato).startsWith(QLatin1Char('2')) &&
            db::sameNoCase(db::textOf(posizione1), here))
            return true;
    }
    return false;
}

void AutIt::departuresDue() {
    const std::int32_t now = main_.OraSimulazione;
    if (!departuresSeen_) {
        lastDepartureSecond_ = now - 1;
        departuresSeen_ = true;
    }
    if (now <= lastDepartureSecond_) return;  // same second, or the clock went back
    const std::int32_t from = lastDepartureSecond_ + 30;
    lastDepartureSecond_ = now;
    if (!anyTrainReadyHere()) return;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT circolazione.Numero, Binario FROM circolazione INNER JOIN generalita_treni "
                       "ON circolazione.Numero = generalita_treni.Numero "
                       "WHERE Posizione1 = ? AND Stazione = ? AND Stato LIKE '2%' "
                       "AND Orario_partenza > ? AND Orario_partenza <= ?"),
        {QStringLiteral("PdS|") + main_.NomeStazione, main_.NomeStazione, from, now + 30});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString t = rows.text(r, 0);
        QString evento = QStringLiteral("Partenza");
        RichiestaAutIt(t, evento, 0);
        if (VerificaAs && AutAsSintesiVocale && VerificaAs())
            AutAsSintesiVocale(t, QStringLiteral("Partenza"), rows.text(r, 1));
    }
}

// A train can stand at a red signal with no route coming: a train on a
// track without platform (it never dwells, so its departure is never asked
// four seconds before the end of a dwell), a departure whose route was
// refused while it prepared, an arrival whose proposal was lost. Such
// trains are asked for again: an arrival route for a train on a line
// access, a departure route for a train whose departure time has come.
// A route already being set is dropped again by the tick.
void AutIt::waitingTrains() {
    const std::int32_t now = main_.OraSimulazione;
    if (lastWaitingCheck_ != 0 && now - lastWaitingCheck_ < kWaitingCheckSeconds && now >= lastWaitingCheck_) return;
    lastWaitingCheck_ = now;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT generalita_treni.Numero, Posizione2, Orario_partenza FROM generalita_treni "
                       "LEFT JOIN circolazione ON circolazione.Numero = generalita_treni.Numero AND Stazione = ? "
                       "WHERE Posizione1 = ? AND Stato LIKE '10 %'"),
        {main_.NomeStazione, QStringLiteral("PdS|") + main_.NomeStazione});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString t = rows.text(r, 0);
        // A queued route is left alone while its way is clear (it is about
        // to be proposed); one whose way is taken is chosen again, as the
        // train may now be better sent elsewhere.
        const QString queued = queuedRoute(t);
        if (!queued.isEmpty() && wayClear(queued)) continue;
        if (main_.tmrAutIt() && main_.tmrAutIt()->tag.section(QLatin1Char('|'), 1, 1) == t) continue;
        const QString head = rows.text(r, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
        int access = 0;
        for (int k = 1; k <= stati_.numeroAccessi(); ++k)
            if (stati_.AccessoCdb[k].trimmed() == head) access = k;
        if (access != 0) {
            QString evento = QStringLiteral("Arrivo");
            RichiestaAutIt(t, evento, access);
        } else if (!rows.at(r, 2).isNull() && rows.integer(r, 2) <= now + 30) {
            QString evento = QStringLiteral("Partenza");
            RichiestaAutIt(t, evento, 0);
        }
    }
}

bool AutIt::routeInProgress(const QString& route) const {
    for (int i = stati_.tmrRegItin.lbound(); i <= stati_.tmrRegItin.ubound(); ++i) {
        const SimTimer* timer = stati_.tmrRegItin[i];
        if (timer && timer->tag.indexOf(route, 1, Qt::CaseInsensitive) >= 0) return true;
    }
    return false;
}

bool AutIt::startOnRouteTimer(const QString& route) {
    for (int i = stati_.tmrRegItin.lbound(); i <= stati_.tmrRegItin.ubound(); ++i) {
        SimTimer* timer = stati_.tmrRegItin[i];
        if (!timer || timer->enabled() || !timer->tag.isEmpty()) continue;
        timer->tag = QStringLiteral("I  ") + route;
        timer->setInterval(vb::CLng(500 + main_.random().next() * 500));
        timer->start();
        return true;
    }
    return false;
}

void AutIt::dropDeparture(const QString& t, const QString& route) {
    RimuoviAutIt(t, QStringLiteral("Attesa"));
    main_.ScriviLog(QStringLiteral("Automazione itinerari: itinerario %1 non proposto, il treno %2 non è in partenza "
                                   "dal binario")
                        .arg(route, t.trimmed()));
}

bool AutIt::readyToLeave(const QString& t, const QString& route) const {
    static const QRegularExpression roman(QStringLiteral("^[IVXLC]+$"));
    if (!roman.match(route.section(QLatin1Char('-'), 0, 0)).hasMatch()) return true;  // not from a station track
    const auto n = numero(t);
    if (!n) return false;
    const QString aspects =
        main_.stationConnection->scalar(QStringLiteral("SELECT Aspetti FROM itinerari WHERE Nome = ?"), {route})
            .toString();
    const QString signal =
        aspects.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).section(QLatin1Char('|'), 0, 0);
    const QString before =
        main_.stationConnection
            ->scalar(
                QStringLiteral("SELECT Tipo_CDB FROM enti WHERE (Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR "
                               "Tipo_ente LIKE 'sgn3%') AND Numero = ? ORDER BY ID"),
                {signal.toInt()})
            .toString()
            .section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
    if (signal.isEmpty() || before.isEmpty()) return true;  // nothing to look at: as before
    const auto row = main_.lineConnection->query(
        QStringLiteral("SELECT Posizione1, Posizione2, Stato FROM generalita_treni WHERE Numero = ?"), {*n});
    if (row.empty()) return false;
    if (row.text(0, 0).compare(QStringLiteral("PdS|") + main_.NomeStazione, Qt::CaseInsensitive) != 0) return false;
    const QString head = row.text(0, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
    if (head != before) return false;
    // Waiting at the signal, or dwelling and preparing to leave; the signal
    // word, when there is one, is the route's own.
    const QStringList w = row.text(0, 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    static const QStringList standing{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("21"),
                                      QStringLiteral("22")};
    if (!standing.contains(w.value(0))) return false;
    return w.size() < 3 || w.at(2) == signal;
}

void AutIt::trackChange(const QString& t, const QString& route) {
    const auto n = numero(t);
    bool ok = false;
    route.section(QLatin1Char('-'), 0, 0).toInt(&ok);
    const int track = numeroArabo(route.section(QLatin1Char('-'), 1));
    if (!n || !ok || track == 0) return;  // not a route from a line access onto a track
    try {
        const auto row = main_.lineConnection->query(
            QStringLiteral("SELECT Binario FROM circolazione WHERE Numero = ? AND Stazione = ?"),
            {*n, main_.NomeStazione});
        if (row.empty()) return;
        const QString told = main_.library().binarioModificato(static_cast<std::int32_t>(*n)).value_or(row.text(0, 0));
        if (numeroRomano(told) == route.section(QLatin1Char('-'), 1)) return;
        main_.traffic().cambioBinario(t.trimmed(), QString::number(track), told);
        main_.ScriviLog(QStringLiteral("Automazione itinerari: il treno %1 è ricevuto sul binario %2 invece che sul %3")
                            .arg(t.trimmed())
                            .arg(track)
                            .arg(told));
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
    }
}

void AutIt::tick() {
    SimTimer* own = main_.tmrAutIt();
    if (!own || !main_.lineConnection || !main_.stationConnection) return;

    try {
        departuresDue();
        waitingTrains();
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari: %1").arg(e.text()));
    }

    if (!own->tag.isEmpty()) {
        const QStringList p = own->tag.split(QLatin1Char('|'));
        if (p.size() < 3) {
            own->tag.clear();
            return;
        }
        int c = p.at(0).toInt();
        const QString& train = p.at(1);
        const QString& route = p.at(2);
        if (c > 0) {
            --c;
            main_.setRouteAutomationPanel(c % 2 == 0 ? route : kPanelIdle, main_.panel(4).tooltip);
            own->tag = QString::number(c) + QLatin1Char('|') + train + QLatin1Char('|') + route;
            return;
        }
        // Its way taken meanwhile: the proposal lapses and comes again
        // from the queue once the way is clear (a registration started on
        // an occupied way would sit retrying, holding a route timer and,
        // towards a line, its direction request).
        if (!wayClear(route) || !avvioSicuro(train, route) || !exitClear(route)) {
            own->tag.clear();
            main_.setRouteAutomationPanel(kPanelIdle, kTooltipActive);
            return;
        }
        if (!readyToLeave(train, route)) {
            dropDeparture(train, route);
            own->tag.clear();
            main_.setRouteAutomationPanel(kPanelIdle, kTooltipActive);
            return;
        }
        if (!startOnRouteTimer(route)) return;  // no free route timer: again next tick
        trackChange(train, route);
        main_.suonerie().SuoneriaAT(true);
        own->tag.clear();
        main_.setRouteAutomationPanel(kPanelIdle, kTooltipActive);
        return;
    }

    const QStringList entries = main_.ListaAttesaAutIt.split(QLatin1Char('|'));
    for (const QString& entry : entries) {
        if (entry.isEmpty()) continue;
        const QString t = entry.section(QLatin1Char('@'), 0, 0);
        const QString r = entry.section(QLatin1Char('@'), 1);
        if (r.isEmpty()) continue;
        if (routeInProgress(r)) {
            RimuoviAutIt(t, QStringLiteral("Attesa"));
            continue;
        }
        if (TrenoEsclusoAutIt(t)) continue;
        if (!readyToLeave(t, r)) {
            dropDeparture(t, r);
            continue;
        }
        if (!wayClear(r)) continue;        // stays queued until its way is clear
        if (!avvioSicuro(t, r)) continue;  // and until the single line allows it
        if (!exitClear(r)) continue;       // and until the DM sends trains that way again
        if (!own->tag.endsWith(r)) {
            own->tag = QString::number(kProposalTicks) + QLatin1Char('|') + t + QLatin1Char('|') + r;
            main_.setRouteAutomationPanel(
                r, QStringLiteral("Automazione Itinerari (Individuato itinerario %1 per il treno %2)").arg(r, t));
        }
    }
}

void AutIt::forgetTrains(const QList<int>& trains) {
    for (int n : trains) {
        const QString t = QString::number(n);
        reported_.remove(t);
        heldForCrossing_.remove(t);
        heldForTrack_.remove(t);
    }
}

}  // namespace orv
