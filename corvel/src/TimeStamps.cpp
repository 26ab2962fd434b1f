/*
 * Converts between calendar dates and times and a signed 32-bit count of seconds from 1970-01-01
 * UTC, and finds Easter Monday as a "DDMM" string. MkTime validates each field, turns the date
 * into a day count with daysFromCivil, adds the time of day and rejects results outside the 32-bit
 * range. UnMkTime adds the seconds back onto the UTC epoch.
 */
#include "corvel/cmdl1.h"
#include "util/Vb.h"

#include "Calendar.h"

#include <QTimeZone>
#include <limits>

using orv::VbError;

namespace corvel {

namespace {

// Days from 1 January 1970 to a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Counts the year from March so the leap day falls last. Example: 1970-01-01 gives y=1969, era
    // 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::int32_t cmdl1::MkTime(int Ore, int Minuti, int Secondi, int Giorno, int Mese, int Anno) const {
    if (Ore < 0 || Ore > 23 || Minuti < 0 || Minuti > 59 || Secondi < 0 || Secondi > 59 || Mese < 1 || Mese > 12 ||
        Anno < 1 || Anno > 9999 || Giorno < 1 || Giorno > daysInMonth(Anno, Mese))
        throw VbError(VbError::TypeMismatch, QStringLiteral("Type mismatch: %1:%2:%3 %4/%5/%6 is not a date and time")
                                                 .arg(Ore)
                                                 .arg(Minuti)
                                                 .arg(Secondi)
                                                 .arg(Giorno)
                                                 .arg(Mese)
                                                 .arg(Anno));
    const long long secs = daysFromCivil(Anno, static_cast<unsigned>(Mese), static_cast<unsigned>(Giorno)) * 86400LL +
                           Ore * 3600LL + Minuti * 60LL + Secondi;
    // Year 9999 passes the field checks but still lands here, far beyond the 32-bit range.
    if (secs < std::numeric_limits<std::int32_t>::min() || secs > std::numeric_limits<std::int32_t>::max())
        throw VbError(VbError::Overflow, QStringLiteral("Overflow: the moment is outside the time-stamp range"));
    return static_cast<std::int32_t>(secs);
}

QDateTime cmdl1::UnMkTime(std::int32_t Timestamp) const {
    // A negative Timestamp gives a moment before 1970.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), QTimeZone::utc()).addSecs(Timestamp);
}

QString cmdl1::EasterMondayDate(std::int16_t Year) const { return detail::easterMondayOf(Year); }

QString detail::easterMondayOf(int y) {
    const int g = y % 19;
    const int c = y / 100;
    const int h = (c - c / 4 - (8 * c + 13) / 25 + 19 * g + 15) % 30;
    const int i = h - (h / 28) * (1 - (h / 28) * (29 / (h + 1)) * ((21 - g) / 11));
    const int j = (y + y / 4 + i + 2 - c + c / 4) % 7;
    const int l = i - j;
    int month = 3 + (l + 40) / 44;
    // Easter Sunday plus one. Sunday 31 March gives day 32, which the check below turns into 1
    // April.
    int day = l + 28 - 31 * (month / 4) + 1;  // the Monday after
    if (day > daysInMonth(y, month)) {
        day -= daysInMonth(y, month);
        ++month;
    }
    // Day then month, each zero-padded to two digits: 1 April becomes "0104".
    return QStringLiteral("%1%2").arg(day, 2, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

}  // namespace corvel
