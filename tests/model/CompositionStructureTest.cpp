// The page's structural edits: their undo names and owner notices (held while many shapes come or go),
// undone and redone; the registry through nested groups; grouping and ungrouping.
#include "CompositionTestSupport.h"

#include "model/Connection.h"
#include "model/HeldDisplayNotices.h"

#include <QRegularExpression>

#include <algorithm>

TEST_F(CompositionTest, AddAndRemoveAreUndoableWithTheirNotices)
{
    auto a = box("a");
    page->addShape(a);
    EXPECT_EQ(owner.takeCalls(), QStringList{"didAdd a"});
    EXPECT_EQ(owner.undo.undoActionName(), "Add Test Box");
    EXPECT_EQ(page->shapeForIdentifier(a->identifier()), a);
    EXPECT_EQ(a->composition(), page.get());
    EXPECT_EQ(a->parent(), page.get());

    ASSERT_TRUE(owner.undo.undo());
    EXPECT_TRUE(page->children().empty());
    EXPECT_EQ(page->shapeForIdentifier(a->identifier()), nullptr);
    EXPECT_EQ(a->composition(), nullptr);
    EXPECT_EQ(owner.takeCalls(), QStringList{"changeDone"});
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(titles(*page), "a");

    page->removeShape(a);
    auto boxes = addBoxes(2);
    page->removeShape(boxes[0]);
    EXPECT_EQ(titles(*page), "b");
    EXPECT_EQ(owner.undo.undoActionName(), "Remove Test Box");
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(titles(*page), "ab"); // back at its index
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(titles(*page), "b");
    EXPECT_EQ(owner.suddenTerminationDisabled, 0);

    // Removing a shape that is not on the page changes nothing and registers nothing.
    owner.undo.removeAllActions();
    page->removeShape(box("stranger"));
    EXPECT_FALSE(owner.undo.canUndo());
    // Adding a child again does not list it twice.
    page->addShape(boxes[1]);
    EXPECT_EQ(titles(*page), "b");
}

// Many shapes at once: each lands at its index in the list they make, the removal takes its connections
// along, and undo and redo give back exactly the order and the connections (one step each way).
TEST_F(CompositionTest, ShapesAddedAndRemovedTogetherKeepTheirPlacesAndConnectionsThroughUndo)
{
    auto boxes = addBoxes(4); // abcd
    page->setGridEnabled(true);
    const auto x = box("x", pf::Rect(13, 17, 31, 29)), y = box("y"), z = box("z");
    page->insertShapesAtIndexes({x, y, z}, {1, 3, 6});
    EXPECT_EQ(titles(*page), "axbycdz");
    EXPECT_EQ(x->frame(), pf::Rect(13, 17, 31, 29)); // exactly where it was: no grid
    EXPECT_EQ(page->shapeForIdentifier(y->identifier()), y);
    EXPECT_EQ(owner.takeCalls(), (QStringList{"didAdd x", "didAdd y", "didAdd z"}));
    EXPECT_EQ(owner.undo.undoActionName(), "Add Test Box");
    for (std::size_t i = 0; i < page->children().size(); ++i)
        EXPECT_EQ(page->indexOfShape(page->children()[i].get()), i);

    // x joined to b (which stays) and y joined to z (both go).
    const auto join = [this](const std::shared_ptr<Shape>& target, const std::shared_ptr<Shape>& pointer) {
        auto c = Connection::make(page.get());
        c->setShape(target);
        c->setPointer(pointer);
        c->setCommitted(true);
        page->addConnection(c);
    };
    join(boxes[1], x);
    join(z, y);
    owner.undo.removeAllActions();
    owner.takeCalls();
    page->removeShapes({z, x, y, box("stranger")});
    EXPECT_EQ(titles(*page), "abcd");
    EXPECT_EQ(x->composition(), nullptr);
    EXPECT_TRUE(boxes[1]->connections().empty());
    EXPECT_EQ(page->shapeForIdentifier(z->identifier()), nullptr);
    EXPECT_EQ(owner.takeCalls(), QStringList{"changeDone"});

    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(titles(*page), "axbycdz");
    EXPECT_EQ(boxes[1]->connections().size(), 1u);
    EXPECT_EQ(x->connections().size(), 1u);
    EXPECT_EQ(z->connections().size(), 1u);
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(titles(*page), "abcd");
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(titles(*page), "axbycdz");
    EXPECT_EQ(y->connections().size(), 1u);
    EXPECT_FALSE(owner.undo.canUndo());
}

