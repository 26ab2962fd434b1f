// The line block behind a departed train, the reversal of a BAB track asked
// by this station, and a line track taken out of service and back, on the
// demo line at Roccaverde.
#include <gtest/gtest.h>

#include "DemoLine.h"
#include "db/Database.h"

using namespace orv;
using orvtest::DemoLine;

namespace {

// Looks up a desk element's ID in the station's banco table by its type and number; the ID is the
// key of the desk's current images checked in the progression test.
int deskId(DemoLine& d, const char* tipo, int numero) {
    return d.prog->stationConnection
        ->scalar("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?", {QString::fromLatin1(tipo), numero})
        .toInt();
}
// Returns the desk element's Sottotipo; its first character is the state flag that depart clears
// to '0' and the test expects back at '1'.
QString deskState(DemoLine& d, const char* tipo, int numero) {
    return d.prog->stationConnection
        ->scalar("SELECT Sottotipo FROM banco WHERE Tipo = ? AND Numero = ?", {QString::fromLatin1(tipo), numero})
        .toString();
}
// Looks up a panel element's ID in the station's enti table; the ID is what d.panel.shown is keyed
// by.
int panelId(DemoLine& d, const char* tipo, int numero) {
    return d.prog->stationConnection
        ->scalar("SELECT ID FROM enti WHERE Tipo_ente = ? AND Numero = ?", {QString::fromLatin1(tipo), numero})
        .toInt();
}

// Sets up what the departure occupation does when a train leaves over
// access k: the train is on the line, the access's occupation columns read
// "AC", the desk TlB shows the line occupied and the progression starts.
void depart(DemoLine& d, int k, const QStringList& occColumns, const QString& e1, const QString& e2) {
    // Takes the lowest-numbered train already marked on the line ('L'), so the departure reuses an
    // existing train row instead of inserting one.
    const int train = d.prog->lineConnection
                          ->scalar(
                              "SELECT Numero FROM generalita_treni WHERE Posizione1 = 'L' "
                              "ORDER BY Numero LIMIT 1")
                          .toInt();
    // Access 1 puts the train on the S track with Senso true; every other access gives D and
    // false, since the bound bool is just k == 1.
    d.prog->lineConnection->exec(
        "UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = ?, Senso = ? WHERE Numero = ?",
        {k == 1 ? QStringLiteral("S") : QStringLiteral("D"), k == 1, train});
    // Every listed occupation column reads "AC" on the line between e1 and e2, as the departure
    // occupation leaves it.
    for (const QString& c : occColumns) d.setLine(c, "AC", e1, e2);
    d.stati.LineaOccupata[k] = true;
    // Arms the section countdown with the full section time; the progression test expects it at -1
    // once the line is free.
    d.stati.AttesaSezioneBlocco[k] = d.stati.TempoSezioneBlocco[k];
    // Replaces only the first character of Sottotipo with '0' and keeps the rest, e.g. "1xy"
    // becomes "0xy": the TlB shows the line occupied.
    d.prog->stationConnection->exec(
        "UPDATE banco SET Sottotipo = '0' || substr(Sottotipo, 2) WHERE Tipo = 'TlB' AND Numero = ?", {k});
}

}  // namespace

