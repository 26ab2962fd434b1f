// The seen-arrivals and seen-departures lists, and the question built on
// them: has the station already seen this train arrive or leave?
#include "corvel/SeenLists.h"

#include "corvel/cmdl1.h"

#include <QStringList>

namespace corvel {

// Records a train in its event's text list, appending " 123", and in the matching set. Appending
// the same train twice repeats the number in the text but not in the set.
void SeenLists::append(Event e, std::int32_t train) {
    QString& t = e == Event::Arrival ? arrivals_ : departures_;
    t += QLatin1Char(' ') + QString::number(train);
    (e == Event::Arrival ? seenArriving_ : seenLeaving_).insert(train);
}

// Answers from the sets only, never from the text lists.
bool SeenLists::contains(Event e, std::int32_t train) const {
    const auto& s = e == Event::Arrival ? seenArriving_ : seenLeaving_;
    return s.count(train) > 0;
}

void SeenLists::reset() {
    arrivals_.clear();
    departures_.clear();
    seenArriving_.clear();
    seenLeaving_.clear();
    closed_.clear();
}

// Removes the train from both text lists, keeping the leading-space form or leaving an empty
// string. It also removes the train from both sets and from closed_.
void SeenLists::forget(std::int32_t train) {
    for (QString* t : {&arrivals_, &departures_}) {
        QStringList kept;
        for (const QString& n : t->split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (n.toLongLong() != train) kept << n;
        *t = kept.isEmpty() ? QString() : QLatin1Char(' ') + kept.join(QLatin1Char(' '));
    }
    seenArriving_.erase(train);
    seenLeaving_.erase(train);
    closed_.erase(train);
}

// Any Evento other than "Arrivo" or "Partenza" throws.
bool cmdl1::CercaListaTreni(std::int32_t NumTreno, const QString& Evento) {
    SeenLists::Event e;
    if (Evento == QLatin1String("Arrivo")) e = SeenLists::Event::Arrival;
    else if (Evento == QLatin1String("Partenza")) e = SeenLists::Event::Departure;
    else
        throw orv::db::DbError(
            QStringLiteral("no list of seen trains for the event '%1' (Arrivo or Partenza)").arg(Evento));
    if (seen_->contains(e, NumTreno)) return true;

    // An event due here before the session started counts as seen.
    const auto rs = DLLCN2().query(
        QStringLiteral(
            "SELECT Effettivo_arrivo, Effettiva_partenza FROM circolazione WHERE Numero = ? AND Stazione = ? "
            "AND (Effettivo_arrivo < ? OR Effettiva_partenza < ?) LIMIT 1"),
        {NumTreno, Nome_PdS, StartTime, StartTime});
    // True when the train has an actual arrival or departure here earlier than StartTime.
    return !rs.empty();
}

}  // namespace corvel
