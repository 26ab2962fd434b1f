#pragma once
// The everyday desk commands: route buttons (hold to request a route,
// right click to cancel it), switch levers D and FD and level-crossing
// levers PL. Pressing shows the lever already moved; releasing performs
// the command. Commands only set the state tables and start timings: the
// desk's 1-second tick and the route timers complete them.

#include <QString>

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

}  // namespace orv
