// The two train enquiries on the demo line at 07:00 of its own day: the
// running of a train on time and of one running late, a train held here
// past its departure, the characteristics, and the texts that are refused.
#include <gtest/gtest.h>

#include "TrafficRig.h"

using namespace orv;
using orv::test::TrafficRig;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

// One line per station: station|planned arrival|planned departure|actual arrival|actual departure.
QStringList table(const EnquiryAnswer& a) {
    QStringList l;
    // A time not yet known is an empty field, so a station not yet reached ends in "||".
    for (const EnquiryStop& f : a.fermate)
        l << QStringList{f.stazione, f.arrivoPrevisto, f.partenzaPrevista, f.arrivoEffettivo, f.partenzaEffettiva}.join(
            '|');
    return l;
}

}  // namespace

TEST(InfoCircolazione, ATrainOnTimeThatHasEndedItsRun) {
    TrafficRig r;
    InfoCircolazione q(r.enquiryContext());
    // The leading space is accepted: " 2101" is read as train 2101.
    const auto a = q.invia(s(" 2101"));
    EXPECT_EQ(a.esito, EnquiryAnswer::Esito::Mostrato);
    EXPECT_EQ(a.numero, 2101);
    EXPECT_EQ(a.info, s("Il treno R 2101, partito da Pontalba il giorno 1/01/1970, viaggia con 0 minuti di ritardo. "
                        "Il treno è arrivato nella stazione di Montecalvo Alto alle ore 6:27."));
    // The first station has no arrival and the last no departure. On time, each actual time equals
    // the planned one.
    EXPECT_EQ(table(a), (QStringList{"Pontalba||5:40||5:40", "Castelmarzo|5:47|5:48|5:47|5:48",
                                     "Roccaverde|5:56|5:57|5:56|5:57", "Valderio|6:04|6:05|6:04|6:05",
                                     "Sorbano|6:15|6:16|6:15|6:16", "Montecalvo Alto|6:27||6:27|"}));
    EXPECT_TRUE(a.messaggio.isEmpty());
}

TEST(InfoCircolazione, ATrainRunningLateShowsOnlyWhatHasHappened) {
    TrafficRig r;
    // This delays 2102 by 1200 seconds, which is 20 minutes, with cause "CS 01".
    r.late(2102, 1200, s("CS 01"));
    InfoCircolazione q(r.enquiryContext());
    const auto a = q.invia(s("2102"));
    EXPECT_EQ(a.info, s("Il treno R 2102, partito da Montecalvo Alto il giorno 1/01/1970, viaggia con 20 minuti di "
                        "ritardo. Il treno è partito/transitato dalla stazione di Valderio alle ore 6:54."));
    // Only what has happened by 07:00 shows. Valderio's departure, 6:34 plus 20 minutes, gives
    // 6:54. Roccaverde's arrival would be 6:41 plus 20, that is 7:01, after the enquiry, so it and
    // every later station stay empty.
    EXPECT_EQ(table(a),
              (QStringList{"Montecalvo Alto||6:12||6:12", "Sorbano|6:23|6:24|6:43|6:44", "Valderio|6:33|6:34|6:53|6:54",
                           "Roccaverde|6:41|6:42||", "Castelmarzo|6:50|6:51||", "Pontalba|6:59|||"}));
}

// Standing here past its expected departure without having left: the
// stations after this one show no actual time, though their expected
// times have passed.
TEST(InfoCircolazione, ATrainHeldHereHidesTheRestOfItsRun) {
    TrafficRig r;
    r.lib.StartTime = 20000;  // the session started at 5:33: every event since must be seen
    // This logs 2101's arrival at Roccaverde at 21404 seconds, 5:56:44, which shows as 5:56 in the
    // table and the info text.
    r.lib.RegistraEvento(s("Arrivo"), 2101, 21404, s("Roccaverde"));
    r.place(2101, s("15 0|100"), s("22 30 9"));
    InfoCircolazione q(r.enquiryContext());
    const auto a = q.invia(s("2101"));
    // Roccaverde has its actual arrival but no actual departure, and the stations from Valderio on
    // show no actual times though 6:05 has passed.
    EXPECT_EQ(table(a),
              (QStringList{"Pontalba||5:40||5:40", "Castelmarzo|5:47|5:48|5:47|5:48", "Roccaverde|5:56|5:57|5:56|",
                           "Valderio|6:04|6:05||", "Sorbano|6:15|6:16||", "Montecalvo Alto|6:27|||"}));
    EXPECT_EQ(a.info, s("Il treno R 2101, partito da Pontalba il giorno 1/01/1970, viaggia con 0 minuti di ritardo. "
                        "Il treno è arrivato nella stazione di Roccaverde alle ore 5:56."));
}

