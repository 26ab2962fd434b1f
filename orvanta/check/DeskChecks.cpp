// Desk controls (banco) and the switch table (deviatoi): identifiers,
// kinds, numbering, places, and the objects each control works.

#include "CheckContext.h"

#include <QHash>

#include <algorithm>

namespace orvanta::check {

namespace {

// Every problem about a desk control is filed under this table name; the switch-table checks below
// name "deviatoi" directly.
const char* const kTable = "banco";

// The catalogue of desk kinds, in the spelling the rest of the file compares against:
// canonicalKind maps any casing of a Tipo onto one of these entries.
const QStringList& knownKinds() {
    static const QStringList kinds = {"P",   "D",  "FD",   "PL",  "Tacc", "Te",   "TlTm", "TbS",
                                      "TlD", "Tz", "TcPL", "TcD", "TbD",  "TIll", "TlB",  "TmRCs"};
    return kinds;
}

// Pieces of the desk's own track diagram: drawn, never worked, numbered freely.
bool isDiagramPiece(const QString& tipo) {
    // "bin" is not in knownKinds, so canonicalKind gives empty for it; callers test this
    // separately so a diagram piece is neither warned about nor grouped for duplicate numbers.
    return tipo.trimmed().compare(QLatin1String("bin"), Qt::CaseInsensitive) == 0;
}

// Kinds whose Numero names the object or device they work.
bool usesNumber(const QString& kind) {
    // Kinds left out here (Tacc, Te, TlD, TcD, TbD) may have an empty Numero. An empty kind, as
    // canonicalKind returns for unknown or "bin" controls, never matches.
    static const QStringList kinds = {"P", "D", "FD", "PL", "TlTm", "TbS", "Tz", "TcPL", "TIll", "TlB", "TmRCs"};
    return kinds.contains(kind);
}

// Exactly one '|' with a number on each side: "12.5|40" passes, while "12.5|40|3" or an empty
// string (one part) fails.
bool isPlace(const QString& s) {
    const QStringList parts = s.split(QLatin1Char('|'));
    return parts.size() == 2 && toNumber(parts[0]).has_value() && toNumber(parts[1]).has_value();
}

// Desk kind with the spelling of the catalogue, or empty when unknown.
QString canonicalKind(const QString& tipo) {
    // Trimmed, case-insensitive match; for example "tltm " gives "TlTm", so later tests can
    // compare with the catalogue spelling exactly.
    for (const QString& k : knownKinds()) {
        if (k.compare(tipo.trimmed(), Qt::CaseInsensitive) == 0) return k;
    }
    return {};
}

// Checks each banco row on its own and fills byKind with group, then Numero, then the first row
// that used that number; checkReferences reads that map afterwards for the 1..n numbering rules.
void checkRows(Context& c, QHash<QString, QMap<int, int>>& byKind) {
    QHash<long long, int> ids;
    for (int r = 0; r < c.banco.rowCount(); ++r) {
        const QString key = bancoKey(c, r);
        const auto id = toInteger(c.banco.value(r, "ID"));
        if (!id)
            c.report.error(
                kTable, key, "ID",
                QStringLiteral("the identifier %1 is not a whole number").arg(quoted(c.banco.text(r, "ID"))));
        else if (*id <= 0) c.report.error(kTable, key, "ID", QStringLiteral("identifiers start at 1"));
        else if (ids.contains(*id))
            c.report.error(kTable, key, "ID", QStringLiteral("the identifier is used by more than one row"));
        // Non-positive and duplicate identifiers are stored too; only whether the key is present
        // matters, so every later row that repeats an identifier gets its own error.
        if (id) ids.insert(*id, r);

        const QString tipo = c.banco.text(r, "Tipo").trimmed();
        const QString kind = canonicalKind(tipo);
        // An empty Tipo is an error, an unknown one only a warning, and "bin" neither.
        if (tipo.isEmpty()) c.report.error(kTable, key, "Tipo", QStringLiteral("the control has no kind"));
        else if (kind.isEmpty() && !isDiagramPiece(tipo))
            c.report.warning(
                kTable, key, "Tipo",
                QStringLiteral("%1 is not a known kind of desk control; the programs ignore it").arg(quoted(tipo)));

        const QString numberText = c.banco.text(r, "Numero");
        const auto n = toInteger(c.banco.value(r, "Numero"));
        // The branches are exclusive: unreadable text is reported first, then a missing or
        // non-positive number for a kind that needs one, and only a usable number reaches the
        // duplicate test.
        if (!numberText.trimmed().isEmpty() && !n) {
            c.report.error(kTable, key, "Numero",
                           QStringLiteral("the number %1 is not a whole number").arg(quoted(numberText)));
        } else if (usesNumber(kind) && (!n || *n <= 0)) {
            c.report.error(kTable, key, "Numero",
                           QStringLiteral("a %1 control needs the number (1 or more) of what it works").arg(kind));
        } else if (n && !tipo.isEmpty() && !isDiagramPiece(tipo)) {
            // Unknown kinds are grouped by their lower-case Tipo, so their numbers are still
            // checked for repeats among themselves, without regard to case.
            const QString group = kind.isEmpty() ? tipo.toLower() : kind;
            // The first row that holds a number is kept; each later duplicate names that row in
            // its message.
            if (byKind[group].contains(int(*n)))
                c.report.error(kTable, key, "Numero",
                               QStringLiteral("%1 number %2 is also used by %3")
                                   .arg(group)
                                   .arg(*n)
                                   .arg(bancoKey(c, byKind[group].value(int(*n)))));
            else byKind[group].insert(int(*n), r);
        }

        const QString place = c.banco.text(r, "Posizione");
        if (!isPlace(place))
            c.report.error(kTable, key, "Posizione",
                           QStringLiteral("%1 is not 'top|left' with two decimal numbers").arg(quoted(place)));
        const QString labelPlace = c.banco.text(r, "Etichetta_posizione");
        if (!isPlace(labelPlace))
            c.report.error(kTable, key, "Etichetta_posizione",
                           QStringLiteral("%1 is not 'top|left' with two decimal numbers").arg(quoted(labelPlace)));
        // A missing size makes the control undrawable, so it is an error, while a bad label font
        // size at 252 is only a warning.
        for (const char* column : {"Larghezza", "Altezza"}) {
            const QString v = c.banco.text(r, column);
            if (const auto size = toNumber(v); !size || *size <= 0)
                c.report.error(kTable, key, column, QStringLiteral("%1 is not a positive number").arg(quoted(v)));
        }
        const QString fontSize = c.banco.text(r, "Etichetta_dimensione");
        if (const auto size = toNumber(fontSize); !size || *size <= 0)
            c.report.warning(kTable, key, "Etichetta_dimensione",
                             QStringLiteral("the label's font size %1 is not a positive number").arg(quoted(fontSize)));
        // Only line-block levers (TlB) carry a display, so only they need Altezza_visualizzatore.
        if (kind == QLatin1String("TlB")) {
            const QString h = c.banco.text(r, "Altezza_visualizzatore");
            if (const auto size = toNumber(h); !size || *size <= 0)
                c.report.error(kTable, key, "Altezza_visualizzatore",
                               QStringLiteral("%1 is not a positive number").arg(quoted(h)));
        }
    }
}

// With n distinct numbers the set must be exactly 1..n. For example, {1, 2, 5} gives n = 3 and
// missing {3}, and 5 is reported as above 3. The numbers in byKind are at least 1 and unique,
// because checkRows keeps out non-positive values and duplicates for these kinds.
void requireOneToN(Context& c, const QMap<int, int>& rows, const QString& what) {
    const int n = int(rows.size());
    QList<int> missing;
    for (int i = 1; i <= n; ++i) {
        if (!rows.contains(i)) missing << i;
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.key() > n)
            c.report.error(kTable, bancoKey(c, it.value()), "Numero",
                           QStringLiteral("%1 number %2 is above %3: they must be numbered 1..n without gaps "
                                          "(missing: %4)")
                               .arg(what)
                               .arg(it.key())
                               .arg(n)
                               .arg(numberList(missing)));
    }
}

void checkReferences(Context& c, const QHash<QString, QMap<int, int>>& byKind) {
    const QSet<int> crossings = c.levelCrossingNumbers();
    for (int r = 0; r < c.banco.rowCount(); ++r) {
        const QString kind = canonicalKind(c.banco.text(r, "Tipo"));
        const auto num = toInteger(c.banco.value(r, "Numero"));
        // Rows without a catalogue kind or a positive number were already reported by checkRows,
        // so they are skipped here.
        if (kind.isEmpty() || !num || *num <= 0) continue;
        const int n = int(*num);
        const QString key = bancoKey(c, r);
        if (kind == QLatin1String("P")) {
            const QString route = c.banco.text(r, "Etichetta").trimmed();
            // routeNames holds lower-case names, so the button's Etichetta matches a route without
            // regard to case.
            if (!c.routeNames.contains(route.toLower()))
                c.report.error(
                    kTable, key, "Etichetta",
                    QStringLiteral("route button names route %1, which is not in itinerari").arg(quoted(route)));
        } else if (kind == QLatin1String("D") || kind == QLatin1String("FD")) {
            // The lever kind must agree with the switch's range: FD 7 is reported as not a hand
            // switch, and D 101 as not a power switch.
            const bool hand = kind == QLatin1String("FD");
            if (!c.switches.contains(n))
                c.report.error(kTable, key, "Numero", QStringLiteral("switch %1 is not in the deviatoi table").arg(n));
            else if (hand != (n > 100))
                c.report.error(kTable, key, "Numero",
                               hand ? QStringLiteral("FD levers work hand switches, numbered above 100")
                                    : QStringLiteral("D levers work power switches, numbered 1..100"));
        } else if (kind == QLatin1String("PL")) {
            // A PL lever needs the PL picture itself, while TcPL and TIll below accept any
            // level-crossing number, including one known only from the panel pictures.
            if (!c.hasObject(PanelKind::LevelCrossing, n))
                c.report.error(kTable, key, "Numero",
                               QStringLiteral("level crossing %1 has no PL picture on the panel").arg(n));
        } else if (kind == QLatin1String("TcPL") || kind == QLatin1String("TIll")) {
            if (!crossings.contains(n))
                c.report.error(kTable, key, "Numero", QStringLiteral("level crossing %1 does not exist").arg(n));
        } else if (kind == QLatin1String("TlTm")) {
            if (!c.hasObject(PanelKind::Shield, n))
                c.report.error(kTable, key, "Numero",
                               QStringLiteral("route point %1 has no shield (sc) on the panel").arg(n));
            // Dati holds '|'-separated entries such as "D 5", "FD 101" or "PL 2"; an empty Dati
            // means the control has no shunting zone.
            const QString zone = c.banco.text(r, "Dati").trimmed();
            if (zone.isEmpty()) continue;
            for (const QString& entry : zone.split(QLatin1Char('|'))) {
                const QStringList w = words(entry);
                // When the entry is not exactly two words, d is empty and the `!d ||` test stops
                // before w[0] is read, so an empty entry is reported and not indexed.
                const auto d = w.size() == 2 ? toInteger(w[1]) : std::nullopt;
                if (!d || (w[0] != QLatin1String("D") && w[0] != QLatin1String("FD") && w[0] != QLatin1String("PL"))) {
                    c.report.error(
                        kTable, key, "Dati",
                        QStringLiteral("shunting-zone entry %1 should be 'D', 'FD' or 'PL', a blank and a number")
                            .arg(quoted(entry)));
                } else if (w[0] == QLatin1String("PL") ? !crossings.contains(int(*d)) : !c.switches.contains(int(*d))) {
                    c.report.error(kTable, key, "Dati",
                                   QStringLiteral("shunting-zone entry %1 names something that does not exist")
                                       .arg(quoted(entry)));
                }
            }
        } else if (kind == QLatin1String("TbS") || kind == QLatin1String("Tz")) {
            if (!c.hasObject(PanelKind::MainSignal, n))
                c.report.error(kTable, key, "Numero", QStringLiteral("main signal %1 does not exist").arg(n));
            const QString second = c.banco.text(r, "Dati").trimmed();
            // Only TbS reads a second signal from Dati, and an empty Dati is accepted.
            if (kind == QLatin1String("TbS") && !second.isEmpty()) {
                const auto s = toInteger(second);
                if (!s || !c.hasObject(PanelKind::MainSignal, int(*s)))
                    c.report.error(kTable, key, "Dati",
                                   QStringLiteral("second signal %1 is not a main signal").arg(quoted(second)));
            }
        } else if (kind == QLatin1String("TlB") || kind == QLatin1String("TmRCs")) {
            // The access count is known only after checkAccesses has found the station's accessi
            // row; until then any access number is accepted.
            if (c.accessesKnown && n > c.accessCount())
                c.report.error(
                    kTable, key, "Numero",
                    QStringLiteral("line access %1 does not exist (the station has %2)").arg(n).arg(c.accessCount()));
        }
    }

    // byKind.value gives an empty map for a kind with no levers, so a missing kind reports
    // nothing.
    requireOneToN(c, byKind.value("PL"), QStringLiteral("level-crossing lever"));
    requireOneToN(c, byKind.value("TlTm"), QStringLiteral("route-point lever"));
    requireOneToN(c, byKind.value("TlB"), QStringLiteral("line-block lever"));
}

void checkSwitchTable(Context& c) {
    QMap<int, int> power, hand;
    for (int r = 0; r < c.deviatoi.rowCount(); ++r) {
        // The key uses the raw text, so a row with an unreadable number can still be found in the
        // report.
        const QString key = QStringLiteral("Numero=%1").arg(c.deviatoi.text(r, "Numero"));
        const auto n = toInteger(c.deviatoi.value(r, "Numero"));
        if (!n || *n <= 0) {
            c.report.error("deviatoi", key, "Numero", QStringLiteral("switch numbers are whole numbers from 1"));
            continue;
        }
        (*n > 100 ? hand : power).insert(int(*n), r);
        if (!toInteger(c.deviatoi.value(r, "Posizione")))
            c.report.error("deviatoi", key, "Posizione",
                           QStringLiteral("%1 is not a yes/no value (true = normal)")
                               .arg(quoted(c.deviatoi.text(r, "Posizione"))));
    }
    // Like requireOneToN but starting at first. For example, hand {101, 102, 105} gives last =
    // 103, missing {103}, and 105 is reported.
    auto requireRun = [&](const QMap<int, int>& rows, int first, const QString& rule) {
        const int last = first + int(rows.size()) - 1;
        QList<int> missing;
        for (int i = first; i <= last; ++i) {
            if (!rows.contains(i)) missing << i;
        }
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            if (it.key() > last)
                c.report.error("deviatoi", QStringLiteral("Numero=%1").arg(it.key()), "Numero",
                               QStringLiteral("%1 (missing: %2)").arg(rule, numberList(missing)));
        }
    };
    requireRun(power, 1, QStringLiteral("power switches must be numbered 1..n without gaps"));
    requireRun(hand, 101, QStringLiteral("hand (FD) switches must be numbered 101, 102, ... without gaps"));

