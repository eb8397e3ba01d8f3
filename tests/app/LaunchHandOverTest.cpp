// A second launch hands its files to the editor that owns the session's bus name. The owner is this
// process on its session connection; the second launch is a connection of its own, as another process
// would be. CTest runs these under a private bus (app_tests_scripting_bus); without a bus only the
// refusal can be seen.
#include "app/AppDelegate.h"
#include "app/DocumentFixture.h"
#include "app/LaunchHandOver.h"
#include "app/ScriptingBridge.h"
#include "model/Composition.h"
#include "platform/docs/Application.h"
#include "platform/kit/Services.h"
#include "support/SpecialFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

class LaunchHandOverBusTest : public BasicDocumentWindowFixture<DocumentController> {
protected:
    void SetUp() override
    {
        // Pictures open as in the editor, each as a new document.
        setUpDocuments([this](const QString& path, QString* error) { return controller.newDocumentWithImageFile(path, error); });
        AppWindowController::installAsDocumentWindow();
        second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second launch"));
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("second launch"));
        BasicDocumentWindowFixture::TearDown();
    }

    static bool haveBus() { return QDBusConnection::sessionBus().isConnected(); }

    // A call on the second connection, answered while the test's event loop turns.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ScriptingBridge::ServiceName),
                                                              QLatin1String(ScriptingBridge::ObjectPath), interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = second.asyncCall(message, 5000);
        (void)QTest::qWaitFor([&pending] { return pending.isFinished(); }, 6000); // the reply says how it ended
        return pending.reply();
    }

    QStringList alertTexts() const
    {
        QStringList texts;
        for (const pf::Alert& alert : alerts)
            texts << alert.messageText;
        return texts;
    }

    QDBusConnection second{QString()};
    std::vector<pf::Alert> alerts;
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& alert) {
        alerts.push_back(alert);
        return 0;
    }};
};

TEST_F(LaunchHandOverBusTest, HandOverBusOpensTheFilesInTheOwnerAndTheSecondLaunchSucceeds)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    LaunchService owner(QDBusConnection::sessionBus());
    ASSERT_TRUE(owner.claim());
    owner.setOpener([this](const QStringList& paths) { openHandedOverFiles(controller, paths); });
    const QString package = copyFixturePackage();

    // The second launch finds the name taken and hands its file over.
    LaunchService secondService(second);
    EXPECT_FALSE(secondService.claim());
    QString error;
    ASSERT_TRUE(handOverLaunch(second, {package}, 5s, &error)) << error.toStdString();
    pf::drainMainQueue();
    ASSERT_EQ(controller.documents().size(), 1u);
    const auto opened = controller.documents().front();
    EXPECT_EQ(opened->filePath(), package);

    // No file: a new untitled document. The open file again: its window to the front, not a second copy.
    ASSERT_TRUE(handOverLaunch(second, {}, 5s, &error)) << error.toStdString();
    pf::drainMainQueue();
    ASSERT_EQ(controller.documents().size(), 2u);
    EXPECT_TRUE(controller.frontDocument()->isUntitled());
    ASSERT_TRUE(handOverLaunch(second, {package}, 5s, &error)) << error.toStdString();
    pf::drainMainQueue();
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_EQ(controller.frontDocument(), opened);

    // A file the owner cannot open: the second launch has handed it over all the same, and the owner says
    // why in its alert, as a launch would.
    ASSERT_TRUE(handOverLaunch(second, {dir.filePath("Missing.quorveldoc")}, 5s, &error)) << error.toStdString();
    pf::drainMainQueue();
    EXPECT_EQ(alertTexts(), QStringList{"The document “Missing.quorveldoc” could not be opened."});
    EXPECT_EQ(controller.documents().size(), 2u);

    // Scripting's later claim of the name finds it held already, and both interfaces answer on the one
    // object until scripting stops with the name at quit.
    controller.registerForAppleEventHandling();
    ASSERT_TRUE(controller.scriptingBridge()->isRunning());
    const QDBusMessage documents = call(QLatin1String(ScriptingBridge::InterfaceName), "Elements", {QVariantMap(), QString("docu")});
    ASSERT_EQ(documents.type(), QDBusMessage::ReplyMessage) << documents.errorMessage().toStdString();
    EXPECT_EQ(qdbus_cast<QVariantList>(documents.arguments().value(0)).size(), 2);
    const QDBusMessage described = call("org.freedesktop.DBus.Introspectable", "Introspect", {});
    const QString description = described.arguments().value(0).toString();
    EXPECT_TRUE(description.contains("\"org.freedesktop.Application\"")) << description.toStdString();
    EXPECT_TRUE(description.contains(QLatin1String(ScriptingBridge::InterfaceName))) << description.toStdString();
    EXPECT_TRUE(handOverLaunch(second, {package}, 5s, &error)) << error.toStdString();
    controller.unregisterForAppleEventHandling();
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(ScriptingBridge::ServiceName)).value());
}

