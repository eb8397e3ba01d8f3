#include "docs/DocsTestSupport.h"
#include "docs/FileDialogDriver.h"

#include "platform/docs/Application.h"
#include "platform/docs/Document.h"
#include "platform/docs/DocumentController.h"
#include "platform/docs/DraftLock.h"
#include "platform/docs/PackageWriter.h"
#include "platform/kit/Services.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileIconProvider>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace docs_test;
using namespace std::chrono_literals;

namespace {

class RecordingController : public pf::DocumentController {
public:
    void applicationWillTerminate() override { ++willTerminate; }
    int willTerminate = 0;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pf::Document::setDraftsFolderForTesting(dir.filePath("Drafts"));
        pf::Document::setSnapshotsFolderForTesting(cache.filePath("Snapshots"));
        controller.addDocumentType({"com.example.text", {"textdoc"}, true, "application/x-textdoc",
                                    [] { return std::make_shared<TextDocument>(); }, {}, "text"});
        controller.addDocumentType({"PNG image", {"png"}, false, "image/png", {},
                                    [this](const QString& path, QString*) {
                                        openedImages << path;
                                        return controller.newDocument();
                                    },
                                    {}});
        writeFile(dir.filePath("A.textdoc/text"), "opened");
    }
    void TearDown() override
    {
        pf::Document::setDraftsFolderForTesting({});
        pf::Document::setSnapshotsFolderForTesting({});
    }

    std::shared_ptr<TextDocument> open(const QString& name)
    {
        QString error;
        auto document = std::dynamic_pointer_cast<TextDocument>(controller.openDocumentAtPath(dir.filePath(name), &error));
        EXPECT_TRUE(document) << error.toStdString();
        if (document)
            document->undoManager().setGroupsByEvent(false);
        return document;
    }
    std::shared_ptr<TextDocument> newDocument()
    {
        auto document = std::dynamic_pointer_cast<TextDocument>(controller.newDocument());
        document->undoManager().setGroupsByEvent(false);
        return document;
    }
    // Moves the clock on and lets what it started end (autosaves write in the background).
    void advance(std::chrono::nanoseconds by)
    {
        clock.advance(by);
        pf::drainMainQueue();
        finishBackgroundWork();
    }

    pf::VirtualClock clock;
    QTemporaryDir dir;
    // Revert's snapshots, apart from the documents.
    QTemporaryDir cache;
    RecordingController controller;
    QStringList openedImages;
    QStringList alerts;
    pf::ScopedLogSink quiet{[](const QString&) {}};
};

} // namespace

TEST_F(DocumentTest, TheChangeCountFollowsUndo)
{
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->windowTitle(), "A[*]");
    document->edit("one");
    document->edit("two");
    EXPECT_TRUE(document->isDocumentEdited());
    document->undoManager().undo();
    document->undoManager().undo();
    EXPECT_FALSE(document->isDocumentEdited()); // back where it was saved
    document->undoManager().redo();
    EXPECT_TRUE(document->isDocumentEdited());
}

// A change inside a step still open (a tool kept for another shape) shows the document edited at once; a
// save meanwhile holds the step as it then was, so that the step's close leaves the document clean only when
// nothing changed after the save, and undo or redo never come back to a state saved in a step's middle.
TEST_F(DocumentTest, AStepStillOpenCountsAtOnceAndASaveInItsMiddleHoldsItAsItWas)
{
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    pf::UndoManager& undo = document->undoManager();
    struct Case {
        const char* name;
        bool changedAfterSave;
        bool autosave; // the save is the autosave, else Save
    };
    const Case cases[] = {{"saved whole", false, false}, {"changed after the save", true, false}, {"autosaved", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = document->text;
        const pf::UndoGroupToken step = undo.beginUndoGrouping();
        document->edit(QStringLiteral("%1 drawn").arg(c.name));
        EXPECT_TRUE(document->isDocumentEdited());
        if (c.autosave)
            advance(pf::Document::autosaveDelay + 1s);
        else
            ASSERT_TRUE(document->saveDocument());
        EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), document->text);
        EXPECT_FALSE(document->isDocumentEdited());
        if (c.changedAfterSave) {
            document->edit(QStringLiteral("%1 more").arg(c.name));
            EXPECT_TRUE(document->isDocumentEdited());
        }
        ASSERT_TRUE(undo.endUndoGrouping(step));
        EXPECT_EQ(document->isDocumentEdited(), c.changedAfterSave);
        undo.undo();
        EXPECT_EQ(document->text, before);
        EXPECT_TRUE(document->isDocumentEdited());
        undo.redo();
        EXPECT_EQ(document->isDocumentEdited(), c.changedAfterSave);
        if (c.changedAfterSave)
            ASSERT_TRUE(document->saveDocument());
    }
}

