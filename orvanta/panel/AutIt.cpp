/*
 * Turns the movements of trains at the station into route requests. The route names are built from
 * the line and station databases: "AA-ROMAN" for an arrival, "AA-BB" for a transit and "track-BB"
 * for a departure. Each request is appended to ListaAttesaAutIt as "|train@route". tick first
 * polls for departures that are due and for trains left waiting, then counts down the route being
 * proposed. When the proposal ends, it starts a free route timer tagged with that route. Trains in
 * EsclusioniAutIt are skipped. Each problem is reported once per train, via reported_.
 */
#include "panel/AutIt.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "db/Database.h"
#include "interlocking/Stati.h"
#include "session/MainProgram.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

namespace {

const QString kPanelIdle = QStringLiteral("Aut-It");
const QString kTooltipActive = QStringLiteral("Automazione Itinerari (attivata)");

// Platform suffixes, tried in this order on the unchanged text; the last
// one that matches decides what is left.
const char* const kSuffixes[] = {"A",  "B",  "C",  "D",  "E",   "T",   "NO",   "SU",
                                 "OV", "ES", "Tr", "SUD", "EST", "NORD", "OVEST"};

// These are indexed by n / 10 and n % 10. For example, 14 gives "X" + "IV" = "XIV", and 49 gives
// "XL" + "IX".
const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};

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

QString AutIt::numeroRomano(const QString& binario) {
    // Every suffix is checked against the whole text, so a later match replaces an earlier one.
    // For "5NORD", "D" first leaves "5NOR", then "NORD" leaves "5", which gives "V". For "12A" the
    // result is "XII".
    const QString text = binario.trimmed();
    QString rest = text;
    for (const char* s : kSuffixes) {
        const QString suffix = QLatin1String(s);
        if (text.endsWith(suffix, Qt::CaseSensitive)) rest = text.left(text.size() - suffix.size());
    }
    // A text that is only a suffix, such as "A", falls back to itself and then fails the number
    // check.
    if (rest.isEmpty()) rest = text;
    bool ok = false;
    const int n = rest.toInt(&ok);
    // The tables cover two digits only, so anything outside 1 to 99 gives an empty name.
    if (!ok || n < 1 || n > 99) return {};
    return QLatin1String(kTens[n / 10]) + QLatin1String(kUnits[n % 10]);
}

