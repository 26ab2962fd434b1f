// The timetable initialisation: turns the line database left by an earlier
// session into the traffic of the simulated day. Which trains run today and
// in the first hours of tomorrow, which are cancelled or get priority, every
// running train re-based onto the simulated day with expected times drawn
// around the planned ones, and the trains standing in the station at the
// start placed on its platforms.
//
// The whole line is read into memory once, worked out here and written back
// with prepared statements inside one transaction: a failure leaves the day
// as it was.
#include "corvel/SeenLists.h"
#include "corvel/ServiceDays.h"
#include "corvel/cmdl1.h"
#include "util/Random.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "PreparedStatement.h"
#include "RunOrder.h"

using corvel::detail::PreparedStatement;
using corvel::detail::sameStation;
using corvel::detail::timeOf;
using orv::db::Params;

namespace corvel {

namespace {

constexpr qint64 kWeek = 604800;
constexpr qint64 kDay = 86400;

struct RunRow {
    qint64 train = 0;
    QString station;
    std::optional<qint64> plannedArr, plannedDep, expectedArr, expectedDep;
    qint64 dwell = 0;
    qint64 recovery = 0;
    QString platform;  // Binario
    bool dirty = false;
};

struct Train {
    qint64 number = 0;
    QVariant giorni;
    qint64 length = 0;
    QVariant maxSpeed;
    int firstRow = 0;  // its rows in running order: [firstRow, endRow)
    int endRow = 0;
    // The running state written back when `reset` is set.
    bool reset = false;
    bool priority = false;
    QString cause;
    bool stopped = false;  // Velocita 0 rather than Velocita_max
    QString pos1, pos2, state;
    bool senso = true;  // placed on a platform: facing its way out
    QString placeNow;   // Posizione1 and the state code when loaded
    QString stateNow;
};

qint64 timeOfDay(qint64 stamp) { return ((stamp % kDay) + kDay) % kDay; }

QVariant timeValue(const std::optional<qint64>& t) {
    return t ? QVariant(static_cast<qlonglong>(*t)) : QVariant(QMetaType(QMetaType::LongLong));
}

double Int(double x) { return std::floor(x); }

}  // namespace

// Friend of cmdl1: draws through the object's generator and reseeds the way
// its other services do.
class TimetableInitialiser {
public:
    TimetableInitialiser(cmdl1& lib, qint64 start, qint64 midnight, const std::function<void(int)>& progress)
        : lib_(lib), S_(start), M_(midnight), progress_(progress) {
        Q_ = lib.Global_ProbabilitaSoppressione;
        P_ = lib.Global_Puntualita;
        station_ = lib.Nome_PdS;
    }

    void run() {
        report(0);
        Transaction tx(lib_.lineConnection() ? lib_.lineConnection() : throwNotConnected());

        load();
        report(10);
        weekShift();
        // Every train starts the day on the line, before entering it.
        lib_.DLLCN2().exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ?"),
                           {QStringLiteral("L"), QStringLiteral("S"), QStringLiteral("0")});

        const QDate today = lib_.UnMkTime(static_cast<std::int32_t>(S_)).date();
        const ServiceDay todayDesc = serviceDay(today);
        const ServiceDay tomorrowDesc = serviceDay(today.addDays(1));

        const int n = static_cast<int>(trains_.size());
        for (int i = 0; i < n; ++i) {
            const QString g = trains_[i].giorni.isNull() ? QString() : trains_[i].giorni.toString();
            if (!trains_[i].giorni.isNull() && runsOn(g, todayDesc)) today_(trains_[i]);
            if (i % 256 == 0) report(10 + 40 * i / std::max(1, n));
        }
        for (int i = 0; i < n; ++i) {
            const QString g = trains_[i].giorni.isNull() ? QString() : trains_[i].giorni.toString();
            if (!trains_[i].giorni.isNull() && runsOn(g, tomorrowDesc)) tomorrow_(trains_[i]);
            if (i % 256 == 0) report(50 + 15 * i / std::max(1, n));
        }
        for (Train& t : trains_)
            if (!t.giorni.isNull() && t.giorni.toString().isEmpty()) extraordinary(t);
        report(70);
        placeStartingTrains();

