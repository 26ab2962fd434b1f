// The sealed levers of the demo station's desk, pressed as the desk window
// presses them: the seal question (answered no, then yes), the effect on
// the state tables, the way back to normal; forced cancellation of a route
// with a train approaching; the origin-point lever and its shunting zone;
// levers whose data the station lacks.
#include <gtest/gtest.h>

#include "DeskRig.h"
#include "interlocking/SealedLevers.h"

using namespace orv;
using orv::test::DeskRig;

namespace {
const QString kTitle = QStringLiteral("Spiombamento necessario");
}

// Levers that are unsealed with the left button and sealed again with the
// right one: the question, the flag, the code and picture on both ways.
TEST(SealedLevers, EachLeverAsksToBreakItsSealAndComesBack) {
    struct Case {
        const char* tipo;
        int numero;
        const char* question;
        std::function<bool&(Stati&)> flag;
        const char* codeOut;  // stored code once unsealed
        const char* pictureOut;
        const char* codeBack;
        const char* pictureBack;
    };
    const Case cases[] = {
        {"TlD", 0, "Spiombare levetta TlD?", [](Stati& s) -> bool& { return s.DistruzioneAbilitata; }, "0sx", "TlD0sx",
         "1C", "TlD1C"},
        {"Tz", 3, "Spiombare levetta Tz n° 3?", [](Stati& s) -> bool& { return s.SgnTz[3]; }, "0sx", "Tz0sx", "1C",
         "Tz1C"},
        // The override levers keep their code: the picture shows them unsealed.
        {"TcD", 0, "Spiombare levetta TcD?", [](Stati& s) -> bool& { return s.TcDAttivo; }, "1C", "TcD0sx", "1C",
         "TcD1C"},
        {"TbD", 0, "Spiombare levetta TbD?", [](Stati& s) -> bool& { return s.TbDAttivo; }, "1C", "TbD0sx", "1C",
         "TbD1C"},
        {"TcPL", 1, "Spiombare levetta TcPL n° 1?", [](Stati& s) -> bool& { return s.PLEsclusoTcPL[1]; }, "1C",
         "TcPL0sx", "1C", "TcPL1C"},
        {"TIll", 1, "Spiombare levetta TIll n° 1?", [](Stati& s) -> bool& { return s.PLEsclusoTIll[1]; }, "1C",
         "TIll0sx", "1C", "TIll1C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        DeskRig r;
        ASSERT_TRUE(r.loaded) << r.error.toStdString();
        const int id = r.idOf(c.tipo, c.numero);
        ASSERT_GT(id, 0);
        const QString before = r.code(id);

        // No: the seal stays, nothing changes.
        r.op.yesNo = {false};
        r.click(id, 1);
        ASSERT_EQ(r.questions(), QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(r.op.said.back().title, kTitle);
        EXPECT_FALSE(c.flag(r.s()));
        EXPECT_EQ(r.code(id), before);

        // Yes: unsealed.
        r.op.yesNo = {true};
        r.click(id, 1);
        EXPECT_EQ(r.questions().size(), 2);
        EXPECT_TRUE(c.flag(r.s()));
        EXPECT_EQ(r.code(id), QString::fromLatin1(c.codeOut));
        EXPECT_EQ(r.shown(id), QString::fromLatin1(c.pictureOut));

        // Turned back with the right button: no question, sealed again.
        r.click(id, 2);
        EXPECT_EQ(r.questions().size(), 2);
        EXPECT_FALSE(c.flag(r.s()));
        EXPECT_EQ(r.code(id), QString::fromLatin1(c.codeBack));
        EXPECT_EQ(r.shown(id), QString::fromLatin1(c.pictureBack));
        EXPECT_FALSE(r.prog.journal().entries().empty());
    }
}

// TbS 1 (second signal 14): dx enabled, C held at danger (no seal), sx
// forced to call-on (sealed); a route's clear signals go back to rest with
// the aspect-change sound, and the route clears its signal to call-on
// while the lever is at sx.
TEST(SealedLevers, SignalLeverHoldsTheSignalsAtDangerAndForcesCallOn) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    const int id = r.idOf("TbS", 1);
    ASSERT_TRUE(r.setRoute(QStringLiteral("01-I")));
    ASSERT_EQ(r.s().AspettoSgn[1], QStringLiteral("G"));
    ASSERT_EQ(r.s().AspettoSgn[14], QStringLiteral("V"));
    r.audio.journal.clear();

    r.click(id, 1);  // dx -> C
    EXPECT_TRUE(r.questions().isEmpty());
    EXPECT_EQ(r.code(id), QStringLiteral("C"));
    EXPECT_EQ(r.shown(id), QStringLiteral("TbSC"));
    EXPECT_FALSE(r.s().SgnAbilitato[1]);
    EXPECT_FALSE(r.s().SgnAbilitato[14]);
    EXPECT_EQ(r.s().AspettoSgn[1], QStringLiteral("R"));
    EXPECT_EQ(r.s().AspettoSgn[14], QStringLiteral("G"));
    EXPECT_TRUE(r.s().SgnRosso[1]);
    EXPECT_EQ(r.audio.journal.filter(QStringLiteral("play ChSgn.wav")).size(), 2);

    r.op.yesNo = {false};
    r.click(id, 1);  // C -> sx refused
    EXPECT_EQ(r.questions(), QStringList{QStringLiteral("Spiombare levetta Tb/S n° 1?")});
    EXPECT_EQ(r.code(id), QStringLiteral("C"));
    EXPECT_FALSE(r.s().SgnForzatoRav[1]);
    r.op.yesNo = {true};
    r.click(id, 1);  // C -> sx
    EXPECT_EQ(r.code(id), QStringLiteral("sx"));
    EXPECT_EQ(r.shown(id), QStringLiteral("TbSsx"));
    EXPECT_TRUE(r.s().SgnForzatoRav[1]);
    EXPECT_TRUE(r.s().SgnAbilitato[1]);  // held at danger only at centre

    r.click(id, 2);  // sx -> C
    EXPECT_EQ(r.code(id), QStringLiteral("C"));
    EXPECT_FALSE(r.s().SgnForzatoRav[1]);
    EXPECT_FALSE(r.s().SgnAbilitato[1]);
    EXPECT_EQ(r.s().AspettoSgn[1], QStringLiteral("R"));
    r.click(id, 2);  // C -> dx
    EXPECT_EQ(r.code(id), QStringLiteral("dx"));
    EXPECT_EQ(r.shown(id), QStringLiteral("TbSdx"));
    EXPECT_TRUE(r.s().SgnAbilitato[1]);
    EXPECT_TRUE(r.s().SgnAbilitato[14]);
    EXPECT_EQ(r.questions().size(), 2);
}

// With TbS 3 at sx a route from signal 3 clears it to call-on only.
TEST(SealedLevers, ARouteFromASignalForcedToCallOn) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    const int id = r.idOf("TbS", 3);
    r.click(id, 1);
    r.op.yesNo = {true};
    r.click(id, 1);
    ASSERT_EQ(r.code(id), QStringLiteral("sx"));
    ASSERT_TRUE(r.setRoute(QStringLiteral("03-I"))) << r.tagOf(QStringLiteral("03-I")).toStdString();
    EXPECT_EQ(r.s().AspettoSgn[3], QStringLiteral("Rav"));
}

