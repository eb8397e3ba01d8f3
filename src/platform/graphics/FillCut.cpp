#include "platform/graphics/FillCut.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pf {

namespace {

// A twentieth of a pixel: Qt flattens its own curves more coarsely, so the cut edges fall where its own
// would, to within what antialiasing shows.
constexpr double flatness = 0.05;

// Comparisons that hold for rects of no width or height too (QRectF's own treat them as empty).
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

bool within(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

QRectF boundsOf(const QPointF* points, int count)
{
    double left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Appends the cubic c, after its start c[0], as lines: finely where it can meet `near`; a piece that cannot
// (its control points bound it) is its chord, which changes no winding inside `near`.
void flatten(const QPointF (&c)[4], const QRectF& near, std::vector<QPointF>& out, int depth = 0)
{
    const QPointF bend1 = c[0] - 2 * c[1] + c[2], bend2 = c[1] - 2 * c[2] + c[3];
    // How far the curve strays from its chord, at most.
    const double stray = 0.75 * std::max(std::hypot(bend1.x(), bend1.y()), std::hypot(bend2.x(), bend2.y()));
    // A cubic crosses a line at most three times: few pieces of each halving meet the rect, however large
    // the curve.
    if (depth >= 24 || !(stray > flatness) || !meets(boundsOf(c, 4), near)) {
        out.push_back(c[3]);
        return;
    }
    const QPointF ab = (c[0] + c[1]) / 2, bc = (c[1] + c[2]) / 2, cd = (c[2] + c[3]) / 2;
    const QPointF abc = (ab + bc) / 2, bcd = (bc + cd) / 2, middle = (abc + bcd) / 2;
    const QPointF first[4] = {c[0], ab, abc, middle}, second[4] = {middle, bcd, cd, c[3]};
    flatten(first, near, out, depth + 1);
    flatten(second, near, out, depth + 1);
}

// One pass of the polygon cut: keeps the side of an edge of the rect where inside holds.
template <class Inside, class Cross>
void cutBy(const std::vector<QPointF>& in, std::vector<QPointF>& out, Inside inside, Cross cross)
{
    out.clear();
    if (in.empty())
        return;
    QPointF previous = in.back();
    bool previousIn = inside(previous);
    for (const QPointF& point : in) {
        const bool pointIn = inside(point);
        if (pointIn != previousIn)
            out.push_back(cross(previous, point));
        if (pointIn)
            out.push_back(point);
        previous = point;
        previousIn = pointIn;
    }
}

// The closed polygon cut to rect, edge by edge: each point of rect keeps its winding number.
void cutToRect(std::vector<QPointF>& polygon, std::vector<QPointF>& scratch, const QRectF& rect)
{
    const auto atX = [](double x) {
        return [x](const QPointF& a, const QPointF& b) {
            return QPointF(x, a.y() + (b.y() - a.y()) * ((x - a.x()) / (b.x() - a.x())));
        };
    };
    const auto atY = [](double y) {
        return [y](const QPointF& a, const QPointF& b) {
            return QPointF(a.x() + (b.x() - a.x()) * ((y - a.y()) / (b.y() - a.y())), y);
        };
    };
    const double left = rect.left(), right = rect.right(), top = rect.top(), bottom = rect.bottom();
    cutBy(polygon, scratch, [left](const QPointF& p) { return p.x() >= left; }, atX(left));
    cutBy(scratch, polygon, [right](const QPointF& p) { return p.x() <= right; }, atX(right));
    cutBy(polygon, scratch, [top](const QPointF& p) { return p.y() >= top; }, atY(top));
    cutBy(scratch, polygon, [bottom](const QPointF& p) { return p.y() <= bottom; }, atY(bottom));
}

// Walks the segments of the subpath of path that starts at element start, its points (moved) in points:
// line(to) for a line, curve(c) for a cubic from the point before.
template <class Line, class Curve>
void forEachSegment(const QPainterPath& path, int start, const std::vector<QPointF>& points, Line line, Curve curve)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (path.elementAt(start + int(i)).type == QPainterPath::CurveToElement && i + 2 < points.size()) {
            const QPointF c[4] = {points[i - 1], points[i], points[i + 1], points[i + 2]};
            curve(c);
            i += 2;
        } else {
            line(points[i]);
        }
    }
}

} // namespace

QRectF paintableRect(const QPainter& p)
{
    // A device's size may count physical pixels (an image of a pixel ratio): larger than its own, which
    // only cuts less.
    const QPaintDevice* device = p.device();
    QRectF paintable = device ? QRectF(0, 0, device->width(), device->height()) : QRectF();
    if (p.hasClipping())
        paintable &= p.clipBoundingRect();
    if (const QPaintEngine* engine = p.paintEngine()) {
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            paintable &= p.deviceTransform().inverted().mapRect(QRectF(system.boundingRect()));
    }
    return paintable;
}

bool fillReachesFarPast(const QRectF& bounds, const QRectF& paintable)
{
    // Nearer than this, the rows and cells the rasterizer spares cost less than the cut.
    constexpr double far = 256;
    return bounds.left() < paintable.left() - far || bounds.top() < paintable.top() - far ||
           bounds.right() > paintable.right() + far || bounds.bottom() > paintable.bottom() + far;
}

QPainterPath fillCutToRect(const QPainterPath& path, const QTransform& toDevice, const QRectF& rect)
{
    const QRectF cut = rect.adjusted(-2, -2, 2, 2);
    QPainterPath out;
    out.setFillRule(path.fillRule());
    std::vector<QPointF> points, polygon, scratch;
    const int count = path.elementCount();
    for (int start = 0; start < count;) {
        int end = start + 1;
        while (end < count && path.elementAt(end).type != QPainterPath::MoveToElement)
            ++end;
        points.clear();
        for (int i = start; i < end; ++i)
            points.push_back(toDevice.map(QPointF(path.elementAt(i))));
        const QRectF box = boundsOf(points.data(), int(points.size()));
        if (within(box, cut)) {
            // Wholly inside: as it is, curves and all, only moved to the device.
            out.moveTo(points[0]);
            forEachSegment(path, start, points, [&](const QPointF& to) { out.lineTo(to); },
                           [&](const QPointF (&c)[4]) { out.cubicTo(c[1], c[2], c[3]); });
        } else if (meets(box, cut)) {
            // A subpath whose box misses the rect winds about none of its points: it is left out. The one
            // cut is cut from the points Qt would fill, which it rounds to 64ths of a pixel: the cut edges
            // then run within a 128th of a pixel of its own.
            for (QPointF& point : points)
                point = QPointF(std::round(point.x() * 64) / 64, std::round(point.y() * 64) / 64);
            polygon.assign(1, points[0]);
            forEachSegment(path, start, points, [&](const QPointF& to) { polygon.push_back(to); },
                           [&](const QPointF (&c)[4]) { flatten(c, cut, polygon); });
            cutToRect(polygon, scratch, cut);
            if (polygon.size() >= 3) {
                out.moveTo(polygon[0]);
                for (size_t i = 1; i < polygon.size(); ++i)
                    out.lineTo(polygon[i]);
                out.closeSubpath();
            }
        }
        start = end;
    }
    return out;
}

} // namespace pf
