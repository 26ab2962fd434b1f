// Pictures of the control desk: grey-green console, round buttons, rotary levers
// with their indication lamps above.
#include "Painters.h"

#include <QFont>
#include <QPainterPath>

namespace pictures {
namespace {

// Shared palette: kPlate and kPlateEdge for lever base plates, kMark for position marks, kLampOff
// for every unlit lamp, kDiagram for track-diagram lines.
const QColor kPlate(0x2a, 0x2d, 0x2b);
const QColor kPlateEdge(0x14, 0x16, 0x15);
const QColor kMark(0xee, 0xee, 0xe6);
const QColor kLampOff(0x4a, 0x4c, 0x44);
const QColor kLampWhite(0xff, 0xfb, 0xe8);
const QColor kLampYellow(0xff, 0xd2, 0x3a);
const QColor kLampRed(0xff, 0x38, 0x28);
const QColor kLampGreen(0x48, 0xee, 0x6a);
const QColor kDiagram(0x1c, 0x1f, 0x1d);

// Per-kind look of a lever: lampCount picks how many lamps paintLever draws above the plate,
// sealed adds the lead seal only in the centre position, and key swaps the tapered handle for a
// key.
struct LeverStyle {
    QColor handle;
    QColor lamp;        // lit colour of the lamps
    int lampCount = 0;  // 0, 1 or 2
    bool sealed = false;
    bool key = false;  // drawn as a key rather than a lever
};

// Brace initialisers fill handle, lamp, lampCount, sealed and key in order, so Tacc's {…, 1,
// false, true} is one lamp, unsealed, drawn as a key. Lever kinds that paintDesk sends here but
// that are not listed (TlD, Tz, TcPL, TcD, TbD, TIll) take the final red sealed style with one
// yellow lamp.
LeverStyle styleFor(const QString &kind) {
    if (kind == u"D") return {QColor(0x1a, 0x1a, 0x1a), kLampWhite, 2};
    if (kind == u"FD") return {QColor(0x24, 0x3a, 0x6a), kLampWhite, 2};
    if (kind == u"PL") return {QColor(0xc8, 0x9a, 0x20), kLampWhite, 2};
    if (kind == u"TmRCs") return {QColor(0x2a, 0x52, 0x9a), kLampYellow, 2};
    if (kind == u"TBfs") return {QColor(0x5a, 0x5e, 0x62), kLampYellow, 2};
    if (kind == u"CsRC") return {QColor(0x2a, 0x6a, 0x4a), kLampYellow, 2};
    if (kind == u"Tacc") return {QColor(0xc0, 0xc4, 0xc8), kLampRed, 1, false, true};
    if (kind == u"Te") return {QColor(0xb0, 0x20, 0x1a), kLampRed, 1, true};
    if (kind == u"TlTm") return {QColor(0xe8, 0xe6, 0xdc), kLampWhite, 1};
    if (kind == u"TbS") return {QColor(0xc0, 0x1e, 0x18), kLampWhite, 0};
    if (kind == u"TlB") return {QColor(0x1a, 0x1a, 0x1a), kLampGreen, 1, true};
    // sealed override levers
    return {QColor(0xb4, 0x22, 0x1c), kLampYellow, 1, true};
}

// Draws a grey bezel 1.3 wider than the lens, then the lens with its gradient centre offset
// up-left so the highlight sits there; lit lenses run from white to the colour to a darker shade,
// unlit ones stay in shades of kLampOff.
void deskLamp(QPainter &p, QPointF c, qreal r, const QColor &colour, bool lit) {
    // bezel
    p.setPen(QPen(QColor(0x20, 0x22, 0x20), 0.8));
    p.setBrush(QColor(0xb8, 0xbc, 0xb4));
    p.drawEllipse(c, r + 1.3, r + 1.3);
    p.setPen(Qt::NoPen);
    if (lit) {
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.2);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.45, colour);
        g.setColorAt(1, colour.darker(125));
        p.setBrush(g);
    } else {
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.2);
        g.setColorAt(0, kLampOff.lighter(150));
        g.setColorAt(1, kLampOff.darker(130));
        p.setBrush(g);
    }
    p.drawEllipse(c, r, r);
}

// Splits a lever state into lamp digits and position.
void splitLever(const QString &state, QString &lamps, QString &pos) {
    // Leading digits are the lamps and the rest is the position: "10dx" gives lamps "10" and pos
    // "dx"; "X" has no digits, so paintLever rewrites it.
    int i = 0;
    while (i < state.size() && state[i].isDigit()) ++i;
    lamps = state.left(i);
    pos = state.mid(i);
}

