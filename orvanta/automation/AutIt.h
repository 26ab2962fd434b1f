#pragma once
// Route automation (Aut-It): for a train announced from the line, about to
// leave a platform or passing through, works out the route it needs,
// queues it, shows it blinking in status-bar panel 4 for 15 ticks of
// tmrAutIt (a click there refuses it and excludes the train) and then
// starts it on a free desk route timer with the keypad's tag "I  route".
//
// The two lists are the main program's: ListaAttesaAutIt (queued
// proposals, "|train@route" entries) and EsclusioniAutIt (excluded trains,
// "|train" entries). The pending proposal is tmrAutIt's tag,
// "countdown|train|route".
//
// Choices of ours where the behaviour was open:
// - Departures about to happen are looked for once per simulated second:
//   a tick takes the trains whose planned departure lies in
//   (last second examined + 30, now + 30], so each departure second is
//   seen exactly once even though two ticks fall within one second.
// - Every desk route timer is a candidate for a route start (first free
//   one by index), not only every second one.
// - A transit or departure needs the exit access: a train whose run ends
//   here, or whose next station is reached by no "D"/"U" access, gets no
//   route; this is reported as a data problem.
// - A platform track is a whole number 1..99 after its suffix is removed
//   ("4A" -> IV, "13" -> XIII); anything else gives no route, reported.
// - A route name missing from itinerari is not queued: the problem goes to
//   Log.txt and the notice line, once per train, and the rest goes on.
// - A queued entry of a train excluded later (a refused proposal) stays in
//   the list but is not proposed while the exclusion lasts; lifting the
//   exclusion proposes it again unless its route is already being set.
// - A train taken onto another track than its own (the one planned, or
//   the one a track change gave it) gets a track change as the DM's
//   command makes it, when its route starts: the passenger-information
//   export names the new track and it is announced.
// - A departure route is proposed and started only while its train stands
//   behind the route's signal, ready: a queued departure whose train has
//   gone (moved, renumbered, sent off another way) is dropped, not set for
//   an empty track.
// - A single-track line and the tracks a train off it can be taken onto are
//   worked so that they cannot lock up: a train is taken over the line only
//   onto a track free now, a route onto the line waits while a train is
//   committed to come the other way, and a train for the line is not taken
//   onto a track if the trains committed could then no longer all finish.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "automation/SingleLineSafety.h"
#include "common/TrainRows.h"
#include "common/RouteNames.h"
#include "session/TrainList.h"

namespace orv {

class MainProgram;
struct Stati;
class SimTimer;

class AutIt {
public:
    static constexpr int kProposalTicks = 15;
    // Simulated seconds between two looks for trains waiting at a red
    // signal with no route on its way.
    static constexpr int kWaitingCheckSeconds = 60;
    // A train due to enter a single-track line towards this station within
    // this many seconds has the line before a departure onto it: the
    // departure route is asked for again once that train is in, and a
    // train passing through is taken onto a track to wait for it.
    static constexpr int kPrecedenzaArrivo = 300;
    // The longest a departure waits for a train only due (not yet on the
    // line): one that keeps finding the line busy is waited for through a
    // few of its retries, then the departure goes.
    static constexpr int kAttesaIncrocioMax = 900;

    // Both must outlive this object. The handler of tmrAutIt is not set
    // here: the owner of the simulation calls tick() from it.
    AutIt(MainProgram& main, Stati& stati);

    // Queues a route proposal for train t. `evento` is "Arrivo", "Transito"
    // or "Partenza"; an arrival that does not stop here becomes "Transito".
    // `accesso` is the line access of an arrival (0 otherwise).
    void RichiestaAutIt(const QString& t, QString& evento, int accesso);
    // True when the train is in EsclusioniAutIt.
    bool TrenoEsclusoAutIt(const QString& t) const;
    // Lista "Attesa": drops every queued proposal of the train;
    // "Esclusione": lifts the train's exclusion.
    void RimuoviAutIt(const QString& t, const QString& lista);
    // One tick of tmrAutIt.
    void tick();

    // ---- the pieces of a route name ------------------------------------
    // The Roman numeral of a platform track with its suffix removed
    // ("4A" -> "IV", "13" -> "XIII"); empty when it is not a track number.
    static QString numeroRomano(const QString& binario) { return orv::numeroRomano(binario); }
    // Format(n, "00").
    static QString dueCifre(int n) { return orv::dueCifre(n); }
    // A "|"-separated list without the entries of train t; entries of the
    // waiting list are "train@route", those of the exclusion list "train".
    static QString withoutTrain(const QString& list, const QString& t) { return orv::withoutTrain(list, t); }
    // The highest line access towards the station the train reaches after
    // this one, with track letter "D" or "U"; 0 when there is none.
    int accessoUscita(const QString& t) const;

    // ---- hooks -------------------------------------------------------------
    // Passenger information: whether it is on, and the spoken announcement
    // of a departure (train, "Partenza", track). Unset: no announcement.
    std::function<bool()> VerificaAs;
    std::function<void(const QString& t, const QString& evento, const QString& binario)> AutAsSintesiVocale;
    // The DM holds trains back from this line access (its track out of
    // service, the neighbour refusing trains): a route onto it stays
    // queued until the access is free again. Unset: never held.
    std::function<bool(int accesso)> exitHeld;

    // A later day of a long session: these trains run again under their
    // numbers, and what was noted about their last run no longer holds.
    void forgetTrains(const QList<int>& trains);

