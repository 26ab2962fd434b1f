// Trains coming in from the line at Roccaverde: access 1 is the S track of
// the double BAB line from Castelmarzo (Roccaverde is its Estremo2), access 2
// its D track, access 3 the single BCA track from Valderio (Roccaverde is
// Estremo1).
#include <gtest/gtest.h>

#include "DemoLine.h"
#include "db/Database.h"

#include <QSet>

using namespace orv;
using orvtest::DemoLine;

namespace {

// The first tick picks the next train of access 1 and meets the right-hand
// track (access 2), which ends it; the second one reaches access 3.
int firstTrain(DemoLine& d, int k, int* countdown) {
    d.run(2);
    *countdown = d.stati.AttesaVerificaAccesso[k];
    return d.stati.TrenoInArrivoAccesso[k].toInt();
}

}  // namespace

TEST(Arrivals, ATrainFromTheBabSideIsAnnouncedAndPlacedOnTheAccessTrackCircuitAtItsTime) {
    DemoLine d({}, 7, 10);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    ASSERT_GT(train, 0);
    ASSERT_GT(wait, 5);
    EXPECT_EQ(d.trainText(train, "Classificazione"), "R") << "the first train from Castelmarzo after 07:10";
    const qint64 due = d.expectedArrival(train);

    // Line entry at the neighbour: the S track towards us is occupied.
    d.run(wait);
    EXPECT_EQ(d.lineText("12_occupazione", DemoLine::kCastelmarzo, DemoLine::kStation), "AC");
    EXPECT_EQ(d.lineText("12_senso", DemoLine::kCastelmarzo, DemoLine::kStation), "1_2");
    EXPECT_EQ(d.stati.TrenoAnnunciatoAccesso[1].toInt(), train);
    EXPECT_TRUE(d.logged(QStringLiteral("Verifica per punto 1 - treno %1").arg(train)));
    EXPECT_NE(d.stati.TrenoInArrivoAccesso[1].toInt(), train) << "the next train is already counted down";

    // Announcement TempoAccesso (180 s) later: AT lamp and bell.
    d.run(179);
    EXPECT_FALSE(d.stati.ATAcceso[1]);
    d.run(1);
    EXPECT_TRUE(d.stati.ATAcceso[1]);
    EXPECT_TRUE(d.atBell);

    // Station entry TempoDistanziamento (120 s) later, on track circuit 1
    // (1000 m), running away from the line.
    d.run(119);
    EXPECT_EQ(d.trainText(train, "Posizione1"), "L");
    d.run(1);
    EXPECT_EQ(d.trainText(train, "Posizione1"), "PdS|Roccaverde");
    const int length = d.trainText(train, "Lunghezza").toInt();
    EXPECT_EQ(d.trainText(train, "Posizione2"), QStringLiteral("1 %1|0").arg(1000 - length));
    EXPECT_EQ(d.trainText(train, "Stato"), "0");
    EXPECT_TRUE(
        d.prog->lineConnection->scalar("SELECT Senso FROM generalita_treni WHERE Numero = ?", {train}).toBool());
    const QString rank = d.trainText(train, "Rango");
    const QString speed = rank == "A"   ? d.stati.VelocitaLineaRangoA[1]
                          : rank == "B" ? d.stati.VelocitaLineaRangoB[1]
                          : rank == "C" ? d.stati.VelocitaLineaRangoC[1]
                                        : d.stati.VelocitaLineaRangoP[1];
    EXPECT_EQ(d.trainText(train, "Velocita"), speed);
    EXPECT_FALSE(d.stati.CdbLibero[1]);
    EXPECT_FALSE(d.stati.ATAcceso[1]);
    // On time: the timetable offset of the access (60 s) before the arrival,
    // less the second of the tick that started the countdown.
    EXPECT_EQ(d.prog->OraSimulazione, due - 60 - 1);
    EXPECT_EQ(d.expectedArrival(train), due) << "no delay on a free line";
}

