// Keyboard and mouse on the canvas: every event goes to the active tool first; without one the pointer
// logic selects, drags handles and the selection, draws bands, scrolls with the hand and zooms to a band.
#include "canvas/Canvas.h"

#include "canvas/Lasso.h"
#include "canvas/ToolTip.h"
#include "geometry/QVRect.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Connection.h"
#include "model/Group.h"
#include "model/Guide.h"
#include "model/UserDefaults.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/kit/Cursor.h"
#include "platform/kit/Menu.h"
#include "platform/kit/ScrollView.h"

#include <QEvent>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

namespace {

// The modifier keys a tool key must come without.
constexpr pf::ModifierFlags anyModifier = pf::ShiftKeyMask | pf::ControlKeyMask | pf::OptionKeyMask | pf::CommandKeyMask;

} // namespace

// ---- class values ----

const std::map<std::uint16_t, QString>& Canvas::toolKeyTable()
{
    static const std::map<std::uint16_t, QString> table{
        {pf::KeyCode::A, QStringLiteral("Pointer")},       {pf::KeyCode::S, QStringLiteral("Path")},
        {pf::KeyCode::D, QStringLiteral("Redact")},        {pf::KeyCode::G, QStringLiteral("SegmentedLine")},
        {pf::KeyCode::B, QStringLiteral("Brush")},         {pf::KeyCode::E, QStringLiteral("Ellipse")},
        {pf::KeyCode::R, QStringLiteral("Rectangle")},     {pf::KeyCode::T, QStringLiteral("ResizeText")},
        {pf::KeyCode::I, QStringLiteral("Image")},         {pf::KeyCode::P, QStringLiteral("Bezier")},
        {pf::KeyCode::L, QStringLiteral("Line")},          {pf::KeyCode::N, QStringLiteral("RoundRectangle")},
        {pf::KeyCode::M, QStringLiteral("Loupe")},
    };
    return table;
}

// The bottom-right resize cursor, a double arrow along the diagonal in a corner bracket, turned by the
// degrees about the middle of its 19 x 19 picture; the hot spot turns with it.
pf::Cursor Canvas::resizeDiagonalCursor(double degrees)
{
    const pf::AffineTransform turn =
        pf::AffineTransform::translation(9.5, 9.5).rotated(degrees * std::numbers::pi / 180).translated(-9.5, -9.5);
    return pf::Cursor::drawn(pf::Size(19, 19), turn.apply(pf::Point(12.5, 12.5)), [turn](pf::GraphicsContext& context) {
        static constexpr pf::Point corners[] = {{14.5, 1.5},  {11.5, 1.5},  {11.5, 9.5},  {9.5, 7.5},   {11.5, 5.5},
                                                {5.5, 5.5},   {5.5, 11.5},  {7.5, 9.5},   {9.5, 11.5},  {1.5, 11.5},
                                                {1.5, 14.5},  {12.5, 14.5}, {13.5, 15.5}, {11.5, 17.5}, {17.5, 17.5},
                                                {17.5, 11.5}, {15.5, 13.5}, {14.5, 12.5}};
        pf::Path path;
        path.moveTo(corners[0]);
        for (std::size_t i = 1; i < std::size(corners); ++i)
            path.lineTo(corners[i]);
        path.curveTo(pf::Point(14.5, 12.5), pf::Point(14.5, 1.5), corners[0]);
        path.close();
        const pf::Path turned = path.transformed(turn);
        pf::SavedGState saved(context);
        context.setLineWidth(1.0);
        context.setStrokeColor(pf::Color::white());
        context.setFillColor(pf::Color::black());
        context.setShadow(pf::Size(0, -1), 2.0);
        context.fillPath(turned);
        context.strokePath(turned);
    });
}

// Made once each, for the life of the process.
const pf::Cursor& Canvas::resizeDiagonalTopLefCursor()
{
    static const pf::Cursor cursor = resizeDiagonalCursor(180);
    return cursor;
}

const pf::Cursor& Canvas::resizeDiagonalTopRitCursor()
{
    static const pf::Cursor cursor = resizeDiagonalCursor(270);
    return cursor;
}

const pf::Cursor& Canvas::resizeDiagonalBotLefCursor()
{
    static const pf::Cursor cursor = resizeDiagonalCursor(90);
    return cursor;
}

const pf::Cursor& Canvas::resizeDiagonalBotRitCursor()
{
    static const pf::Cursor cursor = resizeDiagonalCursor(0);
    return cursor;
}

void Canvas::showCursor(const pf::Cursor& cursor)
{
    shownCursor_ = cursor;
    if (pf::ScrollView* scroll = enclosingScrollView(); scroll && scroll->documentView() == this)
        scroll->setDocumentCursor(cursor);
    else
        setCursor(cursor.toQt(devicePixelRatioF()));
}

// ---- keys ----

