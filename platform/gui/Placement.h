#pragma once
// Where to open a small window so that it does not hide what it concerns
// or what the user is working on. Plain geometry in screen pixels.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace orv {

// Top-left corner for a window of `size` (frame included) standing beside
// `target` without covering it: on its right, else its left, else below,
// else above, tops or lefts aligned; kept inside `screen`. When no side
// has room the window goes where it covers the least of `target`.
QPoint placeBeside(const QRect& target, const QSize& size, const QRect& screen, int gap = 8);

// Top-left corner for a window of `size` in one of the four corners of
// `area` (a margin inside it), the one covering the least of `keepClear`;
// on a tie the earlier corner of: bottom right, top right, bottom left,
// top left.
QPoint placeInCorner(const QRect& area, const QSize& size, const QList<QRect>& keepClear, int margin = 8);

}  // namespace orv
