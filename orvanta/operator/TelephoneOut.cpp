/*
 * Builds the outgoing telephone: recipients, their messages and the values each message asks for,
 * and Invia, which runs one send. A Send object asks for its values in order, either from a
 * prepared list or from the operator, writes the line database and prepares a reply. Invia runs
 * the Send inside one line-database transaction. Errors, refusals and stay-open notices are thrown
 * as small structs and turned into the returned Esito. Only after a successful send does Invia run
 * afterCommit for the in-memory state tables and pass the reply to the incoming Telephone as a new
 * call.
 */
#include "operator/TelephoneOut.h"

#include <algorithm>
#include <limits>

#include "corvel/LineSection.h"
#include "corvel/cmdl1.h"
#include "common/Stati.h"
#include "operator/Telephone.h"
#include "util/Operator.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

const QString TelephoneOut::kSelezionaDestinatario = QStringLiteral("Selezionare destinatario comunicazione");
const QString TelephoneOut::kSelezionaMessaggio = QStringLiteral("Selezionare messaggio da inviare");
const QString TelephoneOut::kScritteModificate = QStringLiteral(
    "Le scritte dei menu a tendina non vanno modificate, per poter inviare un messaggio. I parametri presenti tra i "
    "simboli < e > vengono richiesti dopo aver premuto il pulsante Invia.");
const QString TelephoneOut::kErroreInvio = QStringLiteral(
    "Errore nella procedura di invio della comunicazione. Probabilmente è stato inserito un dato non corretto.");
const QString TelephoneOut::kUnSoloCdb =
    QStringLiteral("Per modificare il senso di marcia è necessario che il treno sia fermo su un solo cdb.");
const QString TelephoneOut::kChiediTreno = QStringLiteral("Indicare numero treno:");
const QString TelephoneOut::kChiediPrimoTreno =
    QStringLiteral("Indicare numero treno da incrociare/che deve dare precedenza:");
const QString TelephoneOut::kChiediSecondoTreno =
    QStringLiteral("Indicare numero treno che viene incrociato/che riceve precedenza:");
const QString TelephoneOut::kChiediStazione = QStringLiteral("Indicare stazione destinataria messaggio:");
const QString TelephoneOut::kChiediMinuti = QStringLiteral("Indicare durata in minuti dell'inibizione:");

