/*
 * Drives the preferences window built from the application's own registered panes and checks what
 * the user sees and what each control stores and announces. The fixture registers the built-in
 * setting values, rebuilds the preference key cache, registers the pane classes and then their
 * item names from the bundle's OFRegistrations entry, so every OAPreferenceController built in a
 * test finds General, Guides and Update. Posts records, at the moment of each notification, what
 * the watched setting holds, which lets tests check that a value is stored before it is announced.
 * Tests that show the window drain the main queue before they read the Reset button's enabled
 * state.
 */
#include "PreferencesFixture.h"

#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"

#include "app/PreferencePanes.h"
#include "app/UpdateStandIn.h"
#include "model/UserDefaults.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Resources.h"
#include "platform/kit/Services.h"
#include "shell/CanvasWindowController.h"
#include "shell/QVStatusBarButton.h"

#include <QCheckBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

namespace {

using preftest::PreferencesFixture;
using pf::Value;

// The application's own registrations, with its settings' built-in values.
class PreferencePanesTest : public PreferencesFixture {
protected:
    PreferencePanesTest()
    {
        // Values are registered before the key cache is rebuilt, so the cache is built from these
        // registrations; classes are registered before their names, so each named item has a class
        // behind it.
        UserDefaults::registerDefaultValues(store());
        OFPreference::recacheRegisteredKeys();
        registerPreferencePanes(pf::ClassRegistry::shared());
        const Value& registrations =
            pf::mainBundleInfoDictionary()["OFRegistrations"]["OAPreferenceController"];
        for (const auto& [className, description] : registrations.asDictionary())
            OAPreferenceController::registerItemName(className, description);
    }

