#pragma once
// One open station and everything that works it: the main program's session
// logic (the files, the simulated clock, the menus, the bells, the log), the
// run's random generator and the station's simulation, which the session
// builds when it starts and drops when the station closes. The window
// program, the headless runner and the tests all make it this way, from the
// services of their platform (timers, wall clock, message boxes, sound), and
// put their views over it afterwards. Two sessions share nothing: each has
// its own clock, generator and lists of seen trains.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "session/MainProgram.h"
#include "station/SessionSetup.h"
#include "station/StationSimulation.h"
#include "util/Random.h"

namespace corvel {
class CallWindow;
}

namespace orv {

class AudioBackend;
class Operator;
class StartupSettings;
class TimerHost;
class WallClock;

struct SessionServices {
    Operator& op;
    TimerHost& timers;
    const WallClock& clock;
    AudioBackend& audio;
    QString programFolder;              // DB/, the pictures, Log.txt
    std::optional<std::uint64_t> seed;  // none: the run's numbers from the system's entropy
};

class StationSession {
public:
    explicit StationSession(const SessionServices& services);
    ~StationSession();
    StationSession(const StationSession&) = delete;
    StationSession& operator=(const StationSession&) = delete;

    MainProgram& program() { return program_; }
    StationSimulation& simulation() { return sim_; }
    Random& random() { return random_; }
    TimerHost& timers() { return timers_; }
    // What the rooms of the open station share: name, files, state tables
    // (once the simulation is built), random numbers and clock. The
    // address stays the same for the session's life.
    const StationContext& stationContext() { return sim_.contextFor(program_); }

    // Builds the simulation of the opened station (the session's start does
    // it by itself); false, with buildError() saying why, when the station
    // cannot be worked.
    bool buildSimulation();
    // Why the simulation could not be built the last time; empty when it was.
    const QString& buildError() const { return buildError_; }

    // The library's messages (the day's cancellations, extraordinary trains)
    // go to this window, today's and the later days'.
    void setCallWindow(corvel::CallWindow* window) { callWindow_ = window; }
    // The initial settings of the opened station, their timetable
    // preparation wired to this session's generator, clock and call window.
    // *loaded: whether the station's saved values could be read.
    std::unique_ptr<StartupSettings> startupSettings(const SessionProgress& progress = {}, bool* loaded = nullptr);

private:
    TimerHost& timers_;
    Random random_;
    MainProgram program_;
    StationSimulation sim_;
    corvel::CallWindow* callWindow_ = nullptr;
    QString buildError_;
};

}  // namespace orv
