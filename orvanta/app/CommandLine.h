#pragma once
// The program's command line.

#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

struct CommandLine {
    bool version = false;
    bool help = false;
    bool noSplash = false;
    QString station;        // --station FILE
    QString checkStation;   // --check-station FILE
    std::optional<unsigned long long> seed;
    QString error;          // non-empty when the line does not parse

    static CommandLine parse(const QStringList& args);  // args without the program name
    static QString usage();
};

}  // namespace orv
