// Line-block commands and the panel's blinking ticks, headless: virtual
// time, a recording operator, a fixed seed, on the "Borgo Tino" fixture
// with a desk carrying the TlB and TmRCs levers.
//
// Borgo Tino's accesses: 1 Monte Alto, track S, BAB double line, Borgo
// Tino is Estremo2 (side 2); 2 Piana, track U, BCA single line, Borgo Tino
// is Estremo1 (side 1). Arrows: ID 20 (access 1, "sx"), ID 21 (access 2, "dx").
#include <gtest/gtest.h>

#include "db/Database.h"
#include "common/DeskView.h"
#include "interlocking/InizializzaStati.h"
#include "interlocking/LineBlock.h"
#include "panel/Blinking.h"
#include "panel/PanelTimers.h"
#include "common/PanelView.h"
#include "pictures/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"
#include "time/Timers.h"
#include "util/Operator.h"
#include "util/Random.h"

using namespace orv;

namespace {

const QString kStation = QStringLiteral("Borgo Tino");

// TlB 1, 2 and TmRCs 1, 2 on the desk.
const QString kLevers = QStringLiteral(
    "INSERT INTO banco (ID, Tipo, Sottotipo, Numero, Posizione) VALUES"
    " (101, 'TlB', '1C', 1, '0|0'), (102, 'TlB', '1C', 2, '0|0'),"
    " (103, 'TmRCs', '00C', 1, '0|0'), (104, 'TmRCs', '00C', 2, '0|0');\n");

struct Rig {
    test::FixtureStation f;
    db::ConnectionPtr st, ln;
    VirtualTimerHost host;
    std::unique_ptr<PanelTimers> timers;
    Stati s;
    RecordingOperator op;
    Random random{20240611};
    StationContext station;
    RecordingDeskView desk;
    RecordingPanelView panel;
    QStringList avvisi;
    std::unique_ptr<LineBlock> lb;
    std::unique_ptr<Blinking> blink;
    std::unique_ptr<VerificationCycle> cycle;

    explicit Rig(const QString& stationSql = {}, bool withCycle = false) {
        test::buildTiny(f, test::readText(test::sourcePath(QStringLiteral("tests/fixtures/panel/panel_extra.sql"))) +
                               QLatin1Char('\n') + kLevers + stationSql);
        st = db::Connection::open(f.station);
        ln = db::Connection::open(f.line);
        timers = std::make_unique<PanelTimers>(host, nullptr, nullptr);
        station = test::stationOver(kStation, st, ln, &s, &random);
        InizializzaStatiContext ic;
        ic.station = &station;
        ic.timers = &host;
        ic.tmrIntallDeviatoi = timers->tmrIntallDeviatoi;
        const StatiResult r = InizializzaStati(s, ic);
        if (!r) throw std::runtime_error(r.error.toStdString());

        LineBlockContext lc;
        lc.station = &station;
        lc.deskFolder = pictureFolder(QStringLiteral("/run"), QStringLiteral("\\ImmaginiBanco\\"));
        lc.desk = &desk;
        lc.op = &op;
        lc.timers = &host;
        lc.MostraAvviso = [this](const QString& t, int) { avvisi << t; };
        lb = std::make_unique<LineBlock>(lc);

        BlinkingContext bc;
        bc.station = &station;
        bc.panelFolder = pictureFolder(QStringLiteral("/run"), QStringLiteral("\\ImmaginiQL\\"));
        bc.panel = &panel;
        bc.PSenBA = [this](int a) { lb->PSenBA(a); };
        blink = std::make_unique<Blinking>(bc);
        blink->connect(*timers);

        if (withCycle) {
            VerificationContext vc;
            vc.station = &station;
            vc.panelFolder = bc.panelFolder;
            vc.panel = &panel;
            vc.tmrVerifica = timers->tmrVerifica;
            vc.tmrIntermittenzaLuci = timers->tmrIntermittenzaLuci;
            vc.tmrIntermittenzaSgnB = timers->tmrIntermittenzaSgnB;
            cycle = std::make_unique<VerificationCycle>(vc);
            timers->tmrVerifica->setHandler([this](SimTimer&) { cycle->tick(); });
        }
    }
    ~Rig() {
        Blinking::disconnect(*timers);
        lb.reset();
    }

