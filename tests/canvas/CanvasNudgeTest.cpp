// The arrow keys: nudge and jump distances, the guides shown after a nudge and their clearing, locked
// selections, and selecting the nearest shape in a direction.
#include "canvas/support/CanvasFixture.h"

#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Group.h"
#include "model/Guide.h"
#include "model/Rectangle.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Services.h"
#include "shapes/Bezier.h"
#include "shapes/Callout.h"

namespace {

using CanvasNudgeTest = CanvasFixture;

TEST_F(CanvasNudgeTest, TheStepFollowsTheGridAndOption)
{
    makeCanvas();
    page->setGridTolerance(10);
    struct Case {
        bool grid;
        int key;
        Qt::KeyboardModifiers modifiers;
        pf::Point moved;
    };
    const Case cases[] = {
        {true, Qt::Key_Right, {}, {10, 0}},
        {true, Qt::Key_Right, Qt::AltModifier, {1, 0}},
        {true, Qt::Key_Down, Qt::ShiftModifier, {0, 100}},
        {true, Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier, {0, -10}},
        {false, Qt::Key_Left, {}, {-1, 0}},
        {false, Qt::Key_Left, Qt::ShiftModifier, {-10, 0}},
        {false, Qt::Key_Up, Qt::AltModifier, {0, -10}},
    };
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " " << c.key << " " << c.modifiers.toInt());
        page->setGridEnabled(c.grid);
        const pf::Rect before = rectangle->frame(), other = ellipse->frame();
        keyDown(c.key, c.modifiers);
        endTurn();
        EXPECT_EQ(rectangle->frame(), before.offsetBy(c.moved.x, c.moved.y));
        EXPECT_EQ(ellipse->frame(), other.offsetBy(c.moved.x, c.moved.y));
        EXPECT_EQ(canvas->manipulator()->frame(), QVCombineRects(rectangle->frame(), ellipse->frame()));
        // One press, one undo.
        undo.undo();
        EXPECT_EQ(rectangle->frame(), before);
        EXPECT_EQ(ellipse->frame(), other);
        undo.redo();
        advance(1);
    }
}

TEST_F(CanvasNudgeTest, ANudgeShowsTheGuidesOfItsNewPlaceForAQuarterSecond)
{
    makeCanvas();
    // The rectangle's top lies on the ellipse's: a guide along y 100 after a step right.
    canvas->replaceSelectionWithShape(rectangle);
    keyDown(Qt::Key_Right);
    EXPECT_TRUE(canvas->tempGuides().empty()); // shown after the key is handled
    advance(0);
    ASSERT_FALSE(canvas->tempGuides().empty());
    EXPECT_TRUE(std::any_of(canvas->tempGuides().begin(), canvas->tempGuides().end(),
                            [](const auto& g) { return !g->isVertical() && g->p1().y == 100; }));
    EXPECT_EQ(rectangle->frame(), pf::Rect(101, 100, 100, 60)); // the frame itself did not snap
    advance(0.2);
    EXPECT_FALSE(canvas->tempGuides().empty());
    advance(0.06);
    EXPECT_TRUE(canvas->tempGuides().empty());
    EXPECT_TRUE(canvas->snappedSet().empty());

    // Several quick nudges: each clearing takes whatever is shown when it comes.
    keyDown(Qt::Key_Right);
    advance(0.1);
    keyDown(Qt::Key_Right);
    advance(0.1);
    EXPECT_FALSE(canvas->tempGuides().empty());
    advance(0.3);
    EXPECT_TRUE(canvas->tempGuides().empty());
}

// A nudge of a selection of every sort of kind is one step: undo puts back exactly what each shape stored
// before, redo what it stored after (a callout's tip, a curve's points, a line's ends, a group's members).
// Each shape records its move as it goes; the end of the move sets nothing again.
TEST_F(CanvasNudgeTest, ANudgeOfEveryKindIsOneStepThatUndoAndRedoPutBackExactly)
{
    makeCanvas();
    page->setGridEnabled(false);
    addShape("Callout", pf::Rect(500, 400, 60, 40));
    addShape("Star", pf::Rect(600, 60, 50, 50));
    addShape("TitleBox", pf::Rect(620, 300, 120, 80));
    auto curve = std::dynamic_pointer_cast<Bezier>(addShape("Bezier", pf::Rect(300, 450, 10, 10)));
    ASSERT_TRUE(curve);
    // Points off the whole numbers: a move and its undo by adding and taking 1 would not give them back.
    curve->setModelPointsControlPointsRegen({pf::Point(300.1, 450.3), pf::Point(380.7, 520.9), pf::Point(420.2, 455.55)},
                                            {{pf::Point(300.1, 450.3), pf::Point(300.1, 450.3)},
                                             {pf::Point(330.3, 470.1), pf::Point(370.6, 530.2)},
                                             {pf::Point(400.4, 500.5), pf::Point(410.3, 460.1)}},
                                            true);
    endTurn();
    const auto stored = [&] {
        std::vector<pf::Value> forms;
        for (const auto& shape : pageShapes())
            forms.push_back(shape->asPlist());
        return forms;
    };
    canvas->replaceSelectionWithShapes(pageShapes());
    endTurn();
    const std::vector<pf::Value> before = stored();

    keyDown(Qt::Key_Right);
    endTurn();
    const std::vector<pf::Value> after = stored();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NE(after[i], before[i]) << i;
    EXPECT_DOUBLE_EQ(curve->modelPoints()[1].x, 380.7 + 1);

    undo.undo();
    endTurn();
    EXPECT_EQ(stored(), before);
    undo.redo();
    endTurn();
    EXPECT_EQ(stored(), after);
}

