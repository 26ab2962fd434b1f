#include "app/Headless.h"

#include <QDateTime>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <memory>

#include "app/CommandLine.h"
#include "app/HeadlessDm.h"
#include "app/Report.h"
#include "app/Script.h"
#include "app/ScriptPhone.h"
#include "app/ScriptPlayer.h"
#include "app/SessionSetup.h"
#include "audio/Audio.h"
#include "corvel/CallWindow.h"
#include "session/MainProgram.h"
#include "session/StartupSettings.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"
#include "interlocking/DeskModel.h"
#include "station/StationSimulation.h"
#include "session/SessionJournal.h"

namespace orv {

std::optional<std::int64_t> parseDuration(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(?:(\\d+)d)?(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s)?$"));
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) return std::nullopt;
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    // Each part is at most ten digits: a few centuries, no overflow.
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).size() > 10) return std::nullopt;
    const std::int64_t s = m.captured(1).toLongLong() * 86400 + m.captured(2).toLongLong() * 3600 +
                           m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
    if (s <= 0) return std::nullopt;
    return s;
}

namespace {

// Message boxes answered from the script's queue; what was said is kept
// with the simulated time it was said at.
class HeadlessOperator : public RecordingOperator {
public:
    std::function<QString()> now;
    QJsonArray log;

    void message(const QString& text, Icon icon, const QString& title) override {
        RecordingOperator::message(text, icon, title);
        note(QStringLiteral("messaggio"), text);
    }
    bool askYesNo(const QString& text, const QString& title) override {
        const bool a = RecordingOperator::askYesNo(text, title);
        note(a ? QStringLiteral("domanda: sì") : QStringLiteral("domanda: no"), text);
        return a;
    }
    std::optional<QString> inputText(const QString& prompt, const QString& title, const QString& initial) override {
        auto a = RecordingOperator::inputText(prompt, title, initial);
        note(QStringLiteral("richiesta"), prompt);
        return a;
    }

private:
    void note(const QString& kind, const QString& text) {
        log.append(QJsonObject{{QStringLiteral("ora"), now ? now() : QString()},
                               {QStringLiteral("tipo"), kind},
                               {QStringLiteral("testo"), text}});
    }
};

// The session journal, when the main program keeps one.
template <class M>
QJsonValue journalOf(M& program) {
    if constexpr (requires { program.journal().entries(); }) {
        QJsonArray out;
        for (const auto& e : program.journal().entries()) {
            out.append(QJsonObject{
                {QStringLiteral("ora"), program.library().UnMkTime(e.OraSimulazione).toString(QStringLiteral("HH:mm:ss"))},
                {QStringLiteral("id"), e.id},
                {QStringLiteral("tipo"), e.tipo},
                {QStringLiteral("numero"), e.numero},
                {QStringLiteral("etichetta"), e.etichetta},
                {QStringLiteral("tasto"), e.button},
                {QStringLiteral("evento"), e.evento},
                {QStringLiteral("esito"), e.esito}});
        }
        return out;
    } else {
        return QJsonValue::Null;
    }
}

constexpr int kStepMs = 100;   // virtual time between checks of the clock

// What the options give before anything opens.
struct RunPlan {
    Script script;
    QDateTime startAt;
    unsigned long long seed = 0;
};

// Refuses what can be refused before anything opens: the start, the
// duration, the script.
int planRun(const HeadlessOptions& o, QTextStream& err, RunPlan* plan) {
    const auto start = CommandLine::parseStart(o.start);
    if (!start) {
        err << "orvanta: --start needs \"YYYY-MM-DD hh:mm\" or \"now\"\n";
        return kHeadlessBadInput;
    }
    if (o.durationS <= 0) {
        err << "orvanta: --duration needs a duration such as 2h, 90m, 3600s or 1h30m\n";
        return kHeadlessBadInput;
    }
    {
        // Every moment of the run must be a time stamp (up to January 2038).
        const auto at = start->now ? QDateTime::currentDateTime() : QDateTime(start->date, start->time);
        const QDateTime last = QDateTime(at.date(), at.time(), Qt::UTC).addSecs(o.durationS);
        if (!last.isValid() || last > QDateTime(QDate(2038, 1, 19), QTime(3, 14, 7), Qt::UTC)) {
            err << "orvanta: --duration: the run would end after 19 January 2038, beyond the simulation's calendar\n";
            return kHeadlessBadInput;
        }
    }
    if (!o.script.isEmpty()) {
        QString why;
        if (!Script::load(o.script, &plan->script, &why)) {
            err << "orvanta: script " << o.script << ": " << why << "\n";
            return kHeadlessBadInput;
        }
    }
    plan->startAt = start->now ? QDateTime::currentDateTime() : QDateTime(start->date, start->time);
    plan->startAt.setTime(QTime(plan->startAt.time().hour(), plan->startAt.time().minute(), 0));
    // Without a seed one is drawn and reported, so the run can be repeated.
    plan->seed = o.seed ? *o.seed : static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch());
    return kHeadlessOk;
}

