// Aut-Info in the running program: the menu that starts and stops the
// minute export, the export timer, and the announcements behind the marker
// file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

#include "app/Headless.h"
#include "session/MainProgram.h"
#include "session/TrafficCommands.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

// The demo station opened in a program whose folder is a fresh one, its
// session started at 20:38 of the timetable's day with the given
// passenger-information mode.
struct Rig {
    DemoCopy demo;
    QTemporaryDir folder;
    TestSession ts{1, QDateTime(QDate(2026, 3, 5), QTime(14, 7, 33)), folder.path(), test::SessionBuild::ProgramOnly};
    // These references alias the session's own members, so advancing timers or reading what the
    // operator recorded acts on the same objects the program uses.
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;

    // The order matters: the station file is queued as the operator's answer before openStation
    // asks for one, and the simulated start is set before startSession. 20 * 3600 + 38 * 60 is
    // 74280 s, which is 20:38. infoMode goes straight to startSession, where 1 starts with the
    // export off and 2 with it on.
    explicit Rig(int infoMode) {
        op.files.push_back(demo.station);
        prog.openStation();
        prog.setSimulationStart(20 * 3600 + 38 * 60, true);
        prog.startSession(1, infoMode);
        prog.tmrEventiRari()->setEnabled(false);  // no random events in the way
    }
    QString file(const char* name) const { return QDir(folder.path()).filePath(QLatin1String(name)); }
    // Gives an empty string when the file is missing or cannot be opened, so checks on its
    // contents fail instead of crashing.
    QString ssi() const {
        QFile f(file("Output.ssi"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The file is left empty. Its presence alone turns VerificaAs true in the tests below.
    void marker() const {
        QFile m(file("Loq.Roberto.tts"));
        m.open(QIODevice::WriteOnly);
    }
    // Counts every occurrence of part in the whole log, not lines. It gives 0 when there is no log
    // yet.
    int logLines(const QString& part) const {
        QFile f(file("Log.txt"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(QString::fromUtf8(f.readAll()).count(part));
    }
};

// Asks the program whether the named menu entry is currently shown enabled.
bool shown(const MainProgram& p, const char* name) { return p.menuShownEnabled(QLatin1String(name)); }

}  // namespace

TEST(AutInfo, TheMenuStartsAndStopsTheMinuteExport) {
    Rig r(1);
    ASSERT_EQ(r.prog.state(), SessionState::Running);
    EXPECT_TRUE(shown(r.prog, "mnuAutomazioniAs"));
    EXPECT_TRUE(shown(r.prog, "mnuAutomazioniAsAttiva"));
    EXPECT_FALSE(shown(r.prog, "mnuAutomazioniAsDisattiva"));
    // A little over one minute of timer time writes nothing, so in mode 1 the export timer has not
    // been started.
    r.timers.advance(61000);
    EXPECT_FALSE(QFile::exists(r.file("Output.ssi"))) << "the export is off in mode 1";

    // Switching on starts the timer and swaps which of the two entries is offered. The file is
    // then checked after one more full minute.
    r.prog.menuCommand(QStringLiteral("mnuAutomazioniAsAttiva"));
    EXPECT_TRUE(r.prog.tmrAutAs()->enabled());
    EXPECT_FALSE(shown(r.prog, "mnuAutomazioniAsAttiva"));
    EXPECT_TRUE(shown(r.prog, "mnuAutomazioniAsDisattiva"));
    r.timers.advance(60000);
    EXPECT_TRUE(r.ssi().startsWith(QStringLiteral("Stazione di         = Roccaverde\r\n")))
        << r.ssi().left(80).toStdString();
    EXPECT_TRUE(r.ssi().contains(QStringLiteral("Numero Treno = 2130\r\n")));

    r.prog.menuCommand(QStringLiteral("mnuAutomazioniAsDisattiva"));
    EXPECT_FALSE(r.prog.tmrAutAs()->enabled());
    EXPECT_TRUE(shown(r.prog, "mnuAutomazioniAsAttiva"));
    EXPECT_FALSE(shown(r.prog, "mnuAutomazioniAsDisattiva"));
    // The old export is deleted so that its absence three minutes later shows that nothing ran
    // while the export was off.
    ASSERT_TRUE(QFile::remove(r.file("Output.ssi")));
    r.timers.advance(180000);
    EXPECT_FALSE(QFile::exists(r.file("Output.ssi")));

    // Closing the station stops the timer and disables the whole submenu, whatever state it was in
    // before.
    r.prog.closeStation();
    EXPECT_FALSE(r.prog.tmrAutAs()->enabled());
    EXPECT_FALSE(r.prog.menus().enabled(QStringLiteral("mnuAutomazioniAs")));
}

TEST(AutInfo, ModeTwoExportsFromTheStartAndThePlatformChangeReachesTheBoard) {
    Rig r(2);
    EXPECT_TRUE(shown(r.prog, "mnuAutomazioniAsDisattiva"));
    // Without the marker file the platform change asks only for the train and the new track, taken
    // from op.inputs in that order.
    r.op.inputs = {QStringLiteral("2131"), QStringLiteral("5")};
    r.prog.menuCommand(QStringLiteral("mnuSICambiaBinarioTreno"));
    r.timers.advance(60000);
    const QString text = r.ssi();
    const qsizetype at = text.indexOf(QStringLiteral("Numero Treno = 2131\r\n"));
    ASSERT_GE(at, 0);
    // Takes the first Binario value after the 2131's record begins, which is the track in its own
    // record, and expects the changed one, 5.
    EXPECT_EQ(text.mid(at).section(QStringLiteral("Binario = "), 1, 1).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("5"));
}

TEST(AutInfo, AFailingExportIsLoggedOnceAndTheNextMinuteWritesAgain) {
    Rig r(2);
    // The file's place is taken by a folder (permissions would not stop
    // whoever runs the tests).
    ASSERT_TRUE(QDir(r.folder.path()).mkdir(QStringLiteral("Output.ssi")));
    // Three failing minutes leave one log entry, and the session keeps running.
    r.timers.advance(180000);
    EXPECT_EQ(r.logLines(QStringLiteral("File di esportazione per SSI non aggiornato")), 1);
    EXPECT_EQ(r.prog.state(), SessionState::Running);
    // Once the folder is gone, the next minute's export writes the file again.
    ASSERT_TRUE(QDir(r.folder.path()).rmdir(QStringLiteral("Output.ssi")));
    r.timers.advance(60000);
    EXPECT_TRUE(r.ssi().contains(QStringLiteral("Prossimo treno:")));
}

TEST(AutInfo, AnnouncementsAreMadeOnlyWithTheMarkerFile) {
    Rig r(1);
    // said is a reference into the recorder, so it also shows announcements made later in this
    // test.
    const auto& said = r.prog.library().voiceRecorder().said;
    r.prog.AutAsSintesiVocale(2130, QStringLiteral("Partenza"));
    r.op.inputs = {QStringLiteral("2131"), QStringLiteral("5")};
    r.prog.menuCommand(QStringLiteral("mnuSICambiaBinarioTreno"));
    EXPECT_TRUE(said.empty());
    // VerificaAs is asked before and after the file is created, so its answer follows the file's
    // presence at the time of each call.
    EXPECT_FALSE(r.prog.VerificaAs());

    r.marker();
    EXPECT_TRUE(r.prog.VerificaAs());
    r.prog.AutAsSintesiVocale(2130, QStringLiteral("Partenza"));
    // With announcements on, the command also asks the track first assigned.
    r.op.inputs = {QStringLiteral("2133"), QStringLiteral("5"), QStringLiteral("1")};
    r.prog.menuCommand(QStringLiteral("mnuSICambiaBinarioTreno"));
    // A platform change for a train that does not call here: nothing said.
    r.op.inputs = {QStringLiteral("8101"), QStringLiteral("5"), QStringLiteral("1")};
    r.prog.menuCommand(QStringLiteral("mnuSICambiaBinarioTreno"));
    // The Partenza and the 2133's change make two entries, and the 8101's change adds none. No
    // timer has advanced, so the time stamped is still 74280 s.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].procedura, QStringLiteral("Partenza"));
    EXPECT_EQ(said[0].ora, 20 * 3600 + 38 * 60);
    EXPECT_EQ(said[1].treno, 2133);
    EXPECT_TRUE(said[1].testo.endsWith(QStringLiteral(" arriverà e partirà sul binario 5 anzichè sul binario 1")))
        << said[1].testo.toStdString();
}

TEST(AutInfo, AHeadlessRunRecordsTheAnnouncementsAndWritesTheExportWhenAsked) {
    DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    QTemporaryDir folder;
    {
        QFile m(QDir(folder.path()).filePath(QStringLiteral("Loq.Roberto.tts")));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    }
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-03-05 07:00");
    o.durationS = 25 * 60;
    o.seed = 5;
    o.autoroute = true;
    // The run lasts 1500 s from 07:00, ends at 07:25, and the script switches the export on ten
    // minutes in. The marker file is created before the run starts.
    o.script = demo.write("ssi.txt", QStringLiteral("07:10 ssi on\n"));
    QString errors;
    QTextStream err(&errors);
    QJsonObject report;
    // report receives the JSON summary. errors collects whatever runHeadless writes to err and is
    // printed on failure.
    ASSERT_EQ(runHeadless(o, folder.path(), err, &report), kHeadlessOk) << errors.toStdString();
    const QJsonObject info = report.value(QStringLiteral("informazioni_al_pubblico")).toObject();
    EXPECT_TRUE(info.value(QStringLiteral("annunci_attivi")).toBool());
    EXPECT_TRUE(info.value(QStringLiteral("esportazione_ssi")).toBool());
    const QJsonArray said = info.value(QStringLiteral("annunci")).toArray();
    ASSERT_FALSE(said.isEmpty());
    QSet<QString> kinds;
    for (const auto& v : said) {
        const QJsonObject a = v.toObject();
        kinds.insert(a.value(QStringLiteral("tipo")).toString());
        EXPECT_FALSE(a.value(QStringLiteral("testo")).toString().isEmpty());
        EXPECT_FALSE(a.value(QStringLiteral("tipo")).toString().isEmpty());
        EXPECT_EQ(a.value(QStringLiteral("ora")).toString().size(), 8);
    }
    // The trains' own announcements: leaving (dwell), standing at the
    // platform (movement), passing (arrivals and movement).
    for (const char* k : {"Partenza", "Stazione", "Transito"}) EXPECT_TRUE(kinds.contains(QLatin1String(k))) << k;
    // The run ends at 07:25, so the prefix 7.2 matches the start time written by any minute from
    // 07:20 on.
    QFile f(QDir(folder.path()).filePath(QStringLiteral("Output.ssi")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Switched on at 07:10: the last export is of the run's last minute.
    EXPECT_TRUE(f.readAll().contains("Ora inizio simulazione      = 7.2"));
    f.close();
    EXPECT_EQ(info.value(QStringLiteral("file_ssi")).toString(), f.fileName());

    // Without the option or the script line nothing is exported, and a file
    // that some other run left in the folder is neither touched nor
    // reported as this run's export.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("left by another run\r\n");
    f.close();
    // The script is dropped and a fresh demo copy is used, so the second run starts from untouched
    // station data and not from what the first run left.
    o.script.clear();
    DemoCopy again;
    o.station = again.station;
    ASSERT_EQ(runHeadless(o, folder.path(), err, &report), kHeadlessOk);
    const QJsonObject without = report.value(QStringLiteral("informazioni_al_pubblico")).toObject();
    EXPECT_FALSE(without.value(QStringLiteral("esportazione_ssi")).toBool());
    // With no export in this run, file_ssi is null and the planted file keeps its bytes.
    EXPECT_TRUE(without.value(QStringLiteral("file_ssi")).isNull());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("left by another run\r\n"));
}
