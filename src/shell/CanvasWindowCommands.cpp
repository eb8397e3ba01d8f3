// The document window's status bar, zoom and grid commands, page-size sheet, share menu, export switches
// and validation by tag.
#include "shell/CanvasWindowController.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasViewController.h"
#include "model/Composition.h"
#include "model/Group.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "model/ViewBounds.h"
#include "platform/docs/Document.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/InputState.h"
#include "platform/kit/Menu.h"
#include "platform/kit/PopUpButton.h"
#include "platform/kit/Services.h"
#include "platform/kit/ScrollView.h"
#include "platform/text/AttributedString.h"
#include "platform/text/StringDrawing.h"
#include "platform/text/TextAttributes.h"
#include "platform/kit/Window.h"
#include "shell/CanvasWindowToolbar.h"
#include "shell/MetricsWindowController.h"
#include "shell/SharingService.h"

#include <QCoreApplication>
#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

QString tr(const char* text)
{
    // Translates under the "CanvasWindowController" context, so every string in this file shares
    // one translation table whatever class calls it.
    return QCoreApplication::translate("CanvasWindowController", text);
}

// The page-size button's text: the system font of the smallest control size.
const pf::TextAttributes& miniControlTextAttributes()
{
    // Built once on first use; later calls return the same object, so the reference stays valid
    // for the program's life.
    static const pf::TextAttributes attributes = [] {
        pf::TextAttributes a;
        a.font = pf::Font::systemFont(9);
        return a;
    }();
    return attributes;
}

// The extension of an export code, as the document names it, for a window without one.
QString fallbackExtension(std::int64_t type)
{
    // Codes outside 0 to 4 give an empty string, which the share menu turns into an empty item
    // title.
    switch (type) {
    case 0: return QStringLiteral("tiff");
    case 1: return QStringLiteral("png");
    case 2: return QStringLiteral("jpg");
    case 3: return QStringLiteral("pdf");
    case 4: return QStringLiteral("gif");
    default: return {};
    }
}

} // namespace

// ---- the canvas's queries ----

bool CanvasAbilitiesOf::canRemove() const { return canvas_.canRemove(); }
// Each query goes to the wrapped canvas at the moment it is asked, so the answers follow the
// current selection rather than a stored snapshot.
bool CanvasAbilitiesOf::canShowInfo() const { return canvas_.canShowInfo(); }
bool CanvasAbilitiesOf::canSelectAll() const { return canvas_.canSelectAll(); }
bool CanvasAbilitiesOf::canSelectNone() const { return canvas_.canSelectNone(); }
bool CanvasAbilitiesOf::canDuplicate() const { return canvas_.canDuplicate(); }
bool CanvasAbilitiesOf::canGroup() const { return canvas_.canGroup(); }
bool CanvasAbilitiesOf::canUngroup() const { return canvas_.canUngroup(); }
bool CanvasAbilitiesOf::canLock() const { return canvas_.canLock(); }
bool CanvasAbilitiesOf::canUnlock() const { return canvas_.canUnlock(); }
bool CanvasAbilitiesOf::canBringToFront() const { return canvas_.canBringToFront(); }
bool CanvasAbilitiesOf::canSendToBack() const { return canvas_.canSendToBack(); }
bool CanvasAbilitiesOf::canAlign() const { return canvas_.canAlign(); }
bool CanvasAbilitiesOf::canIntersect() const { return canvas_.canIntersect(); }
bool CanvasAbilitiesOf::canCopyStyle() const { return canvas_.canCopyStyle(); }
bool CanvasAbilitiesOf::canPasteStyle() const { return canvas_.canPasteStyle(); }
bool CanvasAbilitiesOf::canInvert() const { return canvas_.canInvert(); }

