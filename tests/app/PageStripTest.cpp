// The page strip of a real document window: each tab's picture follows its page while another page is on
// the canvas; a title being typed is kept when the window closes; a reopened document shows its selected
// page's tab; the Page menu renames and removes the selected page. Also the status bar's grid checkbox in
// a window that is not main, and the share menu under its toolbar button.
#include "app/Document.h"
#include "app/DocumentFixture.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "model/Composition.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Menu.h"
#include "platform/kit/ScrollView.h"
#include "platform/text/AttributedString.h"
#include "platform/text/Font.h"
#include "shell/CanvasWindowToolbar.h"
#include "shell/QVStatusBarPopUpView.h"
#include "shell/TKTabListItem.h"
#include "shell/TKTabsListViewController.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace {

class PageStripTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        package = copyFixturePackage();
    }

    // The fixture's two pages ("Home", "Settings"), the strip shown where asked, in an active window of
    // 1000 x 700.
    AppWindowController& open(bool tabsOnTop = true)
    {
        UserDefaults::instance().setTabsPlacedOnTop(tabsOnTop);
        UserDefaults::instance().setTabsPaletteVisible(true);
        QString error;
        auto document = controller.openDocumentAtPath(package, &error);
        EXPECT_TRUE(document) << error.toStdString();
        pf::drainMainQueue();
        auto& window = *static_cast<AppWindowController*>(
            static_cast<Document&>(*document).canvasWindowController().get());
        QWidget* top = window.windowWidget();
        top->show();
        top->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(top));
        window.window()->becomeMainWindow();
        window.window()->becomeKeyWindow();
        top->resize(1000, 700);
        QApplication::processEvents();
        pf::drainMainQueue();
        return window;
    }

    static TKTabsListViewController& stripOf(AppWindowController& window)
    {
        auto* strip = dynamic_cast<TKTabsListViewController*>(window.tabsListViewController());
        EXPECT_NE(strip, nullptr);
        return *strip;
    }

    static std::shared_ptr<Composition> pageOf(AppWindowController& window, std::size_t index)
    {
        return std::dynamic_pointer_cast<Composition>(window.tabModelAtIndex(index)->representedObject());
    }

    // The tab pictures' refresh interval passed on the clock, the given number of times, with what it runs.
    static void refreshPictures(pf::VirtualClock& clock, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            clock.advance(TKTabListItem::pictureRefreshInterval);
            pf::drainMainQueue();
        }
    }

    QString package;
};

// The inside of a tab's page picture as painted (its frame, which shows the list's focus, left out).
QImage picture(TKTabListItem& item)
{
    const auto* page = dynamic_cast<const Composition*>(item.representedObject().get());
    const pf::Rect p =
        TKPageThumbnailGeometry::forPage(page->frame().size, item.thumbnailRectForBounds(item.bounds())).pictureRect;
    QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    item.render(&image);
    return image.copy(int(std::ceil(p.minX())) + 1, int(std::ceil(p.minY())) + 1, int(p.width()) - 2,
                      int(p.height()) - 2);
}

// A widget's frame in the strip's clip view.
QRect inClip(const QWidget& widget, QWidget& clip)
{
    return QRect(widget.mapTo(&clip, QPoint(0, 0)), widget.size());
}

} // namespace