TEST_F(CompositionTest, TheGridPlacesNewShapesButLeavesRestoredOnesAsTheyWere)
{
    auto a = box("a");
    a->setFrame(pf::Rect(13, 17, 40, 30));
    page->addShape(a);
    page->setGridTolerance(10);
    page->setGridEnabled(true);
    const pf::Rect frame = a->frame();

    // Undoing a removal and redoing an addition put the shape back where it was, off the grid or not.
    page->removeShape(a);
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(a->frame(), frame);
    ASSERT_TRUE(owner.undo.redo());
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(a->frame(), frame);

    auto b = box("b");
    b->setFrame(pf::Rect(13, 17, 40, 30));
    page->addShape(b);
    EXPECT_EQ(b->frame().origin, pf::Point(10, 20)) << "a shape being placed goes onto the grid";
    ASSERT_TRUE(owner.undo.undo());
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(b->frame().origin, pf::Point(10, 20));
}

TEST_F(CompositionTest, MovesCountPositionsBeforeTheRemovalAndUndo)
{
    struct Case {
        std::size_t from, to;
        const char* after;
    };
    const Case cases[] = {
        {0, 3, "bcad"}, {3, 0, "dabc"}, {0, 4, "bcda"}, {0, 99, "bcda"}, {2, 1, "acbd"},
    };
    for (const Case& c : cases) {
        page = pageOfSize(600, 400);
        page->setCompositionDelegate(&owner);
        addBoxes(4);
        page->moveShapeAtIndexToIndex(c.from, c.to);
        EXPECT_EQ(titles(*page), c.after) << c.from << " -> " << c.to;
        EXPECT_EQ(owner.undo.undoActionName(), "Move Test Box");
        EXPECT_EQ(owner.takeCalls(), QStringList{"changeDone"});
        ASSERT_TRUE(owner.undo.undo());
        EXPECT_EQ(titles(*page), "abcd") << c.from << " -> " << c.to;
        ASSERT_TRUE(owner.undo.redo());
        EXPECT_EQ(titles(*page), c.after) << c.from << " -> " << c.to;
    }

    // Its own index, the index after it, and a source beyond the end: nothing, no undo.
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{2, 2}, {2, 3}, {4, 0}, {pf::NotFound, 0}}) {
        owner.undo.removeAllActions();
        page->moveShapeAtIndexToIndex(from, to);
        EXPECT_EQ(titles(*page), "acbd");
        EXPECT_FALSE(owner.undo.canUndo()) << from << " -> " << to;
    }
}

TEST_F(CompositionTest, CopiesAChildBesideItself)
{
    auto boxes = addBoxes(2);
    page->copyShapeAtIndexToIndex(0, 1);
    ASSERT_EQ(page->children().size(), 3u);
    const auto& copy = page->children()[1];
    EXPECT_NE(copy, boxes[0]);
    EXPECT_NE(copy->identifier(), boxes[0]->identifier());
    EXPECT_EQ(copy->frame(), boxes[0]->frame().offsetBy(10, 10));
    EXPECT_EQ(page->shapeForIdentifier(copy->identifier()), copy);
    EXPECT_EQ(owner.undo.undoActionName(), "Add Test Box");
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(titles(*page), "ab");

    owner.undo.removeAllActions();
    page->copyShapeAtIndexToIndex(2, 0);
    EXPECT_EQ(page->children().size(), 2u);
    EXPECT_FALSE(owner.undo.canUndo());
    page->copyShapeAtIndexToIndex(1, 99); // past the end: on top
    EXPECT_EQ(page->children().back()->frame(), boxes[1]->frame().offsetBy(10, 10));
}

TEST_F(CompositionTest, AddsAShapeFromALibraryEntryCentredOnThePage)
{
    auto shape = page->addShapeFromPlist(TestBox::staticClass().plist());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->frame(), pf::Rect(280, 190, 40, 20));
    EXPECT_EQ(page->children().back(), shape);
    pf::Value unknown = pf::Value::dictionary();
    unknown.set("className", "NoSuchKind");
    EXPECT_EQ(page->addShapeFromPlist(unknown), nullptr);
    EXPECT_EQ(page->children().size(), 1u);
}

