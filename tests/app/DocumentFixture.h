// The ground every document test stands on: fresh settings, a private drafts folder, a document
// controller knowing the package and picture types, and at the end every document closed and the
// settings put back. Subclasses choose the window documents get, then may copy the fixture package.
#pragma once

#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/Document.h"
#include "app/ScriptingBridge.h"
#include "app/ScriptingObjectModel.h"
#include "app/DocumentTypes.h"
#include "app/UserScripts.h"
#include "canvas/Canvas.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "platform/foundation/ClassRegistry.h"
#include "model/UserDefaults.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Window.h"
#include "shell/TKTabListItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Controller: the document controller the test works with (the application's own one for tests of it).
template <class Controller = pf::DocumentController>
class BasicDocumentFixture : public ::testing::Test {
protected:
    // openImage: what the controller does with a picture file (none opens by default).
    void setUpDocuments(documentTypes::ImageOpener openImage = nullptr)
    {
        auto store = std::make_unique<pf::UserDefaultsStore>();
        UserDefaults::registerDefaultValues(*store);
        previousDefaults_ = pf::UserDefaultsStore::replaceStandard(std::move(store));
        ASSERT_TRUE(dir.isValid());
        pf::Document::setDraftsFolderForTesting(dir.filePath("Drafts"));
        if (!openImage)
            openImage = [](const QString&, QString*) -> std::shared_ptr<pf::Document> { return nullptr; };
        documentTypes::addTo(controller, std::move(openImage));
    }

    // A copy of the two-page fixture package in the test's folder (a copy, not links: nothing a test does
    // may reach the fixture).
    QString copyFixturePackage()
    {
        const QString package = dir.filePath("Fixture.quorveldoc");
        std::filesystem::copy(QUORVEL_TEST_DATA "/package/Fixture.quorveldoc", package.toStdString(),
                              std::filesystem::copy_options::recursive);
        return package;
    }

    // Opens the package as the controller does and loads its window, undo grouped by hand; null (with the
    // error) when it does not open.
    std::shared_ptr<Document> openPackage(const QString& path, QString* error = nullptr)
    {
        QString why;
        auto document = std::dynamic_pointer_cast<Document>(controller.openDocumentAtPath(path, &why));
        if (error)
            *error = why;
        if (!document)
            return nullptr;
        document->undoManager().setGroupsByEvent(false);
        document->canvasWindowControllerDidLoadWindow();
        return document;
    }

    void TearDown() override
    {
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        pf::drainMainQueue();
        Document::windowControllerFactory() = nullptr;
        pf::Document::setDraftsFolderForTesting({});
        if (previousDefaults_)
            pf::UserDefaultsStore::replaceStandard(std::move(previousDefaults_));
    }

    QTemporaryDir dir;
    Controller controller;

private:
    std::unique_ptr<pf::UserDefaultsStore> previousDefaults_;
};

using DocumentFixture = BasicDocumentFixture<>;

// Documents in the program's own window: the kinds, the selection classes and the window's interface file
// registered once, and every new document given an AppWindowController. Controller as for the fixture above.
template <class Controller = pf::DocumentController>
class BasicDocumentWindowFixture : public BasicDocumentFixture<Controller> {
protected:
    static void SetUpTestSuite()
    {
        registerControlKinds(pf::ClassRegistry::shared());
        registerManipulatorClasses(pf::ClassRegistry::shared());
        CanvasWindowController::registerInterfaceFiles();
    }

    void SetUp() override
    {
        this->setUpDocuments();
        AppWindowController::installAsDocumentWindow();
    }

    // A new untitled document, loaded, and its window.
    std::pair<Document*, AppWindowController*> newDocumentWindow()
    {
        auto made = this->controller.newDocument();
        EXPECT_TRUE(made);
        return loadedWithWindow(made.get());
    }

    // A copy of the fixture package, opened and loaded, and its window.
    std::pair<Document*, AppWindowController*> openFixtureWindow()
    {
        QString error;
        auto opened = this->controller.openDocumentAtPath(this->copyFixturePackage(), &error);
        EXPECT_TRUE(opened) << error.toStdString();
        return loadedWithWindow(opened.get());
    }

    // The window shown at 1200 x 900 and active, main and key, its canvas the first responder: as a user
    // works in it.
    static void showForInput(AppWindowController& window)
    {
        QWidget* top = window.windowWidget();
        top->resize(1200, 900);
        top->show();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        window.window()->becomeMainWindow();
        window.window()->becomeKeyWindow();
        window.window()->makeFirstResponder(window.canvasView());
    }

private:
    static std::pair<Document*, AppWindowController*> loadedWithWindow(pf::Document* made)
    {
        pf::drainMainQueue();
        auto* document = static_cast<Document*>(made);
        return {document, document ? static_cast<AppWindowController*>(document->canvasWindowController().get())
                                   : nullptr};
    }
};

