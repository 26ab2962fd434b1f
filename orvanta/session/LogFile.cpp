/*
 * Appends one entry per call, stamped with the wall clock. The mutable members count the entries
 * lost since the last successful write, so that the next write can report them.
 */
#include "session/LogFile.h"

#include "util/OutputFile.h"

#include "time/WallClock.h"
#include "util/Vb.h"

namespace orv {

bool LogFile::ScriviLog(const QString& Testo) const {
    const QDateTime now = clock_.now();
    auto entry = [&now](const QString& text) {
        return vb::FormatDate(now, QStringLiteral("dd/mm/yy")) + QStringLiteral(" - Ora reale: ") +
               vb::FormatDate(now, QStringLiteral("h.nn")) + QStringLiteral(" - ") + text + QStringLiteral("\r\n");
    };
    QString lines;
    // The log was cut off: a line of it may have been left half written.
    if (lost_ > 0)
        lines = QStringLiteral("\r\n") +
                entry(QStringLiteral("Registro interrotto: %1 righe non scritte (%2).").arg(lost_).arg(failure_));
    lines += entry(Testo);
    QString why;
    // On failure the count grows, and the latest reason replaces the older one, so the notice
    // names the last cause.
    if (!appendToFile(path_, lines.toUtf8(), &why)) {
        ++lost_;
        failure_ = why;
        return false;
    }
    // A write that succeeded, notice included, clears the count.
    lost_ = 0;
    return true;
}

}  // namespace orv
