// The movement tick with 40 trains in a generated station of about 650
// panel objects (14 parallel tracks of 24 track circuits). "Running": every
// main signal shows "V", the trains run and cross boundaries (positions are
// put back every 30 ticks, outside the timing). "AtSignals": every signal
// shows "R" and the trains wait in front of them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "SyntheticStation.h"
#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "field/Movement.h"
#include "util/Random.h"

using namespace orv;

namespace {

// The generated grid has 14 × 24 = 336 track circuits; placeTrains numbers them row by row as row
// * kCols + col + 1, so they run from 1 to 336.
constexpr int kRows = 14, kCols = 24;  // 78 switches: the desk allows 100

// One station with its two databases, states, clock and movement, shared by both benchmarks; ok
// stays false when the states cannot be initialised, and run then skips.
struct Bed {
    QTemporaryDir dir;
    db::ConnectionPtr st, ln;
    Stati s;
    Random random{1};
    // The time that station.ora returns; run raises it by one after each tick, so every tick sees
    // a later time than the one before.
    std::int32_t now = 30000;
    StationContext station;
    std::unique_ptr<Movement> movement;
    QString name;
    bool ok = false;

    Bed() {
        const auto syn = test::buildSyntheticStation(dir.path(), QStringLiteral(ORVANTA_SCHEMA_DIR), kRows, kCols);
        st = db::Connection::open(syn.station);
        ln = db::Connection::open(syn.line);
        name = syn.name;
        station.NomeStazione = name;
        station.stationDb = st;
        station.lineDb = ln;
        station.stati = &s;
        station.random = &random;
        // The lambda keeps a pointer to this Bed, so the Bed must stay where it is; bed() keeps it
        // as a function-local static.
        station.ora = [this] { return now; };
        InizializzaStatiContext ic;
        ic.station = &station;
        const StatiResult r = InizializzaStati(s, ic);
        // On failure the error is printed and ok stays false, so no movement is built.
        if (!r) {
            fprintf(stderr, "%s\n", qPrintable(r.error));
            return;
        }
        // Only the 40 trains inserted below are left, numbered 1000 to 1039; placeTrains finds
        // them by these numbers.
        ln->exec(QStringLiteral("DELETE FROM generalita_treni"));
        for (int i = 0; i < 40; ++i)
            ln->exec(QStringLiteral("INSERT INTO generalita_treni (Numero, Causa_ritardo, Lunghezza, Velocita, "
                                    "Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso) "
                                    "VALUES (?, '--', 150, 0, 0, 'B', ?, '', '0', 1)"),
                     {1000 + i, QStringLiteral("PdS|") + name});
        // The movement is built only after the states are initialised and the trains are in the
        // line database.
        FieldContext fc;
        fc.station = &station;
        movement = std::make_unique<Movement>(fc);
        ok = true;
    }

    // Three trains per track, heads on plain track circuits (columns 3, 11, 19).
    void placeTrains() {
        // The 40 updates go in one transaction, committed after the loop.
        db::Transaction tx(ln);
        for (int i = 0; i < 40; ++i) {
            // Three trains per row: i = 39 is the only one on row 13, and rows 0 to 12 hold three
            // each; col is 3, 11 or 19.
            const int row = i / 3, col = 3 + 8 * (i % 3);
            // For example, i = 4 gives row 1 and col 11, so head = 24 + 11 + 1 = 36 and the
            // position string is "36|35 20|30".
            const int head = row * kCols + col + 1;
            ln->exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = '0', "
                                    "Velocita = 50, Velocita_max = 60, Senso = 1 WHERE Numero = ?"),
                     {QStringLiteral("PdS|") + name, QStringLiteral("%1|%2 20|30").arg(head).arg(head - 1), 1000 + i});
        }
        tx.commit();
    }
    // Rewrites the aspect of every ente whose Tipo_ente begins with sgn3; run calls it before the
    // trains are placed.
    void setSignals(const char* aspect) {
        st->exec(QStringLiteral("UPDATE enti SET Sottotipo_ente = ? WHERE Tipo_ente LIKE 'sgn3%'"),
                 {QLatin1String(aspect)});
    }
};

// Built on the first call and kept for the whole process, so the station is generated only once.
Bed& bed() {
    static Bed b;
    return b;
}

void run(benchmark::State& state, const char* aspect) {
    Bed& b = bed();
    if (!b.ok) {
        state.SkipWithError("station not available");
        return;
    }
    b.setSignals(aspect);
    b.placeTrains();
    int ticks = 0;
    for (auto _ : state) {
        // Ticks are counted from 1, so the trains are placed again on iterations 30, 60, and so
        // on, with the timing paused around it.
        if (++ticks % 30 == 0) {
            state.PauseTiming();
            b.placeTrains();
            state.ResumeTiming();
        }
        b.movement->tick();
        ++b.now;
    }
    state.counters["trains"] = 40;
}

void BM_Movement40_Running(benchmark::State& s) { run(s, "V"); }
void BM_Movement40_AtSignals(benchmark::State& s) { run(s, "R"); }

}  // namespace

// Nine repetitions, and only their aggregates are reported.
BENCHMARK(BM_Movement40_Running)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Movement40_AtSignals)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
