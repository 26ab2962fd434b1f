// Malformed command lines, scripts and stations, made from the demo station
// by the test itself: each is refused with its exit code and its reason,
// and the station and its line database are left byte for byte as they were.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileLock.h"

namespace {

struct Outcome {
    int code = -1;
    QString err;
    QString out;
};

// Runs the built program with the given arguments and program folder, waiting up to 120 s. The
// child gets the test's environment with ORVANTA_HOME set to home, DISPLAY removed and
// QT_QPA_PLATFORM set to a platform name, so every run stays off any display.
Outcome orvanta(const QStringList& args, const QString& home = QStringLiteral(ORVANTA_RUN_DIR)) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HOME"), home);
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANTA_BIN), args);
    // A timeout is recorded as a test failure but does not stop the caller, which still gets an
    // Outcome.
    EXPECT_TRUE(p.waitForFinished(120000));
    // A crash or a kill is turned into -1, a code no case expects, so an abnormal end cannot pass
    // as a refusal.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

// SHA-256 of the whole file. A file that cannot be opened gives the marker "(none)" instead, so it
// still compares as a value in a snapshot.
QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QByteArrayLiteral("(none)");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The demo station in "pds/" of a private folder, "elsewhere/" beside it.
struct Site {
    // QTemporaryDir deletes the folder and everything in it when the Site goes, so each case
    // starts from fresh copies of the demo files.
    QTemporaryDir dir;
    // Absolute paths inside dir. A case may reassign station (the link case does), and runCases
    // reads it again after prepare, so the checker then opens the same path the run was given.
    QString pds, station, line, elsewhere;

    // Copies the built demo station and line into pds/ under fixed names, so every case changes
    // its own copies and never the built ones.
    Site() {
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("pds"));
        root.mkpath(QStringLiteral("elsewhere"));
        pds = root.filePath(QStringLiteral("pds"));
        elsewhere = root.filePath(QStringLiteral("elsewhere"));
        const QDir built(QStringLiteral(ORVANTA_DATA_DB_DIR));
        station = pds + QStringLiteral("/Roccaverde.sqlite");
        line = pds + QStringLiteral("/Linea_Demo.sqlite");
        QFile::copy(built.filePath(QStringLiteral("Roccaverde.sqlite")), station);
        QFile::copy(built.filePath(QStringLiteral("Linea_Demo.sqlite")), line);
    }
    // Changes a file with plain SQLite (its journal mode untouched).
    static bool sql(const QString& file, const QString& statement) {
        // Stays false when the file cannot be opened, so the caller sees a failure even though no
        // statement ran.
        bool ok = false;
        {
            // The handle lives inside this block so it is gone before removeDatabase, which Qt
            // needs to drop the connection. The fixed name "mutate" means only one such connection
            // may exist at a time.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mutate"));
            db.setDatabaseName(file);
            if (db.open()) {
                ok = true;
                // One statement at a time (the driver runs only the first).
                for (const QString& one : statement.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    // Each piece gets its own query. A failing piece is reported with SQLite's
                    // message, the later pieces still run, and the call returns false.
                    QSqlQuery q(db);
                    if (!q.exec(one)) {
                        ok = false;
                        ADD_FAILURE() << one.toStdString() << ": " << q.lastError().text().toStdString();
                    }
                }
            }
            db.close();
        }
        // Dropping the named connection lets the next call add "mutate" again without clashing
        // with a connection that is still registered.
        QSqlDatabase::removeDatabase(QStringLiteral("mutate"));
        return ok;
    }
    // A program folder of its own ("home/"): the built one's folders
    // reached through links, its own Log.txt and Output.ssi.
    QString home() {
        // Links every entry of the built program folder except the three files a run writes
        // itself. The run then finds its resources but writes Log.txt and Output.ssi into home/,
        // where a case may first plant its own links under those names.
        const QDir root(dir.path());
        root.mkpath(QStringLiteral("home"));
        const QString h = root.filePath(QStringLiteral("home"));
        const QDir built(QStringLiteral(ORVANTA_RUN_DIR));
        for (const QFileInfo& fi : built.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!QStringList{"Log.txt", "Output.ssi", "log_InizializzaOrario.txt"}.contains(fi.fileName()))
                QFile::link(fi.absoluteFilePath(), QDir(h).filePath(fi.fileName()));
        return h;
    }
    // The name is relative to dir and may include a subfolder, as in "elsewhere/kept.json". An
    // existing file is replaced. Returns the full path, ready to be passed as an argument.
    QString write(const QString& name, const QByteArray& bytes) const {
        QFile f(QDir(dir.path()).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // Every file of the folder with its digest: nothing added, nothing changed.
    QMap<QString, QByteArray> snapshot() const {
        // Only pds/ and elsewhere/ are listed, not their subfolders, dir's root or home/. A new
        // folder, or a -wal or -shm file appearing beside a database, shows up as an added key. A
        // changed file shows as a different digest.
        QMap<QString, QByteArray> m;
        for (const QString& folder : {pds, elsewhere})
            for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
                m.insert(fi.absoluteFilePath(),
                         fi.isDir() ? QByteArrayLiteral("(folder)") : digest(fi.absoluteFilePath()));
        return m;
    }
};

// The same start and seed for every run. runCases puts these in front of each case's own
// arguments, so a repeated --start from a case comes later on the command line.
const QStringList kRun{"--headless", "--start", "2026-01-05 07:00", "--seed", "5"};

// One refusal to provoke. prepare may change the site's files before the run. code is the exit
// status the run must end with, and says is text its standard error must contain.
struct Case {
    const char* name;
    std::function<QStringList(Site&)> prepare;  // the arguments after kRun
    int code;
    const char* says;
    bool ownHome = false;  // the run's program folder is the site's "home/"
};

// Each case gets a new Site, so no change made by one case reaches another.
void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site site;
        ASSERT_TRUE(site.dir.isValid());
        // home() has to be called before prepare, because the ownHome cases place links inside the
        // home/ folder that this call creates.
        const QString home = c.ownHome ? site.home() : QStringLiteral(ORVANTA_RUN_DIR);
        const QStringList args = kRun + c.prepare(site);
        // Taken after prepare, so the case's own changes are part of the baseline and only what
        // the run does is compared.
        const auto before = site.snapshot();
        const Outcome o = orvanta(args, home);
        EXPECT_EQ(o.code, c.code) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.says))) << "said: " << o.err.toStdString();
        // A refusal never writes: every file as it was, none added.
        EXPECT_EQ(site.snapshot(), before);
        // Exit code 2 marks a refused station. For those cases the separate --check-station mode
        // must reach the same verdict on the same files.
        if (c.code == 2) {
            // The checker's verdict is the run's, and it writes nothing either.
            const Outcome check = orvanta({"--check-station", site.station}, home);
            EXPECT_EQ(check.code, 2) << check.out.toStdString();
            EXPECT_EQ(site.snapshot(), before);
        }
    }
}

}  // namespace

