// The DM's traffic commands on the demo station: renumbering a standing
// train, the platform-track change for the passenger information, the
// delay cause, the exclusion lists and the command paddle.
#include <QDir>
#include <gtest/gtest.h>

#include "operator/M40.h"
#include "operator/Telephone.h"
#include "operator/TelephoneOut.h"
#include "session/MainProgram.h"
#include "session/TrafficCommands.h"
#include "support/DemoCopy.h"
#include "time/Timers.h"
#include "time/WallClock.h"
#include "trains/TrainRig.h"
#include "util/Random.h"
#include "support/TestSession.h"

using namespace orv;
using namespace orv::test;

namespace {

using Answer = Operator::Answer;

// Holds the four columns of generalita_treni that the tests set and compare. The defaulted ==
// compares all four, so one EXPECT_EQ checks place, state and direction together.
struct Train {
    QString pos1, pos2, stato;
    // Defaults to 1, so the Train{} that train() returns for a missing row has empty strings and
    // direction 1.
    long long senso = 1;
    bool operator==(const Train&) const = default;
};
// googletest finds this overload by argument-dependent lookup and uses it to print a mismatching
// Train as its four values instead of raw bytes.
void PrintTo(const Train& t, std::ostream* os) {
    *os << '{' << t.pos1.toStdString() << ", " << t.pos2.toStdString() << ", " << t.stato.toStdString() << ", "
        << t.senso << '}';
}

// The demo station opened by the main program, session running, on
// private copies of its databases (SQL may change the station first).
struct Rig {
    // Must stay declared before ts: members are built in declaration order, and ts's initializer
    // reads demo.dir.path().
    DemoCopy demo;
    // Seed 1 and a clock at 07:00 on 5 January 2026. ProgramOnly builds the main program only, and
    // the constructor below opens and starts the station.
    test::TestSession ts{1, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), demo.dir.path(),
                         test::SessionBuild::ProgramOnly};
    // These references are bound after ts is built and alias its parts. They are valid only while
    // this Rig lives.
    RecordingOperator& op = ts.op;
    VirtualTimerHost& timers = ts.timers;
    ManualWallClock& clock = ts.clock;
    Random& random = ts.random;
    RecordingAudio& audio = ts.audio;
    MainProgram* prog = &ts.prog;
    // Collects each value the program passes to its setPaddle hook, in call order.
    QList<bool> paddleHook;

    // Any station SQL runs on the copied station file before the main program opens it, so the
    // session starts on the changed layout.
    explicit Rig(const QString& stationSql = {}) {
        if (!stationSql.isEmpty()) db::Connection::open(demo.station)->execScript(stationSql);
        // Installed before the station opens, so every paddle change from here on is recorded,
        // including the put-down on close.
        prog->hooks.setPaddle = [this](bool on) { paddleHook << on; };
        prog->openStationFile(demo.station);
        prog->startSession(1, 0);
        // Sets the clock to a known second after the start. departsAt times are measured from it:
        // a departure at 25300 is 300 s ahead.
        prog->OraSimulazione = 25000;
        // Drops whatever the opening said, so each test sees only the dialogue of its own command.
        op.said.clear();
    }
    TrafficCommands& traffic() { return prog->traffic(); }
    // Dereferences the line connection without a check. Valid only while a station is open.
    db::Connection& ln() { return *prog->lineConnection; }

    // Overwrites position, state and direction of train n. If no row has that number, the UPDATE
    // matches nothing and the database stays as it was.
    void put(int n, const Train& t) {
        ln().exec("UPDATE generalita_treni SET Posizione1 = ?, Posizione2 = ?, Stato = ?, Senso = ? WHERE Numero = ?",
                  {t.pos1, t.pos2, t.stato, t.senso, n});
    }
    // Reads back the same four columns. A missing train gives a default Train, which compares
    // unequal to any train that was put.
    Train train(int n) {
        const auto rs =
            ln().query("SELECT Posizione1, Posizione2, Stato, Senso FROM generalita_treni WHERE Numero = ?", {n});
        return rs.empty() ? Train{} : Train{rs.text(0, 0), rs.text(0, 1), rs.text(0, 2), rs.integer(0, 3)};
    }
    // Changes only train n's row for this station in circolazione. Rows of other stations keep
    // their times.
    void departsAt(int n, long long t) {
        ln().exec("UPDATE circolazione SET Orario_partenza = ? WHERE Numero = ? AND Stazione = 'Roccaverde'", {t, n});
    }
    // Both databases as text, to show that a refusal wrote nothing.
    QString dump() {
        // Each row becomes one line of tab-separated fields. Every query is ordered by key, so the
        // same contents always give the same text.
        QString out;
        auto table = [&out](const db::Connection& c, const char* sql) {
            const auto rs = c.query(QLatin1String(sql));
            for (int r = 0; r < rs.rowCount(); ++r) {
                for (int f = 0; f < rs.fieldCount(); ++f) out += rs.text(r, f) + '\t';
                out += '\n';
            }
        };
        table(ln(), "SELECT * FROM generalita_treni ORDER BY Numero");
        table(ln(), "SELECT * FROM circolazione ORDER BY Numero, Stazione");
        table(*prog->stationConnection, "SELECT * FROM enti ORDER BY ID");
        return out;
    }
    // The kinds of the operator's exchanges in order, for example input, input, askYesNoCancel,
    // ask. A test can then check which questions were reached.
    QStringList kinds() const {
        QStringList k;
        for (const auto& s : op.said) k << s.kind;
        return k;
    }
};

