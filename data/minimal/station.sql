-- Borgo Minimo: a two-track station between two single-track lines, for fast tests.
--
--   Alfa  [1]==S1==>[2 sw1]--------[3 I]--------[5 sw2]<==S2==[6]  Beta
--                       \_________[4 II]________/
--
-- Track circuits 1..6, switches 1..2, main signals 1..6, shields 1..6 (shield n and
-- signal n stand at the same place), accesses 1 (Alfa) and 2 (Beta).
-- Panel units: pixels at 100 %, rows 32 apart; desk in twips.
INSERT INTO proprieta VALUES ('Borgo Minimo', '\ImmaginiQL\', '\ImmaginiBanco\', 'Alfa - Beta',
  'Linea_Minima.sqlite', 1, 'A', 100, 20, 120, 5, 600, '1101', 30, 180, '12', 2105376,
  'Alfa|Borgo Minimo|Beta', '0 0', '60 60', '300 300', '180|180', 120, '1,2');

INSERT INTO deviatoi VALUES (1, 1), (2, 1);

INSERT INTO finestre VALUES
  ('frmQL', 0, 0, 12000, 3600), ('frmBanco', 3600, 0, 12000, 6000), ('frmTabulatore', 3600, 12000, 5400, 6000),
  ('frmDispBanalizz', 0, 12000, 4500, 3600), ('frmTrainList', 3600, 12000, 9000, 6000), ('frmM53', 9600, 12000, 9000, 4800);

-- ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, Lunghezza_reale, Tipo_CDB, CDB_precedente,
-- CDB_successivo, Velocita_max, Larghezza, Altezza, In_primo_piano, Numero_deviatoio, Descrizione,
-- Stato_manutenzione, Stato_iniziale
INSERT INTO enti VALUES
  (1, 'cdbO96', 'L', 1, '88|32', 800, 'blocco 1', NULL, '2', 100, 96, 16, 0, '', 'Linea da Alfa', 1, NULL),
  (2, 'cdbDevDxGiu', 'L', 2, '88|128', 60, '', '1', '3|4', 60, 64, 48, 0, '1', 'Deviatoio 1', 1, NULL),
  (3, 'cdbO256', 'L', 3, '88|192', 300, 'stazionamento', '2', '5', 100, 256, 16, 0, '', 'Binario I', 1, NULL),
  (4, 'cdbO256', 'L', 4, '120|192', 250, 'stazionamento DM', '2', '5', 60, 256, 16, 0, '', 'Binario II', 1, NULL),
  (5, 'cdbDevSxGiu', 'L', 5, '88|448', 60, '', '3|4', '6', 60, 64, 48, 0, '2', 'Deviatoio 2', 1, NULL),
  (6, 'cdbO96', 'L', 6, '88|512', 800, 'blocco 2', '5', NULL, 100, 96, 16, 0, '', 'Linea per Beta', 1, NULL),
  (7, 'sgn3dx', 'R', 1, '104|88', NULL, '2 1', NULL, NULL, NULL, 40, 16, 0, NULL, 'Protezione da Alfa', 1, 'R'),
  (8, 'sgn3sx', 'R', 2, '72|512', NULL, '5 6', NULL, NULL, NULL, 40, 16, 0, NULL, 'Protezione da Beta', 1, 'R'),
  (9, 'sgn2sx', 'R', 3, '72|192', NULL, '2 3', NULL, NULL, NULL, 32, 16, 0, NULL, 'Partenza I verso Alfa', 1, 'R'),
  (10, 'sgn2sx', 'R', 4, '104|192', NULL, '2 4', NULL, NULL, NULL, 32, 16, 0, NULL, 'Partenza II verso Alfa', 1, 'R'),
  (11, 'sgn2dx', 'R', 5, '104|416', NULL, '5 3', NULL, NULL, NULL, 32, 16, 0, NULL, 'Partenza I verso Beta', 1, 'R'),
  (12, 'sgn2dx', 'R', 6, '136|416', NULL, '5 4', NULL, NULL, NULL, 32, 16, 0, NULL, 'Partenza II verso Beta', 1, 'R'),
  (13, 'sc', 'B', 1, '106|112', NULL, '2|1', NULL, NULL, NULL, 16, 16, 0, NULL, 'Punto 1 Alfa', 1, NULL),
  (14, 'sc', 'B', 2, '106|496', NULL, '5|6', NULL, NULL, NULL, 16, 16, 0, NULL, 'Punto 2 Beta', 1, NULL),
  (15, 'sc', 'B', 3, '106|176', NULL, '2|3', NULL, NULL, NULL, 16, 16, 0, NULL, 'Binario I lato Alfa', 1, NULL),
  (16, 'sc', 'B', 4, '138|176', NULL, '2|4', NULL, NULL, NULL, 16, 16, 0, NULL, 'Binario II lato Alfa', 1, NULL),
  (17, 'sc', 'B', 5, '106|452', NULL, '5|3', NULL, NULL, NULL, 16, 16, 0, NULL, 'Binario I lato Beta', 1, NULL),
  (18, 'sc', 'B', 6, '138|452', NULL, '5|4', NULL, NULL, NULL, 16, 16, 0, NULL, 'Binario II lato Beta', 1, NULL),
  (19, 'IG', 'NULL', 1, '40|32', NULL, 'sx', NULL, NULL, NULL, 32, 32, 0, NULL, 'Senso accesso 1', 1, NULL),
  (20, 'IG', 'NULL', 2, '40|576', NULL, 'dx', NULL, NULL, NULL, 32, 32, 0, NULL, 'Senso accesso 2', 1, NULL),
  (21, 'AT', 'Off', 1, '40|68', NULL, NULL, NULL, NULL, NULL, 16, 16, 0, NULL, 'Annuncio accesso 1', 1, NULL),
  (22, 'AT', 'Off', 2, '40|556', NULL, NULL, NULL, NULL, NULL, 16, 16, 0, NULL, 'Annuncio accesso 2', 1, NULL),
  (23, 'etichetta', 'BORGO MINIMO', 1, '8|250', NULL, '16777215', '12', 'DejaVu Sans', NULL, 144, 24, 1, NULL, 'Scritta', 1, NULL);

