// Routes (itinerari): every object a route names must exist, the lists
// must be well formed, and the route should follow the track layout.

#include "CheckContext.h"

#include <QHash>

namespace orvanta::check {

namespace {

// Every report from this file is filed under this table name.
const char* const kTable = "itinerari";

// Adjacency of one track circuit as read from enti: the circuit numbers it touches and the switch
// numbers lying in it.
struct TrackCircuit {
    QSet<int> neighbours;
    QSet<int> switches;
};

// Builds the layout once for all routes. Each enti row of kind TrackCircuit with a whole Numero
// gets an entry keyed by that number. Rows that share a number merge into one entry, because
// layout[] reuses an existing entry. List parts that are not numbers are dropped without a report.
QHash<int, TrackCircuit> trackLayout(const Context& c) {
    QHash<int, TrackCircuit> layout;
    for (int r = 0; r < c.enti.rowCount(); ++r) {
        if (c.entiKinds[r] != PanelKind::TrackCircuit) continue;
        const auto n = toInteger(c.enti.value(r, "Numero"));
        if (!n) continue;
        TrackCircuit& t = layout[int(*n)];
        // Both columns feed one neighbour set, so the route check does not care which way a
        // circuit is entered. Lists are '|'-separated: "4|6" gives {4, 6}.
        for (const char* column : {"CDB_precedente", "CDB_successivo"}) {
            for (const QString& p : c.enti.text(r, column).split(QLatin1Char('|'))) {
                if (auto m = toInteger(p)) t.neighbours.insert(int(*m));
            }
        }
        for (QString p : c.enti.text(r, "Numero_deviatoio").split(QLatin1Char('|'))) {
            // Any '*' is stripped before conversion, so "12*|14" yields switches 12 and 14.
            if (auto d = toInteger(p.remove(QLatin1Char('*')))) t.switches.insert(int(*d));
        }
    }
    return layout;
}

// Checks one itinerari row. c_ and layout_ are held by reference, so the checker must not outlive
// the context or the layout that checkRoutes builds.
class RouteChecker {
public:
    RouteChecker(Context& c, int row, const QHash<int, TrackCircuit>& layout)
        : c_(c), row_(row), key_(routeKey(c, row)), layout_(layout) {}

    // checkCircuits runs before checkSwitches because the switch check needs the route's circuit
    // list. The other steps only add reports and do not depend on each other.
    void run() {
        checkPoints();
        const QList<int> circuits = checkCircuits();
        checkSwitches(circuits);
        checkNumbers("Indicatori_intallonabilita", PanelKind::TrailableIndicator);
        checkCrossings();
        checkAspects();
        checkNumbers("Segnali_bassi", PanelKind::LowSignal);
        checkAccess();
        checkOtherRoutes();
        checkLinkedSignals();
        checkKeyCircuit();
    }

private:
    // Each cell is trimmed before use, so a cell of blanks counts as empty.
    QString text(const char* column) const { return c_.itinerari.text(row_, column).trimmed(); }
    void error(const char* column, const QString& msg) { c_.report.error(kTable, key_, column, msg); }
    void warning(const char* column, const QString& msg) { c_.report.warning(kTable, key_, column, msg); }

    // Numbers of a blank-separated list; entries that are not numbers or
    // name no object of the kind are reported.
    QList<int> numbers(const char* column, PanelKind kind) {
        // Only entries that pass both tests are returned. For example, "3 x 9" with circuits 3 and
        // 9 existing gives {3, 9} and one error for 'x'.
        QList<int> result;
        for (const QString& w : words(text(column))) {
            const auto n = toInteger(w);
            if (!n) error(column, QStringLiteral("%1 is not a number").arg(quoted(w)));
            else if (!c_.hasObject(kind, int(*n)))
                error(column, QStringLiteral("%1 %2 does not exist").arg(panelKindName(kind)).arg(*n));
            else result << int(*n);
        }
        return result;
    }

    // Used for columns whose numbers matter only for the reports, so the returned list is dropped.
    void checkNumbers(const char* column, PanelKind kind) { numbers(column, kind); }

