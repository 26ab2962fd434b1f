// A whole start of session on the demo station, as the trainee does it:
// open Roccaverde, deferred time 07:00 on a Monday, OK.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "corvel/CallWindow.h"
#include "session/MainProgram.h"
#include "support/DemoCopy.h"
#include "support/TestSession.h"
#include "session/StartupSettings.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {

// Runs whole session starts on copies of the demo station. Session seeds a TestSession with a wall
// clock of 13 December 2026 10:00:17 and attaches a recording call window. It queues the station
// file on the recording operator and opens the station. start loads the startup settings, presets
// a deferred date, hour and minute, and confirms with ok, expecting no reason text. lineDump turns
// three line tables into sorted, pipe-joined text, so two sessions started with the same seed can
// be compared as plain strings.
struct Session {
    test::TestSession ts;
    RecordingOperator& op = ts.op;
    MainProgram& prog = ts.prog;
    corvel::RecordingCallWindow calls;

    Session(const QString& station, std::uint64_t seed) : ts(seed, QDateTime(QDate(2026, 12, 13), QTime(10, 0, 17))) {
        ts.session.setCallWindow(&calls);
        op.files.push_back(station);
        prog.openStation();
    }
    StartupSettings::Outcome start(int y, int m, int d, int h, int n) {
        bool loaded = false;
        const auto s = ts.session.startupSettings({}, &loaded);
        EXPECT_TRUE(loaded);
        s->presetDeferred(y, m, d, h, n);
        QString why;
        const auto r = s->ok(&why);
        EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        return r;
    }
    QString lineDump() {
        QStringList out;
        for (const char* t : {"generalita_treni", "circolazione", "linea"}) {
            // ORDER BY 1, 2 sorts on the first two columns, so the dump does not depend on the
            // order in which rows come back; the same-seed comparison relies on this.
            const auto rs = prog.lineConnection->query(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(t));
            for (int r = 0; r < rs.rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < rs.fieldCount(); ++c) row << rs.at(r, c).toString();
                out << row.join('|');
            }
        }
        return out.join('\n');
    }
};

}  // namespace

TEST(DemoDay, AMondayMorningStartsWithTrainsStandingAtTheirPlatforms) {
    DemoCopy demo;
    ASSERT_TRUE(QFile::exists(demo.station));
    Session s(demo.station, 7);
    ASSERT_EQ(s.prog.state(), SessionState::Opened);
    ASSERT_EQ(s.start(2026, 1, 5, 7, 0), StartupSettings::Outcome::Started);
    EXPECT_EQ(s.prog.state(), SessionState::Running);
    // The expected instant is 07:00:17 on 5 January 2026; its seconds equal those of the session's
    // wall clock start, 10:00:17.
    EXPECT_EQ(s.prog.OraSimulazione, s.prog.library().MkTime(7, 0, 17, 5, 1, 2026));

    // Trains in the middle of their stop wait for the DM ("15 30"); trains
    // about to start from here, and extraordinary ones, are in service ("20").
    const auto standing = s.prog.lineConnection->query(
        "SELECT Numero, Posizione2, Stato, Giorni FROM generalita_treni WHERE Posizione1 = ?",
        {QStringLiteral("PdS|Roccaverde")});
    int held = 0;
    for (int r = 0; r < standing.rowCount(); ++r) {
        const QString state = standing.text(r, 2);
        EXPECT_TRUE(state == "15 30" || state == "20")
            << standing.text(r, 0).toStdString() << " " << state.toStdString();
        if (state == "15 30") {
            ++held;
            // Column 3 is Giorni. A held train must have it filled, because an empty value marks
            // an extraordinary train, which should be in service instead.
            EXPECT_FALSE(standing.text(r, 3).isEmpty()) << "an extraordinary train held like a regular one";
        }
        EXPECT_FALSE(standing.text(r, 1).isEmpty());
    }
    EXPECT_GT(held, 0) << "no train stands at its platform in Roccaverde at 07:00";
    // The day's cancellations and extraordinary trains were told to the DM.
    EXPECT_FALSE(s.calls.texts().isEmpty());
}

TEST(DemoDay, TheSameSeedGivesTheSameDay) {
    QString dumps[2];
    for (int i = 0; i < 2; ++i) {
        DemoCopy demo;
        Session s(demo.station, 2026);
        ASSERT_EQ(s.start(2026, 1, 5, 7, 0), StartupSettings::Outcome::Started);
        dumps[i] = s.lineDump();
    }
    // Checking for a non-empty dump first stops two empty dumps from passing the equality test as
    // the same day.
    EXPECT_FALSE(dumps[0].isEmpty());
    EXPECT_EQ(dumps[0], dumps[1]);
}
