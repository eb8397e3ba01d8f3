// The user's scripts: the per-user folders, the Scripts menu's listing, start-up and shut-down items with
// a scripted runner, the failure alert per folder, and the process runner on real executables.
#include "app/UserScripts.h"

#include "platform/foundation/Dispatch.h"
#include "platform/kit/Services.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

void writeFile(const QString& path, const QByteArray& text, bool executable)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    auto permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    file.setPermissions(permissions);
}

// Answers each path with the result set for it (success otherwise) and records the order of runs.
class ScriptedRunner : public ScriptRunner {
public:
    void run(const QString& path, std::function<void(const ScriptResult&)> done) override
    {
        ran.push_back(QFileInfo(path).fileName());
        const auto it = results.find(QFileInfo(path).fileName());
        done(it == results.end() ? ScriptResult{} : it->second);
    }
    std::map<QString, ScriptResult> results;
    QStringList ran;
};

class UserScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        auto runner = std::make_unique<ScriptedRunner>();
        scripted = runner.get();
        scripts = std::make_unique<UserScripts>(AppSupportFolders::setUp(home.path()), std::move(runner));
    }

    QTemporaryDir home;
    pf::VirtualClock clock;
    ScriptedRunner* scripted = nullptr;
    std::unique_ptr<UserScripts> scripts;
    QStringList logged;
    pf::ScopedLogSink logSink{[this](const QString& line) { logged << line; }};
    std::vector<pf::Alert> alerts;
    int alertAnswer = 0;
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& alert) {
        alerts.push_back(alert);
        return alertAnswer;
    }};
    std::vector<QUrl> opened;
    bool desktopOpens = true;
    ScopedDesktopOpenSink openSink{[this](const QUrl& url) {
        opened.push_back(url);
        return desktopOpens;
    }};
};

TEST_F(UserScriptsTest, TheFourFoldersAreMadeAndOneThatCannotBeIsLoggedAndLeftOut)
{
    const AppSupportFolders& folders = scripts->folders();
    EXPECT_EQ(folders.appSupportDirPath, home.filePath("Quorvel"));
    for (const auto& [path, name] : {std::pair{folders.startupItemsDirPath, "Startup Items"},
                                     std::pair{folders.shutdownItemsDirPath, "Shutdown Items"},
                                     std::pair{folders.scriptsDirPath, "Menu Scripts"},
                                     std::pair{folders.resourcesDirPath, "Resources"}}) {
        EXPECT_EQ(path, home.filePath(QStringLiteral("Quorvel/") + QLatin1String(name)));
        EXPECT_TRUE(QFileInfo(path).isDir()) << name;
    }
    EXPECT_TRUE(logged.isEmpty());

    // A file where a folder should be: that one is logged and left out, the others are made.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkdir("Quorvel"));
    writeFile(other.filePath("Quorvel/Shutdown Items"), "not a folder", false);
    const AppSupportFolders blocked = AppSupportFolders::setUp(other.path());
    EXPECT_TRUE(blocked.shutdownItemsDirPath.isEmpty());
    EXPECT_TRUE(QFileInfo(blocked.startupItemsDirPath).isDir());
    EXPECT_TRUE(QFileInfo(blocked.resourcesDirPath).isDir());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("could not create dir at path: " + other.filePath("Quorvel/Shutdown Items")));

    // The shut-down items of a missing folder are skipped after a log line, and the quit goes on.
    UserScripts skipped(blocked, std::make_unique<ScriptedRunner>());
    bool done = false;
    skipped.runShutdownItems([&done] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(logged.last().startsWith("Could not find Startup Items folder at path:"));

    // The application's folder itself blocked: no subfolder.
    QTemporaryDir third;
    writeFile(third.filePath("Quorvel"), "", false);
    const AppSupportFolders none = AppSupportFolders::setUp(third.path());
    EXPECT_TRUE(none.appSupportDirPath.isEmpty());
    EXPECT_TRUE(none.startupItemsDirPath.isEmpty());
    EXPECT_TRUE(none.scriptsDirPath.isEmpty());
}

TEST_F(UserScriptsTest, TheScriptsMenuListsExecutableFilesByNameLessExtension)
{
    struct Case {
        const char* what;
        std::vector<std::pair<QString, bool>> files; // name, executable
        QStringList titles;                          // "-" for the separator
    };
    const Case cases[] = {
        {"empty folder", {}, {}},
        {"a lone text file", {{"notes.txt", false}}, {"-"}},
        {"a dot name never", {{".x", true}}, {"-"}},
        {"any case of extension", {{"Tidy.SH", true}}, {"-", "Tidy"}},
        {"not executable", {{"Tidy.sh", false}}, {"-"}},
        {"by name", {{"b.py", true}, {"a", true}, {"c.txt", false}}, {"-", "a", "b"}},
    };
    for (const Case& c : cases) {
        const QString dir = scripts->folders().scriptsDirPath;
        for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(QDir(dir).filePath(name));
        for (const auto& [name, executable] : c.files)
            writeFile(QDir(dir).filePath(name), "#!/bin/sh\n", executable);
        QStringList titles;
        for (const ScriptMenuEntry& entry : scripts->scriptMenuEntries())
            titles << (entry.path.isEmpty() ? QStringLiteral("-") : entry.title);
        EXPECT_EQ(titles, c.titles) << c.what;
    }

    // The menu gets the same entries, and an item runs its script.
    QMenu menu;
    scripts->fillScriptsMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_TRUE(menu.actions()[0]->isSeparator());
    menu.actions()[1]->trigger();
    EXPECT_EQ(scripted->ran, QStringList{"a"});
}

