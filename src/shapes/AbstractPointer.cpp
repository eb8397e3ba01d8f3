/*
 * Implements the connector base that concrete connector kinds build on. It covers its class
 * defaults, a property table chained to Shape's, undoable setters with after-change hooks, lookup
 * of the connections on its own ends, and placement of arrowheads where the connector leaves a
 * shape attached at its centre. Three visible-part caches and the hit-test outline are mutable
 * state filled lazily by const getters. dropVisiblePaths and regeneratePathWithOldFrame clear them
 * whenever arrow types, connections or the path change.
 */
#include "shapes/AbstractPointer.h"

#include "geometry/FBOpenPathClip.h"
#include "geometry/QVRect.h"
#include "model/StoredNumbers.h"
#include "platform/graphics/GraphicsContext.h"
#include "shapes/OutlineSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---- class ----

QString AbstractPointerClass::stickyPhylumName() const { return QStringLiteral("AbstractPointer"); }

double AbstractPointerClass::libraryListItemShapeStrokeLineWidth() const { return 2.0; }

std::shared_ptr<Shape> AbstractPointerClass::pointerFromConnectionOptionsWithFrame(const pf::Rect& frame,
                                                                                    int optionHandle,
                                                                                    int* resizeHandle) const
{
    (void)optionHandle;
    // resizeHandle may be null, in which case only the new shape is returned.
    if (resizeHandle)
        *resizeHandle = QVRectCornerBotRit;
    return newShape(frame);
}

const AbstractPointerClass& AbstractPointer::staticClass()
{
    // A function-local static, so the class object is built once on first call, and C++ makes that
    // initialisation happen only once even across threads.
    static const AbstractPointerClass c(QStringLiteral("AbstractPointer"), &Shape::staticClass(),
                                        &Shape::allocate<AbstractPointer>);
    return c;
}

const pf::PropertyTable& AbstractPointer::properties()
{
    // Built once by an immediately invoked lambda. canSwapArrow is registered with a getter only,
    // because afterArrowTypeChange derives it.
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&Shape::properties());
        t.add("arrowTypeA", &AbstractPointer::arrowTypeA, &AbstractPointer::setArrowTypeA);
        t.add("arrowTypeB", &AbstractPointer::arrowTypeB, &AbstractPointer::setArrowTypeB);
        t.add("flipped", &AbstractPointer::flipped, &AbstractPointer::setFlipped);
        t.add("pathType", &AbstractPointer::pathType, &AbstractPointer::setPathType);
        t.add("curveRatio", &AbstractPointer::curveRatio, &AbstractPointer::setCurveRatio);
        t.add("canSwapArrow", &AbstractPointer::canSwapArrow);
        return t;
    }();
    return table;
}

void AbstractPointer::initWithFrame(const pf::Rect& frame)
{
    Shape::initWithFrame(frame);
    // Both ends go through the setters rather than the fields, so the arrow-type hook runs here
    // too.
    setArrowTypeA(0);
    setArrowTypeB(0);
}

// ---- setters ----

void AbstractPointer::setPathType(std::uint64_t type)
{
    static const PropertyChange change{"pathType", "Path Type", nullptr, Sticky | ContentImage | Redisplay};
    setProperty(pathType_, type, &AbstractPointer::setPathType, change);
}

void AbstractPointer::setCurveRatio(double ratio)
{
    static const PropertyChange change{"curveRatio", "Curve", nullptr, Sticky | Dirty | ContentImage | Redisplay};
    // After a change the hook calls jiggleFrameWithoutUndo, so the outline follows the new curve
    // ratio.
    setProperty(curveRatio_, ratio, &AbstractPointer::setCurveRatio, change, [this] { jiggleFrameWithoutUndo(); });
}

void AbstractPointer::setFlipped(bool flipped)
{
    static const PropertyChange change{"flipped", "Flip %@", nullptr, Dirty | ContentImage | Redisplay};
    // setProperty reports whether the value changed. The hook rebuilds the path on the unchanged
    // frame and only then re-applies rotation to it.
    const bool changed = setProperty(flipped_, flipped, &AbstractPointer::setFlipped, change, [this] {
        regeneratePathWithOldFrame(frame());
        applyRotationToPath();
    });
    // Naming runs only for a real change with an undo manager present. With a short title of "Arc"
    // the action reads "Flip Arc".
    if (changed)
        if (pf::UndoManager* undo = undoManager()) {
            QString name = pf::localized(QStringLiteral("Flip %@"));
            name.replace(QLatin1String("%@"), shapeClass().shortTitle());
            undo->setActionName(name);
        }
}

