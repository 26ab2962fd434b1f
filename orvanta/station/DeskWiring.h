#pragma once
// The desk's logic of an open station: its environment taken from the
// station's logic and the main program, and its place in the panel's
// verification cycle.

#include "interlocking/DeskCommands.h"

namespace orv {

class MainProgram;
class StationSimulation;

// The environment of an open station: its tables, connections, the desk's
// library object, the main program's notices, bells, random numbers, clock
// and journal. Either view may be null.
DeskEnvironment deskEnvironmentFor(StationSimulation& sim, MainProgram& main, DeskView* desk, PanelView* panel);
// Lets the verification cycle complete switch movements through the desk
// (keypad mode).
void connectDeskToCycle(DeskLogic& logic, StationSimulation& sim);

}  // namespace orv