TEST_F(UserScriptsTest, StartupItemsRunOneTurnAfterLaunchAndShutdownItemsInOrderBeforeTheEnd)
{
    for (const char* name : {"2-second", "1-first", ".hidden"})
        writeFile(QDir(scripts->folders().startupItemsDirPath).filePath(name), "", true);
    for (const char* name : {"b", "a", "c"})
        writeFile(QDir(scripts->folders().shutdownItemsDirPath).filePath(name), "", true);

    scripts->runStartupItems();
    EXPECT_TRUE(scripted->ran.isEmpty());
    pf::drainMainQueue();
    EXPECT_EQ(scripted->ran, (QStringList{"1-first", "2-second"}));

    scripted->ran.clear();
    bool done = false;
    scripts->runShutdownItems([&] {
        done = true;
        EXPECT_EQ(scripted->ran, (QStringList{"a", "b", "c"}));
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(UserScriptsTest, AFailureAlertsWithTheFolderKindAndEditScriptOpensTheFile)
{
    const AppSupportFolders& f = scripts->folders();
    struct Case {
        QString path;
        ScriptResult result;
        QString title;   // none: no alert
        QString message;
    };
    const Case cases[] = {
        {QDir(f.shutdownItemsDirPath).filePath("notes.txt"), {ScriptResult::CouldNotOpen, "not executable"},
         "Could not run Shutdown Item script", "Could not open Shutdown Item 'notes.txt'\n\nnot executable"},
        {QDir(f.startupItemsDirPath).filePath("bad"), {ScriptResult::CouldNotStart, "exec format error"},
         "Could not run Startup Item script",
         "Syntax error encountered while compiling Startup Item 'bad'\n\nexec format error"},
        {QDir(f.scriptsDirPath).filePath("Tidy.sh"), {ScriptResult::RuntimeError, "tidy: no window"},
         "Could not run Menu Item script", "Runtime error encountered while running Menu Item 'Tidy.sh'\n\ntidy: no window"},
        {QDir(f.shutdownItemsDirPath).filePath("slow"), {ScriptResult::TimedOut, "stopped"}, {}, {}},
    };
    for (const Case& c : cases) {
        alerts.clear();
        scripted->results[QFileInfo(c.path).fileName()] = c.result;
        bool done = false;
        scripts->runItemAtPath(c.path, [&done] { done = true; });
        EXPECT_TRUE(done) << c.path.toStdString();
        if (c.title.isEmpty()) {
            EXPECT_TRUE(alerts.empty()) << c.path.toStdString();
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << c.path.toStdString();
        EXPECT_EQ(alerts[0].messageText, c.title);
        EXPECT_EQ(alerts[0].informativeText, c.message);
        EXPECT_EQ(alerts[0].buttons, (QStringList{"OK", "Edit script"}));
    }
    EXPECT_TRUE(opened.empty());

    // Chosen from the Scripts menu, a failing script's alert names the menu's kind; Edit script opens it.
    writeFile(cases[2].path, "#!/bin/sh\n", true);
    QMenu menu;
    scripts->fillScriptsMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 2);
    ASSERT_EQ(menu.actions()[1]->text(), "Tidy");
    alerts.clear();
    alertAnswer = 1;
    menu.actions()[1]->trigger();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not run Menu Item script");
    EXPECT_EQ(alerts[0].informativeText, cases[2].message);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(cases[2].path));

    // Where the desktop cannot open it, a second alert says so and where the script is.
    desktopOpens = false;
    alerts.clear();
    menu.actions()[1]->trigger();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].messageText, "Could not open the script “Tidy.sh”");
    EXPECT_TRUE(alerts[1].informativeText.contains(cases[2].path)) << alerts[1].informativeText.toStdString();
}

// The runner on real executables, on the real clock.
class ProcessScriptRunnerTest : public ::testing::Test {
protected:
    ScriptResult runToEnd(ProcessScriptRunner& runner, const QString& path)
    {
        std::optional<ScriptResult> result;
        runner.run(path, [&result](const ScriptResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000)) << path.toStdString();
        // The runner lets go of the finished process on the next turn.
        pf::drainMainQueue();
        return result.value_or(ScriptResult{ScriptResult::Succeeded, "no answer"});
    }
    QString script(const char* name, const QByteArray& body, bool executable = true)
    {
        const QString path = dir.filePath(name);
        writeFile(path, "#!/bin/sh\n" + body, executable);
        return path;
    }
    QTemporaryDir dir;
};

