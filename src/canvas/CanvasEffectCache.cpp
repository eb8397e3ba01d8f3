#include "canvas/CanvasEffectCache.h"

#include "model/Composition.h"
#include "model/Parent.h"
#include "platform/foundation/ConcurrentWork.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/PainterContext.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

// A picture wider or taller than this, or larger than half the budget, is not kept: a shape that
// large at this zoom covers much of the screen, and its picture would push out many others.
constexpr double largestPictureSide = 8192;

// What one content filter costs per pixel against a blur radius of one pixel: the filtered content is kept
// by the shape, but it is drawn under a shadow and through a layer.
constexpr double filterCost = 4;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool showsShadow(bool hidden, const pf::OptionalColor& colour)
{
    return !hidden && colour && colour->alpha > 0;
}

} // namespace

struct CanvasEffectCache::HaloBatch {
    struct Job {
        std::size_t hash = 0;
        Pixels pixels;
        HaloPicture halo;
        bool made = false; // written by the job's thread, read once it is waited for
    };
    std::vector<Job> jobs;
    // Job indexes by key hash.
    std::unordered_multimap<std::size_t, std::size_t> queued;
    // Last: it stops and waits for its threads before the jobs they write go.
    std::unique_ptr<pf::ConcurrentWork> work;

    // The job queued for the key, or -1.
    std::ptrdiff_t find(std::size_t hash, const HaloKey& key) const
    {
        const auto [from, to] = queued.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (jobs[it->second].halo.key == key)
                return std::ptrdiff_t(it->second);
        return -1;
    }
};

CanvasEffectCache::CanvasEffectCache() = default;
CanvasEffectCache::~CanvasEffectCache() = default;

void CanvasEffectCache::setBudget(std::size_t bytes)
{
    budget_ = bytes;
    fitBudget();
}

void CanvasEffectCache::clear()
{
    prepared_.clear();
    haloBatch_.reset();
    entries_.clear();
    bytes_ = 0;
    halos_.clear();
    haloBytes_ = 0;
}

double CanvasEffectCache::effectCost(const Shape& shape, double scale)
{
    if (shape.isHidden())
        return 0;
    double cost = 0;
    if (shape.isGroup())
        for (const auto& child : static_cast<const Parent&>(shape).children())
            if (child)
                cost += effectCost(*child, scale);
    if (shape.hasContentFilters())
        cost += filterCost * double(std::count_if(shape.contentFilterSpecs().begin(), shape.contentFilterSpecs().end(),
                                                  [](const auto& spec) { return spec && spec->enabled(); }));
    // Shadows show on screen only between 100 % and 200 % (as the shapes install them).
    if (scale < 1.0 || scale > 2.0)
        return cost;
    const auto blur = [&](double radius) { return 1.0 + std::fabs(radius) * scale; };
    if (showsShadow(shape.fillShadowHidden(), shape.fillShadowColor()))
        cost += blur(shape.fillShadowBlur());
    if (shape.strokeType() != 3 && shape.strokeLineWidth() >= 1.0
        && showsShadow(shape.strokeShadowHidden(), shape.strokeShadowColor()))
        cost += blur(shape.strokeShadowBlur());
    if (shape.hasText() && showsShadow(shape.textShadowHidden(), shape.textShadowColor()))
        cost += blur(shape.textShadowBlur());
    return cost;
}

bool CanvasEffectCache::wantsPicture(const Shape& shape, double scale)
{
    // Handles, rubber bands and connection targets come and go without the shape's stamp changing.
    if (shape.isManipulator() || shape.isLasso() || shape.provisionalConnection())
        return false;
    // A selected or snapped shape draws its halo under the picture of its look. Not a kind whose look is
    // more than its frame's: a selected loupe shows what lies beneath afresh at each paint, and a group's
    // halo lies over its children.
    // Nor one whose halo lies between its layers (an open outline filled).
    if ((shape.isSelected() || shape.isSnapped()) && (!shape.drawingMovesWithFrame() || shape.drawsHaloOverFill()))
        return false;
    return effectCost(shape, scale) > 0;
}

