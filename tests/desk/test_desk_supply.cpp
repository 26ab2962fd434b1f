// The Tacc key and the Te lever of the demo station's desk: switching the
// desk's indications off and on (and keeping it in the station file), the
// key refused while something moves or TcPL is unsealed, the 48 V supply
// failure, its alarm and the way back to a desk switched on.
#include <gtest/gtest.h>

#include "DeskRig.h"
#include "interlocking/DeskSupply.h"

using namespace orv;
using orv::test::DeskRig;

namespace {
bool storedOn(DeskRig& r) { return r.st().scalar(QStringLiteral("SELECT Banco_acceso FROM proprieta")).toInt() != 0; }
}  // namespace

// Off: every switch and crossing lamp dark, TcPL, TcD, TbD lamps dark, the
// key at "1C", stored. On: the lamps show the field again (a switch stored
// in reverse lights "01", whatever its lever), the key at "0dx".
TEST(DeskSupply, TaccSwitchesTheDeskOffAndOnAndStoresIt) {
    DeskRig r("Roccaverde.sqlite",
              QStringLiteral("UPDATE deviatoi SET Posizione = 0 WHERE Numero = 4;\n"
                             "UPDATE banco SET Sottotipo = '10sx' WHERE Tipo = 'D' AND Numero = 4;"));
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    const int tacc = r.idOf("Tacc");
    ASSERT_TRUE(r.s().BancoAcceso);

    r.click(tacc, 1);
    EXPECT_FALSE(r.s().BancoAcceso);
    EXPECT_FALSE(r.s().AccensioneInCorso);
    EXPECT_FALSE(storedOn(r));
    EXPECT_EQ(r.code(tacc), QStringLiteral("1C"));
    EXPECT_EQ(r.shown(tacc), QStringLiteral("Tacc1C"));
    EXPECT_EQ(r.code(r.idOf("D", 1)), QStringLiteral("00C"));
    EXPECT_EQ(r.code(r.idOf("D", 4)), QStringLiteral("00sx"));
    EXPECT_EQ(r.shown(r.idOf("D", 4)), QStringLiteral("D00sx"));
    EXPECT_EQ(r.code(r.idOf("FD", 101)), QStringLiteral("00C"));
    EXPECT_EQ(r.code(r.idOf("PL", 1)), QStringLiteral("00C"));
    EXPECT_EQ(r.code(r.idOf("TcPL", 1)), QStringLiteral("0C"));
    EXPECT_EQ(r.code(r.idOf("TcD")), QStringLiteral("0C"));
    EXPECT_EQ(r.code(r.idOf("TbD")), QStringLiteral("0C"));

    r.click(tacc, 2);
    EXPECT_TRUE(r.s().BancoAcceso);
    EXPECT_TRUE(storedOn(r));
    EXPECT_EQ(r.code(tacc), QStringLiteral("0dx"));
    EXPECT_EQ(r.code(r.idOf("D", 1)), QStringLiteral("10C"));
    EXPECT_EQ(r.code(r.idOf("D", 4)), QStringLiteral("01sx"));
    EXPECT_EQ(r.code(r.idOf("FD", 101)), QStringLiteral("00C"));  // an FD lever at centre stays dark
    EXPECT_EQ(r.code(r.idOf("PL", 1)), QStringLiteral("01C"));    // open
    EXPECT_EQ(r.code(r.idOf("TcPL", 1)), QStringLiteral("1C"));
    EXPECT_EQ(r.code(r.idOf("TcD")), QStringLiteral("1C"));
    EXPECT_TRUE(r.notice().isEmpty());
}

