// The bidirectional-line devices of the demo station: Roccaverde reaches
// Castelmarzo over a double line with BAB on both tracks (accesses 1 "S"
// and 2 "D"). Each device sets its flags and the panel's block timers
// carry the request out and repaint the devices.
#include <gtest/gtest.h>

#include "DeskRig.h"
#include "interlocking/Banalizzazione.h"
#include "panel/PanelTimers.h"

using namespace orv;
using orv::test::DeskRig;
using D = Banalizzazione::Dispositivo;

namespace {
void release(Banalizzazione& b, int access, D d, int button) {
    b.mouseDown(access, d, button);
    b.mouseUp(access, d, button);
}
}  // namespace

TEST(LineDevices, OneRowPerTrackOfTheBABLineAndTheMenuEntries) {
    DeskRig r;
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    Banalizzazione* b = r.sim.lineDevices();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->righe().size(), 2u);
    EXPECT_EQ(b->NumeroDispositiviBanalizzazione(), 2);
    EXPECT_EQ(b->righe()[0].accesso, 1);
    EXPECT_EQ(b->righe()[1].accesso, 2);
    // Track S runs towards the station, track D away from it.
    EXPECT_EQ(b->righe()[0].tbfs, QStringLiteral("TBfs00C"));
    EXPECT_EQ(b->righe()[1].tbfs, QStringLiteral("TBfs01dx"));
    EXPECT_EQ(b->righe()[1].csrc, QStringLiteral("CsRC00C"));
    EXPECT_EQ(b->righe()[1].lfs, QStringLiteral("CsRcLfs0"));
    EXPECT_EQ(r.s().StatoTbfs[2], QStringLiteral("01dx"));
    EXPECT_EQ(Banalizzazione::etichetta(D::TBfs, 1), QStringLiteral("TBfs01"));
    EXPECT_EQ(Banalizzazione::etichetta(D::CsRc, 2), QStringLiteral("Cs/Rc02"));
    EXPECT_EQ(Banalizzazione::etichetta(D::CsRcLfs, 2), QStringLiteral("Cs-Rc/Lfs02"));
    // The BAN written order goes with the devices.
    for (const char* n :
         {"mnuVisualizzaDispositiviDiBanalizzazione", "mnuTacitazioniSuoneriaBAB", "mnuStrumentiModulisticaM40BanBa"})
        EXPECT_TRUE(r.prog.menus().enabled(QLatin1String(n))) << n;
}

TEST(LineDevices, AStationWithoutBABLinesHasNone) {
    DeskRig r("Roccaverde.sqlite", {}, QStringLiteral("UPDATE linea SET Tipo_blocco = 'BCA_3aspetti';"));
    ASSERT_TRUE(r.loaded) << r.error.toStdString();
    EXPECT_EQ(r.sim.lineDevices(), nullptr);
    EXPECT_FALSE(r.prog.menus().enabled(QStringLiteral("mnuVisualizzaDispositiviDiBanalizzazione")));
    EXPECT_FALSE(r.prog.menus().enabled(QStringLiteral("mnuTacitazioniSuoneriaBAB")));
    EXPECT_FALSE(r.prog.menus().enabled(QStringLiteral("mnuStrumentiModulisticaM40BanBa")));
}

// Cs/Rc 01 to the right and Cs-Rc/Lfs 01: our own request to turn track S
// away from the station; the reversal timer carries it out and the
// devices show the new direction.
TEST(LineDevices, OwnReversalRequestTurnsTheTrack) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Banalizzazione& b = *r.sim.lineDevices();
    Stati& s = r.s();
    ASSERT_TRUE(s.SensoVersoStazione[1]);

    // With Cs/Rc at centre the button does nothing, and says why.
    release(b, 1, D::CsRcLfs, 1);
    EXPECT_FALSE(s.InversioneBABVersoLinea[1]);
    EXPECT_FALSE(r.sim.panelTimers()->tmrInvBAB->enabled());
    EXPECT_TRUE(r.notice().contains(QStringLiteral("ruotare prima a destra la leva Cs/Rc01")));

    release(b, 1, D::CsRc, 2);
    EXPECT_EQ(s.StatoCsRC[1], QStringLiteral("00dx"));
    EXPECT_EQ(b.riga(1)->csrc, QStringLiteral("CsRc00dx"));
    b.mouseDown(1, D::CsRcLfs, 1);
    EXPECT_EQ(b.riga(1)->lfs, QStringLiteral("CsRCLfs1"));
    b.mouseUp(1, D::CsRcLfs, 1);
    EXPECT_EQ(b.riga(1)->lfs, QStringLiteral("CsRCLfs0"));
    EXPECT_TRUE(s.InversioneBABVersoLinea[1]);
    EXPECT_TRUE(s.RichiestaLineaAttiva);
    // A station of kind "A" waits 10 to 89 s.
    EXPECT_GE(s.AttesaInversioneBAB[1], 10);
    EXPECT_LE(s.AttesaInversioneBAB[1], 89);
    EXPECT_TRUE(r.sim.panelTimers()->tmrInvBAB->enabled());
    EXPECT_TRUE(r.audio.journal.contains(QStringLiteral("play Allfs.wav")));

    ASSERT_TRUE(r.timers.advanceUntil(
        300000, [&] { return s.SensoVersoLinea[1]; }, 500));
    EXPECT_FALSE(s.SensoVersoStazione[1]);
    EXPECT_FALSE(s.InversioneBABVersoLinea[1]);
    EXPECT_EQ(s.StatoTbfs[1], QStringLiteral("01C"));
    EXPECT_EQ(b.riga(1)->tbfs, QStringLiteral("Tbfs01C"));
    EXPECT_FALSE(r.prog.suonerie().fsRinging());

    // Turned once: a second request says the track already runs away.
    release(b, 1, D::CsRcLfs, 1);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("già orientato verso la linea")));
}

