/*
 * Builds a station database and a line database for a made-up yard by appending generated INSERT
 * statements to the schema scripts station.sql and line.sql, then creating both files. The yard is
 * a grid of track circuits numbered row by row from 1; switches on rows below the top climb to the
 * row above, and signals, shields, crossings and line-end items are placed by column, each stored
 * in enti under a running ID. Desk items, routes and the switch table are then derived from the
 * counts and the switch list gathered while placing. syntheticObjects predicts the enti count for
 * a shape, and buildSyntheticStationOfSize searches for the shape nearest a wanted count.
 */
#include "SyntheticStation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <stdexcept>

#include "db/Database.h"

namespace orv::test {

namespace {

// Throws instead of returning empty text, so a missing schema file stops the build before any
// database is created.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

// Switches numbered 1..100 get a lever D on the desk; those beyond get a hand lever FD numbered
// from 101.
constexpr int kMaxLeverSwitches = 100;
constexpr int kFirstHandSwitch = 101;

// Makes an SQL string literal, doubling embedded quotes: O'x becomes 'O''x'. An empty string gives
// '' and not NULL, so every empty text column except Stato_iniziale is stored as an empty string.
QString q(const QString& s) {
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

SyntheticStation buildSyntheticStation(const QString& folder, const QString& schemaDir, int rows, int cols) {
    SyntheticStation out;
    out.name = QStringLiteral("Sintetica %1x%2").arg(rows).arg(cols);
    out.rows = rows;
    out.cols = cols;
    // Both file names come from the shape, so the same shape built twice in one folder targets the
    // same paths.
    out.station = QDir(folder).filePath(QStringLiteral("Sintetica_%1x%2.sqlite").arg(rows).arg(cols));
    out.line = QDir(folder).filePath(QStringLiteral("Sintetica_%1x%2_linea.sqlite").arg(rows).arg(cols));
    const QString west = QStringLiteral("Ovest"), east = QStringLiteral("Est");

    QStringList st;
    // DB_linea holds only the line file's name, not its folder; both files are written to the same
    // folder.
    st << QStringLiteral(
              "INSERT INTO proprieta (Nome_stazione, Cartella_immagini_QL, Cartella_immagini_banco, DB_linea, "
              "Banco_acceso, Tipo_stazione, ProbabilitaSoppressione, Puntualita, Informazioni, Automazioni, "
              "ColoreSfondo, GlobalTimeShift, GlobalTimetableOffset, GlobalTmpAccessi, TempoAccessi, "
              "Global_TempoDistanziamento) VALUES (%1, '\\ImmaginiQL\\', '\\ImmaginiBanco\\', %2, 1, 'A', 3000, "
              "120, '1101', '10', 855564, '0 0', '0 0', '300 300', '600|600', 180);")
              .arg(q(out.name), q(QFileInfo(out.line).fileName()));
    // id numbers the enti rows from 1 and ends as their count in out.objects.
    int id = 0;
    // Each call adds one enti row with length 200 and top speed 60; top and left become the
    // 'top|left' Posizione text, dev the switch number, and an empty init is written as NULL.
    auto enti = [&](const QString& tipo, const QString& sub, int numero, double top, double left,
                    const QString& tipoCdb, const QString& prec, const QString& succ, int w, int h, const QString& dev,
                    const QString& init) {
        ++id;
        st << QStringLiteral(
                  "INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, Lunghezza_reale, "
                  "Tipo_CDB, CDB_precedente, CDB_successivo, Velocita_max, Larghezza, Altezza, "
                  "In_primo_piano, Numero_deviatoio, Stato_manutenzione, Stato_iniziale) VALUES "
                  "(%1, %2, %3, %4, '%5|%6', 200, %7, %8, %9, 60, %10, %11, 0, %12, 1, %13);")
                  .arg(id)
                  .arg(q(tipo), q(sub))
                  .arg(numero)
                  .arg(top)
                  .arg(left)
                  .arg(q(tipoCdb), q(prec), q(succ))
                  .arg(w)
                  .arg(h)
                  .arg(q(dev), init.isEmpty() ? QStringLiteral("NULL") : q(init));
    };
    // Row-major and 1-based: with 8 columns, row 1 column 2 is circuit 11.
    auto cdbNo = [&](int r, int c) { return r * cols + c + 1; };
    // Rows are 64 apart starting at 88: row 0 at 88, row 1 at 152.
    auto rowTop = [](int r) { return 96.0 + 64.0 * r - 8; };

    // Track circuits; every fourth column of a row below the top holds a
    // switch whose branch climbs to the row above. Levers D work switches
    // 1..100 only: beyond that the yard's switches are hand-worked (FD,
    // numbered from 101 on).
    int switches = 0;
    auto nextSwitch = [&] {
        ++switches;
        // Numbers stay consecutive: past the lever limit the formula gives 101 for the 101st
        // switch and 102 for the next, so hand switches continue the sequence.
        return switches <= kMaxLeverSwitches ? switches : kFirstHandSwitch + (switches - kMaxLeverSwitches - 1);
    };
    std::vector<std::pair<int, int>> switchAt;  // (cdb, switch)
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int n = cdbNo(r, c);
            const QString prec = c > 0 ? QString::number(cdbNo(r, c - 1)) : QString();
            // The last circuit of the top row has no successor; on lower rows it leads to T.
            QString succ = c + 1 < cols ? QString::number(cdbNo(r, c + 1)) : (r == 0 ? QString() : QStringLiteral("T"));
            QString tipoCdb;
            // Block circuits sit at the two ends of the top row; the middle column is a stabling
            // circuit, which for cols >= 8 never falls on either end.
            if (r == 0 && c == 0) tipoCdb = QStringLiteral("blocco 1");
            if (r == 0 && c == cols - 1) tipoCdb = QStringLiteral("blocco 2");
            if (c == cols / 2) tipoCdb = QStringLiteral("stazionamento");
            // A switch needs a right-hand neighbour because its branch leads to the circuit above
            // and to the right: with 8 columns, circuit 11 (row 1, column 2) gets successors 12|4.
            // It is drawn 32 higher and 48 tall to span both rows.
            if (r > 0 && c % 4 == 2 && c + 1 < cols) {
                const int d = nextSwitch();
                switchAt.emplace_back(n, d);
                succ += QLatin1Char('|') + QString::number(cdbNo(r - 1, c + 1));
                enti(QStringLiteral("cdbDevDxSu"), QStringLiteral("L"), n, rowTop(r) - 32, 64.0 * c + 16, tipoCdb, prec,
                     succ, 64, 48, QString::number(d), {});
            } else {
                enti(QStringLiteral("cdbO64"), QStringLiteral("L"), n, rowTop(r), 64.0 * c + 16, tipoCdb, prec, succ,
                     64, 16, {}, {});
            }
        }
    // Main signals every fourth column, facing right; low signals between.
    int mainSignals = 0, lowSignals = 0;
    // Signal columns are 1, 5, 9, ... below cols. Each adds a main signal covering its circuit and
    // the one before, a low signal 96 further right covering the next pair, and a control lamp
    // numbered like the main signal: three objects per signal column, as syntheticObjects counts.
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c < cols; c += 4) {
            ++mainSignals;
            enti(QStringLiteral("sgn3dx"), QStringLiteral("R"), mainSignals, rowTop(r) + 16, 64.0 * c,
                 QStringLiteral("%1 %2").arg(cdbNo(r, c)).arg(cdbNo(r, c - 1)), {}, {}, 40, 16, {},
                 QStringLiteral("R"));
            ++lowSignals;
            enti(QStringLiteral("sgnbassodx"), QStringLiteral("Off"), lowSignals, rowTop(r) + 16, 64.0 * c + 96,
                 QStringLiteral("%1 %2").arg(cdbNo(r, c + 1)).arg(cdbNo(r, c)), {}, {}, 16, 16, {},
                 QStringLiteral("Off"));
            enti(QStringLiteral("sgnctl"), QStringLiteral("off"), mainSignals, rowTop(r) - 16, 64.0 * c + 8, {}, {}, {},
                 16, 16, {}, {});
        }
    // A shield at each end of every row.
    int shields = 0;
    // Shields sit at columns 1 and cols - 2 of every row, so row r holds shields 2r + 1 and 2r +
    // 2.
    for (int r = 0; r < rows; ++r)
        for (int c : {1, cols - 2}) {
            ++shields;
            enti(QStringLiteral("sc"), QStringLiteral("B"), shields, rowTop(r) - 16, 64.0 * c + 40,
                 QStringLiteral("%1|%2").arg(cdbNo(r, c)).arg(cdbNo(r, c + 1)), {}, {}, 16, 16, {}, {});
        }
    // Two level crossings on the top row, with their signals; indicators.
    for (int p = 1; p <= 2; ++p) {
        // Crossings go at a third and two thirds of the top row: with 8 columns, columns 2 and 5.
        const int c = p * cols / 3;
        enti(QStringLiteral("PLsu"), QStringLiteral("A"), p, rowTop(0) - 16, 64.0 * c + 32,
             QString::number(cdbNo(0, c)), {}, {}, 32, 32, {}, {});
        enti(QStringLiteral("sgnPLdx"), QStringLiteral("Off"), p, rowTop(0) + 16, 64.0 * c, {}, {}, {}, 24, 16, {}, {});
    }
    // Four indicators on the line below the last row.
    for (int i = 1; i <= 4; ++i)
        enti(QStringLiteral("Int"), QStringLiteral("Off"), i, rowTop(rows), 64.0 * i, {}, {}, {}, 16, 16, {}, {});
    // Line ends: arrows, approach and out-of-service lamps.
    enti(QStringLiteral("IG"), QStringLiteral("B"), 1, rowTop(0) - 40, 0, QStringLiteral("sx"), {}, {}, 32, 32, {}, {});
    enti(QStringLiteral("IG"), QStringLiteral("B"), 2, rowTop(0) - 40, 64.0 * cols, QStringLiteral("dx"), {}, {}, 32,
         32, {}, {});
    enti(QStringLiteral("AT"), QStringLiteral("Off"), 1, rowTop(0) - 56, 0, {}, {}, {}, 16, 16, {}, {});
    enti(QStringLiteral("AT"), QStringLiteral("Off"), 2, rowTop(0) - 56, 64.0 * cols, {}, {}, {}, 16, 16, {}, {});
    enti(QStringLiteral("fs"), QStringLiteral("Off"), 1, rowTop(0) - 56, 16, {}, {}, {}, 16, 16, {}, {});
    enti(QStringLiteral("fs"), QStringLiteral("Off"), 2, rowTop(0) - 56, 64.0 * cols + 16, {}, {}, {}, 16, 16, {}, {});
    out.objects = id;