// Each case runs on a fresh demo line, so state from one case never reaches the next.
TEST(BlockProgression, ADepartedTrainIsFollowedSectionBySectionUntilTheLineIsFree) {
    struct Case {
        const char* name;
        int access;
        QString e1, e2;
        QStringList occColumns;                        // written "AC" by the departure
        QList<std::pair<QString, QString>> direction;  // column, value before departure
        QStringList steps;                             // occupation after each section time
        QString directionAfter;                        // of the first direction column
    };
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation, V = DemoLine::kValderio;
    // Where a direction is given it is written before departing. The last case's 1_2 on 21_senso
    // is not a departure direction, so "AC" stays and the direction is unchanged.
    const Case cases[] = {
        {"D track towards Castelmarzo, three sections",
         2,
         C,
         R,
         {"21_occupazione"},
         {},
         {"180", "270", "270SV"},
         "2_1"},
        {"single track towards Valderio, one section",
         3,
         R,
         V,
         {"12_occupazione", "21_occupazione"},
         {{"12_senso", "1_2"}, {"21_senso", "1_2"}},
         {"270SV"},
         "NULL"},
        {"wrong-track departure on the S track after its reversal",
         1,
         C,
         R,
         {"12_occupazione"},
         {{"12_senso", "2_1"}},
         {"180", "270", "270SV"},
         "2_1"},
        {"direction not that of a departure: no progression",
         2,
         C,
         R,
         {"21_occupazione"},
         {{"21_senso", "1_2"}},
         {"AC"},
         "1_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoLine d;
        // Stops the access timer, so the occupation changes checked below come only from the block
        // progression driven by d.run.
        d.tmrAccessi->stop();
        // Directions are set before depart so the departure's "AC" is written against them.
        for (const auto& [col, val] : c.direction) d.setLine(col, val, c.e1, c.e2);
        depart(d, c.access, c.occColumns, c.e1, c.e2);
        // A zero section time would make every run below a single second and the steps
        // meaningless, hence the guard.
        const int tempo = d.stati.TempoSezioneBlocco[c.access];
        ASSERT_GT(tempo, 0);
        for (const QString& step : c.steps) {
            // One second past the section time moves the occupation one step: on the D track it
            // reads 180, then 270, then 270SV.
            d.run(tempo + 1);
            for (const QString& col : c.occColumns) EXPECT_EQ(d.lineText(col, c.e1, c.e2), step) << col.toStdString();
        }
        // One more second ends the progression: the countdown drops to -1, the TlB returns to '1'
        // and the direction column takes its final value.
        d.run(1);
        EXPECT_EQ(d.stati.AttesaSezioneBlocco[c.access], -1);
        EXPECT_TRUE(deskState(d, "TlB", c.access).startsWith('1'));
        const int tlb = deskId(d, "TlB", c.access);
        EXPECT_TRUE(d.desk.current.value(tlb).contains("/banco/TlB1"));
        // Cases without a direction list check 21_senso, the column the D-track departure leaves
        // at 2_1.
        const QString dirCol = c.direction.isEmpty() ? QStringLiteral("21_senso") : c.direction.first().first;
        EXPECT_EQ(d.lineText(dirCol, c.e1, c.e2), c.directionAfter);
    }
}

// With Numero_sezioni 2, the first section shows 180 and a red next signal behind the train; after
// the second, both columns read 270SV and the signal turns green.
TEST(BlockProgression, ThreeAspectBlocksShowTheNextSignalBehindTheTrain) {
    // The BCA single track towards Valderio over two sections.
    DemoLine d;
    d.tmrAccessi->stop();
    const QString R = DemoLine::kStation, V = DemoLine::kValderio;
    d.setLine("Numero_sezioni", "2", R, V);
    d.setLine("12_senso", "1_2", R, V);
    d.setLine("21_senso", "1_2", R, V);
    depart(d, 3, {"12_occupazione", "21_occupazione"}, R, V);
    const int tempo = d.stati.TempoSezioneBlocco[3];
    d.run(tempo + 1);
    EXPECT_EQ(d.lineText("21_occupazione", R, V), "180");
    EXPECT_EQ(d.lineText("21_prossimo_segnale", R, V), "R");
    d.run(tempo + 1);
    EXPECT_EQ(d.lineText("21_occupazione", R, V), "270SV");
    EXPECT_EQ(d.lineText("12_occupazione", R, V), "270SV");
    EXPECT_EQ(d.lineText("21_prossimo_segnale", R, V), "G");
}

TEST(BlockProgression, OwnReversalWaitsForAClearLineAndTheNeighbour) {
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation;
    // Abandoned when the neighbour's side is busy.
    {
        DemoLine d;
        d.tmrAccessi->stop();
        d.setLine("12_occupazione", "AC", C, R);
        // A reversal asked with 8 seconds to wait, while this station's line request is active.
        d.stati.InversioneBABVersoLinea[1] = true;
        d.stati.AttesaInversioneBAB[1] = 8;
        d.stati.RichiestaLineaAttiva = true;
        d.tmrInvBAB->start();
        // With 12_occupazione busy, one second is enough to drop the request, zero the wait and
        // clear the line request.
        d.run(1);
        EXPECT_FALSE(d.stati.InversioneBABVersoLinea[1]);
        EXPECT_EQ(d.stati.AttesaInversioneBAB[1], 0);
        EXPECT_FALSE(d.stati.RichiestaLineaAttiva);
        // The timer switches itself off only on the tick after the abandonment.
        d.run(1);
        EXPECT_FALSE(d.tmrInvBAB->enabled());
    }
    // Carried out on a clear line once the neighbour agrees.
    DemoLine d;
    d.tmrAccessi->stop();
    d.stati.InversioneBABVersoLinea[1] = true;
    d.stati.AttesaInversioneBAB[1] = 8;
    d.neighbourAgrees = false;
    d.tmrInvBAB->start();
    // Three seconds take the wait from 8 to 5, one per second; the boundary stays free while
    // counting.
    d.run(3);
    EXPECT_EQ(d.stati.AttesaInversioneBAB[1], 5);
    EXPECT_TRUE(d.stati.CdbLibero[1]);
    // Five more seconds reach zero: IGR shows and the boundary track circuit is held.
    d.run(5);
    EXPECT_EQ(d.panel.shown(panelId(d, "IG", 1)), "IGR.gif");
    EXPECT_FALSE(d.stati.CdbLibero[1]) << "the boundary track circuit is held during the reversal";
    // While the neighbour refuses, the request stays on through further seconds.
    d.run(5);
    EXPECT_TRUE(d.stati.InversioneBABVersoLinea[1]) << "asked again every second";
    d.neighbourAgrees = true;
    // One second after agreement, the S track's direction turns to 2_1 towards the line and the
    // boundary is freed.
    d.run(1);
    EXPECT_EQ(d.lineText("12_senso", C, R), "2_1");
    EXPECT_TRUE(d.stati.SensoVersoLinea[1]);
    EXPECT_FALSE(d.stati.SensoVersoStazione[1]);
    EXPECT_TRUE(d.stati.CdbLibero[1]);
    EXPECT_EQ(d.stati.StatoCsRC[1], "00dx");
    EXPECT_EQ(d.devices.value(1), "Tbfs01C.gif");
}

// A train the neighbour sends while our reversal holds the boundary ends
// the request: the boundary and the arrow are given back and the DM is told.
TEST(BlockProgression, OwnReversalGivesUpWhenTheNeighbourSendsATrain) {
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation;
    DemoLine d;
    d.tmrAccessi->stop();
    d.stati.InversioneBABVersoLinea[1] = true;
    d.stati.AttesaInversioneBAB[1] = 5;
    d.neighbourAgrees = false;
    d.tmrInvBAB->start();
    // Eight seconds cover the wait of 5 and leave the boundary held with IGR showing.
    d.run(8);
    ASSERT_FALSE(d.stati.CdbLibero[1]);
    ASSERT_EQ(d.panel.shown(panelId(d, "IG", 1)), "IGR.gif");
    // An occupation from the neighbour's side ends the held reversal on the next second.
    d.setLine("12_occupazione", "AC", C, R);
    d.run(1);
    EXPECT_FALSE(d.stati.InversioneBABVersoLinea[1]);
    EXPECT_EQ(d.stati.AttesaInversioneBAB[1], 0);
    EXPECT_TRUE(d.stati.CdbLibero[1]);
    EXPECT_NE(d.panel.shown(panelId(d, "IG", 1)), "IGR.gif");
    EXPECT_EQ(d.lineText("12_senso", C, R), "1_2");
    EXPECT_EQ(d.noticesContaining("Inversione del blocco del binario di linea 01 non eseguita"), 1);
}

TEST(BlockProgression, ALineTrackGoesOutOfServiceAndBackOnlyWhenClear) {
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation;
    // The same request runs twice, once with the S track occupied: only the clear line goes out of
    // service.
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "busy line" : "clear line");
        DemoLine d;
        d.tmrAccessi->stop();
        if (busy) d.setLine("12_occupazione", "AC", C, R);
        // As the Tbfs device window asks it.
        d.stati.AttesaFS[2] = 3;
        // Neither in nor out of service while the request is pending, as the device window leaves
        // it.
        d.stati.RichiestaFuoriServizio[2] = true;
        d.stati.BinarioInServizio[2] = false;
        d.stati.BinarioFuoriServizio[2] = false;
        d.stati.RichiestaLineaAttiva = true;
        d.fsBell = true;
        d.tmrFS->start();
        const int fsLamp = panelId(d, "fs", 2);
        // The fs lamp blinks every half second while the request is pending: on at 500 ms, off at
        // 1000 ms.
        d.timers.advance(500);
        EXPECT_EQ(d.panel.shown(fsLamp), "fsOn.gif");
        d.timers.advance(500);
        EXPECT_EQ(d.panel.shown(fsLamp), "fsOff.gif");
        // By two seconds the request is decided, the bell silenced and the line request cleared,
        // in both runs.
        d.timers.advance(1000);
        EXPECT_FALSE(d.fsBell);
        EXPECT_FALSE(d.stati.RichiestaLineaAttiva);
        EXPECT_FALSE(d.stati.RichiestaFuoriServizio[2]);
        if (busy) {
            EXPECT_TRUE(d.stati.BinarioInServizio[2]);
            // A busy track keeps its service and the DM gets exactly one phone message saying why.
            ASSERT_EQ(d.phone.size(), 1);
            EXPECT_EQ(d.phone[0],
                      "Dirigente Centrale|Impossibile mettere fuori servizio il binario richiesto; al "
                      "momento il binario non è sgombro.|Informazione");
            // The FS timer stops half a second after deciding, for either outcome.
            d.timers.advance(500);
            EXPECT_FALSE(d.tmrFS->enabled());
            continue;
        }
        EXPECT_TRUE(d.stati.BinarioFuoriServizio[2]);
        EXPECT_FALSE(d.stati.BinarioInServizio[2]);
        // Out of service: the lamp stays lit, IG shows IGNULL and the track circuit is held.
        EXPECT_EQ(d.panel.shown(fsLamp), "fsOn.gif");
        EXPECT_EQ(d.panel.shown(panelId(d, "IG", 2)), "IGNULL.gif");
        EXPECT_FALSE(d.stati.CdbLibero[2]);
        EXPECT_EQ(d.stati.StatoTbfs[2], "00C");
        d.timers.advance(500);
        EXPECT_FALSE(d.tmrFS->enabled());

        // Back into service.
        d.stati.AttesaFS[2] = 1;
        // Reactivation waits 1 instead of 3, so one second brings the track back with a free
        // circuit and the 01dx device image.
        d.stati.RichiestaRiattivazione[2] = true;
        d.stati.BinarioFuoriServizio[2] = false;
        d.fsBell = true;
        d.tmrFS->start();
        d.timers.advance(1000);
        EXPECT_TRUE(d.stati.BinarioInServizio[2]);
        EXPECT_EQ(d.panel.shown(fsLamp), "fsOff.gif");
        EXPECT_TRUE(d.stati.CdbLibero[2]);
        EXPECT_EQ(d.stati.StatoTbfs[2], "01dx");
        EXPECT_EQ(d.devices.value(2), "Tbfs01dx.gif");
        EXPECT_FALSE(d.fsBell);
    }
}
