// The passenger information of the station services library: the Output.ssi
// export and the words of the announcements, on a copy of the demo station.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <map>
#include <set>

#include "corvel/cmdl1.h"
#include "db/Database.h"
#include "support/DemoCopy.h"
#include "support/Fixtures.h"
#include "util/Random.h"

// PrintTo is declared in Qt's namespace so that gtest finds it through argument-dependent lookup
// and prints QString values as quoted text in failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace orv::test {
namespace {

// The demo station on its second day (1970-01-02): every train runs as
// timetabled except the 2132, cancelled (its rows were never moved to the
// day), and the 2130, twelve minutes late since its origin.
class PassengerInfo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(demo.ok);
        {
            // The connection goes out of scope at the end of this block, before the library
            // connects to the same line database.
            auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
            // Shifts every row except the 2132's by 86400 s, timetabled and actual alike. The next
            // statement adds 720 s, twelve minutes, to the 2130's actual times only.
            line->exec(QStringLiteral(
                "UPDATE circolazione SET Orario_arrivo = Orario_arrivo + 86400, Orario_partenza = Orario_partenza + "
                "86400, Effettivo_arrivo = Effettivo_arrivo + 86400, Effettiva_partenza = Effettiva_partenza + 86400 "
                "WHERE Numero <> 2132"));
            line->exec(
                QStringLiteral("UPDATE circolazione SET Effettivo_arrivo = Effettivo_arrivo + 720, "
                               "Effettiva_partenza = Effettiva_partenza + 720 WHERE Numero = 2130"));
            line->exec(QStringLiteral("UPDATE generalita_treni SET Causa_ritardo = 'MV 01' WHERE Numero = 2130"));
        }
        lib.DB_stazione = demo.station;
        // The program folder is the temporary one. fileSSI and the marker file are looked up there
        // in the tests below.
        lib.App_path = app.path();
        lib.Connetti_DBstazione_DLL();
        lib.Imposta_proprieta_pds();
        lib.Connetti_DBlinea_DLL();
        lib.Nome_PdS = QStringLiteral("Roccaverde");
        // Seed 7 makes the random choices repeatable, such as which general notice is drawn.
        lib.setRandom(&random);
    }

    // Seconds from the start of the first day. For example, day2(20, 38) = 86400 + 72000 + 2280 =
    // 160680.
    static std::int32_t day2(int h, int n) { return 86400 + h * 3600 + n * 60; }

    QString exported() const {
        QFile f(lib.fileSSI());
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<no file>");
        // The bytes are decoded with the system codec, not UTF-8. A missing file gives the text
        // <no file>, which no expectation matches.
        return QStringDecoder(QStringConverter::System)(f.readAll());
    }

    // The export's records by train number: each record's "key = value" lines.
    std::map<QString, std::map<QString, QString>> records() const {
        std::map<QString, std::map<QString, QString>> out;
        const QStringList parts = exported().split(QStringLiteral("Prossimo treno:\r\n"));
        // The part before the first separator is the header and is skipped by starting at 1. Each
        // later part holds one train's record.
        for (int i = 1; i < parts.size(); ++i) {
            std::map<QString, QString> r;
            for (const QString& l : parts.at(i).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                const qsizetype eq = l.indexOf(QLatin1String(" = "));
                // Lines with no " = ", or that begin with one, are skipped. The key stops at the
                // first separator, so a value may itself contain " = ".
                if (eq > 0) r[l.left(eq)] = l.mid(eq + 3);
            }
            // A record without a Numero Treno line lands under the empty key, and a later record
            // with the same number replaces the earlier one.
            out[r[QStringLiteral("Numero Treno")]] = r;
        }
        return out;
    }

    DemoCopy demo;
    QTemporaryDir app;
    Random random{7};
    corvel::cmdl1 lib;
};

