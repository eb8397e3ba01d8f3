// The selection object: class values, set-up, membership, queries and the choice of selection class.
// Handles and hit testing are in ManipulatorHandles.cpp.
#include "manipulators/Manipulator.h"

#include "geometry/QVColor.h"
#include "geometry/QVRect.h"
#include "manipulators/AdjustManipulators.h"
#include "manipulators/ManipulatorCanvas.h"
#include "manipulators/BezierManipulator.h"
#include "manipulators/PathManipulator.h"
#include "manipulators/PointerManipulators.h"
#include "model/Composition.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/PointerSet.h"
#include "shapes/AbstractPointer.h"
#include "shapes/BentLines.h"
#include "shapes/Line.h"
#include "shapes/SmartPath.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

namespace {

// Category for the one-time warning in forShapes, so that warning can be filtered or silenced on
// its own.
Q_LOGGING_CATEGORY(lcManipulator, "quorvel.manipulators")

// The connector kind that a drag from each connection option makes. The class objects themselves, not
// registry names: the option pictures are made once and must not depend on what was registered by then.
const AbstractPointerClass* pointerClassForConnectionOptionHandle(std::int64_t handle)
{
    // The cases cover the ManipulatorHandleConnectionOption range, 12 to 16. 13 and 14 both give
    // SegmentedLine; optionImages also passes the handle number itself to
    // pointerFromConnectionOptionsWithFrame.
    switch (handle) {
    case 12:
        return &Arc::staticClass();
    case 13:
    case 14:
        return &SegmentedLine::staticClass();
    case 15:
        return &Path::staticClass();
    case 16:
        return &Line::staticClass();
    // Any other number gives null. optionImages loops only over 12 to 16, and
    // pointerClassNameForConnectionOptionHandle turns null into an empty string.
    default:
        return nullptr;
    }
}

} // namespace

// ---- class values ----

QString ManipulatorClass::title() const { return pf::localized(QStringLiteral("Manipulator")); }
// Both titles use the same localized key.
QString ManipulatorClass::shortTitle() const { return pf::localized(QStringLiteral("Manipulator")); }

// Each colour is a function-local static, built on the first call and returned by reference. A
// caller may keep the reference for the rest of the program.
const pf::Color& ManipulatorClass::handleStrokeColor()
{
    static const pf::Color c(0.6, 0.6, 0.6, 1.0);
    return c;
}

const pf::Color& ManipulatorClass::activeStrokeColor()
{
    static const pf::Color c(0.0, 1.0, 1.0, 1.0);
    return c;
}

const pf::Color& ManipulatorClass::draggingFillColor()
{
    static const pf::Color c(0.6, 0.6, 0.6, 1.0);
    return c;
}

const pf::Color& ManipulatorClass::handleFillColor()
{
    static const pf::Color c = pf::Color::white();
    return c;
}

// Built on the first call from Shape's class object, so that class must be usable by the time the
// first handle is drawn.
const pf::Gradient& ManipulatorClass::selectionHandleGradient()
{
    // The shapes' own handle gradient, so selection handles and shape highlights share one blue.
    static const pf::Gradient g = Shape::staticClass().handleGradient();
    return g;
}

const pf::Gradient& ManipulatorClass::lockedHandleGradient()
{
    // Locked faces run from a mid grey to a lighter grey, not the blue of the unlocked gradient.
    static const pf::Gradient g(pf::Color(0.5, 0.5, 0.5, 1.0), pf::Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0));
    return g;
}

