// orvanta-linegen: turns a readable line description into the SQL that fills a
// line database (linea, accessi, generalita_treni, circolazione).
//
//   orvanta-linegen DESCRIPTION OUTPUT.sql
//
// The output depends only on the description: no clock, no random numbers.
// Format of the description (one record per line, fields separated by "|",
// "#" starts a comment line):
//
//   station|NAME|KM|PLATFORM_EAST|PLATFORM_WEST
//   section|WEST|EAST|TRACKS|BLOCK|SECTIONS|SPEEDS A|B|C|P|RANDOM_ACCEPT|DESCRIPTION
//   access|STATION|PARTS (written as stored: "k|neighbour|letter|cdb" joined by two blanks)
//   series|FIRST|STEP|COUNT|CLASS|IF|RANK|VMAX|LENGTH|FROM|TO|FIRST_DEP|EVERY_MIN|STOPS|DAYS|PLATFORMS|NOTE|COMPOSITION
//
// STOPS: "all", "ends" (origin and destination only) or station names joined by ",".
// DAYS: "daily", "working" (Monday to Saturday, not on holidays), "weekdays" (Monday to
// Friday, not on Christmas Day), "holiday", "extra" (extraordinary train: empty days),
// or a literal token list such as "1508 2512".
// PLATFORMS: "-" for the default of each station, or "STATION=TRACK,..." overrides.
// Times are seconds after midnight of day 0: only the time of day and the
// differences between the rows of a train matter to the simulator.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvel/LineaColumns.h"

namespace {

struct Station {
    std::string name;
    double km = 0;
    std::string platformEast, platformWest;
};

struct Section {
    std::string west, east, tracks, block, sections, speeds, description;
    bool randomAccept = false;
};

struct Series {
    int first = 0, step = 2, count = 1;
    std::string cls, company, rank;
    int vmax = 100, length = 100;
    std::string from, to;
    int firstDep = 0, every = 60;
    std::string stops, days, platforms, note, composition;
};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "''";
        else out += c;
    }
    return out + "'";
}

int parseClock(const std::string& hhmm) {
    const auto p = split(hhmm, ':');
    if (p.size() != 2) throw std::runtime_error("bad time " + hhmm);
    return std::stoi(p[0]) * 3600 + std::stoi(p[1]) * 60;
}

std::string daysText(const std::string& d) {
    if (d == "daily") return " 0 1 2 3 4 5 6 ";
    if (d == "working") return " 1 2 3 4 5 6 eF ";
    if (d == "weekdays") return " 1 2 3 4 5 e2512 ";
    if (d == "holiday") return " Fes ";
    if (d == "extra") return "";
    std::string out = " ";
    for (const auto& t : split(d, ' '))
        if (!t.empty()) out += t + " ";
    return out;
}

// Category speed rules for the run times: a train keeps about 80 % of the lower of
// its own and the line's limit between stations.
int rankIndex(const std::string& r) {
    if (r == "A") return 0;
    if (r == "B") return 1;
    if (r == "C") return 2;
    return 3;
}

struct Line {
    std::vector<Station> stations;
    std::vector<Section> sections;
    std::vector<std::pair<std::string, std::string>> accesses;
    std::vector<Series> series;

    int indexOf(const std::string& name) const {
        for (size_t i = 0; i < stations.size(); ++i)
            if (stations[i].name == name) return int(i);
        throw std::runtime_error("unknown station " + name);
    }
    const Section& sectionBetween(int a, int b) const {
        const auto& w = stations[std::min(a, b)].name;
        const auto& e = stations[std::max(a, b)].name;
        for (const auto& s : sections)
            if (s.west == w && s.east == e) return s;
        throw std::runtime_error("no section " + w + " - " + e);
    }
};

