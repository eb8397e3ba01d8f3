// Connectors on the canvas, as a user makes them: drawn out of a shape's connection options, and ends
// dragged onto another shape, where they attach after a short blink.
#include "canvas/support/CanvasFixture.h"

#include "canvas/MouseStrategy.h"
#include "geometry/QVRect.h"
#include "manipulators/AdjustManipulators.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Connection.h"
#include "platform/graphics/PainterContext.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "shapes/AbstractPointer.h"
#include "shapes/SmartPath.h"

#include <algorithm>
#include <functional>

namespace {

pf::Point middle(const pf::Rect& r) { return pf::Point(r.midX(), r.midY()); }

} // namespace

class CanvasConnectorsTest : public CanvasFixture {
protected:
    // The shapes on the page that the fixture did not put there.
    std::vector<std::shared_ptr<Shape>> newShapes(const std::vector<std::shared_ptr<Shape>>& before) const
    {
        std::vector<std::shared_ptr<Shape>> made;
        for (const auto& child : page->children())
            if (!child->isManipulator() && std::find(before.begin(), before.end(), child) == before.end())
                made.push_back(child);
        return made;
    }

    // Selects the rectangle (100, 100, 100, 60), shows its connection options and drags a connector out of
    // option `handle` to `to`; the tool finishes.
    void drawFromOption(std::int64_t handle, const pf::Point& to)
    {
        canvas->replaceSelectionWithShape(rectangle);
        const pf::Rect connection = canvas->manipulator()->connectionHandle();
        click(middle(connection));
        ASSERT_TRUE(canvas->manipulator()->connectionOptionsVisible());
        const auto options = canvas->manipulator()->connectionOptionRects(connection);
        const pf::Point from = middle(options[static_cast<std::size_t>(handle - ManipulatorHandleConnectionOption)]);
        press(from);
        for (int i = 1; i <= 4; ++i)
            dragTo(from + (to - from) * (i / 4.0));
        release(to);
        // A path goes on point by point after the drag; Escape ends it at the point the drag put down.
        if (handle == ManipulatorHandleConnectionOption + 3)
            keyDown(Qt::Key_Escape);
        advance(0.2);
        EXPECT_FALSE(canvas->mouseStrategy()) << "the tool ends with the connector";
    }

    // Drags the fixture line's end B (250, 350) slowly onto the ellipse's left edge, which it snaps to.
    void dragLineEndOntoTheEllipse()
    {
        pf::UserDefaultsStore::standard().setBoolForKey(true, QStringLiteral("SnapEnabled"));
        canvas->replaceSelectionWithShape(line);
        const pf::Point from(250, 350), to(299.5, 140.25);
        press(from);
        for (double t = 0; t < 1; t += 0.002)
            dragTo(from + (to - from) * t);
        dragTo(to);
        ASSERT_TRUE(canvas->draggingConnection());
        release(to);
        endTurn();
    }

    // The line's end B attached to the ellipse as above, then snapping and the grid off, so that moves go
    // exactly as far as asked; the line as a connector.
    AbstractPointer* lineAttachedToTheEllipseToMoveFreely()
    {
        auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
        EXPECT_NE(pointer, nullptr);
        dragLineEndOntoTheEllipse();
        advance(0.5);
        pf::UserDefaultsStore::standard().setBoolForKey(false, QStringLiteral("SnapEnabled"));
        page->setGridEnabled(false);
        return pointer;
    }
};

TEST_F(CanvasConnectorsTest, EachOptionDrawsItsConnectorAttachedAtTheShapesCentre)
{
    struct Case {
        std::int64_t handle;
        const char* kind;
        bool flipped;
    };
    const Case cases[] = {
        {12, "Arc", false},
        {13, "SegmentedLine", false},
        {14, "SegmentedLine", true},
        {15, "Path", false},
        {16, "Line", false},
    };
    const std::vector<std::shared_ptr<Shape>> before(page->children().begin(), page->children().end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        drawFromOption(c.handle, {420, 420});
        const auto made = newShapes(before);
        ASSERT_EQ(made.size(), 1u);
        auto* pointer = dynamic_cast<AbstractPointer*>(made[0].get());
        ASSERT_NE(pointer, nullptr);
        EXPECT_EQ(pointer->classObject().className(), QString::fromLatin1(c.kind));
        if (c.handle == 13 || c.handle == 14) {
            EXPECT_EQ(pointer->flipped(), c.flipped);
        }
        // The first end on the rectangle's centre, the other where the drag ended.
        if (auto* path = dynamic_cast<Path*>(pointer))
            EXPECT_EQ(path->modelPointAtIndex(0), pf::Point(150, 130));
        else
            EXPECT_EQ(pointer->frame().origin, pf::Point(150, 130));
        EXPECT_EQ(QVRectGetCornerPoint(QVRectCornerBotRit, pointer->frame()), pf::Point(420, 420));

        ASSERT_EQ(page->pageConnections().size(), 1u);
        const auto& connection = page->pageConnections().front();
        EXPECT_EQ(connection->shape(), rectangle);
        EXPECT_EQ(connection->pointer(), pointer);
        EXPECT_EQ(connection->shapeEdge(), QVRectEdgeMid);
        EXPECT_EQ(connection->shapeRatio(), 0.5);
        EXPECT_EQ(connection->pointerCorner(), QVRectCornerTopLef);
        EXPECT_TRUE(connection->isCommitted());

        // One undo takes back the connector and its attachment.
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(newShapes(before).empty());
        EXPECT_TRUE(page->pageConnections().empty());
        EXPECT_TRUE(rectangle->connections().empty());
    }
}

