// The page's grid, units, zoom, rulers and scrolling, its size and the resize drag, drawing, notices and
// the services it forwards to its owner.
#include "model/Composition.h"

#include "model/Connection.h"
#include "model/Guide.h"
#include "model/HeldDisplayNotices.h"
#include "model/ShapeIndex.h"
#include "model/UserDefaults.h"
#include "model/ViewBounds.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Whole number nearest to v, halves away from zero.
double nearest(double v) { return std::round(v); }

// The alignment step: never under 1 (a smaller one would leave the page-centre offset without a whole step).
double effectiveTolerance(double t) { return t >= 1.0 ? t : 1.0; }

} // namespace

// ---- grid and units ----

void Composition::setGridEnabled(bool enabled)
{
    // An unchanged value returns before anything is recorded, so re-setting the same state adds no
    // undo step, notice or redraw.
    if (enabled == gridEnabled_)
        return;
    pf::ChangeNotice notice(*this, QStringLiteral("gridEnabled"));
    // Undo calls this same setter with the old value, and that call registers the reverse step,
    // which is how redo arises.
    registerUndoAction([old = gridEnabled_](Composition& page) { page.setGridEnabled(old); },
                       pf::localized(QStringLiteral("Grid Enabled")));
    gridEnabled_ = enabled;
    postNotificationName(QString::fromLatin1(GridEnabledDidChangeNotification));
    // The choice is also stored as the user default, alongside the page's own field.
    UserDefaults::instance().setGridEnabled(enabled);
    // The grid covers the whole page, so the whole frame is redrawn; palettes are not asked to
    // update.
    setNeedsDisplayInRectUpdatePalettes(frame(), false);
}

// Only Points and Steps use the stored tolerance. Inches give an eighth, and Centimeters half, of
// the points one unit takes at the page's resolution. Without metrics the page counts as Points at
// 72. Any other unit type gives 0, which the align methods raise to 1.
double Composition::gridTolerance() const
{
    const unsigned unit = metrics_ ? metrics_->unitType() : Metrics::Points;
    const double resolution = metrics_ ? metrics_->resolution() : 72.0;
    switch (unit) {
    case Metrics::Points:
    case Metrics::Steps: return gridTolerance_;
    case Metrics::Inches: return Metrics::pointsPerUnitTypeAtResolution(Metrics::Inches, resolution) * 0.125;
    case Metrics::Centimeters: return Metrics::pointsPerUnitTypeAtResolution(Metrics::Centimeters, resolution) * 0.5;
    default: return 0.0;
    }
}

void Composition::setGridTolerance(double tolerance)
{
    // NaN and infinities are ignored, as is an unchanged value; no other range is enforced here.
    if (!std::isfinite(tolerance) || tolerance == gridTolerance_)
        return;
    pf::ChangeNotice notice(*this, QStringLiteral("gridTolerance"));
    registerUndoAction([old = gridTolerance_](Composition& page) { page.setGridTolerance(old); },
                       pf::localized(QStringLiteral("Grid Snap Tolerance")));
    gridTolerance_ = tolerance;
    postNotificationName(QString::fromLatin1(GridToleranceDidChangeNotification));
    UserDefaults::instance().setGridTolerance(tolerance);
    setNeedsDisplayInRectUpdatePalettes(frame(), false);
}

// Snaps to a grid of step t. In points, or without metrics, the grid is shifted so a line passes
// through the page centre. Example: frame x 0, width 101 gives centre 50.5, which rounds to 51;
// with t 10 the offset is 51 % 10 = 1, so x 37 becomes nearest(3.6) = 4, then 4·10+1 = 41. Other
// units use a grid from the origin.
pf::Point Composition::alignedPointForPointTolerance(const pf::Point& point, double tolerance) const
{
    const double t = effectiveTolerance(tolerance);
    double ox = 0;
    double oy = 0;
    if (!metrics_ || metrics_->unitType() == Metrics::Points) {
        // t is at least 1 here, so the rounded step is never 0 and the modulo below cannot divide
        // by zero.
        const long step = std::lround(std::fabs(t));
        const pf::Rect f = frame();
        ox = static_cast<double>(std::llround(f.x() + f.width() * 0.5) % step);
        oy = static_cast<double>(std::llround(f.y() + f.height() * 0.5) % step);
    }
    return pf::Point(nearest((point.x - ox) / t) * t + ox, nearest((point.y - oy) / t) * t + oy);
}

