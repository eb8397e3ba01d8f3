// The application's document and the package on disk: a package read with losses opens as an untitled
// copy and is never written over, a package changed behind the document's back is taken in when the user
// says so, and Revert to Saved stays on after autosaves and returns to the version the user opened or saved.
#include "app/DocumentFixture.h"
#include "app/RecordingTabHost.h"
#include "canvas/support/CanvasFixture.h"
#include "docs/DocsTestSupport.h"

#include "app/Document.h"
#include "geometry/QVPropertyList.h"
#include "model/Composition.h"
#include "model/Group.h"
#include "model/Rectangle.h"
#include "model/ShapesBuiltAhead.h"
#include "platform/docs/PackageWriter.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/kit/Services.h"

#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

using namespace docs_test;
using namespace std::chrono_literals;

namespace {

// Reads the package's stored plist and parses it, so the tests can damage a package by editing
// this value and writing it back with writePlist, without going through the editor.
pf::Value parsedPlist(const QString& package)
{
    return QVPlistFromData(readFile(package + "/composition_data.plist"));
}

// Writes over the package's plist in place, so the bytes on disk change before the document is
// opened; treeOf snapshots taken afterwards therefore include the damage.
void writePlist(const QString& package, const pf::Value& plist)
{
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
}

// The stored form of a 20 by 20 rectangle at (x, 10); only x varies, so the 1500 entries built
// with i % 400 below reuse x from 0 to 399 and differ only in position.
pf::Value rectanglePlist(double x)
{
    return Shape::make<Rectangle>(pf::Rect(x, 10, 20, 20))->asPlist();
}

// Starts from a readable rectangle entry and replaces only its className, so every other key
// parses and the reader has to count it as exactly one lost shape.
pf::Value unknownShapePlist()
{
    pf::Value entry = rectanglePlist(0);
    entry.set("className", "NoSuchShape");
    return entry;
}

// A group of two rectangles whose stored children have a third that is no shape at all.
pf::Value groupWithABadChildPlist()
{
    // The group is built from two real rectangles and stored first, so its first two children
    // read; only the string appended afterwards is bad. The first damage case expects this group
    // plus one unknown shape to be reported as 2 shapes, so a group with a bad child counts as one
    // lost shape.
    auto group = Group::groupWithShapes({Shape::make<Rectangle>(pf::Rect(0, 0, 10, 10)),
                                         Shape::make<Rectangle>(pf::Rect(20, 0, 10, 10))});
    pf::Value entry = group->asPlist();
    // The children array is a local value; the appended string reaches the entry only through the
    // set that follows.
    pf::Value::Array children = entry.arrayForKey("children");
    children.push_back(pf::Value("not a shape"));
    entry.set("children", pf::Value(std::move(children)));
    return entry;
}

// Appends entries to the children of the page at index page. The page dictionary and the
// compositions array are both rebuilt and set back, inner first, because each array is edited as a
// local copy. An index past the last page makes at() throw std::out_of_range.
void appendChildren(pf::Value& plist, std::size_t page, const std::vector<pf::Value>& entries)
{
    pf::Value::Array pages = plist.arrayForKey("compositions");
    pf::Value::Array children = pages.at(page).arrayForKey("children");
    children.insert(children.end(), entries.begin(), entries.end());
    pages.at(page).set("children", pf::Value(std::move(children)));
    plist.set("compositions", pf::Value(std::move(pages)));
}

// Pushes any value as a page, not only a dictionary; the first damage case relies on this to add a
// page that cannot be read.
void appendPage(pf::Value& plist, pf::Value page)
{
    pf::Value::Array pages = plist.arrayForKey("compositions");
    pages.push_back(std::move(page));
    plist.set("compositions", pf::Value(std::move(pages)));
}

// Opens the package as the application would, with tab hosts that record pages, and with alerts,
// save panels and log messages caught instead of shown.
class DocumentDiskTest : public DocumentFixture {
protected:
    // Runs once per suite, before any package is opened, so the control kinds are in the shared
    // registry when shapes are read.
    static void SetUpTestSuite() { registerControlKinds(pf::ClassRegistry::shared()); }

