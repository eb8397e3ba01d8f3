// A uniform grid over a page's top-level shapes, so that a paint, a hit test, a picture's partial redraw or
// a snap search looks only at the shapes near its rect, point or line: a paint takes the shapes whose
// painted rect meets it, a hit test those whose dirty or painted rect holds the point (hit tests may reach
// a little beyond the paint), a picture those whose paint bounds meet it, a snap search those with a snap
// line (an edge or centre line of a snap rect, a group's shapes' among them) within its reach, looked up in
// the lines kept sorted by value along each axis. The page owns it (Composition::shapeIndex)
// and brings it up to date before each use: shapes whose rects changed move between cells, a list whose
// shapes mostly kept their order is patched (each new shape taken, the others renumbered), one reordered
// more is indexed afresh. Answers are list indexes in page order
// (bottom first).
//
// A change of zoom towards larger scales looks again only at the shapes a query meets: what a shape paints
// for the screen (handles' reach, halos, a pixel of antialiasing) shrinks as the zoom grows, but for a
// mitred stroke, which grows by at most half its width squared per unit of scale; queries widen by that
// much while rects taken at smaller scales are kept. A change towards smaller scales looks at every shape.
#pragma once

#include "platform/foundation/Geometry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class Shape;

class ShapeIndex {
public:
    using Children = std::vector<std::shared_ptr<Shape>>;

    // Compares the index with the list (by its serial, Parent::childrenSerial, and each shape's rects where
    // its display stamp or the zoom changed) and re-indexes what changed. bounds: the page frame, which
    // sizes the cells when the list is indexed afresh. changed: the shapes whose stamps were renewed since
    // the last update (the page's log), or null when not known: then every shape is looked at.
    void update(const Children& children, std::uint64_t listSerial, const pf::Rect& bounds, double scale,
                const std::vector<const Shape*>* changed);
    // Indexes of the shapes whose painted rect meets r, ascending.
    void shapesMeetingRect(const pf::Rect& r, std::vector<std::uint32_t>& out);
    // Indexes of the shapes whose dirty or painted rect contains p, ascending.
    void shapesAtPoint(const pf::Point& p, std::vector<std::uint32_t>& out);
    // Indexes of the shapes whose paint bounds (Shape::paintBounds) meet r, ascending.
    void shapesPaintingInto(const pf::Rect& r, std::vector<std::uint32_t>& out);
    // Indexes of the shapes that have a snap line within reach of the line at value (a vertical line at
    // x = value, or a horizontal one at y = value), ascending. A shape that is hidden, selected or
    // draws nothing is answered as any other: whether it snaps now is left to the search.
    void shapesSnappingNear(double value, bool vertical, double reach, std::vector<std::uint32_t>& out);
    std::size_t size() const { return entries_.size(); }
    // Whether the list of this serial is indexed at this zoom (its shapes' changes aside).
    bool indexes(std::uint64_t listSerial, double scale) const
    {
        return indexed_ && listSerial == listSerial_ && scale == scale_;
    }
    // Entries moved between cells, lists patched and whole re-indexings since the start, for tests.
    std::size_t moves() const { return moves_; }
    std::size_t patches() const { return patches_; }
    std::size_t rebuilds() const { return rebuilds_; }

private:
    struct Entry {
        const Shape* shape = nullptr;
        // Who the shape is, beyond its address: a shape freed and another made at its place is another
        // (the weak pointer keeps the first one's count, so the second cannot share it).
        std::weak_ptr<Shape> owner;
        pf::Rect painted;
        // The painted and dirty rects together, standardized: what hit tests look in (the dirty rect
        // alone is not kept: a page's worth of entries is large).
        pf::Rect reach;
        // What the cells list it by: the reach with the paint bounds.
        pf::Rect listed;
        // The shape's display stamp and zoom when its rects were taken.
        std::uint64_t displayStamp = 0;
        double scale = 0;
        // The cell range it is listed in; none (wide) when it is kept in wide_.
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool wide = false;
        mutable std::uint32_t stamp = 0;
        // Its own snap rect, standardized (a group's lines are its shapes', read from them); loose: its
        // lines in the sorted lists are out of date, and it is in loose_.
        pf::Rect snap;
        bool group = false;
        bool loose = false;
    };
    // A snap line: its value and whose it is.
    struct Line {
        double value;
        std::uint32_t entry;
        bool operator<(const Line& other) const { return value < other.value; }
    };
    static std::int64_t key(int x, int y) { return (std::int64_t(x) << 32) ^ std::uint32_t(y); }
    void take(Entry& e, const Shape& shape);
    void refresh(std::uint32_t index, const Shape& shape);
    void rebuild(const Children& children, const pf::Rect& bounds);
    // The list changed with most shapes kept in their order: false when indexing afresh costs no more.
    bool patch(const Children& children);
    void insert(std::uint32_t index);
    void remove(std::uint32_t index);
    // The candidates for a query of the area (widened while rects of smaller zooms are kept), with their
    // rects brought to the zoom.
    void candidates(const pf::Rect& area, std::vector<std::uint32_t>& out);
    void collect(const pf::Rect& r, std::vector<std::uint32_t>& out) const;
    // Calls use(value, vertical) for each snap line of the entry.
    template <typename Use>
    void forEachLine(const Entry& e, Use&& use) const;
    // The entry's lines are no longer those listed: looked at one by one until the lists are sorted again.
    void loosen(std::uint32_t index);
    void sortLines();

    std::vector<Entry> entries_;
    // The serial of the list indexed; none before the first.
    std::uint64_t listSerial_ = 0;
    bool indexed_ = false;
    // Each shape with its index, ordered by address: a page's worth is a tenth of a hash table's room.
    std::vector<std::pair<const Shape*, std::uint32_t>> byShape_;
    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells_;
    // Shapes too large (or too far out) to list cell by cell: every query looks at them.
    std::vector<std::uint32_t> wide_;
    // Every entry's snap lines along x and along y, sorted by value, but the loose entries' (which may be
    // there with old values, passed over); stale: sorted afresh at the next search, as too many are loose.
    std::vector<Line> linesX_, linesY_;
    std::vector<std::uint32_t> loose_;
    bool linesStale_ = true;
    double cellSide_ = 128;
    double scale_ = 0;
    // Rects taken at a zoom other than scale_ are kept (none at a larger zoom), and queries widen by
    // the mitre growth (the largest half width squared of a mitred stroke taken) at the zoom.
    bool mixedScales_ = false;
    double largestScaleTaken_ = 0;
    double mitreGrowth_ = 0;
    mutable std::uint32_t stamp_ = 0;
    std::size_t moves_ = 0;
    std::size_t patches_ = 0;
    std::size_t rebuilds_ = 0;
};
