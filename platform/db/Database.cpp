#include "db/Database.h"

#include <QUrl>

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDriver>
#include <sqlite3.h>
#include <QHash>
#include <QSet>
#include <optional>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace orv::db {

namespace {

std::map<QString, std::weak_ptr<Connection>>& registry() {
    static std::map<QString, std::weak_ptr<Connection>> r;
    return r;
}

int& nameCounter() {
    static int n = 0;
    return n;
}

QString canonicalKey(const QString& path) {
    QFileInfo fi(path);
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? fi.absoluteFilePath() : c;
}

QSqlDatabase handle(const QString& name) { return QSqlDatabase::database(name, false); }

QString& storageFailureText() {
    static QString text;
    return text;
}

QString errorText(const QSqlError& e, const QString& sql) {
    QString t = e.text().trimmed();
    if (t.isEmpty()) t = QStringLiteral("unknown database error");
    // SQLite's primary codes of a file that can no longer take writes:
    // READONLY (8, also the file moved or removed under it), IOERR (10),
    // FULL (13), CANTOPEN (14).
    bool number = false;
    const int code = e.nativeErrorCode().toInt(&number) & 0xff;
    if (number && (code == 8 || code == 10 || code == 13 || code == 14) && storageFailureText().isEmpty())
        storageFailureText() = t;
    if (!sql.isEmpty()) t += QStringLiteral(" [") + sql.left(200) + QStringLiteral("]");
    return t;
}

QSqlQuery run(const QString& connName, const QString& sql, const Params& params) {
    QSqlDatabase db = handle(connName);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DbError(errorText(q.lastError(), sql));
    for (const QVariant& p : params) q.addBindValue(p);
    if (!q.exec()) throw DbError(errorText(q.lastError(), sql));
    return q;
}

}  // namespace

// What a statement may write, read once from its text (which is fixed for
// a prepared statement): nothing, one table, or possibly anything.
struct WriteTarget {
    enum Kind { None, Table, Any } kind = None;
    QString table;            // lower case, for Table
    bool rowsUnseen = false;  // may remove rows without telling which (REPLACE, DELETE)
};

namespace {

// The next word or (quoted) name of `sql` from `pos`, moving `pos` past it.
QString nextToken(const QString& sql, int& pos) {
    const int n = static_cast<int>(sql.size());
    while (pos < n && sql[pos].isSpace()) ++pos;
    if (pos >= n) return {};
    const QChar open = sql[pos];
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    if (open == QLatin1Char('"') || open == QLatin1Char('`') || open == QLatin1Char('[')) {
        const int end = static_cast<int>(sql.indexOf(close, pos + 1));
        if (end < 0) return {};
        const QString t = sql.mid(pos + 1, end - pos - 1);
        pos = end + 1;
        return t;
    }
    const int start = pos;
    while (pos < n && (sql[pos].isLetterOrNumber() || sql[pos] == QLatin1Char('_'))) ++pos;
    if (pos == start) ++pos;  // a lone punctuation character
    return sql.mid(start, pos - start);
}

// The table named at `pos`, schema prefix dropped.
QString tableName(const QString& sql, int& pos) {
    QString name = nextToken(sql, pos);
    int probe = pos;
    while (probe < sql.size() && sql[probe].isSpace()) ++probe;
    if (probe < sql.size() && sql[probe] == QLatin1Char('.')) {
        pos = probe + 1;
        name = nextToken(sql, pos);
    }
    return name.toLower();
}

WriteTarget writeTarget(const QString& sql) {
    int pos = 0;
    const QString verb = nextToken(sql, pos).toUpper();
    bool replaces = verb == QLatin1String("REPLACE") || verb == QLatin1String("DELETE");
    auto one = [&](const QString& t) {
        return t.isEmpty() ? WriteTarget{WriteTarget::Any, {}, true} : WriteTarget{WriteTarget::Table, t, replaces};
    };
    auto skipConflictClause = [&] {
        int probe = pos;
        if (nextToken(sql, probe).toUpper() == QLatin1String("OR")) {
            // ROLLBACK, ABORT, REPLACE, FAIL, IGNORE
            if (nextToken(sql, probe).toUpper() == QLatin1String("REPLACE")) replaces = true;
            pos = probe;
        }
    };
    if (verb == QLatin1String("SELECT") || verb == QLatin1String("PRAGMA") || verb == QLatin1String("SAVEPOINT") ||
        verb == QLatin1String("RELEASE") || verb == QLatin1String("BEGIN") || verb == QLatin1String("COMMIT") ||
        verb == QLatin1String("END") || verb == QLatin1String("EXPLAIN") || verb == QLatin1String("VALUES"))
        return {};
    if (verb == QLatin1String("INSERT") || verb == QLatin1String("REPLACE")) {
        skipConflictClause();
        if (nextToken(sql, pos).toUpper() != QLatin1String("INTO")) return {WriteTarget::Any, {}, true};
        return one(tableName(sql, pos));
    }
    if (verb == QLatin1String("UPDATE")) {
        skipConflictClause();
        return one(tableName(sql, pos));
    }
    if (verb == QLatin1String("DELETE")) {
        if (nextToken(sql, pos).toUpper() != QLatin1String("FROM")) return {WriteTarget::Any, {}, true};
        return one(tableName(sql, pos));
    }
    // WITH ... (may write anything), schema changes, ROLLBACK, anything else.
    return {WriteTarget::Any, {}, true};
}

}  // namespace

