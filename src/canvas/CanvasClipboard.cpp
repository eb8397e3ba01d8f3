// The shape record on the pasteboard and in Duplicate: the writer turns the selection into copies and the
// connections among them, the reader turns a record back into new shapes on the page. Pictures pasted or
// dropped become image shapes whose data the document stores.
//
// A shape names its picture by an identifier of its document's store, which means nothing to another
// document (or another process): the record carries the bytes of every picture its shapes show, and the
// reader has the target document take them in before the shapes join the page and count them.
//
// A record may come from another program or another version: it is checked as a whole first, then each
// entry is built on its own, so one bad entry costs only itself. The reader works on copies of the entries.
//
// A copy keeps its copies with the clipboard's content: a paste here, while the clipboard still holds it,
// copies them again rather than reading the record back (unless they show pictures, which the record brings),
// and their record is written only when another program asks for it.
#include "canvas/Canvas.h"

#include "canvas/ShapeRecordReader.h"

#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Connection.h"
#include "model/Group.h"
#include "model/HeldDisplayNotices.h"
#include "model/Metrics.h"
#include "model/StoredNumbers.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/PasteboardRecords.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/kit/Services.h"
#include "shapes/PictureKinds.h"

#include <QFileInfo>
#include <QImage>
#include <QBuffer>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// Where each copy goes in the page's list it joins: just above its source (null for none) when that is a
// child of the page, else on top; each index counts the copies placed below.
std::vector<std::size_t> indexesAboveSources(const Composition& page,
                                             const std::vector<std::shared_ptr<Shape>>& sources)
{
    std::unordered_map<const Shape*, std::size_t> pageIndex;
    for (std::size_t i = 0; i < page.children().size(); ++i)
        pageIndex.emplace(page.children()[i].get(), i);
    std::vector<std::pair<std::size_t, std::size_t>> sourceAndCopy;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto found = sources[i] ? pageIndex.find(sources[i].get()) : pageIndex.end();
        sourceAndCopy.emplace_back(found == pageIndex.end() ? pf::NotFound : found->second, i);
    }
    std::stable_sort(sourceAndCopy.begin(), sourceAndCopy.end());
    std::vector<std::size_t> indexes(sourceAndCopy.size());
    const std::size_t count = page.children().size();
    for (std::size_t k = 0; k < sourceAndCopy.size(); ++k) {
        const auto [source, copy] = sourceAndCopy[k];
        indexes[copy] = source == pf::NotFound ? count + k : source + 1 + k;
    }
    return indexes;
}

// Copies of shapes, each with an identifier of its own (a group's members at any depth too), beside their
// sources, and copies of those of the connections given that join two of the sources, tied to the copies
// and to no page yet: a connection with an end outside the sources stays behind.
struct CopiedShapes {
    std::vector<std::shared_ptr<Shape>> shapes;
    std::vector<std::shared_ptr<Connection>> connections;
};

// The connections of shapes on a page, each once.
Canvas::Connections connectionsOf(const std::vector<std::shared_ptr<Shape>>& shapes)
{
    // By address: a set of identifiers would merge two connections that a hostile document gave one name.
    std::set<std::shared_ptr<Connection>> connections;
    for (const auto& shape : shapes)
        for (const auto& c : shape->connections())
            if (auto connection = std::dynamic_pointer_cast<Connection>(c))
                connections.insert(connection);
    return {connections.begin(), connections.end()};
}

CopiedShapes copiesOf(const std::vector<std::shared_ptr<Shape>>& sources, const Canvas::Connections& connections)
{
    CopiedShapes copied;
    copied.shapes.reserve(sources.size());
    std::unordered_map<const Shape*, std::shared_ptr<Shape>> copies;
    copies.reserve(sources.size());
    for (const auto& shape : sources) {
        copied.shapes.push_back(shape->copy());
        copies.emplace(shape.get(), copied.shapes.back());
    }
    for (const auto& connection : connections) {
        const auto shape = connection->shape();
        const auto shapeCopy = shape ? copies.find(shape.get()) : copies.end();
        const auto pointerCopy = copies.find(connection->pointer());
        if (shapeCopy == copies.end() || pointerCopy == copies.end())
            continue;
        auto copy = connection->copy();
        copy->setShape(shapeCopy->second);
        shapeCopy->second->setProvisionalConnection(nullptr);
        copy->setPointer(pointerCopy->second);
        copied.connections.push_back(std::move(copy));
    }
    return copied;
}

