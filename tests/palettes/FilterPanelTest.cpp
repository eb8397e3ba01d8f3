// The filter panel: adding up to the settings' maximum, removing, editing and dragging rows, each change
// one undo step of the shape that was edited.
#include "ItemPanelFixture.h"

#include "model/UserDefaults.h"

#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Adds access to the filter table and a way to give a shape filters without leaving an undo step,
// so a test's undo history holds only the panel's own edits.
class FilterPanelTest : public ItemPanelFixture {
protected:
    ItemTable& table() const
    {
        // The table is fetched from the filter facet on each call, so each use sees the table the
        // facet holds at that moment; a missing table is reported as a test failure.
        ItemTable* made = filters().tableView();
        EXPECT_TRUE(made);
        return *made;
    }
    void giveFilters(const std::shared_ptr<Shape>& shape, FilterSpecs specs)
    {
        // Registration is off while the specs are set, so a later undo reaches only the changes
        // made through the panel.
        undo.disableUndoRegistration();
        shape->setContentFilterSpecs(std::move(specs));
        undo.enableUndoRegistration();
    }
};

TEST_F(FilterPanelTest, AddsOnlyBelowTheMaximumAndTheButtonsFollowTheCount)
{
    // The maximum comes from the user settings. The loop below gives the shape one spec fewer than
    // that, so a single add reaches it exactly: with a maximum of 4, three specs are given and the
    // click makes four.
    const std::int64_t maximum = UserDefaults::instance().maxFiltersPerObject();
    ASSERT_GE(maximum, 2);
    select({rectangle});
    EXPECT_TRUE(table().addButton()->isEnabled());
    EXPECT_FALSE(table().removeButton()->isEnabled());

    FilterSpecs specs;
    for (std::int64_t i = 0; i + 1 < maximum; ++i)
        specs.push_back(spec(1, 3));
    giveFilters(rectangle, specs);
    table().addButton()->click();
    EXPECT_EQ(std::int64_t(rectangle->contentFilterSpecs().size()), maximum);
    EXPECT_EQ(beeps, 0);
    // The new row is selected, and the add button is off at the maximum.
    EXPECT_EQ(table().controller().selectionIndex(), std::optional<std::size_t>(std::size_t(maximum - 1)));
    EXPECT_FALSE(table().addButton()->isEnabled());
    EXPECT_TRUE(table().removeButton()->isEnabled());

    // At the maximum an add (a menu or script calling the action) beeps and adds nothing.
    filters().insertFilterSpec();
    // Calling the action directly skips the disabled button, so the count is checked in the action
    // itself; beeps counts each refusal.
    EXPECT_EQ(std::int64_t(rectangle->contentFilterSpecs().size()), maximum);
    EXPECT_EQ(beeps, 1);
}

TEST_F(FilterPanelTest, RemoveTakesTheSelectedRowElseTheLastAndNothingFromAnEmptyTable)
{
    giveFilters(rectangle, {spec(1, 3), spec(2, 8), spec(3, 50)});
    select({rectangle});
    // With row 0 selected, remove takes that row: types 1, 2, 3 become 2, 3.
    table().controller().setSelectionIndex(0);
    filters().removeFilterSpec();
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{2, 3}));
    // The row below moved up into the selection; with none selected the last goes.
    table().controller().setSelectionIndex(std::nullopt);
    filters().removeFilterSpec();
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{2}));
    // With no selection and one row left, the last row goes; the empty table turns the remove
    // button off.
    filters().removeFilterSpec();
    EXPECT_TRUE(rectangle->contentFilterSpecs().empty());
    EXPECT_FALSE(table().removeButton()->isEnabled());
    endTurn();
    // canUndo is taken after the turn's group is closed, so comparing it after a remove on an
    // empty table shows that this remove registered no undo step.
    const bool couldUndo = undo.canUndo();
    filters().removeFilterSpec();
    EXPECT_TRUE(rectangle->contentFilterSpecs().empty());
    endTurn();
    EXPECT_EQ(undo.canUndo(), couldUndo);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FilterPanelTest, CellEditsAreOneUndoStepEachAndNeverChangeASpecInPlace)
{
    const auto blur = spec(1, 3);
    giveFilters(rectangle, {blur});
    select({rectangle});
    // Column 1 holds the type and column 0 the enabled check box, which is edited below through
    // the check-state role.
    ASSERT_TRUE(edit(table(), 0, 1, qlonglong(2)));
    endTurn();
    // A new type takes the entry's default value.
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{2}));
    // 8 is the value type 2 starts with, not the 3 the old spec carried.
    EXPECT_EQ(rectangle->contentFilterSpecs()[0]->sliderValue(), 8);
    ASSERT_TRUE(edit(table(), 0, 0, Qt::Unchecked, Qt::CheckStateRole));
    endTurn();
    EXPECT_FALSE(rectangle->contentFilterSpecs()[0]->enabled());
    // The filter the shape had is untouched.
    EXPECT_EQ(blur->type(), 1u);
    EXPECT_TRUE(blur->enabled());

    // Undo runs in reverse order: first the check box, then the type. After the second undo the
    // shape holds the same spec object it started with, because each edit put a new spec in its
    // place.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(rectangle->contentFilterSpecs()[0]->enabled());
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{2}));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(rectangle->contentFilterSpecs()[0], blur);
    // The table shows what undo restored.
    EXPECT_EQ(table().tableView()->model()->index(0, 1).data().toString(), blur->localizedName());
}

