/*
 * Exercises saving and reopening a document package, checking the files on disk byte for byte.
 * Each test opens its own copy of the fixture package, edits pages through a RecordingTabHost, and
 * then saves. The host's recorded calls, titles and page models are what the tests read back.
 * Picture provisioning completes only after the main queue or the background work is drained, so
 * each test drains before it asserts. Image files opened through the controller are recorded in
 * openedImages, and a new untitled document is returned in their place.
 */
#include "app/DocumentFixture.h"
#include "canvas/support/CanvasFixture.h"
#include "support/SpecialFiles.h"
#include "app/RecordingTabHost.h"
#include "docs/DocsTestSupport.h"

#include "app/Document.h"
#include "app/DocumentTypes.h"
#include "controls/ControlKinds.h"
#include "geometry/QVPropertyList.h"
#include "model/Connection.h"
#include "model/Rectangle.h"
#include "model/StickyDefaults.h"
#include "model/UserDefaults.h"
#include "platform/docs/PackageWriter.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Services.h"
#include "quicklook/PreviewGenerator.h"
#include "shapes/Line.h"
#include "shapes/Brush.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>

using namespace docs_test;

namespace {

// Identifier of the one picture stored in the fixture's Resources folder. The fixture counts it
// once, and the last shape on the first page shows it.
const QString fixturePicture = "5B0C3E58-8C1A-4E7B-9D2F-3A6E1F0B7C41";

pf::Value parsedPlist(const QString& package)
{
    // Reads the property list as last written to disk, so assertions compare saved bytes rather
    // than the document's memory.
    return QVPlistFromData(readFile(package + "/composition_data.plist"));
}

// Gives every test a fresh copy of the package, a directory that also holds one unrelated file,
// and a document window controller that records its calls.
class DocumentPackageTest : public DocumentFixture {
protected:
    // Runs once per suite, before any test opens a package.
    static void SetUpTestSuite() { registerControlKinds(pf::ClassRegistry::shared()); }

    void SetUp() override
    {
        // Every document opened afterwards gets a RecordingTabHost, and hostOf depends on this
        // when it casts.
        Document::windowControllerFactory() = [](Document& document) {
            return std::make_shared<RecordingTabHost>(document);
        };
        // Opening a picture file records its path and returns a new document from the controller.
        // No document of the picture file itself is made.
        setUpDocuments([this](const QString& path, QString*) {
            openedImages << path;
            return controller.newDocument();
        });
        package = copyFixturePackage();
        // Tests check that this file stays unchanged and that saves leave no other entries beside
        // the package.
        writeFile(dir.filePath("outside.txt"), "beside the package");
    }

    std::shared_ptr<Document> open(const QString& path, QString* error = nullptr) { return openPackage(path, error); }
    static RecordingTabHost& hostOf(const std::shared_ptr<Document>& document)
    {
        // The static_cast holds only because SetUp installed the RecordingTabHost factory.
        return static_cast<RecordingTabHost&>(*document->canvasWindowController());
    }
    // Provides a picture and answers its identifier once the completion ran.
    static QString provide(Document& document, const QByteArray& bytes, QString* error = nullptr)
    {
        // The placeholder survives if the completion never runs. A null string means the picture
        // was refused.
        QString identifier = "not called";
        document.provisionImageWithData(bytes, [&](const QString& id, const QString& why) {
            identifier = id;
            if (error)
                *error = why;
        });
        // The completion is delivered through the main queue, so identifier and error are set only
        // after this drain.
        pf::drainMainQueue();
        return identifier;
    }
    static void finishBackgroundWork() { docs_test::finishBackgroundWork(); }

    pf::VirtualClock clock;
    QString package;
    QStringList openedImages;
    // Discards log messages for the test's lifetime. The missing-picture test installs its own
    // sink so it can read them.
    pf::ScopedLogSink quiet{[](const QString&) {}};
};

} // namespace

