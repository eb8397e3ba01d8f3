// The layers of a shape: order, fill, shadows, strokes and the selection halo.
#include "model/Shape.h"

#include "geometry/QVRect.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// Fills of unstroked shapes move back by the half point the canvas adds at scales up to 1 (isFillShiftedHalfPoint).
const pf::AffineTransform& fillShift()
{
    static const pf::AffineTransform shift = pf::AffineTransform::identity().translated(-0.5, -0.5);
    return shift;
}

// Even strokes move forward by half a point at scales up to 1, so that they cover whole pixels.
const pf::AffineTransform& evenStrokeShift()
{
    static const pf::AffineTransform shift = pf::AffineTransform::identity().translated(0.5, 0.5);
    return shift;
}

// A layer covers the whole clip, which is the whole device on an unclipped canvas: clip it first to the
// whole device pixels the fill and its shadow can reach (blurs reach well within 3 blur radii). Only for
// axis-aligned transforms, where such a clip is an exact rect.
void boundLayerToFillAndShadow(pf::GraphicsContext& context, const pf::Rect& fillBounds)
{
    const pf::AffineTransform& m = context.gstate().ctm;
    const std::optional<pf::Shadow>& shadow = context.gstate().shadow;
    if (m.b != 0 || m.c != 0 || !shadow)
        return;
    const double scale = context.baseScale();
    const double reach = 3 * shadow->blur * scale + 2;
    const pf::Rect fill = context.convertToDeviceSpace(fillBounds).standardized();
    const pf::Rect cast = fill.offsetBy(shadow->offset.width * scale, -shadow->offset.height * scale)
                              .insetBy(-reach, -reach);
    const pf::Rect device = fill.insetBy(-2, -2).united(cast);
    const double x0 = std::floor(device.minX()), y0 = std::floor(device.minY());
    const pf::Rect whole(x0, y0, std::ceil(device.maxX()) - x0, std::ceil(device.maxY()) - y0);
    if (QVRectIsValid(whole))
        context.clipToRect(context.convertToUserSpace(whole));
}

// The stroke settings every shape stroke shares: colour and width as given, the shape's cap and join, and
// a miter limit of the stroke width at the zoom.
void setStrokeStyle(pf::GraphicsContext& context, const Shape& shape, const pf::Color& color, double width)
{
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.setLineCap(static_cast<pf::LineCap>(std::clamp(shape.strokeLineCap(), 0, 2)));
    context.setLineJoin(static_cast<pf::LineJoin>(std::clamp(shape.strokeLineJoin(), 0, 2)));
    context.setMiterLimit(shape.strokeLineWidth() * shape.currentScale());
}

// Everything a copy of a path carries.
bool sameStrokePath(const pf::Path& a, const pf::Path& b)
{
    return a.sameElements(b) && a.windingRule() == b.windingRule() && a.lineStyle() == b.lineStyle() &&
           a.flatness() == b.flatness();
}

// Whether a fill outline may be drawn as `outline` itself: the same elements and winding rule. Fill and
// stroke then read one Qt path, made once and read once a draw.
bool sameOutline(const pf::Path& kept, const pf::Path& outline)
{
    return kept.sameElements(outline) && kept.windingRule() == outline.windingRule();
}

} // namespace

// ---- order ----

