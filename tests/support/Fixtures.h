#pragma once
// Builds small station and line files from SQL text into a temporary
// folder, with the program's own schema.

#include <QString>
#include <QTemporaryDir>

namespace orv::test {

QString sourcePath(const QString& relative);  // file of the source tree
QString readText(const QString& path);

struct FixtureStation {
    QTemporaryDir dir;
    QString station;  // path of the station file
    QString line;     // path of its line file
};

// Station "tiny" (tests/fixtures/tiny_station.sql, tiny_line.sql); extra
// SQL runs after the data (to break or change something).
void buildTiny(FixtureStation& f, const QString& extraStationSql = {}, const QString& extraLineSql = {});

// Any file from schema + data scripts.
void buildFile(const QString& path, const QString& schemaFile, const QString& dataSql);

// Bytes of a file, to prove it was not changed.
QByteArray fileBytes(const QString& path);

}  // namespace orv::test
