/*
 * Creates the panel's eleven own timers on the host with their intervals and starting state, and
 * adopts the main program's two automation timers without owning them. Destruction and stopAll
 * cover only the eleven created here.
 */
#include "panel/PanelTimers.h"

namespace orv {

PanelTimers::PanelTimers(TimerHost& host, SimTimer* autIt, SimTimer* autAs) : host_(host) {
    // Each timer gets its interval in milliseconds and is then enabled or left disabled;
    // tmrInvBAB, tmrFS and tmrIntermittenzaSgnB start off.
    auto make = [&](const char* name, int ms, bool on) {
        SimTimer* t = host_.createTimer(QLatin1String(name), ms);
        t->setEnabled(on);
        return t;
    };
    tmrVerifica = make("tmrVerifica", 750, true);
    tmrMovimento = make("tmrMovimento", 1000, true);
    tmrAccessi = make("tmrAccessi", 1000, true);
    tmrBlocco = make("tmrBlocco", 1000, true);
    tmrInvBAB = make("tmrInvBAB", 1000, false);
    tmrFS = make("tmrFS", 500, false);
    tmrIntermittenzaIG = make("tmrIntermittenzaIG", 500, true);
    tmrIntermittenzaSgnB = make("tmrIntermittenzaSgnB", 1000, false);
    tmrIntermittenzaScudetti = make("tmrIntermittenzaScudetti", 1000, true);
    tmrIntallDeviatoi = make("tmrIntallDeviatoi", 650, true);
    tmrIntermittenzaLuci = make("tmrIntermittenzaLuci", 1000, true);
    tmrAutIt = autIt;
    tmrAutAs = autAs;
    // A null borrowed timer is skipped; otherwise only a wrong interval is overwritten, 500 ms and
    // 60000 ms.
    if (tmrAutIt && tmrAutIt->interval() != 500) tmrAutIt->setInterval(500);
    if (tmrAutAs && tmrAutAs->interval() != 60000) tmrAutAs->setInterval(60000);
}

// tmrAutIt and tmrAutAs are left out: only the timers created in the constructor are handed back
// to the host.
PanelTimers::~PanelTimers() {
    for (SimTimer* t : {tmrVerifica, tmrMovimento, tmrAccessi, tmrBlocco, tmrInvBAB, tmrFS, tmrIntermittenzaIG,
                        tmrIntermittenzaSgnB, tmrIntermittenzaScudetti, tmrIntallDeviatoi, tmrIntermittenzaLuci})
        host_.destroyTimer(t);
}

void PanelTimers::stopAll() {
    for (SimTimer* t : {tmrVerifica, tmrMovimento, tmrAccessi, tmrBlocco, tmrInvBAB, tmrFS, tmrIntermittenzaIG,
                        tmrIntermittenzaSgnB, tmrIntermittenzaScudetti, tmrIntallDeviatoi, tmrIntermittenzaLuci})
        t->stop();
}

}  // namespace orv
