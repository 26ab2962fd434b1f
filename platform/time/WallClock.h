#pragma once
// The computer's clock, read only through this interface so that tests can
// fix it.

#include <QDateTime>

namespace orv {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Local date and time of the computer, as the user sees it.
    virtual QDateTime now() const = 0;
};

class SystemWallClock : public WallClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told otherwise.
class ManualWallClock : public WallClock {
public:
    explicit ManualWallClock(QDateTime t = QDateTime(QDate(2026, 1, 5), QTime(7, 0, 0))) : t_(std::move(t)) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) { t_ = t; }
    void addSecs(qint64 s) { t_ = t_.addSecs(s); }

private:
    QDateTime t_;
};

}  // namespace orv
