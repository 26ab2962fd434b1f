/*
 * Implements the header's conversions. Int floors. CInt, CLng and CByte round halves to even and
 * then range-check, throwing Overflow. The text forms parse through Val, which throws
 * TypeMismatch. FormatDate reads the pattern in runs of one letter, using Italian day and month
 * names.
 */
#include "util/Vb.h"

#include <cmath>
#include <limits>

namespace orv::vb {

double Int(double x) { return std::floor(x); }

static double roundHalfEven(double x) {
    // Examples: 2.5 gives 2 and 3.5 gives 4. For -2.5, f is -3 and diff is 0.5; fmod(-3, 2) is -1,
    // which is not 0, so the result is -2.
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

template <typename T>
static T roundTo(double x, const char* what) {
    // NaN is checked first because every comparison with it is false, so the range test would let
    // it through.
    if (std::isnan(x)) throw VbError(VbError::Overflow, QStringLiteral("Overflow (%1)").arg(what));
    const double r = roundHalfEven(x);
    // The range is tested after rounding. So 32767.4 becomes 32767, but 32767.5 rounds to 32768
    // and overflows CInt; -0.4 becomes 0 for CByte, but -0.6 becomes -1 and overflows.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max()))
        throw VbError(VbError::Overflow, QStringLiteral("Overflow (%1)").arg(what));
    return static_cast<T>(r);
}

std::int16_t CInt(double x) { return roundTo<std::int16_t>(x, "CInt"); }
std::int32_t CLng(double x) { return roundTo<std::int32_t>(x, "CLng"); }
std::uint8_t CByte(double x) { return roundTo<std::uint8_t>(x, "CByte"); }

bool IsNumeric(const QString& s) {
    bool ok = false;
    s.trimmed().toDouble(&ok);
    // Blank or whitespace-only text is never numeric.
    return ok && !s.trimmed().isEmpty();
}

double Val(const QString& s) {
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    // The message quotes the text as given, before trimming.
    if (!ok) throw VbError(VbError::TypeMismatch, QStringLiteral("Type mismatch: '%1'").arg(s));
    return d;
}

std::int16_t CIntText(const QString& s) { return CInt(Val(s)); }
std::int32_t CLngText(const QString& s) { return CLng(Val(s)); }
std::uint8_t CByteText(const QString& s) { return CByte(Val(s)); }

QStringList Split(const QString& text, const QString& sep) {
    // An empty text gives no pieces, not one empty piece. An empty separator gives the whole text
    // as one piece. "a,,b" split on "," gives "a", "", "b".
    if (text.isEmpty()) return {};
    if (sep.isEmpty()) return {text};
    return text.split(sep, Qt::KeepEmptyParts);
}

QString NumText(double x) {
    // Whole values under 1e15 print as integers, so 3.0 gives "3". Other values are written with
    // 10 decimals and then trimmed: 2.5 gives "2.5000000000", then "2.5".
    if (x == std::floor(x) && std::fabs(x) < 1e15) return QString::number(static_cast<long long>(x));
    QString s = QString::number(x, 'f', 10);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// Indexed by dayOfWeek() - 1 (Monday is 1) and by month() - 1.
static const char* const kGiorni[] = {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"};
static const char* const kMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                    "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

QString FormatDate(const QDateTime& t, const QString& pattern) {
    const QDate d = t.date();
    const QTime tm = t.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    int i = 0;
    const int n = pattern.size();
    // Counts how many times the letter at i repeats. That count k also moves i forward past the
    // whole run.
    auto run = [&](QChar c) {
        int k = 0;
        while (i + k < n && pattern[i + k] == c) ++k;
        return k;
    };
    while (i < n) {
        const QChar c = pattern[i];
        int k = 1;
        if (c == QLatin1Char('d')) {
            k = run(c);
            // Four or more "d" give the full day name, three give its first three letters ("lun"),
            // two give a zero-padded day, one gives the plain day.
            if (k >= 4) out += QString::fromUtf8(kGiorni[d.dayOfWeek() - 1]);
            else if (k == 3) out += QString::fromUtf8(kGiorni[d.dayOfWeek() - 1]).left(3);
            else if (k == 2) out += two(d.day());
            else out += QString::number(d.day());
        } else if (c == QLatin1Char('m')) {
            k = run(c);
            if (k >= 4) out += QString::fromUtf8(kMesi[d.month() - 1]);
            else if (k == 3) out += QString::fromUtf8(kMesi[d.month() - 1]).left(3);
            else if (k == 2) out += two(d.month());
            else out += QString::number(d.month());
        } else if (c == QLatin1Char('y')) {
            k = run(c);
            // Anything shorter than four "y", a single "y" included, gives the last two digits of
            // the year.
            out += k >= 4 ? QString::number(d.year()) : two(d.year() % 100);
        } else if (c == QLatin1Char('h')) {
            k = run(c);
            out += k >= 2 ? two(tm.hour()) : QString::number(tm.hour());
        } else if (c == QLatin1Char('n')) {
            k = run(c);
            out += k >= 2 ? two(tm.minute()) : QString::number(tm.minute());
        } else if (c == QLatin1Char('s')) {
            k = run(c);
            out += k >= 2 ? two(tm.second()) : QString::number(tm.second());
        } else {
            // Any other character, spaces and separators included, is copied as it is. Minutes use
            // "n", because "m" always means the month.
            out += c;
        }
        i += k;
    }
    return out;
}

}  // namespace orv::vb
