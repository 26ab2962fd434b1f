/*
 * Draws and runs rare disturbances of a station session on a timer whose tag holds the whole state
 * as "kind countdown parameter", so the state lives on the timer rather than in this object. Each
 * tick lowers the countdown. At zero, kind 0 calls draw(), which with a chance of 1 in N picks a
 * kind for beginKind(); a running kind is instead closed by endDisturbance() and a new wait is
 * written. beginKind() applies the kind's effects (station flags, links, calls, library delays,
 * database updates), writes the tag, appends a Disturbo to registro_ and notifies onDisturbo;
 * endDisturbance() undoes those effects and closeRecord() stamps the end. launch() forces a kind
 * outside the draw, and restoreOnClose(), also run by the destructor, silently gives back what an
 * unfinished disturbance took.
 */
#include "disturbances/EventiRari.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Stati.h"
#include "corvel/LineSection.h"
#include "corvel/cmdl1.h"
#include "session/StationLinks.h"
#include "time/Timers.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

// Reason handed to StationLinks when beginKind takes the data link down; public so a menu can show
// the same text.
const QString EventiRari::kMotivoSI =
    QStringLiteral("Non disponibile: connessione telefonica dati guasta (in attesa di riparazione).");
const QString EventiRari::kMotivoTelefono =
    QStringLiteral("Non disponibile: apparato telefonico di stazione guasto (le chiamate restano in attesa).");

namespace {

// These two texts are shown only when no desk callback for the 48 V supply is set; the callbacks
// replace both the flags and the notice.
const QString kAllarme48V = QStringLiteral("Allarme Alimentazione: mancanza Corrente Continua a 48 V.");
const QString kRipristino48V = QStringLiteral("Corrente Continua a 48 V ristabilita.");
const QString kInformazione = QStringLiteral("Informazione");
// Both the refusal call and the call that lifts it use this message type.
const QString kTipoInibizione = QStringLiteral("Inibizione invio treni");
const QString kTroncoLavori = QStringLiteral("Dirigente Tronco Lavori");

}  // namespace

// The handler captures this, which is why copying is deleted in the header.
EventiRari::EventiRari(EventiRariContext c) : c_(std::move(c)) {
    if (c_.tmrEventiRari) c_.tmrEventiRari->setHandler([this](SimTimer&) { tick(); });
}

// restoreOnClose runs before the handler is cleared, so a disturbance still in progress gives back
// its flags and links first.
EventiRari::~EventiRari() {
    restoreOnClose();
    // The timer belongs to the main window and outlives this object.
    if (c_.tmrEventiRari) c_.tmrEventiRari->setHandler({});
}

int EventiRari::N(int ProbabilitaGuasti) {
    const int p = std::clamp(ProbabilitaGuasti, 0, 100);
    // The 0.1 keeps p = 0 from dividing by zero. At p = 100, b = 0 and N = 15. At p = 10, b = 9
    // and N = 744. At p = 0, b = 1000 and N = 1000000015, which still fits an int.
    const long long b = static_cast<long long>(vb::Int(100.0 / (p + 0.1)));
    return static_cast<int>(15 + b * b * b);
}

QString EventiRari::kindName(int tipo) {
    switch (tipo) {
        case kBlocco:
            return QStringLiteral("guasto blocco");
        case k48V:
            return QStringLiteral("mancanza 48 V");
        case kDati:
            return QStringLiteral("guasto connessione dati");
        case kTelefono:
            return QStringLiteral("guasto telefono di stazione");
        case kDirigente:
            return QStringLiteral("segnalazione del dirigente centrale");
        case kLavori:
            return QStringLiteral("fuori servizio per lavori");
        case kInibizione:
            return QStringLiteral("divieto invio treni");
        case kPerturbazione:
            return QStringLiteral("perturbazione presso stazione vicina");
        case kUsura:
            return QStringLiteral("usura accelerata");
        // Kind 0 and any number outside 1 to 9 land here.
        default:
            return QStringLiteral("nessuno");
    }
}

