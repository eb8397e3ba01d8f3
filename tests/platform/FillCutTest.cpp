// A fill cut to the paintable rect must cover each pixel there as the whole fill does, for either fill
// rule, curves, holes and transforms, at small and large coordinates; and what is left must lie near the
// rect, or the cut spares the rasterizer nothing.
#include "GraphicsContextTestSupport.h"

#include "platform/graphics/FillCut.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/PainterContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pf {
namespace {

constexpr int side = 96;
// The rect the picture is painted in: the middle of a picture of side x side.
const QRectF painted(28, 30, 40, 36);

QImage fillInto(const QPainterPath& path, const QTransform& transform)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(painted);
    p.setTransform(transform);
    p.fillPath(path, QColor(30, 90, 200));
    return image;
}

QPainterPath polygon(std::initializer_list<QPointF> points, Qt::FillRule rule = Qt::OddEvenFill)
{
    QPainterPath path;
    path.setFillRule(rule);
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

struct Case {
    std::string name;
    QPainterPath path;
    QTransform transform;
    int tolerance;  // straight edges land on the same lines; curves are flattened apart from Qt's own
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    // A callout's tail: from far off to a tip in the rect.
    all.push_back({"a thin tail from far off", polygon({{5000, 5000}, {5012, 5030}, {47, 50}}), QTransform(), 2});
    // The rect inside a long band between two far edges.
    all.push_back({"a band across", polygon({{-4000, -4000}, {4000, 4000}, {4000, 4030}, {-4000, -3970}}), QTransform(), 2});
    QPainterPath edge;
    edge.addEllipse(QPointF(2048, 48), 2000, 2000);  // its left edge runs through the rect at x = 48
    all.push_back({"a huge circle's edge", edge, QTransform(), 12});
    QPainterPath around;
    around.addEllipse(QPointF(48, 48), 3000, 1500);
    all.push_back({"a huge ellipse about the rect", around, QTransform(), 0});
    // Two overlapping squares turning the same way: winding fills their overlap, odd-even leaves it out.
    for (const Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill}) {
        QPainterPath squares;
        squares.setFillRule(rule);
        squares.addRect(-3000, -3000, 3050, 3050);
        squares.addRect(40, 40, 3000, 3000);
        all.push_back({rule == Qt::WindingFill ? "overlapping squares, winding" : "overlapping squares, odd-even",
                       squares, QTransform(), 2});
    }
    // A hole turning the other way, its edge through the rect, under the winding rule.
    QPainterPath holed = polygon({{-3000, -3000}, {3000, -3000}, {3000, 3000}, {-3000, 3000}}, Qt::WindingFill);
    holed.addPath(polygon({{50, 50}, {50, 2000}, {2000, 2000}, {2000, 50}}));
    holed.setFillRule(Qt::WindingFill);
    all.push_back({"a reversed hole", holed, QTransform(), 2});
    // Subpaths far away and wholly inside, curves and all, beside a far one.
    QPainterPath mixed = polygon({{6000, 6000}, {6100, 6000}, {6050, 6100}});
    mixed.addEllipse(QPointF(48, 48), 9, 7);
    mixed.addPath(polygon({{-900, 40}, {60, 44}, {60, 52}}));
    all.push_back({"far, inside and reaching subpaths", mixed, QTransform(), 2});
    // The tail at a million points, brought to the picture by a turn and a scale.
    QTransform turned;
    turned.translate(48, 48).rotate(30).scale(1e-3, 1e-3).translate(-1e6, -1e6);
    all.push_back({"a turned tail at a million", polygon({{1e6 + 5e6, 1e6 + 4e6}, {1e6 + 5.02e6, 1e6 + 4e6}, {1e6, 1e6}}),
                   turned, 2});
    // And a circle of a thousandth of a point, magnified.
    QPainterPath tiny;
    tiny.addEllipse(QPointF(0, 0), 5e-2, 5e-2);
    all.push_back({"a magnified circle's edge", tiny, QTransform::fromTranslate(-1952, 48).scale(4e4, 4e4), 12});
    return all;
}