const std::array<pf::Image, 5>& ManipulatorClass::optionImages()
{
    // The lambda runs once, on the first call; every later call returns the same five cached
    // pictures.
    static const std::array<pf::Image, 5> images = [] {
        std::array<pf::Image, 5> made;
        // The sample connectors must neither take nor leave the user's last connector style.
        StickyDefaults::doWithoutStickySettingOrGetting([&made] {
            // Handles 12 to 16 map to slots 0 to 4: for example handle 15 (Path) fills made[3].
            for (std::int64_t handle = ManipulatorHandleConnectionOption; handle < ManipulatorHandleConnectionOption + 5;
                 ++handle) {
                const AbstractPointerClass* kind = pointerClassForConnectionOptionHandle(handle);
                // 1 asks a path for its mid points: its picture shows the bends a path may take.
                int resizeHandle = 1;
                // Each sample is made in a 16 x 16 frame and cast to AbstractPointer before it is
                // styled.
                const auto pointer = std::dynamic_pointer_cast<AbstractPointer>(kind->pointerFromConnectionOptionsWithFrame(
                    pf::Rect(0, 0, 16, 16), static_cast<int>(handle), &resizeHandle));
                // A kind that yields no AbstractPointer leaves its slot as a default image; the
                // other slots are still drawn.
                if (!pointer)
                    continue;
                // The same curve ratio, width 3 and dark stroke for every kind, so the five
                // pictures differ only in shape.
                pointer->setCurveRatio(0.2);
                pointer->setStrokeLineWidth(3.0);
                pointer->setStrokeColor(QVHexColor(0x333333));
                made[static_cast<std::size_t>(handle - ManipulatorHandleConnectionOption)] = pointer->renderedImage();
            }
        });
        return made;
    }();
    return images;
}

// The registry name of the kind made from this option, or an empty QString for a number outside 12
// to 16.
QString ManipulatorClass::pointerClassNameForConnectionOptionHandle(std::int64_t handle)
{
    const AbstractPointerClass* kind = pointerClassForConnectionOptionHandle(handle);
    return kind ? kind->className() : QString();
}

// ---- Manipulator ----

const ManipulatorClass& Manipulator::staticClass()
{
    // Registered as "Manipulator" with Shape as superclass and an allocator that makes Manipulator
    // objects. Subclasses answer their own staticClass.
    static const ManipulatorClass c(QStringLiteral("Manipulator"), &Shape::staticClass(), &Shape::allocate<Manipulator>);
    return c;
}

// Leading nulls are skipped. For example, {null, A, A} finds A, counts no other shape and asks A
// for its own manipulator. {A, B} counts as several and gets a plain Manipulator framed like A.
std::shared_ptr<Manipulator> Manipulator::forShapes(const Children& shapes)
{
    const auto first = std::find_if(shapes.begin(), shapes.end(), [](const auto& s) { return s != nullptr; });
    // An empty list, or one of nulls only, gives a plain Manipulator with the zero frame.
    if (first == shapes.end())
        return Shape::make<Manipulator>(pf::Rect::zero());
    const Shape& shape = **first;
    // Nulls and repeats of the first shape do not make the list several.
    const bool several = std::any_of(first, shapes.end(), [&shape](const auto& s) { return s && s.get() != &shape; });
    if (!several) {
        // A null answer, or one that is not a Manipulator, falls through to the warning and the
        // plain selection.
        if (auto own = std::dynamic_pointer_cast<Manipulator>(shape.makeManipulator()))
            return own;
        // Without a stand-in the shape could not be selected at all. Said once per kind: selecting is frequent.
        static QSet<QString> reported;
        // The static set lives for the whole program, so each class name is warned about at most
        // once.
        if (const QString& kind = shape.classObject().className(); !reported.contains(kind)) {
            reported.insert(kind);
            qCWarning(lcManipulator,
                      "Manipulator: %s names \"%s\" as its selection class, which is not registered as one; "
                      "a plain selection stands in",
                      qUtf8Printable(kind), qUtf8Printable(shape.shapeClass().manipulatorClassName()));
        }
    }
    // Framed like the first shape, not the union of all of them. The caller adds the children, and
    // addShape or addShapes refits the frame.
    return Shape::make<Manipulator>(shape.frame());
}

// Every fill, stroke and shadow value is set explicitly after Shape::initWithFrame, so nothing the
// base set-up chose remains.
void Manipulator::initWithFrame(const pf::Rect& frame)
{
    StickyDefaults::doWithoutStickySetting([this, &frame] {
        Shape::initWithFrame(frame);
        setStrokeShadowHidden(true);
        setStrokeShadowColor(std::nullopt);
        setStrokeShadowBlur(0);
        setFillShadowHidden(true);
        setFillShadowColor(std::nullopt);
        setFillShadowBlur(0);
        setFillColor(std::nullopt);
        setFillType(5);
        setStrokeColor(std::nullopt);
        setStrokeType(3);
    });
}

