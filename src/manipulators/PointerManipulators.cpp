// Connector selections: the end drags that loosen and make connections, and the handles of straight and
// elbow lines.
#include "manipulators/PointerManipulators.h"

#include "geometry/QVRect.h"
#include "manipulators/ManipulatorCanvas.h"
#include "model/Composition.h"
#include "model/Connection.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Event.h"
#include "platform/foundation/UndoManager.h"
#include "shapes/AbstractPointer.h"
#include "shapes/BentLines.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Collects the connector's attachments that are `Connection` objects, keeping only those at the
// given end. With no end given it keeps every end's attachments, and it returns empty when there
// are none.
std::vector<std::shared_ptr<Connection>> connectionsAt(const AbstractPointer& pointer, std::optional<QVRectCorner> corner)
{
    std::vector<std::shared_ptr<Connection>> found;
    for (const auto& c : pointer.connections())
        if (auto connection = std::dynamic_pointer_cast<Connection>(c))
            if (!corner || connection->pointerCorner() == *corner)
                found.push_back(std::move(connection));
    return found;
}

// Both ends must still be registered on the page. A connection whose shape or connector has left
// the page since the drag began is not put back.
bool endsAreOnPage(const Connection& connection, Composition& page)
{
    const auto shape = connection.shape();
    Shape* pointer = connection.pointer();
    return shape && pointer && page.isShapeRegistered(*shape) && page.isShapeRegistered(*pointer);
}

// Puts back only the connections whose two ends are still on the page. Any whose end has gone are
// dropped quietly.
void reattach(Composition& page, const std::vector<std::shared_ptr<Connection>>& connections)
{
    for (const auto& c : connections)
        if (endsAreOnPage(*c, page))
            page.addConnection(c);
}

// Each run of the step flips the state and registers its own inverse with `!detached`, so undo and
// redo alternate for as long as the undo manager keeps the step. With `detached` true, undo
// reattaches; with it false, redo takes the connections off again. The step holds the connections
// by `shared_ptr`.
void registerDetachUndo(Composition& page, std::vector<std::shared_ptr<Connection>> connections, bool detached)
{
    const auto target = std::static_pointer_cast<Composition>(page.shared_from_this());
    pf::registerUndo(page.undoManager(), target, [connections = std::move(connections), detached](Composition& p) {
        if (detached)
            reattach(p, connections);
        else
            for (const auto& c : connections)
                p.removeConnection(c);
        registerDetachUndo(p, connections, !detached);
    });
}

} // namespace

// ---- AbstractPointerManipulator ----

const ManipulatorClass& AbstractPointerManipulator::staticClass()
{
    // Built once on first use; its superclass entry is `Manipulator`'s class.
    static const ManipulatorClass c(QStringLiteral("AbstractPointerManipulator"), &Manipulator::staticClass(),
                                    &Shape::allocate<AbstractPointerManipulator>);
    return c;
}

// `hasSingle` is tested first, so `front()` is only read once that holds.
bool AbstractPointerManipulator::hasSinglePointer() const { return hasSingle() && children().front()->isPointer(); }
bool AbstractPointerManipulator::hasSingleLine() const { return hasSingle() && children().front()->isLine(); }
bool AbstractPointerManipulator::hasSingleSegmentedLine() const
{
    return hasSingleLine() && dynamic_cast<const SegmentedLine*>(children().front().get());
}

AbstractPointer* AbstractPointerManipulator::singlePointer() const
{
    return hasSinglePointer() ? dynamic_cast<AbstractPointer*>(children().front().get()) : nullptr;
}

// Maps the handle to a corner, then keeps it only if it is one of the connector's two ends. For
// example, an elbow's top-mid bend handle is neither `cornerA` nor `cornerB`, so it gives -1.
std::int64_t AbstractPointerManipulator::endForHandle(const AbstractPointer& pointer, std::int64_t handle) const
{
    const std::int64_t corner = cornerForHandle(handle);
    return corner == pointer.cornerA() || corner == pointer.cornerB() ? corner : -1;
}

double AbstractPointerManipulator::dragStartThresholdMultiplier() const
{
    // A threshold of 0 makes a single connector's drag start on the first movement; other
    // selections keep the base threshold.
    return hasSinglePointer() ? 0.0 : Manipulator::dragStartThresholdMultiplier();
}

void AbstractPointerManipulator::beginDragResizeAtPointWithHandle(const pf::Point& point, std::int64_t handle)
{
    // A locked selection neither loosens an end nor starts the base drag.
    if (isLocked())
        return;
    // Loosening comes before the base drag begins, so the end is already free when drawing starts.
    loosenEndForHandle(handle);
    Manipulator::beginDragResizeAtPointWithHandle(point, handle);
}

