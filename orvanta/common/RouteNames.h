#pragma once
// Pieces of route names: the platform track in Roman numerals and the two
// digits of a line access ("III-03").

#include <QString>

namespace orv {

// The Roman numeral of a platform track (1..99), after the last matching
// platform suffix is taken off ("4A" -> "IV"); "" for anything else.
QString numeroRomano(const QString& binario);
// The track number a Roman numeral of a route name stands for ("IV" -> 4);
// 0 for anything else.
int numeroArabo(const QString& romano);
// Format(n, "00").
QString dueCifre(int n);

}  // namespace orv