TEST_F(CanvasConnectorsTest, ALineDrawnOutOfAShapeFollowsItWhenTheShapeMoves)
{
    const std::vector<std::shared_ptr<Shape>> before(page->children().begin(), page->children().end());
    drawFromOption(16, {420, 420});
    const auto made = newShapes(before);
    ASSERT_EQ(made.size(), 1u);
    const auto& connector = made[0];
    canvas->replaceSelectionWithShape(rectangle);
    drag({120, 110}, {120, 210});
    endTurn();
    EXPECT_EQ(rectangle->frame().origin, pf::Point(100, 200));
    EXPECT_EQ(connector->frame().origin, pf::Point(150, 230));
    EXPECT_EQ(QVRectGetCornerPoint(QVRectCornerBotRit, connector->frame()), pf::Point(420, 420));
}

TEST_F(CanvasConnectorsTest, AnEndDroppedOnAShapeBlinksTwiceThenAttaches)
{
    auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
    ASSERT_NE(pointer, nullptr);
    dragLineEndOntoTheEllipse();
    EXPECT_EQ(QVRectGetCornerPoint(QVRectCornerBotRit, line->frame()).x, 300);
    EXPECT_TRUE(page->pageConnections().empty()) << "attached only after the blink";
    // Off, on, off, on, then attached with the mark off.
    const bool blink[] = {false, true, false, true};
    for (const bool on : blink) {
        advance(0.08);
        EXPECT_EQ(canvas->connectionFlashOn(), on);
        EXPECT_TRUE(page->pageConnections().empty());
    }
    advance(0.08);
    EXPECT_FALSE(canvas->connectionFlashOn());
    ASSERT_EQ(page->pageConnections().size(), 1u);
    EXPECT_EQ(page->pageConnections().front()->shape(), ellipse);
    EXPECT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));

    // Attached: the end follows the ellipse.
    const double endY = QVRectGetCornerPoint(QVRectCornerBotRit, line->frame()).y;
    canvas->replaceSelectionWithShape(ellipse);
    drag({340, 120}, {340, 170});
    endTurn();
    EXPECT_EQ(QVRectGetCornerPoint(QVRectCornerBotRit, line->frame()).y, endY + 50);
}

TEST_F(CanvasConnectorsTest, UndoDuringTheBlinkTakesBackTheDragAndTheAttachment)
{
    auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
    const pf::Rect before = line->frame();
    dragLineEndOntoTheEllipse();
    advance(0.2);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line->frame(), before);
    EXPECT_FALSE(canvas->draggingConnection());
    advance(0.5);
    EXPECT_TRUE(page->pageConnections().empty());
    EXPECT_FALSE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
}

