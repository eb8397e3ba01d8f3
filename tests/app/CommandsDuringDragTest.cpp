// Keys and commands that come while the mouse button is still down in the document window: the gesture
// ends first as its release would, as an undo step of its own, and then the key or command runs. Whatever
// takes a dragged selection away ends its drag too. Afterwards the page's undo recording is on, the window
// shows the document edited when it changed, and undo goes back exactly to where the gesture began.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/ScriptingBridge.h"
#include "app/ScriptingObjectModel.h"
#include "canvas/Canvas.h"
#include "canvas/MouseStrategyShape.h"
#include "canvas/ToolTip.h"
#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/ShapeClass.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Responder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A new document's window as a user works in it, with a rectangle and a rounded rectangle (which has an
// adjustment handle) on its page, the program's menus, shortcuts and undo routing.
class CommandsDuringDragTest : public ProgramWindowFixture {
protected:
    void SetUp() override
    {
        ProgramWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        box = addShape("Rectangle", pf::Rect(100, 100, 120, 80));
        rounded = addShape("RoundRectangle", pf::Rect(400, 100, 120, 80));
        canvas->selectNone();
        settle();
        startClean();
    }

    std::shared_ptr<Shape> addShape(const char* kind, const pf::Rect& frame)
    {
        const ShapeClass* k = pf::ClassRegistry::shared().lookup<ShapeClass>(QString::fromLatin1(kind));
        EXPECT_NE(k, nullptr) << kind;
        auto shape = StickyDefaults::doWithoutStickySetting([&] { return k->newShape(frame); });
        page->addShape(shape);
        return shape;
    }
    // Nothing to undo and nothing unsaved.
    void startClean()
    {
        undo->removeAllActions();
        document->updateChangeCount(pf::Document::ChangeType::Cleared);
    }

