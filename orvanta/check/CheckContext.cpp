/*
 * Shared helpers for the data checks: Table reads cells by case-insensitive column name and
 * answers null for anything out of range; Reporter appends problems to its sink and, once a column
 * has been reported missing, silences every later problem about that column; panelKindOf sorts
 * panel object types by their name prefixes; and the toInteger/toNumber/isTrue family parses cell
 * values that may be stored as numbers or as text.
 */
#include "CheckContext.h"

#include <algorithm>
#include <cmath>

namespace orvanta::check {

// The first column whose name matches ignoring case wins; -1 for no match, which valueAt then
// turns into a null value.
int Table::columnIndex(const QString& column) const {
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QVariant Table::value(int row, const QString& column) const { return valueAt(row, columnIndex(column)); }

// A bad row, a bad position or a row shorter than the header all give a null QVariant, so a
// missing column reads as null instead of failing.
QVariant Table::valueAt(int row, int position) const {
    if (row < 0 || row >= rows.size() || position < 0 || position >= rows[row].size()) return {};
    return rows[row][position];
}

// A null cell comes back as an empty string, not as the text of a null variant.
QString Table::text(int row, const QString& column) const {
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

bool Table::isNull(int row, const QString& column) const { return value(row, column).isNull(); }

void Reporter::error(const QString& table, const QString& key, const QString& column, const QString& message) {
    if (suppressed(table, column)) return;
    sink_.append(Problem{Problem::Severity::Error, table, key, column, message});
}

void Reporter::warning(const QString& table, const QString& key, const QString& column, const QString& message) {
    if (suppressed(table, column)) return;
    sink_.append(Problem{Problem::Severity::Warning, table, key, column, message});
}

// The error is reported before the key is recorded; in the other order suppressed() would swallow
// this very error. Keys are lower-cased "table.column".
void Reporter::columnMissing(const QString& table, const QString& column) {
    error(table, {}, column, QStringLiteral("the column is missing"));
    missing_.insert(table.toLower() + QLatin1Char('.') + column.toLower());
}

// A problem with no column is never suppressed, so problems about a whole table or row always get
// through.
bool Reporter::suppressed(const QString& table, const QString& column) const {
    return !column.isEmpty() && missing_.contains(table.toLower() + QLatin1Char('.') + column.toLower());
}

// Prefix tests are case-insensitive on the trimmed text, e.g. " SGNbasso12" gives LowSignal, while
// "etichetta", "AT" and "Int" must match whole, so "ATX" gives Unknown.
PanelKind panelKindOf(const QString& tipoEnte) {
    const QString t = tipoEnte.trimmed();
    auto starts = [&](const char* prefix) { return t.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); };
    auto is = [&](const char* name) { return t.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("etichetta")) return PanelKind::Label;
    if (starts("cdb")) return PanelKind::TrackCircuit;
    if (starts("sgnbasso")) return PanelKind::LowSignal;
    if (starts("sgnctl")) return PanelKind::LampFailure;
    if (starts("sgnPL")) return PanelKind::CrossingSignal;
    if (starts("sgn1") || starts("sgn2") || starts("sgn3")) return PanelKind::MainSignal;
    if (starts("sc")) return PanelKind::Shield;
    if (starts("PL")) return PanelKind::LevelCrossing;
    if (starts("IG")) return PanelKind::DirectionArrow;
    if (starts("fs")) return PanelKind::OutOfService;
    // The programs look these two up by their exact name.
    if (is("AT")) return PanelKind::ApproachLamp;
    if (is("Int")) return PanelKind::TrailableIndicator;
    return PanelKind::Unknown;
}

// Unknown falls out of the switch into the generic name.
QString panelKindName(PanelKind kind) {
    switch (kind) {
        case PanelKind::TrackCircuit:
            return QStringLiteral("track circuit");
        case PanelKind::MainSignal:
            return QStringLiteral("main signal");
        case PanelKind::LowSignal:
            return QStringLiteral("low signal");
        case PanelKind::LampFailure:
            return QStringLiteral("lamp-failure indicator");
        case PanelKind::CrossingSignal:
            return QStringLiteral("level-crossing signal");
        case PanelKind::Shield:
            return QStringLiteral("route-point shield");
        case PanelKind::LevelCrossing:
            return QStringLiteral("level crossing");
        case PanelKind::DirectionArrow:
            return QStringLiteral("line-direction arrow");
        case PanelKind::OutOfService:
            return QStringLiteral("out-of-service lamp");
        case PanelKind::ApproachLamp:
            return QStringLiteral("approach lamp");
        case PanelKind::TrailableIndicator:
            return QStringLiteral("trailable-switch indicator");
        case PanelKind::Label:
            return QStringLiteral("label");
        case PanelKind::Unknown:
            break;
    }
    return QStringLiteral("object");
}

// A kind with no entry in numbers counts as 0.
int Context::countOf(PanelKind kind) const { return int(numbers.value(kind).size()); }

// Banco rows of type "PL" take precedence; enti rows of type "PLsu" are used only when the banco
// gives no number at all. Rows whose Numero is not an integer are skipped, and duplicates merge in
// the set.
QSet<int> Context::levelCrossingNumbers() const {
    QSet<int> result;
    for (int r = 0; r < banco.rowCount(); ++r) {
        if (banco.text(r, "Tipo").trimmed().compare("PL", Qt::CaseInsensitive) == 0) {
            if (auto n = toInteger(banco.value(r, "Numero"))) result.insert(int(*n));
        }
    }
    if (!result.isEmpty()) return result;
    for (int r = 0; r < enti.rowCount(); ++r) {
        if (enti.text(r, "Tipo_ente").trimmed().compare("PLsu", Qt::CaseInsensitive) == 0) {
            if (auto n = toInteger(enti.value(r, "Numero"))) result.insert(int(*n));
        }
    }
    return result;
}

// The key is an empty "ID=" when the ID column is absent, because text() returns an empty string
// then.
QString entiKey(const Context& c, int row) { return QStringLiteral("ID=%1").arg(c.enti.text(row, "ID")); }

QString bancoKey(const Context& c, int row) { return QStringLiteral("ID=%1").arg(c.banco.text(row, "ID")); }

QString routeKey(const Context& c, int row) { return QStringLiteral("Nome=%1").arg(c.itinerari.text(row, "Nome")); }

// An integer parse is tried first, then a whole-valued double below 9e15 in magnitude: " 7 " gives
// 7, "12.0" gives 12, "12.5" and "1e300" give nothing.
std::optional<long long> toInteger(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const long long n = t.toLongLong(&ok);
    if (ok) return n;
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
    return std::nullopt;
}

// A double variant is checked directly, with no text round trip; every other type is parsed from
// its string form.
std::optional<long long> toInteger(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
        return std::nullopt;
    }
    return toInteger(v.toString());
}

std::optional<double> toNumber(const QString& s) {
    const QString t = s.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);  // always "." as the decimal separator
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

// Numeric variants convert directly; any other type is parsed as text.
std::optional<double> toNumber(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toDouble();
    return toNumber(v.toString());
}

// Any non-zero integer is true ("2", 1.0); otherwise only "true" or "vero" in any case. Null,
// empty and other text are false.
bool isTrue(const QVariant& v) {
    if (auto n = toInteger(v)) return *n != 0;
    const QString t = v.toString().trimmed();
    return t.compare("true", Qt::CaseInsensitive) == 0 || t.compare("vero", Qt::CaseInsensitive) == 0;
}

// Only spaces separate words and empty parts are dropped: "a  b" gives two words, while a tab
// stays inside a word.
QStringList words(const QString& s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString quoted(const QString& s) { return QStringLiteral("'%1'").arg(s); }

// The numbers are sorted on a copy and duplicates are kept: {3, 1, 3} gives "1, 3, 3".
QString numberList(const QList<int>& numbers) {
    QList<int> sorted = numbers;
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int n : sorted) parts << QString::number(n);
    return parts.join(QStringLiteral(", "));
}

}  // namespace orvanta::check
