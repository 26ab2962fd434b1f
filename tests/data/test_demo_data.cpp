// Consistency of the station and line databases built from data/: the numbering the
// interlocking tables rely on, the panel topology, the routes laid over it, the line
// accesses and the timetable.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Row = std::vector<std::optional<std::string>>;

// Opens one built database from ORVANTA_DB_DIR read-only, so no test can change the files it
// checks. It owns the sqlite3 handle through a unique_ptr whose deleter is Closer, and answers
// queries as rows of optional text.
class Db {
public:
    // The path is the directory macro, a slash, then the file name: "Roccaverde.sqlite" becomes
    // ORVANTA_DB_DIR "/Roccaverde.sqlite".
    explicit Db(const std::string& file) {
        const std::string path = std::string(ORVANTA_DB_DIR) + "/" + file;
        sqlite3* raw = nullptr;
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed
        // before throwing; closing a null handle does nothing.
        if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(raw);
            throw std::runtime_error("cannot open " + path);
        }
        db_.reset(raw);
    }
    // Values travel as bound text parameters, one per "?".
    std::vector<Row> rows(const std::string& sql, const std::vector<std::string>& params = {}) const {
        sqlite3_stmt* st = nullptr;
        // A prepare error throws with SQLite's message followed by the SQL text, so a failing test
        // shows which query was rejected.
        if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_.get())) + ": " + sql);
        // SQLite numbers bind parameters from 1, hence i + 1. SQLITE_TRANSIENT makes SQLite take
        // its own copy of each string.
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
        std::vector<Row> out;
        // Rows are collected until the first step that yields no row.
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            // Every value is read as text, so the integer 3 arrives as "3". A SQL NULL has no text
            // and becomes nullopt, which keeps it apart from an empty string.
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = sqlite3_column_text(st, i);
                r.push_back(t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt);
            }
            out.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        return out;
    }
    // Takes the first column of each row through std::stoi; NULL gives -1. A query with no rows
    // gives an empty vector, so the callers' .at(0) throws std::out_of_range, and a non-numeric
    // value makes stoi throw.
    std::vector<int> ints(const std::string& sql, const std::vector<std::string>& params = {}) const {
        std::vector<int> out;
        for (const auto& r : rows(sql, params)) out.push_back(r.at(0) ? std::stoi(*r[0]) : -1);
        return out;
    }

private:
    // Deleter for db_: closes the connection when the Db is destroyed.
    struct Closer {
        void operator()(sqlite3* d) const { sqlite3_close(d); }
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

// Keeps empty pieces: split("a||b", "|") gives "a", "", "b", and split("", "|") gives one empty
// string. sep must not be empty, otherwise from never advances.
std::vector<std::string> split(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const auto at = s.find(sep, from);
        // On the last piece at is npos, so at - from wraps to a huge count, which substr clamps to
        // the rest of the string.
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return out;
        from = at + sep.size();
    }
}

// Splits on any run of whitespace and drops empty tokens, unlike split.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Turns NULL into the empty string so columns can be compared and split directly.
std::string text(const std::optional<std::string>& v) { return v.value_or(""); }

const char* const kStations[] = {"Roccaverde.sqlite", "Roccaverde_Tabulatore.sqlite", "Borgo_Minimo.sqlite"};
const char* const kLines[] = {"Linea_Demo.sqlite", "Linea_Minima.sqlite"};

TEST(DemoData, EveryBuiltFilePassesTheIntegrityCheck) {
    std::vector<std::string> files(std::begin(kStations), std::end(kStations));
    files.insert(files.end(), std::begin(kLines), std::end(kLines));
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        const auto r = Db(f).rows("PRAGMA integrity_check");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(text(r[0][0]), "ok");
    }
}