    void checkPoints() {
        const QStringList w = words(text("Scudetti"));
        // The count test and the per-number existence test are separate. A lone "7" gets a count
        // error and is still checked as a shield.
        if (w.size() != 2)
            error("Scudetti",
                  QStringLiteral("%1 should be the origin and destination point numbers separated by a blank")
                      .arg(quoted(text("Scudetti"))));
        numbers("Scudetti", PanelKind::Shield);
    }

    QList<int> checkCircuits() {
        // An empty list is an error and returns nothing. With no circuits, checkSwitches then
        // drops its "lies in none" warnings.
        if (text("CDB").isEmpty()) {
            error("CDB", QStringLiteral("the route has no track circuits"));
            return {};
        }
        const QList<int> circuits = numbers("CDB", PanelKind::TrackCircuit);
        for (int i = 1; i < circuits.size(); ++i) {
            const int a = circuits[i - 1];
            const int b = circuits[i];
            // Adjacency in either direction is accepted. value() yields an empty entry for a
            // circuit that is not in the layout, so only the other circuit's list can then accept
            // the pair. Because numbers() drops bad entries, "3 x 7" tests 3 and 7 as a pair.
            if (!layout_.value(a).neighbours.contains(b) && !layout_.value(b).neighbours.contains(a))
                warning("CDB", QStringLiteral("track circuits %1 and %2 follow each other in the route but are not "
                                              "neighbours (CDB_precedente/CDB_successivo)")
                                   .arg(a)
                                   .arg(b));
        }
        return circuits;
    }

    void checkSwitches(const QList<int>& circuits) {
        // The union of the switches of every listed circuit, that is, the switches the route
        // crosses.
        QSet<int> inRoute;
        for (int t : circuits) inRoute.unite(layout_.value(t).switches);
        QSet<int> normal;
        // Deviatoi_normale is read first, so the normal set is complete before the reverse list is
        // read. A switch that appears in both lists is then caught.
        for (const char* column : {"Deviatoi_normale", "Deviatoi_rovescio"}) {
            const bool reverse = QLatin1String(column) == QLatin1String("Deviatoi_rovescio");
            for (const QString& w : words(text(column))) {
                const auto n = toInteger(w);
                if (!n) {
                    error(column, QStringLiteral("%1 is not a switch number").arg(quoted(w)));
                    continue;
                }
                const int d = int(*n);
                // An unknown switch gets only this error and skips the conflict and position
                // tests.
                if (!c_.switches.contains(d)) {
                    error(column, QStringLiteral("switch %1 is not in the deviatoi table").arg(d));
                    continue;
                }
                if (reverse && normal.contains(d))
                    error(column, QStringLiteral("switch %1 is required both normal and reverse").arg(d));
                if (!reverse) normal.insert(d);
                // Without circuits, inRoute is empty and every switch would be warned. The warning
                // is therefore limited to routes that have circuits.
                if (!circuits.isEmpty() && !inRoute.contains(d))
                    warning(column, QStringLiteral("switch %1 lies in none of the route's track circuits").arg(d));
            }
        }
    }

    void checkCrossings() {
        // A crossing must exist as an enti object and must also be among the desk's level-crossing
        // numbers. numbers() reports the first failure and this loop the second.
        const QSet<int> crossings = c_.levelCrossingNumbers();
        for (int p : numbers("PL", PanelKind::LevelCrossing)) {
            if (!crossings.contains(p))
                error("PL", QStringLiteral("level crossing %1 has no lever on the desk").arg(p));
        }
    }

    void checkAspects() {
        // Each word is "signal|aspect". A word without exactly two fields, or with a non-number
        // signal, gives nullopt and one format error. "12|" also fails, because the aspect is
        // blank. The aspect code itself is not checked further.
        for (const QString& pair : words(text("Aspetti"))) {
            const QStringList f = pair.split(QLatin1Char('|'));
            const auto s = f.size() == 2 ? toInteger(f[0]) : std::nullopt;
            if (!s || f[1].trimmed().isEmpty()) {
                error("Aspetti",
                      QStringLiteral("%1 should be a signal number, '|' and an aspect code").arg(quoted(pair)));
                continue;
            }
            if (!c_.hasObject(PanelKind::MainSignal, int(*s)))
                error("Aspetti", QStringLiteral("main signal %1 does not exist").arg(*s));
        }
    }