    void SetUp() override
    {
        // The factory is set before setUpDocuments, so every document opened in these tests gets a
        // RecordingTabHost; hostOf depends on that for its static_cast.
        Document::windowControllerFactory() = [](Document& document) {
            return std::make_shared<RecordingTabHost>(document);
        };
        // Each test then gets its own copy of the fixture package, and damages or rewrites only
        // that copy.
        setUpDocuments();
        package = copyFixturePackage();
    }

    std::shared_ptr<Document> open(QString* error = nullptr) { return openPackage(package, error); }
    static RecordingTabHost& hostOf(const std::shared_ptr<Document>& document)
    {
        return static_cast<RecordingTabHost&>(*document->canvasWindowController());
    }

    QString package;
    // Every alert raised is kept in alerts and answered with the current value of answer. Tests
    // set answer just before the step that asks and put it back to 0 afterwards.
    std::vector<pf::Alert> alerts;
    int answer = 0;
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& alert) {
        alerts.push_back(alert);
        return answer;
    }};
    QStringList panels;
    // Each save panel request is recorded by its suggested name and answered with nullopt, as if
    // the panel were cancelled; that is why saveDocument returns false for the recovered copy.
    pf::ScopedSavePanelSink panel{[this](const pf::SavePanelRequest& request) -> std::optional<QString> {
        panels << request.suggestedName;
        return std::nullopt;
    }};
    // Log messages are dropped so that the expected read failures print nothing.
    pf::ScopedLogSink quiet{[](const QString&) {}};
};

struct Damage {
    const char* name;
    std::function<void(pf::Value& plist)> apply;
    // What the alert says was left out; empty: nothing was, and the file opens as itself.
    QString lost;
    // The pages that open.
    std::size_t pages;
};

} // namespace