void paintLever(QPainter &p, const Family &f, const QString &state, QSizeF size) {
    const LeverStyle st = styleFor(f.kind);
    QString lamps, pos;
    splitLever(state, lamps, pos);
    bool blockedByHand = false;
    // The lone "X" state is drawn with its lamp lit and the lever turned to dx.
    if (state == u"X") {
        lamps = "1";
        pos = "dx";
        blockedByHand = true;
    }
    const qreal W = size.width(), H = size.height();
    const qreal lampR = 3.6;
    const qreal lampY = 7;

    // lamps
    if (st.lampCount == 2) {
        // The first digit drives the left lamp and the second the right: "10" lights only the left
        // one, and a missing digit leaves its lamp dark.
        deskLamp(p, QPointF(W / 2 - 8, lampY), lampR, st.lamp, lamps.size() > 0 && lamps[0] == u'1');
        deskLamp(p, QPointF(W / 2 + 8, lampY), lampR, st.lamp, lamps.size() > 1 && lamps[1] == u'1');
    } else if (st.lampCount == 1) {
        deskLamp(p, QPointF(W / 2, lampY), lampR, st.lamp, lamps.startsWith(u'1'));
    }
    Q_UNUSED(blockedByHand);

    // base plate with position marks
    const QPointF centre(W / 2, H - W / 2 - 1);
    // The plate centre sits half a width above the bottom, and its radius is capped by the side
    // margin and by the room below the lamps, e.g. W=30, H=50 gives centre y 34 and radius min(12,
    // 29)=12.
    const qreal plateR = std::min(W / 2 - 3, H - lampY - 14);
    p.setPen(QPen(kPlateEdge, 1.0));
    QRadialGradient plate(centre - QPointF(plateR * 0.4, plateR * 0.4), plateR * 1.4);
    plate.setColorAt(0, kPlate.lighter(150));
    plate.setColorAt(1, kPlate);
    p.setBrush(plate);
    p.drawEllipse(centre, plateR, plateR);
    p.setPen(QPen(kMark, 1.2, Qt::SolidLine, Qt::RoundCap));
    // QLineF angles run counter-clockwise from three o'clock, so 90 - a turns each mark angle into
    // degrees clockwise from twelve; each mark is a 3-unit tick ending 1.2 inside the rim.
    for (qreal a : {-45.0, 0.0, 45.0}) {
        QLineF l(centre, centre + QPointF(0, -1));
        l.setAngle(90 - a);
        l.setLength(plateR - 1.2);
        QPointF outer = l.p2();
        l.setLength(plateR - 4.2);
        p.drawLine(l.p2(), outer);
    }

    // Positions other than sx and dx, such as C and Csp, leave the lever upright; rotate turns
    // clockwise on screen, so 45 lines up with the dx mark.
    qreal angle = 0;
    if (pos == u"sx") angle = -45;
    else if (pos == u"dx") angle = 45;
    const qreal len = plateR + 3.5;

    // The handle is drawn in a translated, rotated frame, and restoring afterwards keeps the seal
    // below in plate coordinates.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    if (st.key) {
        // key: round bow and a flat blade
        p.setPen(QPen(QColor(0x50, 0x54, 0x58), 0.8));
        QLinearGradient g(-4, 0, 4, 0);
        g.setColorAt(0, st.handle.darker(120));
        g.setColorAt(0.5, st.handle.lighter(120));
        g.setColorAt(1, st.handle.darker(130));
        p.setBrush(g);
        // The blade runs from near the tip to just below the centre, with the bow and its hole at
        // the tip.
        p.drawRoundedRect(QRectF(-2.2, -len + 4, 4.4, len - 2), 1, 1);
        p.drawEllipse(QPointF(0, -len + 5), 5.5, 5.5);
        p.setBrush(kPlate);
        p.drawEllipse(QPointF(0, -len + 5), 1.8, 1.8);
    } else {
        // rotary lever: a tapered handle with a rounded tip over a round boss
        QPainterPath handle;
        // Outline: a wide base at ±5.2 below the boss tapering to ±2.6 near the tip, a curved cap
        // over the tip and a curve under the base closing it.
        handle.moveTo(-5.2, 3);
        handle.lineTo(-2.6, -len + 2.5);
        handle.quadTo(0, -len - 1.5, 2.6, -len + 2.5);
        handle.lineTo(5.2, 3);
        handle.quadTo(0, 7.5, -5.2, 3);
        QLinearGradient g(-5, 0, 5, 0);
        g.setColorAt(0, st.handle.lighter(135));
        g.setColorAt(0.45, st.handle);
        g.setColorAt(1, st.handle.darker(150));
        p.setPen(QPen(st.handle.darker(220), 0.8));
        p.setBrush(g);
        p.drawPath(handle);
        // white index line on the handle
        p.setPen(
            QPen(st.handle.lightness() > 140 ? QColor(0x30, 0x30, 0x30) : kMark, 1.0, Qt::SolidLine, Qt::RoundCap));
        // Handles with lightness above 140 get a dark line instead, so the line still shows.
        p.drawLine(QPointF(0, -len + 2.5), QPointF(0, -len + 8));
        // boss
        p.setPen(QPen(QColor(0x10, 0x10, 0x10), 0.6));
        QRadialGradient b(QPointF(-1.2, -1.2), 4.5);
        b.setColorAt(0, QColor(0xd0, 0xd2, 0xd0));
        b.setColorAt(1, QColor(0x60, 0x64, 0x62));
        p.setBrush(b);
        p.drawEllipse(QPointF(0, 0), 3.2, 3.2);
    }
    p.restore();

    // lead seal: wire from the handle to the plate, with the lead disc
    const bool showSeal = st.sealed && pos == u"C";
    // Only a sealed lever in the centre position shows its seal; the wire starts at the upright
    // handle, whose place it would miss at ±45.
    if (showSeal) {
        const QPointF seal(centre.x() + plateR - 2.5, centre.y() - plateR + 3);
        p.setPen(QPen(QColor(0xc8, 0xa8, 0x50), 0.7));
        p.setBrush(Qt::NoBrush);
        QPainterPath wire;
        wire.moveTo(centre + QPointF(1.5, -len + 6));
        wire.quadTo(centre + QPointF(6, -len + 4), seal);
        wire.moveTo(seal);
        wire.quadTo(centre + QPointF(plateR, -2), centre + QPointF(plateR - 1.5, 1));
        p.drawPath(wire);
        p.setPen(QPen(QColor(0x40, 0x44, 0x48), 0.6));
        QRadialGradient g(seal - QPointF(0.8, 0.8), 3);
        g.setColorAt(0, QColor(0xd8, 0xdc, 0xe0));
        g.setColorAt(1, QColor(0x7c, 0x80, 0x86));
        p.setBrush(g);
        p.drawEllipse(seal, 2.6, 2.6);
    }
}

