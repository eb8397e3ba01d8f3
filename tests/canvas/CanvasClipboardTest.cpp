// The shape record and the clipboard commands: what the writer copies, what the reader makes of good and
// hostile records, where pastes and duplicates land, the clipboard as other programs fill it, and the
// Option-drag copy.
#include "canvas/support/CanvasFixture.h"
#include "canvas/support/VariedPage.h"

#include "canvas/CanvasFieldEditorTextView.h"
#include "manipulators/Manipulator.h"
#include "model/Connection.h"
#include "model/Group.h"
#include "model/Rectangle.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/PasteboardRecords.h"
#include "platform/kit/Responder.h"
#include "platform/kit/Services.h"
#include "shapes/PictureKinds.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

// A box whose drawing fails, for the exporting flag's reset. Not registered: tests of every kind would
// draw it.
class ThrowingBox : public Rectangle {
public:
    static const RectangleClass& staticClass()
    {
        static const RectangleClass c(QStringLiteral("ThrowingBox"), &Rectangle::staticClass(),
                                      &Shape::allocate<ThrowingBox>);
        return c;
    }
    const pf::ClassObject& classObject() const override { return staticClass(); }
    void drawInContextDirtyRect(pf::GraphicsContext&, const pf::Rect&) override
    {
        throw std::runtime_error("drawing failed");
    }
};

QByteArray imageBytes(const QColor& colour, const char* format, QSize size = {4, 3})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Copies made two ways store the same, identifiers aside (nested ones too): the first difference of each
// branch is reported by its path of keys.
void expectSameStoredForm(const pf::Value& made, const pf::Value& expected, const QString& path)
{
    if (made.isDictionary() && expected.isDictionary()) {
        QStringList keys;
        for (const auto* side : {&made, &expected})
            for (const auto& entry : side->asDictionary())
                if (entry.first != u"identifier" && !keys.contains(entry.first))
                    keys << entry.first;
        for (const QString& key : keys)
            expectSameStoredForm(made.objectForKey(key), expected.objectForKey(key), path + u'.' + key);
    } else if (made.isArray() && expected.isArray() && made.asArray().size() == expected.asArray().size()) {
        for (std::size_t i = 0; i < made.asArray().size(); ++i)
            expectSameStoredForm(made.asArray()[i], expected.asArray()[i], path + QStringLiteral("[%1]").arg(i));
    } else {
        EXPECT_EQ(made, expected) << path.toStdString();
    }
}

// The shape and its members at any depth.
void forEachNested(const Shape& shape, const std::function<void(const Shape&)>& visit)
{
    visit(shape);
    if (const auto* group = dynamic_cast<const Group*>(&shape))
        for (const auto& child : group->children())
            forEachNested(*child, visit);
}

// The ties among copies, each by the places of its ends among them, its edge and ratio, and whether it
// is on the page.
QStringList tiesAmong(const Canvas::Shapes& copies, const Composition& page)
{
    QStringList found;
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (const auto& c : copies[i]->connections()) {
            const auto connection = std::dynamic_pointer_cast<Connection>(c);
            if (!connection || connection->shape() != copies[i])
                continue;
            const auto pointer = std::find_if(copies.begin(), copies.end(),
                                              [&](const auto& s) { return s.get() == connection->pointer(); });
            pf::Value plist = connection->asPlist();
            plist.remove(u"shapeIdentifier");
            plist.remove(u"pointerIdentifier");
            QString stored;
            QDebug(&stored) << plist;
            found << QStringLiteral("%1 -> %2 %3 %4 %5")
                         .arg(i)
                         .arg(pointer - copies.begin())
                         .arg(connection->isCommitted())
                         .arg(connection->composition() == &page)
                         .arg(stored);
        }
    return found;
}

pf::Value shapeEntry(const QString& className, const QString& identifier, const pf::Rect& frame)
{
    pf::Value entry = pf::Value::dictionary();
    entry.set(QStringLiteral("className"), className);
    entry.set(QStringLiteral("identifier"), identifier);
    entry.set(QStringLiteral("frame"), pf::toString(frame));
    return entry;
}

} // namespace

class CanvasClipboardTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        makeCanvas();
    }

    // The line's first end tied to the rectangle's right edge.
    std::shared_ptr<Connection> connectLineToRectangle()
    {
        return tieEnd(*page, line, QVRectCornerTopLef, rectangle, QVRectEdgeRight, 0.5);
    }

    static void putOnClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }
    // A command as the user gives it: from the menu, to the canvas that has the keys.
    void send(const char* action)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        canvas->setFocus();
        ASSERT_TRUE(pf::sendAction(QString::fromLatin1(action))) << action;
        endTurn();
    }

    int beeps = 0;
    QStringList logged;
    pf::ScopedBeepSink beepSink{[this] { ++beeps; }};
    pf::ScopedLogSink logSink{[this](const QString& m) { logged << m; }};
};

TEST_F(CanvasClipboardTest, TheWriterCopiesAConnectionOnlyWithBothItsEnds)
{
    connectLineToRectangle();
    canvas->replaceSelectionWithShapes({line, rectangle});
    const pf::Value both = canvas->plistCopyFromSelectedShapesAndConnections();
    const auto record = pf::readShapeRecord(both);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->shapes.size(), 2u);
    // Page order, with the sources' identifiers beside copies of their own.
    EXPECT_EQ(record->peerIds, (QStringList{rectangle->identifier(), line->identifier()}));
    const QString boxCopy = record->shapes[0].stringForKey(u"identifier");
    const QString lineCopy = record->shapes[1].stringForKey(u"identifier");
    EXPECT_NE(boxCopy, rectangle->identifier());
    EXPECT_NE(lineCopy, line->identifier());
    ASSERT_EQ(record->connections.size(), 1u);
    EXPECT_EQ(record->connections[0].stringForKey(u"shapeIdentifier"), boxCopy);
    EXPECT_EQ(record->connections[0].stringForKey(u"pointerIdentifier"), lineCopy);
    // The sources keep their own connection and the page its sudden-termination count.
    EXPECT_EQ(rectangle->connections().size(), 1u);
    EXPECT_EQ(document.suddenTerminationDisabled, 0);

    for (const auto& alone : {rectangle, line}) {
        canvas->replaceSelectionWithShape(alone);
        const auto one = pf::readShapeRecord(canvas->plistCopyFromSelectedShapesAndConnections());
        ASSERT_TRUE(one);
        EXPECT_EQ(one->shapes.size(), 1u);
        EXPECT_TRUE(one->connections.empty());
    }
}