// Pads to two digits, so 3 gives "03". A wider number such as 123 stays "123".
QString AutIt::dueCifre(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Drops every "|train@route" entry whose train part equals t, and keeps the leading "|" on the
// ones left. For example, "|12@01-II|34@02-III" without 12 gives "|34@02-III". Empty pieces are
// discarded.
QString AutIt::senzaTreno(const QString& list, const QString& t) {
    const QString train = t.trimmed();
    QString out;
    for (const QString& entry : list.split(QLatin1Char('|'))) {
        if (entry.isEmpty()) continue;
        if (entry.section(QLatin1Char('@'), 0, 0).trimmed() == train) continue;
        out += QLatin1Char('|') + entry;
    }
    return out;
}

int AutIt::accessoUscita(const QString& t) const {
    const auto n = numero(t);
    if (!n) return 0;
    const auto rows = main_.lineConnection->query(kRunOrder, {*n});
    QString next;
    // The loop stops one row early, so a station that is the train's last stop has no next
    // station, and the method returns 0.
    for (int r = 0; r + 1 < rows.rowCount(); ++r)
        if (rows.text(r, 1) == main_.NomeStazione) {
            next = rows.text(r + 1, 1);
            break;
        }
    if (next.isEmpty()) return 0;
    int exit = 0;
    // Only accesses whose track letter is D or U count. The last access that matches the next
    // station wins.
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
    // An empty train never counts as excluded. Each entry is compared whole after trimming.
    if (train.isEmpty()) return false;
    for (const QString& entry : main_.EsclusioniAutIt.split(QLatin1Char('|')))
        if (entry.trimmed() == train) return true;
    return false;
}

void AutIt::RimuoviAutIt(const QString& t, const QString& lista) {
    // Any other list name is ignored.
    if (lista == QLatin1String("Attesa"))
        main_.ListaAttesaAutIt = senzaTreno(main_.ListaAttesaAutIt, t);
    else if (lista == QLatin1String("Esclusione"))
        main_.EsclusioniAutIt = senzaTreno(main_.EsclusioniAutIt, t);
}

void AutIt::report(const QString& t, const QString& text) {
    // Repeated problems for the same train are neither logged nor shown again while this object
    // lives.
    if (reported_.contains(t)) return;
    reported_.insert(t);
    main_.ScriviLog(text);
    main_.MostraAvviso(text, 0);
}

void AutIt::queue(const QString& t, const QString& route) {
    // A name the station does not know would only fail at the desk.
    const auto known = main_.stationConnection->scalar(
        QStringLiteral("SELECT COUNT(*) FROM itinerari WHERE Nome = ?"), {route});
    if (known.toInt() == 0) {
        report(t, QStringLiteral("Automazione itinerari: l'itinerario %1 per il treno %2 non esiste nel PdS.")
                      .arg(route, t));
        return;
    }
    // This appends in the same "|train@route" form that senzaTreno and tick split apart.
    main_.ListaAttesaAutIt += QLatin1Char('|') + t + QLatin1Char('@') + route;
}

// -------------------------------------------------------------- requests

QString AutIt::arrivalRoute(int accesso, const QString& planned) const {
    // The track a route leads to is the last track circuit of its list.
    auto lastCdb = [](const QString& cdbs) {
        const QStringList parts = cdbs.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int c = parts.isEmpty() ? 0 : parts.last().toInt(&ok);
        return ok ? c : 0;
    };
    auto free = [this](int c) {
        // A circuit missing from CdbLibero counts as occupied. A free circuit that is blocked is
        // also refused.
        return stati_.CdbLibero.contains(c) && stati_.CdbLibero[c] && !(stati_.CdbBloccato.contains(c) && stati_.CdbBloccato[c]);
    };
    const int plannedTrack =
        lastCdb(main_.stationConnection->scalar(QStringLiteral("SELECT CDB FROM itinerari WHERE Nome = ?"), {planned}).toString());
    // The planned route stays if it is unknown (track 0) or its track is free.
    if (plannedTrack == 0 || free(plannedTrack)) return planned;
    // Otherwise the routes from the same access ("01-%" for access 1) are tried in name order. The
    // first one whose track is free and a stationing circuit wins. Failing that, the first free
    // one wins, and failing that, the planned route stays.
    const auto routes = main_.stationConnection->query(
        QStringLiteral("SELECT Nome, CDB FROM itinerari WHERE Nome LIKE ? ORDER BY Nome"),
        {dueCifre(accesso) + QStringLiteral("-%")});
    QString other;
    for (int r = 0; r < routes.rowCount(); ++r) {
        const QString name = routes.text(r, 0);
        const QString track = name.section(QLatin1Char('-'), 1);
        // Only routes to a station track (a Roman number), not transits
        // towards another access.
        if (track.isEmpty() || track.contains(QRegularExpression(QStringLiteral("[^IVXLC]")))) continue;
        const int c = lastCdb(routes.text(r, 1));
        if (c == 0 || c == plannedTrack || !free(c)) continue;
        const bool platform = main_.stationConnection
                                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE ? "
                                                          "AND Numero = ? AND Tipo_CDB LIKE ?"),
                                           {QStringLiteral("cdb%"), c, QStringLiteral("stazionamento%")})
                                  .toInt() > 0;
        if (platform) return name;
        if (other.isEmpty()) other = name;
    }
    return other.isEmpty() ? planned : other;
}

