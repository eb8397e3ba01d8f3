// Drops onto the canvas as Qt delivers them from other programs and from the library: library entries at
// the zoom, pictures as data and as files, colours onto shapes, and what the drop answers (a source that
// deletes after a successful move must never lose what we did not take).
#include "canvas/support/CanvasFixture.h"
#include "support/SpecialFiles.h"

#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/Services.h"
#include "platform/text/AttributedString.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Reads a fixture from the drops folder under the test data directory. A failed open is reported
// as a non-fatal expectation naming the file, and the test goes on with the empty array that
// readAll gives for an unopened file.
QByteArray dataFile(const char* name)
{
    QFile file(QStringLiteral(QUORVEL_TEST_DATA "/drops/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Builds a library entry as property list bytes: the given class name, a unit frame written as a
// string, and one extra key. The tests pass real kinds such as "Rectangle" and "Ellipse", and also
// names that must be refused.
QByteArray libraryEntry(const QString& className)
{
    pf::Value entry = pf::Value::dictionary();
    entry.set(QStringLiteral("className"), className);
    entry.set(QStringLiteral("frame"), QStringLiteral("{{0, 0}, {1, 1}}"));
    entry.set(QStringLiteral("passedThrough"), QStringLiteral("kept"));
    return *pf::writePropertyList(entry).data;
}

// Aims a drop at the middle of a frame. For the connector's frame (500, 450, 100, 40) it gives
// (550, 470).
pf::Point centre(const pf::Rect& r)
{
    return {r.midX(), r.midY()};
}

} // namespace

// Replays Qt's drag events into a canvas built by CanvasFixture. Beeps, log lines and alerts are
// caught in members through scoped sinks, so each test can check what the user would have heard or
// seen.
class CanvasDropsTest : public CanvasFixture {
protected:
    // The base SetUp must run before makeCanvas. The temporary directory is checked last because
    // every file-writing helper depends on it, so a bad directory stops the test here rather than
    // at each write.
    void SetUp() override
    {
        CanvasFixture::SetUp();
        makeCanvas();
        windowServices.documentShown = &document;
        ASSERT_TRUE(dir.isValid());
    }

    // The answer to the last move of a drag over the page point (Qt's accepted action, or ignore).
    Qt::DropAction moveOver(QMimeData& data, const pf::Point& pagePoint, Qt::DropActions actions)
    {
        // QDragMoveEvent takes integer coordinates, so the view point is rounded to whole pixels.
        const QPoint at = viewPoint(pagePoint).toQt().toPoint();
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &move);
        // An unaccepted move reports IgnoreAction whatever action the event still carries, so
        // callers compare a refusal against one value.
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    // Tests that inspect a move's answer call this first, so the canvas sees the same
    // enter-then-move order Qt produces.
    void enter(QMimeData& data, const pf::Point& pagePoint, Qt::DropActions actions)
    {
        QDragEnterEvent e(viewPoint(pagePoint).toQt().toPoint(), actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &e);
    }
    // Another program's drag entering, moving to the page point and dropped there; whether the drop was
    // taken (the answer to the move before it in lastAnswer). The document's completions run on the next
    // turn.
    bool drop(QMimeData& data, const pf::Point& pagePoint, Qt::DropActions actions = Qt::CopyAction)
    {
        enter(data, pagePoint, actions);
        // The move's answer is kept apart because the return value is the drop event's own
        // acceptance, and tests check that the two agree.
        lastAnswer = moveOver(data, pagePoint, actions);
        // Unlike enter and move, the drop event takes the fractional view point directly.
        QDropEvent e(viewPoint(pagePoint).toQt(), actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &e);
        // Completions queued by the drop run here, so shape counts and stored images read after
        // the return already include them.
        endTurn();
        return e.isAccepted();
    }

    // The name may include a subfolder, which must already exist. Only the open is checked, not
    // the write.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // One local file URL is added per path, in the given order; the cascade test relies on the
    // first path being placed first. The data lives on the heap because QMimeData is a QObject and
    // cannot be copied.
    std::unique_ptr<QMimeData> filesDrag(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    // Removed with the fixture, so each test may reuse file names such as "a.png".
    QTemporaryDir dir;
    // Set only by drop(), so after a direct moveOver call it still holds the previous drop's
    // answer.
    Qt::DropAction lastAnswer = Qt::IgnoreAction;
    int beeps = 0;
    QStringList logged;
    QStringList alerts;
    // The sinks are declared after the members their lambdas write through this, so those members
    // already exist when the sinks are built.
    pf::ScopedBeepSink beepSink{[this] { ++beeps; }};
    pf::ScopedLogSink logSink{[this](const QString& m) { logged << m; }};
    // The message and informative text are joined into one string so tests can match a prefix.
    // Returning 0 is the answer given to every alert.
    pf::ScopedAlertSink alertSink{[this](const pf::Alert& a) {
        alerts << a.messageText + QStringLiteral(": ") + a.informativeText;
        return 0;
    }};
};

TEST_F(CanvasDropsTest, ALibraryEntryAtZoomTwoGetsHalfItsDefaultSizeCentredOnTheDropPoint)
{
    std::int64_t index = 0;
    // Scans at most 64 indices for a scale of exactly 2.0. If none exists the loop stops at 64 and
    // the assertion fails instead of looping forever.
    while (Composition::zoomScaleForIndex(index) != 2.0 && index < 64)
        ++index;
    ASSERT_EQ(Composition::zoomScaleForIndex(index), 2.0);
    page->setZoomScaleIndex(index);
    // Lets the zoom take effect before page points are mapped to view points.
    endTurn();

    QMimeData data;
    data.setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shapeInfo), libraryEntry("Rectangle"));
    enter(data, pf::Point(200, 150), Qt::CopyAction);
    // The answer is checked before the drop; drop() then repeats the enter and the move itself.
    EXPECT_EQ(moveOver(data, pf::Point(200, 150), Qt::CopyAction), Qt::CopyAction);
    const std::size_t before = pageShapes().size();
    ASSERT_TRUE(drop(data, pf::Point(200, 150)));
    ASSERT_EQ(pageShapes().size(), before + 1);
    const auto added = pageShapes().back();
    // Centred on (200, 150): the origin is 200 − 25 = 175 and 150 − 25 = 125.
    EXPECT_EQ(added->frame(), pf::Rect(175, 125, 50, 50)); // the default 100 x 100 halved
    // The dropped shape becomes the only selection.
    EXPECT_EQ(canvas->selectedShapes(), Canvas::Shapes{added});
}

TEST_F(CanvasDropsTest, LibraryEntriesNamingNoShapeKindAreRefused)
{
    const std::size_t before = pageShapes().size();
    // Three kinds of refusal: an unknown class name, the composition model's class, which is no
    // shape kind, and bytes that are not a complete property list.
    for (const QByteArray& entry : {libraryEntry("NoSuchKind"), libraryEntry("Composition"), QByteArray("<plist>")}) {
        QMimeData data;
        data.setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shapeInfo), entry);
        EXPECT_FALSE(drop(data, pf::Point(200, 150))) << entry.constData();
        // Refused while moving as well, not only at the drop.
        EXPECT_EQ(lastAnswer, Qt::IgnoreAction) << entry.constData();
    }
    EXPECT_EQ(pageShapes().size(), before);
}