TEST_F(CanvasClipboardTest, TwoPastesMakeTwoSeparateSetsAndOneUndoTakesOneAway)
{
    connectLineToRectangle();
    canvas->replaceSelectionWithShapes({rectangle, line, group});
    const pf::Value record = canvas->plistCopyFromSelectedShapesAndConnections();
    const pf::Value untouched = record;
    const std::size_t before = pageShapes().size();

    const auto first = canvas->handlePasteShapeData(record, true);
    endTurn();
    const auto second = canvas->handlePasteShapeData(record, true);
    endTurn();
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(record, untouched);
    const auto selected = canvas->selectedShapes();
    EXPECT_EQ(std::set<std::shared_ptr<Shape>>(selected.begin(), selected.end()),
              std::set<std::shared_ptr<Shape>>(second.begin(), second.end()));

    // Every identifier on the page, nested ones too, is its own, and each registers its own shape.
    std::set<QString> identifiers;
    std::size_t shapes = 0;
    std::function<void(const Shape&)> collect = [&](const Shape& shape) {
        identifiers.insert(shape.identifier());
        ++shapes;
        EXPECT_EQ(page->shapeForIdentifier(shape.identifier()).get(), &shape);
        if (const auto* g = dynamic_cast<const Group*>(&shape))
            for (const auto& child : g->children())
                collect(*child);
    };
    for (const auto& shape : pageShapes())
        collect(*shape);
    EXPECT_EQ(identifiers.size(), shapes);

    // Each set's arrow is tied to its own box.
    for (const auto* set : {&first, &second}) {
        const auto& box = (*set)[0];
        const auto& arrow = (*set)[1];
        ASSERT_EQ(box->connections().size(), 1u);
        const auto c = std::dynamic_pointer_cast<Connection>(box->connections().front());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->pointer(), arrow.get());
    }

    undo.undo();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before + 3);
    for (const auto& shape : second)
        EXPECT_FALSE(shape->composition());
}

TEST_F(CanvasClipboardTest, APasteIsCentredOnTheLastPressOrElseOnThePage)
{
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    const pf::Value record = canvas->plistCopyFromSelectedShapesAndConnections();
    // The block spans (100, 100) to (380, 180): 280 x 80.
    const auto centred = canvas->handlePasteShapeData(record, true);
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_EQ(centred[0]->frame(), pf::Rect(400 - 140, 300 - 40, 100, 60));
    EXPECT_EQ(centred[1]->frame(), pf::Rect(400 + 60, 300 - 40, 80, 80));

    canvas->setDragStartCanvasPoint(viewPoint(pf::Point(200, 500)));
    const auto atPress = canvas->handlePasteShapeData(record, true);
    ASSERT_EQ(atPress.size(), 2u);
    EXPECT_EQ(atPress[0]->frame().origin, pf::Point(200 - 140, 500 - 40));

    // With the grid on, each lands on it from its place in the block, on top in the record's order; one
    // undo takes them all away.
    page->setGridEnabled(true);
    page->setGridTolerance(10);
    endTurn();
    const std::size_t before = pageShapes().size();
    canvas->setDragStartCanvasPoint(viewPoint(pf::Point(203, 507)));
    const auto onGrid = canvas->handlePasteShapeData(record, true);
    endTurn();
    ASSERT_EQ(onGrid.size(), 2u);
    const pf::Point unaligned[] = {{203 - 140, 507 - 40}, {203 + 60, 507 - 40}};
    for (std::size_t i = 0; i < 2; ++i) {
        const pf::Rect frame = onGrid[i]->frame();
        EXPECT_EQ(frame.origin, page->gridAlignedPointForPoint(unaligned[i])) << i;
        EXPECT_NE(frame.origin, unaligned[i]) << i;
        EXPECT_EQ(frame.size, page->gridAlignedSizeForSize(i == 0 ? pf::Size(100, 60) : pf::Size(80, 80))) << i;
        EXPECT_EQ(pageShapes().at(before + i), onGrid[i]) << i;
    }
    undo.undo();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before);
}

TEST_F(CanvasClipboardTest, DuplicatesStandJustAboveTheirSourcesOnTheirFramesWhateverTheGrid)
{
    // Off the grid on purpose: the duplicates must not snap.
    const auto a = rectangle;
    a->setFrame(pf::Rect(13, 17, 31, 29));
    auto b = addShape("Ellipse", pf::Rect(211, 93, 47, 21));
    page->setGridEnabled(true);
    ASSERT_NE(page->gridAlignedPointForPoint(b->frame().origin), b->frame().origin);
    endTurn();
    undo.removeAllActions();
    const std::size_t aIndex = page->indexOfShape(a.get());
    const std::size_t bIndex = page->indexOfShape(b.get());
    ASSERT_LT(aIndex + 1, bIndex);

    canvas->replaceSelectionWithShapes({b, a});
    canvas->duplicate();
    endTurn();
    auto copies = canvas->selectedShapes();
    ASSERT_EQ(copies.size(), 2u);
    if (copies[0]->frame() != a->frame())
        std::swap(copies[0], copies[1]);
    EXPECT_EQ(page->indexOfShape(copies[0].get()), aIndex + 1);
    EXPECT_EQ(page->indexOfShape(copies[1].get()), bIndex + 2); // above B, which moved up by A's copy
    EXPECT_EQ(copies[0]->frame(), a->frame());
    EXPECT_EQ(copies[1]->frame(), b->frame());
    EXPECT_TRUE(page->isGridEnabled());
    EXPECT_FALSE(page->isDuplicating());

    // One step, and not one of the grid's.
    EXPECT_EQ(undo.undoActionName().contains(QStringLiteral("Grid")), false);
    undo.undo();
    endTurn();
    EXPECT_FALSE(copies[0]->composition());
    EXPECT_FALSE(copies[1]->composition());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(page->isGridEnabled());
    // Redo puts both back where they were, selected together.
    undo.redo();
    endTurn();
    EXPECT_EQ(page->indexOfShape(copies[0].get()), aIndex + 1);
    EXPECT_EQ(page->indexOfShape(copies[1].get()), bIndex + 2);
    EXPECT_EQ(copies[1]->frame(), b->frame());
    const auto reselected = canvas->selectedShapes();
    EXPECT_EQ(std::set(reselected.begin(), reselected.end()), std::set(copies.begin(), copies.end()));
}

