// The train graph's picture in twips: the station rows and their labels,
// the time scale, the runs' segments and their slanted labels, the fixed
// marks, and the picture of a whole period.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "graph/TrainGraphLayout.h"
#include "graph/TrainGraphPainter.h"

using namespace orv;

namespace {

constexpr std::int32_t T = 1767596400;  // 7:00

QString plots(std::initializer_list<std::int64_t> times) {
    QStringList l;
    for (auto t : times) l << QString::number(t);
    return l.join(QLatin1Char(' '));
}

std::vector<double> tops(const TrainGraphLayout& g) {
    std::vector<double> out;
    for (const auto& l : g.nameLabels()) out.push_back(l.top);
    return out;
}

TrainGraphLayout graphWith(int n) {
    TrainGraphLayout g;
    QStringList names;
    for (int i = 0; i < n; ++i) names << QStringLiteral("PdS %1").arg(i);
    EXPECT_EQ(g.ImpostaNumeroPdS(n, names.join(QLatin1Char('|'))), "OK");
    g.ImpostaOra(T, "6:00", "6:30", "7:00", "7:30", "8:00");
    return g;
}

}  // namespace

TEST(TrainGraphLayout, StationRowsLabelsAndDashedLinesFollowTheNumberOfStations) {
    const double out = TrainGraphLayout::kOutOfSight;
    struct Case {
        int n;
        std::vector<double> tops, rows, lines;
    } cases[] = {
        {2, {0, 5948, out, out, out, out, out, out, out, out}, {106, 5842}, {out, out, out, out, out, out, out, out}},
        {5,
         {0, 1487, 2974, 4461, 5948, out, out, out, out, out},
         {106, 1593, 3080, 4567, 5842},
         {1593, 3080, 4567, out, out, out, out, out}},
        {10,
         {0, 5948.0 / 9, 5948.0 / 9 * 2, 5948.0 / 9 * 3, 5948.0 / 9 * 4, 5948.0 / 9 * 5, 5948.0 / 9 * 6, 5948.0 / 9 * 7,
          5948.0 / 9 * 8, 5948},
         {106, 767, 1428, 2089, 2750, 3410, 4071, 4732, 5393, 5842},
         {5948.0 / 9 + 106, 5948.0 / 9 * 2 + 106, 5948.0 / 9 * 3 + 106, 5948.0 / 9 * 4 + 106, 5948.0 / 9 * 5 + 106,
          5948.0 / 9 * 6 + 106, 5948.0 / 9 * 7 + 106, 5948.0 / 9 * 8 + 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        TrainGraphLayout g = graphWith(10);  // a previous, larger layout is cleared
        g = graphWith(c.n);
        const auto t = tops(g);
        ASSERT_EQ(t.size(), c.tops.size());
        for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.tops[i], 1e-9) << i;
        EXPECT_EQ(g.rows(), c.rows);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_NEAR(g.stationLines()[i], c.lines[i], 1e-9) << i;
        EXPECT_EQ(g.nameLabels()[static_cast<size_t>(c.n - 1)].text, QStringLiteral("PdS %1").arg(c.n - 1));
    }
}

TEST(TrainGraphLayout, WrongStationCountsAreRefused) {
    TrainGraphLayout g = graphWith(3);
    const auto before = g.nameLabels();
    EXPECT_EQ(g.ImpostaNumeroPdS(1, "Uno"), "ER Numero Pds troppo basso");
    EXPECT_EQ(g.ImpostaNumeroPdS(0, ""), "ER Numero Pds troppo basso");
    EXPECT_EQ(g.ImpostaNumeroPdS(11, "a|b|c|d|e|f|g|h|i|j|k"), "ER Numero Pds troppo alto");
    EXPECT_EQ(g.nameLabels(), before);
    EXPECT_EQ(g.rows(), (std::vector<double>{106, 3080, 5842}));

    // Four rows with three names: the old labels go, the new rows stay nameless.
    EXPECT_EQ(g.ImpostaNumeroPdS(4, "A|B|C"), "ER Numero nomi Pds elencati non corrisponde con numero Pds indicato");
    EXPECT_EQ(g.rows().size(), 4u);
    for (const auto& l : g.nameLabels()) EXPECT_TRUE(l.text.isEmpty());
    EXPECT_DOUBLE_EQ(g.nameLabels()[3].top, 5948);
}

TEST(TrainGraphLayout, LongNamesAreShortenedToFifteenCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"Montecalvo Alto", "Montecalvo Alto"},            // 15: kept
        {"Castelnuovo di Sopra", "C. di Sopra"},           // the first word goes
        {"Borgo San Lorenzo Nuovo", "B. San Lorenzo N."},  // then the last
        {"Roccaverdesuperiore", "R."},                     // one word
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(TrainGraphLayout::shortName(name), shown) << name;
    TrainGraphLayout g;
    ASSERT_EQ(g.ImpostaNumeroPdS(2, "Castelnuovo di Sopra|Piana"), "OK");
    EXPECT_EQ(g.nameLabels()[0].text, "C. di Sopra");
}