namespace {

// Recipient and message texts are compared exactly with the combo texts. The parts between < and >
// are asked for after Invia, so edited text matches nothing.
const QString kCS = QStringLiteral("CS <Nome Stazione>");
const QString kCT = QStringLiteral("CT Treno <Numero Treno>");
const QString kDC = QStringLiteral("Dirigente Centrale");
const QString kDCM = QStringLiteral("Dirigente Coordinatore Movimento");
// The same caller text that Manutenzione uses for its completion message.
const QString kOperaio = QStringLiteral("Operaio Manutenzione impianto");
const QString kPdM = QStringLiteral("PdM Treno <Numero Treno>");

const QString kInibizione = QStringLiteral("Inibizione invio treni verso questo PdS per <Minuti durata>");
const QString kBT = QStringLiteral("Blocco Telefonico: Richiesta consenso invio treno <Numero Treno>");
const QString kRitenzione =
    QStringLiteral("Richiesta ritenzione <Numero primo Treno> per incrociare <Numero secondo Treno>");
const QString kSuccessione = QStringLiteral("Successione: <Numero primo Treno> precede <Numero secondo Treno>");
const QString kDeviazione = QStringLiteral("Deviazione: <Numero Treno> oggi deviato");
const QString kCTRitardo = QStringLiteral("Richiesta ritardo treno");
const QString kCTSollecito = QStringLiteral("Sollecitazione partenza treno");
const QString kDCRitardo = QStringLiteral("Richiesta ritardo treno <Numero Treno>");
const QString kDCIncrocio =
    QStringLiteral("Richiesta incrocio/precedenza treno <Numero primo Treno> con <Numero secondo Treno>");
const QString kDCSoccorso = QStringLiteral("Richiesta soccorso per <Numero Treno>");
const QString kNessuno = QStringLiteral("--");
const QString kRiscaldamento = QStringLiteral("Richiesta accensione riscaldamento aghi deviatoi");
const QString kRiparazione = QStringLiteral("Richiesta riparazione ente");
const QString kAvanzamento = QStringLiteral("Ordine di avanzamento marcia");
const QString kArresto = QStringLiteral("Ordine di arresto immediato marcia");
const QString kInversione = QStringLiteral("Ordine di inversione senso di marcia");

const QString kInformazione = QStringLiteral("Informazione");
const QString kRitardo = QStringLiteral("Ritardo");

// A failure of the send: the error box with its number and description.
struct SendError {
    // The number and description both appear in the error box after kErroreInvio.
    int numero;
    QString descrizione;
};
// Bad input refused with a message of its own; nothing was done.
struct Refusal {
    QString testo;
};
// The send ends with a notice and the window stays open.
struct StaysOpen {
    QString avviso;
};

SendError typeMismatch() { return {VbError::TypeMismatch, QStringLiteral("Tipo non corrispondente")}; }

QStringList words(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// One send: values asked in order, database work, the reply.
class Send {
public:
    // valori_ is a reference to Invia's argument; the Send lives only inside that call.
    Send(Telephone& phone, const std::optional<QStringList>& valori)
        : phone_(phone), c_(phone.context()), valori_(valori) {}

    TelephoneOut::Esito esito;
    std::optional<PhoneMessage> reply;
    // Invia runs this only after the commit and only when there is no error, so a failed send
    // leaves RiscaldamentoAghi and TrenoViaLiberaBT untouched.
    std::function<void()> afterCommit;  // state-table changes, once the databases are written

    // Prepared values are used in order, one for each prompt, and the prompt text is ignored. When
    // they run out, or when there are no values and no operator, the result is nullopt: askNumber
    // then throws a type mismatch and askStation a refusal.
    std::optional<QString> ask(const QString& prompt) {
        if (valori_) {
            if (next_ < valori_->size()) return valori_->at(next_++);
            return std::nullopt;
        }
        if (c_.op) return c_.op->inputText(prompt, kProductName);
        return std::nullopt;
    }
    std::int32_t askNumber(const QString& prompt) {
        const auto v = ask(prompt);
        const auto n = v ? corvel::cmdl1::trainNumber(*v) : std::nullopt;
        // A missing answer, or one from which trainNumber gives no number, becomes
        // VbError::TypeMismatch.
        if (!n) throw typeMismatch();
        return *n;
    }
    // A train number that names a train of the line.
    std::int32_t askTrain(const QString& prompt) {
        const std::int32_t n = askNumber(prompt);
        // The number must name a row of generalita_treni; otherwise the send is refused with
        // nothing written.
        if (!line().scalar(QStringLiteral("SELECT Numero FROM generalita_treni WHERE Numero = ?"), {n}).isValid())
            throw Refusal{QStringLiteral("Operazione annullata. Non esiste treno con numero %1.").arg(n)};
        return n;
    }
    // A neighbouring station: the other end of one of the station's line
    // accesses (or, without state tables, of one of its line sections).
    QString askStation() {
        const auto v = ask(TelephoneOut::kChiediStazione);
        const QString typed = v ? v->trimmed() : QString();
        if (typed.isEmpty())
            throw Refusal{
                QStringLiteral("Operazione annullata. Non è stata indicata la stazione destinataria del messaggio.")};
        QStringList neighbours;
        // With state tables, the neighbours are AccessoPdsAdiacente for accesses 1 to
        // numeroAccessi. Without them, the neighbours come from the line sections of the station.
        if (c_.open().stati) {
            for (int a = 1; a <= c_.open().stati->numeroAccessi(); ++a)
                neighbours << c_.open().stati->AccessoPdsAdiacente[a];
        } else {
            for (const corvel::LineSection& sec : corvel::LineSection::allOf(line(), c_.open().NomeStazione))
                neighbours << sec.neighbour();
        }
        // The match is case-insensitive, and the stored spelling is returned, so the reply's "CS
        // <station>" uses the name as the line knows it.
        for (const QString& n : neighbours)
            if (!n.isEmpty() && n.compare(typed, Qt::CaseInsensitive) == 0) return n;
        throw Refusal{QStringLiteral("Operazione annullata. La stazione %1 non è adiacente a %2.")
                          .arg(typed, c_.open().NomeStazione)};
    }

    const db::Connection& line() const {
        // Error 91 for a missing line database or library ends the send through the error box.
        if (!c_.open().lineDb) throw SendError{91, QStringLiteral("Database della linea non aperto")};
        return *c_.open().lineDb;
    }
    corvel::cmdl1& lib() const {
        if (!c_.lib) throw SendError{91, QStringLiteral("Servizi della stazione non disponibili")};
        return *c_.lib;
    }
    std::int32_t ora() const { return c_.open().now(); }
    QString qui() const { return QStringLiteral("PdS|") + c_.open().NomeStazione; }
    void rispondi(const QString& chi, const QString& testo, const QString& tipo) {
        reply = PhoneMessage{chi, testo, tipo};
    }
    // Every write through here adds its changed rows to esito.righe.
    int exec(const QString& sql, const db::Params& p) {
        const int n = line().exec(sql, p);
        esito.righe += n;
        return n;
    }

    void dirigenteCentrale(const QString& m);
    void ct(const QString& m);
    void pdm(const QString& m);
    void operaio(const QString& m);
    void cs(const QString& m);

private:
    void inibizione(const QString& s);
    void bloccoTelefonico(const QString& s);
    void ritenzione(const QString& s);

    Telephone& phone_;
    TelephoneContext& c_;
    const std::optional<QStringList>& valori_;
    qsizetype next_ = 0;
};

void Send::dirigenteCentrale(const QString& m) {
    if (m == kDCRitardo) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        const QString d = lib().RicavaRitardo(n, ora(), 0);
        // The reply is only stored here; Invia delivers it after the commit.
        rispondi(kDC, QStringLiteral("Treno %1 viaggia con %2.").arg(n).arg(d), kRitardo);
    } else if (m == kDCIncrocio) {
        const std::int32_t a = askTrain(TelephoneOut::kChiediPrimoTreno);
        const std::int32_t b = askTrain(TelephoneOut::kChiediSecondoTreno);
        // The recommendation is worked out at this station, and its result picks one of the two
        // texts.
        const bool r = lib().AnalisiPrecedenza(a, b, c_.open().NomeStazione);
        rispondi(kDC,
                 r ? QStringLiteral("A prescindere dalla classificazione dei treni, si consiglia di effettuare "
                                    "incrocio/precedenza indicato")
                   : QStringLiteral("A prescindere dalla classificazione dei treni, non è consigliablie effettuare "
                                    "incrocio/precedenza indicato"),
                 QStringLiteral("Incrocio/precedenza"));
    } else if (m == kDCSoccorso) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        // The random source is checked before richiestaSoccorso. That function returns 0 on a
        // database error, so the help reply is given even then.
        if (!c_.open().random) throw SendError{91, QStringLiteral("Generatore di numeri casuali non disponibile")};
        esito.righe += richiestaSoccorso(c_.open().lineDb, *c_.open().random, n);
        rispondi(kDC, richiestaSoccorsoRisposta(n), kRitardo);
    } else {
        return;
    }
    esito.eseguito = true;
}

