// The station checker on a small valid station (tests/fixtures/check) and
// on copies of it with one fault each.

#include "StationChecker.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

using orvanta::check::CheckResult;
using orvanta::check::checkStation;
using orvanta::check::formatReport;
using orvanta::check::Problem;
using Severity = orvanta::check::Problem::Severity;

namespace {

// Station calls this first so that an application object exists before any database is opened.
// argc and argv are static because QCoreApplication keeps using them for as long as it lives. The
// instance check means only the first call in the process creates one.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "test_station_checker";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// If the file cannot be opened, this returns an empty string. statements() turns that into no
// statements, so a missing fixture text applies nothing instead of failing in runScript.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll());
}

// Statements of an SQL script: split at ";" outside quotes, with "--"
// comments dropped.
QStringList statements(const QString& script) {
    QStringList result;
    QString current;
    // A null QChar means the scan is outside any quote. Otherwise it holds the opening quote
    // character, and only that same character ends the quoted text.
    QChar quote;
    for (int i = 0; i < script.size(); ++i) {
        const QChar ch = script[i];
        // Inside quotes every character is copied, including ';' and '--'. A doubled quote such as
        // 'it''s' closes the quote and opens it again at once, so the text comes through
        // unchanged.
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote) quote = QChar();
        } else if (ch == '\'' || ch == '"') {
            quote = ch;
            current += ch;
        } else if (ch == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            current += '\n';
        } else if (ch == ';') {
            result << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // This keeps a last statement that has no closing ';'. Patches such as "DELETE FROM accessi"
    // rely on it.
    result << current.trimmed();
    // This drops the empty pieces left by a trailing ';' or by ';;'. For example, "A; B;" first
    // gives A, B and an empty string, and then only A and B.
    result.removeAll(QString());
    return result;
}

