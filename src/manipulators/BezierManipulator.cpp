// The Bezier's selection: point and control handles, their drags with the Shift and Command gestures, the
// Command-click corner, and points put in and taken out by double-click.
#include "manipulators/BezierManipulator.h"

#include "geometry/QVRect.h"
#include "manipulators/ManipulatorCanvas.h"
#include "model/Composition.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Event.h"
#include "platform/graphics/GraphicsContext.h"
#include "shapes/Bezier.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

// Room about each handle for its outline and antialiasing (view points).
constexpr double handleMargin = 3.0;

// Stroke colour for the frame rectangle and the outline. It is a function-local static, so it is
// built on the first call and every later draw gets the same object by reference.
const pf::Color& outlineColor()
{
    static const pf::Color c(0, 1, 1, 1);
    return c;
}

// Stroke colour for the control lines, built once in the same way as the outline colour and shared
// by every draw.
const pf::Color& controlLineColor()
{
    static const pf::Color c(1, 0, 1, 1);
    return c;
}

// The line each 45-degree sector of directions is held to (sectors by QVRectCornerForAngle).
constexpr std::array<int, 9> lockTypeForSector{3, 2, 4, 1, 0, 1, 4, 2, 3};

} // namespace

// The class record pairs the name, the parent class and the allocator. Being a function-local
// static, there is one instance, and registerBezierManipulatorClass at the end of the file hands
// that instance to a registry.
const ManipulatorClass& BezierManipulator::staticClass()
{
    static const ManipulatorClass c(QStringLiteral("BezierManipulator"), &AbstractPointerManipulator::staticClass(),
                                    &Shape::allocate<BezierManipulator>);
    return c;
}

// True only when there is a single child and that child reports isBezier; anything else falls back
// to the plain connector behaviour in every override below.
bool BezierManipulator::hasSingleBezier() const { return hasSingle() && children().front()->isBezier(); }

Bezier* BezierManipulator::singleBezier() const
{
    // The dynamic_cast also yields null if the front child is not in fact a Bezier, so callers
    // only ever test for null.
    return hasSingleBezier() ? dynamic_cast<Bezier*>(children().front().get()) : nullptr;
}

// Removal needs more than two model points, so this path never takes a curve below two: with 3
// points it is allowed and leaves 2, with 2 points it is refused.
bool BezierManipulator::allowsRemovePoint() const
{
    const Bezier* b = singleBezier();
    return b && b->modelPointCount() > 2;
}

void BezierManipulator::insertPoint(const pf::Point& point)
{
    // After the Bezier changes, the frame is refitted to the children and the dirty flag is set so
    // the redraw covers the new extent, not the old frame.
    if (Bezier* b = singleBezier()) {
        b->insertPoint(point);
        setFrameToChildren();
        setDirtyRectFlag();
    }
}

void BezierManipulator::removePoint(const pf::Point& point)
{
    // Removal goes ahead only with a single Bezier that also passes allowsRemovePoint.
    if (Bezier* b = singleBezier(); b && allowsRemovePoint()) {
        b->removePoint(point);
        setFrameToChildren();
        setDirtyRectFlag();
    }
}

bool BezierManipulator::isDraggingControlPoint() const
{
    const Bezier* b = singleBezier();
    // Control handles are numbered after every point handle, so any active handle at or past the
    // first control index is a control; frame handles lie below the point handles.
    return b && activeHandle() >= b->firstControlPointHandleIndex();
}

pf::Point BezierManipulator::constrainedToNearestLine(const pf::Point& point, const pf::Point& reference, int* lockType)
{
    const double dx = point.x - reference.x, dy = point.y - reference.y;
    // atan2 gives −180 to 180 degrees; adding 180 shifts the direction into 0 to 360 before it is
    // mapped to a sector.
    const double degrees = std::atan2(dy, dx) * 180.0 / std::numbers::pi + 180.0;
    const QVRectCorner corner = QVRectCornerForAngle(degrees);
    // A corner outside the table's nine entries gives lock 0, and the point comes back unchanged.
    const int lock = corner >= 0 && corner < 9 ? lockTypeForSector[std::size_t(corner)] : 0;
    // The out-parameter is optional; pass null when only the constrained point is wanted.
    if (lockType)
        *lockType = lock;
    switch (lock) {
    // Horizontal: x follows the pointer, y is pinned to the reference.
    case 1: return pf::Point(point.x, reference.y);
    case 2: return pf::Point(reference.x, point.y);
    case 3: {
        // The larger component sets both (y on a tie).
        const double d = std::fabs(dx) > std::fabs(dy) ? dx : dy;
        // Example with reference (10,10) and point (13,4): dx = 3, dy = −6, so d = −6 and the
        // result is (4,4).
        return pf::Point(reference.x + d, reference.y + d);
    }
    case 4:
        // Example with reference (10,10) and point (13,4): |3| is not greater than |−6|, so the
        // result is (10+6, 10−6) = (16,4), on the line where dx = −dy.
        return std::fabs(dx) > std::fabs(dy) ? pf::Point(reference.x + dx, reference.y - dx)
                                             : pf::Point(reference.x - dy, reference.y + dy);
    default: return point;
    }
}

