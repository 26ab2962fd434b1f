// Maintenance of the field objects: the state shown in the window's words,
// one intervention at a time on tmrManutenzione, the object as new and the
// worker's call when it ends.

#include <gtest/gtest.h>

#include "db/Database.h"
#include "operator/Manutenzione.h"
#include "support/Fixtures.h"
#include "support/TestSession.h"
#include "time/Timers.h"
#include "util/Random.h"

namespace orv::test {
namespace {

// One call made through RiceviComunicazione, with the lambda's three arguments stored in order.
struct Call {
    QString chiamante, testo, tipo;
};

// The tiny station with a few more objects: a twin indication 12 and a
// track circuit 12 worn to 95 %, a signal 12 without a wear value.
struct MaintenanceRig {
    FixtureStation f;
    db::ConnectionPtr st;
    VirtualTimerHost timers;
    // Created with a 1000 interval, so each advance(1000) on the host is one tick of the
    // maintenance countdown.
    SimTimer* tmr = nullptr;
    // The seed 11 is repeated in InterventionEndsAfterItsTimeWithTheObjectAsNew to predict the
    // length the object draws.
    Random random{11};
    StationContext station;
    // DurataGuasti reads this field through the captured this on every call, so a test can change
    // it after construction and the next request uses the new value.
    int durata = 3600;
    std::vector<Call> calls;
    QStringList notices;
    std::unique_ptr<Manutenzione> m;

    MaintenanceRig() {
        buildTiny(
            f, QStringLiteral("INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Stato_manutenzione) VALUES "
                              "(20, 'IGsx', 'S', 12, 0.5), (21, 'cdbO', 'L', 12, 0.95), (22, 'sgn2dx', 'R', 12, NULL),"
                              "(23, 'cdbO', 'L', 13, 0.9025), (24, 'cdbO', 'L', 14, 0);"));
        // The station connection is opened only after buildTiny has written the extra rows, so
        // those rows are visible to every query in the test.
        st = db::Connection::open(f.station);
        tmr = timers.createTimer(QStringLiteral("tmrManutenzione"), 1000);
        station = stationOver(QStringLiteral("Borgo Tino"), st, nullptr, nullptr, &random);
        ManutenzioneContext c;
        c.station = &station;
        c.tmrManutenzione = tmr;
        c.DurataGuasti = [this] { return durata; };
        c.RiceviComunicazione = [this](const QString& a, const QString& b, const QString& t) {
            calls.push_back({a, b, t});
        };
        c.notice = [this](const QString& t) { notices << t; };
        m = std::make_unique<Manutenzione>(std::move(c));
    }
    double stato(int id) const {
        return st->scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id}).toDouble();
    }
};

// Each case pairs a kind and a typed number with the exact reply. Numbers are trimmed (" 12 "
// finds 21). Percentages use a decimal comma (0.9025 gives "90,25%"). An unknown kind is refused
// by name. A number that does not parse or is not found gives kNessunEnte, an empty number gives
// an empty reply, and a NULL wear gives the "non è registrato" text.
TEST(Manutenzione, StateIsShownInTheWindowsWords) {
    MaintenanceRig r;
    const QString none = Manutenzione::kNessunEnte;
    struct Case {
        const char* tipo;
        const char* numero;
        QString want;
    };
    const Case cases[] = {
        {"Cdb", "12", QStringLiteral("L'ente numero 21 (cdb 12) è efficiente al 95%.")},
        {"Cdb", "13", QStringLiteral("L'ente numero 23 (cdb 13) è efficiente al 90,25%.")},
        {"Cdb", "14", QStringLiteral("L'ente numero 24 (cdb 14) è efficiente al 0%.")},
        {"Cdb", " 12 ", QStringLiteral("L'ente numero 21 (cdb 12) è efficiente al 95%.")},
        // the twin indication and the block device are the same lamps
        {"Indicazione gemellata", "12", QStringLiteral("L'ente numero 20 (IG 12) è efficiente al 50%.")},
        {"Dispositivo di blocco", "12", QStringLiteral("L'ente numero 20 (IG 12) è efficiente al 50%.")},
        // a kind typed that is not in the list would select any object
        {"Tipo Ente", "12",
         QStringLiteral("Operazione annullata. \"Tipo Ente\" non è un tipo di ente: scegliere il tipo dall'elenco.")},
        {"Cdb", "abc", none},
        {"Cdb", "99", none},
        {"Passaggio a livello", "1", none},
        {"Cdb", "", QString()},
        {"Segnale alto 2 lanterne", "12",
         QStringLiteral(
             "Lo stato di manutenzione dell'ente numero 22 (segnale 12) non è registrato nel file della stazione.")},
    };
    // Streams the kind and the number so that a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(r.m->VisualizzaStato(QString::fromUtf8(c.tipo), QString::fromUtf8(c.numero)), c.want)
            << c.tipo << " " << c.numero;
    // Asking for the state must never start the maintenance timer.
    EXPECT_FALSE(r.tmr->enabled());
}

