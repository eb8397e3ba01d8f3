// The document window with a real document: pages handed over as tabs, undoable page operations, the
// layout's regions and palettes following the settings, scroll centres per page, the restorable state,
// the bezier hint, the tool keys, and centring on a screen.
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/Document.h"
#include "app/DocumentTypes.h"
#include "app/OAPreferenceController.h"
#include "app/PreferencePanes.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "canvas/CanvasViewController.h"
#include "canvas/MouseStrategy.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/Rectangle.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "model/UserDefaults.h"
#include "palettes/InspectorViewController.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotFound.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Menu.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Window.h"
#include "shell/CanvasWindowContainerView.h"
#include "shell/IDEUberViewSplitView.h"
#include "shell/QVBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "shell/TKTabListItem.h"
#include "shell/TKTabsListViewController.h"
#include "kit/KitTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test gets its own copy of the fixture package, made in SetUp, so what one test saves or
// edits in the package never reaches the next; the helpers below open that copy and reach its
// window.
class DocumentWindowTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        package = copyFixturePackage();
    }

    // The fixture's two pages ("Home", "Settings") in a loaded window.
    AppWindowController& openFixture()
    {
        QString error;
        auto document = controller.openDocumentAtPath(package, &error);
        EXPECT_TRUE(document) << error.toStdString();
        // Opening leaves part of its work queued on the main queue; draining it here hands back a
        // window whose pages are already handed over, which the first test checks with
        // isInitialized.
        pf::drainMainQueue();
        // The open is checked with EXPECT, not ASSERT, so the error text is printed with the
        // failure before the window is looked up.
        return windowOf(*document);
    }

    // The fixture with the tab strip shown above the canvas, in an active window of 1000 x 700.
    AppWindowController& openFixtureWithTabsOnTop()
    {
        // Both settings are made before the open, so the new window lays itself out with the strip
        // above the canvas from the start.
        UserDefaults::instance().setTabsPlacedOnTop(true);
        UserDefaults::instance().setTabsPaletteVisible(true);
        AppWindowController& window = openFixture();
        // The window is shown and activated before the resize, since menu validation follows the
        // active window's responder chain and the strip is measured on screen.
        EXPECT_TRUE(showActive(window));
        window.windowWidget()->resize(1000, 700);
        // The drain lets the layout queued by the resize run before the tests measure tabs or grab
        // their pictures.
        pf::drainMainQueue();
        return window;
    }

    // Shown and made the active window (menus validate along the active window's responder chain).
    static bool showActive(AppWindowController& window)
    {
        QWidget* top = window.windowWidget();
        top->show();
        top->activateWindow();
        // Returns false when the window has not become active before the wait gives up; callers
        // wrap it in EXPECT or ASSERT.
        return QTest::qWaitForWindowActive(top);
    }

    // Both casts are static: they hold for documents this program's controller makes, whose window
    // controller is an AppWindowController.
    static AppWindowController& windowOf(pf::Document& document)
    {
        auto& app = static_cast<Document&>(document);
        return *static_cast<AppWindowController*>(app.canvasWindowController().get());
    }

    // The tab models' titles in tab order, which is how the tests state the page order after each
    // step.
    static QStringList titles(const CanvasWindowController& window)
    {
        QStringList out;
        for (const auto& model : window.tabModels())
            out << model->title();
        return out;
    }

    // The path of this test's own copy of the fixture package.
    QString package;
};

TEST_F(DocumentWindowTest, OpeningHandsThePagesOverWithTheCanvasOnTheFirstAndNothingToUndo)
{
    AppWindowController& window = openFixture();
    ASSERT_TRUE(window.isInitialized());
    // The pages come in their stored order, and the first one is selected.
    EXPECT_EQ(titles(window), (QStringList{"Home", "Settings"}));
    EXPECT_EQ(window.selectedTabIndex(), 0u);
    ASSERT_NE(window.canvasView(), nullptr);
    // The canvas and its view controller both show the selected page.
    EXPECT_EQ(window.canvasView()->composition(), window.selectedComposition());
    EXPECT_EQ(window.canvasViewController()->composition(), window.selectedComposition());
    // Every page, shown or not, has the window's canvas view controller as its delegate, not only
    // the selected one.
    for (const auto& model : window.tabModels())
        EXPECT_EQ(std::dynamic_pointer_cast<Composition>(model->representedObject())->compositionDelegate(),
                  window.canvasViewController());
    ASSERT_NE(window.windowUndoManager(), nullptr);
    // Loading the document registers nothing to undo and leaves it unedited.
    EXPECT_FALSE(window.windowUndoManager()->canUndo());
    EXPECT_FALSE(window.TKMainWindowController::document()->isDocumentEdited());
    // The window's layout: the outer layout above the status bar, the canvas in the inner middle.
    EXPECT_EQ(window.outerUberView()->midView(), window.innerUberView());
    EXPECT_EQ(window.innerUberView()->midView(), static_cast<QWidget*>(window.canvasViewController()->view()));
    // The container holds the outer layout, which holds the inner one, which holds the canvas view
    // in its middle.
    EXPECT_EQ(window.windowContainerView()->uberView(), window.outerUberView());
}

TEST_F(DocumentWindowTest, PagesAreAddedRemovedReorderedAndUndoneByName)
{
    AppWindowController& window = openFixture();
    pf::UndoManager& undo = *window.windowUndoManager();
    // With grouping by event turned off, steps made without an event loop turning are not merged:
    // each undo() below takes back exactly one page operation, as the titles after each one show.
    undo.setGroupsByEvent(false);

    // With two pages, index 2 appends; the new page's title counts from the page total, here Page
    // 3, and the step is offered as Add Page.
    window.addTabModelAtIndex(2);
    EXPECT_EQ(titles(window), (QStringList{"Home", "Settings", "Page 3"}));
    EXPECT_EQ(undo.undoActionName(), "Add Page");
    window.addTabModelAtIndex(3);
    EXPECT_EQ(titles(window).last(), "Page 4");
    // The page just added becomes the selected one, so this is Page 4, held to check its delegate
    // once it is removed again.
    auto added = window.selectedComposition();
    EXPECT_EQ(added->compositionDelegate(), window.canvasViewController());

    // Removing a page clears its delegate; undoing puts it back at its index, selected.
    window.removeTabModelAtIndex(1);
    EXPECT_EQ(titles(window), (QStringList{"Home", "Page 3", "Page 4"}));
    EXPECT_EQ(undo.undoActionName(), "Remove Page");
    // Undoing the removal puts Settings back at index 1 and selects it, and the canvas and its
    // delegate follow the selection.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(titles(window), (QStringList{"Home", "Settings", "Page 3", "Page 4"}));
    EXPECT_EQ(window.selectedTabIndex(), 1u);
    EXPECT_EQ(window.canvasView()->composition(), window.selectedComposition());
    EXPECT_EQ(window.selectedComposition()->compositionDelegate(), window.canvasViewController());

    // Swapping the first and last pages is one Reorder Page step; undoing it restores the order
    // exactly.
    window.swapTabModelsAtIndex(0, 3);
    EXPECT_EQ(undo.undoActionName(), "Reorder Page");
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(titles(window), (QStringList{"Home", "Settings", "Page 3", "Page 4"}));

    // Undoing the addition removes it again.
    ASSERT_TRUE(undo.undo());
    // The first of these two undos removes Page 4, the second Page 3, leaving the two stored
    // pages.
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(titles(window), (QStringList{"Home", "Settings"}));
    // The removed page no longer points at the window's canvas view controller.
    EXPECT_EQ(added->compositionDelegate(), nullptr);

    // The context menu names the page and carries the index.
    auto menu = window.contextMenuForTabModelAtIndex(1);
    ASSERT_TRUE(menu);
    // Four items; the tests check the first, third and fourth by title, and the fourth's tag is
    // the index the menu was made for.
    ASSERT_EQ(menu->items().size(), 4u);
    EXPECT_EQ(menu->items()[0].title(), "Remove Page");
    EXPECT_EQ(menu->items()[2].title(), "Edit Title");
    EXPECT_EQ(menu->items()[3].title(), "Duplicate Page");
    // The tag is the index passed in, so Duplicate Page knows which page to copy.
    EXPECT_EQ(menu->items()[3].tag(), 1);
}