// A nudge looks for the shapes on its lines in the page's index: it finds those far off on the page, inside
// groups too (a turned group's shapes by their own unturned rects, as every snap takes them), and shows the
// guides and marks a search of every shape shows.
TEST_F(CanvasNudgeTest, ANudgeFindsTheShapesOnItsLinesAnywhereOnThePage)
{
    makeCanvas(4000, 3000);
    page->setGridEnabled(false);
    // A crowd on none of the rectangle's lines (after a step right: x 101, 151, 201; y 100, 130, 160).
    for (int i = 0; i < 400; ++i)
        addShape(i % 3 ? "Rectangle" : "Ellipse", pf::Rect(40 + (i % 20) * 190, 300 + (i / 20) * 130, 30 + i % 7, 20 + i % 5));
    auto inner = Shape::make<Rectangle>(pf::Rect(126, 2500, 50, 40));
    auto turned = Group::groupWithShapes({inner, Shape::make<Rectangle>(pf::Rect(2000, 2500, 30, 30))});
    turned->setRotationAngle(90);
    page->addShape(turned);
    auto farther = addShape("Ellipse", pf::Rect(201, 2800, 50, 50));
    const auto guides = [&] {
        std::vector<std::pair<pf::Point, pf::Point>> ends;
        for (const auto& guide : canvas->tempGuides())
            ends.emplace_back(guide->p1(), guide->p2());
        return ends;
    };

    canvas->replaceSelectionWithShape(rectangle);
    keyDown(Qt::Key_Right);
    advance(0);
    const auto shown = guides();
    const Canvas::Shapes marked = canvas->snappedSet();
    // The nearest on each axis: the ellipse along y 100, the turned group's shape along x 151.
    EXPECT_TRUE(std::find(marked.begin(), marked.end(), inner) != marked.end());
    EXPECT_TRUE(std::find(marked.begin(), marked.end(), ellipse) != marked.end());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& g) { return g.first.x == 151 && g.second.x == 151; }));

    // The same snap over every shape of the page.
    canvas->clearTempGuidesNow();
    const auto m = canvas->manipulator();
    canvas->setWantsSnap(true);
    m->gatherSnapShapes();
    (void)m->snapRectForRect(m->frame(), false, true, nullptr);
    m->clearSnapShapes();
    canvas->setWantsSnap(false);
    EXPECT_EQ(guides(), shown);
    EXPECT_EQ(canvas->snappedSet(), marked);

    // Moved next to the farther one, the step finds it, by its index entry brought up to date.
    farther->setFrame(pf::Rect(201, 900, 50, 50));
    canvas->clearTempGuidesNow();
    keyDown(Qt::Key_Left);
    keyDown(Qt::Key_Right);
    advance(0);
    EXPECT_TRUE(std::find(canvas->snappedSet().begin(), canvas->snappedSet().end(), farther) != canvas->snappedSet().end());
}

// Once a nudge's guides go, only where each guide and mark showed is drawn again: a whole page selected and
// nudged is not drawn a second time, and what shows then is what a whole repaint shows.
TEST_F(CanvasNudgeTest, TheGuidesOfANudgeGoWithoutDrawingTheSelectionAgain)
{
    makeCanvas();
    std::vector<std::shared_ptr<Shape>> many{rectangle};
    for (int i = 0; i < 200; ++i)
        many.push_back(addShape("Ellipse", pf::Rect(300 + (i % 20) * 20, 300 + (i / 20) * 20, 14, 12)));
    canvas->replaceSelectionWithShapes(many);
    const auto shown = [&] { return shownCanvas(); };
    shown();
    keyDown(Qt::Key_Right);
    advance(0);
    ASSERT_FALSE(canvas->tempGuides().empty()) << "the rectangle's top still lies on the ellipse's";
    shown();
    canvas->resetDrawingStats();
    advance(0.26);
    ASSERT_TRUE(canvas->tempGuides().empty());
    const QImage cleared = shown();
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 60u);
    canvas->setNeedsDisplay();
    EXPECT_EQ(cleared, shown());
}

