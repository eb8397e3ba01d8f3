// The page: structure edits with their undo, the registry, connections, stored form and copy. Grid, zoom,
// page size and drawing are in CompositionGeometry.cpp.
#include "model/Composition.h"
#include "model/StoredForms.h"

#include "model/Connection.h"
#include "model/Group.h"
#include "model/Guide.h"
#include "model/HeldDisplayNotices.h"
#include "model/ReadLosses.h"
#include "model/ShapesBuiltAhead.h"
#include "model/StoredNumbers.h"
#include "model/UserDefaults.h"
#include "model/ViewBounds.h"
#include "platform/foundation/Identifier.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PointerSet.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaultsStore.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

// Shapes off the page that an undo step holds to put back. When the step is dropped unused, the page frees
// those it alone held a slice at a time (releaseShapesLater); without the page, at once. Copies (the step's
// function is copied as it is registered) each hand on their own references.
struct HeldOffPage {
    Composition::Children shapes;
    std::weak_ptr<pf::Object> page;

    HeldOffPage(Composition::Children held, Composition& owner) : shapes(std::move(held)), page(owner.weak_from_this()) {}
    HeldOffPage(const HeldOffPage&) = default;
    HeldOffPage(HeldOffPage&& other) noexcept : shapes(std::move(other.shapes)), page(std::move(other.page))
    {
        other.shapes.clear();
    }
    HeldOffPage& operator=(const HeldOffPage&) = delete;
    ~HeldOffPage()
    {
        // The page's calls are the main thread's: a step dropped elsewhere frees its shapes itself.
        if (shapes.empty() || !pf::isMainThread())
            return;
        const auto owner = page.lock();
        if (!owner)
            return;
        // Shapes held elsewhere too (put back by the step, which is then dropped) need no freeing.
        std::erase_if(shapes, [](const auto& shape) { return shape.use_count() > 1; });
        static_cast<Composition&>(*owner).releaseShapesLater(std::move(shapes));
    }
};

Q_LOGGING_CATEGORY(lcComposition, "quorvel.model.composition")

void eraseChild(Parent& parent, const Shape* shape)
{
    parent.removeChildAtIndex(parent.indexOfShape(shape));
}

std::shared_ptr<Parent> sharedParent(Shape* parent)
{
    if (!parent)
        return nullptr;
    return std::dynamic_pointer_cast<Parent>(parent->shared_from_this());
}

// Takes the shapes out of the lists of the parents they are in, each list in one pass (one at a time, every
// removal would shift the rest of a large page), and answers where each stood before.
std::unordered_map<const Shape*, std::size_t> takeOutOfTheirParents(const Parent::Children& shapes)
{
    std::map<Parent*, std::unordered_set<const Shape*>> leaving;
    for (const auto& shape : shapes)
        if (auto* parent = dynamic_cast<Parent*>(shape->parent()))
            leaving[parent].insert(shape.get());
    std::unordered_map<const Shape*, std::size_t> stood;
    stood.reserve(shapes.size());
    for (auto& [parent, children] : leaving) {
        Parent::Children removed;
        std::vector<std::size_t> indexes;
        parent->removeChildren(children, removed, indexes);
        for (std::size_t k = 0; k < removed.size(); ++k)
            stood.emplace(removed[k].get(), indexes[k]);
    }
    return stood;
}

// The child ratios of the committed groups a structural edit touches. The edit recaptures them (new and
// returned children have none, and the union may have moved); its undo puts back what it replaced, since
// ratios captured again from laid-out, rounded frames would put the children a point off.
class SavedRatios {
public:
    void save(Shape* container)
    {
        auto* group = dynamic_cast<Group*>(container);
        if (!group || !group->isCommitted())
            return;
        for (const auto& [kept, ratios] : saved_)
            if (kept.get() == group)
                return;
        saved_.emplace_back(std::dynamic_pointer_cast<Group>(group->shared_from_this()), group->childRatios());
    }
    void restore() const
    {
        for (const auto& [group, ratios] : saved_)
            group->setChildRatios(ratios);
    }

private:
    std::vector<std::pair<std::shared_ptr<Group>, QHash<QString, pf::Rect>>> saved_;
};

void recaptureRatios(Shape* container)
{
    if (auto* group = dynamic_cast<Group*>(container); group && group->isCommitted())
        group->captureChildRatios();
}

// Pairs every shape of a container with its copy, through groups (whose copies keep every child in order).
void mapCopies(const Parent::Children& from, const Parent::Children& to, std::map<const Shape*, std::shared_ptr<Shape>>& map)
{
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
        map[from[i].get()] = to[i];
        const auto* a = dynamic_cast<const Group*>(from[i].get());
        const auto* b = dynamic_cast<const Group*>(to[i].get());
        if (a && b)
            mapCopies(a->children(), b->children(), map);
    }
}

} // namespace

