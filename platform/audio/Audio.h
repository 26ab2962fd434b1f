#pragma once
// Playback of wave files. The program plays through Qt Multimedia; tests
// and the headless runner record what would have sounded.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace orv {

class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Starts from the beginning; a looping player repeats until stopped.
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // A player of one file at full volume, centred. Releasing it stops it.
    virtual std::unique_ptr<AudioPlayer> createPlayer(const QString& file, bool loop) = 0;
};

// Keeps a journal of every start and stop ("play AT.wav", "stop Allfs.wav").
class RecordingAudio : public AudioBackend {
public:
    std::unique_ptr<AudioPlayer> createPlayer(const QString& file, bool loop) override;
    QStringList journal;
    // Off: nothing is written to the journal (a long run nobody reads it for).
    bool keepJournal = true;
    // Players alive now that are sounding (released players are silent).
    int sounding() const;

private:
    friend class RecordingPlayer;
    std::vector<class RecordingPlayer*> live_;
};

}  // namespace orv
