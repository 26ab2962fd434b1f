// Write generations, the row change log and the table cache built on them.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/Database.h"
#include "db/TableCache.h"

using namespace orv::db;

namespace {

struct Files {
    QTemporaryDir dir;
    QString path;
    ConnectionPtr c;
    Files() {
        path = dir.filePath(QStringLiteral("g.sqlite"));
        createDatabaseFromScript(path, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, s TEXT);\n"
                                                      "CREATE TABLE u (k INTEGER PRIMARY KEY, s TEXT);\n"
                                                      "CREATE TABLE \"w x\" (k INTEGER PRIMARY KEY, s TEXT);\n"
                                                      "INSERT INTO t VALUES (1, 'a');\n"
                                                      "INSERT INTO t VALUES (2, 'b');\n"
                                                      "INSERT INTO t VALUES (3, 'c');\n"
                                                      "INSERT INTO u VALUES (1, 'a');\n"));
        c = Connection::open(path);
    }
    // A write of another process: a connection of its own on the same file.
    void writeFromOutside(const QString& sql) {
        const QString name = QStringLiteral("outside");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

}  // namespace

// Which statements move which table's generation.
TEST(WriteGenerations, StatementsMoveTheGenerationOfTheTableTheyChange) {
    struct Case {
        const char* sql;
        bool t, u, wx;  // generations expected to move
    };
    const Case cases[] = {
        {"SELECT * FROM t", false, false, false},
        {"UPDATE t SET s = 'z' WHERE k = 1", true, false, false},
        {"UPDATE t SET s = 'z' WHERE k = 99", false, false, false},  // no row changed
        {"update OR IGNORE T set s = 'y' where k = 2", true, false, false},
        {"INSERT INTO u (k, s) VALUES (5, 'e')", false, true, false},
        {"INSERT OR REPLACE INTO main.u VALUES (1, 'q')", false, true, false},
        {"REPLACE INTO [u] VALUES (6, 'f')", false, true, false},
        {"DELETE FROM \"t\" WHERE k = 3", true, false, false},
        {"INSERT INTO \"w x\" VALUES (1, 'w')", false, false, true},
        {"CREATE TABLE v (k INTEGER)", true, true, true},  // anything may have changed
        {"PRAGMA user_version = 3", false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        Files f;
        const quint64 t0 = f.c->generation("t"), u0 = f.c->generation("U"), w0 = f.c->generation("w x");
        f.c->exec(QString::fromLatin1(k.sql));
        EXPECT_EQ(f.c->generation("t") != t0, k.t);
        EXPECT_EQ(f.c->generation("u") != u0, k.u);
        EXPECT_EQ(f.c->generation("w x") != w0, k.wx);
        EXPECT_NE(f.c->generation("t"), 0u);
    }
}

TEST(WriteGenerations, ChangedRowsAreListedUntilTheChangesAreNotKnownRowByRow) {
    Files f;
    std::vector<qint64> ids;
    const quint64 g0 = f.c->generation("t");
    f.c->exec("UPDATE t SET s = ? WHERE k = ?", {QStringLiteral("x"), 3});
    f.c->exec("UPDATE t SET s = ? WHERE k = ?", {QStringLiteral("y"), 1});
    f.c->exec("UPDATE t SET s = ? WHERE k = ?", {QStringLiteral("z"), 3});
    f.c->exec("INSERT INTO t VALUES (7, 'g')");
    f.c->exec("UPDATE u SET s = 'n'");
    ASSERT_TRUE(f.c->changedRows("t", g0, &ids));
    EXPECT_EQ(ids, (std::vector<qint64>{1, 3, 7}));
    const quint64 g1 = f.c->generation("t");
    ASSERT_TRUE(f.c->changedRows("t", g1, &ids));
    EXPECT_TRUE(ids.empty());

    // A REPLACE may push out rows it does not name; a rollback undoes rows.
    f.c->exec("REPLACE INTO t VALUES (2, 'r')");
    EXPECT_FALSE(f.c->changedRows("t", g1, &ids));
    const quint64 g2 = f.c->generation("t");
    {
        Transaction tx(f.c);
        f.c->exec("UPDATE t SET s = 'lost' WHERE k = 1");
    }
    EXPECT_NE(f.c->generation("t"), g2);
    EXPECT_FALSE(f.c->changedRows("t", g2, &ids));
    EXPECT_EQ(f.c->scalar("SELECT s FROM t WHERE k = 1").toString(), QStringLiteral("y"));
}

TEST(WriteGenerations, AnotherProcessesCommitMovesEveryGeneration) {
    Files f;
    std::vector<qint64> ids;
    const quint64 t0 = f.c->generation("t"), u0 = f.c->generation("u");
    f.writeFromOutside(QStringLiteral("UPDATE t SET s = 'far' WHERE k = 2"));
    EXPECT_NE(f.c->generation("t"), t0);
    EXPECT_NE(f.c->generation("u"), u0);
    EXPECT_FALSE(f.c->changedRows("t", t0, &ids));
}

TEST(TableCache, RefreshReadsOnlyWhatChanged) {
    Files f;
    TableCache cache(f.c, QStringLiteral("t"), QStringLiteral("s"));
    EXPECT_TRUE(cache.refresh());
    EXPECT_TRUE(cache.wholeRead());
    ASSERT_EQ(cache.rows().size(), 3u);
    EXPECT_EQ(cache.row(2)->at(0).toString(), QStringLiteral("b"));

    EXPECT_FALSE(cache.refresh());  // nothing changed
    f.c->exec("UPDATE u SET s = 'other table'");
    EXPECT_FALSE(cache.refresh());

    f.c->exec("UPDATE t SET s = 'B' WHERE k = 2");
    f.c->exec("INSERT INTO t VALUES (9, 'i')");
    EXPECT_TRUE(cache.refresh());
    EXPECT_FALSE(cache.wholeRead());
    EXPECT_EQ(cache.changed(), (std::vector<qint64>{2, 9}));
    EXPECT_EQ(cache.row(2)->at(0).toString(), QStringLiteral("B"));
    EXPECT_EQ(cache.row(9)->at(0).toString(), QStringLiteral("i"));

    // A DELETE may be carried out without telling the rows: read it all.
    f.c->exec("DELETE FROM t WHERE k = 1");
    EXPECT_TRUE(cache.refresh());
    EXPECT_TRUE(cache.wholeRead());
    EXPECT_EQ(cache.row(1), nullptr);
    EXPECT_EQ(cache.rows().size(), 3u);

    // Another process's write is seen too.
    f.writeFromOutside(QStringLiteral("UPDATE t SET s = 'far' WHERE k = 3"));
    EXPECT_TRUE(cache.refresh());
    EXPECT_TRUE(cache.wholeRead());
    EXPECT_EQ(cache.row(3)->at(0).toString(), QStringLiteral("far"));
    EXPECT_FALSE(cache.refresh());
}

TEST(TableCache, FindComparesAsNoCaseColumnsAndSkipsNulls) {
    Files f;
    f.c->exec("CREATE TABLE sez (a TEXT, b TEXT)");
    f.c->exec("INSERT INTO sez VALUES ('Borgo', 'Valle'), ('borgo', 'VALLE'), (NULL, 'Valle'), ('Città', 'x')");
    TableCache cache(f.c, QStringLiteral("sez"), QStringLiteral("a, b"));
    cache.refresh();
    int n = 0;
    const TableCache::Row* r = cache.find(0, QStringLiteral("BORGO"), 1, QStringLiteral("valle"), &n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->at(0).toString(), QStringLiteral("Borgo"));  // the first in rowid order
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cache.find(0, QString(), 1, QStringLiteral("Valle"), &n), nullptr);  // NULL equals nothing
    EXPECT_EQ(n, 0);
    // Only A-Z fold, as in SQLite.
    EXPECT_EQ(cache.find(0, QStringLiteral("CITTÀ"), 1, QStringLiteral("x")), nullptr);
    EXPECT_NE(cache.find(0, QStringLiteral("CITTà"), 1, QStringLiteral("x")), nullptr);
}

