/*
 * Tests for the RTF reader and writer. Our own output must round-trip to an equal attributed
 * string, and writing the read-back string again must give the same bytes. Fixtures saved by other
 * programs must read with the expected fonts, colours and paragraph styles. Bytes must be decoded
 * by the font's character set or the document's code page, control words must match only by their
 * whole name, and malformed or oversized input must either read partially or fail with an error.
 * The `fixture` and `read` helpers turn a failure into a test failure rather than an exception, so
 * each test runs to its end.
 */
#include "platform/text/Rtf.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cfloat>
#include <utility>
#include <vector>

using namespace pf;

namespace {

// Loads a named file from the test data's rtf folder. A file that fails to open is reported, and
// `readAll` still returns, so the caller's own checks fail on the result too.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUORVEL_TEST_DATA "/rtf/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Parses RTF and expects success, printing the reader's error message if parsing fails. On failure
// it returns an empty string, so later comparisons fail instead of dereferencing an empty
// optional.
MutableAttributedString read(const QByteArray& data)
{
    QString error;
    auto result = attributedStringFromRtf(data, &error);
    EXPECT_TRUE(result.has_value()) << error.toStdString();
    return result ? *result : MutableAttributedString();
}

} // namespace

// Writes a string of four differently styled runs, reads it back, and compares text and
// attributes.
TEST(Rtf, OurOutputRoundTripsToAnEqualAttributedString)
{
    // Every line-height field is set to a distinct non-default value, so a field the writer drops
    // or the reader misplaces breaks the equality below.
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.lineSpacing = 2;
    centred.paragraphSpacing = 6;
    centred.lineHeightMultiple = 1.5;
    centred.minimumLineHeight = 10;
    centred.maximumLineHeight = 40;
    centred.firstLineHeadIndent = 4.5;
    Shadow shadow;
    shadow.color = Color(0, 0, 0, 0.25);
    shadow.offset = Size(2, -2);
    shadow.blur = 3;

    // "Title " is six characters, so the second run starts at index 6. The range {6, 4} below
    // therefore covers exactly "body".
    MutableAttributedString s(QStringLiteral("Title "), TextAttributes{.font = Font("Helvetica-Bold", 26),
        .foregroundColor = Color(1, 0, 0), .paragraphStyle = centred, .shadow = shadow});
    s.append(AttributedString(QStringLiteral("body\ttext\nsecond line"), TextAttributes{.font = Font("Times-Roman", 12.5),
        .foregroundColor = Color(0, 0.5, 1, 0.75), .paragraphStyle = centred}));
    // A raised "2" at a smaller size exercises a positive baseline offset. The Menlo run below
    // exercises a negative offset with a default paragraph style.
    s.append(AttributedString(QStringLiteral("2"), TextAttributes{.font = Font("Times-Roman", 8),
        .foregroundColor = Color(0, 0.5, 1, 0.75), .paragraphStyle = centred, .baselineOffset = 4.5}));
    s.append(AttributedString(QStringLiteral("x"), TextAttributes{.font = Font("Menlo-Italic", 9),
        .paragraphStyle = ParagraphStyle(), .baselineOffset = -2}));

    const QByteArray rtf = rtfFromAttributedString(s);
    // Checks that the writer emits the RTF header with the ANSI character set.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    const MutableAttributedString back = read(rtf);
    EXPECT_EQ(back.string(), s.string());
    // `isEqualToAttributedString` compares attributes run by run, not only the text checked on the
    // line before. The RTF is printed on failure to show what was written.
    EXPECT_TRUE(back.isEqualToAttributedString(s)) << rtf.toStdString();
    // A range writes only that range.
    EXPECT_EQ(read(rtfFromRange(s, {6, 4})).string(), QStringLiteral("body"));
}

