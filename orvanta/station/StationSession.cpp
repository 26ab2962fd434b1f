#include "station/StationSession.h"

#include "session/StartupSettings.h"

namespace orv {

StationSession::StationSession(const SessionServices& s)
    : timers_(s.timers),
      random_(s.seed ? Random(*s.seed) : Random()),
      program_(s.op, s.timers, s.clock, random_, s.audio, s.programFolder) {
    // A station the panel or the desk would refuse is refused before it is
    // opened for writing.
    StationSimulation::guardOpening(program_);
    // The station's own notices reach the notice line and the log.
    sim_.onNotice = [this](const QString& text) {
        program_.MostraAvviso(text);
        program_.ScriviLog(text);
    };
    program_.buildStation = [this] { buildSimulation(); };
    program_.dropStation = [this] { sim_.unload(); };
}

StationSession::~StationSession() {
    program_.buildStation = nullptr;
    program_.dropStation = nullptr;
    // The views may be gone already: what the station gives back as it is
    // dropped (a menu a disturbance took) reaches no window.
    program_.hooks = MainViewHooks{};
    sim_.unload();
}

bool StationSession::buildSimulation() {
    buildError_.clear();
    if (sim_.build(program_, timers_, &buildError_)) return true;
    // Closing while it was built is no refusal.
    if (buildError_.isEmpty() && !program_.ChiusuraPdS) buildError_ = QStringLiteral("Il PdS non può essere aperto.");
    return false;
}

std::unique_ptr<StartupSettings> StationSession::startupSettings(const SessionProgress& progress, bool* loaded) {
    auto settings = std::make_unique<StartupSettings>(program_);
    const bool ok = settings->load();
    if (loaded) *loaded = ok;
    SessionSetup setup;
    static_cast<SessionProgress&>(setup) = progress;
    setup.callWindow = callWindow_;
    configureSession(*settings, program_, setup);
    return settings;
}

}  // namespace orv
