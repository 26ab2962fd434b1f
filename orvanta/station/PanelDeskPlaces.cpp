/*
 * Pure geometry for the default layout. The panel takes the area's full width and the height its
 * proportions need, capped at a share of the height when a desk is shown, and the desk takes the
 * rest below. fittedScale gives the drawing-to-pixel scale for each content box.
 */
#include "station/PanelDeskPlaces.h"

#include <algorithm>
#include <cmath>

namespace orv {

double fittedScale(QSizeF drawing, QSizeF box) {
    // Any empty or negative size gives 0 rather than dividing by zero.
    if (drawing.width() <= 0 || drawing.height() <= 0 || box.width() <= 0 || box.height() <= 0) return 0;
    return std::min(box.width() / drawing.width(), box.height() / drawing.height());
}

PanelDeskPlaces fillArea(QSize area, QSizeF panelDrawing, QSizeF deskDrawing, QSize frame, double panelShareMax) {
    PanelDeskPlaces out;
    // An area no larger than the frame, or an empty panel drawing, gives empty places and zero
    // scales.
    if (area.width() <= frame.width() || area.height() <= frame.height() || panelDrawing.isEmpty()) return out;
    const bool desk = !deskDrawing.isEmpty();
    const int contentWidth = area.width() - frame.width();
    // The panel as wide as the area: its height follows from its proportions.
    int panelHeight =
        static_cast<int>(std::ceil(contentWidth * panelDrawing.height() / panelDrawing.width())) + frame.height();
    const int most = desk ? static_cast<int>(area.height() * panelShareMax) : area.height();
    panelHeight = std::min(panelHeight, most);
    out.panel = QRect(0, 0, area.width(), panelHeight);
    out.panelScale = fittedScale(panelDrawing, QSizeF(contentWidth, panelHeight - frame.height()));
    // The desk is placed only when the remaining height exceeds the frame; otherwise out.desk
    // stays empty.
    if (desk && area.height() - panelHeight > frame.height()) {
        out.desk = QRect(0, panelHeight, area.width(), area.height() - panelHeight);
        out.deskScale = fittedScale(deskDrawing, QSizeF(contentWidth, out.desk.height() - frame.height()));
    }
    return out;
}

}  // namespace orv
