#pragma once
// The station's line accesses (accessi); their line sections are
// corvel::LineSection.

#include <QString>
#include <optional>
#include <vector>

#include "db/Database.h"

namespace orv {

struct AccessPart {
    int number = 0;     // 1, 2, 3 … in order
    QString neighbour;  // neighbouring station
    QString track;      // "S", "D" or "U"
    QString cdb;        // access track circuit
};

// Splits the access list ("k|name|track|cdb" parts joined by two blanks).
// An unreadable part gives nothing and a message in *error.
std::optional<std::vector<AccessPart>> parseAccessi(const QString& list, QString* error);

// The station's access list from the line database (empty when the
// station has no row).
std::optional<std::vector<AccessPart>> readAccessi(const db::ConnectionPtr& line, const QString& station,
                                                   QString* error);

}  // namespace orv