// A train approaching route 01-I from Castelmarzo: the ordinary
// cancellation puts the signal to danger and leaves the route locked; with
// TlD unsealed a right click on the route button frees it at the route
// timer's next step, and TlD is sealed again.
TEST(SealedLevers, ForcedCancellationFreesARouteWithATrainApproaching) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    const QString route = QStringLiteral("01-I");  // circuits 3 4 6 15
    ASSERT_TRUE(r.setRoute(route));
    Stati& s = r.s();
    s.CdbLibero[1] = false;  // on the line boundary, before the signal
    const int button = r.routeButton(route);

    r.click(button, 2);
    r.timers.advance(1500);
    EXPECT_EQ(s.AspettoSgn[1], QStringLiteral("R"));
    EXPECT_EQ(r.notice(), QStringLiteral("Itinerario 01-I annullato: segnali a via impedita, l'itinerario resta "
                                         "bloccato (distruzione con la levetta TlD)."));
    for (int c : {3, 4, 6, 15}) EXPECT_TRUE(s.CdbBloccato[c]) << c;
    EXPECT_TRUE(s.DevBloccato[1]);
    EXPECT_TRUE(s.PuntoOrigineBloccato[1]);
    EXPECT_EQ(r.code(button), QStringLiteral("01"));
    r.timers.advance(60000);
    EXPECT_TRUE(s.CdbBloccato[15]);  // nothing frees it by itself
    r.click(button, 2);              // a second ordinary cancellation only says so again
    EXPECT_EQ(r.notice(),
              QStringLiteral("Itinerario 01-I già annullato: resta bloccato (distruzione con la levetta TlD)."));

    const int tld = r.idOf("TlD");
    r.op.yesNo = {true};
    r.click(tld, 1);
    ASSERT_TRUE(s.DistruzioneAbilitata);
    r.click(button, 2);
    // The route timer's step comes after 500 to 1000 ms.
    r.timers.advance(499);
    EXPECT_TRUE(s.CdbBloccato[15]);
    r.timers.advance(501);
    for (int c : {3, 4, 6, 15}) EXPECT_FALSE(s.CdbBloccato[c]) << c;
    EXPECT_FALSE(s.DevBloccato[1]);
    EXPECT_FALSE(s.DevBloccato[2]);
    EXPECT_TRUE(s.PuntoOrigineLibero[1]);
    EXPECT_FALSE(s.PuntoOrigineBloccato[1]);
    EXPECT_FALSE(s.PuntoArrivoImpegnato[9]);
    EXPECT_FALSE(s.IntallonabilitaAttiva[1]);
    EXPECT_EQ(r.code(button), QStringLiteral("00"));
    EXPECT_TRUE(r.tagOf(route).isEmpty());
    EXPECT_FALSE(r.prog.journal().withResult(QStringLiteral("distrutto")).empty());

    r.click(tld, 2);
    EXPECT_FALSE(s.DistruzioneAbilitata);
    EXPECT_EQ(r.code(tld), QStringLiteral("1C"));
    // The station is usable again: the route can be set anew.
    s.CdbLibero[1] = true;
    EXPECT_TRUE(r.setRoute(route));
}

