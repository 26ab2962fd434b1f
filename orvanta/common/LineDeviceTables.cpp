/*
 * Sizes the four per-access device tables to the number of line accesses and puts them at rest,
 * setting the Tbfs code from each access's direction flags; repeat calls find them sized and leave
 * them untouched.
 */
#include "common/LineDeviceTables.h"

namespace orv {

void ensureLineDeviceTables(Stati& s) {
    const int n = s.numeroAccessi();
    // Sized tables keep their live codes, because redim discards contents.
    if (s.StatoCsRC.ubound() == n && s.StatoTbfs.ubound() == n && s.AttesaFS.ubound() == n &&
        s.AttesaInversioneBAB.ubound() == n)
        return;
    s.StatoCsRC.redim(n, QStringLiteral("00C"));
    s.StatoTbfs.redim(n, QStringLiteral("00C"));
    s.AttesaFS.redim(n, 0);
    s.AttesaInversioneBAB.redim(n, 0);
    // Index 0 is unused. Both direction tables must reach index n, or Table throws.
    for (int k = 1; k <= n; ++k)
        if (s.SensoVersoLinea[k] && !s.SensoVersoStazione[k]) s.StatoTbfs[k] = QStringLiteral("01dx");
}

}  // namespace orv
