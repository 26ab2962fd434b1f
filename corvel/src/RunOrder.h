#pragma once
// Small helpers shared by the timetable services.

#include <QString>
#include <QVariant>
#include <optional>

namespace corvel::detail {

// A train's run in running order: the origin (no planned arrival) first,
// whatever the database does with nulls.
inline const QString kRunOrder =
    QStringLiteral(" ORDER BY CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo, Orario_partenza");

// A time column: nullopt for a missing time.
inline std::optional<qint64> timeOf(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok) return static_cast<qint64>(d);
    return std::nullopt;
}

// Station names are compared without regard to letter case.
inline bool sameStation(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Whole minutes, rounded down (a train 30 s early is a minute early).
inline qint64 minutesDown(qint64 seconds) { return seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60); }

}  // namespace corvel::detail
