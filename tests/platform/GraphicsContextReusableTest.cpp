// A reusable drawing (a handle) on a screen's context is kept as pixels and put down again wherever it
// lands on the same fraction of a pixel. What it shows must be what drawing it there shows, under the
// same transform and clip, whether made or reused; anywhere the pixels could not be the same it is drawn.
#include "GraphicsContextTestSupport.h"

#include "platform/graphics/Gradient.h"
#include "platform/graphics/PainterContext.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace pf {
namespace {

constexpr int side = 80;

using test::largestDifference;

// A handle's kind of drawing about a square at `at`: a fill, a whole-point outline, a gradient face
// and a round ring partly covering pixels, all in the state's colours.
void drawHandle(GraphicsContext& c, Point at)
{
    const Rect square(at.x, at.y, 7, 7);
    c.fillRect(square);
    c.strokeRect(square);
    c.drawLinearGradientInRect(Gradient(Color(0.2, 0.5, 1, 1), Color(0.6, 0.8, 1, 1)), square.insetBy(2, 2), 90);
    c.strokePath(Path::oval(Rect(at.x + 1.3, at.y + 1.3, 4.4, 4.4)));
}

Rect boundsOf(Point at) { return Rect(at.x - 1, at.y - 1, 9, 9); }

// Something beneath, for the drawing's edges to blend with.
void drawBackdrop(GraphicsContext& c)
{
    c.setFillColor(Color(0.9, 0.3, 0.1, 0.6));
    c.fillPath(Path::oval(Rect(3.2, 5.1, 60, 41)));
    c.setFillColor(Color::white());
    c.setStrokeColor(Color(0.4, 0.4, 0.4, 1));
}

struct Placement {
    const char* name;
    AffineTransform ctm;
    std::vector<Point> places;  // each drawn in turn
    std::optional<Rect> clip;   // user space
};

// The same drawings straight, and through drawReusable; answers the two pictures and how often the
// reusable drawing was made.
struct Drawn {
    QImage direct, reused;
    int made = 0;
};

// Pictures are kept for the thread: each case draws under a key of its own.
Drawn drawBoth(const Placement& placement, bool onScreen, const std::function<void(GraphicsContext&)>& setUp = {})
{
    static int cases = 0;
    const QByteArray key = "handle " + QByteArray::number(++cases);
    Drawn d;
    for (const bool reusable : {false, true}) {
        BitmapContext context({side, side}, 1, true, onScreen);
        drawBackdrop(context);
        context.concat(placement.ctm);
        if (placement.clip)
            context.clipToRect(*placement.clip);
        if (setUp)
            setUp(context);
        for (const Point& at : placement.places) {
            if (reusable)
                context.drawReusable(key, boundsOf(at), [&](GraphicsContext& c) {
                    ++d.made;
                    drawHandle(c, at);
                });
            else
                drawHandle(context, at);
        }
        (reusable ? d.reused : d.direct) = context.bitmap();
    }
    return d;
}

// A picture put down again equals a drawing made there up to a level of a partly covered pixel: the
// drawing's own layers blend over transparency first, then over the page, rounding once more.
TEST(GraphicsContextReusable, APictureShowsWhatDrawingItThereShowsAndIsMadeOncePerPhase)
{
    const Placement placements[] = {
        {"whole points, three places", AffineTransform::identity(), {{10, 10}, {30, 12}, {50, 40}}, {}},
        {"half points, twice", AffineTransform::identity(), {{10.5, 20.5}, {40.5, 30.5}}, {}},
        {"two phases", AffineTransform::identity(), {{10.25, 20.75}, {40.25, 30.75}, {11.5, 50.5}}, {}},
        {"zoomed", AffineTransform{1.5, 0, 0, 1.5, 0.25, 0.5}, {{5, 5}, {25, 5}}, {}},
        {"y up", AffineTransform{1, 0, 0, -1, 0, side}, {{10.5, 10.5}, {40.5, 30.5}}, {}},
        {"under a clip", AffineTransform::identity(), {{10.5, 10.5}, {30.5, 10.5}}, Rect(12, 12, 22, 4)},
    };
    const int phases[] = {1, 1, 2, 1, 1, 1};
    for (std::size_t i = 0; i < std::size(placements); ++i) {
        SCOPED_TRACE(placements[i].name);
        const Drawn d = drawBoth(placements[i], true);
        EXPECT_LE(largestDifference(d.direct, d.reused), 1);
        EXPECT_EQ(d.made, phases[i]);
    }
}

// The state it starts from is part of what it is: under one key, another fill colour is another picture,
// and each shows what drawing it shows.
TEST(GraphicsContextReusable, TheStateItStartsFromMakesAnotherPicture)
{
    const Point at(10.5, 10.5);
    const auto draw = [&](const Color& fill, bool reusable, int& made) {
        BitmapContext context({side, side}, 1, true, true);
        context.setFillColor(fill);
        if (reusable)
            context.drawReusable("one key", boundsOf(at), [&](GraphicsContext& c) {
                ++made;
                drawHandle(c, at);
            });
        else
            drawHandle(context, at);
        return context.bitmap();
    };
    int made = 0;
    for (const Color& fill : {Color::white(), Color(1, 0, 0, 1), Color::white()}) {
        const QImage reused = draw(fill, true, made);
        EXPECT_LE(largestDifference(reused, draw(fill, false, made)), 1);
    }
    EXPECT_EQ(made, 2);
}

// Off the screen, turned, faded or shadowed, nothing is kept: each drawing is made where it lands.
TEST(GraphicsContextReusable, WhereThePixelsCouldDifferItIsDrawnEachTime)
{
    const std::vector<Point> twice{{10.5, 10.5}, {40.5, 30.5}};
    struct Case {
        const char* name;
        bool onScreen;
        AffineTransform ctm;
        std::function<void(GraphicsContext&)> setUp;
    };
    const Case cases[] = {
        {"an export", false, AffineTransform::identity(), {}},
        {"turned", true, AffineTransform{0.8, 0.6, -0.6, 0.8, 30, 0}, {}},
        {"faded", true, AffineTransform::identity(), [](GraphicsContext& c) { c.setAlpha(0.5); }},
        {"shadowed", true, AffineTransform::identity(), [](GraphicsContext& c) { c.setShadow({2, -2}, 3); }},
        {"under a clip of parts of pixels", true, AffineTransform::identity(),
         [](GraphicsContext& c) { c.clipToRect(Rect(12, 12, 22, 3.5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = drawBoth({c.name, c.ctm, twice, {}}, c.onScreen, c.setUp);
        EXPECT_EQ(largestDifference(d.direct, d.reused), 0);
        EXPECT_EQ(d.made, 2);
    }
}

} // namespace
} // namespace pf
