// The Bezier shape: model, generated handles, handle numbering, frame mapping, rotation, stored form,
// conversions and editing.
#include "ConnectorTestSupport.h"

#include "geometry/BezierPathMeasure.h"
#include "geometry/FBPathBoolean.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/graphics/RecordingContext.h"
#include "shapes/Bezier.h"
#include "shapes/SimpleOutlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

// A page whose active handle is whatever the test stores in handle. Tests set it before beginDrag
// and put it back to -1 afterwards, so during a drag the page reports the handle that drag is on.
class BezierPage : public ConnectorPage {
public:
    std::int64_t activeHandle() const override { return handle; }
    int handle = -1;
};

// Tolerances follow the size of the data: 1e-9 of the largest coordinate, at least 1e-9.
void expectNear(const pf::Point& actual, const pf::Point& expected, double scale = 100)
{
    // With the default scale of 100 the tolerance is 1e-7. Scales below 1 still get 1e-9, so tiny
    // data is never held to a zero tolerance.
    const double tol = 1e-9 * std::max(scale, 1.0);
    EXPECT_NEAR(actual.x, expected.x, tol) << "x";
    EXPECT_NEAR(actual.y, expected.y, tol) << "y";
}

class BezierTest : public ConnectorTest {
protected:
    // The default 100 by 60 frame gives the four points the first test expects. The composition is
    // set first so that later edits record on bezierPage.undo. The undo stack is cleared after the
    // style setters, so a test's first undo step is its own edit.
    std::shared_ptr<Bezier> bezier(const pf::Rect& frame = pf::Rect(0, 0, 100, 60))
    {
        auto b = Shape::make<Bezier>(frame);
        b->setComposition(&bezierPage);
        b->setStrokeType(0);
        b->setStrokeLineWidth(1);
        b->setStrokeColor(pf::Color(0, 0, 0, 1));
        bezierPage.undo.removeAllActions();
        return b;
    }
    // An open chain through the points with straight pairs (each segment's controls on its ends).
    std::shared_ptr<Bezier> polyline(const Bezier::Points& points, bool closed = false)
    {
        // Built from a fresh shape and then given new points, so the frame it starts with is
        // overwritten by the model set below.
        auto b = bezier();
        Bezier::Pairs pairs;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Pair i leads into point i, and pair 0 wraps to the last point. For {(0,0), (100,0),
            // (100,100)} the pairs are {(100,100),(0,0)}, {(0,0),(100,0)} and {(100,0),(100,100)}.
            const pf::Point prev = i == 0 ? points.back() : points[i - 1];
            pairs.push_back({prev, points[i]});
        }
        b->setClosed(closed);
        // The flag vectors are sized to the point count before the model is set, so the flags
        // match the new points: none independent, all invisible.
        b->setModelControlPointsIndependent(Bezier::Flags(points.size(), false));
        b->setModelControlPointsInvisible(Bezier::Flags(points.size(), true));
        // Passing true with a full list of pairs keeps them as given, as later tests rely on.
        // Passing an empty list instead makes the shape generate its own.
        b->setModelPointsControlPointsRegen(points, pairs, true);
        bezierPage.undo.removeAllActions();
        return b;
    }
    // A member of the fixture, so each test starts with a fresh page and an empty undo stack.
    BezierPage bezierPage;
};

// The cubic segments of a path as (start, c1, c2, end), lines as cubics with controls on their ends.
using Segment = std::array<pf::Point, 4>;
// Returns a sorted list so two paths can be compared regardless of where each outline starts or in
// what order its subpaths come.
std::vector<Segment> segments(const pf::Path& path, bool reversed = false)
{
    std::vector<Segment> out;
    pf::Point current, start;
    for (const pf::PathElement& e : path.elements()) {
        Segment s{};
        switch (e.type) {
        case pf::PathElementType::MoveTo:
            // A move starts a subpath and draws nothing; start is remembered so a later Close can
            // draw back to it.
            current = start = e.points[0];
            continue;
        case pf::PathElementType::LineTo:
            s = {current, current, e.points[0], e.points[0]};
            break;
        case pf::PathElementType::CurveTo:
            s = {current, e.points[0], e.points[1], e.points[2]};
            break;
        case pf::PathElementType::QuadTo:
            // QuadTo elements are left out of the list and do not advance current.
            continue;
        case pf::PathElementType::Close:
            // A close at the point already reached adds no segment. An outline that ends on its
            // start with an explicit line and then closes thus compares equal to one closed by
            // Close alone.
            if (current == start)
                continue;
            s = {current, current, start, start};
            break;
        }
        // current is taken before any reversal, so the next segment still starts where this one
        // drew to.
        current = s[3];
        // Ends and controls are swapped, so a path traversed backwards yields the same sorted list
        // as the forward one when reversed is true.
        if (reversed)
            s = {s[3], s[2], s[1], s[0]};
        out.push_back(s);
    }
    // A lexicographic order on x then y of each of the four points; it is used only to make the
    // order fixed before comparing.
    const auto less = [](const Segment& a, const Segment& b) {
        for (int i = 0; i < 4; ++i) {
            if (a[i].x != b[i].x)
                return a[i].x < b[i].x;
            if (a[i].y != b[i].y)
                return a[i].y < b[i].y;
        }
        return false;
    };
    std::sort(out.begin(), out.end(), less);
    return out;
}

// r = half the first chord; the direction is whole degrees (21 for a chord slope of 21.8 degrees).
const double r = std::hypot(25.0, 30.0) / 2;
// The offset from an interior point to its outgoing control. The incoming control is the same
// vector subtracted, so both handles of a point lie on one line.
const pf::Point handle21(r * std::cos(21 * M_PI / 180), r * std::sin(21 * M_PI / 180));

} // namespace

TEST_F(BezierTest, FreshShapeHasFourPointsAndGeneratedPairs)
{
    // The fresh shape is the default 100 by 60 frame from the fixture.
    auto b = bezier();
    const Bezier::Points points{{0, 0}, {25, 30}, {75, 30}, {100, 60}};
    EXPECT_EQ(b->modelPoints(), points);
    // The two end points are invisible and the two interior points show their handles.
    EXPECT_EQ(b->modelControlPointsInvisible(), (Bezier::Flags{true, false, false, true}));
    EXPECT_EQ(b->modelControlPointsIndependent(), (Bezier::Flags{false, false, false, false}));
    EXPECT_EQ(b->frame(), pf::Rect(0, 0, 100, 60));
    const Bezier::Pairs& pairs = b->modelControlPoints();
    ASSERT_EQ(pairs.size(), 4u);
    // Pair 0 has both slots on point 0. The open outline starts with a move to point 0, so this
    // pair is not drawn.
    EXPECT_EQ(pairs[0], (BezierControlPair{pf::Point(0, 0), pf::Point(0, 0)}));
    EXPECT_EQ(pairs[1][0], pf::Point(0, 0));
    // Both interior points get the same length because each sits between a 39.05 chord and a 50
    // chord. Half the shorter one, 19.53, is under the cap of 25.
    expectNear(pairs[1][1], pf::Point(25, 30) - handle21);
    expectNear(pairs[2][0], pf::Point(25, 30) + handle21);
    expectNear(pairs[2][1], pf::Point(75, 30) - handle21);
    expectNear(pairs[3][0], pf::Point(75, 30) + handle21);
    EXPECT_EQ(pairs[3][1], pf::Point(100, 60));
    // The outline: a move and three curves through the pairs.
    const pf::Path& path = b->path();
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.element(0).type, pf::PathElementType::MoveTo);
    // Curve i takes its controls from pair i and ends at point i; element 0 is the move.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(path.element(i).type, pf::PathElementType::CurveTo);
        EXPECT_EQ(path.element(i).points[0], pairs[std::size_t(i)][0]);
        EXPECT_EQ(path.element(i).points[1], pairs[std::size_t(i)][1]);
        EXPECT_EQ(path.element(i).points[2], points[std::size_t(i)]);
    }
}

