// The route keypad of the demo station's keypad variant (no route buttons):
// the display and its keys, the three commands (set a route, cancel it,
// move a switch) and the refusals, as the station's logic wires it.
#include <gtest/gtest.h>

#include "DeskRig.h"
#include "interlocking/Tabulatore.h"

using namespace orv;
using orv::test::DeskRig;

namespace {

const char* kKeypadStation = "Roccaverde_Tabulatore.sqlite";

void type(Tabulatore& k, const QStringList& keys) {
    for (const QString& key : keys) k.premi(key);
}
QStringList keys(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); }

bool anyRouteTimerBusy(Stati& s) {
    for (int i = s.tmrRegItin.lbound(); i <= s.tmrRegItin.ubound(); ++i)
        if (s.tmrRegItin[i] && (!s.tmrRegItin[i]->tag.isEmpty() || s.tmrRegItin[i]->enabled())) return true;
    return false;
}

}  // namespace

TEST(Keypad, TheKeysBuildTheDisplayAndCEDeletesTheLastOne) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    Tabulatore* k = r.sim.keypad();
    ASSERT_TRUE(k);
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"It 0 3 1 2", "It0312"}, {"D 1 2 C/N CE", "D12"}, {"D 1 2 A/R CE CE", "D1"}, {"It CE", ""},
        {"dIt 0 1 CE", "dIt0"},   {"dIt CE", ""},          {"It 0 CE CE", ""},        {"CE", ""},
        {"It 3 1 2 C", "It312"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        while (!k->display().isEmpty()) k->premi(QStringLiteral("CE"));
        type(*k, keys(c.keys));
        EXPECT_EQ(k->display(), QString::fromLatin1(c.display));
    }
    // Five characters and C: nothing is requested, the display stays as typed.
    EXPECT_FALSE(anyRouteTimerBusy(r.s()));
    EXPECT_TRUE(r.notice().contains(QStringLiteral("incompleto")));
}

TEST(Keypad, KeyCodesOfTheKeyboard) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    const struct {
        int code;
        const char* caption;
    } cases[] = {{107, "It"},  {73, "dIt"},  {109, "dIt"}, {68, "D"}, {96, "0"}, {105, "9"},
                 {106, "A/R"}, {111, "C/N"}, {110, "CE"},  {43, "C"}, {65, ""},  {48, ""}};
    for (const auto& c : cases) EXPECT_EQ(k.PressioneTasti(c.code), QString::fromLatin1(c.caption)) << c.code;
}

// It 01 09 C sets route 01-I (points 1 and 9); dIt 01 C/N C cancels it by
// force; D 05 A/R C and D 05 C/N C move switch 5 over and back.
TEST(Keypad, SetsCancelsARouteAndMovesASwitch) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    Stati& s = r.s();
    EXPECT_TRUE(r.prog.links().keypadMode());
    EXPECT_TRUE(r.prog.menus().visible(QStringLiteral("mnuVisualizzaTabulatore")));
    EXPECT_FALSE(r.prog.menus().visible(QStringLiteral("mnuVisualizzaBancoDiManovra")));

    type(k, keys("It 0 1 0 9 C"));
    EXPECT_EQ(k.esito(), QStringLiteral("itinerario 01-I richiesto"));
    EXPECT_TRUE(k.display().isEmpty());
    ASSERT_TRUE(r.timers.advanceUntil(
        60000, [&] { return r.tagOf(QStringLiteral("01-I")).startsWith(QLatin1String("Q ")); }, 50))
        << r.tagOf(QStringLiteral("01-I")).toStdString();
    EXPECT_EQ(s.AspettoSgn[1], QStringLiteral("G"));
    for (int c : {3, 4, 6, 15}) EXPECT_TRUE(s.CdbBloccato[c]);
    EXPECT_TRUE(s.PuntoOrigineBloccato[1]);

    type(k, keys("dIt 0 1 C/N C"));
    EXPECT_EQ(k.esito(), QStringLiteral("distruzione dell'itinerario 01-I richiesta"));
    EXPECT_TRUE(s.DistruzioneAbilitata);
    r.timers.advance(1000);
    for (int c : {3, 4, 6, 15}) EXPECT_FALSE(s.CdbBloccato[c]);
    EXPECT_FALSE(s.PuntoOrigineBloccato[1]);
    EXPECT_EQ(s.AspettoSgn[1], QStringLiteral("R"));
    EXPECT_FALSE(s.DistruzioneAbilitata);  // the keypad's forced cancellation is over
    EXPECT_TRUE(r.tagOf(QStringLiteral("01-I")).isEmpty());

    type(k, keys("D 0 5 A/R C"));
    EXPECT_EQ(k.esito(), QStringLiteral("deviatoio 5 comandato rovescio"));
    EXPECT_TRUE(s.DevComandoRovescio[5]);
    EXPECT_TRUE(s.DevBloccato[5]);
    ASSERT_TRUE(r.timers.advanceUntil(
        40000, [&] { return s.DevRovescio[5]; }, 100));
    EXPECT_EQ(r.st().scalar(QStringLiteral("SELECT Posizione FROM deviatoi WHERE Numero = 5")).toInt(), 0);
    EXPECT_TRUE(s.DevBloccato[5]);  // the keypad holds it
}