TEST(BadInput, CommandLineNumbersAreBoundedNotWrapped) {
    // Builds a prepare step that runs the untouched station for the given duration text.
    auto station = [](const QString& duration) {
        return [duration](Site& s) { return QStringList{"--station", s.station, "--duration", duration}; };
    };
    // Worked example for the third case: counted in seconds, (2^60+1) h is (2^60+1)·3600 s, and
    // 2^60·3600 = 2^64·225 is 0 modulo 2^64, which leaves 3600 s. The program must reject the
    // value instead of running for one hour.
    runCases({
        {"600000 hours", station("600000h"), 64, "up to 744h"},
        {"3e9 seconds", station("3000000000s"), 64, "'3000000000s'"},
        {"2^60 + 1 hours, which wraps to one hour in 64 bits", station("1152921504606846977h"), 64,
         "longer than the longest run"},
        {"zero", station("0m"), 64, "(zero)"},
        {"past the last time stamp",
         [](Site& s) {
             // Worked example: 500 h is 20 days and 20 hours, so a run starting 2037-12-31 23:00
             // would end on 2038-01-21 at 19:00. That is past 2038-01-19 03:14:07, the last second
             // a signed 32-bit Unix time holds.
             return QStringList{"--station", s.station, "--duration", "500h", "--start", "2037-12-31 23:00"};
         },
         64, "ends after 2038-01-19 03:14:07"},
    });
}

TEST(BadInput, ScriptOffsetsBeyondTheRunAreRefused) {
    // The script text is written to dir/s.txt and passed with --script on a 2-minute run.
    auto script = [](const char* text) {
        return [text](Site& s) {
            return QStringList{"--station", s.station, "--duration", "2m", "--script", s.write("s.txt", text)};
        };
    };
    runCases({
        {"hours", script("+99999999:00:00 press 01-I\n"), 64, "line 1: offset '+99999999:00:00' is beyond"},
        {"minutes", script("# warm up\n+999999999:00 press 01-I\n"), 64, "line 2: offset '+999999999:00' is beyond"},
        {"a train number past 32 bits", script("+00:10 paddle 4294967297\n"), 64, "'paddle' takes"},
    });
}

