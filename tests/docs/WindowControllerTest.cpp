/*
 * Exercises a window controller that loads its window from a named view builder and forwards
 * window events to overridable hooks, which a recording subclass logs into calls. The fixture
 * registers a "TestWindow" builder that makes a 300×200 view and notes which controller it was
 * built for. The tests cover lazy loading, full-screen transitions, the title and edited mark tied
 * to a document, close confirmation through an alert sink, and window-modal sheets with their
 * completion codes.
 */
#include "platform/docs/Document.h"
#include "platform/docs/WindowController.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"

#include <QDialog>
#include <QKeyEvent>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A minimal document: its contents are an empty folder and every read succeeds. Tests use it only
// for its name, change count and undo manager.
class PlainDocument : public pf::Document {
public:
    std::shared_ptr<pf::FileWrapper> fileWrapperOfType(const QString&, QString*) override
    {
        return pf::FileWrapper::directory();
    }
    bool readFromFileWrapper(const std::shared_ptr<pf::FileWrapper>&, const QString&, QString*) override
    {
        return true;
    }
};

class RecordingWindowController : public pf::WindowController {
public:
    using pf::WindowController::WindowController;

    void windowDidLoad() override { calls.push_back("didLoad"); }
    void windowWillClose() override { calls.push_back("willClose"); }
    void windowDidBecomeMain() override { calls.push_back("becomeMain"); }
    void windowDidResignMain() override { calls.push_back("resignMain"); }
    // Adds auto-hide-dock to whatever options are proposed; the full-screen test expects both this
    // bit and the full-screen bit.
    std::uint64_t windowWillUseFullScreenPresentationOptions(std::uint64_t proposed) override
    {
        return proposed | PresentationAutoHideDock;
    }
    // Logging isWindowFullScreen in the will and did hooks shows the state flipping between them:
    // "willEnter 0", then "didEnter 1".
    void windowWillEnterFullScreen() override { calls.push_back(QString("willEnter %1").arg(isWindowFullScreen())); }
    void windowDidEnterFullScreen() override { calls.push_back(QString("didEnter %1").arg(isWindowFullScreen())); }
    void windowWillExitFullScreen() override { calls.push_back("willExit"); }
    void windowDidExitFullScreen() override { calls.push_back("didExit"); }

    QStringList calls;
    // Set by the fixture's builder when its owner is a RecordingWindowController, showing that the
    // builder received this controller as owner.
    pf::Responder* builtFor = nullptr;
};

class WindowControllerTest : public ::testing::Test {
protected:
    // Controllers created with the name "TestWindow" get this 300×200 view; any other name finds
    // no builder.
    pf::ScopedViewBuilder builder{"TestWindow", [](pf::Responder* owner) {
        auto* view = new pf::View;
        view->setFrame({{0, 0}, {300, 200}});
        if (auto* controller = dynamic_cast<RecordingWindowController*>(owner))
            controller->builtFor = owner;
        return view;
    }};
};

// The window is built on the first window() call only: the second call returns the same pointer
// and didLoad is logged once. A second close adds no second willClose.
TEST_F(WindowControllerTest, LoadsItsWindowFromTheBuilderOnceAndHearsItsDelegateCalls)
{
    RecordingWindowController controller("TestWindow");
    EXPECT_FALSE(controller.isWindowLoaded());
    pf::Window* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(controller.builtFor, &controller);
    EXPECT_NE(window->contentView(), nullptr);
    EXPECT_EQ(controller.calls, QStringList{"didLoad"});

    window->becomeMainWindow();
    window->resignMainWindow();
    controller.close();
    controller.close();
    EXPECT_EQ(controller.calls, (QStringList{"didLoad", "becomeMain", "resignMain", "willClose"}));
    EXPECT_TRUE(controller.isClosed());
}

// With no builder for the name, window() returns null, no hook runs and exactly one message is
// logged. toggleFullScreen is then called with no window, and performClose still returns true.
TEST_F(WindowControllerTest, AMissingInterfaceFileGivesNoWindowAndIsLogged)
{
    QStringList logged;
    pf::ScopedLogSink log([&](const QString& message) { logged << message; });
    RecordingWindowController controller("NoSuchWindow");
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_TRUE(controller.calls.isEmpty());
    EXPECT_EQ(logged.size(), 1);
    controller.toggleFullScreen();
    EXPECT_TRUE(controller.performClose());
}

TEST_F(WindowControllerTest, FullScreenIsEnteredAndLeftWithWillAndDidCallsAround)
{
    RecordingWindowController controller("TestWindow");
    controller.window();
    // Clearing drops "didLoad", so only the four full-screen entries are compared.
    controller.calls.clear();
    controller.toggleFullScreen();
    EXPECT_TRUE(controller.windowWidget()->isFullScreen());
    EXPECT_EQ(controller.fullScreenPresentationOptions(),
              pf::WindowController::PresentationFullScreen | pf::WindowController::PresentationAutoHideDock);
    controller.toggleFullScreen();
    EXPECT_FALSE(controller.windowWidget()->isFullScreen());
    EXPECT_EQ(controller.calls, (QStringList{"willEnter 0", "didEnter 1", "willExit", "didExit"}));
}