TEST(TrainGraphLayout, TwoHoursAroundTheOriginAt132TwipsASecond) {
    TrainGraphLayout g = graphWith(2);
    EXPECT_DOUBLE_EQ(g.x(T - 3600), 1680);
    EXPECT_DOUBLE_EQ(g.x(T), 6432);
    EXPECT_DOUBLE_EQ(g.x(T + 3600), 11184);
    EXPECT_DOUBLE_EQ(g.x(T + 60), 6432 + 79.2);
    EXPECT_EQ(g.hourLabels(), (std::array<QString, 5>{"7:00", "6:00", "6:30", "7:30", "8:00"}));
}

TEST(TrainGraphLayout, ARunIsOneSegmentPerPairOfTimes) {
    TrainGraphLayout g = graphWith(3);  // rows 106, 3080, 5842
    const std::int32_t a = T - 600, b = T - 540, c = T + 300, d = T + 420;
    const VbColour green = vbRGB(0, 128, 0);
    // No time at row 0, a stop at row 1, the run down to row 2, a stop there.
    g.NuovoTracciato(plots({0, 0, a, b, c, d}), green, 1, QString());
    const std::vector<GraphLine> expected{
        {g.x(a), 3080, g.x(b), 3080, green, 1, false},
        {g.x(b), 3080, g.x(c), 5842, green, 1, false},
        {g.x(c), 5842, g.x(d), 5842, green, 1, false},
    };
    EXPECT_EQ(g.segments(), expected);
    EXPECT_TRUE(g.printedLabels().empty());

    // A train passing row 1 without stopping: a zero-length stop where the
    // runs to and from it meet; a zero in the middle breaks the run.
    g.CancellaTracciati();
    g.NuovoTracciato(plots({a, a, b, b, 0, d}), vbRGB(0, 0, 255), 3, QString());
    ASSERT_EQ(g.segments().size(), 3u);
    EXPECT_EQ(g.segments()[1], (GraphLine{g.x(a), 106, g.x(b), 3080, vbRGB(0, 0, 255), 3, false}));
    EXPECT_EQ(g.segments()[2], (GraphLine{g.x(b), 3080, g.x(b), 3080, vbRGB(0, 0, 255), 3, false}));

    // Rows the graph does not have keep the template's place, out of sight.
    g.CancellaTracciati();
    g.NuovoTracciato(plots({a, a, b, b, c, c, d, d}), green, 1, QString());
    ASSERT_EQ(g.segments().size(), 7u);
    EXPECT_DOUBLE_EQ(g.segments()[4].y1, 5842);
    for (size_t i = 5; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(g.segments()[i].y1, TrainGraphLayout::kTemplateY) << i;
        EXPECT_DOUBLE_EQ(g.segments()[i].y2, TrainGraphLayout::kTemplateY) << i;
    }
    // Not a number counts as no time.
    g.CancellaTracciati();
    g.NuovoTracciato(QStringLiteral("x %1 %2").arg(a).arg(b), green, 1, QString());
    EXPECT_EQ(g.segments().size(), 1u);
}

