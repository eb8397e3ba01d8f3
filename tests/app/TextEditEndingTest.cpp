// A text being typed into a shape whose page or shape goes away (the Page menu, a script over the scripting
// commands), or whose document is closed: the edit ends, and undo, the edited mark and the close question work
// for it and for what comes after.
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/ScriptingBridge.h"
#include "app/ScriptingObjectModel.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "model/Composition.h"
#include "model/Rectangle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Services.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

namespace {

QString textOf(const Shape& shape)
{
    return shape.attributedText() ? shape.attributedText()->string() : QString();
}

// An untitled document of two pages in the program's window, under the application (undo is routed through
// it), a rectangle on the first page being typed into: "Hi" typed after Select All and Edit Text into a
// document with nothing else unsaved.
class TextEditEndingTest : public ProgramWindowFixture {
public:
    using ProgramWindowFixture::controller;
    using ProgramWindowFixture::deleteByScript;
    using ProgramWindowFixture::canvas;
    using ProgramWindowFixture::document;

    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window->newBackgroundTab();
        window->setSelectedTabIndex(0);
        ASSERT_EQ(window->selectedComposition(), page);
        shape = Shape::make<Rectangle>(pf::Rect(100, 100, 200, 80));
        page->addShape(shape);
        settle();
        document->updateChangeCount(pf::Document::ChangeType::Cleared);
        choose("selectAll");
        choose("editText:");
        ASSERT_TRUE(canvas->isEditingText());
        QTest::keyClicks(&canvas->fieldEditor(), QStringLiteral("Hi"));
        settle();
        ASSERT_EQ(textOf(*shape), QStringLiteral("Hi"));
    }

    // A menu item of the window chosen.
    void choose(const char* command)
    {
        QAction* action = window->menuAction(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(canvas, k, modifiers);
        settle();
    }
    QVariantMap pageRecord(int index) const
    {
        return QVariantMap{{"want", "cTab"}, {"form", "indx"}, {"seld", index},
                           {"from", QVariantMap{{"want", "docu"}, {"form", "name"}, {"seld", document->displayName()}}}};
    }

    std::shared_ptr<Shape> shape;
};

TEST_F(TextEditEndingTest, ClosingWhileTypingAsksAboutTheText)
{
    // The typing counts as soon as it is typed, though its step closes only with the edit.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->windowWidget()->isWindowModified());
    QStringList asked;
    const pf::ScopedAlertSink alerts([&](const pf::Alert& alert) {
        asked << alert.messageText;
        return 2;
    });
    choose("close");
    EXPECT_EQ(asked, QStringList{QStringLiteral("Save changes?")});
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_FALSE(canvas->isEditingText());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(*shape), QString());
}

TEST_F(TextEditEndingTest, ARemovedPageComesBackWithItsTextAndTheTypingUndoesApart)
{
    choose("takeTabIndexToCloseFrom:");
    ASSERT_EQ(window->numberOfTabs(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(window->numberOfTabs(), 2u);
    EXPECT_EQ(shape->composition(), page.get());
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(*shape), QString());
    EXPECT_EQ(window->numberOfTabs(), 2u);
}

// What a case does to the window while the text is typed.
struct Interruption {
    const char* what;
    std::function<void(TextEditEndingTest&)> act;
};

void PrintTo(const Interruption& interruption, std::ostream* out)
{
    *out << interruption.what;
}

// A case's name for the test's name: the letters and digits of what it does.
std::string caseName(const testing::TestParamInfo<Interruption>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

class TextEditRemovalCases : public TextEditEndingTest, public testing::WithParamInterface<Interruption> {};

TEST_P(TextEditRemovalCases, TheEditEndsAndLaterChangesAreUndoneMarkedAndAskedAbout)
{
    GetParam().act(*this);
    settle();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_FALSE(canvas->fieldEditor().isVisible());
    EXPECT_FALSE(undo->hasExplicitGroup());
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));

    // A shape change on the page shown now: Select All and the arrow key.
    showForInput(*window);
    const auto shown = canvas->composition();
    ASSERT_TRUE(shown);
    const auto moved = Shape::make<Rectangle>(pf::Rect(40, 40, 60, 60));
    shown->addShape(moved);
    settle();
    document->updateChangeCount(pf::Document::ChangeType::Cleared);
    const double x = moved->frame().origin.x;
    choose("selectAll");
    key(Qt::Key_Right);
    EXPECT_GT(moved->frame().origin.x, x);
    EXPECT_TRUE(document->isDocumentEdited());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(moved->frame().origin.x, x);
    EXPECT_FALSE(document->isDocumentEdited());
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GT(moved->frame().origin.x, x);
    EXPECT_TRUE(document->isDocumentEdited());

    // File > Close asks, and Cancel keeps the document open.
    QStringList asked;
    const pf::ScopedAlertSink alerts([&](const pf::Alert& alert) {
        asked << alert.messageText;
        return 2;
    });
    const std::size_t open = controller.documents().size();
    choose("close");
    EXPECT_EQ(asked, QStringList{QStringLiteral("Save changes?")});
    EXPECT_EQ(controller.documents().size(), open);
}

