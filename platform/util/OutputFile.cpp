/*
 * Classifies what is at a path without following links and turns that into an Italian refusal
 * text. Both writers rely on it. writeWholeFile checks first and then replaces the file through
 * QSaveFile. appendToFile lets the open flags refuse links, then checks on the open descriptor
 * that it really is a regular file. Each writer returns false and puts the reason in *why when why
 * is not null.
 */
#include "util/OutputFile.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

FileKind fileKindOf(const QString& path) {
    struct stat st {};
    // lstat reports a link itself rather than its target. Any failure, a missing file included,
    // counts as None.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return FileKind::None;
    if (S_ISLNK(st.st_mode)) return FileKind::Link;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    return FileKind::Special;
}

QString outputRefusal(const QString& path) {
    switch (fileKindOf(path)) {
        case FileKind::Link:
            return QStringLiteral("%1 è un collegamento: il programma non scrive attraverso i collegamenti").arg(path);
        case FileKind::Folder:
            return QStringLiteral("%1 è una cartella").arg(path);
        case FileKind::Special:
            return QStringLiteral("%1 non è un file ordinario (è un dispositivo, una pipe o un socket)").arg(path);
        case FileKind::None:
        case FileKind::Regular:
            break;
    }
    // None and Regular give an empty text, which means the path may be written.
    return {};
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why) {
    if (const QString no = outputRefusal(path); !no.isEmpty()) {
        if (why) *why = no;
        return false;
    }
    QSaveFile f(path);
    // Never written in place: a failure leaves the old file as it was.
    f.setDirectWriteFallback(false);
    // A short write skips commit. errorString then becomes the reason, and cancelWriting drops the
    // temporary file.
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
    if (why) *why = f.errorString();
    f.cancelWriting();
    return false;
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* why) {
    auto fail = [why](const QString& w) {
        if (why) *why = w;
        return false;
    };
    // O_NOFOLLOW refuses a link as part of the open itself, failing with ELOOP. O_NONBLOCK keeps
    // the open from waiting on a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int e = errno;
        if (e == ELOOP) return fail(outputRefusal(path));
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    struct stat st {};
    // Checks the object that was actually opened, which catches devices, pipes and sockets.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("%1 non è un file ordinario (è un dispositivo, una pipe o un socket)").arg(path));
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 is reported as a full disk instead of being retried, so the
            // loop cannot spin forever.
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(QString::fromLocal8Bit(std::strerror(e)));
        }
        done += n;
    }
    // An error that shows up only at close still makes the append fail.
    if (::close(fd) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

}  // namespace orv
