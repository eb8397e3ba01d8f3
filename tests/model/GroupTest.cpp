// Groups: child ratios and layout, the list operations, key-value fan-out, stored form, copy and drawing.
#include "CompositionTestSupport.h"

#include "geometry/QVRect.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/RecordingContext.h"

// The fixture adds rect, which makes a rectangle with fill type 0 and stroke type 3 for the group
// tests.
class GroupTest : public CompositionTest {
protected:
    std::shared_ptr<Rectangle> rect(const pf::Rect& frame)
    {
        auto r = Shape::make<Rectangle>(frame);
        r->setFillType(0);
        r->setStrokeType(3);
        return r;
    }
};

TEST_F(GroupTest, LaysChildrenOutByTheirRatios)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    auto b = rect(pf::Rect(30, 0, 10, 10));
    // A new group's frame is the union of its children: x 0 to 40, y 0 to 10.
    auto group = Group::groupWithShapes({a, b});
    EXPECT_EQ(group->frame(), pf::Rect(0, 0, 40, 10));
    group->setFrame(pf::Rect(0, 0, 80, 20)); // uncommitted: the children stay
    EXPECT_EQ(a->frame(), pf::Rect(0, 0, 10, 10));

    group->setFrame(pf::Rect(0, 0, 40, 10));
    // commit captures each child's frame as a fraction of the group's. For a that is 0/40, 10/40 =
    // 0.25. For b it is 30/40 = 0.75. Doubling the group to 80 by 20 then puts b at 0.75·80 = 60,
    // 20 wide and 20 high.
    group->commit();
    EXPECT_EQ(group->childRatios().value(a->identifier()), pf::Rect(0, 0, 0.25, 1));
    EXPECT_EQ(group->childRatios().value(b->identifier()), pf::Rect(0.75, 0, 0.25, 1));
    group->setFrame(pf::Rect(0, 0, 80, 20));
    EXPECT_EQ(a->frame(), pf::Rect(0, 0, 20, 20));
    EXPECT_EQ(b->frame(), pf::Rect(60, 0, 20, 20));

    // The same frame again lays nothing out.
    a->setFrame(pf::Rect(5, 5, 5, 5));
    group->setFrame(pf::Rect(0, 0, 80, 20));
    EXPECT_EQ(a->frame(), pf::Rect(5, 5, 5, 5));

    // A group without width or height keeps every child at the whole group.
    auto flat = Group::groupWithShapes({rect(pf::Rect(0, 0, 0, 10))});
    // With zero width there is nothing to divide by, and the ratio is expected to be the whole
    // group.
    flat->captureChildRatios();
    EXPECT_EQ(flat->childRatios().begin().value(), pf::Rect(0, 0, 1, 1));
}

TEST_F(GroupTest, ListOperationsKeepTheFrameTheUnionOfTheChildren)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    auto b = rect(pf::Rect(30, 0, 10, 10));
    auto group = Group::groupWithShapes({a, b});
    // Adding the group to itself and inserting a child it already holds are both expected to leave
    // exactly two children.
    group->addShape(group);
    group->insertShapeAtIndex(a, 1);
    EXPECT_EQ(group->children().size(), 2u);
    group->commit();
    // Removing b after commit shrinks the frame to a, drops b's ratio and clears b's parent.
    group->removeShape(b);
    EXPECT_EQ(group->frame(), pf::Rect(0, 0, 10, 10));
    EXPECT_FALSE(group->childRatios().contains(b->identifier()));
    EXPECT_EQ(b->parent(), nullptr);
    group->removeShape(b); // not a child: nothing
    EXPECT_EQ(group->children().size(), 1u);
}