bool Canvas::consumesKeyEquivalent(const pf::Event& e) const
{
    // The canvas's own keys reach keyDown even where a menu binds them.
    if (e.isDeleteKeyDown() || e.keyCode == pf::KeyCode::Escape || e.keyCode == pf::KeyCode::Space || e.isArrowKeyDown())
        return true;
    const pf::ModifierFlags held = e.modifierFlags & anyModifier;
    return held == 0 && (toolKeyTable().count(e.keyCode) || e.keyCode == pf::KeyCode::V);
}

void Canvas::keyDown(const pf::Event& e)
{
    if (e.isDeleteKeyDown()) {
        if (!canRemove())
            return pf::View::keyDown(e);
        if (mouseStrategy_)
            mouseStrategy_->deleteInCanvas(e, *this);
        else
            removeSelection();
        return;
    }
    if (e.keyCode == pf::KeyCode::Escape) {
        if (mouseStrategy_) {
            mouseStrategy_->escapeInCanvas(e, *this);
        } else if (dragZoom_) {
            dragZoom_ = false;
            removeLasso();
            hideToolTip();
            showDefaultCursor();
        } else if (lasso_) {
            removeLasso();
            selectNone();
        } else {
            pf::View::keyDown(e);
        }
        return;
    }
    if (e.keyCode == pf::KeyCode::Space && !lasso_) {
        if (!e.isARepeat)
            showCursor(pf::Cursor::openHand());
        dragScroll_ = true;
        return;
    }
    if (e.isArrowKeyDown()) {
        arrowKeyDown(e);
        return;
    }
    const pf::ModifierFlags held = e.modifierFlags & anyModifier;
    if (e.keyCode == pf::KeyCode::ContextualMenu
        || (e.keyCode == pf::KeyCode::F10 && held == pf::ShiftKeyMask)) {
        showContextMenuFromKeyboard();
        return;
    }
    if (!isEditingText() && held == 0) {
        if (const auto it = toolKeyTable().find(e.keyCode); it != toolKeyTable().end()) {
            pf::NotificationCenter::defaultCenter().post(QString::fromLatin1(ModeKeyboardShortcutWasTriggeredNotification),
                                                         window(), {{QStringLiteral("ShapeClassName"), it->second}});
            return;
        }
        if (e.keyCode == pf::KeyCode::V && mouseStrategy_) {
            revertToDefaultMouseMode();
            return;
        }
    }
    pf::View::keyDown(e);
}

void Canvas::keyUp(const pf::Event& e)
{
    if (dragScroll_) {
        showDefaultCursor();
        dragScroll_ = false;
    }
    pf::View::keyUp(e);
}

// ---- mouse ----

void Canvas::mouseDown(const pf::Event& e)
{
    handleMouseDown(e, false);
}

void Canvas::rightMouseDown(const pf::Event& e)
{
    if (mouseStrategy_) {
        mouseStrategy_->rightMouseDownInCanvas(e, *this);
        return;
    }
    handleMouseDown(e, true);
    showCanvasContextMenuForEvent(e);
}