TEST_F(DocumentPackageTest, RoundTrip)
{
    // Snapshots of content the document does not interpret, taken so the test can prove the save
    // carries it over untouched.
    const auto unknownBefore = treeOf(package + "/Extra");
    const QByteArray notesBefore = readFile(package + "/notes.txt");
    const QByteArray pictureBefore = readFile(package + "/Resources/" + fixturePicture);

    auto document = open(package);
    ASSERT_TRUE(document);
    RecordingTabHost& host = hostOf(document);
    EXPECT_EQ(host.titles(), QStringList({"Home", "Settings"}));
    // Opening adds the pages in file order, selects the first, then reloads once.
    EXPECT_EQ(host.calls, QStringList({"add Home", "add Settings", "select 0", "reload"}));
    EXPECT_FALSE(document->isDocumentEdited());

    // Edits: a shape, a picture shown by a new shape, a page renamed.
    host.page(0)->addShape(Shape::make<Rectangle>(pf::Rect(10, 10, 50, 50)));
    const QString picture = provide(*document, pngBytes(qRgb(0, 128, 255)));
    // 36 is the length of the identifier form checked in ProvidingPictures: 8+4+4+4+12 hex digits
    // plus four hyphens.
    ASSERT_EQ(picture.size(), 36);
    auto framed = Shape::make<Rectangle>(pf::Rect(100, 100, 40, 30));
    framed->setImageIdentifier(picture);
    host.page(1)->addShape(framed);
    host.models.at(1)->setTitle("Preferences");
    EXPECT_EQ(host.page(1)->title(), "Preferences");
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(document->saveDocument());
    EXPECT_FALSE(document->isDocumentEdited());

    const pf::Value saved = parsedPlist(package);
    EXPECT_EQ(saved.integerForKey("version"), 8);
    // The new picture is provided with a count of 0 and reaches 1 when the framed shape shows it.
    // The fixture picture keeps its 1.
    EXPECT_EQ(saved.objectForKey("image_ref_counts"),
              pf::Value(pf::Value::Dictionary{{fixturePicture, pf::Value(1)}, {picture, pf::Value(1)}}));
    EXPECT_EQ(readFile(package + "/Resources/" + fixturePicture), pictureBefore);
    EXPECT_EQ(readFile(package + "/Resources/" + picture), pngBytes(qRgb(0, 128, 255)));
    EXPECT_EQ(readFile(package + "/notes.txt"), notesBefore);
    EXPECT_EQ(treeOf(package + "/Extra"), unknownBefore);
    // The save leaves no temporary or backup entries in the directory.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"Fixture.quorveldoc", "outside.txt"}));

    // Reopened, the pages come back in tab order and write the same property list again.
    document->close();
    auto reopened = open(package);
    ASSERT_TRUE(reopened);
    RecordingTabHost& again = hostOf(reopened);
    EXPECT_EQ(again.titles(), QStringList({"Home", "Preferences"}));
    EXPECT_EQ(again.page(0)->children().size(), host.page(0)->children().size());
    EXPECT_EQ(reopened->imageRefCountTab(), (std::map<QString, std::int64_t>{{fixturePicture, 1}, {picture, 1}}));
    EXPECT_FALSE(reopened->imageForIdentifier(picture).isNull());
    const auto rewritten = reopened->compositionData(nullptr);
    ASSERT_TRUE(rewritten);
    // Serialising the reopened document gives the same property list, so a second save would
    // change nothing.
    EXPECT_EQ(QVPlistFromData(*rewritten), saved);
}

TEST_F(DocumentPackageTest, AFailedSaveLeavesThePackageAndTheEditedState)
{
    auto document = open(package);
    ASSERT_TRUE(document);
    RecordingTabHost& host = hostOf(document);
    host.page(0)->addShape(Shape::make<Rectangle>(pf::Rect(10, 10, 50, 50)));
    const auto before = treeOf(package);
    const auto entries = entriesOf(dir.path());
    QString error;

    // A title no property list can carry: serialising fails, and with it the save.
    host.models.at(1)->setTitle(QString("bad") + QChar(1));
    EXPECT_FALSE(document->saveToPath(package, document->fileType(), pf::Document::SaveOperation::Save, &error));
    EXPECT_TRUE(error.contains("could not be written")) << error.toStdString();
    // A valid title again, so the failures below come only from the injected faults.
    host.models.at(1)->setTitle("fine");

    // Fails the package writer at each stage in turn. Whatever stage fails, the package and the
    // directory must match the snapshots taken before.
    for (const auto stage : {pf::packageWriter::Stage::Write, pf::packageWriter::Stage::Sync,
                             pf::packageWriter::Stage::Swap}) {
        // The fault lasts for this one save attempt only.
        pf::ScopedPackageWriteFault fault(stage);
        EXPECT_FALSE(document->saveToPath(package, document->fileType(), pf::Document::SaveOperation::Save, &error));
    }
    EXPECT_EQ(treeOf(package), before);
    EXPECT_EQ(entriesOf(dir.path()), entries);
    // Failed saves must not clear the edited flag, or the edits could be lost on close.
    EXPECT_TRUE(document->isDocumentEdited());
    // And the next save, without faults, still writes everything.
    ASSERT_TRUE(document->saveDocument());
    // Compared against the test data, showing that a failed swap did not lose the stored picture.
    EXPECT_EQ(readFile(package + "/Resources/" + fixturePicture), readFile(QUORVEL_TEST_DATA "/package/Fixture.quorveldoc/Resources/" + fixturePicture));
    EXPECT_EQ(parsedPlist(package).arrayForKey("compositions").size(), 2u);
}

