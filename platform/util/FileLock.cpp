/*
 * Takes an exclusive, non-blocking flock on a file and keeps its descriptor open until the object
 * is destroyed. When another process already holds the lock, the holder is named by matching the
 * file's device and inode against /proc/locks and then reading that process's command name. take
 * opens the file read-only without creating it, so the file must already exist. holderOf is called
 * by take only when the lock is busy, but it also works on its own.
 */
#include "util/FileLock.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace orv {

namespace {

QString hostName() {
    char name[256] = {};
    // The buffer is zero-filled and gethostname gets one byte less than its size, so the last byte
    // stays zero even if the name is cut short.
    if (::gethostname(name, sizeof name - 1) != 0) return QStringLiteral("questo computer");
    return QString::fromLocal8Bit(name);
}

}  // namespace

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

std::unique_ptr<FileLock> FileLock::take(const QString& path, QString* holder) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (holder) *holder = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may overwrite it.
        const int e = errno;
        ::close(fd);
        if (holder) *holder = e == EWOULDBLOCK ? holderOf(path) : QString::fromLocal8Bit(std::strerror(e));
        return nullptr;
    }
    return std::unique_ptr<FileLock>(new FileLock(fd));
}

QString FileLock::holderOf(const QString& path) {
    struct stat st {};
    QString who = QStringLiteral("un altro processo");
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return who;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF": the holder's pid
    // and the file's device and inode.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return who;
    // Gives the device as two-digit hex major and minor, then the decimal inode, in the form
    // /proc/locks uses. For example, device 8,1 with inode 5678 gives "08:01:5678".
    const QString file = QStringLiteral("%1:%2:%3")
                             .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                             .arg(static_cast<qulonglong>(st.st_ino));
    for (const QByteArray& raw : locks.readAll().split('\n')) {
        const QStringList w = QString::fromLatin1(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only FLOCK lines whose sixth field is this file count, and the first one that matches
        // wins.
        if (w.size() < 6 || w.value(1) != QLatin1String("FLOCK") || w.value(5) != file) continue;
        const QString pid = w.value(4);
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
        // For example: "il processo 1234 (orvanta) su host". The part in brackets is left out when
        // /proc/<pid>/comm cannot be read or is empty.
        return QStringLiteral("il processo %1%2 su %3")
            .arg(pid, name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name), hostName());
    }
    // Also returned when stat fails, /proc/locks cannot be opened, or no line matches.
    return who;
}

}  // namespace orv
