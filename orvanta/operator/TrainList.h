#pragma once
// The train list ("Lista treni"): the DM's running board of the trains
// that arrive at, leave or pass the station around the simulated time, with
// their timetable, delay and cause, platform track, live state and
// position. It rebuilds itself every minute (tmrUpdate) and whenever the DM
// clicks it. Plain logic: the window frmTrainList only shows its rows.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class SimTimer;
class TimerHost;

struct TrainListContext {
    const StationContext* station = nullptr;
    // The list's own library object, connected to the station and its line.
    std::shared_ptr<corvel::cmdl1> lib;
    // The train running enquiry is available (its menu entry is enabled):
    // exact delays and the position of trains outside the station. Unset:
    // not available.
    std::function<bool()> informazioniCircolazione;
    // A train's delay has grown: the passenger information announces it
    // ("Ritardo" at the given time) when its announcements are on. Unset:
    // nobody announces.
    std::function<void(std::int32_t numero, std::int32_t ora)> annunciaRitardo;
    // Host of tmrUpdate. None: the list is rebuilt only when asked.
    TimerHost* timers = nullptr;
};

// How a row stands out in the window (the strongest reason wins).
enum class TrainListMark {
    None,
    Due,       // its next arrival or departure here is due within ten minutes
    Late,      // five minutes late or more
    AtSignal,  // stopped in front of a signal at danger
};

struct TrainListRow {
    std::int32_t numero = 0;
    std::array<QString, 12> cells;
    // Planned times here (time stamps), for sorting by time.
    std::optional<std::int32_t> arrivo, partenza;
    TrainListMark mark = TrainListMark::None;
};

class TrainList {
public:
    static constexpr int kColumns = 12;
    static constexpr int kUpdateMs = 60000;
    enum Column {
        Treno,
        Classificazione,
        Corsa,
        Arrivo,
        Partenza,
        Ritardo,
        Causa,
        Binario,
        MarciaPrioritaria,
        Operazioni,
        Stato,
        Posizione
    };
    // Header texts and design widths (twips) of the twelve columns.
    static const std::array<QString, kColumns>& headers();
    static const std::array<int, kColumns>& widthsTwips();
    // Rows due within this many seconds are marked; delays of this many
    // minutes or more count as late.
    static constexpr int kDueSeconds = 600;
    static constexpr int kLateMinutes = 5;

    explicit TrainList(TrainListContext c);
    ~TrainList();
    TrainList(const TrainList&) = delete;
    TrainList& operator=(const TrainList&) = delete;

    // Rebuilds the rows from the line database at the simulated time. A
    // database failure keeps the rows as they were (lastError says why).
    void ElaborazioneContenuti();
    // The list's rows in timetable order (arrival, or departure for the
    // trains that start here).
    const std::vector<TrainListRow>& rows() const { return rows_; }
    // Half the width of the time window of the last rebuild, seconds.
    int halfWindow() const { return halfWindow_; }
    QString lastError() const { return lastError_; }

    // The text of a state (the whole Stato value; the code is its first word).
    static QString stateText(const QString& stato);
    // The delay in minutes of a delay text ("+ 5" 5, "- 2" -2, "  0" 0);
    // nothing for "--" or an empty text.
    static std::optional<int> delayMinutes(const QString& ritardo);

    SimTimer* tmrUpdate() const { return tmrUpdate_; }
    // Called after every rebuild.
    std::function<void()> changed;

private:
    void rebuild();
    QString approachText(std::int32_t numero) const;

    TrainListContext c_;
    std::vector<TrainListRow> rows_;
    int halfWindow_ = 3600;
    QString lastError_;
    SimTimer* tmrUpdate_ = nullptr;
};

}  // namespace orv
