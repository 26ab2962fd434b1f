// Passenger information: the Output.ssi export read by the station's
// departure and arrival boards, and the texts of the spoken announcements.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <stdexcept>

#include "util/OutputFile.h"
#include "RunOrder.h"
#include "corvel/cmdl1.h"
#include "util/Random.h"
#include "util/Vb.h"

namespace corvel {

using namespace detail;

namespace {

// Every line of Output.ssi ends with CR LF, both the lines written by line() and the separator
// between train blocks.
const QString kCrLf = QStringLiteral("\r\n");

// One row of the category table: the timetable's Classificazione, the category name shown on the
// boards and the spoken name used in announcements.
struct Category {
    // Compared exactly, letter case included, with the trimmed Classificazione.
    const char* classificazione;
    const char* ssi;      // nullptr: not exported
    const char* parlato;  // nullptr: not announced
};

// Spoken names are written as the voice reads them best (and joined to the
// number as they stand).
const Category kCategories[] = {
    {"ES*", "Eurostar", "Eurostar Italia "},
    {"ES* AV", nullptr, "Eurostar Italia A vù"},
    {"Tbiz", nullptr, "Ti Biz "},
    {"Tok", nullptr, "Trenokey "},
    {"EC", "Eurocity", "Eurositi "},
    {"EN", "Euronight", nullptr},
    {"IC", "Intercity", "Intersiti "},
    {"ICN", nullptr, "Intersiti notte"},
    {"ICp", "Intercity Plus", "Intersiti plus "},
    {"EXP", "Espresso", "Espresso "},
    {"D", "Diretto", "Diretto "},
    {"IR", "Interregionale", "Interregionale "},
    {"R", "Regionale", "Regionale "},
    {"S", "Suburbano", "Suburbano "},
    {"LOC", "Regionale", "Locale "},
    {"RAP", "Eurostar", "Rapido "},
    {"MET", "Suburbano", "Metropolitano "},
    {"LIS", nullptr, "Locomotiva Isolata "},
    {"MRV", nullptr, "Merci rapido veloce "},
    {"MRS", nullptr, "Merci rapido speciale "},
    {"TC", nullptr, "del traffico intermodale "},
    {"TEC", nullptr, "Euro Conteiner "},
    {"Invio", nullptr, "Invio "},
    {"Tradotta", nullptr, "Tradotta "},
    {"NCLS", nullptr, "Non classificato "},
};

// Trims the classification and compares it with each row in table order, returning the first
// match. It returns nullptr when nothing matches, so callers treat an unknown classification like
// one that is neither exported nor announced.
const Category* category(const QString& classificazione) {
    const QString c = classificazione.trimmed();
    for (const Category& k : kCategories)
        if (c == QLatin1String(k.classificazione)) return &k;
    return nullptr;
}

// "origin - destination" of CorsaTreno as its two parts.
bool splitRun(const QString& corsa, QString* origin, QString* destination) {
    // Only the first " - " splits: "Roma - Napoli" gives origin "Roma" and destination "Napoli".
    const qsizetype i = corsa.indexOf(QLatin1String(" - "));
    // Without a separator both outputs stay untouched and the result is false; callers then skip
    // the train.
    if (i < 0) return false;
    *origin = corsa.left(i);
    *destination = corsa.mid(i + 3);
    return true;
}

// FermateSuccessive's "B,C,." as its stops.
QStringList stops(const QString& fermate) {
    QStringList out;
    // Blank pieces and the closing "." are dropped: "B, C,." gives B and C, and "." alone gives an
    // empty list.
    for (const QString& s : fermate.split(QLatin1Char(','))) {
        const QString t = s.trimmed();
        if (!t.isEmpty() && t != QLatin1String(".")) out << t;
    }
    return out;
}

}  // namespace

// Returns the board category for a train, or an empty string when the classification is not in the
// table or has no board name. For some classifications a note or the IF field replaces the table
// name. notaUsata tells whether the name came from the note, so the caller can leave the Note line
// blank instead of showing it twice.
QString cmdl1::categoriaSSI(const QString& Classificazione, const QString& Note, const QString& IF, bool* notaUsata) {
    // Cleared first so a caller's flag is never left over from an earlier train.
    if (notaUsata) *notaUsata = false;
    const Category* k = category(Classificazione);
    // Checked before the special cases, so classification "ICN" gives nothing even though "IC"
    // with note "ICN" is exported.
    if (!k || !k->ssi) return {};
    const QString c = Classificazione.trimmed();
    const QString note = Note.trimmed();
    auto fromNote = [&](const char* name) {
        if (notaUsata) *notaUsata = true;
        return QString::fromUtf8(name);
    };
    // With "ES*", only the notes "tBiz" and "TrenOK" change the name; any other note keeps
    // "Eurostar".
    if (c == QLatin1String("ES*")) {
        if (note == QLatin1String("tBiz")) return fromNote("tBiz");
        if (note == QLatin1String("TrenOK")) return fromNote("TrenOK");
    }
    if (c == QLatin1String("IC") && note == QLatin1String("ICN")) return fromNote("Intercity Notte");
    // Names taken from IF leave notaUsata false, so the note is still written on the board.
    if (c == QLatin1String("EC") && IF.trimmed() == QLatin1String("CIS")) return QStringLiteral("Cisalpino");
    if (c == QLatin1String("S") && IF.trimmed() == QLatin1String("MetNA")) return QStringLiteral("Metronapoli");
    return QString::fromUtf8(k->ssi);
}

// Returns the spoken name, which in most rows ends in a space so the number can follow it. It is
// empty when the classification is unknown or has no spoken name, as for "EN".
QString cmdl1::nomeParlato(const QString& Classificazione) {
    const Category* k = category(Classificazione);
    return k && k->parlato ? QString::fromUtf8(k->parlato) : QString();
}

// Turns a delay cause code into the words appended after the delay; each text starts with a space.
// The result is empty for an unknown code.
QString cmdl1::causaParlata(const QString& CausaRitardo) {
    static const std::pair<const char*, const char*> kByFamily[] = {
        {"CS", " causa eccessiva affluenza di viaggiatori nelle stazioni precedenti"},
        {"CT", " causa ritardo treno corrispondente"},
        {"MV", " causa guasto tecnico al materiale rotabile"},
        {"MS", " causa guasto al locomotore"},
        {"II", " causa perturbazione del traffico ferroviario"},
    };
    static const std::pair<const char*, const char*> kByCode[] = {
        {"ES 02", " causa ritardo maturato sulla rete estera"},
        {"ES 03", " causa accertamenti richiesti dall'autorità giudiziaria"},
        {"ES 04", " eventi accidentali verificatisi lungo il percorso del treno"},
        {"ES 05", " causa avverse condizioni meteorologiche"},
        {"IS 10", " causa gausto agli apparati tecnologici"},
        {"IE 10", " causa inconveniente ai dispositivi di erogazione dell'energia elettrica"},
    };
    // Families are tried first and match only the first two characters, so "CT 07" gives the
    // corresponding-train text. The exact codes below are reached only when no family matches.
    for (const auto& [family, words] : kByFamily)
        if (CausaRitardo.left(2) == QLatin1String(family)) return QString::fromUtf8(words);
    // The whole code must match exactly, letter case included: "ES 02" has words, while "ES 01"
    // gets an empty string.
    for (const auto& [code, words] : kByCode)
        if (CausaRitardo == QLatin1String(code)) return QString::fromUtf8(words);
    return {};
}

// Looks up a track changed for passenger information in AutAsModificheBin, a '|'-separated list of
// "train@track" entries. Every entry is read and the last matching one wins, so "101@2|101@5"
// gives "5" for train 101. nullopt means no change, and callers then fall back to the timetabled
// track.
std::optional<QString> cmdl1::binarioModificato(std::int32_t NumTreno) const {
    std::optional<QString> track;
    const QString train = QString::number(NumTreno);
    for (const QString& entry : AutAsModificheBin.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Requiring at > 0 also rejects entries that start with '@' and so carry no train number.
        const qsizetype at = entry.indexOf(QLatin1Char('@'));
        // An entry without a track changes nothing.
        if (at > 0 && entry.left(at).trimmed() == train && !entry.mid(at + 1).trimmed().isEmpty())
            track = entry.mid(at + 1).trimmed();
    }
    return track;
}

// Output.ssi lies directly in App_path.
QString cmdl1::fileSSI() const { return QDir(App_path).filePath(QStringLiteral("Output.ssi")); }

// ------------------------------------------------------------------ export

void cmdl1::AggiornaFileSSI(std::int32_t Tempo) {
    // Everything is read and written to the side first: the file is
    // replaced only when the whole of it is ready.
    QString out;
    // Appends one line, ended by CR LF, to the text being built.
    auto line = [&out](const QString& text) { out += text + kCrLf; };

    line(QStringLiteral("Stazione di         = ") + Nome_PdS);
    line(QStringLiteral("Ora inizio simulazione      = ") +
         orv::vb::FormatDate(UnMkTime(Tempo), QStringLiteral("h.nn")));

    // NumeriBinari is a comma-separated track list; with no proprieta row it is empty.
    const auto p = DLLCN().query(QStringLiteral("SELECT NumeriBinari FROM proprieta"));
    const QString binari = p.empty() ? QString() : p.text(0, 0);
    // Writes one less than the number of comma-separated pieces: "1,2,3," gives 3, and an empty
    // list gives 0.
    line(QStringLiteral("Numero binari stazione      = ") + QString::number(binari.split(QLatin1Char(',')).size() - 1));
    line(QStringLiteral("Numeri binari stazione      = ") + binari);

    // In the order of the trains' times here, as the boards show them. A
    // late train stays on the boards until it has left, even when its
    // timetabled time is past: its expected times still lie ahead.
    const auto rs = DLLCN2().query(
        QStringLiteral(
            "SELECT circolazione.Numero, Classificazione, Orario_arrivo, Orario_partenza, Binario, Note, "
            "\"IF\" FROM generalita_treni INNER JOIN circolazione ON circolazione.Numero = "
            "generalita_treni.Numero WHERE (Orario_arrivo > ? OR Orario_partenza > ? OR Effettivo_arrivo > ? "
            "OR Effettiva_partenza > ?) AND Stazione = ? "
            "ORDER BY COALESCE(Orario_arrivo, Orario_partenza), circolazione.Numero"),
        {Tempo, Tempo, Tempo, Tempo, Nome_PdS});
    // Writes one block per train row; a row skipped below leaves no trace in the file.
    for (int r = 0; r < rs.rowCount(); ++r) {
        bool notaUsata = false;
        // Columns: 0 number, 1 classification, 2 and 3 planned arrival and departure, 4 track, 5
        // note, 6 IF.
        const QString categoria = categoriaSSI(rs.text(r, 1), rs.text(r, 5), rs.text(r, 6), &notaUsata);
        // Classifications without a board name are not exported at all.
        if (categoria.isEmpty()) continue;
        const auto arr = timeOf(rs.at(r, 2));
        const auto dep = timeOf(rs.at(r, 3));
        if (arr && dep && *arr == *dep) continue;  // passes without stopping
        const std::int32_t n = rs.at(r, 0).toInt();

        QString origin, destination, next;
        try {
            // A run name without " - " cannot give an origin and a destination, so the train is
            // left out.
            if (!splitRun(CorsaTreno(n), &origin, &destination)) continue;
            next = FermateSuccessive(n, Nome_PdS);
        } catch (const orv::db::DbError&) {
            continue;  // a broken run: the board goes on without it
        }
        // "0" when there is no planned arrival here, "1" when there is no planned departure, and
        // "2" when both exist.
        const QString tipo = !arr ? QStringLiteral("0") : !dep ? QStringLiteral("1") : QStringLiteral("2");
        auto hour = [this](const std::optional<qint64>& t) {
            return t ? orv::vb::FormatDate(UnMkTime(static_cast<std::int32_t>(*t)), QStringLiteral("h.nn")) : QString();
        };
        // True when the planned departure is less than 300 s after Tempo, and also when it is
        // already past. With Tempo 36000, a departure at 36240 gives Vero and one at 36300 gives
        // Falso.
        const bool soon = dep && *dep < static_cast<qint64>(Tempo) + 300;

        // Together with the empty line that follows, puts two line breaks between each train's
        // block and the text before it.
        out += kCrLf;
        line(QString());
        line(QStringLiteral("Prossimo treno:"));
        line(QStringLiteral("Tipologia di treno = ") + tipo);
        line(QStringLiteral("Situazione = NP"));
        line(QStringLiteral("Numero Treno = ") + QString::number(n));
        line(QStringLiteral("Destinazione = ") + destination);
        line(QStringLiteral("Provenienza = ") + origin);
        line(QStringLiteral("Categoria = ") + categoria);
        line(QStringLiteral("Ritardo = ") + RicavaRitardo(n, Tempo, 5));
        line(QStringLiteral("Arrivo = ") + hour(arr));
        line(QStringLiteral("Partenza = ") + hour(dep));
        // A track changed for passenger information replaces the timetabled one.
        line(QStringLiteral("Binario = ") + binarioModificato(n).value_or(rs.text(r, 4)));
        line(QStringLiteral("Fermate Successive = ") + next);
        line(QStringLiteral("Indicazioni Sussidiarie = 0"));
        // Left blank when the note has already been used as the category name.
        line(QStringLiteral("Note = ") + (notaUsata ? QString() : rs.text(r, 5)));
        line(QStringLiteral("Partenza < 5 minuti = ") + (soon ? QStringLiteral("Vero") : QStringLiteral("Falso")));
        line(QStringLiteral("Codice identificativo = 0000"));
        line(QStringLiteral("Indice Ritardo = 0"));
    }

    // The text is encoded with the system's encoding, not UTF-8.
    QStringEncoder encode(QStringConverter::System);
    const QByteArray bytes = encode(out);
    // Never through a link (to a station file, say) nor onto a device.
    QString why;
    // If the write fails, a runtime_error is thrown that names the file and gives the reason.
    if (!orv::writeWholeFile(fileSSI(), bytes, &why))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(fileSSI(), why).toStdString());
}