QString actionNameForShape(const char* format, const Shape& shape)
{
    QString text = pf::localized(QString::fromLatin1(format));
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    if (at >= 0)
        text.replace(at, 2, shape.shapeClass().shortTitle());
    return text;
}

// ---- class ----

QString CompositionClass::title() const { return pf::localized(QStringLiteral("Composition")); }
QString CompositionClass::shortTitle() const { return pf::localized(QStringLiteral("Composition")); }
QString CompositionClass::longDescription() const { return pf::localized(QStringLiteral("Composition")); }

const QStringList& CompositionClass::facetClassNames() const
{
    static const QStringList none;
    return none;
}

QString CompositionClass::manipulatorClassName() const { return QStringLiteral("CompositionManipulator"); }

const CompositionClass& Composition::staticClass()
{
    static const CompositionClass c(QStringLiteral("Composition"), &Parent::staticClass(), &Shape::allocate<Composition>);
    return c;
}

const pf::PropertyTable& Composition::properties()
{
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&Shape::properties());
        // The page's own setter: it tells the owner, whose tab list shows the title.
        t.add<Composition, const QString&, const QString&>("title", &Composition::title, &Composition::setTitle);
        t.add("gridEnabled", &Composition::isGridEnabled, &Composition::setGridEnabled);
        t.add("gridTolerance", &Composition::gridTolerance, &Composition::setGridTolerance);
        t.add("zoomScaleIndex", &Composition::zoomScaleIndex, &Composition::setZoomScaleIndex);
        return t;
    }();
    return table;
}

// ---- construction ----

Composition::~Composition()
{
    delegate_ = nullptr;
}

std::shared_ptr<Composition> Composition::make()
{
    auto metrics = UserDefaults::instance().lastSelectedMetrics();
    return make(metrics ? metrics : Metrics::defaultMetrics());
}

std::shared_ptr<Composition> Composition::make(std::shared_ptr<Metrics> metrics)
{
    const pf::Rect frame(0, 0, metrics->width(), metrics->height());
    auto page = Shape::make<Composition>(frame);
    page->setMetrics(std::move(metrics));
    return page;
}

void Composition::initWithFrame(const pf::Rect& frame)
{
    Parent::initWithFrame(frame);
    setComposition(this);
    scrollCenterPoint_ = pf::Point();
    rulerOriginCorner_ = 0;
    userGuides_.clear();
    registry_.clear();
    connections_.clear();
    zoomScaleIndex_ = 0;
    setGridEnabled(UserDefaults::instance().isGridEnabled());
    // A stored spacing the grid cannot use (below a point) is the built-in one.
    double tolerance = UserDefaults::instance().gridTolerance();
    if (!(tolerance >= 1.0) || !std::isfinite(tolerance))
        tolerance = pf::UserDefaultsStore::standard().registrationDomain().objectForKey(QStringLiteral("GridTolerance")).doubleValue();
    setGridTolerance(tolerance >= 1.0 ? tolerance : 10.0);
}

void Composition::setComposition(ShapePage* page)
{
    (void)page;
    Parent::setComposition(this);
}

void Composition::registerUndoAction(std::function<void(Composition&)> action, const QString& name)
{
    pf::registerUndo(undoManager(), this, [action = std::move(action)](Composition& page) { action(page); }, name);
}

// ---- structure ----

void Composition::alignPlacedShapeToGrid(Shape& shape) const
{
    // Duplicates sit exactly on their sources, wherever those are.
    if (!gridEnabled_ || duplicating_)
        return;
    const pf::Rect old = shape.frame();
    pf::Rect aligned(gridAlignedPointForPoint(old.origin), old.size);
    if (old.width() > 1.0 && old.height() > 1.0)
        aligned.size = gridAlignedSizeForSize(old.size);
    shape.dragStart().frame = old;
    shape.setFrame(aligned);
}

