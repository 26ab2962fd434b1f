#pragma once
// What a headless run reports about the trains: every change of a train's
// place (Posizione1, the head of Posizione2) or state code (word 0 of
// Stato), seen by polling generalita_treni once per simulated second, and
// at the end the actual times the station registered for it.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <map>

#include "db/Database.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class TrainWatch {
public:
    struct Place {
        QString posizione1;
        QString testa;    // head track circuit, "L", or the line side "S"/"D"
        QString stato;    // state code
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

private:
    struct Seen {
        Place start;
        Place last;
        QJsonArray events;
    };
    std::map<int, Seen> trains_;
    int polls_ = 0;
};

}  // namespace orv
