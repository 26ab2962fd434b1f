/*
 * Turns the program's argument list into a CommandLine, checking each option's value as it is read
 * and stopping at the first problem, whose text goes into error. Once every argument is read, it
 * checks how the options go together: a headless run needs a station, a start and a duration, and
 * the headless-only options are refused without it. parseStart is also called again when a
 * headless run is planned, so both places read the same start formats. usage returns the help
 * text.
 */
#include "app/CommandLine.h"

#include <QDateTime>

#include "app/Headless.h"
#include "app/RunLimits.h"

namespace orv {

// On the first error the struct is returned as it stands, holding the fields read before the bad
// argument. A caller must test error before trusting any field.
CommandLine CommandLine::parse(const QStringList& args) {
    CommandLine c;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // Takes the next argument as this option's value and moves i past it, so the value is
        // never read as an option. Example: with args {"--station"}, i+1 is 1, which is not below
        // the size 1, so error becomes "--station needs a value".
        auto value = [&](QString& out) {
            if (i + 1 >= args.size()) {
                c.error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            out = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--version")) c.version = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) c.help = true;
        else if (a == QLatin1String("--no-splash")) c.noSplash = true;
        else if (a == QLatin1String("--station")) {
            if (!value(c.station)) return c;
        } else if (a == QLatin1String("--check-station")) {
            if (!value(c.checkStation)) return c;
        } else if (a == QLatin1String("--start")) {
            if (!value(c.start)) return c;
            // The text is stored as given. Checking it here reports a bad start when the line is
            // parsed, not later when the run is planned.
            if (!parseStart(c.start)) {
                c.error = QStringLiteral("--start needs \"YYYY-MM-DD hh:mm\" or \"now\", not '%1'").arg(c.start);
                return c;
            }
        } else if (a == QLatin1String("--seed")) {
            QString s;
            if (!value(s)) return c;
            bool ok = false;
            const unsigned long long n = s.toULongLong(&ok);
            if (!ok) {
                c.error = QStringLiteral("--seed needs a whole number, not '%1'").arg(s);
                return c;
            }
            c.seed = n;
        } else if (a == QLatin1String("--speed")) {
            QString v;
            if (!value(v)) return c;
            bool ok = false;
            const double f = v.toDouble(&ok);
            // !(f > 0) also turns away a NaN, because every comparison with it is false. A factor
            // of exactly 1000 is accepted.
            if (!ok || !(f > 0) || f > 1000) {
                c.error = QStringLiteral("--speed needs a factor above 0 and up to 1000, not '%1'").arg(v);
                return c;
            }
            c.speed = f;
        } else if (a == QLatin1String("--headless")) {
            c.headless = true;
        } else if (a == QLatin1String("--autoroute")) {
            c.autoroute = true;
        } else if (a == QLatin1String("--ssi")) {
            c.ssi = true;
        } else if (a == QLatin1String("--fault-probability")) {
            QString v;
            if (!value(v)) return c;
            bool ok = false;
            const int n = v.toInt(&ok);
            // 0 is accepted and stored. Since faultProbability is an optional, 0 still counts as
            // given in the headless-only test below.
            if (!ok || n < 0 || n > 100) {
                c.error = QStringLiteral("--fault-probability needs a whole number from 0 to 100, not '%1'").arg(v);
                return c;
            }
            c.faultProbability = n;
        } else if (a == QLatin1String("--duration")) {
            QString d;
            if (!value(d)) return c;
            QString why;
            // The error message shows the limit in whole hours, taken from kMaxRunSeconds / 3600.
            const auto s = parseDuration(d, &why);
            if (!s) {
                c.error = QStringLiteral(
                              "--duration needs a duration such as 2h, 90m, 3600s, 1h30m or 3d, up to %1h, "
                              "not '%2' (%3)")
                              .arg(kMaxRunSeconds / 3600)
                              .arg(d, why);
                return c;
            }
            c.durationS = *s;
        } else if (a == QLatin1String("--script")) {
            if (!value(c.script)) return c;
        } else if (a == QLatin1String("--report")) {
            if (!value(c.report)) return c;
        } else if (a == QLatin1String("--graph")) {
            if (!value(c.graph)) return c;
            // section(-1) returns the text after the last dot, or the whole name when there is no
            // dot. That is why the dot is tested as well: a bare "png" has the extension "png" but
            // is refused. "Graph.SVG" is accepted, since the extension is lowered first.
            const QString ext = c.graph.section(QLatin1Char('.'), -1).toLower();
            if (!c.graph.contains(QLatin1Char('.')) || (ext != QLatin1String("png") && ext != QLatin1String("svg"))) {
                c.error = QStringLiteral("--graph needs a file ending in .png or .svg, not '%1'").arg(c.graph);
                return c;
            }
        } else {
            c.error = QStringLiteral("unknown option '%1'").arg(a);
            return c;
        }
    }
    // Every parse error has already returned, so error is empty here. Only the first missing
    // headless requirement is reported, and a durationS of 0 means --duration was never given.
    if (c.headless) {
        if (c.station.isEmpty()) c.error = QStringLiteral("--headless needs --station FILE");
        else if (c.start.isEmpty()) c.error = QStringLiteral("--headless needs --start \"YYYY-MM-DD hh:mm\"");
        else if (c.durationS <= 0) c.error = QStringLiteral("--headless needs --duration");
    } else if (c.error.isEmpty() && (c.durationS > 0 || !c.script.isEmpty() || !c.report.isEmpty() || c.autoroute ||
                                     !c.graph.isEmpty() || c.ssi || c.faultProbability)) {
        // --seed, --speed and --no-splash are still allowed without --headless. Any option that
        // only a headless run uses is refused, even --fault-probability 0.
        c.error = QStringLiteral(
            "--duration, --script, --report, --graph, --autoroute, --ssi and --fault-probability go with --headless");
    }
    return c;
}

std::optional<CommandLine::Start> CommandLine::parseStart(const QString& v) {
    // The value is trimmed and compared without case, so " NOW " means real time. The date and
    // time are then left empty.
    if (v.trimmed().compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) return Start{true, {}, {}};
    const QDateTime t = QDateTime::fromString(v.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
    // The format must match exactly, with a space between date and time. Years before 1902 or
    // after 2037 are refused just like text that does not parse.
    if (!t.isValid() || t.date().year() < 1902 || t.date().year() > 2037) return std::nullopt;
    return Start{false, t.date(), t.time()};
}

// The limits in this text (744h, the 2038 end) are written out by hand, not drawn from
// kMaxRunSeconds. They must be kept in step with the checks by hand.
QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: orvanta [options]\n"
        "  --station FILE        open this station file at start\n"
        "  --check-station FILE  check a station file and its line database, print the problems\n"
        "  --start WHEN          answer the initial settings with the saved values: WHEN is\n"
        "                        \"YYYY-MM-DD hh:mm\" (deferred time) or \"now\" (real time)\n"
        "  --seed N              fix the random numbers (reproducible runs)\n"
        "  --speed N             run the session N times faster than real time (0.5, 2, 10...;\n"
        "                        the Velocita menu changes it; a headless run ignores it)\n"
        "  --no-splash           start without the loading window\n"
        "  --headless            run a session with no window, in virtual time, as fast as\n"
        "                        possible (needs --station, --start and --duration)\n"
        "  --duration D          simulated time of a headless run: 2h, 90m, 3600s, 1h30m, 3d\n"
        "                        (up to 744h, ending by 2038-01-19 03:14:07; past a day the\n"
        "                        next day's trains are prepared)\n"
        "  --script FILE         timed operator actions for a headless run\n"
        "  --report FILE         write a headless run's JSON report there\n"
        "  --graph FILE          at the end of a headless run, write the train graph of the\n"
        "                        whole run there: FILE.png (image) or FILE.svg (drawing)\n"
        "  --autoroute           switch route automation on from the start (headless)\n"
        "  --ssi                 write Output.ssi every minute, as Aut-Info does (headless)\n"
        "  --fault-probability N the session's probability of disturbances (0-100) for a\n"
        "                        headless run, in place of the station's saved value\n"
        "  --version             print the version and exit\n"
        "  --help                this text\n");
}

}  // namespace orv
