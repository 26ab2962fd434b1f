// The line section between two stations, read and written by column name.
#include "corvel/LineSection.h"

#include <QStringList>

#include "db/TableCache.h"

using orv::db::DbError;

namespace corvel {

const QString LineSection::kLibera = QStringLiteral("270SV");
const QString LineSection::kOccupata = QStringLiteral("AC");
const QString LineSection::kNessuno = QStringLiteral("NULL");
const QString LineSection::kDa1a2 = QStringLiteral("1_2");
const QString LineSection::kDa2a1 = QStringLiteral("2_1");

namespace {

// Quoting keeps each column name an identifier in the SQL, whatever it spells.
QString quotedName(LineaColumn c) { return QLatin1Char('"') + LineSection::columnName(c) + QLatin1Char('"'); }

// Built once on first use; it lists the columns in LineaColumn order, so a fetched row indexes by
// that enum.
const QString& selectByEnds() {
    static const QString sql =
        QStringLiteral("SELECT %1 FROM linea WHERE Estremo1 = ? AND Estremo2 = ?").arg(LineSection::selectList());
    return sql;
}

}  // namespace

QString LineSection::columnName(LineaColumn c) { return QLatin1String(lineaColumnName(c)); }

LineaColumn LineSection::column(LineGroup g, GroupColumn c) {
    // Each group's columns lie together, from Occupazione12 or Occupazione21, and GroupColumn is
    // the offset into that block.
    const int first = static_cast<int>(g == LineGroup::G12 ? LineaColumn::Occupazione12 : LineaColumn::Occupazione21);
    return static_cast<LineaColumn>(first + static_cast<int>(c));
}

LineGroup LineSection::otherGroup(LineGroup g) { return g == LineGroup::G12 ? LineGroup::G21 : LineGroup::G12; }

QString LineSection::groupPrefix(LineGroup g) {
    return g == LineGroup::G12 ? QStringLiteral("12") : QStringLiteral("21");
}

QString LineSection::selectList() {
    QStringList names;
    for (int c = 0; c < kLineaColumnCount; ++c) names << quotedName(static_cast<LineaColumn>(c));
    return names.join(QStringLiteral(", "));
}

LineSection::LineSection(std::vector<QVariant> row, bool stationAtEstremo1)
    : row_(std::move(row)), atEstremo1_(stationAtEstremo1) {
    // Shorter rows are rejected; longer ones are cut to the known columns.
    if (row_.size() < static_cast<size_t>(kLineaColumnCount))
        throw DbError(
            QStringLiteral("riga di linea con %1 colonne invece di %2").arg(row_.size()).arg(kLineaColumnCount));
    row_.resize(kLineaColumnCount);
    // The ends as read, the first two columns, are kept apart so that store() finds the row even
    // after set() changed them.
    key1_ = row_[0];
    key2_ = row_[1];
}

std::optional<LineSection> LineSection::find(const orv::db::Connection& line, const QString& station,
                                             const QString& neighbour) {
    // The station as Estremo1 counts only with exactly one match; otherwise the reversed pair is
    // tried and its first row taken.
    auto rs = line.query(selectByEnds(), {station, neighbour});
    if (rs.rowCount() == 1) return LineSection(rs.row(0), true);
    rs = line.query(selectByEnds(), {neighbour, station});
    if (rs.empty()) return std::nullopt;
    return LineSection(rs.row(0), false);
}

std::vector<LineSection> LineSection::allOf(const orv::db::Connection& line, const QString& station,
                                            const QString& tipoBloccoLike) {
    // The pattern is bound unchanged, so its % and _ stay wildcards.
    QString sql = QStringLiteral("SELECT %1 FROM linea WHERE (Estremo1 = ? OR Estremo2 = ?)").arg(selectList());
    orv::db::Params p{station, station};
    if (!tipoBloccoLike.isEmpty()) {
        sql += QStringLiteral(" AND Tipo_Blocco LIKE ?");
        p.push_back(tipoBloccoLike);
    }
    const auto rs = line.query(sql, p);
    std::vector<LineSection> out;
    // Each section learns which end the station is from a case-insensitive compare with its first
    // column.
    for (int r = 0; r < rs.rowCount(); ++r) out.emplace_back(rs.row(r), orv::db::sameNoCase(rs.text(r, 0), station));
    return out;
}

LineGroup LineSection::trackGroup(const QString& trackLetter) const {
    // Only "S" picks the arrival group; any other letter, empty included, picks the departure
    // group.
    return trackLetter == QLatin1String("S") ? arrivalGroup() : departureGroup();
}

LineGroup LineSection::groupLeaving(const QString& station) const {
    if (orv::db::sameNoCase(estremo1(), station)) return LineGroup::G12;
    if (orv::db::sameNoCase(estremo2(), station)) return LineGroup::G21;
    throw DbError(
        QStringLiteral("%1 non è un estremo della sezione di linea tra %2 e %3").arg(station, estremo1(), estremo2()));
}

QString LineSection::text(LineaColumn c) const { return orv::db::textOf(value(c)); }

bool LineSection::yes(LineaColumn c) const { return orv::db::yesOf(value(c)); }

void LineSection::set(LineaColumn c, const QVariant& v) {
    // Only columns marked here are written by store().
    row_[static_cast<size_t>(c)] = v;
    dirty_.set(static_cast<size_t>(c));
}

int LineSection::store(const orv::db::Connection& line) {
    // With nothing changed, no statement runs and 0 is returned.
    if (dirty_.none()) return 0;
    QStringList sets;
    orv::db::Params p;
    for (int c = 0; c < kLineaColumnCount; ++c) {
        if (!dirty_.test(static_cast<size_t>(c))) continue;
        sets << quotedName(static_cast<LineaColumn>(c)) + QStringLiteral(" = ?");
        p.push_back(row_[static_cast<size_t>(c)]);
    }
    // The old keys go last, after the SET values, matching the placeholder order.
    p.push_back(key1_);
    p.push_back(key2_);
    const int n = line.exec(QStringLiteral("UPDATE linea SET ") + sets.join(QStringLiteral(", ")) +
                                QStringLiteral(" WHERE Estremo1 = ? AND Estremo2 = ?"),
                            p);
    // After writing, the row's current ends become the keys, so a later store() finds it under its
    // new ends.
    dirty_.reset();
    key1_ = row_[0];
    key2_ = row_[1];
    return n;
}

// ---- the table in memory

LineSectionTable::LineSectionTable(orv::db::ConnectionPtr line)
    : cache_(
          std::make_unique<orv::db::TableCache>(std::move(line), QStringLiteral("linea"), LineSection::selectList())) {}

LineSectionTable::~LineSectionTable() = default;

bool LineSectionTable::refresh() { return cache_->refresh(); }

const orv::db::ConnectionPtr& LineSectionTable::connection() const { return cache_->connection(); }

std::optional<LineSection> LineSectionTable::find(const QString& station, const QString& neighbour) const {
    int n = 0;
    // As in find(): the station-first match counts only if unique, else the reversed pair's first
    // cached row.
    if (const auto* row = cache_->find(0, station, 1, neighbour, &n); row && n == 1) return LineSection(*row, true);
    if (const auto* row = cache_->find(0, neighbour, 1, station)) return LineSection(*row, false);
    return std::nullopt;
}

}  // namespace corvel