// ---- frames ----

void CanvasEffectCache::beginFrame(const pf::GraphicsContext& context, const Composition& page, double devicePixelRatio)
{
    // Another page: its shapes are others (and the old ones' addresses may come back).
    if (lastPage_ && lastPage_ != &page)
        clear();
    page_ = lastPage_ = &page;
    devicePixelRatio_ = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    ++frame_;
    place(context);
}

void CanvasEffectCache::endFrame()
{
    finishHaloBatch();
    page_ = nullptr;
}

void CanvasEffectCache::place(const pf::GraphicsContext& context)
{
    Placement& p = placement_;
    p = {};
    p.pageToDevice = context.getCTM();
    const pf::AffineTransform& m = p.pageToDevice;
    // Pictures are put back pixel for pixel: only an upright, unturned, equally scaled page (the canvas's).
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || m.a != m.d || !std::isfinite(m.tx) || !std::isfinite(m.ty))
        return;
    p.baseScale = context.baseScale();
    // A context at base scale 1 on a dense screen is drawn by a painter that scales again: pictures are
    // made at the screen's pixels. A context that is itself dense needs nothing more.
    p.ratio = std::max(1.0, devicePixelRatio_ / p.baseScale);
    p.scale = m.a * p.ratio;
    const double limit = double(std::numeric_limits<std::int64_t>::max() / (4 * phaseSteps));
    const double ox = m.tx * p.ratio, oy = m.ty * p.ratio;
    if (std::fabs(ox) > limit || std::fabs(oy) > limit)
        return;
    // Whole pixels and a phase kept in steps: a pan that moves the page by whole pixels finds the same
    // phase again despite rounding.
    const std::int64_t qx = std::llround(ox * double(phaseSteps)), qy = std::llround(oy * double(phaseSteps));
    p.wholeX = floorDiv(qx, phaseSteps);
    p.wholeY = floorDiv(qy, phaseSteps);
    p.phaseX = qx - p.wholeX * phaseSteps;
    p.phaseY = qy - p.wholeY * phaseSteps;
    p.valid = true;
}

CanvasEffectCache::Key CanvasEffectCache::keyFor(const Shape& shape) const
{
    Key key;
    key.stamp = shape.lookStamp();
    key.size = shape.frame().size;
    key.angle = shape.rotationAngle();
    key.scale = placement_.scale;
    key.ratio = placement_.ratio;
    key.phaseX = placement_.phaseX;
    key.phaseY = placement_.phaseY;
    return key;
}

bool CanvasEffectCache::follow(Entry& entry, const Shape& shape) const
{
    const pf::Rect& frame = shape.frame();
    const double dx = frame.x() - entry.frame.x(), dy = frame.y() - entry.frame.y();
    if (dx == 0 && dy == 0)
        return shape.dirtyRect() == entry.dirtyRect;
    // Whole points, and as many whole pixels of the picture: anything the shape rounds to points or the
    // painter to pixels falls the same way there.
    const double px = dx * placement_.scale, py = dy * placement_.scale;
    constexpr double largest = 1e15; // well inside the integers a double holds exactly
    const auto whole = [](double v) { return std::fabs(v) < largest && v == std::round(v); };
    if (!whole(dx) || !whole(dy) || !whole(px) || !whole(py))
        return false;
    // And the picture a fresh drawing would make lies just there, as large (a turned outline's bounds
    // move by the last bit of a double).
    const Pixels now = pixelsAbout(shape.paintBounds());
    const pf::Size size = entry.picture.size();
    if (now.x0 != double(entry.left) + px || now.y0 != double(entry.top) + py || now.x1 - now.x0 != size.width
        || now.y1 - now.y0 != size.height)
        return false;
    entry.frame = frame;
    entry.dirtyRect = shape.dirtyRect();
    entry.left += std::int64_t(px);
    entry.top += std::int64_t(py);
    return true;
}

