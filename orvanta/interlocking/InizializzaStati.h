#pragma once
// Builds the interlocking state tables from the station and line
// databases, at every station opening.

#include <QString>
#include <functional>

#include "db/Database.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace orv {

class SimTimer;
class TimerHost;

struct InizializzaStatiContext {
    const StationContext* station = nullptr;  // its state tables are the ones being built
    TimerHost* timers = nullptr;              // owner of the route timers
    SimTimer* tmrIntallDeviatoi = nullptr;    // the panel's failed-indicator list
    // Tick of the route timer with that index (route registration).
    std::function<void(int index, SimTimer& timer)> routeTick;
    // The state module's library object: connected when a station path is given.
    QString stationPath;
    QString appPath;
    int ProbabilitaSoppressione = 0;
    int Puntualita = 0;
    // Hands the state module's library object the session's random numbers,
    // clock and seen lists; unset, the object keeps its own.
    std::function<void(corvel::cmdl1&)> joinSession;
};

struct StatiResult {
    bool ok = true;
    QString error;  // why the station cannot be opened
    explicit operator bool() const { return ok; }
    static StatiResult failure(QString e) { return {false, std::move(e)}; }
};

// Checks that every kind of object is numbered 1..count (FD switches
// 101..100+M) without gaps or repeats, that every access has its line
// section and that the access list can be read. Returns the first problem
// as a message naming the table and the number, or an empty text.
QString VerificaNumerazione(const db::ConnectionPtr& station, const db::ConnectionPtr& line,
                            const QString& NomeStazione);

// Checks the station, then rebuilds every table of `s` (and its route
// timers), resets the station's line sections in the line database and
// detects keypad mode. Nothing is changed when the check fails.
StatiResult InizializzaStati(Stati& s, const InizializzaStatiContext& ctx);

}  // namespace orv
