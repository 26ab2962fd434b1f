#pragma once
// The program's command line.

#include <QDate>
#include <QString>
#include <QTime>
#include <QStringList>
#include <optional>

namespace orv {

struct CommandLine {
    bool version = false;
    bool help = false;
    bool noSplash = false;
    QString station;       // --station FILE
    QString checkStation;  // --check-station FILE
    QString start;         // --start "YYYY-MM-DD hh:mm" or "now"
    std::optional<unsigned long long> seed;
    // A session with no window: --headless --station --start --duration
    // [--script FILE] [--report FILE] [--graph FILE] [--autoroute].
    bool headless = false;
    long long durationS = 0;              // --duration, simulated seconds
    QString script;                       // --script FILE
    QString report;                       // --report FILE
    QString graph;                        // --graph FILE (.png or .svg)
    bool autoroute = false;               // --autoroute
    bool ssi = false;                     // --ssi
    std::optional<int> faultProbability;  // --fault-probability N (0-100)
    std::optional<double> speed;          // --speed N (time acceleration of a windowed session)
    QString error;                        // non-empty when the line does not parse

    static CommandLine parse(const QStringList& args);  // args without the program name
    static QString usage();
    // --start's value; nullopt when it does not parse.
    struct Start {
        bool now;
        QDate date;
        QTime time;
    };
    static std::optional<Start> parseStart(const QString& v);
};

}  // namespace orv
