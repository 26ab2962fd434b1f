/*
 * Builds and tears down the windows of an open station around a StationSimulation: the panel
 * (frmQL) and, when a desk model exists, the desk (frmBanco), either as MDI subwindows or alone,
 * with their places kept in the station file. After the simulation loads, load attaches the
 * verification cycle, the line-block commands, the blinking ticks, the trains and telephone, and
 * the desk logic to those windows. It also registers per-kind desk handlers, which routeDeskInput
 * looks up by the Tipo of the button under the mouse. unload works in reverse: first the logic
 * that uses the state tables, then the timer handlers, then the windows, and the simulation last.
 */
#include "panel/StationWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtDebug>

#include "interlocking/DeskCommands.h"
#include "interlocking/LineBlock.h"
#include "interlocking/frmBanco.h"
#include "panel/AutIt.h"
#include "panel/Blinking.h"
#include "panel/PanelTimers.h"
#include "operator/Telephone.h"
#include "panel/Movement.h"
#include "panel/PanelModel.h"
#include "panel/VerificationCycle.h"
#include "panel/WindowPlaceKeeper.h"
#include "panel/frmQL.h"
#include "pictures/PictureStore.h"
#include "session/MainProgram.h"

namespace orv {

StationWindows::StationWindows() : pictures_(std::make_unique<PictureStore>()) {
    // Each missing picture path is passed on as a notice.
    pictures_->setMissingHandler([this](const QString& path) {
        notice(QStringLiteral("Immagine mancante: %1").arg(path));
    });
    // The simulation's notices go through the same onNotice as the windows' own.
    sim_.onNotice = [this](const QString& text) { notice(text); };
}

StationWindows::~StationWindows() { unload(); }

void StationWindows::notice(const QString& text) {
    if (onNotice)
        onNotice(text);
    else
        qWarning().noquote() << text;
}

void StationWindows::setOccupationHook(std::function<void(VerificationCycle&)> hook) {
    sim_.setOccupationHook(std::move(hook));
}

bool StationWindows::load(MainProgram& main, QMdiArea* mdi, TimerHost& timers, QString* error) {
    unload();
    if (error) error->clear();
    // Nothing is done while the station is closing, and the error text stays empty.
    if (main.ChiusuraPdS) return false;
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        unload();
        return false;
    };
    main_ = &main;
    mdi_ = mdi;
    pictures_->clear();
    const auto& st = main.stationConnection;
    const auto& ln = main.lineConnection;

    // Everything that can refuse the station comes first, before any window.
    QString why;
    // A refusal here comes before any window exists, so fail only has the simulation's partial
    // state to undo.
    if (!sim_.load(main, timers, &why)) return fail(why);

    // The windows.
    panel_ = new frmQL(*sim_.panelModel(), *pictures_, sim_.panelFolder(), st, ln);
    // The panel is not deleted when it closes; unload deletes it through drop.
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->onKeyReleased = [this](int key) {
        // Panel keys reach onPanelKey only while the keypad menu entry is visible.
        if (main_ && main_->menus().visible(QStringLiteral("mnuVisualizzaTabulatore")) && onPanelKey) onPanelKey(key);
    };
    MainProgram* mainPtr = &main;
    panel_->onClosed = [this, mainPtr] {
        // Closing the panel closes the station.
        if (panelPlace_) panelPlace_->store();
        // With no desk and no loaded simulation there is no station left to close.
        if (!desk_ && !sim_.loaded()) return;
        // The call is queued, so closeStation runs after this close handler has returned; if the
        // context object is deleted first, Qt drops the call.
        QMetaObject::invokeMethod(
            mdi_ ? static_cast<QObject*>(mdi_) : static_cast<QObject*>(panel_),
            [mainPtr] {
                // The state is checked again when the call runs, since the station may have been
                // closed in the meantime.
                if (!mainPtr->ChiusuraPdS && mainPtr->state() != SessionState::NoStation) mainPtr->closeStation();
            },
            Qt::QueuedConnection);
    };
    // In an MDI area the frame is what is placed and shown; it starts hidden until
    // showPanelThenDesk.
    if (mdi) {
        panelFrame_ = mdi->addSubWindow(panel_);
        panelFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
        panelFrame_->hide();
        panelPlace_ = new WindowPlaceKeeper(panelFrame_, st, QStringLiteral("frmQL"));
        panelPlace_->apply();
    } else {
        panelPlace_ = new WindowPlaceKeeper(panel_, st, QStringLiteral("frmQL"));
        panelPlace_->apply();
    }
    // There is no desk model in keypad mode, so no desk window is made and desk_ stays null for
    // everything below.
    if (const DeskModel* deskModel = sim_.deskModel()) {
        desk_ = new frmBanco(*deskModel, *pictures_, sim_.deskFolder(), sim_.deskInput());
        if (mdi) {
            deskFrame_ = mdi->addSubWindow(desk_);
            deskFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
            deskFrame_->hide();
            deskPlace_ = new WindowPlaceKeeper(deskFrame_, st, QStringLiteral("frmBanco"));
        } else {
            deskPlace_ = new WindowPlaceKeeper(desk_, st, QStringLiteral("frmBanco"));
        }
        deskPlace_->apply();
    }