// TlTm 8 grants the shunting zone "FD 101|D 6" without a question; the
// lever blinks; a left press gives the zone back, also without a question.
TEST(SealedLevers, OriginLeverGrantsAndGivesBackItsShuntingZone) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Stati& s = r.s();
    const int id = r.idOf("TlTm", 8);
    r.click(id, 2);
    EXPECT_TRUE(r.questions().isEmpty());
    EXPECT_TRUE(s.PuntoOrigineBloccatoMan[8]);
    EXPECT_TRUE(s.PuntoOrigineBloccato[8]);
    EXPECT_FALSE(s.PuntoOrigineLibero[8]);
    EXPECT_TRUE(s.TlTmManuale[8]);
    EXPECT_TRUE(s.DevBloccato[101]);
    EXPECT_TRUE(s.DevBloccato[6]);
    r.timers.advance(1000);
    EXPECT_EQ(r.code(id), QStringLiteral("1dx"));
    r.timers.advance(1000);
    EXPECT_EQ(r.code(id), QStringLiteral("0dx"));

    r.click(id, 1);
    EXPECT_TRUE(r.questions().isEmpty());
    EXPECT_FALSE(s.PuntoOrigineBloccatoMan[8]);
    EXPECT_TRUE(s.PuntoOrigineLibero[8]);
    EXPECT_FALSE(s.DevBloccato[101]);
    EXPECT_FALSE(s.DevBloccato[6]);
    EXPECT_EQ(r.code(id), QStringLiteral("0C"));
    r.timers.advance(3000);
    EXPECT_EQ(r.code(id), QStringLiteral("0C"));  // no more blinking
}

