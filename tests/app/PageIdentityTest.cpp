// Commands opened for a page act on that page while a script changes the page list under them: a tab's
// context menu, the strip's overflow menu and the page-size sheet, each opened and chosen as a user does,
// with pages removed through the scripting object model meanwhile.
#include "app/DocumentFixture.h"
#include "app/ScriptingObjectModel.h"
#include "kit/KitTestSupport.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Services.h"
#include "platform/kit/TextField.h"
#include "shell/MetricsWindowController.h"
#include "shell/TKTabListItem.h"
#include "shell/TKTabsListViewController.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class PageIdentityTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        UserDefaults::instance().setTabsPlacedOnTop(true);
        UserDefaults::instance().setTabsPaletteVisible(true);
    }

    // The fixture's pages and three more, titled Home, Settings, Page 3, the given title, Page 5; the
    // window shown and active.
    void openFivePages(const QString& fourth = QStringLiteral("Five"))
    {
        // A fresh copy of the fixture each time.
        std::filesystem::remove_all(dir.filePath("Fixture.quorveldoc").toStdString());
        std::tie(document, window) = openFixtureWindow();
        ASSERT_NE(window, nullptr);
        showForInput(*window);
        while (window->numberOfTabs() < 5)
            window->newTab();
        page(3)->setTitle(fourth);
        window->setSelectedTabIndex(0);
        pf::drainMainQueue();
        QApplication::processEvents();
    }

    std::shared_ptr<Composition> page(std::size_t index)
    {
        return DocumentScripting::orderedRepresentedObjects(*document).at(index);
    }

    QStringList titles()
    {
        QStringList out;
        for (const auto& p : DocumentScripting::orderedRepresentedObjects(*document))
            out << p->title();
        return out;
    }

    // A script's delete of a page, as the bus's delete command makes it.
    void scriptDeletes(const std::shared_ptr<Composition>& gone)
    {
        const auto refused = DocumentScripting::handleDeleteScriptCommand(*document, gone.get());
        ASSERT_FALSE(refused) << refused->message.toStdString();
    }

    TKTabsListViewController& strip()
    {
        auto* s = dynamic_cast<TKTabsListViewController*>(window->tabsListViewController());
        EXPECT_NE(s, nullptr);
        return *s;
    }

    // Runs the event loop until done() holds or a generous time has passed (a slow sanitizer build).
    static bool waitUntil(const std::function<bool()>& done)
    {
        for (int turn = 0; turn < 500 && !done(); ++turn) {
            pf::drainMainQueue();
            QApplication::processEvents();
            if (!done())
                QTest::qWait(10);
        }
        return done();
    }

    // Opens a menu as the user does (through `open`); while it is up, `meanwhile` runs (the script), then the
    // item titled `choice` is chosen. False when no menu came up or it had no such item.
    bool chooseFromMenu(const std::function<void()>& open, const std::function<void()>& meanwhile, const QString& choice)
    {
        bool shown = false, chosen = false;
        pf::MenuPresenter::ScopedRunner runner([&](QMenu& menu, pf::Point) {
            shown = true;
            meanwhile();
            for (QAction* action : menu.actions())
                if (action->text() == choice) {
                    action->trigger();
                    chosen = true;
                    return;
                }
        });
        open();
        waitUntil([&] { return shown; });
        pf::drainMainQueue();
        return chosen;
    }

    // A right click on the tab at the index, as the strip shows it.
    void rightClickTab(std::size_t index)
    {
        TKTabsListView* list = strip().listView();
        auto* tab = dynamic_cast<TKTabListItem*>(list->itemAtIndex(index));
        ASSERT_NE(tab, nullptr);
        const QPoint at = tab->mapTo(list, tab->rect().center());
        kittest::sendMouse(*list, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, 1000);
        kittest::sendMouse(*list, QEvent::MouseButtonRelease, at, Qt::RightButton, {}, 1010);
    }

    Document* document = nullptr;
    AppWindowController* window = nullptr;
    int beeps = 0;
    pf::ScopedBeepSink beep{[this] { ++beeps; }};
};

} // namespace

