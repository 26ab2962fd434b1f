#pragma once
// The desk's logic of an open station: its environment taken from the
// station's logic and the main program, and its place in the panel's
// verification cycle.

#include <memory>

#include "interlocking/DeskCommands.h"

namespace orv {

class MainProgram;
class StationSimulation;
class SealedLevers;
class DeskSupply;
class Tabulatore;
class Banalizzazione;

// The environment of an open station: its tables, connections, the desk's
// library object, the main program's notices, bells, random numbers, clock
// and journal. Either view may be null.
DeskEnvironment deskEnvironmentFor(StationSimulation& sim, MainProgram& main, DeskView* desk, PanelView* panel);
// Lets the verification cycle complete switch movements through the desk
// (keypad mode).
void connectDeskToCycle(DeskLogic& logic, StationSimulation& sim);

// The desk's other devices over its logic: the sealed levers, the Tacc key
// and the Te lever, the route keypad (keypad mode only) and the
// bidirectional-line devices (stations with BAB lines only). Their desk
// controls are registered with the station by kind.
struct DeskDevices {
    DeskDevices();
    ~DeskDevices();
    std::unique_ptr<SealedLevers> sealed;
    std::unique_ptr<DeskSupply> supply;
    std::unique_ptr<Tabulatore> keypad;
    std::unique_ptr<Banalizzazione> lineDevices;
};
std::unique_ptr<DeskDevices> attachDeskDevices(StationSimulation& sim, MainProgram& main, DeskLogic& logic);

}  // namespace orv
