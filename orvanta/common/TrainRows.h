#pragma once
// The rows of the line's train table (generalita_treni) that the movement,
// the occupation, the route automation and the headless report read every
// tick: one cache per line connection, shared by all of them, so that the
// rows a tick changed are read once, not once per reader.

#include <memory>

#include "db/TableCache.h"

namespace orv::trainrows {

// The columns of the shared cache, in this order.
enum Column : size_t { Numero, Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso };

// A reader of the shared cache of `line`'s train table.
inline std::unique_ptr<db::TableReader> reader(const db::ConnectionPtr& line) {
    return std::make_unique<db::TableReader>(db::TableCache::shared(
        line, QStringLiteral("generalita_treni"),
        QStringLiteral("Numero, Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso")));
}

}  // namespace orv::trainrows