// nomeEnte maps type prefixes to desk names and passes an unknown type ("Xyz") through with its
// number. The expected durata texts agree with whole minutes rounded down to a multiple of 5. For
// example, 1000 s is 16 minutes and is shown as "circa 15 minuti", and 7199 s is 119 minutes and
// is shown as 115. Anything under 300 s gets one of the two "meno di" texts.
TEST(Manutenzione, ObjectsAreNamedAsOnTheDeskAndShortWorkIsNotZeroMinutes) {
    struct Name {
        const char* tipo;
        int numero;
        const char* want;
    };
    const Name names[] = {
        {"PL", 1, "PL 1"},
        {"cdbDevSxGiu", 23, "cdb 23"},
        {"sgn3dxtzB", 1, "segnale 1"},
        {"sgnbassosx", 2, "segnale basso 2"},
        {"sgnPLsx", 1, "segnale lato strada PL 1"},
        {"sc", 4, "scudetto 4"},
        {"IG", 3, "IG 3"},
        {"Xyz", 5, "Xyz 5"},
    };
    for (const Name& n : names)
        EXPECT_EQ(Manutenzione::nomeEnte(QString::fromLatin1(n.tipo), n.numero), QString::fromUtf8(n.want)) << n.tipo;
    struct Length {
        int secondi;
        const char* want;
    };
    const Length lengths[] = {{0, "meno di un minuto"},  {59, "meno di un minuto"}, {60, "meno di 5 minuti"},
                              {299, "meno di 5 minuti"}, {300, "circa 5 minuti"},   {1000, "circa 15 minuti"},
                              {7199, "circa 115 minuti"}};
    for (const Length& l : lengths) EXPECT_EQ(Manutenzione::durata(l.secondi), QString::fromUtf8(l.want)) << l.secondi;
}

// Lookup is by exact list entry. Besides the size and the first entry, the test checks that the
// two twin kinds resolve to one prefix.
TEST(Manutenzione, KindsListedWithTheirPrefixes) {
    const QStringList& t = Manutenzione::tipi();
    ASSERT_EQ(t.size(), 13);
    EXPECT_EQ(t.first(), QStringLiteral("Cdb"));
    EXPECT_EQ(Manutenzione::prefisso(QStringLiteral("Segnale basso")), QStringLiteral("sgnbasso"));
    EXPECT_EQ(Manutenzione::prefisso(QStringLiteral("Dispositivo di intallonabilità")), QStringLiteral("Int"));
    EXPECT_EQ(Manutenzione::prefisso(QStringLiteral("Dispositivo di blocco")),
              Manutenzione::prefisso(QStringLiteral("Indicazione gemellata")));
    EXPECT_EQ(Manutenzione::prefisso(QStringLiteral("cdb")), QString());  // not an entry: every kind
}