struct Connection::StatementCache {
    static constexpr int kMaxStatements = 512;
    // Row changes remembered per table; beyond that a reader older than the
    // log reads the whole table again.
    static constexpr size_t kMaxLoggedRows = 4096;
    QSqlDatabase db;
    sqlite3* handle = nullptr;
    struct Prepared {
        QSqlQuery query;
        WriteTarget target;
    };
    std::unordered_map<QString, Prepared> statements;  // QSqlQuery moves but is not copied

    // Writes and transaction control, run on SQLite's own statements: the
    // simulation writes rows every tick, and Qt's binding costs more than
    // the write itself. Queries stay with Qt (its values are what every
    // reader expects).
    struct Direct {
        sqlite3_stmt* stmt = nullptr;
        WriteTarget target;
    };
    std::unordered_map<QString, Direct> direct;
    // Statements SQLite could not prepare alone (several statements in one
    // text, an error): these go through Qt, which reports the error.
    QSet<QString> notDirect;

    // Change log. One clock for the connection; per table the tick of its
    // last change, the tick up to which its changes are not known row by
    // row, and the rows changed after that (tick, rowid).
    struct TableLog {
        quint64 last = 0;
        quint64 wholeUntil = 0;
        std::vector<std::pair<quint64, qint64>> rows;
    };
    quint64 clock = 1;
    quint64 allChanged = 1;              // anything may have changed at this tick
    std::map<QString, TableLog> tables;  // by lower-case name; its entries stay put
    TableLog& logOf(const QString& lowerName) { return tables[lowerName]; }
    quint64 rowHooks = 0;
    // Triggers can make a write to one table change others.
    bool hasTriggers = false;
    qlonglong dataVersion = -1;

    StatementCache(QSqlDatabase d) : db(std::move(d)) {
        const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            handle = *static_cast<sqlite3* const*>(h.constData());
        if (handle) sqlite3_update_hook(handle, &StatementCache::onRowChanged, this);
        readTriggers();
    }
    ~StatementCache() {
        dropDirect();
        if (handle) sqlite3_update_hook(handle, nullptr, nullptr);
    }

    void dropDirect() {
        for (auto& [sql, d] : direct) sqlite3_finalize(d.stmt);
        direct.clear();
    }

    // The log of a table by its name as SQLite gives it; the last one asked
    // is remembered, as a tick writes one table many times in a row.
    QByteArray lastHookTable;
    TableLog* lastHookLog = nullptr;
    TableLog& hookLog(const char* table) {
        if (lastHookLog && lastHookTable == table) return *lastHookLog;
        lastHookTable = QByteArray(table);
        lastHookLog = &tables[QString::fromUtf8(table).toLower()];
        return *lastHookLog;
    }

    static void onRowChanged(void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
        auto* c = static_cast<StatementCache*>(self);
        ++c->rowHooks;
        TableLog& t = c->hookLog(table);
        t.last = ++c->clock;
        if (t.rows.size() >= kMaxLoggedRows) {
            t.wholeUntil = t.last;
            t.rows.clear();
            return;
        }
        t.rows.emplace_back(t.last, rowid);
    }

