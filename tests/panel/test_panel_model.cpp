// The panel model from enti, the paddle order, and the picture store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "db/Database.h"
#include "panel/PanelCommands.h"
#include "session/TrafficCommands.h"
#include "panel/PanelModel.h"
#include "pictures/PictureStore.h"
#include "support/Fixtures.h"

using namespace orv;

// Objects are looked up by enti ID and labels by Numero: with rows 3 and 4 deleted, ID 3 finds
// nothing while 2 and 5 still do, and the label renumbered to ID 40, Numero 7 is found under 7,
// keeping its text and point size.
TEST(PanelModel, ObjectsByIdLabelsByNumberTooltipsOnSignals) {
    test::FixtureStation f;
    test::buildTiny(f, QStringLiteral("DELETE FROM enti WHERE ID IN (3, 4);\n"
                                      "UPDATE enti SET ID = 40, Numero = 7 WHERE Tipo_ente = 'etichetta';\n"));
    QString error;
    // load returns an empty result on failure and puts the reason in error, which the assertion
    // prints.
    const auto m = PanelModel::load(db::Connection::open(f.station), &error);
    ASSERT_TRUE(m) << error.toStdString();
    EXPECT_NE(m->object(2), nullptr);
    EXPECT_EQ(m->object(3), nullptr);
    EXPECT_NE(m->object(5), nullptr);
    // Only signals get a tooltip: ID 9 gets its signal name and is marked front, while object 1's
    // tooltip stays empty.
    EXPECT_EQ(m->object(9)->tooltip, QStringLiteral("Segnale 3"));
    EXPECT_TRUE(m->object(9)->front);
    EXPECT_TRUE(m->object(1)->tooltip.isEmpty());
    ASSERT_EQ(m->labels().count(7), 1u);
    EXPECT_EQ(m->labels().at(7).text, QStringLiteral("Borgo Tino"));
    EXPECT_EQ(m->labels().at(7).pointSize, 10.0);
    EXPECT_EQ(m->object(2)->width, 64.0);
    EXPECT_EQ(m->backgroundColour(), 1052688);
}

// Posizione holds two numbers joined by '|', in the y|x order that the label drag in the windows
// tests stores. Spaces and decimals pass. Another separator, an empty string, letters, nan, inf
// and 1e300 each make the load fail, with a message naming ID 5.
TEST(PanelModel, UnreadablePositionIsOneClearMessage) {
    struct Case {
        const char* position;
        bool ok;
    };
    const Case cases[] = {{"96|16", true}, {" 96.5 | 16 ", true}, {"96;16", false},  {"", false},
                          {"a|b", false},  {"nan|16", false},     {"96|inf", false}, {"1e300|16", false}};
    for (const Case& c : cases) {
        test::FixtureStation f;
        test::buildTiny(
            f, QStringLiteral("UPDATE enti SET Posizione = '%1' WHERE ID = 5;\n").arg(QLatin1String(c.position)));
        QString error;
        const auto m = PanelModel::load(db::Connection::open(f.station), &error);
        EXPECT_EQ(m.has_value(), c.ok) << c.position;
        if (!c.ok) {
            EXPECT_TRUE(error.contains(QStringLiteral("ID 5"))) << error.toStdString();
        }
    }
}

TEST(PanelModel, IdsAndNumbersBeyondTheIndexAreRefusedWithTheirValue) {
    // The model keeps one index slot per ID: an ID of 2^31 - 1 must be
    // refused, not overflow or take gigabytes.
    struct Case {
        const char* change;
        const char* says;  // nullptr: loads
    };
    // 99999 is the highest ID that loads, and 100000 or more is refused with the value quoted. A
    // Numero of 4294967297, beyond any 32-bit integer, is refused with both the number and the
    // row's ID quoted.
    const Case cases[] = {
        {"UPDATE enti SET ID = 99999 WHERE ID = 5", nullptr},
        {"UPDATE enti SET ID = 2147483647 WHERE ID = 5", "ID non valido (2147483647; gli ID vanno da 1 a 99999)"},
        {"UPDATE enti SET ID = 300000000 WHERE ID = 5", "ID non valido (300000000;"},
        {"UPDATE enti SET ID = 100000 WHERE ID = 5", "ID non valido (100000;"},
        {"UPDATE enti SET Numero = 4294967297 WHERE ID = 5", "il numero 4294967297 dell'ID 5 è fuori dai limiti"},
    };
    for (const Case& c : cases) {
        test::FixtureStation f;
        test::buildTiny(f, QLatin1String(c.change) + QStringLiteral(";\n"));
        QString error;
        const auto m = PanelModel::load(db::Connection::open(f.station), &error);
        // A null says means the change must load; otherwise says is a substring that the error
        // must contain.
        EXPECT_EQ(m.has_value(), c.says == nullptr) << c.change;
        if (c.says) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        } else if (m) {
            EXPECT_EQ(m->maxId(), 99999) << c.change;
        }
    }
}

