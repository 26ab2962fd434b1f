// Whole headless days of the demo station with route automation and the
// standard DM, each on a fresh copy of the built databases.
//
// BM_Day: one day from 04:00 at the station's own probability of
// disturbances (arg -1) and at 100, where trains fail about every quarter of
// an hour. Compare the medians.
//
// BM_LongRunMemory: a run of N days (arg) from Monday 5 January 2026 04:00,
// seed 5; the resident set size at the end of each day is printed and kept
// as counters (MB), with the growth from day 2 to the last day in percent.
//
//   build/bench/bench_headless_days --benchmark_filter=BM_Day
//   build/bench/bench_headless_days --benchmark_filter=BM_LongRunMemory/31
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/Headless.h"

namespace {

struct DemoCopy {
    QTemporaryDir dir;
    QString station;
    bool ok = true;
    DemoCopy() {
        const QDir built(QStringLiteral(ORVANTA_DATA_DB_DIR));
        for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
            ok = QFile::copy(built.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))) && ok;
        station = dir.filePath(QStringLiteral("Roccaverde.sqlite"));
    }
};

// Resident set size of this process in MB, from /proc.
double residentMb() {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            f >> kb;
            return kb / 1024.0;
        }
        std::getline(f, key);
    }
    return 0;
}

bool runDays(benchmark::State& state, const QString& start, std::int64_t seconds, std::optional<int> probability,
             unsigned long long seed, const std::function<void(int)>& onDay = {}) {
    DemoCopy demo;
    if (!demo.ok) {
        state.SkipWithError("the built demo databases cannot be copied");
        return false;
    }
    orv::HeadlessOptions o;
    o.station = demo.station;
    o.start = start;
    o.durationS = seconds;
    o.seed = seed;
    o.autoroute = true;
    o.probabilitaGuasti = probability;
    o.onDay = onDay;
    QString errText;
    QTextStream err(&errText);
    if (orv::runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err) != orv::kHeadlessOk) {
        state.SkipWithError(errText.toStdString().c_str());
        return false;
    }
    return true;
}

void BM_Day(benchmark::State& state) {
    const std::optional<int> probability =
        state.range(0) < 0 ? std::nullopt : std::optional<int>(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!runDays(state, QStringLiteral("2026-01-05 04:00"), 86400, probability, 1)) return;
}
BENCHMARK(BM_Day)
    ->Arg(-1)
    ->Arg(100)
    ->ArgName("probability")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_LongRunMemory(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    std::vector<double> rss;
    for (auto _ : state) {
        rss.clear();
        const bool ok = runDays(state, QStringLiteral("2026-01-05 04:00"), std::int64_t(days) * 86400, std::nullopt, 5,
                                [&rss](int day) {
                                    rss.push_back(residentMb());
                                    std::fprintf(stderr, "day %2d: %.1f MB\n", day, rss.back());
                                });
        if (!ok) return;
    }
    for (size_t d = 0; d < rss.size(); ++d) state.counters["rss_day" + std::to_string(d + 1)] = rss[d];
    if (rss.size() >= 2) state.counters["growth_day2_to_last_pct"] = 100.0 * (rss.back() - rss[1]) / rss[1];
}
BENCHMARK(BM_LongRunMemory)->Arg(3)->Arg(31)->ArgName("days")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