// Page 2 changes while page 1 is on the canvas, as a script or an undo changes it: its tab shows each
// change within the refresh interval, exactly as a fresh drawing of the page.
TEST_F(PageStripTest, EveryPagesTabFollowsItsPageWhileAnotherIsOnTheCanvas)
{
    AppWindowController& window = open();
    pf::VirtualClock clock;
    const auto settle = [&] { refreshPictures(clock); };
    TKTabsListViewController& strip = stripOf(window);
    const auto second = pageOf(window, 1);

    // A red rectangle drawn on page 2 while it is shown; then page 1 is shown.
    window.setSelectedTabIndex(1);
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Rectangle"));
    ASSERT_NE(kind, nullptr);
    auto shape = kind->newShape(pf::Rect(60, 60, 160, 120));
    shape->setFillType(0);
    shape->setFillColor(pf::Color(1, 0, 0, 1));
    second->addShape(shape);
    Canvas& canvas = *window.canvasView();
    canvas.selectShape(shape);
    canvas.nudgeRight();
    canvas.selectNone();
    window.setSelectedTabIndex(0);
    settle();
    settle();

    auto* tab = dynamic_cast<TKTabListItem*>(strip.listView()->itemAtIndex(1));
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->representedObject(), second);
    const auto fresh = [&] {
        TKTabListItem item;
        standInFor(item, *tab, &strip);
        return picture(item);
    };
    ASSERT_EQ(picture(*tab), fresh());

    const auto blue = [&] { shape->setFillColor(pf::Color(0, 0, 1, 1)); };
    const auto undoTheNudge = [&] {
        // Undo to the nudge: the fill first (when done), then the move made on page 2.
        while (shape->frame().origin.x != 60 && window.windowUndoManager()->canUndo())
            window.windowUndoManager()->undo();
    };
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"its shapes filled, as a script does", blue},
        {"a move made on it undone", undoTheNudge},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const QImage before = picture(*tab);
        change();
        ASSERT_EQ(window.canvasView()->composition(), pageOf(window, 0));
        settle();
        const QImage after = picture(*tab);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, fresh());
    }
    EXPECT_EQ(shape->frame().origin, pf::Point(60, 60));
}

// A Text shape's words typed over in place ("Zyx"): its page's tab shows every letter as a fresh drawing of
// the page does, once the editing ends and after another page was shown.
TEST_F(PageStripTest, ATabShowsWordsTypedInPlaceAsThePageDrawsThem)
{
    AppWindowController& window = open();
    pf::VirtualClock clock;
    const auto settle = [&] { refreshPictures(clock, 2); };
    TKTabsListViewController& strip = stripOf(window);
    const auto first = pageOf(window, 0);
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Text"));
    ASSERT_NE(kind, nullptr);
    auto shape = kind->libraryListItemShapeWithFrame(pf::Rect(40, 40, 420, 160));
    auto attributes = shape->attributedText()->attributesAtIndex(0);
    attributes.font = pf::Font(QStringLiteral("Helvetica Bold"), 120);
    shape->setAttributedText(pf::AttributedString(QStringLiteral("T"), attributes));
    first->addShape(shape);
    Canvas& canvas = *window.canvasView();
    canvas.replaceSelectionWithShape(shape);
    settle();

    canvas.beginEditingTextIn(*shape);
    QWidget& editor = canvas.fieldEditor();
    const auto key = [&](int k, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent e(QEvent::KeyPress, k, modifiers, text);
        QCoreApplication::sendEvent(&editor, &e);
        clock.advance(std::chrono::milliseconds(50));
        pf::drainMainQueue();
    };
    key(Qt::Key_A, Qt::ControlModifier, QString());
    for (const QChar c : QStringLiteral("Zyx"))
        key(Qt::Key_unknown, {}, QString(c));
    settle();
    canvas.stopEditingText();
    settle();
    ASSERT_EQ(shape->attributedText()->string(), "Zyx");

    auto* tab = dynamic_cast<TKTabListItem*>(strip.listView()->itemAtIndex(0));
    ASSERT_NE(tab, nullptr);
    const auto fresh = [&] {
        TKTabListItem item;
        standInFor(item, *tab, &strip);
        return picture(item);
    };
    EXPECT_EQ(picture(*tab), fresh());
    window.setSelectedTabIndex(1);
    settle();
    window.setSelectedTabIndex(0);
    settle();
    EXPECT_EQ(picture(*tab), fresh());
}

