/*
 * The main window mirrors MainProgram. buildMenus turns the program's menu items into menus and
 * actions keyed by item name, and buildStatusBar adds four clickable panels and a speed panel.
 * refresh copies captions, enabled state, reasons, panel texts and the title from the program.
 * Each triggered action goes to command, which handles exit, speed, manual and about itself and
 * passes any other name to MainProgram::menuCommand. An event filter on the menu bar and the
 * panels turns tooltips and clicks into program calls.
 */
#include "session/frmPrincipale.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QStatusBar>
#include <QToolTip>
#include <QUrl>

#include "session/frmGuida.h"
#include "session/frmInformazioniSu.h"
#include "time/Timers.h"

namespace orv {

frmPrincipale::frmPrincipale(MainProgram& program, QWidget* parent) : QMainWindow(parent), program_(program) {
    setObjectName(QStringLiteral("frmPrincipale"));
    // By default the address goes to the system's handler; the public member can be replaced after
    // construction.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    mdi_->setBackground(QColor(96, 104, 112));
    setCentralWidget(mdi_);
    buildMenus();
    buildStatusBar();
    resize(1280, 800);
    refresh();
}

void frmPrincipale::buildMenus() {
    const auto& items = program_.menus().items();
    auto hasChildren = [&](const QString& name) {
        for (const auto& it : items)
            if (it.parent == name) return true;
        return false;
    };
    // Items are taken in list order, so a parent must come before its children; an item whose
    // parent is not yet a menu is skipped. An item becomes a submenu when any item names it as its
    // parent, and otherwise an action.
    for (const auto& it : items) {
        QMenu* parentMenu = it.parent.isEmpty() ? nullptr : menus_.value(it.parent);
        if (!it.parent.isEmpty() && !parentMenu) continue;
        if (it.separatorBefore && parentMenu) parentMenu->addSeparator();
        if (hasChildren(it.name)) {
            QMenu* m = parentMenu ? parentMenu->addMenu(it.caption) : menuBar()->addMenu(it.caption);
            m->setObjectName(it.name);
            // Entries not available in this version say so in a tooltip.
            m->setToolTipsVisible(true);
            menus_.insert(it.name, m);
            // The submenu's own action is stored too, so refresh can rename, enable and hide it
            // like a leaf entry.
            actions_.insert(it.name, m->menuAction());
        } else {
            QAction* a = parentMenu->addAction(it.caption);
            a->setObjectName(it.name);
            const QString name = it.name;
            // The name is captured by value, so each action sends its own item name to command.
            connect(a, &QAction::triggered, this, [this, name] { command(name); });
            actions_.insert(it.name, a);
        }
    }
    menuBar()->installEventFilter(this);
    // The reason of a menu taken away shows even while another window has the focus.
    menuBar()->setAttribute(Qt::WA_AlwaysShowToolTips);
    // Keys of the speed menu; the chosen speed carries a check mark.
    if (QAction* pause = actions_.value(QStringLiteral("mnuVelocitaPausa"))) {
        pause->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
        pause->setCheckable(true);
    }
    // The speed at position i gets Ctrl+(i+1): kSpeeds[3] is 10, so "mnuVelocita10" gets Ctrl+4. A
    // speed with no menu entry gets no key.
    for (size_t i = 0; i < kSpeeds.size(); ++i) {
        if (QAction* a = actions_.value(QStringLiteral("mnuVelocita%1").arg(kSpeeds[i]))) {
            a->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
            a->setCheckable(true);
        }
    }
}

namespace {
// A status-bar panel that reports clicks and double-clicks.
class PanelLabel : public QLabel {
public:
    using QLabel::QLabel;
};
}  // namespace

void frmPrincipale::buildStatusBar() {
    // Minimum widths in pixels; 0 leaves the notice panel without a minimum, since it stretches.
    static const int kWidths[] = {70, 0, 50, 110};
    for (int i = 0; i < 4; ++i) {
        auto* l = new PanelLabel(this);
        l->setObjectName(QStringLiteral("sbPrincipalePanel%1").arg(i + 1));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(i == 1 ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter);
        if (kWidths[i] > 0) l->setMinimumWidth(kWidths[i]);
        l->installEventFilter(this);
        // Stored 0-based; the program numbers panels from 1.
        panels_[static_cast<size_t>(i)] = l;
        // Left to right: time, notices (taking the rest), TEL, Aut-It.
        if (i < 2) statusBar()->addWidget(l, i == 1 ? 1 : 0);
        else statusBar()->addPermanentWidget(l);
    }
    // The speed of the simulation, at the far right.
    speedPanel_ = new QLabel(this);
    speedPanel_->setObjectName(QStringLiteral("sbPrincipaleVelocita"));
    speedPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    speedPanel_->setAlignment(Qt::AlignCenter);
    speedPanel_->setMinimumWidth(50);
    statusBar()->addPermanentWidget(speedPanel_);
    showSpeed();
}

void frmPrincipale::setTimerHost(QtTimerHost* host) {
    host_ = host;
    showSpeed();
}

void frmPrincipale::speedCommand(const QString& name) {
    if (!host_) return;
    if (name == QLatin1String("mnuVelocitaPausa")) {
        host_->setPaused(!host_->paused());
    } else {
        // The factor is the name's tail: "mnuVelocita30" gives 30. A tail that is not a positive
        // number leaves the speed and pause as they were.
        const int factor = name.mid(QStringLiteral("mnuVelocita").size()).toInt();
        if (factor <= 0) return;
        host_->setSpeed(factor);
        host_->setPaused(false);
    }
    showSpeed();
}

void frmPrincipale::showSpeed() {
    if (!speedPanel_) return;
    // With no host this reads as speed 1, not paused, so the panel shows ×1.
    const double speed = host_ ? host_->speed() : 1.0;
    const bool paused = host_ && host_->paused();
    const QString factor = QStringLiteral("×%1").arg(speed);
    speedPanel_->setText(paused ? QStringLiteral("Pausa") : factor);
    speedPanel_->setToolTip(
        paused ? QStringLiteral("Simulazione in pausa (velocità %1; Ctrl+0 riprende)").arg(factor)
               : QStringLiteral("Velocità della simulazione %1 (Ctrl+0 pausa, Ctrl+1…6 velocità)").arg(factor));
    if (QAction* a = actions_.value(QStringLiteral("mnuVelocitaPausa"))) a->setChecked(paused);
    // A speed is checked only when there is no pause and it equals the host's speed exactly, so a
    // speed outside kSpeeds leaves no entry checked.
    for (int s : kSpeeds)
        if (QAction* a = actions_.value(QStringLiteral("mnuVelocita%1").arg(s))) a->setChecked(!paused && speed == s);
}

bool frmPrincipale::eventFilter(QObject* watched, QEvent* e) {
    // A menu of the bar taken away for a while (a breakdown) says why when
    // the pointer rests on it: the bar itself shows no tooltips.
    if (watched == menuBar() && e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        QAction* a = menuBar()->actionAt(he->pos());
        // Only a disabled entry with a reason answers; refresh puts that reason in the status tip.
        // Returning true stops the bar's own tooltip handling.
        if (a && !a->isEnabled() && !a->statusTip().isEmpty()) {
            QToolTip::showText(he->globalPos(), a->statusTip(), menuBar());
            return true;
        }
    }
    // Release and double-click are reported with the 1-based panel number; the event is not
    // consumed and goes on to the base filter.
    for (int i = 0; i < 4; ++i) {
        if (watched != panels_[static_cast<size_t>(i)]) continue;
        // Clicks reach a panel even while it is shown disabled.
        if (e->type() == QEvent::MouseButtonRelease) program_.panelClicked(i + 1);
        else if (e->type() == QEvent::MouseButtonDblClick) program_.panelDoubleClicked(i + 1);
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmPrincipale::refresh() {
    for (const auto& it : program_.menus().items()) {
        if (QAction* a = actions_.value(it.name)) {
            const QString unavailable = program_.menuUnavailable(it.name);
            a->setText(it.caption);
            // An entry is usable only when the program enables it and gives no unavailability
            // text.
            a->setEnabled(it.enabled && unavailable.isEmpty());
            a->setVisible(it.visible);
            // Only an entry that cannot be used carries a tooltip of its own.
            QString why = unavailable;
            // The reason is taken in this order: the program's unavailability text, then the
            // item's disabled reason, then a fixed text for mnuStrumentiModulisticaM40BanBa while
            // the session runs.
            if (why.isEmpty() && !it.enabled) why = it.disabledReason;
            if (why.isEmpty() && !it.enabled && program_.state() == SessionState::Running &&
                it.name == QLatin1String("mnuStrumentiModulisticaM40BanBa"))
                why = QStringLiteral(
                    "Modulo per le linee banalizzate: la stazione non ha dispositivi di "
                    "banalizzazione.");
            a->setToolTip(why);
            // The status tip is where the menu-bar filter reads the reason; an empty reason clears
            // an earlier one.
            a->setStatusTip(why);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const StatusPanel& p = program_.panel(i + 1);
        QLabel* l = panels_[static_cast<size_t>(i)];
        l->setText(p.text);
        l->setToolTip(p.tooltip);
        // A disabled panel is drawn greyed but still takes clicks.
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, p.enabled ? palette().color(QPalette::WindowText)
                                                     : palette().color(QPalette::Disabled, QPalette::WindowText));
        l->setPalette(pal);
    }
    setWindowTitle(program_.caption());
}

void frmPrincipale::resizeEvent(QResizeEvent* e) { QMainWindow::resizeEvent(e); }

void frmPrincipale::openManual(const QString& anchor) {
    // Shown by the program itself: a computer without a browser reads it too.
    if (!guida_) {
        // A window of its own, not kept above the main window: the manual
        // can be read beside the panel or put behind it.
        guida_ = new frmGuida(QDir(program_.appPath()).filePath(QStringLiteral("Manuale")),
                              [this](const QUrl& url) { return openUrl && openUrl(url); });
        // Centred over the main window only when first made; later openings keep its place.
        guida_->move(geometry().center() - guida_->rect().center());
    }
    // Each opening goes back to index.htm, at the anchor if given, as "supporto" for the support
    // entry.
    guida_->showPage(QStringLiteral("index.htm"), anchor);
    guida_->show();
    // show alone does not restore a minimised window.
    if (guida_->isMinimized()) guida_->showNormal();
    guida_->raise();
    guida_->activateWindow();
}

void frmPrincipale::bringBack(QWidget* child) {
    if (!child) return;
    auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    // A child inside the MDI area is restored and raised through its sub-window frame; any other
    // child acts on itself.
    QWidget* w = frame ? static_cast<QWidget*>(frame) : child;
    if (w->isMinimized()) w->showNormal();
    else w->show();
    child->show();
    w->raise();
    if (frame) mdi_->setActiveSubWindow(frame);
    child->activateWindow();
    child->setFocus();
}

void frmPrincipale::command(const QString& name) {
    if (name == QLatin1String("mnuFileEsci")) close();
    else if (name.startsWith(QLatin1String("mnuVelocita"))) speedCommand(name);
    else if (name == QLatin1String("mnuQuestionGuidaManualeUtente")) openManual();
    else if (name == QLatin1String("mnuQuestionSupportoTecnico")) openManual(QStringLiteral("supporto"));
    else if (name == QLatin1String("mnuQuestionInformazioniSu")) {
        // The dialog is modal and on the stack: exec returns when OK closes it, and the dialog is
        // destroyed then.
        frmInformazioniSu dlg(this);
        dlg.exec();
    } else {
        program_.menuCommand(name);
    }
}

// guida_ has no parent, so nothing else deletes it.
frmPrincipale::~frmPrincipale() { delete guida_; }

void frmPrincipale::closeEvent(QCloseEvent* e) {
    if (guida_) guida_->close();
    // The flag lets exitProgram and exitRequested happen only on the first close event, even if
    // the window is closed again.
    if (!closing_) {
        closing_ = true;
        program_.exitProgram();
        emit exitRequested();
    }
    e->accept();
}

}  // namespace orv