void CanvasWindowController::registerCommandActions()
{
    // Binds action names to member functions. Actions in this first table ignore the sending item.
    // Those in the second table receive it, so they can read its tag or represented object.
    const std::pair<const char*, void (CanvasWindowController::*)()> plain[] = {
        {"zoomCanvasToFit:", &CanvasWindowController::zoomCanvasToFit},
        {"zoomCanvasIn:", &CanvasWindowController::zoomCanvasIn},
        {"zoomCanvasOut:", &CanvasWindowController::zoomCanvasOut},
        {"toggleGridEnabled:", &CanvasWindowController::toggleGridEnabled},
        {"editMetrics:", &CanvasWindowController::editMetrics},
        {"shareOptions:", &CanvasWindowController::shareOptions},
    };
    for (const auto& [name, method] : plain)
        setAction(QString::fromLatin1(name), [this, method](const pf::MenuItem*) { (this->*method)(); });
    const std::pair<const char*, void (CanvasWindowController::*)(const pf::MenuItem*)> withSender[] = {
        {"changeZoomScale:", &CanvasWindowController::changeZoomScale},
        {"zoomCanvasToActualSize:", &CanvasWindowController::zoomCanvasToActualSize},
        {"changeGridTolerance:", &CanvasWindowController::changeGridTolerance},
        {"shareExport:", &CanvasWindowController::shareExport},
        {"shareExportSelection:", &CanvasWindowController::shareExportSelection},
        {"share:", &CanvasWindowController::share},
    };
    for (const auto& [name, method] : withSender)
        setAction(QString::fromLatin1(name), [this, method](const pf::MenuItem* sender) { (this->*method)(sender); });
}

// ---- status bar ----

void CanvasWindowController::updateStatusBar()
{
    // Runs before the page check, so the size text is cleared even when no page is selected.
    updateStatusBarButton();
    const auto page = selectedComposition();
    if (!page)
        return;
    // The cached fields mirror the page, so the pop-ups and the next zoom or grid step start from
    // the page's own values.
    zoomScaleIndex_ = page->zoomScaleIndex();
    gridEnabled_ = page->isGridEnabled();
    if (const Metrics* metrics = page->metrics()) {
        switch (metrics->unitType()) {
        case Metrics::Inches:
        case Metrics::Centimeters:
            // Inches and Centimeters are stored as the negated unit type, so a unit type u becomes
            // tag -u. Grid pop-up tags of zero or less therefore select a unit, and positive tags
            // give a tolerance in points; changeGridTolerance decodes the same scheme. Other unit
            // types keep the previous tag.
            gridToleranceTag_ = -std::int64_t(metrics->unitType());
            break;
        case Metrics::Points:
        case Metrics::Steps:
            // The tolerance is truncated to a whole tag, so 8.5 becomes 8.
            gridToleranceTag_ = std::int64_t(page->gridTolerance());
            break;
        default:
            break;
        }
    }
    if (zoomPopUpView_) {
        if (pf::PopUpButton* button = zoomPopUpView_->popUpButton())
            button->selectItemWithTag(zoomScaleIndex_);
        zoomPopUpView_->updateValue();
    }
    if (gridPopUpView_) {
        if (pf::PopUpButton* button = gridPopUpView_->popUpButton())
            button->selectItemWithTag(gridToleranceTag_);
        gridPopUpView_->updateValue();
    }
    // Only a differing state is written. Signals are blocked so that setting the box does not run
    // its toggle handler back into the page.
    if (gridCheckbox_ && gridCheckbox_->isChecked() != gridEnabled_) {
        const QSignalBlocker quiet(gridCheckbox_.data());
        gridCheckbox_->setChecked(gridEnabled_);
    }
}

void CanvasWindowController::updateStatusBarButton()
{
    const auto page = selectedComposition();
    const Metrics* metrics = page ? page->metrics() : nullptr;
    // Gives a leading space, the translated "Canvas" and the metrics' short string. It is empty
    // when there is no page or no metrics.
    statusBarText_ = metrics ? QStringLiteral(" %1: %2").arg(tr("Canvas"), metrics->shortDisplayString()) : QString();
    if (!canvasSizeButton_)
        return;
    canvasSizeButton_->setTitle(statusBarText_);
    // An empty title measures zero, leaving a button 20 points wide.
    const double textWidth = statusBarText_.isEmpty()
        ? 0
        : pf::sizeOfAttributedString(pf::AttributedString(statusBarText_, miniControlTextAttributes())).width;
    pf::Rect frame = canvasSizeButton_->frame();
    // The text is measured in the mini control font, plus a 20-point margin, then rounded; text
    // 83.4 wide gives a button 103 wide.
    frame.size.width = std::round(textWidth + 20);
    canvasSizeButton_->setFrame(frame);
    // The pop-ups follow the button, sharing its right edge line, so a long size never covers them.
    double x = frame.maxX() - 1;
    // The zoom pop-up comes first, then the grid pop-up. A missing one is skipped, and the next
    // takes its place. Each starts one point left of the previous right edge, so the borders
    // overlap.
    for (pf::View* view : {static_cast<pf::View*>(zoomPopUpView_.data()), static_cast<pf::View*>(gridPopUpView_.data())}) {
        if (!view)
            continue;
        pf::Rect f = view->frame();
        f.origin.x = x;
        view->setFrame(f);
        x = f.maxX() - 1;
    }
}

