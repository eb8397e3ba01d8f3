// The pasteboard over the clipboard, the checked readers of the editor's records, and drops onto a view.
#include "KitTestSupport.h"

#include "platform/foundation/PropertyList.h"
#include "platform/kit/Dragging.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/PasteboardRecords.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace Type = pf::PasteboardType;

// Puts the body inside the XML header and plist root element and parses it. A parse error becomes
// a test failure showing the reader's message, and a default Value is returned.
pf::Value plistFrom(const char* xmlBody)
{
    const QByteArray xml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") + xmlBody
        + "</plist>";
    const pf::PropertyListReadResult read = pf::readPropertyList(xml);
    EXPECT_TRUE(read.ok()) << qPrintable(read.error);
    return read.value.value_or(pf::Value());
}

pf::Value shapeRecord()
{
    // A record with one shape, one peer id and no connections. There is exactly one peer id per
    // shape, which the record reader needs in order to keep the peer ids.
    return plistFrom("<dict><key>shapes</key><array><dict><key>className</key><string>Rectangle</string>"
                     "<key>identifier</key><string>A</string><key>frame</key><string>{{1, 2}, {3, 4}}</string></dict>"
                     "</array><key>peerIds</key><array><string>P</string></array>"
                     "<key>connections</key><array/></dict>");
}

QByteArray pngBytes()
{
    // A 3×2 opaque image saved as PNG into memory. The bytes are made again on each call and
    // compared by content.
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PasteboardTest, EveryKindOfDataRoundTripsThroughTheClipboardInDeclaredOrder)
{
    // The declared order is also the order that types() must report after the write.
    const QStringList declared = {Type::shape, Type::png, Type::tiff, Type::color, Type::fileNames, Type::shapeStyle};
    pf::PasteboardContent content(declared);
    EXPECT_TRUE(content.setPropertyList(Type::shape, shapeRecord()));
    EXPECT_TRUE(content.setData(Type::png, pngBytes()));
    // The length 8 is given because the literal holds a NUL byte, where a plain C-string
    // constructor would stop.
    EXPECT_TRUE(content.setData(Type::tiff, QByteArray("II*\0tiff", 8)));
    // A colour whose channels Qt's 16 bits would not keep.
    const pf::Color color(0.1, 0.2, 0.30000000000000004, 0.123456789);
    EXPECT_TRUE(content.setColor(color));
    EXPECT_TRUE(content.setFileNames({QStringLiteral("/tmp/a picture.png"), QStringLiteral("/tmp/b.TIFF")}));
    EXPECT_TRUE(content.setPropertyList(Type::shapeStyle, plistFrom("<dict><key>fillType</key><integer>1</integer></dict>")));
    // Not declared: refused, and nothing of it is written.
    EXPECT_FALSE(content.setData(Type::shapeInfo, QByteArray("x")));

    const pf::Pasteboard board = pf::Pasteboard::general();
    // The write replaces the system clipboard's content, and every read below comes from that
    // content.
    board.write(content);
    EXPECT_EQ(board.types(), declared);
    EXPECT_EQ(board.propertyListForType(Type::shape), shapeRecord());
    EXPECT_EQ(board.dataForType(Type::png), pngBytes());
    EXPECT_EQ(board.dataForType(Type::tiff), QByteArray("II*\0tiff", 8));
    // Exact equality shows that the colour came back with its full double precision.
    EXPECT_EQ(board.color(), color);
    EXPECT_EQ(board.fileNames(), (QStringList{QStringLiteral("/tmp/a picture.png"), QStringLiteral("/tmp/b.TIFF")}));
    EXPECT_EQ(board.propertyListForType(Type::shapeStyle)->intForKey(u"fillType"), 1);
    EXPECT_FALSE(board.hasType(Type::shapeInfo));
    // Other programs see the standard MIME types.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Besides the program's own types, the standard image, colour and URL formats are also put on
    // the clipboard.
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(mime->hasColor());
    EXPECT_TRUE(mime->hasUrls());
}

