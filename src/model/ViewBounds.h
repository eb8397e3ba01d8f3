// How large a page may be shown. The canvas is one widget the size of the page at its zoom plus its margins,
// and a widget's sides stop at QWIDGETSIZE_MAX (16,777,215 px): past that the view would show the wrong
// place, so a zoom at which the page does not fit is not used (the largest step that fits is).
#pragma once

#include "platform/foundation/Geometry.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace viewBounds {

// QWIDGETSIZE_MAX, and the free room the canvas keeps on each side of the page, in pixels.
inline constexpr double widgetLimit = 16777215;
inline constexpr double margin = 50;

// The zoom codes the zoom menu offers, smallest first (Composition::zoomScaleForIndex gives each scale).
inline constexpr std::array<std::int64_t, 15> zoomSteps{-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 10, 20, 30, 40, 50};

// Whether a page of this size, shown at scale, fits one widget.
inline bool fits(const pf::Size& page, double scale)
{
    const double side = std::fmax(std::fabs(page.width), std::fabs(page.height));
    return side * scale + 2 * margin <= widgetLimit;
}

// The zoom code index, or the largest step below it at which a page of this size fits; the smallest step
// when none does (CompositionGeometry.cpp).
std::int64_t fittingZoomStep(const pf::Size& page, std::int64_t index);

} // namespace viewBounds