// Page > Move Page to New Window takes the page's picture count along: the source package keeps no picture
// that none of its pages shows, and an undo brings the page and its picture back.
TEST_F(PageStripTest, AMovedPagesPictureLeavesTheSourcePackageUntilAnUndoBringsItBack)
{
    AppWindowController& window = open();
    auto& source = dynamic_cast<Document&>(*window.document());
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(red.save(&buffer, "PNG"));
    }
    QString picture;
    source.provisionImageWithData(bytes, [&](const QString& id, const QString&) { picture = id; });
    pf::drainMainQueue();
    ASSERT_FALSE(picture.isEmpty());
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QStringLiteral("Rectangle"));
    auto framed = kind->newShape(pf::Rect(10, 10, 40, 30));
    framed->setImageIdentifier(picture);
    pageOf(window, 1)->addShape(framed);
    ASSERT_EQ(source.imageRefCountTab().at(picture), 1);

    window.setSelectedTabIndex(1);
    QAction* move = window.menuAction(QStringLiteral("takeTabIndexToMoveToNewWindowFrom:"));
    ASSERT_TRUE(move);
    move->trigger();
    pf::drainMainQueue();
    ASSERT_EQ(window.numberOfTabs(), 1u);
    EXPECT_EQ(source.imageRefCountTab().at(picture), 0);
    EXPECT_TRUE(source.imageGC());
    EXPECT_FALSE(source.imageExistsForIdentifier(picture));

    ASSERT_TRUE(window.windowUndoManager()->undo());
    ASSERT_EQ(window.numberOfTabs(), 2u);
    EXPECT_EQ(source.imageRefCountTab().at(picture), 1);
    EXPECT_TRUE(source.imageExistsForIdentifier(picture));
    ASSERT_TRUE(window.windowUndoManager()->redo());
    EXPECT_EQ(source.imageRefCountTab().at(picture), 0);
}

// A title being typed when the window closes (its key, Ctrl+W) is the page's title in the saved file; an empty one
// leaves the old title.
TEST_F(PageStripTest, ClosingTheWindowWhileATitleIsTypedKeepsTheTitle)
{
    for (const QString& typed : {QString(), QString("Renamed")}) {
        SCOPED_TRACE(typed.toStdString());
        {
            AppWindowController& window = open();
            window.setSelectedTabIndex(1);
            // The Page menu's Edit Title renames the selected page in place.
            QAction* editTitle = window.menuAction("takeTabIndexToEditTitleFrom:");
            ASSERT_NE(editTitle, nullptr);
            editTitle->trigger();
            QLineEdit* field = stripOf(window).fieldEditor();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "Settings");
            EXPECT_TRUE(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, typed);
            // The Close command's key (Ctrl+W on the desktop) pressed in the field.
            QAction* close = window.menuAction("close");
            ASSERT_NE(close, nullptr);
            QTest::keySequence(field, close->shortcut());
            pf::drainMainQueue();
            EXPECT_TRUE(controller.documents().empty());
        }
        AppWindowController& reopened = open();
        EXPECT_EQ(pageOf(reopened, 1)->title(), typed.isEmpty() ? "Settings" : typed);
        EXPECT_EQ(reopened.tabModelAtIndex(1)->title(), typed.isEmpty() ? "Settings" : typed);
        reopened.TKMainWindowController::document()->close();
        pf::drainMainQueue();
    }
}

// A document closed with page 52 of 60 selected opens with page 52 selected and its tab in the strip's
// view, with the strip on top or at the side.
TEST_F(PageStripTest, AReopenedDocumentShowsItsSelectedPagesTab)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "on top" : "at the side");
        {
            AppWindowController& window = open(onTop);
            while (window.numberOfTabs() < 60)
                window.newTab();
            pf::drainMainQueue();
            window.setSelectedTabIndex(51);
            EXPECT_TRUE(window.performClose());
            pf::drainMainQueue();
        }
        AppWindowController& window = open(onTop);
        ASSERT_EQ(window.numberOfTabs(), 60u);
        EXPECT_EQ(window.selectedTabIndex(), 51u);
        TKTabsListViewController& strip = stripOf(window);
        const pf::Rect tab = strip.listView()->frameForItemAtIndex(51);
        const pf::Rect shown = strip.listView()->visibleRect();
        EXPECT_TRUE(shown.contains(tab)) << pf::toString(tab).toStdString() << " in "
                                         << pf::toString(shown).toStdString();
        EXPECT_NE(strip.listView()->itemAtIndex(51), nullptr);
        window.TKMainWindowController::document()->close();
        pf::drainMainQueue();
    }
}

// The keyboard alone removes the selected page from the Page menu, as the strip's context menu does.
TEST_F(PageStripTest, ThePageMenuRemovesTheSelectedPage)
{
    AppWindowController& window = open();
    window.newTab();
    window.setSelectedTabIndex(1);
    QAction* remove = window.menuAction("takeTabIndexToCloseFrom:");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text(), "Remove Page");
    remove->trigger();
    ASSERT_EQ(window.numberOfTabs(), 2u);
    EXPECT_EQ(window.tabModelAtIndex(0)->title(), "Home");
    EXPECT_NE(window.tabModelAtIndex(1)->title(), "Settings");
    EXPECT_EQ(window.windowUndoManager()->undoActionName(), "Remove Page");
}

