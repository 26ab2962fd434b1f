-- Station file ("PdS"): one file per station.
-- Column order matters: several readers take whole rows and address the
-- columns by position, so never reorder or insert columns in the middle.
-- Text columns compare without regard to letter case, as station files
-- have always done.

CREATE TABLE proprieta (
  Nome_stazione                          TEXT COLLATE NOCASE PRIMARY KEY, -- 0
  Cartella_immagini_QL                   TEXT COLLATE NOCASE,             -- 1 panel pictures folder
  Cartella_immagini_banco                TEXT COLLATE NOCASE,             -- 2 desk pictures folder
  Nome_linea                             TEXT COLLATE NOCASE,             -- 3 description of the line
  DB_linea                               TEXT COLLATE NOCASE,             -- 4 line database file name
  Banco_acceso                           INTEGER NOT NULL DEFAULT 1,      -- 5 desk switched on
  Tipo_stazione                          TEXT COLLATE NOCASE,             -- 6 station kind letter
  ProbabilitaSoppressione                INTEGER,                         -- 7
  ProbabilitaRitardi                     INTEGER,                         -- 8
  Puntualita                             INTEGER,                         -- 9
  ProbabilitaGuasti                      INTEGER,                         -- 10
  DurataGuasti                           INTEGER,                         -- 11
  Informazioni                           TEXT COLLATE NOCASE,             -- 12 information flags "1101"
  Global_TempoMedioPreparazionePartenza  INTEGER,                         -- 13
  Global_AttesaSgn                       INTEGER,                         -- 14
  Automazioni                            TEXT COLLATE NOCASE,             -- 15
  ColoreSfondo                           INTEGER,                         -- 16
  TrainGraph                             TEXT COLLATE NOCASE,             -- 17
  GlobalTimeShift                        TEXT COLLATE NOCASE,             -- 18
  GlobalTimetableOffset                  TEXT COLLATE NOCASE,             -- 19
  GlobalTmpAccessi                       TEXT COLLATE NOCASE,             -- 20
  TempoAccessi                           TEXT COLLATE NOCASE,             -- 21
  Global_TempoDistanziamento             INTEGER,                         -- 22
  NumeriBinari                           TEXT COLLATE NOCASE              -- 23
);

CREATE TABLE enti (
  ID                  INTEGER PRIMARY KEY,   -- 0
  Tipo_ente           TEXT COLLATE NOCASE,   -- 1 kind / picture family
  Sottotipo_ente      TEXT COLLATE NOCASE,   -- 2 state code shown (label: its text)
  Numero              INTEGER,               -- 3
  Posizione           TEXT COLLATE NOCASE,   -- 4 "top|left"
  Lunghezza_reale     INTEGER,               -- 5 metres
  Tipo_CDB            TEXT COLLATE NOCASE,   -- 6
  CDB_precedente      TEXT COLLATE NOCASE,   -- 7
  CDB_successivo      TEXT COLLATE NOCASE,   -- 8
  Velocita_max        INTEGER,               -- 9 km/h
  Larghezza           REAL,                  -- 10
  Altezza             REAL,                  -- 11
  In_primo_piano      INTEGER DEFAULT 0,     -- 12 front flag / bold label
  Numero_deviatoio    TEXT COLLATE NOCASE,   -- 13
  Descrizione         TEXT COLLATE NOCASE,   -- 14
  Stato_manutenzione  REAL DEFAULT 1,        -- 15 1 as new .. 0 failed
  Stato_iniziale      TEXT COLLATE NOCASE    -- 16 signal's rest aspect
);
CREATE INDEX enti_tipo_numero ON enti (Tipo_ente, Numero);

CREATE TABLE banco (
  ID                      INTEGER PRIMARY KEY,  -- 0
  Tipo                    TEXT COLLATE NOCASE,  -- 1
  Sottotipo               TEXT COLLATE NOCASE,  -- 2 state code shown
  Numero                  INTEGER,              -- 3
  Posizione               TEXT COLLATE NOCASE,  -- 4 "top|left", twips
  Larghezza               REAL,                 -- 5 twips
  Altezza                 REAL,                 -- 6 twips
  Etichetta               TEXT COLLATE NOCASE,  -- 7 label; route name for "P"
  Etichetta_font          TEXT COLLATE NOCASE,  -- 8
  Etichetta_colore        INTEGER,              -- 9
  Etichetta_grassetto     INTEGER DEFAULT 0,    -- 10
  Etichetta_dimensione    REAL,                 -- 11 points
  Etichetta_posizione     TEXT COLLATE NOCASE,  -- 12 "top|left", twips
  Descrizione             TEXT COLLATE NOCASE,  -- 13
  Dati                    TEXT COLLATE NOCASE,  -- 14 kind data
  Altezza_visualizzatore  REAL                  -- 15
);
CREATE INDEX banco_tipo_numero ON banco (Tipo, Numero);

CREATE TABLE itinerari (
  Nome                        TEXT COLLATE NOCASE PRIMARY KEY, -- 0
  Scudetti                    TEXT COLLATE NOCASE,  -- 1 origin and destination points
  CDB                         TEXT COLLATE NOCASE,  -- 2 track circuits in running order
  Deviatoi_normale            TEXT COLLATE NOCASE,  -- 3
  Deviatoi_rovescio           TEXT COLLATE NOCASE,  -- 4
  Indicatori_intallonabilita  TEXT COLLATE NOCASE,  -- 5
  PL                          TEXT COLLATE NOCASE,  -- 6 level crossings to close
  Aspetti                     TEXT COLLATE NOCASE,  -- 7 "signal|aspect" pairs
  Segnali_bassi               TEXT COLLATE NOCASE,  -- 8
  Accesso_linea               TEXT COLLATE NOCASE,  -- 9
  Itinerari                   TEXT COLLATE NOCASE,  -- 10 other routes
  Segnali_collegati           TEXT COLLATE NOCASE,  -- 11 linked signals
  CDB_chiave                  TEXT COLLATE NOCASE   -- 12 key track circuit
);

CREATE TABLE deviatoi (
  Numero    INTEGER PRIMARY KEY,  -- 0
  Posizione INTEGER NOT NULL      -- 1 true = normal
);

CREATE TABLE finestre (
  Nome       TEXT COLLATE NOCASE PRIMARY KEY, -- 0
  Sopra      REAL,                            -- 1 top, twips
  Sinistra   REAL,                            -- 2 left
  Larghezza  REAL,                            -- 3 width
  Altezza    REAL                             -- 4 height
);
