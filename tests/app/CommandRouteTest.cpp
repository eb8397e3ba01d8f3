// Every command of the document window reaches its receiver the way a user's menu item, key or toolbar
// item sends it: along the responder chain from wherever the keyboard is in the window.
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasViewController.h"
#include "platform/kit/ScrollView.h"
#include "model/Composition.h"
#include "model/Guide.h"
#include "model/Shape.h"
#include "shapes/Line.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/Responder.h"
#include "platform/kit/Services.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Window.h"
#include "shell/CanvasWindowToolbar.h"
#include "shell/IDEUberViewSplitView.h"
#include "shell/QVViewController.h"
#include "shell/TKTabsList.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class CommandRouteTest : public PalettedDocumentWindowFixture {
protected:
    void SetUp() override
    {
        PalettedDocumentWindowFixture::SetUp();
        window = openFixtureWindow().second;
        ASSERT_NE(window, nullptr);
        QWidget* top = window->windowWidget();
        top->show();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        window->window()->becomeMainWindow();
        window->window()->becomeKeyWindow();
        focusCanvas();
    }

    void focusCanvas()
    {
        window->window()->makeFirstResponder(window->canvasView());
        ASSERT_EQ(QApplication::focusWidget(), window->canvasView());
    }

    // A text field of a palette: the library's search field.
    QLineEdit* paletteField() const
    {
        for (QLineEdit* field : window->windowWidget()->findChildren<QLineEdit*>())
            if (field->isVisible() && window->libraryView() && window->libraryView()->isAncestorOf(field))
                return field;
        return nullptr;
    }

    // The menu bar's item that runs a command, looked for in the menus the user sees.
    QAction* visibleMenuItem(const QString& command) const
    {
        // The controller's action for a command is only half the check. It also has to be
        // reachable from the menu bar, so a registered but unplaced action still yields null.
        QAction* action = window->menuAction(command);
        if (!action)
            return nullptr;
        // Collects only the menus the top-level bar entries open. A plain action sitting on the
        // bar itself is never compared against the wanted action.
        std::vector<QMenu*> menus;
        for (QAction* top : window->mainMenu()->actions())
            if (top->menu())
                menus.push_back(top->menu());
        // Breadth-first search over the menu tree. Submenus are appended to the same vector while
        // it is being walked, so the loop indexes instead of using a range-for, which a push_back
        // reallocation would invalidate. The item is found at whatever depth it sits.
        for (std::size_t i = 0; i < menus.size(); ++i)
            for (QAction* a : menus[i]->actions()) {
                if (a == action)
                    return action;
                if (a->menu())
                    menus.push_back(a->menu());
            }
        return nullptr;
    }

    // The menus that hold an item, from the menu bar's down to its own.
    static std::vector<QMenu*> menusHolding(QAction* action)
    {
        // Walks upward from the item. Each step takes the last QMenu among the action's associated
        // objects as its holder, then moves to that menu's own action. The loop stops when an
        // action has no QMenu holder. For an item in Edit's menu, the Edit menu's action belongs
        // to the QMenuBar, not a QMenu, so the result is {Edit}.
        std::vector<QMenu*> menus;
        for (QAction* a = action; a;) {
            QMenu* holder = nullptr;
            for (QObject* object : a->associatedObjects())
                if (auto* menu = qobject_cast<QMenu*>(object))
                    holder = menu;
            if (!holder)
                break;
            // Inserting at the front keeps the order outermost-first. Callers emit signals in the
            // same order a user opening the menus would produce them.
            menus.insert(menus.begin(), holder);
            a = holder->menuAction();
        }
        return menus;
    }

    // The menu item as its menu shows it once opened (validated, titled).
    QAction* shownMenuItem(const QString& command) const
    {
        // A null result fails the test without a fatal failure and is passed on. Callers that
        // dereference it must be handed only commands that are in the menus.
        QAction* action = visibleMenuItem(command);
        EXPECT_NE(action, nullptr) << command.toStdString();
        if (action)
            for (QMenu* menu : menusHolding(action))
                emit menu->aboutToShow();
        return action;
    }

    // Whether the item shows enabled; its menus then close, which leaves its key live again.
    bool shownEnabled(const QString& command) const
    {
        QAction* action = shownMenuItem(command);
        // The enabled state is read between the show and hide signals, so it reflects validation
        // for the current selection, focus and pasteboard.
        const bool enabled = action && action->isEnabled();
        if (action)
            for (QMenu* menu : menusHolding(action))
                emit menu->aboutToHide();
        return enabled;
    }

    // Set by SetUp from the fixture's opened window and used by every test and helper after that.
    AppWindowController* window = nullptr;
};

} // namespace