// Null when there is no composition or it is not a Composition; every caller below checks for
// null.
Composition* Manipulator::page() const { return dynamic_cast<Composition*>(composition()); }

std::int64_t Manipulator::zoomScaleIndex() const
{
    const Composition* p = page();
    return p ? p->zoomScaleIndex() : 0;
}

// With no page or no delegate nothing is told; the change itself still happens.
void Manipulator::selectionWillChange()
{
    if (Composition* p = page())
        if (CompositionDelegate* delegate = p->compositionDelegate())
            delegate->compositionSelectionWillChange(*p);
}

void Manipulator::selectionDidChange()
{
    if (Composition* p = page())
        if (CompositionDelegate* delegate = p->compositionDelegate())
            delegate->compositionSelectionDidChange(*p);
}

// ---- membership ----

void Manipulator::addShape(const std::shared_ptr<Shape>& shape)
{
    // Rejected shapes return before any notice, so the delegate never hears an empty will-change
    // and did-change pair.
    if (!shape || shape.get() == this || containsShape(shape.get()))
        return;
    // While own is alive, ownChanges_ is above zero, so any childDidChange arriving during the
    // change schedules no announcement.
    const OwnChange own(*this);
    selectionWillChange();
    shape->setSelected(true);
    children_.push_back(shape);
    // The frame is refit before childrenChanged, which reads the new child count through
    // rotationAngle.
    setFrameToChildren();
    childrenChanged();
    selectionDidChange();
}

void Manipulator::addShapes(const Children& shapes)
{
    // insert answers false for a pointer already held, which drops both current children and
    // repeats within shapes. For example, children {A} and shapes {A, B, B, null} add only B.
    pf::PointerSet held(children_.size() + shapes.size());
    for (const auto& child : children_)
        held.insert(child.get());
    Children added;
    for (const auto& shape : shapes)
        if (shape && shape.get() != this && held.insert(shape.get()))
            added.push_back(shape);
    // With nothing new, no notices are sent and the frame is left alone.
    if (added.empty())
        return;
    selectionWillChange();
    children_.reserve(children_.size() + added.size());
    for (const auto& shape : added) {
        shape->setSelected(true);
        children_.push_back(shape);
    }
    setFrameToChildren();
    childrenChanged();
    selectionDidChange();
}

void Manipulator::removeShape(const std::shared_ptr<Shape>& shape)
{
    // A shape that is not held returns before any notice.
    const std::size_t index = indexOfShape(shape.get());
    if (index == pf::NotFound)
        return;
    const OwnChange own(*this);
    selectionWillChange();
    shape->setSelected(false);
    // Only one entry is erased; addShape and addShapes keep at most one entry per shape.
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    setFrameToChildren();
    childrenChanged();
    selectionDidChange();
}

void Manipulator::removeAllShapes()
{
    const OwnChange own(*this);
    selectionWillChange();
    // Each child is deselected before the list is cleared, while the pointers are still held.
    for (const auto& child : children_)
        child->setSelected(false);
    children_.clear();
    // Through setFrame, as when the last child is removed one by one: observers of the frame hear of it
    // and the area the handles covered is redrawn. The selection has no undo manager, so nothing is recorded.
    setFrame(pf::Rect::zero());
    childrenChanged();
    selectionDidChange();
}

std::size_t Manipulator::indexOfShape(const Shape* shape) const
{
    const auto found = std::find_if(children_.begin(), children_.end(), [shape](const auto& c) { return c.get() == shape; });
    // A linear scan by address; pf::NotFound when the shape is not a child.
    return found == children_.end() ? pf::NotFound : static_cast<std::size_t>(found - children_.begin());
}

void Manipulator::childrenChanged()
{
    valuesMayHaveChanged();
    setDirtyRectFlag();
    // The angle is brought into 0 to 359 even when negative: -90 gives (-90 + 360) % 360 = 270,
    // which is not upright, and 540 gives 180, which is. Several children answer 0 and so are
    // upright.
    const std::int64_t angle = (rotationAngle() % 360 + 360) % 360;
    rotatedUpright_ = angle == 0 || angle == 180;
}

