#include "panel/StationWindows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QtDebug>

#include "corvel/cmdl1.h"
#include "interlocking/InizializzaStati.h"
#include "interlocking/frmBanco.h"
#include "panel/PanelModel.h"
#include "panel/PanelTimers.h"
#include "panel/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "panel/WindowPlaceKeeper.h"
#include "panel/frmQL.h"
#include "pictures/PictureStore.h"
#include "session/MainProgram.h"

namespace orv {

StationWindows::StationWindows() : pictures_(std::make_unique<PictureStore>()) {
    pictures_->setMissingHandler([this](const QString& path) {
        notice(QStringLiteral("Immagine mancante: %1").arg(path));
    });
}

StationWindows::~StationWindows() { unload(); }

void StationWindows::notice(const QString& text) {
    if (onNotice)
        onNotice(text);
    else
        qWarning().noquote() << text;
}

void StationWindows::setOccupationHook(std::function<void(VerificationCycle&)> hook) {
    occupation_ = std::move(hook);
    if (cycle_) cycle_->context().occupazione = occupation_;
}

namespace {
std::unique_ptr<corvel::cmdl1> connectedLibrary(MainProgram& main) {
    auto lib = std::make_unique<corvel::cmdl1>();
    lib->DB_stazione = main.stationPath;
    lib->App_path = main.appPath();
    lib->Connetti_DBstazione_DLL();
    lib->Imposta_proprieta_pds();
    lib->Connetti_DBlinea_DLL();
    lib->Nome_PdS = main.NomeStazione;
    return lib;
}
}  // namespace

bool StationWindows::load(MainProgram& main, QMdiArea* mdi, TimerHost& timers, QString* error) {
    unload();
    if (error) error->clear();
    if (main.ChiusuraPdS) return false;
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        unload();
        return false;
    };
    if (!main.stationConnection || !main.lineConnection) return fail(QStringLiteral("Nessun PdS aperto."));
    main_ = &main;
    mdi_ = mdi;
    pictures_->clear();
    const auto& st = main.stationConnection;
    const auto& ln = main.lineConnection;

    // Everything that can refuse the station comes first, before any window.
    QString why;
    auto panelModel = PanelModel::load(st, &why);
    if (!panelModel) return fail(why);
    try {
        panelLib_ = connectedLibrary(main);
        deskLib_ = connectedLibrary(main);
    } catch (const db::DbError& e) {
        return fail(QStringLiteral("Il PdS non può essere aperto: %1").arg(e.text()));
    }
    timers_ = std::make_unique<PanelTimers>(timers, main.tmrAutIt(), main.tmrAutAs());
    stati_ = std::make_unique<Stati>();
    InizializzaStatiContext ic;
    ic.station = st;
    ic.line = ln;
    ic.NomeStazione = main.NomeStazione;
    ic.timers = &timers;
    ic.menus = &main.menus();
    ic.tmrIntallDeviatoi = timers_->tmrIntallDeviatoi;
    ic.stationPath = main.stationPath;
    ic.appPath = main.appPath();
    try {
        const auto p = st->query(QStringLiteral("SELECT ProbabilitaSoppressione, Puntualita FROM proprieta"));
        if (!p.empty()) {
            ic.ProbabilitaSoppressione = static_cast<int>(p.integer(0, 0));
            ic.Puntualita = static_cast<int>(p.integer(0, 1));
        }
    } catch (const db::DbError&) {
    }
    const StatiResult r = InizializzaStati(*stati_, ic);
    if (!r) return fail(r.error);
    std::optional<DeskModel> deskModel;
    if (!stati_->modoTabulatore) {
        deskModel = DeskModel::load(st, &why);
        if (!deskModel) return fail(why);
    }

    // The windows.
    const QString panelFolder = pictureFolder(main.appPath(), main.CartellaImmaginiQL);
    const QString deskFolder = pictureFolder(main.appPath(), main.CartellaImmaginiBanco);
    panel_ = new frmQL(*panelModel, *pictures_, panelFolder, st, ln);
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->onKeyReleased = [this](int key) {
        if (main_ && main_->menus().visible(QStringLiteral("mnuVisualizzaTabulatore")) && onPanelKey) onPanelKey(key);
    };
    MainProgram* mainPtr = &main;
    panel_->onClosed = [this, mainPtr] {
        // Closing the panel closes the station.
        if (panelPlace_) panelPlace_->store();
        if (!desk_ && !stati_) return;
        QMetaObject::invokeMethod(
            mdi_ ? static_cast<QObject*>(mdi_) : static_cast<QObject*>(panel_),
            [mainPtr] {
                if (!mainPtr->ChiusuraPdS && mainPtr->state() != SessionState::NoStation) mainPtr->closeStation();
            },
            Qt::QueuedConnection);
    };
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
    if (deskModel) {
        desk_ = new frmBanco(*deskModel, *pictures_, deskFolder, deskInput_);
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

    // The verification cycle on its timer.
    VerificationContext vc;
    vc.stati = stati_.get();
    vc.station = st;
    vc.line = ln;
    vc.NomeStazione = main.NomeStazione;
    vc.panelFolder = panelFolder;
    vc.deskFolder = deskFolder;
    vc.panel = panel_;
    vc.desk = desk_;
    vc.tmrVerifica = timers_->tmrVerifica;
    vc.tmrIntermittenzaLuci = timers_->tmrIntermittenzaLuci;
    vc.tmrIntermittenzaSgnB = timers_->tmrIntermittenzaSgnB;
    vc.chiusura = [mainPtr] { return mainPtr->ChiusuraPdS; };
    vc.keypadMode = [mainPtr] { return mainPtr->menus().visible(QStringLiteral("mnuVisualizzaTabulatore")); };
    vc.occupazione = occupation_;
    vc.onProblem = [this](const QString& p) { notice(p); };
    cycle_ = std::make_unique<VerificationCycle>(vc);
    timers_->tmrVerifica->setHandler([this](SimTimer&) {
        if (cycle_) cycle_->tick();
    });
    return true;
}

void StationWindows::showPanelThenDesk() {
    if (!panel_) return;
    QWidget* p = panelFrame_ ? static_cast<QWidget*>(panelFrame_) : panel_;
    p->show();
    panel_->show();
    if (desk_ && !(stati_ && stati_->modoTabulatore)) {
        QWidget* d = deskFrame_ ? static_cast<QWidget*>(deskFrame_) : desk_;
        d->show();
        desk_->show();
        d->raise();
        if (mdi_ && deskFrame_) mdi_->setActiveSubWindow(deskFrame_);
    }
}

void StationWindows::unload() {
    if (timers_) timers_->stopAll();
    if (timers_ && timers_->tmrVerifica) timers_->tmrVerifica->setHandler({});
    cycle_.reset();
    if (panelPlace_ && panel_ && panel_->isVisible()) panelPlace_->store();
    if (deskPlace_ && desk_ && desk_->isVisible()) deskPlace_->store();
    panelPlace_ = deskPlace_ = nullptr;   // owned by their frames
    if (panel_) panel_->onClosed = nullptr;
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
    stati_.reset();   // destroys the route timers
    timers_.reset();
    panelLib_.reset();
    deskLib_.reset();
}

}  // namespace orv
