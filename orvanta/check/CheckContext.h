#pragma once

// Shared model of the station checks: the tables read into memory, the
// problem collector and small parsing helpers. Internal to orvanta_check.

#include "StationChecker.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace orvanta::check {

// A table read whole with "SELECT *". Columns are found by name without
// regard to case; a missing column reads as null everywhere.
class Table {
public:
    QString name;
    bool present = false;
    bool view = false;  // a view, not a table: the programs cannot write it
    QStringList columns;
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    int columnIndex(const QString& column) const;
    bool hasColumn(const QString& column) const { return columnIndex(column) >= 0; }
    QVariant value(int row, const QString& column) const;
    QVariant valueAt(int row, int position) const;
    // Value as text; null reads as empty.
    QString text(int row, const QString& column) const;
    bool isNull(int row, const QString& column) const;
};

class Reporter {
public:
    explicit Reporter(QList<Problem>& sink) : sink_(sink) {}
    void error(const QString& table, const QString& key, const QString& column, const QString& message);
    void warning(const QString& table, const QString& key, const QString& column, const QString& message);
    // Once a column is reported missing, problems about its (null) values
    // would only repeat that.
    void columnMissing(const QString& table, const QString& column);

private:
    bool suppressed(const QString& table, const QString& column) const;

    QList<Problem>& sink_;
    QSet<QString> missing_;
};

// Kinds of panel object, chosen by the leading letters of Tipo_ente.
enum class PanelKind {
    TrackCircuit,        // cdb...
    MainSignal,          // sgn1..., sgn2..., sgn3...
    LowSignal,           // sgnbasso...
    LampFailure,         // sgnctl...
    CrossingSignal,      // sgnPL...
    Shield,              // sc...
    LevelCrossing,       // PL...
    DirectionArrow,      // IG...
    OutOfService,        // fs...
    ApproachLamp,        // AT
    TrailableIndicator,  // Int
    Label,               // etichetta
    Unknown,
};

PanelKind panelKindOf(const QString& tipoEnte);
QString panelKindName(PanelKind kind);  // "track circuit", ...

struct Access {
    int number = 0;
    QString neighbour;
    QString track;
    QString circuit;
};

struct Context {
    explicit Context(QList<Problem>& sink) : report(sink) {}

    Reporter report;
    QString stationPath;
    QString programFolder;
    CheckOptions options;
    QString stationName;  // proprieta position 0 of the first row

    Table proprieta, enti, banco, itinerari, deviatoi, finestre;

    bool lineOpen = false;
    QString linePath;
    Table circolazione, generalita, linea, accessi;

    // Derived once the tables are read.
    QList<PanelKind> entiKinds;                    // per enti row
    QMap<PanelKind, QMultiMap<int, int>> numbers;  // kind -> Numero -> enti row
    QSet<int> switches;                            // deviatoi numbers
    QSet<QString> routeNames;                      // lower case
    bool accessesKnown = false;                    // the station's accessi row was parsed
    QList<Access> accesses;                        // well-formed parts, in order

    bool hasObject(PanelKind kind, int number) const { return numbers.value(kind).contains(number); }
    int countOf(PanelKind kind) const;
    int accessCount() const { return int(accesses.size()); }
    // Level crossings are numbered by the desk levers, or by the panel's
    // "PLsu" pictures when the desk has none.
    QSet<int> levelCrossingNumbers() const;
};

// Keys as shown in the report.
QString entiKey(const Context& c, int row);
QString bancoKey(const Context& c, int row);
QString routeKey(const Context& c, int row);

// Whole number from a database value or text (integral reals accepted).
// Bounds of the numbers the programs read from the files: beyond them a
// sum, a product or a 32-bit conversion goes wrong.
constexpr long long kMaxTrackMetres = 100000;
constexpr long long kMaxTrainMetres = 5000;
constexpr long long kMaxSpeedKmh = 500;
constexpr long long kMaxTrainNumber = 2147483647;

std::optional<long long> toInteger(const QVariant& v);
std::optional<long long> toInteger(const QString& s);
// Decimal number with "." as the separator.
std::optional<double> toNumber(const QVariant& v);
std::optional<double> toNumber(const QString& s);
bool isTrue(const QVariant& v);

// Blank-separated list, empty entries dropped.
QStringList words(const QString& s);
QString quoted(const QString& s);  // 'text'
// "1, 2, 5" for a sorted set of numbers.
QString numberList(const QList<int>& numbers);

// Check families, one file each.
void checkSchema(Context& c);
void buildIndexes(Context& c);
void checkPanel(Context& c);
void checkTopology(Context& c);
void checkDesk(Context& c);
void checkPictures(Context& c);
void checkRoutes(Context& c);
void checkLine(Context& c);
void checkTimetable(Context& c);
void checkLayout(Context& c);

}  // namespace orvanta::check
