// The train graph window's logic on the small fixture line (Monte Alto,
// Borgo Tino, Piana): the station choice kept in the station file, the
// planned and actual runs with their colours and labels, the plot texts,
// and the stored choices that cannot be drawn.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "graph/TrainGraphLogic.h"
#include "graph/TrainGraphView.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

// Train 2101 runs three minutes late from Borgo Tino on.
const char* kLate2101 =
    "UPDATE circolazione SET Effettivo_arrivo = 25980, Effettiva_partenza = 26040 "
    "WHERE Numero = 2101 AND Stazione = 'Borgo Tino';\n"
    "UPDATE circolazione SET Effettivo_arrivo = 26580 WHERE Numero = 2101 AND Stazione = 'Piana';";

// Rig shared by the logic tests: it builds the small fixture with 2101 late, opens the station and
// line files, connects the library and gives the station context a clock that reads the field now
// at each call.
struct GraphRig {
    FixtureStation f;
    db::ConnectionPtr st, ln;
    corvel::cmdl1 lib;
    std::int32_t now = 26700;  // 7:25 of the fixture's day
    StationContext station;
    QStringList avvisi;
    // Held by pointer so make() can build further logic objects over the same station and library,
    // as the read-back test does with a second window.
    std::unique_ptr<TrainGraphLogic> logic;
    // The layout that load, aggiorna and setStation draw into; the tests read rows, labels and
    // segments from it after each call.
    TrainGraphLayout g;

    GraphRig() {
        // The fixture gets kLate2101 applied, so 2101 has actual times that differ from its
        // planned ones.
        buildTiny(f, QString(), QString::fromLatin1(kLate2101));
        st = db::Connection::open(f.station);
        ln = db::Connection::open(f.line);
        lib.DB_stazione = f.station;
        lib.App_path = f.dir.path();
        lib.Connetti_DBstazione_DLL();
        lib.Imposta_proprieta_pds();
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = QStringLiteral("Borgo Tino");
        lib.StartTime = now;  // the session started now: what was due before counts as seen
        // The lambda captures this and reads now when called, so setting r.now and then calling
        // aggiorna redraws at the new time.
        station = stationOver(QStringLiteral("Borgo Tino"), st, ln, nullptr, nullptr, [this] { return now; });
        logic = make();
    }
    // The context holds plain pointers to the rig's station and library, so the rig must outlive
    // every logic it makes.
    std::unique_ptr<TrainGraphLogic> make() {
        TrainGraphContext c;
        c.station = &station;
        c.lib = &lib;
        // Each notice is appended, so a test can compare the whole list: a refused choice yields
        // exactly one entry.
        c.MostraAvviso = [this](const QString& t) { avvisi << t; };
        return std::make_unique<TrainGraphLogic>(std::move(c));
    }
    // The choice is kept as names joined by "|", for example "Piana|Borgo Tino|Monte Alto".
    QString stored() const { return st->scalar(QStringLiteral("SELECT TrainGraph FROM proprieta")).toString(); }
    // Segments are picked by pen width: 1 for the planned runs and 3 for the actual ones.
    std::vector<GraphLine> width(double w) const {
        std::vector<GraphLine> out;
        for (const auto& s : g.segments())
            if (s.width == w) out.push_back(s);
        return out;
    }
};

// Pads the picks to ten entries, one per station box; combo({"Piana"}) gives "Piana" followed by
// nine "--".
QStringList combo(std::initializer_list<const char*> picked) {
    QStringList l;
    for (const char* p : picked) l << QString::fromUtf8(p);
    while (l.size() < 10) l << QStringLiteral("--");
    return l;
}

}  // namespace