TEST(BadInput, TheReportNeverOverwritesWhatTheRunReads) {
    runCases({
        {"the station",
         [](Site& s) { return QStringList{"--station", s.station, "--duration", "2m", "--report", s.station}; }, 64,
         "a file the run reads or writes"},
        {"the line, by another path",
         [](Site& s) {
             // elsewhere/../pds/Linea_Demo.sqlite names the same file as site.line, so the report
             // check must compare resolved paths rather than the text of the arguments.
             return QStringList{"--station", s.station,  "--duration",
                                "2m",        "--report", s.elsewhere + "/../pds/Linea_Demo.sqlite"};
         },
         64, "a file the run reads or writes"},
        {"the script",
         [](Site& s) {
             const QString script = s.write("s.txt", "+00:10 answer yes\n");
             // The same file is given as both the script and the report.
             return QStringList{"--station", s.station, "--duration", "2m", "--script", script, "--report", script};
         },
         64, "a file the run reads or writes"},
        {"a folder", [](Site& s) { return QStringList{"--station", s.station, "--duration", "2m", "--report", s.pds}; },
         64, "is a folder"},
    });
}

TEST(BadInput, AReportThatCannotBeWrittenFailsTheRun) {
    // /dev/full opens normally but every write to it fails with "no space left", so the run can
    // only fail while writing the report.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    Site site;
    const Outcome o =
        orvanta(kRun + QStringList{"--station", site.station, "--duration", "1m", "--report", "/dev/full"});
    // This is a write failure during the run, not a refusal of the input, so the expected exit
    // code differs from the command-line cases.
    EXPECT_EQ(o.code, 74) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains("cannot write the report /dev/full")) << o.err.toStdString();
}

