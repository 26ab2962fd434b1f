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

void QtTimerHost::apply(SimTimer& t) {
    if (!t.qt_) {
        t.qt_ = new QTimer();
        t.qt_->setTimerType(Qt::PreciseTimer);
        SimTimer* tp = &t;
        QObject::connect(t.qt_, &QTimer::timeout, t.qt_, [tp] { tp->fire(); });
    }
    const int ms = std::max(1, static_cast<int>(std::lround(t.interval_ / speed_)));
    t.qt_->setInterval(ms);
    if (t.enabled_ && !paused_) t.qt_->start();
    else t.qt_->stop();
}

void QtTimerHost::onSchedule(SimTimer& t) { apply(t); }

void QtTimerHost::onUnschedule(SimTimer& t) {
    if (t.qt_) t.qt_->stop();
}

void QtTimerHost::onDestroy(SimTimer& t) {
    if (t.qt_) t.qt_->deleteLater();
    t.qt_ = nullptr;
}

void QtTimerHost::setSpeed(double factor) {
    speed_ = factor > 0 ? factor : 1.0;
    for (auto& t : timers_)
        if (t->qt_) apply(*t);
}

void QtTimerHost::setPaused(bool p) {
    paused_ = p;
    for (auto& t : timers_)
        if (t->qt_ || t->enabled_) apply(*t);
}

}  // namespace orv
