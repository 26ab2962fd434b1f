#pragma once
// Pictures of the panel and the desk, read once and kept.
//
// Station files name pictures with Windows habits: backslashes in folder
// names and letter case that does not match the files on disk. Both are
// forgiven here. A picture that cannot be found is drawn as a visible
// placeholder (a magenta cross) and reported once, so a station with a
// missing file still opens and the hole shows on screen.

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <functional>

namespace orv {

class PictureStore {
public:
    using MissingHandler = std::function<void(const QString& path)>;

    PictureStore() = default;

    // Called once per missing path (as asked for, after the backslash fix).
    void setMissingHandler(MissingHandler h) { onMissing_ = std::move(h); }

    // The picture at `path`; a placeholder of `fallbackSize` when missing.
    QImage image(const QString& path, QSize fallbackSize = QSize(16, 16));
    // The same as a pixmap (needs a QGuiApplication).
    QPixmap pixmap(const QString& path, QSize fallbackSize = QSize(16, 16));

    // Existing file for a path asked for, or an empty text. Every folder
    // and the file name are matched without regard to letter case.
    QString resolve(const QString& path);
    bool exists(const QString& path) { return !resolve(path).isEmpty(); }

    // "\a\b.gif" -> "/a/b.gif", doubled separators collapsed.
    static QString normalise(const QString& path);
    static QImage placeholder(QSize size);

    int filesRead() const { return filesRead_; }
    QStringList missing() const { return QStringList(missing_.begin(), missing_.end()); }
    // Forget cached pictures and folder listings (files changed on disk).
    void clear();

private:
    // Lower-case name -> actual name, per folder (actual path).
    const QHash<QString, QString>& listing(const QString& dir);
    QString resolveUncached(const QString& path);

    QHash<QString, QImage> images_;  // key: normalised path asked for
    QHash<QString, QPixmap> pixmaps_;
    QHash<QString, QString> resolved_;  // normalised path -> existing file or ""
    QHash<QString, QHash<QString, QString>> listings_;
    QSet<QString> missing_;
    MissingHandler onMissing_;
    int filesRead_ = 0;
};

}  // namespace orv
