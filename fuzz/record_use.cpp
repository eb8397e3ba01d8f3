// Fuzz target for what a record makes once it is in use: any bytes read as a pasted shape record (a
// dictionary with "shapes") or as a stored page, then every shape is hit-tested, moved one at a time as a
// drag would move it (its connections following), undone, redone and saved. Nothing may crash or recurse
// without bound, and no frame may leave the place a user may type (a connector pulled to 4e13 points).
#include "FuzzSupport.h"

#include "canvas/ShapeRecordReader.h"
#include "model/Composition.h"
#include "model/CompositionDelegate.h"
#include "platform/foundation/UndoManager.h"

#include <cmath>
#include <vector>

namespace {

using fuzz::failure;

class Owner : public QuietCompositionDelegate {
public:
    Owner() { undo.setGroupsByEvent(false); }
    pf::UndoManager* undoManagerForComposition(Composition&) override { return &undo; }
    pf::UndoManager undo;
};

std::shared_ptr<Composition> pageFromInput(const pf::Value& input)
{
    if (input.objectForKey(u"shapes").isArray()) {
        const auto record = pf::readShapeRecord(input);
        if (!record)
            return nullptr;
        auto page = Composition::make();
        PastedShapes pasted = buildShapesFromRecord(*record, page);
        for (const auto& shape : pasted.shapes)
            page->addShape(shape);
        addRecordConnections(*record, pasted.freshIdentifiers, *page);
        return page;
    }
    return Composition::fromPlist(input);
}

// Whether every frame of the page lies within limit points of the origin.
bool framesWithin(const Composition& page, double limit)
{
    for (auto it = page.registeredShapes().constBegin(); it != page.registeredShapes().constEnd(); ++it) {
        const pf::Rect f = it.value()->frame();
        for (const double v : {f.minX(), f.minY(), f.maxX(), f.maxY()})
            if (!(std::fabs(v) <= limit))
                return false;
    }
    return true;
}

void use(const std::shared_ptr<Composition>& page)
{
    Owner owner;
    page->setCompositionDelegate(&owner);
    // A stored page may hold frames beyond the place a user may type (a paste may not): when it holds none,
    // nothing done to it may make one (ends pulled along an edge stay on it, moves here are small).
    const bool bounded = framesWithin(*page, Shape::displayFrameLimit);
    const auto checkFrames = [&] {
        if (bounded && !framesWithin(*page, 2 * Shape::displayFrameLimit))
            failure("a frame left the place a user may type");
    };
    const std::vector<std::shared_ptr<Shape>> shapes(page->children().begin(), page->children().end());
    // Hit tests where a click would land: each shape's centre and the start of its outline.
    for (const auto& shape : shapes) {
        std::vector<pf::Point> points{pf::Point(shape->frame().midX(), shape->frame().midY())};
        if (!shape->path().isEmpty())
            points.push_back(shape->path().element(0).endPoint());
        for (const pf::Point& p : points) {
            for (const auto& other : shapes)
                (void)other->containsPoint(p);
            (void)page->shapeAtPoint(p);
        }
    }
    // A move of each shape, one undo step each, as a drag of it alone makes.
    for (const auto& shape : shapes) {
        const auto group = owner.undo.beginUndoGrouping();
        shape->setFrame(shape->frame().offsetBy(17, 11));
        shape->updateConnections();
        owner.undo.endUndoGrouping(group);
        checkFrames();
    }
    while (owner.undo.canUndo())
        owner.undo.undo();
    while (owner.undo.canRedo())
        owner.undo.redo();
    checkFrames();
    if (!pf::writePropertyList(page->asPlist()).ok())
        failure("the page could not be saved");
    page->setCompositionDelegate(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startShapeInput();
    const auto read = pf::readPropertyList(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!read.ok())
        return 0;
    if (auto page = pageFromInput(*read.value))
        use(page);
    return 0;
}