TEST_F(CanvasDropsTest, ThreeFilesCascadeFromTheFirstCentredOnTheDropPoint)
{
    const QByteArray jpeg = dataFile("photo.jpg"); // 30 x 20
    const QString a = write(QStringLiteral("a.jpg"), jpeg);
    // Mixed-case extensions check that a file's kind is recognised whatever the case of its
    // extension.
    const QString b = write(QStringLiteral("b.JPEG"), jpeg);
    const QString c = write(QStringLiteral("c.Png"), pngBytes(Qt::red));
    const auto data = filesDrag({a, b, c});
    enter(*data, pf::Point(300, 250), Qt::CopyAction);
    EXPECT_EQ(moveOver(*data, pf::Point(300, 250), Qt::CopyAction), Qt::CopyAction);
    const std::size_t before = pageShapes().size();
    ASSERT_TRUE(drop(*data, pf::Point(300, 250)));
    const auto shapes = pageShapes();
    ASSERT_EQ(shapes.size(), before + 3);
    // The first file is centred on (300, 250): 300 − 15 = 285 and 250 − 10 = 240.
    EXPECT_EQ(shapes[before]->frame(), pf::Rect(285, 240, 30, 20));
    // Each following origin steps by (10, 10): (285, 240), then (295, 250), then (305, 260).
    EXPECT_EQ(shapes[before + 1]->frame().origin, pf::Point(295, 250));
    EXPECT_EQ(shapes[before + 2]->frame().origin, pf::Point(305, 260));
    // Both JPEG files share one type value and the PNG has another; these are the same values the
    // data-type test expects for image/jpeg and image/png.
    EXPECT_EQ(shapes[before]->imageType(), 2);
    EXPECT_EQ(shapes[before + 1]->imageType(), 2);
    EXPECT_EQ(shapes[before + 2]->imageType(), 1);
    // Dropping files adds shapes without resizing the page.
    EXPECT_EQ(page->frame().size, pf::Size(800, 600));
    // The drop leaves the document's sudden-termination counter back at zero once it has finished.
    EXPECT_EQ(document.suddenTerminationDisabled, 0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(CanvasDropsTest, AFileDroppedAtTheViewOriginDoesNotResizeThePage)
{
    const auto data = filesDrag({write(QStringLiteral("a.jpg"), dataFile("photo.jpg"))});
    // The page point shown at the view's top-left corner, so part of the picture lands beyond the
    // visible area.
    const pf::Point origin = canvas->convertPointToComposition(pf::Point(0, 0));
    ASSERT_TRUE(drop(*data, origin));
    EXPECT_EQ(page->frame().size, pf::Size(800, 600));
    // The picture is still centred on the point, reaching 15 left of it and 10 above it.
    EXPECT_EQ(pageShapes().back()->frame(), pf::Rect(origin.x - 15, origin.y - 10, 30, 20));
}

TEST_F(CanvasDropsTest, APictureOpenedAsANewPageGivesThePageItsSize)
{
    // Unlike a drop, opening a picture this way fits the page to the picture and places the shape
    // at the page origin.
    canvas->addImageAndResizeForFileAtPath(write(QStringLiteral("photo.JPG"), dataFile("photo.jpg")));
    endTurn();
    EXPECT_EQ(page->frame().size, pf::Size(30, 20));
    EXPECT_EQ(pageShapes().back()->frame(), pf::Rect(0, 0, 30, 20));
    EXPECT_EQ(pageShapes().back()->imageType(), 2);
}

TEST_F(CanvasDropsTest, FilesThatAreNoPicturesBeepAndStoreNothing)
{
    const std::size_t before = pageShapes().size();
    const QString text = write(QStringLiteral("notes.txt"), "not a picture");
    const QString fake = write(QStringLiteral("fake.png"), "not a picture either");
    // Refused while it moves: the pointer says so, and the drop never comes.
    EXPECT_FALSE(drop(*filesDrag({text}), pf::Point(300, 250)));
    EXPECT_EQ(lastAnswer, Qt::IgnoreAction);
    // No beep, because the refusal came while the drag was still moving.
    EXPECT_EQ(beeps, 0);
    // The extension says picture, the bytes do not: refused while it moves too, nothing stored.
    EXPECT_FALSE(drop(*filesDrag({fake}), pf::Point(300, 250)));
    EXPECT_EQ(lastAnswer, Qt::IgnoreAction);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(pageShapes().size(), before);
    // Nothing refused leaves bytes in the document's image store.
    EXPECT_TRUE(document.images.empty());

    // A list naming only web addresses has nothing to place: refused from the first move.
    QMimeData remote;
    // A raw URI list naming only a web address, with no local file in it.
    remote.setData(QStringLiteral("text/uri-list"), "https://example.org/a.png\r\n");
    enter(remote, pf::Point(300, 250), Qt::CopyAction);
    EXPECT_EQ(moveOver(remote, pf::Point(300, 250), Qt::CopyAction), Qt::IgnoreAction);
}

TEST_F(CanvasDropsTest, WhileADragMovesItHearsWhatItsDropWillDo)
{
    const QString png = write(QStringLiteral("a.png"), pngBytes(Qt::red));
    const QString text = write(QStringLiteral("notes.txt"), "not a picture");
    const QString fake = write(QStringLiteral("fake.png"), "not a picture either");
    // A directory with a picture extension checks that the extension alone does not make a path a
    // picture.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    // Each case holds a factory rather than data, because QMimeData cannot sit in the table; the
    // data is built fresh when the case runs.
    const auto files = [this](const QStringList& paths) { return [this, paths] { return filesDrag(paths); }; };
    const auto offered = [](const QString& mime, const QByteArray& bytes) {
        return [mime, bytes] {
            auto data = std::make_unique<QMimeData>();
            data->setData(mime, bytes);
            return data;
        };
    };
    const QString entryType = pf::mimeTypeForPasteboardType(pf::PasteboardType::shapeInfo);
    const Qt::DropActions copy = Qt::CopyAction;
    const Qt::DropActions move = Qt::MoveAction;
    // added is the number of new shapes, and beeps is how many files were passed over with a beep.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> make;
        Qt::DropActions actions;
        Qt::DropAction answer;
        std::size_t added;
        int beeps;
    };
    // When the source offers copy or move, the answer is copy, so the source keeps its file.
    // Picture data offered only as a move is refused. Among mixed files, the text file and the
    // folder each beep while the picture is taken.
    const Case cases[] = {
        {"a picture file", files({png}), copy, Qt::CopyAction, 1, 0},
        {"a picture file the source may copy or move", files({png}), copy | move, Qt::CopyAction, 1, 0},
        {"a file that is no picture", files({text}), copy, Qt::IgnoreAction, 0, 0},
        {"a folder named as a picture", files({folder}), copy, Qt::IgnoreAction, 0, 0},
        {"a file named as a picture whose bytes are none", files({fake}), copy, Qt::IgnoreAction, 0, 0},
        {"a picture among other files (a beep each)", files({text, png, folder}), copy, Qt::CopyAction, 1, 2},
        {"picture data", offered("image/png", pngBytes(Qt::blue)), copy, Qt::CopyAction, 1, 0},
        {"picture data the source only moves", offered("image/png", pngBytes(Qt::blue)), move, Qt::IgnoreAction, 0, 0},
        {"picture data that does not decode", offered("image/png", "not a picture"), copy, Qt::IgnoreAction, 0, 0},
        {"a library entry", offered(entryType, libraryEntry("Ellipse")), copy, Qt::CopyAction, 1, 0},
        {"a library entry naming no kind", offered(entryType, libraryEntry("NoSuchKind")), copy, Qt::IgnoreAction, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case because beeps accumulate across drops.
        beeps = 0;
        // Measured per case because shapes accumulate on the same page from one case to the next.
        const std::size_t before = pageShapes().size();
        const auto data = c.make();
        const bool taken = drop(*data, pf::Point(300, 250), c.actions);
        EXPECT_EQ(lastAnswer, c.answer);
        // The drop is taken exactly when the move before it did not answer ignore.
        EXPECT_EQ(taken, c.answer != Qt::IgnoreAction);
        EXPECT_EQ(pageShapes().size(), before + c.added);
        EXPECT_EQ(beeps, c.beeps);
    }
}

// Judged once when the drag enters: a large picture is not fetched and decoded again at every move.
TEST_F(CanvasDropsTest, ADraggedPictureIsFetchedOncePerDrag)
{
    // Counts fetches of the PNG type. The counter is mutable because retrieveData is const.
    class CountingData : public QMimeData {
    public:
        mutable int fetched = 0;

    protected:
        QVariant retrieveData(const QString& mime, QMetaType type) const override
        {
            if (mime == u"image/png")
                ++fetched;
            // Delegates so the bytes are still delivered after being counted.
            return QMimeData::retrieveData(mime, type);
        }
    };
    CountingData data;
    data.setData(QStringLiteral("image/png"), pngBytes(Qt::green));
    enter(data, pf::Point(100, 100), Qt::CopyAction);
    // Five moves at x = 100, 140, 180, 220 and 260, each answered with copy.
    for (int step = 0; step < 5; ++step)
        EXPECT_EQ(moveOver(data, pf::Point(100 + 40 * step, 100), Qt::CopyAction), Qt::CopyAction);
    // Sent by hand instead of through drop(), which would send a new enter and so begin a second
    // judgement.
    QDropEvent e(viewPoint(pf::Point(260, 100)).toQt(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(canvas, &e);
    endTurn();
    EXPECT_TRUE(e.isAccepted());
    // One fetch across the enter, five moves and the drop.
    EXPECT_EQ(data.fetched, 1);
    EXPECT_TRUE(pageShapes().back()->isImage());
}

TEST_F(CanvasDropsTest, APipeNamedAsAPictureIsRefusedWithoutBeingOpened)
{
    // Opening it would wait for a writer; the watchdog frees such an open after its deadline.
    const QString pipe = dir.filePath(QStringLiteral("pipe.png"));
    // Creates a named pipe at the path; made() reports whether that worked.
    const WatchedPipe watchdog(pipe);
    ASSERT_TRUE(watchdog.made());
    const std::size_t before = pageShapes().size();

    EXPECT_FALSE(drop(*filesDrag({pipe}), pf::Point(300, 250)));
    EXPECT_EQ(lastAnswer, Qt::IgnoreAction);
    EXPECT_EQ(pageShapes().size(), before);
    // Beside a picture the picture is taken and the pipe passed over.
    ASSERT_TRUE(drop(*filesDrag({pipe, write(QStringLiteral("a.png"), pngBytes(Qt::red))}), pf::Point(300, 250)));
    EXPECT_EQ(pageShapes().size(), before + 1);
    // One beep, for the pipe passed over beside the picture.
    EXPECT_EQ(beeps, 1);
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().contains(QStringLiteral("\"pipe.png\" is no picture file. It is a named pipe")))
        << logged.last().toStdString();

    // Chosen for the selected picture: an alert, and the picture stays.
    const auto picture = pageShapes().back();
    canvas->replaceSelectionWithShape(picture);
    // Kept so the shape's picture can be compared after the failed replacement.
    const QString shown = picture->imageIdentifier();
    canvas->insertImageIntoSelectionForFileAtPath(pipe);
    endTurn();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Could not load image: \"pipe.png\" is")))
        << alerts[0].toStdString();
    EXPECT_EQ(picture->imageIdentifier(), shown);
    // The store still holds only the picture dropped earlier.
    EXPECT_EQ(document.images.size(), 1u);
    // No open ever blocked on the pipe.
    EXPECT_FALSE(watchdog.waitedOn());
}

