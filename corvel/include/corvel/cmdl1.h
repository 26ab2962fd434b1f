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

#include "db/Database.h"

namespace corvel {

// The export macro of the shared library.
#if defined(CORVEL_BUILDING)
#define CORVEL_API __attribute__((visibility("default")))
#else
#define CORVEL_API
#endif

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
    QString DB_linea;       // line database file, relative to the station's folder
    QString App_path;       // program folder
    QString DB_stazione;    // full path of the station file
    QString Aspetto_sgn;    // signal aspect result: "signal|aspect"
    bool Ric_sgn = false;   // aspect restricted by the signal ahead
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

private:
    orv::db::ConnectionPtr cn_;
    orv::db::ConnectionPtr cn2_;
};

}  // namespace corvel
