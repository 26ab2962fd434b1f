#pragma once
// The live state of the interlocking: one object per running simulation,
// built by InizializzaStati at every station opening. Tables are indexed
// by the object's own number (index 0 unused); the desk and the field
// simulation read and write them directly.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "common/Table.h"

namespace corvel {
class cmdl1;
}

namespace orv {

class SimTimer;
class TimerHost;

struct Stati {
    Stati();
    ~Stati();
    Stati(const Stati&) = delete;
    Stati& operator=(const Stati&) = delete;

    // ---- desk-wide flags ------------------------------------------------
    bool BancoAcceso = true;
    bool AccensioneInCorso = false;
    bool Mancanza48V = false;
    bool Alimentazione48VRipristinata = true;
    bool DistruzioneAbilitata = false;
    bool TcDAttivo = false;
    bool TbDAttivo = false;
    std::uint8_t TlBCountdown = 0;
    bool RichiestaLineaAttiva = false;

    // ---- switches (1..100 D levers, 101.. FD levers) --------------------
    Table<bool> DevNormale, DevRovescio, DevComandoNormale, DevComandoRovescio, DevBloccato;
    Table<std::uint8_t> DevTempoManovra;
    Table<bool> FdLiberato;              // 101..M+100, or 0..0
    Table<std::uint8_t> FdTempoManovra;  // as FdLiberato

    // ---- track circuits ---------------------------------------------------
    Table<bool> CdbLibero, CdbBloccato;

    // ---- signals -----------------------------------------------------------
    Table<QString> AspettoSgn;                       // main signals
    Table<QString> AspettoSgnBasso;                  // low signals
    Table<bool> SgnRosso, SgnVia, SgnRav;            // every "sgn" row
    Table<bool> SgnAbilitato, SgnForzatoRav, SgnTz;  // up to the highest main signal

    // ---- route origin points ---------------------------------------------
    Table<bool> PuntoOrigineLibero, PuntoOrigineBloccato, PuntoOrigineBloccatoMan, TlTmManuale;
    Table<bool> PuntoArrivoImpegnato;

    // ---- level crossings -------------------------------------------------
    Table<std::uint8_t> PLTempoManovra;
    Table<bool> PLInManovra, PLAperto, PLChiuso, PLBloccato, PLChiusoDaLeva, PLEsclusoTcPL, PLEsclusoTIll, SgnPLAcceso;
    Table<QString> PLVerso;

    // ---- trailable-switch indicators -------------------------------------
    Table<bool> IntallonabilitaAttiva;
    // IDs of the indicators found failed at load, each preceded by a blank:
    // the work list of the panel's tmrIntallDeviatoi.
    QString IntallonabilitaGuasti;

    // ---- line accesses (1..number of accesses) ----------------------------
    int numeroAccessi() const { return AccessoPdsAdiacente.ubound(); }
    Table<QString> AccessoPdsAdiacente, AccessoBinario, AccessoCdb;
    Table<bool> SensoVersoStazione, SensoVersoLinea, RichiestaSensoInCorso;
    Table<QString> VelocitaLineaRangoA, VelocitaLineaRangoB, VelocitaLineaRangoC, VelocitaLineaRangoP;
    Table<bool> BinarioInServizio, BinarioFuoriServizio, RichiestaFuoriServizio, RichiestaRiattivazione,
        FuoriServizioEsterno, RiattivazioneEsterna, InversioneBABVersoLinea, InversioneBABConsenso, ATAcceso;
    Table<int> AttesaVerificaAccesso, AttesaATAccesso, AttesaIngressoAccesso, AttesaSezioneBlocco;
    Table<QString> TrenoInArrivoAccesso, TrenoAnnunciatoAccesso;

    // ---- line blocks ---------------------------------------------------------
    Table<bool> LineaOccupata, BloccoGuasto, BloccoTelefonico, InversioneBABInCorso;
    Table<int> TrenoViaLiberaBT;

    // ---- timing tables from proprieta (1..parts of GlobalTimeShift) --------
    Table<int> TimeShiftAccesso, TimetableOffsetAccesso, TempoSezioneBlocco, TempoAccesso;
    int TempoDistanziamento = 0;

    // ---- route timers: one per route button number (or per route) ---------
    // Owned through the host that created them; destroyed with this object.
    Table<SimTimer*> tmrRegItin;
    TimerHost* timerHost = nullptr;

    // The station has no route buttons but has routes: worked from the keypad.
    bool modoTabulatore = false;

    // The state module's own library object (keypad, train graph).
    std::unique_ptr<corvel::cmdl1> servizi;

    void destroyRouteTimers();

    // ---- appended: bidirectional-line devices and their timers -------------
    // Per line access (1..number of accesses): state codes of the CsRC and
    // Tbfs devices, the fs lamp's blink steps before an out-of-service
    // request is processed and the steps of a pending BAB reversal. Sized by
    // ensureLineDeviceTables() (LineDeviceTables.h) when still unsized.
    Table<QString> StatoCsRC, StatoTbfs;
    Table<int> AttesaFS, AttesaInversioneBAB;
};

}  // namespace orv
