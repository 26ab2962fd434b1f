#pragma once
// The system's text-to-speech service as the program needs it: is there an
// Italian voice, say a text, tell when it is done. The Qt implementation
// speaks through Qt TextToSpeech; tests use their own.

#include <QString>
#include <functional>

namespace orv {

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Whether an Italian voice can speak now; *why says why not.
    virtual bool ready(QString* why) = 0;
    // Starts saying the text and returns at once; `finished` is called when
    // the voice is done with it (spoken or failed).
    virtual void say(const QString& text) = 0;
    std::function<void()> finished;
};

}  // namespace orv
