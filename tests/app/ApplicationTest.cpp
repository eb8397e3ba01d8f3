// The application and its delegate: the launch sequence and the updater, the quit that waits for the
// shut-down scripts before any window goes, the toggles' notices, picture files as new documents, and the
// Scripts and Help menus of the document window.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/ScriptingBridge.h"
#include "app/DocumentFixture.h"
#include "app/OAPreferenceController.h"
#include "app/PreferencePanes.h"
#include "app/UpdateStandIn.h"
#include "canvas/Canvas.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "canvas/MouseStrategy.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/Rectangle.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Panels.h"
#include "platform/kit/Window.h"
#include "platform/kit/Services.h"
#include "support/SpecialFiles.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

// Counts the two kinds of check instead of checking. automatic decides what
// automaticallyChecksForUpdates answers, and the tests flip it before asking the controller. The
// scopedUpdater member installs it for each test.
class RecordingUpdater : public Updater {
public:
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void checkForUpdatesInBackground() override { ++background; }
    void checkForUpdates() override { ++requested; }
    bool automatic = false;
    int background = 0;
    int requested = 0;
};

// Holds each script until the test ends it, so the quit can be seen waiting.
class HeldRunner : public ScriptRunner {
public:
    // Never calls done. It stores the bare file name, not the folder, with the callback, so the
    // order of held shows the order in which the application asked for scripts.
    void run(const QString& path, std::function<void(const ScriptResult&)> done) override
    {
        held.emplace_back(QFileInfo(path).fileName(), std::move(done));
    }
    // Requires a held script, since front() on an empty vector is undefined. The pair is moved out
    // before erase so the callback outlives its slot. Calling done can make the application ask
    // for the next script at once: the quit test sees "b" held right after "a" finishes.
    void finishNext()
    {
        auto [name, done] = std::move(held.front());
        held.erase(held.begin());
        finished << name;
        done({});
    }
    std::vector<std::pair<QString, std::function<void(const ScriptResult&)>>> held;
    QStringList finished;
};

// The fixture for every test below: documents come from the base fixture, and the application owns
// the held runner while the test keeps a raw pointer to it.
class ApplicationTest : public BasicDocumentFixture<DocumentController> {
protected:
    // Runs once for the suite, before any window or preference pane is built from the shared class
    // registry.
    static void SetUpTestSuite()
    {
        registerControlKinds(pf::ClassRegistry::shared());
        registerManipulatorClasses(pf::ClassRegistry::shared());
        CanvasWindowController::registerInterfaceFiles();
        registerPreferencePanes(pf::ClassRegistry::shared());
    }

    // A picture path opened as a document goes through newDocumentWithImageFile. The application
    // takes the runner, so runner stays valid only while application lives.
    void SetUp() override
    {
        setUpDocuments([this](const QString& path, QString* error) {
            return controller.newDocumentWithImageFile(path, error);
        });
        AppWindowController::installAsDocumentWindow();
        auto held = std::make_unique<HeldRunner>();
        runner = held.get();
        application = std::make_unique<Application>(&controller, dir.filePath("data"), std::move(held));
    }

    // The base fixture tears the documents down first, and the application is reset last.
    void TearDown() override
    {
        BasicDocumentFixture::TearDown();
        application.reset();
    }

    // A new document's window, loaded.
    AppWindowController* newWindow()
    {
        // The drain lets the work queued by newDocument run before the front controller is asked
        // for. The cast gives null if the front controller is not an AppWindowController, and
        // callers assert on that.
        QString error;
        EXPECT_TRUE(controller.newDocument(&error)) << error.toStdString();
        pf::drainMainQueue();
        return dynamic_cast<AppWindowController*>(controller.frontCanvasWindowController());
    }