TEST_F(DocumentTest, TypesAreMatchedRegardlessOfCaseAndImagesOpenWithoutADocumentOfTheirOwn)
{
    writeFile(dir.filePath("B.TextDoc/text"), "b");
    writeFile(dir.filePath("Photo.PNG"), "png bytes");
    EXPECT_EQ(controller.typeForPath("x/B.TextDoc")->name, "com.example.text");
    EXPECT_EQ(controller.typeForPath("Photo.PNG")->name, "PNG image");
    EXPECT_EQ(controller.typeForPath("notes.txt"), nullptr);

    ASSERT_TRUE(open("B.TextDoc"));
    auto shown = controller.openDocumentAtPath(dir.filePath("Photo.PNG"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(openedImages, QStringList{dir.filePath("Photo.PNG")});
    // The image's document is the untitled one that shows it; no document of the image file exists.
    EXPECT_TRUE(shown->isUntitled());
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_EQ(controller.frontDocument(), shown);

    QString error;
    EXPECT_FALSE(controller.openDocumentAtPath(dir.filePath("notes.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Opening an open file brings its document to the front.
    auto again = controller.openDocumentAtPath(dir.filePath("B.TextDoc"));
    EXPECT_EQ(controller.frontDocument(), again);
    EXPECT_EQ(controller.documents().size(), 2u);
}

TEST_F(DocumentTest, TitledDocumentsAutosaveInPlaceAfterTheLastChange)
{
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    document->edit("first");
    advance(3s);
    document->edit("second"); // restarts the wait
    advance(3s);
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "opened");
    advance(3s);
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "second");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.textdoc"}));
}

TEST_F(DocumentTest, AnUntitledDocumentsDraftComesBackAfterACrashAndGoesOnceSaved)
{
    const QString drafts = dir.filePath("Drafts");
    {
        auto document = newDocument();
        document->edit("unsaved work");
        advance(6s);
        ASSERT_FALSE(document->draftPath().isEmpty());
        const QString name = QFileInfo(document->draftPath()).fileName();
        EXPECT_EQ(entriesOf(drafts), QStringList({name, name + ".lock"})); // the draft and its writer's lock
        EXPECT_TRUE(document->isDocumentEdited()); // a draft is no save
        // The crash: the process goes without closing anything.
        controller.removeDocument(document.get());
    }
    pf::DocumentController afterCrash;
    afterCrash.addDocumentType(controller.documentTypes().front());
    afterCrash.reopenDrafts();
    ASSERT_EQ(afterCrash.documents().size(), 1u);
    auto back = std::dynamic_pointer_cast<TextDocument>(afterCrash.documents().front());
    EXPECT_EQ(back->text, "unsaved work");
    EXPECT_TRUE(back->isUntitled());
    EXPECT_TRUE(back->isDocumentEdited());

    pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest& request) -> std::optional<QString> {
        EXPECT_EQ(request.extension, "textdoc");
        return dir.filePath("Kept");
    });
    ASSERT_TRUE(back->saveDocument());
    EXPECT_EQ(back->filePath(), dir.filePath("Kept.textdoc"));
    EXPECT_EQ(readFile(dir.filePath("Kept.textdoc/text")), "unsaved work");
    EXPECT_TRUE(entriesOf(drafts).isEmpty());
}

// Another process's hold of a lock file: flock locks of separate opens conflict even within one process.
class ForeignLock {
public:
    explicit ForeignLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(fd_, 0) << path.toStdString();
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path.toStdString();
    }
    ~ForeignLock() { release(); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;
    // The process ends, a crash included: the kernel lets the lock go, the file stays.
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Whether another holder has the lock: this open's own lock is let go first.
    static bool isTaken(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        return taken;
    }

private:
    int fd_;
};

TEST_F(DocumentTest, ADraftIsReopenedOnlyOnceItsWriterIsGoneAndThenByOneEditor)
{
    const QString drafts = dir.filePath("Drafts");
    // A live editor's draft and its save under way; a live editor's draft not written yet; a lock whose
    // draft and writer are gone.
    writeFile(drafts + "/LIVE.textdoc/text", "live work");
    writeFile(drafts + "/.LIVE.textdoc.saving-0000abcd/text", "half written");
    auto live = std::make_unique<ForeignLock>(drafts + "/LIVE.textdoc.lock");
    auto planned = std::make_unique<ForeignLock>(drafts + "/PLANNED.textdoc.lock");
    writeFile(drafts + "/GONE.textdoc.lock", "");

    controller.reopenDrafts();
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(entriesOf(drafts), QStringList({".LIVE.textdoc.saving-0000abcd", "LIVE.textdoc", "LIVE.textdoc.lock",
                                              "PLANNED.textdoc.lock"}));
    // Discarding everything this editor has leaves the live one's work alone.
    pf::ScopedAlertSink dontSave([](const pf::Alert&) { return 1; });
    EXPECT_TRUE(controller.closeAllDocuments());
    EXPECT_EQ(readFile(drafts + "/LIVE.textdoc/text"), "live work");

    // The writers end: the draft comes back, held by this editor; what the crash left behind goes.
    live.reset();
    planned.reset();
    controller.reopenDrafts();
    ASSERT_EQ(controller.documents().size(), 1u);
    auto back = std::dynamic_pointer_cast<TextDocument>(controller.documents().front());
    EXPECT_EQ(back->text, "live work");
    EXPECT_EQ(back->draftPath(), drafts + "/LIVE.textdoc");
    EXPECT_EQ(entriesOf(drafts), QStringList({"LIVE.textdoc", "LIVE.textdoc.lock"}));
    EXPECT_TRUE(ForeignLock::isTaken(drafts + "/LIVE.textdoc.lock"));

    // A second editor reopening at the same time, and this one again, get nothing.
    pf::DocumentController other;
    other.addDocumentType(controller.documentTypes().front());
    other.reopenDrafts();
    controller.reopenDrafts();
    EXPECT_TRUE(other.documents().empty());
    EXPECT_EQ(controller.documents().size(), 1u);

    // The holder's own autosave keeps the lock; its Don't Save removes the draft, then the lock.
    back->undoManager().setGroupsByEvent(false);
    back->edit("more live work");
    advance(6s);
    EXPECT_EQ(readFile(drafts + "/LIVE.textdoc/text"), "more live work");
    EXPECT_TRUE(ForeignLock::isTaken(drafts + "/LIVE.textdoc.lock"));
    EXPECT_TRUE(controller.closeAllDocuments());
    EXPECT_TRUE(entriesOf(drafts).isEmpty());
}

TEST_F(DocumentTest, ANewDraftIsLockedFromTheChoiceOfItsPathUntilItGoesOrTheDocumentCloses)
{
    const QString drafts = dir.filePath("Drafts");
    auto document = newDocument();
    document->edit("work");
    clock.advance(6s);
    pf::drainMainQueue(); // the autosave chooses the draft's path and starts writing in the background
    const QStringList locks = QDir(drafts).entryList({"*.lock"});
    ASSERT_EQ(locks.size(), 1);
    EXPECT_TRUE(ForeignLock::isTaken(QDir(drafts).filePath(locks[0])));
    finishBackgroundWork();
    const QString draft = document->draftPath();
    ASSERT_FALSE(draft.isEmpty());
    EXPECT_EQ(QFileInfo(draft).fileName() + ".lock", locks[0]);
    EXPECT_TRUE(ForeignLock::isTaken(draft + ".lock"));
    // Another editor sharing the folder neither reopens it nor takes its save's temporaries.
    writeFile(QDir(drafts).filePath("." + QFileInfo(draft).fileName() + ".saving-00000001/text"), "half");
    pf::DocumentController other;
    other.addDocumentType(controller.documentTypes().front());
    other.reopenDrafts();
    EXPECT_TRUE(other.documents().empty());
    EXPECT_EQ(entriesOf(drafts).size(), 3u);
    QDir(QDir(drafts).filePath("." + QFileInfo(draft).fileName() + ".saving-00000001")).removeRecursively();

    // Saved under a name: the draft goes and its lock with it.
    pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest&) -> std::optional<QString> { return dir.filePath("Named"); });
    ASSERT_TRUE(document->saveDocument());
    EXPECT_TRUE(entriesOf(drafts).isEmpty());

    // An edited draft closed unasked is left for the next launch, unlocked.
    auto kept = newDocument();
    kept->edit("kept for later");
    advance(6s);
    const QString keptDraft = kept->draftPath();
    kept->close();
    EXPECT_TRUE(QFileInfo::exists(keptDraft));
    EXPECT_FALSE(QFileInfo::exists(keptDraft + ".lock"));
    other.reopenDrafts();
    EXPECT_EQ(other.documents().size(), 1u);
}

