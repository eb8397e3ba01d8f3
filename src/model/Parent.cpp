#include "model/Parent.h"
#include "model/StoredForms.h"

#include <algorithm>
#include <atomic>
#include <iterator>

Parent::~Parent()
{
    // A child that outlives its container (held by undo, say) must not point back at it. A child that has
    // meanwhile moved to another container (ungrouped onto the page) keeps its page.
    for (const auto& child : children_) {
        if (!child || child->parent() != this)
            continue;
        child->setComposition(nullptr);
        child->setParent(nullptr);
    }
}

const RectangleClass& Parent::staticClass()
{
    static const RectangleClass c(QStringLiteral("Parent"), &Rectangle::staticClass(), &Shape::allocate<Parent>);
    return c;
}

void Parent::initWithFrame(const pf::Rect& frame)
{
    Rectangle::initWithFrame(frame);
    children_.clear();
    renewChildrenSerial();
}

void Parent::setChildren(Children children)
{
    children_ = std::move(children);
    renewChildrenSerial();
}

void Parent::renewChildrenSerial()
{
    static std::atomic<std::uint64_t> last{0};
    childrenSerial_ = ++last;
    storedForms::drop(this);
}

std::size_t Parent::indexOfShape(const Shape* shape) const
{
    if (!shape)
        return pf::NotFound;
    // Where it was last found or put: edits of a large page come in runs that leave the earlier indexes
    // as they were (an undo takes copies off from the top down).
    const std::size_t hint = shape->indexInParentHint_;
    if (hint < children_.size() && children_[hint].get() == shape)
        return hint;
    // Else from both ends at once: the shapes looked for most lie at an end, the selection object on top
    // and shapes taken off in page order at the bottom.
    std::size_t front = 0, back = children_.size();
    const auto found = [shape](std::size_t at) {
        shape->indexInParentHint_ = std::uint32_t(at);
        return at;
    };
    while (front < back) {
        if (children_[front].get() == shape)
            return found(front);
        if (children_[--back].get() == shape)
            return found(back);
        ++front;
    }
    return pf::NotFound;
}

void Parent::insertChildAtIndex(std::shared_ptr<Shape> shape, std::size_t index)
{
    index = std::min(index, children_.size());
    if (shape)
        shape->indexInParentHint_ = std::uint32_t(index);
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(shape));
    renewChildrenSerial();
}

void Parent::removeChildAtIndex(std::size_t index)
{
    if (index < children_.size()) {
        // Off the page a shape may change without a redisplay: it makes its form afresh when it is back.
        storedForms::forget(children_[index].get());
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    renewChildrenSerial();
}

void Parent::insertChildrenAtIndexes(const Children& shapes, const std::vector<std::size_t>& indexes)
{
    Children merged;
    merged.reserve(children_.size() + shapes.size());
    auto rest = children_.begin();
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        while (merged.size() < indexes[k] && rest != children_.end())
            merged.push_back(std::move(*rest++));
        shapes[k]->indexInParentHint_ = std::uint32_t(merged.size());
        merged.push_back(shapes[k]);
    }
    merged.insert(merged.end(), std::make_move_iterator(rest), std::make_move_iterator(children_.end()));
    children_ = std::move(merged);
    renewChildrenSerial();
}

void Parent::removeChildren(const std::unordered_set<const Shape*>& shapes, Children& removed,
                            std::vector<std::size_t>& indexes)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (shapes.count(children_[i].get())) {
            storedForms::forget(children_[i].get());
            indexes.push_back(i);
            removed.push_back(std::move(children_[i]));
        } else if (kept++ != i) {
            children_[kept - 1] = std::move(children_[i]);
        }
    }
    children_.resize(kept);
    renewChildrenSerial();
}

std::shared_ptr<Shape> Parent::shapeAtPoint(const pf::Point& point) const
{
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (*it && (*it)->isSavable() && (*it)->containsPoint(point))
            return *it;
    return nullptr;
}

void Parent::setComposition(ShapePage* page)
{
    Rectangle::setComposition(page);
    for (const auto& child : children_)
        if (child)
            child->setComposition(page);
}

void Parent::insertShapeAtIndex(std::shared_ptr<Shape> shape, std::size_t index)
{
    (void)shape, (void)index;
}

void Parent::addShape(std::shared_ptr<Shape> shape)
{
    (void)shape;
}

void Parent::removeShape(const std::shared_ptr<Shape>& shape)
{
    (void)shape;
}

void Parent::removeAllShapes() {}

void Parent::moveShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    (void)from, (void)to;
}

void Parent::copyShapeAtIndexToIndex(std::size_t from, std::size_t to)
{
    (void)from, (void)to;
}
