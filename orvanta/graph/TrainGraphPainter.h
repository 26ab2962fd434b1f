#pragma once
// Paints a train graph layout: into a window, an image or an SVG file.
// Everything is scaled from twips to the target; texts and lines keep a
// readable minimum size however small the target.

#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

#include "graph/TrainGraphLayout.h"

class QPainter;

namespace orv {

// Smallest text height, pixels.
constexpr double kGraphMinFontPx = 8;

void paintTrainGraph(QPainter& p, const TrainGraphLayout& g, const QRectF& target);

// The size of the picture of a layout at 100 % (15 twips a pixel).
QSize trainGraphNaturalSize(const TrainGraphLayout& g);

// Writes the picture at `size` pixels (empty: the natural size) as PNG or
// SVG, chosen by the file's extension. False with an Italian text for the
// operator when the extension is neither or the file cannot be written;
// nothing is left behind then.
bool writeTrainGraphPicture(const TrainGraphLayout& g, const QString& path, QSize size, QString* error);

// Run labels that keep clear of each other: for each label, in order, the
// index of the first of its candidate outlines (convex quadrilaterals, in
// pixels) that lies inside `bounds` and overlaps no outline chosen before;
// -1 when none does, and the label is left out.
std::vector<int> placeLabels(const std::vector<std::vector<QPolygonF>>& candidates, const QRectF& bounds);

// The run labels of a layout as a picture of `target` draws them: moved
// along their runs or left out so that none covers another; and the
// outline one of them takes there.
std::vector<GraphText> labelsAsDrawn(const TrainGraphLayout& g, const QRectF& target, bool vector = false);
QPolygonF labelOutline(const TrainGraphLayout& g, const QRectF& target, const GraphText& t);

// The picture formats by extension: "png", "svg", or empty when neither.
QString trainGraphPictureFormat(const QString& path);

}  // namespace orv