TEST_F(CompositionTest, GroupsAndUngroupsWithUndoThroughNestedGroups)
{
    auto boxes = addBoxes(4);
    auto inner = Group::groupWithShapes({boxes[1], boxes[2]});
    inner->setTitle("I");
    page->insertGroupInParentAtIndex(inner, page, 1);
    EXPECT_EQ(titles(*page), "aId");
    EXPECT_EQ(titles(*inner), "bc");
    EXPECT_EQ(boxes[1]->parent(), inner.get());
    EXPECT_EQ(owner.undo.undoActionName(), "Group");
    EXPECT_EQ(owner.takeCalls(), QStringList{"didAdd I"});

    auto outer = Group::groupWithShapes({boxes[0], inner, boxes[3]});
    outer->setTitle("O");
    page->insertGroupInParentAtIndex(outer, page, 0);
    EXPECT_EQ(titles(*page), "O");
    EXPECT_EQ(inner->parent(), outer.get());
    EXPECT_EQ(owner.takeCalls(), QStringList{"didAdd O"});
    EXPECT_EQ(page->registeredShapes().size(), 6u); // four boxes and two groups
    for (const auto& b : boxes)
        EXPECT_EQ(page->shapeForIdentifier(b->identifier()), b);

    // Ungrouping the inner group puts its children into the outer one where the group stood (the
    // outer group's own count decides, not the page's single child).
    page->removeGroup(inner);
    EXPECT_EQ(titles(*outer), "abcd");
    EXPECT_EQ(boxes[2]->parent(), outer.get());
    EXPECT_EQ(owner.undo.undoActionName(), "Ungroup");
    EXPECT_EQ(owner.takeCalls(), (QStringList{"didAdd c", "didAdd b", "changeDone"}));
    EXPECT_EQ(page->shapeForIdentifier(inner->identifier()), nullptr);
    EXPECT_EQ(page->shapeForIdentifier(boxes[1]->identifier()), boxes[1]);

    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(titles(*outer), "aId");
    EXPECT_EQ(titles(*inner), "bc");
    EXPECT_EQ(page->shapeForIdentifier(inner->identifier()), inner);
    ASSERT_TRUE(owner.undo.undo()); // the outer group
    ASSERT_TRUE(owner.undo.undo()); // the inner group
    EXPECT_EQ(titles(*page), "abcd");
    for (const auto& b : boxes) {
        EXPECT_EQ(b->parent(), page.get());
        EXPECT_EQ(page->shapeForIdentifier(b->identifier()), b);
    }
    EXPECT_EQ(page->registeredShapes().size(), 4u);
    ASSERT_TRUE(owner.undo.redo());
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(titles(*page), "O");
    EXPECT_EQ(page->registeredShapes().size(), 6u);
    EXPECT_EQ(owner.suddenTerminationDisabled, 0);
}

// Holds of sudden termination nest (a command on thousands of shapes registers each one inside its own
// hold): the owner is asked at the outermost only, a release without a hold is ignored, and a hold taken
// through one owner passes to the next, which releases it.
TEST_F(CompositionTest, SuddenTerminationHoldsNestAndPassToANewOwner)
{
    struct Counting : RecordingCompositionDelegate {
        int disables = 0, enables = 0;
        void disableSuddenTermination(Composition& page) override
        {
            ++disables;
            RecordingCompositionDelegate::disableSuddenTermination(page);
        }
        void enableSuddenTermination(Composition& page) override
        {
            ++enables;
            RecordingCompositionDelegate::enableSuddenTermination(page);
        }
    } first, second;
    page->setCompositionDelegate(&first);
    page->disableSuddenTermination();
    for (int i = 0; i < 3; ++i)
        page->addShape(box(QString::number(i)));
    page->disableSuddenTermination();
    page->enableSuddenTermination();
    EXPECT_EQ(first.disables, 1);
    EXPECT_EQ(first.enables, 0);

    page->setCompositionDelegate(&second);
    EXPECT_EQ(first.suddenTerminationDisabled, 0);
    EXPECT_EQ(second.suddenTerminationDisabled, 1);
    page->enableSuddenTermination();
    page->enableSuddenTermination();
    EXPECT_EQ(second.suddenTerminationDisabled, 0);
    EXPECT_EQ(second.enables, 1);

    // Unheld, each hold is asked for again.
    page->disableSuddenTermination();
    EXPECT_EQ(second.suddenTerminationDisabled, 1);
    page->enableSuddenTermination();
    EXPECT_EQ(second.suddenTerminationDisabled, 0);
    page->setCompositionDelegate(&owner);
}