// A train out on the line with state 0. 4202 starts here, and after a renumbering 4201 must end up
// in exactly this place.
const Train kOnLine{"L", "S", "0", 1};
// The first position of a train standing at the demo station, as the program stores it.
const QString kHere = QStringLiteral("PdS|Roccaverde");

}  // namespace

// ------------------------------------------------------- change train number

TEST(CambiaNumeroTreno, TheStandingTrainTakesItsNewNumberAndTheOtherOneItsPlace) {
    // a = 4201 (ends its run here), b = 4202 (leaves from here at 25300).
    struct Case {
        const char* what;
        Train a;
        Answer first;
        // Consumed by the yes/no question asked only when the train has no signal facing the other
        // way. An empty deque means that question must not come.
        std::deque<bool> second;  // answers to the question asked when no opposite signal exists
        Train b;                  // 4202 afterwards
        bool secondAsked;
        // Defaults to empty, so Rig applies no station SQL for cases that leave it out.
        const char* stationSql = "";
    };
    // Worked example from the first case: 4201 ends its run with state 4 7, and the answers are
    // No, No. 4202 takes 4201's track circuit with state 20 300 7, where 300 is its departure at
    // 25300 less the clock's 25000.
    const Case cases[] = {
        {"end of run, no opposite signal, No twice",
         {kHere, "12 30|0", "4 7", 1},
         Answer::No,
         {false},
         {kHere, "12 30|0", "20 300 7", 1},
         true},
        {"end of run with its withdrawal countdown",
         {kHere, "12 30|0", "4 7 590", 1},
         Answer::No,
         {false},
         {kHere, "12 30|0", "20 300 7", 1},
         true},
        // Track V without a departure signal at its west end (signal 8 moved
        // beyond the siding's points).
        {"no opposite signal, Yes: waits for the paddle the other way",
         {kHere, "19 100|0", "10 20 13", 1},
         Answer::Yes,
         {true},
         {kHere, "19 100|0", "12", 0},
         true,
         "UPDATE enti SET Tipo_CDB = '11 13' WHERE ID = 36;"},
        {"opposite signal, Yes: faces it",
         {kHere, "18 50|0", "20 60 12", 1},
         Answer::Yes,
         {},
         {kHere, "18 50|0", "20 60 7", 0},
         false},
        {"opposite signal, No: unchanged",
         {kHere, "18 50|0", "20 60 12", 1},
         Answer::No,
         {},
         {kHere, "18 50|0", "20 60 12", 1},
         false},
        // Still in passenger service after the dwell: standing, 0 km/h in the train list.
        {"waiting for its departure time",
         {kHere, "18 50|0", "22 120 12", 1},
         Answer::No,
         {},
         {kHere, "18 50|0", "22 120 12", 1},
         false},
        {"getting ready to leave, Yes: faces the opposite signal",
         {kHere, "18 50|0", "21 8 12", 1},
         Answer::Yes,
         {},
         {kHere, "18 50|0", "21 8 7", 0},
         false},
        {"a 1 among the numbers of a signal's track circuits is not track circuit 1",
         {kHere, "1 200|0", "10 20 1", 1},
         Answer::Yes,
         {false},
         {kHere, "1 200|0", "10 20 1", 1},
         true},
        {"shunting movement: the low signal at the other end",
         {kHere, "19 100|0", "14 20 1", 0},
         Answer::Yes,
         {},
         {kHere, "19 100|0", "14 20 3", 1},
         false,
         "INSERT INTO enti (ID, Tipo_ente, Sottotipo_ente, Numero, Posizione, Tipo_CDB, Larghezza, Altezza) "
         "SELECT MAX(ID) + 1, 'sgnbassodx', 'Off', 3, '232|790', '23 19', 16, 16 FROM enti;"},
    };
    // A fresh Rig per case, so no case's database writes or operator answers carry into the next.
    for (const Case& c : cases) {
        Rig r{QString::fromLatin1(c.stationSql)};
        r.put(4201, c.a);
        // 4202 is placed on the line with a departure here, so every case has a valid second train
        // whose timetable gives the new state's delay.
        r.put(4202, kOnLine);
        r.departsAt(4202, 25300);
        // Consumed in order: first the number the train has now, then the number it is to take.
        r.op.inputs = {QStringLiteral("4201"), QStringLiteral("4202")};
        // The answer to the direction question, which the operator asks first in every case.
        r.op.yesNoCancel = {c.first};
        r.op.yesNo = c.second;
        r.traffic().cambiaNumeroTreno();

        // Every case here is accepted, so no error message may appear.
        EXPECT_TRUE(r.op.messages().isEmpty()) << c.what;
        EXPECT_EQ(r.train(4202), c.b) << c.what;
        // The swap: the renamed-away number takes 4202's former row values, so two trains never
        // share a place.
        EXPECT_EQ(r.train(4201), kOnLine) << c.what;  // 4202's place, state and direction
        EXPECT_EQ(r.kinds().contains("ask"), c.secondAsked) << c.what;
        // ASSERT rather than EXPECT, so the indexed reads below never go past the recorded
        // dialogue.
        ASSERT_GE(r.op.said.size(), 3u);
        EXPECT_EQ(r.op.said[0].text, "Indicare il numero attuale assegnato al treno:");
        EXPECT_EQ(r.op.said[1].text, "Indicare il nuovo numero da assegnare al treno:");
        EXPECT_EQ(r.op.said[2].text, "Invertire il senso di marcia del treno?");
        EXPECT_EQ(r.op.said[2].title, kProductName);
        // Confirmed on the notice line.
        const QString notice = r.prog->panel(2).text;
        EXPECT_TRUE(notice.startsWith("Cambio numero eseguito: il treno 4201 circola ora come treno 4202."))
            << c.what << ": " << notice.toStdString();
        // The sentence on the direction appears only when the direction actually changed, which
        // the cases' 1 and 0 values show.
        EXPECT_EQ(notice.contains("Senso di marcia invertito."), c.b.senso != c.a.senso) << c.what;
        // The paddle is mentioned only when the train is left in state 12, waiting for the DM's
        // hand signal.
        EXPECT_EQ(notice.contains("Paletta di Comando"), c.b.stato == "12") << c.what;
    }
}