bool CanvasEffectCache::drawShape(pf::GraphicsContext& context, Shape& shape, const pf::Rect&)
{
    if (!enabled_ || !page_)
        return false;
    if (context.getCTM() != placement_.pageToDevice)
        place(context);
    auto it = entries_.find(&shape);
    if (!placement_.valid || !wantsPicture(shape, shape.currentScale())) {
        // One that lost its shadows, or became a selected group or loupe, gives its picture up.
        if (it != entries_.end())
            drop(it);
        return false;
    }
    const Key key = keyFor(shape);
    if (it != entries_.end()) {
        if (it->second.key == key && follow(it->second, shape)) {
            it->second.lastUse = frame_;
            ++stats_.reused;
            drawHalo(context, shape);
            draw(context, it->second.picture, it->second.left, it->second.top);
            return true;
        }
        drop(it);
    }
    Entry entry;
    entry.key = key;
    entry.frame = shape.frame();
    entry.dirtyRect = shape.dirtyRect();
    if (!build(shape, entry))
        return false;
    entry.lastUse = frame_;
    drawHalo(context, shape);
    draw(context, entry.picture, entry.left, entry.top);
    bytes_ += entry.bytes;
    entries_.emplace(&shape, std::move(entry));
    return true;
}

bool CanvasEffectCache::build(Shape& shape, Entry& entry)
{
    const Placement& p = placement_;
    const pf::Rect bounds = shape.paintBounds();
    if (!std::isfinite(bounds.minX()) || !std::isfinite(bounds.maxX()) || !std::isfinite(bounds.minY())
        || !std::isfinite(bounds.maxY()))
        return false;
    // The picture covers the whole pixels of its grid (the page's, moved by the phase) that the shape may
    // paint.
    const double phaseX = double(p.phaseX) / double(phaseSteps), phaseY = double(p.phaseY) / double(phaseSteps);
    const Pixels pixels = pixelsAbout(bounds);
    const auto [x0, y0, x1, y1] = pixels;
    const double width = x1 - x0, height = y1 - y0;
    if (!(width > 0 && height > 0) || width > largestPictureSide || height > largestPictureSide)
        return false;
    entry.bytes = pixels.bytes();
    entry.cost = double(entry.bytes) * effectCost(shape, shape.currentScale());
    if (entry.bytes > budget_ / 2 || !makeRoom(entry.bytes, entry.cost)) {
        ++stats_.refused;
        return false;
    }
    entry.left = std::int64_t(x0);
    entry.top = std::int64_t(y0);

    // Drawn as on the screen, at the screen's density: the shadows' blur and offsets follow the base scale
    // (on a dense screen twice as many pixels as on a plain one, as where the shape draws itself).
    const double base = p.baseScale * p.ratio;
    pf::BitmapContext picture(pf::Size(width / base, height / base), base, true, true, base);
    picture.translate((phaseX - x0) / base, (phaseY - y0) / base);
    picture.scale(p.scale / base, p.scale / base);
    shape.drawLookInContextDirtyRect(picture, bounds);
    const QImage bitmap = picture.bitmap();
    if (bitmap.isNull() || bitmap.width() != int(width) || bitmap.height() != int(height))
        return false;
    entry.picture = pf::Image(bitmap, pf::Size(width, height));
    ++stats_.built;
    return true;
}

CanvasEffectCache::Pixels CanvasEffectCache::pixelsAbout(const pf::Rect& bounds) const
{
    const Placement& p = placement_;
    const double phaseX = double(p.phaseX) / double(phaseSteps), phaseY = double(p.phaseY) / double(phaseSteps);
    return {std::floor(bounds.minX() * p.scale + phaseX), std::floor(bounds.minY() * p.scale + phaseY),
            std::ceil(bounds.maxX() * p.scale + phaseX), std::ceil(bounds.maxY() * p.scale + phaseY)};
}

