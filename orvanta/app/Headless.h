#pragma once
// A session with no window at all, in virtual time, as fast as the CPU
// allows: opens the station, answers the initial settings with the
// station's saved values and the given start, runs the station's logic for
// the given simulated duration, plays a script of operator actions and
// writes a JSON report.

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QTextStream;

namespace orv {

// "2h", "90m", "3600s", "1h30m", "1h30m15s": simulated seconds; nullopt
// (and the reason in *why) when the text is not a duration, is zero or is
// longer than the longest run (kMaxRunSeconds).
std::optional<std::int64_t> parseDuration(const QString& text, QString* why = nullptr);

struct HeadlessOptions {
    QString station;             // station file
    QString start;               // "YYYY-MM-DD hh:mm" or "now"
    std::int64_t durationS = 0;  // simulated seconds
    std::optional<unsigned long long> seed;
    QString script;          // optional
    QString report;          // optional: JSON file written at the end
    QString graph;           // optional: the train graph of the whole run (.png or .svg)
    bool autoroute = false;  // route automation on from the start
    // Output.ssi written every minute into the program folder, as Aut-Info
    // does in the window. Without it a run writes no export (a script can
    // still switch it on).
    bool ssi = false;
    // The session's ProbabilitaGuasti (0-100) for this run in place of the
    // station's saved value; the station file keeps its own.
    std::optional<int> probabilitaGuasti;
    // Called each time another whole day of the run has gone by (1, 2, ...),
    // between two ticks: for whoever watches a long run. Unset: nothing.
    std::function<void(int day)> onDay;
};

// Exit codes of a headless run.
// 74: an output cannot be written (a link, a device, a full disk), or a
// fault of the files (a full disk, a file removed) stopped the run.
enum HeadlessExit { kHeadlessOk = 0, kHeadlessStationRefused = 2, kHeadlessBadInput = 64, kHeadlessOutputFailed = 74 };

// Runs the session; problems go to `err`. The report (also when no file
// is asked for) is returned through *report. Its "timing" object holds the
// wall-clock figures, the only part that differs between two runs with
// the same seed and script.
int runHeadless(const HeadlessOptions& options, const QString& programFolder, QTextStream& err,
                QJsonObject* report = nullptr);

}  // namespace orv