namespace {

// How far the stroke of an outline reaches beyond it, in half widths: its sharpest join (a miter as long
// as the angle makes it, whatever the limit, bounds every join) and its caps. Infinite for a reversal.
double strokeReachFactor(const pf::Path& path, std::int32_t cap, std::int32_t join)
{
    double factor = cap == 2 ? std::numbers::sqrt2 : 1.0;
    if (join != 0)
        return factor;
    const auto unit = [](pf::Point from, pf::Point to) -> std::optional<pf::Point> {
        const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
        if (!(length > 0) || !std::isfinite(length))
            return std::nullopt;
        return pf::Point(dx / length, dy / length);
    };
    // Half widths a miter reaches at a join from direction a into direction b.
    const auto miter = [](pf::Point a, pf::Point b) {
        const double c = (1.0 + a.x * b.x + a.y * b.y) / 2;
        return c > 0 ? 1.0 / std::sqrt(c) : std::numeric_limits<double>::infinity();
    };
    pf::Point start, current;
    // The directions the current subpath's first segment leaves in and its last one arrives in.
    pf::Point first, last;
    bool hasFirst = false, hasLast = false;
    const auto segment = [&](std::optional<pf::Point> in, std::optional<pf::Point> out) {
        if (!in || !out)
            return;
        if (hasLast)
            factor = std::max(factor, miter(last, *in));
        else
            first = *in, hasFirst = true;
        last = *out, hasLast = true;
    };
    for (const pf::PathElement& e : path.elements()) {
        switch (e.type) {
        case pf::PathElementType::MoveTo:
            start = current = e.points[0];
            hasFirst = hasLast = false;
            break;
        case pf::PathElementType::LineTo: {
            const auto d = unit(current, e.points[0]);
            segment(d, d);
            current = e.points[0];
            break;
        }
        case pf::PathElementType::QuadTo:
        case pf::PathElementType::CurveTo: {
            const int n = e.type == pf::PathElementType::CurveTo ? 3 : 2;
            const pf::Point end = e.points[n - 1];
            // The tangents at the ends: towards the first control point apart from the start, from the
            // last one apart from the end.
            std::optional<pf::Point> in, out;
            for (int i = 0; i < n && !in; ++i)
                in = unit(current, e.points[i]);
            for (int i = n - 2; i >= 0 && !out; --i)
                out = unit(e.points[i], end);
            if (!out)
                out = unit(current, end);
            segment(in, out);
            current = end;
            break;
        }
        case pf::PathElementType::Close: {
            const auto d = unit(current, start);
            segment(d, d);
            if (hasLast && hasFirst)
                factor = std::max(factor, miter(last, first));
            current = start;
            hasFirst = hasLast = false;
            break;
        }
        }
    }
    return factor;
}

// The width on screen of the halo a shape shows now (page units at its zoom): the selection's, or the
// thinner snap mark's, with the shape's own stroke beneath it.
double haloLineWidth(const Shape& shape)
{
    const ShapeClass& k = shape.shapeClass();
    const bool wide = shape.isSelected() || (!shape.isText() && shape.stroke1Enabled());
    double width = (wide ? k.selectionStrokeLineWidth() : k.snapStrokeLineWidth()) / shape.currentScale();
    if (shape.strokeType() != 3)
        width += shape.strokeLineWidth();
    return width;
}

// What the halo strokes, handed to `use` (the outline itself is not copied): the outline, or for a shape
// without an area a rect about its fill frame turned with it, so that it still shows where it is.
template <typename Use>
decltype(auto) withHaloOutline(const Shape& shape, std::int64_t angle, Use&& use)
{
    const pf::Rect fill = shape.fillFrame();
    if (QVRectIsValidNotZeroSize(fill))
        return use(shape.path());
    pf::Path outline = pf::Path::rect(QVRectNotZeroSize(fill));
    if (angle != 0)
        outline.transform(shape.rotationTransform(angle));
    return use(outline);
}

} // namespace

double Shape::strokeReachByLimit() const
{
    // A miter reaches half the width times the limit (the width at the zoom); caps and joins otherwise
    // stay within the width.
    if (strokeType_ == 3)
        return 0;
    const double width = std::fabs(strokeLineWidth_);
    const double limit = strokeLineJoin_ == 0 ? width * std::max(currentScale(), 1.0) : 0.0;
    return width * std::max(limit, 1.5) / 2;
}

pf::Rect Shape::paintBounds() const
{
    // Kept with the dirty rect: every query of a large page (the index, pictures) asks for it. At a scale the
    // page draws at for a while, the canvas's are kept.
    const pf::Rect& dirty = dirtyRect();
    const auto about = [&] { return paintBoundsAbout(QVCombineRects(dirty, renderRect()), 2.0 + strokeReachByLimit()); };
    if (drawsAtAnotherScale(currentScale()))
        return about();
    if (!paintBoundsKept_) {
        paintBounds_ = about();
        paintBoundsKept_ = true;
    }
    return paintBounds_;
}

