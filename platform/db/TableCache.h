#pragma once
// The rows of one table kept in memory and brought up to date from the
// connection's change log: when nothing changed a refresh reads nothing,
// a few changed rows are read by rowid (in groups), many of them or a
// change that is not known row by row (another process wrote, a rollback)
// cost one read of the table.

#include <map>
#include <vector>

#include "db/Database.h"

namespace orv::db {

class TableCache {
public:
    using Row = std::vector<QVariant>;

    // `columns` as in a select list ("Numero, Stato" or "*"); the table's
    // name and the columns are the program's own text, never a value.
    TableCache(ConnectionPtr connection, QString table, QString columns);

    // Brings the rows up to date; false when nothing changed since the last
    // refresh. Call it inside the transaction that then reads the rows.
    bool refresh();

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

private:
    void readAll();
    void readRow(qint64 rowid);
    void readRows(const std::vector<qint64>& rowids);

    static constexpr size_t kGroup = 16;

    ConnectionPtr conn_;
    QString table_;
    QString selectAll_, selectOne_, selectSome_;
    quint64 generation_ = 0;   // 0: never read
    std::map<qint64, Row> rows_;
    bool whole_ = false;
    std::vector<qint64> changed_;
};

}  // namespace orv::db
