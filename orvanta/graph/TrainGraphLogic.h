#pragma once
// The train graph window's logic: which stations the graph shows (kept in
// the station's properties, column TrainGraph), and the planned and actual
// runs of the trains around the simulated time with their colours and
// labels. It feeds a TrainGraphLayout; frmTrainGraph shows the layout and
// the station combos and forwards its buttons and its timer here. The
// headless runner uses it for the picture of a whole run.

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "db/Database.h"
#include "graph/TrainGraphLayout.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;

// What the logic works on. A missing library gives "--" as every delay.
struct TrainGraphContext {
    const StationContext* station = nullptr;
    corvel::cmdl1* lib = nullptr;  // UnMkTime, RicavaRitardo
    std::function<void(const QString&)> MostraAvviso;
};

// One run as the graph takes it.
struct TrainGraphRun {
    QString plots;
    VbColour colore = 0;
    int spessore = 1;
    QString etichetta;
    bool operator==(const TrainGraphRun&) const = default;
};

class TrainGraphLogic {
public:
    static constexpr int kRows = TrainGraphLayout::kMaxStations;
    static const QString kNessuno;  // "--": no station in a combo
    // The notices of a refused choice.
    static const QString kPochiPdS;
    static const QString kPdSRipetuti;

    // Over the open station, with the window's own library object connected to it.
    TrainGraphLogic(MainProgram& main, const StationContext& station);
    explicit TrainGraphLogic(TrainGraphContext ctx);
    ~TrainGraphLogic();
    TrainGraphLogic(const TrainGraphLogic&) = delete;
    TrainGraphLogic& operator=(const TrainGraphLogic&) = delete;

    // Window load: reads the stored stations and the line's stations, then
    // sets the graph's rows and hours and draws it.
    void load(TrainGraphLayout& g);
    // The timer's tick and "Aggiorna adesso": the hours move to the
    // simulated time and the runs are drawn again.
    void aggiorna(TrainGraphLayout& g);
    // "Imposta PdS" with the ten combos' texts, top to bottom. Refused
    // (false, a notice and messaggio() say why) for fewer than two stations,
    // a station twice or a station the line does not have; the previous
    // choice stays then.
    bool setStation(const QStringList& scelte, TrainGraphLayout& g);
    // The graph over the times [from, to] instead of the hours around now
    // (the window scrolled or zoomed): every planned run with a time in
    // it, and every actual run so far with a time in it, labelled with its
    // delay now.
    void drawWindow(TrainGraphLayout& g, std::int32_t from, std::int32_t to);
    // A refused choice was said: the next redraw speaks of the stations shown.
    void forgetRefusal() {
        if (ok_) messaggio_.clear();
    }
    std::int32_t ora() const { return now(); }
    std::int32_t inizio() const { return ctx_.station->inizio ? ctx_.station->inizio() : now(); }
    // The runs at the graph's origin (the hours must be set).
    void DisegnaGrafico(TrainGraphLayout& g);
    // What DisegnaGrafico draws, read from the line at T: every planned run
    // with a time within an hour of T at a station of the graph (thin), then
    // every actual run so far with a time in the last hour there (thick,
    // labelled with the train's number and its delay at T).
    std::vector<TrainGraphRun> corseAttorno(std::int32_t T);
    // Clears the graph and draws the runs, in order.
    static void traccia(TrainGraphLayout& g, const std::vector<TrainGraphRun>& corse);
    // The picture of the period [from, to] on a period layout: the stored
    // stations, every planned run of the period and the actual runs up to
    // `to`, labelled with the delay at `to`. False (nothing drawn) when the
    // stored stations cannot be drawn: messaggio() says why.
    bool drawPeriod(TrainGraphLayout& g, std::int32_t from, std::int32_t to);

    // Reads the stored stations and the line's stations; true when the
    // stored stations can be drawn (messaggio() says why not).
    bool loadChoice();

    const QStringList& ElencoPdSGrafico() const { return elenco_; }
    // The combos' entries: the line's stations alphabetically, then "--".
    const QStringList& voci() const { return voci_; }
    // What combo k shows after load: the stored station of row k when the
    // line has it, "--" otherwise.
    QString sceltaIniziale(int k) const;
    // Whether the stored stations can be drawn.
    bool drawable() const { return ok_; }
    // The window's message line: what is wrong with the stored stations or
    // with the last choice, or empty.
    const QString& messaggio() const { return messaggio_; }

    // Run colours by classification and notes.
    static VbColour plannedColour(const QString& classificazione, const QString& note);
    static VbColour actualColour(const QString& classificazione, const QString& note);
    // The plot text of one train from its arrivals and departures by row
    // (0 = none): 20 numbers separated by single blanks.
    static QString plotText(std::array<std::int64_t, kRows> arrivo, std::array<std::int64_t, kRows> partenza);
    // "h:nn" of a time stamp.
    static QString timeText(std::int64_t t);

private:
    void readChoice();
    void readLineStations();
    void checkChoice();
    void setHours(TrainGraphLayout& g, std::int32_t T);
    void applyChoice(TrainGraphLayout& g);
    std::vector<TrainGraphRun> runs(std::int32_t T, std::int64_t plannedFrom, std::int64_t plannedTo,
                                    std::int64_t actualFrom);
    std::int32_t now() const { return ctx_.station->now(); }
    void notice(const QString& t) {
        if (ctx_.MostraAvviso) ctx_.MostraAvviso(t);
    }

    TrainGraphContext ctx_;
    std::unique_ptr<corvel::cmdl1> ownLib_;
    QString stored_;  // the column as read
    QStringList elenco_;
    QStringList voci_;
    QHash<QString, int> rowOf_;  // lower-case name -> row
    bool ok_ = false;
    QString messaggio_;
};

}  // namespace orv
