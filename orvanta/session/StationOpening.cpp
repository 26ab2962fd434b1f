#include "session/StationOpening.h"

#include <QFileInfo>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "corvel/LineaColumns.h"
#include "corvel/cmdl1.h"
#include "session/MainProgram.h"
#include "util/OutputFile.h"

namespace orv {

namespace {

QString cannotOpen(const QString& why) { return QStringLiteral("Il PdS non può essere aperto: ") + why; }

// A line database named by the station must lie in the station's folder
// (or below it): a name with ".." or a whole path of its own could reach,
// and convert, any database of the machine.
bool insideFolder(const QString& stationPath, const QString& dbLinea, const QString& linePath) {
    QString name = dbLinea.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || (name.size() > 1 && name.at(1) == QLatin1Char(':'))) return false;
    if (name.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return false;
    const QString folder = QFileInfo(stationPath).canonicalPath();
    const QString target = QFileInfo(linePath).canonicalFilePath();
    return target.isEmpty() || target.startsWith(folder + QLatin1Char('/'));
}

// A file and its folder must take the writes of a session (the folder
// holds the journal files beside it).
QString notWritable(const QString& what, const QString& path) {
    const QFileInfo fi(path);
    if (!fi.isWritable()) return QStringLiteral("%1 %2 è di sola lettura.").arg(what, path);
    if (!QFileInfo(fi.absolutePath()).isWritable())
        return QStringLiteral("la cartella di %1 %2 è di sola lettura.").arg(what, fi.absolutePath());
    return {};
}

// The saved settings are numbers: text would be read as 0, and with a
// cancellation probability of 0 every train of the day is cancelled. A
// negative headway never runs out: no train would ever enter.
QString badSetting(const db::Recordset& proprieta) {
    static const char* const kNumbers[] = {"ProbabilitaSoppressione",
                                           "ProbabilitaRitardi",
                                           "Puntualita",
                                           "ProbabilitaGuasti",
                                           "DurataGuasti",
                                           "Global_TempoMedioPreparazionePartenza",
                                           "Global_AttesaSgn",
                                           "Global_TempoDistanziamento"};
    for (const char* column : kNumbers) {
        const int at = proprieta.indexOf(QLatin1String(column));
        if (at < 0) continue;
        const QVariant v = proprieta.at(0, at);
        const QString text = v.toString().trimmed();
        if (v.isNull() || text.isEmpty()) continue;
        bool ok = false;
        qlonglong n = text.toLongLong(&ok);
        if (!ok) {  // a whole number stored as a real ("100.0")
            const double d = text.toDouble(&ok);
            ok = ok && d > -2147483649.0 && d < 2147483648.0 && d == static_cast<double>(static_cast<qlonglong>(d));
            n = ok ? static_cast<qlonglong>(d) : 0;
        }
        if (!ok || n < INT32_MIN || n > INT32_MAX)
            return QStringLiteral("il valore \"%1\" di proprieta.%2 non è un numero intero.")
                .arg(text, QLatin1String(column));
        if (n < 0 && QLatin1String(column) == QLatin1String("Global_TempoDistanziamento"))
            return QStringLiteral("proprieta.Global_TempoDistanziamento è negativo (%1): nessun treno entrerebbe mai.")
                .arg(n);
    }
    return {};
}

// The first of the tables a session writes that is a view, or empty.
QString viewAmong(const db::ConnectionPtr& c, std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
        const auto rs =
            c->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' AND lower(name) = ?"),
                     {QString::fromLatin1(t)});
        if (!rs.empty()) return rs.text(0, 0);
    }
    return {};
}

// Texts are short codes and names; a text of many thousand characters (a
// Giorni of 600 kB) would make every tick that parses it crawl
// (kLongestText).

