#pragma once
// Colours as the old station files store them: a whole number 0x00BBGGRR.

#include <QColor>

namespace orv {

inline QColor colourFromStored(long long v) {
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

}  // namespace orv
