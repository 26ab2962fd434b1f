#pragma once
// A private copy of the demo station and its line, taken from the databases
// as the build made them (never the program folder's copies, which a
// session may have changed).

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace orv::test {

struct DemoCopy {
    QTemporaryDir dir;
    QString station;
    bool ok = true;  // both files copied

    // stationFile: "Roccaverde.sqlite", or "Roccaverde_Tabulatore.sqlite"
    // for the same station worked from the route keypad.
    explicit DemoCopy(const char* stationFile = "Roccaverde.sqlite") {
        const QDir built(QStringLiteral(ORVANTA_DATA_DB_DIR));
        for (const char* f : {stationFile, "Linea_Demo.sqlite"})
            ok = QFile::copy(built.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))) && ok;
        station = dir.filePath(QLatin1String(stationFile));
    }
    // A file of the given text beside the copies; its path.
    QString write(const char* name, const QString& text) const {
        QFile f(dir.filePath(QLatin1String(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return f.fileName();
    }
};

}  // namespace orv::test