Line readLine(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    Line line;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        const auto t = trim(raw);
        if (t.empty() || t[0] == '#') continue;
        auto f = split(t, '|');
        for (auto& x : f) x = trim(x);
        try {
            if (f[0] == "station" && f.size() == 5) {
                line.stations.push_back({f[1], std::stod(f[2]), f[3], f[4]});
            } else if (f[0] == "section" && f.size() == 12) {
                Section s{f[1], f[2], f[3], f[4], f[5], f[6] + "|" + f[7] + "|" + f[8] + "|" + f[9], f[11]};
                s.randomAccept = f[10] == "1";
                line.sections.push_back(s);
            } else if (f[0] == "access" && f.size() >= 3) {
                // the parts themselves contain "|": put them back together
                std::string parts = t.substr(t.find('|', t.find('|') + 1) + 1);
                line.accesses.emplace_back(f[1], trim(parts));
            } else if (f[0] == "series" && f.size() == 18) {
                Series s;
                s.first = std::stoi(f[1]);
                s.step = std::stoi(f[2]);
                s.count = std::stoi(f[3]);
                s.cls = f[4];
                s.company = f[5];
                s.rank = f[6];
                s.vmax = std::stoi(f[7]);
                s.length = std::stoi(f[8]);
                s.from = f[9];
                s.to = f[10];
                s.firstDep = parseClock(f[11]);
                s.every = std::stoi(f[12]);
                s.stops = f[13];
                s.days = f[14];
                s.platforms = f[15];
                s.note = f[16];
                s.composition = f[17];
                line.series.push_back(s);
            } else {
                throw std::runtime_error("unknown or malformed record");
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": " + e.what());
        }
    }
    return line;
}

bool stopsAt(const Series& s, const std::string& station) {
    if (station == s.from || station == s.to) return true;
    if (s.stops == "all") return true;
    if (s.stops == "ends") return false;
    for (const auto& x : split(s.stops, ','))
        if (trim(x) == station) return true;
    return false;
}

std::string platformFor(const Series& s, const Station& st, bool eastbound) {
    if (s.platforms != "-") {
        for (const auto& o : split(s.platforms, ',')) {
            const auto kv = split(o, '=');
            if (kv.size() == 2 && trim(kv[0]) == st.name) return trim(kv[1]);
        }
    }
    return eastbound ? st.platformEast : st.platformWest;
}

int dwellFor(const Series& s) {
    if (s.rank == "A") return 300;  // freight waiting for a crossing or an overtaking
    if (s.cls == "R" || s.cls == "LOC" || s.cls == "S" || s.cls == "MET") return 60;
    return 120;
}