namespace {

// Reads what it knows and leaves out a file it cannot read ("unreadable"), as a reader skips a shape of an
// unknown kind: what it writes has the text alone.
class LossyTextDocument : public TextDocument {
public:
    bool readFromFileWrapper(const std::shared_ptr<pf::FileWrapper>& wrapper, const QString& type, QString* error) override
    {
        if (!TextDocument::readFromFileWrapper(wrapper, type, error))
            return false;
        losses = wrapper->child("unreadable") ? "1 shape could not be read and was left out." : "";
        package = nullptr;
        return true;
    }
    QString readLossDescription() const override { return losses; }

    QString losses;
};

// An editor starting: its controller, whose documents read what they can.
struct Launch {
    Launch() { controller.addDocumentType({"com.example.text", {"textdoc"}, true, "application/x-textdoc",
                                           [] { return std::make_shared<LossyTextDocument>(); }, {}, "text"}); }
    pf::DocumentController controller;
};

} // namespace

TEST_F(DocumentTest, ADraftReadWithLossesIsNeverWrittenOverAndTheUserIsToldWhatWasLeftOut)
{
    std::vector<pf::Alert> told;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        told.push_back(a);
        return 0;
    });
    // A crashed editor's draft that holds something this one cannot read.
    const QString drafts = dir.filePath("Drafts");
    writeFile(drafts + "/DAMAGED.textdoc/text", "draft work");
    writeFile(drafts + "/DAMAGED.textdoc/unreadable", "from a later version");
    writeFile(drafts + "/DAMAGED.textdoc.lock", "");
    const auto damaged = treeOf(drafts + "/DAMAGED.textdoc");
    const QString kept = drafts + "/Damaged/DAMAGED.textdoc";

    Launch first;
    first.controller.reopenDrafts();
    ASSERT_EQ(first.controller.documents().size(), 1u);
    auto back = std::dynamic_pointer_cast<LossyTextDocument>(first.controller.documents().front());
    EXPECT_EQ(back->text, "draft work");
    EXPECT_TRUE(back->isUntitled());
    EXPECT_TRUE(back->isDocumentEdited());
    EXPECT_EQ(back->displayName(), "Untitled (recovered)");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].messageText, "Some of “Untitled” could not be read.");
    EXPECT_EQ(told[0].informativeText, "1 shape could not be read and was left out. It opens as an untitled copy; "
                                       "the draft as it was is kept in “" + kept + "”.");
    // Its bytes are where the alert says, unlocked; the drafts folder holds nothing else.
    EXPECT_EQ(treeOf(kept), damaged);
    EXPECT_EQ(entriesOf(drafts), QStringList{"Damaged"});

    // The document's autosave writes a draft of its own, with what it could read.
    back->undoManager().setGroupsByEvent(false);
    back->edit("draft work, more");
    advance(6s);
    ASSERT_FALSE(back->draftPath().isEmpty());
    EXPECT_EQ(QFileInfo(back->draftPath()).path(), drafts);
    EXPECT_EQ(treeOf(back->draftPath()), (std::map<QString, QByteArray>{{"text", "file:draft work, more"}}));
    EXPECT_EQ(treeOf(kept), damaged);

    // Another crash: the next launch reopens that draft, and leaves the damaged one where it was put.
    first.controller.removeDocument(back.get());
    back.reset();
    Launch second;
    second.controller.reopenDrafts();
    ASSERT_EQ(second.controller.documents().size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<TextDocument>(second.controller.documents().front())->text, "draft work, more");
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(treeOf(kept), damaged);
}

