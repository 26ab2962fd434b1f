#pragma once
// The everyday desk commands: route buttons (hold to request a route,
// right click to cancel it), switch levers D and FD and level-crossing
// levers PL. Pressing shows the lever already moved; releasing performs
// the command. Commands only set the state tables and start timings: the
// desk's 1-second tick and the route timers complete them.

#include <QString>
#include <memory>

#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class RouteRegistration;

class DeskCommands {
public:
    DeskCommands(DeskEnvironment& env, RouteRegistration& routes) : env_(env), routes_(routes) {}

    // Mouse events of a desk picture (button 1 left, 2 right). Controls of
    // other kinds are left alone and return false, so that their own
    // handlers can take them.
    bool mouseDown(int id, int button, int shift);
    bool mouseUp(int id, int button, int shift);

private:
    struct Control {
        int id = 0;
        QString tipo, code, label;
        int numero = 0;
        double height = 0;
    };
    bool handle(int id, int button, bool down);
    QString routeButton(Control& c, int button, bool down);
    QString switchLever(Control& c, int button, bool down);
    QString fdLever(Control& c, int button, bool down);
    QString crossingLever(Control& c, int button, bool down);
    int routeInterval() const;

    DeskEnvironment& env_;
    RouteRegistration& routes_;
};

// ---- the desk's logic as one piece -------------------------------------------

class DeskTick;
class TimerHost;
struct DeskInput;

// Owns the desk's commands, its 1-second timer and the route timers' tick
// for one open station. Built after the station's logic (state tables,
// panel timers, verification cycle) and dropped before it.
class DeskLogic {
public:
    // Creates tmrIntermittenze (1000 ms, running; in keypad mode it leaves
    // to the verification cycle the switches that have a track circuit of
    // their own) and gives every route timer its tick.
    DeskLogic(DeskEnvironment env, TimerHost& timers);
    ~DeskLogic();
    DeskLogic(const DeskLogic&) = delete;
    DeskLogic& operator=(const DeskLogic&) = delete;

    // Takes the desk's route buttons and D, FD, PL levers; presses on other
    // controls go on to the handlers that were there before. Also completes
    // switch movements for the verification cycle in keypad mode.
    void connect(DeskInput& input);

    DeskEnvironment& environment() { return env_; }
    RouteRegistration& routes() { return *routes_; }
    DeskTick& deskTick() { return *tick_; }
    DeskCommands& commands() { return *commands_; }
    SimTimer* tmrIntermittenze() const { return tmrIntermittenze_; }

private:
    DeskEnvironment env_;
    TimerHost& timers_;
    std::unique_ptr<RouteRegistration> routes_;
    std::unique_ptr<DeskTick> tick_;
    std::unique_ptr<DeskCommands> commands_;
    SimTimer* tmrIntermittenze_ = nullptr;
};

}  // namespace orv