TEST_F(BezierTest, GeneratedHandlesNeverExceedTwentyFiveNorHalfAChord)
{
    // The chords here are 10, 190 and 300 long, chosen so that one interior point is limited by a
    // short chord and the other by the cap.
    auto b = polyline({{0, 0}, {10, 0}, {200, 0}, {200, 300}});
    // Empty pairs with true make the shape generate them, replacing the straight pairs polyline
    // set.
    b->setModelPointsControlPointsRegen({{0, 0}, {10, 0}, {200, 0}, {200, 300}}, {}, true);
    b->jiggleFrameHandle();
    const Bezier::Pairs& pairs = b->modelControlPoints();
    ASSERT_EQ(pairs.size(), 4u);
    const auto length = [](pf::Point a, pf::Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    // Point 1 sits between chords of 10 and 190, so its handles are half of 10, which is 5.
    EXPECT_NEAR(length(pairs[1][1], {10, 0}), 5, 1e-9);   // half of the 10-long chord
    EXPECT_NEAR(length(pairs[2][0], {10, 0}), 5, 1e-9);
    // Point 2 sits between chords of 190 and 300. Half the shorter one is 95, and the cap of 25
    // wins.
    EXPECT_NEAR(length(pairs[2][1], {200, 0}), 25, 1e-9); // capped
    EXPECT_NEAR(length(pairs[3][0], {200, 0}), 25, 1e-9);
}

TEST_F(BezierTest, HandleNumberingBothWays)
{
    auto b = bezier();
    // n = 4: points 9..12, control points 13..20.
    EXPECT_EQ(b->lastModelPointHandleIndex(), 12);
    EXPECT_EQ(b->firstControlPointHandleIndex(), 13);
    EXPECT_EQ(b->lastControlPointHandleIndex(), 20);
    struct Case {
        int handle;
        int userIndex;
        pf::Point point;
    };
    // Slot 0 of pair i counts as the point before i, and slot 1 as point i. Handle 13 (pair 0,
    // slot 0) therefore wraps to user index 3, and handle 16 (pair 1, slot 1) is 1.
    const Bezier::Pairs& p = b->modelControlPoints();
    for (const Case& c : {Case{13, 3, p[0][0]}, Case{14, 0, p[0][1]}, Case{15, 0, p[1][0]}, Case{16, 1, p[1][1]},
                          Case{19, 2, p[3][0]}, Case{20, 3, p[3][1]}}) {
        EXPECT_EQ(b->userIndexForHandleIndex(c.handle), c.userIndex) << c.handle;
        EXPECT_EQ(b->pointForHandleIndex(c.handle), c.point) << c.handle;
    }
    for (int i = 0; i < 4; ++i) {
        // Handle and model index convert both ways without loss for every point.
        EXPECT_EQ(Bezier::modelIndexForHandleIndex(Bezier::handleIndexForModelIndex(i)), i);
        EXPECT_EQ(b->pointForHandleIndex(9 + i), b->modelPointAtIndex(i));
        EXPECT_EQ(b->firstControlPointHandleIndexForModelIndex(i), 13 + 2 * i);
        EXPECT_EQ(b->secondControlPointHandleIndexForModelIndex(i), 14 + 2 * i);
    }
    // A frame corner handle reads the frame's corner. Here the bottom-right is (100, 60), which is
    // also point 3.
    EXPECT_EQ(b->pointForHandleIndex(QVRectCornerBotRit), pf::Point(100, 60));
}

TEST_F(BezierTest, MoveTranslatesResizeScalesAndDisabledMappingLeavesTheModel)
{
    auto b = bezier();
    b->setFrame(pf::Rect(10, 20, 100, 60));
    // Moving the frame to (10, 20) adds that offset to every point.
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{10, 20}, {35, 50}, {85, 50}, {110, 80}}));

    // A resize drag from the bottom-right handle scales from the drag's start.
    bezierPage.handle = QVRectCornerBotRit;
    // The page reports the bottom-right corner, so the frame changes during this drag are treated
    // as a resize.
    b->beginDrag();
    b->setFrame(pf::Rect(10, 20, 150, 90));
    b->setFrame(pf::Rect(10, 20, 200, 120));
    // The origin stays at (10, 20) and both sides double. Point (35, 50) is (25, 30) from the
    // origin; doubled that is (50, 60), giving (60, 80).
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{10, 20}, {60, 80}, {160, 80}, {210, 140}}));
    b->endDrag(pf::Event());
    bezierPage.handle = -1;
    EXPECT_EQ(b->frame(), pf::Rect(10, 20, 200, 120));
    // The drag's two frame changes are recorded as a single undo step, and undoing it restores
    // both model and frame.
    EXPECT_EQ(bezierPage.undo.undoActionName(), QStringLiteral("Adjust Path"));
    bezierPage.undo.undo();
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{10, 20}, {35, 50}, {85, 50}, {110, 80}}));
    EXPECT_EQ(b->frame(), pf::Rect(10, 20, 100, 60));

    // With translation disabled, a new frame leaves every model point where it was.
    b->setFrameTranslationEnabled(false);
    b->setFrame(pf::Rect(500, 500, 100, 60));
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{10, 20}, {35, 50}, {85, 50}, {110, 80}}));
}

TEST_F(BezierTest, DisplaySizeScalesTheModel)
{
    auto b = bezier();
    // Only the width changes, so x doubles and y stays: (25, 30) becomes (50, 30).
    b->setDisplayFrameWidth(200);
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{0, 0}, {50, 30}, {150, 30}, {200, 60}}));
    EXPECT_TRUE(b->frameTranslationEnabled());
    EXPECT_FALSE(b->frameScalingEnabled());
}