TEST(BadInput, ARefusedStationIsLeftAsItWasAndTheReasonIsTold) {
    // Builds a prepare step that runs SQL on the station or, when which is "line", on the line
    // database, and then runs the changed station. The result of Site::sql is not checked here,
    // but a failing statement still fails the test through ADD_FAILURE.
    auto mutate = [](const char* which, QString statement) {
        return [which, statement](Site& s) {
            Site::sql(QLatin1String(which) == QLatin1String("line") ? s.line : s.station, statement);
            return QStringList{"--station", s.station, "--duration", "2m"};
        };
    };
    // Like mutate, but make may change the files in any way, not only through SQL.
    auto lineFile = [](std::function<void(Site&)> make) {
        return [make](Site& s) {
            make(s);
            return QStringList{"--station", s.station, "--duration", "2m"};
        };
    };
    // In the Giorni case, SQLite's printf repeats %c as many times as the precision asks, adding
    // 600000 spaces. COALESCE makes sure a NULL Giorni still gets them. The train number
    // 4294967297 is 2^32+1, and the length 9200000000000000000 is just under 2^63.
    runCases({
        {"an ID at the top of 32 bits",
         mutate("station", "UPDATE enti SET ID = 2147483647 WHERE ID = (SELECT MAX(ID) FROM enti)"), 2,
         "ID non valido (2147483647"},
        {"an ID of 300 millions", mutate("station", "UPDATE enti SET ID = 300000000 WHERE ID = 1"), 2,
         "ID non valido (300000000"},
        {"a position that is not top|left", mutate("station", "UPDATE enti SET Posizione = 'x' WHERE ID = 1"), 2,
         "alto|sinistra"},
        {"a broken numbering",
         mutate("station",
                "UPDATE banco SET Numero = Numero + 500 WHERE ID = (SELECT MIN(ID) FROM banco WHERE Tipo = 'P')"),
         2, "Il PdS non può essere aperto"},
        {"text in a saved setting", mutate("station", "UPDATE proprieta SET ProbabilitaSoppressione = 'molta'"), 2,
         "il valore \"molta\" di proprieta.ProbabilitaSoppressione non è un numero intero"},
        {"a negative headway", mutate("station", "UPDATE proprieta SET Global_TempoDistanziamento = -1"), 2,
         "Global_TempoDistanziamento è negativo (-1)"},
        {"panel objects in a view",
         mutate("station", "ALTER TABLE enti RENAME TO enti_t; CREATE VIEW enti AS SELECT * FROM enti_t"), 2,
         "la tabella enti del PdS è una vista"},
        {"a Giorni of 600 kB",
         mutate("line",
                "UPDATE generalita_treni SET Giorni = COALESCE(Giorni, '') || printf('%.600000c', ' ') "
                "WHERE Numero = (SELECT MIN(Numero) FROM generalita_treni)"),
         2, "il campo Giorni della riga"},
        {"a train number past 32 bits",
         mutate("line",
                "UPDATE generalita_treni SET Numero = 4294967297 WHERE Numero = (SELECT MIN(Numero) FROM "
                "generalita_treni)"),
         2, "il numero di treno \"4294967297\" non è un numero da 1 a 2147483647"},
        {"a train of 9.2e18 m",
         mutate("line", "UPDATE generalita_treni SET Lunghezza = 9200000000000000000 WHERE Numero = 2101"), 2,
         "la lunghezza del treno 2101 (\"9200000000000000000\") non è un numero intero di metri da 1 a 5000"},
        {"a track circuit of no length",
         mutate("station", "UPDATE enti SET Lunghezza_reale = 0 WHERE Tipo_ente LIKE 'cdb%' AND Numero = 15"), 2,
         "la lunghezza del cdb 15 (\"0\") non è un numero intero di metri da 1 a 100000"},
        {"no properties row", mutate("station", "DELETE FROM proprieta"), 2, "la tabella proprieta non ha alcuna riga"},
        {"DB_linea NULL", mutate("station", "UPDATE proprieta SET DB_linea = NULL"), 2, "proprieta.DB_linea è vuoto"},
        {"DB_linea blank", mutate("station", "UPDATE proprieta SET DB_linea = '   '"), 2, "proprieta.DB_linea è vuoto"},
        {"DB_linea outside the folder",
         [](Site& s) {
             // The copied line really exists outside pds/, so the refusal can only be about where
             // it lies, not about a missing file.
             QFile::copy(s.line, s.elsewhere + "/other.sqlite");
             Site::sql(s.station, "UPDATE proprieta SET DB_linea = '../elsewhere/other.sqlite'");
             return QStringList{"--station", s.station, "--duration", "2m"};
         },
         2, "non è nella cartella del PdS"},
        {"DB_linea a whole path",
         [](Site& s) {
             // Same as the case above, but DB_linea holds the absolute path of the copy instead of
             // a relative one.
             QFile::copy(s.line, s.elsewhere + "/other.sqlite");
             Site::sql(s.station,
                       QStringLiteral("UPDATE proprieta SET DB_linea = '%1'").arg(s.elsewhere + "/other.sqlite"));
             return QStringList{"--station", s.station, "--duration", "2m"};
         },
         2, "non è nella cartella del PdS"},
        {"line missing", lineFile([](Site& s) { QFile::remove(s.line); }), 2, "non esiste"},
        {"line empty", lineFile([](Site& s) {
             QFile f(s.line);
             // Opening with Truncate and writing nothing leaves a zero-byte file under the line's
             // name.
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
         }),
         2, "non è un database"},
        {"line random", lineFile([](Site& s) {
             QFile f(s.line);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // 4096 bytes of one repeated value, with no SQLite header.
             f.write(QByteArray(4096, '\x5a'));
         }),
         2, "non è un database"},
        {"line a folder", lineFile([](Site& s) {
             QFile::remove(s.line);
             // A folder now stands where the line database file was.
             QDir(s.pds).mkdir("Linea_Demo.sqlite");
         }),
         2, "non è un file"},
        {"line without its timetable", mutate("line", "DROP TABLE circolazione"), 2, "non ha la tabella circolazione"},
        {"a station for a line",
         lineFile([](Site& s) { Site::sql(s.station, "UPDATE proprieta SET DB_linea = 'Roccaverde.sqlite'"); }), 2,
         "non ha la tabella circolazione"},
    });
}

