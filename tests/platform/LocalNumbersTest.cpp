// Numbers as people type and read them: the locale's decimal mark only, never a grouping mark.
#include "platform/foundation/LocalNumbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each case pairs a text with what it must read as in its locale, and an empty optional means the
// text is refused. German takes only the comma as its mark, so "90.5" and "1.234" are refused
// rather than read with a grouping mark, "3," still reads as 3, and lone signs, marks, exponents
// and units are refused. English also reads the Unicode minus sign.
TEST(LocalNumbersTest, ReadsOnlyTheLocaleDecimalMark)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        const QLocale& locale;
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {german, "80,5", 80.5},   {german, " -12,25 ", -12.25}, {german, "+7", 7},      {german, "3,", 3},
        {german, "90.5", {}},     {german, "1.234", {}},        {german, "1.234,5", {}}, {german, "1,2,3", {}},
        {german, "", {}},         {german, "-", {}},            {german, ",", {}},      {german, "1e3", {}},
        {german, "12 cm", {}},    {english, "90.5", 90.5},      {english, "1,234", {}}, {english, "80,5", {}},
        {english, "\u2212" "4", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pf::localNumberFromString(QString::fromUtf8(c.text), c.locale), c.number);
    }
}

TEST(LocalNumbersTest, WritesTheLocaleDecimalMarkWithoutGrouping)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // No output carries a grouping mark, and a value that rounds to zero, such as -0.01 with one
    // decimal, comes out as "0,0" with no minus sign.
    EXPECT_EQ(pf::localNumberString(1234.5, 1, 1, german), QStringLiteral("1234,5"));
    EXPECT_EQ(pf::localNumberString(1234.5, 3, 0, german), QStringLiteral("1234,5"));
    EXPECT_EQ(pf::localNumberString(12, 2, 0, german), QStringLiteral("12"));
    EXPECT_EQ(pf::localNumberString(-0.01, 1, 1, german), QStringLiteral("0,0"));
    EXPECT_EQ(pf::localNumberString(1234.5, 1, 1, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("1234.5"));
    EXPECT_EQ(pf::localDecimalMark(german), QStringLiteral(","));
}

} // namespace
