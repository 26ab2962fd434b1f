#pragma once
// The trains the station has seen arrive and leave during this run of the
// program. The program holds one store for the whole run and hands it to
// every cmdl1 object it makes; it starts empty, grows with each registered
// event and is never cleared (opening another station keeps it). A cmdl1
// handed none keeps a store of its own.

#include <QString>
#include <cstdint>
#include <set>

#include "corvel/Export.h"

namespace corvel {

class CORVEL_API SeenLists {
public:
    enum class Event { Arrival, Departure };

    // Appends a blank and the number to the list of the event.
    void append(Event e, std::int32_t train);
    bool contains(Event e, std::int32_t train) const;
    // The list as text: each number preceded by a blank.
    const QString& text(Event e) const { return e == Event::Arrival ? arrivals_ : departures_; }
    void reset();
    // Takes the train out of both lists and the closed runs: its next run (a
    // later day of a long session, under the same number) has not been seen
    // yet.
    void forget(std::int32_t train);

    // The train's current run is over as far as this station goes: it left
    // the station for the line (whether or not it stopped at a platform),
    // or the run was given up. Only the next-run preparation reads it.
    void closeRun(std::int32_t train) { closed_.insert(train); }
    bool runClosed(std::int32_t train) const { return closed_.count(train) > 0; }

private:
    QString arrivals_;
    QString departures_;
    std::multiset<std::int32_t> seenArriving_;
    std::multiset<std::int32_t> seenLeaving_;
    std::set<std::int32_t> closed_;
};

}  // namespace corvel
