#pragma once
// Timers of the simulation: an interval in milliseconds, an enabled flag, a
// text tag that periodic procedures use as their work list, and a tick
// handler. Every timer belongs to a host: the program's host is driven by
// Qt's event loop (with a speed factor and pause), the tests' and the
// headless runner's host by advance(ms) in virtual time.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace orv {

class TimerHost;

class SimTimer {
public:
    using Handler = std::function<void(SimTimer&)>;
    ~SimTimer();
    SimTimer(const SimTimer&) = delete;
    SimTimer& operator=(const SimTimer&) = delete;

    int interval() const { return interval_; }
    // An interval of 0 ms or less runs as 1 ms.
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    // Enabling (or re-setting the interval of) a running timer restarts its
    // period from now, as window timers do.
    void setEnabled(bool on);
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }

    QString tag;
    QString name() const { return name_; }
    void setHandler(Handler h) { handler_ = std::move(h); }

    // Runs the handler once now (used by the hosts; never re-entered).
    void fire();

private:
    friend class TimerHost;
    friend class VirtualTimerHost;
    friend class QtTimerHost;
    SimTimer(TimerHost* host, QString name, int interval, Handler h);
    TimerHost* host_;
    QString name_;
    int interval_;
    bool enabled_ = false;
    bool running_ = false;
    Handler handler_;
    std::uint64_t order_ = 0;  // creation order, breaks ties
    std::int64_t due_ = 0;     // virtual host: next due time
    QTimer* qt_ = nullptr;     // Qt host: the backing timer
};

class TimerHost {
public:
    virtual ~TimerHost();
    // Creates a timer, disabled; the host owns it until destroyTimer or the
    // host's end. Returns a stable pointer.
    SimTimer* createTimer(const QString& name, int intervalMs, SimTimer::Handler h = {});
    void destroyTimer(SimTimer* t);
    // Virtual milliseconds since the host started (Qt host: scaled time).
    virtual std::int64_t nowMs() const = 0;
    // The simulation is stopped by the user (no timer ticks until resumed).
    virtual bool paused() const { return false; }
    // A tick that throws: given to this handler when there is one (which
    // stops the session with the reason), otherwise thrown on.
    std::function<void(const std::exception&)> tickFailed;

protected:
    friend class SimTimer;
    virtual void onSchedule(SimTimer& t) = 0;    // enabled or interval changed
    virtual void onUnschedule(SimTimer& t) = 0;  // disabled or destroyed
    virtual void onDestroy(SimTimer&) {}
    std::vector<std::unique_ptr<SimTimer>> timers_;
    std::uint64_t nextOrder_ = 0;
};

// Deterministic host for tests and headless runs.
class VirtualTimerHost : public TimerHost {
public:
    ~VirtualTimerHost() override;
    std::int64_t nowMs() const override { return now_; }
    // Fires every tick due within the next `ms` milliseconds in time order
    // (ties in creation order), one at a time.
    void advance(std::int64_t ms);
    // Advances until pred() is true or maxMs has passed; returns pred().
    bool advanceUntil(std::int64_t maxMs, const std::function<bool()>& pred, std::int64_t stepMs = 1);
    std::uint64_t ticksFired() const { return fired_; }

protected:
    void onSchedule(SimTimer& t) override;
    void onUnschedule(SimTimer&) override {}

private:
    std::int64_t now_ = 0;
    std::uint64_t fired_ = 0;
};

// Host backed by QTimer, with time acceleration and pause.
class QtTimerHost : public TimerHost {
public:
    QtTimerHost();
    ~QtTimerHost() override;
    std::int64_t nowMs() const override;
    // Speed factor: every interval is divided by it (1 = normal).
    void setSpeed(double factor);
    double speed() const { return speed_; }
    void setPaused(bool paused);
    bool paused() const override { return paused_; }

protected:
    void onSchedule(SimTimer& t) override;
    void onUnschedule(SimTimer& t) override;
    void onDestroy(SimTimer& t) override;

private:
    void apply(SimTimer& t);
    double speed_ = 1.0;
    bool paused_ = false;
    std::int64_t startedMs_;
};

}  // namespace orv
