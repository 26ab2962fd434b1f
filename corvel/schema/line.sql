-- Line file: shared by every station of one line.
-- Column order matters: readers address columns by position.

CREATE TABLE generalita_treni (
  Numero              INTEGER PRIMARY KEY,  -- 0
  Classificazione     TEXT COLLATE NOCASE,  -- 1
  "IF"                TEXT COLLATE NOCASE,  -- 2 operating company
  Composizione        TEXT COLLATE NOCASE,  -- 3
  Giorni              TEXT COLLATE NOCASE,  -- 4 days of operation
  Note                TEXT COLLATE NOCASE,  -- 5
  Marcia_prioritaria  INTEGER DEFAULT 0,    -- 6
  Causa_ritardo       TEXT COLLATE NOCASE,  -- 7
  Lunghezza           INTEGER,              -- 8 metres
  Velocita            INTEGER,              -- 9 km/h
  Velocita_max        INTEGER,              -- 10 km/h
  Rango               TEXT COLLATE NOCASE,  -- 11 A, B, C or P
  Posizione1          TEXT COLLATE NOCASE,  -- 12
  Posizione2          TEXT COLLATE NOCASE,  -- 13
  Stato               TEXT COLLATE NOCASE,  -- 14
  Senso               INTEGER DEFAULT 1     -- 15
);

CREATE TABLE circolazione (
  Numero             INTEGER NOT NULL,              -- 0
  Stazione           TEXT COLLATE NOCASE NOT NULL,  -- 1
  Orario_arrivo      INTEGER,                       -- 2 time stamps
  Orario_partenza    INTEGER,                       -- 3
  Effettivo_arrivo   INTEGER,                       -- 4
  Effettiva_partenza INTEGER,                       -- 5
  Secondi_fermata    INTEGER,                       -- 6
  Recupero_ritardo   INTEGER,                       -- 7
  Binario            TEXT COLLATE NOCASE,           -- 8
  Operazioni         TEXT COLLATE NOCASE,           -- 9
  PRIMARY KEY (Numero, Stazione)
);
CREATE INDEX circolazione_stazione ON circolazione (Stazione, Orario_arrivo);

CREATE TABLE linea (
  Estremo1                  TEXT COLLATE NOCASE NOT NULL,  -- 0
  Estremo2                  TEXT COLLATE NOCASE NOT NULL,  -- 1
  Numero_binari             TEXT COLLATE NOCASE,           -- 2 "1" single track
  Tipo_Blocco               TEXT COLLATE NOCASE,           -- 3
  Numero_sezioni            TEXT COLLATE NOCASE,           -- 4
  "12_occupazione"          TEXT COLLATE NOCASE,           -- 5
  "12_prossimo_segnale"     TEXT COLLATE NOCASE,           -- 6
  "12_prossimo_lampeggiante" INTEGER DEFAULT 0,            -- 7
  "12_senso"                TEXT COLLATE NOCASE,           -- 8
  "12_stato_richieste"      TEXT COLLATE NOCASE,           -- 9
  Marcia_parallela          INTEGER DEFAULT 0,             -- 10
  "21_occupazione"          TEXT COLLATE NOCASE,           -- 11
  "21_prossimo_segnale"     TEXT COLLATE NOCASE,           -- 12
  "21_prossimo_lampeggiante" INTEGER DEFAULT 0,            -- 13
  "21_senso"                TEXT COLLATE NOCASE,           -- 14
  "21_stato_richieste"      TEXT COLLATE NOCASE,           -- 15
  Velocita                  TEXT COLLATE NOCASE,           -- 16 "A|B|C|P" km/h
  Consenso_inversione       INTEGER DEFAULT 0,             -- 17
  Descrizione               TEXT COLLATE NOCASE,           -- 18
  Accettazione_casuale      INTEGER DEFAULT 0,             -- 19
  PRIMARY KEY (Estremo1, Estremo2)
);

CREATE TABLE accessi (
  Nome_stazione  TEXT COLLATE NOCASE PRIMARY KEY,  -- 0
  Accessi        TEXT COLLATE NOCASE               -- 1 "k|neighbour|letter|cdb" parts joined by two blanks
);
