#pragma once
// An exclusive lock on a file, held by this process while the object
// lives (an flock of the file itself: nothing is written beside it, and
// the system drops it when the process ends, killed or not).

#include <QString>
#include <memory>

namespace orv {

class FileLock {
public:
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock on `path`, or null when it cannot be taken: *holder then
    // says who holds it ("processo 1234 (orvanta) su host") or why not.
    static std::unique_ptr<FileLock> take(const QString& path, QString* holder);
    // Who holds a lock on `path`, as far as the system tells.
    static QString holderOf(const QString& path);

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace orv
