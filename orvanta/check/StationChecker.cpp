/*
 * Runs a full check of a station file and the line database it names, collecting every problem
 * into a CheckResult. checkStation opens the station file read-only through ReadOnlyConnection and
 * loads its six tables in openStation. Only a complete station, stage 7, goes further. The single
 * proprieta row supplies the station name and the line database entry, and openLine then finds and
 * loads the four line tables. The remaining passes run in a fixed order over the shared Context,
 * and formatReport and formatSummary turn the result into text.
 */
#include "StationChecker.h"

#include "CheckContext.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orvanta::check {

namespace {

// The station tables in the order the opening check reads them.
const char* const kStationTables[] = {"banco", "deviatoi", "enti", "finestre", "itinerari", "proprieta"};
// openLine reads these into circolazione, generalita, linea and accessi by index, so this order
// and that target list must stay in step.
const char* const kLineTables[] = {"circolazione", "generalita_treni", "linea", "accessi"};

QString uniqueConnectionName() {
    // QSqlDatabase keeps connections in a process-wide registry keyed by name, so each connection
    // needs its own name. The atomic counter keeps names distinct even when checks run on several
    // threads.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("orvanta_check_%1").arg(counter.fetchAndAddRelaxed(1));
}

// A read-only connection that is removed again when the object goes away.
class ReadOnlyConnection {
public:
    // In both branches below SQLite opens the file read-only, so the check never writes to it.
    explicit ReadOnlyConnection(const QString& path) : name_(uniqueConnectionName()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        const QString abs = QFileInfo(path).absoluteFilePath();
        // A check leaves nothing beside the file: without a -wal the file is
        // all there is and is read as immutable (no -wal or -shm created);
        // with a stale -wal (no -shm) the -shm made to read it is removed.
        if (!QFileInfo::exists(abs + QStringLiteral("-wal"))) {
            // SQLite's immutable=1 URI parameter makes it skip locking and change detection. The
            // path is turned into a fully encoded file URL so blanks and other special characters
            // survive in the URI.
            db.setDatabaseName(QUrl::fromLocalFile(abs).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            // The -shm path is remembered only when no -shm existed before, so a -shm that was
            // already there is never deleted.
            if (!QFileInfo::exists(abs + QStringLiteral("-shm"))) shmToRemove_ = abs + QStringLiteral("-shm");
        }
        // A failed open is kept as text for openStation and openLine to report. The object is
        // still built and cleaned up normally.
        opened_ = db.open();
        if (!opened_) error_ = db.lastError().text();
    }
    ~ReadOnlyConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
        // The -shm is deleted only after the connection is closed and removed.
        if (!shmToRemove_.isEmpty()) QFile::remove(shmToRemove_);
    }
    // Copying would let two objects remove the same named connection and the same -shm file.
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

    bool opened() const { return opened_; }
    QString error() const { return error_; }
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    // True when the file reads as an SQLite database (opening alone does
    // not read the file).
    bool readsAsDatabase(QString* why) const {
        // SQLite opens lazily. This query forces it to read the file, so a file that is not a
        // database fails here with SQLite's error text.
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) return true;
        *why = q.lastError().text();
        return false;
    }

    // The stored spelling of a table, or empty when the file has none.
    QString tableName(const QString& wanted, bool* view = nullptr) const {
        QSqlQuery q(db());
        // lower() on both sides makes the lookup ignore letter case, and the stored spelling is
        // returned. If several objects match, the first row returned wins.
        q.prepare(QStringLiteral(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)"));
        q.addBindValue(wanted);
        if (q.exec() && q.next()) {
            if (view) *view = q.value(1).toString() == QLatin1String("view");
            return q.value(0).toString();
        }
        return {};
    }

    // Returns a Table with present false when the table is missing or its SELECT fails. Otherwise
    // the column names come from the result record in file order, which is what checkSchema
    // compares positions against.
    Table read(const QString& wanted) const {
        Table t;
        t.name = wanted;
        const QString stored = tableName(wanted, &t.view);
        if (stored.isEmpty()) return t;
        QSqlQuery q(db());
        // Forward-only, because each row is visited once and copied into t.rows.
        q.setForwardOnly(true);
        // The name comes from sqlite_master, not from the file's data rows.
        QString quotedName = stored;
        // Doubling each double quote is SQL's escape inside a quoted identifier, so any stored
        // name forms a valid statement.
        quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        if (!q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(quotedName))) return t;
        t.present = true;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) t.columns << rec.fieldName(i);
        while (q.next()) {
            QVariantList row;
            row.reserve(rec.count());
            for (int i = 0; i < rec.count(); ++i) row << q.value(i);
            t.rows << row;
        }
        return t;
    }