void Composition::insertShapeAtIndex(std::shared_ptr<Shape> shape, std::size_t index)
{
    // Already here: a second entry would draw and store the shape twice. Only a shape whose parent is this
    // page can be one of its children: a new shape costs no walk of a large page.
    if (!shape || shape.get() == this || (shape->parent() == this && containsShape(shape.get())))
        return;
    const std::size_t count = children().size();
    alignPlacedShapeToGrid(*shape);
    // Taken out of a group: undo puts it back there, at its index, with the group's ratios as they were.
    std::shared_ptr<Group> formerGroup;
    std::size_t formerIndex = pf::NotFound;
    SavedRatios saved;
    if (auto* from = dynamic_cast<Parent*>(shape->parent()); from && from != this) {
        if (auto* group = dynamic_cast<Group*>(from)) {
            formerGroup = std::dynamic_pointer_cast<Group>(group->shared_from_this());
            formerIndex = group->indexOfShape(shape.get());
            saved.save(group);
        }
        from->removeShape(shape);
    }
    const bool registered = registerShape(shape);
    insertChildAtIndex(shape, count <= index ? pf::NotFound : index);
    adoptChild(*shape);
    if (!registered)
        return;
    if (delegate_)
        delegate_->compositionDidAddShape(*this, shape);
    registerUndoAction(
        [shape, formerGroup, formerIndex, saved](Composition& page) {
            page.removeShape(shape);
            if (!formerGroup)
                return;
            formerGroup->insertShapeAtIndex(shape, formerIndex);
            shape->setParent(formerGroup.get());
            shape->setComposition(&page);
            page.registerShape(shape);
            saved.restore();
        },
        actionNameForShape("Add %@", *shape));
}

void Composition::removeShape(const std::shared_ptr<Shape>& shapeRef)
{
    if (!shapeRef)
        return;
    const std::shared_ptr<Shape> shape = shapeRef; // the caller's reference may be our own list entry
    // Kept for the undo: undoing a delete must bring the attachments back with the shape.
    std::vector<std::shared_ptr<Connection>> detached;
    for (const auto& c : shape->connections())
        if (auto connection = std::dynamic_pointer_cast<Connection>(c))
            detached.push_back(std::move(connection));
    shape->removeAllConnections();
    const bool deregistered = deregisterShape(shape);
    const std::size_t index = indexOfShape(shape.get());
    // Taken while the shape is here: off the page it has no area to redraw.
    const pf::Rect dirty = shape->dirtyRect();
    if (index != pf::NotFound) {
        removeChildAtIndex(index);
        shape->setComposition(nullptr);
        shape->setParent(nullptr);
    }
    setNeedsDisplayOfChildInRect(*shape, dirty, true);
    if (!deregistered)
        return;
    if (delegate_)
        delegate_->compositionChangeDone(*this);
    registerUndoAction(
        [shape, index, detached = std::move(detached)](Composition& page) {
            // The shape comes back exactly as it was: the grid is for shapes being placed, not restored.
            const bool duplicating = page.duplicating_;
            page.duplicating_ = true;
            page.insertShapeAtIndex(shape, index);
            page.duplicating_ = duplicating;
            page.restoreConnections(detached);
        },
        actionNameForShape("Remove %@", *shape));
}

void Composition::adoptChild(Shape& shape)
{
    shape.setComposition(this);
    shape.setParent(this);
    shape.calcDisplayFrameOrigin();
    setNeedsDisplayOfChildInRect(shape, shape.dirtyRect(), !shape.isLasso());
}

void Composition::setNeedsDisplayOfChildInRect(const Shape& shape, const pf::Rect& rect, bool updatePalettes)
{
    // The selection object and the rubber band come and go with every selection and paint nothing into the
    // page's own pictures: the selection's handles go over the shapes as drawn, the band is a mark (the
    // selection object tells the palettes nothing).
    if (shape.isManipulator())
        setNeedsDisplayOfOverlayInRect(rect);
    else if (shape.isLasso())
        setNeedsDisplayOfMarksInRect(rect, updatePalettes);
    else
        setNeedsDisplayInRectUpdatePalettes(rect, updatePalettes);
}

void Composition::insertShapesAtIndexes(const Children& shapes, const std::vector<std::size_t>& indexes)
{
    // Into the list in the order of their indexes; noticed in the caller's order, which a selection keeps.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < shapes.size() && k < indexes.size(); ++k)
        if (shapes[k] && shapes[k].get() != this && !shapes[k]->parent())
            order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return indexes[a] < indexes[b]; });
    Children sorted;
    std::vector<std::size_t> at;
    for (const std::size_t k : order)
        if (at.empty() || at.back() < indexes[k]) {
            sorted.push_back(shapes[k]);
            at.push_back(indexes[k]);
        }
    if (sorted.empty())
        return;
    insertChildrenAtIndexes(sorted, at);
    pf::PointerSet placed(sorted.size());
    for (const auto& shape : sorted)
        placed.insert(shape.get());
    // Grown once for the whole batch, not by doubling as a paste of thousands registers them.
    registry_.reserve(registry_.size() + qsizetype(sorted.size()));
    const HeldDisplayNotices together(*this);
    Children registered;
    for (const auto& shape : shapes) {
        if (!placed.erase(shape.get()))
            continue;
        const bool fresh = registerShape(shape);
        adoptChild(*shape);
        if (!fresh)
            continue;
        registered.push_back(shape);
        if (delegate_)
            delegate_->compositionDidAddShape(*this, shape);
    }
    if (registered.empty())
        return;
    const QString name = actionNameForShape("Add %@", *registered.back());
    registerUndoAction([registered = std::move(registered)](Composition& page) { page.removeShapes(registered); }, name);
}