// Snaps width and height to whole multiples of the step, with no centre offset: width 23 at t 10
// becomes 20, and 25 becomes 30.
pf::Size Composition::alignedSizeForSizeTolerance(const pf::Size& size, double tolerance) const
{
    const double t = effectiveTolerance(tolerance);
    return pf::Size(nearest(size.width / t) * t, nearest(size.height / t) * t);
}

// The origin gets the centre offset and the size does not, so the two are snapped independently.
pf::Rect Composition::alignedRectForRectTolerance(const pf::Rect& rect, double tolerance) const
{
    return pf::Rect(alignedPointForPointTolerance(rect.origin, tolerance), alignedSizeForSizeTolerance(rect.size, tolerance));
}

QString Composition::currentUnitDisplayFormat() const
{
    return Metrics::displayFormatForUnitType(metrics_ ? metrics_->unitType() : Metrics::Points);
}

// Without metrics, points and units are the same, so both conversions pass the value through.
double Composition::currentUnitsForPoints(double points) const
{
    return metrics_ ? Metrics::unitsForPointsOfTypeAtResolution(points, metrics_->unitType(), metrics_->resolution()) : points;
}

double Composition::pointsForCurrentUnits(double units) const
{
    return metrics_ ? Metrics::pointsForUnitsOfTypeAtResolution(units, metrics_->unitType(), metrics_->resolution()) : units;
}

// ---- zoom, rulers, scrolling ----

std::int64_t viewBounds::fittingZoomStep(const pf::Size& page, std::int64_t index)
{
    // Keeps the asked step when the page fits at its scale; otherwise the search below runs. If no
    // step fits, the first entry is returned even though it does not fit. An index outside the
    // scale table is read as scale 1.0.
    const double wanted = Composition::zoomScaleForIndex(index);
    if (fits(page, wanted))
        return index;
    // The steps grow: the last that fits and is no larger than the one asked for.
    std::int64_t fitting = zoomSteps.front();
    for (const std::int64_t step : zoomSteps)
        if (Composition::zoomScaleForIndex(step) <= wanted && fits(page, Composition::zoomScaleForIndex(step)))
            fitting = step;
    return fitting;
}

// Ties keep the entry met first, because only a strictly smaller distance replaces it. With
// entries 10 and 20, a stored 15 stays at whichever of the two comes first. Distances are taken in
// double, so a far-off stored index cannot overflow the subtraction.
std::int64_t Composition::nearestZoomScaleIndex(std::int64_t index)
{
    // A stored index between or beyond the menu's entries reads as the nearest.
    const auto& offered = viewBounds::zoomSteps;
    std::int64_t nearest = offered.front();
    for (const std::int64_t entry : offered)
        if (std::abs(double(entry) - double(index)) < std::abs(double(nearest) - double(index)))
            nearest = entry;
    return nearest;
}

void Composition::setZoomScaleIndex(std::int64_t index)
{
    // The clamp runs before the comparison, so a request that clamps to the current step does
    // nothing. Zoom is view state: no undo step is registered.
    index = viewBounds::fittingZoomStep(frame().size, index);
    if (index == zoomScaleIndex_)
        return;
    pf::ChangeNotice notice(*this, QStringLiteral("zoomScaleIndex"));
    zoomScaleIndex_ = index;
    postNotificationName(QString::fromLatin1(ZoomScaleDidChangeNotification));
}

