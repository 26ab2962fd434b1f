// The train graph of a whole headless run, written at its end as PNG or
// SVG; a graph that cannot be drawn is refused before the run and nothing
// is written.
#include <QFile>
#include <QImage>
#include <QTextStream>
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "db/Database.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {

// Holds the exit code and the error text of one in-process run, so a failed assertion can print
// what the run said.
struct Outcome {
    int code = -1;
    QString err;
};

// Calls runHeadless with ORVANTA_RUN_DIR as the program folder and no report object; everything
// written to the error stream collects in r.err.
Outcome run(const HeadlessOptions& o) {
    Outcome r;
    QTextStream err(&r.err);
    r.code = runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err);
    return r;
}

// Half an hour from 07:00 with seed 4 and route automation. Both the graph and the report are
// placed in the demo copy's folder, so a test can check afterwards whether either file was
// written.
HeadlessOptions halfHour(const DemoCopy& demo, const QString& graph) {
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QStringLiteral("2026-01-05 07:00");
    o.durationS = 1800;
    o.seed = 4;
    o.autoroute = true;
    o.graph = demo.dir.filePath(graph);
    o.report = demo.dir.filePath(QStringLiteral("r.json"));
    return o;
}

}  // namespace

// The PNG and the SVG are each drawn from a fresh demo copy of the same half hour.
TEST(HeadlessGraph, TheRunsGraphIsWrittenAsPngOrSvg) {
    DemoCopy demo;
    const Outcome png = run(halfHour(demo, QStringLiteral("giornata.png")));
    ASSERT_EQ(png.code, kHeadlessOk) << png.err.toStdString();
    const QImage img(demo.dir.filePath(QStringLiteral("giornata.png")));
    // A null image means the file is missing or cannot be read as a PNG.
    ASSERT_FALSE(img.isNull());
    // Half an hour at 1800 twips an hour after the names, 15 twips a pixel,
    // half as tall again as the window's graph.
    EXPECT_EQ(img.size(), QSize((1680 + 900 + 600) / 15, 7740 / 15 * 3 / 2));

    // A second copy, so the SVG run starts from the same untouched station as the PNG run.
    DemoCopy again;
    const Outcome svg = run(halfHour(again, QStringLiteral("giornata.svg")));
    ASSERT_EQ(svg.code, kHeadlessOk) << svg.err.toStdString();
    // The SVG is text, so the station name, the date as dd/MM/yyyy and the start hour can be found
    // as plain strings.
    const QByteArray text = orv::test::fileBytes(again.dir.filePath(QStringLiteral("giornata.svg")));
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("Montecalvo Alto"));
    EXPECT_TRUE(text.contains("05/01/2026"));
    EXPECT_TRUE(text.contains("7:00"));
    // Trains that ran in the half hour carry their labels.
    EXPECT_TRUE(text.contains(" (")) << "no run label";
}

// Each case stores a TrainGraph value the graph cannot be drawn from: a single station, or a list
// naming a station the line does not have. Each case expects its own error text.
TEST(HeadlessGraph, AGraphThatCannotBeDrawnIsRefusedBeforeTheRun) {
    struct Case {
        const char* stored;
        const char* says;
    } cases[] = {
        {"Roccaverde", "almeno 2 PdS"},
        {"Roccaverde|Borgo Antico", "Borgo Antico, scelto per il grafico, non esiste più nella linea"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        DemoCopy demo;
        // Writes the property straight into the copy's database before the run. The statement has
        // no WHERE, so every row of proprieta gets the value.
        db::Connection::open(demo.station)
            ->exec(QStringLiteral("UPDATE proprieta SET TrainGraph = ?"), {QString::fromUtf8(c.stored)});
        const HeadlessOptions o = halfHour(demo, QStringLiteral("g.png"));
        const Outcome r = run(o);
        EXPECT_EQ(r.code, kHeadlessBadInput);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        // Refused before the run: neither the graph nor the report file exists afterwards.
        EXPECT_FALSE(QFile::exists(o.graph));
        EXPECT_FALSE(QFile::exists(o.report));
    }
}

TEST(HeadlessGraph, AFileThatCannotBeWrittenIsRefusedBeforeTheRun) {
    DemoCopy demo;
    // The test expects the subfolder of this path to be absent, which is what the "there is no
    // folder" text checks.
    HeadlessOptions o = halfHour(demo, QStringLiteral("manca/g.png"));
    o.durationS = 60;
    Outcome r = run(o);
    EXPECT_EQ(r.code, kHeadlessBadInput);
    EXPECT_TRUE(r.err.contains("there is no folder")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(o.graph));
    // Nor may the graph overwrite the station the run works on.
    o.graph = o.station;
    r = run(o);
    EXPECT_EQ(r.code, kHeadlessBadInput);
    EXPECT_TRUE(r.err.contains("a file the run reads or writes")) << r.err.toStdString();
}

// The extension check accepts upper case ("day.PNG"), refuses a path with no extension, and
// refuses --graph given without --headless.
TEST(HeadlessGraph, TheCommandLineTakesPngOrSvgOnly) {
    const QStringList base{"--headless", "--station", "R.sqlite", "--start", "2026-01-05 04:00", "--duration", "24h"};
    EXPECT_EQ(CommandLine::parse(base + QStringList{"--graph", "day.PNG"}).graph, "day.PNG");
    EXPECT_TRUE(CommandLine::parse(base + QStringList{"--graph", "day.svg"}).error.isEmpty());
    EXPECT_TRUE(CommandLine::parse(base + QStringList{"--graph", "day.pdf"}).error.contains(".png or .svg"));
    EXPECT_TRUE(CommandLine::parse(base + QStringList{"--graph", "day"}).error.contains(".png or .svg"));
    EXPECT_TRUE(CommandLine::parse(QStringList{"--graph", "day.png"}).error.contains("go with --headless"));
}
