// The train list and the M-53 register on the demo line at 07:00 of its
// own day, and on a synthetic line for the time window and the delay
// announcements.
#include <gtest/gtest.h>

#include "TrafficRig.h"
#include "operator/M53.h"

using namespace orv;
using orv::test::SyntheticLine;
using orv::test::TrafficRig;

namespace {

// Every expected text goes through this, so literals are read as UTF-8.
QString s(const char* t) { return QString::fromUtf8(t); }

// Copies the row's cells into a QStringList so a whole row can be compared with one EXPECT_EQ and
// printed in full when it differs.
QStringList cells(const TrainListRow& r) {
    QStringList l;
    for (const QString& c : r.cells) l << c;
    return l;
}

// Linear search by train number; yields nullptr when the train is not among the rows, which is why
// the table-driven tests ASSERT the result before reading it.
const TrainListRow* rowOf(const TrainList& list, int n) {
    for (const TrainListRow& r : list.rows())
        if (r.numero == n) return &r;
    return nullptr;
}

// Train numbers in the order the list shows its rows, so the ordering is checked in one
// comparison.
QList<int> numbers(const TrainList& list) {
    QList<int> l;
    for (const TrainListRow& r : list.rows()) l << r.numero;
    return l;
}

}  // namespace

// 07:00: 2103 stands at the protection signal five minutes late, 2102 comes
// from Valderio twenty minutes late and is announced at access 3, 4201 has
// ended its run on track III, the freight 50105 is passing over track I
// three minutes late, the Intercity 701 is due at 07:08.
TEST(TrainList, RowsAndTextsOfTheDemoStationAtSevenOClock) {
    TrafficRig r;
    // late takes seconds, so 300, 1200 and 180 are the 5, 20 and 3 minutes expected as "+ 5", "+
    // 20" and "+ 3" in the cases below.
    r.late(2103, 300, s("--"));
    r.place(2103, s("1 40|0"), s("10 150 1"));
    r.late(2102, 1200, s("CS 01"));
    // With 2102 announced at access 3, its expected state below is "In arrivo dal punto origine
    // 03" and its position is Valderio, the station it comes from, rather than a circuit.
    r.s.TrenoAnnunciatoAccesso[3] = s("2102");
    r.s.AttesaATAccesso[3] = 25;
    r.place(4201, s("17 0|20"), s("4 7"));
    r.late(50105, 180, s("--"));
    r.place(50105, s("15 200|80"), s("0"), true, 60);

    TrainList list(r.listContext());
    int rebuilt = 0;
    // changed is counted to show that one ElaborazioneContenuti call notifies exactly once.
    list.changed = [&] { ++rebuilt; };
    list.ElaborazioneContenuti();
    EXPECT_EQ(rebuilt, 1);
    EXPECT_TRUE(list.lastError().isEmpty()) << list.lastError().toStdString();

    // 18 stops within the hour: the window narrows to 16 × 3600 / 18 s.
    EXPECT_EQ(list.halfWindow(), 3200);
    // Rows follow their times at the station: 6301 at 6:20 and 4201 at 6:26 lead, and 50105 at
    // 6:58 comes before 701 at 7:08; 4201, which ended its run at 6:26, is still listed.
    EXPECT_EQ(numbers(list),
              (QList<int>{6301, 4201, 6300, 2102, 4200, 2103, 50105, 60503, 701, 4203, 2104, 9701, 6303, 4202}));

    // texts is the whole row in column order: number, category, relation, arrival, departure,
    // delay, cause, track, a NO column, an empty one, state and position; an empty arrival marks a
    // train starting here, an empty departure one ending its run.
    struct Case {
        int train;
        QStringList texts;
        TrainListMark mark;
    } cases[] = {
        {2103,
         {"2103", "R - FVR", "Pontalba - Montecalvo Alto", "6:56", "6:57", "+ 5", "--", "1", "NO", "",
          "Attesa apertura segnale - 0km/h", "cdb 1"},
         TrainListMark::AtSignal},
        {2102,
         {"2102", "R - FVR", "Montecalvo Alto - Pontalba", "6:41", "6:42", "+ 20", "CS 01", "2", "NO", "",
          "In arrivo dal punto origine 03", "Valderio"},
         TrainListMark::Late},
        {4201,
         {"4201", "R - FVR", "Pontalba - Roccaverde", "6:26", "", "  0", "--", "3", "NO", "", "Termine corsa - 0km/h",
          "cdb 17"},
         TrainListMark::None},
        {50105,
         {"50105", "MRV - MercoRail", "Pontalba - Montecalvo Alto", "6:58", "6:58", "+ 3", "--", "1", "NO", "",
          "In movimento - 60km/h", "cdb 15"},
         TrainListMark::Due},
        {701,
         {"701", "IC - FVR", "Pontalba - Montecalvo Alto", "7:08", "7:08", "  0", "--", "1", "NO", "", "--",
          "Pontalba"},
         TrainListMark::Due},
        // Started here at 6:20 (before the session): gone towards Valderio.
        {6301,
         {"6301", "LOC - FVR", "Roccaverde - Montecalvo Alto", "", "6:20", "  0", "--", "4A", "NO", "", "--",
          "Montecalvo Alto"},
         TrainListMark::None},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels any failure with the train number; ASSERT_TRUE ends the test before
        // a missing row is dereferenced.
        SCOPED_TRACE(c.train);
        const TrainListRow* row = rowOf(list, c.train);
        ASSERT_TRUE(row);
        EXPECT_EQ(cells(*row), c.texts);
        EXPECT_EQ(row->mark, c.mark);
    }
    // Nothing has been announced: every delay is new to the list.
    EXPECT_TRUE(r.announced.isEmpty());
}

