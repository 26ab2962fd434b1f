// Timetable (circolazione) and train master data (generalita_treni).

#include "CheckContext.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace orvanta::check {

namespace {

// One circolazione row of a train. row gives the report key; arrival and departure are empty when
// the cell is null or blank.
struct Stop {
    int row = 0;
    QString station;
    std::optional<long long> arrival;
    std::optional<long long> departure;
};

// Times are seconds since the Unix epoch, shown in UTC so the text does not depend on the
// machine's time zone.
QString timeText(long long t) {
    return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString stopKey(const Context& c, int row) {
    return QStringLiteral("Numero=%1 Stazione=%2")
        .arg(c.circolazione.text(row, "Numero"), c.circolazione.text(row, "Stazione"));
}

// Accepts exactly four digits, day first, with the day from 1 to 31 and the month from 1 to 12.
bool validDate(const QString& ddmm) {
    static const QRegularExpression re(QStringLiteral("^(\\d\\d)(\\d\\d)$"));
    const auto m = re.match(ddmm);
    if (!m.hasMatch()) return false;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// Accepted forms are one digit 0..6, "eF", 'e' followed by a ddmm date, or a bare ddmm date. "7"
// fails as a weekday, and "e1" fails because "1" is not four digits.
bool validDayToken(const QString& t) {
    if (t.size() == 1) return t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('6');
    if (t == QLatin1String("eF")) return true;
    if (t.startsWith(QLatin1Char('e'))) return validDate(t.mid(1));
    return validDate(t);
}

void checkDays(Context& c, int row, const QString& key) {
    const QVariant v = c.generalita.value(row, "Giorni");
    // A null cell and an empty text mean different things. Null gets a warning; an empty text is
    // accepted without a report.
    if (v.isNull()) {
        c.report.warning("generalita_treni", key, "Giorni",
                         QStringLiteral("no days of operation are given (null), so the train never runs; an "
                                        "extraordinary train needs an empty text"));
        return;
    }
    const QString days = v.toString();
    // " Fes " is accepted only in exactly this spelling, with one blank on each side.
    if (days.isEmpty() || days == QLatin1String(" Fes ")) return;
    if (!days.startsWith(QLatin1Char(' ')) || !days.endsWith(QLatin1Char(' ')))
        c.report.warning("generalita_treni", key, "Giorni",
                         QStringLiteral("%1 must begin and end with a blank: a day token is only found with a blank "
                                        "on each side")
                             .arg(quoted(days)));
    // Tokens are still checked when the surrounding blanks are missing.
    for (const QString& token : words(days)) {
        if (!validDayToken(token))
            c.report.warning(
                "generalita_treni", key, "Giorni",
                QStringLiteral("%1 is not a day token (a weekday 0..6, a date ddmm, eF, or e and a date ddmm)")
                    .arg(quoted(token)));
    }
}

// Returns every whole train number seen, including out-of-range ones, so the timetable
// cross-checks can still match them.
QSet<long long> checkTrains(Context& c) {
    QSet<long long> trains;
    int moving = 0;
    for (int r = 0; r < c.generalita.rowCount(); ++r) {
        const QString key = QStringLiteral("Numero=%1").arg(c.generalita.text(r, "Numero"));
        const auto n = toInteger(c.generalita.value(r, "Numero"));
        if (!n) {
            c.report.error("generalita_treni", key, "Numero", QStringLiteral("the train number is not a whole number"));
            continue;
        }
        if (*n <= 0 || *n > kMaxTrainNumber)
            c.report.error("generalita_treni", key, "Numero",
                           QStringLiteral("the train number is not from 1 to %1").arg(kMaxTrainNumber));
        // The first row with a number owns it. Each later row with the same number gets this
        // error.
        if (trains.contains(*n))
            c.report.error("generalita_treni", key, "Numero",
                           QStringLiteral("the train number is used by more than one row"));
        trains.insert(*n);

        const QString rank = c.generalita.text(r, "Rango").trimmed();
        if (rank != QLatin1String("A") && rank != QLatin1String("B") && rank != QLatin1String("C") &&
            rank != QLatin1String("P"))
            c.report.error("generalita_treni", key, "Rango",
                           QStringLiteral("speed rank %1 is not A, B, C or P").arg(quoted(rank)));
        checkDays(c, r, key);
        {
            const QString v = c.generalita.text(r, "Lunghezza");
            // A non-number, zero, a negative value and an over-limit length all give the same
            // message.
            if (const auto m = toInteger(v); !m || *m <= 0 || *m > kMaxTrainMetres)
                c.report.error("generalita_treni", key, "Lunghezza",
                               QStringLiteral("%1 is not a whole number of metres from 1 to %2")
                                   .arg(quoted(v))
                                   .arg(kMaxTrainMetres));
        }
        {
            // A train standing in the station is stored with 0 by the run.
            const QString v = c.generalita.text(r, "Velocita_max");
            // Only valid speeds above 0 count as moving. An invalid speed is reported and not
            // counted.
            if (const auto m = toInteger(v); !m || *m < 0 || *m > kMaxSpeedKmh)
                c.report.error(
                    "generalita_treni", key, "Velocita_max",
                    QStringLiteral("%1 is not a whole number of km/h from 0 to %2").arg(quoted(v)).arg(kMaxSpeedKmh));
            else if (m && *m > 0) ++moving;
        }
    }
    // One standing train has 0; a line where every train has 0 moves none.
    if (c.generalita.rowCount() > 0 && moving == 0)
        c.report.error("generalita_treni", {}, "Velocita_max",
                       QStringLiteral("every train's speed is 0: no train would ever move"));
    return trains;
}

// A null or blank cell gives nullopt, which is a legal missing time. A non-number is reported,
// sets *bad, and also gives nullopt, so the caller tells the two cases apart only through bad.
std::optional<long long> readTime(Context& c, int row, const char* column, bool* bad) {
    const QVariant v = c.circolazione.value(row, column);
    if (v.isNull() || v.toString().trimmed().isEmpty()) return std::nullopt;
    const auto t = toInteger(v);
    if (!t) {
        *bad = true;
        c.report.error("circolazione", stopKey(c, row), column,
                       QStringLiteral("%1 is not a time stamp (whole seconds)").arg(quoted(v.toString())));
    }
    return t;
}

// stops is taken by value because it is sorted here. Rows A (no arrival, departure 100), B
// (arrival 200, departure 210) and C (arrival 300, no departure) sort to A, B, C. B's arrival is
// then checked against 100 and C's against 210.
void checkRun(Context& c, long long train, QList<Stop> stops) {
    const QString key = QStringLiteral("Numero=%1").arg(train);
    if (stops.size() == 1) {
        c.report.warning("circolazione", key, {},
                         QStringLiteral("the train has only one timetable row, so it has no origin and destination"));
    }
    // The run is the rows in order of planned arrival, the origin (no
    // arrival) first.
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        // Rows without arrival go first. stable_sort keeps table order among equal keys, so
        // several origins stay in their stored order.
        if (a.arrival.has_value() != b.arrival.has_value()) return !a.arrival.has_value();
        return a.arrival.value_or(0) < b.arrival.value_or(0);
    });

    QStringList origins, destinations;
    for (const Stop& s : stops) {
        // Origins and destinations are collected before the loop, so each offending row can name
        // all of them.
        if (!s.arrival && s.departure) origins << s.station;
        if (s.arrival && !s.departure) destinations << s.station;
    }
    std::optional<long long> previous;
    QString previousStation;
    for (int i = 0; i < stops.size(); ++i) {
        const Stop& s = stops[i];
        const QString k = stopKey(c, s.row);
        if (!s.arrival && !s.departure) {
            c.report.error("circolazione", k, "Orario_arrivo",
                           QStringLiteral("the row has neither an arrival nor a departure time"));
            // A row with no times takes no part in the ordering checks, because previous is not
            // updated.
            continue;
        }
        if (!s.arrival && origins.size() > 1)
            c.report.error("circolazione", k, "Orario_arrivo",
                           QStringLiteral("the train has more than one origin (rows without arrival): %1")
                               .arg(origins.join(QStringLiteral(", "))));
        // More than one destination takes precedence. Only with a single destination does a
        // departure-less row before the end get its own error.
        if (!s.departure && destinations.size() > 1)
            c.report.error("circolazione", k, "Orario_partenza",
                           QStringLiteral("the train has more than one destination (rows without departure): %1")
                               .arg(destinations.join(QStringLiteral(", "))));
        else if (!s.departure && i + 1 < stops.size())
            c.report.error("circolazione", k, "Orario_partenza",
                           QStringLiteral("the row has no departure, but the train arrives later at %1")
                               .arg(stops[i + 1].station));
        if (s.arrival && s.departure && *s.departure < *s.arrival)
            c.report.error(
                "circolazione", k, "Orario_partenza",
                QStringLiteral("departure %1 is before arrival %2").arg(timeText(*s.departure), timeText(*s.arrival)));
        if (s.arrival && previous && *s.arrival < *previous)
            c.report.error("circolazione", k, "Orario_arrivo",
                           QStringLiteral("arrival %1 is before the departure %2 from %3: times go backwards")
                               .arg(timeText(*s.arrival), timeText(*previous), previousStation));
        // The next arrival is compared with this departure, or with this arrival when the train
        // does not depart here.
        previous = s.departure ? s.departure : s.arrival;
        previousStation = s.station;
    }
}

// The Roman numeral of a platform track as the field simulation reads it:
// a number 1..99 after the last matching suffix is taken off ("4A" -> "IV").
QString platformNumeral(const QString& binario) {
    // Every suffix is tried against the full text, and the last match in list order wins. "4NORD"
    // matches "D" and then "NORD", giving "4". "4A" gives "4", then kTens[0] plus kUnits[4] makes
    // "IV"; "12" makes "X" plus "II", that is "XII".
    static const char* const kSuffixes[] = {"A",  "B",  "C",  "D",   "E",   "T",    "NO",   "SU",
                                            "OV", "ES", "Tr", "SUD", "EST", "NORD", "OVEST"};
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    QString rest = binario;
    for (const char* suffix : kSuffixes)
        if (binario.endsWith(QLatin1String(suffix))) rest = binario.left(binario.size() - int(qstrlen(suffix)));
    // A text made only of a suffix, such as "A", is kept whole and then fails the number test.
    if (rest.isEmpty()) rest = binario;
    bool ok = false;
    const int n = rest.toInt(&ok);
    if (!ok || n < 1 || n > 99) return {};
    // n / 10 and n % 10 index the two tables, and the 1..99 range keeps both within their ten
    // entries.
    return QLatin1String(kTens[n / 10]) + QLatin1String(kUnits[n % 10]);
}

// The platform a train is given at this station is found through the
// routes to and from it (named by the track's Roman numeral): a track no
// route reaches leaves the train with nowhere to go.
void checkPlatforms(Context& c) {
    // Without routes there is nothing to match tracks against, so no platform is reported.
    if (!c.itinerari.present || c.itinerari.rowCount() == 0) return;
    QSet<QString> tracks;
    for (int r = 0; r < c.itinerari.rowCount(); ++r)
        for (const QString& part : c.itinerari.text(r, "Nome").split(QLatin1Char('-'))) tracks.insert(part.trimmed());
    for (int r = 0; r < c.circolazione.rowCount(); ++r) {
        // Only rows for this station are checked, matching the station name without regard to
        // letter case.
        if (c.circolazione.text(r, "Stazione").trimmed().compare(c.stationName, Qt::CaseInsensitive) != 0) continue;
        const QString binario = c.circolazione.text(r, "Binario").trimmed();
        if (binario.isEmpty()) continue;
        const QString roman = platformNumeral(binario);
        if (roman.isEmpty())
            c.report.error("circolazione", stopKey(c, r), "Binario",
                           QStringLiteral("the platform track %1 is not a number from 1 to 99 (and a suffix)")
                               .arg(quoted(binario)));
        else if (!tracks.contains(roman))
            c.report.error("circolazione", stopKey(c, r), "Binario",
                           QStringLiteral("the platform track %1 (%2) is not a track of the station: no route "
                                          "leads to it")
                               .arg(quoted(binario), roman));
    }
}

}  // namespace

