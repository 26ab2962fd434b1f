#include "util/OutputFile.h"
#include "graph/TrainGraphPainter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "graph/TrainGraphLayout.h"

namespace orv {

namespace {

constexpr double kTwipsPerPixel = 15;

QColor colourOf(VbColour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

struct Mapper {
    QRectF target;
    double sx, sy, s;     // pixels per twip across, down, and for sizes
    bool vector = false;  // the target keeps text as text (SVG)
    QPointF at(double x, double y) const { return {target.left() + x * sx, target.top() + y * sy}; }
    // A slope given in the graph's twips, in degrees on the target: a target
    // stretched more one way than the other turns it, so that a label keeps
    // lying along its line. On pixels a whole degree is as fine as the eye
    // sees, and lets the labels of one slope share their turned glyphs.
    double degrees(int tenths) const {
        const double a = tenths / 10.0 * std::numbers::pi / 180.0;
        const double d = std::atan2(std::sin(a) * sy, std::cos(a) * sx) * 180.0 / std::numbers::pi;
        return vector ? d : std::round(d);
    }
    double pen(double widthPx) const { return std::max(1.0, widthPx * kTwipsPerPixel * s); }
    double font(double twips) const { return std::max(kGraphMinFontPx, twips * s); }
};

// Consecutive lines with the same pen go out together.
void drawLines(QPainter& p, const Mapper& m, const std::vector<GraphLine>& lines) {
    std::vector<QLineF> batch;
    batch.reserve(64);
    size_t i = 0;
    while (i < lines.size()) {
        const GraphLine& first = lines[i];
        batch.clear();
        size_t j = i;
        for (; j < lines.size(); ++j) {
            const GraphLine& l = lines[j];
            if (l.colour != first.colour || l.width != first.width || l.dashed != first.dashed) break;
            batch.emplace_back(m.at(l.x1, l.y1), m.at(l.x2, l.y2));
        }
        QPen pen(colourOf(first.colour), m.pen(first.width));
        pen.setCapStyle(Qt::FlatCap);
        if (first.dashed) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        // Hairlines are drawn crisp (and several times faster); wider
        // lines are smoothed.
        p.setRenderHint(QPainter::Antialiasing, pen.widthF() > 1.5);
        p.drawLines(batch.data(), static_cast<int>(batch.size()));
        i = j;
    }
}

QFont fontOf(const Mapper& m, const GraphText& t) {
    QFont f(TrainGraphLayout::kFontFamily);
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(static_cast<int>(std::lround(m.font(t.height))));
    f.setBold(t.bold);
    return f;
}

// The outline a slanted label takes on the target at a spot.
QPolygonF outlineAt(const Mapper& m, const QFontMetricsF& fm, const QString& text, const LabelSpot& at) {
    const QRectF box(0, 0, fm.horizontalAdvance(text), fm.height());
    QTransform tr;
    tr.translate(m.at(at.x, at.y).x(), m.at(at.x, at.y).y());
    tr.rotate(-m.degrees(at.angle));
    return tr.map(QPolygonF(box));
}

// Separating axes of two convex outlines: true when some edge's normal
// parts them (touching counts as apart).
bool apart(const QPolygonF& a, const QPolygonF& b) {
    for (const QPolygonF* poly : {&a, &b}) {
        const int n = static_cast<int>(poly->size());
        for (int i = 0; i < n; ++i) {
            const QPointF e = poly->at((i + 1) % n) - poly->at(i);
            const QPointF axis(-e.y(), e.x());
            if (std::abs(axis.x()) + std::abs(axis.y()) < 1e-9) continue;  // a closing point repeated
            auto range = [&axis](const QPolygonF& p) {
                double lo = 1e300, hi = -1e300;
                for (const QPointF& q : p) {
                    const double d = q.x() * axis.x() + q.y() * axis.y();
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                return std::pair{lo, hi};
            };
            const auto [alo, ahi] = range(a);
            const auto [blo, bhi] = range(b);
            if (ahi <= blo || bhi <= alo) return true;
        }
    }
    return false;
}

void drawText(QPainter& p, const Mapper& m, const GraphText& t) {
    const QFont f = fontOf(m, t);
    p.setFont(f);
    p.setPen(colourOf(t.colour));
    const QFontMetricsF fm(f);
    QString text = t.text;
    if (t.boxWidth > 0) text = fm.elidedText(text, Qt::ElideRight, t.boxWidth * m.sx);
    QPointF at = m.at(t.x, t.y);
    if (t.anchor == GraphText::Anchor::TopCentre) at.rx() -= fm.horizontalAdvance(text) / 2;
    if (t.angle == 0) {
        p.drawText(QPointF(at.x(), at.y() + fm.ascent()), text);
        return;
    }
    p.save();
    p.translate(at);
    p.rotate(-m.degrees(t.angle));
    p.drawText(QPointF(0, fm.ascent()), text);
    p.restore();
}

}  // namespace

std::vector<int> placeLabels(const std::vector<std::vector<QPolygonF>>& candidates, const QRectF& bounds) {
    std::vector<int> chosen(candidates.size(), -1);
    std::vector<std::pair<QRectF, const QPolygonF*>> taken;
    taken.reserve(candidates.size());
    const QRectF inside = bounds.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (size_t i = 0; i < candidates.size(); ++i) {
        for (size_t c = 0; c < candidates[i].size(); ++c) {
            const QPolygonF& q = candidates[i][c];
            const QRectF r = q.boundingRect();
            if (!inside.contains(r)) continue;
            bool free = true;
            for (const auto& [tr, tq] : taken)
                if (tr.intersects(r) && !apart(*tq, q)) {
                    free = false;
                    break;
                }
            if (!free) continue;
            chosen[i] = static_cast<int>(c);
            taken.emplace_back(r, &q);
            break;
        }
    }
    return chosen;
}

namespace {

Mapper mapperFor(const TrainGraphLayout& g, const QRectF& target, bool vector) {
    Mapper m;
    m.target = target;
    m.sx = target.width() / g.width();
    m.sy = target.height() / g.height();
    m.s = std::min(m.sx, m.sy);
    m.vector = vector;
    return m;
}

QRectF plotPixels(const Mapper& m, const TrainGraphLayout& g) {
    const QRectF plot = g.plotArea();
    return QRectF(m.at(plot.left(), plot.top()), m.at(plot.right(), plot.bottom()));
}

// A label that would cover another one moves along its run, or is left
// out where no place is free.
std::vector<GraphText> placed(const Mapper& m, const TrainGraphLayout& g) {
    const auto& printed = g.printedLabels();
    std::vector<std::vector<QPolygonF>> candidates(printed.size());
    for (size_t i = 0; i < printed.size(); ++i) {
        const QFontMetricsF fm(fontOf(m, printed[i]));
        const std::vector<LabelSpot> own{{printed[i].x, printed[i].y, printed[i].angle}};
        const auto& spots = i < g.labelSpots().size() ? g.labelSpots()[i] : own;
        for (const LabelSpot& sp : spots) candidates[i].push_back(outlineAt(m, fm, printed[i].text, sp));
    }
    const std::vector<int> chosen = placeLabels(candidates, plotPixels(m, g));
    std::vector<GraphText> out;
    out.reserve(printed.size());
    for (size_t i = 0; i < printed.size(); ++i) {
        if (chosen[i] < 0) continue;
        GraphText t = printed[i];
        if (i < g.labelSpots().size()) {
            const LabelSpot& sp = g.labelSpots()[i][static_cast<size_t>(chosen[i])];
            t.x = sp.x;
            t.y = sp.y;
            t.angle = sp.angle;
        }
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace

std::vector<GraphText> labelsAsDrawn(const TrainGraphLayout& g, const QRectF& target, bool vector) {
    return placed(mapperFor(g, target, vector), g);
}

QPolygonF labelOutline(const TrainGraphLayout& g, const QRectF& target, const GraphText& t) {
    const Mapper m = mapperFor(g, target, false);
    return outlineAt(m, QFontMetricsF(fontOf(m, t)), t.text, {t.x, t.y, t.angle});
}

void paintTrainGraph(QPainter& p, const TrainGraphLayout& g, const QRectF& target) {
    const Mapper m = mapperFor(g, target, p.paintEngine() && p.paintEngine()->type() == QPaintEngine::SVG);

    p.save();
    p.fillRect(target, Qt::black);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF plot = g.plotArea();
    const QRectF plotPx(m.at(plot.left(), plot.top()), m.at(plot.right(), plot.bottom()));

    // The plot: what was printed on the background first, then the marks
    // and the runs; a run never leaves the plot.
    p.save();
    p.setClipRect(plotPx);
    // Labels of the same slope one after the other: turned glyphs are
    // kept only for a few slopes at a time.
    const std::vector<GraphText> drawn = placed(m, g);
    std::vector<const GraphText*> labels;
    labels.reserve(drawn.size());
    for (const GraphText& t : drawn) labels.push_back(&t);
    if (!m.vector)
        std::stable_sort(labels.begin(), labels.end(), [&m](const GraphText* a, const GraphText* b) {
            return m.degrees(a->angle) < m.degrees(b->angle);
        });
    for (const GraphText* t : labels) drawText(p, m, *t);
    drawLines(p, m, g.marks());
    drawLines(p, m, g.segments());
    p.restore();

    // In front: the separators, the names and the hours.
    drawLines(p, m, g.separators());
    for (const GraphText& t : g.texts()) drawText(p, m, t);
    p.restore();
}

QSize trainGraphNaturalSize(const TrainGraphLayout& g) {
    return QSize(static_cast<int>(std::ceil(g.width() / kTwipsPerPixel)),
                 static_cast<int>(std::ceil(g.height() / kTwipsPerPixel)));
}

QString trainGraphPictureFormat(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("png") || ext == QLatin1String("svg")) return ext;
    return {};
}

bool writeTrainGraphPicture(const TrainGraphLayout& g, const QString& path, QSize size, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString format = trainGraphPictureFormat(path);
    if (format.isEmpty())
        return fail(QStringLiteral("Formato del file non riconosciuto: il nome del file deve finire in .png o .svg."));
    if (size.isEmpty()) size = trainGraphNaturalSize(g);
    const QString cannot = QStringLiteral("Impossibile scrivere il file %1.").arg(QDir::toNativeSeparators(path));

    // Never through a link nor onto a device or a pipe.
    if (const QString no = outputRefusal(path); !no.isEmpty())
        return fail(cannot + QLatin1Char(' ') + no + QLatin1Char('.'));
    // Written whole or not at all.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return fail(cannot + QLatin1Char(' ') + out.errorString());
    if (format == QLatin1String("png")) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            paintTrainGraph(p, g, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        if (!image.save(&out, "PNG")) {
            out.cancelWriting();
            return fail(cannot);
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&out);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Train Graph"));
        svg.setDescription(QStringLiteral("Orvanta: grafico orario dei treni"));
        QPainter p;
        if (!p.begin(&svg)) {
            out.cancelWriting();
            return fail(cannot);
        }
        paintTrainGraph(p, g, QRectF(QPointF(0, 0), QSizeF(size)));
        p.end();
    }
    if (!out.commit()) return fail(cannot + QLatin1Char(' ') + out.errorString());
    return true;
}

}  // namespace orv
