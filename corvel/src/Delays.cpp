// Delays: moving a train's expected times, the cause codes that go with a
// kind of delay, and the short delay text of the train list.
#include "corvel/cmdl1.h"
#include "util/Random.h"
#include "util/Vb.h"

#include "RunOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>

using corvel::detail::minutesDown;
using corvel::detail::sameStation;
using corvel::detail::timeOf;

namespace corvel {

void cmdl1::shiftExpectedTimes(std::int32_t NumTreno, std::int16_t Secondi, std::int32_t Tempo,
                               const QString& exceptStation) {
    // Rows with both expected times not before Tempo move; so does the
    // destination (no departure), or a late train would still be expected
    // at its last station at the old time, before it has even left the one
    // before and the arrivals from the line would never find it. The origin
    // (no arrival) stays: a train is not late before it has started.
    QString sql = QStringLiteral(
        "UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + ?, "
        "Effettiva_partenza = CASE WHEN Effettiva_partenza IS NULL THEN NULL ELSE Effettiva_partenza + ? END "
        "WHERE Effettivo_arrivo >= ? AND (Effettiva_partenza >= ? OR Effettiva_partenza IS NULL) AND Numero = ?");
    orv::db::Params p{static_cast<int>(Secondi), static_cast<int>(Secondi), Tempo, Tempo, NumTreno};
    if (!exceptStation.isEmpty()) {
        sql += QStringLiteral(" AND Stazione <> ?");
        p.push_back(exceptStation);
    }
    DLLCN2().exec(sql, p);
}

void cmdl1::RitardaTreno(std::int32_t NumTreno, int Secondi, std::int32_t Tempo, const QString& CausaRitardo) {
    if (Secondi < std::numeric_limits<std::int16_t>::min() || Secondi > std::numeric_limits<std::int16_t>::max())
        throw orv::VbError(orv::VbError::Overflow,
                           QStringLiteral("Overflow: a delay of %1 s does not fit in 16 bits").arg(Secondi));
    shiftExpectedTimes(NumTreno, static_cast<std::int16_t>(Secondi), Tempo, QString());
    if (CausaRitardo.isEmpty()) return;
    // The first cause of a train stays.
    try {
        DLLCN2().exec(
            QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = ? WHERE Causa_ritardo = ? AND Numero = ?"),
            {CausaRitardo, QStringLiteral("--"), NumTreno});
    } catch (const std::exception&) {
    }
}

QString cmdl1::CausaRitardo(const QString& Motivazione) {
    static const char* const kGuasto[] = {"ES 01", "ES 03", "ES 04", "ES 05", "IA 10", "IS 10", "LP 10",
                                          "LG 10", "MR 01", "MR 02", "MR 03", "ML 01", "ML 02", "ML 03",
                                          "MM 03", "MV 01", "MV 02", "LD 10", "ML 08"};
    static const char* const kLieve[] = {"CF 01", "CL 01", "CL 02", "ES 05", "CP 10", "IS 10", "CS 01", "CS 02",
                                         "MR 01", "MR 02", "MR 03", "ML 01", "ML 02", "ML 03", "MM 03", "MV 01",
                                         "MV 02", "MF 01", "MF 02", "MF 03", "LD 10", "CS 99", "ML 08"};
    static const char* const kEventuale[] = {"CS 01", "CF 01", "CT 02", "II 02"};
    static const char* const kComune[] = {"CS 01", "CS 02", "CT 01", "II 01"};

    struct Table {
        const char* kind;
        const char* const* codes;
        int count;
    };
    static const Table kTables[] = {
        {"Guasto", kGuasto, 19},
        {"Ritardo Lieve", kLieve, 23},
        {"Ritardo Eventuale", kEventuale, 4},
        {"Ritardo Comune", kComune, 4},
    };
    const Table* t = nullptr;
    for (const Table& c : kTables)
        if (Motivazione == QLatin1String(c.kind)) t = &c;
    if (!t) return QString();

    Randomize();
    const double r = random_->next();
    int index = 0;
    if (t->codes == kGuasto) index = static_cast<int>(orv::vb::Int(r * 19.5));
    else if (t->codes == kLieve) index = static_cast<int>(orv::vb::Int(r * 24));
    else if (t->codes == kEventuale) index = static_cast<int>(orv::vb::Int((r * 20) * (r * 20)));
    else index = static_cast<int>(orv::vb::Int(r * 5));
    if (index < 0 || index >= t->count) return QStringLiteral("--");
    return QString::fromLatin1(t->codes[index]);
}

QString cmdl1::RicavaRitardo(std::int32_t NumTreno, std::int32_t Tempo, std::uint8_t Approssimazione) {
    const auto rs = DLLCN2().query(
        QStringLiteral(
            "SELECT c.Orario_arrivo, c.Orario_partenza, c.Effettivo_arrivo, c.Effettiva_partenza, "
            "g.Posizione1, c.Stazione FROM circolazione c INNER JOIN generalita_treni g ON c.Numero = g.Numero "
            "WHERE c.Numero = ? AND (c.Effettivo_arrivo <= ? OR c.Effettiva_partenza <= ?) "
            "ORDER BY CASE WHEN c.Orario_arrivo IS NULL THEN 0 ELSE 1 END, c.Orario_arrivo, c.Orario_partenza"),
        {NumTreno, Tempo, Tempo});
    if (rs.empty()) return QStringLiteral("--");

    // The delay of the last event that has happened, in whole minutes; at
    // this station an event counts only once it was seen, and a departure
    // overdue while the train stands here counts as that late already.
    qint64 d = 0;
    bool stop = false;
    bool overdue = false;
    const bool standing = rs.text(0, 4) == QStringLiteral("PdS|") + Nome_PdS;
    for (int r = 0; r < rs.rowCount() && !stop; ++r) {
        const bool here = sameStation(rs.text(r, 5), Nome_PdS);
        struct Side {
            int planned, expected;
            const char* event;
        };
        static const Side kSides[] = {{0, 2, "Arrivo"}, {1, 3, "Partenza"}};
        for (const Side& s : kSides) {
            const auto planned = timeOf(rs.at(r, s.planned));
            if (!planned) continue;
            if (here && !CercaListaTreni(NumTreno, QString::fromLatin1(s.event))) {
                // Not seen leaving yet: a train standing here past its
                // departure is late by at least the time gone since.
                if (standing && *planned <= Tempo) {
                    d = std::max(d, minutesDown(qint64(Tempo) - *planned));
                    overdue = true;
                }
                stop = true;
                break;
            }
            const auto expected = timeOf(rs.at(r, s.expected));
            if (*planned <= Tempo && expected) d = minutesDown(*expected - *planned);
        }
    }
    if (Approssimazione != 0)
        d = static_cast<qint64>(std::floor(static_cast<double>(d) / Approssimazione)) * Approssimazione;

    QString text;
    if (d > 0) text = QStringLiteral("+ ") + QString::number(d);
    else if (d == 0) text = QStringLiteral("  0");
    else text = QStringLiteral("- ") + QString::number(-d);

    // A train starting here is not known before it leaves, unless it
    // stands here past its departure: then it is known to be late.
    if (!overdue && RicavaInfoCircolazione(NumTreno, Tempo) == noInformationText()) return QStringLiteral("--");
    return text;
}

QString cmdl1::RicavaRitardo(const QString& NumTreno, std::int32_t Tempo, std::uint8_t Approssimazione) {
    const auto n = trainNumber(NumTreno);
    return n ? RicavaRitardo(*n, Tempo, Approssimazione) : QStringLiteral("--");
}

}  // namespace corvel