// A state starting with 1, or "E", draws the button pressed; only "01", "11" and "1" light it, so
// "10" is pressed but dark.
void paintRouteButton(QPainter &p, const QString &state, QSizeF size, bool redFace = false) {
    const QPointF c(size.width() / 2, size.height() / 2);
    const qreal R = std::min(size.width(), size.height()) / 2 - 1;
    const bool pressed = state.startsWith(u'1') || state == u"E";
    const bool lit = state == u"01" || state == u"11" || state == u"1";
    // chrome ring
    QLinearGradient ring(c - QPointF(R, R), c + QPointF(R, R));
    ring.setColorAt(0, QColor(0xf0, 0xf2, 0xf0));
    ring.setColorAt(1, QColor(0x58, 0x5c, 0x5a));
    p.setPen(QPen(QColor(0x22, 0x24, 0x22), 0.8));
    p.setBrush(ring);
    p.drawEllipse(c, R, R);
    p.setBrush(QColor(0x1a, 0x1c, 0x1a));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, R - 2.2, R - 2.2);
    // button face
    const qreal faceR = pressed ? R - 3.8 : R - 3.0;
    QColor face = redFace ? QColor(0xa8, 0x2a, 0x22) : QColor(0xc4, 0xc2, 0xb6);
    if (lit) face = redFace ? QColor(0xff, 0x60, 0x40) : QColor(0xff, 0xf6, 0xc8);
    const QPointF light = pressed ? c + QPointF(faceR * 0.25, faceR * 0.25) : c - QPointF(faceR * 0.35, faceR * 0.35);
    QRadialGradient g(light, faceR * 1.5);
    g.setColorAt(0, lit ? Qt::white : face.lighter(125));
    g.setColorAt(0.5, face);
    g.setColorAt(1, face.darker(pressed ? 170 : 140));
    p.setBrush(g);
    p.setPen(QPen(face.darker(200), 0.6));
    p.drawEllipse(c, faceR, faceR);
    if (lit) {
        QColor glow(0xff, 0xf0, 0xa0, 90);
        p.setPen(QPen(glow, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, faceR + 0.8, faceR + 0.8);
    }
    // "E" also prints the letter on the face, in bold white at 1.2 times the face radius.
    if (state == u"E") {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(faceR * 1.2));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - faceR, c.y() - faceR, 2 * faceR, 2 * faceR), Qt::AlignCenter, QStringLiteral("E"));
    }
}