TEST(CambiaNumeroTreno, TheQuestionWithoutAnOppositeSignalNamesTheSignalAhead) {
    Rig r;
    r.put(4201, {kHere, "12 30|0", "4 7", 1});
    r.op.inputs = {QStringLiteral("4201"), QStringLiteral("4202")};
    r.op.yesNoCancel = {Answer::No};
    r.traffic().cambiaNumeroTreno();
    ASSERT_EQ(r.kinds(), (QStringList{"input", "input", "askYesNoCancel", "ask"}));
    // The question names signal 7, the same number that ends the train's state 4 7.
    EXPECT_EQ(r.op.said[3].text,
              QString::fromUtf8("Invertire anche il senso di marcia del convoglio?\nScegliendo No verrà attesa "
                                "l'apertura del segnale 7; non esiste un segnale di paretenza nella direzione opposta. "
                                "Il treno dovrà quindi essere licenziato con Paletta di Comando."));
    // The fourth exchange uses the question icon, not the error icon.
    EXPECT_EQ(r.op.said[3].icon, Operator::Icon::Question);
}

TEST(CambiaNumeroTreno, DepartureTimesAndTheSameNumber) {
    struct Case {
        const char* what;
        int b;
        // With nullopt, departsAt is not called, so the new number's train has no departure here.
        std::optional<long long> departure;  // of b here; nullopt: none
        QString state;                       // b's state afterwards
    };
    // With the clock at 25000: a departure at 24000 already past gives 5, one at 25000 gives 0,
    // and one at 25090 gives 90 as the middle number of the new state.
    const Case cases[] = {
        {"departure already past: five seconds", 4202, 24000, "20 5 7"},
        {"departure now", 4202, 25000, "20 0 7"},
        {"no departure here: still at the end of its run", 4203, std::nullopt, "4 7"},
        {"its own number: only the new state", 4201, 25090, "20 90 7"},
    };
    for (const Case& c : cases) {
        Rig r;
        r.put(4201, {kHere, "12 30|0", "4 7", 1});
        // When the new number equals the old one, putting kOnLine would overwrite the standing
        // train itself, so that step is skipped.
        if (c.b != 4201) r.put(c.b, kOnLine);
        if (c.departure) r.departsAt(c.b, *c.departure);
        r.op.inputs = {QStringLiteral("4201"), QString::number(c.b)};
        r.op.yesNoCancel = {Answer::No};
        r.traffic().cambiaNumeroTreno();
        EXPECT_TRUE(r.op.messages().isEmpty()) << c.what;
        // Answer No keeps direction 1, and the new number always ends on 4201's place. Only the
        // state varies between cases.
        EXPECT_EQ(r.train(c.b), (Train{kHere, "12 30|0", c.state, 1})) << c.what;
    }
}

