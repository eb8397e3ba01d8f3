/*
 * Builds the canvas's scroll view with both rulers and answers for the page the window shows. The
 * page calls its delegate methods for undo, geometry, edits, selection, images and tabs, and each
 * is passed on to the canvas, the window controller or the document, doing nothing where that one
 * is null. Ruler units are named by unit, zoom code and resolution: registerRulerUnits registers
 * the set (setUpRulerViews runs it for the page), then updateRulers picks one name from that set.
 * Notification observers are added once in the constructor and dropped in the destructor.
 * Thumbnail refreshes and the picture chooser go through the delayed-call owner, whose requests
 * the destructor cancels before anything else.
 */
#include "canvas/CanvasViewController.h"

#include "canvas/Canvas.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/RulerView.h"
#include "platform/kit/ScrollView.h"

#include <chrono>
#include <cmath>

namespace {

// The zoom codes that have a scale of their own, in registration order.
constexpr int ZoomCodes[] = {-4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 10, 20, 30, 40, 50};
// The four units that registerRulerUnits names for each zoom code; with the fifteen codes above,
// that makes sixty registered names.
constexpr unsigned RulerUnitTypes[] = {Metrics::Points, Metrics::Inches, Metrics::Centimeters, Metrics::Steps};

// Only listed codes have a registered name: updateRulers falls back to code 0 for any other, so
// code 7 gets the same name as code 0.
bool isRulerZoomCode(std::int64_t code)
{
    for (const int c : ZoomCodes)
        if (c == code)
            return true;
    return false;
}

// Points and steps count in tens; inches and centimetres double.
std::vector<double> stepUpCycle(unsigned unitType)
{
    // Handed to registerUnitWithName as each unit's step-up cycle; any type other than inches or
    // centimetres, an unknown one included, gets tens.
    return unitType == Metrics::Inches || unitType == Metrics::Centimeters ? std::vector<double>{2.0}
                                                                            : std::vector<double>{10.0};
}

double pageResolution(const Composition* page)
{
    // With no page, or a page without metrics, the resolution is 72.
    return page && page->metrics() ? page->metrics()->resolution() : 72.0;
}

unsigned pageUnitType(const Composition* page)
{
    // Types with no metrics fall back to Points, and so does any type for which Metrics gives a
    // null name, so names are built from Points and not from a null string.
    const unsigned type = page && page->metrics() ? page->metrics()->unitType() : unsigned(Metrics::Points);
    return Metrics::unitNameForUnitType(type).isNull() ? unsigned(Metrics::Points) : type;
}

} // namespace

pf::ScrollView* CanvasViewController::makeView(QWidget* parent)
{
    auto* scroll = new pf::ScrollView(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHasHorizontalRuler(true);
    scroll->setHasVerticalRuler(true);
    // The canvas starts at 1000 by 800 at the origin, with no parent; setDocumentView hands it to
    // the scroll view.
    auto* canvas = new Canvas(pf::Rect(0, 0, 1000, 800));
    scroll->setDocumentView(canvas);
    // Both rulers take the canvas as their client view.
    for (pf::RulerView* ruler : {scroll->horizontalRulerView(), scroll->verticalRulerView()})
        ruler->setClientView(canvas);
    return scroll;
}

CanvasViewController::CanvasViewController()
{
    scrollView_ = makeView();
    // The canvas is read back from the scroll view; if the document view is not a Canvas, canvas_
    // stays null, and the methods below check it before use.
    canvas_ = dynamic_cast<Canvas*>(scrollView_->documentView());
    // Registered once for the controller's life: setting pages and units again must not add observers.
    observe(SelectionHandlesVisibilityDidChangeNotification, &CanvasViewController::handlesVisibilityDidChange);
    // Both handle notices share one handler, which repaints the selection rectangle.
    observe(RotationHandlesVisibilityDidChangeNotification, &CanvasViewController::handlesVisibilityDidChange);
    observe(RulerVisibilityDidChangeNotification, &CanvasViewController::rulerVisibilityDidChange);
    observe(GridVisibilityDidChangeNotification, &CanvasViewController::gridVisibilityDidChange);
    observe(GuidesVisibilityDidChangeNotification, &CanvasViewController::guidesVisibilityDidChange);
    observe(Composition::ZoomScaleDidChangeNotification, &CanvasViewController::compositionZoomScaleDidChange);
    observe(Canvas::MetricsUnitTypeDidChangeNotification, &CanvasViewController::compositionMetricsUnitTypeDidChange);
    // Posted when a canvas returns to its default tool; the handler opens a picture chooser that
    // was waiting for the tool to end.
    observe(Canvas::DefaultModeWasActivatedNotification, &CanvasViewController::canvasToolDidEnd);
}

CanvasViewController::~CanvasViewController()
{
    // Queued calls capture this, so they are cancelled before any member is torn down.
    delayed_.cancelPreviousPerformRequests();
    // The observer lambdas capture this; their tokens are cleared before the page and views are
    // let go.
    observers_.clear();
    // The page's delegate is cleared only while it is still this controller, so a page already
    // handed to another delegate keeps that one.
    if (composition_ && composition_->compositionDelegate() == this)
        composition_->setCompositionDelegate(nullptr);
    composition_.reset();
    inspector_ = nullptr;
    outline_ = nullptr;
    canvas_.clear();
    // data() is null when the scroll view was already deleted elsewhere, and deleting null does
    // nothing.
    delete scrollView_.data();
}

void CanvasViewController::observe(const char* name, void (CanvasViewController::*handler)(const pf::Notification&))
{
    // No sender is given; the handlers for page notices filter by sender with isOwnPage.
    observers_.push_back(pf::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(name), nullptr, [this, handler](const pf::Notification& n) { (this->*handler)(n); }));
}

