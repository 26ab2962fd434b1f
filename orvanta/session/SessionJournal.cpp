/*
 * Stores desk entries, or hands each one to a sink when one is set. Stored entries have their four
 * text fields interned through a set, so equal strings share one copy.
 */
#include "session/SessionJournal.h"

#include <QStringList>

namespace orv {

QString SessionJournal::shared(const QString& text) {
    const auto it = texts_.constFind(text);
    if (it != texts_.constEnd()) return *it;
    texts_.insert(text);
    return text;
}

void SessionJournal::add(Entry e) {
    if (sink) {
        sink(e);
        return;
    }
    // Interning happens only for stored entries. QString copies share their data, so swapping in
    // the set's copy leaves equal texts pointing at one buffer.
    for (QString* t : {&e.tipo, &e.etichetta, &e.evento, &e.esito}) *t = shared(*t);
    entries_.push_back(std::move(e));
}

std::vector<SessionJournal::Entry> SessionJournal::withResult(const QString& prefix) const {
    std::vector<Entry> out;
    for (const Entry& e : entries_)
        if (e.esito.startsWith(prefix)) out.push_back(e);
    return out;
}

// Gives six tab-separated columns; the second holds id, tipo and numero separated by spaces, as in
// "12 P 4".
QString SessionJournal::line(const Entry& e) {
    return QStringList{QString::number(e.OraSimulazione),
                       QStringLiteral("%1 %2 %3").arg(e.id).arg(e.tipo).arg(e.numero),
                       e.etichetta,
                       QString::number(e.button),
                       e.evento,
                       e.esito}
        .join(QLatin1Char('\t'));
}

}  // namespace orv
