// Arranging: stacking order, grouping, aligning, distributing, the grid, fitting the page, hiding and
// clearing guides, each undone.
#include "canvas/support/CanvasFixture.h"

#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Group.h"
#include "model/Guide.h"
#include "platform/kit/Services.h"

#include <functional>

namespace {

using CanvasArrangeTest = CanvasFixture;

TEST_F(CanvasArrangeTest, StackingKeepsTheSelectedShapesInTheirOrder)
{
    makeCanvas();
    auto extra = addShape("Rectangle", pf::Rect(500, 500, 10, 10));
    // The fixture's four shapes plus the new rectangle, which sits last on the page; later orders
    // are checked against this one.
    const Canvas::Shapes start{rectangle, ellipse, line, group, extra};
    ASSERT_EQ(pageShapes(), start);
    canvas->replaceSelectionWithShapes({group, ellipse}); // selected out of page order
    endTurn();

    // Though selected as group then ellipse, the two reach the top in their page order, ellipse
    // below group, and the other three keep their order beneath.
    canvas->bringToFront();
    endTurn();
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{rectangle, line, extra, ellipse, group}));
    EXPECT_EQ(canvas->selectedShapes().size(), 2u);
    // After the move the selection's manipulator is still the page's last child, so its handles
    // draw over the shapes just raised.
    EXPECT_EQ(page->children().back(), canvas->manipulator()); // the handles stay above everything
    undo.undo();
    EXPECT_EQ(pageShapes(), start);

    // The selection is set again before the send-to-back, so that command starts from the same two
    // shapes.
    canvas->replaceSelectionWithShapes({group, ellipse});
    canvas->sendToBack();
    endTurn();
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{ellipse, group, rectangle, line, extra}));
    // The composition manipulator stays the page's first child, under the shapes sent to the back.
    EXPECT_EQ(page->children().front(), canvas->compositionManipulator());
    undo.undo();
    EXPECT_EQ(pageShapes(), start);
}

TEST_F(CanvasArrangeTest, GroupAndUngroupSelectWhatTheyMade)
{
    makeCanvas();
    int beeps = 0;
    // Each refusal is counted through the beep sink, so the count at the end shows that only the
    // one-shape group was refused.
    pf::ScopedBeepSink sink([&] { ++beeps; });
    canvas->replaceSelectionWithShape(rectangle);
    canvas->group(); // one shape: refused
    EXPECT_EQ(beeps, 1);

    // A group holding the old group: ungrouping it selects the inner group's leaves and keeps that group.
    canvas->replaceSelectionWithShapes({line, group});
    // The outer group takes the place at the end of the page, after rectangle and ellipse.
    canvas->group();
    endTurn();
    ASSERT_EQ(canvas->selectedShapes().size(), 1u);
    const auto outer = canvas->selectedShapes().front();
    EXPECT_TRUE(outer->isGroup());
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{rectangle, ellipse, outer}));
    // Clears the recorded owner calls so the count below covers only the ungroup.
    owner.takeCalls();
    canvas->ungroup();
    endTurn();
    // The inner group's own children, which the ungroup puts in the selection instead of that
    // group.
    const auto& inner = std::static_pointer_cast<Group>(group)->children();
    EXPECT_EQ(canvas->selectedShapes(), (Canvas::Shapes{line, inner[0], inner[1]}));
    // One replacement of the selection (the group let go, the leaves taken), not first the shapes put back
    // and then the leaves: a selection of thousands costs as much as the ungrouping.
    const QStringList heard = owner.takeCalls();
    EXPECT_EQ(heard.count(QStringLiteral("selectionDidChange")), 2) << heard.join(u' ').toStdString();
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{rectangle, ellipse, line, group}));
    // Undo selects what it puts back: the group, not its children inside it (which Delete refuses).
    undo.undo();
    endTurn();
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{rectangle, ellipse, outer}));
    EXPECT_EQ(canvas->selectedShapes(), (Canvas::Shapes{outer}));
    EXPECT_TRUE(canvas->canRemove());
    // The second undo takes the grouping back; the beep count still at 1 shows neither undo was
    // refused.
    undo.undo();
    endTurn();
    EXPECT_EQ(pageShapes(), (Canvas::Shapes{rectangle, ellipse, line, group}));
    EXPECT_EQ(beeps, 1);
}

