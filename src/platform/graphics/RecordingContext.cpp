/*
 * Implements the paint and clip hooks of GraphicsContext by appending one RecordedCall for each
 * call, stamped with the graphics state at that moment. No pixels are produced. Each hook calls
 * add() first, then fills in only the fields that belong to its operation.
 */
#include "platform/graphics/RecordingContext.h"

#include <QGlyphRun>

namespace pf {

RecordingContext::RecordingContext(const QRectF& deviceBounds, bool drawsToScreen, const AffineTransform& base)
    : GraphicsContext(base, 1.0, drawsToScreen), bounds_(deviceBounds)
{
}

RecordedCall& RecordingContext::add(const char* operation)
{
    // The reference returned points into calls_ and can be moved by the next emplace_back; each
    // hook finishes filling its call before any other add.
    calls_.emplace_back();
    calls_.back().operation = operation;
    calls_.back().state = gstate();
    return calls_.back();
}

void RecordingContext::paintFill(const Path& path, WindingRule rule)
{
    RecordedCall& c = add("fill");
    c.path = path;
    c.rule = rule;
}

void RecordingContext::paintStroke(const Path& path, const LineStyle& style)
{
    RecordedCall& c = add("stroke");
    c.path = path;
    c.line = style;
}

void RecordingContext::paintClear(const Rect& r) { add("clear").rect = r; }

void RecordingContext::paintGlyphs(const QGlyphRun& run, Point origin)
{
    RecordedCall& c = add("glyphs");
    c.origin = origin;
    // The run's bounds, shifted by the origin, so they are in the same coordinates as origin.
    c.rect = Rect::fromQt(run.boundingRect().translated(origin.toQt()));
    const QList<quint32> indexes = run.glyphIndexes();
    c.glyphs.assign(indexes.begin(), indexes.end());
}

// Only the gradient and its geometry are kept; the painted region is not recorded.
void RecordingContext::paintGradient(const Gradient& g, const GradientPaint& geometry, const Path&)
{
    RecordedCall& c = add("gradient");
    c.gradient = g;
    c.radial = geometry.radial;
    c.start = geometry.start;
    c.end = geometry.end;
    c.startRadius = geometry.startRadius;
    c.endRadius = geometry.endRadius;
}

// The bitmap's pixels are not kept, only where it was drawn from and to.
void RecordingContext::paintBitmap(const QImage&, const QRectF& sourcePixels, const Rect& dest, bool flipRows,
                                   BlendMode op, double fraction)
{
    RecordedCall& c = add("image");
    c.rect = dest;
    c.source = Rect::fromQt(sourcePixels);
    c.flipRows = flipRows;
    c.operationMode = op;
    c.fraction = fraction;
}

void RecordingContext::pushLayer() { add("beginLayer"); }

// add() stamps the current state; endLayer replaces it with the outer state that popLayer was
// given.
void RecordingContext::popLayer(const GState& outer) { add("endLayer").state = outer; }

void RecordingContext::clipChanged(const char* operation, const Path* path, WindingRule rule)
{
    RecordedCall& c = add(operation);
    // A clip without a path leaves the default Path in the record; the rule is always stored.
    if (path)
        c.path = *path;
    c.rule = rule;
}

} // namespace pf