// The interlocking sizes its tables by row counts and indexes them by number, so each
// kind must be numbered 1..n (hand switches 101..100+m) without gaps or repeats.
TEST(DemoData, ObjectsOfEachKindAreNumberedWithoutGaps) {
    struct Kind {
        const char* what;
        const char* sql;
        int first;
    };
    // Each kind is the query for its numbers in ascending order and the number the first one must
    // carry.
    const Kind kinds[] = {
        {"track circuits", "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'cdb%' ORDER BY Numero", 1},
        {"main signals",
         "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR Tipo_ente LIKE 'sgn3%' "
         "ORDER BY Numero",
         1},
        {"low signals", "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sgnbasso%' ORDER BY Numero", 1},
        {"shields", "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sc%' ORDER BY Numero", 1},
        {"trailable-switch indicators", "SELECT Numero FROM enti WHERE Tipo_ente = 'Int' ORDER BY Numero", 1},
        {"level crossings", "SELECT Numero FROM enti WHERE Tipo_ente IN ('PL', 'PLsu') ORDER BY Numero", 1},
        {"line arrows", "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'IG%' ORDER BY Numero", 1},
        {"power switches", "SELECT Numero FROM deviatoi WHERE Numero <= 100 ORDER BY Numero", 1},
        {"hand switches", "SELECT Numero FROM deviatoi WHERE Numero > 100 ORDER BY Numero", 101},
        {"route buttons", "SELECT Numero FROM banco WHERE Tipo = 'P' ORDER BY Numero", 1},
        {"origin-point levers", "SELECT Numero FROM banco WHERE Tipo = 'TlTm' ORDER BY Numero", 1},
        {"line-block levers", "SELECT Numero FROM banco WHERE Tipo = 'TlB' ORDER BY Numero", 1},
        {"switch levers", "SELECT Numero FROM banco WHERE Tipo = 'D' ORDER BY Numero", 1},
    };
    for (const char* station : kStations) {
        const Db db(station);
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(station) + ": " + k.what);
            const auto nums = db.ints(k.sql);
            // The i-th number must equal first + i, so [1, 2, 4] fails at index 2, where 3 is
            // expected, and [1, 1, 2] fails at index 1.
            for (size_t i = 0; i < nums.size(); ++i) EXPECT_EQ(nums[i], k.first + int(i));
        }
        // every shield is an origin point with its lever, every switch has its lever
        if (!db.ints("SELECT count(*) FROM banco WHERE Tipo = 'TlTm'").at(0)) continue;
        // Reached only by stations that have origin-point levers. Their count must equal the
        // shield count, and the number of switch levers (Tipo D or FD) must equal the number of
        // switches.
        EXPECT_EQ(db.ints("SELECT count(*) FROM banco WHERE Tipo = 'TlTm'"),
                  db.ints("SELECT count(*) FROM enti WHERE Tipo_ente LIKE 'sc%'"));
        EXPECT_EQ(db.ints("SELECT count(*) FROM banco WHERE Tipo IN ('D', 'FD')"),
                  db.ints("SELECT count(*) FROM deviatoi"));
    }
}

// One track circuit as listed in enti: neighbour numbers on each side as text, the switch numbers
// it holds, and its Tipo_CDB.
struct Circuit {
    std::vector<std::string> prev, next;
    std::set<std::string> switches;  // without the crossover-end marker
    std::string kind;
};

// Later rows with the same number overwrite earlier ones in the map, which is keyed by the number
// as text.
std::map<std::string, Circuit> circuits(const Db& db) {
    std::map<std::string, Circuit> out;
    for (const auto& r : db.rows("SELECT Numero, CDB_precedente, CDB_successivo, Numero_deviatoio, Tipo_CDB FROM enti "
                                 "WHERE Tipo_ente LIKE 'cdb%'")) {
        Circuit c;
        if (r[1] && !r[1]->empty()) c.prev = split(*r[1], "|");
        if (r[2] && !r[2]->empty()) c.next = split(*r[2], "|");
        if (r[3] && !r[3]->empty())
            for (auto d : split(*r[3], "|")) {
                // Every '*' is stripped, so "5*" and "5" name the same switch.
                d.erase(std::remove(d.begin(), d.end(), '*'), d.end());
                c.switches.insert(d);
            }
        c.kind = text(r[4]);
        out[*r[0]] = c;
    }
    return out;
}

