// Route automation on a copy of the demo station Roccaverde: the names it
// builds, the blinking proposal, the refusal by a click, the exclusion
// commands and the report of a route the station lacks.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "station/DeskWiring.h"
#include "interlocking/InizializzaStati.h"
#include "automation/AutIt.h"
#include "station/StationSimulation.h"
#include "session/MainProgram.h"
#include "session/TrafficCommands.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;

TEST(AutItNames, RomanNumeralsOfPlatformTracks) {
    const char* const roman[] = {"I",  "II",  "III",  "IV",  "V",  "VI",  "VII",  "VIII",  "IX",  "X",
                                 "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX", "XX"};
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(AutIt::numeroRomano(QString::number(n)), QLatin1String(roman[n - 1])) << n;

    struct Case {
        const char* track;
        const char* expected;
    };
    const Case cases[] = {
        // every suffix comes off
        {"4A", "IV"},
        {"4B", "IV"},
        {"4C", "IV"},
        {"4D", "IV"},
        {"4E", "IV"},
        {"4T", "IV"},
        {"4NO", "IV"},
        {"4SU", "IV"},
        {"4OV", "IV"},
        {"4ES", "IV"},
        {"4Tr", "IV"},
        {"4SUD", "IV"},
        {"4EST", "IV"},
        {"4NORD", "IV"},
        {"4OVEST", "IV"},
        {"13", "XIII"},
        {"13B", "XIII"},
        {"40", "XL"},
        {"49", "XLIX"},
        {"58", "LVIII"},
        {"90", "XC"},
        {"99", "XCIX"},
        // suffixes are matched with their letter case; what is left must be a track number
        {"4tr", ""},
        {"A", ""},
        {"", ""},
        {"0", ""},
        {"100", ""},
        {"IV", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutIt::numeroRomano(QLatin1String(c.track)), QLatin1String(c.expected)) << c.track;

    EXPECT_EQ(AutIt::dueCifre(1), "01");
    EXPECT_EQ(AutIt::dueCifre(12), "12");
    EXPECT_EQ(AutIt::withoutTrain("|2345@01-I|700@03-02|2345@I-03", "2345"), "|700@03-02");
    EXPECT_EQ(AutIt::withoutTrain("|2345|2345|88", "2345"), "|88");
}

namespace {

// The demo station opened (no timetable initialisation: the raw timetable
// already says where each train stops), its state tables built with their
// route timers, and the automation over them.
struct Demo {
    QTemporaryDir dir;  // the station's copy and the session's own Log.txt
    test::TestSession ts{11, QDateTime(QDate(2026, 1, 5), QTime(7, 0, 0)), dir.path(), test::SessionBuild::ProgramOnly};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram* prog = &ts.prog;
    Stati stati;
    std::unique_ptr<AutIt> aut;

    Demo() {
        const QDir run(QStringLiteral(ORVANTA_DATA_DB_DIR));
        for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
            QFile::copy(run.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)));
        prog->openStationFile(dir.filePath("Roccaverde.sqlite"));
        EXPECT_EQ(prog->state(), SessionState::Opened);
        InizializzaStatiContext ic;
        ic.station = &ts.stationContext();
        ic.timers = &timers;
        const StatiResult r = InizializzaStati(stati, ic);
        EXPECT_TRUE(r) << r.error.toStdString();
        aut = std::make_unique<AutIt>(*prog, stati);
        prog->tmrAutIt()->setHandler([this](SimTimer&) { aut->tick(); });
        prog->OraSimulazione = prog->library().MkTime(7, 0, 0, 5, 1, 2026);
    }
    ~Demo() { prog->tmrAutIt()->setHandler({}); }

    // Route automation on (panel 4 double-click).
    void activate() {
        prog->panelDoubleClicked(4);
        ASSERT_TRUE(prog->tmrAutIt()->enabled());
    }
    QString request(const QString& train, QString event, int access) {
        aut->RichiestaAutIt(train, event, access);
        return event;
    }
    void tick() { timers.advance(500); }
    QString panel4() const { return prog->panel(4).text; }
    // Route timers running with the tag of a request.
    QStringList startedRoutes() const {
        QStringList out;
        for (int i = 0; i <= stati.tmrRegItin.ubound(); ++i)
            if (stati.tmrRegItin[i] && stati.tmrRegItin[i]->enabled()) out << stati.tmrRegItin[i]->tag;
        return out;
    }
    void setLine(const QString& sql, const db::Params& p) { prog->lineConnection->exec(sql, p); }
};