// What a shape saves reads back as it was: colours apart in the fourth decimal, colours of 8-bit channels
// (hex colours, alpha included), a maximum line height of "no maximum", a baseline offset of zero set on
// purpose, negative and huge values, and fonts of several families and faces in one text.
TEST(Rtf, SavedTextsReadBackEqual)
{
    // `FLT_MAX` as the maximum line height stands for no maximum, and it must not come back as
    // some large finite number.
    ParagraphStyle noMaximum; // as the shapes' default text has it
    noMaximum.alignment = TextAlignment::Center;
    noMaximum.maximumLineHeight = FLT_MAX;
    noMaximum.lineHeightMultiple = 1.0;
    ParagraphStyle tall;
    tall.maximumLineHeight = 1e7;
    tall.minimumLineHeight = 12;
    ParagraphStyle multiples;
    multiples.lineHeightMultiple = 1e6;
    ParagraphStyle negative;
    negative.lineHeightMultiple = -1.5;
    negative.lineSpacing = -2;
    negative.firstLineHeadIndent = -12.5;
    // The colour's alpha is an 8-bit channel (0x77 of 255), the kind a hex colour gives.
    const Shadow hexShadow{Size(0, -1), 0, Color(1, 1, 1, 0x77 / 255.0)};
    // Uses the colour of a default-constructed `Shadow`, so a default colour must survive writing
    // as well.
    const Shadow defaultShadow{Size(1.5, 2), 4, Shadow().color};
    using Runs = std::vector<std::pair<QString, TextAttributes>>;
    const struct {
        const char* name;
        Runs runs;
    } cases[] = {
        {"colours apart in the fourth decimal",
         {{"a", {.foregroundColor = Color(0.1234, 0.5, 0.5)}}, {"b", {.foregroundColor = Color(0.1235, 0.5, 0.5)}},
          {"c", {.foregroundColor = Color(0.1234, 0.5, 0.5, 0.9999)}}}},
        {"colours of 8-bit channels",
         {{"a", {.foregroundColor = Color(1 / 255.0, 2 / 255.0, 128 / 255.0)}},
          {"b", {.foregroundColor = Color(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 0x77 / 255.0)}},
          {"c", {.foregroundColor = Color(0.00391, 0, 0)}}}},
        {"shadows of hex and default colours",
         {{"a", {.shadow = hexShadow}}, {"b", {.shadow = defaultShadow}}, {"c", {}}}},
        {"the shapes' default text", {{"Text", {.font = Font("Helvetica", 12), .foregroundColor = Color(0, 0, 0),
                                                .paragraphStyle = noMaximum, .shadow = hexShadow, .baselineOffset = 0.0}}}},
        {"large and negative line heights",
         {{"tall\n", {.paragraphStyle = tall}}, {"many\n", {.paragraphStyle = multiples}}, {"less", {.paragraphStyle = negative}}}},
        {"baseline offsets",
         {{"zero", {.baselineOffset = 0.0}}, {"none", {}}, {"up", {.baselineOffset = 4.5}}, {"down", {.baselineOffset = -2}},
          {"zero", {.baselineOffset = 0.0}}}},
        {"mixed fonts",
         {{"bold ", {.font = Font("Helvetica-Bold", 26)}}, {"roman ", {.font = Font("Times-Roman", 12.5)}},
          {"italic ", {.font = Font("Menlo-Italic", 9)}}, {"spaced", {.font = Font("Times New Roman", 0.5)}},
          {" large", {.font = Font("Courier", 300)}}}},
    };
    // For each case: build the string, write it, read it back, compare with the expectation, then
    // write the read-back string again.
    for (const auto& c : cases) {
        MutableAttributedString saved;
        for (const auto& [text, attributes] : c.runs)
            saved.append(AttributedString(text, attributes));
        const QByteArray rtf = rtfFromAttributedString(saved);
        const MutableAttributedString back = read(rtf);
        // Absent fonts read as the default font: compare with the fonts filled in.
        MutableAttributedString expected;
        // Runs written without a font come back with the default font, so the expectation fills in
        // `fontOrDefault()` before comparing.
        for (const auto& [text, attributes] : c.runs) {
            TextAttributes withFont = attributes;
            withFont.font = attributes.fontOrDefault();
            expected.append(AttributedString(text, withFont));
        }
        EXPECT_TRUE(back.isEqualToAttributedString(expected)) << c.name << ": " << rtf.toStdString();
        // Writing what was read must reproduce the same bytes. This shows that reading keeps
        // everything the writer put in, including the zero baseline offsets set on purpose.
        EXPECT_EQ(rtfFromAttributedString(back), rtf) << c.name;
    }
}

