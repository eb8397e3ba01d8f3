/*
 * Checks how colours are written as text and read back, how packed integers become colours and
 * colours become hex strings, and two small helpers: the opposite colour and a vertical gradient.
 * Writing is compared with C's own "%lf" output, which is produced under a temporary C locale.
 * Reading is compared bit for bit with a local reference reader. That reader splits the text at
 * its colons and gives each part's leading number to strtod_l, over thousands of generated odd
 * parts and written colours. The locale test changes the process's numeric locale and restores it
 * before any expectation runs.
 */
#include "geometry/QVColor.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using pf::Color;

namespace {

// What C's "%lf" writes in the C locale, for comparison.
std::string cFormat(double v)
{
    // A C locale is made and installed for this thread only with uselocale, so snprintf writes a
    // dot whatever the process locale is. The previous locale is put back and the new one freed
    // before returning.
    const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(c);
    char buffer[512];
    // "%lf" writes six decimals. 512 bytes are enough even for 1e300, whose integer part alone has
    // 301 digits.
    std::snprintf(buffer, sizeof buffer, "%lf", v);
    uselocale(previous);
    freelocale(c);
    return buffer;
}

// The reader as it was first written, kept as the reference for the one that reads in place: the text
// split at its colons, each part's number gathered into a string of its own and given to strtod.
pf::OptionalColor splittingColorFromString(const QString& string)
{
    // Reads only the number at the start of a part: leading white space, an optional sign, digits
    // with at most one dot, then an exponent. Anything after the number is ignored.
    const auto leading = [](const QString& text) {
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n && text.at(i).isSpace())
            ++i;
        std::string number;
        // Only ASCII 0 to 9 count as digits, so full-width or other-script digits read as no
        // digits. The bound check keeps k inside the text.
        const auto isDigit = [&](qsizetype k) { return k < n && text.at(k) >= u'0' && text.at(k) <= u'9'; };
        // The QChar is narrowed to char. Only ASCII signs, digits, dots and e letters ever reach
        // this call, so nothing is lost.
        const auto take = [&](qsizetype k) { number.push_back(char(text.at(k).unicode())); };
        if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
            take(i++);
        bool digits = false;
        while (isDigit(i)) {
            take(i++);
            digits = true;
        }
        if (i < n && text.at(i) == u'.') {
            take(i++);
            while (isDigit(i)) {
                take(i++);
                digits = true;
            }
        }
        // A part with no digit before or after the dot reads as 0 without calling strtod, so "+",
        // "." and "-e5" all give 0.0.
        if (!digits)
            return 0.0;
        // The exponent is looked at with a second index k, so a bare "e" or "e+" is never copied:
        // "1.5e" stays "1.5" and gives 1.5, and "1E+1" gives 10.
        if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
            qsizetype k = i + 1;
            if (k < n && (text.at(k) == u'+' || text.at(k) == u'-'))
                ++k;
            // Only when a digit follows is the e (and its sign) copied, as i catches up with k.
            if (isDigit(k)) {
                while (i < k)
                    take(i++);
                while (isDigit(i))
                    take(i++);
            }
        }
        // strtod_l with a C locale always takes the dot as the decimal point, whatever LC_NUMERIC
        // is set to.
        const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        const double value = strtod_l(number.c_str(), nullptr, c);
        freelocale(c);
        // Overflow such as "1e999" gives infinity, and that is turned into 0. Underflow such as
        // "1e-999" already comes back from strtod as 0.
        return std::isfinite(value) ? value : 0.0;
    };
    // split keeps empty parts, so ":::" gives four empty parts and a colour of zeros. Five or
    // three parts give no colour at all.
    const QStringList parts = string.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return std::nullopt;
    return Color(leading(parts[0]), leading(parts[1]), leading(parts[2]), leading(parts[3]));
}

// Equal to the bit: a sign of zero or the last bit of a rounding is a difference too.
bool sameBits(const pf::OptionalColor& a, const pf::OptionalColor& b)
{
    // Two missing colours are equal; a missing colour and a present one are not.
    if (!a || !b)
        return !a && !b;
    // Comparing bit patterns makes -0.0 differ from 0.0, which == treats as equal. It also lets
    // two identical NaNs match, which == never does.
    const double x[4] = {a->red, a->green, a->blue, a->alpha};
    const double y[4] = {b->red, b->green, b->blue, b->alpha};
    for (int k = 0; k < 4; ++k)
        if (std::bit_cast<std::uint64_t>(x[k]) != std::bit_cast<std::uint64_t>(y[k]))
            return false;
    return true;
}

} // namespace

