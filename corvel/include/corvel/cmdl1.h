#pragma once
// The station services library: one object per window that needs the
// station and line databases. Each object holds its own pair of
// connections (shared underneath with every other user of the same file),
// a few session parameters that the services read, and result slots that
// some services fill for the caller.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "corvel/CallWindow.h"
#include "corvel/Export.h"
#include "corvel/NextRuns.h"
#include "corvel/Voice.h"
#include "db/Database.h"

namespace orv {
class Random;
class WallClock;
}  // namespace orv

namespace corvel {

class SeenLists;
class TimetableInitialiser;

class CORVEL_API cmdl1 {
public:
    cmdl1();
    ~cmdl1();
    cmdl1(const cmdl1&) = delete;
    cmdl1& operator=(const cmdl1&) = delete;

    // ---- connections -------------------------------------------------
    // The station and line connections; calling a service before the
    // connection was opened fails with a database error.
    orv::db::Connection& DLLCN() const;
    orv::db::Connection& DLLCN2() const;
    orv::db::ConnectionPtr stationConnection() const { return cn_; }
    orv::db::ConnectionPtr lineConnection() const { return cn2_; }
    bool stationConnected() const { return cn_ != nullptr; }
    bool lineConnected() const { return cn2_ != nullptr; }

    // ---- properties ----------------------------------------------------
    QString DB_linea;      // line database file, relative to the station's folder
    QString App_path;      // program folder
    QString DB_stazione;   // full path of the station file
    QString Aspetto_sgn;   // signal aspect result: "signal|aspect"
    bool Ric_sgn = false;  // aspect restricted by the signal ahead
    bool RispRich_fs = false;
    std::int32_t StartTime = 0;
    std::int16_t Global_ProbabilitaSoppressione = 0;
    std::int16_t Global_Puntualita = 0;
    std::int16_t Global_ProbabilitaGuasti = 0;
    std::int16_t Global_DurataManutenzione = 0;
    QString Nome_PdS;
    bool AutItEnabled = false;
    QVariant AutItWaitList;
    QString AutItExcludeList;
    // Platform-track changes for the passenger information: "|train@track"
    // entries, the latest entry of a train counting. One list per session:
    // the object that exports is the one whose list the change-track
    // command extends.
    QString AutAsModificheBin;

    // ---- connection services ----------------------------------------
    void Connetti_DBstazione_DLL();
    void Imposta_proprieta_pds();
    void Connetti_DBlinea_DLL();
    void Disconnetti_DB();
    // 0: not a database; 1..6: a database lacking one of the six station
    // tables (a line database gives 1); 7: a usable station file.
    std::uint8_t VerificaDB(const QString& Percorso, const QString& TipoDB = QStringLiteral("PdS"));

    // ---- time stamps -------------------------------------------------
    // Seconds since 1 January 1970 00:00:00 on the simulation's calendar.
    // Throws orv::VbError: TypeMismatch for an impossible date or time,
    // Overflow outside the 32-bit range.
    std::int32_t MkTime(int Ore, int Minuti, int Secondi, int Giorno, int Mese, int Anno) const;
    // The calendar date-time of a stamp (a UTC QDateTime, read literally).
    QDateTime UnMkTime(std::int32_t Timestamp) const;
    // "ddmm" of Easter Monday.
    QString EasterMondayDate(std::int16_t Year) const;

    // The line database's path for a station path and the stored name: the
    // station's folder followed by the name. "\" and "/" both separate.
    static QString lineDatabasePath(const QString& stationPath, const QString& dbLinea);

    // ---- services the object relies on --------------------------------
    // Where the services' messages go. Not owned; nullptr returns to the
    // object's own recorder, which keeps every message (no window needed).
    void setCallWindow(CallWindow* w);
    CallWindow& callWindow() const;
    RecordingCallWindow& callRecorder() const { return *recorder_; }
    // The random numbers of the services. Not owned; nullptr returns to the
    // object's own generator (seeded from the system's entropy). A fixed seed
    // makes every service that draws reproducible.
    void setRandom(orv::Random* r);
    orv::Random& random() const;
    // The computer's clock, read when the generator is reseeded. Not owned.
    void setWallClock(const orv::WallClock* c);
    // The trains seen arriving and leaving. Not owned; the objects of one
    // run of the program are all handed the same lists, so that what one
    // registers the others see, across reopenings of stations. nullptr
    // returns to the object's own lists, which start empty.
    void setSeenLists(SeenLists* s);
    SeenLists& seenLists() const;

    // ---- timetable initialisation ---------------------------------------
    // Turns the line database into the traffic of the simulated day that
    // starts at Inizio (MezzanotteInizio is midnight of that day). Runs as
    // one transaction: on any failure nothing is written and the error is
    // thrown to the caller. Messages for the operator go to the call window
    // once the day is written. Progress is reported in percent, 0 to 100.
    void Inzializza_Orario(std::int32_t Inizio, std::int32_t MezzanotteInizio,
                           const std::function<void(int percent)>& progress = {});

