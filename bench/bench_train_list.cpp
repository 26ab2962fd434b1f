// How long the train list takes to rebuild itself (its minute tick, or a
// click) on a busy line: 5 000 trains calling at 12 stations each, a train
// every 17 seconds round the clock, so that the hour around noon holds some
// four hundred stops at the station and the list narrows its window to
// about sixteen trains. Some trains stand in the station, some run late,
// one is announced at a line access. Measured twice: the list alone, and
// the list with its window (the grid's model, sorting proxy and colours).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include "common/Stati.h"
#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "operator/frmTrainList.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace {

constexpr int kTrains = 5000;
constexpr int kStations = 12;
constexpr std::int32_t kNoon = 43200;
const QString kStation = QStringLiteral("Borgo Tino");

QString readSchema(const char* name) {
    QFile f(QStringLiteral(ORVANTA_SCHEMA_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("cannot read schema ") + name);
    return QString::fromUtf8(f.readAll());
}

QString stationName(int i) { return i == kStations / 2 ? kStation : QStringLiteral("Fermata %1").arg(i); }

void buildLine(const QString& folder) {
    using orv::db::Connection;
    const QString station = folder + QStringLiteral("/Bench.sqlite");
    const QString line = folder + QStringLiteral("/Bench_linea.sqlite");
    orv::db::createDatabaseFromScript(station, readSchema("station.sql"));
    orv::db::createDatabaseFromScript(line, readSchema("line.sql"));
    {
        auto s = Connection::open(station);
        s->exec(QStringLiteral("INSERT INTO proprieta (Nome_stazione, DB_linea) VALUES (?, ?)"),
                {kStation, QStringLiteral("Bench_linea.sqlite")});
    }
    auto c = Connection::open(line);
    orv::db::Transaction tx(c);
    orv::Random rnd(1);
    for (int t = 0; t < kTrains; ++t) {
        const int number = 10000 + t;
        const bool down = t % 2 == 0;
        qint64 time = (t * 17) % 86400;
        // Every seventh train late by up to a quarter of an hour, with a cause.
        const int delay = t % 7 == 0 ? static_cast<int>(rnd.below(900)) : 0;
        c->exec(
            QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, \"IF\", Giorni, Note, "
                           "Marcia_prioritaria, Causa_ritardo, Lunghezza, Velocita, Velocita_max, Rango, Posizione1, "
                           "Posizione2, Stato, Senso) VALUES (?, 'R', 'FVR', ' 0 1 2 3 4 5 6 ', '', 0, ?, ?, 0, 120, "
                           "'B', 'L', 'S', '0', 1)"),
            {number, delay ? QStringLiteral("CS 01") : QStringLiteral("--"), 100 + rnd.below(300)});
        for (int k = 0; k < kStations; ++k) {
            const int s = down ? k : kStations - 1 - k;
            const bool origin = k == 0, destination = k == kStations - 1;
            const QVariant arr = origin ? QVariant() : QVariant(time);
            const QVariant effArr = origin ? QVariant() : QVariant(time + delay);
            if (!origin) time += 60;
            const QVariant dep = destination ? QVariant() : QVariant(time);
            const QVariant effDep = destination ? QVariant() : QVariant(time + delay);
            c->exec(QStringLiteral("INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, "
                                   "Effettivo_arrivo, Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario, "
                                   "Operazioni) VALUES (?, ?, ?, ?, ?, ?, 60, 30, ?, '')"),
                    {number, stationName(s), arr, dep, effArr, effDep, QString::number(1 + t % 2)});
            time += 300;
        }
    }
    // The trains due at the station around noon stand on its tracks, waiting at
    // a signal or dwelling.
    c->exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Posizione2 = '12|11 40|25', "
                           "Stato = CASE WHEN Numero % 2 = 0 THEN '10 120 3' ELSE '20 40 4' END, Velocita = 0 "
                           "WHERE Numero IN (SELECT Numero FROM circolazione WHERE Stazione = ? "
                           "AND Orario_arrivo BETWEEN ? AND ?)"),
            {kStation, kNoon - 60, kNoon + 30});
    tx.commit();
}

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<corvel::cmdl1> lib = std::make_shared<corvel::cmdl1>();
    orv::Stati stati;
    orv::StationContext station;

    Fixture() {
        buildLine(dir.path());
        lib->DB_stazione = dir.path() + QStringLiteral("/Bench.sqlite");
        lib->Connetti_DBstazione_DLL();
        lib->Imposta_proprieta_pds();
        lib->Connetti_DBlinea_DLL();
        lib->Nome_PdS = kStation;
        lib->StartTime = kNoon - 3600;
        // Three line accesses; a train is announced at the second.
        for (auto* t : {&stati.AccessoPdsAdiacente, &stati.TrenoAnnunciatoAccesso}) t->redim(3);
        for (auto* t : {&stati.AttesaATAccesso, &stati.AttesaIngressoAccesso}) t->redim(3);
        stati.TrenoAnnunciatoAccesso[2] = QStringLiteral("12541");
        stati.AttesaATAccesso[2] = 30;
        station.NomeStazione = kStation;
        station.lineDb = lib->lineConnection();
        station.stati = &stati;
        station.ora = [] { return kNoon; };
    }
    orv::TrainListContext context() {
        orv::TrainListContext c;
        c.station = &station;
        c.lib = lib;
        c.informazioniCircolazione = [] { return true; };
        c.annunciaRitardo = [](std::int32_t, std::int32_t) {};
        return c;
    }
};

void BM_TrainListRefresh(benchmark::State& state) {
    Fixture f;
    orv::TrainList list(f.context());
    list.ElaborazioneContenuti();
    if (!list.lastError().isEmpty()) state.SkipWithError(list.lastError().toStdString().c_str());
    for (auto _ : state) list.ElaborazioneContenuti();
    state.counters["rows"] = static_cast<double>(list.rows().size());
    state.counters["halfWindow_s"] = list.halfWindow();
}
BENCHMARK(BM_TrainListRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_TrainListWindowRefresh(benchmark::State& state) {
    Fixture f;
    orv::frmTrainList window(std::make_unique<orv::TrainList>(f.context()));
    // Sorted by delay: the proxy sorts again after every rebuild.
    window.grid()->sortByColumn(orv::TrainList::Ritardo, Qt::DescendingOrder);
    for (auto _ : state) window.list().ElaborazioneContenuti();
    state.counters["rows"] = static_cast<double>(window.list().rows().size());
}
BENCHMARK(BM_TrainListWindowRefresh)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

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
