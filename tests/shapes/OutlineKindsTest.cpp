// What every outline kind shares: registration, the stored form, and the ratios new shapes take.
#include "OutlineTestSupport.h"

#include "geometry/QVRect.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/StickyDefaults.h"

#include <functional>
#include <string>
#include <vector>

namespace {

struct RatioKind {
    const char* name;
    bool x, y;
};
const RatioKind ratioKinds[] = {{"RoundRectangle", true, false}, {"Diamond", true, false}, {"Home", true, false},
                                {"Parallelogram", true, false},  {"Input", true, false},   {"DoubleInput", true, false},
                                {"Star", true, false},           {"Cylinder", false, true}, {"Arrow", true, true},
                                {"DoubleArrow", true, true},     {"Note", true, true},     {"Folder", true, true},
                                {"Box", true, true},             {"Pie", true, false}};

} // namespace

TEST_F(OutlineTest, EveryKindRoundTripsThroughItsStoredForm)
{
    for (const char* kind : allOutlineKinds) {
        auto shape = make(kind, pf::Rect(10, 20, 120, 80));
        ASSERT_TRUE(shape) << kind;
        shape->setAdjustmentRatioX(0.35);
        shape->setAdjustmentRatioY(0.45);
        shape->setRotationAngle(30);
        EXPECT_FALSE(shape->path().isEmpty()) << kind;
        const pf::Value plist = shape->asPlist();
        EXPECT_EQ(plist.stringForKey("className"), QString::fromLatin1(kind));
        auto back = Shape::fromPlist(plist);
        ASSERT_TRUE(back) << kind;
        EXPECT_EQ(back->shapeClass().className(), QString::fromLatin1(kind));
        EXPECT_TRUE(back->isEqual(*shape)) << kind;
        EXPECT_TRUE(back->path().sameElements(shape->path())) << kind;
        EXPECT_EQ(back->adjustPoint(), shape->adjustPoint()) << kind;
    }
}

TEST_F(OutlineTest, TurnedShapesAtFractionalFramesReadBackEqual)
{
    // The ratio kinds set their ratios at creation; a frame rounded then (rotation still 0) would move a
    // turned shape by up to half a point on every read or paste.
    std::vector<const char*> kinds(std::begin(allOutlineKinds), std::end(allOutlineKinds));
    for (const char* more : {"Rectangle", "Text", "Redact", "Loupe"})
        kinds.push_back(more);
    for (const char* kind : kinds) {
        auto shape = make(kind, pf::Rect(10, 20, 120, 80));
        ASSERT_TRUE(shape) << kind;
        shape->setAttributedText(nullptr); // the stored text keeps characters, fonts and colours only
        shape->setRotationAngle(30);
        shape->setFrame(pf::Rect(10.3, 20.6, 120.45, 80.7));
        ASSERT_EQ(shape->frame(), pf::Rect(10.3, 20.6, 120.45, 80.7)) << kind;
        auto back = Shape::fromPlist(shape->asPlist());
        ASSERT_TRUE(back) << kind;
        EXPECT_EQ(back->frame(), shape->frame()) << kind;
        EXPECT_TRUE(back->isEqual(*shape)) << kind;
        EXPECT_TRUE(back->path().sameElements(shape->path())) << kind;
        EXPECT_EQ(back->asPlist(), shape->asPlist()) << kind;
    }
}

TEST_F(OutlineTest, ShapesReadBackOutlineAsMadeWhateverAsksFirst)
{
    // A shape being read may leave its outline for first use: whatever asks first (drawing, a hit test,
    // the bounds, a turn), and whether the read itself asks (a hidden pointer's dirty rect) or changes the
    // outline's ratio, it gets the outline of the shape as made.
    std::vector<const char*> kinds(std::begin(allOutlineKinds), std::end(allOutlineKinds));
    for (const char* more : {"Rectangle", "Text", "Pointer", "Line", "Bezier"})
        kinds.push_back(more);
    struct Question {
        const char* name;
        std::function<std::string(Shape&)> ask;
    };
    const auto text = [](const pf::Path& path) {
        std::string all;
        for (const std::string& element : elementTexts(path))
            all += element + " ";
        return all;
    };
    const auto rect = [](const pf::Rect& r) {
        return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " "
             + std::to_string(r.height());
    };
    // The answer first, then the outline (operands of + are not evaluated in order).
    const auto then = [&](std::string first, Shape& s) { return first + " / " + text(s.path()); };
    const Question questions[] = {
        {"path", [&](Shape& s) { return text(s.path()); }},
        {"bounds", [&](Shape& s) { return then(rect(s.boundingRect()), s); }},
        {"hit", [&](Shape& s) { return then(std::to_string(s.containsPoint(s.center())), s); }},
        {"quartz", [&](Shape& s) { return then(text(s.quartzPath().value_or(pf::Path())), s); }},
        {"fill", [&](Shape& s) { return then(text(s.fillPath().value_or(pf::Path())), s); }},
        {"dirty", [&](Shape& s) { return then(rect(s.dirtyRect()), s); }},
        {"turn",
         [&](Shape& s) {
             s.setRotationAngle(30);
             return then(rect(s.boundingRect()), s);
         }},
    };
    enum Variant { Plain, Hidden, RatioChanged };
    for (const char* kind : kinds)
        for (const Variant variant : {Plain, Hidden, RatioChanged})
            for (const Question& question : questions) {
                const auto made = make(kind, pf::Rect(10, 20, 120, 80));
                ASSERT_TRUE(made) << kind;
                made->setAttributedText(nullptr);
                // New shapes start from the kind's ratios, which the read then replaces.
                if (variant == RatioChanged) {
                    made->setAdjustmentRatioX(0.35);
                    made->setAdjustmentRatioY(0.3);
                }
                made->setHidden(variant == Hidden);
                const auto back = Shape::fromPlist(made->asPlist());
                ASSERT_TRUE(back) << kind;
                EXPECT_EQ(question.ask(*back), question.ask(*made))
                    << kind << ", variant " << int(variant) << ", asked first: " << question.name;
            }
}

