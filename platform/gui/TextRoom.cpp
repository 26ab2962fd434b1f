/*
 * Finds, in steps of 0.05, how far each text rectangle can scale about its own origin before it
 * meets another text or an obstacle. Every text is tested at the same factor.
 */
#include "gui/TextRoom.h"

namespace orv {

namespace {
constexpr double kGap = 1.5;
// The offset from o and the size are both scaled by g, so o stays fixed. For example, r at (10,10)
// sized 4x2 with o=(10,11) and g=1.5 gives (10,9.5) sized 6x3.
QRectF grown(const QRectF& r, QPointF o, double g) { return QRectF(o + (r.topLeft() - o) * g, r.size() * g); }
bool covers(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    // Overlaps thinner than half a unit don't count, so rectangles that merely share an edge are
    // apart.
    return i.width() > 0.5 && i.height() > 0.5;
}
}  // namespace

std::vector<double> roomToGrow(const std::vector<QRectF>& texts, const std::vector<QPointF>& origins,
                               const std::vector<QRectF>& obstacles, double most, const std::vector<int>& own) {
    const size_t n = texts.size();
    std::vector<double> room(n, 1.0);
    std::vector<bool> stopped(n, false);
    // The 1e-9 keeps the step equal to most despite rounding. A text stops at its first blocked
    // factor and keeps the last free one. Texts and obstacles it already overlaps at its own size
    // are ignored.
    for (int step = 1; 1 + 0.05 * step <= most + 1e-9; ++step) {
        const double g = 1 + 0.05 * step;
        for (size_t i = 0; i < n; ++i) {
            if (stopped[i]) continue;
            // A grown text keeps a little gap from what it did not touch.
            const QRectF a = grown(texts[i], origins[i], g).adjusted(-kGap, -kGap, kGap, kGap);
            bool free = true;
            for (size_t j = 0; j < n && free; ++j)
                if (j != i && !covers(texts[i], texts[j])) free = !covers(a, grown(texts[j], origins[j], g));
            const int mine = i < own.size() ? own[i] : -1;
            for (size_t k = 0; k < obstacles.size() && free; ++k)
                if (static_cast<int>(k) != mine && !covers(texts[i], obstacles[k])) free = !covers(a, obstacles[k]);
            if (free) room[i] = g;
            else stopped[i] = true;
        }
    }
    return room;
}

}  // namespace orv
