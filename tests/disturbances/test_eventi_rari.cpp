// The rare disturbances on tmrEventiRari: the chance of one at each expired
// wait, each of the nine with its effect and its ending, what a closing
// station gets back, and a seed that brings the same day again.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "common/Stati.h"
#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "disturbances/EventiRari.h"
#include "session/StationLinks.h"
#include "session/MenuModel.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace orv::test {
namespace {

// One telephone message as the rig's RiceviComunicazione hook records it: caller, text and message
// type. The defaulted == lets a test compare whole vectors of calls at once.
struct Call {
    QString chiamante, testo, tipo;
    bool operator==(const Call&) const = default;
};
// Prints the three fields separated by " | ", so a failed comparison of calls shows readable text.
std::ostream& operator<<(std::ostream& o, const Call& c) {
    return o << c.chiamante.toStdString() << " | " << c.testo.toStdString() << " | " << c.tipo.toStdString();
}

// Borgo Tino of the tiny fixture: access 1 towards Monte Alto (BAB), access
// 2 towards Piana (BCA, or another block type given to the rig). Train 2103
// stops at Piana at 27000-27060 and comes on to Borgo Tino; a few field
// objects carry wear values.
struct EventsRig {
    // Builds the station and line databases on disk; their files live in f.dir, which the library
    // and the line connection both use.
    FixtureStation f;
    db::ConnectionPtr st, ln;
    VirtualTimerHost timers;
    SimTimer* tmr = nullptr;
    // Shared by the library and the station context, so a single seed fixes every draw made in a
    // test.
    Random random;
    corvel::cmdl1 lib;
    Stati s;
    StationContext station;
    MenuModel menus = MenuModel::mainMenu();
    StationLinks links{menus};
    std::int32_t now = 25000;
    // Read through the ProbabilitaGuasti hook at each tick, so a test can change it after the rig
    // is built.
    int probabilita = 100;
    // Every message and notice the disturbances send, in order, for the tests to compare.
    std::vector<Call> calls;
    QStringList notices;
    // Counts how many times the telefonoRipristinato hook has run.
    int telephoneBack = 0;
    std::unique_ptr<EventiRari> ev;