// ---------------------------------------------------------------- helpers

EventiRari::Stato EventiRari::leggi() const {
    Stato s;
    if (!c_.tmrEventiRari) return s;
    // An empty or short tag reads as kind 0, countdown 0 and no parameter, so the first tick after
    // it draws at once.
    const QStringList f = c_.tmrEventiRari->tag.split(QLatin1Char(' '));
    s.tipo = f.value(0).toInt();
    s.conto = f.value(1).toInt();
    s.parametro = f.value(2);
    return s;
}

// The parameter must hold no space, because leggi keeps only the third field.
void EventiRari::writeState(int tipo, int conto, const QString& parametro) {
    if (c_.tmrEventiRari)
        c_.tmrEventiRari->tag =
            QString::number(tipo) + QLatin1Char(' ') + QString::number(conto) + QLatin1Char(' ') + parametro;
}

// A wait of 0 to 9 ticks. A countdown of 0 or 1 draws at the next tick, and 3 draws at the third.
void EventiRari::writeWait() { writeState(0, static_cast<int>(vb::Int(rnd() * 10)), QString()); }

// Without a generator every number is 0: between returns its lower bound and draw never hits 7, so
// only launch can start a disturbance.
double EventiRari::rnd() { return c_.station->random ? c_.station->random->next() : 0.0; }

// Inclusive range, because rnd() times (b - a + 1) floors to 0 .. b - a; for example, between(36,
// 143) gives 36 to 143.
int EventiRari::between(int a, int b) { return a + static_cast<int>(vb::Int(rnd() * (b - a + 1))); }

int EventiRari::numeroAccessi() const {
    // Accesses are numbered from 1 up to the upper bound of LineaOccupata; a negative bound counts
    // as none.
    return c_.station->stati ? std::max(0, c_.station->stati->LineaOccupata.ubound()) : 0;
}

int EventiRari::randomAccess() {
    const int n = numeroAccessi();
    if (n <= 0) return 0;
    // The min keeps a value of rnd() very close to 1 inside 1..n.
    return std::min(n, static_cast<int>(vb::Int(rnd() * n)) + 1);
}

QString EventiRari::vicino(int accesso) const {
    if (!c_.station->stati || !c_.station->stati->AccessoPdsAdiacente.contains(accesso)) return {};
    return c_.station->stati->AccessoPdsAdiacente[accesso];
}

QString EventiRari::tipoBlocco(int accesso) const {
    if (!c_.station->lineDb) return {};
    const QString other = vicino(accesso);
    // A failed lookup is logged and yields an empty kind. kBlocco then sets no flag, and kLavori
    // treats it as a line without BAB and returns Ripeti.
    try {
        const auto sec = corvel::LineSection::find(*c_.station->lineDb, c_.station->NomeStazione, other);
        return sec ? sec->blockKind() : QString();
    } catch (const std::exception& e) {
        problema(QStringLiteral("linea dell'accesso %1").arg(accesso), e);
        return {};
    }
}

void EventiRari::showNotice(const QString& t) {
    if (c_.MostraAvviso) c_.MostraAvviso(t, 0);
}

void EventiRari::phoneCall(const QString& chi, const QString& testo, const QString& tipo) {
    if (c_.RiceviComunicazione) c_.RiceviComunicazione(chi, testo, tipo);
}

void EventiRari::problema(const QString& what, const std::exception& e) const {
    if (c_.log) c_.log(QStringLiteral("Eventi rari: %1 non letta (%2).").arg(what, QString::fromLocal8Bit(e.what())));
}

int EventiRari::tipoInCorso() const {
    const Disturbo* d = inCorso();
    return d ? d->tipo : kNessuno;
}

const EventiRari::Disturbo* EventiRari::inCorso() const {
    // Searched from the back, so the most recent open record is returned.
    for (auto it = registro_.rbegin(); it != registro_.rend(); ++it)
        if (it->fine == 0 && !it->interrotto) return &*it;
    return nullptr;
}