// The key does nothing while a switch or a crossing moves, or while TcPL
// is unsealed; the notice line says why.
TEST(DeskSupply, TaccIsRefusedWhileSomethingMovesOrTcPLIsUnsealed) {
    struct Case {
        std::function<void(Stati&)> prepare;
        const char* says;
    };
    const Case cases[] = {
        {[](Stati& s) { s.DevTempoManovra[3] = 5; }, "deviatoio 3 in manovra"},
        {[](Stati& s) { s.PLTempoManovra[1] = 9; }, "passaggio a livello 1 in manovra"},
        {[](Stati& s) { s.PLEsclusoTcPL[1] = true; }, "levetta TcPL n° 1 spiombata"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        DeskRig r;
        ASSERT_TRUE(r.loaded);
        c.prepare(r.s());
        const int tacc = r.idOf("Tacc");
        r.click(tacc, 1);
        EXPECT_TRUE(r.s().BancoAcceso);
        EXPECT_FALSE(r.s().AccensioneInCorso);
        EXPECT_EQ(r.code(tacc), QStringLiteral("0dx"));
        // The key shows no move, or shows again where it stands.
        EXPECT_TRUE(r.shown(tacc).isEmpty() || r.shown(tacc) == QLatin1String("Tacc0dx"))
            << r.shown(tacc).toStdString();
        EXPECT_EQ(r.code(r.idOf("D", 1)), QStringLiteral("10C"));
        EXPECT_TRUE(storedOn(r));
        EXPECT_TRUE(r.notice().contains(QString::fromUtf8(c.says))) << r.notice().toStdString();
    }
}

// The supply fails with the desk on: Te lights, the key is held. The
// supply comes back; Te is unsealed (no, then yes): the alarm is
// acknowledged and the desk is left switched off, as its key shows; Tacc
// switches it on again.
TEST(DeskSupply, TheDeskComesBackAfterA48VFailure) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    DeskSupply* supply = r.sim.deskSupply();
    ASSERT_TRUE(supply);
    Stati& s = r.s();
    const int tacc = r.idOf("Tacc");
    const int te = r.idOf("Te");

    supply->MancanzaAlimentazione48V();
    EXPECT_TRUE(s.Mancanza48V);
    EXPECT_FALSE(s.Alimentazione48VRipristinata);
    EXPECT_TRUE(s.AccensioneInCorso);
    EXPECT_EQ(r.shown(te), QStringLiteral("Te1C"));
    EXPECT_EQ(r.notice(), QStringLiteral("Allarme Alimentazione: mancanza Corrente Continua a 48 V."));
    r.click(tacc, 1);
    EXPECT_TRUE(s.BancoAcceso);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("manca la Corrente Continua a 48 V")));

    // Acknowledged while the supply is still missing: the alarm lamp goes
    // out, the key stays held.
    r.op.yesNo = {true};
    r.click(te, 1);
    EXPECT_EQ(r.questions(), QStringList{QStringLiteral("Spiombare levetta Te?")});
    EXPECT_EQ(r.op.said.back().title, QStringLiteral("Spiombamento necessario"));
    EXPECT_EQ(r.shown(te), QStringLiteral("Te0C"));
    EXPECT_FALSE(s.Alimentazione48VRipristinata);
    EXPECT_TRUE(s.AccensioneInCorso);

    supply->RipristinoAlimentazione48V();
    EXPECT_FALSE(s.Mancanza48V);
    EXPECT_EQ(r.notice(), QStringLiteral("Corrente Continua a 48 V ristabilita."));
    r.click(tacc, 2);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("levetta Te")));

    r.op.yesNo = {false};
    r.click(te, 1);
    EXPECT_TRUE(s.AccensioneInCorso);  // sealed: nothing happened
    EXPECT_EQ(r.code(te), QStringLiteral("0C"));

    r.op.yesNo = {true};
    r.click(te, 1);
    EXPECT_TRUE(s.Alimentazione48VRipristinata);
    EXPECT_FALSE(s.AccensioneInCorso);
    EXPECT_FALSE(s.BancoAcceso);
    EXPECT_EQ(r.code(tacc), QStringLiteral("1C"));
    EXPECT_EQ(r.code(r.idOf("D", 1)), QStringLiteral("00C"));
    EXPECT_EQ(r.code(te), QStringLiteral("0C"));  // the Te lever's code never changes

    r.click(tacc, 2);
    EXPECT_TRUE(s.BancoAcceso);
    EXPECT_EQ(r.code(tacc), QStringLiteral("0dx"));
    EXPECT_EQ(r.code(r.idOf("D", 1)), QStringLiteral("10C"));
}

// A failure while the desk is off does not hold the key; the Te lever
// operated with no alarm changes nothing.
TEST(DeskSupply, AFailureWithTheDeskOffAndTeWithoutAlarm) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Stati& s = r.s();
    const int tacc = r.idOf("Tacc");
    r.op.yesNo = {true};
    r.click(r.idOf("Te"), 1);
    EXPECT_TRUE(s.BancoAcceso);
    EXPECT_EQ(r.code(tacc), QStringLiteral("0dx"));

    r.click(tacc, 1);
    ASSERT_FALSE(s.BancoAcceso);
    r.sim.deskSupply()->MancanzaAlimentazione48V();
    EXPECT_FALSE(s.AccensioneInCorso);
    r.sim.deskSupply()->RipristinoAlimentazione48V();
    r.click(tacc, 2);
    EXPECT_TRUE(s.BancoAcceso);
}