// ---- zoom and grid ----

std::optional<std::int64_t> CanvasWindowController::nextZoomStep(std::int64_t index, bool up)
{
    const auto& steps = viewBounds::zoomSteps;
    // Finds the index among the ordered zoom steps; the neighbour in the asked direction is the
    // result.
    auto at = std::find(steps.begin(), steps.end(), index);
    // An index that is no step shows 100 %: it moves from there.
    if (at == steps.end())
        at = std::find(steps.begin(), steps.end(), 0);
    // Stepping up from the last step or down from the first gives nullopt, which the zoom commands
    // answer with a beep.
    if (up)
        return std::next(at) == steps.end() ? std::nullopt : std::optional<std::int64_t>(*std::next(at));
    return at == steps.begin() ? std::nullopt : std::optional<std::int64_t>(*std::prev(at));
}

void CanvasWindowController::changeZoomScale(const pf::MenuItem* sender)
{
    const auto page = selectedComposition();
    if (!page)
        return;
    // With a sender its tag wins. Without one the cached index is used, so callers set
    // zoomScaleIndex_ first and pass null.
    if (sender)
        zoomScaleIndex_ = sender->tag();
    page->setZoomScaleIndex(zoomScaleIndex_);
}

void CanvasWindowController::zoomCanvasToActualSize(const pf::MenuItem* sender)
{
    // Index 0 is the 100 % step that nextZoomStep falls back to.
    zoomScaleIndex_ = 0;
    if (sender) {
        // A copy of the sender with tag 0 makes changeZoomScale read 0, whatever tag the menu item
        // carries.
        pf::MenuItem actual(*sender);
        actual.setTag(0);
        changeZoomScale(&actual);
    } else {
        changeZoomScale(nullptr);
    }
}

void CanvasWindowController::zoomCanvasToFit()
{
    if (Canvas* canvas = canvasView())
        canvas->zoomToFit();
}

void CanvasWindowController::zoomCanvasIn()
{
    // The start is reread from the page, so a zoom changed elsewhere, such as by zoomToFit, is the
    // starting point.
    if (const auto page = selectedComposition())
        zoomScaleIndex_ = page->zoomScaleIndex();
    const auto next = nextZoomStep(zoomScaleIndex_, true);
    if (!next) {
        pf::beep();
        return;
    }
    zoomScaleIndex_ = *next;
    changeZoomScale(nullptr);
}

void CanvasWindowController::zoomCanvasOut()
{
    if (const auto page = selectedComposition())
        zoomScaleIndex_ = page->zoomScaleIndex();
    const auto next = nextZoomStep(zoomScaleIndex_, false);
    if (!next) {
        pf::beep();
        return;
    }
    zoomScaleIndex_ = *next;
    changeZoomScale(nullptr);
}

void CanvasWindowController::toggleGridEnabled()
{
    // The page takes the cached flag as it stands; this method does not invert it.
    if (const auto page = selectedComposition())
        page->setGridEnabled(gridEnabled_);
}

void CanvasWindowController::changeGridTolerance(const pf::MenuItem* sender)
{
    const auto page = selectedComposition();
    if (!page)
        return;
    if (sender)
        gridToleranceTag_ = sender->tag();
    const std::shared_ptr<Metrics>& metrics = page->sharedMetrics();
    // Tag 10 sets a 10-point tolerance and switches the unit to Points. A tag of zero or less is
    // negated into a unit type, applied only when that type has a unit name; otherwise nothing
    // changes.
    if (gridToleranceTag_ >= 1) {
        page->setGridTolerance(double(gridToleranceTag_));
        if (metrics)
            metrics->setUnitType(Metrics::Points);
    } else if (metrics && !Metrics::unitNameForUnitType(unsigned(-gridToleranceTag_)).isNull()) {
        metrics->setUnitType(unsigned(-gridToleranceTag_));
    }
    // Both notifications are posted, and the page is redrawn, even when the tag changed nothing.
    auto& center = pf::NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(Composition::GridToleranceDidChangeNotification), page.get());
    center.post(QString::fromLatin1(Canvas::MetricsUnitTypeDidChangeNotification), page.get());
    page->setNeedsDisplay();
}