// Colours apart only below what RTF holds are one colour, and their runs one run, as they read back.
TEST(Rtf, RunsApartOnlyBelowTheWrittenPrecisionAreWrittenAsOne)
{
    // The two reds differ only at the sixth decimal. Both are expected to read as 0.12345, so
    // "one" (3 characters) and " run" (4) share one colour and make a single run of length 7.
    MutableAttributedString s(QStringLiteral("one"), TextAttributes{.foregroundColor = Color(0.123451, 0.5, 0.5)});
    s.append(AttributedString(QStringLiteral(" run"), TextAttributes{.foregroundColor = Color(0.123452, 0.5, 0.5)}));
    // No colour and a baseline offset make this a second run whichever way the colours are merged.
    s.append(AttributedString(QStringLiteral("!"), TextAttributes{.baselineOffset = 0.2}));
    const QByteArray rtf = rtfFromAttributedString(s);
    // The shared colour is one colour-table entry, selected by one `\cf1` word. A second entry
    // would show up as `\cf2`.
    EXPECT_EQ(rtf.count("\\cf1\\"), 1) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("\\cf2")) << rtf.toStdString();
    const MutableAttributedString back = read(rtf);
    ASSERT_EQ(back.runs().size(), 2u) << rtf.toStdString();
    EXPECT_EQ(back.runs()[0].length, 7);
    EXPECT_NEAR(back.runs()[0].attributes.foregroundColor->red, 0.12345, 1e-9);
    // The merged form is stable: writing it again gives the same bytes.
    EXPECT_EQ(rtfFromAttributedString(back), rtf);
}

TEST(Rtf, SpecialAndNonBmpCharactersSurvive)
{
    // The text mixes characters RTF must escape (braces, backslash) and characters outside the
    // ANSI code page. It includes non-BMP characters that take two UTF-16 units, a line separator,
    // a carriage return and a control character, all of which must come back unchanged.
    const QString text = QStringLiteral("{braces} \\back\\slash; café € “quotes” – 😀 𝄞 日本語\u2028next\r\x01");
    const AttributedString s(text, TextAttributes{.font = Font("Helvetica", 12)});
    const QByteArray rtf = rtfFromAttributedString(s);
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF is 7-bit";
    EXPECT_TRUE(rtf.contains("\\'e9"));   // é in the ANSI code page
    EXPECT_TRUE(rtf.contains("\\'80"));   // € is 0x80 in cp1252
    // 😀 is U+1F600, whose high surrogate is 0xD83D = 55357. As a signed 16-bit number that is
    // 55357 − 65536 = −10179, followed by the '?' fallback.
    EXPECT_TRUE(rtf.contains("\\u-10179 ?")); // a high surrogate as a signed 16-bit number
    EXPECT_EQ(read(rtf), s);
}

TEST(Rtf, ReadsTextEditStyleOutput)
{
    // Checks a fixture in the style a text editor writes: fonts, colour and alignment at chosen
    // indices.
    const MutableAttributedString s = read(fixture("textedit_styles.rtf"));
    ASSERT_EQ(s.string(), QStringLiteral("Hello bold red\ncentred line"));
    const TextAttributes hello = s.attributesAtIndex(0);
    EXPECT_EQ(hello.font, Font("Helvetica", 12));
    // Text without an explicit colour reads with no colour set, not black.
    EXPECT_FALSE(hello.foregroundColor.has_value());
    ASSERT_TRUE(hello.paragraphStyle.has_value());
    EXPECT_EQ(hello.paragraphStyle->alignment, TextAlignment::Natural);
    const TextAttributes bold = s.attributesAtIndex(6);
    EXPECT_EQ(bold.font, Font("Helvetica-Bold", 12));
    EXPECT_EQ(bold.foregroundColor, Color(1, 0.14913, 0));
    // "Hello bold red" is 14 characters, so index 14 is the paragraph break. It carries the font
    // of the bold run before it, and index 15 starts the centred line.
    EXPECT_EQ(s.attributesAtIndex(14).font, Font("Helvetica-Bold", 12)); // the paragraph break
    const TextAttributes centred = s.attributesAtIndex(15);
    EXPECT_EQ(centred.font, Font("Helvetica", 12));
    EXPECT_EQ(centred.paragraphStyle->alignment, TextAlignment::Center);
}