// True when n appears in l; a linear search, since the neighbour lists hold only a few entries.
bool lists(const std::vector<std::string>& l, const std::string& n) {
    return std::find(l.begin(), l.end(), n) != l.end();
}

TEST(DemoData, PanelTopologyIsSymmetricAndEndsAtTheLineOrABufferStop) {
    for (const char* station : kStations) {
        const auto cs = circuits(Db(station));
        for (const auto& [n, c] : cs) {
            SCOPED_TRACE(std::string(station) + ": circuit " + n);
            for (const auto* side : {&c.prev, &c.next})
                for (const auto& m : *side) {
                    // "T" is not a circuit number and is the only neighbour exempt from the
                    // back-link check.
                    if (m == "T") continue;
                    ASSERT_TRUE(cs.count(m)) << "unknown neighbour " << m;
                    const auto& o = cs.at(m);
                    // The neighbour may list this circuit on either of its sides, since the two
                    // circuits need not face the same way.
                    EXPECT_TRUE(lists(o.prev, n) || lists(o.next, n)) << m << " does not list " << n << " back";
                }
            // one side empty only on the boundary circuits, where the line lies beyond
            if (c.prev.empty() || c.next.empty()) {
                // rfind(..., 0) only matches at position 0, so this checks that the kind starts
                // with "blocco ".
                EXPECT_EQ(c.kind.rfind("blocco ", 0), 0u);
            }
            // a side with two neighbours needs a switch to choose between them
            if (c.prev.size() == 2 || c.next.size() == 2) {
                // Only exactly two neighbours on a side calls for a switch.
                EXPECT_FALSE(c.switches.empty());
            }
        }
    }
}

// Columns of itinerari are read by position (SELECT *), so the checks depend on the table's column
// order: name, points, path, two switch lists, main-signal pairs, low signals, access and key
// circuit.
TEST(DemoData, RoutesRunOverAdjacentCircuitsAndUseTheirOwnSwitches) {
    for (const char* station : kStations) {
        const Db db(station);
        const auto cs = circuits(db);
        // Collects the first column of a query into a set, NULL counting as the empty name.
        const auto names = [&](const std::string& sql) {
            std::set<std::string> s;
            for (const auto& r : db.rows(sql)) s.insert(text(r[0]));
            return s;
        };
        const auto mainSignals = names(
            "SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sgn1%' OR Tipo_ente LIKE 'sgn2%' OR Tipo_ente LIKE 'sgn3%'");
        const auto lowSignals = names("SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sgnbasso%'");
        const auto shields = names("SELECT Numero FROM enti WHERE Tipo_ente LIKE 'sc%'");
        const auto switches = names("SELECT Numero FROM deviatoi");
        const auto routes = db.rows("SELECT * FROM itinerari");
        ASSERT_FALSE(routes.empty());
        for (const auto& r : routes) {
            const std::string name = text(r[0]);
            SCOPED_TRACE(std::string(station) + ": route " + name);
            const auto path = words(text(r[2]));
            ASSERT_GE(path.size(), 2u);
            std::set<std::string> reachable;
            for (size_t i = 0; i < path.size(); ++i) {
                ASSERT_TRUE(cs.count(path[i])) << path[i];
                const auto& c = cs.at(path[i]);
                // reachable is the union of the switches in every circuit the path crosses. A
                // switch the route names must lie in one of them.
                reachable.insert(c.switches.begin(), c.switches.end());
                if (i + 1 < path.size()) {
                    EXPECT_TRUE(lists(c.prev, path[i + 1]) || lists(c.next, path[i + 1]))
                        << path[i] << " and " << path[i + 1] << " are not neighbours";
                }
            }
            // The two switch columns are joined with a space so that words splits both; a NULL
            // column adds nothing.
            for (const auto& d : words(text(r[3]) + " " + text(r[4]))) {
                EXPECT_TRUE(switches.count(d)) << "switch " << d;
                EXPECT_TRUE(reachable.count(d)) << "switch " << d << " lies outside the route";
            }
            const auto points = words(text(r[1]));
            ASSERT_EQ(points.size(), 2u);
            for (const auto& p : points) EXPECT_TRUE(shields.count(p)) << "shield " << p;
            // Each entry is "signal|other"; only the part before the first "|" must be a main
            // signal.
            for (const auto& pair : words(text(r[7]))) EXPECT_TRUE(mainSignals.count(split(pair, "|")[0])) << pair;
            for (const auto& s : words(text(r[8]))) EXPECT_TRUE(lowSignals.count(s)) << "low signal " << s;
            EXPECT_TRUE(cs.count(text(r[12]))) << "key circuit " << text(r[12]);
            // route names: line accesses as two digits, tracks as Roman numerals
            const auto ends = split(name, "-");
            ASSERT_EQ(ends.size(), 2u);
            const std::string access = text(r[9]);
            if (!access.empty()) {
                EXPECT_EQ(std::stoi(ends[1]), std::stoi(access));
            }
        }
    }
}