// The copies of connected shapes are connected to each other, the sources keep their own connection, and
// one undo takes the copies away with theirs.
TEST_F(CanvasClipboardTest, DuplicatedConnectedShapesAreConnectedToEachOther)
{
    const auto original = connectLineToRectangle();
    // The line's other end on the ellipse, which is not duplicated: that tie stays with the sources.
    auto outside = Connection::make(page.get());
    outside->setShape(ellipse);
    outside->setPointer(line);
    outside->setPointerCorner(1);
    outside->setShapeEdge(QVRectEdgeLeft);
    outside->setCommitted(true);
    page->addConnection(outside);
    const std::size_t pageConnections = page->pageConnections().size();
    canvas->replaceSelectionWithShapes({rectangle, line});
    endTurn();
    undo.removeAllActions();
    send("duplicate:");
    auto copies = canvas->selectedShapes();
    ASSERT_EQ(copies.size(), 2u);
    if (copies[0]->classObject().className() != QStringLiteral("Rectangle"))
        std::swap(copies[0], copies[1]);
    const auto boxCopy = copies[0];
    const auto lineCopy = copies[1];
    ASSERT_NE(boxCopy, rectangle);
    ASSERT_EQ(boxCopy->connections().size(), 1u);
    const auto copied = std::dynamic_pointer_cast<Connection>(boxCopy->connections().front());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->shape(), boxCopy);
    EXPECT_EQ(copied->pointer(), lineCopy.get());
    EXPECT_EQ(copied->shapeEdge(), QVRectEdgeRight);
    EXPECT_EQ(copied->composition(), page.get());
    EXPECT_FALSE(boxCopy->provisionalConnection());
    EXPECT_EQ(lineCopy->connections(), boxCopy->connections());
    EXPECT_EQ(page->pageConnections().size(), pageConnections + 1);
    ASSERT_EQ(rectangle->connections().size(), 1u);
    EXPECT_EQ(rectangle->connections().front(), original);
    EXPECT_EQ(original->pointer(), line.get());
    EXPECT_EQ(line->connections().size(), 2u);

    // The copied line's end follows its own box, not the source's.
    const pf::Point end = original->locationInComposition();
    EXPECT_EQ(copied->locationInComposition(), end);
    const pf::Rect frame = boxCopy->frame();
    boxCopy->setFrame(pf::Rect(frame.x() + 40, frame.y() + 30, frame.width(), frame.height()));
    endTurn();
    EXPECT_EQ(copied->locationInComposition(), pf::Point(end.x + 40, end.y + 30));
    EXPECT_EQ(original->locationInComposition(), end);
    undo.undo();
    endTurn();

    undo.undo();
    endTurn();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(boxCopy->composition());
    EXPECT_FALSE(lineCopy->composition());
    EXPECT_EQ(page->pageConnections().size(), pageConnections);
    EXPECT_EQ(rectangle->connections().size(), 1u);
    // Redo brings the copies back tied to each other.
    undo.redo();
    endTurn();
    EXPECT_EQ(boxCopy->composition(), page.get());
    EXPECT_EQ(boxCopy->connections(), Shape::Connections{copied});
    EXPECT_EQ(lineCopy->connections(), Shape::Connections{copied});
    EXPECT_EQ(page->pageConnections().size(), pageConnections + 1);
}

// Duplicate copies each shape straight from its source; what it makes is what the clipboard's record of the
// same selection makes (the paste that puts copies above their sources), for every kind and every stored
// key, nested members, pictures and connections included.
TEST_F(CanvasClipboardTest, ADuplicateOfEveryKindStoresWhatItsRecordWould)
{
    const QString sample = QStringLiteral(QUORVEL_TEST_DATA "/../../resources/samples/Sample.quorveldoc");
    const auto pictured = addVariedShapes(*page, document, sample);
    const Canvas::Shapes sources = pageShapes();
    canvas->replaceSelectionWithShapes(sources);
    endTurn();
    undo.removeAllActions();
    const QString picture = pictured->imageIdentifier();
    const int counted = document.images.at(picture).count;
    const pf::Value record = canvas->plistCopyFromSelectedShapesAndConnections();

    send("duplicate:");
    const std::set<std::shared_ptr<Shape>> originals(sources.begin(), sources.end());
    Canvas::Shapes duplicated;
    for (const auto& shape : pageShapes())
        if (!originals.count(shape))
            duplicated.push_back(shape);
    ASSERT_EQ(duplicated.size(), sources.size());
    // Every identifier on the page, members' at any depth too, is its own and names its shape; the copies'
    // members are on the page.
    std::set<QString> identifiers;
    std::size_t shapes = 0;
    for (const auto& shape : pageShapes())
        forEachNested(*shape, [&](const Shape& s) {
            identifiers.insert(s.identifier());
            ++shapes;
            EXPECT_EQ(page->shapeForIdentifier(s.identifier()).get(), &s);
            EXPECT_EQ(s.composition(), page.get());
        });
    EXPECT_EQ(identifiers.size(), shapes);
    const int countedByDuplicate = document.images.at(picture).count;
    const auto pasted = canvas->handlePasteShapeData(record, false);
    endTurn();
    ASSERT_EQ(pasted.size(), sources.size());

    std::set<QString> kinds;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const QString kind = sources[i]->classObject().className();
        SCOPED_TRACE(kind.toStdString());
        kinds.insert(kind);
        expectSameStoredForm(duplicated[i]->asPlist(), pasted[i]->asPlist(), kind);
        EXPECT_EQ(page->indexOfShape(duplicated[i].get()), page->indexOfShape(sources[i].get()) + 2);
    }
    EXPECT_GE(kinds.size(), 60u);
    EXPECT_EQ(countedByDuplicate - counted, 1);
    EXPECT_EQ(document.images.at(picture).count - countedByDuplicate, 1);

    // Each tie among the copies as the record's: the same ends (by place in the selection), edge and ratio.
    EXPECT_EQ(tiesAmong(duplicated, *page).size(), 1);
    EXPECT_EQ(tiesAmong(duplicated, *page), tiesAmong(pasted, *page));
}

// A paste of what this program copied takes the copies themselves, with no record read back: the same
// shapes, places and ties as the record gives, as they were when copied. Shapes that show a picture go by
// the record, which carries it.
TEST_F(CanvasClipboardTest, APasteOfThisProgramsCopyMakesWhatItsRecordWould)
{
    const QString sample = QStringLiteral(QUORVEL_TEST_DATA "/../../resources/samples/Sample.quorveldoc");
    const auto pictured = addVariedShapes(*page, document, sample);
    Canvas::Shapes sources;
    for (const auto& shape : pageShapes())
        if (shape != pictured)
            sources.push_back(shape);
    canvas->replaceSelectionWithShapes(sources);
    endTurn();
    send("copy:");
    const pf::Pasteboard::CheckedShapeRecord read = pf::Pasteboard::general().shapeRecord();
    ASSERT_TRUE(read.record) << read.error.toStdString();
    ASSERT_TRUE(read.record->images.empty());
    // Changed after the copy: the paste has them as they were.
    for (const auto& shape : sources)
        shape->setFrame(shape->frame().offsetBy(7, 5));
    canvas->setDragStartCanvasPoint(viewPoint(pf::Point(300, 260)));

    std::size_t before = pageShapes().size();
    send("paste:");
    EXPECT_EQ(canvas->pastesOfOwnCopies(), 1u);
    const Canvas::Shapes after = pageShapes();
    const Canvas::Shapes own(after.begin() + std::ptrdiff_t(before), after.end());
    ASSERT_EQ(own.size(), sources.size());
    EXPECT_EQ(canvas->selectedShapes().size(), own.size());
    const auto fromRecord = canvas->handlePasteShapeData(read.record->toPropertyList(), true);
    endTurn();
    ASSERT_EQ(fromRecord.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) {
        const QString kind = own[i]->classObject().className();
        SCOPED_TRACE(kind.toStdString());
        expectSameStoredForm(own[i]->asPlist(), fromRecord[i]->asPlist(), kind);
        EXPECT_NE(own[i]->identifier(), fromRecord[i]->identifier());
        EXPECT_EQ(page->shapeForIdentifier(own[i]->identifier()), own[i]);
    }
    EXPECT_EQ(tiesAmong(own, *page).size(), 1);
    EXPECT_EQ(tiesAmong(own, *page), tiesAmong(fromRecord, *page));

    // One undo takes each paste away.
    for (int step = 0; step < 2; ++step) {
        undo.undo();
        endTurn();
    }
    EXPECT_EQ(pageShapes().size(), before);

    // A picture among the shapes: the record, which the document takes it in from.
    const QString picture = pictured->imageIdentifier();
    const int counted = document.images.at(picture).count;
    canvas->replaceSelectionWithShapes({pictured, sources.front()});
    send("copy:");
    before = pageShapes().size();
    send("paste:");
    EXPECT_EQ(canvas->pastesOfOwnCopies(), 1u);
    ASSERT_EQ(pageShapes().size(), before + 2);
    const auto shows = [&](std::size_t at) { return pageShapes()[at]->imageIdentifier() == picture; };
    EXPECT_TRUE(shows(before) || shows(before + 1));
    EXPECT_EQ(document.images.at(picture).count, counted + 1);
    EXPECT_EQ(beeps, 0);
}

