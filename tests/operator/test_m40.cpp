// The written orders M 40: the trains offered, signing, the delivery bar
// and what the delivered order does to the train.

#include <gtest/gtest.h>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "operator/M40.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "util/Random.h"

namespace orv::test {
namespace {

// The station name the fixture uses, and the text that hold and pass blanks must name; the "typed
// loosely" case shows surrounding spaces and letter case are ignored.
const QString kStazione = QStringLiteral("Borgo Tino");

// Train 2101 stands at signal 5 of the tiny station ("10 60 5"); 2102 runs on the line.
struct OrderRig {
    FixtureStation f;
    db::ConnectionPtr ln;
    VirtualTimerHost timers;
    Random random{5};
    ManualWallClock clock;
    QStringList notices, warnings;
    // Seconds of the day, 8 × 3600 = 28800, i.e. 08:00; the station reads it through the lambda,
    // so a change to it is seen at once.
    std::int32_t now = 8 * 3600;
    StationContext station;

    // The given Stato is put into the fixture's SQL for train 2101 only; 2101 also gets Velocita 0
    // at Borgo Tino, which is what makes it an offered train.
    explicit OrderRig(const QString& stato = QStringLiteral("10 60 5")) {
        buildTiny(f, {},
                  QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'PdS|Borgo Tino', Velocita = 0, "
                                 "Stato = '%1' WHERE Numero = 2101;")
                      .arg(stato));
        ln = db::Connection::open(f.line);
        // The station has only the line connection and the random source; no station file or
        // tables are given.
        station = stationOver(kStazione, nullptr, ln, nullptr, &random, [this] { return now; });
    }
    // Each order gets its own library object and this rig's timers and clock; its notices and
    // warnings land in the rig's two lists, which the tests compare exactly.
    std::unique_ptr<M40> order(M40Kind kind) {
        M40Context c;
        c.station = &station;
        c.lib = std::make_shared<corvel::cmdl1>();
        c.timers = &timers;
        c.clock = &clock;
        c.MostraAvviso = [this](const QString& t) { notices << t; };
        c.avvisa = [this](const QString& t) { warnings << t; };
        return std::make_unique<M40>(kind, std::move(c));
    }
    QString stato(int n = 2101) const {
        return ln->scalar(QStringLiteral("SELECT Stato FROM generalita_treni WHERE Numero = ?"), {n}).toString();
    }
    // The column name is pasted into the SQL, so only plain column names may be passed.
    int velocita(const char* col) const {
        return ln->scalar(QStringLiteral("SELECT %1 FROM generalita_treni WHERE Numero = 2101").arg(col)).toInt();
    }
    // Signs and runs the delivery to its end.
    void deliver(M40& o) {
        // These are fatal assertions inside a void helper: a failure leaves the helper only, and
        // the caller's following checks still run.
        ASSERT_EQ(o.FirmaEConsegna(), M40::Firma::Avviata);
        // Ticks of 1000 up to 200000 give the bar far more ticks than it needs even at the
        // smallest step.
        ASSERT_TRUE(timers.advanceUntil(
            200000, [&] { return o.consegnato(); }, 1000));
    }
};

TEST(M40, OffersTheTrainsStandingInTheStation) {
    OrderRig r;
    auto o = r.order(M40Kind::DLdbBA);
    // Only 2101 is offered; 2102 is on the line, not standing in the station.
    EXPECT_EQ(o->treni(), QStringList{"2101"});
    EXPECT_TRUE(o->signingEnabled());
    EXPECT_EQ(o->caption(), QStringLiteral("M 40 D.L./d.b. (B.A.)"));
    EXPECT_EQ(o->treno, QStringLiteral("Numero Treno"));
    EXPECT_FALSE(o->inConsegna());
    // d/mm/yyyy of the simulated day
    const QDate d = corvel::cmdl1().UnMkTime(r.now).date();
    // Day unpadded, month padded to two digits: 5 March 2026 reads "5/03/2026".
    EXPECT_EQ(o->data(), QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.year()));

    // At speed 40 the train is no longer standing, so the new order offers nothing and cannot be
    // signed.
    r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Velocita = 40 WHERE Numero = 2101"));
    auto none = r.order(M40Kind::DLBANBA);
    EXPECT_TRUE(none->treni().isEmpty());
    EXPECT_FALSE(none->signingEnabled());
}