TEST_F(GroupTest, KeyValueCodingReachesTheChildrenButNotTheGroupsOwnKeys)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    auto b = rect(pf::Rect(30, 0, 10, 10));
    auto group = Group::groupWithShapes({a, b});
    a->setFillColor(pf::Color{1, 0, 0, 1});
    b->setFillColor(pf::Color{0, 0, 1, 1});
    // The children's fill colours differ, so the group reports no single value.
    EXPECT_TRUE(group->valueForKeyPath("fillColor").isNull());
    int notices = 0;
    auto token = group->addObserver("fillColor", [&notices](const auto&...) { ++notices; });
    // Writing the key through the group sets it on each child, after which the shared colour reads
    // back from the group. The observer on the group is notified at least once.
    group->setValueForKeyPath(pf::Variant(pf::Color{0, 1, 0, 1}), "fillColor");
    EXPECT_EQ(a->fillColor(), pf::OptionalColor(pf::Color{0, 1, 0, 1}));
    EXPECT_EQ(b->fillColor(), a->fillColor());
    EXPECT_EQ(group->valueForKeyPath("fillColor"), pf::Variant(pf::Color{0, 1, 0, 1}));
    EXPECT_GT(notices, 0);

    // locked and hidden pass to the children as well.
    group->setValueForKeyPath(true, "locked");
    EXPECT_TRUE(group->isLocked());
    EXPECT_TRUE(a->isLocked() && b->isLocked());
    group->setHidden(true);
    EXPECT_TRUE(a->isHidden() && b->isHidden());
    auto connector = Shape::make<TestConnector>(pf::Rect(0, 0, 10, 1));
    // A connector counts as connected once it is a child of the group. It is removed again so the
    // rotation checks see only a and b.
    EXPECT_FALSE(group->isConnectedToPointer(connector.get()));
    group->addShape(connector);
    EXPECT_TRUE(group->isConnectedToPointer(connector.get()));
    group->removeShape(connector);

    // rotationAngle is the group's own key: it turns the group and leaves the children at 0.
    group->setValueForKeyPath(std::int64_t{30}, "rotationAngle");
    EXPECT_EQ(group->rotationAngle(), 30);
    EXPECT_EQ(a->rotationAngle(), 0);
    // An empty group has no children to read from, so any shared key reads as null.
    EXPECT_TRUE(Group::groupWithShapes({})->valueForKeyPath("opacity").isNull());
}

// The frame keys are the group's: read, they answer its frame; written, they resize it and lay the children
// out in it. A child the grid takes past the typed frame widens it, and one undo step puts frame, children
// and ratios back as they were, a redo as they became.
TEST_F(GroupTest, ATypedFrameIsTheGroupsAndEnclosesItsChildren)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    auto b = rect(pf::Rect(30, 0, 10, 10));
    auto group = Group::groupWithShapes({a, b});
    // The group is put on the page before the stack is cleared, so the frame change below has an
    // undo manager to record to.
    page->insertGroupInParentAtIndex(group, page, pf::NotFound);
    owner.undo.removeAllActions();
    EXPECT_EQ(group->valueForKeyPath("displayFrameWidth"), pf::Variant(40.0));
    EXPECT_EQ(group->valueForKeyPath("frame"), pf::Variant(pf::Rect(0, 0, 40, 10)));
    const auto ratios = group->childRatios();

    page->setGridTolerance(10);
    page->setGridEnabled(true);
    owner.undo.removeAllActions();
    {
        // Wrapping the edit in an UndoGrouping makes the resize, the grid snap and the widening a
        // single undo step. Laid out by the ratios at width 68, a spans 0 to 17 and b spans 51 to
        // 68.
        pf::UndoGrouping step(&owner.undo);
        group->setValueForKeyPath(68.0, "displayFrameWidth");
    }
    // The right child, laid out at 51 to 68, went onto the grid past the typed width.
    EXPECT_GT(b->frame().maxX(), 68);
    // After the snap the frame grows to the union of the children, and the width key reads that
    // grown width rather than the 68 that was typed.
    const pf::Rect widened = group->frame();
    for (const auto& child : group->children())
        EXPECT_TRUE(widened.contains(child->frame())) << child->frame().x() << " " << child->frame().width();
    EXPECT_EQ(widened, QVCombineRects(a->frame(), b->frame()));
    EXPECT_EQ(group->valueForKeyPath("displayFrameWidth"), pf::Variant(widened.width()));
    const pf::Rect aAfter = a->frame(), bAfter = b->frame();

    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(group->frame(), pf::Rect(0, 0, 40, 10));
    EXPECT_EQ(a->frame(), pf::Rect(0, 0, 10, 10));
    EXPECT_EQ(b->frame(), pf::Rect(30, 0, 10, 10));
    // The undo also restores the ratios captured before the edit, not just the frames.
    EXPECT_EQ(group->childRatios(), ratios);
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(group->frame(), widened);
    EXPECT_EQ(a->frame(), aAfter);
    EXPECT_EQ(b->frame(), bAfter);
}

