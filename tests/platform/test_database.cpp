/*
 * Tests the connection layer over SQLite files. makeDb writes a throwaway file from a script in a
 * temporary directory, and each test then opens it with Connection::open. The tests check, in
 * turn, that connections are shared, that values are bound, how recordsets read, that transactions
 * nest, that non-database files are refused, how SQL errors are reported and the kind each bound
 * value is stored as. Connections are held through pointers: the same file reached by two
 * spellings of its path gives one object. A Transaction that leaves its scope without commit rolls
 * back.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "db/Database.h"

using namespace orv::db;

namespace {
// The file must exist before the open, as opening a missing path throws. Column s is COLLATE
// NOCASE for the case-blind checks, and row 2 holds NULLs for the null-safe readers.
QString makeDb(QTemporaryDir& dir, const QString& name) {
    const QString p = dir.filePath(name);
    createDatabaseFromScript(p, QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, s TEXT COLLATE NOCASE, "
                                               "flag INTEGER, x REAL);\n"
                                               "INSERT INTO t VALUES (1, 'uno', -1, 0.5);\n"
                                               "INSERT INTO t VALUES (2, NULL, 0, NULL);\n"));
    return p;
}
}  // namespace

TEST(Database, OneSharedConnectionPerFile) {
    QTemporaryDir dir;
    const QString p = makeDb(dir, "a.sqlite");
    auto c1 = Connection::open(p);
    // The "/./" spelling names the same file, and the test expects the very same connection object
    // back, not a second one.
    auto c2 = Connection::open(dir.path() + "/./a.sqlite");
    EXPECT_EQ(c1.get(), c2.get());
    // A write through one is seen by the other at once, even inside a transaction.
    Transaction t(c1);
    // The write goes through c1 while its transaction is open; c2 reads it at once only because
    // both are the same connection.
    c1->exec("UPDATE t SET s = ? WHERE k = ?", {QStringLiteral("due"), 2});
    EXPECT_EQ(c2->scalar("SELECT s FROM t WHERE k = 2").toString(), QStringLiteral("due"));
    t.commit();
}

TEST(Database, ValuesAreBoundNeverPasted) {
    QTemporaryDir dir;
    auto c = Connection::open(makeDb(dir, "b.sqlite"));
    // The text is bound as one value, so it is stored verbatim. The query below compares it
    // literally and finds no row.
    const QString hostile = QStringLiteral("x' OR '1'='1'; DROP TABLE t; --");
    c->exec("UPDATE t SET s = ? WHERE k = 1", {hostile});
    EXPECT_EQ(c->scalar("SELECT s FROM t WHERE k = 1").toString(), hostile);
    EXPECT_EQ(c->query("SELECT * FROM t WHERE s = ?", {QStringLiteral("x' OR '1'='1")}).rowCount(), 0);
    // A lower-case table name is found through "T", and the table was not dropped by the bound
    // text.
    EXPECT_TRUE(c->tableExists("T"));
}

TEST(Database, RecordsetFieldsByPositionAndNameWithNullSafeReaders) {
    QTemporaryDir dir;
    auto c = Connection::open(makeDb(dir, "c.sqlite"));
    auto rs = c->query("SELECT * FROM t ORDER BY k");
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.fieldCount(), 4);
    EXPECT_EQ(rs.text(0, 1), QStringLiteral("uno"));
    EXPECT_EQ(rs.text(0, "S"), QStringLiteral("uno"));  // names ignore case
    // Row 0 has flag -1 and row 1 has flag 0, so the reader counts any non-zero flag as true.
    EXPECT_TRUE(rs.yes(0, "flag"));                     // -1 from older files is true
    EXPECT_FALSE(rs.yes(1, 2));
    EXPECT_EQ(rs.text(1, 1), QString());  // null reads as ""
    EXPECT_EQ(rs.number(1, 3), 0.0);
    EXPECT_DOUBLE_EQ(rs.number(0, 3), 0.5);
    // A column index past fieldCount or an unknown name throws instead of giving a null value.
    EXPECT_THROW(rs.at(0, 9), DbError);
    EXPECT_THROW(rs.at(0, "nope"), DbError);
    int walked = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) ++walked;
    EXPECT_EQ(walked, 2);
    // Text columns of our files compare without regard to case.
    EXPECT_EQ(c->query("SELECT k FROM t WHERE s = 'UNO'").rowCount(), 1);
}

TEST(Database, TransactionsRollBackUnlessCommittedAndNest) {
    QTemporaryDir dir;
    auto c = Connection::open(makeDb(dir, "d.sqlite"));
    try {
        Transaction t(c);
        c->exec("DELETE FROM t");
        // The throw leaves the scope before commit, so the Transaction's destruction undoes the
        // DELETE and both rows remain.
        throw std::runtime_error("failure half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(c->scalar("SELECT count(*) FROM t").toInt(), 2);
    {
        Transaction outer(c);
        c->exec("INSERT INTO t (k) VALUES (3)");
        {
            Transaction inner(c);
            c->exec("INSERT INTO t (k) VALUES (4)");
        }  // inner rolled back only
        outer.commit();
    }
    EXPECT_EQ(c->scalar("SELECT group_concat(k) FROM t").toString(), QStringLiteral("1,2,3"));
    EXPECT_EQ(c->transactionDepth(), 0);
}

TEST(Database, FilesThatAreNotDatabasesAreRefusedAndNeverCreatedOrChanged) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.sqlite");
    EXPECT_THROW(Connection::open(missing), DbError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = dir.filePath("notes.sqlite");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database at all\n");
    f.close();
    EXPECT_FALSE(Connection::looksLikeDatabase(text));
    // A text file is refused by the check and by open, and its bytes stay as written.
    EXPECT_THROW(Connection::open(text), DbError);
    QFile g(text);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), QByteArray("not a database at all\n"));
}

TEST(Database, SqlErrorsReachTheCaller) {
    QTemporaryDir dir;
    auto c = Connection::open(makeDb(dir, "e.sqlite"));
    EXPECT_THROW(c->query("SELECT * FROM nowhere"), DbError);
    // k = 1 already exists, so the primary key rejects the insert.
    EXPECT_THROW(c->exec("INSERT INTO t (k) VALUES (1)"), DbError);  // duplicate key
    // In SQLite's words, with the statement; the statement stays usable.
    try {
        c->exec("INSERT INTO t (k, s) VALUES (?, ?)", {1, QStringLiteral("again")});
        ADD_FAILURE() << "a duplicate key was taken";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QLatin1String("UNIQUE constraint failed"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QLatin1String("INSERT INTO t"))) << e.text().toStdString();
    }
    // After the failed bind the same statement runs with a fresh key and reports one changed row.
    EXPECT_EQ(c->exec("INSERT INTO t (k, s) VALUES (?, ?)", {9, QStringLiteral("new")}), 1);
    EXPECT_THROW(c->exec("UPDATE nowhere SET s = 1"), DbError);
    // Two statements in one string are refused; the count of 0 shows that neither ran.
    EXPECT_THROW(c->exec("UPDATE t SET s = 1; UPDATE t SET s = 2"), DbError);  // one statement at a time
    EXPECT_EQ(c->scalar("SELECT count(*) FROM t WHERE s = '1' OR s = '2'").toInt(), 0);
}

// Each kind of value is stored as itself: a null text is NULL, an empty
// one an empty text; numbers stay numbers; the count of changed rows is
// returned.
TEST(Database, WrittenValuesAreStoredAsTheirKind) {
    QTemporaryDir dir;
    auto c = Connection::open(makeDb(dir, "v.sqlite"));
    c->exec("CREATE TABLE v (k INTEGER PRIMARY KEY, x)");
    const struct {
        QVariant value;
        const char* type;
        QString text;
    } cases[] = {
        {QVariant(), "null", {}},
        {QVariant(QString()), "null", {}},
        {QVariant(QStringLiteral("")), "text", QStringLiteral("")},
        {QVariant(QStringLiteral("città")), "text", QStringLiteral("città")},
        {QVariant(42), "integer", QStringLiteral("42")},
        {QVariant(true), "integer", QStringLiteral("1")},
        {QVariant(qlonglong(1) << 40), "integer", QStringLiteral("1099511627776")},
        {QVariant(2.5), "real", QStringLiteral("2.5")},
        {QVariant(QDate(2026, 1, 5)), "text", QStringLiteral("2026-01-05")},
    };
    int k = 0;
    for (const auto& w : cases) {
        ++k;
        EXPECT_EQ(c->exec("INSERT INTO v VALUES (?, ?)", {k, w.value}), 1);
        EXPECT_EQ(c->scalar("SELECT typeof(x) FROM v WHERE k = ?", {k}).toString(), QLatin1String(w.type)) << k;
        EXPECT_EQ(c->scalar("SELECT x FROM v WHERE k = ?", {k}).toString(), w.text) << k;
    }
    // The loop leaves k at 9, so rows 6 to 9 match: 4 = k - 5 changed rows. The DELETE of an
    // absent key reports 0.
    EXPECT_EQ(c->exec("UPDATE v SET x = ? WHERE k > ?", {0, 5}), k - 5);
    EXPECT_EQ(c->exec("DELETE FROM v WHERE k = ?", {100}), 0);
}