TEST(M40, FormsHaveTheirRowsAndBlanks) {
    const M40Form& ban = M40Form::of(M40Kind::DLBANBA);
    const M40Form& dbba = M40Form::of(M40Kind::DLdbBA);
    const M40Form& tel = M40Form::of(M40Kind::DLdbBmBcaBTel);
    EXPECT_EQ(ban.rows, 20);
    EXPECT_EQ(dbba.rows, 22);
    EXPECT_EQ(tel.rows, 22);
    EXPECT_TRUE(ban.hasBlank(3, 5));
    EXPECT_FALSE(ban.hasBlank(3, 15));
    EXPECT_TRUE(dbba.hasBlank(3, 15));
    EXPECT_TRUE(tel.hasBlank(1, 14));
    EXPECT_FALSE(dbba.hasBlank(1, 14));
    // the blanks the delivery reads exist on every form
    for (const M40Form* f : {&ban, &dbba, &tel})
        for (auto [w, row] : {std::pair{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}})
            EXPECT_TRUE(f->hasBlank(w, row)) << f->window.toStdString() << " " << w << "/" << row;
    // The trailing space separates the signal number that a hold appends: "13 " with signal 5
    // gives "13 5", and with no signal it stays "13 ".
    EXPECT_EQ(ban.holdCode, QStringLiteral("13 "));
    EXPECT_EQ(tel.holdCode, QStringLiteral("12 "));
}

TEST(M40, DeliveredOrderHoldsOrReleasesTheTrain) {
    struct Case {
        const char* name;
        M40Kind kind;
        const char* stato;
        std::vector<int> rows;
        std::vector<std::tuple<int, int, const char*>> blanks;
        const char* want;
        // A pass sets Velocita to 30; every other case leaves it at 0.
        int speed;  // Velocita after delivery
    };
    // The cases show that a pass needs the train's own signal and station with a state starting
    // "10", a hold on rows 1 to 3 needs the blanks to name this station, and a pass outranks a
    // hold given in the same order.
    const Case cases[] = {
        {"pass at signal 5", M40Kind::DLdbBA, "10 60 5", {4}, {{1, 4, "5"}, {2, 4, "Borgo Tino"}}, "0 PASS", 30},
        {"pass names another signal",
         M40Kind::DLdbBA,
         "10 60 5",
         {4},
         {{1, 4, "6"}, {2, 4, "Borgo Tino"}},
         "10 60 5",
         0},
        {"pass at another station", M40Kind::DLdbBA, "10 60 5", {4}, {{1, 4, "5"}, {2, 4, "Altrove"}}, "10 60 5", 0},
        {"pass only at a signal at danger",
         M40Kind::DLdbBA,
         "20 30 5",
         {4},
         {{1, 4, "5"}, {2, 4, "Borgo Tino"}},
         "20 30 5",
         0},
        {"hold on row 10 (d.b.)", M40Kind::DLdbBA, "10 60 5", {10}, {}, "12 5", 0},
        {"hold on row 10 (tel.)", M40Kind::DLdbBmBcaBTel, "10 60 5", {10}, {}, "12 5", 0},
        {"hold on row 10 (BAN)", M40Kind::DLBANBA, "10 60 5", {10}, {}, "13 5", 0},
        {"hold on row 1", M40Kind::DLdbBA, "22 40 3", {1}, {{1, 1, "Borgo Tino"}}, "12 3", 0},
        {"hold on row 2, typed loosely", M40Kind::DLdbBA, "10 60 5", {2}, {{1, 2, " borgo tino "}}, "12 5", 0},
        {"hold on row 3", M40Kind::DLBANBA, "10 60 5", {3}, {{1, 3, "12"}, {2, 3, "Borgo Tino"}}, "13 5", 0},
        {"row 1 for another station", M40Kind::DLdbBA, "10 60 5", {1}, {{1, 1, "Altrove"}}, "10 60 5", 0},
        {"blank filled, box not ticked", M40Kind::DLdbBA, "10 60 5", {}, {{1, 1, "Borgo Tino"}}, "10 60 5", 0},
        {"hold and pass: pass stands",
         M40Kind::DLdbBA,
         "10 60 5",
         {1, 4},
         {{1, 1, "Borgo Tino"}, {1, 4, "5"}, {2, 4, "Borgo Tino"}},
         "0 PASS",
         30},
        {"BAN hold of a train already held", M40Kind::DLBANBA, "12 5", {10}, {}, "13 5", 0},
        {"BAN hold of a train without signal", M40Kind::DLBANBA, "0", {10}, {}, "13 ", 0},
        {"d.b. hold of a train without signal", M40Kind::DLdbBA, "0", {10}, {}, "0", 0},
    };
    // A fresh rig per case, so no state or message carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderRig r{QString::fromLatin1(c.stato)};
        auto o = r.order(c.kind);
        o->treno = QStringLiteral("2101");
        // Ticked boxes by row; rows left out stay unticked.
        for (int row : c.rows) o->prescrizioniDM[row] = true;
        for (auto [w, row, text] : c.blanks) o->setParametro(w, row, QString::fromUtf8(text));
        r.deliver(*o);
        EXPECT_EQ(r.stato(), QString::fromLatin1(c.want));
        EXPECT_EQ(r.velocita("Velocita"), c.speed);
        // Velocita_max is checked only where a pass happened, and it must match the new speed of
        // 30.
        if (c.speed) {
            EXPECT_EQ(r.velocita("Velocita_max"), 30);
        }
        // The delivery notice comes even when the order leaves the state unchanged.
        EXPECT_EQ(r.notices, QStringList{"Modulo M40 consegnato al PdM e PdB del treno 2101"});
        EXPECT_EQ(r.stato(2102), QStringLiteral("0"));  // no other train touched
    }
}