TEST_F(OutlineTest, ACopysOutlineIsTheOneItsOwnValuesMake)
{
    // A copy takes its source's outline where its kind allows: it must be the outline the copy itself
    // makes from its values, every one of them (a callout without a stroke narrows its tail's base), and
    // a copy of a read shape whose outline still waits makes its own.
    std::vector<const char*> kinds(std::begin(allOutlineKinds), std::end(allOutlineKinds));
    for (const char* more : {"Rectangle", "Text", "Callout", "TitleBox", "Redact", "Loupe", "Pointer", "Line"})
        kinds.push_back(more);
    for (const char* kind : kinds)
        for (const bool read : {false, true}) {
            auto made = make(kind, pf::Rect(10, 20, 120, 80));
            ASSERT_TRUE(made) << kind;
            made->setAdjustmentRatioX(0.35);
            made->setAdjustmentRatioY(0.3);
            made->setStrokeLineWidth(0);
            made->setRotationAngle(30);
            const auto source = read ? Shape::fromPlist(made->asPlist()) : made;
            ASSERT_TRUE(source) << kind;
            const auto copy = source->copy();
            EXPECT_TRUE(copy->path().sameElements(source->path())) << kind << (read ? ", read" : "");
            // Made afresh by the copy: moved away and back (a callout's tip goes with it).
            const pf::Rect frame = copy->frame();
            copy->setFrame(frame.offsetBy(7, 5));
            copy->setFrame(frame);
            EXPECT_TRUE(copy->path().sameElements(source->path())) << kind << (read ? ", read" : "");
        }
}

// A copy takes the rect its source paints, worked out at the page's zoom, where the source's is up to date:
// for a duplicate on the page, and for a paste moved first and then placed. It must be the rect the copy
// works out itself (selected, so with its halo): text, shadows, a turned outline and mitred joins among the
// kinds.
TEST_F(OutlineTest, ACopysPaintedRectIsTheOneItWorksOutItself)
{
    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(1600);
    metrics->setHeight(1200);
    const auto page = Composition::make(metrics);
    page->setGridEnabled(false);
    page->setOverrideZoomScale(0.37);
    std::vector<const char*> kinds(std::begin(allOutlineKinds), std::end(allOutlineKinds));
    for (const char* more : {"Rectangle", "Text", "Callout", "TitleBox", "Line"})
        kinds.push_back(more);
    for (const char* kind : kinds)
        for (const bool moved : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (moved ? ", moved" : ""));
            const auto source = make(kind, pf::Rect(410.5, 220, 120, 80));
            ASSERT_TRUE(source);
            source->setRotationAngle(30);
            source->setStrokeLineWidth(6);
            source->setStrokeLineJoin(0);
            source->setFillShadowHidden(false);
            source->setFillShadowBlur(5);
            pf::TextAttributes a;
            a.font = pf::Font(QStringLiteral("Helvetica"), 18);
            source->setAttributedText(pf::AttributedString(QStringLiteral("A label\nwider than it"), a));
            page->addShape(source);
            source->setSelected(true);
            const pf::Rect painted = source->paintedRect();
            const auto copy = source->copy();
            if (moved)
                copy->setFrame(copy->frame().offsetBy(1000.25, -140));
            page->addShape(copy);
            copy->setSelected(true);
            const pf::Rect taken = copy->paintedRect();
            copy->setNeedsDisplay(); // worked out afresh
            const pf::Rect worked = copy->paintedRect();
            if (!moved) {
                EXPECT_EQ(taken, painted);
                EXPECT_EQ(taken, worked);
                continue;
            }
            // Carried with the move, as any move carries it: within the pixel its slack allows for.
            const double pixel = 1 / 0.37;
            EXPECT_TRUE(QVRectOutset(taken, pixel, pixel).contains(worked) && QVRectOutset(worked, pixel, pixel).contains(taken))
                << pf::toString(taken).toStdString() << " taken, " << pf::toString(worked).toStdString() << " worked out";
        }
}

