// The built program run with --headless, as a script or a CI job runs it.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/DemoCopy.h"

namespace {

// Holds the exit code and the standard error of one run of the built program.
struct Outcome {
    int code = -1;
    QString err;
};

// Starts ORVANTA_BIN with ORVANTA_HOME set to the run folder, DISPLAY removed and QT_QPA_PLATFORM
// set to a name that is not a Qt platform, so the run cannot use a window system. It waits up to
// 120 s. A run that did not exit normally gives code -1 in place of its exit code.
Outcome orvanta(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_HOME"), QStringLiteral(ORVANTA_RUN_DIR));
    env.remove(QStringLiteral("DISPLAY"));  // no window system at all
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANTA_BIN), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(HeadlessProcess, RunsWithoutAWindowSystemAndAnswersWithItsExitCode) {
    const orv::test::DemoCopy demo;
    ASSERT_TRUE(demo.ok);
    const QString station = demo.station;
    const QString report = demo.dir.filePath("report.json");
    const QString badScript = demo.write("bad.txt", "# fine\n07:01:00 press 01-I\n07:02 hold 01-I\n");
    const QStringList common{"--headless", "--start", "2026-01-05 07:00", "--seed", "5"};

    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {common + QStringList{"--station", station, "--duration", "2m", "--report", report}, 0, ""},
        {common + QStringList{"--station", demo.dir.filePath("none.sqlite"), "--duration", "2m"}, 2,
         "cannot be worked"},
        {common + QStringList{"--station", station, "--duration", "2m", "--script", badScript}, 64, "line 3:"},
        {common + QStringList{"--station", station, "--duration", "soon"}, 64, "--duration"},
    };
    for (const auto& c : cases) {
        const Outcome o = orvanta(c.args);
        EXPECT_EQ(o.code, c.code) << c.args.join(' ').toStdString() << "\n" << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.says))) << o.err.toStdString();
    }

    // Only the first case writes a report. Two minutes from 07:00 end at 07:02:00, which is 120
    // simulated seconds, and the seed comes back as a string.
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(r["stazione"].toString(), "Roccaverde");
    EXPECT_EQ(r["fine"].toString(), "2026-01-05 07:02:00");
    EXPECT_EQ(r["seme"].toString(), "5");
    EXPECT_EQ(r["contatori"].toObject()["secondi_simulati"].toInt(), 120);
}