void AbstractPointer::setArrowTypeA(std::uint64_t type)
{
    static const PropertyChange change{"arrowTypeA", "Arrow Type", nullptr, Dirty | ContentImage | Redisplay};
    setProperty(arrowTypeA_, type, &AbstractPointer::setArrowTypeA, change, [this] { afterArrowTypeChange(); });
}

void AbstractPointer::setArrowTypeB(std::uint64_t type)
{
    static const PropertyChange change{"arrowTypeB", "Arrow Type", nullptr, Dirty | ContentImage | Redisplay};
    setProperty(arrowTypeB_, type, &AbstractPointer::setArrowTypeB, change, [this] { afterArrowTypeChange(); });
}

void AbstractPointer::afterArrowTypeChange()
{
    // Example: A=0, B=3 gives true; A=B=2 gives false; A=B=0 gives false because hasArrow fails.
    const bool swap = hasArrow() && arrowTypeA() != arrowTypeB();
    if (swap != canSwapArrow_) {
        // The notice is opened before the field changes and lasts to the end of the block, so
        // observers hear only when the value actually flips.
        pf::ChangeNotice notice(*this, QStringLiteral("canSwapArrow"));
        canSwapArrow_ = swap;
    }
    // The arrow point of an attached end depends on whether it has a head.
    dropVisiblePaths();
}

// ---- ends and connections ----

std::shared_ptr<ShapeConnection> AbstractPointer::connectionForCorner(QVRectCorner corner) const
{
    // Only the ends of this connector: a connection that attaches something to it is not one of them.
    for (const auto& c : connections())
        if (c && c->pointer() == this && c->pointerCorner() == corner)
            return c;
    // Null also when the list holds connections that other shapes make to this connector but none
    // on that end.
    return nullptr;
}

void AbstractPointer::removeConnectionForCorner(QVRectCorner corner)
{
    ShapePage* page = composition();
    // Without a page nothing is removed, because removal goes through the page.
    if (!page)
        return;
    // The loop walks a copy, so whatever the page removes cannot disturb the list being walked.
    const Connections attached = connections();
    for (const auto& c : attached)
        if (c && c->pointer() == this && c->pointerCorner() == corner)
            page->removeConnection(c);
}

void AbstractPointer::addConnection(std::shared_ptr<ShapeConnection> connection)
{
    // The ends now depend on the new attachment, so the path is rebuilt on the same frame. That
    // rebuild also drops the cached visible parts.
    Shape::addConnection(std::move(connection));
    regeneratePathWithOldFrame(frame());
    applyRotationToPath();
}

void AbstractPointer::removeConnection(const ShapeConnection* connection)
{
    Shape::removeConnection(connection);
    regeneratePathWithOldFrame(frame());
    applyRotationToPath();
}

std::shared_ptr<Shape> AbstractPointer::shapeAttachedAtCentre(QVRectCorner corner) const
{
    const auto c = connectionForCorner(corner);
    if (!c)
        return nullptr;
    // Example: edge Mid on an unturned shape returns it; any other edge on an unturned shape gives
    // null; any edge on a shape turned by a non-zero angle returns it.
    auto shape = c->attachedShape();
    // An end on a turned shape is placed at its centre whatever edge it names.
    if (!shape || (c->shapeEdge() != QVRectEdgeMid && shape->rotationAngle() == 0))
        return nullptr;
    // Hit tests and visible parts ask the answer about itself: a connector (this one above all) would ask
    // back without end. No connection of the page ends on one.
    if (shape->isPointer())
        return nullptr;
    return shape;
}

// ---- visible parts ----

void AbstractPointer::dropVisiblePaths() const
{
    // All three caches are dropped together, since each is cut from the same outline.
    visibleQuartzPathA_.reset();
    visibleQuartzPathB_.reset();
    visibleQuartzPath_.reset();
}

std::optional<pf::Path> AbstractPointer::visiblePartAtCorner(std::uint64_t arrowType, QVRectCorner corner) const
{
    // No head means no cut, so arrowPointA and arrowPointB fall back to the bare end points.
    if (arrowType == 0)
        return std::nullopt;
    const auto shape = shapeAttachedAtCentre(corner);
    if (!shape || shape->path().isEmpty())
        return std::nullopt;
    const pf::Path own = newQuartzPath();
    if (own.isEmpty())
        return std::nullopt;
    // Keeps only the part of the connector's open outline lying outside the attached shape's path.
    return FBCreateOpenPathOutside(own, shape->path());
}