// Two checks run here. First, any action name that any collected responder registers must appear
// in the routes table. Then, for each route, its action must be registered, and menu routes must
// have a visible item and resolve to a registering responder from two different first responders.
TEST_F(CommandRouteTest, EveryRegisteredActionHasAWayInAndChainCommandsReachTheirReceiverFromAnywhereInTheWindow)
{
    // How a user sends each action. A menu command names the window's menu item; the others say where
    // the control that carries the action (with its own target) lives.
    struct Route {
        // The action name as responders register it and as pf::targetForAction looks it up.
        const char* action;
        // The name given to menuAction. It can differ from the action: remove: is reached through
        // "delete", and changeGridTolerance: through "changeGridTolerance8".
        const char* menuCommand;
        // Set only where menuCommand is null. Only the "toolbar " form is checked further; the
        // other texts just document the way in.
        const char* otherWayIn;
    };
    const Route routes[] = {
        // Menu items that send their action along the chain.
        {"duplicate:", "duplicate:", nullptr}, {"selectNone:", "selectNone:", nullptr},
        {"copyStyle:", "copyStyle:", nullptr}, {"pasteStyle:", "pasteStyle:", nullptr},
        {"editText:", "editText:", nullptr}, {"resizeCanvasToFitSelection:", "resizeCanvasToFitSelection:", nullptr},
        {"clearGuides:", "clearGuides:", nullptr}, {"searchLibrary:", "searchLibrary:", nullptr},
        {"bringToFront:", "bringToFront:", nullptr}, {"sendToBack:", "sendToBack:", nullptr},
        {"group:", "group:", nullptr}, {"ungroup:", "ungroup:", nullptr},
        {"lock:", "lock:", nullptr}, {"unlock:", "unlock:", nullptr},
        {"hide:", "hide:", nullptr}, {"unhide:", "unhide:", nullptr},
        {"alignShapesLeft:", "alignShapesLeft:", nullptr}, {"alignShapesCenterVertical:", "alignShapesCenterVertical:", nullptr},
        {"alignShapesRight:", "alignShapesRight:", nullptr}, {"alignShapesTop:", "alignShapesTop:", nullptr},
        {"alignShapesCenterHorizontal:", "alignShapesCenterHorizontal:", nullptr}, {"alignShapesBottom:", "alignShapesBottom:", nullptr},
        {"evenlyDistributeShapesHorizontal:", "evenlyDistributeShapesHorizontal:", nullptr}, {"evenlyDistributeShapesVertical:", "evenlyDistributeShapesVertical:", nullptr},
        {"alignShapesToGrid:", "alignShapesToGrid:", nullptr}, {"nudgeUp:", "nudgeUp:", nullptr},
        {"nudgeDown:", "nudgeDown:", nullptr}, {"nudgeLeft:", "nudgeLeft:", nullptr},
        {"nudgeRight:", "nudgeRight:", nullptr}, {"jumpUp:", "jumpUp:", nullptr},
        {"jumpDown:", "jumpDown:", nullptr}, {"jumpLeft:", "jumpLeft:", nullptr},
        {"jumpRight:", "jumpRight:", nullptr}, {"selectShapeUp:", "selectShapeUp:", nullptr},
        {"selectShapeDown:", "selectShapeDown:", nullptr}, {"selectShapeLeft:", "selectShapeLeft:", nullptr},
        {"selectShapeRight:", "selectShapeRight:", nullptr}, {"union:", "union:", nullptr},
        {"intersection:", "intersection:", nullptr}, {"difference:", "difference:", nullptr},
        {"exclusion:", "exclusion:", nullptr}, {"invert:", "invert:", nullptr},
        {"flipHorizontal:", "flipHorizontal:", nullptr}, {"flipVertical:", "flipVertical:", nullptr},
        {"combineShapes:", "combineShapes:", nullptr}, {"closePath:", "closePath:", nullptr},
        {"reversePath:", "reversePath:", nullptr}, {"convertToBezier:", "convertToBezier:", nullptr},
        {"sizeToFitText:", "sizeToFitText:", nullptr}, {"removeImages:", "removeImages:", nullptr},
        {"zoomCanvasIn:", "zoomCanvasIn:", nullptr},
        {"zoomCanvasOut:", "zoomCanvasOut:", nullptr}, {"zoomCanvasToActualSize:", "zoomCanvasToActualSize:", nullptr},
        {"zoomCanvasToFit:", "zoomCanvasToFit:", nullptr}, {"editMetrics:", "editMetrics:", nullptr},
        {"toggleToolbarShown:", "toggleToolbarShown:", nullptr}, {"newTab:", "newTab:", nullptr},
        {"newBackgroundTab:", "newBackgroundTab:", nullptr}, {"duplicateTab:", "duplicateTab:", nullptr},
        {"selectNextTab:", "selectNextTab:", nullptr}, {"selectPreviousTab:", "selectPreviousTab:", nullptr},
        {"closeOtherTabs:", "closeOtherTabs:", nullptr}, {"takeTabIndexToMoveToNewWindowFrom:", "takeTabIndexToMoveToNewWindowFrom:", nullptr},
        // Menu items of the window's own commands, which act on the window or the application.
        {"cut:", "cut", nullptr}, {"copy:", "copy", nullptr}, {"paste:", "paste", nullptr},
        {"selectAll:", "selectAll", nullptr}, {"remove:", "delete", nullptr},
        {"toggleTabsPalette:", "toggleTabs", nullptr}, {"toggleLibraryPalette:", "toggleLibrary", nullptr},
        {"toggleOutlinePalette:", "toggleOutline", nullptr}, {"toggleInspectorPalette:", "toggleInspector", nullptr},
        {"toggleGridEnabled:", "toggleGridEnabled", nullptr}, {"changeGridTolerance:", "changeGridTolerance8", nullptr},
        // Controls that carry their target.
        {"shareOptions:", nullptr, "toolbar Share"},
        {"share:", nullptr, "the share menu"},
        {"shareExport:", nullptr, "the share menu"},
        {"shareExportSelection:", nullptr, "the share menu"},
        {"changeZoomScale:", nullptr, "the status bar's zoom pop-up"},
        {"changeRulerOriginCorner:", nullptr, "the rulers' context menu"},
        {"changeRulerUnitType:", nullptr, "the rulers' context menu"},
        {"changeFont:", nullptr, "the font panel"},
        {"browseForImage:", nullptr, "the canvas's context menu"},
        {"selectShape:", nullptr, "the canvas's context menu"},
        // These act at the point the context menu was opened.
        {"slicePath:", nullptr, "the canvas's context menu"},
        {"insertPoint:", nullptr, "the canvas's context menu"},
        {"removePoint:", nullptr, "the canvas's context menu"},
        {"takeTabIndexToCloseFrom:", nullptr, "a tab's context menu"},
        {"takeTabIndexToDuplicateFrom:", nullptr, "a tab's context menu"},
        {"takeTabIndexToEditTitleFrom:", nullptr, "a tab's context menu"},
        {"closeTab:", nullptr, "a tab's close button"},
        {"overflowTabSelected:", nullptr, "the tab strip's overflow menu"},
        {"orderOutConfirmTabCloseSheet:", nullptr, "the tab-close sheet's buttons"},
    };

    // Who registers what: the window, its controller and its views and palettes.
    std::map<QString, std::set<pf::Responder*>> registered;
    // Null responders are skipped, so a dynamic_cast that fails on a widget that is not a
    // pf::Responder adds nothing. The set collapses duplicate registrations by the same responder.
    const auto collect = [&](pf::Responder* responder) {
        if (responder)
            for (const QString& name : responder->actionNames())
                registered[name].insert(responder);
    };
    // The window controller is collected too. A command it forwards to the canvas then counts as
    // reaching a receiver in the loop below.
    collect(window);
    collect(dynamic_cast<pf::Responder*>(window->windowWidget()));
    for (QWidget* widget : window->windowWidget()->findChildren<QWidget*>())
        collect(dynamic_cast<pf::Responder*>(widget));
    collect(dynamic_cast<pf::Responder*>(window->canvasViewController()));
    collect(dynamic_cast<pf::Responder*>(window->inspectorViewController()));
    collect(dynamic_cast<pf::Responder*>(window->outlinePaletteController()));
    collect(dynamic_cast<pf::Responder*>(window->tabsListViewController()));
    // Whatever the chain yields at this point, with the canvas made first responder by SetUp, is
    // added as well. Responders outside the widget tree are included this way.
    for (pf::Responder* responder : pf::responderChain())
        collect(responder);

    // Keyed by action name. If two routes had the same action, the later entry would replace the
    // earlier one here.
    std::map<QString, const Route*> table;
    for (const Route& route : routes)
        table[QString::fromLatin1(route.action)] = &route;
    QStringList unrouted;
    // std::map iterates in key order, so the failure message lists the unrouted names sorted.
    for (const auto& [name, owners] : registered)
        if (!table.count(name))
            unrouted << name;
    EXPECT_TRUE(unrouted.isEmpty()) << "actions without a way in: " << unrouted.join(' ').toStdString();

    // Needed as the second starting point for every menu route; the test stops here without it.
    QLineEdit* field = paletteField();
    ASSERT_NE(field, nullptr);
    for (const Route& route : routes) {
        const QString action = QString::fromLatin1(route.action);
        SCOPED_TRACE(route.action);
        // Catches table entries whose action no collected responder registers any more.
        EXPECT_TRUE(registered.count(action)) << "no receiver registers it";
        if (!route.menuCommand) {
            const QString way = QString::fromLatin1(route.otherWayIn);
            // "toolbar " is eight characters long, so mid(8) yields the identifier: "toolbar
            // Share" gives "Share". That toolbar item must carry exactly this action.
            if (way.startsWith("toolbar ")) {
                const ToolbarItem* item = window->canvasToolbar()->itemWithIdentifier(way.mid(8));
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->action(), action);
            }
            continue;
        }
        EXPECT_NE(visibleMenuItem(QString::fromLatin1(route.menuCommand)), nullptr) << "no menu item";
        // The chain from the canvas and from a palette's field finds the receiver, or the window that
        // hands the command to the canvas.
        for (QWidget* first : {static_cast<QWidget*>(window->canvasView()), static_cast<QWidget*>(field)}) {
            // The assertion compares Qt's focus widget after makeFirstResponder. That keeps the
            // responder layer and Qt focus in step before the chain is searched.
            window->window()->makeFirstResponder(first);
            ASSERT_EQ(QApplication::focusWidget(), first);
            pf::Responder* target = pf::targetForAction(action);
            // The target only counts if it is one of the responders that registered this action.
            // Some other responder that merely answers the name does not pass.
            const bool reaches = target && (registered[action].count(target) != 0);
            EXPECT_TRUE(reaches) << (first == field ? "from the palette field" : "from the canvas");
        }
    }
}

