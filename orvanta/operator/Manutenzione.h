#pragma once
// The maintenance of the station's field objects: how worn an object is
// (enti.Stato_manutenzione, 1 as new, 0 failed) and one intervention at a
// time by the maintenance crew. The intervention runs on the main window's
// tmrManutenzione (its tag holds the seconds left); when it ends the object
// is as new and the worker telephones the DM. The window frmManutenzione
// only shows the answers of this object and forwards its two buttons.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "db/Database.h"
#include "common/StationContext.h"

namespace orv {

class SimTimer;

struct ManutenzioneContext {
    const StationContext* station = nullptr;
    SimTimer* tmrManutenzione = nullptr;  // the main window's; its handler is set by Manutenzione
    std::function<int()> DurataGuasti;    // seconds, 1 to 7200
    // The worker's call when the intervention ends.
    std::function<void(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio)>
        RiceviComunicazione;
    // A problem met by the timer (the object could not be restored): notice and log.
    std::function<void(const QString&)> notice;
};

class Manutenzione {
public:
    static const QString kNessunEnte;  // no object with that kind and number
    static const QString kOperaio;     // who calls when the work is done

    explicit Manutenzione(ManutenzioneContext c);
    ~Manutenzione();
    Manutenzione(const Manutenzione&) = delete;
    Manutenzione& operator=(const Manutenzione&) = delete;

    // The kinds offered by the window, in list order, and the Tipo_ente
    // prefix each one selects (a text not in the list selects none).
    static const QStringList& tipi();
    static QString prefisso(const QString& tipo);

    // "Visualizza stato manutenzione" and "Effettua manutenzione": the
    // answer to show. An empty number does nothing (empty answer).
    QString VisualizzaStato(const QString& tipo, const QString& numero) const;
    QString EffettuaManutenzione(const QString& tipo, const QString& numero);
    // The same by the object's ID (the telephone and the script).
    QString EffettuaManutenzioneId(int id);

    // tmrManutenzione: one second less; at the end the object is as new.
    void tick();

    // The object as the desk names it, from its kind and number: "PL 1",
    // "cdb 12", "segnale basso 2"; a kind it does not know keeps its code.
    static QString nomeEnte(const QString& Tipo_ente, int Numero);
    // The length of an intervention in the answer: "circa 15 minuti",
    // "meno di 5 minuti", "meno di un minuto".
    static QString durata(int secondi);

    bool inCorso() const;
    int secondiRimasti() const;
    // The object under maintenance (or the last one): kept after the window
    // closes. Whole: IDs go up to 99999.
    std::int32_t EnteManutenzione = 0;

private:
    struct Found {
        bool ok = false;
        int id = 0;
        QString nome;  // "PL 1"
        QVariant stato;
        QString error;    // the query failed
        QString refused;  // the kind is not one of the list
    };
    Found trova(const QString& tipo, const QString& numero) const;
    QString launch(int id, const QString& nome);
    // "48 (PL 1)": the ID the station file gives and the name the DM knows.
    static QString ente(int id, const QString& nome);
    QString nomeManutenzione_;

    ManutenzioneContext c_;
};

}  // namespace orv
