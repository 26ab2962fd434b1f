#pragma once
// The station's voice: announcements wait in a queue and are spoken one
// after the other while the simulation runs on (nobody waits for the
// words). Without a speech service or an Italian voice an announcement is
// skipped with one log line; a voice that falls behind drops the oldest
// announcements, which would be out of date by the time they were heard.

#include <QString>
#include <deque>
#include <functional>

#include "corvel/Voice.h"
#include "speech/Speech.h"

namespace orv {

class SpeechQueue : public corvel::Voice {
public:
    static constexpr int kMaxWaiting = 8;

    SpeechQueue(SpeechEngine& engine, std::function<void(const QString&)> log);
    ~SpeechQueue() override;
    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    void speak(const corvel::Annuncio& a) override;

    bool speaking() const { return speaking_; }
    int waiting() const { return static_cast<int>(queue_.size()); }

private:
    void next();

    SpeechEngine& engine_;
    std::function<void(const QString&)> log_;
    std::deque<QString> queue_;
    bool speaking_ = false;
};

}  // namespace orv