double Composition::zoomScale() const
{
    // A positive override, which export sets to 1.0 and then clears with 0, wins over the index.
    // Otherwise the index is clamped again on each read, because the frame may have grown since it
    // was set.
    return overrideZoomScale_ > 0 ? overrideZoomScale_ : zoomScaleForIndex(viewBounds::fittingZoomStep(frame().size, zoomScaleIndex_));
}

// Unlisted indexes read as 1.0, the same as index 0.
double Composition::zoomScaleForIndex(std::int64_t index)
{
    switch (index) {
    case -4: return 0.1;
    case -3: return 0.25;
    case -2: return 0.5;
    case -1: return 0.75;
    case 0: return 1.0;
    case 1: return 1.5;
    case 2: return 2.0;
    case 3: return 3.0;
    case 4: return 4.0;
    case 5: return 5.0;
    case 10: return 10.0;
    case 20: return 20.0;
    case 30: return 30.0;
    case 40: return 40.0;
    case 50: return 50.0;
    default: return 1.0;
    }
}

// Re-expresses a point relative to the chosen ruler origin. A left or top origin keeps that
// coordinate, a middle one subtracts half the size and a right or bottom one the whole size,
// floored. Example: width 200, TopMid and x 130.4 give floor(30.4) = 30, with y unchanged. The
// top-left corner and unknown corners return the point as it is.
pf::Point Composition::rulerOriginAdjustedPoint(const pf::Point& p) const
{
    const double w = frame().width();
    const double h = frame().height();
    const double midX = std::floor(p.x - w * 0.5);
    const double right = std::floor(p.x - w);
    const double midY = std::floor(p.y - h * 0.5);
    const double bottom = std::floor(p.y - h);
    switch (rulerOriginCorner_) {
    case QVRectCornerTopMid: return {midX, p.y};
    case QVRectCornerTopRit: return {right, p.y};
    case QVRectCornerMidLef: return {p.x, midY};
    case QVRectCornerMidMid: return {midX, midY};
    case QVRectCornerMidRit: return {right, midY};
    case QVRectCornerBotLef: return {p.x, bottom};
    case QVRectCornerBotMid: return {midX, bottom};
    case QVRectCornerBotRit: return {right, bottom};
    default: return p;
    }
}

// Takes the union of the page and every child frame, then uses the larger overhang on either side,
// doubled, so the page stays centred. Example: a page 0,0 100×100 with children reaching x −10 and
// x 130 gives mx = max(30, 10) = 30, so the width is 160. When nothing overhangs, the result is
// the page size. This assumes the page origin is 0,0, as setMetrics sets it.
pf::Size Composition::scrollableSize() const
{
    const pf::Rect page = frame();
    pf::Rect u = page;
    for (const auto& child : children())
        u = QVCombineRects(u, child->frame());
    const double mx = std::max(u.maxX() - page.width(), std::fabs(u.x()));
    const double my = std::max(u.maxY() - page.height(), std::fabs(u.y()));
    return pf::Size(page.width() + 2 * mx, page.height() + 2 * my);
}

// ---- page size ----

void Composition::setStoredFrame(const pf::Rect& rect)
{
    // Sets only the base Shape frame, skipping this class's setFrame, which would resize the
    // metrics. Undo is off because the metrics change carries the undo step.
    const bool disabled = disableUndo();
    Shape::setFrame(rect);
    reenableUndoIf(disabled);
}

void Composition::setMetrics(std::shared_ptr<Metrics> metrics)
{
    // The comparison is of pointers, not contents: an equal but distinct Metrics object still
    // counts as a change.
    if (metrics == metrics_)
        return;
    pf::ChangeNotice notice(*this, QStringLiteral("metrics"));
    registerUndoAction([old = metrics_](Composition& page) { page.setMetrics(old); },
                       pf::localized(QStringLiteral("Change Canvas Size")));
    metrics_ = std::move(metrics);
    // The page always starts at 0,0 with the metrics' size, and null metrics give a zero rect; the
    // scroll centre follows the new middle.
    const pf::Rect page = metrics_ ? pf::Rect(0, 0, metrics_->width(), metrics_->height()) : pf::Rect::zero();
    setStoredFrame(page);
    setBounds(page);
    setScrollCenterPoint(pf::Point(page.midX(), page.midY()));
    // A larger page may no longer fit the view at its zoom.
    setZoomScaleIndex(zoomScaleIndex_);
    // Removing the metrics posts no change notification, but the page is still redrawn.
    if (metrics_)
        postNotificationName(QString::fromLatin1(MetricsDidChangeNotification));
    setNeedsDisplayInRectUpdatePalettes(visibleRect(), false);
}