TEST(PasteboardTest, PromisedBytesAreMadeOnceWhenFirstReadAndListedInTheirPlace)
{
    const QStringList declared = {Type::shape, Type::png, Type::tiff};
    pf::PasteboardContent content(declared);
    int made = 0;
    EXPECT_TRUE(content.setPropertyList(Type::shape, shapeRecord()));
    // The provider counts its calls, so the test can see when the bytes are actually made.
    EXPECT_TRUE(content.setDataProvider(Type::png, [&made] {
        ++made;
        return pngBytes();
    }));
    EXPECT_TRUE(content.setData(Type::tiff, QByteArray("II*\0tiff", 8)));
    // Not declared, or no provider: refused.
    EXPECT_FALSE(content.setDataProvider(Type::shapeInfo, [] { return QByteArray("x"); }));
    // An empty function counts as no provider and is refused.
    EXPECT_FALSE(content.setDataProvider(Type::png, {}));

    const pf::Pasteboard board = pf::Pasteboard::general();
    board.write(content);
    EXPECT_EQ(board.types(), declared);
    EXPECT_EQ(board.propertyListForType(Type::shape), shapeRecord());
    // Reading another type does not run the PNG provider.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(board.dataForType(Type::png), pngBytes());
    // A second read, through the clipboard's raw MIME data, does not run the provider again.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/png")), pngBytes());
    EXPECT_EQ(made, 1);

    // Bytes set later take the promise's place, and a promise set later the bytes'.
    pf::PasteboardContent replaced(declared);
    EXPECT_TRUE(replaced.setDataProvider(Type::png, [&made] {
        ++made;
        return QByteArray("never");
    }));
    // Bytes set after a provider drop the provider, which is never run, so made stays 1.
    EXPECT_TRUE(replaced.setData(Type::png, pngBytes()));
    EXPECT_TRUE(replaced.setData(Type::tiff, QByteArray("II*\0tiff", 8)));
    // Here the order is reversed: the provider set after the bytes replaces them.
    EXPECT_TRUE(replaced.setDataProvider(Type::tiff, [] { return QByteArray("II*\0made", 8); }));
    board.write(replaced);
    EXPECT_EQ(board.dataForType(Type::png), pngBytes());
    EXPECT_EQ(board.dataForType(Type::tiff), QByteArray("II*\0made", 8));
    EXPECT_EQ(made, 1);
}

TEST(PasteboardTest, ReadersChooseByTheirOwnOrderOfPreference)
{
    pf::PasteboardContent content({Type::png, Type::tiff, Type::shape});
    content.setData(Type::png, pngBytes());
    content.setData(Type::tiff, QByteArray("tiff"));
    content.setPropertyList(Type::shape, shapeRecord());
    const pf::Pasteboard board = pf::Pasteboard::general();
    board.write(content);
    // The first type in the reader's own list that the board holds is chosen, not the first in the
    // board's order, so shape wins although PNG was declared first.
    EXPECT_EQ(board.availableType({Type::shape, Type::tiff, Type::png}), Type::shape);
    EXPECT_EQ(board.availableType({Type::tiff, Type::png}), Type::tiff);
    EXPECT_EQ(board.availableType({Type::color, Type::png}), Type::png);
    // When none of the wanted types is present, the result is a null QString.
    EXPECT_EQ(board.availableType({Type::color, Type::fileNames}), QString());
}

TEST(PasteboardTest, ForeignOrBrokenDataReadsAsNothing)
{
    // A board made over a standalone QMimeData reads it directly, without touching the clipboard.
    auto mime = std::make_unique<QMimeData>();
    // A key with no value after it is not a valid property list.
    mime->setData(pf::mimeTypeForPasteboardType(Type::shape), QByteArray("<plist><dict><key>x</key></dict>"));
    mime->setData(QStringLiteral("application/x-quorvel-color"), QByteArray("2:0:0:1")); // out of range
    mime->setColorData(QColor(255, 0, 0));
    mime->setUrls({QUrl(QStringLiteral("https://example.org/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.png"))});
    mime->setData(QStringLiteral("text/html"), QByteArray("<b>x</b>"));
    const pf::Pasteboard board(mime.get());
    QString error;
    // The error text is filled in when the list fails to read.
    EXPECT_FALSE(board.propertyListForType(Type::shape, &error));
    EXPECT_FALSE(error.isEmpty());
    // A type with no data at all also reads as none.
    EXPECT_FALSE(board.propertyListForType(Type::shapeStyle, &error));
    // The exact colour is refused; the desktop's colour beside it is read instead.
    EXPECT_EQ(board.color(), pf::Color(1, 0, 0, 1));
    // Only the local file becomes a name; the web address is left out.
    EXPECT_EQ(board.fileNames(), QStringList{QStringLiteral("/tmp/c.png")});
    // The text/html format maps to no type, and no empty type name is listed for it.
    EXPECT_FALSE(board.types().contains(QString()));
}

