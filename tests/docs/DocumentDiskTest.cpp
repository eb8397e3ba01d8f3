// A package changed on disk by someone else is never saved over without asking: every save in place
// compares the package with what the document last read or wrote, asks, and does what the user chose.
#include "docs/DocsTestSupport.h"

#include "platform/docs/Document.h"
#include "platform/docs/DocumentController.h"
#include "platform/docs/PackageWriter.h"
#include "platform/kit/Services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace docs_test;
using namespace std::chrono_literals;

namespace {

const QString changedMessage = "The document “A” was changed by another application.";
const QString changedInformative = "It changed on disk since you opened or last saved it. Keep your version, take "
                                   "the version on disk, or save yours under another name?";
const QStringList changedButtons = {"Keep Mine", "Take Theirs", "Save As…"};
constexpr int keepMine = 0, takeTheirs = 1, saveAs = 2, cancel = -1;
const QString revertMessage = "Revert to the saved version of “A”?";
// Revert's question about a package changed on disk, asked once the user said Revert.
const QString revertChangedInformative = "It changed on disk since you opened or last saved it. Take the version on "
                                         "disk, or revert to the version you opened or last saved and replace the one "
                                         "on disk with it?";
const QStringList revertChangedButtons = {"Take Theirs", "Replace Theirs", "Cancel"};

class DocumentDiskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pf::Document::setDraftsFolderForTesting(dir.filePath("Drafts"));
        controller.addDocumentType({"com.example.text", {"textdoc"}, true, "application/x-textdoc",
                                    [] { return std::make_shared<TextDocument>(); }, {}});
        writeFile(package + "/text", "opened");
    }
    void TearDown() override
    {
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        pf::Document::setDraftsFolderForTesting({});
    }

    std::shared_ptr<TextDocument> open()
    {
        QString error;
        auto document = std::dynamic_pointer_cast<TextDocument>(controller.openDocumentAtPath(package, &error));
        EXPECT_TRUE(document) << error.toStdString();
        if (document)
            document->undoManager().setGroupsByEvent(false);
        return document;
    }
public:
    // Moves the clock on and lets what it started end (autosaves write in the background).
    void advance(std::chrono::nanoseconds by)
    {
        clock.advance(by);
        pf::drainMainQueue();
        finishBackgroundWork();
    }
protected:
    // Another program's save: a whole new tree swapped in, as our own writer does it.
    void rewriteWithWriter(const QByteArray& text)
    {
        auto root = pf::FileWrapper::directory();
        root->setChild("text", pf::FileWrapper::regularFile(text));
        root->setChild("theirs", pf::FileWrapper::regularFile("their own file"));
        QString error;
        ASSERT_TRUE(pf::packageWriter::write(*root, package, &error)) << error.toStdString();
    }
    // An editor that writes the file itself.
    void rewriteInPlace(const QByteArray& text) { writeFile(package + "/text", text); }

    // The questions asked, answered with `answer`.
    struct Asked {
        QString message;
        QString informative;
        QStringList buttons;
        bool escapeCancels = false;
    };
    std::vector<Asked> asked;
    int answer = keepMine;
    // Run once while the next question is up.
    std::function<void()> whileAsked;
    // Set: the program's own message box answers instead.
    bool useProgramsBox = false;
    pf::AlertSink programsBox = pf::sinkOf<pf::AlertSink>();
    pf::ScopedAlertSink alerts{[this](const pf::Alert& alert) {
        asked.push_back({alert.messageText, alert.informativeText, alert.buttons, alert.escapeCancels});
        if (whileAsked)
            std::exchange(whileAsked, nullptr)();
        if (useProgramsBox)
            return programsBox(alert);
        return alert.buttons == changedButtons || alert.buttons == revertChangedButtons ? answer : 0;
    }};
    // Runs `act` on the next message box once it is up (inside its own event loop).
    static void whenTheBoxShows(std::function<void(QMessageBox&)> act)
    {
        QTimer::singleShot(10, [act = std::move(act)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                whenTheBoxShows(act);
                return;
            }
            act(*box);
        });
    }
    QStringList panels;
    std::optional<QString> panelAnswer;
    pf::ScopedSavePanelSink panel{[this](const pf::SavePanelRequest& request) {
        panels << request.suggestedName;
        return panelAnswer;
    }};

    pf::VirtualClock clock;
    QTemporaryDir dir;
    QString package = dir.filePath("A.textdoc");
    pf::DocumentController controller;
    pf::ScopedLogSink quiet{[](const QString&) {}};
};

