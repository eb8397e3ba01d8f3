// A shape's redisplay rect and its far tighter painted rect must hold everything it paints on screen, or a
// move or a restyle leaves trails: every kind, filtered, shadowed, with text and turned, with a selection's
// or a snap's halo, made in the style a heavily styled one left, at four zooms.
#include "canvas/support/CanvasFixture.h"
#include "support/HeavyStyle.h"

#include "geometry/QVRect.h"
#include "model/FilterSpec.h"
#include "model/Metrics.h"
#include "model/Parent.h"
#include "model/ShapeClass.h"
#include "model/StickyDefaults.h"
#include "shapes/AbstractPointer.h"
#include "shapes/Callout.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/PainterContext.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

// How a case's shape is made and styled, in the order the cases run: each kind's shapes made after its
// heavily styled one take that style (the sticky defaults), the others are made as the library makes them.
struct Look {
    const char* name;
    bool afterHeavy = false;
    bool heavy = false;
    bool filtered = false;
    // The first border: a halo about a resizing text's glyphs.
    bool border = false;
    bool selected = false;
    bool snapped = false;
};

const Look looks[] = {
    {", plain"},
    {", selected", false, false, false, false, true},
    {", snapped", false, false, false, false, false, true},
    {"", false, true},
    // Text often reaches far beyond a frame made for the library's look.
    {", made after a heavily styled one", true},
    {", made after a heavily styled one, with a border", true, false, false, true},
    {", filtered", false, true, true},
};

// The shape drawn alone on screen at its page's zoom, in a picture well beyond what it can paint (so that
// nothing is cut off by its edges), and the pixels it painted outside a rect of view points.
struct DrawnAlone {
    DrawnAlone(Canvas& canvas, Shape& shape, double zoom)
    {
        const pf::Rect p = canvas.pageDrawingRect();
        pageToView = pf::AffineTransform{zoom, 0, 0, zoom, p.x(), p.y()};
        region = QVRectOutset(pageToView.apply(shape.paintBounds()), 40, 40).integral();
        pf::BitmapContext context(region.size, 1.0, true, true);
        context.translate(-region.x(), -region.y());
        context.translate(p.x(), p.y());
        context.scale(zoom, zoom);
        shape.drawInContextDirtyRect(context, shape.dirtyRect());
        image = context.bitmap();
    }
    int pixelsOutside(const pf::Rect& covered) const
    {
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0 && !covered.contains(pf::Rect(region.x() + x, region.y() + y, 1, 1)))
                    ++outside;
        }
        return outside;
    }
    pf::AffineTransform pageToView;
    pf::Rect region;
    QImage image;
};

class CanvasDrawingDirtyRectTest : public CanvasFixture {};

TEST_F(CanvasDrawingDirtyRectTest, EveryKindPaintsInsideItsDirtyRectOnScreen)
{
    canvas->selectNone();
    for (const auto& child : Composition::Children(page->children()))
        if (child->isSavable())
            page->removeShape(child);
    for (const double zoom : {0.25, 0.5, 1.0, 2.0}) {
        page->setOverrideZoomScale(zoom);
        canvas->updateForZoomScale();
        for (const ShapeClass* kind : pf::ClassRegistry::shared().classesOfKind<ShapeClass>()) {
            if (kind->title().isEmpty() || kind->isSubclassOf(Parent::staticClass()))
                continue;
            for (const Look& look : looks) {
                const std::string what = kind->className().toStdString() + look.name + " at " + std::to_string(zoom);
                const auto make = [&] { return kind->libraryListItemShapeWithFrame({300, 250, 90, 56}); };
                auto shape = look.afterHeavy ? make() : StickyDefaults::doWithoutStickySettingOrGetting(make);
                page->addShape(shape);
                if (look.filtered) {
                    auto blur = FilterSpec::filterSpec();
                    blur->setType(1);
                    blur->setEnabled(true);
                    shape->setContentFilterSpecs({blur});
                }
                if (look.heavy)
                    styleHeavily(*shape);
                // Not kept as the style to come: the next zoom's shapes made after a heavy one have none.
                if (look.border)
                    StickyDefaults::doWithoutStickySetting([&] { shape->setStroke1Enabled(true); });
                canvas->selectNone();
                shape->setSelected(look.selected);
                shape->setSnapped(look.snapped);
                const DrawnAlone drawn(*canvas, *shape, zoom);
                // Antialiasing may touch the pixel next to the dirty rect; the painted rect holds that pixel.
                EXPECT_EQ(drawn.pixelsOutside(QVRectOutset(drawn.pageToView.apply(shape->dirtyRect()), 1, 1)), 0)
                    << what << ": dirty rect " << pf::toString(shape->dirtyRect()).toStdString();
                EXPECT_EQ(drawn.pixelsOutside(drawn.pageToView.apply(shape->paintedRect())), 0)
                    << what << ": painted rect " << pf::toString(shape->paintedRect()).toStdString();
                page->removeShape(shape);
            }
        }
    }
}

