#pragma once
// How far the texts of a drawing may grow before they cover each other or
// something else of the drawing: plain rectangles, so that the windows that
// enlarge small texts (the panel, the desk) stay clear and can be checked.

#include <QPointF>
#include <QRectF>
#include <vector>

namespace orv {

// For each text (its rectangle and the point it grows from), the largest
// factor up to `most`, in steps of 0.05, at which it can grow, every text
// growing alike, without coming closer than 1.5 units to another text or to an
// obstacle it does not already touch at its own size.
// `own` may give, for each text, the index of the obstacle it belongs to
// (a caption's control), which it may reach; -1 or no entry: none.
std::vector<double> roomToGrow(const std::vector<QRectF>& texts, const std::vector<QPointF>& origins,
                               const std::vector<QRectF>& obstacles, double most, const std::vector<int>& own = {});

}  // namespace orv