// The words drawn in a tab's title band: pixels that stand out from the band's own background.
int titleInk(TKTabListItem& item)
{
    // The item's own painting, in device pixels, so the count depends on what is drawn and not on
    // what is on screen around it.
    const QImage picture = item.grab().toImage();
    // The band's bounds are in points scaled by the pixel ratio: at a ratio of 2 the band starts 8
    // pixels in and 10 down and is 20 pixels tall, the same 4 by 5 points inset and 10 points
    // height as at a ratio of 1.
    const double ratio = picture.devicePixelRatio();
    const QRect band(int(4 * ratio), int(5 * ratio), picture.width() - int(8 * ratio), int(10 * ratio));
    // The band's top-left pixel is taken as the background the title is drawn on.
    const QColor background = picture.pixelColor(band.topLeft());
    int ink = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A pixel counts when its red, green and blue differences add up to more than 150:
            // black on white gives 765 and counts; a shade 40 off per channel gives 120 and does
            // not, so antialiased edges and gradients stay out of the count.
            ink += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue()) > 150;
        }
    return ink;
}

// Pages added with "+", renamed in place, duplicated from the tab's menu and undone and redone from the
// Edit menu: each tab draws its page's title at once, and each step is offered back by its own name.
TEST_F(DocumentWindowTest, TabsDrawEachTitleAtOnceAndEachPageStepIsUndoneAndRedoneByItsName)
{
    AppWindowController& window = openFixtureWithTabsOnTop();
    // Null when the strip is not the list kind, which the assertion reports before any tab is
    // used.
    auto* strip = dynamic_cast<TKTabsListViewController*>(window.tabsListViewController());
    ASSERT_NE(strip, nullptr);
    TKTabsListView* list = strip->listView();
    // Null when there is no item at that index or it is another kind of item; expectTab asserts on
    // that.
    const auto tab = [&](std::size_t index) { return dynamic_cast<TKTabListItem*>(list->itemAtIndex(index)); };
    const auto editMenu = [&] {
        // The menu texts are read after validation, since validation is what sets Undo and Redo to
        // the current step's name.
        window.validateMenuItems();
        return QStringList{window.menuAction("undo")->text(), window.menuAction("redo")->text()};
    };
    // Opened, then chosen: the menu validates its items as it opens.
    const auto choose = [&](const char* command) {
        window.validateMenuItems();
        QAction* action = window.menuAction(command);
        ASSERT_TRUE(action->isEnabled()) << command;
        // Triggered directly, as a menu choice is; the drain runs whatever the action queued
        // before the next check.
        action->trigger();
        pf::drainMainQueue();
    };
    const auto expectTab = [&](std::size_t index, const QString& title) {
        SCOPED_TRACE(title.toStdString());
        TKTabListItem* item = tab(index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title(), title);
        // The title must be both set on the item and painted, so a tab that updated its model but
        // not its drawing fails here.
        EXPECT_GT(titleInk(*item), 0) << "the title is drawn";
    };

    // "+" adds Page 3, selected and titled, with no reload in between.
    ASSERT_NE(strip->addButton(), nullptr);
    // The click lands in the add button's centre, through the mouse, as the user's click does.
    QTest::mouseClick(strip->addButton(), Qt::LeftButton, {}, strip->addButton()->rect().center());
    ASSERT_EQ(window.numberOfTabs(), 3u);
    expectTab(2, "Page 3");
    // A single undo step named after the addition, and nothing to redo.
    EXPECT_EQ(editMenu(), (QStringList{"Undo Add Page", "Redo"}));
    choose("undo");
    EXPECT_EQ(window.numberOfTabs(), 2u);
    EXPECT_EQ(editMenu(), (QStringList{"Undo", "Redo Add Page"}));
    choose("redo");
    EXPECT_EQ(window.numberOfTabs(), 3u);
    expectTab(2, "Page 3");
    EXPECT_EQ(editMenu(), (QStringList{"Undo Add Page", "Redo"}));

    // A double click on the first tab's title renames it in place; Undo puts the old title back on the tab.
    TKTabListItem* home = tab(0);
    ASSERT_NE(home, nullptr);
    // Halfway across the first tab and 9 points down, inside the band titleInk reads, so the
    // clicks land on the title.
    const QPoint title = home->mapTo(list, QPoint(home->width() / 2, 9));
    // Two press and release pairs 50 ms apart, each release 5 ms after its press (presses at
    // 100000 and 100050), close enough to make a double click.
    quint64 time = 100000;
    for (int i = 0; i < 2; ++i, time += 50) {
        kittest::sendMouse(*list, QEvent::MouseButtonPress, title, Qt::LeftButton, Qt::LeftButton, time);
        kittest::sendMouse(*list, QEvent::MouseButtonRelease, title, Qt::LeftButton, {}, time + 5);
    }
    // The field editor exists only once the double click has started renaming in place.
    ASSERT_NE(strip->fieldEditor(), nullptr);
    strip->fieldEditor()->setText("Start");
    // Return commits the typed title; the drain runs the update queued for the tab.
    kittest::sendKey(*strip->fieldEditor(), QEvent::KeyPress, Qt::Key_Return);
    pf::drainMainQueue();
    expectTab(0, "Start");
    choose("undo");
    // Undo changes the model's title and the tab's drawing both, back to Home.
    EXPECT_EQ(titles(window).front(), "Home");
    expectTab(0, "Home");
    choose("redo");
    expectTab(0, "Start");

    // Duplicate from the tab's own menu.
    auto menu = window.contextMenuForTabModelAtIndex(1);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items()[3].title(), "Duplicate Page");
    ASSERT_TRUE(menu->items()[3].perform());
    ASSERT_EQ(window.numberOfTabs(), 4u);
    // The copy is inserted right after its original, at index 2, pushing Page 3 to index 3.
    expectTab(2, "Settings (copy)");
    EXPECT_EQ(editMenu(), (QStringList{"Undo Duplicate Page", "Redo"}));
    choose("undo");
    // Undoing the duplicate leaves the renamed first page and Page 3 in place.
    EXPECT_EQ(titles(window), (QStringList{"Start", "Settings", "Page 3"}));
    EXPECT_EQ(editMenu().back(), "Redo Duplicate Page");
    choose("redo");
    expectTab(2, "Settings (copy)");
}

