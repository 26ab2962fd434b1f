/*
 * Wires an open station's desk logic to the main program and the panel. deskEnvironmentFor gathers
 * the environment, connectDeskToCycle hands switch movements from the verification cycle to the
 * desk tick, and attachDeskDevices builds the extra devices and registers their mouse handlers
 * with the station by kind. Each callback captures a raw MainProgram, station or logic pointer, so
 * those objects must outlive whatever stores the callbacks.
 */
#include "station/DeskWiring.h"

#include "interlocking/Banalizzazione.h"
#include "interlocking/DeskSupply.h"
#include "interlocking/DeskTick.h"
#include "interlocking/SealedLevers.h"
#include "interlocking/Tabulatore.h"
#include "field/BlockProgression.h"
#include "session/SessionJournal.h"
#include "panel/PanelTimers.h"
#include "panel/VerificationCycle.h"
#include "session/MainProgram.h"
#include "station/StationSimulation.h"

namespace orv {

DeskEnvironment deskEnvironmentFor(StationSimulation& sim, MainProgram& main, DeskView* desk, PanelView* panel) {
    DeskEnvironment e;
    MainProgram* m = &main;
    e.station = &sim.context();
    e.lib = sim.deskLibrary();
    e.appPath = main.appPath();
    e.deskFolder = sim.deskFolder();
    e.panelFolder = sim.panelFolder();
    e.desk = desk;
    e.panel = panel;
    // Null when the station has no panel timers.
    e.tmrIntermittenzaScudetti = sim.panelTimers() ? sim.panelTimers()->tmrIntermittenzaScudetti : nullptr;
    // Every notice is both shown, with the second argument 0, and written to the log.
    e.MostraAvviso = [m](const QString& text) {
        m->MostraAvviso(text, 0);
        m->ScriviLog(text);
    };
    e.Cicalino = [m](bool tacita) { m->suonerie().Cicalino(tacita); };
    e.SuoneriaAT = [m](bool tacita) { m->suonerie().SuoneriaAT(tacita); };
    // Read at each call, so a change to the program's fault probability takes effect at once. It
    // is truncated to int.
    e.ProbabilitaGuasti = [m] { return static_cast<int>(m->ProbabilitaGuasti); };
    e.keypadMode = [m] { return m->links().keypadMode(); };
    e.journal = &main.journal();
    return e;
}

void connectDeskToCycle(DeskLogic& logic, StationSimulation& sim) {
    // Does nothing for a station without a verification cycle. The lambda holds logic by
    // reference, so the cycle must not call it after logic is gone.
    if (VerificationCycle* c = sim.cycle())
        c->context().ManovraDev = [&logic](int n, const QString& pos) { logic.deskTick().ManovraDev(n, pos); };
}

// Defaulted here, where the device classes are complete, so the unique_ptr members can be
// destroyed.
DeskDevices::DeskDevices() = default;
DeskDevices::~DeskDevices() = default;

std::unique_ptr<DeskDevices> attachDeskDevices(StationSimulation& sim, MainProgram& main, DeskLogic& logic) {
    auto d = std::make_unique<DeskDevices>();
    MainProgram* m = &main;
    DeskEnvironment& env = logic.environment();
    d->sealed = std::make_unique<SealedLevers>(env, &main.op());
    d->sealed->SuonaCambioAspetto = [m] { m->suonerie().SuonaCambioAspetto(); };
    d->supply = std::make_unique<DeskSupply>(env, &main.op());
    // The station keeps these registrations: they find the levers of the
    // station open at the time of the press.
    StationSimulation* st = &sim;
    // Each press looks the sealed levers up again through the station, so a press made while the
    // station has none is ignored. The third handler is left empty.
    for (const QString& kind : SealedLevers::kinds())
        sim.onDeskKind(kind, {[st](int id, int b, int sh) {
                                  if (SealedLevers* l = st->sealedLevers()) l->mouseDown(id, b, sh);
                              },
                              [st](int id, int b, int sh) {
                                  if (SealedLevers* l = st->sealedLevers()) l->mouseUp(id, b, sh);
                              },
                              {}});
    // The "Tacc" and "Te" kinds go to DeskSupply in the same way.
    for (const char* kind : {"Tacc", "Te"})
        sim.onDeskKind(QLatin1String(kind), {[st](int id, int b, int sh) {
                                                 if (DeskSupply* s = st->deskSupply()) s->mouseDown(id, b, sh);
                                             },
                                             [st](int id, int b, int sh) {
                                                 if (DeskSupply* s = st->deskSupply()) s->mouseUp(id, b, sh);
                                             },
                                             {}});
    // The keypad exists only when the station has states and they select keypad mode; otherwise
    // keypad stays null.
    if (sim.stati() && sim.stati()->modoTabulatore) d->keypad = std::make_unique<Tabulatore>(env, &logic.routes());

    BanalizzazioneContext bc;
    bc.station = &sim.context();
    bc.TipoStazione = main.TipoStazione;
    bc.deskFolder = sim.deskFolder();
    bc.menus = &main.menus();
    // Reseeds the program's random source from its wall clock.
    bc.Randomize = [m] { m->random().reseedFromClock(m->wallClock()); };
    bc.tmrInvBAB = sim.panelTimers() ? sim.panelTimers()->tmrInvBAB : nullptr;
    bc.tmrFS = sim.panelTimers() ? sim.panelTimers()->tmrFS : nullptr;
    bc.SuoneriaFSInvBAB = [m](bool tacita) { m->suonerie().SuoneriaFSInvBAB(tacita); };
    bc.MostraAvviso = [m](const QString& text) {
        m->MostraAvviso(text, 0);
        m->ScriviLog(text);
    };
    bc.journal = [m](const QString& device, int access, int button, const QString& esito) {
        SessionJournal::Entry e;
        e.OraSimulazione = m->OraSimulazione;
        // The type is the label without its last two characters, so "Abc01" gives "Abc". A label
        // shorter than two characters makes left() receive a negative count, which returns the
        // whole label.
        e.tipo = device.left(device.size() - 2);
        e.numero = access;
        e.etichetta = device;
        e.button = button;
        // Every entry from the line devices is recorded as a release.
        e.evento = QStringLiteral("rilasciato");
        e.esito = esito;
        m->journal().add(std::move(e));
    };
    d->lineDevices = std::make_unique<Banalizzazione>(bc);
    // A failed initialisation leaves lineDevices null.
    if (!d->lineDevices->InizializzaBanalizzazione()) d->lineDevices.reset();
    if (BlockProgression* block = sim.blockProgression()) {
        Banalizzazione* devices = d->lineDevices.get();
        // When the line devices were dropped, devices is null and picture requests from the block
        // progression are ignored.
        block->context().devicePicture = [devices](int access, const QString& file) {
            if (devices) devices->picture(access, file);
        };
    }
    return d;
}

}  // namespace orv