// evento is changed in place: an "Arrivo" can become "Transito", and the caller sees the change.
// The Arrivo block falls through into the Transito block, so a pass-through train gets a transit
// route in the same call.
void AutIt::RichiestaAutIt(const QString& t, QString& evento, int accesso) {
    if (TrenoEsclusoAutIt(t)) return;
    const auto n = numero(t);
    if (!n || !main_.lineConnection || !main_.stationConnection) return;

    try {
        QString route;
        if (evento == QLatin1String("Arrivo") && accesso != 0) {
            const auto row = main_.lineConnection->query(
                QStringLiteral("SELECT Binario, Orario_arrivo, Orario_partenza FROM circolazione "
                               "WHERE Numero = ? AND Stazione = ?"),
                {*n, main_.NomeStazione});
            if (row.empty()) return;
            const QVariant arr = row.at(0, 1), dep = row.at(0, 2);
            // Equal arrival and departure times mark a train that does not stop.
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
                // The planned name is the access and the track in Roman numerals, for example
                // "01-XII" for access 1 and track "12A".
                route = arrivalRoute(accesso, dueCifre(accesso) + QLatin1Char('-') + roman);
            }
        }
        if (evento == QLatin1String("Transito") && accesso != 0) {
            const int exit = accessoUscita(t);
            if (exit == 0) {
                report(t, QStringLiteral("Automazione itinerari: il treno %1 non ha un accesso di uscita dopo %2.")
                              .arg(t, main_.NomeStazione));
                return;
            }
            // For example, access 1 and exit 3 give "01-03".
            route = dueCifre(accesso) + QLatin1Char('-') + dueCifre(exit);
        }
        if (evento == QLatin1String("Partenza")) {
            const auto pos = main_.lineConnection->query(
                QStringLiteral("SELECT Posizione2 FROM generalita_treni WHERE Numero = ?"), {*n});
            if (pos.empty()) return;
            // The train's first track circuit is the first token of Posizione2, cut at any space
            // or "|".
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
            // The track is the part of the first route's name after "-", so "01-IV" and exit 3
            // give "IV-03".
            const QString platform = ending.text(0, 0).section(QLatin1Char('-'), 1, 1);
            const int exit = accessoUscita(t);
            if (exit == 0) {
                report(t, QStringLiteral("Automazione itinerari: il treno %1 non ha un accesso di uscita dopo %2.")
                              .arg(t, main_.NomeStazione));
                return;
            }
            route = platform + QLatin1Char('-') + dueCifre(exit);
        }
        if (!route.isEmpty()) queue(t, route);
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari, treno %1: %2").arg(t, e.text()));
    }
}

// ------------------------------------------------------------------ tick

void AutIt::departuresDue() {
    const std::int32_t now = main_.OraSimulazione;
    if (!departuresSeen_) {
        // On the first call, the last second is set to one second back, so the first window is a
        // single second wide.
        lastDepartureSecond_ = now - 1;
        departuresSeen_ = true;
    }
    if (now <= lastDepartureSecond_) return;  // same second, or the clock went back
    // The window is (last + 30, now + 30]. For example, last 100 and now 105 ask for departures in
    // (130, 135]. So each departure time is asked for once, 30 seconds ahead.
    const std::int32_t from = lastDepartureSecond_ + 30;
    lastDepartureSecond_ = now;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT circolazione.Numero, Binario FROM circolazione INNER JOIN generalita_treni "
                       "ON circolazione.Numero = generalita_treni.Numero "
                       "WHERE Posizione1 = ? AND Stazione = ? AND Stato LIKE ? "
                       "AND Orario_partenza > ? AND Orario_partenza <= ?"),
        {QStringLiteral("PdS|") + main_.NomeStazione, main_.NomeStazione, QStringLiteral("2%"), from, now + 30});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString t = rows.text(r, 0);
        QString evento = QStringLiteral("Partenza");
        // The access is 0 because a departure needs none. The exit is found by accessoUscita.
        RichiestaAutIt(t, evento, 0);
        // The voice callback runs only if both callbacks are set and VerificaAs returns true.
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
    // Runs at most once every kWaitingCheckSeconds. A first call, or a clock that went back, runs
    // at once.
    if (lastWaitingCheck_ != 0 && now - lastWaitingCheck_ < kWaitingCheckSeconds && now >= lastWaitingCheck_) return;
    lastWaitingCheck_ = now;
    const auto rows = main_.lineConnection->query(
        QStringLiteral("SELECT generalita_treni.Numero, Posizione2, Orario_partenza FROM generalita_treni "
                       "LEFT JOIN circolazione ON circolazione.Numero = generalita_treni.Numero AND Stazione = ? "
                       "WHERE Posizione1 = ? AND Stato LIKE ?"),
        {main_.NomeStazione, QStringLiteral("PdS|") + main_.NomeStazione, QStringLiteral("10 %")});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString t = rows.text(r, 0);
        // A train already queued, or the one currently proposed (tag "count|train|route"), is not
        // asked for again.
        if (main_.ListaAttesaAutIt.contains(QLatin1Char('|') + t + QLatin1Char('@'))) continue;
        if (main_.tmrAutIt() && main_.tmrAutIt()->tag.section(QLatin1Char('|'), 1, 1) == t) continue;
        const QString head = rows.text(r, 1).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
        int access = 0;
        // The last access whose circuit equals the train's head circuit wins.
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
        // Timer tags hold "I  route", so the search starts at position 1. The comparison ignores
        // case.
        if (timer && timer->tag.indexOf(route, 1, Qt::CaseInsensitive) >= 0) return true;
    }
    return false;
}

