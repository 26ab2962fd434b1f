#pragma once
// A demo day at Roccaverde without windows: the session is started as the
// trainee does it (Monday 07:00, fixed seed), then the interlocking state is
// built and the arrival and line-block ticks run on a virtual timer host
// beside a one-second simulated clock. Everything they tell the operator is
// recorded.

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "audio/Audio.h"
#include "support/TestSession.h"
#include "corvel/CallWindow.h"
#include "common/DeskView.h"
#include "common/Stati.h"
#include "field/Arrivals.h"
#include "field/BlockProgression.h"
#include "common/PanelView.h"
#include "session/MainProgram.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"

namespace orvtest {

struct DemoLine {
    // The day starts at hour:minute. beforeStates runs on the started session
    // before the state tables are built (to spoil proprieta or the line file).
    explicit DemoLine(const std::function<void(orv::MainProgram&)>& beforeStates = {}, int hour = 7, int minute = 0);
    ~DemoLine();

    // Runs the simulation for whole seconds (clock first, then the ticks).
    void run(int seconds);
    // Runs until pred() or maxSeconds; returns pred().
    bool runUntil(int maxSeconds, const std::function<bool()>& pred);

    QString lineText(const QString& column, const QString& e1, const QString& e2) const;
    void setLine(const QString& column, const QVariant& value, const QString& e1, const QString& e2) const;
    QString trainText(int train, const QString& column) const;
    // Expected arrival of a train at Roccaverde.
    qint64 expectedArrival(int train) const;
    int noticesContaining(const QString& part) const;
    bool logged(const QString& line) const { return log.contains(line); }

    QTemporaryDir dir;
    orv::test::TestSession ts{11, orv::test::kDefaultClock, QStringLiteral(ORVANTA_RUN_DIR),
                              orv::test::SessionBuild::ProgramOnly};
    orv::RecordingOperator& op = ts.op;
    orv::VirtualTimerHost& timers = ts.timers;
    orv::ManualWallClock& clock = ts.clock;
    orv::Random& random = ts.random;
    orv::RecordingAudio& audio = ts.audio;
    orv::MainProgram* prog = &ts.prog;
    corvel::RecordingCallWindow calls;
    orv::Stati stati;
    orv::StationContext station;  // the session's, over `stati`

    QStringList log, notices;
    orv::RecordingPanelView panel;
    orv::RecordingDeskView desk;
    QHash<int, QString> devices;  // access -> last CsRC/Tbfs picture name
    QStringList deviceLog;        // every device picture, "k:name"
    QStringList phone;            // "caller|text|type"
    bool neighbourAgrees = true;
    bool atBell = false;  // the AT bell rings
    bool fsBell = false;  // the FS / Inv BAB bell rings

    // One simulated second per tick of this timer (1000 ms; the program's
    // clock ticks every 800 ms in deferred time).
    orv::SimTimer* clockTimer = nullptr;
    orv::SimTimer* tmrAccessi = nullptr;
    orv::SimTimer* tmrBlocco = nullptr;
    orv::SimTimer* tmrInvBAB = nullptr;
    orv::SimTimer* tmrFS = nullptr;
    std::unique_ptr<orv::Arrivals> arrivals;
    std::unique_ptr<orv::BlockProgression> block;

    static const QString kStation;  // "Roccaverde"
    static const QString kCastelmarzo;
    static const QString kValderio;
};

}  // namespace orvtest
