/*
 * Runs the user's scripts from the application's support folders: startup items, shutdown items
 * and a menu of scripts. AppSupportFolders::setUp makes the folder tree under a data home and
 * leaves a path empty when its folder cannot be made. UserScripts runs a folder's visible entries
 * one at a time through its ScriptRunner, starting each only after the previous one answers, and
 * turns failures into alerts that offer to open the script. ProcessScriptRunner starts each script
 * in a session of its own, bounds its run time, stops its whole process group, and answers at most
 * once. Pending callbacks hold a weak handle to alive_, so answers that arrive after UserScripts
 * is destroyed do nothing.
 */
#include "app/UserScripts.h"

#include "platform/kit/Services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("UserScripts", text); }

// How much of a failing script's standard error the alert shows.
constexpr int errorMessageLimit = 1000;

// A script's process group; never 0 or 1, which kill() would read as the caller's own group or everyone.
bool signalGroup(pid_t group, int number) { return group > 1 && ::kill(-group, number) == 0; }

// Whether any process is still in the group (a member that has ended but not been reaped counts).
bool groupExists(pid_t group) { return signalGroup(group, 0) || (group > 1 && errno == EPERM); }

// Reads all of the process's standard error, trimmed. For example, 1500 characters keep the first
// 1000 plus "…".
QString errorStart(QProcess& process)
{
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (text.size() > errorMessageLimit)
        text = text.left(errorMessageLimit) + u'…';
    return text;
}

// The folder's entries not beginning with ".", by name (the order a listing of the desktop shows).
QStringList visibleEntries(const QString& dir, bool* listed)
{
    // listed is false for an empty path or a missing folder, so callers can tell a missing folder
    // from an empty one.
    QDir folder(dir);
    *listed = !dir.isEmpty() && folder.exists();
    if (!*listed)
        return {};
    // Hidden and system entries are listed too. Only names beginning with "." are dropped
    // afterwards.
    QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name);
    names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
    return names;
}

} // namespace

// The default sink hands the URL to QDesktopServices. The reference returned lets the sink be
// replaced.
template <>
DesktopOpenSink& pf::sinkOf<DesktopOpenSink>()
{
    static DesktopOpenSink sink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return sink;
}

void openInDesktop(const QUrl& url, const QString& what)
{
    auto& sink = pf::sinkOf<DesktopOpenSink>();
    // An empty sink, or one that answers false, falls through to the log and the alert.
    if (sink && sink(url))
        return;
    // A desktop without a handler answers no and shows nothing: the user is told where to go instead.
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    pf::logMessage(QStringLiteral("could not open %1: %2").arg(what, where));
    pf::runAlert({tr("Could not open %1").arg(what),
                  tr("The desktop has no application to open it. It is at:\n%1").arg(where), {}});
}

// True when a directory is at the path afterwards. When a file blocks the path, mkpath or the
// isDir check fails, and the log says a file is in the way.
bool createDirAtPathIfDoesntExist(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkpath(path) && QFileInfo(path).isDir())
        return true;
    pf::logMessage(QStringLiteral("could not create dir at path: %1: %2")
                       .arg(path, QFileInfo::exists(path) ? tr("a file is in the way") : tr("it cannot be made")));
    return false;
}

QString AppSupportFolders::defaultDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// When the "Quorvel" folder cannot be made, every path stays empty. Each subfolder's path is set
// only when that folder exists, so an empty path later reads as a missing folder.
AppSupportFolders AppSupportFolders::setUp(const QString& dataHome)
{
    AppSupportFolders folders;
    const QString app = QDir(dataHome).filePath(QStringLiteral("Quorvel"));
    if (!createDirAtPathIfDoesntExist(app))
        return folders;
    folders.appSupportDirPath = app;
    const auto sub = [&app](QString* path, const char* name) {
        const QString candidate = QDir(app).filePath(QString::fromLatin1(name));
        if (createDirAtPathIfDoesntExist(candidate))
            *path = candidate;
    };
    sub(&folders.startupItemsDirPath, "Startup Items");
    sub(&folders.shutdownItemsDirPath, "Shutdown Items");
    sub(&folders.scriptsDirPath, "Menu Scripts");
    sub(&folders.resourcesDirPath, "Resources");
    return folders;
}

// Only a regular file with execute permission runs. Folders and non-executable files are refused,
// and the script menu leaves them out.
bool ProcessScriptRunner::isRunnable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

