#include "app/HeadlessDm.h"

#include <QJsonObject>

#include "common/Stati.h"
#include "operator/Telephone.h"
#include "panel/PanelCommands.h"

namespace orv {

void HeadlessDm::note(std::int32_t now, const QString& what, const QString& train) {
    actions_.append(QJsonObject{{QStringLiteral("ora"), ctx_.timeText ? ctx_.timeText(now) : QString()},
                                {QStringLiteral("azione"), what},
                                {QStringLiteral("treno"), train}});
}

void HeadlessDm::step(std::int32_t now) {
    answer(now);
    if (lastLook_ == 0 || now - lastLook_ >= kGiroTreni || now < lastLook_) {
        lastLook_ = now;
        lookAtTrains(now);
        answer(now);   // the controller's replies
    }
}

// Every call is answered as it comes: a failure is noted for the request
// for help, a train stopped by the DM's order gets the order to move on,
// the other calls (waits at a signal, information) are acknowledged: the
// routes are the automation's business.
void HeadlessDm::answer(std::int32_t now) {
    Telephone* phone = ctx_.telephone;
    if (!phone) return;
    for (int guard = 0; guard < 100 && phone->current(); ++guard) {
        const PhoneMessage m = *phone->current();
        QString risposta = QStringLiteral("inteso");
        if (m.Tipo_messaggio == QLatin1String("Guasto") && m.Chiamante.startsWith(QLatin1String("PdM Treno "))) {
            bool ok = false;
            const qlonglong n = m.Chiamante.mid(10).trimmed().toLongLong(&ok);
            if (ok && !failedSince_.contains(n)) failedSince_.insert(n, now);
            risposta = QStringLiteral("soccorso da richiedere");
        } else if (m.Tipo_messaggio == QLatin1String("Attesa nulla osta DM") &&
                   m.Chiamante.startsWith(QLatin1String("PdM "))) {
            bool ok = false;
            const qlonglong n = m.Chiamante.mid(4).trimmed().toLongLong(&ok);
            if (ok && ordineAvanzamentoMarcia(ctx_.line, ctx_.NomeStazione, n) > 0) {
                risposta = QStringLiteral("Ordine di avanzamento marcia");
                note(now, risposta, QString::number(n));
            }
        }
        calls_.append(QJsonObject{{QStringLiteral("ora"), ctx_.timeText ? ctx_.timeText(now) : QString()},
                                  {QStringLiteral("chiamante"), m.Chiamante},
                                  {QStringLiteral("testo"), m.Testo},
                                  {QStringLiteral("tipo"), m.Tipo_messaggio},
                                  {QStringLiteral("risposta"), risposta}});
        phone->answered();
    }
}

void HeadlessDm::lookAtTrains(std::int32_t now) {
    if (!ctx_.line) return;
    const QString here = QStringLiteral("PdS|") + ctx_.NomeStazione;
    db::Recordset rs;
    try {
        rs = ctx_.line->query(QStringLiteral("SELECT Numero, Posizione1, Posizione2, Stato FROM generalita_treni "
                                             "WHERE Stato = ? OR (Posizione1 = ? AND Stato LIKE ?)"),
                              {QStringLiteral("30"), here, QStringLiteral("12%")});
    } catch (const db::DbError&) {
        return;
    }
    QSet<qlonglong> failedNow;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const qlonglong n = rs.integer(r, 0);
        const QString stato = rs.text(r, 3).trimmed();
        if (stato == QLatin1String("30")) {
            // A failure on the line reaches nobody's telephone: the DM sees
            // it in the train list.
            failedNow.insert(n);
            auto it = failedSince_.find(n);
            if (it == failedSince_.end()) it = failedSince_.insert(n, now);
            if (now - it.value() < kSoccorsoDopo) continue;
            failedSince_.erase(it);
            if (ctx_.random && richiestaSoccorso(ctx_.line, *ctx_.random, n) > 0) {
                ++rescues_;
                note(now, QStringLiteral("Richiesta soccorso per %1").arg(n), QString::number(n));
                if (ctx_.telephone)
                    ctx_.telephone->RiceviComunicazione(QStringLiteral("Dirigente Centrale"), richiestaSoccorsoRisposta(n),
                                                        QStringLiteral("Ritardo"));
            }
            continue;
        }
        // "12 g": on a "stazionamento DM" platform, waiting for the hand
        // signal; given once the departure signal is no longer at danger.
        const int g = stato.section(QLatin1Char(' '), 1, 1).toInt();
        if (!ctx_.stati || !ctx_.stati->AspettoSgn.contains(g)) continue;
        const QString a = ctx_.stati->AspettoSgn[g];
        if (a.isEmpty() || a == QLatin1String("R")) continue;
        const QString head = rs.text(r, 2).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
        const QVariant id = ctx_.station->scalar(
            QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente LIKE ? AND Numero = ?"), {QStringLiteral("cdb%"), head.toInt()});
        if (!id.isValid() || id.isNull()) continue;
        if (ordinePaletta(ctx_.station, ctx_.line, id.toInt()) > 0) {
            ++paddles_;
            note(now, QStringLiteral("Ordine di partenza (paletta)"), QString::number(n));
        }
    }
    // Repaired or rescued by somebody else: forgotten.
    for (auto it = failedSince_.begin(); it != failedSince_.end();)
        it = failedNow.contains(it.key()) || now - it.value() < kGiroTreni ? std::next(it) : failedSince_.erase(it);
}

}  // namespace orv