void Composition::removeShapes(const Children& shapes)
{
    std::unordered_set<const Shape*> leaving;
    for (const auto& shape : shapes)
        if (shape && shape->parent() == this)
            leaving.insert(shape.get());
    if (leaving.empty())
        return;
    Children removed;
    std::vector<std::size_t> indexes;
    removeChildren(leaving, removed, indexes);
    // In the caller's order, which the undo's notices keep.
    std::unordered_map<const Shape*, std::size_t> indexOf;
    for (std::size_t k = 0; k < removed.size(); ++k)
        indexOf.emplace(removed[k].get(), indexes[k]);
    removed.clear();
    for (const auto& shape : shapes)
        if (shape && leaving.erase(shape.get()))
            removed.push_back(shape);
    std::vector<std::shared_ptr<Connection>> detached;
    Children deregistered;
    std::vector<std::size_t> deregisteredIndexes;
    {
        // Told to the owner before the change is done.
        const HeldDisplayNotices together(*this);
        for (const auto& shape : removed) {
            for (const auto& c : shape->connections())
                if (auto connection = std::dynamic_pointer_cast<Connection>(c))
                    detached.push_back(std::move(connection));
            shape->removeAllConnections();
            // Taken while the shape still knows its page: off it, it has no area to redraw.
            const pf::Rect dirty = shape->dirtyRect();
            if (deregisterShape(shape)) {
                deregistered.push_back(shape);
                deregisteredIndexes.push_back(indexOf[shape.get()]);
            }
            shape->setComposition(nullptr);
            shape->setParent(nullptr);
            setNeedsDisplayOfChildInRect(*shape, dirty, true);
        }
    }
    if (deregistered.empty())
        return;
    if (delegate_)
        delegate_->compositionChangeDone(*this);
    const QString name = actionNameForShape("Remove %@", *deregistered.back());
    registerUndoAction(
        [held = HeldOffPage(std::move(deregistered), *this), indexes = std::move(deregisteredIndexes),
         detached = std::move(detached)](Composition& page) {
            page.insertShapesAtIndexes(held.shapes, indexes);
            page.restoreConnections(detached);
        },
        name);
}

void Composition::releaseShapesLater(Children shapes)
{
    releasing_.shapes.insert(releasing_.shapes.end(), std::make_move_iterator(shapes.begin()),
                             std::make_move_iterator(shapes.end()));
    if (!releasing_.shapes.empty())
        releasing_.performOnceAfterDelay([this] { releaseSomeShapes(); }, pf::Nanoseconds(0), QStringLiteral("release"));
}

void Composition::releaseSomeShapes()
{
    // A few milliseconds of freeing a turn, so that keys and repaints come between the slices.
    constexpr std::size_t slice = 256;
    const std::size_t count = std::min(slice, releasing_.shapes.size());
    Children freed(std::make_move_iterator(releasing_.shapes.end() - std::ptrdiff_t(count)),
                   std::make_move_iterator(releasing_.shapes.end()));
    releasing_.shapes.resize(releasing_.shapes.size() - count);
    releaseShapesLater({}); // the next slice, if any
}

void Composition::restoreConnections(const std::vector<std::shared_ptr<Connection>>& connections)
{
    // Shapes removed together come back in reverse order; the connection returns with the later of its two ends.
    for (const auto& c : connections) {
        const auto shape = c->shape();
        const Shape* pointer = c->pointer();
        if (shape && pointer && isShapeRegistered(*shape) && isShapeRegistered(*pointer))
            addConnection(c);
    }
}

void Composition::moveShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    const std::size_t count = children().size();
    if (from >= count)
        return;
    to = std::min(to, count);
    if (from == to)
        return;
    const std::shared_ptr<Shape> shape = children()[from];
    eraseChild(*this, shape.get());
    insertChildAtIndex(shape, from < to ? to - 1 : to);
    const std::size_t now = indexOfShape(shape.get());
    if (now == from)
        return; // to = from + 1 puts it back where it was
    setNeedsDisplayInRectUpdatePalettes(shape->dirtyRect(), true);
    if (delegate_)
        delegate_->compositionChangeDone(*this);
    const std::size_t back = now < from ? from + 1 : from;
    registerUndoAction([now, back](Composition& page) { page.moveShapeAtIndexToIndex(now, back); },
                       actionNameForShape("Move %@", *shape));
}