// A duplicate's text is its own: typing into the copy leaves the source's text and runs as they were, and
// the source's text typed into afterwards leaves the copy's.
TEST_F(CanvasClipboardTest, TypingIntoADuplicatesTextLeavesItsSourceAlone)
{
    const auto type = [&](int key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, {}, text);
        QCoreApplication::sendEvent(&canvas->fieldEditor(), &press);
        endTurn();
    };
    // Into the topmost shape under the text's middle, by double click, at the end of its text.
    const auto typeInto = [&](const Shape& shape, const QString& text) {
        const pf::Rect band = shape.fieldEditorRectForText(*shape.attributedText());
        const pf::Point onText(band.x() + band.width() / 2, band.y() + band.height() / 2);
        advance(2);
        click(onText);
        click(onText, {}, true);
        ASSERT_TRUE(canvas->isEditingText());
        ASSERT_EQ(canvas->textEditingShape(), &shape);
        type(Qt::Key_End);
        for (const QChar c : text)
            type(Qt::Key_unknown, QString(c));
        type(Qt::Key_Return);
        ASSERT_FALSE(canvas->isEditingText());
    };
    pf::TextAttributes plain;
    plain.font = pf::Font(QStringLiteral("Helvetica"), 14);
    pf::TextAttributes red = plain;
    red.foregroundColor = pf::Color(1, 0, 0, 1);
    pf::MutableAttributedString text(QStringLiteral("one "), plain);
    text.append(pf::AttributedString(QStringLiteral("two"), red));
    rectangle->setFrame(pf::Rect(100, 100, 240, 80));
    rectangle->setAttributedText(text);
    rectangle->clearTextAttributes();
    canvas->replaceSelectionWithShape(rectangle);
    endTurn();
    const pf::AttributedString before = *rectangle->attributedText();
    ASSERT_EQ(before.runs().size(), 2u);

    send("duplicate:");
    const auto copy = canvas->selectedShapes().front();
    ASSERT_NE(copy, rectangle);
    EXPECT_EQ(*copy->attributedText(), before);
    typeInto(*copy, QStringLiteral(" three"));
    EXPECT_EQ(copy->attributedText()->string(), QStringLiteral("one two three"));
    EXPECT_EQ(*rectangle->attributedText(), before);

    // The source, with its copy moved off it, typed into in turn.
    copy->setFrame(pf::Rect(100, 300, 240, 80));
    endTurn();
    const pf::AttributedString copied = *copy->attributedText();
    typeInto(*rectangle, QStringLiteral(" four"));
    EXPECT_EQ(rectangle->attributedText()->string(), QStringLiteral("one two four"));
    EXPECT_EQ(*copy->attributedText(), copied);
}