bool Shape::showsScreenMarks() const { return selected_ || snapped_ || !provisionalConnection_.expired(); }

const pf::Rect& Shape::paintedRect() const
{
    // Connection marks come and go without a stamp of their own: worked out at each request while they
    // show. Selecting and snapping renew the stamp, and the halo reads nothing else a stamp does not
    // cover, so it is kept with the rect. The halo alone is far tighter than the dirty rect, whose margin
    // is the handles' reach: a dragged shape then repaints the shapes its halo meets, not those a
    // handle's length away.
    if (!provisionalConnection_.expired()) {
        paintedRect_ = dirtyRect();
        paintedRectStamp_ = 0;
        return paintedRect_;
    }
    const double scale = currentScale();
    if (paintedRectStamp_ != displayStamp_ || paintedRectScale_ != scale) {
        paintedBare_ = calcPaintedRect();
        paintedHaloKnown_ = false;
        paintedRectStamp_ = displayStamp_;
        paintedRectScale_ = scale;
    }
    if (!selected_ && !snapped_) {
        paintedRect_ = paintedBare_;
        return paintedRect_;
    }
    if (!paintedHaloKnown_) {
        paintedHalo_ = haloRect();
        paintedHaloKnown_ = true;
    }
    paintedRect_ = QVCombineRects(paintedBare_, paintedHalo_);
    return paintedRect_;
}

pf::Rect Shape::calcPaintedRect() const { return paintedRectFor(true); }

void Shape::takePaintedRectOf(const Shape& source)
{
    // Connection marks are worked out at each request; a kind that changed anything of its copy after the
    // copy was made has renewed its stamp, which leaves this one to be worked out again.
    if (source.paintedRectStamp_ != source.displayStamp_ || !source.provisionalConnection_.expired()
        || !provisionalConnection_.expired() || frame_ != source.frame_ || rotationAngle_ != source.rotationAngle_)
        return;
    paintedBare_ = source.paintedBare_;
    paintedHalo_ = source.paintedHalo_;
    paintedHaloKnown_ = source.paintedHaloKnown_;
    paintedRectScale_ = source.paintedRectScale_;
    paintedRectStamp_ = displayStamp_;
}

pf::Rect Shape::haloRect() const
{
    // As drawSelectionStrokeInContext strokes it, with the shape's cap and join; a miter as long as the
    // sharpest corner makes it, but for the limit that stroke sets: a longer one is bevelled (a callout's
    // tail reached across the page, and every paint drew it).
    const double scale = currentScale();
    if (!(scale > 0) || !std::isfinite(scale))
        return dirtyRect();
    const double halfWidth = std::fabs(haloLineWidth(*this)) / 2;
    const int join = std::clamp(strokeLineJoin_, 0, 2);
    const double limit = join == 0 ? std::max(strokeLineWidth_ * scale, 1.5) : std::numeric_limits<double>::infinity();
    return withHaloOutline(*this, rotationAngle_, [&](const pf::Path& outline) {
        const double factor = std::min(strokeReachFactor(outline, std::clamp(strokeLineCap_, 0, 2), join), limit);
        const double reach = halfWidth * factor + 0.5 + pagePointsPerPixel();
        const pf::Rect bounds = outline.controlPointBounds();
        return std::isfinite(reach) && QVRectIsValid(bounds) ? QVRectOutset(bounds, reach, reach) : dirtyRect();
    });
}

pf::Rect Shape::textPaintedRect() const
{
    if (!hasText())
        return pf::Rect::zero();
    // No band (hidden text) paints nothing, rather than a rect about the origin.
    const pf::Rect band = horizontalTextRectForText(*attributedText());
    return QVRectIsZero(band) ? band : textPaintedRectAbout(band);
}

pf::Rect Shape::textPaintedRectAbout(const pf::Rect& band) const
{
    // The letters' ink may pass the band a little.
    const pf::Rect inked = boundingRectForFrame(QVRectOutset(band, 2.0, 2.0));
    return textShadowHidden() ? inked : withTextShadowCast(inked, textShadowOffsetX_, textShadowOffsetY_, textShadowBlur_);
}