// In deferred time the program's clock gains a second every four ticks:
// the countdowns follow the clock, so the train still enters on time.
TEST(Arrivals, TheTrainIsOnTimeWhenTheClockRunsFasterThanTheTicks) {
    DemoLine d({}, 7, 10);
    d.clockTimer->setInterval(800);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    ASSERT_GT(train, 0);
    ASSERT_GT(wait, 300) << "a countdown long enough to show the drift";
    const qint64 due = d.expectedArrival(train);
    ASSERT_TRUE(
        d.runUntil(wait + 600, [&] { return d.trainText(train, "Posizione1") == QLatin1String("PdS|Roccaverde"); }));
    EXPECT_NEAR(d.prog->OraSimulazione, due - 60, 3);
    EXPECT_EQ(d.expectedArrival(train), due) << "no delay on a free line";
    EXPECT_FALSE(d.stati.ATAcceso[1]);
}

TEST(Arrivals, ASingleTrackTrainWaitsForTheLineDirection) {
    DemoLine d;
    int wait = 0;
    const int train = firstTrain(d, 3, &wait);
    ASSERT_GT(wait, 6);
    const qint64 due = d.expectedArrival(train);
    const int td = d.stati.TempoDistanziamento;

    // A departure towards Valderio holds the single track's direction.
    d.setLine("12_senso", "1_2", DemoLine::kStation, DemoLine::kValderio);
    d.setLine("21_senso", "1_2", DemoLine::kStation, DemoLine::kValderio);
    d.run(wait - 5);
    EXPECT_EQ(d.stati.AttesaVerificaAccesso[3], td + 5 + 30);
    EXPECT_EQ(d.expectedArrival(train), due + td + 30);
    EXPECT_EQ(d.trainText(train, "Causa_ritardo"), "LD 10");

    // Direction given back: at the next 5-second point it turns towards us,
    // and at line entry the whole single track is occupied.
    d.setLine("12_senso", "NULL", DemoLine::kStation, DemoLine::kValderio);
    d.setLine("21_senso", "NULL", DemoLine::kStation, DemoLine::kValderio);
    d.run(td + 30);
    EXPECT_EQ(d.stati.AttesaVerificaAccesso[3], 5);
    EXPECT_EQ(d.lineText("12_senso", DemoLine::kStation, DemoLine::kValderio), "2_1");
    EXPECT_EQ(d.lineText("21_senso", DemoLine::kStation, DemoLine::kValderio), "2_1");
    d.run(5);
    EXPECT_EQ(d.lineText("12_occupazione", DemoLine::kStation, DemoLine::kValderio), "AC");
    EXPECT_EQ(d.lineText("21_occupazione", DemoLine::kStation, DemoLine::kValderio), "AC");
    EXPECT_EQ(d.stati.TrenoAnnunciatoAccesso[3].toInt(), train);
}

// The station cannot receive the train (its consent is refused): the
// neighbour keeps it, at the 5-second point or at line entry, and its delay
// grows; the line stays free and its direction unset, so a departure can
// take it. Given the consent, the train comes.
TEST(Arrivals, ASingleTrackTrainTheStationCannotReceiveIsKeptByTheNeighbour) {
    struct Case {
        const char* what;
        bool refuseAtFive;  // refused at the 5-second point, else only at line entry
    };
    for (const Case c : {Case{"refused at the 5-second point", true}, Case{"refused at line entry", false}}) {
        DemoLine d;
        int wait = 0;
        const int train = firstTrain(d, 3, &wait);
        ASSERT_GT(wait, 6);
        const qint64 due = d.expectedArrival(train);
        const int td = d.stati.TempoDistanziamento;
        bool consent = !c.refuseAtFive;
        QStringList asked;
        d.arrivals->context().accettaArrivo = [&](int k, const QString& t) {
            asked << QStringLiteral("%1:%2").arg(k).arg(t);
            return consent;
        };
        d.run(wait - 5);
        if (!c.refuseAtFive) {
            EXPECT_EQ(d.lineText("12_senso", DemoLine::kStation, DemoLine::kValderio), "2_1") << c.what;
            consent = false;
            d.run(5);
        }
        EXPECT_EQ(asked.last(), QStringLiteral("3:%1").arg(train)) << c.what;
        EXPECT_GT(d.stati.AttesaVerificaAccesso[3], 5) << c.what;
        EXPECT_EQ(d.stati.AttesaATAccesso[3], -1) << c.what << ": not announced";
        EXPECT_EQ(d.lineText("12_occupazione", DemoLine::kStation, DemoLine::kValderio), "270SV") << c.what;
        EXPECT_EQ(d.lineText("12_senso", DemoLine::kStation, DemoLine::kValderio), "NULL") << c.what;
        EXPECT_EQ(d.lineText("21_senso", DemoLine::kStation, DemoLine::kValderio), "NULL") << c.what;
        EXPECT_EQ(d.expectedArrival(train), due + td + 30) << c.what;
        EXPECT_TRUE(d.logged(QStringLiteral("Treno %1 trattenuto a Valderio: il PdS non può riceverlo ora").arg(train)))
            << c.what;

        // Refused again the next time: the delay grows.
        d.run(d.stati.AttesaVerificaAccesso[3] + 1);
        EXPECT_EQ(d.stati.AttesaATAccesso[3], -1) << c.what;
        EXPECT_EQ(d.expectedArrival(train), due + 2 * (td + 30)) << c.what;

        consent = true;
        EXPECT_TRUE(d.runUntil(2 * (td + 60), [&] { return d.stati.TrenoAnnunciatoAccesso[3].toInt() == train; }))
            << c.what;
        EXPECT_EQ(d.lineText("12_occupazione", DemoLine::kStation, DemoLine::kValderio), "AC") << c.what;
    }
}

