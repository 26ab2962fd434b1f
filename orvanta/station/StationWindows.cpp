/*
 * Builds, shows and tears down every window of an open station over the session's
 * StationSimulation. load first unloads, then makes the panel, the optional desk, the keypad and
 * the line-device windows as hidden MDI children, each with a WindowPlaceKeeper, and attaches
 * panel and desk to the simulation; showPanelThenDesk then reveals them. attachTo fills the
 * MainProgram hooks with lambdas capturing this, so the main window's commands land here and in
 * the TrafficWindows and OrderWindows members. Keys from the panel, the device windows, the train
 * graph and the traffic windows reach the keypad through onPanelKey only in keypad mode. unload
 * stores the window places and deletes everything, detaching the views from the simulation before
 * the panel and desk go.
 */
#include "station/StationWindows.h"

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtDebug>

#include "interlocking/DeskCommands.h"
#include "operator/M40.h"
#include "interlocking/LineBlock.h"
#include "interlocking/Banalizzazione.h"
#include "interlocking/Tabulatore.h"
#include "interlocking/frmBanco.h"
#include "interlocking/frmDispBanalizz.h"
#include "interlocking/frmTabulatore.h"
#include "automation/AutIt.h"
#include "panel/Blinking.h"
#include "panel/PanelTimers.h"
#include "operator/Telephone.h"
#include "operator/frmTelefonoIN.h"
#include "operator/frmTelefonoOUT.h"
#include "graph/frmTrainGraph.h"
#include "graph/TrainGraphLogic.h"
#include "station/StationTrains.h"
#include "panel/PanelModel.h"
#include "panel/VerificationCycle.h"
#include "gui/Placement.h"
#include "gui/WindowPlaceKeeper.h"
#include "gui/ZoomView.h"
#include "station/WindowPlaces.h"
#include "station/PanelDeskArrangement.h"
#include "gui/ZoomView.h"
#include "panel/frmQL.h"
#include "pictures/PictureStore.h"
#include "session/MainProgram.h"
#include "session/frmPrincipale.h"
#include "session/TrafficCommands.h"
#include "station/StationSession.h"

namespace orv {

StationWindows::StationWindows(StationSession& session)
    : pictures_(std::make_unique<PictureStore>()), session_(session), sim_(session.simulation()) {
    // Every picture the store cannot find is reported once through notice, with its path.
    pictures_->setMissingHandler(
        [this](const QString& path) { notice(QStringLiteral("Immagine mancante: %1").arg(path)); });
}

// Deletes the windows while session_ and sim_ are still usable.
StationWindows::~StationWindows() { unload(); }

void StationWindows::notice(const QString& text) {
    // Without an onNotice handler the text goes to qWarning unquoted.
    if (onNotice) onNotice(text);
    else qWarning().noquote() << text;
}

void StationWindows::setOccupationHook(std::function<void(VerificationCycle&)> hook) {
    sim_.setOccupationHook(std::move(hook));
}

// Always unloads first, so a second load starts with no windows left over. When the station is
// closing it returns false with an empty error, and the attachTo hook then reports nothing. Every
// later failure goes through fail, which unloads what was already built.
bool StationWindows::load(QMdiArea* mdi, QString* error) {
    MainProgram& main = session_.program();
    unload();
    if (error) error->clear();
    if (main.ChiusuraPdS) return false;
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        unload();
        return false;
    };
    main_ = &main;
    mdi_ = mdi;
    host_ = mdi ? mdi->window() : nullptr;
    pictures_->clear();
    const auto& st = main.stationConnection;
    const auto& ln = main.lineConnection;

    // The session refused the station before any window was made.
    if (!sim_.loaded())
        return fail(session_.buildError().isEmpty() ? QStringLiteral("Nessun PdS aperto.") : session_.buildError());