TEST(QVStringFromColor, WritesSixDecimalsLikeC)
{
    EXPECT_EQ(QVStringFromColor(Color(1, 0, 0, 1)), "1.000000:0.000000:0.000000:1.000000");
    EXPECT_EQ(QVStringFromColor(Color::white()), "1.000000:1.000000:1.000000:1.000000");
    // No colour at all writes as the empty string.
    EXPECT_EQ(QVStringFromColor(std::nullopt), "");
    // Components are written as stored, even outside 0..1.
    EXPECT_EQ(QVStringFromColor(Color(-0.25, 2, 0.1234567, 0.5)), "-0.250000:2.000000:0.123457:0.500000");

    // Each value is written as the red component and compared with C's output. The list covers
    // repeating fractions, values near a rounding boundary at the sixth place, the sign of zero, a
    // value too small to show, and very long integer parts.
    for (double v : {0.1, 1.0 / 3.0, 0.0078125 /* an exact tie at six places */, 0.9999995, -0.0, 1e-7,
                     123456789.123456789, 1e300}) {
        const QString written = QVStringFromColor(Color(v, 0, 0, 1));
        // section(':', 0, 0) takes the text before the first colon, which is the red component.
        EXPECT_EQ(written.section(QLatin1Char(':'), 0, 0).toStdString(), cFormat(v)) << v;
    }
}

TEST(QVStringFromColor, ANonFiniteComponentWritesFourZeros)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One non-finite component, in any place including alpha, turns the whole colour into four
    // zeros, not just that component.
    for (const Color& c : {Color(nan, 0, 0, 1), Color(0, inf, 0, 1), Color(0, 0, 0, -inf)})
        EXPECT_EQ(QVStringFromColor(c), "0.000000:0.000000:0.000000:0.000000");
}