// In a window that is not main the grid checkbox's label dims with the pop-ups' text beside it, and comes
// back when the window is main again.
TEST_F(PageStripTest, TheGridCheckboxLabelDimsOutsideTheMainWindow)
{
    AppWindowController& window = open();
    QCheckBox* checkbox = window.gridCheckbox();
    ASSERT_NE(checkbox, nullptr);
    const auto shown = [&] { return checkbox->palette().color(QPalette::Active, checkbox->foregroundRole()); };
    const auto expected = [](const pf::TextAttributes& a) { return a.colorOrDefault().toQt(); };
    EXPECT_EQ(shown(), expected(QVStatusBarPopUpView::defaultLabelTextAttributes()));
    const QImage mainLook = checkbox->grab().toImage();

    window.window()->resignMainWindow();
    EXPECT_EQ(shown(), expected(QVStatusBarPopUpView::defaultNonMainLabelTextAttributes()));
    EXPECT_EQ(shown().alphaF(), 0.6f);
    EXPECT_NE(checkbox->grab().toImage(), mainLook);

    window.window()->becomeMainWindow();
    EXPECT_EQ(shown(), expected(QVStatusBarPopUpView::defaultLabelTextAttributes()));
    EXPECT_EQ(checkbox->grab().toImage(), mainLook);
}

// A click on Share opens its menu under the button, wherever the pointer last was on the canvas.
TEST_F(PageStripTest, TheShareMenuOpensUnderItsButton)
{
    AppWindowController& window = open();
    // Wide enough for the whole toolbar.
    window.windowWidget()->resize(1400, 700);
    QApplication::processEvents();
    CanvasWindowToolbar* toolbar = window.canvasToolbar();
    ASSERT_NE(toolbar, nullptr);
    ToolbarItem* share = toolbar->itemWithIdentifier("Share");
    ASSERT_NE(share, nullptr);
    QWidget* button = toolbar->widgetForAction(share->qAction());
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());

    // The pointer was last on the canvas, far from the button.
    Canvas& canvas = *window.canvasView();
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(300, 300));
    pf::drainMainQueue();

    std::vector<QPoint> shownAt;
    pf::MenuPresenter::ScopedRunner runner([&](QMenu&, pf::Point at) { shownAt.push_back(at.toQt().toPoint()); });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    pf::drainMainQueue();
    pf::drainMainQueue();
    ASSERT_EQ(shownAt.size(), 1u);
    EXPECT_EQ(shownAt[0], button->mapToGlobal(QPoint(0, button->height())));
}

// Page > Edit Title on the selected page whose tab is out of sight (the strip scrolled back to its start,
// or the strip hidden), with the strip above the canvas or at its left: the strip shows, the tab comes
// into view and the title field lies over it, inside the strip, with the keys; what is typed renames that
// page and no other.
TEST_F(PageStripTest, EditTitleShowsTheStripAndTheTabBeforeTheFieldTakesTheKeys)
{
    for (const auto& [onTop, hidden] : {std::pair(true, false), std::pair(true, true), std::pair(false, false),
                                        std::pair(false, true)}) {
        SCOPED_TRACE(std::string(onTop ? "on top, " : "at the left, ")
                     + (hidden ? "the strip hidden" : "the tab scrolled out of the strip"));
        AppWindowController& window = open(onTop);
        while (window.numberOfTabs() < 30)
            window.newTab();
        window.setSelectedTabIndex(25);
        pf::drainMainQueue();
        TKTabsListViewController& strip = stripOf(window);
        // The user scrolls the strip back to its first tab.
        strip.scrollView()->scrollPoint(pf::Point());
        QApplication::processEvents();
        ASSERT_FALSE(strip.listView()->visibleRect().intersects(strip.listView()->frameForItemAtIndex(25)));
        if (hidden) {
            window.menuAction("toggleTabs")->trigger();
            QApplication::processEvents();
            ASSERT_FALSE(window.isTabsPaletteVisible());
        }

        window.menuAction("takeTabIndexToEditTitleFrom:")->trigger();
        // The strip's deferred layouts come and go; the edit stays.
        QApplication::processEvents();
        pf::drainMainQueue();
        QLineEdit* field = strip.fieldEditor();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(window.isTabsPaletteVisible());
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), pageOf(window, 25)->title());
        // Inside the strip's visible part, over the tab's title.
        QWidget* clip = strip.scrollView()->viewport();
        const QRect shown = inClip(*field, *clip);
        EXPECT_TRUE(clip->rect().contains(shown)) << "field at " << shown.x() << ", " << shown.y() << " sized "
                                                  << shown.width() << " x " << shown.height();
        auto* tab = dynamic_cast<TKTabListItem*>(strip.listView()->itemAtIndex(25));
        ASSERT_NE(tab, nullptr);
        const QPoint title = tab->mapTo(clip, tab->titleRectForBounds(tab->bounds()).toQt().center().toPoint());
        EXPECT_TRUE(shown.contains(title));
        EXPECT_GE(shown.width(), 20);

        field->selectAll();
        QTest::keyClicks(field, "Renamed");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(strip.fieldEditor(), nullptr);
        EXPECT_EQ(pageOf(window, 25)->title(), "Renamed");
        EXPECT_EQ(pageOf(window, 0)->title(), "Home");
        window.TKMainWindowController::document()->close();
        pf::drainMainQueue();
    }
}

