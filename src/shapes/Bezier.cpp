/*
 * Implements the Bezier shape: a model of points, control-point pairs and per-point flags,
 * optionally split into runs, from which the outline path is built. Frame changes flow into
 * regeneratePathWithOldFrame, which maps the model from the drag-start frame onto the new frame
 * before the base rebuilds the outline. After edits, fitFrameToOutline sets the frame back from
 * the outline with translation switched off, so the model is not moved a second time. The
 * frameTranslationEnabled_ and frameScalingEnabled_ flags decide how a frame change moves the
 * model, and many methods toggle them around base calls. asPlist writes the model to a plist, and
 * readPlist restores it with the same toggling.
 */
#include "shapes/Bezier.h"

#include "geometry/QVColor.h"
#include "geometry/QVRect.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/graphics/GraphicsContext.h"
#include "shapes/OutlineSupport.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Warnings from readPlist about stored pairs or subpaths that do not fit the points go to this
// category.
Q_LOGGING_CATEGORY(lcBezier, "quorvel.shapes.bezier")

constexpr double degree = std::numbers::pi / 180.0;

// q turned by whole degrees about c.
pf::Point turned(const pf::Point& q, const pf::Point& c, int degrees)
{
    // The 2-wide square centred on c only gives QVMakeRotation its centre; its size does not
    // affect the result.
    return QVMakeRotation(degrees, QVSquareAroundPoint(c, 2.0)).apply(q);
}

// Like turned, but the angle is 64-bit and the transform is returned so it can be applied to the
// whole model.
pf::AffineTransform rotationAboutPoint(const pf::Point& c, std::int64_t degrees)
{
    return Shape::rotationTransformInRect(degrees, QVSquareAroundPoint(c, 2.0));
}

const QStringList& bezierFacets()
{
    // Built once on first call; the order is the order the class reports its facets in.
    static const QStringList facets{QStringLiteral("OpacityFacet"),  QStringLiteral("FilterFacet"),
                                    QStringLiteral("GeometryNoConstrainFacet"), QStringLiteral("FillFacet"),
                                    QStringLiteral("StrokeFacet"),   QStringLiteral("ArrowFacet"),
                                    QStringLiteral("TextFacet"),     QStringLiteral("ImageFacet")};
    return facets;
}

pf::Image bezierIcon(const pf::Color& strokeColor)
{
    // The painting lambda captures the stroke colour by value, so the image does not depend on the
    // caller's colour object.
    return pf::Image::drawn(pf::Size(32, 32), 2.0, [strokeColor](pf::GraphicsContext& context) {
        const auto p = [](double x, double y) { return pf::Point(x, y); };
        pf::Path outline;
        outline.moveTo(p(23.5, 30));
        outline.curveTo(p(20.5, 32), p(12.5, 32), p(9.5, 30));
        outline.curveTo(p(11.5, 26), p(7.5, 20), p(7.5, 20));
        outline.curveTo(p(7.5, 20), p(14.5, 14), p(16.5, 0));
        outline.curveTo(p(18.5, 14), p(25.5, 20), p(25.5, 20));
        outline.curveTo(p(25.5, 20), p(21.5, 26), p(23.5, 30));
        outline.close();
        context.setLineWidth(1);
        context.setLineCap(pf::LineCap::Square);
        context.setLineJoin(pf::LineJoin::Miter);
        // The outline is filled with a grey gradient at -90 degrees before being stroked, so the
        // stroke sits on top of the fill.
        context.drawLinearGradientInPath(pf::Gradient(QVHexColor(0xAAAAAA), QVHexColor(0xEFEFEF)), outline, -90);
        context.setStrokeColor(strokeColor);
        context.strokePath(outline);
        // A straight nib line from the tip down to the small oval drawn below.
        pf::Path nib;
        nib.moveTo(p(16.5, 0));
        nib.lineTo(p(16.5, 21));
        context.strokePath(nib);
        context.setFillColor(strokeColor);
        context.fillPath(pf::Path::oval(pf::Rect(14.5, 21, 4, 4)));
    });
}

// Class object for Bezier: titles, search words, facets, manipulator and phylum names reported to
// the class registry.
class BezierClass : public AbstractPointerClass {
public:
    using AbstractPointerClass::AbstractPointerClass;
    QString title() const override { return pf::localized(QStringLiteral("Bezier Shape (P)")); }
    QString shortTitle() const override { return pf::localized(QStringLiteral("Bezier Shape")); }
    QString longDescription() const override { return pf::localized(QStringLiteral("A Bezier Shape")); }
    QString iconImageName() const override { return {}; }
    pf::Image iconImage() const override
    {
        // Drawn once, with the stroke colour current at the first call, and then reused for every
        // later call.
        static const pf::Image icon = bezierIcon(libraryListItemShapeStrokeColor());
        return icon;
    }
    QString extraSearchString() const override
    {
        return QStringLiteral("bezier bezierpaths nsbezierpath bezers beizers biezers beiziers bieziers lines "
                              "curves paths segments pens pentool vectortool vectors");
    }
    QString negativeSearchString() const override { return QStringLiteral(""); }
    const QStringList& facetClassNames() const override { return bezierFacets(); }
    QString manipulatorClassName() const override { return QStringLiteral("BezierManipulator"); }
    QString stickyPhylumName() const override { return QStringLiteral("Bezier"); }
    // Returns true for this class.
    bool passesOverAnInvisibleStyle() const override { return true; }
};

} // namespace

