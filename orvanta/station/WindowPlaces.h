#pragma once
// Window places kept in the station's `finestre` table, for the keepers of
// the station's windows.

#include <QWidget>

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

// The same, for a window that trusts its row only when the station has
// exactly one of that name: otherwise it stays at its design place and the
// rows are left alone.
inline WindowPlaceStore finestreStoreIfUnique(db::ConnectionPtr station, QString window) {
    auto unique = [station, window] {
        try {
            return station &&
                   station->scalar(QStringLiteral("SELECT count(*) FROM finestre WHERE Nome = ?"), {window}).toInt() ==
                       1;
        } catch (const std::exception&) {
            return false;
        }
    };
    WindowPlaceStore s = finestreStore(station, window);
    WindowPlaceStore guarded;
    guarded.read = [unique, read = s.read]() -> std::optional<QRect> {
        if (!unique()) return std::nullopt;
        return read();
    };
    guarded.write = [unique, write = s.write](const QRect& r) {
        if (unique()) write(r);
    };
    return guarded;
}

// A window whose size follows its content keeps only its position: the
// stored size is ignored, and a row without a size (no place yet) leaves
// the window where it opened.
inline WindowPlaceStore finestrePositionStore(db::ConnectionPtr station, QString window, QWidget* w) {
    WindowPlaceStore s = finestreStore(station, window);
    WindowPlaceStore positioned;
    positioned.read = [read = s.read, w]() -> std::optional<QRect> {
        const auto place = read();
        if (!place || place->width() <= 0 || place->height() <= 0) return std::nullopt;
        return QRect(place->topLeft(), w->size());
    };
    positioned.write = s.write;
    return positioned;
}

}  // namespace orv
