#pragma once
// The telephone lines of a headless run's script, carried out on the
// station's telephone: the same answers and calls as the two telephone
// windows.

#include <QString>

namespace orv {

class Telephone;
struct ScriptAction;

// Carries out a "phone" action on the open station's telephone; returns its
// outcome for the report.
QString runPhoneAction(Telephone* phone, const ScriptAction& a);

}  // namespace orv
