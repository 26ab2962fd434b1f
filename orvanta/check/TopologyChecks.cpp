// Track circuits: their neighbours (CDB_precedente / CDB_successivo), the
// switches inside them, their kind text (Tipo_CDB), length and speed.

#include "CheckContext.h"

namespace orvanta::check {

namespace {

// Table name passed with every report from this file.
const char* const kTable = "enti";

// Neighbour numbers on each side, holding only those that parsed as integers and exist as track
// circuits, so the reciprocity pass in checkTopology compares valid numbers only.
struct Neighbours {
    QList<int> previous;
    QList<int> next;
};

// Track-circuit numbers named by a neighbour column; "T" (buffer stop) and
// an empty text (the line) name none.
QList<int> checkNeighbourList(Context& c, int row, const char* column) {
    QList<int> result;
    const QString text = c.enti.text(row, column).trimmed();
    if (text.isEmpty() || text.compare("T", Qt::CaseInsensitive) == 0) return result;
    const QStringList parts = text.split(QLatin1Char('|'));
    // Naming too many is reported but does not stop the loop: every part is still checked, and
    // each valid one goes into the result.
    if (parts.size() > 2) {
        c.report.error(kTable, entiKey(c, row), column,
                       QStringLiteral("%1 names more than two track circuits").arg(quoted(text)));
    }
    // Each '|' part is reported on its own. For "12|x", where 12 exists, x gets an error and the
    // result is [12].
    for (const QString& p : parts) {
        const auto n = toInteger(p);
        if (!n) {
            c.report.error(kTable, entiKey(c, row), column,
                           QStringLiteral("%1 is not a track-circuit number (nor 'T' for a buffer stop)")
                               .arg(quoted(p.trimmed())));
        } else if (!c.hasObject(PanelKind::TrackCircuit, int(*n))) {
            c.report.error(kTable, entiKey(c, row), column, QStringLiteral("track circuit %1 does not exist").arg(*n));
        } else {
            result << int(*n);
        }
    }
    return result;
}

// neighbourCount is the number of sides (0, 1 or 2) that list more than one neighbour. A blank
// switch column is accepted only when it is 0.
void checkSwitchesInside(Context& c, int row, int neighbourCount) {
    const QString text = c.enti.text(row, "Numero_deviatoio").trimmed();
    if (text.isEmpty()) {
        if (neighbourCount > 0)
            c.report.warning(kTable, entiKey(c, row), "Numero_deviatoio",
                             QStringLiteral("the track circuit branches into two neighbours but has no switch"));
        return;
    }
    const QStringList parts = text.split(QLatin1Char('|'));
    // With more than two switches the individual numbers are not checked at all.
    if (parts.size() > 2) {
        c.report.error(kTable, entiKey(c, row), "Numero_deviatoio",
                       QStringLiteral("%1 names more than two switches").arg(quoted(text)));
        return;
    }
    // A '*' may sit anywhere in a part and is stripped before the number is read. "5|7*" passes,
    // while "5*" (one switch) and "5*|7*" (two stars) are errors.
    int stars = 0;
    // p is a copy, so removing the star leaves parts unchanged for the size test below.
    for (QString p : parts) {
        if (p.contains(QLatin1Char('*'))) {
            ++stars;
            p.remove(QLatin1Char('*'));
        }
        const auto n = toInteger(p);
        if (!n)
            c.report.error(kTable, entiKey(c, row), "Numero_deviatoio",
                           QStringLiteral("%1 is not a switch number").arg(quoted(p.trimmed())));
        else if (!c.switches.contains(int(*n)))
            c.report.error(kTable, entiKey(c, row), "Numero_deviatoio",
                           QStringLiteral("switch %1 is not in the deviatoi table").arg(*n));
    }
    if (stars > 1 || (stars == 1 && parts.size() != 2))
        c.report.error(kTable, entiKey(c, row), "Numero_deviatoio",
                       QStringLiteral("'*' marks the end of a crossover on one of two switches only"));
}

void checkTrackKind(Context& c, int row) {
    const QString text = c.enti.text(row, "Tipo_CDB").trimmed();
    const QString key = entiKey(c, row);
    // These three kinds carry no further data, so there is nothing more to check.
    if (text.isEmpty() || text == QLatin1String("stazionamento") || text == QLatin1String("stazionamento DM")) return;
    const QStringList w = words(text);
    // "blocco 2" gives k = 2. The range 1..accessCount() is enforced only when the access list is
    // known.
    if (w.first() == QLatin1String("blocco")) {
        const auto k = w.size() > 1 ? toInteger(w[1]) : std::nullopt;
        if (!k)
            c.report.error(kTable, key, "Tipo_CDB",
                           QStringLiteral("%1 should be 'blocco' and a line-access number").arg(quoted(text)));
        else if (c.accessesKnown && (*k < 1 || *k > c.accessCount()))
            c.report.error(
                kTable, key, "Tipo_CDB",
                QStringLiteral("line access %1 does not exist (the station has %2)").arg(*k).arg(c.accessCount()));
        return;
    }
    // Split on '|' rather than into words: "immobilizzazione|12" needs exactly two parts, a first
    // part equal to the keyword after trimming, and a second part that is a switch number found in
    // the switch table.
    if (text.startsWith(QLatin1String("immobilizzazione"))) {
        const QStringList parts = text.split(QLatin1Char('|'));
        const auto d = parts.size() == 2 ? toInteger(parts[1]) : std::nullopt;
        if (parts.size() != 2 || parts[0].trimmed() != QLatin1String("immobilizzazione") || !d)
            c.report.error(kTable, key, "Tipo_CDB",
                           QStringLiteral("%1 should be 'immobilizzazione|' and a switch number").arg(quoted(text)));
        else if (!c.switches.contains(int(*d)))
            c.report.error(kTable, key, "Tipo_CDB", QStringLiteral("switch %1 is not in the deviatoi table").arg(*d));
        return;
    }
    // Six blank-separated words, with the five after "cv" all integers. Only the track-circuit
    // number is checked for existence; the four speeds are checked only as integers.
    if (w.first() == QLatin1String("cv")) {
        bool ok = w.size() == 6;
        for (int i = 1; ok && i < 6; ++i) ok = toInteger(w[i]).has_value();
        if (!ok) {
            c.report.error(kTable, key, "Tipo_CDB",
                           QStringLiteral("%1 should be 'cv', a track-circuit number and four speeds "
                                          "(ranks A, B, C, P), separated by blanks")
                               .arg(quoted(text)));
        } else if (!c.hasObject(PanelKind::TrackCircuit, int(*toInteger(w[1])))) {
            c.report.error(kTable, key, "Tipo_CDB", QStringLiteral("track circuit %1 does not exist").arg(w[1]));
        }
        return;
    }
    // Unknown kinds are warnings, not errors; they are reported once every recognised form has
    // failed to match.
    c.report.warning(kTable, key, "Tipo_CDB",
                     QStringLiteral("%1 is not a track-circuit kind the programs know (empty, 'stazionamento', "
                                    "'stazionamento DM', 'blocco k', 'immobilizzazione|d' or 'cv ...')")
                         .arg(quoted(text)));
}

}  // namespace

// Two passes: the first checks each track-circuit row and collects its valid neighbours by number,
// and the second checks that every named neighbour names the row back.
void checkTopology(Context& c) {
    QMap<int, Neighbours> links;
    QMap<int, int> rowOf;
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        if (c.entiKinds[r] != PanelKind::TrackCircuit) continue;
        const QString key = entiKey(c, r);
        Neighbours n;
        n.previous = checkNeighbourList(c, r, "CDB_precedente");
        n.next = checkNeighbourList(c, r, "CDB_successivo");
        // previous [3,4] with next [5] gives 1; both sides with two entries give 2.
        const int branching = (n.previous.size() > 1 ? 1 : 0) + (n.next.size() > 1 ? 1 : 0);
        checkSwitchesInside(c, r, branching);
        checkTrackKind(c, r);

        const QString length = c.enti.text(r, "Lunghezza_reale");
        // Bounded as well: the movement adds lengths up and divides by speeds.
        if (const auto m = toInteger(length); !m || *m <= 0 || *m > kMaxTrackMetres)
            c.report.error(kTable, key, "Lunghezza_reale",
                           QStringLiteral("the length %1 is not a whole number of metres from 1 to %2")
                               .arg(quoted(length))
                               .arg(kMaxTrackMetres));
        // The speed limit is optional: a blank cell skips the check.
        if (!c.enti.text(r, "Velocita_max").trimmed().isEmpty()) {
            const QString speed = c.enti.text(r, "Velocita_max");
            if (const auto v = toInteger(speed); !v || *v <= 0 || *v > kMaxSpeedKmh)
                c.report.error(kTable, key, "Velocita_max",
                               QStringLiteral("the speed limit %1 is not a whole number of km/h from 1 to %2")
                                   .arg(quoted(speed))
                                   .arg(kMaxSpeedKmh));
        }
        // Only the first row with a given Numero is recorded, and rows whose Numero is not an
        // integer are left out, so neither takes part in the reciprocity pass.
        if (auto num = toInteger(c.enti.value(r, "Numero")); num && !links.contains(int(*num))) {
            links.insert(int(*num), n);
            rowOf.insert(int(*num), r);
        }
    }

    // A train that runs from a into b must find a among b's neighbours to
    // keep its direction.
    for (auto it = links.cbegin(); it != links.cend(); ++it) {
        const int a = it.key();
        // Each list is paired with its column so that a warning points at the column where b was
        // named.
        const std::pair<const QList<int>*, const char*> sides[] = {{&it->previous, "CDB_precedente"},
                                                                   {&it->next, "CDB_successivo"}};
        for (const auto& [list, column] : sides) {
            for (int b : *list) {
                // If b has no entry, value() returns empty lists and the warning fires. Either of
                // b's sides is enough: when 3 names 5 in CDB_successivo and 5 lists 3 anywhere, no
                // warning is given.
                const Neighbours other = links.value(b);
                if (!other.previous.contains(a) && !other.next.contains(a))
                    c.report.warning(kTable, entiKey(c, rowOf.value(a)), column,
                                     QStringLiteral("track circuit %1 names %2 as a neighbour, but %2 does not name %1")
                                         .arg(a)
                                         .arg(b));
            }
        }
    }
}

}  // namespace orvanta::check