void Composition::beginDrag()
{
    // The start metrics are copied so endDrag can put them back. lastFrame_ holds the size after
    // each step, so each setFrame shifts contents only by that step's change.
    dragStartMetrics_ = metrics_ ? metrics_->copy() : nullptr;
    dragStart().frame = frame();
    lastFrame_ = frame();
}

void Composition::setFrame(const pf::Rect& requested)
{
    // Without metrics there is no page size to change, so resize requests are ignored.
    if (!metrics_)
        return;
    pf::Rect r = requested;
    // A drag past the anchor gives negative sizes, and they are turned into a positive rectangle
    // here. Only the size is used from here on; the requested origin is dropped, since the page
    // stays at 0,0.
    if (r.width() < 0)
        r.origin.x += r.width();
    if (r.height() < 0)
        r.origin.y += r.height();
    r = QVRectStandardize(r);
    const auto resized = metrics_->resizedCopy(r.width(), r.height());
    {
        // The metrics change and the content shift form one undo group, so one undo reverses both.
        // The shift is measured from the previous step: from width 100 to 120 with a right anchor,
        // contents move 20.
        const pf::UndoGrouping group(undoManager());
        setMetrics(resized);
        shiftContentsWithOldSizeNewSizeAnchorCorner(lastFrame_.size, r.size, dragStart().anchorCorner);
    }
    lastFrame_ = r;
    setStoredFrame(pf::Rect(0, 0, metrics_->width(), metrics_->height()));
}

void Composition::endDrag(const pf::Event& event)
{
    (void)event;
    // Returns early without a drag start, so a second endDrag, or one with no beginDrag, does
    // nothing.
    if (!metrics_ || !dragStartMetrics_)
        return;
    // Records one size change from start to reached as a single group. First, with undo off,
    // contents are moved back to the start layout and metrics_ is set to a start copy directly.
    // Then setMetrics(reached) registers an undo to that start copy, and the forward shift is
    // recorded. Because reached is a fresh copy, setMetrics's pointer check does not skip it.
    const auto reached = metrics_->copy();
    const pf::Size start = dragStart().frame.size;
    const pf::Size size(reached->width(), reached->height());
    const pf::UndoGrouping group(undoManager());
    const bool disabled = disableUndo();
    shiftContentsWithOldSizeNewSizeAnchorCorner(size, start, dragStart().anchorCorner);
    reenableUndoIf(disabled);
    metrics_ = dragStartMetrics_->copy();
    setMetrics(reached);
    dragStartMetrics_.reset();
    shiftContentsWithOldSizeNewSizeAnchorCorner(start, size, dragStart().anchorCorner);
    // The shift names its steps after the shapes it moved; the step is the size change.
    if (pf::UndoManager* undo = undoManager())
        undo->setActionName(pf::localized(QStringLiteral("Change Canvas Size")));
}

