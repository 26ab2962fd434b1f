/*
 * Sets up a windowless demo day for the arrival tests. It copies the station and line databases
 * into a temporary folder, opens the station, starts the session at the requested hour, and stops
 * the program's own timers. It then builds the state tables and drives Arrivals and
 * BlockProgression from virtual timers beside a one-second clock, recording every callback. The
 * query helpers read and write the copied line database directly, so tests can inspect or alter
 * sections, trains and timetable.
 */
#include "DemoLine.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "interlocking/InizializzaStati.h"
#include "session/StartupSettings.h"

using namespace orv;

namespace orvtest {

const QString DemoLine::kStation = QStringLiteral("Roccaverde");
const QString DemoLine::kCastelmarzo = QStringLiteral("Castelmarzo");
const QString DemoLine::kValderio = QStringLiteral("Valderio");

// Copying into the temporary folder keeps each test's updates off the shared data files; a failed
// copy is reported with its file name, and setup goes on.
DemoLine::DemoLine(const std::function<void(MainProgram&)>& beforeStates, int hour, int minute) {
    const QDir run(QStringLiteral(ORVANTA_DATA_DB_DIR));
    for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
        EXPECT_TRUE(QFile::copy(run.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)))) << f;
    // The station file is queued on the recording operator before openStation is called.
    op.files.push_back(dir.filePath(QStringLiteral("Roccaverde.sqlite")));
    prog->openStation();

    ts.session.setCallWindow(&calls);
    bool loaded = false;
    const auto owned = ts.session.startupSettings({}, &loaded);
    StartupSettings& settings = *owned;
    EXPECT_TRUE(loaded);
    // The day starts deferred at hour:minute; ok() must report Started, otherwise the rig
    // continues with a failed expectation.
    settings.presetDeferred(2026, 1, 5, hour, minute);
    QString why;
    EXPECT_EQ(settings.ok(&why), StartupSettings::Outcome::Started) << why.toStdString();
    // Only the clock below and the ticks under test run.
    for (SimTimer* t : {prog->tmrOra(), prog->tmrAutIt(), prog->tmrAutAs(), prog->tmrEventiRari()})
        if (t) t->stop();

    // beforeStates runs before InizializzaStati, so data it spoils reaches the state tables.
    if (beforeStates) beforeStates(*prog);
    // The session's station with the rig's own state tables.
    station = ts.stationContext();
    // The ticks built below see the rig's own stati through this context.
    station.stati = &stati;
    InizializzaStatiContext ic;
    ic.station = &station;
    const StatiResult r = InizializzaStati(stati, ic);
    EXPECT_TRUE(r.ok) << r.error.toStdString();

    // Each 1000 ms tick adds one second to OraSimulazione; a test that sets 800 ms makes the clock
    // outrun the other timers.
    clockTimer = timers.createTimer(QStringLiteral("clock"), 1000, [this](SimTimer&) { ++prog->OraSimulazione; });
    clockTimer->start();
    tmrAccessi = timers.createTimer(QStringLiteral("tmrAccessi"), 1000);
    tmrBlocco = timers.createTimer(QStringLiteral("tmrBlocco"), 1000);
    tmrInvBAB = timers.createTimer(QStringLiteral("tmrInvBAB"), 1000);
    tmrFS = timers.createTimer(QStringLiteral("tmrFS"), 500);

    MainProgram* p = prog;
    ArrivalsContext ac;
    ac.station = &station;
    ac.lib = &p->library();
    ac.log = [this](const QString& t) { log << t; };
    ac.notice = [this, p](const QString& t) {
        notices << t;
        p->MostraAvviso(t);
    };
    // The callbacks pass whether the bell is silenced, so each flag is true while its bell rings.
    ac.suoneriaAT = [this](bool tacita) { atBell = !tacita; };
    ac.suoneriaFSInvBAB = [this](bool tacita) { fsBell = !tacita; };
    ac.tmrAutIt = p->tmrAutIt();
    ac.tmrInvBAB = tmrInvBAB;
    ac.telefono = [this](const QString& c, const QString& t, const QString& y) { phone << c + '|' + t + '|' + y; };
    arrivals = std::make_unique<Arrivals>(ac);

    BlockProgressionContext bc;
    bc.station = &station;
    bc.TipoStazione = p->TipoStazione;
    bc.panelFolder = QStringLiteral("/ql/");
    bc.deskFolder = QStringLiteral("/banco/");
    bc.panel = &panel;
    bc.desk = &desk;
    bc.devicePicture = [this](int k, const QString& file) {
        // Only the file name after the last slash is kept, e.g. "/ql/CsRC10C.gif" gives
        // "CsRC10C.gif"; devices holds the latest picture per access, deviceLog every one.
        const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        devices.insert(k, name);
        deviceLog << QStringLiteral("%1:%2").arg(k).arg(name);
    };
    // Tests clear neighbourAgrees to refuse the neighbour's consent.
    bc.consensoVicino = [this](const QString&, const QString&) { return neighbourAgrees; };
    bc.telefono = [this](const QString& c, const QString& t, const QString& y) { phone << c + '|' + t + '|' + y; };
    bc.suoneriaFSInvBAB = ac.suoneriaFSInvBAB;
    bc.log = ac.log;
    bc.notice = ac.notice;
    bc.tmrBlocco = tmrBlocco;
    bc.tmrInvBAB = tmrInvBAB;
    bc.tmrFS = tmrFS;
    block = std::make_unique<BlockProgression>(bc);

    // Handlers are attached only after arrivals and block exist, since they dereference them. Only
    // tmrAccessi and tmrBlocco start here; tmrInvBAB and tmrFS are started by the code under test.
    tmrAccessi->setHandler([this](SimTimer&) { arrivals->tick(); });
    tmrBlocco->setHandler([this](SimTimer&) { block->tickBlocco(); });
    tmrInvBAB->setHandler([this](SimTimer&) { block->tickInvBAB(); });
    tmrFS->setHandler([this](SimTimer&) { block->tickFS(); });
    tmrAccessi->start();
    tmrBlocco->start();
}