int logCount(const Demo& d, const QString& text) {
    QFile f(d.dir.filePath(QStringLiteral("Log.txt")));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return QString::fromUtf8(f.readAll()).count(text);
}

}  // namespace

TEST(AutItDemo, RouteNamesForArrivalsTransitsAndDepartures) {
    Demo d;
    // Trains standing at a platform for their departure: head track circuit first.
    d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
              {"PdS|Roccaverde", "18 0|60", "20 40 12", 6301});
    d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
              {"PdS|Roccaverde", "17 20|80", "20 40 6", 4200});
    d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
              {"PdS|Roccaverde", "16|8 0|10", "20 40 5", 2100});

    struct Case {
        const char* train;
        const char* event;
        int access;
        const char* eventAfter;
        const char* route;
    };
    const Case cases[] = {
        {"2101", "Arrivo", 1, "Arrivo", "01-I"},        // eastbound regional to track 1
        {"2100", "Arrivo", 3, "Arrivo", "03-II"},       // westbound regional from Valderio
        {"8801", "Arrivo", 1, "Arrivo", "01-IV"},       // timetabled to track "4A"
        {"701", "Arrivo", 1, "Transito", "01-03"},      // IC passing eastbound
        {"700", "Arrivo", 3, "Transito", "03-02"},      // IC passing westbound, out on the D track
        {"6301", "Partenza", 0, "Partenza", "IV-03"},   // local leaving track IV for Valderio
        {"4200", "Partenza", 0, "Partenza", "III-02"},  // short working back to Castelmarzo
        {"2100", "Partenza", 0, "Partenza", "II-02"},   // head on 16, reached by 01-II and 03-II
    };
    for (const Case& c : cases) {
        d.prog->ListaAttesaAutIt.clear();
        EXPECT_EQ(d.request(QLatin1String(c.train), QLatin1String(c.event), c.access), QLatin1String(c.eventAfter))
            << c.train;
        const QString queued = QStringLiteral("|%1@%2").arg(QLatin1String(c.train), QLatin1String(c.route));
        EXPECT_EQ(d.prog->ListaAttesaAutIt, queued) << c.train << " " << c.event;
    }
    EXPECT_TRUE(d.aut->trainsReported().isEmpty());

    // An excluded train queues nothing.
    d.prog->ListaAttesaAutIt.clear();
    d.prog->EsclusioniAutIt = "|2101";
    d.request("2101", "Arrivo", 1);
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.isEmpty());
}

// LOC 6300 from Valderio ends on track IV (track circuit 18). While that
// track is held (say by 6301 waiting to leave for Valderio, which cannot go
// until 6300 is off the single line) the train is sent to another free
// track, a platform before the freight loop; with every track held the
// planned route stays.
TEST(AutItDemo, AnArrivalWhoseTrackIsHeldGoesToAnotherFreeTrack) {
    Demo d;
    struct Case {
        std::vector<int> occupied, locked;
        const char* route;
    };
    const Case cases[] = {
        {{}, {}, "03-IV"},
        {{18}, {}, "03-I"},
        {{18, 15}, {16}, "03-III"},
        {{15, 16, 17}, {18}, "03-V"},  // no platform free: the freight loop
        {{15, 16, 17, 18, 19}, {}, "03-IV"},
    };
    for (const Case& c : cases) {
        for (int cdb : {13, 15, 16, 17, 18, 19}) {
            d.stati.CdbLibero[cdb] = true;
            d.stati.CdbBloccato[cdb] = false;
        }
        for (int cdb : c.occupied) d.stati.CdbLibero[cdb] = false;
        for (int cdb : c.locked) d.stati.CdbBloccato[cdb] = true;
        d.prog->ListaAttesaAutIt.clear();
        EXPECT_EQ(d.request("6300", "Arrivo", 3), "Arrivo");
        EXPECT_EQ(d.prog->ListaAttesaAutIt, QStringLiteral("|6300@") + QLatin1String(c.route)) << c.route;
    }
    // TEC 60500 (450 m) fits no other track than V (560 m): it waits for
    // its own, rather than stand across the switches beyond a short one.
    for (int cdb : {13, 15, 16, 17, 18, 19}) {
        d.stati.CdbLibero[cdb] = true;
        d.stati.CdbBloccato[cdb] = false;
    }
    d.stati.CdbLibero[19] = false;
    d.prog->ListaAttesaAutIt.clear();
    d.request("60500", "Arrivo", 3);
    EXPECT_EQ(d.prog->ListaAttesaAutIt, QStringLiteral("|60500@03-V"));

    // R 2100 from Valderio goes on to Castelmarzo: without a free platform
    // it may wait on V and leave from there.
    d.stati.CdbLibero[19] = true;
    for (int cdb : {15, 16, 17, 18}) d.stati.CdbLibero[cdb] = false;
    d.prog->ListaAttesaAutIt.clear();
    d.request("2100", "Arrivo", 3);
    EXPECT_EQ(d.prog->ListaAttesaAutIt, QStringLiteral("|2100@03-V"));
    for (int cdb : {15, 16, 17, 18}) d.stati.CdbLibero[cdb] = true;
    d.prog->ListaAttesaAutIt = QStringLiteral("|60500@03-V");

    // A newer request for a train replaces its older one: the route first
    // asked for would otherwise be set after the train had gone elsewhere.
    d.request("6300", "Arrivo", 3);
    d.stati.CdbLibero[18] = false;
    d.request("6300", "Arrivo", 3);
    EXPECT_EQ(d.prog->ListaAttesaAutIt, QStringLiteral("|60500@03-V|6300@03-I"));
}

