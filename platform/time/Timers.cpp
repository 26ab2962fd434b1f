#include "time/Timers.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace orv {

SimTimer::SimTimer(TimerHost* host, QString name, int interval, Handler h)
    : host_(host), name_(std::move(name)), interval_(std::max(1, interval)), handler_(std::move(h)) {}

SimTimer::~SimTimer() = default;

void SimTimer::setInterval(int ms) {
    interval_ = std::max(1, ms);
    if (enabled_) host_->onSchedule(*this);
}

void SimTimer::setEnabled(bool on) {
    if (on) {
        enabled_ = true;
        host_->onSchedule(*this);
    } else if (enabled_) {
        enabled_ = false;
        host_->onUnschedule(*this);
    }
}

void SimTimer::fire() {
    if (running_ || !enabled_) return;  // a tick never re-enters itself
    running_ = true;
    try {
        if (handler_) handler_(*this);
    } catch (const std::exception& e) {
        running_ = false;
        if (!host_->tickFailed) throw;
        host_->tickFailed(e);
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
}

TimerHost::~TimerHost() = default;

SimTimer* TimerHost::createTimer(const QString& name, int intervalMs, SimTimer::Handler h) {
    auto t = std::unique_ptr<SimTimer>(new SimTimer(this, name, intervalMs, std::move(h)));
    t->order_ = nextOrder_++;
    timers_.push_back(std::move(t));
    return timers_.back().get();
}

void TimerHost::destroyTimer(SimTimer* t) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [t](const auto& p) { return p.get() == t; });
    if (it == timers_.end()) return;
    (*it)->enabled_ = false;
    onUnschedule(**it);
    onDestroy(**it);
    timers_.erase(it);
}

// ------------------------------------------------------------ virtual host

VirtualTimerHost::~VirtualTimerHost() { timers_.clear(); }

void VirtualTimerHost::onSchedule(SimTimer& t) { t.due_ = now_ + t.interval_; }

void VirtualTimerHost::advance(std::int64_t ms) {
    const std::int64_t end = now_ + std::max<std::int64_t>(0, ms);
    for (;;) {
        SimTimer* next = nullptr;
        for (const auto& p : timers_) {
            SimTimer* t = p.get();
            if (!t->enabled_ || t->due_ > end) continue;
            if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)) next = t;
        }
        if (!next) break;
        now_ = std::max(now_, next->due_);
        next->due_ = now_ + next->interval_;
        ++fired_;
        next->fire();  // may create, destroy or reschedule timers
    }
    now_ = end;
}

bool VirtualTimerHost::advanceUntil(std::int64_t maxMs, const std::function<bool()>& pred, std::int64_t stepMs) {
    const std::int64_t end = now_ + maxMs;
    while (!pred()) {
        if (now_ >= end) return false;
        advance(std::min(stepMs, end - now_));
    }
    return true;
}

// ----------------------------------------------------------------- Qt host

QtTimerHost::QtTimerHost() : startedMs_(QDateTime::currentMSecsSinceEpoch()) {}

QtTimerHost::~QtTimerHost() {
    for (auto& t : timers_) {
        delete t->qt_;
        t->qt_ = nullptr;
    }
    timers_.clear();
}

std::int64_t QtTimerHost::nowMs() const { return QDateTime::currentMSecsSinceEpoch() - startedMs_; }

namespace {
// A period cut short by a pause or a change of speed: the rest of it (in
// timer time, ms) kept on the QTimer while the host stands still, and the
// mark that the next period is the ordinary one again.
const char* const kLeft = "orvLeftMs";
const char* const kShortened = "orvShortened";
}  // namespace

void QtTimerHost::apply(SimTimer& t) {
    if (!t.qt_) {
        t.qt_ = new QTimer();
        t.qt_->setTimerType(Qt::PreciseTimer);
        SimTimer* tp = &t;
        QObject::connect(t.qt_, &QTimer::timeout, t.qt_, [this, tp] {
            // The rest of a period ran out: the next ones are whole.
            if (tp->qt_->property(kShortened).toBool()) {
                tp->qt_->setProperty(kShortened, false);
                tp->qt_->setInterval(std::max(1, static_cast<int>(std::lround(tp->interval_ / speed_))));
            }
            tp->fire();
        });
    }
    // Enabled or given a new interval: a whole period from now.
    t.qt_->setProperty(kLeft, QVariant());
    t.qt_->setProperty(kShortened, false);
    const int ms = std::max(1, static_cast<int>(std::lround(t.interval_ / speed_)));
    t.qt_->setInterval(ms);
    if (t.enabled_ && !paused_) t.qt_->start();
    else t.qt_->stop();
}

// What is left of the running period of `t`, in timer time; -1 when it does not run.
static double leftOf(const QTimer* qt, double speed) {
    if (!qt || !qt->isActive()) return -1;
    return std::max(0, qt->remainingTime()) * speed;
}

static void resume(QTimer* qt, double leftMs, double speed) {
    qt->setProperty(kLeft, QVariant());
    qt->setProperty(kShortened, true);
    qt->start(std::max(1, static_cast<int>(std::lround(leftMs / speed))));
}

void QtTimerHost::onSchedule(SimTimer& t) { apply(t); }

void QtTimerHost::onUnschedule(SimTimer& t) {
    if (t.qt_) t.qt_->stop();
}

void QtTimerHost::onDestroy(SimTimer& t) {
    if (t.qt_) t.qt_->deleteLater();
    t.qt_ = nullptr;
}

// A change of speed or a pause does not start the running periods again:
// each goes on from where it was (a notice shown before a pause is cleared
// after the rest of its time, not a whole minute after the pause).
void QtTimerHost::setSpeed(double factor) {
    const double old = speed_;
    speed_ = factor > 0 ? factor : 1.0;
    for (auto& t : timers_) {
        if (!t->qt_) continue;
        const double left = leftOf(t->qt_, old);
        if (left >= 0 && t->enabled_ && !paused_) resume(t->qt_, left, speed_);
        else if (!paused_) apply(*t);
    }
}

void QtTimerHost::setPaused(bool p) {
    if (p == paused_) return;
    paused_ = p;
    for (auto& t : timers_) {
        if (p) {
            if (!t->qt_) continue;
            const double left = leftOf(t->qt_, speed_);
            t->qt_->stop();
            if (left >= 0) t->qt_->setProperty(kLeft, left);
        } else if (t->qt_ || t->enabled_) {
            const QVariant left = t->qt_ ? t->qt_->property(kLeft) : QVariant();
            if (t->enabled_ && left.isValid()) resume(t->qt_, left.toDouble(), speed_);
            else apply(*t);
        }
    }
}

}  // namespace orv
