// The stored form: golden round trip of every field, the reader's migrations and defaults, the library
// entry, style transfer, and untrusted input.
#include "ShapeTestSupport.h"

#include "geometry/QVColor.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/graphics/RecordingContext.h"
#include "model/Group.h"
#include "platform/text/Font.h"

#include <QFile>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// Writes the value with pf::writePropertyList and records a non-fatal test failure carrying the
// writer's error text if writing fails. In that case it returns an empty byte array, so the
// caller's later comparison fails instead of dereferencing a missing result.
QByteArray xml(const pf::Value& v)
{
    auto written = pf::writePropertyList(v);
    EXPECT_TRUE(written.ok()) << written.error.toStdString();
    return written.data.value_or(QByteArray());
}

// Builds a dictionary value from key/value pairs. Keys are converted from Latin-1, so the plain
// ASCII key names used in these tests pass through unchanged.
pf::Value dict(std::initializer_list<std::pair<const char*, pf::Value>> entries)
{
    pf::Value d = pf::Value::dictionary();
    for (const auto& [k, v] : entries)
        d.set(QString::fromLatin1(k), v);
    return d;
}

// Gives each stored field a non-default value so that the golden file exercises every one of them.
// It also covers the unusual cases: a gradient stop with no colour, an enabled second stroke with
// no colour, and a disabled filter spec. The fixed identifier makes the written bytes depend only
// on the values set here.
std::shared_ptr<Shape> everyFieldShape()
{
    auto s = Shape::make<TestBox>({10, 20, 200, 100});
    s->setIdentifier("6F1C2E4A-0B7D-4E59-9A13-2C8D5F6E7A90");
    s->setTitle("Golden");
    s->setUserSetTitle(true);
    s->setHidden(true);
    s->setLocked(true);
    s->setOpacity(0.75);
    s->setConstrainAspectRatio(true);
    s->setRotationAngle(30);
    s->setRotationHandleRadius(120);
    s->setAdjustmentRatioX(0.25);
    s->setAdjustmentRatioY(0.5);
    s->setFillType(2);
    s->setFillAngle(45);
    s->setFillColor(pf::Color(0.1, 0.2, 0.3, 0.4));
    // The middle stop at ratio 0.5 has no colour, so the stored form must be able to carry a
    // colourless stop and read it back as one.
    s->setFillGradientElements({{pf::Color(1, 0, 0, 1), 0}, {std::nullopt, 0.5}, {pf::Color(0, 0, 1, 0.5), 1}});
    s->setFillShadowHidden(true);
    s->setFillShadowBlur(3);
    s->setFillShadowOffsetX(2);
    s->setFillShadowOffsetY(-4);
    s->setFillShadowColor(pf::Color(0, 0, 0, 0.25));
    s->setStrokeType(1);
    s->setStrokeLineWidth(2.5);
    s->setStrokeLineCap(1);
    s->setStrokeLineJoin(2);
    s->setStrokeColor(pf::Color(0.5, 0.5, 0.5, 1));
    s->setStroke1Enabled(true);
    s->setStroke1Color(pf::Color(1, 1, 0, 1));
    s->setStroke2Enabled(true);
    s->setStroke2Color(std::nullopt);
    s->setStrokeShadowHidden(true);
    s->setStrokeShadowBlur(1.5);
    s->setStrokeShadowOffsetX(-1);
    s->setStrokeShadowOffsetY(6);
    s->setStrokeShadowColor(pf::Color(0, 0.5, 0, 1));
    pf::TextAttributes attributes;
    attributes.font = pf::Font("Helvetica", 14);
    attributes.foregroundColor = pf::Color(0, 0, 1, 1);
    s->setAttributedText(pf::AttributedString("Hello\nworld", attributes));
    s->setTextAlign(1);
    s->setTextVerticalAlign(2);
    s->setTextAppearanceType(1);
    s->setTextDrawOnPath(true);
    s->setTextShadowHidden(false);
    s->setTextShadowBlur(2);
    s->setTextShadowOffsetX(1);
    s->setTextShadowOffsetY(3);
    s->setTextShadowColor(pf::Color(1, 1, 1, 0.5));
    s->setImageIdentifier("IMAGE-1");
    s->setImageType(1);
    s->setScaleImage(false);
    s->setImageAnchorRatio({0.25, 0.75});
    // Two filter specs: one with type 2 and slider 4.5, and one left at its defaults but disabled.
    // The round trip later checks that both survive, so a disabled spec is not dropped on writing.
    auto blur = std::make_shared<FilterSpec>();
    blur->setType(2);
    blur->setSliderValue(4.5);
    auto off = std::make_shared<FilterSpec>();
    off->setEnabled(false);
    s->setContentFilterSpecs({blur, off});
    return s;
}

