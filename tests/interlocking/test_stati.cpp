// The interlocking state tables as built at station opening.
#include <gtest/gtest.h>

#include "db/Database.h"
#include "interlocking/InizializzaStati.h"
#include "support/TestSession.h"
#include "support/Fixtures.h"
#include "time/Timers.h"

using namespace orv;

namespace {

// Builds the tiny fixture with optional extra SQL for the station and line databases, opens both,
// and runs InizializzaStati over s; the outcome and any error stay in result for the test to read.
struct Opened {
    test::FixtureStation f;
    db::ConnectionPtr st, ln;
    VirtualTimerHost host;
    Stati s;
    StationContext station;
    StatiResult result;

    explicit Opened(const QString& stationSql = {}, const QString& lineSql = {}) {
        test::buildTiny(f, stationSql, lineSql);
        st = db::Connection::open(f.station);
        ln = db::Connection::open(f.line);
        InizializzaStatiContext ctx;
        // The station context is given a pointer to s, so the tables it reaches are the ones
        // InizializzaStati fills.
        station = test::stationOver(QStringLiteral("Borgo Tino"), st, ln, &s);
        ctx.station = &station;
        ctx.timers = &host;
        result = InizializzaStati(s, ctx);
    }
};

}  // namespace

TEST(InizializzaStati, BuildsEveryTableFromTheStation) {
    // The extra SQL turns switch 2 to reverse, adds FD switches 101 and 102, adds TlTm, TbS and
    // TmRCs levers, and sets every route button to "01" so the reset to "00" can be seen.
    Opened o(
        QStringLiteral("UPDATE deviatoi SET Posizione = 0 WHERE Numero = 2;\n"
                       "INSERT INTO deviatoi VALUES (101, 1), (102, 0);\n"
                       "INSERT INTO banco (ID, Tipo, Sottotipo, Numero, Posizione) VALUES"
                       " (10, 'TlTm', 'X', 1, '0|0'), (11, 'TlTm', '0C', 2, '0|0'),"
                       " (12, 'TbS', 'sx', 2, '0|0'), (13, 'TbS', 'C', 3, '0|0'),"
                       " (14, 'TmRCs', '01dx', 2, '0|0');\n"
                       "UPDATE banco SET Sottotipo = '01' WHERE Tipo = 'P';\n"));
    ASSERT_TRUE(o.result) << o.result.error.toStdString();
    const Stati& s = o.s;
    // Switches 1, 2 and FD 101, 102: tables 0..102, FD tables 101..102.
    EXPECT_EQ(s.DevNormale.ubound(), 102);
    EXPECT_EQ(s.FdLiberato.lbound(), 101);
    EXPECT_EQ(s.FdLiberato.ubound(), 102);
    // Posizione 1 reads as normal and 0 as reverse: switch 2 was set to 0 and FD 102 inserted with
    // 0, so both come out reversed.
    EXPECT_TRUE(s.DevNormale[1]);
    EXPECT_TRUE(s.DevRovescio[2]);
    EXPECT_TRUE(s.DevRovescio[102]);
    // Origin points from the TlTm levers; "X" is blocked by hand.
    EXPECT_EQ(s.PuntoOrigineLibero.ubound(), 2);
    EXPECT_TRUE(s.PuntoOrigineBloccatoMan[1]);
    EXPECT_TRUE(s.TlTmManuale[1]);
    EXPECT_FALSE(s.PuntoOrigineLibero[1]);
    EXPECT_TRUE(s.PuntoOrigineLibero[2]);
    // TbS "sx" forces Rav; "C" leaves the signal enabled.
    EXPECT_TRUE(s.SgnForzatoRav[2]);
    EXPECT_FALSE(s.SgnForzatoRav[3]);
    EXPECT_TRUE(s.SgnAbilitato[3]);
    // Track circuits, signals.
    EXPECT_EQ(s.CdbLibero.ubound(), 6);
    EXPECT_EQ(s.AspettoSgn.ubound(), 4);
    EXPECT_EQ(s.AspettoSgn[3], QStringLiteral("R"));
    // Accesses: Monte Alto on track "S", Piana single track.
    ASSERT_EQ(s.numeroAccessi(), 2);
    EXPECT_EQ(s.AccessoPdsAdiacente[2], QStringLiteral("Piana"));
    EXPECT_EQ(s.AccessoCdb[2], QStringLiteral("6"));
    EXPECT_TRUE(s.SensoVersoStazione[1]);
    EXPECT_FALSE(s.SensoVersoLinea[2]);
    EXPECT_TRUE(s.RichiestaSensoInCorso[2]);
    EXPECT_EQ(s.VelocitaLineaRangoC[1], QStringLiteral("100"));
    EXPECT_EQ(s.AttesaSezioneBlocco[1], -1);
    EXPECT_EQ(s.TempoSezioneBlocco[2], 300);
    EXPECT_EQ(s.TempoDistanziamento, 180);
    // No level crossing: element 0 only.
    EXPECT_EQ(s.PLTempoManovra.ubound(), 0);
    // Route buttons back to "00", one timer per button, not keypad mode.
    EXPECT_EQ(o.st->scalar(QStringLiteral("SELECT COUNT(*) FROM banco WHERE Tipo = 'P' AND Sottotipo = '00'")).toInt(),
              2);
    ASSERT_EQ(s.tmrRegItin.ubound(), 2);
    EXPECT_NE(s.tmrRegItin[1], nullptr);
    // Each route timer is created but left disabled until a route is set.
    EXPECT_FALSE(s.tmrRegItin[1]->enabled());
    EXPECT_FALSE(s.modoTabulatore);
}

