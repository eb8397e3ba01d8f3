/*
 * Keeps a uniform grid of cells over a page's top-level shapes so paint and hit queries look only
 * at nearby ones. `update` rebuilds everything when the list serial changes, otherwise re-takes
 * the rects of changed shapes and moves them between cells. Shapes too large, too far out or with
 * non-finite rects go to the wide list, which every query includes. `collect` gathers candidates
 * from the wide list and the query's cells, and the two public queries then filter them by painted
 * rect or reach.
 */
#include "canvas/CanvasShapeIndex.h"

#include "geometry/QVRect.h"
#include "model/Shape.h"

#include <algorithm>
#include <cmath>

namespace {

// A shape spanning more cells than this is kept in the wide list instead.
constexpr double maxCellsPerShape = 256;

// A rect with any non-finite coordinate cannot be mapped to cells.
bool isFinite(const pf::Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width)
        && std::isfinite(r.size.height);
}

} // namespace

void CanvasShapeIndex::update(const Children& children, std::uint64_t listSerial, const pf::Rect& bounds,
                              double scale, const std::vector<const Shape*>* changed)
{
    // The first update, or a different list, indexes afresh; the zoom is stored so later updates
    // can compare against it.
    if (!indexed_ || listSerial != listSerial_) {
        indexed_ = true;
        listSerial_ = listSerial;
        rebuild(children, bounds);
        scale_ = scale;
        return;
    }
    // Rects change only with a redisplay request, which renews the stamp, or with the zoom.
    if (changed && scale == scale_) {
        for (const Shape* shape : *changed) {
            const auto found = std::lower_bound(byShape_.begin(), byShape_.end(), std::pair(shape, std::uint32_t(0)));
            if (found != byShape_.end() && found->first == shape)
                refresh(found->second, *children[found->second]);
        }
        return;
    }
    // The zoom changed or no log was given: every entry is re-checked. An unchanged serial means
    // `children` still matches `entries_` index for index.
    scale_ = scale;
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        refresh(i, *children[i]);
}

void CanvasShapeIndex::refresh(std::uint32_t index, const Shape& shape)
{
    Entry& e = entries_[index];
    // With the same stamp and zoom, the rects are taken as unchanged.
    if (shape.displayStamp() == e.displayStamp && shape.currentScale() == e.scale)
        return;
    const pf::Rect painted = e.painted, reach = e.reach;
    take(e, shape);
    // The rects were retaken but are equal, so the cells listing the entry stay as they are.
    if (painted == e.painted && reach == e.reach)
        return;
    remove(index); // by the cells it is listed in, not by its rects
    insert(index);
    ++moves_;
}

void CanvasShapeIndex::take(Entry& e, const Shape& shape)
{
    e.painted = shape.paintedRect();
    e.reach = QVCombineRects(e.painted.standardized(), shape.dirtyRect().standardized());
    e.displayStamp = shape.displayStamp();
    e.scale = shape.currentScale();
}

void CanvasShapeIndex::rebuild(const Children& children, const pf::Rect& bounds)
{
    ++rebuilds_;
    entries_.clear();
    byShape_.clear();
    cells_.clear();
    wide_.clear();
    // About a thousand cells over the page: a page of a thousand shapes then lists a few in each.
    const double area = std::fabs(bounds.width() * bounds.height());
    // Example: a 2000 by 2000 page gives 4,000,000 / 1024 = 3906.25, whose root is 62.5. A zero or
    // non-finite area falls back to 128.
    cellSide_ = std::isfinite(area) && area > 0 ? std::clamp(std::sqrt(area / 1024.0), 16.0, 4096.0) : 128.0;
    entries_.resize(children.size());
    entries_.shrink_to_fit();
    byShape_.reserve(children.size());
    for (std::uint32_t i = 0; i < children.size(); ++i) {
        entries_[i].shape = children[i].get();
        byShape_.emplace_back(children[i].get(), i);
        // A null child keeps an entry with a null shape, which `insert` lists nowhere.
        if (children[i])
            take(entries_[i], *children[i]);
        insert(i);
    }
    // Sorted once after filling, for the binary searches in `update`.
    std::sort(byShape_.begin(), byShape_.end());
    byShape_.shrink_to_fit();
}

