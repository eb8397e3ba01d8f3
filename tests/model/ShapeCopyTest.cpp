// Copy, equality and the class catalogue.
#include "ShapeTestSupport.h"

#include "platform/graphics/RecordingContext.h"
#include "platform/text/TextLayout.h"

namespace {

// A Shape subclass that reports its own class object and answers isManipulator with true, so that
// registering it under the name "Manipulator" gives makeManipulator a class to build in the last
// test.
class TestManipulator : public Shape {
public:
    static const ShapeClass& staticClass()
    {
        // The function-local static is built on the first call only, with Shape as its parent and
        // Shape::allocate<TestManipulator> as its allocator; its name matches what the Catalogue
        // test expects from Shape's manipulatorClassName.
        static const ShapeClass c(QStringLiteral("Manipulator"), &Shape::staticClass(), &Shape::allocate<TestManipulator>);
        return c;
    }
    // Returning staticClass here makes each instance identify as this class rather than as plain
    // Shape.
    const pf::ClassObject& classObject() const override { return staticClass(); }
    bool isManipulator() const override { return true; }
};

} // namespace

TEST_F(ShapeTest, CopyTitles)
{
    struct Case {
        const char* name;
        bool userSet;
        QString title;
        bool duplicating;
        QString expected;
    };
    // Tracing the rows: a typed title "Box" on a page that is not duplicating becomes "Box copy";
    // the same title while the page duplicates stays "Box"; a typed null title stays null; an
    // untitled box takes the kind's short title "Test Box", whatever title it holds.
    const Case cases[] = {
        {"typed title", true, "Box", false, "Box copy"},
        {"typed title while the page duplicates", true, "Box", true, "Box"},
        {"typed nil title", true, QString(), false, QString()},
        {"untitled: the kind's short title", false, "Renamed", false, "Test Box"},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the case's name.
        SCOPED_TRACE(c.name);
        // A fresh box for each case, so one case's title or flag cannot reach the next.
        auto box = boxOnPage();
        box->setTitle(c.title);
        box->setUserSetTitle(c.userSet);
        // The fixture page's duplicating flag must be set before copy() is called, because the
        // expected title depends on it.
        page.duplicating = c.duplicating;
        auto copy = box->copy();
        EXPECT_EQ(copy->title(), c.expected);
        // A null and an empty QString compare equal, so nullness is checked on its own line.
        EXPECT_EQ(copy->title().isNull(), c.expected.isNull());
        EXPECT_NE(copy->identifier(), box->identifier());
        // Each copy gets an identifier of its own, and it is 36 characters long.
        EXPECT_EQ(copy->identifier().size(), 36);
    }
}

TEST_F(ShapeTest, CopySharesValuesAndCopiesFilters)
{
    auto box = boxOnPage();
    box->setFrame({10, 20, 30, 40});
    // Fill type 1 is the gradient fill here, which is why gradient elements are given next.
    box->setFillType(1);
    box->setFillGradientElements({{pf::Color(1, 0, 0, 1), 0}, {pf::Color(0, 0, 1, 1), 1}});
    box->setStrokeLineWidth(3);
    box->setRotationAngle(15);
    box->setAttributedText(pf::AttributedString("hello"));
    box->clearTextAttributes(); // as text from the editor has them
    box->setImageIdentifier("IMG");
    auto spec = std::make_shared<FilterSpec>();
    spec->setSliderValue(0.5);
    box->setContentFilterSpecs({spec});
    clearUserValues();

    auto copy = box->copy();
    // isEqual compares the shapes' values, not their identity; the copy's identifier differs and
    // it is still equal.
    EXPECT_TRUE(copy->isEqual(*box));
    EXPECT_EQ(copy->frame(), box->frame());
    EXPECT_EQ(copy->rotationAngle(), 15);
    EXPECT_EQ(copy->attributedText()->string(), "hello");
    EXPECT_EQ(copy->imageIdentifier(), "IMG");
    EXPECT_EQ(page.refCounts["IMG"], 1); // the setter's: the copy counts once a page registers it
    // The copy belongs to no page until one is set.
    EXPECT_EQ(copy->composition(), nullptr);
    EXPECT_TRUE(userValues().empty()); // copying never changes the sticky style

    // Editing the copy's filter in place leaves the original alone.
    ASSERT_EQ(copy->contentFilterSpecs().size(), 1u);
    // The copy holds a FilterSpec object of its own rather than the source's pointer, so editing
    // it cannot reach the original.
    EXPECT_NE(copy->contentFilterSpecs()[0], spec);
    copy->contentFilterSpecs()[0]->setSliderValue(0.9);
    EXPECT_EQ(spec->sliderValue(), 0.5);

    // A frame that would push a new rotation handle off the side handles leaves the copy's where the
    // source's is.
    box->setFrame({10, 20, 220, 90});
    // The 220-point width lies where a new handle would meet the side handle; the assert shows the
    // setter kept 100, and the copy keeps that same radius instead of moving it out.
    box->setRotationHandleRadius(100);
    ASSERT_EQ(box->rotationHandleRadius(), 100);
    EXPECT_EQ(box->copy()->rotationHandleRadius(), 100);
}