TEST(CambiaNumeroTreno, RefusalsChangeNothing) {
    const QString numbers = QStringLiteral(
        "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno ed il nuovo numero che "
        "si vuole assegnare.");
    const QString notOne = QString::fromUtf8(
        "Operazione annullata. Il treno 4201 non è fermo su un solo CDB. Per cambiare numero ad un treno è necessario "
        "che esso sia fermo e su un solo CDB.");
    const QString notStanding = QString::fromUtf8(
        "Operazione annullata. Il treno 4201 non è fermo. Per cambiare numero ad un treno è necessario che esso sia "
        "fermo e su un solo CDB.");
    // Builds the refusal for a train that stands but is in a state that cannot be renumbered. The
    // reason is inserted between the fixed start and end.
    auto standingBut = [](const char* why) {
        return QString::fromUtf8("Operazione annullata. Il treno 4201 è fermo ma ") + QString::fromUtf8(why) +
               QString::fromUtf8(
                   ": si può cambiare numero solo a un treno fermo a un segnale, in servizio "
                   "viaggiatori o a fine corsa.");
    };
    struct Case {
        const char* what;
        // nullopt stands for the operator cancelling that input dialog.
        std::optional<QString> a, b;
        Answer answer;
        Train trainA;
        // Empty only for Cancel, which ends the command with no dialog at all.
        QString message;  // empty: silent
    };
    // An accepted standing train, so in the input cases the refusal can come only from the typed
    // numbers or the answer.
    const Train standing{kHere, "12 30|0", "4 7", 1};
    const Case cases[] = {
        {"first number cancelled", std::nullopt, "4202", Answer::No, standing, numbers},
        {"second number cancelled", "4201", std::nullopt, Answer::Yes, standing, numbers},
        {"a number that is not one", "4201", "quattro", Answer::No, standing, numbers},
        {"Cancel on the question", "4201", "4202", Answer::Cancel, standing, {}},
        {"unknown first train", "99999", "4202", Answer::No, standing,
         "Operazione annullata. Non esiste treno con numero 99999."},
        {"unknown second train", "4201", "99998", Answer::No, standing,
         "Operazione annullata. Non esiste treno con numero 99998."},
        {"across two track circuits", "4201", "4202", Answer::No, {kHere, "12|11 40|25", "10 20 7", 1}, notOne},
        {"on the line", "4201", "4202", Answer::No, {"L", "S", "20 30 7", 1}, notOne},
        {"running on the line", "4201", "4202", Answer::No, {"L", "S", "0", 1}, notStanding},
        {"standing at another station", "4201", "4202", Answer::No, {"PdS|Valderio", "12 30|0", "20 30 7", 1}, notOne},
        {"running", "4201", "4202", Answer::No, {kHere, "12 30|0", "0", 1}, notStanding},
        {"running at 0 km/h, about to move", "4201", "4202", Answer::No, {kHere, "12 30|0", "0 PASS", 1}, notStanding},
        // Standing (0 km/h in the train list), but not in a state that can be renumbered: says why.
        {"waiting for the paddle",
         "4201",
         "4202",
         Answer::No,
         {kHere, "18 30|0", "12 12", 1},
         standingBut("attende il licenziamento del DM con la Paletta di Comando")},
        {"waiting for its operations",
         "4201",
         "4202",
         Answer::No,
         {kHere, "18 30|0", "13", 1},
         standingBut("attende il termine delle operazioni")},
        {"broken down", "4201", "4202", Answer::No, {kHere, "18 30|0", "30", 1}, standingBut("ha un guasto tecnico")},
    };
    for (const Case& c : cases) {
        Rig r;
        r.put(4201, c.trainA);
        r.put(4202, kOnLine);
        r.departsAt(4202, 25300);
        // Text of both databases before the command. Comparing it afterwards shows that a refusal
        // wrote nothing.
        const QString before = r.dump();
        r.op.inputs = {c.a, c.b};
        r.op.yesNoCancel = {c.answer};
        r.traffic().cambiaNumeroTreno();
        EXPECT_EQ(r.dump(), before) << c.what;
        // At most one message: the refusal, shown once, or nothing.
        EXPECT_EQ(r.op.messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.op.said.back().icon, Operator::Icon::Error) << c.what;
            EXPECT_EQ(r.op.said.back().title, kProductName) << c.what;
        }
        // A refusal never reaches the second yes/no question.
        EXPECT_FALSE(r.kinds().contains("ask")) << c.what;
        // Nothing is confirmed, so the notice line stays empty.
        EXPECT_TRUE(r.prog->panel(2).text.isEmpty()) << c.what;  // nothing confirmed
    }
}

// ----------------------------------------------------- change platform track

TEST(CambiaBinarioTreno, RecordsTheChangeAndAnnouncesItOnlyWithPassengerInformation) {
    struct Case {
        bool info;
        QStringList questions;
        int announcements;
    };
    // Without passenger information the command asks two questions and announces nothing. With it,
    // a third question asks for the original track, and there is one announcement.
    const Case cases[] = {
        {false,
         {"Indicare il treno per cui si vuole modificare il binario di ricevimento/partenza:",
          "Indicare il nuovo binario di ricevimento per il treno indicato:"},
         0},
        {true,
         {"Indicare il treno per cui si vuole modificare il binario di ricevimento/partenza:",
          "Indicare il nuovo binario di ricevimento per il treno indicato:",
          "Indicare il binario originario di ricevimento per il treno indicato, per l'annuncio al pubblico:"},
         1},
    };
    for (const Case& c : cases) {
        Rig r;
        QStringList spoken;
        // Replaces the check for passenger information, so each case chooses whether it is on.
        r.traffic().VerificaAs = [&c] { return c.info; };
        // Replaces the speech output, so each announcement is captured as one line of its four
        // arguments.
        r.traffic().AutAsSintesiVocale = [&](std::int32_t n, const QString& p, const QString& a, const QString& b) {
            spoken << QStringLiteral("%1 %2 %3 %4").arg(n).arg(p, a, b);
        };
        // Cleared first, so the check below shows that the command itself fills in the station's
        // name when it announces.
        r.prog->library().Nome_PdS.clear();
        // The third input is read only when passenger information is on. Otherwise it is left
        // unused.
        r.op.inputs = {QStringLiteral("2101"), QStringLiteral("3"), QStringLiteral("1")};
        r.traffic().cambiaBinarioTreno();
        QStringList asked;
        for (const auto& s : r.op.said) asked << s.text;
        EXPECT_EQ(asked, c.questions);
        // Each change is appended as a bar, the train number, an at sign and the track.
        EXPECT_EQ(r.prog->library().AutAsModificheBin, "|2101@3");
        EXPECT_EQ(r.prog->panel(2).text,
                  "Indicazione per file di outoput per SSI modificata: treno 2101 assegnato al binario 3");
        EXPECT_EQ(spoken.size(), c.announcements);
        if (c.info) {
            // Train 2101, the announcement's text, new track 3 and original track 1, in the order
            // the speech call receives them.
            EXPECT_EQ(spoken.value(0), "2101 Cambio binario 3 1");
            EXPECT_EQ(r.prog->library().Nome_PdS, "Roccaverde");
        }
    }
}