// A halo's miter longer than its stroke's limit is bevelled: a selected callout whose thin tail reaches far
// paints about its outline, not a rect as long as the unlimited miter at the tail's tip (which was wider
// than the page, so that every paint of the page drew it), and still within its painted rect.
TEST_F(CanvasDrawingDirtyRectTest, AHalosPaintedRectStopsWhereItsMiterIsBevelled)
{
    canvas->selectNone();
    struct Case {
        pf::Rect frame;
        pf::Point tip;
        std::int32_t join;
    };
    for (const Case& c : {Case{{600, 400, 26, 23}, {16, 30}, 0}, Case{{300, 120, 40, 30}, {900, 700}, 0},
                          Case{{600, 400, 26, 23}, {16, 30}, 1}}) {
        auto callout = addShape("Callout", c.frame);
        callout->setStrokeLineJoin(c.join);
        static_cast<Callout&>(*callout).setTailTip(c.tip);
        callout->setSelected(true);
        const pf::Rect outline = QVCombineRects(c.frame, pf::Rect(c.tip, pf::Size(0, 0)));
        for (const double zoom : {0.25, 1.0, 4.0}) {
            SCOPED_TRACE(zoom);
            page->setOverrideZoomScale(zoom);
            canvas->updateForZoomScale();
            const pf::Rect painted = callout->paintedRect();
            // Within a few dozen screen pixels of the outline (the halo is as wide on screen at every zoom).
            EXPECT_TRUE(QVRectOutset(outline, 40 / zoom, 40 / zoom).contains(painted)) << pf::toString(painted).toStdString();
            const DrawnAlone drawn(*canvas, *callout, zoom);
            EXPECT_EQ(drawn.pixelsOutside(drawn.pageToView.apply(painted)), 0) << pf::toString(painted).toStdString();
        }
        page->removeShape(callout);
    }
}

