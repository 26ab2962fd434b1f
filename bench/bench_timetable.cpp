// How long the initialisation of the simulated day takes on a busy line:
// 5 000 trains calling at 12 stations each, written into a temporary folder
// with the program's own schema. Each iteration starts from a fresh copy of
// the line so that every run re-times the same timetable.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "util/Random.h"

namespace {

constexpr int kTrains = 5000;
constexpr int kStations = 12;

// Throws std::runtime_error when the file cannot be opened; buildLine does not catch it.
QString readSchema(const char* name) {
    QFile f(QStringLiteral(ORVANTA_SCHEMA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("cannot read schema ") + name);
    return QString::fromUtf8(f.readAll());
}

// Index kStations / 2 = 6 is the station that the benchmark's library is set to; the other eleven
// are numbered stops.
QString stationName(int i) {
    return i == kStations / 2 ? QStringLiteral("Borgo Tino") : QStringLiteral("Fermata %1").arg(i);
}

// A station with two platform tracks, and a line on which every train runs
// end to end (half of them each way), departing every 17 seconds round the
// clock, stopping at every station for a minute.
void buildLine(const QString& folder) {
    using orv::db::Connection;
    using orv::db::Transaction;
    const QString station = folder + QStringLiteral("/Bench.sqlite");
    const QString line = folder + QStringLiteral("/Bench_linea.sqlite");
    // Both files are created from the program's schema scripts before any row is inserted.
    orv::db::createDatabaseFromScript(station, readSchema("station.sql"));
    orv::db::createDatabaseFromScript(line, readSchema("line.sql"));
    {
        auto s = Connection::open(station);
        // The proprieta row gives the station's name and the line file's bare name.
        s->exec(QStringLiteral("INSERT INTO proprieta (Nome_stazione, DB_linea) VALUES (?, ?)"),
                {QStringLiteral("Borgo Tino"), QStringLiteral("Bench_linea.sqlite")});
        // Two track circuits, whose numbers 1 and 2 match the Binario values written for the
        // stops.
        s->exec(
            QStringLiteral("INSERT INTO enti (ID, Tipo_ente, Numero, Lunghezza_reale, Tipo_CDB) VALUES "
                           "(1, 'cdbO', 1, 450, 'stazionamento'), (2, 'cdbO', 2, 400, 'stazionamento DM')"));
    }
    auto c = Connection::open(line);
    Transaction tx(c);
    // Train t gets kDays[t % 5], so each of the five strings, the empty one included, is used by 1
    // 000 trains.
    static const char* const kDays[] = {" 1 2 3 4 5 6 0 ", " 1 2 3 4 5 eF ", " Fes ", " 1 2 3 4 5 6 e2512 ", ""};
    orv::Random rnd(1);
    for (int t = 0; t < kTrains; ++t) {
        const int number = 10000 + t;
        c->exec(
            QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, Giorni, Causa_ritardo, Lunghezza, "
                           "Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso) "
                           "VALUES (?, 'R', ?, '--', ?, 0, 120, 'B', 'L', 'S', '0', 1)"),
            {number, QString::fromLatin1(kDays[t % 5]), 100 + rnd.below(300)});
        // Even trains run from station 0 to station 11, odd ones the other way.
        const bool down = t % 2 == 0;
        // The highest value is 4999 × 17 = 84 983, so with 5 000 trains the modulo never wraps.
        qint64 time = (t * 17) % 86400;
        for (int k = 0; k < kStations; ++k) {
            const int s = down ? k : kStations - 1 - k;
            const bool origin = k == 0, destination = k == kStations - 1;
            // The origin has no arrival and the destination no departure. For t = 0: origin
            // departure 0; the next station has arrival 300 and departure 360; the one after that
            // has arrival 660.
            const QVariant arr = origin ? QVariant() : QVariant(time);
            if (!origin) time += 60;
            const QVariant dep = destination ? QVariant() : QVariant(time);
            c->exec(QStringLiteral("INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, "
                                   "Effettivo_arrivo, Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 60, 30, ?)"),
                    {number, stationName(s), arr, dep, arr, dep, QString::number(1 + t % 2)});
            // 300 seconds of running between two stations.
            time += 300;
        }
    }
    tx.commit();
}

// Times only Inzializza_Orario; building, copying, connecting and teardown happen with the timing
// paused or outside the loop.
void BM_Inzializza_Orario(benchmark::State& state) {
    QTemporaryDir master;
    // The line is built once, untimed, and then only copied in each iteration.
    buildLine(master.path());
    std::int64_t trains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each iteration, so every call starts from the same unchanged timetable.
        QTemporaryDir run;
        for (const char* f : {"Bench.sqlite", "Bench_linea.sqlite"})
            QFile::copy(master.path() + QLatin1Char('/') + QLatin1String(f),
                        run.path() + QLatin1Char('/') + QLatin1String(f));
        // Seeded with the same value each time, so every iteration sees the same random draws.
        orv::Random seeded(42);
        auto lib = std::make_unique<corvel::cmdl1>();
        lib->DB_stazione = run.path() + QStringLiteral("/Bench.sqlite");
        lib->Connetti_DBstazione_DLL();
        lib->Imposta_proprieta_pds();
        lib->Connetti_DBlinea_DLL();
        lib->Nome_PdS = QStringLiteral("Borgo Tino");
        lib->Global_ProbabilitaSoppressione = 3000;
        lib->Global_Puntualita = 120;
        lib->setRandom(&seeded);
        // The library's own timestamp for midnight; the timed call gets midnight + 7 × 3600 =
        // midnight + 25 200 s as its first argument.
        const std::int32_t midnight = lib->MkTime(0, 0, 0, 10, 3, 2026);
        state.ResumeTiming();

        lib->Inzializza_Orario(midnight + 7 * 3600, midnight);

        state.PauseTiming();
        // Destroying the library is kept out of the timing.
        lib.reset();
        trains += kTrains;
        state.ResumeTiming();
    }
    // kIsRate divides the 5 000 trains counted per iteration by the elapsed time, giving trains
    // per second.
    state.counters["trains/s"] = benchmark::Counter(static_cast<double>(trains), benchmark::Counter::kIsRate);
}
// Five iterations in each of five repetitions.
BENCHMARK(BM_Inzializza_Orario)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