// One headless session, step by step: open the station and start the day,
// bind the script to the desk, run, sum up.
class HeadlessSession {
public:
    HeadlessSession(const HeadlessOptions& o, RunPlan& plan, const QString& programFolder, QTextStream& err)
        : o_(o), plan_(plan), err_(err), clock_(plan.startAt), random_(plan.seed),
          program_(op_, timers_, clock_, random_, audio_, programFolder) {
        op_.now = [this] { return program_.OraSimulazione ? timeOf(program_.OraSimulazione) : QString(); };
        sim_.onNotice = [this](const QString& text) {
            notices_.append(QJsonObject{{QStringLiteral("ora"), op_.now()}, {QStringLiteral("testo"), text}});
            program_.ScriviLog(text);
        };
        program_.hooks.showPanelAndDesk = [this] {
            if (sim_.load(program_, timers_, &loadError_)) {
                sim_.startCycle(nullptr, nullptr);
                sim_.attachField(program_, timers_, nullptr, nullptr);
            }
        };
        program_.hooks.unloadChildWindows = [this] { sim_.unload(); };
    }

    // Opens the station and answers the initial settings with the
    // station's saved values and the planned start.
    int open();
    // The script's names become desk controls.
    int bindScript();
    // Runs the simulated duration (or until the clock stops).
    void run();
    QJsonObject summarise();
    void close() { program_.closeStation(); }

private:
    int refuse(const QString& why);
    QString timeOf(std::int32_t t) {
        return program_.library().UnMkTime(t).toString(QStringLiteral("HH:mm:ss"));
    }
    void startStandardDm();

    const HeadlessOptions& o_;
    RunPlan& plan_;
    QTextStream& err_;
    HeadlessOperator op_;
    VirtualTimerHost timers_;
    ManualWallClock clock_;
    Random random_;
    RecordingAudio audio_;
    MainProgram program_;
    corvel::RecordingCallWindow calls_;
    StationSimulation sim_;
    QJsonArray notices_;
    QString loadError_;
    QString stationPath_;
    std::unique_ptr<HeadlessDm> dm_;
    std::unique_ptr<ScriptPlayer> player_;
    TrainWatch watch_;
    std::int32_t t0_ = 0;
    std::uint64_t ticks0_ = 0;
    qint64 wallMs_ = 0;
    bool stalled_ = false;
};

int HeadlessSession::refuse(const QString& why) {
    err_ << "orvanta: the station cannot be worked: " << why << "\n";
    for (const auto& s : op_.said)
        if (s.kind == QLatin1String("message") && s.text != why) err_ << "  " << s.text << "\n";
    return kHeadlessStationRefused;
}

