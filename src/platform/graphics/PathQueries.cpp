/*
 * Answers geometric questions about a path's element list and builds changed copies of it. Each
 * query walks the elements in order, keeping the current point so that every curve knows where it
 * starts, and turns quadratics into cubics so that one cubic routine serves both. The bounds widen
 * a box by the extrema of each cubic. Containment casts a ray towards +x through RayCrossings,
 * which splits each cubic into y-monotone pieces and solves each piece with a bracketed Newton
 * search. Reversal and flattening build a new Path through its own moveTo, lineTo and curve calls,
 * copying its style, winding and flatness.
 */
#include "platform/graphics/Path.h"
#include "platform/graphics/PathMath.h"

#include <algorithm>
#include <cmath>

namespace pf {

using pathmath::Cubic;

namespace {

// Widens [lo, hi], which already holds the cubic's ends, by one coordinate of its extrema. The curve lies
// in the hull of its control points, so control values inside [lo, hi] cannot widen it.
void addCubicExtrema(double a, double b, double c, double d, double& lo, double& hi)
{
    if (b >= lo && b <= hi && c >= lo && c <= hi)
        return;
    double ts[2];
    // Only parameters where the coordinate's derivative is zero can reach past the ends; ts has
    // room for two of them.
    const int n = pathmath::derivativeRoots(a, b, c, d, ts);
    for (int i = 0; i < n; ++i) {
        const double v = pathmath::cubicCoord(a, b, c, d, ts[i]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
}

// Counts the crossings of the ray from `p` towards +x. An edge counts over the half-open y range
// [low, high) and only where it crosses strictly right of p: the classification of a point just right of
// and below p, which also counts a ray through a vertex exactly once.
struct RayCrossings {
    // The point under test.
    Point p;
    // Sum of the crossing directions: +1 for an edge whose y grows along it, -1 for one whose y
    // falls; used by the non-zero rule.
    int winding = 0;
    // Crossings counted without direction; used by the even-odd rule.
    int count = 0;

    void cross(int direction)
    {
        winding += direction;
        ++count;
    }

    void line(Point a, Point b)
    {
        if (a.y == b.y)
            return;
        const bool up = a.y < b.y;
        const double low = up ? a.y : b.y;
        const double high = up ? b.y : a.y;
        // Half-open in y: for the edge (0,0)-(0,10), p.y = 0 counts and p.y = 10 does not, so two
        // edges meeting at a vertex on the ray add one crossing, not two.
        if (p.y < low || p.y >= high)
            return;
        // The edge's x at height p.y. For a = (0,0), b = (10,10) and p = (3,5): x = 5 > 3, so an
        // upward crossing adds +1.
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x)
            cross(up ? 1 : -1);
    }

    void cubic(const Cubic& c)
    {
        const double maxY = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
        const double minY = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
        const double maxX = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
        // The curve lies inside the hull of its control points, so if p.y is outside their y
        // range, or every control x is at or left of p, it cannot cross the ray right of p.
        if (p.y < minY || p.y > maxY || maxX <= p.x)
            return;
        // Cut parameters: 0, the roots of y' written from index 1, and 1 after the last root. With
        // one root at 0.4 the array is {0, 0.4, 1, 1}, which gives the pieces [0, 0.4] and [0.4,
        // 1].
        double cuts[4] = {0, 0, 0, 1};
        const int roots = pathmath::derivativeRoots(c[0].y, c[1].y, c[2].y, c[3].y, cuts + 1);
        cuts[roots + 1] = 1;
        double ya = c[0].y;
        for (int i = 0; i <= roots; ++i) {
            const double ta = cuts[i];
            const double tb = cuts[i + 1];
            // The last piece ends exactly at c[3].y, and each piece starts at the y where the one
            // before it ended, so a shared end gets the same value on both sides of the half-open
            // test.
            const double yb = i == roots ? c[3].y : pathmath::cubicCoord(c[0].y, c[1].y, c[2].y, c[3].y, tb);
            monotonePiece(c, ta, tb, ya, yb);
            ya = yb;
        }
    }

    // One y-monotone piece of a cubic from (ta, ya) to (tb, yb).
    void monotonePiece(const Cubic& c, double ta, double tb, double ya, double yb)
    {
        if (ya == yb)
            return;
        const bool up = ya < yb;
        if (p.y < (up ? ya : yb) || p.y >= (up ? yb : ya))
            return;
        const double t = solveY(c, ta, tb, ya, yb);
        if (pathmath::cubicCoord(c[0].x, c[1].x, c[2].x, c[3].x, t) > p.x)
            cross(up ? 1 : -1);
    }

    // y(t) = p.y on a monotone piece: Newton steps kept inside a shrinking bracket, bisecting whenever
    // Newton would leave it.
    double solveY(const Cubic& c, double lo, double hi, double ylo, double yhi) const
    {
        // On a falling piece the sign flips f, so f grows with t on every piece, and f < 0 always
        // means the root lies later.
        const double sign = yhi > ylo ? 1 : -1;
        // Starts from straight-line interpolation in y. For lo = 0, hi = 1, ylo = 0, yhi = 10 and
        // p.y = 2.5, t starts at 0.25.
        double t = lo + (hi - lo) * (p.y - ylo) / (yhi - ylo);
        for (int i = 0; i < 100; ++i) {
            const double f = (pathmath::cubicCoord(c[0].y, c[1].y, c[2].y, c[3].y, t) - p.y) * sign;
            if (f == 0)
                return t;
            if (f < 0)
                lo = t;
            else
                hi = t;
            if (hi - lo <= 1e-15)
                break;
            const double mt = 1 - t;
            // The derivative of the cubic's y, times the sign, so it is positive where the piece
            // rises in f.
            const double d = 3 * (mt * mt * (c[1].y - c[0].y) + 2 * mt * t * (c[2].y - c[1].y)
                                  + t * t * (c[3].y - c[2].y)) * sign;
            // When the derivative is not positive, lo - 1 falls outside the bracket and forces the
            // bisection below.
            double next = d > 0 ? t - f / d : lo - 1;
            // The negated test also sends a NaN step to bisection.
            if (!(next > lo && next < hi))
                next = (lo + hi) / 2;
            if (std::abs(next - t) <= 1e-15)
                return next;
            t = next;
        }
        // Reached when the bracket has collapsed or after 100 steps.
        return (lo + hi) / 2;
    }
};

} // namespace

Rect Path::bounds() const
{
    // An empty path has an empty box, not an unset one.
    if (elements_.empty())
        return Rect::zero();
    PointBounds box;
    box.add(elements_.front().points[0]);
    // When the extrema are added, the box already holds both ends of the cubic: the start was
    // added as the current point, and d is added first. addCubicExtrema relies on this.
    auto addCubic = [&box](const Point& a, const Point& b, const Point& c, const Point& d) {
        box.add(d);
        addCubicExtrema(a.x, b.x, c.x, d.x, box.minX, box.maxX);
        addCubicExtrema(a.y, b.y, c.y, d.y, box.minY, box.maxY);
    };
    Point current;
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
        case PathElementType::LineTo:
        case PathElementType::Close:
            current = e.points[0];
            box.add(current);
            break;
        case PathElementType::QuadTo: {
            // A quadratic raised to the same curve as a cubic, so it gets the same extrema search.
            const Cubic c = pathmath::raiseQuad(current, e.points[0], e.points[1]);
            addCubic(c[0], c[1], c[2], c[3]);
            current = e.points[1];
            break;
        }
        case PathElementType::CurveTo:
            addCubic(current, e.points[0], e.points[1], e.points[2]);
            current = e.points[2];
            break;
        }
    }
    return box.rect();
}