// Only the station file loses its write permission; the line and the folder stay writable.
TEST(BadInput, AReadOnlyStationIsCalledSo) {
    // root can open a file for writing whatever its permission bits are, so this check would not
    // hold under root.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes read-only files";
    Site site;
    // Read bits for owner and group only, with no write bit for anyone.
    ASSERT_TRUE(QFile::setPermissions(site.station, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const auto before = site.snapshot();
    const Outcome o = orvanta(kRun + QStringList{"--station", site.station, "--duration", "2m"});
    EXPECT_EQ(o.code, 2);
    EXPECT_TRUE(o.err.contains("è di sola lettura")) << o.err.toStdString();
    EXPECT_EQ(site.snapshot(), before);
}

TEST(BadInput, AUsedStationIsJudgedWithoutWritingBesideIt) {
    // A station a session has used is in WAL mode; readers of it must leave
    // no -wal or -shm behind, whether it is refused or merely checked.
    Site site;
    // The journal mode is stored in the file itself, so the program finds the station in WAL mode.
    // SQLite removes -wal and -shm when the last connection closes, so the snapshot starts without
    // them.
    ASSERT_TRUE(Site::sql(site.station, "PRAGMA journal_mode=WAL"));
    // Makes the station one the program refuses, so the run ends with exit code 2.
    ASSERT_TRUE(Site::sql(site.station, "UPDATE enti SET Posizione = 'x' WHERE ID = 1"));
    auto before = site.snapshot();
    Outcome o = orvanta(kRun + QStringList{"--station", site.station, "--duration", "2m"});
    EXPECT_EQ(o.code, 2) << o.err.toStdString();
    EXPECT_EQ(site.snapshot(), before);

    // A stale -wal (its writer gone, no -shm): the check reads it and takes
    // away the -shm it needed.
    {
        // Builds a stale WAL: automatic checkpoints are turned off, so the update stays only in
        // Linea_Demo.sqlite-wal. The -wal is copied before close, because closing checkpoints it
        // into the database and deletes it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stale"));
        db.setDatabaseName(site.line);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode=WAL"));
        ASSERT_TRUE(q.exec("PRAGMA wal_autocheckpoint=0"));
        ASSERT_TRUE(q.exec(
            "UPDATE generalita_treni SET Note = 'stale' WHERE Numero = (SELECT MIN(Numero) FROM generalita_treni)"));
        QFile::copy(site.line + "-wal", site.line + ".kept");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("stale"));
    // Confirms the close removed the -wal, so the rename below brings back a WAL with no -shm
    // beside it and no writer behind it.
    ASSERT_FALSE(QFileInfo::exists(site.line + "-wal"));
    ASSERT_TRUE(QFile::rename(site.line + ".kept", site.line + "-wal"));
    // The new baseline includes the restored -wal, so the check must leave it exactly as it is,
    // and the expectation below requires that no -shm file is left either.
    before = site.snapshot();
    const Outcome check = orvanta({"--check-station", site.station});
    EXPECT_EQ(site.snapshot(), before) << check.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(site.line + "-shm"));
}

TEST(BadInput, AStationAfterAnOrdinaryRunStillChecksClean) {
    // The run stores live state (a standing train has Velocita_max 0; the
    // next morning's trains are re-timed, on 7 January one that straddles
    // the preparation's limit among them): what a session writes is never
    // what the checker calls wrong.
    for (const char* start : {"2026-01-05 07:00", "2026-01-07 04:00"}) {
        SCOPED_TRACE(start);
        Site site;
        // --autoroute and 30 minutes give the session enough time to write live state into the
        // station before it is checked.
        const Outcome run = orvanta(QStringList{"--headless", "--start", start, "--seed", "3", "--station",
                                                site.station, "--duration", "30m", "--autoroute"});
        // A failed run makes the check below meaningless, so the test stops here.
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        const Outcome check = orvanta({"--check-station", site.station});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
}

TEST(BadInput, ScriptValuesTheProgramCouldNotReadBackAreRefused) {
    // Same as the earlier script helper, but it takes a QByteArray so a case can build a 5000-byte
    // line at run time.
    auto script = [](QByteArray text) {
        return [text](Site& s) {
            return QStringList{"--station", s.station, "--duration", "2m", "--script", s.write("s.txt", text)};
        };
    };
    runCases({
        {"a delay cause of 5000 characters", script("+00:10 delay-cause 2104 " + QByteArray(5000, 'x') + "\n"), 64,
         "line 1: 'delay-cause': the cause is 5000 characters long (at most 4096)"},
        {"a track that is no track", script("+00:10 track 2104 binario-nove\n"), 64,
         "'track': 'binario-nove' is not a platform track"},
        {"an original track that is no track", script("+00:10 track 2104 3 0\n"), 64,
         "'track': '0' is not a platform track"},
        {"maintenance by a kind the window does not list", script("+00:10 maintenance Etichetta 3\n"), 64,
         "'maintenance': 'Etichetta' is not a kind of the maintenance window"},
        {"an M 40 for signal -6", script("+00:10 m40 dbBmBcaBTel 2104 | 4/-6/Roccaverde\n"), 64,
         "'m40': the signal '-6' of prescription 4 is not a number from 1 to 99999"},
    });
}

TEST(BadInput, OutputsAreNeverWrittenThroughLinksOrOntoSpecialFiles) {
    // Adds a case's extra arguments after an ordinary 1-minute run. Their prepare step runs first,
    // so any link or pipe is in place before the run starts.
    auto run = [](std::function<QStringList(Site&)> more) {
        return [more](Site& s) { return QStringList{"--station", s.station, "--duration", "1m"} + more(s); };
    };
    runCases({
        {"Output.ssi a link to the station", run([](Site& s) {
             // Output.ssi in home/ points at the station. Writing through it would change the
             // station's digest, and the snapshot would catch that. The last field sets ownHome,
             // so this run uses that home/.
             QFile::link(s.station, s.dir.path() + "/home/Output.ssi");
             return QStringList{"--ssi"};
         }),
         74, "cannot write the passenger export", true},
        {"Log.txt a link to a file elsewhere", run([](Site& s) {
             // The link's target does not exist. Writing through the link would create
             // elsewhere/kept.txt, which the snapshot would show as added.
             QFile::link(s.elsewhere + "/kept.txt", s.dir.path() + "/home/Log.txt");
             return QStringList{};
         }),
         74, "cannot write the log", true},
        {"the report a link to a file elsewhere", run([](Site& s) {
             const QString kept = s.write("elsewhere/kept.json", "kept");
             // The report path is in dir's root, which the snapshot does not list; the link target
             // in elsewhere/ is.
             QFile::link(kept, s.dir.path() + "/report.json");
             return QStringList{"--report", s.dir.path() + "/report.json"};
         }),
         74, "è un collegamento"},
        {"the graph onto a named pipe", run([](Site& s) {
             const QString fifo = s.dir.path() + "/graph.png";
             // Opening a named pipe for writing waits for a reader, and this test gives it none.
             EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
             return QStringList{"--graph", fifo};
         }),
         74, "cannot write the graph"},
        {"the graph a link to a file elsewhere", run([](Site& s) {
             QFile::link(s.write("elsewhere/kept.png", "kept"), s.dir.path() + "/graph.png");
             return QStringList{"--graph", s.dir.path() + "/graph.png"};
         }),
         74, "è un collegamento"},
        {"the graph where the report goes", run([](Site& s) {
             // elsewhere/../out.png resolves to dir/out.png, the report's own path. This clash is
             // caught on the command line, so the exit code is the usage code rather than the
             // write-failure one.
             return QStringList{"--report", s.dir.path() + "/out.png", "--graph", s.elsewhere + "/../out.png"};
         }),
         64, "one would overwrite the other"},
    });
}

TEST(BadInput, AStationIsWorkedByOneSessionAtATime) {
    Site site;
    {
        // Held here as another session would hold it.
        QString holder;
        // The test takes the station's lock itself, so the message the run prints must name this
        // test process's pid.
        auto lock = orv::FileLock::take(site.station, &holder);
        ASSERT_TRUE(lock) << holder.toStdString();
        const auto before = site.snapshot();
        const Outcome o = orvanta(kRun + QStringList{"--station", site.station, "--duration", "1m"});
        EXPECT_EQ(o.code, 2) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("è già in uso, lo tiene aperto il processo %1").arg(::getpid())))
            << o.err.toStdString();
        EXPECT_EQ(site.snapshot(), before);
        // Another station file of the same line is free.
        const QString twin = site.pds + "/Gemella.sqlite";
        // A copy of the station uses the same line database. A run on the copy must succeed while
        // the original is locked, so the lock is per station file.
        ASSERT_TRUE(QFile::copy(site.station, twin));
        EXPECT_EQ(orvanta(kRun + QStringList{"--station", twin, "--duration", "1m"}).code, 0);
    }
    // A session killed while it held the station leaves nothing that blocks.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HOME"), QStringLiteral(ORVANTA_RUN_DIR));
    first.setProcessEnvironment(env);
    // 72 hours of simulated time is long enough for the child to still be running when the test
    // kills it.
    first.start(QStringLiteral(ORVANTA_BIN), kRun + QStringList{"--station", site.station, "--duration", "72h"});
    ASSERT_TRUE(first.waitForStarted());
    const QString pid = QString::number(first.processId());
    // Polls up to 600 × 50 ms = 30 s until the lock names the child's pid, so the kill comes only
    // after the child holds the station.
    for (int i = 0; i < 600 && !orv::FileLock::holderOf(site.station).contains(pid); ++i) QThread::msleep(50);
    ASSERT_TRUE(orv::FileLock::holderOf(site.station).contains(pid));
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished();
    const Outcome after = orvanta(kRun + QStringList{"--station", site.station, "--duration", "1m"});
    EXPECT_EQ(after.code, 0) << after.err.toStdString();
}

