#pragma once
// What the whole-day tests ask of a headless run's summary (the report's
// "riepilogo"): that the trains due in a stretch of the day came and went,
// ended their run here or were cancelled.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace orv::test {

// A train that is done with the station: passed, left, ended here, cancelled.
inline bool trainDone(const QString& esito) {
    return esito == QLatin1String("passato") || esito == QLatin1String("partito") ||
           esito == QLatin1String("arrivato") || esito == QLatin1String("soppresso");
}

// Every train of the summary whose time here ("HH:mm:ss") `due` picks is
// done; each one that is not is named with its outcome. Returns how many
// trains were picked.
inline int expectTrainsDone(const QJsonObject& summary, const std::function<bool(const QString& ora)>& due) {
    int picked = 0;
    for (const QJsonValue& v : summary.value(QStringLiteral("treni")).toArray()) {
        const QJsonObject t = v.toObject();
        const QString ora = t.value(QStringLiteral("ora")).toString();
        if (!due(ora)) continue;
        ++picked;
        EXPECT_TRUE(trainDone(t.value(QStringLiteral("esito")).toString()))
            << t.value(QStringLiteral("numero")).toInt() << " due " << ora.toStdString() << ": "
            << t.value(QStringLiteral("esito")).toString().toStdString();
    }
    return picked;
}

// A whole day from 04:00: every train due from then to midnight (those
// after midnight may still be on their way when the run ends).
inline void expectTheDayDone(const QJsonObject& summary) {
    expectTrainsDone(summary, [](const QString& ora) { return ora >= QLatin1String("04:00:00"); });
}

}  // namespace orv::test
