#pragma once
// The sealed levers of the desk, which override or suspend the ordinary
// checks of the interlocking: the origin-point lever TlTm (artificial
// release of a point blocked by a route, and the shunting zone granted by
// hand), the signal levers TbS and Tz, the forced-cancellation lever TlD
// and the override levers TcD, TbD, TcPL and TIll. Turning one out of its
// normal position first asks the operator to break the seal; turning it
// back needs no question.
//
// A plain class: the desk forwards presses here by kind of control; the
// levers only change the state tables (and the lever's picture and code).

#include <QString>
#include <QStringList>
#include <functional>

#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class Operator;

class SealedLevers {
public:
    static const QString kTitoloSpiombamento;  // "Spiombamento necessario"

    SealedLevers(DeskEnvironment& env, Operator* op) : env_(env), op_(op) {}

    // The banco Tipo values served here.
    static const QStringList& kinds();

    // Mouse events of a desk control (button 1 left, 2 right). Controls of
    // other kinds are left alone and return false.
    bool mouseDown(int id, int button, int shift);
    bool mouseUp(int id, int button, int shift);

    // The main signal n back to its rest aspect (with the aspect-change
    // sound) when it shows another one.
    void RipristinaSegnale(int n);

    // Where the lever stands, as a trainee would read it: "sx", "C" or
    // "dx". The override levers keep their stored code, so their position
    // is read from the flag they set; a point blocked by hand is "dx".
    // Empty for a control that is not one of these levers.
    QString position(int id) const;

    // The aspect-change sound (SuonaCambioAspetto).
    std::function<void()> SuonaCambioAspetto;

private:
    struct Lever {
        int id = 0;
        QString tipo, code, label, dati;
        int numero = 0;
        double height = 0;
    };
    // The lever's row; false when there is none (or it is not a sealed lever).
    bool read(int id, Lever* l) const;
    // What the station lacks for this lever to be worked; empty when nothing.
    QString missingData(const Lever& l) const;
    bool unseal(const QString& question);
    void show(const Lever& l, const QString& state);
    void store(Lever& l, const QString& code);
    void refuse(const QString& text);

    QString tlTm(Lever& l, int button, bool down);
    QString tbS(Lever& l, int button);
    QString tlD(Lever& l, int button);
    QString tz(Lever& l, int button);
    QString overrideLever(Lever& l, int button);

    // TlTm zone: "D 6|FD 101|PL 1".
    struct ZoneDevice {
        QString kind;
        int numero = 0;
    };
    static QList<ZoneDevice> zone(const QString& dati, bool* ok);
    void unlockZone(const Lever& l);
    int secondSignal(const Lever& l) const;  // 0 when none

    DeskEnvironment& env_;
    Operator* op_;
};

}  // namespace orv