    // ---- later days of a long session ------------------------------------
    // Prepares the trains whose origin departure falls in [From, To) on
    // their day, the way the first preparation prepares tomorrow's trains:
    // cancellation and priority draws, every run re-timed whole, expected
    // times spread around the planned ones; extraordinary trains drawn for
    // their day. A train number holds one run: a train whose current run
    // has not ended at Now (not back on the line and still running, or due
    // here and not seen yet) is left waiting. One transaction; the messages
    // are returned, not sent. Uses Global_ProbabilitaSoppressione,
    // Global_Puntualita, Nome_PdS and StartTime.
    NextRuns prepareNextRuns(std::int32_t From, std::int32_t To, std::int32_t Now);
    // Tries the waiting runs again: prepared once the train's run has ended,
    // given up (skipped) once their departure is no longer ahead of Now.
    NextRuns prepareWaitingRuns(const std::vector<NextRun>& waiting, std::int32_t Now);

    // ---- delays and precedence -------------------------------------------
    // Moves by Secondi the expected times of every row of the train whose
    // expected arrival and departure are both not before Tempo, and records
    // the cause when the train has none. Secondi outside 16 bits throws
    // orv::VbError(Overflow). An empty cause records nothing.
    void RitardaTreno(std::int32_t NumTreno, int Secondi, std::int32_t Tempo, const QString& CausaRitardo = QString());
    // A cause code for "Guasto", "Ritardo Lieve", "Ritardo Comune" or
    // "Ritardo Eventuale" ("--" when the draw gives none); a null QString
    // for any other kind.
    QString CausaRitardo(const QString& Motivazione);
    // "+ 5", "- 2", "  0", or "--" when nothing is known.
    QString RicavaRitardo(std::int32_t NumTreno, std::int32_t Tempo, std::uint8_t Approssimazione = 0);
    QString RicavaRitardo(const QString& NumTreno, std::int32_t Tempo, std::uint8_t Approssimazione = 0);
    // Whether NumTreno1 should give way to NumTreno2 at Stazione.
    bool AnalisiPrecedenza(std::int32_t NumTreno1, std::int32_t NumTreno2, const QString& Stazione);

    // ---- train running queries -------------------------------------------
    // "origin - destination", or empty for a train not in the timetable;
    // DbError when only one end of the run is there.
    QString CorsaTreno(std::int32_t NumTreno);
    QString CorsaTreno(const QString& NumTreno);
    // The stops after Nome_PdS, each followed by ",", then "."; DbError
    // when the train does not run through Nome_PdS.
    QString FermateSuccessive(std::int32_t NumTreno, const QString& StazioneInizio = QString());
    // One sentence about the train's running up to Tempo.
    QString RicavaInfoCircolazione(std::int32_t NumTreno, std::int32_t Tempo);
    QString RicavaInfoCircolazione(const QString& NumTreno, std::int32_t Tempo);
    // "last station reached|next station".
    QString RicavaPosizioneTreno(std::int32_t NumTreno, std::int32_t Tempo);
    QString RicavaPosizioneTreno(const QString& NumTreno, std::int32_t Tempo);
    // "seconds until the arrival|train number" of the next train due at
    // MioPdS from PdsAdiacente after Tempo, skipping TrenoPrecedente.
    QString ProssimoArrivo(const QString& MioPdS, const QString& PdsAdiacente, std::int32_t Tempo,
                           std::int32_t TrenoPrecedente = 0);
    // Whether the station has seen the train arrive ("Arrivo") or leave
    // ("Partenza") in this run, or the event was due before StartTime;
    // DbError for any other event.
    bool CercaListaTreni(std::int32_t NumTreno, const QString& Evento);

    // The no-information sentence of RicavaInfoCircolazione.
    static QString noInformationText();
    // A train number typed by the operator; nullopt when it is not one.
    static std::optional<std::int32_t> trainNumber(const QString& typed);

    // ---- event register ----------------------------------------------------
    // Records an actual arrival or departure at Stazione, carries the
    // difference to the train's later stops and adds the train to the
    // station's seen list. Never throws.
    void RegistraEvento(const QString& TipoEvento, std::int32_t NumTreno, std::int32_t Orario, const QString& Stazione);
    // The train has left the station for the line: its run through here is
    // over, whether or not a platform registered it (a freight train through
    // the loop, a transit on a track without platform). The next day's run
    // of the same number is prepared once it is.
    void noteLeftStation(std::int32_t NumTreno);
    // Appends the value's text and a line end to log_InizializzaOrario.txt
    // in App_path. A file error throws std::runtime_error.
    void Registra(const QVariant& Info);
    void VisMovimento();

    // ---- maintenance wear --------------------------------------------------
    // The object is enti.ID = IDEnte when IDEnte is not 0, otherwise the first
    // object (by ID) whose Tipo_ente begins with TipoEnte and whose Numero is
    // NumeroEnte. A missing object throws orv::db::DbError.
    float RicavaStatoManutenzione(const QString& TipoEnte = QString(), std::int16_t NumeroEnte = 0,
                                  std::int16_t IDEnte = 0);
    // Wears the object (every matching one when addressed by kind) once.
    void DecrementaManutenzione(const QString& TipoEnte = QString(), std::int16_t NumeroEnte = 0,
                                std::int16_t IDEnte = 0);

