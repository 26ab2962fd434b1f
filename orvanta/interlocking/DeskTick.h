#pragma once
// The desk's 1-second timer (tmrIntermittenze): counts the switch and
// level-crossing movements down, blinks the lamps of the levers while they
// run, and completes them with ManovraDev and ManovraPL, which store the
// final position and repaint desk and panel.

#include <QString>

#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class DeskTick {
public:
    explicit DeskTick(DeskEnvironment& env) : env_(env) {}

    // One tick; a data problem becomes a notice, never an exception.
    void tick();

    // Completes a switch movement: "N" normal, anything else reverse.
    void ManovraDev(int Numero, const QString& NuovaPosizione);
    // Completes a barrier movement whose time has run out.
    void ManovraPL(int Numero);

private:
    void switches();
    void originLevers();
    void levelCrossings();
    void blinkSwitchLever(int id, const QString& tipo, QString code, const QString& lit);

    DeskEnvironment& env_;
    QString lastProblem_;
};

}  // namespace orv
