// What a confirmed initial-settings dialog hands over to the rest of the
// program: the library's timetable initialisation.
#include "session/StartupSettings.h"

namespace orv {

void configureSession(StartupSettings& s) {
    s.initialiseTimetable = [](corvel::cmdl1&, std::int32_t, std::int32_t) {};
}

}  // namespace orv