// One Rig for all steps, so the list builds up. A refused step must leave it exactly as the step
// before left it.
TEST(CambiaBinarioTreno, ChangesAddUpAndRefusalsLeaveTheListAlone) {
    const QString refusal = QStringLiteral(
        "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno ed il nuovo binario che "
        "si vuole assegnare.");
    struct Step {
        const char* what;
        bool info;
        std::deque<std::optional<QString>> inputs;
        const char* list;  // afterwards
        bool refused;
    };
    // Spaces around a number are accepted. A track may be written in roman numerals such as IV. A
    // track holding the list's own at sign is refused, as is a number with a letter in it.
    const Step steps[] = {
        {"first change", false, {"2101", "3"}, "|2101@3", false},
        {"another change of the same train", false, {" 2101 ", "IV"}, "|2101@3|2101@IV", false},
        {"train cancelled", false, {std::nullopt, "2"}, "|2101@3|2101@IV", true},
        {"track cancelled", false, {"2103", std::nullopt}, "|2101@3|2101@IV", true},
        {"not a train number", false, {"R2103", "2"}, "|2101@3|2101@IV", true},
        {"a track that would break the list", false, {"2103", "2@1"}, "|2101@3|2101@IV", true},
        {"original track cancelled", true, {"2103", "2", std::nullopt}, "|2101@3|2101@IV", true},
    };
    Rig r;
    for (const Step& s : steps) {
        // Both the dialogue and the notice line are reset, so each step's checks see only what
        // that step did.
        r.op.said.clear();
        r.prog->MostraAvviso(QString());
        // Captures the step by reference. It stays alive for the whole iteration in which the
        // command runs.
        r.traffic().VerificaAs = [&s] { return s.info; };
        r.op.inputs = s.inputs;
        r.traffic().cambiaBinarioTreno();
        EXPECT_EQ(r.prog->library().AutAsModificheBin, QLatin1String(s.list)) << s.what;
        EXPECT_EQ(r.op.messages(), s.refused ? QStringList{refusal} : QStringList{}) << s.what;
        // The notice line is empty exactly when the step is refused.
        EXPECT_EQ(r.prog->panel(2).text.isEmpty(), s.refused) << s.what;
    }
}

// --------------------------------------------------------- insert delay cause

TEST(InserisciCausaRitardo, WritesTheCauseOrExplainsWhyNot) {
    // The message that follows a number that does not convert. The case adds the runtime error
    // number and its description.
    const QString prefix = QString::fromUtf8(
        "Si è verificato un errore nell'inserimento della causa di ritardo, probabilmente per il fatto che non è stato "
        "inserito un numero treno valido.\nErrore Runtime numero: ");
    struct Case {
        const char* what;
        std::optional<QString> train, cause;
        const char* stored;  // Causa_ritardo of 2101 afterwards
        QString message;     // empty: none
        // When true, the error dialog's title is the demo copy's folder path rather than the
        // product name.
        bool folderTitle = false;
    };
    // 2100.6 is rounded to 2101, so the cause lands on train 2101. A word gives error 13 and too
    // many digits give error 6. Neither writes anything.
    const Case cases[] = {
        {"a cause", "2101", "IR001", "IR001", {}},
        {"a number with decimals is rounded", "2100.6", "MT002", "MT002", {}},
        {"train cancelled", std::nullopt, "IR001", "--",
         "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno e la causa ritardo che "
         "si vuole assegnare."},
        {"cause cancelled", "2101", std::nullopt, "--",
         "Operazione annullata. E' necessario indicare il numero attualmente assegento al treno e la causa ritardo che "
         "si vuole assegnare."},
        {"not a number", "ventuno", "IR001", "--", prefix + "13. Descrizione: Tipo non corrispondente", true},
        {"too large a number", "99999999999", "IR001", "--", prefix + "6. Descrizione: Overflow", true},
        {"no such train", "99999", "IR001", "--", "Operazione annullata. Non esiste treno con numero 99999."},
    };
    for (const Case& c : cases) {
        Rig r;
        // Resets the cause to two dashes, so every case that writes nothing reads back that value.
        r.ln().exec("UPDATE generalita_treni SET Causa_ritardo = '--' WHERE Numero = 2101");
        r.op.inputs = {c.train, c.cause};
        r.traffic().inserisciCausaRitardo();
        EXPECT_EQ(r.ln().scalar("SELECT Causa_ritardo FROM generalita_treni WHERE Numero = 2101").toString(),
                  QLatin1String(c.stored))
            << c.what;
        EXPECT_EQ(r.op.messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message}) << c.what;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.op.said.back().icon, Operator::Icon::Error) << c.what;
            // Runtime errors carry the folder path as title. Every other refusal carries the
            // product name.
            EXPECT_EQ(r.op.said.back().title, c.folderTitle ? r.demo.dir.path() : kProductName) << c.what;
        }
        // A cause written is confirmed on the notice line; a refusal confirms nothing.
        EXPECT_EQ(r.prog->panel(2).text, c.message.isEmpty() ? QString::fromUtf8("Causa di ritardo ") + c.stored +
                                                                   " inserita per il treno " +
                                                                   QString::number(qRound(c.train->toDouble())) + "."
                                                             : QString())
            << c.what;
    }
}