// The ways a document saves in place; each asks before writing over a package someone else changed.
struct SaveInPlace {
    const char* name;
    bool explicitSave;
    std::function<void(DocumentDiskTest&, TextDocument&)> run;
};

} // namespace

TEST_F(DocumentDiskTest, EverySaveInPlaceAsksBeforeWritingOverAPackageChangedBehindItsBack)
{
    const std::vector<SaveInPlace> saves = {
        {"the autosave timer", false, [](DocumentDiskTest& test, TextDocument&) { test.advance(6s); }},
        {"autosave() on close and quit", false, [](DocumentDiskTest&, TextDocument& document) { document.autosave(); }},
        {"Save", true, [](DocumentDiskTest&, TextDocument& document) { document.saveDocument(); }},
        {"Save in the background", true,
         [](DocumentDiskTest&, TextDocument& document) {
             document.saveDocument(pf::Document::SaveMode::Background);
             finishBackgroundWork();
         }},
    };
    auto document = open();
    ASSERT_TRUE(document);
    int round = 0;
    for (const SaveInPlace& save : saves) {
        for (const bool withWriter : {true, false}) {
            SCOPED_TRACE(std::string(save.name) + (withWriter ? ", rewritten by a writer" : ", written in place"));
            // A longer text each time: a file rewritten within the clock's tick still differs in size.
            const QByteArray theirs = "theirs " + QByteArray(++round, '!');
            if (withWriter)
                rewriteWithWriter(theirs);
            else
                rewriteInPlace(theirs);
            const QString mine = "mine " + QString(round, '+');
            document->edit(mine);
            asked.clear();
            save.run(*this, *document);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].message, changedMessage);
            EXPECT_EQ(asked[0].informative, changedInformative);
            EXPECT_EQ(asked[0].buttons, changedButtons);
            EXPECT_EQ(asked[0].escapeCancels, save.explicitSave);
            // Keep Mine: ours on disk, byte for byte.
            EXPECT_EQ(readFile(package + "/text"), mine.toUtf8());
            EXPECT_FALSE(document->isDocumentEdited());

            // Written by us since: nothing to ask about.
            document->edit(mine + " again");
            save.run(*this, *document);
            EXPECT_EQ(asked.size(), 1u);
            EXPECT_EQ(readFile(package + "/text"), (mine + " again").toUtf8());
        }
    }
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"A.textdoc"});
}

TEST_F(DocumentDiskTest, TakeTheirsReadsThePackageOnDiskAndMakesItTheVersionToRevertTo)
{
    auto document = open();
    ASSERT_TRUE(document);
    document->edit("mine");
    rewriteWithWriter("theirs, longer");
    const auto theirs = treeOf(package);
    answer = takeTheirs;
    // While the question is up, other saves in place neither ask again nor write.
    whileAsked = [&] {
        EXPECT_FALSE(document->autosave());
        EXPECT_FALSE(document->saveDocument());
        EXPECT_EQ(treeOf(package), theirs);
    };
    advance(6s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(treeOf(package), theirs);
    EXPECT_EQ(document->text, "theirs, longer");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager().canUndo());
    EXPECT_FALSE(document->differsFromRevertVersion());

    // What was taken is what the document saves from now on, without asking, and what Revert returns to.
    document->edit("edited theirs");
    advance(6s);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(readFile(package + "/text"), "edited theirs");
    EXPECT_EQ(readFile(package + "/theirs"), "their own file");
    ASSERT_TRUE(document->revertDocumentToSaved());
    EXPECT_EQ(document->text, "theirs, longer");
    EXPECT_EQ(treeOf(package), theirs);
}