void AbstractPointerManipulator::loosenEndForHandle(std::int64_t handle)
{
    // Cleared first, so a grab of a non-end handle leaves nothing for the drag's end to put back
    // or record.
    loosened_.clear();
    AbstractPointer* pointer = singlePointer();
    if (const std::int64_t end = pointer ? endForHandle(*pointer, handle) : -1; end != -1) {
        // Loose at once, so the end is drawn free while it is dragged.
        loosened_ = connectionsAt(*pointer, static_cast<QVRectCorner>(end));
        if (Composition* p = page())
            for (const auto& c : loosened_)
                p->removeConnection(c);
    }
}

bool AbstractPointerManipulator::dragChangedPointer(AbstractPointer& pointer) const
{
    // Compares the frame now with the one saved at the start of the drag; path selections override
    // this to compare their points.
    return pointer.frame() != pointer.dragStart().frame;
}

void AbstractPointerManipulator::endDragResize(const pf::Event& event)
{
    // Taken out before the base call, so `loosened_` is empty whatever happens during the rest of
    // the drag's end.
    std::vector<std::shared_ptr<Connection>> loosened = std::move(loosened_);
    loosened_.clear();
    AbstractPointer* pointer = singlePointer();
    // Measured before `Manipulator::endDragResize` runs.
    const bool moved = pointer && dragChangedPointer(*pointer);
    // The new place and the loosening are one step, however the caller groups its changes.
    {
        // The `UndoGrouping` scope closes the group at the end of this block.
        pf::UndoGrouping step(undoManagerOfPage());
        Manipulator::endDragResize(event);
        // The page is looked up only when something was loosened.
        if (Composition* p = loosened.empty() ? nullptr : page()) {
            if (!moved)
                reattach(*p, loosened); // a click on an end handle is no reason to lose the attachment
            else
                registerDetachUndo(*p, std::move(loosened), true);
        }
    }
    // After the drag's own step has closed inside it.
    closeInsertGroup();
}

void AbstractPointerManipulator::openInsertGroup()
{
    // Any group still open is closed first, so at most one insert group is open at a time.
    closeInsertGroup();
    insertUndo_ = undoManagerOfPage();
    if (insertUndo_)
        insertGroup_ = insertUndo_->beginUndoGrouping();
}

void AbstractPointerManipulator::closeInsertGroup()
{
    // The group is ended only when both a manager and a valid token exist; both are reset either
    // way.
    if (insertUndo_ && insertGroup_.isValid())
        insertUndo_->endUndoGrouping(insertGroup_);
    insertUndo_ = nullptr;
    insertGroup_ = {};
}

void AbstractPointerManipulator::endDragMove(const pf::Event& event)
{
    // Even a locked selection closes the insert group, so no group outlives the press.
    if (isLocked())
        return closeInsertGroup();
    // Only a move of a single connector has a start frame to measure from.
    AbstractPointer* pointer = dragMoving() ? singlePointer() : nullptr;
    const std::optional<pf::Rect> start = pointer ? std::optional(pointer->dragStart().frame) : std::nullopt;
    {
        pf::UndoGrouping step(undoManagerOfPage());
        Manipulator::endDragMove(event);
        // Measured after the base move has set the new frame.
        if (start)
            detachWhenMovedFrom(*start);
    }
    closeInsertGroup();
}

void AbstractPointerManipulator::movePageOrigin(const QString& key, double value)
{
    AbstractPointer* pointer = singlePointer();
    // For a nudge or a typed position, the start is the frame before the change.
    const std::optional<pf::Rect> start = pointer ? std::optional(pointer->frame()) : std::nullopt;
    pf::UndoGrouping step(undoManagerOfPage());
    Manipulator::movePageOrigin(key, value);
    if (start)
        detachWhenMovedFrom(*start);
}

// Worked example: a connector attached at x 100 is nudged 3 points to x 103. That is within 4, so
// it stays attached and `from` keeps x 100. A second nudge to x 106 gives |106 − 100| = 6 > 4, so
// both ends detach.
void AbstractPointerManipulator::detachWhenMovedFrom(const pf::Rect& start)
{
    AbstractPointer* pointer = singlePointer();
    if (!pointer)
        return;
    std::optional<AbstractPointer::AttachedStart>& from = pointer->attachedStart();
    std::vector<std::shared_ptr<Connection>> connections = connectionsAt(*pointer, std::nullopt);
    // With no attachments left, there is no baseline to keep.
    if (connections.empty()) {
        from.reset();
        return;
    }
    std::vector<pf::Point> attachments;
    for (const auto& c : connections)
        attachments.push_back(c->locationInComposition());
    // A new baseline is set when there was none, or when the attachment points differ from those
    // stored (its shapes moved it).
    if (!from || from->attachments != attachments)
        from = AbstractPointer::AttachedStart{start, std::move(attachments)};
    const pf::Rect now = pointer->frame();
    // Only the origin is compared, and only strictly beyond the distance: a move of exactly 4
    // points stays attached.
    if (std::fabs(now.x() - from->frame.x()) > moveDetachDistance
        || std::fabs(now.y() - from->frame.y()) > moveDetachDistance) {
        from.reset();
        // The baseline is dropped before detaching, so a later move is measured afresh.
        detachWithUndo(std::move(connections));
    }
}