    // The verification cycle on its timer, painting these windows.
    sim_.startCycle(panel_, desk_);

    // Line-block commands and the panel's blinking ticks.
    LineBlockContext lc;
    // The line-block, blinking and desk-logic contexts all work on the simulation's state tables
    // and the same station and line connections.
    lc.stati = sim_.stati();
    lc.station = st;
    lc.line = ln;
    lc.NomeStazione = main.NomeStazione;
    lc.deskFolder = sim_.deskFolder();
    lc.desk = desk_;
    lc.op = &main.op();
    lc.random = &main.random();
    lc.timers = &timers;
    lc.MostraAvviso = [mainPtr](const QString& text, int seconds) { mainPtr->MostraAvviso(text, seconds); };
    lineBlock_ = std::make_unique<LineBlock>(lc);
    BlinkingContext bc;
    bc.stati = sim_.stati();
    bc.station = st;
    bc.line = ln;
    bc.NomeStazione = main.NomeStazione;
    bc.panelFolder = sim_.panelFolder();
    bc.panel = panel_;
    // lineBlock_ is read at call time, so a call after unload has reset it does nothing.
    bc.PSenBA = [this](int a) {
        if (lineBlock_) lineBlock_->PSenBA(a);
    };
    blinking_ = std::make_unique<Blinking>(bc);
    // Handlers go on the simulation's own timers; unload disconnects them before blinking_ is
    // freed.
    blinking_->connect(*sim_.panelTimers());
    // TmRCs buttons react to mouse-down only; the two empty entries leave mouse-up and click
    // unhandled.
    onDeskKind(QStringLiteral("TmRCs"), {[this](int id, int b, int) {
                                             if (lineBlock_) lineBlock_->TmRCsMouseDown(id, b);
                                         },
                                         {}, {}});
    onDeskKind(QStringLiteral("TlB"), {[this](int id, int b, int) {
                                           if (lineBlock_) lineBlock_->TlBMouseDown(id, b);
                                       },
                                       [this](int id, int b, int) {
                                           if (lineBlock_) lineBlock_->TlBMouseUp(id, b);
                                       },
                                       {}});
    // The trains: occupation by trains in the cycle, the movement tick, the drivers' calls.
    telephone_ = std::make_unique<Telephone>(main);
    // The trains share the simulation, the main program and the telephone; unload resets trains_
    // before telephone_.
    trains_ = std::make_unique<StationTrains>(sim_, main, telephone_.get());
    // A train about to leave its platform asks the route automation for its route.
    if (AutIt* autIt = sim_.autIt())
        trains_->movement().context().RichiestaAutIt = [autIt](int numero, const QString& richiesta, int parametro) {
            // The train number is passed to the route automation as text.
            QString evento = richiesta;
            autIt->RichiestaAutIt(QString::number(numero), evento, parametro);
        };
    // The desk's own commands: route buttons, switch and crossing levers,
    // its 1-second timer and the route timers.
    DeskEnvironment de = DeskLogic::environmentFor(sim_, main, desk_, panel_);
    de.PSenBA = [this](int a) {
        if (lineBlock_) lineBlock_->PSenBA(a);
    };
    // The desk logic creates its timers on the same host as the panel timers.
    deskLogic_ = std::make_unique<DeskLogic>(std::move(de), timers);
    // This is called after startCycle, when the simulation's cycle already exists.
    deskLogic_->connectCycle(sim_);
    // The four kinds share one mouse-down and mouse-up pair that forwards id, button and shift
    // state to the desk commands.
    for (const char* kind : {"P", "D", "FD", "PL"})
        onDeskKind(QString::fromLatin1(kind), {[this](int id, int b, int sh) {
                                                   if (deskLogic_) deskLogic_->commands().mouseDown(id, b, sh);
                                               },
                                               [this](int id, int b, int sh) {
                                                   if (deskLogic_) deskLogic_->commands().mouseUp(id, b, sh);
                                               },
                                               {}});
    // Desk input is routed last, after every kind has been registered.
    routeDeskInput();
    return true;
}

