#pragma once
// The panel's blinking ticks: main signals with a flashing aspect, low
// signals, the shields of a route being set, failed trailable-switch
// indicators and the line-direction arrows of a pending request. Each
// timer has its own phase, false at load, flipped at the end of every tick.
// A blinking tick changes pictures only: never a stored state code nor a
// state table. The arrow tick also runs the desk's PSenBA for every access.
//
// Work lists live in the timers' tags, entries separated by one blank:
//   tmrIntermittenzaLuci      ID|Tipo_ente|aspect|width|height
//   tmrIntermittenzaSgnB      ID|Tipo_ente
//   tmrIntermittenzaScudetti  ID|Tipo_ente (a third field is ignored)
//   tmrIntallDeviatoi         ID

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "corvel/LineSection.h"
#include "db/Database.h"
#include "db/TableCache.h"
#include "common/StationContext.h"

namespace orv {

class PanelView;
class PanelTimers;

struct BlinkingContext {
    const StationContext* station = nullptr;  // enti: the arrows; linea: pending requests
    QString panelFolder;                      // from pictureFolder(): ends with "/"
    PanelView* panel = nullptr;
    // The desk's direction-request procedure, run after each access.
    std::function<void(int access)> PSenBA;
};

class Blinking {
public:
    explicit Blinking(BlinkingContext ctx);

    // Sets the handlers of the five timers to the ticks below.
    void connect(PanelTimers& timers);
    // Clears the handlers set by connect.
    static void disconnect(PanelTimers& timers);

    void tickLuci(const QString& list);      // tmrIntermittenzaLuci
    void tickSgnBasso(const QString& list);  // tmrIntermittenzaSgnB
    void tickScudetti(const QString& list);  // tmrIntermittenzaScudetti
    void tickDeviatoi(const QString& list);  // tmrIntallDeviatoi
    void tickFrecce();                       // tmrIntermittenzaIG

    enum Timer { Luci, SgnBasso, Scudetti, Deviatoi, Frecce, TimerCount };
    bool phase(Timer t) const { return phase_[t]; }

    // The two picture suffixes of a blinking main-signal aspect (phase
    // true, phase false); false for an aspect that is not repainted.
    static bool signalSuffixes(const QString& aspect, QString* lit, QString* dark);

    BlinkingContext& context() { return ctx_; }

private:
    void show(int id, const QString& name);

    BlinkingContext ctx_;
    bool phase_[TimerCount] = {false, false, false, false, false};
    QSet<int> blinkingArrows_;  // accesses whose arrow blinked at the last tick
    // The line's sections, kept from tick to tick and refreshed from what changed.
    std::unique_ptr<corvel::LineSectionTable> sections_;
};

}  // namespace orv