pf::UndoManager* AbstractPointerManipulator::undoManagerOfPage() const
{
    Composition* p = page();
    return p ? p->undoManager() : nullptr;
}

void AbstractPointerManipulator::detachWithUndo(std::vector<std::shared_ptr<Connection>> connections)
{
    Composition* p = page();
    // With no page or no connections there is nothing to take off and nothing to record.
    if (!p || connections.empty())
        return;
    for (const auto& c : connections)
        p->removeConnection(c);
    registerDetachUndo(*p, std::move(connections), true);
}

void AbstractPointerManipulator::setConnectingShapeAtPoint(const std::shared_ptr<Shape>& shape, const pf::Point& point)
{
    AbstractPointer* pointer = singlePointer();
    // Without a shape or a single connector, any connection already offered to the canvas is
    // withdrawn.
    if (!shape || !pointer) {
        if (ManipulatorCanvas* c = canvas())
            c->discardConnection();
        return;
    }
    // Only a handle that is one of the connector's ends can connect.
    const std::int64_t end = endForHandle(*pointer, activeHandle());
    if (end == -1)
        return;
    double ratio = 0.0;
    // Gives the edge of the shape's snap rect for the point and the ratio along it. With no edge,
    // nothing is offered.
    const QVRectEdge edge = QVRectGetEdgeForPoint(&ratio, point, shape->snapRect());
    if (edge == QVRectEdgeNone)
        return;
    // Reuses the shape's provisional connection when it is a `Connection`; otherwise it makes a
    // new one on this page, bound to the shape.
    auto connection = std::dynamic_pointer_cast<Connection>(shape->provisionalConnection());
    if (!connection) {
        connection = Connection::make(page());
        connection->setShape(shape);
    }
    connection->setShapeEdge(edge);
    connection->setShapeRatio(ratio);
    connection->setPointer(children().front());
    connection->setPointerCorner(static_cast<QVRectCorner>(end));
    if (shape->isPointer()) {
        // A connector end never attaches to another connector; nor may the offer stay with it, where it
        // would be drawn as a connection being made.
        shape->setProvisionalConnection(nullptr);
        return;
    }
    if (ManipulatorCanvas* c = canvas())
        c->addConnection(connection);
}

// ---- LineManipulator ----

const ManipulatorClass& LineManipulator::staticClass()
{
    static const ManipulatorClass c(QStringLiteral("LineManipulator"), &AbstractPointerManipulator::staticClass(),
                                    &Shape::allocate<LineManipulator>);
    return c;
}

void LineManipulator::drawHandleForCorner(pf::GraphicsContext& context, const HandleOverlay& overlay,
                                          std::int64_t corner, const pf::Rect& rect) const
{
    // The first flag marks the corner being dragged in a resize, the second the active handle.
    const bool active = activeHandle() == corner;
    drawSelectionHandle(context, overlay, rect, activeHandle() != -1 && dragResizing() && active, active);
}

void LineManipulator::drawEndHandles(pf::GraphicsContext& context, const HandleOverlay& overlay) const
{
    // Reached only after callers have established a single line or elbow line, so `line` is set.
    const AbstractPointer* line = singlePointer();
    for (const QVRectCorner corner : {line->cornerA(), line->cornerB()})
        drawHandleForCorner(context, overlay, corner, rectForCorner(corner));
}

void LineManipulator::drawSelectionHandlesInContext(pf::GraphicsContext& context, const HandleOverlay& overlay) const
{
    if (!hasSingleLine())
        return AbstractPointerManipulator::drawSelectionHandlesInContext(context, overlay);
    drawEndHandles(context, overlay);
}

std::int64_t LineManipulator::handleForPoint(const pf::Point& point) const
{
    if (!hasSingleLine())
        return AbstractPointerManipulator::handleForPoint(point);
    const AbstractPointer* line = singlePointer();
    // `cornerA` is tested first, so where the two end handles overlap, the A end is picked.
    for (const QVRectCorner corner : {line->cornerA(), line->cornerB()})
        if (pathForHandleRect(rectForCorner(corner)).containsPoint(point))
            return corner;
    return -1;
}

// ---- SegmentedLineManipulator ----

const ManipulatorClass& SegmentedLineManipulator::staticClass()
{
    static const ManipulatorClass c(QStringLiteral("SegmentedLineManipulator"), &LineManipulator::staticClass(),
                                    &Shape::allocate<SegmentedLineManipulator>);
    return c;
}

