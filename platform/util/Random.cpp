/*
 * Wraps a 64-bit Mersenne Twister. The fixed flag, set by the seeding constructor or by seed(),
 * turns reseedFromClock into a no-op so a seeded run repeats exactly.
 */
#include "util/Random.h"

#include "time/WallClock.h"

#include <cmath>

namespace orv {

Random::Random() : gen_(std::random_device{}()) {}

Random::Random(std::uint64_t s) : gen_(s), fixed_(true) {}

void Random::seed(std::uint64_t s) {
    gen_.seed(s);
    fixed_ = true;
}

double Random::next() {
    // 53 random bits: exactly uniform over the doubles of [0, 1).
    return static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740992.0);
}

int Random::below(int n) {
    // A count of zero or less gives 0 instead of failing.
    if (n <= 0) return 0;
    return static_cast<int>(std::floor(next() * n));
}

int Random::between(int lo, int hi) {
    // A reversed range gives lo.
    if (hi < lo) return lo;
    return lo + below(hi - lo + 1);
}

void Random::reseedFromClock(const WallClock& clock) {
    if (fixed_) return;
    gen_.seed(static_cast<std::uint64_t>(clock.now().toMSecsSinceEpoch()));
}

}  // namespace orv
