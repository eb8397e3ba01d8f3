// The edit commands the canvas answers in the responder chain, the tests that enable them, and the small
// commands themselves. Each action runs its test again before it acts, so a command sent while it does not
// apply does nothing (or beeps, for the clipboard and delete).
//
// Removing a shape that lies inside a group is refused (the page only removes its own children), so every
// command that removes the selected shapes to replace them (cut, the Boolean and path commands, convert)
// is off while a selected shape is grouped; copying and duplicating stay on.
#include "canvas/Canvas.h"
#include "platform/kit/Panels.h"

#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Group.h"
#include "platform/kit/InputState.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/Services.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace {

// The selection's own list, read in place: these tests run for each menu item and panel at every change, and a
// copy of a selection of thousands would cost more than the test.
const Canvas::Shapes& selectionOf(const Canvas& canvas)
{
    // Built once and returned by reference, so a canvas with no selection object yields an empty
    // list that outlives the call without allocating.
    static const Canvas::Shapes none;
    return canvas.manipulator() ? canvas.manipulator()->children() : none;
}

// Any match among the selected shapes; an empty list gives false, so tests built on it are off
// with nothing selected.
template <class Test>
bool anySelected(const Canvas::Shapes& shapes, Test test)
{
    return std::any_of(shapes.begin(), shapes.end(), [&](const auto& shape) { return test(*shape); });
}

// Every selected shape passes; an empty list gives true, which is why each caller also asks
// hasSelection.
template <class Test>
bool allSelected(const Canvas::Shapes& shapes, Test test)
{
    return std::all_of(shapes.begin(), shapes.end(), [&](const auto& shape) { return test(*shape); });
}

} // namespace