bool AutIt::startOnRouteTimer(const QString& route) {
    for (int i = stati_.tmrRegItin.lbound(); i <= stati_.tmrRegItin.ubound(); ++i) {
        SimTimer* timer = stati_.tmrRegItin[i];
        // A usable timer is one that is stopped and has an empty tag.
        if (!timer || timer->enabled() || !timer->tag.isEmpty()) continue;
        timer->tag = QStringLiteral("I  ") + route;
        // The interval is 500 ms plus 500 times main_.random().next().
        timer->setInterval(vb::CLng(500 + main_.random().next() * 500));
        timer->start();
        return true;
    }
    return false;
}

void AutIt::tick() {
    SimTimer* own = main_.tmrAutIt();
    if (!own || !main_.lineConnection || !main_.stationConnection) return;

    // The polls may append to ListaAttesaAutIt before the queue is read below in this same tick.
    try {
        departuresDue();
        waitingTrains();
    } catch (const db::DbError& e) {
        main_.ScriviLog(QStringLiteral("Automazione itinerari: %1").arg(e.text()));
    }

    if (!own->tag.isEmpty()) {
        const QStringList p = own->tag.split(QLatin1Char('|'));
        // A malformed tag is cleared, so the next tick can choose again.
        if (p.size() < 3) {
            own->tag.clear();
            return;
        }
        int c = p.at(0).toInt();
        const QString& train = p.at(1);
        const QString& route = p.at(2);
        if (c > 0) {
            --c;
            // Each tick counts down one step and alternates the panel between the route and
            // "Aut-It", so the proposed route blinks.
            main_.setRouteAutomationPanel(c % 2 == 0 ? route : kPanelIdle, main_.panel(4).tooltip);
            own->tag = QString::number(c) + QLatin1Char('|') + train + QLatin1Char('|') + route;
            return;
        }
        if (!startOnRouteTimer(route)) return;  // no free route timer: again next tick
        main_.suonerie().SuoneriaAT(true);
        own->tag.clear();
        // The panel goes back to idle and shows the activated tooltip.
        main_.setRouteAutomationPanel(kPanelIdle, kTooltipActive);
        return;
    }

    const QStringList entries = main_.ListaAttesaAutIt.split(QLatin1Char('|'));
    for (const QString& entry : entries) {
        if (entry.isEmpty()) continue;
        const QString t = entry.section(QLatin1Char('@'), 0, 0);
        const QString r = entry.section(QLatin1Char('@'), 1);
        if (r.isEmpty()) continue;
        // A route that a timer is already setting leaves the queue.
        if (routeInProgress(r)) {
            RimuoviAutIt(t, QStringLiteral("Attesa"));
            continue;
        }
        if (TrenoEsclusoAutIt(t)) continue;
        // Each eligible entry overwrites the tag, so the last one in the list is the one proposed.
        // The next tick starts counting it down.
        if (!own->tag.endsWith(r)) {
            own->tag = QString::number(kProposalTicks) + QLatin1Char('|') + t + QLatin1Char('|') + r;
            main_.setRouteAutomationPanel(
                r, QStringLiteral("Automazione Itinerari (Individuato itinerario %1 per il treno %2)").arg(r, t));
        }
    }
}

}  // namespace orv