TEST_F(DocumentTest, ALaunchRemovesTheSnapshotsOfDeadSessionsAndKeepsTheLiveOnes)
{
    const QString snapshots = cache.filePath("Snapshots");
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    // This editor's snapshot, and another running editor's.
    auto document = open("A.textdoc");
    ASSERT_TRUE(document && document->canRevert());
    const QStringList own = entriesOf(snapshots);
    ASSERT_EQ(own.size(), 2); // the snapshot and its lock
    writeFile(snapshots + "/LIVE/text", "live");
    auto live = std::make_unique<ForeignLock>(snapshots + "/LIVE.lock");
    // Left by editors killed: a snapshot with its lock file, one without any, a lock without its snapshot.
    writeFile(snapshots + "/DEAD/text", "dead");
    writeFile(snapshots + "/DEAD.lock", "");
    writeFile(snapshots + "/UNLOCKED/text", "dead too");
    writeFile(snapshots + "/GONE.lock", "");

    Launch launch;
    launch.controller.removeAbandonedSnapshots();
    EXPECT_EQ(sorted(entriesOf(snapshots)), sorted(own + QStringList{"LIVE", "LIVE.lock"}));
    EXPECT_EQ(readFile(snapshots + "/LIVE/text"), "live");
    EXPECT_TRUE(ForeignLock::isTaken(snapshots + "/LIVE.lock"));
    // This editor's snapshot is still the version to return to.
    pf::ScopedAlertSink revert([](const pf::Alert&) { return 0; });
    document->edit("changed");
    ASSERT_TRUE(document->revertDocumentToSaved());
    EXPECT_EQ(document->text, "opened");

    // The other editor is killed: the next launch removes its snapshot; closing the document, this one's.
    live->release();
    launch.controller.removeAbandonedSnapshots();
    EXPECT_EQ(entriesOf(snapshots).size(), 2);
    EXPECT_FALSE(entriesOf(snapshots).contains("LIVE"));
    document->close();
    EXPECT_TRUE(entriesOf(snapshots).isEmpty());
}

TEST_F(DocumentTest, TheThreeAnswersToSaveChanges)
{
    QStringList asked;
    int answer = 0;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        asked << a.messageText + " | " + a.buttons.join(",");
        return answer;
    });
    pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest&) -> std::optional<QString> {
        return dir.filePath("Saved.textdoc");
    });

    // Cancel: the document stays open and edited, its draft kept.
    auto document = newDocument();
    document->edit("work");
    advance(6s);
    const QString draft = document->draftPath();
    answer = 2;
    EXPECT_FALSE(controller.closeAllDocuments());
    EXPECT_EQ(asked, QStringList{"Save changes? | Save,Don't Save,Cancel"});
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(draft));

    // Don't Save: closed, the draft gone.
    answer = 1;
    EXPECT_TRUE(controller.closeAllDocuments());
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(document->windowsClosed, 1);
    EXPECT_FALSE(QFileInfo::exists(draft));

    // Save: the save panel's place, then closed.
    auto other = newDocument();
    other->edit("kept");
    answer = 0;
    EXPECT_TRUE(controller.closeAllDocuments());
    EXPECT_EQ(readFile(dir.filePath("Saved.textdoc/text")), "kept");

    // A titled document saves in place on close without asking.
    asked.clear();
    auto titled = open("A.textdoc");
    titled->edit("closing");
    EXPECT_TRUE(controller.closeAllDocuments());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "closing");
}

TEST_F(DocumentTest, AFailedSaveChangesNothing)
{
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    document->edit("changed");
    const auto before = treeOf(dir.filePath("A.textdoc"));
    QString error;
    document->failSerialising = true;
    EXPECT_FALSE(document->saveToPath(document->filePath(), document->fileType(), pf::Document::SaveOperation::Save, &error));
    EXPECT_EQ(error, "cannot serialise");
    document->failSerialising = false;
    {
        pf::ScopedPackageWriteFault fault(pf::packageWriter::Stage::Swap);
        EXPECT_FALSE(document->saveToPath(document->filePath(), document->fileType(), pf::Document::SaveOperation::Save, &error));
    }
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(treeOf(dir.filePath("A.textdoc")), before);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.textdoc"}));
}

TEST_F(DocumentTest, ABackgroundSaveWritesTheDocumentAsItWasWhenAsked)
{
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    const QString file = dir.filePath("A.textdoc/text");
    document->edit("first");
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    EXPECT_TRUE(document->isSaving());
    EXPECT_TRUE(pf::suddenTermination::isDisabled()); // quitting waits for it
    document->edit("second"); // while the bytes are written
    finishBackgroundWork();
    EXPECT_FALSE(document->isSaving());
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
    EXPECT_EQ(readFile(file), "first");
    EXPECT_TRUE(document->isDocumentEdited()); // "second" is not saved
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.textdoc"}));

    // Saves asked while one runs follow it in order; the last one asked is what stays.
    document->saveDocument(pf::Document::SaveMode::Background);
    document->edit("third");
    document->saveDocument(pf::Document::SaveMode::Background);
    document->edit("fourth");
    document->saveDocument(pf::Document::SaveMode::Background);
    finishBackgroundWork();
    EXPECT_EQ(readFile(file), "fourth");
    EXPECT_FALSE(document->isDocumentEdited());

    // A save waited for lets those under way end first.
    document->edit("fifth");
    document->saveDocument(pf::Document::SaveMode::Background);
    document->edit("sixth");
    QString error;
    ASSERT_TRUE(document->saveToPath(document->filePath(), document->fileType(), pf::Document::SaveOperation::Save, &error));
    EXPECT_EQ(readFile(file), "sixth");
    EXPECT_FALSE(document->isSaving());

    // A failure is shown once the save has ended; the package and the edited state stay as they were.
    QStringList alerts;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        alerts << a.messageText;
        return 0;
    });
    document->edit("seventh");
    const auto before = treeOf(dir.filePath("A.textdoc"));
    {
        pf::ScopedPackageWriteFault full(pf::packageWriter::Stage::Write, ENOSPC);
        document->saveDocument(pf::Document::SaveMode::Background);
        EXPECT_TRUE(alerts.isEmpty());
        document->waitForSaves();
    }
    EXPECT_EQ(alerts, QStringList{"The document \"A\" could not be saved."});
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(treeOf(dir.filePath("A.textdoc")), before);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.textdoc"}));

    // Closing a document whose save runs: the save ends first, and is what the file holds.
    document->saveDocument(pf::Document::SaveMode::Background);
    document->close();
    EXPECT_EQ(readFile(file), "seventh");
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
}