// The neighbour asks to turn track D towards us: Cs/Rc 02 to the right and
// Cs-Rc/Lfs 02 give the consent.
TEST(LineDevices, ConsentToTheNeighboursReversal) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Banalizzazione& b = *r.sim.lineDevices();
    Stati& s = r.s();
    s.InversioneBABInCorso[2] = true;
    s.InversioneBABVersoLinea[2] = true;
    s.AttesaInversioneBAB[2] = 60;
    r.sim.panelTimers()->tmrInvBAB->start();
    r.timers.advance(3000);  // Cs/Rc 02 blinks
    EXPECT_TRUE(s.StatoCsRC[2] == QLatin1String("10C") || s.StatoCsRC[2] == QLatin1String("00C"));

    release(b, 2, D::CsRcLfs, 1);  // Cs/Rc at centre: no consent yet
    EXPECT_FALSE(s.InversioneBABConsenso[2]);
    release(b, 2, D::CsRc, 2);
    EXPECT_TRUE(s.StatoCsRC[2].endsWith(QLatin1String("dx")));
    release(b, 2, D::CsRcLfs, 1);
    EXPECT_TRUE(s.InversioneBABConsenso[2]);
    EXPECT_EQ(s.AttesaInversioneBAB[2], 0);
    EXPECT_GE(s.AttesaVerificaAccesso[2], 5);
    EXPECT_LE(s.AttesaVerificaAccesso[2], 24);
    ASSERT_TRUE(r.timers.advanceUntil(
        5000, [&] { return s.SensoVersoStazione[2]; }, 100));
    EXPECT_FALSE(s.SensoVersoLinea[2]);
    EXPECT_FALSE(s.InversioneBABInCorso[2]);
    EXPECT_EQ(b.riga(2)->tbfs, QStringLiteral("Tbfs00dx"));
}

// The neighbour's request stays after a minute of blinking; the DM's
// consent given later is carried out all the same.
TEST(LineDevices, AConsentGivenAfterTheBlinkingEndedIsCarriedOut) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Banalizzazione& b = *r.sim.lineDevices();
    Stati& s = r.s();
    s.InversioneBABInCorso[2] = true;
    s.InversioneBABVersoLinea[2] = true;
    s.AttesaInversioneBAB[2] = 60;
    r.sim.panelTimers()->tmrInvBAB->start();
    ASSERT_TRUE(r.timers.advanceUntil(
        70000, [&] { return !r.sim.panelTimers()->tmrInvBAB->enabled(); }, 500));
    ASSERT_TRUE(s.InversioneBABInCorso[2]) << "the request stays";
    release(b, 2, D::CsRc, 2);
    release(b, 2, D::CsRcLfs, 1);
    ASSERT_TRUE(s.InversioneBABConsenso[2]);
    ASSERT_TRUE(r.timers.advanceUntil(
        5000, [&] { return s.SensoVersoStazione[2]; }, 100));
    EXPECT_FALSE(s.InversioneBABInCorso[2]);
}

// TBfs 02 to the centre and Cs-Rc/Lfs 02 with the right button: track D out
// of service; TBfs 02 to the right and the button again: back in service.
TEST(LineDevices, TrackOutOfServiceAndBack) {
    DeskRig r;
    ASSERT_TRUE(r.loaded);
    Banalizzazione& b = *r.sim.lineDevices();
    Stati& s = r.s();

    release(b, 2, D::CsRcLfs, 2);  // TBfs still at "01dx": nothing, and why
    EXPECT_TRUE(s.BinarioInServizio[2]);
    EXPECT_FALSE(s.RichiestaFuoriServizio[2]);
    EXPECT_TRUE(r.notice().contains(QStringLiteral("ruotare prima al centro la leva TBfs02")));

    release(b, 2, D::TBfs, 1);
    EXPECT_EQ(s.StatoTbfs[2], QStringLiteral("01C"));
    EXPECT_EQ(b.riga(2)->tbfs, QStringLiteral("Tbfs01C"));
    release(b, 2, D::CsRcLfs, 2);
    EXPECT_TRUE(s.RichiestaFuoriServizio[2]);
    EXPECT_FALSE(s.BinarioInServizio[2]);
    EXPECT_TRUE(r.sim.panelTimers()->tmrFS->enabled());
    ASSERT_TRUE(r.timers.advanceUntil(
        300000, [&] { return s.BinarioFuoriServizio[2]; }, 500));
    EXPECT_EQ(s.StatoTbfs[2], QStringLiteral("00C"));
    EXPECT_EQ(b.riga(2)->tbfs, QStringLiteral("Tbfs00C"));

    release(b, 2, D::CsRcLfs, 2);  // TBfs at centre: not yet
    EXPECT_FALSE(s.RichiestaRiattivazione[2]);
    release(b, 2, D::TBfs, 2);
    EXPECT_EQ(s.StatoTbfs[2], QStringLiteral("00dx"));
    release(b, 2, D::CsRcLfs, 2);
    EXPECT_TRUE(s.RichiestaRiattivazione[2]);
    ASSERT_TRUE(r.timers.advanceUntil(
        300000, [&] { return s.BinarioInServizio[2]; }, 500));
    EXPECT_FALSE(s.BinarioFuoriServizio[2]);
    EXPECT_EQ(s.StatoTbfs[2], QStringLiteral("01dx"));
    EXPECT_EQ(b.riga(2)->tbfs, QStringLiteral("Tbfs01dx"));
    const auto presses = r.prog.journal().withResult(QStringLiteral("richiesta di"));
    EXPECT_EQ(presses.size(), 2u);
}
