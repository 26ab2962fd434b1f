// Every entry of the main window's menu bar, taken from the menu model,
// with a session running on the demo station and its windows wired as the
// program wires them: an entry either does something that can be seen
// (a window comes back or opens, a question is asked, the menus, the
// status bar, the bells, the speed or the session change, the manual
// opens) or is disabled and says in its tooltip that this version does not
// have it yet. The TEL panel and Qt's Italian texts are here too.
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <gtest/gtest.h>

#include "gui/FileDialogs.h"
#include "interlocking/frmBanco.h"
#include "station/StationWindows.h"
#include "panel/frmQL.h"
#include "session/QtItalian.h"
#include "session/frmGuida.h"
#include "session/frmPrincipale.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

struct SessionWindowRig {
    DemoCopy demo;
    TestSession ts{7, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR)};
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram& prog = ts.prog;
    QtTimerHost speed;  // the speed menu's host (no timer of its own)
    frmPrincipale win{prog};
    StationWindows station{ts.session};
    QList<QUrl> urls;
    QStringList modals;  // class names of the modal windows that opened

    SessionWindowRig() {
        prog.hooks.refresh = [this] { win.refresh(); };
        station.attachTo(win);
        win.openUrl = [this](const QUrl& u) {
            urls << u;
            return true;
        };
        win.setTimerHost(&speed);
        win.show();
        start();
    }
    ~SessionWindowRig() { station.unload(); }

    void start() {
        if (prog.state() == SessionState::NoStation) prog.openStationFile(demo.station);
        if (prog.state() == SessionState::Opened) prog.startSession(1, 2);
    }

    // Everything an entry may change, one "what=value" line each.
    QStringList snapshot() const {
        QStringList s;
        for (const auto& it : prog.menus().items())
            s << QStringLiteral("menu %1=%2%3 %4").arg(it.name).arg(it.enabled).arg(it.visible).arg(it.caption);
        for (int i = 1; i <= 4; ++i)
            s << QStringLiteral("panel %1=%2|%3|%4")
                     .arg(i)
                     .arg(prog.panel(i).text, prog.panel(i).tooltip)
                     .arg(prog.panel(i).enabled);
        s << QStringLiteral("caption=") + prog.caption();
        s << QStringLiteral("state=%1").arg(static_cast<int>(prog.state()));
        s << QStringLiteral("said=%1").arg(op.said.size());
        s << QStringLiteral("sounding=%1").arg(audio.sounding());
        s << QStringLiteral("urls=%1").arg(urls.size());
        s << QStringLiteral("modals=%1").arg(modals.size());
        s << QStringLiteral("speed=") + win.speedPanel()->text();
        s << QStringLiteral("window=%1").arg(win.isVisible());
        for (QMdiSubWindow* w : win.mdiArea()->subWindowList())
            s << QStringLiteral("child %1=%2%3%4")
                     .arg(w->widget() ? w->widget()->metaObject()->className() : "?")
                     .arg(w->isVisible())
                     .arg(w->isMinimized())
                     .arg(win.mdiArea()->activeSubWindow() == w);
        if (station.panel()) s << QStringLiteral("paddle=%1").arg(station.panel()->paddleActive());
        // The manual's window and the page it shows.
        if (win.guida()) s << QStringLiteral("manual=") + win.guida()->browser()->source().toString();
        // Windows of their own (the telephone's), shown or not.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != &win && t->isVisible() && QByteArray(t->metaObject()->className()).contains("frm"))
                s << QStringLiteral("window %1").arg(QString::fromLatin1(t->metaObject()->className()));
        return s;
    }

    // A state every entry can act on: bells ringing, the station's windows
    // minimised, the simulation at an odd speed.
    void disturb() {
        prog.suonerie().SuoneriaAT(false);
        prog.suonerie().SuoneriaFSInvBAB(false);
        for (QMdiSubWindow* w : win.mdiArea()->subWindowList())
            if (w->isVisible()) w->showMinimized();
        speed.setSpeed(3);
        speed.setPaused(false);
        win.refresh();
    }
};

QStringList changes(const QStringList& before, const QStringList& after) {
    QStringList out;
    for (const QString& line : after)
        if (!before.contains(line)) out << line;
    for (const QString& line : before)
        if (!after.contains(line)) out << QStringLiteral("(gone) ") + line;
    return out;
}

bool isMenu(const MenuModel& m, const QString& name) {
    for (const auto& it : m.items())
        if (it.parent == name) return true;
    return false;
}

}  // namespace