TEST(TrainGraphLogic, LoadDrawsThePlannedAndActualRunsOfTheStoredStations) {
    GraphRig r;
    r.logic->load(r.g);
    EXPECT_TRUE(r.logic->drawable());
    EXPECT_TRUE(r.logic->messaggio().isEmpty());
    EXPECT_EQ(r.logic->ElencoPdSGrafico(), (QStringList{"Monte Alto", "Borgo Tino", "Piana"}));
    EXPECT_EQ(r.logic->voci(), (QStringList{"Borgo Tino", "Monte Alto", "Piana", "--"}));
    EXPECT_EQ(r.logic->sceltaIniziale(0), "Monte Alto");
    EXPECT_EQ(r.logic->sceltaIniziale(2), "Piana");
    EXPECT_EQ(r.logic->sceltaIniziale(3), "--");
    EXPECT_EQ(r.g.rows(), (std::vector<double>{106, 3080, 5842}));
    EXPECT_EQ(r.g.origin(), 26700);
    // Label 0 is the present, 26700 s being 7:25; the others lie 60 and 30 minutes before it and
    // 30 and 60 minutes after.
    EXPECT_EQ(r.g.hourLabels(), (std::array<QString, 5>{"7:25", "6:25", "6:55", "7:55", "8:25"}));

    // Planned: 2101 and 2102 (R, dark green) and the freight 50101 (blue),
    // one thin segment per pair of times.
    const auto planned = r.width(1);
    // Three planned runs of five segments each.
    ASSERT_EQ(planned.size(), 15u);
    // Running from Monte Alto (row 106) at 25200, which is 7:00, to Borgo Tino (row 3080) at
    // 25800, which is 7:10. It sits at index 1, just as in the actual run below, where index 0 is
    // the stop of no length at the origin.
    const GraphLine first2101{r.g.x(25200), 106, r.g.x(25800), 3080, vbRGB(0, 128, 0), 1, false};
    EXPECT_EQ(planned[1], first2101);
    int blue = 0;
    for (const auto& s : planned) blue += s.colour == vbRGB(0, 0, 255);
    // The freight accounts for exactly one run's five segments.
    EXPECT_EQ(blue, 5);
    // 2102 runs up the graph: from Piana at 7:30 to Monte Alto at 7:50.
    const GraphLine up{r.g.x(27600), 3080, r.g.x(27000), 5842, vbRGB(0, 128, 0), 1, false};
    EXPECT_NE(std::find(planned.begin(), planned.end(), up), planned.end());

    // Actual: 2101 as far as it has gone, thick, light green, labelled with
    // its number and delay.
    const auto actual = r.width(3);
    // Origin stop, run, stop at Borgo Tino, run, arrival at Piana. Arriving at 25980 against a
    // planned 25800 is 180 s, or 3 minutes, late.
    const std::vector<GraphLine> run{
        {r.g.x(25200), 106, r.g.x(25200), 106, vbRGB(0, 255, 0), 3, false},
        {r.g.x(25200), 106, r.g.x(25980), 3080, vbRGB(0, 255, 0), 3, false},
        {r.g.x(25980), 3080, r.g.x(26040), 3080, vbRGB(0, 255, 0), 3, false},
        {r.g.x(26040), 3080, r.g.x(26580), 5842, vbRGB(0, 255, 0), 3, false},
        {r.g.x(26580), 5842, r.g.x(26580), 5842, vbRGB(0, 255, 0), 3, false},
    };
    EXPECT_EQ(actual, run);
    // Only 2101 carries a label.
    ASSERT_EQ(r.g.printedLabels().size(), 1u);
    EXPECT_EQ(r.g.printedLabels()[0].text, "2101 (+ 3)");
    EXPECT_EQ(r.g.printedLabels()[0].colour, vbRGB(0, 255, 0));

    // Half an hour later the hours move first and the runs follow them.
    r.now = 28500;
    // The segment at index 1 keeps its time, 25200; only the mapping from time to x changes.
    r.logic->aggiorna(r.g);
    EXPECT_EQ(r.g.origin(), 28500);
    EXPECT_EQ(r.g.hourLabels()[0], "7:55");
    EXPECT_EQ(r.width(1)[1].x1, r.g.x(25200));
    // The new present, 28500, falls at x 6432 twips.
    EXPECT_DOUBLE_EQ(r.g.x(28500), 6432);
}

TEST(TrainGraphLogic, AnActualRunStopsAtThePresent) {
    GraphRig r;
    r.now = 26000;  // 2101 is standing at Borgo Tino
    r.logic->load(r.g);
    const auto actual = r.width(3);
    // The arrival at 25980 is drawn, but the departure at 26040 lies after 26000, so no third
    // running segment follows.
    ASSERT_EQ(actual.size(), 3u);
    EXPECT_DOUBLE_EQ(actual[1].x2, r.g.x(25980));
    // Arrived, not yet left: a stop of no length, and nothing beyond.
    EXPECT_EQ(actual[2], (GraphLine{r.g.x(25980), 3080, r.g.x(25980), 3080, vbRGB(0, 255, 0), 3, false}));
}

