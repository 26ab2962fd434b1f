#pragma once
// What a confirmed initial-settings dialog hands over to the rest of the
// program: the library's timetable initialisation, with its messages and a
// progress indication.

#include <functional>

namespace corvel {
class CallWindow;
}

namespace orv {

class MainProgram;
class StartupSettings;

struct SessionSetup {
    corvel::CallWindow* callWindow = nullptr;        // where the library's messages go; none: kept
    std::function<void(int percent)> progress;       // none: silent
};

void configureSession(StartupSettings& s, MainProgram& program, const SessionSetup& setup);

}  // namespace orv