// A train the automation takes onto another track than the one the
// passengers were told gets a track change as the DM's command makes it,
// when its route starts: the export names the new track, the notice line
// and the announcement say so. Its own track, or the track a change
// already gave it, changes nothing.
TEST(AutItDemo, AnotherTrackChosenIsATrackChange) {
    struct Case {
        std::vector<int> occupied;
        const char* changedBefore;  // AutAsModificheBin before
        const char* route;
        const char* changedAfter;
        const char* said;  // the announcement, "" none
    };
    const Case cases[] = {
        {{}, "", "03-IV", "", ""},
        {{18}, "", "03-I", "|6300@1", "6300 Cambio binario 1 4"},
        {{18, 15}, "|6300@1", "03-II", "|6300@1|6300@2", "6300 Cambio binario 2 1"},
        {{18}, "|6300@1", "03-I", "|6300@1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        Demo d;
        d.activate();
        QStringList said;
        d.prog->traffic().VerificaAs = [] { return true; };
        d.prog->traffic().AutAsSintesiVocale = [&](std::int32_t n, const QString& k, const QString& a,
                                                   const QString& b) {
            said << QStringLiteral("%1 %2 %3 %4").arg(n).arg(k, a, b);
        };
        d.prog->library().AutAsModificheBin = QLatin1String(c.changedBefore);
        for (int cdb : c.occupied) d.stati.CdbLibero[cdb] = false;
        d.request("6300", "Arrivo", 3);
        for (int i = 0; i < 20 && d.startedRoutes().isEmpty(); ++i) d.tick();
        ASSERT_EQ(d.startedRoutes(), QStringList{QStringLiteral("I  ") + QLatin1String(c.route)});
        EXPECT_EQ(d.prog->library().AutAsModificheBin, QLatin1String(c.changedAfter));
        EXPECT_EQ(said.join(QLatin1Char('/')), QLatin1String(c.said));
        if (*c.said) {
            EXPECT_EQ(
                d.prog->panel(2).text,
                QStringLiteral("Indicazione per file di outoput per SSI modificata: treno 6300 assegnato al binario ") +
                    QLatin1String(c.changedAfter).right(1));
        }
    }
}

// A departure route is proposed and started only for a train standing
// ready behind its signal: a queued departure whose train is not there
// (gone to the line, facing the other signal, on another track) is
// dropped, also when its proposal is about to start.
TEST(AutItDemo, ADepartureRouteIsOnlyForATrainStandingBehindItsSignal) {
    struct Case {
        const char* posizione1;
        const char* posizione2;
        const char* stato;
        bool proposed;
    };
    const Case cases[] = {
        {"PdS|Roccaverde", "19 4|176", "10 -1 8", true},
        {"PdS|Roccaverde", "19 4|176", "22 40 8", true},
        {"L", "D", "0", false},
        {"PdS|Roccaverde", "19 4|176", "10 -1 13", false},  // facing Valderio
        {"PdS|Roccaverde", "18 0|60", "10 -1 7", false},    // on track IV
        {"PdS|Roccaverde", "19 4|176", "0", false},         // moving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.posizione2) + " " + c.stato);
        Demo d;
        d.activate();
        d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
                  {QLatin1String(c.posizione1), QLatin1String(c.posizione2), QLatin1String(c.stato), 60500});
        d.prog->ListaAttesaAutIt = QStringLiteral("|60500@V-02");
        d.tick();
        EXPECT_EQ(d.prog->tmrAutIt()->tag, c.proposed ? QStringLiteral("15|60500|V-02") : QString());
        EXPECT_EQ(d.prog->ListaAttesaAutIt, c.proposed ? QStringLiteral("|60500@V-02") : QString());
        if (!c.proposed) continue;
        // The train goes while its proposal blinks: nothing is started.
        d.setLine("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'D', Stato = '0' WHERE Numero = ?",
                  {60500});
        for (int i = 0; i < 20; ++i) d.tick();
        EXPECT_TRUE(d.startedRoutes().isEmpty()) << d.startedRoutes().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(d.prog->tmrAutIt()->tag.isEmpty());
        EXPECT_TRUE(d.prog->ListaAttesaAutIt.isEmpty());
    }
}

