// Station sessions side by side in one process: two stations of two lines,
// each in a session of its own with its own clock and generator, worked an
// hour turn by turn, end exactly as each ends when it runs alone.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>

#include "corvel/CallWindow.h"
#include "session/MainProgram.h"
#include "session/StartupSettings.h"
#include "support/TestSession.h"

using namespace orv;

namespace {

struct Station {
    const char* file;
    const char* line;
    std::uint64_t seed;
};

constexpr Station kRoccaverde{"Roccaverde.sqlite", "Linea_Demo.sqlite", 5};
constexpr Station kBorgoMinimo{"Borgo_Minimo.sqlite", "Linea_Minima.sqlite", 9};

// One station's session in a program folder of its own (its Log.txt).
struct StationRun {
    QTemporaryDir dir;
    test::TestSession ts;
    corvel::RecordingCallWindow calls;
    std::int32_t end = 0;

    explicit StationRun(const Station& s) : ts(s.seed, test::kDefaultClock, dir.path()) {
        const QDir built(QStringLiteral(ORVANTA_DATA_DB_DIR));
        for (const char* f : {s.file, s.line})
            EXPECT_TRUE(QFile::copy(built.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)))) << f;
        ts.session.setCallWindow(&calls);
        ts.prog.openStationFile(dir.filePath(QLatin1String(s.file)));
        bool loaded = false;
        const auto settings = ts.session.startupSettings({}, &loaded);
        EXPECT_TRUE(loaded);
        settings->presetDeferred(2026, 1, 5, 6, 0);
        QString why;
        EXPECT_EQ(settings->ok(&why), StartupSettings::Outcome::Started) << why.toStdString();
        EXPECT_TRUE(ts.sim.loaded()) << ts.session.buildError().toStdString();
        if (!ts.prog.panel(4).enabled) ts.prog.toggleRouteAutomation();
        end = ts.prog.OraSimulazione + 3600;
    }
    bool running() const { return ts.prog.OraSimulazione < end && ts.prog.state() == SessionState::Running; }
    void step() { ts.timers.advance(100); }

    // What the hour left in both files, and the log.
    QString state() {
        QStringList out;
        auto dump = [&out](const db::ConnectionPtr& c, const char* table) {
            const auto rs = c->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
            for (int r = 0; r < rs.rowCount(); ++r) {
                QStringList row{QLatin1String(table)};
                for (int f = 0; f < rs.fieldCount(); ++f) row << rs.at(r, f).toString();
                out << row.join(QLatin1Char('|'));
            }
        };
        for (const char* t : {"generalita_treni", "circolazione", "linea"}) dump(ts.prog.lineConnection, t);
        for (const char* t : {"enti", "banco"}) dump(ts.prog.stationConnection, t);
        QFile log(dir.filePath(QStringLiteral("Log.txt")));
        if (log.open(QIODevice::ReadOnly)) out << QString::fromUtf8(log.readAll());
        return out.join(QLatin1Char('\n'));
    }
};

QString alone(const Station& s) {
    StationRun r(s);
    while (r.running()) r.step();
    EXPECT_EQ(r.ts.prog.OraSimulazione, r.end);
    return r.state();
}

// Empty when equal, else the first line that differs in each.
std::string firstDifference(const QString& a, const QString& b) {
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i + 1).arg(la.value(i), lb.value(i)).toStdString();
    return {};
}

}  // namespace

TEST(StationSession, TwoStationsRunSideBySideAsEachRunsAlone) {
    const QString roccaverde = alone(kRoccaverde);
    const QString borgo = alone(kBorgoMinimo);
    ASSERT_NE(roccaverde, borgo);

    StationRun a(kRoccaverde);
    StationRun b(kBorgoMinimo);
    const QString startA = a.state();
    while (a.running() || b.running()) {
        if (a.running()) a.step();
        if (b.running()) b.step();
    }
    EXPECT_EQ(a.ts.prog.OraSimulazione, a.end);
    EXPECT_EQ(b.ts.prog.OraSimulazione, b.end);
    EXPECT_NE(a.state(), startA);  // the hour moved trains
    EXPECT_EQ(firstDifference(a.state(), roccaverde), "");
    EXPECT_EQ(firstDifference(b.state(), borgo), "");
}

// The rooms keep the address of the session's StationContext for their whole
// life: it must show the station open at the time, and let go of a closed
// station's files, so that a second station opened in the same session is
// never worked on with the first one's files or tables.
TEST(StationSession, TheRoomsSeeTheStationOpenAtTheTime) {
    QTemporaryDir dir;
    const QDir built(QStringLiteral(ORVANTA_DATA_DB_DIR));
    for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite", "Borgo_Minimo.sqlite", "Linea_Minima.sqlite"})
        ASSERT_TRUE(QFile::copy(built.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)))) << f;
    test::TestSession ts(3, test::kDefaultClock, dir.path());
    const StationContext& c = ts.stationContext();

    auto open = [&](const char* file) {
        ts.prog.openStationFile(dir.filePath(QLatin1String(file)));
        ASSERT_EQ(ts.prog.state(), SessionState::Opened);
        // Before the session starts (a window opened over the startup
        // dialog): the station's name, files and clock, no tables yet.
        EXPECT_EQ(&ts.stationContext(), &c);
        EXPECT_EQ(c.NomeStazione, ts.prog.NomeStazione);
        EXPECT_EQ(c.lineDb, ts.prog.lineConnection);
        EXPECT_EQ(c.stati, nullptr);
        const auto settings = ts.session.startupSettings();
        settings->presetDeferred(2026, 1, 5, 6, 0);
        QString why;
        ASSERT_EQ(settings->ok(&why), StartupSettings::Outcome::Started) << why.toStdString();
        ASSERT_TRUE(ts.sim.loaded()) << ts.session.buildError().toStdString();
    };

    open("Roccaverde.sqlite");
    EXPECT_EQ(c.NomeStazione, QStringLiteral("Roccaverde"));
    EXPECT_EQ(c.stationDb, ts.prog.stationConnection);
    EXPECT_EQ(c.stati, ts.sim.stati());
    ts.timers.advance(5000);
    EXPECT_EQ(c.now(), ts.prog.OraSimulazione);
    EXPECT_EQ(c.start(), ts.prog.InizioSimulazione);
    EXPECT_LT(c.start(), c.now());

    const std::weak_ptr<db::Connection> roccaverde = c.stationDb;
    ts.prog.closeStation();
    EXPECT_TRUE(roccaverde.expired()) << "the closed station's file is still held";
    EXPECT_EQ(c.lineDb, nullptr);
    EXPECT_EQ(c.stati, nullptr);

    open("Borgo_Minimo.sqlite");
    EXPECT_EQ(c.NomeStazione, QStringLiteral("Borgo Minimo"));
    EXPECT_EQ(c.stationDb, ts.prog.stationConnection);
    EXPECT_EQ(c.stati, ts.sim.stati());
    ts.prog.closeStation();
}
