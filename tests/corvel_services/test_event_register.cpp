/*
 * Drives RegistraEvento on train 130, which has five stops. Each case checks the times then held
 * in circolazione and the seen lists of arrivals and departures. Each case builds a fresh fixture,
 * so its rows start from kTrain130 and its lists start empty. A last test checks that Registra
 * writes one log line per value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <stdexcept>

#include "ServicesFixture.h"
#include "corvel/SeenLists.h"

using namespace orv::test;

namespace {

// Train 130 stops here at 10:00-10:02, then at Cava, passes Dosso and ends
// at Fine.
const QString kTrain130 = QStringLiteral(
    "INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, Effettivo_arrivo, Effettiva_partenza, "
    "Secondi_fermata, Binario) VALUES"
    " (130, 'Monte Alto', NULL, 35000, NULL, 35000, 0, '1'),"
    " (130, 'Borgo Tino', 36000, 36120, 36000, 36120, 120, '1'),"
    " (130, 'Cava', 37000, 37060, 37000, 37060, 60, '1'),"
    " (130, 'Dosso', 38000, 38000, 38000, 38000, 0, '1'),"
    " (130, 'Fine', 39000, NULL, 39000, NULL, 0, '1');");

// Renders train 130's run as arrival/departure pairs, with "-" for a missing time. The origin
// comes first because its null planned arrival sorts as 0, then the stops follow by planned
// arrival. The untouched run reads "-/35000 36000/36120 37000/37060 38000/38000 39000/-".
QString run130(const corvel::cmdl1& lib) {
    const auto rs = lib.DLLCN2().query(
        QStringLiteral("SELECT Effettivo_arrivo, Effettiva_partenza FROM circolazione WHERE Numero = 130 "
                       "ORDER BY CASE WHEN Orario_arrivo IS NULL THEN 0 ELSE 1 END, Orario_arrivo"));
    QStringList parts;
    for (int r = 0; r < rs.rowCount(); ++r)
        parts << (rs.at(r, 0).isNull() ? QStringLiteral("-") : rs.text(r, 0)) + QLatin1Char('/') +
                     (rs.at(r, 1).isNull() ? QStringLiteral("-") : rs.text(r, 1));
    return parts.join(QLatin1Char(' '));
}

}  // namespace

TEST(EventRegister, TheActualTimeIsWrittenAndTheDifferenceCarriedOn) {
    struct Case {
        const char* event;
        const char* station;
        int at;
        const char* want;
        const char* arrivals;
        const char* departures;
    };
    // In the first case the arrival at 36120 is 120 s later than the planned 36000. The departure
    // becomes 36120 + 120 s dwell = 36240, and Cava, Dosso and Fine each move by 120. A departure
    // at 36210 is 90 s late on 36120, one at 36090 is 30 s early, and neither changes the arrival.
    const Case cases[] = {
        // 120 s late: the dwell is kept after the actual arrival; later stops (and the
        // arrival at the destination) move by 120 s.
        {"Arrivo", "Borgo Tino", 36120, "-/35000 36120/36240 37120/37180 38120/38120 39120/-", " 130", ""},
        {"Partenza", "Borgo Tino", 36210, "-/35000 36000/36210 37090/37150 38090/38090 39090/-", "", " 130"},
        {"Partenza", "Borgo Tino", 36090, "-/35000 36000/36090 36970/37030 37970/37970 38970/-", "", " 130"},
        // Over nine hours late: written here, not carried on.
        {"Arrivo", "Borgo Tino", 76000, "-/35000 76000/76120 37000/37060 38000/38000 39000/-", " 130", ""},
        // No row at that station: nothing moves, the train is still seen.
        {"Arrivo", "Nowhere", 36120, "-/35000 36000/36120 37000/37060 38000/38000 39000/-", " 130", ""},
        {"Sosta", "Borgo Tino", 36120, "-/35000 36000/36120 37000/37060 38000/38000 39000/-", "", ""},
    };
    for (const Case& c : cases) {
        ServicesFixture f(kTrain130);  // its object's seen lists start empty
        f.lib->RegistraEvento(QString::fromLatin1(c.event), 130, c.at, QString::fromLatin1(c.station));
        EXPECT_EQ(run130(*f.lib), QString::fromLatin1(c.want)) << c.event << " " << c.at;
        EXPECT_EQ(f.lib->seenLists().text(corvel::SeenLists::Event::Arrival), QString::fromLatin1(c.arrivals));
        EXPECT_EQ(f.lib->seenLists().text(corvel::SeenLists::Event::Departure), QString::fromLatin1(c.departures));
    }
}

TEST(EventRegister, ArrivalThenDepartureKeepEachActualTime) {
    ServicesFixture f(kTrain130);
    f.lib->RegistraEvento(QStringLiteral("Arrivo"), 130, 36060, QStringLiteral("Borgo Tino"));
    // The departure's lateness, 80 s on 36120, sets the later stops. Cava becomes 37080, not 37000
    // plus 60 plus 80.
    f.lib->RegistraEvento(QStringLiteral("Partenza"), 130, 36200, QStringLiteral("Borgo Tino"));
    // 60 s late in, then 20 s more lost at the platform.
    EXPECT_EQ(run130(*f.lib), QStringLiteral("-/35000 36060/36200 37080/37140 38080/38080 39080/-"));
}

TEST(EventRegister, TheLogGetsOneLinePerValue) {
    ServicesFixture f;
    // Registra appends to log_InizializzaOrario.txt under App_path. A bool is written as "True"
    // and a null QVariant as an empty line.
    f.lib->Registra(5);
    f.lib->Registra(QStringLiteral("Inizio"));
    f.lib->Registra(true);
    f.lib->Registra(2.5);
    f.lib->Registra(QVariant());
    EXPECT_EQ(readText(QDir(f.lib->App_path).filePath(QStringLiteral("log_InizializzaOrario.txt"))),
              QStringLiteral("5\nInizio\nTrue\n2.5\n\n"));
    f.lib->VisMovimento();

    // With an App_path whose directories do not exist, Registra throws std::runtime_error.
    f.lib->App_path = f.files.dir.filePath(QStringLiteral("manca/del/tutto"));
    EXPECT_THROW(f.lib->Registra(1), std::runtime_error);
}