TEST(AutItDemo, AProposalBlinksForFifteenTicksThenTheRouteIsRequested) {
    Demo d;
    d.activate();
    d.request("2101", "Arrivo", 1);

    d.tick();
    EXPECT_EQ(d.prog->tmrAutIt()->tag, "15|2101|01-I");
    EXPECT_EQ(d.panel4(), "01-I");
    EXPECT_EQ(d.prog->panel(4).tooltip, "Automazione Itinerari (Individuato itinerario 01-I per il treno 2101)");

    for (int c = 14; c >= 0; --c) {
        d.tick();
        EXPECT_EQ(d.prog->tmrAutIt()->tag, QStringLiteral("%1|2101|01-I").arg(c));
        EXPECT_EQ(d.panel4(), c % 2 == 0 ? "01-I" : "Aut-It") << c;
        EXPECT_TRUE(d.startedRoutes().isEmpty()) << "started before the end of the proposal";
    }

    d.tick();
    EXPECT_EQ(d.startedRoutes(), QStringList{"I  01-I"});
    EXPECT_TRUE(d.prog->tmrAutIt()->tag.isEmpty());
    EXPECT_EQ(d.panel4(), "Aut-It");
    EXPECT_EQ(d.prog->panel(4).tooltip, "Automazione Itinerari (attivata)");
    for (int i = 0; i <= d.stati.tmrRegItin.ubound(); ++i)
        if (d.stati.tmrRegItin[i] && d.stati.tmrRegItin[i]->enabled()) {
            EXPECT_GE(d.stati.tmrRegItin[i]->interval(), 500);
            EXPECT_LE(d.stati.tmrRegItin[i]->interval(), 1000);
        }

    // The route is being set: the queued proposal is dropped, nothing blinks again.
    d.tick();
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.isEmpty());
    EXPECT_TRUE(d.prog->tmrAutIt()->tag.isEmpty());
}

TEST(AutItDemo, ARefusedProposalExcludesTheTrainUntilTheExclusionIsLifted) {
    Demo d;
    d.activate();
    d.request("2101", "Arrivo", 1);
    d.tick();
    d.tick();
    ASSERT_EQ(d.prog->tmrAutIt()->tag, "14|2101|01-I");

    d.prog->panelClicked(4);
    EXPECT_EQ(d.prog->EsclusioniAutIt, "|2101");
    EXPECT_TRUE(d.aut->TrenoEsclusoAutIt("2101"));
    for (int i = 0; i < 40; ++i) d.tick();
    EXPECT_TRUE(d.prog->tmrAutIt()->tag.isEmpty()) << "a refused train was proposed again";
    EXPECT_EQ(d.panel4(), "Aut-It");
    EXPECT_TRUE(d.startedRoutes().isEmpty());
    d.request("2101", "Arrivo", 1);  // announced again: still nothing new
    EXPECT_EQ(d.prog->ListaAttesaAutIt, "|2101@01-I");

    // "Togli esclusione": the train is proposed again at the next tick.
    d.op.inputs.push_back(QStringLiteral("2101"));
    d.prog->menuCommand("mnuAutomazioniItTogliesclusione");
    EXPECT_TRUE(d.prog->EsclusioniAutIt.isEmpty());
    EXPECT_EQ(d.prog->panel(2).text, "Riattivata automazione registrazione itinerari per il treno 2101.");
    d.tick();
    EXPECT_EQ(d.prog->tmrAutIt()->tag, "15|2101|01-I");
}

