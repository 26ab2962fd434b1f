#include "app/Headless.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessDm.h"
#include "app/Report.h"
#include "app/Script.h"
#include "app/ScriptPhone.h"
#include "app/SessionSetup.h"
#include "audio/Audio.h"
#include "corvel/CallWindow.h"
#include "panel/StationSimulation.h"
#include "session/MainProgram.h"
#include "session/StartupSettings.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Operator.h"
#include "util/Random.h"
#if __has_include("session/SessionJournal.h")
#include "session/SessionJournal.h"
#endif

namespace orv {

std::optional<std::int64_t> parseDuration(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(?:(\\d+)h)?(?:(\\d+)m)?(?:(\\d+)s)?$"));
    const QString t = text.trimmed().toLower();
    if (t.isEmpty()) return std::nullopt;
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    const std::int64_t s = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong();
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

struct Held {
    int id = 0;
    std::int32_t releaseBy = 0;
    int line = 0;
};

constexpr int kStepMs = 100;           // virtual time between checks of the clock
constexpr int kHoldSeconds = 10;       // longest hold of a route button

}  // namespace

int runHeadless(const HeadlessOptions& o, const QString& programFolder, QTextStream& err, QJsonObject* reportOut) {
    // ---- what can be refused before anything opens ----------------------
    const auto start = CommandLine::parseStart(o.start);
    if (!start) {
        err << "orvanta: --start needs \"YYYY-MM-DD hh:mm\" or \"now\"\n";
        return kHeadlessBadInput;
    }
    if (o.durationS <= 0) {
        err << "orvanta: --duration needs a duration such as 2h, 90m, 3600s or 1h30m\n";
        return kHeadlessBadInput;
    }
    Script script;
    if (!o.script.isEmpty()) {
        QString why;
        if (!Script::load(o.script, &script, &why)) {
            err << "orvanta: script " << o.script << ": " << why << "\n";
            return kHeadlessBadInput;
        }
    }
    QDateTime startAt = start->now ? QDateTime::currentDateTime() : QDateTime(start->date, start->time);
    startAt.setTime(QTime(startAt.time().hour(), startAt.time().minute(), 0));
    // Without a seed one is drawn and reported, so the run can be repeated.
    const unsigned long long seed =
        o.seed ? *o.seed : static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch());

    // ---- the session -------------------------------------------------------
    HeadlessOperator op;
    VirtualTimerHost timers;
    ManualWallClock clock(startAt);
    Random random(seed);
    RecordingAudio audio;
    MainProgram program(op, timers, clock, random, audio, programFolder);
    op.now = [&program] {
        return program.OraSimulazione ? program.library().UnMkTime(program.OraSimulazione).toString(QStringLiteral("HH:mm:ss"))
                                      : QString();
    };
    corvel::RecordingCallWindow calls;
    StationSimulation sim;
    QJsonArray notices;
    sim.onNotice = [&](const QString& text) {
        notices.append(QJsonObject{{QStringLiteral("ora"), op.now()}, {QStringLiteral("testo"), text}});
        program.ScriviLog(text);
    };
    QString loadError;
    program.hooks.showPanelAndDesk = [&] {
        if (sim.load(program, timers, &loadError)) {
            sim.startCycle(nullptr, nullptr);
            sim.attachField(program, timers, nullptr, nullptr);
        }
    };
    program.hooks.unloadChildWindows = [&] { sim.unload(); };

    auto refuse = [&](const QString& why) {
        err << "orvanta: the station cannot be worked: " << why << "\n";
        for (const auto& s : op.said)
            if (s.kind == QLatin1String("message") && s.text != why) err << "  " << s.text << "\n";
        return kHeadlessStationRefused;
    };
    const QString stationPath = QFileInfo(o.station).absoluteFilePath();
    if (!QFileInfo::exists(stationPath)) return refuse(QStringLiteral("no file %1").arg(stationPath));
    program.openStationFile(stationPath);
    if (program.state() != SessionState::Opened)
        return refuse(op.messages().isEmpty() ? QStringLiteral("not a station") : op.messages().constLast());
    {
        StartupSettings settings(program);
        if (!settings.load()) return refuse(QStringLiteral("its properties cannot be read"));
        SessionSetup setup;
        setup.callWindow = &calls;
        configureSession(settings, program, setup);
        settings.presetDeferred(startAt.date().year(), startAt.date().month(), startAt.date().day(),
                                startAt.time().hour(), startAt.time().minute());
        QString why;
        if (settings.ok(&why) != StartupSettings::Outcome::Started) return refuse(why);
    }
    if (!sim.loaded()) return refuse(loadError.isEmpty() ? QStringLiteral("the panel cannot be built") : loadError);
    if (o.autoroute && !program.panel(4).enabled) program.toggleRouteAutomation();
    // With route automation on, a standard DM answers the telephone and
    // gives the orders nobody else would give.
    std::unique_ptr<HeadlessDm> dm;
    if (o.autoroute) {
        HeadlessDm::Context dc;
        dc.telephone = sim.telephone();
        dc.stati = sim.stati();
        dc.station = program.stationConnection;
        dc.line = program.lineConnection;
        dc.random = &program.random();
        dc.NomeStazione = program.NomeStazione;
        dc.timeText = [&program](std::int32_t t) {
            return program.library().UnMkTime(t).toString(QStringLiteral("HH:mm:ss"));
        };
        dm = std::make_unique<HeadlessDm>(std::move(dc));
    }

