#pragma once
// The station "Borgo Tino" with the line of tests/fixtures/services, and a
// library object connected to it the way the program's windows connect one.

#include <QString>
#include <memory>

#include "corvel/cmdl1.h"
#include "support/Fixtures.h"
#include "util/Random.h"

namespace orv::test {

struct ServicesFixture {
    // extraLineSql runs after the line's data (to change or break something).
    explicit ServicesFixture(const QString& extraLineSql = {}, const QString& extraStationSql = {},
                             std::uint64_t seed = 1);

    FixtureStation files;
    orv::Random random;
    std::unique_ptr<corvel::cmdl1> lib;
};

// Every row of the line's tables as text, in key order: two files hold the
// same traffic exactly when their dumps are equal.
QString dumpLine(const corvel::cmdl1& lib);

// Time stamp of a moment of a day.
std::int32_t stamp(int h, int n, int s, int d, int m, int y);

}  // namespace orv::test