void Manipulator::childDidChange()
{
    // The read values are forgotten on every call, even when no announcement is scheduled, so
    // later reads never answer from a stale pass.
    valuesMayHaveChanged();
    if (childChangePending_ || ownChanges_ > 0 || isDragging())
        return;
    childChangePending_ = true;
    // The call is scheduled with zero delay on childChanges_, so a whole burst of child changes
    // before it runs makes one announcement.
    childChanges_.performAfterDelay([this] { announceChildChanges(); }, pf::Nanoseconds(0),
                                    QString::fromLatin1(ChildrenValuesKey));
}

void Manipulator::announceChildChanges()
{
    forgetReadValues();
    // The flag is cleared first, so a change that arrives during the announcement can schedule the
    // next one.
    childChangePending_ = false;
    if (children_.empty() || isDragging())
        return;
    // A child moved by a script or another window: the frame (the handles, the position fields) follows,
    // as it does after undo.
    if (frame() != childrenFrame()) {
        // The dirty rect is taken before the refit and combined with the one after, so both the
        // old and the new handle areas are repainted.
        const pf::Rect before = dirtyRect();
        const OwnChange own(*this);
        setFrameToChildren();
        childrenChanged();
        if (Composition* p = page())
            p->setNeedsDisplayOfOverlayInRect(QVCombineRects(before, dirtyRect()));
    }
    // The panels read the selection again once the canvas has shown the change.
    childChanges_.performOnceAfterRepaints([this] { announceChildrenValues(); },
                                           QStringLiteral("announceChildrenValues"));
}

void Manipulator::announceChildrenValues()
{
    if (children_.empty() || isDragging())
        return;
    // Every panel that reads the selection again reads it together.
    const ReadingPass pass(this);
    // notice and pass are scoped objects; both end at the closing brace, the notice first, in
    // reverse order of construction.
    pf::ChangeNotice notice(*this, QString::fromLatin1(ChildrenValuesKey));
}

pf::Rect Manipulator::childrenFrame() const
{
    // The zero rect with no children.
    pf::Rect united = pf::Rect::zero();
    for (const auto& child : children_)
        united = QVCombineRects(united, child->frame());
    return united;
}

void Manipulator::setFrameToChildren()
{
    setFrame(childrenFrame());
}

// ---- queries and capabilities ----

bool Manipulator::hasMixed() const
{
    if (children_.size() < 2)
        return false;
    const pf::ClassObject* kind = &children_.front()->classObject();
    // Classes are compared by the address of their class object: {Line, Line, Arc} is mixed,
    // {Line, Line} is not.
    return std::any_of(children_.begin() + 1, children_.end(), [kind](const auto& c) { return &c->classObject() != kind; });
}

bool Manipulator::doubleClickedAtPoint(const pf::Point& point)
{
    (void)point;
    // Without a canvas there is nowhere to edit, so a double click is not taken.
    if (children_.size() != 1 || !canvas_)
        return false;
    Shape& child = *children_.front();
    if (!child.canEditText())
        return false;
    canvas_->beginEditingTextIn(child);
    return true;
}

// ---- the shape it stands in for ----

std::int64_t Manipulator::rotationAngle() const
{
    return children_.size() == 1 ? children_.front()->rotationAngle() : 0;
}

bool Manipulator::isLocked() const
{
    // False with no children.
    return std::any_of(children_.begin(), children_.end(), [](const auto& c) { return c->isLocked(); });
}

double Manipulator::rotationHandleRadius() const
{
    if (children_.size() > 1)
        return 0.0;
    const double radius = children_.empty() ? Shape::rotationHandleRadius() : children_.front()->rotationHandleRadius();
    // Divided by the zoom scale so the handle keeps its screen size: a radius of 20 at scale 2
    // becomes 10 page points.
    return radius / currentScale();
}

void Manipulator::drawInContextDirtyRect(pf::GraphicsContext& context, const pf::Rect& dirty)
{
    (void)context, (void)dirty;
}

// ---- registration ----

void registerManipulatorClasses(pf::ClassRegistry& registry)
{
    registry.add(Manipulator::staticClass());
    registry.add(CompositionManipulator::staticClass());
    // The helpers in the other manipulator files register the selection classes of the shape
    // kinds.
    registerAdjustManipulatorClasses(registry);
    registerPointerManipulatorClasses(registry);
    registerPathManipulatorClass(registry);
    registerBezierManipulatorClass(registry);
}
