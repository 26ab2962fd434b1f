// The station telephone on the demo station Roccaverde: the answers of the
// incoming calls and their effect on the trains, the outgoing calls with
// their effects and replies, and the refusal of bad input.
#include <gtest/gtest.h>

#include "PhoneRig.h"
#include "common/Stati.h"

using namespace orv;
using orv::test::PhoneRig;

namespace {

// Recipient labels exactly as TelephoneOut::destinatari() lists them; those holding a placeholder
// are sent unchanged, and the reply names the caller with it filled in, so kCT for train 2101
// comes back as "CT 2101" and kCS for Valderio as "CS Valderio".
const QString kDC = QStringLiteral("Dirigente Centrale");
const QString kPdM = QStringLiteral("PdM Treno <Numero Treno>");
const QString kCT = QStringLiteral("CT Treno <Numero Treno>");
const QString kCS = QStringLiteral("CS <Nome Stazione>");
const QString kOperaio = QStringLiteral("Operaio Manutenzione impianto");

// Builds the QString from UTF-8, so accented texts such as "già" or "è" compare equal to what the
// telephone produces.
QString s(const char* t) { return QString::fromUtf8(t); }

}  // namespace

// ------------------------------------------------------------ incoming side

TEST(TelephoneIn, EveryMessageTypeOffersItsAnswersAndAnUnknownTypeKeepsTheList) {
    // A fresh rig has no call pending, so the offered answers start empty.
    PhoneRig r;
    EXPECT_TRUE(r.phone.risposte().isEmpty());
    // Each incoming message type paired with the answers the telephone must offer for it, in the
    // order offered.
    struct Case {
        const char* tipo;
        QStringList risposte;
    };
    const Case cases[] = {
        {"Soppressione", {s("Inteso soppressione treno")}},
        {"Treno Straordinario", {s("Inteso effettuazione treno straordinario")}},
        {"Incrocio/precedenza", {s("Accettazione incrocio/precedenza treno"), s("Rifiuto incrocio/precedenza treno")}},
        {"Informazione", {s("OK")}},
        {"Attesa segnale",
         {s("Attendere 2 minuti"), s("Attendere 5 minuti"), s("Attendere 10 minuti"),
          s("Attendere Dirigente Movimento per consegna prescrizioni")}},
        {"Guasto", {s("Inteso guasto al treno.")}},
        {"Attesa nulla osta DM",
         {s("Attendere 2 minuti per nulla osta DM"), s("Attendere 5 minuti per nulla osta DM"),
          s("Attendere 10 minuti per nulla osta DM")}},
        {"Riparazione/manutenzione", {s("Inteso conclusione lavori")}},
        {"Inibizione invio treni", {s("Inteso divieto invio treni")}},
        {"BT richiesta", {s("Via libera treno"), s("Rifiuto consenso invio treno")}},
        {"Ritardo", {s("OK")}},
    };
    // Each call comes from the central controller and is answered at once, so the line is free
    // again and the next type becomes the current call rather than waiting in the queue behind it.
    for (const Case& c : cases) {
        r.phone.RiceviComunicazione(s("Dirigente Centrale"), s("messaggio"), QString::fromUtf8(c.tipo));
        ASSERT_TRUE(r.phone.occupato()) << c.tipo;
        EXPECT_EQ(r.phone.risposte(), c.risposte) << c.tipo;
        // Invia returns true here because a call is pending and the text is one of its offered
        // answers.
        EXPECT_TRUE(r.phone.Invia(c.risposte.front()));
    }
    // The last type answered, Ritardo, also offered only "OK", so this checks that the list stays
    // {"OK"} for a type absent from the table above.
    r.phone.RiceviComunicazione(s("Ufficio lavori"), s("?"), s("Sconosciuto"));
    EXPECT_EQ(r.phone.risposte(), QStringList{s("OK")});
}