TEST_F(CanvasDropsTest, AFileManagersUriListWithAnAccentedCapitalisedName)
{
    // A name with an accented letter, a space and an upper-case extension.
    write(QStringLiteral("été 1.JPG"), dataFile("photo.jpg"));
    QByteArray list = dataFile("files.uri-list");
    list.replace("@DIR@", QUrl::fromLocalFile(dir.path()).toEncoded().mid(int(qstrlen("file://"))));
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), list);
    ASSERT_TRUE(drop(data, pf::Point(300, 250)));
    // Stored under the decoded name, so the list's percent-encoding was undone before the name was
    // used.
    ASSERT_EQ(document.images.count(QStringLiteral("été 1.JPG")), 1u);
    EXPECT_EQ(pageShapes().back()->imageIdentifier(), QStringLiteral("été 1.JPG"));
    EXPECT_EQ(pageShapes().back()->imageType(), 2);
}

TEST_F(CanvasDropsTest, ADroppedFileOfTheSameNameButOtherBytesIsStoredApart)
{
    const QString first = write(QStringLiteral("photo.png"), pngBytes(Qt::red));
    ASSERT_TRUE(drop(*filesDrag({first}), pf::Point(300, 250)));
    // The result of mkdir is not checked; a failure would show up as the failed open expectation
    // in write().
    QDir(dir.path()).mkdir(QStringLiteral("other"));
    const QString second = write(QStringLiteral("other/photo.png"), pngBytes(Qt::blue));
    ASSERT_TRUE(drop(*filesDrag({second}), pf::Point(300, 250)));
    const auto shapes = pageShapes();
    const QString a = shapes[shapes.size() - 2]->imageIdentifier();
    const QString b = shapes.back()->imageIdentifier();
    EXPECT_EQ(a, QStringLiteral("photo.png"));
    // The second file has other bytes, so it gets an identifier of its own rather than replacing
    // the first.
    EXPECT_NE(a, b);
    EXPECT_EQ(document.images.at(b).bytes, pngBytes(Qt::blue));
}