    // linea column of the section towards a neighbour.
    QString linea(const QString& neighbour, const char* column) const {
        return ln
            ->scalar(QStringLiteral("SELECT \"%1\" FROM linea WHERE Estremo1 = ? OR Estremo2 = ?")
                         .arg(QLatin1String(column)),
                     {neighbour, neighbour})
            .toString();
    }
    void setLinea(const QString& neighbour, const QString& assignments, const db::Params& values) const {
        db::Params p = values;
        p.push_back(neighbour);
        p.push_back(neighbour);
        ln->exec(QStringLiteral("UPDATE linea SET %1 WHERE Estremo1 = ? OR Estremo2 = ?").arg(assignments), p);
    }
    QString lever(int id) const {
        return st->scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id}).toString();
    }
    QString storedEnte(int id) const {
        return st->scalar(QStringLiteral("SELECT Sottotipo_ente FROM enti WHERE ID = ?"), {id}).toString();
    }
    // Every picture file name (no folder) shown on a panel object, in order.
    QStringList panelHistory(int id) const {
        QStringList l;
        for (const auto& [pid, file] : panel.calls)
            if (pid == id) l << file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
        return l;
    }
    QString deskShown(int id) const {
        const QString f = desk.current.value(id);
        return f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
    }
};

const QString kPiana = QStringLiteral("Piana");
const QString kMonteAlto = QStringLiteral("Monte Alto");

}  // namespace

// A route towards Piana writes its direction request as route setting does
// (single track: both request columns) and asks for the direction; the
// next arrow tick grants it and the verification cycle turns the arrow.
TEST(LineBlock, BcaRequestFromARouteIsGrantedAndTheArrowTurns) {
    Rig r({}, /*withCycle=*/true);
    r.setLinea(kPiana, QStringLiteral("\"12_stato_richieste\" = ?, \"21_stato_richieste\" = ?"),
               {QStringLiteral("1_2"), QStringLiteral("1_2")});
    r.s.RichiestaSensoInCorso[2] = true;

    r.host.advance(2000);

    EXPECT_FALSE(r.s.RichiestaSensoInCorso[2]);
    EXPECT_TRUE(r.s.SensoVersoLinea[2]);
    EXPECT_FALSE(r.s.SensoVersoStazione[2]);
    EXPECT_EQ(r.linea(kPiana, "12_senso"), QStringLiteral("1_2"));
    EXPECT_EQ(r.linea(kPiana, "21_senso"), QStringLiteral("1_2"));
    EXPECT_EQ(r.linea(kPiana, "12_stato_richieste"), QStringLiteral("NULL"));
    EXPECT_EQ(r.linea(kPiana, "21_stato_richieste"), QStringLiteral("NULL"));
    // Away from the station: the arrow's own orientation.
    EXPECT_EQ(r.panel.shown(21), QStringLiteral("IGBfdx.gif"));
    EXPECT_EQ(r.storedEnte(21), QStringLiteral("Bfdx"));
    EXPECT_TRUE(r.op.said.empty());

    // The TmRCs lever gives the direction back: right press asks again
    // (already away: nothing pending), left press returns it.
    r.lb->TmRCsMouseDown(104, 2);
    EXPECT_EQ(r.lever(104), QStringLiteral("01dx"));
    EXPECT_FALSE(r.s.RichiestaSensoInCorso[2]);
    r.lb->TmRCsMouseDown(104, 1);
    EXPECT_EQ(r.lever(104), QStringLiteral("00C"));
    EXPECT_EQ(r.deskShown(104), QStringLiteral("TmRCs00C.gif"));
    EXPECT_FALSE(r.s.SensoVersoLinea[2]);
    EXPECT_EQ(r.linea(kPiana, "12_senso"), QStringLiteral("NULL"));
    EXPECT_EQ(r.linea(kPiana, "21_senso"), QStringLiteral("NULL"));
}

