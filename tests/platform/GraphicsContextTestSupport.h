// Pixel helpers for the rendering tests of the graphics context.
#pragma once

#include "platform/graphics/Path.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>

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

// Text as a layout hands it over: a run of glyphs of one font at a pixel size, a fixed advance apart.
inline QGlyphRun glyphRun(const QString& text, int pixelSize, double advance)
{
    QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
    font.setPixelSize(pixelSize);
    QGlyphRun run;
    run.setRawFont(font);
    const QList<quint32> indexes = font.glyphIndexesForString(text);
    run.setGlyphIndexes(indexes);
    QList<QPointF> positions;
    for (int i = 0; i < indexes.size(); ++i)
        positions.append(QPointF(i * advance, 0));
    run.setPositions(positions);
    return run;
}

} // namespace pf::test
