#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "corvel/SeenLists.h"

#include <memory>

using namespace orv::test;

namespace {

class TrainQueries : public ::testing::Test {};

// Times of the fixture are seconds of the first day of 1970.
constexpr int hm(int h, int m) { return h * 3600 + m * 60; }

}  // namespace

TEST_F(TrainQueries, WhereATrainIsAtAGivenTime) {
    ServicesFixture f;
    struct Case {
        const char* train;
        int at;
        const char* want;
    };
    const Case cases[] = {
        {"101", hm(6, 0), "Monte Alto|Borgo Tino"},  // not left yet: from its origin towards the next station
        {"101", hm(6, 45), "Monte Alto|Borgo Tino"},
        {"101", hm(7, 0), "Borgo Tino|Piana"},
        {"101", hm(7, 10), "Borgo Tino|Piana"},
        {"101", hm(8, 0), "Piana|Piana"},   // arrived, nothing later due
        {"109", hm(9, 30), "Borgo Tino|"},  // a run of one row
        {"999", hm(9, 30), "|"},            // no such train
        {"10x", hm(9, 30), "|"},            // typed text that is not a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.lib->RicavaPosizioneTreno(QString::fromLatin1(c.train), c.at), QString::fromLatin1(c.want))
            << c.train << " at " << c.at;
}

TEST_F(TrainQueries, OriginDestinationAndFollowingStops) {
    ServicesFixture f(QStringLiteral(
        "INSERT INTO circolazione (Numero, Stazione, Orario_arrivo, Orario_partenza, Binario) VALUES"
        " (120, 'Borgo Tino', NULL, 1000, '1'), (120, 'Cava', 2000, 2060, '1'), (120, 'Dosso', 3000, 3000, '1'),"
        " (120, 'Erbe', 4000, 4120, '1'), (120, 'Fine', 5000, NULL, '1');"));
    f.lib->Nome_PdS = QStringLiteral("borgo tino");  // names compare without regard to case
    struct Case {
        const char* train;
        const char* corsa;
        const char* fermate;
    };
    const Case cases[] = {
        {"101", "Monte Alto - Piana", "."},
        {"120", "Borgo Tino - Fine", "Cava,Erbe,."},  // the passing station and the destination are not stops
        {"109", nullptr, "."},                        // only one end known: an error, not "Borgo Tino - "
        {"106", "Monte Alto - Piana", nullptr},       // never runs through here: an error, not "."
        {"999", "", nullptr},
    };
    for (const Case& c : cases) {
        const std::int32_t n = QString::fromLatin1(c.train).toInt();
        if (c.corsa) EXPECT_EQ(f.lib->CorsaTreno(n), QString::fromLatin1(c.corsa)) << c.train;
        else EXPECT_THROW(f.lib->CorsaTreno(n), orv::db::DbError) << c.train;
        if (c.fermate)
            EXPECT_EQ(f.lib->FermateSuccessive(n, QStringLiteral("Piana")), QString::fromLatin1(c.fermate)) << c.train;
        else EXPECT_THROW(f.lib->FermateSuccessive(n, QStringLiteral("Piana")), orv::db::DbError) << c.train;
    }
    EXPECT_EQ(f.lib->CorsaTreno(QStringLiteral("centouno")), QString());
}

TEST_F(TrainQueries, NextArrivalFromANeighbour) {
    ServicesFixture f;
    struct Case {
        const char* from;
        int at;
        int previous;
        const char* want;
    };
    const Case cases[] = {
        {"Monte Alto", hm(5, 30), 0, "5100|50101"},
        {"Monte Alto", hm(5, 30), 50101, "5280|101"},  // the train just handled is skipped
        {"Piana", hm(5, 30), 0, "10800|102"},
        {"Monte Alto", hm(10, 30), 0, "-37800|0"},  // nothing more today
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.lib->ProssimoArrivo(QStringLiteral("Borgo Tino"), QString::fromLatin1(c.from), c.at, c.previous),
                  QString::fromLatin1(c.want))
            << c.from << " " << c.at;
}

// The objects a session makes share one pair of lists: what one registers
// the others see. An object handed no lists keeps lists of its own, so two
// sessions (or a test and another) never see each other's trains.
TEST_F(TrainQueries, SeenListsAreSharedByTheObjectsHandedThemOnly) {
    ServicesFixture f;
    f.lib->StartTime = hm(7, 0);
    EXPECT_TRUE(f.lib->CercaListaTreni(101, QStringLiteral("Arrivo")));  // due here before the start
    EXPECT_FALSE(f.lib->CercaListaTreni(102, QStringLiteral("Arrivo")));
    EXPECT_THROW(f.lib->CercaListaTreni(101, QStringLiteral("Transito")), orv::db::DbError);  // no such list

    auto connected = [&f] {
        auto lib = std::make_unique<corvel::cmdl1>();
        lib->DB_stazione = f.files.station;
        lib->Connetti_DBstazione_DLL();
        lib->Imposta_proprieta_pds();
        lib->Connetti_DBlinea_DLL();
        return lib;
    };
    corvel::SeenLists session;
    f.lib->setSeenLists(&session);
    auto sameSession = connected();
    sameSession->setSeenLists(&session);
    auto alone = connected();  // handed nothing: the checker's or a test's object

    sameSession->RegistraEvento(QStringLiteral("Arrivo"), 102, hm(8, 31), QStringLiteral("Borgo Tino"));
    sameSession->RegistraEvento(QStringLiteral("Arrivo"), 102, hm(8, 31), QStringLiteral("Borgo Tino"));
    EXPECT_TRUE(f.lib->CercaListaTreni(102, QStringLiteral("Arrivo")));
    EXPECT_FALSE(f.lib->CercaListaTreni(102, QStringLiteral("Partenza")));
    EXPECT_EQ(session.text(corvel::SeenLists::Event::Arrival), QStringLiteral(" 102 102"));
    EXPECT_FALSE(alone->CercaListaTreni(102, QStringLiteral("Arrivo")));
    EXPECT_EQ(alone->seenLists().text(corvel::SeenLists::Event::Arrival), QString());

    alone->RegistraEvento(QStringLiteral("Partenza"), 103, hm(9, 0), QStringLiteral("Borgo Tino"));
    EXPECT_TRUE(alone->CercaListaTreni(103, QStringLiteral("Partenza")));
    EXPECT_FALSE(f.lib->CercaListaTreni(103, QStringLiteral("Partenza")));
    EXPECT_EQ(session.text(corvel::SeenLists::Event::Departure), QString());

    // Handed nothing again, the object goes back to its own (empty) lists.
    f.lib->setSeenLists(nullptr);
    EXPECT_FALSE(f.lib->CercaListaTreni(102, QStringLiteral("Arrivo")));
    EXPECT_TRUE(sameSession->CercaListaTreni(102, QStringLiteral("Arrivo")));
}

TEST_F(TrainQueries, RunningSentenceFollowsWhatTheStationHasSeen) {
    ServicesFixture f;
    const QString before = QStringLiteral(
        "Il treno R 101, partito da Monte Alto il giorno 1/01/1970, viaggia con 0 minuti di ritardo. "
        "Il treno è partito/transitato dalla stazione di Monte Alto alle ore 6:30.");
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(101, hm(7, 10)), before);

    // Seen arriving 150 s late: the sentence and the delay move on to here.
    f.lib->RegistraEvento(QStringLiteral("Arrivo"), 101, hm(6, 58) + 150, QStringLiteral("Borgo Tino"));
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(101, hm(7, 10)),
              QStringLiteral("Il treno R 101, partito da Monte Alto il giorno 1/01/1970, viaggia con 2 minuti di "
                             "ritardo. Il treno è arrivato nella stazione di Borgo Tino alle ore 7:00."));
    EXPECT_EQ(f.lib->RicavaRitardo(101, hm(7, 10)), QStringLiteral("+ 2"));
    // Standing here eight minutes past its departure (07:02): that late.
    f.lib->DLLCN2().exec(
        QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino' WHERE Numero = 101"));
    EXPECT_EQ(f.lib->RicavaRitardo(101, hm(7, 10)), QStringLiteral("+ 8"));

    // A train starting here is unknown until it has left.
    const QString none = corvel::cmdl1::noInformationText();
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(104, hm(7, 30)), none);
    EXPECT_EQ(f.lib->RicavaRitardo(104, hm(7, 30)), QStringLiteral("--"));
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(999, hm(7, 30)), none);
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(QStringLiteral("1O1"), hm(7, 30)), none);
    EXPECT_EQ(f.lib->RicavaInfoCircolazione(101, hm(5, 0)), none);  // nothing has happened yet
}