    // Setting a route looks a switch up through the track circuit it lies in.
    QSet<int> inside;
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        // entiKinds is indexed by enti row, so buildIndexes must already have filled it with one
        // entry per row.
        if (c.entiKinds[r] != PanelKind::TrackCircuit) continue;
        // p is a copy, so stripping '*' leaves the table untouched; "3|*7" marks switches 3 and 7
        // as lying inside this circuit.
        for (QString p : c.enti.text(r, "Numero_deviatoio").split(QLatin1Char('|'))) {
            if (auto d = toInteger(p.remove(QLatin1Char('*')))) inside.insert(int(*d));
        }
    }
    // c.switches is an unordered set; sorting puts the warnings in number order.
    QList<int> all = c.switches.values();
    std::sort(all.begin(), all.end());
    for (int d : all) {
        if (!inside.contains(d))
            c.report.warning("deviatoi", QStringLiteral("Numero=%1").arg(d), {},
                             QStringLiteral("switch %1 lies in no track circuit (enti Numero_deviatoio)").arg(d));
    }
}

}  // namespace

void checkDesk(Context& c) {
    QHash<QString, QMap<int, int>> byKind;
    // checkRows must run first, because checkReferences reads the byKind map it fills.
    checkRows(c, byKind);
    checkReferences(c, byKind);
    checkSwitchTable(c);
}

}  // namespace orvanta::check
