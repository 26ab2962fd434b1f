#pragma once
// The one way the simulated field speaks to the DM: a message arrives at the
// station telephone. The operator room implements it; the station room
// hands it to the field.

#include <QString>

namespace orv {

class PhoneLine {
public:
    virtual ~PhoneLine() = default;
    virtual void RiceviComunicazione(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) = 0;
};

}  // namespace orv