TEST(TelephoneIn, WaitingAnswersSetTheTrainsSecondsAndKeepTheSignal) {
    // stato is the train's Stato field before the call and dopo is the field after the answer; the
    // fields are separated by spaces.
    struct Case {
        const char* tipo;
        const char* stato;
        const char* risposta;
        const char* dopo;
    };
    // Waiting answers set the second field to their minutes times 60: "15 60 7" with 5 minutes
    // becomes "15 300 7", and the prescriptions answer gives 900. For "Attesa segnale" the third
    // field is kept. For "Attesa nulla osta DM" it is dropped ("15 60 7" gives "15 300"). A state
    // with two fields never gains a third.
    const Case cases[] = {
        {"Attesa segnale", "15 60 7", "Attendere 5 minuti", "15 300 7"},
        {"Attesa segnale", "10 -1 9", "Attendere 2 minuti", "10 120 9"},
        {"Attesa segnale", "10 -1 9", "Attendere 10 minuti", "10 600 9"},
        {"Attesa segnale", "14 -1 3", "Attendere Dirigente Movimento per consegna prescrizioni", "14 900 3"},
        {"Attesa segnale", "15 60", "Attendere 5 minuti", "15 300"},
        {"Attesa nulla osta DM", "15 60", "Attendere 2 minuti per nulla osta DM", "15 120"},
        {"Attesa nulla osta DM", "15 60 7", "Attendere 5 minuti per nulla osta DM", "15 300"},
        {"Attesa nulla osta DM", "15 0", "Attendere 10 minuti per nulla osta DM", "15 600"},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so one case's train state cannot leak into the next.
        PhoneRig r;
        // The first field of the second argument names the circuits the train stands on; a later
        // test shows that "15|6" counts as two circuits.
        r.place(2101, s("15 5|265"), QString::fromUtf8(c.stato));
        // The train to change is read from the caller label "PdM 2101", not from the message text.
        r.phone.RiceviComunicazione(s("PdM 2101"), s("Treno 2101 fermo"), QString::fromUtf8(c.tipo));
        ASSERT_TRUE(r.phone.Invia(QString::fromUtf8(c.risposta))) << c.risposta;
        EXPECT_EQ(r.field(2101, "Stato"), QString::fromUtf8(c.dopo)) << c.stato << " / " << c.risposta;
        EXPECT_FALSE(r.phone.occupato());
        // Exactly one answer is counted for each call.
        EXPECT_EQ(r.risposteDate, 1);
    }
}

TEST(TelephoneIn, AWaitAnswerToATrainAlreadyStartedBringsTheDriversReplyFirst) {
    PhoneRig r;
    // The train stands in state "0", which the test name calls already started.
    r.place(2101, s("15 5|265"), s("0"), true, 10);
    r.phone.RiceviComunicazione(s("PdM 2101"), s("Treno 2101 fermo al segnale 9"), s("Attesa segnale"));
    r.phone.RiceviComunicazione(s("PdM 2104"), s("Treno guasto. Richiesta soccorso."), s("Guasto"));
    ASSERT_TRUE(r.phone.Invia(s("Attendere 5 minuti")));
    EXPECT_EQ(r.field(2101, "Stato"), s("0"));
    ASSERT_TRUE(r.phone.current().has_value());
    EXPECT_EQ(*r.phone.current(),
              (PhoneMessage{s("PdM 2101"), s("Ripresa marcia seguito apertura segnale."), s("Informazione")}));
    EXPECT_EQ(r.phone.risposte(), QStringList{s("OK")});
    // Acknowledging the driver's reply lets the queued Guasto call come forward.
    ASSERT_TRUE(r.phone.InviaRisposta(0));
    EXPECT_EQ(r.phone.current()->Tipo_messaggio, s("Guasto"));
}

TEST(TelephoneIn, AnswersToAnUnknownTrainOrCallerChangeNothing) {
    PhoneRig r;
    // A byte snapshot of the rig's databases; equality afterwards proves that no answer wrote
    // anything.
    const QByteArray before = r.databases();
    // Covers a number with no train, a caller whose number does not parse, and a caller label with
    // no train number at all.
    for (const char* caller : {"PdM 99999", "PdM abc", "Dirigente Centrale"}) {
        r.phone.RiceviComunicazione(QString::fromUtf8(caller), s("fermo"), s("Attesa segnale"));
        // The answer is still accepted even though there is nothing for it to apply to.
        EXPECT_TRUE(r.phone.Invia(s("Attendere 5 minuti")));
    }
    EXPECT_EQ(r.databases(), before);
    EXPECT_FALSE(r.phone.occupato());
    // With no call pending, even an answer text that exists for other types is refused.
    EXPECT_FALSE(r.phone.Invia(s("OK")));  // nothing waits
}

TEST(TelephoneIn, LineClearUnderTelephoneBlockRecordsTheTrainForItsAccess) {
    PhoneRig r;
    // Access 3 leads to Valderio.
    ASSERT_EQ(r.s.AccessoPdsAdiacente[3], s("Valderio"));
    r.phone.RiceviComunicazione(s("CS Valderio"), s("Richiedo consenso invio treno 2102"), s("BT richiesta"));
    // Index 0 of "BT richiesta" is "Via libera treno". Without a telephone block on access 3 the
    // grant leaves TrenoViaLiberaBT untouched.
    r.phone.InviaRisposta(0);
    EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 0);  // no telephone block there: nothing recorded
    r.s.BloccoTelefonico[3] = true;
    r.phone.RiceviComunicazione(s("CS Valderio"), s("Richiedo consenso invio treno 2102"), s("BT richiesta"));
    // With the block on, a refusal still records no train.
    r.phone.Invia(s("Rifiuto consenso invio treno"));
    EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 0);
    r.phone.RiceviComunicazione(s("CS Valderio"), s("Richiedo consenso invio treno 2102"), s("BT richiesta"));
    // Only a granted line clear under the block stores the train number, 2102, which is taken from
    // the message text.
    r.phone.Invia(s("Via libera treno"));
    EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 2102);
    // Accesses are numbered from 1 to numeroAccessi(); none other than 3 may change.
    for (int a = 1; a <= r.s.numeroAccessi(); ++a) {
        if (a != 3) {
            EXPECT_EQ(r.s.TrenoViaLiberaBT[a], 0) << a;
        }
    }
}