// With random acceptance on, the request stays pending, its arrow blinking,
// until one arrow tick in about ten accepts it.
TEST(LineBlock, BcaRequestWithRandomAcceptanceIsGrantedOnlyByChance) {
    Rig r;
    r.setLinea(kPiana, QStringLiteral("Accettazione_casuale = 1"), {});
    r.lb->TmRCsMouseDown(104, 2);  // right press: request the direction
    ASSERT_EQ(r.lever(104), QStringLiteral("01dx"));

    int ticks = 0;
    while (r.s.RichiestaSensoInCorso[2] && ticks < 400) {
        // A request written by the neighbour keeps the arrow blinking.
        r.setLinea(kPiana, QStringLiteral("\"12_stato_richieste\" = ?"), {QStringLiteral("1_2")});
        r.host.advance(500);
        ++ticks;
    }
    ASSERT_FALSE(r.s.RichiestaSensoInCorso[2]) << "never accepted";
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(r.s.SensoVersoLinea[2]);
    EXPECT_EQ(r.linea(kPiana, "12_senso"), QStringLiteral("1_2"));
    const QStringList blinks = r.panelHistory(21);
    EXPECT_TRUE(blinks.contains(QStringLiteral("IGB.gif")));
    EXPECT_TRUE(blinks.contains(QStringLiteral("IGBFdx.gif")));

    // Over many requests about one call in ten accepts.
    int calls = 0;
    for (int i = 0; i < 50; ++i) {
        r.setLinea(kPiana, QStringLiteral("\"12_senso\" = 'NULL', \"12_stato_richieste\" = 'NULL'"), {});
        r.s.SensoVersoLinea[2] = false;
        r.s.RichiestaSensoInCorso[2] = true;
        while (r.s.RichiestaSensoInCorso[2] && calls < 100000) {
            r.lb->PSenBA(2);
            ++calls;
        }
    }
    EXPECT_GT(calls, 50 * 5);
    EXPECT_LT(calls, 50 * 20);
}

TEST(LineBlock, BacAcceptsOnlyTheDirectionAwayFromTheStation) {
    struct Case {
        const char* what;
        int access;
        const char* senso;        // column 8 (station Estremo1) or 14 (Estremo2)
        const char* occupazione;  // column 5
        bool granted;
        bool warned;
    };
    const Case cases[] = {
        {"Estremo2, away", 1, "2_1", "270SV", true, false},
        {"Estremo2, towards", 1, "1_2", "270SV", false, true},
        {"Estremo2, occupied", 1, "2_1", "AC", false, false},
        {"Estremo1, away", 2, "1_2", "270SV", true, false},
        {"Estremo1, no direction", 2, "NULL", "270SV", false, true},
    };
    for (const Case& c : cases) {
        Rig r;
        const QString& other = c.access == 1 ? kMonteAlto : kPiana;
        const char* column = c.access == 1 ? "21_senso" : "12_senso";
        r.setLinea(other,
                   QStringLiteral("Tipo_Blocco = 'BAcc_3aspetti', \"%1\" = ?, \"12_occupazione\" = ?")
                       .arg(QLatin1String(column)),
                   {QLatin1String(c.senso), QLatin1String(c.occupazione)});
        r.s.SensoVersoLinea[c.access] = false;
        r.s.SensoVersoStazione[c.access] = false;
        r.s.RichiestaSensoInCorso[c.access] = true;

        r.lb->PSenBA(c.access);

        EXPECT_EQ(r.s.SensoVersoLinea[c.access], c.granted) << c.what;
        EXPECT_EQ(r.s.RichiestaSensoInCorso[c.access], !c.granted) << c.what;
        EXPECT_EQ(r.op.messages(), c.warned ? QStringList{LineBlock::kAvvisoInversione} : QStringList{}) << c.what;
        EXPECT_EQ(r.linea(other, column), QLatin1String(c.senso)) << c.what;  // BAc writes no column
    }
}

// An operator whose box keeps the event loop, and so the panel's ticks,
// running while it is open.
class NestedLoopOperator : public RecordingOperator {
public:
    std::function<void()> whileOpen;
    void message(const QString& text, Icon icon, const QString& title) override {
        RecordingOperator::message(text, icon, title);
        if (whileOpen) whileOpen();
    }
};