TEST_F(OutlineTest, NewShapesTakeTheClassRatiosNeverTheUsersLast)
{
    for (const RatioKind& kind : ratioKinds) {
        const QString name = QString::fromLatin1(kind.name);
        auto& store = pf::UserDefaultsStore::standard();
        // A user who last dragged the handle to 0.9 (written at the user level, as a setter writes it).
        store.setObjectForKey(0.9, QStringLiteral("User-Shape-adjustmentRatioX"));
        store.setObjectForKey(0.9, QStringLiteral("User-Shape-adjustmentRatioY"));
        store.setObjectForKey(0.15, name + QStringLiteral("-adjustmentRatioX"));
        store.setObjectForKey(0.25, name + QStringLiteral("-adjustmentRatioY"));
        auto shape = make(kind.name, pf::Rect(0, 0, 100, 100));
        EXPECT_EQ(shape->adjustmentRatioX(), kind.x ? 0.15 : 0.0) << kind.name;
        EXPECT_EQ(shape->adjustmentRatioY(), kind.y ? 0.25 : 0.0) << kind.name;
        // Taking them wrote nothing back.
        EXPECT_EQ(store.doubleForKey(QStringLiteral("User-Shape-adjustmentRatioX")), 0.9);

        // The library entry carries the same values, so previews show them.
        const pf::Value entry = shape->shapeClass().plist();
        EXPECT_EQ(entry.contains("adjustmentRatioX"), kind.x) << kind.name;
        EXPECT_EQ(entry.contains("adjustmentRatioY"), kind.y) << kind.name;
        if (kind.x) {
            EXPECT_EQ(entry.doubleForKey("adjustmentRatioX"), 0.15);
        }

        // Without a class value, the built-in one of the defaults resource.
        store.removeObjectForKey(name + QStringLiteral("-adjustmentRatioX"));
        store.removeObjectForKey(name + QStringLiteral("-adjustmentRatioY"));
        auto plain = make(kind.name, pf::Rect(0, 0, 100, 100));
        if (kind.x) {
            EXPECT_EQ(plain->adjustmentRatioX(), shape->shapeClass().stickyDoubleForKey(QStringLiteral("adjustmentRatioX")));
        }
    }
}

TEST_F(OutlineTest, BuiltInRatiosShapeEveryRatioKindVisibly)
{
    for (const RatioKind& kind : ratioKinds) {
        auto shape = make(kind.name, pf::Rect(0, 0, 100, 100));
        if (kind.x) {
            EXPECT_GT(shape->adjustmentRatioX(), 0) << kind.name;
        }
        if (kind.y) {
            EXPECT_GT(shape->adjustmentRatioY(), 0) << kind.name;
        }
        EXPECT_LE(shape->adjustmentRatioX(), 1) << kind.name;
        EXPECT_LE(shape->adjustmentRatioY(), 1) << kind.name;
    }
}

TEST_F(OutlineTest, KindsNameTheirOwnManipulatorAndFamily)
{
    const std::pair<const char*, const char*> manipulators[] = {
        {"RoundRectangle", "RoundRectManipulator"}, {"Home", "DiamondManipulator"},
        {"DoubleInput", "InputManipulator"},        {"Star", "StarManipulator"},
        {"Cylinder", "CylinderManipulator"},        {"Note", "ArrowManipulator"},
        {"Folder", "FolderManipulator"},            {"Box", "BoxManipulator"},
        {"Pie", "PieManipulator"},                  {"Bracket", "GroupManipulator"},
        {"Ellipse", "Manipulator"},                 {"Cloud", "Manipulator"}};
    for (const auto& [kind, manipulator] : manipulators)
        EXPECT_EQ(make(kind, pf::Rect(0, 0, 10, 10))->shapeClass().manipulatorClassName(), QString::fromLatin1(manipulator))
            << kind;
    // People and brackets keep a style of their own; the rest share the shapes' one.
    EXPECT_EQ(make("Man", pf::Rect(0, 0, 10, 10))->shapeClass().stickyPhylumName(), QStringLiteral("Man"));
    EXPECT_EQ(make("Bracket", pf::Rect(0, 0, 10, 10))->shapeClass().stickyPhylumName(), QStringLiteral("Bracket"));
    EXPECT_EQ(make("Cloud", pf::Rect(0, 0, 10, 10))->shapeClass().stickyPhylumName(), QStringLiteral("Shape"));
    EXPECT_EQ(pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Man"))->newShape()->frame(),
              pf::Rect(0, 0, 40, 100));
}