TEST_F(PassengerInfo, ExportOfTheDemoStationMatchesTheBoardWorkedOutByHand) {
    // The 2131 is given track 4, then 5: the latest change counts.
    lib.AutAsModificheBin = QStringLiteral("|2131@4|2133@|2131@5");
    lib.AggiornaFileSSI(day2(20, 38));

    const QString text = exported();
    // The file must end with CRLF and hold no bare line feed. The empty piece after the last CRLF
    // is dropped so that lines compare one to one.
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(QString(text).remove(QStringLiteral("\r\n")).contains(QLatin1Char('\n'))) << "bare line feed";
    QStringList got = text.split(QStringLiteral("\r\n"));
    got.removeLast();
    const QStringList want =
        readText(sourcePath(QStringLiteral("tests/passenger_info/expected/Roccaverde_2038.ssi"))).split('\n');
    // The expected file uses plain line feeds, and its trailing empty line is dropped in the same
    // way.
    QStringList expected = want;
    if (!expected.isEmpty() && expected.last().isEmpty()) expected.removeLast();
    // Runs up to the longer list, so a missing or extra line shows as <missing> or <extra> with
    // its line number instead of as one large mismatch.
    for (int i = 0; i < std::max(got.size(), expected.size()); ++i)
        EXPECT_EQ(i < got.size() ? got.at(i) : QStringLiteral("<missing>"),
                  i < expected.size() ? expected.at(i) : QStringLiteral("<extra>"))
            << "line " << i + 1;
}

TEST_F(PassengerInfo, ExportRecordsFollowTheirTimetableRows) {
    struct Case {
        int h, n;
        const char* train;
        const char* key;
        const char* value;  // nullptr: the train is not on the board
    };
    // Each case writes a fresh export at its own minute of day 2. The 6319 leaves at 19:50 (see
    // its announcement below): at 19:45 that is exactly five minutes away and the flag is Falso,
    // while at 19:47 it is three minutes away and Vero.
    const Case cases[] = {
        {19, 45, "6319", "Tipologia di treno", "0"},  // starts here
        {19, 45, "6319", "Arrivo", ""},
        {19, 45, "6319", "Binario", "4A"},
        {19, 45, "6319", "Categoria", "Regionale"},  // LOC
        {19, 45, "6319", "Partenza < 5 minuti", "Falso"},
        {19, 47, "6319", "Partenza < 5 minuti", "Vero"},
        {19, 45, "6318", "Tipologia di treno", "1"},  // ends here
        {19, 45, "6318", "Partenza", ""},
        {19, 45, "6318", "Fermate Successive", "."},
        {19, 45, "9702", "Numero Treno", nullptr},  // Tok: not for the boards
        {19, 45, "712", "Numero Treno", nullptr},   // passes without stopping
        {19, 45, "9901", "Numero Treno", nullptr},  // RAP, passing
        {19, 45, "2128", "Numero Treno", nullptr},  // gone at 19:42
        {7, 0, "9501", "Categoria", "tBiz"},        // ES* with its note as category
        {7, 0, "9501", "Note", ""},
        {7, 0, "9501", "Fermate Successive", "."},
        {7, 0, "4202", "Provenienza", "Roccaverde"},
        {7, 0, "4202", "Destinazione", "Pontalba"},
    };
    for (const Case& c : cases) {
        lib.AggiornaFileSSI(day2(c.h, c.n));
        const auto r = records();
        const auto it = r.find(QLatin1String(c.train));
        // A null value means the check is that the train has no record at all, whichever key is
        // named.
        if (!c.value) {
            EXPECT_TRUE(it == r.end()) << c.train << " at " << c.h << ":" << c.n;
            continue;
        }
        ASSERT_TRUE(it != r.end()) << c.train << " at " << c.h << ":" << c.n;
        const auto f = it->second.find(QLatin1String(c.key));
        ASSERT_TRUE(f != it->second.end()) << c.key;
        EXPECT_EQ(f->second, QString::fromUtf8(c.value)) << c.train << " " << c.key;
    }
}

TEST_F(PassengerInfo, ALateTrainStaysOnTheBoardUntilItLeaves) {
    // 20:45: the 2130's timetabled departure (20:42) is past, its expected
    // one (20:54) is not.
    lib.AggiornaFileSSI(day2(20, 45));
    EXPECT_EQ(records().count(QStringLiteral("2130")), 1u);
    // One minute after the expected 20:54 the 2130's record is gone.
    lib.AggiornaFileSSI(day2(20, 55));
    EXPECT_EQ(records().count(QStringLiteral("2130")), 0u);
}