    // The script's names become desk controls.
    const std::int32_t t0 = program.OraSimulazione;
    script.schedule(t0, startAt.time().hour() * 3600 + startAt.time().minute() * 60);
    std::vector<int> controlOf(script.actions.size(), 0);
    for (size_t i = 0; i < script.actions.size(); ++i) {
        const auto& a = script.actions[i];
        if (a.kind == ScriptAction::Kind::Answer || a.kind == ScriptAction::Kind::Phone) continue;
        const bool route = a.kind != ScriptAction::Kind::Lever;
        const auto rs = route ? program.stationConnection->query(
                                    QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Etichetta = ?"),
                                    {QStringLiteral("P"), a.route})
                              : program.stationConnection->query(
                                    QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?"),
                                    {a.leverKind, a.leverNumber});
        if (rs.empty()) {
            err << "orvanta: script " << o.script << ": line " << a.line << ": "
                << (route ? QStringLiteral("no route button '%1' on the desk").arg(a.route)
                          : QStringLiteral("no lever %1 %2 on the desk").arg(a.leverKind).arg(a.leverNumber))
                << "\n";
            return kHeadlessBadInput;
        }
        controlOf[i] = static_cast<int>(rs.integer(0, 0));
    }

    // ---- running -------------------------------------------------------------
    auto timeOf = [&](std::int32_t t) { return program.library().UnMkTime(t).toString(QStringLiteral("HH:mm:ss")); };
    auto deskState = [&](int id) {
        return program.stationConnection->query(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id}).text(0, 0);
    };
    DeskInput& desk = sim.deskInput();
    const bool deskWired = desk.mouseDown && desk.mouseUp;
    auto click = [&](int id, int button) {
        if (!deskWired) return;
        desk.mouseDown(id, button, 0);
        desk.mouseUp(id, button, 0);
    };
    QJsonArray done;
    auto record = [&](const ScriptAction& a, const QString& outcome) {
        done.append(QJsonObject{{QStringLiteral("ora"), timeOf(program.OraSimulazione)},
                                {QStringLiteral("riga"), a.line},
                                {QStringLiteral("azione"), a.text()},
                                {QStringLiteral("esito"), deskWired || a.kind == ScriptAction::Kind::Answer ||
                                                               a.kind == ScriptAction::Kind::Phone
                                                               ? outcome
                                                               : QStringLiteral("banco senza comandi")}});
    };
    std::vector<Held> held;
    size_t next = 0;
    auto runDue = [&] {
        const std::int32_t now = program.OraSimulazione;
        // Route buttons are released as soon as they light, or given up.
        for (auto it = held.begin(); it != held.end();) {
            const bool lit = deskState(it->id) == QLatin1String("01");
            if (lit || now >= it->releaseBy) {
                if (deskWired) desk.mouseUp(it->id, 1, 0);
                const auto& a = *std::find_if(script.actions.begin(), script.actions.end(),
                                              [&](const ScriptAction& x) { return x.line == it->line; });
                record(a, lit ? QStringLiteral("rilasciato: registrato") : QStringLiteral("rilasciato: non registrato"));
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        for (; next < script.actions.size() && script.actions[next].due <= now; ++next) {
            const auto& a = script.actions[next];
            const int id = controlOf[next];
            switch (a.kind) {
            case ScriptAction::Kind::Press:
                if (deskWired) desk.mouseDown(id, 1, 0);
                held.push_back({id, now + kHoldSeconds, a.line});
                record(a, QStringLiteral("premuto"));
                break;
            case ScriptAction::Kind::Cancel:
                click(id, 2);
                record(a, QStringLiteral("annullamento richiesto"));
                break;
            case ScriptAction::Kind::Lever: {
                // Left turns one step towards sx, right one step towards dx.
                static const QStringList order{QStringLiteral("sx"), QStringLiteral("C"), QStringLiteral("dx")};
                const QString code = deskState(id);
                int from = 1;
                if (code.endsWith(QLatin1String("sx"), Qt::CaseInsensitive)) from = 0;
                else if (code.endsWith(QLatin1String("dx"), Qt::CaseInsensitive)) from = 2;
                const int to = static_cast<int>(order.indexOf(a.position));
                for (int p = from; p != to; p += to > from ? 1 : -1) click(id, to > from ? 2 : 1);
                if (from == to && a.position == QLatin1String("C") && a.leverKind == QLatin1String("PL"))
                    click(id, 2);   // a right click at centre opens the crossing
                record(a, QStringLiteral("leva: %1 -> %2").arg(code, deskState(id)));
                break;
            }
            case ScriptAction::Kind::Answer:
                op.yesNo.push_back(a.answer);
                record(a, QStringLiteral("risposta in attesa"));
                break;
            case ScriptAction::Kind::Phone:
                record(a, runPhoneAction(sim.telephone(), sim.stati(), a));
                break;
            }
        }
    };

    TrainWatch watch;
    const std::int32_t end = t0 + static_cast<std::int32_t>(o.durationS);
    const std::uint64_t ticks0 = timers.ticksFired();
    // One simulated second is one clock tick (800 ms of timer time); a
    // clock that stops must not keep the run going for ever.
    const std::int64_t virtualLimit = timers.nowMs() + (o.durationS + 60) * MainProgram::kClockIntervalMs * 2;
    QElapsedTimer wall;
    wall.start();
    std::int32_t last = program.OraSimulazione;
    runDue();
    watch.poll(program.lineConnection, timeOf(last));
    bool stalled = false;
    while (program.OraSimulazione < end && program.state() == SessionState::Running) {
        if (timers.nowMs() > virtualLimit) {
            stalled = true;
            break;
        }
        timers.advance(kStepMs);
        if (program.OraSimulazione != last) {
            last = program.OraSimulazione;
            runDue();
            if (dm) dm->step(last);
            watch.poll(program.lineConnection, timeOf(last));
        }
    }
    const qint64 wallMs = wall.elapsed();
    const std::int32_t simulated = program.OraSimulazione - t0;

    // ---- the report ------------------------------------------------------------
    QJsonObject report;
    report.insert(QStringLiteral("stazione"), program.NomeStazione);
    report.insert(QStringLiteral("file_stazione"), QFileInfo(stationPath).fileName());
    report.insert(QStringLiteral("inizio"), program.library().UnMkTime(t0).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    report.insert(QStringLiteral("fine"),
                  program.library().UnMkTime(program.OraSimulazione).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    report.insert(QStringLiteral("seme"), QString::number(seed));
    report.insert(QStringLiteral("automazione_itinerari"), program.panel(4).enabled);
    report.insert(QStringLiteral("script"), o.script.isEmpty() ? QJsonValue::Null : QJsonValue(QFileInfo(o.script).fileName()));
    if (stalled) report.insert(QStringLiteral("interrotto"), QStringLiteral("l'orologio della simulazione si è fermato"));
    report.insert(QStringLiteral("treni"),
                  watch.trains(program.library(), program.lineConnection, program.NomeStazione, program.OraSimulazione));
    report.insert(QStringLiteral("dm_automatico"), dm != nullptr);
    if (dm) {
        report.insert(QStringLiteral("telefonate"), dm->telefonate());
        report.insert(QStringLiteral("azioni_dm"), dm->azioni());
    }
    {
        QSet<int> soppressi;
        static const QRegularExpression today(QStringLiteral("^Oggi il treno (\\d+) "));
        for (const QString& t : calls.texts())
            if (const auto m = today.match(t); m.hasMatch()) soppressi.insert(m.captured(1).toInt());
        report.insert(QStringLiteral("riepilogo"), watch.riepilogo(program.library(), program.lineConnection,
                                                                   program.NomeStazione, t0, program.OraSimulazione, soppressi));
    }
    report.insert(QStringLiteral("azioni"), done);
    QJsonArray notDone;
    for (size_t i = next; i < script.actions.size(); ++i)
        notDone.append(QJsonObject{{QStringLiteral("riga"), script.actions[i].line},
                                   {QStringLiteral("azione"), script.actions[i].text()}});
    report.insert(QStringLiteral("azioni_non_eseguite"), notDone);
    const QJsonValue journal = journalOf(program);
    report.insert(QStringLiteral("giornale"), journal);
    if (journal.isNull()) report.insert(QStringLiteral("giornale_nota"), QStringLiteral("il programma non tiene il giornale della sessione"));
    report.insert(QStringLiteral("operatore"), op.log);
    report.insert(QStringLiteral("avvisi"), notices);
    report.insert(QStringLiteral("chiamate_libreria"), QJsonArray::fromStringList(calls.texts()));
    report.insert(QStringLiteral("contatori"),
                  QJsonObject{{QStringLiteral("tick"), static_cast<qint64>(timers.ticksFired() - ticks0)},
                              {QStringLiteral("secondi_simulati"), simulated},
                              {QStringLiteral("letture_treni"), watch.polls()}});
    report.insert(QStringLiteral("timing"),
                  QJsonObject{{QStringLiteral("wall_ms"), wallMs},
                              {QStringLiteral("secondi_simulati_per_secondo"),
                               wallMs > 0 ? simulated * 1000.0 / static_cast<double>(wallMs) : 0.0}});
    if (reportOut) *reportOut = report;
    if (!o.report.isEmpty()) {
        QFile f(o.report);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(QJsonDocument(report).toJson(QJsonDocument::Indented)) < 0) {
            err << "orvanta: cannot write the report " << o.report << ": " << f.errorString() << "\n";
            return kHeadlessBadInput;
        }
    }
    program.closeStation();
    return kHeadlessOk;
}

}  // namespace orv