const std::optional<pf::Path>& AbstractPointer::visibleQuartzPathA() const
{
    // Not cached while empty: it is tried again once there is something to cut.
    if (!visibleQuartzPathA_)
        visibleQuartzPathA_ = visiblePartAtCorner(arrowTypeA(), cornerA());
    return visibleQuartzPathA_;
}

const std::optional<pf::Path>& AbstractPointer::visibleQuartzPathB() const
{
    if (!visibleQuartzPathB_)
        visibleQuartzPathB_ = visiblePartAtCorner(arrowTypeB(), cornerB());
    return visibleQuartzPathB_;
}

const pf::Path& AbstractPointer::visibleQuartzPath() const
{
    if (!visibleQuartzPath_) {
        // Each end's centre-attached shape is cut away in turn, and cutting stops once nothing is
        // left. Unlike the per-end caches, an empty result is still cached.
        pf::Path visible = newQuartzPath();
        for (const QVRectCorner corner : {cornerA(), cornerB()}) {
            const auto shape = shapeAttachedAtCentre(corner);
            if (shape && !shape->path().isEmpty() && !visible.isEmpty())
                visible = FBCreateOpenPathOutside(visible, shape->path());
        }
        visibleQuartzPath_ = std::move(visible);
    }
    // The reference points into the cache and is stale after the next dropVisiblePaths.
    return *visibleQuartzPath_;
}

// The visible part runs from end A to end B, so the head of A stands at its start and that of B at its end.
pf::Point AbstractPointer::arrowPointA() const
{
    // Attached to nothing, no end is cut: the heads sit at the ends (asked for often while drawing).
    if (connections().empty())
        return pointA();
    const std::optional<pf::Path>& visible = visibleQuartzPathA();
    if (!visible || visible->isEmpty())
        return pointA();
    // The visible part runs from A, so its first element's end point is where it starts.
    return visible->element(0).endPoint();
}

pf::Point AbstractPointer::arrowPointB() const
{
    if (connections().empty())
        return pointB();
    const std::optional<pf::Path>& visible = visibleQuartzPathB();
    if (!visible || visible->isEmpty())
        return pointB();
    // The current point is the last point of the visible part, that is, its B end.
    return visible->currentPoint();
}

void AbstractPointer::regeneratePathWithOldFrame(const pf::Rect& oldFrame)
{
    // The hit-test outline and visible parts derive from the old path, so they are dropped before
    // the base rebuilds it.
    dropVisiblePaths();
    intersectionPath_.reset();
    Shape::regeneratePathWithOldFrame(oldFrame);
}

pf::Rect AbstractPointer::contentRect() const
{
    const pf::Rect r = QVRectGetNormalizedRect(frame());
    const double side = std::max(r.width(), r.height());
    const pf::Rect square(r.midX() - side / 2, r.midY() - side / 2, side, side);
    const pf::Size a = arrowHeadSizeForType(arrowTypeA());
    const pf::Size b = arrowHeadSizeForType(arrowTypeB());
    // Example with no heads: type 0 is (0, 6), so the square is outset by ceil(0+2)=2 on x and
    // ceil(6+2)=8 on y.
    return QVRectOutset(square, std::ceil(std::max(a.width, b.width) + 2), std::ceil(std::max(a.height, b.height) + 2));
}

// ---- drawing ----

void AbstractPointer::drawStrokeInContextColorPathLineWidth(pf::GraphicsContext& context, const pf::Color& color,
                                                           const pf::Path& path, double lineWidth) const
{
    if (wantsFill()) {
        // Filling kinds draw without the clip-outs.
        Shape::drawStrokeInContextColorPathLineWidth(context, color, path, lineWidth);
        return;
    }
    // Save and restore confine the clip-outs to this one stroke.
    context.saveGState();
    for (const auto& c : connections()) {
        const auto shape = c ? c->attachedShape() : nullptr;
        // Uses the same edge and rotation rule as shapeAttachedAtCentre, but applies it to every
        // connection in the list.
        if (shape && (shape->rotationAngle() != 0 || c->shapeEdge() == QVRectEdgeMid))
            outline::clipOut(context, shape->path());
    }
    Shape::drawStrokeInContextColorPathLineWidth(context, color, path, lineWidth);
    context.restoreGState();
}

