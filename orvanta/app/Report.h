#pragma once
// What a headless run reports about the trains: every change of a train's
// place (Posizione1, the head of Posizione2) or state code (word 0 of
// Stato), seen by polling generalita_treni's changes once per simulated second, and
// at the end the actual times the station registered for it.

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "corvel/NextRuns.h"
#include "db/Database.h"
#include "common/TrainRows.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class Telephone;

// What the station telephone heard when nobody but the script answers it
// (no standard DM): every call with the simulated time it came, and the
// answer given with the time it was given (null while unanswered). Polled
// once per simulated second.
class PhoneWatch {
public:
    void poll(const Telephone& phone, const QString& time);
    const QJsonArray& calls() const { return calls_; }

private:
    size_t received_ = 0, answered_ = 0;
    QJsonArray calls_;
};

class TrainWatch {
public:
    struct Place {
        QString posizione1;
        QString testa;  // head track circuit, "L", or the line side "S"/"D"
        QString stato;  // state code
        bool operator==(const Place&) const = default;
    };
    // The place of a generalita_treni row.
    static Place placeOf(const QString& posizione1, const QString& posizione2, const QString& stato);

    // Reads every train; a change from the last poll is an event at `time`
    // (text). The first poll only sets the starting places.
    void poll(const db::ConnectionPtr& line, const QString& time);
    int polls() const { return polls_; }

    // The trains that changed, by number: their starting place, their events
    // and, from circolazione at `station`, the actual arrival and departure
    // with the delay at `now`.
    QJsonArray trains(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station,
                      std::int32_t now) const;

    // A train still not seen at the station this long after its expected
    // time (delays included) is lost when a train due after it from the
    // same neighbour (or, starting its run here, from the same platform)
    // has already come: it was skipped. Otherwise it is still on its way,
    // held up behind the trains before it.
    static constexpr int kPersoDopo = 1800;
    // The day at the station: every train due there between `from` and `to`
    // (circolazione, the day's times; cancelled trains by the numbers given)
    // with what became of it: "passato", "partito", "arrivato" (its run ends
    // here), "in_stazione" (still there at the end), "soppresso",
    // "in_viaggio" (not there yet, or held up behind the trains before it),
    // "perso", "non_effettuato" (a later day's run given up: the train had
    // not ended its run before);
    // whether it failed and was rescued; the counts of each.
    // A train number may come back on later days of a long session: each
    // day's run is listed on its own (with its date), those re-timed away
    // as they were when their run ended, cancelled runs from their planned
    // departure; the counts are given for each day and for the whole run.
    QJsonObject riepilogo(corvel::cmdl1& lib, const db::ConnectionPtr& line, const QString& station, std::int32_t from,
                          std::int32_t to) const;

    // The timetable as prepared for the session's first day: the trains'
    // planned times at the station are noted, and the trains cancelled on
    // the first day and the next morning (from the call window's texts,
    // with the start's midnight).
    void started(const db::ConnectionPtr& line, const QString& station, std::int32_t midnight,
                 const QStringList& callTexts);
    // A later day was prepared: the trains re-timed get a new run (the one
    // that ended is kept as it was), the cancelled and given-up runs are
    // noted.
    void runsPrepared(const corvel::NextRuns& runs, const db::ConnectionPtr& line, const QString& station);

private:
    struct RunSeen {
        bool inStation = false;  // seen in the station
        bool left = false;       // seen on the line after being in the station
        bool failed = false;     // seen in state "30"
        bool rescued = false;    // seen with help on its way, or running again, after "30"
    };
    // One change of a train, its texts kept once in texts_: a month's run
    // holds some hundred thousand of them.
    struct Event {
        qint32 time;  // seconds of the day, or -1 - the index of its text
        quint16 posizione1, testa, stato;
    };
    struct Seen {
        Place start;
        Place last;
        std::vector<Event> events;
        RunSeen run;  // of its current run
    };
    quint16 textIndex(const QString& text);
    Event eventOf(const Place& p, const QString& time);
    QJsonObject eventJson(const Event& e) const;
    // A train's current run at the station, as planned.
    struct Planned {
        QVariant arr, dep;  // planned times here
        QString binario;
        QString from;  // the station before this one ("" when it starts here)
        std::optional<qint64> originDep;
    };
    struct EndedRun {
        int numero;
        Planned planned;
        RunSeen seen;
    };
    void snapshot(const db::ConnectionPtr& line, const QString& station);

    QString station_;
    std::map<int, Seen> trains_;
    QHash<QString, quint16> textIndex_;
    std::vector<QString> texts_;
    int polls_ = 0;
    std::shared_ptr<db::TableReader> rows_;  // generalita_treni, refreshed from what changed
    QHash<int, Planned> planned_;
    std::vector<EndedRun> ended_;
    std::vector<corvel::NextRun> cancelled_;
    std::vector<corvel::NextRun> givenUp_;
};

}  // namespace orv
