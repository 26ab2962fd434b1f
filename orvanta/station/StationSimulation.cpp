/*
 * Builds and tears down the windowless logic of one open station. load() reads the panel and desk
 * models, connects the two library objects, creates the panel timers and state tables, and wires
 * the line traffic (arrivals, line block, route automation). build() adds the verification cycle
 * and then the field (desk logic, line block commands, blinking, trains, telephone, maintenance,
 * rare disturbances), each piece receiving the address of the shared context_ and callbacks into
 * MainProgram. The timers drive everything through handlers set here. stop() and unload() clear
 * those handlers and drop the pieces in a fixed order, so no tick or callback reaches an object
 * already destroyed.
 */
#include "station/StationSimulation.h"

#include <QtDebug>

#include "corvel/cmdl1.h"
#include "interlocking/InizializzaStati.h"
#include "station/DeskWiring.h"
#include "interlocking/DeskSupply.h"
#include "interlocking/LineBlock.h"
#include "disturbances/EventiRari.h"
#include "operator/Manutenzione.h"
#include "operator/Telephone.h"
#include "field/Arrivals.h"
#include "automation/AutIt.h"
#include "panel/Blinking.h"
#include "field/BlockProgression.h"
#include "station/StationTrains.h"
#include "panel/PanelTimers.h"
#include "pictures/PictureNames.h"
#include "panel/VerificationCycle.h"
#include "session/MainProgram.h"
#include "session/SessionLibrary.h"
#include "time/Timers.h"