EventiRari::Disturbo* EventiRari::inCorso() {
    // The non-const overload reuses the const search.
    return const_cast<Disturbo*>(static_cast<const EventiRari*>(this)->inCorso());
}

void EventiRari::closeRecord(int tipo) {
    for (auto it = registro_.rbegin(); it != registro_.rend(); ++it)
        if (it->tipo == tipo && it->fine == 0 && !it->interrotto) {
            it->fine = c_.station->now();
            // Because fine 0 means in progress, a clock reading of 0 is stored as 1 so the record
            // still counts as ended.
            if (it->fine == 0) it->fine = 1;
            if (onDisturbo) onDisturbo(*it);
            return;
        }
}

// ------------------------------------------------------------------- tick

void EventiRari::tick() {
    // For example, tag "1 3 2" becomes "1 2 2" and the tick returns; at "1 1 2" the countdown
    // reaches 0, block failure 2 ends and a new wait is written.
    Stato s = leggi();
    s.conto -= 1;
    if (s.conto > 0) {
        writeState(s.tipo, s.conto, s.parametro);
        return;
    }
    if (s.tipo == kNessuno) {
        draw();
        return;
    }
    endDisturbance(s);
    writeWait();
}

// The order of the random numbers: the chance, then the kind, then for
// each kind its access (when it takes one) before its countdown, then what
// the kind itself draws (the train of the controller's report, the delays).
void EventiRari::draw() {
    // Reseeding before every draw keeps the numbers that follow in the fixed order described
    // above.
    if (c_.station->random && c_.clock) c_.station->random->reseedFromClock(*c_.clock);
    const int n = N(c_.ProbabilitaGuasti ? c_.ProbabilitaGuasti() : 0);
    // Int(rnd() * n) spans 0..n-1 and only the value 7 starts a disturbance, so the chance is 1 in
    // n; N is at least 15, so 7 is always reachable.
    if (static_cast<long long>(vb::Int(rnd() * n)) != 7) {
        writeWait();
        return;
    }
    // k spans 0 to 9. A 0 starts nothing and a new wait begins, so each kind 1 to 9 gets a chance
    // of 1 in 10 of a successful draw.
    const int k = static_cast<int>(vb::Int(rnd() * 10));
    const Esito e = k == kNessuno ? Esito::Nessuno : beginKind(k, 0, nullptr);
    // Works asked for a line without automatic block: the state stays
    // expired, so the draw comes again at the next tick.
    if (e == Esito::Ripeti) writeState(kNessuno, 0, QString());
    else if (e == Esito::Nessuno) writeWait();
}

bool EventiRari::launch(int tipo, int accesso, QString* why) {
    auto refuse = [why](const QString& t) {
        if (why) *why = t;
        return false;
    };
    if (tipo < kBlocco || tipo > kUsura) return refuse(QStringLiteral("tipo di evento %1 inesistente (1-9)").arg(tipo));
    // Only these four kinds take an access; for the others accesso must be 0.
    const bool conAccesso = tipo == kBlocco || tipo == kLavori || tipo == kInibizione || tipo == kPerturbazione;
    if (conAccesso && numeroAccessi() <= 0) return refuse(QStringLiteral("la stazione non ha accessi di linea"));
    if (accesso != 0 && (!conAccesso || accesso < 1 || accesso > numeroAccessi()))
        return refuse(conAccesso ? QStringLiteral("accesso %1 inesistente (1-%2)").arg(accesso).arg(numeroAccessi())
                                 : QStringLiteral("l'evento %1 non riguarda un accesso").arg(tipo));
    const Stato s = leggi();
    // The current disturbance ends with its usual calls and notices. The 0 0 state then makes the
    // next tick draw if beginKind writes nothing.
    if (s.tipo != kNessuno) endDisturbance(s);
    writeState(0, 0, QString());
    QString no;
    // Ripeti counts as a refusal here. The wait replaces the 0 0 state, so a refused launch does
    // not trigger an immediate draw.
    if (beginKind(tipo, accesso, &no) != Esito::Avviato) {
        writeWait();
        return refuse(no);
    }
    return true;
}