// Spreads the size change by anchor. A left or top anchor moves nothing on that axis, a middle one
// moves half the change and a right or bottom one the whole change. Example: 100×100 to 140×80 at
// MidMid gives dw 40 and dh −20, so the offset is (20, −10).
void Composition::shiftContentsWithOldSizeNewSizeAnchorCorner(const pf::Size& oldSize, const pf::Size& newSize,
                                                              QVRectCorner anchor)
{
    const double dw = newSize.width - oldSize.width;
    const double dh = newSize.height - oldSize.height;
    pf::Point offset;
    switch (anchor) {
    case QVRectCornerTopMid: offset = {dw * 0.5, 0}; break;
    case QVRectCornerTopRit: offset = {dw, 0}; break;
    case QVRectCornerMidLef: offset = {0, dh * 0.5}; break;
    case QVRectCornerMidMid: offset = {dw * 0.5, dh * 0.5}; break;
    case QVRectCornerMidRit: offset = {dw, dh * 0.5}; break;
    case QVRectCornerBotLef: offset = {0, dh}; break;
    case QVRectCornerBotMid: offset = {dw * 0.5, dh}; break;
    case QVRectCornerBotRit: offset = {dw, dh}; break;
    // Top-left and unknown anchors return before any shift, so guides and connections stay
    // untouched as well.
    default: return;
    }
    shiftContents(offset);
}

void Composition::shiftContents(const pf::Point& offset)
{
    const Children kids = children();
    for (const auto& child : kids) {
        // Manipulator children are not page contents and stay where they are.
        if (child->isManipulator())
            continue;
        // The frame before the move is recorded as the child's drag start.
        child->dragStart().frame = child->frame();
        child->setFrame(child->frame().offsetBy(offset.x, offset.y));
        child->updateConnections();
    }
    // A second pass over the whole tree is needed because a shape's connection may tie it to a
    // shape moved later in the loop, or nested inside a group.
    shiftConnectionsOfParent(*this);
    // User guides move by the same offset, so they keep their place relative to the contents.
    for (const auto& guide : userGuides_)
        guide->moveToP1P2(guide->p1() + offset, guide->p2() + offset);
}

void Composition::shiftConnectionsOfParent(const Parent& parent)
{
    for (const auto& child : parent.children()) {
        if (child->isManipulator())
            continue;
        // Groups are walked into, and only leaf shapes update their connections; the group itself
        // is not asked to.
        if (const auto* inner = dynamic_cast<const Parent*>(child.get()))
            shiftConnectionsOfParent(*inner);
        else
            child->updateConnections();
    }
}

// ---- drawing and notices ----

void Composition::drawInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    // The background is painted only while exporting with a fill colour; on screen, children are
    // drawn over whatever the view supplies.
    if (exporting_ && fillColor()) {
        context.saveGState();
        context.setFillColor(*fillColor());
        context.fillRect(bounds());
        context.restoreGState();
    }
    drawChildrenInContextDirtyRect(context, dirty, 0, children().size());
}

void Composition::drawChildrenInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty, std::size_t from,
                                                 std::size_t to)
{
    // Each shape held while it draws, not a copy of the whole list: a copy touches every shape's count
    // before the first draws, a line apiece that has gone cold again by the time its shape is drawn.
    const Children& kids = children();
    // The end is clamped to the list's size, so an end past it draws up to the last shape, and a
    // start at or past it draws nothing.
    for (std::size_t i = from; i < std::min(to, kids.size()); ++i) {
        const std::shared_ptr<Shape> kid = kids[i];
        kid->drawInContextDirtyRect(context, dirty);
    }
}

ShapeIndex& Composition::shapeIndex()
{
    // The index is built on first use and then updated in place.
    if (!indexing_.index)
        indexing_.index = std::make_shared<ShapeIndex>();
    // Changed areas are passed only when the record covers every change since the last take;
    // otherwise null is passed in their place.
    const bool complete = takeDisplayChanges(indexing_.changes);
    indexing_.index->update(children(), childrenSerial(), frame(), zoomScale(), complete ? &indexing_.changes : nullptr);
    return *indexing_.index;
}

bool Composition::shapeIndexIsCurrent() const
{
    // The index counts as current only if it exists, no display change is pending, and it was
    // built for this children serial and zoom.
    return indexing_.index && !hasDisplayChanges() && indexing_.index->indexes(childrenSerial(), zoomScale());
}

