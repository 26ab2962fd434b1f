// orvanta-stationgen: writes a large made-up station and its line database.
//
//   orvanta-stationgen [--objects N | --rows R --cols C] [--schema DIR] FOLDER
//
// The station is a yard of parallel tracks (see SyntheticStation.h); it opens
// like a real one. --objects asks for about N panel objects (default 600);
// --rows/--cols give the yard's shape directly (rows >= 2, cols >= 8). The
// output depends only on the arguments. Prints the station file, the line
// file, the station name and the number of panel objects.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "SyntheticStation.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: orvanta-stationgen [--objects N | --rows R --cols C] [--schema DIR] FOLDER\n");
    return 2;
}

bool number(const QString& s, int min, int* out) {
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < min) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int objects = 600, rows = 0, cols = 0;
    QString schema = QStringLiteral(ORVANTA_SCHEMA_DIR), folder;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--objects") && hasValue) {
            if (!number(args[++i], 20, &objects)) return usage();
        } else if (a == QLatin1String("--rows") && hasValue) {
            if (!number(args[++i], 2, &rows)) return usage();
        } else if (a == QLatin1String("--cols") && hasValue) {
            if (!number(args[++i], 8, &cols)) return usage();
        } else if (a == QLatin1String("--schema") && hasValue) {
            schema = args[++i];
        } else if (a.startsWith(QLatin1String("--")) || !folder.isEmpty()) {
            return usage();
        } else {
            folder = a;
        }
    }
    if (folder.isEmpty() || (rows > 0) != (cols > 0)) return usage();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    try {
        const auto s = rows > 0 ? orv::test::buildSyntheticStation(folder, schema, rows, cols)
                                : orv::test::buildSyntheticStationOfSize(folder, schema, objects);
        std::printf("station: %s\nline: %s\nname: %s\nobjects: %d\n", qPrintable(s.station), qPrintable(s.line),
                    qPrintable(s.name), s.objects);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvanta-stationgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
