#pragma once
// The tests' station session: the platform's fakes (virtual timers, a wall
// clock set by hand, recorded message boxes and sounds) and a StationSession
// made from them as the program makes its own. Tests reach its parts by the
// names they always had: op, timers, clock, audio, random, prog, sim.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>

#include "audio/Audio.h"
#include "common/StationContext.h"
#include "session/MainProgram.h"
#include "station/StationSession.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"

namespace orv::test {

// The wall clock of most tests: 07:00 of Monday 5 January 2026, the demo
// line's own day.
inline const QDateTime kDefaultClock{QDate(2026, 1, 5), QTime(7, 0)};

// What a session start builds: the station's simulation, or nothing beyond
// the main program (for the tests of its own logic, which put their own rooms
// beside it or none).
enum class SessionBuild { Simulation, ProgramOnly };

template <class Timers = VirtualTimerHost>
struct TestSessionOf {
    RecordingOperator op;
    Timers timers;
    ManualWallClock clock;
    RecordingAudio audio;
    StationSession session;
    MainProgram& prog;
    Random& random;
    StationSimulation& sim;

    // The wall clock shows `at`; the program folder holds DB/, the pictures
    // and Log.txt.
    explicit TestSessionOf(std::uint64_t seed, const QDateTime& at = kDefaultClock,
                           const QString& programFolder = QStringLiteral(ORVANTA_RUN_DIR),
                           SessionBuild build = SessionBuild::Simulation)
        : clock(at),
          session({op, timers, clock, audio, programFolder, seed}),
          prog(session.program()),
          random(session.random()),
          sim(session.simulation()) {
        if (build == SessionBuild::ProgramOnly) prog.buildStation = nullptr;
    }
    // What the rooms of the open station share: the simulation's once it is
    // built; before that (or in a session that builds none) the open
    // station's name, files, random numbers and clock.
    const StationContext& stationContext() { return session.stationContext(); }
    TestSessionOf(const TestSessionOf&) = delete;
    TestSessionOf& operator=(const TestSessionOf&) = delete;
};

using TestSession = TestSessionOf<>;

// The shared station of a rig that builds its rooms by hand over its own
// files, without a session: the clock is the rig's (unset: always 0).
inline StationContext stationOver(const QString& name, db::ConnectionPtr station, db::ConnectionPtr line, Stati* stati,
                                  Random* random = nullptr, std::function<std::int32_t()> ora = {}) {
    StationContext c;
    c.NomeStazione = name;
    c.stationDb = std::move(station);
    c.lineDb = std::move(line);
    c.stati = stati;
    c.random = random;
    c.ora = std::move(ora);
    return c;
}

}  // namespace orv::test
