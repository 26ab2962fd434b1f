#pragma once
// The station telephone, incoming side: the one entry for every message
// that reaches the DM (drivers, neighbouring stations, controllers,
// maintenance). Messages are kept in arrival order; while one waits for its
// answer, or the telephone is out of order, later ones wait in the queue.
// The shown message offers the answers of its type; the chosen answer may
// change the state of a train or record a line clear under telephone block.
// The window frmTelefonoIN only shows this object and forwards "Invia".
//
// The same object carries what the outgoing side (TelephoneOut) needs: the
// databases, the state tables, the station's library object, the operator.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "common/PhoneLine.h"
#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class MainProgram;
class Operator;
class Random;

struct PhoneMessage {
    QString Chiamante;
    QString Testo;
    QString Tipo_messaggio;
    bool operator==(const PhoneMessage&) const = default;
};

// What both sides of the telephone work on. Every member is optional: a
// missing one makes the actions that need it fail cleanly.
struct TelephoneContext {
    // Its stati: BloccoTelefonico, AccessoPdsAdiacente, TrenoViaLiberaBT.
    const StationContext* station = nullptr;
    corvel::cmdl1* lib = nullptr;  // delays, precedence, train position
    Operator* op = nullptr;        // input boxes and error messages of the outgoing side
    std::function<int()> AttesaSgn;
    // Notice line (MostraAvviso with the default duration).
    std::function<void(const QString&)> MostraAvviso;
    // "Richiesta riparazione ente": the maintenance window.
    std::function<void()> mostraManutenzione;

    // The open station, or an empty one (no files, no tables) when none is set.
    const StationContext& open() const {
        static const StationContext none;
        return station ? *station : none;
    }
};

class Telephone : public PhoneLine {
public:
    static const QString kSelezionaRisposta;  // the answer combo before any message

    Telephone() = default;
    // Rings through the main program: TEL panel, telephone bell, notice;
    // the telephone is out of order while mnuTelefono is disabled. The
    // context is filled from the main program over the open station, and
    // the telephone gets its own library object.
    Telephone(MainProgram& main, const StationContext& station);
    ~Telephone();
    Telephone(const Telephone&) = delete;
    Telephone& operator=(const Telephone&) = delete;

    TelephoneContext& context() { return ctx_; }
    const TelephoneContext& context() const { return ctx_; }

    // A message arrives: shown at once when the telephone is free, queued
    // otherwise. Nothing is ever dropped.
    void RiceviComunicazione(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) override;
    void AccodaMessaggio(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio);
    // The oldest queued message, if any, while the telephone is free and in order.
    void ProssimaComunicazione();

    // "Invia" of the incoming window: the shown message is answered with
    // `risposta` (its effect, if any, is applied), the telephone is free
    // again and the next queued message comes. False when no message waits.
    bool Invia(const QString& risposta);
    // The answer at position `index` (0-based) of the shown message's list.
    bool InviaRisposta(int index);
    // The shown message is dealt with without an answer of its list.
    void answered();

    // The telephone works again after a failure: a queued message is shown
    // without waiting for a new call.
    void ripristinato();

    // Busy: a message is shown and waits for its answer ("Invia" enabled).
    bool occupato() const { return current_.has_value(); }
    const std::optional<PhoneMessage>& current() const { return current_; }
    const std::deque<PhoneMessage>& queue() const { return queue_; }
    // Every message received, in order (for the registers and the tests).
    const std::deque<PhoneMessage>& received() const { return received_; }
    // The answer list: the answers of the last shown message whose type is
    // known (a type without answers leaves the list as it was).
    const QStringList& risposte() const { return risposte_; }
    // Every answer sent, in order: message and answer.
    struct Answered {
        PhoneMessage message;
        QString risposta;
    };
    const std::deque<Answered>& answers() const { return answers_; }

    // The answers of a message type, in list order; empty for an unknown type.
    static QStringList risposteDi(const QString& Tipo_messaggio);

    // Points heating switched on by the maintenance worker.
    bool RiscaldamentoAghi = false;

    // Overridable behaviour (set by the constructor from the main program).
    std::function<bool()> outOfOrder;  // telephone failure
    std::function<void()> ring;        // bell + TEL panel
    std::function<void(const QString&)> notice;
    // The shown message was answered (TEL panel and "Rispondi..." off).
    std::function<void()> onAnswered;
    // Something the incoming window shows changed.
    std::function<void()> onChanged;
    // The telephone goes (station closed) while its window may still be there.
    std::function<void()> onDestroyed;

private:
    void deliver(const PhoneMessage& m);
    void applyAnswer(const PhoneMessage& m, const QString& risposta);
    void changed() {
        if (onChanged) onChanged();
    }

    TelephoneContext ctx_;
    std::unique_ptr<corvel::cmdl1> ownLib_;
    std::optional<PhoneMessage> current_;
    std::deque<PhoneMessage> queue_;
    std::deque<PhoneMessage> received_;
    std::deque<Answered> answers_;
    QStringList risposte_;
};

// The two statements behind "Richiesta soccorso per <train>" and "Ordine di
// avanzamento marcia", run by TelephoneOut.
// Help for a train waiting for it (state "30"): "31 " + H seconds with
// H = 600 + Int(Rnd * 6600). Returns the trains changed (0 when the train
// was not waiting for help); the controller's reply is the same either way.
int richiestaSoccorso(const db::ConnectionPtr& line, Random& random, qlonglong numero);
QString richiestaSoccorsoRisposta(qlonglong numero);
// A train of the station standing still, running or stopped by the DM's
// order ("0…", "15…") moves on at 10 km/h; one waiting for its operations
// ("13…") goes on to wait for its signal (fineAttesaOperazioni, with the
// driver's patience attesaSgn). Returns the trains changed.
int ordineAvanzamentoMarcia(const db::ConnectionPtr& line, const QString& NomeStazione, qlonglong numero,
                            std::int32_t attesaSgn);

}  // namespace orv