TEST_F(DocumentPackageTest, ASaveWritesThePagesAsTheyWereWhenItBegan)
{
    const QByteArray picture = readFile(package + "/Resources/" + fixturePicture);
    auto document = open(package);
    ASSERT_TRUE(document);
    RecordingTabHost& host = hostOf(document);
    auto box = Shape::make<Rectangle>(pf::Rect(10, 10, 50, 50));
    box->setFillColor(pf::Color(1, 0, 0, 1));
    host.page(0)->addShape(box);
    // Lines tied at both ends: the file keeps the connections in an order of their own, and the writer
    // makes them from what the save took.
    std::vector<std::shared_ptr<Connection>> ties;
    for (int i = 0; i < 3; ++i) {
        auto other = Shape::make<Rectangle>(pf::Rect(100 + 60 * i, 100, 40, 40));
        auto line = Shape::make<Line>(pf::Rect(60, 30 + 20 * i, 40 + 60 * i, 70));
        host.page(0)->addShape(other);
        host.page(0)->addShape(line);
        // Each line gets two ties: one to box at its top-left corner and one to its own rectangle
        // at its bottom-right. Three lines give the six connections checked below.
        for (const auto& [shape, corner] : {std::pair{box, QVRectCornerTopLef}, std::pair{other, QVRectCornerBotRit}}) {
            auto tie = Connection::make(host.page(0).get());
            tie->setShape(shape);
            tie->setPointer(line);
            tie->setPointerCorner(corner);
            tie->setShapeEdge(QVRectEdgeLeft);
            // Ratios run 0.25, 0.5 and 0.75 for i of 0, 1 and 2.
            tie->setShapeRatio(0.25 * (i + 1));
            tie->setCommitted(true);
            host.page(0)->addConnection(tie);
            ties.push_back(tie);
        }
    }
    // The bytes for the state at this moment. The background save must write exactly these,
    // whatever is edited afterwards.
    const QByteArray asked = *document->compositionData(nullptr);
    ASSERT_EQ(QVPlistFromData(asked).arrayForKey("compositions").front().arrayForKey("connections").size(), 6u);

    // The save's snapshot is taken here. Writing finishes only in finishBackgroundWork, so the
    // edits below happen while it is pending.
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    // The user goes on while the bytes are made and written: a style, a move, a new shape, a page renamed,
    // a connection gone and another moved along its edge.
    box->setFillColor(pf::Color(0, 0, 1, 1));
    box->setFrame(pf::Rect(200, 200, 10, 10));
    host.page(0)->addShape(Shape::make<Rectangle>(pf::Rect(300, 300, 5, 5)));
    host.models.at(1)->setTitle("Renamed");
    host.page(0)->removeConnection(ties.front());
    ties.back()->setShapeRatio(0.9);
    finishBackgroundWork();
    EXPECT_EQ(readFile(package + "/composition_data.plist"), asked);
    // The edits made after the snapshot keep the document marked as edited.
    EXPECT_TRUE(document->isDocumentEdited());
    // The package in memory follows the files to their new place: pictures still read, and the next save
    // links them again.
    EXPECT_EQ(document->imageDataForIdentifier(fixturePicture), picture);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"Fixture.quorveldoc", "outside.txt"}));

    // A second save writes the later edits, the rename included, and clears the edited flag.
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    finishBackgroundWork();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(readFile(package + "/composition_data.plist"), *document->compositionData(nullptr));
    EXPECT_EQ(readFile(package + "/Resources/" + fixturePicture), picture);
    const pf::Value saved = parsedPlist(package);
    EXPECT_EQ(saved.arrayForKey("compositions").at(1).stringForKey("title"), "Renamed");
}