        write();
        tx.commit();
        report(100);
    }

    std::vector<std::pair<QString, QString>> messages;

    // ------------------------------------------------- later days of a session

    NextRuns nextRuns(qint64 from, qint64 to, qint64 now) {
        NextRuns out;
        Transaction tx(lib_.lineConnection() ? lib_.lineConnection() : throwNotConnected());
        load();
        const QDate today = lib_.UnMkTime(static_cast<std::int32_t>(now)).date();
        const qint64 firstMidnight = from - timeOfDay(from);
        for (Train& t : trains_) {
            if (t.giorni.isNull()) continue;
            const auto o = anchor(t);
            if (!o) continue;
            // The one day of the window on which the train leaves its origin.
            qint64 n = firstMidnight + timeOfDay(*o);
            if (n < from) n += kDay;
            if (n >= to) continue;
            const QDate day = lib_.UnMkTime(static_cast<std::int32_t>(n)).date();
            const bool extra = t.giorni.toString().isEmpty();
            if (!extra && !runsOn(t.giorni.toString(), serviceDay(day))) continue;
            const NextRun run{static_cast<std::int32_t>(t.number), static_cast<std::int32_t>(n), extra};
            const qint64 dayStart = n - timeOfDay(n);
            if (extra) {
                if (!drawnOneInQ()) continue;
                // Told on its day: the text says "today".
                out.messages.push_back({static_cast<std::int32_t>(std::max(now, dayStart)),
                                        QStringLiteral("Dirigente centrale"),
                                        QStringLiteral("Oggi effettualsi treno straodrinario %1.").arg(t.number)});
            } else if (drawnOneInQ()) {
                const bool sameDay = day == today;
                out.messages.push_back({static_cast<std::int32_t>(sameDay ? now : std::max(now, dayStart - kDay)),
                                        QStringLiteral("Dirigente centrale"),
                                        (sameDay ? QStringLiteral("Oggi il treno %1 è soppresso.")
                                                 : QStringLiteral("Domani il treno %1 è soppresso."))
                                            .arg(t.number)});
                out.cancelled.push_back(run);
                continue;
            }
            prepareRun(t, run, now, out);
        }
        write();
        tx.commit();
        return out;
    }

    NextRuns waitingRuns(const std::vector<NextRun>& waiting, qint64 now) {
        NextRuns out;
        Transaction tx(lib_.lineConnection() ? lib_.lineConnection() : throwNotConnected());
        std::vector<qint64> numbers;
        for (const NextRun& r : waiting) numbers.push_back(r.numero);
        load(numbers);
        for (const NextRun& r : waiting) {
            const auto it =
                std::find_if(trains_.begin(), trains_.end(), [&](const Train& t) { return t.number == r.numero; });
            if (it == trains_.end() || r.partenza <= now) {
                // Given up: the run that did not take place has ended, and
                // the next one does not wait for it.
                lib_.seenLists().closeRun(r.numero);
                out.skipped.push_back(r);
                continue;
            }
            prepareRun(*it, r, now, out);
        }
        write();
        tx.commit();
        return out;
    }

private:
    // The train's current run is over: it is back on the line, running, every
    // time of its run has passed, and a run through this station in this
    // session was seen here (registered at a platform, or left for the line),
    // or was given up.
    bool runEnded(const Train& t, qint64 now) {
        if (t.placeNow != QLatin1String("L") || t.stateNow != QLatin1String("0")) return false;
        bool dueHere = false;
        for (int r = t.firstRow; r < t.endRow; ++r) {
            const RunRow& w = rows_[r];
            for (const auto& v : {w.plannedArr, w.plannedDep, w.expectedArr, w.expectedDep})
                if (v && *v >= now) return false;
            // A train starting here that is back on the line has left (a
            // departure on the DM's hand signal is not registered).
            if (here(w) && w.plannedArr && *w.plannedArr >= lib_.StartTime) dueHere = true;
            if (here(w) && !w.plannedArr && w.plannedDep && *w.plannedDep >= lib_.StartTime) dueHere = false;
        }
        if (!dueHere) return true;
        const auto n = static_cast<std::int32_t>(t.number);
        return lib_.seenLists().runClosed(n) || lib_.CercaListaTreni(n, QStringLiteral("Arrivo")) ||
               lib_.CercaListaTreni(n, QStringLiteral("Partenza"));
    }

