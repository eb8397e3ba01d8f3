/*
 * Keeps a set of child shapes that move, resize, rotate, lock, hide and select as one. List edits
 * make the frame the union of the children through frameToChildren, with no undo of its own. Once
 * committed, the group holds each child's frame as fractions of its own, and any frame change lays
 * the children out from them. Copies made inside the group come and go in undo pairs of addCopy
 * and removeCopy. Drawing turns the children about the centre, and reading a stored group
 * registers its children on the page found in the thread dictionary.
 */
#include "model/Group.h"
#include "model/StoredForms.h"

#include "geometry/QVRect.h"
#include "model/Composition.h"
#include "model/ReadLosses.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/PointerSet.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QString GroupClass::title() const { return pf::localized(QStringLiteral("Group")); }
QString GroupClass::shortTitle() const { return pf::localized(QStringLiteral("Group")); }

const QStringList& GroupClass::facetClassNames() const
{
    // Built once on first call and handed out by reference, so every caller sees the same list for
    // the life of the program.
    static const QStringList names{QStringLiteral("OpacityFacet"), QStringLiteral("GeometryFacet"),
                                   QStringLiteral("FillFacet"), QStringLiteral("StrokeFacet"),
                                   QStringLiteral("TextFacet")};
    return names;
}

QString GroupClass::manipulatorClassName() const { return QStringLiteral("GroupManipulator"); }

const GroupClass& Group::staticClass()
{
    static const GroupClass c(QStringLiteral("Group"), &Parent::staticClass(), &Shape::allocate<Group>);
    return c;
}

std::shared_ptr<Group> Group::groupWithShapes(const Children& shapes)
{
    // The group starts with a zero frame and, after initWithFrame, uncommitted, so no ratios are
    // taken here.
    auto group = Shape::make<Group>(pf::Rect::zero());
    // The list at once, as adding each would make it (each shape once): added one by one, every shape would
    // fit the frame to all those before it.
    Children children;
    // Null entries and repeated pointers are skipped, so the input [a, a, null, b] gives the
    // children [a, b].
    pf::PointerSet seen(shapes.size());
    for (const auto& shape : shapes)
        if (shape && seen.insert(shape.get()))
            children.push_back(shape);
    // With no usable shape the group keeps its zero frame and frameToChildren is never called.
    if (children.empty())
        return group;
    group->setChildren(std::move(children));
    group->frameToChildren();
    return group;
}

void Group::initWithFrame(const pf::Rect& frame)
{
    // The parent's defaults come first, so each setting below replaces whatever the parent set for
    // the same property.
    Parent::initWithFrame(frame);
    setStrokeShadowHidden(true);
    setFillShadowHidden(true);
    setStrokeShadowColor(std::nullopt);
    setFillShadowColor(std::nullopt);
    setStrokeShadowBlur(0);
    setFillShadowBlur(0);
    setFillColor(std::nullopt);
    setFillType(5);
    setStrokeColor(std::nullopt);
    setStrokeType(3);
    setStroke1Enabled(false);
    setStroke1Color(std::nullopt);
    setStroke2Enabled(false);
    setStroke2Color(std::nullopt);
    // Re-initialising forgets any layout taken against an earlier frame.
    childRatios_.clear();
    committed_ = false;
}

void Group::frameToChildren()
{
    // With no children the loop never runs and the frame becomes the zero rect.
    pf::Rect u = pf::Rect::zero();
    for (const auto& child : children())
        u = QVCombineRects(u, child->frame());
    // The frame follows the children, who stay where they are (laid out by the ratios of the old frame they
    // would be squashed into it); a committed group takes their places as its ratios. No undo of its own:
    // the list edit's undo puts the children back, and the frame follows them again.
    const bool committed = committed_;
    // With the flag off, Group::setFrame's layoutChildren returns at once, so the children are not
    // pulled into the old ratios while the frame moves to enclose them.
    committed_ = false;
    const bool disabled = disableUndo();
    setFrame(u);
    reenableUndoIf(disabled);
    committed_ = committed;
    // Ratios are recaptured only after the frame matches the children, so each one describes where
    // its child now is.
    if (committed_)
        captureChildRatios();
}

