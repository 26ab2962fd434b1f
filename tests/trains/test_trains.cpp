// Trains in the demo station, headless: dwell, departure, running over the
// track circuits, occupation and release behind them.
#include <gtest/gtest.h>

#include <QSet>

#include "TrainRig.h"
#include "field/Waiting.h"

using namespace orv;
using orv::test::TrainRig;

namespace {

// The departure route I-03 (track I towards Valderio) as route setting
// leaves it: track circuits locked, level crossing closed, origin point
// blocked, destination engaged, signal 9 clear.
void setRouteI03(TrainRig& r) {
    for (int c : {20, 26, 27, 28}) r.s.CdbBloccato[c] = true;
    r.s.PLChiuso[1] = true;
    r.s.PLAperto[1] = false;
    r.s.PLBloccato[1] = true;
    r.s.PuntoOrigineBloccato[9] = true;
    r.s.PuntoOrigineLibero[9] = false;
    r.s.PuntoArrivoImpegnato[3] = true;
    r.s.AspettoSgn[9] = QStringLiteral("V");
}

int countCalls(const TrainRig& r, const QString& text) {
    int k = 0;
    for (const PhoneMessage& m : r.phone.received()) k += m.Testo == text ? 1 : 0;
    return k;
}

}  // namespace

TEST(Trains, DwellPreparationRedSignalThenDepartureOntoTheLine) {
    TrainRig r;
    // R 2101 at platform I, head 5 m before the east end; dwell written
    // without its signal word, as the day's initialisation may leave it.
    r.place(2101, QStringLiteral("15 5|265"), QStringLiteral("20 3"));
    r.ln->exec(QStringLiteral(
                   "UPDATE circolazione SET Effettiva_partenza = ? WHERE Numero = 2101 AND Stazione = 'Roccaverde'"),
               {r.now + 8});

    QStringList states;
    ASSERT_TRUE(r.host.advanceUntil(
        60000,
        [&] {
            const QString st = r.field(2101, "Stato").section(' ', 0, 0);
            if (states.isEmpty() || states.last() != st) states << st;
            return st == QLatin1String("10");
        },
        250));
    EXPECT_EQ(states, (QStringList{"20", "22", "21", "10"}));
    EXPECT_EQ(r.field(2101, "Stato").section(' ', 2, 2), QStringLiteral("9"));

    // The driver calls once when the wait at the red signal lasts too long.
    const QString waitText = QStringLiteral("Treno 2101 fermo al segnale 9");
    r.host.advance(40000);
    EXPECT_EQ(countCalls(r, waitText), 1);
    ASSERT_TRUE(r.phone.current().has_value());
    EXPECT_EQ(r.phone.current()->Chiamante, QStringLiteral("PdM 2101"));
    EXPECT_EQ(r.field(2101, "Stato"), QStringLiteral("10 -1 9"));
    r.host.advance(30000);
    EXPECT_EQ(countCalls(r, waitText), 1);

    // The route is set: the train leaves and records its departure.
    setRouteI03(r);
    std::int32_t startedAt = 0;
    QList<int> unlocked;  // order in which the route's circuits are released
    bool plClosedWhileOccupied = true, lineTaken = false, signalBackToDanger = false;
    QSet<QString> seen;
    ASSERT_TRUE(r.host.advanceUntil(
        400000,
        [&] {
            if (!startedAt && r.field(2101, "Stato") == QLatin1String("0")) startedAt = r.now;
            for (int c : {20, 26, 27, 28})
                if (!r.s.CdbBloccato[c] && !unlocked.contains(c)) unlocked << c;
            if ((!r.s.CdbLibero[27] || !r.s.CdbLibero[28]) && !r.s.PLChiuso[1]) plClosedWhileOccupied = false;
            lineTaken = lineTaken || r.s.LineaOccupata[3];
            if (!r.s.CdbLibero[20])
                signalBackToDanger = signalBackToDanger || (r.s.AspettoSgn[9] == "R" && r.s.SgnRosso[9]);
            if (r.field(2101, "Posizione1") == QLatin1String("L")) return true;
            for (const QString& c : r.chain(2101)) seen << c;
            return false;
        },
        250));
    ASSERT_NE(startedAt, 0);
    EXPECT_EQ(
        r.ln->scalar("SELECT Effettiva_partenza FROM circolazione WHERE Numero = 2101 AND Stazione = 'Roccaverde'")
            .toInt(),
        startedAt);
    EXPECT_EQ(seen, (QSet<QString>{"15", "20", "26", "27", "28", "L"}));
    EXPECT_EQ(unlocked, (QList<int>{20, 26, 27, 28}));
    EXPECT_TRUE(signalBackToDanger);
    EXPECT_GE(r.aspectSounds, 1);
    EXPECT_TRUE(r.s.PuntoOrigineLibero[9]);
    EXPECT_FALSE(r.s.PuntoArrivoImpegnato[3]);
    EXPECT_TRUE(lineTaken);
    EXPECT_EQ(
        r.ln->scalar("SELECT \"12_occupazione\" || '/' || \"21_occupazione\" FROM linea WHERE Estremo1 = 'Roccaverde'")
            .toString(),
        QStringLiteral("AC/AC"));
    EXPECT_EQ(r.st->scalar("SELECT Sottotipo FROM banco WHERE Tipo = 'TlB' AND Numero = 3").toString(),
              QStringLiteral("0C"));
    EXPECT_TRUE(r.timers->tmrBlocco->enabled());
    EXPECT_EQ(r.field(2101, "Posizione2"), QStringLiteral("S"));

    // Once the tail has left 28 the level crossing opens by itself.
    r.host.advance(2000);
    EXPECT_TRUE(plClosedWhileOccupied);
    EXPECT_FALSE(r.s.PLChiuso[1]);
    EXPECT_TRUE(r.s.PLInManovra[1]);
    EXPECT_EQ(r.s.PLVerso[1], QStringLiteral("C"));
    EXPECT_GE(r.s.PLTempoManovra[1], 13);
    EXPECT_LE(r.s.PLTempoManovra[1], 17);
    EXPECT_EQ(r.buzzerStarts, 1);
    for (int c : {15, 20, 26, 27, 28}) EXPECT_TRUE(r.s.CdbLibero[c]) << c;
}

