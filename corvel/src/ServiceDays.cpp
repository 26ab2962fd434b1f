// The day descriptors of the timetable initialisation and the rule that
// matches them against a train's days of operation.
#include "corvel/ServiceDays.h"

#include "Calendar.h"

namespace corvel {

ServiceDay serviceDay(const QDate& day) {
    static const char* const kFixedHolidays[] = {"0101", "0601", "2504", "0105", "0206",
                                                 "1508", "0111", "0812", "2512", "2612"};
    ServiceDay d;
    d.date = day.toString(QStringLiteral("ddMM"));
    // Sunday becomes 0, Monday 1 and Saturday 6, matching the weekday digits in giorni.
    d.weekday = day.dayOfWeek() % 7;
    d.holiday = d.weekday == 0 || d.date == detail::easterMondayOf(day.year());
    for (const char* h : kFixedHolidays)
        if (d.date == QLatin1String(h)) d.holiday = true;
    return d;
}

// giorni holds space-separated tokens: weekday digits, "ddMM" dates, "e" plus a date to exclude
// that date, and "eF" to exclude holidays. On holidays, a giorni that is exactly " Fes " also
// runs. For example, " 1 2 3 4 5 eF " on Easter Monday gives false.
bool runsOn(const QString& giorni, const ServiceDay& day) {
    auto has = [&](const QString& token) {
        return giorni.contains(QLatin1Char(' ') + token + QLatin1Char(' '), Qt::CaseInsensitive);
    };
    const bool listed = has(QString::number(day.weekday)) || has(day.date);
    const bool excludedDate = has(QLatin1Char('e') + day.date);
    if (!day.holiday) return listed && !excludedDate;
    const bool festive = giorni.compare(QLatin1String(" Fes "), Qt::CaseInsensitive) == 0;
    return (listed || festive) && !has(QStringLiteral("eF")) && !excludedDate;
}

}  // namespace corvel
