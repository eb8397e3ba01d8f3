// Snapping and user guides end to end: Qt events on the offscreen canvas, as a user drags.
#include "canvas/support/CanvasFixture.h"
#include "canvas/ToolTip.h"

#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Guide.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Cursor.h"
#include "platform/kit/Poof.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

class CanvasSnappingTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        pf::UserDefaultsStore::standard().setBoolForKey(true, QStringLiteral("SnapEnabled"));
    }
};

// The page's corner handles show a drawn double arrow turned to each corner, its hot spot on the arrow
// pointing at that corner; each cursor is made once.
TEST(CanvasResizeCursors, EachCornerHasItsTurnedArrowMadeOnce)
{
    const struct {
        const pf::Cursor& (*cursor)();
        pf::Point hotSpot;
        QPoint inkAt; // inside the arrow's head at that corner, at 1x
    } cases[] = {
        {&Canvas::resizeDiagonalTopLefCursor, {6.5, 6.5}, {2, 2}},
        {&Canvas::resizeDiagonalTopRitCursor, {12.5, 6.5}, {16, 2}},
        {&Canvas::resizeDiagonalBotLefCursor, {6.5, 12.5}, {2, 16}},
        {&Canvas::resizeDiagonalBotRitCursor, {12.5, 12.5}, {16, 16}},
    };
    for (const auto& c : cases) {
        const pf::Cursor& cursor = c.cursor();
        EXPECT_EQ(&cursor, &c.cursor());
        EXPECT_EQ(cursor.shape(), pf::Cursor::Shape::Custom);
        EXPECT_EQ(cursor.image().size(), pf::Size(19, 19));
        EXPECT_NEAR(cursor.hotSpot().x, c.hotSpot.x, 1e-9);
        EXPECT_NEAR(cursor.hotSpot().y, c.hotSpot.y, 1e-9);
        const QImage bitmap = cursor.image().bestBitmap(1);
        const QColor ink = bitmap.pixelColor(c.inkAt);
        EXPECT_GT(ink.alpha(), 200) << c.inkAt.x() << "," << c.inkAt.y();
        EXPECT_LT(ink.lightness(), 80);
        EXPECT_EQ(bitmap.pixelColor(QPoint(18 - c.inkAt.x(), c.inkAt.y())).alpha() < 100, true)
            << "the other corner across is clear";
    }
}

TEST_F(CanvasSnappingTest, ASlowDragLandsOnTheNeighboursEdgeAndOneUndoPutsItBack)
{
    // The rectangle (100, 100, 100, 60) is dragged slowly towards the ellipse, whose left edge is at 300:
    // its right edge ends 3 points short and snaps on.
    const pf::Rect before = rectangle->frame();
    const pf::Point start(150, 130);
    press(start);
    dragTo(start + pf::Point(40, 0));
    for (double x = 40; x <= 97; x += 0.5) // under a page point a step: snapping is wanted
        dragTo(start + pf::Point(x, 0.25));
    EXPECT_TRUE(canvas->wantsSnap());
    EXPECT_EQ(rectangle->frame().maxX(), 300);
    EXPECT_FALSE(canvas->tempGuides().empty());
    release(start + pf::Point(97, 0.25));
    endTurn();
    EXPECT_EQ(rectangle->frame().maxX(), 300);
    EXPECT_TRUE(canvas->tempGuides().empty());
    EXPECT_TRUE(canvas->snappedSet().empty());
    EXPECT_FALSE(ellipse->isSnapped());
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(rectangle->frame(), before);
}