// True only when the marker file in App_path exists and can be opened for reading.
bool cmdl1::VerificaAs() const {
    QFile marker(QDir(App_path).filePath(QStringLiteral("Loq.Roberto.tts")));
    return marker.open(QIODevice::ReadOnly);
}

// ----------------------------------------------------------- announcements

void cmdl1::setVoice(Voice* v) { voice_ = v ? v : voiceRecorder_.get(); }

// Builds the text of one announcement and passes it to the current voice with the train, the
// procedure and the time. The time comes from simulatedNow_ when it is set and from StartTime
// otherwise. Nothing is spoken when the text is nullopt or when building it throws.
void cmdl1::AutAsSintesiVocale(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1,
                               const QString& Parametro2) {
    std::optional<QString> text;
    try {
        text = testoAnnuncio(NumTreno, Procedura, Parametro1, Parametro2);
    } catch (const std::exception&) {
        return;  // nothing sure to say: nothing said
    }
    if (!text) return;
    Annuncio a;
    a.ora = simulatedNow_ ? simulatedNow_() : StartTime;
    a.procedura = Procedura;
    a.treno = NumTreno;
    a.testo = *text;
    voice_->speak(a);
}

// Builds the announcement for a procedure name. Transit, station and general texts need no
// database. Arrivo, Pronto, Partenza, Ritardo and Cambio binario read the train's row at this
// station and its run. The result is nullopt, so nothing is announced, for any other procedure, a
// missing row, a classification without a spoken name or a run name without " - ".
std::optional<QString> cmdl1::testoAnnuncio(std::int32_t NumTreno, const QString& Procedura, const QString& Parametro1,
                                            const QString& Parametro2) {
    const QString& k = Procedura;
    // Parametro1 is the track the train passes on.
    if (k == QLatin1String("Transito"))
        return QStringLiteral("Attenzione: treno in transito al binario ") + Parametro1 +
               QStringLiteral(". Non oltrepassare la striscia gialla.");
    if (k == QLatin1String("Stazione")) return Parametro1 + QStringLiteral(", stazione di ") + Parametro1 + '.';
    if (k == QLatin1String("Comunicazioni generali")) {
        static const char* const kTexts[] = {
            "Attenzione: Si avvisano i signori viaggiatori che è vietato attraversare i binari: servirsi degli "
            "appositi sottopassaggi.",
            "Attenzione: Si avvisano i signori viaggiatori che è vietato oltrepassare la striscia gialla in attesa "
            "dei treni.",
            "Attenzione: Si inviatano i signori viaggiatori a prendersi cura dei propri bagagli e a non lasciarli "
            "incustoditi. I bagagli incustoditi saranno sottoposti a controlli di polizia ferroviaria.",
        };
        // The index comes from scaling random().next() by three and is capped at 2, so only the
        // three texts can result.
        Randomize();
        return QString::fromUtf8(kTexts[std::min(2, static_cast<int>(random().next() * 3))]);
    }
    const bool arrivo = k == QLatin1String("Arrivo");
    const bool pronto = k == QLatin1String("Pronto"), partenza = k == QLatin1String("Partenza");
    const bool ritardo = k == QLatin1String("Ritardo"), cambio = k == QLatin1String("Cambio binario");
    // Unknown procedures stop here, before any query is run.
    if (!arrivo && !pronto && !partenza && !ritardo && !cambio) return std::nullopt;

    // Column 4 is the planned arrival for Arrivo and the planned departure for every other
    // procedure, so the hour spoken matches the event announced.
    const auto rs = DLLCN2().query(
        QStringLiteral("SELECT generalita_treni.Numero, Classificazione, \"IF\", Causa_ritardo, %1, Binario, "
                       "Orario_partenza FROM generalita_treni INNER JOIN circolazione ON generalita_treni.Numero = "
                       "circolazione.Numero WHERE generalita_treni.Numero = ? AND Stazione = ?")
            .arg(arrivo ? QStringLiteral("Orario_arrivo") : QStringLiteral("Orario_partenza")),
        {NumTreno, Nome_PdS});
    if (rs.empty()) return std::nullopt;
    const QString nome = nomeParlato(rs.text(0, 1));
    if (nome.isEmpty()) return std::nullopt;
    QString origin, destination;
    if (!splitRun(CorsaTreno(NumTreno), &origin, &destination)) return std::nullopt;
    // The train ends here when its destination is this station or it has no planned departure
    // here. In that case departure announcements are suppressed and arrival announcements say the
    // run ends.
    const bool terminaQui = sameStation(destination, Nome_PdS) || rs.at(0, 6).isNull();
    // The platform the public is sent to: a track changed for the passenger
    // information is the one announced.
    const QString binario = binarioModificato(NumTreno).value_or(rs.text(0, 5));

    // Arrivo, Pronto and Partenza share a plain opening; Ritardo and Cambio binario each get their
    // own.
    const QString firstWords = arrivo || pronto || partenza ? QStringLiteral("Il treno ")
                               : ritardo                    ? QStringLiteral("Annuncio ritardo: il treno ")
                                                            : QStringLiteral("Attenzione: il treno ");
    // For classification "IC" and train 512 this gives "Il treno Intersiti 512,".
    QString o = firstWords + nome + QString::number(NumTreno) + ',';
    // When the IF field is not blank, it is read out after the number as the operating company.
    if (const QString company = rs.text(0, 2).trimmed(); !company.isEmpty())
        o += QStringLiteral(" di ") + company + ',';

    QString h;
    // With no planned time the hour part stays empty and the sentence goes on without it.
    if (const auto t = timeOf(rs.at(0, 4))) {
        const QDateTime when = UnMkTime(static_cast<std::int32_t>(*t));
        const int hh = when.time().hour();
        // Pronto and Partenza speak the hour without padding, the other procedures with two
        // digits; minutes always have two digits. So 7:05 gives "7 e 05" or "07 e 05".
        h = QStringLiteral(" delle ore ") +
            (pronto || partenza ? QString::number(hh) : QStringLiteral("%1").arg(hh, 2, 10, QLatin1Char('0'))) +
            QStringLiteral(" e ") + QStringLiteral("%1").arg(when.time().minute(), 2, 10, QLatin1Char('0'));
    }

    // The delay as the board shows it, in five-minute steps; "" when none counts.
    auto minutesLate = [&](const QString& at) -> QString {
        bool ok = false;
        // When Parametro1 is a number, it is the time at which the delay is read; otherwise the
        // current simulated time or StartTime is used.
        const std::int32_t t = at.trimmed().toInt(&ok);
        const std::int32_t when = ok ? t : (simulatedNow_ ? simulatedNow_() : StartTime);
        const QString d = RicavaRitardo(NumTreno, when, 5);
        // Only a result starting with '+' counts as a delay. Its first two characters are dropped,
        // and a remaining "0" counts as no delay.
        if (!d.startsWith(QLatin1Char('+')) || d.mid(2) == QLatin1String("0")) return {};
        return d.mid(2);
    };
    // When there are no stops after this station, the lead is not used and a fixed sentence says
    // so.
    auto stopsText = [&](const QString& lead) {
        const QStringList s = stops(FermateSuccessive(NumTreno, Nome_PdS));
        return s.isEmpty() ? QStringLiteral("Il treno non effettua fermate intermedie.")
                           : lead + s.join(QStringLiteral(", "));
    };

    // There are three arrival texts. A train that continues gets its destination, track, any delay
    // and its stops. A train that ends here gets its track and then either the delay with an
    // end-of-run warning or just the end of the run.
    if (arrivo) {
        QString text = o + h + QStringLiteral(", proveniente da ") + origin + ' ';
        const QString late = minutesLate(Parametro1);
        if (!terminaQui) {
            text +=
                QStringLiteral("e diretto a ") + destination + QStringLiteral(" arriva e parte sul binario ") + binario;
            text += late.isEmpty() ? QStringLiteral(".")
                                   : QStringLiteral(" con un ritardo di ") + late +
                                         QStringLiteral(" minuti. Ci scusiamo per il disagio.");
            text += QStringLiteral("  ") + stopsText(QStringLiteral("Ferma a: "));
        } else if (!late.isEmpty()) {
            text += QStringLiteral("è in arrivo sul binario ") + binario + QStringLiteral(" con un ritardo di ") +
                    late +
                    QStringLiteral(" minuti. Ci scusiamo per il disagio. ATTENZIONE: il treno termina la corsa.");
        } else {
            text +=
                QStringLiteral("è in arrivo sul binario ") + binario + QStringLiteral(". Il treno termina la corsa.");
        }
        return text;
    }
    if (pronto || partenza) {
        if (terminaQui) return std::nullopt;  // no departure to announce
        return o + h + QStringLiteral(", per ") + destination +
               (pronto ? QStringLiteral(" è pronto sul binario ") : QStringLiteral(" è in partenza dal binario ")) +
               binario + QStringLiteral(". ") + stopsText(QStringLiteral("Ferma a: "));
    }
    // A delay announcement with no delay to state says nothing.
    if (ritardo) {
        const QString late = minutesLate(Parametro1);
        if (late.isEmpty()) return std::nullopt;
        QString text = o;
        // For a train that ends here, the hour and the destination are left out.
        if (terminaQui) text += QStringLiteral(" proveniente da ") + origin + QStringLiteral(" viaggia con ");
        else
            text += h + QStringLiteral(", proveniente da ") + origin + QStringLiteral(" e diretto a ") + destination +
                    QStringLiteral(" viaggia con ");
        return text + late + QStringLiteral(" minuti di ritardo") + causaParlata(rs.text(0, 3)) +
               QStringLiteral(". Ci scusiamo per il disagio.");
    }
    // "Cambio binario"
    if (Parametro1.trimmed().isEmpty()) return std::nullopt;
    // Parametro1 is the new track and must be given; Parametro2, the old track, is optional.
    QString text = o;
    if (terminaQui)
        text += QStringLiteral(" proveniente da ") + origin + QStringLiteral(" arriverà sul binario ") + Parametro1;
    else
        text += h + QStringLiteral(", proveniente da ") + origin + QStringLiteral(" e diretto a ") + destination +
                QStringLiteral(" arriverà e partirà sul binario ") + Parametro1;
    // The old track is mentioned only when it is given.
    if (!Parametro2.trimmed().isEmpty()) text += QStringLiteral(" anzichè sul binario ") + Parametro2;
    return text;
}

}  // namespace corvel