TEST(Rtf, ReadsEscapesUnicodeAndSpacingWords)
{
    const MutableAttributedString s = read(fixture("textedit_unicode.rtf"));
    ASSERT_EQ(s.string(), QStringLiteral("Café €5 😀x2}\\{"));
    const TextAttributes first = s.attributesAtIndex(0);
    EXPECT_EQ(first.font, Font("Times-Italic", 18));
    EXPECT_EQ(first.foregroundColor, Color(0, 0, 1));
    ASSERT_TRUE(first.paragraphStyle.has_value());
    EXPECT_EQ(first.paragraphStyle->lineHeightMultiple, 1.5);
    EXPECT_EQ(first.paragraphStyle->paragraphSpacing, 12.0);
    // Found by search because 😀 takes two UTF-16 units, which shifts every later index.
    const qsizetype x = s.string().indexOf(u'x');
    EXPECT_EQ(s.attributesAtIndex(x).font, Font("Menlo-Regular", 11));
    EXPECT_FALSE(s.attributesAtIndex(x).baselineOffset.has_value());
    // Only the character right after x is raised by 3 points. The characters on both sides have no
    // baseline offset at all.
    EXPECT_EQ(s.attributesAtIndex(x + 1).baselineOffset, 3.0);
    EXPECT_FALSE(s.attributesAtIndex(x + 2).baselineOffset.has_value());
}

TEST(Rtf, SkipsForeignDestinationsAndKeepsFieldResults)
{
    // Destinations the reader does not know are dropped, while a field's result text ("link")
    // stays in the string.
    const MutableAttributedString s = read(fixture("mixed_destinations.rtf"));
    ASSERT_EQ(s.string(), QStringLiteral("Right\taligned\u2028next\nlink"));
    const TextAttributes right = s.attributesAtIndex(0);
    EXPECT_EQ(right.font, Font("LucidaGrande", 13));
    EXPECT_EQ(right.foregroundColor, Color(0, 0, 0));
    EXPECT_EQ(right.paragraphStyle->alignment, TextAlignment::Right);
    // The last character is the end of the field result, so it checks that the field takes the
    // surrounding formatting.
    const TextAttributes link = s.attributesAtIndex(s.length() - 1);
    EXPECT_EQ(link.font, Font("ArialMT", 10));
    EXPECT_EQ(link.paragraphStyle->alignment, TextAlignment::Left);
    EXPECT_EQ(link.paragraphStyle->minimumLineHeight, 24.0);
    EXPECT_EQ(link.paragraphStyle->maximumLineHeight, 24.0);
    ASSERT_TRUE(link.shadow.has_value());
    EXPECT_EQ(link.shadow->offset, Size(2, -2));
    EXPECT_EQ(link.shadow->blur, 3.0);
    // \c50196 is how a channel of 128/255 is written: it reads as that channel.
    EXPECT_EQ(link.shadow->color, Color(128 / 255.0, 128 / 255.0, 128 / 255.0, 0.5));
}

