// The canvas as a drop destination: a library entry becomes a shape of its kind at the drop point, at its
// default size on screen; pictures (data or files) become image shapes whose bytes the document stores; a
// colour recolours the shape under it (or the frontmost one near it) by the shape's own choice of fill,
// stroke or text.
//
// Everything dropped comes from other programs. A drop answers YES only when it added or changed something,
// or asked the document for a picture it will add: a source that deletes what it moved must never lose
// items we did not take. A moved file is only ever copied into the document. While the drag moves, the
// answer is what the drop will do: none for a drop that will be refused (some sources act on the last
// answer they heard).
#include "canvas/Canvas.h"

#include "canvas/Lasso.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/ShapeClass.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Localized.h"
#include "platform/graphics/PdfPicture.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/PasteboardRecords.h"
#include "platform/kit/Services.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImage>
#include <QBuffer>

#include <algorithm>

// What a drag carries that a drop could take, judged once when the drag enters: the answers while it
// moves and the drop itself follow it, so a source never hears an operation the drop refuses, and a large
// picture is decoded once per drag rather than at every move. Whatever depends on the keys held (the
// source's mask) or the place (a colour's shape) is decided by dropOperation each time.
struct CanvasDropPlan {
    bool info = false;
    bool shape = false;
    bool colour = false;
    // A library entry naming a kind a page holds, with that kind.
    std::optional<pf::Value> entry;
    const ShapeClass* kind = nullptr;
    // The first picture offered as data that decodes.
    std::optional<pf::PictureData> picture;
    // The local files named, and whether one of them is a picture file to read.
    QStringList files;
    bool anyPictureFile = false;
    pf::OptionalColor colourValue;
};

