// The palettes beside a canvas as a user works with them in the program's window: colouring text being typed
// in place, typing into an inspector field while other changes arrive, where the keyboard goes when the
// inspector empties under it or Search Library is asked for, and the outline's names.
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/ScriptingBridge.h"
#include "app/ScriptingObjectModel.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "model/Composition.h"
#include "model/Rectangle.h"
#include "palettes/ColorButton.h"
#include "palettes/InspectorColorPanel.h"
#include "palettes/InspectorListItem.h"
#include "palettes/InspectorViewController.h"
#include "palettes/LibraryViewController.h"
#include "palettes/OutlineViewController.h"
#include "shell/TKTabsListViewController.h"
#include "support/InspectorPanels.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// The program's window with its inspector and outline, a rectangle on its page.
class PaletteEditingTest : public ProgramWindowFixture {
public:
    using ProgramWindowFixture::controller;
    using ProgramWindowFixture::deleteByScript;
    using ProgramWindowFixture::window;

    void SetUp() override
    {
        AppWindowController::installInspector();
        AppWindowController::installOutline();
        ProgramWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        inspector = dynamic_cast<InspectorViewController*>(window->inspectorViewController());
        ASSERT_NE(inspector, nullptr);
        shape = Shape::make<Rectangle>(pf::Rect(100, 100, 200, 80));
        page->addShape(shape);
        settle();
    }
    void TearDown() override
    {
        ProgramWindowFixture::TearDown();
        CanvasWindowController::setInspectorMaker(nullptr);
        CanvasWindowController::setOutlineMaker(nullptr);
    }

    void choose(const char* command)
    {
        QAction* action = window->menuAction(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
        settle();
    }

    // The control `find` gives of a panel, as a user reaches it; null when no panel on show has one.
    QWidget* shownControl(const std::function<QWidget*(Facet&)>& find)
    {
        return shownInspectorControl(*inspector, find, [this] { settle(); });
    }
    ColorButton* shownColorButton(const QString& key)
    {
        return static_cast<ColorButton*>(shownControl([&key](Facet& facet) { return facet.colorButtonForKey(key); }));
    }

    QWidget* outletOnShow(const QString& name) const
    {
        if (inspector->facets())
            for (const auto& facet : *inspector->facets())
                if (QWidget* w = facet->outlet(name); w && w->isVisible())
                    return w;
        return nullptr;
    }

    InspectorViewController* inspector = nullptr;
    std::shared_ptr<Shape> shape;
};

TEST_F(PaletteEditingTest, TheTextColourButtonColoursTheSelectedTextAndTheTypingGoesOn)
{
    choose("selectAll");
    ColorButton* textColor = shownColorButton(QStringLiteral("textColor"));
    ASSERT_NE(textColor, nullptr);
    choose("editText:");
    ASSERT_TRUE(canvas->isEditingText());
    CanvasFieldEditorTextView& editor = canvas->fieldEditor();
    QTest::keyClicks(&editor, QStringLiteral("Hello"));
    editor.setSelectedRange({1, 3});
    settle();

    QTest::mouseClick(textColor, Qt::LeftButton, {}, QPoint(textColor->width() / 2, textColor->height() / 2));
    settle();
    EXPECT_TRUE(textColor->state());
    ASSERT_TRUE(canvas->isEditingText()) << "the click ended the edit";
    // The colour window may take the keys for itself; within the document window they stay in the text.
    EXPECT_EQ(window->windowWidget()->focusWidget(), &editor);

    const pf::Color red(1, 0, 0, 1);
    InspectorColorPanel::shared().userDidChooseColor(red);
    settle();
    ASSERT_TRUE(canvas->isEditingText());
    const pf::AttributedString& text = editor.textStorage();
    ASSERT_EQ(text.string(), QStringLiteral("Hello"));
    for (qsizetype i = 0; i < text.length(); ++i)
        EXPECT_EQ(text.attributesAtIndex(i).foregroundColor == red, i >= 1 && i < 4) << "character " << i;

    // Back in the document window the keys are still the editor's: typing replaces the coloured characters.
    window->windowWidget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->windowWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
    settle();
    EXPECT_EQ(editor.textStorage().string(), QStringLiteral("Hao"));

    // The shape keeps the coloured run once the edit is over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(canvas->isEditingText());
    const pf::AttributedString* kept = shape->attributedText();
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->string(), QStringLiteral("Hao"));
    EXPECT_NE(kept->attributesAtIndex(0).foregroundColor, std::optional<pf::Color>(red));
    EXPECT_EQ(kept->attributesAtIndex(1).foregroundColor, std::optional<pf::Color>(red));
}

