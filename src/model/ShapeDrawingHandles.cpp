// The connection targets a shape shows while a connector end is dragged over it.
#include "model/Shape.h"

#include "geometry/QVRect.h"
#include "platform/graphics/GraphicsContext.h"

#include <utility>

namespace {

const pf::Color cyan(0, 1, 1, 1);

} // namespace

// Strokes the outline with a cyan ring, then draws a target at the connection's location unless
// that is (0, 0). While the connection is uncommitted, it also draws targets at the snap rect's
// side midpoints and centre, leaving out the edge the connection already takes.
void Shape::drawConnectionHandlesInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty) const
{
    (void)dirty;
    // An expired connection draws nothing.
    const std::shared_ptr<const ShapeConnection> connection = provisionalConnection_.lock();
    if (!connection || !context.drawsToScreen())
        return;
    // Saved and restored by hand, so the alpha and stroke settings made here stay out of later
    // layers.
    context.saveGState();
    // Overrides the shape's opacity set by the caller.
    context.setAlpha(1.0);
    const double s = currentScale();
    drawStrokeInContextColorPathLineWidth(context, cyan, path(), 3 / s);
    // Sizes are divided by the zoom so that they hold in screen points: at scale 2 a target is a
    // 5-point square outset by 1, 7 page points across, 14 on screen.
    const auto handleRect = [s](pf::Point p) { return QVRectOutset(QVSquareAroundPoint(p, 10 / s), 2 / s, 2 / s); };

    const pf::Point active = connection->locationInComposition();
    if (active != pf::Point(0, 0))
        drawConnectionHandleInContextRectActive(context, handleRect(active), true);
    if (!connection->isCommitted()) {
        const pf::Rect r = snapRect();
        const QVRectEdge taken = connection->shapeEdge();
        // The side targets only while the sides are upright; the centre always.
        if (rotationAngle_ == 0) {
            for (const auto& [edge, point] : {std::pair{QVRectEdgeLeft, QVRectGetMidLefPoint(r)},
                                              {QVRectEdgeRight, QVRectGetMidRitPoint(r)},
                                              {QVRectEdgeTop, QVRectGetTopMidPoint(r)},
                                              {QVRectEdgeBottom, QVRectGetBotMidPoint(r)}})
                if (taken != edge)
                    drawConnectionHandleInContextRectActive(context, handleRect(point), false);
        }
        if (taken != QVRectEdgeMid)
            drawConnectionHandleInContextRectActive(context, handleRect(QVRectGetMidMidPoint(r)), false);
    }
    context.restoreGState();
}

void Shape::drawConnectionHandleInContextRectActive(pf::GraphicsContext& context, const pf::Rect& rect,
                                                    bool active) const
{
    const double s = currentScale();
    const auto grown = [&rect](double by) { return QVRectOutset(rect, by, by); };

    // The active target's outer circle grows 5 screen points each side so it stands out.
    const pf::Path outer = pf::Path::oval(active ? grown(5 / s) : rect);
    context.setFillColor(pf::Color::white());
    context.fillPath(outer);
    context.setStrokeColor(cyan);
    context.setLineWidth(2 / s);
    context.strokePath(outer);

    // The gradient disc is 3 points inside the outer circle for idle targets, or 2 inside it for
    // the active one.
    const pf::Path middle = pf::Path::oval(active ? grown(3 / s) : grown(-3 / s));
    context.drawLinearGradientInPath(shapeClass().handleGradient(), middle, 90);

    // An explicit width: no process-wide default line width is changed for later paths.
    context.setStrokeColor(pf::Color(0, 0, 0, 0.3));
    context.setLineWidth(1 / s);
    context.strokePath(pf::Path::oval(active ? grown(1 / s) : grown(-1 / s)));
}
