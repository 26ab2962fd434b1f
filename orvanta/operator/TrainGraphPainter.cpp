#include "util/OutputFile.h"
#include "operator/TrainGraphPainter.h"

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

#include "operator/TrainGraphLayout.h"

namespace orv {

namespace {

constexpr double kTwipsPerPixel = 15;

QColor colourOf(VbColour c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

struct Mapper {
    QRectF target;
    double sx, sy, s;   // pixels per twip across, down, and for sizes
    bool vector = false;   // the target keeps text as text (SVG)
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

void drawText(QPainter& p, const Mapper& m, const GraphText& t) {
    QFont f(TrainGraphLayout::kFontFamily);
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(static_cast<int>(std::lround(m.font(t.height))));
    f.setBold(t.bold);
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

void paintTrainGraph(QPainter& p, const TrainGraphLayout& g, const QRectF& target) {
    Mapper m;
    m.target = target;
    m.sx = target.width() / g.width();
    m.sy = target.height() / g.height();
    m.s = std::min(m.sx, m.sy);
    m.vector = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::SVG;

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
    std::vector<const GraphText*> labels;
    labels.reserve(g.printedLabels().size());
    for (const GraphText& t : g.printedLabels()) labels.push_back(&t);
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
    if (const QString no = outputRefusal(path); !no.isEmpty()) return fail(cannot + QLatin1Char(' ') + no + QLatin1Char('.'));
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