void ProcessScriptRunner::run(const QString& path, std::function<void(const ScriptResult&)> done)
{
    // Answers synchronously, before run returns.
    if (!isRunnable(path)) {
        done({ScriptResult::CouldNotOpen, QFileInfo(path).isFile() ? tr("The file is not executable.")
                                                                    : tr("It is not a regular file.")});
        return;
    }
    // The process, its bound and its one answer share this record. The process's connections hold it
    // until the answer; they are dropped on the next turn, which frees it.
    struct Run {
        QProcess process;
        std::function<void(const ScriptResult&)> done;
        pf::DelayedCall bound;
        pf::DelayedCall grace;
        // The script's process group (its own id, as it leads a session) once it is being stopped.
        pid_t group = 0;
        bool timedOut = false;
        bool killed = false;
    };
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    // Clearing done before calling it means any later finish, including one triggered during the
    // call, returns at the guard. Cancelling both timers keeps a pending timeout from touching a
    // run that has already answered.
    const auto finish = [](const std::shared_ptr<Run>& run, const ScriptResult& result) {
        if (!run->done)
            return;
        run->bound.cancel();
        run->grace.cancel();
        auto call = std::exchange(run->done, nullptr);
        pf::performOnMainThread([run] { run->process.disconnect(); });
        call(result);
    };
    const auto finishTimedOut = [finish](const std::shared_ptr<Run>& run) {
        finish(run, {ScriptResult::TimedOut, tr("The script ran too long and was stopped.")});
    };
    QProcess& process = run->process;
    process.setProgram(path);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    // With no input the script cannot wait on stdin. Its output is discarded; only standard error
    // is kept, for errorStart.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // A session of its own makes the script lead a process group that holds whatever it starts, so that
    // stopping it reaches a `sleep` or a server it left running too.
    process.setChildProcessModifier([] { ::setsid(); });
    // Only FailedToStart answers here. The alert reports it as a syntax error. A crash also
    // arrives through finished, which answers for it.
    QObject::connect(&process, &QProcess::errorOccurred, [run, finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(run, {ScriptResult::CouldNotStart, run->process.errorString()});
    });
    QObject::connect(&process, &QProcess::finished, [run, finish, finishTimedOut](int code, QProcess::ExitStatus status) {
        // Standard error is read before the branch, so each case below sees the same text.
        const QString error = errorStart(run->process);
        // A timed-out run never answers as a crash or an exit status; it answers only as TimedOut.
        if (run->timedOut) {
            // What it started that is still there is killed when the grace ends, which answers then.
            if (!run->killed && groupExists(run->group))
                return;
            finishTimedOut(run);
        } else if (status == QProcess::CrashExit) {
            finish(run, {ScriptResult::RuntimeError, error.isEmpty() ? tr("The script crashed.") : error});
        } else if (code != 0) {
            // For example, exit status 2 with empty standard error gives "The script ended with
            // status 2."
            finish(run, {ScriptResult::RuntimeError,
                         error.isEmpty() ? tr("The script ended with status %1.").arg(code) : error});
        } else {
            finish(run, {});
        }
    });
    // The timers hold only a weak handle, so they never keep the record alive after it is freed.
    std::weak_ptr<Run> weak = run;
    run->bound = pf::performOnMainThreadAfterDelay(
        [weak, finishTimedOut, grace = grace_] {
            auto alive = weak.lock();
            // A script that already ended before the bound is left alone.
            if (!alive || alive->process.state() == QProcess::NotRunning)
                return;
            alive->timedOut = true;
            // Because of setsid, the script's pid is also its group id. The id is stored before
            // signalling so that finished and the grace timer can check the group.
            alive->group = pid_t(alive->process.processId());
            signalGroup(alive->group, SIGTERM);
            // The script itself, should it lead no group.
            alive->process.terminate();
            // After the grace, the group and the script are killed. The grace length is captured
            // when this run started.
            alive->grace = pf::performOnMainThreadAfterDelay(
                [weak, finishTimedOut] {
                    auto alive = weak.lock();
                    if (!alive)
                        return;
                    // Setting killed lets a later finished answer at once instead of waiting for
                    // the group to empty.
                    alive->killed = true;
                    signalGroup(alive->group, SIGKILL);
                    alive->process.kill();
                    // A script that ended within the grace was waiting for this; one killed now answers
                    // when its end is seen.
                    if (alive->process.state() == QProcess::NotRunning)
                        finishTimedOut(alive);
                },
                grace);
        },
        bound_);
    // A failure to start is reported through errorOccurred, not by a return value.
    process.start();
}

UserScripts::UserScripts(AppSupportFolders folders, std::unique_ptr<ScriptRunner> runner)
    : folders_(std::move(folders)), runner_(std::move(runner))
{
}

UserScripts::~UserScripts() { *alive_ = false; }

void UserScripts::runStartupItems()
{
    // Runs on a later turn, after the caller returns. The startup chain's completion is ignored.
    performAfterDelay([this] { runItemsAtPath(folders_.startupItemsDirPath, [] {}); }, {});
}

void UserScripts::runShutdownItems(std::function<void()> done)
{
    // Starts at once. done runs after the last item answers, or straight away when the folder is
    // missing.
    runItemsAtPath(folders_.shutdownItemsDirPath, std::move(done));
}

void UserScripts::runItemsAtPath(const QString& dir, std::function<void()> done)
{
    bool listed = false;
    auto items = std::make_shared<QStringList>(visibleEntries(dir, &listed));
    if (!listed) {
        pf::logMessage(tr("Could not find Startup Items folder at path: %1:\n\n%2")
                           .arg(dir, tr("The folder does not exist.")));
        done();
        return;
    }
    // Bare names become full paths in the folder.
    for (QString& name : *items)
        name = QDir(dir).filePath(name);
    runNext(std::move(items), std::move(done));
}

