#pragma once
// The trains of an open station put to work: the field's movement and
// occupation wired to the panel's timers and verification cycle.

#include <memory>

#include "field/Movement.h"
#include "field/Occupation.h"

namespace orv {

class StationSimulation;
class MainProgram;
class PhoneLine;

// The trains of an open station put to work: the occupation step on the
// verification cycle and the movement tick on tmrMovimento, with the main
// program's clock, settings, sounds and log. Detaches itself when destroyed.
class StationTrains {
public:
    StationTrains(StationSimulation& sim, MainProgram& main, PhoneLine* telephone);
    ~StationTrains();
    StationTrains(const StationTrains&) = delete;
    StationTrains& operator=(const StationTrains&) = delete;

    Movement& movement() { return *movement_; }
    Occupation& occupation() { return *occupation_; }

private:
    StationSimulation& sim_;
    std::unique_ptr<Occupation> occupation_;
    std::unique_ptr<Movement> movement_;
};

}  // namespace orv
