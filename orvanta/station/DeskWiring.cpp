#include "station/DeskWiring.h"

#include "interlocking/DeskTick.h"
#include "panel/PanelTimers.h"
#include "panel/VerificationCycle.h"
#include "session/MainProgram.h"
#include "station/StationSimulation.h"

namespace orv {

DeskEnvironment deskEnvironmentFor(StationSimulation& sim, MainProgram& main, DeskView* desk, PanelView* panel) {
    DeskEnvironment e;
    MainProgram* m = &main;
    e.stati = sim.stati();
    e.station = main.stationConnection;
    e.line = main.lineConnection;
    e.lib = sim.deskLibrary();
    e.random = &main.random();
    e.NomeStazione = main.NomeStazione;
    e.appPath = main.appPath();
    e.deskFolder = sim.deskFolder();
    e.panelFolder = sim.panelFolder();
    e.desk = desk;
    e.panel = panel;
    e.tmrIntermittenzaScudetti = sim.panelTimers() ? sim.panelTimers()->tmrIntermittenzaScudetti : nullptr;
    e.MostraAvviso = [m](const QString& text) {
        m->MostraAvviso(text, 0);
        m->ScriviLog(text);
    };
    e.Cicalino = [m](bool tacita) { m->suonerie().Cicalino(tacita); };
    e.SuoneriaAT = [m](bool tacita) { m->suonerie().SuoneriaAT(tacita); };
    e.ProbabilitaGuasti = [m] { return static_cast<int>(m->ProbabilitaGuasti); };
    e.OraSimulazione = [m] { return m->OraSimulazione; };
    e.keypadMode = [m] { return m->menus().visible(QStringLiteral("mnuVisualizzaTabulatore")); };
    e.journal = &main.journal();
    return e;
}

void connectDeskToCycle(DeskLogic& logic, StationSimulation& sim) {
    if (VerificationCycle* c = sim.cycle())
        c->context().ManovraDev = [&logic](int n, const QString& pos) { logic.deskTick().ManovraDev(n, pos); };
}

}  // namespace orv