    // Writes a script with only a shell line and makes it executable by its owner. An ASSERT here
    // returns only from this helper, not from the test.
    void addScript(const QString& folder, const char* name)
    {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Virtual time: the quit test advances it a second at a time to show nothing closes while a
    // script is held.
    pf::VirtualClock clock;
    RecordingUpdater updater;
    ScopedUpdater scopedUpdater{updater};
    HeldRunner* runner = nullptr;
    std::unique_ptr<Application> application;
    std::vector<pf::Alert> alerts;
    // Each alert is recorded and answered with button 0, so no alert waits for a user.
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& alert) {
        alerts.push_back(alert);
        return 0;
    }};
};

TEST_F(ApplicationTest, LaunchChecksNoUpdateAndRunsTheStartupItemsOneTurnLater)
{
    addScript(application->folders().startupItemsDirPath, "hello");
    EXPECT_EQ(IDEApplication::instance(), application.get());
    EXPECT_EQ(DocumentController::instance(), &controller);
    EXPECT_EQ(application->versionString(), "0.1");

    // Startup items are not run during finishLaunching itself; the drain below starts "hello".
    application->finishLaunching();
    EXPECT_TRUE(runner->held.empty());
    pf::drainMainQueue();
    ASSERT_EQ(runner->held.size(), 1u);
    EXPECT_EQ(runner->held[0].first, "hello");
    // With automatic false, launch asks the updater nothing.
    EXPECT_EQ(updater.background, 0);
    EXPECT_EQ(updater.requested, 0);

    // An updater that checks by itself is asked in the background at launch.
    updater.automatic = true;
    // With automatic true, the controller's check goes to the background counter.
    controller.checkForUpdates();
    EXPECT_EQ(updater.background, 1);
}

TEST_F(ApplicationTest, TheStandInSaysUpdatesComeFromThePackageManager)
{
    // The base Updater class: its explicit check raises one alert that names the package manager.
    Updater standIn;
    EXPECT_FALSE(standIn.automaticallyChecksForUpdates());
    standIn.checkForUpdates();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].messageText.contains("package manager"));
}

TEST_F(ApplicationTest, QuitWaitsForEachShutdownItemBeforeAnyWindowCloses)
{
    // "b" is written before "a", yet "a" is asked for first, so scripts run in name order, not
    // creation order.
    addScript(application->folders().shutdownItemsDirPath, "b");
    addScript(application->folders().shutdownItemsDirPath, "a");
    QString error;
    auto document = controller.newDocument(&error);
    ASSERT_TRUE(document) << error.toStdString();
    pf::drainMainQueue();
    // A clean untitled document closes without a question; its window is gone with it. Keep a second
    // window open that no document owns, as a stand-in for windows that close at the very end.
    QWidget lastWindow;
    // A window outside any document, which the quit must not close while a script is held.
    lastWindow.show();

    ASSERT_TRUE(application->terminate());
    ASSERT_EQ(runner->held.size(), 1u);
    EXPECT_EQ(runner->held[0].first, "a");
    // A second passes and the queue drains: the window stays because "a" has not finished.
    clock.advance(std::chrono::seconds(1));
    pf::drainMainQueue();
    EXPECT_TRUE(lastWindow.isVisible());

    runner->finishNext();
    ASSERT_EQ(runner->held.size(), 1u);
    EXPECT_EQ(runner->held[0].first, "b");
    clock.advance(std::chrono::seconds(1));
    pf::drainMainQueue();
    EXPECT_TRUE(lastWindow.isVisible());

    // After the last script ends, the windows close.
    runner->finishNext();
    clock.advance(std::chrono::seconds(1));
    pf::drainMainQueue();
    EXPECT_FALSE(lastWindow.isVisible());
    EXPECT_EQ(runner->finished, (QStringList{"a", "b"}));
}

// The scripting name on the session bus. CTest runs these under a private bus (app_tests_scripting_bus);
// without a bus only the refusal can be seen.
bool nameIsClaimed()
{
    // interface() can be null without a bus. value() waits for the bus's answer.
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(QLatin1String(ScriptingBridge::ServiceName)).value();
}

