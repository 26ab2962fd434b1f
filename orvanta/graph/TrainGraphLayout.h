#pragma once
// The train graph's picture: a time–distance diagram of two to ten
// stations. The layout keeps the state of the graph (the stations' rows,
// the time origin, the runs added so far) and works out every line and
// text of the picture in twips, without any window: the TrainGraph widget,
// the exported files and the benchmark only paint or time what it gives.
//
// Two shapes: the control as designed (11535 x 7740 twips, two hours
// around the origin, 1.32 twips a second) and the picture of a whole
// period (the same rows, the time axis stretched over the period with a
// mark every hour).

#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace orv {

// Colours as the old controls take them: a whole number 0x00BBGGRR.
using VbColour = std::uint32_t;
constexpr VbColour vbRGB(int r, int g, int b) {
    return static_cast<VbColour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

struct GraphLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
    VbColour colour = 0;
    double width = 1;  // pixels at 100 %
    bool dashed = false;
    bool operator==(const GraphLine&) const = default;
};

// A place a run's label may take: its anchor and slope, as GraphText has them.
struct LabelSpot {
    double x = 0, y = 0;  // twips
    int angle = 0;        // tenths of a degree
    bool operator==(const LabelSpot&) const = default;
};

struct GraphText {
    enum class Anchor { TopLeft, TopCentre };
    QString text;
    double x = 0, y = 0;  // the anchor (for a slanted text, the point it turns about), twips
    double height = 0;    // font height, twips
    VbColour colour = 0;
    int angle = 0;  // tenths of a degree, anticlockwise
    Anchor anchor = Anchor::TopLeft;
    double boxWidth = 0;  // > 0: the text is cut to this width
    bool bold = false;
    bool operator==(const GraphText&) const = default;
};

class TrainGraphLayout {
public:
    // The control as designed, in twips.
    static constexpr double kWidth = 11535, kHeight = 7740;
    static constexpr double kNameRight = 1575, kNameHeight = 255;
    static constexpr double kPlotLeft = 1680, kPlotRight = 11280, kPlotBottom = 6960;
    static constexpr double kOutOfSight = 8000;  // unused labels and lines are parked here
    static constexpr double kTemplateY = 8160;   // a segment whose rows do not exist stays here
    static constexpr double kTwipsPerSecond = 1.32;
    static constexpr double kNowX = 6480, kHalfHourBeforeX = 4080, kHalfHourAfterX = 8880, kMarkStep = 400;
    static constexpr double kHourLabelsY = 7260;
    static constexpr double kNameFont = 165;      // Courier New 8.25 pt
    static constexpr double kNowFont = 240;       // the hour under the "now" line
    static constexpr double kRunLabelFont = 240;  // 16 pixels
    static constexpr int kMaxStations = 10;

    static const QString kFontFamily;  // "Courier New"

    // The control: two hours around an origin not yet set.
    TrainGraphLayout();
    // The picture of the period [from, to]: the origin at `from` on the
    // left edge of the plot, an hour every `twipsPerHour`.
    static TrainGraphLayout period(std::int32_t from, std::int32_t to, double twipsPerHour);

    // ---- the control's methods -----------------------------------------
    // "OK", or an error text beginning with "ER" (nothing changes for a
    // number out of range; a name count that differs leaves the new rows
    // without names).
    QString ImpostaNumeroPdS(int Numero, const QString& Nomi);
    void ImpostaOra(std::int32_t Timestamp, const QString& EtichettaOrameno2, const QString& EtichettaOrameno1,
                    const QString& EtichettaOra, const QString& EtichettaOrapiu1, const QString& EtichettaOrapiu2);
    // One run: time stamps in pairs per row (arrival, departure), 0 where
    // the train has no time; a segment joins two consecutive non-zero times.
    void NuovoTracciato(const QString& Plots, VbColour Colore, int Spessore, const QString& Etichetta);
    void CancellaTracciati();

