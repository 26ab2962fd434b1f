#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ServicesFixture.h"
#include "corvel/frmTelefonoINdll.h"

using corvel::CallWindowState;

TEST(CallWindow, MessagesPileUpUntilAcknowledged) {
    struct Step {
        const char* caller;  // nullptr: "Invia"
        const char* text;
        const char* wantCaller;
        const char* wantText;
        bool wantEnabled;
    };
    const Step steps[] = {
        {"Dirigente centrale", "Oggi il treno 1 è soppresso.", "Dirigente centrale", "Oggi il treno 1 è soppresso.", true},
        {"Dirigente centrale", "Oggi il treno 2 è soppresso.", "Dirigente centrale",
         "Oggi il treno 1 è soppresso.\nOggi il treno 2 è soppresso.", true},
        {"Dirigente Coordinatore Movimento", "Applicare marcia prioritaria al treno 3. ", "Dirigente Coordinatore Movimento",
         "Oggi il treno 1 è soppresso.\nOggi il treno 2 è soppresso.\nApplicare marcia prioritaria al treno 3. ", true},
        {nullptr, nullptr, "Dirigente Coordinatore Movimento", "", false},
        {"Dirigente centrale", "Domani il treno 4 è soppresso.", "Dirigente centrale", "Domani il treno 4 è soppresso.", true},
    };
    CallWindowState s;
    for (const Step& st : steps) {
        if (st.caller) s.receive(QString::fromUtf8(st.caller), QString::fromUtf8(st.text));
        else s.acknowledge();
        EXPECT_EQ(s.caller(), QString::fromUtf8(st.wantCaller));
        EXPECT_EQ(s.messageText(), QString::fromUtf8(st.wantText));
        EXPECT_EQ(s.answerEnabled(), st.wantEnabled);
        EXPECT_EQ(s.isOpen(), st.wantEnabled);
    }
}

TEST(CallWindow, TheWindowShowsTheCallsAndInviaClosesIt) {
    corvel::frmTelefonoINdll w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Telefono: chiamate in ricezione"));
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
    EXPECT_TRUE(w.tmrFocus()->isActive());
    EXPECT_TRUE(w.tmrFocus()->isSingleShot());

    QTest::mouseClick(w.cmdInvia(), Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.cmdInvia()->isEnabled());

    w.RiceviComunicazione(QStringLiteral("Dirigente centrale"), QStringLiteral("Dopo"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblMessaggio()->text(), QStringLiteral("Dopo"));
}

// The station closes: the window goes with the session's messages, and the
// next session's first message is alone in it.
TEST(CallWindow, UnloadedWithTheStationItForgetsTheSessionsMessages) {
    corvel::frmTelefonoINdll w;
    w.RiceviComunicazione(QStringLiteral("Dirigente Coordinatore Movimento"), QStringLiteral("Treno 2101 soppresso"));
    w.RiceviComunicazione(QStringLiteral("Dirigente Coordinatore Movimento"), QStringLiteral("Treno 2103 soppresso"));
    ASSERT_TRUE(w.isVisible());
    w.unload();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.tmrFocus()->isActive());
    EXPECT_TRUE(w.lblMessaggio()->text().isEmpty());
    EXPECT_FALSE(w.cmdInvia()->isEnabled());
    EXPECT_FALSE(w.state().isOpen());

    w.RiceviComunicazione(QStringLiteral("Dirigente Centrale"), QStringLiteral("Treno 9501 straordinario"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.lblChiamante()->text(), QStringLiteral("Dirigente Centrale"));
    EXPECT_EQ(w.lblMessaggio()->text(), QStringLiteral("Treno 9501 straordinario"));
}

TEST(CallWindow, ALibraryObjectWithoutWindowKeepsItsMessages) {
    corvel::cmdl1 lib;
    lib.callWindow().RiceviComunicazione(QStringLiteral("A"), QStringLiteral("uno"));
    EXPECT_EQ(lib.callRecorder().texts(), QStringList{QStringLiteral("uno")});

    corvel::RecordingCallWindow mine;
    lib.setCallWindow(&mine);
    lib.callWindow().RiceviComunicazione(QStringLiteral("B"), QStringLiteral("due"));
    EXPECT_EQ(mine.texts(), QStringList{QStringLiteral("due")});
    EXPECT_EQ(lib.callRecorder().texts().size(), 1);
    lib.setCallWindow(nullptr);
    EXPECT_EQ(&lib.callWindow(), &lib.callRecorder());
}