void CanvasShapeIndex::insert(std::uint32_t index)
{
    Entry& e = entries_[index];
    const pf::Rect& r = e.reach;
    e.wide = false;
    // A cell range with x1 below x0 means the entry is not listed in any cell; the full scan in
    // `collect` tests this.
    e.x1 = e.x0 - 1;
    if (!e.shape || r.isEmpty() || !isFinite(r)) {
        // Nothing to draw or hit: listed nowhere, never answered.
        if (e.shape && !isFinite(r)) {
            e.wide = true;
            wide_.push_back(index);
        }
        return;
    }
    const double x0 = std::floor(r.minX() / cellSide_), x1 = std::floor(r.maxX() / cellSide_);
    const double y0 = std::floor(r.minY() / cellSide_), y1 = std::floor(r.maxY() / cellSide_);
    // Example with 100-unit cells: a reach spanning 0 to 1599 covers 16 by 16 = 256 cells and is
    // gridded; one spanning 0 to 1600 covers 17 by 17 = 289 and goes wide. The 1e9 bound keeps the
    // int conversions in range.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > maxCellsPerShape || std::fabs(x0) > 1e9 || std::fabs(x1) > 1e9
        || std::fabs(y0) > 1e9 || std::fabs(y1) > 1e9) {
        e.wide = true;
        wide_.push_back(index);
        return;
    }
    e.x0 = int(x0), e.x1 = int(x1), e.y0 = int(y0), e.y1 = int(y1);
    for (int y = e.y0; y <= e.y1; ++y)
        for (int x = e.x0; x <= e.x1; ++x)
            cells_[key(x, y)].push_back(index);
}

void CanvasShapeIndex::remove(std::uint32_t index)
{
    Entry& e = entries_[index];
    if (e.wide) {
        wide_.erase(std::remove(wide_.begin(), wide_.end(), index), wide_.end());
        e.wide = false;
        return;
    }
    // Emptied cells are erased, so `cells_` holds only occupied cells.
    for (int y = e.y0; y <= e.y1; ++y)
        for (int x = e.x0; x <= e.x1; ++x) {
            const auto found = cells_.find(key(x, y));
            if (found == cells_.end())
                continue;
            auto& list = found->second;
            list.erase(std::remove(list.begin(), list.end(), index), list.end());
            if (list.empty())
                cells_.erase(found);
        }
    e.x1 = e.x0 - 1;
}

void CanvasShapeIndex::collect(const pf::Rect& area, std::vector<std::uint32_t>& out) const
{
    out.clear();
    const pf::Rect r = area.standardized();
    const double x0 = std::floor(r.minX() / cellSide_), x1 = std::floor(r.maxX() / cellSide_);
    const double y0 = std::floor(r.minY() / cellSide_), y1 = std::floor(r.maxY() / cellSide_);
    // A rect over many cells (a whole view's paint) meets most shapes: reading the entries in order is
    // shorter than looking up its cells and sorting what they list.
    if (!isFinite(r) || (x1 - x0 + 1) * (y1 - y0 + 1) * 8 > double(entries_.size())) {
        for (std::uint32_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].wide || entries_[i].x1 >= entries_[i].x0)
                out.push_back(i);
        return;
    }
    // When the counter wraps to 0, every entry's mark is cleared so an old mark cannot match.
    if (++stamp_ == 0) {
        for (const Entry& e : entries_)
            e.stamp = 0;
        stamp_ = 1;
    }
    // The per-entry mark drops duplicates from shapes listed in several cells.
    const auto take = [this, &out](std::uint32_t i) {
        if (entries_[i].stamp != stamp_) {
            entries_[i].stamp = stamp_;
            out.push_back(i);
        }
    };
    for (const std::uint32_t i : wide_)
        take(i);
    for (double y = y0; y <= y1; ++y)
        for (double x = x0; x <= x1; ++x)
            if (const auto found = cells_.find(key(int(x), int(y))); found != cells_.end())
                for (const std::uint32_t i : found->second)
                    take(i);
    // Sorted so the answers come in page order.
    std::sort(out.begin(), out.end());
}

void CanvasShapeIndex::shapesMeetingRect(const pf::Rect& r, std::vector<std::uint32_t>& out) const
{
    collect(r, out);
    const pf::Rect area = r.standardized();
    // The reach may be larger than the painted rect, so candidates are narrowed to painted rects
    // meeting the area.
    std::erase_if(out, [this, &area](std::uint32_t i) { return !entries_[i].painted.intersects(area); });
}

void CanvasShapeIndex::shapesAtPoint(const pf::Point& p, std::vector<std::uint32_t>& out) const
{
    // A zero-size rect at the point looks up a single cell.
    collect(pf::Rect(p, pf::Size(0, 0)), out);
    std::erase_if(out, [this, &p](std::uint32_t i) {
        const pf::Rect& r = entries_[i].reach;
        // Edges count as inside.
        return !(p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY());
    });
}
