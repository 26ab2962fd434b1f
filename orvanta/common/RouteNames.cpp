/*
 * Converts a platform track, with any platform suffix removed, to Roman numerals and back by
 * trying every number 1..99, and pads access numbers to two digits.
 */
#include "common/RouteNames.h"

namespace orv {

namespace {

// Platform suffixes, tried in this order on the unchanged text; the last
// one that matches decides what is left.
const char* const kSuffixes[] = {"A",  "B",  "C",  "D",   "E",   "T",    "NO",   "SU",
                                 "OV", "ES", "Tr", "SUD", "EST", "NORD", "OVEST"};

const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};

}  // namespace

QString numeroRomano(const QString& binario) {
    const QString text = binario.trimmed();
    QString rest = text;
    for (const char* s : kSuffixes) {
        const QString suffix = QLatin1String(s);
        // Every suffix is tried on the full text and later matches win. For "4SUD", "D" leaves
        // "4SU", then "SUD" leaves "4".
        if (text.endsWith(suffix, Qt::CaseSensitive)) rest = text.left(text.size() - suffix.size());
    }
    // A text that is only a suffix (e.g. "A") is kept whole, so it fails toInt and yields "".
    if (rest.isEmpty()) rest = text;
    bool ok = false;
    const int n = rest.toInt(&ok);
    if (!ok || n < 1 || n > 99) return {};
    // 47 gives kTens[4] "XL" + kUnits[7] "VII" = "XLVII".
    return QLatin1String(kTens[n / 10]) + QLatin1String(kUnits[n % 10]);
}

int numeroArabo(const QString& romano) {
    if (romano.isEmpty()) return 0;
    // Any text matching no numeral from 1 to 99 exactly, including lowercase numerals, gives 0.
    for (int n = 1; n <= 99; ++n)
        if (numeroRomano(QString::number(n)) == romano) return n;
    return 0;
}

// 3 gives "03"; the width is a minimum, so 123 stays "123".
QString dueCifre(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace orv
