/*
 * Builds a station and a line database from schema files plus fixture SQL, then connects a cmdl1
 * to them in the required order with a seeded random generator, so service tests start from
 * repeatable state. dumpLine renders four line tables as ordered text for comparison, and stamp
 * wraps MkTime.
 */
#include "ServicesFixture.h"

#include "db/Database.h"

namespace orv::test {

ServicesFixture::ServicesFixture(const QString& extraLineSql, const QString& extraStationSql, std::uint64_t seed)
    : random(seed) {
    files.station = files.dir.filePath(QStringLiteral("Tiny.sqlite"));
    files.line = files.dir.filePath(QStringLiteral("Tiny_linea.sqlite"));
    // The extra SQL follows the fixture text after a newline, so it runs after the fixture rows
    // and can change them.
    buildFile(
        files.station, QStringLiteral("corvel/schema/station.sql"),
        readText(sourcePath(QStringLiteral("tests/fixtures/tiny_station.sql"))) + QLatin1Char('\n') + extraStationSql);
    buildFile(files.line, QStringLiteral("corvel/schema/line.sql"),
              readText(sourcePath(QStringLiteral("tests/fixtures/services/day_line.sql"))) + QLatin1Char('\n') +
                  extraLineSql);
    lib = std::make_unique<corvel::cmdl1>();
    lib->DB_stazione = files.station;
    lib->App_path = files.dir.path();
    lib->Connetti_DBstazione_DLL();
    lib->Imposta_proprieta_pds();
    lib->Connetti_DBlinea_DLL();
    lib->Nome_PdS = QStringLiteral("Borgo Tino");
    // The library gets the address of this fixture's generator, seeded from seed, so random
    // choices repeat for a given seed; the pointer is only valid while the fixture lives.
    lib->setRandom(&random);
}

QString dumpLine(const corvel::cmdl1& lib) {
    // Each entry is a table plus its ORDER BY, appended to SELECT *, so rows always come out in
    // the same order.
    static const char* const kTables[] = {"generalita_treni ORDER BY Numero", "circolazione ORDER BY Numero, Stazione",
                                          "linea ORDER BY Estremo1, Estremo2", "accessi ORDER BY Nome_stazione"};
    QString out;
    for (const char* t : kTables) {
        const auto rs = lib.DLLCN2().query(QStringLiteral("SELECT * FROM ") + QLatin1String(t));
        out += QLatin1String(t) + QLatin1Char('\n');
        for (int r = 0; r < rs.rowCount(); ++r) {
            for (int c = 0; c < rs.fieldCount(); ++c) {
                const QVariant& v = rs.at(r, c);
                // Every field ends with '|' and a null prints as NULL, so a null stays distinct
                // from empty text.
                out += (v.isNull() ? QStringLiteral("NULL") : v.toString()) + QLatin1Char('|');
            }
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// A temporary cmdl1 is enough because MkTime works on an unconnected object, as the timestamp
// tests show.
std::int32_t stamp(int h, int n, int s, int d, int m, int y) { return corvel::cmdl1().MkTime(h, n, s, d, m, y); }

}  // namespace orv::test