void CanvasViewController::setCanvasWindowController(CanvasWindow* window)
{
    // The canvas is given the same window, so both refer to the same window controller.
    window_ = window;
    if (canvas_)
        canvas_->setCanvasWindow(window);
}

CanvasDocument* CanvasViewController::document() const
{
    return window_ ? window_->document() : nullptr;
}

void CanvasViewController::setComposition(const std::shared_ptr<Composition>& page)
{
    // Shared pointers compare by the page they hold: the same page again changes nothing. A null
    // page is stored, but the rulers keep their last units.
    if (page == composition_)
        return;
    composition_ = page;
    if (composition_) {
        setUpRulerViews();
        updateRulers();
    }
}

// ---- rulers ----

QString CanvasViewController::rulerUnitName(unsigned unitType, int zoomCode, double resolution)
{
    const QString unit = Metrics::unitNameForUnitType(unitType);
    // Trace: Inches at code 10 and resolution 299.6 gives "Inches10@300"; code 0 adds no number.
    // The resolution is rounded and its sign dropped, so 72 and -72 give the same name.
    const QString code = zoomCode == 0 ? QString() : QString::number(zoomCode);
    const double whole = std::round(std::fabs(resolution));
    return QStringLiteral("%1%2@%3").arg(unit, code, QString::number(whole, 'f', 0));
}

void CanvasViewController::registerRulerUnits(double pageResolution, unsigned resolutionUnit)
{
    for (const unsigned type : RulerUnitTypes) {
        // The page resolution is first converted into this unit's own measure; that converted
        // value goes into the name and the points per unit.
        const double resolution = Metrics::resolutionForUnitType(pageResolution, resolutionUnit, type);
        // Any type other than Points, Inches or Steps takes the centimetre abbreviation.
        const QString abbreviation = type == Metrics::Points   ? QStringLiteral("pts")
                                     : type == Metrics::Inches ? QStringLiteral("in")
                                     : type == Metrics::Steps  ? QStringLiteral("steps")
                                                               : QStringLiteral("cm");
        const double perUnit = Metrics::pointsPerUnitTypeAtResolution(type, resolution);
        // Each zoom code's name measures perUnit times that code's zoom scale, so the ruler marks
        // grow and shrink with the zoom.
        for (const int code : ZoomCodes)
            pf::RulerView::registerUnitWithName(rulerUnitName(type, code, resolution), abbreviation,
                                                perUnit * Composition::zoomScaleForIndex(code), stepUpCycle(type),
                                                {0.5});
    }
    // The bare name the rulers take before the zoom is known.
    pf::RulerView::registerUnitWithName(Metrics::unitNameForUnitType(Metrics::Steps), QStringLiteral("steps"),
                                        Metrics::pointsPerUnitTypeAtResolution(Metrics::Steps, pageResolution),
                                        stepUpCycle(Metrics::Steps), {0.5});
}

void CanvasViewController::setUpRulerViews()
{
    // Registration comes first and runs even when there is no scroll view.
    registerRulerUnits(pageResolution(composition_.get()), pageUnitType(composition_.get()));
    if (!scrollView_)
        return;
    scrollView_->setHasHorizontalRuler(true);
    scrollView_->setHasVerticalRuler(true);
    // The bare unit name, without zoom or resolution; setComposition and the unit-change handler
    // call updateRulers right after, which replaces it with the full name.
    const QString unit = Metrics::unitNameForUnitType(pageUnitType(composition_.get()));
    for (pf::RulerView* ruler : {scrollView_->horizontalRulerView(), scrollView_->verticalRulerView()}) {
        ruler->setClientView(canvas_);
        ruler->setMeasurementUnits(unit);
    }
    updateRulerVisibility();
    // The rulers' origin is set again once their units are in place.
    if (canvas_)
        canvas_->updateRulersOrigin();
}