void Canvas::handleMouseDown(const pf::Event& e, bool rightClick)
{
    const auto page = composition();
    if (!page)
        return;
    lastEventLocation_ = e.location;
    page->setMouseDragging(true);
    mouseIsDown_ = !rightClick;
    if (!rightClick) {
        pressEndedEarly_ = false;
        setHoldsGesture(true);
    }
    if (e.clickCount <= 1)
        swallowClickSeries_ = false;
    if (mouseStrategy_) {
        mouseStrategy_->mouseDownInCanvas(e, *this);
        return;
    }
    killDrag_ = swallowClickSeries_;
    if (killDrag_)
        return;
    if (!e.isShiftKeyPressed() && !e.isCommandKeyPressed() && e.clickCount >= 2) {
        const pf::Point p = convertPointToComposition(e.location);
        if (e.clickCount == 2) {
            if (mouseDownDoubleClick(p)) {
                killDrag_ = true;
                return;
            }
        } else {
            // A triple click selects the word under the point in the text editor.
            killDrag_ = true;
            if (e.clickCount == 3)
                performTripleClickInFieldEditor(e);
            return;
        }
    }
    // A click on the canvas ends an in-place edit, as the canvas takes the keys back.
    stopEditingText();
    setFocus(Qt::MouseFocusReason);
    beginDragAtPoint(e.location);
    if (dragScroll_) {
        showCursor(pf::Cursor::closedHand());
        return;
    }
    const pf::Point p = convertPointToComposition(e.location);
    if (dragZoom_)
        return;

    if (!e.isControlKeyPressed()) {
        if (auto guide = userGuideAtPoint(e.location); guide && !rightClick) {
            // The whole drag, or a drop that deletes the guide, is one undo step.
            draggingUserGuide_ = std::move(guide);
            if (pf::UndoManager* undo = page->undoManager())
                guideUndoGroup_ = {undo, undo->beginUndoGrouping()};
            return;
        }
        if (!rightClick && manipulator_) {
            optimizeSnapping(p);
            std::int64_t h = manipulator_->handleForPoint(p);
            // A handle whose drag the selection does not allow is no handle: the press moves the selection.
            // Point handles are only points, whatever their numbers mean for a frame.
            if (manipulator_->numbersHandlesByPoint()) {
                if (h != -1) {
                    const std::shared_ptr<Manipulator> selection = manipulator_;
                    selection->beginDragResizeAtPointWithHandle(p, h);
                    showToolTipForResizeDrag();
                    setNeedsDisplayInCompositionRect(clearDragMarks());
                    return;
                }
            } else if (((h == QVRectCornerMidMid || h == ManipulatorHandleAdjust) && !manipulator_->allowsAdjusting())
                || (h == ManipulatorHandleRotation && !manipulator_->allowsRotation())
                || (h == ManipulatorHandleConnection && !manipulator_->allowsConnection()))
                h = -1;
            if (h != -1) {
                const std::shared_ptr<Manipulator> selection = manipulator_;
                if (h == QVRectCornerMidMid) {
                    selection->setConnectionOptionsVisible(false);
                    selection->beginDragAdjust1AtPointWithHandle(p, h);
                } else if (h == ManipulatorHandleAdjust) {
                    selection->setConnectionOptionsVisible(false);
                    selection->beginDragAdjustAtPointWithHandle(p, h);
                } else if (h == ManipulatorHandleRotation) {
                    selection->setConnectionOptionsVisible(false);
                    selection->beginDragRotateAtPointWithHandle(p, h);
                } else if (h == ManipulatorHandleConnection) {
                    selection->setConnectionOptionsVisible(true);
                    setNeedsOverlayDisplayInCompositionRect(selection->dirtyRect());
                } else if (h >= ManipulatorHandleConnectionOption) {
                    const bool optionsShown = selection->connectionOptionsVisible();
                    selection->setConnectionOptionsVisible(false);
                    if (optionsShown)
                        beginConnectionOptionDrag(e, p, h);
                } else {
                    selection->setConnectionOptionsVisible(false);
                    selection->beginDragResizeAtPointWithHandle(p, h);
                    showToolTipForResizeDrag();
                }
                setNeedsDisplayInCompositionRect(clearDragMarks());
                return;
            }
        }
    }

    const std::shared_ptr<Shape> s = shapeAtPoint(p);
    if ((e.isControlKeyPressed() && e.isOptionKeyPressed()) || (s && s->isLocked() && !rightClick)) {
        ignoredShapes_.clear();
        if (s)
            ignoredShapes_.push_back(s.get());
        if (!e.isShiftKeyPressed() && !e.isCommandKeyPressed())
            selectNone();
        if (!rightClick)
            startLasso(Lasso::selectionLasso(), p);
        return;
    }
    if (!s) {
        if (toolTip_ && toolTip_->isVisible() && toolTip_->frame().contains(e.location))
            return; // the click belongs to the label
        if (!e.isCommandKeyPressed())
            selectNone();
        if (!rightClick)
            startLasso(Lasso::selectionLasso(), p);
        return;
    }
    if (!e.isShiftKeyPressed() && !e.isCommandKeyPressed()) {
        if (manipulator_ && manipulator_->containsShape(s.get()))
            replaceSelectionWithShapes(selectedShapes());
        else
            replaceSelectionWithShape(s);
    } else if (!hasSelection()) {
        replaceSelectionWithShape(s);
    } else if (e.isCommandKeyPressed() && manipulator_->containsShape(s.get())) {
        // Taken while the shape is still in the selection: its handles are drawn there.
        const pf::Rect handles = manipulator_->dirtyRect();
        manipulator_->removeShape(s);
        const Shapes rest = selectedShapes();
        removeManipulator();
        setNeedsOverlayDisplayInCompositionRect(handles);
        addShapesToSelection(rest);
    } else {
        addShapeToSelection(s);
    }
    if (!rightClick && manipulator_) {
        optimizeSnapping(p);
        // Option-drag moves copies, made in place; the sources stay where they are.
        dragCopy_ = e.isOptionKeyPressed();
        if (dragCopy_)
            beginDragCopy();
        const pf::Rect marks = clearDragMarks();
        manipulator_->beginDragMoveAtPoint(p);
        setNeedsDisplayInCompositionRect(marks);
    }
}

void Canvas::startLasso(const std::shared_ptr<Lasso>& band, const pf::Point& pagePoint)
{
    const auto page = composition();
    if (!page)
        return;
    lasso_ = band;
    band->setFrame(pf::Rect(pagePoint, pf::Size()));
    page->addShape(band);
}

pf::Rect Canvas::clearDragMarks()
{
    return QVCombineRects(clearConnectingSet(), clearSnappedSet());
}

