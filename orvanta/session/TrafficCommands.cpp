/*
 * Carries out the operator's traffic commands on the open session's line and station databases:
 * renumbering a standing train, moving a train to another platform track, recording a delay cause,
 * and using the command paddle. Each command asks its questions through the operator and checks
 * the answers against the stored train state. It then writes its rows inside one transaction and
 * reports the outcome with MostraAvviso or an error. Whether the paddle is held is kept only as
 * the caption of its menu item. While it is held, a click on a track circuit, or on an enti
 * element that is one, releases this station's trains standing there in state 12 or 13.
 */
#include "session/TrafficCommands.h"

#include <QHash>
#include <optional>

#include "corvel/cmdl1.h"
#include "session/MainProgram.h"
#include "session/StationOpening.h"
#include "util/Vb.h"

namespace orv {

// The captions of the paddle menu item. The menu shows the action still open: take the paddle
// while it is down, put it down while it is held.
const QString TrafficCommands::kPalettaPrendi = QStringLiteral("&Paletta di comando (prendi)");
const QString TrafficCommands::kPalettaPosa = QStringLiteral("&Paletta di comando (posa)");

namespace {

const QString kMenuPaletta = QStringLiteral("mnuStrumentiPaletta");

const QString kNumeriMancanti = QStringLiteral(
    "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno ed il nuovo numero che si "
    "vuole assegnare.");
const QString kBinarioMancante = QStringLiteral(
    "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno ed il nuovo binario che si "
    "vuole assegnare.");
const QString kCausaMancante = QStringLiteral(
    "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno e la causa ritardo che si "
    "vuole assegnare.");

QString nessunTreno(const QString& n) {
    return QStringLiteral("Operazione annullata. Non esiste treno con numero ") + n + QLatin1Char('.');
}

// A typed train number in its plain form ("02101 " -> "2101").
std::optional<QString> numeroTreno(const std::optional<QString>& typed) {
    // No typed text, or text that trainNumber rejects, gives no number.
    if (!typed) return std::nullopt;
    const auto n = corvel::cmdl1::trainNumber(*typed);
    if (!n) return std::nullopt;
    return QString::number(*n);
}

// One train's row of generalita_treni. sensoRaw keeps Senso exactly as stored, so a direction that
// does not change is written back unaltered instead of as 1 or 0.
struct TrainRow {
    QString pos1, pos2, stato;
    bool senso = true;
    QVariant sensoRaw;
};

// Returns the row of the train with that number, or none. The number is bound as an integer, so it
// is expected in the plain form numeroTreno gives.
std::optional<TrainRow> readTrain(const db::Connection& ln, const QString& numero) {
    const auto rs =
        ln.query(QStringLiteral("SELECT Posizione1, Posizione2, Stato, Senso FROM generalita_treni WHERE Numero = ?"),
                 {numero.toLongLong()});
    if (rs.empty()) return std::nullopt;
    return TrainRow{rs.text(0, 0), rs.text(0, 1), rs.text(0, 2), rs.yes(0, 3), rs.at(0, 3)};
}

// Splits a state or position field into words. Runs of spaces count as one, and leading or
// trailing spaces give no empty word, so value(0) is always the state code.
QStringList words(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// States in which a train can be given another number: at a signal, at a
// low signal, in passenger service (dwelling, waiting for its departure
// time, getting ready to leave) or at the end of its run.
bool rinumerabile(const QString& code) {
    for (const char* c : {"4", "10", "14", "20", "21", "22"})
        if (code == QLatin1String(c)) return true;
    return false;
}

// What a train standing in another state waits for; empty for a state in
// which it is not standing.
QString fermoPer(const QString& code) {
    // A code not listed here gives an empty reason, and the caller then reports the train as not
    // standing.
    static const QHash<QString, QString> kMotivi = {
        {QStringLiteral("11"), QStringLiteral("attende il via libera di blocco")},
        {QStringLiteral("12"), QStringLiteral("attende il licenziamento del DM con la Paletta di Comando")},
        {QStringLiteral("13"), QStringLiteral("attende il termine delle operazioni")},
        {QStringLiteral("15"), QStringLiteral("attende il nulla osta del DM per la ripresa della marcia")},
        {QStringLiteral("30"), QStringLiteral("ha un guasto tecnico")},
        {QStringLiteral("31"), QStringLiteral("è in riparazione")},
        {QStringLiteral("32"), QStringLiteral("ha un'anomalia")},
    };
    return kMotivi.value(code);
}

}  // namespace

// ------------------------------------------------------- change train number

void TrafficCommands::cambiaNumeroTreno() {
    // All three questions are asked before any answer is checked. Only Cancel on the last one ends
    // the command silently; a blank or invalid number is reported afterwards.
    Operator& op = main_.op();
    const auto typedA = op.inputText(QStringLiteral("Indicare il numero attuale assegnato al treno:"));
    const auto typedB = op.inputText(QStringLiteral("Indicare il nuovo numero da assegnare al treno:"));
    const Operator::Answer inverti = op.askYesNoCancel(QStringLiteral("Invertire il senso di marcia del treno?"));
    if (inverti == Operator::Answer::Cancel) return;
    const auto a = numeroTreno(typedA);
    const auto b = numeroTreno(typedB);
    if (!a || !b) {
        op.error(kNumeriMancanti);
        return;
    }
    // Without an open session there is nothing to renumber, and the command ends without a
    // message.
    if (!main_.lineConnection || !main_.stationConnection) return;
    const db::ConnectionPtr ln = main_.lineConnection;

    try {
        // The new number must already belong to a train in generalita_treni. The command swaps the
        // position, state and direction of the two rows; it does not rename one of them.
        const auto trainA = readTrain(*ln, *a);
        if (!trainA) return op.error(nessunTreno(*a));
        const auto trainB = readTrain(*ln, *b);
        if (!trainB) return op.error(nessunTreno(*b));

        // Standing, alone on one track circuit of this station.
        const QString notOnOne = QStringLiteral("Operazione annullata. Il treno ") + *a +
                                 QStringLiteral(
                                     " non è fermo su un solo CDB. Per cambiare numero ad un treno è "
                                     "necessario che esso sia fermo e su un solo CDB.");
        // The first word of Posizione2 lists the occupied track circuits joined by '|'. "7" is one
        // circuit; "7|8" is two and is refused.
        const QString chain = trainA->pos2.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (chain.contains(QLatin1Char('|'))) return op.error(notOnOne);
        QStringList stato = words(trainA->stato);
        const QString code = stato.value(0);
        if (!rinumerabile(code)) {
            // A train that stands (the train list shows it at 0 km/h) is not
            // told it is moving: it is told what it waits for.
            if (const QString motivo = fermoPer(code); !motivo.isEmpty())
                return op.error(QStringLiteral("Operazione annullata. Il treno ") + *a +
                                QStringLiteral(" è fermo ma ") + motivo +
                                QStringLiteral(": si può cambiare numero solo a un treno fermo a un segnale, in "
                                               "servizio viaggiatori o a fine corsa."));
            return op.error(QStringLiteral("Operazione annullata. Il treno ") + *a +
                            QStringLiteral(" non è fermo. Per cambiare numero ad un treno è necessario che esso sia "
                                           "fermo e su un solo CDB."));
        }
        // A train on the line or at another station stands on no track
        // circuit of this one.
        bool numeric = false;
        const int c = chain.toInt(&numeric);
        if (!numeric || trainA->pos1 != QStringLiteral("PdS|") + main_.NomeStazione) return op.error(notOnOne);

        // The signal in front of the train, and one at the other end of its
        // track circuit facing the other way.
        const int signalWord = code == QLatin1String("4") ? 1 : 2;
        // In state 4 the signal is the second word of Stato; in the other renumberable states it
        // is the third. For example, "4 S12" and "20 300 S12" both give g = "S12".
        const QString g = stato.value(signalWord);
        // A train in state 14 looks for an opposite low signal (sgnbasso). Any other train looks
        // for a signal of type sgn1, sgn2 or sgn3.
        const bool shunting = code == QLatin1String("14");
        const auto candidates = main_.stationConnection->query(
            shunting ? QStringLiteral("SELECT Numero, Tipo_CDB FROM enti WHERE Tipo_ente LIKE 'sgnbasso%' "
                                      "ORDER BY Numero")
                     : QStringLiteral("SELECT Numero, Tipo_CDB FROM enti WHERE (Tipo_ente LIKE 'sgn1%' OR "
                                      "Tipo_ente LIKE 'sgn2%' OR Tipo_ente LIKE 'sgn3%') ORDER BY Numero"));
        QString opposite;
        // The opposite signal is the first candidate by Numero, other than g, whose Tipo_CDB has
        // circuit c as its second word.
        for (int r = 0; r < candidates.rowCount() && opposite.isEmpty(); ++r) {
            const QString numero = candidates.text(r, 0);
            if (numero == g) continue;
            if (words(candidates.text(r, 1)).value(1) == QString::number(c)) opposite = numero;
        }

        QString newState = trainA->stato;
        bool newSenso = trainA->senso;
        // With no opposite signal, the earlier Yes/No answer is not used. The operator chooses
        // here between waiting for g, with state and direction unchanged, and turning the train
        // round into state 12, from which only the paddle releases it.
        if (opposite.isEmpty()) {
            const bool reverse = op.askYesNo(
                QStringLiteral("Invertire anche il senso di marcia del convoglio?") + QLatin1Char('\n') +
                QStringLiteral("Scegliendo No verrà attesa l'apertura del segnale ") + g +
                QStringLiteral("; non esiste un segnale di paretenza nella direzione opposta. Il treno dovrà quindi "
                               "essere licenziato con Paletta di Comando."));
            if (reverse) {
                newState = QStringLiteral("12");
                newSenso = !newSenso;
            }
        } else if (inverti == Operator::Answer::Yes) {
            while (stato.size() <= signalWord) stato << QStringLiteral("0");
            // A Yes with an opposite signal keeps the state code and waiting values and replaces
            // only the signal word, padding missing words with "0". For example, "4" with opposite
            // S3 becomes "4 S3". A No leaves the state and direction as they were.
            stato[signalWord] = opposite;
            newState = stato.join(QLatin1Char(' '));
            newSenso = !newSenso;
        }
        const QVariant sensoB = newSenso == trainA->senso ? trainA->sensoRaw : QVariant(newSenso ? 1 : 0);

        // The two row updates and the departure wait share one transaction, so the swap is never
        // half done.
        db::Transaction tx(ln);
        const QString update = QStringLiteral(
            "UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ?, Senso = ? WHERE Numero = ?");
        // Row b takes train a's position, state and direction. Row a then takes b's former values,
        // which were read before either write. When a equals b, only the state and direction
        // change.
        ln->exec(update, {trainA->pos1, trainA->pos2, newState, sensoB, b->toLongLong()});
        if (*a != *b) ln->exec(update, {trainB->pos1, trainB->pos2, trainB->stato, trainB->sensoRaw, a->toLongLong()});
        // A train that had ended its run starts its service under the new
        // number and dwells until its departure.
        const QStringList nuovo = words(newState);
        if (nuovo.value(0) == QLatin1String("4")) {
            const QVariant d =
                ln->scalar(QStringLiteral("SELECT Orario_partenza FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                           {b->toLongLong(), main_.NomeStazione});
            // A missing or NULL departure time at this station leaves state 4 as set. The wait is
            // the departure time minus the simulation time, and a departure already past waits 5.
            // For example, departure 36000 at time 35700 gives "20 300 S12"; at time 36100 it
            // gives "20 5 S12".
            if (d.isValid() && !d.isNull()) {
                long long wait = d.toLongLong() - main_.OraSimulazione;
                if (wait < 0) wait = 5;
                ln->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"),
                         {QStringLiteral("20 %1 %2").arg(wait).arg(nuovo.value(1)), b->toLongLong()});
            }
        }
        tx.commit();
        QString done = QStringLiteral("Cambio numero eseguito: il treno ") + *a +
                       QStringLiteral(" circola ora come treno ") + *b + QLatin1Char('.');
        if (newSenso != trainA->senso) done += QStringLiteral(" Senso di marcia invertito.");
        // State 12 is set only by the reversal chosen when no opposite signal exists.
        if (newState == QLatin1String("12"))
            done += QStringLiteral(" Il treno dovrà essere licenziato con Paletta di Comando.");
        main_.MostraAvviso(done, 0);
    } catch (const db::DbError& e) {
        // Nothing was written (the transaction rolled back).
        op.error(QStringLiteral("Operazione annullata. Il numero del treno non è stato cambiato: ") + e.text());
    }
}

// ----------------------------------------------------- change platform track

void TrafficCommands::cambiaBinarioTreno() {
    Operator& op = main_.op();
    const auto n = op.inputText(
        QStringLiteral("Indicare il treno per cui si vuole modificare il binario di ricevimento/partenza:"));
    const auto t = op.inputText(QStringLiteral("Indicare il nuovo binario di ricevimento per il treno indicato:"));
    // The original track is asked for, and required, only when passenger information is on,
    // because only then does an announcement name it.
    const bool announce = passengerInformation();
    std::optional<QString> o;
    if (announce)
        o = op.inputText(QStringLiteral(
            "Indicare il binario originario di ricevimento per il treno indicato, per l'annuncio al pubblico:"));

    const auto train = numeroTreno(n);
    // A track must be non-blank and must not contain '|' or '@', the separators that cambioBinario
    // writes into AutAsModificheBin around the train and the track.
    auto track = [](const std::optional<QString>& s) -> std::optional<QString> {
        if (!s) return std::nullopt;
        const QString v = s->trimmed();
        if (v.isEmpty() || v.contains(QLatin1Char('|')) || v.contains(QLatin1Char('@'))) return std::nullopt;
        return v;
    };
    const auto nuovo = track(t);
    const auto originario = track(o);
    // Cancelled or blank answers, and a train number that trainNumber rejects, all end here with
    // the same message.
    if (!train || !nuovo || (announce && !originario)) {
        op.error(kBinarioMancante);
        return;
    }
    // The export and the announcement name the train and the track to the
    // public: both must be the station's.
    if (const QString why = binarioNonValido(*train, *nuovo); !why.isEmpty()) {
        op.error(why);
        return;
    }

    // Without an announcement, the original track is passed as an empty string.
    cambioBinario(*train, *nuovo, originario.value_or(QString()));
}

void TrafficCommands::cambioBinario(const QString& train, const QString& nuovo, const QString& originario) {
    corvel::cmdl1& lib = main_.library();
    // Each change appends one "|train@track" entry, for example "|2101@4". Earlier entries stay,
    // so the list grows over the session.
    lib.AutAsModificheBin += QLatin1Char('|') + train + QLatin1Char('@') + nuovo;
    main_.MostraAvviso(QStringLiteral("Indicazione per file di outoput per SSI modificata: treno ") + train +
                           QStringLiteral(" assegnato al binario ") + nuovo,
                       0);
    // Nome_PdS is set to this station's name before the speech hook is called. The hook, when set,
    // gets the train as an integer together with the new and original tracks.
    if (passengerInformation()) {
        lib.Nome_PdS = main_.NomeStazione;
        if (AutAsSintesiVocale) AutAsSintesiVocale(train.toInt(), QStringLiteral("Cambio binario"), nuovo, originario);
    }
}

// A platform track as the timetable names it, "4" or "4A" (a number from 1
// to 99 and a known suffix), or as the routes name it, "IV": its Roman
// numeral, or empty.
QString TrafficCommands::numeraleBinario(const QString& binario) {
    static const char* const kSuffixes[] = {"A",  "B",  "C",  "D",   "E",   "T",    "NO",   "SU",
                                            "OV", "ES", "Tr", "SUD", "EST", "NORD", "OVEST"};
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    for (int n = 1; n <= 99; ++n)
        if (binario == QLatin1String(kTens[n / 10]) + QLatin1String(kUnits[n % 10])) return binario;
    QString rest = binario;
    // Suffixes are tried in list order, and the last one that matches wins, so a longer suffix
    // listed after a shorter ending prevails. For example, "4SUD" first loses "D" to give "4SU",
    // then loses "SUD" to give "4".
    for (const char* suffix : kSuffixes)
        if (binario.endsWith(QLatin1String(suffix))) rest = binario.left(binario.size() - int(qstrlen(suffix)));
    bool ok = false;
    const int n = rest.toInt(&ok);
    // What remains must be the number in its plain form, so "04", "+4" and "4 " are refused. For
    // example, "12B" gives "XII".
    if (!ok || n < 1 || n > 99 || rest != QString::number(n)) return {};
    return QLatin1String(kTens[n / 10]) + QLatin1String(kUnits[n % 10]);
}

QString TrafficCommands::binarioNonValido(const QString& train, const QString& binario) const {
    const QString annullata = QStringLiteral("Operazione annullata. ");
    const QString roman = numeraleBinario(binario);
    if (roman.isEmpty())
        return annullata + QStringLiteral(
                               "\"%1\" non è un binario: un numero da 1 a 99, con un eventuale suffisso, "
                               "o il suo numero romano (4, 4A, IV).")
                               .arg(binario.left(40));
    if (!main_.lineConnection || !main_.stationConnection) return annullata + QStringLiteral("Nessun PdS aperto.");
    try {
        // The train must have a stop in circolazione at this station.
        if (main_.lineConnection
                ->query(QStringLiteral("SELECT Numero FROM circolazione WHERE Numero = ? AND Stazione = ?"),
                        {train.toLongLong(), main_.NomeStazione})
                .empty())
            return annullata +
                   QStringLiteral("Il treno %1 non circola nella stazione di %2.").arg(train, main_.NomeStazione);
        const auto routes = main_.stationConnection->query(QStringLiteral("SELECT Nome FROM itinerari"));
        // The track belongs to the station when its Roman numeral is one of the '-'-separated
        // parts of some route name. For example, a route named "1-IV" admits "4", "4A" and "IV".
        for (int r = 0; r < routes.rowCount(); ++r)
            for (const QString& part : routes.text(r, 0).split(QLatin1Char('-')))
                if (part.trimmed() == roman) return {};
    } catch (const db::DbError& e) {
        return annullata + e.text();
    }
    return annullata +
           QStringLiteral("Il binario %1 non è un binario della stazione: nessun itinerario vi conduce.").arg(binario);
}

// --------------------------------------------------------- insert delay cause

void TrafficCommands::inserisciCausaRitardo() {
    Operator& op = main_.op();
    const auto n =
        op.inputText(QStringLiteral("Indicare il numero del treno di cui si vuole inserire la causa di ritardo:"));
    const auto k = op.inputText(QStringLiteral("Indicare la causa di ritardo:"));
    // A cancelled or blank answer to either question ends the command before the database is
    // touched.
    if (!n || !k || n->trimmed().isEmpty() || k->trimmed().isEmpty()) {
        op.error(kCausaMancante);
        return;
    }
    // The cause is read back with the line database by every session: a
    // longer one would lock the station.
    if (k->trimmed().size() > kLongestText) {
        op.error(QStringLiteral("Operazione annullata. La causa di ritardo è lunga %1 caratteri (al massimo %2).")
                     .arg(k->trimmed().size())
                     .arg(kLongestText));
        return;
    }
    if (!main_.lineConnection) return;

    // Errors are shown as a runtime error, with its number and description, together with the
    // application path.
    auto runtimeError = [&](long long number, const QString& description) {
        op.error(QStringLiteral("Si è verificato un errore nell'inserimento della causa di ritardo, probabilmente per "
                                "il fatto che non è stato inserito un numero treno valido.") +
                     QLatin1Char('\n') + QStringLiteral("Errore Runtime numero: ") + QString::number(number) +
                     QStringLiteral(". Descrizione: ") + description,
                 main_.appPath());
    };
    std::int32_t numero = 0;
    try {
        // A VbError from the conversion to a 32-bit number is reported as Overflow when its code
        // says so, and otherwise as a type mismatch.
        numero = vb::CLngText(*n);
    } catch (const VbError& e) {
        runtimeError(e.code(), e.code() == VbError::Overflow ? QStringLiteral("Overflow")
                                                             : QStringLiteral("Tipo non corrispondente"));
        return;
    }
    try {
        db::Transaction tx(main_.lineConnection);
        // The trimmed cause is stored. The count of changed rows tells whether any train had that
        // number, and a count of zero is reported after the commit.
        const int changed = main_.lineConnection->exec(
            QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = ? WHERE Numero = ?"), {k->trimmed(), numero});
        tx.commit();
        if (changed == 0) op.error(nessunTreno(QString::number(numero)));
        else
            main_.MostraAvviso(QStringLiteral("Causa di ritardo ") + k->trimmed() +
                                   QStringLiteral(" inserita per il treno ") + QString::number(numero) +
                                   QLatin1Char('.'),
                               0);
    } catch (const db::DbError& e) {
        // The code a failed statement of the database layer always had.
        runtimeError(-2147467259LL, e.text());
    }
}

// ------------------------------------------------------------------ paddle

bool TrafficCommands::palettaPresa() const {
    // The paddle is held when its menu item offers to put it down. The caption is compared without
    // the accelerator '&' that kPalettaPosa carries.
    return main_.menus().shownCaption(kMenuPaletta) == QLatin1String("Paletta di comando (posa)");
}

// Toggles the paddle. The caption switches to the opposite action, and the setPaddle hook, when
// set, is told the new state.
void TrafficCommands::paletta() {
    const bool take = !palettaPresa();
    main_.menus().setCaption(kMenuPaletta, take ? kPalettaPosa : kPalettaPrendi);
    if (main_.hooks.setPaddle) main_.hooks.setPaddle(take);
}

void TrafficCommands::posaPaletta() {
    // Puts the paddle down only if it is held, so it can be called at any time.
    if (palettaPresa()) paletta();
}

// A train held for its operations (13) is set to wait attesaSgn at its signal (10). With attesaSgn
// 30, "13 S5" becomes "10 30 S5" and "13" becomes "10 30"; any other state gives an empty string.
QString fineAttesaOperazioni(const QString& stato, std::int32_t attesaSgn) {
    const QStringList w = words(stato);
    if (w.value(0) != QLatin1String("13")) return {};
    // The signal word of a written order's hold; a transit stopped for its
    // operations has none, and the waiting tick finds the signal ahead.
    const QString signal = w.value(1);
    return QStringLiteral("10 %1").arg(attesaSgn) + (signal.isEmpty() ? QString() : QLatin1Char(' ') + signal);
}

int ordinePalettaCdb(const db::ConnectionPtr& line, const QString& NomeStazione, int cdb, std::int32_t attesaSgn) {
    if (!line) return 0;
    const QString circuit = QString::number(cdb);
    try {
        // The read and all releases share one transaction. A database error returns 0 without
        // committing.
        db::Transaction tx(line);
        const auto rs =
            line->query(QStringLiteral("SELECT Numero, Posizione2, Stato FROM generalita_treni WHERE Posizione1 = ?"),
                        {QStringLiteral("PdS|") + NomeStazione});
        int released = 0;
        for (int r = 0; r < rs.rowCount(); ++r) {
            // Only this station's trains in state 12 or 13 are released, and only when the circuit
            // is one of the '|'-separated entries in the first word of Posizione2. For example,
            // circuit 13 matches "12|13|14", but circuit 1 does not match "12".
            const QString code = words(rs.text(r, 2)).value(0);
            if (code != QLatin1String("12") && code != QLatin1String("13")) continue;
            const QStringList chain =
                rs.text(r, 1).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).split(QLatin1Char('|'));
            if (!chain.contains(circuit)) continue;
            // State 13 moves to the signal wait from fineAttesaOperazioni. State 12 restarts as "0
            // PASS", with Velocita and Velocita_max both set to 30. The result is the number of
            // rows updated.
            if (code == QLatin1String("13"))
                released += line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = ? WHERE Numero = ?"),
                                       {fineAttesaOperazioni(rs.text(r, 2), attesaSgn), rs.integer(r, 0)});
            else
                released += line->exec(QStringLiteral("UPDATE generalita_treni SET Stato = '0 PASS', Velocita = 30, "
                                                      "Velocita_max = 30 WHERE Numero = ?"),
                                       {rs.integer(r, 0)});
        }
        tx.commit();
        return released;
    } catch (const db::DbError&) {
        return 0;
    }
}

int ordinePalettaEnte(const db::ConnectionPtr& station, const db::ConnectionPtr& line, const QString& NomeStazione,
                      int id, std::int32_t attesaSgn) {
    if (!station) return 0;
    try {
        // Only an element whose Tipo_ente begins with "cdb", in any case, is a track circuit, and
        // its Numero is the circuit released. An unknown ID, any other element, or a database
        // error releases nothing.
        const auto rs = station->query(QStringLiteral("SELECT Tipo_ente, Numero FROM enti WHERE ID = ?"), {id});
        if (rs.empty() || !rs.text(0, 0).startsWith(QLatin1String("cdb"), Qt::CaseInsensitive)) return 0;
        return ordinePalettaCdb(line, NomeStazione, static_cast<int>(rs.integer(0, 1)), attesaSgn);
    } catch (const db::DbError&) {
        return 0;
    }
}

QString TrafficCommands::avvisoPaletta(int cdb, int licenziati) {
    // A cdb of 0 or less stands for a click that found no track circuit. The count then picks the
    // singular or plural wording.
    if (cdb <= 0)
        return QStringLiteral(
            "Paletta di Comando: nessun circuito di binario nel punto indicato. Fare clic su un "
            "circuito di binario.");
    const QString su = QStringLiteral("Paletta di Comando sul CdB %1: ").arg(cdb);
    if (licenziati <= 0) return su + QStringLiteral("nessun treno in attesa di licenziamento del DM.");
    if (licenziati == 1) return su + QStringLiteral("ordine di partenza dato, 1 treno licenziato.");
    return su + QStringLiteral("ordine di partenza dato, %1 treni licenziati.").arg(licenziati);
}

int TrafficCommands::ordinePaletta(int cdb) {
    // With the paddle down, a click gives no order and releases nothing.
    if (!palettaPresa()) return 0;
    return ordinePalettaCdb(main_.lineConnection, main_.NomeStazione, cdb, main_.AttesaSgn);
}

int TrafficCommands::ordinePalettaEnte(int id) {
    // As with ordinePaletta, nothing happens unless the paddle is held; the element's ID is
    // resolved to its track circuit first.
    if (!palettaPresa()) return 0;
    return orv::ordinePalettaEnte(main_.stationConnection, main_.lineConnection, main_.NomeStazione, id,
                                  main_.AttesaSgn);
}

}  // namespace orv