TEST(InfoCircolazione, RefusedTextsAndTrainsThatDoNotCallHere) {
    TrafficRig r;
    // A train known to the line but without a timetable.
    r.ln->exec(
        QStringLiteral("INSERT INTO generalita_treni (Numero, Classificazione, \"IF\", Causa_ritardo, "
                       "Posizione1, Posizione2, Stato) VALUES (77777, 'R', 'FVR', '--', 'L', 'S', '0')"));
    // The line database's digest, taken before the enquiries, must match the one taken after them,
    // whether the text was refused or answered.
    const QByteArray before = orv::test::lineDigest(*r.ln);
    InfoCircolazione q(r.enquiryContext());
    using E = EnquiryAnswer::Esito;
    // Empty text is refused like non-numeric text, and a train unknown to the line is told apart
    // from one known without a timetable. 8101 is shown with its two stations and a remark that it
    // does not call here.
    struct Case {
        const char* typed;
        E esito;
        const char* messaggio;
        int stations;
    } cases[] = {
        {"12a", E::NonNumerico, "Il numero di treno inserito non è correttamente formattato!", 0},
        {"", E::NonNumerico, "Il numero di treno inserito non è correttamente formattato!", 0},
        {"99999", E::TrenoSconosciuto, "Nessun treno con il numero 99999 circola sulla linea.", 0},
        {"77777", E::SenzaOrario, "Il treno 77777 non ha orari sulla linea.", 0},
        {"8101", E::Mostrato, "Il treno 8101 non ferma e non transita a Roccaverde.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto a = q.invia(s(c.typed));
        EXPECT_EQ(a.esito, c.esito);
        EXPECT_EQ(a.messaggio, s(c.messaggio));
        EXPECT_EQ(static_cast<int>(a.fermate.size()), c.stations);
        // Only a shown train or a train without a timetable is expected to change the window.
        EXPECT_EQ(a.changesWindow(), c.esito == E::Mostrato || c.esito == E::SenzaOrario);
    }
    EXPECT_EQ(orv::test::lineDigest(*r.ln), before);
}

TEST(InfoConvogli, CharacteristicsAndPlannedTimes) {
    TrafficRig r;
    r.late(2102, 1200, s("CS 01"));
    // Nine characteristics come back in order. The times are the planned ones, so the 20-minute
    // delay does not appear.
    InfoConvogli q(r.enquiryContext());
    const auto a = q.invia(s("2102"));
    EXPECT_EQ(a.esito, EnquiryAnswer::Esito::Mostrato);
    EXPECT_EQ(QStringList(a.info.begin(), a.info.end()),
              (QStringList{"2102", "R", "FVR", "ALn 663 x2", " 0 1 2 3 4 5 6 ", "Non presenti",
                           "Al treno NON VIENE applicata marcia prioritaria", "110 metri", "B"}));
    // Planned times only, whatever the delay.
    EXPECT_EQ(table(a), (QStringList{"Montecalvo Alto||6:12||", "Sorbano|6:23|6:24||", "Valderio|6:33|6:34||",
                                     "Roccaverde|6:41|6:42||", "Castelmarzo|6:50|6:51||", "Pontalba|6:59|||"}));

    // Setting Marcia_prioritaria to 1 for 9501 turns the priority text into the one saying it is
    // applied.
    r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Marcia_prioritaria = 1 WHERE Numero = 9501"));
    const auto b = q.invia(s("9501"));
    EXPECT_EQ(b.info[5], s("tBiz"));
    EXPECT_EQ(b.info[6], s("Al treno VIENE applicata marcia prioritaria"));
    EXPECT_EQ(b.info[7], s("330 metri"));
    EXPECT_EQ(b.info[8], s("P"));
    // At Castelmarzo, 9501's planned arrival and departure are both 8:25.
    EXPECT_EQ(table(b).mid(1, 2), (QStringList{"Castelmarzo|8:25|8:25||", "Roccaverde|8:31|8:33||"}));
}

TEST(InfoConvogli, LongNotesAreCutWithTheWholeNoteAsTooltip) {
    TrafficRig r;
    InfoConvogli q(r.enquiryContext());
    // Sixty letters x plus "abcd" make a 64-character note.
    const QString sixtyFour = QString(60, QLatin1Char('x')) + QStringLiteral("abcd");
    // A 64-character note shows its first 60 characters plus "...", with the whole note as
    // tooltip. A 63-character note shows whole with no tooltip, and a note of only spaces shows
    // "Non presenti".
    struct Case {
        QString note;
        QString shown;
        QString tooltip;
    } cases[] = {
        {sixtyFour, QString(60, QLatin1Char('x')) + QStringLiteral("..."), sixtyFour},
        {sixtyFour.left(63), sixtyFour.left(63), QString()},
        {QStringLiteral("   "), QStringLiteral("Non presenti"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.size());
        // The note is bound as a parameter, so its text is stored exactly as written.
        r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Note = ? WHERE Numero = 2101"), {c.note});
        const auto a = q.invia(s("2101"));
        EXPECT_EQ(a.info[5], c.shown);
        EXPECT_EQ(a.noteTooltip, c.tooltip);
    }
    r.ln->exec(QStringLiteral("UPDATE generalita_treni SET Note = NULL WHERE Numero = 2101"));
    // A NULL note also shows "Non presenti".
    EXPECT_EQ(q.invia(s("2101")).info[5], s("Non presenti"));
}

TEST(InfoConvogli, RefusedTexts) {
    TrafficRig r;
    const QByteArray before = orv::test::lineDigest(*r.ln);
    InfoConvogli q(r.enquiryContext());
    // The letter o inside "7o1" makes the text not numeric.
    EXPECT_EQ(q.invia(s("7o1")).esito, EnquiryAnswer::Esito::NonNumerico);
    const auto unknown = q.invia(s("4"));
    EXPECT_EQ(unknown.esito, EnquiryAnswer::Esito::TrenoSconosciuto);
    EXPECT_EQ(unknown.messaggio, s("Nessun treno con il numero 4 circola sulla linea."));
    // An unknown train leaves the window as it was.
    EXPECT_FALSE(unknown.changesWindow());
    // A train that does not reach this station is shown, with a remark.
    const auto shuttle = q.invia(s("8100"));
    EXPECT_EQ(shuttle.esito, EnquiryAnswer::Esito::Mostrato);
    EXPECT_EQ(shuttle.messaggio, s("Il treno 8100 non ferma e non transita a Roccaverde."));
    // 8100 runs only from Castelmarzo to Pontalba, and it is shown with planned times only.
    EXPECT_EQ(table(shuttle), (QStringList{"Castelmarzo||6:40||", "Pontalba|6:47|||"}));
    EXPECT_EQ(orv::test::lineDigest(*r.ln), before);
}