INSTANTIATE_TEST_SUITE_P(
    Removals, TextEditRemovalCases,
    testing::Values(
        Interruption{"Page > Remove Page", [](TextEditEndingTest& t) { t.choose("takeTabIndexToCloseFrom:"); }},
        Interruption{"Page > Move Page to New Window",
                     [](TextEditEndingTest& t) {
                         t.choose("takeTabIndexToMoveToNewWindowFrom:");
                         // The new window's page holds the text as typed.
                         ASSERT_EQ(t.controller.documents().size(), 2u);
                         Document* other = nullptr;
                         for (const auto& document : t.controller.documents())
                             if (document.get() != t.document)
                                 other = dynamic_cast<Document*>(document.get());
                         ASSERT_TRUE(other);
                         const auto pages = DocumentScripting::orderedRepresentedObjects(*other);
                         ASSERT_EQ(pages.size(), 1u);
                         const auto shapes = CompositionScripting::scriptShapes(*pages.front());
                         ASSERT_EQ(shapes.size(), 1u);
                         EXPECT_EQ(textOf(*shapes.front()), QStringLiteral("Hi"));
                     }},
        Interruption{"a script deletes the page", [](TextEditEndingTest& t) { t.deleteByScript(t.pageRecord(1)); }},
        Interruption{"a script deletes the shape", [](TextEditEndingTest& t) { t.deleteByScript(*t.shape); }},
        Interruption{"a script shows another page",
                     [](TextEditEndingTest& t) {
                         ScriptCommandError error;
                         EXPECT_TRUE(ScriptingCommands(t.controller)
                                         .set(t.pageRecord(1).value("from"), "selectedPage", t.pageRecord(2), &error))
                             << error.message.toStdString();
                     }}),
    caseName);

// The Undo item of the Edit menu as the menu shows it.
QString undoTitle(AppWindowController& window)
{
    window.validateMenuItems();
    const QAction* undo = window.menuAction(QStringLiteral("undo"));
    return undo ? undo->text() : QString();
}

class TextEditLockCases : public TextEditEndingTest, public testing::WithParamInterface<Interruption> {};

TEST_P(TextEditLockCases, TheEditEndsKeysNoLongerTypeAndTheLockUndoesApart)
{
    GetParam().act(*this);
    settle();
    EXPECT_TRUE(shape->isLocked());
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_FALSE(canvas->fieldEditor().isVisible());
    EXPECT_FALSE(undo->hasExplicitGroup());
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));
    EXPECT_TRUE(document->isDocumentEdited());

    // Typing now reaches no text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    settle();
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));

    EXPECT_EQ(undoTitle(*window), QStringLiteral("Undo Lock Object"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(shape->isLocked());
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));
    EXPECT_EQ(undoTitle(*window), QStringLiteral("Undo Edit Text"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(*shape), QString());
    EXPECT_FALSE(document->isDocumentEdited());
}

INSTANTIATE_TEST_SUITE_P(
    Locks, TextEditLockCases,
    testing::Values(
        // The keys go to the editor, which has them while the text is typed.
        Interruption{"Ctrl+L typed in the editor",
                     [](TextEditEndingTest& t) {
                         ASSERT_EQ(QApplication::focusWidget(), &t.canvas->fieldEditor());
                         QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
                     }},
        Interruption{"Arrange > Lock", [](TextEditEndingTest& t) { t.choose("lock:"); }}),
    caseName);

TEST_F(TextEditEndingTest, ResizingTheWindowEndsTheEditAsOneStep)
{
    QWidget* top = window->windowWidget();
    top->resize(top->width() - 200, top->height() - 100);
    settle();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_FALSE(canvas->fieldEditor().isVisible());
    EXPECT_EQ(textOf(*shape), QStringLiteral("Hi"));
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    EXPECT_TRUE(document->isDocumentEdited());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textOf(*shape), QString());
    EXPECT_FALSE(document->isDocumentEdited());
}

} // namespace
