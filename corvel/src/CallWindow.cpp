// The state of the library's incoming-call window and its recorder.
#include "corvel/CallWindow.h"

namespace corvel {

void CallWindowState::receive(const QString& caller, const QString& text) {
    if (!open_) message_.clear();  // a closed window comes back empty
    open_ = true;
    caller_ = caller;
    if (message_.isEmpty()) message_ = text;
    else message_ += QLatin1Char('\n') + text;
    answerEnabled_ = true;
}

void CallWindowState::acknowledge() {
    answerEnabled_ = false;
    message_.clear();
    open_ = false;
}

void RecordingCallWindow::RiceviComunicazione(const QString& Chiamante, const QString& Testo) {
    state.receive(Chiamante, Testo);
    calls.push_back({Chiamante, Testo});
}

QStringList RecordingCallWindow::texts() const {
    QStringList l;
    for (const auto& c : calls) l << c.text;
    return l;
}

}  // namespace corvel