Rect Path::controlPointBounds() const
{
    if (elements_.empty())
        return Rect::zero();
    PointBounds box;
    // Every stored point counts, off-curve controls included, so this box can be larger than
    // bounds() but needs no root finding.
    for (const PathElement& e : elements_) {
        for (int i = 0; i < e.pointCount(); ++i)
            box.add(e.points[i]);
    }
    return box.rect();
}

bool Path::containsPoint(Point p, WindingRule rule) const
{
    RayCrossings ray{p};
    // Before the first MoveTo, current and start are the same default point, so the closing edge
    // added there is horizontal and line() drops it.
    Point current;
    Point start;
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
            // A fill closes every open subpath.
            ray.line(current, start);
            start = e.points[0];
            break;
        case PathElementType::LineTo:
            ray.line(current, e.points[0]);
            break;
        case PathElementType::QuadTo:
        case PathElementType::CurveTo:
            ray.cubic(pathmath::cubicOf(current, e));
            break;
        case PathElementType::Close:
            ray.line(current, start);
            break;
        }
        current = e.endPoint();
    }
    // Closes the last subpath, which no following MoveTo closes.
    ray.line(current, start);
    // Two nested squares drawn in the same direction around p give winding 2 (inside by non-zero)
    // and count 2 (outside by even-odd).
    return rule == WindingRule::NonZero ? ray.winding != 0 : (ray.count & 1) != 0;
}

