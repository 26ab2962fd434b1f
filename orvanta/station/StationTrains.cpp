/*
 * Builds the field's occupation and movement logic for an open station from the simulation's
 * context and the main program's settings, sounds and log. It then hooks both into the panel:
 * occupation runs as a step of every verification cycle, and movement runs on each tmrMovimento
 * timeout. The destructor removes both hooks, so the simulation cannot call into the objects this
 * class owns after they are gone.
 */
#include "station/StationTrains.h"

#include "panel/PanelTimers.h"
#include "panel/VerificationCycle.h"
#include "session/MainProgram.h"
#include "station/StationSimulation.h"
#include "util/Random.h"

namespace orv {

StationTrains::StationTrains(StationSimulation& sim, MainProgram& main, PhoneLine* telephone) : sim_(sim) {
    MainProgram* m = &main;
    OccupationContext oc;
    oc.station = &sim.context();
    // Null when the simulation has no panel timers, so Occupation must cope without the block
    // timer.
    oc.tmrBlocco = sim.panelTimers() ? sim.panelTimers()->tmrBlocco : nullptr;
    // The lambdas capture the MainProgram by pointer, so main must outlive the Occupation and
    // Movement built here.
    oc.SuonaCambioAspetto = [m] { m->suonerie().SuonaCambioAspetto(); };
    oc.Cicalino = [m](bool tacita) { m->suonerie().Cicalino(tacita); };
    occupation_ = std::make_unique<Occupation>(oc);

    FieldContext fc;
    fc.station = &sim.context();
    fc.lib = sim.panelLibrary();
    fc.telephone = telephone;
    fc.chiusura = [m] { return m->ChiusuraPdS; };
    fc.AttesaSgn = main.AttesaSgn;
    fc.TempoMedioPreparazionePartenza = main.TempoMedioPreparazionePartenza;
    fc.ProbabilitaGuasti = main.ProbabilitaGuasti;
    fc.ProbabilitaRitardi = main.ProbabilitaRitardi;
    fc.Puntualita = main.Puntualita;
    fc.ScriviLog = [m](const QString& line) { m->ScriviLog(line); };
    // The interval is read once here; without panel timers intervalMs keeps its default.
    if (sim.panelTimers()) fc.intervalMs = sim.panelTimers()->tmrMovimento->interval();
    movement_ = std::make_unique<Movement>(fc);

    Occupation* occ = occupation_.get();
    // The raw pointers captured here stay valid because the destructor clears both hooks in its
    // body, before the unique_ptr members are destroyed.
    sim.setOccupationHook([occ](VerificationCycle& c) { occ->run(c); });
    if (PanelTimers* t = sim.panelTimers()) {
        Movement* mv = movement_.get();
        t->tmrMovimento->setHandler([mv](SimTimer&) { mv->tick(); });
    }
}

StationTrains::~StationTrains() {
    sim_.setOccupationHook({});
    if (PanelTimers* t = sim_.panelTimers()) t->tmrMovimento->setHandler({});
}

}  // namespace orv