// A copy makes its text's attributes whole (the "none" values a document wrote out become none): laid
// out alike, it keeps its source's measure, and a duplicate of a page of labels lays out none again.
TEST_F(ShapeTest, ACopyKeepsItsSourcesTextMeasure)
{
    auto box = boxOnPage();
    box->setFrame({0, 0, 120, 60});
    pf::ParagraphStyle stored = box->currentParagraphStyle();
    // This is the largest finite float, stored as the maximum line height just as a document
    // writes out an unset value.
    stored.maximumLineHeight = 3.4028234663852886e38;
    stored.lineHeightMultiple = 1;
    box->setAttributedText(pf::AttributedString(
        "Quarterly report", {.font = pf::Font("Helvetica", 12), .paragraphStyle = stored, .baselineOffset = 0.0}));
    // While this guard lives, madeOnThisThread counts the text layouts made on this thread, so a
    // later line can tell whether measuring made a new one.
    const pf::TextLayout::KeptToThisThread counted;
    const pf::Rect band = box->horizontalTextRectForText(*box->attributedText());
    const std::uint64_t measured = pf::TextLayout::madeOnThisThread();
    ASSERT_GT(band.height(), 0);

    auto copy = box->copy();
    ASSERT_TRUE(copy->attributedText());
    EXPECT_FALSE(*copy->attributedText() == *box->attributedText()) << "the copy's attributes are made whole";
    EXPECT_EQ(copy->horizontalTextRectForText(*copy->attributedText()), band);
    EXPECT_EQ(pf::TextLayout::madeOnThisThread(), measured);
    // Another font is measured.
    copy->setAttributedText(pf::AttributedString("Quarterly report", {.font = pf::Font("Helvetica", 20)}));
    EXPECT_GT(copy->horizontalTextRectForText(*copy->attributedText()).height(), band.height());
    // A 20-point font gives a taller band and has to be laid out anew.
    EXPECT_GT(pf::TextLayout::madeOnThisThread(), measured);
}

TEST_F(ShapeTest, ACopysFirstPaintLaysOutNoTextThatDrawsAsItsSources)
{
    // A paste of a page of labels: each copy draws the lines its source last drew, where its text draws
    // the same (the copy's rewritten "none" values aside); another colour is its own layout. The source is
    // a copy itself, its text given the shape's paragraph style and shadow as the editor gives them.
    auto box = boxOnPage();
    box->setAttributedText(pf::AttributedString("Quarterly report, second half", {.font = pf::Font("Helvetica", 12)}));
    // The source is itself a copy, placed on the page so that it draws.
    auto source = box->copy();
    source->setComposition(&page);
    // Draws the shape's text into a recording context and keeps only the "glyphs" calls, as origin
    // and glyph-id pairs, so two shapes compare by where and what they draw.
    const auto glyphRuns = [](Shape& shape) {
        pf::RecordingContext context;
        shape.drawTextInContext(context);
        std::vector<std::pair<pf::Point, std::vector<quint32>>> runs;
        for (const pf::RecordedCall& call : context.calls())
            if (call.operation == "glyphs")
                runs.emplace_back(call.origin, call.glyphs);
        return runs;
    };
    const pf::TextLayout::KeptToThisThread counted;
    const auto drawn = glyphRuns(*source);
    ASSERT_FALSE(drawn.empty());
    // This is the layout count after the source's first paint.
    const std::uint64_t laidOut = pf::TextLayout::madeOnThisThread();

    auto copy = source->copy();
    copy->setComposition(&page);
    EXPECT_EQ(glyphRuns(*copy), drawn);
    EXPECT_EQ(pf::TextLayout::madeOnThisThread(), laidOut);

    auto red = source->copy();
    red->setComposition(&page);
    red->setTextColor(pf::Color(1, 0, 0, 1));
    EXPECT_EQ(glyphRuns(*red), drawn);
    EXPECT_GT(pf::TextLayout::madeOnThisThread(), laidOut);
}

