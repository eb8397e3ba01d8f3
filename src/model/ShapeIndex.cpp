#include "model/ShapeIndex.h"

#include "geometry/QVRect.h"
#include "model/Parent.h"
#include "model/Shape.h"

#include <algorithm>
#include <cmath>

namespace {

// A shape spanning more cells than this is kept in the wide list instead.
constexpr double maxCellsPerShape = 256;

bool isFinite(const pf::Rect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width)
        && std::isfinite(r.size.height);
}

// The shape and, in a group, every shape inside, as the snap search gathers them.
template <typename Visit>
void visitWithInner(const Shape& shape, Visit&& visit)
{
    visit(shape);
    if (!shape.isGroup())
        return;
    if (const auto* parent = dynamic_cast<const Parent*>(&shape))
        for (const auto& child : parent->children())
            if (child)
                visitWithInner(*child, visit);
}

bool sameShape(const std::weak_ptr<Shape>& kept, const std::shared_ptr<Shape>& shape)
{
    return !kept.owner_before(shape) && !shape.owner_before(kept);
}

} // namespace

void ShapeIndex::update(const Children& children, std::uint64_t listSerial, const pf::Rect& bounds, double scale,
                        const std::vector<const Shape*>* changed)
{
    if (!indexed_ || (listSerial != listSerial_ && !patch(children))) {
        indexed_ = true;
        listSerial_ = listSerial;
        scale_ = scale;
        rebuild(children, bounds);
        return;
    }
    listSerial_ = listSerial;
    if (scale != scale_) {
        scale_ = scale;
        // Rects of smaller zooms hold those of this one (but for mitres, which queries allow for):
        // kept until a query meets them. A smaller zoom than any taken may reach further: all again.
        if (scale >= largestScaleTaken_) {
            mixedScales_ = true;
        } else {
            changed = nullptr;
        }
    }
    // Rects change only with a redisplay request, which renews the stamp, or with the zoom.
    if (changed) {
        for (const Shape* shape : *changed) {
            const auto found = std::lower_bound(byShape_.begin(), byShape_.end(), std::pair(shape, std::uint32_t(0)));
            if (found != byShape_.end() && found->first == shape && children[found->second])
                refresh(found->second, *children[found->second]);
        }
        return;
    }
    largestScaleTaken_ = 0;
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        if (children[i])
            refresh(i, *children[i]);
    largestScaleTaken_ = std::max(largestScaleTaken_, scale_);
    mixedScales_ = false;
}

void ShapeIndex::refresh(std::uint32_t index, const Shape& shape)
{
    Entry& e = entries_[index];
    if (shape.displayStamp() == e.displayStamp && shape.currentScale() == e.scale)
        return;
    const pf::Rect listed = e.listed, snap = e.snap;
    take(e, shape);
    if (e.group || e.snap != snap)
        loosen(index);
    if (listed == e.listed)
        return;
    remove(index); // by the cells it is listed in, not by its rects
    insert(index);
    ++moves_;
}

void ShapeIndex::take(Entry& e, const Shape& shape)
{
    e.painted = shape.paintedRect();
    e.reach = QVCombineRects(e.painted.standardized(), shape.dirtyRect().standardized());
    pf::Rect listed = QVCombineRects(e.reach, shape.paintBounds().standardized());
    visitWithInner(shape, [&](const Shape& s) {
        if (s.strokeLineJoin() == 0 && s.strokeType() != 3) {
            const double half = s.strokeLineWidth() / 2;
            if (std::isfinite(half))
                mitreGrowth_ = std::max(mitreGrowth_, 2 * half * half);
        }
    });
    e.listed = listed;
    // The snap search gathers shapes of the page and of its groups, never a group (whether one is snapable
    // now, selected or hidden, is left to the search).
    e.group = shape.isGroup();
    e.snap = e.group ? pf::Rect() : shape.snapRect().standardized();
    e.displayStamp = shape.displayStamp();
    e.scale = shape.currentScale();
    largestScaleTaken_ = std::max(largestScaleTaken_, e.scale);
}

void ShapeIndex::rebuild(const Children& children, const pf::Rect& bounds)
{
    ++rebuilds_;
    entries_.clear();
    byShape_.clear();
    cells_.clear();
    wide_.clear();
    linesStale_ = true;
    mixedScales_ = false;
    largestScaleTaken_ = 0;
    mitreGrowth_ = 0;
    // About a thousand cells over the page: a page of a thousand shapes then lists a few in each.
    const double area = std::fabs(bounds.width() * bounds.height());
    cellSide_ = std::isfinite(area) && area > 0 ? std::clamp(std::sqrt(area / 1024.0), 16.0, 4096.0) : 128.0;
    // Room for a few more, so that the selection object coming on top patches the list in place.
    const std::size_t room = children.size() + children.size() / 16 + 16;
    entries_.reserve(room);
    entries_.resize(children.size());
    byShape_.reserve(room);
    for (std::uint32_t i = 0; i < children.size(); ++i) {
        entries_[i].shape = children[i].get();
        entries_[i].owner = children[i];
        byShape_.emplace_back(children[i].get(), i);
        if (children[i])
            take(entries_[i], *children[i]);
        insert(i);
    }
    std::sort(byShape_.begin(), byShape_.end());
    sortLines();
}

