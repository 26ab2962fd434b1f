// Disturbances in the running program: tmrEventiRari ticks on the open
// station, a breakdown takes its menu away in the main window saying why,
// and closing the station gives back what a disturbance in progress took.
#include <gtest/gtest.h>

#include <QAction>

#include "common/Stati.h"
#include "interlocking/DeskSupply.h"
#include "disturbances/EventiRari.h"
#include "operator/Telephone.h"
#include "session/frmPrincipale.h"
#include "station/StationWindows.h"
#include "support/SessionRig.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"

using namespace orv;
using namespace orv::test;

namespace {

// The main window stays off screen here.
struct QuietRig : orv::test::SessionRig {
    QuietRig() : orv::test::SessionRig(false) {}
    EventiRari* ev() { return station.simulation().eventiRari(); }
};

TEST(DisturbanceWindow, TheTimerTicksOnTheOpenStation) {
    QuietRig r;
    ASSERT_TRUE(r.ev());
    SimTimer* t = r.prog.tmrEventiRari();
    ASSERT_TRUE(t->enabled());
    t->tag = QStringLiteral("3 5 ");
    r.timers.advance(50000);
    EXPECT_EQ(t->tag, QStringLiteral("3 4 "));
}

TEST(DisturbanceWindow, BreakdownsTakeTheirMenuAwayAndTheStationClosingGivesItBack) {
    QuietRig r;
    ASSERT_TRUE(r.ev()->launch(EventiRari::kDati));
    QAction* si = r.win.action(QStringLiteral("mnuSI"));
    ASSERT_TRUE(si);
    EXPECT_FALSE(si->isEnabled());
    EXPECT_EQ(si->toolTip(), EventiRari::kMotivoSI);
    EXPECT_EQ(si->statusTip(), EventiRari::kMotivoSI);
    EXPECT_EQ(r.prog.panel(2).text,
              QStringLiteral("Connessione telefonica dati temporaneamente non disponibile causa guasto."));

    // The telephone breaks down: calls wait and come once it works again.
    ASSERT_TRUE(r.ev()->launch(EventiRari::kTelefono));
    EXPECT_TRUE(si->isEnabled());
    EXPECT_FALSE(r.win.action(QStringLiteral("mnuTelefono"))->isEnabled());
    Telephone* phone = r.station.telephone();
    ASSERT_TRUE(phone);
    phone->RiceviComunicazione(QStringLiteral("CS Valderio"), QStringLiteral("Prova"), QStringLiteral("Informazione"));
    EXPECT_FALSE(phone->current().has_value());
    ASSERT_TRUE(r.ev()->launch(EventiRari::k48V));  // ends the telephone breakdown
    ASSERT_TRUE(phone->current().has_value());
    EXPECT_EQ(phone->current()->Testo, QStringLiteral("Prova"));

    // The 48 V supply fails through the desk; the station closes before it comes back.
    Stati* s = r.station.simulation().stati();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Mancanza48V);
    EXPECT_EQ(r.prog.panel(2).text, DeskSupply::kAllarme48V);
    ASSERT_TRUE(r.ev()->launch(EventiRari::kDati));  // the supply comes back, the data link goes
    EXPECT_FALSE(s->Mancanza48V);
    r.prog.closeStation();
    EXPECT_TRUE(r.prog.menus().enabled(QStringLiteral("mnuSI")));
    EXPECT_TRUE(r.prog.menus().item(QStringLiteral("mnuSI")).disabledReason.isEmpty());
    EXPECT_TRUE(r.prog.menus().enabled(QStringLiteral("mnuTelefono")));
    EXPECT_EQ(r.prog.tmrEventiRari()->tag, QStringLiteral("0 1"));
    EXPECT_FALSE(r.prog.tmrEventiRari()->enabled());
}

}  // namespace