void AbstractPointer::drawArrowHeads(pf::GraphicsContext& context, double shift) const
{
    // Returns early for a hidden shape, stroke type 3, no head on either end, or no stroke colour.
    if (isHidden() || strokeType() == 3 || !hasArrow() || !strokeColor())
        return;
    context.saveGState();
    // The colour is set inside the saved state, so it does not outlast the heads.
    context.setColor(*strokeColor());
    drawArrowHeadsInContext(context, shift);
    context.restoreGState();
}

void AbstractPointer::setLibraryStrokeStyle()
{
    const ShapeClass& k = shapeClass();
    setStrokeType(0);
    setStrokeColor(k.libraryListItemShapeStrokeColor());
    setStrokeShadowHidden(true);
    setStrokeShadowBlur(3.0);
    setStrokeShadowOffsetX(2.0);
    setStrokeShadowOffsetY(2.0);
    setStrokeShadowColor(pf::Color(0, 0, 0, 0.25));
    // Both colour and width come from the class, so subclasses can change them by overriding the
    // class methods.
    setStrokeLineWidth(k.libraryListItemShapeStrokeLineWidth());
}

// ---- equality, copy, stored form ----

bool AbstractPointer::isEqualToShape(const Shape& other) const
{
    const auto* pointer = dynamic_cast<const AbstractPointer*>(&other);
    // The isPointer check and the dynamic_cast must both pass. A shape that is not an
    // AbstractPointer is never equal.
    return other.isPointer() && pointer && isEqualToPointer(*pointer);
}

bool AbstractPointer::isEqualToPointer(const AbstractPointer& o) const
{
    return Shape::isEqualToShape(o) && arrowTypeA() == o.arrowTypeA() && arrowTypeB() == o.arrowTypeB()
        && flipped_ == o.flipped_ && pathType_ == o.pathType_ && curveRatio_ == o.curveRatio_;
}

void AbstractPointer::copyFrom(const Shape& source)
{
    // Precondition: source must be an AbstractPointer, because static_cast does not check.
    const auto& s = static_cast<const AbstractPointer&>(source);
    // Before the frame is copied, which builds the outline.
    arrowTypeA_ = s.arrowTypeA_;
    arrowTypeB_ = s.arrowTypeB_;
    canSwapArrow_ = s.canSwapArrow_;
    pathType_ = s.pathType_;
    curveRatio_ = s.curveRatio_;
    flipped_ = s.flipped_;
    // attachedStart_, drawingMenuItem_ and the caches are not copied. The caches come back when
    // the base rebuilds the outline.
    Shape::copyFrom(source);
}

pf::Value AbstractPointer::asPlist() const
{
    pf::Value plist = Shape::asPlist();
    // Example: an arrow type of 2^64-1 is stored as INT64_MAX, so every stored value fits a signed
    // 64-bit number.
    const auto stored = [](std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)); };
    plist.set(QStringLiteral("arrowTypeA"), stored(arrowTypeA()));
    plist.set(QStringLiteral("arrowTypeB"), stored(arrowTypeB()));
    plist.set(QStringLiteral("flipped"), flipped_);
    plist.set(QStringLiteral("pathType"), stored(pathType_));
    plist.set(QStringLiteral("curveRatio"), finiteOrZero(curveRatio_));
    return plist;
}

void AbstractPointer::readPlist(const pf::Value& plist)
{
    Shape::readPlist(plist);
    // Flip, then arrows, then path style, each through its setter so its hook runs.
    setFlipped(plist.boolForKey("flipped"));
    applyArrowStyle(plist);
    applyPathStyle(plist);
}

void AbstractPointer::applyStyle(const pf::Value& style)
{
    Shape::applyStyle(style);
    // The guard lives until return, covering both arrow and path style.
    StickyDefaults::WithoutSetting noSticky;
    applyArrowStyle(style);
    applyPathStyle(style);
}

void AbstractPointer::applyArrowStyle(const pf::Value& style)
{
    // A is set before B, and each setter reruns afterArrowTypeChange, so canSwapArrow may be
    // announced twice.
    setArrowTypeA(style.unsignedIntegerForKey("arrowTypeA"));
    setArrowTypeB(style.unsignedIntegerForKey("arrowTypeB"));
}

void AbstractPointer::applyPathStyle(const pf::Value& style)
{
    setPathType(style.unsignedIntegerForKey("pathType"));
    setCurveRatio(storedDouble(style, "curveRatio"));
}