TEST(TelephoneIn, MessagesWaitInOrderAndThroughAFailureOfTheTelephone) {
    PhoneRig r;
    bool guasto = false;
    int squilli = 0;
    // The telephone asks these callbacks whether it is out of order and when to ring, so the test
    // can switch the fault and count the rings.
    r.phone.outOfOrder = [&] { return guasto; };
    r.phone.ring = [&] { ++squilli; };
    r.phone.RiceviComunicazione(s("PdM 1"), s("uno"), s("Informazione"));
    // The second call arrives while the first is on the line, so it waits and does not ring.
    r.phone.RiceviComunicazione(s("PdM 2"), s("due"), s("Guasto"));
    guasto = true;
    // The third call also only queues, this time while the telephone is faulty.
    r.phone.RiceviComunicazione(s("PdM 3"), s("tre"), s("Attesa segnale"));
    EXPECT_EQ(r.phone.current()->Testo, s("uno"));
    // Answering "uno" while the fault holds leaves the line free and the two later calls queued,
    // with just the first ring counted.
    r.phone.InviaRisposta(0);
    // Out of order: the queue keeps both, nothing rings.
    EXPECT_FALSE(r.phone.occupato());
    EXPECT_EQ(r.phone.queue().size(), 2u);
    EXPECT_EQ(squilli, 1);
    guasto = false;
    // After the repair, the oldest queued call, "due", becomes current.
    r.phone.ripristinato();
    EXPECT_EQ(r.phone.current()->Testo, s("due"));
    EXPECT_EQ(r.phone.risposte(), QStringList{s("Inteso guasto al treno.")});
    r.phone.InviaRisposta(0);
    EXPECT_EQ(r.phone.current()->Testo, s("tre"));
    EXPECT_EQ(r.phone.risposte().size(), 4);
    r.phone.InviaRisposta(3);
    EXPECT_FALSE(r.phone.occupato());
    EXPECT_TRUE(r.phone.queue().empty());
    // Three rings, one for each call that became current: "uno" at arrival, and "due" and "tre" as
    // each was brought forward; queued arrivals never rang.
    EXPECT_EQ(squilli, 3);
    // answers() keeps one entry for each answer given, in order.
    ASSERT_EQ(r.phone.answers().size(), 3u);
    EXPECT_EQ(r.phone.answers().back().risposta, s("Attendere Dirigente Movimento per consegna prescrizioni"));
}

// -------------------------------------------------- the trains and the phone

TEST(TelephoneScenario, AFailedTrainCallsAndTheCentralControllerSendsHelp) {
    PhoneRig r;
    r.place(2101, s("15 2|200"), s("0"), true, 30);
    // Raised only for this one tick and reset right after, so later ticks cause no further
    // failures.
    r.movement->context().ProbabilitaGuasti = 1500;  // certain failure
    r.movement->tick();
    r.movement->context().ProbabilitaGuasti = 0;
    // State "30" marks the failed train whose driver then calls with a Guasto message.
    EXPECT_EQ(r.field(2101, "Stato"), s("30"));
    ASSERT_TRUE(r.phone.occupato());
    EXPECT_EQ(*r.phone.current(),
              (PhoneMessage{s("PdM Treno 2101"), s("Treno guasto. Richiesta soccorso."), s("Guasto")}));
    r.phone.InviaRisposta(0);
    while (r.phone.occupato()) r.phone.InviaRisposta(0);  // other trains' calls, if any

    // The typed train number answers the single prompt asked for the placeholder.
    const auto e = r.send(kDC, s("Richiesta soccorso per <Numero Treno>"), {s("2101")});
    EXPECT_TRUE(e.eseguito);
    EXPECT_EQ(r.prompts(), QStringList{s("Indicare numero treno:")});
    // Informational boxes carry the product name as their title.
    EXPECT_EQ(r.op.said.front().title, kProductName);
    const QString help = r.field(2101, "Stato");
    // After help is sent the state becomes "31 h". The test only bounds h to between 600 and 7199
    // seconds, 10 minutes to just under two hours, instead of fixing one value.
    ASSERT_TRUE(help.startsWith(s("31 "))) << help.toStdString();
    const int h = help.section(' ', 1).toInt();
    EXPECT_GE(h, 600);
    EXPECT_LT(h, 7200);
    ASSERT_TRUE(r.phone.occupato());
    EXPECT_EQ(*r.phone.current(),
              (PhoneMessage{kDC, s("Attivazione soccorso per treno 2101 in corso."), s("Ritardo")}));
    // Asked again: the train no longer waits for help, the reply is the same.
    r.phone.InviaRisposta(0);
    // A second request changes no rows (righe 0) because the state is no longer the one waiting
    // for help, yet it brings the same confirmation.
    const auto again = r.send(kDC, s("Richiesta soccorso per <Numero Treno>"), {s("2101")});
    EXPECT_EQ(again.righe, 0);
    EXPECT_EQ(r.field(2101, "Stato"), help);
    EXPECT_EQ(again.risposta, s("Attivazione soccorso per treno 2101 in corso."));
}