TEST(BadInput, ALineDatabaseTakenAwayStopsTheRun) {
    Site site;
    // Its own home/ gives this run its own Output.ssi to watch, apart from any other run's.
    const QString home = site.home();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HOME"), home);
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(ORVANTA_BIN), kRun + QStringList{"--station", site.station, "--duration", "6h", "--ssi",
                                                              "--report", site.dir.path() + "/report.json"});
    ASSERT_TRUE(run.waitForStarted());
    // The first minute's export shows the run going.
    for (int i = 0; i < 1200 && !QFileInfo::exists(home + "/Output.ssi") && run.state() == QProcess::Running; ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(home + "/Output.ssi"));
    // The rename happens after the session has started, and within the same temporary folder, so
    // the open file moves under the running session instead of going away at the start.
    ASSERT_TRUE(QFile::rename(site.line, site.elsewhere + "/moved.sqlite"));
    ASSERT_TRUE(run.waitForFinished(120000));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    // The run stops with the write-failure code instead of going on with a line database that is
    // no longer at its path.
    EXPECT_EQ(run.exitCode(), 74) << err.toStdString();
    EXPECT_TRUE(err.contains("Linea_Demo.sqlite è stato rimosso o sostituito")) << err.toStdString();
    // The report of what ran says why it ended.
    QFile report(site.dir.path() + "/report.json");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(report.readAll()).contains("rimosso o sostituito"));
}