// A connector taken away while its end blinks leaves its target unmarked: the next drag, which turns the
// blink on, draws no connection mark on it.
TEST_F(CanvasConnectorsTest, AConnectorDeletedDuringTheBlinkLeavesNoMarkOnItsTarget)
{
    // The ellipse's area as the screen shows it, and how much of it is the connection mark's cyan.
    const auto cyanPixels = [this] {
        const pf::Rect area = canvas->convertRectFromComposition(QVRectOutset(ellipse->frame(), 12, 12));
        pf::BitmapContext context(area.size, 1.0, true, true);
        context.translate(-area.x(), -area.y());
        canvas->drawRect(context, area);
        const QImage image = context.bitmap();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() < 80 && c.green() > 200 && c.blue() > 200;
            }
        return count;
    };
    ASSERT_EQ(cyanPixels(), 0);
    dragLineEndOntoTheEllipse();
    advance(0.17);
    ASSERT_TRUE(canvas->connectionFlashOn());
    EXPECT_GT(cyanPixels(), 0) << "the blink shows the mark";
    keyDown(Qt::Key_Delete);
    endTurn();
    ASSERT_TRUE(std::find(page->children().begin(), page->children().end(), line) == page->children().end());
    advance(0.5);
    EXPECT_TRUE(page->pageConnections().empty());

    canvas->replaceSelectionWithShape(rectangle);
    press({120, 110});
    dragTo({125, 115});
    dragTo({130, 120});
    EXPECT_TRUE(canvas->connectionFlashOn());
    EXPECT_EQ(cyanPixels(), 0);
    release({130, 120});
    endTurn();
    EXPECT_EQ(cyanPixels(), 0);
}

// A connector moved by more than 4 points leaves the shape it was attached to, by the mouse or by the arrow
// keys alike; a smaller move keeps it, and undo puts the attachment back.
TEST_F(CanvasConnectorsTest, AMoveByMouseOrKeysOfMoreThanFourPointsDetachesTheConnector)
{
    AbstractPointer* pointer = lineAttachedToTheEllipseToMoveFreely();
    ASSERT_TRUE(pointer && pointer->isConnectedAtCorner(QVRectCornerBotRit));
    struct Case {
        const char* name;
        std::function<void()> move;
        pf::Point by;
        bool detached;
    };
    const auto mouseMove = [this](const pf::Point& by) {
        return [this, by] {
            const pf::Point on = line->frame().origin + (QVRectGetBotRitPoint(line->frame()) - line->frame().origin) * 0.5;
            drag(on, on + by);
        };
    };
    const Case cases[] = {
        {"arrow", [this] { keyDown(Qt::Key_Right); }, {1, 0}, false},
        {"Shift arrow", [this] { keyDown(Qt::Key_Down, Qt::ShiftModifier); }, {0, 10}, true},
        {"mouse by 3", mouseMove({3, 0}), {3, 0}, false},
        {"mouse by 10", mouseMove({0, 10}), {0, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->replaceSelectionWithShape(line);
        endTurn();
        const pf::Rect before = line->frame();
        c.move();
        endTurn();
        ASSERT_EQ(line->frame(), before.offsetBy(c.by.x, c.by.y));
        EXPECT_EQ(pointer->isConnectedAtCorner(QVRectCornerBotRit), !c.detached);
        EXPECT_EQ(page->pageConnections().empty(), c.detached);
        // The ellipse moved: an attached end follows it, a detached one stays.
        const pf::Point end = QVRectGetBotRitPoint(line->frame());
        canvas->replaceSelectionWithShape(ellipse);
        keyDown(Qt::Key_Up, Qt::ShiftModifier);
        endTurn();
        EXPECT_EQ(QVRectGetBotRitPoint(line->frame()).y == end.y, c.detached);
        ASSERT_TRUE(undo.undo());
        // One undo for the move, its detaching included.
        ASSERT_TRUE(undo.undo());
        EXPECT_EQ(line->frame(), before);
        EXPECT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
        advance(1);
    }
}

// Single arrow presses add up: a connector stays attached through four 1-point nudges and comes loose at
// the fifth, as a 5-point mouse move would take it; a held key's repeats alike. When its shape moves it
// along, the count starts again from where it was taken.
TEST_F(CanvasConnectorsTest, ArrowPressesAddUpUntilTheConnectorHasMovedMoreThanFourPoints)
{
    AbstractPointer* pointer = lineAttachedToTheEllipseToMoveFreely();
    ASSERT_TRUE(pointer && pointer->isConnectedAtCorner(QVRectCornerBotRit));
    // Each press (or repeat) in a turn of its own, as they come.
    const auto pressRight = [this](int times, bool held) {
        for (int i = 0; i < times; ++i) {
            keyDown(Qt::Key_Right, {}, {}, held && i > 0);
            endTurn();
        }
    };

    canvas->replaceSelectionWithShape(line);
    const pf::Rect start = line->frame();
    for (int i = 1; i <= 4; ++i) {
        pressRight(1, false);
        EXPECT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit)) << i << " points";
    }
    pressRight(1, false);
    EXPECT_EQ(line->frame(), start.offsetBy(5, 0));
    EXPECT_FALSE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
    EXPECT_TRUE(page->pageConnections().empty());
    // Undo takes back the last press and its loosening.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line->frame(), start.offsetBy(4, 0));
    ASSERT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));

    // The ellipse moves and the end follows it: four more points keep it, the fifth loosens it.
    canvas->replaceSelectionWithShape(ellipse);
    keyDown(Qt::Key_Up, Qt::ShiftModifier);
    endTurn();
    canvas->replaceSelectionWithShape(line);
    const pf::Rect followed = line->frame();
    ASSERT_NE(followed, start.offsetBy(4, 0));
    pressRight(4, false);
    EXPECT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
    pressRight(1, false);
    EXPECT_FALSE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(undo.undo());
    ASSERT_EQ(line->frame(), followed);
    ASSERT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));

    // A held key: 23 steps of one point.
    pressRight(23, true);
    EXPECT_EQ(line->frame(), followed.offsetBy(23, 0));
    EXPECT_FALSE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
    // The ellipse moved again: the loose end stays where it is.
    const pf::Point end = QVRectGetBotRitPoint(line->frame());
    canvas->replaceSelectionWithShape(ellipse);
    keyDown(Qt::Key_Down, Qt::ShiftModifier);
    endTurn();
    EXPECT_EQ(QVRectGetBotRitPoint(line->frame()), end);
}