void Canvas::mouseDragged(const pf::Event& e)
{
    if (pressEndedEarly_)
        return;
    lastEventLocation_ = e.location;
    if (mouseStrategy_) {
        mouseStrategy_->mouseDraggedInCanvas(e, *this);
        return;
    }
    if (killDrag_)
        return;
    lastDragEvent_ = e;
    const pf::Point v = e.location;
    if (dragScroll_) {
        dragScrollToPoint(v);
    } else if (draggingUserGuide_) {
        userGuideDragged(e, v);
    } else if (lasso_) {
        lassoMouseDragged(e, v);
    } else if (dragZoom_) {
        if (dragPointMeetsDragThreshold(v))
            startLasso(Lasso::zoomLasso(), convertPointToComposition(v));
    } else if (manipulator_) {
        manipulatorDragged(e, v);
    }
}

void Canvas::mouseUp(const pf::Event& e)
{
    const auto page = composition();
    mouseIsDown_ = false;
    lastEventLocation_ = e.location;
    setHoldsGesture(pullOut_.has_value());
    if (pressEndedEarly_) {
        pressEndedEarly_ = false;
        return;
    }
    if (page)
        page->setMouseDragging(false);
    // The palettes were told of each drag step before the shapes took it: they catch up at the end. What
    // the end changed is drawn again (the steps drew their own areas), and the loupes left out of the drag,
    // whose pictures waited for its end (a dragged one drew itself afresh at each step).
    // A click that moved nothing changed only the marks: the page's own pictures (its tab's) stay.
    const auto redrawAndUpdatePalettes = [&](pf::Rect changed, bool pageChanged) {
        if (!page)
            return;
        if (!pageChanged) {
            page->setNeedsDisplayOfMarksInRect(changed, true);
            return;
        }
        // Each loupe apart: loupes spread over the page would unite into all of it.
        for (const auto& shape : page->children())
            if (shape->isLoupe() && !shape->isSelected())
                page->setNeedsDisplayInRectUpdatePalettes(shape->paintedRect(), false);
        page->setNeedsDisplayInRectUpdatePalettes(changed, true);
    };
    if (mouseStrategy_) {
        mouseStrategy_->mouseUpInCanvas(e, *this);
        if (manipulator_)
            redrawAndUpdatePalettes(manipulator_->dirtyRect(), true);
        return;
    }
    lastDragEvent_.reset();
    ignoredShapes_.clear();
    // The Option-drag's copies and their move are one undo step, however the gesture ends; it closes once
    // the move is recorded, so that the step is named by the copies.
    const auto closeDragCopy = qScopeGuard([this] { endDragCopy(); });
    if (killDrag_)
        return;
    if (dragScroll_) {
        showCursor(pf::Cursor::openHand());
        return;
    }
    if (dragZoom_) {
        dragZoom_ = false;
        showDefaultCursor();
        if (lasso_)
            dragZoomToPoint(e.location);
        else
            showCanvasContextMenuForEvent(e); // a Control-click without a drag
    }
    if (draggingUserGuide_) {
        userGuideMouseUp(e, e.location);
        if (guideUndoGroup_) {
            guideUndoGroup_->first->endUndoGrouping(guideUndoGroup_->second);
            guideUndoGroup_.reset();
        }
    } else if (lasso_) {
        hideToolTip();
        removeLasso();
    } else if (manipulator_) {
        hideToolTip();
        const std::shared_ptr<Manipulator> selection = manipulator_;
        const bool moved = selection->dragDidChange();
        endSelectionDrag(*selection, e, true);
        redrawAndUpdatePalettes(clearDragMarks(), moved);
        selection->setDragDidChange(false);
    }
    if (dragCopy_) {
        dragCopy_ = false;
        showDefaultCursor();
    }
    clearTempGuidesNow();
}

void Canvas::endSelectionDrag(Manipulator& selection, const pf::Event& release, bool connect)
{
    if (selection.dragResizing()) {
        // The drag's end first: the connection's undo then joins the same step as the resize.
        selection.endDragResize(release);
        if (connect)
            endConnectingWithFlash(true);
    } else if (selection.dragRotating()) {
        selection.endDragRotate(release);
    } else if (selection.dragAdjusting()) {
        selection.endDragAdjust(release);
    } else if (selection.dragAdjusting1()) {
        selection.endDragAdjust1(release);
    } else if (selection.dragMoving()) {
        if (connect)
            endConnectingWithFlash(false);
        selection.endDragMove(release);
    }
}

void Canvas::endDragOfDepartingSelection()
{
    if (!manipulator_ || !manipulator_->isDragging())
        return;
    // Its start values are recorded and the page's undo recording is off until the drag ends: left
    // running, every later change of the document would go unrecorded.
    const std::shared_ptr<Manipulator> selection = manipulator_;
    discardConnection();
    endSelectionDrag(*selection, releaseAtLastPoint(), false);
    selection->setDragDidChange(false);
    hideToolTip();
    setNeedsDisplayInCompositionRect(QVCombineRects(clearSnappedSet(), clearTempGuides()));
}