// QUORVEL_TEST_DATA is a compile-time string macro; it is joined to the relative path by literal
// concatenation.
const QString goldenPath = QStringLiteral(QUORVEL_TEST_DATA "/shape/every-field.plist");

} // namespace

TEST_F(ShapeTest, EveryFieldRoundTripsToTheGoldenFile)
{
    auto shape = everyFieldShape();
    const QByteArray written = xml(shape->asPlist());
    // With the variable set, the current output overwrites the golden file before the comparison.
    // The byte check in that run therefore passes by construction, and the real check happens on
    // the next run without the variable.
    if (qEnvironmentVariableIsSet("QUORVEL_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    QFile golden(goldenPath);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing " << goldenPath.toStdString();
    const QByteArray expected = golden.readAll();
    EXPECT_EQ(written, expected);

    // Reads the bytes from disk rather than the freshly written ones, so the reader is tested
    // against the checked-in file even if the writer's output has changed.
    auto read = pf::readPropertyList(expected);
    ASSERT_TRUE(read.ok());
    auto back = Shape::fromPlist(*read.value);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(&back->classObject(), &TestBox::staticClass());
    EXPECT_TRUE(back->isEqual(*shape));
    EXPECT_EQ(back->identifier(), shape->identifier());
    EXPECT_EQ(back->contentFilterSpecs().size(), 2u);
    EXPECT_EQ(back->attributedText()->string(), "Hello\nworld");
    // Writing the shape that was read must reproduce the file byte for byte. Reading and writing
    // must therefore be exact inverses for every field, not just equal under isEqual.
    EXPECT_EQ(xml(back->asPlist()), expected);
}

// Text typed into a shape carries the kind's default attributes (a hex shadow colour with alpha, "no
// maximum" line height, a baseline offset of zero); saved and opened again, the shape is the same.
TEST_F(ShapeTest, TextWithTheDefaultAttributesReadsBackAsSaved)
{
    auto shape = Shape::make<TestBox>({0, 0, 100, 40});
    // The first run uses the kind's default attributes unchanged, so that exactly those attribute
    // values must survive the stored form.
    pf::MutableAttributedString text(QStringLiteral("Typed "), shape->shapeClass().defaultTextAttributes());
    pf::TextAttributes red = shape->shapeClass().defaultTextAttributes();
    // Only the foreground colour differs from the defaults, so the text has two runs whose
    // attributes differ in one key.
    red.foregroundColor = QVHexaColor(0xCC3311FF);
    text.append(pf::AttributedString(QStringLiteral("red"), red));
    shape->setAttributedText(text);
    auto read = pf::readPropertyList(xml(shape->asPlist()));
    ASSERT_TRUE(read.ok());
    auto back = Shape::fromPlist(*read.value);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->hasText());
    // Compares runs and attributes, not just characters, so a default attribute lost or altered on
    // the way through the plist fails here.
    EXPECT_TRUE(back->attributedText()->isEqualToAttributedString(*shape->attributedText()));
    EXPECT_TRUE(back->isEqual(*shape));
}

TEST_F(ShapeTest, OnlyClassNameAndFrame)
{
    // Registered defaults for fill colour and fill type that must not reach a shape read from a
    // stored dictionary. The checks below expect no fill colour and fill type 0 despite them.
    registerDefault("Default-fillColor", "1:0:0:1");
    registerDefault("Default-fillType", 1);
    auto s = Shape::fromPlist(dict({{"className", "TestBox"}, {"frame", "{{1, 2}, {30, 40}}"}}));
    ASSERT_NE(s, nullptr);
    // An absent identifier is replaced by a newly made 36-character one, not left empty.
    EXPECT_EQ(s->identifier().size(), 36);
    EXPECT_TRUE(s->title().isNull());
    EXPECT_EQ(s->opacity(), 1.0); // absent or unreadable: opaque, never invisible
    EXPECT_EQ(s->rotationHandleRadius(), 0.0);
    EXPECT_EQ(s->frame(), pf::Rect(1, 2, 30, 40));
    EXPECT_EQ(s->fillColor(), std::nullopt);
    EXPECT_EQ(s->fillType(), 0u);
    EXPECT_EQ(s->imageAnchorRatio(), pf::Point(0.5, 0.5));
    EXPECT_FALSE(s->hasText());
    // Reading does not switch sticky setting off: the read style reaches the family.
    EXPECT_EQ(userValues().at("User-Shape-fillColor"), pf::Value(""));
}

TEST_F(ShapeTest, ShadowsOfVersionSixAndEarlierAreFlipped)
{
    struct Case {
        std::optional<int> version;
        double stored, expected;
    };
    // Versions 6 and 5 negate the stored Y offsets (3 becomes -3, -2 becomes 2), zero stays zero,
    // and both version 7 and no version at all keep the stored value.
    const Case cases[] = {{6, 3, -3}, {5, -2, 2}, {6, 0, 0}, {7, 3, 3}, {std::nullopt, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version.value() : -1);
        // The optional lives in the loop body, so the scope ends with each iteration. A version
        // set for one case does not reach the next, and the last case reads with no version set.
        std::optional<pf::ThreadValueScope> scope;
        if (c.version)
            scope.emplace(QString::fromLatin1(pf::TlsVersionKey), *c.version);
        auto s = Shape::fromPlist(dict({{"className", "TestBox"},
                                        {"fillShadowOffsetY", c.stored},
                                        {"strokeShadowOffsetY", c.stored},
                                        {"textShadowOffsetY", c.stored}}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->fillShadowOffsetY(), c.expected);
        EXPECT_EQ(s->strokeShadowOffsetY(), c.expected);
        EXPECT_EQ(s->textShadowOffsetY(), c.expected);
    }
}

TEST_F(ShapeTest, OldGradientFillTypes)
{
    const pf::Color a(1, 0, 0, 1), b(0, 1, 0, 1), c(0, 0, 1, 1);
    // Old fill type 3 with colours A, B and C reads as type 1. The three colours become stops at
    // 0, 0.5 and 1, and A replaces the stored fillColor of opaque black.
    auto three = Shape::fromPlist(dict({{"className", "TestBox"},
                                        {"fillType", 3},
                                        {"fillColorA", QVStringFromColor(a)},
                                        {"fillColorB", QVStringFromColor(b)},
                                        {"fillColorC", QVStringFromColor(c)},
                                        {"fillColor", "0:0:0:1"}}));
    EXPECT_EQ(three->fillType(), 1u);
    EXPECT_EQ(three->fillColor(), a);
    EXPECT_EQ(three->fillGradientElements(), (GradientElements{{a, 0}, {b, 0.5}, {c, 1}}));

    // Old fill type 4 with colours A and B reads as type 2, with two stops at 0 and 1.
    auto two = Shape::fromPlist(dict({{"className", "TestBox"},
                                      {"fillType", 4},
                                      {"fillColorA", QVStringFromColor(a)},
                                      {"fillColorB", QVStringFromColor(b)}}));
    EXPECT_EQ(two->fillType(), 2u);
    EXPECT_EQ(two->fillGradientElements(), (GradientElements{{a, 0}, {b, 1}}));
}

TEST_F(ShapeTest, LibraryEntryAndEnsuredFrame)
{
    // The class's library entry carries its name, title, short title and extra search string. It
    // omits the description and icon keys, and the base Shape class has no title at all.
    const pf::Value entry = TestBox::staticClass().plist();
    EXPECT_EQ(entry.stringForKey("className"), "TestBox");
    EXPECT_EQ(entry.stringForKey("title"), "Test Box (T)");
    EXPECT_EQ(entry.stringForKey("shortTitle"), "Test Box");
    EXPECT_FALSE(entry.contains("longDescription"));
    EXPECT_FALSE(entry.contains("iconImageName"));
    EXPECT_TRUE(entry.contains("extraSearchString"));
    EXPECT_FALSE(Shape::staticClass().plist().contains("title"));

    // A 301 by 201 rectangle has its centre at (150.5, 100.5), so rounding behaviour shows in the
    // placed origins.
    const pf::Rect visible(0, 0, 301, 201);
    // The 40 by 20 TestBox entry is centred: 150.5 − 20 = 130.5 and 100.5 − 10 = 90.5, which
    // appear as 131 and 91. An unknown class gets a zero size centred at 151, 101.
    EXPECT_EQ(Shape::plistByEnsuringFrameToPlistInRect(entry, visible).stringForKey("frame"), "{{131, 91}, {40, 20}}");
    EXPECT_EQ(Shape::plistByEnsuringFrameToPlistInRect(dict({{"className", "Nothing"}}), visible).stringForKey("frame"),
              "{{151, 101}, {0, 0}}");
    const pf::Value framed = dict({{"className", "TestBox"}, {"frame", "{{1, 1}, {2, 2}}"}});
    // An entry that already has a frame comes back equal to the input, with the frame left where
    // it was.
    EXPECT_EQ(Shape::plistByEnsuringFrameToPlistInRect(framed, visible), framed);

    // Placing a library entry takes the sticky style, never the stored one, and writes none.
    store().setObjectForKey(4.0, "User-Shape-strokeLineWidth");
    // The sticky user value is 4 and the registered default is 1. Placing without the second
    // argument yields 4 and ignores the stored 9; passing true yields the default of 1.
    registerDefault("Default-strokeLineWidth", 1.0);
    auto placed = Shape::shapeFromPlist(dict({{"className", "TestBox"}, {"frame", "{{0, 0}, {10, 10}}"}, {"strokeLineWidth", 9.0}}));
    EXPECT_EQ(placed->strokeLineWidth(), 4.0);
    auto builtIn = Shape::shapeFromPlist(dict({{"className", "TestBox"}, {"frame", "{{0, 0}, {10, 10}}"}}), true);
    EXPECT_EQ(builtIn->strokeLineWidth(), 1.0);
    // The only user value is the one stored above, so neither placement wrote a sticky value.
    EXPECT_EQ(userValues().size(), 1u);
}

TEST_F(ShapeTest, StyleExtractAndApply)
{
    auto source = everyFieldShape();
    // The extracted style includes the text colour, font name and font size taken from the
    // source's text attributes.
    const pf::Value style = source->extractStyle();
    EXPECT_EQ(style.stringForKey("textColor"), QVStringFromColor(pf::Color(0, 0, 1, 1)));
    EXPECT_EQ(style.stringForKey("textFontName"), "Helvetica");
    EXPECT_EQ(style.doubleForKey("textFontSize"), 14.0);

    auto target = boxOnPage();
    // The target starts with a different font and colour, so the checks below show that the style
    // replaced them.
    target->setAttributedText(pf::AttributedString("abc", pf::TextAttributes{pf::Font("Times", 10), pf::Color(1, 0, 0, 1)}));
    // Clearing the undo stack first means canUndo at the end can only come from applyStyle itself.
    page.undo.removeAllActions();
    // Emptying the user values first lets the next check show that applying a style writes no
    // sticky value.
    clearUserValues();
    target->applyStyle(style);
    EXPECT_TRUE(userValues().empty());
    EXPECT_EQ(target->fillColor(), source->fillColor());
    EXPECT_EQ(target->fillGradientElements(), source->fillGradientElements());
    EXPECT_EQ(target->strokeShadowOffsetY(), source->strokeShadowOffsetY());
    EXPECT_EQ(target->adjustmentRatioX(), 0.25);
    EXPECT_EQ(target->textAlign(), 1u);
    EXPECT_EQ(target->contentFilterSpecs().size(), 2u);
    const pf::TextAttributes first = target->attributedText()->attributesAtIndex(0);
    EXPECT_EQ(first.font, pf::Font("Helvetica", 14));
    EXPECT_EQ(first.foregroundColor, pf::Color(0, 0, 1, 1));
    // Only the attributes change; the target keeps its own characters.
    EXPECT_EQ(target->attributedText()->string(), "abc");
    EXPECT_TRUE(page.undo.canUndo());
    // Opacity, title and the flags are not style.
    EXPECT_EQ(target->opacity(), 1.0);
    EXPECT_FALSE(target->isHidden());

    // An empty filter list leaves the filters alone.
    pf::Value noFilters = style;
    // A copy of the style whose filter list is present but empty. The single filter set next must
    // survive applyFilterStyle.
    noFilters.set("contentFilterSpecs", pf::Value::array());
    target->setContentFilterSpecs({std::make_shared<FilterSpec>()});
    target->applyFilterStyle(noFilters);
    EXPECT_EQ(target->contentFilterSpecs().size(), 1u);
}

TEST_F(ShapeTest, UntrustedClassNames)
{
    // A class registered under a name that is not a shape kind, so a lookup by name that succeeds
    // must still be refused.
    static const pf::ClassObject notAShape(QStringLiteral("NotAShape"), nullptr);
    pf::ClassRegistry::shared().add(notAShape);
    // An unknown name, a non-shape class, an empty string, a number and an array as the class name
    // all make no shape. This holds for both the reading and the placing entry points.
    for (const pf::Value& name : {pf::Value("NoSuchKind"), pf::Value("NotAShape"), pf::Value(""), pf::Value(7),
                                  pf::Value::array()}) {
        SCOPED_TRACE(name.description().toStdString());
        const pf::Value d = dict({{"className", name}, {"frame", "{{0, 0}, {10, 10}}"}});
        EXPECT_EQ(Shape::fromPlist(d), nullptr);
        EXPECT_EQ(Shape::shapeFromPlist(d), nullptr);
    }
    // Values that are not dictionaries at all also make no shape.
    EXPECT_EQ(Shape::fromPlist(pf::Value("TestBox")), nullptr);
    EXPECT_EQ(Shape::fromPlist(pf::Value()), nullptr);
    // Kinds found by name are remembered: a name of the same length and last letter as a known kind, read
    // between reads of that kind, names nothing.
    for (int round = 0; round < 2; ++round) {
        // The lookup of TestBox, followed by TestBax, is repeated in a second round, so the name
        // remembered from the first lookup is tested against the near-miss.
        const auto box = Shape::fromPlist(dict({{"className", "TestBox"}, {"frame", "{{0, 0}, {10, 10}}"}}));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->classObject().className(), "TestBox");
        EXPECT_EQ(Shape::fromPlist(dict({{"className", "TestBax"}, {"frame", "{{0, 0}, {10, 10}}"}})), nullptr);
    }
}

TEST(StoredColor, ReadsEveryTextAsQVColorFromStringDoes)
{
    // Texts of every form, then thousands of written colours differing only in their middle digits (more
    // than the remembered ones, so that slots are taken over), each read twice in turn; then other text
    // in the memory of a text read before.
    QStringList texts{QString(), "", "0.5:0.5:0.5:1", "1.000000:0.000000:0.000000:1.000000", "a:b:c:d", "::: ",
                      "  .5:+1e-1:-2x:1.5e", "0.5abc:1e2:0x10:inf", "\t0.25 :\n7.:1E+1:.", "0.5:0.5:0.5",
                      "0.5:0.5:0.5:1:1", "1,5:0:0:1", "1e999:-1e999:1e-999:0.5", QStringLiteral("0.5:\u00bd:0.5:1")};
    // The middle component runs from 0 to 2999/3000 in steps of 1/3000, giving 3000 distinct
    // written colour texts.
    for (int i = 0; i < 3000; ++i)
        texts << QVStringFromColor(pf::Color(0.1, i / 3000.0, 0.25, 1));
    for (int round = 0; round < 2; ++round)
        for (const QString& text : texts)
            ASSERT_EQ(storedColor(text), QVColorFromString(text)) << text.toStdString();
    // QString::fromRawData does not copy, so changing buffer[0] gives a second string over the
    // same characters but with different text. It must read as 1:0:0:1 rather than as the
    // remembered 0:0:0:1.
    QChar buffer[] = {u'0', u':', u'0', u':', u'0', u':', u'1'};
    EXPECT_EQ(storedColor(QString::fromRawData(buffer, 7)), pf::Color(0, 0, 0, 1));
    buffer[0] = u'1';
    EXPECT_EQ(storedColor(QString::fromRawData(buffer, 7)), pf::Color(1, 0, 0, 1));
}

TEST(StoredColorString, WritesEveryColourAsQVStringFromColorDoes)
{
    // Colours that compare equal but write differently (a zero's sign), ones that compare unequal to
    // themselves, then thousands more than are remembered, each written twice in turn.
    std::vector<pf::OptionalColor> colours{std::nullopt, pf::Color(0, 0, 0, 1), pf::Color(-0.0, 0, 0, 1),
                                           pf::Color(std::nan(""), 0, 0, 1), pf::Color(1, 0.5, 0.25, 1)};
    // Same stepping as the colour texts above: 3000 colours that differ only in the green
    // component.
    for (int i = 0; i < 3000; ++i)
        colours.push_back(pf::Color(0.1, i / 3000.0, 0.25, 1));
    for (int round = 0; round < 2; ++round)
        for (const pf::OptionalColor& colour : colours)
            ASSERT_EQ(storedColorString(colour), QVStringFromColor(colour)) << QVStringFromColor(colour).toStdString();
}

TEST_F(ShapeTest, WrongTypedValuesReadAsAbsent)
{
    // Every key holds a value of the wrong type. Each is read as if absent and a shape is still
    // made.
    const pf::Value d = dict({{"className", "TestBox"},
                              {"frame", 12},
                              {"identifier", 5},
                              {"title", pf::Value::array()},
                              {"opacity", "not a number"},
                              {"fillColor", 1.5},
                              {"fillGradientElements", "stops"},
                              {"contentFilterSpecs", pf::Value(pf::Value::Array{pf::Value(1), pf::Value("x")})},
                              {"attributedTextData", "not data"},
                              {"imageIdentifier", 3},
                              {"imageAnchorRatio", pf::Value::dictionary()},
                              {"fillType", pf::Value::dictionary()}});
    auto s = Shape::fromPlist(d);
    ASSERT_NE(s, nullptr);
    // A number where the frame text belongs reads as the empty rectangle, and the identifier is
    // regenerated at 36 characters.
    EXPECT_EQ(s->frame(), pf::Rect());
    EXPECT_EQ(s->identifier().size(), 36);
    EXPECT_TRUE(s->title().isNull());
    EXPECT_EQ(s->opacity(), 1.0); // absent or unreadable: opaque, never invisible
    EXPECT_EQ(s->fillColor(), std::nullopt);
    EXPECT_TRUE(s->contentFilterSpecs().empty());
    EXPECT_FALSE(s->hasText());
    EXPECT_TRUE(s->imageIdentifier().isNull());
    EXPECT_EQ(s->imageAnchorRatio(), pf::Point(0.5, 0.5));

    // A gradient list mixing a number with one valid stop dictionary keeps only the valid stop, at
    // its stored ratio of 0.5.
    pf::Value entries = dict({{"className", "TestBox"}});
    entries.set("fillType", 1);
    entries.set("fillGradientElements", pf::Value::Array{pf::Value(1), dict({{"color", "1:0:0:1"}, {"ratio", 0.5}})});
    EXPECT_EQ(Shape::fromPlist(entries)->fillGradientElements(), (GradientElements{{pf::Color(1, 0, 0, 1), 0.5}}));
}

TEST_F(ShapeTest, HugeAndNonFiniteNumbers)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Overflowing texts, huge numbers and a negative fill type are all read. The checks below show
    // which are zeroed, which are kept finite, which pass through as stored and which saturate.
    const pf::Value d = dict({{"className", "TestBox"},
                              {"frame", "{{1e999, 0}, {10, 10}}"},
                              {"fillShadowBlur", "1e999"},
                              {"rotationAngle", 1e300},
                              {"adjustmentRatioX", 1e308},
                              {"strokeLineCap", 1e20},
                              {"fillType", -1},
                              {"textShadowOffsetY", "-1e999"},
                              {"imageAnchorRatio", "{-1e999, 0.5}"},
                              {"strokeColor", "1e999:0:0:1"}});
    auto s = Shape::fromPlist(d);
    ASSERT_NE(s, nullptr);
    const pf::Rect f = s->frame();
    EXPECT_TRUE(std::isfinite(f.x()) && std::isfinite(f.y()) && std::isfinite(f.width()) && std::isfinite(f.height()));
    EXPECT_EQ(s->opacity(), 1.0); // absent or unreadable: opaque, never invisible
    EXPECT_EQ(s->fillShadowBlur(), 0.0);
    EXPECT_EQ(s->strokeLineWidth(), 0.0);
    EXPECT_EQ(s->textShadowOffsetY(), 0.0);
    EXPECT_EQ(s->strokeColor(), pf::Color(0, 0, 0, 1)); // an overflowing component reads 0
    EXPECT_TRUE(std::isfinite(s->imageAnchorRatio().x) && std::isfinite(s->imageAnchorRatio().y));
    // A huge but finite ratio is kept exactly as stored.
    EXPECT_EQ(s->adjustmentRatioX(), 1e308);
    // The angle 1e300 exceeds the int64 range and saturates to its maximum.
    EXPECT_EQ(s->rotationAngle(), std::numeric_limits<std::int64_t>::max());

    // A number that is not finite makes no shape (no value of it would be what was meant).
    for (const auto& [key, value] : {std::pair<const char*, double>{"opacity", inf}, {"strokeLineWidth", std::nan("")},
                                     {"curveRatio", -inf}}) {
        pf::Value bad = d;
        bad.set(key, value);
        EXPECT_EQ(Shape::fromPlist(bad), nullptr) << key;
    }

    // Setters refuse non-finite numbers, so a shape never holds one to write.
    auto odd = Shape::make<TestBox>({0, 0, 10, 10});
    // Taken before the refused setter calls, so the written opacity can be compared with the value
    // the shape held.
    const double opacity = odd->opacity();
    odd->setOpacity(inf);
    odd->setFillShadowBlur(std::nan(""));
    const pf::Value written = odd->asPlist();
    EXPECT_EQ(written.objectForKey("opacity"), pf::Value(opacity));
    EXPECT_TRUE(std::isfinite(written.doubleForKey("fillShadowBlur")));
    // Writing succeeds both for the shape given non-finite setter input and for the shape read
    // from the extreme dictionary.
    EXPECT_TRUE(pf::writePropertyList(written).ok());
    EXPECT_TRUE(pf::writePropertyList(s->asPlist()).ok());

    // The extreme stored angles turn and fill without overflowing (the sanitizer reports any), alone and
    // in a group.
    for (const std::int64_t angle : {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        auto box = Shape::make<TestBox>({0, 0, 10, 10});
        box->setFillType(2);
        box->setRotationAngle(angle);
        box->setFillAngle(std::numeric_limits<std::int64_t>::max());
        auto group = Group::groupWithShapes({box});
        group->setRotationAngle(angle);
        pf::RecordingContext recording;
        group->drawInContextDirtyRect(recording, pf::Rect(-20, -20, 50, 50));
        box->drawInContextDirtyRect(recording, pf::Rect(-20, -20, 50, 50));
        // The expected sum is taken in double, not int64. For the minimum angle, double(max)
        // rounds to 2^63, so −2^63 + 2^63 gives 0; for the maximum, the sum is 2^64.
        EXPECT_EQ(box->fillGradientAngle(), double(angle) + double(std::numeric_limits<std::int64_t>::max()));
    }
}

// Numbers past what the inspector takes: opacities and stroke widths a script may have set are clamped to
// its range; shadows and handle radii beyond the place a frame may have make no shape.
TEST_F(ShapeTest, NumbersBeyondTheInspectorsRange)
{
    struct Case {
        const char* key;
        double stored;
        // An empty optional means the stored value must make no shape at all.
        std::optional<double> read; // none: refused
    };
    // Opacity clamps to 0..1 and stroke width to 0..1000. A blur of 1e300, an offset of −2e7 and a
    // handle radius of 1e9 are refused, while an offset of −40 is kept as stored.
    const Case cases[] = {
        {"opacity", 1.5, 1.0},
        {"opacity", -2, 0.0},
        {"opacity", 0.25, 0.25},
        {"strokeLineWidth", 1e308, 1000.0},
        {"strokeLineWidth", -3, 0.0},
        {"strokeLineWidth", 12, 12.0},
        {"fillShadowBlur", 1e300, std::nullopt},
        {"textShadowOffsetX", -2e7, std::nullopt},
        {"rotationHandleRadius", 1e9, std::nullopt},
        {"strokeShadowOffsetY", -40, -40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        const auto s = Shape::fromPlist(dict({{"className", "TestBox"}, {c.key, c.stored}}));
        // A shape must exist exactly when a read value is expected.
        ASSERT_EQ(s != nullptr, c.read.has_value());
        if (s)
            EXPECT_EQ(s->asPlist().doubleForKey(c.key), *c.read);
    }
}

TEST_F(ShapeTest, TenMegabyteString)
{
    // 10 × 1024 × 1024 gives 10,485,760 characters.
    const QString big(10 * 1024 * 1024, QLatin1Char('x'));
    // The same long string fills the title, colour and frame keys, and its Latin-1 bytes fill the
    // text data key. Reading must still make a shape rather than fail on the size.
    auto s = Shape::fromPlist(dict({{"className", "TestBox"}, {"title", big}, {"fillColor", big}, {"frame", big},
                                    {"attributedTextData", big.toLatin1()}}));
    ASSERT_NE(s, nullptr);
    // The title is kept at its full length, while the colour text cannot be read and yields no
    // colour.
    EXPECT_EQ(s->title().size(), big.size());
    EXPECT_EQ(s->fillColor(), std::nullopt);
}