TEST_F(CanvasSnappingTest, APageEdgeDraggedSlowlyPastAShapesEdgeIsNotPulledOntoIt)
{
    // A shape whose right edge is 3 points inside the page's right edge (800); the page's edge is dragged
    // slowly in to 2 points past it. The page's size is the user's: nothing pulls it, no guide shows.
    const auto shape = addShape("Rectangle", pf::Rect(600, 250, 197, 100));
    canvas->selectNone();
    endTurn();
    const double top = page->frame().y(), height = page->frame().height();
    hover(pf::Point(800, 300));
    press(pf::Point(800, 300));
    ASSERT_TRUE(canvas->hasCompositionSelection());
    for (double x = 800; x >= 795; x -= 0.5)
        dragTo(pf::Point(x, 300.25));
    EXPECT_TRUE(canvas->wantsSnap());
    EXPECT_TRUE(canvas->tempGuides().empty());
    EXPECT_FALSE(shape->isSnapped());
    release(pf::Point(795, 300.25));
    endTurn();
    EXPECT_EQ(page->frame().maxX(), 795) << "the page's edge follows the pointer, not the shape's edge";
    EXPECT_EQ(page->frame().y(), top);
    EXPECT_EQ(page->frame().height(), height);
}

TEST_F(CanvasSnappingTest, WithTheGridOffAToolsPlacedPointsSnapToShapes)
{
    // A slow approach to the ellipse's left edge (x 300) from below it, ending 3 points short: the brush's
    // release and the path's placed point land on the edge.
    ASSERT_FALSE(page->isGridEnabled());
    const pf::Point start(200, 220);
    const auto approach = [&] {
        for (double x = 250; x <= 297; x += 0.5)
            dragTo(pf::Point(x, 220.25));
    };
    struct Case {
        const char* name;
        int key;
        const char* text;
        std::function<void()> draw;
        // Made before the tool is chosen: a gesture whose end must not decide this one's snapping.
        std::function<void()> before = [] {};
    };
    const auto hoverApproach = [&] {
        for (double x = 250; x <= 297; x += 0.5)
            hover(pf::Point(x, 220.25));
    };
    const auto fastDrag = [&] {
        const pf::Point from = QVRectGetMidMidPoint(rectangle->frame());
        drag(from, from + pf::Point(97, 40), {}, 2);
        ASSERT_TRUE(undo.undo());
        canvas->selectNone();
    };
    const Case cases[] = {
        {"brush", Qt::Key_B, "b",
         [&] {
             press(start);
             approach();
             release(pf::Point(297, 220.25));
         }},
        {"path", Qt::Key_S, "s",
         [&] {
             click(start);
             approach();
             click(pf::Point(297, 220.25));
             keyDown(Qt::Key_Escape);
         }},
        {"pen after a fast drag", Qt::Key_P, "p",
         [&] {
             hover(start);
             click(start);
             hoverApproach();
             click(pf::Point(297, 220.25));
             keyDown(Qt::Key_Escape);
         },
         fastDrag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        keyDown(c.key, {}, QString::fromLatin1(c.text));
        ASSERT_TRUE(canvas->mouseStrategy());
        c.draw();
        advance(0.2);
        endTurn();
        const Canvas::Shapes shapes = pageShapes();
        ASSERT_FALSE(shapes.empty());
        const auto drawn = shapes.back();
        EXPECT_NEAR(drawn->frame().standardized().maxX(), 300, 1e-9 * 300);
        ASSERT_TRUE(undo.undo());
    }
}

TEST_F(CanvasSnappingTest, FastDragsDoNotSnap)
{
    // Fast on both axes at every step.
    const pf::Point start(150, 130);
    drag(start, start + pf::Point(97, 40), {}, 2);
    endTurn();
    EXPECT_EQ(rectangle->frame().maxX(), 297);
}

TEST_F(CanvasSnappingTest, AUserGuideDroppedOutOfSightIsDeletedAndOneUndoRestoresIt)
{
    auto guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(250, -1e6), pf::Point(250, 1e6));
    canvas->addUserGuide(guide);
    endTurn();
    undo.removeAllActions();
    ASSERT_EQ(page->userGuides().size(), 1u);
    ASSERT_TRUE(canvas->userGuideAtPoint(viewPoint(pf::Point(250, 500))));

    // Dragged out of the visible area (far left of the canvas) and released there.
    press(pf::Point(250, 500));
    dragTo(pf::Point(100, 500));
    dragTo(canvas->convertPointToComposition(pf::Point(-200, 600)));
    release(canvas->convertPointToComposition(pf::Point(-200, 600)));
    endTurn();
    EXPECT_TRUE(page->userGuides().empty());
    // A puff at the drop point, gone after a quarter of a second.
    ASSERT_NE(pf::currentPoof(), nullptr);
    EXPECT_TRUE(pf::currentPoof()->isVisible());
    EXPECT_TRUE(pf::currentPoof()->geometry().contains(canvas->mapToGlobal(QPoint(-200, 600))));
    advance(0.3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pf::currentPoof(), nullptr);
    ASSERT_TRUE(undo.undo());
    ASSERT_EQ(page->userGuides().size(), 1u);
    EXPECT_EQ(page->userGuides().front()->p1().x, 250);
}