// A zone with a moving switch, or with its level crossing open, is not
// granted: nothing is locked and the notice line says why.
TEST(SealedLevers, AShuntingZoneIsRefusedWhileItsObjectsAreNotReady) {
    struct Case {
        int lever;
        std::function<void(Stati&)> prepare;
        const char* says;
    };
    const Case cases[] = {
        {8, [](Stati& s) { s.DevTempoManovra[6] = 4; }, "deviatoio 6 in manovra"},
        {8, [](Stati& s) { s.FdLiberato[101] = true; }, "deviatoio 101 non controllato"},
        {3, [](Stati&) {}, "PL 1 non chiuso"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        DeskRig r;
        ASSERT_TRUE(r.loaded);
        Stati& s = r.s();
        c.prepare(s);
        const int id = r.idOf("TlTm", c.lever);
        r.click(id, 2);
        EXPECT_FALSE(s.PuntoOrigineBloccatoMan[c.lever]);
        EXPECT_TRUE(s.PuntoOrigineLibero[c.lever]);
        EXPECT_FALSE(s.DevBloccato[6]);
        EXPECT_FALSE(s.PLBloccato[1]);
        EXPECT_TRUE(r.notice().contains(QString::fromUtf8(c.says))) << r.notice().toStdString();
        EXPECT_EQ(r.code(id), QStringLiteral("0C"));
    }
    // With the crossing unsealed by TcPL the zone of TlTm 3 is granted.
    DeskRig r;
    r.s().PLEsclusoTcPL[1] = true;
    r.click(r.idOf("TlTm", 3), 2);
    EXPECT_TRUE(r.s().PuntoOrigineBloccatoMan[3]);
    EXPECT_TRUE(r.s().PLBloccato[1]);
}

// Releasing a point blocked by a route needs the seal broken. The route
// itself stays set with its circuits, switches and signals: an ordinary
// cancellation puts its signals back, TlD destroys it, and it can then be
// set again.
TEST(SealedLevers, ArtificialReleaseOfAnOriginBlockedByARoute) {
    struct Case {
        const char* route;
        int origin;
        std::function<bool(Stati&)> signalled;  // the route's signal shows proceed
        QList<int> cdbs, switches;
    };
    const Case cases[] = {
        {"03-I", 3, [](Stati& s) { return s.AspettoSgn[3] == QLatin1String("G"); }, {27, 26, 20, 15}, {10}},
        {"V-Tr", 15, [](Stati& s) { return s.AspettoSgnBasso[1] == QLatin1String("On"); }, {13, 14}, {101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        DeskRig r;
        ASSERT_TRUE(r.loaded);
        const QString route = QString::fromLatin1(c.route);
        ASSERT_TRUE(r.setRoute(route));
        Stati& s = r.s();
        const int id = r.idOf("TlTm", c.origin);
        const int button = r.routeButton(route);
        ASSERT_TRUE(s.PuntoOrigineBloccato[c.origin]);
        ASSERT_TRUE(c.signalled(s));
        r.op.yesNo = {false};
        r.click(id, 1);
        EXPECT_EQ(r.questions(), QStringList{QStringLiteral("Spiombare levetta Tl/Tm n° %1?").arg(c.origin)});
        EXPECT_TRUE(s.PuntoOrigineBloccato[c.origin]);

        r.op.yesNo = {true};
        r.click(id, 1);
        EXPECT_FALSE(s.PuntoOrigineBloccato[c.origin]);
        EXPECT_TRUE(s.PuntoOrigineLibero[c.origin]);
        EXPECT_FALSE(s.TlTmManuale[c.origin]);
        EXPECT_EQ(r.code(id), QStringLiteral("0C"));
        r.timers.advance(5000);
        EXPECT_EQ(r.tagOf(route), QStringLiteral("Q %1 %2").arg(route).arg(c.origin));
        EXPECT_EQ(r.code(button), QStringLiteral("01"));
        for (int n : c.cdbs) EXPECT_TRUE(s.CdbBloccato[n]) << n;

        // The ordinary cancellation reaches it: its signal goes back.
        r.click(button, 2);
        r.timers.advance(1500);
        EXPECT_FALSE(c.signalled(s));
        EXPECT_TRUE(r.notice().contains(QStringLiteral("resta bloccato"))) << r.notice().toStdString();
        for (int n : c.cdbs) EXPECT_TRUE(s.CdbBloccato[n]) << n;

        // TlD destroys what is left of it.
        r.op.yesNo = {true};
        r.click(r.idOf("TlD"), 1);
        ASSERT_TRUE(s.DistruzioneAbilitata);
        r.click(button, 2);
        r.timers.advance(1500);
        for (int n : c.cdbs) EXPECT_FALSE(s.CdbBloccato[n]) << n;
        for (int k : c.switches) EXPECT_FALSE(s.DevBloccato[k]) << k;
        EXPECT_EQ(r.notice(), QStringLiteral("Itinerario %1 distrutto.").arg(route));
        EXPECT_EQ(r.code(button), QStringLiteral("00"));
        EXPECT_TRUE(r.tagOf(route).isEmpty());
        r.click(r.idOf("TlD"), 2);
        EXPECT_TRUE(r.setRoute(route));
    }

    // A right click on a point a route blocks grants nothing and says why.
    DeskRig r;
    ASSERT_TRUE(r.setRoute(QStringLiteral("01-III")));
    r.click(r.idOf("TlTm", 1), 2);
    EXPECT_FALSE(r.s().PuntoOrigineBloccatoMan[1]);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("bloccato da un itinerario")));
    EXPECT_EQ(r.code(r.idOf("TlTm", 1)), QStringLiteral("1C"));
}

// A lever the station cannot work (its object is missing, its data cannot
// be read) asks nothing, changes nothing and says why.
TEST(SealedLevers, ALeverWithoutItsDataIsRefusedWithANotice) {
    struct Case {
        const char* sql;
        const char* tipo;
        int numero;
        const char* says;
    };
    const Case cases[] = {
        {"UPDATE banco SET Numero = 9 WHERE Tipo = 'TcPL'", "TcPL", 9, "passaggio a livello 9 inesistente"},
        {"UPDATE banco SET Dati = 'quattordici' WHERE Tipo = 'TbS' AND Numero = 1", "TbS", 1,
         "secondo segnale \"quattordici\" inesistente"},
        {"UPDATE banco SET Dati = 'D 77' WHERE Tipo = 'TlTm' AND Numero = 8", "TlTm", 8,
         "deviatoio 77 della zona di manovra inesistente"},
        {"UPDATE banco SET Dati = 'FD' WHERE Tipo = 'TlTm' AND Numero = 14", "TlTm", 14, "illeggibile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DeskRig r("Roccaverde.sqlite", QString::fromUtf8(c.sql));
        ASSERT_TRUE(r.loaded) << r.error.toStdString();
        const int id = r.idOf(c.tipo, c.numero);
        const QString before = r.code(id);
        r.op.yesNo = {true, true};
        r.click(id, 1);
        r.click(id, 2);
        EXPECT_TRUE(r.questions().isEmpty());
        EXPECT_EQ(r.code(id), before);
        EXPECT_TRUE(r.notice().contains(QString::fromUtf8(c.says))) << r.notice().toStdString();
        EXPECT_TRUE(r.notice().startsWith(QStringLiteral("Levetta "))) << r.notice().toStdString();
        EXPECT_FALSE(r.s().PuntoOrigineBloccatoMan[c.tipo == QLatin1String("TlTm") ? c.numero : 1]);
    }
}

// Where each lever stands for a script: from its code, or from its flag
// when the code does not move.
TEST(SealedLevers, PositionFollowsCodeOrFlag) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    SealedLevers* l = r.sim.sealedLevers();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->position(r.idOf("TcD")), QStringLiteral("C"));
    EXPECT_EQ(l->position(r.idOf("TbS", 1)), QStringLiteral("dx"));
    r.op.yesNo = {true};
    r.click(r.idOf("TcD"), 1);
    EXPECT_EQ(l->position(r.idOf("TcD")), QStringLiteral("sx"));
    r.click(r.idOf("TlTm", 15), 2);
    EXPECT_EQ(l->position(r.idOf("TlTm", 15)), QStringLiteral("dx"));
    EXPECT_TRUE(l->position(r.idOf("D", 1)).isEmpty());
}
