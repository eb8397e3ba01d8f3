// A document window closed by the user takes its document with it: once the event loop has turned, the
// document, its pages, their shapes and the window itself are gone, whatever the user did in it before
// (drawing, selecting, moving, undoing, typing, saving). What a closed window keeps, a long session of
// opening and closing keeps many times over. The last window's close quits, in the middle of that close.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/UserScripts.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "model/Composition.h"
#include "model/Rectangle.h"
#include "model/Shape.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/Window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class NoScripts : public ScriptRunner {
public:
    void run(const QString&, std::function<void(const ScriptResult&)> done) override { done({}); }
};

// The program's window, with its inspector and outline, under the application, as main() makes them.
class DocumentWindowCloseTest : public BasicDocumentWindowFixture<DocumentController> {
protected:
    void SetUp() override
    {
        BasicDocumentWindowFixture::SetUp();
        AppWindowController::installInspector();
        AppWindowController::installOutline();
        application = std::make_unique<Application>(&controller, dir.filePath("data"), std::make_unique<NoScripts>());
        package = copyFixturePackage();
    }
    void TearDown() override
    {
        CanvasWindowController::setInspectorMaker(nullptr);
        CanvasWindowController::setOutlineMaker(nullptr);
        BasicDocumentWindowFixture::TearDown();
        application.reset();
    }

    // Turns of the event loop, the clock on and the background work done: nothing is called here that the
    // loop would not call (no deferred deletion is forced).
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            clock.advance(std::chrono::milliseconds(200));
            QThreadPool::globalInstance()->waitForDone();
            pf::drainMainQueue();
            QApplication::processEvents();
        }
    }
    void mouse(Canvas& canvas, QEvent::Type type, const pf::Point& pagePoint)
    {
        const QPointF local = canvas.convertPointFromComposition(pagePoint).toQt();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, canvas.mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, {});
        e.setTimestamp(milliseconds += 5000);
        QCoreApplication::sendEvent(&canvas, &e);
    }
    // A rectangle drawn with the tool's key and a drag.
    void drawRectangle(Canvas& canvas)
    {
        QTest::keyClick(&canvas, Qt::Key_R);
        settle();
        mouse(canvas, QEvent::MouseButtonPress, pf::Point(30, 300));
        for (int i = 1; i <= 4; ++i)
            mouse(canvas, QEvent::MouseMove, pf::Point(30 + 20.0 * i, 300 + 15.0 * i));
        mouse(canvas, QEvent::MouseButtonRelease, pf::Point(110, 360));
        settle();
    }
    // Runs `act` from the program's event loop (Qt tells that the last window closed only there); true when
    // the quit it starts ends the loop, false when the loop is still running after a minute.
    static bool quitsFromEventLoop(const std::function<void()>& act)
    {
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        deadline.start(std::chrono::minutes(1));
        QTimer::singleShot(0, qApp, act);
        return QApplication::exec() == 0;
    }
    // A menu item chosen with the pointer: its action runs from the event loop.
    void choose(AppWindowController& window, const char* command)
    {
        QAction* action = window.menuAction(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr) << command;
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        settle();
    }

    // Everything the window showed, held weakly.
    struct Held {
        std::weak_ptr<pf::Document> document;
        std::vector<std::weak_ptr<Shape>> pagesAndShapes;
        QPointer<QWidget> window;
        QPointer<Canvas> canvas;
    };

    // The fixture opened in its window with 300 more shapes, then what a user does: a rectangle drawn
    // with the tool, a click, Select All, a move by the arrow key undone and redone, a text typed into a
    // shape, a Save. The text stays open when `typing`.
    Held work(AppWindowController*& window, bool typing)
    {
        Held held;
        QString error;
        auto opened = controller.openDocumentAtPath(package, &error);
        EXPECT_TRUE(opened) << error.toStdString();
        if (!opened)
            return held;
        held.document = opened;
        settle();
        window = static_cast<AppWindowController*>(static_cast<Document&>(*opened).canvasWindowController().get());
        opened.reset();
        showForInput(*window);
        Canvas& canvas = *window->canvasView();
        const std::shared_ptr<Composition> page = window->selectedComposition();
        for (int i = 0; i < 300; ++i)
            page->addShape(Shape::make<Rectangle>(pf::Rect((i % 20) * 24.0 + 400, (i / 20) * 24.0 + 40, 18, 18)));
        settle();

        const std::size_t before = page->children().size();
        drawRectangle(canvas);
        EXPECT_EQ(page->children().size(), before + 1);
        mouse(canvas, QEvent::MouseButtonPress, pf::Point(409, 49));
        mouse(canvas, QEvent::MouseButtonRelease, pf::Point(409, 49));
        settle();
        choose(*window, "selectAll");
        QTest::keyClick(&canvas, Qt::Key_Right);
        settle();
        choose(*window, "undo");
        choose(*window, "redo");
        canvas.beginEditingTextIn(*page->children().back());
        canvas.fieldEditor().insertText(QStringLiteral("typed"));
        settle();
        if (!typing) {
            canvas.stopEditingText();
            settle();
        }
        choose(*window, "save");
        EXPECT_FALSE(window->TKMainWindowController::document()->isDocumentEdited());
        EXPECT_EQ(canvas.isEditingText(), typing);

        EXPECT_FALSE(window->windowUndoManager()->canRedo());
        EXPECT_TRUE(window->windowUndoManager()->canUndo());
        for (const auto& model : window->tabModels()) {
            auto shown = std::dynamic_pointer_cast<Composition>(model->representedObject());
            EXPECT_TRUE(shown);
            if (!shown)
                continue;
            held.pagesAndShapes.push_back(shown);
            for (const auto& shape : shown->children())
                held.pagesAndShapes.push_back(shape);
        }
        EXPECT_GT(held.pagesAndShapes.size(), 300u);
        held.window = window->windowWidget();
        held.canvas = &canvas;
        return held;
    }

    pf::VirtualClock clock;
    std::unique_ptr<Application> application;
    QString package;
    unsigned long milliseconds = 0;
};