    void prepareRun(Train& t, const NextRun& run, qint64 now, NextRuns& out) {
        if (!runEnded(t, now)) {
            out.waiting.push_back(run);
            return;
        }
        resetRunning(t);
        const size_t before = messages.size();
        priorityDraw(t);
        for (size_t i = before; i < messages.size(); ++i)
            out.messages.push_back({static_cast<std::int32_t>(now), messages[i].first, messages[i].second});
        messages.resize(before);
        walkPlain(
            t, run.partenza, [](qint64) { return true; }, false);
        out.prepared.push_back(run);
    }

private:
    using Transaction = orv::db::Transaction;

    static orv::db::ConnectionPtr throwNotConnected() {
        throw orv::db::DbError(QStringLiteral("line database not connected"));
    }

    void report(int percent) {
        if (!progress_ || percent == lastPercent_) return;
        lastPercent_ = percent;
        progress_(percent);
    }

    double draw() { return lib_.random_->next(); }
    void reseed() { lib_.Randomize(); }
    bool here(const RunRow& r) const { return sameStation(r.station, station_); }

    // One train in Q is drawn: cancelled for a regular train, running for an
    // extraordinary one.
    bool drawnOneInQ() {
        reseed();
        return Int(draw() * Q_) == Int(Q_ / 2.0);
    }

    // --------------------------------------------------------------- loading

    // The whole line, or only the given trains.
    void load(const std::vector<qint64>& only = {}) {
        QString where;
        Params params;
        if (!only.empty()) {
            where = QStringLiteral(" WHERE Numero IN (");
            for (size_t i = 0; i < only.size(); ++i) {
                where += i ? QStringLiteral(", ?") : QStringLiteral("?");
                params.push_back(static_cast<qlonglong>(only[i]));
            }
            where += QLatin1Char(')');
        }
        const auto tr = lib_.DLLCN2().query(
            QStringLiteral("SELECT Numero, Giorni, Lunghezza, Velocita_max, Posizione1, Stato FROM generalita_treni") +
                where + QStringLiteral(" ORDER BY Numero"),
            params);
        trains_.reserve(static_cast<size_t>(tr.rowCount()));
        for (int r = 0; r < tr.rowCount(); ++r) {
            Train t;
            t.number = tr.integer(r, 0);
            t.giorni = tr.at(r, 1);
            t.length = tr.integer(r, 2);
            t.maxSpeed = tr.at(r, 3);
            t.placeNow = tr.text(r, 4);
            t.stateNow = tr.text(r, 5).trimmed().section(QLatin1Char(' '), 0, 0);
            trains_.push_back(std::move(t));
        }

        const auto rs = lib_.DLLCN2().query(
            QStringLiteral("SELECT Numero, Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, "
                           "Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario FROM circolazione") +
                where +
                QStringLiteral(" ORDER BY Numero, CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo, "
                               "Orario_partenza"),
            params);
        rows_.reserve(static_cast<size_t>(rs.rowCount()));
        for (int r = 0; r < rs.rowCount(); ++r) {
            RunRow row;
            row.train = rs.integer(r, 0);
            row.station = rs.text(r, 1);
            row.plannedArr = timeOf(rs.at(r, 2));
            row.plannedDep = timeOf(rs.at(r, 3));
            row.expectedArr = timeOf(rs.at(r, 4));
            row.expectedDep = timeOf(rs.at(r, 5));
            row.dwell = rs.integer(r, 6);
            row.recovery = rs.integer(r, 7);
            row.platform = rs.text(r, 8);
            rows_.push_back(std::move(row));
        }

        QHash<qint64, int> index;
        for (int i = 0; i < static_cast<int>(trains_.size()); ++i) index.insert(trains_[i].number, i);
        for (int r = 0; r < static_cast<int>(rows_.size());) {
            int e = r;
            while (e < static_cast<int>(rows_.size()) && rows_[e].train == rows_[r].train) ++e;
            const auto it = index.constFind(rows_[r].train);
            if (it != index.constEnd()) {
                trains_[*it].firstRow = r;
                trains_[*it].endRow = e;
            }
            r = e;
        }
    }