// Exact, at-least and multiple line heights, and bold and italic faces of two families.
static MutableAttributedString lineHeightsAndTraits()
{
    // Equal minimum and maximum mean an exact height, a minimum alone means an at-least height,
    // and a multiple gives proportional spacing.
    ParagraphStyle exact, atLeast, multiple;
    exact.minimumLineHeight = exact.maximumLineHeight = 18;
    atLeast.minimumLineHeight = 30;
    multiple.lineHeightMultiple = 1.5;
    MutableAttributedString s;
    const auto add = [&](const char* text, const char* font, double size, const ParagraphStyle& style) {
        s.append(AttributedString(QString::fromUtf8(text), TextAttributes{.font = Font(QString::fromLatin1(font), size),
                                                                         .paragraphStyle = style}));
    };
    add("Exact 18 points, ", "Helvetica", 12, exact);
    add("bold", "Helvetica-Bold", 12, exact);
    add(" and ", "Helvetica", 12, exact);
    add("bold oblique\n", "Helvetica-BoldOblique", 12, exact);
    add("At least 30 points in ", "Times-Roman", 14, atLeast);
    add("italic\n", "Times-Italic", 14, atLeast);
    add("One and a half lines", "Helvetica", 12, multiple);
    return s;
}

TEST(Rtf, LineHeightsAndFaceTraitsAreWrittenAsWordProcessorsReadThem)
{
    const MutableAttributedString s = lineHeightsAndTraits();
    const QByteArray rtf = rtfFromAttributedString(s);
    // RTF counts in twips, 20 per point: 18 points is 360 and 30 points is 600. An exact height is
    // written as a negative `\sl`, an at-least height as a positive one, and 1.5 lines as `\sl360`
    // (240 × 1.5) with `\slmult1`.
    for (const char* words : {"\\slminimum360\\slmaximum360\\sl-360\\slmult0", "\\slminimum600\\sl600\\slmult0", "\\sl360\\slmult1"})
        EXPECT_TRUE(rtf.contains(words)) << words << " in " << rtf.toStdString();
    // Families in the font table, faces as \b and \i.
    EXPECT_TRUE(rtf.contains("Helvetica;")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("Times;")) << rtf.toStdString();
    // Face names such as Helvetica-Bold must not reach the RTF. The faces are carried by `\b` and
    // `\i` on the family name.
    EXPECT_FALSE(rtf.contains("-Bold")) << rtf.toStdString();
    EXPECT_FALSE(rtf.contains("-Italic")) << rtf.toStdString();
    EXPECT_TRUE(read(rtf).isEqualToAttributedString(s));

    // The same RTF opened and saved again by LibreOffice Writer keeps the heights and the faces.
    const MutableAttributedString back = read(fixture("libreoffice_line_heights.rtf"));
    // The saved file ends with one extra paragraph break, so the loop compares only the first
    // `s.length()` characters.
    ASSERT_EQ(back.string(), s.string() + u'\n');
    for (qsizetype i = 0; i < s.length(); ++i) {
        const TextAttributes theirs = back.attributesAtIndex(i), ours = s.attributesAtIndex(i);
        if (s.string()[i] != u'\n') { // LibreOffice gives paragraph breaks its paragraph's font
            ASSERT_EQ(theirs.font, ours.font) << i;
        }
        ASSERT_TRUE(theirs.paragraphStyle.has_value()) << i;
        EXPECT_EQ(theirs.paragraphStyle->minimumLineHeight, ours.paragraphStyle->minimumLineHeight) << i;
        EXPECT_EQ(theirs.paragraphStyle->maximumLineHeight, ours.paragraphStyle->maximumLineHeight) << i;
        EXPECT_EQ(theirs.paragraphStyle->lineHeightMultiple, ours.paragraphStyle->lineHeightMultiple) << i;
    }
}

TEST(Rtf, ReadsUnicodeAsOtherProgramsWriteIt)
{
    // LibreOffice Writer and pandoc write \uN with one fallback byte each ('?', or the character itself).
    EXPECT_EQ(read(fixture("libreoffice_unicode.rtf")).string(), QStringLiteral("Привет мир\n漢字 かな\ncafé\n"));
    // Pandoc's fixture mixes bold and oblique faces with CJK, accented, Cyrillic and non-BMP text.
    const MutableAttributedString pandoc = read(fixture("pandoc_unicode.rtf"));
    ASSERT_EQ(pandoc.string(), QStringLiteral("Bold 漢字 and café Привет 🙂\n"));
    EXPECT_EQ(pandoc.attributesAtIndex(5).font, Font("Helvetica-Bold", 12));
    EXPECT_EQ(pandoc.attributesAtIndex(pandoc.string().indexOf(u'é')).font, Font("Helvetica-Oblique", 12));
    EXPECT_EQ(pandoc.attributesAtIndex(0).paragraphStyle->paragraphSpacing, 9.0);
}