TEST_F(BezierTest, RotationTurnsTheModelAsOneUndoStep)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 60}});
    ASSERT_EQ(b->frame(), pf::Rect(0, 0, 100, 60));
    // The centre of the 100 by 60 frame is (50, 30). Point (0, 0) is (-50, -30) from it, which
    // turns to (30, -50), giving (80, -20).
    b->setRotationAngle(90);
    // About the centre (50, 30), clockwise on screen.
    expectNear(b->modelPointAtIndex(0), pf::Point(80, -20));
    expectNear(b->modelPointAtIndex(1), pf::Point(80, 80));
    expectNear(b->modelPointAtIndex(2), pf::Point(20, 80));
    // The frame is the unrotated frame of the turned outline: same size, same centre.
    EXPECT_EQ(b->frame(), pf::Rect(0, 0, 100, 60));
    // The turned points span x 20 to 80 and y -20 to 80, while frame() still reports the unrotated
    // rectangle.
    EXPECT_EQ(b->path().bounds(), pf::Rect(20, -20, 60, 100));
    EXPECT_EQ(bezierPage.undo.undoActionName(), QStringLiteral("Rotation"));
    bezierPage.undo.undo();
    EXPECT_EQ(b->rotationAngle(), 0);
    expectNear(b->modelPointAtIndex(0), pf::Point(0, 0));
    expectNear(b->modelPointAtIndex(2), pf::Point(100, 60));
    // After the single undo nothing is left to undo, so the rotation recorded exactly one step.
    EXPECT_FALSE(bezierPage.undo.canUndo());
}

TEST_F(BezierTest, RotatedResizeMapsInTheUnrotatedFrame)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 60}});
    b->setRotationAngle(90);
    bezierPage.handle = QVRectCornerMidRit;
    b->beginDrag();
    // The middle-right handle widens the unrotated frame from 100 to 200 and keeps the height.
    b->setFrame(pf::Rect(0, 0, 200, 60));
    // Unrotated, the chain becomes (0,0) (200,0) (200,60); turned about the new centre (100, 30).
    expectNear(b->modelPointAtIndex(0), pf::Point(130, -70));
    expectNear(b->modelPointAtIndex(1), pf::Point(130, 130));
    expectNear(b->modelPointAtIndex(2), pf::Point(70, 130));
    b->endDrag(pf::Event());
}

TEST_F(BezierTest, StoredFormRoundTrips)
{
    // A closed three-point chain, so the stored form must carry the closed flag as well as the
    // points.
    auto b = polyline({{0, 0}, {40, 10}, {60, 50}}, true);
    // Moving a control makes the pairs differ from the straight ones polyline set, so the round
    // trip has something to lose.
    b->setFirstControlPointAtIndex({5, 7}, 1);
    b->setModelControlPointsIndependent({true, false, true});
    b->setArrowTypeB(3);
    const pf::Value plist = b->asPlist();
    EXPECT_EQ(plist.arrayForKey("modelPoints").size(), 3u);
    auto read = std::dynamic_pointer_cast<Bezier>(Shape::fromPlist(plist));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->modelPoints(), b->modelPoints());
    EXPECT_EQ(read->modelControlPoints(), b->modelControlPoints());
    EXPECT_EQ(read->modelControlPointsIndependent(), b->modelControlPointsIndependent());
    EXPECT_EQ(read->modelControlPointsInvisible(), b->modelControlPointsInvisible());
    EXPECT_TRUE(read->closed());
    EXPECT_EQ(read->arrowTypeB(), 3u);
    // The copy read back must match as a shape and also write exactly the same stored form.
    EXPECT_TRUE(read->isEqualToShape(*b));
    EXPECT_EQ(read->asPlist(), plist);
}

TEST_F(BezierTest, ATurnedBezierStoredWithoutPointsReadsBackAsWritten)
{
    // Its frame and angle only: the points made for the frame must not be turned again on every read.
    pf::Value plist = bezier()->asPlist();
    // The angle is stored as an integer and the frame has fractional edges, so rounding on reading
    // would show up in the comparison below.
    plist.set("rotationAngle", std::int64_t(30));
    plist.set("frame", pf::toString(pf::Rect(10.5, 20.25, 120.75, 60.5)));
    // With these four keys gone the reader has only frame and angle, and it makes the points
    // itself.
    for (const char* key : {"modelPoints", "modelControlPoints", "modelControlPointsInvisible", "modelControlPointsIndependent"})
        plist.remove(key);
    auto first = Shape::fromPlist(plist);
    ASSERT_TRUE(first);
    const pf::Value written = first->asPlist();
    auto second = Shape::fromPlist(written);
    ASSERT_TRUE(second);
    // Reading what the first copy wrote must give back the same form, so points made once are not
    // turned a second time.
    EXPECT_EQ(second->asPlist(), written);
    EXPECT_EQ(second->frame(), first->frame());
    EXPECT_EQ(first->rotationAngle(), 30);
}

TEST_F(BezierTest, MalformedStoredArraysReadSafely)
{
    auto b = bezier();
    pf::Value plist = b->asPlist();
    // Two pairs for four points; flags too short and too long; a pair of one point.
    pf::Value::Array pairs{pf::Value(pf::Value::Array{pf::Value("{0, 0}"), pf::Value("{1, 1}")}),
                           pf::Value(pf::Value::Array{pf::Value("{2, 2}")})};
    plist.set("modelControlPoints", pf::Value(pairs));
    // One independence flag for four points.
    plist.set("modelControlPointsIndependent", pf::Value(pf::Value::Array{pf::Value(true)}));
    // Seven invisibility flags for four points.
    plist.set("modelControlPointsInvisible",
              pf::Value(pf::Value::Array(7, pf::Value(true))));
    auto read = std::dynamic_pointer_cast<Bezier>(Shape::fromPlist(plist));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->modelPoints(), b->modelPoints());
    // The pairs are generated as for a fresh shape; flags padded with NO or cut.
    EXPECT_EQ(read->modelControlPoints(), b->modelControlPoints());
    // The one stored true is kept and the missing three are filled with false.
    EXPECT_EQ(read->modelControlPointsIndependent(), (Bezier::Flags{true, false, false, false}));
    // The seven stored trues are cut to the first four.
    EXPECT_EQ(read->modelControlPointsInvisible(), (Bezier::Flags{true, true, true, true}));
    // The outline is still one move and three curves, as for the fresh shape.
    EXPECT_EQ(read->path().elementCount(), 4);
    // Every handle reads within the model.
    for (int h = 9; h <= read->lastControlPointHandleIndex(); ++h)
        (void)read->pointForHandleIndex(h);
}

TEST_F(BezierTest, ClosedBezierDrawsNoArrowHeads)
{
    auto b = polyline({{0, 0}, {40, 10}, {60, 50}}, true);
    b->setArrowTypeA(1);
    b->setArrowTypeB(1);
    pf::RecordingContext context;
    // Both arrow types are set, yet a closed curve records no drawing calls at all.
    b->drawArrowsInContext(context);
    EXPECT_TRUE(context.calls().empty());
}

// ---- conversions ----

TEST_F(BezierTest, RectangleBecomesFourStraightClosedPointsWithANewIdentifier)
{
    auto rect = make("Rectangle", pf::Rect(10, 20, 100, 50));
    auto b = Bezier::fromShape(rect);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->closed());
    EXPECT_NE(b->identifier(), rect->identifier());
    // The points start at the top-right corner and run clockwise. The outline's vertices begin at
    // (10, 20) because the path moves to the last point first.
    const Bezier::Points points{{110, 20}, {110, 70}, {10, 70}, {10, 20}};
    EXPECT_EQ(b->modelPoints(), points);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(b->modelControlPoints()[i], (BezierControlPair{points[(i + 3) % 4], points[i]})) << i;
    EXPECT_EQ(b->modelControlPointsInvisible(), Bezier::Flags(4, true));
    EXPECT_EQ(b->modelControlPointsIndependent(), Bezier::Flags(4, true));
    // The outline's vertices are the move to the last corner and then the four corners in model
    // order.
    EXPECT_EQ(vertices(b->path()), (std::vector<pf::Point>{{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}}));
    EXPECT_EQ(b->path().element(b->path().elementCount() - 1).type, pf::PathElementType::Close);
    EXPECT_EQ(b->frame(), pf::Rect(10, 20, 100, 50));
    // A Bezier converts to itself.
    EXPECT_EQ(Bezier::fromShape(b), b);
}

