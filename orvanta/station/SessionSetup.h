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

// The day is prepared only after "OK": preparing() comes first, then the
// progress in percent, then prepared() (also when it fails). Unset: silent.
struct SessionProgress {
    std::function<void()> preparing;
    std::function<void(int percent)> progress;
    std::function<void()> prepared;
};

struct SessionSetup : SessionProgress {
    corvel::CallWindow* callWindow = nullptr;  // where the library's messages go; none: kept
};

void configureSession(StartupSettings& s, MainProgram& program, const SessionSetup& setup);

}  // namespace orv