void Send::ct(const QString& m) {
    if (m == kCTRitardo) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        const QString d = lib().RicavaRitardo(n, ora(), 0);
        rispondi(QStringLiteral("CT %1").arg(n), QStringLiteral("Viaggiamo con %1 minuti.").arg(d), kRitardo);
    } else if (m == kCTSollecito) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        const auto rs =
            line().query(QStringLiteral("SELECT Stato, Posizione1 FROM generalita_treni WHERE Numero = ?"), {n});
        // Only a train standing at this station is urged; otherwise the send still succeeds but
        // changes nothing.
        if (!rs.empty() && rs.text(0, 1) == qui()) {
            QStringList w = words(rs.text(0, 0));
            const QString code = w.value(0);
            if ((code == QLatin1String("20") || code == QLatin1String("21")) && w.size() >= 2) {
                bool ok = false;
                const qlonglong left = w.at(1).toLongLong(&ok);
                if (!ok) throw typeMismatch();
                // A quarter of the dwell, or half of the preparation, is saved.
                const double part = code == QLatin1String("20") ? 4.0 : 2.0;
                // For example, left = 100 with code "20" gives 100 - Int(25) = 75, and with "21"
                // gives 50. With left = 7 and "20", the result is 7 - Int(1.75) = 6.
                w[1] = QString::number(left - static_cast<qlonglong>(vb::Int(static_cast<double>(left) / part)));
                // mid(0, 3) keeps at most the first three words of the state.
                exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"),
                     {w.mid(0, 3).join(' '), n});
            }
        }
    } else {
        return;
    }
    esito.eseguito = true;
}