// ------------------------------------------------------- route automation lists

TEST(EsclusioniAutIt, TwiceExcludedOnceLiftedAndForgottenByTheNextSession) {
    Rig r;
    // 02345 counts as 2345, and the same train excluded twice is listed twice.
    for (const char* typed : {"2345", "02345", "701"}) {
        r.op.inputs = {QString::fromLatin1(typed)};
        r.prog->menuCommand("mnuAutomazioniItEscludiTreno");
    }
    EXPECT_EQ(r.prog->EsclusioniAutIt, "|2345|2345|701");
    r.op.inputs = {QStringLiteral("2345")};
    // Lifting the exclusion once removes both entries of 2345 and leaves 701.
    r.prog->menuCommand("mnuAutomazioniItTogliesclusione");
    EXPECT_EQ(r.prog->EsclusioniAutIt, "|701");
    EXPECT_TRUE(r.op.messages().isEmpty());

    // A change of platform track is recorded before the close, so the reopened session can be
    // shown to start without it.
    r.prog->library().AutAsModificheBin = QStringLiteral("|2101@3");
    r.prog->closeStation();
    // Reopening and restarting the same station must clear both lists. Neither is carried between
    // sessions.
    r.prog->openStationFile(r.demo.station);
    r.prog->startSession(1, 0);
    EXPECT_TRUE(r.prog->EsclusioniAutIt.isEmpty());
    EXPECT_TRUE(r.prog->library().AutAsModificheBin.isEmpty());
}

// ------------------------------------------------------------------- paddle

TEST(Paletta, TheCaptionTogglesAndThePanelPointerFollows) {
    Rig r;
    const MenuModel& m = r.prog->menus();
    // shownCaption is the caption without the access-key ampersand that item().caption still
    // holds.
    EXPECT_EQ(m.shownCaption("mnuStrumentiPaletta"), "Paletta di comando (prendi)");
    r.prog->menuCommand("mnuStrumentiPaletta");
    EXPECT_EQ(m.shownCaption("mnuStrumentiPaletta"), "Paletta di comando (posa)");
    // After the first toggle the paddle is in hand, and the caption offers to put it down.
    EXPECT_TRUE(r.traffic().palettaPresa());
    r.prog->menuCommand("mnuStrumentiPaletta");
    EXPECT_EQ(m.shownCaption("mnuStrumentiPaletta"), "Paletta di comando (prendi)");
    EXPECT_EQ(m.item("mnuStrumentiPaletta").caption, "&Paletta di comando (prendi)");  // access key kept
    // One hook call per toggle: true on taking the paddle, false on putting it down.
    EXPECT_EQ(r.paddleHook, (QList<bool>{true, false}));

    // Closing the station with the paddle in hand puts it down.
    r.prog->menuCommand("mnuStrumentiPaletta");
    r.prog->closeStation();
    EXPECT_EQ(m.shownCaption("mnuStrumentiPaletta"), "Paletta di comando (prendi)");
    // Taking the paddle again adds true, and closing the station adds the false that puts it down.
    EXPECT_EQ(r.paddleHook, (QList<bool>{true, false, true, false}));
}