    // The windows.
    panel_ = new frmQL(*sim_.panelModel(), *pictures_, sim_.panelFolder(), st, ln);
    // Closing the panel only hides it; unload deletes it through drop, so panel_ never dangles.
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->onKeyReleased = [this](int key) {
        // onPanelKey is set only by loadDeviceWindows when the station has a keypad, so keys are
        // dropped otherwise.
        if (main_ && main_->links().keypadMode() && onPanelKey) onPanelKey(key);
    };
    MainProgram* mainPtr = &main;
    panel_->paddleOrder = [mainPtr](int id) { return mainPtr->traffic().ordinePalettaEnte(id); };
    panel_->onPaddleOrder = [mainPtr](int cdb, int trains) {
        mainPtr->MostraAvviso(TrafficCommands::avvisoPaletta(cdb, trains), 0);
    };
    // Runs when the trainee closes the panel. It stores the panel's place, then queues
    // closeStation on the MDI area (or the panel) so the close starts after the panel's own close
    // handling has returned rather than inside it.
    panel_->onClosed = [this, mainPtr] {
        // Closing the panel closes the station.
        if (panelPlace_) panelPlace_->store();
        // Nothing is left to close once the station has already been unloaded.
        if (!desk_ && !sim_.loaded()) return;
        QMetaObject::invokeMethod(
            mdi_ ? static_cast<QObject*>(mdi_) : static_cast<QObject*>(panel_),
            [mainPtr] {
                // The state is checked again on delivery, since the station may have been closed
                // between queueing and running.
                if (!mainPtr->ChiusuraPdS && mainPtr->state() != SessionState::NoStation) mainPtr->closeStation();
            },
            Qt::QueuedConnection);
    };
    if (mdi) {
        // Both frames are made hidden and survive a close, like the panel; showPanelThenDesk shows
        // them.
        panelFrame_ = mdi->addSubWindow(panel_);
        panelFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
        panelFrame_->hide();
        panelPlace_ = new WindowPlaceKeeper(panelFrame_, finestreStore(st, QStringLiteral("frmQL")));
    } else {
        panelPlace_ = new WindowPlaceKeeper(panel_, finestreStore(st, QStringLiteral("frmQL")));
        // Outside MDI the place is applied at once. Within MDI the arrangement below decides the
        // first layout.
        panelPlace_->apply();
    }
    // A station worked only from the keypad has no desk model, and desk_ then stays null.
    if (const DeskModel* deskModel = sim_.deskModel()) {
        desk_ = new frmBanco(*deskModel, *pictures_, sim_.deskFolder(), sim_.deskInput());
        if (mdi) {
            deskFrame_ = mdi->addSubWindow(desk_);
            deskFrame_->setAttribute(Qt::WA_DeleteOnClose, false);
            deskFrame_->hide();
            deskPlace_ = new WindowPlaceKeeper(deskFrame_, finestreStore(st, QStringLiteral("frmBanco")));
        } else {
            deskPlace_ = new WindowPlaceKeeper(desk_, finestreStore(st, QStringLiteral("frmBanco")));
        }
    }

    // The simulation paints these windows from now on.
    sim_.attachViews(panel_, desk_);
    // Built after attachViews, because the device windows' key forwarding relies on the
    // simulation's keypad and line devices.
    loadDeviceWindows();
    if (mdi) {
        // The panel and the desk fill the area until the trainee places them.
        PanelDeskArrangement::Member p{panelFrame_, panel_, panel_->view(), panelPlace_, QStringLiteral("frmQL")};
        // An empty member tells the arrangement there is no desk.
        PanelDeskArrangement::Member d;
        if (desk_) d = {deskFrame_, desk_, desk_->view(), deskPlace_, QStringLiteral("frmBanco")};
        arrangement_ = new PanelDeskArrangement(mdi, st, p, d);
        if (keypadFrame_)
            arrangement_->addCompanion({keypadFrame_, keypad_, nullptr, keypadPlace_, QStringLiteral("frmTabulatore")});
        if (lineDevicesFrame_)
            arrangement_->addCompanion(
                {lineDevicesFrame_, lineDevices_, nullptr, lineDevicesPlace_, QStringLiteral("frmDispBanalizz")});
        // In keypad mode the desk stays out of the layout.
        arrangement_->setDeskShown(!(stati() && stati()->modoTabulatore));
        arrangement_->apply();
        for (ZoomView* v : {panel_->view(), desk_ ? desk_->view() : nullptr}) {
            if (!v) continue;
            v->menu()->addSeparator();
            // The QPointer makes the menu action do nothing once unload has deleted the
            // arrangement, while the view's menu lives on.
            QPointer<PanelDeskArrangement> a = arrangement_;
            v->menu()->addAction(QStringLiteral("Quadro e banco a tutta finestra"), v, [a] {
                if (a) a->fillAgain();
            });
        }
    } else {
        panelPlace_->apply();
        if (deskPlace_) deskPlace_->apply();
    }
    return true;
}