void Send::pdm(const QString& m) {
    if (m == kAvanzamento) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        // Delegates to ordineAvanzamentoMarcia, which commits its own statements; its changed rows
        // are added here.
        esito.righe +=
            ordineAvanzamentoMarcia(c_.open().lineDb, c_.open().NomeStazione, n, c_.AttesaSgn ? c_.AttesaSgn() : 0);
    } else if (m == kArresto) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        const int attesa = c_.AttesaSgn ? c_.AttesaSgn() : 0;
        // Only a train at this station whose state begins with 0 is stopped, with state "15
        // <patience>".
        exec(QStringLiteral("UPDATE generalita_treni SET Velocita = 0, Stato = ? WHERE Numero = ? AND Stato LIKE '0%' "
                            "AND Posizione1 = ?"),
             {QStringLiteral("15 %1").arg(attesa), n, qui()});
    } else if (m == kInversione) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
        const auto t =
            line().query(QStringLiteral("SELECT Senso, Posizione2 FROM generalita_treni WHERE Numero = ?"), {n});
        // The first word of Posizione2 must be a single whole cdb number. Otherwise, or without a
        // station file or a matching cdb row, ends stays empty and the send ends with kUnSoloCdb.
        const bool senso = t.yes(0, 0);
        const QString c = t.text(0, 1).section(QLatin1Char(' '), 0, 0);
        bool single = false;
        const int cdb = c.toInt(&single);
        db::Recordset ends;
        if (single && c_.open().stationDb)
            ends = c_.open().stationDb->query(QStringLiteral("SELECT CDB_precedente, CDB_successivo FROM enti "
                                                             "WHERE Tipo_ente LIKE 'cdb%' AND Numero = ?"),
                                              {cdb});
        if (ends.empty()) throw StaysOpen{TelephoneOut::kUnSoloCdb};
        // The direction picks the neighbouring cdb. For example, x "14" and cdb 15 look for a
        // signal whose Tipo_CDB is "14 15".
        const QString x = senso ? ends.text(0, 0) : ends.text(0, 1);
        // stationDb is known to be set here, because ends could not be non-empty without it.
        const QVariant g = c_.open().stationDb->scalar(
            QStringLiteral("SELECT Numero FROM enti WHERE (Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR "
                           "Tipo_ente LIKE 'sgn3%') AND Tipo_CDB = ?"),
            {x + QLatin1Char(' ') + QString::number(cdb)});
        if (!g.isValid()) throw SendError{3021, QStringLiteral("Nessun segnale tra i cdb %1 e %2").arg(x).arg(cdb)};
        // Senso is flipped and the state becomes "20 1 <signal number>", but only for a stopped
        // train at this station whose state is not "0".
        exec(QStringLiteral("UPDATE generalita_treni SET Senso = ?, Stato = ? WHERE Numero = ? AND Stato <> '0' "
                            "AND Posizione1 = ? AND Velocita = 0"),
             {senso ? 0 : 1, QStringLiteral("20 1 %1").arg(g.toString()), n, qui()});
    } else {
        return;
    }
    esito.eseguito = true;
}

void Send::operaio(const QString& m) {
    if (m == kRiscaldamento) {
        if (phone_.RiscaldamentoAghi) {
            rispondi(kOperaio, QStringLiteral("Sistema riscaldamento aghi deviatoi già in funzione."), kInformazione);
        } else {
            // The lambda captures this; it runs inside Invia while the Send still exists.
            afterCommit = [this] { phone_.RiscaldamentoAghi = true; };
            rispondi(kOperaio, QStringLiteral("Sistema riscaldamento aghi deviatoi attivato."), kInformazione);
        }
    } else if (m == kRiparazione) {
        // The maintenance window opens only after success, and no reply message is sent.
        afterCommit = [this] {
            if (c_.mostraManutenzione) c_.mostraManutenzione();
        };
    } else {
        return;
    }
    esito.eseguito = true;
}