TEST_F(BezierTest, ConnectorStaysOpen)
{
    auto line = connector(pf::Rect(0, 0, 80, 40));
    auto b = Bezier::fromShape(line);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->closed());
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{0, 0}, {80, 40}}));
    EXPECT_EQ(b->modelControlPointsInvisible(), (Bezier::Flags{true, true}));
}

TEST_F(BezierTest, ABlockArrowConvertsClosedWithEveryBarb)
{
    // A zero-height frame. The block arrow's outline is checked to end with a Close before
    // converting.
    auto arrow = connector<Pointer>(pf::Rect(10, 20, 200, 0));
    const pf::Path outline = arrow->path();
    ASSERT_EQ(outline.element(outline.elementCount() - 1).type, pf::PathElementType::Close);
    auto b = Bezier::fromShape(arrow);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->closed());
    // The sorted segments compare every barb whatever point the converted outline starts from.
    EXPECT_EQ(segments(b->path()), segments(outline));
    EXPECT_EQ(b->path().bounds(), outline.bounds());
}

TEST_F(BezierTest, DifferenceWithAHoleKeepsItsHole)
{
    // A 100 by 100 square with a 40 by 40 square hole spanning 30 to 70 on both axes.
    const pf::Path ring = CGPath_FBCreateDifference(pf::Path::rect(pf::Rect(0, 0, 100, 100)),
                                                    pf::Path::rect(pf::Rect(30, 30, 40, 40)));
    // The stored form of a fresh shape supplies the rest of the new shape's properties. True asks
    // for a closed result.
    auto b = Bezier::fromBezierPath(ring, bezier()->asPlist(), true);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->path().containsPoint({10, 10}));
    EXPECT_TRUE(b->path().containsPoint({90, 50}));
    EXPECT_FALSE(b->path().containsPoint({50, 50}));
    // (35, 65) lies inside the hole near its corner, so the hole is kept as it is, not just near
    // its centre.
    EXPECT_FALSE(b->path().containsPoint({35, 65}));
    EXPECT_EQ(b->frame(), pf::Rect(0, 0, 100, 100));
}

TEST_F(BezierTest, OpenConversionDropsAClosedPointAndMarksFlatEndsInvisible)
{
    pf::Path path;
    path.moveTo({0, 0});
    // The first curve's outgoing control is on (0, 0), while the curve into (10, 0) and the next
    // one out of it have off-point controls.
    path.curveTo({0, 0}, {5, 5}, {10, 0});
    path.curveTo({15, -5}, {20, 0}, {20, 0});
    path.lineTo({30, 0});
    path.close();
    // False asks for an open result, so the trailing Close adds no closing segment.
    auto b = Bezier::fromBezierPath(path, bezier()->asPlist(), false);
    ASSERT_TRUE(b);
    // The close removes the point added last, (30, 0).
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{0, 0}, {10, 0}, {20, 0}}));
    // Point 0's outgoing handle lies on it; point 1 has handles; the last point is always invisible.
    EXPECT_EQ(b->modelControlPointsInvisible(), (Bezier::Flags{true, false, true}));
    EXPECT_EQ(b->modelControlPointsIndependent(), (Bezier::Flags{false, false, false}));
}

// ---- editing ----

TEST_F(BezierTest, DraggingAControlPointMirrorsItsPeerUnlessIndependentOrAnOpenEnd)
{
    struct Case {
        const char* name;
        bool closed;
        bool independent;
        // With three points the points are handles 9 to 11, and pair i has handles 12 + 2i (slot
        // 0) and 13 + 2i (slot 1).
        int handle;     // for three points: controls are 12..17
        int peerPair, peerSlot;
        bool mirrored;
    };
    // Handle 17 is slot 1 of the last pair. Its peer is slot 0 of pair 0, which is mirrored only
    // when the path closes round.
    const Case cases[] = {
        {"open, slot 1 of the last pair", false, false, 17, 0, 0, false},
        {"closed, slot 1 of the last pair", true, false, 17, 0, 0, true},
        {"slot 1 of a middle pair", false, false, 15, 2, 0, true},
        {"slot 0 of a middle pair", false, false, 16, 1, 1, true},
        {"independent junction", false, true, 15, 2, 0, false},
    };
    for (const Case& c : cases) {
        auto b = polyline({{0, 0}, {100, 0}, {100, 100}}, c.closed);
        if (c.independent) {
            // The flag changes even though false is expected back when it is set through a
            // control's handle.
            EXPECT_FALSE(b->setIndependentAtHandleIndex(true, c.handle));
        }
        const pf::Point before = b->modelControlPoints()[std::size_t(c.peerPair)][std::size_t(c.peerSlot)];
        const int k = c.handle - 12;
        // Slot 1 of pair k/2 meets point k/2, and slot 0 meets the point before it, wrapping to
        // point 2. Handle 16 gives k = 4, slot 0 of pair 2, meeting point 1.
        const int meeting = k % 2 == 1 ? k / 2 : (k / 2 == 0 ? 2 : k / 2 - 1);
        const pf::Point at = b->modelPointAtIndex(meeting);
        // The control is dragged to (7, -3) from the point it meets, so a mirrored peer must land
        // at (-7, 3) from that point.
        b->setPointAtHandleIndex(at + pf::Point(7, -3), c.handle);
        EXPECT_EQ(b->pointForHandleIndex(c.handle), at + pf::Point(7, -3)) << c.name;
        const pf::Point peer = b->modelControlPoints()[std::size_t(c.peerPair)][std::size_t(c.peerSlot)];
        // An unmirrored peer keeps the position it had before the drag.
        EXPECT_EQ(peer, c.mirrored ? at - pf::Point(7, -3) : before) << c.name;
    }
}

TEST_F(BezierTest, MovingAPointCarriesItsTwoControlPoints)
{
    for (bool closed : {false, true}) {
        auto b = polyline({{0, 0}, {100, 0}, {100, 100}}, closed);
        // Every control is distinct, so each moved one can be told apart from the rest.
        b->setModelPointsControlPointsRegen(b->modelPoints(),
                                            {{{{1, 1}, {2, 2}}}, {{{3, 3}, {4, 4}}}, {{{5, 5}, {6, 6}}}}, true);
        // Point 2 moves from (100, 100) by (10, 20). The two controls that meet it, (6, 6) and (1,
        // 1), move by the same amount in both the open and the closed case.
        b->setModelPointAtIndex({110, 120}, 2);
        // The last point's own slot 1 and the wrap-around slot 0 of pair 0.
        EXPECT_EQ(b->modelControlPoints(),
                  (Bezier::Pairs{{{{11, 21}, {2, 2}}}, {{{3, 3}, {4, 4}}}, {{{5, 5}, {16, 26}}}}))
            << closed;
        // Handle 10 is point 1, moving from (100, 0) to (10, 10), an offset of (-90, 10).
        b->setPointAtHandleIndex({10, 10}, 10); // point 1 by its handle
        // (4, 4) plus (-90, 10) gives (-86, 14), and (5, 5) gives (-85, 15) below.
        EXPECT_EQ(b->modelControlPoints()[1][1], pf::Point(-86, 14));
        EXPECT_EQ(b->modelControlPoints()[2][0], pf::Point(-85, 15));
    }
}

