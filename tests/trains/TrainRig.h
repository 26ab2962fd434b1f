/*
 * Builds a headless station rig and leaves it ready for tests to run in virtual time. It copies
 * the two demo databases into a temporary directory and opens them. It starts a one-second clock
 * that raises `now`, then initialises the state tables through the station context. The library,
 * occupation, verification cycle and movement are then wired onto the panel timers. Tests move
 * time with `host.advance`, and the helpers read and write rows of `generalita_treni` in the line
 * database.
 */
#pragma once
// The demo station Roccaverde with its line, running headless: state
// tables, verification cycle with the occupation step, movement tick and a
// one-second clock, all on a virtual timer host with a fixed seed.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "corvel/SeenLists.h"
#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "common/Stati.h"
#include "operator/Telephone.h"
#include "field/Movement.h"
#include "field/Occupation.h"
#include "panel/PanelTimers.h"
#include "common/PanelView.h"
#include "pictures/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "time/Timers.h"
#include "util/Random.h"
#include "support/TestSession.h"

namespace orv::test {

struct TrainRig {
    QTemporaryDir dir;
    db::ConnectionPtr st, ln;
    VirtualTimerHost host;
    SimTimer* clock = nullptr;
    std::unique_ptr<PanelTimers> timers;
    Stati s;
    // The station the rooms share: Roccaverde's files, the tables s, the
    // rig's random numbers and its clock `now`.
    StationContext station;
    RecordingPanelView panel;
    std::unique_ptr<VerificationCycle> cycle;
    corvel::cmdl1 lib;
    Random random;
    Telephone phone;
    // Seconds counter read by the station context and copied into `lib.StartTime`; the clock timer
    // adds one for every 1000 ms of host time.
    std::int32_t now = 21300;
    QStringList log;
    int aspectSounds = 0;
    int buzzerStarts = 0;
    std::unique_ptr<Occupation> occupation;
    std::unique_ptr<Movement> movement;

    explicit TrainRig(std::uint64_t seed = 11) : random(seed) {
        const QDir run(QStringLiteral(ORVANTA_DATA_DB_DIR));
        // Tests write only to these copies, so the run directory's databases stay unchanged
        // between rigs.
        for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
            QFile::copy(run.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)));
        const QString stationFile = dir.filePath(QStringLiteral("Roccaverde.sqlite"));
        st = db::Connection::open(stationFile);
        ln = db::Connection::open(dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
        clock = host.createTimer(QStringLiteral("tmrOra"), 1000, [this](SimTimer&) { ++now; });
        clock->start();
        // The verification and movement timers get their handlers below, and `tmrBlocco` is handed
        // to the occupation step.
        timers = std::make_unique<PanelTimers>(host, nullptr, nullptr);
        station = stationOver(QStringLiteral("Roccaverde"), st, ln, &s, &random, [this] { return now; });
        InizializzaStatiContext ic;
        ic.station = &station;
        ic.timers = &host;
        const StatiResult r = InizializzaStati(s, ic);
        // A failed initialisation throws with its error text, so the test stops at construction.
        if (!r) throw std::runtime_error(r.error.toStdString());

        lib.DB_stazione = stationFile;
        lib.App_path = dir.path();
        lib.Connetti_DBstazione_DLL();
        lib.Imposta_proprieta_pds();
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = QStringLiteral("Roccaverde");
        lib.StartTime = now;
        lib.setRandom(&random);

        OccupationContext oc;
        oc.station = &station;
        oc.tmrBlocco = timers->tmrBlocco;
        oc.SuonaCambioAspetto = [this] { ++aspectSounds; };
        // Calls with `tacita` true add 0, so only starts are counted, not silencing.
        oc.Cicalino = [this](bool tacita) { buzzerStarts += tacita ? 0 : 1; };
        occupation = std::make_unique<Occupation>(oc);

        VerificationContext vc;
        vc.station = &station;
        vc.panelFolder = pictureFolder(QStringLiteral("/run"), QStringLiteral("ImmaginiQL"));
        vc.deskFolder = pictureFolder(QStringLiteral("/run"), QStringLiteral("ImmaginiBanco"));
        vc.panel = &panel;
        vc.tmrVerifica = timers->tmrVerifica;
        vc.tmrIntermittenzaLuci = timers->tmrIntermittenzaLuci;
        vc.tmrIntermittenzaSgnB = timers->tmrIntermittenzaSgnB;
        // The callback dereferences `occupation`, which is why the occupation step is built before
        // the cycle.
        vc.occupazione = [this](VerificationCycle& c) { occupation->run(c); };
        cycle = std::make_unique<VerificationCycle>(vc);
        timers->tmrVerifica->setHandler([this](SimTimer&) { cycle->tick(); });

        FieldContext fc;
        fc.station = &station;
        fc.lib = &lib;
        fc.telephone = &phone;
        fc.AttesaSgn = 20;
        fc.TempoMedioPreparazionePartenza = 5;
        fc.ScriviLog = [this](const QString& l) { log << l; };
        movement = std::make_unique<Movement>(fc);
        timers->tmrMovimento->setHandler([this](SimTimer&) { movement->tick(); });
    }

    // Puts a train in the station.
    void place(int n, const QString& pos2, const QString& stato, bool senso = true, int speed = 0) {
        // Both `Velocita` and `Velocita_max` take `speed`, and `senso` is stored as 1 or 0.
        ln->exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Roccaverde', Posizione2 = ?, Stato = ?, "
                                "Senso = ?, Velocita = ?, Velocita_max = ? WHERE Numero = ?"),
                 {pos2, stato, senso ? 1 : 0, speed, speed, n});
    }
    // The column name is spliced into the SQL text, while the train number is bound.
    QString field(int n, const char* col) const {
        return ln
            ->scalar(QStringLiteral("SELECT %1 FROM generalita_treni WHERE Numero = ?").arg(QLatin1String(col)), {n})
            .toString();
    }
    // Takes the text before the first space and splits it on "|". For example, "20|26 140|10"
    // gives {"20","26"} and "S" gives {"S"}.
    QStringList chain(int n) const { return field(n, "Posizione2").section(QLatin1Char(' '), 0, 0).split('|'); }
    int logLinesAbout(int n) const {
        int k = 0;
        // The trailing space in the pattern keeps a "Treno 2101 ..." line from counting for train
        // 210.
        for (const QString& l : log) k += l.contains(QStringLiteral("Treno %1 ").arg(n)) ? 1 : 0;
        return k;
    }
};

}  // namespace orv::test
