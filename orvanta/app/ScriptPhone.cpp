/*
 * Carries out a script's phone line on the given telephone and returns a report text. "answer"
 * picks one of the waiting call's offered replies: by 1-based position when phoneAnswerIndex is
 * positive, otherwise by case-insensitive text. Every other verb places an outgoing call through
 * TelephoneOut.
 */
#include "app/ScriptPhone.h"

#include "app/Script.h"
#include "operator/Telephone.h"
#include "operator/TelephoneOut.h"

namespace orv {

QString runPhoneAction(Telephone* phone, const ScriptAction& a) {
    if (!phone) return QStringLiteral("telefono non disponibile");
    if (a.phoneVerb == QLatin1String("answer")) {
        if (!phone->occupato()) return QStringLiteral("nessuna chiamata in attesa");
        const QStringList list = phone->risposte();
        QString risposta;
        if (a.phoneAnswerIndex > 0) {
            if (a.phoneAnswerIndex > list.size())
                return QStringLiteral("la chiamata ha %1 risposte: risposta %2 non data")
                    .arg(list.size())
                    .arg(a.phoneAnswerIndex);
            risposta = list.at(a.phoneAnswerIndex - 1);
        } else {
            // The loop does not stop at a match, so with duplicate replies the last one wins. The
            // list's own spelling is what is sent.
            for (const QString& r : list)
                if (r.compare(a.phoneAnswer, Qt::CaseInsensitive) == 0) risposta = r;
            if (risposta.isEmpty())
                return QStringLiteral("risposta '%1' non prevista (%2): non data")
                    .arg(a.phoneAnswer, list.join(QStringLiteral(", ")));
        }
        // The caller is read before Invia, so the report names the call that was answered.
        const QString chiamante = phone->current()->Chiamante;
        phone->Invia(risposta);
        return QStringLiteral("risposto a %1: %2").arg(chiamante, risposta);
    }
    TelephoneOut out(*phone);
    const TelephoneOut::Esito e = out.Invia(a.recipient, a.message, a.values);
    // An error outranks a warning, and both outrank a call that was simply not carried out.
    if (!e.errore.isEmpty()) return QStringLiteral("errore: ") + e.errore;
    if (!e.avviso.isEmpty()) return QStringLiteral("avviso: ") + e.avviso;
    if (!e.eseguito) return QStringLiteral("non inviato");
    QString out2 = QStringLiteral("inviato");
    if (!e.risposta.isEmpty()) out2 += QStringLiteral(": risposta \"%1\"").arg(e.risposta);
    return out2;
}

}  // namespace orv