    explicit EventsRig(std::uint64_t seed = 7, const QString& piana = QStringLiteral("BCA_3aspetti"), bool db = true)
        : random(seed) {
        // Adds four field objects with wear values 0.5, 0.9025, NULL and 1, which the wear test
        // checks. The second statement gives the line to Piana the block type under test.
        buildTiny(f,
                  QStringLiteral("INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Stato_manutenzione) VALUES "
                                 "(20, 'IGsx', 'S', 12, 0.5), (21, 'cdbO', 'L', 12, 0.9025), "
                                 "(22, 'sgn2dx', 'R', 12, NULL), (24, 'cdbO', 'L', 14, 1);"),
                  QStringLiteral("UPDATE linea SET Tipo_Blocco = '%1' WHERE Estremo2 = 'Piana';").arg(piana));
        st = db::Connection::open(f.station);
        // The library is given the station file and the fixture folder before it connects to the
        // station and line databases.
        lib.DB_stazione = f.station;
        lib.App_path = f.dir.path();
        lib.Connetti_DBstazione_DLL();
        lib.Imposta_proprieta_pds();
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = QStringLiteral("Borgo Tino");
        // The library draws from the rig's generator, so its choices repeat with the seed too.
        lib.setRandom(&random);
        ln = db::Connection::open(f.dir.filePath(QStringLiteral("Tiny_linea.sqlite")));
        // Train 2103's general data; its schedule comes in the next statement.
        ln->exec(
            QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, \"IF\", Causa_ritardo, "
                           "Lunghezza, Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso) "
                           "VALUES (2103, 'R', 'FS', '--', 50, 0, 100, 'B', 'L', 'S', '0', 1)"));
        // The actual times equal the timetable, so any delay a disturbance adds shows directly as
        // a change in Effettivo_arrivo at Borgo Tino.
        ln->exec(
            QStringLiteral("INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, "
                           "Effettivo_arrivo, Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario, "
                           "Operazioni) VALUES (2103, 'Piana', 27000, 27060, 27000, 27060, 60, 0, '1', ''),"
                           "(2103, 'Borgo Tino', 27600, 27660, 27600, 27660, 60, 0, '1', '')"));
        // All four tables hold accesses 1 and 2, all false: no line is occupied, no block has
        // failed and neither access faces the line.
        for (Table<bool>* t : {&s.LineaOccupata, &s.BloccoGuasto, &s.BloccoTelefonico, &s.SensoVersoLinea})
            t->redim(2, false);
        s.AccessoPdsAdiacente.redim(2);
        s.AccessoPdsAdiacente[1] = QStringLiteral("Monte Alto");
        s.AccessoPdsAdiacente[2] = QStringLiteral("Piana");
        // Each tick of this timer is 50 s of simulated time, which is why the day test moves now
        // on by 50 per tick. The tag "0 1" means kind 0, so nothing is in progress, with one tick
        // of wait left.
        tmr = timers.createTimer(QStringLiteral("tmrEventiRari"), 50000);
        tmr->tag = QStringLiteral("0 1");
        // Without the databases the disturbances work on the tables alone.
        station = stationOver(QStringLiteral("Borgo Tino"), db ? st : nullptr, db ? ln : nullptr, &s, &random,
                              [this] { return now; });
        // Hooks through which EventiRari reaches the station, the library, the menus, the timer
        // and the test's recorders. The library is left out when the rig has no databases.
        EventiRariContext c;
        c.station = &station;
        if (db) c.lib = &lib;
        c.links = &links;
        c.tmrEventiRari = tmr;
        c.ProbabilitaGuasti = [this] { return probabilita; };
        // Each notice must be one that stays up (duration 0); any other duration fails the test
        // where it happens.
        c.MostraAvviso = [this](const QString& t, int durata) {
            EXPECT_EQ(durata, 0);
            notices << t;
        };
        c.RiceviComunicazione = [this](const QString& a, const QString& b, const QString& t) {
            calls.push_back({a, b, t});
        };
        c.telefonoRipristinato = [this] { ++telephoneBack; };
        ev = std::make_unique<EventiRari>(std::move(c));
    }
    // The disturbance in progress runs out at the next tick.
    void endNow() {
        // Only the countdown field is rewritten. The kind and any further fields, such as the
        // access, stay as the disturbance left them.
        QStringList f = tmr->tag.split(QLatin1Char(' '));
        f[1] = QStringLiteral("1");
        tmr->tag = f.join(QLatin1Char(' '));
        ev->tick();
    }
    // Returns a NULL wear value as 0.0, so a NULL check has to query the column directly.
    double stato(int id) const {
        return st->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id}).toDouble();
    }
    std::int32_t atBorgo(int train) const {
        return static_cast<std::int32_t>(
            ln->scalar(QStringLiteral("SELECT Effettivo_arrivo FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                       {train, QStringLiteral("Borgo Tino")})
                .toLongLong());
    }
    // The tag holds space-separated fields: kind first, then countdown, and for a block failure
    // the access.
    int kind() const { return tmr->tag.section(QLatin1Char(' '), 0, 0).toInt(); }
    int countdown() const { return tmr->tag.section(QLatin1Char(' '), 1, 1).toInt(); }
};

// N is the "one in N" chance at each expired wait. Lower session probabilities give much larger N,
// and 0 gives 1000000015, so in practice nothing ever starts.
TEST(EventiRari, ChanceFollowsTheSessionProbability) {
    EXPECT_EQ(EventiRari::N(100), 15);
    EXPECT_EQ(EventiRari::N(50), 16);
    EXPECT_EQ(EventiRari::N(20), 79);
    EXPECT_EQ(EventiRari::N(10), 744);
    EXPECT_EQ(EventiRari::N(0), 1000000015);
}

// Over many expired waits the share that brings a disturbance is 1 in N
// times the share of the kinds that happen here: without line data every
// kind but 0 and 6 (no access with the direction off the line) starts.
// The tolerance is five binomial standard deviations.
TEST(EventiRari, DisturbancesComeOnceInNDrawsOverManyDraws) {
    struct Case {
        int probabilita;
        int n;
    };
    for (const Case c : {Case{100, 15}, Case{50, 16}, Case{20, 79}, Case{10, 744}, Case{0, 1000000015}}) {
        EventsRig r(20261213, QStringLiteral("BCA_3aspetti"), false);
        // Both accesses face the line, so no access is left for the kind that needs one facing
        // away from it.
        for (int a = 1; a <= 2; ++a) r.s.SensoVersoLinea[a] = true;
        r.probabilita = c.probabilita;
        constexpr int draws = 300000;
        for (int i = 0; i < draws; ++i) {
            // Resetting the tag makes every tick an expired wait with nothing in progress; the
            // records still add up across the loop.
            r.tmr->tag = QStringLiteral("0 1");
            r.ev->tick();
        }
        // For N = 15: p ≈ 0.0533, mean ≈ 16000, sd ≈ 123, tolerance ≈ 616. For N = 1000000015 the
        // mean is about 0.0003, so the floor of 0.5 demands exactly zero records.
        const double p = 0.8 / c.n;
        const double mean = draws * p;
        const double sd = std::sqrt(draws * p * (1 - p));
        const auto got = static_cast<double>(r.ev->records().size());
        EXPECT_NEAR(got, mean, std::max(5 * sd, 0.5)) << "probabilita " << c.probabilita;
    }
}

TEST(EventiRari, WaitingCountsDownAndAnExpiredWaitDrawsAgain) {
    EventsRig r;
    r.probabilita = 0;
    // The trailing space survives the countdown, from "0 3 " to "0 2 ".
    r.tmr->tag = QStringLiteral("0 3 ");
    r.ev->tick();
    EXPECT_EQ(r.tmr->tag, QStringLiteral("0 2 "));
    // A wait drawn as 0 expires at the next tick: a new wait of 0 to 9 ticks.
    std::set<int> waits;
    // With probability 0 no disturbance starts. 500 draws of a uniform 0 to 9 wait all but surely
    // meet each value, and the fixed seed makes the outcome repeat.
    for (int i = 0; i < 500; ++i) {
        r.tmr->tag = QStringLiteral("0 0 ");
        r.ev->tick();
        EXPECT_EQ(r.kind(), 0);
        waits.insert(r.countdown());
    }
    EXPECT_EQ(waits, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(r.ev->records().empty());
}

// What one block type should give: whether a telephone block is set up, the notice at the failure
// and the message at the repair.
struct BlockCase {
    const char* piana;  // Tipo_Blocco of the line to Piana
    bool telefonico;
    const char* avviso;
    const char* fine;
};

TEST(EventiRari, BlockFailureByBlockTypeAndItsRepair) {
    // BEM and BAc types switch to a telephone block; BCA and BAB types fall back on the emergency
    // devices.
    const BlockCase cases[] = {
        {"BEM", true, "Blocco 2 guasto. Istituito blocco telefonico. Avvisata squadra operai.",
         "Dispisitivo di blocco 2 riparato. Circolazione riattivata senza Blocco Telefonico."},
        {"BAc_x", true, "Blocco 2 guasto. Istituito blocco telefonico. Avvisata squadra operai.",
         "Dispisitivo di blocco 2 riparato. Circolazione riattivata senza Blocco Telefonico."},
        {"BCA_3aspetti", false,
         "Blocco 2 guasto. Utilizzare dispositivi di emergenza per gestire la circolazione. Avvisata squadra operai.",
         "Dispisitivo di blocco 2 riparato."},
        {"BAB_4aspetti", false,
         "Blocco 2 guasto. Utilizzare dispositivi di emergenza per gestire la circolazione. Avvisata squadra operai.",
         "Dispisitivo di blocco 2 riparato."},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.piana);
        EventsRig r(7, QString::fromLatin1(c.piana));
        ASSERT_TRUE(r.ev->launch(EventiRari::kBlocco, 2));
        EXPECT_EQ(r.kind(), 1);
        EXPECT_EQ(r.tmr->tag.section(QLatin1Char(' '), 2), QStringLiteral("2"));
        // 36 to 143 ticks of 50 s, that is 30 minutes to just under two hours.
        EXPECT_GE(r.countdown(), 36);
        EXPECT_LE(r.countdown(), 143);
        EXPECT_TRUE(r.s.BloccoGuasto[2]);
        EXPECT_EQ(r.s.BloccoTelefonico[2], c.telefonico);
        EXPECT_FALSE(r.s.BloccoGuasto[1]);
        EXPECT_EQ(r.notices, QStringList{QString::fromUtf8(c.avviso)});
        r.endNow();
        EXPECT_FALSE(r.s.BloccoGuasto[2]);
        EXPECT_FALSE(r.s.BloccoTelefonico[2]);
        // The repair is announced as a call from the central controller, not as a notice.
        EXPECT_EQ(r.calls, (std::vector<Call>{{"Dirigente centrale", QString::fromUtf8(c.fine), "Informazione"}}));
        EXPECT_EQ(r.kind(), 0);
        ASSERT_EQ(r.ev->records().size(), 1u);
        EXPECT_EQ(r.ev->records()[0].accesso, 2);
        // The record's fine is filled in when the disturbance ends.
        EXPECT_NE(r.ev->records()[0].fine, 0);
    }
    // Any other block: no flag, no notice, and no repair to announce.
    EventsRig r(7, QStringLiteral("XYZ"));
    // An unknown block type still counts as launched, but it changes nothing and sends no message.
    ASSERT_TRUE(r.ev->launch(EventiRari::kBlocco, 2));
    EXPECT_FALSE(r.s.BloccoGuasto[2]);
    EXPECT_TRUE(r.notices.isEmpty());
    r.endNow();
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventiRari, SupplyFailureDrawnWithCountdownZeroEndsAtTheNextTick) {
    EventsRig r;
    ASSERT_TRUE(r.ev->launch(EventiRari::k48V));
    EXPECT_GE(r.countdown(), 0);
    // 0 to 11 ticks, so the supply can come back as early as the very next tick.
    EXPECT_LE(r.countdown(), 11);
    EXPECT_TRUE(r.s.Mancanza48V);
    EXPECT_FALSE(r.s.Alimentazione48VRipristinata);
    EXPECT_TRUE(r.s.AccensioneInCorso);  // the desk was on
    EXPECT_EQ(r.notices, QStringList{"Allarme Alimentazione: mancanza Corrente Continua a 48 V."});
    // Kind 2 with countdown 0 makes the tick that follows end the supply failure.
    r.tmr->tag = QStringLiteral("2 0 ");
    r.ev->tick();
    EXPECT_FALSE(r.s.Mancanza48V);
    EXPECT_TRUE(r.s.Alimentazione48VRipristinata);
    EXPECT_EQ(r.notices.last(), QStringLiteral("Corrente Continua a 48 V ristabilita."));
    EXPECT_EQ(r.kind(), 0);
}

TEST(EventiRari, DataLinkAndTelephoneBreakdownsTakeTheirMenuAwaySayingWhy) {
    struct Case {
        int tipo;
        const char* menu;
        const char* inizio;
        const char* fine;
    };
    for (const Case c :
         {Case{EventiRari::kDati, "mnuSI", "Connessione telefonica dati temporaneamente non disponibile causa guasto.",
               "Connessione telefonica dati ristabilita."},
          Case{EventiRari::kTelefono, "mnuTelefono", "Guasto all'apparato telefonico di stazione.",
               "Guasto all'apparato telefonico di stazione risolto."}}) {
        EventsRig r;
        const QString menu = QString::fromLatin1(c.menu);
        ASSERT_TRUE(r.ev->launch(c.tipo));
        // 12 to 35 ticks, that is 10 minutes to just over 29 minutes.
        EXPECT_GE(r.countdown(), 12);
        EXPECT_LE(r.countdown(), 35);
        const bool data = c.tipo == EventiRari::kDati;
        // Each breakdown takes away only its own link; the other one keeps working.
        EXPECT_FALSE(data ? r.links.dataLinkWorking() : r.links.telephoneWorking());
        EXPECT_TRUE(data ? r.links.telephoneWorking() : r.links.dataLinkWorking());
        EXPECT_FALSE(r.menus.enabled(menu));
        // The menu item carries a reason while it is disabled, and the reason is cleared when the
        // item comes back.
        EXPECT_FALSE(r.menus.item(menu).disabledReason.isEmpty());
        EXPECT_EQ(r.notices, QStringList{QString::fromUtf8(c.inizio)});
        EXPECT_EQ(r.telephoneBack, 0);
        r.endNow();
        EXPECT_TRUE(r.links.dataLinkWorking() && r.links.telephoneWorking());
        EXPECT_TRUE(r.menus.enabled(menu));
        EXPECT_TRUE(r.menus.item(menu).disabledReason.isEmpty());
        EXPECT_EQ(r.notices.last(), QString::fromUtf8(c.fine));
        // The telephone shows what came in while it was out of order.
        EXPECT_EQ(r.telephoneBack, c.tipo == EventiRari::kTelefono ? 1 : 0);
    }
}

TEST(EventiRari, ControllerReportsATrainThatStopsHereOnly) {
    EventsRig r;
    // With now at 23000 the window runs from 19400 to 26600.
    r.now = 23000;  // only 2101 (stops) within the hour either side
    ASSERT_TRUE(r.ev->launch(EventiRari::kDirigente));
    EXPECT_EQ(r.calls, (std::vector<Call>{{"Dirigente Centrale", "A Borgo Tino treno R 2101 di FS licenziato dal DM.",
                                           "Informazione"}}));
    // The chosen train is stored in the record's parameters under "treno".
    EXPECT_EQ(r.ev->records().back().parametri.value(QStringLiteral("treno")).toInt(), 2101);
    r.endNow();
    EXPECT_EQ(r.calls.size(), 1u);  // no ending message
    r.calls.clear();
    // A train that only passes is not reported, and the launch still succeeds.
    r.now = 33000;  // only 50101, which passes without stopping
    ASSERT_TRUE(r.ev->launch(EventiRari::kDirigente));
    EXPECT_TRUE(r.calls.empty());
    r.now = 60000;  // no train at all
    ASSERT_TRUE(r.ev->launch(EventiRari::kDirigente));
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventiRari, WorksOnTheLineAnnounceTheirDurationInQuarterHours) {
    std::map<int, int> minutesByCountdown;
    const QRegularExpression minutes(QStringLiteral("circa (\\d+) minuti\\.$"));
    EventsRig r;
    // Each launch replaces the works in progress, so 1000 launches sample the countdown range.
    for (int i = 0; i < 1000; ++i) {
        r.calls.clear();
        ASSERT_TRUE(r.ev->launch(EventiRari::kLavori, 1));
        ASSERT_FALSE(r.calls.empty());
        const auto m = minutes.match(r.calls.back().testo);
        ASSERT_TRUE(m.hasMatch()) << r.calls.back();
        // Keeps the last minutes seen for each countdown; a countdown always maps to the same
        // minutes.
        minutesByCountdown[r.countdown()] = m.captured(1).toInt();
    }
    ASSERT_TRUE(minutesByCountdown.count(36));
    ASSERT_TRUE(minutesByCountdown.count(107));
    EXPECT_EQ(minutesByCountdown[36], 30);
    // 107 ticks are 5350 s, which is 89 minutes, rounded down to the quarter hour: 75. Likewise 36
    // ticks are exactly 30 minutes.
    EXPECT_EQ(minutesByCountdown[107], 75);
    for (const auto& [conto, m] : minutesByCountdown) {
        EXPECT_GE(conto, 36);
        EXPECT_LE(conto, 107);
        EXPECT_EQ(m % 15, 0);
        // Together with the next line, the announced minutes are the length rounded down to a
        // multiple of 15.
        EXPECT_LE(m, conto * 50 / 60);
        EXPECT_GT(m, conto * 50 / 60 - 15);
    }
}

TEST(EventiRari, WorksOnlyOnAnAutomaticBlockLineAndTheirEnd) {
    EventsRig r;
    // Access 2 (axle counters): nothing happens.
    QString why;
    // A refused launch gives its reason through the third argument and leaves the tag at kind 0.
    EXPECT_FALSE(r.ev->launch(EventiRari::kLavori, 2, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.kind(), 0);
    // Access 1 (automatic block): the works office calls at both ends.
    ASSERT_TRUE(r.ev->launch(EventiRari::kLavori, 1));
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].chiamante, QStringLiteral("Dirigente Tronco Lavori"));
    EXPECT_EQ(r.calls[0].tipo, QStringLiteral("Informazione"));
    EXPECT_TRUE(r.calls[0].testo.startsWith(
        QStringLiteral("Disporre fuori servizio al binario di linea tra le stazioni di Monte Alto e Borgo Tino sul "
                       "binario disposto normalmente per le partenze da Borgo Tino (scudetto n° 1). Durata prevista "
                       "interruzione: circa ")))
        << r.calls[0];
    r.endNow();
    ASSERT_EQ(r.calls.size(), 2u);
    // The ending comes as a second call, now of type "Riparazione/manutenzione".
    EXPECT_EQ(r.calls[1], (Call{"Dirigente Tronco Lavori",
                                "Rimuovere fuori servizio al binario di linea tra le stazioni di Monte Alto e Borgo "
                                "Tino sul binario che giunge a Borgo Tino dalla direzione indicata dallo scudetto n° "
                                "1. Lavori conclusi.",
                                "Riparazione/manutenzione"}));
    // Every access with the direction towards the line: no works at all.
    r.s.SensoVersoLinea[1] = r.s.SensoVersoLinea[2] = true;
    // With no access given and both accesses facing the line, no access is left to pick.
    EXPECT_FALSE(r.ev->launch(EventiRari::kLavori));
}