SegmentedLine* SegmentedLineManipulator::singleSegmentedLine() const
{
    return hasSingleSegmentedLine() ? dynamic_cast<SegmentedLine*>(children().front().get()) : nullptr;
}

void SegmentedLineManipulator::drawSelectionHandlesInContext(pf::GraphicsContext& context, const HandleOverlay& overlay) const
{
    const SegmentedLine* line = singleSegmentedLine();
    if (!line)
        return LineManipulator::drawSelectionHandlesInContext(context, overlay);
    drawEndHandles(context, overlay);
    // A flipped elbow places its bend handles at the left and right mids instead of the top and
    // bottom.
    if (line->flipped()) {
        drawHandleForCorner(context, overlay, line->cornerCp1(), midLefHandle());
        drawHandleForCorner(context, overlay, line->cornerCp2(), midRitHandle());
    } else {
        drawHandleForCorner(context, overlay, line->cornerCp1(), topMidHandle());
        drawHandleForCorner(context, overlay, line->cornerCp2(), botMidHandle());
    }
}

void SegmentedLineManipulator::drawAdjustmentHandlesInContext(pf::GraphicsContext& context, const HandleOverlay& overlay) const
{
    drawAdjustmentHandle(context, overlay, adjustHandle(), activeHandle() == ManipulatorHandleAdjust);
}

std::int64_t SegmentedLineManipulator::handleForPoint(const pf::Point& point) const
{
    const SegmentedLine* line = singleSegmentedLine();
    if (!line)
        return LineManipulator::handleForPoint(point);
    const auto hits = [this, &point](const pf::Rect& rect) { return pathForHandleRect(rect).containsPoint(point); };
    // The order sets priority: the adjustment handle (not while provisional), then the ends, then
    // the bend handles.
    if (!provisional() && hits(adjustHandle()))
        return ManipulatorHandleAdjust;
    if (hits(rectForCorner(line->cornerA())))
        return line->cornerA();
    if (hits(rectForCorner(line->cornerB())))
        return line->cornerB();
    if (!line->flipped()) {
        if (hits(topMidHandle()))
            return QVRectCornerTopMid;
        if (hits(botMidHandle()))
            return QVRectCornerBotMid;
    } else {
        if (hits(midRitHandle()))
            return QVRectCornerMidRit;
        if (hits(midLefHandle()))
            return QVRectCornerMidLef;
    }
    return -1;
}

void SegmentedLineManipulator::mouseDragAdjustEventAtPoint(const pf::Event& event, const pf::Point& point)
{
    const SegmentedLine* line = singleSegmentedLine();
    if (!dragAdjusting() || isLocked() || !line)
        return;
    const pf::Rect f = frame();
    const std::int64_t angle = rotationAngle();
    // The pointer is turned back by the selection's angle about its frame, so the ratios are read
    // in the unturned frame.
    const pf::Point p = angle == 0 ? point : QVPointApplyRotation(point, QVMakeRotation(static_cast<int>(-angle), f));
    double rx = 0, ry = 0;
    // Example: frame x 0, y 0, w 200, h 100, point (50, −20) gives rx = 50/200 = 0.25 and ry = (0
    // − (−20))/100 = 0.2. Flipped, the axes swap.
    if (!line->flipped()) {
        rx = (p.x - f.x()) / f.width();
        ry = (f.y() - p.y) / f.height();
    } else {
        rx = (p.y - f.y()) / f.height();
        ry = (f.x() - p.x) / f.width();
    }
    const bool shift = event.isShiftKeyPressed();
    // Clamps to 0…1; with Shift it rounds to steps of 0.05. For example, 0.263 × 20 = 5.26, which
    // rounds to 5, giving 0.25.
    const auto settle = [shift](double r) {
        r = std::max(std::min(r, 1.0), 0.0);
        return shift ? std::round(r * 20) * 0.05 : r;
    };
    // A frame without width or height has no ratio along it: that ratio stays as it is.
    if (std::isfinite(rx))
        setValueForKeyPath(settle(rx), QStringLiteral("adjustmentRatioX"));
    if (std::isfinite(ry))
        setValueForKeyPath(settle(ry), QStringLiteral("adjustmentRatioY"));
}

// ---- BrushManipulator ----

const ManipulatorClass& BrushManipulator::staticClass()
{
    static const ManipulatorClass c(QStringLiteral("BrushManipulator"), &AbstractPointerManipulator::staticClass(),
                                    &Shape::allocate<BrushManipulator>);
    return c;
}

void registerPointerManipulatorClasses(pf::ClassRegistry& registry)
{
    // Each of the four connector selection classes is added under its own name.
    registry.add(AbstractPointerManipulator::staticClass());
    registry.add(LineManipulator::staticClass());
    registry.add(SegmentedLineManipulator::staticClass());
    registry.add(BrushManipulator::staticClass());
}
