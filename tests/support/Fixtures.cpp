/*
 * Builds test station and line database files by joining a schema script from the source tree with
 * data SQL and handing the text to db::createDatabaseFromScript. Source paths resolve against
 * ORVANTA_SOURCE_DIR. readText throws when a file cannot be read, while fileBytes returns an empty
 * array instead.
 */
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "db/Database.h"

namespace orv::test {

QString sourcePath(const QString& relative) { return QDir(QStringLiteral(ORVANTA_SOURCE_DIR)).filePath(relative); }

QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void buildFile(const QString& path, const QString& schemaFile, const QString& dataSql) {
    // The newline keeps the schema's last line from running into the first line of the data SQL.
    db::createDatabaseFromScript(path, readText(sourcePath(schemaFile)) + QLatin1Char('\n') + dataSql);
}

void buildTiny(FixtureStation& f, const QString& extraStationSql, const QString& extraLineSql) {
    f.station = f.dir.filePath(QStringLiteral("Tiny.sqlite"));
    f.line = f.dir.filePath(QStringLiteral("Tiny_linea.sqlite"));
    // Both paths are set before building, and any extra SQL runs after the fixture data, so it can
    // change or break rows already inserted.
    buildFile(
        f.station, QStringLiteral("corvel/schema/station.sql"),
        readText(sourcePath(QStringLiteral("tests/fixtures/tiny_station.sql"))) + QLatin1Char('\n') + extraStationSql);
    buildFile(f.line, QStringLiteral("corvel/schema/line.sql"),
              readText(sourcePath(QStringLiteral("tests/fixtures/tiny_line.sql"))) + QLatin1Char('\n') + extraLineSql);
}

}  // namespace orv::test