TEST_F(DocumentDiskTest, APackageReadWithLossesOpensAsAnUntitledCopyAndIsNeverWrittenOver)
{
    // The undamaged plist is read once. Each case applies its damage to a fresh copy of it, so the
    // damages never add up across cases.
    const pf::Value intact = parsedPlist(package);
    const std::vector<Damage> damages = {
        {"a page that is no dictionary, a shape of an unknown class, a group with a bad child",
         [](pf::Value& plist) {
             appendPage(plist, pf::Value("not a page"));
             appendChildren(plist, 0, {unknownShapePlist(), groupWithABadChildPlist()});
         },
         "2 shapes and 1 page could not be read and were left out.", 2},
        {"a connection naming no shape",
         [](pf::Value& plist) {
             pf::Value connection = pf::Value::dictionary();
             connection.set("shapeIdentifier", "NO-SUCH-SHAPE");
             connection.set("pointerIdentifier", "NOR-THIS-ONE");
             pf::Value::Array pages = plist.arrayForKey("compositions");
             pages.at(1).set("connections", pf::Value(pf::Value::Array{connection}));
             plist.set("compositions", pf::Value(std::move(pages)));
         },
         "1 connection could not be read and was left out.", 2},
        {"a large page made on several threads, with a few bad shapes among the last ones",
         [](pf::Value& plist) {
             std::vector<pf::Value> children;
             for (int i = 0; i < 1500; ++i)
                 children.push_back(rectanglePlist(i % 400));
             children[700] = unknownShapePlist();
             children[1100] = pf::Value("not a shape");
             children[1300] = groupWithABadChildPlist();
             children[1499] = unknownShapePlist();
             appendChildren(plist, 1, children);
         },
         "4 shapes could not be read and were left out.", 2},
        {"a count of a picture the package lacks (healed, not lost)",
         [](pf::Value& plist) {
             pf::Value counts = plist.objectForKey("image_ref_counts");
             counts.set("MISSING-PICTURE", 1);
             plist.set("image_ref_counts", counts);
         },
         "", 2},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        pf::Value plist = intact;
        damage.apply(plist);
        writePlist(package, plist);
        // A snapshot of the damaged package, used to show that opening, autosaving, a cancelled
        // save and closing all leave it byte for byte as it was.
        const auto before = treeOf(package);
        alerts.clear();
        panels.clear();

        QString error;
        auto document = open(&error);
        ASSERT_TRUE(document) << error.toStdString();
        // The first case appends a fourth, non-dictionary page but still expects 2 pages, so a
        // page that cannot be read is left out instead of being opened empty.
        EXPECT_EQ(hostOf(document).models.size(), damage.pages);
        // With nothing lost the document opens as the file itself: no alert, the package's own
        // path and no edited mark. The recovered-copy checks below are then skipped.
        if (damage.lost.isEmpty()) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(document->filePath(), package);
            EXPECT_FALSE(document->isDocumentEdited());
            document->close();
            continue;
        }
        // Checked only where there is more than one hardware thread and only for the case whose
        // name asks for it; hardware_concurrency returning 0 also skips it.
        if (std::thread::hardware_concurrency() > 1 && std::string(damage.name).find("several threads") != std::string::npos) {
            EXPECT_GT(ShapesBuiltAhead::takenOfLastPage(), 0u) << "the page was made on one thread only";
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, "Some of “Fixture” could not be read.");
        EXPECT_EQ(alerts[0].informativeText,
                  damage.lost + " It opens as an untitled copy; the file itself is not changed.");
        EXPECT_TRUE(document->isUntitled());
        EXPECT_EQ(document->displayName(), "Fixture (recovered)");
        EXPECT_TRUE(document->isDocumentEdited());
        // An untitled copy has no saved version to revert to.
        EXPECT_FALSE(document->canRevert());

        // Edited and autosaved: a draft, and the package stays byte for byte as it was.
        hostOf(document).page(0)->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));
        // The autosave goes to a draft, never to the package the copy came from.
        ASSERT_TRUE(document->autosave(&error)) << error.toStdString();
        EXPECT_FALSE(document->draftPath().isEmpty());
        EXPECT_EQ(treeOf(package), before);
        // Save asks where.
        EXPECT_FALSE(document->saveDocument());
        EXPECT_EQ(panels, QStringList{"Fixture (recovered)"});
        EXPECT_EQ(treeOf(package), before);
        // The test folder holds only the drafts folder and the original package: the cancelled
        // save panel wrote no file.
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"Drafts", "Fixture.quorveldoc"}));
        // Discarded on close, as any untitled document.
        answer = 1; // Don't Save
        EXPECT_TRUE(document->canCloseDocument());
        answer = 0;
        document->close();
        EXPECT_EQ(treeOf(package), before);
    }
}

TEST_F(DocumentDiskTest, ADraftReadWithLossesOpensAsARecoveredCopyAndKeepsItsBytes)
{
    // A crashed session's draft holding a shape of a kind this editor does not know.
    const QString drafts = pf::Document::draftsFolder();
    // A draft named as a crashed session would have left it in the drafts folder.
    const QString draft = drafts + "/5E1F0A2C.quorveldoc";
    ASSERT_TRUE(QDir().mkpath(drafts));
    // A recursive copy of the fixture package stands in for that draft; std::filesystem::copy
    // throws if the destination already exists.
    std::filesystem::copy(package.toStdString(), draft.toStdString(), std::filesystem::copy_options::recursive);
    pf::Value plist = parsedPlist(draft);
    appendChildren(plist, 0, {unknownShapePlist()});
    writePlist(draft, plist);
    const auto damaged = treeOf(draft);

    controller.reopenDrafts();
    ASSERT_EQ(controller.documents().size(), 1u);
    auto document = std::dynamic_pointer_cast<Document>(controller.documents().front());
    document->canvasWindowControllerDidLoadWindow();
    // The damaged draft is moved under Damaged inside the drafts folder, and the alert gives that
    // path.
    const QString kept = drafts + "/Damaged/5E1F0A2C.quorveldoc";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Some of “Untitled” could not be read.");
    EXPECT_EQ(alerts[0].informativeText, "1 shape could not be read and was left out. It opens as an untitled copy; "
                                         "the draft as it was is kept in “" + kept + "”.");
    EXPECT_EQ(document->displayName(), "Untitled (recovered)");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(treeOf(kept), damaged);

    // Edited and autosaved: a draft of its own; the damaged one stays byte for byte.
    hostOf(document).page(0)->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));
    QString error;
    ASSERT_TRUE(document->autosave(&error)) << error.toStdString();
    ASSERT_FALSE(document->draftPath().isEmpty());
    // The edited copy gets a draft path of its own, and nothing is left at the crashed draft's old
    // place: it now lives only under Damaged.
    EXPECT_NE(document->draftPath(), draft);
    EXPECT_FALSE(QFileInfo::exists(draft));
    EXPECT_EQ(treeOf(kept), damaged);
}

