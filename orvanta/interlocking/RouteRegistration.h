#pragma once
// The route timers (tmrRegItin): one small state machine per route
// request, whose phase and working data travel in the timer's tag from
// tick to tick. Each tick performs one step: check and lock the track
// circuits, command and lock switches and level crossings, mark the
// shields, block the origin point, light indicators and low signals, ask
// for the line direction, clear the signals, wait for the route to be used
// up; or cancel it, in the ordinary way or by force.
//
// Tags (fields separated by one blank):
//   "I id" | "I  name"            request from a desk button / the keypad
//   "E name N R P id"            locked; N, R, P switch and crossing lists joined by "|"
//   "R name shieldID"            positions verified
//   "V name", "B name", "J name", "L name"
//   "A name a" | "A name a k"    clear the signals (a access, k countdown)
//   "S name a k" | "S name "
//   "Q name o" | "Q name"        set (o origin point) / ordinary cancellation refused
//   "D1 name"                    cancellation

#include <QHash>
#include <QString>
#include <QStringList>

#include "corvel/LineSection.h"
#include "interlocking/DeskCommandsEnv.h"

namespace orv {

class SimTimer;

class RouteRegistration {
public:
    explicit RouteRegistration(DeskEnvironment& env) : env_(env) {}

    // The tick of route timer `index`; any problem becomes a notice.
    void tick(int index, SimTimer& t);

    // The route timer of a button's Numero (or keypad route), or null.
    SimTimer* timer(int index) const;
    // Why the last request of that timer could not register (empty: none
    // known), and whether the operator has already been told.
    QString refusal(int index) const { return refusals_.value(index).why; }
    bool refusalTold(int index) const { return refusals_.value(index).told; }
    void clearRefusal(int index) { refusals_.remove(index); }

    // The request just started on route timer `index` was typed by the DM
    // on the keypad: if its way is not free it is refused at once, saying
    // why (the automation's requests wait for their way instead).
    void keypadRequest(int index, const QString& route);

    // The itinerari row of a route, split into its lists.
    struct Route {
        QString name;
        QStringList punti, cdb, devNormali, devRovesci, intallonabilita, pl, aspetti, bassi;
        QString accesso;
        QStringList altri, collegati;
        QString cdbChiave;
    };

private:
    Route readRoute(const QString& name) const;
    // Checks that every object the route names exists in this station;
    // returns what is missing, or an empty text.
    QString validate(const Route& r) const;

    void phaseI(int index, SimTimer& t, const QStringList& f);
    void phaseE(SimTimer& t, const QStringList& f);
    void phaseR(SimTimer& t, const QStringList& f);
    void phaseV(SimTimer& t, const QStringList& f);
    void phaseB(SimTimer& t, const QStringList& f);
    void phaseJ(SimTimer& t, const QStringList& f);
    void phaseL(SimTimer& t, const QStringList& f);
    void phaseA(SimTimer& t, const QStringList& f);
    void phaseS(SimTimer& t, const QStringList& f);
    void phaseQ(SimTimer& t, const QStringList& f);
    void phaseD1(SimTimer& t, const QStringList& f);

    // Releases what an abandoned request locked in its phase I.
    void abandon(SimTimer& t, const Route& r, const QStringList& lockedCdb, const QStringList& lockedSwitches,
                 const QString& why);
    void finish(SimTimer& t);
    void outcome(const QString& route, const QString& esito) const;
    void routeButton(const QString& name, const QString& picture, const QString& code, bool withHeight) const;

    // linea row of an access: station first, else the names exchanged;
    // throws DeskDataError naming the missing section.
    corvel::LineSection section(int access) const;

    // Blinking-shield list in the panel timer's tag.
    void removeShield(const QString& shieldId) const;
    QString shieldId(int point, QString* tipo = nullptr) const;

    double maintenance(int entiId) const;
    // The route's own signal (its first aspect pair) is back at its rest
    // aspect: its train has passed it.
    bool ownSignalPassed(const Route& r) const;
    // Some track circuit of the route is still locked and none is
    // occupied: no train has run over it.
    bool heldWithoutTrain(const Route& r) const;
    QString restAspect(int signal) const;
    bool anyTimerTag(const std::function<bool(const QStringList&)>& pred) const;

    // A notice once per request while it waits for the line direction
    // (with onlyWithReason, only when the line is held by the other way or
    // occupied: an ordinary request is settled at the next look).
    void tellWaiting(SimTimer& t, const QString& route, int access, bool onlyWithReason);

    struct Refusal {
        QString why;
        bool told = false;
    };
    DeskEnvironment& env_;
    int index_ = 0;  // the route timer of the tick under way
    QHash<int, Refusal> refusals_;
    QHash<int, QString> keypadRequests_;  // route timer -> route typed on the keypad
    QHash<SimTimer*, QString> waitingTold_;
    QHash<SimTimer*, QString> heldTold_;  // a switch held the other way, said once
    QHash<SimTimer*, QString> lastProblem_;
};

}  // namespace orv
