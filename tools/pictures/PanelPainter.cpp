// Pictures of the illuminated panel: dark background, lit lines and lamps.
#include "Painters.h"

#include <QPainterPath>
#include <QRegularExpression>
#include <QtMath>

#include <set>

namespace pictures {
namespace {

// trackColour uses the first three: "O" occupied, "L" free, and any other state locked.
const QColor kTrackFree(0x5c, 0x61, 0x5e);
const QColor kTrackLocked(0xf4, 0xf4, 0xea);
const QColor kTrackOccupied(0xe8, 0x2a, 0x1c);
const QColor kTrackDim(0x3c, 0x40, 0x3e);
const QColor kLampRed(0xff, 0x30, 0x22);
const QColor kLampYellow(0xff, 0xc8, 0x1e);
const QColor kLampGreen(0x2c, 0xe8, 0x5a);
const QColor kLampWhite(0xf6, 0xf6, 0xff);
const QColor kLampDark(0x2e, 0x31, 0x30);
const QColor kHousing(0x1c, 0x1f, 0x1e);
const QColor kHousingEdge(0x6a, 0x70, 0x6c);
const QColor kMast(0x9a, 0xa0, 0x9c);

// Pen width in panel units; strokeSeg draws with flat caps so a trimmed end stops exactly at the
// trim.
constexpr qreal kTrackWidth = 4.0;
constexpr qreal kJoint = 1.5;  // half of the gap at an insulated joint

// A line segment of a track piece, with a name used to choose which parts light up.
struct Seg {
    // Endpoints in the family's panel units; paintTrack gives an endpoint lying on the box edge
    // the joint gap.
    QPointF a, b;
    int role;  // 0 common, 1 normal leg, 2 reverse leg, 10+ two-switch legs
};

// Returns the point by units from `from` toward `to`, or `from` itself when the segment is no
// longer than by. Example: (0, 8) toward (64, 8) by 1.5 gives (1.5, 8).
QPointF trimmed(QPointF from, QPointF to, qreal by) {
    QLineF l(from, to);
    if (l.length() <= by) return from;
    l.setLength(by);
    return l.p2();
}

// Trimming both joined ends by kJoint leaves a 3-unit gap between neighbouring pieces. A positive
// gapA replaces the start trim, so a leg can begin farther from its start point.
void strokeSeg(QPainter &p, QPointF a, QPointF b, const QColor &c, bool trimA, bool trimB, qreal gapA = 0) {
    QPointF a2 = trimA ? trimmed(a, b, kJoint) : a;
    QPointF b2 = trimB ? trimmed(b, a, kJoint) : b;
    if (gapA > 0) a2 = trimmed(a, b, gapA);
    QPen pen(c, kTrackWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.drawLine(a2, b2);
}

// Lamp with a soft glow when lit.
void lamp(QPainter &p, QPointF c, qreal r, const QColor &colour, bool lit) {
    // No pen for glow and face; the unlit ring sets its own pen.
    p.setPen(Qt::NoPen);
    if (lit) {
        // The glow reaches 1.6 times the radius, holding alpha 110 out to 55 % of it and fading to
        // nothing at the rim; the face is drawn over it at the full radius.
        QRadialGradient glow(c, r * 1.6);
        QColor g = colour;
        g.setAlpha(110);
        glow.setColorAt(0.55, g);
        g.setAlpha(0);
        glow.setColorAt(1.0, g);
        p.setBrush(glow);
        p.drawEllipse(c, r * 1.6, r * 1.6);
        // The face gradient is centred up and left of the lamp centre, lighter there and darker
        // toward the far edge.
        QRadialGradient face(c - QPointF(r * 0.3, r * 0.3), r);
        face.setColorAt(0, colour.lighter(150));
        face.setColorAt(0.6, colour);
        face.setColorAt(1, colour.darker(115));
        p.setBrush(face);
    } else {
        p.setBrush(kLampDark);
    }
    p.drawEllipse(c, r, r);
    if (!lit) {
        p.setPen(QPen(QColor(0x4a, 0x4e, 0x4c), 0.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r - 0.3, r - 0.3);
    }
}

// Route states such as "nB", "rB" or "01B" all fall to the last line; paintTrack detects a locked
// piece by comparing the colour returned here.
QColor trackColour(const QString &state) {
    if (state == u"O") return kTrackOccupied;
    if (state == u"L") return kTrackFree;
    return kTrackLocked;
}

// ---- track circuits -------------------------------------------------------------

void paintTrack(QPainter &p, const Family &f, const QString &state) {
    const QString n = f.name;
    const qreal W = f.width, H = f.height;
    const QColor colour = trackColour(state);
    const bool locked = colour == kTrackLocked;

    auto plain = [&](QPointF a, QPointF b) { strokeSeg(p, a, b, colour, true, true); };

    // Straight and diagonal pieces use both box edges and are trimmed at both ends.
    if (n.startsWith(u"cdbO")) {
        plain({0, 8}, {W, 8});
        return;
    }
    if (n.startsWith(u"cdbV")) {
        plain({8, 0}, {8, H});
        return;
    }
    if (n.startsWith(u"cdbDsu")) {
        plain({0, H - 8}, {W, 8});
        return;
    }
    if (n.startsWith(u"cdbDgiu")) {
        plain({0, 8}, {W, H - 8});
        return;
    }
    // Buffer stop: the stop end is not trimmed and a 3-wide bar across the track at x 3 (or W - 3)
    // closes it.
    if (n == u"cdbTsx" || n == u"cdbTdx") {
        const bool left = n.endsWith(u"sx");
        QPointF a = left ? QPointF(5, 8) : QPointF(W - 5, 8);
        QPointF b = left ? QPointF(W, 8) : QPointF(0, 8);
        strokeSeg(p, a, b, colour, false, true);
        const qreal x = left ? 3.0 : W - 3.0;
        p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(x, 2), QPointF(x, 14));
        return;
    }

    // Switch pieces: a list of segments, each with its role.
    std::vector<Seg> segs;
    bool twoSwitches = false;
    bool trimEnds[2][16] = {};
    Q_UNUSED(trimEnds);
    // Two switches on rows 8 and 40 joined by a diagonal between x 16 and x 48; without "Su" it
    // runs from the upper left down to the lower right, with "Su" it rises from the lower left.
    // These names also start with "cdbDevX"'s and "cdbDev"'s prefix, so this test must come first.
    if (n.startsWith(u"cdbDev2")) {
        twoSwitches = true;
        const bool su = n.endsWith(u"Su");
        // roles: 10 upper-left, 11 lower-left, 12 upper-right, 13 lower-right, 14 diagonal
        if (!su) {
            segs = {{{0, 8}, {16, 8}, 10},
                    {{16, 8}, {W, 8}, 12},
                    {{0, 40}, {48, 40}, 11},
                    {{48, 40}, {W, 40}, 13},
                    {{16, 8}, {48, 40}, 14}};
        } else {
            segs = {{{0, 40}, {16, 40}, 11},
                    {{16, 40}, {W, 40}, 13},
                    {{0, 8}, {48, 8}, 10},
                    {{48, 8}, {W, 8}, 12},
                    {{16, 40}, {48, 8}, 14}};
        }
    } else if (n.startsWith(u"cdbDevX")) {
        // Points at x 16 or 48 on one row, the reverse leg a stub to the centre (32, 24). Example:
        // "cdbDevXDxGiu" has points at (16, 8), common leg from (0, 8), normal leg to (W, 8) and
        // reverse leg to (32, 24).
        const QString o = n.mid(7);  // DxGiu, SxSu, DxSu, SxGiu
        const bool dx = o.startsWith(u"Dx");
        const bool giu = o.endsWith(u"Giu");
        const qreal row = giu ? 8 : 40;
        const qreal px = dx ? 16 : 48;
        const QPointF pts(px, row);
        segs = {{dx ? QPointF(0, row) : QPointF(W, row), pts, 0},
                {pts, dx ? QPointF(W, row) : QPointF(0, row), 1},
                {pts, QPointF(32, 24), 2}};
    } else if (n.startsWith(u"cdbDev")) {
        // Points at x 32, reverse leg to the far corner on the other row. Example: "cdbDevSxSu"
        // gives row 40: common leg from (W, 40), normal leg to (0, 40), reverse leg to (0, 8).
        const QString o = n.mid(6);
        const bool dx = o.startsWith(u"Dx");
        const bool giu = o.endsWith(u"Giu");
        const qreal row = giu ? 8 : 40, other = giu ? 40 : 8;
        const QPointF pts(32, row);
        segs = {{dx ? QPointF(0, row) : QPointF(W, row), pts, 0},
                {pts, dx ? QPointF(W, row) : QPointF(0, row), 1},
                {pts, dx ? QPointF(W, other) : QPointF(0, other), 2}};
    } else {
        // Any other track name draws as plain horizontal track.
        plain({0, 8}, {W, 8});
        return;
    }

    // Which roles light up white; the others stay grey, cut short at the points.
    std::set<int> lit;
    // Free or occupied track lights every leg in its colour; only a locked piece chooses legs from
    // the state.
    bool allLit = !locked;
    if (locked) {
        // Two digits then B: the first digit is the row the route uses at the left end, the second
        // at the right, 0 upper, 1 lower, 2 outside the route. Static, so compiled once.
        static const QRegularExpression pair(QStringLiteral("^([0-9])([0-9])B$"));
        const auto m = pair.match(state);
        if (!twoSwitches) {
            // nB lights common and normal legs, rB common and reverse, and any other locked state
            // all legs.
            if (state == u"nB") lit = {0, 1};
            else if (state == u"rB") lit = {0, 2};
            else allLit = true;
        } else {
            const bool su = n.endsWith(u"Su");
            // rB goes through the diagonal: lower left to upper right with "Su", upper left to
            // lower right without.
            if (state == u"nB") lit = {10, 12, 11, 13};
            else if (state == u"rB") lit = su ? std::set<int>{11, 14, 12} : std::set<int>{10, 14, 13};
            else if (m.hasMatch()) {
                const int i = m.captured(1).toInt(), j = m.captured(2).toInt();
                if (i == 0 && j == 0) lit = {10, 12};
                else if (i == 1 && j == 1) lit = {11, 13};
                else if (!su && i == 0 && j == 1) lit = {10, 14, 13};
                else if (su && i == 1 && j == 0) lit = {11, 14, 12};
                // One end outside the route (the approach to an entry signal,
                // which the route does not lock): straight on along the row of
                // the end it does lock.
                else if ((i == 2 && j == 0) || (i == 0 && j == 2)) lit = {10, 12};
                else if ((i == 2 && j == 1) || (i == 1 && j == 2)) lit = {11, 13};
                else {
                    // Pairs not handled above, such as "10B" without "Su", light the left and
                    // right legs they name without the diagonal; "22B" names none and lights
                    // everything.
                    if (i == 0) lit.insert(10);
                    if (i == 1) lit.insert(11);
                    if (j == 0) lit.insert(12);
                    if (j == 1) lit.insert(13);
                    if (lit.empty()) allLit = true;
                }
            } else {
                allLit = true;
            }
        }
    }

    // Draw unlit legs first, lit ones on top. Outer ends get the joint gap; unlit legs
    // of a locked switch start a little away from the points so the route reads clearly.
    auto isOuter = [&](QPointF q) {
        // An outer end lies on the box edge; for single switches the stub end at (32, 24) also
        // counts, so it gets the joint gap too.
        return q.x() <= 0.01 || q.x() >= W - 0.01 || q.y() <= 0.01 || q.y() >= H - 0.01 ||
               (q == QPointF(32, 24) && !twoSwitches);
    };
    // Pass 0 draws unlit legs and pass 1 lit ones, so lit legs lie on top where legs meet at the
    // points.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Seg &s : segs) {
            const bool on = allLit || lit.count(s.role);
            if ((pass == 0) == on) continue;
            const QColor c = on ? colour : (locked ? kTrackFree : colour);
            // An unlit leg of a locked piece that starts away from the box edge begins 4.5 units
            // from its start, so only the lit route runs through the points.
            const qreal gap = (!on && locked && !isOuter(s.a)) ? 4.5 : 0;
            strokeSeg(p, s.a, s.b, c, isOuter(s.a), isOuter(s.b), gap);
        }
    }
}

// ---- signals ---------------------------------------------------------------------

struct LampSpec {
    QChar colour;  // R G V, '-' dark, '=' dark with double bar
};

// Splits an aspect code into lamps and call-on lights.
void parseAspect(const QString &aspect, std::vector<QChar> &lamps, int &callOn, bool &whiteBar) {
    lamps.clear();
    callOn = 0;
    whiteBar = false;
    // "NULL" leaves no lamps. Both call-on forms show one red lamp; "Ravv" must be tested before
    // "Rav", which it also starts with. Otherwise each R, G, V, - or = becomes a lamp in order and
    // other characters are skipped, so "R-G" gives red, dark, yellow.
    if (aspect == u"NULL") return;
    QString a = aspect;
    if (a.startsWith(u"Ravv")) {
        lamps.push_back(u'R');
        callOn = 2;
        // Set when the character right after "Ravv" is B, as in "RavvB".
        whiteBar = a.mid(4).startsWith(u'B');
        return;
    }
    if (a.startsWith(u"Rav")) {
        lamps.push_back(u'R');
        callOn = 1;
        return;
    }
    for (QChar c : a) {
        if (c == u'R' || c == u'G' || c == u'V' || c == u'-' || c == u'=') lamps.push_back(c);
    }
}

// '-', '=' and any other character give the dark colour.
QColor lampColour(QChar c) {
    if (c == u'R') return kLampRed;
    if (c == u'G') return kLampYellow;
    if (c == u'V') return kLampGreen;
    return kLampDark;
}

// Draws mast base and stem. The mast runs on to the edge of the box that
// faces the signal's own track (a signal facing right stands below its
// track, one facing left above it), so that the signal is seen standing
// beside the track it governs and not the one on its other side.
void mastAndStem(QPainter &p, bool facingRight, qreal W, qreal headNear, qreal y, qreal H = 16) {
    // The vertical mast reaches 5 units past the stem before stopping, and the stem then runs from
    // the mast to the near end of the head.
    const qreal baseX = facingRight ? 2.0 : W - 2.0;
    p.setPen(QPen(kMast, 1.6, Qt::SolidLine, Qt::FlatCap));
    if (facingRight) p.drawLine(QPointF(baseX, 0), QPointF(baseX, y + 5));
    else p.drawLine(QPointF(baseX, y - 5), QPointF(baseX, H));
    p.drawLine(QPointF(baseX, y), QPointF(headNear, y));
}

void paintMainSignal(QPainter &p, const Family &f, const QString &state) {
    const qreal W = f.width;
    const bool right = f.name.contains(QStringLiteral("dx"));
    // The digit ending the kind: 1 to 3 for the kinds paintPanel sends here.
    const int heads = f.kind.back().digitValue();
    std::vector<QChar> lamps;
    int callOn = 0;
    bool whiteBar = false;
    parseAspect(state, lamps, callOn, whiteBar);
    // More lamps than heads are squeezed into the same housing. Example: two heads and "RGV":
    // headLength 2 × 8.5 + 1.5 = 18.5, radius 3.9 × 2/3 = 2.6, pitch 17 / 3 ≈ 5.67.
    const int shown = std::max<int>(heads, int(lamps.size()));
    const qreal y = 8;
    const qreal pitchNominal = 8.5;
    const qreal headLength = heads * pitchNominal + 1.5;
    const qreal r = 3.9 * std::min<qreal>(1.0, qreal(heads) / shown);
    const qreal pitch = (headLength - 1.5) / shown;
    // head occupies [W - 1 - headLength, W - 1] for dx, mirrored for sx
    const qreal headFar = right ? W - 1 : 1;
    const qreal headNear = right ? headFar - headLength : headFar + headLength;
    mastAndStem(p, right, W, headNear, y);

    // housing
    QRectF housing = right ? QRectF(headNear, y - 5, headLength, 10) : QRectF(headFar, y - 5, headLength, 10);
    p.setPen(QPen(kHousingEdge, 0.8));
    p.setBrush(kHousing);
    p.drawRoundedRect(housing, 4.5, 4.5);

    for (int i = 0; i < shown; ++i) {
        // lamp 0 is nearest the mast
        const qreal cx = right ? headNear + 0.75 + pitch * (i + 0.5) : headNear - 0.75 - pitch * (i + 0.5);
        // Heads beyond the aspect's lamps stay dark.
        const QChar c = i < int(lamps.size()) ? lamps[size_t(i)] : QChar(u'-');
        const bool on = c == u'R' || c == u'G' || c == u'V';
        lamp(p, QPointF(cx, y), r, lampColour(c), on);
        if (c == u'=') {
            p.setPen(QPen(QColor(0x8a, 0x8e, 0x8c), 0.8));
            p.drawLine(QPointF(cx - r * 0.6, y - 1), QPointF(cx + r * 0.6, y - 1));
            p.drawLine(QPointF(cx - r * 0.6, y + 1), QPointF(cx + r * 0.6, y + 1));
        }
    }
    // call-on lights: small white lights on the stem
    const qreal baseX = right ? 2.0 : W - 2.0;
    const qreal span = std::abs(headNear - baseX);
    // Call-on lights sit 4.8 below the stem at equal fractions of its length: one at the middle,
    // two at a third and two thirds.
    for (int k = 0; k < callOn; ++k) {
        const qreal t = (k + 1.0) / (callOn + 1.0);
        const qreal x = right ? baseX + span * t : baseX - span * t;
        // large enough to be seen as a light once the panel fills a screen
        lamp(p, QPointF(x, y + 4.8), 2.6, kLampWhite, true);
    }
    if (whiteBar) {
        // The bar runs 4.5 above the stem from 1.5 past the mast to 1 short of the housing.
        p.setPen(QPen(kLampWhite, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(baseX + (right ? 1.5 : -1.5), y - 4.5),
                   QPointF(baseX + (right ? span - 1 : -span + 1), y - 4.5));
    }
    // an override-lever signal carries a small white diamond on its mast base
    if (f.name.endsWith(u"tzB") || f.name.endsWith(u"tzb")) {
        // Diamond of half-width 1.5 on the mast line, centred 6 above the stem.
        QPolygonF d({QPointF(baseX, y - 7.5), QPointF(baseX + 1.5, y - 6), QPointF(baseX, y - 4.5),
                     QPointF(baseX - 1.5, y - 6)});
        p.setPen(Qt::NoPen);
        p.setBrush(kMast);
        p.drawPolygon(d);
    }
}

void paintLowSignal(QPainter &p, const Family &f, const QString &state) {
    const qreal W = f.width;
    const bool right = f.name.endsWith(u"dx");
    // Any state beginning "On" shows two white lamps on a diagonal; otherwise two darkened red
    // lamps side by side, still drawn with glow.
    const bool on = state.startsWith(u"On");
    const QPointF c(right ? W - 7 : 7, 8);
    // The stem stops 5.5 from the disc centre, inside the 5.8-radius housing.
    mastAndStem(p, right, W, right ? c.x() - 5.5 : c.x() + 5.5, 8);
    p.setPen(QPen(kHousingEdge, 0.8));
    p.setBrush(kHousing);
    p.drawEllipse(c, 5.8, 5.8);
    if (on) {
        lamp(p, c + QPointF(-2.3, 2.3), 2.45, kLampWhite, true);
        lamp(p, c + QPointF(2.3, -2.3), 2.45, kLampWhite, true);
    } else {
        lamp(p, c + QPointF(-2.75, 0), 2.45, kLampRed.darker(160), true);
        lamp(p, c + QPointF(2.75, 0), 2.45, kLampRed.darker(160), true);
    }
}

void paintPLSignal(QPainter &p, const Family &f, const QString &state) {
    const qreal W = f.width;
    const bool right = f.name.endsWith(u"dx");
    const QPointF c(right ? W - 7.5 : 7.5, 8);
    mastAndStem(p, right, W, right ? c.x() - 6 : c.x() + 6, 8);
    // diamond-shaped board marks the crossing's signal
    QPolygonF d({c + QPointF(0, -6.5), c + QPointF(6.5, 0), c + QPointF(0, 6.5), c + QPointF(-6.5, 0)});
    p.setPen(QPen(kHousingEdge, 0.8));
    p.setBrush(kHousing);
    p.drawPolygon(d);
    // Lit only for the exact state "On".
    lamp(p, c, 3.2, state == u"On" ? kLampWhite : kLampDark, state == u"On");
}

void paintLevelCrossing(QPainter &p, const Family &f, const QString &state) {
    const qreal W = f.width;
    // Only the family named exactly "PL" gets a second pair of road edges at y 31 to 48 and a
    // second barrier pivoting at y 35.
    const bool both = f.name == u"PL";
    const QColor road(0x7a, 0x7f, 0x7c);
    p.setPen(QPen(road, 1.2));
    // road edges
    p.drawLine(QPointF(7, 0), QPointF(7, 17));
    p.drawLine(QPointF(W - 7, 0), QPointF(W - 7, 17));
    if (both) {
        p.drawLine(QPointF(7, 31), QPointF(7, 48));
        p.drawLine(QPointF(W - 7, 31), QPointF(W - 7, 48));
    }
    // "C" white, "A" red, any other state yellow.
    QColor bar = state == u"C" ? kLampWhite : state == u"A" ? kLampRed : kLampYellow;
    auto barrier = [&](QPointF pivot, qreal dirY) {
        // dirY: +1 barrier below pivot side; angle depends on state
        QLineF l(pivot, pivot + QPointF(W - 10, 0));
        // QLineF angles turn anticlockwise on screen, so 90 points up and 270 down: the upper
        // barrier (dirY -1) lifts upward, the lower one downward; "A" also shortens the arm to 11.
        if (state == u"A") l.setAngle(dirY > 0 ? 270 : 90);        // raised, along the road
        else if (state == u"AC") l.setAngle(dirY > 0 ? 315 : 45);  // moving
        // Unturned, the arm lies horizontally from the pivot, W - 10 long, ending 5 short of the
        // right edge.
        l.setLength(state == u"A" ? 11 : W - 10);
        p.setPen(QPen(bar, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(l);
        // red/white stripes on a closed barrier
        if (state == u"C") {
            p.setPen(QPen(kLampRed, 2.2, Qt::SolidLine, Qt::FlatCap));
            // Red stripes start at t 0.25, 0.55 and 0.85, each 0.12 long; the next t, 1.15, ends
            // the loop.
            for (qreal t = 0.25; t < 0.9; t += 0.3) p.drawLine(l.pointAt(t), l.pointAt(t + 0.12));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kMast);
        // The pivot is drawn last so it covers the arm's end.
        p.drawEllipse(pivot, 1.8, 1.8);
    };
    barrier(QPointF(5, 13), -1);
    if (both) barrier(QPointF(5, 35), +1);
}

void paintShield(QPainter &p, const QString &state) {
    QPainterPath path;
    path.moveTo(3, 3);
    path.lineTo(13, 3);
    path.lineTo(13, 8.5);
    path.quadTo(13, 12, 8, 14);
    path.quadTo(3, 12, 3, 8.5);
    path.closeSubpath();
    // "R" red, "B" white, anything else dark; "N" gets a fixed grey outline, other states their
    // fill darkened.
    QColor c = state == u"R" ? kLampRed : state == u"B" ? kLampWhite : kLampDark;
    p.setPen(QPen(state == u"N" ? QColor(0x58, 0x5c, 0x5a) : c.darker(130), 1.0));
    p.setBrush(c);
    p.drawPath(path);
}

void paintArrow(QPainter &p, const Family &f, const QString &state) {
    const qreal W = f.width, H = f.height;
    if (state == u"NULL") {
        p.setPen(QPen(QColor(0x3a, 0x3e, 0x3c), 1.0));
        p.setBrush(QColor(0x18, 0x1b, 0x1a));
        p.drawRoundedRect(QRectF(3, H / 2 - 3, W - 6, 6), 2, 2);
        return;
    }
    // Any state starting with R is red, others white; the text after the first 'f' names the
    // direction.
    const QColor c = state.startsWith(u'R') ? kLampRed : kLampWhite;
    const QPointF centre(W / 2, H / 2);
    const int f_ = state.indexOf(u'f');
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (f_ < 0) {
        // no direction: a plain lit bar
        p.drawRoundedRect(QRectF(4, H / 2 - 2.5, W - 8, 5), 1.5, 1.5);
        return;
    }
    const QString o = state.mid(f_ + 1);
    qreal angle = 0;  // pointing right
    // Qt rotates clockwise on screen, so -90 points up and 90 down; an unknown direction points
    // right.
    if (o == u"sx") angle = 180;
    else if (o == u"su") angle = -90;
    else if (o == u"giu") angle = 90;
    // Vertical arrows use the shorter side so they fit the box. Example, 40 × 16 pointing right:
    // len 36, head min(9, 16.2) = 9, half-shaft min(2.6, 3.2) = 2.6, wings min(6.5, 7) = 6.5.
    const qreal len = (o == u"su" || o == u"giu") ? std::min(W, H) - 3 : W - 4;
    const qreal head = std::min<qreal>(9, len * 0.45);
    const qreal shaft = std::min<qreal>(2.6, H / 5);
    const qreal wing = std::min<qreal>(6.5, H / 2 - 1);
    // save and restore keep the translation and rotation from reaching later drawing.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QPolygonF arrow({QPointF(-len / 2, -shaft), QPointF(len / 2 - head, -shaft), QPointF(len / 2 - head, -wing),
                     QPointF(len / 2, 0), QPointF(len / 2 - head, wing), QPointF(len / 2 - head, shaft),
                     QPointF(-len / 2, shaft)});
    p.drawPolygon(arrow);
    p.restore();
}

void paintIndicator(QPainter &p, const Family &f, const QString &state) {
    // Case-insensitive, so "On", "ON" and "on" all light it.
    const bool on = state.compare(QStringLiteral("on"), Qt::CaseInsensitive) == 0;
    const QPointF c(8, 8);
    if (f.kind == u"AT") {
        p.setPen(QPen(kHousingEdge, 0.8));
        p.setBrush(kHousing);
        p.drawEllipse(c, 7, 7);
        lamp(p, c, 5, kLampYellow, on);
    } else if (f.kind == u"fs" || f.kind == u"sgnctl") {
        const QColor lit = f.kind == u"fs" ? kLampRed : QColor(0xff, 0x7a, 0x1a);
        p.setPen(QPen(kHousingEdge, 0.8));
        p.setBrush(on ? lit : kLampDark);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(lit.lighter(145));
            p.drawRoundedRect(QRectF(4.5, 4.5, 4, 3), 1, 1);
        }
        if (f.kind == u"sgnctl") {
            p.setPen(QPen(on ? QColor(0x40, 0x10, 0x08) : QColor(0x50, 0x54, 0x52), 1.3));
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
        }
    } else {  // Int: diamond lamp
        QPolygonF d({QPointF(8, 1), QPointF(15, 8), QPointF(8, 15), QPointF(1, 8)});
        p.setPen(QPen(kHousingEdge, 0.8));
        p.setBrush(on ? kLampYellow : kLampDark);
        p.drawPolygon(d);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(kLampYellow.lighter(140));
            p.drawEllipse(QPointF(7, 7), 2.2, 2.2);
        }
    }
}