// At a small zoom a selection's rotation and connection handles stand far from its shape: a nudge and its
// undo draw no shape under them, nor the page between, and what shows then is what a whole repaint shows.
TEST_F(CanvasNudgeTest, ANudgeAndItsUndoDrawAgainWhereTheHandlesWereNotThePageBetween)
{
    makeCanvas();
    crowdThePageAtAQuarter();
    // Small, between the rows and columns: its handles stand far out over the shapes about it.
    const auto moved = addShape("Rectangle", pf::Rect(633.37, 631.71, 5.5, 5.5));
    canvas->replaceSelectionWithShape(moved);
    const auto shown = [&] { return shownCanvas(); };
    advance(0.5);
    shown();
    const pf::Rect before = moved->frame();
    canvas->resetDrawingStats();
    keyDown(Qt::Key_Right);
    advance(0);
    const QImage nudged = shown();
    endTurn();
    // The handles' bounds meet about a hundred shapes, their pieces some sixty. The handles and the guide
    // go over the page as the canvas keeps it: only the shape, then the neighbour its guide marks, are
    // drawn again, with those they meet (some twenty over the two paints).
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 30u);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(nudged), 0);

    // The undo puts the frame back as it was, its fractions too (a nudge rounds it to whole points), and
    // fits the selection to it again: its handles go back over the page as kept.
    advance(0.5);
    shown();
    canvas->resetDrawingStats();
    undo.undo();
    endTurn();
    const QImage undone = shown();
    EXPECT_EQ(moved->frame(), before);
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 25u);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(undone), 0);
}

// A nudge of hundreds of shapes asks for more areas than the canvas marks apart: past those it marks them
// together. What shows, at the nudge and at its undo, is what a whole repaint shows; the rows below the
// nudged ones are not drawn again.
TEST_F(CanvasNudgeTest, ANudgeOfHundredsOfShapesShowsWhatAWholeRepaintShows)
{
    makeCanvas();
    crowdThePageAtAQuarter();
    std::vector<std::shared_ptr<Shape>> topRows;
    for (const auto& child : page->children())
        if (child->frame().size == pf::Size(24, 18) && child->frame().y() < 600)
            topRows.push_back(child);
    ASSERT_EQ(topRows.size(), 420u);
    canvas->replaceSelectionWithShapes(topRows);
    const auto shown = [&] { return shownCanvas(); };
    advance(0.5);
    shown();
    canvas->resetDrawingStats();
    keyDown(Qt::Key_Right);
    advance(0);
    const QImage nudged = shown();
    EXPECT_LT(canvas->drawingStats().shapesDrawn, 600u);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(nudged), 0);

    advance(0.5);
    shown();
    undo.undo();
    endTurn();
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(shown()), 0);
}

// Callouts whose tails cross the view from far off (the tips stay where they were set): a nudge among the
// tails paints its few pixels with each tail cut to them, and shows what a whole repaint shows.
TEST_F(CanvasNudgeTest, ANudgeAmongTailsFromFarOffShowsWhatAWholeRepaintShows)
{
    makeCanvas();
    for (int i = 0; i < 6; ++i) {
        auto callout = addShape("Callout", pf::Rect(700 + 20 * i, 560, 40, 30));
        static_cast<Callout&>(*callout).setTailTip({30.0 + 9 * i, 20});
    }
    const auto moved = addShape("Rectangle", pf::Rect(200, 160, 12, 10));
    canvas->replaceSelectionWithShape(moved);
    advance(0.5);
    shownCanvas();
    keyDown(Qt::Key_Right);
    advance(0);
    const QImage nudged = shownCanvas();
    endTurn();
    // A cut edge runs within a 128th of a pixel of the whole one (Qt rounds the cut points to its 64ths):
    // where the edges of several tails meet in a pixel, a few levels apart.
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(nudged, 12), 0);
}

TEST_F(CanvasNudgeTest, ALockedSelectionStaysAndBeeps)
{
    makeCanvas();
    int beeps = 0;
    pf::ScopedBeepSink sink([&] { ++beeps; });
    rectangle->setLocked(true);
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    const pf::Rect before = ellipse->frame();
    keyDown(Qt::Key_Right);
    keyDown(Qt::Key_Down, Qt::ShiftModifier);
    advance(1);
    EXPECT_EQ(rectangle->frame(), pf::Rect(100, 100, 100, 60));
    EXPECT_EQ(ellipse->frame(), before);
    EXPECT_EQ(beeps, 2);
}