TEST(AutItDemo, ExclusionCommands) {
    Demo d;
    d.activate();
    const QString refusal = "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno.";
    struct Step {
        const char* command;
        std::optional<QString> answer;
        const char* list;    // EsclusioniAutIt afterwards
        const char* notice;  // panel 2 afterwards, or nullptr for the refusal
    };
    const Step steps[] = {
        {"mnuAutomazioniItEscludiTreno", QStringLiteral("2345"), "|2345",
         "Treno 2345 escluso dalla formazione automatica degli itinerari."},
        {"mnuAutomazioniItEscludiTreno", QStringLiteral("2345"), "|2345|2345",
         "Treno 2345 escluso dalla formazione automatica degli itinerari."},
        {"mnuAutomazioniItEscludiTreno", QStringLiteral("701"), "|2345|2345|701",
         "Treno 701 escluso dalla formazione automatica degli itinerari."},
        {"mnuAutomazioniItEscludiTreno", std::nullopt, "|2345|2345|701", nullptr},
        {"mnuAutomazioniItEscludiTreno", QStringLiteral("treno"), "|2345|2345|701", nullptr},
        {"mnuAutomazioniItTogliesclusione", QStringLiteral("2345"), "|701",
         "Riattivata automazione registrazione itinerari per il treno 2345."},
        {"mnuAutomazioniItTogliesclusione", std::nullopt, "|701", nullptr},
    };
    for (const Step& s : steps) {
        d.op.said.clear();
        d.prog->MostraAvviso(QString());
        d.op.inputs.push_back(s.answer);
        d.prog->menuCommand(QLatin1String(s.command));
        EXPECT_EQ(d.prog->EsclusioniAutIt, QLatin1String(s.list)) << s.command;
        if (s.notice) {
            EXPECT_EQ(d.prog->panel(2).text, QLatin1String(s.notice));
            EXPECT_TRUE(d.op.messages().isEmpty());
        } else {
            EXPECT_EQ(d.op.messages(), QStringList{refusal});
            EXPECT_TRUE(d.prog->panel(2).text.isEmpty());
        }
    }
    EXPECT_TRUE(d.aut->TrenoEsclusoAutIt("701"));
    EXPECT_FALSE(d.aut->TrenoEsclusoAutIt("2345"));
}

TEST(AutItDemo, ARouteTheStationLacksIsReportedOncePerTrain) {
    Demo d;
    d.activate();
    // Track VII does not exist at Roccaverde; 4201 ends its run here, so it
    // has no way out for a departure.
    d.setLine("UPDATE circolazione SET Binario = ? WHERE Numero = ? AND Stazione = ?", {"7", 2103, "Roccaverde"});
    d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
              {"PdS|Roccaverde", "17 20|80", "20 40 6", 4201});
    const QString missing = "Automazione itinerari: l'itinerario 01-VII per il treno 2103 non esiste nel PdS.";
    const QString noExit = "Automazione itinerari: il treno 4201 non ha un accesso di uscita dopo Roccaverde.";
    const int logBefore = logCount(d, missing);

    for (int i = 0; i < 3; ++i) {
        d.request("2103", "Arrivo", 1);
        d.request("4201", "Partenza", 0);
        d.tick();
    }
    EXPECT_EQ(logCount(d, missing) - logBefore, 1);
    EXPECT_EQ(d.aut->trainsReported(), (QSet<QString>{"2103", "4201"}));
    EXPECT_EQ(d.prog->panel(2).text, noExit);
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.isEmpty());
    EXPECT_TRUE(d.prog->tmrAutIt()->tag.isEmpty());

    // The rest goes on: the next train is proposed as usual.
    d.request("2101", "Arrivo", 1);
    d.tick();
    EXPECT_EQ(d.prog->tmrAutIt()->tag, "15|2101|01-I");
}