void Send::cs(const QString& m) {
    // A message text that is not exactly one of this recipient's texts sets the error without
    // asking anything, so eseguito stays false.
    if (!TelephoneOut::messaggi(kCS).contains(m)) {
        esito.errore = TelephoneOut::kScritteModificate;
        return;
    }
    // The station is asked first for every message to a station, matching the order of richieste.
    const QString s = askStation();
    if (m == kInibizione) {
        inibizione(s);
    } else if (m == kBT) {
        bloccoTelefonico(s);
    } else if (m == kRitenzione) {
        ritenzione(s);
    } else if (m == kSuccessione) {
        // Successione and Deviazione only reply; they write nothing.
        const std::int32_t a = askTrain(TelephoneOut::kChiediPrimoTreno);
        const std::int32_t b = askTrain(TelephoneOut::kChiediSecondoTreno);
        rispondi(QStringLiteral("CS ") + s,
                 QStringLiteral("Intesa successione: treno %1 segue treno %2.").arg(a).arg(b), kInformazione);
    } else if (m == kDeviazione) {
        const std::int32_t n = askTrain(TelephoneOut::kChiediPrimoTreno);
        rispondi(QStringLiteral("CS ") + s, QStringLiteral("Inteso deviato oggi treno %1.").arg(n), kInformazione);
    }
    esito.eseguito = true;
}

// The trains that S sends here after now leave S M minutes later, and the
// rest of their run comes M minutes later: their rows at S with a departure
// still to come, in the order of their scheduled arrival, whose next stop is
// this station. (Moving only the arrival here would leave such a train
// expected to leave before it arrives, and ahead of itself at the stations
// after: the arrivals would then take it for a train coming from the other
// side.)
void Send::inibizione(const QString& s) {
    // The minutes must be 1 to 1440; for example, 15 minutes give a shift of 900 s.
    const std::int32_t m = askNumber(TelephoneOut::kChiediMinuti);
    if (m <= 0 || m > 1440)
        throw Refusal{
            QStringLiteral("Operazione annullata. La durata dell'inibizione va indicata in minuti, da 1 a 1440.")};
    const qint64 shift = 60LL * m;
    // These are the trains with a row at s whose departure from s is still to come.
    const auto rows = line().query(QStringLiteral("SELECT Numero FROM circolazione WHERE Stazione = ? AND "
                                                  "Effettiva_partenza > ? ORDER BY Orario_arrivo, Numero"),
                                   {s, ora()});
    for (int r = 0; r < rows.rowCount(); ++r) {
        const qlonglong n = rows.integer(r, 0);
        // The run is ordered with the row without an arrival (its origin) first, then by arrival
        // and departure.
        const auto run =
            line().query(QStringLiteral("SELECT Stazione FROM circolazione WHERE Numero = ? ORDER BY "
                                        "CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo, "
                                        "Orario_partenza"),
                         {n});
        int at = 0;
        while (at < run.rowCount() && run.text(at, 0).compare(s, Qt::CaseInsensitive) != 0) ++at;
        // A train is skipped unless its stop after s is this station; an s not found also skips
        // it.
        if (at + 1 >= run.rowCount() || run.text(at + 1, 0).compare(c_.open().NomeStazione, Qt::CaseInsensitive) != 0)
            continue;
        // For example, a shift of 900 moves a departure from s of 36000 to 36900, and every later
        // row moves both arrival and departure by 900.
        exec(QStringLiteral("UPDATE circolazione SET Effettiva_partenza = Effettiva_partenza + ? WHERE Numero = ? AND "
                            "Stazione = ?"),
             {shift, n, run.text(at, 0)});
        for (int next = at + 1; next < run.rowCount(); ++next)
            exec(QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + ?, "
                                "Effettiva_partenza = Effettiva_partenza + ? WHERE Numero = ? AND Stazione = ?"),
                 {shift, shift, n, run.text(next, 0)});
    }
    rispondi(QStringLiteral("CS ") + s,
             QStringLiteral("Intesa inibizione immissione treni in linea per %1 minuti.").arg(m), kInformazione);
}