TEST_F(CanvasClipboardTest, BadEntriesAreSkippedAndTheRestPasted)
{
    const pf::Rect frame(10, 10, 30, 30);
    struct Case {
        const char* what;
        pf::Value::Array shapes;
        QStringList peers;
        pf::Value::Array connections;
        std::size_t pasted;
    };
    pf::Value dangling = pf::Value::dictionary();
    dangling.set(QStringLiteral("shapeIdentifier"), QStringLiteral("box"));
    dangling.set(QStringLiteral("pointerIdentifier"), rectangle->identifier()); // a shape not in the record
    pf::Value joined = dangling;
    joined.set(QStringLiteral("pointerIdentifier"), QStringLiteral("arrow"));
    const Case cases[] = {
        {"unknown class", {shapeEntry("NoSuchShape", "x", frame), shapeEntry("Rectangle", "box", frame)},
         {"p1", "p2"}, {}, 1},
        {"selection class", {shapeEntry("Manipulator", "m", frame), shapeEntry("Rectangle", "box", frame)}, {}, {}, 1},
        {"page class", {shapeEntry("Composition", "c", frame), shapeEntry("Rectangle", "box", frame)}, {}, {}, 1},
        {"dangling connection", {shapeEntry("Rectangle", "box", frame)}, {}, {dangling}, 1},
        {"connection to a skipped entry",
         {shapeEntry("Rectangle", "box", frame), shapeEntry("NoSuchShape", "arrow", frame)}, {}, {joined}, 1},
        {"peers of another length", {shapeEntry("Rectangle", "box", frame), shapeEntry("Ellipse", "e", frame)},
         {rectangle->identifier()}, {}, 2},
        {"nothing pastable", {shapeEntry("NoSuchShape", "x", frame)}, {}, {}, 0},
        {"a frame of 1e308", {shapeEntry("Rectangle", "far", pf::Rect(1e308, 10, 30, 30)),
                              shapeEntry("Rectangle", "box", frame)}, {}, {}, 1},
        {"a frame 1e308 wide", {shapeEntry("Rectangle", "wide", pf::Rect(10, 10, 1e308, 30))}, {}, {}, 0},
        {"a frame just beyond the limit", {shapeEntry("Ellipse", "e", pf::Rect(-1.0000001e7, 10, 30, 30))}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beeps = 0;
        const std::size_t shapesBefore = pageShapes().size();
        const std::size_t connectionsBefore = page->pageConnections().size();
        pf::ShapeRecord record{c.shapes, c.peers, c.connections};
        const auto pasted = canvas->handlePasteShapeData(record.toPropertyList(), false);
        EXPECT_EQ(pasted.size(), c.pasted);
        EXPECT_EQ(pageShapes().size(), shapesBefore + c.pasted);
        EXPECT_EQ(page->pageConnections().size(), connectionsBefore);
        EXPECT_EQ(beeps, c.pasted == 0 ? 1 : 0);
        for (const auto& shape : pasted)
            EXPECT_FALSE(shape->isManipulator());
        // Peers of another length are ignored: the copies go on top, not above the rectangle.
        if (c.peers.size() == 1) {
            EXPECT_EQ(page->indexOfShape(pasted[0].get()), page->children().size() - 3);
        }
    }
    EXPECT_FALSE(logged.isEmpty());

    // A record that is not one at all: nothing, a beep and the reason.
    beeps = 0;
    logged.clear();
    EXPECT_TRUE(canvas->handlePasteShapeData(pf::Value(QStringLiteral("shapes")), true).empty());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(logged.size(), 1);
}

// Connections as another program may write them, pasted by the menu command: only a connector's end tied
// to a shape that is none, once, at an edge and a ratio the tools make, joins the page; a click over the
// path and a move of the box then work as for any paste (with roles swapped, a click would ask the path
// about itself without end).
TEST_F(CanvasClipboardTest, PastedConnectionsTieOnlyAConnectorsEndToAShape)
{
    const auto connection = [](const char* shape, const char* pointer, int corner, int edge, double ratio) {
        pf::Value d = pf::Value::dictionary();
        d.set(QStringLiteral("shapeIdentifier"), QString::fromLatin1(shape));
        d.set(QStringLiteral("pointerIdentifier"), QString::fromLatin1(pointer));
        d.set(QStringLiteral("pointerCorner"), corner);
        d.set(QStringLiteral("shapeEdge"), edge);
        d.set(QStringLiteral("shapeRatio"), ratio);
        return d;
    };
    pf::Value path = shapeEntry(QStringLiteral("Path"), QStringLiteral("path"), pf::Rect(100, 100, 200, 1));
    path.set(QStringLiteral("modelPoints"), pf::Value::Array{pf::Value("{100, 100}"), pf::Value("{300, 101}")});
    path.set(QStringLiteral("strokeLineWidth"), 2.0);
    const pf::Value box = shapeEntry(QStringLiteral("Rectangle"), QStringLiteral("box"), pf::Rect(60, 60, 80, 80));
    const struct {
        const char* what;
        pf::Value::Array connections;
        std::size_t kept;
    } cases[] = {
        {"an end at the box's centre", {connection("box", "path", 0, 4, 0.5)}, 1},
        {"the same twice", {connection("box", "path", 0, 4, 0.5), connection("box", "path", 0, 4, 0.5)}, 1},
        {"shape and connector swapped", {connection("path", "box", 0, 4, 0.5)}, 0},
        {"edge 99", {connection("box", "path", 0, 99, 0.5)}, 0},
        {"ratio 1e12", {connection("box", "path", 0, 0, 1e12)}, 0},
        {"corner -5", {connection("box", "path", -5, 0, 0.5)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->selectNone();
        auto* data = new QMimeData;
        data->setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape),
                      *pf::writePropertyList(pf::ShapeRecord{{box, path}, {}, c.connections}.toPropertyList()).data);
        putOnClipboard(data);
        const std::size_t connectionsBefore = page->pageConnections().size();
        send("paste:");
        const auto pasted = canvas->selectedShapes();
        ASSERT_EQ(pasted.size(), 2u);
        EXPECT_EQ(page->pageConnections().size(), connectionsBefore + c.kept);
        const auto pastedPath = pasted[0]->isPointer() ? pasted[0] : pasted[1];
        const auto pastedBox = pasted[0]->isPointer() ? pasted[1] : pasted[0];
        // A click on the path's far end, where the box is not: it selects the path.
        canvas->selectNone();
        click(pf::Point(pastedPath->frame().maxX() - 5, pastedPath->frame().midY()));
        ASSERT_EQ(canvas->selectedShapes().size(), 1u);
        EXPECT_EQ(canvas->selectedShapes().front(), pastedPath);
        // A move of the box by its own drag: every connector stays within the place a frame may have.
        canvas->selectNone();
        const pf::Point inBox(pastedBox->frame().minX() + 5, pastedBox->frame().minY() + 5);
        drag(inBox, pf::Point(inBox.x + 40, inBox.y + 30));
        for (const auto& shape : pageShapes()) {
            const pf::Rect f = shape->frame();
            EXPECT_LE(std::max({std::fabs(f.minX()), std::fabs(f.maxX()), std::fabs(f.minY()), std::fabs(f.maxY())}),
                      Shape::displayFrameLimit);
        }
    }
}

// Frames as another program may write them: one that is not finite is refused as one beyond the limit is;
// a negative size is kept, as a shape drawn up or left stores it.
TEST_F(CanvasClipboardTest, PastedFramesThatAreNotFiniteAreRefused)
{
    const auto entry = [](const char* frame) {
        pf::Value e = pf::Value::dictionary();
        e.set(QStringLiteral("className"), QStringLiteral("Rectangle"));
        e.set(QStringLiteral("frame"), QString::fromLatin1(frame));
        return e;
    };
    const auto group = [&entry](const char* childFrame) {
        pf::Value g = entry("{{0, 0}, {50, 50}}");
        g.set(QStringLiteral("className"), QStringLiteral("Group"));
        pf::Value children = pf::Value::array();
        children.append(entry("{{0, 0}, {50, 50}}"));
        children.append(entry(childFrame));
        g.set(QStringLiteral("children"), children);
        return g;
    };
    struct Case {
        const char* what;
        pf::Value entry;
        std::optional<pf::Size> size; // none: refused
    };
    const Case cases[] = {
        {"normal", entry("{{10, 10}, {30, 20}}"), pf::Size(30, 20)},
        {"negative size", entry("{{10, 10}, {-30, -20}}"), pf::Size(-30, -20)},
        {"NaN origin", entry("{{nan, 10}, {30, 20}}"), std::nullopt},
        {"NaN size", entry("{{10, 10}, {NaN, NaN}}"), std::nullopt},
        {"infinite height", entry("{{10, 10}, {30, inf}}"), std::nullopt},
        {"-inf origin", entry("{{-inf, 10}, {30, 20}}"), std::nullopt},
        {"1e308 origin", entry("{{1e308, 10}, {30, 20}}"), std::nullopt},
        {"beyond a double", entry("{{10, 10}, {1e400, 20}}"), std::nullopt},
        {"a group with a NaN member", group("{{nan, 0}, {10, 10}}"), std::nullopt},
        {"a group with a normal member", group("{{5, 5}, {10, 10}}"), pf::Size(50, 50)},
    };
    const QString shapeMime = pf::mimeTypeForPasteboardType(pf::PasteboardType::shape);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        beeps = 0;
        logged.clear();
        pf::ShapeRecord record{{c.entry}, {}, {}};
        auto* data = new QMimeData;
        data->setData(shapeMime, *pf::writePropertyList(record.toPropertyList()).data);
        putOnClipboard(data);
        const std::size_t before = pageShapes().size();
        send("paste:");
        if (!c.size) {
            EXPECT_EQ(pageShapes().size(), before);
            EXPECT_EQ(beeps, 1);
            ASSERT_EQ(logged.size(), 1);
            EXPECT_TRUE(logged[0].contains(QStringLiteral("not finite or lies beyond"))) << logged[0].toStdString();
            continue;
        }
        ASSERT_EQ(pageShapes().size(), before + 1);
        EXPECT_EQ(pageShapes().back()->frame().size, *c.size);
        EXPECT_EQ(beeps, 0);
    }
}