TEST_F(CompositionTest, GroupingTakesOnlyTheGroupedObjectNotAnEqualOne)
{
    // Equal in style and frame, yet two shapes: both must stay on the page.
    auto a = box("same", pf::Rect(0, 0, 40, 20));
    auto b = box("same", pf::Rect(0, 0, 40, 20));
    page->addShape(a);
    page->addShape(b);
    ASSERT_TRUE(a->isEqual(*b));
    auto group = Group::groupWithShapes({b});
    page->insertGroupInParentAtIndex(group, page, 1);
    ASSERT_EQ(page->children().size(), 2u);
    EXPECT_EQ(page->children()[0], a);
    EXPECT_EQ(page->children()[1], group);
    EXPECT_EQ(group->children()[0], b);

    // The first selected index may lie past the children left after grouping: the group goes on top.
    auto boxes = addBoxes(2);
    auto late = Group::groupWithShapes({boxes[1], boxes[0]});
    page->insertGroupInParentAtIndex(late, page, 3);
    EXPECT_EQ(page->children().back(), late);
}

TEST_F(CompositionTest, RegistryGivesAnIdentifierTakenByAnotherShapeAFreshOne)
{
    auto a = box("a");
    page->addShape(a);
    auto twin = box("twin");
    twin->setIdentifier(a->identifier()); // a pasted copy of the same stored shape
    page->addShape(twin);
    EXPECT_NE(twin->identifier(), a->identifier());
    EXPECT_EQ(page->shapeForIdentifier(a->identifier()), a);
    EXPECT_EQ(page->shapeForIdentifier(twin->identifier()), twin);
    page->removeShape(twin);
    EXPECT_EQ(page->shapeForIdentifier(a->identifier()), a);

    // Inside a pasted group the renamed child keeps its place.
    auto child = box("child", pf::Rect(0, 0, 10, 10));
    child->setIdentifier(a->identifier());
    auto other = box("other", pf::Rect(30, 0, 10, 10));
    auto group = Group::groupWithShapes({child, other});
    group->commit();
    page->addShape(group);
    EXPECT_NE(child->identifier(), a->identifier());
    group->setFrame(pf::Rect(0, 0, 80, 20));
    EXPECT_EQ(child->frame(), pf::Rect(0, 0, 20, 20));
    EXPECT_EQ(page->shapeForIdentifier(child->identifier()), child);

    // One without an identifier gets one too; registering a shape again changes nothing; every entry
    // holds its shape under that shape's identifier, and none is kept under no identifier.
    auto nameless = box("nameless");
    nameless->setIdentifier(QString());
    page->addShape(nameless);
    EXPECT_FALSE(nameless->identifier().isEmpty());
    EXPECT_EQ(page->shapeForIdentifier(nameless->identifier()), nameless);
    const auto entries = page->registeredShapes().size();
    EXPECT_TRUE(page->registerShape(nameless));
    EXPECT_EQ(page->registeredShapes().size(), entries);
    EXPECT_FALSE(page->registeredShapes().contains(QString()));
    for (auto it = page->registeredShapes().cbegin(); it != page->registeredShapes().cend(); ++it) {
        ASSERT_NE(it.value(), nullptr) << it.key().toStdString();
        EXPECT_EQ(it.value()->identifier(), it.key());
    }
}

TEST_F(CompositionTest, WorksWithoutAnOwner)
{
    page->setCompositionDelegate(nullptr);
    EXPECT_EQ(page->undoManager(), nullptr);
    EXPECT_EQ(page->visibleRect(), pf::Rect(0, 0, 600, 400));
    EXPECT_TRUE(page->imageForIdentifier("X").isNull());
    EXPECT_EQ(page->activeHandle(), 0);
    auto boxes = addBoxes(3);
    page->moveShapeAtIndexToIndex(0, 3);
    page->removeShape(boxes[1]);
    page->setTitle("Page");
    auto copy = Composition::fromPlist(page->asPlist());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(titles(*copy), "ca");
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(owner.edits, 0);
}