TEST(TelephoneScenario, ATrainAtARedSignalIsToldToWaitFiveMinutes) {
    PhoneRig r;
    // State "10 1 9": the second field is a countdown of 1 second at signal 9.
    r.place(2101, s("15 5|265"), s("10 1 9"));
    for (int i = 0; i < 3; ++i) r.movement->tick();
    ASSERT_TRUE(r.phone.occupato());
    EXPECT_EQ(r.phone.current()->Tipo_messaggio, s("Attesa segnale"));
    EXPECT_EQ(r.phone.current()->Chiamante, s("PdM 2101"));
    r.phone.Invia(s("Attendere 5 minuti"));
    // The 5-minute answer restarts the countdown at 300 and keeps the signal.
    EXPECT_EQ(r.field(2101, "Stato"), s("10 300 9"));
    r.movement->tick();
    EXPECT_EQ(r.field(2101, "Stato"), s("10 299 9"));
}

TEST(TelephoneScenario, TheOrderToMoveOnReleasesATrainStoppedByTheDm) {
    PhoneRig r;
    // "15 0" has no wait time left, so a single tick is enough for the driver to ask for the DM's
    // clearance.
    r.place(2101, s("15 5|265"), s("15 0"));
    r.movement->tick();
    ASSERT_TRUE(r.phone.occupato());
    EXPECT_EQ(r.phone.current()->Tipo_messaggio, s("Attesa nulla osta DM"));
    // Answer index 0 is the 2-minute wait, giving 120 seconds.
    r.phone.InviaRisposta(0);
    EXPECT_EQ(r.field(2101, "Stato"), s("15 120"));
    // The order changes one row, brings no reply, and sets the train moving again: state "0" and
    // speed 10.
    const auto e = r.send(kPdM, s("Ordine di avanzamento marcia"), {s("2101")});
    EXPECT_EQ(e.righe, 1);
    EXPECT_TRUE(e.risposta.isEmpty());
    EXPECT_EQ(r.field(2101, "Stato"), s("0"));
    EXPECT_EQ(r.field(2101, "Velocita"), s("10"));
}

// ------------------------------------------------------------ outgoing side

TEST(TelephoneOut, RecipientsAndMessagesInListOrder) {
    // The order of the lists matters: the UI menus are filled in this order.
    EXPECT_EQ(TelephoneOut::destinatari(),
              (QStringList{kCS, kCT, kDC, s("Dirigente Coordinatore Movimento"), kOperaio, kPdM}));
    EXPECT_EQ(TelephoneOut::messaggi(kPdM),
              (QStringList{s("Ordine di avanzamento marcia"), s("Ordine di arresto immediato marcia"),
                           s("Ordine di inversione senso di marcia")}));
    EXPECT_EQ(TelephoneOut::messaggi(s("Dirigente Coordinatore Movimento")), QStringList{s("--")});
    EXPECT_EQ(TelephoneOut::messaggi(kCS).size(), 5);
    // An unknown recipient has no messages, in contrast to the "--" entry just above.
    EXPECT_TRUE(TelephoneOut::messaggi(s("Ufficio lavori")).isEmpty());
}