// A document may hold a frame beyond the limits a paste keeps to: Duplicate leaves such a shape behind (and
// says so), and beeps when nothing else is selected.
TEST_F(CanvasClipboardTest, DuplicateLeavesAFrameBeyondTheLimitsBehind)
{
    pf::Value stored = pf::Value::dictionary();
    stored.set(QStringLiteral("className"), QStringLiteral("Rectangle"));
    stored.set(QStringLiteral("frame"), QStringLiteral("{{1e8, 10}, {30, 20}}"));
    const auto far = StickyDefaults::doWithoutStickySetting([&] { return Shape::fromPlist(stored); });
    ASSERT_TRUE(far);
    page->addShape(far);
    ASSERT_EQ(far->frame().x(), 1e8);
    endTurn();
    const std::size_t before = pageShapes().size();

    canvas->replaceSelectionWithShapes({rectangle, far});
    send("duplicate:");
    EXPECT_EQ(pageShapes().size(), before + 1);
    ASSERT_EQ(canvas->selectedShapes().size(), 1u);
    EXPECT_EQ(canvas->selectedShapes().front()->frame(), rectangle->frame());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Duplicate: entry 1 has a frame that is not finite or lies")))
        << logged[0].toStdString();
    EXPECT_EQ(beeps, 0);

    canvas->replaceSelectionWithShape(far);
    send("duplicate:");
    EXPECT_EQ(pageShapes().size(), before + 1);
    EXPECT_EQ(beeps, 1);
}

// The picture is drawn when a reader asks for it, showing the shapes as they were copied; not at all once
// the page is gone.
TEST_F(CanvasClipboardTest, CopyOffersTheRecordAndAPictureOfTheSelection)
{
    rectangle->setFillColor(pf::Color(1, 0, 0, 1));
    rectangle->setStrokeType(3);
    canvas->replaceSelectionWithShape(rectangle);
    canvas->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QStringList formats = data->formats();
    EXPECT_TRUE(formats.contains(QStringLiteral("image/png")));
    EXPECT_TRUE(formats.contains(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape)));
    EXPECT_LT(formats.indexOf(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape)),
              formats.indexOf(QStringLiteral("image/png")));
    rectangle->setFillColor(pf::Color(0, 0, 1, 1));
    const QImage picture = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
    ASSERT_FALSE(picture.isNull());
    const double ratio = picture.width() / 100.0;
    EXPECT_NEAR(picture.height(), 60 * ratio, ratio);
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(255, 0, 0));
    EXPECT_FALSE(page->isExporting());
    EXPECT_EQ(beeps, 0);

    // Pasting it back gives shapes, not a picture.
    const std::size_t before = pageShapes().size();
    canvas->paste();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before + 1);
    EXPECT_FALSE(pageShapes().back()->isImage());

    // The picture is drawn when it is read: a drawing that fails leaves it empty and the page as it was.
    auto failing = Shape::make<ThrowingBox>(pf::Rect(10, 10, 20, 20));
    page->addShape(failing);
    canvas->replaceSelectionWithShape(failing);
    EXPECT_NO_THROW(canvas->copy());
    EXPECT_FALSE(page->isExporting());
    const QMimeData* failed = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->hasFormat(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape)));
    EXPECT_TRUE(failed->data(QStringLiteral("image/png")).isEmpty());
    EXPECT_FALSE(page->isExporting());

    canvas->replaceSelectionWithShape(rectangle);
    canvas->copy();
    const QMimeData* orphan = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(orphan);
    makeCanvas();
    // The page copied from is gone: its picture is no longer offered (other programs would paste an empty
    // one); the shapes still are.
    EXPECT_FALSE(orphan->hasFormat(QStringLiteral("image/png")));
    EXPECT_FALSE(orphan->formats().contains(QStringLiteral("image/png")));
    EXPECT_TRUE(orphan->data(QStringLiteral("image/png")).isEmpty());
    EXPECT_TRUE(orphan->hasFormat(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape)));
}

// The record other programs read is written only when one asks, from the copies: it holds the shapes and
// their tie as they were copied, the same bytes at each request, whatever became of the sources and their
// page since.
TEST_F(CanvasClipboardTest, TheRecordIsWrittenWhenAReaderAsksAsTheShapesWereCopied)
{
    connectLineToRectangle();
    canvas->replaceSelectionWithShapes({rectangle, line});
    endTurn();
    const pf::Value expected = canvas->plistCopyFromSelectedShapesAndConnections();
    const QStringList sources{rectangle->identifier(), line->identifier()};
    send("copy:");
    rectangle->setFrame(rectangle->frame().offsetBy(7, 5));
    rectangle->setFillColor(pf::Color(0, 0, 1, 1));
    line->setFrame(line->frame().offsetBy(-3, 11));
    makeCanvas();

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QString shapeMime = pf::mimeTypeForPasteboardType(pf::PasteboardType::shape);
    const QByteArray bytes = data->data(shapeMime);
    EXPECT_EQ(data->data(shapeMime), bytes);
    const pf::PropertyListReadResult list = pf::readPropertyList(bytes);
    ASSERT_TRUE(list.value) << list.error.toStdString();
    QString error;
    const std::optional<pf::ShapeRecord> record = pf::readShapeRecord(*list.value, &error);
    ASSERT_TRUE(record) << error.toStdString();
    const std::optional<pf::ShapeRecord> wanted = pf::readShapeRecord(expected);
    ASSERT_TRUE(wanted);
    EXPECT_EQ(record->peerIds, sources);
    ASSERT_EQ(record->shapes.size(), wanted->shapes.size());
    for (std::size_t i = 0; i < record->shapes.size(); ++i)
        expectSameStoredForm(record->shapes[i], wanted->shapes[i], sources[qsizetype(i)]);
    EXPECT_EQ(record->connections.size(), 1u);
    EXPECT_TRUE(record->images.empty());
    EXPECT_TRUE(logged.isEmpty()) << logged.join(u'\n').toStdString();
}

TEST_F(CanvasClipboardTest, CutAndCopyBeepWhenTheyDoNotApply)
{
    rectangle->setLocked(true);
    canvas->replaceSelectionWithShape(rectangle);
    canvas->copy();
    canvas->cut();
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(rectangle->composition());

    rectangle->setLocked(false);
    canvas->replaceSelectionWithShape(rectangle);
    canvas->cut();
    endTurn();
    EXPECT_FALSE(rectangle->composition());
    EXPECT_TRUE(pf::Pasteboard::general().hasType(pf::PasteboardType::shape));
}