TEST_F(DocumentWindowTest, TabsFollowTheirPlacementInEveryOpenWindow)
{
    // Set before either window is made, so both are built with the strip on top.
    UserDefaults::instance().setTabsPlacedOnTop(true);
    UserDefaults::instance().setTabsPaletteVisible(true);
    AppWindowController& first = openFixture();
    auto second = controller.newDocument();
    pf::drainMainQueue();
    AppWindowController& other = windowOf(*second);
    // The strip's list view, or null when the strip is not the list kind.
    const auto listOf = [](AppWindowController* window) {
        auto* strip = dynamic_cast<TKTabsListViewController*>(window->tabsListViewController());
        return strip ? strip->listView() : nullptr;
    };
    for (AppWindowController* window : {&first, &other}) {
        EXPECT_TRUE(window->innerUberView()->isTopViewOpen());
        EXPECT_EQ(window->innerUberView()->topView(), window->tabsView());
        EXPECT_TRUE(window->isTabsPaletteVisible());
        // The real strip, in the page style, renaming in place, running across above the canvas.
        auto* strip = dynamic_cast<TKTabsListViewController*>(window->tabsListViewController());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(window->tabsView(), strip->view());
        EXPECT_NE(strip->listItemStyle(), nullptr);
        EXPECT_TRUE(strip->allowsTabTitleEditing());
        ASSERT_NE(listOf(window), nullptr);
        EXPECT_TRUE(listOf(window)->isLandscape());
        // The strip has an item for its last page, so it holds every page.
        EXPECT_NE(listOf(window)->itemAtIndex(window->tabModels().size() - 1), nullptr);
    }

    // The window follows its placement on the notification; posted with no sender, it reaches
    // every open window here.
    UserDefaults::instance().setTabsPlacedOnTop(false);
    pf::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(CanvasWindowController::TabsPlacementDidChangeNotification), nullptr);
    for (AppWindowController* window : {&first, &other}) {
        EXPECT_FALSE(window->innerUberView()->isTopViewOpen());
        EXPECT_EQ(window->innerUberView()->topView(), nullptr);
        EXPECT_TRUE(window->outerUberView()->isLeftTopViewOpen());
        EXPECT_EQ(window->outerUberView()->leftTopView(), window->tabsView());
        // Moved to the outer layout's left top, the strip turns from a row into a column.
        EXPECT_TRUE(listOf(window)->isPortrait());
    }
}

// Chosen in Preferences › General while windows are open: every region shows what it holds at once, on
// screen, however often the strip and the inspector move.
TEST_F(DocumentWindowTest, PlacementsChosenInPreferencesShowTheStripOutlineAndInspectorAtOnce)
{
    UserDefaults& defaults = UserDefaults::instance();
    defaults.setTabsPlacedOnTop(true);
    defaults.setInspectorPlacedBesideOutline(false);
    defaults.setTabsPaletteVisible(true);
    defaults.setOutlinePaletteVisible(true);
    // Every palette is on, the strip on top and the inspector below the outline, as the first
    // state the steps move from.
    defaults.setInspectorPaletteVisible(true);
    AppWindowController& first = openFixture();
    auto second = controller.newDocument();
    pf::drainMainQueue();
    AppWindowController& other = windowOf(*second);
    for (AppWindowController* window : {&first, &other})
        window->windowWidget()->show();

    // The panes are registered and named from the bundle's registrations before the preferences
    // controller looks up General.
    registerPreferencePanes(pf::ClassRegistry::shared());
    for (const auto& [className, description] :
         pf::mainBundleInfoDictionary()["OFRegistrations"]["OAPreferenceController"].asDictionary())
        OAPreferenceController::registerItemName(className, description);
    OAPreferenceController preferences;
    auto* general = dynamic_cast<IDEGeneralPreferences*>(preferences.clientWithIdentifier("General"));
    ASSERT_NE(general, nullptr);
    // Picks the item whose data is the tag; setCurrentIndex does not emit activated, so the signal
    // is emitted by hand as a user's choice would emit it, then the queued layout runs.
    const auto choose = [](QComboBox* popUp, int tag) {
        const int index = popUp->findData(tag);
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        popUp->activated(index);
        pf::drainMainQueue();
    };
    // Shown on screen, with some room, inside the window.
    const auto showing = [](QWidget* view) {
        return view && view->isVisible() && view->width() > 0 && view->height() > 0;
    };

    // Tag 1 in the tabs pop-up means on top and tag 1 in the inspector pop-up means beside; the
    // six steps reach all four pairs and end by flipping both at once, twice.
    const struct {
        int tabsTag, inspectorTag;
        bool onTop, beside;
    } steps[] = {{0, 0, false, false}, {0, 1, false, true}, {1, 1, true, true}, {1, 0, true, false},
                 {0, 1, false, true}, {1, 0, true, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "tabs on top " << step.onTop << ", inspector beside " << step.beside);
        choose(general->tabsPopUpButton(), step.tabsTag);
        choose(general->inspectorPopUpButton(), step.inspectorTag);
        for (AppWindowController* window : {&first, &other}) {
            IDEUberView* inner = window->innerUberView();
            IDEUberView* outer = window->outerUberView();
            // The strip sits in the inner layout's top when on top, else in the outer layout's
            // left top.
            EXPECT_EQ(step.onTop ? inner->topView() : outer->leftTopView(), window->tabsView());
            EXPECT_TRUE(showing(window->tabsView()));
            auto* strip = dynamic_cast<TKTabsListViewController*>(window->tabsListViewController());
            ASSERT_NE(strip, nullptr);
            EXPECT_TRUE(showing(strip->listView()->itemAtIndex(0)));
            // The inspector sits beside the outline in the inner layout's right top, else below it
            // in the outer layout's right bottom.
            EXPECT_EQ(step.beside ? inner->rightTopView() : outer->rightBottomView(), window->inspectorView());
            EXPECT_TRUE(showing(window->inspectorView()));
            EXPECT_TRUE(showing(window->outlineView()));
            EXPECT_TRUE(showing(static_cast<QWidget*>(window->canvasViewController()->view())));
            // The region left behind is closed, not an empty row or column.
            EXPECT_EQ(inner->isTopViewOpen(), step.onTop);
            EXPECT_EQ(outer->isLeftTopViewOpen(), !step.onTop);
        }
    }
}