    // ---- the single-track line ------------------------------------------
    // Whether the neighbour may now send train t onto the single-track line
    // of access k towards this station: no route onto that line is being
    // set, a track the train can be taken onto is free, and every train
    // already committed to the line or its tracks can still finish. Any
    // other access: true.
    bool accettaArrivo(int k, const QString& t) const;
    // Whether a route onto the single-track line of access k may be set
    // now: no train is committed to come in over it.
    bool lineaDisponibile(int k) const;
    // Whether the route for train t may be started now (the proposal waits
    // otherwise): a route onto a single-track line needs the line; a train
    // taken onto a track it can leave only over such a line needs a safe
    // order of the trains committed there.
    bool avvioSicuro(const QString& t, const QString& route) const;
    // The route's exit access is not held back by the DM.
    bool exitClear(const QString& route) const;
    // Whether train t may be put on station track `cdb` (its track circuit):
    // true unless it leaves over a single-track line and, standing there, it
    // would leave a train committed to come in over that line without a track.
    bool binarioSicuro(const QString& t, int cdb) const;

    // The trains whose proposal could not be built and were reported.
    const QSet<QString>& trainsReported() const { return reported_; }

private:
    // The trains and tracks of the single-track line of access k as they
    // stand: what each committed train holds and still needs, the free
    // tracks, and the tracks reachable from the line with their lengths.
    struct LineSituation {
        QList<LineMove> moves;
        LineResources free;
        QHash<int, qint64> tracks;  // track circuit -> length
    };
    LineSituation lineSituation(int k, const QString& except) const;
    // A train is between the line-entry point and the station, or the
    // line's direction is set for one (countdown at 5 s or less).
    bool arrivalCommitted(int k) const;
    // A route onto the line is being set or set, or a train left over it.
    bool departureCommitted(int k) const;
    // The single-track access a route ends at ("IV-03" -> 3); 0 none.
    int singleLineExit(const QString& route) const;

    void queue(const QString& t, const QString& route);
    // The arrival route for a train from access `accesso`: the planned one
    // while its way is free, otherwise the route from that access to
    // another free track long enough for the train (a platform first), so that a train waiting to
    // leave from the planned track and the one coming in do not wait for
    // each other for ever. Unchanged when no other track is free.
    QString arrivalRoute(int accesso, const QString& planned, qint64 trainLength) const;
    struct TrackRoute {
        QString name;
        QList<int> cdbs;
        int cdb = 0;        // the track
        qint64 length = 0;  // of the track, metres
        bool platform = false;
    };
    QList<TrackRoute> trackRoutes(int accesso) const;
    // Every track circuit of the route free and not locked by another route.
    bool routeFree(const TrackRoute& r) const;
    // Free station tracks at least `length` metres long a train from access
    // `accesso` can be taken onto, track circuit `except` left out.
    int freeTracks(int accesso, qint64 length, int except) const;
    qint64 lengthOf(qlonglong train) const;
    qint64 lengthOf(const QString& train) const;  // 0 for no train
    QString queuedRoute(const QString& t) const;  // the route queued for train t, if any
    QList<int> routeCdbs(const QString& route) const;
    bool cdbOccupied(int cdb) const;
    bool cdbClear(int cdb) const;  // neither occupied nor locked by a route
    // Every track circuit of the route free and not locked.
    bool wayClear(const QString& route) const;
    // A track circuit of the route is occupied (a train stands on it).
    bool throughWayOccupied(const QString& route) const;
    // A train other than `train` has its head on the track circuit of access k.
    bool otherTrainAtAccess(int k, qlonglong train) const;
    // The train about to take, or already on, the single-track line of
    // access `k` towards this station, or standing at its entry signal
    // (empty if none); *onLine tells it is past the line-entry point.
    QString arrivalDue(int k, bool* onLine) const;
    bool entersForwards(int k) const;
    void report(const QString& t, const QString& text);
    // The first free desk route timer gets the keypad's tag "I  " + route
    // and a random interval of 500..1000 ms, and starts; false when every
    // timer is busy.
    bool startOnRouteTimer(const QString& route);
    // A departure route (from a station track) is for train t only while it
    // stands behind the route's signal, head on the track circuit before it,
    // waiting or dwelling there; any other route: true.
    bool readyToLeave(const QString& t, const QString& route) const;
    // A queued departure whose train is not there to take it: dropped.
    void dropDeparture(const QString& t, const QString& route);
    // An arrival route started for train t onto another track than the
    // passengers were told: recorded and announced as a track change.
    void trackChange(const QString& t, const QString& route);
    bool routeInProgress(const QString& route) const;
    void departuresDue();
    // Trains standing at a red signal whose route was never set: asked again.
    void waitingTrains();

    MainProgram& main_;
    Stati& stati_;
    QSet<QString> reported_;
    mutable QHash<int, QList<TrackRoute>> trackRoutesCache_;
    mutable QHash<int, bool> entersForwards_;
    QHash<QString, std::int32_t> heldForCrossing_;  // departures waiting for a crossing, since when
    QSet<QString> heldForTrack_;                    // arrivals kept off the last free track (logged once)
    bool departuresSeen_ = false;
    std::int32_t lastDepartureSecond_ = 0;
    // The trains' places and states, refreshed from what changed: with no
    // train standing here ready to leave there is no departure to look up.
    std::unique_ptr<db::TableReader> trainStates_;
    bool anyTrainReadyHere();
    std::int32_t lastWaitingCheck_ = 0;
};

}  // namespace orv