// A second generator with the rig's seed reproduces the first draw, so T is the length in seconds
// that the intervention should get. T > 2 keeps the T-1 step below a real wait of more than one
// tick.
TEST(Manutenzione, InterventionEndsAfterItsTimeWithTheObjectAsNew) {
    MaintenanceRig r;
    Random same{11};
    const int T = static_cast<int>(same.next() * r.durata);
    ASSERT_GT(T, 2);

    const QString answer = r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QStringLiteral("14"));
    EXPECT_EQ(answer, QStringLiteral("Ente numero 24 (cdb 14) posto in manutenzione. L'operazione richiede ") +
                          Manutenzione::durata(T) + QLatin1Char('.'));
    EXPECT_EQ(r.m->EnteManutenzione, 24);
    EXPECT_TRUE(r.tmr->enabled());
    // The timer's tag carries the seconds still left, as text.
    EXPECT_EQ(r.tmr->tag, QString::number(T));

    // A second request while it runs names the object under maintenance.
    EXPECT_EQ(r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QStringLiteral("12")),
              QStringLiteral("Impossibile eseguire manutenzione. E' già in corso un intervento di manutenzione "
                             "all'enteEnte 24 (cdb 14)."));
    EXPECT_EQ(r.m->EnteManutenzione, 24);

    // The failed object stays failed until the work is done.
    r.timers.advance(static_cast<std::int64_t>(T - 1) * 1000);
    EXPECT_EQ(r.stato(24), 0.0);
    EXPECT_TRUE(r.calls.empty());
    r.timers.advance(1000);
    EXPECT_EQ(r.stato(24), 1.0);
    EXPECT_DOUBLE_EQ(r.stato(21), 0.95);  // the object of the refused request is untouched
    // Completion stops the timer and makes one call, with a fixed caller and the kind
    // "Informazione".
    EXPECT_FALSE(r.tmr->enabled());
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].chiamante, QStringLiteral("Operaio Manutenzione impianto"));
    EXPECT_EQ(r.calls[0].testo, QStringLiteral("Manutenzione ente 24 (cdb 14) conclusa."));
    EXPECT_EQ(r.calls[0].tipo, QStringLiteral("Informazione"));

    // The crew is free again.
    EXPECT_TRUE(
        r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QStringLiteral("12")).startsWith("Ente numero 21 (cdb 12) "));
}

// Unparseable and unknown numbers get kNessunEnte, and an empty number gets an empty reply. None
// of them starts the timer or sets EnteManutenzione away from 0. The ID path refuses the unknown
// 999 the same way.
TEST(Manutenzione, RefusedRequestsChangeNothing) {
    MaintenanceRig r;
    EXPECT_EQ(r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QStringLiteral("abc")), Manutenzione::kNessunEnte);
    EXPECT_EQ(r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QStringLiteral("77")), Manutenzione::kNessunEnte);
    EXPECT_EQ(r.m->EffettuaManutenzione(QStringLiteral("Cdb"), QString()), QString());
    EXPECT_FALSE(r.tmr->enabled());
    EXPECT_EQ(r.m->EnteManutenzione, 0);
    EXPECT_EQ(r.m->EffettuaManutenzioneId(999), Manutenzione::kNessunEnte);
    EXPECT_FALSE(r.tmr->enabled());
}

// With nothing left to count, the first tick already completes the intervention and stops the
// timer.
TEST(Manutenzione, ShortestInterventionEndsOnTheFirstTick) {
    MaintenanceRig r;
    r.durata = 1;  // T is always 0
    EXPECT_EQ(
        r.m->EffettuaManutenzioneId(24),
        QStringLiteral("Ente numero 24 (cdb 14) posto in manutenzione. L'operazione richiede meno di un minuto."));
    r.timers.advance(1000);
    EXPECT_EQ(r.stato(24), 1.0);
    EXPECT_FALSE(r.tmr->enabled());
}

// Renaming the table makes the final write fail. The expected result is that the timer stays
// enabled with no call made and one notice posted. Once the table is back, the next tick writes
// 1.0 and makes exactly one call.
TEST(Manutenzione, ObjectThatCannotBeWrittenIsRetriedNotLost) {
    MaintenanceRig r;
    r.durata = 1;
    r.m->EffettuaManutenzioneId(24);
    r.st->exec(QStringLiteral("ALTER TABLE enti RENAME TO enti_altrove"));
    r.timers.advance(1000);
    EXPECT_TRUE(r.tmr->enabled());
    EXPECT_TRUE(r.calls.empty());
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].startsWith(QStringLiteral("Manutenzione ente 24: stato non aggiornato")));
    r.st->exec(QStringLiteral("ALTER TABLE enti_altrove RENAME TO enti"));
    r.timers.advance(1000);
    EXPECT_EQ(r.stato(24), 1.0);
    EXPECT_FALSE(r.tmr->enabled());
    EXPECT_EQ(r.calls.size(), 1u);
}

}  // namespace
}  // namespace orv::test