void Group::insertShapeAtIndex(std::shared_ptr<Shape> shape, std::size_t index)
{
    // Null, the group itself and a shape already held are all ignored, so no child appears twice
    // and the group never contains itself.
    if (!shape || shape.get() == this || containsShape(shape.get()))
        return;
    insertChildAtIndex(std::move(shape), index);
    frameToChildren();
}

void Group::removeShape(const std::shared_ptr<Shape>& shapeRef)
{
    // A local owning copy keeps the shape alive even if shapeRef is the very list element that
    // removeChildAtIndex destroys.
    const std::shared_ptr<Shape> shape = shapeRef;
    const std::size_t at = indexOfShape(shape.get());
    if (at == pf::NotFound)
        return;
    // The ratio is dropped under the identifier first, so a child that comes back later is not
    // laid out from a stale entry.
    childRatios_.remove(shape->identifier());
    shape->setParent(nullptr);
    removeChildAtIndex(at);
    frameToChildren();
}

void Group::removeAllShapes()
{
    // Children are unparented before the list is emptied, while the list can still reach them.
    for (const auto& child : children())
        child->setParent(nullptr);
    setChildren({});
}

void Group::moveShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    const std::size_t count = children().size();
    // An out-of-range source is ignored; a target past the end is clamped, so with 3 children to =
    // 9 becomes 3, the end.
    if (from >= count)
        return;
    to = std::min(to, count);
    if (from == to)
        return;
    const std::shared_ptr<Shape> shape = children()[from];
    removeChildAtIndex(from);
    // After the removal, positions after from move down by one. With 3 children, moving 0 to 3
    // inserts at 2, the end; moving 2 to 0 inserts at 0.
    insertChildAtIndex(shape, from < to ? to - 1 : to);
    frameToChildren();
    const std::size_t now = indexOfShape(shape.get());
    if (now == from)
        return; // to = from + 1 puts it back where it was
    // Reordered inside a group as on the page: one undoable step, and the page's palettes hear of it.
    setNeedsDisplayInRectUpdatePalettes(dirtyRect(), true);
    if (pf::UndoManager* undo = undoManager()) {
        // Undo moves the shape back, with back counted the same way. Moving 2 to 0 gives now = 0
        // and back = 3: removing at 0 and inserting at 2 restores the order. Moving 0 to 3 gives
        // now = 2 and back = 0.
        const std::size_t back = now < from ? from + 1 : from;
        // The undo calls this same method, which registers the opposite move again, so redo comes
        // from the undo itself.
        pf::registerUndo(undo, this, [now, back](Group& group) { group.moveShapeAtIndexToIndex(now, back); },
                         actionNameForShape("Move %@", *shape));
    }
}

void Group::copyShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    // Only the source index is checked; addCopy clamps the target.
    if (from >= children().size())
        return;
    auto copy = children()[from]->copy();
    copy->setFrame(copy->frame().offsetBy(10, 10));
    addCopy(copy, to);
}

void Group::addCopy(const std::shared_ptr<Shape>& copy, std::size_t index)
{
    if (containsShape(copy.get()))
        return;
    // Registration and deregistration happen only when the composition really is a Composition.
    auto* page = dynamic_cast<Composition*>(composition());
    if (page)
        page->registerShape(copy);
    // The copy belongs here as much as its original: it hit-tests, draws and leaves with its group.
    copy->setParent(this);
    copy->setComposition(composition());
    // The index is clamped to the end: with 5 children, index 99 inserts at 5.
    insertChildAtIndex(copy, std::min(index, children().size()));
    frameToChildren();
    setNeedsDisplayInRectUpdatePalettes(dirtyRect(), true);
    // The undo is removeCopy, which in turn registers addCopy at the copy's old index, so undo and
    // redo alternate between the two.
    if (pf::UndoManager* undo = undoManager())
        pf::registerUndo(undo, this, [copy](Group& group) { group.removeCopy(copy); },
                         actionNameForShape("Add %@", *copy));
}

