// Panel objects (enti): identifiers, kinds, numbering, places and sizes,
// and the kind-specific texts of signals, shields, crossings and arrows.

#include "CheckContext.h"

#include <QHash>

namespace orvanta::check {

namespace {

// Validates the rows of the enti table held in a Context and reports problems through c.report,
// keyed by entiKey and the column concerned. buildIndexes must run first: it fills entiKinds (one
// kind per row, by row index) and c.numbers (kind to number to row), which the checks read, and it
// also collects switch numbers and route names. checkPanel then runs the identifier, kind and
// number, numbering, place and size, and kind-text checks in that order. Each check keeps going
// after a bad row, so one row can collect several reports.
const char* const kTable = "enti";
// The panel model's bound on IDs and numbers (it indexes by them).
constexpr long long kMaxPanelNumber = 99999;

// "top|left" with two decimal numbers.
bool isPlace(const QString& s) {
    // Splitting keeps empty parts, so an empty text gives one part and "3|4|5" gives three; both
    // fail, while "3.5|7" passes.
    const QStringList parts = s.split(QLatin1Char('|'));
    return parts.size() == 2 && toNumber(parts[0]).has_value() && toNumber(parts[1]).has_value();
}

void checkIdentifiers(Context& c) {
    // Only the keys matter here. Every later row with an already seen ID is reported, so three
    // rows with ID 5 give two errors.
    QHash<long long, int> seen;
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        const auto id = toInteger(c.enti.value(r, "ID"));
        // A non-integer ID skips the range and duplicate checks and never enters seen.
        if (!id) {
            c.report.error(kTable, entiKey(c, r), "ID",
                           QStringLiteral("the identifier %1 is not a whole number").arg(quoted(c.enti.text(r, "ID"))));
            continue;
        }
        // Out-of-range IDs are still recorded below, so two rows with ID 0 each get "start at 1",
        // and the second also gets the duplicate error.
        if (*id <= 0) c.report.error(kTable, entiKey(c, r), "ID", QStringLiteral("identifiers start at 1"));
        else if (*id > kMaxPanelNumber)
            c.report.error(kTable, entiKey(c, r), "ID",
                           QStringLiteral("the identifier %1 is above %2, the highest the panel accepts")
                               .arg(*id)
                               .arg(kMaxPanelNumber));
        if (seen.contains(*id))
            c.report.error(kTable, entiKey(c, r), "ID", QStringLiteral("the identifier is used by more than one row"));
        seen.insert(*id, r);
    }
}

void checkKindsAndNumbers(Context& c) {
    // Numbers are unique within a kind; a level crossing may be drawn by
    // several pictures (barrier families) sharing its number.
    QHash<QString, int> firstRow;
    // firstRow maps "group#number" to the first row using it.
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        const QString tipo = c.enti.text(r, "Tipo_ente").trimmed();
        // Relies on entiKinds holding one entry per row, in row order, as built by buildIndexes.
        const PanelKind kind = c.entiKinds[r];
        if (tipo.isEmpty()) {
            c.report.error(kTable, entiKey(c, r), "Tipo_ente", QStringLiteral("the object has no kind"));
            continue;
        }
        // Unknown kinds only warn and still get their number checked, but they are left out of the
        // uniqueness test below.
        if (kind == PanelKind::Unknown)
            c.report.warning(
                kTable, entiKey(c, r), "Tipo_ente",
                QStringLiteral("%1 is not a known kind of panel object; the programs ignore it").arg(quoted(tipo)));
        // Each failed number check ends the row, so only numbers from 1 to kMaxPanelNumber take
        // part in the uniqueness test.
        const auto n = toInteger(c.enti.value(r, "Numero"));
        if (!n) {
            c.report.error(kTable, entiKey(c, r), "Numero",
                           QStringLiteral("the number %1 is not a whole number").arg(quoted(c.enti.text(r, "Numero"))));
            continue;
        }
        if (*n <= 0) {
            c.report.error(kTable, entiKey(c, r), "Numero",
                           QStringLiteral("%1 numbers start at 1").arg(panelKindName(kind)));
            continue;
        }
        if (*n > kMaxPanelNumber) {
            c.report.error(kTable, entiKey(c, r), "Numero",
                           QStringLiteral("the number %1 is above %2, the highest the panel accepts")
                               .arg(*n)
                               .arg(kMaxPanelNumber));
            continue;
        }
        if (kind == PanelKind::Unknown) continue;
        // Level crossings group by their lower-cased Tipo_ente, so rows with different Tipo_ente
        // texts may share a number. Every other kind groups by kind name, so two rows of one kind
        // clash even when their Tipo_ente texts differ.
        const QString group = kind == PanelKind::LevelCrossing ? tipo.toLower() : panelKindName(kind);
        const QString k = group + QLatin1Char('#') + QString::number(*n);
        // Only the first row is stored, so a third row with the same key is also reported against
        // that first row.
        if (firstRow.contains(k)) {
            c.report.error(kTable, entiKey(c, r), "Numero",
                           QStringLiteral("%1 number %2 is also used by %3")
                               .arg(panelKindName(kind))
                               .arg(*n)
                               .arg(entiKey(c, firstRow.value(k))));
        } else {
            firstRow.insert(k, r);
        }
    }
}