    // Every train with a time after the start is moved back one week, so that
    // a train not re-timed below lies in the past.
    void weekShift() {
        for (const Train& t : trains_) shiftTrain(t.firstRow, t.endRow);
        // Rows of trains missing from generalita_treni are shifted as well.
        std::set<qint64> known;
        for (const Train& t : trains_) known.insert(t.number);
        for (int r = 0; r < static_cast<int>(rows_.size());) {
            int e = r;
            while (e < static_cast<int>(rows_.size()) && rows_[e].train == rows_[r].train) ++e;
            if (!known.count(rows_[r].train)) shiftTrain(r, e);
            r = e;
        }
    }

    void shiftTrain(int begin, int end) {
        auto later = [&](const std::optional<qint64>& t) { return t && *t > S_; };
        bool any = false;
        for (int r = begin; r < end; ++r) {
            const RunRow& w = rows_[r];
            any = any || later(w.plannedArr) || later(w.plannedDep) || later(w.expectedArr) || later(w.expectedDep);
        }
        if (!any) return;
        for (int r = begin; r < end; ++r) {
            RunRow& w = rows_[r];
            if (!((w.plannedArr && *w.plannedArr > kWeek) || (w.plannedDep && *w.plannedDep > kWeek))) continue;
            for (auto* t : {&w.plannedArr, &w.plannedDep, &w.expectedArr, &w.expectedDep})
                if (*t) **t -= kWeek;
            w.dirty = true;
        }
    }

    // ---------------------------------------------------------------- trains

    void resetRunning(Train& t) {
        t.reset = true;
        t.priority = false;
        t.cause = QStringLiteral("--");
        t.stopped = false;
        t.pos1 = QStringLiteral("L");
        t.pos2 = QStringLiteral("S");
        t.state = QStringLiteral("0");
    }

    void priorityDraw(Train& t) {
        reseed();
        if (Int(draw() * 10000) == 5000) {
            messages.emplace_back(QStringLiteral("Dirigente Coordinatore Movimento"),
                                  QStringLiteral("Applicare marcia prioritaria al treno %1. ").arg(t.number));
            t.priority = true;
        }
    }

    void delayCause(Train& t) {
        const QString c = lib_.CausaRitardo(QStringLiteral("Ritardo Comune"));
        if (t.cause == QLatin1String("--")) t.cause = c;
    }

    // The origin's planned departure anchors the run; a run without one
    // cannot be placed on the day and is left as it is.
    std::optional<qint64> anchor(const Train& t) const {
        if (t.firstRow >= t.endRow) return std::nullopt;
        return rows_[t.firstRow].plannedDep;
    }