// Adds w as a hidden, non-deleting MDI child when there is an MDI area, and applies its stored
// place under the name place. Needs main_ set, which load does first. It expects *frame to be null
// on entry, as unload leaves it. It returns the frame when one was made, else w itself, so callers
// resize whatever the user actually sees.
QWidget* StationWindows::addChild(QWidget* w, QMdiSubWindow** frame, const QString& place) {
    WindowPlaceKeeper* keeper = nullptr;
    if (mdi_) {
        *frame = mdi_->addSubWindow(w);
        (*frame)->setAttribute(Qt::WA_DeleteOnClose, false);
        (*frame)->hide();
        keeper = new WindowPlaceKeeper(*frame, finestreStore(main_->stationConnection, place));
    } else {
        keeper = new WindowPlaceKeeper(w, finestreStore(main_->stationConnection, place));
    }
    keeper->apply();
    // The keeper is recorded by identity so unload can forget it later; the frame owns it.
    if (w == keypad_) keypadPlace_ = keeper;
    if (w == lineDevices_) lineDevicesPlace_ = keeper;
    return *frame ? static_cast<QWidget*>(*frame) : w;
}

// The route keypad of a keypad station and the devices of its BAB lines,
// over their logic; keys typed on the panel and on the devices go to the
// keypad.
void StationWindows::loadDeviceWindows() {
    // Only a keypad station has a Tabulatore. A Qt key plus the current modifiers becomes a keypad
    // code, and a code of 0 is not pressed.
    if (Tabulatore* k = sim_.keypad()) {
        keypad_ = new frmTabulatore(*k, *pictures_, sim_.deskFolder());
        addChild(keypad_, &keypadFrame_, QStringLiteral("frmTabulatore"));
        frmTabulatore* view = keypad_;
        onPanelKey = [k, view](int key) {
            if (const int code = view->codiceTasto(key, QGuiApplication::keyboardModifiers())) k->PressioneTasti(code);
        };
    }
    if (Banalizzazione* b = sim_.lineDevices()) {
        lineDevices_ = new frmDispBanalizz(*b, *pictures_, sim_.deskFolder());
        QWidget* shown = addChild(lineDevices_, &lineDevicesFrame_, QStringLiteral("frmDispBanalizz"));
        // Without a stored record the window takes its natural size, plus 8×30 pixels for an MDI
        // frame. For example, 400×300 becomes 408×330.
        if (!finestreRead(main_->stationConnection, QStringLiteral("frmDispBanalizz")))
            shown->resize(lineDevices_->naturalSize() + (lineDevicesFrame_ ? QSize(8, 30) : QSize()));
        frmDispBanalizz* view = lineDevices_;
        // The logic pushes picture changes to the view; dropDeviceWindows clears this callback
        // before the view is deleted.
        b->onPicture = [view](int access, const QString& file) { view->setPicture(access, file); };
        view->onKeyReleased = [this](QKeyEvent* e) {
            if (onPanelKey && main_ && main_->links().keypadMode()) onPanelKey(e->key());
        };
    }
}