TEST(BadInput, MalformedStationsAreJudgedBeforeAnythingIsWritten) {
    auto mutate = [](const char* which, QString statement) {
        return [which, statement](Site& s) {
            Site::sql(QLatin1String(which) == QLatin1String("line") ? s.line : s.station, statement);
            return QStringList{"--station", s.station, "--duration", "2m"};
        };
    };
    // The first page of an index overwritten: the header, the schema and
    // the tables still read; a lookup in the middle of a session would not.
    auto corrupt = [](const char* which, const char* index) {
        // Reads the index's root page from sqlite_master, then overwrites that whole page. The
        // offset assumes 4096-byte pages: for root page 5, bytes 16384 to 20479 are replaced.
        return [which, index](Site& s) {
            const QString file = QLatin1String(which) == QLatin1String("line") ? s.line : s.station;
            qint64 page = 0;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("page"));
                db.setDatabaseName(file);
                if (db.open()) {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'")
                                   .arg(QLatin1String(index))) &&
                        q.next())
                        page = q.value(0).toLongLong();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("page"));
            // Page 1 holds the header and the schema, which must stay readable for the refusal to
            // be about the index.
            EXPECT_GT(page, 1) << index;
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek((page - 1) * 4096);
            f.write(QByteArray(4096, '\x5a'));
            return QStringList{"--station", s.station, "--duration", "2m"};
        };
    };
    // The DROP COLUMN cases remove a column the program reads, while the table and the rest of the
    // file stay valid.
    runCases({
        {"a damaged page of the station", corrupt("station", "banco_tipo_numero"), 2, "è danneggiato"},
        {"a damaged page of the line", corrupt("line", "circolazione_stazione"), 2, "è danneggiato"},
        {"the panel without its wear", mutate("station", "ALTER TABLE enti DROP COLUMN Stato_manutenzione"), 2,
         "la tabella enti del PdS non ha la colonna Stato_manutenzione"},
        {"the windows without their height", mutate("station", "ALTER TABLE finestre DROP COLUMN Altezza"), 2,
         "la tabella finestre del PdS non ha la colonna Altezza"},
        {"trains without a delay cause", mutate("line", "ALTER TABLE generalita_treni DROP COLUMN Causa_ritardo"), 2,
         "la tabella generalita_treni del database di linea non ha la colonna Causa_ritardo"},
        {"stops without a platform", mutate("line", "ALTER TABLE circolazione DROP COLUMN Binario"), 2,
         "la tabella circolazione del database di linea non ha la colonna Binario"},
        {"sections without random acceptance", mutate("line", "ALTER TABLE linea DROP COLUMN Accettazione_casuale"), 2,
         "la tabella linea del database di linea non ha la colonna Accettazione_casuale"},
        // SQLite keeps the journal beside the name it is given.
        {"the station opened through a link",
         [](Site& s) {
             // The link is in pds/, next to the real station, and the rest of the case, checker
             // included, uses the link's path.
             QFile::link(s.station, s.pds + "/Collegamento.sqlite");
             s.station = s.pds + "/Collegamento.sqlite";
             return QStringList{"--station", s.station, "--duration", "2m"};
         },
         2, "Collegamento.sqlite è un collegamento"},
        {"the line database a link in the folder",
         [](Site& s) {
             // The real line moves to another name in the same folder, and a link takes its old
             // name, so DB_linea still resolves.
             QFile::rename(s.line, s.pds + "/Linea_vera.sqlite");
             QFile::link(s.pds + "/Linea_vera.sqlite", s.line);
             return QStringList{"--station", s.station, "--duration", "2m"};
         },
         2, "Linea_Demo.sqlite è un collegamento"},
    });
}