TEST(AutItDemo, ADepartureThirtySecondsAheadIsQueuedOnce) {
    Demo d;
    d.activate();
    const std::int32_t now = d.prog->OraSimulazione;
    d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
              {"PdS|Roccaverde", "18 0|60", "22 40 12", 6301});
    d.setLine("UPDATE circolazione SET Orario_partenza = ? WHERE Numero = ? AND Stazione = ?",
              {now + 32, 6301, "Roccaverde"});

    // Two ticks per simulated second; the departure is due 30 s after the third second.
    QStringList lists;
    for (int second = 0; second < 5; ++second) {
        d.tick();
        d.tick();
        lists << d.prog->ListaAttesaAutIt;
        d.prog->OraSimulazione += 1;
    }
    EXPECT_EQ(lists, (QStringList{"", "", "|6301@IV-03", "|6301@IV-03", "|6301@IV-03"}));
    EXPECT_TRUE(d.prog->tmrAutIt()->tag.endsWith("|6301|IV-03")) << d.prog->tmrAutIt()->tag.toStdString();
}

// The station's logic as a session loads it (state tables, panel timers,
// desk with its route timers): an announced train's route is proposed,
// started and then set by the desk without any press.
TEST(AutItDemo, TheAutomaticRouteIsSetByTheDesk) {
    QTemporaryDir dir;
    const QDir run(QStringLiteral(ORVANTA_DATA_DB_DIR));
    for (const char* f : {"Roccaverde.sqlite", "Linea_Demo.sqlite"})
        QFile::copy(run.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f)));
    test::TestSession ts{5, QDateTime(QDate(2026, 1, 5), QTime(7, 0, 0)), QStringLiteral(ORVANTA_RUN_DIR),
                         test::SessionBuild::ProgramOnly};
    VirtualTimerHost& timers = ts.timers;
    MainProgram& prog = ts.prog;
    prog.openStationFile(dir.filePath("Roccaverde.sqlite"));
    ASSERT_EQ(prog.state(), SessionState::Opened);
    {
        StationSimulation sim;
        QString why;
        ASSERT_TRUE(sim.load(prog, timers, &why)) << why.toStdString();
        ASSERT_NE(sim.autIt(), nullptr);
        sim.startCycle(nullptr, nullptr);
        DeskLogic desk(deskEnvironmentFor(sim, prog, nullptr, nullptr), timers);
        connectDeskToCycle(desk, sim);
        prog.panelDoubleClicked(4);  // automation on

        QString event = "Arrivo";
        sim.autIt()->RichiestaAutIt("2101", event, 1);
        Stati& s = *sim.stati();
        auto routeTag = [&] {
            for (int i = 0; i <= s.tmrRegItin.ubound(); ++i)
                if (s.tmrRegItin[i] && s.tmrRegItin[i]->tag.contains(" 01-I")) return s.tmrRegItin[i]->tag;
            return QString();
        };
        ASSERT_TRUE(timers.advanceUntil(
            20000, [&] { return !routeTag().isEmpty(); }, 100));
        EXPECT_EQ(prog.panel(4).text, "Aut-It");
        EXPECT_TRUE(timers.advanceUntil(
            120000, [&] { return routeTag().startsWith("Q 01-I"); }, 250))
            << routeTag().toStdString() << " / " << prog.panel(2).text.toStdString();
        EXPECT_TRUE(s.CdbBloccato[15]) << "the platform track of 01-I is not locked";
        EXPECT_TRUE(prog.ListaAttesaAutIt.isEmpty());
        sim.stop();
    }
    prog.closeStation();
}

