#pragma once
// Whether a station file can be worked, found before anything is written:
// the file and its line database are read on read-only connections only,
// so a refused station is left byte for byte as it was.

#include <QString>
#include <functional>

#include "db/Database.h"

namespace orv {

// The longest text a session accepts in the line database: the program
// never writes a longer one (a value typed in is bounded at entry).
constexpr int kLongestText = 4096;

// The checks of the rooms above the session (panel, numbering, desk), on
// the read-only connections; the reason of a refusal, or empty.
using StationProbe =
    std::function<QString(const db::ConnectionPtr& station, const db::ConnectionPtr& line, const QString& nome)>;

// Empty when the station can be opened for a session; otherwise the
// message that tells the operator why not (not a database, not a station,
// no properties row, no or a foreign line database, a line database that
// is missing, not a file, not a database or without its tables, a file or
// folder that is read-only, then what `probe` finds). *lineName gets
// proprieta.DB_linea. A line database is followed only inside the
// station's folder.
QString whyStationNotWorkable(const QString& path, const StationProbe& probe = {}, QString* lineName = nullptr);

}  // namespace orv