// Copy and edit-text are off while text is being typed, whether in the canvas's own text editing
// or in a focused field, text view or spin box.
bool Canvas::isTextObjectFirstResponder() const
{
    if (isEditingText())
        return true;
    // With no focused widget, every qobject_cast of the null pointer yields null, so the result is
    // false.
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
           || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

// ---- selection predicates ----

bool Canvas::isSelectionCompletelyUnlocked() const
{
    // True for an empty selection, since no shape is found locked.
    return !anySelected(selectionOf(*this), [](const Shape& s) { return s.isLocked(); });
}

// One grouped shape is enough to turn off the commands that reorder or replace the selection.
bool Canvas::isSelectionGrouped() const
{
    return anySelected(selectionOf(*this), [](const Shape& s) { return s.isGrouped(); });
}

// True when at least one selected shape is itself a group, which is what ungroup needs.
bool Canvas::selectionContainsGroup() const
{
    return anySelected(selectionOf(*this), [](const Shape& s) { return s.isGroup(); });
}

// Compares each shape's parent with the first parent it kept. For example, parents A, A, B give
// false at the third shape, and an empty or one-shape selection gives true.
bool Canvas::isEntireSelectionSibling() const
{
    const Shape* reference = nullptr;
    for (const auto& shape : selectionOf(*this)) {
        const Shape* parent = shape->parent();
        if (!reference)
            reference = parent;
        else if (parent != reference)
            return false;
    }
    return true;
}

// ---- validation ----

bool Canvas::canCopy() const
{
    // Copying needs an unlocked selection and no text field holding the keys.
    return !isTextObjectFirstResponder() && hasSelection() && isSelectionCompletelyUnlocked();
}

bool Canvas::canChangeImage() const
{
    // Both tests must pass: removal must be allowed and the selection object must accept a new
    // picture.
    return canRemove() && manipulator_->canEditImage();
}

// Counting stops at two because the title only tells none, one and several apart. For example,
// five selected pictures return 2.
std::size_t Canvas::selectedPictureCount() const
{
    std::size_t pictures = 0;
    for (const auto& shape : selectionOf(*this))
        if (!shape->imageIdentifier().isNull() && ++pictures == 2)
            break;
    return pictures;
}

// A null title for zero pictures; otherwise the singular or plural form.
const char* Canvas::removeImagesTitle(std::size_t pictures)
{
    return pictures == 0 ? nullptr : pictures == 1 ? "Remove Image" : "Remove Images";
}

bool Canvas::canEditText() const
{
    // The text test is asked of the selection object, which is dereferenced only after
    // hasSelection passes.
    return !isTextObjectFirstResponder() && hasSelection() && manipulator_->canEditText();
}

bool Canvas::canSelectAll() const
{
    // The page always holds its own selection object: enabled only when there is a shape to select. The
    // selection object is passed over before its lock is asked: that would ask every selected shape.
    const auto page = composition();
    // Null entries are skipped, and the manipulator and lasso checks come before isLocked, in the
    // order the comment above gives.
    return page && std::any_of(page->children().begin(), page->children().end(), [](const auto& shape) {
               return shape && !shape->isManipulator() && !shape->isLasso() && !shape->isLocked();
           });
}

bool Canvas::canBringToFront() const
{
    // Reordering is off while any selected shape sits inside a group.
    return hasSelection() && !isSelectionGrouped();
}

bool Canvas::canGroup() const
{
    // Grouping needs at least two shapes that all share one parent.
    return hasMultipleSelection() && hasSelection() && isEntireSelectionSibling();
}

bool Canvas::canUngroup() const
{
    return hasSelection() && selectionContainsGroup();
}

bool Canvas::canHide() const
{
    // At least one selected shape must be visible and none may be locked; an empty selection gives
    // false.
    return anySelected(selectionOf(*this), [](const Shape& s) { return !s.isHidden(); })
           && isSelectionCompletelyUnlocked();
}

bool Canvas::canUnhide() const
{
    return anySelected(selectionOf(*this), [](const Shape& s) { return s.isHidden(); })
           && isSelectionCompletelyUnlocked();
}

bool Canvas::canLock() const
{
    // Locking needs one unlocked shape; unlike hide, it does not require the rest to be unlocked.
    return anySelected(selectionOf(*this), [](const Shape& s) { return !s.isLocked(); });
}

bool Canvas::canUnlock() const
{
    return anySelected(selectionOf(*this), [](const Shape& s) { return s.isLocked(); });
}

bool Canvas::canAlign() const
{
    // Aligning and distributing need two or more shapes, none of them locked.
    return hasSelection() && hasMultipleSelection() && isSelectionCompletelyUnlocked();
}

bool Canvas::canInvert() const
{
    const Shapes& shapes = selectionOf(*this);
    // Exactly one shape, unlocked, invertible and not inside a group.
    return hasSelection() && shapes.size() == 1 && !shapes.front()->isLocked() && shapes.front()->canInvert()
           && !isSelectionGrouped();
}

bool Canvas::canIntersect() const
{
    const Shapes& shapes = selectionOf(*this);
    // Exactly two shapes, each unlocked and able to intersect. This one test enables difference,
    // intersection, union and exclusion.
    return hasSelection() && shapes.size() == 2
           && allSelected(shapes, [](const Shape& s) { return !s.isLocked() && s.canIntersect(); })
           && !isSelectionGrouped();
}

bool Canvas::canFlip() const
{
    // hasSelection is needed because allSelected is true for an empty list.
    return hasSelection() && allSelected(selectionOf(*this), [](const Shape& s) { return s.canFlip(); });
}

bool Canvas::canClosePath() const
{
    return hasSelection() && allSelected(selectionOf(*this), [](const Shape& s) { return s.canClosePath(); });
}

bool Canvas::canReversePath() const
{
    return hasSelection() && allSelected(selectionOf(*this), [](const Shape& s) { return s.canReversePath(); });
}

bool Canvas::canSlicePath() const
{
    const Shapes& shapes = selectionOf(*this);
    // The slice point is the last press, converted from canvas to page coordinates.
    const pf::Point at = convertPointToComposition(dragStartCanvasPoint_);
    return hasSelection() && shapes.size() == 1 && shapes.front()->canSliceAtLocation(at) && !isSelectionGrouped();
}

bool Canvas::canCombineShapes() const
{
    // Combining needs two or more shapes that can all combine, with none of them grouped.
    return hasSelection() && hasMultipleSelection()
           && allSelected(selectionOf(*this), [](const Shape& s) { return s.canCombine(); }) && !isSelectionGrouped();
}

bool Canvas::canConvertToBezier() const
{
    // The sources are removed for their outlines: refused removal would leave both on the page.
    return hasSelection() && canRemove() && allSelected(selectionOf(*this), [](const Shape& s) { return s.canConvertToBezier(); });
}

bool Canvas::canCopyStyle() const
{
    // The style comes from the single selected shape.
    return hasSelection() && hasSingleSelection() && selectedShapes().front()->canCopyPasteStyle();
}

bool Canvas::canPasteStyle() const
{
    // Pasting a style needs one on the general pasteboard and every selected shape able to take
    // it.
    return hasSelection() && pf::Pasteboard::general().hasType(pf::PasteboardType::shapeStyle)
           && allSelected(selectionOf(*this), [](const Shape& s) { return s.canCopyPasteStyle(); });
}

bool Canvas::canSizeToFitText() const
{
    // With no selection object, the command is off.
    return manipulator_ && manipulator_->allowsSizeToFitText();
}

bool Canvas::canInsertPoint() const
{
    return manipulator_ && manipulator_->allowsInsertPoint();
}

bool Canvas::canRemovePoint() const
{
    return manipulator_ && manipulator_->allowsRemovePoint();
}

// ---- small commands ----

void Canvas::remove()
{
    // The test is run again here because the command can arrive while it does not apply; the user
    // hears a beep.
    if (!canRemove()) {
        pf::beep();
        return;
    }
    removeSelection();
}

void Canvas::selectAll()
{
    const auto page = composition();
    // The test is repeated, so a command sent with nothing selectable adds nothing.
    if (!page || !canSelectAll())
        return;
    Shapes shapes;
    // Uses the same filter as canSelectAll, so the shapes selected are exactly the ones that
    // enabled the command.
    for (const auto& shape : page->children())
        if (shape && !shape->isLocked() && !shape->isManipulator() && !shape->isLasso())
            shapes.push_back(shape);
    addShapesToSelection(shapes);
}

void Canvas::selectShape(const std::shared_ptr<Shape>& shape)
{
    // The selection is cleared first, so a null shape leaves nothing selected.
    selectNone();
    if (shape)
        addShapeToSelection(shape);
}

void Canvas::editText()
{
    // Text editing opens only on a single selected shape, even though canEditText allows more.
    if (!canEditText() || !hasSingleSelection())
        return;
    beginEditingTextIn(*selectedShapes().front());
}

void Canvas::sizeToFitText()
{
    if (!manipulator_)
        return;
    // Option matters only on a click (a menu item chosen with the mouse), never on a key equivalent.
    const auto& event = pf::InputState::shared().currentEvent();
    // The flag is true only if the current event is a mouse-down with Option held; no current
    // event gives false.
    manipulator_->sizeToFitText(event && event->isMouseDown() && event->isOptionKeyPressed());
}

void Canvas::removeImages()
{
    // An empty identifier removes the picture from each selected shape; shapes without one get the
    // same empty value.
    for (const auto& shape : selectedShapes())
        shape->setImageIdentifier(QString());
}

// ---- the command table ----

bool Canvas::validateAction(const QString& action) const
{
    using Test = bool (Canvas::*)() const;
    // Built once on first use. Each entry maps an action name to the member test that enables it.
    static const std::map<QString, Test> tests = {
        {QStringLiteral("cut:"), &Canvas::canCut},
        {QStringLiteral("copy:"), &Canvas::canCopy},
        {QStringLiteral("duplicate:"), &Canvas::canDuplicate},
        {QStringLiteral("remove:"), &Canvas::canRemove},
        {QStringLiteral("copyStyle:"), &Canvas::canCopyStyle},
        {QStringLiteral("pasteStyle:"), &Canvas::canPasteStyle},
        {QStringLiteral("paste:"), &Canvas::canPaste},
        {QStringLiteral("selectAll:"), &Canvas::canSelectAll},
        {QStringLiteral("selectNone:"), &Canvas::canSelectNone},
        {QStringLiteral("changeImage:"), &Canvas::canChangeImage},
        {QStringLiteral("removeImages:"), &Canvas::canRemoveImages},
        {QStringLiteral("bringToFront:"), &Canvas::canBringToFront},
        {QStringLiteral("sendToBack:"), &Canvas::canSendToBack},
        {QStringLiteral("resizeCanvasToFitSelection:"), &Canvas::hasSelection},
        {QStringLiteral("group:"), &Canvas::canGroup},
        {QStringLiteral("ungroup:"), &Canvas::canUngroup},
        {QStringLiteral("lock:"), &Canvas::canLock},
        {QStringLiteral("unlock:"), &Canvas::canUnlock},
        {QStringLiteral("hide:"), &Canvas::canHide},
        {QStringLiteral("unhide:"), &Canvas::canUnhide},
        {QStringLiteral("alignShapesLeft:"), &Canvas::canAlign},
        {QStringLiteral("alignShapesRight:"), &Canvas::canAlign},
        {QStringLiteral("alignShapesTop:"), &Canvas::canAlign},
        {QStringLiteral("alignShapesBottom:"), &Canvas::canAlign},
        {QStringLiteral("alignShapesCenterHorizontal:"), &Canvas::canAlign},
        {QStringLiteral("alignShapesCenterVertical:"), &Canvas::canAlign},
        {QStringLiteral("evenlyDistributeShapesHorizontal:"), &Canvas::canAlign},
        {QStringLiteral("evenlyDistributeShapesVertical:"), &Canvas::canAlign},
        {QStringLiteral("invert:"), &Canvas::canInvert},
        {QStringLiteral("difference:"), &Canvas::canIntersect},
        {QStringLiteral("intersection:"), &Canvas::canIntersect},
        {QStringLiteral("union:"), &Canvas::canIntersect},
        {QStringLiteral("exclusion:"), &Canvas::canIntersect},
        {QStringLiteral("flipHorizontal:"), &Canvas::canFlip},
        {QStringLiteral("flipVertical:"), &Canvas::canFlip},
        {QStringLiteral("closePath:"), &Canvas::canClosePath},
        {QStringLiteral("reversePath:"), &Canvas::canReversePath},
        {QStringLiteral("slicePath:"), &Canvas::canSlicePath},
        {QStringLiteral("combineShapes:"), &Canvas::canCombineShapes},
        {QStringLiteral("convertToBezier:"), &Canvas::canConvertToBezier},
        {QStringLiteral("editText:"), &Canvas::canEditText},
        {QStringLiteral("sizeToFitText:"), &Canvas::canSizeToFitText},
        {QStringLiteral("insertPoint:"), &Canvas::canInsertPoint},
        {QStringLiteral("removePoint:"), &Canvas::canRemovePoint},
        {QStringLiteral("showInfo:"), &Canvas::canShowInfo},
        // Offered only when they would change something (their arrow keys go to them directly).
        {QStringLiteral("clearGuides:"), &Canvas::canClearGuides},
        {QStringLiteral("nudgeUp:"), &Canvas::hasSelection},
        {QStringLiteral("nudgeDown:"), &Canvas::hasSelection},
        {QStringLiteral("nudgeLeft:"), &Canvas::hasSelection},
        {QStringLiteral("nudgeRight:"), &Canvas::hasSelection},
        {QStringLiteral("jumpUp:"), &Canvas::hasSelection},
        {QStringLiteral("jumpDown:"), &Canvas::hasSelection},
        {QStringLiteral("jumpLeft:"), &Canvas::hasSelection},
        {QStringLiteral("jumpRight:"), &Canvas::hasSelection},
    };
    const auto it = tests.find(action);
    // An action missing from the table is enabled, for example alignShapesToGrid: or
    // selectShapeUp:. A listed one is enabled only when its test returns true.
    return it == tests.end() || (this->*(it->second))();
}

bool Canvas::validateMenuItem(const pf::MenuItem& item) const
{
    // Menu items are enabled by the same rule as any other sender of the action.
    return validateAction(item.action());
}

void Canvas::registerEditActions()
{
    using Command = void (Canvas::*)();
    // These commands take no sender; each is wrapped in a lambda that ignores the item it was sent
    // from.
    const std::pair<const char*, Command> commands[] = {
        {"cut:", &Canvas::cut},
        {"copy:", &Canvas::copy},
        {"paste:", &Canvas::paste},
        {"duplicate:", &Canvas::duplicate},
        {"remove:", &Canvas::remove},
        {"copyStyle:", &Canvas::copyStyle},
        {"pasteStyle:", &Canvas::pasteStyle},
        {"selectAll:", &Canvas::selectAll},
        {"selectNone:", &Canvas::selectNone},
        {"editText:", &Canvas::editText},
        {"sizeToFitText:", &Canvas::sizeToFitText},
        {"removeImages:", &Canvas::removeImages},
        // What the document window hands over from its menus.
        {"selectShapeUp:", &Canvas::selectShapeUp},
        {"selectShapeDown:", &Canvas::selectShapeDown},
        {"selectShapeLeft:", &Canvas::selectShapeLeft},
        {"selectShapeRight:", &Canvas::selectShapeRight},
        {"resizeCanvasToFitSelection:", &Canvas::resizeCanvasToFitSelection},
        {"clearGuides:", &Canvas::clearGuides},
        {"bringToFront:", &Canvas::bringToFront},
        {"sendToBack:", &Canvas::sendToBack},
        {"group:", &Canvas::group},
        {"ungroup:", &Canvas::ungroup},
        {"lock:", &Canvas::lock},
        {"unlock:", &Canvas::unlock},
        {"unhide:", &Canvas::unhide},
        {"alignShapesToGrid:", &Canvas::alignShapesToGrid},
        {"alignShapesLeft:", &Canvas::alignShapesLeft},
        {"alignShapesCenterVertical:", &Canvas::alignShapesCenterVertical},
        {"alignShapesRight:", &Canvas::alignShapesRight},
        {"alignShapesTop:", &Canvas::alignShapesTop},
        {"alignShapesCenterHorizontal:", &Canvas::alignShapesCenterHorizontal},
        {"alignShapesBottom:", &Canvas::alignShapesBottom},
        {"evenlyDistributeShapesHorizontal:", &Canvas::evenlyDistributeShapesHorizontal},
        {"evenlyDistributeShapesVertical:", &Canvas::evenlyDistributeShapesVertical},
        {"nudgeUp:", &Canvas::nudgeUp},
        {"nudgeDown:", &Canvas::nudgeDown},
        {"nudgeLeft:", &Canvas::nudgeLeft},
        {"nudgeRight:", &Canvas::nudgeRight},
        {"jumpUp:", &Canvas::jumpUp},
        {"jumpDown:", &Canvas::jumpDown},
        {"jumpLeft:", &Canvas::jumpLeft},
        {"jumpRight:", &Canvas::jumpRight},
        // The Boolean and path commands (CanvasPathCommands.cpp).
        {"invert:", &Canvas::invert},
        {"difference:", &Canvas::difference},
        {"intersection:", &Canvas::intersection},
        {"union:", &Canvas::unionShapes},
        {"exclusion:", &Canvas::exclusion},
        {"flipHorizontal:", &Canvas::flipHorizontal},
        {"flipVertical:", &Canvas::flipVertical},
        {"closePath:", &Canvas::closePath},
        {"reversePath:", &Canvas::reversePath},
        {"slicePath:", &Canvas::slicePath},
        {"combineShapes:", &Canvas::combineShapes},
        {"convertToBezier:", &Canvas::convertToBezier},
    };
    // The init-capture copies the member pointer out of the structured binding, which a lambda
    // cannot capture directly before C++20.
    for (const auto& [name, command] : commands)
        setAction(QString::fromLatin1(name), [this, command = command](const pf::MenuItem*) { (this->*command)(); });
    // The application's Hide item carries its own tag.
    setAction(QStringLiteral("hide:"), [this](const pf::MenuItem* sender) { hide(sender ? int(sender->tag()) : 0); });
    // The font panel's choice, sent to the canvas of the main window (CanvasTextEditing.cpp).
    setAction(QStringLiteral("changeFont:"), [this](const pf::MenuItem*) { changeFont(pf::FontPanel::shared()); });
    // The item names the shape.
    setAction(QStringLiteral("selectShape:"), [this](const pf::MenuItem* sender) {
        // A represented object that is not a Shape casts to null, and selectShape then leaves the
        // selection empty.
        if (sender)
            selectShape(std::dynamic_pointer_cast<Shape>(sender->representedObject().toObject()));
    });
    // The item carries the page point it was opened at; without one, the last press.
    const auto pointFor = [this](const pf::MenuItem* sender) {
        // The point is used only when the item's represented object holds one.
        if (sender)
            if (auto point = sender->representedObject().get<pf::Point>())
                return *point;
        // Falls back to the last press, in page coordinates.
        return convertPointToComposition(dragStartCanvasPoint_);
    };
    setAction(QStringLiteral("insertPoint:"), [this, pointFor](const pf::MenuItem* sender) {
        // Without a selection object, the command does nothing.
        if (manipulator_)
            manipulator_->insertPoint(pointFor(sender));
    });
    setAction(QStringLiteral("removePoint:"), [this, pointFor](const pf::MenuItem* sender) {
        if (manipulator_)
            manipulator_->removePoint(pointFor(sender));
    });
}