    // One deviatoi row per switch, each with state 1.
    for (const auto& [cdb, d] : switchAt) st << QStringLiteral("INSERT INTO deviatoi VALUES (%1, 1);").arg(d);
    // Desk: a route button and a TlTm lever per shield, a lever per switch and crossing.
    int bid = 0;
    auto banco = [&](const QString& tipo, const QString& sub, int numero, const QString& label) {
        ++bid;
        // Desk items fill rows of 40: top 600 + 1200 × (bid / 40), left 300 + 720 × (bid % 40), so
        // bid 40 opens the second row at 1800, 300; labels go 860 below the top, just under the
        // 840-high item.
        const int top = 600 + 1200 * (bid / 40), left = 300 + 720 * (bid % 40);
        st << QStringLiteral(
                  "INSERT INTO banco (ID, Tipo, Sottotipo, Numero, Posizione, Larghezza, Altezza, Etichetta, "
                  "Etichetta_font, Etichetta_colore, Etichetta_grassetto, Etichetta_dimensione, "
                  "Etichetta_posizione) VALUES (%1, %2, %3, %4, '%5|%6', 600, 840, %7, 'DejaVu Sans', 0, 0, 7, "
                  "'%8|%6');")
                  .arg(bid)
                  .arg(q(tipo), q(sub))
                  .arg(numero)
                  .arg(top)
                  .arg(left)
                  .arg(q(label))
                  .arg(top + 860);
    };
    // Buttons and levers take the numbers of the shields they work.
    for (int s = 1; s <= shields; ++s)
        banco(QStringLiteral("P"), QStringLiteral("00"), s, QStringLiteral("P%1").arg(s));
    for (int s = 1; s <= shields; ++s)
        banco(QStringLiteral("TlTm"), QStringLiteral("0C"), s, QStringLiteral("%1").arg(s));
    for (const auto& [cdb, d] : switchAt) {
        // The lever type follows the switch number, matching nextSwitch's split at 100.
        if (d < kFirstHandSwitch) banco(QStringLiteral("D"), QStringLiteral("10C"), d, QString::number(d));
        else banco(QStringLiteral("FD"), QStringLiteral("10sx"), d, QString::number(d));
    }
    for (int p = 1; p <= 2; ++p) banco(QStringLiteral("PL"), QStringLiteral("01C"), p, QStringLiteral("PL%1").arg(p));
    // One route per row runs from its first shield to its second over circuits 2..cols - 2. Its
    // aspect names the row's first main signal, r × ((cols + 2) / 4) + 1, since each row holds
    // (cols + 2) / 4 main signals; with 8 columns, row 1's route is 3-4 with signal 3.
    for (int r = 0; r < rows; ++r) {
        QStringList cdbs;
        for (int c = 2; c <= cols - 2; ++c) cdbs << QString::number(cdbNo(r, c));
        st << QStringLiteral(
                  "INSERT INTO itinerari (Nome, Scudetti, CDB, Aspetti, CDB_chiave) VALUES (%1, '%2 %3', %4, "
                  "'%5|V', '%6');")
                  .arg(q(QStringLiteral("%1-%2").arg(2 * r + 1).arg(2 * r + 2)))
                  .arg(2 * r + 1)
                  .arg(2 * r + 2)
                  .arg(q(cdbs.join(QLatin1Char(' '))))
                  .arg(r * ((cols + 2) / 4) + 1)
                  .arg(cdbNo(r, 2));
    }
    st << QStringLiteral(
        "INSERT INTO finestre VALUES ('frmQL', 0, 0, 15000, 9000), ('frmBanco', 3000, 3000, 15000, 9000);");