// ---- handles ----

pf::Rect BezierManipulator::sideHandleUnlessFlat(pf::Rect rect) const
{
    // For a frame of zero width or height, the default rect is returned in place of the given
    // handle rect; otherwise the rect passes through unchanged.
    const pf::Rect f = frame();
    return f.width() == 0 || f.height() == 0 ? pf::Rect() : rect;
}

// The four middle-handle overrides all route the base rect through the same flatness check.
pf::Rect BezierManipulator::topMidHandle() const { return sideHandleUnlessFlat(AbstractPointerManipulator::topMidHandle()); }
pf::Rect BezierManipulator::midLefHandle() const { return sideHandleUnlessFlat(AbstractPointerManipulator::midLefHandle()); }
pf::Rect BezierManipulator::midRitHandle() const { return sideHandleUnlessFlat(AbstractPointerManipulator::midRitHandle()); }
pf::Rect BezierManipulator::botMidHandle() const { return sideHandleUnlessFlat(AbstractPointerManipulator::botMidHandle()); }

std::vector<pf::Rect> BezierManipulator::handleRects(bool ignoreControlPoints) const
{
    std::vector<pf::Rect> rects;
    // isEmpty is checked before children().front() is touched; a child that is not a Bezier also
    // gives an empty list.
    const auto* b = isEmpty() ? nullptr : dynamic_cast<const Bezier*>(children().front().get());
    if (!b || b->modelPointCount() == 0)
        return rects;
    const int n = b->modelPointCount();
    const auto& points = b->modelPoints();
    // 3n covers each point plus its two control squares, for example 3 points give 9 entries: 0–2
    // the points, then 3–4, 5–6 and 7–8 the pairs.
    rects.reserve(std::size_t(ignoreControlPoints ? n : 3 * n));
    for (const pf::Point& p : points)
        rects.push_back(QVSquareAroundPoint(p, handleSide));
    // If the pair count differs from the point count, only the point squares are returned, so no
    // control can be hit.
    if (ignoreControlPoints || b->modelControlPoints().size() != points.size())
        return rects;
    const auto& pairs = b->modelControlPoints();
    for (int i = 0; i < n; ++i) {
        const int previous = b->previousModelIndex(i);
        const pf::Point c1 = pairs[std::size_t(i)][0], c2 = pairs[std::size_t(i)][1];
        // The segment into a subpath's first point exists only when it is closed: an open one has no
        // controls there to grab (they would lie over its end and take its clicks).
        const bool segment = b->hasSegmentEndingAt(i);
        // A control is hidden when there is no segment into point i, when the point it leaves is
        // invisible, or when it sits exactly on that point.
        const bool hide1 = !segment || b->isInvisibleAtModelIndex(previous) || c1 == points[std::size_t(previous)];
        const bool hide2 = !segment || b->isInvisibleAtModelIndex(i) || c2 == points[std::size_t(i)];
        // Hidden controls push a zero rect instead of being skipped, so entry k keeps mapping to
        // handle 9 + k.
        rects.push_back(hide1 ? pf::Rect() : QVSquareAroundPoint(c1, handleSide));
        rects.push_back(hide2 ? pf::Rect() : QVSquareAroundPoint(c2, handleSide));
    }
    return rects;
}