void registerBezierShapes(pf::ClassRegistry& registry)
{
    // Adds the single static class object, so Bezier is created through Shape::allocate<Bezier>.
    registry.add(Bezier::staticClass());
}

const AbstractPointerClass& Bezier::staticClass()
{
    // A function-local static, built once, whose parent is AbstractPointer's class object.
    static const BezierClass c(QStringLiteral("Bezier"), &AbstractPointer::staticClass(), &Shape::allocate<Bezier>);
    return c;
}

// ---- creation ----

Bezier::Points Bezier::generatedPoints(const pf::Rect& f)
{
    // Example: frame (0, 0, 100, 40) gives (0, 0), (25, 20), (75, 20) and (100, 40), a curve from
    // corner to corner that bends through the middle.
    const double x = f.x(), y = f.y(), w = f.width(), h = f.height();
    return {pf::Point(x, y), pf::Point(x + w / 4, y + h / 2), pf::Point(x + 3 * w / 4, y + h / 2), pf::Point(x + w, y + h)};
}

void Bezier::initWithFrameGeneratePath(const pf::Rect& frame, bool generate)
{
    // The base frame must be set first, because every point below is placed from this->frame().
    AbstractPointer::initWithFrame(frame);
    // A curve being read left its outline for first use, and skipped the rebuild that sets the
    // drag-start frame (and dropped caches that a new shape has not made).
    const bool waiting = outlinePending();
    // During a drag, dragStart().frame must keep the frame the drag began with, so it is only
    // reset when no drag is running.
    if (waiting && !isDragging())
        dragStart().frame = this->frame();
    // From here on, frame changes translate the model.
    frameTranslationEnabled_ = true;
    const pf::Rect f = this->frame();
    if (generate) {
        points_ = generatedPoints(f);
        // Four points, each with its own flag; the two ends are marked invisible (their controls
        // sit on them).
        independent_ = {false, false, false, false};
        invisible_ = {true, false, false, true};
    } else {
        // Pen mode: the fill is kept in the backup and shown at half alpha while points are being
        // added.
        generating_ = true;
        setBackupFillColor(fillColor());
        if (fillColor())
            setFillColor(pf::Color(fillColor()->red, fillColor()->green, fillColor()->blue, 0.5));
        // A single point at the frame's origin, with one matching flag in each flag array.
        points_ = {pf::Point(f.x(), f.y())};
        independent_ = {false};
        invisible_ = {true};
    }
    // Without pairs, the first outline build generates smooth pairs from the points and keeps
    // them.
    pairs_.clear();
    // An outline left for first use is built later, so no rebuild is done here.
    if (!waiting)
        AbstractPointer::regeneratePathWithOldFrame(this->frame());
}

// ---- model access ----

bool Bezier::isInvisibleAtModelIndex(int i) const
{
    // Any index outside the flag array reads as false.
    return i >= 0 && std::size_t(i) < invisible_.size() && invisible_[std::size_t(i)];
}

void Bezier::setInvisibleAtModelIndex(bool invisible, int i)
{
    // Out-of-range indices are ignored.
    if (i >= 0 && std::size_t(i) < invisible_.size())
        invisible_[std::size_t(i)] = invisible;
}

void Bezier::setControlPointAtIndex(const pf::Point& p, int i, int slot)
{
    // Indices without a pair are ignored; slot is used as given, so it must be 0 or 1.
    if (i < 0 || std::size_t(i) >= pairs_.size())
        return;
    pairs_[std::size_t(i)][std::size_t(slot)] = p;
}

int Bezier::userIndexForHandleIndex(int h) const
{
    // Example with 4 points: handle 13 gives k = 0, slot 0 of pair 0, which sits at the point
    // before point 0 in its run; handle 14 gives k = 1, slot 1 of pair 0, which sits at point 0.
    const int k = h - 9 - modelPointCount();
    const int pair = k / 2;
    if (k % 2 == 1)
        return pair;
    return previousModelIndex(pair);
}

// ---- subpaths ----

std::vector<Bezier::Run> Bezier::runs() const
{
    // A model with no runs is one run over all points, using closed_.
    const int n = modelPointCount();
    if (subpaths_.empty())
        return {Run{0, n, closed_}};
    std::vector<Run> out;
    out.reserve(subpaths_.size());
    for (std::size_t k = 0; k < subpaths_.size(); ++k) {
        // Each run ends where the next one starts; the last run ends at the point count.
        const int end = k + 1 < subpaths_.size() ? subpaths_[k + 1].start : n;
        out.push_back(Run{subpaths_[k].start, end, subpaths_[k].closed});
    }
    return out;
}

