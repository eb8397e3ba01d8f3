// A document follows its package: one another program renamed or moved while it was open (even while a
// save wrote it) is saved whole where it now is, pictures never read included, and the window shows its
// new name; one deleted or put in the trash is written again where it was; a picture truly gone is named
// and the rest saved.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentFixture.h"
#include "app/UserScripts.h"
#include "docs/DocsTestSupport.h"

#include "geometry/QVPropertyList.h"
#include "model/Composition.h"
#include "model/Rectangle.h"
#include "platform/kit/Services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace docs_test;

namespace {

const QString picture = "5B0C3E58-8C1A-4E7B-9D2F-3A6E1F0B7C41";
constexpr std::size_t pageCount = 40;

class NoScripts : public ScriptRunner {
public:
    void run(const QString&, std::function<void(const ScriptResult&)> done) override { done({}); }
};

pf::Value parsedPlist(const QString& package)
{
    return QVPlistFromData(readFile(package + "/composition_data.plist"));
}

class DocumentFollowsPackageTest : public BasicDocumentWindowFixture<DocumentController> {
protected:
    void SetUp() override
    {
        BasicDocumentWindowFixture::SetUp();
        application = std::make_unique<Application>(&controller, dir.filePath("data"), std::make_unique<NoScripts>());
        makePackage();
    }
    void TearDown() override
    {
        BasicDocumentWindowFixture::TearDown();
        application.reset();
    }

    // The fixture package with forty pages, the one showing the picture last: its tab is out of view and
    // the picture unread.
    void makePackage()
    {
        package = dir.filePath("Fixture.quorveldoc");
        std::filesystem::remove_all(package.toStdString());
        copyFixturePackage();
        pf::Value plist = parsedPlist(package);
        const pf::Value::Array fixturePages = plist.arrayForKey("compositions");
        pf::Value::Array pages;
        for (std::size_t i = 1; i < pageCount; ++i) {
            pf::Value page = fixturePages.at(1);
            page.set("title", QStringLiteral("Page %1").arg(i));
            pages.push_back(page);
        }
        pages.push_back(fixturePages.at(0));
        plist.set("compositions", pf::Value(std::move(pages)));
        writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
        pictureBytes = readFile(package + "/Resources/" + picture);
    }

    // Opened as File > Open does, the window shown and active as the user works in it.
    std::pair<Document*, AppWindowController*> openShown()
    {
        QString error;
        auto opened = controller.openDocumentAtPath(package, &error);
        EXPECT_TRUE(opened) << error.toStdString();
        pf::drainMainQueue();
        auto* document = static_cast<Document*>(opened.get());
        auto* window = document ? static_cast<AppWindowController*>(document->canvasWindowController().get()) : nullptr;
        if (window)
            showForInput(*window);
        return {document, window};
    }
    // The title the window system shows.
    static QString shownTitle(AppWindowController& window) { return window.windowWidget()->windowHandle()->title(); }
    static bool pictureUnread(Document& document)
    {
        const auto resources = document.documentFileWrapper()->child("Resources");
        const auto file = resources ? resources->child(picture) : nullptr;
        return file && file->isUnread();
    }
    // An edit on the first page, as the user makes one, and its undo step closed.
    static void edit(AppWindowController& window)
    {
        std::dynamic_pointer_cast<Composition>(window.tabModels().at(0)->representedObject())
            ->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));
        pf::drainMainQueue();
    }
    // Ctrl+S, and the background save let to its end.
    void pressSave(AppWindowController& window)
    {
        QTest::keyClick(window.canvasView(), Qt::Key_S, Qt::ControlModifier);
        settle();
    }
    // What the event loop and the background saves had to do, done. Until no save is left: one the main
    // queue started may end, its completion queued, between the drain and the look at the pool.
    void settle()
    {
        const auto saving = [this] {
            return std::any_of(controller.documents().begin(), controller.documents().end(),
                               [](const auto& document) { return document->isSaving(); });
        };
        do {
            QThreadPool::globalInstance()->waitForDone();
            pf::drainMainQueue();
            QApplication::processEvents();
        } while (QThreadPool::globalInstance()->activeThreadCount() > 0 || saving());
    }
    // The package at path holds the forty pages, the picture last and its bytes unchanged.
    void expectWhole(const QString& at)
    {
        const pf::Value saved = parsedPlist(at);
        const pf::Value::Array& pages = saved.arrayForKey("compositions");
        ASSERT_EQ(pages.size(), pageCount);
        EXPECT_EQ(pages.front().arrayForKey("children").size(), 1u); // the edit
        EXPECT_EQ(pages.back().arrayForKey("children").at(0).stringForKey("imageIdentifier"), picture);
        EXPECT_EQ(readFile(at + "/Resources/" + picture), pictureBytes);
        EXPECT_EQ(saved.objectForKey("image_ref_counts"), pf::Value(pf::Value::Dictionary{{picture, pf::Value(1)}}));
    }

    pf::VirtualClock clock;
    std::unique_ptr<Application> application;
    QString package;
    QByteArray pictureBytes;
    std::vector<pf::Alert> alerts;
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& alert) {
        alerts.push_back(alert);
        return 0;
    }};
    pf::ScopedLogSink quiet{[](const QString&) {}};
};

} // namespace