void Composition::copyShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    if (from >= children().size())
        return;
    auto copy = children()[from]->copy();
    copy->setFrame(copy->frame().offsetBy(10, 10));
    insertShapeAtIndex(std::move(copy), to);
}

std::shared_ptr<Shape> Composition::addShapeFromPlist(const pf::Value& plist)
{
    const ShapeClass* kind = pf::ClassRegistry::shared().lookup<ShapeClass>(plist.stringForKey("className"));
    if (!kind)
        kind = &Shape::staticClass();
    auto shape = Shape::shapeFromPlist(kind->plistByEnsuringFrameToPlistInRect(plist, frame()));
    if (shape)
        addShape(shape);
    return shape;
}

void Composition::insertGroupInParentAtIndex(const std::shared_ptr<Group>& group, const std::shared_ptr<Parent>& parent,
                                             std::size_t index)
{
    if (!group || !parent)
        return;
    const std::size_t count = parent->children().size();
    SavedRatios saved;
    saved.save(parent.get());
    std::vector<FormerPlace> former;
    Parent::Children leaving;
    for (const auto& child : group->children()) {
        auto from = sharedParent(child->parent());
        if (from && from != group) {
            saved.save(from.get());
            former.push_back({child, from, pf::NotFound});
            leaving.push_back(child);
        }
    }
    // By identity: an equal but distinct shape elsewhere must stay where it is.
    const auto stood = takeOutOfTheirParents(leaving);
    for (auto& place : former)
        if (const auto it = stood.find(place.shape.get()); it != stood.end())
            place.index = it->second;
    for (const auto& child : group->children())
        child->setParent(group.get());
    // A group put back (the undo of an ungroup, the redo of a group) finds its children where they were:
    // laying them out again would move them onto the grid.
    if (group->isCommitted())
        group->captureChildRatios();
    else
        group->commit();
    registerShape(group);
    // The grouped children may have stood before index: past the end now means on top.
    parent->insertChildAtIndex(group, count > index ? index : pf::NotFound);
    group->setComposition(this);
    group->setParent(parent.get());
    recaptureRatios(parent.get());
    setNeedsDisplayInRectUpdatePalettes(group->dirtyRect(), true);
    if (delegate_)
        delegate_->compositionDidAddShape(*this, group);
    registerUndoAction(
        [group, former = std::move(former), saved](Composition& page) {
            page.removeGroup(group);
            page.restoreFormerPlaces(former);
            saved.restore();
        },
        pf::localized(QStringLiteral("Group")));
}

void Composition::restoreFormerPlaces(const std::vector<FormerPlace>& places)
{
    // All out first, then back in ascending order of their indices, so that each lands at its own: each list
    // in one pass.
    Parent::Children shapes;
    shapes.reserve(places.size());
    for (const auto& place : places)
        shapes.push_back(place.shape);
    takeOutOfTheirParents(shapes);
    std::vector<const FormerPlace*> order;
    for (const auto& place : places)
        order.push_back(&place);
    std::stable_sort(order.begin(), order.end(), [](const FormerPlace* a, const FormerPlace* b) {
        return a->parent.get() != b->parent.get() ? std::less<>()(a->parent.get(), b->parent.get()) : a->index < b->index;
    });
    for (auto run = order.begin(); run != order.end();) {
        const auto end = std::find_if(run, order.end(), [&](const FormerPlace* p) { return p->parent != (*run)->parent; });
        Parent::Children back;
        std::vector<std::size_t> indexes;
        for (auto it = run; it != end; ++it) {
            back.push_back((*it)->shape);
            indexes.push_back((*it)->index);
        }
        (*run)->parent->insertChildrenAtIndexes(back, indexes);
        for (auto it = run; it != end; ++it) {
            (*it)->shape->setParent((*it)->parent.get());
            (*it)->shape->setComposition(this);
        }
        run = end;
    }
}