void Composition::setNeedsDisplayInRectUpdatePalettes(const pf::Rect& rect, bool updatePalettes)
{
    // A drag asks a few areas a step: a short list keeps the memory fixed; when full, neighbours are merged
    // in pairs, so an area since a recent count stays about as small as the requests made since.
    constexpr std::size_t keptChanges = 64;
    // Each request gets the next count. When 64 entries are kept, pairs merge into 32, each
    // spanning first..last: entries for 1..64 become 1–2, …, 63–64, and count 65 is appended as
    // entry 32. The merge can run in place because slot i is written only after slots 2i and 2i+1
    // are read, and i never exceeds 2i.
    ++displayChangeCount_;
    if (displayChanges_.size() == keptChanges) {
        for (std::size_t i = 0; i < keptChanges / 2; ++i) {
            const DisplayChange& older = displayChanges_[2 * i];
            const DisplayChange& newer = displayChanges_[2 * i + 1];
            displayChanges_[i] = {older.first, newer.last, older.area.united(newer.area)};
        }
        displayChanges_.resize(keptChanges / 2);
    }
    // An empty area is kept as the null rect, so it adds nothing to a union.
    displayChanges_.push_back({displayChangeCount_, displayChangeCount_, rect.isEmpty() ? pf::Rect::null() : rect});
    // The delegate is told at once unless a HeldDisplayNotices is collecting notices for this
    // page.
    if (delegate_ && !HeldDisplayNotices::hold(*this, rect, updatePalettes))
        delegate_->compositionWasEditedInRectUpdatePalettes(*this, rect, updatePalettes);
}

// Tells the delegate only: no display change is recorded and the count does not move, so the shape
// index and displayChangesSince do not see it.
void Composition::setNeedsDisplayOfMarksInRect(const pf::Rect& rect, bool updatePalettes)
{
    if (delegate_ && !HeldDisplayNotices::hold(*this, rect, updatePalettes))
        delegate_->compositionWasEditedInRectUpdatePalettes(*this, rect, updatePalettes);
}

namespace {

// The notices held on this thread, of one page (a command works on one).
struct HeldNotices {
    // Counts nested holders; only the outermost one delivers.
    int depth = 0;
    const Composition* page = nullptr;
    // ORed over every held notice, so a single request for palettes makes the whole delivery ask
    // for them.
    bool updatePalettes = false;
    // The areas as they came while a view keeps them apart; past that, one area covering them all (a
    // view asked for more draws their bounds anyway).
    std::vector<pf::Rect> areas;
    bool merged = false;
};
// Per thread, so a hold on one thread never captures another thread's notices.
thread_local HeldNotices heldNotices;
constexpr std::size_t keptAreas = 256; // pf::View::maxPendingRects

} // namespace

HeldDisplayNotices::HeldDisplayNotices(Composition& page)
{
    HeldNotices& held = heldNotices;
    // While another page is held, this holder does not join, and its destructor delivers nothing.
    if (held.depth > 0 && held.page != &page)
        return;
    held.page = &page;
    ++held.depth;
    page_ = &page;
}

HeldDisplayNotices::~HeldDisplayNotices()
{
    // Only the holder that brings the depth to 0 delivers.
    if (!page_ || --heldNotices.depth > 0)
        return;
    // Taken first: what the delegate does with them may change the page again, and is told at once.
    const HeldNotices held = std::exchange(heldNotices, {});
    CompositionDelegate* delegate = page_->compositionDelegate();
    // Without a delegate, the held areas are dropped; the state is already cleared.
    if (!delegate)
        return;
    for (const pf::Rect& area : held.areas)
        delegate->compositionWasEditedInRectUpdatePalettes(*page_, area, held.updatePalettes);
}

bool HeldDisplayNotices::hold(const Composition& page, const pf::Rect& rect, bool updatePalettes)
{
    HeldNotices& held = heldNotices;
    // Returning false tells the caller to notify directly.
    if (held.depth == 0 || held.page != &page)
        return false;
    held.updatePalettes = held.updatePalettes || updatePalettes;
    // Up to 256 areas are kept separately. The 257th folds all of them and itself into one
    // bounding area, and each later area is unioned into it.
    if (held.merged) {
        held.areas.front() = QVCombineRects(held.areas.front(), rect);
    } else if (held.areas.size() < keptAreas) {
        held.areas.push_back(rect);
    } else {
        pf::Rect all = rect;
        for (const pf::Rect& area : held.areas)
            all = QVCombineRects(all, area);
        held.areas.assign(1, all);
        held.merged = true;
    }
    return true;
}

