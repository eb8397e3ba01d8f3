// A second launch hands its files to the editor that owns the session's bus name. The owner is this
// process on its session connection; the second launch is a connection of its own, as another process
// would be. CTest runs these under a private bus (app_tests_scripting_bus); without a bus only the
// refusal can be seen.
#include "app/AppDelegate.h"
#include "app/DocumentFixture.h"
#include "app/LaunchHandOver.h"
#include "app/ScriptingBridge.h"
#include "platform/docs/Application.h"
#include "platform/kit/Services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LaunchHandOverBusTest : public BasicDocumentWindowFixture<DocumentController> {
protected:
    void SetUp() override
    {
        BasicDocumentWindowFixture::SetUp();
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

    // An owner refuses, opening nothing, what is not a local file and calls of the wrong shape; and every
    // hand-over while it quits, for what it opened would close at once.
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

} // namespace