    void touchAll() { allChanged = ++clock; }
    void touchWhole(const QString& table) {
        TableLog& t = logOf(table);
        t.last = t.wholeUntil = ++clock;
        t.rows.clear();
    }

    void readTriggers() {
        QSqlQuery q(db);
        hasTriggers = q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' LIMIT 1")) && q.next();
    }

    // The prepared statement of `sql`, executed with `params`. The caller
    // reads it and calls finish().
    QSqlQuery& run(const QString& sql, const Params& params) {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            if (statements.size() >= kMaxStatements) statements.clear();
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(sql)) throw DbError(errorText(q.lastError(), sql));
            it = statements.emplace(sql, Prepared{std::move(q), writeTarget(sql)}).first;
        }
        QSqlQuery& q = it->second.query;
        const WriteTarget& target = it->second.target;
        for (int i = 0; i < static_cast<int>(params.size()); ++i) q.bindValue(i, params[static_cast<size_t>(i)]);
        const quint64 hooksBefore = rowHooks;
        if (!q.exec()) {
            const QString e = errorText(q.lastError(), sql);
            q.finish();
            // A failed statement may have changed rows before it stopped.
            if (target.kind != WriteTarget::None) touchAll();
            throw DbError(e);
        }
        afterWrite(target, q.numRowsAffected(), hooksBefore);
        return q;
    }

    void afterWrite(const WriteTarget& target, int changed, quint64 hooksBefore) {
        if (target.kind == WriteTarget::Any) {
            touchAll();
            readTriggers();
        } else if (target.kind == WriteTarget::Table && changed != 0) {
            // The row log misses rows that a REPLACE pushes out, a whole-table
            // DELETE, tables without rowid and what triggers do.
            if (hasTriggers) touchAll();
            else if (target.rowsUnseen || rowHooks == hooksBefore) touchWhole(target.table);
        }
    }

    // Binds a value as Qt's SQLite driver would; false for a kind of value
    // left to the driver.
    static bool bindDirect(sqlite3_stmt* st, int i, const QVariant& v) {
        const int type = v.userType();
        if (!v.isValid() || v.isNull() || (type == QMetaType::QString && v.toString().isNull()))
            return sqlite3_bind_null(st, i) == SQLITE_OK;
        switch (type) {
            case QMetaType::Int:
            case QMetaType::Bool:
                return sqlite3_bind_int(st, i, v.toInt()) == SQLITE_OK;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
            case QMetaType::Double:
                return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
            case QMetaType::QString: {
                const QString text = v.toString();
                return sqlite3_bind_text16(st, i, text.utf16(), static_cast<int>(text.size() * sizeof(char16_t)),
                                           SQLITE_TRANSIENT) == SQLITE_OK;
            }
            default:
                return false;
        }
    }

    // The prepared statement of `sql` for a direct run, null when it is to
    // go through Qt: not one statement, or one SQLite refuses here (Qt
    // then reports the refusal in its words).
    Direct* directOf(const QString& sql) {
        if (!handle) return nullptr;
        if (auto it = direct.find(sql); it != direct.end()) return &it->second;
        if (notDirect.contains(sql)) return nullptr;
        if (direct.size() >= static_cast<size_t>(kMaxStatements)) dropDirect();
        sqlite3_stmt* st = nullptr;
        const void* tail = nullptr;
        const int rc = sqlite3_prepare16_v3(handle, sql.utf16(), static_cast<int>(sql.size() * sizeof(char16_t)),
                                            SQLITE_PREPARE_PERSISTENT, &st, &tail);
        bool alone = rc == SQLITE_OK && st;
        if (alone && tail) {
            const auto* from = static_cast<const char16_t*>(tail);
            const auto* start = reinterpret_cast<const char16_t*>(sql.utf16());
            const QString rest = QString::fromUtf16(from, sql.size() - (from - start));
            alone = rest.trimmed().isEmpty() || rest.trimmed() == QLatin1String(";");
        }
        if (!alone) {
            sqlite3_finalize(st);
            if (notDirect.size() < 4096) notDirect.insert(sql);
            return nullptr;
        }
        return &direct.emplace(sql, Direct{st, writeTarget(sql)}).first->second;
    }

    // Runs a write or a transaction control statement on SQLite's own
    // statement: the rows changed, or nullopt when it is left to Qt.
    std::optional<int> runDirect(const QString& sql, const Params& params) {
        Direct* d = directOf(sql);
        if (!d) return std::nullopt;
        sqlite3_stmt* st = d->stmt;
        if (sqlite3_bind_parameter_count(st) != static_cast<int>(params.size())) return std::nullopt;
        for (int i = 0; i < static_cast<int>(params.size()); ++i)
            if (!bindDirect(st, i + 1, params[static_cast<size_t>(i)])) {
                sqlite3_clear_bindings(st);
                return std::nullopt;
            }
        const quint64 hooksBefore = rowHooks;
        int rc = sqlite3_step(st);
        while (rc == SQLITE_ROW) rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const int code = sqlite3_reset(st);
            const QSqlError e(QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(handle)),
                              QSqlError::ConnectionError, QString::number(code == SQLITE_OK ? rc : code));
            sqlite3_clear_bindings(st);
            // A failed statement may have changed rows before it stopped.
            if (d->target.kind != WriteTarget::None) touchAll();
            throw DbError(errorText(e, sql));
        }
        const int changed = d->target.kind == WriteTarget::None ? 0 : sqlite3_changes(handle);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        afterWrite(d->target, changed, hooksBefore);
        return changed;
    }

    // Commits of other connections to the file move its data_version. Once
    // a transaction of ours has looked, what others commit meanwhile is
    // looked at again after it ends.
    int depth = 0;
    bool lookedInTransaction = false;
    void lookOutside() {
        if (depth > 0 && lookedInTransaction) return;
        lookedInTransaction = depth > 0;
        QSqlQuery& q = run(QStringLiteral("PRAGMA data_version"), {});
        const qlonglong v = q.next() ? q.value(0).toLongLong() : -1;
        q.finish();
        if (v != dataVersion) {
            if (dataVersion != -1) touchAll();
            dataVersion = v;
        }
    }

    // The log of `table` (any letter case), null when it never changed; the
    // last name asked is remembered, as the ticks ask the same few.
    QString lastAsked;
    const TableLog* lastAskedLog = nullptr;
    const TableLog* findLog(const QString& table) {
        if (lastAskedLog && lastAsked == table) return lastAskedLog;
        const auto it = tables.find(table.toLower());
        if (it == tables.end()) return nullptr;
        lastAsked = table;
        lastAskedLog = &it->second;
        return lastAskedLog;
    }

    quint64 generation(const QString& table) {
        lookOutside();
        const TableLog* t = findLog(table);
        return t ? std::max(allChanged, t->last) : allChanged;
    }

    bool changedRows(const QString& table, quint64 since, std::vector<qint64>* rowids) {
        lookOutside();
        rowids->clear();
        if (since < allChanged) return false;
        const TableLog* t = findLog(table);
        if (!t) return true;
        if (since < t->wholeUntil) return false;
        // Newest last: walk back to the first change after `since`.
        auto first = t->rows.end();
        while (first != t->rows.begin() && std::prev(first)->first > since) --first;
        for (auto r = first; r != t->rows.end(); ++r) rowids->push_back(r->second);
        std::sort(rowids->begin(), rowids->end());
        rowids->erase(std::unique(rowids->begin(), rowids->end()), rowids->end());
        return true;
    }
};