using DocumentWindowFixture = BasicDocumentWindowFixture<>;

// Document windows with the inspector and the outline beside the canvas, as the program makes them.
class PalettedDocumentWindowFixture : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        AppWindowController::installInspector();
        AppWindowController::installOutline();
    }

    void TearDown() override
    {
        CanvasWindowController::setInspectorMaker(nullptr);
        CanvasWindowController::setOutlineMaker(nullptr);
        DocumentWindowFixture::TearDown();
    }
};

// A left-button mouse event at a page point of the canvas, as Qt delivers it (the button held but at the
// release, or with hover), each 5 s after the last on the events' clock so that no two presses make a
// double click.
inline void sendCanvasMouse(Canvas& canvas, QEvent::Type type, const pf::Point& pagePoint, unsigned long& timestamp,
                            Qt::KeyboardModifiers modifiers = {}, bool hover = false)
{
    const QPointF local = canvas.convertPointFromComposition(pagePoint).toQt();
    const Qt::MouseButtons held = hover || type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, canvas.mapToGlobal(local), button, held, modifiers);
    e.setTimestamp(timestamp += 5000);
    QCoreApplication::sendEvent(&canvas, &e);
}

// A new untitled document in the program's window as a user works in it: under the application (its menus,
// shortcuts and undo routing), with no start-up or shut-down items, the window shown and active, its canvas
// the first responder.
class ProgramWindowFixture : public BasicDocumentWindowFixture<DocumentController> {
protected:
    class NoScripts : public ScriptRunner {
    public:
        void run(const QString&, std::function<void(const ScriptResult&)> done) override { done({}); }
    };

    void SetUp() override
    {
        BasicDocumentWindowFixture::SetUp();
        application = std::make_unique<Application>(&controller, dir.filePath("data"), std::make_unique<NoScripts>());
        openNewWindow();
    }
    // A new untitled document's window, shown and active, becomes the one the fixture works in (a test that
    // closed the first opens another).
    void openNewWindow()
    {
        std::tie(document, window) = newDocumentWindow();
        ASSERT_TRUE(window);
        showForInput(*window);
        canvas = window->canvasView();
        page = window->selectedComposition();
        ASSERT_TRUE(page);
        undo = window->windowUndoManager();
    }
    void TearDown() override
    {
        BasicDocumentWindowFixture::TearDown();
        application.reset();
    }

    // The object the record names deleted as a script deletes it; the test fails when it is refused.
    void deleteByScript(const QVariantMap& record)
    {
        ScriptCommandError error;
        EXPECT_TRUE(ScriptingCommands(controller).remove(record, &error)) << error.message.toStdString();
    }
    void deleteByScript(Shape& shape) { deleteByScript(ShapeScripting::objectSpecifier(shape)->toRecord()); }

    // Turns of the event loop with the clock on: tools' ends, palettes, paints.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock.advance(std::chrono::milliseconds(200));
            pf::drainMainQueue();
            QApplication::processEvents();
        }
    }

    // The Edit menu's Undo as it shows when the menu opens.
    bool undoItemEnabled() const
    {
        QAction* item = window->menuAction(QStringLiteral("undo"));
        auto* edit = item ? qobject_cast<QMenu*>(item->associatedObjects().value(0)) : nullptr;
        if (!edit)
            return false;
        emit edit->aboutToShow();
        const bool enabled = item->isEnabled();
        emit edit->aboutToHide();
        return enabled;
    }

    void mouse(QEvent::Type type, const pf::Point& pagePoint, Qt::KeyboardModifiers modifiers = {})
    {
        sendCanvasMouse(*canvas, type, pagePoint, milliseconds, modifiers);
    }
    // The pointer moved with no button down.
    void hover(const pf::Point& at) { sendCanvasMouse(*canvas, QEvent::MouseMove, at, milliseconds, {}, true); }

    pf::VirtualClock clock;
    std::unique_ptr<Application> application;
    Document* document = nullptr;
    AppWindowController* window = nullptr;
    Canvas* canvas = nullptr;
    std::shared_ptr<Composition> page;
    pf::UndoManager* undo = nullptr;
    unsigned long milliseconds = 1000;
};

// A new tab item of the strip standing in for tab: the same page, state, title and frame, so that its
// drawing is a fresh one of what tab shows.
inline void standInFor(TKTabListItem& item, const TKTabListItem& tab, TKTabsListViewController* strip)
{
    item.setTabsListViewController(strip);
    item.setRepresentedObject(tab.representedObject());
    item.setSelected(tab.isSelected());
    item.setTitle(tab.title());
    item.setFrame(tab.frame());
}