// A callout carries its tip along when moved by a key, and the connector tied to it follows. What the page
// asks to repaint (the canvas and the tab's picture) is the two of them before and after: the outline was
// made while the tip moved, empty, and sent the connector to the page's origin and back, which repainted all
// between. Undo alike.
TEST_F(CanvasConnectorsTest, AMovedCalloutAndItsConnectorRepaintThemselvesAloneNotFromThePageOrigin)
{
    auto bubble = addShape("Callout", pf::Rect(500, 400, 60, 40));
    const auto c = tieEnd(*page, line, QVRectCornerBotRit, bubble, QVRectEdgeLeft, 0.5);
    bubble->updateConnections();
    endTurn();
    const auto attachedEnd = [&] { return QVRectGetBotRitPoint(line->frame()); };
    const pf::Point end = attachedEnd();
    ASSERT_EQ(end, c->locationInComposition());
    // Where the line's end lies at any time, whatever moved it.
    std::vector<pf::Point> ends;
    const auto watching = line->addObserver(QStringLiteral("frame"), [&](pf::Object&, const QString&, pf::ChangePhase phase) {
        if (phase == pf::ChangePhase::Did)
            ends.push_back(attachedEnd());
    });

    canvas->replaceSelectionWithShape(bubble);
    endTurn();
    const pf::Rect before = QVCombineRects(bubble->paintedRect(), line->paintedRect());
    const auto asks = [&](const std::function<void()>& act, const pf::Point& endAfter) {
        const std::uint64_t count = page->displayChangeCount();
        ends.clear();
        act();
        endTurn();
        EXPECT_EQ(attachedEnd(), endAfter);
        for (const pf::Point& p : ends)
            EXPECT_TRUE(p == end || p == end + pf::Point(1, 0)) << pf::toString(p).toStdString();
        const auto asked = page->displayChangesSince(count);
        EXPECT_TRUE(asked && !asked->isNull());
        return asked.value_or(pf::Rect());
    };
    const pf::Rect moved = asks([this] { keyDown(Qt::Key_Right); }, end + pf::Point(1, 0));
    EXPECT_EQ(bubble->frame(), pf::Rect(501, 400, 60, 40));
    const pf::Rect both = QVRectOutset(QVCombineRects(before, QVCombineRects(bubble->paintedRect(), line->paintedRect())), 1, 1);
    EXPECT_TRUE(both.contains(moved)) << pf::toString(moved).toStdString();
    const pf::Rect undone = asks([this] { ASSERT_TRUE(undo.undo()); }, end);
    EXPECT_EQ(bubble->frame(), pf::Rect(500, 400, 60, 40));
    EXPECT_TRUE(both.contains(undone)) << pf::toString(undone).toStdString();
}

TEST_F(CanvasConnectorsTest, AnAdjustmentHandleDragIsOneUndoStep)
{
    const auto rounded = addShape("RoundRectangle", {500, 100, 100, 60});
    canvas->replaceSelectionWithShape(rounded);
    ASSERT_NE(dynamic_cast<RoundRectManipulator*>(canvas->manipulator().get()), nullptr);
    const double start = rounded->adjustmentRatioX();
    const pf::Point handle = middle(canvas->manipulator()->adjustHandle());
    drag(handle, {525, handle.y});
    endTurn();
    EXPECT_DOUBLE_EQ(rounded->adjustmentRatioX(), 0.75);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(rounded->adjustmentRatioX(), start);
}
