// The stations the program ships must check clean: nobody should meet a
// problem in them that the checker could have found.
#include <QDir>
#include <gtest/gtest.h>

#include "StationChecker.h"

TEST(ShippedStations, CheckClean) {
    const QString run = QStringLiteral(ORVANTA_RUN_DIR);
    for (const char* name : {"Roccaverde", "Roccaverde_Tabulatore", "Borgo_Minimo"}) {
        const QString path =
            QDir(QStringLiteral(ORVANTA_DATA_DB_DIR)).filePath(QStringLiteral("%1.sqlite").arg(QLatin1String(name)));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString() << " not built";
        const auto result = orvanta::check::checkStation(path, run);
        EXPECT_EQ(result.stage, 7) << name;
        EXPECT_TRUE(result.clean()) << name << ":\n" << orvanta::check::formatReport(result).toStdString();
        // Every label and caption can be read.
        EXPECT_FALSE(orvanta::check::formatReport(result).contains(QLatin1String("overlaps"))) << name;
        // The desk's own track diagram is part of a station, not a mistake.
        EXPECT_FALSE(orvanta::check::formatReport(result).contains(QLatin1String("'bin'"))) << name;
    }
}