void writeSql(const Line& line, std::ostream& out) {
    out << "-- Generated by orvanta-linegen from the line description; do not edit.\n";
    out << "BEGIN;\n";
    for (const auto& s : line.sections) {
        using corvel::LineaColumn;
        const bool single = s.tracks == "1";
        const char* senso12 = s.block.rfind("BAB", 0) == 0 ? "1_2" : (single ? "NULL" : "1_2");
        const char* senso21 = s.block.rfind("BAB", 0) == 0 ? "2_1" : (single ? "NULL" : "2_1");
        // Every section starts free, its block signals at "V", no request.
        std::string v[corvel::kLineaColumnCount];
        auto at = [&v](LineaColumn c) -> std::string& { return v[static_cast<int>(c)]; };
        at(LineaColumn::Estremo1) = quote(s.west);
        at(LineaColumn::Estremo2) = quote(s.east);
        at(LineaColumn::Numero_binari) = quote(s.tracks);
        at(LineaColumn::Tipo_Blocco) = quote(s.block);
        at(LineaColumn::Numero_sezioni) = quote(s.sections);
        at(LineaColumn::Occupazione12) = at(LineaColumn::Occupazione21) = "'270SV'";
        at(LineaColumn::ProssimoSegnale12) = at(LineaColumn::ProssimoSegnale21) = "'V'";
        at(LineaColumn::ProssimoLampeggiante12) = at(LineaColumn::ProssimoLampeggiante21) = "0";
        at(LineaColumn::Senso12) = quote(senso12);
        at(LineaColumn::Senso21) = quote(senso21);
        at(LineaColumn::StatoRichieste12) = at(LineaColumn::StatoRichieste21) = "'NULL'";
        at(LineaColumn::Marcia_parallela) = "0";
        at(LineaColumn::Velocita) = quote(s.speeds);
        at(LineaColumn::Consenso_inversione) = "0";
        at(LineaColumn::Descrizione) = quote(s.description);
        at(LineaColumn::Accettazione_casuale) = s.randomAccept ? "1" : "0";
        out << "INSERT INTO linea (";
        for (int c = 0; c < corvel::kLineaColumnCount; ++c)
            out << (c ? ", \"" : "\"") << corvel::kLineaColumnNames[c] << '"';
        out << ") VALUES (";
        for (int c = 0; c < corvel::kLineaColumnCount; ++c) out << (c ? ", " : "") << v[c];
        out << ");\n";
    }
    for (const auto& [st, parts] : line.accesses)
        out << "INSERT INTO accessi VALUES (" << quote(st) << ", " << quote(parts) << ");\n";

    int trains = 0;
    for (const auto& s : line.series) {
        const int a = line.indexOf(s.from), b = line.indexOf(s.to);
        const bool east = b > a;
        const int dir = east ? 1 : -1;
        for (int i = 0; i < s.count; ++i) {
            const int number = s.first + i * s.step;
            const int dep0 = s.firstDep + i * s.every * 60;
            out << "INSERT INTO generalita_treni VALUES (" << number << ", " << quote(s.cls) << ", " << quote(s.company)
                << ", " << quote(s.composition) << ", " << quote(daysText(s.days)) << ", " << quote(s.note)
                << ", 0, '--', " << s.length << ", " << s.vmax << ", " << s.vmax << ", " << quote(s.rank)
                << ", 'L', 'S', '0', 1);\n";
            int t = dep0;
            for (int k = a;; k += dir) {
                const auto& st = line.stations[k];
                const bool origin = k == a, dest = k == b;
                int arr = t, depT = t, dwell = 0, recovery = 0;
                if (!origin) {
                    const auto& sec = line.sectionBetween(k - dir, k);
                    const auto limits = split(sec.speeds, '|');
                    const int lineLimit = std::stoi(limits[rankIndex(s.rank)]);
                    const double v = 0.8 * std::min(s.vmax, lineLimit);
                    const double km = std::fabs(st.km - line.stations[k - dir].km);
                    int run = int(std::lround(km / v * 3600.0 / 30.0)) * 30;
                    if (run < 120) run = 120;
                    recovery = run / 20;
                    arr = t + run + recovery;
                    depT = arr;
                    if (!dest && stopsAt(s, st.name)) {
                        dwell = dwellFor(s);
                        depT = arr + dwell;
                    }
                }
                out << "INSERT INTO circolazione VALUES (" << number << ", " << quote(st.name) << ", "
                    << (origin ? std::string("NULL") : std::to_string(arr)) << ", "
                    << (dest ? std::string("NULL") : std::to_string(depT)) << ", "
                    << (origin ? std::string("NULL") : std::to_string(arr)) << ", "
                    << (dest ? std::string("NULL") : std::to_string(depT)) << ", " << dwell << ", " << recovery << ", "
                    << quote(platformFor(s, st, east)) << ", '');\n";
                t = depT;
                if (dest) break;
            }
            ++trains;
        }
    }
    out << "COMMIT;\n";
    std::cerr << "orvanta-linegen: " << trains << " trains\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orvanta-linegen DESCRIPTION OUTPUT.sql\n";
        return 2;
    }
    try {
        const Line line = readLine(argv[1]);
        std::ofstream out(argv[2]);
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        writeSql(line, out);
    } catch (const std::exception& e) {
        std::cerr << "orvanta-linegen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
