#pragma once
// A headless session of a demo station with the desk wired as the program
// wires it (StationSimulation::attachField): sealed levers, the desk's
// supply, the route keypad, the bidirectional-line devices. Recording views
// and operator, virtual time, a fixed seed, private copies of the databases.

#include <QStringList>
#include <ostream>

#include "audio/Audio.h"
#include "common/DeskView.h"
#include "common/PanelView.h"
#include "common/Stati.h"
#include "session/MainProgram.h"
#include "session/SessionJournal.h"
#include "station/StationSimulation.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"
#include "support/TestSession.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orv::test {

// Virtual time that a test can declare paused (the Pausa of the speed menu).
struct PausableTimers : VirtualTimerHost {
    bool pause = false;
    bool paused() const override { return pause; }
};

struct DeskRig {
    DemoCopy demo;
    TestSessionOf<PausableTimers> ts{3, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    PausableTimers& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    StationSimulation& sim = ts.sim;
    RecordingPanelView panel;
    RecordingDeskView desk;
    QString error;
    bool loaded = false;

    // stationSql runs on the copied station file before it is opened,
    // lineSql on the copied line database.
    explicit DeskRig(const char* stationFile = "Roccaverde.sqlite", const QString& stationSql = {},
                     const QString& lineSql = {})
        : demo(stationFile) {
        if (!stationSql.isEmpty()) db::Connection::open(demo.station)->execScript(stationSql);
        if (!lineSql.isEmpty())
            db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")))->execScript(lineSql);
        prog.openStationFile(demo.station);
        sim.onNotice = [](const QString&) {};
        loaded = ts.session.buildSimulation();
        error = ts.session.buildError();
        if (!loaded) return;
        sim.attachViews(&panel, &desk);
    }
    ~DeskRig() { sim.unload(); }

    Stati& s() { return *sim.stati(); }
    db::Connection& st() { return *prog.stationConnection; }

    int idOf(const char* tipo, int numero = 0) {
        return st()
            .scalar(QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?"), {QLatin1String(tipo), numero})
            .toInt();
    }
    int routeButton(const QString& route) {
        return st().scalar(QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'P' AND Etichetta = ?"), {route}).toInt();
    }
    QString code(int id) {
        return st().scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id}).toString();
    }
    // The picture the desk shows on a control, without folder and ".gif".
    QString shown(int id) {
        const QString f = desk.current.value(id);
        return f.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    }
    QString notice() { return prog.panel(2).text; }

    void press(int id, int button) { sim.deskInput().mouseDown(id, button, 0); }
    void release(int id, int button) { sim.deskInput().mouseUp(id, button, 0); }
    void click(int id, int button) {
        press(id, button);
        release(id, button);
    }
    // Questions asked so far.
    QStringList questions() const {
        QStringList q;
        for (const auto& s : op.said)
            if (s.kind == QLatin1String("ask")) q << s.text;
        return q;
    }

    // Holds a route button until it lights, then waits until the route is set.
    bool setRoute(const QString& route, int ms = 60000) {
        const int id = routeButton(route);
        press(id, 1);
        const bool lit = timers.advanceUntil(
            5000, [&] { return code(id) == QLatin1String("01"); }, 50);
        release(id, 1);
        return lit && timers.advanceUntil(
                          ms, [&] { return tagOf(route).startsWith(QLatin1String("Q ")); }, 50);
    }
    // The tag of the route timer that works a route ("" when none).
    QString tagOf(const QString& route) {
        const auto& t = s().tmrRegItin;
        for (int i = t.lbound(); i <= t.ubound(); ++i) {
            if (!t[i]) continue;
            const QStringList f = t[i]->tag.split(QLatin1Char(' '));
            if (f.value(1) == route || (f.value(0) == QLatin1String("I") && f.value(2) == route)) return t[i]->tag;
        }
        return {};
    }
};

}  // namespace orv::test