void CanvasEffectCache::draw(pf::GraphicsContext& context, const pf::Image& picture, std::int64_t left,
                             std::int64_t top) const
{
    const Placement& p = placement_;
    const pf::Size size = picture.size();
    // The picture's pixels in device units, then back in page points: the context maps them onto whole
    // pixels again, one for one.
    const pf::Rect device(double(p.wholeX + left) / p.ratio, double(p.wholeY + top) / p.ratio,
                          size.width / p.ratio, size.height / p.ratio);
    const pf::AffineTransform& m = p.pageToDevice;
    const pf::Rect onPage((device.x() - m.tx) / m.a, (device.y() - m.ty) / m.d, device.width() / m.a,
                          device.height() / m.d);
    context.drawImage(picture, onPage);
}

// ---- halos ----

bool CanvasEffectCache::drawsHaloFromPicture(const Shape& shape)
{
    // Whether or not its drawing moves with its frame (connectors and callouts: their halo's picture is
    // keyed by their outline): not a group, whose halo lies over its children, or a loupe, which shows what
    // lies beneath afresh.
    return (shape.isSelected() || shape.isSnapped()) && !shape.isGroup() && !shape.isLoupe() && !shape.isManipulator()
           && !shape.isLasso() && !shape.provisionalConnection();
}

bool CanvasEffectCache::drawsHaloApart(const Shape& shape)
{
    // Every kind draws its halo first, under its look, but a filled open outline, whose halo lies over its
    // fill.
    return drawsHaloFromPicture(shape) && !shape.drawsHaloOverFill();
}

bool CanvasEffectCache::haloKeyFor(const Shape& shape, std::int64_t& wholeX, std::int64_t& wholeY)
{
    const Placement& p = placement_;
    // Only a halo about the outline itself (a shape without area strokes a rect of its own).
    const pf::Rect fill = shape.fillFrame();
    if (!p.valid || !(fill.width() != 0 && fill.height() != 0))
        return false;
    const pf::Point o = shape.frame().origin;
    // The origin in the picture grid: the page's own whole pixels and its true sub-pixel place.
    const pf::AffineTransform& m = p.pageToDevice;
    const double gx = o.x * p.scale + (m.tx * p.ratio - double(p.wholeX));
    const double gy = o.y * p.scale + (m.ty * p.ratio - double(p.wholeY));
    constexpr double largest = 1e12;
    if (!(std::fabs(gx) < largest && std::fabs(gy) < largest))
        return false;
    const double fx = std::floor(gx), fy = std::floor(gy);
    wholeX = std::int64_t(fx);
    wholeY = std::int64_t(fy);
    HaloKey& k = haloKey_;
    k.stroke = shape.haloStroke();
    k.scale = p.scale;
    k.ratio = p.ratio;
    k.baseScale = p.baseScale;
    k.fracX = gx - fx;
    k.fracY = gy - fy;
    const pf::Path& outline = shape.path();
    k.outline.clear();
    const std::hash<double> hash;
    const pf::Color& c = k.stroke.color;
    std::size_t h = hash(k.stroke.width) ^ hash(k.fracX) ^ (hash(k.fracY) << 1) ^ hash(k.scale)
                    ^ (hash(c.red + 2 * c.green + 4 * c.blue + 8 * c.alpha) << 2) ^ std::size_t(k.stroke.join << 3 | k.stroke.cap);
    for (const pf::PathElement& element : outline.elements()) {
        pf::PathElement e = element;
        const int n = e.pointCount();
        for (int i = 0; i < n; ++i) {
            e.points[i] = pf::Point(e.points[i].x - o.x, e.points[i].y - o.y);
            h = h * 1000003 ^ hash(e.points[i].x);
            h = h * 1000003 ^ hash(e.points[i].y);
        }
        h = h * 31 + std::size_t(e.type);
        k.outline.push_back(e);
    }
    haloHash_ = h;
    return !k.outline.empty();
}

