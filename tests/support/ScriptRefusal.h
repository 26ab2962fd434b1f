#pragma once
// A script line that must be refused: placed as the third line of a
// script, the refusal names line 3 and says why.

#include <gtest/gtest.h>

#include <QString>

#include "app/Script.h"

namespace orv::test {

inline void expectRefusedAsLine3(const char* line, const char* why) {
    Script s;
    QString said;
    EXPECT_FALSE(Script::parse(QStringLiteral("# first\n07:00 answer yes\n") + QLatin1String(line), &s, &said)) << line;
    EXPECT_TRUE(said.startsWith(QStringLiteral("line 3: "))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String(why))) << line << " -> " << said.toStdString();
}

}  // namespace orv::test