void CanvasViewController::updateRulerVisibility()
{
    if (scrollView_)
        scrollView_->setRulersVisible(UserDefaults::instance().rulersVisible());
}

void CanvasViewController::updateRulers()
{
    if (!scrollView_)
        return;
    const Composition* page = composition_.get();
    // A code without a scale of its own shows at 1.0, as the unnumbered name does.
    const std::int64_t code = page ? page->zoomScaleIndex() : 0;
    // Trace: a page in Centimeters at code 3 and resolution 300 gets "Centimeters3@300"; at code
    // 7, which is not listed, it gets "Centimeters@300".
    const QString name =
        rulerUnitName(pageUnitType(page), isRulerZoomCode(code) ? int(code) : 0, pageResolution(page));
    for (pf::RulerView* ruler : {scrollView_->horizontalRulerView(), scrollView_->verticalRulerView()})
        if (ruler)
            ruler->setMeasurementUnits(name);
}

// ---- palettes and thumbnail ----

void CanvasViewController::updatePalettes()
{
    updateInspector();
    updateOutline();
}

void CanvasViewController::updateInspector()
{
    if (!inspector_)
        return;
    inspector_->setSelectedComposition(composition_.get());
    // The inspector shows the canvas's current selection manipulator, or null when there is no
    // canvas.
    inspector_->setSelectedObject(canvas_ ? canvas_->manipulator().get() : nullptr);
    inspector_->setNeedsUpdate();
}

void CanvasViewController::updateOutline()
{
    if (!outline_)
        return;
    outline_->setCanvas(canvas_);
    outline_->setNeedsUpdate();
}

void CanvasViewController::setNeedsTabThumbnailUpdate()
{
    if (needsTabThumbnailUpdate_)
        return; // one refresh is already on its way
    // Set before queuing, so further calls in the same turn return at once;
    // updateTabThumbnailConditionally clears it.
    needsTabThumbnailUpdate_ = true;
    // After the repaints asked for so far: the canvas shows the change without waiting for the tab's
    // picture, which is drawn and shown on the next turn.
    delayed_.performOnceAfterRepaints([this] { updateTabThumbnailConditionally(); },
                                      QStringLiteral("updateTabThumbnailConditionally"));
}

void CanvasViewController::updateTabThumbnailConditionally()
{
    // A call with no request pending does nothing, so a direct call does not redraw twice.
    if (!needsTabThumbnailUpdate_)
        return;
    updateTabThumbnail();
    needsTabThumbnailUpdate_ = false;
}

void CanvasViewController::updateTabThumbnail()
{
    if (window_)
        window_->updateSelectedTabThumbnail();
}

// ---- notices ----

bool CanvasViewController::isOwnPage(const pf::Notification& n) const
{
    // Page notices come from any page; only the one this controller shows counts, and with no page
    // none does.
    return composition_ && n.object == composition_.get();
}

void CanvasViewController::handlesVisibilityDidChange(const pf::Notification&)
{
    if (canvas_ && composition_)
        canvas_->setNeedsDisplayInCompositionRect(composition_->selectionRect());
}

void CanvasViewController::rulerVisibilityDidChange(const pf::Notification&)
{
    updateRulerVisibility();
}

void CanvasViewController::gridVisibilityDidChange(const pf::Notification&)
{
    if (canvas_ && composition_)
        canvas_->setNeedsDisplayInCompositionRect(composition_->bounds());
}

void CanvasViewController::guidesVisibilityDidChange(const pf::Notification&)
{
    if (canvas_)
        canvas_->setNeedsDisplayInUserGuidesDirtyRect();
}

void CanvasViewController::compositionZoomScaleDidChange(const pf::Notification& n)
{
    if (isOwnPage(n))
        updateRulers();
}

void CanvasViewController::compositionMetricsUnitTypeDidChange(const pf::Notification& n)
{
    if (!isOwnPage(n))
        return;
    // A new unit type changes the registered resolution and the bare unit; updateRulers then sets
    // the zoomed name.
    setUpRulerViews();
    updateRulers();
}

// ---- CompositionDelegate ----

pf::UndoManager* CanvasViewController::undoManagerForComposition(Composition&)
{
    // The page's undo manager is the window controller's; null without one.
    return window_ ? window_->undoManager() : nullptr;
}