void Composition::removeGroup(const std::shared_ptr<Group>& group)
{
    if (!group)
        return;
    const std::shared_ptr<Parent> parent = sharedParent(group->parent());
    if (!parent)
        return;
    SavedRatios saved;
    saved.save(parent.get());
    saved.save(group.get());
    const std::size_t index = parent->indexOfShape(group.get());
    const Parent::Children children = group->children();
    if (index != pf::NotFound)
        eraseChild(*parent, group.get());
    // Where the group stood, in their order, in one pass over the list; told as placed one by one were (from
    // the top down when under other shapes).
    const std::size_t count = parent->children().size();
    std::vector<std::size_t> indexes(children.size());
    std::iota(indexes.begin(), indexes.end(), std::min(index, count));
    parent->insertChildrenAtIndexes(children, indexes);
    const auto place = [&](const std::shared_ptr<Shape>& child) {
        child->setComposition(this);
        child->setParent(parent.get());
        if (delegate_)
            delegate_->compositionDidAddShape(*this, child);
    };
    {
        const QScopedValueRollback puttingBack(puttingBack_, true);
        if (index < count)
            std::for_each(children.rbegin(), children.rend(), place);
        else
            std::for_each(children.begin(), children.end(), place);
    }
    recaptureRatios(parent.get());
    deregisterShapeRecursive(group, false);
    setNeedsDisplayInRectUpdatePalettes(group->dirtyRect(), true);
    if (delegate_)
        delegate_->compositionChangeDone(*this);
    registerUndoAction(
        [group, parent, index, saved](Composition& page) {
            page.insertGroupInParentAtIndex(group, parent, index);
            saved.restore();
        },
        pf::localized(QStringLiteral("Ungroup")));
}

// ---- registry ----

void Composition::setCompositionDelegate(CompositionDelegate* delegate)
{
    // A hold taken through the old owner passes to the new one.
    if (terminationHolds_.count > 0 && delegate != delegate_) {
        if (delegate_)
            delegate_->enableSuddenTermination(*this);
        if (delegate)
            delegate->disableSuddenTermination(*this);
    }
    delegate_ = delegate;
    if (!delegate_ || !imagesUncounted_)
        return;
    imagesUncounted_ = false;
    for (const auto& shape : registry_)
        if (!shape->imageIdentifier().isNull())
            incrementRefCountForImageIdentifier(shape->imageIdentifier());
}

void Composition::uncountImages()
{
    if (!delegate_ || imagesUncounted_)
        return;
    for (const auto& shape : registry_)
        if (!shape->imageIdentifier().isNull())
            decrementRefCountForImageIdentifier(shape->imageIdentifier());
    imagesUncounted_ = true;
}

bool Composition::registerShape(const std::shared_ptr<Shape>& shape)
{
    disableSuddenTermination();
    const bool registered = doRegisterShape(shape);
    enableSuddenTermination();
    return registered;
}

bool Composition::doRegisterShape(const std::shared_ptr<Shape>& shape, Group* container)
{
    if (!shape || !shape->shapeClass().wantsRegistration())
        return false;
    // One look-up where the identifier is new (each shape of a page being read): its slot is made, empty,
    // and filled below. An empty identifier is not looked up, so no empty slot is left behind for it.
    std::shared_ptr<Shape>* slot = shape->identifier().isEmpty() ? nullptr : &registry_[shape->identifier()];
    if (!slot || (*slot && *slot != shape)) {
        // None, or taken by another shape (the same group pasted twice): this one gets its own.
        const QString old = shape->identifier();
        shape->setIdentifier(pf::newIdentifier());
        if (!container)
            container = dynamic_cast<Group*>(shape->parent());
        if (container)
            container->renameChildRatio(old, shape->identifier());
        slot = &registry_[shape->identifier()];
    }
    if (*slot != shape) {
        *slot = shape;
        if (!shape->imageIdentifier().isNull())
            incrementRefCountForImageIdentifier(shape->imageIdentifier());
    }
    if (auto* group = dynamic_cast<Group*>(shape.get()))
        for (const auto& child : group->children())
            doRegisterShape(child, group);
    return true;
}

bool Composition::deregisterShapeRecursive(const std::shared_ptr<Shape>& shape, bool recursive)
{
    disableSuddenTermination();
    bool deregistered = false;
    if (shape && shape->shapeClass().wantsRegistration()) {
        const auto at = registry_.find(shape->identifier());
        if (at != registry_.end() && *at == shape) {
            registry_.erase(at);
            deregistered = true;
            if (!shape->imageIdentifier().isNull())
                decrementRefCountForImageIdentifier(shape->imageIdentifier());
        }
        if (recursive && shape->isGroup())
            for (const auto& child : static_cast<const Parent&>(*shape).children())
                deregisterShapeRecursive(child, true);
    }
    enableSuddenTermination();
    return deregistered;
}

std::shared_ptr<Shape> Composition::shapeForIdentifier(const QString& identifier) const
{
    return registry_.value(identifier);
}

bool Composition::isShapeRegistered(const Shape& shape) const
{
    const auto at = registry_.constFind(shape.identifier());
    return at != registry_.constEnd() && at->get() == &shape;
}

// ---- connections ----

void Composition::addConnection(const std::shared_ptr<Connection>& connection)
{
    if (!connection)
        return;
    if (const auto shape = connection->shape())
        shape->addConnection(connection);
    if (Shape* pointer = connection->pointer())
        pointer->addConnection(connection);
    if (std::find(connections_.begin(), connections_.end(), connection) == connections_.end())
        connections_.push_back(connection);
}

