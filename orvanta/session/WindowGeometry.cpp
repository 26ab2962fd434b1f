/*
 * Reads and stores a window's place in the station database's finestre table, taking each row's
 * fields by position: field 0 is the window's name and fields 1 to 4 are top, left, width and
 * height. finestreWrite updates an existing row. finestreWriteOrAdd first checks with finestreRead
 * and inserts a row only when none was found. Any failure, from a null connection to a thrown
 * database error, becomes nullopt or false.
 */
#include "session/WindowGeometry.h"

namespace orv {

std::optional<WindowPlace> finestreRead(const db::ConnectionPtr& station, const QString& window) {
    if (!station) return std::nullopt;
    try {
        const auto rs = station->query(QStringLiteral("SELECT * FROM finestre WHERE Nome = ?"), {window});
        if (rs.empty()) return std::nullopt;
        // Field 0 holds the name, so the place starts at field 1, whatever the fields are called.
        WindowPlace p{rs.number(0, 1), rs.number(0, 2), rs.number(0, 3), rs.number(0, 4)};
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool finestreWrite(const db::ConnectionPtr& station, const QString& window, const WindowPlace& p) {
    if (!station) return false;
    try {
        // Fields 1 to 4 by position, whatever the file calls them.
        const auto rs = station->query(QStringLiteral("SELECT * FROM finestre WHERE Nome = ?"), {window});
        // A row with fewer than five fields has no place to update, so it counts as false, like a
        // missing row.
        if (rs.empty() || rs.fieldCount() < 5) return false;
        auto col = [&](int i) {
            QString n = rs.fieldNames().at(i);
            // Doubling any double quote keeps an odd field name inside its quoted identifier.
            n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + n + QLatin1Char('"');
        };
        const QString sql = QStringLiteral("UPDATE finestre SET %1 = ?, %2 = ?, %3 = ?, %4 = ? WHERE Nome = ?")
                                .arg(col(1), col(2), col(3), col(4));
        // Stored as single-precision numbers.
        const int n = station->exec(sql, {double(float(p.top)), double(float(p.left)), double(float(p.width)),
                                          double(float(p.height)), window});
        // n counts the rows changed; zero means nothing was stored.
        return n > 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool finestreWriteOrAdd(const db::ConnectionPtr& station, const QString& window, const WindowPlace& p) {
    if (!station) return false;
    if (finestreRead(station, window)) return finestreWrite(station, window, p);
    try {
        const int n = station->exec(
            QStringLiteral("INSERT INTO finestre VALUES (?, ?, ?, ?, ?)"),
            {window, double(float(p.top)), double(float(p.left)), double(float(p.width)), double(float(p.height))});
        return n > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace orv
