// Backgrounds of the three written order forms M 40: the printed sheet with its
// prescriptions, boxes and blanks, over which the order window lays its controls.
#include "Painters.h"

#include <QFont>
#include <set>

namespace pictures {
namespace {

// One entry per printed form: name is what paintForm matches, title is printed under the heading,
// rows is the number of numbered prescriptions, and p1, p2 and p3 hold the 1-based rows that get a
// blank in the first, second and third column.
struct FormSpec {
    QString name;
    QString title;
    int rows;
    std::set<int> p1, p2, p3;
};

// In every entry each row of p2 is also in p1, and p3 holds only the row whose text has three
// blanks, "Marcia a vista dal km ... al km ... binario" (row 5, 15 and 13 of the three forms).
const FormSpec kForms[] = {
    {"M40DLBANBA",
     "D.L./BAN (B.A.)",
     20,
     {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20},
     {3, 4, 5, 10, 11, 13},
     {5}},
    {"M40DLdbBA",
     "D.L./d.b. (B.A.)",
     22,
     {1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 15, 16, 17, 20, 21, 22},
     {3, 4, 8, 9, 10, 15},
     {15}},
    {"M40DLdbBmBcaBTel",
     "D.L./d.b. (B.m./B.ca./b.tel.)",
     22,
     {1, 2, 3, 4, 7, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22},
     {3, 4, 9, 10, 13},
     {13}},
};

// The printed prescriptions of each form; row n uses entry n-1. Each blank
// of a row is a column to the right of its text (first, second, third), in
// the order the text names them ("..." inside the text, one at its end).
const char *const kRowsBan[] = {
    "Fermatevi alla stazione di",
    "Fermatevi al segnale di protezione di",
    "Arrestatevi al km ... e attendete DM di",
    "Superate a via impedita il segnale n. ... di",
    "Marcia a vista dal km ... al km ... binario",
    "Partite con segnale di partenza guasto da",
    "Blocco automatico guasto: marcia a vista",
    "Circolate sul binario di sinistra",
    "Binario di linea fuori servizio fino a",
    "Non partite da ... senza ordine del DM di",
    "Consenso telefonico ricevuto da ... per",
    "Limitate la velocità a km/h",
    "PL al km ... non protetto: fermatevi a",
    "Segnali di blocco spenti: marcia a vista",
    "Proseguite fino alla stazione di",
    "Avvisate il DM con il telefono di linea",
    "Incrocio spostato alla stazione di",
    "Precedenza spostata alla stazione di",
    "Fermata straordinaria alla stazione di",
    "Annotate l'orario di partenza da",
};
// kRowsDbBa and kRowsDbTel hold 22 texts each and kRowsBan 20, one per row of the matching form;
// paintForm reads entry r - 1 for every r up to rows.
const char *const kRowsDbBa[] = {
    "Fermatevi alla stazione di",
    "Fermatevi al segnale di protezione di",
    "Arrestatevi al km ... e attendete DM di",
    "Superate a via impedita il segnale n. ... di",
    "Il segnale di partenza è a via impedita",
    "Circolate con marcia a vista",
    "Blocco interrotto fino alla stazione di",
    "Circolate sul binario illegale da ... a",
    "Binario di linea fuori servizio fra ... e",
    "Non partite da ... senza ordine del DM di",
    "Consenso telefonico ricevuto da",
    "Attendete il segnale di avanzamento",
    "Limitate la velocità a km/h",
    "Segnali di blocco spenti: marcia a vista",
    "Marcia a vista dal km ... al km ... binario",
    "Cantiere di lavoro al km",
    "Incrocio spostato alla stazione di",
    "Treno precedente non giunto a destino",
    "Avvisate il DM con il telefono di linea",
    "Fermata straordinaria alla stazione di",
    "Annotate l'orario di partenza da",
    "Altre prescrizioni:",
};
const char *const kRowsDbTel[] = {
    "Fermatevi alla stazione di",
    "Fermatevi al segnale di protezione di",
    "Arrestatevi al km ... e attendete DM di",
    "Superate a via impedita il segnale n. ... di",
    "Circolate con marcia a vista",
    "Attendete il segnale di avanzamento",
    "Blocco interrotto fino alla stazione di",
    "Treno precedente non giunto a destino",
    "Binario di linea fuori servizio fra ... e",
    "Non partite da ... senza ordine del DM di",
    "Via libera telefonica ricevuta da",
    "Dispaccio di giunto n.",
    "Marcia a vista dal km ... al km ... binario",
    "Limitate la velocità a km/h",
    "Cantiere di lavoro al km",
    "Segnali di blocco spenti: marcia a vista",
    "Avvisate il DM con il telefono di linea",
    "Incrocio spostato alla stazione di",
    "Precedenza spostata alla stazione di",
    "Fermata straordinaria alla stazione di",
    "Annotate l'orario di partenza da",
    "Altre prescrizioni:",
};

}  // namespace

// Any name other than the first two gets kRowsDbTel; paintForm only passes names found in kForms.
static const char *const *rowsOf(const FormSpec &s) {
    if (s.name == QLatin1String("M40DLBANBA")) return kRowsBan;
    if (s.name == QLatin1String("M40DLdbBA")) return kRowsDbBa;
    return kRowsDbTel;
}

// Draws the whole sheet in pixels of the given size: header, station and train blanks, the
// numbered rows spread evenly between y 132 and 588, then the two signature captions. The x
// positions are fixed numbers, so only the centred titles, the right column head, the rules and
// the right caption follow the width.
void paintForm(QPainter &p, const QString &name, QSizeF size) {
    // An unknown name leaves the first form selected.
    const FormSpec *spec = &kForms[0];
    for (const FormSpec &s : kForms)
        if (s.name == name) spec = &s;
    const qreal W = size.width(), H = size.height();
    const QColor ink(0x1c, 0x24, 0x40);
    const QColor rule(0x9a, 0xa4, 0xbc);
    p.fillRect(QRectF(0, 0, W, H), QColor(0xfb, 0xf8, 0xee));

    // Drawn at the window's own size: text must be readable at 100 %.
    QFont small(QStringLiteral("DejaVu Sans Condensed"));
    small.setPixelSize(10);
    small.setHintingPreference(QFont::PreferFullHinting);
    QFont normal(QStringLiteral("DejaVu Sans"));
    normal.setPixelSize(11);
    normal.setHintingPreference(QFont::PreferFullHinting);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(16);
    title.setBold(true);

    p.setPen(ink);
    p.setFont(small);
    p.drawText(QRectF(12, 8, 200, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mod. M 40"));
    p.setFont(title);
    p.drawText(QRectF(0, 16, W, 22), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("PRESCRIZIONI DI MOVIMENTO"));
    p.setFont(normal);
    p.drawText(QRectF(0, 38, W, 14), Qt::AlignHCenter | Qt::AlignVCenter, spec->title);

    // blank leaves the pen dotted, so text drawn after a call first sets the ink pen again, as the
    // following lines do.
    auto blank = [&](qreal x0, qreal x1, qreal y) {
        p.setPen(QPen(rule, 0.8, Qt::DotLine));
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
    };
    p.setPen(ink);
    p.drawText(QRectF(12, 60, 136, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Stazione di"));
    // The rule sits at y 77, just inside the bottom of its 18-pixel label box (60 + 18), so it
    // reads as the line the label is written on.
    blank(150, 420, 77);
    p.setPen(ink);
    p.drawText(QRectF(12, 90, 136, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Treno n."));
    blank(150, 300, 107);
    p.setPen(ink);
    p.drawText(QRectF(304, 90, 26, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("del"));
    blank(330, 450, 107);

    // column heads
    p.setFont(small);
    p.setPen(ink);
    p.drawText(QRectF(4, 116, 40, 12), Qt::AlignLeft, QStringLiteral("DM"));
    p.drawText(QRectF(W - 40, 116, 36, 12), Qt::AlignRight, QStringLiteral("PdM"));
    p.setPen(QPen(ink, 1.2));
    p.drawLine(QPointF(8, 130), QPointF(W - 8, 130));

    const qreal top = 132, bottom = 588;
    // Example: 456 pixels over 20 rows give a pitch of 22.8; over 22 rows about 20.7.
    const qreal pitch = (bottom - top) / spec->rows;
    for (int r = 1; r <= spec->rows; ++r) {
        const qreal y = top + (r - 1) * pitch;
        const qreal mid = y + pitch / 2;
        p.setPen(QPen(rule, 0.6));
        // Each row draws only its lower rule; the top of row 1 is the thicker head line at 130.
        p.drawLine(QPointF(8, y + pitch), QPointF(W - 8, y + pitch));
        // tick boxes
        p.setPen(QPen(ink, 0.9));
        p.setBrush(Qt::white);
        // The two 14-pixel boxes are centred on the row: one in the DM column, one at x 436 just
        // past the last blank column, which ends at 430.
        p.drawRect(QRectF(12, mid - 7, 14, 14));
        p.drawRect(QRectF(436, mid - 7, 14, 14));
        p.setBrush(Qt::NoBrush);
        // number and text
        p.setFont(small);
        p.setPen(ink);
        // The number box ends at x 40 and the text starts at 45; the text box ends at 256, where
        // the first blank column begins.
        p.drawText(QRectF(25, y, 15, pitch), Qt::AlignRight | Qt::AlignVCenter, QString::number(r));
        p.drawText(QRectF(45, y, 211, pitch), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(rowsOf(*spec)[r - 1]));
        // blank columns (the order window lays its text boxes here)
        if (spec->p1.count(r)) blank(256, 320, mid + 7);
        // Blanks sit at mid + 7, level with the bottom of the tick boxes; the columns run 256 to
        // 320, 324 to 384 and 388 to 430.
        if (spec->p2.count(r)) blank(324, 384, mid + 7);
        if (spec->p3.count(r)) blank(388, 430, mid + 7);
    }
    p.setFont(small);
    p.setPen(ink);
    p.drawText(QRectF(12, 588, 200, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Il Dirigente Movimento"));
    p.drawText(QRectF(W - 212, 588, 200, 12), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Per ricevuta (PdM, PdB)"));
}

}  // namespace pictures