TEST_F(BezierTest, IndependenceOfAPointAndItsControlsIsOneFlag)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}});
    // Point 1 (handle 10), its slot 1 (handle 15) and the next pair's slot 0 (handle 16) share flag 2.
    EXPECT_TRUE(b->setIndependentAtHandleIndex(true, 10));
    EXPECT_EQ(b->modelControlPointsIndependent(), (Bezier::Flags{false, false, true}));
    // Clearing the flag through the control handle 16 changes flag 2 as well, though false is
    // returned.
    EXPECT_FALSE(b->setIndependentAtHandleIndex(false, 16));
    EXPECT_FALSE(b->modelControlPointsIndependent()[2]);
    // The last point's flag is flag 0.
    EXPECT_TRUE(b->setIndependentAtHandleIndex(true, 11));
    // Handle 17, slot 1 of the last pair, addresses the same flag 0, which is already set.
    EXPECT_FALSE(b->setIndependentAtHandleIndex(true, 17));
    EXPECT_EQ(b->modelControlPointsIndependent(), (Bezier::Flags{true, false, false}));
}

TEST_F(BezierTest, InsertingOnAClosedPathsSecondElementGoesBeforePointZero)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}}, true);
    // Element 1 runs from the last point (100, 100) to point 0.
    b->insertPoint({50, 51});
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{50, 51}, {0, 0}, {100, 0}, {100, 100}}));
    // Both new pairs are straight: one from the last point into the new point, and one from the
    // new point on to the old point 0.
    EXPECT_EQ(b->modelControlPoints()[0], (BezierControlPair{pf::Point(100, 100), pf::Point(50, 51)}));
    EXPECT_EQ(b->modelControlPoints()[1], (BezierControlPair{pf::Point(50, 51), pf::Point(0, 0)}));
    EXPECT_EQ(b->modelControlPointsInvisible()[0], true);
    EXPECT_EQ(bezierPage.undo.undoActionName(), QStringLiteral("Adjust Path"));
    bezierPage.undo.undo();
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_EQ(b->modelControlPointsInvisible().size(), 3u);
    EXPECT_FALSE(bezierPage.undo.canUndo());
    // A miss changes nothing and opens no group.
    b->insertPoint({500, 500});
    EXPECT_FALSE(bezierPage.undo.canUndo());
}

TEST_F(BezierTest, RemovingAPointKeepsTheOuterControlsAndTheOnlyPointComesBack)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    // Curved pairs are set so the test can tell which controls survive the removal.
    b->setModelPointsControlPointsRegen(b->modelPoints(),
                                        {{{{0, 0}, {0, 0}}}, {{{10, 0}, {90, 0}}}, {{{100, 10}, {100, 90}}},
                                         {{{90, 100}, {10, 100}}}},
                                        true);
    b->removePointAtIndex(1);
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{0, 0}, {100, 100}, {0, 100}}));
    // The new segment into (100, 100) keeps the old outgoing control (10, 0) of point 0 and the
    // old incoming control (100, 90) of point 2.
    EXPECT_EQ(b->modelControlPoints()[1], (BezierControlPair{pf::Point(10, 0), pf::Point(100, 90)}));
    EXPECT_EQ(b->modelControlPointsInvisible().size(), 3u);

    auto single = polyline({{5, 5}});
    // Removing the only point leaves an empty model, and the removal can still be undone.
    single->removeLastPoint();
    EXPECT_TRUE(single->modelPoints().empty());
    ASSERT_TRUE(bezierPage.undo.canUndo());
    bezierPage.undo.undo();
    EXPECT_EQ(single->modelPoints(), (Bezier::Points{{5, 5}}));
    // Undo restores the single point together with its one flag.
    EXPECT_EQ(single->modelControlPointsInvisible(), (Bezier::Flags{true}));
}

TEST_F(BezierTest, SlicesAndSplitsAddUpToTheWhole)
{
    auto open = polyline({{0, 0}, {100, 0}, {100, 100}});
    // The open chain has legs of 100 and 100, a total of 200.
    const double whole = geom::length(open->path());
    // (100, 50) is halfway down the second leg, so the first piece is 100 + 50 long.
    auto pieces = open->sliceAtLocation({100, 50});
    ASSERT_EQ(pieces.size(), 2u);
    const double a = geom::length(pieces[0]->path()), b = geom::length(pieces[1]->path());
    EXPECT_NEAR(a + b, whole, 1e-3 * whole);
    EXPECT_NEAR(a, 150, 0.2);
    EXPECT_NE(pieces[0]->identifier(), open->identifier());

    // The three lengths add to 200, the whole length of the path.
    auto split = open->splitLengths({50, 100, 50});
    ASSERT_EQ(split.size(), 3u);
    double total = 0;
    for (const auto& piece : split)
        total += geom::length(piece->path());
    EXPECT_NEAR(total, whole, 1e-3 * whole);
    // An empty length list and a point off the path both return no pieces.
    EXPECT_TRUE(open->splitLengths({}).empty());
    EXPECT_TRUE(open->sliceAtLocation({500, 500}).empty());

    auto loop = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    // A closed square of perimeter 400 cut at one place gives a single open piece.
    auto cut = loop->sliceAtLocation({100, 50});
    ASSERT_EQ(cut.size(), 1u);
    auto piece = std::dynamic_pointer_cast<Bezier>(cut[0]);
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->closed());
    expectNear(piece->modelPoints().front(), pf::Point(100, 50));
    expectNear(piece->modelPoints().back(), pf::Point(100, 50));
    EXPECT_NEAR(geom::length(piece->path()), 400, 0.5);
    // Every corner once: no zero-length piece where the loop started.
    const Bezier::Points& points = piece->modelPoints();
    // The piece runs (100,50), (100,100), (0,100), (0,0), (100,0), (100,50): each of the four
    // corners once between the two cut ends.
    EXPECT_EQ(points.size(), 6u);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_GT(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y), 1.0) << i;
}

TEST_F(BezierTest, ADragIsOneAdjustPathStepAndAnUncommittedDragNone)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}});
    bezierPage.handle = 10;
    // Translation is switched off for the drag, and the last check expects it back on once the
    // drag has ended.
    b->setFrameTranslationEnabled(false);
    b->beginDrag();
    b->setPointAtHandleIndex({50, 20}, 10);
    b->setPointAtHandleIndex({60, 30}, 10);
    // An uncommitted drag records nothing, yet it leaves point 1 at (60, 30), as the later undo
    // shows.
    b->endDragCommit(pf::Event(), false);
    EXPECT_FALSE(bezierPage.undo.canUndo());

    b->beginDrag();
    b->setPointAtHandleIndex({70, 40}, 10);
    b->setPointAtHandleIndex({80, 50}, 10);
    // The committed drag's two moves are recorded as one step, and undoing it returns to where
    // that drag began.
    b->endDrag(pf::Event());
    bezierPage.handle = -1;
    EXPECT_EQ(b->modelPointAtIndex(1), pf::Point(80, 50));
    EXPECT_EQ(bezierPage.undo.undoActionName(), QStringLiteral("Adjust Path"));
    bezierPage.undo.undo();
    EXPECT_EQ(b->modelPointAtIndex(1), pf::Point(60, 30));
    EXPECT_FALSE(bezierPage.undo.canUndo());
    EXPECT_TRUE(b->frameTranslationEnabled());
}