EventiRari::Esito EventiRari::beginKind(int k, int accesso, QString* why) {
    Stati* st = c_.station->stati;
    // T is stored as the record's start and is the centre of the kinds' query windows.
    const std::int32_t T = c_.station->now();
    Disturbo d;
    d.tipo = k;
    d.inizio = T;
    // d is captured by reference, so everything put into parametri before start is kept. The tag
    // carries the access as parameter so endDisturbance can read it back.
    auto start = [&](int conto, int x) {
        d.accesso = x;
        d.durataTick = conto;
        writeState(k, conto, x > 0 ? QString::number(x) : QString());
        if (x > 0) d.parametri.insert(QStringLiteral("stazione_vicina"), vicino(x));
        // The vector stores a copy of d; later changes must go through registro_.back().
        registro_.push_back(d);
        if (onDisturbo) onDisturbo(registro_.back());
    };
    auto none = [why](const QString& t, Esito e = Esito::Nessuno) {
        if (why) *why = t;
        return e;
    };
    switch (k) {
        case kBlocco: {
            // The access is drawn before the countdown, keeping the order described at draw().
            const int x = accesso ? accesso : randomAccess();
            if (x == 0) return none(QStringLiteral("nessun accesso di linea"));
            const int conto = between(36, 143);
            const QString b = tipoBlocco(x);
            d.parametri.insert(QStringLiteral("blocco"), b);
            // Flags change only for an access already present in BloccoGuasto. BEM or BAc also
            // switch to telephone block, and BAB or BCA only fail. With any other kind nothing is
            // flagged, yet the countdown still runs.
            if (st && st->BloccoGuasto.contains(x)) {
                if (b == QLatin1String("BEM") || b == QLatin1String("BAc")) {
                    st->BloccoGuasto[x] = true;
                    st->BloccoTelefonico[x] = true;
                    showNotice(QStringLiteral("Blocco ") + QString::number(x) +
                               QStringLiteral(" guasto. Istituito blocco telefonico. Avvisata squadra operai."));
                } else if (b == QLatin1String("BAB") || b == QLatin1String("BCA")) {
                    st->BloccoGuasto[x] = true;
                    showNotice(
                        QStringLiteral("Blocco ") + QString::number(x) +
                        QStringLiteral(" guasto. Utilizzare dispositivi di emergenza per gestire la circolazione. "
                                       "Avvisata squadra operai."));
                }
            }
            start(conto, x);
            return Esito::Avviato;
        }
        case k48V: {
            // With a countdown of 0 or 1 the supply returns at the very next tick.
            const int conto = between(0, 11);
            if (c_.mancanza48V) {
                c_.mancanza48V();
            } else {
                if (st) {
                    if (st->BancoAcceso) st->AccensioneInCorso = true;
                    st->Mancanza48V = true;
                    st->Alimentazione48VRipristinata = false;
                }
                showNotice(kAllarme48V);
            }
            start(conto, 0);
            return Esito::Avviato;
        }
        case kDati: {
            const int conto = between(12, 35);
            if (c_.links) c_.links->setDataLink(false, kMotivoSI);
            showNotice(QStringLiteral("Connessione telefonica dati temporaneamente non disponibile causa guasto."));
            start(conto, 0);
            return Esito::Avviato;
        }
        case kTelefono: {
            const int conto = between(12, 35);
            if (c_.links) c_.links->setTelephone(false, kMotivoTelefono);
            showNotice(QStringLiteral("Guasto all'apparato telefonico di stazione."));
            start(conto, 0);
            return Esito::Avviato;
        }
        case kDirigente: {
            const int conto = between(12, 35);
            // "A <station> treno <class> <number> di <company> licenziato dal
            // DM.": a train that stops here, due within the hour either side;
            // the row is taken at random with the session's generator.
            if (c_.station->lineDb) {
                try {
                    // Trains due at this station within an hour either side of T, scheduled or
                    // actual; ordering by number makes a seeded pick repeatable.
                    const auto rs = c_.station->lineDb->query(
                        QStringLiteral(
                            "SELECT circolazione.Numero AS Numero, Classificazione, \"IF\", Orario_arrivo, "
                            "Orario_partenza FROM generalita_treni INNER JOIN circolazione ON generalita_treni.Numero "
                            "= circolazione.Numero WHERE Stazione = ? AND ((Orario_arrivo < ? AND Orario_arrivo > ?) "
                            "OR (Effettivo_arrivo < ? AND Effettivo_arrivo > ?)) ORDER BY circolazione.Numero"),
                        {c_.station->NomeStazione, qint64(T) + 3600, qint64(T) - 3600, qint64(T) + 3600,
                         qint64(T) - 3600});
                    if (!rs.empty()) {
                        // The random number is drawn only when rows exist. The min guards against
                        // a value of rnd() close to 1.
                        const int i = std::min(rs.rowCount() - 1, static_cast<int>(vb::Int(rnd() * rs.rowCount())));
                        const QVariant arr = rs.at(i, 3), par = rs.at(i, 4);
                        // A report goes out only for a row with a departure time and either no
                        // arrival or an arrival that differs from it. Otherwise no call is made,
                        // but the disturbance still starts.
                        if (!par.isNull() && !rs.text(i, 4).isEmpty() &&
                            (arr.isNull() || par.toLongLong() != arr.toLongLong())) {
                            const QString testo = QStringLiteral("A ") + c_.station->NomeStazione +
                                                  QStringLiteral(" treno ") + rs.text(i, 1) + QLatin1Char(' ') +
                                                  rs.text(i, 0) + QStringLiteral(" di ") + rs.text(i, 2) +
                                                  QStringLiteral(" licenziato dal DM.");
                            d.parametri.insert(QStringLiteral("treno"), rs.integer(i, 0));
                            phoneCall(QStringLiteral("Dirigente Centrale"), testo, kInformazione);
                        }
                    }
                } catch (const std::exception& e) {
                    problema(QStringLiteral("treni della stazione"), e);
                }
            }
            start(conto, 0);
            return Esito::Avviato;
        }
        case kLavori: {
            int x = accesso;
            // An access given by launch skips the direction check below.
            if (x == 0) {
                // Only an access with the direction not towards the line; none: no event.
                bool any = false;
                for (int a = 1; a <= numeroAccessi() && st; ++a)
                    any = any || (st->SensoVersoLinea.contains(a) && !st->SensoVersoLinea[a]);
                if (!any) return none(QStringLiteral("nessun accesso con senso non disposto verso la linea"));
                // The check above guarantees at least one access whose SensoVersoLinea is false.
                // Each retry draws one more random number.
                do x = randomAccess();
                while (st->SensoVersoLinea[x]);
            }
            // From draw, Ripeti makes the draw come again at the next tick; from launch it is
            // refused.
            if (tipoBlocco(x) != QLatin1String("BAB"))
                return none(QStringLiteral("la linea dell'accesso %1 non ha blocco automatico banalizzato").arg(x),
                            Esito::Ripeti);
            const int conto = between(36, 107);
            // Minutes are the countdown at 50 s per tick, rounded down to a multiple of 15. For
            // example, 36 ticks give 1800 / 60 = 30 minutes, and 107 ticks give 89, which becomes
            // 75.
            const int minuti = (conto * 50 / 60) / 15 * 15;
            d.parametri.insert(QStringLiteral("minuti"), minuti);
            start(conto, x);
            phoneCall(kTroncoLavori,
                      QStringLiteral("Disporre fuori servizio al binario di linea tra le stazioni di ") + vicino(x) +
                          QStringLiteral(" e ") + c_.station->NomeStazione +
                          QStringLiteral(" sul binario disposto normalmente per le partenze da ") +
                          c_.station->NomeStazione + QStringLiteral(" (scudetto n° ") + QString::number(x) +
                          QStringLiteral("). Durata prevista interruzione: circa ") + QString::number(minuti) +
                          QStringLiteral(" minuti."),
                      kInformazione);
            return Esito::Avviato;
        }
        case kInibizione: {
            const int x = accesso ? accesso : randomAccess();
            const int conto = between(18, 53);
            start(conto, x);
            phoneCall(QStringLiteral("CS ") + vicino(x),
                      QStringLiteral("Causa guasto tecnico divieto invio treni a ") + vicino(x) +
                          QStringLiteral(" fino a nuovo ordine."),
                      kTipoInibizione);
            return Esito::Avviato;
        }
        case kPerturbazione: {
            // Here the countdown (12 to 71) is drawn before the access.
            const int conto = between(12, 71);
            const int x = accesso ? accesso : randomAccess();
            const QString v = vicino(x);
            QVariantList ritardi;
            if (c_.station->lineDb && c_.lib) {
                try {
                    const QString causa = c_.lib->CausaRitardo(QStringLiteral("Guasto"));
                    const auto rs = c_.station->lineDb->query(
                        QStringLiteral(
                            "SELECT circolazione.Numero AS Numero, Orario_arrivo, Orario_partenza FROM "
                            "generalita_treni INNER JOIN circolazione ON generalita_treni.Numero = "
                            "circolazione.Numero WHERE Stazione = ? AND ((Orario_arrivo < ? AND Orario_arrivo > ?) "
                            "OR (Effettivo_arrivo < ? AND Effettivo_arrivo > ?)) ORDER BY circolazione.Numero"),
                        {v, qint64(T) + 3600, qint64(T), qint64(T) + 3600, qint64(T)});
                    for (int i = 0; i < rs.rowCount(); ++i) {
                        // Only trains that depart from the neighbour get a delay.
                        if (rs.at(i, 2).isNull() || rs.text(i, 2).isEmpty()) continue;
                        // Each qualifying row draws its own delay of 1200 to 8399 seconds, in row
                        // order.
                        const int secondi = 1200 + static_cast<int>(vb::Int(rnd() * 7200));
                        const auto numero = static_cast<std::int32_t>(rs.integer(i, 0));
                        c_.lib->RitardaTreno(numero, secondi, static_cast<std::int32_t>(rs.integer(i, 2)) - 1, causa);
                        ritardi << QVariantMap{{QStringLiteral("treno"), numero}, {QStringLiteral("secondi"), secondi}};
                    }
                } catch (const std::exception& e) {
                    problema(QStringLiteral("treni della stazione ") + v, e);
                }
            }
            d.parametri.insert(QStringLiteral("ritardi"), ritardi);
            // The tag gets no parameter, so the access and the neighbour are written on the stored
            // record afterwards.
            start(conto, 0);
            registro_.back().accesso = x;
            registro_.back().parametri.insert(QStringLiteral("stazione_vicina"), v);
            showNotice(QStringLiteral("Perturbazione di esercizio nei pressi della stazione di ") + v +
                       QLatin1Char('.'));
            return Esito::Avviato;
        }
        case kUsura: {
            const int conto = between(18, 53);
            int enti = 0;
            if (c_.station->stationDb) {
                try {
                    const auto rs =
                        c_.station->stationDb->query(QStringLiteral("SELECT ID, Stato_manutenzione FROM enti"));
                    for (int i = 0; i < rs.rowCount(); ++i) {
                        // An object without a wear value has nothing to wear.
                        if (rs.at(i, 1).isNull()) continue;
                        // Wear drops by 5 % and is rounded to four decimals: 0.12345 becomes
                        // 0.1172775, stored as 0.1173.
                        const double nuovo = std::round(rs.number(i, 1) * 0.95 * 10000.0) / 10000.0;
                        c_.station->stationDb->exec(
                            QStringLiteral("UPDATE enti SET Stato_manutenzione = ? WHERE ID = ?"),
                            {nuovo, rs.integer(i, 0)});
                        ++enti;
                    }
                } catch (const std::exception& e) {
                    problema(QStringLiteral("manutenzione degli enti"), e);
                }
            }
            d.parametri.insert(QStringLiteral("enti"), enti);
            start(conto, 0);
            return Esito::Avviato;
        }
        default:
            return none(QStringLiteral("tipo di evento %1 inesistente").arg(k));
    }
}