TEST_F(CommandRouteTest, TheShareToolbarItemOpensTheShareMenuForThePageOrTheSelection)
{
    // The fixture's canvas toolbar is expected to have an item with identifier "Share".
    ToolbarItem* share = window->canvasToolbar()->itemWithIdentifier("Share");
    ASSERT_NE(share, nullptr);
    std::vector<QStringList> shown;
    // While the runner is in scope, presenting a menu calls this lambda instead of showing one. It
    // records each top-level title, followed by its submenu titles indented by two spaces, so each
    // trigger leaves one list.
    pf::MenuPresenter::ScopedRunner runner([&](QMenu& menu, pf::Point) {
        QStringList titles;
        for (QAction* action : menu.actions()) {
            titles << action->text();
            if (action->menu())
                for (QAction* type : action->menu()->actions())
                    titles << "  " + type->text();
        }
        shown.push_back(titles);
    });
    Canvas& canvas = *window->canvasView();
    canvas.selectNone();
    share->qAction()->trigger();
    // The presentation is only observed after the main queue is drained, so each trigger is
    // followed by a drain before the selection changes.
    pf::drainMainQueue();
    canvas.selectAll();
    share->qAction()->trigger();
    pf::drainMainQueue();
    // Exactly two lists means each trigger presented one menu. The first, with nothing selected,
    // offers Export with PDF among its types; the second, with a selection, offers Export
    // Selection without PDF.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (QStringList{"Export…", "  PNG", "  JPG", "  PDF", "  GIF", "  TIFF"}));
    EXPECT_EQ(shown[1], (QStringList{"Export Selection…", "  PNG", "  JPG", "  GIF", "  TIFF"}));
}