    // Counts the posts of a notification and what the setting held when each came.
    struct Posts {
        // The observer watches posts from any sender (null object) and captures this, so a Posts
        // must stay where it was built: a growing vector would move it, which is why the reset
        // test keeps each one in a unique_ptr.
        Posts(const char* name, std::function<Value()> read)
            : token(pf::NotificationCenter::defaultCenter().addObserver(
                  QString::fromLatin1(name), nullptr, [this, read](const pf::Notification&) { seen.push_back(read()); }))
        {
        }
        pf::NotificationToken token;
        // One entry per post, in the order the posts came, each being what read() returned while
        // that notice was delivered.
        std::vector<Value> seen;
    };
};

TEST_F(PreferencePanesTest, TheApplicationRegistersGeneralGuidesThenUpdate)
{
    OAPreferenceController controller;
    // Loading the window without showing it is enough to fill the toolbar and make the first pane
    // current.
    controller.window();
    QStringList titles;
    for (QAction* action : controller.preferencesToolbar()->actions()) {
        titles.push_back(action->text());
        EXPECT_FALSE(action->icon().isNull()) << "each pane has its picture";
    }
    EXPECT_EQ(titles, (QStringList{"General", "Guides", "Update"}));
    // Style 1 is what a single category of up to ten panes gets; PreferencesWindowTest shows that
    // eleven panes or two categories give style 2.
    EXPECT_EQ(controller.viewStyle(), 1);
    EXPECT_EQ(controller.currentClientRecord()->identifier(), "General");
    EXPECT_NE(dynamic_cast<IDEGeneralPreferences*>(controller.currentClient()), nullptr);
    EXPECT_NE(dynamic_cast<GuidesPreferences*>(controller.clientWithIdentifier("Guides")), nullptr);
    EXPECT_NE(dynamic_cast<UpdatePreferences*>(controller.clientWithIdentifier("Update")), nullptr);
}

TEST_F(PreferencePanesTest, CheckNowAsksTheUpdaterOnce)
{
    struct Counting : Updater {
        void checkForUpdates() override { ++asked; }
        int asked = 0;
    } updater;
    // Installs the counting updater for this scope, so the pane's button is expected to call this
    // object and the click can be counted.
    ScopedUpdater scoped(updater);
    OAPreferenceController controller;
    auto* update = controller.clientWithIdentifier("Update");
    ASSERT_NE(update, nullptr);
    // Found by object name, so renaming the button in the pane breaks this lookup.
    auto* button = update->controlBox()->findChild<QPushButton*>("checkForUpdates");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Check Now");
    button->click();
    // One click gives exactly one call, so the button must not also trigger a second path to the
    // updater.
    EXPECT_EQ(updater.asked, 1);
}

TEST_F(PreferencePanesTest, PlacementPopUpsStartFromTheSettingsAndStoreAndAnnounceEachChoice)
{
    UserDefaults::instance().setTabsPlacedOnTop(true);
    UserDefaults::instance().setInspectorPlacedBesideOutline(false);
    OAPreferenceController controller;
    auto* general = dynamic_cast<IDEGeneralPreferences*>(controller.clientWithIdentifier("General"));
    ASSERT_NE(general, nullptr);
    QComboBox* tabs = general->tabsPopUpButton();
    QComboBox* inspector = general->inspectorPopUpButton();
    ASSERT_NE(tabs, nullptr) << "found by its tag";
    ASSERT_NE(inspector, nullptr);
    // The pop-ups' item data is 1 for true and 0 for false: tabs on top was set true and inspector
    // beside the outline false just above.
    EXPECT_EQ(tabs->currentData().toInt(), 1);
    EXPECT_EQ(inspector->currentData().toInt(), 0);
    EXPECT_EQ(general->defaultFontTextField()->text(), IDEGeneralPreferences::sampleText);
    EXPECT_TRUE(general->defaultFontTextField()->isReadOnly());

    const struct {
        QComboBox* popUp;
        const char* notification;
        // Pointer to the UserDefaults getter for the setting this pop-up controls, called after
        // each choice.
        bool (UserDefaults::*setting)() const;
    } cases[] = {
        {tabs, "TabsPlacementDidChangeNotification", &UserDefaults::tabsPlacedOnTop},
        {inspector, "InspectorPalettePlacementDidChangeNotification", &UserDefaults::inspectorPlacedBesideOutline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notification);
        const auto setting = c.setting;
        // The reader is evaluated inside the notification callback, so each entry is the stored
        // value at the moment of the post, not after the loop.
        Posts posts(c.notification, [setting] { return Value((UserDefaults::instance().*setting)()); });
        // Tags 0, 1, 1 store false, then true, then true again; the repeated choice checks that a
        // post still comes when nothing changes.
        for (int tag : {0, 1, 1}) {
            const int index = c.popUp->findData(tag);
            c.popUp->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, so the signal is emitted by hand as a
            // user's choice would emit it; the pane reacts to activated.
            c.popUp->activated(index);
        }
        EXPECT_EQ(posts.seen, (std::vector<Value>{Value(false), Value(true), Value(true)}))
            << "stored before it is announced, and announced again for the same choice";
    }
}

TEST_F(PreferencePanesTest, GuideBoxesStoreThenAnnounceAndFollowOtherChanges)
{
    OAPreferenceController controller;
    auto* guides = controller.clientWithIdentifier("Guides");
    ASSERT_NE(guides, nullptr);
    const struct {
        const char* key;
        const char* notification;
    } cases[] = {
        {"SelectionHandlesVisible", "SelectionHandlesVisibilityDidChangeNotification"},
        {"RotationHandlesVisible", "RotationHandlesVisibilityDidChangeNotification"},
        {"RulersVisible", "RulerVisibilityDidChangeNotification"},
        {"GridVisibility", "GridVisibilityDidChangeNotification"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Each box is found by an object name equal to its settings key.
        auto* box = guides->controlBox()->findChild<QCheckBox*>(QString::fromLatin1(c.key));
        ASSERT_NE(box, nullptr);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(box->isChecked(), store().boolForKey(key)) << "starts from the setting";
        // Reads the raw stored object rather than a bool, so the type of what the box wrote can be
        // checked below.
        Posts posts(c.notification, [key] { return pf::UserDefaultsStore::standard().objectForKey(key); });
        const bool before = box->isChecked();
        box->click();
        // Exactly one notice per click.
        ASSERT_EQ(posts.seen.size(), 1u);
        EXPECT_EQ(posts.seen[0].boolValue(), !before) << "the value is stored when the notice comes";
        if (key == "GridVisibility") {
            // The box must write the grid setting as an integer, not a bool, since other values of
            // that key are numbers.
            EXPECT_TRUE(posts.seen[0].isInteger()) << "the grid's setting stays a number";
        }
    }
    auto* rulers = guides->controlBox()->findChild<QCheckBox*>("RulersVisible");
    const bool shown = rulers->isChecked();
    // A change made through UserDefaults, with no click, must still move the box: the box is bound
    // to the setting, not just set once.
    UserDefaults::instance().setRulersVisible(!shown); // the View menu, say
    EXPECT_EQ(rulers->isChecked(), !shown);
    // Any nonzero grid value counts as on, so 2 checks the box.
    store().setIntegerForKey(2, "GridVisibility");
    EXPECT_TRUE(guides->controlBox()->findChild<QCheckBox*>("GridVisibility")->isChecked()) << "any kind of grid is on";
}

// The Reset button under a pane, clicked in the shown window and answered in the real question: the changed
// box goes back to its default, which is written to the settings file. Alt retitles the button while held.
TEST_F(PreferencePanesTest, TheResetButtonReturnsThePaneToItsDefaultsAndSavesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Quorvel.plist");
    // Swaps in a file-backed store in the temporary folder, keeping the previous one to put back
    // at the end; the defaults and key cache are then rebuilt because the new store starts empty.
    auto memory = pf::UserDefaultsStore::replaceStandard(std::make_unique<pf::UserDefaultsStore>(path));
    UserDefaults::registerDefaultValues(store());
    OFPreference::recacheRegisteredKeys();
    const bool rulersByDefault = store().boolForKey(u"RulersVisible");
    {
        OAPreferenceController controller;
        controller.showPreferencesPanel();
        QWidget* window = controller.windowWidget();
        QApplication::setActiveWindow(window);
        // An active window is needed for the Alt key events and clicks below to reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QToolBar* toolbar = controller.preferencesToolbar();
        ASSERT_NE(toolbar, nullptr);
        QAction* guidesItem = toolbar->findChild<QAction*>("Guides");
        ASSERT_NE(guidesItem, nullptr);
        QTest::mouseClick(toolbar->widgetForAction(guidesItem), Qt::LeftButton);
        ASSERT_EQ(controller.currentClientRecord()->identifier(), "Guides");

        QAbstractButton* reset = window->findChild<QAbstractButton*>("returnToOriginalValuesButton");
        ASSERT_NE(reset, nullptr);
        EXPECT_TRUE(reset->isVisible());
        EXPECT_EQ(reset->text(), "Reset");
        // With every Guides setting at its default, the button is shown but disabled.
        EXPECT_FALSE(reset->isEnabled()) << "every setting of the pane is at its default";

        auto* rulers = controller.currentClient()->controlBox()->findChild<QCheckBox*>("RulersVisible");
        ASSERT_NE(rulers, nullptr);
        QTest::mouseClick(rulers, Qt::LeftButton, {}, QPoint(8, rulers->height() / 2));
        ASSERT_EQ(store().boolForKey(u"RulersVisible"), !rulersByDefault);
        // The Reset button's enabled state is updated from the main queue, so it is read only
        // after the queue is drained.
        pf::drainMainQueue();
        EXPECT_TRUE(reset->isEnabled()) << "a setting is away from its default";

        // Holding Alt retitles the button and its tool tip to reset every pane; releasing it
        // restores the single-pane title.
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        EXPECT_EQ(reset->text(), "Reset All");
        EXPECT_EQ(reset->toolTip(), "Return all settings to default values");
        QTest::keyRelease(window, Qt::Key_Alt, Qt::NoModifier);
        EXPECT_EQ(reset->text(), "Reset");

        QTest::mouseClick(reset, Qt::LeftButton);
        // The question is found as any visible top-level message box, since the button opens it
        // rather than returning it.
        QMessageBox* question = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                question = box;
        ASSERT_NE(question, nullptr) << "the button asks first";
        EXPECT_EQ(question->text(), "Reset Guides preferences to their original values?");
        // Window-modal: it belongs to the preferences window and does not block the rest of the
        // application.
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : question->buttons())
            if (button->text() == "Reset")
                confirm = button;
        ASSERT_NE(confirm, nullptr);
        QTest::mouseClick(confirm, Qt::LeftButton);

        EXPECT_EQ(store().boolForKey(u"RulersVisible"), rulersByDefault);
        EXPECT_EQ(rulers->isChecked(), rulersByDefault) << "the box shows the default";
        pf::drainMainQueue();
        EXPECT_FALSE(reset->isEnabled()) << "nothing left to reset";
        // The file is read while the window is still open, so the saved default must come from the
        // reset itself, not from closing.
        pf::UserDefaultsStore saved(path);
        EXPECT_EQ(saved.boolForKey(u"RulersVisible"), rulersByDefault) << "the reset is in the settings file";
        controller.performClose();
    }
    // Puts back the store the fixture set up, so later tests do not write to the temporary file.
    pf::UserDefaultsStore::replaceStandard(std::move(memory));
}

// Every way of putting settings back (a pane's Reset button, Alt for Reset All, Alt and Shift for everything)
// announces what it restored as the panes announce a change, so that open windows follow at once; the
// General pane's reset takes the default font back too.
TEST_F(PreferencePanesTest, EveryResetIsAnnouncedWithTheRestoredValuesInPlace)
{
    // Every reset question is answered at once with button 0, the Reset button, so no sheet is
    // shown.
    pf::ScopedAlertSheetSink sheets([](QWidget*, const pf::Alert&, pf::AlertSheetCompletion done) { done(0); });
    // Reads the registration domain, so it gives the built-in value even while the setting holds
    // something else.
    const auto defaultOf = [this](const char* key) { return store().registrationDomain().objectForKey(key); };
    const struct {
        const char* what;
        const char* pane;
        Qt::KeyboardModifiers held;
        // Each flag says which of the watched settings this kind of reset must put back; the rest
        // must keep the changed value.
        bool placementAndFont; // back to their defaults
        bool rulers;
        bool windowSettings; // the status bar's and the guides' visibility
    } cases[] = {
        {"General's Reset", "General", Qt::NoModifier, true, false, false},
        {"Guides' Reset", "Guides", Qt::NoModifier, false, true, false},
        {"Reset All", "Guides", Qt::AltModifier, true, true, false},
        {"reset of everything", "General", Qt::AltModifier | Qt::ShiftModifier, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults& defaults = UserDefaults::instance();
        // Each setting is set to the opposite of its default, and the font to Courier at 30, so
        // the reset has something to put back in every case.
        defaults.setTabsPlacedOnTop(!defaultOf("TabsPlacedOnTop").boolValue());
        defaults.setInspectorPlacedBesideOutline(!defaultOf("InspectorPlacedBesideOutline").boolValue());
        defaults.setRulersVisible(!defaultOf("RulersVisible").boolValue());
        defaults.setStatusBarVisible(!defaultOf("StatusBarVisible").boolValue());
        defaults.setGuidesVisible(!defaultOf("GuidesVisible").boolValue());
        defaults.setDefaultFontName(QStringLiteral("Courier"));
        defaults.setDefaultFontSize(30);
        const struct {
            const char* key;
            const char* notification;
            bool restored;
        } watched[] = {
            {"TabsPlacedOnTop", "TabsPlacementDidChangeNotification", c.placementAndFont},
            {"InspectorPlacedBesideOutline", "InspectorPalettePlacementDidChangeNotification", c.placementAndFont},
            {"RulersVisible", "RulerVisibilityDidChangeNotification", c.rulers},
            {"StatusBarVisible", "StatusBarVisibilityDidChangeNotification", c.windowSettings},
            {"GuidesVisible", "GuidesVisibilityDidChangeNotification", c.windowSettings},
        };
        // The Posts are made after the changes above, so every entry comes from the reset; a
        // notice is expected for every watched key, even one this reset leaves alone.
        std::vector<std::unique_ptr<Posts>> posts;
        for (const auto& w : watched) {
            const QString key = QString::fromLatin1(w.key);
            posts.push_back(std::make_unique<Posts>(
                w.notification, [key] { return Value(pf::UserDefaultsStore::standard().boolForKey(key)); }));
        }

        OAPreferenceController controller;
        controller.showPreferencesPanel();
        controller.setCurrentClientFromToolbarItem(QString::fromLatin1(c.pane));
        QAbstractButton* reset = controller.windowWidget()->findChild<QAbstractButton*>("returnToOriginalValuesButton");
        ASSERT_NE(reset, nullptr);
        pf::drainMainQueue();
        ASSERT_TRUE(reset->isEnabled());
        // No modifier resets the current pane, Alt every pane, Alt with Shift everything including
        // window settings such as the status bar.
        QTest::mouseClick(reset, Qt::LeftButton, c.held);
        pf::drainMainQueue();

        for (std::size_t i = 0; i < std::size(watched); ++i) {
            SCOPED_TRACE(watched[i].key);
            const bool now = store().boolForKey(QString::fromLatin1(watched[i].key));
            // A restored setting equals its default; one left alone still holds the opposite set
            // at the start of the loop.
            EXPECT_EQ(now == defaultOf(watched[i].key).boolValue(), watched[i].restored);
            ASSERT_FALSE(posts[i]->seen.empty()) << "open windows are told";
            // The last notice must already see the value now stored, so the store is written
            // before windows are told.
            EXPECT_EQ(posts[i]->seen.back().boolValue(), now) << "the setting is in place when they are told";
        }
        // The font goes back only with the General pane's settings, that is, in the same cases as
        // the placement settings.
        EXPECT_EQ(defaults.defaultFontName() == defaultOf("Default-textFontName").asString(), c.placementAndFont);
        EXPECT_EQ(defaults.defaultFontSize() == defaultOf("Default-textFontSize").doubleValue(), c.placementAndFont);
        controller.performClose();
    }
}

// An open document window with its panes registered as the application registers them.
class PreferencesResetInAWindowTest : public DocumentWindowFixture {
protected:
    // Registers the panes as PreferencePanesTest does, after the document window fixture has made
    // its window.
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        OFPreference::recacheRegisteredKeys();
        registerPreferencePanes(pf::ClassRegistry::shared());
        const Value& registrations = pf::mainBundleInfoDictionary()["OFRegistrations"]["OAPreferenceController"];
        for (const auto& [className, description] : registrations.asDictionary())
            OAPreferenceController::registerItemName(className, description);
    }
};

// The status bar hidden in an open window comes back when the Reset button puts every setting back (Alt
// and Shift held): the window lays it out again and View > Status Bar shows it ticked.
TEST_F(PreferencesResetInAWindowTest, ResettingEverythingShowsTheHiddenStatusBarOfAnOpenWindow)
{
    // Answers every reset question with button 0, the Reset button.
    pf::ScopedAlertSheetSink sheets([](QWidget*, const pf::Alert&, pf::AlertSheetCompletion done) { done(0); });
    auto [document, window] = newDocumentWindow();
    ASSERT_TRUE(window);
    QWidget* top = window->windowWidget();
    top->resize(900, 600);
    top->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    // The status bar is taken as the parent of the canvas size button shown on it.
    QWidget* bar = window->canvasSizeButton()->parentWidget();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(UserDefaults::instance().statusBarVisible());
    // Hidden as View > Status Bar hides it: the setting, then its notice; the tabs placed elsewhere too.
    UserDefaults::instance().setTabsPlacedOnTop(!UserDefaults::instance().tabsPlacedOnTop());
    UserDefaults::instance().setStatusBarVisible(false);
    // The window follows the notice, not the stored value alone, so the notice is posted by hand
    // after the setting as the menu command does.
    pf::NotificationCenter::defaultCenter().post(QString::fromLatin1(CanvasWindowController::StatusBarVisibilityDidChangeNotification));
    QApplication::processEvents();
    ASSERT_FALSE(bar->isVisibleTo(top));

    OAPreferenceController controller;
    controller.showPreferencesPanel();
    controller.setCurrentClientFromToolbarItem(QStringLiteral("General"));
    QAbstractButton* reset = controller.windowWidget()->findChild<QAbstractButton*>("returnToOriginalValuesButton");
    ASSERT_NE(reset, nullptr);
    pf::drainMainQueue();
    ASSERT_TRUE(reset->isEnabled());
    QTest::mouseClick(reset, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
    pf::drainMainQueue();
    // The reset's notices come from the main queue, and the window's new layout needs the events
    // processed after that.
    QApplication::processEvents();
    EXPECT_TRUE(UserDefaults::instance().statusBarVisible());
    EXPECT_TRUE(bar->isVisibleTo(top));
    EXPECT_GT(bar->height(), 0);
    QAction* item = window->menuAction(QStringLiteral("toggleStatusBarVisible"));
    ASSERT_TRUE(item);
    if (QMenu* menu = qobject_cast<QMenu*>(item->parent()))
        emit menu->aboutToShow();
    EXPECT_TRUE(item->isChecked());
    controller.performClose();
}

TEST_F(PreferencePanesTest, TheFontSampleAnnouncesItsFocusOnTheNextTurn)
{
    IDEDefaultFontTextField field;
    field.resize(200, 24);
    int posted = 0;
    // Observes only posts from this field, so posts from any other field are not counted.
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        IDEDefaultFontTextField::didFocusNotification, &field, [&posted](const pf::Notification&) { ++posted; });
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(20, 12));
    // Nothing right after the click: the notice is deferred to a later turn of the main queue, and
    // draining it delivers exactly one.
    EXPECT_EQ(posted, 0);
    pf::drainMainQueue();
    EXPECT_EQ(posted, 1);
}

TEST_F(PreferencePanesTest, TheWindowWithItsPanesLooksRight)
{
    OAPreferenceController controller;
    controller.showPreferencesPanel();
    // Each pane's screenshot is saved into a folder under the system's temporary directory, one
    // file per pane title.
    const QString folder = QDir::temp().filePath("quorvel-preferences");
    QDir().mkpath(folder);
    for (const char* pane : {"General", "Guides", "Update"}) {
        controller.setCurrentClientFromToolbarItem(pane);
        QWidget* window = controller.windowWidget();
        QApplication::processEvents();
        // A short wait after processing events lets the window paint the new pane before it is
        // grabbed.
        QTest::qWait(50);
        const QImage image = window->screen()->grabWindow(window->winId()).toImage();
        // A grab as wide as the window shows the grab covered the whole window; the images
        // themselves are saved to be looked at, not compared.
        EXPECT_EQ(image.width(), window->width());
        EXPECT_TRUE(image.save(QDir(folder).filePath(QString::fromLatin1(pane) + ".png")));
    }
}

} // namespace