TEST_F(CanvasDropsTest, EachPictureDataTypeGivesOneImageShape)
{
    // storedAsOffered is false where the offered bytes are re-encoded before storing.
    struct Case {
        const char* mime;
        QByteArray bytes;
        std::int64_t type;
        bool storedAsOffered;
    };
    const Case cases[] = {
        {"image/png", pngBytes(Qt::green), 1, true},
        {"image/tiff", [] {
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             // Built in memory. The pixels are left unset; only that the bytes decode as TIFF
             // matters here.
             QImage(4, 3, QImage::Format_RGB32).save(&buffer, "TIFF");
             return bytes;
         }(),
         0, true},
        {"image/jpeg", dataFile("photo.jpg"), 2, true},
        {"image/gif", dataFile("pixel.gif"), 4, true},
        {"image/bmp", dataFile("picture.bmp"), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mime);
        QMimeData data;
        data.setData(QString::fromLatin1(c.mime), c.bytes);
        const std::size_t before = pageShapes().size();
        ASSERT_TRUE(drop(data, pf::Point(300, 250)));
        ASSERT_EQ(pageShapes().size(), before + 1);
        const auto added = pageShapes().back();
        EXPECT_EQ(added->imageType(), c.type);
        const QByteArray& stored = document.images.at(added->imageIdentifier()).bytes;
        // BMP data is checked only for the PNG signature, since its stored bytes are a
        // re-encoding.
        if (c.storedAsOffered)
            EXPECT_EQ(stored, c.bytes);
        else
            EXPECT_TRUE(stored.startsWith("\x89PNG"));
    }
    // Data that does not decode is passed over for the next type; none decoding is refused.
    QMimeData broken;
    broken.setData(QStringLiteral("image/png"), "not a picture");
    // Both types are offered by one item; the PNG fails to decode and the GIF is used instead.
    broken.setData(QStringLiteral("image/gif"), dataFile("pixel.gif"));
    ASSERT_TRUE(drop(broken, pf::Point(300, 250)));
    // The GIF's type value, as in the table above.
    EXPECT_EQ(pageShapes().back()->imageType(), 4);
    QMimeData nothing;
    nothing.setData(QStringLiteral("image/png"), "not a picture");
    // With no type that decodes, the drop is refused.
    EXPECT_FALSE(drop(nothing, pf::Point(300, 250)));
}

