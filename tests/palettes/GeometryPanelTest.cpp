// The geometry panels: typed position and size, ruler coordinates, the lock rule, size to fit, flips and
// polygon sides.
#include "PanelFixture.h"

#include "geometry/QVRect.h"
#include "model/Composition.h"
#include "model/Connection.h"
#include "model/Group.h"
#include "platform/foundation/UndoManager.h"
#include "shapes/AbstractPointer.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class GeometryPanelTest : public PanelFixture {};

TEST_F(GeometryPanelTest, TypedPositionAndSizeMoveTheShapeEachInOneUndoStep)
{
    select({rectangle});
    ASSERT_TRUE(shownFacetNames().contains(QStringLiteral("GeometryFacet")));
    const pf::Rect before = rectangle->frame();
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "xField")->value(), before.x());
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "widthField")->value(), before.width());

    type(field("GeometryFacet", "xField"), before.x() + 37);
    endTurn();
    EXPECT_DOUBLE_EQ(rectangle->frame().x(), before.x() + 37);
    type(field("GeometryFacet", "widthField"), 150);
    endTurn();
    EXPECT_DOUBLE_EQ(rectangle->frame().width(), 150);

    undo.undo();
    EXPECT_DOUBLE_EQ(rectangle->frame().width(), before.width());
    EXPECT_DOUBLE_EQ(rectangle->frame().x(), before.x() + 37);
    undo.undo();
    EXPECT_EQ(rectangle->frame(), before);
    // The fields follow the undo once the canvas has answered.
    endTurn();
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "xField")->value(), before.x());
}

// The arrow keys move the shape at once; the position fields follow in the same turn, after the canvas's
// repaint, however many presses came before it, and so do they after an undo.
TEST_F(GeometryPanelTest, ThePositionFieldsFollowNudgesAndTheirUndo)
{
    page->setGridEnabled(false);
    select({rectangle});
    const pf::Rect before = rectangle->frame();
    QDoubleSpinBox* x = field("GeometryFacet", "xField");
    QDoubleSpinBox* y = field("GeometryFacet", "yField");
    ASSERT_TRUE(x && y);

    keyDown(Qt::Key_Right);
    keyDown(Qt::Key_Right);
    keyDown(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(rectangle->frame(), before.offsetBy(2, 10)) << "the shape moves with each press";
    endTurn();
    EXPECT_DOUBLE_EQ(x->value(), before.x() + 2);
    EXPECT_DOUBLE_EQ(y->value(), before.y() + 10);

    undo.undo();
    endTurn();
    EXPECT_EQ(canvas->manipulator()->frame(), rectangle->frame());
    EXPECT_DOUBLE_EQ(y->value(), rectangle->frame().y());
    EXPECT_DOUBLE_EQ(x->value(), rectangle->frame().x());
    while (undo.canUndo())
        undo.undo();
    endTurn();
    EXPECT_EQ(rectangle->frame(), before);
    EXPECT_DOUBLE_EQ(x->value(), before.x());
    EXPECT_DOUBLE_EQ(y->value(), before.y());
}

// A connector attached to the ellipse moved by typed X and Y values comes loose once it has moved more than
// 4 points from where it was attached, as a mouse move loosens it; each typed move is one undo step with
// its loosening.
TEST_F(GeometryPanelTest, TypedPositionsLoosenAnAttachedConnectorAsAMouseMoveDoes)
{
    auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
    ASSERT_NE(pointer, nullptr);
    auto connection = Connection::make(page.get());
    connection->setShape(ellipse);
    connection->setPointer(line);
    connection->setPointerCorner(QVRectCornerBotRit);
    connection->setShapeEdge(QVRectEdgeLeft);
    connection->setCommitted(true);
    page->addConnection(connection);
    endTurn();
    undo.removeAllActions();
    const pf::Rect start = line->frame();
    select({line});
    ASSERT_TRUE(inspector->facets());

    struct Case {
        const char* outlet;
        double by;
        bool attached;
    };
    const Case cases[] = {
        {"xField", 3, true},
        {"yField", -4, true},
        {"xField", 2, false}, // 5 points right of where it was attached
    };
    double x = start.x(), y = start.y();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outlet << " by " << c.by);
        double& value = QString::fromLatin1(c.outlet) == "xField" ? x : y;
        value += c.by;
        QDoubleSpinBox* typed = nullptr;
        for (const auto& shown : *inspector->facets())
            if (auto* f = dynamic_cast<QDoubleSpinBox*>(shown->outlet(QString::fromLatin1(c.outlet))); f && !typed)
                typed = f;
        ASSERT_NE(typed, nullptr);
        typeText(typed, QString::number(value));
        EXPECT_EQ(line->frame().origin, pf::Point(x, y));
        EXPECT_EQ(pointer->isConnectedAtCorner(QVRectCornerBotRit), c.attached);
    }
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(line->frame().origin, pf::Point(start.x() + 3, start.y() - 4));
    EXPECT_TRUE(pointer->isConnectedAtCorner(QVRectCornerBotRit));
}

