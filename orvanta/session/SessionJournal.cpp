#include "session/SessionJournal.h"

#include <QStringList>

namespace orv {

std::vector<SessionJournal::Entry> SessionJournal::withResult(const QString& prefix) const {
    std::vector<Entry> out;
    for (const Entry& e : entries_)
        if (e.esito.startsWith(prefix)) out.push_back(e);
    return out;
}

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
