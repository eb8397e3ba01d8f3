// A fill that reaches far past what a painter can paint (a callout's tail across the page, under a dirty
// rect of a few hundred pixels) costs Qt's rasterizer every row and cell it spans on the device, seen or
// not. Cut to a little more than the paintable rect first, it covers each pixel there as before.
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

class QPainter;

namespace pf {

// What p can paint, in its coordinates under no world transform: its device, within its clip and the
// system's (a widget's paint region). p's world transform must be the identity.
QRectF paintableRect(const QPainter& p);

// Whether a fill whose device bounds are `bounds` is worth cutting to `paintable` before it is filled.
bool fillReachesFarPast(const QRectF& bounds, const QRectF& paintable);

// path's fill through toDevice (affine), cut to `rect` grown by two pixels, in device space with path's
// fill rule: inside rect it covers exactly what path does. A subpath wholly inside keeps its curves; one
// reaching out is flattened to within a twentieth of a pixel where it can meet rect, then cut.
QPainterPath fillCutToRect(const QPainterPath& path, const QTransform& toDevice, const QRectF& rect);

} // namespace pf