void Send::bloccoTelefonico(const QString& s) {
    const std::int32_t n = askTrain(TelephoneOut::kChiediTreno);
    int access = 0;
    // The first access with telephone block on whose neighbour is s is chosen; 0 means none.
    if (Stati* st = c_.open().stati)
        for (int a = 1; a <= st->numeroAccessi() && access == 0; ++a)
            if (st->BloccoTelefonico.contains(a) && st->TrenoViaLiberaBT.contains(a) && st->BloccoTelefonico[a] &&
                st->AccessoPdsAdiacente[a].compare(s, Qt::CaseInsensitive) == 0)
                access = a;
    bool consenso = false;
    if (access > 0) {
        // Line clear only once the train cleared last has left the section.
        const QString p = lib().RicavaPosizioneTreno(c_.open().stati->TrenoViaLiberaBT[access], ora());
        consenso = p.compare(s + QLatin1Char('|') + c_.open().NomeStazione, Qt::CaseInsensitive) != 0 &&
                   p.compare(c_.open().NomeStazione + QLatin1Char('|') + s, Qt::CaseInsensitive) != 0;
    }
    if (consenso) {
        Stati* st = c_.open().stati;
        // The state-table pointer and the access are copied, and the clearance is recorded only
        // after the commit.
        afterCommit = [st, access, n] { st->TrenoViaLiberaBT[access] = n; };
        rispondi(QStringLiteral("CS ") + s, QStringLiteral("Via libera treno %1").arg(n), kInformazione);
    } else {
        rispondi(QStringLiteral("CS ") + s, QStringLiteral("Rifiuto consenso invio treno %1").arg(n), kInformazione);
    }
}

void Send::ritenzione(const QString& s) {
    const std::int32_t a = askTrain(TelephoneOut::kChiediPrimoTreno);
    const std::int32_t b = askTrain(TelephoneOut::kChiediSecondoTreno);
    // When the analysis refuses, the reply is given without any write.
    if (!lib().AnalisiPrecedenza(a, b, s)) {
        rispondi(QStringLiteral("CS ") + s,
                 QStringLiteral("Rifiuto incrocio/precedenza treno %1 con treno %2.").arg(a).arg(b), kInformazione);
        return;
    }
    auto departure = [&](std::int32_t n) {
        const QVariant v = line().scalar(
            QStringLiteral("SELECT Effettiva_partenza FROM circolazione WHERE Stazione = ? AND Numero = ?"), {s, n});
        // A missing or NULL departure of either train ends the send with error 94.
        if (!v.isValid() || v.isNull())
            throw SendError{94, QStringLiteral("Il treno %1 non ha partenza da %2").arg(n).arg(s)};
        return v.toLongLong();
    };
    const qint64 pb = departure(b);
    const qint64 pa = departure(a);
    // Train a now leaves 120 s after b. For example, pb = 36000 and pa = 35700 give secondi = 420
    // and a new departure of 36120. A result outside −32768 to 32767 is an overflow.
    const qint64 secondi = pb + 120 - pa;
    if (secondi < std::numeric_limits<std::int16_t>::min() || secondi > std::numeric_limits<std::int16_t>::max())
        throw SendError{VbError::Overflow, QStringLiteral("Overflow")};
    exec(QStringLiteral("UPDATE circolazione SET Effettiva_partenza = ? WHERE Stazione = ? AND Numero = ?"),
         {pb + 120, s, a});
    // The library delays train a by the same seconds, with the new departure time.
    lib().RitardaTreno(a, static_cast<int>(secondi), static_cast<std::int32_t>(pb + 120), QStringLiteral("CS 01"));
    rispondi(QStringLiteral("CS ") + s,
             QStringLiteral("Accettazione incrocio/precedenza treno %1 con treno %2.").arg(a).arg(b), kInformazione);
}

}  // namespace

// The list is returned in alphabetical order, not in declaration order.
QStringList TelephoneOut::destinatari() {
    QStringList l{kCS, kCT, kDC, kDCM, kOperaio, kPdM};
    std::sort(l.begin(), l.end());
    return l;
}