// What this program put on the clipboard reads exactly as its bytes read (an empty string as none, a
// non-finite real as the 0 written), and only while the clipboard still holds that content.
TEST(PasteboardTest, APropertyListWrittenHereReadsAsItsBytesWhileTheClipboardHoldsThem)
{
    pf::Value written = pf::Value::dictionary();
    // The string is empty but not null; the read below gives it back as a null string.
    written.set(QStringLiteral("empty"), QString(QLatin1String("")));
    written.set(QStringLiteral("infinite"), std::numeric_limits<double>::infinity());
    written.set(QStringLiteral("name"), QStringLiteral("ours"));
    pf::PasteboardContent content({Type::shape, Type::shapeStyle});
    ASSERT_TRUE(content.setPropertyList(Type::shape, written));
    ASSERT_TRUE(content.setPropertyList(Type::shapeStyle, written));
    // Bytes given for a type replace its list.
    ASSERT_TRUE(content.setData(Type::shapeStyle, *pf::writePropertyList(shapeRecord()).data));
    const pf::Pasteboard board = pf::Pasteboard::general();
    board.write(content);

    const std::optional<pf::Value> read = board.propertyListForType(Type::shape);
    ASSERT_TRUE(read);
    // A second board over the clipboard's raw bytes is the reference: the first board's read must
    // equal reading those bytes.
    const pf::Pasteboard bytes(QGuiApplication::clipboard()->mimeData());
    EXPECT_EQ(*read, *bytes.propertyListForType(Type::shape));
    EXPECT_TRUE(read->stringForKey(u"empty").isNull());
    EXPECT_EQ(read->objectForKey(u"infinite").doubleValue(), 0.0);
    EXPECT_EQ(read->stringForKey(u"name"), QStringLiteral("ours"));
    EXPECT_EQ(board.propertyListForType(Type::shapeStyle), shapeRecord());

    // Another program's content of the same type, then plain text: each is what a read finds.
    auto* other = new QMimeData;
    other->setData(pf::mimeTypeForPasteboardType(Type::shape), *pf::writePropertyList(shapeRecord()).data);
    // setMimeData takes ownership of other, which is why it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(other);
    // The same type placed by another program is read from its bytes.
    EXPECT_EQ(board.propertyListForType(Type::shape), shapeRecord());
    // Plain text holds no shape type, so the read gives no list and an error.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    QString error;
    EXPECT_FALSE(board.propertyListForType(Type::shape, &error));
    EXPECT_FALSE(error.isEmpty());

    // A later write of this program replaces the earlier one.
    board.write(content);
    pf::PasteboardContent later({Type::shape});
    ASSERT_TRUE(later.setPropertyList(Type::shape, shapeRecord()));
    // The later write is the one a read finds.
    board.write(later);
    EXPECT_EQ(board.propertyListForType(Type::shape), shapeRecord());
}

// The shape record checked is what reading the clipboard's bytes and checking them gives, whether this program
// wrote them (checked ahead) or another did: a sound record, one the check refuses, and bytes that are no
// property list (no list read: a paste goes on to the pictures).
TEST(PasteboardTest, AShapeRecordIsCheckedAsItsBytesReadAndCheckedAreWhoeverWroteThem)
{
    // A string in place of the connections list makes the record check refuse this record, giving
    // a second case.
    pf::Value unsound = shapeRecord();
    unsound.set(QStringLiteral("connections"), QStringLiteral("not a list"));
    const pf::Value records[] = {shapeRecord(), unsound};
    const pf::Pasteboard board = pf::Pasteboard::general();
    for (const pf::Value& record : records) {
        // The expected result is the record written out, read back and checked. The board must
        // give the same result whoever wrote the bytes.
        const QByteArray bytes = *pf::writePropertyList(record).data;
        QString expectedError;
        const std::optional<pf::ShapeRecord> expected = pf::readShapeRecord(*pf::readPropertyList(bytes).value, &expectedError);
        for (const bool ours : {true, false}) {
            SCOPED_TRACE(ours ? "written here" : "written by another program");
            if (ours) {
                pf::PasteboardContent content({Type::shape});
                ASSERT_TRUE(content.setPropertyList(Type::shape, record));
                board.write(content);
            } else {
                // The clipboard takes ownership of this object on setMimeData.
                auto* other = new QMimeData;
                other->setData(pf::mimeTypeForPasteboardType(Type::shape), bytes);
                QGuiApplication::clipboard()->setMimeData(other);
            }
            const pf::Pasteboard::CheckedShapeRecord checked = board.shapeRecord();
            // Both records are valid property lists, so listRead is true even when the record
            // check fails.
            EXPECT_TRUE(checked.listRead);
            ASSERT_EQ(checked.record.has_value(), expected.has_value());
            if (expected) {
                EXPECT_EQ(checked.record->toPropertyList(), expected->toPropertyList());
                EXPECT_EQ(checked.record->peerIds, QStringList{QStringLiteral("P")});
            } else {
                EXPECT_EQ(checked.error, expectedError);
            }
        }
    }
    auto* garbled = new QMimeData;
    // An unterminated plist: no list is read, there is no record, and an error is given.
    garbled->setData(pf::mimeTypeForPasteboardType(Type::shape), "<plist><dict>");
    QGuiApplication::clipboard()->setMimeData(garbled);
    const pf::Pasteboard::CheckedShapeRecord none = board.shapeRecord();
    EXPECT_FALSE(none.listRead);
    EXPECT_FALSE(none.record);
    EXPECT_FALSE(none.error.isEmpty());
}