// Borgo Tino at Estremo2 of Monte Alto: the line runs away from it on
// group 21 ("2_1") and a reversal towards it ("1_2") is requested.
TEST(LineBlock, BabReversalNeedsTheControllersConsentAndWarnsOnce) {
    Rig r;
    NestedLoopOperator op;
    op.whileOpen = [&] { r.host.advance(1500); };
    r.lb->context().op = &op;
    r.setLinea(kMonteAlto, QStringLiteral("\"21_senso\" = '2_1', \"21_stato_richieste\" = '1_2'"), {});
    r.s.SensoVersoLinea[1] = true;  // as the cycle reads "2_1" from this end
    r.s.SensoVersoStazione[1] = false;
    r.s.RichiestaSensoInCorso[1] = true;

    r.host.advance(5000);  // ten arrow ticks

    EXPECT_EQ(op.messages(), QStringList{LineBlock::kAvvisoConsenso});
    ASSERT_EQ(op.said.size(), 1u);
    EXPECT_EQ(op.said[0].icon, Operator::Icon::Warning);
    EXPECT_EQ(op.said[0].title, kProductName);
    EXPECT_TRUE(r.s.RichiestaSensoInCorso[1]);
    EXPECT_TRUE(r.s.SensoVersoLinea[1]);
    EXPECT_FALSE(r.s.SensoVersoStazione[1]);
    EXPECT_EQ(r.linea(kMonteAlto, "21_senso"), QStringLiteral("2_1"));
    EXPECT_EQ(r.linea(kMonteAlto, "21_stato_richieste"), QStringLiteral("1_2"));

    // Working the lever is the operator's own command: it is answered
    // again. Turned right it asks nothing (the direction is already away);
    // turned back it asks.
    r.lb->TmRCsMouseDown(103, 2);
    EXPECT_EQ(op.messages().size(), 1);
    r.lb->TmRCsMouseDown(103, 1);
    EXPECT_EQ(op.messages().size(), 2);

    // With the consent the next tick reverses the line towards the station.
    r.setLinea(kMonteAlto, QStringLiteral("Consenso_inversione = 1"), {});
    r.host.advance(500);
    EXPECT_FALSE(r.s.RichiestaSensoInCorso[1]);
    EXPECT_TRUE(r.s.SensoVersoStazione[1]);
    EXPECT_FALSE(r.s.SensoVersoLinea[1]);
    EXPECT_EQ(r.linea(kMonteAlto, "21_senso"), QStringLiteral("1_2"));
    EXPECT_EQ(r.linea(kMonteAlto, "21_stato_richieste"), QStringLiteral("NULL"));
    EXPECT_EQ(op.messages().size(), 2);
}

// The TlB lever frees an occupied block section after five seconds held,
// for the double-line access (group 12 from Estremo2) and the single-line
// one (group 12 from Estremo1, direction cleared too).
TEST(LineBlock, TlbFreesTheSectionOnlyAfterAFiveSecondHold) {
    struct Case {
        int access, leverId;
        QString neighbour;
        const char* occupazione;
        const char* senso;  // cleared on a single line; "" none
    };
    const Case cases[] = {{1, 101, kMonteAlto, "12_occupazione", ""}, {2, 102, kPiana, "12_occupazione", "12_senso"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        Rig r(QStringLiteral("UPDATE banco SET Sottotipo = '0C' WHERE Tipo = 'TlB';"));
        r.s.LineaOccupata[c.access] = true;
        r.setLinea(c.neighbour, QStringLiteral("\"%1\" = 'AC'").arg(QLatin1String(c.occupazione)), {});
        if (*c.senso) r.setLinea(c.neighbour, QStringLiteral("\"%1\" = '1_2'").arg(QLatin1String(c.senso)), {});

        // Seal question answered No: nothing moves, the release neither.
        r.op.yesNo = {false};
        r.lb->TlBMouseDown(c.leverId, 1);
        r.lb->TlBMouseUp(c.leverId, 1);
        ASSERT_EQ(r.op.said.size(), 1u);
        EXPECT_EQ(r.op.said[0].kind, QStringLiteral("ask"));
        EXPECT_EQ(r.op.said[0].text, QStringLiteral("Spiombare levetta TlBca n° %1?").arg(c.access));
        EXPECT_EQ(r.op.said[0].title, QStringLiteral("Spiombamento necessario"));
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("0C"));
        EXPECT_TRUE(r.desk.calls.empty());

        // Yes: unsealed.
        r.op.yesNo = {true};
        r.lb->TlBMouseDown(c.leverId, 1);
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("0Csp"));

        // Held five seconds and let go: the section stays occupied.
        r.lb->TlBMouseDown(c.leverId, 1);
        EXPECT_EQ(r.deskShown(c.leverId), QStringLiteral("TlB0sx.gif"));
        r.host.advance(5000);
        r.lb->TlBMouseUp(c.leverId, 1);
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("0Csp"));
        EXPECT_FALSE(r.lb->tmrTlB()->enabled());
        EXPECT_TRUE(r.s.LineaOccupata[c.access]);
        EXPECT_EQ(r.linea(c.neighbour, c.occupazione), QStringLiteral("AC"));

        // Held through the sixth tick: freed.
        r.lb->TlBMouseDown(c.leverId, 1);
        r.host.advance(6000);
        EXPECT_FALSE(r.s.LineaOccupata[c.access]);
        EXPECT_EQ(r.linea(c.neighbour, c.occupazione), QStringLiteral("270SV"));
        if (*c.senso) {
            EXPECT_EQ(r.linea(c.neighbour, c.senso), QStringLiteral("NULL"));
        }
        EXPECT_FALSE(r.lb->tmrTlB()->enabled());
        EXPECT_TRUE(r.lb->tmrTlB()->tag.isEmpty());
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("0Csp"));

        // Released with the section free, then sealed again.
        r.lb->TlBMouseUp(c.leverId, 1);
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("1Csp"));
        r.lb->TlBMouseDown(c.leverId, 2);
        EXPECT_EQ(r.lever(c.leverId), QStringLiteral("1C"));
        EXPECT_EQ(r.deskShown(c.leverId), QStringLiteral("TlB1C.gif"));
        EXPECT_EQ(r.op.said.size(), 2u);
    }
}