TEST(TrainList, StatesSpeedsAndPositionsAsTheListWritesThem) {
    // One rig serves every case: each place overwrites 2104's position and state, and a fresh list
    // is built from it. pos2's first field lists the circuits joined by '|', shown as "cdb 15, 6,
    // 4"; the state text comes from the first code of stato with the speed appended.
    TrafficRig r;
    struct Case {
        const char* pos2;
        const char* stato;
        int speed;
        const char* stateText;
        const char* position;
    } cases[] = {
        {"15 100|20", "0", 30, "In movimento - 30km/h", "cdb 15"},
        {"15|6|4 10|200", "0 PASS", 30, "In movimento - 30km/h", "cdb 15, 6, 4"},
        {"L|28 0|40", "0", 60, "In movimento - 60km/h", "cdb L, 28"},
        {"16 0|20", "20 45 5", 0, "Servizio viaggiatori - 0km/h", "cdb 16"},
        {"16 0|20", "22 120 5", 0, "Attesa orario partenza - 0km/h", "cdb 16"},
        {"16 0|20", "30", 0, "Guasto tecnico - 0km/h", "cdb 16"},
        {"16 0|20", "4", 0, "Termine corsa - 0km/h", "cdb 16"},
        // A code the list does not know shows itself, never another column's text.
        {"16 0|20", "77 3", 0, "Stato non previsto (77 3) - 0km/h", "cdb 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stato);
        r.place(2104, s(c.pos2), s(c.stato), true, c.speed);
        TrainList list(r.listContext());
        list.ElaborazioneContenuti();
        const TrainListRow* row = rowOf(list, 2104);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->cells[TrainList::Stato], s(c.stateText));
        EXPECT_EQ(row->cells[TrainList::Posizione], s(c.position));
    }
    // A train failed on the line keeps its state; with no approach it is "--".
    r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Posizione1 = 'L', Stato = '30' WHERE Numero = 2104"));
    TrainList list(r.listContext());
    list.ElaborazioneContenuti();
    // With Posizione1 set to 'L', the state loses the " - 0km/h" suffix that the in-station rows
    // carry.
    EXPECT_EQ(rowOf(list, 2104)->cells[TrainList::Stato], s("Guasto tecnico"));
    // 701 was never placed, so nothing is known of it.
    EXPECT_EQ(rowOf(list, 701)->cells[TrainList::Stato], s("--"));
}

