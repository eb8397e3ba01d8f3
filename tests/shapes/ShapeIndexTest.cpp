// The page's shape index answers every query as a pass over the whole page would, through zoom changes
// both ways, edits of shapes (inside groups too), selection halos and list edits, on a page of every
// kind of rect the index keeps: outlines with mitred strokes and shadows, text with its shadow, callouts,
// groups turned and not.
#include "PictureKindsTestSupport.h"

#include "geometry/QVRect.h"
#include "model/Composition.h"
#include "model/Group.h"
#include "model/ShapeIndex.h"
#include "shapes/Callout.h"
#include "shapes/SimpleOutlines.h"
#include "shapes/StarPolygonCylinder.h"
#include "shapes/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <numeric>

namespace {

using Indexes = std::vector<std::uint32_t>;

// Fixture for comparing the page's ShapeIndex against brute-force loops over page->children(). It
// builds one 1600 by 1200 page of 240 shapes from a seeded generator, so every run and every test
// starts from the same page.
class ShapeIndexTest : public OutlineTest {
protected:
    void SetUp() override
    {
        OutlineTest::SetUp();
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(1600);
        metrics->setHeight(1200);
        page = Composition::make(metrics);
        // Gridless, so each frame from make() stands as drawn.
        page->setGridEnabled(false);
        for (int i = 0; i < 240; ++i)
            page->addShape(make(i));
    }

    // Advances a 64-bit linear congruential state, which wraps modulo 2^64 as unsigned arithmetic
    // does. It keeps the top 53 bits and divides by 2^53, which gives a fraction in [0, 1) that is
    // then scaled into [from, to). make() and the probes draw from this one stream, so an extra
    // call anywhere shifts every later shape and probe.
    double random(double from, double to)
    {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return from + (to - from) * double(seed >> 11) / double(1ULL << 53);
    }

    // Shape i of the mix, somewhere on the page (a few beyond its edges).
    std::shared_ptr<Shape> make(int i)
    {
        // The origin may start 60 points before the page's left or top edge, and widths run 4 to
        // 90, so the queries also meet shapes that straddle an edge.
        const pf::Rect frame(random(-60, 1600), random(-60, 1200), random(4, 90), random(4, 70));
        std::shared_ptr<Shape> shape;
        // i % 6 cycles rectangle, star, text, callout, ellipse, group, so each kind appears 40
        // times among the 240 shapes.
        switch (i % 6) {
        case 0: shape = Shape::make<Rectangle>(frame); break;
        case 1: shape = Shape::make<Star>(frame); break;
        case 2: {
            auto text = Shape::make<Text>(frame);
            pf::TextAttributes a;
            a.font = pf::Font(QStringLiteral("Helvetica"), 14);
            text->setAttributedText(pf::AttributedString(QStringLiteral("Index\nme"), a));
            // Only texts with i % 4 == 0 show their shadow. For example, i = 8 shows it and i = 2
            // does not.
            text->setTextShadowHidden(i % 4 != 0);
            text->setTextShadowOffsetX(4);
            text->setTextShadowBlur(3);
            shape = text;
            break;
        }
        case 3: shape = Shape::make<Callout>(frame); break;
        case 4: shape = Shape::make<Ellipse>(frame); break;
        default: {
            // The star is set right by the frame's width plus 30 and down 20, so the group's
            // bounds are wider than either child. With i % 6 == 5, the test i % 4 == 1 turns i =
            // 5, 17, 29 and so on, which is every other group.
            auto group = Group::groupWithShapes({Shape::make<Rectangle>(frame),
                                                 Shape::make<Star>(frame.offsetBy(frame.width() + 30, 20))});
            if (i % 4 == 1)
                group->setRotationAngle(90);
            shape = group;
            break;
        }
        }
        shape->setStrokeType(0);
        // About one shape in five gets a 9-point stroke, so mitred joins and wide strokes push
        // paint bounds well past the frames. For example, i = 70 is an ellipse with join 1, a
        // shown fill shadow (70 % 10 == 0) and a 30-degree turn (70 % 7 == 0).
        shape->setStrokeLineWidth(random(0, 1) < 0.2 ? 9 : 1);
        shape->setStrokeLineJoin(i % 3 == 0 ? 0 : 1);
        shape->setFillShadowHidden(i % 10 != 0);
        shape->setFillShadowBlur(6);
        shape->setFillShadowOffsetX(5);
        if (i % 7 == 0)
            shape->setRotationAngle(30);
        return shape;
    }

