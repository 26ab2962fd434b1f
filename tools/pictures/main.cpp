// Writes every picture the panel and the desk can ask for, plus the paddle pointer and
// the written order forms, into the folders given on the command line.
#include "Catalogue.h"
#include "GifWriter.h"
#include "Painters.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>

using namespace pictures;

namespace {

// Pictures are drawn at four times their final size and then shrunk smoothly, which antialiases
// edges.
constexpr int kSupersample = 4;

// The output is w*scale by h*scale pixels: w=20, h=10, scale=2 draws on a 160x80 canvas and
// returns 40x20. Every caller passes 1.0 for unitsPerPixel, so one drawing unit is one output
// pixel at scale 1.
QImage render(int w, int h, int scale, qreal unitsPerPixel, const std::function<void(QPainter &)> &draw) {
    QImage big(w * scale * kSupersample, h * scale * kSupersample, QImage::Format_ARGB32_Premultiplied);
    // Undrawn areas stay transparent, and writeGif later resolves them against the matte colour.
    big.fill(Qt::transparent);
    {
        // The painter lives in its own block so it is destroyed, and its drawing finished, before
        // the canvas is scaled down.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(scale * kSupersample / unitsPerPixel, scale * kSupersample / unitsPerPixel);
        draw(p);
    }
    return big.scaled(w * scale, h * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// It returns 1 so callers can write return fail(...) and exit with an error in one step.
int fail(const QString &msg) {
    std::fprintf(stderr, "orvanta-pictures: %s\n", qPrintable(msg));
    return 1;
}

void usage() {
    std::fprintf(stderr,
                 "usage: orvanta-pictures --panel DIR --desk DIR --forms DIR\n"
                 "                        [--catalogue FILE] [--catalogue-desk FILE] [--scale N]\n");
}

}  // namespace

int main(int argc, char **argv) {
    // This must be set before QGuiApplication is constructed, so it runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts need the GUI side of Qt

    QString panelDir, deskDir, formsDir;
    QString panelCat = QStringLiteral(ORVANTA_PICTURES_SOURCE_DIR "/catalogue.txt");
    QString deskCat = QStringLiteral(ORVANTA_PICTURES_SOURCE_DIR "/catalogue-banco.txt");
    int scale = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // It consumes the following argument; a flag given last yields an empty string, so its
        // folder is skipped, or for --scale it becomes 0 and fails the range check.
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--panel") panelDir = next();
        else if (a == u"--desk") deskDir = next();
        else if (a == u"--forms") formsDir = next();
        else if (a == u"--catalogue") panelCat = next();
        else if (a == u"--catalogue-desk") deskCat = next();
        else if (a == u"--scale") scale = next().toInt();
        else {
            usage();
            return fail(QStringLiteral("unknown argument '%1'").arg(a));
        }
    }
    // At least one output folder is required; with none, it exits with 2, as for a usage error.
    if (panelDir.isEmpty() && deskDir.isEmpty() && formsDir.isEmpty()) {
        usage();
        return 2;
    }
    if (scale < 1 || scale > 4) return fail(QStringLiteral("--scale must be 1..4"));

    int written = 0;
    // It returns 0 after counting a written file, or 1 through fail; each caller returns that
    // nonzero code, so generation stops at the first failed write.
    auto save = [&](const QImage &img, const QString &dir, const QString &file, QColor matte, bool transparent) {
        const QString err = writeGif(img, QDir(dir).filePath(file), matte, transparent);
        if (!err.isEmpty()) return fail(err);
        ++written;
        return 0;
    };

    if (!panelDir.isEmpty()) {
        QString error;
        const auto families = readCatalogue(panelCat, &error);
        // An empty catalogue counts as failure, and the message comes from readCatalogue.
        if (families.empty()) return fail(error);
        // mkpath creates missing parent folders and also succeeds when the folder already exists.
        if (!QDir().mkpath(panelDir)) return fail(QStringLiteral("cannot create %1").arg(panelDir));
        for (const Family &f : families) {
            const QStringList states = panelStates(f);
            // An empty state list means the family's kind is not recognised.
            if (states.isEmpty()) return fail(QStringLiteral("panel family %1: unknown kind %2").arg(f.name, f.kind));
            for (const QString &s : states) {
                QImage img = render(f.width, f.height, scale, 1.0, [&](QPainter &p) { paintPanel(p, f, s); });
                if (int rc = save(img, panelDir, f.name + s + ".gif", kPanelBackground, true)) return rc;
            }
        }
    }
    if (!deskDir.isEmpty()) {
        QString error;
        const auto families = readCatalogue(deskCat, &error);
        if (families.empty()) return fail(error);
        if (!QDir().mkpath(deskDir)) return fail(QStringLiteral("cannot create %1").arg(deskDir));
        for (const Family &f : families) {
            const QStringList states = deskStates(f);
            if (states.isEmpty()) return fail(QStringLiteral("desk family %1: unknown kind %2").arg(f.name, f.kind));
            // Desk sizes are in twips at 15 per pixel: 300x225 becomes 20x15, while 310 is
            // rejected.
            if (f.width % 15 || f.height % 15)
                return fail(
                    QStringLiteral("desk family %1: size must be whole pixels (multiples of 15 twips)").arg(f.name));
            const int w = f.width / 15, h = f.height / 15;
            for (const QString &s : states) {
                QImage img = render(w, h, scale, 1.0, [&](QPainter &p) { paintDesk(p, f, s, QSizeF(w, h)); });
                if (int rc = save(img, deskDir, f.name + s + ".gif", kDeskConsole, true)) return rc;
            }
        }
    }
    if (!formsDir.isEmpty()) {
        if (!QDir().mkpath(formsDir)) return fail(QStringLiteral("cannot create %1").arg(formsDir));
        for (const char *name : {"M40DLBANBA", "M40DLdbBA", "M40DLdbBmBcaBTel"}) {
            // 6930x9000 twips gives 462x600 pixels.
            const int w = 6930 / 15, h = 9000 / 15;
            // Text is drawn at the final size with hinting, not shrunk from a
            // larger drawing: small print stays sharp.
            QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
            // Forms are opaque: they are filled white and written without transparency.
            img.fill(Qt::white);
            {
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.setRenderHint(QPainter::TextAntialiasing);
                // Only the output scale is applied here, with no supersampling.
                p.scale(scale, scale);
                paintForm(p, QString::fromLatin1(name), QSizeF(w, h));
            }
            if (int rc = save(img, formsDir, QString::fromLatin1(name) + ".gif", Qt::white, false)) return rc;
        }
    }
    // The count covers every picture written across all three folders.
    std::printf("orvanta-pictures: %d pictures written\n", written);
    return 0;
}
