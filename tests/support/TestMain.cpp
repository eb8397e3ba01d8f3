// Entry point of every test executable: a headless Qt application, then GoogleTest.
#include <QGuiApplication>
#ifdef QUORVEL_TEST_WIDGETS
#include <QApplication>
#endif
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// CI has no display and no session: choose the offscreen platform and a private runtime folder
// before the application object exists, unless the caller chose otherwise. Answers the folder made, to be
// removed at the end: every test runs in a process of its own, and thousands of them left behind crowd the
// temporary folder (a file name typed there then pops up a long list of completions).
QString prepareEnvironment()
{
    QString made;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        std::string templ = QDir::tempPath().toStdString() + "/quorvel-runtime-XXXXXX";
        if (char* dir = mkdtemp(templ.data())) {
            setenv("XDG_RUNTIME_DIR", dir, 1);
            made = QString::fromLocal8Bit(dir);
        }
    }
    // Tests never read or write the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    // Every stored form a save reuses is checked against a fresh one.
    setenv("QUORVEL_VERIFY_STORED_FORMS", "1", 1);
    return made;
}

} // namespace

int main(int argc, char** argv)
{
    const QString runtime = prepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
#ifdef QUORVEL_TEST_WIDGETS
        QApplication app(argc, argv);
#else
        QGuiApplication app(argc, argv);
#endif
        result = RUN_ALL_TESTS();
    }
    if (!runtime.isEmpty())
        QDir(runtime).removeRecursively();
    return result;
}
