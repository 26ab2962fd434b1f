#pragma once
// Operator actions on the panel that reach the databases.

#include <QString>

#include "db/Database.h"

namespace orv {

// A dragged label's new place, stored at once in enti column 4.
bool salvaPosizioneEtichetta(const db::ConnectionPtr& station, int numero, double top, double left);

}  // namespace orv