TEST(EventiRari, NeighbourRefusesTrainsUntilItSaysOtherwise) {
    EventsRig r;
    ASSERT_TRUE(r.ev->launch(EventiRari::kInibizione, 2));
    // 18 to 53 ticks, that is 15 to about 44 minutes.
    EXPECT_GE(r.countdown(), 18);
    EXPECT_LE(r.countdown(), 53);
    EXPECT_EQ(r.calls,
              (std::vector<Call>{{"CS Piana", "Causa guasto tecnico divieto invio treni a Piana fino a nuovo ordine.",
                                  "Inibizione invio treni"}}));
    r.endNow();
    EXPECT_EQ(r.calls.back(), (Call{"CS Piana", "Inviare liberamente treni.", "Inibizione invio treni"}));
}

TEST(EventiRari, DisturbanceNearANeighbourDelaysItsTrainsWithinTheHour) {
    EventsRig r;
    // 27000 lies within the hour after 26000, so 2103 is delayed.
    r.now = 26000;  // 2103 reaches Piana at 27000
    const std::int32_t before = r.atBorgo(2103);
    ASSERT_TRUE(r.ev->launch(EventiRari::kPerturbazione, 2));
    EXPECT_EQ(r.notices, QStringList{"Perturbazione di esercizio nei pressi della stazione di Piana."});
    // Each delayed train is kept as a map in the record's "ritardi" list, with its delay under
    // "secondi".
    const QVariantList ritardi = r.ev->records().back().parametri.value(QStringLiteral("ritardi")).toList();
    ASSERT_EQ(ritardi.size(), 1);
    const int secondi = ritardi[0].toMap().value(QStringLiteral("secondi")).toInt();
    EXPECT_GE(secondi, 1200);
    EXPECT_LT(secondi, 1200 + 7200);
    // The whole delay is added to the arrival at Borgo Tino, further down the line.
    EXPECT_EQ(r.atBorgo(2103), before + secondi);
    // Trains beyond the hour are left alone; the notice comes all the same.
    EventsRig late;
    // 27000 is 7000 s after 20000, beyond the hour, so the arrival keeps its timetable value of
    // 27600.
    late.now = 20000;
    ASSERT_TRUE(late.ev->launch(EventiRari::kPerturbazione, 2));
    EXPECT_EQ(late.atBorgo(2103), 27600);
    EXPECT_EQ(late.notices.size(), 1);
}

