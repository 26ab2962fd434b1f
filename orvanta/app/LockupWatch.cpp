/*
 * Every kGiro seconds, reads the trains standing in the station from the line database and decides
 * whether circulation has stopped. step limits how often a look happens and swallows database
 * errors. look compares each train's Posizione2 with the last look and keeps when each failed
 * train was first seen. It restarts the stop clock whenever a train moves, no train waits at a
 * signal, or a recent failure excuses the wait. A stop of kFermo seconds is recorded once in
 * lockups_ and sent to the log, and inLockup_ keeps it from being repeated until the clock
 * restarts.
 */
#include "app/LockupWatch.h"

#include <QStringList>
#include <algorithm>

namespace orv {

void LockupWatch::step(std::int32_t now) {
    // A clock that went backwards (now below lastLook_) also forces a look, so the limit cannot
    // stall; lastLook_ 0 means no look yet.
    if (lastLook_ != 0 && now - lastLook_ < kGiro && now >= lastLook_) return;
    lastLook_ = now;
    try {
        look(now);
    } catch (const db::DbError&) {
        // Looked at again next time.
    }
}

void LockupWatch::look(std::int32_t now) {
    if (!ctx_.station->lineDb) return;
    const auto rows = ctx_.station->lineDb->query(
        QStringLiteral("SELECT Numero, Posizione2, Stato FROM generalita_treni WHERE Posizione1 = ? ORDER BY Numero"),
        {QStringLiteral("PdS|") + ctx_.station->NomeStazione});
    QHash<qlonglong, QString> positions;
    bool waiting = false;  // a train stands at a signal
    bool failed = false;   // a failed train stands here: the stop ends with its repair
    QHash<qlonglong, std::int32_t> failedSince;
    for (int r = 0; r < rows.rowCount(); ++r) {
        positions.insert(rows.integer(r, 0), rows.text(r, 1));
        const QString code = rows.text(r, 2).trimmed().section(QLatin1Char(' '), 0, 0);
        if (code == QLatin1String("10")) waiting = true;
        if (code.startsWith(QLatin1Char('3'))) {
            // The map is rebuilt at each look with only the trains failed now, so a train that
            // recovers and fails again starts a new count. E.g. first seen failed at 1000, it
            // stops excusing the wait at 8200, when 8200 − 1000 is no longer below 7200.
            const std::int32_t since = failedSince_.value(rows.integer(r, 0), now);
            failedSince.insert(rows.integer(r, 0), since);
            if (now - since < kRiparazioneMassima) failed = true;
        }
    }
    failedSince_ = failedSince;
    // A train that moved, came in or went: the station is working.
    bool moved = !seen_ || positions.size() != positions_.size();
    for (auto it = positions.cbegin(); !moved && it != positions.cend(); ++it)
        moved = positions_.value(it.key(), QStringLiteral("\n")) != it.value();
    positions_ = positions;
    seen_ = true;
    if (moved || !waiting || failed) {
        lastMove_ = now;
        inLockup_ = false;
        return;
    }
    // E.g. last move at 1000: the stop is reported at the first look from 4600 on, then not again
    // until the clock is restarted.
    if (inLockup_ || now - lastMove_ < kFermo) return;
    inLockup_ = true;

    auto text = [this](std::int32_t t) { return ctx_.timeText ? ctx_.timeText(t) : QString::number(t); };
    QJsonArray trains;
    QList<int> cdbs;
    QStringList described;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Only the first word of Posizione2 is read as the chain of held track circuits; zero and
        // non-numeric parts are skipped, and a circuit held by two trains appears once in cdbs.
        const QString chain = rows.text(r, 1).section(QLatin1Char(' '), 0, 0);
        QJsonArray held;
        for (const QString& c : chain.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = c.toInt(&ok);
            if (!ok || n == 0) continue;
            held.append(n);
            if (!cdbs.contains(n)) cdbs.append(n);
        }
        trains.append(QJsonObject{{QStringLiteral("numero"), rows.integer(r, 0)},
                                  {QStringLiteral("stato"), rows.text(r, 2)},
                                  {QStringLiteral("cdb"), held}});
        described << QStringLiteral("%1 (cdb %2, stato %3)").arg(rows.text(r, 0), chain, rows.text(r, 2));
    }
    std::sort(cdbs.begin(), cdbs.end());
    QJsonArray cdbArray;
    for (int c : cdbs) cdbArray.append(c);
    lockups_.append(QJsonObject{{QStringLiteral("fermo_dalle"), text(lastMove_)},
                                {QStringLiteral("rilevato"), text(now)},
                                {QStringLiteral("treni"), trains},
                                {QStringLiteral("cdb"), cdbArray}});
    if (ctx_.log)
        ctx_.log(QStringLiteral("Blocco della circolazione: nessun treno si muove dalle %1; treni fermi nel PdS: %2")
                     .arg(text(lastMove_), described.join(QStringLiteral(", "))));
}

}  // namespace orv
