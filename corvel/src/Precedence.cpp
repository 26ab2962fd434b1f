// The line controller's advice on a crossing or an overtaking asked for by
// the operator.
#include "corvel/cmdl1.h"

#include "RunOrder.h"

using corvel::detail::sameStation;
using corvel::detail::timeOf;

namespace corvel {

namespace {

// A train's delays at a station: leaving it, and arriving at the next one.
struct SectionDelays {
    std::optional<qint64> departure;
    std::optional<qint64> nextArrival;
};

SectionDelays delaysAt(const orv::db::Connection& cn, std::int32_t train, const QString& station) {
    const auto rs =
        cn.query(QStringLiteral("SELECT Stazione, Effettivo_arrivo, Effettiva_partenza, Orario_arrivo, Orario_partenza "
                                "FROM circolazione WHERE Numero = ? "
                                "ORDER BY CASE WHEN Effettivo_arrivo IS NULL THEN 0 ELSE 1 END, Effettivo_arrivo"),
                 {train});
    SectionDelays out;
    int r = 0;
    while (r < rs.rowCount() && !sameStation(rs.text(r, 0), station)) ++r;
    if (r >= rs.rowCount()) return out;
    const auto ep = timeOf(rs.at(r, 2));
    const auto op = timeOf(rs.at(r, 4));
    if (ep && op) out.departure = *ep - *op;
    if (r + 1 < rs.rowCount()) {
        const auto ea = timeOf(rs.at(r + 1, 1));
        const auto oa = timeOf(rs.at(r + 1, 3));
        if (ea && oa) out.nextArrival = *ea - *oa;
    }
    return out;
}

}  // namespace

bool cmdl1::AnalisiPrecedenza(std::int32_t NumTreno1, std::int32_t NumTreno2, const QString& Stazione) {
    // a: how late the train that is to give way leaves Stazione.
    const SectionDelays first = delaysAt(DLLCN2(), NumTreno1, Stazione);
    if (!first.departure || *first.departure <= 0) return false;
    const qint64 a = *first.departure;
    // g: the delay the other train gains between Stazione and the next
    // station; unknown counts as none.
    const SectionDelays second = delaysAt(DLLCN2(), NumTreno2, Stazione);
    const qint64 g = second.departure && second.nextArrival ? *second.nextArrival - *second.departure : 0;
    if (g <= 0) return true;
    return g <= a;
}

}  // namespace corvel