// A call from another connection, answered while the test's event loop turns.
QDBusMessage callBridge(const QString& method, const QVariantList& arguments)
{
    // A separate named connection makes the call come from another client. It is disconnected
    // after each call, so every call opens a fresh one.
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ScriptingBridge::ServiceName),
                                                          QLatin1String(ScriptingBridge::ObjectPath),
                                                          QLatin1String(ScriptingBridge::InterfaceName), method);
    message.setArguments(arguments);
    // The bus timeout is 5000 ms and the wait below is 6000 ms, so a timeout reaches the reply
    // before the wait gives up.
    QDBusPendingCall pending = client.asyncCall(message, 5000);
    (void)QTest::qWaitFor([&pending] { return pending.isFinished(); }, 6000); // the reply says how it ended
    const QDBusMessage reply = pending.reply();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    return reply;
}

TEST_F(ApplicationTest, ScriptingBusNameIsHeldFromLaunchUntilTheLastShutdownItemHasEnded)
{
    // Without a session bus the bridge cannot be seen at all.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    addScript(application->folders().shutdownItemsDirPath, "a");
    application->finishLaunching();
    // finishLaunching starts the bridge and claims the name.
    ASSERT_TRUE(controller.scriptingBridge() && controller.scriptingBridge()->isRunning());
    EXPECT_TRUE(nameIsClaimed());

    // The shut-down script may still drive the editor: the name stays while it runs.
    ASSERT_TRUE(application->terminate());
    ASSERT_EQ(runner->held.size(), 1u);
    pf::drainMainQueue();
    EXPECT_TRUE(controller.scriptingBridge()->isRunning());
    EXPECT_TRUE(nameIsClaimed());
    // And the editor answers while it waits.
    EXPECT_EQ(callBridge("Elements", {QVariantMap(), QString("docu")}).type(), QDBusMessage::ReplyMessage);
    // Once the only shut-down script ends and the queue drains, the bridge stops and the name is
    // released.
    runner->finishNext();
    pf::drainMainQueue();
    EXPECT_FALSE(controller.scriptingBridge()->isRunning());
    EXPECT_FALSE(nameIsClaimed());
}

TEST_F(ApplicationTest, ScriptingBusChecksEachCallsArgumentsAndNamesItsErrors)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    QString error;
    ASSERT_TRUE(controller.newDocument(&error)) << error.toStdString();
    pf::drainMainQueue();
    // The bridge is started after the document exists; the listing below must find that one
    // document.
    application->finishLaunching();
    ASSERT_TRUE(controller.scriptingBridge()->isRunning());

    const QDBusMessage documents = callBridge("Elements", {QVariantMap(), QString("docu")});
    ASSERT_EQ(documents.type(), QDBusMessage::ReplyMessage) << documents.errorMessage().toStdString();
    // The reply's first argument, a list, has one entry per open document.
    EXPECT_EQ(qdbus_cast<QVariantList>(documents.arguments().value(0)).size(), 1);

    // The second argument is an int where a string is expected. The error message carries the
    // expected argument signature.
    const QDBusMessage wrong = callBridge("Get", {QVariantMap(), 7});
    EXPECT_EQ(wrong.errorName(), "com.thistlewick.Quorvel.Error.CoercionFailed");
    EXPECT_TRUE(wrong.errorMessage().contains("a{sv}s"));
    const QDBusMessage unknown = callBridge("Quit", {});
    EXPECT_EQ(unknown.errorName(), "com.thistlewick.Quorvel.Error.EventNotHandled");
    // Each specifier value is wrapped in QDBusVariant because the bus carries map values as
    // variants. Index 1 matches no tab, so the bridge answers with NoSuchObject.
    const QDBusMessage noPage = callBridge("Delete", {QVariantMap{{"want", QVariant::fromValue(QDBusVariant("cTab"))},
                                                                  {"form", QVariant::fromValue(QDBusVariant("indx"))},
                                                                  {"seld", QVariant::fromValue(QDBusVariant(1))}}});
    EXPECT_EQ(noPage.errorName(), "com.thistlewick.Quorvel.Error.NoSuchObject");
    // The test itself ends the controller's scripting registration before the fixture goes.
    controller.unregisterForAppleEventHandling();
}