TEST(BadInput, RunCommandsAreCarriedOutWholeOrTurnedDownWithTheReason) {
    Site site;
    // An object numbered past 16 bits, worn, and a crew that works fast.
    ASSERT_TRUE(Site::sql(site.station,
                          "UPDATE enti SET ID = 40000, Stato_manutenzione = 0.5 WHERE ID = "
                          "(SELECT MIN(ID) FROM enti WHERE Tipo_ente LIKE 'cdb%'); "
                          "UPDATE proprieta SET DurataGuasti = 60"));
    // The first command must be carried out on object 40000. The second names train 99999, which
    // the run must turn down with a reason while still finishing with exit code 0.
    const QString script = site.write("s.txt", "+00:01 maintenance 40000\n+00:02 track 99999 3\n");
    const QString report = site.dir.path() + "/report.json";
    const Outcome o = orvanta(
        kRun + QStringList{"--station", site.station, "--duration", "5m", "--script", script, "--report", report});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("Il treno 99999 non circola nella stazione di Roccaverde")) << text.toStdString();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("worn"));
    db.setDatabaseName(site.station);
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT Stato_manutenzione FROM enti WHERE ID = 40000") && q.next());
        // Full value after maintenance: the object had 0.5 and must now read 1.0, so the command
        // reached the right row.
        EXPECT_EQ(q.value(0).toDouble(), 1.0);
    }
    db.close();
    // Empty the handle so removeDatabase does not find the connection still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("worn"));
}

TEST(BadInput, AFullDiskStopsTheRunCleanly) {
    // The run may not make a file larger than 1 MB (the shell's ulimit, the
    // signal it sends ignored): the write-ahead log fills up after some
    // minutes, and the write that needs more fails as on a full disk.
    Site site;
    const QString home = site.home();
    const QString report = site.dir.path() + "/report.json";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HOME"), home);
    p.setProcessEnvironment(env);
    // bash ignores SIGXFSZ, and the ignored setting survives exec, so a write over the limit fails
    // with an error instead of killing the program. ulimit -f 1024 counts 1024-byte blocks, which
    // gives 1 MB. exec replaces the shell, so the exit status is the program's own. "$0" is the
    // program path given after the -c string, and "$@" holds its arguments.
    p.start(QStringLiteral("/bin/bash"),
            QStringList{"-c", "trap '' XFSZ; ulimit -f 1024; exec \"$0\" \"$@\"", QStringLiteral(ORVANTA_BIN)} + kRun +
                QStringList{"--station", site.station, "--duration", "12h", "--autoroute", "--report", report});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // A normal exit shows the program handled the failed write itself rather than being ended by a
    // signal.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 74) << err.toStdString();
    EXPECT_TRUE(err.contains("il disco non accetta le scritture della sessione")) << err.toStdString();
    // What ran is reported, with why it ended before its time.
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << err.toStdString();
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_TRUE(r.value("interrotto").toString().contains("il disco non accetta")) << err.toStdString();
    // Start 07:00 plus 12 h is 19:00. Both sides use the same fixed-width timestamp format, so
    // comparing them as strings orders them by time.
    EXPECT_LT(r.value("fine").toString(), QStringLiteral("2026-01-05 19:00:00"));
    // Both files are whole.
    for (const QString& file : {site.station, site.line}) {
        // The connection name is reused for each file, so it is removed at the end of every pass.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("whole"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("PRAGMA integrity_check") && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok")) << file.toStdString();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("whole"));
    }
}