TEST(PasteboardTest, AFileManagersOwnListIsReadWhenItComesAlone)
{
    // The first line is the verb. Blank lines and addresses that are not local files are skipped,
    // and %20 decodes to a space.
    const QByteArray list = "copy\nfile:///tmp/a%20picture.png\n\nfile:///tmp/b.jpg\nhttps://example.org/c.png";
    const std::pair<QByteArray, QStringList> cases[] = {
        {list, {QStringLiteral("/tmp/a picture.png"), QStringLiteral("/tmp/b.jpg")}},
        {"cut\nfile:///tmp/d.png", {QStringLiteral("/tmp/d.png")}},
        // Not a list of copied files: no verb first.
        {"file:///tmp/a.png\nfile:///tmp/b.png", {}},
        {"", {}},
    };
    for (const auto& [bytes, paths] : cases) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QStringLiteral("x-special/gnome-copied-files"), bytes);
        const pf::Pasteboard board(mime.get());
        // The type is reported as soon as the format is present, even when the list yields no
        // names.
        EXPECT_TRUE(board.hasType(Type::fileNames));
        EXPECT_EQ(board.fileNames(), paths) << bytes.constData();
        // The URI list wins when both are there.
        mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/e.png"))});
        // setUrls adds a URI list beside the file manager's list, and the names now come from the
        // URI list.
        EXPECT_EQ(board.fileNames(), QStringList{QStringLiteral("/tmp/e.png")});
    }
    auto jpeg = std::make_unique<QMimeData>();
    jpeg->setData(QStringLiteral("image/jpeg"), QByteArray("\xff\xd8"));
    jpeg->setData(QStringLiteral("image/bmp"), QByteArray("BM"));
    // Both picture formats map to their types, listed jpeg then bmp.
    EXPECT_EQ(pf::Pasteboard(jpeg.get()).types(), (QStringList{Type::jpeg, Type::bmp}));
}