TEST(TrainGraphLogic, TheStationChoiceIsStoredAndReadBack) {
    GraphRig r;
    r.logic->load(r.g);
    // Rows 0, 2 and 5 chosen, the others "--": three rows in that order.
    ASSERT_TRUE(r.logic->setStation(combo({"Piana", "--", "Borgo Tino", "--", "--", "Monte Alto"}), r.g));
    EXPECT_EQ(r.stored(), "Piana|Borgo Tino|Monte Alto");
    EXPECT_EQ(r.g.rows().size(), 3u);
    EXPECT_EQ(r.g.nameLabels()[0].text, "Piana");
    EXPECT_EQ(r.g.nameLabels()[2].text, "Monte Alto");
    EXPECT_TRUE(r.avvisi.isEmpty());
    // 2101 now runs up the graph: from Borgo Tino at 7:14 to Piana at 7:23.
    ASSERT_EQ(r.width(3).size(), 5u);
    // The endpoints come top row first. With Piana now on top, the later time, 26580, comes before
    // 26040.
    EXPECT_EQ(r.width(3)[1], (GraphLine{r.g.x(26580), 106, r.g.x(26040), 3080, vbRGB(0, 255, 0), 3, false}));

    // The next window reads the choice back.
    auto again = r.make();
    TrainGraphLayout g2;
    again->load(g2);
    EXPECT_EQ(again->ElencoPdSGrafico(), (QStringList{"Piana", "Borgo Tino", "Monte Alto"}));
    EXPECT_EQ(again->sceltaIniziale(0), "Piana");
    EXPECT_EQ(again->sceltaIniziale(1), "Borgo Tino");
    // Boxes past the stored names start at "--".
    EXPECT_EQ(again->sceltaIniziale(3), "--");
    EXPECT_EQ(g2.segments(), r.g.segments());
}