// Each event is looked up by the button's kind when it happens; a kind with no handler for that
// event ignores it.
void StationWindows::routeDeskInput() {
    DeskInput& in = sim_.deskInput();
    in.mouseDown = [this](int id, int b, int sh) {
        if (const DeskKindHandlers* h = deskKind(id); h && h->mouseDown) h->mouseDown(id, b, sh);
    };
    in.mouseUp = [this](int id, int b, int sh) {
        if (const DeskKindHandlers* h = deskKind(id); h && h->mouseUp) h->mouseUp(id, b, sh);
    };
    in.click = [this](int id) {
        if (const DeskKindHandlers* h = deskKind(id); h && h->click) h->click(id);
    };
}

// Returns null when there is no desk model, when the id is not a desk button, or when its Tipo has
// no registered handlers.
const StationWindows::DeskKindHandlers* StationWindows::deskKind(int id) const {
    const DeskModel* model = sim_.deskModel();
    const DeskButton* b = model ? model->button(id) : nullptr;
    if (!b) return nullptr;
    auto it = deskKinds_.find(b->tipo);
    return it == deskKinds_.end() ? nullptr : &it->second;
}

// The frame, if any, and the widget inside it are both shown. The desk comes second and is raised
// and made the active subwindow, so it ends up on top; in keypad mode it stays hidden.
void StationWindows::showPanelThenDesk() {
    if (!panel_) return;
    QWidget* p = panelFrame_ ? static_cast<QWidget*>(panelFrame_) : panel_;
    p->show();
    panel_->show();
    if (desk_ && !(stati() && stati()->modoTabulatore)) {
        QWidget* d = deskFrame_ ? static_cast<QWidget*>(deskFrame_) : desk_;
        d->show();
        desk_->show();
        d->raise();
        if (mdi_ && deskFrame_) mdi_->setActiveSubWindow(deskFrame_);
    }
}

void StationWindows::unload() {
    deskLogic_.reset();   // before the state tables it works on
    trains_.reset();
    telephone_.reset();
    // The cycle and its timer handlers stop before blinking is disconnected and freed.
    sim_.stop();
    if (blinking_ && sim_.panelTimers()) Blinking::disconnect(*sim_.panelTimers());
    blinking_.reset();
    lineBlock_.reset();   // destroys tmrTlB
    // The place is stored only for visible windows, so a hidden window does not overwrite a saved
    // place.
    if (panelPlace_ && panel_ && panel_->isVisible()) panelPlace_->store();
    if (deskPlace_ && desk_ && desk_->isVisible()) deskPlace_->store();
    panelPlace_ = deskPlace_ = nullptr;   // owned by their frames
    // Cleared so that no close handler can start closing the station from here on.
    if (panel_) panel_->onClosed = nullptr;
    // With a frame, only the frame is deleted; without one the widget itself is deleted.
    auto drop = [this](QMdiSubWindow*& frame, QWidget* w) {
        if (frame) {
            if (mdi_) mdi_->removeSubWindow(frame);
            delete frame;   // deletes the window inside
        } else {
            delete w;
        }
        frame = nullptr;
    };
    drop(panelFrame_, panel_);
    drop(deskFrame_, desk_);
    panel_ = nullptr;
    desk_ = nullptr;
    // The simulation goes last, after every window and handler that refers to it.
    sim_.unload();
}

}  // namespace orv
