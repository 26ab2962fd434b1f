/*
 * Works out the train graph's geometry in twips from a small state. That state is the station rows
 * set by ImpostaNumeroPdS and the time mapping (origin_, lead_, twipsPerSecond_) that ImpostaOra,
 * ImpostaFinestra or period set and x() reads. NuovoTracciato turns a run's times into segments
 * and a label with its alternative spots, reading rows and mapping at that moment; stations and
 * time must therefore be set before runs are added, and later changes do not move stored segments.
 * marks, separators and texts rebuild the fixed lines and texts from the current state on every
 * call.
 */
#include "graph/TrainGraphLayout.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "util/Vb.h"

namespace orv {

namespace {

constexpr VbColour kYellow = vbRGB(255, 255, 0);
constexpr VbColour kRed = vbRGB(255, 0, 0);
constexpr VbColour kDarkGrey = vbRGB(96, 96, 96);
constexpr VbColour kDark = vbRGB(56, 56, 56);
constexpr VbColour kGrey = vbRGB(128, 128, 128);
constexpr double kRowsSpan = 5948;  // top of the last name label
constexpr double kRowOffset = 106;  // a row lies this far below its label's top
constexpr double kLastRow = 5842;

// The whole numbers of a plot text; anything that is not one counts as 0.
std::vector<std::int64_t> plotTimes(const QString& plots) {
    std::vector<std::int64_t> out;
    out.reserve(20);
    // Splitting on single spaces keeps empty words, so "100  200" gives 100, 0, 200 and each time
    // keeps its position, which decides its row.
    for (QStringView w : QStringView(plots).split(QLatin1Char(' '))) {
        bool ok = false;
        const std::int64_t v = w.toLongLong(&ok);
        out.push_back(ok ? v : 0);
    }
    return out;
}

QString hourText(std::int64_t t) {
    return vb::FormatDate(QDateTime::fromSecsSinceEpoch(t, Qt::UTC), QStringLiteral("h:nn"));
}

}  // namespace

const QString TrainGraphLayout::kFontFamily = QStringLiteral("Courier New");

TrainGraphLayout::TrainGraphLayout() { stationLines_.fill(kOutOfSight); }

// With lead_ at 0 the origin sits on the plot's left edge; from..from+7200 at 2400 twips an hour
// gives plotRight_ 1680 + 4800 = 6480 and width 7080.
TrainGraphLayout TrainGraphLayout::period(std::int32_t from, std::int32_t to, double twipsPerHour) {
    TrainGraphLayout g;
    g.period_ = true;
    g.origin_ = from;
    g.periodEnd_ = std::max(to, from);
    g.lead_ = 0;
    g.twipsPerSecond_ = twipsPerHour / 3600.0;
    g.plotRight_ = g.plotLeft_ + double(g.periodEnd_ - from) * g.twipsPerSecond_;
    // Room for the last hour's text on the right.
    g.width_ = g.plotRight_ + 600;
    return g;
}

QString TrainGraphLayout::shortName(const QString& name) {
    // Only names over 15 characters change: the first word becomes its initial, then the last word
    // too if still too long, and the result may stay over 15, as "Alpha Beta Gamma Delta" becomes
    // "A. Beta Gamma D.", 16 characters.
    if (name.size() <= 15) return name;
    QStringList words = name.split(QLatin1Char(' '));
    auto initial = [](const QString& w) { return w.isEmpty() ? QString() : w.left(1) + QLatin1Char('.'); };
    words.first() = initial(words.first());
    QString s = words.join(QLatin1Char(' '));
    if (s.size() > 15) {
        words.last() = initial(words.last());
        s = words.join(QLatin1Char(' '));
    }
    return s;
}

QString TrainGraphLayout::ImpostaNumeroPdS(int Numero, const QString& Nomi) {
    // Both range errors return before anything is cleared.
    if (Numero <= 1) return QStringLiteral("ER Numero Pds troppo basso");
    if (Numero > kMaxStations) return QStringLiteral("ER Numero Pds troppo alto");

    for (NameLabel& l : names_) l = NameLabel{};
    stationLines_.fill(kOutOfSight);
    // Tops are spread evenly over kRowsSpan: three stations get 0, 2974 and 5948, the inner dashed
    // line lies at 3080, and rows_ become 106, 3080 and 5842.
    for (int k = 0; k < Numero; ++k) names_[static_cast<size_t>(k)].top = k == 0 ? 0.0 : (kRowsSpan / (Numero - 1)) * k;
    for (int k = 1; k <= Numero - 2; ++k)
        stationLines_[static_cast<size_t>(k - 1)] = names_[static_cast<size_t>(k)].top + kRowOffset;
    rows_.assign(static_cast<size_t>(Numero), 0.0);
    rows_.front() = kRowOffset;
    for (int k = 1; k <= Numero - 2; ++k)
        rows_[static_cast<size_t>(k)] = std::round(stationLines_[static_cast<size_t>(k - 1)]);
    rows_.back() = kLastRow;

    // Names were already cleared, so a count mismatch leaves the new rows without names.
    const QStringList names = Nomi.split(QLatin1Char('|'));
    if (names.size() != Numero)
        return QStringLiteral("ER Numero nomi Pds elencati non corrisponde con numero Pds indicato");
    for (int k = 0; k < Numero; ++k) names_[static_cast<size_t>(k)].text = shortName(names.at(k));
    return QStringLiteral("OK");
}

void TrainGraphLayout::ImpostaOra(std::int32_t Timestamp, const QString& EtichettaOrameno2,
                                  const QString& EtichettaOrameno1, const QString& EtichettaOra,
                                  const QString& EtichettaOrapiu1, const QString& EtichettaOrapiu2) {
    origin_ = Timestamp;
    // Leaves any window and returns to the designed two hours, with the origin an hour right of
    // the plot's left edge; period_ is not touched.
    window_ = false;
    lead_ = 3600;
    twipsPerSecond_ = kTwipsPerSecond;
    hours_[0] = EtichettaOra;
    hours_[1] = EtichettaOrameno2;
    hours_[2] = EtichettaOrameno1;
    hours_[3] = EtichettaOrapiu1;
    hours_[4] = EtichettaOrapiu2;
}

void TrainGraphLayout::ImpostaFinestra(std::int32_t from, std::int32_t to, std::int32_t now) {
    window_ = true;
    origin_ = from;
    // The span is at least 60 s and is stretched over the plot: 4800 s gives 9600 / 4800 = 2 twips
    // a second.
    periodEnd_ = std::max<std::int32_t>(to, from + 60);
    now_ = now;
    lead_ = 0;
    twipsPerSecond_ = (plotRight_ - plotLeft_) / double(periodEnd_ - from);
    hours_.fill(QString());
}

namespace {
// The first step of the list that lies at least `twips` apart on the plot.
double stepFor(double twipsPerSecond, double twips) {
    // At 2 twips a second, marks needing 250 twips get 300 s (120 s is only 240 twips) and hour
    // texts needing 1100 get 600 s.
    static constexpr double kSteps[] = {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (double s : kSteps)
        if (s * twipsPerSecond >= twips) return s;
    return 86400;
}
}  // namespace

double TrainGraphLayout::markStep() const { return stepFor(twipsPerSecond_, 250); }

// An hour text "23:45" is about 700 twips wide in the name font.
double TrainGraphLayout::hourStep() const { return std::max(stepFor(twipsPerSecond_, 1100), markStep()); }

int TrainGraphLayout::labelAngle(const GraphLine& s) {
    // y grows downward, so dy is positive for a segment climbing to the right; 100 across and 100
    // up gives 45 degrees, 450 after flooring.
    const double dy = s.y1 - s.y2;
    const double dx = s.x2 - s.x1;
    if (dx == 0) return dy == 0 ? 0 : (dy > 0 ? 900 : -900);
    return static_cast<int>(std::floor(10.0 * std::atan(dy / dx) * 360.0 / 6.283185307));
}

void TrainGraphLayout::NuovoTracciato(const QString& Plots, VbColour Colore, int Spessore, const QString& Etichetta) {
    const std::vector<std::int64_t> p = plotTimes(Plots);
    const size_t first = segments_.size();
    const int nRows = static_cast<int>(rows_.size());
    auto rowY = [&](int r, double* y) {
        if (r < 0 || r >= nRows) return false;
        *y = rows_[static_cast<size_t>(r)];
        return true;
    };
    int nonZero = 0;
    for (std::int64_t t : p)
        if (t != 0) ++nonZero;
    // Time i belongs to row i / 2, so an even i joins a row's arrival and departure in a level
    // segment and an odd i joins a departure to the next row's arrival; "0 100 200 300" gives
    // 100→200 from row 0 to row 1, then 200→300 level on row 1.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        if (p[i] == 0 || p[i + 1] == 0) continue;
        GraphLine s;
        s.x1 = x(p[i]);
        s.x2 = x(p[i + 1]);
        const int r1 = static_cast<int>(i / 2);
        const int r2 = static_cast<int>((i + 1) / 2);
        double y1 = 0, y2 = 0;
        if (rowY(r1, &y1) && rowY(r2, &y2)) {
            s.y1 = y1;
            s.y2 = y2;
        } else {
            // Times beyond the rows set, or added before any stations, leave their segment at
            // kTemplateY, below the picture.
            s.y1 = s.y2 = kTemplateY;
        }
        s.colour = Colore;
        s.width = Spessore;
        segments_.push_back(s);
    }
    if (Etichetta.isEmpty() || segments_.size() == first) return;