Bezier::Run Bezier::runOf(int i) const
{
    const int n = modelPointCount();
    if (subpaths_.empty())
        return Run{0, n, closed_};
    // Finds the first run that starts after i. The run before it holds i. Example: starts {0, 3,
    // 5} with 7 points and i = 4 gives Run{3, 5}; i = 6 gives Run{5, 7}.
    const auto after = std::upper_bound(subpaths_.begin(), subpaths_.end(), i,
                                        [](int index, const BezierSubpath& s) { return index < s.start; });
    // An i below 0 falls into the first run instead of reading before the array.
    const auto k = after == subpaths_.begin() ? subpaths_.begin() : after - 1;
    return Run{k->start, after == subpaths_.end() ? n : after->start, k->closed};
}

void Bezier::setSubpaths(Subpaths subpaths)
{
    const int n = modelPointCount();
    // Runs must start at 0, rise strictly and each hold a point; anything else is one chain.
    bool fits = !subpaths.empty() && subpaths.front().start == 0;
    for (std::size_t k = 1; fits && k < subpaths.size(); ++k)
        fits = subpaths[k].start > subpaths[k - 1].start;
    // The last run must start before the point count, so it holds at least one point.
    fits = fits && subpaths.back().start < n;
    // A single valid run becomes the chain and passes its closed flag to closed_. An invalid list
    // drops the runs and leaves closed_ unchanged.
    if (!fits || subpaths.size() < 2) {
        if (fits)
            closed_ = subpaths.front().closed;
        subpaths_.clear();
        return;
    }
    // With several runs, closed() reports true only when every run is closed.
    closed_ = std::all_of(subpaths.begin(), subpaths.end(), [](const BezierSubpath& s) { return s.closed; });
    subpaths_ = std::move(subpaths);
}

void Bezier::setClosed(bool closed)
{
    // Sets every run to the same state, so closed_ stays equal to "all runs closed".
    closed_ = closed;
    for (BezierSubpath& s : subpaths_)
        s.closed = closed;
}

int Bezier::nextModelIndex(int i) const
{
    const Run r = runOf(i);
    // Wraps inside the run, even for an open one. Example: in run {3, 5}, the next index after 4
    // is 3.
    return i + 1 < r.end ? i + 1 : r.start;
}

int Bezier::previousModelIndex(int i) const
{
    const Run r = runOf(i);
    // Wraps backward inside the run: the index before the run's start is the run's last index.
    return i > r.start ? i - 1 : r.end - 1;
}

bool Bezier::hasSegmentEndingAt(int i) const
{
    const Run r = runOf(i);
    // The first point of a run only has a segment ending at it when the run is closed, because
    // that segment is the closing one.
    return i > r.start || r.closed;
}

int Bezier::modelIndexForElement(int e) const
{
    // Each run draws a move, a curve per point after its first (and one into its first when closed),
    // and a close when closed.
    int first = 0;
    for (const Run& r : runs()) {
        const int length = r.end - r.start;
        // A closed run of 3 points has 5 elements: a move, a curve into its first point, two more
        // curves and a close. An open run of 3 points has 3 elements: a move and two curves.
        const int count = 1 + (r.closed ? length + 1 : length - 1);
        if (e < first + count) {
            const int j = e - first;
            if (j == 0)
                return r.start;
            // In a closed run, element 1 is the curve into the run's start and the close element
            // maps past the run's end to -1. In an open run, element j maps to point start + j.
            const int m = r.closed ? r.start + j - 1 : r.start + j;
            return m < r.end ? m : -1;
        }
        first += count;
    }
    // Element indices past the last run's elements return -1.
    return -1;
}

pf::Point Bezier::controlPointForHandleIndex(int h) const
{
    // k counts the control handles; the pair is k / 2 and the slot is k % 2. Example with 4
    // points: handle 16 gives pair 1, slot 1.
    const int k = h - 9 - modelPointCount();
    return pairs_[std::size_t(k / 2)][std::size_t(k % 2)];
}

pf::Point Bezier::pointForHandleIndex(int h) const
{
    // Handles 0 to 8 are frame corners, then come model points, then control points.
    if (h < 9)
        return cornerPointForHandleIndex(h);
    if (h <= lastModelPointHandleIndex())
        return modelPointForHandleIndex(h);
    return controlPointForHandleIndex(h);
}

int Bezier::activeHandleIndex() const
{
    // Without a composition this returns -1, and isResizing then reports true because -1 is below
    // 9.
    return composition() ? static_cast<int>(composition()->activeHandle()) : -1;
}

bool Bezier::isModelPointAdjusting() const
{
    const int h = activeHandleIndex();
    // True only for handles 9 to n + 8, the model-point range.
    return h >= 9 && h < modelPointCount() + 9;
}

// ---- outline ----

Bezier::Pairs Bezier::generatedPairs() const
{
    // Uses the current runs, so each run gets its own smooth pairs.
    return generatedPairsOf(points_, runs());
}

