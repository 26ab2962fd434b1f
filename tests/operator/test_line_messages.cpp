// What the line tells the DM on the telephone, in the session the program
// itself builds (station, windows, field and telephone wired together).
#include <gtest/gtest.h>

#include "common/Stati.h"
#include "interlocking/Banalizzazione.h"
#include "operator/Telephone.h"
#include "support/SessionRig.h"

using namespace orv;
using namespace orv::test;

namespace {

struct QuietRig : orv::test::SessionRig {
    QuietRig() : orv::test::SessionRig(false) {}
    StationSimulation& sim() { return station.simulation(); }
};

bool heard(const Telephone& t, const PhoneMessage& m) {
    for (const PhoneMessage& r : t.received())
        if (r == m) return true;
    return false;
}

}  // namespace

// The DM asks to take the right-hand track towards Castelmarzo out of
// service while a train is on it: the central controller's refusal comes on
// the telephone, and the track stays in service.
TEST(LineMessages, TheRefusalToTakeABusyTrackOutOfServiceComesOnTheTelephone) {
    QuietRig r;
    Banalizzazione* devices = r.sim().lineDevices();
    Telephone* phone = r.sim().telephone();
    Stati* s = r.sim().stati();
    ASSERT_TRUE(devices && phone && s);
    ASSERT_EQ(s->StatoTbfs[2], QStringLiteral("01dx"));
    r.prog.lineConnection->exec(
        QStringLiteral("UPDATE linea SET \"12_occupazione\" = 'AC' WHERE Estremo1 = "
                       "'Castelmarzo' AND Estremo2 = 'Roccaverde'"));
    devices->mouseUp(2, Banalizzazione::Dispositivo::TBfs, 1);
    ASSERT_EQ(s->StatoTbfs[2], QStringLiteral("01C"));
    devices->mouseDown(2, Banalizzazione::Dispositivo::CsRcLfs, 2);
    devices->mouseUp(2, Banalizzazione::Dispositivo::CsRcLfs, 2);
    ASSERT_TRUE(s->RichiestaFuoriServizio[2]);

    const PhoneMessage refusal{QStringLiteral("Dirigente Centrale"),
                               QStringLiteral("Impossibile mettere fuori servizio il binario richiesto; al momento il "
                                              "binario non è sgombro."),
                               QStringLiteral("Informazione")};
    ASSERT_TRUE(r.timers.advanceUntil(
        90000, [&] { return !s->RichiestaFuoriServizio[2]; }, 500));
    EXPECT_TRUE(heard(*phone, refusal));
    EXPECT_TRUE(r.prog.panel(3).enabled) << "the TEL panel shows the call";
    EXPECT_TRUE(s->BinarioInServizio[2]);
    EXPECT_FALSE(s->BinarioFuoriServizio[2]);
}
