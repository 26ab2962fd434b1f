#pragma once
// The desk's supply: the Tacc key switches the desk's indications on
// (right button) or off (left button), rewriting the lamps of every lever
// from the field or to dark and storing the result in the station file;
// the sealed Te lever acknowledges the alarm of the 48 V DC supply.
//
// The supply failure itself is a random event: it calls
// MancanzaAlimentazione48V when the supply fails and
// RipristinoAlimentazione48V when it comes back.
//
// A failure while the desk is on holds the Tacc key. Acknowledging the
// alarm with Te once the supply is back leaves the desk switched off, as
// its key then shows, so that Tacc switches it on again: the desk always
// comes back.

#include <QString>
#include <vector>

#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class Operator;

class DeskSupply {
public:
    DeskSupply(DeskEnvironment& env, Operator* op) : env_(env), op_(op) {}

    // Mouse events of the Tacc key and the Te lever; false for other controls.
    bool mouseDown(int id, int button, int shift);
    bool mouseUp(int id, int button, int shift);

    // The 48 V supply fails: the Te lever lights, the Tacc key is held
    // while the desk is on, the notice line says so.
    void MancanzaAlimentazione48V();
    // The supply is back (to be acknowledged with Te).
    void RipristinoAlimentazione48V();

    // Switching on and off, as the key's right and left presses do; false
    // (with a notice saying why) when the desk cannot be switched.
    bool accendi();
    bool switchOff();

    // "dx" (switched on) or "C" (off) for the Tacc key, "C" for Te; empty
    // for other controls.
    QString position(int id) const;

    static const QString kAllarme48V;     // "Allarme Alimentazione: ..."
    static const QString kRipristino48V;  // "Corrente Continua a 48 V ristabilita."

private:
    struct Row {
        int id = 0;
        QString code;
        int numero = 0;
    };
    std::vector<Row> rows(const QString& tipo) const;
    void set(const Row& r, const QString& tipo, const QString& code);
    void taccPicture(const QString& state);
    // Why the key cannot be worked now; empty when it can.
    QString held() const;
    QString unsealedTcPL() const;
    bool sequence(bool on);
    QString te(int button, bool down);

    DeskEnvironment& env_;
    Operator* op_;
};

}  // namespace orv