TEST_F(CanvasSnappingTest, AUserGuideDragIsOneUndoStep)
{
    auto guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(250, -1e6), pf::Point(250, 1e6));
    canvas->addUserGuide(guide);
    endTurn();
    undo.removeAllActions();
    press(pf::Point(250, 500));
    for (double x = 260; x <= 320; x += 10)
        dragTo(pf::Point(x, 500));
    release(pf::Point(320, 500));
    endTurn();
    ASSERT_EQ(page->userGuides().size(), 1u);
    EXPECT_EQ(page->userGuides().front()->p1().x, 320);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(page->userGuides().front()->p1().x, 250);
    EXPECT_FALSE(undo.canUndo());
}

// Where a dragged user guide lands and what its tool tip says: on the grid (from the page's corner at
// spacing 1 in points, from its centre otherwise), off it with Option, in the page's units.
TEST_F(CanvasSnappingTest, AUserGuideLandsOnTheGridAndShowsItsPositionInThePagesUnits)
{
    makeCanvas(805, 600); // centre x 402.5: off every grid step but 0.5
    struct Case {
        const char* what;
        bool grid;
        double spacing;
        Qt::KeyboardModifiers modifiers;
        double dropX;
        double expectedX;
    };
    const Case cases[] = {
        {"spacing 10 from the centre: 23.7 goes to 22.5", true, 10, {}, 23.7, 22.5},
        {"Option: the whole point below", true, 10, Qt::AltModifier, 23.7, 23},
        {"grid off: the whole point below", false, 10, {}, 23.7, 23},
        {"grid off, Option: snaps", false, 10, Qt::AltModifier, 23.7, 22.5},
        {"spacing 1 counts from the corner", true, 1, {}, 23.7, 23},
        {"spacing 8 counts from the centre", true, 8, {}, 23.7, 26.5},
        {"spacing 0.3: no step to offset by", true, 0.3, {}, 23.7, 23.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        page->setGridEnabled(c.grid);
        page->setGridTolerance(c.spacing);
        auto guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(250, -1e6), pf::Point(250, 1e6));
        canvas->addUserGuide(guide);
        endTurn();
        press(pf::Point(250, 300));
        dragTo(pf::Point(100, 300), c.modifiers);
        dragTo(pf::Point(c.dropX, 300), c.modifiers);
        const double x = guide->p1().x;
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_NEAR(x, c.expectedX, 1e-9 * std::max(1.0, std::fabs(c.expectedX)));
        release(pf::Point(c.dropX, 300), c.modifiers);
        endTurn();
        canvas->removeUserGuide(guide);
        advance(0.3); // the puff plays out
    }
}

