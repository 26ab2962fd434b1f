/*
 * Reads station-file texts: a "top|left" place as two bounded finite numbers, and a yes/no value
 * accepting words or any non-zero number.
 */
#include "common/ModelText.h"

#include <cmath>

#include <QStringList>

namespace orv {

std::optional<std::pair<double, double>> parsePosition(const QString& text) {
    const QStringList p = text.split(QLatin1Char('|'));
    if (p.size() != 2) return std::nullopt;
    bool ok1 = false, ok2 = false;
    const double top = p[0].trimmed().toDouble(&ok1);
    const double left = p[1].trimmed().toDouble(&ok2);
    if (!ok1 || !ok2) return std::nullopt;
    // "nan", "inf" and 1e300 read as numbers but place nothing anywhere.
    if (!(std::abs(top) <= kLargestCoordinate) || !(std::abs(left) <= kLargestCoordinate)) return std::nullopt;
    return std::make_pair(top, left);
}

bool yesText(const QVariant& v) {
    // A null value is "no" without reading any text.
    if (v.isNull()) return false;
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("vero") || t == QLatin1String("true")) return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0.0;
}

}  // namespace orv
