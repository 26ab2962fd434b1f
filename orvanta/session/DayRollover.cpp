/*
 * Drives the rolling preparation of the timetable from the clock tick. start sets where the first
 * window ends and clears both queues. Each tick first releases held messages whose time has come,
 * then either prepares the next day-long window or retries the trains still waiting. Every result
 * passes through deliver, which logs waiting and skipped runs, reports skipped runs to the call
 * window as cancellations, holds messages dated later, and hands the runs to onStation and then
 * onPrepared. A failure thrown by the library is logged and pushes both the next attempt and the
 * next retry kRetry seconds on.
 */
#include "session/DayRollover.h"

#include <algorithm>

#include "corvel/cmdl1.h"

namespace orv {

DayRollover::DayRollover(corvel::cmdl1& lib) : lib_(lib) {}

void DayRollover::start(std::int32_t start) {
    running_ = true;
    // With a start at 08:00, kFirstWindowEnd is 86400 - 3660 = 82740 s, so until_ is 06:59 of the
    // next day, and the next window is prepared from 05:59 (until_ - kLead).
    until_ = start + kFirstWindowEnd;
    // Zero lets the first window and the first retry go as soon as their other conditions hold.
    nextRetry_ = nextAttempt_ = 0;
    waiting_.clear();
    held_.clear();
}

void DayRollover::stop() {
    running_ = false;
    waiting_.clear();
    held_.clear();
}

void DayRollover::note(const QString& text) {
    if (log) log(text);
}

void DayRollover::tick(std::int32_t now) {
    // Without a running session and a connected line database nothing happens, and held messages
    // keep waiting too.
    if (!running_ || !lib_.lineConnected()) return;
    // Messages about a later day are told on that day.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->at > now) {
            ++it;
            continue;
        }
        lib_.callWindow().RiceviComunicazione(it->caller, it->text);
        // erase returns the following element, so the loop moves on without skipping one.
        it = held_.erase(it);
    }
    try {
        // nextAttempt_ is moved only by a failure, so normally the lead time alone decides.
        // Retries run only on ticks when no window is due.
        if (now >= until_ - kLead && now >= nextAttempt_) {
            const std::int32_t from = until_;
            const corvel::NextRuns runs = lib_.prepareNextRuns(from, from + kDay, now);
            // until_ moves only once prepareNextRuns has returned; if it throws, the same window
            // is tried again.
            until_ = from + kDay;
            note(QStringLiteral("Orario: preparati i treni in partenza dal %1 al %2 (%3 treni, %4 soppressi, %5 in "
                                "attesa della fine della corsa precedente)")
                     .arg(lib_.UnMkTime(from).toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                          lib_.UnMkTime(until_).toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                     .arg(runs.prepared.size())
                     .arg(runs.cancelled.size())
                     .arg(runs.waiting.size()));
            // Appended rather than replaced, because trains left waiting by earlier windows may
            // still be pending.
            waiting_.insert(waiting_.end(), runs.waiting.begin(), runs.waiting.end());
            nextRetry_ = now + kRetry;
            deliver(runs, now);
        } else if (!waiting_.empty() && now >= nextRetry_) {
            nextRetry_ = now + kRetry;
            const corvel::NextRuns runs = lib_.prepareWaitingRuns(waiting_, now);
            // The library's answer replaces the list: trains still running stay, and prepared or
            // skipped ones leave it.
            waiting_ = runs.waiting;
            if (!runs.prepared.empty() || !runs.skipped.empty()) {
                corvel::NextRuns done = runs;
                done.waiting.clear();  // told once, when they began to wait
                deliver(done, now);
            }
        }
    } catch (const std::exception& e) {
        // Nothing was written (one transaction); tried again at the next retry.
        note(QStringLiteral("Orario: preparazione dei treni successivi non riuscita (%1)")
                 .arg(QString::fromUtf8(e.what())));
        // Both are set, so neither a new window nor a retry is tried before kRetry seconds have
        // passed.
        nextRetry_ = nextAttempt_ = now + kRetry;
    }
}

void DayRollover::deliver(const corvel::NextRuns& runs, std::int32_t now) {
    for (const corvel::NextRun& r : runs.waiting)
        note(QStringLiteral("Orario: il treno %1 è ancora in corsa; la corsa del %2 sarà preparata al suo termine")
                 .arg(r.numero)
                 .arg(lib_.UnMkTime(r.partenza).toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
    for (const corvel::NextRun& r : runs.skipped) {
        note(QStringLiteral("Orario: il treno %1 non ha terminato la corsa precedente; la corsa del %2 non si effettua")
                 .arg(r.numero)
                 .arg(lib_.UnMkTime(r.partenza).toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
        // The DM hears of it as of a cancellation.
        const QDate day = lib_.UnMkTime(r.partenza).date();
        // A skipped run dated today gets the "Oggi" form; any other day is named as dd/MM.
        lib_.callWindow().RiceviComunicazione(QStringLiteral("Dirigente centrale"),
                                              day == lib_.UnMkTime(now).date()
                                                  ? QStringLiteral("Oggi il treno %1 è soppresso.").arg(r.numero)
                                                  : QStringLiteral("Il treno %1 del %2 è soppresso.")
                                                        .arg(r.numero)
                                                        .arg(day.toString(QStringLiteral("dd/MM"))));
    }
    for (const auto& m : runs.messages) {
        // Messages timed later wait in held_, and tick sends them once the clock reaches their
        // time.
        if (m.at > now) held_.push_back(m);
        else lib_.callWindow().RiceviComunicazione(m.caller, m.text);
    }
    // The station's logic hears first, then whoever records the session.
    if (onStation) onStation(runs);
    if (onPrepared) onPrepared(runs);
}

}  // namespace orv