pf::Rect CanvasViewController::visibleRectForComposition(Composition&)
{
    // The canvas's visible rectangle in page coordinates, or an empty rectangle with no canvas.
    return canvas_ ? canvas_->convertRectToComposition(canvas_->visibleRect()) : pf::Rect();
}

pf::Rect CanvasViewController::canvasFrameForComposition(Composition&)
{
    return canvas_ ? canvas_->frame() : pf::Rect();
}

pf::Rect CanvasViewController::canvasBoundsForComposition(Composition&)
{
    return canvas_ ? canvas_->bounds() : pf::Rect();
}

void CanvasViewController::compositionDidMoveUserGuideFromToIsVertical(Composition&, const pf::Point& from,
                                                                       const pf::Point& to, bool vertical)
{
    if (!scrollView_)
        return;
    pf::RulerView* horizontal = scrollView_->horizontalRulerView();
    pf::RulerView* verticalRuler = scrollView_->verticalRulerView();
    // The vertical ruler's thickness, used for the shift of horizontal locations; 0 without that
    // ruler.
    const double t = verticalRuler ? verticalRuler->ruleThickness() : 0.0;
    // Page points become canvas points, then are floored and made relative to the visible origin.
    // For example, a guide at canvas x 120.7, scrolled to x 100, with a 20-wide vertical ruler,
    // moves to 120 + 20 - 100 = 40.
    const pf::Point a = canvas_ ? canvas_->convertPointFromComposition(from) : from;
    const pf::Point b = canvas_ ? canvas_->convertPointFromComposition(to) : to;
    const pf::Point v = canvas_ ? canvas_->visibleRect().origin : pf::Point();
    // The horizontal ruler runs over the corner above the vertical one: its locations are shifted by that
    // ruler's thickness.
    if (vertical) {
        if (horizontal)
            horizontal->moveRulerlineFromLocation(std::floor(a.x) + t - v.x, std::floor(b.x) + t - v.x);
    } else if (verticalRuler) {
        // Vertical locations get no thickness shift.
        verticalRuler->moveRulerlineFromLocation(std::floor(a.y) - v.y, std::floor(b.y) - v.y);
    }
}

std::int64_t CanvasViewController::activeHandleIndexForComposition(Composition&)
{
    // -1 stands for no active handle, given when there is no canvas or no selection manipulator.
    return canvas_ && canvas_->manipulator() ? canvas_->activeHandle() : -1;
}

void CanvasViewController::compositionTitleDidChange(Composition&)
{
    if (window_)
        window_->reloadTabList();
}

void CanvasViewController::compositionWantsSelectNone(Composition&)
{
    if (canvas_)
        canvas_->selectNone();
}

void CanvasViewController::compositionSelectionWillChange(Composition&) {}

void CanvasViewController::compositionSelectionDidChange(Composition&)
{
    if (window_)
        window_->compositionSelectionDidChange();
    // A rubber band changes the selection on every step: the palettes catch up when it ends.
    if (!canvas_ || !canvas_->lasso()) {
        updateInspector();
        updateOutline();
    }
    // Every selection change asks for a thumbnail refresh, lasso or not; requests in the same turn
    // collapse into one.
    setNeedsTabThumbnailUpdate();
    if (window_) {
        window_->validateVisibleToolbarItems();
        window_->invalidateRestorableState();
    }
}

void CanvasViewController::compositionSelectedShapeDidChange(Composition& page)
{
    // Only the page the canvas shows is passed on; a change on another tab's page leaves the
    // selection alone.
    if (!canvas_ || canvas_->composition().get() != &page)
        return;
    if (Manipulator* selection = canvas_->manipulator().get())
        selection->childDidChange();
}

void CanvasViewController::compositionWasEditedInRectUpdatePalettes(Composition& page, const pf::Rect& rect,
                                                                    bool palettes)
{
    // An edit to a page that is not on screen goes only to the window controller, and nothing is
    // repainted.
    if (!canvas_ || canvas_->composition().get() != &page) {
        if (window_)
            window_->compositionNotShownWasEdited(page);
        return;
    }
    if (window_)
        window_->compositionWasEdited();
    canvas_->compositionWasEditedInRect(rect);
    // Moves ask no palette update, but a nudge or an undone move must still reach the tab's picture, which
    // redraws only their area; a mouse drag's steps wait for the release, which tells both.
    if (palettes || !page.isMouseDragging())
        setNeedsTabThumbnailUpdate();
    // Palettes update at once, while the thumbnail waits for the next turn.
    if (palettes)
        updatePalettes();
}