TEST(TelephoneOut, EveryMessageDoesItsWorkAndBringsItsReply) {
    // typed holds the values given to the successive prompts, where std::nullopt supplies none.
    // prompts are the expected prompt texts. from, reply and tipo describe the expected incoming
    // reply. setup runs before the snapshot, and check replaces the check that the databases are
    // unchanged.
    struct Case {
        QString to, what;
        std::vector<std::optional<QString>> typed;
        QStringList prompts;
        QString from, reply, tipo;  // reply "" : none
        std::function<void(PhoneRig&)> setup;
        std::function<void(PhoneRig&)> check;
    };
    const QString treno = s("Indicare numero treno:");
    const QString primo = s("Indicare numero treno da incrociare/che deve dare precedenza:");
    const QString secondo = s("Indicare numero treno che viene incrociato/che riceve precedenza:");
    const QString stazione = s("Indicare stazione destinataria messaggio:");
    // Each case is a message with its typed values and expected outcome. The cases without check
    // must leave the databases exactly as setup left them.
    const std::vector<Case> cases = {
        {kDC,
         s("Richiesta ritardo treno <Numero Treno>"),
         {s("2101")},
         {treno},
         kDC,
         s("Treno 2101 viaggia con   0."),
         s("Ritardo"),
         {},
         {}},
        {kDC,
         s("Richiesta incrocio/precedenza treno <Numero primo Treno> con <Numero secondo Treno>"),
         {s("2101"), s("2102")},
         {primo, secondo},
         kDC,
         s("A prescindere dalla classificazione dei treni, non è consigliablie effettuare incrocio/precedenza "
           "indicato"),
         s("Incrocio/precedenza"),
         {},
         {}},
        {kCT,
         s("Richiesta ritardo treno"),
         {s("2101")},
         {treno},
         s("CT 2101"),
         s("Viaggiamo con   0 minuti."),
         s("Ritardo"),
         {},
         {}},
        {kCT,
         s("Sollecitazione partenza treno"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("20 100")); },
         [](PhoneRig& r) { EXPECT_EQ(r.field(2101, "Stato"), s("20 75")); }},
        {kCT,
         s("Sollecitazione partenza treno"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("21 99 9")); },
         [](PhoneRig& r) { EXPECT_EQ(r.field(2101, "Stato"), s("21 50 9")); }},
        {kCT,
         s("Sollecitazione partenza treno"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("10 100 9")); },
         [](PhoneRig& r) { EXPECT_EQ(r.field(2101, "Stato"), s("10 100 9")); }},
        {kPdM,
         s("Ordine di arresto immediato marcia"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("0"), true, 40); },
         [](PhoneRig& r) {
             // A running train ordered to stop gets speed 0 and state "15 180", a stop waiting 180
             // seconds for the DM.
             EXPECT_EQ(r.field(2101, "Stato"), s("15 180"));
             EXPECT_EQ(r.field(2101, "Velocita"), s("0"));
         }},
        {kPdM,
         s("Ordine di arresto immediato marcia"),
         {s("2102")},
         {treno},
         {},
         {},
         {},
         {},  // on the line: not ours to stop
         [](PhoneRig& r) { EXPECT_EQ(r.field(2102, "Stato"), s("0")); }},
        {kPdM,
         s("Ordine di inversione senso di marcia"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("15 30"), true, 0); },
         [](PhoneRig& r) {
             // The fourth argument to place sets which way the train faces. The two inversion
             // cases end with opposite Senso values and with signals 4 and 9.
             EXPECT_EQ(r.field(2101, "Stato"), s("20 1 4"));  // signal 4 between circuits 6 and 15
             EXPECT_EQ(r.field(2101, "Senso"), s("0"));
         }},
        {kPdM,
         s("Ordine di inversione senso di marcia"),
         {s("2101")},
         {treno},
         {},
         {},
         {},
         [](PhoneRig& r) { r.place(2101, s("15 5|265"), s("15 30"), false, 0); },
         [](PhoneRig& r) {
             // Same stop as in the case above but facing the other way: the signal is 9 and Senso
             // ends at 1.
             EXPECT_EQ(r.field(2101, "Stato"), s("20 1 9"));
             EXPECT_EQ(r.field(2101, "Senso"), s("1"));
         }},
        {kOperaio,
         s("Richiesta accensione riscaldamento aghi deviatoi"),
         {},
         {},
         kOperaio,
         s("Sistema riscaldamento aghi deviatoi attivato."),
         s("Informazione"),
         {},
         [](PhoneRig& r) { EXPECT_TRUE(r.phone.RiscaldamentoAghi); }},
        {kOperaio,
         s("Richiesta accensione riscaldamento aghi deviatoi"),
         {},
         {},
         kOperaio,
         s("Sistema riscaldamento aghi deviatoi già in funzione."),
         s("Informazione"),
         [](PhoneRig& r) { r.phone.RiscaldamentoAghi = true; },
         {}},
        {kOperaio,
         s("Richiesta riparazione ente"),
         {},
         {},
         {},
         {},
         {},
         {},
         [](PhoneRig& r) { EXPECT_EQ(r.finestreManutenzione, 1); }},
        {s("Dirigente Coordinatore Movimento"), s("--"), {}, {}, {}, {}, {}, {}, {}},
        {kCS,
         s("Successione: <Numero primo Treno> precede <Numero secondo Treno>"),
         {s("Valderio"), s("2101"), s("2102")},
         {stazione, primo, secondo},
         s("CS Valderio"),
         s("Intesa successione: treno 2101 segue treno 2102."),
         s("Informazione"),
         {},
         {}},
        {kCS,
         s("Deviazione: <Numero Treno> oggi deviato"),
         {s("castelmarzo"), s("2104")},
         {stazione, primo},
         s("CS Castelmarzo"),
         s("Inteso deviato oggi treno 2104."),
         s("Informazione"),
         {},
         {}},
        {kCS,
         s("Inibizione invio treni verso questo PdS per <Minuti durata>"),
         {s("Valderio"), s("10")},
         {stazione, s("Indicare durata in minuti dell'inibizione:")},
         s("CS Valderio"),
         s("Intesa inibizione immissione treni in linea per 10 minuti."),
         s("Informazione"),
         {},
         [](PhoneRig& r) {
             // 2102 comes from Valderio to Roccaverde and goes on to Pontalba:
             // held at Valderio, it is ten minutes later everywhere after
             // (only the arrival here moved would have it leave Roccaverde
             // before it arrives). It reaches Valderio on time. 2101 goes the
             // other way.
             struct At {
                 // station and column point to one row of train 2102's timetable; planned is the
                 // time in seconds before the inhibition.
                 const char* station;
                 const char* column;
                 qlonglong planned;
             };
             // Every time from Valderio's departure onward moves by 10 minutes, that is 600
             // seconds; for example Pontalba's arrival goes from 25141 to 25741.
             const At after[] = {
                 {"Valderio", "Effettiva_partenza", 23668},    {"Roccaverde", "Effettivo_arrivo", 24077},
                 {"Roccaverde", "Effettiva_partenza", 24137},  {"Castelmarzo", "Effettivo_arrivo", 24609},
                 {"Castelmarzo", "Effettiva_partenza", 24669}, {"Pontalba", "Effettivo_arrivo", 25141}};
             for (const At& a : after)
                 EXPECT_EQ(r.timeAt(2102, a.station, a.column), a.planned + 600) << a.station << " " << a.column;
             // Valderio's arrival stays at 23608, 60 seconds before the old 23668 departure, so
             // only what follows the hold is moved.
             EXPECT_EQ(r.timeAt(2102, "Valderio", "Effettivo_arrivo"), 23608);
             // Nor is it taken for a train coming from Castelmarzo.
             const QString next = r.lib.ProssimoArrivo(s("Roccaverde"), s("Castelmarzo"), 24000, 0);
             EXPECT_NE(next.section(QLatin1Char('|'), 1), s("2102"));
             // 2101 runs the other way and keeps all its times.
             EXPECT_EQ(r.timeAt(2101, "Valderio", "Effettiva_partenza"), 21933);
             EXPECT_EQ(r.timeAt(2101, "Valderio", "Effettivo_arrivo"), 21873);
             EXPECT_EQ(r.timeAt(2101, "Sorbano", "Effettivo_arrivo"), 22500);
         }},
        {kCS,
         s("Blocco Telefonico: Richiesta consenso invio treno <Numero Treno>"),
         {s("Valderio"), s("2102")},
         {stazione, treno},
         s("CS Valderio"),
         s("Rifiuto consenso invio treno 2102"),
         s("Informazione"),
         {},
         [](PhoneRig& r) { EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 0); }},
        {kCS,
         s("Blocco Telefonico: Richiesta consenso invio treno <Numero Treno>"),
         {s("Valderio"), s("2102")},
         {stazione, treno},
         s("CS Valderio"),
         s("Via libera treno 2102"),
         s("Informazione"),
         [](PhoneRig& r) { r.s.BloccoTelefonico[3] = true; },
         [](PhoneRig& r) { EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 2102); }},
        {kCS,
         s("Blocco Telefonico: Richiesta consenso invio treno <Numero Treno>"),
         {s("Valderio"), s("2104")},
         {stazione, treno},
         s("CS Valderio"),
         s("Rifiuto consenso invio treno 2104"),
         s("Informazione"),
         [](PhoneRig& r) {
             // 2101 left Roccaverde at 21464 and reaches Valderio at 21873.
             r.s.BloccoTelefonico[3] = true;
             // 2101 already holds line clear on access 3 and, at 21600, is between leaving at
             // 21464 and arriving at 21873. So 2104 is refused and the record stays 2101.
             r.s.TrenoViaLiberaBT[3] = 2101;
             r.now = 21600;
         },
         [](PhoneRig& r) { EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 2101); }},
        {kCS,
         s("Richiesta ritenzione <Numero primo Treno> per incrociare <Numero secondo Treno>"),
         {s("Valderio"), s("2102"), s("2104")},
         {stazione, primo, secondo},
         s("CS Valderio"),
         s("Accettazione incrocio/precedenza treno 2102 con treno 2104."),
         s("Informazione"),
         [](PhoneRig& r) {
             // 2102 leaves Valderio five minutes late: it waits for 2104.
             r.ln->exec(
                 s("UPDATE circolazione SET Effettiva_partenza = 23968 WHERE Numero = 2102 AND Stazione = 'Valderio'"));
         },
         [](PhoneRig& r) {
             // Accepted only in this case, where setup delayed 2102 to 23968, 300 seconds after
             // the 23668 that the refusing case keeps. Accepting moves the departure again and
             // records the delay cause "CS 01".
             EXPECT_EQ(r.timeAt(2102, "Valderio", "Effettiva_partenza"), 27268 + 120);
             EXPECT_EQ(r.field(2102, "Causa_ritardo"), s("CS 01"));
         }},
        {kCS,
         s("Richiesta ritenzione <Numero primo Treno> per incrociare <Numero secondo Treno>"),
         {s("Valderio"), s("2102"), s("2104")},
         {stazione, primo, secondo},
         s("CS Valderio"),
         s("Rifiuto incrocio/precedenza treno 2102 con treno 2104."),
         s("Informazione"),
         {},
         [](PhoneRig& r) { EXPECT_EQ(r.timeAt(2102, "Valderio", "Effettiva_partenza"), 23668); }},
    };
    // Each case runs on a new rig, with setup applied before the snapshot so setup's own writes
    // count as the baseline.
    for (const Case& c : cases) {
        PhoneRig r;
        if (c.setup) c.setup(r);
        const QByteArray before = r.databases();
        const auto e = r.send(c.to, c.what, c.typed);
        // The label joins the message, its prompts and its reply, so a failure points to the case.
        const std::string label =
            (c.what + QStringLiteral(" / ") + c.prompts.join(QLatin1Char(' ')) + QStringLiteral(" / ") + c.reply)
                .toStdString();
        EXPECT_TRUE(e.eseguito) << label;
        EXPECT_TRUE(e.errore.isEmpty()) << label << " " << e.errore.toStdString();
        // A correct message closes the sending window and shows no message box.
        EXPECT_TRUE(e.chiudi) << label;
        EXPECT_EQ(r.prompts(), c.prompts) << label;
        EXPECT_TRUE(r.op.messages().isEmpty()) << label;
        // An empty reply means the phone must stay free after sending.
        if (c.reply.isEmpty()) {
            EXPECT_FALSE(r.phone.occupato()) << label;
        } else {
            ASSERT_TRUE(r.phone.occupato()) << label;
            EXPECT_EQ(*r.phone.current(), (PhoneMessage{c.from, c.reply, c.tipo})) << label;
        }
        if (c.check) c.check(r);
        else EXPECT_EQ(r.databases(), before) << label;  // a message that only informs
    }
}

