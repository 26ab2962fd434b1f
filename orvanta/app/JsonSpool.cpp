#include "app/JsonSpool.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace orv {

void JsonSpool::append(const QJsonObject& record) {
    last_ = record;
    ++count_;
    if (!file_ && !fileFailed_) {
        file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/orvanta-report-XXXXXX.jsonl"));
        if (!file_->open()) {
            file_.reset();
            fileFailed_ = true;
        } else {
            // Written and read through the open handle only: without a name
            // nothing is left behind, even by a run that is killed.
            file_->setAutoRemove(false);
            QFile::remove(file_->fileName());
        }
    }
    // Once a line could not be written the rest stays in memory, so that
    // the order holds: the file's lines first, then memory_.
    if (!fileFailed_ && memory_.isEmpty()) {
        const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
        if (file_->write(line) == line.size()) return;
        fileFailed_ = true;
    }
    memory_.append(record);
}

QJsonArray JsonSpool::all() const {
    QJsonArray out;
    if (file_ && file_->flush()) {
        const qint64 end = file_->pos();
        if (file_->seek(0)) {
            while (file_->pos() < end) {
                const QByteArray line = file_->readLine();
                if (line.isEmpty()) break;
                const QJsonDocument d = QJsonDocument::fromJson(line);
                if (d.isObject()) out.append(d.object());
            }
        }
        file_->seek(end);
    }
    for (const QJsonValue& v : memory_) out.append(v);
    return out;
}

}  // namespace orv
