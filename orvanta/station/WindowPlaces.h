#pragma once
// Window places kept in the station's `finestre` table, for the keepers of
// the station's windows.

#include "db/Database.h"
#include "gui/WindowPlaceKeeper.h"
#include "session/WindowGeometry.h"

namespace orv {

inline WindowPlaceStore finestreStore(db::ConnectionPtr station, QString window) {
    WindowPlaceStore s;
    s.read = [station, window]() -> std::optional<QRect> {
        const auto place = finestreRead(station, window);
        if (!place) return std::nullopt;
        return place->pixels().toRect();
    };
    s.write = [station, window](const QRect& r) {
        if (station) finestreWrite(station, window, WindowPlace::fromPixels(QRectF(r)));
    };
    return s;
}

}  // namespace orv
