/*
 * Finds one field object in the station file's enti table by the kind chosen in the list and its
 * number, reports how worn it is as a percentage, and runs one maintenance intervention at a time.
 * An intervention stores the object's ID and name, writes a random number of seconds into the
 * shared timer's tag and starts the timer. Each tick lowers the tag by one. When the tag reaches
 * zero, tick sets Stato_manutenzione to 1, stops the timer and sends the worker's message. The
 * constructor installs the tick handler and the destructor removes it, so the timer never calls a
 * destroyed object.
 */
#include "operator/Manutenzione.h"

#include <QVariant>
#include <cmath>
#include <utility>

#include "time/Timers.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace orv {

const QString Manutenzione::kNessunEnte =
    QStringLiteral("Non esiste nessun ente di piazzale con i parametri specificati.");
const QString Manutenzione::kOperaio = QStringLiteral("Operaio Manutenzione impianto");

namespace {

// A pair of texts used by two tables with different roles. In kKinds, entry is the text of the
// window's list and prefix is the Tipo_ente prefix it selects. In kNames, entry is the code prefix
// and prefix is the name the desk shows.
struct Kind {
    const char* entry;
    const char* prefix;
};
// "Dispositivo di blocco" is shown by the same lamps as the twin indication.
constexpr Kind kKinds[] = {
    {"Cdb", "cdb"},
    {"Segnale alto 1 lanterna", "sgn1"},
    {"Segnale alto 2 lanterne", "sgn2"},
    {"Segnale alto 3 lanterne", "sgn3"},
    {"Segnale basso", "sgnbasso"},
    {"Annuncio treno", "AT"},
    {"Indicazione gemellata", "IG"},
    {"Scudetto punto", "sc"},
    {"Dispositivo di intallonabilità", "Int"},
    {"Passaggio a livello", "PL"},
    {"Segnale lato strada PL", "sgnPL"},
    {"Dispositivo di Fuori Servizio", "fs"},
    {"Dispositivo di blocco", "IG"},
};

// The state as a percentage in the usual Italian form: "95", "90,25".
// Single precision, as stored: 0.95 gives 95, not 94.99999.
QString percentuale(double stato) {
    const float pct = 100.0f * static_cast<float>(stato);
    // Seven significant digits match single precision, and 'g' drops trailing zeros, so 1.0 gives
    // "100" and 0.9025 gives "90.25" before the comma swap.
    QString t = QString::number(static_cast<double>(pct), 'g', 7);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

// Names of the kinds as the desk's notices use them, longest code first.
constexpr Kind kNames[] = {
    {"sgnbasso", "segnale basso"},
    {"sgnPL", "segnale lato strada PL"},
    {"sgnctl", "controllo lampade"},
    {"sgn", "segnale"},
    {"cdb", "cdb"},
    {"AT", "AT"},
    {"IG", "IG"},
    {"sc", "scudetto"},
    {"Int", "Int"},
    {"PL", "PL"},
    {"fs", "fs"},
};

}  // namespace

QString Manutenzione::nomeEnte(const QString& Tipo_ente, int Numero) {
    // The first matching prefix wins. A Tipo_ente that begins with "sgnPL" gets "segnale lato
    // strada PL" only because "sgnPL" is tried before "sgn".
    for (const Kind& k : kNames)
        if (Tipo_ente.startsWith(QLatin1String(k.entry)))
            return QString::fromUtf8(k.prefix) + QLatin1Char(' ') + QString::number(Numero);
    return Tipo_ente + QLatin1Char(' ') + QString::number(Numero);
}

QString Manutenzione::durata(int secondi) {
    // Whole minutes rounded down to a multiple of five; below five minutes
    // that would be "circa 0 minuti".
    const int minuti = (secondi / 300) * 5;
    if (minuti > 0) return QStringLiteral("circa %1 minuti").arg(minuti);
    return secondi < 60 ? QStringLiteral("meno di un minuto") : QStringLiteral("meno di 5 minuti");
}

QString Manutenzione::ente(int id, const QString& nome) {
    // When no name is known, only the bare ID is shown.
    return nome.isEmpty() ? QString::number(id) : QStringLiteral("%1 (%2)").arg(id).arg(nome);
}

Manutenzione::Manutenzione(ManutenzioneContext c) : c_(std::move(c)) {
    // The handler captures this; the destructor clears it again.
    if (c_.tmrManutenzione) c_.tmrManutenzione->setHandler([this](SimTimer&) { tick(); });
}

Manutenzione::~Manutenzione() {
    // The timer belongs to the main window and outlives this object.
    if (c_.tmrManutenzione) c_.tmrManutenzione->setHandler({});
}

const QStringList& Manutenzione::tipi() {
    // The list is built once, on the first call, in kKinds order. Two entries ("Indicazione
    // gemellata" and "Dispositivo di blocco") select the same IG prefix.
    static const QStringList list = [] {
        QStringList l;
        for (const Kind& k : kKinds) l << QString::fromUtf8(k.entry);
        return l;
    }();
    return list;
}

QString Manutenzione::prefisso(const QString& tipo) {
    // The match is exact and case-sensitive. Any other text returns an empty prefix, which trova
    // turns into a refusal.
    for (const Kind& k : kKinds)
        if (tipo == QString::fromUtf8(k.entry)) return QString::fromLatin1(k.prefix);
    return {};
}

bool Manutenzione::inCorso() const { return c_.tmrManutenzione && c_.tmrManutenzione->enabled(); }

// The tag holds the seconds left; a tag that is not a number reads as 0.
int Manutenzione::secondiRimasti() const { return c_.tmrManutenzione ? c_.tmrManutenzione->tag.trimmed().toInt() : 0; }

Manutenzione::Found Manutenzione::trova(const QString& tipo, const QString& numero) const {
    Found f;
    // A number that vb::IsNumeric rejects gives a Found with ok false and no error, which both
    // callers report as kNessunEnte.
    if (!vb::IsNumeric(numero)) return f;
    // A kind that is not in the list would match every object (a label too).
    if (prefisso(tipo).isEmpty()) {
        f.refused = QStringLiteral("Operazione annullata. \"%1\" non è un tipo di ente: scegliere il tipo dall'elenco.")
                        .arg(tipo.left(40));
        return f;
    }
    if (!c_.station->stationDb) {
        f.error = QStringLiteral("file della stazione non aperto");
        return f;
    }
    // The kind is a prefix of Tipo_ente; the first matching row is taken.
    try {
        // For example, the kind "Segnale alto 1 lanterna" queries Tipo_ente LIKE 'sgn1%'. The
        // number is passed through vb::Val as a numeric parameter.
        const auto rs = c_.station->stationDb->query(
            QStringLiteral("SELECT ID, Stato_manutenzione, Tipo_ente, Numero FROM enti WHERE Tipo_ente LIKE ? "
                           "AND Numero = ? ORDER BY ID LIMIT 1"),
            {prefisso(tipo) + QLatin1Char('%'), vb::Val(numero)});
        // No row leaves ok false, and the callers answer kNessunEnte.
        if (rs.empty()) return f;
        f.ok = true;
        f.id = static_cast<int>(rs.integer(0, 0));
        // The raw value is kept as a QVariant, so VisualizzaStato can tell a NULL apart from a
        // number.
        f.stato = rs.at(0, 1);
        f.nome = nomeEnte(rs.text(0, 2), static_cast<int>(rs.integer(0, 3)));
    } catch (const std::exception& e) {
        f.error = QString::fromLocal8Bit(e.what());
    }
    return f;
}

QString Manutenzione::VisualizzaStato(const QString& tipo, const QString& numero) const {
    if (numero.isEmpty()) return {};
    const Found f = trova(tipo, numero);
    if (!f.refused.isEmpty()) return f.refused;
    if (!f.error.isEmpty()) return QStringLiteral("Stato di manutenzione non leggibile: ") + f.error;
    if (!f.ok) return kNessunEnte;
    // A station file without wear values: say so rather than show 0 %.
    bool number = false;
    const double s = f.stato.isNull() ? 0.0 : f.stato.toDouble(&number);
    if (f.stato.isNull() || !number)
        return QStringLiteral("Lo stato di manutenzione dell'ente numero %1 non è registrato nel file della stazione.")
            .arg(ente(f.id, f.nome));
    return QStringLiteral("L'ente numero ") + ente(f.id, f.nome) + QStringLiteral(" è efficiente al ") +
           percentuale(s) + QStringLiteral("%.");
}

QString Manutenzione::EffettuaManutenzione(const QString& tipo, const QString& numero) {
    if (numero.isEmpty()) return {};
    const Found f = trova(tipo, numero);
    if (!f.refused.isEmpty()) return f.refused;
    if (!f.error.isEmpty()) return QStringLiteral("Manutenzione non avviata: ") + f.error;
    if (!f.ok) return kNessunEnte;
    return launch(f.id, f.nome);
}

QString Manutenzione::EffettuaManutenzioneId(int id) {
    // Without a station file no object can be looked up, so the answer is the same as for an
    // unknown object.
    if (!c_.station->stationDb) return kNessunEnte;
    QString nome;
    try {
        const auto rs =
            c_.station->stationDb->query(QStringLiteral("SELECT Tipo_ente, Numero FROM enti WHERE ID = ?"), {id});
        if (rs.empty()) return kNessunEnte;
        // The name is built as in trova, so the completion message names the object in the same
        // way.
        nome = nomeEnte(rs.text(0, 0), static_cast<int>(rs.integer(0, 1)));
    } catch (const std::exception& e) {
        return QStringLiteral("Manutenzione non avviata: ") + QString::fromLocal8Bit(e.what());
    }
    return launch(id, nome);
}

QString Manutenzione::launch(int id, const QString& nome) {
    // Only one intervention can run at a time. While the timer is enabled, the request is refused
    // and the answer names the object already under maintenance.
    if (inCorso())
        return QStringLiteral(
                   "Impossibile eseguire manutenzione. E' già in corso un intervento di manutenzione "
                   "all'enteEnte ") +
               ente(EnteManutenzione, nomeManutenzione_) + QLatin1Char('.');
    if (!c_.tmrManutenzione) return QStringLiteral("Manutenzione non disponibile: nessuna squadra di manutenzione.");
    // The ID and name are stored before the timer starts, so tick restores this object and names
    // it in the worker's message.
    EnteManutenzione = id;
    nomeManutenzione_ = nome;
    const int massima = c_.DurataGuasti ? c_.DurataGuasti() : 0;
    const double r = c_.station->random ? c_.station->random->next() : 0.0;
    // T = Int(r * massima). For example, r = 0.5 and massima = 3600 give 1800 s, shown as "circa
    // 30 minuti". Without DurataGuasti or a random source, T is 0, and the first tick already ends
    // the work.
    const int T = static_cast<int>(vb::Int(r * massima));
    c_.tmrManutenzione->tag = QString::number(T);
    c_.tmrManutenzione->start();
    return QStringLiteral("Ente numero ") + ente(id, nome) +
           QStringLiteral(" posto in manutenzione. L'operazione richiede ") + durata(T) + QLatin1Char('.');
}

void Manutenzione::tick() {
    SimTimer* t = c_.tmrManutenzione;
    if (!t) return;
    // For example, tag "3" becomes 2 and the tick returns. A tag of 1 becomes 0 and the object is
    // restored.
    const int left = t->tag.trimmed().toInt() - 1;
    t->tag = QString::number(left);
    if (left > 0) return;
    try {
        if (!c_.station->stationDb) throw std::runtime_error("file della stazione non aperto");
        c_.station->stationDb->exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 1 WHERE ID = ?"),
                                    {EnteManutenzione});
    } catch (const std::exception& e) {
        // The work is not lost: the next tick tries again.
        if (c_.notice)
            c_.notice(QStringLiteral("Manutenzione ente %1: stato non aggiornato (%2).")
                          .arg(EnteManutenzione)
                          .arg(QString::fromLocal8Bit(e.what())));
        return;
    }
    // The timer stops only after the write has succeeded, so a failed write is retried on the next
    // tick.
    t->stop();
    // The message goes out with type "Informazione", whose only answer in the incoming telephone
    // is "OK".
    if (c_.RiceviComunicazione)
        c_.RiceviComunicazione(kOperaio,
                               QStringLiteral("Manutenzione ente ") + ente(EnteManutenzione, nomeManutenzione_) +
                                   QStringLiteral(" conclusa."),
                               QStringLiteral("Informazione"));
}

}  // namespace orv
