// View points and page points, keeping things in view, the hand drag and the zoom rectangle.
#include "canvas/Canvas.h"

#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"

#include <array>
#include <cmath>

// Reads the scale once and returns it with the page bounds multiplied by it, plus the view point
// of the scaled page's corner: the page centred in the view, rounded to whole points. For example,
// a view 800 wide and a page 300 wide at scale 2 give a scaled width of 600 and an origin x of
// round(400 − 300) = 100.
Canvas::PageInView Canvas::pageInView() const
{
    const auto page = composition();
    const double s = currentScale();
    pf::Rect scaled;
    if (page) {
        const pf::Rect b = page->bounds();
        scaled = pf::Rect(b.x() * s, b.y() * s, b.width() * s, b.height() * s);
    }
    const pf::Rect view = bounds();
    return {s, scaled, pf::Point(std::round(view.width() * 0.5 - scaled.width() * 0.5),
                                 std::round(view.height() * 0.5 - scaled.height() * 0.5))};
}

pf::Rect Canvas::scaledCompositionBounds() const
{
    return pageInView().scaledBounds;
}

pf::Point Canvas::compositionOrigin() const
{
    return pageInView().origin;
}

// Uses the centred origin rather than the scaled bounds' own x and y, so a page whose bounds do
// not start at zero still sits in the middle.
pf::Rect Canvas::scaledCompositionFrame() const
{
    const PageInView in = pageInView();
    return pf::Rect(in.origin, in.scaledBounds.size);
}

pf::Point Canvas::convertPointToComposition(const pf::Point& p) const
{
    const PageInView in = pageInView();
    // This is the inverse of convertPointFromComposition: subtract the origin, then divide by the
    // scale. With origin (100, 0) at scale 2, the view point (300, 100) gives the page point (100,
    // 50).
    return (p - in.origin) * (1.0 / in.scale);
}

pf::Point Canvas::convertPointFromComposition(const pf::Point& p) const
{
    const PageInView in = pageInView();
    return p * in.scale + in.origin;
}

pf::Size Canvas::convertSizeToComposition(const pf::Size& s) const
{
    // Sizes are differences of points, so the origin cancels out and only the scale applies.
    const double r = 1.0 / currentScale();
    return pf::Size(s.width * r, s.height * r);
}

pf::Size Canvas::convertSizeFromComposition(const pf::Size& s) const
{
    const double scale = currentScale();
    return pf::Size(s.width * scale, s.height * scale);
}

pf::Rect Canvas::convertRectToComposition(const pf::Rect& r) const
{
    const PageInView in = pageInView();
    const double k = 1.0 / in.scale;
    // Offsets first and scales second, in the same order as the point conversion, so a rect's
    // corners agree with converted points.
    return pf::AffineTransform::scale(k, k).apply(r.offsetBy(-in.origin.x, -in.origin.y));
}

pf::Rect Canvas::convertRectFromComposition(const pf::Rect& r) const
{
    return pageInView().viewRect(r);
}

// ---- scrolling ----

void Canvas::scrollRectToCenter(const pf::Rect& rect)
{
    const pf::Rect visible = visibleRect();
    pf::Rect r = rect;
    // A rect the view can hold is shown in the middle: the least scroll that shows a rect of the visible
    // size around its centre is exactly that.
    if (QVSizeContainsSize(visible.size, r.size))
        r = pf::Rect(pf::Point(r.midX() - visible.width() * 0.5, r.midY() - visible.height() * 0.5), visible.size);
    // A rect larger than the view is passed on unchanged, and scrollRectToVisible decides which
    // part of it shows.
    scrollRectToVisible(r);
}

void Canvas::scrollPointToCenter(const pf::Point& p)
{
    // A 2-point square fits any view at least that big, so it takes the centring branch.
    scrollRectToCenter(QVSquareAroundPoint(p, 2.0));
}

void Canvas::scrollToCenter()
{
    const auto page = composition();
    if (!page)
        return;
    // A selection's centre takes precedence over the page's stored scroll centre.
    const pf::Point target = manipulator_ ? manipulator_->center() : page->scrollCenterPoint();
    scrollPointToCenter(convertPointFromComposition(target));
    invalidateRestorableState();
}

void Canvas::scrollSelectionToCenter()
{
    if (!hasSelection())
        return;
    const pf::Rect r = convertRectFromComposition(manipulator_->frame());
    // A frame already fully visible causes no scroll, so the view does not jump.
    if (visibleRect().contains(r))
        return;
    scrollPointToCenter(pf::Point(r.midX(), r.midY()));
    invalidateRestorableState();
}

void Canvas::scrollSelectionToVisible()
{
    if (!hasSelection())
        return;
    const pf::Rect r = convertRectFromComposition(manipulator_->frame());
    if (visibleRect().contains(r))
        return;
    scrollRectToVisible(r);
    invalidateRestorableState();
}

void Canvas::restoreScrollPosition()
{
    const auto page = composition();
    if (!page)
        return;
    const pf::Point p = convertPointFromComposition(page->scrollCenterPoint());
    // A stored centre that maps to the view point (0, 0) counts as no stored position and leaves
    // the scroll as it is.
    if (p == pf::Point())
        return;
    scrollPointToCenter(p);
}

void Canvas::dragScrollToPoint(const pf::Point& p)
{
    const pf::Point origin = visibleRect().origin;
    // With the pointer 10 points right of the drag start, the visible origin moves 10 points left,
    // so the content follows the hand.
    scrollPoint(pf::Point(origin.x + (dragStartCanvasPoint_.x - p.x), origin.y + (dragStartCanvasPoint_.y - p.y)));
    invalidateRestorableState();
}

// ---- zoom ----

void Canvas::dragZoomToPoint(const pf::Point& p)
{
    const auto page = composition();
    if (!page)
        return;
    // Both ends are taken to page points before the scale changes, so the rect stays fixed on the
    // page across the zoom.
    const pf::Point a = convertPointToComposition(dragStartCanvasPoint_);
    const pf::Point b = convertPointToComposition(p);
    const pf::Rect r = QVRectFromPoints(a, b);
    const pf::Size visible = visibleRect().size;
    // The largest step at which the rect fits, found from the scale table; the page is told once (each
    // step set would re-size and redraw the canvas and move the rulers).
    static constexpr std::array<std::int64_t, 15> steps{50, 40, 30, 20, 10, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4};
    std::int64_t chosen = steps.back();
    // The first step that fits is taken; when none fits, the last step, −4, stays.
    for (const std::int64_t step : steps) {
        const double s = Composition::zoomScaleForIndex(step);
        const pf::Size scaled = pf::AffineTransform::scale(s, s).apply(r).size;
        if (QVSizeContainsSize(visible, scaled)) {
            chosen = step;
            break;
        }
    }
    if (page->zoomScaleIndex() != chosen)
        page->setZoomScaleIndex(chosen);
    // Converted after the scale change, so the rect is at the new scale when it is centred.
    scrollRectToCenter(convertRectFromComposition(r));
    invalidateRestorableState();
}

void Canvas::zoomToFit()
{
    const auto page = composition();
    if (!page)
        return;
    // Overwrites the drag start with the page's view corner and drags to its far corner, so the
    // drag zoom fits the whole page.
    dragStartCanvasPoint_ = compositionOrigin();
    dragZoomToPoint(convertPointFromComposition(QVRectGetBotRitPoint(page->bounds())));
}
