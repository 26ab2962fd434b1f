/*
 * Plays one sound file per player through a QSoundEffect at full volume, either once or looping
 * without end. QtAudio hands these players out through the AudioBackend interface.
 */
#include "gui/QtAudio.h"

#include <QSoundEffect>
#include <QUrl>

namespace orv {

namespace {
class QtPlayer : public AudioPlayer {
public:
    QtPlayer(const QString& file, bool loop) {
        effect_.setSource(QUrl::fromLocalFile(file));
        effect_.setVolume(1.0f);
        effect_.setLoopCount(loop ? QSoundEffect::Infinite : 1);
    }
    ~QtPlayer() override { effect_.stop(); }
    // Stopping first makes a sound that is already playing start again from its beginning.
    void play() override {
        effect_.stop();
        effect_.play();
    }
    void stop() override { effect_.stop(); }
    bool playing() const override { return effect_.isPlaying(); }

private:
    QSoundEffect effect_;
};
}  // namespace

std::unique_ptr<AudioPlayer> QtAudio::createPlayer(const QString& file, bool loop) {
    return std::make_unique<QtPlayer>(file, loop);
}

}  // namespace orv