CanvasEffectCache::HaloPicture* CanvasEffectCache::keptHalo()
{
    const auto [from, to] = halos_.equal_range(haloHash_);
    for (auto it = from; it != to; ++it)
        if (it->second.key == haloKey_)
            return &it->second;
    return nullptr;
}

bool CanvasEffectCache::haloPixels(const Shape& shape, const HaloKey& key, Pixels& pixels) const
{
    const double scale = placement_.scale;
    const pf::Point o = shape.frame().origin;
    // What the shape paints while it shows its halo holds the halo.
    const pf::Rect bounds = shape.paintedRect();
    pixels = {std::floor((bounds.minX() - o.x) * scale + key.fracX), std::floor((bounds.minY() - o.y) * scale + key.fracY),
              std::ceil((bounds.maxX() - o.x) * scale + key.fracX), std::ceil((bounds.maxY() - o.y) * scale + key.fracY)};
    const double width = pixels.x1 - pixels.x0, height = pixels.y1 - pixels.y0;
    // A halo larger than this covers much of the screen: drawn directly, as seldom as it shows.
    constexpr double largestHaloSide = 512;
    return width > 0 && height > 0 && width <= largestHaloSide && height <= largestHaloSide;
}

bool CanvasEffectCache::paintHalo(const Pixels& pixels, HaloPicture& halo)
{
    const HaloKey& k = halo.key;
    const double width = pixels.x1 - pixels.x0, height = pixels.y1 - pixels.y0;
    // Drawn as the canvas draws it, but for whole pixels: the page's scale, the origin as far into its
    // pixel.
    const double base = k.baseScale * k.ratio;
    pf::BitmapContext picture(pf::Size(width / base, height / base), base, true, true, base);
    picture.translate((k.fracX - pixels.x0) / base, (k.fracY - pixels.y0) / base);
    picture.scale(k.scale / base, k.scale / base);
    pf::Path outline;
    for (const pf::PathElement& e : k.outline)
        outline.appendElement(e);
    Shape::strokeHalo(picture, k.stroke, outline);
    const QImage bitmap = picture.bitmap();
    if (bitmap.isNull() || bitmap.width() != int(width) || bitmap.height() != int(height))
        return false;
    halo.picture = pf::Image(bitmap, pf::Size(width, height));
    halo.left = std::int64_t(pixels.x0);
    halo.top = std::int64_t(pixels.y0);
    halo.bytes = pixels.bytes();
    return true;
}

void CanvasEffectCache::keepHalo(std::size_t hash, HaloPicture&& halo)
{
    halo.lastUse = frame_;
    // Over the budget, the pictures no paint of this frame has used go (looked for once a frame: the
    // pictures of a frame stay used until it ends).
    if (haloBytes_ + halo.bytes > haloBudget && halosFullFrame_ != frame_) {
        for (auto it = halos_.begin(); it != halos_.end();) {
            if (it->second.lastUse != frame_) {
                haloBytes_ -= it->second.bytes;
                it = halos_.erase(it);
            } else {
                ++it;
            }
        }
        if (haloBytes_ + halo.bytes > haloBudget)
            halosFullFrame_ = frame_;
    }
    if (haloBytes_ + halo.bytes <= haloBudget) {
        haloBytes_ += halo.bytes;
        halos_.emplace(hash, std::move(halo));
    }
}