pf::Rect Shape::withShadowCast(const pf::Rect& r, double offsetX, double offsetY, double blur)
{
    // Three box blurs of sigma = blur / 2 spread at most one and a half blurs; a unit more for the
    // antialiased edges of what casts it.
    const double spread = 1.5 * std::fabs(blur) + 1.0;
    const pf::Rect cast = QVRectOutset(r.offsetBy(offsetX, offsetY), spread, spread);
    return QVRectIsValid(cast) ? QVCombineRects(r, cast) : r;
}

double Shape::pagePointsPerPixel() const
{
    const double scale = currentScale();
    return std::isfinite(scale) && scale > 0 ? 1.0 / scale : 1.0;
}

pf::Rect Shape::withTextShadowCast(const pf::Rect& r, double offsetX, double offsetY, double blur) const
{
    const double toPage = pagePointsPerPixel();
    return withShadowCast(r, offsetX * toPage, offsetY * toPage, blur * toPage);
}

pf::Rect Shape::paintedRectFor(bool byJoins) const { return paintedRectAbout(renderRect(), byJoins); }

pf::Rect Shape::paintedRectAbout(const pf::Rect& base, bool byJoins) const
{
    // The outline with its stroke as its sharpest join and caps reach, within what paintBounds allows
    // (and that, with its margin, when the kind paints more than its outline).
    const double pixel = pagePointsPerPixel();
    double stroke = strokeReachByLimit();
    if (!byJoins)
        stroke += 2.0;
    else if (strokeType_ != 3)
        stroke = std::min(stroke, std::fabs(strokeLineWidth_) / 2 * strokeReachFactor(path(), strokeLineCap_, strokeLineJoin_));
    // A stroke thinner than a pixel on screen is drawn a pixel wide.
    if (strokeType_ != 3 && strokeLineWidth_ > 0)
        stroke = std::max(stroke, pixel / 2);
    const pf::Rect outline = boundingRect();
    const pf::Rect stroked = QVRectIsZero(outline) ? outline : QVRectOutset(outline, stroke, stroke);
    const pf::Rect r = paintBoundsAbout(QVCombineRects(base, stroked), 0.0);
    // The canvas's half-point shift at small zooms, and a pixel of antialiasing.
    const double slack = 0.5 + pixel;
    return QVRectIsZero(r) ? r : QVRectOutset(r, slack, slack);
}

pf::Rect Shape::paintBoundsAbout(pf::Rect r, double reach) const
{
    // The filtered square is laid out unrotated and drawn turned with the shape.
    if (rotationAngle_ != 0 && hasContentFilters()) {
        const pf::Rect content = contentRect();
        const pf::Size square = offscreenImageRect().size;
        r = QVCombineRects(r, rotationTransform(rotationAngle_).apply(QVRectAroundPoint(QVRectGetMidMidPoint(content), square.width, square.height)));
    }
    // A blur spreads about one and a half times its radius (three box blurs of sigma = blur / 2).
    const auto spread = [](bool hidden, double blur, double dx, double dy) {
        return hidden ? 0.0 : 1.5 * std::fabs(blur) + std::fabs(dx) + std::fabs(dy) + 1.0;
    };
    reach += std::max(spread(fillShadowHidden_, fillShadowBlur_, fillShadowOffsetX_, fillShadowOffsetY_),
                      spread(strokeShadowHidden_, strokeShadowBlur_, strokeShadowOffsetX_, strokeShadowOffsetY_));
    // The text casts its own shadow, if any, and no other.
    return QVCombineRects(QVRectOutset(r, reach, reach), textPaintedRect());
}