    // The label starts in the middle of the run just drawn: n/2 segments
    // before its last one, never before its first.
    const size_t last = segments_.size() - 1;
    // With 4 non-zero times and 3 new segments, back is 2 and the label starts on the run's first
    // segment; a larger back also clamps there.
    const size_t back = static_cast<size_t>(std::max(0, int(vb::CInt(nonZero / 2.0))));
    size_t at = back > last - first ? first : last - back;
    auto hasLength = [](const GraphLine& s) { return s.x1 != s.x2 || s.y1 != s.y2; };
    if (!hasLength(segments_[at]) && at < last) ++at;
    // Slanted along the nearest sloped segment of the run; a run without
    // one (a train standing at one station) gets a level label.
    int angle = 0;
    auto sloped = [](const GraphLine& s) { return s.y1 != s.y2; };
    if (sloped(segments_[at])) {
        angle = labelAngle(segments_[at]);
    } else {
        bool found = false;
        for (size_t k = at + 1; k <= last && !found; ++k)
            if (sloped(segments_[k])) angle = labelAngle(segments_[k]), found = true;
        for (size_t k = at; k > first && !found; --k)
            if (sloped(segments_[k - 1])) angle = labelAngle(segments_[k - 1]), found = true;
    }
    GraphText t;
    t.text = Etichetta;
    t.x = segments_[at].x1;
    t.y = segments_[at].y1;
    t.height = kRunLabelFont;
    t.colour = Colore;
    t.angle = angle;
    // The other places along the run: the start, a third and two thirds
    // of every segment with a length, nearest to the label's own first.
    std::vector<LabelSpot> spots{{t.x, t.y, t.angle}};
    for (size_t k = first; k <= last; ++k) {
        const GraphLine& sg = segments_[k];
        if (!hasLength(sg)) continue;
        if (!sloped(sg) && angle != 0) continue;  // level stops only for a run without a slope
        const int a = sloped(sg) ? labelAngle(sg) : 0;
        for (double f : {0.0, 1.0 / 3, 2.0 / 3}) {
            const LabelSpot sp{sg.x1 + (sg.x2 - sg.x1) * f, sg.y1 + (sg.y2 - sg.y1) * f, a};
            // Only repeats of the label's own place are dropped; the stable sort keeps the run's
            // order among equally near spots.
            if (sp != spots.front()) spots.push_back(sp);
        }
    }
    const LabelSpot own = spots.front();
    std::stable_sort(spots.begin() + 1, spots.end(), [&own](const LabelSpot& a, const LabelSpot& b) {
        return std::hypot(a.x - own.x, a.y - own.y) < std::hypot(b.x - own.x, b.y - own.y);
    });
    // spots_ and printed_ grow together, so the n-th spot list belongs to the n-th printed label.
    spots_.push_back(std::move(spots));
    printed_.push_back(std::move(t));
}

void TrainGraphLayout::CancellaTracciati() {
    segments_.clear();
    printed_.clear();
    spots_.clear();
}

std::vector<GraphLine> TrainGraphLayout::marks() const {
    std::vector<GraphLine> out;
    auto vertical = [&](double x, VbColour c, double w) { out.push_back({x, 0, x, kPlotBottom, c, w, false}); };
    if (window_) {
        const auto step = static_cast<std::int64_t>(markStep());
        const auto strong = static_cast<std::int64_t>(hourStep());
        // Marks start at the first step strictly after the origin and stop before the end, so
        // origin 1000 with 300 s steps gives 1200, 1500 and on; multiples of hourStep are
        // stronger.
        for (std::int64_t t = (std::int64_t(origin_) / step + 1) * step; t < periodEnd_; t += step)
            vertical(x(t), t % strong == 0 ? kDarkGrey : kDark, t % strong == 0 ? 3 : 1);
        if (now_ >= origin_ && now_ <= periodEnd_) vertical(x(now_), kRed, 5);
    } else if (period_) {
        // A line every quarter of an hour, stronger on the hour; "now" (the
        // end of the period) in red.
        const std::int64_t quarter = 900;
        for (std::int64_t t = (std::int64_t(origin_) / quarter + 1) * quarter; t < periodEnd_; t += quarter) {
            if (t % 3600 == 0) vertical(x(t), kDarkGrey, 3);
            else vertical(x(t), kDark, 1);
        }
        vertical(x(periodEnd_), kRed, 5);
    } else {
        // 400-twip marks between the half-hour lines, skipping the one that would lie under the
        // red now line.
        for (double mx = kHalfHourBeforeX + kMarkStep; mx < kHalfHourAfterX; mx += kMarkStep)
            if (mx != kNowX) vertical(mx, kDark, 1);
        vertical(kHalfHourBeforeX, kDarkGrey, 3);
        vertical(kHalfHourAfterX, kDarkGrey, 3);
        vertical(kNowX, kRed, 5);
    }
    for (double y : stationLines_)
        if (y < kOutOfSight) out.push_back({plotLeft_, y, plotRight_, y, kGrey, 2, true});
    return out;
}

std::vector<GraphLine> TrainGraphLayout::separators() const {
    const double between = (kNameRight + kPlotLeft) / 2;
    return {{between, 0, between, kPlotBottom, kDarkGrey, 1, false},
            {0, kPlotBottom, width_, kPlotBottom, kDarkGrey, 1, false}};
}

std::vector<GraphText> TrainGraphLayout::texts() const {
    std::vector<GraphText> out;
    for (size_t k = 0; k < names_.size(); ++k) {
        const NameLabel& l = names_[k];
        if (l.top >= kOutOfSight || l.text.isEmpty()) continue;
        GraphText t;
        t.text = l.text;
        t.x = 0;
        // Centred on its row (the last row lies above its label's top).
        const double row = k < rows_.size() ? rows_[k] : l.top + kRowOffset;
        // Half the font above the row centres the text: 106 - 82.5 = 23.5 for the top station.
        t.y = row - kNameFont / 2;
        t.height = kNameFont;
        t.colour = kYellow;
        t.boxWidth = kNameRight;
        out.push_back(std::move(t));
    }
    auto hour = [&](const QString& text, double x, double h, bool bold) {
        if (text.isEmpty()) return;
        GraphText t;
        t.text = text;
        t.x = x;
        t.y = kHourLabelsY;
        t.height = h;
        t.colour = kYellow;
        t.anchor = GraphText::Anchor::TopCentre;
        t.bold = bold;
        out.push_back(std::move(t));
    };
    if (window_ || period_) {
        // A window of other times marks the hours at a step that suits its
        // span; the whole-run picture marks every hour. The day goes under
        // the names.
        const auto step = window_ ? static_cast<std::int64_t>(hourStep()) : std::int64_t(3600);
        // Hour texts start at the first step at or after the origin and include the end, so origin
        // 3700 with 3600 s gives 7200 first.
        for (std::int64_t t = (std::int64_t(origin_) + step - 1) / step * step; t <= periodEnd_; t += step)
            hour(hourText(t), x(t), kNameFont, false);
        GraphText d;
        d.text = QDateTime::fromSecsSinceEpoch(origin_, Qt::UTC).toString(QStringLiteral("dd/MM/yyyy"));
        d.y = kHourLabelsY;
        d.height = kNameFont;
        d.colour = kYellow;
        d.boxWidth = kNameRight;
        out.push_back(std::move(d));
    } else {
        // The hour-before and hour-after texts follow x() of the origin ± 3600 s, while the
        // half-hour texts sit at fixed positions.
        hour(hours_[1], x(std::int64_t(origin_) - 3600), kNameFont, false);
        hour(hours_[2], kHalfHourBeforeX, kNameFont, false);
        hour(hours_[0], kNowX, kNowFont, true);
        hour(hours_[3], kHalfHourAfterX, kNameFont, false);
        hour(hours_[4], x(std::int64_t(origin_) + 3600), kNameFont, false);
    }
    return out;
}

}  // namespace orv