void CanvasEffectCache::drawHalo(pf::GraphicsContext& context, const Shape& shape)
{
    std::int64_t wholeX = 0, wholeY = 0;
    if (!enabled_ || !page_ || !shape.showsHalo()) {
        shape.drawHaloInContext(context);
        return;
    }
    if (context.getCTM() != placement_.pageToDevice)
        place(context);
    if (drawPreparedHalo(context, shape))
        return;
    if (!haloKeyFor(shape, wholeX, wholeY)) {
        shape.drawHaloInContext(context);
        return;
    }
    if (HaloPicture* kept = keptHalo()) {
        kept->lastUse = frame_;
        putDownHalo(context, *kept, wholeX, wholeY);
        return;
    }
    if (const HaloPicture* made = batchedHalo()) {
        putDownHalo(context, *made, wholeX, wholeY);
        return;
    }
    HaloPicture halo;
    halo.key = haloKey_;
    Pixels pixels;
    if (!haloPixels(shape, halo.key, pixels) || !paintHalo(pixels, halo)) {
        shape.drawHaloInContext(context);
        return;
    }
    ++stats_.halosBuilt;
    draw(context, halo.picture, wholeX + halo.left, wholeY + halo.top);
    keepHalo(haloHash_, std::move(halo));
}

void CanvasEffectCache::prepareHalos(pf::GraphicsContext& context, const std::vector<std::shared_ptr<Shape>>& shapes,
                                     const pf::Rect& pageDirtyRect)
{
    // One batch at a time: one a paint left unended (it threw) is kept first.
    finishHaloBatch();
    if (!enabled_ || !page_)
        return;
    if (context.getCTM() != placement_.pageToDevice)
        place(context);
    auto batch = std::make_unique<HaloBatch>();
    std::vector<HaloBatch::Job>& jobs = batch->jobs;
    std::size_t queuedBytes = 0;
    // The shapes the paint draws halos of, as drawShapeFromPictures walks them: a selected group's children
    // show one each (a shape snapped to inside a group is one of a few, left to the paint).
    const auto visit = [&](const auto& self, const Shape& shape) -> void {
        if (shape.isGroup()) {
            if (!shape.isSelected())
                return;
            for (const auto& child : static_cast<const Parent&>(shape).children())
                if (child && child->dirtyRect().intersects(pageDirtyRect))
                    self(self, *child);
            return;
        }
        std::int64_t wholeX = 0, wholeY = 0;
        if (!drawsHaloFromPicture(shape) || !shape.showsHalo() || !shape.dirtyRect().intersects(pageDirtyRect)
            || !haloKeyFor(shape, wholeX, wholeY))
            return;
        if (HaloPicture* kept = keptHalo()) {
            kept->lastUse = frame_;
            prepared_[&shape] = {kept, -1, wholeX, wholeY};
            return;
        }
        if (const std::ptrdiff_t queued = batch->find(haloHash_, haloKey_); queued >= 0) {
            prepared_[&shape] = {nullptr, queued, wholeX, wholeY};
            return;
        }
        HaloBatch::Job job;
        job.hash = haloHash_;
        job.halo.key = haloKey_;
        // What the budget cannot keep is left to the paint, which draws it and lets it go.
        if (!haloPixels(shape, job.halo.key, job.pixels))
            return;
        const std::size_t bytes = job.pixels.bytes();
        if (queuedBytes + bytes > haloBudget)
            return;
        queuedBytes += bytes;
        prepared_[&shape] = {nullptr, std::ptrdiff_t(jobs.size()), wholeX, wholeY};
        batch->queued.emplace(haloHash_, jobs.size());
        jobs.push_back(std::move(job));
    };
    prepared_.clear();
    preparedFor_ = placement_.pageToDevice;
    for (const auto& shape : shapes)
        if (shape)
            visit(visit, *shape);
    // A few are drawn as fast where the paint meets them.
    constexpr std::size_t jobsPerThread = 64;
    if (jobs.size() < 2 * jobsPerThread) {
        std::erase_if(prepared_, [](const auto& entry) { return entry.second.job >= 0; });
        return;
    }
    // The jobs stay where they are from here: the threads write them.
    batch->work = std::make_unique<pf::ConcurrentWork>(jobs.size(), jobsPerThread, [&jobs](std::size_t i) {
        jobs[i].made = paintHalo(jobs[i].pixels, jobs[i].halo);
    });
    haloBatch_ = std::move(batch);
}