void Shape::drawInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    if (composition_ && !dirtyRect().intersects(dirty)) {
        // On screen the redisplay rect decides. An export draws everything for an empty rect (an image
        // of the shape alone), and otherwise only what can reach the rect: a loupe's region of the page
        // must not redraw the whole page.
        if (!composition_->isExporting() || (!dirty.isEmpty() && !paintBounds().intersects(dirty)))
            return;
    }
    // Before the hidden test: a hidden selected shape still shows its halo.
    if (!marksOff_ && !drawsHaloOverFill())
        drawHaloInContext(context);
    if (hidden_)
        return;
    {
        pf::SavedGState saved(context);
        context.setAlpha(opacity_);
        if (pageIsDrawingThumbnail() || !hasContentFilters())
            drawContentInContextDirtyRect(context, dirty);
        else
            drawFilteredContentInContext(context);
        drawTextInContext(context);
    }
    if (!marksOff_ && !provisionalConnection_.expired() && composition_ && composition_->isConnectionFlashOn() && !pageIsDrawingThumbnail()
        && !pageIsDrawingLoupe()) {
        pf::SavedGState saved(context);
        context.setAlpha(opacity_);
        drawConnectionHandlesInContextDirtyRect(context, dirty);
    }
}

void Shape::drawLookInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    // Kinds draw through their own drawInContextDirtyRect; the flag reaches the layers it draws.
    struct MarksOff {
        bool& flag;
        bool was;
        ~MarksOff() { flag = was; }
    } off{marksOff_, marksOff_};
    marksOff_ = true;
    drawInContextDirtyRect(context, dirty);
}

void Shape::drawContentInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    {
        pf::SavedGState saved(context);
        drawFillInContext(context);
    }
    if (drawsHaloOverFill()) {
        pf::SavedGState saved(context);
        // The halo's own colour, whatever the shape's opacity.
        context.setAlpha(1);
        if (haloPictures_)
            haloPictures_->drawHalo(context, *this);
        else
            drawHaloInContext(context);
    }
    drawImageInContextDirtyRect(context, dirty);
    pf::SavedGState saved(context);
    drawAllStrokeInContext(context);
}

// ---- fill ----

pf::Path Shape::adjustedFillPath(const pf::Path& path) const
{
    if (isFillShiftedHalfPoint())
        return path.transformed(fillShift());
    return path;
}

void Shape::dropFinalFillPathsMadeOnOtherGrid()
{
    const bool onGrid = isOnHalfPointGrid();
    if (onGrid == finalFillPathsOnHalfPointGrid_)
        return;
    dropFinalFillPaths();
    finalFillPathsOnHalfPointGrid_ = onGrid;
}

void Shape::dropFinalFillPaths()
{
    finalFillPath_.reset();
    finalGradientFillPath_.reset();
    finalFillIsOutline_ = false;
    finalGradientFillIsFill_ = false;
}

const pf::Path* Shape::preparedFinalFillPath()
{
    dropFinalFillPathsMadeOnOtherGrid();
    if (!finalFillPath_ && !finalFillIsOutline_)
        if (std::optional<pf::Path> p = fillPath()) {
            // Usually the outline the stroke draws: fill and stroke then read one Qt path (a page's worth
            // of them outgrows the cache).
            pf::Path adjusted = adjustedFillPath(*p);
            if (sameOutline(adjusted, path()))
                finalFillIsOutline_ = true;
            else
                finalFillPath_ = std::make_unique<const pf::Path>(std::move(adjusted));
        }
    return finalFillPath();
}

const pf::Path* Shape::preparedFinalGradientFillPath()
{
    dropFinalFillPathsMadeOnOtherGrid();
    if (!finalGradientFillPath_ && !finalGradientFillIsFill_)
        if (std::optional<pf::Path> p = gradientFillPath()) {
            pf::Path adjusted = adjustedFillPath(*p);
            // Usually the same outline as the fill: then both are known equal at a glance on every draw.
            const pf::Path* fill = preparedFinalFillPath();
            if (fill && sameOutline(adjusted, *fill))
                finalGradientFillIsFill_ = true;
            else
                finalGradientFillPath_ = std::make_unique<const pf::Path>(std::move(adjusted));
        }
    return finalGradientFillPath();
}