TEST(LineBlock, FailedBlockRefusesTheTmRCsReturn) {
    Rig r(QStringLiteral("UPDATE banco SET Sottotipo = '01dx' WHERE ID = 104;"));
    r.s.BloccoGuasto[2] = true;
    r.s.RichiestaSensoInCorso[2] = false;
    r.lb->TmRCsMouseDown(104, 1);
    EXPECT_EQ(r.avvisi, QStringList{QStringLiteral("Blocco 2 guasto.")});
    EXPECT_EQ(r.lever(104), QStringLiteral("00C"));
    EXPECT_FALSE(r.s.RichiestaSensoInCorso[2]);
}

// A direction request the line cannot grant now stays pending (the arrow
// tick asks again) and the lever says why; a request for a direction that
// is already the station's, or a lever already in place, says so too.
TEST(LineBlock, TmRCsSaysWhyARequestIsNotGranted) {
    struct Case {
        const char* what;
        const char* lineSql;
        const char* stationSql;
        bool alreadyAway;
        int button;
        const char* avviso;
    };
    const Case cases[] = {
        {"line occupied",
         "UPDATE linea SET \"12_occupazione\" = 'AC', \"21_occupazione\" = 'AC' WHERE Estremo2 = 'Piana'", "", false, 2,
         "Richiesta di senso verso Piana non ancora accolta: linea occupata."},
        {"direction already given", "", "", true, 2, "Senso di blocco verso Piana già stabilito: nessuna richiesta."},
        {"lever already turned", "", "UPDATE banco SET Sottotipo = '01dx' WHERE ID = 104", false, 2,
         "Levetta TmRCs 2 già girata a destra."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        if (*c.lineSql) r.ln->exec(QLatin1String(c.lineSql));
        if (*c.stationSql) r.st->exec(QLatin1String(c.stationSql));
        r.s.SensoVersoLinea[2] = c.alreadyAway;
        r.lb->TmRCsMouseDown(104, c.button);
        EXPECT_EQ(r.avvisi, QStringList{QString::fromUtf8(c.avviso)});
    }
}

// ------------------------------------------------------------------ blinking

TEST(Blinking, ShieldsBlinkWhileOnTheListAndKeepTheirLastPicture) {
    Rig r;
    SimTimer* t = r.timers->tmrIntermittenzaScudetti;
    t->tag = QStringLiteral(" 24|sc|N");
    r.host.advance(1000);
    EXPECT_EQ(r.panel.shown(24), QStringLiteral("scB.gif"));
    r.host.advance(1000);
    EXPECT_EQ(r.panel.shown(24), QStringLiteral("scN.gif"));

    t->tag.clear();  // the route reached its destination
    r.host.advance(3000);
    EXPECT_EQ(r.panelHistory(24), (QStringList{QStringLiteral("scB.gif"), QStringLiteral("scN.gif")}));
    EXPECT_EQ(r.storedEnte(24), QStringLiteral("B"));  // a blink never stores a state
}

TEST(Blinking, SignalsBlinkBetweenTheirTwoHalves) {
    Rig r;
    r.timers->tmrIntermittenzaLuci->tag = QStringLiteral(" 9|sgn1dx|Gx|16|16 10|sgn1sx|GxVx|16|16 7|sgn1dx|Vx|16|16");
    r.timers->tmrIntermittenzaSgnB->tag = QStringLiteral(" 26|sgnbassodx");
    r.timers->tmrIntermittenzaSgnB->start();
    r.host.advance(2000);
    EXPECT_EQ(r.panelHistory(9), (QStringList{QStringLiteral("sgn1dx-.gif"), QStringLiteral("sgn1dxG.gif")}));
    EXPECT_EQ(r.panelHistory(10), (QStringList{QStringLiteral("sgn1sxG-.gif"), QStringLiteral("sgn1sx-V.gif")}));
    EXPECT_TRUE(r.panelHistory(7).isEmpty());  // not a blinking aspect of the table
    EXPECT_EQ(r.panelHistory(26),
              (QStringList{QStringLiteral("sgnbassodxOn.gif"), QStringLiteral("sgnbassodxOff.gif")}));
}

TEST(Blinking, FailedTrailableSwitchIndicatorBlinksAllSession) {
    Rig r(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE ID = 25;"));
    EXPECT_EQ(r.timers->tmrIntallDeviatoi->tag.trimmed(), QStringLiteral("25"));
    r.host.advance(650 * 4);
    EXPECT_EQ(r.panelHistory(25), (QStringList{QStringLiteral("IntOn.gif"), QStringLiteral("IntOff.gif"),
                                               QStringLiteral("IntOn.gif"), QStringLiteral("IntOff.gif")}));
}

// Each arrow reads the request column of its own track, as its occupation
// and direction ("21_" for the S track at Estremo1 or another track at
// Estremo2, "12_" otherwise; a single line writes both); a request away
// from the station blinks the arrow's own orientation, one towards it the
// opposite one. When the request is over the arrow shows its own state
// again.
TEST(Blinking, ArrowsBlinkTheRequestedDirectionFromEitherEnd) {
    struct Case {
        const char* what;
        int access, arrowId;
        const char* column;
        const char* request;
        const char* lit;  // "" when the arrow does not blink
    };
    const Case cases[] = {
        {"Estremo1, away", 2, 21, "12_stato_richieste", "1_2", "IGBFdx.gif"},
        {"Estremo1, towards", 2, 21, "12_stato_richieste", "2_1", "IGBFsx.gif"},
        {"Estremo2 track S, away", 1, 20, "12_stato_richieste", "2_1", "IGBFsx.gif"},
        {"Estremo2 track S, towards", 1, 20, "12_stato_richieste", "1_2", "IGBFdx.gif"},
        {"the other track's request", 1, 20, "21_stato_richieste", "2_1", ""},
        {"no request", 2, 21, "12_stato_richieste", "NULL", ""},
    };
    for (const Case& c : cases) {
        Rig r;
        std::vector<int> called;
        r.blink->context().PSenBA = [&](int a) { called.push_back(a); };
        r.setLinea(c.access == 1 ? kMonteAlto : kPiana, QStringLiteral("\"%1\" = ?").arg(QLatin1String(c.column)),
                   {QLatin1String(c.request)});
        r.host.advance(1000);
        const QStringList expected =
            *c.lit ? QStringList{QStringLiteral("IGB.gif"), QLatin1String(c.lit)} : QStringList{};
        EXPECT_EQ(r.panelHistory(c.arrowId), expected) << c.what;
        EXPECT_TRUE(r.panelHistory(c.access == 1 ? 21 : 20).isEmpty()) << c.what;
        EXPECT_EQ(called, (std::vector<int>{1, 2, 1, 2})) << c.what;  // every access, every tick
        if (!*c.lit) continue;
        r.setLinea(c.access == 1 ? kMonteAlto : kPiana, QStringLiteral("\"%1\" = 'NULL'").arg(QLatin1String(c.column)),
                   {});
        r.host.advance(500);
        EXPECT_EQ(r.panelHistory(c.arrowId).value(2),
                  QStringLiteral("IG") + r.storedEnte(c.arrowId) + QStringLiteral(".gif"))
            << c.what;
    }
}
