/*
 * Sets up Qt text-to-speech on the first call to ready. It picks an engine, preferring speechd,
 * and an Italian locale. When either is missing it keeps the reason in why_ and discards the
 * engine. finished is called when the engine returns to Ready after speaking or reports an error.
 * Without an engine, say calls it at once.
 */
#include "speech/QtSpeech.h"

#include <QLocale>
#include <QTextToSpeech>

namespace orv {

QtSpeechEngine::QtSpeechEngine() = default;

QtSpeechEngine::~QtSpeechEngine() = default;

bool QtSpeechEngine::ready(QString* why) {
    // The search runs only once, so a failure reason answers every later call.
    if (!tried_) {
        tried_ = true;
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty()) {
            why_ = QStringLiteral("nessun servizio di sintesi vocale");
        } else {
            // speech-dispatcher first: it carries the espeak-ng Italian voice.
            const QString engine =
                engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.constFirst();
            tts_ = new QTextToSpeech(engine, this);
            if (tts_->state() == QTextToSpeech::Error) {
                why_ = QStringLiteral("servizio di sintesi vocale non disponibile (%1)").arg(engine);
            } else {
                QLocale italian;
                bool found = false;
                for (const QLocale& l : tts_->availableLocales())
                    if (l.language() == QLocale::Italian) {
                        italian = l;
                        found = true;
                        break;
                    }
                if (!found) why_ = QStringLiteral("nessuna voce italiana (%1)").arg(engine);
                else tts_->setLocale(italian);
            }
            if (!why_.isEmpty()) {
                delete tts_;
                tts_ = nullptr;
            } else {
                connect(tts_, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
                    if (s == QTextToSpeech::Speaking) speaking_ = true;
                    // Done with the text: back to rest, or an error.
                    if ((s == QTextToSpeech::Ready && speaking_) || s == QTextToSpeech::Error) {
                        speaking_ = false;
                        if (finished) finished();
                    }
                });
            }
        }
    }
    // why_ is never cleared, so an engine that falls into error fails ready from then on.
    if (tts_ && tts_->state() == QTextToSpeech::Error) why_ = QStringLiteral("servizio di sintesi vocale in errore");
    if (why) *why = why_;
    return why_.isEmpty();
}

void QtSpeechEngine::say(const QString& text) {
    if (!tts_) {
        if (finished) finished();
        return;
    }
    // Reset so that only this text's Speaking state lets the next Ready report it finished.
    speaking_ = false;
    tts_->say(text);
}

}  // namespace orv
