/*
 * Stores a dragged label's position in enti and picks the track circuit a panel click is meant
 * for; the two functions share no state.
 */
#include "panel/PanelCommands.h"

#include <algorithm>
#include <cmath>

#include "util/Vb.h"

namespace orv {

bool salvaPosizioneEtichetta(const db::ConnectionPtr& station, int numero, double top, double left) {
    try {
        // The place is written as top|left text, and a DbError becomes a false return.
        station->exec(QStringLiteral("UPDATE enti SET Posizione = ? WHERE Tipo_ente = 'etichetta' AND Numero = ?"),
                      {vb::NumText(top) + QLatin1Char('|') + vb::NumText(left), numero});
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

int cdbPiuVicino(const std::vector<std::pair<int, QRectF>>& circuits, QPointF p, double reach) {
    int best = 0;
    double bestDistance = 0;
    for (const auto& [id, r] : circuits) {
        // This is the gap outside the rectangle on each axis, 0 inside: left 10, right 20 and x 25
        // give dx 5.
        const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
        const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
        const double d = std::hypot(dx, dy);
        if (d > reach) continue;
        if (best == 0 || d < bestDistance) {
            best = id;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace orv