TEST_F(FilterPanelTest, ATypeChosenFromThePopUpAppliesAtOnce)
{
    giveFilters(rectangle, {spec(1, 3)});
    select({rectangle});
    QTableView& view = *table().tableView();
    const QModelIndex typeCell = view.model()->index(0, 1);
    // A double click on the type (as the window system sends it: press, release, double click, release)
    // opens its pop-up button, which opens its list.
    view.setFocus();
    const QPoint at = view.visualRect(typeCell).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    // The editor opened by the double click is a combo box inside the viewport. QPointer becomes
    // null if that editor is deleted once the choice is committed, and the last check allows for
    // that.
    QPointer<QComboBox> box = view.viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentData().toLongLong(), 1);
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    // The item after the current one is where Key_Down will land; it must differ from type 1 so
    // that the change can be seen.
    const qlonglong chosen = box->itemData(box->currentIndex() + 1).toLongLong();
    ASSERT_NE(chosen, 1);
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    // Applied with the choice, the focus still in the table: no edit is left waiting.
    EXPECT_EQ(typesOf(*rectangle), std::vector<unsigned>{unsigned(chosen)});
    EXPECT_EQ(view.model()->index(0, 1).data(Qt::EditRole).toLongLong(), chosen);
    EXPECT_TRUE(!box || !box->isVisible()) << "the cell shows the choice again";
    endTurn();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(typesOf(*rectangle), std::vector<unsigned>{1});
}

TEST_F(FilterPanelTest, ASliderDragIsOneStepAndUndoRestoresTheValueAndThePixels)
{
    // A red-to-blue gradient fill gives the filter content whose pixels change with its value, so
    // the images before and after can differ.
    rectangle->setFillType(1);
    rectangle->setFillGradientElements({{pf::Color(1, 0, 0, 1), 0}, {pf::Color(0, 0, 1, 1), 1}});
    giveFilters(rectangle, {spec(2, 2)});
    select({rectangle});
    endTurn();
    const QImage before = rectangle->filteredContentImage().bestBitmap(1);
    // The slider is the index widget of row 0's column 2.
    auto* slider = qobject_cast<QSlider*>(table().tableView()->indexWidget(table().tableView()->model()->index(0, 2)));
    ASSERT_TRUE(slider);
    // Pressed, moved in steps over several turns, released.
    slider->setSliderDown(true);
    for (int step : {200, 400, 600}) {
        slider->setValue(step);
        endTurn();
    }
    slider->setSliderDown(false);
    endTurn();
    const double moved = rectangle->contentFilterSpecs()[0]->sliderValue();
    // For this spec, slider positions 0 to 1000 span values 1 to 50: position 600 gives 1 + 49 ×
    // 0.6 = 30.4.
    EXPECT_NEAR(moved, 1 + 49 * 0.6, 1e-9);
    const QImage after = rectangle->filteredContentImage().bestBitmap(1);
    EXPECT_NE(after, before);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(rectangle->contentFilterSpecs()[0]->sliderValue(), 2);
    EXPECT_EQ(rectangle->filteredContentImage().bestBitmap(1), before);
    // In reverse, value 2 maps to (2 − 1) × 1000 / 49 ≈ 20.4, which rounds to 20, so the slider
    // shows what undo restored.
    EXPECT_EQ(slider->value(), int(std::lround(1000.0 / 49)));
    ASSERT_TRUE(undo.redo());
    EXPECT_NEAR(rectangle->contentFilterSpecs()[0]->sliderValue(), moved, 1e-9);
    EXPECT_EQ(rectangle->filteredContentImage().bestBitmap(1), after);
}

