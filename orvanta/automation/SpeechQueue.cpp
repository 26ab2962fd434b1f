/*
 * Announcements go into a bounded queue through speak(); next() hands the front text to the
 * engine, and the engine's finished callback calls next() again until the queue is empty and
 * speaking_ clears, so the engine only ever has one text at a time.
 */
#include "automation/SpeechQueue.h"

namespace orv {

SpeechQueue::SpeechQueue(SpeechEngine& engine, std::function<void(const QString&)> log)
    : engine_(engine), log_(std::move(log)) {
    engine_.finished = [this] { next(); };
}

// The callback captures this, so it is cleared here to keep the engine from calling next() on a
// destroyed queue.
SpeechQueue::~SpeechQueue() { engine_.finished = {}; }

void SpeechQueue::speak(const corvel::Annuncio& a) {
    QString why;
    if (!engine_.ready(&why)) {
        if (log_) log_(QStringLiteral("Annuncio non pronunciato (%1): %2").arg(why, a.testo));
        return;
    }
    if (static_cast<int>(queue_.size()) >= kMaxWaiting) {
        if (log_) log_(QStringLiteral("Annuncio non pronunciato (troppi annunci in attesa): %1").arg(queue_.front()));
        queue_.pop_front();
    }
    queue_.push_back(a.testo);
    if (!speaking_) next();
}

void SpeechQueue::next() {
    if (queue_.empty()) {
        speaking_ = false;
        return;
    }
    speaking_ = true;
    const QString text = queue_.front();
    queue_.pop_front();
    engine_.say(text);
}

}  // namespace orv