// Trains that stand at a red signal with no route coming are asked for
// again: a goods train on track V (no platform, so no dwell and no request
// before its departure) and an arrival whose proposal was lost.
TEST(AutItDemo, TrainsWaitingAtARedSignalWithoutARouteAreAskedForAgain) {
    Demo d;
    d.activate();
    const std::int32_t now = d.prog->OraSimulazione;
    auto place = [&](int n, const char* pos2, const char* stato) {
        d.setLine("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ? WHERE Numero = ?",
                  {"PdS|Roccaverde", pos2, stato, n});
    };
    place(60500, "19 4|176", "10 -1 8");
    d.setLine("UPDATE circolazione SET Orario_partenza = ? WHERE Numero = ? AND Stazione = ?",
              {now - 60, 60500, "Roccaverde"});
    place(2101, "1 500|0", "10 120 1");
    // Departure still far ahead: nothing to ask yet.
    place(2100, "16 0|10", "10 -1 5");
    d.setLine("UPDATE circolazione SET Orario_partenza = ? WHERE Numero = ? AND Stazione = ?",
              {now + 600, 2100, "Roccaverde"});

    d.tick();
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.contains("|60500@V-02")) << d.prog->ListaAttesaAutIt.toStdString();
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.contains("|2101@01-I")) << d.prog->ListaAttesaAutIt.toStdString();
    EXPECT_FALSE(d.prog->ListaAttesaAutIt.contains("2100@"));
    // Asked once: the following ticks of the same minute add nothing.
    for (int i = 0; i < 10; ++i) {
        d.tick();
        d.prog->OraSimulazione += 1;
    }
    EXPECT_EQ(d.prog->ListaAttesaAutIt.count("60500@"), 1);
    EXPECT_EQ(d.prog->ListaAttesaAutIt.count("2101@"), 1);

    // Track I taken meanwhile: at the next look 2101's route is chosen again
    // and the train goes to another free track instead of waiting for ever.
    for (int cdb : {6, 15}) d.stati.CdbLibero[cdb] = false;
    for (int i = 0; i < AutIt::kWaitingCheckSeconds + 2; ++i) {
        d.prog->OraSimulazione += 1;
        d.aut->tick();
    }
    EXPECT_TRUE(d.prog->ListaAttesaAutIt.contains("|2101@01-II")) << d.prog->ListaAttesaAutIt.toStdString();
    EXPECT_EQ(d.prog->ListaAttesaAutIt.count("2101@"), 1);
}

namespace {

// Train t stands in the station with its head on track circuit `cdb`.
void standIn(Demo& d, int train, int cdb) {
    d.setLine(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Roccaverde', Posizione2 = ?, Stato = '10 60' "
                       "WHERE Numero = ?"),
        {QStringLiteral("%1 0|0").arg(cdb), train});
    d.stati.CdbLibero[cdb] = false;
}

}  // namespace

// The single line to Valderio (access 3): the station takes a train over it
// only onto a track free now, never while a route onto that line is being
// set, and a route onto the line waits while a train is committed to come.
TEST(AutItDemo, TheSingleLineIsGivenOnlyWhenEveryTrainCanStillFinish) {
    Demo d;
    d.activate();
    // TC 90201 (550 m) fits only track V; R 2100 (110 m) every track.
    EXPECT_TRUE(d.aut->accettaArrivo(3, "90201"));
    EXPECT_TRUE(d.aut->accettaArrivo(1, "60505")) << "the double line is not this check's business";

    // TEC 60505 waits on V for the line to Valderio: 90201 would stand at the
    // home signal holding the line for ever.
    standIn(d, 60505, 19);
    EXPECT_FALSE(d.aut->accettaArrivo(3, "90201"));
    EXPECT_TRUE(d.aut->accettaArrivo(3, "2100"));
    // Every platform held by trains for Valderio as well: nothing is taken.
    standIn(d, 2111, 15);
    standIn(d, 705, 17);
    standIn(d, 6307, 18);
    standIn(d, 2113, 16);
    EXPECT_FALSE(d.aut->accettaArrivo(3, "2100"));

    // V free again, but a departure route onto the line is being set.
    for (int n : {60505, 2111, 705, 6307, 2113})
        d.setLine(QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Posizione2 = 'S' WHERE Numero = ?"),
                  {n});
    for (int cdb : {15, 16, 17, 18, 19}) d.stati.CdbLibero[cdb] = true;
    EXPECT_TRUE(d.aut->accettaArrivo(3, "90201"));
    SimTimer* timer = nullptr;
    for (int i = d.stati.tmrRegItin.ubound(); i >= d.stati.tmrRegItin.lbound(); --i)
        if (d.stati.tmrRegItin[i]) timer = d.stati.tmrRegItin[i];
    ASSERT_NE(timer, nullptr);
    timer->tag = QStringLiteral("L IV-03");
    EXPECT_FALSE(d.aut->accettaArrivo(3, "90201"));
    timer->tag.clear();
    d.stati.SensoVersoLinea[3] = true;
    EXPECT_FALSE(d.aut->accettaArrivo(3, "90201")) << "the line is set for a departure";
    d.stati.SensoVersoLinea[3] = false;
}