// Each way a user closes the window, one after another on the same package, as in a long session.
TEST_F(DocumentWindowCloseTest, AClosedWindowLeavesNothingOfItsDocumentBehind)
{
    struct Way {
        const char* name;
        bool typing;
        std::function<void(AppWindowController&)> close;
    };
    const Way ways[] = {
        {"File > Close", false, [this](AppWindowController& w) { choose(w, "close"); }},
        {"the window's close button", false,
         [this](AppWindowController& w) {
             QCoreApplication::postEvent(w.windowWidget()->windowHandle(), new QCloseEvent);
             settle();
         }},
        {"File > Close while a text is typed", true,
         [this](AppWindowController& w) { choose(w, "close"); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        AppWindowController* window = nullptr;
        Held held = work(window, way.typing);
        ASSERT_TRUE(window);
        ASSERT_FALSE(held.document.expired());
        way.close(*window);
        window = nullptr;
        settle();

        EXPECT_TRUE(controller.documents().empty());
        EXPECT_TRUE(held.document.expired()) << "held " << held.document.use_count() << " times";
        std::size_t kept = 0;
        for (const auto& shape : held.pagesAndShapes)
            kept += !shape.expired();
        EXPECT_EQ(kept, 0u) << "of " << held.pagesAndShapes.size() << " pages and shapes";
        EXPECT_TRUE(held.window.isNull());
        EXPECT_TRUE(held.canvas.isNull());
    }
}

// Closing the last window quits while that close is still under way: the quit closes every document,
// which releases the document and its window's controller. The close goes on with neither touched once
// gone (the sanitizer build stops at the first touch), and asks nothing twice. Each way is a launched
// program of its own, closed from its event loop.
TEST_F(DocumentWindowCloseTest, ClosingTheLastWindowQuitsAndTouchesNothingTheQuitReleased)
{
    // The key the menu item shows (the platform's Close key: Ctrl+W on the desktop, Ctrl+F4 offscreen).
    const auto closeKey = [](AppWindowController& w) {
        QTest::keySequence(w.canvasView(), w.menuAction(QStringLiteral("close"))->shortcut());
    };
    const auto fileClose = [](AppWindowController& w) { w.menuAction(QStringLiteral("close"))->trigger(); };
    const auto closeButton = [](AppWindowController& w) {
        QCoreApplication::postEvent(w.windowWidget()->windowHandle(), new QCloseEvent);
    };
    const auto quit = [](AppWindowController& w) { w.menuAction(QStringLiteral("quit"))->trigger(); };
    // The fixture edited and saved; an untitled document edited (answered Don't Save); an untitled one
    // with the rectangle tool chosen and nothing drawn (the tool's open undo group closes as the canvas goes).
    enum class Content { Saved, Untitled, ToolChosen };
    enum class Moved { None, ClosedFirst, LeftOpen };
    struct Way {
        const char* name;
        Content content;
        // A page moved to a new window (an untitled, edited document, answered Don't Save), whose window is
        // closed the same way before the first one, or left open.
        Moved moved;
        std::function<void(AppWindowController&)> close;
    };
    const Way ways[] = {
        {"File > Close, saved", Content::Saved, Moved::None, fileClose},
        {"the Close key, saved", Content::Saved, Moved::None, closeKey},
        {"the close button, saved", Content::Saved, Moved::None, closeButton},
        {"File > Close, untitled", Content::Untitled, Moved::None, fileClose},
        {"the Close key, untitled", Content::Untitled, Moved::None, closeKey},
        {"File > Close, a tool chosen", Content::ToolChosen, Moved::None, fileClose},
        {"the close button, a tool chosen", Content::ToolChosen, Moved::None, closeButton},
        {"the Close key on a moved page's window, then on the first", Content::Saved, Moved::ClosedFirst, closeKey},
        {"Quit with a moved page's window open too", Content::Saved, Moved::LeftOpen, quit},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        application.reset();
        application = std::make_unique<Application>(&controller, dir.filePath("data"), std::make_unique<NoScripts>());
        application->finishLaunching();
        int asked = 0;
        pf::ScopedAlertSink dontSave([&asked](const pf::Alert&) {
            ++asked;
            return int(pf::Document::CloseAnswer::DontSave);
        });
        // The fixture as it came: a way before saved its changes, a moved page's removal among them.
        ASSERT_TRUE(QDir(package).removeRecursively());
        package = copyFixturePackage();
        QString error;
        auto opened = way.content == Content::Saved ? controller.openDocumentAtPath(package, &error)
                                                    : controller.newDocument(&error);
        ASSERT_TRUE(opened) << error.toStdString();
        settle();
        const std::weak_ptr<pf::Document> document = opened;
        auto* window = static_cast<AppWindowController*>(static_cast<Document&>(*opened).canvasWindowController().get());
        opened.reset();
        showForInput(*window);
        if (way.content == Content::ToolChosen) {
            QTest::keyClick(window->canvasView(), Qt::Key_R);
            settle();
            ASSERT_TRUE(window->canvasView()->mouseStrategy());
            ASSERT_FALSE(document.lock()->isDocumentEdited());
        } else {
            drawRectangle(*window->canvasView());
            ASSERT_TRUE(document.lock()->isDocumentEdited());
        }
        if (way.content == Content::Saved)
            choose(*window, "save");

        std::weak_ptr<pf::Document> moved;
        AppWindowController* movedWindow = nullptr;
        QPointer<QWidget> movedWidget;
        if (way.moved != Moved::None) {
            choose(*window, "takeTabIndexToMoveToNewWindowFrom:");
            ASSERT_EQ(controller.documents().size(), 2u);
            moved = controller.frontDocument();
            ASSERT_NE(moved.lock(), document.lock());
            movedWindow = static_cast<AppWindowController*>(
                static_cast<Document&>(*moved.lock()).canvasWindowController().get());
            showForInput(*movedWindow);
            movedWidget = movedWindow->windowWidget();
        }
        if (way.moved == Moved::ClosedFirst) {
            way.close(*movedWindow);
            movedWindow = nullptr;
            settle();
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(moved.expired());
            EXPECT_TRUE(movedWidget.isNull());
            ASSERT_FALSE(document.expired());
            EXPECT_FALSE(application->isTerminating());
            showForInput(*window);
        }

        QPointer<QWidget> widget = window->windowWidget();
        EXPECT_TRUE(quitsFromEventLoop([&] { way.close(*window); }));
        window = nullptr;
        settle();
        EXPECT_TRUE(application->isTerminating());
        EXPECT_TRUE(controller.documents().empty());
        EXPECT_TRUE(document.expired());
        EXPECT_TRUE(widget.isNull());
        EXPECT_TRUE(moved.expired());
        EXPECT_TRUE(movedWidget.isNull());
        // Don't Save is asked once, by the close or the quit; a quit during the close finds the document
        // discarded.
        EXPECT_EQ(asked, way.content == Content::Untitled || way.moved != Moved::None ? 1 : 0);
    }
}

} // namespace