TEST_F(PassengerInfo, AFailedExportKeepsThePreviousFileAndTheNextOneWrites) {
    lib.AggiornaFileSSI(day2(20, 38));
    const QString before = exported();
    ASSERT_TRUE(before.contains(QStringLiteral("= 20.38")));

    // The line database breaks while the file is being put together.
    auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
    // With a table renamed, the query fails partway through building the export. The call throws,
    // the earlier file stays unchanged, and no temporary file is left behind.
    line->exec(QStringLiteral("ALTER TABLE generalita_treni RENAME TO treni_altrove"));
    EXPECT_ANY_THROW(lib.AggiornaFileSSI(day2(20, 39)));
    EXPECT_EQ(exported(), before);
    EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList{QStringLiteral("Output.ssi")}) << "no leftovers";

    // After renaming it back, the next call writes normally, with 20.40 as its time.
    line->exec(QStringLiteral("ALTER TABLE treni_altrove RENAME TO generalita_treni"));
    lib.AggiornaFileSSI(day2(20, 40));
    EXPECT_TRUE(exported().contains(QStringLiteral("Ora inizio simulazione      = 20.40")));
}

TEST_F(PassengerInfo, AnExportThatCannotBeWrittenFailsAndTheNextOneWrites) {
    // Whoever runs the tests may write anywhere: the file's place is taken
    // by a folder instead.
    ASSERT_TRUE(QDir(app.path()).mkdir(QStringLiteral("Output.ssi")));
    // The write fails with an exception. The folder stays where it is, and no partial file is left
    // beside it.
    EXPECT_ANY_THROW(lib.AggiornaFileSSI(day2(20, 38)));
    EXPECT_TRUE(QFileInfo(lib.fileSSI()).isDir());
    EXPECT_TRUE(QDir(app.path()).entryList(QDir::Files).isEmpty()) << "no half-written file left beside it";
    ASSERT_TRUE(QDir(app.path()).rmdir(QStringLiteral("Output.ssi")));
    lib.AggiornaFileSSI(day2(20, 39));
    EXPECT_TRUE(exported().contains(QStringLiteral("= 20.39")));
}