// Runs a script on a database file; returns the first failure, or empty.
QString runScript(const QString& dbPath, const QString& script) {
    // Each call gets its own connection name. addDatabase with a name already in use would replace
    // that connection.
    static int counter = 0;
    const QString name = QStringLiteral("fixture_%1").arg(++counter);
    QString failure;
    {
        // db and every QSqlQuery live in this block so they are destroyed before removeDatabase
        // below. Qt warns if a connection is removed while a handle to it is still alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        // If the database cannot be opened, the driver's message is returned as the failure.
        if (!db.open()) return db.lastError().text();
        for (const QString& statement : statements(script)) {
            QSqlQuery q(db);
            // The run stops at the first failing statement. No transaction is used, so the
            // statements before it stay applied to the file.
            if (!q.exec(statement)) {
                failure = q.lastError().text() + QStringLiteral(" in: ") + statement;
                break;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return failure;
}

// A program folder, a station file and its line database in a fresh
// temporary folder, built from the fixture texts plus optional patches.
class Station {
public:
    // The schema is applied before the fixture data, first for the station and then for the line
    // database. Next, empty picture files are created. Patches come last, so each fault changes an
    // otherwise complete valid station. A script failure is recorded by apply, but construction
    // carries on.
    Station(const QString& stationPatch = {}, const QString& linePatch = {}) {
        ensureApplication();
        const QString fixtures = QStringLiteral(ORVANTA_CHECK_FIXTURES);
        const QString schema = QStringLiteral(ORVANTA_SCHEMA_DIR);
        apply(stationPath(), readText(schema + "/station.sql"));
        apply(stationPath(), readText(fixtures + "/station.sql"));
        apply(linePath(), readText(schema + "/line.sql"));
        apply(linePath(), readText(fixtures + "/line.sql"));

        // pictures.txt lists one path per line, relative to the program folder. Blank lines and
        // lines starting with '#' are skipped.
        for (const QString& line : readText(fixtures + "/pictures.txt").split(QLatin1Char('\n'))) {
            const QString rel = line.trimmed();
            if (rel.isEmpty() || rel.startsWith(QLatin1Char('#'))) continue;
            const QString path = programFolder() + "/" + rel;
            // mkpath creates any subfolders the relative path names before the file is opened.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            // Opening for writing creates a zero-length file. The QFile closes it when it goes out
            // of scope at the end of the iteration.
            f.open(QIODevice::WriteOnly);
        }
        if (!stationPatch.isEmpty()) apply(stationPath(), stationPatch);
        if (!linePatch.isEmpty()) apply(linePath(), linePatch);
    }

    // All paths lie inside this object's temporary folder.
    // LineDatabaseNamedWithBackslashesInASubfolder moves the line file away from linePath(), so
    // that path only holds while the file stays where the constructor put it.
    QString stationPath() const { return dir_.filePath("Valdoria.sqlite"); }
    QString linePath() const { return dir_.filePath("linea.sqlite"); }
    QString programFolder() const { return dir_.filePath("program"); }
    QString path(const QString& rel) const { return dir_.filePath(rel); }
    // The program folder holds the picture files made by the constructor and is passed as the
    // second argument of checkStation.
    CheckResult check() const { return checkStation(stationPath(), programFolder()); }

private:
    // EXPECT is used rather than ASSERT, so a failed script marks the test as failed and the
    // caller still goes on to run the check.
    void apply(const QString& db, const QString& script) {
        const QString failure = runScript(db, script);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // QTemporaryDir deletes the folder and everything in it when the Station is destroyed, so no
    // case sees files left over from another.
    QTemporaryDir dir_;
};

// Severity, table and column must match exactly, while fragment only has to be a substring of the
// message. Passing an empty column matches problems reported against a whole table, such as "enti
// is a view, not a table".
bool hasProblem(const CheckResult& r, Severity severity, const QString& table, const QString& column,
                const QString& fragment) {
    for (const Problem& p : r.problems) {
        if (p.severity == severity && p.table == table && p.column == column && p.message.contains(fragment))
            return true;
    }
    return false;
}

// This hashes the whole file with SHA-256, so equal digests before and after a check mean the
// bytes are unchanged.
QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// Stage 7 is what every complete check in these tests reaches. OpeningStageTellsWhatTheFileIs
// shows the lower stages for files rejected early.
TEST(StationChecker, ValidStationChecksWithoutAnyProblem) {
    Station s;
    const CheckResult r = s.check();
    EXPECT_EQ(r.stage, 7);
    EXPECT_TRUE(r.problems.isEmpty()) << formatReport(r).toStdString();
    EXPECT_TRUE(r.clean());
    // The checker leaves no connection behind.
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("orvanta_check")) << name.toStdString();
}

// Each case gives one patch, leaving the other as an empty string, which Station skips. It also
// names where the problem is expected: an empty column means the problem concerns a whole table,
// and fragment is a substring of the message.
struct FaultCase {
    const char* name;
    const char* stationPatch;
    const char* linePatch;
    Severity severity;
    const char* table;
    const char* column;
    const char* fragment;
};

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// Patches are split at ';' by statements(), so one case may run several statements. In "column
// inserted", enti is rebuilt with Extra third, which shifts Sottotipo_ente from position 2 to 3
// (counting ID as 0). "duplicate desk identifier" copies banco with CREATE TABLE AS SELECT, which
// keeps no key constraint, so the second row with ID 11 can be inserted. The train-number cases
// update both generalita_treni and circolazione, so the train keeps its timetable rows.
const FaultCase kFaults[] = {
    // Table layout
    {"missing column", "ALTER TABLE finestre RENAME COLUMN Altezza TO Alto", "", E, "finestre", "Altezza",
     "column is missing"},
    {"column out of place",
     "ALTER TABLE finestre RENAME COLUMN Sopra TO x; ALTER TABLE finestre RENAME COLUMN Sinistra TO Sopra; "
     "ALTER TABLE finestre RENAME COLUMN x TO Sinistra",
     "", E, "finestre", "Sopra", "at position 2, but the programs read it at position 1"},
    {"column inserted",
     "ALTER TABLE enti RENAME TO enti_t; CREATE TABLE enti AS SELECT ID, Tipo_ente, 'x' AS Extra, "
     "Sottotipo_ente, Numero, Posizione, Lunghezza_reale, Tipo_CDB, CDB_precedente, CDB_successivo, Velocita_max, "
     "Larghezza, Altezza, In_primo_piano, Numero_deviatoio, Descrizione, Stato_manutenzione, Stato_iniziale FROM "
     "enti_t",
     "", E, "enti", "Sottotipo_ente", "at position 3, but the programs read it at position 2"},
    {"panel objects in a view", "ALTER TABLE enti RENAME TO enti_t; CREATE VIEW enti AS SELECT * FROM enti_t", "", E,
     "enti", "", "enti is a view, not a table"},
    {"every train standing", "", "UPDATE generalita_treni SET Velocita_max = 0", E, "generalita_treni", "Velocita_max",
     "every train's speed is 0"},
    {"a line speed of 0", "", "UPDATE linea SET Velocita = '100|0|140|160'", E, "linea", "Velocita",
     "every rank's speed must be from 1 to 500 km/h"},
    {"panel ID past the panel's bound", "UPDATE enti SET ID = 2147483647 WHERE ID = 4", "", E, "enti", "ID",
     "the identifier 2147483647 is above 99999"},
    {"panel number past the bound", "UPDATE enti SET Numero = 300000000 WHERE ID = 4", "", E, "enti", "Numero",
     "the number 300000000 is above 99999"},
    {"absurd track length", "UPDATE enti SET Lunghezza_reale = 9200000000000000000 WHERE ID = 4", "", E, "enti",
     "Lunghezza_reale", "not a whole number of metres from 1 to 100000"},
    {"train number past 32 bits", "",
     "UPDATE generalita_treni SET Numero = 2147483648 WHERE Numero = 95001; "
     "UPDATE circolazione SET Numero = 2147483648 WHERE Numero = 95001",
     E, "generalita_treni", "Numero", "not from 1 to 2147483647"},
    {"train number zero", "",
     "UPDATE generalita_treni SET Numero = 0 WHERE Numero = 95001; UPDATE circolazione SET Numero = 0 WHERE Numero = "
     "95001",
     E, "generalita_treni", "Numero", "not from 1 to 2147483647"},
    {"absurd train length", "", "UPDATE generalita_treni SET Lunghezza = 9200000000000000000 WHERE Numero = 2041", E,
     "generalita_treni", "Lunghezza", "not a whole number of metres from 1 to 5000"},
    {"missing line column", "", "ALTER TABLE linea RENAME COLUMN Tipo_Blocco TO Blocco", E, "linea", "Tipo_Blocco",
     "column is missing"},
    {"second proprieta row", "INSERT INTO proprieta (Nome_stazione) VALUES ('Altra')", "", E, "proprieta", "",
     "has 2 rows"},
    {"empty proprieta", "DELETE FROM proprieta", "", E, "proprieta", "", "table is empty"},
    {"missing line database", "UPDATE proprieta SET DB_linea = 'altra.sqlite'", "", E, "proprieta", "DB_linea",
     "does not exist"},

    // Identifiers and numbering
    {"duplicate desk identifier",
     "CREATE TABLE b2 AS SELECT * FROM banco; DROP TABLE banco; ALTER TABLE b2 RENAME TO banco; "
     "INSERT INTO banco SELECT * FROM banco WHERE ID = 11",
     "", E, "banco", "ID", "used by more than one row"},
    {"duplicate signal number", "UPDATE enti SET Numero = 3 WHERE ID = 10", "", E, "enti", "Numero",
     "main signal number 3 is also used by ID=9"},
    {"gap in main signals", "UPDATE enti SET Numero = 7 WHERE ID = 10", "", E, "enti", "Numero",
     "main signal number 7 is above 5"},
    {"gap in shields", "UPDATE enti SET Numero = 6 WHERE ID = 14", "", E, "enti", "Numero",
     "route-point shield number 6 is above 4"},
    {"gap in track circuits",
     "INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, Lunghezza_reale, CDB_precedente, "
     "CDB_successivo, Larghezza, Altezza, Stato_manutenzione) VALUES (30, 'cdb', 'L', 9, '1|1', 50, 'T', 'T', 5, 5, 1)",
     "", W, "enti", "Numero", "track circuit number 9 is above 7"},
    {"gap in power switches", "INSERT INTO deviatoi VALUES (4, 1)", "", E, "deviatoi", "Numero",
     "numbered 1..n without gaps (missing: 3)"},
    {"hand switches not from 101", "INSERT INTO deviatoi VALUES (102, 1)", "", E, "deviatoi", "Numero", "101, 102"},
    {"label number twice", "UPDATE enti SET Numero = 1 WHERE ID = 26", "", E, "enti", "Numero",
     "label number 1 is also used"},
    {"arrow beyond the accesses",
     "INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, Tipo_CDB, Larghezza, Altezza, "
     "Stato_manutenzione) VALUES (31, 'IG', 'B', 3, '1|1', 'dx', 5, 5, 1)",
     "", E, "enti", "Numero", "only that many line accesses"},
    {"crossing lever gap", "UPDATE banco SET Numero = 2 WHERE ID = 6", "", E, "banco", "Numero",
     "level-crossing lever number 2 is above 1"},

    // Places and sizes
    {"panel place", "UPDATE enti SET Posizione = 'abc' WHERE ID = 12", "", E, "enti", "Posizione",
     "'abc' is not 'top|left'"},
    {"desk label place", "UPDATE banco SET Etichetta_posizione = '1100;300' WHERE ID = 4", "", E, "banco",
     "Etichetta_posizione", "is not 'top|left'"},
    {"zero width", "UPDATE enti SET Larghezza = 0 WHERE ID = 3", "", E, "enti", "Larghezza", "not a positive number"},

    // Pictures
    {"panel picture of the stored state", "UPDATE enti SET Sottotipo_ente = 'O' WHERE ID = 3", "", E, "enti",
     "Sottotipo_ente", "'QL/cdbO.gif'"},
    {"desk picture of the stored state", "UPDATE banco SET Sottotipo = '01dx' WHERE ID = 4", "", E, "banco",
     "Sottotipo", "'Banco/D01dx.gif'"},
    {"panel picture folder", "UPDATE proprieta SET Cartella_immagini_QL = '\\Quadro\\'", "", E, "proprieta",
     "Cartella_immagini_QL", "does not exist"},

    // Panel kind texts and topology
    {"unknown panel kind", "UPDATE enti SET Tipo_ente = 'lampada' WHERE ID = 15", "", W, "enti", "Tipo_ente",
     "not a known kind"},
    {"signal beside unknown circuit", "UPDATE enti SET Tipo_CDB = '2 11' WHERE ID = 7", "", E, "enti", "Tipo_CDB",
     "track circuit '11' does not exist"},
    {"arrow orientation", "UPDATE enti SET Tipo_CDB = 'left' WHERE ID = 18", "", E, "enti", "Tipo_CDB",
     "not one of sx, dx, su, giu"},
    {"neighbour unknown", "UPDATE enti SET CDB_successivo = '8' WHERE ID = 6", "", E, "enti", "CDB_successivo",
     "track circuit 8 does not exist"},
    {"one-sided link", "UPDATE enti SET CDB_precedente = '' WHERE ID = 6", "", W, "enti", "CDB_successivo",
     "track circuit 5 names 6 as a neighbour, but 6 does not name 5"},
    {"switch inside unknown", "UPDATE enti SET Numero_deviatoio = '3' WHERE ID = 2", "", E, "enti", "Numero_deviatoio",
     "switch 3 is not in the deviatoi table"},
    {"crossover marks", "UPDATE enti SET Numero_deviatoio = '1*|2*' WHERE ID = 2", "", E, "enti", "Numero_deviatoio",
     "one of two switches only"},
    {"track length", "UPDATE enti SET Lunghezza_reale = NULL WHERE ID = 4", "", E, "enti", "Lunghezza_reale",
     "not a whole number of metres"},
    {"boundary of unknown access", "UPDATE enti SET Tipo_CDB = 'blocco 3' WHERE ID = 6", "", E, "enti", "Tipo_CDB",
     "line access 3 does not exist"},
    {"speed change malformed", "UPDATE enti SET Tipo_CDB = 'cv 3 60 50' WHERE ID = 2", "", E, "enti", "Tipo_CDB",
     "should be 'cv'"},

    // Desk references
    {"route button without route", "UPDATE banco SET Etichetta = '02-I' WHERE ID = 1", "", E, "banco", "Etichetta",
     "'02-I', which is not in itinerari"},
    {"switch lever without switch", "UPDATE banco SET Numero = 3 WHERE ID = 5", "", E, "banco", "Numero",
     "switch 3 is not in the deviatoi table"},
    {"shunting zone entry", "UPDATE banco SET Dati = 'D1' WHERE ID = 7", "", E, "banco", "Dati",
     "shunting-zone entry 'D1'"},
    {"signal lever without signal", "UPDATE banco SET Numero = 6 WHERE ID = 15", "", E, "banco", "Numero",
     "main signal 6 does not exist"},

    // Routes
    {"route circuit", "UPDATE itinerari SET CDB = '2 8' WHERE Nome = '01-I'", "", E, "itinerari", "CDB",
     "track circuit 8 does not exist"},
    {"route switch", "UPDATE itinerari SET Deviatoi_rovescio = '7' WHERE Nome = '01-II'", "", E, "itinerari",
     "Deviatoi_rovescio", "switch 7 is not in the deviatoi table"},
    {"route switch both ways", "UPDATE itinerari SET Deviatoi_rovescio = '1' WHERE Nome = '01-I'", "", E, "itinerari",
     "Deviatoi_rovescio", "both normal and reverse"},
    {"route indicator", "UPDATE itinerari SET Indicatori_intallonabilita = '3' WHERE Nome = '01-II'", "", E,
     "itinerari", "Indicatori_intallonabilita", "trailable-switch indicator 3 does not exist"},
    {"route crossing", "UPDATE itinerari SET PL = '2' WHERE Nome = 'I-02'", "", E, "itinerari", "PL",
     "level crossing 2 does not exist"},
    {"route shields", "UPDATE itinerari SET Scudetti = '1' WHERE Nome = '01-I'", "", E, "itinerari", "Scudetti",
     "origin and destination"},
    {"aspect pair malformed", "UPDATE itinerari SET Aspetti = '1G' WHERE Nome = '01-I'", "", E, "itinerari", "Aspetti",
     "'1G' should be a signal number"},
    {"aspect of unknown signal", "UPDATE itinerari SET Aspetti = '9|G' WHERE Nome = '01-I'", "", E, "itinerari",
     "Aspetti", "main signal 9 does not exist"},
    {"route low signal", "UPDATE itinerari SET Segnali_bassi = '1' WHERE Nome = '01-I'", "", E, "itinerari",
     "Segnali_bassi", "low signal 1 does not exist"},
    {"route line access", "UPDATE itinerari SET Accesso_linea = '3' WHERE Nome = 'I-02'", "", E, "itinerari",
     "Accesso_linea", "line access 3 does not exist"},
    {"other route", "UPDATE itinerari SET Itinerari = '99-X' WHERE Nome = '01-I'", "", E, "itinerari", "Itinerari",
     "route '99-X' does not exist"},
    {"linked signals unequal", "UPDATE itinerari SET Segnali_collegati = '01-I|1,2|G' WHERE Nome = 'I-02'", "", E,
     "itinerari", "Segnali_collegati", "lists 2 signals but 1 aspects"},
    {"linked signals fields", "UPDATE itinerari SET Segnali_collegati = '01-I|1' WHERE Nome = 'I-02'", "", E,
     "itinerari", "Segnali_collegati", "joined by '|'"},
    {"key circuit", "UPDATE itinerari SET CDB_chiave = '12' WHERE Nome = '01-I'", "", E, "itinerari", "CDB_chiave",
     "track circuit 12 does not exist"},
    {"route circuits apart", "UPDATE itinerari SET CDB = '1 3' WHERE Nome = '01-I'", "", W, "itinerari", "CDB",
     "1 and 3 follow each other in the route but are not neighbours"},
    {"route switch outside", "UPDATE itinerari SET Deviatoi_normale = '2' WHERE Nome = '01-I'", "", W, "itinerari",
     "Deviatoi_normale", "switch 2 lies in none of the route's track circuits"},

    // Line accesses and sections
    {"no accessi row", "", "DELETE FROM accessi", E, "accessi", "", "no row for this station"},
    {"access of three fields", "", "UPDATE accessi SET Accessi = '1|Brenna|U|1  2|Castelmonte|6'", E, "accessi",
     "Accessi", "should have four fields"},
    {"access numbering", "", "UPDATE accessi SET Accessi = '1|Brenna|U|1  3|Castelmonte|U|6'", E, "accessi", "Accessi",
     "numbered 1, 2, 3"},
    {"access circuit not a boundary", "", "UPDATE accessi SET Accessi = '1|Brenna|U|2  2|Castelmonte|U|6'", E,
     "accessi", "Accessi", "whose Tipo_CDB is not 'blocco 1'"},
    {"access circuit unknown", "", "UPDATE accessi SET Accessi = '1|Brenna|U|40  2|Castelmonte|U|6'", E, "accessi",
     "Accessi", "'40', which does not exist"},
    {"access track letter", "", "UPDATE accessi SET Accessi = '1|Brenna|X|1  2|Castelmonte|U|6'", E, "accessi",
     "Accessi", "track letter 'X'"},
    {"no section", "", "DELETE FROM linea WHERE Estremo1 = 'Brenna'", E, "accessi", "Accessi",
     "no row joining 'Valdoria' and 'Brenna'"},
    {"block type", "", "UPDATE linea SET Tipo_Blocco = 'BEM' WHERE Estremo1 = 'Brenna'", E, "linea", "Tipo_Blocco",
     "does not begin with BCA, BAc or BAB"},
    {"section speeds", "", "UPDATE linea SET Velocita = '100|90|80' WHERE Estremo2 = 'Castelmonte'", E, "linea",
     "Velocita", "four speeds"},
    {"section count", "", "UPDATE linea SET Numero_sezioni = 'due' WHERE Estremo2 = 'Castelmonte'", E, "linea",
     "Numero_sezioni", "not a whole number"},
    {"negative headway", "UPDATE proprieta SET Global_TempoDistanziamento = -1", "", E, "proprieta",
     "Global_TempoDistanziamento", "not a whole number of seconds from 0 to 3600"},
    {"text in a saved setting", "UPDATE proprieta SET ProbabilitaSoppressione = 'molta'", "", E, "proprieta",
     "ProbabilitaSoppressione", "the saved setting 'molta' is not a whole number from 0 to 10000"},
    {"timing list too short", "UPDATE proprieta SET GlobalTmpAccessi = '60'", "", E, "proprieta", "GlobalTmpAccessi",
     "gives 1 values but the station has 2"},

    // What the trainee cannot read
    {"label over a signal", "UPDATE enti SET Posizione = '88|214' WHERE ID = 25", "", W, "enti", "Posizione",
     "label 'I' overlaps the main signal ID=8"},
    {"label over a label", "UPDATE enti SET Posizione = '95|160' WHERE ID = 26", "", W, "enti", "Posizione",
     "label 'I' overlaps label 'II'"},
    {"caption over the control below", "UPDATE banco SET Etichetta_posizione = '1550|300' WHERE ID = 1", "", W, "banco",
     "Etichetta_posizione", "caption '01-I' overlaps the control ID=4"},
    {"caption over a caption", "UPDATE banco SET Etichetta_posizione = '1120|700' WHERE ID = 1", "", W, "banco",
     "Etichetta_posizione", "caption '01-I' overlaps caption '01-II'"},

    // Timetable
    {"platform the station lacks", "",
     "UPDATE circolazione SET Binario = '7' WHERE Numero = 2041 AND Stazione = 'Valdoria'", E, "circolazione",
     "Binario", "the platform track '7' (VII) is not a track of the station"},
    {"times backwards", "",
     "UPDATE circolazione SET Orario_partenza = 29500 WHERE Numero = 2041 AND Stazione = 'Brenna'", E, "circolazione",
     "Orario_arrivo", "times go backwards"},
    {"departure before arrival", "",
     "UPDATE circolazione SET Orario_partenza = 29300 WHERE Numero = 2041 AND Stazione = 'Valdoria'", E, "circolazione",
     "Orario_partenza", "is before arrival"},
    {"two origins", "", "UPDATE circolazione SET Orario_arrivo = NULL WHERE Numero = 2042 AND Stazione = 'Valdoria'", E,
     "circolazione", "Orario_arrivo", "more than one origin"},
    {"two destinations", "",
     "UPDATE circolazione SET Orario_partenza = NULL WHERE Numero = 2041 AND Stazione = 'Valdoria'", E, "circolazione",
     "Orario_partenza", "more than one destination"},
    {"single row", "", "DELETE FROM circolazione WHERE Numero = 95001 AND Stazione = 'Brenna'", W, "circolazione", "",
     "only one timetable row"},
    {"timetable without train", "", "DELETE FROM generalita_treni WHERE Numero = 2042", E, "circolazione", "Numero",
     "no row in generalita_treni"},
    {"train without timetable", "", "DELETE FROM circolazione WHERE Numero = 2042", E, "generalita_treni", "Numero",
     "no timetable rows"},
    {"days without blanks", "", "UPDATE generalita_treni SET Giorni = ' 1 2 3' WHERE Numero = 2041", W,
     "generalita_treni", "Giorni", "must begin and end with a blank"},
    {"day token", "", "UPDATE generalita_treni SET Giorni = ' 1 7 ' WHERE Numero = 2041", W, "generalita_treni",
     "Giorni", "'7' is not a day token"},
    {"speed rank", "", "UPDATE generalita_treni SET Rango = 'D' WHERE Numero = 2041", E, "generalita_treni", "Rango",
     "'D' is not A, B, C or P"},
};

// Google Test calls this to name a parameter in its messages instead of dumping its bytes. It is
// found by argument-dependent lookup because it is declared in the same namespace as FaultCase.
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Each parameter builds its own Station. QString::fromUtf8 of "" gives an empty string, so the
// unused patch is not applied.
TEST_P(FaultTest, IsReportedAtItsTableAndColumn) {
    const FaultCase& f = GetParam();
    Station s(QString::fromUtf8(f.stationPatch), QString::fromUtf8(f.linePatch));
    const CheckResult r = s.check();
    // A fault inside the data must not stop the check before its last stage.
    EXPECT_EQ(r.stage, 7);
    EXPECT_TRUE(hasProblem(r, f.severity, f.table, f.column, QString::fromUtf8(f.fragment)))
        << "expected " << (f.severity == E ? "error" : "warning") << " in " << f.table << " " << f.column
        << " containing \"" << f.fragment << "\"; got:\n"
        << formatReport(r).toStdString();
    // A warning alone never makes a station unusable.
    if (f.severity == E) {
        EXPECT_FALSE(r.clean());
    }
}

// Test names may contain only letters, digits and '_', so every other character becomes '_'. For
// example, "gap in power switches" becomes gap_in_power_switches. The cast to unsigned char keeps
// std::isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(StationChecker, OpeningStageTellsWhatTheFileIs) {
    Station s;
    {
        // 4096 'x' bytes form a file that exists but does not start with an SQLite header.
        QFile junk(s.path("junk.sqlite"));
        junk.open(QIODevice::WriteOnly);
        junk.write(QByteArray(4096, 'x'));
    }
    // proprieta is dropped after construction, so the station file opens as a database but fails
    // at stage 6.
    ASSERT_TRUE(runScript(s.stationPath(), "DROP TABLE proprieta").isEmpty());

    struct Expect {
        QString path;
        int stage;
        QString fragment;
    };
    // missing.sqlite is never created. These are expected to stop at stage 0 (missing or
    // unreadable), 1 (the wrong kind of database) and 6 (no proprieta).
    const Expect cases[] = {
        {s.path("missing.sqlite"), 0, "does not exist"},
        {s.path("junk.sqlite"), 0, "is not a database file"},
        {s.linePath(), 1, "is a line database, not a station file"},
        {s.stationPath(), 6, "has no table proprieta"},
    };
    for (const Expect& e : cases) {
        const CheckResult r = checkStation(e.path, s.programFolder());
        EXPECT_EQ(r.stage, e.stage) << e.path.toStdString();
        // Every file that stops early must also count as not clean.
        EXPECT_FALSE(r.clean());
        EXPECT_TRUE(formatReport(r).contains(e.fragment)) << formatReport(r).toStdString();
    }
}

TEST(StationChecker, NeverChangesTheFiles) {
    // One fault goes in each file so the checker reads both and has problems to report. The
    // digests are taken before the check so they can be compared with the files afterwards.
    Station s("UPDATE enti SET Posizione = 'abc' WHERE ID = 1",
              "UPDATE circolazione SET Orario_partenza = 1 WHERE Numero = 2041 AND Stazione = 'Valdoria'");
    const QByteArray station = digest(s.stationPath());
    const QByteArray line = digest(s.linePath());
    const CheckResult r = s.check();
    // This confirms the check ran far enough to find the faults before the files are compared.
    EXPECT_FALSE(r.clean());
    EXPECT_EQ(digest(s.stationPath()), station);
    EXPECT_EQ(digest(s.linePath()), line);
}

TEST(StationChecker, LineDatabaseNamedWithBackslashesInASubfolder) {
    // In C++ source, "\\" is a single backslash, so proprieta names the line file as
    // linee\brenna\linea.sqlite. The test expects the checker to find it in a subfolder next to
    // the station file after the rename below.
    Station s("UPDATE proprieta SET DB_linea = 'linee\\brenna\\linea.sqlite'");
    ASSERT_TRUE(QDir().mkpath(s.path("linee/brenna")));
    ASSERT_TRUE(QFile::rename(s.linePath(), s.path("linee/brenna/linea.sqlite")));
    const CheckResult r = s.check();
    EXPECT_TRUE(r.problems.isEmpty()) << formatReport(r).toStdString();
}

TEST(StationChecker, ReportHasOneLinePerProblem) {
    Station s(
        "UPDATE enti SET Posizione = 'abc' WHERE ID = 12; "
        "UPDATE itinerari SET CDB = '1 3' WHERE Nome = '01-I'");
    const CheckResult r = s.check();
    // SkipEmptyParts keeps a trailing newline from adding a line. Comparing the count with
    // r.problems ties each report line to one problem.
    const QStringList lines = formatReport(r).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), r.problems.size());
    EXPECT_TRUE(lines.contains("error: enti ID=12 Posizione: 'abc' is not 'top|left' with two decimal numbers"))
        << formatReport(r).toStdString();
    EXPECT_TRUE(
        lines.contains("warning: itinerari Nome=01-I CDB: track circuits 1 and 3 follow each other in the "
                       "route but are not neighbours (CDB_precedente/CDB_successivo)"))
        << formatReport(r).toStdString();
    // The two patches are expected to give three problems in all: the error on ID=12 and two
    // warnings, one of them the warning checked above.
    EXPECT_EQ(orvanta::check::formatSummary(r), QStringLiteral("1 error, 2 warnings"));
}

