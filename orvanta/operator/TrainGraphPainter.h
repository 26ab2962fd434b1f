#pragma once
// Paints a train graph layout: into a window, an image or an SVG file.
// Everything is scaled from twips to the target; texts and lines keep a
// readable minimum size however small the target.

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace orv {

class TrainGraphLayout;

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

// The picture formats by extension: "png", "svg", or empty when neither.
QString trainGraphPictureFormat(const QString& path);

}  // namespace orv