pf::Event Canvas::releaseAtLastPoint() const
{
    pf::Event up = lastDragEvent_ ? *lastDragEvent_ : pf::Event();
    up.type = pf::EventType::LeftMouseUp;
    up.location = lastDragEvent_ ? lastDragEvent_->location : lastEventLocation_;
    up.clickCount = 1;
    return up;
}

void Canvas::endLostGesture()
{
    if (!mouseIsDown_)
        return;
    mouseUp(releaseAtLastPoint());
}

void Canvas::endGestureForCommand()
{
    bool ended = false;
    if (pullOut_) {
        pf::Event up;
        up.type = pf::EventType::LeftMouseUp;
        up.location = lastEventLocation_;
        up.clickCount = 1;
        endPullOut(&up, lastEventLocation_);
        ended = true;
    }
    if (mouseIsDown_) {
        endLostGesture();
        pressEndedEarly_ = true;
        ended = true;
    }
    // The gesture is a step of its own, apart from what the key or command then does.
    if (const auto page = composition(); ended && page)
        if (pf::UndoManager* undo = page->undoManager())
            undo->closeAutomaticGroup();
}

void Canvas::mouseMoved(const pf::Event& e)
{
    // A move without the button while a press is open: Qt lost the release.
    endLostGesture();
    lastEventLocation_ = e.location;
    if (mouseStrategy_) {
        mouseStrategy_->mouseMovedInCanvas(e, *this);
        return;
    }
    const auto page = composition();
    if (!page)
        return pf::View::mouseMoved(e);
    const pf::Point p = convertPointToComposition(e.location);
    // Over a user guide that may be dragged, its cursor; off it, the default one again.
    const UserDefaults& defaults = UserDefaults::instance();
    std::shared_ptr<Guide> hovered;
    if (!defaults.guidesLocked() && defaults.guidesVisible())
        for (const auto& guide : page->userGuides())
            if (guide->containsPoint(p)) {
                hovered = guide;
                break;
            }
    if (hovered) {
        showGuideCursorForVertical(hovered->isVertical());
        showingResizeCursor_ = true;
    } else if (showingResizeCursor_) {
        showDefaultCursor();
        showingResizeCursor_ = false;
    }
    if (hasSelection()) {
        // Hovering over or off a selection never changes what is selected.
        if (manipulator_->dirtyRect().contains(p) || manipulator_->activeHandle() != -1) {
            const std::int64_t h = manipulator_->handleForPoint(p);
            if (h != manipulator_->activeHandle()) {
                manipulator_->setActiveHandle(h);
                redisplaySelectionHandles();
            }
        }
    } else if (compositionManipulator_) {
        compositionManipulator_->setActiveHandle(-1);
        const std::int64_t h = compositionManipulator_->handleForPoint(p);
        compositionManipulator_->setActiveHandle(h);
        if (h == -1) {
            removeManipulator();
        } else {
            manipulator_ = compositionManipulator_;
            showingResizeCursor_ = true;
            switch (h) {
            case QVRectCornerTopLef: showCursor(resizeDiagonalTopLefCursor()); break;
            case QVRectCornerTopRit: showCursor(resizeDiagonalTopRitCursor()); break;
            case QVRectCornerBotLef: showCursor(resizeDiagonalBotLefCursor()); break;
            case QVRectCornerBotRit: showCursor(resizeDiagonalBotRitCursor()); break;
            case QVRectCornerTopMid:
            case QVRectCornerBotMid: showCursor(pf::Cursor::resizeUpDown()); break;
            case QVRectCornerMidLef:
            case QVRectCornerMidRit: showCursor(pf::Cursor::resizeLeftRight()); break;
            default: showDefaultCursor(); break;
            }
            setNeedsOverlayDisplayInCompositionRect(compositionManipulator_->dirtyRect());
        }
    }
    pf::View::mouseMoved(e);
}

void Canvas::flagsChanged(const pf::Event& e)
{
    if (mouseStrategy_) {
        mouseStrategy_->flagsChangedInCanvas(e, *this);
        return;
    }
    if (killDrag_)
        return;
    if (manipulator_ && lastDragEvent_) {
        manipulator_->flagsChanged(e);
        // The step runs again at once, so Shift or Option take effect without waiting for motion.
        pf::Event again = *lastDragEvent_;
        again.modifierFlags = e.modifierFlags;
        again.timestamp = e.timestamp;
        mouseDragged(again);
    }
    if (dragZoom_) {
        if (!lasso_) {
            dragZoom_ = false;
            showDefaultCursor();
        }
        return;
    }
    const bool drags = manipulator_ && manipulator_->isDragging();
    if (e.isControlKeyPressed() && !e.isOptionKeyPressed() && !e.isCommandKeyPressed() && !drags) {
        showCursor(pf::Cursor::crosshair());
        dragZoom_ = true;
        return;
    }
    pf::View::flagsChanged(e);
}