// Shapes an undo step held to put back are freed on the turns after a new change drops the step, not inside
// that change; at once when the page went first.
TEST_F(CompositionTest, ShapesADroppedStepHeldAreFreedAfterTheChange)
{
    pf::VirtualClock clock;
    const auto turn = [&clock] {
        clock.advance(std::chrono::milliseconds(1));
        pf::drainMainQueue();
    };
    auto boxes = addBoxes(600);
    std::vector<std::weak_ptr<Shape>> held(boxes.begin(), boxes.end());
    const auto alive = [&held] {
        return std::count_if(held.begin(), held.end(), [](const auto& shape) { return !shape.expired(); });
    };
    page->removeShapes({boxes.begin(), boxes.end()});
    ASSERT_TRUE(owner.undo.undo());
    ASSERT_TRUE(owner.undo.redo()); // off the page again, held by the step that puts them back
    boxes.clear();
    EXPECT_EQ(alive(), 600);

    page->addShape(box("new")); // drops the undone step
    owner.undo.removeAllActions();
    EXPECT_EQ(alive(), 600);
    turn();
    EXPECT_EQ(alive(), 0);

    // With the page gone, nothing is left to free them later.
    auto more = addBoxes(3);
    std::vector<std::weak_ptr<Shape>> last(more.begin(), more.end());
    page->removeShapes({more.begin(), more.end()});
    more.clear();
    page->setCompositionDelegate(nullptr);
    page = pageOfSize(600, 400);
    page->setCompositionDelegate(&owner);
    owner.undo.removeAllActions();
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](const auto& shape) { return shape.expired(); }));
}

// Shapes added or removed together tell the owner what to draw again once they are all in place: as many
// as a view keeps apart as they came, more as one area covering them all, each before the change is done.
// A hold of the page opened by a command passes them on at its end; a hold of another page holds none.
TEST_F(CompositionTest, DisplayNoticesOfManyShapesReachTheOwnerAsOneAreaCoveringThemAll)
{
    struct Areas : RecordingCompositionDelegate {
        void compositionWasEditedInRectUpdatePalettes(Composition&, const pf::Rect& rect, bool palettes) override
        {
            calls << QStringLiteral("edited");
            areas.push_back(rect);
            allAskPalettes = allAskPalettes && palettes;
        }
        std::vector<pf::Rect> areas;
        bool allAskPalettes = true;
    } areas;
    page->setCompositionDelegate(&areas);
    const auto boxesAt = [&](int count) {
        Composition::Children made;
        std::vector<std::size_t> indexes;
        for (int i = 0; i < count; ++i) {
            made.push_back(box(QString::number(i), pf::Rect(12.0 * (i % 25), 30.0 * (i / 25), 10, 20)));
            indexes.push_back(std::size_t(i));
        }
        return std::pair(made, indexes);
    };
    const auto covers = [](const pf::Rect& area, const Composition::Children& shapes) {
        return std::all_of(shapes.begin(), shapes.end(),
                           [&](const auto& shape) { return area.contains(shape->frame()); });
    };

    const auto [few, fewIndexes] = boxesAt(3);
    page->insertShapesAtIndexes(few, fewIndexes);
    ASSERT_EQ(areas.areas.size(), 3u);
    for (std::size_t i = 0; i < few.size(); ++i)
        EXPECT_TRUE(areas.areas[i].contains(few[i]->frame())) << i;
    page->removeShapes(few);
    EXPECT_EQ(areas.takeCalls().filter(QRegularExpression("edited|changeDone")),
              (QStringList{"edited", "edited", "edited", "edited", "edited", "edited", "changeDone"}));
    areas.areas.clear();

    const auto [many, manyIndexes] = boxesAt(300);
    page->insertShapesAtIndexes(many, manyIndexes);
    ASSERT_EQ(areas.areas.size(), 1u);
    EXPECT_TRUE(covers(areas.areas.front(), many));
    page->removeShapes(many);
    EXPECT_EQ(areas.takeCalls().filter(QRegularExpression("edited|changeDone")),
              (QStringList{"edited", "edited", "changeDone"}));
    ASSERT_EQ(areas.areas.size(), 2u);
    EXPECT_TRUE(covers(areas.areas.back(), many));
    EXPECT_TRUE(areas.allAskPalettes);
    areas.areas.clear();

    // Held by a command around it: at the command's end, not the insertion's. Another page's hold under
    // way holds nothing of this one.
    {
        const HeldDisplayNotices command(*page);
        page->insertShapesAtIndexes(many, manyIndexes);
        EXPECT_TRUE(areas.areas.empty());
    }
    ASSERT_EQ(areas.areas.size(), 1u);
    EXPECT_TRUE(covers(areas.areas.front(), many));
    const auto other = pageOfSize(100, 100);
    {
        const HeldDisplayNotices elsewhere(*other);
        const HeldDisplayNotices here(*page);
        page->removeShapes(many);
        EXPECT_EQ(areas.areas.size(), 301u);
    }
    page->setCompositionDelegate(&owner);
}
