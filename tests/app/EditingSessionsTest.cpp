// What is still being made in a document window (a tool kept by Ctrl for another shape, a shape that
// follows the pointer, a connection blinking after its drop) counts as an edit at once, and ends before the
// window closes, reverts or shows another page, committing what it made as one step of its own.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "canvas/Canvas.h"
#include "docs/DocsTestSupport.h"
#include "geometry/QVPropertyList.h"
#include "model/Composition.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Services.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class EditingSessionsTest : public ProgramWindowFixture {
protected:
    // A press at from, a drag to to and, unless release is false, the release there (Ctrl held with keep).
    void draw(const pf::Point& from, const pf::Point& to, bool keep = false, bool release = true)
    {
        mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * (i / 4.0));
        if (release)
            mouse(QEvent::MouseButtonRelease, to, keep ? Qt::ControlModifier : Qt::NoModifier);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(canvas, k, modifiers); }
    void closeKey() { QTest::keySequence(canvas, window->menuAction(QStringLiteral("close"))->shortcut()); }
    std::size_t savableShapes(const Composition& on) const
    {
        std::size_t n = 0;
        for (const auto& child : on.children())
            n += child->isSavable() ? 1 : 0;
        return n;
    }
    void saveAs(const QString& package)
    {
        QString error;
        ASSERT_TRUE(document->saveToPath(package, document->fileType(), pf::Document::SaveOperation::SaveAs, &error))
            << error.toStdString();
        ASSERT_FALSE(document->isDocumentEdited());
    }
    // The first page of the package as it is on disk: its shapes and connections.
    struct OnDisk {
        std::size_t shapes = 0;
        std::size_t connections = 0;
        QString lastFrame;
    };
    static OnDisk firstPageOnDisk(const QString& package)
    {
        const pf::Value plist = QVPlistFromData(docs_test::readFile(package + "/composition_data.plist"));
        const pf::Value::Array pages = plist.arrayForKey("compositions");
        if (pages.empty())
            return {};
        const pf::Value::Array& children = pages.front().arrayForKey("children");
        return {children.size(), pages.front().arrayForKey("connections").size(),
                children.empty() ? QString() : children.back().stringForKey("frame")};
    }

    // Moves the clock past the autosave delay and lets the autosave write.
    void autosave()
    {
        clock.advance(pf::Document::autosaveDelay + std::chrono::seconds(1));
        pf::drainMainQueue();
        document->waitForSaves();
        pf::drainMainQueue();
    }
};

// Two ellipses drawn with the tool kept: the window shows the document edited from the first one on, Undo
// is offered, an autosave writes them, and the close writes them (saved) or asks (untitled).
TEST_F(EditingSessionsTest, AKeptToolsDrawingsAreEditsThatTheCloseSavesOrAsksAbout)
{
    for (const bool titled : {true, false}) {
        SCOPED_TRACE(titled ? "saved document" : "untitled document");
        if (!window) {
            ASSERT_NO_FATAL_FAILURE(openNewWindow());
        }
        const QString package = dir.filePath("Kept.quorveldoc");
        if (titled)
            saveAs(package);
        const std::size_t before = savableShapes(*page);
        key(Qt::Key_E);
        draw(pf::Point(100, 300), pf::Point(180, 360), true);
        settle();
        ASSERT_TRUE(canvas->mouseStrategy()) << "the tool is kept";
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->windowWidget()->isWindowModified());
        EXPECT_TRUE(undoItemEnabled());
        EXPECT_EQ(window->menuAction(QStringLiteral("undo"))->text(), QStringLiteral("Undo Add Ellipse"));
        if (titled) {
            // The autosave writes the first ellipse while the tool is still kept.
            autosave();
            ASSERT_TRUE(canvas->mouseStrategy());
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_EQ(firstPageOnDisk(package).shapes, before + 1);
        }
        draw(pf::Point(300, 300), pf::Point(380, 360), true);
        settle();
        ASSERT_TRUE(canvas->mouseStrategy());
        ASSERT_EQ(savableShapes(*page), before + 2);
        EXPECT_TRUE(document->isDocumentEdited());

        int asked = 0;
        pf::ScopedAlertSink answer([&](const pf::Alert&) {
            ++asked;
            return int(pf::Document::CloseAnswer::Cancel);
        });
        closeKey();
        pf::drainMainQueue();
        if (titled) {
            EXPECT_EQ(asked, 0);
            EXPECT_TRUE(controller.documents().empty());
            EXPECT_EQ(firstPageOnDisk(package).shapes, before + 2);
            window = nullptr;
        } else {
            // Cancelled: the window stays, the tool has ended and its drawing is one step.
            EXPECT_EQ(asked, 1);
            ASSERT_EQ(controller.documents().size(), 1u);
            EXPECT_FALSE(canvas->mouseStrategy());
            EXPECT_FALSE(undo->hasExplicitGroup());
            EXPECT_TRUE(document->isDocumentEdited());
            EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Ellipse"));
            key(Qt::Key_Z, Qt::ControlModifier);
            settle();
            EXPECT_EQ(savableShapes(*page), before);
            EXPECT_FALSE(document->isDocumentEdited());
        }
    }
}