// ---- drags ----

void Canvas::optimizeSnapping(const pf::Point& pagePoint)
{
    if (UserDefaults::instance().isSnapEnabled()) {
        checkWantsSnap_ = true;
        lastDragCompPoint_ = pagePoint;
    } else {
        wantsSnap_ = false;
        checkWantsSnap_ = false;
    }
}

void Canvas::startSnappingAfresh()
{
    // A tool's points snap once the pointer moves slowly in it, never by how the gesture before it ended.
    optimizeSnapping(lastDragCompPoint_);
    wantsSnap_ = false;
}

void Canvas::noteDragPointForSnapping(const pf::Point& pagePoint)
{
    // Snapping is wanted while the pointer moves slowly on some axis: a fast drag is not held back.
    if (!checkWantsSnap_)
        return;
    wantsSnap_ =
        std::abs(lastDragCompPoint_.x - pagePoint.x) < 1.0 || std::abs(lastDragCompPoint_.y - pagePoint.y) < 1.0;
    lastDragCompPoint_ = pagePoint;
}

void Canvas::beginDragAtPoint(const pf::Point& viewPoint)
{
    dragStartCanvasPoint_ = QVPointRound(viewPoint);
    hasMetDragThreshold_ = false;
}

bool Canvas::dragPointMeetsDragThreshold(const pf::Point& v)
{
    if (hasMetDragThreshold_)
        return true;
    const double t = UserDefaults::instance().dragThreshold() * (manipulator_ ? manipulator_->dragStartThresholdMultiplier() : 0.0);
    hasMetDragThreshold_ = std::abs(v.x - dragStartCanvasPoint_.x) > t || std::abs(v.y - dragStartCanvasPoint_.y) > t;
    return hasMetDragThreshold_;
}

void Canvas::manipulatorDragged(const pf::Event& event, const pf::Point& viewPoint)
{
    if (!manipulator_)
        return;
    const std::shared_ptr<Manipulator> selection = manipulator_;
    if (!dragPointMeetsDragThreshold(viewPoint)) {
        selection->setDragDidChange(false);
        return;
    }
    // The handles the press showed go with the first step (a move hides the rotation and connection
    // handles): all the selection may show is repainted where it was.
    const bool firstStep = !selection->dragDidChange();
    selection->setDragDidChange(true);
    const pf::Point v = amplifiedDragPoint(event, viewPoint);
    const pf::Point p = convertPointToComposition(v);
    // The guides and marks of the last step stay shown until this step has made its own; then what
    // changed is repainted, each part alone: the selection, a guide and a marked shape may lie far apart,
    // and a guide or mark that stays as it was is not repainted at all.
    const std::vector<std::shared_ptr<Guide>> guidesBefore = std::exchange(tempGuides_, {});
    const Shapes snappedBefore = std::exchange(snappedSet_, {});
    const std::shared_ptr<Shape> connectingBefore = draggingConnection_ ? draggingConnection_->shape() : nullptr;
    noteDragPointForSnapping(p);
    const std::vector<pf::Rect> before =
        firstStep ? std::vector<pf::Rect>{selection->dirtyRect()} : selection->dirtyPieces(true);
    if (selection->dragResizing()) {
        setConnectionFlashOn(true);
        selection->mouseDragResizeEventAtPoint(event, p);
        showToolTipForResizeDrag();
    } else if (selection->dragRotating()) {
        selection->mouseDragRotateEventAtPoint(event, p);
    } else if (selection->dragAdjusting()) {
        selection->mouseDragAdjustEventAtPoint(event, p);
    } else if (selection->dragAdjusting1()) {
        selection->mouseDragAdjust1EventAtPoint(event, p);
    } else if (selection->dragMoving()) {
        setConnectionFlashOn(true);
        selection->mouseDragMoveEventAtPoint(event, p);
        showToolTipWithPoint(selection->frame().origin);
    }
    const auto kept = [](const Shapes& shapes, const std::shared_ptr<Shape>& shape) {
        return std::find(shapes.begin(), shapes.end(), shape) != shapes.end();
    };
    for (const auto& shape : snappedBefore) {
        if (!kept(snappedSet_, shape))
            unmarkSnapped(*shape);
    }
    // A temporary guide is repainted along its own length (tempGuidePaintedRect), not across the view.
    const double endReach = tempGuideEndReach();
    // A guide that stays on its line and only grows or shrinks with the selection (as it follows the
    // drag) is repainted about the ends that moved; its unchanged stretch, often most of it, is not.
    const auto sameLine = [](const Guide& a, const Guide& b) {
        if (a.type() != b.type() || a.isVertical() != b.isVertical())
            return false;
        return a.isVertical() ? a.p1().x == b.p1().x && a.p2().x == b.p2().x
                              : a.p1().y == b.p1().y && a.p2().y == b.p2().y;
    };
    const auto repaintChange = [&](const Guide& before, const Guide& after) {
        const pf::Rect a = tempGuidePaintedRect(before), b = tempGuidePaintedRect(after);
        if (a == b)
            return;
        const bool vertical = after.isVertical();
        const auto lo = [vertical](const pf::Rect& r) { return vertical ? r.minY() : r.minX(); };
        const auto hi = [vertical](const pf::Rect& r) { return vertical ? r.maxY() : r.maxX(); };
        const auto stretch = [&](double from, double to) {
            setNeedsOverlayDisplayInCompositionRect(vertical ? pf::Rect(b.x(), from, b.width(), to - from)
                                                             : pf::Rect(from, b.y(), to - from, b.height()));
        };
        if (lo(a) != lo(b))
            stretch(std::min(lo(a), lo(b)), std::max(lo(a), lo(b)) + 2 * endReach);
        if (hi(a) != hi(b))
            stretch(std::min(hi(a), hi(b)) - 2 * endReach, std::max(hi(a), hi(b)));
    };
    const auto match = [&](const std::vector<std::shared_ptr<Guide>>& guides, const Guide& guide) -> const Guide* {
        for (const auto& g : guides)
            if (g && sameLine(*g, guide))
                return g.get();
        return nullptr;
    };
    for (const auto& guide : guidesBefore) {
        if (const Guide* now = match(tempGuides_, *guide))
            repaintChange(*guide, *now);
        else
            setNeedsOverlayDisplayInCompositionRect(tempGuidePaintedRect(*guide));
    }
    for (const auto& guide : tempGuides_)
        if (!match(guidesBefore, *guide))
            setNeedsOverlayDisplayInCompositionRect(tempGuidePaintedRect(*guide));
    if (connectingBefore)
        setNeedsDisplayInCompositionRect(connectingBefore->dirtyRect());
    // The selection's handles may stand far from its frame (the rotation handle a page-size reach away at
    // a small zoom): each piece that shows is repainted where it was and where it is, not the page between.
    // Guides and handles go over the page as drawn; the shapes moved ask for their own repaints.
    for (const pf::Rect& piece : before)
        setNeedsOverlayDisplayInCompositionRect(piece);
    for (const pf::Rect& piece : selection->dirtyPieces(true))
        setNeedsOverlayDisplayInCompositionRect(piece);
}

