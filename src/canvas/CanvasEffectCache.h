// Pictures of the shapes whose drawing is costly (blurred shadows, content filters), drawn once in device
// pixels and put back on later paints instead of blurring again. A picture is kept while the shape's look
// (its look stamp, frame size, turn, dirty rect), the zoom, the device-pixel ratio and the page's sub-pixel
// place stay the same (so a pan by whole pixels keeps it), within a memory budget that keeps the pictures
// that cost most to make (area times blur). A shape moved by whole points that are whole picture pixels
// too, whose paint bounds then cover as many pixels, as far away, keeps its picture, put down there: its
// drawing is the same there, pixel for pixel (whole points keep what the shape rounds to points, whole
// pixels what the painter rounds to pixels). Other moves make it again.
//
// A selected or snapped shape keeps a picture of its look alone and draws its halo itself, under the
// picture, as it draws it under its own layers: the halo comes and goes without the look changing, and
// selecting leaves the look's pixels as they were. Selected groups and loupes, filled open outlines (whose
// halo lies over their fill), the selection objects and rubber bands, and shapes showing connection targets
// draw themselves.
//
// Halos are costly to stroke (a wide antialiased ring, whose fill Qt hands to its threads), and a large
// selection shows thousands. A halo's picture is shared by every shape whose halo is the same, pixel for
// pixel: the same outline from the frame's origin, the same style and zoom, and the origin at the same
// place within its pixel (copies of a shape laid out on a grid). It is drawn exactly as the halo strokes
// there, and put down on whole pixels. Before a paint, the halos it needs that no picture holds are set
// going on all cores (a selection of thousands moved by a fraction of a pixel needs each anew), in the
// order the paint meets them: it draws on meanwhile and waits, if at all, for the one it reaches.
#pragma once

#include "model/Shape.h"
#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Composition;
namespace pf {
class GraphicsContext;
}

class CanvasEffectCache final : public Shape::HaloPictures {
public:
    CanvasEffectCache();
    ~CanvasEffectCache();
    CanvasEffectCache(const CanvasEffectCache&) = delete;
    CanvasEffectCache& operator=(const CanvasEffectCache&) = delete;

    // Bytes of pictures kept at most.
    std::size_t budget() const { return budget_; }
    void setBudget(std::size_t bytes);
    // Off: every shape draws directly (for comparisons).
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    // Around the shapes of one paint of the page in context (page space), at that device-pixel ratio
    // (screen pixels per device pixel of a context at base scale 1).
    void beginFrame(const pf::GraphicsContext& context, const Composition& page, double devicePixelRatio);
    void endFrame();
    // Draws the shape from its picture (made first when there is none that fits); false when the shape is
    // not one to keep a picture of and must draw itself.
    bool drawShape(pf::GraphicsContext& context, Shape& shape, const pf::Rect& pageDirtyRect);
    // Whether a shape would be drawn from a picture at this zoom.
    static bool wantsPicture(const Shape& shape, double scale);
    // Whether the shape's halo is drawn from the halos' pictures: a selected or snapped shape but a group
    // or loupe, that shows no connection targets.
    static bool drawsHaloFromPicture(const Shape& shape);
    // Whether the canvas draws such a halo apart (drawHalo, under the shape's look drawn alone), not over
    // its fill (the shape asks drawHalo for it as it draws, through Shape::HaloPicturesScope).
    static bool drawsHaloApart(const Shape& shape);
    // The halo of such a shape, from a shared picture (made first when there is none); drawn directly
    // when it cannot be kept.
    void drawHalo(pf::GraphicsContext& context, const Shape& shape) override;
    // Sets the pictures of the halos that the shapes (and the shapes of groups among them) show in the
    // page's dirty rect and no picture holds going, many at once on all cores; drawHalo puts each down
    // once made, and endFrame keeps them.
    void prepareHalos(pf::GraphicsContext& context, const std::vector<std::shared_ptr<Shape>>& shapes,
                      const pf::Rect& pageDirtyRect);
    // Halos kept at most, in bytes of pictures: those of 10,000 small shapes at a few sub-pixel places (a
    // move by a point at 25 % and its undo, a held arrow key).
    static constexpr std::size_t haloBudget = std::size_t(64) << 20;
    // What making a picture of the shape costs per pixel, roughly: the blur radii of the shadows it shows
    // at this zoom and its content filters; 0 for none.
    static double effectCost(const Shape& shape, double scale);

    // What happened, for tests and measurements.
    struct Stats {
        std::size_t built = 0;     // pictures made (each one blur)
        std::size_t reused = 0;    // pictures put back
        std::size_t evicted = 0;   // pictures dropped for the budget
        std::size_t refused = 0;   // wanted, but cheaper than what the budget keeps: drawn directly
        std::size_t halosBuilt = 0;  // halo pictures made
        std::size_t halosReused = 0; // halos drawn from a picture made before
    };
    const Stats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }
    std::size_t pictureCount() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    bool hasPicture(const Shape& shape) const { return entries_.count(&shape) != 0; }
    std::size_t haloPictureCount() const { return halos_.size(); }
    void clear();