// The next day's runs are prepared while the train after one held at the
// neighbour for an hour is overdue: the access looks for its next train
// again and still has the overdue one (it comes once the held one is in).
TEST(Arrivals, AnOverdueTrainIsNotLostWhenNewRunsArePrepared) {
    DemoLine d;
    int wait = 0;
    const int held = firstTrain(d, 3, &wait);
    bool consent = false;
    d.arrivals->context().accettaArrivo = [&](int, const QString&) { return consent; };
    d.run(wait + 3600);
    consent = true;
    ASSERT_TRUE(d.runUntil(600, [&] { return d.stati.TrenoAnnunciatoAccesso[3].toInt() == held; }));
    const int overdue = d.stati.TrenoInArrivoAccesso[3].toInt();
    ASSERT_NE(overdue, 0);
    ASSERT_GT(d.stati.AttesaVerificaAccesso[3], 5);
    d.arrivals->newRuns({});
    d.run(2);
    EXPECT_EQ(d.stati.TrenoInArrivoAccesso[3].toInt(), overdue);
}

TEST(Arrivals, TheParallelTrackRunningAwayAsksTheDmToReverseTheRightHandTrack) {
    DemoLine d;
    d.setLine("Marcia_parallela", true, DemoLine::kCastelmarzo, DemoLine::kStation);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    const qint64 due = d.expectedArrival(train);
    // Another train holds the S track; the D track runs towards Castelmarzo.
    d.setLine("12_occupazione", "AC", DemoLine::kCastelmarzo, DemoLine::kStation);
    ASSERT_EQ(d.lineText("21_senso", DemoLine::kCastelmarzo, DemoLine::kStation), "2_1");
    d.run(wait);

    EXPECT_TRUE(d.stati.InversioneBABInCorso[2]);
    EXPECT_TRUE(d.stati.InversioneBABVersoLinea[2]);
    EXPECT_FALSE(d.stati.InversioneBABConsenso[2]);
    EXPECT_EQ(d.stati.AttesaInversioneBAB[2], 60);
    EXPECT_TRUE(d.stati.RichiestaLineaAttiva);
    EXPECT_TRUE(d.tmrInvBAB->enabled());
    EXPECT_TRUE(d.fsBell);
    EXPECT_EQ(d.trainText(train, "Posizione2"), "D");
    EXPECT_EQ(d.stati.TrenoInArrivoAccesso[2].toInt(), train);
    EXPECT_NE(d.stati.TrenoAnnunciatoAccesso[1].toInt(), train);
    EXPECT_TRUE(d.logged(QStringLiteral("Treno %1 arriverà dal punto 2 anzichè 1").arg(train)));
    EXPECT_EQ(d.expectedArrival(train), due + 65);

    // Sixty seconds of blinking and bell; unanswered, the device goes dark
    // and the bell stops, the request stays.
    d.run(60);
    EXPECT_EQ(d.deviceLog.size(), 60);
    EXPECT_EQ(d.deviceLog.value(0), "2:CsRC10C.gif");
    EXPECT_EQ(d.deviceLog.value(1), "2:CsRC00C.gif");
    d.run(1);
    EXPECT_EQ(d.devices.value(2), "CsRC00C.gif");
    EXPECT_FALSE(d.fsBell);
    EXPECT_FALSE(d.tmrInvBAB->enabled());
    EXPECT_TRUE(d.stati.InversioneBABInCorso[2]);

    // The DM consents (as the device window does): the D track turns towards
    // us and the train comes in over it.
    d.stati.AttesaInversioneBAB[2] = 0;
    d.stati.InversioneBABConsenso[2] = true;
    d.stati.AttesaVerificaAccesso[2] = 10;
    d.tmrInvBAB->start();
    d.run(1);
    EXPECT_EQ(d.lineText("21_senso", DemoLine::kCastelmarzo, DemoLine::kStation), "1_2");
    EXPECT_TRUE(d.stati.SensoVersoStazione[2]);
    EXPECT_FALSE(d.stati.InversioneBABInCorso[2]);
    d.run(9);
    EXPECT_EQ(d.lineText("21_occupazione", DemoLine::kCastelmarzo, DemoLine::kStation), "AC");
    EXPECT_EQ(d.stati.TrenoAnnunciatoAccesso[2].toInt(), train);
    EXPECT_EQ(d.stati.AttesaVerificaAccesso[2], -2);
    EXPECT_TRUE(d.logged("Nessun treno impostato per  2; binario di destra/illegale"));
    ASSERT_TRUE(d.runUntil(400, [&] { return d.trainText(train, "Posizione1") == "PdS|Roccaverde"; }));
    EXPECT_TRUE(d.trainText(train, "Posizione2").startsWith("2 "));
}

