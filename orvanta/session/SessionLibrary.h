#pragma once
// The library objects of a session share its services: the session's one
// random generator (seeded by the run, so that a seed repeats every draw),
// its clock (read only to reseed an unseeded generator) and the lists of
// the trains seen in this run of the program, kept across stations.

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;

void joinSession(corvel::cmdl1& lib, MainProgram& main);

}  // namespace orv
