/*
 * Receives every incoming telephone message and shows one at a time. RiceviComunicazione records
 * each message in received_ and passes it to deliver. deliver shows the message and rings when the
 * line is free and working; otherwise the message waits in queue_. Invia and answered free the
 * line, record the answer, apply its effect and call ProssimaComunicazione, which delivers the
 * oldest queued message. applyAnswer rewrites a waiting train's state in the line database, or
 * records the train cleared under telephone block for an access. Two free functions run, each in
 * its own transaction, the help request and the advance order used by the outgoing side.
 */
#include "operator/Telephone.h"

#include "corvel/cmdl1.h"
#include "common/Stati.h"
#include "session/MainProgram.h"
#include "session/SessionLibrary.h"
#include "session/TrafficCommands.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

const QString Telephone::kSelezionaRisposta = QStringLiteral("Selezionare risposta");

namespace {

// The driver's message sent when a waiting answer finds the train's state to be just "0".
const QString kRipresaMarcia = QStringLiteral("Ripresa marcia seguito apertura segnale.");

// Seconds of wait given by each waiting answer; `dueParole` keeps the
// state to two words (the wait for the DM's clearance has no signal).
struct Wait {
    // Each entry must match a text returned by risposteDi exactly, because applyAnswer compares
    // the two texts.
    const char* risposta;
    int secondi;
    bool dueParole;
};
constexpr Wait kWaits[] = {
    {"Attendere 2 minuti", 120, false},
    {"Attendere 5 minuti", 300, false},
    {"Attendere 10 minuti", 600, false},
    {"Attendere Dirigente Movimento per consegna prescrizioni", 900, false},
    {"Attendere 2 minuti per nulla osta DM", 120, true},
    {"Attendere 5 minuti per nulla osta DM", 300, true},
    {"Attendere 10 minuti per nulla osta DM", 600, true},
};

// Returns the last blank-separated word: "PdM 2345" gives "2345"; an empty or all-blank text gives
// an empty string.
QString lastWord(const QString& s) {
    const QStringList w = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return w.isEmpty() ? QString() : w.constLast();
}

}  // namespace

QStringList Telephone::risposteDi(const QString& tipo) {
    // Types are compared exactly and case-sensitively; an unknown type gets no answers.
    auto is = [&](const char* t) { return tipo == QLatin1String(t); };
    if (is("Soppressione")) return {QStringLiteral("Inteso soppressione treno")};
    if (is("Treno Straordinario")) return {QStringLiteral("Inteso effettuazione treno straordinario")};
    if (is("Incrocio/precedenza"))
        return {QStringLiteral("Accettazione incrocio/precedenza treno"),
                QStringLiteral("Rifiuto incrocio/precedenza treno")};
    if (is("Attesa segnale"))
        return {QStringLiteral("Attendere 2 minuti"), QStringLiteral("Attendere 5 minuti"),
                QStringLiteral("Attendere 10 minuti"),
                QStringLiteral("Attendere Dirigente Movimento per consegna prescrizioni")};
    if (is("Attesa nulla osta DM"))
        return {QStringLiteral("Attendere 2 minuti per nulla osta DM"),
                QStringLiteral("Attendere 5 minuti per nulla osta DM"),
                QStringLiteral("Attendere 10 minuti per nulla osta DM")};
    if (is("Guasto")) return {QStringLiteral("Inteso guasto al treno.")};
    if (is("Riparazione/manutenzione")) return {QStringLiteral("Inteso conclusione lavori")};
    if (is("Inibizione invio treni")) return {QStringLiteral("Inteso divieto invio treni")};
    if (is("BT richiesta")) return {QStringLiteral("Via libera treno"), QStringLiteral("Rifiuto consenso invio treno")};
    if (is("Ritardo") || is("Informazione")) return {QStringLiteral("OK")};
    return {};
}

