// The report's growing records kept in a temporary file.
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "app/JsonSpool.h"

using orv::JsonSpool;

// What goes in comes back whole and in order, texts of any kind included.
TEST(JsonSpool, RecordsComeBackWholeAndInOrder) {
    {
        JsonSpool s;
        EXPECT_TRUE(s.isEmpty());
        EXPECT_TRUE(s.all().isEmpty());
        QJsonArray expected;
        for (int i = 0; i < 5000; ++i) {
            const QJsonObject o{{QStringLiteral("ora"), QStringLiteral("%1").arg(i)},
                                {QStringLiteral("testo"), i % 3 ? QStringLiteral("Treno %1 è fermo\n\"qui\"").arg(i)
                                                                : QStringLiteral("città €")},
                                {QStringLiteral("n"), i},
                                {QStringLiteral("vuoto"), QJsonValue::Null}};
            s.append(o);
            expected.append(o);
        }
        EXPECT_EQ(s.size(), 5000);
        EXPECT_EQ(s.last().value(QStringLiteral("n")).toInt(), 4999);
        EXPECT_EQ(s.all(), expected);
        s.append(QJsonObject{{QStringLiteral("dopo"), true}});  // read back, then more
        expected.append(QJsonObject{{QStringLiteral("dopo"), true}});
        EXPECT_EQ(s.all(), expected);
    }
}