TEST(MenuEntries, EveryEntryDoesSomethingOrSaysItIsNotAvailable) {
    SessionWindowRig r;
    ASSERT_EQ(r.prog.state(), SessionState::Running);
    ASSERT_TRUE(r.station.loaded());

    QStringList names;
    for (const auto& it : r.prog.menus().items()) names << it.name;
    int served = 0, unavailable = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        r.start();
        r.win.show();
        QAction* a = r.win.action(name);
        ASSERT_TRUE(a);

        if (isMenu(r.prog.menus(), name)) {
            auto* menu = r.win.findChild<QMenu*>(name);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->menuAction(), a);
            EXPECT_FALSE(menu->actions().isEmpty());
            continue;
        }
        if (!r.prog.menuUnavailable(name).isEmpty()) {
            EXPECT_FALSE(a->isEnabled());
            EXPECT_EQ(a->toolTip(), MenuModel::kNotInThisVersion);
            EXPECT_EQ(a->statusTip(), MenuModel::kNotInThisVersion);
            ++unavailable;
            continue;
        }

        // The session state may hold the entry off (a call to answer, a
        // station already open): put it on as its own condition would.
        r.prog.menus().setEnabled(name, true);
        r.prog.menus().setVisible(name, true);
        r.disturb();
        ASSERT_TRUE(a->isEnabled());
        const QStringList before = r.snapshot();
        QTimer::singleShot(0, [&r] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                r.modals << QString::fromLatin1(m->metaObject()->className());
                m->close();
            }
        });
        a->trigger();
        QCoreApplication::processEvents();
        const QStringList changed = changes(before, r.snapshot());
        EXPECT_FALSE(changed.isEmpty()) << "nothing happened";
        ++served;
    }
    // Both kinds exist, and everything the traffic needs is served.
    EXPECT_GT(unavailable, 0);
    for (const char* n : {"mnuVisualizzaQuadroLuminoso", "mnuVisualizzaBancoDiManovra", "mnuSICambianumerotreno",
                          "mnuSICambiaBinarioTreno", "mnuSIInserisciCausaRitardo", "mnuStrumentiPaletta"})
        EXPECT_TRUE(r.prog.menuUnavailable(QLatin1String(n)).isEmpty()) << n;
    EXPECT_GT(served, 20);
}

TEST(MenuEntries, VisualizzaBringsTheStationWindowsBack) {
    SessionWindowRig r;
    QMdiSubWindow* panel = qobject_cast<QMdiSubWindow*>(r.station.panel()->parentWidget());
    QMdiSubWindow* desk = qobject_cast<QMdiSubWindow*>(r.station.desk()->parentWidget());
    ASSERT_TRUE(panel && desk);
    panel->showMinimized();
    desk->close();  // the desk's frame only hides
    EXPECT_FALSE(desk->isVisible());

    r.win.action("mnuVisualizzaQuadroLuminoso")->trigger();
    EXPECT_FALSE(panel->isMinimized());
    EXPECT_EQ(r.win.mdiArea()->activeSubWindow(), panel);
    r.win.action("mnuVisualizzaBancoDiManovra")->trigger();
    EXPECT_TRUE(desk->isVisible());
    EXPECT_EQ(r.win.mdiArea()->activeSubWindow(), desk);
}

TEST(MenuEntries, ThePaddleEntryChangesCaptionAndPanelPointer) {
    SessionWindowRig r;
    QAction* a = r.win.action("mnuStrumentiPaletta");
    a->trigger();
    EXPECT_EQ(a->text(), "&Paletta di comando (posa)");
    EXPECT_TRUE(r.station.panel()->paddleActive());
    a->trigger();
    EXPECT_EQ(a->text(), "&Paletta di comando (prendi)");
    EXPECT_FALSE(r.station.panel()->paddleActive());
}