TEST_F(CanvasClipboardTest, TheClipboardAsOtherProgramsFillIt)
{
    const QByteArray png = imageBytes(Qt::green, "PNG");
    const QByteArray tiff = imageBytes(Qt::blue, "TIFF");
    struct Case {
        const char* what;
        std::map<QString, QByteArray> formats;
        bool shapes;
        std::int64_t imageType;
        QByteArray stored; // empty: what was offered, converted
    };
    canvas->replaceSelectionWithShape(ellipse);
    const QByteArray record = *pf::writePropertyList(canvas->plistCopyFromSelectedShapesAndConnections()).data;
    const QString shapeMime = pf::mimeTypeForPasteboardType(pf::PasteboardType::shape);
    const Case cases[] = {
        {"shapes and PNG", {{shapeMime, record}, {"image/png", png}}, true, -1, {}},
        {"TIFF and PNG", {{"image/tiff", tiff}, {"image/png", png}}, false, 0, tiff},
        {"PNG alone", {{"image/png", png}}, false, 1, png},
        {"JPEG alone", {{"image/jpeg", imageBytes(Qt::red, "JPEG")}}, false, 1, {}},
        {"BMP alone", {{"image/bmp", imageBytes(Qt::red, "BMP")}}, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->selectNone();
        auto* data = new QMimeData;
        for (const auto& [mime, bytes] : c.formats)
            data->setData(mime, bytes);
        putOnClipboard(data);
        const std::size_t before = pageShapes().size();
        canvas->paste();
        endTurn();
        ASSERT_EQ(pageShapes().size(), before + 1);
        const auto pasted = pageShapes().back();
        EXPECT_EQ(pasted->isImage(), !c.shapes);
        if (c.shapes)
            continue;
        EXPECT_EQ(pasted->imageType(), c.imageType);
        const auto stored = document.images.find(pasted->imageIdentifier());
        ASSERT_NE(stored, document.images.end());
        if (!c.stored.isEmpty())
            EXPECT_EQ(stored->second.bytes, c.stored);
        else
            EXPECT_TRUE(stored->second.bytes.startsWith("\x89PNG"));
    }
    EXPECT_EQ(beeps, 0);
}

// A paste takes what the clipboard holds now: this program's last copy, or whatever replaced it since.
TEST_F(CanvasClipboardTest, APasteTakesWhatTheClipboardHoldsNow)
{
    const auto pasteAndName = [this]() -> QString {
        const std::size_t before = pageShapes().size();
        send("paste:");
        if (pageShapes().size() != before + 1)
            return QStringLiteral("%1 shapes pasted").arg(pageShapes().size() - before);
        return pageShapes().back()->classObject().className();
    };
    canvas->replaceSelectionWithShape(rectangle);
    send("copy:");
    EXPECT_EQ(pasteAndName(), QStringLiteral("Rectangle"));

    // Another program's record, then another copy here (and one more after it).
    auto* other = new QMimeData;
    other->setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shape),
                   *pf::writePropertyList(pf::ShapeRecord{{shapeEntry(QStringLiteral("Ellipse"), QStringLiteral("E"),
                                                                      pf::Rect(1, 2, 33, 44))},
                                                          {},
                                                          {}}
                                              .toPropertyList())
                        .data);
    putOnClipboard(other);
    EXPECT_EQ(pasteAndName(), QStringLiteral("Ellipse"));
    EXPECT_EQ(pageShapes().back()->frame().size, pf::Size(33, 44));
    for (const auto& shape : {rectangle, line}) {
        canvas->replaceSelectionWithShape(shape);
        send("copy:");
    }
    EXPECT_EQ(pasteAndName(), QStringLiteral("Line"));

    // Text copied in place of the shapes: nothing of them comes back.
    QGuiApplication::clipboard()->setText(QStringLiteral("words"));
    const std::size_t before = pageShapes().size();
    canvas->paste();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before);
}

// A shape names its picture by an identifier of its document's store: the record carries the bytes, and
// the document pasted into takes each picture in once, under the same name when that is free there or holds
// the same bytes, else under a new one the pasted shapes then show.
TEST_F(CanvasClipboardTest, PicturesTravelWithTheirShapesAndArriveOnceUnderAFreeName)
{
    const QByteArray red = imageBytes(Qt::red, "PNG");
    const QByteArray blue = imageBytes(Qt::blue, "PNG");
    const auto provide = [&](const QByteArray& bytes) {
        QString identifier;
        document.provisionImageWithData(bytes, [&](const QString& id, const QString&) { identifier = id; });
        endTurn();
        return identifier;
    };
    const QString picture = provide(red);
    const QString nested = provide(blue);
    page->addShape(Image::imageWithImage(document.imageForIdentifier(picture), picture, 1));
    const auto image = pageShapes().back();
    // A picture fill inside a group travels too.
    static_cast<const Parent&>(*group).children().front()->setImageIdentifier(nested);
    canvas->replaceSelectionWithShapes({image, group});
    send("copy:");

    // The record keeps its keys and adds the pictures' bytes and types.
    const QString shapeMime = pf::mimeTypeForPasteboardType(pf::PasteboardType::shape);
    const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data(shapeMime);
    const pf::Value record = *pf::readPropertyList(copied).value;
    for (const char* key : {"shapes", "peerIds", "connections"})
        EXPECT_TRUE(record.objectForKey(key).isArray()) << key;
    const pf::Value& images = record.objectForKey("images");
    ASSERT_EQ(images.asDictionary().size(), 2u);
    EXPECT_EQ(images.objectForKey(picture).dataForKey("data"), red);
    EXPECT_EQ(images.objectForKey(picture).stringForKey("type"), pf::PasteboardType::png);
    EXPECT_EQ(images.objectForKey(nested).dataForKey("data"), blue);

    enum Arrival { SameName, NewName, Missing };
    struct Case {
        const char* what;
        const char* action;
        bool otherDocument;
        std::function<void(FakeCanvasDocument&)> holding; // what the target holds before
        std::function<void(pf::Value&)> recordChange;     // the record as another program or version gives it
        Arrival arrival;
        std::size_t storedAfter; // pictures the target holds after
    };
    const auto nothing = [](auto&) {};
    const Case cases[] = {
        {"pasted into the same document", "paste:", false, nothing, nothing, SameName, 2},
        {"duplicated", "duplicate:", false, nothing, nothing, SameName, 2},
        {"pasted into a document without them", "paste:", true, nothing, nothing, SameName, 2},
        {"pasted into a document holding the same picture", "paste:", true,
         [&](FakeCanvasDocument& d) { d.images[picture] = {red, pf::Image::fromData(red), 1}; }, nothing, SameName, 2},
        {"pasted into a document holding other bytes under the name", "paste:", true,
         [&](FakeCanvasDocument& d) { d.images[picture] = {blue, pf::Image::fromData(blue), 1}; }, nothing, NewName, 3},
        {"pasted from a copy of an older version", "paste:", true, nothing,
         [](pf::Value& r) { r.remove("images"); }, Missing, 0},
        {"pasted with bytes that are no picture", "paste:", true, nothing,
         [&](pf::Value& r) {
             pf::Value junk = pf::Value::dictionary();
             junk.set("data", QByteArray("no picture"));
             pf::Value pictures = r.objectForKey("images");
             pictures.set(picture, junk);
             pictures.set(nested, junk);
             r.set("images", pictures);
         },
         Missing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCanvasDocument other;
        FakeCanvasDocument& target = c.otherDocument ? other : document;
        c.holding(target);
        windowServices.documentShown = owner.document = &target;
        std::map<QString, FakeCanvasDocument::StoredImage> before = target.images;
        pf::Value changed = record;
        c.recordChange(changed);
        auto* data = new QMimeData;
        data->setData(shapeMime, *pf::writePropertyList(changed).data);
        putOnClipboard(data);
        canvas->replaceSelectionWithShapes({image, group});
        send(c.action);

        auto pasted = canvas->selectedShapes();
        ASSERT_EQ(pasted.size(), 2u);
        if (!pasted.front()->isImage())
            std::swap(pasted.front(), pasted.back());
        ASSERT_TRUE(pasted.front()->isImage());
        const auto pastedNested = static_cast<const Parent&>(*pasted.back()).children().front();
        const QString shown = pasted.front()->imageIdentifier();
        EXPECT_EQ(shown == picture, c.arrival != NewName);
        EXPECT_EQ(pastedNested->imageIdentifier(), nested);
        EXPECT_EQ(pasted.front()->isMissingImage(), c.arrival == Missing);
        EXPECT_EQ(pastedNested->image().isNull(), c.arrival == Missing);
        EXPECT_EQ(target.images.size(), c.storedAfter);
        if (c.arrival != Missing) {
            EXPECT_EQ(target.images.at(shown).bytes, red);
            EXPECT_EQ(target.images.at(shown).count, before.count(shown) ? before.at(shown).count + 1 : 1);
            EXPECT_EQ(target.images.at(nested).bytes, blue);
        }
        // A picture held before under the name is left as it was.
        if (c.arrival == NewName) {
            EXPECT_EQ(target.images.at(picture).bytes, blue);
        }
        windowServices.documentShown = owner.document = &document;
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(CanvasClipboardTest, CopiedFilesArePlacedAsADropAtThePastePoint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString a = write(QStringLiteral("a.png"), imageBytes(Qt::green, "PNG", {40, 20}));
    const QString photo = write(QStringLiteral("photo.JPG"), imageBytes(Qt::red, "JPEG", {40, 20}));
    const QString text = write(QStringLiteral("notes.txt"), QByteArray("not a picture"));

    canvas->setDragStartCanvasPoint(viewPoint(pf::Point(300, 200)));
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(text), QUrl::fromLocalFile(photo)});
    putOnClipboard(data);
    const std::size_t before = pageShapes().size();
    canvas->paste();
    endTurn();
    const auto shapes = pageShapes();
    ASSERT_EQ(shapes.size(), before + 2);
    EXPECT_EQ(shapes[before]->frame(), pf::Rect(280, 190, 40, 20));
    EXPECT_EQ(shapes[before + 1]->frame(), pf::Rect(290, 200, 40, 20));
    EXPECT_EQ(shapes[before + 1]->imageType(), 2);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(document.images.size(), 2u);
    EXPECT_EQ(document.images.count(QStringLiteral("notes.txt")), 0u);
    EXPECT_EQ(page->frame().size, pf::Size(800, 600));
    EXPECT_EQ(document.suddenTerminationDisabled, 0);

    // A file manager's own list, alone.
    auto* gnome = new QMimeData;
    gnome->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(a).toEncoded());
    putOnClipboard(gnome);
    canvas->paste();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before + 3);
}