private:
    QString name_;
    QString shmToRemove_;
    bool opened_ = false;
    QString error_;
};

// Finds a file whose name differs from the wanted one only in letter case.
QString caseInsensitiveMatch(const QString& path) {
    // Feeds only the "differs only in letter case" hint for a line database that the exact path
    // did not find.
    const QFileInfo fi(path);
    const QDir dir = fi.absoluteDir();
    if (!dir.exists()) return {};
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(fi.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

// Opening check of the station file; fills the station tables and returns
// the stage reached.
int openStation(Context& c) {
    // Each failure before the table loop returns stage 0, so a missing file, an unopenable file
    // and a non-database all count as not a database.
    Reporter& out = c.report;
    const QFileInfo fi(c.stationPath);
    if (!fi.exists() || !fi.isFile()) {
        out.error({}, {}, {}, QStringLiteral("station file %1 does not exist").arg(quoted(c.stationPath)));
        return 0;
    }
    ReadOnlyConnection conn(c.stationPath);
    QString why;
    if (!conn.opened()) {
        out.error({}, {}, {},
                  QStringLiteral("station file %1 cannot be opened: %2").arg(quoted(c.stationPath), conn.error()));
        return 0;
    }
    if (!conn.readsAsDatabase(&why)) {
        out.error({}, {}, {}, QStringLiteral("%1 is not a database file (%2)").arg(quoted(c.stationPath), why));
        return 0;
    }

    // The targets line up index by index with kStationTables, so the two orders must stay the
    // same.
    Table* targets[] = {&c.banco, &c.deviatoi, &c.enti, &c.finestre, &c.itinerari, &c.proprieta};
    // stage is 1 for a readable database, plus one for each table present before the first missing
    // one. With banco and deviatoi present and enti missing, stage is 3, even if the later tables
    // exist.
    int stage = 1;
    bool stillCounting = true;
    int missing = 0;
    // Every table is read even after a gap, so each missing table is reported, not only the first.
    for (int i = 0; i < 6; ++i) {
        *targets[i] = conn.read(QLatin1String(kStationTables[i]));
        if (targets[i]->present) {
            if (stillCounting) ++stage;
        } else {
            stillCounting = false;
            ++missing;
        }
    }
    // A file with none of the six tables but with a circolazione table gets one clear message
    // instead of six missing-table errors.
    if (missing == 6 && !conn.tableName(QStringLiteral("circolazione")).isEmpty()) {
        out.error({}, {}, {}, QStringLiteral("%1 is a line database, not a station file").arg(quoted(c.stationPath)));
        return stage;
    }
    for (int i = 0; i < 6; ++i) {
        if (!targets[i]->present)
            out.error(QLatin1String(kStationTables[i]), {}, {},
                      QStringLiteral("the station file has no table %1").arg(QLatin1String(kStationTables[i])));
    }
    return stage;
}

// The line database lies in the station file's folder under the name kept
// in proprieta position 4; stored names use "\" as the folder separator.
void openLine(Context& c) {
    Reporter& out = c.report;
    // Without a proprieta row there is no line database entry to read. checkProperties has already
    // reported the empty table.
    if (c.proprieta.rowCount() == 0) return;
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);
    // Position 4 is DB_linea in the proprieta spec and is read by position. The report key uses
    // stationName, so checkProperties must run before this.
    const QString stored = c.proprieta.valueAt(0, 4).toString().trimmed();
    if (stored.isEmpty()) {
        out.error("proprieta", key, "DB_linea", QStringLiteral("no line database is named"));
        return;
    }
    QString relative = stored;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
    // Leading separators are stripped so the name is joined to the station's folder instead of
    // being taken as absolute. A stored "\lines\x.db" becomes "lines/x.db" under that folder.
    c.linePath = QFileInfo(c.stationPath).absoluteDir().filePath(relative);

    // An existing folder with that name also fails isFile and is reported as missing.
    if (!QFileInfo(c.linePath).isFile()) {
        const QString near = caseInsensitiveMatch(c.linePath);
        if (!near.isEmpty())
            out.error("proprieta", key, "DB_linea",
                      QStringLiteral("line database %1 not found; %2 differs only in letter case")
                          .arg(quoted(c.linePath), quoted(QFileInfo(near).fileName())));
        else
            out.error("proprieta", key, "DB_linea",
                      QStringLiteral("line database %1 does not exist").arg(quoted(c.linePath)));
        return;
    }
    ReadOnlyConnection conn(c.linePath);
    QString why;
    // An open failure and an unreadable file give the same message, without SQLite's error text.
    if (!conn.opened() || !conn.readsAsDatabase(&why)) {
        out.error("proprieta", key, "DB_linea",
                  QStringLiteral("line database %1 is not a database file").arg(quoted(c.linePath)));
        return;
    }
    Table* targets[] = {&c.circolazione, &c.generalita, &c.linea, &c.accessi};
    bool all = true;
    // Each missing table is reported. lineOpen stays false if any table is absent, and
    // checkTimetable then does nothing.
    for (int i = 0; i < 4; ++i) {
        *targets[i] = conn.read(QLatin1String(kLineTables[i]));
        if (!targets[i]->present) {
            all = false;
            out.error(QLatin1String(kLineTables[i]), {}, {},
                      QStringLiteral("the line database %1 has no table %2")
                          .arg(quoted(c.linePath), QLatin1String(kLineTables[i])));
        }
    }
    c.lineOpen = all;
}

// Reads the proprieta row. Position 0 is Nome_stazione, taken by position like the other
// positional columns.
void checkProperties(Context& c) {
    const int n = c.proprieta.rowCount();
    if (n == 0) {
        c.report.error("proprieta", {}, {}, QStringLiteral("the table is empty; it must hold the station's one row"));
        return;
    }
    // stationName comes from the first row even when more rows follow. Later steps use it in
    // report keys and to match station names.
    c.stationName = c.proprieta.valueAt(0, 0).toString().trimmed();
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);
    if (n > 1)
        c.report.error(
            "proprieta", {}, {},
            QStringLiteral("the table has %1 rows; it must hold exactly one (only the first is read)").arg(n));
    if (c.stationName.isEmpty())
        c.report.error("proprieta", key, "Nome_stazione", QStringLiteral("the station has no name"));
}

}  // namespace

