// The desk's windows as the program opens them over the main window: the
// route keypad of the keypad station worked with clicks and typed keys,
// the bidirectional-line devices window of the demo station, a sealed
// lever pressed on the desk window.
#include <gtest/gtest.h>

#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include "audio/Audio.h"
#include "common/Stati.h"
#include "gui/ZoomView.h"
#include "interlocking/Banalizzazione.h"
#include "interlocking/frmBanco.h"
#include "interlocking/frmDispBanalizz.h"
#include "interlocking/frmTabulatore.h"
#include "panel/PanelTimers.h"
#include "panel/frmQL.h"
#include "session/MainProgram.h"
#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

struct WindowsRig {
    DemoCopy demo;
    TestSession ts{4, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    StationWindows station{ts.session};

    explicit WindowsRig(const char* stationFile) : demo(stationFile) {
        prog.hooks.refresh = [this] { win.refresh(); };
        station.onNotice = [](const QString&) {};
        station.attachTo(win);
        win.resize(1400, 900);
        win.show();
        prog.openStationFile(demo.station);
        if (prog.state() == SessionState::Opened) prog.startSession(1, 0);
    }
    ~WindowsRig() { station.unload(); }

    Stati& s() { return *station.stati(); }
    QString tagOf(const QString& route) {
        const auto& t = s().tmrRegItin;
        for (int i = t.lbound(); i <= t.ubound(); ++i) {
            if (!t[i]) continue;
            const QStringList f = t[i]->tag.split(QLatin1Char(' '));
            if (f.value(1) == route || (f.value(0) == QLatin1String("I") && f.value(2) == route)) return t[i]->tag;
        }
        return {};
    }
    bool untilSet(const QString& route) {
        return timers.advanceUntil(
            60000, [&] { return tagOf(route).startsWith(QLatin1String("Q ")); }, 50);
    }
    void clickKeys(const QStringList& keys) {
        for (const QString& k : keys) QTest::mouseClick(station.keypad()->key(k), Qt::LeftButton);
    }
    bool visible(QWidget* w) {
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        return (frame ? frame->isVisible() : w->isVisible()) && w->isVisible();
    }
};

QStringList keys(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); }

}  // namespace

