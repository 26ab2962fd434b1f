// The library's incoming-call window: what it shows and how "Invia" and
// the station's closing clear it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "corvel/frmTelefonoINdll.h"

// Three calls arrive with no answer between them. The caller label shows the last caller and the
// message label shows all three texts joined by newlines, the way CallWindowState keeps them.
TEST(CallWindow, TheWindowShowsTheCallsAndInviaClosesIt) {
    corvel::frmTelefonoINdll w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Telefono: chiamate in ricezione"));
    // Before any call there is nothing to answer, so Invia starts disabled.
    EXPECT_FALSE(w.cmdInvia()->isEnabled());
    for (int i = 1; i <= 3; ++i)
        w.RiceviComunicazione(QStringLiteral("Chiamante %1").arg(i), QStringLiteral("Messaggio %1").arg(i));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblChiamante()->text(), QStringLiteral("Chiamante 3"));
    EXPECT_EQ(w.lblMessaggio()->text(), QStringLiteral("Messaggio 1\nMessaggio 2\nMessaggio 3"));
    EXPECT_TRUE(w.cmdInvia()->isEnabled());
    EXPECT_TRUE(w.cmbMessaggio()->isEnabled());
    EXPECT_EQ(w.cmbMessaggio()->placeholderText(), QStringLiteral("Selezionare risposta"));
    EXPECT_EQ(w.cmbMessaggio()->itemText(0), QStringLiteral("OK"));
    // After the calls arrive, a one-shot focus timer is left running.
    EXPECT_TRUE(w.tmrFocus()->isActive());
    EXPECT_TRUE(w.tmrFocus()->isSingleShot());

    // A click on Invia acknowledges the calls: the window hides and Invia stays disabled until the
    // next call.
    QTest::mouseClick(w.cmdInvia(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.cmdInvia()->isEnabled());

    w.RiceviComunicazione(QStringLiteral("Dirigente centrale"), QStringLiteral("Dopo"));
    EXPECT_TRUE(w.isVisible());
    // The text after Invia holds only the new message, not the three received before it.
    EXPECT_EQ(w.lblMessaggio()->text(), QStringLiteral("Dopo"));
}

// The station closes: the window goes with the session's messages, and the
// next session's first message is alone in it.
TEST(CallWindow, UnloadedWithTheStationItForgetsTheSessionsMessages) {
    corvel::frmTelefonoINdll w;
    w.RiceviComunicazione(QStringLiteral("Dirigente Coordinatore Movimento"), QStringLiteral("Treno 2101 soppresso"));
    w.RiceviComunicazione(QStringLiteral("Dirigente Coordinatore Movimento"), QStringLiteral("Treno 2103 soppresso"));
    ASSERT_TRUE(w.isVisible());
    // unload hides the window, stops the focus timer, clears the message label, disables Invia and
    // closes the state.
    w.unload();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.tmrFocus()->isActive());
    EXPECT_TRUE(w.lblMessaggio()->text().isEmpty());
    EXPECT_FALSE(w.cmdInvia()->isEnabled());
    EXPECT_FALSE(w.state().isOpen());

    // A call after unload reopens the window with just its own caller and text.
    w.RiceviComunicazione(QStringLiteral("Dirigente Centrale"), QStringLiteral("Treno 9501 straordinario"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblChiamante()->text(), QStringLiteral("Dirigente Centrale"));
    EXPECT_EQ(w.lblMessaggio()->text(), QStringLiteral("Treno 9501 straordinario"));
}
