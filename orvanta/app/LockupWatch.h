#pragma once
// Watches a headless run for a lock-up: trains stand at signals waiting for
// their routes and no train in the station has moved for an hour of
// simulated time. A failed train in the station is no lock-up while its
// repair may still come: the trains behind it wait for it, but not longer
// than the longest repair. Each lock-up is written to Log.txt once and kept
// for the report, with the trains that stand and the track circuits they
// hold; it ends when a train moves again.

#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

#include "db/Database.h"
#include "common/StationContext.h"

namespace orv {

class LockupWatch {
public:
    // Simulated seconds with no train moving that make a lock-up.
    static constexpr int kFermo = 3600;
    // Seconds between two looks at the trains.
    static constexpr int kGiro = 60;
    // The longest a failed train stands before its repair (help is sent
    // within two hours of the request).
    static constexpr int kRiparazioneMassima = 7200;

    struct Context {
        const StationContext* station = nullptr;
        std::function<QString(std::int32_t)> timeText;  // "hh:mm:ss"
        std::function<void(const QString&)> log;        // ScriviLog
    };
    explicit LockupWatch(Context c) : ctx_(std::move(c)) {}

    // Called once per simulated second.
    void step(std::int32_t now);

    // The lock-ups met, in order: when the trains stopped, when it was
    // seen, the trains standing in the station (number, state, track
    // circuits) and the track circuits they hold.
    const QJsonArray& blocchi() const { return lockups_; }

private:
    void look(std::int32_t now);

    Context ctx_;
    QHash<qlonglong, QString> positions_;         // train -> Posizione2 at the last look
    QHash<qlonglong, std::int32_t> failedSince_;  // failed train -> first seen failed
    std::int32_t lastLook_ = 0;
    std::int32_t lastMove_ = 0;
    bool seen_ = false;      // positions_ holds a look
    bool inLockup_ = false;  // the current stop was reported
    QJsonArray lockups_;
};

}  // namespace orv
