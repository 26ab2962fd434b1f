#include "operator/Telephone.h"

#include "session/MainProgram.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

Telephone::Telephone(MainProgram& main) {
    MainProgram* m = &main;
    outOfOrder = [m] { return !m->menus().enabled(QStringLiteral("mnuTelefono")); };
    ring = [m] {
        m->suonerie().SuonaTelefono();
        m->incomingCallWaiting();
    };
    notice = [m](const QString& t) { m->MostraAvviso(t, 10); };
}

void Telephone::RiceviComunicazione(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) {
    received_.push_back({Chiamante, Testo, Tipo_messaggio});
    deliver(received_.back());
}

void Telephone::deliver(const PhoneMessage& m) {
    if ((outOfOrder && outOfOrder()) || current_) {
        queue_.push_back(m);
        return;
    }
    current_ = m;
    if (ring) ring();
    if (notice) notice(QStringLiteral("Chiamata telefonica da %1").arg(m.Chiamante));
}

void Telephone::AccodaMessaggio(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) {
    queue_.push_back({Chiamante, Testo, Tipo_messaggio});
}

void Telephone::answered() {
    current_.reset();
    ProssimaComunicazione();
}

void Telephone::ProssimaComunicazione() {
    if (queue_.empty() || current_ || (outOfOrder && outOfOrder())) return;
    const PhoneMessage m = queue_.front();
    queue_.pop_front();
    deliver(m);
}

}  // namespace orv

namespace orv {

int richiestaSoccorso(const db::ConnectionPtr& line, Random& random, qlonglong numero) {
    if (!line) return 0;
    const int h = 600 + static_cast<int>(vb::Int(random.next() * 6600));
    try {
        db::Transaction tx(line);
        const int n = line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ? AND Stato = ?"),
                                 {QStringLiteral("31 %1").arg(h), numero, QStringLiteral("30")});
        tx.commit();
        return n;
    } catch (const db::DbError&) {
        return 0;
    }
}

int ordineAvanzamentoMarcia(const db::ConnectionPtr& line, const QString& NomeStazione, qlonglong numero) {
    if (!line) return 0;
    try {
        db::Transaction tx(line);
        const int n = line->exec(
            QStringLiteral("UPDATE generalita_treni SET Velocita = 10, Stato = '0' WHERE Numero = ? "
                           "AND (Stato LIKE '0%' OR Stato LIKE '15%') AND Posizione1 = ? AND Velocita = 0"),
            {numero, QStringLiteral("PdS|") + NomeStazione});
        tx.commit();
        return n;
    } catch (const db::DbError&) {
        return 0;
    }
}

QString richiestaSoccorsoRisposta(qlonglong numero) {
    return QStringLiteral("Attivazione soccorso per treno %1 in corso.").arg(numero);
}

}  // namespace orv