// Unknown recipients get an empty list.
QStringList TelephoneOut::messaggi(const QString& d) {
    if (d == kCS) return {kInibizione, kBT, kRitenzione, kSuccessione, kDeviazione};
    if (d == kCT) return {kCTRitardo, kCTSollecito};
    if (d == kDC) return {kDCRitardo, kDCIncrocio, kDCSoccorso};
    if (d == kDCM) return {kNessuno};
    if (d == kOperaio) return {kRiscaldamento, kRiparazione};
    if (d == kPdM) return {kAvanzamento, kArresto, kInversione};
    return {};
}

// The prompts in the order Send asks for them, which is also the order prepared values must
// follow. A message not of this recipient gets none. Stations are asked first; kDCIncrocio asks
// two trains; the Dirigente Coordinatore and the worker ask nothing; every other message asks one
// train.
QStringList TelephoneOut::richieste(const QString& d, const QString& m) {
    if (!messaggi(d).contains(m)) return {};
    if (d == kCS) {
        if (m == kInibizione) return {kChiediStazione, kChiediMinuti};
        if (m == kBT) return {kChiediStazione, kChiediTreno};
        if (m == kDeviazione) return {kChiediStazione, kChiediPrimoTreno};
        return {kChiediStazione, kChiediPrimoTreno, kChiediSecondoTreno};
    }
    if (m == kDCIncrocio) return {kChiediPrimoTreno, kChiediSecondoTreno};
    if (d == kDCM || d == kOperaio) return {};
    return {kChiediTreno};
}

TelephoneOut::Esito TelephoneOut::Invia(const QString& destinatario, const QString& messaggio,
                                        const std::optional<QStringList>& valori) {
    TelephoneContext& c = phone_.context();
    Send send(phone_, valori);
    auto show = [&](const QString& text) {
        if (c.op) c.op->error(text);
    };
    try {
        // Everything the message writes is kept together: a failure half-way
        // leaves both databases as they were.
        std::optional<db::Transaction> tx;
        // Without a line database there is no transaction; the messages that need it throw error
        // 91 anyway.
        if (c.open().lineDb) tx.emplace(c.open().lineDb);
        if (destinatario == kDC) send.dirigenteCentrale(messaggio);
        else if (destinatario == kCT) send.ct(messaggio);
        else if (destinatario == kPdM) send.pdm(messaggio);
        else if (destinatario == kOperaio) send.operaio(messaggio);
        else if (destinatario == kCS) send.cs(messaggio);
        else if (destinatario == kDCM && messaggio == kNessuno) send.esito.eseguito = true;
        // The commit is reached only when no exception was thrown; an exception skips it.
        if (tx) tx->commit();
    } catch (const SendError& e) {
        // esito is reset, so rows counted before the failure are not reported, and the early
        // return below skips afterCommit and the reply.
        send.esito = {};
        send.esito.errore =
            kErroreInvio + QStringLiteral("\nNumero errore: %1. Descrizione: %2").arg(e.numero).arg(e.descrizione);
    } catch (const Refusal& r) {
        send.esito = {};
        send.esito.errore = r.testo;
    } catch (const StaysOpen& s) {
        send.esito = {};
        send.esito.chiudi = false;
        send.esito.avviso = s.avviso;
        if (c.MostraAvviso) c.MostraAvviso(s.avviso);
        return send.esito;
    } catch (const VbError& e) {
        send.esito = {};
        send.esito.errore =
            kErroreInvio +
            QStringLiteral("\nNumero errore: %1. Descrizione: %2").arg(e.code()).arg(QString::fromUtf8(e.what()));
    } catch (const db::DbError& e) {
        send.esito = {};
        // Database errors appear as number 440 with the database's text.
        send.esito.errore =
            kErroreInvio + QStringLiteral("\nNumero errore: %1. Descrizione: %2").arg(440).arg(e.text());
    }
    // This also catches the edited text from cs, which sets the error without throwing.
    if (!send.esito.errore.isEmpty()) {
        show(send.esito.errore);
        return send.esito;
    }
    // State-table changes run before the reply is delivered.
    if (send.afterCommit) send.afterCommit();
    if (send.reply) {
        send.esito.risposta = send.reply->Testo;
        // The reply enters the incoming telephone like any call: shown now when the line is free,
        // queued otherwise.
        phone_.RiceviComunicazione(send.reply->Chiamante, send.reply->Testo, send.reply->Tipo_messaggio);
    }
    return send.esito;
}

}  // namespace orv