TEST_F(ShapeTest, Equality)
{
    auto a = Shape::make<TestBox>({0, 0, 50, 50});
    a->setFillColor(pf::Color(1, 0, 0, 1));
    // Copies a, applies the change to the copy, and requires isEqual in both directions so that a
    // one-sided comparison would fail.
    const auto equalAfter = [&](const std::function<void(Shape&)>& change) {
        auto b = a->copy();
        change(*b);
        return b->isEqual(*a) && a->isEqual(*b);
    };
    // These changes leave the copy equal: identifier, rotation handle radius, filter specs, aspect
    // constraint, clearing the fill colour and a null title.
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setIdentifier("OTHER"); }));
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setRotationHandleRadius(140); }));
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setContentFilterSpecs({std::make_shared<FilterSpec>()}); }));
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setConstrainAspectRatio(true); }));
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setFillColor(std::nullopt); }));
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setTitle(QString()); }));
    // These change equality: fill colour, opacity, frame and text shadow offset.
    EXPECT_FALSE(equalAfter([](Shape& s) { s.setFillColor(pf::Color(0, 1, 0, 1)); }));
    EXPECT_FALSE(equalAfter([](Shape& s) { s.setOpacity(0.5); }));
    EXPECT_FALSE(equalAfter([](Shape& s) { s.setFrame({0, 0, 51, 50}); }));
    EXPECT_FALSE(equalAfter([](Shape& s) { s.setTextShadowOffsetY(1); }));
    // A non-finite number is refused by the setter, so nothing changes.
    EXPECT_TRUE(equalAfter([](Shape& s) { s.setOpacity(std::nan("")); }));

    auto plain = Shape::make<Shape>({0, 0, 50, 50});
    plain->setFillColor(pf::Color(1, 0, 0, 1));
    plain->setTitle(a->title());
    EXPECT_FALSE(plain->isEqual(*a)); // another class
    EXPECT_TRUE(a->isEqual(*a));
}

TEST_F(ShapeTest, DisplayTitleSnapabilityAndDefaultStops)
{
    auto box = Shape::make<TestBox>({0, 0, 50, 50});
    // An untitled box shows its kind's title followed by its text in parentheses, with the newline
    // shown as a space.
    box->setAttributedText(pf::AttributedString("two\nlines"));
    EXPECT_EQ(box->displayTitle(), "Test Box (two lines)");
    // Once the title counts as user-set, the text is no longer appended.
    box->setUserSetTitle(true);
    EXPECT_EQ(box->displayTitle(), "Test Box");

    auto bare = Shape::make<TestBox>({0, 0, 50, 50});
    // Stroke type 3 and fill type 5 leave nothing drawn, so the shape is not snapable until it has
    // an image, and it stops being snapable again when hidden.
    bare->setStrokeType(3);
    bare->setFillType(5);
    EXPECT_FALSE(bare->isSnapable());
    bare->setImageIdentifier("I");
    EXPECT_TRUE(bare->isSnapable());
    bare->setHidden(true);
    EXPECT_FALSE(bare->isSnapable());

    auto gradient = Shape::make<TestBox>({0, 0, 50, 50});
    gradient->setFillColor(pf::Color(0, 1, 0, 1));
    // Turning on the gradient with no elements set builds two stops from the fill colour, at 0 and
    // at 1.
    gradient->setFillType(1);
    EXPECT_EQ(gradient->fillGradientElements(),
              (GradientElements{{pf::Color(0, 1, 0, 1), 0.0}, {pf::Color(0, 1, 0, 1), 1.0}}));
    EXPECT_EQ(gradient->gradient().stops().size(), 2u);
    gradient->setBackupFillColor(pf::Color(0, 0, 1, 1));
    gradient->setFillType(0); // drops the gradient: the backup colour wins
    EXPECT_EQ(gradient->gradient().stops()[0].color, pf::Color(0, 0, 1, 1));

    gradient->setStrokeType(1);
    // Stroke type 1 gives a dash and stroke type 0 removes it.
    gradient->setStrokeLineWidth(16);
    ASSERT_TRUE(gradient->strokeLineDash());
    EXPECT_EQ(gradient->strokeLineDash()->onLength(), 10.0);
    gradient->setStrokeType(0);
    EXPECT_FALSE(gradient->strokeLineDash());
}