// A switch the keypad has locked stays where it was put: the single-switch
// command refuses it, saying what frees it; destroying a route over it
// (01-III wants it normal and waits for it) frees it, and then it moves.
TEST(Keypad, ASwitchTheKeypadLockedIsNotMovedAgain) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    Stati& s = r.s();
    type(k, keys("D 0 5 A/R C"));
    ASSERT_TRUE(r.timers.advanceUntil(
        40000, [&] { return s.DevRovescio[5]; }, 100));
    ASSERT_TRUE(s.DevBloccato[5]);
    type(k, keys("D 0 5 C/N C"));
    EXPECT_TRUE(k.esito().startsWith(QLatin1String("rifiutato: ")));
    EXPECT_TRUE(r.notice().contains(QStringLiteral("deviatoio 5 non manovrato, è bloccato dal comando precedente")))
        << r.notice().toStdString();
    EXPECT_FALSE(s.DevComandoNormale[5]);
    r.timers.advance(20000);
    EXPECT_TRUE(s.DevRovescio[5]);

    type(k, keys("It 0 1 1 1 C"));  // 01-III
    r.timers.advance(10000);
    EXPECT_TRUE(r.tagOf(QStringLiteral("01-III")).startsWith(QLatin1String("E ")))
        << r.tagOf(QStringLiteral("01-III")).toStdString();
    EXPECT_EQ(r.notice(), QStringLiteral("Itinerario 01-III in attesa: deviatoio 5 bloccato in posizione rovescia."));
    type(k, keys("dIt 0 1 C/N C"));
    r.timers.advance(1000);
    EXPECT_TRUE(r.tagOf(QStringLiteral("01-III")).isEmpty());
    EXPECT_FALSE(s.DevBloccato[5]);
    type(k, keys("D 0 5 C/N C"));
    EXPECT_EQ(k.esito(), QStringLiteral("deviatoio 5 comandato normale"));
    ASSERT_TRUE(r.timers.advanceUntil(
        40000, [&] { return s.DevNormale[5]; }, 100));
}