// Key cap: an outer gradient frame, a flat inset face, and the state string centred in bold at 55
// % of the height.
void paintKey(QPainter &p, const QString &digit, QSizeF size) {
    const QRectF r(1.5, 1.5, size.width() - 3, size.height() - 3);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xf4, 0xf2, 0xea));
    g.setColorAt(1, QColor(0xa8, 0xa6, 0x9e));
    p.setPen(QPen(QColor(0x30, 0x32, 0x30), 1.0));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0xe4, 0xdc));
    p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(size.height() * 0.55));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x1a, 0x1c, 0x1a));
    p.drawText(r, Qt::AlignCenter, digit);
}

void paintDiagram(QPainter &p, const Family &f, QSizeF size) {
    // Drops the first three characters of the family name, e.g. "binDevDxGiu" leaves "DevDxGiu"; a
    // suffix that none of the branches match draws nothing.
    const QString s = f.name.mid(3);
    const qreal W = size.width(), H = size.height();
    const qreal t = 3.0;
    p.setPen(QPen(kDiagram, t, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    if (s.startsWith(u'O')) p.drawLine(QPointF(0, H / 2), QPointF(W, H / 2));
    else if (s.startsWith(u'V')) p.drawLine(QPointF(W / 2, 0), QPointF(W / 2, H));
    else if (s == u"Dsu") p.drawLine(QPointF(0, H - 8), QPointF(W, 8));
    else if (s == u"Dgiu") p.drawLine(QPointF(0, 8), QPointF(W, H - 8));
    else if (s.startsWith(u"Dev")) {
        const bool dx = s.mid(3).startsWith(u"Dx");
        const bool giu = s.endsWith(u"Giu");
        // For "DevDxGiu" both dx and giu are true: the through line runs along y=8 and the branch
        // goes from mid-width down to the right edge at H - 8.
        const qreal row = giu ? 8 : H - 8, other = giu ? H - 8 : 8;
        p.drawLine(QPointF(0, row), QPointF(W, row));
        p.drawLine(QPointF(W / 2, row), QPointF(dx ? W : 0, other));
    } else if (s == u"Tsx" || s == u"Tdx") {
        const bool left = s == u"Tsx";
        // Buffer stop: the track stops 4 short of one edge and a 10-unit bar crosses it 3 from
        // that edge, on the left for Tsx.
        p.drawLine(QPointF(left ? 4 : 0, H / 2), QPointF(left ? W : W - 4, H / 2));
        p.drawLine(QPointF(left ? 3 : W - 3, H / 2 - 5), QPointF(left ? 3 : W - 3, H / 2 + 5));
    }
}

}  // namespace

// Dispatches by kind and returns false only for kinds it has no painter for, leaving the picture
// untouched. CsRCLfs uses the red-faced button and maps "1" to "11" so it draws pressed and lit,
// while "0" and "E" pass through.
bool paintDesk(QPainter &p, const Family &f, const QString &state, QSizeF size) {
    const QString &k = f.kind;
    if (k == u"P") paintRouteButton(p, state, size);
    else if (k == u"CsRCLfs") paintRouteButton(p, state == u"1" ? QStringLiteral("11") : state, size, true);
    else if (k == u"Tab") paintKey(p, state, size);
    else if (k == u"bin") paintDiagram(p, f, size);
    else if (k == u"D" || k == u"FD" || k == u"PL" || k == u"Tacc" || k == u"Te" || k == u"TlTm" || k == u"TbS" ||
             k == u"TlD" || k == u"Tz" || k == u"TcPL" || k == u"TcD" || k == u"TbD" || k == u"TIll" || k == u"TlB" ||
             k == u"TmRCs" || k == u"TBfs" || k == u"CsRC")
        paintLever(p, f, state, size);
    else return false;
    return true;
}

}  // namespace pictures