void Shape::drawFillInContext(pf::GraphicsContext& context)
{
    if (hidden_ || !QVRectIsValidNotZeroSize(fillFrame()))
        return;
    const pf::Path* fill = preparedFinalFillPath();
    if (!fill)
        return;
    // With filters the shadow falls under the filtered image instead. The filters are asked last: finding
    // them reads parts of the shape a page of shapes without shadows need not bring into the cache.
    const bool shadow = !fillShadowHidden_ && !pageIsDrawingThumbnail() && !hasContentFilters();
    if (fillType_ == 0) {
        // No colour: nothing to fill with (the context's leftover colour would be arbitrary).
        if (!fillColor_)
            return;
        if (shadow)
            setFillShadowInContext(context);
        context.setFillColor(*fillColor_);
        context.fillPath(*fill);
    } else if (fillType_ == 1 || fillType_ == 2) {
        const pf::Path* area = preparedFinalGradientFillPath();
        if (!area || area->isEmpty())
            return;
        if (shadow)
            setFillShadowInContext(context);
        // With a shadow, one layer, so that the shadow falls under the gradient as one object (a clip on
        // the gradient itself would clip its shadow away). Without one the layer would change nothing.
        const bool layer = context.gstate().shadow.has_value();
        if (layer) {
            context.saveGState();
            boundLayerToFillAndShadow(context, fill->bounds());
            context.beginTransparencyLayer();
        }
        // The gradient's colours spread over its own path, but they paint exactly the fill's outline (the
        // one stroked): clipped to the fill inside another outline, pixels of the fill outside that outline
        // would stay unpainted, a sliver between fill and stroke.
        if (fillType_ == 1)
            context.drawLinearGradientInPath(gradient(), *area, fillGradientAngle(), *fill);
        else
            context.drawRadialGradientInPath(gradient(), *area, pf::Point(0, 0), *fill);
        if (layer) {
            context.endTransparencyLayer();
            context.restoreGState();
        }
    }
}

// ---- shadows ----

void Shape::installShadow(pf::GraphicsContext& context, double offsetX, double offsetY, double blur,
                          const pf::OptionalColor& color) const
{
    const double s = currentScale();
    if (!pageIsExporting() && (s < 1.0 || s > 2.0))
        return;
    if (!color) {
        context.clearShadow();
        return;
    }
    // Stored y-down; the context's offsets point up.
    context.setShadow(pf::Size(offsetX * s, -offsetY * s), blur * s, *color);
}

void Shape::setFillShadowInContext(pf::GraphicsContext& context) const
{
    installShadow(context, fillShadowOffsetX_, fillShadowOffsetY_, fillShadowBlur_, fillShadowColor_);
}

void Shape::setStrokeShadowInContext(pf::GraphicsContext& context) const
{
    installShadow(context, strokeShadowOffsetX_, strokeShadowOffsetY_, strokeShadowBlur_, strokeShadowColor_);
}

// ---- strokes ----

void Shape::drawAllStrokeInContext(pf::GraphicsContext& context)
{
    if (hidden_ || (!isPointer() && !QVRectIsValidNotZeroSize(frame_)))
        return;
    if (strokeType_ == 3 || !(strokeLineWidth_ >= 1.0))
        return;
    if (!strokeShadowHidden_ && !pageIsDrawingThumbnail() && !hasContentFilters())
        setStrokeShadowInContext(context);
    drawStrokeInContext(context);
    drawArrowsInContext(context);
}

void Shape::drawStrokeInContext(pf::GraphicsContext& context) { drawStrokeAlongPathInContext(context, path()); }

void Shape::drawStrokeAlongPathInContext(pf::GraphicsContext& context, const pf::Path& path)
{
    setStrokeLineDashInContext(context);
    double width = strokeLineWidth_;
    if (pageIsDrawingThumbnail())
        width /= std::max(currentScale(), 1.0);
    if (strokeColor_)
        drawStrokeInContextColorPathLineWidth(context, *strokeColor_, path, width);
}

void Shape::setStrokeLineDashInContext(pf::GraphicsContext& context) const
{
    if (const std::optional<LineDash>& dash = strokeLineDash())
        setStrokeLineDashInContext(*dash, context);
}

void Shape::setStrokeLineDashInContext(const LineDash& dash, pf::GraphicsContext& context)
{
    std::array<double, 2> lengths{};
    const unsigned count = dash.getLengths(lengths);
    context.setLineDash(dash.phase(), std::vector<double>(lengths.begin(), lengths.begin() + count));
}