    void today_(Train& t) {
        if (drawnOneInQ()) {
            messages.emplace_back(QStringLiteral("Dirigente centrale"),
                                  QStringLiteral("Oggi il treno %1 è soppresso.").arg(t.number));
            return;
        }
        resetRunning(t);
        priorityDraw(t);
        const auto o = anchor(t);
        if (!o) return;
        const qint64 n = M_ + timeOfDay(*o);
        if (n <= S_ - 3600) return;  // gone before the hour ahead of the start

        const qint64 limit = S_ - 3600;
        qint64 p = *o, q = n, D = 0, X = 0;
        for (int r = t.firstRow; r < t.endRow; ++r) {
            RunRow& w = rows_[r];
            const bool stop = w.plannedArr && w.plannedDep && *w.plannedArr != *w.plannedDep;
            reseed();
            if (w.plannedArr) {
                q += *w.plannedArr - p;
                p = *w.plannedArr;
                if (q > limit) {
                    w.plannedArr = q;
                    const double r1 = draw(), r2 = draw(), r3 = draw();
                    qint64 e = static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2) - Int(r3 * w.recovery)) + D;
                    if (e < X) e = q + D - w.recovery;
                    w.expectedArr = e;
                    w.dirty = true;
                    D = e - q;
                    if (here(w) && D > 240) delayCause(t);
                }
            }
            if (w.plannedDep) {
                q += *w.plannedDep - p;
                p = *w.plannedDep;
                if (q > limit) {
                    w.plannedDep = q;
                    qint64 f;
                    if (w.expectedArr) {
                        const double r1 = draw(), r2 = draw(), r3 = draw();
                        f = std::max(static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2) - Int(r3 * w.recovery)) + D,
                                     *w.expectedArr + w.dwell);
                        // A stopping train never leaves more than a minute early.
                        if (stop) f = std::max(q - static_cast<qint64>(Int(draw() * 61)), f);
                    } else {
                        const double r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw();
                        f = std::max(static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2) - Int(r3 * w.recovery)),
                                     q - static_cast<qint64>(Int(r4 * 61)));
                    }
                    w.expectedDep = f;
                    w.dirty = true;
                    D = f - q;
                    X = f;
                    if (here(w) && D > 240) delayCause(t);
                }
            }
            noteStarting(t, w, false);
            if (standingAtStart(w)) place(t, w, w.platform, QStringLiteral("15 30"), false);
        }
    }

    void tomorrow_(Train& t) {
        if (drawnOneInQ()) {
            messages.emplace_back(QStringLiteral("Dirigente centrale"),
                                  QStringLiteral("Domani il treno %1 è soppresso.").arg(t.number));
            return;
        }
        const auto o = anchor(t);
        if (!o) return;
        const qint64 limit = S_ - 3660 + kDay;
        const qint64 n = M_ + kDay + timeOfDay(*o);
        if (n >= limit) return;  // runs later tomorrow than the session reaches
        resetRunning(t);
        priorityDraw(t);
        // A train taken is re-timed whole: cut at the limit, its later rows
        // kept their raw times and it stood at its last re-timed stop for ever.
        walkPlain(
            t, n, [](qint64) { return true; }, false);
    }

    void extraordinary(Train& t) {
        if (!drawnOneInQ()) return;
        messages.emplace_back(QStringLiteral("Dirigente centrale"),
                              QStringLiteral("Oggi effettualsi treno straodrinario %1.").arg(t.number));
        const auto o = anchor(t);
        resetRunning(t);
        priorityDraw(t);
        if (!o) return;
        const qint64 limit = S_ - 3600;
        walkPlain(
            t, M_ + timeOfDay(*o), [limit](qint64 q) { return q > limit; }, true);
    }

    // The walk of tomorrow's and extraordinary trains: spread around the
    // planned times, no carried delay, no recovery.
    template <typename Rewrite>
    void walkPlain(Train& t, qint64 n, Rewrite rewrite, bool extra) {
        qint64 p = rows_[t.firstRow].plannedDep.value_or(0), q = n;
        for (int r = t.firstRow; r < t.endRow; ++r) {
            RunRow& w = rows_[r];
            const bool stop = w.plannedArr && w.plannedDep && *w.plannedArr != *w.plannedDep;
            reseed();
            if (w.plannedArr) {
                q += *w.plannedArr - p;
                p = *w.plannedArr;
                if (rewrite(q)) {
                    w.plannedArr = q;
                    const double r1 = draw(), r2 = draw();
                    w.expectedArr = static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2 / 2));
                    w.dirty = true;
                }
            }
            if (w.plannedDep) {
                q += *w.plannedDep - p;
                p = *w.plannedDep;
                if (rewrite(q)) {
                    w.plannedDep = q;
                    qint64 f;
                    if (w.expectedArr) {
                        const double r1 = draw(), r2 = draw();
                        f = std::max(static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2 / 2)),
                                     *w.expectedArr + w.dwell);
                        if (stop) f = std::max(q - static_cast<qint64>(Int(draw() * 61)), f);
                    } else {
                        const double r1 = draw(), r2 = draw(), r3 = draw();
                        f = std::max(q - static_cast<qint64>(Int(r3 * 61)),
                                     static_cast<qint64>(Int(P_ * r1) + q - Int(P_ * r2 / 2)));
                    }
                    w.expectedDep = f;
                    w.dirty = true;
                }
            }
            if (extra) {
                noteStarting(t, w, true);
                if (standingAtStart(w)) place(t, w, QString(), QStringLiteral("20"), true);
            }
        }
    }

    // ------------------------------------------------------------- placement

    // A train that has arrived here before the start and leaves after it.
    bool standingAtStart(const RunRow& w) const {
        return w.plannedArr && w.plannedDep && w.expectedArr && *w.expectedArr < S_ && w.expectedDep &&
               *w.expectedDep > S_ && here(w);
    }

    struct Platform {
        qint64 number;
        qint64 length;
    };

    // A platform track circuit of the station, drawn at random; none when
    // the station has no platform.
    // A platform track circuit drawn at random among those no train was
    // placed on (two trains put on one circuit stood on top of each other).
    std::optional<Platform> pickPlatform() {
        loadPlatforms();
        std::vector<Platform> free;
        for (const Platform& p : platforms_)
            if (!occupiedCircuits_.count(p.number)) free.push_back(p);
        if (free.empty()) return std::nullopt;
        return free[static_cast<size_t>(lib_.random_->below(static_cast<int>(free.size())))];
    }

    void loadPlatforms() {
        if (!platformsLoaded_) {
            platformsLoaded_ = true;
            const auto rs = lib_.DLLCN().query(
                QStringLiteral(
                    "SELECT Numero, Lunghezza_reale FROM enti WHERE Tipo_CDB = ? OR Tipo_CDB = ? ORDER BY ID"),
                {QStringLiteral("stazionamento"), QStringLiteral("stazionamento DM")});
            for (int r = 0; r < rs.rowCount(); ++r) platforms_.push_back({rs.integer(r, 0), rs.integer(r, 1)});
        }
    }

    // The track circuit of a timetable platform. `Binario` names the track
    // ("3", "4A"), not its track circuit: the circuit is the one where the
    // station's arrival routes to that track end ("01-III" for "3"); a
    // Binario that already is a platform circuit's number is taken as it is.
    std::optional<Platform> platformOf(const QString& binario) {
        loadPlatforms();
        const QString b = binario.trimmed();
        bool isNumber = false;
        const qint64 asNumber = b.toLongLong(&isNumber);
        auto platform = [&](qint64 n) -> std::optional<Platform> {
            for (const Platform& p : platforms_)
                if (p.number == n) return p;
            return std::nullopt;
        };
        const QString roman = romanTrack(b);
        if (!roman.isEmpty()) {
            const auto rs =
                lib_.DLLCN().query(QStringLiteral("SELECT CDB FROM itinerari WHERE Nome LIKE ? ORDER BY Nome"),
                                   {QStringLiteral("%-") + roman});
            for (int r = 0; r < rs.rowCount(); ++r) {
                const QStringList cdbs = rs.text(r, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (cdbs.isEmpty()) continue;
                if (auto p = platform(cdbs.last().toLongLong())) return p;
            }
        }
        if (isNumber) return platform(asNumber);
        return std::nullopt;
    }

    // Which way a train placed on platform circuit `cdb` faces: towards the
    // next station of its run, along the station's departure route from
    // that track to the access of that station (the highest access towards
    // it with track "D" or "U", as route automation picks it). True (towards
    // CDB_successivo) when that cannot be told.
    bool facesTowards(const Train& t, const RunRow& w, qint64 cdb) {
        QString next;
        for (int i = t.firstRow; i + 1 < t.endRow; ++i)
            if (&rows_[static_cast<size_t>(i)] == &w) next = rows_[static_cast<size_t>(i) + 1].station;
        const QString roman = romanTrack(w.platform.trimmed());
        if (next.isEmpty() || roman.isEmpty()) return true;
        const QString list =
            lib_.DLLCN2()
                .scalar(QStringLiteral("SELECT Accessi FROM accessi WHERE Nome_stazione = ?"), {station_})
                .toString();
        static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
        int exit = 0;
        for (const QString& e : list.trimmed().split(gap, Qt::SkipEmptyParts)) {
            const QStringList f = e.split(QLatin1Char('|'));
            if (f.size() >= 3 && f.at(1).trimmed() == next &&
                (f.at(2).trimmed() == QLatin1String("D") || f.at(2).trimmed() == QLatin1String("U")))
                exit = std::max(exit, f.at(0).trimmed().toInt());
        }
        if (exit == 0) return true;
        const QStringList route =
            lib_.DLLCN()
                .scalar(QStringLiteral("SELECT CDB FROM itinerari WHERE Nome = ?"),
                        {roman + QLatin1Char('-') + QStringLiteral("%1").arg(exit, 2, 10, QLatin1Char('0'))})
                .toString()
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (route.isEmpty()) return true;
        const QString successivo = lib_.DLLCN()
                                       .scalar(QStringLiteral("SELECT CDB_successivo FROM enti WHERE Tipo_ente LIKE ? "
                                                              "AND Numero = ?"),
                                               {QStringLiteral("cdb%"), cdb})
                                       .toString();
        // The route begins with the track circuit beyond the platform.
        return successivo.split(QLatin1Char('|')).contains(route.at(0));
    }

    // "3" -> "III", "4A" -> "IV": the track's number without its suffix as
    // a Roman numeral, as the station names its routes.
    static QString romanTrack(const QString& text) {
        static const char* const suffixes[] = {"A",  "B",  "C",  "D",   "E",   "T",    "NO",   "SU",
                                               "OV", "ES", "Tr", "SUD", "EST", "NORD", "OVEST"};
        static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
        static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
        QString rest = text;
        for (const char* s : suffixes)
            if (text.endsWith(QLatin1String(s))) rest = text.left(text.size() - static_cast<int>(qstrlen(s)));
        if (rest.isEmpty()) rest = text;
        bool ok = false;
        const int n = rest.toInt(&ok);
        if (!ok || n < 1 || n > 99) return {};
        return QLatin1String(tens[n / 10]) + QLatin1String(units[n % 10]);
    }

    // Stopped at the platform, head at the end of the track circuit, the
    // tail |platform length - train length| metres into it. A platform
    // the station cannot find is drawn at random, as for an extraordinary
    // train.
    void place(Train& t, const RunRow& w, const QString& head, const QString& state, bool headIsPicked) {
        std::optional<Platform> pl = headIsPicked ? std::nullopt : platformOf(head);
        if (!pl) pl = pickPlatform();
        if (!pl) return;
        t.stopped = true;
        t.pos1 = QStringLiteral("PdS|") + station_;
        t.pos2 =
            QString::number(pl->number) + QStringLiteral(" 0|") + QString::number(std::llabs(pl->length - t.length));
        if (!headIsPicked) t.senso = facesTowards(t, w, pl->number);
        t.state = state;
        occupied_.insert(w.platform.toLower());
        occupiedCircuits_.insert(pl->number);
    }

    // A train starting its run here within the hour after the start.
    void noteStarting(const Train& t, const RunRow& w, bool extra) {
        if (!w.plannedArr && w.plannedDep && w.expectedDep && *w.expectedDep > S_ && *w.expectedDep < S_ + 3600 &&
            here(w) && !w.platform.isEmpty())
            starting_.push_back({static_cast<int>(&t - trains_.data()), static_cast<int>(&w - rows_.data()), extra});
    }

    // Trains about to start from the station stand at their platform already,
    // dwelling, when no other train stands there or is due there before they
    // leave. Decided on the day's final times, earliest departure first.
    void placeStartingTrains() {
        std::stable_sort(starting_.begin(), starting_.end(), [&](const Starting& a, const Starting& b) {
            return *rows_[a.row].expectedDep < *rows_[b.row].expectedDep;
        });
        for (const Starting& s : starting_) {
            Train& t = trains_[static_cast<size_t>(s.train)];
            const RunRow& w = rows_[static_cast<size_t>(s.row)];
            if (t.state != QLatin1String("0") || !t.reset) continue;  // placed already, or not running
            // Re-timed to tomorrow after it was noted.
            if (w.plannedArr || !w.expectedDep || *w.expectedDep <= S_ || *w.expectedDep >= S_ + 3600) continue;
            if (occupied_.count(w.platform.toLower())) continue;
            bool dueFirst = false;
            for (const RunRow& o : rows_) {
                if (&o == &w || !here(o) || o.platform.compare(w.platform, Qt::CaseInsensitive) != 0) continue;
                if (o.expectedArr && *o.expectedArr > S_ && *o.expectedArr < *w.expectedDep) {
                    dueFirst = true;
                    break;
                }
            }
            if (dueFirst) continue;
            place(t, w, w.platform, QStringLiteral("20"), s.extra);
        }
    }

    // ---------------------------------------------------------------- writing

    void write() {
        PreparedStatement times(lib_.DLLCN2(),
                                QStringLiteral("UPDATE circolazione SET Orario_arrivo = ?, Orario_partenza = ?, "
                                               "Effettivo_arrivo = ?, Effettiva_partenza = ? "
                                               "WHERE Numero = ? AND Stazione = ?"));
        const int total = static_cast<int>(rows_.size());
        for (int i = 0; i < total; ++i) {
            const RunRow& w = rows_[i];
            if (!w.dirty) continue;
            times.run({timeValue(w.plannedArr), timeValue(w.plannedDep), timeValue(w.expectedArr),
                       timeValue(w.expectedDep), static_cast<qlonglong>(w.train), w.station});
            if (i % 1024 == 0) report(75 + 20 * i / std::max(1, total));
        }
        PreparedStatement state(lib_.DLLCN2(),
                                QStringLiteral("UPDATE generalita_treni SET Marcia_prioritaria = ?, Causa_ritardo = ?, "
                                               "Velocita = ?, Posizione1 = ?, Posizione2 = ?, Stato = ?, Senso = ? "
                                               "WHERE Numero = ?"));
        for (const Train& t : trains_) {
            if (!t.reset) continue;
            state.run({t.priority ? 1 : 0, t.cause, t.stopped ? QVariant(0) : t.maxSpeed, t.pos1, t.pos2, t.state,
                       t.senso ? 1 : 0, static_cast<qlonglong>(t.number)});
        }
        report(98);
    }

    struct Starting {
        int train;
        int row;
        bool extra;
    };

    cmdl1& lib_;
    const qint64 S_;
    const qint64 M_;
    std::function<void(int)> progress_;
    int lastPercent_ = -1;
    double Q_ = 0;
    double P_ = 0;
    QString station_;

    std::vector<Train> trains_;
    std::vector<RunRow> rows_;
    bool platformsLoaded_ = false;
    std::vector<Platform> platforms_;
    std::vector<Starting> starting_;
    std::set<QString> occupied_;
    std::set<qint64> occupiedCircuits_;  // platform circuits a train was placed on
};

NextRuns cmdl1::prepareNextRuns(std::int32_t From, std::int32_t To, std::int32_t Now) {
    TimetableInitialiser init(*this, Now, Now - Now % 86400, {});
    NextRuns out = init.nextRuns(From, To, Now);
    for (const NextRun& r : out.prepared) seen_->forget(r.numero);
    return out;
}

NextRuns cmdl1::prepareWaitingRuns(const std::vector<NextRun>& waiting, std::int32_t Now) {
    if (waiting.empty()) return {};
    TimetableInitialiser init(*this, Now, Now - Now % 86400, {});
    NextRuns out = init.waitingRuns(waiting, Now);
    for (const NextRun& r : out.prepared) seen_->forget(r.numero);
    return out;
}

void cmdl1::Inzializza_Orario(std::int32_t Inizio, std::int32_t MezzanotteInizio,
                              const std::function<void(int percent)>& progress) {
    TimetableInitialiser init(*this, Inizio, MezzanotteInizio, progress);
    init.run();
    // The operator hears about cancelled, extraordinary and priority trains
    // once the day is in place.
    for (const auto& [caller, text] : init.messages) callWindow().RiceviComunicazione(caller, text);
}

}  // namespace corvel
