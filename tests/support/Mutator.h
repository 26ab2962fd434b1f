#pragma once
// Seeded random mutations of good texts, for the parsers' robustness tests.
// Small edits that find the edges: digits repeated into long runs, a
// character of the format's own alphabet put in, taken out or changed, a
// piece doubled.
//
// A test runs kRounds rounds with its own seed. For a long search, the
// environment sets ORVANTA_MUTATION_SECONDS (each test keeps mutating for
// that long) and ORVANTA_MUTATION_SEED (added to every test's seed, so a
// search can look at other texts than the suite does); tools/fuzz/run.sh
// does both.

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace orv::test {

class Mutator {
public:
    static constexpr int kRounds = 4000;

    Mutator(std::uint32_t seed, QString alphabet)
        : rng_(seed + envNumber("ORVANTA_MUTATION_SEED")),
          alphabet_(std::move(alphabet)),
          seconds_(envNumber("ORVANTA_MUTATION_SECONDS")) {
        clock_.start();
    }
    ~Mutator() {
        if (seconds_ > 0)
            std::fprintf(stderr, "%lld rounds in %lld s\n", static_cast<long long>(done_ - 1),
                         static_cast<long long>(clock_.elapsed() / 1000));
    }

    QString mutate(QString t) {
        const int edits = 1 + pick(3);
        for (int e = 0; e < edits; ++e) {
            const int at = t.isEmpty() ? 0 : pick(t.size());
            switch (pick(5)) {
                case 0:
                    t.insert(at, QString(1 + pick(25), QLatin1Char('0' + pick(10))));
                    break;  // a run of digits
                case 1:
                    t.insert(at, alphabet_.at(pick(alphabet_.size())));
                    break;
                case 2:
                    if (!t.isEmpty()) t.remove(at, 1);
                    break;
                case 3:
                    if (!t.isEmpty()) t[at] = alphabet_.at(pick(alphabet_.size()));
                    break;
                default:
                    if (!t.isEmpty()) t.insert(at, t.mid(at, 1 + pick(4)));
                    break;  // a piece doubled
            }
        }
        return t;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Whether another round is due: `rounds` of them, or until the long
    // search's time is up.
    bool more(int rounds = kRounds) {
        ++done_;
        return seconds_ > 0 ? clock_.elapsed() < seconds_ * 1000 : done_ <= rounds;
    }
    std::int64_t done() const { return done_; }

private:
    static std::uint32_t envNumber(const char* name) {
        const char* v = std::getenv(name);
        return v ? static_cast<std::uint32_t>(std::strtoul(v, nullptr, 10)) : 0;
    }

    std::mt19937 rng_;
    QString alphabet_;
    std::int64_t seconds_ = 0;
    std::int64_t done_ = 0;
    QElapsedTimer clock_;
};

}  // namespace orv::test
