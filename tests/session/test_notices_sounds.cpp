/*
 * Tests the notice line in status panel 2, the log file and the bells, against a program built
 * over a temporary folder. A Folder makes a snd subfolder and, unless told otherwise, puts five
 * sound files in it. Rig builds a ProgramOnly test session over that folder with its clock at 9:05
 * on 7 March 2008, so the program's timers fire only when a test advances the virtual timer host.
 * The log tests build a LogFile of their own over a manual wall clock. The sound tests count what
 * the recording audio still has sounding and what the recording operator was told.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "session/LogFile.h"
#include "session/MainProgram.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;

namespace {
// A program folder with the five sound files (contents do not matter here).
struct Folder {
    QTemporaryDir dir;
    // Passing false leaves snd empty, so every sound the program looks for is missing.
    Folder(bool withSounds = true) {
        QDir(dir.path()).mkpath("snd");
        if (!withSounds) return;
        for (const char* f : {"AT.wav", "Allfs.wav", "buzzer.wav", "Tel.wav", "ChSgn.wav"}) {
            QFile w(dir.filePath(QStringLiteral("snd/") + QLatin1String(f)));
            w.open(QIODevice::WriteOnly);
            w.write("RIFF");
        }
    }
};

// The folder is declared before the session, so its directory already exists when the session is
// built from folder.dir.path().
struct Rig {
    Folder folder;
    test::TestSession ts;
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    explicit Rig(bool sounds = true)
        : folder(sounds),
          ts(1, QDateTime(QDate(2008, 3, 7), QTime(9, 5, 0)), folder.dir.path(), test::SessionBuild::ProgramOnly) {}
};
}  // namespace

// Traced: "primo" shows at 0 and "secondo" at 30000 ms, which restarts the timer; at 89000 the
// text still stands, and at 90000, a minute after the second notice, it clears and the timer
// stops.
TEST(Notices, ANewNoticeReplacesTheOldAndRestartsItsClearingTime) {
    Rig r;
    r.prog.MostraAvviso("primo");
    r.timers.advance(30000);
    r.prog.MostraAvviso("secondo");
    r.timers.advance(59000);
    EXPECT_EQ(r.prog.panel(2).text, QStringLiteral("secondo"));  // a full minute from the second
    r.timers.advance(1000);
    EXPECT_TRUE(r.prog.panel(2).text.isEmpty());
    EXPECT_FALSE(r.prog.tmrMostraAvviso()->enabled());
}

// Durations are given in seconds: 10 clears at exactly 10000 ms, not at 9999. Once the notice has
// cleared, the interval reads 60000 again. 200 s would be 200000 ms, so it is cut to 65535, and 0
// gives the one-minute default.
TEST(Notices, DurationsAreSecondsCappedAndZeroMeansAMinute) {
    Rig r;
    r.prog.MostraAvviso("breve", 10);
    r.timers.advance(9999);
    EXPECT_EQ(r.prog.panel(2).text, QStringLiteral("breve"));
    r.timers.advance(1);
    EXPECT_TRUE(r.prog.panel(2).text.isEmpty());
    EXPECT_EQ(r.prog.tmrMostraAvviso()->interval(), 60000);
    r.prog.MostraAvviso("lungo", 200);  // 200 s is more than the timer can hold
    EXPECT_EQ(r.prog.tmrMostraAvviso()->interval(), 65535);
    r.prog.MostraAvviso("di nuovo", 0);
    EXPECT_EQ(r.prog.tmrMostraAvviso()->interval(), 60000);
}

// Each line is day/month/two-digit year, then "Ora reale:" with an unpadded hour and the minutes
// after a dot, then the text and CRLF. An empty text still writes a line. A folder that does not
// exist makes ScriviLog return false.
TEST(Log, LinesCarryTheComputersDateAndTime) {
    QTemporaryDir dir;
    ManualWallClock clock(QDateTime(QDate(2008, 3, 7), QTime(9, 5, 0)));
    LogFile log(dir.filePath("Log.txt"), clock);
    EXPECT_TRUE(log.ScriviLog("T"));
    clock.set(QDateTime(QDate(2008, 3, 7), QTime(14, 30, 0)));
    EXPECT_TRUE(log.ScriviLog(""));
    QFile f(dir.filePath("Log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("07/03/08 - Ora reale: 9.05 - T\r\n07/03/08 - Ora reale: 14.30 - \r\n"));
    // A log that cannot be written drops the entry quietly.
    LogFile nowhere(dir.filePath("missing/dir/Log.txt"), clock);
    EXPECT_FALSE(nowhere.ScriviLog("perso"));
}

// Log.txt is a link to a file that does not exist. Writes refuse, each one adds to lost(), and the
// link's target is never created.
TEST(Log, ACutOffLogSaysSoOnceItCanWriteAgainAndNeverWritesThroughALink) {
    QTemporaryDir dir;
    ManualWallClock clock(QDateTime(QDate(2008, 3, 7), QTime(9, 5, 0)));
    const QString other = dir.filePath("other.txt");
    ASSERT_TRUE(QFile::link(other, dir.filePath("Log.txt")));
    LogFile log(dir.filePath("Log.txt"), clock);
    EXPECT_FALSE(log.ScriviLog("uno"));
    EXPECT_FALSE(log.ScriviLog("due"));
    EXPECT_FALSE(QFile::exists(other));  // nothing written through the link
    EXPECT_EQ(log.lost(), 2);
    EXPECT_TRUE(log.lastFailure().contains(QStringLiteral("è un collegamento"))) << log.lastFailure().toStdString();
    // The place freed: the first entry says how many were lost, and why.
    ASSERT_TRUE(QFile::remove(dir.filePath("Log.txt")));
    // After the link is removed, the first write puts an empty line, then a line giving the count
    // and the failure text, then the entry, and resets lost() to 0. The clock never moved, so
    // every line reads 9.05.
    EXPECT_TRUE(log.ScriviLog("tre"));
    EXPECT_EQ(log.lost(), 0);
    QFile f(dir.filePath("Log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("\r\n07/03/08 - Ora reale: 9.05 - Registro interrotto: 2 righe non scritte (%1).\r\n"
                             "07/03/08 - Ora reale: 9.05 - tre\r\n")
                  .arg(log.lastFailure()));
}

// Calling the FS bell twice leaves only one sound, and passing true stops it. The AT bell is
// stopped by its menu entry; after it rings again, exitProgram stops everything without telling
// the operator anything.
TEST(Sounds, BellsRingUntilSilencedAndANewCallReplacesThePrevious) {
    Rig r;
    auto& s = r.prog.suonerie();
    s.SuoneriaFSInvBAB(false);
    s.SuoneriaFSInvBAB(false);
    EXPECT_EQ(r.audio.sounding(), 1);  // the second call's bell only
    EXPECT_TRUE(s.fsRinging());
    s.SuoneriaFSInvBAB(true);
    EXPECT_FALSE(s.fsRinging());
    s.SuoneriaAT(false);
    EXPECT_TRUE(s.atRinging());
    r.prog.menuCommand("mnuTacitazioniAT");
    EXPECT_FALSE(s.atRinging());
    s.SuoneriaAT(false);
    r.prog.exitProgram();  // leaving silences both bells
    EXPECT_EQ(r.audio.sounding(), 0);
    EXPECT_TRUE(r.op.messages().isEmpty());
}

// With no sound files, loading reports one error, for the AT bell, and each SuonaTelefono adds one
// more error naming the full path of snd/Tel.wav.
TEST(Sounds, AMissingFileIsReportedAtEveryCallAndNothingElseBreaks) {
    Rig r(false);
    ASSERT_EQ(r.op.messages().size(), 1);  // the AT bell prepared at load
    r.prog.suonerie().SuonaTelefono();
    r.prog.suonerie().SuonaTelefono();
    const QStringList m = r.op.messages();
    ASSERT_EQ(m.size(), 3);
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("Si è verificato un errore: ")));
    EXPECT_TRUE(m[1].endsWith(QStringLiteral("\nFile ricercato in ") + r.folder.dir.filePath("snd/Tel.wav")));
    EXPECT_EQ(r.op.said.back().icon, Operator::Icon::Error);
    EXPECT_EQ(r.op.said.back().title, kProductName);
    EXPECT_EQ(r.audio.sounding(), 0);
}

// Minimo returns the smaller of its two arguments, for ints and for doubles alike.
TEST(Sounds, MinimoComparesNumbers) {
    EXPECT_EQ(Minimo(10000, 65535), 10000);
    EXPECT_EQ(Minimo(70000, 65535), 65535);
    EXPECT_EQ(Minimo(-1.5, -2.5), -2.5);
}
