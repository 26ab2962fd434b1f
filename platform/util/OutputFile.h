#pragma once
// The files the program writes (reports, pictures, exports, the log) are
// written only as plain files of their own: never through a link, which
// could lead to a station or a system file, and never onto a device, a
// pipe or a socket, which would swallow them.

#include <QByteArray>
#include <QString>

namespace orv {

enum class FileKind { None, Regular, Link, Folder, Special };

// What is at `path` itself (a link is not followed).
FileKind fileKindOf(const QString& path);

// Why `path` may not be written, in the program's words ("è un
// collegamento", ...), or empty when it is missing or a plain file.
QString outputRefusal(const QString& path);

// Writes `bytes` whole or not at all: a file beside it, renamed over it
// once complete. False with the reason when refused or when it fails (a
// full disk): nothing is left behind.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why);

// Appends `bytes` to a plain file (made when missing), never through a
// link; the reason of a failure in *why.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* why);

}  // namespace orv