TEST(TrainGraphLogic, RefusedChoicesKeepThePreviousOne) {
    struct Case {
        const char* what;
        QStringList scelte;
        QString why;
    };
    // Fewer than two stations, a repeated one and an unknown one, each with the notice expected
    // for it.
    const Case cases[] = {
        {"none", combo({}), TrainGraphLogic::kPochiPdS},
        {"one", combo({"--", "Piana"}), TrainGraphLogic::kPochiPdS},
        {"twice", combo({"Piana", "--", "Piana"}), TrainGraphLogic::kPdSRipetuti},
        {"unknown", combo({"Piana", "Atlantide"}),
         "Impostazioni Train graph non valide: il PdS Atlantide non esiste nella linea."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphRig r;
        r.logic->load(r.g);
        const auto before = r.g.segments();
        // The whole station file is captured, not just the column, to show that a refusal writes
        // nothing at all.
        const QByteArray file = fileBytes(r.f.station);
        EXPECT_FALSE(r.logic->setStation(c.scelte, r.g));
        EXPECT_EQ(r.avvisi, QStringList{c.why});
        EXPECT_EQ(r.logic->messaggio(), c.why);
        // The fixture's default choice is left in place.
        EXPECT_EQ(r.stored(), "Monte Alto|Borgo Tino|Piana");
        EXPECT_EQ(fileBytes(r.f.station), file);
        EXPECT_EQ(r.logic->ElencoPdSGrafico().size(), 3);
        EXPECT_EQ(r.g.rows().size(), 3u);
        EXPECT_EQ(r.g.segments(), before);
    }
}

TEST(TrainGraphLogic, StoredStationsThatCannotBeDrawnAreExplainedAndNothingIsDrawn) {
    struct Case {
        const char* stored;
        const char* says;
        std::array<const char*, 3> combos;
    };
    // The cases are an empty choice, a single name, an unknown name among known ones, only unknown
    // names, a repeat that differs in case only ("piana") and eleven names against a limit of ten.
    // The combos column shows that the known names keep their boxes and unknown names become "--".
    // A choice over the limit shows no names at all.
    const Case cases[] = {
        {"", "Nessun PdS scelto per il grafico.", {"--", "--", "--"}},
        {"Piana", "almeno 2 PdS, ma ne è memorizzato uno solo (Piana)", {"Piana", "--", "--"}},
        {"Piana|Atlantide|Monte Alto",
         "Il PdS Atlantide, scelto per il grafico, non esiste più nella linea.",
         {"Piana", "--", "Monte Alto"}},
        {"Atlantide|Lemuria", "I PdS Atlantide, Lemuria, scelti per il grafico, non esistono più", {"--", "--", "--"}},
        {"Piana|Monte Alto|piana", "Il PdS piana è scelto più di una volta", {"Piana", "Monte Alto", "Piana"}},
        {"A|B|C|D|E|F|G|H|I|J|K", "al massimo 10 PdS, ma ne sono memorizzati 11", {"--", "--", "--"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        GraphRig r;
        r.st->exec(QStringLiteral("UPDATE proprieta SET TrainGraph = ?"), {QString::fromUtf8(c.stored)});
        r.logic->load(r.g);
        EXPECT_FALSE(r.logic->drawable());
        EXPECT_TRUE(r.logic->messaggio().contains(QString::fromUtf8(c.says))) << r.logic->messaggio().toStdString();
        // Every explanation also points the user to "Imposta PdS".
        EXPECT_TRUE(r.logic->messaggio().contains("Imposta PdS"));
        EXPECT_TRUE(r.g.rows().empty());
        EXPECT_TRUE(r.g.segments().empty());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.logic->sceltaIniziale(k), QString::fromUtf8(c.combos[size_t(k)])) << k;
        r.logic->aggiorna(r.g);
        EXPECT_TRUE(r.g.segments().empty());
        // A layout from 6:00 to 9:00 with a step of 1800 s; drawPeriod refuses it as well.
        TrainGraphLayout day = TrainGraphLayout::period(21600, 32400, 1800);
        EXPECT_FALSE(r.logic->drawPeriod(day, 21600, 32400));
        EXPECT_TRUE(day.segments().empty());
        // These explanations go only to messaggio, never through MostraAvviso.
        EXPECT_TRUE(r.avvisi.isEmpty());
    }
}

TEST(TrainGraphLogic, APeriodShowsEveryRunOfThePeriod) {
    GraphRig r;
    TrainGraphLayout day = TrainGraphLayout::period(21600, 32400, 1800);  // 6:00 to 9:00
    // drawPeriod runs without a prior load and still uses the stored three stations.
    ASSERT_TRUE(r.logic->drawPeriod(day, 21600, 32400));
    EXPECT_EQ(day.rows().size(), 3u);
    // Three planned runs of five segments; the actual runs of all three
    // (their expected times all lie before 9:00), each labelled.
    int thin = 0, thick = 0;
    // Thin segments belong to planned runs and thick ones to actual runs.
    for (const auto& s : day.segments()) (s.width == 1 ? thin : thick)++;
    EXPECT_EQ(thin, 15);
    EXPECT_EQ(thick, 15);
    QStringList labels;
    // Only the part before the first space is kept, which drops a delay such as "(+ 3)".
    for (const auto& l : day.printedLabels()) labels << l.text.section(' ', 0, 0);
    EXPECT_EQ(labels, (QStringList{"2101", "2102", "50101"}));
}

TEST(TrainGraphLogic, PlotTextPairsTheTimesByRow) {
    using A = std::array<std::int64_t, 10>;
    struct Case {
        const char* what;
        A arr, dep;
        const char* text;
    };
    // The output is twenty numbers, two per row over ten rows. A zero time takes its partner's
    // value, so an origin with departure 100 gives "100 100". Going down, a pair is smallest
    // first, so 160/100 gives "100 160". Going up, it is largest first, so arrival 300 with
    // departure 360 gives "360 300".
    const Case cases[] = {
        {"a stop at row 1 only", {0, 100}, {0, 160}, "0 0 100 160 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"origin and destination", {0, 200, 300}, {100, 220, 0}, "100 100 200 220 300 300 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"passing without a stop", {0, 150}, {0, 150}, "0 0 150 150 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"times the wrong way round", {0, 160}, {0, 100}, "0 0 100 160 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        // Up the graph: each row is reached at its later time, the first
        // and the last row too.
        {"running up", {300, 200, 0}, {360, 240, 100}, "360 300 240 200 100 100 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
        {"running up over ten rows",
         {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100},
         {1010, 910, 810, 710, 610, 510, 410, 310, 210, 110},
         "1010 1000 910 900 810 800 710 700 610 600 510 500 410 400 310 300 210 200 110 100"},
        {"nothing", {}, {}, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrainGraphLogic::plotText(c.arr, c.dep), c.text) << c.what;
}

TEST(TrainGraphLogic, RunColoursByClassificationAndNotes) {
    struct Case {
        const char* cls;
        const char* note;
        VbColour planned, actual;
    };
    // Each class maps to a planned and an actual colour. A note such as "TMP" or "TMP Roma" gives
    // olive and yellow whatever the class, as the LIS case shows.
    const Case cases[] = {
        {"R", "", vbRGB(0, 128, 0), vbRGB(0, 255, 0)},
        {"ES*", "tBiz", vbRGB(0, 128, 0), vbRGB(0, 255, 0)},
        {"MET", "", vbRGB(0, 128, 0), vbRGB(0, 255, 0)},
        {"EC", "", vbRGB(0, 0, 255), vbRGB(0, 255, 0)},
        {"EN", "", vbRGB(0, 0, 255), vbRGB(0, 255, 0)},
        {"LIS", "", vbRGB(255, 0, 0), vbRGB(192, 0, 0)},
        {"MRV", "", vbRGB(0, 0, 255), vbRGB(128, 128, 255)},
        {"ES* AV", "", vbRGB(0, 0, 255), vbRGB(128, 128, 255)},
        {"IC", "TMP Roma", vbRGB(128, 128, 0), vbRGB(255, 255, 0)},
        {"LIS", "TMP", vbRGB(128, 128, 0), vbRGB(255, 255, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrainGraphLogic::plannedColour(c.cls, c.note), c.planned) << c.cls << " " << c.note;
        EXPECT_EQ(TrainGraphLogic::actualColour(c.cls, c.note), c.actual) << c.cls << " " << c.note;
    }
}

TEST(TrainGraphLogic, AChoiceTheStationFileCannotKeepIsSaid) {
    GraphRig r;
    // No properties row of that name.
    const StationContext altrove =
        stationOver(QStringLiteral("Altrove"), r.st, r.ln, nullptr, nullptr, [&r] { return r.now; });
    TrainGraphContext c;
    c.station = &altrove;
    c.lib = &r.lib;
    TrainGraphLogic logic(std::move(c));
    logic.load(r.g);
    // The choice is accepted and drawn even though the "Altrove" file has no row to keep it in.
    ASSERT_TRUE(logic.setStation(combo({"Piana", "Monte Alto"}), r.g));
    EXPECT_EQ(r.g.rows().size(), 2u);  // shown all the same
    EXPECT_TRUE(logic.messaggio().contains("non ha potuto memorizzarla")) << logic.messaggio().toStdString();
    // The Borgo Tino row keeps its earlier choice.
    EXPECT_EQ(r.stored(), "Monte Alto|Borgo Tino|Piana");
}

// The times the window shows: scrolling and zooming within the limits, the
// time under the pointer kept, the whole session, and back to now.
TEST(TrainGraphView, ScrollZoomFitAndBackToNow) {
    // 36000 s, which is 10:00.
    const std::int32_t now = 10 * 3600;
    TrainGraphView v;
    v.setLimits(0, 86400);
    EXPECT_TRUE(v.designed());
    // At first the view shows two hours centred on the present and moves along with it.
    EXPECT_EQ(v.shown(now), std::make_pair(now - 3600, now + 3600));
    EXPECT_EQ(v.shown(now + 60), std::make_pair(now + 60 - 3600, now + 60 + 3600)) << "follows the present";

    struct Step {
        const char* what;
        std::function<void(TrainGraphView&)> act;
        std::int32_t from, to;
        bool follows;
    } steps[] = {
        {"earlier", [&](TrainGraphView& w) { w.scroll(now, -900); }, now - 4500, now + 2700, false},
        {"not before the first limit", [&](TrainGraphView& w) { w.scroll(now, -100000); }, 0, 7200, false},
        {"not past the last", [&](TrainGraphView& w) { w.scrollTo(now, 90000); }, 86400 - 7200, 86400, false},
        {"zoomed out about 23:00", [&](TrainGraphView& w) { w.zoom(now, 2, 23 * 3600); }, 86400 - 14400, 86400, false},
        {"zoomed in about 23:00 keeps it in place", [&](TrainGraphView& w) { w.zoom(now, 0.5, 23 * 3600); },
         23 * 3600 - 5400, 23 * 3600 + 1800, false},
        {"never under half an hour", [&](TrainGraphView& w) { w.zoom(now, 0.01, 23 * 3600); }, 23 * 3600 - 1350,
         23 * 3600 + 450, false},
        {"the whole session", [&](TrainGraphView& w) { w.fit(7 * 3600, now + 3600); }, 7 * 3600, now + 3600, false},
        {"back to now", [&](TrainGraphView& w) { w.backToNow(); }, now - 3600, now + 3600, true},
        {"zoomed at now, still following", [&](TrainGraphView& w) { w.zoom(now, 2, now - 3000); }, now - 7200,
         now + 7200, true},
    };
    // The steps act in turn on the same view, each starting from the window the step before left.
    // Zooming by 2 about 82800 gives 75600 to 90000, which is clamped to 72000 to 86400. Zooming
    // by 0.5 keeps 82800 at three quarters of the span, giving 77400 to 84600. The 0.01 zoom stops
    // at a span of 1800 s. Zooming while the view follows the present keeps it centred on now
    // rather than on the pointer.
    for (const Step& s : steps) {
        s.act(v);
        EXPECT_EQ(v.shown(now), std::make_pair(s.from, s.to)) << s.what;
        EXPECT_EQ(v.followsNow(), s.follows) << s.what;
    }
    EXPECT_FALSE(v.designed()) << "following, but not the two hours";
}
