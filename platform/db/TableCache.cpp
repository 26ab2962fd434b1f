/*
 * Keeps one table's rows in a map keyed by rowid and refreshes it from the connection's per-table
 * generation and change list. shared() hands every caller asking for the same connection, table
 * and columns one cache. Each refresh either reads nothing, reads the changed rows by rowid, or
 * reads the whole table. noteWrite patches a row in place after this connection's own write. Each
 * refresh that finds a change bumps serial_ and appends (serial, rowid) pairs to log_, so each
 * TableReader can ask changedSince for what changed after its own last look.
 */
#include "db/TableCache.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>

namespace orv::db {

TableCache::TableCache(ConnectionPtr connection, QString table, QString columns)
    : conn_(std::move(connection)),
      table_(std::move(table)),
      selectAll_(QStringLiteral("SELECT rowid, %1 FROM %2").arg(columns, table_)),
      selectOne_(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?").arg(columns, table_)) {
    QString marks;
    // Exactly kGroup placeholders ("?, ?, …" sixteen times), so readRows always runs one statement
    // text whatever the number of rowids.
    for (size_t i = 0; i < kGroup; ++i) marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    selectSome_ = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)").arg(columns, table_, marks);
    if (!conn_) throw DbError(QStringLiteral("no connection"));
}

std::shared_ptr<TableCache> TableCache::shared(const ConnectionPtr& connection, const QString& table,
                                               const QString& columns) {
    if (!connection) throw DbError(QStringLiteral("no connection"));
    using Key = std::tuple<const Connection*, QString, QString>;
    static std::mutex lock;
    static std::map<Key, std::weak_ptr<TableCache>> caches;
    const std::lock_guard<std::mutex> hold(lock);
    // A cache holds its connection, so a live entry's connection is the
    // one at that address; expired entries go.
    for (auto it = caches.begin(); it != caches.end();) it = it->second.expired() ? caches.erase(it) : std::next(it);
    // Only the table name is lowercased, so "Linee" and "linee" share a cache, while "A, B" and
    // "A,B" as columns give two caches.
    std::weak_ptr<TableCache>& slot = caches[Key(connection.get(), table.toLower(), columns)];
    if (auto live = slot.lock()) return live;
    // A new cache has generation_ 0, so its first refresh reads the whole table.
    auto made = std::make_shared<TableCache>(connection, table, columns);
    slot = made;
    return made;
}

const TableCache::Row* TableCache::row(qint64 rowid) const {
    const auto it = rows_.find(rowid);
    return it == rows_.end() ? nullptr : &it->second;
}

const TableCache::Row* TableCache::find(size_t a, const QString& va, size_t b, const QString& vb, int* count) const {
    const Row* first = nullptr;
    int n = 0;
    for (const auto& [key, r] : rows_) {
        // A row too short for a or b, or with a null in either, never matches.
        if (a >= r.size() || b >= r.size() || r[a].isNull() || r[b].isNull()) continue;
        if (!sameNoCase(textOf(r[a]), va) || !sameNoCase(textOf(r[b]), vb)) continue;
        if (!first) first = &r;
        ++n;
        // Without `count` the first match is enough.
        if (!count) break;
    }
    if (count) *count = n;
    return first;
}

void TableCache::noteWrite(quint64 before, qint64 rowid, const std::vector<std::pair<size_t, QVariant>>& values) {
    // The patch applies only when the rows had been read and were current just before the write.
    if (generation_ == 0 || generation_ != before) return;
    std::vector<qint64> ids;
    // Any other write since generation_ makes the list differ from this one rowid, and the next
    // refresh reads instead.
    if (!conn_->changedRows(table_, generation_, &ids) || ids.size() != 1 || ids.front() != rowid) return;
    const auto it = rows_.find(rowid);
    if (it == rows_.end()) return;
    // Every value is checked before any is stored, so a rejected write leaves the row untouched.
    for (const auto& [column, value] : values) {
        const int type = value.typeId();
        if (column >= it->second.size() || (type != QMetaType::LongLong && type != QMetaType::QString) ||
            (type == QMetaType::QString && value.toString().isNull()))
            return;
    }
    for (const auto& [column, value] : values) it->second[column] = value;
    // Catching up to the current generation makes the next refresh see no change unless someone
    // else wrote.
    generation_ = conn_->generation(table_);
    noted_.push_back(rowid);
    ++serial_;
    log_.emplace_back(serial_, rowid);
}

