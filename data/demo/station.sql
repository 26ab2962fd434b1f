-- Roccaverde: station properties, switches and window places.
-- Loaded after the schema (corvel/schema/station.sql) and before enti/banco/itinerari.

-- Timing lists, one entry per line access (1 Castelmarzo S, 2 Castelmarzo D, 3 Valderio U):
--   GlobalTimeShift        seconds the arrivals of the access are shifted (blank-separated)
--   GlobalTimetableOffset  seconds between line entry and the timetable's arrival (blank-separated)
--   GlobalTmpAccessi       seconds a departing train needs for one block section (blank-separated)
--   TempoAccessi           seconds from line entry to the approach announcement ("|"-separated)
INSERT INTO proprieta VALUES (
  'Roccaverde',                 -- Nome_stazione
  '\ImmaginiQL\',               -- panel pictures
  '\ImmaginiBanco\',            -- desk pictures
  'Pontalba - Montecalvo Alto', -- Nome_linea
  'Linea_Demo.sqlite',          -- DB_linea
  1,                            -- Banco_acceso
  'A',                          -- Tipo_stazione
  100,                          -- ProbabilitaSoppressione: one train in 100 is cancelled
  20,                           -- ProbabilitaRitardi: delay events per hour
  120,                          -- Puntualita: spread of timekeeping, seconds
  5,                            -- ProbabilitaGuasti
  600,                          -- DurataGuasti, seconds
  '1101',                       -- Informazioni: running enquiry, characteristics, train graph
  30,                           -- Global_TempoMedioPreparazionePartenza, seconds
  180,                          -- Global_AttesaSgn, seconds
  '12',                         -- Automazioni: route automation mode 1, passenger information mode 2
  2105376,                      -- ColoreSfondo: dark grey (&H202020)
  'Pontalba|Castelmarzo|Roccaverde|Valderio|Sorbano|Montecalvo Alto', -- TrainGraph
  '0 0 0',                      -- GlobalTimeShift
  '60 60 60',                   -- GlobalTimetableOffset
  '240 240 360',                -- GlobalTmpAccessi
  '180|180|240',                -- TempoAccessi
  120,                          -- Global_TempoDistanziamento, seconds
  '1,2,3,4'                     -- NumeriBinari: platform tracks for passenger information
);

-- Power switches 1..10 (1 = crossover between the line tracks), hand switch 101 (siding).
INSERT INTO deviatoi VALUES (1, 1), (2, 1), (3, 1), (4, 1), (5, 1), (6, 1), (7, 1), (8, 1), (9, 1), (10, 1), (101, 1);

-- Window places in twips: top, left, width, height. The two train enquiries
-- have no place yet (no size): they open centred until the DM moves them.
INSERT INTO finestre VALUES
  ('frmQL',           0,     0, 22500,  4800),
  ('frmBanco',     4800,     0, 22500,  9600),
  ('frmTabulatore', 4800, 15000,  5400,  6000),
  ('frmDispBanalizz', 0, 22500,  4500,  3600),
  ('frmTrainList',  3840,  9450, 19200,  6600),
  ('frmM53',       10560, 16200, 12450,  4800),
  ('frmInfoCircolazione', 0, 0,    0,     0),
  ('frmInfoConvogli',     0, 0,    0,     0);
-- The train graph opens centred over the panel and the desk.
INSERT INTO finestre VALUES ('frmTrainGraph', 3450, 8565, 11655, 8085);