TEST_F(CanvasClipboardTest, PastedStyleOnThreeShapesIsOneUndo)
{
    rectangle->setFillColor(pf::Color(0, 0, 1, 1));
    canvas->replaceSelectionWithShape(rectangle);
    canvas->copyStyle();
    endTurn();
    undo.removeAllActions();
    auto other = addShape("Rectangle", pf::Rect(600, 400, 20, 20));
    const std::vector<std::shared_ptr<Shape>> targets{ellipse, line, other};
    std::vector<pf::OptionalColor> before;
    for (const auto& shape : targets)
        before.push_back(shape->fillColor());
    endTurn();
    undo.removeAllActions();

    canvas->replaceSelectionWithShapes({ellipse, line, other});
    ASSERT_TRUE(canvas->canPasteStyle());
    canvas->pasteStyle();
    endTurn();
    for (const auto& shape : {ellipse, other})
        EXPECT_EQ(shape->fillColor(), pf::OptionalColor(pf::Color(0, 0, 1, 1)));
    EXPECT_EQ(document.suddenTerminationDisabled, 0);

    undo.undo();
    endTurn();
    for (std::size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(targets[i]->fillColor(), before[i]);
    EXPECT_FALSE(undo.canUndo());

    // A group copies no style, and a broken style record is refused.
    canvas->replaceSelectionWithShape(group);
    EXPECT_FALSE(canvas->canCopyStyle());
    auto* broken = new QMimeData;
    broken->setData(pf::mimeTypeForPasteboardType(pf::PasteboardType::shapeStyle),
                    "<plist><dict><key>textFontSize</key><real>-3</real></dict></plist>");
    putOnClipboard(broken);
    canvas->replaceSelectionWithShape(ellipse);
    canvas->pasteStyle();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(ellipse->fillColor(), before[0]);
}

TEST_F(CanvasClipboardTest, AnOptionDragMovesCopiesAndOneUndoTakesThemAway)
{
    const pf::Rect start = rectangle->frame();
    const std::size_t before = pageShapes().size();
    drag(pf::Point(150, 130), pf::Point(250, 230), Qt::AltModifier);
    endTurn();
    EXPECT_EQ(rectangle->frame(), start);
    ASSERT_EQ(pageShapes().size(), before + 1);
    ASSERT_EQ(canvas->selectedShapes().size(), 1u);
    const auto copy = canvas->selectedShapes().front();
    EXPECT_NE(copy, rectangle);
    EXPECT_EQ(copy->frame(), pf::Rect(200, 200, 100, 60));
    // Just above its source.
    EXPECT_EQ(page->indexOfShape(copy.get()), page->indexOfShape(rectangle.get()) + 1);
    EXPECT_EQ(canvas->shownCursor(), pf::Cursor::arrow());
    // The step is named by what it made, as Duplicate's is, not by the move of what it made.
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Add Rectangle");

    undo.undo();
    endTurn();
    EXPECT_EQ(pageShapes().size(), before);
    EXPECT_FALSE(copy->composition());
    EXPECT_EQ(rectangle->frame(), start);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Add Rectangle");

    // Two shapes: the same name as Duplicate gives them.
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    canvas->duplicate();
    endTurn();
    const QString duplicated = undo.undoActionName();
    undo.undo();
    endTurn();
    canvas->replaceSelectionWithShapes({rectangle, ellipse});
    drag(pf::Point(150, 130), pf::Point(150, 330), Qt::AltModifier);
    endTurn();
    EXPECT_EQ(pageShapes().size(), before + 2);
    EXPECT_EQ(undo.undoActionName(), duplicated);
}

// A paste of hundreds of shapes, and its undo, ask for more areas than the canvas marks apart (past those
// it marks them together): what shows after each is what a whole repaint shows.
TEST_F(CanvasClipboardTest, APasteOfHundredsOfShapesAndItsUndoShowWhatAWholeRepaintShows)
{
    crowdThePageAtAQuarter();
    const auto shapes = [&] {
        return std::count_if(page->children().begin(), page->children().end(),
                             [](const auto& child) { return child->isSavable(); });
    };
    const auto before = shapes();
    send("selectAll:");
    send("copy:");
    shownCanvas();
    send("paste:");
    EXPECT_EQ(shapes(), 2 * before);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(shownCanvas()), 0);

    undo.undo();
    endTurn();
    EXPECT_EQ(shapes(), before);
    EXPECT_EQ(pixelsUnlikeAWholeRepaint(shownCanvas()), 0);
}