TEST_F(DocumentWindowTest, EachPaletteIsOpenExactlyWhenItsSettingSays)
{
    UserDefaults& defaults = UserDefaults::instance();
    struct Case {
        bool library, outline, inspector, beside;
    };
    // Each palette is on in two cases and off in two, and the inspector is beside the outline in
    // two of them.
    for (const Case c : {Case{true, true, true, true}, Case{false, true, false, false}, Case{true, false, true, false},
                         Case{false, false, false, true}}) {
        defaults.setLibraryPaletteVisible(c.library);
        defaults.setOutlinePaletteVisible(c.outline);
        defaults.setInspectorPaletteVisible(c.inspector);
        defaults.setInspectorPlacedBesideOutline(c.beside);
        // A new window per case, so each reads the settings just made as it is built.
        auto document = controller.newDocument();
        pf::drainMainQueue();
        AppWindowController& window = windowOf(*document);
        EXPECT_EQ(window.isLibraryPaletteVisible(), c.library);
        EXPECT_EQ(window.isOutlinePaletteVisible(), c.outline);
        EXPECT_EQ(window.isInspectorPaletteVisible(), c.inspector);
        // The inspector beside the outline sits in the inner layout, else below the outline.
        EXPECT_EQ(window.innerUberView()->rightTopView(), c.beside ? window.inspectorView() : nullptr);
        EXPECT_EQ(window.outerUberView()->rightBottomView(), c.beside ? nullptr : window.inspectorView());
        // The outline has one place whatever the inspector does.
        EXPECT_EQ(window.outerUberView()->rightTopView(), window.outlineView());

        // A toggle flips the palette and stores the new state.
        window.toggleInspectorPalette();
        EXPECT_EQ(window.isInspectorPaletteVisible(), !c.inspector);
        EXPECT_EQ(defaults.isInspectorPaletteVisible(), !c.inspector);
        window.toggleLibraryPalette();
        EXPECT_EQ(defaults.isLibraryPaletteVisible(), !c.library);
        // Closed so the windows of earlier cases are gone before the next one opens.
        document->close();
        pf::drainMainQueue();
    }
}

// The library's width is what the user sets with its divider: a window squeezed for a moment narrows it,
// growing the window gives it back, and the width chosen is the one kept for the next window.
TEST_F(DocumentWindowTest, AWindowSqueezedForAMomentGivesTheLibraryBackItsChosenWidth)
{
    // Replaces the clock for the test, so the width store that waits after resizes runs only when
    // the clock is advanced.
    pf::VirtualClock clock;
    UserDefaults::instance().setLibraryPaletteVisible(true);
    AppWindowController& window = openFixture();
    QWidget* top = window.windowWidget();
    top->show();
    const auto resizeTo = [&](int w, int h) {
        top->resize(w, h);
        QApplication::processEvents();
        pf::drainMainQueue();
        clock.advance(std::chrono::milliseconds(200)); // past the store that follows a burst of resizes
        pf::drainMainQueue();
    };
    // Wide enough that the library shows at the width the divider gives it.
    resizeTo(1400, 800);
    IDEUberView& inner = *window.innerUberView();
    ASSERT_TRUE(inner.isLeftViewOpen());
    QWidget* library = window.libraryView();
    ASSERT_NE(library, nullptr);

    // Dragged with the mouse to 120.
    auto& columns = *inner.verticalSplitView();
    // The first divider, between the library column and the rest.
    QWidget& divider = *columns.dividerWidget(0);
    const auto drag = [&](QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
        // x is in the split view's coordinates; subtracting the divider's own x gives the point
        // inside the divider, 50 points down.
        const QPointF local(x - divider.x(), 50);
        QMouseEvent e(type, local, divider.mapToGlobal(local), button, held, {});
        QCoreApplication::sendEvent(&divider, &e);
    };
    // The press starts where the divider is, at the library's current width, and the drag ends at
    // 120.
    const double start = inner.leftSuperview()->frame().width();
    drag(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    drag(QEvent::MouseMove, 120, Qt::NoButton, Qt::LeftButton);
    drag(QEvent::MouseButtonRelease, 120, Qt::LeftButton, Qt::NoButton);
    // Lets the layout and the store after the drag run before the width is read.
    resizeTo(1400, 800);
    ASSERT_EQ(inner.leftSuperview()->frame().width(), 120);

    // At 250 by 300 there is no room for 120 points of library beside the rest.
    resizeTo(250, 300);
    EXPECT_LT(inner.leftSuperview()->frame().width(), 120) << "squeezed while the window is small";
    // Growing back restores the chosen 120 exactly, not the squeezed width.
    resizeTo(1400, 800);
    EXPECT_EQ(inner.leftSuperview()->frame().width(), 120);
    EXPECT_EQ(library->width(), 120);
    EXPECT_TRUE(library->isVisible());

    // The next window opens with the chosen width.
    auto [document, next] = newDocumentWindow();
    ASSERT_NE(next, nullptr);
    next->windowWidget()->show();
    next->windowWidget()->resize(1400, 800);
    QApplication::processEvents();
    pf::drainMainQueue();
    // The new window reads the 120 kept by the first window's store.
    EXPECT_EQ(next->innerUberView()->leftSuperview()->frame().width(), 120);
}

TEST_F(DocumentWindowTest, EachPageKeepsItsScrollCentre)
{
    AppWindowController& window = openFixture();
    // A window small enough that the page scrolls, so a centre can be set.
    window.windowWidget()->resize(500, 400);
    pf::drainMainQueue();
    Canvas& canvas = *window.canvasView();
    const auto home = window.selectedComposition();
    // The page point is turned into canvas coordinates before it is scrolled to the centre.
    canvas.scrollPointToCenter(canvas.convertPointFromComposition(pf::Point(40, 60)));
    const pf::Rect before = canvas.visibleRect();

    // Away to the second page and back to the first: the canvas is shared, so the first page's
    // centre must have been kept apart.
    window.setSelectedTabIndex(1);
    EXPECT_EQ(canvas.composition(), window.selectedComposition());
    window.setSelectedTabIndex(0);
    EXPECT_EQ(canvas.composition(), home);
    const pf::Rect after = canvas.visibleRect();
    // One point of slack plus a relative part for large origins: an origin of (2000, 1500) allows
    // a difference of about 1.0000035.
    const double tolerance = 1e-9 * std::max(1.0, std::abs(before.origin.x) + std::abs(before.origin.y));
    EXPECT_NEAR(after.origin.x, before.origin.x, 1 + tolerance);
    EXPECT_NEAR(after.origin.y, before.origin.y, 1 + tolerance);
}

TEST_F(DocumentWindowTest, TheSelectedPageAndFrameAreRestoredOnReopenAndBadValuesAreIgnored)
{
    const pf::Rect left(30, 40, 600, 400);
    {
        AppWindowController& window = openFixture();
        window.setSelectedTabIndex(1);
        window.setWindowFrame(left);
        // Closing stores the window's state; the second open reads it back.
        window.TKMainWindowController::document()->close();
        pf::drainMainQueue();
    }
    {
        AppWindowController& window = openFixture();
        EXPECT_EQ(window.selectedTabIndex(), 1u);
        EXPECT_EQ(window.windowFrame(), left);

        // A frame on no screen, or too small to be a window, leaves the window where it is.
        for (const char* frame : {"{{50000, 50000}, {600, 400}}", "{{10, 10}, {5, 5}}", "nonsense"}) {
            pf::Value state = pf::Value::dictionary();
            pf::Value inner = pf::Value::dictionary();
            inner.set("frame", QString::fromLatin1(frame));
            state.set("CanvasWindowController", inner);
            window.restoreState(state);
            EXPECT_EQ(window.windowFrame(), left) << frame;
        }

        pf::Value state = pf::Value::dictionary();
        pf::Value inner = pf::Value::dictionary();
        // Index 7 is past the two pages and is ignored, as is -1 below; only 0, in range, changes
        // the selection.
        inner.set("selectedIndex", std::int64_t(7));
        state.set("CanvasWindowController", inner);
        window.restoreState(state);
        EXPECT_EQ(window.selectedTabIndex(), 1u);
        inner.set("selectedIndex", std::int64_t(-1));
        state.set("CanvasWindowController", inner);
        window.restoreState(state);
        EXPECT_EQ(window.selectedTabIndex(), 1u);
        inner.set("selectedIndex", std::int64_t(0));
        state.set("CanvasWindowController", inner);
        window.restoreState(state);
        EXPECT_EQ(window.selectedTabIndex(), 0u);
    }
}

TEST_F(DocumentWindowTest, TheToolKeyOnTheCanvasStartsTheToolThroughTheLibrary)
{
    AppWindowController& window = openFixture();
    Canvas& canvas = *window.canvasView();
    // Focus on the canvas, so the key reaches it and not another view.
    canvas.setFocus();
    QTest::keyClick(&canvas, Qt::Key_R);
    pf::drainMainQueue();
    // Kept to tell the tool the next key chooses from this one.
    const std::shared_ptr<MouseStrategy> rectangleTool = canvas.mouseStrategy();
    ASSERT_NE(rectangleTool, nullptr);
    // The pointer key chooses the library's Pointer row, a kind drawn like any other.
    QTest::keyClick(&canvas, Qt::Key_A);
    pf::drainMainQueue();
    EXPECT_NE(canvas.mouseStrategy(), nullptr);
    EXPECT_NE(canvas.mouseStrategy(), rectangleTool);
}

TEST_F(DocumentWindowTest, AToolKeyPressedAgainKeepsItsToolAndStartsItAfreshOnceTheToolHasEnded)
{
    AppWindowController& window = openFixture();
    Canvas& canvas = *window.canvasView();
    canvas.setFocus();
    const auto press = [&](Qt::Key key) {
        // Each press returns the canvas's tool once the queue has run.
        QTest::keyClick(&canvas, key);
        pf::drainMainQueue();
        return canvas.mouseStrategy();
    };
    const std::shared_ptr<MouseStrategy> pen = press(Qt::Key_P);
    ASSERT_NE(pen, nullptr);
    // The library's row is already the pen's: choosing it again changes nothing, and the pen goes on.
    EXPECT_EQ(press(Qt::Key_P), pen);
    // V puts the tool down and clears the row, so the key chooses a new pen.
    EXPECT_EQ(press(Qt::Key_V), nullptr);
    const std::shared_ptr<MouseStrategy> again = press(Qt::Key_P);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, pen);
}

