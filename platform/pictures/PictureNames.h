#pragma once
// Picture files of the panel and the desk: program folder, the station's
// picture folder (stored with backslashes, "\ImmaginiQL\"), then the name.

#include <QDir>
#include <QString>

namespace orv {

inline QString pictureFolder(const QString& appPath, const QString& stored) {
    QString f = stored;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(appPath + QLatin1Char('/') + f) + QLatin1Char('/');
}

// Folder (from pictureFolder) + name + ".gif".
inline QString pictureFile(const QString& folder, const QString& name) {
    return folder + name + QStringLiteral(".gif");
}

}  // namespace orv
