#pragma once
// The per-access tables of the bidirectional-line devices (CsRC and Tbfs
// state codes, fs and reversal steps), shared by the devices' window and
// the panel's block timers.

#include "common/Stati.h"

namespace orv {

// Sizes the tables when they do not match the access list: devices at
// rest, the Tbfs lamps showing a direction away from the station as "01dx".
void ensureLineDeviceTables(Stati& s);

}  // namespace orv