QString overlongText(const db::ConnectionPtr& c, std::initializer_list<const char*> tables) {
    for (const char* t : tables) {
        const auto rs = c->query(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)));
        for (int r = 0; r < rs.rowCount(); ++r)
            for (int f = 0; f < rs.fieldCount(); ++f) {
                const QVariant& v = rs.at(r, f);
                if (v.typeId() == QMetaType::QString && v.toString().size() > kLongestText)
                    return QStringLiteral(
                               "il campo %1 della riga %2 della tabella %3 è lungo %4 caratteri (al massimo %5).")
                        .arg(rs.fieldNames().at(f))
                        .arg(r + 1)
                        .arg(QLatin1String(t))
                        .arg(v.toString().size())
                        .arg(kLongestText);
            }
    }
    return {};
}

// Lengths in whole metres, bounded as the station checker bounds them: the
// movement adds them up and divides them by speeds, and an absurd one (a
// train of 9.2e18 m) would overflow or freeze the trains.
constexpr long long kLongestTrackMetres = 100000;
constexpr long long kLongestTrainMetres = 5000;

QString badLength(const db::ConnectionPtr& c, const QString& sql, long long most, const QString& what) {
    const auto rs = c->query(sql);
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString v = rs.text(r, 1).trimmed();
        bool ok = false;
        const long long m = v.toLongLong(&ok);
        if (!ok || m <= 0 || m > most) return what.arg(rs.text(r, 0), v).arg(most);
    }
    return {};
}

// Every column the programs read, by table: one missing is found by a
// statement in the middle of a session, after the files have been written.
struct Columns {
    const char* table;
    std::vector<const char*> names;
};
const Columns kStationColumns[] = {
    {"proprieta",
     {"Nome_stazione",
      "Cartella_immagini_QL",
      "Cartella_immagini_banco",
      "Nome_linea",
      "DB_linea",
      "Banco_acceso",
      "Tipo_stazione",
      "ProbabilitaSoppressione",
      "ProbabilitaRitardi",
      "Puntualita",
      "ProbabilitaGuasti",
      "DurataGuasti",
      "Informazioni",
      "Global_TempoMedioPreparazionePartenza",
      "Global_AttesaSgn",
      "Automazioni",
      "ColoreSfondo",
      "TrainGraph",
      "GlobalTimeShift",
      "GlobalTimetableOffset",
      "GlobalTmpAccessi",
      "TempoAccessi",
      "Global_TempoDistanziamento",
      "NumeriBinari"}},
    {"enti",
     {"ID", "Tipo_ente", "Sottotipo_ente", "Numero", "Posizione", "Lunghezza_reale", "Tipo_CDB", "CDB_precedente",
      "CDB_successivo", "Velocita_max", "Larghezza", "Altezza", "In_primo_piano", "Numero_deviatoio", "Descrizione",
      "Stato_manutenzione", "Stato_iniziale"}},
    {"banco",
     {"ID", "Tipo", "Sottotipo", "Numero", "Posizione", "Larghezza", "Altezza", "Etichetta", "Etichetta_font",
      "Etichetta_colore", "Etichetta_grassetto", "Etichetta_dimensione", "Etichetta_posizione", "Descrizione", "Dati",
      "Altezza_visualizzatore"}},
    {"itinerari",
     {"Nome", "Scudetti", "CDB", "Deviatoi_normale", "Deviatoi_rovescio", "Indicatori_intallonabilita", "PL", "Aspetti",
      "Segnali_bassi", "Accesso_linea", "Itinerari", "Segnali_collegati", "CDB_chiave"}},
    {"deviatoi", {"Numero", "Posizione"}},
    {"finestre", {"Nome", "Sopra", "Sinistra", "Larghezza", "Altezza"}},
};
const Columns kLineColumns[] = {
    {"generalita_treni",
     {"Numero", "Classificazione", "IF", "Composizione", "Giorni", "Note", "Marcia_prioritaria", "Causa_ritardo",
      "Lunghezza", "Velocita", "Velocita_max", "Rango", "Posizione1", "Posizione2", "Stato", "Senso"}},
    {"circolazione",
     {"Numero", "Stazione", "Orario_arrivo", "Orario_partenza", "Effettivo_arrivo", "Effettiva_partenza",
      "Secondi_fermata", "Recupero_ritardo", "Binario", "Operazioni"}},
    {"linea", {std::begin(corvel::kLineaColumnNames), std::end(corvel::kLineaColumnNames)}},
    {"accessi", {"Nome_stazione", "Accessi"}},
};

