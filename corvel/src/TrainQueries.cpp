// Where a train comes from and goes to, where it is, and which train is
// next due from a neighbouring station.
#include "corvel/cmdl1.h"

#include "RunOrder.h"

using corvel::detail::kRunOrder;
using corvel::detail::sameStation;
using corvel::detail::timeOf;

namespace corvel {

QString cmdl1::CorsaTreno(std::int32_t NumTreno) {
    // Origin and destination are the rows with exactly one planned time.
    const auto rs = DLLCN2().query(QStringLiteral("SELECT Stazione FROM circolazione WHERE Numero = ? "
                                                  "AND ((Orario_arrivo IS NULL) <> (Orario_partenza IS NULL))") +
                                       kRunOrder,
                                   {NumTreno});
    if (rs.empty()) return QString();
    // A run with only one end known is a broken timetable, not a run to
    // "Nord - " nowhere.
    if (rs.rowCount() < 2)
        throw orv::db::DbError(QStringLiteral("train %1 has only one end of its run in circolazione (%2)")
                                   .arg(NumTreno)
                                   .arg(rs.text(0, 0)));
    return rs.text(0, 0) + QStringLiteral(" - ") + rs.text(1, 0);
}

QString cmdl1::CorsaTreno(const QString& NumTreno) {
    const auto n = trainNumber(NumTreno);
    return n ? CorsaTreno(*n) : QString();
}

QString cmdl1::FermateSuccessive(std::int32_t NumTreno, const QString&) {
    const auto rs = DLLCN2().query(
        QStringLiteral("SELECT Stazione, Orario_arrivo, Orario_partenza FROM circolazione WHERE Numero = ?") +
            kRunOrder,
        {NumTreno});
    int r = 0;
    while (r < rs.rowCount() && !sameStation(rs.text(r, 0), Nome_PdS)) ++r;
    // "." means "no more stops": a train that never calls here has no stops
    // after here to list.
    if (r == rs.rowCount())
        throw orv::db::DbError(QStringLiteral("train %1 does not run through %2").arg(NumTreno).arg(Nome_PdS));
    QString out;
    // From the stop after this station: every stop, not the stations passed
    // through nor the destination.
    for (++r; r < rs.rowCount(); ++r) {
        const auto a = timeOf(rs.at(r, 1));
        const auto d = timeOf(rs.at(r, 2));
        if (a && d && *a != *d) out += rs.text(r, 0) + QLatin1Char(',');
    }
    return out + QLatin1Char('.');
}

QString cmdl1::RicavaPosizioneTreno(std::int32_t NumTreno, std::int32_t Tempo) {
    const auto rs = DLLCN2().query(
        QStringLiteral("SELECT Stazione, Effettivo_arrivo, Effettiva_partenza FROM circolazione WHERE Numero = ?") +
            kRunOrder,
        {NumTreno});
    if (rs.empty()) return QStringLiteral("|");
    QString reached;                // the last station reached (B)
    QString ahead = rs.text(0, 0);  // the next one (A)
    for (int r = 0; r < rs.rowCount(); ++r) {
        const auto arr = timeOf(rs.at(r, 1));
        if (arr && *arr > Tempo) {
            ahead = rs.text(r, 0);
            reached = r > 0 ? rs.text(r - 1, 0) : QString();
            break;
        }
        if (!arr) {
            ahead.clear();
            reached = rs.text(r, 0);
        } else {
            ahead = reached = rs.text(r, 0);
        }
    }
    return reached + QLatin1Char('|') + ahead;
}

QString cmdl1::RicavaPosizioneTreno(const QString& NumTreno, std::int32_t Tempo) {
    const auto n = trainNumber(NumTreno);
    return n ? RicavaPosizioneTreno(*n, Tempo) : QStringLiteral("|");
}

QString cmdl1::ProssimoArrivo(const QString& MioPdS, const QString& PdsAdiacente, std::int32_t Tempo,
                              std::int32_t TrenoPrecedente) {
    // A train comes from the neighbour when it leaves the neighbour before it
    // arrives here. The earliest such arrival after Tempo wins; equal times go
    // to the lower train number.
    const auto rs = DLLCN2().query(
        QStringLiteral("SELECT c.Numero, c.Effettivo_arrivo FROM circolazione c WHERE c.Stazione = ? "
                       "AND c.Effettivo_arrivo > ? AND c.Numero <> ? "
                       "AND (SELECT count(*) FROM circolazione d WHERE d.Stazione = ? AND d.Numero = c.Numero "
                       "AND d.Effettiva_partenza < c.Effettivo_arrivo) = 1 "
                       "ORDER BY c.Effettivo_arrivo, c.Numero LIMIT 1"),
        {MioPdS, Tempo, TrenoPrecedente, PdsAdiacente});
    if (rs.empty()) return QString::number(-static_cast<qint64>(Tempo)) + QStringLiteral("|0");
    return QString::number(rs.integer(0, 1) - Tempo) + QLatin1Char('|') + QString::number(rs.integer(0, 0));
}

}  // namespace corvel