TEST_F(DocumentPackageTest, ALargePageIsWrittenInPiecesAsTheWholeBytesWouldBe)
{
    // Hundreds of kilobytes: the save hands them to the file in many pieces, and they are the bytes the
    // property-list writer makes of the same pages in one go.
    auto document = open(package);
    ASSERT_TRUE(document);
    RecordingTabHost& host = hostOf(document);
    // Spreads 400 boxes over both pages by i % 2, twenty to a row 30 points apart. The titles
    // carry é and &, so the output needs UTF-8 and XML escaping.
    for (int i = 0; i < 400; ++i) {
        auto box = Shape::make<Rectangle>(pf::Rect(i % 20 * 30.0, i / 20 * 30.0, 20 + i % 7, 20));
        box->setFillColor(pf::Color(i % 10 / 10.0, 0.5, 1, 1));
        box->setTitle(QStringLiteral("Box \u00e9 & %1").arg(i));
        host.page(i % 2)->addShape(box);
    }
    ASSERT_TRUE(document->saveDocument(pf::Document::SaveMode::Background));
    finishBackgroundWork();
    const QByteArray written = readFile(package + "/composition_data.plist");
    // Above 512 KiB, so the write cannot happen in a single small piece.
    EXPECT_GT(written.size(), 512 * 1024);
    EXPECT_EQ(written, *document->compositionData(nullptr));
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentPackageTest, HostileIdentifiersNameNoFile)
{
    const QString beside = dir.filePath("outside.txt");
    // Identifiers that climb out of Resources, give an absolute path, nest, or are empty or "..".
    // Others are 300 characters long, embed NUL, or name the current folder.
    const QStringList hostile = {"../outside.txt", beside, "a/b", "..", "", QString(300, 'x'),
                                 QString("A") + QChar(0) + "B", "."};
    pf::Value plist = parsedPlist(package);
    pf::Value counts = pf::Value::dictionary();
    for (const QString& identifier : hostile)
        if (!identifier.contains(QChar(0))) // no XML carries it
            counts.set(identifier, 0);
    counts.set(fixturePicture, 1);
    // A string count and a real count test how value types other than integers are read.
    counts.set("COUNTED-AS-TEXT", "3");
    counts.set("COUNTED-AS-REAL", 2.5);
    plist.set("image_ref_counts", counts);
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
    // Stored, so that their counts are read at all.
    for (const QString name : {"COUNTED-AS-TEXT", "COUNTED-AS-REAL"})
        writeFile(package + "/Resources/" + name, pngBytes(Qt::gray));

    QString error;
    auto document = open(package, &error);
    ASSERT_TRUE(document) << error.toStdString();
    // Bad keys dropped; counts that are not integers read as 0.
    EXPECT_EQ(document->imageRefCountTab(),
              (std::map<QString, std::int64_t>{{fixturePicture, 1}, {"COUNTED-AS-TEXT", 0}, {"COUNTED-AS-REAL", 0}}));
    // Each hostile identifier must read nothing and write nothing. Changing its count must not
    // touch the filesystem.
    for (const QString& identifier : hostile) {
        EXPECT_TRUE(document->imageDataForIdentifier(identifier).isEmpty());
        EXPECT_FALSE(document->imageExistsForIdentifier(identifier));
        EXPECT_TRUE(document->setImageDataForIdentifier("x", identifier).isEmpty());
        document->decrementRefCountForImageIdentifier(identifier);
        document->incrementRefCountForImageIdentifier(identifier);
    }
    // Collects the two pictures counted 0. No hostile identifier may reach a file in the process.
    document->imageGC();
    ASSERT_TRUE(document->saveDocument());
    // The file beside the package was never overwritten through an identifier.
    EXPECT_EQ(readFile(beside), "beside the package");
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"Fixture.quorveldoc", "outside.txt"}));
    // Only the fixture picture remains. The pictures counted 0 were collected, and no hostile name
    // created a file.
    EXPECT_EQ(entriesOf(package + "/Resources"), QStringList{fixturePicture});
}