TEST(Trains, TwoTrainsNeverStandOnOneTrackCircuit) {
    TrainRig r;
    // 2101 leaves platform I eastwards towards 20; 2102 comes from 26
    // westwards towards the same 20, both at its boundary in the same second.
    r.s.AspettoSgn[9] = QStringLiteral("V");
    r.lib.seenLists().append(corvel::SeenLists::Event::Departure, 2101);  // it has left its stop
    r.place(2101, QStringLiteral("15 2|200"), QStringLiteral("0"), true, 30);
    r.place(2102, QStringLiteral("26 2|0"), QStringLiteral("0"), false, 30);
    bool shared = false;
    r.host.advanceUntil(
        60000,
        [&] {
            QSet<QString> a;
            for (const QString& c : r.chain(2101)) a << c;
            for (const QString& c : r.chain(2102)) shared = shared || a.contains(c);
            return false;
        },
        250);
    EXPECT_FALSE(shared);
    // Exactly one of them holds 20; the other waits behind it.
    const bool first = r.chain(2101).contains("20");
    const bool second = r.chain(2102).contains("20");
    EXPECT_NE(first, second);
    EXPECT_TRUE(r.field(first ? 2102 : 2101, "Stato").startsWith(QStringLiteral("11 20")) ||
                r.field(first ? 2102 : 2101, "Stato") == QLatin1String("0"))
        << r.field(first ? 2102 : 2101, "Stato").toStdString();
}