TEST_F(DocumentWindowTest, TheLibraryInTheWindowAddsTheKindTypedIntoItsSearch)
{
    AppWindowController& window = openFixture();
    Canvas& canvas = *window.canvasView();
    ASSERT_NE(window.libraryView(), nullptr);
    // The library's search field, the first line edit inside it.
    auto* search = window.libraryView()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    // Counts the selected page's shapes whose kind is Star.
    auto stars = [&] {
        std::size_t n = 0;
        for (const auto& shape : window.selectedComposition()->children())
            n += shape->classObject().className() == u"Star";
        return n;
    };
    const std::size_t before = stars();

    // The kind is typed and Return adds it to the page.
    QTest::keyClicks(search, QStringLiteral("star"));
    QTest::keyClick(search, Qt::Key_Return);
    pf::drainMainQueue();
    EXPECT_EQ(stars(), before + 1);
    // The new star is selected alone, and the keys go back to the canvas.
    ASSERT_EQ(canvas.selectedShapes().size(), 1u);
    EXPECT_EQ(canvas.selectedShapes().front()->classObject().className(), u"Star");
    EXPECT_EQ(window.windowWidget()->focusWidget(), &canvas);
}

TEST_F(DocumentWindowTest, SearchLibraryGivesTheSearchFieldTheKeysAndFoldsTheLibraryWhenAskedAgain)
{
    AppWindowController& window = openFixture();
    auto* search = window.libraryView()->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    // The first call gives the search field the keys with the library open.
    window.searchLibrary();
    pf::drainMainQueue();
    EXPECT_EQ(window.windowWidget()->focusWidget(), search);
    const double open = window.libraryView()->width();
    EXPECT_GT(open, 0);

    // Asked again, the library folds to a narrower width.
    window.searchLibrary();
    pf::drainMainQueue();
    EXPECT_LT(window.libraryView()->width(), open);
}

TEST_F(DocumentWindowTest, ALibraryWidthStoredOutsideItsBoundsOpensWithinThem)
{
    // The store that follows the layout runs when the test says.
    pf::VirtualClock clock;
    auto& store = pf::UserDefaultsStore::standard();
    // One width above the bounds and one below; the expected value is the bound nearest to each.
    for (const double width : {1162.0, 1.0}) {
        SCOPED_TRACE(width);
        // Stored before the window is made, so the window opens reading it.
        store.setDoubleForKey(width, "inner-IDEUberViewLeftViewWidth");
        AppWindowController& window = *newDocumentWindow().second;
        showForInput(window);
        pf::drainMainQueue();
        IDEUberView& inner = *window.innerUberView();
        ASSERT_TRUE(inner.isLeftViewOpen());
        const uber::ExtentBounds& bounds = inner.leftWidthBounds;
        // Above the maximum opens at the maximum, below the minimum at the minimum.
        const double expected = width > bounds.maximum ? bounds.maximum : bounds.minimum;
        EXPECT_EQ(inner.storedLeftSplitPosition(), expected);
        EXPECT_EQ(inner.leftSuperview()->frame().width(), expected);
        // Past the store's delay, the width written back is the one within the bounds.
        clock.advance(std::chrono::milliseconds(200));
        pf::drainMainQueue();
        EXPECT_EQ(store.doubleForKey(u"inner-IDEUberViewLeftViewWidth"), expected);
    }
}

TEST_F(DocumentWindowTest, MenuCommandsAndTheAlignChordReachTheCanvasFromAnywhereInTheWindow)
{
    AppWindowController& window = openFixture();
    Canvas& canvas = *window.canvasView();
    QWidget* top = window.windowWidget();
    ASSERT_TRUE(showActive(window));
    // Added so that Select All selects at least two shapes to align.
    window.selectedComposition()->addShape(Shape::make<Rectangle>(pf::Rect(300, 40, 50, 80)));
    canvas.selectAll();
    const auto shapes = canvas.selectedShapes();
    ASSERT_GE(shapes.size(), 2u);

    // Control and Command with a key, pressed on the canvas: the vertical centres line up.
    canvas.setFocus();
    // The chord goes to the canvas; every selected shape ends with the first one's horizontal
    // middle.
    QTest::keyClick(&canvas, Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier);
    for (const auto& shape : shapes)
        EXPECT_DOUBLE_EQ(shape->frame().midX(), shapes.front()->frame().midX());

    // With the keyboard taken from the canvas, the Arrange menu's Group still groups the selection, and
    // the menu shows it enabled only while the canvas can.
    top->setFocus();
    ASSERT_NE(QApplication::focusWidget(), &canvas);
    QAction* group = window.menuAction("group:");
    ASSERT_NE(group, nullptr);
    // isEnabled reflects the last validation, so it is validated before each read.
    window.validateMenuItems();
    EXPECT_TRUE(group->isEnabled());
    group->trigger();
    ASSERT_EQ(canvas.selectedShapes().size(), 1u);
    EXPECT_TRUE(canvas.selectedShapes().front()->isGroup());
    window.validateMenuItems();
    // One group selected: Group is no longer offered and Ungroup is.
    EXPECT_FALSE(group->isEnabled());
    EXPECT_TRUE(window.menuAction("ungroup:")->isEnabled());
}

