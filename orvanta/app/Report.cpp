/*
 * Builds the run report from what the telephone and the line database show. PhoneWatch::poll
 * copies the calls received since its last poll and pairs each new answer with a call.
 * TrainWatch::poll records each train's changes of place and state as compact events, with their
 * texts interned in texts_, and flags for the current run. started and runsPrepared keep a
 * snapshot of the timetable at this station, the runs that ended, and the cancelled or skipped
 * runs. trains and riepilogo turn all this into JSON, riepilogo giving each run due within a time
 * window an outcome.
 */
#include "app/Report.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

#include "corvel/cmdl1.h"
#include "operator/Telephone.h"

namespace orv {

// received_ and answered_ count how far each list was read, so each call and each answer is taken
// once; both lists are read by index from where the last poll stopped.
void PhoneWatch::poll(const Telephone& phone, const QString& time) {
    const auto& received = phone.received();
    for (; received_ < received.size(); ++received_) {
        const PhoneMessage& m = received[received_];
        calls_.append(QJsonObject{{QStringLiteral("ora"), time},
                                  {QStringLiteral("chiamante"), m.Chiamante},
                                  {QStringLiteral("testo"), m.Testo},
                                  {QStringLiteral("tipo"), m.Tipo_messaggio},
                                  {QStringLiteral("risposta"), QJsonValue::Null}});
    }
    // The telephone answers its calls in the order they came: an answer
    // belongs to the oldest unanswered call with its words.
    const auto& answers = phone.answers();
    for (; answered_ < answers.size(); ++answered_) {
        const Telephone::Answered& a = answers[answered_];
        for (int i = 0; i < calls_.size(); ++i) {
            QJsonObject c = calls_.at(i).toObject();
            const bool same = c.value(QStringLiteral("chiamante")) == a.message.Chiamante &&
                              c.value(QStringLiteral("testo")) == a.message.Testo &&
                              c.value(QStringLiteral("tipo")) == a.message.Tipo_messaggio;
            // An answer with no unanswered call of the same caller, text and type is dropped,
            // since answered_ moves past it all the same.
            if (!same || !c.value(QStringLiteral("risposta")).isNull()) continue;
            c.insert(QStringLiteral("risposta"), a.risposta);
            c.insert(QStringLiteral("ora_risposta"), time);
            calls_.replace(i, c);
            break;
        }
    }
}

TrainWatch::Place TrainWatch::placeOf(const QString& posizione1, const QString& posizione2, const QString& stato) {
    Place p;
    p.posizione1 = posizione1;
    // E.g. Posizione2 "12|13 x" gives testa "12": the first '|' field of the first word.
    p.testa = posizione2.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
    p.stato = stato.trimmed().section(QLatin1Char(' '), 0, 0);
    return p;
}

namespace {
QJsonObject placeJson(const TrainWatch::Place& p) {
    return QJsonObject{{QStringLiteral("posizione1"), p.posizione1},
                       {QStringLiteral("testa"), p.testa},
                       {QStringLiteral("stato"), p.stato}};
}
}  // namespace

quint16 TrainWatch::textIndex(const QString& text) {
    const auto it = textIndex_.constFind(text);
    if (it != textIndex_.constEnd()) return *it;
    // Places and state codes are few; beyond the index's range the last
    // slot would be shared, which a station never comes near.
    const auto i = static_cast<quint16>(std::min<size_t>(texts_.size(), 0xFFFF));
    // Once 0xFFFF texts are held, a new text gets index 0xFFFF and is not stored, so eventJson
    // later reads it back as an empty string.
    if (texts_.size() < 0xFFFF) {
        texts_.push_back(text);
        textIndex_.insert(text, i);
    }
    return i;
}

TrainWatch::Event TrainWatch::eventOf(const Place& p, const QString& time) {
    Event e{};
    // "hh:mm:ss" as seconds; any other text kept as it is.
    auto two = [&time](int at) {
        // Called only when the text has 8 characters, so at + 1 is always in range.
        const QChar a = time[at], b = time[at + 1];
        return a.isDigit() && b.isDigit() ? a.digitValue() * 10 + b.digitValue() : -1;
    };
    const bool clock = time.size() == 8 && time[2] == QLatin1Char(':') && time[5] == QLatin1Char(':');
    const int h = clock ? two(0) : -1, m = clock ? two(3) : -1, sec = clock ? two(6) : -1;
    // E.g. "07:05:09" gives 7·3600 + 5·60 + 9 = 25509. Any other text, such as one interned at
    // index 3, is kept as −1 − 3 = −4, so negative times never clash with clock times and
    // eventJson can tell them apart.
    if (h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60) e.time = h * 3600 + m * 60 + sec;
    else e.time = -1 - static_cast<qint32>(textIndex(time));
    e.posizione1 = textIndex(p.posizione1);
    e.testa = textIndex(p.testa);
    e.stato = textIndex(p.stato);
    return e;
}

QJsonObject TrainWatch::eventJson(const Event& e) const {
    auto text = [this](size_t i) { return i < texts_.size() ? texts_[i] : QString(); };
    // Reverses eventOf: a non-negative time is printed as hh:mm:ss, a negative one is looked up
    // again at index −1 − time.
    const QString time = e.time >= 0 ? QString::asprintf("%02d:%02d:%02d", e.time / 3600, e.time / 60 % 60, e.time % 60)
                                     : text(static_cast<size_t>(-1 - e.time));
    return QJsonObject{{QStringLiteral("posizione1"), text(e.posizione1)},
                       {QStringLiteral("testa"), text(e.testa)},
                       {QStringLiteral("stato"), text(e.stato)},
                       {QStringLiteral("ora"), time}};
}

void TrainWatch::poll(const db::ConnectionPtr& line, const QString& time) {
    // first is true only on the first poll; trains seen then were there from the start and get no
    // event.
    const bool first = polls_++ == 0;
    // A reader bound to another connection is replaced, so a new line connection starts its change
    // tracking afresh.
    if (!rows_ || rows_->connection() != line) rows_ = trainrows::reader(line);
    // Only a train whose row changed since the last poll can have moved.
    if (!rows_->refresh()) return;
    std::vector<const db::TableReader::Row*> changed;
    // A whole read offers every row; otherwise only the ids reported changed, skipping those whose
    // row can no longer be found.
    if (rows_->wholeRead()) {
        for (const auto& [key, row] : rows_->rows()) changed.push_back(&row);
    } else {
        for (qint64 id : rows_->changed())
            if (const auto* row = rows_->row(id)) changed.push_back(row);
    }
    for (const db::TableReader::Row* row : changed) {
        const int numero = static_cast<int>(db::integerOf((*row)[trainrows::Numero]));
        const Place p = placeOf(db::textOf((*row)[trainrows::Posizione1]), db::textOf((*row)[trainrows::Posizione2]),
                                db::textOf((*row)[trainrows::Stato]));
        auto it = trains_.find(numero);
        if (it != trains_.end()) {
            RunSeen& seen = it->second.run;
            // Run flags are updated only for trains already known. left needs the train first in
            // the station, then with Posizione1 exactly "L"; rescued is set by any state other
            // than "30" after a "30".
            const bool here = p.posizione1.startsWith(QLatin1String("PdS|"));
            if (here) seen.inStation = true;
            else if (seen.inStation && p.posizione1 == QLatin1String("L")) seen.left = true;
            if (p.stato == QLatin1String("30")) seen.failed = true;
            else if (seen.failed) seen.rescued = true;
        }
        if (it == trains_.end()) {
            Seen s;
            s.start = s.last = p;
            // A train first met after the first poll has an empty start, and its first place is
            // its first event.
            if (!first) {
                // A train that appeared during the run (an extraordinary one).
                s.start = Place{};
                s.events.push_back(eventOf(p, time));
            }
            trains_.emplace(numero, std::move(s));
            continue;
        }
        // A row change that leaves position, head and state as they were adds no event.
        if (it->second.last == p) continue;
        it->second.last = p;
        it->second.events.push_back(eventOf(p, time));
    }
}

QJsonArray TrainWatch::trains(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station,
                              std::int32_t now) const {
    auto timeText = [&](const QVariant& v) -> QJsonValue {
        // A null or empty time comes out as JSON null rather than a converted zero.
        if (v.isNull() || v.toString().isEmpty()) return QJsonValue::Null;
        return lib.UnMkTime(static_cast<std::int32_t>(v.toLongLong())).toString(QStringLiteral("HH:mm:ss"));
    };
    QJsonArray out;
    for (const auto& [numero, s] : trains_) {
        // Trains that never changed after they were first seen are left out of the list.
        if (s.events.empty()) continue;
        QJsonObject t;
        t.insert(QStringLiteral("numero"), numero);
        t.insert(QStringLiteral("inizio"), placeJson(s.start));
        QJsonArray events;
        for (const Event& e : s.events) events.append(eventJson(e));
        t.insert(QStringLiteral("eventi"), events);
        const auto c =
            line->query(QStringLiteral("SELECT Orario_arrivo, Orario_partenza, Effettivo_arrivo, "
                                       "Effettiva_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                        {numero, station});
        // A train with no circolazione row for this station gets no timetable times and no delay.
        if (!c.empty()) {
            t.insert(QStringLiteral("orario_arrivo"), timeText(c.at(0, 0)));
            t.insert(QStringLiteral("orario_partenza"), timeText(c.at(0, 1)));
            t.insert(QStringLiteral("effettivo_arrivo"), timeText(c.at(0, 2)));
            t.insert(QStringLiteral("effettiva_partenza"), timeText(c.at(0, 3)));
            QString delay;
            try {
                delay = lib.RicavaRitardo(numero, now);
            } catch (const std::exception&) {
                delay = QStringLiteral("--");
            }
            t.insert(QStringLiteral("ritardo"), delay);
        }
        out.append(t);
    }
    return out;
}

void TrainWatch::snapshot(const db::ConnectionPtr& line, const QString& station) {
    planned_.clear();
    // Rows are ordered by train and, within a train, the row with no arrival first, then by
    // arrival, so each train's first row is where it starts.
    const auto run = line->query(QStringLiteral(
        "SELECT Numero, Stazione, Orario_arrivo, Orario_partenza, Binario FROM circolazione ORDER BY Numero, "
        "CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo"));
    std::optional<qint64> origin;
    for (int r = 0; r < run.rowCount(); ++r) {
        const int numero = static_cast<int>(run.integer(r, 0));
        const bool first = r == 0 || run.integer(r - 1, 0) != numero;
        if (first)
            origin = run.at(r, 2).isNull() && !run.at(r, 3).isNull() ? std::optional<qint64>(run.integer(r, 3))
                                                                     : std::nullopt;
        if (run.text(r, 1) != station) continue;
        Planned p;
        p.arr = run.at(r, 2);
        p.dep = run.at(r, 3);
        p.binario = run.text(r, 4);
        // Where it comes from: the station before this one, or (starting
        // here) its platform.
        p.from = first ? QStringLiteral("binario|") + p.binario : run.text(r - 1, 1);
        p.originDep = origin;
        // Keyed by number: a second row of the same train at this station replaces the first.
        planned_.insert(numero, p);
    }
}

void TrainWatch::started(const db::ConnectionPtr& line, const QString& station, std::int32_t midnight,
                         const QStringList& callTexts) {
    snapshot(line, station);
    // A call text starting "Oggi il treno N " or "Domani il treno N " names train N; with a known
    // origin departure it is listed cancelled for today or tomorrow.
    static const QRegularExpression cancelled(QStringLiteral("^(Oggi|Domani) il treno (\\d+) "));
    for (const QString& t : callTexts) {
        const auto m = cancelled.match(t);
        if (!m.hasMatch()) continue;
        const int numero = m.captured(2).toInt();
        const auto it = planned_.constFind(numero);
        if (it == planned_.constEnd() || !it->originDep) continue;
        const qint64 day = midnight + (m.captured(1) == QLatin1String("Domani") ? 86400 : 0);
        // tod is the origin departure's time of day, made non-negative: −3600 gives 82800. Added
        // to midnight, plus 86400 for "Domani", it gives the cancelled run's departure.
        const qint64 tod = ((*it->originDep % 86400) + 86400) % 86400;
        cancelled_.push_back({numero, static_cast<std::int32_t>(day + tod), false});
    }
}

void TrainWatch::runsPrepared(const corvel::NextRuns& runs, const db::ConnectionPtr& line, const QString& station) {
    for (const corvel::NextRun& r : runs.prepared) {
        // operator[] creates an entry for a train never polled. The ending run's flags are saved
        // with its plan as an ended run, then cleared so the next run is judged on its own.
        auto& seen = trains_[r.numero];
        const auto it = planned_.constFind(r.numero);
        if (it != planned_.constEnd()) ended_.push_back({r.numero, *it, seen.run});
        seen.run = RunSeen{};
    }
    cancelled_.insert(cancelled_.end(), runs.cancelled.begin(), runs.cancelled.end());
    givenUp_.insert(givenUp_.end(), runs.skipped.begin(), runs.skipped.end());
    // Skipped runs alone leave the snapshot as it was.
    if (runs.prepared.empty() && runs.cancelled.empty()) return;  // the timetable is as it was
    snapshot(line, station);
}

QJsonObject TrainWatch::riepilogo(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station,
                                  std::int32_t from, std::int32_t to) const {
    auto timeText = [&](qint64 v) {
        return lib.UnMkTime(static_cast<std::int32_t>(v)).toString(QStringLiteral("HH:mm:ss"));
    };
    auto dateText = [&](qint64 v) {
        return lib.UnMkTime(static_cast<std::int32_t>(v)).toString(QStringLiteral("yyyy-MM-dd"));
    };
    // Every run due here: those re-timed away as they ended, the current
    // ones as the line database holds them now, and the cancelled ones.
    struct Due {
        int numero = 0;
        QVariant arr, dep, expArr, expDep;
        QString from;
        bool here = false;  // in the station now
        bool cancelled = false;
        bool givenUp = false;
        RunSeen seen;
        bool known = false;  // watched by the polls
        // The time the run is due here; −1 when it has neither arrival nor departure, which keeps
        // it out of any window starting at 0 or later.
        qint64 due = 0;
        bool reached = false;
    };
    std::vector<Due> dues;
    // Ended runs keep the flags seen up to their end; they have no effective times and are never
    // counted as in the station now.
    for (const EndedRun& e : ended_) {
        Due d;
        d.numero = e.numero;
        d.arr = e.planned.arr;
        d.dep = e.planned.dep;
        d.from = e.planned.from;
        d.seen = e.seen;
        d.known = true;
        dues.push_back(d);
    }
    const auto rs = line->query(
        QStringLiteral(
            "SELECT circolazione.Numero, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza, "
            "Posizione1 FROM circolazione INNER JOIN generalita_treni ON generalita_treni.Numero = "
            "circolazione.Numero WHERE Stazione = ? ORDER BY circolazione.Numero"),
        {station});
    for (int r = 0; r < rs.rowCount(); ++r) {
        Due d;
        d.numero = static_cast<int>(rs.integer(r, 0));
        d.arr = rs.at(r, 1);
        d.dep = rs.at(r, 2);
        d.expArr = rs.at(r, 3);
        d.expDep = rs.at(r, 4);
        d.here = rs.text(r, 5).startsWith(QLatin1String("PdS|"));
        // The origin comes from the last snapshot; a train missing from it gets an empty from and
        // can never be counted lost.
        d.from = planned_.value(d.numero).from;
        const auto it = trains_.find(d.numero);
        if (it != trains_.end()) {
            d.seen = it->second.run;
            d.known = true;
        }
        dues.push_back(d);
    }
    // A run that did not take place is due here as its run's times say,
    // moved onto its own day.
    for (const auto* runs : {&cancelled_, &givenUp_})
        for (const corvel::NextRun& c : *runs) {
            const auto it = planned_.constFind(c.numero);
            if (it == planned_.constEnd() || !it->originDep) continue;
            const QVariant& at = it->arr.isNull() ? it->dep : it->arr;
            if (at.isNull()) continue;
            Due d;
            d.numero = c.numero;
            d.arr = d.dep = QVariant();
            // The offset from the origin departure to the time here is moved onto the cancelled
            // run's departure: origin 36000, here 39600, run leaving at 90000 gives 93600.
            d.due = c.partenza + (at.toLongLong() - *it->originDep);
            d.cancelled = runs == &cancelled_;
            d.givenUp = runs == &givenUp_;
            d.from = it->from;
            dues.push_back(d);
        }
    for (Due& d : dues) {
        if (!d.cancelled) {
            // Given-up runs keep the due time computed above; cancelled ones skip this block as
            // well.
            if (d.givenUp) continue;
            if (d.arr.isNull() && d.dep.isNull()) d.due = -1;
            else d.due = d.arr.isNull() ? d.dep.toLongLong() : d.arr.toLongLong();
        }
        d.reached = d.seen.inStation || d.here;
    }
    // A train not seen here although a train due after it from the same
    // neighbour already came has been skipped: lost. One that is only held
    // up behind the trains before it is still on its way.
    auto overtaken = [&](const Due& me) {
        // Lost needs a later train from the same neighbour that did reach the station.
        if (me.from.isEmpty()) return false;
        for (const Due& d : dues)
            if (&d != &me && d.reached && d.due > me.due && d.from == me.from) return true;
        return false;
    };
    // Sorted by due time, then by number, so the list and each day come out in time order;
    // stable_sort keeps equal entries in the order built.
    std::stable_sort(dues.begin(), dues.end(),
                     [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.numero < b.numero; });
    static const char* const kinds[] = {"passato",   "partito",    "arrivato", "in_stazione",
                                        "soppresso", "in_viaggio", "perso",    "non_effettuato"};
    struct Counts {
        QHash<QString, int> n;
        int listed = 0, failed = 0, rescued = 0;
        QJsonObject json() const {
            QJsonObject c;
            // A kind never met is written as 0, so every count object has all eight kinds.
            for (const char* k : kinds) c.insert(QLatin1String(k), n.value(QLatin1String(k)));
            c.insert(QStringLiteral("guasti"), failed);
            c.insert(QStringLiteral("guasti_soccorsi"), rescued);
            return c;
        }
    };
    Counts all;
    // Keyed by "yyyy-MM-dd", so the map's text order is also date order.
    std::map<QString, Counts> byDay;
    QJsonArray list;
    for (const Due& d : dues) {
        // The window is inclusive at both ends.
        if (d.due < from || d.due > to) continue;
        // Equal arrival and departure times mark a run that passes without stopping.
        const bool transit = !d.arr.isNull() && !d.dep.isNull() && d.arr.toLongLong() == d.dep.toLongLong();
        QString esito;
        if (d.cancelled) {
            esito = QStringLiteral("soppresso");
        } else if (d.givenUp) {
            esito = QStringLiteral("non_effettuato");
        } else if (d.seen.inStation && (d.seen.left || !d.here)) {
            esito = transit          ? QStringLiteral("passato")
                    : d.dep.isNull() ? QStringLiteral("arrivato")
                                     : QStringLiteral("partito");
        } else if (d.here || d.seen.inStation) {
            esito = d.dep.isNull() ? QStringLiteral("arrivato") : QStringLiteral("in_stazione");
        } else {
            const qint64 expected = !d.expArr.isNull()   ? d.expArr.toLongLong()
                                    : !d.expDep.isNull() ? d.expDep.toLongLong()
                                                         : d.due;
            // Late when the expected time, effective arrival first, then effective departure, then
            // due, plus kPersoDopo is still before the window's end.
            const bool late = expected + kPersoDopo < to;
            esito = late && overtaken(d) ? QStringLiteral("perso") : QStringLiteral("in_viaggio");
        }
        const QString day = dateText(d.due);
        Counts& c = byDay[day];
        for (Counts* k : {&all, &c}) {
            k->n[esito] += 1;
            k->listed += 1;
        }
        QJsonObject t{{QStringLiteral("numero"), d.numero},
                      {QStringLiteral("data"), day},
                      {QStringLiteral("ora"), timeText(d.due)},
                      {QStringLiteral("esito"), esito}};
        // Failures are counted per listed run, and rescued ones only among those, so
        // guasti_soccorsi never exceeds guasti.
        if (d.seen.failed) {
            for (Counts* k : {&all, &c}) k->failed += 1;
            t.insert(QStringLiteral("guasto"), true);
            t.insert(QStringLiteral("soccorso"), d.seen.rescued);
            if (d.seen.rescued)
                for (Counts* k : {&all, &c}) k->rescued += 1;
        }
        list.append(t);
    }
    QJsonArray days;
    for (const auto& [day, c] : byDay)
        days.append(QJsonObject{{QStringLiteral("data"), day},
                                {QStringLiteral("treni_previsti"), c.listed},
                                {QStringLiteral("conteggi"), c.json()},
                                {QStringLiteral("persi"), c.n.value(QStringLiteral("perso"))}});
    return QJsonObject{{QStringLiteral("treni_previsti"), list.size()},
                       {QStringLiteral("conteggi"), all.json()},
                       {QStringLiteral("persi"), all.n.value(QStringLiteral("perso"))},
                       {QStringLiteral("giorni"), days},
                       {QStringLiteral("treni"), list}};
}

}  // namespace orv