TEST(Trains, BufferStopAndPassingARedSignal) {
    TrainRig r;
    // Shunting on the siding towards its buffer stop (west, "T").
    r.place(2101, QStringLiteral("14 2|20"), QStringLiteral("0 MAN"), false, 10);
    // 2103 may pass signal 9 at danger.
    r.place(2103, QStringLiteral("15 2|200"), QStringLiteral("0 PASS"), true, 0);
    r.host.advance(1000);
    EXPECT_EQ(r.field(2101, "Senso"), QStringLiteral("1")) << "reverses at the buffer stop";
    EXPECT_EQ(r.field(2101, "Posizione2"), QStringLiteral("14 2|20")) << "and does not move in that tick";
    EXPECT_EQ(r.s.AspettoSgn[9], QStringLiteral("R"));
    EXPECT_EQ(r.field(2103, "Stato"), QStringLiteral("0"));
    EXPECT_EQ(r.field(2103, "Velocita_max").toInt(), 30);
    EXPECT_LE(r.field(2103, "Velocita").toInt(), 30);
    EXPECT_EQ(r.chain(2103).first(), QStringLiteral("20"));
}

TEST(Trains, WaitingStatesCountDownAndCall) {
    struct Case {
        const char* stato;
        int ticks;
        const char* after;
        const char* call;  // text of the one call expected, "" none
    };
    const Case cases[] = {
        {"31 2", 2, "0", "Guasto riparato."},
        {"15 1", 2, "15 60", "Treno 2101 fermo a seguito ordine del DM. In attesa nulla osta DM per ripresa marcia."},
        {"22 2 9", 1, "22 1 9", ""},
        {"11 20", 1, "0", ""},
        {"10 1 9", 3, "10 -1 9", "Treno 2101 fermo al segnale 9"},
        {"13", 5, "13", ""},
        {"4 9", 5, "4 9 595", ""},
    };
    for (const Case& c : cases) {
        TrainRig r;
        r.place(2101, QStringLiteral("15 5|265"), QLatin1String(c.stato));
        for (int i = 0; i < c.ticks; ++i) r.movement->tick();
        EXPECT_EQ(r.field(2101, "Stato"), QLatin1String(c.after)) << c.stato;
        const QString call = QLatin1String(c.call);
        EXPECT_EQ(static_cast<int>(r.phone.received().size()), call.isEmpty() ? 0 : 1) << c.stato;
        if (!call.isEmpty() && !r.phone.received().empty()) {
            EXPECT_EQ(r.phone.received().front().Testo, call) << c.stato;
        }
    }
}

TEST(Trains, MalformedRowsAreSetAsideWithOneLogLine) {
    struct Case {
        const char* pos2;
        const char* stato;
        const char* why;
    };
    const Case cases[] = {
        {"abc", "0", "position without distances"},
        {"15|x 3|0", "0", "track circuit not a number"},
        {"15 3|zz", "0", "distance not a number"},
        {"", "0", "empty position"},
        {"15 5|265", "", "empty state"},
        {"15 5|265", "zz 1", "state code not a number"},
        {"15 5|265", "10 x 9", "countdown not a number"},
        {"15 5|265", "10 5 99", "signal that does not exist"},
        {"99 5|0", "0", "track circuit that does not exist"},
        {"16 5|100", "20 1 10", "no timetable row here"},
    };
    for (const Case& c : cases) {
        TrainRig r;
        r.ln->exec("DELETE FROM circolazione WHERE Numero = 2105 AND Stazione = 'Roccaverde'");
        r.place(2105, QLatin1String(c.pos2), QLatin1String(c.stato));
        // A sound train at the same time keeps running.
        r.place(2101, QStringLiteral("20 100|10"), QStringLiteral("0"), true, 40);
        const QString before = r.field(2101, "Posizione2");
        r.host.advance(5000);
        EXPECT_EQ(r.logLinesAbout(2105), 1) << c.why;
        EXPECT_EQ(r.field(2105, "Posizione2"), QLatin1String(c.pos2)) << c.why;
        EXPECT_EQ(r.field(2105, "Stato"), QLatin1String(c.stato)) << c.why;
        EXPECT_NE(r.field(2101, "Posizione2"), before) << c.why;
    }
}