void EventiRari::endDisturbance(const Stato& s) {
    Stati* st = c_.station->stati;
    // An empty parameter reads as access 0.
    const int x = s.parametro.toInt();
    switch (s.tipo) {
        case kBlocco: {
            // A block that never failed (its line has another kind of block) has nothing to repair.
            if (!st || !st->BloccoGuasto.contains(x) || !st->BloccoGuasto[x]) break;
            st->BloccoGuasto[x] = false;
            QString fine = QStringLiteral(" riparato.");
            // Telephone block was set only for BEM and BAc, so the message says whether it is
            // lifted.
            if (st->BloccoTelefonico[x]) {
                st->BloccoTelefonico[x] = false;
                fine = QStringLiteral(" riparato. Circolazione riattivata senza Blocco Telefonico.");
            }
            phoneCall(QStringLiteral("Dirigente centrale"),
                      QStringLiteral("Dispisitivo di blocco ") + s.parametro + fine, kInformazione);
            break;
        }
        case k48V:
            if (c_.ripristino48V) {
                c_.ripristino48V();
            } else {
                if (st) {
                    st->Mancanza48V = false;
                    st->Alimentazione48VRipristinata = true;
                }
                showNotice(kRipristino48V);
            }
            break;
        case kDati:
            if (c_.links) c_.links->setDataLink(true);
            showNotice(QStringLiteral("Connessione telefonica dati ristabilita."));
            break;
        case kTelefono:
            if (c_.links) c_.links->setTelephone(true);
            showNotice(QStringLiteral("Guasto all'apparato telefonico di stazione risolto."));
            // Called after the links are restored, so any queued call can go through.
            if (c_.telefonoRipristinato) c_.telefonoRipristinato();
            break;
        case kLavori:
            phoneCall(kTroncoLavori,
                      QStringLiteral("Rimuovere fuori servizio al binario di linea tra le stazioni di ") + vicino(x) +
                          QStringLiteral(" e ") + c_.station->NomeStazione +
                          QStringLiteral(" sul binario che giunge a ") + c_.station->NomeStazione +
                          QStringLiteral(" dalla direzione indicata dallo scudetto n° ") + s.parametro +
                          QStringLiteral(". Lavori conclusi."),
                      QStringLiteral("Riparazione/manutenzione"));
            break;
        case kInibizione:
            phoneCall(QStringLiteral("CS ") + vicino(x), QStringLiteral("Inviare liberamente treni."), kTipoInibizione);
            break;
        // Kinds 5, 8 and 9 have nothing to undo, but their records are still closed below.
        default:
            break;
    }
    // Each ending, whatever the kind, stamps the latest open record of that kind.
    closeRecord(s.tipo);
}

void EventiRari::restoreOnClose() {
    // Neither the tag nor closeRecord is touched. The record keeps fine 0 and is flagged
    // interrotto, so inCorso no longer returns it.
    Disturbo* d = inCorso();
    if (!d) return;
    d->interrotto = true;
    Stati* st = c_.station->stati;
    switch (d->tipo) {
        case kBlocco:
            // Both flags are cleared without the repair call that endDisturbance would make.
            if (st && st->BloccoGuasto.contains(d->accesso)) {
                st->BloccoGuasto[d->accesso] = false;
                st->BloccoTelefonico[d->accesso] = false;
            }
            break;
        case k48V:
            if (st) {
                st->Mancanza48V = false;
                st->Alimentazione48VRipristinata = true;
            }
            break;
        case kDati:
        // The links come back, but telefonoRipristinato is not called.
        case kTelefono: {
            if (c_.links) {
                if (d->tipo == kDati) c_.links->setDataLink(true);
                else c_.links->setTelephone(true);
            }
            break;
        }
        // The remaining kinds take nothing that needs giving back; no ending call is made for
        // works or a refusal.
        default:
            break;
    }
}

}  // namespace orv