TEST(AutItDemo, ARouteOntoTheSingleLineOrItsLastTrackWaitsForTheTrainComingIn) {
    Demo d;
    d.activate();
    EXPECT_TRUE(d.aut->lineaDisponibile(3));
    EXPECT_TRUE(d.aut->avvioSicuro("2111", "I-03"));
    EXPECT_TRUE(d.aut->avvioSicuro("60505", "01-V"));

    struct Case {
        const char* what;
        int verifica, annuncio;  // AttesaVerificaAccesso, AttesaATAccesso of access 3
        bool lineFree;
    };
    const Case cases[] = {
        {"a train due in ten minutes", 600, -1, true},
        {"the line is being set for a train", 5, -1, false},
        {"a train past the line-entry point", 900, 120, false},
    };
    for (const Case& c : cases) {
        d.stati.AttesaVerificaAccesso[3] = c.verifica;
        d.stati.AttesaATAccesso[3] = c.annuncio;
        d.stati.TrenoInArrivoAccesso[3] = QStringLiteral("90201");
        d.stati.TrenoAnnunciatoAccesso[3] = QStringLiteral("90201");
        EXPECT_EQ(d.aut->lineaDisponibile(3), c.lineFree) << c.what;
        EXPECT_EQ(d.aut->avvioSicuro("2111", "I-03"), c.lineFree) << c.what;
        EXPECT_EQ(d.aut->avvioSicuro("701", "01-03"), c.lineFree) << c.what << " (a transit)";
        // TEC 60505 for Valderio would take V, the one track 90201 fits.
        EXPECT_EQ(d.aut->avvioSicuro("60505", "01-V"), c.lineFree) << c.what;
        // So would LOC 6309 put on IV (260 m) for its run to Valderio, were
        // 90201 short enough for IV: with the long train, IV is no loss.
        EXPECT_TRUE(d.aut->binarioSicuro("6309", 18)) << c.what;
        EXPECT_EQ(d.aut->binarioSicuro("60505", 19), c.lineFree) << c.what;
        // Short workings that end here, and arrivals off the line, never wait for it.
        EXPECT_TRUE(d.aut->avvioSicuro("4201", "01-III")) << c.what;
        EXPECT_TRUE(d.aut->avvioSicuro("90201", "03-V")) << c.what;
    }
    // With R 2100 coming in instead, other tracks are left for it, unless
    // trains for Valderio already hold them.
    d.stati.TrenoAnnunciatoAccesso[3] = QStringLiteral("2100");
    EXPECT_TRUE(d.aut->avvioSicuro("60505", "01-V"));
    EXPECT_TRUE(d.aut->binarioSicuro("6309", 18));
    standIn(d, 2111, 15);
    standIn(d, 705, 17);
    standIn(d, 2113, 16);
    EXPECT_TRUE(d.aut->binarioSicuro("6309", 18)) << "V is left";
    standIn(d, 60505, 19);
    EXPECT_FALSE(d.aut->binarioSicuro("6309", 18)) << "IV is the last track";
}

// IC 708 passes through from Valderio towards Castelmarzo. With its way
// through not clear (a route across the crossover at the west end), it is
// taken onto its track to wait, and gives the single line back; a train
// passing the other way keeps its through route until a train stands on it.
TEST(AutItDemo, ATrainOffTheSingleLineWhoseWayThroughIsHeldWaitsOnItsTrack) {
    Demo d;
    EXPECT_EQ(d.request("708", "Arrivo", 3), "Transito");
    EXPECT_EQ(d.prog->ListaAttesaAutIt, "|708@03-02");
    d.stati.CdbBloccato[3] = true;
    d.request("708", "Arrivo", 3);
    EXPECT_EQ(d.prog->ListaAttesaAutIt, "|708@03-II");
    d.prog->ListaAttesaAutIt.clear();
    EXPECT_EQ(d.request("709", "Arrivo", 1), "Transito");
    EXPECT_EQ(d.prog->ListaAttesaAutIt, "|709@01-03");
}