// ---- page size ----

void CanvasWindowController::editMetrics()
{
    const auto page = selectedComposition();
    // One sheet at a time.
    if (!page || metricsWindowController_ || attachedSheet()) {
        pf::beep();
        return;
    }
    auto sheet = std::make_unique<MetricsWindowController>();
    sheet->setSheetParentWindow(this);
    // The sheet edits a copy, so cancelling leaves the page's metrics untouched; default metrics
    // stand in when the page has none.
    sheet->setSelectedMetrics(page->metrics() ? page->metrics()->copy() : Metrics::defaultMetrics());
    MetricsWindowController* shown = sheet.get();
    // The member owns the sheet before it opens, so the completion can find it. The page is
    // remembered for applying the result.
    metricsWindowController_ = std::move(sheet);
    metricsPage_ = page;
    // The completion captures the raw sheet pointer. If the sheet fails to begin, the controller
    // is dropped and nothing is shown.
    if (!shown->beginSheet([this, shown](int code) { editMetricsSheetDidEnd(*shown, code); }))
        metricsWindowController_.reset();
}

void CanvasWindowController::editMetricsSheetDidEnd(MetricsWindowController& sheet, int returnCode)
{
    // Detached first, before the result is read or the sheet is released.
    sheet.setSheetParentWindow(nullptr);
    const std::shared_ptr<Metrics> chosen = sheet.selectedMetrics();
    // Only OK with chosen metrics changes anything; other endings just clean up below.
    if (returnCode == SheetOK && chosen) {
        pf::UndoManager* undo = windowUndoManager();
        // Changes are grouped only when an undo manager exists; otherwise the edits run ungrouped.
        const auto group = undo ? std::optional(undo->beginUndoGrouping()) : std::nullopt;
        const auto anchor = QVRectCorner(chosen->anchorCorner());
        std::vector<std::shared_ptr<Composition>> pages;
        if (sheet.changeAllPages()) {
            // Collects every tab whose represented object is a Composition; other tabs are
            // skipped.
            for (const auto& model : tabModels())
                if (auto page = std::dynamic_pointer_cast<Composition>(model->representedObject()))
                    pages.push_back(std::move(page));
        } else if (auto page = metricsPage_.lock();
                   page && indexOfTabModelWithRepresentedObject(page.get()) != pf::NotFound) {
            // The page the sheet was opened for, whichever page is selected now.
            pages.push_back(std::move(page));
        }
        for (const auto& page : pages) {
            // Read before setMetrics, because the frame takes its size from the metrics. The shift
            // needs both the old and new sizes to move contents relative to the anchor corner.
            const pf::Size oldSize = page->frame().size;
            // Each page its own metrics: changing one page later leaves the others alone.
            page->setMetrics(chosen->copy());
            page->shiftContentsWithOldSizeNewSizeAnchorCorner(oldSize, page->frame().size, anchor);
        }
        if (canvasViewController_) {
            // Rulers are rebuilt after the page sizes change, so they match the new extents.
            canvasViewController_->setUpRulerViews();
            canvasViewController_->updateRulers();
        }
        if (group) {
            // The shifts name their steps after the shapes they moved; the step is the size change.
            undo->setActionName(tr("Change Canvas Size"));
            undo->endUndoGrouping(*group);
        }
    }
    // The remembered page is cleared only when this sheet is the one the controller holds.
    if (&sheet == metricsWindowController_.get())
        metricsPage_.reset();
    // Hidden only when its window is already loaded, so it is not loaded just to be hidden.
    if (QDialog* dialog = sheet.isWindowLoaded() ? sheet.window() : nullptr)
        dialog->hide();
    // The sheet may be running the call that ended it: it goes on the next turn.
    if (metricsWindowController_.get() == &sheet) {
        // The lambda's capture becomes the last owner, so the controller is destroyed when the
        // queued call runs and is released, after the current call has returned.
        std::shared_ptr<MetricsWindowController> doomed(std::move(metricsWindowController_));
        pf::performOnMainThread([doomed] {});
    }
}