void Group::removeCopy(const std::shared_ptr<Shape>& copy)
{
    // The index is taken before removal, so the undo's addCopy puts the copy back at the same
    // place.
    const std::size_t at = indexOfShape(copy.get());
    if (at == pf::NotFound)
        return;
    auto* page = dynamic_cast<Composition*>(composition());
    if (page)
        page->deregisterShape(copy);
    // removeShape drops the copy's ratio, clears its parent and refits the frame; the composition
    // is cleared only after that.
    removeShape(copy);
    copy->setComposition(nullptr);
    setNeedsDisplayInRectUpdatePalettes(dirtyRect(), true);
    if (pf::UndoManager* undo = undoManager())
        pf::registerUndo(undo, this, [copy, at](Group& group) { group.addCopy(copy, at); },
                         actionNameForShape("Remove %@", *copy));
}

void Group::setLocked(bool locked)
{
    // The group's own state is set first, then every child gets the same value.
    Parent::setLocked(locked);
    for (const auto& child : children())
        child->setLocked(locked);
}

void Group::setHidden(bool hidden)
{
    Parent::setHidden(hidden);
    for (const auto& child : children())
        child->setHidden(hidden);
}

void Group::setSelected(bool selected)
{
    Parent::setSelected(selected);
    for (const auto& child : children())
        child->setSelected(selected);
}

bool Group::isConnectedToPointer(const Shape* pointer) const
{
    // A null connector never matches. Nested groups answer through their own override, so the
    // search reaches every depth.
    return pointer && std::any_of(children().begin(), children().end(), [pointer](const auto& child) {
               return child.get() == pointer || child->isConnectedToPointer(pointer);
           });
}

namespace {
// The frame keys are the group's own: its frame is the one shown and edited, and a new one lays the
// children out in it as a resize or move of the group does.
bool isFrameKey(const QString& key)
{
    return key == QLatin1String("frame") || key == QLatin1String("displayFrameX") || key == QLatin1String("displayFrameY")
           || key == QLatin1String("displayFrameWidth") || key == QLatin1String("displayFrameHeight");
}

bool isGroupsOwnKey(const QString& key)
{
    return key == QLatin1String("rotationAngle") || key == QLatin1String("rotationHandleRadius") ||
           key == QLatin1String("locked") || isFrameKey(key);
}
} // namespace

pf::Variant Group::valueForKey(const QString& key) const
{
    // The group's own keys are answered by the parent class and never combine the children.
    if (isGroupsOwnKey(key))
        return Parent::valueForKey(key);
    const Children& kids = children();
    if (kids.empty())
        return {};
    // One pass, each child asked once: the inspector asks a group of thousands for every key it shows.
    const pf::Variant first = kids.front()->valueForKey(key);
    // A null first value ends the read without asking any other child. Values are compared with
    // the variant's ==, so widths 10, 10 and 12 give null.
    if (first.isNull())
        return {};
    for (auto child = kids.begin() + 1; child != kids.end(); ++child)
        if (!((*child)->valueForKey(key) == first))
            return {};
    return first;
}

void Group::setValueForKey(const pf::Variant& value, const QString& key)
{
    {
        // The notice lives only inside this block, so the change is announced as finished before
        // the redraw below.
        pf::ChangeNotice notice(*this, key);
        if (isGroupsOwnKey(key)) {
            Parent::setValueForKey(value, key);
            // After the frame write, encloseChildren widens the frame over any child the layout
            // could not fit.
            if (isFrameKey(key))
                encloseChildren();
        } else {
            for (const auto& child : children())
                child->setValueForKey(value, key);
        }
    }
    setNeedsDisplayInRect(dirtyRect());
}

void Group::commit()
{
    // Layout from freshly taken ratios leaves each child in place, unless the page's grid moves it
    // to an aligned rect.
    captureChildRatios();
    layoutChildren();
}

void Group::captureChildRatios()
{
    // The flag is set first, so a group becomes committed even when it has no children.
    committed_ = true;
    const pf::Rect g = frame();
    for (const auto& child : children()) {
        const pf::Rect f = child->frame();
        // Example: a group at (100, 100, 200, 100) with a child at (150, 120, 50, 20) gives the
        // ratio (0.25, 0.2, 0.25, 0.2). A zero-width group makes the width ratio non-finite, and
        // it becomes 0.
        double w = f.width() / g.width();
        double h = f.height() / g.height();
        if (!std::isfinite(w))
            w = 0;
        if (!std::isfinite(h))
            h = 0;
        pf::Rect ratio((f.x() - g.x()) / g.width(), (f.y() - g.y()) / g.height(), w, h);
        // When a position ratio is not finite, as when 0 is divided by a zero width, the child is
        // given the whole frame (0, 0, 1, 1).
        if (!std::isfinite(ratio.x()) || !std::isfinite(ratio.y()))
            ratio = pf::Rect(0, 0, 1, 1);
        // insert replaces any earlier ratio under the same identifier.
        childRatios_.insert(child->identifier(), ratio);
    }
}

