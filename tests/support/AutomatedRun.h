#pragma once
// A headless run of a private copy of the demo line with route automation
// and the standard DM, as the whole-day tests make it.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QTextStream>
#include <cstdint>

#include "app/Headless.h"
#include "support/DemoCopy.h"

namespace orv::test {

// The run's report; an empty one, and a failure of the calling test with
// the run's own words, when the run does not end normally.
inline QJsonObject runAutomated(const DemoCopy& demo, const char* start, std::int64_t seconds,
                                unsigned long long seed) {
    HeadlessOptions o;
    o.station = demo.station;
    o.start = QString::fromLatin1(start);
    o.durationS = seconds;
    o.seed = seed;
    o.autoroute = true;
    QString errText;
    QTextStream err(&errText);
    QJsonObject report;
    const int rc = runHeadless(o, QStringLiteral(ORVANTA_RUN_DIR), err, &report);
    EXPECT_EQ(rc, kHeadlessOk) << errText.toStdString();
    return rc == kHeadlessOk ? report : QJsonObject();
}

}  // namespace orv::test