// A selected group shows its own frame in X, Y, W and H, and a typed value moves or scales the group as its
// handles do: the children keep their places within the frame, which encloses them, and a click on a
// child where the old frame did not reach selects the group. Ctrl+Z puts everything back.
TEST_F(GeometryPanelTest, AGroupsFrameIsTypedAsAWholeAndUndoneFromTheKeys)
{
    const pf::Rect leftStart(100, 100, 75, 40), rightStart(290, 130, 75, 40);
    const auto left = addShape("Rectangle", leftStart);
    const auto right = addShape("Rectangle", rightStart);
    const auto made = Group::groupWithShapes({left, right});
    page->insertGroupInParentAtIndex(made, page, pf::NotFound);
    const std::shared_ptr<Shape> both = made;
    endTurn();
    undo.removeAllActions();
    const pf::Rect frame(100, 100, 265, 70);
    ASSERT_EQ(both->frame(), frame);

    struct Case {
        const char* outlet;
        // The group's value shown before, and the one typed.
        double shown;
        const char* typed;
        pf::Rect expected;
        // A point of the right child outside the old frame.
        pf::Point click;
    };
    const Case cases[] = {
        {"widthField", 265, "400", pf::Rect(100, 100, 400, 70), pf::Point(480, 150)},
        {"heightField", 70, "140", pf::Rect(100, 100, 265, 140), pf::Point(330, 230)},
        {"xField", 100, "300", pf::Rect(300, 100, 265, 70), pf::Point(520, 150)},
        {"yField", 100, "300", pf::Rect(100, 300, 265, 70), pf::Point(330, 350)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outlet);
        select({both});
        QDoubleSpinBox* f = field("GeometryFacet", c.outlet);
        ASSERT_TRUE(f && f->isEnabled());
        EXPECT_DOUBLE_EQ(f->value(), c.shown);

        typeText(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(both->frame(), c.expected);
        // The children scaled and moved with the frame, as a resize of the group lays them out.
        const double sx = c.expected.width() / frame.width(), sy = c.expected.height() / frame.height();
        const auto expectedChild = [&](const pf::Rect& before) {
            return pf::Rect(c.expected.x() + (before.x() - frame.x()) * sx,
                            c.expected.y() + (before.y() - frame.y()) * sy, before.width() * sx,
                            before.height() * sy);
        };
        for (const auto& [child, before] : {std::pair{left, leftStart}, std::pair{right, rightStart}}) {
            const pf::Rect want = expectedChild(before);
            EXPECT_NEAR(child->frame().x(), want.x(), 1);
            EXPECT_NEAR(child->frame().y(), want.y(), 1);
            EXPECT_NEAR(child->frame().width(), want.width(), 1);
            EXPECT_NEAR(child->frame().height(), want.height(), 1);
            EXPECT_TRUE(both->frame().contains(child->frame())) << "the frame encloses every child";
        }
        EXPECT_DOUBLE_EQ(f->value(), QString::fromLatin1(c.typed).toDouble());

        canvas->selectNone();
        ASSERT_TRUE(right->frame().contains(c.click));
        ASSERT_FALSE(frame.contains(c.click));
        click(c.click);
        EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{both});

        // Ctrl+Z in the field, its value committed, is the window's Undo.
        select({both});
        QAction undoItem(f->window());
        undoItem.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QObject::connect(&undoItem, &QAction::triggered, [this] { undo.undo(); });
        f->window()->addAction(&undoItem);
        focus(f);
        QTest::keyClick(f, Qt::Key_Z, Qt::ControlModifier);
        f->window()->removeAction(&undoItem);
        EXPECT_EQ(both->frame(), frame);
        EXPECT_EQ(left->frame(), leftStart);
        EXPECT_EQ(right->frame(), rightStart);
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST_F(GeometryPanelTest, AMixedValueShowsNothingUntilTyped)
{
    const auto other = addShape("Rectangle", pf::Rect(300, 300, 80, 40));
    other->setRotationAngle(30);
    select({rectangle, other});
    QDoubleSpinBox* rotation = field("GeometryFacet", "rotationField");
    ASSERT_TRUE(rotation && rotation->isEnabled());
    EXPECT_TRUE(rotation->text().trimmed().isEmpty());
    type(rotation, 45);
    endTurn();
    EXPECT_EQ(rectangle->rotationAngle(), 45);
    EXPECT_EQ(other->rotationAngle(), 45);
    EXPECT_EQ(rotation->text().trimmed(), QStringLiteral("45°"));
}

TEST_F(GeometryPanelTest, WithTheRulerOriginAtTheBottomLeftPositionsAreRulerCoordinates)
{
    page->setRulerOriginCorner(QVRectCornerBotLef);
    select({rectangle});
    const pf::Point zero = page->rulerOriginAdjustedPoint(pf::Point(0, 0));
    ASSERT_NE(zero.y, 0);
    QDoubleSpinBox* y = field("GeometryFacet", "yField");
    EXPECT_DOUBLE_EQ(y->value(), rectangle->frame().y() + zero.y);

    type(y, -100);
    endTurn();
    EXPECT_DOUBLE_EQ(rectangle->frame().y(), -100 - zero.y);
    EXPECT_DOUBLE_EQ(y->value(), -100);
}

TEST_F(GeometryPanelTest, FieldsAreEnabledOnlyForAnUnlockedSelectionOutsideGroups)
{
    const auto child = std::dynamic_pointer_cast<Group>(group)->children().front();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::shared_ptr<Shape> shape;
        bool editable;
    };
    const Case cases[] = {
        {"unlocked", [] {}, rectangle, true},
        {"locked", [this] { rectangle->setLocked(true); }, rectangle, false},
        {"inside a group", [] {}, child, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rectangle->setLocked(false);
        c.prepare();
        select({c.shape});
        for (const char* outlet : {"xField", "yField", "widthField", "heightField", "rotationField"}) {
            QDoubleSpinBox* f = field("GeometryFacet", outlet);
            ASSERT_TRUE(f) << outlet;
            EXPECT_EQ(f->isEnabled(), c.editable) << outlet;
            // Disabled by the lock rule, a field still shows the selection's value.
            EXPECT_FALSE(f->text().trimmed().isEmpty()) << outlet;
        }
    }
}

TEST_F(GeometryPanelTest, SizeToFitPassesTheOptionKeyAndObeysTheLockRule)
{
    const auto box = addShape("TitleBox", pf::Rect(100, 100, 300, 120));
    select({box});
    ASSERT_TRUE(shownFacetNames().contains(QStringLiteral("ClassifierGeometryFacet")));
    auto* fit = outletOf<QPushButton>("ClassifierGeometryFacet", "sizeToFitButton");
    ASSERT_TRUE(fit);

    QTest::mouseClick(fit, Qt::LeftButton);
    endTurn();
    const double plainWidth = box->frame().width();
    QTest::mouseClick(fit, Qt::LeftButton, Qt::AltModifier);
    endTurn();
    // Option fits without the 8-point margins on either side.
    EXPECT_DOUBLE_EQ(box->frame().width(), plainWidth - 16);

    box->setFrame(pf::Rect(100, 100, 300, 120));
    box->setLocked(true);
    feed();
    static_cast<TextGeometryFacet&>(facet("ClassifierGeometryFacet")).sizeToFit(false);
    EXPECT_EQ(box->frame(), pf::Rect(100, 100, 300, 120));
}

TEST_F(GeometryPanelTest, FlippingTwoArcsOfWhichOneIsFlippedFlipsBoth)
{
    const auto first = addShape("Arc", pf::Rect(100, 100, 80, 60));
    const auto second = addShape("Arc", pf::Rect(300, 100, 80, 60));
    second->setValueForKey(pf::Variant(true), QStringLiteral("flipped"));
    select({first, second});
    ASSERT_TRUE(shownFacetNames().contains(QStringLiteral("ArcGeometryFacet")));
    auto* flip = outletOf<QPushButton>("ArcGeometryFacet", "flipButton");
    ASSERT_TRUE(flip);
    flip->click();
    endTurn();
    for (const auto& arc : {first, second})
        EXPECT_EQ(arc->valueForKey(QStringLiteral("flipped")).get<bool>(), true);
    undo.undo();
    EXPECT_EQ(first->valueForKey(QStringLiteral("flipped")).get<bool>(), false);
    EXPECT_EQ(second->valueForKey(QStringLiteral("flipped")).get<bool>(), true);

    // A locked arc is not flipped, though the action is reached.
    first->setLocked(true);
    feed();
    static_cast<FlipGeometryFacet&>(facet("ArcGeometryFacet")).flipArc();
    EXPECT_EQ(first->valueForKey(QStringLiteral("flipped")).get<bool>(), false);
}

TEST_F(GeometryPanelTest, ChoosingPolygonSidesChangesTheOutline)
{
    const auto polygon = addShape("PolygonShape", pf::Rect(100, 100, 120, 120));
    select({polygon});
    ASSERT_TRUE(shownFacetNames().contains(QStringLiteral("PolygonGeometryFacet")));
    const int cornersBefore = polygon->path().elementCount();
    choose(outletOf<QComboBox>("PolygonGeometryFacet", "sidesPopUpButton"), 8);
    endTurn();
    EXPECT_EQ(polygon->valueForKey(QStringLiteral("numberOfSides")).get<std::int64_t>(), 8);
    // Three more corners.
    EXPECT_EQ(polygon->path().elementCount(), cornersBefore + 3);
}

TEST_F(GeometryPanelTest, TheFieldsShowTheDrawnSizeAsSoonAsAToolsDrawingEnds)
{
    // The inspector follows the palette updates, as the window's view controller feeds it.
    owner.onPaletteUpdate = [this] {
        inspector->setSelectedComposition(page.get());
        inspector->setSelectedObject(canvas->manipulator().get());
        inspector->setNeedsUpdate();
    };
    struct Case {
        int key;
        const char* text;
        pf::Point from, to;
    };
    const Case cases[] = {{Qt::Key_R, "r", {100, 400}, {180, 450}}, {Qt::Key_E, "e", {300, 300}, {450, 400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        keyDown(c.key, {}, QString::fromLatin1(c.text));
        // Steps of a drag each followed by the event loop, as the window runs them.
        press(c.from);
        dragTo(pf::Point((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2));
        drainTurn();
        dragTo(pf::Point(c.to.x - 10, c.to.y - 7));
        drainTurn();
        dragTo(c.to);
        drainTurn();
        release(c.to);
        drainTurn();
        ASSERT_TRUE(field("GeometryFacet", "widthField"));
        EXPECT_DOUBLE_EQ(field("GeometryFacet", "widthField")->value(), c.to.x - c.from.x);
        EXPECT_DOUBLE_EQ(field("GeometryFacet", "heightField")->value(), c.to.y - c.from.y);
        advance(0.2);
        drainTurn();
        EXPECT_DOUBLE_EQ(field("GeometryFacet", "widthField")->value(), c.to.x - c.from.x);
        EXPECT_DOUBLE_EQ(field("GeometryFacet", "heightField")->value(), c.to.y - c.from.y);
    }
    owner.onPaletteUpdate = nullptr;
}

} // namespace

namespace {

// A shape drawn up and to the left keeps its negative size; the panel shows the area it covers, and edits
// keep the direction and the left and top edges.
TEST_F(GeometryPanelTest, AShapeDrawnUpAndLeftShowsTheAreaItCovers)
{
    rectangle->setFrame(pf::Rect(200, 160, -80, -40));
    select({rectangle});
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "xField")->value(), 120);
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "yField")->value(), 120);
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "widthField")->value(), 80);
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "heightField")->value(), 40);

    type(field("GeometryFacet", "widthField"), 100);
    endTurn();
    EXPECT_EQ(rectangle->frame(), pf::Rect(220, 160, -100, -40));
    type(field("GeometryFacet", "xField"), 50);
    endTurn();
    EXPECT_EQ(rectangle->frame(), pf::Rect(150, 160, -100, -40));
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "xField")->value(), 50);
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "widthField")->value(), 100);
}

} // namespace