// arrivals and block are released before the route timers in stati are destroyed.
DemoLine::~DemoLine() {
    arrivals.reset();
    block.reset();
    stati.destroyRouteTimers();
}

// The seconds are widened to 64 bits before being turned into milliseconds.
void DemoLine::run(int seconds) { timers.advance(static_cast<std::int64_t>(seconds) * 1000); }

bool DemoLine::runUntil(int maxSeconds, const std::function<bool()>& pred) {
    // pred is checked before each simulated second, so at most maxSeconds run, and none if pred
    // already holds.
    for (int i = 0; i < maxSeconds && !pred(); ++i) run(1);
    return pred();
}

QString DemoLine::lineText(const QString& column, const QString& e1, const QString& e2) const {
    // The column name is spliced into a quoted identifier, while the two section ends are bound as
    // parameters.
    return prog->lineConnection
        ->scalar(QStringLiteral("SELECT \"%1\" FROM linea WHERE Estremo1 = ? AND Estremo2 = ?").arg(column), {e1, e2})
        .toString();
}

void DemoLine::setLine(const QString& column, const QVariant& value, const QString& e1, const QString& e2) const {
    prog->lineConnection->exec(
        QStringLiteral("UPDATE linea SET \"%1\" = ? WHERE Estremo1 = ? AND Estremo2 = ?").arg(column), {value, e1, e2});
}

QString DemoLine::trainText(int train, const QString& column) const {
    return prog->lineConnection
        ->scalar(QStringLiteral("SELECT \"%1\" FROM generalita_treni WHERE Numero = ?").arg(column), {train})
        .toString();
}

qint64 DemoLine::expectedArrival(int train) const {
    return prog->lineConnection
        ->scalar(QStringLiteral("SELECT Effettivo_arrivo FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                 {train, kStation})
        .toLongLong();
}

// Counts notices, not occurrences: a notice containing part twice adds one.
int DemoLine::noticesContaining(const QString& part) const {
    int n = 0;
    for (const QString& t : notices) n += t.contains(part) ? 1 : 0;
    return n;
}

}  // namespace orvtest
