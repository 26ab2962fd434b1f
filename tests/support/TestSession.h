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

#include "audio/Audio.h"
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
    TestSessionOf(const TestSessionOf&) = delete;
    TestSessionOf& operator=(const TestSessionOf&) = delete;
};

using TestSession = TestSessionOf<>;

}  // namespace orv::test