TEST_F(DocumentDiskTest, SaveAsKeepsBothVersionsAndCancellingItWritesNothing)
{
    auto document = open();
    ASSERT_TRUE(document);
    document->edit("mine");
    rewriteInPlace("theirs, longer");
    const auto theirs = treeOf(package);

    // Cancelled, from the autosave: nothing written, and the autosaves that follow neither ask nor write.
    answer = saveAs;
    advance(6s);
    EXPECT_EQ(asked.size(), 1u);
    // The panel opens beside the document's file.
    EXPECT_EQ(panels, QStringList{dir.filePath("A")});
    document->edit("mine, more");
    advance(6s);
    QString error;
    EXPECT_FALSE(document->autosave(&error));
    EXPECT_EQ(error, changedMessage);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(treeOf(package), theirs);
    EXPECT_TRUE(document->isDocumentEdited());

    // Save asks again; Escape is Cancel there: nothing written.
    answer = cancel;
    EXPECT_FALSE(document->saveDocument());
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].escapeCancels);
    EXPECT_EQ(treeOf(package), theirs);
    EXPECT_TRUE(document->isDocumentEdited());

    // Save As…: ours under the new name, theirs where it was.
    answer = saveAs;
    panelAnswer = dir.filePath("Mine");
    EXPECT_TRUE(document->saveDocument());
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(document->filePath(), dir.filePath("Mine.textdoc"));
    EXPECT_EQ(treeOf(dir.filePath("Mine.textdoc")), (std::map<QString, QByteArray>{{"text", "file:mine, more"}}));
    EXPECT_EQ(treeOf(package), theirs);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentDiskTest, OwnSavesAndAPackageDeletedOrMovedAskNothing)
{
    auto document = open();
    ASSERT_TRUE(document);
    // Saves of every kind in a row, some while another runs, and Revert's snapshots among them.
    document->edit("one");
    advance(6s);
    document->edit("two");
    ASSERT_TRUE(document->saveDocument());
    document->edit("three");
    document->saveDocument(pf::Document::SaveMode::Background);
    document->edit("four");
    document->saveDocument(pf::Document::SaveMode::Background);
    finishBackgroundWork();
    document->edit("five");
    ASSERT_TRUE(document->revertDocumentToSaved());
    document->edit("six");
    ASSERT_TRUE(document->autosave());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, revertMessage); // Revert's own question only
    asked.clear();
    EXPECT_EQ(readFile(package + "/text"), "six");

    // Deleted: the autosave writes it again.
    pf::packageWriter::removeTree(package);
    document->edit("seven");
    advance(6s);
    EXPECT_EQ(readFile(package + "/text"), "seven");
    // Moved away by another program: the document follows it, and Save writes it where it now is.
    const QString moved = dir.filePath("Moved.textdoc");
    ASSERT_TRUE(QDir().rename(package, moved));
    document->edit("eight");
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(readFile(moved + "/text"), "eight");
    EXPECT_FALSE(QFileInfo::exists(package));
    EXPECT_EQ(document->filePath(), moved);
    EXPECT_EQ(document->displayName(), "Moved");
    EXPECT_TRUE(asked.empty());
}

TEST_F(DocumentDiskTest, RevertIsOfferedWhileTheDocumentDiffersFromTheVersionItReturnsTo)
{
    auto document = open();
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->differsFromRevertVersion());
    document->edit("one");
    advance(6s);
    ASSERT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->differsFromRevertVersion()); // an autosave is no version to return to
    document->undoManager().undo();
    EXPECT_FALSE(document->differsFromRevertVersion());
    document->undoManager().redo();
    EXPECT_TRUE(document->differsFromRevertVersion());

    // Saved: the new version to return to, through autosaves and undo alike.
    ASSERT_TRUE(document->saveDocument());
    EXPECT_FALSE(document->differsFromRevertVersion());
    document->edit("two");
    advance(6s);
    EXPECT_TRUE(document->differsFromRevertVersion());
    ASSERT_TRUE(document->revertDocumentToSaved());
    EXPECT_EQ(document->text, "one");
    EXPECT_EQ(readFile(package + "/text"), "one");
    EXPECT_FALSE(document->differsFromRevertVersion());
}