TEST_F(DocumentFollowsPackageTest, AMovedPackageIsSavedWholeWhereItNowIsAndTheTitleShowsItsName)
{
    const std::vector<std::pair<const char*, QString>> moves = {
        {"renamed in its folder", dir.filePath("Renamed.quorveldoc")},
        {"moved into another folder", dir.filePath("Elsewhere/Moved.quorveldoc")},
    };
    for (const auto& [how, movedTo] : moves) {
        SCOPED_TRACE(how);
        auto [document, window] = openShown();
        ASSERT_TRUE(document && window);
        ASSERT_TRUE(pictureUnread(*document)) << "the fixture no longer shows the fault";
        EXPECT_EQ(shownTitle(*window), "Fixture");
        edit(*window);

        QDir().mkpath(QFileInfo(movedTo).path());
        std::filesystem::rename(package.toStdString(), movedTo.toStdString());
        pressSave(*window);

        EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].messageText.toStdString() + ": " + alerts[0].informativeText.toStdString());
        EXPECT_FALSE(QFileInfo::exists(package)) << "a new package was written at the old path";
        expectWhole(movedTo);
        EXPECT_EQ(document->filePath(), movedTo);
        EXPECT_FALSE(document->isDocumentEdited());
        const QString name = QFileInfo(movedTo).completeBaseName();
        EXPECT_EQ(shownTitle(*window), name);

        // Moved on again and edited: the autosave follows it too.
        edit(*window);
        const QString again = dir.filePath("Again.quorveldoc");
        std::filesystem::rename(movedTo.toStdString(), again.toStdString());
        clock.advance(pf::Document::autosaveDelay);
        settle();
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(QFileInfo::exists(movedTo));
        EXPECT_EQ(parsedPlist(again).arrayForKey("compositions").front().arrayForKey("children").size(), 2u);
        EXPECT_EQ(shownTitle(*window), "Again");

        document->close();
        pf::drainMainQueue();
        std::filesystem::remove_all(again.toStdString());
        makePackage();
        alerts.clear();
    }
}

