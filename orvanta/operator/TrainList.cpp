/*
 * Builds the rows of the train list from one query on the line database at the simulated time,
 * with texts and times from the station's library object. The constructor starts a timer that
 * calls ElaborazioneContenuti every kUpdateMs; that method runs rebuild, keeps the old rows when
 * it throws, and then calls changed. rebuild reads the rows within an hour either side of T,
 * narrows the window when that hour is busy, sorts the rows, and fills the twelve cells and the
 * mark of each row. It compares each delay with the one the train showed before, to decide when to
 * call annunciaRitardo.
 */
#include "operator/TrainList.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>

#include "common/Stati.h"
#include "corvel/cmdl1.h"
#include "time/Timers.h"
#include "util/Vb.h"

namespace orv {

namespace {

// The four time columns of a timetable row, each strictly inside (from, to).
const QString kInWindow = QStringLiteral(
    "((c.Orario_arrivo < ? AND c.Orario_arrivo > ?) OR (c.Effettivo_arrivo < ? AND c.Effettivo_arrivo > ?) "
    "OR (c.Orario_partenza < ? AND c.Orario_partenza > ?) OR (c.Effettiva_partenza < ? AND c.Effettiva_partenza > ?))");

// The station binds the first placeholder (c.Stazione = ?); then each of the four kInWindow pairs
// takes the upper bound before the lower, because each pair is written "< ? AND > ?".
db::Params windowParams(const QString& station, qint64 from, qint64 to) {
    return {station, to, from, to, from, to, from, to, from};
}

// A null or non-numeric value gives nothing; any other number is cut to 32 bits as a time stamp.
std::optional<std::int32_t> stamp(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// Station names in Posizione1 are compared without regard to case.
bool sameStation(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

const std::array<QString, TrainList::kColumns>& TrainList::headers() {
    static const std::array<QString, kColumns> h = {
        QStringLiteral("Treno"),      QStringLiteral("Classific."), QStringLiteral("Corsa"),
        QStringLiteral("Arrivo"),     QStringLiteral("Partenza"),   QStringLiteral("Ritardo"),
        QStringLiteral("Causa Rit."), QStringLiteral("Bin."),       QStringLiteral("M. P. (marcia prioritaria)"),
        QStringLiteral("Operaz."),    QStringLiteral("Stato"),      QStringLiteral("Posizione")};
    return h;
}

// Same order as headers() and the Column enum.
const std::array<int, TrainList::kColumns>& TrainList::widthsTwips() {
    static const std::array<int, kColumns> w = {720, 1025, 2400, 600, 700, 600, 800, 400, 465, 800, 2634, 1590};
    return w;
}

// The timer callback captures this, which is why the destructor destroys the timer through the
// same host.
TrainList::TrainList(TrainListContext c) : c_(std::move(c)) {
    if (c_.timers) {
        tmrUpdate_ = c_.timers->createTimer(QStringLiteral("tmrUpdate"), kUpdateMs,
                                            [this](SimTimer&) { ElaborazioneContenuti(); });
        tmrUpdate_->start();
    }
}

TrainList::~TrainList() {
    if (c_.timers && tmrUpdate_) c_.timers->destroyTimer(tmrUpdate_);
}

QString TrainList::stateText(const QString& stato) {
    static const QHash<QString, QString> kTexts = {
        {QStringLiteral("0"), QStringLiteral("In movimento")},
        {QStringLiteral("10"), QStringLiteral("Attesa apertura segnale")},
        {QStringLiteral("11"), QStringLiteral("Attesa via libera di blocco")},
        {QStringLiteral("12"), QStringLiteral("Attesa licenziamento DM")},
        {QStringLiteral("13"), QStringLiteral("Attesa operazioni")},
        {QStringLiteral("14"), QStringLiteral("Attesa apertura segnale basso")},
        {QStringLiteral("15"), QStringLiteral("Attesa nulla osta DM")},
        {QStringLiteral("20"), QStringLiteral("Servizio viaggiatori")},
        {QStringLiteral("21"), QStringLiteral("In partenza")},
        {QStringLiteral("22"), QStringLiteral("Attesa orario partenza")},
        {QStringLiteral("30"), QStringLiteral("Guasto tecnico")},
        {QStringLiteral("31"), QStringLiteral("In riparazione guasto")},
        {QStringLiteral("32"), QStringLiteral("Anomalia generica")},
        {QStringLiteral("4"), QStringLiteral("Termine corsa")},
    };
    // The code is the first word: "0 PASS" runs like "0", "4 12" ends its run.
    const QString code = stato.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // A blank or all-space Stato shows as "--".
    if (code.isEmpty()) return QStringLiteral("--");
    const auto it = kTexts.constFind(code);
    if (it != kTexts.constEnd()) return *it;
    // An unknown code shows the whole trimmed value, e.g. "99 X" gives "Stato non previsto (99
    // X)".
    return QStringLiteral("Stato non previsto (") + stato.trimmed() + QLatin1Char(')');
}

std::optional<int> TrainList::delayMinutes(const QString& ritardo) {
    // The first two characters are the sign and a space, so anything shorter cannot hold a number.
    if (ritardo.size() < 3 || ritardo == QLatin1String("--")) return std::nullopt;
    bool ok = false;
    // "+ 12" gives "12" after mid(2), and then 12; a leading '-' makes it negative, so "- 2" gives
    // -2.
    const int m = ritardo.mid(2).trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return ritardo.startsWith(QLatin1Char('-')) ? -m : m;
}

// rows_ and halfWindow_ are assigned only at the end of rebuild, so an exception leaves both as
// they were.
void TrainList::ElaborazioneContenuti() {
    try {
        rebuild();
        lastError_.clear();
    } catch (const std::exception& e) {
        // The rows stay as they were; the next refresh tries again.
        lastError_ = QString::fromStdString(e.what());
    }
    // changed is called after a failed rebuild too, so the window can show lastError.
    if (changed) changed();
}

QString TrainList::approachText(std::int32_t numero) const {
    const Stati* s = c_.station->stati;
    if (s) {
        const QString train = QString::number(numero);
        // Access points are numbered from 1; the first point whose announced train matches and
        // that has a train waiting gives the text, with j padded to two digits (3 gives "03").
        for (int j = 1; j <= s->numeroAccessi(); ++j) {
            if (s->TrenoAnnunciatoAccesso[j].trimmed() != train) continue;
            if (s->AttesaATAccesso[j] > 0 || s->AttesaIngressoAccesso[j] > 0)
                return QStringLiteral("In arrivo dal punto origine %1").arg(j, 2, 10, QLatin1Char('0'));
        }
    }
    return QStringLiteral("--");
}

// A precondition is that c_.lib, c_.station and its lineDb are set; they are dereferenced without
// a check.
void TrainList::rebuild() {
    corvel::cmdl1& lib = *c_.lib;
    const db::Connection& line = *c_.station->lineDb;
    const std::int32_t T = c_.station->now();
    const QString& N = c_.station->NomeStazione;
    // Without the enquiry, the Posizione cell stays "--" for trains outside the station, and every
    // change of the delay text is announced.
    const bool enquiry = c_.informazioniCircolazione && c_.informazioniCircolazione();

    // The stops within the hour around T; about sixteen of them are shown,
    // the window narrowing when the hour is busy. One reading of the line
    // serves both: the narrower window is picked from these rows.
    const auto rs = line.query(
        QStringLiteral("SELECT c.Numero, g.Classificazione, g.\"IF\", c.Orario_arrivo, c.Orario_partenza, "
                       "g.Causa_ritardo, g.Marcia_prioritaria, c.Operazioni, g.Stato, g.Velocita, g.Posizione1, "
                       "g.Posizione2, c.Binario, c.Effettivo_arrivo, c.Effettiva_partenza "
                       "FROM generalita_treni g INNER JOIN circolazione c ON g.Numero = c.Numero "
                       "WHERE c.Stazione = ? AND ") +
            kInWindow,
        windowParams(N, qint64(T) - 3600, qint64(T) + 3600));
    const int stops = rs.rowCount();
    // Up to 16 rows keep ±3600 s; more rows shrink the window by integer division, e.g. 32 rows
    // give 16*3600/32 = 1800 s, or ±30 minutes.
    const int W = stops <= 16 ? 3600 : static_cast<int>(16 * 3600 / stops);

    // The rows inside T ± W, by arrival (departure for the trains that start
    // here), then by number.
    auto inside = [&](int i) {
        // Columns 3, 13, 4 and 14 are planned arrival, actual arrival, planned departure and
        // actual departure, each tested strictly inside T ± W.
        for (int col : {3, 13, 4, 14}) {
            const auto t = stamp(rs.at(i, col));
            if (t && qint64(*t) > qint64(T) - W && qint64(*t) < qint64(T) + W) return true;
        }
        return false;
    };
    auto key = [&](int i) {
        const auto a = stamp(rs.at(i, 3));
        return a ? a : stamp(rs.at(i, 4));
    };
    std::vector<int> order;
    for (int i = 0; i < stops; ++i)
        if (inside(i)) order.push_back(i);
    // The sort key is the planned arrival, or the planned departure when there is none; ties go by
    // train number.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto ka = key(a), kb = key(b);
        if (ka != kb) return ka < kb;  // a missing time first, as the database sorts it
        return rs.integer(a, 0) < rs.integer(b, 0);
    });

    // What each train showed before: a delay that grows is announced once,
    // whatever row the train stood on.
    QHash<std::int32_t, QString> shownDelay;
    // The delay is keyed by train number alone, so a train that has several rows keeps the value
    // of its last row; a train new to the list is compared with an empty text.
    for (const TrainListRow& r : rows_) shownDelay.insert(r.numero, r.cells[Ritardo]);

    auto hm = [&lib](std::int32_t t) { return vb::FormatDate(lib.UnMkTime(t), QStringLiteral("h:nn")); };
    const QString here = QStringLiteral("PdS|") + N;

    std::vector<TrainListRow> rows;
    rows.reserve(order.size());
    for (const int i : order) {
        TrainListRow row;
        const std::int32_t n = static_cast<std::int32_t>(rs.integer(i, 0));
        row.numero = n;
        row.arrivo = stamp(rs.at(i, 3));
        row.partenza = stamp(rs.at(i, 4));
        auto& cell = row.cells;
        cell[Treno] = QString::number(n);
        cell[Classificazione] = rs.text(i, 1) + QStringLiteral(" - ") + rs.text(i, 2);
        cell[Corsa] = lib.CorsaTreno(n);
        cell[Arrivo] = row.arrivo ? hm(*row.arrivo) : QString();
        cell[Partenza] = row.partenza ? hm(*row.partenza) : QString();

        // Delay, and the announcement when it has grown.
        const QString old = shownDelay.value(n);
        QString D;
        if (enquiry) {
            D = lib.RicavaRitardo(n, T, 0);
            if (D != old) {
                const auto oldMin = delayMinutes(old);
                const auto newMin = delayMinutes(D);
                // The announcement needs a planned time still ahead of T and a non-empty arrival
                // cell, so trains that start here or have already arrived are not announced.
                const auto when = row.arrivo ? row.arrivo : row.partenza;
                // Into a higher five-minute step: the old delay rounded, the new one cut.
                const bool grown =
                    oldMin && newMin && vb::CInt(std::abs(*oldMin) / 5.0) < vb::Int(std::abs(*newMin) / 5.0);
                // With old "+ 3" and new "+ 5", CInt(0.6) = 1 is not below Int(1.0) = 1, so
                // nothing is announced; new "+ 10" gives Int(2.0) = 2 and is announced. The abs
                // makes early trains count the same way.
                if (grown && !cell[Arrivo].isEmpty() && when && *when > T && c_.annunciaRitardo)
                    c_.annunciaRitardo(n, T);
            }
        } else {
            D = lib.RicavaRitardo(n, T, 5);
            if (D != old && c_.annunciaRitardo) c_.annunciaRitardo(n, T);
        }
        cell[Ritardo] = D;
        // A cause is shown only when there is a delay text.
        cell[Causa] = D == QLatin1String("--") ? QStringLiteral("--") : rs.text(i, 5);
        cell[Binario] = rs.text(i, 12);
        cell[MarciaPrioritaria] = rs.yes(i, 6) ? QStringLiteral("SI'") : QStringLiteral("NO");
        cell[Operazioni] = rs.text(i, 7);

        // State and position.
        const QString stato = rs.text(i, 8);
        const QString code = stato.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        const QString pos1 = rs.text(i, 10);
        // "In station" means Posizione1 is "PdS|" followed by this station's name; only then are
        // the speed and the track sections shown.
        const bool inStation = sameStation(pos1, here);
        if (inStation)
            cell[Stato] =
                stateText(stato) + QStringLiteral(" - ") + QString::number(rs.integer(i, 9)) + QStringLiteral("km/h");
        else if (code == QLatin1String("0") && pos1 == QLatin1String("L")) cell[Stato] = approachText(n);
        else cell[Stato] = stateText(stato);
        if (inStation) {
            // Only the first word of Posizione2 is used, with its '|' separators shown as commas:
            // "12|13 x" gives "cdb 12, 13".
            const QString chain = rs.text(i, 11).section(QLatin1Char(' '), 0, 0);
            cell[Posizione] = QStringLiteral("cdb ") + chain.split(QLatin1Char('|')).join(QStringLiteral(", "));
        } else if (enquiry) {
            cell[Posizione] = lib.RicavaPosizioneTreno(n, T).section(QLatin1Char('|'), 0, 0);
        } else {
            cell[Posizione] = QStringLiteral("--");
        }

        // The mark: at a signal, else late, else due soon.
        const auto late = delayMinutes(D);
        // Codes 10 and 14 (waiting for a signal to open) win over a delay, and a delay wins over a
        // due time.
        if (code == QLatin1String("10") || code == QLatin1String("14")) {
            row.mark = TrainListMark::AtSignal;
        } else if (late && *late >= kLateMinutes) {
            row.mark = TrainListMark::Late;
        } else {
            // The next event here: the arrival until the train is seen here,
            // then the departure until it has left.
            std::optional<std::int32_t> next;
            // A train standing in the station counts as arrived even when the library's arrival
            // list does not hold it.
            const bool arrived = inStation || lib.CercaListaTreni(n, QStringLiteral("Arrivo"));
            // The due time is the actual arrival or departure (columns 13 and 14), not the planned
            // one; the departure counts only for trains in the station or trains that start here.
            if (row.arrivo && !arrived) next = stamp(rs.at(i, 13));
            else if (row.partenza && (inStation || !row.arrivo) && !lib.CercaListaTreni(n, QStringLiteral("Partenza")))
                next = stamp(rs.at(i, 14));
            // The difference is taken in 64 bits, and a time already past also counts as due.
            if (next && qint64(*next) - T <= kDueSeconds) row.mark = TrainListMark::Due;
        }
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    halfWindow_ = W;
}

}  // namespace orv
