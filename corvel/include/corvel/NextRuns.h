#pragma once
// What the preparation of a later day of a long session decided: the runs
// re-timed onto their day, cancelled, left waiting for the train's current
// run to end, or given up, and the messages for the call window.

#include <QString>
#include <cstdint>
#include <vector>

namespace corvel {

struct NextRun {
    std::int32_t numero = 0;
    std::int32_t partenza = 0;   // the run's planned departure from its origin
    bool straordinario = false;  // an extraordinary train (drawn to run)
};

struct NextRuns {
    std::vector<NextRun> prepared;   // re-timed whole onto their day
    std::vector<NextRun> cancelled;  // drawn cancelled: their rows are left as they were
    std::vector<NextRun> waiting;    // the train's current run goes on: to be tried again
    std::vector<NextRun> skipped;    // its current run never ended in time: that day it does not run
    struct Message {
        std::int32_t at = 0;  // shown from this simulated time on
        QString caller;
        QString text;
    };
    std::vector<Message> messages;
};

}  // namespace corvel