TEST_F(DocumentFollowsPackageTest, APackageMovedWhileItsSaveWritesIsSavedWholeWhereItWentAndNothingIsLeftBehind)
{
    auto [document, window] = openShown();
    ASSERT_TRUE(document && window);
    ASSERT_TRUE(pictureUnread(*document));
    edit(*window);

    // The save is asked while the package is in place and writes once it has moved: the pool's only
    // thread is busy until then.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    QSemaphore moved;
    pool.start([&moved] { moved.acquire(); });
    QTest::keyClick(window->canvasView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(document->isSaving());
    const QString movedTo = dir.filePath("Elsewhere/Moved.quorveldoc");
    QDir().mkpath(QFileInfo(movedTo).path());
    std::filesystem::rename(package.toStdString(), movedTo.toStdString());
    moved.release();
    pool.setMaxThreadCount(threads);
    settle();

    EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].messageText.toStdString() + ": " + alerts[0].informativeText.toStdString());
    EXPECT_FALSE(QFileInfo::exists(package)) << "the save left a package at the old path";
    expectWhole(movedTo);
    EXPECT_EQ(document->filePath(), movedTo);
    EXPECT_EQ(shownTitle(*window), "Moved");
    EXPECT_FALSE(document->isDocumentEdited());

    // Later edits go where the package went.
    edit(*window);
    pressSave(*window);
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(parsedPlist(movedTo).arrayForKey("compositions").front().arrayForKey("children").size(), 2u);
    EXPECT_FALSE(document->isDocumentEdited());
    document->close();
    pf::drainMainQueue();
}

TEST_F(DocumentFollowsPackageTest, ADeletedOrTrashedPackageIsWrittenAgainWhereItWasAndAPictureGoneIsNamed)
{
    const QString trash = dir.filePath("home/.local/share/Trash/files");
    const QString pictureFile = "“Resources/" + picture + "”";
    struct Case {
        const char* name;
        std::function<void()> apply;
        // What the alert says was left out; empty: nothing was.
        QString leftOut;
        // Whether the package changed in place, so that the Save asks first (Keep Mine is answered).
        bool changedInPlace = false;
    };
    const std::vector<Case> cases = {
        {"put in the trash: its files are read from there",
         [&] {
             QDir().mkpath(trash);
             std::filesystem::rename(package.toStdString(), (trash + "/Fixture.quorveldoc").toStdString());
         },
         ""},
        {"deleted: every file never read is gone",
         [&] { std::filesystem::remove_all(package.toStdString()); },
         "The files “Extra/data.bin”, " + pictureFile + ", “notes.txt” are no longer on disk and were left out; "
         "everything else was saved."},
        {"its picture deleted",
         [&] { QFile::remove(package + "/Resources/" + picture); },
         "The file " + pictureFile + " is no longer on disk and was left out; everything else was saved.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [document, window] = openShown();
        ASSERT_TRUE(document && window);
        ASSERT_TRUE(pictureUnread(*document));
        edit(*window);
        c.apply();
        pressSave(*window);

        EXPECT_EQ(document->filePath(), package);
        EXPECT_EQ(shownTitle(*window), "Fixture");
        EXPECT_FALSE(document->isDocumentEdited());
        if (c.leftOut.isEmpty()) {
            EXPECT_TRUE(alerts.empty());
            expectWhole(package);
            EXPECT_EQ(readFile(package + "/notes.txt"), readFile(trash + "/Fixture.quorveldoc/notes.txt"));
        } else {
            // Everything else is saved, and what is gone is named.
            ASSERT_EQ(alerts.size(), c.changedInPlace ? 2u : 1u);
            if (c.changedInPlace) {
                EXPECT_EQ(alerts.front().messageText, "The document “Fixture” was changed by another application.");
            }
            EXPECT_EQ(alerts.back().messageText, "Some of “Fixture” could not be saved.");
            EXPECT_EQ(alerts.back().informativeText, c.leftOut);
            const pf::Value saved = parsedPlist(package);
            const pf::Value::Array& pages = saved.arrayForKey("compositions");
            ASSERT_EQ(pages.size(), pageCount);
            EXPECT_EQ(pages.front().arrayForKey("children").size(), 1u);
            EXPECT_FALSE(QFileInfo::exists(package + "/Resources/" + picture));
        }
        document->close();
        pf::drainMainQueue();
        alerts.clear();
        std::filesystem::remove_all(trash.toStdString());
        makePackage();
    }
}
