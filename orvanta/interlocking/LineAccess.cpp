/*
 * Turns the accessi row of one station in the line database into a list of AccessPart entries, one
 * per access. readAccessi fetches the text and parseAccessi validates and splits it.
 */
#include "interlocking/LineAccess.h"

#include "util/Vb.h"

namespace orv {

std::optional<std::vector<AccessPart>> parseAccessi(const QString& list, QString* error) {
    std::vector<AccessPart> out;
    // Blank text gives an empty list, which is not a failure.
    if (list.trimmed().isEmpty()) return out;
    // Parts are separated by two blanks and fields by '|'. Example: "1|B|S|c1  2|C|D|c2" gives two
    // accesses.
    const QStringList parts = vb::Split(list.trimmed(), QStringLiteral("  "));
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList f = parts[i].trimmed().split(QLatin1Char('|'));
        bool ok = false;
        const int k = f.value(0).trimmed().toInt(&ok);
        // Each part needs exactly four fields, a number equal to its position and a non-empty
        // neighbour. The track and cdb fields may be empty.
        if (f.size() != 4 || !ok || k != i + 1 || f[1].trimmed().isEmpty()) {
            if (error)
                *error = QStringLiteral(
                             "Tabella accessi: la parte %1 (\"%2\") non è nella forma "
                             "numero|stazione|binario|cdb con numeri 1, 2, 3 … in ordine.")
                             .arg(i + 1)
                             .arg(parts[i]);
            return std::nullopt;
        }
        out.push_back({k, f[1].trimmed(), f[2].trimmed(), f[3].trimmed()});
    }
    return out;
}

std::optional<std::vector<AccessPart>> readAccessi(const db::ConnectionPtr& line, const QString& station,
                                                   QString* error) {
    const auto rs = line->query(QStringLiteral("SELECT * FROM accessi WHERE Nome_stazione = ?"), {station});
    if (rs.empty()) return std::vector<AccessPart>{};
    // Only the second column of the first matching row is read.
    return parseAccessi(rs.text(0, 1), error);
}

}  // namespace orv