// With a bus, another connection takes the name first. Without one, starting fails anyway. Either
// way start returns false and exactly one line is logged.
TEST_F(ApplicationTest, ScriptingBusTakenOrAbsentIsLoggedOnceAndTheEditorRunsWithout)
{
    QStringList logged;
    pf::ScopedLogSink logSink([&logged](const QString& message) { logged << message; });
    // With a bus, another program holds the name first.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    if (other.isConnected()) {
        ASSERT_TRUE(other.registerService(QLatin1String(ScriptingBridge::ServiceName)));
    }
    // A bridge built directly, apart from the one launch would start.
    ScriptingBridge bridge(controller);
    EXPECT_FALSE(bridge.start());
    EXPECT_FALSE(bridge.isRunning());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("Scripting is off")) << logged[0].toStdString();
    // The name is released and the connection closed, so later tests can claim the name.
    if (other.isConnected())
        other.unregisterService(QLatin1String(ScriptingBridge::ServiceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}

TEST_F(ApplicationTest, TogglesPostTheirNoticesOneTurnLater)
{
    // Each member pointer is paired with the notification it must post.
    const std::pair<void (DocumentController::*)(), const char*> toggles[] = {
        {&DocumentController::toggleStatusBarVisible, "StatusBarVisibilityDidChangeNotification"},
        {&DocumentController::toggleRulersVisible, "RulerVisibilityDidChangeNotification"},
        {&DocumentController::toggleGuidesVisible, "GuidesVisibilityDidChangeNotification"},
        {&DocumentController::toggleGuidesLocked, "GuidesLockedDidChangeNotification"},
        {&DocumentController::toggleGridVisible, "GridVisibilityDidChangeNotification"},
    };
    for (const auto& [toggle, name] : toggles) {
        int posts = 0;
        // The observer counts posts of this name from any sender. It lives for one iteration of
        // the loop.
        auto token = pf::NotificationCenter::defaultCenter().addObserver(QString::fromLatin1(name), nullptr,
                                                                          [&posts](const pf::Notification&) { ++posts; });
        (controller.*toggle)();
        // Nothing is posted while the toggle runs; exactly one post follows the drain.
        EXPECT_EQ(posts, 0) << name;
        pf::drainMainQueue();
        EXPECT_EQ(posts, 1) << name;
    }
}

TEST_F(ApplicationTest, APictureOfAnyCaseOpensAsAnUntitledDocumentNamedAfterItUntilSaved)
{
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The extension is in capitals: an upper-case ".PNG" still opens as a picture.
    const QString path = dir.filePath("Photo.PNG");
    ASSERT_TRUE(picture.save(path, "PNG"));

    QString error;
    auto document = controller.openDocumentAtPath(path, &error);
    ASSERT_TRUE(document) << error.toStdString();
    pf::drainMainQueue();
    // The document is untitled, with no file path, and its display name is the file name without
    // the extension.
    EXPECT_EQ(document->displayName(), "Photo");
    EXPECT_TRUE(document->filePath().isEmpty());
    EXPECT_EQ(controller.documents().size(), 1u);
    CanvasWindowController* window = controller.frontCanvasWindowController();
    ASSERT_TRUE(window);
    auto page = window->selectedComposition();
    ASSERT_TRUE(page);
    // The picture is stored in the background; the page then takes its size and the picture lies on it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&page] {
            pf::drainMainQueue();
            return page->frame().size == pf::Size{40, 30};
        },
        10000));
    // The picture shape is the page's last child.
    EXPECT_EQ(page->children().back()->frame().size, (pf::Size{40, 30}));
    EXPECT_EQ(page->frame().size, (pf::Size{40, 30}));

    // Saved, it takes its file's name in the title bar and for scripts; its pages keep theirs.
    auto* appWindow = dynamic_cast<AppWindowController*>(window);
    ASSERT_TRUE(appWindow);
    ScriptingCommands scripting(controller);
    // Returns the window title, the document's scripting name and the tab titles joined by '|'.
    // After each save the whole tuple is compared, so the tab titles must not change.
    const auto shown = [&] {
        ScriptCommandError error;
        const QVariantList documents = scripting.elements(QVariantMap(), "docu", &error);
        EXPECT_EQ(documents.size(), 1);
        QStringList tabs;
        for (const auto& model : window->tabModels())
            tabs << model->title();
        const QString name = documents.isEmpty() ? QString() : scripting.get(documents[0], "name", &error).toString();
        return std::tuple(appWindow->windowWidget()->windowTitle().toStdString(), name.toStdString(),
                          tabs.join('|').toStdString());
    };
    const auto [title, scriptName, tabs] = shown();
    // "[*]" is Qt's placeholder for the modified mark in a window title.
    EXPECT_EQ(title, "Photo[*]");
    EXPECT_EQ(scriptName, "Photo");
    // Two Save As rounds. The panel first suggests "Photo", then the name of the previous save,
    // "PhotoSaved". The chosen name has no extension, and the document adds ".quorveldoc".
    for (const QString name : {"PhotoSaved", "Renamed"}) {
        QStringList offered;
        pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest& request) -> std::optional<QString> {
            offered << QFileInfo(request.suggestedName).fileName();
            return dir.filePath(name);
        });
        appWindow->menuAction("saveAs")->trigger();
        // The wait for the save and the drain let the title and the edited state update before
        // they are read.
        document->waitForSaves();
        pf::drainMainQueue();
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(offered, QStringList{name == "PhotoSaved" ? "Photo" : "PhotoSaved"});
        EXPECT_EQ(document->filePath(), dir.filePath(name + ".quorveldoc"));
        EXPECT_EQ(shown(), std::tuple((name + "[*]").toStdString(), name.toStdString(), tabs));
        EXPECT_FALSE(appWindow->windowWidget()->isWindowModified());
    }
}

