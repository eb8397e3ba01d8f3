// quorvel [PACKAGE|PICTURE…]: the editor. Opens each document package named on the command line (a picture
// as a new untitled document), or a new untitled document when none is named. When the editor already runs
// in the session, hands the files to it instead and ends (LaunchHandOver.h).
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/Document.h"
#include "app/DocumentTypes.h"
#include "app/LaunchHandOver.h"
#include "app/PreferencePanes.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));

    QStringList paths;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        paths << QFileInfo(argument).absoluteFilePath();
    // Before any document opens: of two launches at the same moment, one owns the session's documents.
    LaunchService launch(QDBusConnection::sessionBus());
    if (!launch.claim()) {
        QString why;
        if (handOverLaunch(QDBusConnection::sessionBus(), paths, LaunchService::handOverTimeout, &why))
            return 0;
        pf::logMessage(QStringLiteral("Quorvel runs on its own: the running editor could not be reached: %1").arg(why));
    }

    registerControlKinds(pf::ClassRegistry::shared());
    registerManipulatorClasses(pf::ClassRegistry::shared());
    CanvasWindowController::registerInterfaceFiles();
    registerPreferencePanes(pf::ClassRegistry::shared());
    AppWindowController::installAsDocumentWindow();
    AppWindowController::installInspector();
    AppWindowController::installOutline();

    DocumentController documents;
    documentTypes::addTo(documents, [&documents](const QString& path, QString* error) {
        return documents.newDocumentWithImageFile(path, error);
    });
    Application app(&documents, AppSupportFolders::defaultDataHome(), std::make_unique<ProcessScriptRunner>());

    launch.setOpener([&documents](const QStringList& handedOver) { openHandedOverFiles(documents, handedOver); });
    pf::performOnMainThreadAfterDelay(
        [&documents, &app, paths] {
            documents.removeAbandonedSnapshots();
            documents.reopenDrafts();
            openLaunchFiles(documents, paths);
            // Only now does closing the last window quit: the alert about a file that could not be opened
            // may have been the only one.
            app.finishLaunching();
        },
        {});
    const int status = QApplication::exec();
    // A hand-over that came in during the quit finds no documents to open into.
    launch.setOpener({});
    // The settings changed in this run (palettes, layout, windows' state) are kept for the next.
    pf::UserDefaultsStore::standard().synchronize();
    return status;
}
