#pragma once

#include <QString>

namespace corvel::detail {

// "ddmm" of Easter Monday of a year.
QString easterMondayOf(int year);

}  // namespace corvel::detail
