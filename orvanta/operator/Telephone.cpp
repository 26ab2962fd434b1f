#include "operator/Telephone.h"

#include "session/MainProgram.h"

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