TEST(EventiRari, FasterWearTakesOneTwentiethOfEveryObject) {
    EventsRig r;
    ASSERT_TRUE(r.ev->launch(EventiRari::kUsura));
    // Each value is multiplied by 0.95: 0.5 becomes 0.475, 1 becomes 0.95, and NULL stays NULL.
    EXPECT_DOUBLE_EQ(r.stato(20), 0.475);
    EXPECT_DOUBLE_EQ(r.stato(21), 0.8574);  // 0.857375, four decimals
    EXPECT_DOUBLE_EQ(r.stato(24), 0.95);
    EXPECT_TRUE(r.st->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = 22")).isNull());
    EXPECT_TRUE(r.notices.isEmpty());
    // The wear ends without a notice or a message.
    r.endNow();
    EXPECT_TRUE(r.notices.isEmpty());
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventiRari, ClosingTheStationGivesBackWhatTheDisturbanceTook) {
    struct Case {
        int tipo;
        int accesso;
    };
    // Covers a block failure on access 2 and the three breakdowns that take no access.
    for (const Case c : {Case{EventiRari::kBlocco, 2}, Case{EventiRari::k48V, 0}, Case{EventiRari::kDati, 0},
                         Case{EventiRari::kTelefono, 0}}) {
        EventsRig r;
        ASSERT_TRUE(r.ev->launch(c.tipo, c.accesso));
        const size_t calls = r.calls.size();
        const int notices = static_cast<int>(r.notices.size());
        // Every flag and menu is checked after closing, whichever kind was running.
        r.ev->restoreOnClose();
        EXPECT_FALSE(r.s.BloccoGuasto[2]);
        EXPECT_FALSE(r.s.Mancanza48V);
        EXPECT_TRUE(r.s.Alimentazione48VRipristinata);
        EXPECT_TRUE(r.menus.enabled(QStringLiteral("mnuSI")));
        EXPECT_TRUE(r.menus.enabled(QStringLiteral("mnuTelefono")));
        EXPECT_TRUE(r.menus.item(QStringLiteral("mnuSI")).disabledReason.isEmpty());
        // Silently: the ending's message and notice do not come.
        EXPECT_EQ(r.calls.size(), calls);
        EXPECT_EQ(r.notices.size(), notices);
        // The last record is marked as interrupted, and no kind is left in progress.
        EXPECT_TRUE(r.ev->records().back().interrotto);
        EXPECT_EQ(r.ev->tipoInCorso(), 0);
    }
}

TEST(EventiRari, AForcedKindIsCheckedAndEndsTheOneInProgress) {
    EventsRig r;
    QString why;
    // Refused in turn: kinds 0 and 10 are out of range, access 3 does not exist, and the supply
    // failure takes no access.
    EXPECT_FALSE(r.ev->launch(0, 0, &why));
    EXPECT_FALSE(r.ev->launch(10, 0, &why));
    EXPECT_FALSE(r.ev->launch(EventiRari::kBlocco, 3, &why));
    EXPECT_FALSE(r.ev->launch(EventiRari::k48V, 1, &why));
    // A refused launch leaves no record.
    EXPECT_TRUE(r.ev->records().empty());
    ASSERT_TRUE(r.ev->launch(EventiRari::kDati));
    // Launching while the data link is down ends that breakdown first, so both appear in the
    // records.
    ASSERT_TRUE(r.ev->launch(EventiRari::kTelefono));
    // The data link came back before the telephone broke.
    EXPECT_TRUE(r.menus.enabled(QStringLiteral("mnuSI")));
    EXPECT_FALSE(r.menus.enabled(QStringLiteral("mnuTelefono")));
    EXPECT_EQ(r.ev->tipoInCorso(), EventiRari::kTelefono);
    ASSERT_EQ(r.ev->records().size(), 2u);
    EXPECT_NE(r.ev->records()[0].fine, 0);
}

// The same seed brings the same disturbances on the same ticks.
TEST(EventiRari, AFixedSeedRepeatsTheDisturbances) {
    auto day = [](std::uint64_t seed) {
        EventsRig r(seed);
        std::vector<std::tuple<int, int, int, std::int32_t>> seen;
        // 1700 ticks of 50 s are 85000 s, close to a day. now moves on with each tick so the
        // recorded start times differ.
        for (int i = 0; i < 1700; ++i) {  // a day of 50-second ticks
            r.now += 50;
            r.ev->tick();
        }
        // The comparison covers kind, access, length in ticks and start time of every disturbance.
        for (const auto& d : r.ev->records()) seen.emplace_back(d.tipo, d.accesso, d.durataTick, d.inizio);
        return seen;
    };
    const auto a = day(3);
    EXPECT_GT(a.size(), 3u);
    EXPECT_EQ(a, day(3));
    // A different seed has to give a different day, so the match with seed 3 is not a coincidence.
    EXPECT_NE(a, day(4));
}

}  // namespace
}  // namespace orv::test