// A package saved with the count of a picture it never stored (what pasting a shape from another document
// once left behind) opens with the shape showing the picture missing, saves without the count, and previews.
TEST_F(DocumentPackageTest, ACountOfAMissingPictureIsLeftOutAtTheNextSave)
{
    pf::Value plist = parsedPlist(package);
    pf::Value counts = plist.objectForKey("image_ref_counts");
    counts.set("MISSING-PICTURE", 1);
    plist.set("image_ref_counts", counts);
    auto framed = Shape::make<Rectangle>(pf::Rect(10, 10, 40, 30));
    framed->setImageIdentifier("MISSING-PICTURE");
    // Appends the shape to the first page's children inside the property list, just as a saved
    // file would hold it.
    pf::Value::Array pages = plist.arrayForKey("compositions");
    pf::Value::Array children = pages.at(0).arrayForKey("children");
    children.push_back(framed->asPlist());
    pages.at(0).set("children", pf::Value(std::move(children)));
    plist.set("compositions", pf::Value(std::move(pages)));
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));

    QStringList logged;
    pf::ScopedLogSink log{[&](const QString& message) { logged << message; }};
    auto document = open(package);
    ASSERT_TRUE(document);
    // The count of the absent picture is dropped on open, and the log names it.
    EXPECT_EQ(document->imageRefCountTab(), (std::map<QString, std::int64_t>{{fixturePicture, 1}}));
    EXPECT_TRUE(logged.join('\n').contains("MISSING-PICTURE")) << logged.join('\n').toStdString();
    const auto shown = hostOf(document).page(0)->children().back();
    ASSERT_EQ(shown->imageIdentifier(), "MISSING-PICTURE");
    // Shown again after a removal and its undo, it still counts nothing.
    hostOf(document).page(0)->removeShape(shown);
    // Undo shows the shape again, and that must not bring back a count for the absent picture.
    ASSERT_TRUE(document->undoManager().undo());
    const auto& tab = document->imageRefCountTab();
    EXPECT_TRUE(!tab.count("MISSING-PICTURE") || tab.at("MISSING-PICTURE") == 0);

    // Records a change, so the document is marked edited going into the save.
    document->updateChangeCount(pf::Document::ChangeType::Done);
    ASSERT_TRUE(document->saveDocument());
    const pf::Value saved = parsedPlist(package);
    EXPECT_EQ(saved.objectForKey("image_ref_counts"), pf::Value(pf::Value::Dictionary{{fixturePicture, pf::Value(1)}}));
    // The shape keeps its identifier even though the count is gone.
    EXPECT_EQ(saved.arrayForKey("compositions").at(0).arrayForKey("children").back().stringForKey("imageIdentifier"),
              "MISSING-PICTURE");
    EXPECT_EQ(entriesOf(package + "/Resources"), QStringList{fixturePicture});

    // A preview switches brush samples and sticky setting off for the process: the tests after this one
    // edit documents with the program's own.
    const StickyDefaults::ProcessSwitchRestorer stickySwitch;
    const bool brushSamples = Brush::loadsSamplePath();
    struct Delivered {
        QByteArray pdf;
    } delivered;
    // The first callback answers 1 to every call, and the second copies the delivered bytes into
    // delivered.pdf.
    PFQLPreviewRequest request{
        &delivered, [](void*, double, double, double, double, const PFQLPreviewProperties*) { return 1; },
        [](void* host, const char* bytes, size_t length) {
            static_cast<Delivered*>(host)->pdf = QByteArray(bytes, qsizetype(length));
        }};
    // The path is passed as filesystem-encoded bytes.
    EXPECT_EQ(generatePreview(&request, QFile::encodeName(package).constData()), PF_S_OK);
    // Switched off at every request, also after they were put back.
    EXPECT_FALSE(StickyDefaults::isStickySettingEnabled());
    EXPECT_FALSE(Brush::loadsSamplePath());
    Brush::setLoadsSamplePath(brushSamples);
    // The preview is a PDF, going by its header.
    EXPECT_TRUE(delivered.pdf.startsWith("%PDF"));
}