// ---- sharing and export ----

WindowDocumentExport* CanvasWindowController::exportDocument()
{
    // Null when the window's document does not offer export.
    return dynamic_cast<WindowDocumentExport*>(TKMainWindowController::document());
}

std::shared_ptr<pf::Menu> CanvasWindowController::makeShareMenu(bool hasSelection, const pf::Image& pageImage)
{
    auto menu = std::make_shared<pf::Menu>();
    auto formats = std::make_shared<pf::Menu>();
    const WindowDocumentExport* document = exportDocument();
    // The selection list leaves out code 3, which fallbackExtension names pdf. Both lists put code
    // 0 last.
    const std::vector<std::int64_t> types = hasSelection ? std::vector<std::int64_t>{1, 2, 4, 0}
                                                         : std::vector<std::int64_t>{1, 2, 3, 4, 0};
    for (std::int64_t type : types) {
        // The document names the extension when there is one; otherwise the local table does.
        const QString extension =
            document ? document->pathExtensionForExportTypeCode(type) : fallbackExtension(type);
        pf::MenuItem& item = formats->addItem(extension.toUpper(),
                                              hasSelection ? QStringLiteral("shareExportSelection:")
                                                           : QStringLiteral("shareExport:"),
                                              this);
        // The tag carries the export code that shareExport and shareExportSelection read back.
        item.setTag(type);
    }
    pf::MenuItem& exportItem = menu->addItem(hasSelection ? tr("Export Selection…") : tr("Export…"), QString());
    exportItem.setSubmenu(formats);

    // No service is registered on the desktop; a separator only when some service follows.
    const auto services = SharingService::sharingServicesForItems({pageImage});
    if (!services.empty())
        menu->addSeparator();
    // Service items are tagged from 0 in service order. Each also carries the service itself as
    // its represented object, which share() reads back.
    std::int64_t tag = 0;
    for (const auto& service : services) {
        // The service's menu title is preferred, and its plain title is used when that is empty.
        const QString title = service->menuItemTitle().isEmpty() ? service->title() : service->menuItemTitle();
        pf::MenuItem& item = menu->addItem(title, QStringLiteral("share:"), this);
        item.setTag(tag++);
        item.setRepresentedObject(pf::Variant(std::static_pointer_cast<pf::Object>(service)));
    }
    return menu;
}

void CanvasWindowController::shareOptions()
{
    const auto page = selectedComposition();
    if (!page)
        return;
    // Rendered from the whole page when the menu is requested. It only picks the services offered;
    // share() renders again when an item is chosen.
    const pf::Image image = page->renderedImage();
    // Under the Share button, as a toolbar item's menu opens; where the toolbar does not show it, at the
    // pointer (read from the system: a press on the toolbar is not one the editor's views follow).
    pf::Event event;
    // The current event is copied when there is one, so the menu opens with its details; only the
    // location is overwritten below.
    if (const auto& current = pf::InputState::shared().currentEvent())
        event = *current;
    const CanvasWindowToolbar* toolbar = canvasToolbar();
    const std::optional<QPoint> under =
        toolbar ? toolbar->menuLocationForItem(QStringLiteral("Share")) : std::nullopt;
    const QPoint at = under ? *under : QCursor::pos();
    event.screenLocation = pf::Point(at.x(), at.y());
    // Deferred; the canvas and view are fetched again when it runs, and nothing opens without a
    // view.
    calls_.performAfterDelay(
        [this, image, event] {
            Canvas* canvas = canvasView();
            // The container view is preferred, and the window's widget is used otherwise.
            QWidget* view = windowContainerView_ ? static_cast<QWidget*>(windowContainerView_.data()) : windowWidget();
            if (!view)
                return;
            // Whether a selection exists is read when the menu opens, choosing between the
            // selection and whole-page export items.
            pf::MenuPresenter::popUpContextMenu(makeShareMenu(canvas && canvas->hasSelection(), image), event, view);
        },
        {});
}