// A busy tick changes many rows: they are read in groups, or the whole
// table at once; either way every row ends as the table holds it.
TEST(TableCache, ManyChangedRowsEndAsTheTableHoldsThem) {
    Files f;
    for (int k = 10; k < 110; ++k) f.c->exec("INSERT INTO t VALUES (?, ?)", {k, QStringLiteral("n%1").arg(k)});
    TableCache cache(f.c, QStringLiteral("t"), QStringLiteral("s"));
    cache.refresh();
    for (int changed : {3, 5, 16, 17, 20, 33, 80}) {
        SCOPED_TRACE(changed);
        for (int i = 0; i < changed; ++i)
            f.c->exec("UPDATE t SET s = ? WHERE k = ?", {QStringLiteral("c%1-%2").arg(changed).arg(i), 10 + i});
        f.c->exec("INSERT INTO t VALUES (?, 'new')", {200 + changed});
        EXPECT_TRUE(cache.refresh());
        TableCache fresh(f.c, QStringLiteral("t"), QStringLiteral("s"));
        fresh.refresh();
        ASSERT_EQ(cache.rows().size(), fresh.rows().size());
        for (const auto& [k, row] : fresh.rows()) {
            ASSERT_NE(cache.row(k), nullptr) << k;
            EXPECT_EQ(cache.row(k)->at(0).toString(), row.at(0).toString()) << k;
        }
    }
}