TEST_F(CanvasDropsTest, AColourRecoloursTheShapeUnderItOrNearIt)
{
    auto connector = addShape("Line", pf::Rect(500, 450, 100, 40));
    auto text = addShape("Text", pf::Rect(100, 450, 120, 40));
    text->setStrokeType(3);
    pf::MutableAttributedString words(QStringLiteral("Words"));
    text->setAttributedText(words);
    endTurn();
    // The green channel is 32768 out of 65535, the 16-bit scale of x-color data.
    const pf::Color orange(1, 32768 / 65535.0, 0, 1);

    QMimeData data;
    data.setData(QStringLiteral("application/x-color"), dataFile("colour.x-color")); // as GTK programs write it
    // Beside the rectangle, over empty page: the shape near the point takes the colour.
    ASSERT_TRUE(drop(data, pf::Point(98, 130)));
    EXPECT_EQ(rectangle->fillColor(), orange);
    ASSERT_TRUE(drop(data, centre(connector->frame())));
    EXPECT_EQ(connector->strokeColor(), orange);
    ASSERT_TRUE(drop(data, centre(text->frame())));
    ASSERT_TRUE(text->attributedText());
    // Indices 0 and 4 are the first and last letters of "Words", so the whole text took the
    // colour.
    EXPECT_EQ(text->attributedText()->attributesAtIndex(0).foregroundColor, orange);
    EXPECT_EQ(text->attributedText()->attributesAtIndex(4).foregroundColor, orange);

    // Decoded already by Qt, the same.
    QMimeData decoded;
    // Qt's own colour form rather than raw x-color bytes; channel 255 becomes 1.0.
    decoded.setColorData(QColor(0, 0, 255));
    ASSERT_TRUE(drop(decoded, centre(ellipse->frame())));
    EXPECT_EQ(ellipse->fillColor(), pf::Color(0, 0, 1, 1));

    // Away from every shape: refused, nothing changed.
    EXPECT_FALSE(drop(data, pf::Point(700, 560)));
}