-- ID, Tipo, Sottotipo, Numero, Posizione, Larghezza, Altezza, Etichetta, Etichetta_font,
-- Etichetta_colore, Etichetta_grassetto, Etichetta_dimensione, Etichetta_posizione, Descrizione,
-- Dati, Altezza_visualizzatore
INSERT INTO banco VALUES
  (1, 'P', '00', 1, '600|300', 360, 360, '01-I', 'DejaVu Sans', 0, 0, 7, '990|300', NULL, NULL, NULL),
  (2, 'P', '00', 2, '600|1020', 360, 360, '01-II', 'DejaVu Sans', 0, 0, 7, '990|1020', NULL, NULL, NULL),
  (3, 'P', '00', 3, '600|1740', 360, 360, '02-I', 'DejaVu Sans', 0, 0, 7, '990|1740', NULL, NULL, NULL),
  (4, 'P', '00', 4, '600|2460', 360, 360, '02-II', 'DejaVu Sans', 0, 0, 7, '990|2460', NULL, NULL, NULL),
  (5, 'P', '00', 5, '600|3180', 360, 360, 'I-01', 'DejaVu Sans', 0, 0, 7, '990|3180', NULL, NULL, NULL),
  (6, 'P', '00', 6, '600|3900', 360, 360, 'II-01', 'DejaVu Sans', 0, 0, 7, '990|3900', NULL, NULL, NULL),
  (7, 'P', '00', 7, '600|4620', 360, 360, 'I-02', 'DejaVu Sans', 0, 0, 7, '990|4620', NULL, NULL, NULL),
  (8, 'P', '00', 8, '600|5340', 360, 360, 'II-02', 'DejaVu Sans', 0, 0, 7, '990|5340', NULL, NULL, NULL),
  (9, 'D', '10C', 1, '1500|300', 600, 840, 'Dev. 1', 'DejaVu Sans', 0, 0, 7, '2370|300', NULL, NULL, NULL),
  (10, 'D', '10C', 2, '1500|1080', 600, 840, 'Dev. 2', 'DejaVu Sans', 0, 0, 7, '2370|1080', NULL, NULL, NULL),
  (11, 'TlTm', '0C', 1, '2700|300', 600, 840, 'TlTm 1', 'DejaVu Sans', 0, 0, 7, '3570|300', NULL, '', NULL),
  (12, 'TlTm', '0C', 2, '2700|1080', 600, 840, 'TlTm 2', 'DejaVu Sans', 0, 0, 7, '3570|1080', NULL, '', NULL),
  (13, 'TlTm', '0C', 3, '2700|1860', 600, 840, 'TlTm 3', 'DejaVu Sans', 0, 0, 7, '3570|1860', NULL, 'D 1', NULL),
  (14, 'TlTm', '0C', 4, '2700|2640', 600, 840, 'TlTm 4', 'DejaVu Sans', 0, 0, 7, '3570|2640', NULL, 'D 1', NULL),
  (15, 'TlTm', '0C', 5, '2700|3420', 600, 840, 'TlTm 5', 'DejaVu Sans', 0, 0, 7, '3570|3420', NULL, 'D 2', NULL),
  (16, 'TlTm', '0C', 6, '2700|4200', 600, 840, 'TlTm 6', 'DejaVu Sans', 0, 0, 7, '3570|4200', NULL, 'D 2', NULL),
  (17, 'TlB', '1C', 1, '3900|300', 600, 840, 'TlB 1', 'DejaVu Sans', 0, 0, 7, '4770|300', NULL, NULL, 840),
  (18, 'TlB', '1C', 2, '3900|1080', 600, 840, 'TlB 2', 'DejaVu Sans', 0, 0, 7, '4770|1080', NULL, NULL, 840),
  (19, 'Tacc', '0dx', 0, '3900|1860', 600, 840, 'Tacc', 'DejaVu Sans', 0, 0, 7, '4770|1860', NULL, NULL, NULL),
  (20, 'Te', '0C', 0, '3900|2640', 600, 840, 'Te', 'DejaVu Sans', 0, 0, 7, '4770|2640', NULL, NULL, NULL),
  (21, 'TlD', '1C', 0, '3900|3420', 600, 840, 'TlD', 'DejaVu Sans', 0, 0, 7, '4770|3420', NULL, NULL, NULL);