TEST_F(DocumentWindowTest, TheShapeMenuRunsTheBooleanAndPathCommandsWhenTheyApply)
{
    AppWindowController& window = openFixture();
    Canvas& canvas = *window.canvasView();
    ASSERT_TRUE(showActive(window));
    const auto page = window.selectedComposition();
    // The two squares overlap in 340 to 380 across and 80 to 120 down, so the difference leaves
    // part of the first.
    const auto a = Shape::make<Rectangle>(pf::Rect(300, 40, 80, 80));
    const auto b = Shape::make<Rectangle>(pf::Rect(340, 80, 80, 80));
    page->addShape(a);
    page->addShape(b);
    const std::size_t count = page->children().size();
    QAction* difference = window.menuAction("difference:");
    QAction* flip = window.menuAction("flipHorizontal:");
    ASSERT_TRUE(difference && flip);

    canvas.replaceSelectionWithShape(a);
    window.validateMenuItems();
    // With one shape selected the difference is not offered.
    EXPECT_FALSE(difference->isEnabled()) << "two shapes are wanted";
    canvas.replaceSelectionWithShapes({a, b});
    window.validateMenuItems();
    EXPECT_TRUE(difference->isEnabled());
    EXPECT_FALSE(flip->isEnabled()) << "rectangles are not flipped";
    difference->trigger();
    pf::drainMainQueue();
    ASSERT_EQ(canvas.selectedShapes().size(), 1u);
    EXPECT_TRUE(canvas.selectedShapes().front()->isBezier());
    // The two rectangles are replaced by one path: one shape fewer on the page.
    EXPECT_EQ(page->children().size(), count - 1);
    window.validateMenuItems();
    // The path the difference made can be flipped where the rectangles could not.
    EXPECT_TRUE(flip->isEnabled());
}

TEST_F(DocumentWindowTest, TheStatusBarHoldsThePageSizeButtonTheZoomAndGridPopUpsAndTheGridCheckbox)
{
    AppWindowController& window = openFixture();
    auto* bar = dynamic_cast<QVDraggableBar*>(window.statusBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(window.windowContainerView()->statusBar(), bar);
    // The three controls sit on the status bar the container holds.
    for (QWidget* control : std::initializer_list<QWidget*>{window.canvasSizeButton(), window.zoomPopUpView(),
                                                            window.gridPopUpView()}) {
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget(), bar);
    }
    EXPECT_EQ(window.zoomPopUpView()->labelText(), "Zoom:");
    // The grid pop-up's label is twelve spaces.
    EXPECT_EQ(window.gridPopUpView()->labelText(), QString(12, u' '));
    ASSERT_NE(window.gridCheckbox(), nullptr);
    EXPECT_EQ(window.gridPopUpView()->checkbox(), window.gridCheckbox());
    // The checkbox shows whether the selected page's grid is on.
    EXPECT_EQ(window.gridCheckbox()->isChecked(), window.selectedComposition()->isGridEnabled());
    // The zoom pop-up lists the page's zoom steps by tag and shows the selected one.
    const auto& zoom = *window.zoomPopUpView()->popUpButton();
    EXPECT_EQ(zoom.menu()->itemWithTag(-4)->title(), "10%");
    EXPECT_EQ(zoom.menu()->itemWithTag(50)->title(), "5000%");
    EXPECT_EQ(window.zoomPopUpView()->valueText(), zoom.selectedItem()->title());
    // The grid pop-up ends with the units, tagged by minus their unit type.
    const auto& grid = *window.gridPopUpView()->popUpButton();
    // A unit's item carries minus its unit type, so unit type 1 is tag -1.
    EXPECT_EQ(grid.menu()->itemWithTag(-1)->title(), Metrics::unitNameForUnitType(1));
}

TEST_F(DocumentWindowTest, TheBezierHintShowsOnceAcrossWindowsAndPlacesItselfUnderTheRuler)
{
    UserDefaults::instance().setHasShownBezierModeHint(false);
    AppWindowController& first = openFixture();
    auto second = controller.newDocument();
    pf::drainMainQueue();
    AppWindowController& other = windowOf(*second);

    auto& center = pf::NotificationCenter::defaultCenter();
    // The first window that sees the pen shows the hint and records that it has been shown.
    center.post(QString::fromLatin1(Canvas::BezierModeWasActivatedNotification), first.windowWidget());
    EXPECT_TRUE(first.hintPanel()->isVisible());
    EXPECT_TRUE(UserDefaults::instance().hasShownBezierModeHint());
    center.post(QString::fromLatin1(Canvas::BezierModeWasActivatedNotification), other.windowWidget());
    // Once recorded, another window's pen shows nothing.
    EXPECT_FALSE(other.hintPanel()->isVisible());

    const pf::Size size(200, 80);
    UserDefaults::instance().setRulersVisible(true);
    const pf::Rect withRulers = first.hintPanelFrameInWindow(size);
    UserDefaults::instance().setRulersVisible(false);
    const pf::Rect without = first.hintPanelFrameInWindow(size);
    // With rulers the hint sits 20 points lower; its x and size are the same.
    EXPECT_EQ(withRulers.origin.y - without.origin.y, 20);
    EXPECT_EQ(withRulers.origin.x, without.origin.x);
    EXPECT_EQ(withRulers.size, size);
}