// A route typed onto a way that is not free is refused at its first step,
// with the reason, as a held desk button would be: nothing of it stays
// locked or asked of the line, and once the way is free it can be typed
// again.
TEST(Keypad, ARouteOntoAWayNotFreeIsRefusedWithTheReason) {
    struct Case {
        const char* keys;
        const char* route;
        std::function<void(DeskRig&)> take, free;
        const char* says;
    };
    const Case cases[] = {
        {"It 0 1 0 9 C", "01-I",
         [](DeskRig& r) {
             Tabulatore& k = *r.sim.keypad();
             type(k, keys("It 0 3 0 4 C"));  // 03-I takes track I
             r.timers.advanceUntil(
                 60000, [&] { return r.tagOf(QStringLiteral("03-I")).startsWith(QLatin1String("Q ")); }, 50);
         },
         [](DeskRig& r) {
             type(*r.sim.keypad(), keys("dIt 0 3 C/N C"));
             r.timers.advance(1000);
         },
         "Itinerario 01-I non registrato: cdb 15 bloccato da un altro itinerario."},
        // A failed track circuit shows and counts as occupied.
        {"It 0 4 0 2 C", "I-02",
         [](DeskRig& r) {
             r.st().exec(
                 QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE Tipo_ente LIKE 'cdb%' AND Numero = 4"));
             r.timers.advance(2000);
         },
         [](DeskRig& r) {
             r.st().exec(
                 QStringLiteral("UPDATE enti SET Stato_manutenzione = 1 WHERE Tipo_ente LIKE 'cdb%' AND Numero = 4"));
             r.timers.advance(2000);
         },
         "Itinerario I-02 non registrato: cdb 4 occupato."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DeskRig r(kKeypadStation);
        ASSERT_TRUE(r.loaded);
        Tabulatore& k = *r.sim.keypad();
        Stati& s = r.s();
        c.take(r);
        const QString route = QString::fromLatin1(c.route);
        auto requests = [&] {
            QStringList out;
            const auto rs = r.prog.lineConnection->query(QStringLiteral(
                "SELECT \"12_stato_richieste\", \"21_stato_richieste\" FROM linea ORDER BY Estremo1, Estremo2"));
            for (int i = 0; i < rs.rowCount(); ++i) out << rs.text(i, 0) + QLatin1Char('/') + rs.text(i, 1);
            return out;
        };
        const QStringList before = requests();
        type(k, keys(c.keys));
        EXPECT_EQ(k.esito(), QStringLiteral("itinerario %1 richiesto").arg(route));
        r.timers.advance(1200);
        EXPECT_EQ(r.notice(), QString::fromUtf8(c.says));
        EXPECT_TRUE(r.tagOf(route).isEmpty()) << r.tagOf(route).toStdString();
        EXPECT_EQ(requests(), before);
        for (int n = 1; n <= 28; ++n)
            if (n != 15 && n != 20 && n != 26 && n != 27) {  // 03-I's own
                EXPECT_FALSE(s.CdbBloccato[n]) << n;
            }
        r.timers.advance(5000);
        EXPECT_TRUE(r.tagOf(route).isEmpty());

        c.free(r);
        type(k, keys(c.keys));
        EXPECT_EQ(k.esito(), QStringLiteral("itinerario %1 richiesto").arg(route));
        EXPECT_TRUE(r.timers.advanceUntil(
            60000, [&] { return r.tagOf(route).startsWith(QLatin1String("Q ")); }, 50))
            << r.tagOf(route).toStdString() << " " << r.notice().toStdString();
    }
}

// While the simulation is paused the keypad carries out nothing: C says
// why and leaves the command on the display, to be carried out after.
TEST(Keypad, APausedSimulationRefusesTheKeypadsCommands) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    Stati& s = r.s();
    r.timers.pause = true;
    for (const char* command : {"It 0 1 0 9", "D 0 5 A/R"}) {
        SCOPED_TRACE(command);
        k.cancella();
        type(k, keys(command));
        const QString typed = k.display();
        k.premi(QStringLiteral("C"));
        EXPECT_EQ(r.notice(), QStringLiteral("Simulazione in pausa: comando non eseguito (Ctrl+0 per riprendere)."));
        EXPECT_EQ(k.display(), typed);
        EXPECT_FALSE(s.DevComandoRovescio[5]);
        r.timers.advance(3000);  // the test's host ticks on: a real pause would not
        EXPECT_TRUE(r.tagOf(QStringLiteral("01-I")).isEmpty());
    }
    r.timers.pause = false;
    k.premi(QStringLiteral("C"));
    EXPECT_EQ(k.esito(), QStringLiteral("deviatoio 5 comandato rovescio"));
    EXPECT_TRUE(s.DevComandoRovescio[5]);
}

// Commands the station cannot carry out: the notice says why, nothing is
// requested, moved or locked.
TEST(Keypad, CommandsThatNameNoRouteOrSwitchAreRefused) {
    struct Case {
        const char* keys;
        const char* display;  // after C
        const char* says;
    };
    const Case cases[] = {
        {"It 3 1 2 C", "It312", "incompleto"},
        {"dIt 0 1 C", "dIt01", "incompleto"},
        {"D 5 A/R C", "D5A/R", "incompleto"},
        {"It 0 1 0 2 C", "", "nessun itinerario dal punto 1 al punto 2"},
        {"dIt 0 7 C/N C", "", "nessun itinerario richiesto o stabilito dal punto 7"},
        {"D 9 9 C/N C", "", "il deviatoio 99 non esiste"},
        {"D 0 1 C/N C", "", "deviatoio 1 non manovrato, è già in posizione normale"},
        {"7 C", "", "il comando \"7\" non esiste"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        DeskRig r(kKeypadStation);
        ASSERT_TRUE(r.loaded);
        Tabulatore& k = *r.sim.keypad();
        type(k, keys(c.keys));
        EXPECT_EQ(k.display(), QString::fromLatin1(c.display));
        EXPECT_TRUE(r.notice().contains(QString::fromUtf8(c.says))) << r.notice().toStdString();
        EXPECT_TRUE(k.esito().startsWith(QLatin1String("rifiutato: ")));
        EXPECT_FALSE(anyRouteTimerBusy(r.s()));
        for (int n = 1; n <= 10; ++n) {
            EXPECT_FALSE(r.s().DevComandoNormale[n] || r.s().DevComandoRovescio[n]) << n;
            EXPECT_FALSE(r.s().DevBloccato[n]) << n;
        }
    }
}

// A switch that a route holds is not moved from the keypad.
TEST(Keypad, ASwitchHeldByARouteStaysWhereItIs) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    type(k, keys("It 0 1 1 0 C"));  // 01-II: switches 2 and 3 reverse
    ASSERT_TRUE(r.timers.advanceUntil(
        60000, [&] { return r.tagOf(QStringLiteral("01-II")).startsWith(QLatin1String("Q ")); }, 50));
    type(k, keys("D 0 3 C/N C"));
    EXPECT_TRUE(r.notice().contains(QStringLiteral("deviatoio 3 non manovrato, è bloccato da un itinerario")));
    EXPECT_FALSE(r.s().DevComandoNormale[3]);
    EXPECT_TRUE(r.s().DevRovescio[3]);
}

// The keypad finds a set route in any route timer, also behind a free one,
// and drops a request that could not register yet.
TEST(Keypad, CancellationFindsTheRouteWhereverItsTimerIs) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    Stati& s = r.s();
    type(k, keys("It 1 5 1 4 C"));  // V-Tr on the first timer
    type(k, keys("It 0 1 0 9 C"));  // 01-I on the second
    ASSERT_TRUE(r.timers.advanceUntil(
        60000,
        [&] {
            return r.tagOf(QStringLiteral("V-Tr")).startsWith(QLatin1String("Q ")) &&
                   r.tagOf(QStringLiteral("01-I")).startsWith(QLatin1String("Q "));
        },
        50));
    ASSERT_TRUE(s.tmrRegItin[1]->tag.contains(QLatin1String("V-Tr")));
    type(k, keys("dIt 1 5 C/N C"));
    r.timers.advance(1000);
    ASSERT_TRUE(s.tmrRegItin[1]->tag.isEmpty());
    type(k, keys("dIt 0 1 C/N C"));
    EXPECT_EQ(k.esito(), QStringLiteral("distruzione dell'itinerario 01-I richiesta"));
    r.timers.advance(1000);
    EXPECT_FALSE(s.PuntoOrigineBloccato[1]);
    EXPECT_FALSE(s.CdbBloccato[15]);

    // A request not yet at its first step is dropped, leaving nothing of
    // it locked; asked for twice it is refused the second time.
    type(k, keys("It 0 3 0 4 C"));
    ASSERT_TRUE(r.timers.advanceUntil(
        60000, [&] { return r.tagOf(QStringLiteral("03-I")).startsWith(QLatin1String("Q ")); }, 50));
    type(k, keys("It 0 4 0 1 C"));  // I-01
    ASSERT_TRUE(r.tagOf(QStringLiteral("I-01")).startsWith(QLatin1String("I ")))
        << r.tagOf(QStringLiteral("I-01")).toStdString();
    type(k, keys("It 0 4 0 1 C"));
    EXPECT_TRUE(r.notice().contains(QStringLiteral("I-01 è già richiesto")));
    type(k, keys("dIt 0 4 C/N C"));
    EXPECT_EQ(k.esito(), QStringLiteral("richiesta dell'itinerario I-01 annullata"));
    EXPECT_TRUE(r.tagOf(QStringLiteral("I-01")).isEmpty());
    r.timers.advance(3000);
    for (int c : {1, 3, 4, 6}) EXPECT_FALSE(s.CdbBloccato[c]);
    EXPECT_TRUE(r.tagOf(QStringLiteral("03-I")).startsWith(QLatin1String("Q ")));
}