TEST(QVStringFromColor, WritingIgnoresTheProcessLocale)
{
    // A null name only asks for the current locale. The answer is copied because a later setlocale
    // call may overwrite the string it points to.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    bool comma = false;
    // Tries locales that use a decimal comma; the first one that is installed stays set.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            comma = true;
            break;
        }
    }
    if (!comma)
        GTEST_SKIP() << "no decimal-comma locale installed";
    // Both the write and the read run while the comma locale is in force. The previous locale is
    // restored before the expectations, so it comes back even when one of them fails.
    const QString written = QVStringFromColor(Color(0.5, 0.25, 0, 1));
    const pf::OptionalColor read = QVColorFromString(QStringLiteral("0.5:0.25:0:1"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(written, "0.500000:0.250000:0.000000:1.000000");
    EXPECT_EQ(read, Color(0.5, 0.25, 0, 1));
}

TEST(QVColorFromString, FourPartsReadAsLeadingNumbers)
{
    struct Case {
        const char* text;
        pf::OptionalColor expected;
    };
    // Each text is traced through the reader below. In "  .5:+1e-1:-2x:1.5e" the spaces are
    // skipped and the parts give 0.5, 0.1, -2 (it stops at the x) and 1.5 (the bare e is dropped).
    // "0x10" stops at the x and gives 0, and "inf" has no digits, so it gives 0.
    const std::vector<Case> cases{
        {"0.5:0.5:0.5:1", Color(0.5, 0.5, 0.5, 1)},
        {"1.000000:0.000000:0.000000:1.000000", Color(1, 0, 0, 1)},
        {"a:b:c:d", Color(0, 0, 0, 0)},
        {"::: ", Color(0, 0, 0, 0)},
        {"  .5:+1e-1:-2x:1.5e", Color(0.5, 0.1, -2, 1.5)},
        {"0.5abc:1e2:0x10:inf", Color(0.5, 100, 0, 0)}, // no hex, no words
        {"\t0.25 :\n7.:1E+1:.", Color(0.25, 7, 10, 0)},
        {"0.5:0.5:0.5", std::nullopt},
        {"0.5:0.5:0.5:1:1", std::nullopt},
        {"", std::nullopt},
        {"1,5:0:0:1", Color(1, 0, 0, 1)}, // the C locale: a comma ends the number
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVColorFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    // A null QString reads like the empty one: no colour.
    EXPECT_EQ(QVColorFromString(QString()), std::nullopt);

    // A component that overflows reads as 0: documents are untrusted and an infinite component would
    // reach drawing and the next save.
    EXPECT_EQ(QVColorFromString(QStringLiteral("1e999:-1e999:1e-999:0.5")), Color(0, 0, 0, 0.5));
}

TEST(QVColorFromString, ReadsOddTextsAsTheSplittingReaderDid)
{
    // Stored colours are untrusted text: every odd part, alone and in every place of the four, must read
    // exactly as before, to the bit.
    const std::vector<QString> pieces{
        QString(), QStringLiteral(" "), QStringLiteral("\t\n"), QString(QChar(0x2003)), QString(QChar(0xA0)),
        QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("+-"), QStringLiteral("."),
        QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("00012"), QStringLiteral(".5"), QStringLiteral("5."),
        QStringLiteral("e"), QStringLiteral("E+"), QStringLiteral("e-3"), QStringLiteral("e9"), QStringLiteral("x"),
        QStringLiteral("0x1p3"), QStringLiteral("inf"), QStringLiteral("nan"), QStringLiteral("1e400"),
        QStringLiteral("1e-400"), QStringLiteral("4.9e-324"), QStringLiteral("2.2250738585072011e-308"),
        QStringLiteral("0.1000000000000000055511151231257827021181583404541015625"),
        QString(300, QLatin1Char('9')), QStringLiteral("123456789012345"), QStringLiteral("1234567890123456"),
        QStringLiteral("0.12345678901234"), QStringLiteral("9007199254740993"), QStringLiteral("1,5"), QString(QChar(0x0663)) /* an Arabic-Indic 3 */,
        QString(QChar(0xFF11)) /* a full-width 1 */, QStringLiteral("\u00b2"), QString(QChar(u'\0')),
        QStringLiteral("\U0001F600"), QString(QChar(0xD800)) /* a lone surrogate */,
    };
    // Every ordered pair of the 40 pieces is followed by each of 4 endings, giving 6400 parts.
    // Each part then goes into each of the 4 places, so 25600 texts are read.
    std::vector<QString> parts;
    for (const QString& a : pieces)
        for (const QString& b : pieces)
            for (const QString& c : {QString(), QStringLiteral("1"), QStringLiteral("e+2"), QStringLiteral(".")})
                parts.push_back(a + b + c);
    // The other three places hold a plain written component, so only the part being varied can
    // make the readers differ.
    const QString plain = QStringLiteral("0.250000");
    // Differences from both loops are counted, but only the first ten are reported, to keep the
    // output short. The final EXPECT still checks the total.
    int differences = 0;
    for (const QString& part : parts) {
        for (int place = 0; place < 4; ++place) {
            // A list of four copies of plain; one place is then replaced by the part.
            QStringList four(4, plain);
            four[place] = part;
            const QString text = four.join(QLatin1Char(':'));
            if (!sameBits(QVColorFromString(text), splittingColorFromString(text)) && ++differences <= 10)
                ADD_FAILURE() << "reads differently: " << text.toStdString();
        }
    }
    // And every colour as written, over the whole range and beyond.
    for (int i = -2000; i <= 30000; ++i) {
        // As i runs from -2000 to 30000, red covers -0.2 to 3 and green grows past 4000. Blue is
        // 1/(i + 0.5), which runs between -2 and 2 and never divides by zero, since i is an
        // integer. Alpha stays so small that it is written as values like "-0.000002" or
        // "0.000030".
        const QString text = QVStringFromColor(Color(i / 10000.0, i / 7.0, 1.0 / (i + 0.5), i * 1e-9));
        if (!sameBits(QVColorFromString(text), splittingColorFromString(text)) && ++differences <= 10)
            ADD_FAILURE() << "reads differently: " << text.toStdString();
    }
    // Any difference in either loop fails the test here, even beyond the ten reported.
    EXPECT_EQ(differences, 0);

    // The number of colons decides, wherever they stand.
    for (const char* text : {":", "::", ":::", "::::", "1:2:3:4:", ":1:2:3", "1::2:3", "1:2:3:4:5", "1:2:3", "1;2;3;4"})
        EXPECT_TRUE(sameBits(QVColorFromString(QString::fromLatin1(text)), splittingColorFromString(QString::fromLatin1(text))))
            << text;
}

TEST(QVColorFromString, RoundTripsWhatItWrites)
{
    // For each of these colours, reading its written text gives the colour back, and writing that
    // colour again gives the same text.
    for (const Color& c : {Color(1, 0.5, 0.25, 1), Color(0.123456, 0.654321, 0, 0.5), Color::clear()}) {
        const QString s = QVStringFromColor(c);
        EXPECT_EQ(QVColorFromString(s), c) << s.toStdString();
        EXPECT_EQ(QVStringFromColor(QVColorFromString(s)), s);
    }
}

TEST(QVHexColor, ComponentsOver255)
{
    // Each byte is divided by 255, so the middle byte 0x80 becomes 128/255 and 0xFF becomes
    // exactly 1.
    EXPECT_EQ(QVHexColor(0xFF8000), Color(1, 128.0 / 255, 0, 1));
    EXPECT_EQ(QVHexColor(0xFFFF8000), Color(1, 128.0 / 255, 0, 1)); // bits above 24 are ignored
    // The four-byte form takes alpha from the lowest byte: red 0x11, green 0x22, blue 0x33 and
    // alpha 0x80, each divided by 255.
    EXPECT_EQ(QVHexaColor(0x11223380), Color(17.0 / 255, 34.0 / 255, 51.0 / 255, 128.0 / 255));
    EXPECT_EQ(QVCGHexColor(0x102030), QVHexColor(0x102030));
    EXPECT_EQ(QVCGHexaColor(0x10203040), QVHexaColor(0x10203040));
}

TEST(QVHexStringFromColor, TruncatesAndClamps)
{
    struct Case {
        Color color;
        const char* hex;
        const char* hexa;
    };
    // Each channel is multiplied by 255 and truncated. 0.999 × 255 = 254.745 gives FE, 0.5 × 255 =
    // 127.5 gives 7F, and 0.0039 × 255 ≈ 0.99 gives 00.
    const std::vector<Case> cases{
        {Color(0.999, 0, 1, 1), "FE00FF", "FE00FFFF"},
        {Color(128.0 / 255, 0.5, 0.0039, 0.5), "807F00", "807F007F"},
        // Out of range clamps to 00..FF rather than wrapping or growing a digit.
        {Color(1.5, -0.2, 2, 7), "FF00FF", "FF00FFFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVHexStringFromColor(c.color), QString::fromLatin1(c.hex));
        EXPECT_EQ(QVHexaStringFromColor(c.color), QString::fromLatin1(c.hexa));
    }
    // A missing colour, or one with a NaN channel, has no hex string.
    EXPECT_EQ(QVHexStringFromColor(std::nullopt), std::nullopt);
    EXPECT_EQ(QVHexaStringFromColor(Color(std::nan(""), 0, 0, 1)), std::nullopt);
    // Every byte survives the trip through a hex colour.
    for (std::uint32_t v : {0x000000u, 0xFFFFFFu, 0x7F8081u, 0x123456u})
        EXPECT_EQ(QVHexStringFromColor(QVHexColor(v)), QString::asprintf("%06X", v));
}

TEST(QVColorMisc, OppositeAndVerticalGradient)
{
    // Red, green and blue become 1 − c, so 0.25 becomes 0.75. Alpha becomes 1 whatever it was.
    EXPECT_EQ(QVOppositeColor(Color(0.25, 1, 0, 0.3)), Color(0.75, 0, 1, 1));
    // The first colour is the stop at position 0 and the second the stop at position 1.
    const QVGradientStops g = QVVertGradient(0xFF0000, 0x0000FF);
    EXPECT_EQ(g[0], (QVGradientStop{Color(1, 0, 0, 1), 0}));
    EXPECT_EQ(g[1], (QVGradientStop{Color(0, 0, 1, 1), 1}));
}