std::int64_t BezierManipulator::handleForPoint(const pf::Point& point, bool ignoreControlPoints) const
{
    if (hasSingleBezier()) {
        // The same size on screen at every zoom.
        const double side = handleSide / currentScale();
        const std::vector<pf::Rect> rects = handleRects(ignoreControlPoints);
        // The loop counts down from size−1 to 0 without unsigned wraparound. Scanning backwards
        // lets later entries (controls, then later points) win where squares overlap.
        for (std::size_t k = rects.size(); k-- > 0;)
            if (!QVRectIsZero(rects[k]) && QVSquareAroundPoint(QVRectGetMidMidPoint(rects[k]), side).contains(point))
                return Bezier::firstModelPointHandleIndex() + std::int64_t(k);
    }
    // With no Bezier handle under the point, or no single Bezier at all, the base hit test answers
    // with the frame handles.
    return AbstractPointerManipulator::handleForPoint(point);
}

void BezierManipulator::drawSelectionHandlesInContext(pf::GraphicsContext& context, const HandleOverlay& overlay) const
{
    const Bezier* b = singleBezier();
    if (!b)
        return AbstractPointerManipulator::drawSelectionHandlesInContext(context, overlay);
    // Nothing is drawn into contexts that are not the screen, or while the page is drawing a
    // thumbnail.
    if (const Composition* p = page(); !context.drawsToScreen() || (p && p->isDrawingThumbnail()))
        return;
    // The saved state restores line width and colours when the function returns, on every path
    // below.
    pf::SavedGState saved(context);
    context.setLineWidth(1.0);
    context.setStrokeColor(outlineColor());
    const auto view = [&](const pf::Point& p) { return overlay.pageToView.apply(p); };
    if (!b->isGenerating()) {
        // standardized makes min and max real corners even for a negative size; both corners are
        // mapped to view space and the rectangle is rebuilt from their difference.
        const pf::Rect f = frame().standardized();
        const pf::Point a = view(pf::Point(f.minX(), f.minY())), z = view(pf::Point(f.maxX(), f.maxY()));
        context.strokeRect(pf::Rect(a, pf::Size(z.x - a.x, z.y - a.y)));
        AbstractPointerManipulator::drawSelectionHandlesInContext(context, overlay);
        // The base handles may leave another stroke colour set, so the outline colour is set again
        // before the outline.
        context.setStrokeColor(outlineColor());
    }
    // The model is stored turned: its points are drawn where they are.
    context.strokePath(b->path().transformed(overlay.pageToView));

    const int n = b->modelPointCount();
    const auto& points = b->modelPoints();
    const auto& pairs = b->modelControlPoints();
    // No control lines or handles are drawn without points, or when the pairs do not match the
    // points one for one.
    if (n == 0 || pairs.size() != points.size())
        return;
    const std::int64_t active = activeHandle();
    // The active handle is drawn marked; it passes on && dragResizing as the first flag and on as
    // the second.
    const auto handle = [&](const pf::Point& at, double side, std::int64_t number) {
        const bool on = active == number;
        drawAdjustmentHandleAtViewPoint(context, view(at), side, on && dragResizing(), on);
    };
    // Every control line in one stroke, under the handles.
    pf::Path lines;
    // Each call adds its own moveTo/lineTo subpath, so all the control lines share one stroke.
    const auto line = [&](const pf::Point& from, const pf::Point& to) {
        lines.moveTo(view(from));
        lines.lineTo(view(to));
    };
    const bool editingText = b->isEditingText();
    const bool lastShown = !b->isInvisibleAtModelIndex(n - 1);
    // The phantom control line is drawn while the pen generates with the last point shown, or when
    // the last subpath is closed and either its last point or its first point is visible.
    const bool closing = (lastShown && b->isGenerating())
                         || (b->isSubpathClosedAt(n - 1) && (lastShown || !b->isInvisibleAtModelIndex(b->subpathStartOf(n - 1))));
    if (!editingText) {
        for (int i = 0; i < n; ++i) {
            if (!b->hasSegmentEndingAt(i))
                continue;
            const int previous = b->previousModelIndex(i);
            // A subpath's closing segment leaves its last point: the last subpath's is drawn as the
            // closing one below.
            if (i > b->subpathStartOf(i) && !b->isInvisibleAtModelIndex(previous))
                line(points[std::size_t(previous)], pairs[std::size_t(i)][0]);
            else if (i == b->subpathStartOf(i) && b->subpathEndOf(i) < n && !b->isInvisibleAtModelIndex(previous))
                line(points[std::size_t(previous)], pairs[std::size_t(i)][0]);
            // The second control of point i leaves point i itself, so it needs only that point to
            // be visible.
            if (!b->isInvisibleAtModelIndex(i))
                line(points[std::size_t(i)], pairs[std::size_t(i)][1]);
        }
    }
    if (closing)
        line(points.back(), b->phantomControlPoint());
    if (b->isGenerating())
        line(points.front(), b->initialPeerControlPoint());
    // The control colour is set and the path stroked only when there is at least one line.
    if (!lines.isEmpty()) {
        context.setStrokeColor(controlLineColor());
        context.strokePath(lines);
    }
    // Points are drawn one step behind, so point i−1 goes down after segment i's first control,
    // which leaves it.
    for (int i = 0; i < n; ++i) {
        if (!editingText && b->hasSegmentEndingAt(i)) {
            const int previous = b->previousModelIndex(i);
            // The closing segment of the last subpath has its first control drawn as the phantom
            // handle below instead.
            const bool closingOfLast = i == b->subpathStartOf(i) && b->subpathEndOf(i) == n;
            if (!closingOfLast && !b->isInvisibleAtModelIndex(previous))
                handle(pairs[std::size_t(i)][0], controlViewSide, b->firstControlPointHandleIndexForModelIndex(i));
            if (!b->isInvisibleAtModelIndex(i))
                handle(pairs[std::size_t(i)][1], controlViewSide, b->secondControlPointHandleIndexForModelIndex(i));
        }
        // A point is drawn over the control lines that leave it.
        if (i > 0)
            handle(points[std::size_t(i - 1)], pointViewSide, Bezier::handleIndexForModelIndex(i - 1));
    }
    // The phantom carries that control's handle number, so it is marked when that handle is
    // active.
    if (closing)
        handle(b->phantomControlPoint(), controlViewSide,
               b->firstControlPointHandleIndexForModelIndex(b->subpathStartOf(n - 1)));
    // The pen's pending peer control has no handle number, so it is never marked as active.
    if (b->isGenerating())
        drawAdjustmentHandleAtViewPoint(context, view(b->initialPeerControlPoint()), controlViewSide, false, false);
    // The loop draws points only up to n−2, so the last point is drawn here, over everything else.
    handle(points.back(), pointViewSide, Bezier::handleIndexForModelIndex(n - 1));
}

