/*
 * Answers two operator enquiries about a typed train number: a running enquiry with planned and
 * actual times at each stop, and a characteristics enquiry with the train's general data and
 * planned times. Both parse the typed text first, then read generalita_treni and circolazione from
 * the station's line database, with the stops in running order. The esito and messaggio of the
 * Answer they fill say why an answer is incomplete. Any exception while reading replaces the whole
 * answer with an error answer that keeps only the number.
 */
#include "operator/TrainEnquiry.h"

#include "corvel/cmdl1.h"
#include "util/Vb.h"

namespace orv {

namespace {

using Esito = EnquiryAnswer::Esito;

// The run in running order: the origin (no planned arrival) first.
const QString kRunOrder =
    QStringLiteral(" ORDER BY CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo, Orario_partenza");

// Station names match regardless of case, so the station's own name is found in the run whatever
// its capitalisation in the database.
bool sameStation(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Turns a stored time into "h:nn" text through the library's UnMkTime; a null time gives an empty
// string, so a missing planned time shows as blank.
QString hm(const corvel::cmdl1& lib, const QVariant& v) {
    if (v.isNull()) return QString();
    return vb::FormatDate(lib.UnMkTime(static_cast<std::int32_t>(v.toLongLong())), QStringLiteral("h:nn"));
}

// Strictly before T (a missing time never is).
bool before(const QVariant& v, std::int32_t T) { return !v.isNull() && v.toLongLong() < T; }

QString unknownTrain(std::int32_t n) {
    return QStringLiteral("Nessun treno con il numero %1 circola sulla linea.").arg(n);
}
QString noTimetable(std::int32_t n) { return QStringLiteral("Il treno %1 non ha orari sulla linea.").arg(n); }
QString notHere(std::int32_t n, const QString& station) {
    return QStringLiteral("Il treno %1 non ferma e non transita a %2.").arg(n).arg(station);
}
QString readError(const std::exception& e) {
    return QStringLiteral("Informazioni non disponibili: errore nella lettura della linea (%1).")
        .arg(QString::fromStdString(e.what()));
}

// Shared by both Answer types: on text that is not a train number it sets NonNumerico and the
// bad-number text and returns false, and the caller then returns the answer unchanged.
template <class A>
bool parse(const QString& typed, A& a) {
    const auto n = corvel::cmdl1::trainNumber(typed);
    if (!n) {
        a.esito = Esito::NonNumerico;
        a.messaggio = enquiryBadNumberText();
        return false;
    }
    a.numero = *n;
    return true;
}

}  // namespace

QString enquiryBadNumberText() { return QStringLiteral("Il numero di treno inserito non è correttamente formattato!"); }

// ------------------------------------------------------ running enquiry

InfoCircolazione::Answer InfoCircolazione::invia(const QString& typed) {
    Answer a;
    if (!parse(typed, a)) return a;
    const std::int32_t n = a.numero;
    try {
        corvel::cmdl1& lib = *c_.lib;
        const QString& N = c_.station->NomeStazione;
        const std::int32_t T = c_.station->now();
        // A scalar that is not valid means generalita_treni has no row for this number, so the
        // enquiry stops before any timetable is read.
        if (!c_.station->lineDb->scalar(QStringLiteral("SELECT Numero FROM generalita_treni WHERE Numero = ?"), {n})
                 .isValid()) {
            a.esito = Esito::TrenoSconosciuto;
            a.messaggio = unknownTrain(n);
            return a;
        }
        // The library's station name is set to this station before the library calls below
        // (RicavaInfoCircolazione and both CercaListaTreni checks).
        lib.Nome_PdS = N;
        a.info = lib.RicavaInfoCircolazione(n, T);

        const auto rs = c_.station->lineDb->query(
            QStringLiteral("SELECT Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza "
                           "FROM circolazione WHERE Numero = ?") +
                kRunOrder,
            {n});
        // The train is known but has no rows in circolazione, so there is no run to show.
        if (rs.empty()) {
            a.esito = Esito::SenzaOrario;
            a.messaggio = noTimetable(n);
            return a;
        }

        // Actual times only for events in the simulated past; at this station
        // only for events that really happened. Once the train is found held
        // here past its expected departure, no later station has one.
        bool held = false;
        bool callsHere = false;
        for (int r = 0; r < rs.rowCount(); ++r) {
            EnquiryStop s;
            s.stazione = rs.text(r, 0);
            const bool here = sameStation(s.stazione, N);
            callsHere = callsHere || here;
            s.partenzaPrevista = hm(lib, rs.at(r, 2));
            const bool departs = !rs.at(r, 2).isNull();
            // The first row is the origin, which has no planned arrival, so it gets no arrival
            // fields at all.
            if (r > 0) {
                s.arrivoPrevisto = hm(lib, rs.at(r, 1));
                // Example with T = 1000: an actual arrival of 990 at another station, before any
                // hold, is shown; 1010 is not. At this station the arrival time is shown only if
                // CercaListaTreni finds the train in the "Arrivo" list.
                if (before(rs.at(r, 3), T) &&
                    ((!held && !here) || (here && lib.CercaListaTreni(n, QStringLiteral("Arrivo")))))
                    s.arrivoEffettivo = hm(lib, rs.at(r, 3));
            }
            // At this station, an actual departure time earlier than T is shown only if the train
            // is in the "Partenza" list. Otherwise the train counts as held here, and every later
            // station then loses its actual times.
            if (departs && before(rs.at(r, 4), T)) {
                if (here) {
                    if (lib.CercaListaTreni(n, QStringLiteral("Partenza"))) s.partenzaEffettiva = hm(lib, rs.at(r, 4));
                    else held = true;
                } else if (!held) {
                    s.partenzaEffettiva = hm(lib, rs.at(r, 4));
                }
            }
            a.fermate.push_back(s);
        }
        // The stops are still returned and esito is left as it is; only the message notes that the
        // train neither stops nor passes here.
        if (!callsHere) a.messaggio = notHere(n, N);
    } catch (const std::exception& e) {
        // The answer is rebuilt from scratch so that stops collected before the exception are
        // dropped.
        a = Answer();
        a.numero = n;
        a.esito = Esito::Errore;
        a.messaggio = readError(e);
    }
    return a;
}

// ----------------------------------------------- characteristics enquiry

const std::array<QString, InfoConvogli::kCharacteristics>& InfoConvogli::labels() {
    static const std::array<QString, kCharacteristics> l = {
        QStringLiteral("Numero treno:"),         QStringLiteral("Classificazione:"),
        QStringLiteral("Impresa ferroviaria:"),  QStringLiteral("Composizione:"),
        QStringLiteral("Giorni di esercizio*:"), QStringLiteral("Note al treno:"),
        QStringLiteral("Marcia prioritaria:"),   QStringLiteral("Lunghezza fuori respingenti:"),
        QStringLiteral("Rango di velocità:")};
    return l;
}

QString InfoConvogli::daysTooltip() {
    return QStringLiteral(
        "* Si faccia riferimento al manuale del simulatore per la spiegazione di questa caratteristica");
}

InfoConvogli::Answer InfoConvogli::invia(const QString& typed) {
    Answer a;
    if (!parse(typed, a)) return a;
    const std::int32_t n = a.numero;
    try {
        corvel::cmdl1& lib = *c_.lib;
        const auto g = c_.station->lineDb->query(
            QStringLiteral("SELECT Numero, Classificazione, \"IF\", Composizione, Giorni, Note, Marcia_prioritaria, "
                           "Lunghezza, Rango FROM generalita_treni WHERE Numero = ?"),
            {n});
        if (g.empty()) {
            a.esito = Esito::TrenoSconosciuto;
            a.messaggio = unknownTrain(n);
            return a;
        }
        // These columns go straight into the entry of info with the same index; entries 5, 6 and 7
        // need formatting and are filled below.
        for (int i : {0, 1, 2, 3, 4, 8}) a.info[static_cast<size_t>(i)] = g.text(0, i);
        // A blank note is no note.
        const QString note = g.text(0, 5);
        if (note.trimmed().isEmpty()) {
            a.info[5] = QStringLiteral("Non presenti");
        } else if (note.size() > 63) {
            a.info[5] = note.left(60) + QStringLiteral("...");
            a.noteTooltip = note;
        } else {
            a.info[5] = note;
        }
        a.info[6] = g.yes(0, 6) ? QStringLiteral("Al treno VIENE applicata marcia prioritaria")
                                : QStringLiteral("Al treno NON VIENE applicata marcia prioritaria");
        a.info[7] = g.text(0, 7) + QStringLiteral(" metri");

        const auto rs = c_.station->lineDb->query(
            QStringLiteral("SELECT Stazione, Orario_arrivo, Orario_partenza FROM circolazione WHERE Numero = ?") +
                kRunOrder,
            {n});
        if (rs.empty()) {
            a.esito = Esito::SenzaOrario;
            a.messaggio = noTimetable(n);
            return a;
        }
        bool callsHere = false;
        for (int r = 0; r < rs.rowCount(); ++r) {
            EnquiryStop s;
            s.stazione = rs.text(r, 0);
            callsHere = callsHere || sameStation(s.stazione, c_.station->NomeStazione);
            // As in the running enquiry, the origin row has no arrival shown.
            if (r > 0) s.arrivoPrevisto = hm(lib, rs.at(r, 1));
            s.partenzaPrevista = hm(lib, rs.at(r, 2));
            a.fermate.push_back(s);
        }
        if (!callsHere) a.messaggio = notHere(n, c_.station->NomeStazione);
    } catch (const std::exception& e) {
        // The answer is reset so that fields and stops already filled before the exception are not
        // returned.
        a = Answer();
        a.numero = n;
        a.esito = Esito::Errore;
        a.messaggio = readError(e);
    }
    return a;
}

}  // namespace orv