// Right-click "Five" (the fourth tab); a script removes the first page while the menu is open; each command
// then acts on "Five", where it now is. When "Five" itself goes, the command acts on nothing.
TEST_F(PageIdentityTest, ATabsMenuActsOnItsPageAfterAScriptRemovedAnother)
{
    const struct {
        const char* item;
        QStringList after;
    } cases[] = {
        {"Remove Page", {"Settings", "Page 3", "Page 5"}},
        {"Edit Title", {"Settings", "Page 3", "Renamed", "Page 5"}},
        {"Duplicate Page", {"Settings", "Page 3", "Five", "Five (copy)", "Page 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        openFivePages();
        ASSERT_EQ(titles(), (QStringList{"Home", "Settings", "Page 3", "Five", "Page 5"}));
        const auto first = page(0);
        ASSERT_TRUE(chooseFromMenu([&] { rightClickTab(3); }, [&] { scriptDeletes(first); }, c.item));
        if (QString::fromLatin1(c.item) == "Edit Title") {
            QLineEdit* field = strip().fieldEditor();
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "Five");
            field->selectAll();
            QTest::keyClicks(field, "Renamed");
            QTest::keyClick(field, Qt::Key_Return);
        }
        EXPECT_EQ(titles(), c.after);
        EXPECT_EQ(beeps, 0);
        document->close();
        pf::drainMainQueue();
    }

    // The menu's own page goes: no command touches another page.
    for (const char* item : {"Remove Page", "Edit Title", "Duplicate Page"}) {
        SCOPED_TRACE(std::string("its page gone, ") + item);
        openFivePages();
        const auto five = page(3);
        beeps = 0;
        ASSERT_TRUE(chooseFromMenu([&] { rightClickTab(3); }, [&] { scriptDeletes(five); }, item));
        EXPECT_EQ(titles(), (QStringList{"Home", "Settings", "Page 3", "Page 5"}));
        EXPECT_EQ(strip().fieldEditor(), nullptr);
        EXPECT_EQ(beeps, 1);
        document->close();
        pf::drainMainQueue();
    }
}

// With the overflow menu open, a script removes the first page; choosing "Resized" selects "Resized".
TEST_F(PageIdentityTest, TheOverflowMenuSelectsThePageChosenAfterAScriptRemovedAnother)
{
    openFivePages(QStringLiteral("Resized"));
    while (window->numberOfTabs() < 30)
        window->newTab();
    window->setSelectedTabIndex(0);
    QApplication::processEvents();
    pf::drainMainQueue();
    QWidget* overflow = strip().overflowButton();
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(waitUntil([&] { return overflow->isVisible(); }));
    const auto first = page(0);
    ASSERT_TRUE(chooseFromMenu([&] { QTest::mouseClick(overflow, Qt::LeftButton, {}, overflow->rect().center()); },
                               [&] { scriptDeletes(first); }, "Resized"));
    ASSERT_NE(window->selectedComposition(), nullptr);
    EXPECT_EQ(window->selectedComposition()->title(), "Resized");

    // Its page gone while the menu is open: choosing it selects nothing.
    const auto resized = window->selectedComposition();
    window->setSelectedTabIndex(0);
    std::shared_ptr<Composition> selectedAfterScript;
    ASSERT_TRUE(chooseFromMenu([&] { QTest::mouseClick(overflow, Qt::LeftButton, {}, overflow->rect().center()); },
                               [&] {
                                   scriptDeletes(resized);
                                   selectedAfterScript = window->selectedComposition();
                               },
                               "Resized"));
    ASSERT_NE(selectedAfterScript, nullptr);
    EXPECT_EQ(window->selectedComposition(), selectedAfterScript);
}

// The page-size sheet sizes the page it was opened for: another page selected meanwhile keeps its size, and
// when a script removes the sheet's page the sheet ends and no page changes.
TEST_F(PageIdentityTest, ThePageSizeSheetSizesItsOwnPageAndEndsWithIt)
{
    openFivePages();
    std::vector<pf::Size> sizes;
    for (std::size_t i = 0; i < 5; ++i)
        sizes.push_back(page(i)->frame().size);
    const auto openSheet = [&] {
        window->validateMenuItems();
        QAction* action = window->menuAction("editMetrics:");
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        pf::drainMainQueue();
        ASSERT_NE(window->metricsWindowController(), nullptr);
        ASSERT_NE(window->attachedSheet(), nullptr);
    };
    const auto okButton = [&]() -> QPushButton* {
        for (QPushButton* button : window->metricsWindowController()->window()->findChildren<QPushButton*>())
            if (button->text() == "OK")
                return button;
        return nullptr;
    };

    // Opened on Page 5; a script selects Home; the typed width goes to Page 5.
    window->setSelectedTabIndex(4);
    pf::drainMainQueue();
    openSheet();
    const auto fifth = page(4);
    DocumentScripting::setScriptSelectedRepresentedObject(*document, page(0));
    ASSERT_EQ(window->selectedComposition(), page(0));
    pf::TextField* width = window->metricsWindowController()->widthField();
    ASSERT_NE(width, nullptr);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "700");
    QTest::keyClick(width, Qt::Key_Tab);
    QPushButton* ok = okButton();
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    pf::drainMainQueue();
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_NE(fifth->frame().width(), sizes[4].width) << "the typed width, in the page's unit";
    EXPECT_EQ(page(0)->frame().size, sizes[0]);

    // Opened on Page 5 again; a script removes it: the sheet goes, and no page changes.
    window->setSelectedTabIndex(4);
    pf::drainMainQueue();
    openSheet();
    QPointer<QDialog> dialog = window->metricsWindowController()->window();
    scriptDeletes(fifth);
    pf::drainMainQueue();
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_EQ(window->metricsWindowController(), nullptr);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(page(i)->frame().size, sizes[i]) << i;
    // A new sheet opens on the page selected now.
    openSheet();
    window->metricsWindowController()->cancel(0);
    pf::drainMainQueue();
}