TEST_F(CommandRouteTest, PageKeysStepThroughThePagesAndCtrlFSearchesTheLibrary)
{
    // The fixture opens two pages, which the wrap-around steps below depend on.
    ASSERT_EQ(window->numberOfTabs(), 2u);
    window->setSelectedTabIndex(0);
    const struct {
        Qt::Key key;
        std::size_t selected;
    } steps[] = {{Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 0}, {Qt::Key_PageUp, 1}, {Qt::Key_PageUp, 0}};
    for (const auto& step : steps) {
        // Refocused before each key so every step starts from the canvas, whatever switching pages
        // did to focus.
        focusCanvas();
        QTest::keyClick(window->canvasView(), step.key, Qt::ControlModifier);
        EXPECT_EQ(window->selectedTabIndex(), step.selected) << (step.key == Qt::Key_PageDown ? "down" : "up");
        // Switching pages must also give the canvas the newly selected composition, not only
        // change the tab index.
        EXPECT_EQ(window->canvasView()->composition(), window->selectedComposition());
    }

    // From the canvas, Ctrl+F takes the keys to the library's search field.
    focusCanvas();
    QTest::keyClick(window->canvasView(), Qt::Key_F, Qt::ControlModifier);
    // The focus move to the field is checked only after the main queue has run.
    pf::drainMainQueue();
    QLineEdit* field = paletteField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(CommandRouteTest, CtrlFTwiceKeepsTheLibraryWithinItsWidthsAndStoresOnlyThose)
{
    IDEUberView* inner = window->innerUberView();
    ASSERT_NE(inner, nullptr);
    // The minimum and maximum widths the inner split allows for its left view. Both must be
    // positive and distinct for the two presses to be told apart.
    const uber::ExtentBounds bounds = inner->leftWidthBounds;
    ASSERT_GT(bounds.minimum, 0);
    ASSERT_GT(bounds.maximum, bounds.minimum);
    // What the layout has written once its store after the change has run.
    const auto stored = [inner] {
        EXPECT_TRUE(QTest::qWaitFor([inner] {
            pf::drainMainQueue();
            return !inner->isStorePending();
        }));
        return pf::UserDefaultsStore::standard().doubleForKey(inner->makeKey("IDEUberViewLeftViewWidth"));
    };
    // The inner view's width, taken before Ctrl+F, against which the canvas side is compared.
    const double room = inner->width();

    // Ctrl+F: the library at its widest, the canvas keeping the rest.
    focusCanvas();
    QTest::keyClick(window->canvasView(), Qt::Key_F, Qt::ControlModifier);
    pf::drainMainQueue();
    ASSERT_NE(paletteField(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), paletteField());
    EXPECT_EQ(inner->leftSuperview()->frame().width(), bounds.maximum);
    // The canvas side keeps more than half the room even with the library at its widest.
    EXPECT_GT(inner->horizontalSplitView()->frame().width(), room / 2);
    EXPECT_EQ(stored(), bounds.maximum);

    // Again while searching: folded to its narrowest, not away.
    QTest::keyClick(paletteField(), Qt::Key_F, Qt::ControlModifier);
    pf::drainMainQueue();
    EXPECT_EQ(inner->leftSuperview()->frame().width(), bounds.minimum);
    EXPECT_EQ(stored(), bounds.minimum);
}

TEST_F(CommandRouteTest, MenusEnableACommandOnlyWhenItWouldAct)
{
    Canvas& canvas = *window->canvasView();
    focusCanvas();
    // With nothing selected, conversion and every move command must be disabled.
    canvas.selectNone();
    EXPECT_FALSE(shownEnabled("convertToBezier:")) << "nothing to convert";
    for (const char* move : {"nudgeUp:", "jumpRight:"})
        EXPECT_FALSE(shownEnabled(QString::fromLatin1(move))) << move << ": nothing to move";

    // Clear Guides only while the page has guides of the user's.
    Composition& page = *window->selectedComposition();
    // Clear Guides is checked against the page's user guides. Emptying them first gives a known
    // starting state.
    page.setUserGuides({});
    EXPECT_FALSE(shownEnabled("clearGuides:"));
    // One user guide, horizontal at y 40 from x 0 to 800, is enough to enable the item. Triggering
    // it must leave the page with none and the item disabled again.
    page.setUserGuides({Guide::make(&page, Guide::UserGuide, pf::Point(0, 40), pf::Point(800, 40))});
    QAction* clear = shownMenuItem("clearGuides:");
    ASSERT_TRUE(clear && clear->isEnabled());
    clear->trigger();
    EXPECT_TRUE(page.userGuides().empty());
    EXPECT_FALSE(shownEnabled("clearGuides:"));

    canvas.selectAll();
    for (const char* move : {"nudgeUp:", "jumpRight:"})
        EXPECT_TRUE(shownEnabled(QString::fromLatin1(move))) << move;
    // The expected state comes from the canvas's own check, so the test holds whether or not the
    // fixture's shapes can be converted.
    const bool anyConvertible = canvas.canConvertToBezier();
    EXPECT_EQ(shownEnabled("convertToBezier:"), anyConvertible);

    const struct {
        const char* what;
        QString type;
        QByteArray bytes;
        bool enabled;
    } clips[] = {
        {"plain text", "public.utf8-plain-text", "hello", false},
        {"a picture", pf::PasteboardType::png, QByteArray::fromBase64(
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="), true},
    };
    for (const auto& clip : clips) {
        // QClipboard takes ownership of the QMimeData passed to setMimeData, so it is allocated
        // fresh for each clip.
        QMimeData* data = new QMimeData;
        // Text is set through setText. Any other clip is stored under the MIME type mapped from
        // its pasteboard type, so paste validation sees the data as a pasted picture would arrive.
        if (clip.type.startsWith("public.utf8"))
            data->setText(QString::fromUtf8(clip.bytes));
        else
            data->setData(pf::mimeTypeForPasteboardType(clip.type), clip.bytes);
        QApplication::clipboard()->setMimeData(data);
        // "paste" is the menu command that the routes table gives for paste:. Plain text must
        // leave it disabled, while the PNG-typed bytes enable it.
        EXPECT_EQ(shownEnabled("paste"), clip.enabled) << clip.what;
    }
}

TEST_F(CommandRouteTest, UnhideAndRemoveImagesAreOfferedOnlyForASelectionTheyWouldChange)
{
    Canvas& canvas = *window->canvasView();
    focusCanvas();
    canvas.selectAll();
    // The fixture page holds exactly one shape, and it carries a picture; selectAll must select
    // only it.
    ASSERT_EQ(canvas.selectedShapes().size(), 1u);
    const std::shared_ptr<Shape> first = canvas.selectedShapes().front();
    ASSERT_FALSE(first->imageIdentifier().isNull()) << "the fixture's rectangle carries a picture";
    // Duplicate is sent along the responder chain. The copy must end up as the only selected shape
    // and must carry a picture of its own.
    pf::sendAction(QStringLiteral("duplicate:"));
    ASSERT_EQ(canvas.selectedShapes().size(), 1u);
    const std::shared_ptr<Shape> second = canvas.selectedShapes().front();
    ASSERT_NE(second, first);
    ASSERT_FALSE(second->imageIdentifier().isNull());
    // A line with no picture is added without being selected. It gives a row whose selection has
    // nothing to unhide or remove.
    const auto line = Shape::make<Line>(pf::Rect(200, 200, 60, 30));
    canvas.composition()->addShape(line);
    // Opens the item's menus, requires the item to be enabled, then triggers it. Its menus are
    // left without aboutToHide.
    const auto choose = [&](const char* command) {
        QAction* item = shownMenuItem(QString::fromLatin1(command));
        ASSERT_TRUE(item && item->isEnabled()) << command;
        item->trigger();
    };

    const struct {
        const char* what;
        Canvas::Shapes selection;
        bool hideFirst, lockSecond;
        bool unhide;
        bool remove;
        const char* removeTitle; // as the menu opens, after the selection of the row before
    } cases[] = {
        {"nothing selected", {}, false, false, false, false, "Remove Image"},
        {"two pictures on show", {first, second}, false, false, false, true, "Remove Images"},
        {"then a line alone", {line}, false, false, false, false, "Remove Image"},
        {"one hidden picture", {first}, true, false, true, true, "Remove Image"},
        {"a hidden picture beside a shown one", {first, second}, true, false, true, true, "Remove Images"},
        {"a locked shape among them", {first, second}, true, true, false, false, "Remove Images"},
    };
    // Each row clears the selection first and resets hidden and locked before selecting. No row's
    // flags carry over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.selectNone();
        first->setHidden(c.hideFirst);
        second->setLocked(c.lockSecond);
        canvas.addShapesToSelection(c.selection);
        // The Unhide title stays the same in every row; only its enabled state varies.
        EXPECT_EQ(shownMenuItem("unhide:")->text(), "Unhide");
        EXPECT_EQ(shownEnabled("unhide:"), c.unhide);
        // Unhide is enabled only when a selected shape is hidden and none is locked. Remove Images
        // needs a picture in the selection and no locked shape: the locked row disables both, even
        // with a hidden picture.
        EXPECT_EQ(shownEnabled("removeImages:"), c.remove);
        EXPECT_EQ(shownMenuItem("removeImages:")->text(), c.removeTitle);
    }

    // Hide and Unhide from the Arrange menu, Remove Images from the Shape menu, each acting on the selection.
    second->setLocked(false);
    first->setHidden(false);
    canvas.selectNone();
    canvas.addShapesToSelection({first, second});
    choose("hide:");
    EXPECT_TRUE(first->isHidden() && second->isHidden());
    choose("unhide:");
    EXPECT_FALSE(first->isHidden() || second->isHidden());
    EXPECT_FALSE(shownEnabled("unhide:"));
    choose("removeImages:");
    // Remove Images clears the picture of every selected shape, and the item then has nothing left
    // to act on.
    EXPECT_TRUE(first->imageIdentifier().isNull() && second->imageIdentifier().isNull());
    EXPECT_FALSE(shownEnabled("removeImages:")) << "nothing left to remove";
}

TEST_F(CommandRouteTest, ThePageCommandsThatNeedAnotherPageAreOfferedOnlyWhileThereIsOne)
{
    // Each of these needs a page other than the current one. Both pages of the fixture are present
    // at the start, so all four must be enabled.
    const char* const needOthers[] = {"selectNextTab:", "selectPreviousTab:", "closeOtherTabs:",
                                      "takeTabIndexToMoveToNewWindowFrom:"};
    ASSERT_EQ(window->numberOfTabs(), 2u);
    focusCanvas();
    for (const char* command : needOthers)
        EXPECT_TRUE(shownEnabled(QString::fromLatin1(command))) << command;

    QAction* closeOthers = shownMenuItem("closeOtherTabs:");
    ASSERT_NE(closeOthers, nullptr);
    // Closing the other pages leaves one, which disables all four. New Tab stays enabled because
    // it does not depend on other pages.
    closeOthers->trigger();
    ASSERT_EQ(window->numberOfTabs(), 1u);
    for (const char* command : needOthers)
        EXPECT_FALSE(shownEnabled(QString::fromLatin1(command))) << command;
    EXPECT_TRUE(shownEnabled("newTab:"));

    // The key of a command that would do nothing says so.
    int beeps = 0;
    // While the sink is in scope, each beep increments the counter, so a command with nothing to
    // do can be counted.
    pf::ScopedBeepSink beep([&] { ++beeps; });
    focusCanvas();
    // With one page, Ctrl+PageDown must beep exactly once and leave page 0 selected.
    QTest::keyClick(window->canvasView(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window->selectedTabIndex(), 0u);
}
