// The sentence of the running enquiry: where the train started, how late it
// is and the last event of its run up to a given time.
#include "corvel/cmdl1.h"
#include "util/Vb.h"

#include "RunOrder.h"

using corvel::detail::kRunOrder;
using corvel::detail::minutesDown;
using corvel::detail::sameStation;
using corvel::detail::timeOf;

namespace corvel {

// Fixed sentence returned whenever the train or its progress cannot be told.
QString cmdl1::noInformationText() {
    return QStringLiteral("Nessuna informazione è disponibile riguardo al treno indicato.");
}

// Reads the train's rows that have an actual arrival or departure at or before Tempo, in running
// order. It then walks them, arrival before departure, and keeps the last event reached. The delay
// reported is that event's actual time minus its planned time.
QString cmdl1::RicavaInfoCircolazione(std::int32_t NumTreno, std::int32_t Tempo) {
    const auto train = DLLCN2().query(
        QStringLiteral("SELECT Classificazione, Posizione1 FROM generalita_treni WHERE Numero = ?"), {NumTreno});
    if (train.empty()) return noInformationText();

    // Columns: 0 station, 1 and 2 planned arrival and departure, 3 and 4 actual arrival and
    // departure.
    const auto rs = DLLCN2().query(
        QStringLiteral("SELECT Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza "
                       "FROM circolazione WHERE Numero = ? AND (Effettivo_arrivo <= ? OR Effettiva_partenza <= ?)") +
            kRunOrder,
        {NumTreno, Tempo, Tempo});
    if (rs.empty()) return noInformationText();

    // A train starting here is known only once it has left.
    if (!timeOf(rs.at(0, 1)) && sameStation(rs.text(0, 0), Nome_PdS) &&
        !CercaListaTreni(NumTreno, QStringLiteral("Partenza")))
        return noInformationText();

    const QString origin = rs.text(0, 0);
    // The run's date comes from the planned departure in the first row, or from its planned
    // arrival when the departure is missing.
    const auto start = timeOf(rs.at(0, 2)) ? timeOf(rs.at(0, 2)) : timeOf(rs.at(0, 1));
    const QString date =
        start ? orv::vb::FormatDate(UnMkTime(static_cast<std::int32_t>(*start)), QStringLiteral("d/mm/yyyy"))
              : QString();

    bool found = false;
    qint64 minutes = 0;
    QString time, state, place;
    bool stop = false;
    for (int r = 0; r < rs.rowCount() && !stop; ++r) {
        const QString station = rs.text(r, 0);
        const bool here = sameStation(station, Nome_PdS);
        struct Side {
            int planned, expected;
            const char* event;
            const char* words;
        };
        static const Side kSides[] = {
            {1, 3, "Arrivo", "arrivato nella stazione di "},
            {2, 4, "Partenza", "partito/transitato dalla stazione di "},
        };
        for (const Side& s : kSides) {
            const auto planned = timeOf(rs.at(r, s.planned));
            const auto expected = timeOf(rs.at(r, s.expected));
            if (!planned || !expected || *expected > Tempo) continue;
            // At this station, an event not yet in the seen lists ends the walk, so nothing from
            // here on is reported even when later rows have times.
            if (here && !CercaListaTreni(NumTreno, QString::fromLatin1(s.event))) {
                stop = true;
                break;
            }
            found = true;
            // Rounded down: 150 s late gives 2, and 30 s early gives -1.
            minutes = minutesDown(*expected - *planned);
            time = orv::vb::FormatDate(UnMkTime(static_cast<std::int32_t>(*expected)), QStringLiteral("h:nn"));
            state = QString::fromUtf8(s.words);
            place = station;
        }
    }
    if (!found) return noInformationText();

    return QStringLiteral("Il treno ") + train.text(0, 0) + QLatin1Char(' ') + QString::number(NumTreno) +
           QStringLiteral(", partito da ") + origin + QStringLiteral(" il giorno ") + date +
           QStringLiteral(", viaggia con ") + QString::number(minutes) +
           QStringLiteral(" minuti di ritardo. Il treno è ") + state + place + QStringLiteral(" alle ore ") + time +
           QLatin1Char('.');
}

// A number that trainNumber cannot read gives the no-information text.
QString cmdl1::RicavaInfoCircolazione(const QString& NumTreno, std::int32_t Tempo) {
    const auto n = trainNumber(NumTreno);
    return n ? RicavaInfoCircolazione(*n, Tempo) : noInformationText();
}

}  // namespace corvel