TEST(M40, HoldWithoutASignalSaysWhy) {
    OrderRig r{QStringLiteral("0")};
    auto o = r.order(M40Kind::DLdbBA);
    o->treno = QStringLiteral("2101");
    o->prescrizioniDM[10] = true;
    r.deliver(*o);
    ASSERT_EQ(r.warnings.size(), 1);
    EXPECT_TRUE(r.warnings[0].contains(QStringLiteral("non è fermo a un segnale")));
}

// The tag set after signing forces a step of 30: 30, 60, 90, then capped at 100. The order takes
// effect only on the fifth tick, after the bar is full.
TEST(M40, DeliveryBarGrowsByTheStepAndDeliversOnTheTickAfterFull) {
    OrderRig r;
    auto o = r.order(M40Kind::DLdbBA);
    o->treno = QStringLiteral("2101");
    o->prescrizioniDM[10] = true;
    ASSERT_EQ(o->FirmaEConsegna(), M40::Firma::Avviata);
    EXPECT_EQ(o->caption(), QStringLiteral("M 40 D.L./d.b. (B.A.) (Consegna modulo in corso...)"));
    EXPECT_GE(o->passo(), 1);  // never 0: the order is always delivered
    EXPECT_LE(o->passo(), 49);
    // The tag is written after signing, so it replaces the step that signing chose.
    o->tmrConsegna()->tag = QStringLiteral("30");
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        r.timers.advance(1000);
        seen.push_back(o->progresso());
    }
    EXPECT_EQ(seen, (std::vector<int>{30, 60, 90, 100}));
    EXPECT_FALSE(o->consegnato());
    EXPECT_EQ(r.stato(), QStringLiteral("10 60 5"));
    r.timers.advance(1000);
    EXPECT_TRUE(o->consegnato());
    EXPECT_EQ(r.stato(), QStringLiteral("12 5"));
    EXPECT_FALSE(o->inConsegna());
}

// Delivery uses the boxes as they stood at signing; the later untick has no effect and the hold
// still gives "13 5".
TEST(M40, WhatWasSignedIsWhatIsDelivered) {
    OrderRig r;
    auto o = r.order(M40Kind::DLBANBA);
    o->treno = QStringLiteral("2101");
    o->prescrizioniDM[10] = true;
    ASSERT_EQ(o->FirmaEConsegna(), M40::Firma::Avviata);
    o->prescrizioniDM[10] = false;  // changed after signing: not part of the order
    ASSERT_TRUE(r.timers.advanceUntil(
        200000, [&] { return o->consegnato(); }, 1000));
    EXPECT_EQ(r.stato(), QStringLiteral("13 5"));
}