// Without the running enquiry a train outside the station has no position
// and delays are given to five minutes.
TEST(TrainList, WithoutTheRunningEnquiry) {
    TrafficRig r;
    // 7 * 60 + 30 s is 7 min 30 s, expected as "+ 5": without the enquiry the delay is cut down to
    // a multiple of five minutes.
    r.late(2102, 7 * 60 + 30, s("CS 01"));
    r.place(4201, s("17 0|20"), s("4 7"));
    // listContext(false) is the context without the running enquiry.
    TrainList list(r.listContext(false));
    list.ElaborazioneContenuti();
    EXPECT_EQ(cells(*rowOf(list, 2102)).mid(5, 2), (QStringList{"+ 5", "CS 01"}));
    EXPECT_EQ(rowOf(list, 2102)->cells[TrainList::Posizione], s("--"));
    EXPECT_EQ(rowOf(list, 701)->cells[TrainList::Posizione], s("--"));
    // 4201 stands in the station on circuit 17, so it keeps its position even without the enquiry.
    EXPECT_EQ(rowOf(list, 4201)->cells[TrainList::Posizione], s("cdb 17"));
    // Every delay is new to the list: each goes to the announcements.
    EXPECT_EQ(r.announced.size(), static_cast<int>(list.rows().size()));
    r.announced.clear();
    // A second build with unchanged delays announces nothing.
    list.ElaborazioneContenuti();
    EXPECT_TRUE(r.announced.isEmpty());
    r.late(2102, 180, s("CS 01"));  // 10 min 30 s: "+ 10"
    list.ElaborazioneContenuti();
    EXPECT_EQ(rowOf(list, 2102)->cells[TrainList::Ritardo], s("+ 10"));
    // The announcement holds the train number and, after '@', 25200 s, which is 07:00; 2102 has
    // moved from the 5-minute step to the 10-minute step.
    EXPECT_EQ(r.announced, QStringList{s("2102@25200")});
}

// The half window is 16 × 3600 / stops seconds, capped at 3600: 17 stops give 57600 / 17 = 3388 s,
// 32 give 1800 s. Stops sit 100 s apart from T - 1700, so even the 32nd, at T + 1400, falls inside
// 1800 s and every one is listed.
TEST(TrainList, TheTimeWindowKeepsAboutSixteenTrains) {
    struct Case {
        int stops;
        int halfWindow;
    } cases[] = {{8, 3600}, {16, 3600}, {17, 3388}, {32, 1800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stops);
        SyntheticLine line;
        for (int i = 0; i < c.stops; ++i) line.addTrain(1000 + i, SyntheticLine::T - 1700 + i * 100);
        // Beyond every window: never counted, never listed.
        line.addTrain(2000, SyntheticLine::T + 3600);
        line.addTrain(2001, SyntheticLine::T - 3660);
        QStringList announced;
        TrainList list(line.listContext(true, &announced));
        list.ElaborazioneContenuti();
        EXPECT_EQ(list.halfWindow(), c.halfWindow);
        EXPECT_EQ(static_cast<int>(list.rows().size()), c.stops);
    }
}

// A delay is announced when it enters a higher five-minute step: the old
// delay divided by 5 and rounded, the new one divided by 5 and cut.
TEST(TrainList, AGrowingDelayIsAnnouncedOnceItEntersAHigherFiveMinuteStep) {
    // Traced through the rule: 2 -> 5 compares round(0.4) = 0 with cut(1.0) = 1 and announces; 4
    // -> 5 compares round(0.8) = 1 with 1 and does not; 6 -> 3 gives 1 against 0, so a shrinking
    // delay is not announced.
    struct Case {
        int from, to;
        bool announced;
    } cases[] = {{2, 5, true},  {4, 5, false},  {7, 10, true},   {8, 10, false}, {0, 5, true},
                 {5, 9, false}, {12, 15, true}, {13, 15, false}, {6, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.from).arg(c.to).toStdString());
        SyntheticLine line;
        // Due at T + 600, so the list holds just this row, read below at index 0.
        line.addTrain(2101, SyntheticLine::T + 600);
        QStringList announced;
        TrainList list(line.listContext(true, &announced));
        line.setDelay(2101, c.from);
        list.ElaborazioneContenuti();
        // The first build shows the starting delay, with zero written as "  0" rather than "+ 0",
        // and announces nothing.
        ASSERT_EQ(list.rows().at(0).cells[TrainList::Ritardo],
                  QStringLiteral("+ %1").arg(c.from).replace("+ 0", "  0"));
        EXPECT_TRUE(announced.isEmpty());
        line.setDelay(2101, c.to);
        list.ElaborazioneContenuti();
        EXPECT_EQ(announced.size(), c.announced ? 1 : 0);
        if (c.announced) {
            // The time after '@' is SyntheticLine::T, not the train's own time T + 600.
            EXPECT_EQ(announced.front(), QStringLiteral("2101@%1").arg(SyntheticLine::T));
        }
        // The same delay again: nothing more.
        list.ElaborazioneContenuti();
        EXPECT_EQ(announced.size(), c.announced ? 1 : 0);
    }
}