// Objects of a kind numbered 1..bound; rows above the bound are reported.
void checkBound(Context& c, PanelKind kind, int bound, const QString& rule, bool asError) {
    // The multimap maps each number to every row carrying it. It includes numbers of any sign,
    // because buildIndexes indexes every integer.
    const QMultiMap<int, int> rows = c.numbers.value(kind);
    QList<int> missing;
    // Numbers from 1 to bound that no row carries; they are only quoted to help place the rows
    // above the bound.
    for (int n = 1; n <= bound; ++n) {
        if (!rows.contains(n)) missing << n;
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        // Numbers up to the bound are accepted. Non-positive numbers were already reported by
        // checkKindsAndNumbers.
        if (it.key() <= bound || it.key() <= 0) continue;
        QString msg =
            QStringLiteral("%1 number %2 is above %3: %4").arg(panelKindName(kind)).arg(it.key()).arg(bound).arg(rule);
        if (!missing.isEmpty()) msg += QStringLiteral(" (missing: %1)").arg(numberList(missing));
        if (asError) c.report.error(kTable, entiKey(c, it.value()), "Numero", msg);
        else c.report.warning(kTable, entiKey(c, it.value()), "Numero", msg);
    }
}

// uniqueKeys counts each number once, so rows sharing a number do not raise the bound. For main
// signals numbered 1, 2 and 4, the count is 3, 3 is missing, and signal 4 is reported as above 3
// with "(missing: 3)". Using this count as the bound makes a gap-free 1..n set pass exactly.
int distinctCount(const Context& c, PanelKind kind) { return int(c.numbers.value(kind).uniqueKeys().size()); }

void checkNumbering(Context& c) {
    const QString noGaps = QStringLiteral("they must be numbered 1..n without gaps");
    // Gaps among track circuits are only warnings.
    checkBound(c, PanelKind::TrackCircuit, distinctCount(c, PanelKind::TrackCircuit),
               QStringLiteral("track circuits are best numbered 1..n without gaps"), false);
    checkBound(c, PanelKind::MainSignal, distinctCount(c, PanelKind::MainSignal), noGaps, true);
    checkBound(c, PanelKind::LowSignal, distinctCount(c, PanelKind::LowSignal), noGaps, true);
    checkBound(c, PanelKind::Shield, distinctCount(c, PanelKind::Shield), noGaps, true);
    checkBound(c, PanelKind::TrailableIndicator, distinctCount(c, PanelKind::TrailableIndicator), noGaps, true);
    // Arrows are checked here against their own count, and again against the access count further
    // down when that count is known.
    checkBound(c, PanelKind::DirectionArrow, distinctCount(c, PanelKind::DirectionArrow),
               QStringLiteral("arrow k belongs to line access k; they must be numbered 1..n"), true);

    // Crossings and crossing signals are bounded by levelCrossingNumbers, not by how many panel
    // rows they have. With two counted crossings, a crossing signal numbered 3 is an error.
    const int crossings = int(c.levelCrossingNumbers().size());
    const QString crossingRule = QStringLiteral(
        "level crossings are counted by the desk's PL levers "
        "(or the panel's PLsu pictures when the desk has none)");
    checkBound(c, PanelKind::LevelCrossing, crossings, crossingRule, true);
    checkBound(c, PanelKind::CrossingSignal, crossings, crossingRule, true);

    // Without a known access count, arrows, approach lamps and out-of-service objects get no
    // access bound.
    if (c.accessesKnown) {
        const QString accessRule = QStringLiteral("the station has only that many line accesses");
        checkBound(c, PanelKind::DirectionArrow, c.accessCount(), accessRule, true);
        checkBound(c, PanelKind::ApproachLamp, c.accessCount(), accessRule, true);
        checkBound(c, PanelKind::OutOfService, c.accessCount(), accessRule, true);
    }

    const QMultiMap<int, int> lampFailures = c.numbers.value(PanelKind::LampFailure);
    // Every lamp-failure row, including rows with duplicate numbers, needs a main signal with the
    // same number.
    for (auto it = lampFailures.cbegin(); it != lampFailures.cend(); ++it) {
        if (!c.hasObject(PanelKind::MainSignal, it.key()))
            c.report.warning(
                kTable, entiKey(c, it.value()), "Numero",
                QStringLiteral("lamp-failure indicator %1 has no main signal with that number").arg(it.key()));
    }
}