// Each case gives raw RTF and the text its bytes must decode to, covering document code pages,
// font character sets and broken byte sequences.
TEST(Rtf, BytesAreDecodedByTheFontsCharacterSetElseByTheDocumentsCodePage)
{
    const struct {
        const char* what;
        QByteArray data;
        QString text;
    } cases[] = {
        {"document code page", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", QStringLiteral("Привет")},
        {"Windows-1252 when none is named", "{\\rtf1 caf\\'e9 \\'80}", QStringLiteral("café €")},
        {"Mac Roman", "{\\rtf1\\mac caf\\'8e}", QStringLiteral("café")},
        {"PC code page 437", "{\\rtf1\\pc \\'82t\\'82}", QStringLiteral("été")},
        {"font character set", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil\\fcharset128 MS Mincho;}\\f0 \\'8a\\'bf\\'8e\\'9a}",
         QStringLiteral("漢字")},
        // \fcharset0 is the ANSI set, Windows-1252, whatever the document's code page (as word processors
        // that write \ansicpgN documents read it); the default set (1) follows the document.
        {"ANSI fonts are Windows-1252, others their own set",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset238 Arial CE;}"
         "{\\f2\\fnil\\fcharset1 Arial;}}\\f0\\'e8\\f1\\'e8\\f2\\'e8}",
         QStringLiteral("èčи")},
        {"ANSI and Cyrillic fonts in a Cyrillic document",
         "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\froman\\fcharset204 "
         "Times New Roman Cyr;}}\\f0 caf\\'e9 \\f1 \\'cf\\'f0\\par}",
         QStringLiteral("café Пр\n")},
        {"double-byte code page, trail bytes written plainly", "{\\rtf1\\ansi\\ansicpg932 \\'83A\\'83\\'41 \\'95\\\\}",
         QStringLiteral("アア 表")},
        {"a line break of the file between two bytes", "{\\rtf1\\ansi\\ansicpg936 \\'ba\r\n\\'ba}", QStringLiteral("汉")},
        {"fallback bytes of \\u skipped by \\uc",
         "{\\rtf1\\ansi\\ansicpg932\\uc2\\u28450\\'8a\\'bf\\u23383\\'8e\\'9a}", QStringLiteral("漢字")},
        {"undecodable bytes stay visible", "{\\rtf1\\ansi\\ansicpg932 a\\'81 b\\'ff {\\'8a}c}",
         QStringLiteral("a\uFFFD b\uFFFD \uFFFDc")},
        {"unknown code page", "{\\rtf1\\ansi\\ansicpg7 caf\\'e9}", QStringLiteral("café")},
    };
    // A failing case prints its description, since several cases differ only in the code page.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.data).string(), c.text) << c.what;

    // Font names are bytes of their font's character set too.
    const MutableAttributedString named =
        read("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\f0 x}");
    EXPECT_EQ(named.attributesAtIndex(0).font->fontName(), QStringLiteral("ＭＳ 明朝"));
    const MutableAttributedString ansiName =
        read("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fnil\\fcharset0 Caf\\'e9 Sans;}}\\f0 x}");
    EXPECT_EQ(ansiName.attributesAtIndex(0).font->fontName(), QStringLiteral("Café Sans"));
    // A name cut after a first byte still ends at its ';'.
    const MutableAttributedString cut = read("{\\rtf1{\\fonttbl{\\f0\\fcharset128 \\'8a;}{\\f1 Next;}}\\f1 x}");
    EXPECT_EQ(cut.attributesAtIndex(0).font->fontName(), QStringLiteral("Next"));
}

