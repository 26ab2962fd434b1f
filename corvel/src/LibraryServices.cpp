// The services every procedure of the library leans on: where messages
// go, where random numbers come from, the clock that reseeds them, and the
// lists of the trains seen.
#include "corvel/cmdl1.h"

#include "corvel/SeenLists.h"

#include "time/WallClock.h"
#include "util/Random.h"

#include <limits>

namespace corvel {

void cmdl1::setCallWindow(CallWindow* w) { callWindow_ = w ? w : recorder_.get(); }

CallWindow& cmdl1::callWindow() const { return *callWindow_; }

void cmdl1::setRandom(orv::Random* r) { random_ = r ? r : ownRandom_.get(); }

orv::Random& cmdl1::random() const { return *random_; }

void cmdl1::setWallClock(const orv::WallClock* c) {
    clock_ = c ? c : ownClock_.get();
    lastReseed_ = -1;
}

void cmdl1::setSeenLists(SeenLists* s) { seen_ = s ? s : ownSeen_.get(); }

SeenLists& cmdl1::seenLists() const { return *seen_; }

void cmdl1::Randomize() {
    if (random_->fixed()) return;
    const qint64 now = clock_->now().toMSecsSinceEpoch();
    if (now == lastReseed_) return;
    lastReseed_ = now;
    random_->reseedFromClock(*clock_);
}

std::optional<std::int32_t> cmdl1::trainNumber(const QString& typed) {
    bool ok = false;
    const qlonglong n = typed.trimmed().toLongLong(&ok);
    if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

}  // namespace corvel
