// Setting, refusing and cancelling routes on the demo station, headless:
// the desk's logic over the station's state tables in virtual time.
#include <gtest/gtest.h>

#include "DemoSession.h"
#include "interlocking/DeskTick.h"
#include "interlocking/RouteRegistration.h"
#include "panel/Blinking.h"
#include "session/SessionJournal.h"
#include "support/TestSession.h"

using namespace orv;
using orv::test::DemoSession;

namespace {

struct Pair {
    int signal;
    QString aspect;
};
std::vector<Pair> listedAspects(db::Connection& st, const QString& route) {
    std::vector<Pair> out;
    const QString a = st.scalar(QStringLiteral("SELECT Aspetti FROM itinerari WHERE Nome = ?"), {route}).toString();
    for (const QString& p : a.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back({p.section(QLatin1Char('|'), 0, 0).toInt(), p.section(QLatin1Char('|'), 1)});
    return out;
}
QStringList listOf(db::Connection& st, const QString& column, const QString& route) {
    return st.scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM itinerari WHERE Nome = ?"), {route})
        .toString()
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
bool noticeContains(const QStringList& notices, const QString& text) {
    for (const QString& n : notices)
        if (n.contains(text)) return true;
    return false;
}

}  // namespace

// Every route of the station, from a free station: registered while its
// button is held, then set with the aspects it lists, its track circuits,
// switches and origin locked.
TEST(Routes, EveryRouteIsSetWithItsListedAspects) {
    QStringList routes;
    {
        DemoSession probe;
        ASSERT_TRUE(probe.loaded) << probe.error.toStdString();
        const auto rs = probe.st().query(QStringLiteral("SELECT Nome FROM itinerari ORDER BY Nome"));
        for (int r = 0; r < rs.rowCount(); ++r) routes << rs.text(r, 0);
    }
    ASSERT_EQ(routes.size(), 26);
    for (const QString& route : routes) {
        SCOPED_TRACE(route.toStdString());
        DemoSession d;
        ASSERT_TRUE(d.request(route)) << "not registered, tag " << d.routeTimer(route).tag.toStdString();
        ASSERT_TRUE(d.untilSet(route)) << "not set, tag " << d.routeTimer(route).tag.toStdString();
        Stati& s = d.s();
        for (const Pair& p : listedAspects(d.st(), route)) EXPECT_EQ(s.AspettoSgn[p.signal], p.aspect) << p.signal;
        for (const QString& c : listOf(d.st(), QStringLiteral("CDB"), route))
            EXPECT_TRUE(s.CdbBloccato[c.toInt()]) << c.toStdString();
        for (const QString& k : listOf(d.st(), QStringLiteral("Deviatoi_normale"), route)) {
            EXPECT_TRUE(s.DevNormale[k.toInt()]);
            EXPECT_TRUE(s.DevBloccato[k.toInt()]);
        }
        for (const QString& k : listOf(d.st(), QStringLiteral("Deviatoi_rovescio"), route)) {
            EXPECT_TRUE(s.DevRovescio[k.toInt()]);
            EXPECT_TRUE(s.DevBloccato[k.toInt()]);
            EXPECT_EQ(
                d.st().scalar(QStringLiteral("SELECT Posizione FROM deviatoi WHERE Numero = ?"), {k.toInt()}).toInt(),
                0);
        }
        for (const QString& p : listOf(d.st(), QStringLiteral("PL"), route)) EXPECT_TRUE(s.PLChiuso[p.toInt()]);
        for (const QString& b : listOf(d.st(), QStringLiteral("Segnali_bassi"), route))
            EXPECT_EQ(s.AspettoSgnBasso[b.toInt()], QStringLiteral("On"));
        const int origin = listOf(d.st(), QStringLiteral("Scudetti"), route).value(0).toInt();
        EXPECT_TRUE(s.PuntoOrigineBloccato[origin]);
        EXPECT_EQ(d.routeTimer(route).tag, QStringLiteral("Q %1 %2").arg(route).arg(origin));
        EXPECT_EQ(d.code(d.buttonOf(route)), QStringLiteral("01"));
        // Nothing but the wait for the line direction that the neighbour gives.
        for (const QString& n : d.notices.filter(QStringLiteral("Itinerario")))
            EXPECT_TRUE(n.startsWith(QStringLiteral("Itinerario %1 in attesa del senso di blocco").arg(route)))
                << n.toStdString();
    }
}

// A second route over a locked track circuit never registers and leaves
// the first one as it was.
TEST(Routes, ConflictingRoutesCannotBothBeSet) {
    const struct {
        const char* first;
        const char* second;
        int sharedCdb;
    } cases[] = {{"01-I", "03-I", 15}, {"I-02", "II-01", 4}, {"01-03", "03-II", 27}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        DemoSession d;
        ASSERT_TRUE(d.request(QString::fromLatin1(c.first)));
        ASSERT_TRUE(d.untilSet(QString::fromLatin1(c.first)));
        EXPECT_FALSE(d.request(QString::fromLatin1(c.second)));
        EXPECT_EQ(d.code(d.buttonOf(QString::fromLatin1(c.second))), QStringLiteral("00"));
        EXPECT_TRUE(d.routeTimer(QString::fromLatin1(c.second)).tag.isEmpty());
        EXPECT_FALSE(d.routeTimer(QString::fromLatin1(c.second)).enabled());
        EXPECT_TRUE(d.routeTimer(QString::fromLatin1(c.first)).tag.startsWith(QLatin1String("Q ")));
        const auto refused = d.prog.journal().withResult(QStringLiteral("rifiutato"));
        ASSERT_FALSE(refused.empty());
        EXPECT_EQ(refused.back().esito,
                  QStringLiteral("rifiutato: cdb %1 bloccato da un altro itinerario").arg(c.sharedCdb));
        EXPECT_EQ(refused.back().etichetta, QString::fromLatin1(c.second));
        EXPECT_EQ(d.notices.value(d.notices.size() - 1),
                  QStringLiteral("Itinerario %1 non registrato: cdb %2 bloccato da un altro itinerario.")
                      .arg(QString::fromLatin1(c.second))
                      .arg(c.sharedCdb));
    }
}

// Held over an occupied track circuit the request waits in phase I; when
// the button is let go it is dropped without locking anything.
TEST(Routes, RequestOverAnOccupiedCircuitWaitsAndIsDroppedOnRelease) {
    DemoSession d;
    ASSERT_TRUE(d.loaded);
    d.s().CdbLibero[6] = false;  // on 01-I, not its key circuit
    const int id = d.buttonOf(QStringLiteral("01-I"));
    SimTimer& t = d.routeTimer(QStringLiteral("01-I"));
    d.press(id, 1);
    d.timers.advance(4000);
    EXPECT_EQ(t.tag, QStringLiteral("I %1").arg(id));
    EXPECT_TRUE(t.enabled());
    EXPECT_EQ(d.code(id), QStringLiteral("00"));
    EXPECT_TRUE(d.desk.current.value(id).endsWith(QLatin1String("P10.gif")));
    d.release(id, 1);
    EXPECT_TRUE(t.tag.isEmpty());
    EXPECT_FALSE(t.enabled());
    EXPECT_TRUE(d.desk.current.value(id).endsWith(QLatin1String("P00.gif")));
    for (int c : {3, 4, 6, 15}) EXPECT_FALSE(d.s().CdbBloccato[c]);
    const auto& j = d.prog.journal().entries();
    ASSERT_FALSE(j.empty());
    EXPECT_EQ(j.back().evento, QStringLiteral("rilasciato"));
    EXPECT_EQ(j.back().esito, QStringLiteral("rifiutato: cdb 6 occupato"));
    EXPECT_EQ(d.notices.value(d.notices.size() - 1), QStringLiteral("Itinerario 01-I non registrato: cdb 6 occupato."));
}

// A right click on a set route: the ordinary cancellation puts the signals
// back to their rest aspects and leaves everything else locked; with the
// key circuit occupied it is refused; a forced cancellation frees it all.
TEST(Routes, OrdinaryAndForcedCancellation) {
    const QString route = QStringLiteral("03-I");  // closes PL 1; key circuit 27
    {
        DemoSession d;
        ASSERT_TRUE(d.request(route) && d.untilSet(route));
        d.click(d.buttonOf(route), 2);
        d.timers.advance(3000);
        Stati& s = d.s();
        EXPECT_EQ(s.AspettoSgn[3], QStringLiteral("R"));
        EXPECT_EQ(s.AspettoSgn[15], QStringLiteral("G"));  // distant signal at rest
        EXPECT_TRUE(s.SgnRosso[3]);
        EXPECT_FALSE(d.routeTimer(route).enabled());
        EXPECT_TRUE(d.routeTimer(route).tag.isEmpty());
        for (int c : {27, 26, 20, 15}) EXPECT_TRUE(s.CdbBloccato[c]);
        EXPECT_TRUE(s.DevBloccato[10]);
        EXPECT_TRUE(s.PLBloccato[1]);
        EXPECT_TRUE(s.PuntoOrigineBloccato[3]);
        EXPECT_EQ(d.code(d.buttonOf(route)), QStringLiteral("01"));
        EXPECT_EQ(d.prog.journal().entries().back().esito, QStringLiteral("annullato"));

        // Now only a forced cancellation can free it.
        s.DistruzioneAbilitata = true;
        d.click(d.buttonOf(route), 2);
        d.timers.advance(3000);
        for (int c : {27, 26, 20, 15}) EXPECT_FALSE(s.CdbBloccato[c]);
        EXPECT_FALSE(s.DevBloccato[10]);
        EXPECT_FALSE(s.PLBloccato[1]);
        EXPECT_EQ(s.PLVerso[1], QStringLiteral("C"));  // reopening
        EXPECT_TRUE(s.PuntoOrigineLibero[3]);
        EXPECT_FALSE(s.PuntoOrigineBloccato[3]);
        EXPECT_FALSE(s.PuntoArrivoImpegnato[4]);
        EXPECT_EQ(d.code(d.buttonOf(route)), QStringLiteral("00"));
        EXPECT_FALSE(d.prog.journal().withResult(QStringLiteral("distrutto")).empty());
        d.timers.advance(30000);
        EXPECT_TRUE(s.PLAperto[1]);
    }
    {
        DemoSession d;
        ASSERT_TRUE(d.request(route) && d.untilSet(route));
        d.s().CdbLibero[27] = false;  // a train on the key circuit
        d.click(d.buttonOf(route), 2);
        d.timers.advance(3000);
        EXPECT_EQ(d.routeTimer(route).tag, QStringLiteral("Q ") + route);
        EXPECT_FALSE(d.routeTimer(route).enabled());
        EXPECT_EQ(d.s().AspettoSgn[3], QStringLiteral("G"));  // stays clear
        // A second right click does nothing: the timer no longer runs.
        d.click(d.buttonOf(route), 2);
        EXPECT_FALSE(d.routeTimer(route).enabled());
        EXPECT_EQ(d.prog.journal().withResult(QStringLiteral("rifiutato: itinerario non annullabile")).size(), 1u);
    }
}

// Cancelling the departure lowers the entry signals it had raised.
TEST(Routes, LinkedSignalsFollowTheDepartureRoute) {
    DemoSession d;
    ASSERT_TRUE(d.request(QStringLiteral("01-I")) && d.untilSet(QStringLiteral("01-I")));
    EXPECT_EQ(d.s().AspettoSgn[1], QStringLiteral("G"));
    ASSERT_TRUE(d.request(QStringLiteral("I-03")) && d.untilSet(QStringLiteral("I-03")));
    EXPECT_EQ(d.s().AspettoSgn[1], QStringLiteral("V"));
    EXPECT_EQ(d.s().AspettoSgn[14], QStringLiteral("V"));
    d.click(d.buttonOf(QStringLiteral("I-03")), 2);
    d.timers.advance(3000);
    EXPECT_EQ(d.s().AspettoSgn[9], QStringLiteral("R"));
    EXPECT_EQ(d.s().AspettoSgn[1], QStringLiteral("G"));
    EXPECT_EQ(d.s().AspettoSgn[14], QStringLiteral("G"));
}

// A failed track circuit under a switch to be moved aborts the request with
// the switch's number; nothing stays locked and the button stays dark.
TEST(Routes, FailedSwitchCircuitAbortsTheRequest) {
    // 01-II needs switch 2 reverse (it lies normal): circuit 4 holds it.
    DemoSession d(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE Tipo_ente LIKE 'cdb%' AND Numero = 4;"));
    ASSERT_TRUE(d.loaded) << d.error.toStdString();
    EXPECT_FALSE(d.request(QStringLiteral("01-II")));
    EXPECT_TRUE(d.notices.contains(QStringLiteral("Guasto al cdb sul deviatoio 2")))
        << d.notices.join('\n').toStdString();
    SimTimer& t = d.routeTimer(QStringLiteral("01-II"));
    EXPECT_TRUE(t.tag.isEmpty());
    EXPECT_FALSE(t.enabled());
    for (int c : {3, 4, 5, 7, 8, 16}) EXPECT_FALSE(d.s().CdbBloccato[c]) << c;
    EXPECT_FALSE(d.s().DevBloccato[1]);
    EXPECT_EQ(d.code(d.buttonOf(QStringLiteral("01-II"))), QStringLiteral("00"));
}

// Routes whose data name objects the station does not have are refused
// with a notice naming the missing object, and lock nothing.
TEST(Routes, BrokenRouteDataIsRefusedWithANotice) {
    const struct {
        const char* sql;
        const char* route;
        const char* named;
    } cases[] = {
        {"UPDATE itinerari SET Deviatoi_normale = '1 2 99' WHERE Nome = '01-I';", "01-I", "deviatoio 99"},
        {"UPDATE itinerari SET CDB = '3 4 6 15 77' WHERE Nome = '01-I';", "01-I", "cdb 77"},
        {"UPDATE itinerari SET Aspetti = '1|G 44|V' WHERE Nome = '01-I';", "01-I", "segnale 44"},
        {"UPDATE itinerari SET Scudetti = '1 40' WHERE Nome = '01-I';", "01-I", "punto 40"},
        {"UPDATE itinerari SET PL = '1 5' WHERE Nome = '03-I';", "03-I", "passaggio a livello 5"},
        {"UPDATE itinerari SET Segnali_bassi = '9' WHERE Nome = 'V-Tr';", "V-Tr", "segnale basso 9"},
        {"UPDATE itinerari SET Accesso_linea = '7' WHERE Nome = 'I-03';", "I-03", "accesso di linea 7"},
        {"UPDATE itinerari SET CDB = '3 x 6 15' WHERE Nome = '01-I';", "01-I", "cdb x"},
        {"UPDATE banco SET Etichetta = 'Nessuno' WHERE Tipo = 'P' AND Etichetta = '01-I';", "Nessuno", "Nessuno"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        DemoSession d(QString::fromLatin1(c.sql));
        ASSERT_TRUE(d.loaded) << d.error.toStdString();
        EXPECT_FALSE(d.request(QString::fromLatin1(c.route)));
        EXPECT_TRUE(noticeContains(d.notices, QString::fromLatin1(c.named))) << d.notices.join('\n').toStdString();
        EXPECT_FALSE(d.routeTimer(QString::fromLatin1(c.route)).enabled());
        for (int n = 1; n <= d.s().CdbBloccato.ubound(); ++n) EXPECT_FALSE(d.s().CdbBloccato[n]) << n;
        EXPECT_FALSE(d.prog.journal().withResult(QStringLiteral("rifiutato: ")).empty());
    }
}

// The line section of an access missing from the line database: refused
// with a notice naming both stations. A route name carrying quotes works.
TEST(Routes, MissingLineSectionAndQuotedNames) {
    {
        DemoSession d;
        ASSERT_TRUE(d.loaded);
        d.ln().exec(QStringLiteral("DELETE FROM linea WHERE Estremo1 = 'Roccaverde' AND Estremo2 = 'Valderio'"));
        EXPECT_FALSE(d.request(QStringLiteral("I-03")));
        EXPECT_TRUE(noticeContains(d.notices, QStringLiteral("manca la sezione di linea tra Roccaverde e Valderio")))
            << d.notices.join('\n').toStdString();
        EXPECT_FALSE(d.s().CdbBloccato[20]);
    }
    {
        const QString quoted = QStringLiteral("01-I'bis\"");
        DemoSession d(
            QStringLiteral("UPDATE itinerari SET Nome = '01-I''bis\"' WHERE Nome = '01-I';\n"
                           "UPDATE banco SET Etichetta = '01-I''bis\"' WHERE Etichetta = '01-I';\n"));
        ASSERT_TRUE(d.loaded);
        ASSERT_TRUE(d.request(quoted));
        ASSERT_TRUE(d.untilSet(quoted));
        EXPECT_EQ(d.s().AspettoSgn[1], QStringLiteral("G"));
    }
}

// Switch and level-crossing levers: commands, blinking and completion,
// with what is stored in the station file.
TEST(Routes, LeversMoveSwitchesAndCrossings) {
    DemoSession d;
    ASSERT_TRUE(d.loaded);
    Stati& s = d.s();
    const int d4 = 71, pl1 = 79;  // banco IDs of lever D 4 and PL 1
    // Left on a switch already normal: held there, nothing moves.
    d.click(d4, 1);
    EXPECT_EQ(d.code(d4), QStringLiteral("10sx"));
    EXPECT_TRUE(s.DevBloccato[4]);
    EXPECT_FALSE(s.DevComandoNormale[4]);
    d.click(d4, 2);  // back to centre
    EXPECT_EQ(d.code(d4), QStringLiteral("10C"));
    EXPECT_FALSE(s.DevBloccato[4]);
    // Right: reverse, completed by the 1-second tick.
    d.click(d4, 2);
    EXPECT_TRUE(s.DevComandoRovescio[4]);
    d.timers.advance(13000);
    EXPECT_TRUE(s.DevRovescio[4]);
    EXPECT_FALSE(s.DevComandoRovescio[4]);
    EXPECT_EQ(d.code(d4), QStringLiteral("01dx"));
    EXPECT_EQ(d.st().scalar(QStringLiteral("SELECT Posizione FROM deviatoi WHERE Numero = 4")).toInt(), 0);
    EXPECT_TRUE(d.desk.current.value(d4).endsWith(QLatin1String("D01dx.gif")));
    // Level crossing: left closes and holds, right at centre reopens.
    d.click(pl1, 1);
    EXPECT_EQ(s.PLVerso[1], QStringLiteral("A"));
    EXPECT_FALSE(s.PLAperto[1]);
    d.timers.advance(26000);
    EXPECT_TRUE(s.PLChiuso[1]);
    EXPECT_EQ(d.code(pl1), QStringLiteral("10sx"));
    d.click(pl1, 2);
    EXPECT_EQ(d.code(pl1), QStringLiteral("10C"));
    EXPECT_TRUE(s.PLChiuso[1]);
    d.click(pl1, 2);
    d.timers.advance(26000);
    EXPECT_TRUE(s.PLAperto[1]);
    EXPECT_EQ(d.code(pl1), QStringLiteral("01C"));
    // A failed crossing refuses to close.
    d.st().exec(QStringLiteral("UPDATE enti SET Stato_manutenzione = 0 WHERE Tipo_ente LIKE 'PL%' AND Numero = 1"));
    d.click(pl1, 1);
    EXPECT_TRUE(d.notices.contains(QStringLiteral("Guasto al PL 1")));
    EXPECT_TRUE(s.PLAperto[1]);
}

// Route 03-I is registered while level crossing 1 is still closed and held
// by the route before it; that train then clears the crossing, which reopens
// by itself. The route closes it again instead of waiting for ever.
TEST(Routes, ACrossingThatReopenedAfterRegistrationIsClosedAgain) {
    DemoSession d;
    ASSERT_TRUE(d.loaded) << d.error.toStdString();
    Stati& s = d.s();
    s.PLChiuso[1] = true;
    s.PLAperto[1] = false;
    s.PLBloccato[1] = true;
    const QString route = QStringLiteral("03-I");
    ASSERT_TRUE(d.request(route));
    ASSERT_TRUE(d.routeTimer(route).tag.startsWith(QLatin1String("E "))) << d.routeTimer(route).tag.toStdString();
    // The previous train has gone: the crossing opens by itself.
    s.PLBloccato[1] = false;
    s.PLChiuso[1] = false;
    s.PLInManovra[1] = true;
    s.PLTempoManovra[1] = 13;
    s.PLVerso[1] = QStringLiteral("C");
    ASSERT_TRUE(d.untilSet(route, 90000)) << d.routeTimer(route).tag.toStdString();
    EXPECT_TRUE(s.PLChiuso[1]);
    EXPECT_TRUE(s.PLBloccato[1]);
}

// A route towards the axle-counter line to Valderio while its direction is
// established ends at once: its timer is free again, with no name left in
// its tag to hold back the routes it excludes.
TEST(Routes, ARequestTowardsAnEstablishedAxleCounterLineEndsAtOnce) {
    DemoSession d;
    ASSERT_TRUE(d.loaded) << d.error.toStdString();
    d.s().SensoVersoStazione[3] = true;
    d.s().CdbLibero[27] = false;  // even with the key track circuit occupied
    const QString route = QStringLiteral("01-03");
    EXPECT_FALSE(d.request(route));
    d.timers.advance(3000);
    EXPECT_FALSE(d.routeTimer(route).enabled());
    EXPECT_TRUE(d.routeTimer(route).tag.isEmpty()) << d.routeTimer(route).tag.toStdString();
    EXPECT_FALSE(d.s().CdbBloccato[3]);
}

// A request dropped before its positions are checked because an excluding
// route is in progress gives back what it locked.
TEST(Routes, ARequestDroppedForAnExcludingRouteUnlocksWhatItLocked) {
    DemoSession d;
    ASSERT_TRUE(d.loaded) << d.error.toStdString();
    d.routeTimer(QStringLiteral("01-03")).tag = QStringLiteral("Q 01-03");  // left by a refused cancellation
    const QString route = QStringLiteral("03-02");
    ASSERT_TRUE(d.request(route));
    ASSERT_TRUE(d.timers.advanceUntil(
        60000, [&] { return !d.routeTimer(route).enabled(); }, 100));
    for (int c : {27, 26, 25, 21, 16, 8, 7, 5, 3, 2}) EXPECT_FALSE(d.s().CdbBloccato[c]) << c;
    for (int k : {9, 4, 3, 1, 10}) EXPECT_FALSE(d.s().DevBloccato[k]) << k;
    EXPECT_FALSE(d.s().PLBloccato[1]);
    EXPECT_EQ(d.prog.journal().entries().back().esito, QStringLiteral("interrotto: itinerario incompatibile in corso"));
}

// Once the train has passed the route's own signal (back at its rest
// aspect), nothing raises the signals of the route again: neither the end
// of the countdown of a route towards the line (01-03 with the next
// station's signal at danger) nor the departure route linked to it (I-03
// over 01-I). The distant signal 14 keeps announcing signal 1 at danger.
TEST(Routes, SignalsPassedByTheTrainAreNotRaisedAgain) {
    const QString passed = QStringLiteral("R"), distantRest = QStringLiteral("G");
    {
        SCOPED_TRACE("01-03 at the end of its countdown");
        DemoSession d;
        d.ln().exec(QStringLiteral("UPDATE linea SET \"12_prossimo_segnale\" = 'R' WHERE Estremo1 = 'Roccaverde'"));
        ASSERT_TRUE(d.request(QStringLiteral("01-03")));
        SimTimer& t = d.routeTimer(QStringLiteral("01-03"));
        ASSERT_TRUE(d.timers.advanceUntil(
            120000, [&] { return t.tag.startsWith(QLatin1String("S ")); }, 50))
            << t.tag.toStdString();
        EXPECT_EQ(d.s().AspettoSgn[1], QStringLiteral("G")) << "restricted by the signal ahead";
        // The train passes signal 1 while the countdown runs.
        d.s().AspettoSgn[1] = passed;
        d.s().AspettoSgn[14] = distantRest;
        ASSERT_TRUE(d.untilSet(QStringLiteral("01-03"))) << t.tag.toStdString();
        EXPECT_EQ(d.s().AspettoSgn[1], passed);
        EXPECT_EQ(d.s().AspettoSgn[14], distantRest);
    }
    {
        SCOPED_TRACE("I-03 linked to 01-I");
        DemoSession d;
        ASSERT_TRUE(d.request(QStringLiteral("01-I")) && d.untilSet(QStringLiteral("01-I")));
        // The train passes signal 1; 01-I waits for its origin point.
        d.s().AspettoSgn[1] = passed;
        d.s().AspettoSgn[14] = distantRest;
        ASSERT_TRUE(d.request(QStringLiteral("I-03")) && d.untilSet(QStringLiteral("I-03")));
        EXPECT_TRUE(d.routeTimer(QStringLiteral("01-I")).tag.startsWith(QLatin1String("Q ")));
        EXPECT_EQ(d.s().AspettoSgn[9], QStringLiteral("V"));
        EXPECT_EQ(d.s().AspettoSgn[1], passed);
        EXPECT_EQ(d.s().AspettoSgn[14], distantRest);
    }
}

// A departure on the D track (III-02) while a train stands on the S track
// at signal 1: the S track's arrow keeps showing its train coming in (red,
// towards the station); the D track, already worked away from the station,
// needs no request, so neither arrow blinks, then or afterwards.
TEST(Routes, ADepartureOnTheDTrackLeavesTheSTrackArrowAlone) {
    DemoSession d;
    const int arrowS = 65, arrowD = 66;
    d.ln().exec(QStringLiteral("UPDATE linea SET \"12_occupazione\" = 'AC' WHERE Estremo2 = 'Roccaverde'"));
    d.timers.advance(2000);
    ASSERT_EQ(d.panel.shown(arrowS), QStringLiteral("IGRfdx.gif"));
    const QString shownD = d.panel.shown(arrowD);

    BlinkingContext bc;
    bc.station = &d.sim.context();
    bc.panelFolder = d.sim.panelFolder();
    bc.panel = &d.panel;
    bc.PSenBA = [&d](int a) { d.lineBlock->PSenBA(a); };
    Blinking blink(bc);
    SimTimer* arrows =
        d.timers.createTimer(QStringLiteral("tmrIntermittenzaIG"), 500, [&](SimTimer&) { blink.tickFrecce(); });
    arrows->start();
    const size_t before = d.panel.calls.size();

    ASSERT_TRUE(d.request(QStringLiteral("III-02")) && d.untilSet(QStringLiteral("III-02")));
    d.timers.advance(5000);
    for (size_t i = before; i < d.panel.calls.size(); ++i) {
        const auto& [id, file] = d.panel.calls[i];
        EXPECT_NE(id, arrowS) << file.toStdString();
        EXPECT_NE(id, arrowD) << file.toStdString();
    }
    EXPECT_EQ(d.panel.shown(arrowS), QStringLiteral("IGRfdx.gif"));
    EXPECT_EQ(d.panel.shown(arrowD), shownD);
    EXPECT_EQ(d.ln()
                  .scalar(QStringLiteral("SELECT \"21_stato_richieste\" FROM linea WHERE Estremo2 = 'Roccaverde'"))
                  .toString(),
              QStringLiteral("NULL"));
    d.timers.destroyTimer(arrows);
}

// Every command the desk does not carry out says why on the notice line.
TEST(Routes, EveryRefusalAtTheDeskSaysWhy) {
    auto lever = [](DemoSession& d, const char* tipo, int numero) {
        return d.st()
            .scalar(QStringLiteral("SELECT ID FROM banco WHERE Tipo = ? AND Numero = ?"), {QLatin1String(tipo), numero})
            .toInt();
    };
    struct Case {
        const char* what;
        std::function<void(DemoSession&)> act;
        QString notice;
    };
    const std::vector<Case> cases = {
        {"a route button let go at once", [](DemoSession& d) { d.click(d.buttonOf(QStringLiteral("01-I")), 1); },
         "Itinerario 01-I non registrato: tenere premuto il pulsante fino all'accensione."},
        {"a departure against a train coming from Valderio",
         [](DemoSession& d) {
             d.ln().exec(QStringLiteral(
                 "UPDATE linea SET \"12_senso\" = '2_1', \"21_senso\" = '2_1' WHERE Estremo2 = 'Valderio'"));
             d.timers.advance(2000);
             d.request(QStringLiteral("I-03"));
         },
         "Itinerario I-03 annullato: senso di blocco stabilito verso la stazione, treno in arrivo da Valderio."},
        {"a wrong-track departure while the S track is worked towards the station",
         [](DemoSession& d) {
             d.request(QStringLiteral("I-01"));
             d.timers.advance(8000);
         },
         "Itinerario I-01 in attesa del senso di blocco verso Castelmarzo: senso stabilito verso la stazione."},
        {"a cancellation with the train on the key track circuit",
         [](DemoSession& d) {
             d.request(QStringLiteral("01-I"));
             d.untilSet(QStringLiteral("01-I"));
             d.s().CdbLibero[3] = false;
             d.click(d.buttonOf(QStringLiteral("01-I")), 2);
             d.timers.advance(3000);
         },
         "Itinerario 01-I non annullabile: cdb 3 occupato (distruzione con la levetta TlD)."},
        {"a cancellation asked again after that",
         [](DemoSession& d) {
             d.request(QStringLiteral("01-I"));
             d.untilSet(QStringLiteral("01-I"));
             d.s().CdbLibero[3] = false;
             d.click(d.buttonOf(QStringLiteral("01-I")), 2);
             d.timers.advance(3000);
             d.click(d.buttonOf(QStringLiteral("01-I")), 2);
         },
         "Itinerario 01-I non annullabile: il treno occupa il cdb chiave (distruzione con la levetta TlD)."},
        {"a cancellation while the switches still move",
         [](DemoSession& d) {
             d.request(QStringLiteral("01-II"));
             d.click(d.buttonOf(QStringLiteral("01-II")), 2);
         },
         "Itinerario 01-II non annullabile mentre è in formazione."},
        {"a cancellation of a route not set", [](DemoSession& d) { d.click(d.buttonOf(QStringLiteral("01-II")), 2); },
         "Itinerario 01-II non impostato: nulla da annullare."},
        {"a switch on an occupied track circuit",
         [&](DemoSession& d) {
             d.s().CdbLibero[7] = false;
             d.click(lever(d, "D", 4), 2);
         },
         "Deviatoio 4 non manovrato: il cdb 7 è occupato."},
        {"a switch locked by a route",
         [&](DemoSession& d) {
             d.request(QStringLiteral("01-I"));
             d.untilSet(QStringLiteral("01-I"));
             d.click(lever(d, "D", 2), 2);
         },
         "Deviatoio 2 non manovrato: è bloccato da un itinerario o da una zona di manovra."},
        {"a level crossing locked by a route",
         [&](DemoSession& d) {
             d.request(QStringLiteral("03-I"));
             d.untilSet(QStringLiteral("03-I"));
             d.click(lever(d, "PL", 1), 2);
         },
         "PL 1 non aperto: è bloccato da un itinerario."},
        {"a hand switch lever turned where the switch does not lie",
         [&](DemoSession& d) { d.press(lever(d, "FD", 101), 2); },
         "Deviatoio 101 non in posizione rovescia: la leva torna al centro."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoSession d;
        ASSERT_TRUE(d.loaded);
        c.act(d);
        EXPECT_TRUE(d.notices.contains(c.notice)) << d.notices.join(QLatin1Char('\n')).toStdString();
    }
}

// While the simulation is paused the desk carries out nothing: a press says
// why on the notice line and its release goes with it; after the pause the
// same press works.
TEST(Routes, APausedSimulationRefusesDeskCommandsSayingWhy) {
    struct PausableHost : VirtualTimerHost {
        bool pause = false;
        bool paused() const override { return pause; }
    };
    QTemporaryDir dir;
    const QString path = test::copyDemo(dir);
    test::TestSessionOf<PausableHost> ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), QStringLiteral(ORVANTA_RUN_DIR),
                                         test::SessionBuild::ProgramOnly};
    PausableHost& timers = ts.timers;
    MainProgram& prog = ts.prog;
    prog.openStationFile(path);
    StationSimulation sim;
    QString error;
    ASSERT_TRUE(sim.load(prog, timers, &error)) << error.toStdString();
    sim.startCycle(nullptr, nullptr);
    sim.attachField(prog, timers, nullptr, nullptr);
    const int id =
        prog.stationConnection->scalar(QStringLiteral("SELECT ID FROM banco WHERE Etichetta = '01-I'")).toInt();
    auto code = [&] {
        return prog.stationConnection->scalar(QStringLiteral("SELECT Sottotipo FROM banco WHERE ID = ?"), {id})
            .toString();
    };
    const QString pausa = QStringLiteral("Simulazione in pausa: comando non eseguito (Ctrl+0 per riprendere).");

    timers.pause = true;
    sim.deskInput().mouseDown(id, 1, 0);
    EXPECT_EQ(prog.panel(2).text, pausa);
    timers.advance(3000);  // the test's host ticks on: a real pause would not
    sim.deskInput().mouseUp(id, 1, 0);
    EXPECT_EQ(prog.panel(2).text, pausa) << "the release of a refused press says nothing more";
    EXPECT_EQ(code(), QStringLiteral("00"));

    timers.pause = false;
    sim.deskInput().mouseDown(id, 1, 0);
    EXPECT_TRUE(timers.advanceUntil(
        5000, [&] { return code() == QLatin1String("01"); }, 50));
    sim.deskInput().mouseUp(id, 1, 0);
    sim.unload();
}
