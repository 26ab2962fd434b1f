/*
 * Picks a top-left corner for a small window from a few fixed candidates, scoring each by how much
 * area it shares with rectangles that should stay visible. placeBeside takes the first side of the
 * target that overlaps nothing, falling back to the least overlap. placeInCorner always scores all
 * four corners and keeps the lowest; earlier corners win ties.
 */
#include "gui/Placement.h"

#include <algorithm>

namespace orv {

namespace {

// Overlaps are summed one rectangle at a time. long long keeps a large width times height from
// overflowing int.
long long covered(const QRect& r, const QList<QRect>& others) {
    long long area = 0;
    for (const QRect& o : others) {
        const QRect i = r.intersected(o);
        if (!i.isEmpty()) area += static_cast<long long>(i.width()) * i.height();
    }
    return area;
}

// Moves the rectangle inside the screen, keeping its size where it can.
QPoint inside(QPoint p, const QSize& size, const QRect& screen) {
    // right()+1 is used because QRect's right edge is inclusive. The outer max wins when the
    // window is wider than the screen, which puts its left edge on the screen's left.
    p.setX(std::max(screen.left(), std::min(p.x(), screen.right() + 1 - size.width())));
    p.setY(std::max(screen.top(), std::min(p.y(), screen.bottom() + 1 - size.height())));
    return p;
}

}  // namespace

QPoint placeBeside(const QRect& target, const QSize& size, const QRect& screen, int gap) {
    const QPoint tries[] = {
        {target.right() + 1 + gap, target.top()},
        {target.left() - gap - size.width(), target.top()},
        {target.left(), target.bottom() + 1 + gap},
        {target.left(), target.top() - gap - size.height()},
    };
    QPoint best;
    long long bestCover = -1;
    for (const QPoint& t : tries) {
        const QPoint p = inside(t, size, screen);
        const long long c = covered(QRect(p, size), {target});
        if (c == 0) return p;
        if (bestCover < 0 || c < bestCover) {
            best = p;
            bestCover = c;
        }
    }
    return best;
}

QPoint placeInCorner(const QRect& area, const QSize& size, const QList<QRect>& keepClear, int margin) {
    const QRect a = area.adjusted(margin, margin, -margin, -margin);
    const QPoint corners[] = {
        {a.right() + 1 - size.width(), a.bottom() + 1 - size.height()},
        {a.right() + 1 - size.width(), a.top()},
        {a.left(), a.bottom() + 1 - size.height()},
        {a.left(), a.top()},
    };
    QPoint best = corners[0];
    long long bestCover = -1;
    for (const QPoint& c : corners) {
        const QPoint p(std::max(a.left(), c.x()), std::max(a.top(), c.y()));
        const long long cover = covered(QRect(p, size), keepClear);
        if (bestCover < 0 || cover < bestCover) {
            best = p;
            bestCover = cover;
        }
    }
    return best;
}

}  // namespace orv