Bezier::Pairs Bezier::generatedPairsOf(const Points& points, const std::vector<Run>& runs)
{
    Pairs pairs;
    // One pair is pushed for each point inside the runs, so the result matches the points one for
    // one when the runs cover them all.
    pairs.reserve(points.size());
    for (const Run& run : runs) {
    const std::size_t first = std::size_t(run.start), n = std::size_t(run.end);
    pf::Point carried;
    for (std::size_t i = first; i < n; ++i) {
        const pf::Point pt = points[i];
        // A run's first pair has both slots on the point itself; carried holds the control that
        // leaves this point for the next segment.
        if (i == first) {
            pairs.push_back({pt, pt});
            carried = pt;
        } else if (i + 1 < n) {
            const pf::Point prev = points[i - 1], next = points[i + 1];
            // Never longer than 25, nor than half of either neighbouring chord.
            const double r = std::min({QVGetDiagonalBetween(prev, pt) / 2, QVGetDiagonalBetween(pt, next) / 2, 25.0});
            // The direction from prev to next, in degrees. It is truncated to whole degrees when
            // it is passed to turned.
            const double a = std::atan2(next.y - prev.y, next.x - prev.x) / degree;
            const pf::Point below(pt.x, pt.y + r);
            // A point r below pt is turned to two opposite sides of pt. One side is this segment's
            // arriving control, and the other is carried forward as the next segment's leaving
            // control.
            const pf::Point forward = turned(below, pt, static_cast<int>(a + 180 + 90));
            const pf::Point backward = turned(below, pt, static_cast<int>(a + 180 - 90));
            pairs.push_back({carried, backward});
            carried = forward;
        } else {
            // The run's last point has no next neighbour, so its arriving control is the point
            // itself.
            pairs.push_back({carried, pt});
        }
    }
    }
    return pairs;
}

void Bezier::appendPath(pf::Path& path) const
{
    // Missing control points are generated once and kept as the model's own.
    appendModelPath(path, points_, pairs_, runs());
}

void Bezier::appendPathLeftForUse(pf::Path& path) const
{
    if (!outlineOfGeneratedModel_) {
        appendPath(path);
        return;
    }
    // The model the initialiser made, for the frame it still has (a new frame would have rebuilt the
    // outline), on one open run.
    Pairs pairs;
    const Points points = generatedPoints(frame());
    // The pairs are local and are thrown away, so pairs_ is not filled from points that readPlist
    // is about to replace.
    appendModelPath(path, points, pairs, {Run{0, static_cast<int>(points.size()), closed_}});
}

void Bezier::appendModelPath(pf::Path& path, const Points& points, Pairs& pairs, const std::vector<Run>& runs)
{
    const std::size_t n = points.size();
    if (n == 0)
        return;
    // Fills the caller's pairs, which is pairs_ when called from appendPath; this is why pairs_ is
    // mutable.
    if (pairs.empty())
        pairs = generatedPairsOf(points, runs);
    // Pairs that do not match the points one for one would be read out of range, so nothing is
    // drawn.
    if (pairs.size() != n)
        return;
    // Each subpath moves to its start: nothing joins it to the one before.
    for (const Run& run : runs) {
        const std::size_t first = std::size_t(run.start), end = std::size_t(run.end);
        if (!run.closed) {
            path.moveTo(points[first]);
            for (std::size_t i = first + 1; i < end; ++i)
                path.curveTo(pairs[i][0], pairs[i][1], points[i]);
            continue;
        }
        // A closed run starts at its last point, so its first pair draws the closing segment into
        // its first point.
        path.moveTo(points[end - 1]);
        for (std::size_t i = first; i < end; ++i)
            path.curveTo(pairs[i][0], pairs[i][1], points[i]);
        path.close();
    }
}

// ---- frame and model ----

void Bezier::transformModel(const pf::AffineTransform& t)
{
    // Control points are transformed along with the points, so the curve's shape moves with its
    // ends.
    for (pf::Point& p : points_)
        p = t.apply(p);
    for (BezierControlPair& pair : pairs_)
        for (pf::Point& p : pair)
            p = t.apply(p);
}

void Bezier::regeneratePathWithOldFrame(const pf::Rect& oldFrame)
{
    // When neither flag is set the model stays where it is and only the outline is rebuilt.
    if (frameTranslationEnabled_ || frameScalingEnabled_) {
        // Outside drags the drag-start frame is kept at the frame as it was before this change, so a
        // change from anywhere (undo included) maps from the right frame.
        const pf::Rect from = dragStart().frame;
        const pf::Rect to = frame();
        // During a drag the model is restored to its drag-start copy before mapping. Each step
        // then maps from the start once, instead of adding onto the previous step.
        if (dragStartPoints_)
            points_ = *dragStartPoints_;
        if (dragStartPairs_)
            pairs_ = *dragStartPairs_;
        // When a rotated curve is resized, the model is turned back upright about the old centre,
        // mapped, and then turned again about the new centre.
        const bool turnedResize = isResizing() && rotationAngle() != 0;
        if (turnedResize)
            transformModel(rotationAboutPoint(pf::Point(from.midX(), from.midY()), -(rotationAngle() % 360)));
        pf::AffineTransform map;
        if (frameScalingEnabled_) {
            // A source side narrower than 1 keeps scale 1, which avoids dividing by a near-zero
            // width. Example: from (0, 0, 100, 50) to (10, 20, 200, 50) gives sx = 2 and sy = 1,
            // and point (50, 25) maps to (110, 45).
            const double sx = std::fabs(from.width()) >= 1 ? to.width() / from.width() : 1.0;
            const double sy = std::fabs(from.height()) >= 1 ? to.height() / from.height() : 1.0;
            map = pf::AffineTransform::translation(-from.x(), -from.y())
                      .concat(pf::AffineTransform::scale(sx, sy))
                      .concat(pf::AffineTransform::translation(to.x(), to.y()));
        } else {
            map = pf::AffineTransform::translation(to.x() - from.x(), to.y() - from.y());
        }
        transformModel(map);
        if (turnedResize)
            transformModel(rotationAboutPoint(pf::Point(to.midX(), to.midY()), rotationAngle()));
    }
    // Outside a drag, the current frame becomes the starting point for the next change.
    if (!isDragging())
        dragStart().frame = frame();
    AbstractPointer::regeneratePathWithOldFrame(oldFrame);
}

