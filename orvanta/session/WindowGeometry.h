#pragma once
// Remembered window places: one `finestre` row per window, top, left,
// width and height in twips. Reading or writing a row never fails loudly:
// a window simply opens where it would without it.

#include <QRectF>
#include <QString>
#include <optional>

#include "db/Database.h"

namespace orv {

// 15 twips are one pixel at 100 %.
constexpr double kTwipsPerPixel = 15.0;

struct WindowPlace {
    double top = 0, left = 0, width = 0, height = 0;  // twips
    QRectF pixels() const {
        return QRectF(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
    }
    static WindowPlace fromPixels(const QRectF& r) {
        return {r.top() * kTwipsPerPixel, r.left() * kTwipsPerPixel, r.width() * kTwipsPerPixel,
                r.height() * kTwipsPerPixel};
    }
};

// The stored place of a window, or nothing (no row, no connection, any error).
std::optional<WindowPlace> finestreRead(const db::ConnectionPtr& station, const QString& window);
// Stores a window's place; false when it could not (the failure is ignored
// by every caller, which is why nothing is thrown).
bool finestreWrite(const db::ConnectionPtr& station, const QString& window, const WindowPlace& place);
// The same, adding the row when the file has none of that name yet.
bool finestreWriteOrAdd(const db::ConnectionPtr& station, const QString& window, const WindowPlace& place);

}  // namespace orv