void Composition::removeConnection(const std::shared_ptr<ShapeConnection>& connection)
{
    const auto c = std::dynamic_pointer_cast<Connection>(connection);
    if (!c)
        return;
    if (const auto shape = c->shape())
        shape->removeConnection(c.get());
    if (Shape* pointer = c->pointer())
        pointer->removeConnection(c.get());
    std::erase(connections_, c);
}

std::vector<std::shared_ptr<Shape>> Composition::shapesInProximityTo(const pf::Point& point) const
{
    std::vector<std::shared_ptr<Shape>> near;
    for (const auto& child : children())
        if (!child->isHidden() && child->isSelectable() && child->proximityRect().contains(point))
            near.push_back(child);
    return near;
}

void Composition::clearGuides()
{
    if (!userGuides_.empty())
        userGuides_.clear();
}

// ---- stored form ----

namespace {

// A stored size takes the page-size sheet's rule: a side past the largest it takes is that largest, and a
// side of nothing (0, negative) is the built-in page's. A page of 1e12 points would be exported at
// 2^31 pixels a side and shown at no zoom.
void makePageSizeUsable(Metrics& metrics)
{
    const Metrics fallback = Metrics::builtInDefaultMetrics();
    const auto usable = [](double side, double instead) {
        return side > Shape::displayFrameLimit ? Shape::displayFrameLimit : Metrics::isUsablePageExtent(side) ? side : instead;
    };
    qCWarning(lcComposition, "Composition: a stored page size of %g x %g points is no page; made usable", metrics.width(),
              metrics.height());
    metrics.setWidth(usable(metrics.width(), fallback.width()));
    metrics.setHeight(usable(metrics.height(), fallback.height()));
}

} // namespace

pf::Value Composition::asPlist() const
{
    pf::Value kids = pf::Value::array();
    for (const auto& child : children())
        if (child->isSavable())
            kids.append(storedForms::of(*child));
    return plistWithChildren(std::move(kids));
}

pf::Value Composition::asPlistTakingChildren(std::shared_ptr<const storedForms::Taken>& children,
                                             std::vector<StoredConnection>& connections) const
{
    children = storedForms::take(this->children());
    connections = storedConnections();
    return plistWithChildren(pf::Value::array(), pf::Value::array());
}

std::vector<StoredConnection> Composition::storedConnections() const
{
    std::vector<StoredConnection> stored;
    stored.reserve(connections_.size());
    for (const auto& c : connections_)
        stored.push_back(c->stored());
    std::stable_sort(stored.begin(), stored.end());
    return stored;
}

pf::Value Composition::plistWithChildren(pf::Value kids, std::optional<pf::Value> connections) const
{
    pf::Value d = Parent::asPlist();
    d.set(QStringLiteral("metrics"), metrics_ ? metrics_->asPlist() : pf::Value::dictionary());
    pf::Value guides = pf::Value::array();
    for (const auto& guide : userGuides_)
        guides.append(guide->asPlist());
    d.set(QStringLiteral("userGuides"), std::move(guides));
    d.set(QStringLiteral("children"), std::move(kids));
    if (!connections) {
        const std::vector<StoredConnection> all = storedConnections();
        pf::Value::Array stored;
        stored.reserve(all.size());
        for (const StoredConnection& c : all)
            stored.push_back(c.asPlist());
        connections = pf::Value(std::move(stored));
    }
    d.set(QStringLiteral("connections"), std::move(*connections));
    d.set(QStringLiteral("gridTolerance"), finiteOrZero(gridTolerance_));
    d.set(QStringLiteral("zoomScaleIndex"), zoomScaleIndex_);
    d.set(QStringLiteral("scrollCenterPoint"), pf::toString(scrollCenterPoint_));
    d.set(QStringLiteral("rulerOriginCorner"), static_cast<std::int64_t>(rulerOriginCorner_));
    return d;
}