// Raises the page's sudden-termination count for a scope.
class SuddenTerminationGuard {
public:
    explicit SuddenTerminationGuard(const Composition& page) : page_(page) { page_.disableSuddenTermination(); }
    ~SuddenTerminationGuard() { page_.enableSuddenTermination(); }
    SuddenTerminationGuard(const SuddenTerminationGuard&) = delete;
    SuddenTerminationGuard& operator=(const SuddenTerminationGuard&) = delete;

private:
    const Composition& page_;
};

// The document's sudden termination off while the pictures are requested (not until they are stored).
class DocumentTerminationGuard {
public:
    explicit DocumentTerminationGuard(CanvasDocument& document) : document_(document)
    {
        document_.disableSuddenTermination();
    }
    ~DocumentTerminationGuard() { document_.enableSuddenTermination(); }
    DocumentTerminationGuard(const DocumentTerminationGuard&) = delete;
    DocumentTerminationGuard& operator=(const DocumentTerminationGuard&) = delete;

private:
    CanvasDocument& document_;
};

// Image bytes of another format as PNG; empty when they do not decode.
QByteArray pngFromImageData(const QByteArray& data)
{
    const QImage image = QImage::fromData(data);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

// The target document takes in the record's pictures that its shapes show (one it already holds with the
// same bytes is not stored again). Answers the identifiers that changed: one used here for other bytes,
// or a name no file may have. A picture that is not taken shows as missing in its shapes.
QHash<QString, QString> adoptRecordImages(const pf::ShapeRecord& record, CanvasDocument* document)
{
    QHash<QString, QString> renamed;
    if (!document || record.images.empty())
        return renamed;
    for (const QString& identifier : imageIdentifiersInRecord(record)) {
        const auto picture = record.images.find(identifier);
        if (picture == record.images.end())
            continue;
        QString error;
        const QString stored = document->adoptImageData(picture->second.data, identifier, &error);
        if (stored.isEmpty())
            pf::logMessage(QStringLiteral("Paste: the picture \"%1\" was not taken (%2); its shapes show it missing")
                               .arg(identifier.left(200), error));
        else if (stored != identifier)
            renamed.insert(identifier, stored);
    }
    return renamed;
}

} // namespace

// ---- writer and reader ----

namespace {

// The identifiers of the copies' sources, in the record's order.
QStringList identifiersOf(const Canvas::Shapes& shapes)
{
    QStringList identifiers;
    identifiers.reserve(qsizetype(shapes.size()));
    for (const auto& shape : shapes)
        identifiers.append(shape->identifier());
    return identifiers;
}

// Whether the record of the shape names a picture, at any depth of a group: exactly the entries that
// imageIdentifiersInRecord finds in its record.
bool namesPicture(const Shape& shape)
{
    if (!shape.imageIdentifier().isNull())
        return true;
    if (const auto* group = dynamic_cast<const Group*>(&shape))
        return std::any_of(group->children().begin(), group->children().end(), [](const auto& child) {
            return child && child->isSavable() && namesPicture(*child);
        });
    return false;
}

// The record of copies of the selected shapes (peers: their sources' identifiers), with the pictures they
// show from the document.
pf::ShapeRecord recordOfCopies(const QStringList& peers, const CopiedShapes& copied, CanvasDocument* doc)
{
    pf::ShapeRecord record;
    record.shapes.reserve(copied.shapes.size());
    for (const auto& copy : copied.shapes)
        record.shapes.push_back(copy->asPlist());
    record.peerIds = peers;
    for (const auto& connection : copied.connections)
        record.connections.push_back(connection->asPlist());
    if (doc)
        for (const QString& identifier : imageIdentifiersInRecord(record)) {
            const QByteArray bytes = doc->imageDataForIdentifier(identifier);
            if (!bytes.isEmpty())
                record.images[identifier] = pf::RecordPicture{bytes, pf::pictureTypeForData(bytes)};
        }
    return record;
}

// The copies a copy wrote as its record: the picture offered beside the record is drawn from them, and,
// kept with the clipboard's content, a paste here copies them again rather than reading the record back.
struct KeptCopies : pf::PasteboardKept {
    CopiedShapes copied;
};

} // namespace

pf::Value Canvas::plistCopyFromSelectedShapesAndConnections() const
{
    const auto page = composition();
    if (!page)
        return pf::ShapeRecord().toPropertyList();
    const SuddenTerminationGuard guard(*page);
    const Shapes selected = orderedSelectedShapes();
    return recordOfCopies(identifiersOf(selected), copiesOf(selected, connectionsOf(selected)), document())
        .toPropertyList();
}

