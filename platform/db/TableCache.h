#pragma once
// The rows of one table kept in memory and brought up to date from the
// connection's change log: when nothing changed a refresh reads nothing,
// a few changed rows are read by rowid (in groups), many of them or a
// change that is not known row by row (another process wrote, a rollback)
// cost one read of the table.
//
// Several parts of a session that keep the same rows share one cache
// (TableCache::shared), each through a TableReader of its own: the rows are
// read once for all, and each reader is told what changed since its own
// last look.

#include <map>
#include <memory>
#include <vector>

#include "db/Database.h"

namespace orv::db {

class TableCache {
public:
    using Row = std::vector<QVariant>;

    // `columns` as in a select list ("Numero, Stato" or "*"); the table's
    // name and the columns are the program's own text, never a value.
    TableCache(ConnectionPtr connection, QString table, QString columns);

    // The cache of `table` with `columns` on `connection` that every caller
    // asking for the same three shares while any of them holds it; a new
    // one (not read yet) when nobody does.
    static std::shared_ptr<TableCache> shared(const ConnectionPtr& connection, const QString& table,
                                              const QString& columns);

    // Brings the rows up to date; false when nothing changed since the last
    // refresh. Call it inside the transaction that then reads the rows.
    bool refresh();

    // A write of this connection to the row `rowid`, told right after it
    // ran (`before`: the table's generation just before it). When the rows
    // were up to date then and the write changed that row alone, the row
    // takes the written values (column, value as a read gives it: a
    // qlonglong for an integer, a QString for a text) and nothing is read
    // again for it; the readers and the next refresh still learn that the
    // row changed. Otherwise nothing happens here and the next refresh
    // reads what changed. A null value, or one of another kind, leaves the
    // row to be read.
    void noteWrite(quint64 before, qint64 rowid, const std::vector<std::pair<size_t, QVariant>>& values);

    // By rowid (for a table with an INTEGER PRIMARY KEY: by key, ascending).
    const std::map<qint64, Row>& rows() const { return rows_; }
    const Row* row(qint64 rowid) const;
    // The first row (rowid order) whose text columns a and b equal `va` and
    // `vb` as NOCASE columns compare; null when none. `count` (optional)
    // gets the number of such rows.
    const Row* find(size_t a, const QString& va, size_t b, const QString& vb, int* count = nullptr) const;

    // What the last refresh found: every row read again (the first
    // refresh, or changes not known row by row), or the rowids of the
    // changed rows (deleted ones included).
    bool wholeRead() const { return whole_; }
    const std::vector<qint64>& changed() const { return changed_; }

    const ConnectionPtr& connection() const { return conn_; }

    // For readers sharing the cache: a number that grows with every refresh
    // that found a change (0 before the first), and the rowids changed after
    // refresh number `since` (sorted, each once; deleted ones included).
    // False when the changes are not all known row by row (a whole read
    // came after `since`): then every row is to be taken as changed.
    quint64 serial() const { return serial_; }
    bool changedSince(quint64 since, std::vector<qint64>* rowids) const;

private:
    void readAll();
    void readRow(qint64 rowid);
    void readRows(const std::vector<qint64>& rowids);

    static constexpr size_t kGroup = 16;

    ConnectionPtr conn_;
    QString table_;
    QString selectAll_, selectOne_, selectSome_;
    quint64 generation_ = 0;  // 0: never read
    std::map<qint64, Row> rows_;
    bool whole_ = false;
    std::vector<qint64> changed_;
    std::vector<qint64> noted_;  // rows written through noteWrite since the last refresh

    // What the refreshes found, for the readers: (serial, rowid) of the
    // rows changed after the last whole read, oldest first. It stays
    // bounded as the connection remembers only so many changes of a table
    // row by row: beyond that the next refresh is a whole read, which
    // empties it.
    quint64 serial_ = 0;
    quint64 wholeSerial_ = 0;  // serial of the last whole read
    std::vector<std::pair<quint64, qint64>> log_;
};

// One reader of a shared cache: the same rows as the cache, and what
// changed since this reader's own last refresh.
class TableReader {
public:
    using Row = TableCache::Row;

    explicit TableReader(std::shared_ptr<TableCache> cache);

    // Brings the shared rows up to date; false when nothing changed since
    // this reader's last refresh. Call it inside the transaction that then
    // reads the rows.
    bool refresh();

    const std::map<qint64, Row>& rows() const { return cache_->rows(); }
    const Row* row(qint64 rowid) const { return cache_->row(rowid); }

    // What this reader's last refresh found: every row to be taken as
    // changed (the first refresh, changes not known row by row), or the
    // rowids changed since the refresh before (deleted ones included).
    bool wholeRead() const { return whole_; }
    const std::vector<qint64>& changed() const { return changed_; }

    const ConnectionPtr& connection() const { return cache_->connection(); }
    const std::shared_ptr<TableCache>& cache() const { return cache_; }

private:
    std::shared_ptr<TableCache> cache_;
    quint64 seen_ = 0;  // the cache's serial at this reader's last refresh
    bool whole_ = false;
    std::vector<qint64> changed_;
};

}  // namespace orv::db