pf::Point Canvas::amplifiedDragPoint(const pf::Event& event, const pf::Point& viewPoint) const
{
    pf::Point v = viewPoint;
    if (!manipulator_ || manipulator_ != compositionManipulator_ || !manipulator_->dragResizing())
        return v;
    // The page grows from its centre: a left or top edge must move twice as far for the edge under the
    // pointer to follow it.
    const double k = event.isOptionKeyPressed() ? 1.0 : 2.0;
    const std::int64_t h = manipulator_->activeHandle();
    const bool xAxis = h == QVRectCornerTopLef || h == QVRectCornerMidLef || h == QVRectCornerBotLef;
    const bool yAxis = h == QVRectCornerTopLef || h == QVRectCornerTopMid || h == QVRectCornerTopRit;
    if (xAxis)
        v.x += k * (v.x - dragStartCanvasPoint_.x);
    if (yAxis)
        v.y += k * (v.y - dragStartCanvasPoint_.y);
    return v;
}

// ---- clicks ----

bool Canvas::mouseDownDoubleClick(const pf::Point& p)
{
    const auto page = composition();
    if (!page)
        return false;
    std::shared_ptr<Shape> target;
    // The selected shape's own handles come first: a path's end point lies on no part of its outline.
    if (hasSelection() && manipulator_->hasSingle()
        && (manipulator_->handleForPoint(p) != -1 || manipulator_->children().front()->containsPoint(p))) {
        target = manipulator_->children().front();
    } else {
        target = shapeAtPoint(p);
    }
    // A selected group is opened as well: the double click goes to the innermost shape under the point.
    while (const auto* group = dynamic_cast<const Group*>(target.get()))
        target = group->shapeAtPoint(p);
    if (!target)
        return false;
    selectNone();
    replaceSelectionWithShape(target);
    return manipulator_ && manipulator_->doubleClickedAtPoint(p);
}

// ---- the band ----