pf::Rect BezierManipulator::calcDirtyRect() const
{
    const Bezier* b = singleBezier();
    if (!b)
        return AbstractPointerManipulator::calcDirtyRect();
    pf::Rect r = QVCombineRects(AbstractPointerManipulator::calcDirtyRect(), b->dirtyRect());
    // Each handle square grows by the margin on both sides and is scaled to page points: at zoom 1
    // that is 10 + 6 = 16, at zoom 2 it is 8.
    const double side = (handleSide + 2 * handleMargin) / currentScale();
    const auto add = [&](const pf::Point& p) { r = QVCombineRects(r, QVSquareAroundPoint(p, side)); };
    for (const pf::Point& p : b->modelPoints())
        add(p);
    for (const auto& pair : b->modelControlPoints())
        for (const pf::Point& p : pair)
            add(p);
    // The phantom and pen controls are read only when there is at least one point.
    if (b->modelPointCount() > 0) {
        add(b->phantomControlPoint());
        add(b->initialPeerControlPoint());
    }
    return r;
}

// ---- double-click ----

bool BezierManipulator::doubleClickedAtPoint(const pf::Point& point)
{
    Bezier* b = singleBezier();
    if (!b)
        return AbstractPointerManipulator::doubleClickedAtPoint(point);
    // On a locked curve the double-click is reported as handled, and nothing changes.
    if (b->isLocked())
        return true;
    const pf::AttributedString* text = b->attributedText();
    // A double-click inside the bounding rect of non-empty text goes to the base class for
    // in-place text editing.
    if (text && text->length() > 0 && b->textBoundingRect().contains(point))
        return AbstractPointerManipulator::doubleClickedAtPoint(point);
    // Control points are ignored here, so a control lying over a point cannot hide that point from
    // removal.
    const std::int64_t h = handleForPoint(point, true);
    bool consumed = false;
    // -1 means no handle was hit, so a point is tried on the outline.
    if (h == -1) {
        // The new point and the drag that follows are one undo step.
        openInsertGroup();
        const int before = b->modelPointCount();
        b->insertPoint(point);
        // An unchanged point count means insertPoint found no place on the outline, so the undo
        // group is closed at once. Otherwise the flag is set, and the next beginDrag turns it into
        // doubleClickDrag_.
        if (b->modelPointCount() == before)
            closeInsertGroup(); // off the outline: nothing went in
        else
            doubleClick_ = true;
    } else if (h >= Bezier::firstModelPointHandleIndex() && h <= b->lastModelPointHandleIndex() && allowsRemovePoint()) {
        // Only a point under the click goes; a frame handle there is no point to take out.
        b->removePointAtIndex(Bezier::modelIndexForHandleIndex(int(h)));
        // Only a removal reports the click as consumed; an insert, or a click on a frame handle,
        // returns false.
        consumed = true;
    }
    // The frame is refitted on every path past the lock and text checks, even when nothing
    // changed.
    setFrameToChildren();
    setDirtyRectFlag();
    return consumed;
}