TEST_F(CanvasDropsTest, OnlyTheShapeUnderAMovingColourDragIsMarked)
{
    QMimeData data;
    data.setColorData(QColor(Qt::red));
    enter(data, centre(rectangle->frame()), Qt::CopyAction);
    EXPECT_EQ(moveOver(data, centre(rectangle->frame()), Qt::CopyAction), Qt::CopyAction);
    // Only the shape under the pointer is marked while a colour moves.
    EXPECT_EQ(canvas->snappedSet(), Canvas::Shapes{rectangle});
    EXPECT_EQ(moveOver(data, centre(ellipse->frame()), Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(canvas->snappedSet(), Canvas::Shapes{ellipse});
    // Over empty page the move is refused and no shape stays marked.
    EXPECT_EQ(moveOver(data, pf::Point(700, 560), Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_TRUE(canvas->snappedSet().empty());
    // Moves back over the ellipse so that the leave event has a mark to clear.
    moveOver(data, centre(ellipse->frame()), Qt::CopyAction);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(canvas, &leave);
    EXPECT_TRUE(canvas->snappedSet().empty());
}

TEST_F(CanvasDropsTest, MovedShapesAndMoveOnlyPicturesAreNotTaken)
{
    canvas->replaceSelectionWithShape(ellipse);
    // The ellipse's own record, as the canvas would offer it when shapes are dragged.
    const QByteArray record = *pf::writePropertyList(canvas->plistCopyFromSelectedShapesAndConnections()).data;
    canvas->selectNone();
    const std::size_t before = pageShapes().size();

    QMimeData shapes;
    shapes.setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape), record);
    // Shapes offered only as a move are refused, so their source keeps them.
    EXPECT_FALSE(drop(shapes, pf::Point(300, 250), Qt::MoveAction));
    EXPECT_EQ(lastAnswer, Qt::IgnoreAction);

    // A file manager moving a file: it would delete the original on YES, or on the last answer it heard.
    const auto file = filesDrag({write(QStringLiteral("a.png"), pngBytes(Qt::red))});
    EXPECT_FALSE(drop(*file, pf::Point(300, 250), Qt::MoveAction));
    EXPECT_EQ(lastAnswer, Qt::IgnoreAction);
    EXPECT_EQ(pageShapes().size(), before);
    // The refused move stored no picture bytes.
    EXPECT_TRUE(document.images.empty());
}

TEST_F(CanvasDropsTest, AChosenPictureGoesIntoTheSelectedShapes)
{
    // A 10 × 10 image shape placed to receive the chosen picture.
    auto picture = addShape("Image", pf::Rect(100, 400, 10, 10));
    canvas->replaceSelectionWithShape(picture);
    canvas->insertImageIntoSelectionForFileAtPath(write(QStringLiteral("photo.jpg"), dataFile("photo.jpg")));
    endTurn();
    EXPECT_EQ(picture->imageIdentifier(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(picture->imageType(), 2);
    EXPECT_EQ(picture->frame().size, pf::Size(30, 20)); // an image shape takes its picture's size
    // Stored once, under the file's name.
    EXPECT_EQ(document.images.at(QStringLiteral("photo.jpg")).count, 1);
    // The step is the new picture, not the resize that follows it.
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Image");
    // One undo clears the picture and also restores the old frame, so the resize belongs to the
    // same step.
    undo.undo();
    EXPECT_TRUE(picture->imageIdentifier().isNull());
    EXPECT_EQ(picture->frame(), pf::Rect(100, 400, 10, 10));
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Image");

    // A file of no picture kind, and a picture file that is no picture: an alert each, nothing stored.
    canvas->insertImageIntoSelectionForFileAtPath(write(QStringLiteral("notes.txt"), "text"));
    canvas->insertImageIntoSelectionForFileAtPath(write(QStringLiteral("fake.png"), "text"));
    canvas->insertImageIntoSelectionForFileAtPath(dir.filePath(QStringLiteral("missing.png")));
    endTurn();
    ASSERT_EQ(alerts.size(), 3);
    for (const QString& alert : alerts)
        EXPECT_TRUE(alert.startsWith(QStringLiteral("Could not load image: "))) << alert.toStdString();
    // After the undo and the three failures, the store still holds just the one picture.
    EXPECT_EQ(document.images.size(), 1u);
}