int HeadlessSession::open() {
    stationPath_ = QFileInfo(o_.station).absoluteFilePath();
    if (!QFileInfo::exists(stationPath_)) return refuse(QStringLiteral("no file %1").arg(stationPath_));
    program_.openStationFile(stationPath_);
    if (program_.state() != SessionState::Opened)
        return refuse(op_.messages().isEmpty() ? QStringLiteral("not a station") : op_.messages().constLast());
    {
        StartupSettings settings(program_);
        if (!settings.load()) return refuse(QStringLiteral("its properties cannot be read"));
        SessionSetup setup;
        setup.callWindow = &calls_;
        configureSession(settings, program_, setup);
        const QDateTime& at = plan_.startAt;
        settings.presetDeferred(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                at.time().minute());
        QString why;
        if (settings.ok(&why) != StartupSettings::Outcome::Started) return refuse(why);
    }
    if (!sim_.loaded()) return refuse(loadError_.isEmpty() ? QStringLiteral("the panel cannot be built") : loadError_);
    // The day as prepared, and every later day as it is prepared.
    {
        auto& lib = program_.library();
        const QDate d = lib.UnMkTime(program_.InizioSimulazione).date();
        watch_.started(program_.lineConnection, program_.NomeStazione, lib.MkTime(0, 0, 0, d.day(), d.month(), d.year()),
                       calls_.texts());
    }
    program_.dayRollover().onPrepared = [this](const corvel::NextRuns& runs) {
        watch_.runsPrepared(runs, program_.lineConnection, program_.NomeStazione);
    };
    if (o_.autoroute && !program_.panel(4).enabled) program_.toggleRouteAutomation();
    if (o_.autoroute) startStandardDm();
    return kHeadlessOk;
}

// With route automation on, a standard DM answers the telephone and gives
// the orders nobody else would give.
void HeadlessSession::startStandardDm() {
    HeadlessDm::Context dc;
    dc.telephone = sim_.telephone();
    dc.stati = sim_.stati();
    dc.station = program_.stationConnection;
    dc.line = program_.lineConnection;
    dc.random = &program_.random();
    dc.NomeStazione = program_.NomeStazione;
    dc.timeText = [this](std::int32_t t) { return timeOf(t); };
    dm_ = std::make_unique<HeadlessDm>(std::move(dc));
}

int HeadlessSession::bindScript() {
    t0_ = program_.OraSimulazione;
    const QTime& at = plan_.startAt.time();
    plan_.script.schedule(t0_, at.hour() * 3600 + at.minute() * 60);
    player_ = std::make_unique<ScriptPlayer>(plan_.script, program_, sim_.deskInput(), op_);
    player_->phone = [this](const ScriptAction& a) { return runPhoneAction(sim_.telephone(), sim_.stati(), a); };
    QString why;
    if (!player_->bind(&why)) {
        err_ << "orvanta: script " << o_.script << ": " << why << "\n";
        return kHeadlessBadInput;
    }
    return kHeadlessOk;
}

void HeadlessSession::run() {
    const std::int32_t end = t0_ + static_cast<std::int32_t>(o_.durationS);
    ticks0_ = timers_.ticksFired();
    // One simulated second is one clock tick (800 ms of timer time); a
    // clock that stops must not keep the run going for ever.
    const std::int64_t virtualLimit = timers_.nowMs() + (o_.durationS + 60) * MainProgram::kClockIntervalMs * 2;
    QElapsedTimer wall;
    wall.start();
    std::int32_t last = program_.OraSimulazione;
    player_->runDue();
    watch_.poll(program_.lineConnection, timeOf(last));
    while (program_.OraSimulazione < end && program_.state() == SessionState::Running) {
        if (timers_.nowMs() > virtualLimit) {
            stalled_ = true;
            break;
        }
        timers_.advance(kStepMs);
        if (program_.OraSimulazione != last) {
            last = program_.OraSimulazione;
            player_->runDue();
            if (dm_) dm_->step(last);
            watch_.poll(program_.lineConnection, timeOf(last));
        }
    }
    wallMs_ = wall.elapsed();
}