TEST(TrainList, NothingKnownMeansNoDelayAndNoCause) {
    SyntheticLine line;
    line.addTrain(2101, SyntheticLine::T + 3000);  // still at Monte until T + 1200
    line.ln->exec(QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = 'CS 01' WHERE Numero = 2101"));
    QStringList announced;
    TrainList list(line.listContext(true, &announced));
    // Before the train has left Monte no delay is known, so delay and cause both show "--" even
    // though the database holds cause CS 01.
    list.ElaborazioneContenuti();
    ASSERT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(cells(list.rows().at(0)).mid(5, 2), (QStringList{"--", "--"}));
}

TEST(TrainList, RebuiltEveryMinuteOnItsTimer) {
    TrafficRig r;
    TrainListContext c = r.listContext();
    // host supplies the timers, so the minute ticks are driven by host.advance instead of a real
    // clock.
    c.timers = &r.host;
    TrainList list(std::move(c));
    int rebuilt = 0;
    list.changed = [&] { ++rebuilt; };
    ASSERT_TRUE(list.tmrUpdate());
    EXPECT_EQ(list.tmrUpdate()->interval(), 60000);
    // This direct call already counts as the first rebuild.
    list.ElaborazioneContenuti();
    EXPECT_EQ(rowOf(list, 2104)->cells[TrainList::Stato], s("--"));

    r.place(2104, s("16 0|20"), s("20 45 5"));
    // 59 s is one second short of the 60000 ms interval: no tick yet, so rebuilt stays at 1.
    r.host.advance(59000);
    EXPECT_EQ(rebuilt, 1);
    r.host.advance(1000);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(rowOf(list, 2104)->cells[TrainList::Stato], s("Servizio viaggiatori - 0km/h"));
    // State 21 is expected as "In partenza"; one more full interval brings the third rebuild.
    r.place(2104, s("16 0|20"), s("21 30 5"));
    r.host.advance(60000);
    EXPECT_EQ(rebuilt, 3);
    EXPECT_EQ(rowOf(list, 2104)->cells[TrainList::Stato], s("In partenza - 0km/h"));
}

TEST(TrainList, AFailureOfTheLineKeepsTheRowsAndSaysWhy) {
    TrafficRig r;
    TrainList list(r.listContext());
    list.ElaborazioneContenuti();
    const size_t shown = list.rows().size();
    ASSERT_GT(shown, 0u);
    // Renaming the Stato column makes the list's query fail on the next build.
    r.ln->exec(QStringLiteral("ALTER TABLE generalita_treni RENAME COLUMN Stato TO Stato_vecchio"));
    list.ElaborazioneContenuti();
    EXPECT_EQ(list.rows().size(), shown);
    EXPECT_FALSE(list.lastError().isEmpty());
}

// ---------------------------------------------------------------- M-53

namespace {

// The register is given the rig's station and, through orv::test::borrowed, its library.
M53Context m53Context(TrafficRig& r) {
    M53Context c;
    c.station = &r.station;
    c.lib = orv::test::borrowed(r.lib);
    return c;
}

// Column 0 of a register row is the train number.
QStringList registerNumbers(const M53& m) {
    QStringList l;
    for (const M53Row& row : m.rows()) l << row.cells[0];
    return l;
}

}  // namespace

TEST(M53Register, TheDaysTrainsInTimetableOrder) {
    TrafficRig r;
    M53 m(m53Context(r));
    m.ElaborazioneContenuti();
    ASSERT_TRUE(m.lastError().isEmpty());
    // At 07:00 the register's day starts at 0, the midnight before.
    EXPECT_EQ(m.dayStart(), 0);
    // Each timetable stop at Roccaverde that day is one register row.
    const int due =
        r.ln->scalar(QStringLiteral("SELECT count(*) FROM circolazione WHERE Stazione = 'Roccaverde'")).toInt();
    ASSERT_EQ(static_cast<int>(m.rows().size()), due);
    EXPECT_EQ(registerNumbers(m).mid(0, 5), (QStringList{"50101", "50100", "60501", "50103", "60500"}));
    // In order of arrival, or departure for the trains that start here.
    for (size_t i = 1; i < m.rows().size(); ++i) {
        // Trains starting here have no arrival, so their departure is the sort key.
        auto key = [](const M53Row& row) { return row.arrivo ? *row.arrivo : *row.partenza; };
        EXPECT_LE(key(m.rows()[i - 1]), key(m.rows()[i])) << i;
    }
    auto row = [&](const char* n) {
        for (const M53Row& x : m.rows())
            if (x.cells[0] == QLatin1String(n)) return QStringList(x.cells.begin(), x.cells.end());
        return QStringList();
    };
    // Register rows have seven columns: number, category, relation, arrival, departure, track and
    // a last one such as "tBiz"; there is no delay, state or position as in the train list.
    EXPECT_EQ(row("2101"), (QStringList{"2101", "R - FVR", "Pontalba - Montecalvo Alto", "5:56", "5:57", "1", ""}));
    EXPECT_EQ(row("9501"),
              (QStringList{"9501", "ES* - FVR", "Pontalba - Montecalvo Alto", "8:31", "8:33", "1", "tBiz"}));
    EXPECT_EQ(row("6301"), (QStringList{"6301", "LOC - FVR", "Roccaverde - Montecalvo Alto", "", "6:20", "4A", ""}));
    EXPECT_EQ(row("4201"), (QStringList{"4201", "R - FVR", "Pontalba - Roccaverde", "6:26", "", "3", ""}));
}

TEST(M53Register, TheDayRunsFromMidnightToMidnightBothExcluded) {
    TrafficRig r;
    // 50105 passes exactly at the next midnight, 50103 a second before it.
    r.ln->exec(
        QStringLiteral("UPDATE circolazione SET Orario_arrivo = 86400, Orario_partenza = 86400, "
                       "Effettivo_arrivo = 86400, Effettiva_partenza = 86400 "
                       "WHERE Numero = 50105 AND Stazione = 'Roccaverde'"));
    r.ln->exec(
        QStringLiteral("UPDATE circolazione SET Orario_arrivo = 86399, Orario_partenza = 86399, "
                       "Effettivo_arrivo = 86399, Effettiva_partenza = 86399 "
                       "WHERE Numero = 50103 AND Stazione = 'Roccaverde'"));
    // now 86430 is 30 s past the next midnight, so the day starts at 86400: 50103 at 86399 falls
    // in the previous day, and 50105 at exactly 86400 is the new day's start, which is excluded as
    // well.
    struct Case {
        std::int32_t now;
        std::int32_t dayStart;
    } cases[] = {{30, 0}, {TrafficRig::k0700, 0}, {86370, 0}, {86430, 86400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        r.now = c.now;
        M53 m(m53Context(r));
        m.ElaborazioneContenuti();
        EXPECT_EQ(m.dayStart(), c.dayStart);
        const QStringList n = registerNumbers(m);
        EXPECT_FALSE(n.contains("50105"));
        EXPECT_EQ(n.contains("50103"), c.dayStart == 0);
        if (c.dayStart == 0) {
            // 86399 is the latest time of that day, so 50103 closes the register.
            EXPECT_EQ(n.last(), "50103");
        }
    }
}