// The question as the user sees it: the program's message box, driven by keys and clicks.
TEST_F(DocumentDiskTest, TheRealQuestionLetsEscapeCancelOnlyAnExplicitSave)
{
    useProgramsBox = true;
    auto document = open();
    ASSERT_TRUE(document);
    document->edit("mine");
    rewriteInPlace("theirs, longer");

    // Save: Escape puts the question away and nothing is written.
    bool answered = false;
    whenTheBoxShows([&](QMessageBox& box) {
        EXPECT_EQ(box.text(), changedMessage);
        QTest::keyClick(&box, Qt::Key_Escape);
        answered = true;
    });
    EXPECT_FALSE(document->saveDocument());
    EXPECT_TRUE(answered);
    EXPECT_EQ(readFile(package + "/text"), "theirs, longer");
    EXPECT_TRUE(document->isDocumentEdited());

    // An autosave (closing the document): Escape leaves the question up; Take Theirs clicked.
    rewriteInPlace("theirs, longer still");
    bool stayedUp = false;
    whenTheBoxShows([&](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
        stayedUp = box.isVisible();
        for (QAbstractButton* button : box.buttons())
            if (button->text() == "Take Theirs")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_TRUE(document->canCloseDocument());
    EXPECT_TRUE(stayedUp);
    EXPECT_EQ(document->text, "theirs, longer still");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(readFile(package + "/text"), "theirs, longer still");
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(DocumentDiskTest, RevertNeverReplacesAPackageChangedBehindItsBackUnasked)
{
    struct Answer {
        const char* name;
        int answer;
        // What the document shows after, and what the package holds.
        QString text;
        bool theirsOnDisk;
    };
    const std::vector<Answer> answers = {
        {"Escape", cancel, "mine", true},
        {"Cancel", 2, "mine", true},
        {"Take Theirs", 0, "theirs", true},
        {"Replace Theirs", 1, "opened", false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        pf::packageWriter::removeTree(package);
        writeFile(package + "/text", "opened");
        auto document = open();
        ASSERT_TRUE(document);
        document->edit("mine");
        rewriteWithWriter("theirs");
        const auto theirs = treeOf(package);
        asked.clear();
        answer = a.answer;
        QString error;
        const bool reverted = a.text != "mine";
        EXPECT_EQ(document->revertDocumentToSaved(&error), reverted);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].message, revertMessage);
        EXPECT_EQ(asked[1].message, changedMessage);
        EXPECT_EQ(asked[1].informative, revertChangedInformative);
        EXPECT_EQ(asked[1].buttons, revertChangedButtons);
        EXPECT_TRUE(asked[1].escapeCancels);
        EXPECT_EQ(document->text, a.text);
        if (a.theirsOnDisk)
            EXPECT_EQ(treeOf(package), theirs);
        else
            EXPECT_EQ(treeOf(package), (std::map<QString, QByteArray>{{"text", "file:opened"}}));
        EXPECT_EQ(document->isDocumentEdited(), !reverted);
        EXPECT_EQ(document->undoManager().canUndo(), !reverted);
        if (reverted) {
            // What the document now shows is the version on disk and the one to return to: saves ask nothing.
            EXPECT_FALSE(document->differsFromRevertVersion());
            document->edit("edited after");
            advance(6s);
            EXPECT_EQ(asked.size(), 2u);
            EXPECT_EQ(readFile(package + "/text"), "edited after");
        }
        document->close();
    }
}

// Revert's question as the user sees it: the program's message box, driven by keys.
TEST_F(DocumentDiskTest, TheRealRevertQuestionCancelsOnEscapeAndRevertsOnReturn)
{
    useProgramsBox = true;
    auto document = open();
    ASSERT_TRUE(document);
    document->edit("mine");
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        bool answered = false;
        whenTheBoxShows([&](QMessageBox& box) {
            EXPECT_EQ(box.text(), revertMessage);
            QTest::keyClick(&box, key);
            answered = true;
        });
        EXPECT_EQ(document->revertDocumentToSaved(), key == Qt::Key_Return);
        EXPECT_TRUE(answered);
        EXPECT_EQ(document->text, key == Qt::Key_Return ? "opened" : "mine");
        EXPECT_EQ(document->isDocumentEdited(), key == Qt::Key_Escape);
    }
    EXPECT_EQ(asked.size(), 2u);
}