void StationWindows::showKeypad() {
    if (!keypad_) {
        // The notice appears only while the session is Running, and the call is otherwise silent.
        if (main_ && main_->state() == SessionState::Running)
            main_->MostraAvviso(
                QStringLiteral("Il PdS si manovra dal banco di manovra: il tabulatore comandi itinerari "
                               "non è in uso."),
                0);
        return;
    }
    if (mainWindow_) mainWindow_->bringBack(keypad_);
}

void StationWindows::showLineDevices() {
    if (!lineDevices_) {
        if (main_ && main_->state() == SessionState::Running)
            main_->MostraAvviso(QStringLiteral("Il PdS non ha linee a blocco automatico banalizzato (BAB): non ci sono "
                                               "dispositivi di banalizzazione."),
                                0);
        return;
    }
    if (mainWindow_) mainWindow_->bringBack(lineDevices_);
}

// Frame and inner widget were both made hidden, so both are shown. The desk is raised and
// activated after the panel so it ends on top. The devices come next and the keypad last, so in
// keypad mode the keypad is frontmost and takes the focus.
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
    // The devices beside the desk, the keypad in front in keypad mode.
    for (auto [frame, w] : {std::pair<QMdiSubWindow*, QWidget*>{lineDevicesFrame_, lineDevices_},
                            std::pair<QMdiSubWindow*, QWidget*>{keypadFrame_, keypad_}}) {
        if (!w) continue;
        QWidget* shown = frame ? static_cast<QWidget*>(frame) : w;
        shown->show();
        w->show();
        shown->raise();
    }
    if (keypad_) {
        if (mdi_ && keypadFrame_) mdi_->setActiveSubWindow(keypadFrame_);
        keypad_->setFocus();
    }
}

// Every hook captures this, so this object must outlive the MainProgram hooks or be detached
// first. It also records mainWindow_ and timers_, which showTrainGraph needs before it opens
// anything.
void StationWindows::attachTo(frmPrincipale& window, std::function<void(const QString&)> refused) {
    MainProgram& main = session_.program();
    MainProgram* m = &main;
    frmPrincipale* w = &window;
    TimerHost* t = &session_.timers();
    main.hooks.showPanelAndDesk = [this, w, refused] {
        QString why;
        // refused is called only with a non-empty reason, so a refusal while closing stays silent.
        if (!load(w->mdiArea(), &why)) {
            if (!why.isEmpty() && refused) refused(why);
            return;
        }
        showPanelThenDesk();
    };
    main.hooks.unloadChildWindows = [this] { unload(); };
    // "Visualizza": the panel and the desk come back when minimised or closed.
    main.hooks.showPanel = [this, w] { w->bringBack(panel_); };
    main.hooks.showDesk = [this, w] {
        // In keypad mode the desk cannot be brought back.
        if (!(stati() && stati()->modoTabulatore)) w->bringBack(desk_);
    };
    main.hooks.showKeypad = [this] { showKeypad(); };
    main.hooks.showLineDevices = [this] { showLineDevices(); };
    // The command paddle: the panel's pointer.
    main.hooks.setPaddle = [this](bool taken) {
        if (panel_) panel_->setPaddleActive(taken);
    };
    main.hooks.showIncomingCall = [this] { showIncomingCall(); };
    main.hooks.showOutgoingCall = [this] { openOutgoingCall(); };
    // The traffic windows, greyed while the data link is out of order.
    TrafficWindows::Context tc;
    tc.main = m;
    tc.mdi = w->mdiArea();
    tc.host = w;
    tc.timers = t;
    // The context is fetched on each call, not captured once, so it follows the simulation as it
    // stands.
    tc.station = [this, m]() -> const StationContext& { return sim_.contextFor(*m); };
    tc.keypadKey = [this, m](int key) {
        if (m->links().keypadMode() && onPanelKey) onPanelKey(key);
    };
    traffic_.attach(std::move(tc));
    main.hooks.showTrainList = [this] { traffic_.showTrainList(); };
    main.hooks.showM53 = [this] { traffic_.showM53(); };
    main.hooks.showInfoCircolazione = [this] { traffic_.showInfoCircolazione(); };
    main.hooks.showInfoConvogli = [this] { traffic_.showInfoConvogli(); };
    mainWindow_ = w;
    timers_ = t;
    main.hooks.showTrainGraph = [this] { showTrainGraph(); };
    OrderWindows::Context oc;
    oc.main = m;
    oc.station = [this, m]() -> const StationContext& { return sim_.contextFor(*m); };
    oc.host = w;
    oc.timers = t;
    oc.manutenzione = [this] { return sim_.manutenzione(); };
    orders_.attach(std::move(oc));
    main.hooks.showManutenzione = [this] { orders_.showManutenzione(); };
    main.hooks.showM40BanBa = [this] { orders_.showM40(M40Kind::DLBANBA); };
    main.hooks.showM40dbBa = [this] { orders_.showM40(M40Kind::DLdbBA); };
    main.hooks.showM40dbBmBcaBTel = [this] { orders_.showM40(M40Kind::DLdbBmBcaBTel); };
}

