/*
 * Checks the helpers in vb against fixed inputs: how Int and the C-conversions round, when the
 * conversions overflow, how typed text is parsed, how text is split, how numbers are written
 * whatever the locale, and how dates are formatted in Italian.
 */
#include <gtest/gtest.h>

#include "util/Vb.h"

using namespace orv;

TEST(Vb, IntRoundsDownAndConversionsRoundHalfToEven) {
    struct Case {
        double x;
        double intv;
        int cint;
    };
    // Int floors, so -0.4 gives -1 and -2.5 gives -3; CInt and CLng round ties to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.5001 is no tie and gives 3.
    const Case cases[] = {
        {2.5, 2, 2}, {3.5, 3, 4},    {-2.5, -3, -2}, {-3.5, -4, -4}, {0.5, 0, 0},
        {1.5, 1, 2}, {2.4999, 2, 2}, {2.5001, 2, 3}, {-0.4, -1, 0},  {7, 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb::Int(c.x), c.intv) << c.x;
        EXPECT_EQ(vb::CInt(c.x), c.cint) << c.x;
        EXPECT_EQ(vb::CLng(c.x), c.cint) << c.x;
    }
}

TEST(Vb, ConversionsFailOutsideTheirRange) {
    EXPECT_EQ(vb::CInt(32767.4), 32767);
    EXPECT_EQ(vb::CInt(-32768), -32768);
    // 32767.5 is a tie that rounds to the even 32768, one past the top, and -32768.6 rounds to
    // -32769, so both throw although truncating them would fit.
    for (double x : {32767.5, 40000.0, -32768.6}) {
        try {
            vb::CInt(x);
            FAIL() << x << " should overflow";
        } catch (const VbError& e) {
            EXPECT_EQ(e.code(), VbError::Overflow);
        }
    }
    EXPECT_THROW(vb::CLng(2147483647.5), VbError);
    EXPECT_THROW(vb::CByte(-1), VbError);
    EXPECT_EQ(vb::CByte(255.4), 255);
}

TEST(Vb, TypedTextMustBeANumber) {
    EXPECT_EQ(vb::CIntText(QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(vb::CLngText(QStringLiteral("2.5")), 2);
    // A comma is not taken as a decimal point, and an empty text is not a number.
    for (const char* bad : {"", "abc", "12a", "1,5"}) {
        EXPECT_FALSE(vb::IsNumeric(QString::fromLatin1(bad))) << bad;
        EXPECT_THROW(vb::CIntText(QString::fromLatin1(bad)), VbError) << bad;
    }
}

TEST(Vb, SplitKeepsEmptyPiecesButNotAnEmptyText) {
    // A null text yields no pieces, but each delimiter adds one, so two spaces in a row leave an
    // empty piece between them.
    EXPECT_TRUE(vb::Split(QString(), QStringLiteral(" ")).isEmpty());
    EXPECT_EQ(vb::Split(QStringLiteral("a  b"), QStringLiteral(" ")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(vb::Split(QStringLiteral("1|x|S|4  2|y|U|9"), QStringLiteral("  ")), (QStringList{"1|x|S|4", "2|y|U|9"}));
    EXPECT_EQ(vb::Split(QStringLiteral("|a|"), QStringLiteral("|")), (QStringList{"", "a", ""}));
}

TEST(Vb, NumbersUseADotWhateverTheLocale) {
    // The default locale goes back to C at the end so later tests format with it.
    QLocale::setDefault(QLocale(QLocale::Italian));
    EXPECT_EQ(vb::NumText(0.1234), QStringLiteral("0.1234"));
    EXPECT_EQ(vb::NumText(12), QStringLiteral("12"));
    EXPECT_EQ(vb::NumText(-3.5), QStringLiteral("-3.5"));
    QLocale::setDefault(QLocale::c());
}

TEST(Vb, ItalianDateFormats) {
    const QDateTime t(QDate(2026, 1, 5), QTime(7, 5, 9));  // a Monday
    // nn is the minutes and h the unpadded hour; day and month names come out in Italian.
    EXPECT_EQ(vb::FormatDate(t, QStringLiteral("h.nn")), QStringLiteral("7.05"));
    EXPECT_EQ(vb::FormatDate(t, QStringLiteral("dddd d mmmm yyyy")), QString::fromUtf8("lunedì 5 gennaio 2026"));
    EXPECT_EQ(vb::FormatDate(t, QStringLiteral("dd/mm/yyyy hh:nn:ss")), QStringLiteral("05/01/2026 07:05:09"));
    const QDateTime s(QDate(2027, 12, 26), QTime(23, 59, 0));
    EXPECT_EQ(vb::FormatDate(s, QStringLiteral("dddd d mmmm yyyy")), QString::fromUtf8("domenica 26 dicembre 2027"));
}