TEST_F(BezierTest, ClosingReversingAndFlipping)
{
    // Closing a finished path adds a straight closing segment.
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}});
    b->closePath();
    EXPECT_TRUE(b->closed());
    // The new closing segment is straight, from the last point into point 0.
    EXPECT_EQ(b->modelControlPoints()[0], (BezierControlPair{pf::Point(100, 100), pf::Point(0, 0)}));
    // Flags 0 and 1 belong to the last point and point 0, the two ends of the closing segment.
    EXPECT_TRUE(b->modelControlPointsIndependent()[0]);
    EXPECT_TRUE(b->modelControlPointsIndependent()[1]);

    // The pen clicking back on the first point: the copy goes and its handle closes the loop.
    auto pen = std::make_shared<Bezier>();
    // A zero frame, and false asks for no generated outline; the (0, 0) kept at the start below is
    // already in the model.
    pen->initWithFrameGeneratePath(pf::Rect(0, 0, 0, 0), false);
    pen->appendPoint({100, 0});
    pen->appendPoint({100, 100});
    // The phantom point set here becomes slot 0 of pair 0 once the loop closes.
    pen->setWantsIndependentPhantomPoint(true);
    pen->setIndependentPhantomPoint({20, 110});
    // Appending a copy of the first point and then closing drops that copy, leaving three points.
    pen->appendPoint({0, 0});
    pen->closePath();
    EXPECT_EQ(pen->modelPoints(), (Bezier::Points{{0, 0}, {100, 0}, {100, 100}}));
    EXPECT_EQ(pen->modelControlPoints()[0][0], pf::Point(20, 110));
    // The mirror of (20, 110) through (100, 100) is 2 × (100, 100) − (20, 110), which is (180,
    // 90).
    EXPECT_EQ(pen->modelControlPoints()[2][1], pf::Point(180, 90)); // mirrored through (100, 100)

    auto r = polyline({{0, 0}, {100, 0}, {100, 100}});
    r->setModelPointsControlPointsRegen(r->modelPoints(),
                                        {{{{0, 0}, {0, 0}}}, {{{10, 0}, {90, 0}}}, {{{100, 10}, {100, 90}}}}, true);
    const pf::Path before = r->path();
    r->reversePath();
    EXPECT_EQ(r->modelPoints(), (Bezier::Points{{100, 100}, {100, 0}, {0, 0}}));
    // Old pair 2 into (100, 100), swapped, now leads into (100, 0). Old pair 1, swapped, leads
    // into (0, 0).
    EXPECT_EQ(r->modelControlPoints()[1], (BezierControlPair{pf::Point(100, 90), pf::Point(100, 10)}));
    EXPECT_EQ(r->modelControlPoints()[2], (BezierControlPair{pf::Point(90, 0), pf::Point(10, 0)}));
    // The reversed model draws exactly the elements of the old path reversed.
    EXPECT_EQ(elementTexts(r->path()), elementTexts(before.reversed()));

    // A closed path reversed is the same outline traversed backwards, its closing segment included.
    auto rect = Bezier::fromShape(make("Rectangle", pf::Rect(10, 20, 100, 50)));
    ASSERT_TRUE(rect);
    const pf::Path square = rect->path();
    rect->reversePath();
    EXPECT_EQ(rect->path().bounds(), square.bounds());
    // segments() with true reverses the old square's segments, so the check holds whatever corner
    // the reversed path starts from.
    EXPECT_EQ(segments(rect->path()), segments(square, true));
    auto curved = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    curved->setModelPointsControlPointsRegen(
        curved->modelPoints(),
        {{{{-10, 80}, {-5, 10}}}, {{{30, -20}, {70, -15}}}, {{{120, 30}, {110, 70}}}, {{{80, 120}, {20, 110}}}}, true);
    // Alternating flags, so the check after two reversals also shows them back in their places.
    curved->setModelControlPointsIndependent({true, false, true, false});
    const Bezier::Pairs pairs = curved->modelControlPoints();
    const pf::Path loop = curved->path();
    // canReversePath is expected to report false for this loop, while reversePath still reverses
    // it below.
    EXPECT_FALSE(curved->canReversePath());
    curved->reversePath();
    EXPECT_EQ(segments(curved->path()), segments(loop, true));
    curved->reversePath();
    // Reversing twice restores every pair exactly.
    EXPECT_EQ(curved->modelControlPoints(), pairs);
    EXPECT_EQ(curved->modelControlPointsIndependent(), (Bezier::Flags{true, false, true, false}));

    auto f = polyline({{0, 0}, {100, 0}, {100, 50}});
    f->flipHorizontalVertical(true, false);
    // A horizontal flip within the frame (0, 0, 100, 50) maps x to 100 − x and keeps y.
    EXPECT_EQ(f->modelPoints(), (Bezier::Points{{100, 0}, {0, 0}, {0, 50}}));
    EXPECT_EQ(f->frame(), pf::Rect(0, 0, 100, 50));
}