namespace {

// The image type code the bytes are kept under; other formats are stored as PNG.
std::int64_t storedImageType(const QString& pasteboardType)
{
    if (pasteboardType == pf::PasteboardType::png)
        return 1;
    if (pasteboardType == pf::PasteboardType::tiff)
        return 0;
    if (pasteboardType == pf::PasteboardType::jpeg)
        return 2;
    if (pasteboardType == pf::PasteboardType::gif)
        return 4;
    return -1;
}

// A kind a page holds: stored, and no page, selection object or rubber band.
bool isPlaceableKind(const ShapeClass& kind)
{
    return kind.isSavableKind() && !kind.isSubclassOf(Composition::staticClass())
           && !kind.isSubclassOf(Manipulator::staticClass()) && !kind.isSubclassOf(Lasso::staticClass());
}

QByteArray pngOf(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

// A file the drop would add: named as a picture and, by its first bytes, one (a file named *.png may be
// anything). Only the header is read, once per drag.
bool isPictureFile(const QString& path)
{
    QString why;
    if (Canvas::pictureFileType(path, &why) < 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (pf::isPdfData(file.peek(8)))
        return true;
    QImageReader reader(&file);
    return reader.canRead();
}

} // namespace

// ---- the operation rule ----

std::shared_ptr<Shape> Canvas::colorDropTargetAtPoint(const pf::Point& pagePoint) const
{
    const auto page = composition();
    if (!page)
        return nullptr;
    if (auto under = shapeAtPoint(pagePoint))
        return under;
    // The frontmost of those near: one answer for one place, so the mark does not flicker between them.
    const auto near = page->shapesInProximityTo(pagePoint);
    return near.empty() ? nullptr : near.back();
}

namespace {

// Whether the shape takes a dropped colour by its own choice of fill, stroke or text.
bool takesDroppedColour(const Shape& shape)
{
    switch (shape.dropColorType()) {
    case 0:
    case 1:
        return true;
    case 2:
        return shape.attributedText() != nullptr;
    default:
        return false;
    }
}

std::shared_ptr<const CanvasDropPlan> planDrop(const pf::Pasteboard& board)
{
    auto plan = std::make_shared<CanvasDropPlan>();
    const QStringList types = board.types();
    plan->info = types.contains(pf::PasteboardType::shapeInfo);
    plan->shape = types.contains(pf::PasteboardType::shape);
    plan->colour = types.contains(pf::PasteboardType::color);
    if (plan->info) {
        QString error;
        std::optional<pf::Value> entry = board.propertyListForType(pf::PasteboardType::shapeInfo, &error);
        if (entry)
            entry = pf::readShapeInfo(*entry, &error);
        const ShapeClass* kind =
            entry ? pf::ClassRegistry::shared().lookup<ShapeClass>(entry->stringForKey("className")) : nullptr;
        if (kind && isPlaceableKind(*kind)) {
            plan->entry = std::move(entry);
            plan->kind = kind;
        } else {
            // Once per drag: a library entry that cannot be placed is a fault of the library's.
            pf::logMessage(QStringLiteral("Drop: %1; nothing can be added")
                               .arg(entry ? QStringLiteral("the library entry names no kind of shape: %1")
                                                .arg(entry->stringForKey("className").left(200))
                                          : error));
        }
        return plan;
    }
    if (plan->colour) {
        plan->colourValue = board.color();
        return plan;
    }
    plan->picture = board.firstDecodablePicture();
    // Only local files count: a list of web addresses alone is nothing we can place.
    if (plan->picture || !types.contains(pf::PasteboardType::fileNames))
        return plan;
    plan->files = board.fileNames();
    plan->anyPictureFile = std::any_of(plan->files.cbegin(), plan->files.cend(), isPictureFile);
    return plan;
}

// The one rule for what a drop does: the operation it carries out, none when it is refused (pictures
// and files with a source that does not allow a copy).
pf::DragOperation dropOperation(const Canvas& canvas, const CanvasDropPlan& plan, pf::DragOperation mask,
                                const pf::Point& pagePoint, std::shared_ptr<Shape>* colourTarget = nullptr)
{
    if (plan.info)
        return plan.kind ? pf::DragOp::Copy : pf::DragOp::None;
    // Shapes moved here from elsewhere in the program are not taken: the source keeps them.
    if ((mask & pf::DragOp::Move) && plan.shape)
        return pf::DragOp::None;
    if (plan.colour) {
        auto target = plan.colourValue ? canvas.colorDropTargetAtPoint(pagePoint) : nullptr;
        if (!target || !takesDroppedColour(*target))
            return pf::DragOp::None;
        if (colourTarget)
            *colourTarget = std::move(target);
        return pf::DragOp::Copy;
    }
    return (mask & pf::DragOp::Copy) && (plan.picture || plan.anyPictureFile) ? pf::DragOp::Copy : pf::DragOp::None;
}

} // namespace

pf::DragOperation Canvas::draggingEntered(const pf::DraggingInfo& info)
{
    dropPlan_ = planDrop(info.pasteboard);
    return dropOperation(*this, *dropPlan_, info.sourceOperationMask, convertPointToComposition(info.draggingLocation));
}

pf::DragOperation Canvas::draggingUpdated(const pf::DraggingInfo& info)
{
    setNeedsDisplayInCompositionRect(clearSnappedSet());
    if (!dropPlan_)
        dropPlan_ = planDrop(info.pasteboard);
    std::shared_ptr<Shape> target;
    const pf::DragOperation operation = dropOperation(
        *this, *dropPlan_, info.sourceOperationMask, convertPointToComposition(info.draggingLocation), &target);
    if (target) {
        addSnappedShape(target);
        setNeedsDisplayInCompositionRect(snappedSetDirtyRect());
    }
    return operation;
}

void Canvas::draggingExited(const pf::DraggingInfo&)
{
    dropPlan_.reset();
    setNeedsDisplayInCompositionRect(clearSnappedSet());
}

void Canvas::draggingEnded(const pf::DraggingInfo&)
{
    dropPlan_.reset();
    setNeedsDisplayInCompositionRect(clearSnappedSet());
}

// ---- the drop ----

bool Canvas::performDragOperation(const pf::DraggingInfo& info)
{
    if (!composition())
        return false;
    // The plan made when the drag entered; judged now for a drop that came without one.
    const std::shared_ptr<const CanvasDropPlan> plan = dropPlan_ ? dropPlan_ : planDrop(info.pasteboard);
    const pf::Point pagePoint = convertPointToComposition(info.draggingLocation);
    std::shared_ptr<Shape> target;
    // A drop refused while it moved (the pointer shows it) seldom comes here; if one does, it is refused
    // the same way.
    if (dropOperation(*this, *plan, info.sourceOperationMask, pagePoint, &target) == pf::DragOp::None)
        return false;

    if (plan->kind) {
        // Its default size on screen: the page size shrinks as the zoom grows.
        pf::Value entry = *plan->entry;
        entry.set(QStringLiteral("frame"),
                  pf::toString(plan->kind->defaultFrameForPointZoomScale(pagePoint, currentScale())));
        addShapeFromPlist(entry);
        return true;
    }
    if (target) {
        const pf::OptionalColor& colour = plan->colourValue;
        switch (target->dropColorType()) {
        case 0:
            target->setFillColor(colour);
            return true;
        case 1:
            target->setStrokeColor(colour);
            return true;
        case 2: {
            // takesDroppedColour found its text.
            pf::TextAttributes change;
            change.foregroundColor = colour;
            target->setAttributedText(Shape::textWithAttributes(*target->attributedText(), change));
            return true;
        }
        default:
            return false;
        }
    }
    if (const std::optional<pf::PictureData>& picture = plan->picture) {
        const std::int64_t type = storedImageType(picture->type);
        handlePasteImageData(type < 0 ? pngOf(picture->bytes) : picture->bytes, type < 0 ? 1 : type, false);
        return true;
    }
    // Each file that is no picture beeps on its own.
    return addImagesForFilesAtPaths(plan->files, info.draggingLocation, false);
}

// ---- a picture into the selection ----

void Canvas::insertImageIntoSelectionForFileAtPath(const QString& path)
{
    CanvasDocument* doc = document();
    if (!doc || !manipulator_)
        return;
    const auto fail = [](const QString& error) {
        if (!error.isEmpty())
            pf::logMessage(error);
        pf::Alert alert;
        alert.messageText = pf::localized(QStringLiteral("Could not load image"));
        alert.informativeText =
            !error.isEmpty() ? error
                             : pf::localized(QStringLiteral("An unknown error occurred while attempting to load the image."));
        alert.buttons = {pf::localized(QStringLiteral("OK"))};
        pf::runAlert(alert);
    };
    // Checked before anything is stored: a file of another kind must leave nothing in the document.
    QString why;
    const std::int64_t type = pictureFileType(path, &why);
    if (type < 0) {
        fail(why);
        return;
    }
    const QPointer<Canvas> self(this);
    doc->disableSuddenTermination();
    doc->provisionImageAtPath(path, QFileInfo(path).fileName(),
                              [self, type, fail](const QString& identifier, const QString& error) {
                                  if (!self)
                                      return;
                                  if (identifier.isEmpty()) {
                                      fail(error);
                                      return;
                                  }
                                  const auto selection = self->manipulator();
                                  const auto page = self->composition();
                                  if (!selection || !page)
                                      return;
                                  // The shapes fetch the picture from the page by its identifier.
                                  const pf::UndoGrouping group(page->undoManager());
                                  selection->setValueForKeyPath(identifier, QStringLiteral("imageIdentifier"));
                                  selection->setValueForKeyPath(type, QStringLiteral("imageType"));
                                  if (selection->wantsSizeToFitImage() && !selection->children().empty()
                                      && !selection->children().front()->image().isNull())
                                      selection->sizeToFitImage(false);
                                  // The step is the new picture (as the image setter names it), not the
                                  // resize that follows it.
                                  if (pf::UndoManager* undo = page->undoManager())
                                      undo->setActionName(pf::localized(QStringLiteral("Image")));
                              });
    doc->enableSuddenTermination();
}
