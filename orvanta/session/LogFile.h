#pragma once
// Log.txt of the program folder: one line per entry,
// "dd/mm/yy - Ora reale: h.nn - text", ended by CR LF.

#include <QString>

namespace orv {

class WallClock;

class LogFile {
public:
    LogFile(QString path, const WallClock& clock) : path_(std::move(path)), clock_(clock) {}
    // Appends one entry; an entry that cannot be written is dropped.
    bool ScriviLog(const QString& Testo) const;
    QString path() const { return path_; }

private:
    QString path_;
    const WallClock& clock_;
};

}  // namespace orv
