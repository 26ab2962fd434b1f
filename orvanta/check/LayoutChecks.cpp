// What the trainee must be able to read: a panel label drawn over a
// signal, a lamp or another label, and a desk caption drawn over another
// control or caption. The text's extent is estimated from its font size
// (the checker draws nothing): close to DejaVu Sans, the font the shipped
// stations use, and on the generous side for narrower fonts.

#include "CheckContext.h"

#include <QRectF>

#include <optional>

namespace orvanta::check {

namespace {

// Width of one character, in font pixels.
double advance(QChar ch) {
    static const QString narrow = QStringLiteral("ijlI|!.,:;'`");
    static const QString slim = QStringLiteral("frt");
    static const QString wide = QStringLiteral("mwMW%@");
    if (ch == QLatin1Char(' ')) return 0.32;
    if (narrow.contains(ch)) return 0.30;
    if (slim.contains(ch)) return 0.44;
    if (QStringLiteral("()[]{}-/").contains(ch)) return 0.40;
    if (wide.contains(ch)) return 1.0;
    if (ch.isDigit()) return 0.64;
    if (ch.isLower()) return 0.62;
    if (ch.isUpper()) return 0.74;
    return 0.84;  // + = < > and the like
}

QSizeF textSize(const QString& text, double pixelSize, bool bold) {
    double w = 0;
    for (const QChar ch : text) w += advance(ch);
    return {w * pixelSize * (bold ? 1.1 : 1.0), 1.17 * pixelSize};
}

std::optional<QPointF> topLeft(const QString& place) {
    const QStringList parts = place.split(QLatin1Char('|'));
    if (parts.size() != 2) return std::nullopt;
    const auto top = toNumber(parts[0]);
    const auto left = toNumber(parts[1]);
    if (!top || !left) return std::nullopt;
    return QPointF(*left, *top);
}

// Overlapping by more than a hair: boxes that only touch are fine.
bool overlap(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0.5 && i.height() > 0.5;
}

struct Box {
    int row;
    QRectF rect;
    QString what;
};

bool isLampOrSignal(PanelKind k) {
    switch (k) {
        case PanelKind::MainSignal:
        case PanelKind::LowSignal:
        case PanelKind::LampFailure:
        case PanelKind::CrossingSignal:
        case PanelKind::Shield:
        case PanelKind::LevelCrossing:
        case PanelKind::DirectionArrow:
        case PanelKind::OutOfService:
        case PanelKind::ApproachLamp:
        case PanelKind::TrailableIndicator:
            return true;
        default:
            return false;
    }
}

void checkPanelLabels(Context& c) {
    // Positions as the panel reads them: 2 text, 4 place, 7 font size,
    // 10 width, 11 height, 12 bold.
    QList<Box> labels, objects;
    for (int r = 0; r < c.enti.rowCount() && r < c.entiKinds.size(); ++r) {
        const PanelKind kind = c.entiKinds[r];
        const auto at = topLeft(c.enti.valueAt(r, 4).toString());
        if (!at) continue;  // reported by the panel checks
        if (kind == PanelKind::Label) {
            const QString text = c.enti.valueAt(r, 2).toString();
            const auto points = toNumber(c.enti.valueAt(r, 7));
            if (text.trimmed().isEmpty() || !points || *points <= 0) continue;
            const QSizeF size = textSize(text, *points * 4.0 / 3.0, isTrue(c.enti.valueAt(r, 12)));
            labels << Box{r, QRectF(*at, size), QStringLiteral("label %1").arg(quoted(text))};
        } else if (isLampOrSignal(kind)) {
            const auto w = toNumber(c.enti.valueAt(r, 10));
            const auto h = toNumber(c.enti.valueAt(r, 11));
            if (!w || !h || *w <= 0 || *h <= 0) continue;
            objects << Box{r, QRectF(*at, QSizeF(*w, *h)),
                           QStringLiteral("the %1 %2").arg(panelKindName(kind), entiKey(c, r))};
        }
    }
    for (int i = 0; i < labels.size(); ++i) {
        const Box& l = labels[i];
        for (int j = i + 1; j < labels.size(); ++j) {
            if (overlap(l.rect, labels[j].rect))
                c.report.warning("enti", entiKey(c, l.row), "Posizione",
                                 QStringLiteral("%1 overlaps %2 (%3): the panel shows them on top of each other")
                                     .arg(l.what, labels[j].what, entiKey(c, labels[j].row)));
        }
        for (const Box& o : objects) {
            if (overlap(l.rect, o.rect))
                c.report.warning(
                    "enti", entiKey(c, l.row), "Posizione",
                    QStringLiteral("%1 overlaps %2: the panel draws the text over it").arg(l.what, o.what));
        }
    }
}

void checkDeskCaptions(Context& c) {
    // banco by position: 4 place, 5 width, 6 height, 7 caption,
    // 10 bold, 11 font size, 12 caption place (twips; 20 twips a point).
    QList<Box> captions, controls;
    for (int r = 0; r < c.banco.rowCount(); ++r) {
        const auto at = topLeft(c.banco.valueAt(r, 4).toString());
        const auto w = toNumber(c.banco.valueAt(r, 5));
        const auto h = toNumber(c.banco.valueAt(r, 6));
        if (!at || !w || !h || *w <= 0 || *h <= 0) continue;
        const QString tipo = c.banco.valueAt(r, 1).toString().trimmed();
        const bool diagram = tipo.compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0;
        if (!diagram)
            controls << Box{r, QRectF(*at, QSizeF(*w, *h)), QStringLiteral("the control %1").arg(bancoKey(c, r))};
        const QString text = c.banco.valueAt(r, 7).toString();
        const auto points = toNumber(c.banco.valueAt(r, 11));
        if (text.trimmed().isEmpty() || !points || *points <= 0) continue;
        const auto labelAt = topLeft(c.banco.valueAt(r, 12).toString());
        const QPointF origin = labelAt ? *labelAt : QPointF(at->x(), at->y() + *h);
        // Centred on the picture's width; a longer text runs out on both sides.
        const QSizeF text15 = textSize(text, *points * 20.0 / 15.0, isTrue(c.banco.valueAt(r, 10))) * 15.0;
        const double width = std::max(*w, text15.width());
        const QRectF rect(origin.x() + (*w - width) / 2, origin.y(), width, text15.height());
        captions << Box{r, rect, QStringLiteral("caption %1").arg(quoted(text))};
    }
    for (int i = 0; i < captions.size(); ++i) {
        const Box& l = captions[i];
        for (int j = i + 1; j < captions.size(); ++j) {
            if (overlap(l.rect, captions[j].rect))
                c.report.warning("banco", bancoKey(c, l.row), "Etichetta_posizione",
                                 QStringLiteral("%1 overlaps %2 (%3): the desk shows them on top of each other")
                                     .arg(l.what, captions[j].what, bancoKey(c, captions[j].row)));
        }
        for (const Box& o : controls) {
            if (o.row != l.row && overlap(l.rect, o.rect))
                c.report.warning("banco", bancoKey(c, l.row), "Etichetta_posizione",
                                 QStringLiteral("%1 overlaps %2: the desk draws the text over it").arg(l.what, o.what));
        }
    }
}

}  // namespace

void checkLayout(Context& c) {
    if (c.enti.present) checkPanelLabels(c);
    if (c.banco.present) checkDeskCaptions(c);
}

}  // namespace orvanta::check