Canvas::Shapes Canvas::handlePasteShapeData(const pf::Value& plist, bool position)
{
    if (!composition())
        return {};
    QString error;
    const std::optional<pf::ShapeRecord> record = pf::readShapeRecord(plist, &error);
    return pasteCheckedShapeRecord(record, error, position);
}

Canvas::Shapes Canvas::pasteCheckedShapeRecord(const std::optional<pf::ShapeRecord>& record, const QString& error,
                                               bool position)
{
    if (!record) {
        pf::logMessage(QStringLiteral("Paste: %1; nothing pasted").arg(error));
        pf::beep();
        return {};
    }
    const auto page = composition();
    if (!page)
        return {};
    PastedShapes made = buildShapesFromRecord(*record, page, adoptRecordImages(*record, document()));
    for (const QString& reason : made.skipped)
        pf::logMessage(QStringLiteral("Paste: %1; skipped").arg(reason));
    if (made.shapes.empty()) {
        pf::beep();
        return {};
    }

    {
        // Selected together when all are in, their connections too.
        const AddedShapesSelectedTogether together(*this);
        if (!position) {
            // Each copy just above its source when that is still a child of the page itself (all in one
            // pass over the page's list); the grid leaves duplicates exactly on their sources.
            std::vector<std::shared_ptr<Shape>> sources;
            sources.reserve(made.shapes.size());
            for (const QString& peer : made.peers)
                sources.push_back(peer.isEmpty() ? nullptr : page->shapeForIdentifier(peer));
            page->insertShapesAtIndexes(made.shapes, indexesAboveSources(*page, sources));
        } else {
            insertAtPastePoint(*page, made.shapes);
        }
        for (const QString& reason : addRecordConnections(*record, made.freshIdentifiers, *page))
            pf::logMessage(QStringLiteral("Paste: %1; skipped").arg(reason));
    }
    return made.shapes;
}

void Canvas::insertAtPastePoint(Composition& page, const Shapes& shapes)
{
    const pf::Point target =
        dragStartCanvasPoint_ == pf::Point() ? page.center() : convertPointToComposition(dragStartCanvasPoint_);
    pf::Rect block;
    for (const auto& shape : shapes)
        block = QVCombineRects(block, shape->frame());
    const pf::Point offset(target.x - block.width() / 2 - block.x(), target.y - block.height() / 2 - block.y());
    // Each on the grid as if placed alone, then all on top in their order in one pass (and one undo that
    // takes them off in one pass).
    std::vector<std::size_t> onTop;
    onTop.reserve(shapes.size());
    for (const auto& shape : shapes) {
        pf::Rect frame = shape->frame();
        shape->dragStart().frame = frame;
        frame.origin = pf::Point(frame.x() + offset.x, frame.y() + offset.y);
        shape->setFrame(frame);
        page.alignPlacedShapeToGrid(*shape);
        onTop.push_back(page.children().size() + onTop.size());
    }
    page.insertShapesAtIndexes(shapes, onTop);
}

Canvas::Shapes Canvas::addCopiesOf(const Shapes& shapes, const Connections& connections, const QString& command,
                                   bool atPastePoint)
{
    const auto page = composition();
    if (!page)
        return {};
    const SuddenTerminationGuard guard(*page);
    // A frame beyond the limits (a document may hold one) is not spread further.
    Shapes sources;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (isWithinDisplayLimit(*shapes[i]))
            sources.push_back(shapes[i]);
        else
            pf::logMessage(QStringLiteral("%1: %2; skipped").arg(command, beyondDisplayLimit(i)));
    }
    if (sources.empty()) {
        pf::beep();
        return {};
    }
    // Made straight from the shapes: pictures stay in the document as they are, and each copy gets its
    // page, registration and picture counts as it joins the page.
    CopiedShapes copied = copiesOf(sources, connections);
    {
        // The copies arrive and are selected, the sources' halos go: one notice for the window.
        const HeldDisplayNotices noticesTogether(*page);
        const AddedShapesSelectedTogether together(*this);
        if (atPastePoint)
            insertAtPastePoint(*page, copied.shapes);
        else
            page->insertShapesAtIndexes(copied.shapes, indexesAboveSources(*page, sources));
        for (const auto& connection : copied.connections) {
            connection->setComposition(page.get());
            page->addConnection(connection);
        }
    }
    return copied.shapes;
}

