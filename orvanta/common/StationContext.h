#pragma once
// What every room of an open station works on: the station's name, its
// station file and line database, the interlocking state tables, the
// session's random numbers and its simulated clock. The station room fills
// one when the station is built and hands each room a pointer to it; a
// room's own context holds that pointer beside its own hooks and fields.
// It outlives the rooms: they are dropped before the station closes.

#include <QString>
#include <cstdint>
#include <functional>

#include "db/Database.h"

namespace orv {

class Random;
struct Stati;

struct StationContext {
    QString NomeStazione;
    db::ConnectionPtr stationDb;  // the station file
    db::ConnectionPtr lineDb;     // the line database
    // The state tables; null while they are not built (a window opened over
    // a station whose simulation is not running).
    Stati* stati = nullptr;
    Random* random = nullptr;              // the session's numbers
    std::function<std::int32_t()> ora;     // OraSimulazione
    std::function<std::int32_t()> inizio;  // InizioSimulazione (unset: 0)

    std::int32_t now() const { return ora ? ora() : 0; }
    std::int32_t start() const { return inizio ? inizio() : 0; }
};

}  // namespace orv
