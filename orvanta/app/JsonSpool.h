#pragma once
// The records of a long headless run that only grow and are read once, when
// the report is written (the operator's boxes and notices, the standard DM's
// calls and actions): kept in a temporary file as one compact JSON line each
// instead of in memory, so that a month's run does not grow with them. The
// file has no name once opened (a killed run leaves nothing behind). When no
// temporary file can be written they are kept in memory as before.

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryFile>
#include <memory>

namespace orv {

class JsonSpool {
public:
    void append(const QJsonObject& record);
    // Every record, in the order appended.
    QJsonArray all() const;
    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // The last record appended (empty when none).
    const QJsonObject& last() const { return last_; }

private:
    std::unique_ptr<QTemporaryFile> file_;
    bool fileFailed_ = false;
    QJsonArray memory_;  // what the file could not take, after what it holds
    QJsonObject last_;
    qsizetype count_ = 0;
};

}  // namespace orv
