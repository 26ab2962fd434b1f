#pragma once
// The thirteen timers of the panel. Eleven are created here; the route
// automation and passenger-information timers belong to the main program
// (the status bar needs them) and are only used.

#include "time/Timers.h"

namespace orv {

class PanelTimers {
public:
    // autIt/autAs: the main program's tmrAutIt and tmrAutAs (may be null in
    // tests). Their running state is the main program's; only their
    // intervals are checked.
    PanelTimers(TimerHost& host, SimTimer* autIt, SimTimer* autAs);
    ~PanelTimers();
    PanelTimers(const PanelTimers&) = delete;
    PanelTimers& operator=(const PanelTimers&) = delete;

    // Stops every timer created here.
    void stopAll();

    SimTimer* tmrVerifica;
    SimTimer* tmrMovimento;
    SimTimer* tmrAccessi;
    SimTimer* tmrBlocco;
    SimTimer* tmrInvBAB;
    SimTimer* tmrFS;
    SimTimer* tmrAutIt;
    SimTimer* tmrAutAs;
    SimTimer* tmrIntermittenzaIG;
    SimTimer* tmrIntermittenzaSgnB;
    SimTimer* tmrIntermittenzaScudetti;
    SimTimer* tmrIntallDeviatoi;
    SimTimer* tmrIntermittenzaLuci;

private:
    TimerHost& host_;
};

}  // namespace orv
