// orvanta: the station simulator.

#include <QApplication>
#include <QScreen>
#include <QDir>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "app/CheckStation.h"
#include "app/CommandLine.h"
#include "app/Headless.h"
#include "automation/SpeechQueue.h"
#include "corvel/frmTelefonoINdll.h"
#include "gui/QtAudio.h"
#include "gui/QtOperator.h"
#include "orvanta_version.h"
#include "session/DayPreparationBox.h"
#include "session/MainProgram.h"
#include "session/QtItalian.h"
#include "session/frmPrincipale.h"
#include "session/frmScreenshoot.h"
#include "session/StartupSettings.h"
#include "session/frmStartup.h"
#include "speech/QtSpeech.h"
#include "station/StationSession.h"
#include "station/StationWindows.h"
#include "time/Timers.h"
#include "time/WallClock.h"

namespace {

// The program folder: where DB/, snd/, the pictures and Manuale/ live.
QString programFolder() {
    const QByteArray home = qgetenv("ORVANTA_HOME");
    if (!home.isEmpty()) return QDir(QString::fromLocal8Bit(home)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const orv::CommandLine cl = orv::CommandLine::parse(args);

    // The commands that print and leave need no window system.
    if (!cl.error.isEmpty() || cl.help || cl.version || !cl.checkStation.isEmpty()) {
        QCoreApplication core(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (!cl.error.isEmpty()) {
            err << "orvanta: " << cl.error << "\n" << orv::CommandLine::usage();
            return 64;
        }
        if (cl.help) {
            out << orv::CommandLine::usage();
            return 0;
        }
        if (cl.version) {
            out << "orvanta " << ORVANTA_VERSION_TEXT << "\n";
            return 0;
        }
        return orv::runCheckStation(cl.checkStation, programFolder(), out);
    }

    // A session with no window: the station's logic in virtual time.
    if (cl.headless) {
        // Drawing the graph needs fonts, hence a GUI application, on the
        // offscreen platform: no display is needed.
        std::unique_ptr<QCoreApplication> core;
        if (cl.graph.isEmpty()) {
            core = std::make_unique<QCoreApplication>(argc, argv);
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            core = std::make_unique<QGuiApplication>(argc, argv);
        }
        QCoreApplication::setApplicationName(QStringLiteral("orvanta"));
        QTextStream err(stderr);
        orv::HeadlessOptions o;
        o.station = cl.station;
        o.start = cl.start;
        o.durationS = cl.durationS;
        o.seed = cl.seed;
        o.script = cl.script;
        o.report = cl.report;
        o.graph = cl.graph;
        o.autoroute = cl.autoroute;
        o.ssi = cl.ssi;
        o.probabilitaGuasti = cl.faultProbability;
        return orv::runHeadless(o, programFolder(), err);
    }

    orv::useItalianLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION_TEXT));
    // Qt's standard buttons and the file dialog in Italian.
    orv::installQtItalian(app);

    orv::SystemWallClock wallClock;
    orv::QtTimerHost timers;
    if (cl.speed) timers.setSpeed(*cl.speed);
    orv::QtOperator op;
    orv::QtAudio audio;
    // Station announcements through the system's speech service, queued;
    // made before the program so that they outlive it.
    orv::QtSpeechEngine speechEngine;
    orv::MainProgram* logTo = nullptr;
    orv::SpeechQueue speech(speechEngine, [&logTo](const QString& line) {
        if (logTo) logTo->ScriviLog(line);
    });
    std::optional<std::uint64_t> seed;
    if (cl.seed) seed = *cl.seed;
    orv::StationSession session({op, timers, wallClock, audio, programFolder(), seed});
    orv::MainProgram& program = session.program();
    logTo = &program;
    program.library().setVoice(&speech);
    orv::frmPrincipale window(program);
    window.setTimerHost(&timers);
    op.setParent(&window);
    program.hooks.refresh = [&window] { window.refresh(); };
    // A fault of the station's files pauses the session (Velocità → Pausa resumes it).
    program.hooks.pause = [&timers, &window] {
        if (timers.paused()) return;
        // Through the menu entry, so that its check mark and the speed panel show it.
        if (QAction* pause = window.findChild<QAction*>(QStringLiteral("mnuVelocitaPausa"))) pause->trigger();
        if (!timers.paused()) timers.setPaused(true);
    };

    // The windows of the running session's station.
    orv::StationWindows stationWindows(session);
    stationWindows.onNotice = [&program](const QString& text) {
        program.MostraAvviso(text);
        program.ScriviLog(text);
    };
    stationWindows.attachTo(window, [&](const QString& why) {
        op.error(why);
        // A station that cannot be shown cannot be worked.
        QTimer::singleShot(0, &window, [&program] { program.closeStation(); });
    });

    // The initial settings: answered by --start once, otherwise asked.
    std::optional<orv::CommandLine::Start> pendingStart;
    if (!cl.start.isEmpty()) pendingStart = orv::CommandLine::parseStart(cl.start);
    // The library's own call window: the day's cancellations and
    // extraordinary trains arrive there.
    corvel::frmTelefonoINdll libraryCalls;
    session.setCallWindow(&libraryCalls);
    program.hooks.unloadLibraryCalls = [&libraryCalls] { libraryCalls.unload(); };
    libraryCalls.placement = [&stationWindows](const QSize& size) { return stationWindows.callWindowPlace(size); };
    // The progress box exists only while the day is prepared, after "OK".
    orv::DayPreparationBox preparation(&window);
    program.hooks.showStartup = [&] {
        orv::SessionProgress progress;
        progress.preparing = [&preparation] { preparation.begin(); };
        progress.progress = [&preparation](int percent) { preparation.progress(percent); };
        progress.prepared = [&preparation] { preparation.end(); };
        auto settings = session.startupSettings(progress);
        if (pendingStart) {
            const auto st = *pendingStart;
            pendingStart.reset();
            if (st.now) settings->presetRealTime();
            else
                settings->presetDeferred(st.date.year(), st.date.month(), st.date.day(), st.time.hour(),
                                         st.time.minute());
            QString why;
            if (settings->ok(&why) == orv::StartupSettings::Outcome::Started) return;
            op.error(why);
        }
        auto* dlg = new orv::frmStartup(program, std::move(settings), &window);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->open();
    };

    auto showMain = [&] {
        // Without a window manager (a bare X server) maximising does
        // nothing: take the whole screen by hand first.
        if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
        window.showMaximized();
        if (!cl.station.isEmpty()) {
            const QString path = QFileInfo(cl.station).absoluteFilePath();
            QTimer::singleShot(0, &window, [&program, path] { program.openStationFile(path); });
        }
    };
    if (cl.noSplash || !cl.station.isEmpty()) {
        showMain();
    } else {
        auto* splash = new orv::frmScreenshoot(session.random(), showMain);
        splash->start();
    }
    return app.exec();
}
