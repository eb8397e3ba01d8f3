/*
 * Serves and makes the session-bus call through which a second launch hands its files to the
 * editor already running. The Object answers introspection and the Activate and Open calls on the
 * editor's object path. It checks each call's signature and that every URI names a file of this
 * machine, replies at once, and queues the opener on the main thread. claim adds the object before
 * asking for the name and removes it again when the name is taken. handOverLaunch builds the
 * matching call on the caller's side, and the open functions gather every failure for one report.
 */
#include "app/LaunchHandOver.h"

#include "app/EditorBusObject.h"
#include "app/ScriptingBridge.h"
#include "platform/docs/Application.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/Services.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every text this file shows or logs goes through this one translation context.
QString tr(const char* text) { return QCoreApplication::translate("quorvel", text); }

constexpr char invalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

using OpenFailure = pf::DocumentController::OpenFailure;

// Each failure on standard error, and all of them in one alert.
void reportOpenErrors(const std::vector<OpenFailure>& failures)
{
    // Each failure is printed before the alert, so the log holds them even when the alert names
    // only a few.
    for (const auto& [path, error] : failures)
        std::fprintf(stderr, "quorvel: %s: %s\n", qPrintable(path), qPrintable(error));
    // An empty list shows no alert, so a launch where everything opened stays silent.
    if (!failures.empty())
        pf::runAlert(pf::DocumentController::openFailuresAlert(failures));
}

// The new document has no path yet, so its failure is listed under the translated "Untitled".
void openNewDocument(pf::DocumentController& documents, std::vector<OpenFailure>& failures)
{
    QString error;
    if (!documents.newDocument(&error))
        failures.push_back({tr("Untitled"), error});
}

} // namespace

// ---- the owner's side ----

class LaunchService::Object : public QDBusVirtualObject {
public:
    QString introspect(const QString& path) const override
    {
        // Only the editor's object path is described; any other path gets an empty description.
        if (path != QLatin1String(editorBusObject::ObjectPath))
            return {};
        return QStringLiteral("<interface name=\"%1\">"
                              "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
                              "<method name=\"Open\"><arg type=\"as\" name=\"uris\" direction=\"in\"/>"
                              "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
                              "</interface>")
            .arg(QLatin1String(InterfaceName));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves calls on other interfaces or paths to whatever else handles them.
        if (message.interface() != QLatin1String(InterfaceName) || message.path() != QLatin1String(editorBusObject::ObjectPath))
            return false;
        const QString member = message.member();
        const bool open = member == QLatin1String("Open");
        if (!open && member != QLatin1String("Activate")) {
            // An unknown member still counts as handled (true), because an error reply has been
            // sent for it.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                     tr("There is no call %1.").arg(member)));
            return true;
        }
        // The bus checks no virtual object's arguments.
        const QString expected = open ? QStringLiteral("asa{sv}") : QStringLiteral("a{sv}");
        // For example, an Open carrying only the URI array has signature "as" and is answered
        // "Open takes (asa{sv})."
        if (message.signature() != expected) {
            connection.send(message.createErrorReply(QLatin1String(invalidArgs), tr("%1 takes (%2).").arg(member, expected)));
            return true;
        }
        QStringList paths;
        if (open) {
            // Anything but local files is refused whole, before anything opens.
            for (const QString& uri : message.arguments().constFirst().toStringList()) {
                const QUrl url(uri);
                // "file://localhost/…" is a file of this machine too; another host's is not.
                const bool thisHost = url.host().isEmpty() || url.host() == QLatin1String("localhost");
                const QString local = url.host().isEmpty() ? url.toLocalFile() : url.path();
                // Refusing inside the loop drops the URIs already accepted too, so one bad URI
                // means nothing of the call opens.
                if (!url.isLocalFile() || !thisHost || local.isEmpty()) {
                    connection.send(message.createErrorReply(QLatin1String(invalidArgs), tr("\"%1\" is not a local file.").arg(uri)));
                    return true;
                }
                // As named: a relative path would be taken from this editor's folder, not the caller's, and
                // is refused with whatever else cannot be opened.
                paths << local;
            }
            // An Open with an empty array is refused; only Activate asks for a new document.
            if (paths.isEmpty()) {
                connection.send(message.createErrorReply(QLatin1String(invalidArgs), tr("Open names no file.")));
                return true;
            }
        }
        // A quitting editor would close what it opened now: the caller had better run on its own.
        if (const pf::Application* application = pf::Application::instance(); application && application->isTerminating()) {
            connection.send(message.createErrorReply(QStringLiteral("com.thistlewick.Quorvel.Error.Quitting"),
                                                     tr("Quorvel is quitting.")));
            return true;
        }
        // The success reply says only that the request was accepted; any failure to open shows in
        // this editor's alert, not in the reply.
        connection.send(message.createReply());
        // Opening may ask questions and read large packages: the caller does not wait for it.
        pf::performOnMainThread([weak = std::weak_ptr<Opener>(opener), paths] {
            // A queued request finds nothing when the service was destroyed before it ran, or when
            // no opener was ever set; either way it is dropped.
            if (const auto open = weak.lock(); open && *open)
                (*open)(paths);
        });
        return true;
    }

