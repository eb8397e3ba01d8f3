// The panels follow every change of the selected shapes, whatever made it: undo and redo, a script (a
// setter called on the shape, as the bus calls it), a change to a shape inside a selected group. The
// selection gathers its children's changes into one announcement a turn, however many shapes changed.
#include "PanelFixture.h"

#include "model/Group.h"
#include "model/Rectangle.h"
#include "palettes/QVGradientControl.h"
#include "platform/foundation/UndoManager.h"
#include "shapes/AbstractPointer.h"
#include "support/CountedOpacity.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

class InspectorFollowsChangesTest : public PanelFixture {
protected:
    QComboBox* popUp(const char* facetName, const char* outlet) const { return outletOf<QComboBox>(facetName, outlet); }
    static int shownTag(QComboBox* box) { return box->currentData().toInt(); }
    // The checked segment of a strip (-1 for none).
    int checkedSegment(const char* facetName, const char* outlet) const
    {
        QWidget* strip = facet(facetName).outlet(QString::fromLatin1(outlet));
        const auto buttons = strip->findChildren<QToolButton*>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
};

// Each case edits the selected rectangle through its panel, ends the turn, then undoes and redoes from
// outside the panel; the panel shows the shape's state after each step without being handed anything.
TEST_F(InspectorFollowsChangesTest, PanelsShowTheShapeAfterUndoAndRedo)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<void()> expectBefore;
        std::function<void()> expectAfter;
    };
    const Case cases[] = {
        {"opacity", [&] { type(field("OpacityFacet", "opacityField"), 50); },
         [&] { EXPECT_DOUBLE_EQ(field("OpacityFacet", "opacityField")->value(), 100); },
         [&] { EXPECT_DOUBLE_EQ(field("OpacityFacet", "opacityField")->value(), 50); }},
        {"fill type", [&] { choose(popUp("FillFacet", "fillTypePopUpButton"), 1); },
         [&] {
             EXPECT_EQ(shownTag(popUp("FillFacet", "fillTypePopUpButton")), 0);
             EXPECT_FALSE(outletOf<QVGradientControl>("FillFacet", "fillGradientControl")->isVisibleTo(
                 facet("FillFacet").contentView()));
             EXPECT_TRUE(button("FillFacet", 901)->isVisibleTo(facet("FillFacet").contentView()));
         },
         [&] {
             EXPECT_EQ(shownTag(popUp("FillFacet", "fillTypePopUpButton")), 1);
             EXPECT_TRUE(outletOf<QVGradientControl>("FillFacet", "fillGradientControl")->isVisibleTo(
                 facet("FillFacet").contentView()));
         }},
        {"stroke width and cap",
         [&] {
             type(field("StrokeFacet", "strokeLineWidthField"), 3);
             outletOf<QWidget>("StrokeFacet", "strokeLineCapControl")->findChildren<QToolButton*>()[1]->click();
         },
         [&] {
             EXPECT_DOUBLE_EQ(field("StrokeFacet", "strokeLineWidthField")->value(), 1);
             EXPECT_EQ(checkedSegment("StrokeFacet", "strokeLineCapControl"), 0);
         },
         [&] {
             EXPECT_DOUBLE_EQ(field("StrokeFacet", "strokeLineWidthField")->value(), 3);
             EXPECT_EQ(checkedSegment("StrokeFacet", "strokeLineCapControl"), 1);
         }},
        {"rotation", [&] { type(field("GeometryFacet", "rotationField"), 30); },
         [&] { EXPECT_DOUBLE_EQ(field("GeometryFacet", "rotationField")->value(), 0); },
         [&] { EXPECT_DOUBLE_EQ(field("GeometryFacet", "rotationField")->value(), 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rectangle->setFillType(0);
        rectangle->setStrokeType(0);
        rectangle->setStrokeLineWidth(1);
        rectangle->setStrokeLineCap(0);
        undo.removeAllActions();
        select({rectangle});
        c.expectBefore();
        c.edit();
        endTurn();
        c.expectAfter();
        undo.undo();
        drainTurn();
        c.expectBefore();
        undo.redo();
        drainTurn();
        c.expectAfter();
        undo.undo();
        drainTurn();
    }
}

TEST_F(InspectorFollowsChangesTest, AScriptedColourAndSwappedArrowheadsShowAtOnce)
{
    select({rectangle});
    // As the scripting bus sets a property: on the shape, not through the selection.
    rectangle->setFillColor(pf::Color(1, 0, 0, 1));
    drainTurn();
    ASSERT_TRUE(button("FillFacet", 901)->color().has_value());
    EXPECT_EQ(*button("FillFacet", 901)->color(), pf::Color(1, 0, 0, 1));

    auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
    ASSERT_TRUE(pointer);
    pointer->setArrowTypeA(0);
    pointer->setArrowTypeB(3);
    undo.removeAllActions();
    select({line});
    QComboBox* a = popUp("ArrowFacet", "arrowPopUpButtonA");
    QComboBox* b = popUp("ArrowFacet", "arrowPopUpButtonB");
    ASSERT_TRUE(a && b);
    const int shownA = a->currentIndex();
    const int shownB = b->currentIndex();
    outletOf<QPushButton>("ArrowFacet", "swapButton")->click();
    endTurn();
    ASSERT_EQ(pointer->arrowTypeA(), 3u);
    EXPECT_NE(a->currentIndex(), shownA);
    undo.undo();
    drainTurn();
    EXPECT_EQ(pointer->arrowTypeA(), 0u);
    EXPECT_EQ(a->currentIndex(), shownA);
    EXPECT_EQ(b->currentIndex(), shownB);
}

TEST_F(InspectorFollowsChangesTest, AChangeInsideASelectedGroupReachesItsPanels)
{
    select({group});
    QDoubleSpinBox* opacity = field("OpacityFacet", "opacityField");
    ASSERT_TRUE(opacity);
    const auto child = std::dynamic_pointer_cast<Group>(group)->children().front();
    // Not the group's own value: the panel is told, and reads what the group answers.
    int announcements = 0;
    const pf::ObservationToken token = canvas->manipulator()->addObserver(
        QString::fromLatin1(Manipulator::ChildrenValuesKey),
        [&](pf::Object&, const QString&, pf::ChangePhase phase) { announcements += phase == pf::ChangePhase::Did; });
    child->setOpacity(0.25);
    drainTurn();
    EXPECT_EQ(announcements, 1);
}

// However many shapes an undo changes, the selection announces once in the turn, and each panel reads
// the selection once: nothing is done per shape per change.
TEST_F(InspectorFollowsChangesTest, AnUndoOfManyShapesIsAnnouncedOnce)
{
    std::vector<std::shared_ptr<Shape>> shapes;
    for (int i = 0; i < 300; ++i)
        shapes.push_back(addShape("Rectangle", pf::Rect(10 + i, 10, 20, 20)));
    select(shapes);
    type(field("OpacityFacet", "opacityField"), 40);
    type(field("StrokeFacet", "strokeLineWidthField"), 4);
    endTurn();
    int announcements = 0;
    const pf::ObservationToken token = canvas->manipulator()->addObserver(
        QString::fromLatin1(Manipulator::ChildrenValuesKey),
        [&](pf::Object&, const QString&, pf::ChangePhase phase) { announcements += phase == pf::ChangePhase::Did; });
    // The panel's own write was announced by its key and is not announced again.
    drainTurn();
    EXPECT_EQ(announcements, 0);
    undo.undo();
    drainTurn();
    EXPECT_EQ(announcements, 1);
    EXPECT_DOUBLE_EQ(field("OpacityFacet", "opacityField")->value(), 100);
    EXPECT_DOUBLE_EQ(field("StrokeFacet", "strokeLineWidthField")->value(), 1);
}

// A rectangle that counts the reads of its opacity, which its kind's table answers.
class CountedRectangle : public Rectangle {
public:
    static const RectangleClass& staticClass()
    {
        static const RectangleClass c(QStringLiteral("InspectorCountedRectangle"), &Rectangle::staticClass(),
                                      &Shape::allocate<CountedRectangle>);
        return c;
    }
    const pf::ClassObject& classObject() const override { return staticClass(); }
    const pf::PropertyTable& propertyTable() const override { return opacityCountingTable<CountedRectangle>(); }
    void countOpacityRead() const { ++reads[QStringLiteral("opacity")]; }
    mutable std::map<QString, int> reads;
};

// A change that also asks the inspector for an update, as the canvas's commands do, is shown by that update
// (which hands the selection over again); the announcement of the same change leaves the reading to it. The
// update may run before or after the announcement: either way the panels show the shapes as they are, and
// read each shape's value once (the one that comes second finds nothing new to read).
TEST_F(InspectorFollowsChangesTest, AChangeWithAnUpdateOnItsWayIsShown)
{
    std::vector<std::shared_ptr<Shape>> shapes;
    for (int i = 0; i < 300; ++i) {
        shapes.push_back(Shape::make<CountedRectangle>(pf::Rect(10 + i, 10, 20, 20)));
        page->addShape(shapes.back());
    }
    select(shapes);
    QDoubleSpinBox* opacity = field("OpacityFacet", "opacityField");
    for (const bool updateFirst : {false, true}) {
        SCOPED_TRACE(updateFirst ? "update asked first" : "update asked after the change");
        const double percent = updateFirst ? 30 : 60;
        if (updateFirst)
            inspector->setNeedsUpdate();
        for (const auto& shape : shapes)
            shape->setOpacity(percent / 100); // as a script sets it
        inspector->setNeedsUpdate();
        for (const auto& shape : shapes)
            static_cast<CountedRectangle&>(*shape).reads.clear();
        drainTurn();
        EXPECT_DOUBLE_EQ(opacity->value(), percent);
        for (const auto& shape : shapes)
            ASSERT_EQ(static_cast<CountedRectangle&>(*shape).reads[QStringLiteral("opacity")], 1);
    }
    canvas->lock();
    drainTurn();
    EXPECT_FALSE(opacity->isEnabled());
    undo.undo();
    drainTurn();
    EXPECT_TRUE(opacity->isEnabled());
}

// What a group answers for its children's key is never an answer kept from before a change: a script's
// change to one child, its undo and a write through the panel each show in the field at once.
TEST_F(InspectorFollowsChangesTest, AGroupsFieldsFollowEachChangeOfOneChild)
{
    const auto& children = std::dynamic_pointer_cast<Group>(group)->children();
    for (const auto& child : children)
        child->setOpacity(0.5);
    undo.removeAllActions();
    select({group});
    QDoubleSpinBox* opacity = field("OpacityFacet", "opacityField");
    ASSERT_TRUE(opacity);
    ASSERT_DOUBLE_EQ(opacity->value(), 50);

    children.back()->setOpacity(0.25); // a script, on one child
    endTurn();
    EXPECT_TRUE(opacity->text().trimmed().isEmpty()) << "the children differ";
    undo.undo();
    drainTurn();
    EXPECT_FALSE(opacity->text().trimmed().isEmpty());
    EXPECT_DOUBLE_EQ(opacity->value(), 50);
    type(opacity, 80);
    endTurn();
    EXPECT_DOUBLE_EQ(children.front()->opacity(), 0.8);
    children.front()->setOpacity(0.1);
    drainTurn();
    EXPECT_TRUE(opacity->text().trimmed().isEmpty());
}

// A shape moved by a script takes the selection's frame, handles and position fields with it.
TEST_F(InspectorFollowsChangesTest, AScriptedMoveMovesThePositionFields)
{
    select({rectangle});
    rectangle->setFrame(pf::Rect(150, 120, 100, 60));
    drainTurn();
    EXPECT_EQ(canvas->manipulator()->frame(), rectangle->frame());
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "xField")->value(), 150);
    EXPECT_DOUBLE_EQ(field("GeometryFacet", "yField")->value(), 120);
}

} // namespace