TEST_F(DocumentPackageTest, AResourcesLinkIsNeverFollowed)
{
    writeFile(dir.filePath("elsewhere/" + fixturePicture), pngBytes(qRgb(255, 0, 0)));
    // Resources becomes a symbolic link to a sibling folder that holds a picture under the
    // fixture's identifier.
    pf::packageWriter::removeTree(package + "/Resources");
    ASSERT_EQ(::symlink("../elsewhere", QFile::encodeName(package + "/Resources").constData()), 0);
    QString error;
    auto document = open(package, &error);
    ASSERT_TRUE(document) << error.toStdString();
    // Empty data shows the picture was not read through the link.
    EXPECT_TRUE(document->imageDataForIdentifier(fixturePicture).isEmpty());
    const QString picture = provide(*document, pngBytes(qRgb(0, 0, 255)));
    ASSERT_EQ(picture.size(), 36);
    ASSERT_TRUE(document->saveDocument());
    // The new picture was not written through the link either: the linked folder is unchanged.
    EXPECT_EQ(entriesOf(dir.filePath("elsewhere")), QStringList{fixturePicture});
    // The save leaves a real Resources directory in the link's place.
    EXPECT_TRUE(QFileInfo(package + "/Resources").isDir());
    EXPECT_FALSE(QFileInfo(package + "/Resources").isSymLink());
}