    void click(const pf::Point& at)
    {
        hover(at);
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        settle();
    }
    // Steps of motion with the button down, the last one exactly at to.
    void dragSteps(const pf::Point& from, const pf::Point& to, int steps = 4)
    {
        for (int i = 1; i <= steps; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(canvas, k, modifiers);
    }

    // Every stored value of every shape of the page, in page order: what undo must give back. Where a turn
    // left the rotation handle is the handle's, never undone.
    std::vector<pf::Value> state() const
    {
        std::vector<pf::Value> shapes;
        for (const auto& child : page->children())
            if (child->isSavable()) {
                pf::Value plist = child->asPlist();
                plist.remove(u"rotationHandleRadius");
                shapes.push_back(plist);
            }
        return shapes;
    }
    bool labelShown() const { return canvas->toolTip() && canvas->toolTip()->isVisible(); }
    pf::Point centreOf(const pf::Rect& r) const { return QVRectGetMidMidPoint(r); }

    std::shared_ptr<Shape> box, rounded;
};

TEST_F(CommandsDuringDragTest, EachKeyOrCommandEndsEachKindOfDragFirst)
{
    struct Drag {
        const char* name;
        bool tool; // a drawing tool's (undo and redo then go to the tool)
        std::function<void()> prepare; // selects or picks the tool
        // Where the press is (asked after prepare) and where the pointer goes.
        std::function<pf::Point()> from;
        pf::Point by;
    };
    const auto nothing = [] {};
    const auto handleOf = [this](pf::Rect (Manipulator::*handle)() const) {
        return [this, handle] { return centreOf(((*canvas->manipulator()).*handle)()); };
    };
    const Drag drags[] = {
        {"move", false, nothing, [this] { return centreOf(box->frame()); }, {60, 35}},
        {"resize", false, [this] { click(centreOf(box->frame())); }, [this] { return QVRectGetBotRitPoint(box->frame()); },
         {45, 30}},
        {"rotate", false, [this] { click(centreOf(box->frame())); }, handleOf(&Manipulator::rotationHandle), {-60, 50}},
        {"adjust", false, [this] { click(centreOf(rounded->frame())); }, handleOf(&Manipulator::adjustHandle), {25, 0}},
        {"rectangle tool", true, [this] { key(Qt::Key_R); }, [] { return pf::Point(600, 300); }, {90, 60}},
        {"band", false, nothing, [] { return pf::Point(300, 250); }, {-130, -110}},
        {"path tool", true, [this] { key(Qt::Key_S); }, [] { return pf::Point(600, 300); }, {90, 60}},
        {"pen tool", true,
         [this] {
             key(Qt::Key_P);
             click(pf::Point(600, 300));
             hover(pf::Point(680, 320));
         },
         [] { return pf::Point(680, 320); }, {40, 30}},
        {"brush", true, [this] { key(Qt::Key_B); }, [] { return pf::Point(600, 300); }, {90, 60}},
    };
    struct Command {
        const char* name;
        std::function<void()> send;
    };
    const Command commands[] = {
        {"Delete", [this] { key(Qt::Key_Delete); }},
        {"Ctrl+Z", [this] { key(Qt::Key_Z, Qt::ControlModifier); }},
        {"Ctrl+Shift+Z", [this] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ctrl+A", [this] { key(Qt::Key_A, Qt::ControlModifier); }},
        {"tool key R", [this] { key(Qt::Key_R); }},
        {"Escape", [this] { key(Qt::Key_Escape); }},
        {"arrow", [this] { key(Qt::Key_Right); }},
        {"Duplicate through the responder chain", [] { pf::sendAction(QStringLiteral("duplicate:")); }},
        {"Edit > Delete", [this] { window->menuAction(QStringLiteral("delete"))->trigger(); }},
    };
    for (const Drag& drag : drags) {
        for (const Command& command : commands) {
            SCOPED_TRACE(testing::Message() << drag.name << ", then " << command.name);
            const auto before = state();
            drag.prepare();
            const pf::Point from = drag.from();
            const pf::Point to = from + drag.by;
            mouse(QEvent::MouseButtonPress, from);
            dragSteps(from, from + drag.by * 0.5);
            command.send();
            // The hand goes on dragging and lets go: the press is over already.
            dragSteps(from + drag.by * 0.5, to, 2);
            mouse(QEvent::MouseButtonRelease, to);
            settle();
            if (canvas->mouseStrategy())
                key(Qt::Key_V);
            settle();

            EXPECT_TRUE(undo->isUndoRegistrationEnabled());
            EXPECT_FALSE(undo->hasExplicitGroup());
            EXPECT_FALSE(labelShown());
            // A change is a step to undo, and the window shows the document edited. (A tool's stroke also
            // counts the edits of its temporary shapes, which undo does not take back.)
            const auto after = state();
            if (after != before) {
                EXPECT_TRUE(undo->canUndo());
                EXPECT_TRUE(document->isDocumentEdited());
            }
            if (!drag.tool) {
                EXPECT_EQ(document->isDocumentEdited(), undo->canUndo());
            }
            EXPECT_EQ(window->windowWidget()->isWindowModified(), document->isDocumentEdited());
            EXPECT_EQ(undoItemEnabled(), undo->canUndo());

            // Undo goes back exactly to the page before the press, and redo of a selection's drag forward
            // again. (Redo of a path drawn and then nudged does not give its frame back exactly, with or
            // without a drag.)
            int steps = 0;
            while (state() != before && undo->canUndo() && steps < 4) {
                key(Qt::Key_Z, Qt::ControlModifier);
                ++steps;
            }
            EXPECT_TRUE(state() == before) << steps << " undo steps";
            for (int i = 0; i < steps; ++i)
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            if (!drag.tool) {
                EXPECT_TRUE(state() == after);
            }
            // Undone at once, the drag is still there to redo.
            if (QString::fromLatin1(command.name) == QLatin1String("Ctrl+Z") && !drag.tool
                && QString::fromLatin1(drag.name) != QLatin1String("band")) {
                EXPECT_TRUE(undo->canRedo());
                key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_FALSE(state() == before) << "the drag redone";
            }

            // The next case starts from the same page.
            while (state() != before && undo->canUndo())
                key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(state() == before);
            canvas->selectNone();
            settle();
            startClean();
        }
    }
}

// A script's change asked over the bus in the middle of a drag runs after the drag, as a step of its own; a
// page switch or a dropped selection that no command brings ends the drag as it goes.
TEST_F(CommandsDuringDragTest, WhateverTakesTheDraggedSelectionAwayEndsItsDrag)
{
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    const QVariantMap documentRecord{{"want", "docu"}, {"form", "name"}, {"seld", document->displayName()}};
    const auto pageRecord = [&](int index) {
        return QVariantMap{{"want", "cTab"}, {"form", "indx"}, {"seld", index}, {"from", documentRecord}};
    };
    ASSERT_FALSE(commands.make(documentRecord, "cTab", {{"isSelected", false}}, &error).isEmpty())
        << error.message.toStdString();
    window->setSelectedTabIndex(0);
    settle();
    ASSERT_EQ(canvas->composition(), page);
    startClean();
    struct Case {
        const char* name;
        std::function<void()> takeAway;
        bool removes; // the dragged shape leaves the page
    };
    const Case cases[] = {
        {"a script deletes the dragged shape",
         [&] { EXPECT_TRUE(commands.remove(ShapeScripting::objectSpecifier(*box)->toRecord(), &error)); }, true},
        {"a script selects the other page",
         [&] { EXPECT_TRUE(commands.set(documentRecord, "selectedPage", pageRecord(2), &error)); }, false},
        {"the window shows the other page", [&] { window->setSelectedTabIndex(1); }, false},
        {"the selection is dropped", [&] { canvas->selectNone(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::Rect start = box->frame();
        const auto before = state();
        const pf::Point from = centreOf(start);
        mouse(QEvent::MouseButtonPress, from);
        dragSteps(from, from + pf::Point(40, 20));
        const pf::Rect dragged = box->frame();
        ASSERT_NE(dragged, start);
        c.takeAway();
        dragSteps(from + pf::Point(40, 20), from + pf::Point(70, 30), 2);
        mouse(QEvent::MouseButtonRelease, from + pf::Point(70, 30));
        settle();
        window->setSelectedTabIndex(0);
        settle();

        EXPECT_TRUE(undo->isUndoRegistrationEnabled());
        EXPECT_FALSE(undo->hasExplicitGroup());
        EXPECT_FALSE(labelShown());
        EXPECT_TRUE(document->isDocumentEdited());
        if (c.removes) {
            EXPECT_EQ(box->composition(), nullptr);
        } else {
            EXPECT_EQ(box->frame(), dragged) << "the drag ended where it was";
        }
        // The drag is undone apart from the script's change.
        if (c.removes) {
            key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(box->frame(), dragged);
        }
        int steps = 0;
        while (state() != before && undo->canUndo() && steps < 3) {
            key(Qt::Key_Z, Qt::ControlModifier);
            ++steps;
        }
        EXPECT_TRUE(state() == before);
        // Something done afterwards is recorded as usual.
        canvas->replaceSelectionWithShape(box);
        key(Qt::Key_Right);
        EXPECT_NE(box->frame(), start);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(box->frame(), start);
        canvas->selectNone();
        settle();
        startClean();
    }
}

// Closing the window from its menu in the middle of a drag: the drag ends first, so the titled document
// is edited and saves it as it closes.
TEST_F(CommandsDuringDragTest, ClosingTheWindowMidDragSavesTheDrag)
{
    const QString package = dir.filePath("Dragged.quorveldoc");
    QString error;
    ASSERT_TRUE(document->saveToPath(package, document->fileType(), pf::Document::SaveOperation::SaveAs, &error))
        << error.toStdString();
    ASSERT_FALSE(document->isDocumentEdited());
    const pf::Rect start = box->frame();
    const pf::Point from = centreOf(start);
    mouse(QEvent::MouseButtonPress, from);
    dragSteps(from, from + pf::Point(50, 25));
    const pf::Rect dragged = box->frame();
    ASSERT_NE(dragged, start);
    window->menuAction(QStringLiteral("close"))->trigger();
    pf::drainMainQueue();
    EXPECT_TRUE(controller.documents().empty());

    auto reopened = controller.openDocumentAtPath(package, &error);
    ASSERT_TRUE(reopened) << error.toStdString();
    pf::drainMainQueue();
    auto* again = dynamic_cast<Document*>(reopened.get());
    ASSERT_NE(again, nullptr);
    const auto pages = DocumentScripting::orderedRepresentedObjects(*again);
    ASSERT_FALSE(pages.empty());
    std::vector<pf::Rect> frames;
    for (const auto& shape : pages.front()->children())
        if (shape->isSavable())
            frames.push_back(shape->frame());
    EXPECT_NE(std::find(frames.begin(), frames.end(), dragged), frames.end());
}

// The edited mark counts steps: undoing back to what was saved clears it and redoing sets it again, however
// many shapes the step added, removed or moved.
// Undo pressed straight after a drawing, before the tool has had its moment to end, undoes the drawing:
// the tool ends first, and redo draws the shape again.
TEST_F(CommandsDuringDragTest, UndoStraightAfterADrawingUndoesIt)
{
    struct Drawing {
        const char* name;
        std::function<void()> draw;
    };
    const pf::Point at(600, 300), to(690, 360);
    const Drawing drawings[] = {
        {"rectangle dragged",
         [&] {
             key(Qt::Key_R);
             mouse(QEvent::MouseButtonPress, at);
             dragSteps(at, to);
             mouse(QEvent::MouseButtonRelease, to);
         }},
        {"rectangle clicked, moved and clicked",
         [&] {
             key(Qt::Key_R);
             mouse(QEvent::MouseButtonPress, at);
             mouse(QEvent::MouseButtonRelease, at);
             hover(to);
             mouse(QEvent::MouseButtonPress, to);
             mouse(QEvent::MouseButtonRelease, to);
         }},
        {"control placed by a click",
         [&] {
             canvas->mouseModeWasActivated(std::make_shared<MouseStrategyShape>(QStringLiteral("UITextField")));
             mouse(QEvent::MouseButtonPress, at);
             mouse(QEvent::MouseButtonRelease, at);
         }},
    };
    for (const Drawing& drawing : drawings) {
        SCOPED_TRACE(drawing.name);
        startClean();
        const auto before = state();
        drawing.draw();
        ASSERT_NE(state(), before);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(canvas->mouseStrategy());
        EXPECT_FALSE(undo->hasExplicitGroup());
        settle();
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(document->isDocumentEdited());
        ASSERT_TRUE(undo->canRedo());
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        EXPECT_EQ(state().size(), before.size() + 1);
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        ASSERT_EQ(state(), before);
    }
}

TEST_F(CommandsDuringDragTest, UndoingBackToTheSavedPageClearsTheEditedMark)
{
    struct Edit {
        const char* name;
        std::function<void()> make;
    };
    const Edit edits[] = {
        {"move by drag",
         [this] {
             const pf::Point from = centreOf(box->frame());
             mouse(QEvent::MouseButtonPress, from);
             dragSteps(from, from + pf::Point(40, 20));
             mouse(QEvent::MouseButtonRelease, from + pf::Point(40, 20));
         }},
        {"rectangle tool",
         [this] {
             key(Qt::Key_R);
             mouse(QEvent::MouseButtonPress, pf::Point(600, 300));
             dragSteps(pf::Point(600, 300), pf::Point(680, 360));
             mouse(QEvent::MouseButtonRelease, pf::Point(680, 360));
         }},
        {"nudge", [this] { click(centreOf(box->frame())), key(Qt::Key_Right); }},
        {"delete both", [this] { key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_Delete); }},
        {"duplicate both", [this] { key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_D, Qt::ControlModifier); }},
        {"group", [this] { key(Qt::Key_A, Qt::ControlModifier), key(Qt::Key_G, Qt::ControlModifier); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        canvas->selectNone();
        settle();
        startClean();
        const auto saved = state();
        edit.make();
        settle();
        ASSERT_NE(state(), saved);
        EXPECT_TRUE(document->isDocumentEdited());
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        ASSERT_EQ(state(), saved);
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(window->windowWidget()->isWindowModified());
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settle();
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(window->windowWidget()->isWindowModified());
        key(Qt::Key_Z, Qt::ControlModifier);
        settle();
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

} // namespace