// Every align and distribute moves frames in page points whatever the ruler origin, one undo a command.
TEST_F(CanvasArrangeTest, AlignAndDistributeInPagePoints)
{
    struct Case {
        const char* what;
        std::function<void(Canvas&)> command;
        std::vector<pf::Rect> frames;
        std::vector<pf::Rect> expected;
    };
    // Right align with negative edges: the right edges are -80 and -50, so the first frame moves
    // to x = -70. Centres 10 and 90 meet at 50, giving x = 40. For three frames the expected left
    // edges are evenly spaced at 0, 50 and 100 whatever the widths; two frames, or three on one
    // edge, stay put.
    const Case cases[] = {
        {"left", &Canvas::alignShapesLeft, {{10, 0, 20, 10}, {40, 30, 10, 10}}, {{10, 0, 20, 10}, {10, 30, 10, 10}}},
        {"right of negative edges", &Canvas::alignShapesRight, {{-100, 0, 20, 10}, {-60, 30, 10, 10}},
         {{-70, 0, 20, 10}, {-60, 30, 10, 10}}},
        {"centres on one vertical", &Canvas::alignShapesCenterVertical, {{0, 0, 20, 10}, {80, 30, 20, 10}},
         {{40, 0, 20, 10}, {40, 30, 20, 10}}},
        {"top", &Canvas::alignShapesTop, {{0, 20, 10, 10}, {30, 50, 10, 10}}, {{0, 20, 10, 10}, {30, 20, 10, 10}}},
        {"bottom", &Canvas::alignShapesBottom, {{0, 20, 10, 10}, {30, 50, 10, 30}}, {{0, 70, 10, 10}, {30, 50, 10, 30}}},
        {"centres on one horizontal", &Canvas::alignShapesCenterHorizontal, {{0, 0, 10, 20}, {30, 80, 10, 20}},
         {{0, 40, 10, 20}, {30, 40, 10, 20}}},
        {"distribute 0, 10, 100", &Canvas::evenlyDistributeShapesHorizontal,
         {{0, 0, 5, 5}, {10, 20, 50, 5}, {100, 40, 5, 5}}, {{0, 0, 5, 5}, {50, 20, 50, 5}, {100, 40, 5, 5}}},
        {"distribute two", &Canvas::evenlyDistributeShapesVertical, {{0, 0, 5, 5}, {10, 70, 5, 5}},
         {{0, 0, 5, 5}, {10, 70, 5, 5}}},
        {"distribute on one edge", &Canvas::evenlyDistributeShapesVertical, {{0, 30, 5, 5}, {10, 30, 5, 5}, {20, 30, 9, 9}},
         {{0, 30, 5, 5}, {10, 30, 5, 5}, {20, 30, 9, 9}}},
    };
    // Both ruler origins expect the same frames, so the commands work in page points and not in
    // ruler coordinates.
    for (const QVRectCorner origin : {QVRectCornerTopLef, QVRectCornerMidMid}) {
        makeCanvas();
        page->setRulerOriginCorner(origin);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", ruler origin " << static_cast<int>(origin));
            Canvas::Shapes shapes;
            for (const pf::Rect& f : c.frames)
                shapes.push_back(addShape("Rectangle", f));
            canvas->replaceSelectionWithShapes(shapes);
            endTurn();
            c.command(*canvas);
            endTurn();
            for (std::size_t i = 0; i < shapes.size(); ++i)
                EXPECT_EQ(shapes[i]->frame(), c.expected[i]) << i;
            EXPECT_EQ(canvas->selectedShapes().size(), shapes.size());
            // Cases whose expected frames equal their start frames are not undone; only the cases
            // that move something check that one undo restores every frame.
            if (c.expected != c.frames) {
                undo.undo();
                for (std::size_t i = 0; i < shapes.size(); ++i)
                    EXPECT_EQ(shapes[i]->frame(), c.frames[i]) << i;
            }
            // The case's shapes are removed so the next case starts with only the fixture's
            // shapes.
            canvas->selectNone();
            for (const auto& s : shapes)
                page->removeShape(s);
        }
    }

    // A locked shape in the selection: nothing moves.
    makeCanvas();
    // With one locked shape in the selection, neither the top nor the left align moves the other,
    // so the ellipse keeps its fixture frame.
    rectangle->setLocked(true);
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    canvas->alignShapesTop();
    canvas->alignShapesLeft();
    EXPECT_EQ(ellipse->frame(), pf::Rect(300, 100, 80, 80));
}