// Selecting keeps what was worked out of a shape's painted rect (the halo comes and goes, the shape paints
// what it did): changes made while it is selected or not, and a zoom, must still reach it.
TEST_F(CanvasDrawingDirtyRectTest, ThePaintedRectFollowsChangesMadeAcrossSelecting)
{
    canvas->selectNone();
    auto shape = addShape("Rectangle", pf::Rect(100, 100, 80, 50));
    std::shared_ptr<Shape> member;
    // Selected with another: a shape selected alone shows its handles, not a halo.
    const auto other = addShape("Ellipse", pf::Rect(600, 500, 30, 30));
    const auto select = [&] { canvas->replaceSelectionWithShapes({shape, other}); };
    // A copy just made on a page of its own at the same zoom, in the same state, has nothing kept.
    const auto fresh = [&] {
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(page->frame().width());
        metrics->setHeight(page->frame().height());
        metrics->setUnitType(Metrics::Points);
        const auto apart = Composition::make(metrics);
        apart->setOverrideZoomScale(page->zoomScale());
        const auto copy = shape->copy();
        apart->addShape(copy);
        copy->setSelected(shape->isSelected());
        return copy->paintedRect();
    };
    struct Step {
        const char* name;
        std::function<void()> change;
        bool selected;
    };
    const std::vector<Step> steps{
        {"selected", select, true},
        {"a wider stroke while selected", [&] { shape->setStrokeLineWidth(24); }, true},
        {"deselected", [&] { canvas->selectNone(); }, false},
        {"zoomed in", [&] {
             page->setOverrideZoomScale(4.0);
             canvas->updateForZoomScale();
         }, false},
        {"selected again", select, true},
        {"moved while selected", [&] { shape->setFrame(pf::Rect(400, 300, 80, 50)); }, true},
        // A move alone carries the rect worked out before it.
        {"turned, then moved by a fraction after the rect was asked for", [&] {
             shape->setRotationAngle(30);
             (void)shape->paintedRect();
             shape->setFrame(shape->frame().offsetBy(13.5, -7.25));
         }, true},
        {"deselected again", [&] { canvas->selectNone(); }, false},
        {"a thinner stroke", [&] { shape->setStrokeLineWidth(1); }, false},
        {"selected at last", select, true},
        // Nothing asked for the rect between the change and the selecting.
        {"a wider stroke, then deselected", [&] {
             shape->setStrokeLineWidth(30);
             canvas->selectNone();
         }, false},
        {"moved, then selected", [&] {
             shape->setFrame(pf::Rect(50, 60, 80, 50));
             select();
         }, true},
        {"grouped with another", [&] {
             canvas->replaceSelectionWithShapes({shape, addShape("Ellipse", pf::Rect(300, 300, 40, 40))});
             canvas->group();
             member = std::exchange(shape, canvas->selectedShapes().front());
             select();
         }, true},
        // A member's change reaches its group's display stamp alone, without a redisplay request of it.
        {"a member's wider stroke, then the group deselected", [&] {
             member->setStrokeLineWidth(60);
             canvas->selectNone();
         }, false},
        {"a member moved, then the group selected", [&] {
             member->setFrame(pf::Rect(-200, -100, 80, 50));
             select();
         }, true},
    };
    // The same rect, but for the last bits of a rect carried along by a move.
    const auto expectSame = [](const pf::Rect& kept, const pf::Rect& worked) {
        const double tolerance = 1e-12 * std::max({1.0, std::fabs(worked.minX()), std::fabs(worked.maxX()),
                                                   std::fabs(worked.minY()), std::fabs(worked.maxY())});
        EXPECT_NEAR(kept.minX(), worked.minX(), tolerance);
        EXPECT_NEAR(kept.minY(), worked.minY(), tolerance);
        EXPECT_NEAR(kept.maxX(), worked.maxX(), tolerance);
        EXPECT_NEAR(kept.maxY(), worked.maxY(), tolerance);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(shape->isSelected(), step.selected);
        expectSame(shape->paintedRect(), fresh());
    }
    EXPECT_TRUE(member->isGrouped());
}

} // namespace

// A change that rebuilds the outline from the frame (an adjustment handle, a turn, a line's curve) sets the
// frame again through the zero rect: the repaint it asks for is what the shape painted before and after,
// not a rect from the page's origin to a shape far from it (most of a large page at a low zoom).
TEST_F(CanvasDrawingDirtyRectTest, AnOutlineRebuiltFromTheFrameAsksForTheShapeAloneNotThePageOrigin)
{
    canvas->selectNone();
    struct Case {
        const char* kind;
        pf::Rect frame;
        std::function<void(Shape&)> change;
    };
    const std::vector<Case> cases{
        {"Folder", {1500, 1200, 29, 18}, [](Shape& s) { s.setAdjustmentRatioX(0.7); }},
        {"Callout", {1500, 1200, 60, 30}, [](Shape& s) { s.setAdjustmentRatioY(s.adjustmentRatioY() + 40); }},
        {"Rectangle", {1500, 1200, 80, 40}, [](Shape& s) { s.setRotationAngle(30); }},
        {"Line", {1500, 1200, 120, 60}, [](Shape& s) { dynamic_cast<AbstractPointer&>(s).setCurveRatio(0.4); }},
    };
    for (const Case& c : cases) {
        const auto shape = addShape(c.kind, c.frame);
        const pf::Rect before = shape->paintedRect();
        const std::uint64_t count = page->displayChangeCount();
        c.change(*shape);
        const pf::Rect after = shape->paintedRect();
        const auto asked = page->displayChangesSince(count);
        ASSERT_TRUE(asked) << c.kind;
        const pf::Rect both = QVCombineRects(before, after);
        EXPECT_TRUE(asked->contains(both)) << c.kind << ": " << pf::toString(*asked).toStdString();
        EXPECT_TRUE(QVRectOutset(both, 1, 1).contains(*asked)) << c.kind << ": " << pf::toString(*asked).toStdString();
        EXPECT_EQ(shape->frame(), c.frame) << c.kind;
        page->removeShape(shape);
    }
}
