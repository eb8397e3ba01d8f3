// The opacity, fill and stroke panels: what the fill and stroke types show and enable, shadows, nothing
// selected, and edits through the controls as single undo steps.
#include "PanelFixture.h"

#include "platform/foundation/UndoManager.h"
#include "platform/kit/DraggingSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

class StylePanelTest : public PanelFixture {
protected:
    // The fill panel's gradient editor, looked up by its outlet name; the dynamic cast in outletOf
    // gives null if the outlet is missing or of another class.
    QVGradientControl* gradientControl() const { return outletOf<QVGradientControl>("FillFacet", "fillGradientControl"); }
    ColorButton* fillColorButton() const { return button("FillFacet", 901); }
    // A change made through the selection, as every editor makes it.
    void setOnSelection(const char* key, const pf::Variant& value)
    {
        // The key goes to the canvas's manipulator as a key path, so the value lands on every
        // selected shape at once rather than on one shape's setter.
        canvas->manipulator()->setValueForKeyPath(value, QString::fromLatin1(key));
    }
    // A mouse event at a point of the gradient control; presses a second apart never make a double click.
    void mouse(QEvent::Type type, QPointF at)
    {
        QVGradientControl* control = gradientControl();
        // Moves carry no changing button, and a release reports no button still held; presses and
        // moves report the left button held.
        QMouseEvent e(type, at, control->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        // Each event is stamped 1000 ms after the last (51000, 52000, …), so two presses are
        // always a second apart.
        e.setTimestamp(time_ += 1000);
        // Sent directly to the control, so no window needs to be shown or active for the control
        // to get the event.
        QApplication::sendEvent(control, &e);
    }
    // The middle of a stop's handle.
    QPointF handleOf(std::size_t index) const
    {
        const pf::Rect b = gradientControl()->bounds();
        // The handle's rectangle is found from the control's bounds and the canvas rectangle
        // derived from them, the same calls the control itself offers.
        const pf::Rect h = gradientControl()->handleRectForBounds(b, QVGradientControl::canvasRectForBounds(b), index);
        return QPointF(h.midX(), h.midY());
    }

private:
    // Start of the event clock; only mouse() advances it.
    ulong time_ = 50000;
};

TEST_F(StylePanelTest, TheFillTypeChoosesBetweenColourButtonAndGradientEditor)
{
    struct Case {
        std::uint64_t type;
        bool gradient;
        bool colorEnabled;
    };
    // Type 0 shows the colour button enabled, types 1 to 4 show the gradient editor, and 5 to 7
    // and the all-ones value show neither and leave the colour button disabled.
    const Case cases[] = {
        {0, false, true}, {1, true, false}, {2, true, false}, {3, true, false},         {4, true, false},
        {5, false, false}, {6, false, false}, {7, false, false}, {std::uint64_t(-1), false, false},
    };
    select({rectangle});
    for (const Case& c : cases) {
        // Cast to signed so the all-ones case reads as -1 in the trace.
        SCOPED_TRACE(testing::Message() << "fill type " << std::int64_t(c.type));
        setOnSelection("fillType", pf::Variant(std::int64_t(c.type)));
        ASSERT_TRUE(fillColorButton() && gradientControl());
        // isVisibleTo the parent checks only the widget's own hidden flag up to its parent, so the
        // test works even though the window is not on screen.
        EXPECT_EQ(fillColorButton()->isVisibleTo(fillColorButton()->parentWidget()), !c.gradient);
        EXPECT_EQ(fillColorButton()->isEnabled(), c.colorEnabled);
        EXPECT_EQ(gradientControl()->isVisibleTo(gradientControl()->parentWidget()), c.gradient);
        if (c.gradient) {
            EXPECT_TRUE(gradientControl()->isEnabled());
            EXPECT_EQ(gradientControl()->elements(), rectangle->fillGradientElements());
        }
    }
}

TEST_F(StylePanelTest, TheFillPanelClosesUpWhereTheHiddenGradientRowStands)
{
    // The visible controls of the panel from the top, and the panel's row as the list lays it out.
    const auto shownRows = [this] {
        std::vector<QRect> rows;
        pf::View* panel = facet("FillFacet").contentView();
        // The controls: children of the panel and of its plain container views, not those views.
        const auto plain = [](const QWidget* w) { return typeid(*w) == typeid(pf::View); };
        for (QWidget* w : panel->findChildren<QWidget*>())
            if (w->isVisibleTo(panel) && plain(w->parentWidget()) && !plain(w))
                rows.emplace_back(w->mapTo(panel, QPoint(0, 0)), w->size());
        // Sorted by top edge so gaps are measured from the top down.
        std::sort(rows.begin(), rows.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        return rows;
    };
    const auto expectNoBand = [&](const char* state) {
        SCOPED_TRACE(state);
        drainTurn();
        const std::vector<QRect> rows = shownRows();
        ASSERT_FALSE(rows.empty());
        int bottom = 0;
        for (const QRect& r : rows) {
            // bottom keeps the lowest edge seen so far, so controls side by side in one row never
            // make a negative gap; e.g. a control at 0 with height 20 gives bottom 20, and a next
            // one at 28 leaves a gap of 8, within 12.
            EXPECT_LE(r.top() - bottom, 12) << "an empty band above the control at y " << r.top();
            bottom = std::max(bottom, r.bottom() + 1);
        }
        InspectorListItem* row = rowOf(facet("FillFacet"));
        ASSERT_TRUE(row);
        // The row's height beyond the list's default row height is taken as the height the panel's
        // content has.
        const double contentBottom = row->frame().height() - InspectorListItem::defaultHeight;
        EXPECT_LE(contentBottom - bottom, 12) << "an empty band under the last control";
        EXPECT_GE(contentBottom, bottom) << "the last control is cut";
    };
    select({rectangle});
    auto* type = outletOf<QComboBox>("FillFacet", "fillTypePopUpButton");
    expectNoBand("colour");
    // The height with a plain colour fill, which the gradient fill must exceed and the none fill
    // must return to.
    const double colourHeight = rowOf(facet("FillFacet"))->frame().height();
    choose(type, 1);
    expectNoBand("linear gradient");
    EXPECT_TRUE(gradientControl()->isVisible());
    EXPECT_GT(rowOf(facet("FillFacet"))->frame().height(), colourHeight);
    choose(type, 5);
    expectNoBand("none");
    EXPECT_EQ(rowOf(facet("FillFacet"))->frame().height(), colourHeight);
}

TEST_F(StylePanelTest, TheGradientEditorHoldsACopyAndIsEnabledForOneUnlockedShapeOnly)
{
    rectangle->setFillType(1);
    ellipse->setFillType(1);
    select({rectangle, ellipse});
    // With two shapes selected the editor stays disabled even though both have a gradient fill.
    EXPECT_FALSE(gradientControl()->isEnabled());
    select({rectangle});
    EXPECT_TRUE(gradientControl()->isEnabled());
    // The control's stops are its own until it reports a change.
    const GradientElements stored = rectangle->fillGradientElements();
    // The copy is a value, so editing it touches neither the control nor the shape until
    // setElements.
    auto copy = gradientControl()->elements();
    copy.front().setRatio(0.42);
    gradientControl()->setElements(copy);
    // setElements alone does not write back to the shape; only a change the control reports would.
    EXPECT_EQ(rectangle->fillGradientElements(), stored);
    rectangle->setLocked(true);
    feed();
    // Locking a selected shape disables the editor once feed() has run, as after the undo below.
    EXPECT_FALSE(gradientControl()->isEnabled());
}

TEST_F(StylePanelTest, ShadowButtonsFollowTheirShadowAtOnceAndStrokeNoneDisablesItsColour)
{
    rectangle->setFillShadowHidden(true);
    select({rectangle});
    ColorButton* fillShadow = button("FillFacet", 906);
    ASSERT_TRUE(fillShadow);
    EXPECT_FALSE(fillShadow->isEnabled());
    auto* shadowBox = facet("FillFacet").contentView()->findChild<QCheckBox*>();
    ASSERT_TRUE(shadowBox);
    EXPECT_FALSE(shadowBox->isChecked());
    // click() toggles the box and emits its signal, as a user's click would.
    shadowBox->click();
    endTurn();
    EXPECT_FALSE(rectangle->fillShadowHidden());
    EXPECT_TRUE(fillShadow->isEnabled());
    // An undo edits the shape; the window then refreshes its palettes.
    undo.undo();
    feed();
    EXPECT_TRUE(rectangle->fillShadowHidden());
    EXPECT_FALSE(fillShadow->isEnabled());

    ColorButton* strokeColor = button("StrokeFacet", 904);
    EXPECT_TRUE(strokeColor->isEnabled());
    choose(outletOf<QComboBox>("StrokeFacet", "strokeTypePopUpButton"), 3);
    endTurn();
    // Stroke type 3 is stored unchanged and turns the stroke colour button off.
    EXPECT_EQ(rectangle->strokeType(), 3u);
    EXPECT_FALSE(strokeColor->isEnabled());
}

TEST_F(StylePanelTest, WithNothingSelectedColourButtonsAreOffDisabledAndEmpty)
{
    rectangle->setFillType(5);
    select({rectangle});
    // The stroke colour button is turned on first so the test can see the cleared selection turn
    // it off again.
    button("StrokeFacet", 904)->performClick();
    ASSERT_TRUE(button("StrokeFacet", 904)->state());
    for (const char* name : {"FillFacet", "StrokeFacet"})
        facet(name).setSelectedObject(nullptr);
    for (const char* name : {"FillFacet", "StrokeFacet"})
        for (ColorButton* b : facet(name).allColorButtons()) {
            EXPECT_FALSE(b->state()) << name;
            EXPECT_FALSE(b->isEnabled()) << name;
            EXPECT_FALSE(b->color().has_value()) << name;
        }
    // Both type pop-ups fall back to their first item with no object.
    EXPECT_EQ(outletOf<QComboBox>("FillFacet", "fillTypePopUpButton")->currentIndex(), 0);
    EXPECT_EQ(outletOf<QComboBox>("StrokeFacet", "strokeTypePopUpButton")->currentIndex(), 0);
}

TEST_F(StylePanelTest, ControlsEditEverySelectedShapeInOneUndoStep)
{
    select({rectangle, ellipse});
    const double widthBefore = rectangle->strokeLineWidth();
    const std::uint64_t fillTypeBefore = ellipse->fillType();
    type(field("StrokeFacet", "strokeLineWidthField"), 7);
    endTurn();
    choose(outletOf<QComboBox>("FillFacet", "fillTypePopUpButton"), 2);
    endTurn();
    QWidget* join = outletOf<QWidget>("StrokeFacet", "strokeLineJoinControl");
    ASSERT_TRUE(join);
    // The join control is expected to hold exactly three tool buttons; index 2 must be the join
    // value 2 checked below.
    const auto joins = join->findChildren<QToolButton*>();
    ASSERT_EQ(joins.size(), 3);
    joins[2]->click();
    endTurn();
    EXPECT_TRUE(joins[2]->isChecked());
    EXPECT_FALSE(joins[0]->isChecked());
    auto* opacity = outletOf<QSlider>("OpacityFacet", "opacitySlider");
    ASSERT_TRUE(opacity);
    // The slider runs in percent: 40 becomes an opacity of 0.4 on each shape and 40 in the opacity
    // field.
    opacity->setValue(40);
    endTurn();
    for (const auto& shape : {rectangle, ellipse}) {
        EXPECT_DOUBLE_EQ(shape->strokeLineWidth(), 7);
        EXPECT_EQ(shape->fillType(), 2u);
        EXPECT_EQ(shape->strokeLineJoin(), 2);
        EXPECT_DOUBLE_EQ(shape->opacity(), 0.4);
    }
    EXPECT_DOUBLE_EQ(field("OpacityFacet", "opacityField")->value(), 40);
    // Four edits made four undo steps, undone newest first: opacity, join, fill type, then line
    // width.
    undo.undo();
    EXPECT_DOUBLE_EQ(ellipse->opacity(), 1);
    undo.undo();
    undo.undo();
    EXPECT_EQ(ellipse->fillType(), fillTypeBefore);
    undo.undo();
    EXPECT_DOUBLE_EQ(rectangle->strokeLineWidth(), widthBefore);
}

TEST_F(StylePanelTest, AStopAddedOnTheStripAndColouredInThePanelPaintsTheShapeAndUndoesBack)
{
    const pf::Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    rectangle->setFillGradientElements({{red, 0}, {blue, 1}});
    // Left to right.
    rectangle->setFillAngle(0);
    const std::uint64_t typeBefore = rectangle->fillType();
    const GradientElements stopsBefore = rectangle->fillGradientElements();
    select({rectangle});
    choose(outletOf<QComboBox>("FillFacet", "fillTypePopUpButton"), 1);
    endTurn();
    ASSERT_EQ(rectangle->fillType(), 1u);
    QVGradientControl* control = gradientControl();
    ASSERT_TRUE(control->isVisibleTo(control->parentWidget()) && control->isEnabled());

    // A click in the middle of the strip: a red stop (the tie goes to the first), open in the panel.
    const QPointF middle(5.5 + 189 * 0.5, 8);
    // A press and release with no move in between adds a stop rather than dragging one.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        mouse(t, middle);
    endTurn();
    // The new stop is appended after the two existing ones, so it is index 2 although its ratio
    // 0.5 lies between them.
    ASSERT_EQ(rectangle->fillGradientElements().size(), 3u);
    // Adding the stop opens it in the shared colour panel with the fill facet as target.
    EXPECT_EQ(InspectorColorPanel::shared().target(), &facet("FillFacet"));
    InspectorColorPanel::shared().userDidChooseColor(green);
    endTurn();
    // Picking green in the panel rewrites only the stop it opened, keeping its ratio 0.5.
    EXPECT_EQ(rectangle->fillGradientElements()[2], QVGradientElement(green, 0.5));
    EXPECT_EQ(control->elements()[2].color(), pf::OptionalColor(green));

    // Across the shape on the page: red, green, blue.
    const QImage page = canvas->grab().toImage();
    const pf::Rect f = rectangle->frame();
    const auto colorAt = [&](double ratio) {
        // Above the middle, clear of any label.
        const pf::Point p = viewPoint(pf::Point(f.x() + f.width() * ratio, f.y() + f.height() * 0.25));
        return QColor(page.pixel(int(p.x), int(p.y)));
    };
    EXPECT_GT(colorAt(0.04).red(), 200);
    EXPECT_GT(colorAt(0.5).green(), 200);
    EXPECT_GT(colorAt(0.96).blue(), 200);

    // Colour, stop and type are three steps.
    for (int i = 0; i < 3; ++i)
        undo.undo();
    EXPECT_EQ(rectangle->fillType(), typeBefore);
    EXPECT_EQ(rectangle->fillGradientElements(), stopsBefore);
}

// A stop dragged off while the colour panel edits a stop: the panel goes on editing the stop it was opened
// on, wherever it now stands, and nothing once that stop itself went.
TEST_F(StylePanelTest, AfterAStopIsDraggedOffThePanelEditsTheStopItWasOpenedOn)
{
    const pf::Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), yellow(1, 1, 0, 1);
    const pf::DraggingLoop noDrag = [](pf::DraggingSession&, pf::View&) {};
    // Installed for the whole test; its loop does nothing with the session or the view.
    const pf::ScopedDraggingLoop loop(noDrag);
    struct Case {
        std::size_t opened;
        std::size_t removed;
        GradientElements expected;
    };
    // Stops start as red 0, green 0.5, blue 1. Opening blue (2) and removing red (0) leaves blue
    // at index 1, which turns yellow; opening red and removing blue turns red yellow; opening and
    // removing green leaves nothing to edit, so red and blue stay.
    const Case cases[] = {
        {2, 0, {{green, 0.5}, {yellow, 1}}},
        {0, 2, {{yellow, 0}, {green, 0.5}}},
        {1, 1, {{red, 0}, {blue, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opened " << c.opened << ", removed " << c.removed);
        // Type and stops are reset each pass, since the previous case left two stops.
        rectangle->setFillType(1);
        rectangle->setFillGradientElements({{red, 0}, {green, 0.5}, {blue, 1}});
        select({rectangle});
        // A click on the stop's handle opens it in the panel.
        mouse(QEvent::MouseButtonPress, handleOf(c.opened));
        mouse(QEvent::MouseButtonRelease, handleOf(c.opened));
        endTurn();
        ASSERT_EQ(InspectorColorPanel::shared().target(), &facet("FillFacet"));
        // Another (or the same) stop dragged up off the control.
        const QPointF from = handleOf(c.removed);
        mouse(QEvent::MouseButtonPress, from);
        // A negative y lies above the control, which is where the stop must be dragged to be taken
        // off.
        mouse(QEvent::MouseMove, QPointF(from.x(), -80));
        mouse(QEvent::MouseButtonRelease, QPointF(from.x(), -80));
        endTurn();
        // The drag removed exactly one of the three stops.
        ASSERT_EQ(rectangle->fillGradientElements().size(), 2u);
        // After the removal no stop is selected in the control, yet the panel still has a stop to
        // edit in the first two cases.
        EXPECT_EQ(gradientControl()->selectedIndex(), -1);

        InspectorColorPanel::shared().userDidChooseColor(yellow);
        endTurn();
        EXPECT_EQ(rectangle->fillGradientElements(), c.expected);
    }
}

} // namespace