Connection::Connection(QString path, QString name) : path_(std::move(path)), name_(std::move(name)) {}

Connection::StatementCache& Connection::cache() const {
    if (!cache_) {
        cache_ = std::make_unique<StatementCache>(handle(name_));
    }
    return *cache_;
}

// ---------------------------------------------------------------- Recordset

int Recordset::indexOf(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const std::vector<QVariant>& Recordset::row(int r) const {
    if (r < 0 || r >= rowCount()) throw DbError(QStringLiteral("no current row"));
    return rows_[static_cast<size_t>(r)];
}

const QVariant& Recordset::at(int r, int pos) const {
    const auto& rw = row(r);
    if (pos < 0 || pos >= static_cast<int>(rw.size()))
        throw DbError(QStringLiteral("no field at position %1").arg(pos));
    return rw[static_cast<size_t>(pos)];
}

const QVariant& Recordset::at(int r, const QString& name) const {
    const int i = indexOf(name);
    if (i < 0) throw DbError(QStringLiteral("no field named %1").arg(name));
    return at(r, i);
}

static QString asText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
static long long asInt(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const long long n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<long long>(d) : 0;
}
static double asNum(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}
static bool asYes(const QVariant& v) {
    if (v.isNull()) return false;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("vero"), Qt::CaseInsensitive) == 0)
        return true;
    return asNum(v) != 0;
}