// The keypad station opens with the keypad in front and no desk; a route
// set, cancelled and a switch moved with clicks on the keys; keys typed on
// the keypad and on the panel do the same.
TEST(DeskWindows, TheKeypadWorksTheKeypadStation) {
    WindowsRig r("Roccaverde_Tabulatore.sqlite");
    ASSERT_EQ(r.prog.state(), SessionState::Running);
    frmTabulatore* k = r.station.keypad();
    ASSERT_TRUE(k);
    EXPECT_EQ(r.station.desk(), nullptr);
    EXPECT_TRUE(r.visible(k));
    EXPECT_EQ(k->windowTitle(), QStringLiteral("Tabulatore"));
    EXPECT_TRUE(r.win.action("mnuVisualizzaTabulatore")->isVisible());
    EXPECT_TRUE(r.win.action("mnuVisualizzaTabulatore")->isEnabled());
    EXPECT_FALSE(r.win.action("mnuVisualizzaBancoDiManovra")->isVisible());

    r.clickKeys(keys("It 0 1 0 9"));
    EXPECT_EQ(k->display()->text(), QStringLiteral("It0109"));
    EXPECT_TRUE(k->key(QStringLiteral("C"))->hasFocus() || !k->isActiveWindow());
    r.clickKeys(keys("C"));
    EXPECT_EQ(k->display()->text(), QString());
    ASSERT_TRUE(r.untilSet(QStringLiteral("01-I")));
    EXPECT_EQ(r.s().AspettoSgn[1], QStringLiteral("G"));

    r.clickKeys(keys("dIt 0 1 C/N C"));
    r.timers.advance(1000);
    EXPECT_TRUE(r.tagOf(QStringLiteral("01-I")).isEmpty());
    EXPECT_FALSE(r.s().CdbBloccato[15]);

    // Esc drops a command typed wrong.
    r.clickKeys(keys("D 0 7"));
    QTest::keyClick(k, Qt::Key_Escape);
    EXPECT_EQ(k->display()->text(), QString());
    r.clickKeys(keys("D 0 5 A/R CE"));
    EXPECT_EQ(k->display()->text(), QStringLiteral("D05"));
    r.clickKeys(keys("A/R C"));
    EXPECT_TRUE(r.s().DevComandoRovescio[5]);
    EXPECT_EQ(r.prog.panel(2).text, QStringLiteral("Tabulatore: deviatoio 5 comandato rovescio."));
    ASSERT_TRUE(r.timers.advanceUntil(
        40000, [&] { return r.s().DevRovescio[5]; }, 100));

    // The numeric keypad on the keypad window: + 0 3 0 4 Enter sets 03-I.
    QTest::keyClick(k, Qt::Key_Plus, Qt::KeypadModifier);
    for (Qt::Key d : {Qt::Key_0, Qt::Key_3, Qt::Key_0, Qt::Key_4}) QTest::keyClick(k, d, Qt::KeypadModifier);
    EXPECT_EQ(k->display()->text(), QStringLiteral("It0304"));
    QTest::keyClick(k, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(r.untilSet(QStringLiteral("03-I")));
    // Keys typed over the panel reach the keypad: "-" 0 3 "/" Enter cancels it.
    frmQL* panel = r.station.panel();
    QTest::keyClick(panel, Qt::Key_Minus, Qt::KeypadModifier);
    for (Qt::Key d : {Qt::Key_0, Qt::Key_3}) QTest::keyClick(panel, d, Qt::KeypadModifier);
    QTest::keyClick(panel, Qt::Key_Slash, Qt::KeypadModifier);
    EXPECT_EQ(k->display()->text(), QStringLiteral("dIt03C/N"));
    QTest::keyClick(panel, Qt::Key_Return);
    r.timers.advance(1000);
    EXPECT_TRUE(r.tagOf(QStringLiteral("03-I")).isEmpty());

    // The speed keys Ctrl+0 … Ctrl+6 are not the keypad's digits, on the
    // keypad or on the panel, also when Ctrl is let go before the digit.
    r.clickKeys(keys("D 0"));
    for (QWidget* w : {static_cast<QWidget*>(k), static_cast<QWidget*>(panel)}) {
        for (Qt::Key d : {Qt::Key_1, Qt::Key_6, Qt::Key_0, Qt::Key_0}) QTest::keyClick(w, d, Qt::ControlModifier);
        QTest::keyPress(w, Qt::Key_Control);
        QTest::keyPress(w, Qt::Key_2, Qt::ControlModifier);
        QTest::keyRelease(w, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyRelease(w, Qt::Key_2);
        EXPECT_EQ(k->display()->text(), QStringLiteral("D0"));
    }
    QTest::keyClick(k, Qt::Key_7, Qt::KeypadModifier);
    EXPECT_EQ(k->display()->text(), QStringLiteral("D07"));
    QTest::keyClick(k, Qt::Key_Escape);

    // Closed, it comes back from the menu.
    qobject_cast<QMdiSubWindow*>(k->parentWidget())->close();
    EXPECT_FALSE(r.visible(k));
    r.win.action("mnuVisualizzaTabulatore")->trigger();
    EXPECT_TRUE(r.visible(k));
}

// The devices window of the demo station: two rows; the neighbour's
// reversal request blinks on it and the DM consents with two clicks, the
// pictures following the block timer; our own request rings the bell,
// which the menu silences; the window comes back from the menu.
TEST(DeskWindows, TheDevicesWindowShowsAndWorksTheDevices) {
    WindowsRig r("Roccaverde.sqlite");
    ASSERT_EQ(r.prog.state(), SessionState::Running);
    frmDispBanalizz* w = r.station.lineDevices();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Banalizz."));
    EXPECT_TRUE(r.visible(w));
    EXPECT_TRUE(r.win.action("mnuVisualizzaDispositiviDiBanalizzazione")->isEnabled());
    EXPECT_TRUE(r.win.action("mnuTacitazioniSuoneriaBAB")->isEnabled());
    // A station with bidirectional-line devices has the BAN written order.
    EXPECT_TRUE(r.win.action("mnuStrumentiModulisticaM40BanBa")->isEnabled());
    using D = Banalizzazione::Dispositivo;
    EXPECT_TRUE(w->file(2, D::TBfs).endsWith(QLatin1String("TBfs01dx.gif")));
    EXPECT_TRUE(w->file(1, D::TBfs).endsWith(QLatin1String("TBfs00C.gif")));

    auto click = [&](int access, D d, Qt::MouseButton b) {
        QGraphicsPixmapItem* item = w->item(access, d);
        const QPoint p = w->view()->mapFromScene(item->sceneBoundingRect().center());
        QTest::mouseClick(w->view()->viewport(), b, Qt::NoModifier, p);
    };
    // The neighbour asks to turn track D: the panel's reversal timer blinks
    // Cs/Rc 02 on the window; Cs/Rc 02 to the right and Cs-Rc/Lfs 02 consent.
    Stati& s = r.s();
    s.InversioneBABInCorso[2] = true;
    s.InversioneBABVersoLinea[2] = true;
    s.AttesaInversioneBAB[2] = 60;
    r.station.panelTimers()->tmrInvBAB->start();
    r.timers.advance(1000);
    EXPECT_TRUE(w->file(2, D::CsRc).endsWith(QLatin1String("CsRC10C.gif"))) << w->file(2, D::CsRc).toStdString();
    click(2, D::CsRc, Qt::RightButton);
    click(2, D::CsRcLfs, Qt::LeftButton);
    EXPECT_TRUE(s.InversioneBABConsenso[2]);
    ASSERT_TRUE(r.timers.advanceUntil(
        5000, [&] { return s.SensoVersoStazione[2]; }, 100));
    EXPECT_TRUE(w->file(2, D::TBfs).endsWith(QLatin1String("Tbfs00dx.gif"))) << w->file(2, D::TBfs).toStdString();

    // Our own request on track S.
    click(1, D::CsRc, Qt::RightButton);
    EXPECT_TRUE(w->file(1, D::CsRc).endsWith(QLatin1String("CsRc00dx.gif")));
    click(1, D::CsRcLfs, Qt::LeftButton);
    EXPECT_TRUE(w->file(1, D::CsRcLfs).endsWith(QLatin1String("CsRCLfs0.gif")));
    EXPECT_TRUE(r.s().InversioneBABVersoLinea[1]);
    EXPECT_TRUE(r.prog.suonerie().fsRinging());
    r.win.action("mnuTacitazioniSuoneriaBAB")->trigger();
    EXPECT_FALSE(r.prog.suonerie().fsRinging());

    qobject_cast<QMdiSubWindow*>(w->parentWidget())->showMinimized();
    r.win.action("mnuVisualizzaDispositiviDiBanalizzazione")->trigger();
    EXPECT_FALSE(qobject_cast<QMdiSubWindow*>(w->parentWidget())->isMinimized());
    // This station is worked from the desk: the keypad entry says so.
    r.prog.menuCommand(QStringLiteral("mnuVisualizzaTabulatore"));
    EXPECT_TRUE(r.prog.panel(2).text.contains(QStringLiteral("tabulatore")));
}

// TlD pressed on the desk window: the seal question, then the lever
// unsealed; the right button seals it again.
TEST(DeskWindows, ASealedLeverOnTheDeskWindow) {
    WindowsRig r("Roccaverde.sqlite");
    frmBanco* desk = r.station.desk();
    ASSERT_TRUE(desk);
    const int tld = r.prog.stationConnection->scalar(QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'TlD'")).toInt();
    auto press = [&](Qt::MouseButton b) {
        const QPoint p = desk->view()->mapFromScene(desk->item(tld)->sceneBoundingRect().center());
        QTest::mouseClick(desk->view()->viewport(), b, Qt::NoModifier, p);
    };
    r.op.yesNo = {true};
    press(Qt::LeftButton);
    ASSERT_FALSE(r.op.said.empty());
    EXPECT_EQ(r.op.said.back().text, QStringLiteral("Spiombare levetta TlD?"));
    EXPECT_TRUE(r.s().DistruzioneAbilitata);
    EXPECT_TRUE(desk->file(tld).endsWith(QLatin1String("TlD0sx.gif")));
    press(Qt::RightButton);
    EXPECT_FALSE(r.s().DistruzioneAbilitata);
    EXPECT_TRUE(desk->file(tld).endsWith(QLatin1String("TlD1C.gif")));
}
