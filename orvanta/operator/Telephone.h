#pragma once
// The station telephone, incoming side: the one entry for every message
// that reaches the DM (drivers, neighbouring stations, controllers,
// maintenance). Messages are kept in arrival order; while one waits for its
// answer, or the telephone is out of order, later ones wait in the queue.
// The window that shows and answers them reads this object.

#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "common/PhoneLine.h"
#include "db/Database.h"

namespace orv {

class MainProgram;

struct PhoneMessage {
    QString Chiamante;
    QString Testo;
    QString Tipo_messaggio;
    bool operator==(const PhoneMessage&) const = default;
};

class Telephone : public PhoneLine {
public:
    Telephone() = default;
    // Rings through the main program: TEL panel, telephone bell, notice;
    // the telephone is out of order while mnuTelefono is disabled.
    explicit Telephone(MainProgram& main);

    // A message arrives: shown at once when the telephone is free, queued
    // otherwise. Nothing is ever dropped.
    void RiceviComunicazione(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) override;
    void AccodaMessaggio(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio);
    // The shown message was answered: the oldest queued one (if any) comes next.
    void answered();
    void ProssimaComunicazione();

    const std::optional<PhoneMessage>& current() const { return current_; }
    const std::deque<PhoneMessage>& queue() const { return queue_; }
    // Every message received, in order (for the registers and the tests).
    const std::deque<PhoneMessage>& received() const { return received_; }

    // Overridable behaviour (set by the constructor from the main program).
    std::function<bool()> outOfOrder;          // telephone failure
    std::function<void()> ring;                // bell + TEL panel
    std::function<void(const QString&)> notice;

private:
    void deliver(const PhoneMessage& m);
    std::optional<PhoneMessage> current_;
    std::deque<PhoneMessage> queue_;
    std::deque<PhoneMessage> received_;
};

class Random;

// The DM's outgoing call to the central controller "Richiesta soccorso per
// <train>": a train waiting for help (state "30") gets help on its way,
// "31 " + H seconds with H = 600 + Int(Rnd * 6600). Returns the trains
// changed (0 when the train was not waiting for help); the controller's
// reply is the same either way (richiestaSoccorsoRisposta).
int richiestaSoccorso(const db::ConnectionPtr& line, Random& random, qlonglong numero);
QString richiestaSoccorsoRisposta(qlonglong numero);

// The DM's order to a driver "Ordine di avanzamento marcia": a train of the
// station standing still, running or stopped by the DM's order ("0…",
// "15…") moves on at 10 km/h. Returns the trains changed.
int ordineAvanzamentoMarcia(const db::ConnectionPtr& line, const QString& NomeStazione, qlonglong numero);

}  // namespace orv