QString textOf(const QVariant& v) { return asText(v); }
long long integerOf(const QVariant& v) { return asInt(v); }
double numberOf(const QVariant& v) { return asNum(v); }
bool yesOf(const QVariant& v) { return asYes(v); }

bool sameNoCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

QString Recordset::text(int r, int pos) const { return asText(at(r, pos)); }
QString Recordset::text(int r, const QString& n) const { return asText(at(r, n)); }
long long Recordset::integer(int r, int pos) const { return asInt(at(r, pos)); }
long long Recordset::integer(int r, const QString& n) const { return asInt(at(r, n)); }
double Recordset::number(int r, int pos) const { return asNum(at(r, pos)); }
double Recordset::number(int r, const QString& n) const { return asNum(at(r, n)); }
bool Recordset::yes(int r, int pos) const { return asYes(at(r, pos)); }
bool Recordset::yes(int r, const QString& n) const { return asYes(at(r, n)); }

// --------------------------------------------------------------- Connection

QString storageFailure() { return storageFailureText(); }
void clearStorageFailure() { storageFailureText().clear(); }

bool Connection::looksLikeDatabase(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(16);
    return head == QByteArray("SQLite format 3\0", 16);
}

// The -shm files that read-only connections (by name) created to read a
// stale -wal.
static std::map<QString, QString>& shmToRemove() {
    static std::map<QString, QString> files;
    return files;
}

ConnectionPtr Connection::open(const QString& path) { return open(path, Options{}); }

ConnectionPtr Connection::open(const QString& path, Options opts) {
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isFile()) throw DbError(QStringLiteral("file not found: %1").arg(path));
    if (!looksLikeDatabase(path)) throw DbError(QStringLiteral("not a database file: %1").arg(path));

    const QString key = canonicalKey(path);
    auto& reg = registry();
    // Read-only connections are private (they are short-lived checks).
    if (!opts.readOnly) {
        auto it = reg.find(key);
        if (it != reg.end()) {
            if (auto live = it->second.lock()) return live;
        }
    }

    const QString name = QStringLiteral("orv-db-%1").arg(++nameCounter());
    const bool staleWal = opts.readOnly && QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-wal")) &&
                          !QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-shm"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fi.absoluteFilePath());
        QString o = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
        if (opts.readOnly) o += QStringLiteral(";QSQLITE_OPEN_READONLY");
        // A reader of a WAL file leaves an empty -wal and a -shm behind. With
        // no -wal there is nothing but the file to read: read it as
        // immutable, which creates nothing beside it.
        if (opts.readOnly && !QFileInfo::exists(fi.absoluteFilePath() + QStringLiteral("-wal"))) {
            o += QStringLiteral(";QSQLITE_OPEN_URI");
            db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                               QStringLiteral("?immutable=1"));
        }
        db.setConnectOptions(o);
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("cannot open %1: %2").arg(path, err));
        }
    }
    ConnectionPtr c(new Connection(fi.absoluteFilePath(), name));
    c->readOnly_ = opts.readOnly;
    // A stale -wal (no -shm: nobody has the file open) makes a reader
    // create the -shm; it is removed again when this reader closes.
    if (staleWal) shmToRemove()[name] = fi.absoluteFilePath() + QStringLiteral("-shm");
    try {
        // Reading the schema proves the file is a usable database.
        run(name, QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
        if (!opts.readOnly) {
            run(name, QStringLiteral("PRAGMA journal_mode=WAL"), {});
            run(name, QStringLiteral("PRAGMA synchronous=NORMAL"), {});
        }
    } catch (const DbError&) {
        throw;  // the destructor of c closes and removes the connection
    }
    if (!opts.readOnly) reg[key] = c;
    return c;
}