TEST(Trains, ATrainAtARedPlatformSignalWithoutTimetableStandsAside) {
    TrainRig r;
    r.ln->exec("DELETE FROM circolazione WHERE Numero = 2105 AND Stazione = 'Roccaverde'");
    r.place(2105, QStringLiteral("15 2|200"), QStringLiteral("0"), true, 30);
    r.host.advance(10000);
    EXPECT_EQ(r.logLinesAbout(2105), 1);
    EXPECT_EQ(r.field(2105, "Stato"), QStringLiteral("0"));
    EXPECT_EQ(r.chain(2105), QStringList{"15"});
}

TEST(Telephone, MessagesWaitInOrderWhileOneIsShownOrThePhoneIsOut) {
    Telephone t;
    int rings = 0;
    QStringList notices;
    bool out = true;
    t.ring = [&] { ++rings; };
    t.notice = [&](const QString& n) { notices << n; };
    t.outOfOrder = [&] { return out; };
    t.RiceviComunicazione("PdM 1", "uno", "Attesa segnale");
    t.RiceviComunicazione("PdM 2", "due", "Guasto");
    EXPECT_FALSE(t.current().has_value());
    EXPECT_EQ(rings, 0);
    t.answered();  // still out of order: nothing moves
    EXPECT_EQ(t.queue().size(), 2u);
    out = false;
    t.answered();
    ASSERT_TRUE(t.current().has_value());
    EXPECT_EQ(t.current()->Testo, QStringLiteral("uno"));
    t.RiceviComunicazione("PdC Treno 3", "tre", "Informazione");
    t.answered();
    EXPECT_EQ(t.current()->Testo, QStringLiteral("due"));
    t.answered();
    EXPECT_EQ(t.current()->Testo, QStringLiteral("tre"));
    t.answered();
    EXPECT_FALSE(t.current().has_value());
    EXPECT_TRUE(t.queue().empty());
    EXPECT_EQ(rings, 3);
    EXPECT_EQ(notices.size(), 3);
    EXPECT_EQ(t.received().size(), 3u);
}

TEST(Trains, HelpSentToATrainFailedOnTheLineReachesItThere) {
    TrainRig r;
    // Failures on the line are switched off so that only the help countdown acts.
    r.movement->context().ProbabilitaGuasti = 0;
    r.movement->context().ProbabilitaRitardi = 0;
    r.ln->exec(QStringLiteral(
        "UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S', Stato = '30' WHERE Numero = 2101"));
    ASSERT_EQ(richiestaSoccorso(r.ln, r.random, 2101), 1);
    const QString help = r.field(2101, "Stato");
    ASSERT_TRUE(help.startsWith(QStringLiteral("31 ")));
    const int h = help.section(' ', 1, 1).toInt();
    EXPECT_GE(h, 600);
    EXPECT_LT(h, 7200);
    // A second request changes nothing: the train no longer waits for help.
    EXPECT_EQ(richiestaSoccorso(r.ln, r.random, 2101), 0);
    EXPECT_EQ(r.field(2101, "Stato"), help);
    EXPECT_EQ(richiestaSoccorsoRisposta(2101), QStringLiteral("Attivazione soccorso per treno 2101 in corso."));

    r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Stato = '31 2' WHERE Numero = 2101"));
    r.movement->tick();
    EXPECT_EQ(r.field(2101, "Stato"), QStringLiteral("31 1"));
    EXPECT_EQ(countCalls(r, QStringLiteral("Guasto riparato.")), 0);
    r.movement->tick();
    EXPECT_EQ(r.field(2101, "Stato"), QStringLiteral("0"));
    EXPECT_EQ(r.field(2101, "Velocita_max"), QStringLiteral("10"));
    EXPECT_EQ(r.field(2101, "Posizione1"), QStringLiteral("L"));
    EXPECT_EQ(countCalls(r, QStringLiteral("Guasto riparato.")), 1);
}