void CanvasWindowController::shareExport(const pf::MenuItem* sender)
{
    if (!sender)
        return;
    // A negative tag is clamped to 0 before it is stored as the export type; the export is then
    // started on the document, if there is one.
    UserDefaults::instance().setExportType(std::uint64_t(std::max<std::int64_t>(0, sender->tag())));
    if (WindowDocumentExport* document = exportDocument())
        document->exportDocument();
}

void CanvasWindowController::shareExportSelection(const pf::MenuItem* sender)
{
    if (!sender)
        return;
    UserDefaults::instance().setExportType(std::uint64_t(std::max<std::int64_t>(0, sender->tag())));
    if (WindowDocumentExport* document = exportDocument())
        document->exportSelection();
}

void CanvasWindowController::share(const pf::MenuItem* sender)
{
    // The service comes back from the item's represented object. A missing sender or an object of
    // another type gives null, and then nothing happens.
    const auto service = sender ? std::dynamic_pointer_cast<SharingService>(sender->representedObject().toObject())
                                : nullptr;
    const auto page = selectedComposition();
    if (!service || !page)
        return;
    Canvas* canvas = canvasView();
    // With a selection, the selected shapes' group image is shared; otherwise the whole page is.
    const pf::Image image = canvas && canvas->hasSelection() ? canvas->groupForSelection()->renderedImage()
                                                             : page->renderedImage();
    service->performWithItems({image});
}

bool CanvasWindowController::PDFExportEnabled()
{
    const WindowDocumentExport* document = exportDocument();
    // True without an export document, or when the document exports more than the selection, or
    // when it has PDF export enabled.
    return !document || !document->exportsSelectionOnly() || document->isPDFExportEnabled();
}

// ---- validation ----

const CanvasAbilities* CanvasWindowController::canvasAbilities() const
{
    // Rebuilt on every call, so a pointer returned earlier is replaced, and holds only until the
    // next call. Without a canvas it is null.
    const Canvas* canvas = canvasView();
    if (!canvas) {
        canvasAbilities_.reset();
        return nullptr;
    }
    canvasAbilities_ = std::make_unique<CanvasAbilitiesOf>(*canvas);
    return canvasAbilities_.get();
}

bool CanvasWindowController::validateUIItem(std::int64_t tag, bool& handled, ValidatedLockItem* lockItem) const
{
    // Stays true for every known tag; only the fall-through at the end clears it.
    handled = true;
    // Nothing is usable while the window changes to or from full screen.
    if (isFullScreenTransitioning())
        return false;
    using Query = bool (CanvasAbilities::*)() const;
    // Several tags share canAlign or canIntersect. The table is searched in order, and the first
    // match answers.
    static const std::pair<std::int64_t, Query> table[] = {
        {147, &CanvasAbilities::canRemove},      {247, &CanvasAbilities::canShowInfo},
        {347, &CanvasAbilities::canSelectAll},   {447, &CanvasAbilities::canSelectNone},
        {547, &CanvasAbilities::canDuplicate},   {647, &CanvasAbilities::canGroup},
        {747, &CanvasAbilities::canUngroup},     {767, &CanvasAbilities::canUnlock},
        {847, &CanvasAbilities::canBringToFront}, {947, &CanvasAbilities::canSendToBack},
        {1047, &CanvasAbilities::canAlign},      {1147, &CanvasAbilities::canAlign},
        {1247, &CanvasAbilities::canAlign},      {1347, &CanvasAbilities::canAlign},
        {1447, &CanvasAbilities::canAlign},      {1547, &CanvasAbilities::canAlign},
        {1647, &CanvasAbilities::canIntersect},  {1747, &CanvasAbilities::canIntersect},
        {1847, &CanvasAbilities::canIntersect},  {1947, &CanvasAbilities::canIntersect},
        {2047, &CanvasAbilities::canCopyStyle},  {2147, &CanvasAbilities::canPasteStyle},
        {2247, &CanvasAbilities::canInvert},
    };
    const CanvasAbilities* canvas = canvasAbilities();
    if (tag == validationTag::Lock) {
        // Lock wins; unlock is shown only when locking is impossible. The toolbar item is resized
        // and told which to show before the enabled state is returned.
        const bool lock = canvas && canvas->canLock();
        const bool unlock = !lock && canvas && canvas->canUnlock();
        if (lockItem) {
            lockItem->setSizeMode(toolbarSizeMode());
            lockItem->setShowsUnlock(unlock);
            lockItem->myUpdate();
        }
        return lock || unlock;
    }
    for (const auto& [entry, query] : table)
        if (entry == tag)
            return canvas && (canvas->*query)();
    // An unknown tag reports unhandled and enabled, so callers fall back to their own default.
    handled = false;
    return true;
}