// The undo manager is null until a document is set, then it is the document's. The title is the
// name plus "[*]", Qt's place for the modified mark. The mark is applied on the main queue, so it
// shows only after drainMainQueue, both when set and when cleared.
TEST_F(WindowControllerTest, TitleAndEditedMarkerFollowTheDocumentWhoseUndoManagerTheWindowUses)
{
    PlainDocument document;
    document.setDisplayName("Plans");
    RecordingWindowController controller("TestWindow");
    EXPECT_EQ(controller.windowUndoManager(), nullptr);
    controller.setDocument(&document);
    EXPECT_EQ(controller.windowUndoManager(), &document.undoManager());
    controller.window();
    EXPECT_EQ(controller.windowWidget()->windowTitle(), "Plans[*]");
    EXPECT_FALSE(controller.isDocumentEdited());
    document.updateChangeCount(pf::Document::ChangeType::Done);
    controller.synchronizeWindowTitleWithDocumentName();
    EXPECT_TRUE(controller.isDocumentEdited());
    EXPECT_FALSE(controller.windowWidget()->isWindowModified()) << "the mark follows after the repaint";
    pf::drainMainQueue();
    EXPECT_TRUE(controller.windowWidget()->isWindowModified());
    controller.setDocumentEdited(false);
    EXPECT_FALSE(controller.isDocumentEdited());
    pf::drainMainQueue();
    EXPECT_FALSE(controller.windowWidget()->isWindowModified());
}

// An untitled, edited document makes the user's close ask through an alert, which answers with a
// CloseAnswer value. Cancel keeps the window shown; DontSave lets performClose close it, hide the
// widget and run willClose.
TEST_F(WindowControllerTest, TheUsersCloseAsksTheDocumentAndClosesItWhenAllowed)
{
    auto document = std::make_shared<PlainDocument>();
    document->updateChangeCount(pf::Document::ChangeType::Done);
    RecordingWindowController controller("TestWindow");
    controller.setDocument(document.get());
    controller.showWindow();

    // An untitled, edited document asks; "Cancel" keeps the window.
    int asked = 0;
    {
        // The inner block ends the Cancel sink before the DontSave sink is installed.
        pf::ScopedAlertSink alert([&](const pf::Alert&) { return ++asked, int(pf::Document::CloseAnswer::Cancel); });
        controller.windowWidget()->close();
    }
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(controller.isClosed());
    EXPECT_TRUE(controller.windowWidget()->isVisible());

    pf::ScopedAlertSink alert([&](const pf::Alert&) { return ++asked, int(pf::Document::CloseAnswer::DontSave); });
    EXPECT_TRUE(controller.performClose());
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(controller.isClosed());
    EXPECT_FALSE(controller.windowWidget()->isVisible());
    EXPECT_TRUE(controller.calls.contains("willClose"));
}

// Only one sheet at a time: a second beginSheet is refused. endSheet on a sheet that is not
// attached records nothing, and ending the first sheet twice records one code. reject gives 0, and
// closing the window ends the attached sheet with 0, recorded as 10.
TEST_F(WindowControllerTest, SheetsAreWindowModalAndTheirCompletionGetsTheReturnCode)
{
    RecordingWindowController controller("TestWindow");
    controller.showWindow();
    QDialog first, second;
    std::vector<int> codes;
    ASSERT_TRUE(controller.beginSheet(&first, [&](int code) { codes.push_back(code); }));
    EXPECT_EQ(first.windowModality(), Qt::WindowModal);
    EXPECT_EQ(first.parentWidget(), controller.windowWidget());
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(controller.beginSheet(&second, [&](int code) { codes.push_back(100 + code); }));

    controller.endSheet(&second, 5);
    controller.endSheet(&first, 1);
    controller.endSheet(&first, 1);
    EXPECT_FALSE(first.isVisible());
    EXPECT_EQ(controller.attachedSheet(), nullptr);

    // Escape dismisses the dialog: the answer is 0.
    ASSERT_TRUE(controller.beginSheet(&first, [&](int code) { codes.push_back(code); }));
    first.reject();
    EXPECT_EQ(codes, (std::vector<int>{1, 0}));

    // A window that closes ends its sheet with 0.
    ASSERT_TRUE(controller.beginSheet(&second, [&](int code) { codes.push_back(10 + code); }));
    controller.close();
    EXPECT_EQ(codes, (std::vector<int>{1, 0, 10}));
    first.setParent(nullptr);
    second.setParent(nullptr);
}

// toolbar() finds a QToolBar made as a child of the loaded window widget; setWindowFrame followed
// by windowFrame returns the same rect.
TEST_F(WindowControllerTest, WindowFrameAndToolbar)
{
    RecordingWindowController controller("TestWindow");
    controller.window();
    EXPECT_EQ(controller.toolbar(), nullptr);
    auto* bar = new QToolBar(controller.windowWidget());
    EXPECT_EQ(controller.toolbar(), bar);
    controller.setWindowFrame({{40, 50}, {320, 240}});
    EXPECT_EQ(controller.windowFrame(), (pf::Rect{{40, 50}, {320, 240}}));
}

} // namespace