bool ShapeIndex::patch(const Children& children)
{
    // The run that changed: what the old and new lists do not share at their ends.
    const std::size_t oldCount = entries_.size(), newCount = children.size();
    std::size_t head = 0;
    while (head < oldCount && head < newCount && sameShape(entries_[head].owner, children[head]))
        ++head;
    std::size_t tail = 0;
    while (tail < oldCount - head && tail < newCount - head
           && sameShape(entries_[oldCount - 1 - tail].owner, children[newCount - 1 - tail]))
        ++tail;
    const std::size_t oldEnd = oldCount - tail, newEnd = newCount - tail;
    // Where each old entry goes (gone: none), and which new places are new shapes.
    constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> to(oldCount, none);
    std::vector<bool> fresh(newCount, false);
    for (std::uint32_t i = 0; i < head; ++i)
        to[i] = i;
    for (std::size_t i = oldEnd; i < oldCount; ++i)
        to[i] = std::uint32_t(i - oldEnd + newEnd);
    // A short run is taken afresh whole. In a long one, the shapes kept in their order (copies each above its
    // source, their undo, a paste at the bottom) keep their entries; a shape out of order is taken afresh.
    std::size_t taken = 0;
    const bool shortRun = (oldEnd - head) + (newEnd - head) <= std::max<std::size_t>(64, oldCount / 4);
    std::size_t last = head;
    for (std::size_t j = head; j < newEnd; ++j) {
        std::uint32_t from = none;
        if (!shortRun && children[j]) {
            const auto found = std::lower_bound(byShape_.begin(), byShape_.end(),
                                                std::pair(static_cast<const Shape*>(children[j].get()), std::uint32_t(0)));
            if (found != byShape_.end() && found->first == children[j].get() && found->second >= last
                && found->second < oldEnd && sameShape(entries_[found->second].owner, children[j]))
                from = found->second;
        }
        if (from == none) {
            fresh[j] = true;
            ++taken;
        } else {
            to[from] = std::uint32_t(j);
            last = from + 1;
        }
    }
    // Each new entry's rects are taken; past as many as are kept, indexing afresh costs no more.
    if (!shortRun && taken > newCount - taken)
        return false;
    ++patches_;
    const auto gone = [&to](std::uint32_t i) { return to[i] == none; };
    const auto renumber = [&](std::vector<std::uint32_t>& list) {
        std::erase_if(list, gone);
        for (std::uint32_t& i : list)
            i = to[i];
    };
    for (auto cell = cells_.begin(); cell != cells_.end();) {
        renumber(cell->second);
        cell = cell->second.empty() ? cells_.erase(cell) : std::next(cell);
    }
    renumber(wide_);
    std::erase_if(byShape_, [&](const auto& e) { return gone(e.second); });
    for (auto& e : byShape_)
        e.second = to[e.second];
    // The lines of the entries gone go with them; the others are renumbered as the cells are.
    if (!linesStale_) {
        for (std::vector<Line>* lines : {&linesX_, &linesY_}) {
            std::erase_if(*lines, [&](const Line& l) { return gone(l.entry); });
            for (Line& l : *lines)
                l.entry = to[l.entry];
        }
        renumber(loose_);
    }
    // Moved in place, those going down in ascending order and those going up in descending: as the order is
    // kept, none lands on one not yet moved.
    entries_.resize(std::max(oldCount, newCount));
    for (std::uint32_t i = 0; i < oldCount; ++i)
        if (!gone(i) && to[i] < i)
            entries_[to[i]] = std::move(entries_[i]);
    for (std::uint32_t i = std::uint32_t(oldCount); i-- > 0;)
        if (!gone(i) && to[i] > i)
            entries_[to[i]] = std::move(entries_[i]);
    entries_.resize(newCount);
    const std::size_t kept = byShape_.size();
    for (std::uint32_t j = 0; j < newCount; ++j) {
        if (!fresh[j])
            continue;
        entries_[j] = Entry{};
        entries_[j].shape = children[j].get();
        entries_[j].owner = children[j];
        if (children[j])
            take(entries_[j], *children[j]);
        insert(j);
        loosen(j);
        byShape_.emplace_back(children[j].get(), j);
    }
    std::sort(byShape_.begin() + std::ptrdiff_t(kept), byShape_.end());
    std::inplace_merge(byShape_.begin(), byShape_.begin() + std::ptrdiff_t(kept), byShape_.end());
    return true;
}