// The pointer resting on a page edge makes the page's own handles current; the arrow keys then move no
// shape and not the page either: nothing to undo, the page where it was in the view.
TEST_F(CanvasNudgeTest, ArrowsWithThePointerOnAPageEdgeMoveNeitherThePageNorItsShapes)
{
    makeCanvas();
    const pf::Rect pageFrame = page->frame();
    const auto shapeFrames = [this] {
        std::vector<pf::Rect> frames;
        for (const auto& shape : pageShapes())
            frames.push_back(shape->frame());
        return frames;
    };
    for (const pf::Point edge : {pf::Point(pageFrame.maxX(), pageFrame.midY()), pf::Point(pageFrame.midX(), pageFrame.maxY()),
                                 QVRectGetBotRitPoint(pageFrame)}) {
        SCOPED_TRACE(testing::Message() << edge.x << ", " << edge.y);
        canvas->selectNone();
        hover(edge);
        endTurn();
        ASSERT_TRUE(canvas->hasCompositionSelection());
        undo.removeAllActions();
        const pf::Point scrolled = scrollView->scrollOrigin();
        const pf::Rect shownPage = canvas->convertRectFromComposition(page->frame());
        const std::vector<pf::Rect> frames = shapeFrames();
        keyDown(Qt::Key_Right);
        keyDown(Qt::Key_Down, Qt::ShiftModifier);
        endTurn();
        advance(1);
        EXPECT_FALSE(undo.canUndo()) << undo.undoMenuItemTitle().toStdString();
        EXPECT_EQ(page->frame(), pageFrame);
        EXPECT_EQ(scrollView->scrollOrigin(), scrolled);
        EXPECT_EQ(canvas->convertRectFromComposition(page->frame()), shownPage);
        EXPECT_EQ(shapeFrames(), frames);
    }
}

TEST_F(CanvasNudgeTest, TheNudgeIsInPageCoordinatesWhateverTheRulerOrigin)
{
    for (const QVRectCorner origin : {QVRectCornerTopLef, QVRectCornerMidMid, QVRectCornerBotRit}) {
        SCOPED_TRACE(static_cast<int>(origin));
        makeCanvas();
        page->setRulerOriginCorner(origin);
        canvas->replaceSelectionWithShape(rectangle);
        keyDown(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(rectangle->frame(), pf::Rect(90, 100, 100, 60));
        advance(1);
    }
}

// Line centre (175, 325); rectangle (150, 130), ellipse (340, 140), group (450, 340).
TEST_F(CanvasNudgeTest, ArrowsWithControlSelectTheNearestShapeThatWay)
{
    makeCanvas();
    struct Case {
        const char* what;
        std::shared_ptr<Shape> from; // null: nothing selected
        int key;
        Qt::KeyboardModifiers modifiers;
        std::shared_ptr<Shape> expected;
    };
    const Case cases[] = {
        {"up by height: the far-aside, slightly lower centre", line, Qt::Key_Up, {}, ellipse},
        {"up in a straight line", line, Qt::Key_Up, Qt::AltModifier, rectangle},
        {"down from the top of the page", nullptr, Qt::Key_Down, {}, rectangle},
        {"right: by width, the line just right and far below", rectangle, Qt::Key_Right, {}, line},
        {"left of the leftmost: nothing, the selection stays", rectangle, Qt::Key_Left, {}, rectangle},
        {"up from the ellipse: the rectangle's centre is above", ellipse, Qt::Key_Up, {}, rectangle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.from)
            canvas->replaceSelectionWithShape(c.from);
        else
            canvas->selectNone();
        keyDown(c.key, Qt::ControlModifier | c.modifiers);
        EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{c.expected});
    }

    // Centres level with the reference never qualify; shapes inside groups are never candidates; of two at
    // the same distance the lower in the page wins.
    auto level = addShape("Rectangle", pf::Rect(600, 120, 20, 20));   // centre y 130, as the rectangle's
    auto twinA = addShape("Rectangle", pf::Rect(140, 400, 20, 20));   // centre (150, 410)
    auto twinB = addShape("Rectangle", pf::Rect(140, 400, 20, 20));   // the same centre, above twinA
    (void)twinB;
    canvas->replaceSelectionWithShape(rectangle);
    keyDown(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{ellipse});
    canvas->replaceSelectionWithShape(line);
    keyDown(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{group}); // centre y 340 beats 410
    canvas->replaceSelectionWithShape(group);
    keyDown(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{twinA});
    (void)level;
}

} // namespace