TEST_F(GroupTest, ReadsItsChildrenAndLaysThemOutOnTheGrid)
{
    // Both children sit off the grid at 3.
    auto a = rect(pf::Rect(3, 3, 14, 14));
    auto b = rect(pf::Rect(40, 3, 20, 14));
    auto group = Group::groupWithShapes({a, b});
    group->commit();
    page->addShape(group);
    pf::Value stored = page->asPlist();

    // The grid settings are made in the user defaults before reading, and the page read from the
    // stored form reports its grid enabled. The record goes through written and re-read property
    // list data, not only the in-memory value.
    UserDefaults::instance().setGridTolerance(10);
    UserDefaults::instance().setGridEnabled(true);
    const auto read = Composition::fromPlist(*pf::readPropertyList(*pf::writePropertyList(stored).data).value);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isGridEnabled());
    const auto* readGroup = dynamic_cast<const Group*>(read->children()[0].get());
    ASSERT_NE(readGroup, nullptr);
    EXPECT_TRUE(readGroup->isCommitted());
    // Reading snaps a from (3, 3, 14, 14) to (0, 0, 10, 10) and b from (40, 3, 20, 14) to (40, 0,
    // 20, 10).
    EXPECT_EQ(readGroup->children()[0]->frame(), pf::Rect(0, 0, 10, 10));
    EXPECT_EQ(readGroup->children()[1]->frame(), pf::Rect(40, 0, 20, 10));
    // Children keep their identifiers when read, so the page can find a nested child by
    // identifier.
    EXPECT_EQ(read->shapeForIdentifier(a->identifier()), readGroup->children()[0]);
}

TEST_F(GroupTest, CopiesItsChildren)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    auto group = Group::groupWithShapes({a, rect(pf::Rect(30, 0, 10, 10))});
    group->commit();
    // The copy gets new children whose parent is the copy. Its ratios carry over, so resizing the
    // copy lays out its own children and leaves a unchanged.
    auto copy = std::dynamic_pointer_cast<Group>(group->copy());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->children().size(), 2u);
    EXPECT_NE(copy->children()[0], a);
    EXPECT_EQ(copy->children()[0]->parent(), copy.get());
    EXPECT_EQ(copy->children()[0]->frame(), a->frame());
    copy->setFrame(pf::Rect(0, 0, 80, 20));
    EXPECT_EQ(copy->children()[1]->frame(), pf::Rect(60, 0, 20, 20));
    EXPECT_EQ(a->frame(), pf::Rect(0, 0, 10, 10));
}

TEST_F(GroupTest, DrawsItsChildrenTurnedByItsRotation)
{
    auto a = rect(pf::Rect(0, 0, 10, 10));
    a->setFillColor(pf::Color{0, 0, 1, 1});
    auto group = Group::groupWithShapes({a, rect(pf::Rect(30, 0, 10, 10))});
    group->commit();
    group->setRotationAngle(90);
    pf::RecordingContext context;
    group->drawInContextDirtyRect(context, pf::Rect(-100, -100, 300, 300));
    ASSERT_FALSE(context.calls().empty());
    // The first recorded call is expected to be a fill, and its transform carries the group's
    // turn.
    const pf::RecordedCall& fill = context.calls()[0];
    EXPECT_EQ(fill.operation, "fill");
    // A quarter turn about the centre (20, 5): the origin goes to (25, -15).
    const pf::Point origin = fill.state.ctm.apply(pf::Point(0, 0));
    EXPECT_NEAR(origin.x, 25, 1e-9);
    EXPECT_NEAR(origin.y, -15, 1e-9);
    // The dirty rect covers the children whichever way the group turns.
    EXPECT_TRUE(group->dirtyRect().contains(pf::Point(20, -15)));
    EXPECT_TRUE(group->dirtyRect().contains(pf::Point(20, 25)));
}