TEST_F(DocumentDiskTest, ARecoveredCopyIsDraftedWithinTheAutosaveDelayOfItsOpeningWithoutAnEdit)
{
    const QString drafts = pf::Document::draftsFolder();
    const QString crashed = drafts + "/7C2D9E41.quorveldoc";
    // A package and a crashed session's draft, each holding a shape of a kind this editor does not know.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Document>()>>> recovered = {
        {"a package read with losses",
         [&] {
             pf::Value plist = parsedPlist(package);
             appendChildren(plist, 0, {unknownShapePlist()});
             writePlist(package, plist);
             return open();
         }},
        {"a draft read with losses",
         [&] {
             EXPECT_TRUE(QDir().mkpath(drafts));
             std::filesystem::copy(package.toStdString(), crashed.toStdString(), std::filesystem::copy_options::recursive);
             pf::Value plist = parsedPlist(crashed);
             appendChildren(plist, 0, {unknownShapePlist()});
             writePlist(crashed, plist);
             controller.reopenDrafts();
             EXPECT_EQ(controller.documents().size(), 1u);
             auto document = std::dynamic_pointer_cast<Document>(controller.documents().front());
             document->canvasWindowControllerDidLoadWindow();
             return document;
         }},
    };
    // Each case gets its own VirtualClock, so the autosave delay counts from that case's opening.
    for (const auto& [name, openRecovered] : recovered) {
        SCOPED_TRACE(name);
        pf::VirtualClock clock;
        const auto document = openRecovered();
        ASSERT_TRUE(document);
        ASSERT_TRUE(document->displayName().endsWith(" (recovered)")) << document->displayName().toStdString();
        const auto sources = treeOf(package);
        // Right after opening there is no draft yet; only the timer below makes one.
        EXPECT_TRUE(document->draftPath().isEmpty());

        // Nothing edited: the autosave delay passes and a draft of the copy is on disk.
        clock.advance(pf::Document::autosaveDelay);
        finishBackgroundWork();
        ASSERT_FALSE(document->draftPath().isEmpty());
        EXPECT_TRUE(QFileInfo(document->draftPath() + "/composition_data.plist").isFile());
        // No undo step was made, yet the copy is marked edited: it is unsaved from the start.
        EXPECT_FALSE(document->undoManager().canUndo());
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_EQ(parsedPlist(document->draftPath()).arrayForKey("compositions").size(), 2u);
        EXPECT_EQ(treeOf(package), sources);
        // Its own draft: the damaged one is kept apart.
        EXPECT_NE(document->draftPath(), crashed);
        answer = 1; // Don't Save: the draft goes
        ASSERT_TRUE(document->canCloseDocument());
        answer = 0;
        document->close();
        // The package and the drafts are reset because the first case damaged the package that the
        // second case copies.
        QDir(package).removeRecursively();
        QDir(drafts).removeRecursively();
        package = copyFixturePackage();
    }
}