void checkPlaces(Context& c) {
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        // The place is required of every row, labels included.
        const QString place = c.enti.text(r, "Posizione");
        if (!isPlace(place))
            c.report.error(kTable, entiKey(c, r), "Posizione",
                           QStringLiteral("%1 is not 'top|left' with two decimal numbers").arg(quoted(place)));
        // Labels reuse CDB_precedente as the font size and Tipo_CDB as the colour. The continue
        // skips the width, height and maintenance checks for them.
        if (c.entiKinds[r] == PanelKind::Label) {
            if (const QString size = c.enti.text(r, "CDB_precedente"); !toNumber(size) || *toNumber(size) <= 0)
                c.report.warning(kTable, entiKey(c, r), "CDB_precedente",
                                 QStringLiteral("the label's font size %1 is not a positive number").arg(quoted(size)));
            if (const QString colour = c.enti.text(r, "Tipo_CDB"); !toInteger(colour))
                c.report.warning(kTable, entiKey(c, r), "Tipo_CDB",
                                 QStringLiteral("the label's colour %1 is not a whole number").arg(quoted(colour)));
            continue;
        }
        // Width and height must parse as numbers above zero; zero is an error.
        for (const char* column : {"Larghezza", "Altezza"}) {
            const QString v = c.enti.text(r, column);
            const auto size = toNumber(v);
            if (!size || *size <= 0)
                c.report.error(kTable, entiKey(c, r), column,
                               QStringLiteral("%1 is not a positive number").arg(quoted(v)));
        }
        const QVariant wear = c.enti.value(r, "Stato_manutenzione");
        const auto state = toNumber(wear);
        // Values from 0 to 1, both ends included, pass. Text that is not a number only warns.
        if (!state || *state < 0 || *state > 1)
            c.report.warning(kTable, entiKey(c, r), "Stato_manutenzione",
                             QStringLiteral("%1 is not a number from 0 (failed) to 1 (as new); a value not above 0 "
                                            "makes the object count as failed")
                                 .arg(quoted(wear.toString())));
    }
}

// The text must parse as an integer, and a track-circuit object with that number must be indexed
// in c.numbers.
bool isTrackCircuit(const Context& c, const QString& s) {
    const auto n = toInteger(s);
    return n && c.hasObject(PanelKind::TrackCircuit, int(*n));
}