// The DM has turned the S track's block towards Castelmarzo: the next train
// from there does not turn it back on its own. The neighbour keeps it and
// asks, once, by the devices, the bell and its station master's call; the
// track stays reversed until the DM consents, then the train comes in on it.
TEST(Arrivals, ATrackReversedTowardsTheNeighbourStaysSoUntilTheDmConsents) {
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation;
    DemoLine d({}, 7, 10);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    ASSERT_GT(wait, 60);
    const qint64 due = d.expectedArrival(train);
    d.stati.InversioneBABVersoLinea[1] = true;
    d.stati.AttesaInversioneBAB[1] = 8;
    d.tmrInvBAB->start();
    ASSERT_TRUE(d.runUntil(30, [&] { return d.lineText("12_senso", C, R) == "2_1"; }));
    ASSERT_TRUE(d.stati.SensoVersoLinea[1]);

    ASSERT_TRUE(
        d.runUntil(wait, [&] { return d.logged(QStringLiteral("Verifica per punto 1 - treno %1").arg(train)); }));
    EXPECT_EQ(d.lineText("12_senso", C, R), "2_1");
    EXPECT_EQ(d.lineText("12_occupazione", C, R), "270SV");
    EXPECT_NE(d.stati.TrenoAnnunciatoAccesso[1].toInt(), train);
    EXPECT_EQ(d.stati.TrenoInArrivoAccesso[1].toInt(), train) << "the neighbour keeps the train";
    EXPECT_TRUE(d.stati.InversioneBABInCorso[1]);
    EXPECT_FALSE(d.stati.InversioneBABConsenso[1]);
    EXPECT_TRUE(d.fsBell);
    EXPECT_TRUE(d.tmrInvBAB->enabled());
    ASSERT_EQ(d.phone.size(), 1);
    EXPECT_TRUE(d.phone.at(0).startsWith(QStringLiteral("CS Castelmarzo|Treno %1 trattenuto").arg(train)))
        << d.phone.at(0).toStdString();
    EXPECT_GT(d.expectedArrival(train), due);

    // Unanswered for ten minutes: still reversed, asked only once.
    d.run(600);
    EXPECT_EQ(d.lineText("12_senso", C, R), "2_1");
    EXPECT_EQ(d.trainText(train, "Posizione1"), "L");
    EXPECT_EQ(d.phone.size(), 1);
    EXPECT_TRUE(d.stati.InversioneBABInCorso[1]);

    // The DM consents (as the device window does): the track turns back
    // towards us and the train comes in over it.
    d.stati.AttesaInversioneBAB[1] = 0;
    d.stati.InversioneBABConsenso[1] = true;
    d.tmrInvBAB->start();
    d.run(1);
    EXPECT_EQ(d.lineText("12_senso", C, R), "1_2");
    EXPECT_EQ(d.lineText("21_senso", C, R), "2_1") << "the other track keeps its direction";
    EXPECT_TRUE(d.stati.SensoVersoStazione[1]);
    EXPECT_FALSE(d.stati.InversioneBABInCorso[1]);
    ASSERT_TRUE(d.runUntil(900, [&] { return d.trainText(train, "Posizione1") == "PdS|Roccaverde"; }));
    EXPECT_TRUE(d.trainText(train, "Posizione2").startsWith("1 "));
}

