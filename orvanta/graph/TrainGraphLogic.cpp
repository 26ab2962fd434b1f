/*
 * Decides which line stations the train graph shows and builds the runs drawn on it. The choice is
 * a '|'-joined list of names read from the station database's proprieta table, checked against the
 * stations the line database knows, then mapped to graph rows. Planned and expected times for
 * those rows come from the line database and become plot texts, colours and labels for a
 * TrainGraphLayout. The members elenco_, voci_, rowOf_, ok_ and messaggio_ carry state between
 * calls: runs() draws nothing until loadChoice (or setStation) has passed checkChoice and
 * applyChoice has filled rowOf_. A load therefore goes loadChoice, applyChoice, setHours, then
 * DisegnaGrafico.
 */
#include "graph/TrainGraphLogic.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

#include "corvel/cmdl1.h"
#include "session/MainProgram.h"
#include "session/SessionLibrary.h"
#include "util/Vb.h"

namespace orv {

const QString TrainGraphLogic::kNessuno = QStringLiteral("--");
const QString TrainGraphLogic::kPochiPdS =
    QStringLiteral("Impostazioni Train graph non valide: sono necessari almeno 2 PdS.");
const QString TrainGraphLogic::kPdSRipetuti = QStringLiteral(
    "Impostazioni Train graph non valide: i nomi dei PdS visualizzati devo necessariamente essere "
    "differenti tra di loro.");

namespace {

// Appended to every message checkChoice writes, so each one ends by telling the user how to fix
// the choice.
const QString kComeScegliere =
    QStringLiteral(" Scegliere i PdS nella «Selezione PdS» (pulsante >) e premere «Imposta PdS».");

// Every comparison of station names goes through this, so blanks around a name and letter case do
// not matter: " Roma " and "roma" share the key "roma", and rowOf_ uses the same keys.
QString key(const QString& name) { return name.trimmed().toLower(); }

// "?, ?, ?" for n values.
QString placeholders(int n) {
    QString s;
    for (int i = 0; i < n; ++i) s += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return s;
}

// A null or non-numeric column counts as 0, which plotText and the window test in runs both read
// as "no time here".
std::int64_t timeOf(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const std::int64_t t = v.toLongLong(&ok);
    return ok ? t : 0;
}

}  // namespace

TrainGraphLogic::TrainGraphLogic(TrainGraphContext ctx) : ctx_(std::move(ctx)) {}

TrainGraphLogic::TrainGraphLogic(MainProgram& main, const StationContext& station) {
    MainProgram* m = &main;
    ctx_.station = &station;
    // The lambda keeps a pointer to main, so main has to outlive this object. The library below is
    // built only when both connections exist. ownLib_ owns it and ctx_.lib only borrows it.
    ctx_.MostraAvviso = [m](const QString& t) { m->MostraAvviso(t, 0); };
    if (main.stationConnection && main.lineConnection) {
        try {
            ownLib_ = sessionLibrary(main);
            ctx_.lib = ownLib_.get();
        } catch (const std::exception&) {
            // Without the library the labels carry no delay.
        }
    }
}

TrainGraphLogic::~TrainGraphLogic() = default;

// ------------------------------------------------------------------ choice

void TrainGraphLogic::readChoice() {
    // Cleared first, so a missing database or a failed query both leave an empty choice.
    stored_.clear();
    if (!ctx_.station->stationDb) return;
    try {
        const auto rs = ctx_.station->stationDb->query(QStringLiteral("SELECT TrainGraph FROM proprieta"));
        // Only the first row of proprieta is read.
        if (!rs.empty()) stored_ = rs.text(0, 0);
    } catch (const std::exception&) {
        // An older station file without the column: no stations chosen.
    }
}

void TrainGraphLogic::readLineStations() {
    voci_.clear();
    if (ctx_.station->lineDb) {
        try {
            const auto rs = ctx_.station->lineDb->query(
                QStringLiteral("SELECT DISTINCT Stazione FROM circolazione ORDER BY Stazione ASC"));
            for (int r = 0; r < rs.rowCount(); ++r) voci_ << rs.text(r, 0);
        } catch (const std::exception&) {
        }
    }
    // Added even when the query fails, so voci_ is never empty and "--" is always its last entry.
    voci_ << kNessuno;
}

// Returns the line's own spelling of the name, not the stored one: stored "roma" with line entry
// "Roma" gives "Roma".
QString TrainGraphLogic::sceltaIniziale(int k) const {
    if (k < 0 || k >= elenco_.size()) return kNessuno;
    const QString& name = elenco_.at(k);
    for (const QString& v : voci_)
        if (v != kNessuno && key(v) == key(name)) return v;
    return kNessuno;
}

// Whether the stored stations can be drawn, and if not, why: the message
// line says it in the window and nothing is drawn or written.
void TrainGraphLogic::checkChoice() {
    // The checks run in a fixed order (none, one, too many, missing, repeated), and only the first
    // failure is reported.
    ok_ = false;
    messaggio_.clear();
    if (elenco_.isEmpty()) {
        messaggio_ = QStringLiteral("Nessun PdS scelto per il grafico.") + kComeScegliere;
        return;
    }
    if (elenco_.size() < 2) {
        messaggio_ = QStringLiteral("Il grafico richiede almeno 2 PdS, ma ne è memorizzato uno solo (%1).")
                         .arg(elenco_.front()) +
                     kComeScegliere;
        return;
    }
    if (elenco_.size() > kRows) {
        messaggio_ = QStringLiteral("Il grafico mostra al massimo %1 PdS, ma ne sono memorizzati %2.")
                         .arg(kRows)
                         .arg(elenco_.size()) +
                     kComeScegliere;
        return;
    }
    QStringList missing, twice;
    QSet<QString> seen;
    for (int k = 0; k < elenco_.size(); ++k) {
        const QString& n = elenco_.at(k);
        if (sceltaIniziale(k) == kNessuno) missing << n;
        // A name is reported from its second appearance on, matched by key.
        if (seen.contains(key(n)) && !twice.contains(n)) twice << n;
        seen.insert(key(n));
    }
    if (!missing.isEmpty()) {
        messaggio_ =
            (missing.size() == 1 ? QStringLiteral("Il PdS %1, scelto per il grafico, non esiste più nella linea.")
                                 : QStringLiteral("I PdS %1, scelti per il grafico, non esistono più nella linea."))
                .arg(missing.join(QStringLiteral(", "))) +
            kComeScegliere;
        return;
    }
    if (!twice.isEmpty()) {
        messaggio_ = QStringLiteral("Il PdS %1 è scelto più di una volta per il grafico.")
                         .arg(twice.join(QStringLiteral(", "))) +
                     kComeScegliere;
        return;
    }
    ok_ = true;
}

void TrainGraphLogic::applyChoice(TrainGraphLayout& g) {
    // Cleared even on a refused choice, so runs() returns nothing until a valid choice is applied
    // again.
    rowOf_.clear();
    if (!ok_) return;
    // The row is the position in the list. For "A|B|C", A maps to 0, B to 1 and C to 2.
    for (int k = 0; k < elenco_.size(); ++k) rowOf_.insert(key(elenco_.at(k)), k);
    g.ImpostaNumeroPdS(static_cast<int>(elenco_.size()), elenco_.join(QLatin1Char('|')));
}

bool TrainGraphLogic::loadChoice() {
    readChoice();
    // Splitting an empty string gives one empty name, which would be reported as "only one
    // station". An empty column must give an empty list and the "none chosen" message.
    elenco_ = stored_.isEmpty() ? QStringList() : stored_.split(QLatin1Char('|'));
    readLineStations();
    checkChoice();
    return ok_;
}

void TrainGraphLogic::load(TrainGraphLayout& g) {
    // Cleared first, so a choice that cannot be drawn leaves an empty graph.
    g.CancellaTracciati();
    loadChoice();
    applyChoice(g);
    setHours(g, now());
    DisegnaGrafico(g);
}

bool TrainGraphLogic::setStation(const QStringList& scelte, TrainGraphLayout& g) {
    QStringList names;
    for (const QString& s : scelte)
        if (s != kNessuno && !s.isEmpty()) names << s;
    // Shows the notice and keeps it in the message line. elenco_, stored_ and rowOf_ stay as they
    // were.
    auto refuse = [&](const QString& why) {
        notice(why);
        messaggio_ = why;
        return false;
    };
    if (names.size() < 2) return refuse(kPochiPdS);
    QSet<QString> seen;
    for (const QString& n : names) {
        // Repeats are caught before the size limit, so ten entries with a repeat report the
        // repeat.
        if (seen.contains(key(n))) return refuse(kPdSRipetuti);
        seen.insert(key(n));
    }
    if (names.size() > kRows)
        return refuse(QStringLiteral("Impostazioni Train graph non valide: al massimo %1 PdS.").arg(kRows));
    for (const QString& n : names) {
        bool known = false;
        // Checked against voci_ as read at the last loadChoice.
        for (const QString& v : voci_) known = known || (v != kNessuno && key(v) == key(n));
        if (!known)
            return refuse(
                QStringLiteral("Impostazioni Train graph non valide: il PdS %1 non esiste nella linea.").arg(n));
    }

    // The new list is taken and drawn even when it cannot be saved, and the method then still
    // returns true.
    elenco_ = names;
    const QString joined = names.join(QLatin1Char('|'));
    bool saved = false;
    if (ctx_.station->stationDb) {
        try {
            // Counts as saved only when some proprieta row has this station's name.
            saved = ctx_.station->stationDb->exec(
                        QStringLiteral("UPDATE proprieta SET TrainGraph = ? WHERE Nome_stazione = ?"),
                        {joined, ctx_.station->NomeStazione}) > 0;
        } catch (const std::exception&) {
        }
    }
    // Must run before the save-failure text is written, because checkChoice clears messaggio_.
    checkChoice();
    if (saved) stored_ = joined;
    else
        messaggio_ = QStringLiteral(
            "La scelta dei PdS vale fino alla chiusura della finestra: il file della stazione "
            "non ha potuto memorizzarla.");
    applyChoice(g);
    DisegnaGrafico(g);
    return true;
}

// ------------------------------------------------------------------ drawing

QString TrainGraphLogic::timeText(std::int64_t t) {
    // Reads t as seconds since the epoch in UTC. This is used when there is no library, or when t
    // does not fit the library's 32-bit time.
    return vb::FormatDate(QDateTime::fromSecsSinceEpoch(t, Qt::UTC), QStringLiteral("h:nn"));
}

void TrainGraphLogic::setHours(TrainGraphLayout& g, std::int32_t T) {
    auto text = [&](std::int64_t t) {
        if (ctx_.lib && t >= INT32_MIN && t <= INT32_MAX)
            return vb::FormatDate(ctx_.lib->UnMkTime(static_cast<std::int32_t>(t)), QStringLiteral("h:nn"));
        return timeText(t);
    };
    // Widened to 64 bits so that T ± 3600 cannot overflow near the ends of the 32-bit range.
    const std::int64_t t = T;
    // Five hour labels: an hour and half an hour before T, T itself, then half an hour and an hour
    // after it.
    g.ImpostaOra(T, text(t - 3600), text(t - 1800), text(t), text(t + 1800), text(t + 3600));
}

void TrainGraphLogic::aggiorna(TrainGraphLayout& g) {
    // A refused choice was said; the redraw speaks of the stations shown.
    if (ok_) messaggio_.clear();
    // The hours first, so that the runs are placed against the new origin.
    setHours(g, now());
    DisegnaGrafico(g);
}

void TrainGraphLogic::drawWindow(TrainGraphLayout& g, std::int32_t from, std::int32_t to) {
    const std::int32_t T = now();
    g.ImpostaFinestra(from, to, T);
    // Planned runs use the window itself. Actual runs still stop at the present T, not at `to`.
    // The bounds move out by one second because the window test in runs is strict, so an event
    // exactly at `from` still counts.
    traccia(g, runs(T, std::int64_t(from) - 1, std::int64_t(to) + 1, std::int64_t(from) - 1));
}

// g.origin() is the T last given to ImpostaOra, so setHours must have run first.
void TrainGraphLogic::DisegnaGrafico(TrainGraphLayout& g) { traccia(g, corseAttorno(g.origin())); }

std::vector<TrainGraphRun> TrainGraphLogic::corseAttorno(std::int32_t T) {
    const std::int64_t t = T;
    // Planned events strictly between T − 3600 and T + 3600; actual ones strictly between T − 3600
    // and T.
    return runs(T, t - 3600, t + 3600, t - 3600);
}

void TrainGraphLogic::traccia(TrainGraphLayout& g, const std::vector<TrainGraphRun>& corse) {
    g.CancellaTracciati();
    // Added in order, so later runs lie over earlier ones.
    for (const TrainGraphRun& c : corse) g.NuovoTracciato(c.plots, c.colore, c.spessore, c.etichetta);
}

bool TrainGraphLogic::drawPeriod(TrainGraphLayout& g, std::int32_t from, std::int32_t to) {
    g.CancellaTracciati();
    // The choice is read again from the databases. `to` then acts as the present: actual runs end
    // there and delays are taken at `to`.
    loadChoice();
    applyChoice(g);
    if (!ok_) return false;
    // Open bounds, as around the simulated time: a margin of one second
    // keeps the events at the very ends.
    traccia(g, runs(to, std::int64_t(from) - 1, std::int64_t(to) + 1, std::int64_t(from) - 1));
    return true;
}

VbColour TrainGraphLogic::plannedColour(const QString& classificazione, const QString& note) {
    // A note starting with "TMP" wins over any classification. Classifications are matched
    // exactly, case included, after trimming.
    if (note.startsWith(QLatin1String("TMP"))) return vbRGB(128, 128, 0);
    static const QSet<QString> passeggeri{QStringLiteral("ES*"), QStringLiteral("IC"), QStringLiteral("ICp"),
                                          QStringLiteral("EXP"), QStringLiteral("D"),  QStringLiteral("IR"),
                                          QStringLiteral("R"),   QStringLiteral("S"),  QStringLiteral("LOC"),
                                          QStringLiteral("RAP"), QStringLiteral("MET")};
    const QString c = classificazione.trimmed();
    if (passeggeri.contains(c)) return vbRGB(0, 128, 0);
    if (c == QLatin1String("LIS")) return vbRGB(255, 0, 0);
    // Planned EC and EN fall here and come out blue.
    return vbRGB(0, 0, 255);  // EC, EN and every other
}

VbColour TrainGraphLogic::actualColour(const QString& classificazione, const QString& note) {
    if (note.startsWith(QLatin1String("TMP"))) return vbRGB(255, 255, 0);
    static const QSet<QString> verdi{QStringLiteral("ES*"), QStringLiteral("IC"),  QStringLiteral("ICp"),
                                     QStringLiteral("EXP"), QStringLiteral("D"),   QStringLiteral("IR"),
                                     QStringLiteral("R"),   QStringLiteral("S"),   QStringLiteral("LOC"),
                                     QStringLiteral("RAP"), QStringLiteral("MET"), QStringLiteral("EC"),
                                     QStringLiteral("EN")};
    const QString c = classificazione.trimmed();
    // Unlike the planned colours, EC and EN are green here too.
    if (verdi.contains(c)) return vbRGB(0, 255, 0);
    if (c == QLatin1String("LIS")) return vbRGB(192, 0, 0);
    return vbRGB(128, 128, 255);
}

QString TrainGraphLogic::plotText(std::array<std::int64_t, kRows> a, std::array<std::int64_t, kRows> d) {
    // Each row: both times or none, the earlier first.
    for (int k = 0; k < kRows; ++k) {
        // For example, a = 0 and d = 500 become 500 and 500, while a = 700 and d = 600 are swapped
        // to 600 and 700.
        if (a[k] == 0 && d[k] != 0) a[k] = d[k];
        if (d[k] == 0 && a[k] != 0) d[k] = a[k];
        if (d[k] < a[k]) std::swap(a[k], d[k]);
    }
    // A train that runs up the graph (from a lower row to a higher one)
    // reaches each row at its later time: the pair is turned round so that
    // the run between two rows joins the departure from one to the arrival
    // at the next, on every row including the first and the last.
    int firstRow = -1, lastRow = -1;
    for (int k = 0; k < kRows; ++k)
        if (a[k] != 0) {
            if (firstRow < 0) firstRow = k;
            lastRow = k;
        }
    // Only the first and last rows with a stop are compared. With row 0 at (1000, 1060) and row 2
    // at (400, 460), the train is earlier at row 2, so each pair is swapped: row 0 becomes (1060,
    // 1000) and row 2 becomes (460, 400). Rows between them that hold zeros stay zero.
    if (firstRow >= 0 && firstRow != lastRow && a[firstRow] > a[lastRow])
        for (int k = firstRow; k <= lastRow; ++k) std::swap(a[k], d[k]);

    QString s;
    s.reserve(kRows * 24);
    for (int k = 0; k < kRows; ++k) {
        if (k) s += QLatin1Char(' ');
        // The result is 2·kRows numbers, "a0 d0 a1 d1 …", with 0 for a row where the train does
        // not stop.
        s += QString::number(a[k]);
        s += QLatin1Char(' ');
        s += QString::number(d[k]);
    }
    return s;
}

std::vector<TrainGraphRun> TrainGraphLogic::runs(std::int32_t T, std::int64_t plannedFrom, std::int64_t plannedTo,
                                                 std::int64_t actualFrom) {
    std::vector<TrainGraphRun> out;
    // Nothing is drawn unless a checked choice has been applied. A non-empty rowOf_ also means n
    // is at least 2 here.
    if (!ok_ || !ctx_.station->lineDb || rowOf_.isEmpty()) return out;
    const int n = static_cast<int>(elenco_.size());
    db::Params names;
    for (const QString& s : elenco_) names.emplace_back(s);

    // One statement for the whole picture (not one per train): every stop
    // at the graph's stations of the trains with a planned time inside the
    // planned window, or an expected time inside the actual one, there.
    const QString sql = QStringLiteral(
                            "SELECT c.Numero, c.Stazione, c.Orario_arrivo, c.Orario_partenza, c.Effettivo_arrivo, "
                            "c.Effettiva_partenza, g.Classificazione, g.Note "
                            "FROM circolazione c INNER JOIN generalita_treni g ON g.Numero = c.Numero "
                            "WHERE c.Stazione IN (%1) AND c.Numero IN "
                            "(SELECT Numero FROM circolazione WHERE Stazione IN (%1) "
                            "AND ((Orario_arrivo < ? AND Orario_arrivo > ?) "
                            "OR (Orario_partenza < ? AND Orario_partenza > ?) "
                            "OR (Effettivo_arrivo < ? AND Effettivo_arrivo > ?) "
                            "OR (Effettiva_partenza < ? AND Effettiva_partenza > ?))) ORDER BY c.Numero")
                            .arg(placeholders(n));
    db::Params p = names;
    // The station names are bound twice, once for each IN (%1).
    p.insert(p.end(), names.begin(), names.end());
    // Then eight times, in the order of the WHERE pairs: plannedTo and plannedFrom for arrival and
    // departure, then T and actualFrom for expected arrival and departure.
    for (const auto& [to, from] : {std::pair{plannedTo, plannedFrom}, std::pair{std::int64_t(T), actualFrom}})
        for (int i = 0; i < 2; ++i) {
            p.emplace_back(static_cast<qint64>(to));
            p.emplace_back(static_cast<qint64>(from));
        }

    struct Run {
        long long numero;
        QString cls, note, plots;
    };
    std::vector<Run> planned, actual;
    // A zero means "no time" and is never inside. Both ends of the window are open.
    auto inside = [](std::int64_t t, std::int64_t from, std::int64_t to) { return t != 0 && t > from && t < to; };
    try {
        const db::Recordset rs = ctx_.station->lineDb->query(sql, p);
        int r = 0;
        // The ORDER BY Numero in the query keeps each train's rows together, and the inner loop
        // takes one train's whole group per pass.
        while (r < rs.rowCount()) {
            const long long numero = rs.integer(r, 0);
            std::array<std::int64_t, kRows> pa{}, pd{}, aa{}, ad{};
            bool isPlanned = false, isActual = false;
            // Classification and notes come from the group's first row; the join gives the same
            // values on every row of one train.
            const QString cls = rs.text(r, 6), note = rs.text(r, 7);
            for (; r < rs.rowCount() && rs.integer(r, 0) == numero; ++r) {
                const auto it = rowOf_.constFind(key(rs.text(r, 1)));
                // A station whose key is not a graph row is skipped.
                if (it == rowOf_.constEnd()) continue;
                // If a train lists the same station twice, the later row's times replace the
                // earlier ones.
                const size_t k = static_cast<size_t>(*it);
                const std::int64_t oa = timeOf(rs.at(r, 2)), od = timeOf(rs.at(r, 3));
                const std::int64_t ea = timeOf(rs.at(r, 4)), ed = timeOf(rs.at(r, 5));
                isPlanned = isPlanned || inside(oa, plannedFrom, plannedTo) || inside(od, plannedFrom, plannedTo);
                isActual = isActual || inside(ea, actualFrom, T) || inside(ed, actualFrom, T);
                pa[k] = oa;
                pd[k] = od;
                // An actual run goes only as far as the present.
                aa[k] = ea < T ? ea : 0;
                ad[k] = ed < T ? ed : 0;
            }
            // One train can end up in both lists, drawn thin as planned and thick as actual.
            if (isPlanned) planned.push_back({numero, cls, note, plotText(pa, pd)});
            if (isActual) actual.push_back({numero, cls, note, plotText(aa, ad)});
        }
    } catch (const std::exception&) {
        return out;  // a line database that cannot be read leaves the graph empty
    }

    // The planned runs thin, then the actual ones over them, labelled with
    // the train's number and its delay now.
    out.reserve(planned.size() + actual.size());
    for (const Run& run : planned) out.push_back({run.plots, plannedColour(run.cls, run.note), 1, QString()});
    for (const Run& run : actual) {
        QString ritardo = kNessuno;
        if (ctx_.lib) {
            try {
                // The train number is cast to 32 bits. If the library is missing or the call
                // throws, the label shows "--".
                ritardo = ctx_.lib->RicavaRitardo(static_cast<std::int32_t>(run.numero), T, 0);
            } catch (const std::exception&) {
            }
        }
        out.push_back({run.plots, actualColour(run.cls, run.note), 3,
                       QString::number(run.numero) + QStringLiteral(" (") + ritardo + QLatin1Char(')')});
    }
    // Planned runs come first, so traccia draws the actual runs over them.
    return out;
}

}  // namespace orv