TEST(TrainGraphLayout, TheLabelIsSlantedAlongTheMiddleOfTheRun) {
    TrainGraphLayout g = graphWith(3);
    const VbColour lime = vbRGB(0, 255, 0);
    // Departure from row 0, a stop at row 1, arrival at row 2: six times,
    // five segments; three back from the last is the run 0 -> 1.
    g.NuovoTracciato(plots({T - 600, T - 600, T, T + 60, T + 600, T + 600}), lime, 3, "2101 (+ 2)");
    ASSERT_EQ(g.printedLabels().size(), 1u);
    const GraphText& l = g.printedLabels()[0];
    EXPECT_EQ(l.text, "2101 (+ 2)");
    EXPECT_DOUBLE_EQ(l.x, g.x(T - 600));
    EXPECT_DOUBLE_EQ(l.y, 106);
    EXPECT_EQ(l.colour, lime);
    EXPECT_DOUBLE_EQ(l.height, 240);
    // 2974 twips down over 792 across: the text falls at 75.1 degrees.
    EXPECT_EQ(l.angle, -751);

    // A climbing run climbs its label; a train standing at one station
    // gets a level one.
    g.CancellaTracciati();
    g.NuovoTracciato(plots({0, 0, T + 300, T + 300, T - 300, T - 300}), lime, 3, "up");
    ASSERT_EQ(g.printedLabels().size(), 1u);
    EXPECT_GT(g.printedLabels()[0].angle, 0);
    g.NuovoTracciato(plots({0, 0, T - 300, T + 300}), lime, 3, "fermo");
    EXPECT_EQ(g.printedLabels()[1].angle, 0);
    EXPECT_DOUBLE_EQ(g.printedLabels()[1].y, 3080);

    // A run made of two separate pieces: the label stays on this run.
    g.CancellaTracciati();
    g.NuovoTracciato(plots({T, T + 60}), lime, 3, QString());
    g.NuovoTracciato(plots({0, 0, 0, 0, T + 100, T + 200}), lime, 3, "solo");
    EXPECT_DOUBLE_EQ(g.printedLabels()[0].x, g.x(T + 100));

    // Clearing removes the segments and what was printed.
    g.CancellaTracciati();
    EXPECT_TRUE(g.segments().empty());
    EXPECT_TRUE(g.printedLabels().empty());
}