void Bezier::rebuild()
{
    // The outline is rebuilt from the model as it stands, without mapping, then the frame is
    // fitted to it.
    AbstractPointer::regeneratePathWithOldFrame(frame());
    updateContentImage();
    fitFrameToOutline();
}

void Bezier::fitFrameToOutline()
{
    if (path().isEmpty())
        return;
    pf::Rect r;
    if (rotationAngle() == 0) {
        r = path().bounds();
    } else {
        const pf::Rect b = path().bounds();
        // For a rotated curve, the outline is turned upright about the centre of its bounds to get
        // upright bounds u. That box is then placed with its centre at u's centre turned back, so
        // the frame stays an unrotated box about the same content.
        const pf::Rect u = path().transformed(rotationTransformInRect(-(rotationAngle() % 360), b)).bounds();
        const pf::Point c = rotationTransformInRect(rotationAngle(), b).apply(pf::Point(u.midX(), u.midY()));
        r = QVRectSetAnchor(c, QVRectCornerMidMid, u);
    }
    // The model's own undo entry fits the frame again, so the fit registers nothing.
    const bool translating = frameTranslationEnabled_;
    // With translation off, setFrame leaves the model in place; only the frame moves.
    frameTranslationEnabled_ = false;
    const bool disabled = disableUndo();
    setFrame(r);
    reenableUndoIf(disabled);
    frameTranslationEnabled_ = translating;
    setDirtyRectFlag();
    setNeedsDisplay();
}

void Bezier::setRotationAngle(std::int64_t degrees)
{
    const std::int64_t old = rotationAngle();
    if (degrees == old)
        return;
    const pf::Point pivot = center();
    Shape::setRotationAngle(degrees);
    // The base can leave a different angle than the one asked for; then the model is not turned.
    if (rotationAngle() != degrees)
        return;
    const bool disabled = disableUndo();
    // The model is turned by the difference from the old angle, about the centre taken before the
    // change.
    transformModel(rotationAboutPoint(pivot, degrees - old));
    reenableUndoIf(disabled);
    rebuild();
}

void Bezier::setCopyFrame(const pf::Rect& frame)
{
    const bool translating = frameTranslationEnabled_;
    // A copy's frame is set without moving the model that was copied with it.
    frameTranslationEnabled_ = false;
    setFrame(frame);
    frameTranslationEnabled_ = translating;
}

void Bezier::setDisplayFrameWidth(double width)
{
    if (width == displayFrameWidth())
        return;
    // The current frame becomes the source for regeneratePathWithOldFrame, so the new width scales
    // the model instead of translating it. The flags are put back to translation afterwards.
    dragStart().frame = frame();
    frameTranslationEnabled_ = false;
    frameScalingEnabled_ = true;
    AbstractPointer::setDisplayFrameWidth(width);
    frameScalingEnabled_ = false;
    frameTranslationEnabled_ = true;
}

void Bezier::setDisplayFrameHeight(double height)
{
    if (height == displayFrameHeight())
        return;
    dragStart().frame = frame();
    frameTranslationEnabled_ = false;
    frameScalingEnabled_ = true;
    AbstractPointer::setDisplayFrameHeight(height);
    frameScalingEnabled_ = false;
    frameTranslationEnabled_ = true;
}

void Bezier::sizeToFitImage(bool halve)
{
    // Translation is off while the base resizes and the frame is refitted, so neither moves the
    // model.
    frameTranslationEnabled_ = false;
    AbstractPointer::sizeToFitImage(halve);
    fitFrameToOutline();
    frameTranslationEnabled_ = true;
}

void Bezier::setEditingText(bool editing)
{
    // While text is being edited, frame changes do not translate the model.
    frameTranslationEnabled_ = !editing;
    AbstractPointer::setEditingText(editing);
}

void Bezier::setConnectionPointForCorner(const pf::Point& point, QVRectCorner corner)
{
    if (points_.empty())
        return;
    const bool translating = frameTranslationEnabled_;
    frameTranslationEnabled_ = false;
    // Corner 0 moves the first point and any other corner moves the last point. Translation is off
    // so the frame change this causes does not move the model again.
    setModelPointAtIndex(point, corner == cornerA() ? 0 : lastModelPointIndex());
    frameTranslationEnabled_ = translating;
}

// ---- ends ----