    // The control showing the times [from, to] instead of the two hours
    // around the origin: the same size, the plot stretched over the span,
    // a mark and an hour text at steps that suit it, the red line at `now`
    // when it falls inside. ImpostaOra gives the designed control back.
    void ImpostaFinestra(std::int32_t from, std::int32_t to, std::int32_t now);
    bool isWindow() const { return window_; }
    // The step of the window's marks and of its hour texts, seconds.
    double markStep() const;
    double hourStep() const;

    // ---- the state -------------------------------------------------------
    struct NameLabel {
        QString text;
        double top = kOutOfSight;
        bool operator==(const NameLabel&) const = default;
    };
    std::int32_t origin() const { return origin_; }
    bool isPeriod() const { return period_; }
    std::int32_t periodEnd() const { return periodEnd_; }
    // x of a time stamp, twips.
    double x(std::int64_t t) const { return plotLeft_ + (double(t - origin_) + lead_) * twipsPerSecond_; }
    // The time stamp at an x, twips.
    double timeAt(double x) const { return origin_ - lead_ + (x - plotLeft_) / twipsPerSecond_; }
    // The y of each station row, top to bottom; empty before the stations are set.
    const std::vector<double>& rows() const { return rows_; }
    const std::array<NameLabel, kMaxStations>& nameLabels() const { return names_; }
    // The dashed lines of the inner rows (kOutOfSight when unused).
    const std::array<double, kMaxStations - 2>& stationLines() const { return stationLines_; }
    // lblOra(0) under the "now" line, (1) an hour before, (2) half an hour
    // before, (3) half an hour after, (4) an hour after.
    const std::array<QString, 5>& hourLabels() const { return hours_; }
    void setHourLabel(int i, const QString& text) { hours_.at(static_cast<size_t>(i)) = text; }
    void setNameLabel(int i, const QString& text) { names_.at(static_cast<size_t>(i)).text = text; }
    // The runs' segments in the order they were added.
    const std::vector<GraphLine>& segments() const { return segments_; }
    // The run labels printed on the background.
    const std::vector<GraphText>& printedLabels() const { return printed_; }
    // For each printed label, the places along its run it may take instead
    // when its own would cover another label, nearest first (its own place
    // is the first).
    const std::vector<std::vector<LabelSpot>>& labelSpots() const { return spots_; }

    // ---- the picture ----------------------------------------------------
    double width() const { return width_; }
    double height() const { return kHeight; }
    QRectF plotArea() const { return QRectF(plotLeft_, 0, plotRight_ - plotLeft_, kPlotBottom); }
    // The fixed lines: time marks and station lines, behind the runs.
    std::vector<GraphLine> marks() const;
    // The separators, in front of the runs.
    std::vector<GraphLine> separators() const;
    // The station names and hours, in front of everything.
    std::vector<GraphText> texts() const;

    // A name shortened to 15 characters the way the name column does it.
    static QString shortName(const QString& name);
    // The angle of a run label along a segment, tenths of a degree.
    static int labelAngle(const GraphLine& s);

private:
    std::int32_t origin_ = 0;
    double lead_ = 3600;  // seconds between the plot's left edge and the origin
    double twipsPerSecond_ = kTwipsPerSecond;
    double plotLeft_ = kPlotLeft, plotRight_ = kPlotRight, width_ = kWidth;
    bool period_ = false;
    bool window_ = false;
    std::int32_t periodEnd_ = 0;
    std::int32_t now_ = 0;  // the window's present
    std::vector<double> rows_;
    std::array<NameLabel, kMaxStations> names_{};
    std::array<double, kMaxStations - 2> stationLines_{};
    std::array<QString, 5> hours_;
    std::vector<GraphLine> segments_;
    std::vector<GraphText> printed_;
    std::vector<std::vector<LabelSpot>> spots_;
};

}  // namespace orv