TEST_F(DocumentTest, ASaveAskedWhileTheFirstSaveAsRunsGoesWhereThatPutsTheDocument)
{
    auto document = newDocument();
    document->edit("new work");
    int panels = 0;
    pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest&) -> std::optional<QString> {
        ++panels;
        return dir.filePath("Named");
    });
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    document->edit("more work");
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    finishBackgroundWork();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(document->filePath(), dir.filePath("Named.textdoc"));
    EXPECT_EQ(readFile(dir.filePath("Named.textdoc/text")), "more work");
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, RevertAsksFirstAndReturnsToTheVersionAsOpened)
{
    std::vector<pf::Alert> asked;
    int answer = -1;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        asked.push_back(a);
        return answer;
    });
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    document->edit("autosaved");
    advance(6s);
    ASSERT_EQ(readFile(dir.filePath("A.textdoc/text")), "autosaved");
    document->edit("more");
    // Escape and Cancel keep everything: the document, its undo and the file.
    for (const int cancelled : {-1, 1}) {
        answer = cancelled;
        QString error;
        EXPECT_FALSE(document->revertDocumentToSaved(&error));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(document->text, "more");
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(document->undoManager().canUndo());
        EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "autosaved");
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].messageText, "Revert to the saved version of “A”?");
    EXPECT_EQ(asked[0].informativeText, "Your current changes will be lost.");
    EXPECT_EQ(asked[0].buttons, QStringList({"Revert", "Cancel"}));
    EXPECT_TRUE(asked[0].escapeCancels);

    answer = 0;
    QString error;
    ASSERT_TRUE(document->revertDocumentToSaved(&error)) << error.toStdString();
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(document->text, "opened");
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "opened");
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, QuittingAsksEveryDocumentAndWaitsForWorkUnderWay)
{
    pf::Application application(&controller);
    auto document = newDocument();
    document->edit("work");
    {
        pf::ScopedAlertSink cancel([](const pf::Alert&) { return 2; });
        EXPECT_FALSE(application.terminate());
        EXPECT_FALSE(application.isTerminating());
    }
    pf::ScopedAlertSink discard([](const pf::Alert&) { return 1; });
    auto titled = open("A.textdoc");
    pf::suddenTermination::disable(); // a save under way
    EXPECT_TRUE(application.terminate());
    advance(1s);
    EXPECT_TRUE(application.isTerminating());
    EXPECT_EQ(controller.willTerminate, 0);
    // The documents stay open for the shut-down work, and are closed when it has ended; what that work
    // changed in a saved document is saved with it.
    EXPECT_EQ(controller.documents().size(), 2u);
    titled->edit("by a shut-down script");
    pf::suddenTermination::enable();
    advance(200ms);
    EXPECT_EQ(controller.willTerminate, 1);
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "by a shut-down script");
}

TEST_F(DocumentTest, ClosingTheLastWindowQuitsOnceLaunchingHasFinished)
{
    pf::Application application(&controller);
    // Qt tells that the last window closed only while the program's event loop runs.
    const auto showAndCloseInEventLoop = [](QWidget& window) {
        QTimer::singleShot(0, qApp, [&window] {
            window.show();
            window.close();
            QCoreApplication::exit();
        });
        QApplication::exec();
    };
    // The launch's alert about a file that could not be opened may be its only window: the launch goes on
    // (to a new untitled document).
    QWidget alert;
    showAndCloseInEventLoop(alert);
    EXPECT_FALSE(application.isTerminating());
    EXPECT_EQ(controller.willTerminate, 0);

    application.finishLaunching();
    QWidget window;
    showAndCloseInEventLoop(window);
    EXPECT_TRUE(application.isTerminating());
    EXPECT_EQ(controller.willTerminate, 1);
}