// ---- commands ----

void Canvas::copy()
{
    if (!canCopy()) {
        pf::beep();
        return;
    }
    const auto page = composition();
    if (!page)
        return;
    const SuddenTerminationGuard guard(*page);
    const Shapes selected = orderedSelectedShapes();
    auto kept = std::make_shared<KeptCopies>();
    kept->copied = copiesOf(selected, connectionsOf(selected));
    pf::PasteboardContent content({pf::PasteboardType::shape, pf::PasteboardType::png});
    // Copies that show pictures are pasted from the record: it carries the pictures, which a document other
    // than the one copied from takes in first, so it is written now, while the document holds them.
    // Other copies are kept and pasted here as they are: their record, which only other programs read,
    // is written when one first asks (a page of shapes held the window for a fraction of a second).
    if (std::any_of(kept->copied.shapes.begin(), kept->copied.shapes.end(),
                    [](const auto& copy) { return namesPicture(*copy); })) {
        QString error;
        const pf::ShapeRecord record = recordOfCopies(identifiersOf(selected), kept->copied, document());
        if (!content.setPropertyList(pf::PasteboardType::shape, record.toPropertyList(), &error))
            pf::logMessage(QStringLiteral("Copy: the shapes could not be written: %1").arg(error));
    } else {
        content.setKept(kept);
        content.setDataProvider(pf::PasteboardType::shape, [kept, peers = identifiersOf(selected)] {
            const pf::PropertyListWriteResult written =
                pf::writePropertyList(recordOfCopies(peers, kept->copied, nullptr).toPropertyList());
            if (!written.ok()) {
                pf::logMessage(QStringLiteral("Copy: the shapes could not be written: %1").arg(written.error));
                return QByteArray();
            }
            return *written.data;
        });
    }
    // The picture of the shapes as they were copied, drawn and encoded only when a reader asks for it: a
    // paste here takes the shapes, and a picture of a page of them took seconds. With the page gone (its
    // document closed) there is nothing to draw the copies' pictures from: the picture is then no longer
    // offered, rather than offered empty.
    content.setDataProvider(pf::PasteboardType::png, [kept, shown = std::weak_ptr(page)] {
        const auto page = shown.lock();
        if (!page)
            return QByteArray();
        // Decorations stay out of the picture; the flag goes down also when drawing throws. The reader is
        // the clipboard, deep in the event loop: a failure leaves the picture empty, and is logged.
        page->setExporting(true);
        struct Done {
            Composition& page;
            ~Done() { page.setExporting(false); }
        } done{*page};
        try {
            const auto group = groupOfCopies(kept->copied.shapes, page);
            return group ? group->renderedImage().pngData() : QByteArray();
        } catch (const std::exception& failure) {
            pf::logMessage(QStringLiteral("Copy: the picture of the shapes could not be drawn: %1")
                               .arg(QString::fromUtf8(failure.what())));
            return QByteArray();
        }
    }, [shown = std::weak_ptr(page)] { return !shown.expired(); });
    pf::Pasteboard::general().write(content);
}

void Canvas::cut()
{
    if (!canCut()) {
        pf::beep();
        return;
    }
    copy();
    remove();
}

void Canvas::paste()
{
    const auto page = composition();
    if (!page)
        return;
    const pf::Pasteboard board = pf::Pasteboard::general();
    if (board.hasType(pf::PasteboardType::shape)) {
        // What this program copied: its copies serve as they are, with no record read back.
        if (const auto kept = std::dynamic_pointer_cast<const KeptCopies>(board.keptByThisProgram())) {
            ++pastesOfOwnCopies_;
            // Copies not on a page keep their connections apart.
            addCopiesOf(kept->copied.shapes, kept->copied.connections, QStringLiteral("Paste"), true);
            return;
        }
        const pf::Pasteboard::CheckedShapeRecord read = board.shapeRecord();
        if (read.listRead) {
            pasteCheckedShapeRecord(read.record, read.error, true);
            return;
        }
        // A broken record does not hide the pictures offered beside it.
        pf::logMessage(QStringLiteral("Paste: %1").arg(read.error));
    }
    if (board.hasType(pf::PasteboardType::tiff)) {
        handlePasteImageData(board.dataForType(pf::PasteboardType::tiff), 0, false);
        return;
    }
    if (board.hasType(pf::PasteboardType::png)) {
        handlePasteImageData(board.dataForType(pf::PasteboardType::png), 1, false);
        return;
    }
    const QStringList files = board.fileNames();
    if (!files.isEmpty()) {
        // Placed as a drop at the paste point.
        const pf::Point at = dragStartCanvasPoint_ == pf::Point() ? convertPointFromComposition(page->center())
                                                                  : dragStartCanvasPoint_;
        addImagesForFilesAtPaths(files, at, false);
        return;
    }
    for (const QString& type : {pf::PasteboardType::jpeg, pf::PasteboardType::bmp}) {
        if (!board.hasType(type))
            continue;
        const QByteArray png = pngFromImageData(board.dataForType(type));
        if (png.isEmpty()) {
            pf::logMessage(QStringLiteral("Paste: the picture on the pasteboard does not decode"));
            pf::beep();
            return;
        }
        handlePasteImageData(png, 1, false);
        return;
    }
}