TEST(FillCutTest, TheCutFillCoversThePaintedRectAsTheWholeFillAndLiesNearIt)
{
    for (const Case& c : cases()) {
        const QPainterPath cut = fillCutToRect(c.path, c.transform, painted);
        const QImage whole = fillInto(c.path, c.transform);
        int covered = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                covered += test::alphaAt(whole, x, y) > 0;
        EXPECT_GT(covered, 0) << c.name << ": nothing to compare";
        EXPECT_LE(test::largestDifference(whole, fillInto(cut, QTransform())), c.tolerance) << c.name;
        const QRectF reach = cut.controlPointRect();
        EXPECT_TRUE(cut.isEmpty() || painted.adjusted(-2.01, -2.01, 2.01, 2.01).contains(reach))
            << c.name << ": the cut reaches " << reach.x() << ", " << reach.y() << " " << reach.width() << " x "
            << reach.height();
    }
}

// A curve of absurd size (stored data may hold one), whose pieces about its ends meet the rect for every
// halving: the cut stays a small polygon.
TEST(FillCutTest, ACurveOfAbsurdSizeIsCutToABoundedPolygon)
{
    QPainterPath wild;
    wild.moveTo(48, 48);
    wild.cubicTo(1e30, -1e30, -1e30, -1e30, 50, 50);
    wild.lineTo(40, 60);
    const QPainterPath cut = fillCutToRect(wild, QTransform(), painted);
    EXPECT_LE(cut.elementCount(), 1000);
}

TEST(FillCutTest, OnlyFillsReachingFarPastThePaintableRectAreCut)
{
    const QRectF paintable(100, 100, 200, 150);
    EXPECT_FALSE(fillReachesFarPast(QRectF(-100, -100, 500, 400), paintable));  // within the margin
    EXPECT_TRUE(fillReachesFarPast(QRectF(120, 120, 20, 900), paintable));     // down far
    EXPECT_TRUE(fillReachesFarPast(QRectF(-400, 120, 450, 20), paintable));    // left far
    EXPECT_FALSE(fillReachesFarPast(QRectF(qQNaN(), 0, 10, 10), paintable));    // drawn as it is

    // A painter's paintable rect: its device within its clip, under no transform.
    QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    EXPECT_EQ(paintableRect(p), QRectF(0, 0, 320, 200));
    p.setClipRect(QRectF(-50, 20, 100, 30));
    EXPECT_EQ(paintableRect(p), QRectF(0, 20, 50, 30));
}

// Through the context: a solid and a gradient fill reaching far past a small clip paint there what they
// paint without it, the gradient's brush carried to where the cut path is.
TEST(FillCutTest, FarReachingFillsUnderASmallClipPaintWhatTheyPaintWithout)
{
    const Size size(400, 400);
    const Rect clip(150, 170, 40, 30);
    Path tail;
    tail.moveTo(Point(390, 395));
    tail.lineTo(Point(396, 380));
    tail.lineTo(Point(-100, -80));
    tail.close();
    const Path wide = Path::oval(Rect(-100, 180, 500, 400));
    const Gradient gradient(Color(1, 0, 0, 1), Color(0, 0, 1, 0.5));
    const auto paint = [&](bool clipped) {
        BitmapContext context(size, 1);
        // Half a point and a scale: the cut is made in device pixels.
        context.translate(0.5, 0.25);
        context.scale(1.5, 1.5);
        context.translate(-60, -60);
        if (clipped)
            context.clipToRect(clip);
        context.setFillColor(Color(0.1, 0.5, 0.3, 0.8));
        context.fillPath(tail);
        context.drawLinearGradientInPath(gradient, wide, 30);
        return context.bitmap();
    };
    // Each reaches past the clip by far more than it does past the whole picture: only the clipped one is cut.
    const QImage whole = paint(false), cut = paint(true);
    // The clip's pixels in the device, (clip - 60) * 1.5 + (0.5, 0.25), less the antialiased rim.
    const QRect seen = QRectF(135.5, 165.25, 60, 45).toAlignedRect().adjusted(1, 1, -1, -1);
    EXPECT_LE(test::largestDifference(whole.copy(seen), cut.copy(seen)), 2);
}

} // namespace
} // namespace pf