// The shared list is consumed from the front, so items run in name order, one at a time.
void UserScripts::runNext(std::shared_ptr<QStringList> items, std::function<void()> done)
{
    if (items->isEmpty()) {
        done();
        return;
    }
    const QString path = items->takeFirst();
    // If UserScripts has been destroyed, the chain stops here and done is never called.
    runItemAtPath(path, [this, alive = std::weak_ptr<bool>(alive_), items, done = std::move(done)]() mutable {
        if (alive.lock())
            runNext(std::move(items), std::move(done));
    });
}

void UserScripts::runItemAtPath(const QString& path, std::function<void()> done)
{
    // Runs are started only on the main thread. A call from elsewhere is reposted there with the
    // same path and done.
    if (!pf::isMainThread()) {
        pf::performOnMainThread([this, alive = std::weak_ptr<bool>(alive_), path, done = std::move(done)]() mutable {
            if (alive.lock())
                runItemAtPath(path, std::move(done));
        });
        return;
    }
    runner_->run(path, [this, alive = std::weak_ptr<bool>(alive_), path, done = std::move(done)](const ScriptResult& result) {
        if (!alive.lock())
            return;
        switch (result.kind) {
        case ScriptResult::Succeeded:
            break;
        case ScriptResult::TimedOut:
            // A script that hangs must not hold the program; it is stopped and otherwise ignored.
            pf::logMessage(QStringLiteral("%1: %2").arg(path, result.message));
            break;
        case ScriptResult::CouldNotOpen:
            runAlertPanelForItem(path, tr("Could not open %1 Item '%2'\n\n%3"), result.message);
            break;
        case ScriptResult::CouldNotStart:
            runAlertPanelForItem(path, tr("Syntax error encountered while compiling %1 Item '%2'\n\n%3"),
                                 result.message);
            break;
        case ScriptResult::RuntimeError:
            runAlertPanelForItem(path, tr("Runtime error encountered while running %1 Item '%2'\n\n%3"),
                                 result.message);
            break;
        }
        // done may be empty, for example for menu runs.
        if (done)
            done();
    });
}

// The item's kind comes from whether its folder matches the startup or shutdown folder; any other
// folder counts as Menu.
void UserScripts::runAlertPanelForItem(const QString& path, const QString& format, const QString& error)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    const auto same = [&dir](const QString& folder) {
        return !folder.isEmpty() && QFileInfo(folder).absoluteFilePath() == dir;
    };
    const QString kind = same(folders_.startupItemsDirPath)    ? tr("Startup")
                         : same(folders_.shutdownItemsDirPath) ? tr("Shutdown")
                                                               : tr("Menu");
    // Button 1 is "Edit script", which opens the script with the desktop's handler.
    const int button = pf::runAlert({tr("Could not run %1 Item script").arg(kind), format.arg(kind, info.fileName(), error),
                                     {tr("OK"), tr("Edit script")}});
    if (button == 1)
        openInDesktop(QUrl::fromLocalFile(path), tr("the script “%1”").arg(info.fileName()));
    // The error is logged whichever button is chosen.
    pf::logMessage(QStringLiteral("%1: %2").arg(path, error));
}

std::vector<ScriptMenuEntry> UserScripts::scriptMenuEntries() const
{
    const QString dir = folders_.scriptsDirPath.isEmpty() ? QString() : QDir::cleanPath(folders_.scriptsDirPath);
    QDir folder(dir);
    if (dir.isEmpty() || !folder.exists()) {
        pf::logMessage(tr("Could not find Script Menu Items folder at path: %1:\n\n%2")
                           .arg(dir, tr("The folder does not exist.")));
        return {};
    }
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    std::vector<ScriptMenuEntry> entries;
    if (names.isEmpty())
        return entries;
    // An empty entry comes first; fillScriptsMenu turns it into a separator. It is added whenever
    // the folder has any entry, even if none of them is runnable.
    entries.push_back({});
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // Dot names and entries that cannot run are skipped.
        if (name.startsWith(u'.') || !ProcessScriptRunner::isRunnable(path))
            continue;
        // The title is the name less its last extension, whatever its case.
        const qsizetype dot = name.lastIndexOf(u'.');
        entries.push_back({dot > 0 ? name.left(dot) : name, path});
    }
    return entries;
}

void UserScripts::fillScriptsMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (const ScriptMenuEntry& entry : scriptMenuEntries()) {
        if (entry.path.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(entry.title);
        // With the action as context, the connection ends when the action is destroyed. A
        // destroyed UserScripts makes the trigger do nothing.
        QObject::connect(action, &QAction::triggered, action,
                         [this, alive = std::weak_ptr<bool>(alive_), path = entry.path] {
                             if (alive.lock())
                                 runItemAtPath(path);
                         });
    }
}
