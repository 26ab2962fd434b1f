// How long the train graph takes to redraw on a busy line: 5 000 trains a
// day over 12 stations, ten of them on the graph, a train every 17 seconds
// round the clock, each running a little late. The graph's redraw at noon
// (every run laid out and the window's picture painted) and its halves;
// the window's whole minute with the statement on the line and the delay
// labels from the library; the layout of all 5 000 runs at once.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "graph/TrainGraphLayout.h"
#include "graph/TrainGraphLogic.h"
#include "graph/TrainGraphPainter.h"
#include "util/Random.h"

namespace {

constexpr int kTrains = 5000;
constexpr int kStations = 12;
constexpr std::int32_t kNoon = 12 * 3600;

QString readSchema(const char* name) {
    QFile f(QStringLiteral(ORVANTA_SCHEMA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("cannot read schema ") + name);
    return QString::fromUtf8(f.readAll());
}

QString stationName(int i) { return QStringLiteral("Fermata %1").arg(i, 2, 10, QLatin1Char('0')); }

// The station file (its graph: stations 1 to 10) and the line. Every train
// runs end to end, half of them each way, a minute at every station and
// five minutes between two; the expected times carry 0 to 10 minutes of
// delay that grows along the run.
void buildLine(const QString& folder) {
    using orv::db::Connection;
    const QString station = folder + QStringLiteral("/Bench.sqlite");
    const QString line = folder + QStringLiteral("/Bench_linea.sqlite");
    orv::db::createDatabaseFromScript(station, readSchema("station.sql"));
    orv::db::createDatabaseFromScript(line, readSchema("line.sql"));
    QStringList graph;
    for (int i = 1; i <= 10; ++i) graph << stationName(i);
    Connection::open(station)->exec(
        QStringLiteral("INSERT INTO proprieta (Nome_stazione, DB_linea, TrainGraph) VALUES (?, ?, ?)"),
        {stationName(6), QStringLiteral("Bench_linea.sqlite"), graph.join(QLatin1Char('|'))});
    auto c = Connection::open(line);
    orv::db::Transaction tx(c);
    static const char* const kClasses[] = {"R", "IC", "EC", "MRV", "LIS", "REG"};
    orv::Random rnd(3);
    for (int t = 0; t < kTrains; ++t) {
        const int number = 10000 + t;
        c->exec(QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, Giorni, Note, Causa_ritardo, "
                               "Lunghezza, Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso) "
                               "VALUES (?, ?, ' 1 2 3 4 5 6 0 ', ?, '--', 200, 0, 120, 'B', 'L', 'S', '0', 1)"),
                {number, QString::fromLatin1(kClasses[t % 6]), t % 17 == 0 ? QStringLiteral("TMP") : QString()});
        const bool down = t % 2 == 0;
        const int delayStep = rnd.below(60);
        qint64 time = (t * 17) % 86400;
        for (int k = 0; k < kStations; ++k) {
            const int s = down ? k : kStations - 1 - k;
            const bool origin = k == 0, destination = k == kStations - 1;
            const QVariant arr = origin ? QVariant() : QVariant(time);
            if (!origin) time += 60;
            const QVariant dep = destination ? QVariant() : QVariant(time);
            const qint64 late = qint64(delayStep) * k;
            const QVariant effArr = origin ? QVariant() : QVariant(arr.toLongLong() + late);
            const QVariant effDep = destination ? QVariant() : QVariant(dep.toLongLong() + late);
            c->exec(QStringLiteral("INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, "
                                   "Effettivo_arrivo, Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario) "
                                   "VALUES (?, ?, ?, ?, ?, ?, 60, 30, '1')"),
                    {number, stationName(s), arr, dep, effArr, effDep});
            time += 300;
        }
    }
    tx.commit();
}

struct Line {
    QTemporaryDir dir;
    orv::db::ConnectionPtr st, ln;
    corvel::cmdl1 lib;
    orv::StationContext station;
    Line() {
        buildLine(dir.path());
        st = orv::db::Connection::open(dir.path() + QStringLiteral("/Bench.sqlite"));
        ln = orv::db::Connection::open(dir.path() + QStringLiteral("/Bench_linea.sqlite"));
        lib.DB_stazione = dir.path() + QStringLiteral("/Bench.sqlite");
        lib.Connetti_DBstazione_DLL();
        lib.Imposta_proprieta_pds();
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = stationName(6);
        lib.StartTime = kNoon - 4 * 3600;
        station.NomeStazione = stationName(6);
        station.stationDb = st;
        station.lineDb = ln;
        station.ora = [] { return kNoon; };
    }
    std::unique_ptr<orv::TrainGraphLogic> logic() {
        orv::TrainGraphContext c;
        c.station = &station;
        c.lib = &lib;
        return std::make_unique<orv::TrainGraphLogic>(std::move(c));
    }
};

Line& line() {
    static Line l;
    return l;
}

// The window's graph at its designed size.
const QSize kWindow(777, 539);

// The runs the window shows at noon: about 900 planned and 420 actual ones.
const std::vector<orv::TrainGraphRun>& noonRuns() {
    static const std::vector<orv::TrainGraphRun> runs = [] {
        auto logic = line().logic();
        orv::TrainGraphLayout g;
        logic->load(g);
        return logic->corseAttorno(kNoon);
    }();
    return runs;
}

orv::TrainGraphLayout noonGraph() {
    orv::TrainGraphLayout g;
    QStringList names;
    for (int i = 1; i <= 10; ++i) names << stationName(i);
    g.ImpostaNumeroPdS(10, names.join(QLatin1Char('|')));
    g.ImpostaOra(kNoon, "11:00", "11:30", "12:00", "12:30", "13:00");
    return g;
}

// The graph's redraw: every run of the picture laid out again, and the
// picture painted at the window's size.
void BM_RedrawGraph(benchmark::State& state) {
    const auto& runs = noonRuns();
    orv::TrainGraphLayout g = noonGraph();
    QImage image(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        orv::TrainGraphLogic::traccia(g, runs);
        QPainter p(&image);
        orv::paintTrainGraph(p, g, QRectF(image.rect()));
    }
    state.counters["runs"] = static_cast<double>(runs.size());
    state.counters["segments"] = static_cast<double>(g.segments().size());
    state.counters["labels"] = static_cast<double>(g.printedLabels().size());
}
BENCHMARK(BM_RedrawGraph)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Its two halves.
void BM_RedrawLayoutOnly(benchmark::State& state) {
    const auto& runs = noonRuns();
    orv::TrainGraphLayout g = noonGraph();
    for (auto _ : state) orv::TrainGraphLogic::traccia(g, runs);
}
BENCHMARK(BM_RedrawLayoutOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RedrawPaintOnly(benchmark::State& state) {
    orv::TrainGraphLayout g = noonGraph();
    orv::TrainGraphLogic::traccia(g, noonRuns());
    QImage image(kWindow, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        orv::paintTrainGraph(p, g, QRectF(image.rect()));
    }
}
BENCHMARK(BM_RedrawPaintOnly)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The window's whole minute: the statement on the line, the delay of every
// actual run from the library, the layout and the painting; each iteration
// a minute later.
void BM_WindowMinute(benchmark::State& state) {
    auto logic = line().logic();
    orv::TrainGraphLayout g;
    logic->load(g);
    QImage image(kWindow, QImage::Format_RGB32);
    std::int32_t t = kNoon;
    for (auto _ : state) {
        orv::TrainGraphLogic::traccia(g, logic->corseAttorno(t));
        QPainter p(&image);
        orv::paintTrainGraph(p, g, QRectF(image.rect()));
        t += 60;
    }
}
BENCHMARK(BM_WindowMinute)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The layout alone with every one of the 5 000 trains as a run.
void BM_LayoutAllRuns(benchmark::State& state) {
    std::vector<QString> plots;
    orv::Random rnd(5);
    for (int t = 0; t < kTrains; ++t) {
        std::array<std::int64_t, 10> a{}, d{};
        const qint64 start = kNoon - 3600 + (t * 17) % 7200;
        for (int k = 0; k < 10; ++k) {
            a[size_t(k)] = start + k * 360;
            d[size_t(k)] = a[size_t(k)] + 60 + rnd.below(60);
        }
        plots.push_back(orv::TrainGraphLogic::plotText(a, d));
    }
    orv::TrainGraphLayout g;
    g.ImpostaNumeroPdS(10, QStringLiteral("A|B|C|D|E|F|G|H|I|J"));
    g.ImpostaOra(kNoon, "11:00", "11:30", "12:00", "12:30", "13:00");
    for (auto _ : state) {
        g.CancellaTracciati();
        for (int t = 0; t < kTrains; ++t)
            g.NuovoTracciato(plots[size_t(t)], orv::vbRGB(0, 255, 0), t % 2 ? 1 : 3,
                             t % 2 ? QString() : QStringLiteral("%1 (+ 2)").arg(10000 + t));
    }
    state.counters["segments"] = static_cast<double>(g.segments().size());
}
BENCHMARK(BM_LayoutAllRuns)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Text needs the GUI side of Qt; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