// ---- drags ----

std::int64_t BezierManipulator::cornerForHandle(std::int64_t handle) const
{
    const Bezier* b = singleBezier();
    if (!b)
        return AbstractPointerManipulator::cornerForHandle(handle);
    // Ends are the first and last points; the frame's handles are no ends here.
    if (handle == Bezier::firstModelPointHandleIndex())
        return b->cornerA();
    if (handle == b->lastModelPointHandleIndex())
        return b->cornerB();
    // Every other handle, frames and controls alike, gives -1; the resize drag uses -1 to skip
    // snapping to shapes.
    return -1;
}

bool BezierManipulator::dragChangedPointer(AbstractPointer& pointer) const
{
    const auto* b = dynamic_cast<const Bezier*>(&pointer);
    if (!b || !dragResizing() || activeHandle() < Bezier::firstModelPointHandleIndex())
        return AbstractPointerManipulator::dragChangedPointer(pointer);
    // For point and control drags, change is measured against the snapshots taken when the drag
    // began.
    return b->modelPoints() != dragStartPoints_ || b->modelControlPoints() != dragStartPairs_;
}

void BezierManipulator::beginDragResizeAtPointWithHandle(const pf::Point& point, std::int64_t handle)
{
    // A locked selection starts no drag at all.
    if (isLocked())
        return;
    Bezier* b = singleBezier();
    if (!b)
        return AbstractPointerManipulator::beginDragResizeAtPointWithHandle(point, handle);
    // Handles below the first point handle are frame handles.
    if (handle < Bezier::firstModelPointHandleIndex()) {
        // The frame: the whole curve is resized.
        setActiveHandle(handle);
        return AbstractPointerManipulator::beginDragResizeAtPointWithHandle(point, handle);
    }
    // Numbers past the last control start no drag.
    if (handle > b->lastControlPointHandleIndex())
        return;
    const int h = int(handle);
    // Clearing the lock type keeps an axis chosen in an earlier Shift drag from carrying over.
    setLockType(0);
    setDragResizing(true);
    setDragResizingHandle(0);
    setActiveHandle(handle);
    dragStart().frame = frame();
    loosenEndForHandle(handle);
    // Past the last point handle the handle is a control, so the start position is read from the
    // control points.
    const pf::Point at = h > b->lastModelPointHandleIndex() ? b->controlPointForHandleIndex(h) : b->modelPointForHandleIndex(h);
    setDragStartPoint(at);
    // The offset from the handle to the click keeps the handle from jumping to the cursor: a click
    // at (12,7) on a point at (10,10) stores (2,−3), which each drag step subtracts.
    setDragResizingOffset(pf::Size(point.x - at.x, point.y - at.y));
    // These snapshots are what dragChangedPointer compares against.
    dragStartPoints_ = b->modelPoints();
    dragStartPairs_ = b->modelControlPoints();
    // The Bezier's drag begins before this selection's own beginDrag.
    b->beginDrag();
    beginDrag();
}

void BezierManipulator::beginDrag()
{
    if (Bezier* b = singleBezier()) {
        // A pending double-click insert becomes a double-click drag, so the drag joins the
        // insert's undo group.
        if (doubleClick_) {
            doubleClick_ = false;
            doubleClickDrag_ = true;
        }
        toggledIndependence_ = false;
        // A handle drag moves points; a move carries every point with the frame.
        b->setFrameTranslationEnabled(!dragResizing());
    }
    AbstractPointerManipulator::beginDrag();
}

