#pragma once
// Values as the station file writes them in the rows of the panel and the
// desk: places "top|left" and yes/no texts.

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace orv {

// "top|left" in decimal numbers; nothing when unreadable or when either
// is not a finite number within kLargestCoordinate.
constexpr double kLargestCoordinate = 1e6;
std::optional<std::pair<double, double>> parsePosition(const QString& text);
// "Vero", "True" or a non-zero number.
bool yesText(const QVariant& v);

}  // namespace orv
