-- Line Alfa - Borgo Minimo - Beta: two single-track sections with axle-counter block and
-- four trains. Times are seconds after midnight (only the time of day matters).
INSERT INTO linea VALUES
  ('Alfa', 'Borgo Minimo', '1', 'BCA_3aspetti', '1', '270SV', 'V', 0, 'NULL', 'NULL', 0,
   '270SV', 'V', 0, 'NULL', 'NULL', '80|90|100|120', 0, 'Semplice binario', 0),
  ('Borgo Minimo', 'Beta', '1', 'BCA_3aspetti', '1', '270SV', 'V', 0, 'NULL', 'NULL', 0,
   '270SV', 'V', 0, 'NULL', 'NULL', '80|90|100|120', 0, 'Semplice binario', 0);

INSERT INTO accessi VALUES
  ('Alfa', '1|Borgo Minimo|U|1'),
  ('Borgo Minimo', '1|Alfa|U|1  2|Beta|U|6'),
  ('Beta', '1|Borgo Minimo|U|1');

-- Numero, Classificazione, IF, Composizione, Giorni, Note, Marcia_prioritaria, Causa_ritardo,
-- Lunghezza, Velocita, Velocita_max, Rango, Posizione1, Posizione2, Stato, Senso
INSERT INTO generalita_treni VALUES
  (101, 'R', 'FVR', 'ALn 663', ' 0 1 2 3 4 5 6 ', '', 0, '--', 60, 100, 100, 'B', 'L', 'S', '0', 1),
  (102, 'R', 'FVR', 'ALn 663', ' 0 1 2 3 4 5 6 ', '', 0, '--', 60, 100, 100, 'B', 'L', 'S', '0', 1),
  (103, 'IC', 'FVR', 'E.464 + 6 carrozze', ' 0 1 2 3 4 5 6 ', '', 0, '--', 250, 140, 140, 'C', 'L', 'S', '0', 1),
  (104, 'MRV', 'MercoRail', 'E.652 + 12 carri', ' 1 2 3 4 5 6 eF ', '', 0, '--', 240, 90, 90, 'A', 'L', 'S', '0', 1);

-- Numero, Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza,
-- Secondi_fermata, Recupero_ritardo, Binario, Operazioni
INSERT INTO circolazione VALUES
  (101, 'Alfa', NULL, 28800, NULL, 28800, 0, 0, '1', ''),
  (101, 'Borgo Minimo', 29400, 29460, 29400, 29460, 60, 30, '1', ''),
  (101, 'Beta', 30000, NULL, 30000, NULL, 0, 30, '1', ''),
  (102, 'Beta', NULL, 30600, NULL, 30600, 0, 0, '1', ''),
  (102, 'Borgo Minimo', 31140, 31200, 31140, 31200, 60, 30, '2', ''),
  (102, 'Alfa', 31800, NULL, 31800, NULL, 0, 30, '1', ''),
  (103, 'Alfa', NULL, 32400, NULL, 32400, 0, 0, '1', ''),
  (103, 'Borgo Minimo', 32820, 32820, 32820, 32820, 0, 20, '1', ''),
  (103, 'Beta', 33240, NULL, 33240, NULL, 0, 20, '1', ''),
  (104, 'Beta', NULL, 34200, NULL, 34200, 0, 0, '1', ''),
  (104, 'Borgo Minimo', 34800, 35100, 34800, 35100, 300, 30, '2', ''),
  (104, 'Alfa', 35700, NULL, 35700, NULL, 0, 30, '1', '');