bool CheckResult::clean() const { return errorCount() == 0; }

int CheckResult::errorCount() const {
    int n = 0;
    for (const Problem& p : problems) n += p.severity == Problem::Severity::Error ? 1 : 0;
    return n;
}

// Only two severities exist, so every problem that is not an error is a warning.
int CheckResult::warningCount() const { return int(problems.size()) - errorCount(); }

CheckResult checkStation(const QString& stationPath, const QString& programFolder, const CheckOptions& options) {
    CheckResult result;
    Context c(result.problems);
    c.stationPath = QFileInfo(stationPath).absoluteFilePath();
    c.programFolder = programFolder;
    c.options = options;

    result.stage = openStation(c);
    // A stage below 7 means some station table is missing, and none of the later passes run.
    if (result.stage < 7) return result;

    checkProperties(c);
    // This runs after checkProperties because openLine's report key needs stationName.
    openLine(c);
    checkSchema(c);
    buildIndexes(c);
    checkLine(c);
    checkPanel(c);
    checkTopology(c);
    checkDesk(c);
    checkPictures(c);
    checkRoutes(c);
    checkTimetable(c);
    checkLayout(c);
    return result;
}

QString formatReport(const CheckResult& result) {
    QString out;
    for (const Problem& p : result.problems) {
        QString where = p.table;
        // Table, key and column are joined by single blanks, and empty parts are skipped. For
        // example, "enti", "ID=12" and "Posizione" give "enti ID=12 Posizione". When all three are
        // empty, only the severity precedes the message.
        if (!p.key.isEmpty()) where += (where.isEmpty() ? QString() : QStringLiteral(" ")) + p.key;
        if (!p.column.isEmpty()) where += (where.isEmpty() ? QString() : QStringLiteral(" ")) + p.column;
        out += p.severity == Problem::Severity::Error ? QStringLiteral("error: ") : QStringLiteral("warning: ");
        if (!where.isEmpty()) out += where + QStringLiteral(": ");
        out += p.message + QLatin1Char('\n');
    }
    return out;
}

QString formatSummary(const CheckResult& result) {
    const int e = result.errorCount();
    const int w = result.warningCount();
    if (e == 0 && w == 0) return QStringLiteral("no problems found");
    // For example, 1 error and 2 warnings give "1 error, 2 warnings". A zero count takes the
    // plural, as in "0 errors".
    return QStringLiteral("%1 error%2, %3 warning%4").arg(e).arg(e == 1 ? "" : "s").arg(w).arg(w == 1 ? "" : "s");
}

}  // namespace orvanta::check