int Bezier::getEndPoints(pf::Point pts[4]) const
{
    const pf::Path& outline = path();
    const int count = outline.elementCount();
    // All four outputs are zeroed first, so an empty outline returns 0 with zero points.
    for (int k = 0; k < 4; ++k)
        pts[k] = pf::Point();
    if (count == 0)
        return 0;
    const auto pointOf = [](const pf::PathElement& e) {
        switch (e.type) {
        case pf::PathElementType::MoveTo:
        case pf::PathElementType::LineTo:
        case pf::PathElementType::Close:
            return e.points[0];
        case pf::PathElementType::CurveTo:
            return e.points[2];
        default:
            return pf::Point();
        }
    };
    const pf::PathElement& first = outline.element(0);
    // With a single element, every lookup falls back to element 0.
    const pf::PathElement& second = outline.element(count > 1 ? 1 : 0);
    const pf::PathElement& beforeLast = outline.element(count > 1 ? count - 2 : 0);
    const pf::PathElement& last = outline.element(count - 1);
    pts[0] = pointOf(first);
    // When the second element is a curve, its points[1] is used; otherwise the point that element
    // ends at.
    pts[1] = second.type == pf::PathElementType::CurveTo ? second.points[1] : pointOf(second);
    // When the last element is a curve, its first control is used; otherwise the point the element
    // before it ends at, which covers an outline ending with a close.
    pts[2] = last.type == pf::PathElementType::CurveTo ? last.points[0] : pointOf(beforeLast);
    pts[3] = pointOf(last);
    if (isStrokeEven())
        for (int k = 0; k < 4; ++k)
            pts[k] = pts[k] + pf::Point(0.5, 0.5);
    return count;
}

pf::Point Bezier::pointA() const
{
    pf::Point pts[4];
    getEndPoints(pts);
    return pts[0];
}

pf::Point Bezier::pointB() const
{
    pf::Point pts[4];
    getEndPoints(pts);
    return pts[3];
}

double Bezier::currentAngleForArrowA() const
{
    const auto angle = [](const pf::Point& from, const pf::Point& to) {
        // The 180-degree turn makes the angle point back out of the curve. Example: from (0, 0) to
        // (10, 0) gives 180.
        return std::atan2(to.y - from.y, to.x - from.x) / degree + 180.0;
    };
    // The model is used when the pairs match the points, point 0 is not a corner, and its run has
    // at least two points. The angle is taken from point 0 toward the leaving control of the
    // segment to point 1.
    if (points_.size() > 1 && pairs_.size() == points_.size() && !isInvisibleAtModelIndex(0)
        && subpathEndOf(0) > 1)
        return angle(points_[0], pairs_[1][0]);
    pf::Point pts[4];
    getEndPoints(pts);
    // Otherwise the angle comes from the outline's start toward its first control.
    return angle(pts[0], pts[1]);
}

double Bezier::currentAngleForArrowB() const
{
    const auto angle = [](const pf::Point& from, const pf::Point& to) {
        return std::atan2(to.y - from.y, to.x - from.x) / degree + 180.0;
    };
    const int last = lastModelPointIndex();
    // The arriving control of the last point is used only when a segment ends there and that point
    // is not a corner.
    if (last >= 0 && pairs_.size() == points_.size() && !isInvisibleAtModelIndex(last) && hasSegmentEndingAt(last))
        return angle(points_[std::size_t(last)], pairs_[std::size_t(last)][1]);
    pf::Point pts[4];
    getEndPoints(pts);
    return angle(pts[3], pts[2]);
}

pf::Point Bezier::labelPointA() const
{
    // With fewer than two points there is no chord, so the single point (or the zero point) is
    // returned.
    if (points_.size() < 2)
        return points_.empty() ? pf::Point() : points_[0];
    const pf::Point a = points_[0], b = points_[1];
    const double d = QVGetDiagonalBetween(a, b);
    if (d == 0)
        return QVPointRound(a);
    // Example: a (0, 0) and b (30, 40) give d = 50, so the point is (3.6, 4.8) before
    // QVPointRound.
    return QVPointRound(a + (b - a) * (6.0 / d));
}

pf::Point Bezier::labelPointB() const
{
    // With fewer than two points this falls back to point 0, the same as labelPointA.
    if (points_.size() < 2)
        return points_.empty() ? pf::Point() : points_[0];
    // Measured inward from the last point toward the one before it.
    const pf::Point a = points_[points_.size() - 1], b = points_[points_.size() - 2];
    const double d = QVGetDiagonalBetween(a, b);
    if (d == 0)
        return QVPointRound(a);
    return QVPointRound(a + (b - a) * (6.0 / d));
}

// ---- drawing ----

void Bezier::drawArrowsInContext(pf::GraphicsContext& context)
{
    // Nothing is drawn when hidden, with stroke type 3, without an arrow, when closed, or without
    // a stroke colour.
    if (isHidden() || strokeType() == 3 || !hasArrow() || closed_ || !strokeColor())
        return;
    context.saveGState();
    context.setColor(*strokeColor());
    // The end points already carry the half-point shift of even strokes.
    drawArrowHeadsInContext(context, 0);
    context.restoreGState();
}