void CanvasWindowController::setUpToolbar()
{
    pf::Window* window = pf::Window::of(windowWidget());
    if (!window)
        return;
    std::unique_ptr<CanvasWindowToolbar> toolbar = CanvasWindowToolbar::makeDefault();
    // The toolbar belongs to the window's widget, which may outlive its controller.
    toolbar->setValidator([this, alive = weakReference()](ValidatedToolbarItem& item) {
        // Once the controller is gone, the validator disables every item instead of calling into
        // it.
        return !alive.expired() && validateToolbarItem(item);
    });
    // Released to the window, so the unique_ptr no longer owns the toolbar.
    window->setToolbar(toolbar.release());
}

CanvasWindowToolbar* CanvasWindowController::canvasToolbar() const
{
    const pf::Window* window = pf::Window::of(windowWidget());
    // Null without a window, or when its toolbar is of another type.
    return window ? dynamic_cast<CanvasWindowToolbar*>(window->toolbar()) : nullptr;
}

int CanvasWindowController::toolbarSizeMode() const
{
    const CanvasWindowToolbar* toolbar = canvasToolbar();
    // Size mode 0 is used when there is no canvas toolbar.
    return toolbar ? toolbar->sizeMode() : 0;
}

bool CanvasWindowController::validateToolbarItem(ValidatedToolbarItem& item) const
{
    bool handled = false;
    // A lock item is passed only for the Lock tag, and only when the item really is a
    // ValidatedLockItem.
    auto* lock = item.tag() == validationTag::Lock ? dynamic_cast<ValidatedLockItem*>(&item) : nullptr;
    // The handled flag is ignored here, so a toolbar item with an unknown tag stays enabled.
    return validateUIItem(item.tag(), handled, lock);
}

std::optional<QString> CanvasWindowController::paletteItemTitle(std::int64_t tag) const
{
    // Titles flip with the palette's visibility; the tabs palette's title also carries
    // nameForTabModels.
    switch (tag) {
    case validationTag::LibraryPalette:
        return isLibraryPaletteVisible() ? tr("Hide Library Palette") : tr("Show Library Palette");
    case validationTag::TabsPalette:
        return (isTabsPaletteVisible() ? tr("Hide %1 Palette") : tr("Show %1 Palette")).arg(nameForTabModels());
    case validationTag::OutlinePalette:
        return isOutlinePaletteVisible() ? tr("Hide Outline Palette") : tr("Show Outline Palette");
    case validationTag::InspectorPalette:
        return isInspectorPaletteVisible() ? tr("Hide Inspector Palette") : tr("Show Inspector Palette");
    default:
        return std::nullopt;
    }
}

bool CanvasWindowController::validateMenuItem(const pf::MenuItem& item) const
{
    // The base class can disable any item first.
    if (!TKMainWindowController::validateMenuItem(item))
        return false;
    // The palette items are always there to show or hide a palette.
    if (paletteItemTitle(item.tag()))
        return true;
    // An item without an action (a submenu's holder) shares its tag with nothing.
    if (item.action().isEmpty())
        return true;
    // Only the zooms at which the page fits the view are offered.
    if (item.action() == u"changeZoomScale:" || item.action() == u"zoomCanvasIn:") {
        // A zoom item is enabled only when fittingZoomStep returns its index unchanged: for
        // changeZoomScale the item's own tag, for zoomCanvasIn the next step up from the page's
        // index (0 without a page). Without a page, or when no step is left, it is disabled.
        const auto page = selectedComposition();
        const std::optional<std::int64_t> index = item.action() == u"changeZoomScale:"
            ? std::optional<std::int64_t>(item.tag())
            : nextZoomStep(page ? page->zoomScaleIndex() : 0, true);
        return page && index && viewBounds::fittingZoomStep(page->frame().size, *index) == *index;
    }
    bool handled = false;
    // An unhandled tag leaves the item enabled; a handled one takes the validation's answer.
    const bool answer = validateUIItem(item.tag(), handled);
    return !handled || answer;
}