TEST(TrainGraphLayout, FixedMarksNamesAndHoursOfTheControl) {
    TrainGraphLayout g = graphWith(3);
    const auto marks = g.marks();
    auto at = [&](double x) {
        std::vector<GraphLine> l;
        for (const auto& m : marks)
            if (m.x1 == x && m.x2 == x) l.push_back(m);
        return l;
    };
    ASSERT_EQ(at(6480).size(), 1u);
    EXPECT_EQ(at(6480)[0].colour, vbRGB(255, 0, 0));
    EXPECT_EQ(at(6480)[0].width, 5);
    EXPECT_EQ(at(4080)[0].width, 3);
    EXPECT_EQ(at(8880)[0].width, 3);
    for (double x = 4480; x < 8880; x += 400)
        if (x != 6480) {
            EXPECT_EQ(at(x).size(), 1u) << x;
        }
    // One dashed line for the one inner station.
    int dashed = 0;
    for (const auto& m : marks)
        if (m.dashed) {
            ++dashed;
            EXPECT_DOUBLE_EQ(m.y1, 3080);
            EXPECT_EQ(m.width, 2);
        }
    EXPECT_EQ(dashed, 1);

    QStringList texts;
    for (const auto& t : g.texts()) texts << QStringLiteral("%1@%2,%3").arg(t.text).arg(t.x).arg(t.y);
    EXPECT_TRUE(texts.contains(QStringLiteral("7:00@6480,7260"))) << texts.join(" ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("6:00@1680,7260")));
    EXPECT_TRUE(texts.contains(QStringLiteral("6:30@4080,7260")));
    EXPECT_TRUE(texts.contains(QStringLiteral("8:00@11184,7260")));
    // The names sit on their rows, the last one too (above its label's top).
    EXPECT_TRUE(texts.contains(QStringLiteral("PdS 1@0,%1").arg(3080 - 82.5)));
    EXPECT_TRUE(texts.contains(QStringLiteral("PdS 2@0,%1").arg(5842 - 82.5)));
}

TEST(TrainGraphLayout, APeriodPictureSpansItsHoursWithAMarkEachHour) {
    const std::int32_t from = T - 1800;    // 6:30
    const std::int32_t to = T + 3 * 3600;  // 10:00
    TrainGraphLayout g = TrainGraphLayout::period(from, to, 1800);
    ASSERT_EQ(g.ImpostaNumeroPdS(2, "A|B"), "OK");
    EXPECT_DOUBLE_EQ(g.x(from), 1680);
    EXPECT_DOUBLE_EQ(g.x(to), 1680 + 3.5 * 1800);
    EXPECT_DOUBLE_EQ(g.plotArea().right(), g.x(to));
    EXPECT_GT(g.width(), g.x(to));

    int hours = 0;
    bool red = false;
    for (const auto& m : g.marks()) {
        if (m.width == 3) ++hours;
        if (m.colour == vbRGB(255, 0, 0)) red = m.x1 == g.x(to);
    }
    EXPECT_EQ(hours, 3);  // 7:00, 8:00, 9:00 (10:00 is the end, in red)
    EXPECT_TRUE(red);
    QStringList hourTexts;
    for (const auto& t : g.texts())
        if (t.anchor == GraphText::Anchor::TopCentre) hourTexts << t.text;
    EXPECT_EQ(hourTexts, (QStringList{"7:00", "8:00", "9:00", "10:00"}));

    g.NuovoTracciato(plots({from + 600, from + 600, to - 60, to - 60}), vbRGB(0, 128, 0), 1, QString());
    ASSERT_EQ(g.segments().size(), 3u);
    EXPECT_DOUBLE_EQ(g.segments()[1].x2, g.x(to - 60));
}

TEST(TrainGraphLayout, PaintedRunsShowInTheirColourInsideThePlot) {
    TrainGraphLayout g = graphWith(2);
    g.NuovoTracciato(plots({T - 1800, T - 1800, T + 1800, T + 1800}), vbRGB(0, 255, 0), 3, QString());
    QImage img(trainGraphNaturalSize(g), QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(769, 516));
    {
        QPainter p(&img);
        paintTrainGraph(p, g, QRectF(img.rect()));
    }
    // Halfway along the run, between the two rows.
    const QPointF mid(g.x(T) / 15.0, (106 + 5842) / 2.0 / 15.0);
    bool green = false;
    for (int dx = -3; dx <= 3 && !green; ++dx) green = img.pixelColor(int(mid.x()) + dx, int(mid.y())).green() > 200;
    EXPECT_TRUE(green);
    // The "now" line is red, the name column black.
    EXPECT_GT(img.pixelColor(432, 50).red(), 200);
    EXPECT_EQ(img.pixelColor(60, 250), QColor(Qt::black));
}

namespace {
QPolygonF box(double x, double y, double w, double h, double degrees = 0) {
    QTransform t;
    t.translate(x, y);
    t.rotate(degrees);
    return t.map(QPolygonF(QRectF(0, 0, w, h)));
}
}  // namespace

// The choice of places: the first free candidate inside the bounds, in the
// order of the labels; a label with no free place is left out.
TEST(TrainGraphLabels, EachLabelTakesItsFirstFreePlaceOrNone) {
    const QRectF bounds(0, 0, 200, 100);
    struct Case {
        const char* what;
        std::vector<std::vector<QPolygonF>> candidates;
        std::vector<int> chosen;
    } cases[] = {
        {"apart: both keep their own place", {{box(10, 10, 50, 10)}, {box(10, 40, 50, 10)}}, {0, 0}},
        {"on the same spot: the second moves to its next place",
         {{box(10, 10, 50, 10)}, {box(10, 10, 50, 10), box(30, 15, 50, 10), box(10, 60, 50, 10)}},
         {0, 2}},
        {"no free place: the second is left out, a third still finds its own",
         {{box(10, 10, 50, 10)}, {box(20, 12, 50, 10), box(5, 5, 30, 10)}, {box(100, 50, 50, 10)}},
         {0, -1, 0}},
        {"a place out of the bounds is not taken", {{box(180, 10, 50, 10), box(120, 10, 50, 10)}}, {1}},
        {"slanted labels whose boxes meet but whose outlines do not",
         {{box(20, 20, 80, 8, 45)}, {box(40, 10, 80, 8, 45)}},
         {0, 0}},
        {"slanted labels that cross", {{box(20, 20, 80, 8, 45)}, {box(20, 80, 80, 8, -45)}}, {0, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(placeLabels(c.candidates, bounds), c.chosen) << c.what;
}

// Runs that cross at one point used to print their numbers on top of each
// other there: as drawn, no label covers another, each lies on its own run,
// and more than one of them is shown.
TEST(TrainGraphLabels, NumbersOfRunsCrossingAtOnePointDoNotPileUp) {
    TrainGraphLayout g = graphWith(3);
    // Five runs leaving row 0 together and fanning out: each label starts
    // at the first point of its run's middle, the same for all five.
    const std::int64_t a = T - 2400;
    for (int k = 0; k < 5; ++k) {
        const std::int64_t m = T - 600 + 300 * k, b = T + 1200 + 600 * k;
        g.NuovoTracciato(plots({a, a, m, m, b, b}), vbRGB(0, 255, 0), 3, QStringLiteral("21%1 (+ 3)").arg(k));
    }
    ASSERT_EQ(g.printedLabels().size(), 5u);
    for (const auto& l : g.printedLabels()) {
        EXPECT_DOUBLE_EQ(l.x, g.printedLabels()[0].x) << "all five start where the runs cross";
        EXPECT_DOUBLE_EQ(l.y, g.printedLabels()[0].y);
    }
    for (const QSizeF size : {QSizeF(769, 516), QSizeF(1200, 700), QSizeF(500, 340)}) {
        const QRectF target(QPointF(0, 0), size);
        const std::vector<GraphText> drawn = labelsAsDrawn(g, target);
        EXPECT_GE(drawn.size(), 3u) << size.width();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const QPolygonF a = labelOutline(g, target, drawn[i]);
            for (size_t j = i + 1; j < drawn.size(); ++j) {
                const QRectF common = a.intersected(labelOutline(g, target, drawn[j])).boundingRect();
                EXPECT_LT(common.width() * common.height(), 1.0)
                    << drawn[i].text.toStdString() << " / " << drawn[j].text.toStdString() << " at " << size.width();
            }
            // On its own run: one of the places its run offered.
            const size_t k = static_cast<size_t>(drawn[i].text.mid(2, 1).toInt());
            const LabelSpot at{drawn[i].x, drawn[i].y, drawn[i].angle};
            const auto& spots = g.labelSpots()[k];
            EXPECT_NE(std::find(spots.begin(), spots.end(), at), spots.end()) << drawn[i].text.toStdString();
        }
    }
}

// A window of other times: the plot spans them, the marks and the hour
// texts come at steps that suit the span, the red line stands at the
// present when it falls inside.
TEST(TrainGraphLayout, AWindowOfOtherTimesFillsThePlot) {
    struct Case {
        std::int32_t from, to, now;
        double markStep, hourStep;
        QStringList hours;
        bool red;
    } cases[] = {
        {T - 3 * 3600,
         T - 3600,
         T,
         300,
         900,
         {"4:00", "4:15", "4:30", "4:45", "5:00", "5:15", "5:30", "5:45", "6:00"},
         false},
        {T - 900, T + 900, T, 60, 300, {"6:45", "6:50", "6:55", "7:00", "7:05", "7:10", "7:15"}, true},
        {T - 6 * 3600, T + 6 * 3600, T, 1800, 7200, {"2:00", "4:00", "6:00", "8:00", "10:00", "12:00"}, true},
    };
    for (const Case& c : cases) {
        TrainGraphLayout g = graphWith(2);
        g.ImpostaFinestra(c.from, c.to, c.now);
        EXPECT_TRUE(g.isWindow());
        EXPECT_DOUBLE_EQ(g.x(c.from), TrainGraphLayout::kPlotLeft);
        EXPECT_NEAR(g.x(c.to), TrainGraphLayout::kPlotRight, 1e-6);
        EXPECT_NEAR(g.timeAt(g.x(c.from + 1234)), c.from + 1234, 1e-6);
        EXPECT_EQ(g.markStep(), c.markStep) << c.from;
        EXPECT_EQ(g.hourStep(), c.hourStep) << c.from;
        QStringList hours;
        for (const auto& t : g.texts())
            if (t.anchor == GraphText::Anchor::TopCentre) hours << t.text;
        EXPECT_EQ(hours, c.hours);
        bool red = false;
        for (const auto& m : g.marks())
            if (m.colour == vbRGB(255, 0, 0)) red = std::abs(m.x1 - g.x(c.now)) < 1e-6;
        EXPECT_EQ(red, c.red) << c.from;
        // The hours of the control give the designed picture back.
        g.ImpostaOra(T, "6:00", "6:30", "7:00", "7:30", "8:00");
        EXPECT_FALSE(g.isWindow());
        EXPECT_DOUBLE_EQ(g.x(T), 6432);
    }
}
