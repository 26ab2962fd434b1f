#pragma once
// Trains coming in from the line (tmrAccessi, once a second). The
// neighbouring stations are not simulated: for every line access the tick
// asks the timetable when the next train is due and plays its arrival in
// three timed phases — line entry at the neighbour (the line block towards
// us is occupied, a single track gets its direction), announcement (AT lamp
// and bell, or route automation), and placement on the access track
// circuit, from where the movement tick runs it. A line that is not ready
// delays the train; a train that must come over the right-hand track of a
// double line asks the DM to reverse that track's block.

#include <QHash>
#include <QSet>
#include <QString>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "corvel/LineSection.h"
#include "db/Database.h"
#include "db/TableCache.h"
#include "common/Stati.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class SimTimer;

struct ArrivalsContext {
    const StationContext* station = nullptr;
    // The panel's library object: ProssimoArrivo and RitardaTreno.
    corvel::cmdl1* lib = nullptr;
    std::function<void(const QString&)> log;            // ScriviLog
    std::function<void(const QString&)> notice;         // MostraAvviso
    std::function<void(bool tacita)> suoneriaAT;        // AT bell
    std::function<void(bool tacita)> suoneriaFSInvBAB;  // FS / Inv BAB bell
    // Route automation: while tmrAutIt runs, an announced train is handed
    // to it instead of ringing the bell.
    SimTimer* tmrAutIt = nullptr;
    std::function<void(const QString& train, const QString& kind, int access)> richiestaAutIt;
    // Passenger information (unset: off).
    std::function<bool()> verificaAs;
    std::function<void(const QString& train, const QString& procedure, const QString& param)> autAsSintesiVocale;
    // Whether the station can take the train due at access k over its
    // single-track line now (unset: always). Refused, the neighbour keeps
    // the train, as when the line is not ready, and its delay grows.
    std::function<bool(int access, const QString& train)> accettaArrivo;
    // Whether a train starting its run here may be put on its platform's
    // track circuit now (unset: always); it is looked at again later.
    std::function<bool(int train, int cdb)> binarioPartenza;
    // Switched on when a BAB reversal is asked for.
    SimTimer* tmrInvBAB = nullptr;
    // RiceviComunicazione of the incoming-call window (unset: the request
    // is shown by the devices and the bell only).
    std::function<void(const QString& caller, const QString& text, const QString& type)> telefono;
};

class Arrivals {
public:
    // Seconds before a train's line entry is tried again while the previous
    // train of the same access is still on its way to the station (below 5,
    // where a single-track line would be prepared).
    static constexpr int kAttesaTrenoPrecedente = 3;
    // Seconds a handed-over train is remembered at its access.
    static constexpr int kRicordaConsegnati = 6 * 3600;
    // Seconds an announced train waits at the boundary before trying again
    // when the access track circuit is occupied.
    static constexpr int kAttesaAccessoOccupato = 60;
    // A train starting its run here is put on its platform this many
    // seconds before its departure (looked for every kGiroPartenze s).
    static constexpr int kPreparazionePartenza = 600;
    static constexpr int kGiroPartenze = 15;
    // How late a starting train may still come, and its shortest dwell then.
    static constexpr int kPartenzaTardiva = 2 * 3600;
    static constexpr int kSostaMinima = 60;
    // How late a starting train whose platform is held may become before it
    // is put on another free platform with a departure route its way (the
    // DM is told): half an hour before it would be too late to come. Only
    // for a departure due after the session began.
    static constexpr int kAltroBinario = kPartenzaTardiva - 30 * 60;

    explicit Arrivals(ArrivalsContext ctx);

    // One tick of tmrAccessi.
    void tick();
    // The timetable has new runs (a later day of a long session): the given
    // trains come again under their numbers, and every access that is not
    // about to let a train onto the line looks for its next train again (a
    // new run may come before the one it counts down to, and an access that
    // found none would otherwise never look again).
    void newRuns(const QList<int>& trains);

    ArrivalsContext& context() { return ctx_; }

    // The cause given to every delay of this tick.
    static const QString kCausa;

private:
    // The line's sections, kept from tick to tick and refreshed from what changed.
    std::unique_ptr<corvel::LineSectionTable> sections_;
    struct LineRow;
    enum class Step { Next, EndTick };

    Step access(int k);
    bool timingsOf(int k);
    bool readLine(int k, LineRow& row);
    void writeLine(const LineRow& row);
    void lineEntry(int k);
    static bool turnedAway(const LineRow& row);
    int normalAccess(int k) const;
    bool reversalUnderWay(int k) const;
    void askTurnBack(int k, const QString& train);
    void announce(int k);
    void enter(int k);
    // The next train due at access k after `from`; its countdown is measured
    // from countFrom (kFromSearch: from `from` itself).
    static constexpr std::int32_t kFromSearch = INT32_MIN;
    void nextTrain(int k, std::int32_t from, const QString& previous, bool afterEntry,
                   std::int32_t countFrom = kFromSearch);
    void delay(const QString& train, int seconds, std::int32_t when);
    // The station's consent to the train due at access k (single track).
    bool accepts(int k, const QString& train);
    void log(const QString& text);
    void problem(const QString& text);
    std::int32_t now() const;
    struct Platform {
        int cdb = 0;
        qint64 length = 0;
        bool senso = true;
    };
    void startingTrains();
    Platform platformOf(int train, const QString& binario);
    // The access a starting train leaves by (towards the station after
    // this one in its run); 0 when none.
    int exitOf(int train);
    // The platform a departure route ("III-02") begins beside.
    Platform platformOfRoute(const QString& route);
    bool platformFree(int cdb) const;
    // Another free platform with a departure route by the same exit, for a
    // starting train whose own is held; nullopt when none.
    std::optional<std::pair<QString, Platform>> otherPlatform(int train, int own);

    ArrivalsContext ctx_;
    QSet<QString> reported_;
    // Per access: the trains handed over to the announcement, with when
    // (the timetable lookup must not give them again), and how long the
    // current line entry has been held back behind the previous train.
    QHash<int, QHash<QString, std::int32_t>> handedOver_;
    QHash<int, int> heldBack_;
    QSet<QString> withheld_;  // trains the station has refused (logged once)
    // Per access, the expected arrival of the train now counted down as it
    // was when the train was found: the next search starts no later, so
    // that a train due meanwhile is not passed over when the one before it
    // was held off the line for long (its own arrival moved past the others').
    QHash<int, std::int32_t> foundDue_;
    // Per access, where the next search starts when not from now (new runs
    // prepared while a train was counted down or held).
    QHash<int, std::int32_t> searchFrom_;
    std::int32_t lastStartingLook_ = 0;
    std::int32_t clockSeen_ = 0;  // latest simulated time seen by a tick
    int elapsed_ = 1;             // simulated seconds since the previous tick
    void countDown(int& value, int stop) const;
    // Starting trains already put on their platform in this session: once
    // gone they are back on the line with their actual departure inside
    // the look-ahead window, and must not be brought in a second time.
    QSet<int> startedHere_;
};

}  // namespace orv
