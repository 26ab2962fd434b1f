/*
 * Passes the session's call window to the settings' library and to the program's library. It also
 * installs the timetable initialiser, which brackets Inzializza_Orario with the preparing and
 * prepared callbacks.
 */
#include "station/SessionSetup.h"

#include "session/MainProgram.h"
#include "session/StartupSettings.h"

namespace orv {

void configureSession(StartupSettings& s, MainProgram& program, const SessionSetup& setup) {
    if (setup.callWindow) s.library().setCallWindow(setup.callWindow);
    // The later days' cancellations and extraordinary trains come to the same window.
    if (setup.callWindow) program.library().setCallWindow(setup.callWindow);
    s.initialiseTimetable = [setup](corvel::cmdl1& lib, std::int32_t start, std::int32_t startOfDay) {
        if (setup.preparing) setup.preparing();
        struct Prepared {
            const std::function<void()>& done;
            // The destructor runs prepared even when Inzializza_Orario throws. It refers to the
            // lambda's own copy of setup, which lives for the whole call.
            ~Prepared() {
                if (done) done();
            }
        } prepared{setup.prepared};
        lib.Inzializza_Orario(start, startOfDay, setup.progress);
    };
}

}  // namespace orv
