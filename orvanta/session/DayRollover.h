#pragma once
// A session may run for days. The first preparation of the timetable takes
// the trains leaving their origin from an hour before the start to about a
// day later; an hour before that runs out, the trains of the next 24 hours
// are prepared the same way (drawn, re-timed whole onto their day), and so
// on for as long as the session lasts. The clock tick drives it, so the
// window and a headless run roll over alike.
//
// A train number holds one run in the line database: a train whose run is
// still going when its next one is prepared waits, and is looked at again
// every few minutes until its run has ended; if that takes until its next
// departure, the next run is given up (logged).

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvel/NextRuns.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class DayRollover {
public:
    static constexpr std::int32_t kDay = 86400;
    // The first preparation takes tomorrow's trains leaving before this
    // long ahead of the start's time of day.
    static constexpr std::int32_t kFirstWindowEnd = kDay - 3660;
    static constexpr std::int32_t kLead = 3600;  // prepared this long before they are needed
    static constexpr std::int32_t kRetry = 300;  // waiting trains looked at again

    explicit DayRollover(corvel::cmdl1& lib);

    // The session started at `start` with its first day prepared.
    void start(std::int32_t start);
    void stop();
    bool running() const { return running_; }
    // One clock tick at simulated time `now`.
    void tick(std::int32_t now);

    // Trains leaving their origin before this are prepared.
    std::int32_t preparedUntil() const { return until_; }
    // When the next window will be prepared.
    std::int32_t nextPreparation() const { return until_ - kLead; }
    const std::vector<corvel::NextRun>& waiting() const { return waiting_; }

    // Log lines (ScriviLog). Unset: none.
    std::function<void(const QString&)> log;
    // After each preparation: the station's logic (its arrivals, route
    // automation) and whoever records the session. Unset: nobody.
    std::function<void(const corvel::NextRuns&)> onStation;
    std::function<void(const corvel::NextRuns&)> onPrepared;

private:
    void deliver(const corvel::NextRuns& runs, std::int32_t now);
    void note(const QString& text);

    corvel::cmdl1& lib_;
    bool running_ = false;
    std::int32_t until_ = 0;
    std::int32_t nextRetry_ = 0;
    std::int32_t nextAttempt_ = 0;  // after a failed preparation
    std::vector<corvel::NextRun> waiting_;
    std::vector<corvel::NextRuns::Message> held_;  // messages for a later day
};

}  // namespace orv