void Composition::setNeedsDisplayOfOverlayInRect(const pf::Rect& rect)
{
    if (delegate_)
        delegate_->compositionOverlayNeedsDisplayInRect(*this, rect);
}

void Composition::selectedShapeDidChange()
{
    if (delegate_)
        delegate_->compositionSelectedShapeDidChange(*this);
}

std::optional<pf::Rect> Composition::displayChangesSince(std::uint64_t count) const
{
    // Nothing has changed since count, so the result is an empty area, not nullopt.
    if (count >= displayChangeCount_)
        return pf::Rect::null();
    // nullopt means the record no longer reaches back far enough. Example: for count 10 with the
    // oldest entry starting at 12, change 11 is lost. A start of 11 still works.
    if (displayChanges_.empty() || count + 1 < displayChanges_.front().first)
        return std::nullopt;
    pf::Rect area = pf::Rect::null();
    // Walks from the newest entry while it ends after count. A merged entry that straddles count
    // is included whole, so the area can be larger than the changes since count.
    for (auto it = displayChanges_.rbegin(); it != displayChanges_.rend() && it->last > count; ++it)
        area = area.united(it->area);
    return area;
}

void Composition::postNotificationName(const QString& name) const
{
    // While exporting, notifications are held back, so export's temporary settings reach no
    // observer.
    if (!exporting_)
        pf::NotificationCenter::defaultCenter().post(name, this);
}

// ---- owner services ----

pf::UndoManager* Composition::undoManager() const
{
    return delegate_ ? delegate_->undoManagerForComposition(const_cast<Composition&>(*this)) : nullptr;
}

pf::Rect Composition::visibleRect() const
{
    // Without a delegate, the whole page counts as visible.
    return delegate_ ? delegate_->visibleRectForComposition(const_cast<Composition&>(*this)) : frame();
}

pf::Image Composition::imageForIdentifier(const QString& identifier)
{
    return delegate_ ? delegate_->compositionImageForIdentifier(*this, identifier) : pf::Image();
}

void Composition::incrementRefCountForImageIdentifier(const QString& identifier)
{
    if (delegate_)
        delegate_->compositionIncrementRefCountForImageIdentifier(*this, identifier);
}

void Composition::decrementRefCountForImageIdentifier(const QString& identifier)
{
    if (delegate_)
        delegate_->compositionDecrementRefCountForImageIdentifier(*this, identifier);
}

void Composition::disableSuddenTermination() const
{
    // Holds nest: the delegate hears only the first disable and the matching last enable. The
    // count still moves without a delegate.
    if (terminationHolds_.count++ == 0 && delegate_)
        delegate_->disableSuddenTermination(const_cast<Composition&>(*this));
}

void Composition::enableSuddenTermination() const
{
    // An enable at a count of 0 is ignored, so an extra enable cannot drive the count below zero.
    if (terminationHolds_.count == 0)
        return;
    if (--terminationHolds_.count == 0 && delegate_)
        delegate_->enableSuddenTermination(const_cast<Composition&>(*this));
}

bool Composition::isConnectionFlashOn() const
{
    return delegate_ && delegate_->isCompositionConnectionFlashOn(const_cast<Composition&>(*this));
}

std::int64_t Composition::activeHandle() const
{
    // Without a delegate, the active handle reads as 0.
    return delegate_ ? delegate_->activeHandleIndexForComposition(const_cast<Composition&>(*this)) : 0;
}

void Composition::setTitle(const QString& title)
{
    Shape::setTitle(title);
    if (delegate_)
        delegate_->compositionTitleDidChange(*this);
}
