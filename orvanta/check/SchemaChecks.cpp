// Columns of every table, compared by name with the layout the programs
// expect, and the positions of the columns that readers take by position.

#include "CheckContext.h"

#include <vector>

namespace orvanta::check {

namespace {

// One expected column. Its name is matched against the file, and byPosition decides whether its
// index is checked too.
struct ColumnSpec {
    const char* name;
    bool byPosition;  // some reader takes the column from "SELECT *" by position
};

struct TableSpec {
    const char* table;
    std::vector<ColumnSpec> columns;  // in file order: index = position
};

// Built on the first call and kept afterwards. A function-local static is initialised only once,
// even when first called concurrently. The order of this list is the order of the reports.
const std::vector<TableSpec>& tableSpecs() {
    static const std::vector<TableSpec> specs = {
        {"proprieta",
         {{"Nome_stazione", true},
          {"Cartella_immagini_QL", true},
          {"Cartella_immagini_banco", true},
          {"Nome_linea", false},
          {"DB_linea", true},
          {"Banco_acceso", true},
          {"Tipo_stazione", true},
          {"ProbabilitaSoppressione", false},
          {"ProbabilitaRitardi", false},
          {"Puntualita", false},
          {"ProbabilitaGuasti", false},
          {"DurataGuasti", false},
          {"Informazioni", true},
          {"Global_TempoMedioPreparazionePartenza", false},
          {"Global_AttesaSgn", false},
          {"Automazioni", false},
          {"ColoreSfondo", false},
          {"TrainGraph", false},
          {"GlobalTimeShift", false},
          {"GlobalTimetableOffset", false},
          {"GlobalTmpAccessi", false},
          {"TempoAccessi", false},
          {"Global_TempoDistanziamento", false},
          {"NumeriBinari", false}}},
        {"enti",
         {{"ID", true},
          {"Tipo_ente", true},
          {"Sottotipo_ente", true},
          {"Numero", true},
          {"Posizione", true},
          {"Lunghezza_reale", false},
          {"Tipo_CDB", true},
          {"CDB_precedente", true},
          {"CDB_successivo", true},
          {"Velocita_max", false},
          {"Larghezza", true},
          {"Altezza", true},
          {"In_primo_piano", true},
          {"Numero_deviatoio", true},
          {"Descrizione", false},
          {"Stato_manutenzione", true},
          {"Stato_iniziale", true}}},
        {"banco",
         {{"ID", true},
          {"Tipo", true},
          {"Sottotipo", true},
          {"Numero", true},
          {"Posizione", true},
          {"Larghezza", true},
          {"Altezza", true},
          {"Etichetta", true},
          {"Etichetta_font", true},
          {"Etichetta_colore", true},
          {"Etichetta_grassetto", true},
          {"Etichetta_dimensione", true},
          {"Etichetta_posizione", true},
          {"Descrizione", false},
          {"Dati", true},
          {"Altezza_visualizzatore", false}}},
        {"itinerari",
         {{"Nome", true},
          {"Scudetti", true},
          {"CDB", true},
          {"Deviatoi_normale", true},
          {"Deviatoi_rovescio", true},
          {"Indicatori_intallonabilita", true},
          {"PL", true},
          {"Aspetti", true},
          {"Segnali_bassi", true},
          {"Accesso_linea", true},
          {"Itinerari", true},
          {"Segnali_collegati", true},
          {"CDB_chiave", true}}},
        {"deviatoi", {{"Numero", true}, {"Posizione", true}}},
        {"finestre", {{"Nome", true}, {"Sopra", true}, {"Sinistra", true}, {"Larghezza", true}, {"Altezza", true}}},
        {"generalita_treni",
         {{"Numero", true},
          {"Classificazione", false},
          {"IF", false},
          {"Composizione", false},
          {"Giorni", false},
          {"Note", false},
          {"Marcia_prioritaria", false},
          {"Causa_ritardo", true},
          {"Lunghezza", false},
          {"Velocita", true},
          {"Velocita_max", true},
          {"Rango", true},
          {"Posizione1", true},
          {"Posizione2", true},
          {"Stato", true},
          {"Senso", true}}},
        {"circolazione",
         {{"Numero", true},
          {"Stazione", true},
          {"Orario_arrivo", true},
          {"Orario_partenza", true},
          {"Effettivo_arrivo", true},
          {"Effettiva_partenza", true},
          {"Secondi_fermata", true},
          {"Recupero_ritardo", true},
          {"Binario", true},
          {"Operazioni", false}}},
        {"linea",
         {{"Estremo1", true},
          {"Estremo2", true},
          {"Numero_binari", true},
          {"Tipo_Blocco", true},
          {"Numero_sezioni", false},
          {"12_occupazione", true},
          {"12_prossimo_segnale", true},
          {"12_prossimo_lampeggiante", true},
          {"12_senso", true},
          {"12_stato_richieste", true},
          {"Marcia_parallela", false},
          {"21_occupazione", true},
          {"21_prossimo_segnale", true},
          {"21_prossimo_lampeggiante", true},
          {"21_senso", true},
          {"21_stato_richieste", true},
          {"Velocita", false},
          {"Consenso_inversione", true},
          {"Descrizione", false},
          {"Accettazione_casuale", true}}},
        {"accessi", {{"Nome_stazione", true}, {"Accessi", true}}},
    };
    // For example, proprieta position 4 is DB_linea, which openLine reads by position.
    return specs;
}

// Maps a spec's table name to the Context table whose name matches ignoring case. read() stores
// the requested name in Table::name. Returns nullptr when no Context table has that name.
const Table* tableOf(const Context& c, const QString& name) {
    const Table* all[] = {&c.proprieta, &c.enti,         &c.banco,      &c.itinerari, &c.deviatoi,
                          &c.finestre,  &c.circolazione, &c.generalita, &c.linea,     &c.accessi};
    for (const Table* t : all) {
        if (t->name.compare(name, Qt::CaseInsensitive) == 0) return t;
    }
    return nullptr;
}

}  // namespace

// For each present table, reports a view, then walks the expected columns. A missing column goes
// through columnMissing; a positional column found at another index is an error. Extra columns in
// the file are never examined.
void checkSchema(Context& c) {
    for (const TableSpec& spec : tableSpecs()) {
        const Table* t = tableOf(c, QLatin1String(spec.table));
        // Absent tables are skipped, since openStation and openLine already report each missing
        // table.
        if (!t || !t->present) continue;
        // The programs store live state in every table but accessi.
        if (t->view)
            c.report.error(t->name, {}, {},
                           QStringLiteral("%1 is a view, not a table: a session cannot store its rows").arg(t->name));
        for (int pos = 0; pos < int(spec.columns.size()); ++pos) {
            const QString column = QLatin1String(spec.columns[pos].name);
            // Suppose enti lacks Lunghezza_reale. Tipo_CDB then moves from position 6 to 5, so the
            // missing column, Tipo_CDB and every later positional column are reported.
            const int at = t->columnIndex(column);
            if (at < 0) {
                c.report.columnMissing(t->name, column);
            } else if (spec.columns[pos].byPosition && at != pos) {
                // An error: a reader by position takes another column's values.
                c.report.error(t->name, {}, column,
                               QStringLiteral("the column is at position %1, but the programs read it at "
                                              "position %2 (positions count from 0)")
                                   .arg(at)
                                   .arg(pos));
            }
        }
    }
}

}  // namespace orvanta::check