void Bezier::drawStrokeInContext(pf::GraphicsContext& context)
{
    context.saveGState();
    // A closed path draws no heads, so nothing is kept clear for them.
    if (!closed_)
        clipOutArrowHeads(context, 0);
    // Text is clipped out of the stroke so the stroke does not run through it.
    if (isEditingText() || attributedText())
        outline::clipOut(context, textClipPath());
    AbstractPointer::drawStrokeInContext(context);
    context.restoreGState();
}

const pf::Path& Bezier::textClipPath() const
{
    // Recomputed on every call and kept in textClip_, so the returned reference stays valid after
    // the call.
    textClip_ = textBoundingPath().value_or(pf::Path());
    return textClip_;
}

pf::Rect Bezier::calcDirtyRect() const
{
    pf::Rect r = boundingRect();
    if (!path().isEmpty())
        r = QVCombineRects(r, path().controlPointBounds());
    const auto shadowReach = [](double blur, double dx, double dy) {
        return std::fabs(blur) + std::max(std::fabs(dx), std::fabs(dy));
    };
    // The outset is the largest of the stroke margin, 10 screen points, and each shadow's reach.
    // Example: width 3 at scale 1 with no shadows gives max(10, 10, 0, 0) = 10.
    const double g = std::max({2 * strokeLineWidth() + 4, 10.0 / currentScale(),
                               shadowReach(strokeShadowBlur(), strokeShadowOffsetX(), strokeShadowOffsetY()),
                               shadowReach(fillShadowBlur(), fillShadowOffsetX(), fillShadowOffsetY())});
    r = QVRectOutset(r, g, g);
    // In pen mode the phantom and peer control points are drawn outside the outline, so their
    // squares are added to the rect.
    if (generating_) {
        const double side = 2 * strokeLineWidth() + 4;
        r = QVCombineRects(r, QVSquareAroundPoint(phantomControlPoint(), side));
        r = QVCombineRects(r, QVSquareAroundPoint(initialPeerControlPoint(), side));
    }
    // A filtered curve paints its filtered picture, which reaches further.
    return hasContentFilters() ? QVCombineRects(r, filteredDirtyRect()) : r;
}

// ---- hit testing ----

const pf::Path& Bezier::intersectionPath() const
{
    // The cache is kept until it is cleared elsewhere; a hit returns it unchanged.
    if (const std::optional<pf::Path>& cached = cachedIntersectionPath())
        return *cached;
    // Example: stroke width 2 at scale 2 gives a band 7 wide, 5 screen points on top of the
    // stroke.
    const double width = strokeLineWidth() + 10.0 / currentScale();
    pf::Path band = path().strokedOutline(width, static_cast<pf::LineCap>(strokeLineCap()),
                                          static_cast<pf::LineJoin>(strokeLineJoin()), 0);
    setIntersectionPath(std::move(band));
    return *cachedIntersectionPath();
}

bool Bezier::containsPoint(const pf::Point& point) const
{
    if (isHidden())
        return false;
    // The fill area counts unless fill type is 5.
    if (fillType() != 5 && path().containsPoint(point))
        return true;
    if (!path().isEmpty() && intersectionPath().containsPoint(point))
        return true;
    if (attributedText() && textBoundingRect().contains(point))
        return true;
    const double side = 10.0 / currentScale();
    // As a last check, a point within a square of 10 screen points around any model point counts
    // as a hit.
    return std::any_of(points_.begin(), points_.end(),
                       [&](const pf::Point& p) { return QVSquareAroundPoint(p, side).contains(point); });
}

// ---- equality, copy, stored form ----

bool Bezier::isEqualToShape(const Shape& other) const
{
    const auto* b = dynamic_cast<const Bezier*>(&other);
    // Compares the pointer state, points, closed flag and runs; other shapes fail at the type
    // check.
    return other.isBezier() && b && AbstractPointer::isEqualToPointer(*b) && points_ == b->points_
        && closed_ == b->closed_ && subpaths_ == b->subpaths_;
}

void Bezier::copyFrom(const Shape& source)
{
    // The source must be a Bezier; the cast is not checked.
    const auto& s = static_cast<const Bezier&>(source);
    // Before the frame is copied; the copy's frame must not move its model.
    points_ = s.points_;
    pairs_ = s.pairs_;
    independent_ = s.independent_;
    invisible_ = s.invisible_;
    closed_ = s.closed_;
    subpaths_ = s.subpaths_;
    // With translation off, the base's frame copy leaves the copied model in place; the outline is
    // then rebuilt from it as it stands.
    frameTranslationEnabled_ = false;
    AbstractPointer::copyFrom(source);
    frameTranslationEnabled_ = true;
    AbstractPointer::regeneratePathWithOldFrame(frame());
}

namespace {

pf::Value pointArray(const Bezier::Points& points)
{
    pf::Value::Array a;
    a.reserve(points.size());
    for (const pf::Point& p : points)
        a.emplace_back(pf::toString(p));
    return pf::Value(std::move(a));
}

pf::Value flagArray(const Bezier::Flags& flags)
{
    pf::Value::Array a;
    a.reserve(flags.size());
    for (bool f : flags)
        a.emplace_back(f);
    return pf::Value(std::move(a));
}

// A point whose string does not read, or reads as something not finite, is the zero point.
pf::Point storedPoint(const pf::Value& v)
{
    const pf::Point p = pf::pointFromString(v.asString());
    // A non-finite coordinate is replaced by the zero point, so the model never holds a non-finite
    // value.
    return std::isfinite(p.x) && std::isfinite(p.y) ? p : pf::Point();
}

} // namespace