TEST_F(DocumentTest, APackageNamedWithATrailingSlashIsItsFolder)
{
    // As a shell completes a folder: "quorvel A.textdoc/".
    const auto opened = controller.openDocumentAtPath(dir.filePath("A.textdoc/"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->filePath(), dir.filePath("A.textdoc"));
    for (const QString& spelling : {dir.filePath("A.textdoc"), dir.filePath("A.textdoc//"), dir.filePath("Drafts/../A.textdoc/")}) {
        EXPECT_EQ(controller.documentForPath(spelling), opened) << spelling.toStdString();
        EXPECT_EQ(controller.openDocumentAtPath(spelling), opened) << spelling.toStdString();
    }
    EXPECT_EQ(controller.documents().size(), 1u);

    // One that cannot be opened is named in the alert, slash or not.
    writeFile(dir.filePath("Empty.textdoc/other"), "no text here");
    QString error;
    EXPECT_FALSE(controller.openDocumentAtPath(dir.filePath("Empty.textdoc/"), &error));
    const pf::Alert alert = pf::DocumentController::openFailureAlert(dir.filePath("Empty.textdoc/"), error);
    EXPECT_EQ(alert.messageText, "The document “Empty.textdoc” could not be opened.");
    EXPECT_EQ(alert.informativeText, "no text");
}

TEST_F(DocumentTest, OnePackageIsOneDocumentWhicheverLinkNamesIt)
{
    // A link to the folder holding the package, one to the package itself, and a link to that link.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("Linked")));
    ASSERT_TRUE(QFile::link(dir.filePath("A.textdoc"), dir.filePath("Link.textdoc")));
    ASSERT_TRUE(QFile::link(dir.filePath("Link.textdoc"), dir.filePath("Linked/Again.textdoc")));
    const QString spellings[] = {dir.filePath("A.textdoc"), dir.filePath("Linked/A.textdoc/"), dir.filePath("Link.textdoc"),
                                 dir.filePath("Linked/Again.textdoc")};
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        ADD_FAILURE() << a.messageText.toStdString();
        return 1;
    });
    // Whichever folder it is opened through first (a link is no package of its own), every spelling, and
    // File > Open, answers that document.
    for (const QString& first : {spellings[0], spellings[1]}) {
        SCOPED_TRACE(first.toStdString());
        const auto opened = controller.openDocumentAtPath(first);
        ASSERT_TRUE(opened);
        for (const QString& other : spellings) {
            EXPECT_EQ(controller.openDocumentAtPath(other), opened) << other.toStdString();
            pf::ScopedOpenPanelSink panel([&](const QStringList&) { return QStringList{other}; });
            controller.openDocument();
            EXPECT_EQ(controller.frontDocument(), opened) << other.toStdString();
        }
        EXPECT_EQ(controller.documents().size(), 1u);
        opened->close();
    }

    // A package deleted while open is still that document's: its next save writes it again there.
    const auto opened = open("A.textdoc");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(QDir(dir.filePath("A.textdoc")).removeRecursively());
    EXPECT_EQ(controller.documentForPath(dir.filePath("Linked/A.textdoc")), opened);
    EXPECT_EQ(controller.documentForPath(dir.filePath("Linked/B.textdoc")), nullptr);
}

TEST_F(DocumentTest, SaveAsNeverReplacesThePackageOfAnotherOpenDocument)
{
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("Linked")));
    writeFile(dir.filePath("Gone.textdoc/text"), "to be deleted");
    auto first = open("A.textdoc");
    auto gone = open("Gone.textdoc");
    ASSERT_TRUE(first && gone);
    first->edit("unsaved work of A");
    ASSERT_TRUE(QDir(dir.filePath("Gone.textdoc")).removeRecursively()); // its next save writes it again
    auto document = newDocument();
    document->edit("new work");
    const auto packageA = treeOf(dir.filePath("A.textdoc"));

    // Through the panel, whichever way the name is given: an alert naming the document, then the panel again.
    struct Case {
        const char* chosen;
        const char* name;
        const char* holder;
    };
    for (const Case& c : {Case{"A", "A.textdoc", "A"}, Case{"Linked/A.textdoc", "A.textdoc", "A"}, Case{"Gone", "Gone.textdoc", "Gone"}}) {
        SCOPED_TRACE(c.chosen);
        QStringList offered;
        pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest& request) -> std::optional<QString> {
            offered << request.suggestedName;
            if (offered.size() > 1)
                return std::nullopt;
            return dir.filePath(c.chosen);
        });
        std::vector<pf::Alert> asked;
        pf::ScopedAlertSink alert([&](const pf::Alert& a) {
            asked.push_back(a);
            return 0; // Replace, were it asked
        });
        EXPECT_FALSE(document->saveDocumentAs());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].messageText, QString("“%1” is open in another window and cannot be replaced.").arg(c.name));
        EXPECT_EQ(asked[0].informativeText, QString("Close the document “%1” first, or choose another name.").arg(c.holder));
        EXPECT_EQ(offered.size(), 2);
    }
    // Below the panel, whoever asks: Save As and Save To fail.
    for (const auto operation : {pf::Document::SaveOperation::SaveAs, pf::Document::SaveOperation::SaveTo}) {
        QString error;
        EXPECT_FALSE(document->saveToPath(dir.filePath("Linked/A.textdoc"), document->fileType(), operation, &error));
        EXPECT_EQ(error, "“A.textdoc” is open in another window; it was not replaced.");
    }
    EXPECT_TRUE(document->isUntitled());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(treeOf(dir.filePath("A.textdoc")), packageA);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Gone.textdoc")));
    EXPECT_EQ(first->filePath(), dir.filePath("A.textdoc"));
    ASSERT_TRUE(first->saveDocument());
    EXPECT_EQ(readFile(dir.filePath("A.textdoc/text")), "unsaved work of A");

    // Two Save As to one new name at once: the one that started first has it, the other fails.
    auto second = newDocument();
    second->edit("second's work");
    QString secondError;
    document->saveToPathInBackground(dir.filePath("Same.textdoc"), document->fileType(), pf::Document::SaveOperation::SaveAs, {});
    second->saveToPathInBackground(dir.filePath("Linked/Same.textdoc"), second->fileType(), pf::Document::SaveOperation::SaveAs,
                                   [&](bool, const QString& error) { secondError = error; });
    finishBackgroundWork();
    EXPECT_EQ(document->filePath(), dir.filePath("Same.textdoc"));
    EXPECT_EQ(readFile(dir.filePath("Same.textdoc/text")), "new work");
    EXPECT_EQ(secondError, "“Same.textdoc” is open in another window; it was not replaced.");
    EXPECT_TRUE(second->isUntitled());
    EXPECT_TRUE(second->isDocumentEdited());
}

