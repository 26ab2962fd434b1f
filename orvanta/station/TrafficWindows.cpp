/*
 * Opens the station's traffic windows one of each kind: the train list, the M-53 register and the
 * circulation and train enquiries. A show call brings a live window forward, or else builds a new
 * one over a fresh session library object; if that object cannot be made, a notice replaces the
 * window. The list and the register become MDI children deleted on close, with a
 * WindowPlaceKeeper. The enquiries are windows over the host, centred unless a position is stored.
 * The QPointer members turn null when their window is deleted, and closeAll deletes whatever
 * remains.
 */
#include "station/TrafficWindows.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "corvel/cmdl1.h"
#include "operator/frmInfoCircolazione.h"
#include "operator/frmInfoConvogli.h"
#include "operator/frmM53.h"
#include "operator/frmTrainList.h"
#include "session/MainProgram.h"
#include "session/SessionLibrary.h"
#include "station/WindowPlaces.h"

namespace orv {

namespace {

// Every window has a library object of its own, connected to the open
// station and its line. Its StartTime is the session's start: an event
// due before it is taken as having happened, every later one must have
// been seen here.
std::shared_ptr<corvel::cmdl1> libraryFor(MainProgram& main) { return sessionLibrary(main); }

}  // namespace

// Closes every window still open before the context goes.
TrafficWindows::~TrafficWindows() { closeAll(); }

frmTrainList* TrafficWindows::trainList() const { return trainList_; }
frmM53* TrafficWindows::m53() const { return m53_; }
frmInfoCircolazione* TrafficWindows::infoCircolazione() const { return infoCircolazione_; }
frmInfoConvogli* TrafficWindows::infoConvogli() const { return infoConvogli_; }

// New windows need a main program with a line connection, a station accessor, and a station that
// is not closing.
bool TrafficWindows::open() const { return c_.main && c_.main->lineConnection && c_.station && !c_.main->ChiusuraPdS; }

void TrafficWindows::report(const QString& text) {
    if (c_.main) c_.main->MostraAvviso(text);
}

// Returns the MDI frame holding w when there is one, else w itself.
QWidget* TrafficWindows::frameOf(QWidget* w) const {
    auto* frame = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
    return frame ? static_cast<QWidget*>(frame) : w;
}

bool TrafficWindows::live(QWidget* w) const {
    if (!w) return false;
    // A window closed by the DM (it leaves the work area, or hides, at once)
    // is deleted a moment later: it does not count as open.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()); frame && c_.mdi)
        return c_.mdi->subWindowList().contains(frame);
    return w->isVisible();
}

void TrafficWindows::bringForward(QWidget* w) {
    QWidget* f = frameOf(w);
    // A minimised window is restored, not just shown.
    if (f->isMinimized()) f->showNormal();
    else f->show();
    w->show();
    f->raise();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(f); frame && c_.mdi) c_.mdi->setActiveSubWindow(frame);
    w->activateWindow();
    w->setFocus();
}

