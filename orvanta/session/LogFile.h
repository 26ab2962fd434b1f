#pragma once
// Log.txt of the program folder: one line per entry,
// "dd/mm/yy - Ora reale: h.nn - text", ended by CR LF.

#include <QString>

namespace orv {

class WallClock;

class LogFile {
public:
    LogFile(QString path, const WallClock& clock) : path_(std::move(path)), clock_(clock) {}
    // Appends one entry; an entry that cannot be written (a full disk, a
    // link or a device in its place) is dropped, counted, and the first
    // entry written afterwards says how many were lost and why.
    bool ScriviLog(const QString& Testo) const;
    QString path() const { return path_; }
    int lost() const { return lost_; }
    QString lastFailure() const { return failure_; }

private:
    QString path_;
    const WallClock& clock_;
    mutable int lost_ = 0;  // entries dropped since the last one written
    mutable QString failure_;
};

}  // namespace orv