TEST_F(ShapeTest, Catalogue)
{
    const ShapeClass& k = Shape::staticClass();
    // The base class has a null title and an empty extra search string.
    EXPECT_TRUE(k.title().isNull());
    EXPECT_EQ(k.extraSearchString(), "");
    EXPECT_EQ(k.facetClassNames(), (QStringList{"OpacityFacet", "FilterFacet", "GeometryFacet", "FillFacet",
                                                "StrokeFacet", "ImageFacet", "TextFacet"}));
    EXPECT_EQ(k.manipulatorClassName(), "Manipulator");
    EXPECT_TRUE(k.toolTipClassName().isNull());
    EXPECT_TRUE(k.nibName().isNull());
    EXPECT_EQ(k.stickyPhylumName(), "Shape");
    EXPECT_EQ(TestBox::staticClass().stickyTypeName(), "TestBox");
    // The 20 by 10 frame is centred on the point: 90 = 100 − 20/2 and 95 = 100 − 10/2.
    EXPECT_EQ(TestBox::staticClass().defaultFrameForPointZoomScale({100, 100}, 2.0), pf::Rect(90, 95, 20, 10));
    // The key schemes traced: "User-" plus the phylum "Shape" plus the key; the type name plus the
    // key; "Default-" plus the key.
    EXPECT_EQ(k.userPhylumKeyForKey("fillColor"), "User-Shape-fillColor");
    EXPECT_EQ(TestBox::staticClass().typeKeyForKey("fillColor"), "TestBox-fillColor");
    EXPECT_EQ(k.defaultKeyForKey("fillColor"), "Default-fillColor");

    auto box = Shape::make<TestBox>({0, 0, 50, 50});
    EXPECT_TRUE(box->valueForKey("userProperties").isNull());
    box->setValueForKey(3, "imageAnchorCorner");
    // imageAnchorCorner reads back as null even after a value was set through this path.
    EXPECT_TRUE(box->valueForKey("imageAnchorCorner").isNull());
    box->setValueForKey(0.25, "opacity");
    EXPECT_EQ(box->opacity(), 0.25);
    auto spec = std::make_shared<FilterSpec>();
    // An array of variants wrapping the spec becomes FilterSpecs holding the same pointer, and it
    // reads back as the same array.
    box->setValueForKey(pf::VariantArray{pf::Variant(spec)}, "contentFilterSpecs");
    EXPECT_EQ(box->contentFilterSpecs(), FilterSpecs{spec});
    EXPECT_EQ(box->valueForKey("contentFilterSpecs"), pf::Variant(pf::VariantArray{pf::Variant(spec)}));

    auto preview = TestBox::staticClass().libraryListItemShapeWithFrame({0, 0, 33, 33});
    EXPECT_EQ(preview->frame(), pf::Rect(0, 0, 32, 32));
    // The library preview gets a gradient fill of two elements and a 0x333333 stroke.
    EXPECT_EQ(preview->fillType(), 1u);
    EXPECT_EQ(preview->fillGradientElements().size(), 2u);
    EXPECT_EQ(preview->strokeColor(), QVHexColor(0x333333));
}

TEST_F(ShapeTest, ManipulatorIsMadeOnlyOnceItsClassIsRegistered)
{
    auto box = Shape::make<TestBox>({1, 2, 30, 40});
    // The registry is shared, so this check runs only if no earlier test has already registered
    // "Manipulator".
    if (!pf::ClassRegistry::shared().lookup("Manipulator")) {
        EXPECT_EQ(box->makeManipulator(), nullptr);
    }
    pf::ClassRegistry::shared().add(TestManipulator::staticClass());
    // Once the class is registered, the manipulator is built and takes the box's frame.
    auto manipulator = box->makeManipulator();
    ASSERT_NE(manipulator, nullptr);
    EXPECT_TRUE(manipulator->isManipulator());
    EXPECT_EQ(manipulator->frame(), pf::Rect(1, 2, 30, 40));
}