// A drawing ended by the close itself (the button still down, released within the tool's 0.1 s, a shape
// following the pointer after a click) is written by it, whole, and nothing stays provisional.
TEST_F(EditingSessionsTest, TheCloseEndsADrawingUnderWayAndWritesIt)
{
    struct Way {
        const char* name;
        Qt::Key tool;
        std::function<void()> draw;
    };
    const Way ways[] = {
        {"button still down", Qt::Key_E, [this] { draw({100, 300}, {180, 360}, false, false); }},
        {"just released", Qt::Key_E, [this] { draw({100, 300}, {180, 360}); }},
        {"clicked, following the pointer", Qt::Key_R,
         [this] {
             mouse(QEvent::MouseButtonPress, {100, 300});
             mouse(QEvent::MouseButtonRelease, {100, 300});
             hover({170, 350});
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (!window) {
            ASSERT_NO_FATAL_FAILURE(openNewWindow());
        }
        const QString package = dir.filePath(QStringLiteral("%1.quorveldoc").arg(way.name));
        saveAs(package);
        const std::size_t before = savableShapes(*page);
        key(way.tool);
        way.draw();
        // No turn of the loop: the close comes before the tool's own end.
        EXPECT_TRUE(document->isDocumentEdited());
        closeKey();
        pf::drainMainQueue();
        ASSERT_TRUE(controller.documents().empty());
        EXPECT_EQ(firstPageOnDisk(package).shapes, before + 1);
        window = nullptr;
    }
}

// An autosave while a shape is still being drawn (the button down, or the shape following the pointer after
// a click) writes the page as it stands and leaves the drawing to go on; what the drawing changes after it
// shows the document edited again, and the next autosave writes the shape as it ended.
TEST_F(EditingSessionsTest, AnAutosaveDuringADrawingWritesItAsItStandsAndTheDrawingGoesOn)
{
    const QString package = dir.filePath("Drawing.quorveldoc");
    saveAs(package);
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "clicked, following the pointer" : "button down");
        const std::size_t before = savableShapes(*page);
        key(clicked ? Qt::Key_R : Qt::Key_E);
        if (clicked) {
            mouse(QEvent::MouseButtonPress, {100, 300});
            mouse(QEvent::MouseButtonRelease, {100, 300});
            hover({150, 340});
        } else {
            draw({100, 300}, {150, 340}, false, false);
        }
        ASSERT_TRUE(document->isDocumentEdited());
        autosave();
        EXPECT_FALSE(document->isDocumentEdited());
        const OnDisk midway = firstPageOnDisk(package);
        EXPECT_EQ(midway.shapes, before + 1);
        ASSERT_TRUE(canvas->mouseStrategy()) << "the drawing goes on";

        // It ends further on, where the pointer is then.
        if (clicked) {
            hover({200, 380});
            mouse(QEvent::MouseButtonPress, {200, 380});
            mouse(QEvent::MouseButtonRelease, {200, 380});
        } else {
            mouse(QEvent::MouseMove, {200, 380});
            mouse(QEvent::MouseButtonRelease, {200, 380});
        }
        settle();
        EXPECT_FALSE(canvas->mouseStrategy());
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->windowWidget()->isWindowModified());
        autosave();
        EXPECT_FALSE(document->isDocumentEdited());
        const OnDisk ended = firstPageOnDisk(package);
        EXPECT_EQ(ended.shapes, before + 1);
        EXPECT_NE(ended.lastFrame, midway.lastFrame);
        EXPECT_EQ(ended.lastFrame, pf::toString(page->children().back()->frame()));
    }
}

// Each tool's activation is its own step: a rectangle drawn and the ellipse tool picked at its release (or
// during its drag) undo one at a time.
TEST_F(EditingSessionsTest, ATwoToolsDrawingsAreTwoSteps)
{
    for (const bool duringDrag : {false, true}) {
        SCOPED_TRACE(duringDrag ? "E during the drag" : "E at the release");
        const std::size_t before = savableShapes(*page);
        key(Qt::Key_R);
        draw({100, 300}, {180, 360}, false, !duringDrag);
        key(Qt::Key_E);
        if (duringDrag)
            mouse(QEvent::MouseButtonRelease, {180, 360});
        draw({300, 300}, {380, 360});
        key(Qt::Key_Escape);
        settle();
        ASSERT_EQ(savableShapes(*page), before + 2);
        EXPECT_FALSE(undo->hasExplicitGroup());
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Ellipse"));
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(savableShapes(*page), before + 1);
        EXPECT_EQ(undo->undoActionName(), QStringLiteral("Add Rectangle"));
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_EQ(savableShapes(*page), before);
    }
}