TEST_F(CanvasSnappingTest, TheGuideToolTipSaysThePositionInThePagesUnits)
{
    struct Case {
        unsigned unit;
        double points;
        const char* expected;
    };
    const Case cases[] = {
        {Metrics::Inches, 108, "1.5\""},
        {Metrics::Inches, 144, "2.0\""},
        {Metrics::Inches, -36, "-0.5\""},
        // A centimetre of the 72 dpi page is 72 / 2.54 points, shown in quarters.
        {Metrics::Centimeters, 2.25 * 72 / 2.54 + 1, "2.25cm"},
        {Metrics::Centimeters, -(2.25 * 72 / 2.54 - 1), "-2.25cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto metrics = page->metrics()->copy();
        metrics->setUnitType(c.unit);
        page->setMetrics(metrics);
        EXPECT_EQ(canvas->guideToolTipTextForPosition(c.points, true), QString::fromUtf8(c.expected));
    }
}

TEST_F(CanvasSnappingTest, HoveringAUserGuideShowsItsCursorUnlessGuidesAreLockedOrHidden)
{
    auto vertical = Guide::make(page.get(), Guide::UserGuide, pf::Point(250, -1e6), pf::Point(250, 1e6));
    auto horizontal = Guide::make(page.get(), Guide::UserGuide, pf::Point(-1e6, 450), pf::Point(1e6, 450));
    canvas->addUserGuide(vertical);
    canvas->addUserGuide(horizontal);
    endTurn();
    struct Case {
        const char* what;
        bool locked, visible;
        pf::Point at;
        pf::Cursor::Shape cursor;
    };
    const Case cases[] = {
        {"vertical", false, true, {250, 300}, pf::Cursor::Shape::ResizeLeftRight},
        {"horizontal", false, true, {500, 450}, pf::Cursor::Shape::ResizeUpDown},
        {"off both: the default again", false, true, {500, 300}, pf::Cursor::Shape::Arrow},
        {"locked", true, true, {250, 300}, pf::Cursor::Shape::Arrow},
        {"hidden", false, false, {250, 300}, pf::Cursor::Shape::Arrow},
    };
    auto& store = pf::UserDefaultsStore::standard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.setBoolForKey(c.locked, QStringLiteral("GuidesLocked"));
        store.setBoolForKey(c.visible, QStringLiteral("GuidesVisible"));
        hover(c.at);
        EXPECT_EQ(canvas->shownCursor().shape(), c.cursor);
        hover(pf::Point(500, 300));
    }
}