TEST_F(PassengerInfo, AnnouncementsNeedTheMarkerFile) {
    // VerificaAs turns true as soon as an empty file with the marker's name exists in the program
    // folder.
    EXPECT_FALSE(lib.VerificaAs());
    QFile marker(QDir(app.path()).filePath(QStringLiteral("Loq.Roberto.tts")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(lib.VerificaAs());
}

TEST_F(PassengerInfo, EachKindOfAnnouncementSaysItsWords) {
    const QString t = QString::number(day2(20, 38));
    struct Case {
        std::int32_t train;
        const char* kind;
        QString p1, p2;
        const char* words;
    };
    // The meaning of p1 depends on the kind: a time in seconds for Arrivo and Ritardo, the new
    // track for Cambio binario, the track for Transito, and a place name for Stazione. p2 is the
    // track first assigned. For example, 4 and 2 give "sul binario 4 anzichè sul binario 2", while
    // the 6318, which ends here and has no p2, gets only "arriverà sul binario 3".
    const Case cases[] = {
        {2130,
         "Arrivo",
         t,
         {},
         "Il treno Regionale 2130, di FVR, delle ore 20 e 41, proveniente da Montecalvo Alto e diretto a Pontalba "
         "arriva e parte sul binario 2 con un ritardo di 10 minuti. Ci scusiamo per il disagio.  Ferma a: "
         "Castelmarzo"},
        {2131,
         "Arrivo",
         t,
         {},
         "Il treno Regionale 2131, di FVR, delle ore 20 e 56, proveniente da Pontalba e diretto a Montecalvo Alto "
         "arriva e parte sul binario 1.  Ferma a: Valderio, Sorbano"},
        {9501,
         "Arrivo",
         QString::number(day2(8, 0)),
         {},
         "Il treno Eurostar Italia 9501, di FVR, delle ore 08 e 31, proveniente da Pontalba e diretto a Montecalvo "
         "Alto arriva e parte sul binario 1.  Il treno non effettua fermate intermedie."},
        {6318,
         "Arrivo",
         QString::number(day2(19, 30)),
         {},
         "Il treno Locale 6318, di FVR, delle ore 19 e 57, proveniente da Montecalvo Alto è in arrivo sul binario 4. "
         "Il treno termina la corsa."},
        {2130,
         "Pronto",
         {},
         {},
         "Il treno Regionale 2130, di FVR, delle ore 20 e 42, per Pontalba è pronto sul binario 2. Ferma a: "
         "Castelmarzo"},
        {2130,
         "Partenza",
         {},
         {},
         "Il treno Regionale 2130, di FVR, delle ore 20 e 42, per Pontalba è in partenza dal binario 2. Ferma a: "
         "Castelmarzo"},
        {6319,
         "Partenza",
         {},
         {},
         "Il treno Locale 6319, di FVR, delle ore 19 e 50, per Montecalvo Alto è in partenza dal binario 4A. Ferma "
         "a: Valderio, Sorbano"},
        {2130,
         "Ritardo",
         t,
         {},
         "Annuncio ritardo: il treno Regionale 2130, di FVR, delle ore 20 e 42, proveniente da Montecalvo Alto e "
         "diretto a Pontalba viaggia con 10 minuti di ritardo causa guasto tecnico al materiale rotabile. Ci scusiamo "
         "per il disagio."},
        {2130, "Cambio binario", QStringLiteral("4"), QStringLiteral("2"),
         "Attenzione: il treno Regionale 2130, di FVR, delle ore 20 e 42, proveniente da Montecalvo Alto e diretto "
         "a Pontalba arriverà e partirà sul binario 4 anzichè sul binario 2"},
        {6318,
         "Cambio binario",
         QStringLiteral("3"),
         {},
         "Attenzione: il treno Locale 6318, di FVR, proveniente da Montecalvo Alto arriverà sul binario 3"},
        {713,
         "Transito",
         QStringLiteral("1"),
         {},
         "Attenzione: treno in transito al binario 1. Non oltrepassare la striscia gialla."},
        {2130, "Stazione", QStringLiteral("Roccaverde"), {}, "Roccaverde, stazione di Roccaverde."},
        {771,
         "Pronto",
         {},
         {},
         "Il treno Intersiti notte771, di FVR, delle ore 22 e 16, per Pontalba è pronto sul binario 2. Il treno non "
         "effettua fermate intermedie."},
    };
    for (const Case& c : cases) {
        // An empty optional means there is nothing to say. Each case must produce text matching
        // its words exactly.
        const auto words = lib.testoAnnuncio(c.train, QLatin1String(c.kind), c.p1, c.p2);
        ASSERT_TRUE(words.has_value()) << c.train << " " << c.kind;
        EXPECT_EQ(*words, QString::fromUtf8(c.words)) << c.train << " " << c.kind;
    }
}

TEST_F(PassengerInfo, NothingIsSaidWithoutATrainToSpeakOf) {
    const QString t = QString::number(day2(20, 38));
    struct Case {
        std::int32_t train;
        const char* kind;
        QString p1;
        const char* why;
    };
    const Case cases[] = {
        {8101, "Arrivo", t, "no row at this station"},
        {99999, "Partenza", {}, "no such train"},
        {99999, "Cambio binario", QStringLiteral("4"), "platform change for an unknown train"},
        {311, "Arrivo", t, "EN has no spoken name"},
        {2131, "Ritardo", t, "on time"},
        {6318, "Partenza", {}, "ends here: no departure"},
        {2130, "Annuncio a caso", {}, "no such kind"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(lib.testoAnnuncio(c.train, QLatin1String(c.kind), c.p1).has_value()) << c.why;
}

TEST_F(PassengerInfo, AnnouncementsGoToTheVoiceWithTimeKindAndTrain) {
    corvel::RecordingVoice voice;
    // The voice is replaced by a recorder, and the simulated clock is fixed at day 2, 20:38, the
    // time stamped on each announcement.
    lib.setVoice(&voice);
    lib.setSimulatedClock([] { return day2(20, 38); });
    lib.AutAsSintesiVocale(2130, QStringLiteral("Partenza"));
    lib.AutAsSintesiVocale(311, QStringLiteral("Arrivo"));  // nothing to say, the rest goes on
    lib.AutAsSintesiVocale(713, QStringLiteral("Transito"), QStringLiteral("1"));
    // A broken run (only its origin is known) says nothing and throws nothing.
    {
        auto line = db::Connection::open(demo.dir.filePath(QStringLiteral("Linea_Demo.sqlite")));
        line->exec(QStringLiteral("DELETE FROM circolazione WHERE Numero = 2133 AND Stazione = 'Montecalvo Alto'"));
    }
    lib.AutAsSintesiVocale(2133, QStringLiteral("Partenza"));
    // Only the 2130 and the 713 reach the voice. The library's own recorder stays empty once
    // another voice is set.
    ASSERT_EQ(voice.said.size(), 2u);
    EXPECT_EQ(voice.said[0].ora, day2(20, 38));
    EXPECT_EQ(voice.said[0].procedura, QStringLiteral("Partenza"));
    EXPECT_EQ(voice.said[0].treno, 2130);
    EXPECT_TRUE(voice.said[0].testo.startsWith(QStringLiteral("Il treno Regionale 2130,")));
    EXPECT_EQ(voice.said[1].procedura, QStringLiteral("Transito"));
    EXPECT_TRUE(lib.voiceRecorder().said.empty());
}

TEST_F(PassengerInfo, GeneralNoticesAreOneOfTheThreeTexts) {
    std::set<QString> heard;
    // Forty draws with the fixture's seed 7 are expected to hit all three texts. Train 0 is
    // accepted for this kind.
    for (int i = 0; i < 40; ++i) {
        const auto w = lib.testoAnnuncio(0, QStringLiteral("Comunicazioni generali"));
        ASSERT_TRUE(w.has_value());
        heard.insert(*w);
    }
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_TRUE(
        heard.count(QStringLiteral("Attenzione: Si avvisano i signori viaggiatori che è vietato oltrepassare "
                                   "la striscia gialla in attesa dei treni.")));
}

TEST(PassengerCategories, ClassificationsBecomeBoardCategoriesAndSpokenNames) {
    struct Case {
        const char* cls;
        const char* note;
        const char* company;
        const char* board;
        bool noteUsed;
        const char* spoken;
    };
    const Case cases[] = {
        {"ES*", "", "FVR", "Eurostar", false, "Eurostar Italia "},
        {"ES*", "TrenOK", "FVR", "TrenOK", true, "Eurostar Italia "},
        {"EC", "", "CIS", "Cisalpino", false, "Eurositi "},
        {"EN", "", "FVR", "Euronight", false, ""},
        {"IC", "ICN", "FVR", "Intercity Notte", true, "Intersiti "},
        {"ICN", "", "FVR", "", false, "Intersiti notte"},
        {"S", "", "MetNA", "Metronapoli", false, "Suburbano "},
        {"LOC", "", "FVR", "Regionale", false, "Locale "},
        {"RAP", "", "FVR", "Eurostar", false, "Rapido "},
        {"MET", "", "FVR", "Suburbano", false, "Metropolitano "},
        {"TEC", "", "FVR", "", false, "Euro Conteiner "},
        {"XYZ", "", "FVR", "", false, ""},
    };
    for (const Case& c : cases) {
        // used starts true, so the false expected in most cases shows that categoriaSSI wrote it.
        bool used = true;
        EXPECT_EQ(
            corvel::cmdl1::categoriaSSI(QLatin1String(c.cls), QLatin1String(c.note), QLatin1String(c.company), &used),
            QString::fromUtf8(c.board))
            << c.cls;
        EXPECT_EQ(used, c.noteUsed) << c.cls;
        // Most spoken names end with a space, which is how "Locale 6318" is joined in the
        // announcements above.
        EXPECT_EQ(corvel::cmdl1::nomeParlato(QLatin1String(c.cls)), QString::fromUtf8(c.spoken)) << c.cls;
    }
    // causaParlata turns a delay-cause code into a phrase with a leading space, ready to follow
    // "ritardo". "ES 06" and "--" both give an empty string.
    EXPECT_EQ(corvel::cmdl1::causaParlata(QStringLiteral("CS 07")),
              QStringLiteral(" causa eccessiva affluenza di viaggiatori nelle stazioni precedenti"));
    EXPECT_EQ(corvel::cmdl1::causaParlata(QStringLiteral("ES 05")),
              QStringLiteral(" causa avverse condizioni meteorologiche"));
    EXPECT_EQ(corvel::cmdl1::causaParlata(QStringLiteral("ES 06")), QString());
    EXPECT_EQ(corvel::cmdl1::causaParlata(QStringLiteral("--")), QString());
}

}  // namespace
}  // namespace orv::test