TEST(DemoData, KeypadVariantHasTheSameRoutesAndNoRouteButtons) {
    const Db desk("Roccaverde.sqlite"), keypad("Roccaverde_Tabulatore.sqlite");
    EXPECT_EQ(keypad.ints("SELECT count(*) FROM banco WHERE Tipo = 'P'").at(0), 0);
    const auto routes = desk.rows("SELECT * FROM itinerari ORDER BY Nome");
    EXPECT_GE(routes.size(), 24u);
    // The whole rows are compared, NULLs included, after both are ordered by name.
    EXPECT_EQ(routes, keypad.rows("SELECT * FROM itinerari ORDER BY Nome"));
    // every route of the desk has exactly one button, labelled with its name
    EXPECT_EQ(desk.rows("SELECT Nome FROM itinerari ORDER BY Nome"),
              desk.rows("SELECT Etichetta FROM banco WHERE Tipo = 'P' ORDER BY Etichetta"));
    // a lever of every kind the desk knows
    for (const char* kind :
         {"D", "FD", "PL", "Tacc", "Te", "TlTm", "TbS", "TlD", "Tz", "TcPL", "TcD", "TbD", "TIll", "TlB", "TmRCs"})
        EXPECT_GT(desk.ints(std::string("SELECT count(*) FROM banco WHERE Tipo = '") + kind + "'").at(0), 0) << kind;
}

struct Pair {
    const char* station;
    const char* line;
};
// Each station file with the line file that holds its accesses.
const Pair kPairs[] = {{"Roccaverde.sqlite", "Linea_Demo.sqlite"}, {"Borgo_Minimo.sqlite", "Linea_Minima.sqlite"}};

TEST(DemoData, LineAccessesMatchTheBoundaryCircuitsAndTheLineSections) {
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.station);
        const Db st(p.station), line(p.line);
        // The station's name comes from the first row of proprieta and keys the line's accesses.
        const std::string name = text(st.rows("SELECT Nome_stazione FROM proprieta").at(0)[0]);
        const auto acc = line.rows("SELECT Accessi FROM accessi WHERE Nome_stazione = ?", {name});
        ASSERT_EQ(acc.size(), 1u);
        const auto cs = circuits(st);
        int k = 0;
        // Accessi holds parts separated by two spaces. Each part is "index|neighbour
        // station|direction|boundary circuit", with indexes counting 1, 2, … in order.
        for (const auto& part : split(text(acc[0][0]), "  ")) {
            const auto f = split(part, "|");
            ASSERT_EQ(f.size(), 4u) << part;
            EXPECT_EQ(f[0], std::to_string(++k));
            EXPECT_TRUE(f[2] == "S" || f[2] == "D" || f[2] == "U") << part;
            ASSERT_TRUE(cs.count(f[3])) << part;
            // The boundary circuit's kind must be exactly "blocco" followed by the access index,
            // as words.
            EXPECT_EQ(words(cs.at(f[3]).kind), (std::vector<std::string>{"blocco", f[0]})) << part;
            // Exactly one section must join this station and the neighbour, stored in either
            // orientation.
            const auto sections = line.ints(
                "SELECT count(*) FROM linea WHERE (Estremo1 = ? AND Estremo2 = ?) OR "
                "(Estremo2 = ? AND Estremo1 = ?)",
                {name, f[1], name, f[1]});
            EXPECT_EQ(sections.at(0), 1) << part;
        }
        // A station needs at least two accesses.
        EXPECT_GE(k, 2);
    }
    // every section's two ends list each other among their accesses
    const Db line("Linea_Demo.sqlite");
    // operator[] gives an empty string for a station without accesses, so both finds then fail.
    std::map<std::string, std::string> parts;
    for (const auto& r : line.rows("SELECT Nome_stazione, Accessi FROM accessi")) parts[text(r[0])] = text(r[1]);
    for (const auto& r : line.rows("SELECT Estremo1, Estremo2 FROM linea")) {
        // The bars around the name stop a match inside a longer name; the access format sets the
        // neighbour between bars.
        EXPECT_NE(parts[text(r[0])].find("|" + text(r[1]) + "|"), std::string::npos);
        EXPECT_NE(parts[text(r[1])].find("|" + text(r[0]) + "|"), std::string::npos);
    }
}

