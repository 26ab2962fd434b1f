#pragma once
// The station telephone, outgoing side: the DM calls a recipient with one
// of its messages; the numbers the message needs are asked after "Invia",
// the message's order is carried out on the line database and the state
// tables, and the recipient's reply comes back through the incoming side.
// The window frmTelefonoOUT, the headless standard DM and the scripts of
// headless runs all send through this one class.

#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class Telephone;

class TelephoneOut {
public:
    static const QString kSelezionaDestinatario;  // recipient combo before a choice
    static const QString kSelezionaMessaggio;     // message combo before a choice
    static const QString kScritteModificate;      // a "CS" message not of the list
    static const QString kErroreInvio;            // first line of a failed send
    static const QString kUnSoloCdb;              // notice: the train stands on several circuits
    // The input boxes' prompts.
    static const QString kChiediTreno, kChiediPrimoTreno, kChiediSecondoTreno, kChiediStazione, kChiediMinuti;

    // Recipients, sorted; the messages of one, in list order (empty for an
    // unknown recipient).
    static QStringList destinatari();
    static QStringList messaggi(const QString& destinatario);
    // The prompts a message asks, in order (station first for "CS").
    static QStringList richieste(const QString& destinatario, const QString& messaggio);

    explicit TelephoneOut(Telephone& phone) : phone_(phone) {}

    struct Esito {
        bool eseguito = false;  // a message of the list was carried out
        bool chiudi = true;     // the window closes after the send
        QString errore;         // the message box shown (error icon), if any
        QString avviso;         // the notice shown, if any
        QString risposta;       // the reply delivered to the incoming side, if any
        int righe = 0;          // database rows changed
    };
    // The values asked for: nullopt asks the context's operator with input
    // boxes; a list gives them in order (a missing one counts as a
    // cancelled box). Errors are shown to the context's operator either way.
    Esito Invia(const QString& destinatario, const QString& messaggio,
                const std::optional<QStringList>& valori = std::nullopt);

private:
    Telephone& phone_;
};

}  // namespace orv