// After a click that leaves a rectangle following the pointer, Undo takes the rectangle back and the tool
// ends; Escape and V end such a shape where it is.
TEST_F(EditingSessionsTest, UndoEscapeAndVEndAShapeThatFollowsThePointer)
{
    struct Way {
        const char* name;
        std::function<void()> end;
        bool kept; // the shape stays
    };
    const Way ways[] = {
        {"Ctrl+Z", [this] { key(Qt::Key_Z, Qt::ControlModifier); }, false},
        {"Escape", [this] { key(Qt::Key_Escape); }, true},
        {"V", [this] { key(Qt::Key_V); }, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::size_t before = savableShapes(*page);
        key(Qt::Key_R);
        mouse(QEvent::MouseButtonPress, {100, 300});
        mouse(QEvent::MouseButtonRelease, {100, 300});
        hover({170, 350});
        settle();
        ASSERT_TRUE(canvas->mouseStrategy());
        ASSERT_EQ(savableShapes(*page), before + 1);
        way.end();
        settle();
        EXPECT_FALSE(canvas->mouseStrategy());
        EXPECT_FALSE(undo->hasExplicitGroup());
        EXPECT_TRUE(undo->isUndoRegistrationEnabled());
        EXPECT_EQ(savableShapes(*page), way.kept ? before + 1 : before);
        // The pointer moves on and nothing follows it.
        const auto children = page->children();
        std::vector<pf::Rect> frames;
        for (const auto& child : children)
            frames.push_back(child->frame());
        hover({400, 500});
        settle();
        for (std::size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->frame(), frames[i]);
        if (way.kept) {
            key(Qt::Key_Z, Qt::ControlModifier);
            settle();
            EXPECT_EQ(savableShapes(*page), before);
        } else {
            key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            settle();
            EXPECT_EQ(savableShapes(*page), before + 1) << "redo draws it again";
            key(Qt::Key_Z, Qt::ControlModifier);
            settle();
        }
    }
}

// A line dropped on a shape's edge is connected as soon as it shows so: a page switch or the close during
// the blink keeps the connection.
TEST_F(EditingSessionsTest, AConnectionBlinkingAtThePageSwitchOrTheCloseIsMade)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "Ctrl+W" : "page switch");
        if (!window) {
            ASSERT_NO_FATAL_FAILURE(openNewWindow());
        }
        const QString package = dir.filePath(close ? "Closed.quorveldoc" : "Switched.quorveldoc");
        key(Qt::Key_R);
        draw({400, 300}, {500, 380});
        settle();
        ASSERT_FALSE(canvas->mouseStrategy());
        saveAs(package);
        key(Qt::Key_L);
        draw({150, 150}, {300, 250});
        settle();
        ASSERT_FALSE(canvas->mouseStrategy());
        // The line's end dragged slowly onto the rectangle's left edge, which it snaps to.
        const pf::Point from(300, 250), to(399.5, 340.25);
        mouse(QEvent::MouseButtonPress, from);
        for (double t = 0; t < 1; t += 0.005)
            mouse(QEvent::MouseMove, from + (to - from) * t);
        mouse(QEvent::MouseMove, to);
        mouse(QEvent::MouseButtonRelease, to);
        // The target blinks; no turn of the clock has added the connection yet.
        ASSERT_TRUE(canvas->draggingConnection());
        ASSERT_TRUE(page->pageConnections().empty());
        if (close) {
            closeKey();
            pf::drainMainQueue();
            ASSERT_TRUE(controller.documents().empty());
            EXPECT_EQ(firstPageOnDisk(package).connections, 1u);
            window = nullptr;
        } else {
            window->newTab();
            settle();
            ASSERT_NE(window->selectedComposition(), page);
            EXPECT_EQ(page->pageConnections().size(), 1u);
            EXPECT_FALSE(undo->hasExplicitGroup());
            // The connection is part of the line's step.
            window->selectPreviousTab();
            settle();
            const std::size_t lines = savableShapes(*page);
            key(Qt::Key_Z, Qt::ControlModifier); // the new page
            key(Qt::Key_Z, Qt::ControlModifier); // the line, with its connection
            settle();
            EXPECT_EQ(savableShapes(*page), lines - 1);
            EXPECT_TRUE(page->pageConnections().empty());
        }
    }
}

} // namespace