TEST_F(FilterPanelTest, AltDragCopiesARowAndAPlainDragMovesItInOneUndoStep)
{
    giveFilters(rectangle, {spec(1, 3), spec(2, 8), spec(3, 50)});
    select({rectangle});

    // Row 0 is dropped above row 3, after the last row; with the last argument true the drop is a
    // copy.
    DropResult copy = dragRow(table(), 0, table(), 3, true);
    EXPECT_EQ(copy.answer, pf::DragOp::Copy);
    EXPECT_TRUE(copy.accepted);
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{1, 2, 3, 1}));
    // The copy is a new spec object, not a second reference to the spec in row 0.
    EXPECT_NE(rectangle->contentFilterSpecs()[3], rectangle->contentFilterSpecs()[0]);
    endTurn();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{1, 2, 3}));

    DropResult move = dragRow(table(), 0, table(), 3, false);
    EXPECT_EQ(move.answer, pf::DragOp::Move);
    EXPECT_TRUE(move.accepted);
    // Moving row 0 to the end leaves it at index 2, and that row becomes the selection.
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{2, 3, 1}));
    EXPECT_EQ(table().controller().selectionIndex(), std::optional<std::size_t>(2));
    endTurn();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(typesOf(*rectangle), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(table().tableView()->model()->rowCount(), 3);
}

TEST_F(FilterPanelTest, DropsFromElsewhereOrOfRowsOutOfRangeAreRefused)
{
    giveFilters(rectangle, {spec(1, 3), spec(2, 8)});
    select({rectangle});
    const auto unchanged = rectangle->contentFilterSpecs();

    // Another table (a second inspector's filter table on another shape) drags its row 0 here.
    giveFilters(ellipse, {spec(5, 0)});
    // The second inspector is pointed at the page and, through the canvas's manipulator, at the
    // ellipse. drainTurn lets it build its facets before the selection goes back to the rectangle.
    auto other = makeInspector();
    other->setSelectedComposition(page.get());
    canvas->replaceSelectionWithShapes({ellipse});
    other->setSelectedObject(canvas->manipulator().get());
    other->setNeedsUpdate();
    drainTurn();
    canvas->replaceSelectionWithShapes({rectangle});
    auto* otherTable = dynamic_cast<FilterFacet&>(*other->facetNamed(QStringLiteral("FilterFacet"))).tableView();
    ASSERT_TRUE(otherTable);
    const DropResult foreign = dragRow(*otherTable, 0, table(), 1, false);
    EXPECT_EQ(foreign.answer, pf::DragOp::None);
    EXPECT_FALSE(foreign.accepted);

    // This table's drag, but naming rows past the end, or not a list of numbers.
    const auto carrying = [&](const pf::Value& plist) {
        // carrying builds pasteboard content of this table's row type around any property list, so
        // rows the table did not write itself can be offered to it.
        pf::PasteboardContent content(QStringList{QString::fromLatin1(FilterFacet::RowPasteboardType)});
        content.setPropertyList(QString::fromLatin1(FilterFacet::RowPasteboardType), plist);
        return content;
    };
    // The cases are index 2 past two rows, −1, an empty list, a string in place of a number, and a
    // number that is not a list.
    for (const pf::Value& plist : {pf::Value(pf::Value::Array{pf::Value(2)}), pf::Value(pf::Value::Array{pf::Value(-1)}),
                                   pf::Value(pf::Value::Array{}), pf::Value(pf::Value::Array{pf::Value("0")}),
                                   pf::Value(0)}) {
        const DropResult result = dragRow(table(), 0, table(), 1, false, carrying(plist));
        EXPECT_EQ(result.answer, pf::DragOp::None);
        EXPECT_FALSE(result.accepted);
    }
    // A drop onto a row, past the end, or with no drag of this program running.
    const auto content = table().contentForRows({0});
    // This is the table's own row content, yet with no drag session running, both validateDrop and
    // acceptDrop refuse it.
    const auto mime = content.makeMimeData();
    const pf::DraggingInfo outside{pf::Point(), pf::DragOp::Copy | pf::DragOp::Move, pf::Pasteboard(mime.get())};
    EXPECT_EQ(table().validateDrop(outside, 1, ItemTable::DropOperation::Above), pf::DragOp::None);
    EXPECT_FALSE(table().acceptDrop(outside, 1));
    // The loop runs this body during the drag that beginRowDrag starts with row 0 selected. A drop
    // on a row, or above row 3 past the end, is refused; a drop above row 2, the end, is a move.
    pf::ScopedDraggingLoop loop([&](pf::DraggingSession& session, pf::View&) {
        const auto own = session.makeMimeData();
        const pf::DraggingInfo info{pf::Point(), pf::DragOp::Copy | pf::DragOp::Move, pf::Pasteboard(own.get())};
        EXPECT_EQ(table().validateDrop(info, 1, ItemTable::DropOperation::On), pf::DragOp::None);
        EXPECT_EQ(table().validateDrop(info, 3, ItemTable::DropOperation::Above), pf::DragOp::None);
        EXPECT_EQ(table().validateDrop(info, 2, ItemTable::DropOperation::Above), pf::DragOp::Move);
    });
    table().controller().setSelectionIndex(0);
    table().beginRowDrag();
    // None of the refused drops changed the shape's specs.
    EXPECT_EQ(rectangle->contentFilterSpecs(), unchanged);
}

