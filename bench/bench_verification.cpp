// One verification cycle of the panel: on the demo station and on generated
// stations of 300 to 2 400 panel objects. "Steady" ticks find nothing to
// repaint; "Changing" ticks occupy or free a tenth of the track circuits
// each time, so pictures and enti rows are rewritten; "FewChanges" ticks
// flip the same small number of track circuits whatever the station's size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>

#include "SyntheticStation.h"
#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "common/PanelView.h"
#include "panel/VerificationCycle.h"

using namespace orv;

namespace {

// The number of track circuits that FewChanges flips on each tick, whatever the station's size.
constexpr int kFewCircuits = 6;

// Counts setPicture calls; changing resets the count and reports it as an average per tick.
class CountingView : public PanelView {
public:
    void setPicture(int, const QString&) override { ++pictures; }
    long long pictures = 0;
};

// One opened station with its states and verification cycle; ok becomes true only when open gets
// through to the end.
struct Bed {
    QTemporaryDir dir;
    db::ConnectionPtr st, ln;
    Stati s;
    StationContext context;
    CountingView view;
    std::unique_ptr<VerificationCycle> cycle;
    bool ok = false;

    void open(const QString& station, const QString& line) {
        st = db::Connection::open(station);
        ln = db::Connection::open(line);
        // The station's name is read from its own proprieta row, so demo and generated stations
        // are opened the same way.
        const QString name = st->scalar(QStringLiteral("SELECT Nome_stazione FROM proprieta")).toString();
        context.NomeStazione = name;
        context.stationDb = st;
        context.lineDb = ln;
        context.stati = &s;
        InizializzaStatiContext ic;
        ic.station = &context;
        const StatiResult r = InizializzaStati(s, ic);
        // On failure a warning is logged and ok stays false, so every benchmark on this Bed skips.
        if (!r) {
            qWarning("%s", qPrintable(r.error));
            return;
        }
        VerificationContext vc;
        vc.station = &context;
        vc.panelFolder = QStringLiteral("/run/ImmaginiQL/");
        // The cycle is given the addresses of context and view, so the Bed must not move once it
        // is opened.
        vc.panel = &view;
        cycle = std::make_unique<VerificationCycle>(vc);
        // A first tick is run before any timing, so the first timed Steady tick starts from a
        // panel already drawn.
        cycle->tick();
        ok = true;
    }
};

Bed& demo() {
    static Bed b;
    static bool tried = false;
    // The copy is tried only once; if it fails, the Bed keeps ok false and is returned as it is.
    if (!tried) {
        tried = true;
        const QString db = QStringLiteral(ORVANTA_RUN_DIR "/DB");
        const QString station = b.dir.filePath(QStringLiteral("Roccaverde.sqlite"));
        const QString line = b.dir.filePath(QStringLiteral("Linea_Demo.sqlite"));
        if (QFile::copy(db + QStringLiteral("/Roccaverde.sqlite"), station) &&
            QFile::copy(db + QStringLiteral("/Linea_Demo.sqlite"), line))
            b.open(station, line);
    }
    return b;
}

// Generated stations by size, built once each.
Bed& synthetic(int objects) {
    // Keyed by object count and held through unique_ptr, so each Bed keeps its address and is
    // generated only on its first use.
    static std::map<int, std::unique_ptr<Bed>> beds;
    auto& b = beds[objects];
    if (!b) {
        b = std::make_unique<Bed>();
        const auto s = test::buildSyntheticStationOfSize(b->dir.path(), QStringLiteral(ORVANTA_SCHEMA_DIR), objects);
        b->open(s.station, s.line);
    }
    return *b;
}

void steady(benchmark::State& state, Bed& b) {
    if (!b.ok) {
        state.SkipWithError("station not available");
        return;
    }
    for (auto _ : state) b.cycle->tick();
}

// Each tick flips every `every`-th track circuit (a different set each
// tick), or, with every = 0, a fixed handful whatever the station's size.
void changing(benchmark::State& state, Bed& b, int every) {
    if (!b.ok) {
        state.SkipWithError("station not available");
        return;
    }
    // Track circuits are indexed 1 to n.
    const int n = b.s.CdbLibero.ubound();
    // With every = 10: step 10 and rounds 10. With every = 0 and n = 240: step 40, rounds 40, and
    // the k < 6 test stops each tick after six flips.
    const int step = every > 0 ? every : std::max(1, n / kFewCircuits);
    const int rounds = every > 0 ? every : step;
    int round = 0;
    b.view.pictures = 0;
    for (auto _ : state) {
        // Start offsets cycle through 1 to rounds. With every = 10, round 0 flips circuits 1, 11,
        // 21 and so on, round 1 flips 2, 12 and so on, and round 10 flips the first set back.
        for (int c = 1 + round % rounds, k = 0; c <= n && (every > 0 || k < kFewCircuits); c += step, ++k)
            b.s.CdbLibero[c] = !b.s.CdbLibero[c];
        ++round;
        b.cycle->tick();
    }
    // Pictures drawn by the timed ticks divided by the number of iterations.
    state.counters["pictures/tick"] = benchmark::Counter(static_cast<double>(b.view.pictures) / state.iterations());
}

void BM_Demo_Steady(benchmark::State& s) { steady(s, demo()); }
void BM_Demo_Changing(benchmark::State& s) { changing(s, demo(), 10); }
// The argument is the requested object count, passed to synthetic().
void BM_Synthetic_Steady(benchmark::State& s) { steady(s, synthetic(static_cast<int>(s.range(0)))); }
void BM_Synthetic_Changing(benchmark::State& s) { changing(s, synthetic(static_cast<int>(s.range(0))), 10); }
void BM_Synthetic_FewChanges(benchmark::State& s) { changing(s, synthetic(static_cast<int>(s.range(0))), 0); }

}  // namespace

BENCHMARK(BM_Demo_Steady)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Demo_Changing)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
// Four sizes, each doubling the last, to show how a tick's cost grows with the station.
BENCHMARK(BM_Synthetic_Steady)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1200)
    ->Arg(2400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Synthetic_Changing)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1200)
    ->Arg(2400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Synthetic_FewChanges)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1200)
    ->Arg(2400)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