// Readers sharing one cache: each is told every change once, since its
// own last look, however the other readers' looks fall in between.
TEST(SharedTableCache, EachReaderSeesEveryChangeSinceItsOwnLastLook) {
    Files f;
    const auto cache = TableCache::shared(f.c, QStringLiteral("t"), QStringLiteral("s"));
    EXPECT_EQ(TableCache::shared(f.c, QStringLiteral("T"), QStringLiteral("s")), cache);
    EXPECT_NE(TableCache::shared(f.c, QStringLiteral("t"), QStringLiteral("k, s")), cache);
    TableReader a(cache), b(cache);
    const auto text = [&](qint64 k) { return a.row(k) ? a.row(k)->at(0).toString() : QStringLiteral("(none)"); };

    // The first look of each takes every row, even when the rows are
    // already read.
    EXPECT_TRUE(a.refresh());
    EXPECT_TRUE(a.wholeRead());
    EXPECT_TRUE(b.refresh());
    EXPECT_TRUE(b.wholeRead());
    EXPECT_FALSE(a.refresh());
    EXPECT_FALSE(a.wholeRead());
    EXPECT_TRUE(a.changed().empty());

    // A row changed twice between a reader's looks is listed once; what the
    // other reader's look in between already showed it is shown again to
    // this one, as this one has not seen it.
    f.c->exec("UPDATE t SET s = 'x' WHERE k = 2");
    EXPECT_TRUE(a.refresh());
    EXPECT_EQ(a.changed(), (std::vector<qint64>{2}));
    f.c->exec("UPDATE t SET s = 'y' WHERE k = 2");
    f.c->exec("INSERT INTO t VALUES (7, 'g')");
    f.c->exec("UPDATE t SET s = 'z' WHERE k = 1");
    EXPECT_TRUE(b.refresh());
    EXPECT_FALSE(b.wholeRead());
    EXPECT_EQ(b.changed(), (std::vector<qint64>{1, 2, 7}));
    EXPECT_TRUE(a.refresh());
    EXPECT_FALSE(a.wholeRead());
    EXPECT_EQ(a.changed(), (std::vector<qint64>{1, 2, 7}));
    EXPECT_EQ(text(2), QStringLiteral("y"));
    EXPECT_EQ(text(7), QStringLiteral("g"));
    EXPECT_FALSE(a.refresh());
    EXPECT_FALSE(b.refresh());

    // A deleted row: gone for both, whether the change comes row by row or
    // as a whole read.
    f.c->exec("DELETE FROM t WHERE k = 7");
    EXPECT_TRUE(a.refresh());
    f.c->exec("UPDATE t SET s = 'w' WHERE k = 3");
    EXPECT_TRUE(b.refresh());
    for (const TableReader* r : {&a, &b}) {
        EXPECT_EQ(r->row(7), nullptr);
        EXPECT_EQ(r->rows().size(), 3u);
        if (!r->wholeRead()) {
            EXPECT_NE(std::find(r->changed().begin(), r->changed().end(), 7), r->changed().end());
        }
    }
    EXPECT_TRUE(a.refresh());  // row 3, changed after a's look
    EXPECT_TRUE(a.wholeRead() || a.changed() == (std::vector<qint64>{3}));
    EXPECT_EQ(text(3), QStringLiteral("w"));

    // Changes not known row by row (another process wrote): every reader
    // takes every row, once.
    f.writeFromOutside(QStringLiteral("UPDATE t SET s = 'far' WHERE k = 1"));
    EXPECT_TRUE(a.refresh());
    EXPECT_TRUE(a.wholeRead());
    EXPECT_TRUE(b.refresh());
    EXPECT_TRUE(b.wholeRead());
    EXPECT_EQ(text(1), QStringLiteral("far"));
    EXPECT_FALSE(a.refresh());
    EXPECT_FALSE(b.refresh());

    // A reader that has not looked for longer than the connection remembers
    // changes row by row takes every row; the reader that kept looking is
    // told row by row, but for the look that found the connection's memory
    // full.
    int wholeReads = 0;
    for (int i = 0; i < 5000; ++i) {
        f.c->exec("UPDATE t SET s = ? WHERE k = 2", {QStringLiteral("n%1").arg(i)});
        ASSERT_TRUE(b.refresh());
        if (b.wholeRead()) ++wholeReads;
        else ASSERT_EQ(b.changed(), (std::vector<qint64>{2}));
    }
    EXPECT_LE(wholeReads, 1);
    EXPECT_TRUE(a.refresh());
    EXPECT_TRUE(a.wholeRead());
    EXPECT_EQ(text(2), QStringLiteral("n4999"));
}