// With the built-in settings (snapping on, guides shown and pulling) a user guide pulls what a slow drag
// brings within the tolerance on screen, as a shape's edge does: a move, a resize and the points the tools
// place, at every zoom.
TEST_F(CanvasSnappingTest, UserGuidesPullMovesResizesAndToolPointsAtEveryZoom)
{
    // Only the rectangle (100, 100, 100, 60) stays, far from the guides, so that nothing else pulls.
    for (const auto& shape : {ellipse, line, group})
        page->removeShape(shape);
    const double gx = 270, gy = 230;
    canvas->addUserGuide(Guide::make(page.get(), Guide::UserGuide, pf::Point(gx, -1e6), pf::Point(gx, 1e6)));
    canvas->addUserGuide(Guide::make(page.get(), Guide::UserGuide, pf::Point(-1e6, gy), pf::Point(1e6, gy)));
    canvas->selectNone();
    endTurn();
    undo.removeAllActions();

    double zoom = 1;
    // A slow approach, a screen point a step along one axis at a time, until the line lead points ahead
    // of the pointer is short of each guide named by the screen points given; with the button down or,
    // after a tool's click, without it.
    const auto approach = [&](pf::Point from, double lead, bool toX, bool toY, double shortOnScreen = 3) {
        const double step = 1 / zoom, shortBy = shortOnScreen / zoom;
        const pf::Point end(gx - shortBy - lead, gy - shortBy - lead);
        pf::Point p = from;
        for (; toX && p.x + step <= end.x; p.x += step)
            dragTo(p);
        if (toX)
            dragTo(p = pf::Point(end.x, p.y));
        for (; toY && p.y + step <= end.y; p.y += step)
            dragTo(p);
        if (toY)
            dragTo(p = pf::Point(p.x, end.y));
        return p;
    };
    struct Case {
        const char* name;
        // Drags; answers the rect whose lines must lie on the guides.
        std::function<pf::Rect()> drag;
        bool x, y;
    };
    const Case cases[] = {
        {"move",
         [&] {
             // The right edge is 50 points ahead of the pointer.
             press(pf::Point(150, 130));
             release(approach(pf::Point(150, 130), 50, true, false));
             return rectangle->frame();
         },
         true, false},
        {"resize",
         [&] {
             click(pf::Point(150, 130));
             press(pf::Point(200, 160));
             release(approach(pf::Point(200, 160), 0, true, true));
             return rectangle->frame();
         },
         true, true},
        {"rectangle tool",
         [&] {
             keyDown(Qt::Key_R, {}, QStringLiteral("r"));
             press(pf::Point(125, 440));
             release(approach(pf::Point(125, 440), 0, true, false));
             advance(0.2);
             return pageShapes().back()->frame();
         },
         true, false},
        {"path tool",
         [&] {
             keyDown(Qt::Key_S, {}, QStringLiteral("s"));
             click(pf::Point(125, 150));
             // A path's point looks for guides in a square of the tolerance's side about it; placed points
             // are whole page points, so at zoom 4 it stops more than half a page point short.
             click(approach(pf::Point(125, 150), 0, true, true, 2.4));
             keyDown(Qt::Key_Escape);
             advance(0.2);
             return pageShapes().back()->frame();
         },
         true, true},
        {"brush",
         [&] {
             keyDown(Qt::Key_B, {}, QStringLiteral("b"));
             press(pf::Point(125, 440));
             release(approach(pf::Point(125, 440), 0, true, false));
             advance(0.2);
             return pageShapes().back()->frame();
         },
         true, false},
    };
    for (const double z : {0.5, 1.0, 4.0}) {
        zoom = z;
        page->setOverrideZoomScale(z);
        canvas->updateForZoomScale();
        endTurn();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at zoom " << z);
            const std::size_t shapes = pageShapes().size();
            const pf::Rect r = c.drag().standardized();
            endTurn();
            if (c.x) {
                EXPECT_NEAR(r.maxX(), gx, 1e-9 * gx);
            }
            if (c.y) {
                EXPECT_NEAR(r.maxY(), gy, 1e-9 * gy);
            }
            // Back as it was for the next case.
            ASSERT_TRUE(undo.undo());
            EXPECT_EQ(rectangle->frame(), pf::Rect(100, 100, 100, 60));
            EXPECT_EQ(pageShapes().size(), shapes);
            canvas->selectNone();
            endTurn();
        }
    }
}