TEST_F(LaunchHandOverBusTest, HandOverBusFailsWithoutAnOwnerAndTheOwnerRefusesWhatItCannotTake)
{
    QString error;
    // No bus at all.
    EXPECT_FALSE(handOverLaunch(QDBusConnection(QStringLiteral("no such connection")), {"/tmp/A.quorveldoc"}, 5s, &error));
    EXPECT_TRUE(error.contains("no session bus")) << error.toStdString();
    if (!haveBus())
        GTEST_SKIP() << "no session bus";

    // A bus, but no editor on it: the second launch runs on its own.
    error.clear();
    EXPECT_FALSE(handOverLaunch(second, {"/tmp/A.quorveldoc"}, 5s, &error));
    EXPECT_FALSE(error.isEmpty());

    // An owner refuses, opening nothing, what is not a local file (another host's included) and calls of
    // the wrong shape; and every hand-over while it quits, for what it opened would close at once.
    LaunchService owner(QDBusConnection::sessionBus());
    ASSERT_TRUE(owner.claim());
    int opens = 0;
    owner.setOpener([&opens](const QStringList&) { ++opens; });
    const QString iface = QLatin1String(LaunchService::InterfaceName);
    const struct {
        const char* method;
        QVariantList arguments;
        const char* error;
    } refused[] = {
        {"Open", {QStringList{"https://example.org/A.quorveldoc"}, QVariantMap()}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open", {QStringList{"file://elsewhere/tmp/A.quorveldoc"}, QVariantMap()}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open", {QStringList{}, QVariantMap()}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open", {QString("file:///tmp/A.quorveldoc")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Activate", {}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"ActivateAction", {QString("quit"), QVariantList(), QVariantMap()}, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const auto& c : refused) {
        const QDBusMessage reply = call(iface, c.method, c.arguments);
        EXPECT_EQ(reply.errorName(), c.error) << c.method << " " << reply.errorMessage().toStdString();
    }
    pf::Application application(&controller);
    ASSERT_TRUE(application.terminate());
    EXPECT_EQ(call(iface, "Activate", {QVariantMap()}).errorName(), "com.thistlewick.Quorvel.Error.Quitting");
    pf::drainMainQueue();
    EXPECT_EQ(opens, 0);
}

// A hand-over names anything its caller likes. Each list below is refused where it names no document, in
// one alert at the most, without the editor ever waiting on a pipe; what can be opened opens all the same.
TEST_F(LaunchHandOverBusTest, HandOverBusRefusesWhatIsNoDocumentInOneAlertAndOpensTheRest)
{
    if (!haveBus())
        GTEST_SKIP() << "no session bus";
    LaunchService owner(QDBusConnection::sessionBus());
    ASSERT_TRUE(owner.claim());
    owner.setOpener([this](const QStringList& paths) { openHandedOverFiles(controller, paths); });
    // One document open already, so that a list that opens nothing adds no untitled one.
    QString error;
    ASSERT_TRUE(controller.openDocumentAtPath(copyFixturePackage(), &error)) << error.toStdString();

    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(dir.filePath("Good.png"), "PNG"));
    const WatchedPipe pipe(dir.filePath("Pipe.png"));
    const WatchedPipe packagePipe(dir.filePath("Pipe.quorveldoc"));
    ASSERT_TRUE(pipe.made() && packagePipe.made());
    ASSERT_TRUE(makeSocketFile(dir.filePath("Socket.png")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Folder.png")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("NoPackage.quorveldoc/Resources")));
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("Device.png")));
    // Taken from the editor's own folder, the relative names would find Good.png.
    struct Folder {
        QString previous = QDir::currentPath();
        ~Folder() { QDir::setCurrent(previous); }
    } folder;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    const auto file = [this](const QString& name) { return QUrl::fromLocalFile(dir.filePath(name)).toString(); };
    const auto onThisHost = [](const QString& path) {
        QUrl url = QUrl::fromLocalFile(path);
        url.setHost("localhost");
        return url.toString();
    };
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << file(QStringLiteral("Missing%1.png").arg(i));
    const QString missing = "There is no such file.";
    const QString relative = "Its path is relative, and Quorvel cannot know the folder it is relative to.";
    const QString aPipe = "It is a named pipe, not a file.";
    const QString aSocket = "It is a socket, not a file.";
    const QString aFolder = "It is a folder, not a file.";
    struct Case {
        const char* what;
        QStringList uris;
        QStringList opened; // the names of the documents the hand-over adds
        QString title;      // of the one alert; none when empty
        QStringList lines;  // the alert's text
    };
    const Case cases[] = {
        {"a hundred missing files", hundred, {}, "100 documents could not be opened.",
         {"“Missing0.png”: " + missing, "“Missing1.png”: " + missing, "“Missing2.png”: " + missing,
          "“Missing3.png”: " + missing, "“Missing4.png”: " + missing, "And 95 more."}},
        {"relative URIs", {"file:Good.png", "file:Folder.png/../Good.png"}, {}, "2 documents could not be opened.",
         {"“Good.png”: " + relative, "“Good.png”: " + relative}},
        {"one pipe", {file("Pipe.png")}, {}, "The document “Pipe.png” could not be opened.", {aPipe}},
        {"pipes and a socket, as pictures and as a package",
         {file("Pipe.png"), file("Pipe.quorveldoc"), file("Socket.png")}, {}, "3 documents could not be opened.",
         {"“Pipe.png”: " + aPipe, "“Pipe.quorveldoc”: " + aPipe, "“Socket.png”: " + aSocket}},
        {"folders that are no documents", {file("Folder.png"), file("NoPackage.quorveldoc")}, {},
         "2 documents could not be opened.",
         {"“Folder.png”: " + aFolder, "“NoPackage.quorveldoc”: The document has no \"composition_data.plist\"."}},
        {"a mix with one good file",
         {file("Missing0.png"), "file:Good.png", file("Pipe.png"), file("Good.png"), file("Socket.png"),
          file("Folder.png"), file("Device.png")},
         {"Good"}, "6 documents could not be opened.",
         {"“Missing0.png”: " + missing, "“Good.png”: " + relative, "“Pipe.png”: " + aPipe, "“Socket.png”: " + aSocket,
          "“Folder.png”: " + aFolder, "And 1 more."}},
        {"the good file alone, named on this host", {onThisHost(dir.filePath("Good.png"))}, {"Good"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        const auto before = controller.documents();
        const QDBusMessage reply = call(QLatin1String(LaunchService::InterfaceName), "Open", {c.uris, QVariantMap()});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        pf::drainMainQueue();
        QStringList opened;
        for (const auto& document : std::vector(controller.documents())) {
            if (std::find(before.begin(), before.end(), document) != before.end())
                continue;
            opened << document->displayName();
            // Read in the background, the picture then gives the page its size.
            auto* window = dynamic_cast<CanvasWindowController*>(
                static_cast<Document*>(document.get())->canvasWindowController().get());
            ASSERT_TRUE(window && window->selectedComposition());
            const auto page = window->selectedComposition();
            EXPECT_TRUE(QTest::qWaitFor(
                [&page] {
                    pf::drainMainQueue();
                    return page->frame().size == pf::Size{20, 10};
                },
                10000));
            document->close();
        }
        EXPECT_EQ(opened, c.opened);
        if (c.title.isEmpty()) {
            EXPECT_TRUE(alerts.empty()) << alertTexts().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << alertTexts().join('\n').toStdString();
        EXPECT_EQ(alerts[0].messageText, c.title);
        EXPECT_EQ(alerts[0].informativeText.split('\n'), c.lines);
    }
    EXPECT_FALSE(pipe.waitedOn());
    EXPECT_FALSE(packagePipe.waitedOn());
}

} // namespace