pf::Value Bezier::asPlist() const
{
    pf::Value plist = AbstractPointer::asPlist();
    plist.set(QStringLiteral("modelPoints"), pointArray(points_));
    pf::Value::Array pairs;
    pairs.reserve(pairs_.size());
    for (const BezierControlPair& pair : pairs_)
        pairs.emplace_back(pointArray({pair[0], pair[1]}));
    plist.set(QStringLiteral("modelControlPoints"), pf::Value(std::move(pairs)));
    plist.set(QStringLiteral("modelControlPointsIndependent"), flagArray(independent_));
    plist.set(QStringLiteral("modelControlPointsInvisible"), flagArray(invisible_));
    plist.set(QStringLiteral("closed"), closed_);
    // Only a model of several subpaths writes them; a reader without this key sees one chain.
    if (!subpaths_.empty()) {
        pf::Value::Array runs;
        runs.reserve(subpaths_.size());
        for (const BezierSubpath& s : subpaths_) {
            pf::Value run = pf::Value::dictionary();
            // Starts are stored as 64-bit integers.
            run.set(QStringLiteral("start"), static_cast<std::int64_t>(s.start));
            run.set(QStringLiteral("closed"), s.closed);
            runs.push_back(std::move(run));
        }
        plist.set(QStringLiteral("modelSubpaths"), pf::Value(std::move(runs)));
    }
    return plist;
}

void Bezier::readPlist(const pf::Value& plist)
{
    // The frame read by the base must not move the model read below, and the stored angle must not turn
    // (and refit the frame to) the points made for the frame: the stored model replaces them.
    frameTranslationEnabled_ = false;
    // Any outline drawn while the base is reading comes from the generated model for the frame,
    // not from the arrays being cleared here.
    outlineOfGeneratedModel_ = outlinePending();
    points_.clear();
    pairs_.clear();
    independent_.clear();
    invisible_.clear();
    subpaths_.clear();
    // The model arrays are cleared before the base reads, so nothing the base triggers reads stale
    // arrays.
    AbstractPointer::readPlist(plist);
    frameTranslationEnabled_ = true;
    Points points;
    for (const pf::Value& v : plist.arrayForKey("modelPoints"))
        points.push_back(storedPoint(v));
    Pairs pairs;
    bool pairsRead = true;
    for (const pf::Value& v : plist.arrayForKey("modelControlPoints")) {
        // Any entry without exactly two values stops the read, and all pairs are then generated
        // afresh.
        if (v.count() != 2) {
            pairsRead = false;
            break;
        }
        pairs.push_back({storedPoint(v.at(0)), storedPoint(v.at(1))});
    }
    // Pairs that do not match the points one for one cannot be drawn or edited: they are made afresh
    // from the points, as for a document that stores none.
    if (!pairsRead || pairs.size() != points.size()) {
        // No warning when neither pairs nor points were stored, since that is an ordinary file
        // with no pairs.
        if (!pairs.empty() || !pairsRead)
            qCWarning(lcBezier, "Bezier: %d stored control pairs for %d points; generated afresh",
                      int(plist.arrayForKey("modelControlPoints").size()), int(points.size()));
        pairs.clear();
    }
    // Flags are padded (NO) or cut to the point count.
    const auto flags = [&](const char* key) {
        Flags f;
        for (const pf::Value& v : plist.arrayForKey(key))
            f.push_back(v.boolValue());
        // Example: 3 stored flags for 5 points become 3 flags followed by two false ones; 7 stored
        // flags are cut to 5.
        f.resize(points.size(), false);
        return f;
    };
    independent_ = flags("modelControlPointsIndependent");
    invisible_ = flags("modelControlPointsInvisible");
    // Read before the runs, because setSubpaths overwrites closed_ only when the runs are
    // accepted.
    closed_ = plist.boolForKey("closed");
    points_ = std::move(points);
    pairs_ = std::move(pairs);
    Subpaths subpaths;
    for (const pf::Value& v : plist.arrayForKey("modelSubpaths"))
        subpaths.push_back(BezierSubpath{static_cast<int>(std::clamp<std::int64_t>(v.integerForKey("start"), -1, INT_MAX)),
                                         v.boolForKey("closed")});
    if (!subpaths.empty()) {
        setSubpaths(std::move(subpaths));
        if (subpaths_.empty())
            qCWarning(lcBezier, "Bezier: stored subpaths do not fit %d points; read as one chain", int(points_.size()));
    }
    // Cleared before the rebuild, so the outline comes from the stored model.
    outlineOfGeneratedModel_ = false;
    // The frame follows the outline (made with generated pairs where none were stored), so what is
    // written back reads back the same.
    if (!points_.empty())
        rebuild();
    else
        AbstractPointer::regeneratePathWithOldFrame(frame());
}