// ordinePalettaEnte returns how many trains it released. ID 9 is a signal and gives 0. Circuit 4
// gives 1, because only 2101 waits there in state '12 4'; 2102 also stands on 4, but in another
// state, and stays.
TEST(PanelCommands, PaddleReleasesOnlyTrainsWaitingForTheHandSignalOnThatTrackCircuit) {
    // 2103 waits on track circuit 14 (which holds a "4" but is not 4), 2104
    // on 4 at another station: neither leaves.
    test::FixtureStation f;
    test::buildTiny(
        f, {},
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Posizione2 = '4 100|20', "
                       "Stato = '12 4' WHERE Numero = 2101;\n"
                       "UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Posizione2 = '4 10|20', "
                       "Stato = '20 60 4' WHERE Numero = 2102;\n"
                       "INSERT INTO generalita_treni (Numero, Posizione1, Posizione2, Stato) VALUES "
                       "(2103, 'PdS|Borgo Tino', '14 100', '12 4'), (2104, 'PdS|Altrove', '4 100', '12 4');\n"));
    auto st = db::Connection::open(f.station), ln = db::Connection::open(f.line);
    const QString here = QStringLiteral("Borgo Tino");
    EXPECT_EQ(ordinePalettaEnte(st, ln, here, 9, 60), 0);  // a signal: nothing
    EXPECT_EQ(ordinePalettaEnte(st, ln, here, 4, 60), 1);  // track circuit 4
    const auto rs =
        ln->query(QStringLiteral("SELECT Stato, Velocita, Velocita_max FROM generalita_treni ORDER BY Numero"));
    // The released train's state becomes '0 PASS' and its speed 30; the other three rows keep the
    // state they were given.
    EXPECT_EQ(rs.text(0, 0), QStringLiteral("0 PASS"));
    EXPECT_EQ(rs.integer(0, 1), 30);
    EXPECT_EQ(rs.text(1, 0), QStringLiteral("20 60 4"));
    EXPECT_EQ(rs.text(2, 0), QStringLiteral("12 4"));
    EXPECT_EQ(rs.text(3, 0), QStringLiteral("12 4"));
}

// Names that differ from the file on disk in letter case, or that use backslashes, still find it.
// Reads are cached per name as asked, and a missing file gives a placeholder that is reported
// once.
TEST(PictureStore, CaseBackslashesMissingPlaceholderReportedOnce) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("ImmaginiQL"));
    QImage red(8, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // If GIF cannot be written, PNG data goes under the same .gif name, and the store must read it
    // either way.
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("ImmaginiQL/IGBFdx.gif")), "GIF") ||
                red.save(dir.filePath(QStringLiteral("ImmaginiQL/IGBFdx.gif")), "PNG"));
    PictureStore store;
    QStringList missing;
    store.setMissingHandler([&](const QString& p) { missing << p; });

    const QString asked = dir.path() + QStringLiteral("\\immaginiql\\IGBfdx.gif");
    const QImage a = store.image(asked);
    EXPECT_EQ(a.size(), QSize(8, 4));
    store.image(dir.path() + QStringLiteral("/ImmaginiQL/IGBFDX.gif"));
    EXPECT_EQ(store.filesRead(), 2);  // two names asked, each read once
    store.image(asked);
    EXPECT_EQ(store.filesRead(), 2);

    // A missing file yields a magenta image of the size asked for; the second request, made
    // without a size, reports nothing new, so missing keeps one entry.
    const QImage hole = store.image(dir.path() + QStringLiteral("/ImmaginiQL/cdbX.gif"), QSize(32, 16));
    store.image(dir.path() + QStringLiteral("/ImmaginiQL/cdbX.gif"));
    EXPECT_EQ(hole.size(), QSize(32, 16));
    EXPECT_EQ(QColor(hole.pixel(0, 0)), QColor(255, 0, 255));
    EXPECT_EQ(missing.size(), 1);
}

// cdbPiuVicino gives the circuit under the point, else the nearest one within reach, else 0; a
// point on an edge counts even with reach 0. Bar 3 spans y 96 to 112 and bar 4 starts at 128, so y
// 115 is 3 and 13 away from them, y 125 is 13 and 3 away, and y 116.5 is 4.5 from the nearer bar,
// beyond reach 4. Square 29 ends at (144, 248): (146, 250) is √8 ≈ 2.83 from that corner and (147,
// 251) is √18 ≈ 4.24.
TEST(PanelCommands, APaddleClickMeansTheTrackCircuitUnderItOrTheNearestWithinReach) {
    // Two parallel track bars 16 units apart and a crossover's square.
    const std::vector<std::pair<int, QRectF>> circuits = {
        {3, QRectF(144, 96, 128, 16)}, {4, QRectF(144, 128, 128, 16)}, {29, QRectF(80, 200, 64, 48)}};
    struct Case {
        const char* what;
        QPointF p;
        double reach;
        int id;
    };
    const Case cases[] = {
        {"on a bar", {200, 100}, 4, 3},
        {"on its edge", {144, 112}, 0, 3},
        {"3 below the upper bar, nearer to it", {200, 115}, 4, 3},
        {"3 above the lower bar, nearer to it", {200, 125}, 4, 4},
        {"just out of reach", {200, 116.5}, 4, 0},
        {"off a corner, diagonally within reach", {146, 250}, 4, 29},
        {"off a corner, diagonally out of reach", {147, 251}, 4, 0},
        {"far from all", {400, 400}, 6, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cdbPiuVicino(circuits, c.p, c.reach), c.id) << c.what;
    EXPECT_EQ(cdbPiuVicino({}, {0, 0}, 100), 0);
}