// A tick writes only what changed of a row, yet leaves the row as writing
// every column would: a value stored in another form than the tick's own
// (a null, a real in an INTEGER column) takes the tick's form even when the
// tick did not change it.
TEST(Trains, ATickLeavesTheRowAsAWholeUpdateWould) {
    TrainRig r;
    r.movement->context().ProbabilitaGuasti = 0;
    r.movement->context().ProbabilitaRitardi = 0;
    const auto row = [&] {
        const auto rs = r.ln->query(QStringLiteral(
            "SELECT Stato, Velocita, typeof(Velocita), typeof(Velocita_max), Senso, typeof(Senso), Posizione1, "
            "Posizione2 FROM generalita_treni WHERE Numero = 2101"));
        QStringList v;
        for (int c = 0; c < 8; ++c) v << rs.text(0, c);
        return v.join(QLatin1Char(';'));
    };
    r.ln->exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S', Stato = '31 5', "
                       "Velocita = 0, Velocita_max = 12.5, Senso = NULL WHERE Numero = 2101"));
    ASSERT_EQ(row(), QStringLiteral("31 5;0;integer;real;;null;L;S"));
    r.movement->tick();
    EXPECT_EQ(row(), QStringLiteral("31 4;0;integer;integer;0;integer;L;S"));
    r.movement->tick();
    EXPECT_EQ(row(), QStringLiteral("31 3;0;integer;integer;0;integer;L;S"));
}

// Help on its way to a train out on the line goes down a minute at each
// turn of the clock's minute and by the second over its last minute: the
// row is written once a minute, not every second, and help never comes
// later than asked.
TEST(Trains, HelpOnTheLineCountsDownByTheMinuteThenByTheSecond) {
    TrainRig r;
    r.movement->context().ProbabilitaGuasti = 0;
    r.movement->context().ProbabilitaRitardi = 0;
    r.ln->exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S', Stato = '31 125' "
                       "WHERE Numero = 2101"));
    r.now = 21290;  // ten seconds before a minute turns
    r.movement->tick();
    QStringList changes;  // "time state" at each change
    QString last = r.field(2101, "Stato");
    for (int i = 0; i < 200 && last != QLatin1String("0"); ++i) {
        ++r.now;
        r.movement->tick();
        const QString now = r.field(2101, "Stato");
        if (now != last) changes << QStringLiteral("%1 %2").arg(r.now).arg(now);
        last = now;
    }
    EXPECT_EQ(changes, (QStringList{"21300 31 65", "21360 31 5", "21361 31 4", "21362 31 3", "21363 31 2", "21364 31 1",
                                    "21365 0"}));
    EXPECT_EQ(r.field(2101, "Velocita_max"), QStringLiteral("10"));
}

TEST(Trains, ATrainAtTheEndOfItsRunLeavesItsPlatformFreeAfterTheTurnaround) {
    TrainRig r;
    r.place(4201, QStringLiteral("17 0|10"), QStringLiteral("4 9"));
    for (int i = 0; i < Waiting::kRitiroSeconds - 1; ++i) r.movement->tick();
    EXPECT_EQ(r.field(4201, "Posizione1"), QStringLiteral("PdS|Roccaverde"));
    EXPECT_EQ(r.field(4201, "Stato"), QStringLiteral("4 9 1"));
    r.movement->tick();
    EXPECT_EQ(r.field(4201, "Posizione1"), QStringLiteral("L"));
    EXPECT_EQ(r.field(4201, "Stato"), QStringLiteral("0"));
    EXPECT_EQ(r.logLinesAbout(4201), 1);
    // The platform is released by the next verification cycle.
    r.s.CdbLibero[17] = false;
    r.host.advance(2000);
    EXPECT_TRUE(r.s.CdbLibero[17]);
}

