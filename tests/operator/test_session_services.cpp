// The library objects an open station makes draw from the session's one
// generator and share the run's lists of seen trains; two programs in one
// process keep separate lists, and reopening a station keeps them.
#include <gtest/gtest.h>

#include "support/SessionRig.h"
#include "common/Stati.h"
#include "corvel/SeenLists.h"
#include "corvel/cmdl1.h"
#include "operator/Telephone.h"

using namespace orv;
using orv::test::SessionRig;
using Event = corvel::SeenLists::Event;

namespace {

// Every library object of the open station that can be reached from outside.
std::vector<std::pair<const char*, corvel::cmdl1*>> libraries(SessionRig& r) {
    return {
        {"main program", &r.prog.library()},
        {"panel", r.station.panelLibrary()},
        {"desk", r.station.deskLibrary()},
        {"state tables", r.station.stati() ? r.station.stati()->servizi.get() : nullptr},
        {"telephone", r.station.telephone() ? r.station.telephone()->context().lib : nullptr},
    };
}

}  // namespace

TEST(SessionServices, EveryLibraryObjectOfTheStationUsesTheSessionsGeneratorAndLists) {
    SessionRig r(false);
    for (const auto& [name, lib] : libraries(r)) {
        ASSERT_TRUE(lib) << name;
        EXPECT_EQ(&lib->random(), &r.prog.random()) << name;
        EXPECT_EQ(&lib->seenLists(), &r.prog.seenLists()) << name;
    }
}

TEST(SessionServices, TwoProgramsKeepTheirOwnSeenTrainsAndAReopeningKeepsThem) {
    SessionRig a(false), b(false);
    a.station.panelLibrary()->RegistraEvento(QStringLiteral("Arrivo"), 2101, a.prog.OraSimulazione,
                                             a.prog.NomeStazione);
    b.station.deskLibrary()->RegistraEvento(QStringLiteral("Partenza"), 2102, b.prog.OraSimulazione,
                                            b.prog.NomeStazione);
    EXPECT_TRUE(a.station.deskLibrary()->seenLists().contains(Event::Arrival, 2101));
    EXPECT_TRUE(a.prog.library().seenLists().contains(Event::Arrival, 2101));
    EXPECT_FALSE(b.prog.seenLists().contains(Event::Arrival, 2101));
    EXPECT_TRUE(b.station.panelLibrary()->seenLists().contains(Event::Departure, 2102));
    EXPECT_FALSE(a.prog.seenLists().contains(Event::Departure, 2102));

    // Closed and opened again in the same run of the program: the new
    // station's objects still know what was seen.
    a.prog.closeStation();
    EXPECT_FALSE(a.station.panelLibrary());
    a.prog.openStationFile(a.demo.station);
    a.prog.setSimulationStart(25200, true);
    a.prog.startSession(1, 2);
    ASSERT_TRUE(a.station.panelLibrary());
    EXPECT_TRUE(a.station.panelLibrary()->seenLists().contains(Event::Arrival, 2101));
    EXPECT_EQ(a.prog.seenLists().text(Event::Arrival), QStringLiteral(" 2101"));
}