// Needs all four line tables. Trains are checked first so the runs can be cross-checked against
// the returned train numbers.
void checkTimetable(Context& c) {
    if (!c.lineOpen) return;
    const QSet<long long> trains = checkTrains(c);

    // QMap keeps train numbers sorted, so runs are checked and reported in ascending order.
    QMap<long long, QList<Stop>> runs;
    bool callsHere = false;
    for (int r = 0; r < c.circolazione.rowCount(); ++r) {
        const auto n = toInteger(c.circolazione.value(r, "Numero"));
        if (!n) {
            c.report.error("circolazione", stopKey(c, r), "Numero",
                           QStringLiteral("the train number is not a whole number"));
            continue;
        }
        Stop s;
        s.row = r;
        s.station = c.circolazione.text(r, "Stazione").trimmed();
        // This is set before the time checks, so a row with a bad time still counts as a call
        // here.
        callsHere = callsHere || s.station.compare(c.stationName, Qt::CaseInsensitive) == 0;
        bool bad = false;
        s.arrival = readTime(c, r, "Orario_arrivo", &bad);
        s.departure = readTime(c, r, "Orario_partenza", &bad);
        // A row with a malformed time is left out of its train's run. Both times are read first,
        // so each bad cell gets its own error.
        if (bad) continue;
        runs[*n] << s;
    }
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        if (!trains.contains(it.key()))
            c.report.error("circolazione", QStringLiteral("Numero=%1").arg(it.key()), "Numero",
                           QStringLiteral("train %1 has timetable rows but no row in generalita_treni").arg(it.key()));
        checkRun(c, it.key(), it.value());
    }
    // QSet order is unspecified. Sorting makes the missing-timetable reports come out in
    // train-number order.
    QList<long long> sorted = trains.values();
    std::sort(sorted.begin(), sorted.end());
    for (long long t : sorted) {
        if (!runs.contains(t))
            c.report.error("generalita_treni", QStringLiteral("Numero=%1").arg(t), "Numero",
                           QStringLiteral("train %1 has no timetable rows in circolazione").arg(t));
    }
    checkPlatforms(c);
    // With no station name there is nothing to compare, and checkProperties has already reported
    // the missing name.
    if (!callsHere && !c.stationName.isEmpty())
        c.report.warning("circolazione", {}, "Stazione",
                         QStringLiteral("no train calls at or passes %1").arg(quoted(c.stationName)));
}

}  // namespace orvanta::check