TEST(MenuEntries, UnavailableEntriesStayDisabledInEveryState) {
    DemoCopy demo;
    TestSession ts{2, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), demo.dir.path()};
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    prog.hooks.refresh = [&win] { win.refresh(); };

    QStringList names;
    for (const auto& it : prog.menus().items())
        if (!prog.menuUnavailable(it.name).isEmpty()) names << it.name;
    ASSERT_FALSE(names.isEmpty());
    auto check = [&](const char* when) {
        for (const QString& n : names) {
            QAction* a = win.action(n);
            EXPECT_FALSE(a->isEnabled()) << n.toStdString() << " " << when;
            EXPECT_EQ(a->toolTip(), MenuModel::kNotInThisVersion) << n.toStdString() << " " << when;
        }
    };
    check("at start");
    prog.openStationFile(demo.station);
    prog.startSession(2, 2);  // every automation entry enabled by its mode
    check("in a session");
    prog.closeStation();
    check("after closing");
    // An entry served by a window hook comes alive when its window is there.
    EXPECT_TRUE(names.contains("mnuTelefonoChiama"));
    prog.hooks.showOutgoingCall = [] {};
    win.refresh();
    EXPECT_TRUE(prog.menuUnavailable("mnuTelefonoChiama").isEmpty());
    EXPECT_NE(win.action("mnuTelefonoChiama")->toolTip(), MenuModel::kNotInThisVersion);
}

TEST(TelPanel, ACallWaitsUntilAWindowCanShowIt) {
    TestSession ts{2, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral("/opt/orvanta")};
    MainProgram& prog = ts.prog;
    frmPrincipale win{prog};
    prog.hooks.refresh = [&win] { win.refresh(); };
    win.show();
    QLabel* tel = win.statusPanel(3);
    EXPECT_TRUE(tel->isVisible());
    EXPECT_EQ(tel->text(), "TEL");

    prog.incomingCallWaiting();
    EXPECT_EQ(tel->toolTip(), "Telefono di stazione (una chiamata non risposta)");
    QTest::mouseDClick(tel, Qt::LeftButton);  // no window to show it in: the call keeps waiting
    EXPECT_TRUE(prog.panel(3).enabled);
    EXPECT_FALSE(win.action("mnuTelefonoRispondi")->isEnabled());
    EXPECT_EQ(win.action("mnuTelefonoRispondi")->toolTip(), MenuModel::kNotInThisVersion);

    int shown = 0;
    prog.hooks.showIncomingCall = [&shown] { ++shown; };
    win.refresh();
    EXPECT_TRUE(win.action("mnuTelefonoRispondi")->isEnabled());
    QTest::mouseDClick(tel, Qt::LeftButton);
    QTest::mouseDClick(tel, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(prog.panel(3).enabled);
    EXPECT_EQ(tel->toolTip(), "Telefono (nessuna chiamata non risposta)");
    EXPECT_FALSE(win.action("mnuTelefonoRispondi")->isEnabled());

    // The menu entry answers the next call the same way.
    prog.incomingCallWaiting();
    win.action("mnuTelefonoRispondi")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(prog.panel(3).enabled);
}

TEST(QtItalianTexts, StandardButtonsSpeakItalian) {
    QTranslator* t = installQtItalian(*QCoreApplication::instance());
    ASSERT_TRUE(t) << "qtbase_it.qm missing from Qt's translations folder";
    QMessageBox box(QMessageBox::Question, kProductName, QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QAbstractButton* b : box.buttons()) texts << b->text().remove(QLatin1Char('&'));
    texts.sort();
    QCoreApplication::removeTranslator(t);
    delete t;
    EXPECT_EQ(texts, (QStringList{"Annulla", "No", QString::fromUtf8("Sì")}));
}

TEST(QtItalianTexts, TheFileDialogSpeaksItalianAndWritesItalianDates) {
    QTranslator* t = installQtItalian(*QCoreApplication::instance());
    ASSERT_TRUE(t);
    const QLocale saved;
    useItalianLocale();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Roccaverde.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    {
        // Dated once written: closing after a write would date it now.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QFileDevice::FileModificationTime));
    }
    std::unique_ptr<QFileDialog> d(makeFileDialog(nullptr, MainProgram::kOpenTitle, dir.path(),
                                                  QStringLiteral("Posti di servizio (*.sqlite)"),
                                                  FileDialogMode::Open));
    d->setViewMode(QFileDialog::Detail);
    d->show();
    QAbstractProxyModel* proxy = d->proxyModel();
    ASSERT_TRUE(proxy);
    auto* fs = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_TRUE(fs);
    // The folder is read in the background.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs->index(path).isValid() && fs->rowCount(fs->index(dir.path())) > 0; }));
    const QString shown = proxy->mapFromSource(fs->index(path, 3)).data().toString();
    const QString texts = d->labelText(QFileDialog::LookIn);
    QLocale::setDefault(saved);
    QCoreApplication::removeTranslator(t);
    delete t;
    EXPECT_EQ(shown, QStringLiteral("05/01/26 07:00"));
    EXPECT_EQ(texts, QStringLiteral("Cerca in:"));
}