TEST_F(DocumentWindowTest, TheBezierHintIsAPanelOfItsWindowThatTheToolOrTheUserPutsAway)
{
    AppWindowController& window = openFixture();
    QWidget* top = window.windowWidget();
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    Canvas* canvas = window.canvasView();
    QWidget* hint = window.hintPanel();
    ASSERT_TRUE(canvas && hint);
    // P chooses the pen, as the user does from the canvas (after Escape has put down any tool).
    const auto choosePen = [&] {
        // The flag is reset each time, so each pen choice shows the hint again.
        UserDefaults::instance().setHasShownBezierModeHint(false);
        window.window()->makeFirstResponder(canvas);
        // Escape puts down any tool before P, so P always starts a pen.
        QTest::keyClick(canvas, Qt::Key_Escape);
        QTest::keyClick(canvas, Qt::Key_P);
        pf::drainMainQueue();
    };

    choosePen();
    ASSERT_TRUE(hint->isVisible());
    // Inside its window, under the scroll view's top-right corner: it moves and hides with the window.
    EXPECT_FALSE(hint->isWindow());
    EXPECT_EQ(hint->window(), top);
    const QPoint inWindow = hint->mapTo(top, QPoint());
    // The hint is placed where hintPanelFrameInWindow puts a panel of its own size.
    EXPECT_EQ(inWindow, QPoint(int(window.hintPanelFrameInWindow(pf::Size(hint->width(), hint->height())).origin.x),
                               int(window.hintPanelFrameInWindow(pf::Size(hint->width(), hint->height())).origin.y)));
    // The whole hint lies inside the window's rectangle.
    EXPECT_TRUE(top->rect().contains(QRect(inWindow, hint->size())));
    // It says how the curve ends, and not by Return, which does not end it.
    const QString text = hint->findChild<QLabel*>()->text();
    EXPECT_TRUE(text.contains("Escape") && text.contains("double-click")) << text.toStdString();
    EXPECT_FALSE(text.contains("Return"));
    // Escape ends the tool, and the hint goes with it.
    QTest::keyClick(canvas, Qt::Key_Escape);
    pf::drainMainQueue();
    EXPECT_FALSE(hint->isVisible());

    // Its close button, or a click on it, closes it.
    choosePen();
    ASSERT_TRUE(hint->isVisible());
    // The close button is found by its name, close.
    QTest::mouseClick(hint->findChild<QToolButton*>("close"), Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
    choosePen();
    ASSERT_TRUE(hint->isVisible());
    // A click anywhere on the hint, here 5 points in, closes it too.
    QTest::mouseClick(hint, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(DocumentWindowTest, AnOlderVersionHidesTheOpenPalettesAndLeavingItShowsThemAgain)
{
    UserDefaults& defaults = UserDefaults::instance();
    defaults.setLibraryPaletteVisible(true);
    defaults.setOutlinePaletteVisible(false);
    defaults.setInspectorPaletteVisible(true);
    AppWindowController& window = openFixture();
    // The window is made main first; entering the browser hides what the main window shows.
    window.window()->becomeMainWindow();
    window.windowWillEnterVersionBrowser();
    EXPECT_FALSE(window.isLibraryPaletteVisible());
    EXPECT_FALSE(window.isOutlinePaletteVisible());
    EXPECT_FALSE(window.isInspectorPaletteVisible());
    // The settings are the user's choice, not the browser's.
    EXPECT_TRUE(defaults.isLibraryPaletteVisible());
    window.windowDidExitVersionBrowser();
    EXPECT_TRUE(window.isLibraryPaletteVisible());
    // Leaving the browser restores what was open before it: the outline was off and stays off.
    EXPECT_FALSE(window.isOutlinePaletteVisible());
    EXPECT_TRUE(window.isInspectorPaletteVisible());
}

TEST_F(DocumentWindowTest, AChosenImageIsTakenByItsAbsolutePath)
{
    AppWindowController& window = openFixture();
    // The same file named two ways: relative to the working folder, and absolute, each with a
    // pictures/.. step.
    const QString relative = QDir(QDir::currentPath()).relativeFilePath(dir.filePath("pictures/../photo.png"));
    for (const QString& chosen : {relative, dir.filePath("pictures/../photo.png")}) {
        // The open panel is answered by this function, which checks that PDF is among the kinds
        // offered and returns the chosen path.
        pf::ScopedOpenPanelSink panel([&](const QStringList& extensions) {
            EXPECT_TRUE(extensions.contains("pdf"));
            return QStringList{chosen};
        });
        window.browseForImage();
        // Either way, the path kept is absolute and cleaned of the pictures/.. step.
        EXPECT_EQ(window.lastBrowsedImagePath(), QDir::cleanPath(dir.filePath("photo.png")));
        // The panel starts in that file's folder next time.
        EXPECT_EQ(QDir::cleanPath(UserDefaults::instance().imageBrowseURL().toLocalFile()), QDir::cleanPath(dir.path()));
    }
}

TEST(DocumentWindowCentring, TheWindowFitsTheScreenLessItsMarginsAtMost1400By800)
{
    struct Case {
        pf::Rect visible;
        std::optional<pf::Rect> frame;
    };
    for (const Case& c : {
             // Width and height 1400 by 800 at most: on 2560 by 1417 the frame is centred at (2560
             // - 1400) / 2 = 580 and (1417 - 800) / 2 = 308.5.
             Case{{0, 0, 2560, 1417}, pf::Rect(580, 308.5, 1400, 800)},
             Case{{0, 0, 1440, 878}, pf::Rect(100, 100, 1240, 678)},
             Case{{1440, 22, 1920, 1058}, pf::Rect(1440 + 260, 22 + 129, 1400, 800)},
             // No screen (a zero area) or one too small for the margins: the frame stays.
             Case{{0, 0, 0, 0}, std::nullopt},
             Case{{0, 0, 150, 900}, std::nullopt},
         }) {
        const auto frame = CanvasWindowController::centeredFrame(c.visible);
        ASSERT_EQ(frame.has_value(), c.frame.has_value()) << pf::toString(c.visible).toStdString();
        if (frame) {
            EXPECT_EQ(*frame, *c.frame) << pf::toString(c.visible).toStdString();
        }
    }
}

TEST(DocumentWindowContainer, TheStatusBarTakesTwentyPointsAtTheBottomWhenShown)
{
    // A store of its own, so the status-bar setting changed here does not reach other tests; the
    // previous store is put back at the end.
    auto store = std::make_unique<pf::UserDefaultsStore>();
    UserDefaults::registerDefaultValues(*store);
    auto previous = pf::UserDefaultsStore::replaceStandard(std::move(store));
    CanvasWindowContainerView container(pf::Rect(0, 0, 800, 600));
    UserDefaults::instance().setStatusBarVisible(true);
    // Shown, the bar takes the bottom 20 of 600 points: the layout gets 580 and the bar starts at
    // y 580.
    EXPECT_EQ(container.uberViewRectForBounds(container.bounds()), pf::Rect(0, 0, 800, 580));
    EXPECT_EQ(container.statusBarRectForBounds(container.bounds()), pf::Rect(0, 580, 800, 20));
    UserDefaults::instance().setStatusBarVisible(false);
    EXPECT_EQ(container.uberViewRectForBounds(container.bounds()), pf::Rect(0, 0, 800, 600));
    // Hidden, the layout gets all 600 and the bar keeps y 580 with no height.
    EXPECT_EQ(container.statusBarRectForBounds(container.bounds()), pf::Rect(0, 580, 800, 0));
    pf::UserDefaultsStore::replaceStandard(std::move(previous));
}

TEST_F(DocumentWindowTest, TheEditMenuOpensThePreferences)
{
    AppWindowController& window = openFixture();
    QAction* preferences = window.menuAction("showPreferencesPanel");
    ASSERT_NE(preferences, nullptr);
    // Ctrl and comma open the preferences.
    EXPECT_EQ(preferences->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->trigger();
    OAPreferenceController& controller = OAPreferenceController::sharedPreferenceController();
    ASSERT_TRUE(controller.isWindowVisible());
    // The shared controller's window is shown, titled ending in Preferences, and closed again.
    EXPECT_TRUE(controller.windowWidget()->windowTitle().endsWith(" Preferences"));
    controller.performClose();
    EXPECT_FALSE(controller.isWindowVisible());
}

} // namespace

namespace {

TEST_F(DocumentWindowTest, TheInspectorTakesItsRegionAndFollowsTheSelection)
{
    AppWindowController::installInspector();
    // Resets the inspector maker when the test ends, including an early return from a failed
    // ASSERT, so later tests build windows without it.
    struct Uninstall {
        ~Uninstall() { CanvasWindowController::setInspectorMaker(nullptr); }
    } uninstall;
    AppWindowController& window = openFixture();
    auto* inspector = dynamic_cast<InspectorViewController*>(window.inspectorViewController());
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(window.inspectorView());
    EXPECT_EQ(window.inspectorView(), inspector->view());
    EXPECT_TRUE(window.inspectorView()->parentWidget());
    Canvas* canvas = window.canvasView();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(inspector->canvas(), canvas);
    // A second drain runs anything the first left queued.
    const auto settle = [] {
        pf::drainMainQueue();
        pf::drainMainQueue();
    };
    settle();
    // With nothing selected the inspector's list shows its hint.
    EXPECT_EQ(inspector->listView()->hintText(), QStringLiteral("Inspector"));

    std::shared_ptr<Shape> shape;
    // The first shape of the page that is not a manipulator.
    for (const auto& child : canvas->composition()->children())
        if (!child->isManipulator() && !shape)
            shape = child;
    ASSERT_TRUE(shape) << "the fixture's first page has a shape";
    canvas->replaceSelectionWithShape(shape);
    settle();
    // The inspector inspects the canvas's manipulator for the selection, not the shape itself.
    EXPECT_EQ(inspector->selectedObject(), canvas->manipulator().get());
    ASSERT_TRUE(inspector->facets());
    EXPECT_FALSE(inspector->facets()->empty());
    // With something to inspect, the hint is gone and there are facets.
    EXPECT_TRUE(inspector->listView()->hintText().isEmpty());

    canvas->selectNone();
    settle();
    // After the selection is cleared there are no facets, whether the list is emptied or dropped.
    EXPECT_TRUE(!inspector->facets() || inspector->facets()->empty());
}

} // namespace

TEST_F(DocumentWindowTest, UndoDuringAnInPlaceEditEndsItAndTakesTheWholeEditBack)
{
    AppWindowController& window = openFixture();
    Canvas* canvas = window.canvasView();
    ASSERT_NE(canvas, nullptr);
    pf::UndoManager* undo = window.windowUndoManager();
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Rectangle"));
    ASSERT_NE(kind, nullptr);
    auto shape = kind->newShape(pf::Rect(40, 40, 160, 60));
    canvas->composition()->addShape(shape);
    pf::drainMainQueue();
    // The shape's text before the edit, or an empty string when it has none.
    const QString before = shape->attributedText() ? shape->attributedText()->string() : QString();

    canvas->beginEditingTextIn(*shape);
    canvas->fieldEditor().insertText(QStringLiteral("typed"));
    pf::drainMainQueue();
    ASSERT_TRUE(canvas->isEditingText());
    // Undo ends the edit and takes back everything typed in it as one step.
    window.menuAction("undo")->trigger();
    EXPECT_FALSE(canvas->isEditingText());
    EXPECT_EQ(shape->attributedText() ? shape->attributedText()->string() : QString(), before);
    window.menuAction("redo")->trigger();
    EXPECT_EQ(shape->attributedText()->string(), QStringLiteral("typed"));
    // Redo brings the typed text back, and the edit leaves no group open on the undo manager.
    EXPECT_FALSE(undo->hasExplicitGroup());
}

// A shape dragged across the page on the canvas: the page's tab is not drawn again at every step, and once
// the drag has ended and the refresh interval has passed it shows the page exactly as a fresh drawing does.
TEST_F(DocumentWindowTest, ADraggedShapeShowsInThePagesTabExactlyOnceTheDragHasEnded)
{
    AppWindowController& window = openFixtureWithTabsOnTop();
    pf::VirtualClock clock;
    const auto settle = [&](pf::Nanoseconds time) {
        clock.advance(time);
        pf::drainMainQueue();
    };
    Canvas& canvas = *window.canvasView();
    const auto page = window.selectedComposition();
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Rectangle"));
    ASSERT_NE(kind, nullptr);
    auto shape = kind->newShape(pf::Rect(60, 60, 160, 120));
    // A solid red fill, so the shape shows plainly in the tab's picture.
    shape->setFillType(0);
    shape->setFillColor(pf::Color(1, 0, 0, 1));
    page->addShape(shape);
    canvas.selectNone();
    // A full refresh interval lets the tab catch up with the shape's addition before it is
    // measured.
    settle(TKTabListItem::pictureRefreshInterval);

    auto* strip = dynamic_cast<TKTabsListViewController*>(window.tabsListViewController());
    ASSERT_NE(strip, nullptr);
    auto* tab = dynamic_cast<TKTabListItem*>(strip->listView()->itemAtIndex(0));
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->representedObject(), page);
    // The inside of the page's picture, as painted (its frame shows the list's focus).
    const auto picture = [&](TKTabListItem& item) {
        const pf::Rect p = TKPageThumbnailGeometry::forPage(page->frame().size,
                                                            item.thumbnailRectForBounds(item.bounds()))
                               .pictureRect;
        QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        item.render(&image);
        // The crop starts one pixel inside the rounded-up corner and is two pixels narrower and
        // shorter, leaving out the frame: a picture at x 10.4 and 100 wide is read from 12 across
        // 98.
        return image.copy(int(std::ceil(p.minX())) + 1, int(std::ceil(p.minY())) + 1, int(p.width()) - 2,
                          int(p.height()) - 2);
    };
    // The reference picture: a new item, given the tab and the strip, painted through the same
    // crop.
    const auto fresh = [&] {
        TKTabListItem item;
        standInFor(item, *tab, strip);
        return picture(item);
    };
    // The shape's addition reaches the tab within an interval or two.
    for (int i = 0; i < 3 && tab->isThumbnailRefreshPending(); ++i)
        settle(TKTabListItem::pictureRefreshInterval);
    const QImage before = picture(*tab);
    // Before the drag the tab shows the page exactly as a new item does.
    ASSERT_EQ(before, fresh());

    // Pressed in the middle, dragged 300 points across in steps at 60 a second, released.
    const pf::Point from = canvas.convertPointFromComposition(pf::Point(140, 120));
    quint64 time = 100000;
    kittest::sendMouse(canvas, QEvent::MouseButtonPress, from.toQt(), Qt::LeftButton, Qt::LeftButton, time);
    // Counted after the press, so only the drag and the release count.
    const int drawsBefore = tab->pageDrawCount();
    for (int step = 1; step <= 10; ++step) {
        // Each step moves 30 across and 15 down; after ten the pointer is 300 and 150 from where
        // it was pressed.
        kittest::sendMouse(canvas, QEvent::MouseMove, (from + pf::Point(30.0 * step, 15.0 * step)).toQt(),
                           Qt::NoButton, Qt::LeftButton, time += 16);
        // 16 ms of clock per step, 160 ms for the drag, less than the refresh interval the tab
        // waits.
        settle(std::chrono::milliseconds(16));
        // The tab is painted at each step as a repaint would, so any page drawing it does then is
        // counted.
        picture(*tab);
    }
    kittest::sendMouse(canvas, QEvent::MouseButtonRelease, (from + pf::Point(300, 150)).toQt(), Qt::LeftButton,
                       Qt::NoButton, time += 16);
    pf::drainMainQueue();
    // The shape moved with the pointer: 60 + 300 = 360 and 60 + 150 = 210.
    ASSERT_EQ(shape->frame().origin, pf::Point(360, 210));
    // At most one page drawing during the whole drag, not one per step.
    EXPECT_LE(tab->pageDrawCount() - drawsBefore, 1);

    // Once the interval has passed after the release, the tab has drawn the page again.
    settle(TKTabListItem::pictureRefreshInterval);
    const QImage after = picture(*tab);
    EXPECT_NE(after, before);
    // The new picture differs from the old one and matches a new item exactly.
    EXPECT_EQ(after, fresh());
}
