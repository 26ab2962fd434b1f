#pragma once
// Which trains run on a day. A train's days of operation (generalita_treni.
// Giorni) are tokens each with a blank before and after: a weekday digit
// (0 Sunday .. 6 Saturday), a date "ddmm", "eF" (not on public holidays),
// "e" + "ddmm" (not on that date); exactly " Fes " runs on public holidays;
// an empty text marks an extraordinary train, which runs only when drawn.

#include <QDate>
#include <QString>

#include "corvel/Export.h"

namespace corvel {

struct ServiceDay {
    QString date;     // "ddmm"
    int weekday = 0;  // 0 Sunday .. 6 Saturday
    bool holiday = false;
};

// Sundays, Easter Monday and the fixed public holidays are holidays.
CORVEL_API ServiceDay serviceDay(const QDate& day);

// Whether a regular train with these days of operation runs on the day.
// Letter case does not matter; a text without the blanks never matches.
CORVEL_API bool runsOn(const QString& giorni, const ServiceDay& day);

}  // namespace corvel