void Composition::readPlist(const pf::Value& d)
{
    Parent::readPlist(d);
    std::shared_ptr<Metrics> metrics = Metrics::fromPlist(d.objectForKey("metrics"));
    storedSizeWasUnusable_ = !metrics->hasUsablePageSize();
    if (storedSizeWasUnusable_)
        makePageSizeUsable(*metrics);
    setMetrics(std::move(metrics));

    Guides guides;
    for (const auto& entry : d.arrayForKey("userGuides")) {
        if (!entry.isDictionary())
            continue;
        auto guide = Guide::fromPlist(entry);
        guide->setComposition(this);
        guides.push_back(std::move(guide));
    }
    userGuides_ = std::move(guides);

    {
        // Groups among the children find the page here.
        const pf::ThreadValueScope scope(QString::fromLatin1(pf::TlsCompositionKey),
                                         pf::Variant(std::static_pointer_cast<Composition>(shared_from_this())));
        const auto& entries = d.arrayForKey("children");
        Children kids;
        kids.reserve(entries.size());
        // Room for them at once: grown one by one, a large page's registry is rehashed again and again.
        registry_.reserve(registry_.size() + static_cast<qsizetype>(entries.size()));
        ShapesBuiltAhead made(entries);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto child = made.take(i);
            if (!child) {
                ReadLosses::shapeSkipped();
                continue;
            }
            if (dynamic_cast<Composition*>(child.get())) {
                qCWarning(lcComposition, "Composition: a page among the children of a page; skipped");
                ReadLosses::shapeSkipped();
                continue;
            }
            child->setComposition(this);
            child->setParent(this);
            kids.push_back(child);
            registerShape(child);
        }
        setChildren(std::move(kids));
    }

    connections_.clear();
    for (const auto& entry : d.arrayForKey("connections"))
        if (!entry.isDictionary() || !Connection::fromPlist(entry, *this))
            ReadLosses::connectionSkipped();

    // A spacing of no size (0, −5) names nothing the grid menu offers and draws no grid: the page keeps
    // the default one. A small one is the finest grid, a point.
    if (const double spacing = storedDouble(d, "gridTolerance"); d.objectForKey("gridTolerance").isNumber() && spacing > 0)
        setGridTolerance(std::max(spacing, 1.0));
    // A stored index the menu does not offer reads as its nearest entry, and one at which the page does
    // not fit the view as the largest that does.
    zoomScaleIndex_ = viewBounds::fittingZoomStep(frame().size, nearestZoomScaleIndex(d.integerForKey("zoomScaleIndex")));
    scrollCenterPoint_ = storedPoint(d, "scrollCenterPoint");
    rulerOriginCorner_ = d.intForKey("rulerOriginCorner");
}

std::shared_ptr<Composition> Composition::fromPlist(const pf::Value& plist)
{
    if (!plist.isDictionary() || !pf::ClassRegistry::shared().lookup<CompositionClass>(plist.stringForKey("className"))) {
        qCWarning(lcComposition, "Composition: the stored value is not a page; skipped");
        ReadLosses::pageSkipped();
        return nullptr;
    }
    auto page = std::dynamic_pointer_cast<Composition>(Shape::fromPlist(plist));
    if (!page)
        ReadLosses::pageSkipped();
    return page;
}

// ---- copy ----

void Composition::copyFrom(const Shape& source)
{
    Parent::copyFrom(source);
    const auto& s = static_cast<const Composition&>(source);
    setComposition(this);
    registry_.clear();
    setChildren({});
    connections_.clear();
    Children savable;
    for (const auto& child : s.children()) {
        if (!child->isSavable())
            continue;
        savable.push_back(child);
        addShape(child->copy());
    }
    // Connections between copied shapes are carried over to the copies, so a duplicated page keeps its
    // connector attachments.
    std::map<const Shape*, std::shared_ptr<Shape>> copies;
    mapCopies(savable, children(), copies);
    for (const auto& c : s.connections_) {
        const auto shape = c->shape();
        const auto pointer = c->pointer();
        const auto a = copies.find(shape.get());
        const auto b = copies.find(pointer);
        if (a == copies.end() || b == copies.end())
            continue;
        auto copy = c->copy();
        copy->setComposition(this);
        copy->setShape(a->second);
        copy->setPointer(b->second);
        addConnection(copy);
    }
    metrics_ = s.metrics_ ? s.metrics_->copy() : nullptr;
    // The base copy's frame went through the page's setFrame, which refuses while there are no metrics.
    if (metrics_)
        setStoredFrame(pf::Rect(0, 0, metrics_->width(), metrics_->height()));
    lastFrame_ = s.lastFrame_;
    imagesUncounted_ = true;
    userGuides_.clear();
    for (const auto& guide : s.userGuides_) {
        auto copy = guide->copy();
        copy->setComposition(this);
        userGuides_.push_back(std::move(copy));
    }
    overrideZoomScale_ = s.overrideZoomScale_;
    zoomScaleIndex_ = s.zoomScaleIndex_;
    gridEnabled_ = s.gridEnabled_;
    gridTolerance_ = s.gridTolerance_;
    scrollCenterPoint_ = s.scrollCenterPoint_;
    rulerOriginCorner_ = s.rulerOriginCorner_;
    bounds_ = s.bounds_;
}
