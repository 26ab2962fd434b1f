/*
 * Checks how a cmdl1 object opens and closes its two SQLite connections. First comes the station
 * file named in DB_stazione, then the line file whose name Imposta_proprieta_pds reads from the
 * station. Connecting must follow that order, and a missing line file is an error that leaves the
 * station connection open. VerificaDB grades any file by stages without touching the object's
 * connections or changing the file.
 */
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "corvel/cmdl1.h"
#include "support/Fixtures.h"

using corvel::cmdl1;
using namespace orv::test;

// A fresh object answers no to the free-section question and has no station connection, so asking
// for one throws DbError, yet disconnecting it is still allowed.
TEST(Library, ANewObjectIsUnconnectedAndHasNoFreeLineAnswer) {
    cmdl1 l;
    EXPECT_FALSE(l.RispRich_fs);
    EXPECT_FALSE(l.stationConnected());
    EXPECT_THROW(l.DLLCN(), orv::db::DbError);
    EXPECT_NO_THROW(l.Disconnetti_DB());  // never connected: only releases
}

// Backslashes in either path become forward slashes and the line name is joined to the station's
// folder; a station with no folder, such as Borgo.sqlite, yields the bare line name.
TEST(Library, LineDatabaseLiesInTheStationFolder) {
    struct Case {
        const char* station;
        const char* name;
        const char* want;
    };
    const Case cases[] = {
        {"/srv/DB/Vallestrina.sqlite", "Linea.sqlite", "/srv/DB/Linea.sqlite"},
        {"/srv/DB/Vallestrina.sqlite", "linee\\Nord.sqlite", "/srv/DB/linee/Nord.sqlite"},
        {"C:\\Orvanta\\DB\\Borgo.sqlite", "Linea.sqlite", "C:/Orvanta/DB/Linea.sqlite"},
        {"Borgo.sqlite", "Linea.sqlite", "Linea.sqlite"},  // no folder: the bare name
    };
    for (const auto& c : cases)
        EXPECT_EQ(cmdl1::lineDatabasePath(QString::fromLatin1(c.station), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.want));
}

TEST(Library, ConnectsInTheUsualOrderAndDisconnectsTwice) {
    FixtureStation f;
    buildTiny(f);
    cmdl1 l;
    l.DB_stazione = f.station;
    // The order matters: Imposta_proprieta_pds fills DB_linea from the station's proprieta table,
    // and Connetti_DBlinea_DLL then opens that name beside the station file.
    l.Connetti_DBstazione_DLL();
    l.Imposta_proprieta_pds();
    EXPECT_EQ(l.DB_linea, QStringLiteral("Tiny_linea.sqlite"));
    l.Connetti_DBlinea_DLL();
    // DLLCN2 is the line connection and DLLCN the station one; the tiny line holds three trains.
    EXPECT_EQ(l.DLLCN2().scalar("SELECT count(*) FROM generalita_treni").toInt(), 3);
    EXPECT_EQ(l.DLLCN().scalar("SELECT Nome_stazione FROM proprieta").toString(), QStringLiteral("Borgo Tino"));
    l.Disconnetti_DB();
    EXPECT_FALSE(l.lineConnected());
    EXPECT_NO_THROW(l.Disconnetti_DB());
}

TEST(Library, ConnectingToAMissingLineDatabaseFailsWithoutCreatingIt) {
    FixtureStation f;
    buildTiny(f, QStringLiteral("UPDATE proprieta SET DB_linea = 'Altrove.sqlite';"));
    cmdl1 l;
    l.DB_stazione = f.station;
    l.Connetti_DBstazione_DLL();
    l.Imposta_proprieta_pds();
    // A line name with no file behind it must throw rather than let a new empty database be
    // created in its place.
    EXPECT_THROW(l.Connetti_DBlinea_DLL(), orv::db::DbError);
    EXPECT_TRUE(l.stationConnected());  // what was opened stays open
    EXPECT_FALSE(QFile::exists(f.dir.filePath("Altrove.sqlite")));
}

TEST(Library, FileCheckStages) {
    FixtureStation f;
    buildTiny(f);
    cmdl1 l;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString p = f.dir.filePath(name);
        QFile out(p);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return p;
    };
    QByteArray noise(4096, '\0');
    QRandomGenerator gen(3);
    for (auto& c : noise) c = static_cast<char>(gen.bounded(256));

    // VerificaDB returns how far a file got through its checks: 7 for a complete station, 1 for
    // the line file, and 0 for a missing path, an empty file, text, random bytes or a folder;
    // checking a missing path must not create it.
    EXPECT_EQ(l.VerificaDB(f.station), 7);
    EXPECT_EQ(l.VerificaDB(f.line), 1);
    EXPECT_EQ(l.VerificaDB(f.dir.filePath("missing.sqlite")), 0);
    EXPECT_FALSE(QFile::exists(f.dir.filePath("missing.sqlite")));
    EXPECT_EQ(l.VerificaDB(write("empty.sqlite", {})), 0);
    EXPECT_EQ(l.VerificaDB(write("text.sqlite", "Nome;Numero\nBorgo;1\n")), 0);
    EXPECT_EQ(l.VerificaDB(write("noise.sqlite", noise)), 0);
    EXPECT_EQ(l.VerificaDB(f.dir.path()), 0);  // a folder

    // A station lacking one table stops at that table's stage.
    const char* tables[] = {"banco", "deviatoi", "enti", "finestre", "itinerari", "proprieta"};
    // Tables are checked in this order, so dropping the table at index i stops at stage i + 1;
    // without itinerari, index 4, the result is 5. The file's bytes must be the same afterwards,
    // so the check may not write.
    for (int i = 0; i < 6; ++i) {
        FixtureStation g;
        buildTiny(g, QStringLiteral("DROP TABLE %1;").arg(QLatin1String(tables[i])));
        const QByteArray before = fileBytes(g.station);
        EXPECT_EQ(l.VerificaDB(g.station), i + 1) << tables[i];
        EXPECT_EQ(fileBytes(g.station), before) << "the check changed the file";
    }
}

TEST(Library, TheFileCheckLeavesTheObjectsConnectionsAlone) {
    FixtureStation f;
    buildTiny(f);
    cmdl1 l;
    l.DB_stazione = f.station;
    l.Connetti_DBstazione_DLL();
    // VerificaDB opens the file on its own: the station connection handle is unchanged and no line
    // connection appears.
    auto before = l.stationConnection();
    EXPECT_EQ(l.VerificaDB(f.line), 1);
    EXPECT_EQ(l.stationConnection(), before);
    EXPECT_FALSE(l.lineConnected());
}
