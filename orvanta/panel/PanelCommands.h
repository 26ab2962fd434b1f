#pragma once
// Operator actions on the panel that reach the databases.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <utility>
#include <vector>

#include "db/Database.h"

namespace orv {

// A dragged label's new place, stored at once in enti column 4.
bool salvaPosizioneEtichetta(const db::ConnectionPtr& station, int numero, double top, double left);

// The track circuit a click at `p` is meant for, among `circuits` (id and
// the place of its picture): the one under the pointer, else the nearest
// whose picture lies within `reach` of it (a thin track bar is easy to miss
// by a pixel or two). 0 when none is that near.
int cdbPiuVicino(const std::vector<std::pair<int, QRectF>>& circuits, QPointF p, double reach);

}  // namespace orv