// The process id a script wrote to the file, once it has written it whole.
std::optional<qint64> writtenPid(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    bool ok = false;
    const qint64 pid = text.trimmed().toLongLong(&ok);
    return text.endsWith('\n') && ok && pid > 1 ? std::optional(pid) : std::nullopt;
}

// Whether the process is gone, or has ended and waits only for its parent to reap it (an orphan's parent
// is the system's, which may never do so).
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

TEST_F(ProcessScriptRunnerTest, ExitStatusErrorsAndTheBound)
{
    ProcessScriptRunner runner(std::chrono::milliseconds(300));
    const QString pipe = dir.filePath("pipe");
    const WatchedPipe watched(pipe);
    ASSERT_TRUE(watched.made());
    struct Case {
        const char* what;
        QString path;
        ScriptResult::Kind kind;
        QString message;
    };
    const Case cases[] = {
        {"exit 0", script("ok", "echo fine\nexit 0\n"), ScriptResult::Succeeded, {}},
        {"exit 3", script("three", "echo 'no page open' >&2\nexit 3\n"), ScriptResult::RuntimeError, "no page open"},
        {"not executable", script("plain", "exit 0\n", false), ScriptResult::CouldNotOpen, {}},
        {"a folder", dir.path(), ScriptResult::CouldNotOpen, {}},
        {"a named pipe, executable", pipe, ScriptResult::CouldNotOpen, "It is not a regular file."},
        {"no interpreter", [this] {
             const QString path = dir.filePath("broken");
             writeFile(path, "#!/nonexistent/interpreter\n", true);
             return path;
         }(), ScriptResult::CouldNotStart, {}},
        {"outlives the bound", script("sleeper", "exec sleep 30\n"), ScriptResult::TimedOut, {}},
    };
    for (const Case& c : cases) {
        const ScriptResult result = runToEnd(runner, c.path);
        EXPECT_EQ(result.kind, c.kind) << c.what << ": " << result.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(result.message, c.message) << c.what;
        }
    }
    EXPECT_FALSE(watched.waitedOn());
}

// A script stopped at its bound takes what it started with it: its process group is asked to end, and is
// killed when the grace has passed; the answer comes when the script is reaped and nothing of its group
// is left running.
TEST_F(ProcessScriptRunnerTest, AScriptStoppedAtItsBoundLeavesNoProcessBehind)
{
    pf::VirtualClock clock;
    const auto bound = std::chrono::seconds(30);
    const auto grace = std::chrono::seconds(2);
    ProcessScriptRunner runner(bound, grace);
    struct Case {
        const char* what;
        QByteArray body; // writes its own pid to "leader" and its child's to "child"
        bool scriptEndsWhenAsked;
        bool childEndsWhenAsked;
    };
    const Case cases[] = {
        {"a child that ends when asked", "sleep 60 &\necho $! > child\necho $$ > leader\nwait\n", true, true},
        {"script and child ignore the request", "trap '' TERM\nsleep 60 &\necho $! > child\necho $$ > leader\nwait\n",
         false, false},
        {"a child ignores the request, its script ends",
         // The leader is named once the child ignores the request, or a quick request would find it not yet.
         "rm -f ready\n(trap '' TERM; : > ready; exec sleep 60) &\necho $! > child\n"
         "while [ ! -e ready ]; do sleep 0.01; done\necho $$ > leader\nwait\n",
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath("leader"));
        QFile::remove(dir.filePath("child"));
        std::optional<ScriptResult> result;
        runner.run(script("stays", c.body), [&result](const ScriptResult& r) { result = r; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return writtenPid(dir.filePath("leader")).has_value(); }, 20000));
        const qint64 leader = *writtenPid(dir.filePath("leader"));
        const qint64 child = writtenPid(dir.filePath("child")).value_or(0);
        ASSERT_GT(child, 1);
        EXPECT_FALSE(hasEnded(child));

        // The bound: the whole group is asked to end.
        clock.advance(bound);
        pf::drainMainQueue();
        const auto reaped = [leader] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(leader)); };
        if (c.scriptEndsWhenAsked) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() || reaped(); }, 20000));
        }
        if (c.childEndsWhenAsked) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(child); }, 20000));
        } else {
            // What still runs holds the answer back until the grace has passed.
            EXPECT_FALSE(hasEnded(child));
            EXPECT_FALSE(result.has_value());
        }

        // The grace: whatever is left is killed, and the answer comes.
        if (!result) {
            clock.advance(grace);
            pf::drainMainQueue();
        }
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 20000));
        EXPECT_EQ(result->kind, ScriptResult::TimedOut) << result->message.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hasEnded(child); }, 20000)) << "the child " << child;
        // The script itself is reaped: no zombie of ours is left.
        EXPECT_TRUE(reaped()) << "the script " << leader;
        pf::drainMainQueue();
    }
}

} // namespace
