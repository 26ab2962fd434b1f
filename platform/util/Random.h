#pragma once
// The simulation's random numbers: uniform in [0, 1).
// A fixed seed makes a run reproducible: reseeding from the clock then
// keeps following the seeded sequence instead of reading the clock.

#include <cstdint>
#include <random>

namespace orv {

class WallClock;

class Random {
public:
    Random();  // seeded from the system's entropy
    explicit Random(std::uint64_t seed);

    double next();  // uniform in [0, 1)
    // Whole number in [0, n): Int(next() * n).
    int below(int n);
    // Whole number in [lo, hi] inclusive.
    int between(int lo, int hi);

    void seed(std::uint64_t s);
    bool fixed() const { return fixed_; }
    // "Randomize": reseeds from the clock unless a seed was fixed.
    void reseedFromClock(const WallClock& clock);

private:
    std::mt19937_64 gen_;
    bool fixed_ = false;
};

}  // namespace orv
