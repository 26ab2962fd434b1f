#pragma once
// Operator actions on the panel that reach the databases.

#include <QString>

#include "db/Database.h"

namespace orv {

// Paddle departure order on panel object `id`: on a track circuit, every
// train waiting there for the DM's hand signal (state "12") may leave.
// Returns the number of trains released (0 for any other object).
int ordinePaletta(const db::ConnectionPtr& station, const db::ConnectionPtr& line, int id);

// A dragged label's new place, stored at once in enti column 4.
bool salvaPosizioneEtichetta(const db::ConnectionPtr& station, int numero, double top, double left);

}  // namespace orv
