// Two headless runs with the same seed on fresh copies of the demo line
// leave the same databases behind, not only the same report: every draw of
// the session (delay causes, wear of the field objects, failures) comes from
// its one seeded generator.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QStringList>

#include "db/Database.h"
#include "support/AutomatedRun.h"
#include "support/DemoCopy.h"

using namespace orv;
using orv::test::DemoCopy;

namespace {

// Every table of a database file: its rows as text, in storage order.
struct TableDump {
    QStringList columns;
    QList<QStringList> rows;  // each row's cells as text
};

QString cell(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    return v.toString();
}

QMap<QString, TableDump> dump(const QString& path) {
    QMap<QString, TableDump> out;
    auto cn = db::Connection::open(path);
    const auto tables =
        cn->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString name = tables.text(i, 0);
        const auto rs = cn->query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(name));
        TableDump& t = out[name];
        t.columns = rs.fieldNames();
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            for (const QVariant& v : rs.row(r)) cells << cell(v);
            t.rows << cells;
        }
    }
    return out;
}

// The differences between two dumps of the same file, one line per table
// that differs: how many rows and the first differing columns.
QStringList differences(const QMap<QString, TableDump>& a, const QMap<QString, TableDump>& b) {
    QStringList out;
    if (a.keys() != b.keys()) out << QStringLiteral("tables: %1 / %2").arg(a.keys().join(','), b.keys().join(','));
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!b.contains(it.key())) continue;
        const TableDump& x = it.value();
        const TableDump& y = b[it.key()];
        if (x.rows.size() != y.rows.size()) {
            out << QStringLiteral("%1: %2 rows / %3 rows").arg(it.key()).arg(x.rows.size()).arg(y.rows.size());
            continue;
        }
        int differing = 0;
        QStringList where;
        for (int r = 0; r < x.rows.size(); ++r) {
            if (x.rows[r] == y.rows[r]) continue;
            ++differing;
            for (int c = 0; c < x.columns.size(); ++c)
                if (x.rows[r][c] != y.rows[r][c] && !where.contains(x.columns[c])) where << x.columns[c];
        }
        if (differing)
            out << QStringLiteral("%1: %2 of %3 rows differ in %4")
                       .arg(it.key())
                       .arg(differing)
                       .arg(x.rows.size())
                       .arg(where.join(QLatin1String(", ")));
    }
    return out;
}

}  // namespace

TEST(SeededRun, TwoRunsWithTheSameSeedLeaveTheSameDatabases) {
    const char* files[] = {"Roccaverde.sqlite", "Linea_Demo.sqlite"};
    QMap<QString, TableDump> dumps[2][2];
    QJsonObject reports[2];
    for (int run = 0; run < 2; ++run) {
        DemoCopy demo;
        ASSERT_TRUE(demo.ok);
        // Two hours of the morning: trains arrive late and leave, and the
        // field objects wear with every movement.
        reports[run] = orv::test::runAutomated(demo, "2026-01-05 06:00", 2 * 3600, 1);
        ASSERT_FALSE(reports[run].isEmpty());
        for (int f = 0; f < 2; ++f) dumps[run][f] = dump(demo.dir.filePath(QLatin1String(files[f])));
    }

    // The runs did draw: some train has a cause of delay and some object
    // is worn, so equal files are not equal for want of anything to compare.
    const TableDump& trains = dumps[0][1].value(QStringLiteral("generalita_treni"));
    const int cause = trains.columns.indexOf(QStringLiteral("Causa_ritardo"));
    ASSERT_GE(cause, 0);
    bool someCause = false;
    for (const QStringList& r : trains.rows) someCause = someCause || (!r[cause].isEmpty() && r[cause] != "NULL");
    EXPECT_TRUE(someCause) << "no train of the two hours was given a cause of delay";
    const TableDump& enti = dumps[0][0].value(QStringLiteral("enti"));
    const int wear = enti.columns.indexOf(QStringLiteral("Stato_manutenzione"));
    ASSERT_GE(wear, 0);
    bool someWorn = false;
    for (const QStringList& r : enti.rows) someWorn = someWorn || r[wear].toDouble() < 1;
    EXPECT_TRUE(someWorn) << "no field object wore in two hours";

    for (int f = 0; f < 2; ++f)
        EXPECT_EQ(differences(dumps[0][f], dumps[1][f]).join(QLatin1Char('\n')).toStdString(), "") << files[f];

    // The reports, part by part, so that a difference names its part.
    QJsonObject a = reports[0], b = reports[1];
    a.remove(QStringLiteral("timing"));
    b.remove(QStringLiteral("timing"));
    EXPECT_EQ(a.keys(), b.keys());
    for (const QString& key : a.keys()) {
        const QJsonValue x = a.value(key), y = b.value(key);
        if (x == y) continue;
        ADD_FAILURE() << "the reports differ in \"" << key.toStdString() << "\":\n"
                      << QJsonDocument(QJsonObject{{key, x}}).toJson().toStdString() << "against\n"
                      << QJsonDocument(QJsonObject{{key, y}}).toJson().toStdString();
    }
}
