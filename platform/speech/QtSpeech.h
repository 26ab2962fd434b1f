#pragma once
// Speech through Qt TextToSpeech on the system's speech service
// (speech-dispatcher on Linux). The engine is looked for at the first
// announcement, not at program start, so a program that never speaks
// never waits for the service.

#include <QObject>
#include <memory>

#include "speech/Speech.h"

class QTextToSpeech;

namespace orv {

class QtSpeechEngine : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    QtSpeechEngine();
    ~QtSpeechEngine() override;
    bool ready(QString* why) override;
    void say(const QString& text) override;

private:
    bool tried_ = false;
    QString why_;
    QTextToSpeech* tts_ = nullptr;
    bool speaking_ = false;
};

}  // namespace orv