// The shared cache lives while a reader holds it; a reader of a cache that
// was let go starts over with a new one.
TEST(SharedTableCache, LastHolderLettingGoEndsTheCache) {
    Files f;
    std::weak_ptr<TableCache> first;
    {
        TableReader a(TableCache::shared(f.c, QStringLiteral("t"), QStringLiteral("s")));
        first = a.cache();
        a.refresh();
        f.c->exec("UPDATE t SET s = 'x' WHERE k = 2");
    }
    EXPECT_TRUE(first.expired());
    TableReader b(TableCache::shared(f.c, QStringLiteral("t"), QStringLiteral("s")));
    EXPECT_TRUE(b.refresh());
    EXPECT_TRUE(b.wholeRead());
    EXPECT_EQ(b.row(2)->at(0).toString(), QStringLiteral("x"));
}

// A write told to the cache right after it ran: the rows take its values
// and need no read, while the readers still learn the row changed; a write
// that is not alone since the cache's last look, or a value of another
// kind, leaves the rows to the next refresh.
TEST(SharedTableCache, AWriteToldToTheCacheIsNotReadAgain) {
    Files f;
    const auto cache = TableCache::shared(f.c, QStringLiteral("t"), QStringLiteral("s"));
    TableReader mover(cache), watcher(cache);
    mover.refresh();
    watcher.refresh();
    const auto write = [&](qint64 k, const QVariant& s) {
        const quint64 before = f.c->generation(QStringLiteral("t"));
        f.c->exec("UPDATE t SET s = ? WHERE k = ?", {s, k});
        cache->noteWrite(before, k, {{0, s}});
    };

    // Written and told: current without a read, and listed for both readers.
    write(2, QStringLiteral("x"));
    write(3, QStringLiteral("y"));
    EXPECT_EQ(cache->row(2)->at(0).toString(), QStringLiteral("x"));
    EXPECT_TRUE(cache->refresh());
    EXPECT_FALSE(cache->wholeRead());
    EXPECT_EQ(cache->changed(), (std::vector<qint64>{2, 3}));
    EXPECT_TRUE(watcher.refresh());
    EXPECT_FALSE(watcher.wholeRead());
    EXPECT_EQ(watcher.changed(), (std::vector<qint64>{2, 3}));
    EXPECT_EQ(watcher.row(3)->at(0).toString(), QStringLiteral("y"));

    // Another write in between: the told one is left, and the refresh reads
    // both rows from the file.
    f.c->exec("UPDATE t SET s = 'other' WHERE k = 1");
    write(2, QStringLiteral("z"));
    EXPECT_EQ(cache->row(2)->at(0).toString(), QStringLiteral("x"));
    EXPECT_TRUE(mover.refresh());
    EXPECT_EQ(mover.row(1)->at(0).toString(), QStringLiteral("other"));
    EXPECT_EQ(mover.row(2)->at(0).toString(), QStringLiteral("z"));

    // A null, or a number where a read would give a text of it: read back.
    for (const QVariant& v : {QVariant(QString()), QVariant(7)}) {
        write(3, v);
        EXPECT_EQ(cache->row(3)->at(0).toString(), QStringLiteral("y"));
        EXPECT_TRUE(watcher.refresh());
        const QVariant read = f.c->scalar("SELECT s FROM t WHERE k = 3");
        EXPECT_EQ(watcher.row(3)->at(0), read);
        write(3, QStringLiteral("y"));
    }

    // What the told writes left equals what a fresh read of the file gives.
    TableCache fresh(f.c, QStringLiteral("t"), QStringLiteral("s"));
    fresh.refresh();
    mover.refresh();
    ASSERT_EQ(fresh.rows().size(), mover.rows().size());
    for (const auto& [k, row] : fresh.rows()) EXPECT_EQ(mover.row(k)->at(0), row.at(0)) << k;
}