// A train due while the DM's reversal of the S track is in its last steps
// (boundary held, the neighbour's consent awaited) is kept back; once the
// track runs towards Castelmarzo the neighbour asks for it back.
TEST(Arrivals, ATrainDueWhileTheTrackIsBeingTurnedWaitsThenAsks) {
    const QString C = DemoLine::kCastelmarzo, R = DemoLine::kStation;
    DemoLine d({}, 7, 10);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    ASSERT_GT(wait, 10);
    d.run(wait - 3);
    d.stati.InversioneBABVersoLinea[1] = true;
    d.stati.AttesaInversioneBAB[1] = 5;
    d.neighbourAgrees = false;
    d.tmrInvBAB->start();
    ASSERT_TRUE(d.runUntil(10, [&] { return d.logged(QStringLiteral("Verifica per punto 1 - treno %1").arg(train)); }));
    d.run(5);
    EXPECT_EQ(d.lineText("12_occupazione", C, R), "270SV");
    EXPECT_EQ(d.lineText("12_senso", C, R), "1_2");
    EXPECT_NE(d.stati.TrenoAnnunciatoAccesso[1].toInt(), train);
    EXPECT_TRUE(d.stati.InversioneBABVersoLinea[1]) << "the reversal goes on";
    EXPECT_FALSE(d.stati.CdbLibero[1]);
    EXPECT_TRUE(d.phone.isEmpty());

    d.neighbourAgrees = true;
    d.run(1);
    EXPECT_EQ(d.lineText("12_senso", C, R), "2_1");
    ASSERT_TRUE(d.runUntil(d.stati.TempoDistanziamento + 40, [&] { return !d.phone.isEmpty(); }));
    EXPECT_TRUE(d.phone.at(0).startsWith(QStringLiteral("CS Castelmarzo|Treno %1 trattenuto").arg(train)));
    EXPECT_TRUE(d.stati.InversioneBABInCorso[1]);
    EXPECT_EQ(d.lineText("12_senso", C, R), "2_1");
}