void Group::layoutChildren()
{
    if (!committed_)
        return;
    const pf::Rect g = frame();
    auto* page = dynamic_cast<Composition*>(composition());
    // The grid applies only when the page is a Composition with its grid on.
    const bool grid = page && page->isGridEnabled();
    // The loop walks a copy of the list, so list changes caused by a child's setFrame do not
    // disturb it.
    const Children kids = children();
    for (const auto& child : kids) {
        const pf::Rect r = childRatios_.value(child->identifier());
        // The reverse of the capture: the ratio (0.25, 0.2, 0.25, 0.2) in a group at (0, 0, 400,
        // 200) gives (100, 40, 100, 40).
        pf::Rect f(r.x() * g.width() + g.x(), r.y() * g.height() + g.y(), r.width() * g.width(), r.height() * g.height());
        if (grid)
            f = page->gridAlignedRectForRect(f);
        child->setFrame(f);
    }
}

void Group::renameChildRatio(const QString& from, const QString& to)
{
    // An unknown old identifier changes nothing; an existing entry under the new one is
    // overwritten.
    const auto at = childRatios_.constFind(from);
    if (at == childRatios_.constEnd())
        return;
    const pf::Rect ratio = *at;
    childRatios_.remove(from);
    childRatios_.insert(to, ratio);
}

void Group::setFrame(const pf::Rect& rect)
{
    const pf::Rect before = frame();
    Parent::setFrame(rect);
    // Layout runs only on a real change, so setting the same frame again does not snap the
    // children to the grid once more.
    if (frame() != before)
        layoutChildren();
}

void Group::encloseChildren()
{
    if (!committed_ || children().empty())
        return;
    // The rects are standardized, so a negative width or height still compares as the same area.
    pf::Rect united = frame().standardized();
    for (const auto& child : children())
        united = QVCombineRects(united, child->frame().standardized());
    // When nothing sticks out, no undo is registered and the ratios stay as they are.
    if (united == frame().standardized())
        return;
    // A child the layout could not fit (one that keeps a least size, or the grid's step) widens the frame;
    // the children stay where they are. The ratios they had go back with an undo, so that the undo of the
    // frame lays them out where they were.
    pf::registerUndo(undoManager(), this,
                     [before = childRatios_](Group& group) { group.restoreChildRatios(before); });
    const bool committed = std::exchange(committed_, false);
    const bool disabled = disableUndo();
    // The parent's setFrame is called directly, which skips this class's layout, so the children
    // stay where they are.
    Parent::setFrame(united);
    reenableUndoIf(disabled);
    committed_ = committed;
    // The ratios are retaken against the widened frame.
    captureChildRatios();
}

void Group::restoreChildRatios(const QHash<QString, pf::Rect>& ratios)
{
    // Before the ratios are replaced, the current ones are registered, so each undo registers its
    // own redo.
    pf::registerUndo(undoManager(), this, [before = childRatios_](Group& group) { group.restoreChildRatios(before); });
    childRatios_ = ratios;
}

void Group::beginDrag()
{
    // Drag begins outside-in and ends inside-out, so the group's state wraps its children's on
    // both sides.
    Parent::beginDrag();
    for (const auto& child : children())
        child->beginDrag();
}

void Group::endDrag(const pf::Event& event)
{
    for (const auto& child : children())
        child->endDrag(event);
    Parent::endDrag(event);
}

pf::Rect Group::strokedRectForRect(const pf::Rect& rect) const
{
    (void)rect;
    pf::Rect u = pf::Rect::zero();
    for (const auto& child : children())
        u = QVCombineRects(u, child->strokedRect());
    return u;
}