private:
    // What the picture shows, but for where the shape lies.
    struct Key {
        std::uint64_t stamp = 0;
        pf::Size size;
        std::int64_t angle = 0;
        double scale = 0;
        double ratio = 0;
        // The sub-pixel place of the page's origin, in 1/phaseSteps of a picture pixel.
        std::int64_t phaseX = 0, phaseY = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        Key key;
        // The shape's frame and dirty rect it was drawn at.
        pf::Rect frame, dirtyRect;
        pf::Image picture;
        // Where the picture's top-left pixel lies, in whole picture pixels from the page's own grid.
        std::int64_t left = 0, top = 0;
        std::size_t bytes = 0;
        double cost = 0;
        std::uint64_t lastUse = 0;
    };
    // The frame's mapping from page points to picture pixels: a scale, then the page origin split into
    // whole pixels and a phase.
    struct Placement {
        bool valid = false;
        pf::AffineTransform pageToDevice;
        double baseScale = 1;
        double ratio = 1;      // picture pixels per device pixel
        double scale = 1;      // picture pixels per page point
        std::int64_t wholeX = 0, wholeY = 0;
        std::int64_t phaseX = 0, phaseY = 0;
    };
    static constexpr std::int64_t phaseSteps = 1024;
    void place(const pf::GraphicsContext& context);
    Key keyFor(const Shape& shape) const;
    // Moves the entry with the shape; false when the picture cannot be put down where the shape now lies.
    bool follow(Entry& entry, const Shape& shape) const;
    // The whole pixels of the picture grid that bounds (page points) may paint.
    struct Pixels {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // A picture's bytes over them.
        std::size_t bytes() const { return std::size_t(x1 - x0) * std::size_t(y1 - y0) * 4; }
    };
    Pixels pixelsAbout(const pf::Rect& bounds) const;
    // Measures the picture (place, size, cost), finds it room and draws it; false when it is not made.
    bool build(Shape& shape, Entry& entry);
    void draw(pf::GraphicsContext& context, const pf::Image& picture, std::int64_t left, std::int64_t top) const;
    // What makes a halo's pixels, but for the whole pixels its frame's origin lies at.
    struct HaloKey {
        Shape::HaloStroke stroke;
        double scale = 0, ratio = 0, baseScale = 0;
        // The frame's origin within its picture pixel.
        double fracX = 0, fracY = 0;
        // The outline, from the frame's origin.
        std::vector<pf::PathElement> outline;
        friend bool operator==(const HaloKey&, const HaloKey&) = default;
    };
    struct HaloPicture {
        HaloKey key;
        pf::Image picture;
        // Its top-left pixel from the pixel the frame's origin lies in.
        std::int64_t left = 0, top = 0;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    // Fills haloKey_ and haloHash_ for the shape; false when its halo is not one to keep.
    bool haloKeyFor(const Shape& shape, std::int64_t& wholeX, std::int64_t& wholeY);
    // The picture kept for haloKey_, or null.
    HaloPicture* keptHalo();
    // The whole pixels of the shape's halo picture, from the pixel its frame's origin lies in; false when
    // it is too large to keep.
    bool haloPixels(const Shape& shape, const HaloKey& key, Pixels& pixels) const;
    // Draws halo.key's picture over those pixels. Reads the key alone: any thread.
    static bool paintHalo(const Pixels& pixels, HaloPicture& halo);
    // Keeps a picture made in this frame while the budget holds it.
    void keepHalo(std::size_t hash, HaloPicture&& halo);
    // The halos prepareHalos set going: made on the pool while the paint draws the shapes under them.
    struct HaloBatch;
    // The picture the batch made for haloKey_, once made (waited for); null when the batch has none.
    const HaloPicture* batchedHalo();
    // The picture of the batch's job i, once made (waited for); null when there is no such job or it failed.
    const HaloPicture* batchJob(std::ptrdiff_t i);
    // Draws a halo picture whose frame's origin lies in those whole pixels.
    void putDownHalo(pf::GraphicsContext& context, const HaloPicture& halo, std::int64_t wholeX, std::int64_t wholeY);
    // Waits for the rest of the batch and keeps what it made.
    void finishHaloBatch();
    // What prepareHalos found for a shape, so that drawHalo does not work out its key and look for it
    // again: the kept picture or the batch's job, and the whole pixels its frame's origin lies in.
    struct PreparedHalo {
        HaloPicture* kept = nullptr;
        std::ptrdiff_t job = -1;
        std::int64_t wholeX = 0, wholeY = 0;
    };
    // The picture drawHalo puts down for the shape, as prepareHalos found it (waited for); false when it
    // found none: the shape's halo is worked out as if unprepared.
    bool drawPreparedHalo(pf::GraphicsContext& context, const Shape& shape);
    void drop(std::unordered_map<const Shape*, Entry>::iterator it);
    // Drops the cheapest pictures until bytes more fit; only pictures cheaper than cost go. False (and
    // nothing dropped) when that cannot make room.
    bool makeRoom(std::size_t bytes, double cost);
    // Drops the cheapest pictures until the budget holds.
    void fitBudget();

    std::unordered_map<const Shape*, Entry> entries_;
    std::unordered_multimap<std::size_t, HaloPicture> halos_;
    std::size_t haloBytes_ = 0;
    // The frame in which the halos' budget last found nothing left to drop: none goes until the next.
    std::uint64_t halosFullFrame_ = 0;
    HaloKey haloKey_;
    std::size_t haloHash_ = 0;
    std::unique_ptr<HaloBatch> haloBatch_;
    // For the placement of the last prepareHalos (preparedFor_); emptied with the batch.
    std::unordered_map<const Shape*, PreparedHalo> prepared_;
    pf::AffineTransform preparedFor_;
    std::size_t budget_ = std::size_t(96) << 20;
    std::size_t bytes_ = 0;
    bool enabled_ = true;
    Stats stats_;
    std::uint64_t frame_ = 0;
    double devicePixelRatio_ = 1;
    Placement placement_;
    const Composition* page_ = nullptr;
    const Composition* lastPage_ = nullptr;
};