    // Shared so that the queued call can hold it weakly; setOpener writes through this pointer, so
    // an opener set after claim still reaches later requests.
    std::shared_ptr<Opener> opener = std::make_shared<Opener>();
};

// The object is only built here; it answers nothing until claim adds it to the bus.
LaunchService::LaunchService(QDBusConnection bus) : bus_(std::move(bus)), object_(std::make_unique<Object>()) {}

LaunchService::~LaunchService()
{
    // The name goes before the object, the reverse of claim, so no caller finds the name held with
    // no object behind it.
    if (owner_)
        bus_.unregisterService(QLatin1String(ScriptingBridge::ServiceName));
    if (registered_)
        editorBusObject::remove(bus_, object_.get());
}

bool LaunchService::claim()
{
    // A second claim by the owner does nothing more.
    if (owner_)
        return true;
    // The object first: whoever sees the name taken finds it answering.
    registered_ = registered_ || editorBusObject::add(bus_, object_.get());
    if (!registered_)
        return false;
    owner_ = bus_.registerService(QLatin1String(ScriptingBridge::ServiceName));
    // The object is removed again, so this process does not answer on the editor's path while
    // another process owns the name.
    if (!owner_) {
        editorBusObject::remove(bus_, object_.get());
        registered_ = false;
    }
    return owner_;
}

void LaunchService::setOpener(Opener open) { *object_->opener = std::move(open); }

// ---- the second launch's side ----

bool handOverLaunch(QDBusConnection bus, const QStringList& paths, std::chrono::milliseconds timeout, QString* error)
{
    // error is written without a null check, so callers must always pass one.
    if (!bus.isConnected()) {
        *error = tr("there is no session bus (%1)").arg(bus.lastError().message());
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(ScriptingBridge::ServiceName),
                                                       QLatin1String(editorBusObject::ObjectPath),
                                                       QLatin1String(LaunchService::InterfaceName),
                                                       paths.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    // The arguments follow the signatures the owner checks: a{sv} alone for Activate, the URI
    // array then a{sv} for Open.
    if (paths.isEmpty())
        call << QVariantMap();
    else
        call << uris << QVariantMap();
    // The event loop turns while waiting, so an owner in this same process (a test) can answer.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, int(timeout.count()));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    if (error->isEmpty())
        *error = tr("no answer");
    return false;
}

// ---- opening ----

void openLaunchFiles(pf::DocumentController& documents, const QStringList& paths)
{
    bool opened = false;
    std::vector<OpenFailure> failures;
    for (const QString& path : paths) {
        QString error;
        // A relative path could only be resolved against the running editor's folder, not the
        // launcher's, so it is refused instead of guessed.
        if (!QDir::isAbsolutePath(path))
            failures.push_back({path, tr("Its path is relative, and Quorvel cannot know the folder it is relative to.")});
        else if (documents.openDocumentAtPath(path, &error))
            opened = true;
        else
            failures.push_back({path, error});
    }
    // For example, when every file fails and no window is open, an untitled document opens and the
    // failures still appear in the alert.
    if (!opened && documents.documents().empty())
        openNewDocument(documents, failures);
    reportOpenErrors(failures);
}

void openHandedOverFiles(pf::DocumentController& documents, const QStringList& paths)
{
    // Unlike openLaunchFiles, an empty hand-over always makes a new document, even when documents
    // are open already.
    if (!paths.isEmpty()) {
        openLaunchFiles(documents, paths);
        return;
    }
    std::vector<OpenFailure> failures;
    openNewDocument(documents, failures);
    reportOpenErrors(failures);
}