    // ---- signal aspects and line requests ---------------------------------
    // The aspect of a route's exit signal from the state of the line section
    // the route leads onto: Aspetto_sgn = "signal|aspect", Ric_sgn = the
    // aspect is restricted by the signal ahead. OptSegnale names a signal of
    // the route other than its own (empty: the route's own signal); such a
    // signal gets the route's first listed aspect and Ric_sgn is left alone.
    // When the signal ahead shows something other than "V", "G" or "R" for a
    // route whose aspect depends on it, neither property is written: callers
    // clear Aspetto_sgn first and read an empty one as "aspect unchanged".
    // A route, station access or line section that is not found throws
    // orv::db::DbError naming it.
    void C_Sgn(const QString& Itinerario, const QString& OptSegnale = QString());
    // RispRich_fs = the section from Nome_PdS towards Nome_PdsAdicente is free.
    void VerRich_fs(const QString& Nome_PdS, const QString& Nome_PdsAdicente);
    // ---- end of signal aspects and line requests ---------------------------

    // ---- passenger information ---------------------------------------------
    // Rewrites App_path/Output.ssi for the time Tempo: the station's trains
    // still to come. The file is replaced whole or not at all (written
    // aside, then renamed): a reader never sees half a file, and a failed
    // export leaves the previous one. A database or file error throws
    // (orv::db::DbError, std::runtime_error). A train whose run cannot be
    // read is left out; the others are written.
    void AggiornaFileSSI(std::int32_t Tempo);
    // Announcements are on exactly when App_path/Loq.Roberto.tts can be
    // opened for reading.
    bool VerificaAs() const;
    // Builds one announcement and hands it to the voice. Parametro1 and
    // Parametro2 as the kind needs them: a time stamp (as text) for
    // "Arrivo" and "Ritardo", a platform track for "Transito" and
    // "Cambio binario" (Parametro2: the track first assigned, may be
    // empty), the station name for "Stazione". An unknown kind, a train
    // without a row at Nome_PdS or whose classification has no spoken name
    // says nothing. Never throws.
    void AutAsSintesiVocale(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1 = QString(),
                            const QString& Parametro2 = QString());
    // The words of that announcement; nullopt when nothing is said. Database
    // errors throw.
    std::optional<QString> testoAnnuncio(std::int32_t NumTreno, const QString& Procedura,
                                         const QString& Parametro1 = QString(), const QString& Parametro2 = QString());
    // The passenger category of Output.ssi for a classification (empty: the
    // train is not exported); *notaUsata is set when the note (or company)
    // became the category and is not exported as a note.
    static QString categoriaSSI(const QString& Classificazione, const QString& Note, const QString& IF,
                                bool* notaUsata = nullptr);
    // The spoken name of a classification (empty: never announced).
    static QString nomeParlato(const QString& Classificazione);
    // The words said after a delay for a cause code (empty for none).
    static QString causaParlata(const QString& CausaRitardo);
    // The platform track of a train after the changes of AutAsModificheBin
    // (nullopt: no change).
    std::optional<QString> binarioModificato(std::int32_t NumTreno) const;
    // The export file's path.
    QString fileSSI() const;

    // Where announcements go. Not owned; nullptr returns to the object's own
    // recorder.
    void setVoice(Voice* v);
    Voice& voice() const { return *voice_; }
    RecordingVoice& voiceRecorder() const { return *voiceRecorder_; }
    // The simulated time, stamped on every announcement and used for the
    // delay of an "Arrivo" announced without a time stamp. Unset: StartTime.
    void setSimulatedClock(std::function<std::int32_t()> now) { simulatedNow_ = std::move(now); }

private:
    friend class TimetableInitialiser;

    // "Randomize": reseeds from the clock unless the seed is fixed, and only
    // when the clock has moved since the last reseed, so that the many
    // reseeds of one procedure do not repeat the same draw.
    void Randomize();
    // Shifts the expected times (RitardaTreno's first statement); rows at
    // exceptStation are left alone when it is not empty.
    void shiftExpectedTimes(std::int32_t NumTreno, std::int16_t Secondi, std::int32_t Tempo,
                            const QString& exceptStation);
    QString maintenanceCondition(const QString& TipoEnte, std::int16_t NumeroEnte, std::int16_t IDEnte,
                                 orv::db::Params& params) const;

    orv::db::ConnectionPtr cn_;
    orv::db::ConnectionPtr cn2_;

    std::unique_ptr<RecordingCallWindow> recorder_;
    CallWindow* callWindow_ = nullptr;
    std::unique_ptr<orv::Random> ownRandom_;
    orv::Random* random_ = nullptr;
    std::unique_ptr<orv::WallClock> ownClock_;
    std::unique_ptr<SeenLists> ownSeen_;
    SeenLists* seen_ = nullptr;
    const orv::WallClock* clock_ = nullptr;
    qint64 lastReseed_ = -1;
    std::unique_ptr<RecordingVoice> voiceRecorder_;
    Voice* voice_ = nullptr;
    std::function<std::int32_t()> simulatedNow_;
};

}  // namespace corvel