Telephone::Telephone(MainProgram& main, const StationContext& station) {
    MainProgram* m = &main;
    // Every lambda holds a raw pointer to main, so main must outlive any call to them.
    outOfOrder = [m] { return !m->links().telephoneWorking(); };
    ring = [m] {
        m->suonerie().SuonaTelefono();
        m->incomingCallWaiting();
    };
    notice = [m](const QString& t) { m->MostraAvviso(t, 10); };
    ctx_.station = &station;
    ctx_.op = &main.op();
    // The driver's patience is read from main at each call, not copied here.
    ctx_.AttesaSgn = [m] { return int(m->AttesaSgn); };
    ctx_.MostraAvviso = [m](const QString& t) { m->MostraAvviso(t, 0); };
    // The library object is created only when both connections exist. If this fails, ctx_.lib
    // stays null, and every outgoing message that needs the library ends with error 91.
    if (main.stationConnection && main.lineConnection) {
        try {
            ownLib_ = sessionLibrary(main);
            ctx_.lib = ownLib_.get();
        } catch (const std::exception&) {
            // Without the library the messages that need it end with an error.
        }
    }
}

Telephone::~Telephone() {
    // Runs before the members go, so a window still open can drop its references.
    if (onDestroyed) onDestroyed();
}

void Telephone::RiceviComunicazione(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) {
    // The message is recorded before deliver, so even a queued message appears in received_ in
    // arrival order.
    received_.push_back({Chiamante, Testo, Tipo_messaggio});
    deliver(received_.back());
}

void Telephone::deliver(const PhoneMessage& m) {
    // A message is queued when one is already shown or the telephone is out of order. An unset
    // outOfOrder counts as working.
    if ((outOfOrder && outOfOrder()) || current_) {
        queue_.push_back(m);
        return;
    }
    current_ = m;
    const QStringList r = risposteDi(m.Tipo_messaggio);
    // A type without answers keeps the previous list in the combo.
    if (!r.isEmpty()) risposte_ = r;
    if (ring) ring();
    if (notice) notice(QStringLiteral("Chiamata telefonica da %1").arg(m.Chiamante));
    changed();
}

void Telephone::AccodaMessaggio(const QString& Chiamante, const QString& Testo, const QString& Tipo_messaggio) {
    queue_.push_back({Chiamante, Testo, Tipo_messaggio});
}

bool Telephone::Invia(const QString& risposta) {
    if (!current_) return false;
    const PhoneMessage m = *current_;
    // Clearing current_ before applyAnswer lets a message that the answer itself sends, such as
    // kRipresaMarcia, be shown at once. The following ProssimaComunicazione then finds the line
    // busy and leaves the queue alone.
    current_.reset();  // free: a reply of the answer itself is shown at once
    answers_.push_back({m, risposta});
    if (onAnswered) onAnswered();
    applyAnswer(m, risposta);
    ProssimaComunicazione();
    changed();
    return true;
}

bool Telephone::InviaRisposta(int index) {
    // The index is checked against the list shown now.
    if (!current_ || index < 0 || index >= risposte_.size()) return false;
    return Invia(risposte_.at(index));
}

void Telephone::answered() {
    if (current_) {
        // An answer dealt with outside the list is recorded with an empty text.
        answers_.push_back({*current_, QString()});
        current_.reset();
        if (onAnswered) onAnswered();
    }
    ProssimaComunicazione();
    changed();
}

void Telephone::ripristinato() { ProssimaComunicazione(); }

void Telephone::ProssimaComunicazione() {
    // Nothing happens with an empty queue, a busy line or a telephone out of order. deliver sets
    // current_, so only one message is taken.
    if (queue_.empty() || current_ || (outOfOrder && outOfOrder())) return;
    const PhoneMessage m = queue_.front();
    queue_.pop_front();
    deliver(m);
}