    // Every query against a pass over the page, at probes spread over it and past its edges.
    void expectAnswersAsAPassWould(const char* when)
    {
        SCOPED_TRACE(when);
        const auto& kids = page->children();
        ShapeIndex& index = page->shapeIndex();
        Indexes found;
        for (int probe = 0; probe < 60; ++probe) {
            // The area can start left of or above the page and can be nearly zero wide or high.
            const pf::Rect area(random(-100, 1600), random(-100, 1200), random(0, 300), random(0, 200));
            Indexes painted, painting;
            for (std::uint32_t i = 0; i < kids.size(); ++i) {
                if (kids[i]->paintedRect().intersects(area))
                    painted.push_back(i);
                if (kids[i]->paintBounds().intersects(area))
                    painting.push_back(i);
            }
            index.shapesMeetingRect(area, found);
            EXPECT_EQ(found, painted) << pf::toString(area).toStdString();
            index.shapesPaintingInto(area, found);
            EXPECT_EQ(found, painting) << pf::toString(area).toStdString();

            const pf::Point point(area.minX(), area.minY());
            Indexes hit;
            for (std::uint32_t i = 0; i < kids.size(); ++i) {
                // Both rects are standardized before they are combined, and the point test
                // includes all four edges.
                const pf::Rect r = QVCombineRects(kids[i]->paintedRect().standardized(), kids[i]->dirtyRect().standardized());
                if (point.x >= r.minX() && point.x <= r.maxX() && point.y >= r.minY() && point.y <= r.maxY())
                    hit.push_back(i);
            }
            index.shapesAtPoint(point, found);
            EXPECT_EQ(found, hit) << point.x << " " << point.y;

            // A snap search answers the shapes with a line within reach, snapable now or not.
            const double reach = random(0.1, 6);
            // This picks a shape spread over the list. For example, probe 4 on 240 shapes gives
            // shape 28.
            const pf::Rect someSnap = kids[std::size_t(probe) * 7 % kids.size()]->snapRect().standardized();
            for (const bool vertical : {true, false}) {
                // Half the probes on a shape's own line, found with its neighbours along it.
                const double line = probe % 2 ? (vertical ? point.x : point.y) : vertical ? someSnap.maxX() : someSnap.midY();
                index.shapesSnappingNear(line, vertical, reach, found);
                Indexes near;
                for (std::uint32_t i = 0; i < kids.size(); ++i)
                    if (hasLineNear(*kids[i], line, vertical, reach))
                        near.push_back(i);
                EXPECT_EQ(found, near) << (vertical ? "x " : "y ") << line;
            }
        }
    }

    // A group is found only through its children, at any depth; its own snapRect is never looked
    // at. A leaf counts if its min, max or mid on that axis lies within reach, with the bound
    // included.
    static bool hasLineNear(const Shape& shape, double line, bool vertical, double reach)
    {
        if (shape.isGroup()) {
            for (const auto& child : static_cast<const Group&>(shape).children())
                if (hasLineNear(*child, line, vertical, reach))
                    return true;
            return false;
        }
        const pf::Rect r = shape.snapRect().standardized();
        const std::array<double, 3> lines = vertical ? std::array{r.minX(), r.maxX(), r.midX()}
                                                     : std::array{r.minY(), r.maxY(), r.midY()};
        return std::any_of(lines.begin(), lines.end(), [&](double l) { return std::fabs(l - line) <= reach; });
    }