bool TableCache::refresh() {
    const quint64 g = conn_->generation(table_);
    // Same generation: nothing to read, only the noted rows to report.
    if (g == generation_) {
        whole_ = false;
        changed_.clear();
        if (noted_.empty()) return false;
        // Only rows written through noteWrite: they are up to date already.
        changed_.swap(noted_);
        std::sort(changed_.begin(), changed_.end());
        changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
        return true;
    }
    // Not known row by row when never read, or when changedRows cannot list the changes.
    whole_ = generation_ == 0 || !conn_->changedRows(table_, generation_, &changed_);
    // The generation before reading: a write during the read is seen next time.
    generation_ = g;
    if (whole_) {
        changed_.clear();
        readAll();
    } else if (changed_.size() * 3 > rows_.size() + 30) {
        // Many rows at once (a busy tick): one read of the table costs less
        // than a statement per row.
        readAll();
    } else if (changed_.size() > 2) {
        // Example with 100 cached rows: 50 changed gives 150 > 130, one read of the table; 10
        // changed gives 30 ≤ 130 and three or more rows go here; one or two are read singly.
        readRows(changed_);
    } else {
        for (qint64 id : changed_) readRow(id);
    }
    ++serial_;
    if (whole_) {
        wholeSerial_ = serial_;
        // After a whole read the log restarts empty; readers older than wholeSerial_ are told to
        // take every row as changed.
        log_.clear();
        noted_.clear();
    } else {
        for (qint64 id : changed_) log_.emplace_back(serial_, id);
        if (!noted_.empty()) {
            // The rows written through noteWrite changed too, for whoever
            // looks at this refresh's list (the readers had them logged).
            changed_.insert(changed_.end(), noted_.begin(), noted_.end());
            noted_.clear();
            std::sort(changed_.begin(), changed_.end());
            changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
        }
    }
    return true;
}

bool TableCache::changedSince(quint64 since, std::vector<qint64>* rowids) const {
    rowids->clear();
    // Example: wholeSerial_ 5 and since 4 gives false; since 5 gives the log entries with serial
    // above 5.
    if (since < wholeSerial_) return false;
    // Newest last: walk back to the first change after `since`.
    auto first = log_.end();
    while (first != log_.begin() && std::prev(first)->first > since) --first;
    for (auto r = first; r != log_.end(); ++r) rowids->push_back(r->second);
    std::sort(rowids->begin(), rowids->end());
    rowids->erase(std::unique(rowids->begin(), rowids->end()), rowids->end());
    return true;
}

void TableCache::readRows(const std::vector<qint64>& ids) {
    // In groups of kGroup, the last group filled up with its last rowid, so
    // that one statement text serves every group.
    for (size_t at = 0; at < ids.size(); at += kGroup) {
        Params p;
        // Example with 20 rowids: the second group binds ids[16..19], then ids[19] twelve more
        // times.
        for (size_t i = 0; i < kGroup; ++i) p.push_back(ids[std::min(at + i, ids.size() - 1)]);
        const Recordset rs = conn_->query(selectSome_, p);
        std::set<qint64> found;
        for (int r = 0; r < rs.rowCount(); ++r) {
            const Row& all = rs.row(r);
            const qint64 id = all.front().toLongLong();
            found.insert(id);
            // Column 0 is the rowid; the stored row keeps only the requested columns.
            rows_[id] = Row(all.begin() + 1, all.end());
        }
        // A rowid asked for but not returned was deleted, so it leaves the map.
        for (size_t i = at; i < std::min(at + kGroup, ids.size()); ++i)
            if (!found.count(ids[i])) rows_.erase(ids[i]);
    }
}

void TableCache::readAll() {
    // Cleared first so rows deleted since the last read disappear.
    rows_.clear();
    const Recordset rs = conn_->query(selectAll_);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const Row& all = rs.row(r);
        rows_[all.front().toLongLong()] = Row(all.begin() + 1, all.end());
    }
}

void TableCache::readRow(qint64 rowid) {
    const Recordset rs = conn_->query(selectOne_, {rowid});
    if (rs.empty()) {
        rows_.erase(rowid);
        return;
    }
    const Row& all = rs.row(0);
    rows_[rowid] = Row(all.begin() + 1, all.end());
}

TableReader::TableReader(std::shared_ptr<TableCache> cache) : cache_(std::move(cache)) {
    if (!cache_) throw DbError(QStringLiteral("no table cache"));
}

bool TableReader::refresh() {
    cache_->refresh();
    // The serial can also have moved through another reader's refresh of the same cache; comparing
    // with seen_ still reports it here.
    const quint64 now = cache_->serial();
    if (now == seen_) {
        whole_ = false;
        changed_.clear();
        return false;
    }
    whole_ = !cache_->changedSince(seen_, &changed_);
    if (whole_) changed_.clear();
    seen_ = now;
    return true;
}

}  // namespace orv::db