QJsonObject HeadlessSession::summarise() {
    auto& lib = program_.library();
    const std::int32_t now = program_.OraSimulazione;
    const std::int32_t simulated = now - t0_;
    QJsonObject report;
    report.insert(QStringLiteral("stazione"), program_.NomeStazione);
    report.insert(QStringLiteral("file_stazione"), QFileInfo(stationPath_).fileName());
    report.insert(QStringLiteral("inizio"), lib.UnMkTime(t0_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    report.insert(QStringLiteral("fine"), lib.UnMkTime(now).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    report.insert(QStringLiteral("seme"), QString::number(plan_.seed));
    report.insert(QStringLiteral("automazione_itinerari"), program_.panel(4).enabled);
    report.insert(QStringLiteral("script"),
                  o_.script.isEmpty() ? QJsonValue::Null : QJsonValue(QFileInfo(o_.script).fileName()));
    if (stalled_) report.insert(QStringLiteral("interrotto"), QStringLiteral("l'orologio della simulazione si è fermato"));
    report.insert(QStringLiteral("treni"), watch_.trains(lib, program_.lineConnection, program_.NomeStazione, now));
    report.insert(QStringLiteral("dm_automatico"), dm_ != nullptr);
    if (dm_) {
        report.insert(QStringLiteral("telefonate"), dm_->telefonate());
        report.insert(QStringLiteral("azioni_dm"), dm_->azioni());
    }
    report.insert(QStringLiteral("riepilogo"), watch_.riepilogo(lib, program_.lineConnection, program_.NomeStazione, t0_, now));
    report.insert(QStringLiteral("azioni"), player_->done());
    report.insert(QStringLiteral("azioni_non_eseguite"), player_->notDone());
    const QJsonValue journal = journalOf(program_);
    report.insert(QStringLiteral("giornale"), journal);
    if (journal.isNull()) report.insert(QStringLiteral("giornale_nota"), QStringLiteral("il programma non tiene il giornale della sessione"));
    report.insert(QStringLiteral("operatore"), op_.log);
    report.insert(QStringLiteral("avvisi"), notices_);
    report.insert(QStringLiteral("chiamate_libreria"), QJsonArray::fromStringList(calls_.texts()));
    report.insert(QStringLiteral("contatori"),
                  QJsonObject{{QStringLiteral("tick"), static_cast<qint64>(timers_.ticksFired() - ticks0_)},
                              {QStringLiteral("secondi_simulati"), simulated},
                              {QStringLiteral("letture_treni"), watch_.polls()}});
    report.insert(QStringLiteral("timing"),
                  QJsonObject{{QStringLiteral("wall_ms"), wallMs_},
                              {QStringLiteral("secondi_simulati_per_secondo"),
                               wallMs_ > 0 ? simulated * 1000.0 / static_cast<double>(wallMs_) : 0.0}});
    return report;
}

int writeReport(const QJsonObject& report, const QString& file, QTextStream& err) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(QJsonDocument(report).toJson(QJsonDocument::Indented)) < 0) {
        err << "orvanta: cannot write the report " << file << ": " << f.errorString() << "\n";
        return kHeadlessBadInput;
    }
    return kHeadlessOk;
}

}  // namespace

int runHeadless(const HeadlessOptions& o, const QString& programFolder, QTextStream& err, QJsonObject* reportOut) {
    RunPlan plan;
    if (const int code = planRun(o, err, &plan); code != kHeadlessOk) return code;
    HeadlessSession session(o, plan, programFolder, err);
    if (const int code = session.open(); code != kHeadlessOk) return code;
    if (const int code = session.bindScript(); code != kHeadlessOk) return code;
    session.run();
    const QJsonObject report = session.summarise();
    if (reportOut) *reportOut = report;
    if (!o.report.isEmpty())
        if (const int code = writeReport(report, o.report, err); code != kHeadlessOk) return code;
    session.close();
    return kHeadlessOk;
}

}  // namespace orv
