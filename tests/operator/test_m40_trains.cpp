// The written order on a train of the demo station that stands at signal 9
// at danger, with the field running: the pass rule lets it go past the
// signal at 30 km/h, the hold rule keeps it where it is.

#include <gtest/gtest.h>

#include "operator/M40.h"
#include "trains/TrainRig.h"

namespace orv::test {
namespace {

// Builds an order of the given kind for train 2103 over the rig's station, library and timer host,
// and appends every text passed to MostraAvviso to the caller's list. The order keeps raw pointers
// into the rig, so the rig must outlive it.
std::unique_ptr<M40> orderFor(TrainRig& r, M40Kind kind, QStringList* notices) {
    M40Context c;
    c.station = &r.station;
    // The aliasing constructor with an empty owner makes a shared_ptr that points at r.lib but
    // never deletes it, since no control block owns the object.
    c.lib = std::shared_ptr<corvel::cmdl1>(std::shared_ptr<void>(), &r.lib);
    c.timers = &r.host;
    c.MostraAvviso = [notices](const QString& t) { *notices << t; };
    auto o = std::make_unique<M40>(kind, std::move(c));
    o->treno = QStringLiteral("2103");
    return o;
}

// Row 4 of the DM boxes is checked, with blank 1 set to "9" and blank 2 set to "Roccaverde".
// Delivery is then awaited for up to 200000 of virtual time, in steps of 250.
TEST(M40OnTheField, PassOrderTakesTheTrainPastTheSignalAtDangerAt30) {
    TrainRig r;
    r.place(2103, QStringLiteral("15 2|200"), QStringLiteral("10 600 9"), true, 0);
    QStringList notices;
    auto o = orderFor(r, M40Kind::DLdbBA, &notices);
    o->prescrizioniDM[4] = true;
    o->setParametro(1, 4, QStringLiteral("9"));
    o->setParametro(2, 4, QStringLiteral("Roccaverde"));
    ASSERT_EQ(o->FirmaEConsegna(), M40::Firma::Avviata);
    ASSERT_TRUE(r.host.advanceUntil(
        200000, [&] { return o->consegnato(); }, 250));
    // Exactly one notice shows that delivery was announced once and only for train 2103.
    EXPECT_EQ(notices, QStringList{"Modulo M40 consegnato al PdM e PdB del treno 2103"});
    EXPECT_EQ(r.s.AspettoSgn[9], QStringLiteral("R"));  // the signal stays at danger

    // If the head of the chain never reaches "20", the failure message prints Posizione2 and Stato
    // to show where the train stopped.
    ASSERT_TRUE(r.host.advanceUntil(
        60000, [&] { return r.chain(2103).first() == QLatin1String("20"); }, 250))
        << r.field(2103, "Posizione2").toStdString() << " " << r.field(2103, "Stato").toStdString();
    // A cap of 30 together with a speed above zero and not above 30 shows that the train is moving
    // under the order's limit, not just allowed to.
    EXPECT_EQ(r.field(2103, "Velocita_max").toInt(), 30);
    EXPECT_LE(r.field(2103, "Velocita").toInt(), 30);
    EXPECT_GT(r.field(2103, "Velocita").toInt(), 0);
}

// The same hold order is run for both kinds, each on a fresh rig with row 10 checked. The expected
// Stato differs by kind. After 120000 more of virtual time it must still be the same, with the
// position unchanged and the speed at zero.
TEST(M40OnTheField, HoldOrderKeepsTheTrainAtItsSignal) {
    for (M40Kind kind : {M40Kind::DLdbBA, M40Kind::DLBANBA}) {
        TrainRig r;
        r.place(2103, QStringLiteral("15 2|200"), QStringLiteral("10 600 9"), true, 0);
        QStringList notices;
        auto o = orderFor(r, kind, &notices);
        o->prescrizioniDM[10] = true;
        ASSERT_EQ(o->FirmaEConsegna(), M40::Firma::Avviata);
        ASSERT_TRUE(r.host.advanceUntil(
            200000, [&] { return o->consegnato(); }, 250));
        const QString held = kind == M40Kind::DLBANBA ? QStringLiteral("13 9") : QStringLiteral("12 9");
        EXPECT_EQ(r.field(2103, "Stato"), held);
        r.host.advance(120000);
        EXPECT_EQ(r.field(2103, "Stato"), held);
        EXPECT_EQ(r.field(2103, "Posizione2"), QStringLiteral("15 2|200"));
        EXPECT_EQ(r.field(2103, "Velocita").toInt(), 0);
    }
}

}  // namespace
}  // namespace orv::test