TEST(M40, RefusedSignaturesStartNothing) {
    struct Case {
        const char* treno;
        int row;
        const char* signal;
        M40::Firma want;
        const char* says;  // beginning of the message, empty: none
    };
    // A placeholder or empty train number is refused without a warning; any other refusal warns
    // once, and its text must begin with the given words.
    const Case cases[] = {
        {"Numero Treno", 10, "", M40::Firma::NessunTreno, ""},
        {"", 10, "", M40::Firma::NessunTreno, ""},
        {"21a01", 10, "", M40::Firma::Rifiutata, "Operazione annullata. \"21a01\" non è un numero di treno"},
        {"9999", 10, "", M40::Firma::Rifiutata, "Operazione annullata. Il treno 9999 non esiste."},
        {"2101", 4, "cinque", M40::Firma::Rifiutata,
         "Operazione annullata. Nella prescrizione 4 il numero del segnale \"cinque\" non è un numero."},
        {"2101", 4, "-6", M40::Firma::Rifiutata,
         "Operazione annullata. Nella prescrizione 4 il numero del segnale \"-6\" non è un numero da 1 a 99999."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.treno);
        OrderRig r;
        auto o = r.order(M40Kind::DLdbBmBcaBTel);
        o->treno = QString::fromUtf8(c.treno);
        o->prescrizioniDM[c.row] = true;
        o->setParametro(1, c.row, QString::fromUtf8(c.signal));
        // Every case is refused: nothing is signed or in delivery, and the caption keeps no
        // delivery suffix.
        EXPECT_EQ(o->FirmaEConsegna(), c.want);
        EXPECT_FALSE(o->inConsegna());
        EXPECT_FALSE(o->firmato());
        EXPECT_EQ(o->caption(), QStringLiteral("M 40 D.L./d.b. (B.m./B.ca./b.tel.)"));
        if (*c.says) {
            ASSERT_EQ(r.warnings.size(), 1);
            EXPECT_TRUE(r.warnings[0].startsWith(QString::fromUtf8(c.says))) << r.warnings[0].toStdString();
        } else {
            EXPECT_TRUE(r.warnings.isEmpty());
        }
        // A long advance afterwards confirms that no delivery timer was left running.
        r.timers.advance(200000);
        EXPECT_EQ(r.stato(), QStringLiteral("10 60 5"));
    }
}

TEST(M40, ClosingDuringTheDeliveryChangesNothing) {
    OrderRig r;
    auto o = r.order(M40Kind::DLdbBA);
    o->treno = QStringLiteral("2101");
    o->prescrizioniDM[10] = true;
    o->FirmaEConsegna();
    r.timers.advance(2000);
    // Closing after two ticks stops the delivery: no change to the train and no notice, even after
    // a long advance.
    o->chiudi();
    r.timers.advance(200000);
    EXPECT_FALSE(o->consegnato());
    EXPECT_EQ(r.stato(), QStringLiteral("10 60 5"));
    EXPECT_TRUE(r.notices.isEmpty());
}

// No box is ticked here; signing alone starts the bar.
TEST(M40, SigningAgainKeepsTheBarAndTheCaption) {
    OrderRig r;
    auto o = r.order(M40Kind::DLdbBmBcaBTel);
    o->treno = QStringLiteral("2101");
    o->FirmaEConsegna();
    o->tmrConsegna()->tag = QStringLiteral("10");
    r.timers.advance(2000);
    EXPECT_EQ(o->progresso(), 20);
    // Signing during a delivery still reports Avviata but does not restart it: the bar stays at
    // 20, two ticks of 10.
    EXPECT_EQ(o->FirmaEConsegna(), M40::Firma::Avviata);
    EXPECT_EQ(o->progresso(), 20);
    EXPECT_EQ(o->caption(), QStringLiteral("M 40 D.L./d.b. (B.m./B.ca./b.tel.) (Consegna modulo in corso...)"));
}

TEST(M40, TrainGoneBeforeDeliverySaysSo) {
    OrderRig r;
    auto o = r.order(M40Kind::DLdbBA);
    o->treno = QStringLiteral("2101");
    o->prescrizioniDM[10] = true;
    o->FirmaEConsegna();
    // The train is removed after signing; delivery still ends, but with the notice that the train
    // is gone instead of acting on it.
    r.ln->exec(QStringLiteral("DELETE FROM generalita_treni WHERE Numero = 2101"));
    ASSERT_TRUE(r.timers.advanceUntil(
        200000, [&] { return o->consegnato(); }, 1000));
    EXPECT_EQ(r.notices, QStringList{"Modulo M40 non consegnato: il treno 2101 non è più in linea."});
}

}  // namespace
}  // namespace orv::test