// Clearing the flag lets a new Command press toggle independence again within the same drag.
void BezierManipulator::flagsChanged(const pf::Event& event)
{
    (void)event;
    // Each modifier state may act once.
    toggledIndependence_ = false;
}

pf::Point BezierManipulator::gatherPoint() const
{
    const Bezier* b = dragResizing() ? singleBezier() : nullptr;
    const std::int64_t a = activeHandle();
    // During a point or control drag the gathered point is the active handle's position; otherwise
    // the base decides.
    if (!b || a < Bezier::firstModelPointHandleIndex() || a > b->lastControlPointHandleIndex())
        return AbstractPointerManipulator::gatherPoint();
    return b->pointForHandleIndex(int(a));
}

void BezierManipulator::mouseDragResizeEventAtPoint(const pf::Event& event, const pf::Point& point)
{
    if (!dragResizing() || isLocked())
        return;
    Bezier* b = singleBezier();
    const std::int64_t active = activeHandle();
    if (!b || active < Bezier::firstModelPointHandleIndex())
        return AbstractPointerManipulator::mouseDragResizeEventAtPoint(event, point);
    if (active > b->lastControlPointHandleIndex())
        return;
    // Only an end looks for shapes, to attach to; other handles snap to the grid, guides and page alone.
    if (cornerForHandle(active) != -1)
        snapToShapesNear();
    else
        clearSnapShapes();
    const bool grid = isGridEnabled();
    setShiftConstrain(event.isShiftKeyPressed());
    setOptionCenter(event.isOptionKeyPressed());
    setCommandPressed(event.isCommandKeyPressed());
    // With neither Shift nor Option held the lock clears, so the next Shift press picks its axis
    // anew.
    if (!isShiftConstrain() && !isOptionCenter())
        setLockType(0);

    // The click offset comes off first, then grid alignment, then snapping to a zero-size rect
    // whose origin is kept.
    pf::Point p(point.x - dragResizingOffset().width, point.y - dragResizingOffset().height);
    if (grid)
        p = page()->gridAlignedPointForPoint(p);
    const pf::Point s = snapRectForRect(pf::Rect(p, pf::Size()), true, false, &event).origin;
    pf::Point q = s;
    if (isShiftConstrain()) {
        if (!isDraggingControlPoint()) {
            // A point keeps to the horizontal or vertical line through where it started, chosen on the
            // first step and applied at once.
            const pf::Point o = dragStartPoint();
            if (lockType() == 0)
                setLockType(std::lround(std::fabs(s.x - o.x)) < std::lround(std::fabs(s.y - o.y)) ? 2 : 1);
            if (lockType() == 1) {
                addHorizontalTempGuideAtY(o.y);
                q = pf::Point(s.x, o.y);
            } else {
                addVerticalTempGuideAtX(o.x);
                q = pf::Point(o.x, s.y);
            }
        } else {
            // A control keeps to the nearest line through its point, chosen afresh at every step.
            const pf::Point o = b->modelPointAtIndex(b->userIndexForHandleIndex(int(active)));
            int lock = 0;
            q = constrainedToNearestLine(s, o, &lock);
            setLockType(std::uint64_t(lock));
        }
    } else if (isCommandPressed() && !toggledIndependence_) {
        // The flag stays false when setIndependentAtHandleIndex returns false, so the next step
        // tries again. Once true, it blocks repeats until flagsChanged or a new drag.
        const bool control = active > b->lastModelPointHandleIndex();
        toggledIndependence_ = b->setIndependentAtHandleIndex(control, int(active));
        if (!control) {
            // Out of the point comes its outgoing control, and the drag pulls that from now on.
            const int m = Bezier::modelIndexForHandleIndex(int(active));
            const int end = b->subpathEndOf(m);
            // The point is made visible so the pulled-out control shows.
            b->setInvisibleAtModelIndex(false, m);
            // Not the last point of its subpath: the next point's first control. The last point of
            // a closed subpath: the first control of the wrapped next point. The last point of an
            // open subpath: its own second control.
            setActiveHandle(m < end - 1 ? b->firstControlPointHandleIndexForModelIndex(m + 1)
                            : b->isSubpathClosedAt(m) ? b->firstControlPointHandleIndexForModelIndex(b->nextModelIndex(m))
                                                       : b->secondControlPointHandleIndexForModelIndex(m));
        }
    }
    // The handle is read back because a Command pull may have switched it to the new control.
    b->setPointAtHandleIndex(q, int(activeHandle()));
    setFrameToChildren();
    setDirtyRectFlag();
    // Temporary guides are cleaned up only when Shift, Option or the grid could have added them.
    if (isShiftConstrain() || isOptionCenter() || grid)
        if (ManipulatorCanvas* c = canvas())
            c->cleanUpTempGuidesWithManipulatorRect(pf::Rect(q, pf::Size()));
    setNeedsDisplay();
}