// The title field rides on its tab while the strip scrolls under it, by the wheel or as Ctrl+PgDown
// brings the next tabs into view: it is never over another tab, and the title goes to its own page.
TEST_F(PageStripTest, TheTitleFieldFollowsItsTabAsTheStripScrolls)
{
    AppWindowController& window = open();
    while (window.numberOfTabs() < 30)
        window.newTab();
    window.setSelectedTabIndex(2);
    pf::drainMainQueue();
    TKTabsListViewController& strip = stripOf(window);
    TKTabsListView* list = strip.listView();
    QWidget* clip = strip.scrollView()->viewport();
    window.menuAction("takeTabIndexToEditTitleFrom:")->trigger();
    QLineEdit* field = strip.fieldEditor();
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, "Third");

    // Where the field is against its tab: over the tab's title while the tab shows, out of the strip's
    // sight with it otherwise.
    const auto expectOverItsTab = [&](const char* after) {
        SCOPED_TRACE(after);
        QApplication::processEvents();
        ASSERT_EQ(strip.fieldEditor(), field);
        const pf::Rect frame = list->frameForItemAtIndex(2);
        const QRect tabInClip(list->mapTo(clip, frame.origin.toQt().toPoint()), frame.size.toQt().toSize());
        const QRect shown = inClip(*field, *clip);
        if (auto* tab = dynamic_cast<TKTabListItem*>(list->itemAtIndex(2))) {
            const QPoint title = tab->mapTo(clip, tab->titleRectForBounds(tab->bounds()).toQt().center().toPoint());
            EXPECT_TRUE(shown.contains(title));
        }
        EXPECT_TRUE(tabInClip.adjusted(-3, -3, 3, 3).contains(shown))
            << "field at " << shown.x() << ", tab at " << tabInClip.x();
        // Out of the strip's sight with its tab: the strip shows only the part within its visible area.
        EXPECT_EQ(shown.intersects(clip->rect()), tabInClip.intersects(clip->rect()));
        const QRect seen = field->visibleRegion().boundingRect().translated(shown.topLeft());
        EXPECT_TRUE(seen.isEmpty() || clip->rect().contains(seen));
    };
    expectOverItsTab("the start");

    // The wheel turns the strip along by a few tabs.
    for (int turn = 0; turn < 3; ++turn) {
        const QPointF at(list->mapFrom(clip, QPoint(100, 40)));
        QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
    }
    ASSERT_GT(strip.scrollView()->scrollOrigin().x, 0);
    expectOverItsTab("the wheel");

    // Ctrl+PgDown, typed in the field, selects the next pages, which the strip scrolls to.
    QAction* next = window.menuAction("selectNextTab:");
    ASSERT_NE(next, nullptr);
    for (int i = 0; i < 15 && strip.fieldEditor(); ++i)
        QTest::keySequence(field, next->shortcut());
    pf::drainMainQueue();
    expectOverItsTab("Ctrl+PgDown");

    if (strip.fieldEditor())
        QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(pageOf(window, 2)->title(), "Third");
    for (std::size_t i : {1u, 3u, 17u})
        EXPECT_NE(pageOf(window, i)->title(), "Third") << i;
}