TEST(TelephoneOut, TheOrderToTurnATrainOnSeveralCircuitsIsANoticeAndTheWindowStays) {
    PhoneRig r;
    // "15|6" places the train on two circuits, the condition the notice names.
    r.place(2101, s("15|6 5|265"), s("15 30"), true, 0);
    const QByteArray before = r.databases();
    const auto e = r.send(kPdM, s("Ordine di inversione senso di marcia"), {s("2101")});
    // chiudi false keeps the sending window open, the notice goes to avvisi, and nothing is
    // written.
    EXPECT_FALSE(e.chiudi);
    EXPECT_EQ(r.avvisi,
              QStringList{s("Per modificare il senso di marcia è necessario che il treno sia fermo su un solo cdb.")});
    EXPECT_EQ(r.databases(), before);
}

TEST(TelephoneOut, BadInputIsRefusedAndChangesNothing) {
    // One shared error text for values that cannot be read as the expected type.
    const QString errore =
        s("Errore nella procedura di invio della comunicazione. Probabilmente è stato inserito un dato "
          "non corretto.\nNumero errore: 13. Descrizione: Tipo non corrispondente");
    const QString cs = s("Inibizione invio treni verso questo PdS per <Minuti durata>");
    const QString ritenzione = s("Richiesta ritenzione <Numero primo Treno> per incrociare <Numero secondo Treno>");
    struct Case {
        QString to, what;
        std::vector<std::optional<QString>> typed;
        QString message;  // the error box
    };
    // "99999999999" is past the range of a 32-bit int and gets the same error as "abc", "" or "21
    // 01". "99999" parses and is then reported as a missing train. Durations must be between 1 and
    // 1440 minutes.
    const std::vector<Case> cases = {
        {kDC, s("Richiesta soccorso per <Numero Treno>"), {s("abc")}, errore},
        {kDC, s("Richiesta soccorso per <Numero Treno>"), {std::nullopt}, errore},
        {kDC, s("Richiesta soccorso per <Numero Treno>"), {s("")}, errore},
        {kDC, s("Richiesta soccorso per <Numero Treno>"), {s("21 01")}, errore},
        {kDC, s("Richiesta soccorso per <Numero Treno>"), {s("99999999999")}, errore},
        {kDC,
         s("Richiesta soccorso per <Numero Treno>"),
         {s("99999")},
         s("Operazione annullata. Non esiste treno con numero 99999.")},
        {kPdM, s("Ordine di avanzamento marcia"), {s("9")}, s("Operazione annullata. Non esiste treno con numero 9.")},
        {kPdM, s("Ordine di arresto immediato marcia"), {std::nullopt}, errore},
        {kCT, s("Sollecitazione partenza treno"), {s("2101x")}, errore},
        {kDC,
         s("Richiesta incrocio/precedenza treno <Numero primo Treno> con <Numero secondo Treno>"),
         {s("2101"), std::nullopt},
         errore},
        {kCS,
         cs,
         {s("Pontalba"), s("10")},
         s("Operazione annullata. La stazione Pontalba non è adiacente a Roccaverde.")},
        {kCS,
         cs,
         {s("Roccaverde"), s("10")},
         s("Operazione annullata. La stazione Roccaverde non è adiacente a Roccaverde.")},
        {kCS,
         cs,
         {std::nullopt},
         s("Operazione annullata. Non è stata indicata la stazione destinataria del messaggio.")},
        {kCS, cs, {s("Valderio"), s("dieci")}, errore},
        {kCS,
         cs,
         {s("Valderio"), s("0")},
         s("Operazione annullata. La durata dell'inibizione va indicata in minuti, da 1 a 1440.")},
        {kCS,
         cs,
         {s("Valderio"), s("-5")},
         s("Operazione annullata. La durata dell'inibizione va indicata in minuti, da 1 a 1440.")},
        {kCS,
         ritenzione,
         {s("Valderio"), s("2102"), s("77777")},
         s("Operazione annullata. Non esiste treno con numero 77777.")},
        {kCS,
         s("Inibizione invio treni verso questo PdS per 10"),
         {s("Valderio")},
         s("Le scritte dei menu a tendina non vanno modificate, per poter inviare un messaggio. I parametri presenti "
           "tra "
           "i simboli < e > vengono richiesti dopo aver premuto il pulsante Invia.")},
    };
    // Each case gives the message something it could change: 2101 in the failed state "30", a
    // block on access 3, and 2102 delayed at Valderio. An input wrongly accepted would therefore
    // show up in the snapshot comparison.
    for (const Case& c : cases) {
        PhoneRig r;
        r.place(2101, s("15 5|265"), s("30"));
        r.s.BloccoTelefonico[3] = true;
        r.ln->exec(
            s("UPDATE circolazione SET Effettiva_partenza = 23968 WHERE Numero = 2102 AND Stazione = 'Valderio'"));
        const QByteArray before = r.databases();
        const auto e = r.send(c.to, c.what, c.typed);
        const std::string label = (c.what + QStringLiteral(" / ") + c.message).toStdString();
        EXPECT_FALSE(e.eseguito) << label;
        EXPECT_EQ(e.errore, c.message) << label;
        // Exactly one box is shown, with the error text, the error icon and the product title.
        ASSERT_EQ(r.op.messages(), QStringList{c.message}) << label;
        const auto& box = r.op.said.back();
        EXPECT_EQ(box.icon, Operator::Icon::Error) << label;
        EXPECT_EQ(box.title, kProductName) << label;
        EXPECT_EQ(r.databases(), before) << label;
        EXPECT_FALSE(r.phone.occupato()) << label;  // no reply
        // No refused request may record a line clear on access 3, even though the block is on.
        EXPECT_EQ(r.s.TrenoViaLiberaBT[3], 0) << label;
    }
    // A message that is not one of its recipient's list, for anybody but a
    // station master, does nothing at all.
    PhoneRig r;
    // Unlike the station master's edited text above, this unlisted message shows no box at all and
    // is not executed.
    const auto e = r.send(kPdM, s("Ordine di ritirata"), {s("2101")});
    EXPECT_FALSE(e.eseguito);
    EXPECT_TRUE(r.op.said.empty());
}
