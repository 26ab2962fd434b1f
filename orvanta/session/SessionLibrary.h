#pragma once
// The library objects of a session share its services: the session's one
// random generator (seeded by the run, so that a seed repeats every draw),
// its clock (read only to reseed an unseeded generator) and the lists of
// the trains seen in this run of the program, kept across stations.

#include <memory>

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;

void joinSession(corvel::cmdl1& lib, MainProgram& main);

// A library object of its own for a window or a room of the open station:
// connected to the station and its line, its StartTime the session's start
// (an event due before it counts as having happened), joined to the session.
std::unique_ptr<corvel::cmdl1> sessionLibrary(MainProgram& main);
// The same without the session's start (StartTime left 0), as the panel
// and the desk of the simulation keep theirs.
std::unique_ptr<corvel::cmdl1> connectedLibrary(MainProgram& main);

}  // namespace orv