void CanvasViewController::compositionOverlayNeedsDisplayInRect(Composition& page, const pf::Rect& rect)
{
    // The tab's picture draws no handles.
    if (canvas_ && canvas_->composition().get() == &page)
        canvas_->setNeedsOverlayDisplayInCompositionRect(rect);
}

void CanvasViewController::askForPictureLater()
{
    // Fires after ImageChooserDelay seconds, converted to nanoseconds; window_ is read when the
    // call runs, not when it is queued.
    delayed_.performAfterDelay(
        [this] {
            if (window_)
                window_->browseForImage();
        },
        std::chrono::duration_cast<pf::Nanoseconds>(std::chrono::duration<double>(ImageChooserDelay)),
        QStringLiteral("browseForImage:"));
}

void CanvasViewController::canvasToolDidEnd(const pf::Notification& n)
{
    // Only the default-mode notice from this canvas's window counts, and only while a chooser
    // waits; the flag is cleared first, so one tool end opens one chooser.
    if (!pictureAwaitsToolEnd_ || !canvas_ || n.object != canvas_->window())
        return;
    pictureAwaitsToolEnd_ = false;
    askForPictureLater();
}

void CanvasViewController::compositionDidAddShape(Composition& page, const std::shared_ptr<Shape>& shape)
{
    // An undo or redo puts back what was there, and an ungrouping what the group held; the picture was asked
    // for when the shape was first added.
    const pf::UndoManager* undo = page.undoManager();
    // A shape counts as restored while the page puts shapes back or the undo manager is undoing or
    // redoing.
    const bool restoring = page.isPuttingBackShapes() || (undo && (undo->isUndoing() || undo->isRedoing()));
    if (shape && shape->isImage() && shape->isMissingImage() && !restoring) {
        // The chooser takes the pointer: opened while the tool still sizes the shape, it would cut the
        // drawing short. One chooser, when the tool is done (a series drawn with Command held is one).
        if (canvas_ && canvas_->mouseStrategy())
            pictureAwaitsToolEnd_ = true;
        else
            askForPictureLater();
    }
    // Every added shape is selected, restored ones included, and the document's change count is
    // updated.
    if (canvas_ && shape)
        canvas_->selectAddedShape(shape);
    if (CanvasDocument* d = document())
        d->updateChangeCount();
}

void CanvasViewController::compositionChangeDone(Composition&)
{
    if (CanvasDocument* d = document())
        d->updateChangeCount();
}

bool CanvasViewController::isCompositionConnectionFlashOn(Composition&)
{
    return canvas_ && canvas_->connectionFlashOn();
}

pf::Image CanvasViewController::compositionImageForIdentifier(Composition&, const QString& identifier)
{
    CanvasDocument* d = document();
    return d ? d->imageForIdentifier(identifier) : pf::Image();
}

void CanvasViewController::compositionIncrementRefCountForImageIdentifier(Composition&, const QString& identifier)
{
    if (CanvasDocument* d = document())
        d->incrementRefCountForImageIdentifier(identifier);
}

void CanvasViewController::compositionDecrementRefCountForImageIdentifier(Composition&, const QString& identifier)
{
    if (CanvasDocument* d = document())
        d->decrementRefCountForImageIdentifier(identifier);
}

void CanvasViewController::disableSuddenTermination(Composition&)
{
    if (CanvasDocument* d = document())
        d->disableSuddenTermination();
}

void CanvasViewController::enableSuddenTermination(Composition&)
{
    if (CanvasDocument* d = document())
        d->enableSuddenTermination();
}

std::size_t CanvasViewController::indexOfComposition(Composition& page)
{
    // pf::NotFound when there is no window controller; closeComposition and titleForComposition
    // then do nothing.
    return window_ ? window_->indexOfTabModelWithRepresentedObject(page) : pf::NotFound;
}

void CanvasViewController::closeComposition(Composition& page)
{
    const std::size_t index = indexOfComposition(page);
    // A page that is not among the tabs leaves the tabs unchanged.
    if (window_ && index != pf::NotFound)
        window_->removeTabModelAtIndex(index);
}

pf::Variant CanvasViewController::documentSpecifierForComposition(Composition&)
{
    CanvasDocument* d = document();
    return d ? d->objectSpecifier() : pf::Variant();
}

QString CanvasViewController::titleForComposition(Composition& page)
{
    const std::size_t index = indexOfComposition(page);
    // The title is empty when the page is not among the tabs.
    return window_ && index != pf::NotFound ? window_->tabTitleAtIndex(index) : QString();
}