TEST_F(DocumentDiskTest, TakeTheirsShowsThePackageAnotherCopyWrote)
{
    auto document = open();
    ASSERT_TRUE(document);
    hostOf(document).page(0)->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));

    // Another copy of the editor saves the package with its pages renamed.
    pf::Value theirs = parsedPlist(package);
    pf::Value::Array pages = theirs.arrayForKey("compositions");
    pages.at(0).set("title", "Their Home");
    theirs.set("compositions", pf::Value(std::move(pages)));
    // The whole package is read, its plist child swapped and the package written back, as another
    // copy of the editor would save it.
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    tree->setChild("composition_data.plist", pf::FileWrapper::regularFile(*QVDataFromPlist(theirs)));
    ASSERT_TRUE(pf::packageWriter::write(*tree, package));
    const auto onDisk = treeOf(package);

    answer = 1; // Take Theirs
    // The autosave finds the package changed on disk and asks before writing.
    ASSERT_TRUE(document->autosave());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "The document “Fixture” was changed by another application.");
    EXPECT_EQ(hostOf(document).titles(), QStringList({"Their Home", "Settings"}));
    EXPECT_EQ(hostOf(document).page(0)->children().size(), 1u);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(document->undoManager().canUndo());
    // Taking theirs writes nothing: the package stays as the other copy left it.
    EXPECT_EQ(treeOf(package), onDisk);
}

namespace {

class DocumentRevertTest : public DocumentWindowFixture {
protected:
    // Revert to Saved as the File menu shows it.
    static bool revertOffered(AppWindowController& window)
    {
        // The enabled state is read while the File menu is popped up, as a user would see it, and
        // the menu is hidden again afterwards.
        QAction* revert = window.menuAction("revert");
        auto* menu = qobject_cast<QMenu*>(revert->parent());
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return false;
        menu->popup(QPoint(0, 0));
        const bool enabled = revert->isEnabled();
        menu->hide();
        return enabled;
    }
    static std::size_t shapesOnFirstPage(AppWindowController& window)
    {
        return std::dynamic_pointer_cast<Composition>(window.tabModels().at(0)->representedObject())->children().size();
    }
    static void addShape(AppWindowController& window)
    {
        std::dynamic_pointer_cast<Composition>(window.tabModels().at(0)->representedObject())
            ->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));
        pf::drainMainQueue(); // the turn ends: its undo step closes
    }

    // Revert to Saved chosen in the File menu.
    static void chooseRevert(AppWindowController& window)
    {
        window.menuAction("revert")->trigger();
        pf::drainMainQueue();
    }

    // Virtual time drives the autosave timer; six seconds of it are enough here, as the assertion
    // that the document is no longer edited shows.
    pf::VirtualClock clock;
    pf::ScopedLogSink quiet{[](const QString&) {}};
    std::vector<pf::Alert> asked;
    int answer = 0;
    pf::ScopedAlertSink alerts{[this](const pf::Alert& alert) {
        asked.push_back(alert);
        return answer;
    }};
};

} // namespace