TEST_F(FilterPanelTest, AnAltCopyIntoAFullTableBeepsAndAddsNothing)
{
    FilterSpecs full;
    // Types cycle through 1, 2 and 3 until the maximum count is reached, so the table starts full.
    for (std::int64_t i = 0; i < UserDefaults::instance().maxFiltersPerObject(); ++i)
        full.push_back(spec(unsigned(1 + i % 3), 5));
    giveFilters(rectangle, full);
    select({rectangle});
    // A copy would exceed the maximum, so it is refused with one beep and the specs stay as they
    // were.
    const DropResult copy = dragRow(table(), 0, table(), 2, true);
    EXPECT_FALSE(copy.accepted);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(rectangle->contentFilterSpecs(), full);
    // A move keeps the count, so it is allowed.
    EXPECT_TRUE(dragRow(table(), 0, table(), 2, false).accepted);
    EXPECT_EQ(rectangle->contentFilterSpecs().size(), full.size());
}

TEST_F(FilterPanelTest, UndoActsOnTheShapeThatWasEditedWhateverIsSelected)
{
    // The ellipse gets its one spec before the rectangle is selected, so after the insert each
    // shape shows one row.
    giveFilters(ellipse, {spec(3, 40)});
    select({rectangle});
    filters().insertFilterSpec();
    endTurn();
    ASSERT_EQ(rectangle->contentFilterSpecs().size(), 1u);
    const auto ellipseSpecs = ellipse->contentFilterSpecs();

    select({ellipse});
    ASSERT_EQ(table().tableView()->model()->rowCount(), 1);
    // With the ellipse selected, undo still removes the spec that was added to the rectangle. The
    // ellipse keeps its spec, and the table goes on showing the ellipse's one row.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(rectangle->contentFilterSpecs().empty());
    EXPECT_EQ(ellipse->contentFilterSpecs(), ellipseSpecs);
    EXPECT_EQ(table().tableView()->model()->rowCount(), 1);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(rectangle->contentFilterSpecs().size(), 1u);
    EXPECT_EQ(ellipse->contentFilterSpecs(), ellipseSpecs);
}

} // namespace