// A snapping drag repaints its parts one by one (each piece of the selection, the handles far from its
// frame too, where it was and is, each guide and each marked shape that came or went, the page under the
// coordinates label that follows the pointer) and leaves the rest: after every step what the window shows
// must be what a repaint of the whole canvas shows, pixel for pixel, among shapes of every fill, at zooms
// that put the page on whole and on half pixels.
TEST_F(CanvasSnappingTest, ASnappingDragShowsWhatAWholeRepaintShows)
{
    page->removeShape(line);
    // Rows of shapes below and beside the rectangle's path, their edges in reach now and then.
    const char* kinds[] = {"Rectangle", "Ellipse", "RoundRectangle", "Diamond"};
    for (int i = 0; i < 24; ++i) {
        auto shape = addShape(kinds[i % 4], pf::Rect(40 + (i % 8) * 90 + (i % 3) * 7, 220 + (i / 8) * 70, 50 + i % 5, 40));
        if (i % 2 == 0) {
            shape->setFillType(1);
            shape->setFillGradientElements({{pf::Color(1, 0.8, 0.2, 1), 0.0}, {pf::Color(0.1, 0.3, 0.9, 1), 1.0}});
        }
        shape->setStrokeLineWidth(1 + i % 3);
    }
    canvas->selectNone();
    // As shipped: the coordinates label follows the drag, a selection shows its rotation and connection
    // handles (far from it at a small zoom) until a move hides them.
    UserDefaults::instance().setCoordinatesTooltipVisible(true);
    UserDefaults::instance().setRotationHandlesVisible(true);
    UserDefaults::instance().setConnectionHandlesVisible(true);
    endTurn();
    const auto shown = [&] { return shownCanvas(); };
    // Pixels apart by more than the level in some channel. At a fractional zoom an antialiased edge may
    // come out a level or two apart between a paint of a part and one of the whole view (the rasterizer clips
    // them differently); a trail or a missed part is off by far more.
    const auto differingPixels = [](const QImage& a, const QImage& b, int level) {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                count += std::abs(qRed(p[x]) - qRed(q[x])) > level || std::abs(qGreen(p[x]) - qGreen(q[x])) > level
                         || std::abs(qBlue(p[x]) - qBlue(q[x])) > level || std::abs(qAlpha(p[x]) - qAlpha(q[x])) > level;
        }
        return count;
    };
    for (const auto& [zoom, level] : {std::pair{1.0, 0}, std::pair{0.75, 2}, std::pair{0.25, 4}}) {
        page->setOverrideZoomScale(zoom);
        canvas->updateForZoomScale();
        rectangle->setFrame(pf::Rect(100, 100, 100, 60));
        // Selected before the press: the handles a move hides are on screen when the drag begins.
        canvas->replaceSelectionWithShape(rectangle);
        canvas->setNeedsDisplay();
        shown();
        const pf::Point start(150, 130);
        press(start);
        dragTo(start + pf::Point(20, 0));
        std::size_t parted = 0, guided = 0, marked = 0, labelled = 0;
        // Slowly along x (a quarter point in y, so snapping is wanted), then down through the rows.
        for (int step = 1; step <= 70; ++step) {
            const pf::Point to = step <= 40 ? start + pf::Point(20 + 9.0 * step, 0.25 * (step % 2))
                                            : start + pf::Point(380 + 0.25 * (step % 2), 7.0 * (step - 40));
            canvas->resetDrawingStats();
            dragTo(to);
            const QImage partly = shown();
            parted += canvas->drawingStats().paints > 1;
            guided += !canvas->tempGuides().empty();
            marked += !canvas->snappedSet().empty();
            labelled += canvas->toolTip() && canvas->toolTip()->isVisible();
            // All of it drawn afresh, under the label too (whose steps put back what was painted there).
            canvas->setNeedsDisplay();
            const QImage whole = shown();
            ASSERT_EQ(partly.size(), whole.size());
            const int differing = differingPixels(partly, whole, level);
            EXPECT_EQ(differing, 0) << "zoom " << zoom << ", step " << step << " to "
                                    << pf::toString(to).toStdString();
            if (differing > 0)
                break;
        }
        release(rectangle->frame().origin);
        endTurn();
        // The drag went through what it must: guides and marks that came and went, paints in parts.
        EXPECT_GT(guided, 10u) << zoom;
        EXPECT_GT(marked, 10u) << zoom;
        EXPECT_GT(parted, 5u) << zoom;
        EXPECT_GT(labelled, 60u) << zoom;
        EXPECT_TRUE(canvas->tempGuides().empty());
        const QImage after = shown();
        canvas->setNeedsDisplay();
        EXPECT_EQ(differingPixels(after, shown(), level), 0) << "after the release at zoom " << zoom;

        // A drag of a grip along points, each step compared with a whole repaint.
        const auto dragShowsTheWhole = [&](const std::string& what, const pf::Point& grip,
                                           const std::function<pf::Point(int)>& at, int steps) {
            press(grip);
            for (int step = 1; step <= steps; ++step) {
                dragTo(at(step));
                const QImage partly = shown();
                canvas->setNeedsDisplay();
                const int differing = differingPixels(partly, shown(), level);
                EXPECT_EQ(differing, 0) << what << " at zoom " << zoom << ", step " << step;
                if (differing > 0)
                    break;
            }
            release(at(steps));
            endTurn();
        };
        // Turned by its rotation handle, which with its bar stands off the frame (far at a small zoom).
        ASSERT_TRUE(canvas->manipulator());
        const pf::Rect handle = canvas->manipulator()->rotationHandle();
        ASSERT_FALSE(QVRectIsZero(handle));
        const pf::Point grip(handle.midX(), handle.midY()), centre = rectangle->center();
        dragShowsTheWhole("turning", grip, [&](int step) {
            const double turn = 0.25 * step, dx = grip.x - centre.x, dy = grip.y - centre.y;
            return centre + pf::Point(dx * std::cos(turn) - dy * std::sin(turn), dx * std::sin(turn) + dy * std::cos(turn));
        }, 12);
        EXPECT_NE(rectangle->rotationAngle(), 0) << zoom;
        ASSERT_TRUE(undo.undo());

        // Resized by its lower right corner across the rows, its halo and handles growing with it.
        canvas->replaceSelectionWithShape(rectangle);
        endTurn();
        const pf::Rect before = rectangle->frame();
        const pf::Rect corner = canvas->manipulator()->resizeHandle(QVRectCornerBotRit);
        const pf::Point cornerGrip(corner.midX(), corner.midY());
        dragShowsTheWhole("resizing", cornerGrip, [&](int step) {
            return cornerGrip + pf::Point(11.0 * step, 9.0 * step + 0.25 * (step % 2));
        }, 16);
        EXPECT_GT(rectangle->frame().width(), before.width()) << zoom;
        ASSERT_TRUE(undo.undo());

        // A connector with heads moved among the shapes: its selection is its two end handles.
        auto arrow = addShape("Line", pf::Rect(120, 420, 160, 30));
        arrow->setStrokeLineWidth(3);
        canvas->replaceSelectionWithShape(arrow);
        canvas->setNeedsDisplay();
        shown();
        const pf::Point middle(arrow->frame().midX(), arrow->frame().midY());
        dragShowsTheWhole("moving a line", middle, [&](int step) {
            return middle + pf::Point(8.0 * step, -6.0 * step + 0.25 * (step % 2));
        }, 16);
        page->removeShape(arrow);
    }
}