TEST_F(BezierTest, JoiningAppendsOtherPathsFromTheNearerEnd)
{
    // One path comes out: a segment runs from this path's end to the other's nearer end (the other reversed
    // to start there), of no length where the ends meet.
    struct Case {
        const char* name;
        Bezier::Points other;
        Bezier::Points joined;
    };
    const Case cases[] = {
        {"meeting, reversed", {{100, 100}, {100, 0}}, {{0, 0}, {100, 0}, {100, 0}, {100, 100}}},
        {"apart, reversed", {{50, 100}, {50, 10}}, {{0, 0}, {100, 0}, {50, 10}, {50, 100}}},
        {"apart, in order", {{50, 10}, {50, 100}}, {{0, 0}, {100, 0}, {50, 10}, {50, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = polyline({{0, 0}, {100, 0}});
        auto b = polyline(c.other);
        a->combineWithShapes({b});
        EXPECT_EQ(a->modelPoints(), c.joined);
        // A join gives one chain, so no subpaths are recorded.
        EXPECT_TRUE(a->modelSubpaths().empty());
        EXPECT_EQ(a->modelControlPointsInvisible().size(), 4u);
        // The frame grows to the union of both paths' points.
        EXPECT_EQ(a->frame(), pf::Rect(0, 0, 100, 100));
        // Three segments, each from one joined point to the next: the middle one across the gap.
        std::vector<std::pair<pf::Point, pf::Point>> drawn, expected;
        for (const Segment& s : segments(a->path()))
            drawn.emplace_back(s[0], s[3]);
        for (std::size_t i = 0; i + 1 < c.joined.size(); ++i)
            expected.emplace_back(c.joined[i], c.joined[i + 1]);
        EXPECT_EQ(drawn.size(), expected.size());
        // The segment ends are compared as a set, because segments() sorts them.
        EXPECT_TRUE(std::is_permutation(drawn.begin(), drawn.end(), expected.begin(), expected.end()));
        EXPECT_EQ(std::count_if(a->path().elements().begin(), a->path().elements().end(),
                                [](const pf::PathElement& e) { return e.type == pf::PathElementType::MoveTo; }),
                  1);
        EXPECT_EQ(a->pointA(), pf::Point(0, 0));
        // The arrow ends are the joined chain's first and last points.
        EXPECT_EQ(a->pointB(), c.joined.back());
    }
}

// ---- subpaths ----

namespace {

// Two outlines apart, as a union of a box and a triangle that do not overlap returns them: each runs
// from its start back to it, without a close.
pf::Path boxAndTriangle()
{
    pf::Path path;
    // Each polygon repeats its start as its last vertex, and neither outline ends with a Close.
    for (const Bezier::Points& polygon : {Bezier::Points{{95, 420}, {95, 480}, {20, 480}, {20, 420}, {95, 420}},
                                          Bezier::Points{{115, 480}, {152.5, 420}, {190, 480}, {115, 480}}})
        for (std::size_t i = 0; i < polygon.size(); ++i)
            i == 0 ? path.moveTo(polygon[i]) : path.lineTo(polygon[i]);
    return path;
}

int moves(const pf::Path& path)
{
    // Counts the subpaths of a path by its moves.
    return int(std::count_if(path.elements().begin(), path.elements().end(),
                             [](const pf::PathElement& e) { return e.type == pf::PathElementType::MoveTo; }));
}

} // namespace

TEST_F(BezierTest, OutlinesApartStaySubpathsStoredBesideTheModelAndAnOlderChainReadsAsBefore)
{
    auto b = Bezier::fromBezierPath(boxAndTriangle(), bezier()->asPlist(), true);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->closed());
    // Each outline keeps its points after its move with the moved-to point last: the box's four
    // from index 0 and the triangle's three from index 4.
    EXPECT_EQ(b->modelPoints(), (Bezier::Points{{95, 480}, {20, 480}, {20, 420}, {95, 420}, {152.5, 420}, {190, 480}, {115, 480}}));
    EXPECT_EQ(b->modelSubpaths(), (Bezier::Subpaths{{0, true}, {4, true}}));
    EXPECT_EQ(moves(b->path()), 2);
    // (105, 460) lies between the box, which ends at x 95, and the triangle, which starts at x
    // 115.
    EXPECT_FALSE(b->path().containsPoint({105, 460})) << "nothing filled between them";
    EXPECT_TRUE(b->path().containsPoint({50, 450}));
    EXPECT_TRUE(b->path().containsPoint({152.5, 470}));

    // Stored as one key of its own: a start and a closed flag for each subpath.
    const pf::Value plist = b->asPlist();
    const pf::Value::Array& stored = plist.arrayForKey("modelSubpaths");
    ASSERT_EQ(stored.size(), 2u);
    // Each stored entry carries its subpath's start index and closed flag.
    EXPECT_EQ(stored[1].integerForKey("start"), 4);
    EXPECT_TRUE(stored[1].boolForKey("closed"));
    auto read = std::dynamic_pointer_cast<Bezier>(Shape::fromPlist(plist));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEqualToShape(*b));
    EXPECT_TRUE(read->path().sameElements(b->path()));
    EXPECT_EQ(read->asPlist(), plist);
    // A model of one chain writes no key.
    EXPECT_TRUE(polyline({{0, 0}, {10, 0}})->asPlist().objectForKey("modelSubpaths").isNull());

    // An older document: the same kind of model as one chain, without the key. It reads and draws as it
    // always did, the chain's joining line included.
    pf::Value older = plist;
    older.remove("modelSubpaths");
    auto chain = std::dynamic_pointer_cast<Bezier>(Shape::fromPlist(older));
    ASSERT_TRUE(chain);
    EXPECT_TRUE(chain->modelSubpaths().empty());
    EXPECT_EQ(chain->modelPoints(), b->modelPoints());
    pf::Path drawn;
    const Bezier::Points& pts = chain->modelPoints();
    // The older form draws one chain: a move to the last point, one curve into each point, then a
    // close, which joins the triangle back to the box.
    drawn.moveTo(pts.back());
    for (std::size_t i = 0; i < pts.size(); ++i)
        drawn.curveTo(chain->modelControlPoints()[i][0], chain->modelControlPoints()[i][1], pts[i]);
    drawn.close();
    EXPECT_EQ(elementTexts(chain->path()), elementTexts(drawn));
    // A chain read without the key writes none, so the older form is kept as it was.
    EXPECT_EQ(chain->asPlist(), older);

    // Subpaths that do not fit the points read as one chain.
    for (const std::int64_t start : {std::int64_t(0), std::int64_t(7), std::int64_t(-3)}) {
        pf::Value bad = plist;
        pf::Value::Array runs = stored;
        runs[1].set("start", start);
        bad.set("modelSubpaths", pf::Value(runs));
        auto badRead = std::dynamic_pointer_cast<Bezier>(Shape::fromPlist(bad));
        ASSERT_TRUE(badRead);
        EXPECT_TRUE(badRead->modelSubpaths().empty()) << start;
        EXPECT_EQ(moves(badRead->path()), 1) << start;
    }
}

TEST_F(BezierTest, EditsStayWithinTheSubpathTheyTouch)
{
    // Two open lines of three points, y = 0 and y = 100, or two closed triangles there.
    const auto twoLines = [&](bool closed) {
        pf::Path path;
        for (const double y : {0.0, 100.0}) {
            path.moveTo({0, y});
            path.lineTo({50, y + 20});
            path.lineTo({100, y});
            if (closed)
                path.close();
        }
        auto b = Bezier::fromBezierPath(path, bezier()->asPlist(), closed);
        // The shape comes from a conversion, not from bezier(), so it is attached to the page here
        // and the undo stack cleared.
        b->setComposition(&bezierPage);
        bezierPage.undo.removeAllActions();
        return b;
    };
    struct Case {
        const char* name;
        bool closed;
        std::function<void(Bezier&)> edit;
        int points; // after the edit
    };
    const Case cases[] = {
        {"moving the first line's end", false, [](Bezier& b) { b.setModelPointAtIndex({110, 10}, 2); }, 6},
        {"dragging the control into the first line's end", false,
         [](Bezier& b) { b.setPointAtHandleIndex({90, 30}, b.secondControlPointHandleIndexForModelIndex(2)); }, 6},
        {"dragging a loop's closing control", true,
         [](Bezier& b) {
             b.setIndependentAtHandleIndex(false, b.firstControlPointHandleIndexForModelIndex(0));
             // After the flag is cleared, the drag on the loop's closing control is expected to
             // mirror its peer.
             b.setPointAtHandleIndex({-10, 10}, b.firstControlPointHandleIndexForModelIndex(0));
         },
         6},
        {"inserting on the second line", false, [](Bezier& b) { b.insertPoint({25, 110}); }, 7},
        {"inserting on the first loop's closing segment", true, [](Bezier& b) { b.insertPoint({50, 0}); }, 7},
        {"removing the first line's end", false, [](Bezier& b) { b.removePointAtIndex(2); }, 5},
        {"closing", false, [](Bezier& b) { b.closePath(); }, 6},
        {"reversing", false, [](Bezier& b) { b.reversePath(); }, 6},
        {"reversing loops", true, [](Bezier& b) { b.reversePath(); }, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = twoLines(c.closed);
        const Bezier::Points points = b->modelPoints();
        const Bezier::Pairs pairs = b->modelControlPoints();
        const Bezier::Subpaths subpaths = b->modelSubpaths();
        ASSERT_EQ(subpaths.size(), 2u);
        c.edit(*b);
        EXPECT_EQ(b->modelPointCount(), c.points);
        EXPECT_EQ(b->modelSubpaths().size(), 2u);
        EXPECT_EQ(moves(b->path()), 2);
        // Every segment stays on the side of its own subpath: nothing runs from one to the other.
        for (const Segment& s : segments(b->path())) {
            // A segment belongs to the upper subpath when its start is above y = 50, and all four
            // of its points must lie on that same side.
            const bool upper = s[0].y < 50;
            for (const pf::Point& p : s)
                EXPECT_EQ(p.y < 50, upper) << p.x << "," << p.y;
        }
        // Edits that record an undo step must restore both the points and the subpath list when
        // undone.
        if (bezierPage.undo.canUndo()) {
            bezierPage.undo.undo();
            EXPECT_EQ(b->modelPoints(), points);
            EXPECT_EQ(b->modelSubpaths(), subpaths);
        }
        (void)pairs;
    }

    // The ends of the whole shape carry its arrows: the first point of the first line, the last of the
    // last; reversed, they swap.
    auto b = twoLines(false);
    EXPECT_EQ(b->pointA(), pf::Point(0, 0));
    // Point B is the last point of the second line, not the end of the first.
    EXPECT_EQ(b->pointB(), pf::Point(100, 100));
    b->reversePath();
    EXPECT_EQ(b->pointA(), pf::Point(100, 100));
    EXPECT_EQ(b->pointB(), pf::Point(0, 0));

    // A drag on a loop's closing control mirrors its peer at that loop's own last point.
    auto loops = twoLines(true);
    loops->setIndependentAtHandleIndex(false, loops->firstControlPointHandleIndexForModelIndex(0));
    loops->setPointAtHandleIndex({-10, 10}, loops->firstControlPointHandleIndexForModelIndex(0));
    // The first loop's model points end with (0, 0). The mirror of (-10, 10) through it is (10,
    // -10).
    expectNear(loops->secondControlPointAtModelIndex(2), pf::Point(10, -10));
    // Pair 5 is the whole model's last pair, which belongs to the second loop and is left as it
    // was.
    EXPECT_EQ(loops->modelControlPoints()[5], twoLines(true)->modelControlPoints()[5]);
}

TEST_F(BezierTest, HeadsStandAtTheEndsAlongTheLastHandlesAndTheStrokeIsTheOutline)
{
    auto b = polyline({{0, 0}, {100, 0}, {100, 100}});
    b->setArrowTypeB(1);
    pf::RecordingContext heads;
    b->drawArrowsInContext(heads);
    ASSERT_FALSE(heads.calls().empty());
    for (const pf::RecordedCall& call : heads.calls()) {
        // The head's own frame: tip at the origin, the connector along -x, turned to point down at B.
        expectNear(call.state.ctm.apply(pf::Point(0, 0)), pf::Point(100, 100));
        // One unit along −x maps to one unit above B, so the head points down along the last leg.
        expectNear(call.state.ctm.apply(pf::Point(-1, 0)), pf::Point(100, 99));
    }
    EXPECT_DOUBLE_EQ(b->currentAngleForArrowB(), 90);
    // The first leg runs in +x, so head A at (0, 0) faces the other way, at 180 degrees.
    EXPECT_DOUBLE_EQ(b->currentAngleForArrowA(), 180);

    pf::RecordingContext stroke;
    b->drawStrokeInContext(stroke);
    const auto strokes = std::count_if(stroke.calls().begin(), stroke.calls().end(),
                                       [](const pf::RecordedCall& c) { return c.operation == "stroke"; });
    ASSERT_EQ(strokes, 1);
    for (const pf::RecordedCall& call : stroke.calls())
        if (call.operation == "stroke") {
            // An open chain is stroked as a move to point 0 and one curve per later point; pair 0
            // is not drawn.
            EXPECT_EQ(elementTexts(call.path),
                      (std::vector<std::string>{"M 0 0", "C 0 0 100 0 100 0", "C 100 0 100 100 100 100"}));
        }
}

TEST_F(BezierTest, ARememberedStyleThatDrawsNothingIsPassedOverForANewCurve)
{
    // A curve with neither fill nor stroke cannot be seen or clicked: such a remembered style (written by an
    // earlier release from a group's none at all) gives way to the kind's own. A style that draws a stroke
    // alone is the user's and stands.
    auto store = std::make_unique<pf::UserDefaultsStore>();
    // Registered fallbacks for sticky properties and the style values. The per-kind values are
    // written for each case below.
    store->registerDefaults({{QStringLiteral("StickyPropertiesEnabled"), true},
                             {QStringLiteral("Default-fillType"), 0},
                             {QStringLiteral("Default-strokeType"), 0},
                             {QStringLiteral("Default-strokeLineWidth"), 1.0}});
    // replaceStandard returns the store it displaces. The destructor puts it back at scope end, so
    // later tests see the previous store.
    struct Restore {
        std::unique_ptr<pf::UserDefaultsStore> previous;
        ~Restore() { pf::UserDefaultsStore::replaceStandard(std::move(previous)); }
    } restore{pf::UserDefaultsStore::replaceStandard(std::move(store))};
    struct Case {
        const char* name;
        int fill, stroke;
        int expectedFill, expectedStroke;
        double expectedWidth;
    };
    const Case cases[] = {
        {"no fill, no stroke: the kind's own", 5, 3, 0, 0, 1.0},
        {"a stroke alone: the user's", 5, 0, 5, 0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = pf::UserDefaultsStore::standard();
        defaults.setObjectForKey(c.fill, QStringLiteral("User-Bezier-fillType"));
        defaults.setObjectForKey(c.stroke, QStringLiteral("User-Bezier-strokeType"));
        // A width of 4 is written in both cases; only the case whose style stands is expected to
        // keep it.
        defaults.setObjectForKey(4.0, QStringLiteral("User-Bezier-strokeLineWidth"));
        // The curve is made inside doWithoutStickySetting, and its style is then read from the
        // remembered values above.
        const auto curve = StickyDefaults::doWithoutStickySetting([] { return Shape::make<Bezier>(pf::Rect(0, 0, 50, 50)); });
        EXPECT_EQ(curve->fillType(), std::uint64_t(c.expectedFill));
        EXPECT_EQ(curve->strokeType(), std::uint64_t(c.expectedStroke));
        EXPECT_EQ(curve->strokeLineWidth(), c.expectedWidth);
    }
}