    QStringList ln;
    // Access 1 leads to Ovest at the top row's first circuit, access 2 to Est at its last; the two
    // entries are separated by two spaces.
    ln << QStringLiteral("INSERT INTO accessi VALUES (%1, '1|%2|S|%3  2|%4|U|%5');")
              .arg(q(out.name), west)
              .arg(cdbNo(0, 0))
              .arg(east)
              .arg(cdbNo(0, cols - 1));
    // Ovest to station: two tracks, BAB_3aspetti, three sections; the next row makes station to
    // Est a single track, BCA_3aspetti, one section.
    ln << QStringLiteral(
              "INSERT INTO linea (Estremo1, Estremo2, Numero_binari, Tipo_Blocco, Numero_sezioni, "
              "\"12_occupazione\", \"12_senso\", \"12_stato_richieste\", \"21_occupazione\", \"21_senso\", "
              "\"21_stato_richieste\", Velocita) VALUES (%1, %2, '2', 'BAB_3aspetti', '3', '270SV', '1_2', "
              "'NULL', '270SV', '2_1', 'NULL', '100|120|140|160');")
              .arg(q(west), q(out.name));
    ln << QStringLiteral(
              "INSERT INTO linea (Estremo1, Estremo2, Numero_binari, Tipo_Blocco, Numero_sezioni, "
              "\"12_occupazione\", \"12_senso\", \"12_stato_richieste\", \"21_occupazione\", \"21_senso\", "
              "\"21_stato_richieste\", Velocita) VALUES (%1, %2, '1', 'BCA_3aspetti', '1', '270SV', 'NULL', "
              "'NULL', '270SV', 'NULL', 'NULL', '80|100|110|120');")
              .arg(q(out.name), q(east));

