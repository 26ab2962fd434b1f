#include "app/Headless.h"

#include <QDateTime>
#include <QDir>
#include <sys/stat.h>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/HeadlessDm.h"
#include "app/JsonSpool.h"
#include "automation/AutIt.h"
#include "disturbances/EventiRari.h"
#include "app/LockupWatch.h"
#include "app/RunLimits.h"
#include "app/Report.h"
#include "app/Script.h"
#include "app/ScriptPhone.h"
#include "app/ScriptOrders.h"
#include "app/ScriptPlayer.h"
#include "audio/Audio.h"
#include "corvel/CallWindow.h"
#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "session/MainProgram.h"
#include "session/StartupSettings.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/OutputFile.h"
#include "util/Random.h"
#include "interlocking/DeskModel.h"
#include "graph/TrainGraphLayout.h"
#include "graph/TrainGraphLogic.h"
#include "graph/TrainGraphPainter.h"
#include "interlocking/DeskSupply.h"
#include "interlocking/SealedLevers.h"
#include "interlocking/Tabulatore.h"
#include "station/StationSession.h"
#include "session/SessionJournal.h"

namespace orv {

std::optional<std::int64_t> parseDuration(const QString& text, QString* why) {
    static const QRegularExpression re(QStringLiteral("^(?:(\\d+)d)?(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s)?$"));
    auto no = [why](const QString& w) {
        if (why) *why = w;
        return std::nullopt;
    };
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) return no(QStringLiteral("empty"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return no(QStringLiteral("not a duration"));
    // Each part is bounded before it is multiplied: a long string of digits
    // must not wrap round to a short run.
    std::int64_t s = 0;
    const std::int64_t unit[] = {86400, 3600, 60, 1};
    for (int i = 0; i < 4; ++i) {
        QString digits = m.captured(i + 1);
        if (digits.isEmpty()) continue;
        while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
        bool ok = false;
        const qulonglong v = digits.size() <= 12 ? digits.toULongLong(&ok) : 0;
        if (!ok || v > static_cast<qulonglong>(kMaxRunSeconds) ||
            s + static_cast<std::int64_t>(v) * unit[i] > kMaxRunSeconds)
            return no(QStringLiteral("longer than the longest run, %1h").arg(kMaxRunSeconds / 3600));
        s += static_cast<std::int64_t>(v) * unit[i];
    }
    if (s <= 0) return no(QStringLiteral("zero"));
    return s;
}

namespace {

// Message boxes answered from the script's queue; what was said is kept
// with the simulated time it was said at.
class HeadlessOperator : public RecordingOperator {
public:
    std::function<QString()> now;
    JsonSpool log;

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
    // A notice of the notice line, in order with the boxes and questions.
    void notice(const QString& text) { note(QStringLiteral("avviso"), text); }

private:
    void note(const QString& kind, const QString& text) {
        log.append(QJsonObject{{QStringLiteral("ora"), now ? now() : QString()},
                               {QStringLiteral("tipo"), kind},
                               {QStringLiteral("testo"), text}});
    }
};

// One entry of the session journal as the report lists it.
QJsonObject journalEntry(corvel::cmdl1& lib, const SessionJournal::Entry& e) {
    return QJsonObject{{QStringLiteral("ora"), lib.UnMkTime(e.OraSimulazione).toString(QStringLiteral("HH:mm:ss"))},
                       {QStringLiteral("id"), e.id},
                       {QStringLiteral("tipo"), e.tipo},
                       {QStringLiteral("numero"), e.numero},
                       {QStringLiteral("etichetta"), e.etichetta},
                       {QStringLiteral("tasto"), e.button},
                       {QStringLiteral("evento"), e.evento},
                       {QStringLiteral("esito"), e.esito}};
}

constexpr int kStepMs = 100;  // virtual time between checks of the clock

// The keys typed one after the other; the outcome of each "C", and what
// is left on the display.
QString typeOnKeypad(Tabulatore* k, const QStringList& keys) {
    if (!k) return QStringLiteral("tabulatore assente");
    QStringList said;
    for (const QString& key : keys) {
        k->premi(key);
        if (key == QLatin1String("C")) said << k->esito();
    }
    if (!k->display().isEmpty()) said << QStringLiteral("display: ") + k->display();
    return said.join(QStringLiteral("; "));
}

// What the options give before anything opens.
struct RunPlan {
    Script script;
    QDateTime startAt;
    unsigned long long seed = 0;
};

// The same file under two names (a link, "..", a second path): compared by
// device and inode when both exist.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    const QByteArray pa = QFile::encodeName(a), pb = QFile::encodeName(b);
    if (::stat(pa.constData(), &sa) == 0 && ::stat(pb.constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Two outputs named alike, by any path, even before either exists.
bool sameOutput(const QString& a, const QString& b) {
    if (sameFile(a, b)) return true;
    const QFileInfo fa(a), fb(b);
    const QString da = QFileInfo(fa.absolutePath()).canonicalFilePath(),
                  db = QFileInfo(fb.absolutePath()).canonicalFilePath();
    return !da.isEmpty() && da == db && fa.fileName() == fb.fileName();
}

// Every file the run reads or keeps open for writing, the report excepted:
// the station, its line database (named inside the station), their SQLite
// companions, the script, and the program folder's own outputs.
QStringList filesOfTheRun(const HeadlessOptions& o, const QString& programFolder) {
    QStringList files;
    auto withCompanions = [&files](const QString& f) {
        files << f << f + QStringLiteral("-wal") << f + QStringLiteral("-shm") << f + QStringLiteral("-journal");
    };
    const QString station = QFileInfo(o.station).absoluteFilePath();
    withCompanions(station);
    try {
        auto probe = db::Connection::open(station, db::Connection::Options{true});
        const auto rs = probe->query(QStringLiteral("SELECT * FROM proprieta"));
        if (!rs.empty() && rs.fieldCount() > 4 && !rs.text(0, 4).trimmed().isEmpty())
            withCompanions(corvel::cmdl1::lineDatabasePath(station, rs.text(0, 4)));
    } catch (const std::exception&) {
        // not a station: the opening refuses it with its reason
    }
    if (!o.script.isEmpty()) files << o.script;
    const QDir folder(programFolder);
    for (const char* f : {"Log.txt", "log_InizializzaOrario.txt", "Output.ssi"})
        files << folder.filePath(QLatin1String(f));
    return files;
}

// An output (the report, the graph) that would overwrite something the run
// needs, or that cannot be written at all, is refused before the run.
QString outputRefusal(const HeadlessOptions& o, const QString& option, const QString& out,
                      const QString& programFolder) {
    const QFileInfo fi(out);
    for (const QString& f : filesOfTheRun(o, programFolder))
        if (sameFile(out, f)) return QStringLiteral("%1 %2 is %3, a file the run reads or writes").arg(option, out, f);
    if (fi.exists() && fi.isDir()) return QStringLiteral("%1 %2 is a folder").arg(option, out);
    if (!fi.exists() && !QFileInfo(fi.absolutePath()).isDir())
        return QStringLiteral("%1 %2: there is no folder %3").arg(option, out, fi.absolutePath());
    return {};
}

// Refuses what can be refused before anything opens: the start, the
// duration, the script, the report.
int planRun(const HeadlessOptions& o, const QString& programFolder, QTextStream& err, RunPlan* plan) {
    const auto start = CommandLine::parseStart(o.start);
    if (!start) {
        err << "orvanta: --start needs \"YYYY-MM-DD hh:mm\" or \"now\", not '" << o.start << "'\n";
        return kHeadlessBadInput;
    }
    if (o.durationS <= 0 || o.durationS > kMaxRunSeconds) {
        err << "orvanta: --duration needs a duration such as 2h, 90m, 3600s, 1h30m or 3d, up to "
            << kMaxRunSeconds / 3600 << "h, not " << o.durationS << "s\n";
        return kHeadlessBadInput;
    }
    plan->startAt = start->now ? QDateTime::currentDateTime() : QDateTime(start->date, start->time);
    plan->startAt.setTime(QTime(plan->startAt.time().hour(), plan->startAt.time().minute(), 0));
    {
        // The simulation's calendar has no time zone: the start's own
        // figures, counted as UTC, are its time stamp.
        const QDateTime utc(plan->startAt.date(), plan->startAt.time(), Qt::UTC);
        const std::int64_t end = utc.toSecsSinceEpoch() + o.durationS;
        if (end > kLastTimeStamp) {
            err << "orvanta: --duration " << o.durationS << "s from --start "
                << plan->startAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                << " ends after 2038-01-19 03:14:07, the last time the simulated clock can show\n";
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
    for (const auto& [option, out] :
         {std::pair{QStringLiteral("--report"), o.report}, std::pair{QStringLiteral("--graph"), o.graph}})
        if (!out.isEmpty())
            if (const QString why = outputRefusal(o, option, out, programFolder); !why.isEmpty()) {
                err << "orvanta: " << why << "\n";
                return kHeadlessBadInput;
            }
    if (!o.report.isEmpty() && !o.graph.isEmpty() && sameOutput(o.report, o.graph)) {
        err << "orvanta: --graph " << o.graph << " is the file of --report " << o.report
            << ": one would overwrite the other\n";
        return kHeadlessBadInput;
    }
    // What the run writes is written as a plain file of its own: a link or
    // a device in its place is refused before anything is written.
    {
        const QDir folder(programFolder);
        const std::pair<QString, QString> outputs[] = {
            {QStringLiteral("the report"), o.report},
            {QStringLiteral("the graph"), o.graph},
            {QStringLiteral("the log"), folder.filePath(QStringLiteral("Log.txt"))},
            {QStringLiteral("the passenger export"),
             o.ssi ? folder.filePath(QStringLiteral("Output.ssi")) : QString()}};
        for (const auto& [what, out] : outputs)
            if (!out.isEmpty())
                if (const QString why = orv::outputRefusal(out); !why.isEmpty()) {
                    err << "orvanta: cannot write " << what << " " << out << ": " << why << "\n";
                    return kHeadlessOutputFailed;
                }
    }
    // Without a seed one is drawn and reported, so the run can be repeated.
    plan->seed = o.seed ? *o.seed : static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch());
    return kHeadlessOk;
}

// One headless session, step by step: open the station and start the day,
// bind the script to the desk, run, sum up.
class HeadlessSession {
public:
    HeadlessSession(const HeadlessOptions& o, RunPlan& plan, const QString& programFolder, QTextStream& err)
        : o_(o),
          plan_(plan),
          err_(err),
          clock_(plan.startAt),
          session_({op_, timers_, clock_, audio_, programFolder, plan.seed}),
          program_(session_.program()),
          sim_(session_.simulation()) {
        session_.setCallWindow(&calls_);
        audio_.keepJournal = false;  // the report has no use for it: a month of bells
        // The session journal goes to the report's spool as it is written.
        program_.journal().sink = [this](const SessionJournal::Entry& e) {
            journal_.append(journalEntry(program_.library(), e));
        };
        op_.now = [this] { return program_.OraSimulazione ? timeOf(program_.OraSimulazione) : QString(); };
        // Every notice of the notice line is listed, whoever shows it (the
        // desk's and the supply's go straight to it); the station's own
        // reach it as in the program, and are logged.
        program_.hooks.noticeShown = [this](const QString& text) {
            const QJsonObject notice{{QStringLiteral("ora"), op_.now()}, {QStringLiteral("testo"), text}};
            // Shown twice in the same second (by the room and by the station): listed once.
            if (!notices_.isEmpty() && notices_.last() == notice) return;
            notices_.append(notice);
            op_.notice(text);
        };
    }

    // Opens the station and answers the initial settings with the
    // station's saved values and the planned start.
    int open();
    // The script's names become desk controls.
    int bindScript();
    // Runs the simulated duration (or until the clock stops, or a fault of
    // the files stops the session).
    void run();
    // Why the run stopped before its end (a full disk, a file removed), or empty.
    QString stopped() const { return program_.stopped(); }
    // Log.txt entries lost (a full disk): how many and why.
    QString logCutOff() const {
        const LogFile& log = program_.log();
        return log.lost() > 0 ? QStringLiteral("%1 entries not written (%2)").arg(log.lost()).arg(log.lastFailure())
                              : QString();
    }
    QJsonObject summarise();
    // The train graph of the whole run, from its start to now.
    int writeGraph();
    void close() { program_.closeStation(); }

private:
    int refuse(const QString& why);
    void step();
    QString timeOf(std::int32_t t) { return program_.library().UnMkTime(t).toString(QStringLiteral("HH:mm:ss")); }
    void startStandardDm();
    // Every disturbance of the run: kind, start, end, parameters.
    QJsonArray disturbances();
    // The announcements made (the recorder stands in for the voice) and
    // the export's state at the end.
    QJsonObject passengerInformation();
    void watchPhone(std::int32_t now) {
        if (!dm_ && sim_.telephone()) phoneWatch_.poll(*sim_.telephone(), timeOf(now));
    }

    const HeadlessOptions& o_;
    RunPlan& plan_;
    QTextStream& err_;
    HeadlessOperator op_;
    VirtualTimerHost timers_;
    ManualWallClock clock_;
    RecordingAudio audio_;
    corvel::RecordingCallWindow calls_;
    StationSession session_;
    MainProgram& program_;
    StationSimulation& sim_;
    JsonSpool notices_;
    JsonSpool journal_;  // the session journal
    QString stationPath_;
    std::unique_ptr<HeadlessDm> dm_;
    std::unique_ptr<LockupWatch> lockups_;
    std::unique_ptr<ScriptPlayer> player_;
    TrainWatch watch_;
    PhoneWatch phoneWatch_;  // without the standard DM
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
        return refuse(op_.messages().isEmpty() ? QStringLiteral("the station cannot be opened")
                                               : op_.messages().constLast());
    {
        bool loaded = false;
        const auto owned = session_.startupSettings({}, &loaded);
        StartupSettings& settings = *owned;
        if (!loaded) return refuse(QStringLiteral("its properties cannot be read"));
        const QDateTime& at = plan_.startAt;
        settings.presetDeferred(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                at.time().minute());
        // A run's own probability of disturbances: the session takes it, the
        // file is given its saved value back once the session has started.
        const int savedGuasti = settings.guasti();
        if (o_.probabilitaGuasti) settings.setGuasti(*o_.probabilitaGuasti);
        QString why;
        if (settings.ok(&why) != StartupSettings::Outcome::Started) return refuse(why);
        if (o_.probabilitaGuasti && program_.stationConnection) {
            try {
                program_.stationConnection->exec(
                    QStringLiteral("UPDATE proprieta SET ProbabilitaGuasti = ? WHERE Nome_stazione = ?"),
                    {savedGuasti, program_.NomeStazione});
            } catch (const db::DbError& e) {
                err_ << "orvanta: the station's saved ProbabilitaGuasti could not be put back: " << e.text() << "\n";
            }
        }
    }
    if (EventiRari* ev = sim_.eventiRari())
        ev->onDisturbo = [this](const EventiRari::Disturbo& d) {
            // Started and ended disturbances are both logged with the time.
            program_.ScriviLog(d.fine == 0 ? QStringLiteral("Disturbo: %1").arg(EventiRari::kindName(d.tipo))
                                           : QStringLiteral("Fine disturbo: %1").arg(EventiRari::kindName(d.tipo)));
        };
    if (!sim_.loaded())
        return refuse(session_.buildError().isEmpty() ? QStringLiteral("the panel cannot be built")
                                                      : session_.buildError());
    // A graph that cannot be drawn is refused before the day is run.
    if (!o_.graph.isEmpty()) {
        TrainGraphLogic graph(program_, sim_.context());
        if (!graph.loadChoice()) {
            err_ << "orvanta: --graph: " << graph.messaggio() << "\n";
            return kHeadlessBadInput;
        }
    }
    // The day as prepared, and every later day as it is prepared.
    {
        auto& lib = program_.library();
        const QDate d = lib.UnMkTime(program_.InizioSimulazione).date();
        watch_.started(program_.lineConnection, program_.NomeStazione,
                       lib.MkTime(0, 0, 0, d.day(), d.month(), d.year()), calls_.texts());
    }
    program_.dayRollover().onPrepared = [this](const corvel::NextRuns& runs) {
        watch_.runsPrepared(runs, program_.lineConnection, program_.NomeStazione);
    };
    if (o_.autoroute && !program_.panel(4).enabled) program_.toggleRouteAutomation();
    // The export runs only when asked for, whatever the station's own mode.
    program_.setPassengerExport(o_.ssi);
    if (o_.autoroute) startStandardDm();
    return kHeadlessOk;
}

// With route automation on, a standard DM answers the telephone and gives
// the orders nobody else would give.
void HeadlessSession::startStandardDm() {
    HeadlessDm::Context dc;
    dc.telephone = sim_.telephone();
    dc.station = &sim_.context();
    dc.AttesaSgn = program_.AttesaSgn;
    dc.timeText = [this](std::int32_t t) { return timeOf(t); };
    dc.manutenzione = [this] { return sim_.manutenzione(); };
    dm_ = std::make_unique<HeadlessDm>(std::move(dc));
    // Routes onto a line the DM keeps trains off wait in the automation's queue.
    if (AutIt* aut = sim_.autIt()) aut->exitHeld = [dm = dm_.get()](int k) { return dm->exitHeld(k); };
}

int HeadlessSession::bindScript() {
    t0_ = program_.OraSimulazione;
    const QTime& at = plan_.startAt.time();
    plan_.script.schedule(t0_, at.hour() * 3600 + at.minute() * 60);
    player_ = std::make_unique<ScriptPlayer>(plan_.script, program_, sim_.deskInput(), op_);
    player_->phone = [this](const ScriptAction& a) { return runPhoneAction(sim_.telephone(), a); };
    if (sim_.keypad()) player_->keypad = [this](const QStringList& keys) { return typeOnKeypad(sim_.keypad(), keys); };
    // Maintenance and written orders: the orders live with the player.
    auto orders = std::make_shared<ScriptOrders>(
        program_, sim_.context(), timers_, [this] { return sim_.manutenzione(); },
        [this](const QString& t) {
            if (sim_.onNotice) sim_.onNotice(t);
        });
    orders->eventiRari = [this] { return sim_.eventiRari(); };
    player_->orders = [orders](const ScriptAction& a) { return orders->run(a); };
    player_->leverPosition = [this](int id) {
        QString p = sim_.sealedLevers() ? sim_.sealedLevers()->position(id) : QString();
        if (p.isEmpty() && sim_.deskSupply()) p = sim_.deskSupply()->position(id);
        return p;
    };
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
    watchPhone(last);
    lockups_ = std::make_unique<LockupWatch>(
        LockupWatch::Context{&sim_.context(), [this](std::int32_t t) { return timeOf(t); },
                             [this](const QString& text) { program_.ScriviLog(text); }});
    int day = 0;
    while (program_.OraSimulazione < end && program_.state() == SessionState::Running && program_.stopped().isEmpty()) {
        if (timers_.nowMs() > virtualLimit) {
            stalled_ = true;
            break;
        }
        step();
        if (!program_.stopped().isEmpty()) break;
        if (program_.OraSimulazione != last) {
            last = program_.OraSimulazione;
            // Nobody watches a wall clock here: the log's "Ora reale" follows
            // the simulation, so its lines can be read against the report.
            clock_.set(program_.library().UnMkTime(last));
            player_->runDue();
            if (dm_) dm_->step(last);
            watch_.poll(program_.lineConnection, timeOf(last));
            watchPhone(last);
            lockups_->step(last);
            if (o_.onDay && last - t0_ >= (day + 1) * 86400) o_.onDay(++day);
        }
    }
    wallMs_ = wall.elapsed();
}

// One step is one transaction on each file: a step that fails (a full
// disk) is rolled back whole and the run stops at the step before.
void HeadlessSession::step() {
    const db::ConnectionPtr files[] = {program_.stationConnection, program_.lineConnection};
    std::optional<db::Transaction> tx[2];
    try {
        for (int i = 0; i < 2; ++i)
            if (files[i]) tx[i].emplace(files[i]);
        timers_.advance(kStepMs);
        // A write refused in the step, even one its tick caught and went on.
        if (const QString why = program_.filesFault(); program_.stopped().isEmpty() && !why.isEmpty())
            program_.stopSession(why);
        if (program_.stopped().isEmpty())
            for (auto& t : tx)
                if (t) t->commit();
    } catch (const db::DbError& e) {
        const QString fault = program_.filesFault();
        program_.stopSession(fault.isEmpty() ? QStringLiteral("Sessione interrotta: le scritture della sessione non "
                                                              "sono state salvate (%1).")
                                                   .arg(e.text())
                                             : fault);
    }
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
    if (stalled_)
        report.insert(QStringLiteral("interrotto"), QStringLiteral("l'orologio della simulazione si è fermato"));
    if (!program_.stopped().isEmpty()) report.insert(QStringLiteral("interrotto"), program_.stopped());
    report.insert(QStringLiteral("treni"), watch_.trains(lib, program_.lineConnection, program_.NomeStazione, now));
    report.insert(QStringLiteral("dm_automatico"), dm_ != nullptr);
    report.insert(QStringLiteral("blocco"), lockups_ ? lockups_->blocchi() : QJsonArray());
    if (dm_) {
        report.insert(QStringLiteral("telefonate"), dm_->telefonate());
        report.insert(QStringLiteral("azioni_dm"), dm_->azioni());
    } else {
        report.insert(QStringLiteral("telefonate"), phoneWatch_.calls());
    }
    report.insert(QStringLiteral("riepilogo"),
                  watch_.riepilogo(lib, program_.lineConnection, program_.NomeStazione, t0_, now));
    report.insert(QStringLiteral("azioni"), player_->done());
    report.insert(QStringLiteral("azioni_non_eseguite"), player_->notDone());
    report.insert(QStringLiteral("giornale"), journal_.all());
    report.insert(QStringLiteral("operatore"), op_.log.all());
    report.insert(QStringLiteral("avvisi"), notices_.all());
    report.insert(QStringLiteral("probabilita_guasti"), static_cast<int>(program_.ProbabilitaGuasti));
    report.insert(QStringLiteral("disturbi"), disturbances());
    report.insert(QStringLiteral("chiamate_libreria"), QJsonArray::fromStringList(calls_.texts()));
    report.insert(QStringLiteral("informazioni_al_pubblico"), passengerInformation());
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

QJsonArray HeadlessSession::disturbances() {
    QJsonArray out;
    EventiRari* ev = sim_.eventiRari();
    if (!ev) return out;
    for (const EventiRari::Disturbo& d : ev->records()) {
        QJsonObject o{{QStringLiteral("tipo"), d.tipo},
                      {QStringLiteral("nome"), EventiRari::kindName(d.tipo)},
                      {QStringLiteral("inizio"), timeOf(d.inizio)},
                      {QStringLiteral("fine"), d.fine == 0 ? QJsonValue::Null : QJsonValue(timeOf(d.fine))},
                      {QStringLiteral("durata_tick"), d.durataTick},
                      {QStringLiteral("parametri"), QJsonObject::fromVariantMap(d.parametri)}};
        if (d.accesso > 0) o.insert(QStringLiteral("accesso"), d.accesso);
        if (d.interrotto) o.insert(QStringLiteral("interrotto"), true);
        out.append(o);
    }
    return out;
}

QJsonObject HeadlessSession::passengerInformation() {
    QJsonArray annunci;
    for (const corvel::Annuncio& a : program_.library().voiceRecorder().said)
        annunci.append(QJsonObject{{QStringLiteral("ora"), timeOf(a.ora)},
                                   {QStringLiteral("tipo"), a.procedura},
                                   {QStringLiteral("treno"), a.treno},
                                   {QStringLiteral("testo"), a.testo}});
    const QString file = program_.library().fileSSI();
    return QJsonObject{
        {QStringLiteral("annunci_attivi"), program_.VerificaAs()},
        {QStringLiteral("annunci"), annunci},
        {QStringLiteral("esportazione_ssi"), program_.passengerExportOn()},
        // The file this run wrote; one left in the folder by
        // another run is not this run's export.
        {QStringLiteral("file_ssi"),
         program_.passengerExportWritten() && QFileInfo::exists(file) ? QJsonValue(file) : QJsonValue::Null}};
}

// An hour of the run's graph is 1800 twips wide (120 pixels); the picture
// is half as tall again as the window's, for the many runs of a day.
constexpr double kGraphTwipsPerHour = 1800;
constexpr double kGraphTaller = 1.5;

int HeadlessSession::writeGraph() {
    TrainGraphLogic logic(program_, sim_.contextFor(program_));
    TrainGraphLayout g = TrainGraphLayout::period(t0_, program_.OraSimulazione, kGraphTwipsPerHour);
    QString why;
    if (!logic.drawPeriod(g, t0_, program_.OraSimulazione)) why = logic.messaggio();
    else {
        QSize size = trainGraphNaturalSize(g);
        size.setHeight(static_cast<int>(size.height() * kGraphTaller));
        if (writeTrainGraphPicture(g, o_.graph, size, &why)) return kHeadlessOk;
        err_ << "orvanta: --graph: " << why << "\n";
        return kHeadlessOutputFailed;
    }
    err_ << "orvanta: --graph: " << why << "\n";
    return kHeadlessBadInput;
}

// The whole report or a failure: a full disk or a closed pipe shows only
// when the buffer is flushed.
int writeReport(const QJsonObject& report, const QString& file, QTextStream& err) {
    QString why;
    if (!writeWholeFile(file, QJsonDocument(report).toJson(QJsonDocument::Indented), &why)) {
        err << "orvanta: cannot write the report " << file << ": " << why << "\n";
        return kHeadlessOutputFailed;
    }
    return kHeadlessOk;
}

}  // namespace

int runHeadless(const HeadlessOptions& o, const QString& programFolder, QTextStream& err, QJsonObject* reportOut) {
    RunPlan plan;
    if (const int code = planRun(o, programFolder, err, &plan); code != kHeadlessOk) return code;
    HeadlessSession session(o, plan, programFolder, err);
    if (const int code = session.open(); code != kHeadlessOk) return code;
    if (const int code = session.bindScript(); code != kHeadlessOk) return code;
    session.run();
    const QString stopped = session.stopped();
    if (!stopped.isEmpty()) err << "orvanta: the run stopped before its end: " << stopped << "\n";
    const QString cutOff = session.logCutOff();
    const QJsonObject report = session.summarise();
    if (reportOut) *reportOut = report;
    // The graph is drawn from the open session; the report is written once
    // the station is closed, so nothing of the run is still being written.
    const int graphCode = o.graph.isEmpty() ? kHeadlessOk : session.writeGraph();
    session.close();
    if (!o.report.isEmpty())
        if (const int code = writeReport(report, o.report, err); code != kHeadlessOk) return code;
    if (!cutOff.isEmpty()) err << "orvanta: Log.txt was cut off: " << cutOff << "\n";
    if (!stopped.isEmpty()) return kHeadlessOutputFailed;
    return graphCode;
}

}  // namespace orv