bool Path::hasOpenSubpath() const
{
    Point start, current;
    bool segments = false;
    // A subpath is open only if it has a drawing segment after its last close and ends away from
    // its start.
    const auto open = [&] { return segments && !(current == start); };
    for (const PathElement& e : elements_) {
        if (e.type == PathElementType::MoveTo) {
            if (open())
                return true;
            start = e.points[0];
            segments = false;
        } else {
            // A close ends on the start (and a segment after it begins from there).
            segments = e.type != PathElementType::Close;
        }
        current = e.endPoint();
    }
    // The last subpath has no MoveTo after it, so it is checked here.
    return open();
}

void Path::transform(const AffineTransform& t)
{
    changed();
    for (PathElement& e : elements_) {
        for (int i = 0; i < e.pointCount(); ++i)
            e.points[i] = t.apply(e.points[i]);
    }
    // The stored current point and subpath start move with the elements, so segments added later
    // continue from the transformed position.
    currentPoint_ = t.apply(currentPoint_);
    subpathStart_ = t.apply(subpathStart_);
}

Path Path::transformed(const AffineTransform& t) const
{
    Path p = *this;
    p.transform(t);
    return p;
}

Path Path::reversed() const
{
    Path out;
    out.style_ = style_;
    out.winding_ = winding_;
    out.flatness_ = flatness_;
    size_t first = 0;
    // Each pass handles one subpath, from its MoveTo up to the next MoveTo or the end.
    while (first < elements_.size()) {
        // One subpath: [first, last), beginning with its move.
        size_t last = first + 1;
        while (last < elements_.size() && elements_[last].type != PathElementType::MoveTo)
            ++last;
        bool closed = false;
        size_t segmentsEnd = last;
        // Trailing closes are stripped and remembered, so the reversed subpath is closed once at
        // its end. The bound first + 1 keeps the MoveTo.
        while (segmentsEnd > first + 1 && elements_[segmentsEnd - 1].type == PathElementType::Close) {
            closed = true;
            --segmentsEnd;
        }
        // The reversed subpath begins where the last drawing segment ended.
        out.moveTo(elements_[segmentsEnd - 1].endPoint());
        // Walking backwards, each segment is redrawn towards the end point of the element before
        // it. A curveTo(c1, c2, p) that started from q becomes curveTo(c2, c1, q).
        for (size_t i = segmentsEnd - 1; i > first; --i) {
            const PathElement& e = elements_[i];
            const Point before = elements_[i - 1].endPoint();
            switch (e.type) {
            case PathElementType::LineTo:
                out.lineTo(before);
                break;
            case PathElementType::QuadTo:
                out.quadTo(e.points[0], before);
                break;
            case PathElementType::CurveTo:
                out.curveTo(e.points[1], e.points[0], before);
                break;
            // MoveTo and a Close that is not trailing emit nothing.
            default:
                break;
            }
        }
        if (closed)
            out.close();
        first = last;
    }
    return out;
}

Path Path::flattened(double flatness) const
{
    // The floor keeps a zero or negative flatness from dividing by zero in the step count.
    const double tolerance = std::max(flatness, 1e-4);
    Path out;
    out.style_ = style_;
    out.winding_ = winding_;
    out.flatness_ = flatness_;
    Point current;
    for (const PathElement& e : elements_) {
        switch (e.type) {
        case PathElementType::MoveTo:
            out.moveTo(e.points[0]);
            break;
        case PathElementType::LineTo:
            out.lineTo(e.points[0]);
            break;
        case PathElementType::QuadTo:
        case PathElementType::CurveTo: {
            const Cubic c = pathmath::cubicOf(current, e);
            // Uniform steps: a cubic stays within 3/4·M/n² of its n-gon, M the largest second
            // difference of its control points.
            const double ddx = std::max(std::abs(c[0].x - 2 * c[1].x + c[2].x), std::abs(c[1].x - 2 * c[2].x + c[3].x));
            const double ddy = std::max(std::abs(c[0].y - 2 * c[1].y + c[2].y), std::abs(c[1].y - 2 * c[2].y + c[3].y));
            const double m = std::hypot(ddx, ddy);
            // For m = 12 and tolerance 0.25: sqrt(0.75 · 12 / 0.25) = sqrt(36) = 6 segments.
            const double steps = std::ceil(std::sqrt(0.75 * m / tolerance));
            // A NaN or infinite count (from non-finite coordinates) falls back to one segment; the
            // clamp caps any curve at 65536 segments.
            const int n = std::isfinite(steps) ? int(std::clamp(steps, 1.0, 65536.0)) : 1;
            for (int i = 1; i < n; ++i)
                out.lineTo(pathmath::cubicPoint(c, double(i) / n));
            // The end point is taken from the control points, not evaluated at t = 1, so it
            // matches exactly.
            out.lineTo(c[3]);
            break;
        }
        case PathElementType::Close:
            out.close();
            break;
        }
        current = e.endPoint();
    }
    return out;
}

} // namespace pf
