#pragma once
#include <QString>
#include <QTextStream>

namespace orv {

// Meaning of a file-check stage, in plain words.
QString stageMeaning(int stage);
// Checks a station file (and its line database) and writes the findings;
// returns the process exit code: 0 only for a usable, clean station, 1 for
// a station with problems, 2 for a file a session refuses to open.
int runCheckStation(const QString& path, const QString& programFolder, QTextStream& out);

}  // namespace orv
