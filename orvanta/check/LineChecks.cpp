// Line accesses (accessi), the line sections they use (linea) and the
// per-access timing lists of proprieta.

#include "CheckContext.h"
#include "corvel/LineaColumns.h"

namespace orvanta::check {

namespace {

using corvel::LineaColumn;

// A linea column's name, as the table and the report call it.
QString col(LineaColumn c) { return QLatin1String(corvel::lineaColumnName(c)); }

// The two ends as stored, so a reversed match is reported under the row's own order.
QString lineKey(const Context& c, int row) {
    return QStringLiteral("Estremo1=%1 Estremo2=%2")
        .arg(c.linea.text(row, col(LineaColumn::Estremo1)), c.linea.text(row, col(LineaColumn::Estremo2)));
}

bool sameName(const QString& a, const QString& b) { return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0; }

// The linea row joining the two stations, looked up in the stored order
// first and then with the names exchanged, as the programs do.
int findSection(const Context& c, const QString& station, const QString& neighbour) {
    // The first row matching in stored order wins; only if none matches are the names tried the
    // other way round.
    for (const bool swapped : {false, true}) {
        const QString one = swapped ? neighbour : station;
        const QString two = swapped ? station : neighbour;
        for (int r = 0; r < c.linea.rowCount(); ++r) {
            if (sameName(c.linea.text(r, col(LineaColumn::Estremo1)), one) &&
                sameName(c.linea.text(r, col(LineaColumn::Estremo2)), two))
                return r;
        }
    }
    return -1;
}

void checkSection(Context& c, int row) {
    const QString key = lineKey(c, row);
    const QString block = c.linea.text(row, col(LineaColumn::Tipo_Blocco)).trimmed();
    // Only the first three letters count, and they are compared with case: "BCA2" passes, while
    // "bca" fails.
    const QString kind = block.left(3);
    if (kind != QLatin1String("BCA") && kind != QLatin1String("BAc") && kind != QLatin1String("BAB"))
        c.report.error("linea", key, col(LineaColumn::Tipo_Blocco),
                       QStringLiteral("block type %1 does not begin with BCA, BAc or BAB").arg(quoted(block)));
    for (const LineaColumn number : {LineaColumn::Numero_binari, LineaColumn::Numero_sezioni}) {
        const QString column = col(number);
        const QString v = c.linea.text(row, column);
        if (const auto n = toInteger(v); !n || *n < 1)
            c.report.error("linea", key, column, QStringLiteral("%1 is not a whole number from 1").arg(quoted(v)));
    }
    const QString speeds = c.linea.text(row, col(LineaColumn::Velocita));
    const QStringList parts = speeds.split(QLatin1Char('|'));
    // Exactly four parts are needed; an empty text splits into one empty part, which fails.
    bool ok = parts.size() == 4;
    bool moving = true;
    for (const QString& p : parts) {
        const auto v = toInteger(p);
        ok = ok && v.has_value();
        // Parsing and range are tracked apart: "100|80|0|40" is well-formed but fails the range
        // check, while "100|80|60" fails the form check.
        moving = moving && v && *v > 0 && *v <= kMaxSpeedKmh;
    }
    if (!ok)
        c.report.error(
            "linea", key, col(LineaColumn::Velocita),
            QStringLiteral("%1 should be four speeds in km/h (ranks A, B, C, P) joined by '|'").arg(quoted(speeds)));
    else if (!moving)
        // A train entering from the line takes its rank's speed: 0 stands it for ever.
        c.report.error(
            "linea", key, col(LineaColumn::Velocita),
            QStringLiteral("%1: every rank's speed must be from 1 to %2 km/h").arg(quoted(speeds)).arg(kMaxSpeedKmh));
}

// Finds the first accessi row for this station, sets accessesKnown and fills c.accesses. The desk
// checks and the timing-list count checks rely on both.
void checkAccesses(Context& c) {
    int row = -1;
    for (int r = 0; r < c.accessi.rowCount(); ++r) {
        if (sameName(c.accessi.text(r, "Nome_stazione"), c.stationName)) {
            row = r;
            break;
        }
    }
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);
    if (row < 0) {
        c.report.error(
            "accessi", key, {},
            QStringLiteral("the line database has no row for this station, so its line accesses are unknown"));
        // accessesKnown stays false, so later checks against the access count are skipped.
        return;
    }
    c.accessesKnown = true;
    // Accesses are separated by two blanks, with empty pieces dropped: "1|A|S|12  2|B|D|13" gives
    // two parts, and surrounding blanks left by longer gaps are trimmed below.
    const QStringList parts = c.accessi.text(row, "Accessi").split(QStringLiteral("  "), Qt::SkipEmptyParts);
    QSet<int> sectionsChecked;
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        const QStringList f = part.split(QLatin1Char('|'));
        Access a;
        // An access is numbered by its position, whatever its own first field says; that field is
        // only compared at 686.
        a.number = i + 1;
        if (f.size() != 4) {
            c.report.error("accessi", key, "Accessi",
                           QStringLiteral("access %1 %2 should have four fields joined by '|': number, neighbouring "
                                          "station, track letter, track circuit (accesses are separated by two blanks)")
                               .arg(i + 1)
                               .arg(quoted(part)));
            // A malformed part is still appended, so accessCount counts it and the accesses after
            // it keep their positions.
            c.accesses << a;
            continue;
        }
        a.neighbour = f[1].trimmed();
        a.track = f[2].trimmed();
        a.circuit = f[3].trimmed();
        c.accesses << a;

