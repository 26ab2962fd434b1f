// Durations and scripts of a headless run, as they are written.
#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/Script.h"

using namespace orv;

TEST(Duration, ReadsDaysHoursMinutesAndSecondsAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::int64_t seconds;
    };  // 0: refused
    // A case with 0 seconds must be refused. Units run d, h, m, s, in that order and each at most
    // once. A bare number, zero, a fraction or a sign is refused. The limit is 744h (31 days):
    // "743h59m60s" adds up to exactly 2678400 and passes, while "744h0m1s" is one second over.
    // Values whose seconds would overflow 64 bits, such as "1152921504606846977h" times 3600, are
    // refused rather than wrapped.
    const Case cases[] = {
        {"2h", 7200},
        {"90m", 5400},
        {"3600s", 3600},
        {"1h30m", 5400},
        {"1h30m15s", 5415},
        {"45s", 45},
        {" 10M ", 600},
        {"", 0},
        {"0m", 0},
        {"h", 0},
        {"1.5h", 0},
        {"30m1h", 0},
        {"-5m", 0},
        {"10", 0},
        // The longest run is a month; beyond it nothing wraps round to a short run.
        {"744h", 744 * 3600},
        {"743h59m60s", 744 * 3600},
        {"744h0m1s", 0},
        {"600000h", 0},
        {"3000000000s", 0},
        {"1152921504606846977h", 0},
        {"00000000000000000002h", 7200},
        {"31d", 744 * 3600},
        {"31d0h0m1s", 0},
        {"72h", 259200},
        {"3d", 259200},
        {"2d12h", 216000},
        {"1h1d", 0},
        {"d", 0},
        {"99999999999h", 0},
    };
    // value_or(-1) makes an unexpected refusal show up as -1 against the expected seconds.
    for (const auto& c : cases) {
        const auto d = parseDuration(QString::fromUtf8(c.text));
        if (c.seconds == 0) EXPECT_FALSE(d.has_value()) << c.text;
        else EXPECT_EQ(d.value_or(-1), c.seconds) << c.text;
    }
}

TEST(Script, ReadsEveryKindOfLineAndPutsThemInDueOrder) {
    const QString text = QStringLiteral(
        "# the morning\n"
        "\n"
        "07:02:00 press 01-I      # hold the route button until it lights\n"
        "  07:05:30   cancel 01-I  \n"
        "07:06 lever d 3 DX#no blank before the comment\n"
        "+00:30 answer yes\n"
        "+1:00:00 answer no\n"
        "   # an indented comment\n"
        "06:59:00 lever PL 1 c\n");
    Script s;
    QString why;
    ASSERT_TRUE(Script::parse(text, &s, &why)) << why.toStdString();
    // Nine lines give six actions, since blank lines and full-line comments are skipped, yet line
    // numbers still count every line of the text.
    ASSERT_EQ(s.actions.size(), 6u);
    EXPECT_EQ(s.actions[0].line, 3);
    EXPECT_EQ(s.actions[0].kind, ScriptAction::Kind::Press);
    EXPECT_EQ(s.actions[0].route, "01-I");
    EXPECT_EQ(s.actions[1].kind, ScriptAction::Kind::Cancel);
    EXPECT_EQ(s.actions[1].seconds, 7 * 3600 + 5 * 60 + 30);
    // The lever kind comes back upper-case and the position lower-case, and a '#' with no blank
    // before it still starts a comment.
    EXPECT_EQ(s.actions[2].text(), "lever D 3 dx");
    // "+00:30" is read as 30 seconds and "+1:00:00" as 3600, so a relative time with two fields is
    // minutes and seconds.
    EXPECT_TRUE(s.actions[3].relative);
    EXPECT_EQ(s.actions[3].seconds, 30);
    EXPECT_TRUE(s.actions[3].answer);
    EXPECT_EQ(s.actions[4].seconds, 3600);
    EXPECT_FALSE(s.actions[4].answer);
    EXPECT_EQ(s.actions[5].position, "C");

    // Start 07:00:00 at time stamp 1000: a time of day before the start
    // falls on the next day.
    s.schedule(1000, 7 * 3600);
    QList<int> lines, due;
    for (const auto& a : s.actions) {
        lines << a.line;
        due << a.due - 1000;
    }
    EXPECT_EQ(lines, (QList<int>{6, 3, 4, 5, 7, 9}));
    EXPECT_EQ(due, (QList<int>{30, 120, 330, 360, 3600, 86400 - 60}));
}

TEST(Script, ABadLineRefusesTheScriptWithItsLineNumber) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"7h02 press 01-I", "bad time"},
        {"25:00:00 press 01-I", "bad time"},
        {"07:61:00 press 01-I", "bad time"},
        {"+5:70 answer yes", "bad time"},
        {"07:02:00", "action is missing"},
        {"07:02:00 push 01-I", "unknown action 'push'"},
        {"07:02:00 press", "one route name"},
        {"07:02:00 cancel 01-I 02-I", "one route name"},
        {"07:02:00 lever D 3", "kind, a number"},
        {"07:02:00 lever D x3 dx", "bad lever number"},
        {"07:02:00 lever D 3 up", "bad lever position"},
        {"07:02:00 answer maybe", "bad answer"},
    };
    for (const auto& c : cases) {
        Script s;
        QString why;
        const QString text = QStringLiteral("# ok\n07:00:00 answer yes\n") + QString::fromUtf8(c.line) + "\n";
        EXPECT_FALSE(Script::parse(text, &s, &why)) << c.line;
        EXPECT_TRUE(why.startsWith("line 3: ")) << c.line << " -> " << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.says))) << c.line << " -> " << why.toStdString();
    }
}

TEST(Script, TheCommandLineOfAHeadlessRun) {
    struct Case {
        QStringList args;
        const char* error;
    };  // "": accepted
    // base already has --station and --start, so each case only adds or leaves out what it tests.
    const QStringList base{"--headless", "--station", "R.sqlite", "--start", "2026-01-05 07:00"};
    const Case cases[] = {
        {base + QStringList{"--duration", "1h30m", "--seed", "3", "--script", "s.txt", "--report", "r.json",
                            "--autoroute"},
         ""},
        {base, "needs --duration"},
        {base + QStringList{"--duration", "soon"}, "--duration needs"},
        {QStringList{"--headless", "--start", "2026-01-05 07:00", "--duration", "1h"}, "needs --station"},
        {QStringList{"--headless", "--station", "R.sqlite", "--duration", "1h"}, "needs --start"},
        {QStringList{"--station", "R.sqlite", "--report", "r.json"}, "go with --headless"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = CommandLine::parse(c.args);
        // An empty error marks the accepted case, whose "1h30m" must read as 5400 seconds and
        // whose other options must all be kept.
        if (!*c.error) {
            EXPECT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
            EXPECT_TRUE(cl.headless);
            EXPECT_EQ(cl.durationS, 5400);
            EXPECT_EQ(cl.script, "s.txt");
            EXPECT_EQ(cl.report, "r.json");
            EXPECT_TRUE(cl.autoroute);
        } else {
            EXPECT_TRUE(cl.error.contains(QString::fromUtf8(c.error)))
                << c.args.join(' ').toStdString() << " -> " << cl.error.toStdString();
        }
    }
}
