#pragma once
#include "audio/Audio.h"

namespace orv {

// Wave files through Qt Multimedia's sound effects.
class QtAudio : public AudioBackend {
public:
    std::unique_ptr<AudioPlayer> createPlayer(const QString& file, bool loop) override;
};

}  // namespace orv
