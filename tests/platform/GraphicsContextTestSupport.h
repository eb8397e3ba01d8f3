// Pixel helpers for the rendering tests of the graphics context.
#pragma once

#include "platform/graphics/Path.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace pf::test {

inline int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

// Un-premultiplied colour of a pixel.
inline QColor colorAt(const QImage& image, int x, int y) { return image.pixelColor(x, y).toRgb(); }

// The largest difference of any channel of any pixel of two pictures of one size.
inline int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

} // namespace pf::test