TEST(InizializzaStati, ResetsTheStationsLineSections) {
    // Occupation, directions and request on the line are set to non-idle values, so the checks
    // below show what opening writes over them.
    Opened o({}, QStringLiteral("UPDATE linea SET \"12_occupazione\" = 'AC', \"12_senso\" = '2_1', "
                                "\"12_stato_richieste\" = '1_2', \"21_senso\" = '1_2';\n"));
    ASSERT_TRUE(o.result);
    // text(0, n) reads row 0 by column position, so these checks depend on the column order of the
    // linea table.
    const auto bab = o.ln->query(QStringLiteral("SELECT * FROM linea WHERE Estremo1 = 'Monte Alto'"));
    EXPECT_EQ(bab.text(0, 5), QStringLiteral("270SV"));
    // On the double-track section each track's direction is written fixed, "1_2" and "2_1",
    // whatever it held before, and the request is cleared.
    EXPECT_EQ(bab.text(0, 8), QStringLiteral("1_2"));
    EXPECT_EQ(bab.text(0, 9), QStringLiteral("NULL"));
    EXPECT_EQ(bab.text(0, 14), QStringLiteral("2_1"));
    // Single-track axle-counter block: no fixed direction.
    const auto bca = o.ln->query(QStringLiteral("SELECT * FROM linea WHERE Estremo2 = 'Piana'"));
    EXPECT_EQ(bca.text(0, 8), QStringLiteral("NULL"));
    EXPECT_EQ(bca.text(0, 14), QStringLiteral("NULL"));
    EXPECT_EQ(bca.text(0, 11), QStringLiteral("270SV"));
}

TEST(InizializzaStati, DeskWithoutRouteButtonsGoesToKeypadMode) {
    // With no route buttons at all the desk is worked from the keypad, and route timers are then
    // sized by route count instead.
    Opened o(QStringLiteral("DELETE FROM banco WHERE Tipo = 'P';\n"));
    ASSERT_TRUE(o.result);
    EXPECT_TRUE(o.s.modoTabulatore);
    EXPECT_EQ(o.s.tmrRegItin.ubound(), 2);  // one per route
}