TEST_F(DocumentRevertTest, RevertStaysOfferedAfterAnAutosaveAndReturnsToTheVersionOpenedOrSaved)
{
    auto [document, window] = openFixtureWindow();
    ASSERT_TRUE(document && window);
    const QString package = document->filePath();
    const auto storedOnFirstPage = [&] {
        return parsedPlist(package).arrayForKey("compositions").at(0).arrayForKey("children").size();
    };
    const std::size_t opened = shapesOnFirstPage(*window);
    const std::size_t openedStored = storedOnFirstPage();
    // A document just opened has nothing to revert to.
    EXPECT_FALSE(revertOffered(*window));

    // Edited, then autosaved by the timer: still offered.
    addShape(*window);
    clock.advance(6s);
    pf::drainMainQueue();
    finishBackgroundWork();
    // The autosave clears the edited mark, yet Revert stays offered, because the saved version
    // differs from the one that was opened.
    ASSERT_FALSE(document->isDocumentEdited());
    ASSERT_EQ(storedOnFirstPage(), openedStored + 1);
    EXPECT_TRUE(revertOffered(*window));

    // Asked first: Cancel leaves the window, its undo and the package as they were.
    answer = 1;
    const std::size_t edited = shapesOnFirstPage(*window);
    chooseRevert(*window);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].messageText, "Revert to the saved version of “Fixture”?");
    EXPECT_EQ(asked[0].buttons, QStringList({"Revert", "Cancel"}));
    EXPECT_EQ(shapesOnFirstPage(*window), edited);
    EXPECT_EQ(storedOnFirstPage(), openedStored + 1);
    EXPECT_TRUE(document->undoManager().canUndo());
    EXPECT_TRUE(revertOffered(*window));

    // Answer 0 is Revert; both the window and the package go back to the version that was opened.
    answer = 0;
    chooseRevert(*window);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(shapesOnFirstPage(*window), opened);
    EXPECT_EQ(storedOnFirstPage(), openedStored);
    EXPECT_FALSE(revertOffered(*window));

    // Saved by the user: that is the version Revert returns to from now on.
    addShape(*window);
    // A save by the user becomes the version that Revert returns to, so Revert is offered again
    // only after the next autosave.
    ASSERT_TRUE(document->saveDocument());
    EXPECT_FALSE(revertOffered(*window));
    addShape(*window);
    ASSERT_TRUE(document->autosave());
    EXPECT_TRUE(revertOffered(*window));
    chooseRevert(*window);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(shapesOnFirstPage(*window), opened + 1);
    EXPECT_EQ(storedOnFirstPage(), openedStored + 1);
    EXPECT_FALSE(revertOffered(*window));
}

TEST_F(DocumentRevertTest, RevertFromTheMenuNeverReplacesAnotherApplicationsSaveUnasked)
{
    auto [document, window] = openFixtureWindow();
    ASSERT_TRUE(document && window);
    const QString package = document->filePath();
    const std::size_t opened = shapesOnFirstPage(*window);
    addShape(*window);
    const std::size_t edited = shapesOnFirstPage(*window);
    // Another copy of the editor saves the package with a page renamed.
    pf::Value theirs = parsedPlist(package);
    pf::Value::Array pages = theirs.arrayForKey("compositions");
    pages.at(0).set("title", "Their Home");
    theirs.set("compositions", pf::Value(std::move(pages)));
    writePlist(package, theirs);
    const auto onDisk = treeOf(package);

    // Revert, then Cancel when told of their save: nothing changes, on screen or on disk.
    std::vector<int> answers = {0, 2};
    // Takes over from the fixture's sink while in scope; each alert is recorded once and answered
    // in turn from answers, and -1 is returned once they run out.
    pf::ScopedAlertSink answering([&](const pf::Alert& alert) {
        asked.push_back(alert);
        if (answers.empty())
            return -1;
        const int chosen = answers.front();
        answers.erase(answers.begin());
        return chosen;
    });
    chooseRevert(*window);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].messageText, "The document “Fixture” was changed by another application.");
    EXPECT_EQ(asked[1].buttons, QStringList({"Take Theirs", "Replace Theirs", "Cancel"}));
    EXPECT_EQ(shapesOnFirstPage(*window), edited);
    EXPECT_EQ(treeOf(package), onDisk);
    EXPECT_TRUE(document->isDocumentEdited());

    // Revert, Take Theirs: the window shows their version, which stays on disk as it is.
    answers = {0, 0};
    chooseRevert(*window);
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(window->tabModels().at(0)->title(), "Their Home");
    EXPECT_EQ(shapesOnFirstPage(*window), opened);
    EXPECT_EQ(treeOf(package), onDisk);
    EXPECT_FALSE(document->isDocumentEdited());
    // After taking theirs the window matches the package, so there is nothing left to revert.
    EXPECT_FALSE(revertOffered(*window));
}