// The space after a control word is its delimiter and is consumed, so "a\tab b" reads as a, tab, b
// with no space.
TEST(Rtf, ControlWordsAreKnownOnlyByTheirWholeName)
{
    // Known words act; words one letter off, cut short or run on are unknown and read as nothing; a word
    // too long to be one we know is known by no prefix of it either.
    const std::pair<const char*, const char*> cases[] = {
        {"a\\tab b", "a\tb"},
        {"a\\tabx b", "ab"},
        {"a\\ta b", "ab"},
        {"a\\pa b", "ab"},
        {"a\\par b", "a\nb"},
        {"a\\parx b", "ab"},
        {"a\\cell b\\row c", "a\tb\nc"},
        {"a\\line b", "a\u2028b"},
        {"a\\emdash\\endash\\bullet b", "a\u2014\u2013\u2022b"},
        {"a\\emdas b", "ab"},
        {"a\\lquote\\rquote\\ldblquote\\rdblquote b", "a\u2018\u2019\u201c\u201db"},
        {"a{\\info hidden}b{\\fldinst hidden}c{\\xe hidden}d", "abcd"},
        {"a{\\infox shown}b{\\x shown}c", "ashownbshownc"},
        {"a\\parparparparparparparparparparparparpar b", "ab"},
        {"a\\zzzz b\\A c", "abc"},
    };
    // Each fragment is wrapped in an RTF group. `SCOPED_TRACE` names the failing fragment.
    for (const auto& [rtf, text] : cases) {
        SCOPED_TRACE(rtf);
        EXPECT_EQ(read("{\\rtf1 " + QByteArray(rtf) + "}").string(), QString::fromUtf8(text));
    }
}

TEST(Rtf, MalformedInputReadsPartiallyOrFailsCleanly)
{
    struct Case {
        QByteArray data;
        bool reads;
        QString text;
    };
    // Five thousand nested groups around one character. This input is expected to be refused, not
    // read.
    const QByteArray deep = "{\\rtf1 " + QByteArray(5000, '{') + "x" + QByteArray(5000, '}') + "}";
    const Case cases[] = {
        {"{\\rtf1 unbalanced {\\b bold", true, QStringLiteral("unbalanced bold")},
        {"{\\rtf1 a}} trailing}", true, QStringLiteral("a")},
        {deep, false, {}},
        {"{\\rtf1 \\fs99999999999999999999999 a\\cf4294967297 b\\u99999999999 c\\uc999999 d}", true, QStringLiteral("ab\uFFFDd")},
        {"{\\rtf1 a\\'4", true, QStringLiteral("a")},
        {"{\\rtf1 a\\'zz b}", true, QStringLiteral("azz b")},
        {"{\\rtf1 a\\", true, QStringLiteral("a")},
        {"{\\rtf1 a\\u", true, QStringLiteral("a")},
        {"{\\rtf1 a\\bin999999999 bcd}", true, QStringLiteral("a")},
        {"{\\rtf1 {\\fonttbl\\f0 Unterminated", true, {}},
        {"{\\rtf1 {\\colortbl;\\red999\\green-5;}\\cf1 c}", true, QStringLiteral("c")},
        {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz1 z}", true, QStringLiteral("z")},
        {"plain text", false, {}},
        {"", false, {}},
        {QByteArray("{\\rtf1 \0x}", 10), true, QStringLiteral("x")},
    };
    // A case that reads must give exactly the expected text. A case that fails must report a
    // non-empty error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.left(60).toStdString());
        QString error;
        const auto result = attributedStringFromRtf(c.data, &error);
        EXPECT_EQ(result.has_value(), c.reads);
        if (result)
            EXPECT_EQ(result->string(), c.text);
        else
            EXPECT_FALSE(error.isEmpty());
    }
    // A byte limit of 4 is below the 12-byte input, so it is refused. The error pointer may be
    // null.
    RtfReadLimits small;
    small.maximumBytes = 4;
    EXPECT_FALSE(attributedStringFromRtf("{\\rtf1 long}", nullptr, small).has_value());
}