    std::shared_ptr<Composition> page;
    std::uint64_t seed = 7;
};

// The first queries at 25 % build the index. The zooms and edits that follow must all be answered
// by updating it, so the rebuild count taken here must still hold at the end.
TEST_F(ShapeIndexTest, AnswersAsAPassOverThePageThroughZoomsAndEdits)
{
    page->setOverrideZoomScale(0.25);
    expectAnswersAsAPassWould("first indexed at 25 %");
    const std::size_t rebuilds = page->shapeIndex().rebuilds();

    // Towards larger zooms the rects kept are looked at again only where a query meets them.
    for (const double scale : {1.0, 4.0, 12.0}) {
        page->setOverrideZoomScale(scale);
        expectAnswersAsAPassWould("zoomed in");
    }
    // Edits of shapes and of shapes inside groups, at the zoom and after zooming out.
    const auto& kids = page->children();
    // Steps of 9 with up to i + 5 stay in range: the last pass is i = 234, which touches kids up
    // to 239.
    for (std::size_t i = 0; i < kids.size(); i += 9) {
        kids[i]->setFrame(kids[i]->frame().offsetBy(random(-200, 200), random(-200, 200)));
        kids[i + 1]->setStrokeLineWidth(14);
        kids[i + 2]->setFillShadowHidden(!kids[i + 2]->fillShadowHidden());
        kids[i + 3]->setSelected(true);
        // kids[i + 5] is a group only when i is a multiple of 18, such as kids 5, 23 and 41, so
        // the branch is needed.
        if (kids[i + 5]->isGroup())
            static_cast<Group&>(*kids[i + 5]).children().front()->setFrame(pf::Rect(900, 40, 300, 10));
    }
    expectAnswersAsAPassWould("edited at 1200 %");
    for (const double scale : {0.5, 2.0, 0.1}) {
        page->setOverrideZoomScale(scale);
        expectAnswersAsAPassWould("zoomed out, then in");
    }
    EXPECT_EQ(page->shapeIndex().rebuilds(), rebuilds) << "no zoom indexes the page afresh";
}

// Each list edit says whether the index must be patched, leaving rebuilds unchanged, or indexed
// afresh. The page count runs 240, 241, 242, 243, 242, 242, 245, 490, 245, 445, 245, 445, 445,
// 100, 350, 10.
TEST_F(ShapeIndexTest, AListWhoseShapesKeepTheirOrderIsPatched)
{
    page->setOverrideZoomScale(1.5);
    expectAnswersAsAPassWould("first indexed");
    ShapeIndex& index = page->shapeIndex();
    const std::size_t rebuilds = index.rebuilds();
    // `many` shapes, the i-th at index at(i, the page's count before).
    const auto addMany = [&](std::size_t many, const std::function<std::size_t(std::size_t, std::size_t)>& at) {
        Composition::Children added;
        std::vector<std::size_t> indexes;
        const std::size_t before = page->children().size();
        for (std::size_t i = 0; i < many; ++i) {
            added.push_back(make(int(i)));
            indexes.push_back(at(i, before));
        }
        page->insertShapesAtIndexes(added, indexes);
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
        bool patched;
    };
    const Case cases[] = {
        {"one on top", [&] { page->addShape(make(1)); }, true},
        {"one in the middle", [&] { page->insertShapeAtIndex(make(2), 100); }, true},
        {"one at the bottom", [&] { page->insertShapeAtIndex(make(3), 0); }, true},
        {"one removed", [&] { page->removeShape(page->children()[57]); }, true},
        {"one raised", [&] { page->moveShapeAtIndexToIndex(3, 9); }, true},
        {"a few added", [&] {
             Composition::Children added{make(0), make(4), make(5)};
             page->insertShapesAtIndexes(added, {20, 21, 22});
         }, true},
        // Shapes kept in their order keep their entries, however many places the list changed in.
        {"a copy above each (a duplicate)",
         [&] { addMany(page->children().size(), [](std::size_t i, std::size_t) { return 2 * i + 1; }); }, true},
        {"every other removed (its undo)", [&] {
             Composition::Children copies;
             for (std::size_t i = 1; i < page->children().size(); i += 2)
                 copies.push_back(page->children()[i]);
             page->removeShapes(copies);
         }, true},
        {"many added on top (a paste)", [&] { addMany(200, [](std::size_t i, std::size_t n) { return n + i; }); },
         true},
        {"as many removed from the top (its undo)", [&] {
             const Composition::Children all = page->children();
             page->removeShapes(Composition::Children(all.end() - 200, all.end()));
         }, true},
        {"many added at the bottom", [&] { addMany(200, [](std::size_t i, std::size_t) { return i; }); }, true},
        {"the order reversed", [&] {
             Composition::Children all = page->children();
             std::reverse(all.begin(), all.end());
             page->removeShapes(all);
             std::vector<std::size_t> indexes(all.size());
             std::iota(indexes.begin(), indexes.end(), 0);
             page->insertShapesAtIndexes(all, indexes);
         }, false},
        {"most removed from the bottom", [&] {
             const Composition::Children all = page->children();
             page->removeShapes(Composition::Children(all.begin(), all.end() - 100));
         }, true},
        // More new shapes than kept ones cost no more indexed afresh.
        {"more added at the bottom than kept", [&] { addMany(250, [](std::size_t i, std::size_t) { return i; }); },
         false},
        {"most removed from the top", [&] {
             const Composition::Children all = page->children();
             page->removeShapes(Composition::Children(all.begin() + 10, all.end()));
         }, true},
    };
    // The rebuild count is taken before the edit and read after the queries, so a rebuild done
    // lazily at query time still counts against `patched`.
    for (const Case& c : cases) {
        const std::size_t before = page->shapeIndex().rebuilds();
        c.edit();
        expectAnswersAsAPassWould(c.what);
        EXPECT_EQ(page->shapeIndex().rebuilds() == before, c.patched) << c.what;
    }
    // Across the cases, the index must have been patched at least once and indexed afresh at least
    // once.
    EXPECT_GT(page->shapeIndex().patches(), 0u);
    EXPECT_GT(page->shapeIndex().rebuilds(), rebuilds);
}

} // namespace
