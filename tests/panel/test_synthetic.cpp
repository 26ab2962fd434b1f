// A generated large station opens and runs the verification cycle.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "SyntheticStation.h"
#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "panel/PanelModel.h"
#include "common/PanelView.h"
#include "panel/VerificationCycle.h"
#include "support/TestSession.h"
#include "support/Fixtures.h"

using namespace orv;

// A generated station of about 600 objects must load its panel model, set up its state tables and
// then follow occupation on every track circuit. count gives how many cdb rows in enti hold a
// given state code, so a count equal to the number of track circuits means none lagged behind.
TEST(SyntheticStation, LargeStationOpensAndEveryTrackCircuitFollowsOccupation) {
    QTemporaryDir dir;
    const auto big =
        test::buildSyntheticStationOfSize(dir.path(), test::sourcePath(QStringLiteral("corvel/schema")), 600);
    // The generator lands near the size asked for, here between 550 and 700 objects.
    EXPECT_GE(big.objects, 550);
    EXPECT_LE(big.objects, 700);
    auto st = db::Connection::open(big.station), ln = db::Connection::open(big.line);
    QString error;
    ASSERT_TRUE(PanelModel::load(st, &error)) << error.toStdString();
    Stati s;
    InizializzaStatiContext ic;
    const StationContext station = test::stationOver(big.name, st, ln, &s);
    ic.station = &station;
    const StatiResult r = InizializzaStati(s, ic);
    ASSERT_TRUE(r) << r.error.toStdString();

    RecordingPanelView view;
    QStringList problems;
    VerificationContext vc;
    vc.station = &station;
    vc.panel = &view;
    vc.onProblem = [&](const QString& p) { problems << p; };
    VerificationCycle cycle(vc);
    const int cdbs = s.CdbLibero.ubound();
    auto count = [&](const char* code) {
        return st
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE 'cdb%' AND Sottotipo_ente = ?"),
                     {QString::fromLatin1(code)})
            .toInt();
    };
    // When all circuits are occupied in one tick, every one must be written O; once freed, they
    // pass through B for one tick before reaching L.
    for (int n = 1; n <= cdbs; ++n) s.CdbLibero[n] = false;
    cycle.tick();
    EXPECT_EQ(count("O"), cdbs);
    for (int n = 1; n <= cdbs; ++n) s.CdbLibero[n] = true;
    cycle.tick();
    EXPECT_EQ(count("B"), cdbs);
    cycle.tick();
    EXPECT_EQ(count("L"), cdbs);
    // No problem may be reported across the three ticks.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Large yards have more switches than D levers can work: the generator makes
// the rest hand-worked (FD, from 101 on) and the station still opens.
TEST(SyntheticStation, StationsOfEverySizeOpenWithSwitchLeversWithinTheirLimits) {
    // For each size, the object count stays within 5% of the request (±60 at 1200) and equals the
    // generator's own formula. Switches are split between at most 100 D levers and the FD levers.
    // From 1200 on, FD numbers start at 101 and the highest switch number is 100 plus the FD
    // count.
    for (const int asked : {300, 1200, 2400}) {
        SCOPED_TRACE(asked);
        QTemporaryDir dir;
        const auto g =
            test::buildSyntheticStationOfSize(dir.path(), test::sourcePath(QStringLiteral("corvel/schema")), asked);
        EXPECT_NEAR(g.objects, asked, asked / 20);
        EXPECT_EQ(g.objects, test::syntheticObjects(g.rows, g.cols));
        auto st = db::Connection::open(g.station), ln = db::Connection::open(g.line);
        EXPECT_EQ(st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti")).toInt(), g.objects);
        const int dLevers = st->scalar(QStringLiteral("SELECT COUNT(*) FROM banco WHERE Tipo = 'D'")).toInt();
        const int fdLevers = st->scalar(QStringLiteral("SELECT COUNT(*) FROM banco WHERE Tipo = 'FD'")).toInt();
        const int switches = st->scalar(QStringLiteral("SELECT COUNT(*) FROM deviatoi")).toInt();
        EXPECT_LE(dLevers, 100);
        EXPECT_EQ(dLevers + fdLevers, switches);
        if (asked >= 1200) {
            EXPECT_EQ(dLevers, 100);
            EXPECT_EQ(st->scalar(QStringLiteral("SELECT MIN(Numero) FROM banco WHERE Tipo = 'FD'")).toInt(), 101);
            EXPECT_EQ(st->scalar(QStringLiteral("SELECT MAX(Numero) FROM deviatoi")).toInt(), 100 + fdLevers);
        }
        Stati s;
        InizializzaStatiContext ic;
        const StationContext station = test::stationOver(g.name, st, ln, &s);
        ic.station = &station;
        const StatiResult r = InizializzaStati(s, ic);
        ASSERT_TRUE(r) << r.error.toStdString();
        // The state tables hold one track circuit slot for each cdb row of enti.
        EXPECT_EQ(s.CdbLibero.ubound(),
                  st->scalar(QStringLiteral("SELECT COUNT(*) FROM enti WHERE Tipo_ente LIKE 'cdb%'")).toInt());
    }
}
