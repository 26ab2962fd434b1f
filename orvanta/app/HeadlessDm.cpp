/*
 * The automatic station operator of a headless run: it answers the waiting telephone calls and, at
 * intervals, scans the train list and the objects in need of maintenance as a DM would. step
 * drives the rest: answer logs each call and passes disturbances to disturbo, which keeps the sets
 * of accesses under works and of refusing neighbours that exitHeld reads. lookAtTrains asks for
 * rescue of trains failed long enough and gives hand-signal departures; lookAtObjects starts one
 * maintenance at a time. failedSince_ is shared by answer and lookAtTrains, and every action taken
 * goes through note into actions_.
 */
#include "app/HeadlessDm.h"

#include <QJsonObject>
#include <QRegularExpression>

#include "common/Stati.h"
#include "operator/Manutenzione.h"
#include "operator/Telephone.h"
#include "operator/TelephoneOut.h"
#include "session/TrafficCommands.h"

namespace orv {

// The time is left empty when the context has no timeText formatter.
void HeadlessDm::note(std::int32_t now, const QString& what, const QString& train) {
    actions_.append(QJsonObject{{QStringLiteral("ora"), ctx_.timeText ? ctx_.timeText(now) : QString()},
                                {QStringLiteral("azione"), what},
                                {QStringLiteral("treno"), train}});
}

void HeadlessDm::step(std::int32_t now) {
    answer(now);
    // A look happens on the first call, then once kGiroTreni seconds have passed, and again
    // whenever the clock reads earlier than the last look, so a clock set back does not stop the
    // looks.
    if (lastLook_ == 0 || now - lastLook_ >= kGiroTreni || now < lastLook_) {
        lastLook_ = now;
        lookAtTrains(now);
        lookAtObjects(now);
        // A second pass is needed because the calls placed during the look are answered only
        // through the telephone queue.
        answer(now);  // the controller's and the worker's replies
    }
}

// Every call is answered as it comes, through the telephone's own answers
// (the first of the list unless said below): a failure is noted for the
// request for help; a train stopped by the DM's order is told to wait and
// then given the order to move on; a driver at a signal is told to wait
// ten minutes: the routes are the automation's business.
void HeadlessDm::answer(std::int32_t now) {
    Telephone* phone = ctx_.telephone;
    if (!phone) return;
    // The telephone is given the station lazily, on the first answer, if its own context lacks
    // one.
    if (!phone->context().station) phone->context().station = ctx_.station;
    // At most 100 calls per pass, so a reply that does not clear the current call cannot loop
    // forever.
    for (int guard = 0; guard < 100 && phone->current(); ++guard) {
        const PhoneMessage m = *phone->current();
        const QStringList answers = Telephone::risposteDi(m.Tipo_messaggio);
        QString risposta = answers.value(0);
        // The caller's last word is read as the train number: for "PdM Treno 2417" n is 2417 and
        // ok is true.
        const QString last = m.Chiamante.section(QLatin1Char(' '), -1);
        bool ok = false;
        const qlonglong n = last.toLongLong(&ok);
        bool avanzamento = false;
        if (m.Tipo_messaggio == QLatin1String("Guasto") && m.Chiamante.startsWith(QLatin1String("PdM Treno "))) {
            // A failure reported by phone starts the rescue clock; an earlier start time is kept,
            // so later reports do not delay the rescue.
            if (ok && !failedSince_.contains(n)) failedSince_.insert(n, now);
        } else if (m.Tipo_messaggio == QLatin1String("Attesa nulla osta DM") &&
                   m.Chiamante.startsWith(QLatin1String("PdM "))) {
            // Only a numeric caller leads to the follow-up order, which is sent after the ordinary
            // reply.
            avanzamento = ok;
        } else if (m.Tipo_messaggio == QLatin1String("Attesa segnale")) {
            // The third answer of the list; it is empty when the list has fewer than three.
            risposta = answers.value(2);
        } else {
            disturbo(now, PhoneMessageView{m.Chiamante, m.Testo, m.Tipo_messaggio});
        }
        calls_.append(QJsonObject{{QStringLiteral("ora"), ctx_.timeText ? ctx_.timeText(now) : QString()},
                                  {QStringLiteral("chiamante"), m.Chiamante},
                                  {QStringLiteral("testo"), m.Testo},
                                  {QStringLiteral("tipo"), m.Tipo_messaggio},
                                  {QStringLiteral("risposta"), risposta}});
        // The reply goes out before the advance order, since that order is built from the same
        // telephone after the call is closed.
        phone->Invia(risposta);
        if (avanzamento) {
            TelephoneOut out(*phone);
            const auto esito =
                out.Invia(QStringLiteral("PdM Treno <Numero Treno>"), QStringLiteral("Ordine di avanzamento marcia"),
                          QStringList{QString::number(n)});
            // Only a sent order (at least one row) is noted.
            if (esito.righe > 0) note(now, QStringLiteral("Ordine di avanzamento marcia"), QString::number(n));
        }
    }
}

// The works office names the access by its number ("scudetto n° 2"); a
// neighbour refusing trains names itself ("CS Valderio") and holds every
// access towards it.
void HeadlessDm::disturbo(std::int32_t now, const PhoneMessageView& m) {
    // Static, so the pattern is compiled once; it matches the first access number in the text.
    static const QRegularExpression scudetto(QStringLiteral("scudetto n° (\\d+)"));
    if (m.Chiamante == QLatin1String("Dirigente Tronco Lavori")) {
        const auto match = scudetto.match(m.Testo);
        if (!match.hasMatch()) return;
        const int x = match.captured(1).toInt();
        if (m.Testo.startsWith(QLatin1String("Disporre fuori servizio"))) {
            lavori_.insert(x);
            note(now,
                 QStringLiteral("Binario di linea dell'accesso %1 fuori servizio per lavori: partenze trattenute")
                     .arg(x),
                 QString());
        } else if (m.Testo.startsWith(QLatin1String("Rimuovere fuori servizio"))) {
            lavori_.remove(x);
            note(now, QStringLiteral("Binario di linea dell'accesso %1 riattivato").arg(x), QString());
        }
        return;
    }
    // Neighbour names are kept lowercase so that exitHeld matches the station's adjacent names
    // without regard to case; texts other than the two below are ignored.
    if (m.Tipo_messaggio != QLatin1String("Inibizione invio treni") || !m.Chiamante.startsWith(QLatin1String("CS ")))
        return;
    const QString vicino = m.Chiamante.mid(3);
    if (m.Testo.startsWith(QLatin1String("Causa guasto tecnico divieto invio treni"))) {
        rifiutano_.insert(vicino.toLower());
        note(now, QStringLiteral("Divieto invio treni a %1: partenze trattenute").arg(vicino), QString());
    } else if (m.Testo == QLatin1String("Inviare liberamente treni.")) {
        rifiutano_.remove(vicino.toLower());
        note(now, QStringLiteral("Invio treni a %1 ripreso").arg(vicino), QString());
    }
}

// An exit is held when its line track is under works, its block is faulty, or the station beyond
// it refuses trains; an access with no adjacent station listed is held only for works.
bool HeadlessDm::exitHeld(int accesso) const {
    if (lavori_.contains(accesso)) return true;
    const Stati* s = ctx_.station->stati;
    if (!s || !s->AccessoPdsAdiacente.contains(accesso)) return false;
    if (s->BloccoGuasto.contains(accesso) && s->BloccoGuasto[accesso]) return true;
    return rifiutano_.contains(s->AccessoPdsAdiacente[accesso].toLower());
}

void HeadlessDm::lookAtObjects(std::int32_t now) {
    Manutenzione* m = ctx_.manutenzione ? ctx_.manutenzione() : nullptr;
    // Nothing is started while a maintenance is still running: one repair at a time.
    if (!m || m->inCorso() || !ctx_.station->stationDb) return;
    QVariant id;
    try {
        // Picks the most urgent object: the lowest numeric Stato_manutenzione at or below zero,
        // ties broken by the smaller ID.
        id = ctx_.station->stationDb->scalar(
            QStringLiteral("SELECT ID FROM enti WHERE typeof(Stato_manutenzione) IN ('integer', 'real') "
                           "AND Stato_manutenzione <= 0 ORDER BY Stato_manutenzione, ID LIMIT 1"));
    } catch (const db::DbError&) {
        return;
    }
    if (!id.isValid() || id.isNull()) return;
    const QString risposta = m->EffettuaManutenzioneId(id.toInt());
    // Counted only if the maintenance really started; a refusal leaves nothing in progress.
    if (!m->inCorso()) return;
    ++repairs_;
    note(now, QStringLiteral("Manutenzione ente %1: %2").arg(id.toInt()).arg(risposta), QString());
}

void HeadlessDm::lookAtTrains(std::int32_t now) {
    if (!ctx_.station->lineDb) return;
    // Train positions name this station as "PdS|" followed by its name.
    const QString here = QStringLiteral("PdS|") + ctx_.station->NomeStazione;
    db::Recordset rs;
    try {
        // Two kinds of train: those failed on the line (Stato "30") and those here whose state
        // begins with "12".
        rs = ctx_.station->lineDb->query(
            QStringLiteral("SELECT Numero, Posizione1, Posizione2, Stato FROM generalita_treni "
                           "WHERE Stato = ? OR (Posizione1 = ? AND Stato LIKE '12%')"),
            {QStringLiteral("30"), here});
    } catch (const db::DbError&) {
        return;
    }
    // Failures seen in this scan; entries of failedSince_ not seen here survive at least
    // kGiroTreni seconds, so a failure reported by phone but not yet in the list is not dropped at
    // once.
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
            // The rescue is asked once the train has been failed for kSoccorsoDopo seconds. The
            // entry is erased first, so a train still failed at a later look starts a fresh wait
            // and is asked for again.
            if (now - it.value() < kSoccorsoDopo) continue;
            failedSince_.erase(it);
            if (ctx_.telephone) {
                TelephoneOut out(*ctx_.telephone);
                const auto esito =
                    out.Invia(QStringLiteral("Dirigente Centrale"),
                              QStringLiteral("Richiesta soccorso per <Numero Treno>"), QStringList{QString::number(n)});
                if (esito.righe > 0) {
                    ++rescues_;
                    note(now, QStringLiteral("Richiesta soccorso per %1").arg(n), QString::number(n));
                }
            }
            continue;
        }
        // "12 g": on a "stazionamento DM" platform, waiting for the hand
        // signal; given once the departure signal is no longer at danger.
        const int g = stato.section(QLatin1Char(' '), 1, 1).toInt();
        if (!ctx_.station->stati || !ctx_.station->stati->AspettoSgn.contains(g)) continue;
        const QString a = ctx_.station->stati->AspettoSgn[g];
        if (a.isEmpty() || a == QLatin1String("R")) continue;
        // The first word of Posizione2, cut at '|', is read as the number of the track circuit the
        // train occupies.
        const QString head = rs.text(r, 2).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('|'), 0, 0);
        const QVariant id =
            ctx_.station->stationDb->scalar(QStringLiteral("SELECT ID FROM enti WHERE Tipo_ente LIKE ? AND Numero = ?"),
                                            {QStringLiteral("cdb%"), head.toInt()});
        if (!id.isValid() || id.isNull()) continue;
        // A positive result means the hand signal was given for that track circuit.
        if (ordinePalettaEnte(ctx_.station->stationDb, ctx_.station->lineDb, ctx_.station->NomeStazione, id.toInt(),
                              ctx_.AttesaSgn) > 0) {
            ++paddles_;
            note(now, QStringLiteral("Ordine di partenza (paletta)"), QString::number(n));
        }
    }
    // Repaired or rescued by somebody else: forgotten.
    for (auto it = failedSince_.begin(); it != failedSince_.end();)
        it = failedNow.contains(it.key()) || now - it.value() < kGiroTreni ? std::next(it) : failedSince_.erase(it);
}

}  // namespace orv