TEST_F(DocumentTest, SaveAsAsksAboutThePathItWritesAndNeverReplacesAFolderThatIsNoPackage)
{
    writeFile(dir.filePath("B.textdoc/text"), "another document");
    writeFile(dir.filePath("Plain.textdoc/keep.txt"), "not a document");
    const auto packageB = treeOf(dir.filePath("B.textdoc"));
    const auto plain = treeOf(dir.filePath("Plain.textdoc"));
    const QString replaceB = "“B.textdoc” already exists. Do you want to replace it?";
    const QString folderPlain = "“Plain.textdoc” is a folder and cannot be replaced.";
    struct Case {
        const char* what;
        bool titled;                // the document was opened from A.textdoc
        QStringList panelAnswers;   // names the panel answers in turn; then it is cancelled
        std::vector<int> replies;   // to the alerts, in turn
        QStringList expectedAlerts;
        bool saved;
        const char* savedAt;
    };
    const Case cases[] = {
        {"existing package typed without its extension, Cancel", false, {"B"}, {1}, {replaceB}, false, nullptr},
        {"existing package typed without its extension, Replace", false, {"B"}, {0}, {replaceB}, true, "B.textdoc"},
        {"Cancel, then another name", false, {"B", "C"}, {1}, {replaceB}, true, "C.textdoc"},
        {"a folder that is no package", false, {"Plain"}, {}, {folderPlain}, false, nullptr},
        {"the document's own file", true, {"A"}, {}, {}, true, "A.textdoc"},
        {"a new name", true, {"New.textdoc"}, {}, {}, true, "New.textdoc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = c.titled ? open("A.textdoc") : newDocument();
        ASSERT_TRUE(document);
        document->edit("new work");
        QStringList offered;
        pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest& request) -> std::optional<QString> {
            offered << request.suggestedName;
            if (offered.size() > c.panelAnswers.size())
                return std::nullopt;
            return dir.filePath(c.panelAnswers[offered.size() - 1]);
        });
        QStringList asked;
        pf::ScopedAlertSink alert([&](const pf::Alert& a) {
            asked << a.messageText;
            return asked.size() <= int(c.replies.size()) ? c.replies[std::size_t(asked.size() - 1)] : 1;
        });
        const QString name = document->displayName();
        EXPECT_EQ(document->saveDocumentAs(), c.saved);
        EXPECT_EQ(asked, c.expectedAlerts);
        // A titled document's panel opens beside its file, an untitled one's with the name alone.
        ASSERT_FALSE(offered.isEmpty());
        EXPECT_EQ(offered[0], c.titled ? dir.filePath("A") : name);
        if (!c.expectedAlerts.isEmpty() && !c.saved) {
            // After No the panel comes back where the user was.
            ASSERT_EQ(offered.size(), 2);
            EXPECT_EQ(offered[1], dir.filePath(QString(c.panelAnswers[0]) + ".textdoc"));
        }
        if (c.saved) {
            EXPECT_EQ(document->filePath(), dir.filePath(c.savedAt));
            EXPECT_EQ(readFile(dir.filePath(QString(c.savedAt) + "/text")), "new work");
        }
        if (!c.saved || QString(c.savedAt) != "B.textdoc") {
            EXPECT_EQ(treeOf(dir.filePath("B.textdoc")), packageB);
        }
        EXPECT_EQ(treeOf(dir.filePath("Plain.textdoc")), plain);
        document->close();
        writeFile(dir.filePath("B.textdoc/text"), "another document");
    }
}

TEST_F(DocumentTest, SaveAsAndSaveToFailOnAFolderThatIsNoPackageOfTheType)
{
    writeFile(dir.filePath("Plain.textdoc/keep.txt"), "not a document");
    writeFile(dir.filePath("Folder/text/inside"), "a folder named like the contents file");
    writeFile(dir.filePath("B.textdoc/text"), "another document");
    auto document = open("A.textdoc");
    ASSERT_TRUE(document);
    document->edit("new work");
    for (const auto operation : {pf::Document::SaveOperation::SaveAs, pf::Document::SaveOperation::SaveTo}) {
        for (const char* target : {"Plain.textdoc", "Folder"}) {
            SCOPED_TRACE(target);
            const auto before = treeOf(dir.filePath(target));
            QString error;
            EXPECT_FALSE(document->saveToPath(dir.filePath(target), document->fileType(), operation, &error));
            EXPECT_EQ(error, QString("“%1” is a folder that is not a document of this kind; it was not replaced.").arg(target));
            EXPECT_EQ(treeOf(dir.filePath(target)), before);
            EXPECT_EQ(document->filePath(), dir.filePath("A.textdoc"));
        }
    }
    // In the background too, the way the Save As command writes.
    bool failed = false;
    document->saveToPathInBackground(dir.filePath("Plain.textdoc"), document->fileType(), pf::Document::SaveOperation::SaveAs,
                                     [&](bool ok, const QString&) { failed = !ok; });
    finishBackgroundWork();
    EXPECT_TRUE(failed);
    EXPECT_EQ(readFile(dir.filePath("Plain.textdoc/keep.txt")), "not a document");
    // A package of the type is a document's to replace.
    QString error;
    EXPECT_TRUE(document->saveToPath(dir.filePath("B.textdoc"), document->fileType(), pf::Document::SaveOperation::SaveTo, &error))
        << error.toStdString();
    EXPECT_EQ(readFile(dir.filePath("B.textdoc/text")), "new work");
    EXPECT_TRUE(document->isDocumentEdited()); // a copy saved elsewhere
}

namespace {

QImage pictureOf(const QVariant& decoration) { return decoration.value<QIcon>().pixmap(16, 16).toImage(); }

} // namespace