frmTrainGraph* StationWindows::trainGraph() const { return trainGraph_; }

// Keeps at most one train graph. The QPointer turns null once the delete-on-close window is gone,
// and the next call then builds a new one.
void StationWindows::showTrainGraph() {
    if (!main_ || !sim_.loaded() || !timers_) return;
    if (trainGraph_) {  // one window: the open one comes forward
        if (mainWindow_) mainWindow_->bringBack(trainGraph_);
        else trainGraph_->raise();
        return;
    }
    MainProgram* m = main_;
    auto* w = new frmTrainGraph(std::make_unique<TrainGraphLogic>(*m, sim_.contextFor(*m)), *timers_, m->op());
    trainGraph_ = w;
    w->onKeyReleased = [this](int key) {
        if (main_ && main_->links().keypadMode() && onPanelKey) onPanelKey(key);
    };
    w->onNotice = [m](const QString& text) { m->MostraAvviso(text, 0); };
    const auto store = finestreStore(main_->stationConnection, QStringLiteral("frmTrainGraph"));
    // A place counts as remembered only when the store has a read function and that function
    // returns a value.
    const bool remembered = store.read && store.read().has_value();
    QWidget* frame = w;
    if (mdi_) {
        trainGraphFrame_ = mdi_->addSubWindow(w);
        trainGraphFrame_->setAttribute(Qt::WA_DeleteOnClose);
        // The size is given in twips and divided by 15 for pixels. A width of 9000 twips, for
        // instance, opens 600 pixels wide.
        trainGraphFrame_->resize(frmTrainGraph::kWidthTwips / 15, frmTrainGraph::kHeightTwips / 15);
        frame = trainGraphFrame_;
    } else {
        // Outside MDI the graph becomes a top-level window owned by the main window.
        w->setParent(host_, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    trainGraphPlace_ = new WindowPlaceKeeper(frame, store);
    // With no remembered place the graph is centred instead.
    if (remembered) trainGraphPlace_->apply();
    else w->centreInArea();
    frame->show();
    w->show();
    if (mainWindow_) mainWindow_->bringBack(w);
}

void StationWindows::showIncomingCall() {
    Telephone* phone = telephone();
    if (!phone) return;
    // The incoming window is made once per load and reused; unload deletes it.
    if (!phoneIn_) {
        phoneIn_ = new frmTelefonoIN(*phone, host_);
        phoneIn_->centreOver(host_);
        phoneIn_->placement = [this](const QSize& size) { return callWindowPlace(size); };
    }
    phoneIn_->showWithFocus();
}

QPoint StationWindows::callWindowPlace(const QSize& size) const {
    // Before the station's windows exist (the day's first calls come while
    // it is prepared) the main window's area is known already.
    QMdiArea* mdi = mdi_ ? mdi_ : (mainWindow_ ? mainWindow_->mdiArea() : nullptr);
    // With MDI the corner is chosen within the area's viewport, otherwise within the host window.
    QWidget* areaWidget = mdi ? mdi->viewport() : host_;
    if (!areaWidget) return {};
    const QRect area(areaWidget->mapToGlobal(QPoint(0, 0)), areaWidget->size());
    // What the two drawings show, as it stands on the screen now.
    QList<QRect> drawn;
    for (ZoomView* v : {panel_ ? panel_->view() : nullptr, desk_ ? desk_->view() : nullptr}) {
        if (!v || !v->isVisible() || !v->scene()) continue;
        const QRect seen = v->viewport()->rect();
        // Each visible item of each visible view is mapped to the viewport, clipped to what is on
        // screen, and turned into global coordinates. placeInCorner then weighs these rectangles
        // against the four corners.
        for (const QGraphicsItem* it : v->scene()->items()) {
            if (!it->isVisible()) continue;
            const QRect r = v->mapFromScene(it->sceneBoundingRect()).boundingRect().intersected(seen);
            if (!r.isEmpty()) drawn << QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
        }
    }
    return placeInCorner(area, size, drawn);
}

void StationWindows::openOutgoingCall() {
    Telephone* phone = telephone();
    if (!phone) return;
    // phoneOut_ is a QPointer, so once that window has been deleted a fresh one is made here.
    if (phoneOut_) {  // one send at a time: the window already open comes forward
        phoneOut_->raise();
        phoneOut_->activateWindow();
        return;
    }
    phoneOut_ = new frmTelefonoOUT(*phone, host_);
    phoneOut_->centreOver(host_);
    phoneOut_->show();
    phoneOut_->activateWindow();
}

void StationWindows::unload() {
    traffic_.closeAll();
    // Traffic and order windows close first; the train graph's place is stored only while it is
    // visible.
    orders_.closeAll();  // before the maintenance logic their window shows
    if (trainGraph_) {
        if (trainGraphPlace_ && trainGraph_->isVisible()) trainGraphPlace_->store();
        if (trainGraphFrame_) {
            if (mdi_) mdi_->removeSubWindow(trainGraphFrame_);
            // Deleting the MDI frame deletes the graph inside it.
            delete trainGraphFrame_.data();
        } else {
            delete trainGraph_.data();
        }
    }
    trainGraphPlace_ = nullptr;  // owned by its frame
    if (phoneOut_) delete phoneOut_.data();
    delete phoneIn_;  // the queue goes with the station
    phoneIn_ = nullptr;
    dropDeviceWindows();
    // The simulation stops painting into the panel and desk before they are deleted.
    sim_.attachViews(nullptr, nullptr);
    if (arrangement_) arrangement_->store();
    delete arrangement_.data();
    if (panelPlace_ && panel_ && panel_->isVisible()) panelPlace_->store();
    if (deskPlace_ && desk_ && desk_->isVisible()) deskPlace_->store();
    panelPlace_ = deskPlace_ = nullptr;  // owned by their frames
    // The callback captures this and queues closeStation, so it is removed before the panel is
    // destroyed.
    if (panel_) panel_->onClosed = nullptr;
    drop(panelFrame_, panel_);
    drop(deskFrame_, desk_);
    panel_ = nullptr;
    desk_ = nullptr;
}

// Deletes the frame, which takes w with it, or deletes w alone outside MDI, then nulls the
// caller's frame pointer.
void StationWindows::drop(QMdiSubWindow*& frame, QWidget* w) {
    if (frame) {
        if (mdi_) mdi_->removeSubWindow(frame);
        delete frame;  // deletes the window inside
    } else {
        delete w;
    }
    frame = nullptr;
}

void StationWindows::dropDeviceWindows() {
    // Cleared first because it captures the keypad view deleted just below.
    onPanelKey = nullptr;
    if (Banalizzazione* b = sim_.lineDevices()) b->onPicture = nullptr;
    drop(keypadFrame_, keypad_);
    drop(lineDevicesFrame_, lineDevices_);
    keypadPlace_ = lineDevicesPlace_ = nullptr;  // owned by their frames
    keypad_ = nullptr;
    lineDevices_ = nullptr;
}

}  // namespace orv
