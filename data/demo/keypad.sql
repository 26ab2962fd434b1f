-- Roccaverde, keypad variant: the same desk without its route buttons, so
-- the station is worked from the route keypad ("Tabulatore").
DELETE FROM banco WHERE Tipo = 'P';
