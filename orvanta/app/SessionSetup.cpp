/*
 * Points the settings' library at the program's random source and wall clock, sets the call window
 * only when one is given, and runs timetable initialisation reporting progress through
 * setup.progress.
 */
#include "app/SessionSetup.h"

#include "session/MainProgram.h"
#include "session/StartupSettings.h"

namespace orv {

void configureSession(StartupSettings& s, MainProgram& program, const SessionSetup& setup) {
    s.library().setRandom(&program.random());
    s.library().setWallClock(&program.wallClock());
    if (setup.callWindow) s.library().setCallWindow(setup.callWindow);
    auto progress = setup.progress;
    s.initialiseTimetable = [progress](corvel::cmdl1& lib, std::int32_t start, std::int32_t startOfDay) {
        lib.Inzializza_Orario(start, startOfDay, progress);
    };
}

}  // namespace orv