TEST(StationChecker, PicturesOfOtherStatesAreWarningsOnRequest) {
    Station s;
    orvanta::check::CheckOptions options;
    // With allStatePictures set, the checker also looks for pictures of states other than the
    // stored one. The test expects missing ones to be warnings, so the station stays clean.
    options.allStatePictures = true;
    const CheckResult r = checkStation(s.stationPath(), s.programFolder(), options);
    EXPECT_TRUE(r.clean()) << formatReport(r).toStdString();
    const QString report = formatReport(r);
    // Each missing file once, at the first object that needs it.
    EXPECT_EQ(report.count("'QL/cdbO.gif'"), 1);
    // This warning is expected at enti ID=1, the first object needing 'QL/cdbO.gif'. The count
    // above shows that later objects needing the same file do not repeat it.
    EXPECT_TRUE(report.contains("warning: enti ID=1: picture 'QL/cdbO.gif'")) << report.toStdString();
    EXPECT_TRUE(report.contains("'QL/cdbrB.gif'"));   // track circuit with one switch
    EXPECT_TRUE(report.contains("'QL/IGRfdx.gif'"));  // arrow pointing towards the station
    EXPECT_TRUE(report.contains("'QL/sgn1RG.gif'"));  // aspect given by route 01-II
    EXPECT_TRUE(report.contains("'Banco/D01dx.gif'"));
    EXPECT_TRUE(report.contains("'Banco/P11.gif'"));
    // These two names must not appear anywhere in the report.
    EXPECT_FALSE(report.contains("'QL/cdbL.gif'"));
    EXPECT_FALSE(report.contains("'Banco/TlB1C.gif'"));
}