namespace orv {

StationSimulation::StationSimulation() = default;

// Going through unload() clears, by way of stop(), the timer handlers that capture this before the
// members they reach are destroyed.
StationSimulation::~StationSimulation() { unload(); }

void StationSimulation::notice(const QString& text) {
    // Without onNotice the text goes to Qt's warning output, printed without quotes.
    if (onNotice) onNotice(text);
    else qWarning().noquote() << text;
}

void StationSimulation::setOccupationHook(std::function<void(VerificationCycle&)> hook) {
    occupation_ = std::move(hook);
    // Stored so that a cycle built later gets it (startCycle copies occupation_), and pushed into
    // a running cycle's context so a change takes effect at once.
    if (cycle_) cycle_->context().occupazione = occupation_;
}

// Checks in this order and returns the first refusal: the panel model, then the numbering, then
// the desk model; an empty string means the station can be opened.
QString StationSimulation::probe(const db::ConnectionPtr& station, const db::ConnectionPtr& line, const QString& nome) {
    try {
        QString why;
        if (!PanelModel::load(station, &why)) return why;
        if (const QString n = VerificaNumerazione(station, line, nome); !n.isEmpty()) return n;
        // The desk is read as load() reads it: unless the desk has no route
        // buttons and the routes are worked from the keypad.
        const bool keypad = station->query(QStringLiteral("SELECT ID FROM banco WHERE Tipo = 'P' LIMIT 1")).empty() &&
                            station->scalar(QStringLiteral("SELECT COUNT(*) FROM itinerari")).toInt() > 0;
        // Example: banco has no row with Tipo 'P' and itinerari has rows, so the station is in
        // keypad mode and the desk is not checked. With zero itinerari rows the desk model is
        // checked even without route buttons.
        if (!keypad && !DeskModel::load(station, &why)) return why;
    } catch (const db::DbError& e) {
        // Database errors report their own text; any other exception reports what(), decoded with
        // the local 8-bit encoding.
        return QStringLiteral("Il PdS non può essere aperto: errore del database (%1).").arg(e.text());
    } catch (const std::exception& e) {
        return QStringLiteral("Il PdS non può essere aperto: %1.").arg(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

// Name and connections are copied at call time, while ora and inizio read main through a pointer
// on every call, so they follow the simulated clock; main must outlive the context. The stati
// pointer is left unset.
StationContext StationSimulation::contextOf(MainProgram& main) {
    StationContext c;
    MainProgram* m = &main;
    c.NomeStazione = main.NomeStazione;
    c.stationDb = main.stationConnection;
    c.lineDb = main.lineConnection;
    c.random = &main.random();
    c.ora = [m] { return m->OraSimulazione; };
    c.inizio = [m] { return m->InizioSimulazione; };
    return c;
}

const StationContext& StationSimulation::contextFor(MainProgram& main) {
    // Before load() it is rebuilt on each call, so it follows whichever station main has open.
    // Once loaded, the context filled by load() is returned untouched, and since it is the member,
    // its address does not change.
    if (!loaded()) context_ = contextOf(main);
    return context_;
}

void StationSimulation::guardOpening(MainProgram& main) { main.hooks.probeStation = &StationSimulation::probe; }

bool StationSimulation::load(MainProgram& main, TimerHost& timers, QString* error) {
    // Unloading first means a second load never builds on top of the previous station's objects.
    unload();
    if (error) error->clear();
    // A closing station fails with the error left empty, which buildSimulation() does not count as
    // a refusal.
    if (main.ChiusuraPdS) return false;
    // Records the reason and undoes whatever was built so far, so a failure leaves nothing loaded.
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        unload();
        return false;
    };
    if (!main.stationConnection || !main.lineConnection) return fail(QStringLiteral("Nessun PdS aperto."));
    // main_ is set only once both connections exist; on a later failure, fail() sets it back to
    // null.
    main_ = &main;
    const auto& st = main.stationConnection;

    QString why;
    panelModel_ = PanelModel::load(st, &why);
    if (!panelModel_) return fail(why);
    try {
        // The panel and the desk each get their own library object; connectedLibrary may throw,
        // and the message is reported with the database's text.
        panelLib_ = connectedLibrary(main);
        deskLib_ = connectedLibrary(main);
    } catch (const db::DbError& e) {
        return fail(QStringLiteral("Il PdS non può essere aperto: %1").arg(e.text()));
    }
    timers_ = std::make_unique<PanelTimers>(timers, main.tmrAutIt(), main.tmrAutAs());
    stati_ = std::make_unique<Stati>();
    // The context is rebuilt and then given the new state tables; every room created after this
    // holds &context_.
    context_ = contextOf(main);
    context_.stati = stati_.get();
    InizializzaStatiContext ic;
    ic.station = &context_;
    ic.timers = &timers;
    ic.tmrIntallDeviatoi = timers_->tmrIntallDeviatoi;
    ic.stationPath = main.stationPath;
    ic.appPath = main.appPath();
    ic.joinSession = [&main](corvel::cmdl1& lib) { joinSession(lib, main); };
    try {
        // Only the first row is read, column 0 then column 1. Without a row, or on a database
        // error, ic keeps its own defaults.
        const auto p = st->query(QStringLiteral("SELECT ProbabilitaSoppressione, Puntualita FROM proprieta"));
        if (!p.empty()) {
            ic.ProbabilitaSoppressione = static_cast<int>(p.integer(0, 0));
            ic.Puntualita = static_cast<int>(p.integer(0, 1));
        }
    } catch (const db::DbError&) {
    }
    // Fills the state tables, including modoTabulatore, which decides below whether a desk model
    // exists.
    const StatiResult r = InizializzaStati(*stati_, ic);
    if (!r) return fail(r.error);
    // The desk model is loaded only outside keypad mode, so deskModel() stays null for a keypad
    // station.
    main.links().setKeypadMode(stati_->modoTabulatore);
    if (!stati_->modoTabulatore) {
        deskModel_ = DeskModel::load(st, &why);
        if (!deskModel_) return fail(why);
    }
    autIt_ = std::make_unique<AutIt>(main, *stati_);
    // The null check turns a tick arriving after autIt_ is dropped into a no-op.
    if (SimTimer* t = main.tmrAutIt())
        t->setHandler([this](SimTimer&) {
            if (autIt_) autIt_->tick();
        });
    // Passenger announcements go through the main program (its library
    // object holds the session's platform changes and the voice).
    autIt_->VerificaAs = [m = &main] { return m->VerificaAs(); };
    autIt_->AutAsSintesiVocale = [m = &main](const QString& t, const QString& evento, const QString& binario) {
        // The train number arrives as text; toInt() gives 0 when it is not numeric.
        m->AutAsSintesiVocale(t.toInt(), evento, binario);
    };
    panelFolder_ = pictureFolder(main.appPath(), main.CartellaImmaginiQL);
    deskFolder_ = pictureFolder(main.appPath(), main.CartellaImmaginiBanco);
    // Needs panelLib_, timers_ and autIt_, all created above.
    wireLineTraffic(main);
    return true;
}

bool StationSimulation::build(MainProgram& main, TimerHost& timers, QString* error) {
    if (!load(main, timers, error)) return false;
    // A keypad station has no desk model, so the cycle and the field get no desk view at all.
    DeskView* desk = deskModel_ ? &deskRelay_ : nullptr;
    startCycle(&panelRelay_, desk);
    attachField(main, timers, &panelRelay_, desk);
    return true;
}

void StationSimulation::attachViews(PanelView* panel, DeskView* desk) {
    panelRelay_.attach(panel);
    // The desk window is attached only when a desk model exists, even if a window is passed.
    deskRelay_.attach(deskModel_ ? desk : nullptr);
}

void StationSimulation::wireLineTraffic(MainProgram& main) {
    MainProgram* m = &main;
    // Raw pointer to the panel library, captured by consensoVicino; unload() drops block_ before
    // panelLib_, so it never outlives the library.
    corvel::cmdl1* lib = panelLib_.get();
    ArrivalsContext ac;
    ac.station = &context_;
    ac.lib = lib;
    ac.log = [m](const QString& t) { m->ScriviLog(t); };
    // Shown on the notice line and also passed to onNotice (or to qWarning when onNotice is
    // unset).
    ac.notice = [this, m](const QString& t) {
        m->MostraAvviso(t);
        notice(t);
    };
    ac.suoneriaAT = [m](bool tacita) { m->suonerie().SuoneriaAT(tacita); };
    ac.suoneriaFSInvBAB = [m](bool tacita) { m->suonerie().SuoneriaFSInvBAB(tacita); };
    ac.tmrAutIt = main.tmrAutIt();
    ac.richiestaAutIt = [this](const QString& train, const QString& kind, int access) {
        QString evento = kind;
        if (autIt_) autIt_->RichiestaAutIt(train, evento, access);
    };
    // With route automation on, the station's consent to a train over a
    // single-track line is the automation's: it knows which tracks it can
    // take the train onto and which trains wait for that line.
    ac.accettaArrivo = [this, m](int access, const QString& train) {
        SimTimer* aut = m->tmrAutIt();
        // The arrival is accepted outright when there is no automation, no tmrAutIt, or the timer
        // is disabled. Only a running automation can refuse it.
        return !autIt_ || !aut || !aut->enabled() || autIt_->accettaArrivo(access, train);
    };
    ac.binarioPartenza = [this, m](int train, int cdb) {
        SimTimer* aut = m->tmrAutIt();
        // Same rule for a departure track; the train number is handed to the automation as a
        // string.
        return !autIt_ || !aut || !aut->enabled() || autIt_->binarioSicuro(QString::number(train), cdb);
    };
    ac.tmrInvBAB = timers_->tmrInvBAB;
    ac.verificaAs = [m] { return m->VerificaAs(); };
    ac.autAsSintesiVocale = [m](const QString& train, const QString& procedure, const QString& param) {
        m->AutAsSintesiVocale(train.toInt(), procedure, param);
    };
    arrivals_ = std::make_unique<Arrivals>(ac);
    // The next days' trains of a long session.
    main.dayRollover().onStation = [this](const corvel::NextRuns& runs) {
        QList<int> trains;
        for (const corvel::NextRun& r : runs.prepared) trains << r.numero;
        if (arrivals_) arrivals_->newRuns(trains);
        if (autIt_) autIt_->forgetTrains(trains);
    };

    BlockProgressionContext bc;
    bc.station = &context_;
    bc.TipoStazione = main.TipoStazione;
    bc.panelFolder = panelFolder_;
    bc.deskFolder = deskFolder_;
    // The request goes to the panel library, and the answer is read from RispRich_fs after the
    // call returns.
    bc.consensoVicino = [lib](const QString& station, const QString& neighbour) {
        lib->VerRich_fs(station, neighbour);
        return lib->RispRich_fs;
    };
    // The block progression shares the arrivals' bell, log and notice callbacks.
    bc.suoneriaFSInvBAB = ac.suoneriaFSInvBAB;
    bc.log = ac.log;
    bc.notice = ac.notice;
    bc.tmrBlocco = timers_->tmrBlocco;
    bc.tmrInvBAB = timers_->tmrInvBAB;
    bc.tmrFS = timers_->tmrFS;
    block_ = std::make_unique<BlockProgression>(bc);

    // Each line-traffic timer ticks its owner only while that owner exists; stop() clears these
    // handlers.
    timers_->tmrAccessi->setHandler([this](SimTimer&) {
        if (arrivals_) arrivals_->tick();
    });
    timers_->tmrBlocco->setHandler([this](SimTimer&) {
        if (block_) block_->tickBlocco();
    });
    timers_->tmrInvBAB->setHandler([this](SimTimer&) {
        if (block_) block_->tickInvBAB();
    });
    timers_->tmrFS->setHandler([this](SimTimer&) {
        if (block_) block_->tickFS();
    });
}

void StationSimulation::startCycle(PanelView* panel, DeskView* desk) {
    // Does nothing before a successful load(), and after unload() has reset main_.
    if (!stati_ || !main_) return;
    MainProgram* mainPtr = main_;
    VerificationContext vc;
    vc.station = &context_;
    vc.panelFolder = panelFolder_;
    vc.deskFolder = deskFolder_;
    vc.panel = panel;
    vc.desk = desk;
    vc.tmrVerifica = timers_->tmrVerifica;
    vc.tmrIntermittenzaLuci = timers_->tmrIntermittenzaLuci;
    vc.tmrIntermittenzaSgnB = timers_->tmrIntermittenzaSgnB;
    // Closing state and keypad mode are read from main on every tick, not copied.
    vc.chiusura = [mainPtr] { return mainPtr->ChiusuraPdS; };
    vc.keypadMode = [mainPtr] { return mainPtr->links().keypadMode(); };
    // Copies the hook as it is now; setOccupationHook() updates the cycle later.
    vc.occupazione = occupation_;
    vc.onProblem = [this](const QString& p) { notice(p); };
    // The block progression draws on the same views as the cycle.
    if (block_) {
        block_->context().panel = panel;
        block_->context().desk = desk;
    }
    cycle_ = std::make_unique<VerificationCycle>(vc);
    timers_->tmrVerifica->setHandler([this](SimTimer&) {
        if (cycle_) cycle_->tick();
    });
}

void StationSimulation::attachField(MainProgram& main, TimerHost& timers, PanelView* panel, DeskView* desk) {
    // Does nothing without state tables. host_ is what lets the desk input and the desk logic
    // detect a paused simulation.
    if (!stati_) return;
    host_ = &timers;
    MainProgram* mainPtr = &main;
    // Line-block commands and the panel's blinking ticks.
    LineBlockContext lc;
    lc.station = &context_;
    lc.deskFolder = deskFolder();
    lc.desk = desk;
    lc.op = &main.op();
    lc.timers = &timers;
    lc.MostraAvviso = [mainPtr](const QString& text, int seconds) { mainPtr->MostraAvviso(text, seconds); };
    lineBlock_ = std::make_unique<LineBlock>(lc);
    BlinkingContext bc;
    bc.station = &context_;
    bc.panelFolder = panelFolder();
    bc.panel = panel;
    // Forwarded only while the line block exists; detachField() drops it.
    bc.PSenBA = [this](int a) {
        if (lineBlock_) lineBlock_->PSenBA(a);
    };
    blinking_ = std::make_unique<Blinking>(bc);
    // Hooked onto the panel timers here and unhooked in detachField() before blinking_ is reset.
    blinking_->connect(*timers_);
    // TmRCs controls react to the press only; TlB controls below react to press and release.
    onDeskKind(QStringLiteral("TmRCs"), {[this](int id, int b, int) {
                                             if (lineBlock_) lineBlock_->TmRCsMouseDown(id, b);
                                         },
                                         {},
                                         {}});
    onDeskKind(QStringLiteral("TlB"), {[this](int id, int b, int) {
                                           if (lineBlock_) lineBlock_->TlBMouseDown(id, b);
                                       },
                                       [this](int id, int b, int) {
                                           if (lineBlock_) lineBlock_->TlBMouseUp(id, b);
                                       },
                                       {}});
    // The trains: occupation by trains in the cycle, the movement tick, the drivers' calls.
    telephone_ = std::make_unique<Telephone>(main, context_);
    // The line's messages to the DM: the central controller's refusal to
    // take a line track out of service, a neighbour asking for a track's
    // block back.
    auto telefono = [t = telephone_.get()](const QString& c, const QString& x, const QString& k) {
        t->RiceviComunicazione(c, x, k);
    };
    // The same telephone callback goes to the block progression and the arrivals. detachField()
    // clears both before the telephone is dropped, because those two objects live until unload().
    if (block_) block_->context().telefono = telefono;
    if (arrivals_) arrivals_->context().telefono = telefono;
    // "Richiesta riparazione ente": the maintenance window.
    telephone_->context().mostraManutenzione = [m = &main] {
        // Opens the maintenance window only when a hook is set, for example by a windowed run.
        if (m->hooks.showManutenzione) m->hooks.showManutenzione();
    };
    ManutenzioneContext mc;
    mc.station = &context_;
    mc.tmrManutenzione = main.tmrManutenzione();
    // The fault duration is read from main on each call, so later changes apply.
    mc.DurataGuasti = [m = &main] { return static_cast<int>(m->DurataGuasti); };
    mc.RiceviComunicazione = [t = telephone_.get()](const QString& c, const QString& x, const QString& k) {
        t->RiceviComunicazione(c, x, k);
    };
    mc.notice = [m = &main](const QString& text) {
        m->MostraAvviso(text, 0);
        m->ScriviLog(text);
    };
    manutenzione_ = std::make_unique<Manutenzione>(std::move(mc));
    trains_ = std::make_unique<StationTrains>(*this, main, telephone_.get());
    // Announcements of trains at the platforms: standing, ready, leaving, passing.
    trains_->movement().context().VerificaAs = [m = &main] { return m->VerificaAs(); };
    trains_->movement().context().AutAsSintesiVocale = [m = &main](int numero, const QString& procedura,
                                                                   const QString& p1, const QString& p2) {
        m->AutAsSintesiVocale(numero, procedura, p1, p2);
    };
    // A train about to leave its platform asks the route automation for its route.
    if (AutIt* autIt = autIt_.get())
        trains_->movement().context().RichiestaAutIt = [autIt](int numero, const QString& richiesta, int parametro) {
            // Set only when route automation exists. The train number is passed as a string and
            // the request is copied into a local that is handed over.
            QString evento = richiesta;
            autIt->RichiestaAutIt(QString::number(numero), evento, parametro);
        };
    // The desk's own commands: route buttons, switch and crossing levers,
    // its 1-second timer and the route timers.
    DeskEnvironment de = deskEnvironmentFor(*this, main, desk, panel);
    de.PSenBA = [this](int a) {
        if (lineBlock_) lineBlock_->PSenBA(a);
    };
    // Paused only when the field's host reports it; with no host it is never paused.
    de.inPausa = [this] { return host_ && host_->paused(); };
    deskLogic_ = std::make_unique<DeskLogic>(std::move(de), timers);
    // The desk devices are built over the desk logic, which is why detachField() drops devices_
    // before deskLogic_.
    connectDeskToCycle(*deskLogic_, *this);
    devices_ = attachDeskDevices(*this, main, *deskLogic_);
    for (const char* kind : {"P", "D", "FD", "PL"})
        onDeskKind(QString::fromLatin1(kind), {[this](int id, int b, int sh) {
                                                   // Route buttons and the switch and crossing levers
                                                   // (kinds P, D, FD, PL) go to the desk logic's
                                                   // commands.
                                                   if (deskLogic_) deskLogic_->commands().mouseDown(id, b, sh);
                                               },
                                               [this](int id, int b, int sh) {
                                                   if (deskLogic_) deskLogic_->commands().mouseUp(id, b, sh);
                                               },
                                               {}});
    // The handlers look up the control's kind on every event, so kinds registered after this call
    // still apply.
    routeDeskInput();
    // Last, because the rare disturbances need the telephone and the desk supply, both created
    // above.
    attachEventiRari(main);
}

void StationSimulation::attachEventiRari(MainProgram& main) {
    MainProgram* m = &main;
    EventiRariContext ec;
    ec.station = &context_;
    ec.lib = &main.library();
    ec.links = &main.links();
    ec.tmrEventiRari = main.tmrEventiRari();
    ec.clock = &main.wallClock();
    ec.ProbabilitaGuasti = [m] { return static_cast<int>(m->ProbabilitaGuasti); };
    // Shown on the notice line; a headless run also lists them.
    ec.MostraAvviso = [this, m](const QString& text, int durata) {
        m->MostraAvviso(text, durata);
        // A headless run also receives the notice through onNotice.
        if (onNotice) onNotice(text);
    };
    ec.RiceviComunicazione = [t = telephone_.get()](const QString& c, const QString& x, const QString& k) {
        t->RiceviComunicazione(c, x, k);
    };
    ec.telefonoRipristinato = [t = telephone_.get()] { t->ripristinato(); };
    // The desk shows the alarm on its Te lever; a keypad station has no desk.
    if (DeskSupply* supply = deskSupply()) {
        ec.mancanza48V = [supply] { supply->MancanzaAlimentazione48V(); };
        ec.ripristino48V = [supply] { supply->RipristinoAlimentazione48V(); };
    }
    ec.log = [m](const QString& text) { m->ScriviLog(text); };
    eventiRari_ = std::make_unique<EventiRari>(std::move(ec));
}

// Each is null before attachField() and after detachField(), as well as when the desk has no such
// device.
SealedLevers* StationSimulation::sealedLevers() const { return devices_ ? devices_->sealed.get() : nullptr; }
DeskSupply* StationSimulation::deskSupply() const { return devices_ ? devices_->supply.get() : nullptr; }
Tabulatore* StationSimulation::keypad() const { return devices_ ? devices_->keypad.get() : nullptr; }
Banalizzazione* StationSimulation::lineDevices() const { return devices_ ? devices_->lineDevices.get() : nullptr; }

void StationSimulation::detachField() {
    if (block_) {
        // block_ and arrivals_ outlive the field until unload(), so their callbacks into the field
        // are cleared first.
        block_->context().devicePicture = {};
        block_->context().telefono = {};
    }
    if (arrivals_) arrivals_->context().telefono = {};
    eventiRari_.reset();  // gives back what a disturbance took, before the supply and the telephone go
    devices_.reset();     // over the desk logic
    deskLogic_.reset();   // before the state tables it works on
    trains_.reset();
    manutenzione_.reset();  // calls the telephone
    telephone_.reset();
    if (blinking_ && timers_) Blinking::disconnect(*timers_);
    blinking_.reset();
    lineBlock_.reset();  // destroys tmrTlB
    deskInput_ = DeskInput{};
    host_ = nullptr;
    // Refused presses are forgotten, so a release after re-attaching is not swallowed.
    refusedPresses_.clear();
}

void StationSimulation::routeDeskInput() {
    DeskInput& in = deskInput_;
    // While the simulation is paused nothing at the desk would happen (a
    // route needs its timer to register): every press is refused, saying
    // why, and its release goes with it.
    in.mouseDown = [this](int id, int b, int sh) {
        // The id is remembered so that the matching release is swallowed too.
        if (host_ && host_->paused()) {
            refusedPresses_.insert(id);
            if (main_)
                main_->MostraAvviso(
                    QStringLiteral("Simulazione in pausa: comando non eseguito (Ctrl+0 per riprendere)."), 0);
            return;
        }
        if (const DeskKindHandlers* h = deskKind(id); h && h->mouseDown) h->mouseDown(id, b, sh);
    };
    in.mouseUp = [this](int id, int b, int sh) {
        // remove() is true only for an id whose press was refused, so only that release is
        // dropped.
        if (refusedPresses_.remove(id)) return;
        if (const DeskKindHandlers* h = deskKind(id); h && h->mouseUp) h->mouseUp(id, b, sh);
    };
    in.click = [this](int id) {
        if (const DeskKindHandlers* h = deskKind(id); h && h->click) h->click(id);
    };
}

// Maps id to desk button, then to its tipo, then to the registered handlers. Null when there is no
// desk model, the id is unknown, or the kind is unregistered.
const StationSimulation::DeskKindHandlers* StationSimulation::deskKind(int id) const {
    const DeskModel* model = deskModel();
    const DeskButton* b = model ? model->button(id) : nullptr;
    if (!b) return nullptr;
    auto it = deskKinds_.find(b->tipo);
    return it == deskKinds_.end() ? nullptr : &it->second;
}

void StationSimulation::stop() {
    // The field goes first, then the rollover hook and the automation's handler. The panel timers
    // are then stopped and their handlers cleared before the cycle is dropped; the state tables
    // remain.
    detachField();
    if (main_) main_->dayRollover().onStation = {};
    if (main_ && main_->tmrAutIt()) main_->tmrAutIt()->setHandler({});
    if (timers_) timers_->stopAll();
    if (timers_ && timers_->tmrVerifica) timers_->tmrVerifica->setHandler({});
    if (timers_)
        for (SimTimer* t : {timers_->tmrAccessi, timers_->tmrBlocco, timers_->tmrInvBAB, timers_->tmrFS})
            t->setHandler({});
    cycle_.reset();
}

void StationSimulation::unload() {
    stop();
    autIt_.reset();
    arrivals_.reset();
    block_.reset();
    // Emptied before the state tables are destroyed, so the context no longer points at them.
    context_ = StationContext{};
    stati_.reset();  // destroys the route timers
    timers_.reset();
    panelLib_.reset();
    deskLib_.reset();
    deskModel_.reset();
    panelModel_.reset();
    // The next station starts from blank pictures; a window still attached
    // belongs to this one.
    panelRelay_.attach(nullptr);
    deskRelay_.attach(nullptr);
    panelRelay_.clear();
    deskRelay_.clear();
    // With main_ null, startCycle() does nothing until the next load().
    main_ = nullptr;
}

}  // namespace orv
