/*
 * Builds the M 53 station timetable for the current simulated day. ElaborazioneContenuti finds
 * midnight from the station's time, then queries every train with a planned or actual arrival or
 * departure at this station within that day. Each result becomes an M53Row holding its number, its
 * times and seven display cells that line up with headers() and widthsTwips().
 */
#include "operator/M53.h"

#include "corvel/cmdl1.h"
#include "util/Vb.h"

namespace orv {

const std::array<QString, M53::kColumns>& M53::headers() {
    static const std::array<QString, kColumns> h = {
        QStringLiteral("Treno"),         QStringLiteral("Classificazione"), QStringLiteral("Corsa"),
        QStringLiteral("Orario Arrivo"), QStringLiteral("Orario Partenza"), QStringLiteral("Binario"),
        QStringLiteral("Note")};
    return h;
}

const std::array<int, M53::kColumns>& M53::widthsTwips() {
    // One width per header, in the same order.
    static const std::array<int, kColumns> w = {720, 1425, 2310, 975, 1215, 600, 2055};
    return w;
}

void M53::ElaborazioneContenuti() {
    rows_.clear();
    lastError_.clear();
    try {
        corvel::cmdl1& lib = *c_.lib;
        const std::int32_t T = c_.station->now();
        const QTime t = lib.UnMkTime(T).time();
        // Midnight of the current day: e.g. at 14:30:15 the time minus 52215 seconds.
        const std::int32_t M = T - (t.hour() * 3600 + t.minute() * 60 + t.second());
        dayStart_ = M;
        const qint64 from = M, to = qint64(M) + 86400;
        // Both bounds exclusive: a train passing exactly at midnight belongs to no day.
        const auto rs = c_.station->lineDb->query(
            QStringLiteral(
                "SELECT c.Numero, g.Classificazione, g.\"IF\", c.Orario_arrivo, c.Orario_partenza, c.Binario, g.Note "
                "FROM generalita_treni g INNER JOIN circolazione c ON g.Numero = c.Numero WHERE c.Stazione = ? AND "
                "((c.Orario_arrivo < ? AND c.Orario_arrivo > ?) OR (c.Effettivo_arrivo < ? AND c.Effettivo_arrivo > ?) "
                "OR (c.Orario_partenza < ? AND c.Orario_partenza > ?) "
                "OR (c.Effettiva_partenza < ? AND c.Effettiva_partenza > ?)) "
                "ORDER BY CASE WHEN c.Orario_arrivo IS NULL THEN c.Orario_partenza ELSE c.Orario_arrivo END, c.Numero"),
            {c_.station->NomeStazione, to, from, to, from, to, from, to, from});
        // Null times become empty cells instead of formatting a time of zero.
        auto hm = [&lib](const QVariant& v) {
            return v.isNull() ? QString()
                              : vb::FormatDate(lib.UnMkTime(static_cast<std::int32_t>(v.toLongLong())),
                                               QStringLiteral("h:nn"));
        };
        rows_.reserve(static_cast<size_t>(rs.rowCount()));
        for (int i = 0; i < rs.rowCount(); ++i) {
            M53Row row;
            row.numero = static_cast<std::int32_t>(rs.integer(i, 0));
            // arrivo and partenza stay unset when their column is null.
            if (!rs.at(i, 3).isNull()) row.arrivo = static_cast<std::int32_t>(rs.integer(i, 3));
            if (!rs.at(i, 4).isNull()) row.partenza = static_cast<std::int32_t>(rs.integer(i, 4));
            row.cells = {QString::number(row.numero),
                         rs.text(i, 1) + QStringLiteral(" - ") + rs.text(i, 2),
                         lib.CorsaTreno(row.numero),
                         hm(rs.at(i, 3)),
                         hm(rs.at(i, 4)),
                         rs.text(i, 5),
                         rs.text(i, 6)};
            rows_.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        // Any failure drops the rows read so far and keeps only the message in lastError_.
        rows_.clear();
        lastError_ = QString::fromStdString(e.what());
    }
}

}  // namespace orv