void ShapeIndex::insert(std::uint32_t index)
{
    Entry& e = entries_[index];
    const pf::Rect& r = e.listed;
    e.wide = false;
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

void ShapeIndex::remove(std::uint32_t index)
{
    Entry& e = entries_[index];
    if (e.wide) {
        wide_.erase(std::remove(wide_.begin(), wide_.end(), index), wide_.end());
        e.wide = false;
        return;
    }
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

void ShapeIndex::collect(const pf::Rect& area, std::vector<std::uint32_t>& out) const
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
    if (++stamp_ == 0) {
        for (const Entry& e : entries_)
            e.stamp = 0;
        stamp_ = 1;
    }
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
    std::sort(out.begin(), out.end());
}

void ShapeIndex::candidates(const pf::Rect& area, std::vector<std::uint32_t>& out)
{
    if (!mixedScales_) {
        collect(area, out);
        return;
    }
    // A mitre taken at a smaller zoom may reach this much further now; a point more for rounding.
    const double widen = mitreGrowth_ * std::max(scale_, 1.0) + 1.0;
    collect(QVRectOutset(area.standardized(), widen, widen), out);
    for (const std::uint32_t i : out)
        if (const Shape* shape = entries_[i].shape; shape && entries_[i].scale != scale_)
            refresh(i, *shape);
}

void ShapeIndex::shapesMeetingRect(const pf::Rect& r, std::vector<std::uint32_t>& out)
{
    candidates(r, out);
    const pf::Rect area = r.standardized();
    std::erase_if(out, [this, &area](std::uint32_t i) { return !entries_[i].painted.intersects(area); });
}

void ShapeIndex::shapesAtPoint(const pf::Point& p, std::vector<std::uint32_t>& out)
{
    candidates(pf::Rect(p, pf::Size(0, 0)), out);
    std::erase_if(out, [this, &p](std::uint32_t i) {
        const pf::Rect& r = entries_[i].reach;
        return !(p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY());
    });
}

void ShapeIndex::shapesPaintingInto(const pf::Rect& r, std::vector<std::uint32_t>& out)
{
    candidates(r, out);
    std::erase_if(out, [this, &r](std::uint32_t i) { return !entries_[i].shape || !entries_[i].shape->paintBounds().intersects(r); });
}

template <typename Use>
void ShapeIndex::forEachLine(const Entry& e, Use&& use) const
{
    const auto rectLines = [&use](const pf::Rect& r) {
        for (const double x : {r.minX(), r.maxX(), r.midX()})
            use(x, true);
        for (const double y : {r.minY(), r.maxY(), r.midY()})
            use(y, false);
    };
    if (!e.group) {
        rectLines(e.snap);
        return;
    }
    // A group's shapes are read where they are: the index is brought up to date before each search.
    if (e.shape)
        visitWithInner(*e.shape, [&](const Shape& s) {
            if (!s.isGroup())
                rectLines(s.snapRect().standardized());
        });
}

void ShapeIndex::loosen(std::uint32_t index)
{
    Entry& e = entries_[index];
    if (linesStale_ || e.loose)
        return;
    e.loose = true;
    loose_.push_back(index);
    // Each search looks at every loose entry: past a few, sorting the lines again costs less.
    if (loose_.size() > std::max<std::size_t>(64, entries_.size() / 16))
        linesStale_ = true;
}

void ShapeIndex::sortLines()
{
    linesX_.clear();
    linesY_.clear();
    loose_.clear();
    linesX_.reserve(3 * entries_.size());
    linesY_.reserve(3 * entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        e.loose = false;
        if (!e.shape)
            continue;
        // A line that is not finite is within no reach of any line.
        forEachLine(e, [&](double value, bool vertical) {
            if (std::isfinite(value))
                (vertical ? linesX_ : linesY_).push_back({value, i});
        });
    }
    std::sort(linesX_.begin(), linesX_.end());
    std::sort(linesY_.begin(), linesY_.end());
    linesStale_ = false;
}

void ShapeIndex::shapesSnappingNear(double value, bool vertical, double reach, std::vector<std::uint32_t>& out)
{
    out.clear();
    // A reach beyond doubles meets every line; a line that is not finite is within no reach of any.
    if (!std::isfinite(reach)) {
        for (std::uint32_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].shape)
                out.push_back(i);
        return;
    }
    if (!std::isfinite(value))
        return;
    if (linesStale_)
        sortLines();
    const double r = std::fabs(reach);
    const std::vector<Line>& lines = vertical ? linesX_ : linesY_;
    for (auto it = std::lower_bound(lines.begin(), lines.end(), Line{value - r, 0});
         it != lines.end() && it->value <= value + r; ++it)
        if (!entries_[it->entry].loose && std::fabs(it->value - value) <= r)
            out.push_back(it->entry);
    for (const std::uint32_t i : loose_) {
        bool near = false;
        forEachLine(entries_[i], [&](double line, bool lineVertical) {
            near = near || (lineVertical == vertical && std::fabs(line - value) <= r);
        });
        if (near && entries_[i].shape)
            out.push_back(i);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}