TEST(Paletta, TheOrderReleasesOnlyTheTrainsWaitingForItOnThatTrackCircuit) {
    Rig r;
    // 6300 waits on track IV (track circuit 18, "stazionamento DM").
    r.put(6300, {kHere, "18 100|0", "12 12", 1});
    // Its first position spans track circuits 23 and 18, so a tail on 18 counts as standing there.
    r.put(6302, {kHere, "23|18 20|200", "12 12", 1});      // its tail on 18 too
    // On 18 but in a state not waiting for the paddle, so the order must pass it by.
    r.put(4201, {kHere, "18 10|0", "10 20 12", 1});        // at its signal, not waiting for the paddle
    r.put(4203, {kHere, "1 300|0", "12 1", 1});            // on track circuit 1
    // Track circuit 18 of another station. Only trains at this station are released.
    r.put(4205, {"PdS|Valderio", "18 100|0", "12 4", 1});  // another station's 18
    const QString before = r.dump();

    // Returns how many trains were released. With the paddle not in hand it is 0 and nothing is
    // written.
    EXPECT_EQ(r.traffic().ordinePaletta(18), 0);  // the paddle is not in hand
    EXPECT_EQ(r.dump(), before);
    r.prog->menuCommand("mnuStrumentiPaletta");
    // Ente 35 is a signal, not a track circuit, so giving the order on it releases nothing.
    EXPECT_EQ(r.traffic().ordinePalettaEnte(35), 0);  // a signal
    // Checks that a number appearing inside 18 does not match track circuit 18.
    EXPECT_EQ(r.traffic().ordinePaletta(8), 0);       // no train waits there (18 holds an 8)
    EXPECT_EQ(r.dump(), before);

    // Ente 18 is the picture of track circuit 18. Both 6300 and 6302, whose tail is on 18, are
    // released.
    EXPECT_EQ(r.traffic().ordinePalettaEnte(18), 2);  // the picture of track circuit 18
    for (int n : {6300, 6302}) {
        const auto rs =
            r.ln().query("SELECT Stato, Velocita, Velocita_max FROM generalita_treni WHERE Numero = ?", {n});
        // A released train gets state 0 PASS with both speed and maximum speed set to 30.
        EXPECT_EQ(rs.text(0, 0), "0 PASS") << n;
        EXPECT_EQ(rs.integer(0, 1), 30) << n;
        EXPECT_EQ(rs.integer(0, 2), 30) << n;
    }
    EXPECT_EQ(r.train(4201).stato, "10 20 12");
    EXPECT_EQ(r.train(4203).stato, "12 1");
    EXPECT_EQ(r.train(4205).stato, "12 4");
    // The released trains no longer wait, so a second order on 18 finds none.
    EXPECT_EQ(r.traffic().ordinePaletta(18), 0);  // already gone
}

TEST(Paletta, ATrainAtAStazionamentoDmPlatformLeavesOnlyWithThePaddle) {
    // The station running: 6300 stands on track IV in front of signal 12 at
    // danger, waiting for the DM's hand signal.
    TrainRig rig;
    // The session runs over the rig's folder, so the program and the rig work on the same copied
    // database files.
    TestSession ts{3, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), rig.dir.path(), test::SessionBuild::ProgramOnly};
    MainProgram& prog = ts.prog;
    // A no-op, so toggling the paddle needs no real paddle output.
    prog.hooks.setPaddle = [](bool) {};
    prog.openStationFile(rig.dir.filePath("Roccaverde.sqlite"));
    ASSERT_EQ(prog.state(), SessionState::Opened);
    prog.startSession(1, 0);
    // Placed on track circuit 18 with state 12 12, the wait for the hand signal.
    rig.place(6300, "18 10|250", "12 12");

    // Nothing but the paddle ends the wait.
    rig.host.advance(20000);
    EXPECT_EQ(rig.field(6300, "Stato"), "12 12");
    EXPECT_EQ(rig.chain(6300), QStringList{"18"});

    prog.menuCommand("mnuStrumentiPaletta");
    EXPECT_EQ(prog.traffic().ordinePaletta(18), 1);
    // Polls every 1000 ms of virtual time for up to 60000 until the train's head reaches track
    // circuit 23.
    EXPECT_TRUE(rig.host.advanceUntil(
        60000, [&] { return rig.chain(6300).value(0) == "23"; }, 1000));
}

