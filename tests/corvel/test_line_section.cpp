// The line section type: found from either end, its groups seen from each
// end, a missing row, writes read back.
#include <gtest/gtest.h>

#include "corvel/LineSection.h"
#include "corvel/cmdl1.h"
#include "support/Fixtures.h"

using corvel::GroupColumn;
using corvel::LineaColumn;
using corvel::LineGroup;
using corvel::LineSection;
using corvel::LineSectionTable;
using namespace orv::test;

namespace {

// The tiny line: "Monte Alto"–"Borgo Tino" (double track, BAB) and
// "Borgo Tino"–"Piana" (single track, BCA); Borgo Tino is Estremo2 of the
// first and Estremo1 of the second.
struct TinyLine {
    FixtureStation f;
    orv::db::ConnectionPtr line;
    // Builds the tiny fixture with optional SQL run on the line file, then opens a separate
    // connection to the line file that belongs to no cmdl1 object.
    explicit TinyLine(const QString& extraLineSql = {}) {
        buildTiny(f, {}, extraLineSql);
        line = orv::db::Connection::open(f.line);
    }
};

}  // namespace

// Each LineaColumn value, cast from its index, must name the schema column with that cid, so the
// enum order has to follow the table's column order and kLineaColumnCount its column count.
TEST(LineSection, ColumnsAreTheSchemasInTableOrder) {
    TinyLine t;
    const auto info = t.line->query(QStringLiteral("SELECT cid, name FROM pragma_table_info('linea') ORDER BY cid"));
    ASSERT_EQ(info.rowCount(), corvel::kLineaColumnCount);
    for (int c = 0; c < corvel::kLineaColumnCount; ++c)
        EXPECT_EQ(LineSection::columnName(static_cast<LineaColumn>(c)), info.text(c, 1)) << "column " << c;
    struct Case {
        LineGroup g;
        GroupColumn c;
        const char* name;
    };
    // column(g, c) picks one group's copy of a per-group column; the resulting names carry the
    // group's digits, 12_ or 21_, as prefix.
    const Case cases[] = {
        {LineGroup::G12, GroupColumn::Occupazione, "12_occupazione"},
        {LineGroup::G12, GroupColumn::ProssimoLampeggiante, "12_prossimo_lampeggiante"},
        {LineGroup::G12, GroupColumn::StatoRichieste, "12_stato_richieste"},
        {LineGroup::G21, GroupColumn::Occupazione, "21_occupazione"},
        {LineGroup::G21, GroupColumn::ProssimoSegnale, "21_prossimo_segnale"},
        {LineGroup::G21, GroupColumn::Senso, "21_senso"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineSection::columnName(LineSection::column(c.g, c.c)), QLatin1String(c.name));
}

TEST(LineSection, FoundByItsTwoNamesInEitherOrder) {
    TinyLine t;
    struct Case {
        const char* station;
        const char* neighbour;
        bool atEstremo1;
        const char* tipo;
    };
    // find takes the two stations in either order; stationAtEstremo1 tells whether the first name
    // is the row's Estremo1. The last case shows names matching without regard to case.
    const Case cases[] = {
        {"Monte Alto", "Borgo Tino", true, "BAB_3aspetti"}, {"Borgo Tino", "Monte Alto", false, "BAB_3aspetti"},
        {"Borgo Tino", "Piana", true, "BCA_3aspetti"},      {"Piana", "Borgo Tino", false, "BCA_3aspetti"},
        {"piana", "BORGO TINO", false, "BCA_3aspetti"},  // names compare as the table does
    };
    for (const Case& c : cases) {
        const QString station = QString::fromUtf8(c.station), neighbour = QString::fromUtf8(c.neighbour);
        // Each case is asked twice: pass 0 queries the file through LineSection::find, pass 1 goes
        // through LineSectionTable, which holds the rows loaded by refresh; both must agree.
        for (int pass = 0; pass < 2; ++pass) {
            // Straight from the file, and from the table kept in memory.
            LineSectionTable table(t.line);
            table.refresh();
            const auto sec =
                pass == 0 ? LineSection::find(*t.line, station, neighbour) : table.find(station, neighbour);
            ASSERT_TRUE(sec) << c.station << " " << pass;
            EXPECT_EQ(sec->stationAtEstremo1(), c.atEstremo1) << c.station;
            EXPECT_EQ(sec->tipoBlocco(), QLatin1String(c.tipo)) << c.station;
            // The ends are the row's, whichever way it was found.
            EXPECT_TRUE(orv::db::sameNoCase(c.atEstremo1 ? sec->estremo1() : sec->estremo2(), station)) << c.station;
            EXPECT_TRUE(orv::db::sameNoCase(sec->neighbour(), neighbour)) << c.station;
        }
    }
    // Found from Borgo Tino, the row still has Monte Alto as Estremo1. blockKind gives BAB for a
    // tipo of BAB_3aspetti, and velocita returns its stored text unchanged.
    const auto bab = LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    EXPECT_EQ(bab->estremo1(), QStringLiteral("Monte Alto"));
    EXPECT_EQ(bab->blockKind(), QStringLiteral("BAB"));
    EXPECT_FALSE(bab->singleTrack());
    EXPECT_EQ(bab->velocita(), QStringLiteral("140|120|100|80"));
    EXPECT_TRUE(bab->marciaParallela());
    EXPECT_TRUE(LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Piana"))->singleTrack());
}

// Which group a direction uses follows from the station's end of the row.
TEST(LineSection, EachEndLeavesOnItsOwnGroup) {
    TinyLine t;
    struct Case {
        const char* station;
        const char* neighbour;
        LineGroup departure, arrival;
        LineGroup trackS, trackD, trackU;
        const char* away;
        const char* towards;
    };
    // departureGroup is G12 when the asking station is Estremo1 and G21 when it is Estremo2, and
    // arrivalGroup is the other one. Track S follows the arrival group while D and U follow
    // departure. The away direction is 1_2 from Estremo1 and 2_1 from Estremo2, and towards is the
    // reverse.
    const Case cases[] = {
        // Borgo Tino is Estremo2 here: it sends its trains on the "21" group.
        {"Borgo Tino", "Monte Alto", LineGroup::G21, LineGroup::G12, LineGroup::G12, LineGroup::G21, LineGroup::G21,
         "2_1", "1_2"},
        {"Monte Alto", "Borgo Tino", LineGroup::G12, LineGroup::G21, LineGroup::G21, LineGroup::G12, LineGroup::G12,
         "1_2", "2_1"},
        // ...and Estremo1 here: the "12" group.
        {"Borgo Tino", "Piana", LineGroup::G12, LineGroup::G21, LineGroup::G21, LineGroup::G12, LineGroup::G12, "1_2",
         "2_1"},
        {"Piana", "Borgo Tino", LineGroup::G21, LineGroup::G12, LineGroup::G12, LineGroup::G21, LineGroup::G21, "2_1",
         "1_2"},
    };
    for (const Case& c : cases) {
        const QString station = QString::fromUtf8(c.station);
        const auto sec = LineSection::find(*t.line, station, QString::fromUtf8(c.neighbour));
        ASSERT_TRUE(sec);
        const std::string what = std::string(c.station) + " towards " + c.neighbour;
        EXPECT_EQ(sec->departureGroup(), c.departure) << what;
        EXPECT_EQ(sec->arrivalGroup(), c.arrival) << what;
        EXPECT_EQ(sec->trackGroup(QStringLiteral("S")), c.trackS) << what;
        EXPECT_EQ(sec->trackGroup(QStringLiteral("D")), c.trackD) << what;
        EXPECT_EQ(sec->trackGroup(QStringLiteral("U")), c.trackU) << what;
        EXPECT_EQ(sec->awayDirection(), QLatin1String(c.away)) << what;
        EXPECT_EQ(sec->towardsDirection(), QLatin1String(c.towards)) << what;
        // The same asked by name, of either end of the one row.
        EXPECT_EQ(sec->groupLeaving(station), c.departure) << what;
        EXPECT_EQ(sec->groupEntering(station), c.arrival) << what;
        EXPECT_EQ(sec->groupLeaving(sec->neighbour()), c.arrival) << what;
    }
    const auto sec = LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Piana"));
    // A station at neither end of the section is an error, not a default group.
    EXPECT_THROW(sec->groupLeaving(QStringLiteral("Monte Alto")), orv::db::DbError);
}

TEST(LineSection, GroupsReadTheirOwnColumns) {
    // Every state column of the section a value of its own.
    TinyLine t(QStringLiteral(
        "UPDATE linea SET \"12_occupazione\" = '180', \"12_prossimo_segnale\" = 'R', \"12_prossimo_lampeggiante\" = 1, "
        "\"12_senso\" = '1_2', \"12_stato_richieste\" = '2_1', \"21_occupazione\" = 'AC', \"21_prossimo_segnale\" = "
        "'G', "
        "\"21_prossimo_lampeggiante\" = 0, \"21_senso\" = NULL, \"21_stato_richieste\" = 'NULL' "
        "WHERE Estremo2 = 'Borgo Tino';"));
    const auto sec = LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    ASSERT_TRUE(sec);
    // The G12 and G21 columns hold different values, so a getter that read the other group's
    // column would fail here.
    EXPECT_EQ(sec->occupazione(LineGroup::G12), QStringLiteral("180"));
    EXPECT_EQ(sec->prossimoSegnale(LineGroup::G12), QStringLiteral("R"));
    EXPECT_TRUE(sec->prossimoLampeggiante(LineGroup::G12));
    EXPECT_EQ(sec->senso(LineGroup::G12), QStringLiteral("1_2"));
    EXPECT_EQ(sec->statoRichieste(LineGroup::G12), QStringLiteral("2_1"));
    EXPECT_EQ(sec->occupazione(LineGroup::G21), QStringLiteral("AC"));
    EXPECT_EQ(sec->prossimoSegnale(LineGroup::G21), QStringLiteral("G"));
    EXPECT_FALSE(sec->prossimoLampeggiante(LineGroup::G21));
    // value gives the raw field, so the SQL NULL stored in 21_senso is still null through it.
    EXPECT_TRUE(sec->value(LineGroup::G21, GroupColumn::Senso).isNull());
    EXPECT_EQ(sec->senso(LineGroup::G21), QString());  // a null reads as empty text
    // The stored text 'NULL', unlike an SQL NULL, is what kNessuno equals.
    EXPECT_EQ(sec->statoRichieste(LineGroup::G21), LineSection::kNessuno);
    // Borgo Tino (Estremo2) sends its trains on "21", the section's occupied one.
    EXPECT_EQ(sec->occupazione(sec->departureGroup()), LineSection::kOccupata);
}

TEST(LineSection, AMissingRowIsNothingAndTheLibraryNamesBothStations) {
    TinyLine t;
    // A neighbour with no row and two real stations not joined by a row both give an empty result,
    // not an error.
    EXPECT_FALSE(LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Valderio")));
    EXPECT_FALSE(
        LineSection::find(*t.line, QStringLiteral("Monte Alto"), QStringLiteral("Piana")));  // no section joins them
    LineSectionTable table(t.line);
    table.refresh();
    EXPECT_FALSE(table.find(QStringLiteral("Valderio"), QStringLiteral("Borgo Tino")));

    // What the library's free-section question answers, and says when the
    // section is missing.
    corvel::cmdl1 l;
    l.DB_stazione = t.f.station;
    l.Connetti_DBstazione_DLL();
    l.Imposta_proprieta_pds();
    l.Connetti_DBlinea_DLL();
    // VerRich_fs answers through RispRich_fs rather than a return value. It is true while the
    // leaving group's occupazione holds the fixture value, and false once it holds AC.
    l.VerRich_fs(QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    EXPECT_TRUE(l.RispRich_fs);
    // Only the group Borgo Tino leaves on ("21", it is Estremo2) counts.
    t.line->exec(QStringLiteral("UPDATE linea SET \"12_occupazione\" = 'AC' WHERE Estremo2 = 'Borgo Tino'"));
    l.VerRich_fs(QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    EXPECT_TRUE(l.RispRich_fs);
    t.line->exec(QStringLiteral("UPDATE linea SET \"21_occupazione\" = 'AC' WHERE Estremo2 = 'Borgo Tino'"));
    l.VerRich_fs(QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    EXPECT_FALSE(l.RispRich_fs);
    // RispRich_fs is set true first, so the test can see that a missing section resets it to false
    // before the DbError is thrown; the error text names both stations in the order given.
    l.RispRich_fs = true;
    try {
        l.VerRich_fs(QStringLiteral("Borgo Tino"), QStringLiteral("Valderio"));
        ADD_FAILURE() << "a missing section gave an answer";
    } catch (const orv::db::DbError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("nessuna sezione di linea tra Borgo Tino e Valderio"));
    }
    EXPECT_FALSE(l.RispRich_fs);
    l.Disconnetti_DB();
}

TEST(LineSection, AWriteIsReadBackAndTouchesOnlyItsColumns) {
    TinyLine t;
    auto sec = LineSection::find(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    ASSERT_TRUE(sec);
    // changed reports pending values not yet stored, and store's result counts what it wrote: 0
    // when nothing is pending and 1 after a change.
    EXPECT_FALSE(sec->changed());
    EXPECT_EQ(sec->store(*t.line), 0);  // nothing set: nothing written
    // The whole Monte Alto–Borgo Tino row is kept so every other column can be compared after the
    // write.
    const auto before = t.line->query(QStringLiteral("SELECT * FROM linea WHERE Estremo1 = 'Monte Alto'")).row(0);

    // Borgo Tino sends a train: its own group ("21") occupied and turned away.
    sec->setOccupazione(sec->departureGroup(), LineSection::kOccupata);
    sec->setSenso(sec->departureGroup(), sec->awayDirection());
    // set writes any column by its LineaColumn; Consenso_inversione belongs to no group.
    sec->set(LineaColumn::Consenso_inversione, 1);
    EXPECT_TRUE(sec->changed());
    EXPECT_EQ(sec->occupazione(LineGroup::G21), LineSection::kOccupata);  // seen before it is stored
    // store writes the pending values to the file and clears changed.
    EXPECT_EQ(sec->store(*t.line), 1);
    EXPECT_FALSE(sec->changed());

    const auto after = t.line->query(QStringLiteral("SELECT * FROM linea WHERE Estremo1 = 'Monte Alto'")).row(0);
    // Only the three set columns may differ. Occupazione21 holds AC, the text of kOccupata, and
    // Senso21 holds 2_1, Borgo Tino's away direction as Estremo2; every other column must keep its
    // old value.
    for (int c = 0; c < corvel::kLineaColumnCount; ++c) {
        const auto col = static_cast<LineaColumn>(c);
        if (col == LineaColumn::Occupazione21) EXPECT_EQ(after[c].toString(), QStringLiteral("AC"));
        else if (col == LineaColumn::Senso21) EXPECT_EQ(after[c].toString(), QStringLiteral("2_1"));
        else if (col == LineaColumn::Consenso_inversione) EXPECT_EQ(after[c].toInt(), 1);
        else EXPECT_EQ(after[c], before[c]) << LineSection::columnName(col).toStdString();
    }
    // The other section is untouched; read again from the other end, and
    // from the table kept in memory, the write is there.
    EXPECT_EQ(
        t.line->scalar(QStringLiteral("SELECT \"21_occupazione\" FROM linea WHERE Estremo2 = 'Piana'")).toString(),
        LineSection::kLibera);
    // Seen from Monte Alto, which is Estremo1, G21 is the arrival group and 2_1 the towards
    // direction, so the stored values read back through the opposite end.
    const auto again = LineSection::find(*t.line, QStringLiteral("Monte Alto"), QStringLiteral("Borgo Tino"));
    EXPECT_EQ(again->occupazione(again->arrivalGroup()), LineSection::kOccupata);
    EXPECT_EQ(again->senso(again->arrivalGroup()), again->towardsDirection());
    EXPECT_TRUE(again->consensoInversione());
    // A table refreshed after the write sees it too.
    LineSectionTable table(t.line);
    table.refresh();
    auto cached = table.find(QStringLiteral("Borgo Tino"), QStringLiteral("Monte Alto"));
    EXPECT_EQ(cached->occupazione(LineGroup::G21), LineSection::kOccupata);

    // A write through a cached row reaches the file and the next refresh.
    cached->setOccupazione(LineGroup::G21, LineSection::kLibera);
    EXPECT_EQ(cached->store(*t.line), 1);
    // refresh returns true here, after the row in the file was changed through the cached section.
    EXPECT_TRUE(table.refresh());
    EXPECT_EQ(table.find(QStringLiteral("Monte Alto"), QStringLiteral("Borgo Tino"))->occupazione(LineGroup::G21),
              LineSection::kLibera);
}

TEST(LineSection, EverySectionOfAStationSeenFromIt) {
    TinyLine t;
    // allOf returns one section for each row with the station at either end, each seen from that
    // station; Borgo Tino is Estremo1 only of the section towards Piana.
    const auto all = LineSection::allOf(*t.line, QStringLiteral("Borgo Tino"));
    ASSERT_EQ(all.size(), 2u);
    QStringList neighbours;
    for (const LineSection& s : all) {
        neighbours << s.neighbour();
        EXPECT_EQ(s.stationAtEstremo1(), s.neighbour() == QLatin1String("Piana"));
    }
    neighbours.sort();
    EXPECT_EQ(neighbours, (QStringList{QStringLiteral("Monte Alto"), QStringLiteral("Piana")}));
    // The third argument narrows by tipo with a LIKE-style pattern: BAB% keeps only the
    // BAB_3aspetti section.
    const auto bab = LineSection::allOf(*t.line, QStringLiteral("Borgo Tino"), QStringLiteral("BAB%"));
    ASSERT_EQ(bab.size(), 1u);
    EXPECT_EQ(bab[0].neighbour(), QStringLiteral("Monte Alto"));
    // An unknown station gives an empty list, not an error.
    EXPECT_TRUE(LineSection::allOf(*t.line, QStringLiteral("Valderio")).empty());
}