        const auto k = toInteger(f[0]);
        if (!k || *k != i + 1)
            c.report.error("accessi", key, "Accessi",
                           QStringLiteral("access %1 is numbered %2; accesses must be numbered 1, 2, 3 ... in order")
                               .arg(i + 1)
                               .arg(quoted(f[0])));
        if (a.neighbour.isEmpty())
            c.report.error("accessi", key, "Accessi",
                           QStringLiteral("access %1 names no neighbouring station").arg(i + 1));
        // The track letter is compared with case: only upper-case S, D or U pass.
        if (a.track != QLatin1String("S") && a.track != QLatin1String("D") && a.track != QLatin1String("U"))
            c.report.error(
                "accessi", key, "Accessi",
                QStringLiteral("access %1 has track letter %2; it must be S, D or U").arg(i + 1).arg(quoted(a.track)));

        // The access track circuit is the boundary circuit "blocco k".
        const auto t = toInteger(a.circuit);
        const QMultiMap<int, int> circuits = c.numbers.value(PanelKind::TrackCircuit);
        if (!t || !circuits.contains(int(*t))) {
            c.report.error("accessi", key, "Accessi",
                           QStringLiteral("access %1 names track circuit %2, which does not exist on the panel")
                               .arg(i + 1)
                               .arg(quoted(a.circuit)));
        } else {
            // With several rows of that number, QMultiMap::value picks one. For example, access 2
            // on circuit 14 needs that circuit's Tipo_CDB to read "blocco 2".
            const QStringList w = words(c.enti.text(circuits.value(int(*t)), "Tipo_CDB"));
            // toInteger gives an optional, so an unreadable second word compares unequal and is
            // reported.
            if (w.size() < 2 || w[0] != QLatin1String("blocco") || toInteger(w[1]) != std::optional<long long>(i + 1))
                c.report.error("accessi", key, "Accessi",
                               QStringLiteral("access %1 uses track circuit %2, whose Tipo_CDB is not 'blocco %1'")
                                   .arg(i + 1)
                                   .arg(*t));
        }

        // Without a neighbour there is nothing to look up in linea; that is already reported at
        // 691.
        if (a.neighbour.isEmpty()) continue;
        const int section = findSection(c, c.stationName, a.neighbour);
        if (section < 0) {
            c.report.error("accessi", key, "Accessi",
                           QStringLiteral("access %1: linea has no row joining %2 and %3 (in either order)")
                               .arg(i + 1)
                               .arg(quoted(c.stationName), quoted(a.neighbour)));
        } else if (!sectionsChecked.contains(section)) {
            sectionsChecked.insert(section);
            checkSection(c, section);
        }
    }
}