pf::Rect Group::renderRect() const
{
    pf::Rect u = pf::Rect::zero();
    for (const auto& child : children())
        u = QVCombineRects(u, child->renderRect());
    return u;
}

pf::Rect Group::calcDirtyRect() const
{
    const pf::Rect base = Parent::calcDirtyRect();
    if (children().empty())
        return base;
    // Example: a 300 × 400 frame has a diagonal of 500, so a 500-wide square about the centre
    // covers the frame at any angle.
    return QVCombineRects(base, QVSquareAroundPoint(center(), diagonal()));
}

void Group::drawInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    // The one-argument form draws each child directly with its own drawing method.
    drawInContextDirtyRect(context, dirty, [&context](Shape& child, const pf::Rect& childDirty) {
        child.drawInContextDirtyRect(context, childDirty);
    });
}

void Group::drawInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty, const ChildDrawer& drawChild)
{
    context.saveGState();
    // Unturned, the space stays the page's to the bit: the canvas puts its pictures back by it.
    const int angle = rotationAngle() % 360;
    if (angle != 0) {
        const pf::Point c = center();
        context.translate(c.x, c.y);
        context.rotate(static_cast<double>(rotationAngle()) * std::numbers::pi / 180.0);
        context.translate(-c.x, -c.y);
    }
    // The children lie in the group's unturned space: the rect they are tested against is turned back.
    const pf::Rect childDirty = angle != 0 && !dirty.isEmpty() ? rotationTransform(-angle).apply(dirty) : dirty;
    const Children kids = children();
    for (const auto& child : kids)
        drawChild(*child, childDirty);
    // The state is restored first, so the group's highlights are drawn in the page's unturned
    // space.
    context.restoreGState();
    const ShapePage* page = composition();
    // Highlights appear only on screen and never while a thumbnail, the loupe or an export is
    // being drawn.
    if (context.drawsToScreen() && !(page && (page->isDrawingThumbnail() || page->isDrawingLoupe() || page->isExporting())))
        Parent::drawInContextDirtyRect(context, dirty);
}

pf::Value Group::asPlist() const
{
    pf::Value d = Parent::asPlist();
    pf::Value kids = pf::Value::array();
    for (const auto& child : children())
        if (child->isSavable())
            kids.append(storedForms::of(*child));
    d.set(QStringLiteral("children"), std::move(kids));
    return d;
}

void Group::readPlist(const pf::Value& d)
{
    Parent::readPlist(d);
    // The key string is built once per thread; the page being read is looked up in the thread
    // dictionary.
    thread_local const QString pageKey = QString::fromLatin1(pf::TlsCompositionKey);
    const auto page = std::dynamic_pointer_cast<Composition>(pf::threadDictionary::value(pageKey).toObject());
    Children kids;
    for (const auto& entry : d.arrayForKey("children")) {
        auto child = Shape::fromPlist(entry);
        // Missing or unreadable entries and page-type entries are skipped and counted as read
        // losses.
        if (!child || dynamic_cast<Composition*>(child.get())) {
            ReadLosses::shapeSkipped();
            continue;
        }
        // Each child gets its page and parent before it is registered, so registration sees a
        // complete child.
        child->setComposition(page.get());
        child->setParent(this);
        kids.push_back(child);
        if (page)
            page->registerShape(child);
    }
    setChildren(std::move(kids));
    // Laid out on the page being read, so that its grid applies.
    setComposition(page.get());
    // A read group always ends committed, with ratios taken from the stored frames and a layout
    // that applies the page's grid.
    captureChildRatios();
    layoutChildren();
}

void Group::copyFrom(const Shape& source)
{
    Parent::copyFrom(source);
    // The cast assumes the source is a Group.
    const auto& s = static_cast<const Group&>(source);
    setChildren({});
    Children kids;
    for (const auto& child : s.children()) {
        // Each child is deep-copied and parented here. The copies get no composition and are not
        // registered with a page at this point.
        auto copy = child->copy();
        copy->setParent(this);
        kids.push_back(std::move(copy));
    }
    setChildren(std::move(kids));
    // The committed flag is copied, but the ratios are retaken from the copies' frames rather than
    // copied.
    committed_ = s.committed_;
    childRatios_.clear();
    captureChildRatios();
    layoutChildren();
}