TEST(Trains, ASwitchLockedByARouteIsFreedWhenTheTrainClearsItsTrackCircuit) {
    TrainRig r;
    // Route 03-I as set: switch 10 and its track circuit 26 locked.
    r.s.DevBloccato[10] = true;
    r.s.CdbBloccato[26] = true;
    r.s.CdbBloccato[20] = true;
    r.place(2100, QStringLiteral("20|26 140|10"), QStringLiteral("0"), false, 40);
    r.host.advance(1500);
    EXPECT_TRUE(r.s.DevBloccato[10]) << "the train still stands on 26";
    ASSERT_TRUE(r.host.advanceUntil(
        60000, [&] { return !r.chain(2100).contains(QStringLiteral("26")); }, 250));
    r.host.advance(2000);
    EXPECT_TRUE(r.s.CdbLibero[26]);
    EXPECT_FALSE(r.s.DevBloccato[10]);
}

// A short train (60 m) crossing from track circuit 5 over the crossover 3
// (90 m, "1*|1") towards the D line: once it stands on 3 alone, the circuit
// it came from still sends it to 2, as the longer trains go.
TEST(Trains, AShortTrainOnTheCrossoverAloneKeepsTheWayItCameFrom) {
    TrainRig r;
    for (int c : {5, 3, 2}) r.s.CdbBloccato[c] = true;
    r.place(6300, QStringLiteral("5 20|0"), QStringLiteral("0"), false, 30);
    QStringList heads;
    ASSERT_TRUE(r.host.advanceUntil(
        60000,
        [&] {
            const QString h = r.chain(6300).value(0);
            if (heads.isEmpty() || heads.last() != h) heads << h;
            return h == QLatin1String("2") || h == QLatin1String("1") || r.field(6300, "Stato") != QLatin1String("0");
        },
        250));
    EXPECT_EQ(heads, (QStringList{"5", "3", "2"}));
}

// A train standing with its head exactly at the end of platform I (as the
// day's initialisation puts it) in front of the red signal 9 stops there
// for its dwell; it does not slip into the next track circuit.
TEST(Trains, AHeadAtTheVeryEndOfItsPlatformStaysBehindTheRedSignal) {
    TrainRig r;
    r.place(2101, QStringLiteral("15 0|150"), QStringLiteral("0"), true, 10);
    for (int i = 0; i < 3; ++i) r.movement->tick();
    EXPECT_EQ(r.chain(2101), QStringList{"15"});
    EXPECT_EQ(r.field(2101, "Stato").section(' ', 0, 0), QStringLiteral("20"));
    EXPECT_EQ(r.field(2101, "Velocita"), QStringLiteral("0"));
}

// Track V has no platform. A train taken there because its own platform
// was held stops at the red signal at the end of the track: one ending its
// run here (LOC 6300) ends it there and is later taken out of service; one
// going on (R 2100) waits at the signal for its departure route.
TEST(Trains, ATrainEndingItsRunOnATrackWithoutPlatformEndsItThere) {
    struct Case {
        int train;
        const char* code;
    };
    for (const Case c : {Case{6300, "4"}, Case{2100, "10"}}) {
        TrainRig r;
        r.place(c.train, QStringLiteral("19 0|%1").arg(560 - 110), QStringLiteral("0"), false, 10);
        for (int i = 0; i < 60; ++i) r.movement->tick();
        // Signal 8 stands at the west end of the track, short of the
        // siding's points: the train stays off the switch circuit 13.
        EXPECT_EQ(r.chain(c.train).value(0), QStringLiteral("19")) << c.train;
        EXPECT_FALSE(r.chain(c.train).contains(QStringLiteral("13"))) << c.train;
        EXPECT_EQ(r.field(c.train, "Stato").section(' ', 0, 0), QLatin1String(c.code)) << c.train;
        EXPECT_EQ(r.field(c.train, "Velocita"), QStringLiteral("0")) << c.train;
    }
}