// "la tabella T del PdS non ha la colonna C", or empty.
template <size_t N>
QString missingColumn(const db::ConnectionPtr& c, const Columns (&tables)[N], const QString& whose) {
    for (const Columns& t : tables) {
        const auto rs =
            c->query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {QString::fromLatin1(t.table)});
        QStringList have;
        for (int r = 0; r < rs.rowCount(); ++r) have << rs.text(r, 0).toLower();
        if (have.isEmpty()) continue;  // a missing table is told elsewhere
        for (const char* name : t.names)
            if (!have.contains(QString::fromLatin1(name).toLower()))
                return QStringLiteral("la tabella %1 %2 non ha la colonna %3.")
                    .arg(QLatin1String(t.table), whose, QLatin1String(name));
    }
    return {};
}

// A damaged page is met only by the statement that reads it, perhaps in
// the middle of a session: every page is read once before.
QString damaged(const db::ConnectionPtr& c, const QString& what) {
    QString verdict;
    try {
        const auto rs = c->query(QStringLiteral("PRAGMA quick_check(1)"));
        verdict = rs.empty() ? QStringLiteral("nessuna risposta") : rs.text(0, 0);
    } catch (const db::DbError& e) {
        verdict = e.text();
    }
    if (verdict == QLatin1String("ok")) return {};
    return QStringLiteral("%1 è danneggiato (%2).").arg(what, verdict.left(200));
}

}  // namespace

