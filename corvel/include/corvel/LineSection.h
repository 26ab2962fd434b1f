#pragma once
// One row of the line database's `linea` table: the line section between
// two neighbouring stations, found from one of them.
//
// The row's order decides which end is "1" (Estremo1) and which is "2"
// (Estremo2). Its state columns come in two groups: "12", the track on
// which trains normally run from Estremo1 to Estremo2, and "21", the other
// track (on a single track both describe the one track). Seen from the
// station the section was found from, trains leave on the "12" group when
// the station is Estremo1 and on the "21" group when it is Estremo2.
//
// Every reader and writer of `linea` goes through this type: columns by
// name, groups by what they mean for the station, writes keyed by the
// row's two ends as they were read.

#include <QString>
#include <QVariant>
#include <bitset>
#include <memory>
#include <optional>
#include <vector>

#include "corvel/Export.h"
#include "corvel/LineaColumns.h"
#include "db/Database.h"

namespace orv::db {
class TableCache;
}

namespace corvel {

// A group of state columns.
enum class LineGroup { G12, G21 };

// The columns each group has.
enum class GroupColumn { Occupazione, ProssimoSegnale, ProssimoLampeggiante, Senso, StatoRichieste };

class CORVEL_API LineSection {
public:
    // Codes of the state columns.
    static const QString kLibera;    // occupation "270SV": the section is free
    static const QString kOccupata;  // occupation "AC": first block section occupied
    static const QString kNessuno;   // direction or request "NULL": none
    static const QString kDa1a2;     // direction "1_2": from Estremo1 to Estremo2
    static const QString kDa2a1;     // direction "2_1"

    // The column's name in the table ("12_occupazione", "Tipo_Blocco", ...).
    static QString columnName(LineaColumn c);
    static LineaColumn column(LineGroup g, GroupColumn c);
    static LineGroup otherGroup(LineGroup g);
    static QString groupPrefix(LineGroup g);  // "12" or "21"
    // Every column in table order, as a select list.
    static QString selectList();

    // The section between `station` and `neighbour`: the row with the
    // station as Estremo1 first; unless exactly one row answers, the row
    // with the names exchanged. Nothing when neither is there.
    static std::optional<LineSection> find(const orv::db::Connection& line, const QString& station,
                                           const QString& neighbour);
    // Every section one of whose ends is `station`, seen from it, in the
    // table's order; with `tipoBloccoLike` only those whose block type is
    // LIKE it ("BAB%").
    static std::vector<LineSection> allOf(const orv::db::Connection& line, const QString& station,
                                          const QString& tipoBloccoLike = QString());
    // A row read elsewhere, its columns in table order (selectList()).
    // Throws DbError when it has fewer columns than the table.
    LineSection(std::vector<QVariant> row, bool stationAtEstremo1);

    // ---- the two ends
    QString estremo1() const { return text(LineaColumn::Estremo1); }
    QString estremo2() const { return text(LineaColumn::Estremo2); }
    // The station the section was found from is Estremo1 ("side 1").
    bool stationAtEstremo1() const { return atEstremo1_; }
    // The other end than the station it was found from.
    QString neighbour() const { return atEstremo1_ ? estremo2() : estremo1(); }

    // ---- groups and directions seen from the station it was found from
    LineGroup departureGroup() const { return atEstremo1_ ? LineGroup::G12 : LineGroup::G21; }
    LineGroup arrivalGroup() const { return otherGroup(departureGroup()); }
    // The group of an access's own track: the "S" track is the one trains
    // come in on, "D" (and the single track "U") the one they leave on.
    LineGroup trackGroup(const QString& trackLetter) const;
    // The direction code of a train leaving the station, and of one coming to it.
    const QString& awayDirection() const { return atEstremo1_ ? kDa1a2 : kDa2a1; }
    const QString& towardsDirection() const { return atEstremo1_ ? kDa2a1 : kDa1a2; }