bool Canvas::canPaste() const
{
    if (!composition())
        return false;
    const pf::Pasteboard board = pf::Pasteboard::general();
    for (const QString& type : {pf::PasteboardType::shape, pf::PasteboardType::tiff, pf::PasteboardType::png,
                                pf::PasteboardType::jpeg, pf::PasteboardType::bmp})
        if (board.hasType(type))
            return true;
    return !board.fileNames().isEmpty();
}

void Canvas::duplicate()
{
    if (!canDuplicate())
        return;
    duplicateSelectionInPlace();
}

Canvas::Shapes Canvas::duplicateSelectionInPlace()
{
    const Shapes selected = orderedSelectedShapes();
    return addCopiesOf(selected, connectionsOf(selected), QStringLiteral("Duplicate"), false);
}

void Canvas::copyStyle()
{
    if (!canCopyStyle())
        return;
    pf::PasteboardContent content({pf::PasteboardType::shapeStyle});
    QString error;
    if (!content.setPropertyList(pf::PasteboardType::shapeStyle, selectedShapes().front()->extractStyle(), &error))
        pf::logMessage(QStringLiteral("Copy Style: the style could not be written: %1").arg(error));
    pf::Pasteboard::general().write(content);
}

void Canvas::pasteStyle()
{
    if (!canPasteStyle())
        return;
    const auto page = composition();
    QString error;
    std::optional<pf::Value> style =
        pf::Pasteboard::general().propertyListForType(pf::PasteboardType::shapeStyle, &error);
    if (style)
        style = pf::readStyleRecord(*style, &error);
    // The style of a shape: numbers a stored shape may not hold are refused as they would be there.
    if (style && !(error = unusableStoredNumber(*style)).isEmpty())
        style.reset();
    if (!style) {
        pf::logMessage(QStringLiteral("Paste Style: %1").arg(error));
        pf::beep();
        return;
    }
    {
        const SuddenTerminationGuard guard(*page);
        const pf::UndoGrouping group(page->undoManager());
        for (const auto& shape : selectedShapes())
            shape->applyStyle(*style);
    }
    page->setNeedsDisplayInRect(manipulator_ ? manipulator_->dirtyRect() : pf::Rect());
    updatePalettes();
}

// ---- pictures ----

std::int64_t Canvas::imageTypeForExtention(const QString& extension)
{
    const QString ext = extension.toLower();
    if (ext == u"tif" || ext == u"tiff")
        return 0;
    if (ext == u"png")
        return 1;
    if (ext == u"jpg" || ext == u"jpeg")
        return 2;
    if (ext == u"pdf")
        return 3;
    if (ext == u"gif")
        return 4;
    return -1;
}

std::int64_t Canvas::pictureFileType(const QString& path, QString* why)
{
    const QFileInfo file(path);
    const std::int64_t type = imageTypeForExtention(pf::lowercasedPathExtension(path));
    if (type < 0) {
        *why = QStringLiteral("The file \"%1\" is not a picture Quorvel can read.").arg(file.fileName());
        return -1;
    }
    // Looked at, not opened: opening a pipe waits for a writer. A missing file is the reader's to report.
    if (const QString what = file.exists() ? pf::whyNotARegularFile(path) : QString(); !what.isEmpty()) {
        *why = QStringLiteral("\"%1\" is no picture file. %2").arg(file.fileName(), what);
        return -1;
    }
    return type;
}