TEST(DemoData, TimetableRunsForwardAndCoversEveryCategory) {
    const Db line("Linea_Demo.sqlite");
    const auto trains = line.rows("SELECT Numero, Classificazione, Giorni, Posizione1, Stato FROM generalita_treni");
    EXPECT_GE(trains.size(), 150u);
    std::set<std::string> categories, platforms;
    int extraordinary = 0;
    for (const auto& t : trains) {
        const std::string n = text(t[0]);
        SCOPED_TRACE("train " + n);
        categories.insert(text(t[1]));
        const std::string days = text(t[2]);
        // An empty days string marks an extraordinary train. Otherwise the days need a leading and
        // a trailing space and no double space.
        if (days.empty()) {
            ++extraordinary;
        } else {
            EXPECT_TRUE(days.front() == ' ' && days.back() == ' ' && days.find("  ") == std::string::npos) << days;
        }
        EXPECT_EQ(text(t[3]), "L");
        EXPECT_EQ(text(t[4]), "0");
        // In SQLite, NULLs sort first in ascending order, so the origin's missing arrival puts it
        // at the front.
        const auto run = line.rows(
            "SELECT Orario_arrivo, Orario_partenza, Binario FROM circolazione WHERE Numero = ? "
            "ORDER BY Orario_arrivo ASC",
            {n});
        ASSERT_GE(run.size(), 2u);
        EXPECT_FALSE(run.front()[0].has_value()) << "origin has an arrival";
        EXPECT_FALSE(run.back()[1].has_value()) << "destination has a departure";
        // last is the latest time seen. Each arrival must exceed it and each departure may equal
        // it: arrival 100, departure 100, then the next arrival must be above 100.
        long last = -1;
        for (size_t i = 0; i < run.size(); ++i) {
            platforms.insert(text(run[i][2]));
            if (i > 0) {
                ASSERT_TRUE(run[i][0].has_value());
                const long arr = std::stol(*run[i][0]);
                EXPECT_GT(arr, last);
                last = arr;
            }
            if (i + 1 < run.size()) {
                ASSERT_TRUE(run[i][1].has_value());
                const long dep = std::stol(*run[i][1]);
                EXPECT_GE(dep, last);
                last = dep;
            }
        }
    }
    for (const char* c :
         {"ES*", "ES* AV", "Tbiz", "Tok", "EC",  "EN",  "IC",  "ICN", "ICp", "EXP",   "D",        "IR",  "R",
          "S",   "LOC",    "RAP",  "MET", "LIS", "MRV", "MRS", "TC",  "TEC", "Invio", "Tradotta", "NCLS"})
        EXPECT_TRUE(categories.count(c)) << c;
    EXPECT_GT(extraordinary, 0);
    EXPECT_TRUE(platforms.count("4A"));
}

}  // namespace