// Bad data costs only the train or access concerned: one notice, a log
// line, and every other access goes on.
TEST(Arrivals, BadDataIsReportedOnceAndTheOtherAccessesGoOn) {
    struct Case {
        const char* name;
        std::function<void(MainProgram&)> beforeStates;
        std::function<void(DemoLine&)> afterFirstTick;
        int healthy;
        const char* notice;
    };
    const Case cases[] = {
        {"line section deleted",
         {},
         [](DemoLine& d) {
             d.prog->lineConnection->exec("DELETE FROM linea WHERE Estremo1 = ? AND Estremo2 = ?",
                                          {DemoLine::kStation, DemoLine::kValderio});
         },
         1,
         "manca la sezione tra Roccaverde e Valderio"},
        {"timing lists shorter than the accesses",
         [](MainProgram& p) {
             p.stationConnection->exec("UPDATE proprieta SET GlobalTimeShift = ?", {QStringLiteral("0 0")});
         },
         {},
         1,
         "Accesso 3 (Valderio): mancano i tempi"},
        {"train without its row",
         {},
         [](DemoLine& d) {
             d.prog->lineConnection->exec("DELETE FROM generalita_treni WHERE Numero = ?",
                                          {d.stati.TrenoInArrivoAccesso[1].toInt()});
         },
         3,
         "manca la riga in generalita_treni"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoLine d(c.beforeStates);
        d.run(2);
        if (c.afterFirstTick) c.afterFirstTick(d);
        const int healthyTrain = d.stati.TrenoInArrivoAccesso[c.healthy].toInt();
        const int wait = d.stati.AttesaVerificaAccesso[c.healthy];
        const int other = c.healthy == 1 ? 3 : 1;
        const int otherWait = std::max(0, d.stati.AttesaVerificaAccesso[other]);
        // Announcement and entry follow line entry within TempoAccesso (up to
        // 240 s here) and TempoDistanziamento (120 s).
        d.run(std::max(wait, otherWait) + 361);
        EXPECT_EQ(d.noticesContaining(QString::fromUtf8(c.notice)), 1);
        bool inLog = false;
        for (const QString& l : d.log) inLog = inLog || l.contains(QString::fromUtf8(c.notice));
        EXPECT_TRUE(inLog);
        EXPECT_EQ(d.trainText(healthyTrain, "Posizione1"), "PdS|Roccaverde");
    }
}

// Two trains due from Castelmarzo at the same minute (TEC 60503 and MRV
// 50105 at 06:58): the second passes the line-entry point only once the
// first has been put on the access track circuit, so both reach the station.
TEST(Arrivals, TwoTrainsDueTogetherAreBothPlacedOneAfterTheOther) {
    DemoLine d({}, 6, 40);
    QSet<int> placed;
    QList<int> order;
    const bool both = d.runUntil(3600, [&] {
        for (int t : {60503, 50105})
            if (!placed.contains(t) && d.trainText(t, "Posizione1") == QLatin1String("PdS|Roccaverde")) {
                placed.insert(t);
                order << t;
            }
        // Every train placed runs on into the station (there is no movement
        // here): the access is free again.
        if (d.prog->lineConnection->exec("UPDATE generalita_treni SET Posizione2 = '15 0|10' WHERE Posizione1 = "
                                         "'PdS|Roccaverde' AND Posizione2 LIKE '1 %'") > 0)
            d.stati.CdbLibero[1] = true;
        // While one of them is announced, the other is not handed over.
        if (d.stati.AttesaATAccesso[1] >= 0 || d.stati.AttesaIngressoAccesso[1] >= 0) {
            EXPECT_TRUE(d.stati.TrenoAnnunciatoAccesso[1] != d.stati.TrenoInArrivoAccesso[1]);
        }
        return placed.size() == 2;
    });
    EXPECT_TRUE(both) << "placed: " << order.size();
}

// R 4202 starts its run at Roccaverde from track III towards Castelmarzo at
// 07:52 (more than an hour after the start, so the day's initialisation does
// not place it): ten minutes before, it stands on track III (track circuit
// 17), facing west, dwelling until its departure.
TEST(Arrivals, ATrainStartingItsRunHereComesToItsPlatformBeforeItsDeparture) {
    DemoLine d({}, 6, 45);
    const qint64 departure =
        d.prog->lineConnection
            ->scalar("SELECT Effettiva_partenza FROM circolazione WHERE Numero = 4202 AND Stazione = 'Roccaverde'")
            .toLongLong();
    ASSERT_GT(departure, d.prog->OraSimulazione + Arrivals::kPreparazionePartenza);
    ASSERT_TRUE(d.runUntil(4000, [&] { return d.trainText(4202, "Posizione1") == QLatin1String("PdS|Roccaverde"); }));
    EXPECT_GE(d.prog->OraSimulazione, departure - Arrivals::kPreparazionePartenza);
    EXPECT_LE(d.prog->OraSimulazione, departure - Arrivals::kPreparazionePartenza + Arrivals::kGiroPartenze + 1);
    EXPECT_TRUE(d.trainText(4202, "Posizione2").startsWith(QStringLiteral("17 0|")))
        << d.trainText(4202, "Posizione2").toStdString() << " " << d.trainText(4202, "Stato").toStdString();
    const QStringList stato = d.trainText(4202, "Stato").split(' ');
    EXPECT_EQ(stato.value(0), QStringLiteral("20"));
    EXPECT_NEAR(stato.value(1).toInt(), departure - d.prog->OraSimulazione, 2);
    EXPECT_FALSE(d.prog->lineConnection->scalar("SELECT Senso FROM generalita_treni WHERE Numero = 4202").toBool());
    EXPECT_FALSE(d.stati.CdbLibero[17]);

    // Once gone it is back on the line with its actual departure just past,
    // inside the look-ahead window: it is not brought in a second time.
    d.run(60);
    d.prog->lineConnection->exec(
        "UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'D', Stato = '0' WHERE Numero = 4202");
    d.prog->lineConnection->exec(
        "UPDATE circolazione SET Effettiva_partenza = ? WHERE Numero = 4202 AND Stazione = 'Roccaverde'",
        {d.prog->OraSimulazione});
    d.stati.CdbLibero[17] = true;
    d.run(3 * Arrivals::kGiroPartenze);
    EXPECT_EQ(d.trainText(4202, "Posizione1"), QStringLiteral("L"));
    EXPECT_TRUE(d.stati.CdbLibero[17]);
}

// A platform held by another train keeps the starting train away.
TEST(Arrivals, AStartingTrainWaitsForItsPlatformToBeFree) {
    DemoLine d({}, 6, 45);
    d.stati.CdbBloccato[17] = true;  // a route over track III
    d.run(3900);
    EXPECT_EQ(d.trainText(4202, "Posizione1"), QStringLiteral("L"));
    d.stati.CdbBloccato[17] = false;
    ASSERT_TRUE(d.runUntil(60, [&] { return d.trainText(4202, "Posizione1") == QLatin1String("PdS|Roccaverde"); }));
}

// Held long past its departure (trains stood on track III waiting for a
// line that was out), the starting train is no longer lost once it is too
// late to come: a quarter of an hour after its departure it is put on
// another free platform with a departure route towards Castelmarzo and
// leaves after the shortest dwell.
TEST(Arrivals, AStartingTrainHeldFromItsPlatformTakesAnotherOne) {
    DemoLine d({}, 6, 45);
    const qint64 departure =
        d.prog->lineConnection
            ->scalar("SELECT Effettiva_partenza FROM circolazione WHERE Numero = 4202 AND Stazione = 'Roccaverde'")
            .toLongLong();
    d.stati.CdbBloccato[17] = true;  // track III stays held
    ASSERT_TRUE(
        d.runUntil(3 * 3600, [&] { return d.trainText(4202, "Posizione1") == QLatin1String("PdS|Roccaverde"); }));
    EXPECT_GE(d.prog->OraSimulazione, departure + Arrivals::kAltroBinario);
    EXPECT_LE(d.prog->OraSimulazione, departure + Arrivals::kAltroBinario + Arrivals::kGiroPartenze + 1);
    const QString head = d.trainText(4202, "Posizione2").section(' ', 0, 0);
    EXPECT_NE(head, QStringLiteral("17"));
    EXPECT_FALSE(d.stati.CdbLibero[head.toInt()]);
    EXPECT_EQ(d.trainText(4202, "Stato"), QStringLiteral("20 %1").arg(Arrivals::kSostaMinima));
    bool told = false;
    for (const QString& l : d.log)
        told = told || (l.contains(QStringLiteral("Treno 4202 in partenza")) &&
                        l.contains(QStringLiteral("invece che sul binario 3")));
    EXPECT_TRUE(told) << d.log.join('\n').toStdString();
}

// The access track circuit still occupied when the announced train is due
// to enter: the train is delayed and waits at the boundary until it is free.
TEST(Arrivals, AnAnnouncedTrainWaitsWhileTheAccessTrackCircuitIsOccupied) {
    DemoLine d({}, 7, 10);
    int wait = 0;
    const int train = firstTrain(d, 1, &wait);
    ASSERT_GT(train, 0);
    d.run(wait + 180 + 119);  // line entry, announcement, one second before entry
    ASSERT_EQ(d.stati.AttesaIngressoAccesso[1], 0);
    d.stati.CdbLibero[1] = false;  // another train there
    d.run(1);
    EXPECT_EQ(d.trainText(train, "Posizione1"), "L");
    EXPECT_TRUE(d.stati.ATAcceso[1]);
    d.run(30);
    d.stati.CdbLibero[1] = true;
    ASSERT_TRUE(d.runUntil(Arrivals::kAttesaAccessoOccupato + 1,
                           [&] { return d.trainText(train, "Posizione1") == QLatin1String("PdS|Roccaverde"); }));
    EXPECT_FALSE(d.stati.ATAcceso[1]);
}
