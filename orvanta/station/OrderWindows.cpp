/*
 * Opens, raises and closes the maintenance window and the three M 40 order windows. Each window
 * deletes itself on close, and its QPointer then becomes null. The next request therefore builds a
 * new window instead of raising the old one. Windows are created only while open() holds. A
 * failure to prepare the M 40 library is reported as a notice and no window is created.
 */
#include "station/OrderWindows.h"

#include <QDir>
#include <QWidget>

#include "corvel/cmdl1.h"
#include "operator/Manutenzione.h"
#include "operator/frmM40.h"
#include "operator/frmManutenzione.h"
#include "session/MainProgram.h"
#include "session/SessionLibrary.h"

namespace orv {

OrderWindows::~OrderWindows() { closeAll(); }

// Windows open only with a main program that has a station connection and is not closing the
// station.
bool OrderWindows::open() const { return c_.main && c_.main->stationConnection && !c_.main->ChiusuraPdS; }

void OrderWindows::report(const QString& text) {
    if (c_.main) c_.main->MostraAvviso(text, 0);
}

namespace {
void bringUp(QWidget* w) {
    // A minimized window is restored first, or show and raise would leave it iconified.
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}
}  // namespace

void OrderWindows::showManutenzione() {
    if (manutenzione_) {
        bringUp(manutenzione_);
        return;
    }
    if (!open()) return;
    // The station supplies the logic through the callback. If there is no callback or it returns
    // null, the trainee gets a notice instead of a window.
    Manutenzione* logic = c_.manutenzione ? c_.manutenzione() : nullptr;
    if (!logic) {
        report(QStringLiteral("Stato manutenzione enti non disponibile: la stazione non è in esercizio."));
        return;
    }
    auto* w = new frmManutenzione(*logic, c_.host);
    w->setAttribute(Qt::WA_DeleteOnClose);
    manutenzione_ = w;
    w->centreOver(c_.host);
    bringUp(w);
}

frmManutenzione* OrderWindows::manutenzioneWindow() const { return manutenzione_; }

frmM40* OrderWindows::m40(M40Kind kind) const { return m40_[static_cast<int>(kind)]; }

void OrderWindows::showM40(M40Kind kind) {
    // One slot per kind, indexed by the enum's value, which must be 0, 1 or 2.
    QPointer<frmM40>& slot = m40_[static_cast<int>(kind)];
    if (slot) {
        bringUp(slot);
        return;
    }
    if (!open() || !c_.station) return;
    MainProgram* m = c_.main;
    M40Context mc;
    try {
        // The connection calls run in this order. Any std::exception from them or from joinSession
        // ends the request with a notice naming the error.
        auto lib = std::make_shared<corvel::cmdl1>();
        lib->DB_stazione = m->stationPath;
        lib->App_path = m->appPath();
        lib->Connetti_DBstazione_DLL();
        lib->Imposta_proprieta_pds();
        lib->Connetti_DBlinea_DLL();
        joinSession(*lib, *m);
        mc.lib = std::move(lib);
    } catch (const std::exception& e) {
        report(QStringLiteral("Modulo M 40 non disponibile: %1").arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    mc.station = &c_.station();
    mc.timers = c_.timers;
    mc.clock = &m->wallClock();
    mc.MostraAvviso = [m](const QString& t) { m->MostraAvviso(t, 0); };
    mc.avvisa = [m](const QString& t) {
        // Cancellations are reported to the operator as errors, and every other text as a warning.
        if (t.startsWith(QLatin1String("Operazione annullata."))) m->op().error(t);
        else m->op().warn(t);
    };
    auto logic = std::make_unique<M40>(kind, std::move(mc));
    const QString picture = QDir(m->appPath()).filePath(QStringLiteral("Moduli/") + logic->form().picture);
    auto* w = makeM40Window(std::move(logic), picture, c_.host, [m](const QString& t) {
        m->MostraAvviso(t, 0);
        m->ScriviLog(t);
    });
    w->setAttribute(Qt::WA_DeleteOnClose);
    slot = w;
    w->centreOver(c_.host);
    bringUp(w);
}

void OrderWindows::closeAll() {
    // Deleting through the QPointer also clears it, so a later show builds the window afresh.
    if (manutenzione_) delete manutenzione_.data();
    for (auto& w : m40_)
        if (w) delete w.data();
}

}  // namespace orv