// Text > Align clicked while a text is typed in place: the edit ends, the alignment applies, and each undoes
// as a step of its own.
TEST_F(PaletteEditingTest, AligningTheTextBeingTypedEndsTheEditAndUndoesApart)
{
    choose("selectAll");
    QWidget* align = shownControl([](Facet& facet) { return facet.outlet(QStringLiteral("textAlignControl")); });
    ASSERT_NE(align, nullptr);
    choose("editText:");
    ASSERT_TRUE(canvas->isEditingText());
    QTest::keyClicks(&canvas->fieldEditor(), QStringLiteral("Hi"));
    settle();
    const auto segment = [align](const char* title) -> QAbstractButton* {
        for (QAbstractButton* button : align->findChildren<QAbstractButton*>())
            if (button->text() == QLatin1String(title))
                return button;
        return nullptr;
    };
    QAbstractButton* right = segment("Right");
    ASSERT_NE(right, nullptr);
    ASSERT_FALSE(right->isChecked());
    const std::uint64_t before = shape->textAlign();

    QTest::mouseClick(right, Qt::LeftButton, {}, QPoint(right->width() / 2, right->height() / 2));
    settle();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_FALSE(canvas->fieldEditor().isVisible());
    EXPECT_EQ(shape->textAlign(), 1u);
    EXPECT_TRUE(right->isChecked());
    ASSERT_TRUE(shape->attributedText());
    EXPECT_EQ(shape->attributedText()->string(), QStringLiteral("Hi"));

    // Undo from the keys: the alignment first, the typing after.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shape->textAlign(), before);
    ASSERT_TRUE(shape->attributedText());
    EXPECT_EQ(shape->attributedText()->string(), QStringLiteral("Hi"));
    EXPECT_FALSE(right->isChecked());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(shape->attributedText() && !shape->attributedText()->string().isEmpty());
    EXPECT_EQ(shape->textAlign(), before);
}

TEST_F(PaletteEditingTest, OutlineRowsFollowRenamesTheirUndoAndNamesSetElsewhere)
{
    auto* outline = dynamic_cast<OutlineViewController*>(window->outlinePaletteController());
    ASSERT_NE(outline, nullptr);
    if (!window->isOutlinePaletteVisible())
        window->toggleOutlinePalette();
    settle();
    // A shape named after its text: no name of the user's.
    shape->setUserSetTitle(false);
    shape->setAttributedText(pf::AttributedString(QStringLiteral("Sky")));
    outline->setNeedsUpdate();
    CompositionOutlineView& tree = *outline->outlineView();
    const auto shownTitle = [&] {
        settle();
        const QModelIndex row =
            outline->indexForItem(shape.get()).siblingAtColumn(CompositionOutlineModel::TitleColumn);
        return tree.model()->data(row, Qt::DisplayRole).toString();
    };
    const QString original = shownTitle();
    ASSERT_TRUE(original.contains(QStringLiteral("Sky"))) << original.toStdString();

    // Renamed through the row's editor, as F2 opens it on the selected row.
    canvas->replaceSelectionWithShape(shape);
    settle();
    tree.setFocus();
    static_cast<QAbstractItemView&>(tree).edit(
        outline->indexForItem(shape.get()).siblingAtColumn(CompositionOutlineModel::TitleColumn));
    ASSERT_TRUE(tree.isEditing());
    QLineEdit* editor = nullptr;
    for (QLineEdit* edit : tree.findChildren<QLineEdit*>())
        if (edit->isVisible())
            editor = edit;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Logo"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(shownTitle(), QStringLiteral("Logo"));
    EXPECT_TRUE(shape->userSetTitle());

    // Undo and redo from the keys take the name and its mark together.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shownTitle(), original);
    EXPECT_FALSE(shape->userSetTitle());
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shownTitle(), QStringLiteral("Logo"));
    EXPECT_TRUE(shape->userSetTitle());

    // A name a script gives the shape shows too, and is the shape's own: a copy keeps it.
    ShapeScripting::setScriptName(*shape, QStringLiteral("Sun"));
    EXPECT_EQ(shownTitle(), QStringLiteral("Sun"));
    EXPECT_EQ(shape->copy()->title(), QStringLiteral("Sun copy"));
}

TEST_F(PaletteEditingTest, ATypedValueOutlivesReloadsUntilReturnTakesItOrEscapeGivesItUp)
{
    auto other = Shape::make<Rectangle>(pf::Rect(400, 300, 50, 50));
    auto third = Shape::make<Rectangle>(pf::Rect(500, 300, 50, 50));
    page->addShape(other);
    page->addShape(third);
    canvas->replaceSelectionWithShape(shape);
    settle();
    auto* x = dynamic_cast<QDoubleSpinBox*>(outletOnShow(QStringLiteral("xField")));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(shape->frame().origin.x, 100);
    auto* typing = x->findChild<QLineEdit*>();
    ASSERT_NE(typing, nullptr);
    const auto typeInto = [&](const QString& text) {
        QTest::mouseClick(typing, Qt::LeftButton, {}, QPoint(6, typing->height() / 2));
        x->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
        settle();
    };

    typeInto(QStringLiteral("321"));
    deleteByScript(*other);
    settle();
    EXPECT_TRUE(x->hasFocus());
    EXPECT_TRUE(x->text().contains(QStringLiteral("321"))) << x->text().toStdString();
    EXPECT_EQ(shape->frame().origin.x, 100) << "nothing is written before Return";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(shape->frame().origin.x, 321);

    typeInto(QStringLiteral("555"));
    deleteByScript(*third);
    settle();
    EXPECT_TRUE(x->text().contains(QStringLiteral("555"))) << x->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(x->text().contains(QStringLiteral("321"))) << x->text().toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(shape->frame().origin.x, 321);
}

