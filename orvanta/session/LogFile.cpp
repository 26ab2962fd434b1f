#include "session/LogFile.h"

#include <QFile>

#include "time/WallClock.h"
#include "util/Vb.h"

namespace orv {

bool LogFile::ScriviLog(const QString& Testo) const {
    QFile f(path_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QDateTime now = clock_.now();
    const QString line = vb::FormatDate(now, QStringLiteral("dd/mm/yy")) + QStringLiteral(" - Ora reale: ") +
                         vb::FormatDate(now, QStringLiteral("h.nn")) + QStringLiteral(" - ") + Testo +
                         QStringLiteral("\r\n");
    return f.write(line.toUtf8()) >= 0;
}

}  // namespace orv
