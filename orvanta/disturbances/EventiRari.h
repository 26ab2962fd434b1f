#pragma once
// Rare disturbances of a running session, on the main window's
// tmrEventiRari (one tick every 50 s). Its tag holds "kind countdown
// parameter": kind 0 waits, kinds 1 to 9 are a disturbance in progress
// (block failure, 48 V, data link, station telephone, the controller's
// report, works on the line, a neighbour refusing trains, delays near a
// neighbour, faster wear) with the access concerned as parameter. When the
// countdown runs out a disturbance is drawn, or the one in progress ends.
//
// Every random number comes from the injected Random, in a fixed order
// (see draw()), so a seeded run brings the same disturbances.

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <vector>

#include "db/Database.h"
#include "common/StationContext.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class Random;
class SimTimer;
class WallClock;
class StationLinks;

struct EventiRariContext {
    const StationContext* station = nullptr;
    corvel::cmdl1* lib = nullptr;       // CausaRitardo, RitardaTreno
    StationLinks* links = nullptr;      // the data link and the station telephone
    SimTimer* tmrEventiRari = nullptr;  // the main window's; its handler is set here
    const WallClock* clock = nullptr;   // the draw reseeds from it (a fixed seed ignores it)
    std::function<int()> ProbabilitaGuasti;
    std::function<void(const QString& Testo, int Durata)> MostraAvviso;
    std::function<void(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio)>
        RiceviComunicazione;
    // The desk's own handling of the supply (Te lever picture, notice).
    // Unset (no desk): the flags are set here and the notice shown.
    std::function<void()> mancanza48V, ripristino48V;
    // The station telephone works again: a queued call is shown.
    std::function<void()> telefonoRipristinato;
    // A data problem met (query failed): log.
    std::function<void(const QString&)> log;
};

class EventiRari {
public:
    static constexpr int kNessuno = 0;
    static constexpr int kBlocco = 1, k48V = 2, kDati = 3, kTelefono = 4, kDirigente = 5, kLavori = 6, kInibizione = 7,
                         kPerturbazione = 8, kUsura = 9;

    // Why a menu is off while a disturbance lasts (its tooltip).
    static const QString kMotivoSI;
    static const QString kMotivoTelefono;

    // One disturbance of the session: for the report and the tests.
    struct Disturbo {
        int tipo = 0;
        std::int32_t inizio = 0;
        std::int32_t fine = 0;    // 0 while in progress (and for kinds without an ending)
        int accesso = 0;          // 0 when none
        int durataTick = 0;       // the countdown drawn
        QVariantMap parametri;    // what else was decided (neighbour, train, delays, ...)
        bool interrotto = false;  // the station closed while it lasted (its ending never ran)
    };

    explicit EventiRari(EventiRariContext c);
    ~EventiRari();
    EventiRari(const EventiRari&) = delete;
    EventiRari& operator=(const EventiRari&) = delete;

    // The 1 in N chance of a disturbance at each expired wait.
    static int N(int ProbabilitaGuasti);
    // Short Italian name of a kind ("guasto blocco", ...).
    static QString kindName(int tipo);

    // tmrEventiRari's tick.
    void tick();
    // Starts disturbance `tipo` now, as a draw would with that kind (the
    // access, when the kind takes one, given or drawn). The one in progress,
    // if any, ends first. False, with *why, when the kind cannot happen here
    // (no such kind, no access, a works message on a line without
    // automatic block).
    bool launch(int tipo, int accesso = 0, QString* why = nullptr);
    // The station closes: what the disturbance in progress took away (the
    // menus, the 48 V supply, the block flags) is given back silently.
    void restoreOnClose();

    int tipoInCorso() const;
    const std::vector<Disturbo>& records() const { return registro_; }
    // Told of every disturbance started and ended (the second call has fine set).
    std::function<void(const Disturbo&)> onDisturbo;

private:
    struct Stato {
        int tipo = 0, conto = 1;
        QString parametro;
    };
    Stato leggi() const;
    void writeState(int tipo, int conto, const QString& parametro);
    void writeWait();
    double rnd();
    int between(int a, int b);
    int numeroAccessi() const;
    int randomAccess();
    // The block type (first three characters of Tipo_Blocco) of the access's line; empty when unknown.
    QString tipoBlocco(int accesso) const;
    QString vicino(int accesso) const;
    void showNotice(const QString& t);
    void phoneCall(const QString& chi, const QString& testo, const QString& tipo);
    void problema(const QString& what, const std::exception& e) const;

    void draw();
    enum class Esito { Avviato, Nessuno, Ripeti };
    // Starts kind k. Ripeti: works on a line without automatic block, the
    // draw is to be repeated at the next tick.
    Esito beginKind(int k, int accesso, QString* why);
    const Disturbo* inCorso() const;
    Disturbo* inCorso();
    void endDisturbance(const Stato& s);
    void closeRecord(int tipo);

    EventiRariContext c_;
    std::vector<Disturbo> registro_;
};

}  // namespace orv