    void checkAccess() {
        const QString a = text("Accesso_linea");
        // The column is optional. An empty cell means no line access and is not reported.
        if (a.isEmpty()) return;
        const auto k = toInteger(a);
        // Access numbers count from 1. The upper bound is tested only when accessesKnown is set,
        // so an unknown count never yields a range error.
        if (!k || *k < 1) error("Accesso_linea", QStringLiteral("%1 is not a line-access number").arg(quoted(a)));
        else if (c_.accessesKnown && *k > c_.accessCount())
            error("Accesso_linea",
                  QStringLiteral("line access %1 does not exist (the station has %2)").arg(*k).arg(c_.accessCount()));
    }

    void checkOtherRoutes() {
        for (const QString& name : words(text("Itinerari"))) {
            // Names are compared in lower case, so route references ignore letter case.
            if (!c_.routeNames.contains(name.toLower()))
                error("Itinerari", QStringLiteral("route %1 does not exist").arg(quoted(name)));
        }
    }

    void checkLinkedSignals() {
        // Each word is "route|signals|aspects" with comma-separated lists, such as
        // "01-IV|12,14|V,G". The two lists are expected to have the same length.
        for (const QString& entry : words(text("Segnali_collegati"))) {
            const QStringList f = entry.split(QLatin1Char('|'));
            if (f.size() != 3) {
                error("Segnali_collegati",
                      QStringLiteral("%1 should be a route name, signal numbers and aspect codes joined by '|'")
                          .arg(quoted(entry)));
                continue;
            }
            if (!c_.routeNames.contains(f[0].trimmed().toLower()))
                error("Segnali_collegati", QStringLiteral("route %1 does not exist").arg(quoted(f[0])));
            const QStringList signalList = f[1].split(QLatin1Char(','));
            const QStringList aspects = f[2].split(QLatin1Char(','));
            // A length mismatch is reported, but the signals are still checked one by one.
            if (signalList.size() != aspects.size())
                error("Segnali_collegati", QStringLiteral("%1 lists %2 signals but %3 aspects")
                                               .arg(quoted(entry))
                                               .arg(signalList.size())
                                               .arg(aspects.size()));
            for (const QString& s : signalList) {
                // Empty items, such as the middle one in "12,,14", are skipped, so stray commas
                // alone raise no error.
                if (s.trimmed().isEmpty()) continue;
                const auto n = toInteger(s);
                if (!n || !c_.hasObject(PanelKind::MainSignal, int(*n)))
                    error("Segnali_collegati", QStringLiteral("main signal %1 does not exist").arg(quoted(s)));
            }
        }
    }

    void checkKeyCircuit() {
        const QString k = text("CDB_chiave");
        // A missing key circuit is only a warning, unlike an empty CDB list.
        if (k.isEmpty()) {
            warning("CDB_chiave", QStringLiteral("the route has no key track circuit"));
            return;
        }
        const auto n = toInteger(k);
        // The whole trimmed cell goes to toInteger, so it has to hold one number rather than a
        // list.
        if (!n) error("CDB_chiave", QStringLiteral("%1 is not one track-circuit number").arg(quoted(k)));
        else if (!c_.hasObject(PanelKind::TrackCircuit, int(*n)))
            error("CDB_chiave", QStringLiteral("track circuit %1 does not exist").arg(*n));
    }

    Context& c_;
    int row_;
    QString key_;
    const QHash<int, TrackCircuit>& layout_;
};

}  // namespace

// Runs the route checks row by row. Names must be unique regardless of letter case. The layout is
// built once and shared by every RouteChecker.
void checkRoutes(Context& c) {
    const QHash<int, TrackCircuit> layout = trackLayout(c);
    QSet<QString> seen;
    for (int r = 0; r < c.itinerari.rowCount(); ++r) {
        const QString name = c.itinerari.text(r, "Nome").trimmed();
        if (name.isEmpty()) {
            c.report.error(kTable, routeKey(c, r), "Nome", QStringLiteral("the route has no name"));
        } else if (seen.contains(name.toLower())) {
            c.report.error(kTable, routeKey(c, r), "Nome", QStringLiteral("the name is used by more than one route"));
        }
        seen.insert(name.toLower());
        // Every row is checked, including unnamed and duplicate ones, so their other problems are
        // still reported.
        RouteChecker(c, r, layout).run();
    }
}

}  // namespace orvanta::check