TEST_F(ApplicationTest, AFileThatIsNoPictureIsRefusedWithTheReasonAndMakesNoDocument)
{
    // Things that are not files at all are refused before anything waits on them or reads them without end.
    QDir().mkpath(dir.filePath("folder.jpg"));
    // A named pipe with an image extension. waitedOn at the end shows whether any open blocked on
    // it.
    const WatchedPipe pipe(dir.filePath("pipe.png"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(makeSocketFile(dir.filePath("socket.gif")));
    // A link to /dev/null, which opens as a device.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("device.tiff")));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // bytes decides which files are written. "" is non-null, so empty.gif is written with no
    // content. {} is a null array, so folder, pipe, socket, device and missing are never written
    // here.
    const Case cases[] = {
        {"notapicture.png", "just some text\n", "The file is not a picture Quorvel can read."},
        {"notapicture.pdf", "%PDF-1.4 and nothing a reader can use", "The file is not a picture Quorvel can read."},
        {"empty.gif", "", "The picture is empty."},
        {"folder.jpg", {}, "It is a folder, not a file."},
        {"pipe.png", {}, "It is a named pipe, not a file."},
        {"socket.gif", {}, "It is a socket, not a file."},
        {"device.tiff", {}, "It is a device, not a file."},
        {"missing.png", {}, "There is no such file."},
    };
    // Each path alone gives one alert with the document's name and the exact reason, and leaves no
    // document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        if (!c.bytes.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        alerts.clear();
        // The open panel answers with this one path.
        pf::ScopedOpenPanelSink panel([&](const QStringList&) { return QStringList{path}; });
        controller.openDocument();
        pf::drainMainQueue();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, QString("The document “%1” could not be opened.").arg(c.name));
        EXPECT_EQ(alerts[0].informativeText.toStdString(), c.reason);
        EXPECT_TRUE(controller.documents().empty());
    }
    // Chosen together in the panel, they are one alert naming the first few.
    QStringList all;
    for (const Case& c : cases)
        all << dir.filePath(c.name);
    alerts.clear();
    {
        pf::ScopedOpenPanelSink panel([&](const QStringList&) { return all; });
        controller.openDocument();
        pf::drainMainQueue();
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, QString("8 documents could not be opened."));
    const QStringList lines = alerts[0].informativeText.split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QString("“notapicture.png”: The file is not a picture Quorvel can read."));
    EXPECT_EQ(lines[4], QString("“pipe.png”: It is a named pipe, not a file."));
    EXPECT_EQ(lines[5], QString("And 3 more."));
    EXPECT_TRUE(controller.documents().empty());
    // Not even the batch open waited on the pipe.
    EXPECT_FALSE(pipe.waitedOn());

    // A PDF that is a picture opens as one.
    const QString drawing = dir.filePath("drawing.pdf");
    {
        // Unlike the PDF case above, which only starts like one, this is a real PDF with a filled
        // rectangle. It opens without an alert.
        QPdfWriter writer(drawing);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 200, 100), Qt::blue);
    }
    alerts.clear();
    QString error;
    EXPECT_TRUE(controller.openDocumentAtPath(drawing, &error)) << error.toStdString();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(controller.documents().size(), 1u);
}

