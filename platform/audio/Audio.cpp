/*
 * Records playback instead of sounding it. Each RecordingPlayer enters itself in its
 * RecordingAudio's live list when built and leaves it when destroyed, so sounding() counts only
 * players still alive whose play came after any stop. Play and stop add the file's bare name to
 * the journal while keepJournal is on.
 */
#include "audio/Audio.h"

#include <QFileInfo>
#include <algorithm>

namespace orv {

class RecordingPlayer : public AudioPlayer {
public:
    RecordingPlayer(RecordingAudio& owner, QString file) : owner_(owner), file_(std::move(file)) {
        // The owner must outlive the player, since the destructor edits its list.
        owner_.live_.push_back(this);
    }
    ~RecordingPlayer() override {
        auto& v = owner_.live_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    void play() override {
        playing_ = true;
        if (owner_.keepJournal) owner_.journal << QStringLiteral("play ") + QFileInfo(file_).fileName();
    }
    void stop() override {
        playing_ = false;
        if (owner_.keepJournal) owner_.journal << QStringLiteral("stop ") + QFileInfo(file_).fileName();
    }
    bool playing() const override { return playing_; }

private:
    RecordingAudio& owner_;
    QString file_;
    bool playing_ = false;
};

// The loop flag is unused: a recorded player stays sounding until stopped or released either way.
std::unique_ptr<AudioPlayer> RecordingAudio::createPlayer(const QString& file, bool) {
    return std::make_unique<RecordingPlayer>(*this, file);
}

int RecordingAudio::sounding() const {
    return static_cast<int>(std::count_if(live_.begin(), live_.end(), [](RecordingPlayer* p) { return p->playing(); }));
}

}  // namespace orv