TEST_F(DocumentTest, TheOpenPanelOpensAPackageChosenAnyWayAndNeverBrowsesIntoIt)
{
    writeFile(dir.filePath("Plain/inside.png"), "a plain folder beside the package");
    const QString package = dir.filePath("A.textdoc");
    struct Way {
        const char* what;
        std::function<void(QFileDialog&)> choose;
    };
    const Way ways[] = {
        {"selected, then Open",
         [](QFileDialog& dialog) {
             clickRow(dialog, rowNamed(dialog, "A.textdoc"));
             QTest::mouseClick(acceptButtonOf(dialog), Qt::LeftButton);
         }},
        {"double-clicked", [](QFileDialog& dialog) { doubleClickRow(dialog, rowNamed(dialog, "A.textdoc")); }},
        {"its path typed", [&](QFileDialog& dialog) { typeAndReturn(dialog, package); }},
        {"its path typed with a slash", [&](QFileDialog& dialog) { typeAndReturn(dialog, package + "/"); }},
        {"its contents file typed", [&](QFileDialog& dialog) { typeAndReturn(dialog, package + "/text"); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        QStringList asked;
        pf::ScopedAlertSink alert([&](const pf::Alert& a) {
            asked << a.messageText + " " + a.informativeText;
            return 0;
        });
        QString shownAfter;
        FileDialogDriver driver({[&](QFileDialog& dialog) {
            dialog.setDirectory(dir.path());
            // A package shows as a document, a plain folder as a folder.
            const QModelIndex packageRow = rowNamed(dialog, "A.textdoc");
            const QModelIndex folderRow = rowNamed(dialog, "Plain");
            ASSERT_TRUE(packageRow.isValid() && folderRow.isValid());
            const QFileIconProvider icons;
            EXPECT_EQ(pictureOf(packageRow.data(Qt::DecorationRole)), pictureOf(icons.icon(QFileIconProvider::File)));
            EXPECT_NE(pictureOf(packageRow.data(Qt::DecorationRole)), pictureOf(folderRow.data(Qt::DecorationRole)));
            // Nothing dragged in the list moves on disk: no row takes a drop or a new name.
            EXPECT_FALSE(folderRow.flags() & (Qt::ItemIsDropEnabled | Qt::ItemIsEditable));
            way.choose(dialog);
            shownAfter = dialog.directory().absolutePath();
        }});
        controller.openDocument();
        EXPECT_EQ(driver.dialogsDriven(), 1);
        EXPECT_EQ(driver.strayBoxes(), 0);
        EXPECT_TRUE(asked.isEmpty()) << asked.join("; ").toStdString();
        EXPECT_EQ(shownAfter, dir.path()); // never inside the package
        ASSERT_EQ(controller.documents().size(), 1u);
        EXPECT_EQ(controller.frontDocument()->filePath(), package);
        controller.frontDocument()->close();
    }
}

// A panel for pictures offers pictures and folders, folders first: not the documents' packages, which are
// folders too.
TEST_F(DocumentTest, AnOpenPanelForOtherFilesShowsNoPackage)
{
    auto document = newDocument();
    document->edit("work");
    QString error;
    ASSERT_TRUE(document->saveToPath(dir.filePath("A.textdoc"), document->fileType(), pf::Document::SaveOperation::SaveTo, &error))
        << error.toStdString();
    writeFile(dir.filePath("plain/inside.png"), "a plain folder");
    writeFile(dir.filePath("picture.png"), "a picture");
    writeFile(dir.filePath("notes.txt"), "no picture");
    QStringList shown;
    FileDialogDriver driver({[&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        ASSERT_TRUE(rowNamed(dialog, "picture.png").isValid());
        QListView* list = listOf(dialog);
        const auto rows = [&] {
            QStringList names;
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                names << list->model()->index(row, 0, list->rootIndex()).data().toString();
            return names;
        };
        // The file system model sorts a moment after it lists: the panel's order is the one it settles on.
        for (QDeadlineTimer deadline(20000); rows() != QStringList{"plain", "picture.png"} && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        shown = rows();
        dialog.reject();
    }});
    EXPECT_TRUE(pf::sinkOf<pf::OpenPanelSink>()({"png", "jpg"}).isEmpty());
    EXPECT_EQ(driver.dialogsDriven(), 1);
    // Folders first, as the file system model sorts them.
    EXPECT_EQ(shown, (QStringList{"plain", "picture.png"}));
}

TEST_F(DocumentTest, TheSavePanelPicksAClickedPackagesNameAndSaveAsAsksOnceAboutIt)
{
    auto document = newDocument();
    document->edit("new work");
    const auto before = treeOf(dir.filePath("A.textdoc"));
    QStringList asked;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        asked << a.messageText;
        return 1; // Cancel
    });
    QString named, button, shownAfter;
    FileDialogDriver driver({[&](QFileDialog& dialog) {
                                 dialog.setDirectory(dir.path());
                                 clickRow(dialog, rowNamed(dialog, "A.textdoc"));
                                 named = nameFieldOf(dialog)->text();
                                 button = acceptButtonOf(dialog)->text();
                                 QTest::mouseClick(acceptButtonOf(dialog), Qt::LeftButton);
                                 shownAfter = dialog.directory().absolutePath();
                             },
                             // Shown again after Cancel: where the user was, the package's name offered.
                             [&](QFileDialog& dialog) {
                                 EXPECT_EQ(dialog.directory().absolutePath(), dir.path());
                                 EXPECT_EQ(nameFieldOf(dialog)->text(), "A.textdoc");
                                 dialog.reject();
                             }});
    EXPECT_FALSE(document->saveDocumentAs());
    EXPECT_EQ(driver.dialogsDriven(), 2);
    EXPECT_EQ(driver.strayBoxes(), 0); // the dialog itself asked nothing
    EXPECT_EQ(named, "A.textdoc");
    EXPECT_FALSE(button.contains("Open")) << button.toStdString();
    EXPECT_EQ(shownAfter, dir.path());
    EXPECT_EQ(asked, QStringList{"“A.textdoc” already exists. Do you want to replace it?"});
    EXPECT_TRUE(document->isUntitled());
    EXPECT_EQ(treeOf(dir.filePath("A.textdoc")), before);
}