TEST_F(DocumentPackageTest, VersionsAndEmptyPackages)
{
    pf::Value plist = parsedPlist(package);
    // One above the version written (8), so the file is refused as coming from a newer version.
    plist.set("version", 9);
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
    QString error;
    EXPECT_FALSE(open(package, &error));
    EXPECT_TRUE(error.contains("made by a newer version of Quorvel")) << error.toStdString();
    EXPECT_TRUE(controller.documents().empty());
    // A string version is refused with its own reason, not read as a number.
    plist.set("version", "eight");
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
    EXPECT_FALSE(open(package, &error));
    EXPECT_TRUE(error.contains("not a number")) << error.toStdString();

    // No version: the current format, and nothing left in the thread dictionary.
    plist.remove("version");
    plist.set("compositions", pf::Value::array());
    writeFile(package + "/composition_data.plist", *QVDataFromPlist(plist));
    auto document = open(package, &error);
    ASSERT_TRUE(document) << error.toStdString();
    // Checked even when no version is given, so reading a version leaves no thread state behind.
    EXPECT_FALSE(pf::threadDictionary::contains(QString::fromLatin1(pf::TlsVersionKey)));
    // No pages: one new empty page.
    EXPECT_EQ(hostOf(document).calls, QStringList({"new page at 0", "reload"}));
    EXPECT_EQ(hostOf(document).models.size(), 1u);
    document->close();

    // No property list at all: refused with a reason.
    ::unlink(QFile::encodeName(package + "/composition_data.plist").constData());
    EXPECT_FALSE(open(package, &error));
    EXPECT_TRUE(error.contains("composition_data.plist")) << error.toStdString();
    // Truncated XML is refused. Only the presence of a reason is checked.
    writeFile(package + "/composition_data.plist", "<plist><dict><key>");
    EXPECT_FALSE(open(package, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DocumentPackageTest, ProvidingPictures)
{
    auto document = open(package);
    ASSERT_TRUE(document);
    const QByteArray blue = pngBytes(qRgb(0, 0, 255));
    QString error;
    const QString identifier = provide(*document, blue, &error);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(identifier).hasMatch())
        << identifier.toStdString();
    // A freshly provided picture counts 0 until a shape shows it.
    EXPECT_EQ(document->imageRefCountTab().at(identifier), 0);
    EXPECT_EQ(document->imageDataForIdentifier(identifier), blue);

    // Empty data and bytes that are no picture are refused with a null identifier and a reason.
    for (const QByteArray& bad : {QByteArray(), QByteArray("plain text, no picture")}) {
        EXPECT_TRUE(provide(*document, bad, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    // The fixture picture plus the one blue picture. Refused attempts add no entries.
    EXPECT_EQ(document->imageRefCountTab().size(), 2u);

    // From a file: read in the background, stored on the main queue.
    writeFile(dir.filePath("same.png"), blue);
    writeFile(dir.filePath("other.png"), pngBytes(qRgb(255, 255, 0)));
    writeFile(dir.filePath("text.png"), "not a picture");
    struct Case {
        QString file;
        QString preferred;
        bool reused;
    };
    const Case cases[] = {
        {"same.png", identifier, true},         // the same bytes under that name: one file serves
        {"other.png", identifier, false},       // other bytes: a fresh identifier
        {"other.png", "../outside.txt", false}, // a name no file may have: a fresh identifier
        {"other.png", "FREE-NAME", true},       // a free name is used
    };
    for (const Case& c : cases) {
        QString stored = "not called";
        document->provisionImageAtPath(dir.filePath(c.file), c.preferred, [&](const QString& id, const QString&) { stored = id; });
        EXPECT_EQ(stored, "not called"); // never inside the call
        finishBackgroundWork();
        // The preferred name is reused exactly when the case says so.
        EXPECT_EQ(stored == c.preferred, c.reused) << c.file.toStdString() << " " << c.preferred.toStdString();
        EXPECT_EQ(document->imageDataForIdentifier(stored), readFile(dir.filePath(c.file)));
    }
    // Provisioning other bytes under the same preferred name left the first picture's bytes
    // untouched.
    EXPECT_EQ(document->imageDataForIdentifier(identifier), blue);
    QString stored = "not called";
    // A file that is no picture is refused after the background read, just as refused bytes are.
    document->provisionImageAtPath(dir.filePath("text.png"), "X", [&](const QString& id, const QString& why) {
        stored = id;
        error = why;
    });
    finishBackgroundWork();
    EXPECT_TRUE(stored.isNull());
    EXPECT_FALSE(error.isEmpty());
    // Each read re-enables sudden termination when it ends, failed reads included.
    EXPECT_FALSE(pf::suddenTermination::isDisabled());

    // A document closed before the read finished takes nothing and calls nothing.
    bool called = false;
    document->provisionImageAtPath(dir.filePath("other.png"), "LATE", [&](const QString&, const QString&) { called = true; });
    document->close();
    document.reset();
    finishBackgroundWork();
    // Closing and releasing the document drops the pending completion.
    EXPECT_FALSE(called);
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
}

// The canvas refuses a path that is no file before it asks; a pipe put in a picture file's place after that
// must not hold the reading thread (and the document's closing) until something writes to it.
TEST_F(DocumentPackageTest, APipeInAPictureFilesPlaceIsRefusedWithoutWaitingForAWriter)
{
    auto document = open(package);
    ASSERT_TRUE(document);
    const QString pipe = dir.filePath("pipe.png");
    // Makes a named pipe at the path and records whether anything waited to read it.
    const WatchedPipe watchdog(pipe);
    ASSERT_TRUE(watchdog.made());
    QString stored = "not called";
    QString error;
    document->provisionImageAtPath(pipe, "pipe.png", [&](const QString& id, const QString& why) {
        stored = id;
        error = why;
    });
    finishBackgroundWork();
    EXPECT_TRUE(stored.isNull());
    // The refusal names the file and says it is a named pipe.
    EXPECT_EQ(error.toStdString(), "The file \"pipe.png\" could not be read. It is a named pipe, not a file.");
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
    EXPECT_FALSE(watchdog.waitedOn());
}

TEST_F(DocumentPackageTest, CollectingUnusedPicturesKeepsTheBytesForUndo)
{
    auto document = open(package);
    ASSERT_TRUE(document);
    RecordingTabHost& host = hostOf(document);
    const auto framed = host.page(0)->children().back();
    ASSERT_EQ(framed->imageIdentifier(), fixturePicture);
    // Decrementing an unknown identifier makes an entry at 0.
    document->decrementRefCountForImageIdentifier("NO-ENTRY");
    EXPECT_EQ(document->imageRefCountTab().at("NO-ENTRY"), 0);

    host.page(0)->removeShape(framed);
    // Removing the shape lowers the count to 0 but keeps the entry until collection.
    EXPECT_EQ(document->imageRefCountTab().at(fixturePicture), 0);
    const auto savedBefore = treeOf(package);
    // The canvas's notice that a picture went starts the collection; another canvas's does not.
    int otherCanvas = 0;
    // A notice from another object leaves the zero entry in place.
    pf::NotificationCenter::defaultCenter().post("CanvasDidRemoveImageNotification", &otherCanvas);
    EXPECT_EQ(document->imageRefCountTab().count(fixturePicture), 1u);
    pf::NotificationCenter::defaultCenter().post("CanvasDidRemoveImageNotification", host.canvas());
    // The host canvas's notice already collected, so an explicit collection finds nothing and
    // returns false.
    EXPECT_FALSE(document->imageGC()); // nothing left to collect
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->imageRefCountTab().count(fixturePicture), 0u);
    EXPECT_EQ(document->imageRefCountTab().count("NO-ENTRY"), 0u);
    // The picture is gone from memory, while the files on disk are untouched.
    EXPECT_FALSE(document->imageExistsForIdentifier(fixturePicture));
    EXPECT_EQ(treeOf(package), savedBefore); // collecting never saves by itself

    // Undo puts the shape back, and its picture with it: the document is as it was saved.
    ASSERT_TRUE(document->undoManager().undo());
    EXPECT_EQ(document->imageRefCountTab().at(fixturePicture), 1);
    EXPECT_TRUE(document->imageExistsForIdentifier(fixturePicture));
    // Undo returns the document to its saved state, so it no longer counts as edited.
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_TRUE(document->saveDocument());
    EXPECT_EQ(entriesOf(package + "/Resources"), QStringList{fixturePicture});

    // Removed again and closed: the picture leaves the package.
    host.page(0)->removeShape(host.page(0)->children().back());
    ASSERT_TRUE(document->canCloseDocument());
    document->close();
    EXPECT_TRUE(entriesOf(package + "/Resources").isEmpty());
    EXPECT_TRUE(parsedPlist(package).dictionaryForKey("image_ref_counts").empty());
}

TEST_F(DocumentPackageTest, ImageFilesOpenAsNewDocumentsAndPackagesRegardlessOfCase)
{
    writeFile(dir.filePath("Photo.PNG"), pngBytes(qRgb(1, 2, 3)));
    // A copy of the package under an extension in mixed case.
    ASSERT_TRUE(pf::packageWriter::linkCopyTree(package, dir.filePath("A.QuorvelDoc")));
    auto shown = controller.openDocumentAtPath(dir.filePath("Photo.PNG"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(openedImages, QStringList{dir.filePath("Photo.PNG")});
    EXPECT_TRUE(shown->isUntitled());
    EXPECT_EQ(controller.documents().size(), 1u); // no document of the picture file itself
    auto opened = open(dir.filePath("A.QuorvelDoc"));
    ASSERT_TRUE(opened);
    // The type is recognised from the extension whatever its case.
    EXPECT_EQ(opened->fileType(), "com.thistlewick.quorveldoc");
    EXPECT_EQ(hostOf(opened).titles(), QStringList({"Home", "Settings"}));
}

TEST_F(DocumentPackageTest, ASaveReplacesOnlyAFolderHoldingTheCompositionData)
{
    auto document = open(package);
    ASSERT_TRUE(document);
    // A folder with the package extension but no composition data is refused as a save target.
    writeFile(dir.filePath("Notes.quorveldoc/notes.txt"), "not a document");
    // Here composition_data.plist is a folder rather than a file, and that is refused too.
    writeFile(dir.filePath("Nested.quorveldoc/composition_data.plist/inside"), "a folder, not the file");
    for (const char* folder : {"Notes.quorveldoc", "Nested.quorveldoc"}) {
        SCOPED_TRACE(folder);
        const auto before = treeOf(dir.filePath(folder));
        QString error;
        EXPECT_FALSE(document->saveToPath(dir.filePath(folder), document->fileType(), pf::Document::SaveOperation::SaveTo, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(treeOf(dir.filePath(folder)), before);
    }
    // A package of the app's own type is replaced.
    QString error;
    const QString copy = dir.filePath("Copy.quorveldoc");
    // The first SaveTo creates the copy. The second replaces the existing package of the same
    // type.
    ASSERT_TRUE(document->saveToPath(copy, document->fileType(), pf::Document::SaveOperation::SaveTo, &error)) << error.toStdString();
    // Now there: replaced.
    ASSERT_TRUE(document->saveToPath(copy, document->fileType(), pf::Document::SaveOperation::SaveTo, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(copy + "/composition_data.plist").isFile());
}

