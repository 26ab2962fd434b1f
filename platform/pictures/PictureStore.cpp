/*
 * Loads pictures by path with layered caches. normalise makes the key, and resolve maps the key
 * case-insensitively to an existing file. image and pixmap keep one result per key. A path that
 * finds no file or fails to load yields a magenta placeholder, which is cached like a real picture
 * and reported once through the missing handler. clear keeps the missing set and the read count.
 */
#include "pictures/PictureStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace orv {

QString PictureStore::normalise(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(p);
}

QImage PictureStore::placeholder(QSize size) {
    // A cross on a side under 4 pixels wouldn't show. The pen is an eighth of the shorter side, at
    // least 1: 2 for 16x16.
    if (size.width() < 4 || size.height() < 4) size = QSize(16, 16);
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QPen pen(QColor(255, 0, 255));
    pen.setWidth(std::max(1, std::min(size.width(), size.height()) / 8));
    p.setPen(pen);
    // Shrunk by one so the inclusive right and bottom edges stay inside the image.
    const QRect r = img.rect().adjusted(0, 0, -1, -1);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    return img;
}

void PictureStore::clear() {
    images_.clear();
    pixmaps_.clear();
    resolved_.clear();
    listings_.clear();
}

const QHash<QString, QString>& PictureStore::listing(const QString& dir) {
    auto it = listings_.find(dir);
    if (it != listings_.end()) return *it;
    QHash<QString, QString> names;
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& e : entries) {
        // An exact-case twin wins over a later differently-cased one.
        const QString key = e.toLower();
        // A key is replaced unless its stored name is already the lower-case one. Among other
        // spellings the last listed wins: for A.gif then a.GIF, a.GIF is kept.
        if (!names.contains(key) || names.value(key) != key) names.insert(key, e);
    }
    return *listings_.insert(dir, std::move(names));
}

QString PictureStore::resolveUncached(const QString& path) {
    if (path.isEmpty()) return {};
    // The exact path is tried first, and only a miss starts the walk.
    if (QFileInfo(path).isFile()) return path;
    // Walk from the root, matching each part without regard to case.
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString next = QDir(cur).filePath(part);
        // Each part is first matched exactly, so folders are listed only where the case differs.
        if (!QFileInfo::exists(next)) {
            const auto& names = listing(cur);
            const auto hit = names.constFind(part.toLower());
            if (hit == names.cend()) return {};
            next = QDir(cur).filePath(*hit);
        }
        cur = next;
    }
    // The last part must be a file; a folder gives an empty result.
    return QFileInfo(cur).isFile() ? cur : QString();
}

QString PictureStore::resolve(const QString& path) {
    const QString key = normalise(path);
    auto it = resolved_.constFind(key);
    if (it != resolved_.cend()) return *it;
    const QString found = resolveUncached(key);
    // Failures are cached as empty strings, so a missing path isn't searched again until clear().
    resolved_.insert(key, found);
    return found;
}

QImage PictureStore::image(const QString& path, QSize fallbackSize) {
    const QString key = normalise(path);
    auto it = images_.constFind(key);
    if (it != images_.cend()) return *it;
    QImage img;
    const QString file = resolve(key);
    if (!file.isEmpty()) {
        // Counts every file attempted, including ones that fail to decode.
        ++filesRead_;
        img.load(file);
    }
    if (img.isNull()) {
        img = placeholder(fallbackSize);
        if (!missing_.contains(key)) {
            missing_.insert(key);
            if (onMissing_) onMissing_(key);
        }
    }
    images_.insert(key, img);
    return img;
}

QPixmap PictureStore::pixmap(const QString& path, QSize fallbackSize) {
    const QString key = normalise(path);
    auto it = pixmaps_.constFind(key);
    if (it != pixmaps_.cend()) return *it;
    QPixmap pm = QPixmap::fromImage(image(key, fallbackSize));
    pixmaps_.insert(key, pm);
    return pm;
}

}  // namespace orv
