#pragma once
// The columns of the line database's `linea` table, in table order, and
// their names. Plain C++ (no Qt), so that the generators that write the
// table name its columns from here too.

namespace corvel {

// The columns of `linea`, in table order.
enum class LineaColumn : int {
    Estremo1,
    Estremo2,
    Numero_binari,   // "1": single track
    Tipo_Blocco,     // "BCA_3aspetti", "BAcc_3aspetti", "BAB_3aspetti", ...
    Numero_sezioni,  // "1", "2", ... as text
    Occupazione12,
    ProssimoSegnale12,
    ProssimoLampeggiante12,
    Senso12,
    StatoRichieste12,
    Marcia_parallela,
    Occupazione21,
    ProssimoSegnale21,
    ProssimoLampeggiante21,
    Senso21,
    StatoRichieste21,
    Velocita,  // "A|B|C|P" km/h
    Consenso_inversione,
    Descrizione,
    Accettazione_casuale,
};
inline constexpr int kLineaColumnCount = 20;

// The schema's names, in table order.
inline constexpr const char* kLineaColumnNames[kLineaColumnCount] = {
    "Estremo1",
    "Estremo2",
    "Numero_binari",
    "Tipo_Blocco",
    "Numero_sezioni",
    "12_occupazione",
    "12_prossimo_segnale",
    "12_prossimo_lampeggiante",
    "12_senso",
    "12_stato_richieste",
    "Marcia_parallela",
    "21_occupazione",
    "21_prossimo_segnale",
    "21_prossimo_lampeggiante",
    "21_senso",
    "21_stato_richieste",
    "Velocita",
    "Consenso_inversione",
    "Descrizione",
    "Accettazione_casuale",
};

inline constexpr const char* lineaColumnName(LineaColumn c) { return kLineaColumnNames[static_cast<int>(c)]; }

}  // namespace corvel