    // Each database gets its schema followed by the generated rows, one statement per line.
    db::createDatabaseFromScript(out.station, readFile(QDir(schemaDir).filePath(QStringLiteral("station.sql"))) +
                                                  QLatin1Char('\n') + st.join(QLatin1Char('\n')));
    db::createDatabaseFromScript(out.line, readFile(QDir(schemaDir).filePath(QStringLiteral("line.sql"))) +
                                               QLatin1Char('\n') + ln.join(QLatin1Char('\n')));
    return out;
}

// The panel objects buildSyntheticStation makes for a yard of that shape.
int syntheticObjects(int rows, int cols) {
    // Counts enti rows: one per circuit, three per signal column per row, two shields per row and
    // 14 fixed. For rows 2, cols 8: 16 + 12 + 4 + 14 = 46.
    const int signalColumns = (cols - 1 + 3) / 4;  // columns 1, 5, 9, ... below cols
    return rows * cols + rows * signalColumns * 3 + rows * 2 + 14;
}

SyntheticStation buildSyntheticStationOfSize(const QString& folder, const QString& schemaDir, int objects) {
    // Keep the yard about five times longer than wide, then take the length
    // that comes closest to the size asked.
    const double cells = objects / 1.9;
    // For 1000 objects: 1000 / 1.9 = 526.3 cells and sqrt(526.3 / 5) = 10.3, so 10 rows; never
    // fewer than 2.
    const int rows = std::max(2, static_cast<int>(std::lround(std::sqrt(cells / 5.0))));
    int cols = 8;
    // Tries widths from 9 until the one before already reaches the target, keeping the closest
    // and, on a tie, the narrower. With 10 rows and 1000 objects, width 54 gives 994 and 55 gives
    // 1004; the loop stops at 56 because 55 reaches 1000, and 55 is kept (4 off against 6).
    for (int c = 9; syntheticObjects(rows, c - 1) < objects; ++c)
        if (std::abs(syntheticObjects(rows, c) - objects) < std::abs(syntheticObjects(rows, cols) - objects)) cols = c;
    return buildSyntheticStation(folder, schemaDir, rows, cols);
}

}  // namespace orv::test