    // ---- the same from either named end (compared as the table does, the
    // case of A-Z ignored); throws DbError for a station that is no end.
    LineGroup groupLeaving(const QString& station) const;
    LineGroup groupEntering(const QString& station) const { return otherGroup(groupLeaving(station)); }

    // ---- values (with what was set since the row was read)
    const QVariant& value(LineaColumn c) const { return row_[static_cast<size_t>(c)]; }
    QString text(LineaColumn c) const;  // a null reads ""
    bool yes(LineaColumn c) const;      // a non-zero number, "true" or "vero"
    const QVariant& value(LineGroup g, GroupColumn c) const { return value(column(g, c)); }
    QString text(LineGroup g, GroupColumn c) const { return text(column(g, c)); }

    QString tipoBlocco() const { return text(LineaColumn::Tipo_Blocco); }
    // The kind of block: the first three letters of the type ("BCA", "BAc", "BAB").
    QString blockKind() const { return tipoBlocco().left(3); }
    bool singleTrack() const { return text(LineaColumn::Numero_binari).trimmed() == QLatin1String("1"); }
    QString numeroSezioni() const { return text(LineaColumn::Numero_sezioni).trimmed(); }
    QString velocita() const { return text(LineaColumn::Velocita); }
    bool marciaParallela() const { return yes(LineaColumn::Marcia_parallela); }
    bool consensoInversione() const { return yes(LineaColumn::Consenso_inversione); }
    bool accettazioneCasuale() const { return yes(LineaColumn::Accettazione_casuale); }

    QString occupazione(LineGroup g) const { return text(g, GroupColumn::Occupazione); }
    QString senso(LineGroup g) const { return text(g, GroupColumn::Senso); }
    QString statoRichieste(LineGroup g) const { return text(g, GroupColumn::StatoRichieste); }
    QString prossimoSegnale(LineGroup g) const { return text(g, GroupColumn::ProssimoSegnale); }
    bool prossimoLampeggiante(LineGroup g) const { return yes(column(g, GroupColumn::ProssimoLampeggiante)); }

    // ---- writing: values set are read back at once and written by store()
    void set(LineaColumn c, const QVariant& v);
    void set(LineGroup g, GroupColumn c, const QVariant& v) { set(column(g, c), v); }
    void setOccupazione(LineGroup g, const QString& v) { set(g, GroupColumn::Occupazione, v); }
    void setSenso(LineGroup g, const QString& v) { set(g, GroupColumn::Senso, v); }
    void setStatoRichieste(LineGroup g, const QString& v) { set(g, GroupColumn::StatoRichieste, v); }
    void setProssimoSegnale(LineGroup g, const QString& v) { set(g, GroupColumn::ProssimoSegnale, v); }
    bool changed() const { return dirty_.any(); }
    // Writes every column set since the row was read (or last stored) in
    // one statement keyed by the two ends as read; nothing when none was.
    // Returns the number of rows changed.
    int store(const orv::db::Connection& line);

private:
    std::vector<QVariant> row_;
    QVariant key1_, key2_;  // the ends as read: the key of the writes
    std::bitset<kLineaColumnCount> dirty_;
    bool atEstremo1_ = true;
};

// The whole `linea` table kept in memory and brought up to date from what
// changed, for the readers that look at every access on every tick.
class CORVEL_API LineSectionTable {
public:
    explicit LineSectionTable(orv::db::ConnectionPtr line);
    ~LineSectionTable();
    LineSectionTable(const LineSectionTable&) = delete;
    LineSectionTable& operator=(const LineSectionTable&) = delete;

    // Call it inside the transaction that then reads the sections.
    bool refresh();
    // As LineSection::find, over the rows in memory.
    std::optional<LineSection> find(const QString& station, const QString& neighbour) const;
    const orv::db::ConnectionPtr& connection() const;

private:
    std::unique_ptr<orv::db::TableCache> cache_;
};

}  // namespace corvel