const CanvasEffectCache::HaloPicture* CanvasEffectCache::batchedHalo()
{
    if (!haloBatch_)
        return nullptr;
    return batchJob(haloBatch_->find(haloHash_, haloKey_));
}

const CanvasEffectCache::HaloPicture* CanvasEffectCache::batchJob(std::ptrdiff_t i)
{
    if (!haloBatch_ || i < 0 || std::size_t(i) >= haloBatch_->jobs.size())
        return nullptr;
    haloBatch_->work->waitFor(std::size_t(i));
    const HaloBatch::Job& job = haloBatch_->jobs[std::size_t(i)];
    return job.made ? &job.halo : nullptr;
}

void CanvasEffectCache::putDownHalo(pf::GraphicsContext& context, const HaloPicture& halo, std::int64_t wholeX,
                                    std::int64_t wholeY)
{
    ++stats_.halosReused;
    draw(context, halo.picture, wholeX + halo.left, wholeY + halo.top);
}

bool CanvasEffectCache::drawPreparedHalo(pf::GraphicsContext& context, const Shape& shape)
{
    // Prepared where the page lay then (a turned group's shapes are drawn in another space).
    if (prepared_.empty() || placement_.pageToDevice != preparedFor_)
        return false;
    const auto found = prepared_.find(&shape);
    if (found == prepared_.end())
        return false;
    const PreparedHalo& p = found->second;
    if (p.kept)
        p.kept->lastUse = frame_;
    const HaloPicture* picture = p.kept ? p.kept : batchJob(p.job);
    if (!picture)
        return false;
    putDownHalo(context, *picture, p.wholeX, p.wholeY);
    return true;
}

void CanvasEffectCache::finishHaloBatch()
{
    prepared_.clear();
    if (!haloBatch_)
        return;
    // Gone from the cache before anything here can throw: the threads are done with it either way.
    const std::unique_ptr<HaloBatch> batch = std::move(haloBatch_);
    batch->work->waitForAll();
    for (HaloBatch::Job& job : batch->jobs) {
        if (!job.made)
            continue;
        ++stats_.halosBuilt;
        keepHalo(job.hash, std::move(job.halo));
    }
}

// ---- the budget ----

void CanvasEffectCache::drop(std::unordered_map<const Shape*, Entry>::iterator it)
{
    bytes_ -= it->second.bytes;
    entries_.erase(it);
}

bool CanvasEffectCache::makeRoom(std::size_t bytes, double cost)
{
    if (bytes > budget_)
        return false;
    if (bytes_ + bytes <= budget_)
        return true;
    // The cheapest first; among equals the one used longest ago.
    std::vector<std::unordered_map<const Shape*, Entry>::iterator> cheaper;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.cost < cost)
            cheaper.push_back(it);
    std::sort(cheaper.begin(), cheaper.end(), [](const auto& a, const auto& b) {
        return a->second.cost != b->second.cost ? a->second.cost < b->second.cost
                                                : a->second.lastUse < b->second.lastUse;
    });
    std::size_t freed = 0;
    std::size_t needed = bytes_ + bytes - budget_;
    std::size_t count = 0;
    while (count < cheaper.size() && freed < needed)
        freed += cheaper[count++]->second.bytes;
    if (freed < needed)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        drop(cheaper[i]);
    stats_.evicted += count;
    return true;
}

void CanvasEffectCache::fitBudget()
{
    if (bytes_ <= budget_)
        return;
    std::vector<std::unordered_map<const Shape*, Entry>::iterator> all;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        all.push_back(it);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a->second.cost != b->second.cost ? a->second.cost < b->second.cost
                                                : a->second.lastUse < b->second.lastUse;
    });
    for (std::size_t i = 0; i < all.size() && bytes_ > budget_; ++i) {
        drop(all[i]);
        ++stats_.evicted;
    }
}