-- Nome, Scudetti, CDB, Deviatoi_normale, Deviatoi_rovescio, Indicatori_intallonabilita, PL,
-- Aspetti, Segnali_bassi, Accesso_linea, Itinerari, Segnali_collegati, CDB_chiave
INSERT INTO itinerari VALUES
  ('01-I', '1 5', '2 3', '1', '', '', '', '1|G', '', '', '02-I', 'I-02|1|V', '2'),
  ('01-II', '1 6', '2 4', '', '1', '', '', '1|RG', '', '', '02-II', 'II-02|1|RV', '2'),
  ('02-I', '2 3', '5 3', '2', '', '', '', '2|G', '', '', '01-I', 'I-01|2|V', '5'),
  ('02-II', '2 4', '5 4', '', '2', '', '', '2|RG', '', '', '01-II', 'II-01|2|RV', '5'),
  ('I-01', '3 1', '2 1', '1', '', '', '', '3|V', '', '1', '', '02-I|2|V', '2'),
  ('II-01', '4 1', '2 1', '', '1', '', '', '4|RV', '', '1', '', '02-II|2|RV', '2'),
  ('I-02', '5 2', '5 6', '2', '', '', '', '5|V', '', '2', '', '01-I|1|V', '5'),
  ('II-02', '6 2', '5 6', '', '2', '', '', '6|RV', '', '2', '', '01-II|1|RV', '5');
