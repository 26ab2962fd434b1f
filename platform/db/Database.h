#pragma once
// Small database layer over Qt SQL (SQLite files).
//
// One connection per database file per process: every library object and
// every window of the program that opens the same file shares it. Values
// always travel as bound parameters.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::db {

// A failure of the database layer; carries the driver's text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& what) : std::runtime_error(what.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

using Params = std::vector<QVariant>;

// The rows of one query, read into memory (the files are small and the
// callers walk, count and re-read rows freely, like a client-side cursor).
class Recordset {
public:
    Recordset() = default;
    Recordset(QStringList names, std::vector<std::vector<QVariant>> rows)
        : names_(std::move(names)), rows_(std::move(rows)) {}

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int fieldCount() const { return static_cast<int>(names_.size()); }
    bool empty() const { return rows_.empty(); }
    const QStringList& fieldNames() const { return names_; }

    // Field of a row by zero-based position or by name (case-insensitive).
    // A position or name that does not exist throws DbError.
    const QVariant& at(int row, int pos) const;
    const QVariant& at(int row, const QString& name) const;
    int indexOf(const QString& name) const;  // -1 when absent

    // Cursor-style walking for code written that way.
    bool eof() const { return cur_ >= rowCount(); }
    void moveFirst() { cur_ = 0; }
    void moveNext() { ++cur_; }
    int position() const { return cur_; }
    const QVariant& field(int pos) const { return at(cur_, pos); }
    const QVariant& field(const QString& name) const { return at(cur_, name); }

    // Convenience readers that never throw on null: text of a null is "",
    // number of a null or non-number is 0, yes/no is any non-zero value.
    QString text(int row, int pos) const;
    QString text(int row, const QString& name) const;
    long long integer(int row, int pos) const;
    long long integer(int row, const QString& name) const;
    double number(int row, int pos) const;
    double number(int row, const QString& name) const;
    bool yes(int row, int pos) const;
    bool yes(int row, const QString& name) const;

    const std::vector<QVariant>& row(int r) const;

private:
    QStringList names_;
    std::vector<std::vector<QVariant>> rows_;
    int cur_ = 0;
};

// The Recordset readers for a single value.
QString textOf(const QVariant& v);
long long integerOf(const QVariant& v);
double numberOf(const QVariant& v);
bool yesOf(const QVariant& v);
// Equal as a COLLATE NOCASE column compares: the case of A-Z ignored.
bool sameNoCase(const QString& a, const QString& b);

// The first failure of a file to take a write since the last clear (a
// full disk, an input/output error, a file moved or removed under its
// connection), in SQLite's words; empty when none. Callers that catch a
// DbError and go on still leave it here, so a run can stop on it.
QString storageFailure();
void clearStorageFailure();

class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

// An open database file. Obtain it through Connection::open(); the same
// canonical path yields the same object while anybody holds it.
class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    struct Options {
        bool readOnly = false;  // never writes, never changes journal mode
    };

    // Opens (or shares) the connection to an existing SQLite file.
    // Throws DbError when the file is missing or is not a database.
    static ConnectionPtr open(const QString& path);
    static ConnectionPtr open(const QString& path, Options opts);

    // True when the file starts with the SQLite header (without opening it).
    static bool looksLikeDatabase(const QString& path);

    Recordset query(const QString& sql, const Params& params = {}) const;
    // Runs a statement; returns the number of rows changed.
    int exec(const QString& sql, const Params& params = {}) const;
    // Runs several statements separated by ";" (schema scripts, fixtures).
    void execScript(const QString& script) const;
    // First field of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString& sql, const Params& params = {}) const;

    bool tableExists(const QString& table) const;

    // Write generation of a table: grows whenever a statement of this
    // connection changes the table, a transaction is rolled back, or another
    // connection (another process) commits to the file. Code that keeps rows
    // in memory re-reads them only when the generation it read them at has
    // moved. Never 0.
    quint64 generation(const QString& table) const;
    // The rowids of `table` changed since generation `since` (sorted, each
    // once; deleted rows included). False when the changes are not known
    // row by row (another process wrote, a rollback, a schema change, too
    // many changes): then the whole table must be read again.
    bool changedRows(const QString& table, quint64 since, std::vector<qint64>* rowids) const;
    QString path() const { return path_; }
    QString connectionName() const { return name_; }

    // Nested transactions: implemented with savepoints.
    void beginSavepoint();
    void releaseSavepoint();
    void rollbackSavepoint();
    int transactionDepth() const { return depth_; }

    // Forgets every shared connection (tests that delete files between cases).
    static int openCount();

private:
    Connection(QString path, QString name);
    // Statements are prepared once per SQL text and kept: the simulation
    // runs the same few statements every tick.
    struct StatementCache;
    StatementCache& cache() const;
    void touchAll() const;
    // A transaction control statement (savepoints).
    void control(const QString& sql) const;
    QString path_;
    QString name_;
    mutable std::unique_ptr<StatementCache> cache_;
    int depth_ = 0;
    bool readOnly_ = false;
};

// RAII transaction on one connection: commits on commit(), rolls back when
// it goes out of scope without commit (an exception, an early return).
class Transaction {
public:
    explicit Transaction(const ConnectionPtr& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    ConnectionPtr conn_;
    bool done_ = false;
};

// Builds a file from a schema or fixture script (a fresh file; an existing
// one is replaced).
void createDatabaseFromScript(const QString& path, const QString& script);

}  // namespace orv::db