// Switch 1 (the crossover between the line tracks) has no track circuit of
// its own: moved from the keypad or by a route, it still completes its
// movement in keypad mode.
TEST(Keypad, TheCrossoverSwitchMovesInKeypadMode) {
    DeskRig r(kKeypadStation);
    ASSERT_TRUE(r.loaded);
    Tabulatore& k = *r.sim.keypad();
    Stati& s = r.s();
    type(k, keys("It 0 4 0 2 C"));  // I-02: switch 1 reverse, towards the D track
    ASSERT_TRUE(r.timers.advanceUntil(
        60000, [&] { return r.tagOf(QStringLiteral("I-02")).startsWith(QLatin1String("Q ")); }, 50))
        << r.tagOf(QStringLiteral("I-02")).toStdString();
    EXPECT_TRUE(s.DevRovescio[1]);
    EXPECT_EQ(s.AspettoSgn[4], QStringLiteral("RV"));
    type(k, keys("dIt 0 4 C/N C"));
    r.timers.advance(1000);
    type(k, keys("D 0 1 C/N C"));
    EXPECT_EQ(k.esito(), QStringLiteral("deviatoio 1 comandato normale"));
    ASSERT_TRUE(r.timers.advanceUntil(
        40000, [&] { return s.DevNormale[1]; }, 100));
    EXPECT_FALSE(s.DevComandoNormale[1]);
}