// Each case breaks the numbering of one table; opening must fail with the fixed prefix plus the
// table's name and the offending number, or the neighbour's name for a missing section.
TEST(InizializzaStati, RefusesBrokenNumberingWithAMessageNamingTableAndNumber) {
    struct Case {
        const char* name;
        const char* stationSql;
        const char* lineSql;
        QStringList expected;
    };
    // Gaps are found against the existing numbers: switch 5 after 1 and 2, FD 102 without 101,
    // track circuit 9 among six, and three arrows for two accesses.
    const Case cases[] = {
        {"track circuit gap", "UPDATE enti SET Numero = 9 WHERE ID = 6;", "", {"enti", "9"}},
        {"repeated signal", "UPDATE enti SET Numero = 1 WHERE ID = 8;", "", {"enti", "1", "ripetuto"}},
        {"switch gap", "INSERT INTO deviatoi VALUES (5, 1);", "", {"deviatoi", "5"}},
        {"FD switches from 102", "INSERT INTO deviatoi VALUES (102, 1);", "", {"deviatoi", "102"}},
        {"route button gap", "UPDATE banco SET Numero = 4 WHERE ID = 2;", "", {"banco", "4"}},
        {"switch lever above bound", "UPDATE banco SET Numero = 7 WHERE ID = 4;", "", {"banco", "7"}},
        {"arrow beyond the accesses",
         "INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione) VALUES (30, 'IG', 'B', 1, '0|0'),"
         " (31, 'IG', 'B', 2, '0|0'), (32, 'IG', 'B', 3, '0|0');",
         "",
         {"enti", "3"}},
        {"missing line section", "", "DELETE FROM linea WHERE Estremo2 = 'Piana';", {"linea", "Piana"}},
        {"unreadable access list", "", "UPDATE accessi SET Accessi = '1|Monte Alto|S  x';", {"accessi"}},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps one case's SQL from reaching the next.
        Opened o(QString::fromUtf8(c.stationSql), QString::fromUtf8(c.lineSql));
        EXPECT_FALSE(o.result) << c.name;
        for (const QString& word : c.expected)
            EXPECT_TRUE(o.result.error.contains(word)) << c.name << ": " << o.result.error.toStdString();
        EXPECT_TRUE(o.result.error.startsWith(QStringLiteral("Il PdS non può essere aperto"))) << c.name;
    }
}

// Indicators with Stato_manutenzione 0 are listed on the blink timer's tag and the one at 0.5 is
// not, while the indicator table is still sized to both.
TEST(InizializzaStati, FailedTrailableIndicatorsJoinThePanelsBlinkList) {
    test::FixtureStation f;
    test::buildTiny(f, QStringLiteral("INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, "
                                      "Stato_manutenzione) VALUES (30, 'Int', 'Off', 1, '0|0', 0), "
                                      "(31, 'Int', 'Off', 2, '0|0', 0.5);\n"));
    VirtualTimerHost host;
    // The test creates the blink timer itself and hands it through the context, so its tag can be
    // read after opening.
    SimTimer* blink = host.createTimer(QStringLiteral("tmrIntallDeviatoi"), 650);
    Stati s;
    InizializzaStatiContext ctx;
    const StationContext station = test::stationOver(QStringLiteral("Borgo Tino"), db::Connection::open(f.station),
                                                     db::Connection::open(f.line), &s);
    ctx.station = &station;
    ctx.timers = &host;
    ctx.tmrIntallDeviatoi = blink;
    ASSERT_TRUE(InizializzaStati(s, ctx));
    // The tag is a list of IDs, each written with a leading space.
    EXPECT_EQ(blink->tag, QStringLiteral(" 30"));
    EXPECT_EQ(s.IntallonabilitaAttiva.ubound(), 2);
}

// redimFrom sets both bounds, so index 100 lies below the lower bound 101 and throws;
// redimPreserve raises only the upper bound, keeping 102 at false and filling the new 103 with
// true.
TEST(Table, OutOfBoundsIsASubscriptError) {
    Table<bool> t;
    t.redimFrom(101, 102, false);
    EXPECT_THROW(t[100], VbError);
    EXPECT_NO_THROW(t[102]);
    t.redimPreserve(103, true);
    EXPECT_FALSE(t[102]);
    EXPECT_TRUE(t[103]);
}