TEST(PasteboardTest, WhatOtherDesktopProgramsDragIsRead)
{
    // A file manager's URI list: CRLF, comment lines, percent-encoding, web addresses left out.
    auto files = std::make_unique<QMimeData>();
    // Comment lines and empty lines are skipped, CRLF line ends are handled, and the
    // percent-encoded UTF-8 decodes into the accented file name.
    files->setData(QStringLiteral("text/uri-list"),
                   "# from the file manager\r\nfile:///tmp/%C3%A9t%C3%A9%201.JPG\r\n\r\nhttps://example.org/x.png\r\n"
                   "file:///tmp/b.png");
    EXPECT_EQ(pf::Pasteboard(files.get()).fileNames(),
              (QStringList{QStringLiteral("/tmp/été 1.JPG"), QStringLiteral("/tmp/b.png")}));

    // Colours: the raw desktop form in the host's byte order, and one Qt decoded.
    const std::uint16_t raw[4] = {0xffff, 0x8000, 0x0000, 0xffff};
    auto gtk = std::make_unique<QMimeData>();
    // Four 16-bit channels in the host's byte order. Each is divided by 65535, so 0x8000 gives
    // 32768/65535 and 0xffff gives 1.
    gtk->setData(QStringLiteral("application/x-color"), QByteArray(reinterpret_cast<const char*>(raw), sizeof raw));
    EXPECT_EQ(pf::Pasteboard(gtk.get()).color(), pf::Color(1, 0x8000 / 65535.0, 0, 1));
    // Three bytes cannot hold four 16-bit channels, so no colour is read.
    gtk->setData(QStringLiteral("application/x-color"), QByteArray("\x01\x02\x03"));
    EXPECT_FALSE(pf::Pasteboard(gtk.get()).color());

    // Pictures: the first type whose bytes decode, in the readers' order.
    auto pictures = std::make_unique<QMimeData>();
    pictures->setData(QStringLiteral("image/webp"), pngBytes()); // decodes whatever its label
    pictures->setData(QStringLiteral("image/png"), QByteArray("not a picture"));
    // types() goes by format name alone, whether or not the bytes decode.
    EXPECT_EQ(pf::Pasteboard(pictures.get()).types(), (QStringList{Type::webp, Type::png}));
    // The webp entry comes first in the readers' order and its bytes decode, so it is the one
    // chosen.
    const auto first = pf::Pasteboard(pictures.get()).firstDecodablePicture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, Type::webp);
    // Adding gif with decodable bytes makes gif the first choice, so gif comes before webp in the
    // readers' order.
    pictures->setData(QStringLiteral("image/gif"), pngBytes());
    EXPECT_EQ(pf::Pasteboard(pictures.get()).firstDecodablePicture()->type, Type::gif);
    pictures->removeFormat(QStringLiteral("image/gif"));
    pictures->removeFormat(QStringLiteral("image/webp"));
    // Only PNG bytes that do not decode are left, so no picture is found.
    EXPECT_FALSE(pf::Pasteboard(pictures.get()).firstDecodablePicture());
}

TEST(PasteboardTest, FileExtensionsCompareLowerCased)
{
    // Only the part after the file name's last dot is taken, lowercased. A name with no dot gives
    // an empty string, even when a directory in the path has one.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("/tmp/Photo.JPG"), QStringLiteral("jpg")},
        {QStringLiteral("/tmp/scan.TiFf"), QStringLiteral("tiff")},
        {QStringLiteral("/tmp/archive.tar.GZ"), QStringLiteral("gz")},
        {QStringLiteral("/tmp/README"), QString()},
        {QStringLiteral("/tmp/dir.d/file"), QString()},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(pf::lowercasedPathExtension(path), extension) << qPrintable(path);
}

