#pragma once
// The library's own incoming-call window: services that must tell the
// operator something (cancelled or extraordinary trains at the start of
// the day) hand a caller and a text to it. Messages pile up until the
// operator acknowledges them with "Invia".
//
// The services see only the CallWindow interface. The program shows the
// Qt window (frmTelefonoINdll); tests and the headless runner use the
// recorder, which keeps every message.

#include <QString>
#include <QStringList>
#include <vector>

#include "corvel/Export.h"

namespace corvel {

class CORVEL_API CallWindow {
public:
    virtual ~CallWindow() = default;
    virtual void RiceviComunicazione(const QString& Chiamante, const QString& Testo) = 0;
};

// What the window shows, without any widget: the last caller, the texts
// received since the last acknowledgement, and whether an answer can be
// sent. A window that is not open starts again from an empty text.
class CORVEL_API CallWindowState {
public:
    void receive(const QString& caller, const QString& text);
    // "Invia": the messages are acknowledged and the window goes away.
    void acknowledge();

    bool isOpen() const { return open_; }
    bool answerEnabled() const { return answerEnabled_; }
    const QString& caller() const { return caller_; }
    // The texts, one per line.
    const QString& messageText() const { return message_; }

private:
    bool open_ = false;
    bool answerEnabled_ = false;
    QString caller_;
    QString message_;
};

// The window without a window: keeps the state and every call received.
class CORVEL_API RecordingCallWindow : public CallWindow {
public:
    struct Call {
        QString caller;
        QString text;
    };

    void RiceviComunicazione(const QString& Chiamante, const QString& Testo) override;
    void Invia() { state.acknowledge(); }

    // Every text received, in order.
    QStringList texts() const;
    void clear() { calls.clear(); }

    CallWindowState state;
    std::vector<Call> calls;
};

}  // namespace corvel