void Canvas::lassoMouseDragged(const pf::Event& e, const pf::Point& viewPoint)
{
    const auto page = composition();
    if (!lasso_ || !page)
        return;
    const bool cmd = e.isCommandKeyPressed();
    const pf::Point p = convertPointToComposition(viewPoint);
    const auto area = [this] {
        return QVCombineRects(lasso_->dirtyRect(), manipulator_ ? manipulator_->dirtyRect() : pf::Rect());
    };
    setNeedsDisplayInCompositionRect(area());
    const pf::Point s = convertPointToComposition(dragStartCanvasPoint_);
    lasso_->setFrame(pf::Rect(std::min(s.x, p.x), std::min(s.y, p.y), std::abs(p.x - s.x), std::abs(p.y - s.y)));
    if (dragZoom_) {
        showToolTipWithRect(lasso_->frame());
        return;
    }
    Shapes touched;
    const Shapes children = page->children();
    for (const auto& shape : children) {
        if (!shape->isSelectable() || shape->isLocked())
            continue;
        const bool ignored = std::find(ignoredShapes_.begin(), ignoredShapes_.end(), shape.get()) != ignoredShapes_.end();
        if (shape->intersectsRect(lasso_->frame()) && !ignored)
            touched.push_back(shape);
        else if (!cmd && manipulator_)
            manipulator_->removeShape(shape);
    }
    if (!touched.empty())
        addShapesToSelection(touched);
    else if (!cmd)
        removeManipulator();
    setNeedsDisplayInCompositionRect(area());
}

void Canvas::removeLasso()
{
    if (!lasso_)
        return;
    const pf::Rect dirty = lasso_->dirtyRect();
    if (auto page = composition())
        page->removeShape(lasso_);
    lasso_.reset();
    setNeedsDisplayInCompositionRect(dirty);
}

// ---- the label ----

void Canvas::showToolTipWithText(const QString& text)
{
    // Made, laid out and shown, the label cost a drag's first step as much as the step's own drawing: the
    // moved selection is shown first.
    if (mouseIsDown_ && !(toolTip_ && toolTip_->isVisible())) {
        toolTipTextLater_ = text;
        delayed_.performOnceAfterRepaints(
            [this] {
                if (std::optional<QString> later = std::exchange(toolTipTextLater_, std::nullopt); later && mouseIsDown_)
                    placeToolTip(*later);
            },
            QStringLiteral("showToolTip"));
        return;
    }
    toolTipTextLater_.reset();
    placeToolTip(text);
}

void Canvas::placeToolTip(const QString& text)
{
    if (!toolTip_) {
        toolTip_ = new ToolTip(this);
        toolTip_->hide();
    }
    toolTip_->setText(text);
    const pf::Size s = toolTip_->size();
    const pf::Rect b = bounds();
    double x = lastEventLocation_.x + 12.0;
    double y = lastEventLocation_.y - 3.0;
    if (x < b.x())
        x = 3.0;
    else if (x + s.width > b.maxX())
        x = b.maxX() - s.width;
    if (y < b.y())
        y = 3.0;
    else if (y + s.height > b.maxY())
        y = b.maxY() - s.height;
    toolTip_->setLocation(pf::Point(x, y));
    toolTip_->show();
    toolTip_->raise();
    followLabelWithBackdrop();
}

void Canvas::showToolTipWithRect(const pf::Rect& r)
{
    const auto page = composition();
    const pf::Point o = page ? page->rulerOriginAdjustedPoint(r.origin) : r.origin;
    showToolTipWithText(QString::asprintf("X:%5.f | Y:%5.f\nW:%5.f | H:%5.f", o.x, o.y, r.width(), r.height()));
}

void Canvas::showToolTipWithPoint(const pf::Point& point)
{
    if (!UserDefaults::instance().coordinatesTooltipVisible())
        return;
    const auto page = composition();
    const pf::Point o = page ? page->rulerOriginAdjustedPoint(point) : point;
    showToolTipWithText(QString::asprintf("X:%0.f | Y:%0.f", o.x, o.y));
}

void Canvas::showToolTipWithSize(const pf::Size& size)
{
    if (!UserDefaults::instance().coordinatesTooltipVisible())
        return;
    showToolTipWithText(QString::asprintf("W:%0.f | H:%0.f", size.width, size.height));
}

void Canvas::showToolTipForResizeDrag()
{
    if (!UserDefaults::instance().coordinatesTooltipVisible() || !manipulator_)
        return;
    // A dragged end of a line or connector shows where it is; any other resize its size.
    if (manipulator_->isPointer())
        showToolTipWithPoint(manipulator_->gatherPoint());
    else
        showToolTipWithSize(manipulator_->frame().size);
}

void Canvas::hideToolTip()
{
    toolTipTextLater_.reset();
    if (!toolTip_)
        return;
    toolTip_->hide();
    toolTip_->setText(QString());
    labelBackdrop_.reset();
}

void Canvas::showCanvasContextMenuForEvent(const pf::Event& event)
{
    // Built after the press has chosen what is selected (CanvasContextMenu.cpp).
    delayed_.performAfterDelay(
        [this, event] {
            ++contextMenuRequests_;
            auto menu = std::make_shared<pf::Menu>();
            populateContextMenuForPoint(*menu, convertPointToComposition(event.location));
            if (menu->numberOfItems() > 0)
                pf::MenuPresenter::popUpContextMenu(std::move(menu), event, this);
        },
        std::chrono::nanoseconds(0));
}