void Canvas::handlePasteImageData(const QByteArray& data, std::int64_t imageType, bool resizeToFit)
{
    CanvasDocument* doc = document();
    if (!doc || data.isEmpty()) {
        pf::beep();
        return;
    }
    const QPointer<Canvas> self(this);
    doc->provisionImageWithData(data, [self, imageType, resizeToFit](const QString& identifier, const QString& error) {
        if (!self)
            return;
        CanvasDocument* doc = self->document();
        if (identifier.isEmpty() || !doc) {
            if (!error.isEmpty())
                pf::logMessage(error);
            pf::beep();
            return;
        }
        self->addShape(Image::imageWithImage(doc->imageForIdentifier(identifier), identifier, imageType));
        if (resizeToFit)
            self->resizeCanvasToFitSelection();
    });
}

bool Canvas::addImagesForFilesAtPaths(const QStringList& paths, const pf::Point& viewPoint, bool resizeToFit)
{
    return addImagesForFiles(paths, viewPoint, resizeToFit, false);
}

void Canvas::addImageAndResizeForFileAtPath(const QString& path)
{
    // The page's size comes with its own flag: a drop may well land at view point (0, 0).
    addImagesForFiles({path}, pf::Point(), true, true);
}

bool Canvas::addImagesForFiles(const QStringList& paths, const pf::Point& viewPoint, bool resizeToFit,
                               bool pageTakesSize)
{
    CanvasDocument* doc = document();
    if (!doc) {
        pf::beep();
        return false;
    }
    // Shared by the completions of this call, in the order they arrive.
    struct Placement {
        pf::Point point;
        int placed = 0;
        bool pageTakesSize = false;
    };
    const auto placement = std::make_shared<Placement>();
    placement->point = convertPointToComposition(viewPoint);
    placement->pageTakesSize = pageTakesSize;
    const QPointer<Canvas> self(this);
    const DocumentTerminationGuard guard(*doc);
    bool requested = false;
    for (const QString& path : paths) {
        // Checked before anything is stored: a file of another kind must leave nothing in the document.
        QString why;
        const std::int64_t type = pictureFileType(path, &why);
        if (type < 0) {
            pf::logMessage(why);
            pf::beep();
            continue;
        }
        requested = true;
        doc->provisionImageAtPath(
            path, QFileInfo(path).fileName(),
            [self, placement, type, resizeToFit](const QString& identifier, const QString& error) {
                if (!self)
                    return;
                CanvasDocument* doc = self->document();
                const auto page = self->composition();
                if (identifier.isEmpty() || !doc || !page) {
                    pf::logMessage(error);
                    pf::beep();
                    if (resizeToFit && page)
                        self->resizeCanvasToFitSelection();
                    return;
                }
                auto shape = Image::imageWithImage(doc->imageForIdentifier(identifier), identifier, type);
                pf::Rect frame = shape->frame();
                if (placement->pageTakesSize) {
                    const Metrics& current = page->metrics() ? *page->metrics() : Metrics();
                    page->setMetrics(current.resizedCopy(frame.width(), frame.height()));
                    placement->point = pf::Point();
                } else if (placement->placed > 0) {
                    placement->point = pf::Point(placement->point.x + 10, placement->point.y + 10);
                } else {
                    placement->point =
                        pf::Point(placement->point.x - frame.width() * 0.5, placement->point.y - frame.height() * 0.5);
                }
                frame.origin = placement->point;
                shape->setFrame(frame);
                self->addShape(shape);
                ++placement->placed;
                if (resizeToFit)
                    self->resizeCanvasToFitSelection();
            });
    }
    return requested;
}

// ---- Option-drag ----

void Canvas::beginDragCopy()
{
    const auto page = composition();
    if (!page || !hasSelection())
        return;
    endDragCopy();
    if (pf::UndoManager* undo = page->undoManager())
        dragCopyUndoGroup_.emplace(undo, undo->beginUndoGrouping());
    showCursor(pf::Cursor::dragCopy());
    const Shapes copies = duplicateSelectionInPlace();
    // Named as the copies' insertion names itself (after the last one).
    dragCopyActionName_ = copies.empty() ? QString() : actionNameForShape("Add %@", *copies.back());
}

void Canvas::endDragCopy()
{
    if (!dragCopyUndoGroup_)
        return;
    pf::UndoManager* undo = dragCopyUndoGroup_->first;
    if (!dragCopyActionName_.isEmpty())
        undo->setActionName(std::exchange(dragCopyActionName_, QString()));
    undo->endUndoGrouping(dragCopyUndoGroup_->second);
    dragCopyUndoGroup_.reset();
}