// onlyUniqueRow picks the store that reads a place only when the station has a single record for
// it. Closing the window deletes it, and the member QPointer then reads null.
QWidget* TrafficWindows::addChild(QWidget* w, const QString& place, bool onlyUniqueRow) {
    const db::ConnectionPtr st = c_.main->stationConnection;
    QWidget* frame = w;
    if (c_.mdi) {
        QMdiSubWindow* sub = c_.mdi->addSubWindow(w);
        // Closing the window ends it; opening it again rebuilds everything.
        sub->setAttribute(Qt::WA_DeleteOnClose, true);
        frame = sub;
    } else {
        w->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    auto* keeper =
        new WindowPlaceKeeper(frame, onlyUniqueRow ? finestreStoreIfUnique(st, place) : finestreStore(st, place));
    keeper->apply();
    return frame;
}

void TrafficWindows::showTrainList() {
    if (live(trainList_)) {
        bringForward(trainList_);
        return;
    }
    if (!open()) return;
    MainProgram* m = c_.main;
    TrainListContext tc;
    // The library may throw; the user then sees a notice and no window is made.
    try {
        tc.lib = libraryFor(*m);
    } catch (const std::exception& e) {
        report(QStringLiteral("Lista treni non disponibile: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    tc.station = &c_.station();
    tc.informazioniCircolazione = [m] { return m->informationFlag(1); };
    // A grown delay is announced to the public (when announcements are on).
    tc.annunciaRitardo = [m](std::int32_t numero, std::int32_t ora) {
        m->AutAsSintesiVocale(numero, QStringLiteral("Ritardo"), QString::number(ora));
    };
    tc.timers = c_.timers;
    auto list = std::make_unique<TrainList>(std::move(tc));
    trainList_ = new frmTrainList(std::move(list));
    // The keypad mode check lives in the function itself.
    trainList_->onKeyReleased = c_.keypadKey;
    addChild(trainList_, QStringLiteral("frmTrainList"), false);
    bringForward(trainList_);
}

void TrafficWindows::showM53() {
    if (live(m53_)) {
        bringForward(m53_);
        return;
    }
    if (!open()) return;
    MainProgram* m = c_.main;
    M53Context mc;
    try {
        mc.lib = libraryFor(*m);
    } catch (const std::exception& e) {
        report(QStringLiteral("Registro M-53 non disponibile: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    mc.station = &c_.station();
    m53_ = new frmM53(std::make_unique<M53>(std::move(mc)));
    m53_->onKeyReleased = c_.keypadKey;
    // Unlike the train list, the register uses the unique-row store.
    addChild(m53_, QStringLiteral("frmM53"), true);
    bringForward(m53_);
}

namespace {
template <class W>
void placeEnquiry(W* w, MainProgram& main, QWidget* host, const QString& name) {
    // Centred over the main window, unless the station remembers a place.
    w->centreOver(host);
    auto* keeper = new WindowPlaceKeeper(w, finestrePositionStore(main.stationConnection, name, w));
    keeper->apply();
    w->show();
    w->raise();
    w->activateWindow();
    w->searchField()->setFocus();
}

TrainEnquiryContext enquiryContext(MainProgram& main, const StationContext* station) {
    TrainEnquiryContext ec;
    // libraryFor can throw, so callers build this inside their try block.
    ec.lib = libraryFor(main);
    ec.station = station;
    return ec;
}
}  // namespace

void TrafficWindows::showInfoCircolazione() {
    if (live(infoCircolazione_)) {
        bringForward(infoCircolazione_);
        // Coming forward also puts the cursor back into the search field.
        infoCircolazione_->searchField()->setFocus();
        return;
    }
    if (!open()) return;
    try {
        infoCircolazione_ =
            new frmInfoCircolazione(InfoCircolazione(enquiryContext(*c_.main, &c_.station())), c_.main->op(), c_.host);
    } catch (const std::exception& e) {
        report(QStringLiteral("Informazioni circolazione non disponibili: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    placeEnquiry(infoCircolazione_.data(), *c_.main, c_.host, QStringLiteral("frmInfoCircolazione"));
}

void TrafficWindows::showInfoConvogli() {
    if (live(infoConvogli_)) {
        bringForward(infoConvogli_);
        infoConvogli_->searchField()->setFocus();
        return;
    }
    if (!open()) return;
    try {
        infoConvogli_ =
            new frmInfoConvogli(InfoConvogli(enquiryContext(*c_.main, &c_.station())), c_.main->op(), c_.host);
    } catch (const std::exception& e) {
        report(QStringLiteral("Informazioni convogli non disponibili: %1").arg(QString::fromStdString(e.what())));
        return;
    }
    placeEnquiry(infoConvogli_.data(), *c_.main, c_.host, QStringLiteral("frmInfoConvogli"));
}

void TrafficWindows::closeAll() {
    // The list and register are removed from the area and deleted through their frames, which
    // deletes the window inside. Deleting a null QPointer's data does nothing, so already-closed
    // windows are skipped safely.
    for (QWidget* w : {static_cast<QWidget*>(trainList_.data()), static_cast<QWidget*>(m53_.data())}) {
        if (!w) continue;
        QWidget* f = frameOf(w);
        if (c_.mdi)
            if (auto* frame = qobject_cast<QMdiSubWindow*>(f)) c_.mdi->removeSubWindow(frame);
        delete f;
    }
    delete infoCircolazione_.data();
    delete infoConvogli_.data();
}

}  // namespace orv