// A train waiting for its operations ("13": held by the BAN written order,
// or a timetabled transit with operations to do) is let go by the DM as a
// train waiting for the hand signal is: with the paddle on its track
// circuit or the telephone's order to the driver. It then waits for its
// departure signal like any train, and leaves once the route is set.
TEST(Paletta, ATrainWaitingForItsOperationsGoesOnWithThePaddleOrTheTelephone) {
    enum class Entry { WrittenOrder, TransitWithOperations };
    enum class Exit { Paddle, Telephone };
    struct Case {
        Entry entry;
        Exit exit;
    };
    for (const Case c :
         {Case{Entry::WrittenOrder, Exit::Paddle}, Case{Entry::WrittenOrder, Exit::Telephone},
          Case{Entry::TransitWithOperations, Exit::Paddle}, Case{Entry::TransitWithOperations, Exit::Telephone}}) {
        // Labels every failure with the case, since all four cases run inside one test.
        SCOPED_TRACE(testing::Message() << "entry " << int(c.entry) << ", exit " << int(c.exit));
        TrainRig rig;
        TestSession ts{3, QDateTime(QDate(2026, 1, 5), QTime(7, 0)), rig.dir.path(), test::SessionBuild::ProgramOnly};
        MainProgram& prog = ts.prog;
        prog.hooks.setPaddle = [](bool) {};
        prog.openStationFile(rig.dir.filePath("Roccaverde.sqlite"));
        ASSERT_EQ(prog.state(), SessionState::Opened);
        prog.startSession(1, 0);
        // Fixed at 90, so the expected state after release can be built from it, for example 10 90
        // 9.
        prog.AttesaSgn = 90;  // the driver's patience at a signal
        const int wait = prog.AttesaSgn;

        // 2103 stands on track I (track circuit 15) at signal 9 at danger.
        if (c.entry == Entry::WrittenOrder) {
            // Placed on track circuit 15 in front of signal 9 with state 10 600 9, before the
            // written order is given.
            rig.place(2103, "15 2|308", "10 600 9");
            M40Context mc;
            mc.station = &rig.station;
            // The aliasing constructor with an empty owner gives a pointer that does not own
            // rig.lib. The rig must outlive the order.
            mc.lib = std::shared_ptr<corvel::cmdl1>(std::shared_ptr<void>(), &rig.lib);
            mc.timers = &rig.host;
            M40 order(M40Kind::DLBANBA, std::move(mc));
            order.treno = QStringLiteral("2103");
            order.prescrizioniDM[10] = true;
            // Signing only starts delivery. It completes on the timers, so the loop polls every
            // 250 ms of virtual time for up to 200 s.
            ASSERT_EQ(order.FirmaEConsegna(), M40::Firma::Avviata);
            ASSERT_TRUE(rig.host.advanceUntil(
                200000, [&] { return order.consegnato(); }, 250));
            // Once delivered, the train holds in state 13, still naming signal 9.
            ASSERT_EQ(rig.field(2103, "Stato"), "13 9");
        } else {
            // An arrival time equal to the departure time, plus an operation to do, makes the
            // train's stop a timetabled transit with operations.
            rig.ln->exec(
                "UPDATE circolazione SET Orario_arrivo = Orario_partenza, Operazioni = 'Cambio personale' "
                "WHERE Numero = 2103 AND Stazione = 'Roccaverde'");
            rig.place(2103, "15 150|160", "0", true, 20);
            // The running train must stop and reach a state starting with 13 within 60 virtual
            // seconds. On failure, its state is printed.
            ASSERT_TRUE(rig.host.advanceUntil(
                60000, [&] { return rig.field(2103, "Stato").startsWith("13"); }, 250))
                << rig.field(2103, "Stato").toStdString();
        }
        // The state is captured, then two virtual minutes pass. Only the paddle or the telephone
        // may end this wait.
        const QString held = rig.field(2103, "Stato");
        rig.host.advance(120000);
        ASSERT_EQ(rig.field(2103, "Stato"), held) << "nothing else ends the wait";
        ASSERT_EQ(rig.chain(2103), QStringList{"15"});

        if (c.exit == Exit::Paddle) {
            prog.menuCommand("mnuStrumentiPaletta");
            EXPECT_EQ(prog.traffic().ordinePaletta(15), 1);
        } else {
            // The session's station over the rig's state tables.
            StationContext station = ts.stationContext();
            station.stati = &rig.s;
            Telephone phone(prog, station);
            const auto esito = TelephoneOut(phone).Invia(QStringLiteral("PdM Treno <Numero Treno>"),
                                                         QStringLiteral("Ordine di avanzamento marcia"),
                                                         QStringList{QStringLiteral("2103")});
            EXPECT_TRUE(esito.eseguito);
            // One line of the order was carried out, for the single train named in it.
            EXPECT_EQ(esito.righe, 1);
        }
        // Released to wait at its signal with the fixed patience: 10 90 9 after the written order,
        // 10 90 after the transit.
        EXPECT_EQ(rig.field(2103, "Stato"), c.entry == Entry::WrittenOrder ? QStringLiteral("10 %1 9").arg(wait)
                                                                           : QStringLiteral("10 %1").arg(wait));
        EXPECT_EQ(rig.field(2103, "Velocita").toInt(), 0);
        // Not past the signal at danger: it waits for it.
        rig.host.advance(5000);
        EXPECT_EQ(rig.chain(2103), QStringList{"15"});
        EXPECT_TRUE(rig.field(2103, "Stato").startsWith("10 ")) << rig.field(2103, "Stato").toStdString();

        // The departure route I-03 is set: it leaves and records its departure.
        for (int cdb : {20, 26, 27, 28}) rig.s.CdbBloccato[cdb] = true;
        rig.s.PLChiuso[1] = true;
        rig.s.PLAperto[1] = false;
        rig.s.PLBloccato[1] = true;
        rig.s.PuntoOrigineBloccato[9] = true;
        rig.s.PuntoOrigineLibero[9] = false;
        rig.s.PuntoArrivoImpegnato[3] = true;
        rig.s.AspettoSgn[9] = QStringLiteral("V");
        // Polls every 250 ms of virtual time for up to 120 s until the train's head reaches track
        // circuit 20, past signal 9.
        ASSERT_TRUE(rig.host.advanceUntil(
            120000, [&] { return rig.chain(2103).value(0) == "20"; }, 250))
            << rig.field(2103, "Stato").toStdString();
        // Exactly one row for this station shows an effective departure no later than the rig's
        // current time.
        EXPECT_EQ(rig.ln
                      ->scalar("SELECT COUNT(*) FROM circolazione WHERE Numero = 2103 AND Stazione = 'Roccaverde' "
                               "AND Effettiva_partenza <= ?",
                               {rig.now})
                      .toInt(),
                  1);
    }
}