TEST(PasteboardRecordsTest, ShapeRecordsAreCheckedBeforeUse)
{
    QString error;
    // A sound record keeps its one shape and its peer id, and it survives being turned into a
    // property list and read again.
    const auto good = pf::readShapeRecord(shapeRecord(), &error);
    ASSERT_TRUE(good) << qPrintable(error);
    EXPECT_EQ(good->shapes.size(), 1u);
    EXPECT_EQ(good->peerIds, QStringList{QStringLiteral("P")});
    EXPECT_EQ(pf::readShapeRecord(good->toPropertyList())->toPropertyList(), good->toPropertyList());

    struct Case {
        const char* what;
        const char* body;
    };
    // Each case breaks one rule: the wrong container, a missing or empty class name, or a wrongly
    // typed identifier, peer id, connection or picture entry. Each must also give error text.
    const std::vector<Case> refused = {
        {"not a dictionary", "<array/>"},
        {"no shapes", "<dict><key>shapes</key><string>x</string></dict>"},
        {"a shape that is not a dictionary", "<dict><key>shapes</key><array><string>x</string></array></dict>"},
        {"a shape without class", "<dict><key>shapes</key><array><dict/></array></dict>"},
        {"an empty class name", "<dict><key>shapes</key><array><dict><key>className</key><string></string></dict></array></dict>"},
        {"a numeric identifier", "<dict><key>shapes</key><array><dict><key>className</key><string>A</string>"
                                 "<key>identifier</key><integer>3</integer></dict></array></dict>"},
        {"peer ids not a list", "<dict><key>shapes</key><array/><key>peerIds</key><dict/></dict>"},
        {"a peer id not text", "<dict><key>shapes</key><array/><key>peerIds</key><array><real>1</real></array></dict>"},
        {"a connection not a dictionary", "<dict><key>shapes</key><array/><key>connections</key><array><true/></array></dict>"},
        {"a connection end not text", "<dict><key>shapes</key><array/><key>connections</key><array><dict>"
                                      "<key>shapeIdentifier</key><array/></dict></array></dict>"},
        {"pictures not a dictionary", "<dict><key>shapes</key><array/><key>images</key><array/></dict>"},
        {"a picture without bytes", "<dict><key>shapes</key><array/><key>images</key><dict><key>A</key><dict>"
                                    "<key>type</key><string>public.png</string></dict></dict></dict>"},
        {"a picture of no bytes", "<dict><key>shapes</key><array/><key>images</key><dict><key>A</key><dict>"
                                  "<key>data</key><data></data></dict></dict></dict>"},
        {"a picture's type not text", "<dict><key>shapes</key><array/><key>images</key><dict><key>A</key><dict>"
                                      "<key>data</key><data>iVBORw==</data><key>type</key><integer>1</integer>"
                                      "</dict></dict></dict>"},
    };
    for (const Case& c : refused) {
        error.clear();
        EXPECT_FALSE(pf::readShapeRecord(plistFrom(c.body), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // A peer list of another length is dropped, not trusted.
    const auto unpaired = pf::readShapeRecord(plistFrom(
        "<dict><key>shapes</key><array><dict><key>className</key><string>A</string></dict></array>"
        "<key>peerIds</key><array><string>P</string><string>Q</string></array></dict>"));
    ASSERT_TRUE(unpaired);
    // Two peer ids for one shape: the record is accepted, but with no peer ids.
    EXPECT_TRUE(unpaired->peerIds.isEmpty());
    // Numbers built in memory may not be finite; such a record is refused.
    pf::Value infinite = shapeRecord();
    // A Value built in memory can hold infinity, and a record holding one is refused.
    infinite.set(QStringLiteral("extra"), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(pf::readShapeRecord(infinite));
}

// The type a record gives its pictures' bytes comes from the bytes themselves, whatever they are named.
TEST(PasteboardTest, PictureBytesAreTypedByTheirContent)
{
    // Saves a 3×2 red image in the named Qt image format.
    const auto encoded = [](const char* format) {
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // The PDF header bytes are recognised as PDF. Plain text and empty bytes give an empty type.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {encoded("PNG"), Type::png},   {encoded("JPEG"), Type::jpeg},
        {encoded("TIFF"), Type::tiff}, {encoded("BMP"), Type::bmp},
        {QByteArray("%PDF-1.4\n"), Type::pdf}, {QByteArray("plain text"), QString()},
        {QByteArray(), QString()},
    };
    for (const auto& [bytes, type] : cases)
        EXPECT_EQ(pf::pictureTypeForData(bytes), type) << bytes.left(8).toHex().toStdString();
}

TEST(PasteboardRecordsTest, StyleRecordsAndLibraryEntriesAreChecked)
{
    EXPECT_TRUE(pf::readStyleRecord(plistFrom("<dict><key>textFontName</key><string>Helvetica</string>"
                                              "<key>textFontSize</key><real>12.5</real></dict>")));
    // A negative font size is refused, and so is a colour given as an integer.
    EXPECT_FALSE(pf::readStyleRecord(plistFrom("<dict><key>textFontSize</key><real>-3</real></dict>")));
    EXPECT_FALSE(pf::readStyleRecord(plistFrom("<dict><key>textColor</key><integer>1</integer></dict>")));
    // A value that is not a dictionary is refused.
    EXPECT_FALSE(pf::readStyleRecord(plistFrom("<string>x</string>")));

    EXPECT_TRUE(pf::readShapeInfo(plistFrom("<dict><key>className</key><string>Star</string>"
                                            "<key>frame</key><string>{{-1.5, 2}, {3e2, 4}}</string></dict>")));
    // A frame is optional, but one that is present must hold two full pairs. A missing class name
    // is refused.
    EXPECT_TRUE(pf::readShapeInfo(plistFrom("<dict><key>className</key><string>Star</string></dict>")));
    EXPECT_FALSE(pf::readShapeInfo(plistFrom("<dict><key>className</key><string>Star</string>"
                                             "<key>frame</key><string>{{1, 2}, {3}}</string></dict>")));
    EXPECT_FALSE(pf::readShapeInfo(plistFrom("<dict><key>frame</key><string>{{1, 2}, {3, 4}}</string></dict>")));
}

TEST(PasteboardRecordsTest, RectStringsMustParseWhole)
{
    // The whole text must be two braced pairs of two numbers each, with white space allowed around
    // them. Trailing text, extra or missing braces, a third pair, a missing comma or number,
    // overflow and nan are refused. A no-break space counts as space, a superscript two does not,
    // and the long 1.000…001 rounds to 1.
    const std::vector<std::pair<const char*, std::optional<pf::Rect>>> cases = {
        {"{{1, 2}, {3, 4}}", pf::Rect(1, 2, 3, 4)},
        {" { {-1.5,2e1} , {0.25, 4} } ", pf::Rect(-1.5, 20, 0.25, 4)},
        {"{{1, 2}, {3, 4}} trailing", std::nullopt},
        {"{{1, 2}, {3, x}}", std::nullopt},
        {"{{1, 2}, {3, 1e999}}", std::nullopt},
        {"{{nan, 2}, {3, 4}}", std::nullopt},
        {"{{1, 2}, {3, 4}", std::nullopt},
        {"{{1, 2}, {3, 4}}}", std::nullopt},
        {"{{1, 2}, {, 4}}", std::nullopt},
        {"{{1 2}, {3, 4}}", std::nullopt},
        {"{{1, 2}, {3, 4}, {5, 6}}", std::nullopt},
        {"{{1, 2}, {3, 4\u00a0}}", pf::Rect(1, 2, 3, 4)},
        {"{{1, 2}, {3, 4\u00b2}}", std::nullopt},
        {"\n{{1e-3,-0.5},{1.000000000000000000000000000000001,4}}\t", pf::Rect(1e-3, -0.5, 1, 4)},
        {"", std::nullopt},
    };
    for (const auto& [text, rect] : cases)
        EXPECT_EQ(pf::parseRectStrictly(QString::fromUtf8(text)), rect) << text;
}

// A drop target that answers as the canvas does: a library entry copies; a colour only over a target;
// pictures and files copy when the source allows it.
class DropView : public kittest::RecordingView {
public:
    // A 400×300 view that registers four types; a drag carrying none of them is refused before any
    // of its methods run.
    DropView() : kittest::RecordingView(pf::Rect(0, 0, 400, 300))
    {
        registerForDraggedTypes({Type::shapeInfo, Type::color, Type::png, Type::fileNames});
    }

    // Each entered, updated, exited, ended and perform call is logged in order.
    std::vector<std::string> calls;
    std::vector<pf::Point> locations;
    // Colour drops are taken only inside this rectangle, from 100 to 150 on each axis.
    pf::Rect colourTarget{100, 100, 50, 50};
    QString droppedClass;
    QByteArray droppedPng;
    std::optional<pf::Color> droppedColour;
    QStringList droppedFiles;

protected:
    // Logs the location of every entered and updated call. A library entry always copies. A colour
    // copies only on a move inside colourTarget, never on entering. Anything else copies when the
    // source's operation mask includes copy.
    pf::DragOperation answer(const pf::DraggingInfo& info, bool entering)
    {
        locations.push_back(info.draggingLocation);
        if (info.pasteboard.hasType(Type::shapeInfo))
            return pf::DragOp::Copy;
        if (info.pasteboard.hasType(Type::color))
            return !entering && colourTarget.contains(info.draggingLocation) ? pf::DragOp::Copy : pf::DragOp::None;
        return (info.sourceOperationMask & pf::DragOp::Copy) ? pf::DragOp::Copy : pf::DragOp::None;
    }
    pf::DragOperation draggingEntered(const pf::DraggingInfo& info) override
    {
        calls.push_back("entered");
        return answer(info, true);
    }
    pf::DragOperation draggingUpdated(const pf::DraggingInfo& info) override
    {
        calls.push_back("updated");
        return answer(info, false);
    }
    void draggingExited(const pf::DraggingInfo&) override { calls.push_back("exited"); }
    void draggingEnded(const pf::DraggingInfo&) override { calls.push_back("ended"); }
    bool performDragOperation(const pf::DraggingInfo& info) override
    {
        calls.push_back("perform");
        // The library entry is kept only when its record passes readShapeInfo.
        if (auto plist = info.pasteboard.propertyListForType(Type::shapeInfo))
            if (auto entry = pf::readShapeInfo(*plist))
                droppedClass = entry->stringForKey(u"className");
        droppedPng = info.pasteboard.dataForType(Type::png);
        droppedColour = info.pasteboard.color();
        droppedFiles = info.pasteboard.fileNames();
        // It always answers true, so any drop that reaches perform is reported to Qt as taken.
        return true;
    }
};

// Enter, one move, then a drop; answers whether Qt was told the drop was taken.
struct DragResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Sends enter, one move and a drop at the same point, with the same data and allowed actions,
// synchronously through sendEvent, and keeps whether each event was accepted.
DragResult dragAndDrop(QWidget& view, const QMimeData& mime, QPoint at, Qt::DropActions allowed)
{
    DragResult result;
    QDragEnterEvent enter(at, allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &enter);
    result.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &move);
    result.moveAccepted = move.isAccepted();
    QDropEvent drop(QPointF(at), allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &drop);
    result.dropAccepted = drop.isAccepted();
    result.dropAction = drop.dropAction();
    return result;
}

// The content becomes a new QMimeData owned by the caller, standing in for what a drag source
// would carry.
std::unique_ptr<QMimeData> mimeOf(const pf::PasteboardContent& content)
{
    return content.makeMimeData();
}

TEST(DragDestinationTest, ALibraryRecordIsDroppedWithItsLocationAndOperation)
{
    DropView view;
    pf::PasteboardContent content({Type::shapeInfo});
    content.setPropertyList(Type::shapeInfo, plistFrom("<dict><key>className</key><string>Star</string></dict>"));
    const auto mime = mimeOf(content);
    const DragResult r = dragAndDrop(view, *mime, QPoint(30, 40), Qt::CopyAction);
    EXPECT_TRUE(r.enterAccepted && r.moveAccepted && r.dropAccepted);
    EXPECT_EQ(r.dropAction, Qt::CopyAction);
    // After perform comes ended, and no exited, so a drop finishes without an exit.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"entered", "updated", "perform", "ended"}));
    // The location arrives in view coordinates, unchanged.
    EXPECT_EQ(view.locations.back(), pf::Point(30, 40));
    EXPECT_EQ(view.droppedClass, QStringLiteral("Star"));
}

TEST(DragDestinationTest, PicturesAndFilesAreDroppedWhenTheSourceAllowsCopy)
{
    DropView view;
    pf::PasteboardContent content({Type::png, Type::fileNames});
    content.setData(Type::png, pngBytes());
    content.setFileNames({QStringLiteral("/tmp/one.png"), QStringLiteral("/tmp/two.JPG")});
    const auto mime = mimeOf(content);

    // The source allows only a move, so the answer falls through to none.
    const DragResult moveOnly = dragAndDrop(view, *mime, QPoint(10, 10), Qt::MoveAction);
    EXPECT_TRUE(moveOnly.enterAccepted); // entered whatever the answer, so that moves keep coming
    EXPECT_FALSE(moveOnly.moveAccepted);
    EXPECT_FALSE(moveOnly.dropAccepted);
    EXPECT_TRUE(view.droppedPng.isEmpty()); // never performed

    // Both drags log into the same view, so the first drag's calls are cleared first.
    view.calls.clear();
    const DragResult copy = dragAndDrop(view, *mime, QPoint(10, 10), Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(copy.dropAccepted);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"entered", "updated", "perform", "ended"}));
    EXPECT_EQ(view.droppedPng, pngBytes());
    EXPECT_EQ(view.droppedFiles, (QStringList{QStringLiteral("/tmp/one.png"), QStringLiteral("/tmp/two.JPG")}));
}

TEST(DragDestinationTest, AColourIsTakenOnlyOverATargetAndTheAnswerFollowsEachMove)
{
    DropView view;
    pf::PasteboardContent content({Type::color});
    content.setColor(pf::Color(0.5, 0.25, 0.125, 1));
    const auto mime = mimeOf(content);

    // (10, 10) lies outside the colour target, and entering never copies a colour.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(enter.isAccepted()); // the entry answers none, but moves must still come
    QDragMoveEvent away(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &away);
    EXPECT_FALSE(away.isAccepted());
    // (120, 120) lies inside the colour target, so this move is answered with copy.
    QDragMoveEvent over(QPoint(120, 120), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(120, 120), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(view.droppedColour, pf::Color(0.5, 0.25, 0.125, 1));

    // Leaving ends with an exit and no drop.
    view.calls.clear();
    QDragEnterEvent again(QPoint(120, 120), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &again);
    // A leave after an enter calls draggingExited, and no ended follows.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"entered", "exited"}));
}

TEST(DragDestinationTest, DragsWithoutARegisteredTypeAreRefusedAtTheDoor)
{
    DropView view;
    QMimeData mime;
    mime.setText(QStringLiteral("plain text"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&view, &enter);
    // Plain text matches no registered type, so the enter is refused and no view method runs.
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
