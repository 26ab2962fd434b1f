#pragma once
// The demo station's trains (TrainRig) at 07:00 of the timetable's own day,
// with the field standing still, for the train list, the M-53 register and
// the enquiries; and a small synthetic line whose trains reach "Borgo"
// after a long run, to set delays and busy hours at will.

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "operator/TrainEnquiry.h"
#include "operator/TrainList.h"
#include "trains/TrainRig.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orv::test {

// A library object owned elsewhere, for the contexts that share theirs.
inline std::shared_ptr<corvel::cmdl1> borrowed(corvel::cmdl1& lib) {
    return std::shared_ptr<corvel::cmdl1>(std::shared_ptr<void>(), &lib);
}

// Every row of the trains' state and of the timetable, as one digest.
inline QByteArray lineDigest(const db::Connection& ln) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const char* sql :
         {"SELECT * FROM generalita_treni ORDER BY Numero", "SELECT * FROM circolazione ORDER BY Numero, Stazione"}) {
        const auto rs = ln.query(QLatin1String(sql));
        for (int r = 0; r < rs.rowCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) h.addData((rs.text(r, f) + QLatin1Char('|')).toUtf8());
    }
    return h.result();
}

struct TrafficRig : TrainRig {
    static constexpr std::int32_t k0700 = 25200;

    TrafficRig() {
        timers->stopAll();  // nothing moves unless a test moves it
        now = k0700;
        lib.StartTime = k0700;
    }

    TrainListContext listContext(bool enquiry = true) {
        TrainListContext c;
        c.station = &station;
        c.lib = borrowed(lib);
        c.informazioniCircolazione = [enquiry] { return enquiry; };
        c.annunciaRitardo = [this](std::int32_t n, std::int32_t t) {
            announced << QStringLiteral("%1@%2").arg(n).arg(t);
        };
        return c;
    }
    TrainEnquiryContext enquiryContext() {
        TrainEnquiryContext c;
        c.station = &station;
        c.lib = borrowed(lib);
        return c;
    }
    // The train late by `seconds` from its origin on (every row but the
    // origin's), with a cause.
    void late(int n, int seconds, const QString& cause) {
        ln->exec(QStringLiteral(
                     "UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + ?, "
                     "Effettiva_partenza = Effettiva_partenza + ? WHERE Numero = ? AND Orario_arrivo IS NOT NULL"),
                 {seconds, seconds, n});
        ln->exec(QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = ? WHERE Numero = ?"), {cause, n});
    }
    QStringList announced;
};

// A line of trains from Monte to Valle through Borgo, 30 minutes from Monte
// to Borgo: at T a train has left Monte and is not yet at Borgo, so its
// delay is its delay leaving Monte.
struct SyntheticLine {
    static constexpr std::int32_t T = 50000;
    QTemporaryDir dir;
    db::ConnectionPtr ln;
    corvel::cmdl1 lib;
    StationContext station;  // Borgo, without a station file or tables

    SyntheticLine() {
        QFile schema(QStringLiteral(ORVANTA_SOURCE_DIR "/corvel/schema/line.sql"));
        schema.open(QIODevice::ReadOnly);
        db::createDatabaseFromScript(dir.filePath(QStringLiteral("Linea.sqlite")), QString::fromUtf8(schema.readAll()));
        ln = db::Connection::open(dir.filePath(QStringLiteral("Linea.sqlite")));
        lib.DB_stazione = dir.filePath(QStringLiteral("Borgo.sqlite"));
        lib.DB_linea = QStringLiteral("Linea.sqlite");
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = QStringLiteral("Borgo");
        station = stationOver(QStringLiteral("Borgo"), nullptr, ln, nullptr, nullptr, [] { return T; });
    }
    // Train n arrives at Borgo at `arrival` (its run starts 30 minutes earlier).
    void addTrain(int n, std::int32_t arrival) {
        ln->exec(
            QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, \"IF\", Causa_ritardo, Lunghezza, "
                           "Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso) "
                           "VALUES (?, 'R', 'FVR', '--', 100, 0, 120, 'B', 'L', 'S', '0', 1)"),
            {n});
        const std::int32_t start = arrival - 1800;
        ln->exec(
            QStringLiteral("INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, "
                           "Effettivo_arrivo, Effettiva_partenza, Secondi_fermata, Recupero_ritardo, Binario, "
                           "Operazioni) VALUES (?, 'Monte', NULL, ?, NULL, ?, 0, 0, '1', ''), "
                           "(?, 'Borgo', ?, ?, ?, ?, 60, 0, '2', ''), (?, 'Valle', ?, NULL, ?, NULL, 0, 0, '1', '')"),
            {n, start, start, n, arrival, arrival + 60, arrival, arrival + 60, n, arrival + 1800, arrival + 1800});
    }
    // Train n left Monte `minutes` late (and keeps that delay).
    void setDelay(int n, int minutes) {
        ln->exec(QStringLiteral("UPDATE circolazione SET Effettiva_partenza = Orario_partenza + ? "
                                "WHERE Numero = ? AND Stazione = 'Monte'"),
                 {minutes * 60, n});
        ln->exec(QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = Orario_arrivo + ?, "
                                "Effettiva_partenza = Orario_partenza + ? WHERE Numero = ? AND Stazione <> 'Monte'"),
                 {minutes * 60, minutes * 60, n});
    }

    TrainListContext listContext(bool enquiry, QStringList* announced) {
        TrainListContext c;
        c.station = &station;
        c.lib = borrowed(lib);
        c.informazioniCircolazione = [enquiry] { return enquiry; };
        c.annunciaRitardo = [announced](std::int32_t n, std::int32_t t) {
            *announced << QStringLiteral("%1@%2").arg(n).arg(t);
        };
        return c;
    }
};

}  // namespace orv::test