TEST_F(CanvasArrangeTest, AlignToGridSparesLockedShapesAndTheSelection)
{
    makeCanvas();
    // A tolerance of 10 puts (13, 17) far enough off the grid that the aligned frame differs, as
    // checked below.
    page->setGridTolerance(10);
    auto loose = addShape("Rectangle", pf::Rect(13, 17, 24, 26));
    auto locked = addShape("Rectangle", pf::Rect(53, 57, 24, 26));
    locked->setLocked(true);
    canvas->replaceSelectionWithShape(loose);
    // The handle frame is taken before aligning so the test can show that it moved along with the
    // shape.
    const pf::Rect selectionFrame = canvas->manipulator()->frame();
    canvas->alignShapesToGrid();
    endTurn();
    EXPECT_EQ(loose->frame(), page->gridAlignedRectForRect(pf::Rect(13, 17, 24, 26)));
    EXPECT_NE(loose->frame(), pf::Rect(13, 17, 24, 26));
    // The locked rectangle is not in the selection, yet it is listed here to show that it keeps
    // its frame.
    EXPECT_EQ(locked->frame(), pf::Rect(53, 57, 24, 26));
    // The selection is not aligned as a shape of its own: it follows the shape it holds.
    EXPECT_EQ(canvas->manipulator()->frame(), loose->frame());
    EXPECT_NE(canvas->manipulator()->frame(), selectionFrame);
    undo.undo();
    EXPECT_EQ(loose->frame(), pf::Rect(13, 17, 24, 26));
}

TEST_F(CanvasArrangeTest, FittingThePageMovesTheSelectionToItsOrigin)
{
    for (const QVRectCorner origin : {QVRectCornerTopLef, QVRectCornerMidMid}) {
        SCOPED_TRACE(static_cast<int>(origin));
        makeCanvas();
        page->setRulerOriginCorner(origin);
        // A page of a preset's size and name: fitted, its size is no longer the preset's.
        auto preset = page->metrics()->copy();
        // The preset-like name is set on a copy of the page's metrics, then that copy is put back
        // on the page.
        preset->setName(QStringLiteral("Desktop – 1024 × 768 pt"));
        page->setMetrics(preset);
        // The rectangle (100, 100, 100, 60) and the ellipse (300, 100, 80, 80) span 280 by 80. The
        // page shrinks to that size, and each shape shifts by (-100, -100), so the ellipse lands
        // at (200, 0).
        canvas->replaceSelectionWithShapes({rectangle, ellipse}); // (100, 100) to (380, 180)
        canvas->resizeCanvasToFitSelection();
        endTurn();
        EXPECT_EQ(page->frame(), pf::Rect(0, 0, 280, 80));
        EXPECT_TRUE(page->metrics()->isCustom()) << page->metrics()->name().toStdString();
        EXPECT_FALSE(page->metrics()->displayString().contains("Desktop"));
        EXPECT_EQ(rectangle->frame(), pf::Rect(0, 0, 100, 60));
        EXPECT_EQ(ellipse->frame(), pf::Rect(200, 0, 80, 80));
    }
}

TEST_F(CanvasArrangeTest, HideChecksLocksAndTheApplicationsHideMinimises)
{
    makeCanvas();
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    // With an argument, hide records a hideApplication call on the window services and leaves the
    // selected shapes visible.
    canvas->hide(8989);
    EXPECT_EQ(windowServices.calls, QStringList{QStringLiteral("hideApplication")});
    EXPECT_FALSE(rectangle->isHidden());

    // One locked shape in the selection stops the hide for every selected shape, the unlocked
    // rectangle too.
    ellipse->setLocked(true);
    canvas->hide();
    EXPECT_FALSE(rectangle->isHidden());
    ellipse->setLocked(false);
    canvas->hide();
    EXPECT_TRUE(rectangle->isHidden());
    EXPECT_TRUE(ellipse->isHidden());
    // Locking the hidden selection makes unhide refuse, and unlocking lets it through; unhide
    // leaves the shapes unlocked.
    canvas->lock();
    canvas->unhide(); // locked: refused
    EXPECT_TRUE(rectangle->isHidden());
    canvas->unlock();
    canvas->unhide();
    EXPECT_FALSE(rectangle->isHidden());
    EXPECT_FALSE(ellipse->isLocked());
}

TEST_F(CanvasArrangeTest, ClearingGuidesIsOneUndoableStep)
{
    makeCanvas();
    Composition::Guides guides;
    for (double x : {50.0, 150.0, 250.0})
        guides.push_back(Guide::make(page.get(), 0, pf::Point(x, 0), pf::Point(x, 600)));
    page->setUserGuides(guides);
    canvas->clearGuides();
    endTurn();
    EXPECT_TRUE(page->userGuides().empty());
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Edit Guides"));
    undo.undo();
    EXPECT_EQ(page->userGuides(), guides);
    // After one undo nothing is left to undo, so setting the guides above made no step of its own
    // and the clear is a single step.
    EXPECT_FALSE(undo.canUndo());
}

} // namespace