void Telephone::applyAnswer(const PhoneMessage& m, const QString& risposta) {
    // The train is the last word of the caller, for example "PdM 2345". Its first state word is
    // kept and the second becomes the wait. With "Attendere 5 minuti", "A B C" becomes "A 300 C";
    // with a "per nulla osta DM" answer it becomes "A 300".
    for (const Wait& w : kWaits) {
        if (risposta != QLatin1String(w.risposta)) continue;
        bool ok = false;
        const qlonglong n = lastWord(m.Chiamante).toLongLong(&ok);
        if (!ok || !ctx_.open().lineDb) return;
        try {
            const QVariant v =
                ctx_.open().lineDb->scalar(QStringLiteral("SELECT Stato FROM generalita_treni WHERE Numero = ?"), {n});
            // An invalid scalar means that no row holds that number.
            if (!v.isValid()) return;  // no such train
            const QStringList words = v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty()) return;
            // A state of just "0" is not rewritten. Instead the driver reports that the train
            // moves on, through RiceviComunicazione.
            if (words.size() == 1 && words.at(0) == QLatin1String("0")) {
                RiceviComunicazione(QStringLiteral("PdM ") + QString::number(n), kRipresaMarcia,
                                    QStringLiteral("Informazione"));
                return;
            }
            QString stato = words.at(0) + QLatin1Char(' ') + QString::number(w.secondi);
            // The third word (the signal) is kept when there is one.
            if (!w.dueParole && words.size() > 2) stato += QLatin1Char(' ') + words.at(2);
            ctx_.open().lineDb->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"),
                                     {stato, n});
        } catch (const db::DbError&) {
        }
        // Only the first matching wait answer applies, and no other answer is checked after it.
        return;
    }
    if (risposta == QLatin1String("Via libera treno")) {
        // "CS <station>": the whole rest is the station, so that a name with
        // blanks is found too.
        if (!ctx_.open().stati || !m.Chiamante.startsWith(QLatin1String("CS "))) return;
        const QString station = m.Chiamante.mid(3).trimmed();
        bool ok = false;
        // The cleared train is the last word of the message text; a text that does not end in a
        // number changes nothing.
        const int n = lastWord(m.Testo).toInt(&ok);
        if (!ok) return;
        Stati& s = *ctx_.open().stati;
        for (int a = 1; a <= s.numeroAccessi(); ++a) {
            // The scan stops at the first access that is missing from either map.
            if (!s.BloccoTelefonico.contains(a) || !s.TrenoViaLiberaBT.contains(a)) break;
            // The first access with telephone block on and a neighbour matching the caller
            // (case-insensitive) records the train, and the scan stops.
            if (s.BloccoTelefonico[a] && s.AccessoPdsAdiacente[a].compare(station, Qt::CaseInsensitive) == 0) {
                s.TrenoViaLiberaBT[a] = n;
                return;
            }
        }
    }
}

}  // namespace orv

namespace orv {

int richiestaSoccorso(const db::ConnectionPtr& line, Random& random, qlonglong numero) {
    if (!line) return 0;
    // H = 600 + Int(r * 6600), with r taken from random.next(). For example, r = 0.25 gives 600 +
    // 1650 = 2250, written as "31 2250".
    const int h = 600 + static_cast<int>(vb::Int(random.next() * 6600));
    try {
        db::Transaction tx(line);
        // The update applies only when the state is exactly "30", so a train not waiting for help
        // changes nothing and n is 0.
        const int n = line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ? AND Stato = ?"),
                                 {QStringLiteral("31 %1").arg(h), numero, QStringLiteral("30")});
        tx.commit();
        return n;
    } catch (const db::DbError&) {
        return 0;
    }
}

int ordineAvanzamentoMarcia(const db::ConnectionPtr& line, const QString& NomeStazione, qlonglong numero,
                            std::int32_t attesaSgn) {
    if (!line) return 0;
    try {
        db::Transaction tx(line);
        // Posizione1 holds "PdS|" followed by the station name for a train standing at a station.
        const QString here = QStringLiteral("PdS|") + NomeStazione;
        // Only a stopped train (Velocita 0) at this station whose state begins with 0 or 15 is
        // sent on.
        int n =
            line->exec(QStringLiteral("UPDATE generalita_treni SET Velocita = 10, Stato = '0' WHERE Numero = ? "
                                      "AND (Stato LIKE '0%' OR Stato LIKE '15%') AND Posizione1 = ? AND Velocita = 0"),
                       {numero, here});
        // A train waiting for its operations: they are done, it goes on to
        // wait for its signal.
        const auto rs = line->query(
            QStringLiteral(
                "SELECT Stato FROM generalita_treni WHERE Numero = ? AND Posizione1 = ? AND Stato LIKE '13%'"),
            {numero, here});
        // fineAttesaOperazioni gives the next state from the current one; an empty result leaves
        // the train unchanged. n counts the rows of both updates.
        const QString next = rs.empty() ? QString() : fineAttesaOperazioni(rs.text(0, 0), attesaSgn);
        if (!next.isEmpty())
            n += line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"), {next, numero});
        // Both updates are committed together. On a DbError the commit is skipped and 0 is
        // returned.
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
