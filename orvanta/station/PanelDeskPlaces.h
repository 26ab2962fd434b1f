#pragma once
// Where the panel and the desk go when the trainee has not placed them: the
// panel across the whole main window's area, as high as its drawing needs
// at that width, the desk below it in the rest. Plain geometry, so that the
// sizes it gives can be checked without windows.

#include <QRect>
#include <QSizeF>

namespace orv {

struct PanelDeskPlaces {
    QRect panel, desk;                     // frames in the area's coordinates; desk empty without a desk
    double panelScale = 0, deskScale = 0;  // drawing units to pixels once fitted
};

// `area`: the size of the main window's area; `panelDrawing`, `deskDrawing`:
// the drawings' sizes in their own units (an empty desk: no desk shown);
// `frame`: what a child window's borders and title take around its
// content. The panel never takes more than `panelShareMax` of the height
// when there is a desk.
PanelDeskPlaces fillArea(QSize area, QSizeF panelDrawing, QSizeF deskDrawing, QSize frame, double panelShareMax = 0.5);

// The scale at which a drawing fits a content box, keeping its proportions.
double fittedScale(QSizeF drawing, QSizeF box);

}  // namespace orv