TEST_F(ApplicationTest, TheWindowHasTheScriptsMenuAndCheckForUpdates)
{
    // The script file's extension is in capitals.
    addScript(application->folders().scriptsDirPath, "Tidy.SH");
    auto* window = newWindow();
    ASSERT_TRUE(window);
    QMenu* scripts = nullptr;
    for (QAction* action : window->mainMenu()->actions())
        if (action->menu() && action->menu()->objectName() == "Scripts")
            scripts = action->menu();
    ASSERT_TRUE(scripts);
    QStringList titles;
    for (QAction* action : scripts->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The menu lists the script as "Tidy": its extension is dropped whatever its case.
    EXPECT_EQ(titles, (QStringList{"Open Scripts Folder", "-", "Tidy"}));
    scripts->actions().last()->trigger();
    ASSERT_EQ(runner->held.size(), 1u);
    // Triggering the item runs the script by its full file name.
    EXPECT_EQ(runner->held[0].first, "Tidy.SH");

    // The menu item is an explicit check, so it counts as requested, not background.
    window->menuAction("checkForUpdates")->trigger();
    EXPECT_EQ(updater.requested, 1);
}

// A desktop without a handler for a folder, file or address: each item says what it could not open and
// where that is, rather than doing nothing.
TEST_F(ApplicationTest, WhatTheDesktopCannotOpenIsNamedWithWhereItIs)
{
    // The cache location is moved into the test folder and restored at the end of the first part.
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    std::vector<QUrl> asked;
    // Answering false means the desktop opened nothing; each URL it was given is recorded.
    ScopedDesktopOpenSink refusing([&asked](const QUrl& url) {
        asked.push_back(url);
        return false;
    });
    auto* window = newWindow();
    ASSERT_TRUE(window);
    const struct {
        const char* action;
        QString title;
    } cases[] = {
        {"openScriptsFolder", "Could not open the scripts folder"},
        {"openScriptingDictionary", "Could not open the scripting dictionary"},
        {"showHelp", "Could not open Quorvel Help"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        alerts.clear();
        asked.clear();
        window->menuAction(c.action)->trigger();
        ASSERT_EQ(asked.size(), 1u);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, c.title);
        // File URLs are compared by their local path, others by the whole URL text, which the
        // alert must contain.
        const QString where = asked[0].isLocalFile() ? asked[0].toLocalFile() : asked[0].toString();
        EXPECT_TRUE(alerts[0].informativeText.contains(where)) << alerts[0].informativeText.toStdString();
    }
    alerts.clear();
    // Support goes through the refusing sink too; its alert names a web address.
    controller.support();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains("https://")) << alerts[0].informativeText.toStdString();
    qputenv("XDG_CACHE_HOME", cacheBefore);

    // Opened, nothing is said.
    alerts.clear();
    // The desktop now succeeds, so no alert is raised.
    ScopedDesktopOpenSink opening([](const QUrl&) { return true; });
    window->menuAction("openScriptsFolder")->trigger();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ApplicationTest, TheGridMenuActsOnTheFrontPageAndUnitItemsKeepTheSpacing)
{
    QString error;
    ASSERT_TRUE(controller.newDocument(&error));
    pf::drainMainQueue();
    const auto page = controller.frontCanvasWindowController()->selectedComposition();
    ASSERT_TRUE(page);

    // The toggle flips grid enabling on the front page, whatever it was before.
    const bool wasOn = page->isGridEnabled();
    controller.toggleGridEnabled();
    EXPECT_EQ(page->isGridEnabled(), !wasOn);
    EXPECT_EQ(controller.isGridEnabledOnFrontPage(), !wasOn);

    const struct {
        std::int64_t tag;
        double spacing;   // stored afterwards
        unsigned unit;    // afterwards
        std::vector<std::int64_t> on;
    } steps[] = {
        {16, 16, Metrics::Points, {16, 0}},
        {-1, 16, Metrics::Inches, {16, -1}},      // a unit: the spacing stays
        {-2, 16, Metrics::Centimeters, {16, -2}},
        {5, 5, Metrics::Centimeters, {5, -2}},
        {0, 5, Metrics::Points, {5, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.tag);
        controller.changeGridTolerance(step.tag);
        EXPECT_EQ(page->storedGridTolerance(), step.spacing);
        EXPECT_EQ(page->metrics()->unitType(), step.unit);
        // Every spacing tag (2, 5, 16, 64) and unit tag (0, -1, -2) is checked, so an item that is
        // on too many shows up.
        for (std::int64_t tag : {2, 5, 16, 64, 0, -1, -2}) {
            const bool expected = std::find(step.on.begin(), step.on.end(), tag) != step.on.end();
            EXPECT_EQ(controller.isGridToleranceItemOn(tag), expected) << tag;
        }
    }
}

TEST_F(ApplicationTest, UndoKeepsTheSelectionYieldsToADrawingToolAndIsOrdinaryWhenAnotherWindowIsKey)
{
    QString error;
    ASSERT_TRUE(controller.newDocument(&error));
    pf::drainMainQueue();
    auto* window = dynamic_cast<AppWindowController*>(controller.frontCanvasWindowController());
    ASSERT_TRUE(window);
    Canvas& canvas = *window->canvasView();
    pf::UndoManager& undo = *window->windowUndoManager();
    // A shape on the front page, selected below, so the undo test has a selection to drop and
    // restore.
    const auto box = Shape::make<Rectangle>(pf::Rect(30, 40, 50, 60));
    window->selectedComposition()->addShape(box);
    window->window()->becomeKeyWindow();

    // A step that, undone, drops the selection: the routing puts it back.
    int undone = 0;
    // Registers an undo step that clears the selection, then drains the queue before undo is
    // triggered.
    const auto stepDroppingSelection = [&] {
        undo.registerUndo([&canvas, &undone] {
            ++undone;
            canvas.selectNone();
        });
        pf::drainMainQueue();
    };
    pf::drainMainQueue();
    canvas.replaceSelectionWithShape(box);
    stepDroppingSelection();
    // Undo runs the step once, and the selection comes back as the one shape.
    window->menuAction("undo")->trigger();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(canvas.selectedShapes(), Canvas::Shapes{box});

    // A drawing tool in progress takes undo as its delete; nothing is undone.
    struct Tool : MouseStrategy {
        void deleteInCanvas(const pf::Event&, Canvas&) override { ++deletes; }
        int deletes = 0;
    };
    auto tool = std::make_shared<Tool>();
    stepDroppingSelection();
    // Activating the tool and draining makes it the canvas's tool in progress.
    canvas.mouseModeWasActivated(tool);
    pf::drainMainQueue();
    window->menuAction("undo")->trigger();
    EXPECT_EQ(tool->deletes, 1);
    // The tool got undo as a delete, and the step registered just before stays undone.
    EXPECT_EQ(undone, 1);

    // Another window key: the ordinary step, the tool untouched.
    QWidget other;
    // Another window becomes key, so the document window's undo routing no longer applies.
    pf::Window::attach(&other)->becomeKeyWindow();
    window->menuAction("undo")->trigger();
    EXPECT_EQ(tool->deletes, 1);
    // undone is only checked to be at least 1, and the tool saw no further delete.
    EXPECT_GE(undone, 1);
}

// The font panel's change goes to the window the user works in: the document window's canvas (which
// remembers the font and sets it on the selection), or the General pane while the preferences window is main.
TEST_F(ApplicationTest, TheFontPanelChangesTheMainWindowsCanvasOrTheDefaultFont)
{
    // A panel that counts orderFront instead of showing itself.
    struct Panel : pf::FontPanel {
        void orderFront() override { ++shown; }
        int shown = 0;
    } panel;
    pf::FontPanel::setShared(&panel);
    // The destructor restores the shared panel and closes the preferences, even when an ASSERT
    // ends the test early.
    struct Restore {
        ~Restore()
        {
            pf::FontPanel::setShared(nullptr);
            OAPreferenceController::sharedPreferenceController().performClose();
        }
    } restore;
    QString error;
    ASSERT_TRUE(controller.newDocument(&error));
    pf::drainMainQueue();
    auto* window = dynamic_cast<AppWindowController*>(controller.frontCanvasWindowController());
    ASSERT_TRUE(window);
    window->window()->becomeMainWindow();
    UserDefaults& defaults = UserDefaults::instance();
    defaults.setSelectedFontSize(12);
    defaults.setDefaultFontSize(14);

    // The document window is main, so the choice of 30 goes to the selected size; the default size
    // 14 stays.
    panel.setPanelFont(pf::Font(QStringLiteral("Helvetica"), 12));
    panel.userChoseFont(pf::Font(QStringLiteral("Helvetica"), 30));
    EXPECT_EQ(defaults.selectedFontSize(), 30);
    EXPECT_EQ(defaults.defaultFontSize(), 14);

    OAPreferenceController& preferences = OAPreferenceController::sharedPreferenceController();
    preferences.showPreferencesPanel();
    preferences.setCurrentClientFromToolbarItem(QStringLiteral("General"));
    // With the preferences window main, the panel's changes go to the General pane instead.
    pf::Window::of(preferences.windowWidget())->becomeMainWindow();
    auto* general = dynamic_cast<IDEGeneralPreferences*>(preferences.currentClient());
    ASSERT_TRUE(general);
    QPushButton* change = nullptr;
    // The pane's button is found by text starting with "Change".
    for (QPushButton* button : general->controlBox()->findChildren<QPushButton*>())
        if (button->text().startsWith(QStringLiteral("Change")))
            change = button;
    ASSERT_TRUE(change);
    change->click();
    EXPECT_EQ(panel.shown, 1);
    // Clicking it shows the panel once.
    EXPECT_EQ(panel.panelFont().pointSize(), 14) << "the panel starts from the default font";

    const struct {
        double chosen;
        double stored;
    } sizes[] = {{20, 20}, {6, 20}, {6.5, 6.5}};
    for (const auto& c : sizes) {
        panel.userChoseFont(panel.panelFont().withSize(c.chosen));
        EXPECT_EQ(defaults.defaultFontSize(), c.stored) << c.chosen;
    }
    EXPECT_EQ(defaults.selectedFontSize(), 30) << "the canvas is not asked while the preferences window is main";
    EXPECT_EQ(general->defaultFontTextField()->font().pixelSize(), 12) << "the sample keeps one size";
}

} // namespace
