#pragma once
// The DM's traffic commands of the main menu: give a standing train another
// number, move a train to another platform track for the passenger
// information, record a delay cause, and take or put down the command
// paddle (with the departure order it gives on the panel). Questions and
// refusals go through the operator; trains are changed only in the line
// database's generalita_treni rows, never half: a refusal writes nothing.
//
// Choices of ours where the behaviour was open or plainly wrong as written:
// - Train numbers must be whole numbers; a text that is not one is refused
//   as a missing answer (delay cause: the run-time error message, 13).
// - Renumbering: the train must stand in this station; the signal at the
//   other end of its track circuit is a main signal (a low signal for a
//   shunting movement at a low signal) whose track circuit in front is
//   exactly that one; the signal word of state "4" is word 1 (word 2 is the
//   countdown to the set's withdrawal). The other train takes over the first
//   one's place with its own direction, and renumbering a train to its own
//   number only gives it its new state. A train that has no departure here
//   keeps state "4" under the new number. The states after the dwell ("22"
//   waiting for the departure time, "21" getting ready to leave) are still
//   the passenger service of "20" and are renumbered like it; a train that
//   stands for another reason (waiting for the DM, for its operations, a
//   failure) is refused saying what it waits for, not that it is moving.
// - Renumbering and the delay cause confirm on the notice line.
// - A delay cause for a train that does not exist is refused, as for the
//   renumbering.
// - A track with "|" or "@" would break the list of track changes: refused.
// - The paddle's departure order reaches only the trains of this station
//   whose chain holds exactly that track circuit, and only while the paddle
//   is taken.

#include <QString>
#include <cstdint>
#include <functional>

#include "db/Database.h"

namespace orv {

class MainProgram;

// The paddle's departure order on track circuit `cdb`: every train of this
// station whose chain of track circuits holds it and that waits for the
// DM's hand signal (state "12") runs off at 30 km/h, allowed past the next
// signal at danger ("0 PASS"); one that waits for its operations (state
// "13") has done them and waits for its signal like any other train
// (fineAttesaOperazioni). Returns the trains released. A whole track
// circuit number is matched, not a piece of one (1 is not 18).
int ordinePalettaCdb(const db::ConnectionPtr& line, const QString& NomeStazione, int cdb, std::int32_t attesaSgn);
// The same for a clicked panel object (enti.ID): nothing unless it is a
// track circuit.
int ordinePalettaEnte(const db::ConnectionPtr& station, const db::ConnectionPtr& line, const QString& NomeStazione,
                      int id, std::int32_t attesaSgn);
// The state that ends a wait for operations ("13" or "13 <signal>"): the
// train waits at its signal with the driver's patience attesaSgn ("10
// <attesaSgn> [<signal>]"); it leaves as soon as the signal is clear, and
// is not sent past a signal at danger. Empty for any other state.
QString fineAttesaOperazioni(const QString& stato, std::int32_t attesaSgn);

class TrafficCommands {
public:
    explicit TrafficCommands(MainProgram& main) : main_(main) {}

    void cambiaNumeroTreno();   // "Cambia numero treno"
    void cambiaBinarioTreno();  // "Cambia binario di ricevimento treno"
    // What the command does once answered, also for a track chosen by the
    // route automation: the passenger-information export takes the new
    // track, the notice line says so and, with announcements on, the
    // change is announced (`originario`: the track first assigned).
    void cambioBinario(const QString& treno, const QString& nuovo, const QString& originario);
    void inserisciCausaRitardo();  // "Inserisci causa ritardo"

    // "Paletta di comando (prendi)" / "(posa)": takes or puts down the
    // paddle; the panel's pointer follows through MainProgram's setPaddle.
    void paletta();
    bool palettaPresa() const;
    // Puts the paddle down if it is taken (the station closes).
    void posaPaletta();

    // The paddle's departure order (ordinePalettaCdb, ordinePalettaEnte)
    // given with the paddle in hand; 0 while it is put down.
    int ordinePaletta(int cdb);
    int ordinePalettaEnte(int id);

    // Passenger information: whether announcements are on, and one spoken
    // announcement. Unset: off.
    std::function<bool()> VerificaAs;
    std::function<void(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1,
                       const QString& Parametro2)>
        AutAsSintesiVocale;

    // What a paddle click tells the DM on the notice line: the track circuit
    // clicked (0: none under or near the pointer) and the trains released.
    static QString avvisoPaletta(int cdb, int licenziati);

    static const QString kPalettaPrendi;  // menu captions, with their access key
    static const QString kPalettaPosa;

    // The Roman numeral of a platform track ("4A" -> "IV"), or empty.
    static QString numeraleBinario(const QString& binario);
    // Why a track change is refused (a train that does not stop here, a
    // track that is not one of the station's), or empty.
    QString binarioNonValido(const QString& train, const QString& binario) const;

private:
    bool passengerInformation() const { return VerificaAs && VerificaAs(); }

    MainProgram& main_;
};

}  // namespace orv
