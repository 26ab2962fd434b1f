// Developer aid: lays every picture of a catalogue out on one PNG, one row per family,
// on the colour the pictures are shown on, to look at the whole set at once.
#include "Catalogue.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace pictures;

int main(int argc, char **argv) {
    // The platform variable has to be set before QGuiApplication is constructed, so the tool can
    // paint and load fonts without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Five arguments must follow the program name, because ZOOM is read from a[5]; a short list
    // exits with 2.
    if (a.size() < 6) {
        std::fprintf(stderr, "usage: orvanta-picture-sheet CATALOGUE panel|desk DIR OUT.png ZOOM\n");
        return 2;
    }
    QString error;
    const auto families = readCatalogue(a[1], &error);
    // Any value other than "desk" selects the panel colours and the panel state list.
    const bool desk = a[2] == u"desk";
    const QDir dir(a[3]);
    // ZOOM is a whole-number factor: with 3, a 20x12 picture is shown at 60x36.
    const int zoom = a[5].toInt();
    const QColor bg = desk ? QColor(0x8a, 0x96, 0x88) : QColor(0x0c, 0x0e, 0x0d);
    const QColor fg = desk ? QColor(0x10, 0x10, 0x10) : QColor(0xb0, 0xb0, 0xb0);

    // A row's h is the sum of its wrapped lines' heights, and w is its widest line, leaving out
    // the 110 px label column.
    struct Row {
        QString label;
        std::vector<std::pair<QString, QImage>> pics;
        int h = 0;
        int w = 0;
    };
    std::vector<Row> rows;
    // The starting 8 is the top margin, matching the y = 8 where drawing begins.
    int sheetW = 0, sheetH = 8;
    for (const Family &f : families) {
        Row r;
        r.label = f.name;
        for (const QString &s : desk ? deskStates(f) : panelStates(f)) {
            QImage img(dir.filePath(f.name + s + ".gif"));
            if (img.isNull()) {
                std::fprintf(stderr, "missing %s%s\n", qPrintable(f.name), qPrintable(s));
                continue;
            }
            // QImage::scaled with a size defaults to fast, nearest-pixel scaling, so each source
            // pixel becomes a sharp zoom-by-zoom block.
            img = img.scaled(img.size() * zoom);
            r.pics.emplace_back(s, img);
        }
        // wrap long rows at 1400 px
        int x = 0, lineH = 0;
        for (const auto &pic : r.pics) {
            // A cell is at least 34 px wide so a narrow picture still has room for its caption,
            // plus 8 px of gap: 20 px wide gives 42, 50 gives 58.
            const int cw = std::max(pic.second.width(), 34) + 8;
            if (x + cw > 1400) {
                r.h += lineH;
                x = 0;
                lineH = 0;
            }
            x += cw;
            r.w = std::max(r.w, x);
            // The extra 14 px is the 12 px caption strip plus 2 px of spacing.
            lineH = std::max(lineH, pic.second.height() + 14);
        }
        r.h += lineH;
        sheetW = std::max(sheetW, r.w + 110);
        sheetH += r.h + 6;
        rows.push_back(std::move(r));
    }
    QImage sheet(sheetW, sheetH, QImage::Format_RGB32);
    sheet.fill(bg);
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    int y = 8;
    for (const Row &r : rows) {
        p.setPen(fg);
        p.drawText(QRect(4, y, 104, r.h), Qt::AlignLeft | Qt::AlignVCenter, r.label);
        // This placement pass must wrap exactly like the measuring pass above, offset by the 110
        // px label column, or pictures would spill past the row heights already summed into
        // sheetH.
        int x = 110, yy = y, lineH = 0;
        for (const auto &[s, img] : r.pics) {
            const int cw = std::max(img.width(), 34) + 8;
            if (x - 110 + cw > 1400) {
                yy += lineH;
                x = 110;
                lineH = 0;
            }
            p.drawImage(x, yy, img);
            p.setPen(fg);
            p.drawText(QRect(x, yy + img.height(), cw, 12), Qt::AlignLeft, s);
            x += cw;
            lineH = std::max(lineH, img.height() + 14);
        }
        y += r.h + 6;
    }
    // The painter is ended before saving so all drawing is flushed into the image.
    p.end();
    // Exit 0 on success and 1 if the PNG cannot be saved.
    return sheet.save(a[4]) ? 0 : 1;
}