void BezierManipulator::mouseDragMoveEventAtPoint(const pf::Event& event, const pf::Point& point)
{
    AbstractPointerManipulator::mouseDragMoveEventAtPoint(event, point);
    // The base move may leave the frame off the points, so it is refitted to the curve.
    if (hasSingleBezier())
        setFrameToChildren();
}

void BezierManipulator::endDrag(const pf::Event& event)
{
    Bezier* b = singleBezier();
    const std::int64_t h = activeHandle();
    // A Command-click is a handle drag on a point or control that never moved. It is judged before
    // the base endDrag and acted on after it.
    const bool commandClick = b && dragResizing() && !dragDidChange() && isCommandPressed()
                              && h >= Bezier::firstModelPointHandleIndex() && h <= b->lastControlPointHandleIndex();
    // Undo recording is back on from here: the corner's flags are part of the drag's step.
    AbstractPointerManipulator::endDrag(event);
    if (commandClick)
        collapseHandles(*b, h);
    // All gesture state is cleared, so the next click starts fresh.
    doubleClick_ = false;
    doubleClickDrag_ = false;
    toggledIndependence_ = false;
}

void BezierManipulator::collapseHandles(Bezier& b, std::int64_t handle)
{
    const int h = int(handle);
    // The flags are snapshotted before any change, for the undo step at the end.
    const Bezier::Flags independent = b.modelControlPointsIndependent(), invisible = b.modelControlPointsInvisible();
    if (h <= b.lastModelPointHandleIndex()) {
        // A corner at the point: both its controls onto it, apart from each other.
        const int m = Bezier::modelIndexForHandleIndex(h);
        const pf::Point at = b.modelPointAtIndex(m);
        b.setIndependentAtHandleIndex(true, h);
        b.setInvisibleAtModelIndex(true, m);
        b.setPointAtHandleIndex(at, b.secondControlPointHandleIndexForModelIndex(m));
        // The next segment's first control exists only in a closed subpath or before its last
        // point: for the last point of an open subpath it is skipped.
        if (b.isSubpathClosedAt(m) || m != b.subpathEndOf(m) - 1)
            b.setPointAtHandleIndex(at, b.firstControlPointHandleIndexForModelIndex(b.nextModelIndex(m)));
    } else {
        // Only this control onto its point; the point shows no handles once none stands off it.
        const int u = b.userIndexForHandleIndex(h);
        const pf::Point at = b.modelPointAtIndex(u);
        b.setIndependentAtHandleIndex(true, h);
        b.setPointAtHandleIndex(at, h);
        // At an end of an open subpath the point is always hidden; elsewhere it is hidden only
        // when both controls lie on it.
        const bool end = !b.isSubpathClosedAt(u) && (u == b.subpathStartOf(u) || u == b.subpathEndOf(u) - 1);
        const bool bothOn = b.secondControlPointAtModelIndex(u) == at && b.firstControlPointAtModelIndex(b.nextModelIndex(u)) == at;
        b.setInvisibleAtModelIndex(end || bothOn, u);
    }
    // The flags as one undoable change with the drag (the points are recorded by the drag's end).
    const Bezier::Flags nowIndependent = b.modelControlPointsIndependent(), nowInvisible = b.modelControlPointsInvisible();
    Composition* p = page();
    // disableUndo's result is handed back to reenableUndoIf.
    const bool quiet = p && p->disableUndo();
    b.setModelControlPointsIndependent(independent);
    b.setModelControlPointsInvisible(invisible);
    if (p)
        p->reenableUndoIf(quiet);
    b.setModelControlPointsIndependent(nowIndependent);
    b.setModelControlPointsInvisible(nowInvisible);
    setFrameToChildren();
    setDirtyRectFlag();
}

// Adds the class record from staticClass to the given registry.
void registerBezierManipulatorClass(pf::ClassRegistry& registry) { registry.add(BezierManipulator::staticClass()); }