TEST_F(PaletteEditingTest, SearchLibraryFromTheKeysEndsInTheShownFieldFromTheNarrowLibraryToo)
{
    auto* search = window->windowWidget()->findChild<LibrarySearchField*>();
    ASSERT_NE(search, nullptr);
    const auto pressFind = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        settle();
    };
    pressFind();
    EXPECT_TRUE(search->isVisible());
    EXPECT_TRUE(search->hasFocus());
    const int widest = window->libraryView()->width();

    // Asked again while searching, the library folds to its narrowest, which shows no field.
    pressFind();
    EXPECT_LT(window->libraryView()->width(), widest);
    EXPECT_FALSE(search->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    // From there the command opens it again and the typing is a search.
    pressFind();
    EXPECT_EQ(window->libraryView()->width(), widest);
    ASSERT_TRUE(search->isVisible());
    EXPECT_TRUE(search->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("star"));
    EXPECT_EQ(search->text(), QStringLiteral("star"));
}

// A value typed into Geometry's Y and taken with Return; then the Geometry panel is folded with its
// disclosure triangle: the keys go back to the canvas, not to the next control: Ctrl+Z undoes the typed
// value, and a typed "n" leaves the fill alone (the next control would take it as None).
TEST_F(PaletteEditingTest, FoldingThePanelWhoseFieldHasTheKeysGivesThemToTheCanvas)
{
    canvas->replaceSelectionWithShape(shape);
    settle();
    auto* y = dynamic_cast<QDoubleSpinBox*>(outletOnShow(QStringLiteral("yField")));
    ASSERT_NE(y, nullptr);
    auto* typing = y->findChild<QLineEdit*>();
    ASSERT_NE(typing, nullptr);
    QTest::mouseClick(typing, Qt::LeftButton, {}, QPoint(6, typing->height() / 2));
    y->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("275"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(shape->frame().origin.y, 275);
    ASSERT_TRUE(y->hasFocus());

    InspectorListItem* geometry = nullptr;
    for (QVListItem* item : inspector->listView()->items())
        if (auto* row = dynamic_cast<InspectorListItem*>(item); row && row->facet() && row->facet()->outlet(QStringLiteral("yField")) == y)
            geometry = row;
    ASSERT_NE(geometry, nullptr);
    QWidget* triangle = geometry->disclosureButton();
    ASSERT_TRUE(triangle->isVisible());
    QTest::mouseClick(triangle, Qt::LeftButton, {}, triangle->rect().center());
    settle();
    ASSERT_FALSE(y->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shape->frame().origin.y, 100);
    canvas->replaceSelectionWithShape(shape);
    settle();
    const pf::OptionalColor fill = shape->fillColor();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("n"));
    settle();
    EXPECT_EQ(shape->fillColor(), fill);
}

struct Emptying {
    const char* what;
    std::function<void(PaletteEditingTest&)> empty;
};

void PrintTo(const Emptying& emptying, std::ostream* out)
{
    *out << emptying.what;
}

class InspectorEmptyingCases : public PaletteEditingTest, public testing::WithParamInterface<Emptying> {};

TEST_P(InspectorEmptyingCases, TheKeysGoBackToTheCanvasNotToTheLibrarysSearch)
{
    auto* search = window->windowWidget()->findChild<LibrarySearchField*>();
    ASSERT_NE(search, nullptr);
    choose("selectAll");
    // A field of the inspector in use: the geometry panel's first number field.
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : inspector->listView()->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !field)
            field = edit;
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    settle();
    ASSERT_TRUE(field->hasFocus());

    GetParam().empty(*this);
    settle();
    ASSERT_TRUE(!inspector->facets() || inspector->facets()->empty());
    EXPECT_EQ(QApplication::focusWidget(), window->canvasView());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("q"));
    settle();
    EXPECT_EQ(search->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(
    Emptyings, InspectorEmptyingCases,
    testing::Values(Emptying{"the tab strip's add button",
                             [](PaletteEditingTest& t) {
                                 auto* strip =
                                     dynamic_cast<TKTabsListViewController*>(t.window->tabsListViewController());
                                 ASSERT_NE(strip, nullptr);
                                 ASSERT_NE(strip->addButton(), nullptr);
                                 QWidget* add = strip->addButton();
                                 QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
                                 EXPECT_EQ(t.window->numberOfTabs(), 2u);
                             }},
                    Emptying{"a script deletes the selected shape",
                             [](PaletteEditingTest& t) { t.deleteByScript(*t.shape); }}),
    [](const testing::TestParamInfo<Emptying>& info) { return std::to_string(info.index); });

} // namespace