QString whyStationNotWorkable(const QString& path, const StationProbe& probe, QString* lineName) {
    // SQLite keeps a file's journal beside the name it was given: written
    // through a link, the file would be found without it by its own name.
    if (fileKindOf(path) == FileKind::Link)
        return cannotOpen(
            QStringLiteral("il file del PdS %1 è un collegamento: aprire il file a cui conduce.").arg(path));
    const int stage = corvel::cmdl1().VerificaDB(path, QStringLiteral("PdS"));
    if (stage == 0) return MainProgram::kNotADatabase;
    if (stage < 7) return MainProgram::kNotAStation;
    try {
        auto station = db::Connection::open(path, db::Connection::Options{true});
        if (const QString d = damaged(station, QStringLiteral("il file del PdS ") + path); !d.isEmpty())
            return cannotOpen(d);
        if (const QString m = missingColumn(station, kStationColumns, QStringLiteral("del PdS")); !m.isEmpty())
            return cannotOpen(m);
        const auto rs = station->query(QStringLiteral("SELECT * FROM proprieta"));
        if (rs.empty()) return cannotOpen(QStringLiteral("la tabella proprieta non ha alcuna riga."));
        if (rs.fieldCount() <= 4 || rs.text(0, 4).trimmed().isEmpty())
            return cannotOpen(
                QStringLiteral("il PdS non indica il suo database di linea (proprieta.DB_linea è vuoto)."));
        if (const QString bad = badSetting(rs); !bad.isEmpty()) return cannotOpen(bad);
        if (const QString v = viewAmong(station, {"proprieta", "enti", "banco", "itinerari", "deviatoi", "finestre"});
            !v.isEmpty())
            return cannotOpen(QStringLiteral("la tabella %1 del PdS è una vista: non vi si può scrivere.").arg(v));
        const QString dbLinea = rs.text(0, 4);
        const QString line = corvel::cmdl1::lineDatabasePath(path, dbLinea);
        if (!insideFolder(path, dbLinea, line))
            return cannotOpen(QStringLiteral("il database di linea \"%1\" non è nella cartella del PdS.").arg(dbLinea));
        const QFileInfo li(line);
        if (fileKindOf(line) == FileKind::Link)
            return cannotOpen(QStringLiteral("il database di linea %1 è un collegamento: il PdS deve indicare il file "
                                             "stesso.")
                                  .arg(line));
        if (!li.exists()) return cannotOpen(QStringLiteral("il database di linea %1 non esiste.").arg(line));
        if (!li.isFile()) return cannotOpen(QStringLiteral("il database di linea %1 non è un file.").arg(line));
        if (!db::Connection::looksLikeDatabase(line))
            return cannotOpen(QStringLiteral("il database di linea %1 non è un database.").arg(line));
        db::ConnectionPtr lineDb;
        try {
            lineDb = db::Connection::open(line, db::Connection::Options{true});
            for (const char* t : {"circolazione", "generalita_treni", "linea", "accessi"}) {
                try {
                    lineDb->query(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QLatin1String(t)));
                } catch (const db::DbError&) {
                    return cannotOpen(
                        QStringLiteral("il database di linea %1 non ha la tabella %2.").arg(line, QLatin1String(t)));
                }
            }
            if (const QString d = damaged(lineDb, QStringLiteral("il database di linea ") + line); !d.isEmpty())
                return cannotOpen(d);
            if (const QString m = missingColumn(lineDb, kLineColumns, QStringLiteral("del database di linea"));
                !m.isEmpty())
                return cannotOpen(m);
            if (const QString v = viewAmong(lineDb, {"circolazione", "generalita_treni", "linea"}); !v.isEmpty())
                return cannotOpen(
                    QStringLiteral("la tabella %1 del database di linea è una vista: non vi si può scrivere.").arg(v));
            // Train numbers are 32-bit and positive everywhere they are used.
            for (const char* t : {"generalita_treni", "circolazione"}) {
                const auto bad = lineDb->query(
                    QStringLiteral("SELECT Numero FROM %1 WHERE typeof(Numero) <> 'integer' OR Numero <= 0 OR "
                                   "Numero > 2147483647 LIMIT 1")
                        .arg(QLatin1String(t)));
                if (!bad.empty())
                    return cannotOpen(QStringLiteral("nella tabella %1 del database di linea il numero di treno \"%2\" "
                                                     "non è un numero da 1 a 2147483647.")
                                          .arg(QLatin1String(t), bad.text(0, 0)));
            }
            if (const QString bad = badLength(lineDb, QStringLiteral("SELECT Numero, Lunghezza FROM generalita_treni"),
                                              kLongestTrainMetres,
                                              QStringLiteral("la lunghezza del treno %1 (\"%2\") non è un numero "
                                                             "intero di metri da 1 a %3."));
                !bad.isEmpty())
                return cannotOpen(bad);
            if (const QString t = overlongText(lineDb, {"generalita_treni", "circolazione", "linea", "accessi"});
                !t.isEmpty())
                return cannotOpen(QStringLiteral("nel database di linea ") + t);
        } catch (const db::DbError& e) {
            return cannotOpen(QStringLiteral("il database di linea %1 non è un database (%2).").arg(line, e.text()));
        }
        if (const QString bad = badLength(station,
                                          QStringLiteral("SELECT Numero, Lunghezza_reale FROM enti "
                                                         "WHERE Tipo_ente LIKE 'cdb%'"),
                                          kLongestTrackMetres,
                                          QStringLiteral("la lunghezza del cdb %1 (\"%2\") non è un numero intero di "
                                                         "metri da 1 a %3."));
            !bad.isEmpty())
            return cannotOpen(bad);
        if (const QString w = notWritable(QStringLiteral("il file del PdS"), path); !w.isEmpty()) return cannotOpen(w);
        if (const QString w = notWritable(QStringLiteral("il database di linea"), line); !w.isEmpty())
            return cannotOpen(w);
        // The station's own tables, read before anything is written, so that
        // a station the panel or the desk would refuse is left as it was.
        if (probe)
            if (const QString why = probe(station, lineDb, rs.text(0, 0)); !why.isEmpty()) return why;
        if (lineName) *lineName = dbLinea;
    } catch (const db::DbError& e) {
        return cannotOpen(e.text());
    } catch (const std::exception& e) {
        return cannotOpen(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

}  // namespace orv