void paintPaddle(QPainter &p) {
    // handle
    p.setPen(QPen(QColor(0x30, 0x24, 0x18), 3.2, Qt::SolidLine, Qt::RoundCap));
    // The handle is stroked twice, wide and dark then narrower and lighter, which outlines it; the
    // disc drawn afterwards covers its upper end.
    p.drawLine(QPointF(18, 18), QPointF(29, 29));
    p.setPen(QPen(QColor(0x8a, 0x62, 0x3a), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(29, 29));
    // disc: green with white ring
    p.setPen(QPen(Qt::white, 2.2));
    p.setBrush(QColor(0x1f, 0x9a, 0x3c));
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 11.3, 11.3);
}

}  // namespace

// Dispatches on the family's kind and returns false only for a kind not listed; a state a painter
// does not recognise still draws, through that painter's fallback.
bool paintPanel(QPainter &p, const Family &f, const QString &state) {
    const QString &k = f.kind;
    if (k == u"cdb") paintTrack(p, f, state);
    else if (k == u"sgn1" || k == u"sgn2" || k == u"sgn3") paintMainSignal(p, f, state);
    else if (k == u"sgnbasso") paintLowSignal(p, f, state);
    else if (k == u"sgnPL") paintPLSignal(p, f, state);
    else if (k == u"PL") paintLevelCrossing(p, f, state);
    else if (k == u"sc") paintShield(p, state);
    else if (k == u"IG") paintArrow(p, f, state);
    else if (k == u"AT" || k == u"fs" || k == u"Int" || k == u"sgnctl") paintIndicator(p, f, state);
    else if (k == u"paletta") paintPaddle(p);
    else return false;
    return true;
}

}  // namespace pictures