void checkTimingLists(Context& c) {
    // All timing lists are read from the first proprieta row.
    if (c.proprieta.rowCount() == 0) return;
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);
    struct ListColumn {
        const char* column;
        QChar separator;
    };
    const ListColumn lists[] = {{"GlobalTimeShift", QLatin1Char(' ')},
                                {"GlobalTimetableOffset", QLatin1Char(' ')},
                                {"GlobalTmpAccessi", QLatin1Char(' ')},
                                {"TempoAccessi", QLatin1Char('|')}};
    for (const ListColumn& l : lists) {
        const QString text = c.proprieta.text(0, l.column).trimmed();
        const QStringList parts = text.split(l.separator, Qt::SkipEmptyParts);
        bool numeric = true;
        for (const QString& p : parts) {
            const auto n = toInteger(p);
            // Each value must fit in 16 bits. An empty list has no parts, so it passes here and
            // fails only the count test when the station has accesses.
            numeric = numeric && n && *n >= -32768 && *n <= 32767;
        }
        if (!numeric)
            c.report.error("proprieta", key, l.column,
                           QStringLiteral("%1 should be whole numbers of seconds separated by %2")
                               .arg(quoted(text), l.separator == QLatin1Char(' ') ? QStringLiteral("blanks")
                                                                                  : QStringLiteral("'|'")));
        else if (c.accessesKnown && parts.size() < c.accessCount())
            c.report.error("proprieta", key, l.column,
                           QStringLiteral("%1 gives %2 values but the station has %3 line accesses")
                               .arg(quoted(text))
                               .arg(parts.size())
                               .arg(c.accessCount()));
    }
    // The headway must be a whole number of seconds from 0 to 3600.
    const QString headway = c.proprieta.text(0, "Global_TempoDistanziamento");
    // A negative headway never runs out: no train would ever enter.
    if (const auto h = toInteger(headway); !h || *h < 0 || *h > 3600)
        c.report.error("proprieta", key, "Global_TempoDistanziamento",
                       QStringLiteral("%1 is not a whole number of seconds from 0 to 3600").arg(quoted(headway)));
}

// The saved initial settings: text would be read as 0 (with a
// cancellation probability of 0 every train of the day is cancelled).
void checkSettings(Context& c) {
    if (c.proprieta.rowCount() == 0) return;
    const QString key = QStringLiteral("Nome_stazione=%1").arg(c.stationName);
    struct Range {
        const char* column;
        long long lo, hi;
    };
    static const Range kRanges[] = {
        {"ProbabilitaSoppressione", 0, 10000},
        {"ProbabilitaRitardi", 0, 10000},
        {"Puntualita", 0, 600},
        {"ProbabilitaGuasti", 0, 100},
        {"DurataGuasti", 1, 7200},
        {"Global_TempoMedioPreparazionePartenza", 0, 255},
        {"Global_AttesaSgn", 0, 3600},
    };
    for (const Range& r : kRanges) {
        // An absent column or a blank value is skipped; only values that are present are
        // range-checked.
        if (!c.proprieta.hasColumn(QLatin1String(r.column))) continue;
        const QString v = c.proprieta.text(0, r.column);
        if (v.trimmed().isEmpty()) continue;
        if (const auto n = toInteger(v); !n || *n < r.lo || *n > r.hi)
            c.report.error("proprieta", key, r.column,
                           QStringLiteral("the saved setting %1 is not a whole number from %2 to %3")
                               .arg(quoted(v))
                               .arg(r.lo)
                               .arg(r.hi));
    }
}

}  // namespace

void checkLine(Context& c) {
    // Accesses are read first, so the timing-list count test can use them; without the line
    // database accessesKnown stays false and that test is skipped.
    if (c.lineOpen) checkAccesses(c);
    checkTimingLists(c);
    checkSettings(c);
}

}  // namespace orvanta::check
