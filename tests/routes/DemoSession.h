#pragma once
// A headless session of the demo station Roccaverde: the station's logic
// (state tables, panel timers, verification cycle) with the desk's logic
// on top, recording views, virtual time and a fixed seed. The databases
// are copies in a temporary folder.

#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "audio/Audio.h"
#include "station/DeskWiring.h"
#include "interlocking/DeskModel.h"
#include "common/DeskView.h"
#include "interlocking/LineBlock.h"
#include "common/Stati.h"
#include "common/PanelView.h"
#include "station/StationSimulation.h"
#include "session/MainProgram.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"
#include "support/TestSession.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orv::test {

// Copies the demo station and its line database into `dir`; returns the
// station's path.
inline QString copyDemo(const QTemporaryDir& dir) {
    const QString from = QStringLiteral(ORVANTA_DATA_DB_DIR "/");
    for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
        QFile::copy(from + QLatin1String(f), dir.filePath(QLatin1String(f)));
    return dir.filePath(QStringLiteral("Roccaverde.sqlite"));
}

struct DemoSession {
    QTemporaryDir dir;
    TestSession ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    StationSimulation sim;
    RecordingPanelView panel;
    RecordingDeskView desk;
    std::unique_ptr<LineBlock> lineBlock;
    std::unique_ptr<DeskLogic> logic;
    DeskInput input;
    QStringList notices;
    QString error;
    bool loaded = false;

    // stationSql runs on the copied station file before it is opened.
    explicit DemoSession(const QString& stationSql = {}) {
        const QString path = copyDemo(dir);
        if (!stationSql.isEmpty()) {
            auto c = db::Connection::open(path);
            c->execScript(stationSql);
        }
        prog.openStationFile(path);
        sim.onNotice = [this](const QString& n) { notices << n; };
        loaded = sim.load(prog, timers, &error);
        if (!loaded) return;
        sim.startCycle(&panel, &desk);
        LineBlockContext lc;
        lc.station = &sim.context();
        lc.deskFolder = sim.deskFolder();
        lc.desk = &desk;
        lc.op = &op;
        lc.timers = &timers;
        lineBlock = std::make_unique<LineBlock>(lc);
        DeskEnvironment env = deskEnvironmentFor(sim, prog, &desk, &panel);
        env.MostraAvviso = [this](const QString& t) { notices << t; };
        env.PSenBA = [this](int a) { lineBlock->PSenBA(a); };
        logic = std::make_unique<DeskLogic>(std::move(env), timers);
        logic->connect(input);
        connectDeskToCycle(*logic, sim);
    }
    ~DemoSession() {
        logic.reset();
        lineBlock.reset();
        sim.unload();
    }

    Stati& s() { return *sim.stati(); }
    db::Connection& st() { return *prog.stationConnection; }
    db::Connection& ln() { return *prog.lineConnection; }

    int buttonOf(const QString& route) {
        return st().scalar(QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'P' AND Etichetta = ?"), {route}).toInt();
    }
    int numeroOf(int id) { return st().scalar(QStringLiteral("SELECT Numero FROM banco WHERE ID = ?"), {id}).toInt(); }
    QString code(int id) {
        return st().scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id}).toString();
    }
    SimTimer& routeTimer(const QString& route) { return *s().tmrRegItin[numeroOf(buttonOf(route))]; }

    void press(int id, int button) { input.mouseDown(id, button, 0); }
    void release(int id, int button) { input.mouseUp(id, button, 0); }
    void click(int id, int button) {
        press(id, button);
        release(id, button);
    }

    // Holds the route's button until it lights (at most 5 s), then lets go.
    bool request(const QString& route) {
        const int id = buttonOf(route);
        press(id, 1);
        const bool ok = timers.advanceUntil(
            5000, [&] { return code(id) == QLatin1String("01"); }, 50);
        release(id, 1);
        return ok;
    }

    // Gives the line direction away from the station on the route's access,
    // as the neighbour or the line's controller would.
    void grantLine(int access) {
        const QString me = prog.NomeStazione;
        const QString other = s().AccessoPdsAdiacente[access];
        auto rs = ln().query(QStringLiteral("SELECT Estremo1, Numero_binari FROM linea WHERE "
                                            "(Estremo1 = ? AND Estremo2 = ?) OR (Estremo1 = ? AND Estremo2 = ?)"),
                             {me, other, other, me});
        const bool side1 = rs.text(0, 0) == me;
        const QString away = side1 ? QStringLiteral("1_2") : QStringLiteral("2_1");
        const bool trackS = s().AccessoBinario[access] == QLatin1String("S");
        const bool use21 = side1 ? trackS : !trackS;
        const bool single = rs.text(0, 1) == QLatin1String("1");
        const QString col = single  ? QStringLiteral("\"12_senso\" = ?, \"21_senso\" = ?")
                            : use21 ? QStringLiteral("\"21_senso\" = ?, \"21_senso\" = ?")
                                    : QStringLiteral("\"12_senso\" = ?, \"12_senso\" = ?");
        ln().exec(QStringLiteral("UPDATE linea SET ") + col +
                      QStringLiteral(" WHERE (Estremo1 = ? AND Estremo2 = ?) OR (Estremo1 = ? AND Estremo2 = ?)"),
                  {away, away, me, other, other, me});
    }

    // Runs until the route is set (phase Q), granting the line direction
    // when the route waits for it. At most `ms` of virtual time.
    bool untilSet(const QString& route, int ms = 120000) {
        SimTimer& t = routeTimer(route);
        bool granted = false;
        std::int64_t waitingSince = -1;
        return timers.advanceUntil(
            ms,
            [&] {
                const QString tag = t.tag;
                const bool waiting = tag.startsWith(QLatin1String("J ")) || tag.startsWith(QLatin1String("L "));
                if (!waiting) waitingSince = -1;
                else if (waitingSince < 0) waitingSince = timers.nowMs();
                // Still waiting after 5 s: the direction is not ours and
                // only the other end can give it.
                if (!granted && waiting && timers.nowMs() - waitingSince > 5000) {
                    const QString a =
                        st().scalar(QStringLiteral("SELECT Accesso_linea FROM itinerari WHERE Nome = ?"), {route})
                            .toString();
                    if (!a.isEmpty()) grantLine(a.toInt());
                    granted = true;
                }
                return tag.startsWith(QLatin1String("Q "));
            },
            50);
    }
};

}  // namespace orv::test
