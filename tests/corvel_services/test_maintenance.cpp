/*
 * Checks the wear that DecrementaManutenzione draws for objects of the enti table and the value
 * RicavaStatoManutenzione reads back. Wear stays between zero and a bound set by
 * Global_ProbabilitaGuasti and the current state. It keeps four decimals, stops at zero, and is
 * none when no rate is set. An object is addressed either by its ID, with an empty kind and number
 * 0, or by a kind prefix and a number.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>

#include "ServicesFixture.h"

using namespace orv::test;

namespace {

double stateOf(const corvel::cmdl1& lib, int id) {
    return lib.DLLCN().scalar(QStringLiteral("SELECT Stato_manutenzione FROM enti WHERE ID = ?"), {id}).toDouble();
}

// The regional format of an Italian desk: decimal comma.
struct ItalianLocale {
    // Sets both Qt's default locale and the C library's locale to Italian, so numbers format and
    // parse with a decimal comma. The destructor puts back Qt's saved default and sets the C
    // locale to "C".
    ItalianLocale() : saved(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        std::setlocale(LC_ALL, "it_IT.UTF-8");
    }
    ~ItalianLocale() {
        QLocale::setDefault(saved);
        std::setlocale(LC_ALL, "C");
    }
    QLocale saved;
};

}  // namespace

TEST(Maintenance, WearKeepsFourDecimalsAndStaysWithinTheRateInAnItalianLocale) {
    ItalianLocale it;
    // Confirms that the locale really switched; without the comma the cases would show nothing
    // about decimal handling.
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    struct Case {
        double state;
        int rate;
    };
    const Case cases[] = {{1.0, 100}, {1.0, 10}, {0.3, 10}, {0.5, 37}, {0.0123, 1}};
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 4; ++seed) {
            ServicesFixture f({}, QStringLiteral("UPDATE enti SET Stato_manutenzione = %1 WHERE ID = 3;").arg(c.state),
                              seed);
            f.lib->Global_ProbabilitaGuasti = static_cast<std::int16_t>(c.rate);
            f.lib->DecrementaManutenzione(QString(), 0, 3);
            const double after = stateOf(*f.lib, 3);
            const double wear = c.state - after;
            // Never more than rate/1000 of an object as new, scaled by its age.
            EXPECT_GE(wear, 0.0);
            // Example bound: state 0.3 with rate 10 allows at most 0.01 / 0.3 ≈ 0.0333 of wear,
            // plus 0.00005 for rounding to four decimals.
            EXPECT_LE(wear, c.rate / 1000.0 / c.state + 0.00005) << c.state << " " << c.rate << " seed " << seed;
            EXPECT_NEAR(wear * 10000, std::round(wear * 10000), 1e-6)
                << "wear " << wear << " has more than four decimals";
            EXPECT_FLOAT_EQ(f.lib->RicavaStatoManutenzione(QString(), 0, 3), static_cast<float>(after));
        }
    }
}

TEST(Maintenance, AnObjectWornBeyondWhatIsLeftFailsAtExactlyZero) {
    // With state 0.02 and rate 100 the drawn wear exceeds the state unless the
    // draw is below 0.004; the whole state is then taken.
    ServicesFixture f({}, QStringLiteral("UPDATE enti SET Stato_manutenzione = 0.02 WHERE ID = 4;"), 3);
    f.lib->Global_ProbabilitaGuasti = 100;
    f.lib->DecrementaManutenzione(QString(), 0, 4);
    // The stored state is exactly zero, not a small negative number left by taking the drawn wear
    // whole.
    EXPECT_EQ(stateOf(*f.lib, 4), 0.0);
    EXPECT_EQ(f.lib->RicavaStatoManutenzione(QString(), 0, 4), 0.0f);
}

TEST(Maintenance, AddressingByKindReadsTheFirstObjectAndWearsEveryOne) {
    ServicesFixture f({}, QStringLiteral("INSERT INTO enti (ID, Tipo_ente, Numero, Stato_manutenzione) VALUES (20, "
                                         "'sgn1sx', 15, 0.8), (21, 'sgn1dx', 15, 0.6),"
                                         " (22, 'sgn2dx', 15, 0.7), (23, 'cdbO', 15, 0.9);"));
    // Kind sgn1 with number 15 matches sgn1sx (ID 20) and sgn1dx (ID 21) but not sgn2dx. The read
    // returns ID 20's 0.8.
    EXPECT_FLOAT_EQ(f.lib->RicavaStatoManutenzione(QStringLiteral("sgn1"), 15), 0.8f);
    EXPECT_FLOAT_EQ(f.lib->RicavaStatoManutenzione(QStringLiteral("cdb"), 15), 0.9f);
    f.lib->Global_ProbabilitaGuasti = 100;
    f.lib->DecrementaManutenzione(QStringLiteral("sgn1"), 15);
    EXPECT_LT(stateOf(*f.lib, 20), 0.8);
    EXPECT_NEAR(0.8 - stateOf(*f.lib, 20), 0.6 - stateOf(*f.lib, 21), 1e-9);  // the same wear for both
    // Objects of another kind or prefix keep their state.
    EXPECT_EQ(stateOf(*f.lib, 22), 0.7);
    EXPECT_EQ(stateOf(*f.lib, 23), 0.9);
    // No object has kind PL and number 9, so the read throws DbError.
    EXPECT_THROW(f.lib->RicavaStatoManutenzione(QStringLiteral("PL"), 9), orv::db::DbError);
}

TEST(Maintenance, NoWearWithoutARate) {
    ServicesFixture f;
    f.lib->DecrementaManutenzione(QString(), 0, 1);  // Global_ProbabilitaGuasti never set
    EXPECT_EQ(stateOf(*f.lib, 1), 1.0);
}
