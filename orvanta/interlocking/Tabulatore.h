#pragma once
// The route keypad of a station whose desk has no route buttons: the
// operator types a short command on the keys, reads it on a one-line
// display and executes it with "C". Three commands:
//   It oo dd C        set the route from point oo to point dd
//   dIt oo C/N C      cancel the route set from point oo (always forced)
//   D nn C/N C        move switch nn to normal (A/R: to reverse)
// The keypad uses the desk's route timers and state tables; its switch
// movements are completed by the panel's verification cycle.
//
// A plain class: the window frmTabulatore shows the display and forwards
// key presses and typed keys here.

#include <QString>
#include <QStringList>
#include <functional>

#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class RouteRegistration;

class Tabulatore {
public:
    // `routes` (may be null) learns which requests were typed here.
    explicit Tabulatore(DeskEnvironment& env, RouteRegistration* routes = nullptr) : env_(env), routes_(routes) {}

    // The captions of the keys, in the order the window lays them out.
    static const QStringList& keys();

    const QString& display() const { return display_; }

    // A key of the keypad, by its caption: appends it, deletes the last one
    // ("CE") or executes the display ("C").
    void premi(const QString& caption);
    // A key typed on the keyboard, by its key code (numeric keypad codes,
    // 68 "D", 73 "dIt", 43 execute); other codes are ignored. Returns the
    // caption it stood for, empty when ignored.
    QString PressioneTasti(int Codice);

    // Empties the display (the window's Esc key: a command typed wrong is
    // dropped at once instead of key by key with CE).
    void cancella();

    // What the last "C" did: the route or switch commanded, or why nothing
    // was done (the notice shown).
    const QString& esito() const { return esito_; }

    // Called whenever the display changes.
    std::function<void()> displayChanged;

private:
    void cancelLast();
    void execute();
    bool setRoute(const QString& origin, const QString& destination);
    bool cancelRoute(const QString& origin);
    bool moveSwitch(int n, bool toNormal);
    void refuse(const QString& text);
    void changed();

    DeskEnvironment& env_;
    RouteRegistration* routes_;
    QString display_;
    QString esito_;
};

}  // namespace orv
