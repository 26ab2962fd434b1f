/*
 * Opens, checks and closes the library's two databases. The station database is opened from
 * DB_stazione, and its proprieta row gives DB_linea. The line database is then opened from
 * DB_linea, placed beside the station file. So the order is Connetti_DBstazione_DLL, then
 * Imposta_proprieta_pds, then Connetti_DBlinea_DLL. DLLCN and DLLCN2 throw until their connection
 * exists.
 */
#include "corvel/cmdl1.h"

#include <QDir>
#include <QFileInfo>

#include "corvel/SeenLists.h"
#include "time/WallClock.h"
#include "util/Random.h"

using orv::db::Connection;
using orv::db::DbError;

namespace corvel {

// Every service pointer starts at an object owned here, so each procedure works before any setter
// is called.
cmdl1::cmdl1()
    : recorder_(std::make_unique<RecordingCallWindow>()),
      ownRandom_(std::make_unique<orv::Random>()),
      ownClock_(std::make_unique<orv::SystemWallClock>()),
      ownSeen_(std::make_unique<SeenLists>()),
      voiceRecorder_(std::make_unique<RecordingVoice>()) {
    RispRich_fs = false;
    voice_ = voiceRecorder_.get();
    callWindow_ = recorder_.get();
    random_ = ownRandom_.get();
    clock_ = ownClock_.get();
    seen_ = ownSeen_.get();
}

cmdl1::~cmdl1() = default;

Connection& cmdl1::DLLCN() const {
    if (!cn_) throw DbError(QStringLiteral("station database not connected"));
    return *cn_;
}

Connection& cmdl1::DLLCN2() const {
    if (!cn2_) throw DbError(QStringLiteral("line database not connected"));
    return *cn2_;
}

void cmdl1::Connetti_DBstazione_DLL() { cn_ = Connection::open(DB_stazione); }

void cmdl1::Imposta_proprieta_pds() {
    const auto rs = DLLCN().query(QStringLiteral("SELECT * FROM proprieta"));
    if (rs.empty()) throw DbError(QStringLiteral("proprieta has no row"));
    // DB_linea is the fifth column of the first proprieta row; this needs the station connection
    // already open.
    DB_linea = rs.text(0, 4);
}

// Both paths use "/" after conversion: station "C:\dati\st.db" and "linea.db" give
// "C:/dati/linea.db"; a station path with no separator gives the name alone.
QString cmdl1::lineDatabasePath(const QString& stationPath, const QString& dbLinea) {
    QString station = stationPath;
    station.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = dbLinea;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Every piece of the station path but the last, each followed by "/".
    const int cut = station.lastIndexOf(QLatin1Char('/'));
    const QString folder = cut < 0 ? QString() : station.left(cut + 1);
    return folder + name;
}

void cmdl1::Connetti_DBlinea_DLL() { cn2_ = Connection::open(lineDatabasePath(DB_stazione, DB_linea)); }

void cmdl1::Disconnetti_DB() {
    cn_.reset();
    cn2_.reset();
}

// Returns how far the check got: 0 if the file did not open, 1 if it opened, then one more per
// table read in order, 7 when all six answer; the first failure stops the count.
std::uint8_t cmdl1::VerificaDB(const QString& Percorso, const QString&) {
    std::uint8_t stage = 0;
    try {
        orv::db::ConnectionPtr c = Connection::open(Percorso, Connection::Options{true});
        stage = 1;
        static const char* const kTables[] = {"banco", "deviatoi", "enti", "finestre", "itinerari", "proprieta"};
        for (const char* t : kTables) {
            c->query(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QLatin1String(t)));
            ++stage;
        }
    } catch (const std::exception&) {
    }
    return stage;
}

}  // namespace corvel