void Shape::drawStrokeInContextColorPathLineWidth(pf::GraphicsContext& context, const pf::Color& color,
                                                  const pf::Path& path, double lineWidth) const
{
    if (pageIsDrawingThumbnail())
        lineWidth = thumbnailLineWidthForLineWidth(lineWidth);
    // Whole points on screen.
    setStrokeStyle(context, *this, color, std::round(std::fabs(lineWidth)));
    if (isStrokeShiftedHalfPoint()) {
        if (!evenStroke_)
            evenStroke_ = std::make_unique<EvenStroke>();
        if (!sameStrokePath(path, evenStroke_->source)) {
            // Made before the copy, so that the copy shares it and later draws know it equal at a glance.
            (void)path.toQt();
            evenStroke_->source = path;
            evenStroke_->shifted = path.transformed(evenStrokeShift());
        }
        context.strokePath(evenStroke_->shifted);
    } else {
        context.strokePath(path);
    }
}

double Shape::stroke1LineWidth() const
{
    return 2.0 * strokeLineWidth_ + (isStrokeEven() ? 0.0 : 1.0);
}

double Shape::stroke2LineWidth() const
{
    return 3.0 * strokeLineWidth_ + (isStrokeEven() ? 0.0 : 1.5);
}

void Shape::drawStroke1InContext(pf::GraphicsContext& context) const
{
    if (stroke1Color_)
        drawStrokeInContextColorPathLineWidth(context, *stroke1Color_, path(), stroke1LineWidth());
}

void Shape::drawStroke2InContext(pf::GraphicsContext& context) const
{
    if (stroke2Color_)
        drawStrokeInContextColorPathLineWidth(context, *stroke2Color_, path(), stroke2LineWidth());
}

// ---- highlights ----

void Shape::drawHaloInContext(pf::GraphicsContext& context) const
{
    if (!showsHalo())
        return;
    pf::SavedGState saved(context);
    drawSelectionStrokeInContext(context);
}

bool Shape::drawsHaloOverFill() const
{
    if (marksOff_ || hidden_ || !showsHalo() || !paintsFill() || !QVRectIsValidNotZeroSize(fillFrame()))
        return false;
    const bool filled = fillType_ == 0 ? fillColor_ && fillColor_->alpha > 0 : fillType_ == 1 || fillType_ == 2;
    // Filtered, the content is one picture and the halo stays under it. Filters are asked last: finding
    // them reads parts of the shape that a page of selected shapes need not bring into the cache.
    return filled && path().hasOpenSubpath() && !hasContentFilters();
}

bool Shape::showsHalo() const
{
    return (selected_ || snapped_) && !pageIsDrawingThumbnail() && !pageIsDrawingLoupe() && !pageIsExporting();
}

void Shape::drawSelectionStrokeInContext(pf::GraphicsContext& context) const
{
    if (!context.drawsToScreen() || !showsHalo())
        return;
    const HaloStroke stroke = haloStroke();
    withHaloOutline(*this, rotationAngle_, [&](const pf::Path& outline) { strokeHalo(context, stroke, outline); });
}

Shape::HaloStroke Shape::haloStroke() const
{
    const ShapeClass& k = shapeClass();
    HaloStroke stroke;
    stroke.color = locked_ ? k.lockedSelectionStrokeColor() : selected_ ? k.selectionStrokeColor() : k.snapStrokeColor();
    stroke.width = haloLineWidth(*this);
    // As every shape stroke: the shape's cap and join, a miter limit of the stroke width at the zoom.
    stroke.cap = std::clamp(strokeLineCap_, 0, 2);
    stroke.join = std::clamp(strokeLineJoin_, 0, 2);
    stroke.miterLimit = strokeLineWidth_ * currentScale();
    return stroke;
}

void Shape::strokeHalo(pf::GraphicsContext& context, const HaloStroke& stroke, const pf::Path& outline)
{
    context.setShouldAntialias(true);
    context.setStrokeColor(stroke.color);
    context.setLineWidth(stroke.width);
    context.setLineCap(static_cast<pf::LineCap>(stroke.cap));
    context.setLineJoin(static_cast<pf::LineJoin>(stroke.join));
    context.setMiterLimit(stroke.miterLimit);
    context.strokePath(outline);
}