Connection::~Connection() {
    cache_.reset();  // the prepared statements before the connection
    {
        QSqlDatabase db = handle(name_);
        if (db.isValid()) {
            if (depth_ > 0) db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name_);
    if (const auto it = shmToRemove().find(name_); it != shmToRemove().end()) {
        QFile::remove(it->second);
        shmToRemove().erase(it);
    }
    auto& reg = registry();
    for (auto it = reg.begin(); it != reg.end();) {
        if (it->second.expired()) it = reg.erase(it);
        else ++it;
    }
}

int Connection::openCount() {
    int n = 0;
    for (auto& [k, w] : registry())
        if (!w.expired()) ++n;
    return n;
}

Recordset Connection::query(const QString& sql, const Params& params) const {
    QSqlQuery& q = cache().run(sql, params);
    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    std::vector<std::vector<QVariant>> rows;
    while (q.next()) {
        std::vector<QVariant> r;
        r.reserve(static_cast<size_t>(rec.count()));
        for (int i = 0; i < rec.count(); ++i) r.push_back(q.value(i));
        rows.push_back(std::move(r));
    }
    q.finish();
    return Recordset(names, std::move(rows));
}

int Connection::exec(const QString& sql, const Params& params) const {
    if (const auto changed = cache().runDirect(sql, params)) return *changed;
    QSqlQuery& q = cache().run(sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

quint64 Connection::generation(const QString& table) const { return cache().generation(table); }

bool Connection::changedRows(const QString& table, quint64 since, std::vector<qint64>* rowids) const {
    return cache().changedRows(table, since, rowids);
}

void Connection::touchAll() const {
    cache().touchAll();
    cache().readTriggers();
}

void Connection::execScript(const QString& script) const {
    // Even a script that fails half-way may have written.
    struct Touch {
        const Connection* c;
        ~Touch() { c->touchAll(); }
    } after{this};
    // Split on ";" at line ends; good enough for our own schema and fixture
    // files, which never carry ";" inside a text value at a line end.
    QString stmt;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        QString line = raw;
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--"))) continue;
        stmt += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            const QString s = stmt.trimmed();
            if (s != QLatin1String(";")) run(name_, s, {});
            stmt.clear();
        }
    }
    if (!stmt.trimmed().isEmpty()) run(name_, stmt.trimmed(), {});
}

QVariant Connection::scalar(const QString& sql, const Params& params) const {
    QSqlQuery& q = cache().run(sql, params);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

bool Connection::tableExists(const QString& table) const {
    const QVariant v = scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(?)"),
        {table});
    return v.toLongLong() > 0;
}

void Connection::control(const QString& sql) const {
    if (!cache().runDirect(sql, {})) run(name_, sql, {});
}

void Connection::beginSavepoint() {
    control(QStringLiteral("SAVEPOINT orv_%1").arg(depth_ + 1));
    ++depth_;
    cache().depth = depth_;
    if (depth_ == 1) cache().lookedInTransaction = false;
}

void Connection::releaseSavepoint() {
    if (depth_ <= 0) return;
    control(QStringLiteral("RELEASE SAVEPOINT orv_%1").arg(depth_));
    --depth_;
    cache().depth = depth_;
}

void Connection::rollbackSavepoint() {
    if (depth_ <= 0) return;
    touchAll();  // what the rolled-back statements wrote is gone again
    control(QStringLiteral("ROLLBACK TO SAVEPOINT orv_%1").arg(depth_));
    control(QStringLiteral("RELEASE SAVEPOINT orv_%1").arg(depth_));
    --depth_;
    cache().depth = depth_;
}

// -------------------------------------------------------------- Transaction

Transaction::Transaction(const ConnectionPtr& c) : conn_(c) {
    if (!conn_) throw DbError(QStringLiteral("no connection"));
    conn_->beginSavepoint();
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            conn_->rollbackSavepoint();
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    if (done_) return;
    conn_->releaseSavepoint();
    done_ = true;
}

void createDatabaseFromScript(const QString& path, const QString& script) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    const QString name = QStringLiteral("orv-create-%1").arg(++nameCounter());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            const QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("cannot create %1: %2").arg(path, err));
        }
        // Make the file a database before handing it to the shared layer.
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA user_version = 0"));
        q.exec(QStringLiteral("CREATE TABLE orv_tmp(x)"));
        q.exec(QStringLiteral("DROP TABLE orv_tmp"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    ConnectionPtr c = Connection::open(path);
    Transaction t(c);
    c->execScript(script);
    t.commit();
}

}  // namespace orv::db
