#pragma once
// Lists of trains kept as text, each entry preceded by "|": the trains
// excluded from route automation ("train") and the routes waiting for
// their train ("train@route").

#include <QString>
#include <QStringList>

namespace orv {

// The list without the entries of train t.
inline QString withoutTrain(const QString& list, const QString& t) {
    const QString train = t.trimmed();
    QString out;
    for (const QString& entry : list.split(QLatin1Char('|'))) {
        if (entry.isEmpty()) continue;
        if (entry.section(QLatin1Char('@'), 0, 0).trimmed() == train) continue;
        out += QLatin1Char('|') + entry;
    }
    return out;
}

}  // namespace orv