void checkKindTexts(Context& c) {
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        const PanelKind kind = c.entiKinds[r];
        // How Tipo_CDB is read depends on the row's kind. Kinds not listed in the switch ignore
        // it.
        const QString text = c.enti.text(r, "Tipo_CDB").trimmed();
        const QString key = entiKey(c, r);
        switch (kind) {
            case PanelKind::MainSignal:
            case PanelKind::LowSignal: {
                // The split is on a single blank, so "12  13" (two blanks) gives three parts and
                // fails, as does "12" alone.
                const QStringList parts = text.split(QLatin1Char(' '));
                if (parts.size() != 2)
                    c.report.error(kTable, key, "Tipo_CDB",
                                   QStringLiteral("%1 should be two track-circuit numbers separated by one blank: "
                                                  "the one beyond the signal, then the one in front of it")
                                       .arg(quoted(text)));
                else
                    for (const QString& p : parts) {
                        // 0 stands for the line beyond the station (a distant signal).
                        if (!isTrackCircuit(c, p) && toInteger(p) != std::optional<long long>(0))
                            c.report.error(kTable, key, "Tipo_CDB",
                                           QStringLiteral("track circuit %1 does not exist").arg(quoted(p)));
                    }
                // A missing initial aspect is only a warning, whether or not the track circuits
                // were valid.
                if (c.enti.text(r, "Stato_iniziale").trimmed().isEmpty())
                    c.report.warning(kTable, key, "Stato_iniziale",
                                     QStringLiteral("the signal has no initial aspect to return to"));
                break;
            }
            case PanelKind::Shield: {
                // Exactly one '|' is needed; "5|" yields an empty second part, which is not a
                // track circuit.
                const QStringList parts = text.split(QLatin1Char('|'));
                if (parts.size() != 2)
                    c.report.error(
                        kTable, key, "Tipo_CDB",
                        QStringLiteral("%1 should be the two watched track circuits joined by '|'").arg(quoted(text)));
                else
                    for (const QString& p : parts) {
                        if (!isTrackCircuit(c, p))
                            c.report.error(kTable, key, "Tipo_CDB",
                                           QStringLiteral("track circuit %1 does not exist").arg(quoted(p)));
                    }
                break;
            }
            case PanelKind::LevelCrossing:
                // An empty list only warns. Otherwise any number of '|'-separated parts is
                // allowed, and each must name an existing track circuit.
                if (text.isEmpty()) {
                    c.report.warning(kTable, key, "Tipo_CDB",
                                     QStringLiteral("no track circuits are listed for the crossing to reopen by"));
                    break;
                }
                for (const QString& p : text.split(QLatin1Char('|'))) {
                    if (!isTrackCircuit(c, p))
                        c.report.error(kTable, key, "Tipo_CDB",
                                       QStringLiteral("track circuit %1 does not exist").arg(quoted(p)));
                }
                break;
            case PanelKind::DirectionArrow: {
                // Tipo_ente "IGs" is compared in any case. The orientation comparison below is
                // case-sensitive, so "SX" fails.
                if (c.enti.text(r, "Tipo_ente").trimmed().compare("IGs", Qt::CaseInsensitive) == 0)
                    break;  // drawn without orientation
                static const QStringList orientations = {"sx", "dx", "su", "giu"};
                if (!orientations.contains(text))
                    c.report.error(
                        kTable, key, "Tipo_CDB",
                        QStringLiteral("the arrow's orientation %1 is not one of sx, dx, su, giu").arg(quoted(text)));
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace

// Only entiKinds is cleared here; numbers, switches and routeNames are added to. Rows whose Numero
// is not an integer are kept out of c.numbers but still get a kind.
void buildIndexes(Context& c) {
    c.entiKinds.clear();
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        const PanelKind kind = panelKindOf(c.enti.text(r, "Tipo_ente"));
        c.entiKinds << kind;
        if (auto n = toInteger(c.enti.value(r, "Numero"))) c.numbers[kind].insert(int(*n), r);
    }
    for (int r = 0; r < c.deviatoi.rowCount(); ++r) {
        if (auto n = toInteger(c.deviatoi.value(r, "Numero"))) c.switches.insert(int(*n));
    }
    // Route names are stored trimmed and in lower case.
    for (int r = 0; r < c.itinerari.rowCount(); ++r)
        c.routeNames.insert(c.itinerari.text(r, "Nome").trimmed().toLower());
}

// Every check below reads the indexes from buildIndexes.
void checkPanel(Context& c) {
    checkIdentifiers(c);
    checkKindsAndNumbers(c);
    checkNumbering(c);
    checkPlaces(c);
    checkKindTexts(c);
}

}  // namespace orvanta::check
