/*
 * Owns the non-visual part of an open station: the panel and desk models, two connected corvel
 * libraries, the panel timers, the state tables and the route automation. load builds them in an
 * order where any failure unloads everything built so far. startCycle then wires the verification
 * cycle to tmrVerifica for the given windows. stop and unload remove handlers before freeing the
 * objects those handlers call. startCycle does nothing unless load succeeded, and the destructor
 * runs unload.
 */
#include "panel/StationSimulation.h"

#include <QtDebug>

#include "corvel/cmdl1.h"
#include "interlocking/InizializzaStati.h"
#include "panel/AutIt.h"
#include "panel/PanelTimers.h"
#include "panel/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "session/MainProgram.h"

namespace orv {

StationSimulation::StationSimulation() = default;

StationSimulation::~StationSimulation() { unload(); }

void StationSimulation::notice(const QString& text) {
    if (onNotice)
        onNotice(text);
    else
        qWarning().noquote() << text;
}

void StationSimulation::setOccupationHook(std::function<void(VerificationCycle&)> hook) {
    occupation_ = std::move(hook);
    // A cycle already running picks up the new hook at once; a cycle made later gets it from
    // occupation_ in startCycle.
    if (cycle_) cycle_->context().occupazione = occupation_;
}

namespace {
// Each call makes a separate library instance connected to the station and line databases; a
// DbError thrown while connecting is caught in load.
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

bool StationSimulation::load(MainProgram& main, TimerHost& timers, QString* error) {
    // Reloading starts from nothing: any station loaded before is torn down first.
    unload();
    if (error) error->clear();
    // A station that is closing refuses the load and leaves the error text empty.
    if (main.ChiusuraPdS) return false;
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        unload();
        return false;
    };
    if (!main.stationConnection || !main.lineConnection) return fail(QStringLiteral("Nessun PdS aperto."));
    main_ = &main;
    const auto& st = main.stationConnection;
    const auto& ln = main.lineConnection;

    QString why;
    panelModel_ = PanelModel::load(st, &why);
    if (!panelModel_) return fail(why);
    try {
        // There are two independent instances, one for the panel and one for the desk.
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
    // Both values are optional: a missing row or a DbError leaves the context's defaults in place.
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
    // In keypad mode no desk model is loaded, so deskModel_ stays empty and StationWindows builds
    // no desk window.
    if (!stati_->modoTabulatore) {
        deskModel_ = DeskModel::load(st, &why);
        if (!deskModel_) return fail(why);
    }
    autIt_ = std::make_unique<AutIt>(main, *stati_);
    // The handler checks autIt_ before ticking it; stop removes the handler from this timer, which
    // belongs to the main program.
    if (SimTimer* t = main.tmrAutIt()) t->setHandler([this](SimTimer&) {
        if (autIt_) autIt_->tick();
    });
    panelFolder_ = pictureFolder(main.appPath(), main.CartellaImmaginiQL);
    deskFolder_ = pictureFolder(main.appPath(), main.CartellaImmaginiBanco);
    return true;
}

void StationSimulation::startCycle(PanelView* panel, DeskView* desk) {
    // Does nothing before a successful load.
    if (!stati_ || !main_) return;
    // The lambdas capture this pointer and not main_, so they do not depend on main_, which unload
    // sets to null.
    MainProgram* mainPtr = main_;
    VerificationContext vc;
    vc.stati = stati_.get();
    vc.station = main_->stationConnection;
    vc.line = main_->lineConnection;
    vc.NomeStazione = main_->NomeStazione;
    vc.panelFolder = panelFolder_;
    vc.deskFolder = deskFolder_;
    vc.panel = panel;
    vc.desk = desk;
    vc.tmrVerifica = timers_->tmrVerifica;
    vc.tmrIntermittenzaLuci = timers_->tmrIntermittenzaLuci;
    vc.tmrIntermittenzaSgnB = timers_->tmrIntermittenzaSgnB;
    vc.chiusura = [mainPtr] { return mainPtr->ChiusuraPdS; };
    vc.keypadMode = [mainPtr] { return mainPtr->menus().visible(QStringLiteral("mnuVisualizzaTabulatore")); };
    vc.occupazione = occupation_;
    vc.onProblem = [this](const QString& p) { notice(p); };
    cycle_ = std::make_unique<VerificationCycle>(vc);
    // The handler checks cycle_; stop removes it before the cycle is freed.
    timers_->tmrVerifica->setHandler([this](SimTimer&) {
        if (cycle_) cycle_->tick();
    });
}

void StationSimulation::stop() {
    // Handlers go before what they call. First the automation handler is cleared, then the timers
    // stop, then the verification handler is cleared, and only then the cycle is freed.
    if (main_ && main_->tmrAutIt()) main_->tmrAutIt()->setHandler({});
    if (timers_) timers_->stopAll();
    if (timers_ && timers_->tmrVerifica) timers_->tmrVerifica->setHandler({});
    cycle_.reset();
}

void StationSimulation::unload() {
    stop();
    autIt_.reset();
    stati_.reset();   // destroys the route timers
    timers_.reset();
    panelLib_.reset();
    deskLib_.reset();
    deskModel_.reset();
    panelModel_.reset();
    main_ = nullptr;
}

}  // namespace orv