// A train ending its run here that waits at the entry signal stands on the
// line's boundary track circuit, outside the station: it waits there for
// its route like any other train and is never taken out of service before
// it has come in.
TEST(Trains, ATrainEndingItsRunWaitsAtTheEntrySignalUntilItComesIn) {
    TrainRig r;
    // R 4203 (ends at Roccaverde) on the S line's circuit 1, 20 m before
    // the red signal 1.
    r.place(4203, QStringLiteral("1 20|780"), QStringLiteral("0"), true, 30);
    for (int i = 0; i < 5; ++i) r.movement->tick();
    EXPECT_EQ(r.chain(4203).value(0), QStringLiteral("1"));
    EXPECT_EQ(r.field(4203, "Stato").section(' ', 0, 0), QStringLiteral("10"));
    EXPECT_EQ(r.field(4203, "Stato").section(' ', 2, 2), QStringLiteral("1"));
    for (int i = 0; i < Waiting::kRitiroSeconds + 10; ++i) r.movement->tick();
    EXPECT_EQ(r.field(4203, "Posizione1"), QStringLiteral("PdS|Roccaverde"));
    EXPECT_EQ(r.field(4203, "Stato").section(' ', 0, 0), QStringLiteral("10"));
    for (const QString& l : r.log) EXPECT_FALSE(l.contains(QStringLiteral("ritirato dal servizio"))) << l.toStdString();
}

// The entry route is set while the train already stands on the line's
// circuit 1 in front of signal 1 (so passing the distant signal 14 is
// behind it). When the train passes signal 1, the distant signal goes back
// to announcing it at danger, as signal 1 goes back to danger.
TEST(Trains, TheDistantSignalFollowsItsSignalBackToDanger) {
    struct Case {
        QString entry, distant;
    };
    for (const Case& c : {Case{"G", "V"}, Case{"RG", "Gx"}}) {
        SCOPED_TRACE(c.entry.toStdString());
        TrainRig r;
        r.place(2101, QStringLiteral("1 60|500"), QStringLiteral("0"), true, 30);
        r.host.advance(1000);
        ASSERT_FALSE(r.s.CdbLibero[1]);
        // Route 01-I (switches normal as they lie) with these aspects.
        for (int n : {3, 4, 6, 15}) r.s.CdbBloccato[n] = true;
        r.s.AspettoSgn[1] = c.entry;
        r.s.AspettoSgn[14] = c.distant;
        ASSERT_TRUE(r.host.advanceUntil(
            60000, [&] { return !r.s.CdbLibero[3]; }, 250));
        EXPECT_EQ(r.s.AspettoSgn[1], QStringLiteral("R"));
        EXPECT_EQ(r.s.AspettoSgn[14], QStringLiteral("G"));
        r.host.advance(1000);
        EXPECT_EQ(r.st->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = 42")).toString(),
                  QStringLiteral("G"));
    }
}

// A train that failed with its head out on the line and its tail still on
// the last track circuit of the station stood there at speed 0 once
// repaired, holding the circuit (and the single line behind it) for good.
// It moves off again as from a platform and clears the circuit.
TEST(Trains, ATrainRepairedWithItsHeadOnTheLineStartsAgain) {
    TrainRig r;
    r.movement->context().ProbabilitaGuasti = 0;
    r.movement->context().ProbabilitaRitardi = 0;
    r.place(2101, QStringLiteral("L|28 50|100"), QStringLiteral("31 1"));
    r.movement->tick();
    ASSERT_EQ(r.field(2101, "Stato"), QStringLiteral("0")) << "help has come";
    ASSERT_EQ(r.field(2101, "Velocita"), QStringLiteral("0"));
    EXPECT_TRUE(r.host.advanceUntil(
        1800000, [&] { return r.field(2101, "Posizione1") == QLatin1String("L"); }, 1000))
        << r.field(2101, "Posizione2").toStdString() << " at " << r.field(2101, "Velocita").toStdString() << " km/h";
}