// A quick last step that ends within reach of a line is pulled onto it, whether the line is a user guide or
// a shape's edge, though the step before it was far from the line.
TEST_F(CanvasSnappingTest, AQuickLastStepEndingWithinReachIsPulled)
{
    for (const auto& shape : {ellipse, line, group})
        page->removeShape(shape);
    const double target = 330;
    struct Case {
        const char* name;
        bool guide; // else the left edge of a shape
    };
    const Case cases[] = {{"user guide", true}, {"shape edge", false}};
    for (const double zoom : {1.0, 4.0}) {
        page->setOverrideZoomScale(zoom);
        canvas->updateForZoomScale();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at zoom " << zoom);
            std::shared_ptr<Shape> other;
            std::shared_ptr<Guide> guide;
            if (c.guide)
                canvas->addUserGuide(guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(target, -1e6), pf::Point(target, 1e6)));
            else
                other = addShape("Rectangle", pf::Rect(target, 400, 60, 60));
            canvas->selectNone();
            endTurn();
            undo.removeAllActions();
            // The rectangle (100, 100, 100, 60) is moved right by its middle: a slow start far from the line,
            // then one step of 40 screen points along x that ends 3 screen points short of it.
            const pf::Point from(150, 130);
            press(from);
            for (int i = 1; i <= 4; ++i)
                dragTo(from + pf::Point(i * 0.5 / zoom, 0));
            const double lastX = from.x + (target - 200) - 3 / zoom;
            dragTo(pf::Point(lastX - 40 / zoom, from.y));
            dragTo(pf::Point(lastX, from.y));
            release(pf::Point(lastX, from.y));
            endTurn();
            EXPECT_EQ(rectangle->frame().maxX(), target);
            ASSERT_TRUE(undo.undo());
            ASSERT_EQ(rectangle->frame(), pf::Rect(100, 100, 100, 60));
            if (c.guide)
                canvas->removeUserGuide(guide);
            else
                page->removeShape(other);
            canvas->selectNone();
            endTurn();
        }
    }
}
