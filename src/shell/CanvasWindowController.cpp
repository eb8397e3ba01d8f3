/*
 * Builds and runs a document window that shows its pages as tabs around one shared canvas, with
 * library, outline and inspector palettes in two nested split views and a status bar of page-size,
 * zoom and grid controls. registerInterfaceFiles installs the view builder that makes the
 * container, status bar and hidden hint panel and hands them to the controller. windowDidLoad then
 * builds the split views, palettes and canvas view controller in a fixed order and brings palette
 * visibility in line with UserDefaults. Adding, removing, swapping and duplicating tabs registers
 * undo steps and keeps each page's delegate, title binding and image counts in step with its tab.
 * Deferred calls in calls_ and the notification observers capture the controller, so they are
 * cancelled or cleared at close and at destruction, and each file's window frame and selected tab
 * are saved to the user defaults store and restored from it.
 */
#include "shell/CanvasWindowController.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasViewController.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "model/ViewBounds.h"
#include "platform/docs/Document.h"
#include "platform/foundation/NotFound.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Menu.h"
#include "platform/kit/PopUpButton.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Services.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"
#include "shell/CanvasDocumentWindow.h"
#include "shell/CanvasWindowContainerView.h"
#include "shell/IDEUberView.h"
#include "shell/MetricsWindowController.h"
#include "shell/QVBar.h"
#include "shell/QVHintView.h"
#include "shell/QVViewController.h"
#include "shell/TKTabsListViewController.h"
#include "shell/TabModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// Looks texts up under the same translation context as the direct QCoreApplication::translate call
// in makeStatusBar, so every string of this file shares one context.
QString tr(const char* text)
{
    return QCoreApplication::translate("CanvasWindowController", text);
}

// The tab strip's background.
const pf::Color tabsBackground(222.0 / 255.0, 228.0 / 255.0, 234.0 / 255.0, 1);

// Content for a region that has no real view: the given text on a light gray background, which
// setUpTabsListView recolors to the tab strip's background.
QVHintView* makeHintView(const QString& text)
{
    auto* view = new QVHintView();
    view->setHintText(text);
    view->setColor(pf::Color(0.93, 0.93, 0.93, 1));
    return view;
}

} // namespace

// A palette until its own controller comes: a hint view under the palette's name. The library's also
// turns the canvas's tool keys into tool modes, as the library list does when a row is chosen.
class PalettePlaceholder : public InspectorPalette, public OutlinePalette, public LibraryPalette {
public:
    explicit PalettePlaceholder(const QString& name) : view_(makeHintView(name)) {}
    ~PalettePlaceholder() override
    {
        // A view no region holds any more is ours.
        if (view_ && !view_->parentWidget())
            delete view_.data();
    }
    pf::View* view() const { return view_; }
    pf::View* libraryView() override { return view_; }

    // Every palette call from the canvas view controller is ignored: a hint view has nothing to
    // show for a page, an object or a canvas.
    void setSelectedComposition(Composition*) override {}
    void setSelectedObject(Manipulator*) override {}
    void setNeedsUpdate() override {}
    void setCanvas(Canvas*) override {}

    // Follows the tool keys pressed on the canvas of this window.
    void observeToolKeys(QWidget* window, std::function<Canvas*()> canvas)
    {
        // The canvas is fetched through the callback when a key arrives, not now: setUpLibrary
        // calls this before windowDidLoad creates the canvas view controller, so a pointer taken
        // here would be null. Only notifications posted for this window are heard, and the
        // returned token is held in toolKeys_, so a second call replaces the first.
        toolKeys_ = pf::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(Canvas::ModeKeyboardShortcutWasTriggeredNotification), window,
            [window, canvas = std::move(canvas)](const pf::Notification& n) {
                const auto it = n.userInfo.find(QStringLiteral("ShapeClassName"));
                // A notification without ShapeClassName yields an empty name, which chooseTool
                // ignores.
                const QString name = it == n.userInfo.end() ? QString() : it->second.toString();
                chooseTool(window, name, canvas());
            });
    }

    // Pointer resets the canvas to its default mouse mode directly; Bezier, Brush and Path post
    // their own mode notifications for this window; any other non-empty name is taken as a shape
    // class, so "Oval" posts ShapeModeWasActivated with ShapeClassName "Oval". Pointer with no
    // canvas does nothing, and so does an empty name.
    static void chooseTool(QWidget* window, const QString& name, Canvas* canvas)
    {
        auto& center = pf::NotificationCenter::defaultCenter();
        if (name == QLatin1String("Pointer")) {
            if (canvas)
                canvas->revertToDefaultMouseMode();
        } else if (name == QLatin1String("Bezier")) {
            center.post(QString::fromLatin1(Canvas::BezierModeWasActivatedNotification), window);
        } else if (name == QLatin1String("Brush")) {
            center.post(QString::fromLatin1(Canvas::BrushModeWasActivatedNotification), window);
        } else if (name == QLatin1String("Path")) {
            center.post(QString::fromLatin1(Canvas::PathModeWasActivatedNotification), window);
        } else if (!name.isEmpty()) {
            center.post(QString::fromLatin1(Canvas::ShapeModeWasActivatedNotification), window,
                        {{QStringLiteral("ShapeClassName"), name}});
        }
    }

private:
    // A QPointer, so if a parent widget deletes the view first this reads null and the destructor
    // skips it.
    QPointer<QVHintView> view_;
    pf::NotificationToken toolKeys_;
};

namespace {

// One factory for the whole process, held in a function-local static; setUpLibrary reads it only
// in windowDidLoad, so only windows that load after setLibraryPaletteFactory see the new factory.
CanvasWindowController::LibraryPaletteFactory& libraryPaletteFactory()
{
    static CanvasWindowController::LibraryPaletteFactory factory;
    return factory;
}

} // namespace

void CanvasWindowController::setLibraryPaletteFactory(LibraryPaletteFactory factory)
{
    libraryPaletteFactory() = std::move(factory);
}

// ---- the interface files ----

namespace {

// The zoom steps of a page, as the zoom pop-up lists them (tag: the step).
std::shared_ptr<pf::Menu> makeZoomMenu()
{
    // Each entry is labelled with its step's scale as a rounded percentage and tagged with the
    // step itself; a step whose scale is 1.5 shows "150%".
    auto menu = std::make_shared<pf::Menu>();
    for (const std::int64_t index : viewBounds::zoomSteps)
        menu->addItem(QStringLiteral("%1%").arg(std::lround(Composition::zoomScaleForIndex(index) * 100)), QString())
            .setTag(index);
    return menu;
}

// Grid spacings in points (tag: the spacing), then the units (tag: minus the unit type).
std::shared_ptr<pf::Menu> makeGridMenu()
{
    auto menu = std::make_shared<pf::Menu>();
    // Spacing tags are positive, so 16 is tagged 16; after the separator unit 2 is tagged -2. Unit
    // 0 is tagged 0, since minus zero is zero.
    for (int spacing : {2, 4, 5, 8, 10, 16, 20, 32, 50, 64})
        menu->addItem(QString::number(spacing), QString()).setTag(spacing);
    menu->addSeparator();
    for (unsigned unit : {0u, 1u, 2u})
        menu->addItem(Metrics::unitNameForUnitType(unit), QString()).setTag(-std::int64_t(unit));
    return menu;
}

QVStatusBarPopUpView* makeStatusBarPopUp(QVStatusBarPopUpView* view, std::shared_ptr<pf::Menu> menu,
                                         const QString& action, pf::Responder* target)
{
    // The button has a fixed 60×18 frame; the caller's view takes it, and awakeFromNib runs once
    // the button is in place.
    auto* button = new pf::PopUpButton(pf::Rect(0, 0, 60, 18));
    button->setMenu(std::move(menu));
    button->setAction(action, target);
    view->setPopUpButton(button);
    view->awakeFromNib();
    return view;
}

// The status bar: the page-size button, the zoom pop-up, and the grid pop-up with its checkbox over the
// pop-up's (blank) label. Their values come from the window controller.
QVDraggableBar* makeStatusBar(CanvasWindowController* controller)
{
    // The 1000-point width is only a start: WidthSizable lets the bar follow its container's
    // width, and its height is the container's StatusBarHeight.
    auto* bar = new QVDraggableBar(pf::Rect(0, 0, 1000, CanvasWindowContainerView::StatusBarHeight));
    bar->awakeFromNib();
    bar->setAutoresizingMask(pf::View::WidthSizable);

    // The three controls sit left to right, each frame starting one point inside the previous
    // one's right edge: 0 to 140, 139 to 239, 238 to 334.
    auto* size = new QVStatusBarButton(pf::Rect(0, 0, 140, 20));
    size->awakeFromNib();
    size->setAction(QStringLiteral("editMetrics:"), controller);
    bar->addSubview(size, size->frame());

    auto* zoom = makeStatusBarPopUp(new QVStatusBarPopUpView(pf::Rect(139, 0, 100, 20)), makeZoomMenu(),
                                    QStringLiteral("changeZoomScale:"), controller);
    zoom->popUpButton()->selectItemWithTag(0);
    bar->addSubview(zoom, zoom->frame());

    auto* grid = makeStatusBarPopUp(new GridStatusBarPopupView(pf::Rect(238, 0, 96, 20)), makeGridMenu(),
                                    QStringLiteral("changeGridTolerance:"), controller);
    // The grid pop-up starts on the item whose tag is the stored grid tolerance, the same value
    // the constructor keeps in gridToleranceTag_.
    grid->popUpButton()->selectItemWithTag(std::int64_t(UserDefaults::instance().gridTolerance()));
    bar->addSubview(grid, grid->frame());
    auto* checkbox = new QCheckBox(QCoreApplication::translate("CanvasWindowController", "Grid"));
    // The status bar's text size (a point is a pixel here).
    QFont font = checkbox->font();
    font.setPixelSize(9);
    checkbox->setFont(font);
    checkbox->setFocusPolicy(Qt::NoFocus);
    // The checkbox is placed inside the grid pop-up's view at its left, over the label area that
    // windowDidLoad fills with spaces.
    grid->addSubview(checkbox, pf::Rect(6, 2, 38, 16));
    grid->setCheckbox(checkbox);

    // Without a CanvasWindowController owner the bar is still built, but no control is handed over
    // and no toggle handler is connected.
    if (controller) {
        controller->setCanvasSizeButton(size);
        controller->setZoomPopUpView(zoom);
        controller->setGridPopUpView(grid);
        controller->setGridCheckbox(checkbox);
        // The handler holds only a weak reference: once the controller is gone the lock fails and
        // a click does nothing; a responder of another type fails the dynamic_cast the same way.
        std::weak_ptr<pf::Responder*> weak = controller->weakReference();
        QObject::connect(checkbox, &QCheckBox::toggled, checkbox, [weak](bool on) {
            const auto handle = weak.lock();
            auto* owner = handle ? dynamic_cast<CanvasWindowController*>(*handle) : nullptr;
            if (!owner)
                return;
            // The controller's grid state is set first, then toggleGridEnabled: is tried on it
            // with a null argument.
            owner->setGridEnabled(on);
            owner->tryToPerform(QStringLiteral("toggleGridEnabled:"), nullptr);
        });
    }
    return bar;
}

} // namespace

namespace {

// The bezier tool's hint: its text and a close button; a click anywhere on it closes it too.
class BezierHintPanel : public QFrame {
public:
    // A fixed 280×80 panel: the word-wrapped label takes all the stretch, and the × button,
    // aligned to the top, hides the panel.
    explicit BezierHintPanel(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("BezierHintPanel"));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        auto* label = new QLabel(::tr("Click to place points, drag to pull out curves. Click the first point to close "
                                    "the path; press Escape or double-click to end the curve."),
                                 this);
        label->setWordWrap(true);
        layout->addWidget(label, 1);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("close"));
        close->setText(QStringLiteral("\u00d7"));
        close->setToolTip(::tr("Close"));
        close->setAutoRaise(true);
        QObject::connect(close, &QToolButton::clicked, this, &QWidget::hide);
        layout->addWidget(close, 0, Qt::AlignTop);
        setFixedSize(280, 80);
    }

protected:
    // Any press inside the panel hides it, not only one on the button; accepting the event keeps
    // it from passing on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override
    {
        hide();
        e->accept();
    }
};

} // namespace

// The builder registered under NibName, the name the constructor gives the base, makes the
// window's container. The tab strip's classes and the metrics sheet's interface file are
// registered in the same call.
void CanvasWindowController::registerInterfaceFiles()
{
    registerTabStripClasses();
    MetricsWindowController::registerInterfaceFile();
    // The owner is cast once for the status bar and once for the wiring; if either cast gives
    // null, the views are still built but the controller receives none of them.
    pf::registerViewBuilder(QString::fromLatin1(NibName), [](pf::Responder* owner) -> pf::View* {
        auto* container = new CanvasWindowContainerView(pf::Rect(0, 0, 1000, 700));
        auto* bar = makeStatusBar(dynamic_cast<CanvasWindowController*>(owner));
        // The status bar's frame comes from the container's own rule for its bounds.
        container->addSubview(bar, container->statusBarRectForBounds(container->bounds()));
        container->setStatusBar(bar);

        // The one-time hint of the bezier tool: a panel inside the document window, so it moves and hides
        // with it. A click on it or its close button, or the tool's end, puts it away.
        auto* hint = new BezierHintPanel(container);
        hint->hide();

        // Export options come with export; the accessory is there for it.
        auto* accessory = new pf::View(pf::Rect(0, 0, 400, 60), container);
        accessory->hide();

        // Hands the container, bar, hint panel and accessory to the controller. Without this,
        // setUpOuterUberView and setUpInnerUberView fall back to a 1000×680 frame, and the outer
        // view is added to no container.
        if (auto* controller = dynamic_cast<CanvasWindowController*>(owner)) {
            controller->setWindowContainerView(container);
            controller->setStatusBar(bar);
            controller->setHintPanel(hint);
            controller->setExportAccessoryView(accessory);
        }
        return container;
    });
}

// ---- life ----

CanvasWindowController::CanvasWindowController() : TKMainWindowController(QString::fromLatin1(NibName))
{
    // The stored grid tolerance doubles as the grid pop-up's tag. Actions are registered here, so
    // they are in place from construction, before windowDidLoad.
    gridToleranceTag_ = std::int64_t(UserDefaults::instance().gridTolerance());
    registerActions();
    registerCommandActions();
}

CanvasWindowController::~CanvasWindowController()
{
    // A sheet still up ends as cancelled while the controller is whole.
    if (QDialog* sheet = attachedSheet())
        endSheet(sheet, 0);
    // Observer tokens, title bindings and deferred calls all capture this, so they are dropped
    // before the remaining members go. Pages whose delegate is still this window's canvas view
    // controller then lose it, and the canvas and its controller drop their pointers back to this
    // controller before canvasViewController_ is destroyed.
    observers_.clear();
    titleBindings_.clear();
    calls_.cancelPreviousPerformRequests();
    // Only pages still delegated to this window's controller are cleared; a page whose delegate
    // has since changed keeps it.
    for (const auto& model : tabModels())
        if (auto page = std::dynamic_pointer_cast<Composition>(model->representedObject()))
            if (page->compositionDelegate() == canvasViewController_.get())
                page->setCompositionDelegate(nullptr);
    if (canvasViewController_) {
        if (Canvas* canvas = canvasViewController_->canvas())
            canvas->setCanvasWindow(nullptr);
        canvasViewController_->setCanvasWindowController(nullptr);
        canvasViewController_->setInspectorViewController(nullptr);
        canvasViewController_->setOutlineViewController(nullptr);
    }
}

void CanvasWindowController::registerActions()
{
    // Maps action names to methods that take no arguments; each method is wrapped in a lambda that
    // ignores the sending menu item.
    const std::pair<const char*, void (CanvasWindowController::*)()> actions[] = {
        {"toggleTabsPalette:", &CanvasWindowController::toggleTabsPalette},
        {"toggleLibraryPalette:", &CanvasWindowController::toggleLibraryPalette},
        {"toggleOutlinePalette:", &CanvasWindowController::toggleOutlinePalette},
        {"toggleInspectorPalette:", &CanvasWindowController::toggleInspectorPalette},
        {"searchLibrary:", &CanvasWindowController::searchLibrary},
        {"browseForImage:", &CanvasWindowController::browseForImage},
    };
    for (const auto& [name, method] : actions)
        setAction(QString::fromLatin1(name), [this, method](const pf::MenuItem*) { (this->*method)(); });
}

pf::View* CanvasWindowController::libraryView() const
{
    return libraryViewController_ ? libraryViewController_->libraryView() : nullptr;
}

// A controller made by the outline maker wins over the placeholder; with neither, the result is
// null, as it is before setUpOutline runs.
pf::View* CanvasWindowController::outlineView() const
{
    if (outlineController_)
        return outlineController_->view();
    return outlineViewController_ ? outlineViewController_->view() : nullptr;
}

// Same precedence for the inspector: the maker's controller first, then the placeholder, then
// null.
pf::View* CanvasWindowController::inspectorView() const
{
    if (inspectorController_)
        return inspectorController_->view();
    return inspectorViewController_ ? inspectorViewController_->view() : nullptr;
}

// Null when no tab is selected or the selected tab's object is not a Composition; the shared
// pointer keeps the page alive for the caller.
std::shared_ptr<Composition> CanvasWindowController::selectedComposition() const
{
    const auto& model = selectedTabModel();
    return model ? std::dynamic_pointer_cast<Composition>(model->representedObject()) : nullptr;
}

Canvas* CanvasWindowController::canvasView() const
{
    return canvasViewController_ ? canvasViewController_->canvas() : nullptr;
}

// A raw, non-owning pointer into the tab's represented object; null when there is no model at the
// index or its object is not a Composition.
Composition* CanvasWindowController::compositionOfTab(std::size_t index) const
{
    const auto model = tabModelAtIndex(index);
    return model ? dynamic_cast<Composition*>(model->representedObject().get()) : nullptr;
}

// ---- the window ----

QWidget* CanvasWindowController::makeWindowWidget()
{
    return new CanvasDocumentWindow(*this);
}

// Each observation's token goes into observers_, which the destructor clears; the handler is a
// member function called without the notification.
void CanvasWindowController::observe(const char* name, const void* object, void (CanvasWindowController::*handler)())
{
    observers_.push_back(pf::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(name), object, [this, handler](const pf::Notification&) { (this->*handler)(); }));
}

// Order matters here. The outer split view must exist before the inner one becomes its mid view,
// and the split bounds need both. The library is set up before the canvas view controller exists,
// since its tool keys look the canvas up later, while the inspector and outline need
// canvasViewController_. The placement handlers run only once the views exist, and initialized_ is
// set late, so tab changes made while loading register no undo.
void CanvasWindowController::windowDidLoad()
{
    TKMainWindowController::windowDidLoad();
    UserDefaults& defaults = UserDefaults::instance();
    // Only the first launch centers the window; the flag is cleared first, so later windows keep
    // their frames.
    if (defaults.isVirginLaunch()) {
        defaults.setVirginLaunch(false);
        center();
    }

    observe(TabsPlacementDidChangeNotification, nullptr, &CanvasWindowController::tabsPlacementDidChange);
    observe(InspectorPalettePlacementDidChangeNotification, nullptr,
            &CanvasWindowController::inspectorPlacementDidChange);
    observe(StatusBarVisibilityDidChangeNotification, nullptr, &CanvasWindowController::statusBarVisibilityDidChange);
    auto& center = pf::NotificationCenter::defaultCenter();
    // Only a metrics change also reloads the tabs and re-sets the canvas frame; the other four
    // just refresh grid state and the status bar. The observations are for any object, so each
    // handler filters for the selected page itself.
    const std::pair<const char*, bool> pageNotices[] = {
        {"CompositionMetricsDidChangeNotification", true},
        {"CompositionZoomScaleDidChangeNotification", false},
        {"CompositionGridEnabledDidChangeNotification", false},
        {"CompositionGridToleranceDidChangeNotification", false},
        {"CompositionMetricsUnitTypeDidChangeNotification", false},
    };
    for (const auto& [name, metrics] : pageNotices)
        observers_.push_back(center.addObserver(QString::fromLatin1(name), nullptr, [this, metrics](const pf::Notification& n) {
            compositionNoticeForSelectedPage(n, metrics);
        }));
    // Bezier activation and the return to the default mode are heard only for this window's
    // widget; they show and hide the one-time bezier hint.
    observe(Canvas::BezierModeWasActivatedNotification, windowWidget(),
            &CanvasWindowController::canvasBezierModeWasActivated);
    observe(Canvas::DefaultModeWasActivatedNotification, windowWidget(), &CanvasWindowController::canvasToolDidEnd);

    setUpOuterUberView();
    setUpInnerUberView();
    setUpUberViewSplitSizes();
    setUpTabsListView();
    setUpLibrary();

    canvasViewController_ = std::make_unique<CanvasViewController>();
    canvasViewController_->setCanvasWindowController(this);
    setUpInspector();
    setUpOutline();
    setUpToolbar();
    // The canvas view goes into the middle of the inner split view, with the palettes around it.
    innerUberView_->setMidView(canvasViewController_->view());
    canvasViewController_->canvas()->setAcceptsMouseMovedEvents(true);

    // The placement handler opens the strip's region; if the stored visibility says hidden, the
    // toggle closes it again and writes the same value back.
    tabsPlacementDidChange();
    if (defaults.isTabsPaletteVisible() != isTabsPaletteVisible())
        toggleTabsPalette();

    // The document is told that the window has loaded only if it is a TabHostOwner, after the tab
    // list and palettes exist.
    if (auto* owner = dynamic_cast<TabHostOwner*>(pf::WindowController::document()))
        owner->canvasWindowControllerDidLoadWindow();

    inspectorPlacementDidChange();
    if (const auto page = selectedComposition())
        gridEnabled_ = page->isGridEnabled();
    // The signal blocker keeps setChecked from firing the toggled handler, which would set the
    // grid and send toggleGridEnabled: during loading.
    if (gridCheckbox_) {
        const QSignalBlocker quiet(gridCheckbox_.data());
        gridCheckbox_->setChecked(gridEnabled_);
    }
    // The checkbox stands where the grid pop-up's label would be.
    if (gridPopUpView_)
        gridPopUpView_->setLabelText(tr("            "));
    if (zoomPopUpView_)
        zoomPopUpView_->setLabelText(tr("Zoom:"));

    // The scroll position is restored in a later turn, after this method has returned; the lambda
    // captures this, and windowWillClose and the destructor cancel pending calls.
    calls_.performAfterDelay(
        [this] {
            if (Canvas* canvas = canvasView())
                canvas->restoreScrollPosition();
        },
        {});
    // From here on windowUndoManager returns the base's manager; restoreSavedState may then select
    // a stored tab.
    initialized_ = true;
    restoreSavedState();
    updateStatusBar();
}

void CanvasWindowController::windowWillClose()
{
    // Work left for later turns dies with the window.
    calls_.cancelPreviousPerformRequests();
    // State is saved before the base close, while the window still counts as loaded, since
    // saveRestorableState requires isWindowLoaded.
    saveRestorableState();
    TKMainWindowController::windowWillClose();
}

void CanvasWindowController::windowDidBecomeMain()
{
    // Each time the window becomes main, the canvas becomes its first responder.
    if (Canvas* canvas = canvasView())
        if (pf::Window* w = window())
            w->makeFirstResponder(canvas);
}

void CanvasWindowController::windowWillStartLiveResize()
{
    if (Canvas* canvas = canvasView())
        canvas->stopEditingText();
}

// The redraw waits for a later turn, after the full-screen change has been handled; the deferred
// lambda captures this, like the other calls_ work.
void CanvasWindowController::redisplayCanvasNextTurn()
{
    calls_.performAfterDelay(
        [this] {
            if (Canvas* canvas = canvasView())
                canvas->setNeedsDisplay();
        },
        {});
}

void CanvasWindowController::windowDidEnterFullScreen()
{
    TKMainWindowController::windowDidEnterFullScreen();
    redisplayCanvasNextTurn();
}

void CanvasWindowController::windowDidExitFullScreen()
{
    TKMainWindowController::windowDidExitFullScreen();
    redisplayCanvasNextTurn();
}

// Visibility is recorded only on entry, not while already browsing, so a repeated call cannot
// overwrite the recorded state with all closed. The setXOpen calls change only the regions and
// leave UserDefaults alone, unlike the toggles.
void CanvasWindowController::windowWillEnterVersionBrowser()
{
    if (!isInVersionBrowser()) {
        preVersionLibraryPaletteVisible_ = isLibraryPaletteVisible();
        preVersionOutlinePaletteVisible_ = isOutlinePaletteVisible();
        preVersionInspectorPaletteVisible_ = isInspectorPaletteVisible();
        if (preVersionLibraryPaletteVisible_)
            setLibraryOpen(false);
        if (preVersionOutlinePaletteVisible_)
            setOutlineOpen(false);
        if (preVersionInspectorPaletteVisible_)
            setInspectorOpen(false);
    }
    TKMainWindowController::windowWillEnterVersionBrowser();
}

void CanvasWindowController::windowDidExitVersionBrowser()
{
    // Reopens only the palettes that were open before and are still closed, again without touching
    // UserDefaults.
    if (isInVersionBrowser()) {
        if (preVersionLibraryPaletteVisible_ && !isLibraryPaletteVisible())
            setLibraryOpen(true);
        if (preVersionOutlinePaletteVisible_ && !isOutlinePaletteVisible())
            setOutlineOpen(true);
        if (preVersionInspectorPaletteVisible_ && !isInspectorPaletteVisible())
            setInspectorOpen(true);
    }
    TKMainWindowController::windowDidExitVersionBrowser();
}

pf::UndoManager* CanvasWindowController::windowUndoManager()
{
    // Null until windowDidLoad sets initialized_; every undo path here checks for a manager first,
    // so tabs added while loading register no steps.
    return initialized_ ? TKMainWindowController::windowUndoManager() : nullptr;
}

// The window is inset by CenterInset on every side, capped at CenterMaxWidth by CenterMaxHeight,
// and centered on the area's midpoint: a 1440×900 area at (0, 0) gives a window centered on (720,
// 450). The negated comparisons also reject NaN.
std::optional<pf::Rect> CanvasWindowController::centeredFrame(const pf::Rect& visible)
{
    const double width = visible.size.width - 2 * CenterInset;
    const double height = visible.size.height - 2 * CenterInset;
    // No screen, or one too small to keep the margins: the window stays as it is.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    const pf::Size size(std::min(width, CenterMaxWidth), std::min(height, CenterMaxHeight));
    const pf::Point mid(visible.origin.x + visible.size.width / 2, visible.origin.y + visible.size.height / 2);
    return pf::Rect(mid.x - size.width / 2, mid.y - size.height / 2, size.width, size.height);
}

void CanvasWindowController::center()
{
    // With no window widget or no screen, nothing moves.
    QWidget* widget = windowWidget();
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (const auto frame = centeredFrame(pf::Rect(area.x(), area.y(), area.width(), area.height())))
        setWindowFrame(*frame);
}

// ---- layout ----

double CanvasWindowController::paletteColumnWidth()
{
    // A 15-point scroller, for instance, gives a 237-point column.
    return 222 + pf::ScrollView::verticalScrollerWidth();
}

void CanvasWindowController::setUpOuterUberView()
{
    // Without a container from the view builder, a 1000×680 frame is used and the view is added
    // nowhere.
    const pf::Rect bounds = windowContainerView_ ? windowContainerView_->bounds() : pf::Rect(0, 0, 1000, 680);
    const pf::Rect frame = windowContainerView_ ? windowContainerView_->uberViewRectForBounds(bounds) : bounds;
    outerUberView_ = new IDEUberView(frame, 2);
    outerUberView_->setAutosaveName(QStringLiteral("outer"));
    outerUberView_->setAutoresizingMask(pf::View::WidthSizable | pf::View::HeightSizable);
    if (windowContainerView_) {
        windowContainerView_->setUberView(outerUberView_);
        windowContainerView_->addSubview(outerUberView_, frame);
    }
}

void CanvasWindowController::setUpInnerUberView()
{
    const pf::Rect bounds = windowContainerView_ ? windowContainerView_->bounds() : pf::Rect(0, 0, 1000, 680);
    // Its frame is only a start: it becomes the outer view's mid view and resizes with it.
    innerUberView_ = new IDEUberView(bounds, 2);
    innerUberView_->setAutosaveName(QStringLiteral("inner"));
    innerUberView_->setAutoresizingMask(pf::View::WidthSizable | pf::View::HeightSizable);
    outerUberView_->setMidView(innerUberView_);
}

void CanvasWindowController::setUpUberViewSplitSizes()
{
    // The palette columns hold 222 points of panels beside the palettes' vertical scroller.
    const double palettes = paletteColumnWidth();
    // Both split views give their right column the same palette width, so the inspector fits
    // whichever region inspectorPlacementDidChange puts it in.
    innerUberView_->leftWidthBounds = {170, 52, 170, 63};
    innerUberView_->rightWidthBounds = {palettes, 10, palettes, 0};
    innerUberView_->rightTopHeightBounds = {200, 50, 500, 0};
    innerUberView_->topHeightBounds = {67, 51, 97, 51};
    outerUberView_->leftWidthBounds = {78, 78, 130, 104};
    outerUberView_->rightWidthBounds = {palettes, 10, palettes, 0};
    outerUberView_->rightTopHeightBounds = {200, 50, 500, 0};
}

void CanvasWindowController::setUpTabsListView()
{
    // The strip is styled only when the tabs list controller is a TKTabsListViewController; either
    // way tabsView_ is what tabsPlacementDidChange places.
    auto* strip = dynamic_cast<TKTabsListViewController*>(tabsListViewController());
    if (!strip) {
        // Without the real strip (tests that install none) the region shows what it is for.
        auto* view = makeHintView(nameForTabModels());
        view->setColor(tabsBackground);
        tabsView_ = view;
        return;
    }
    strip->useStyleNamed(QStringLiteral("Page"));
    if (TKTabsListView* list = strip->listView()) {
        list->setBackgroundColor(tabsBackground);
        list->setNonMainBackgroundColor(tabsBackground);
    }
    if (pf::ScrollView* scroll = strip->scrollView())
        scroll->setBackgroundColor(tabsBackground);
    strip->setAllowsTabTitleEditing(true);
    tabsView_ = strip->view();
}

void CanvasWindowController::setUpLibrary()
{
    // If the factory returns null the placeholder is used too, and it then also turns the canvas's
    // tool keys into modes.
    if (const LibraryPaletteFactory& factory = libraryPaletteFactory())
        libraryViewController_ = factory(*this);
    if (!libraryViewController_) {
        auto placeholder = std::make_unique<PalettePlaceholder>(tr("Library"));
        placeholder->observeToolKeys(windowWidget(), [this] { return canvasView(); });
        libraryViewController_ = std::move(placeholder);
    }
    // The region is opened before its view is set, then closed if the stored setting says hidden;
    // the toggle writes that same value back.
    innerUberView_->openLeftTopView(nullptr);
    innerUberView_->setLeftTopView(libraryViewController_->libraryView());
    if (!UserDefaults::instance().isLibraryPaletteVisible())
        toggleLibraryPalette();
}

namespace {

// Process-wide like the library factory: setInspectorMaker affects only windows that load
// afterwards.
CanvasWindowController::InspectorMaker& inspectorMaker()
{
    static CanvasWindowController::InspectorMaker maker;
    return maker;
}

} // namespace

void CanvasWindowController::setInspectorMaker(InspectorMaker maker)
{
    inspectorMaker() = std::move(maker);
}

void CanvasWindowController::setUpInspector()
{
    // A maker whose controller is not an InspectorPalette is dropped and the placeholder is used
    // instead, so the canvas view controller gets an inspector palette on both paths.
    if (inspectorMaker()) {
        inspectorController_ = inspectorMaker()(*this);
        if (auto* palette = dynamic_cast<InspectorPalette*>(inspectorController_.get())) {
            canvasViewController_->setInspectorViewController(palette);
            return;
        }
        inspectorController_.reset();
    }
    inspectorViewController_ = std::make_unique<PalettePlaceholder>(tr("Inspector"));
    canvasViewController_->setInspectorViewController(inspectorViewController_.get());
}

namespace {

CanvasWindowController::OutlineMaker& outlineMaker()
{
    static CanvasWindowController::OutlineMaker maker;
    return maker;
}

} // namespace

void CanvasWindowController::setOutlineMaker(OutlineMaker maker)
{
    outlineMaker() = std::move(maker);
}

void CanvasWindowController::setUpOutline()
{
    // Same rule for the outline: a made controller that is not an OutlinePalette is reset, and the
    // placeholder takes its place.
    if (outlineMaker()) {
        outlineController_ = outlineMaker()(*this);
        if (auto* palette = dynamic_cast<OutlinePalette*>(outlineController_.get())) {
            canvasViewController_->setOutlineViewController(palette);
            return;
        }
        outlineController_.reset();
    }
    outlineViewController_ = std::make_unique<PalettePlaceholder>(tr("Outline"));
    canvasViewController_->setOutlineViewController(outlineViewController_.get());
}

// Runs at load and on each placement notification, and does nothing until both split views exist.
// The strip is detached from both possible regions and both are closed; then the region the
// setting names is opened and filled, so the strip ends up open after any placement change.
void CanvasWindowController::tabsPlacementDidChange()
{
    if (!innerUberView_ || !outerUberView_)
        return;
    innerUberView_->setTopView(nullptr);
    outerUberView_->setLeftTopView(nullptr);
    innerUberView_->closeTopView(nullptr);
    outerUberView_->closeLeftTopView(nullptr);
    if (UserDefaults::instance().tabsPlacedOnTop()) {
        innerUberView_->openTopView(nullptr);
        innerUberView_->setTopView(tabsView_);
    } else {
        outerUberView_->openLeftTopView(nullptr);
        outerUberView_->setLeftTopView(tabsView_);
    }
    // A strip above the canvas runs across; one at the left runs down.
    if (auto* strip = dynamic_cast<TKTabsListViewController*>(tabsListViewController()))
        if (TKTabsListView* list = strip->listView())
            list->setOrientation(UserDefaults::instance().tabsPlacedOnTop() ? QVListView::Landscape
                                                                           : QVListView::Portrait);
    // Every tab model is refreshed for the new orientation.
    if (TKTabsList* strip = tabsListViewController())
        strip->updateAllTabModels();
}

// Everything is detached and closed first, so the inspector never sits in two regions. After
// filling, each region is closed, and the toggles below open those UserDefaults marks visible,
// writing the same values back.
void CanvasWindowController::inspectorPlacementDidChange()
{
    if (!innerUberView_ || !outerUberView_)
        return;
    innerUberView_->setRightTopView(nullptr);
    outerUberView_->setRightTopView(nullptr);
    outerUberView_->setRightBottomView(nullptr);
    innerUberView_->closeRightTopView(nullptr);
    outerUberView_->closeRightTopView(nullptr);
    outerUberView_->closeRightBottomView(nullptr);
    // Each region is filled while open, then closed: the settings below decide what shows.
    if (UserDefaults::instance().inspectorPlacedBesideOutline()) {
        innerUberView_->openRightTopView(nullptr);
        innerUberView_->setRightTopView(inspectorView());
        innerUberView_->closeRightTopView(nullptr);
    } else {
        outerUberView_->openRightBottomView(nullptr);
        outerUberView_->setRightBottomView(inspectorView());
        outerUberView_->closeRightBottomView(nullptr);
    }
    outerUberView_->openRightTopView(nullptr);
    outerUberView_->setRightTopView(outlineView());
    outerUberView_->closeRightTopView(nullptr);

    UserDefaults& defaults = UserDefaults::instance();
    if (defaults.isLibraryPaletteVisible() != isLibraryPaletteVisible())
        toggleLibraryPalette();
    if (defaults.isOutlinePaletteVisible() != isOutlinePaletteVisible())
        toggleOutlinePalette();
    if (defaults.isInspectorPaletteVisible() != isInspectorPaletteVisible())
        toggleInspectorPalette();
}

bool CanvasWindowController::isTabsPaletteVisible() const
{
    if (!innerUberView_ || !outerUberView_)
        return false;
    // The answer depends on the current placement setting: after a placement change, only the
    // newly chosen region's state counts.
    return UserDefaults::instance().tabsPlacedOnTop() ? innerUberView_->isTopViewOpen()
                                                      : outerUberView_->isLeftTopViewOpen();
}

bool CanvasWindowController::isLibraryPaletteVisible() const
{
    return innerUberView_ && innerUberView_->isLeftTopViewOpen();
}

bool CanvasWindowController::isOutlinePaletteVisible() const
{
    return outerUberView_ && outerUberView_->isRightTopViewOpen();
}

bool CanvasWindowController::isInspectorPaletteVisible() const
{
    if (!innerUberView_ || !outerUberView_)
        return false;
    return UserDefaults::instance().inspectorPlacedBesideOutline() ? innerUberView_->isRightTopViewOpen()
                                                                   : outerUberView_->isRightBottomViewOpen();
}

// Opening also refreshes every tab model; the new state is stored, so the next load matches it.
void CanvasWindowController::toggleTabsPalette()
{
    if (!innerUberView_ || !outerUberView_)
        return;
    const bool onTop = UserDefaults::instance().tabsPlacedOnTop();
    IDEUberView* layout = onTop ? innerUberView_.data() : outerUberView_.data();
    const bool open = isTabsPaletteVisible();
    if (open) {
        onTop ? layout->closeTopView(nullptr) : layout->closeLeftTopView(nullptr);
    } else {
        onTop ? layout->openTopView(nullptr) : layout->openLeftTopView(nullptr);
        if (TKTabsList* strip = tabsListViewController())
            strip->updateAllTabModels();
    }
    UserDefaults::instance().setTabsPaletteVisible(!open);
}

// True only if the list had to be opened; a list already visible is left as it is.
bool CanvasWindowController::showTabsList()
{
    if (isTabsPaletteVisible())
        return false;
    toggleTabsPalette();
    return true;
}

// These open or close a region without writing UserDefaults; the version browser uses them so that
// its temporary closing is not remembered.
void CanvasWindowController::setLibraryOpen(bool open)
{
    if (innerUberView_)
        open ? innerUberView_->openLeftTopView(nullptr) : innerUberView_->closeLeftTopView(nullptr);
}

void CanvasWindowController::setOutlineOpen(bool open)
{
    if (outerUberView_)
        open ? outerUberView_->openRightTopView(nullptr) : outerUberView_->closeRightTopView(nullptr);
}

void CanvasWindowController::setInspectorOpen(bool open)
{
    if (!innerUberView_ || !outerUberView_)
        return;
    if (UserDefaults::instance().inspectorPlacedBesideOutline())
        open ? innerUberView_->openRightTopView(nullptr) : innerUberView_->closeRightTopView(nullptr);
    else
        open ? outerUberView_->openRightBottomView(nullptr) : outerUberView_->closeRightBottomView(nullptr);
}

// The toggles flip a region and store its new state; they do nothing while a split view they need
// is missing.
void CanvasWindowController::toggleLibraryPalette()
{
    if (!innerUberView_)
        return;
    const bool open = isLibraryPaletteVisible();
    setLibraryOpen(!open);
    UserDefaults::instance().setLibraryPaletteVisible(!open);
}

void CanvasWindowController::toggleOutlinePalette()
{
    if (!outerUberView_)
        return;
    const bool open = isOutlinePaletteVisible();
    setOutlineOpen(!open);
    UserDefaults::instance().setOutlinePaletteVisible(!open);
}

void CanvasWindowController::toggleInspectorPalette()
{
    if (!innerUberView_ || !outerUberView_)
        return;
    const bool open = isInspectorPaletteVisible();
    setInspectorOpen(!open);
    UserDefaults::instance().setInspectorPaletteVisible(!open);
}

void CanvasWindowController::searchLibrary()
{
    if (!isLibraryPaletteVisible())
        toggleLibraryPalette();
    // The library is opened and stored as visible before the field is checked, and searching is
    // decided before the width changes.
    QWidget* field = libraryViewController_ ? libraryViewController_->librarySearchField() : nullptr;
    // Asked again while searching, the command folds the library to its narrowest; otherwise it opens to its
    // widest. A field folded out of sight is not being searched in, whatever keeps the window's focus.
    const bool searching = field && field->isVisible() && field->window()->focusWidget() == field;
    if (innerUberView_)
        innerUberView_->setLeftViewWidth(searching ? 0 : 3.4028234663852886e38);
    // Focus moves in a later turn, after the width change. The field is held by a QPointer, so a
    // field deleted in the meantime reads as null and the canvas gets the keys instead.
    calls_.performAfterDelay(
        [this, field = QPointer<QWidget>(field)] {
            if (QWidget* widget = windowWidget())
                widget->activateWindow();
            // Folded, the library shows no field: the keys go back to the canvas.
            if (field && field->isVisible())
                field->setFocus(Qt::ShortcutFocusReason);
            else if (Canvas* canvas = canvasView(); canvas && window())
                window()->makeFirstResponder(canvas);
        },
        {});
}

void CanvasWindowController::jiggleCanvasFrame()
{
    // Used after a page switch and after a metrics change: the canvas gets its own frame again,
    // redraws and scrolls to its center.
    Canvas* canvas = canvasView();
    if (!canvas)
        return;
    canvas->setFrame(canvas->frame());
    canvas->setNeedsDisplay();
    canvas->scrollToCenter();
}

void CanvasWindowController::statusBarVisibilityDidChange()
{
    if (windowContainerView_)
        windowContainerView_->setNeedsLayout();
}

// Acts only on notifications about the selected page. metrics is true only for
// CompositionMetricsDidChangeNotification, and then the tabs are reloaded and the canvas frame
// re-set before the status bar updates.
void CanvasWindowController::compositionNoticeForSelectedPage(const pf::Notification& n, bool metrics)
{
    const auto page = selectedComposition();
    if (!page || n.object != page.get())
        return;
    gridEnabled_ = page->isGridEnabled();
    if (metrics) {
        reloadTabs();
        jiggleCanvasFrame();
    }
    updateStatusBar();
}

// ---- pages as tabs ----

std::shared_ptr<TKTabModel> CanvasWindowController::makeTabModel() const
{
    // Every tab this controller makes is a TabModel.
    return std::make_shared<TabModel>();
}

void CanvasWindowController::addTabModel(const std::shared_ptr<TKTabModel>& model, std::size_t index)
{
    // The undo removes the tab at the same index, so it is registered only for an index from 0 to
    // numberOfTabs; NotFound or a larger index still reaches the base call but registers no step.
    if (index != pf::NotFound && index <= numberOfTabs())
        if (pf::UndoManager* undo = windowUndoManager()) {
            undo->registerUndo(this, [index](CanvasWindowController& c) { c.removeTabModelAtIndex(index); });
            nameUndoStep(*undo, tr("Add %1").arg(nameForTabModels()));
        }
    TKMainWindowController::addTabModel(model, index);
}

void CanvasWindowController::removeTabModelAtIndex(std::size_t index)
{
    // Inside the group of an edit or a kept tool the removal would be undone together with the typing or
    // the drawing, and no step would give the page back with them.
    if (Canvas* canvas = canvasView(); canvas && canvas->hasOpenEditingSession())
        commitEditing();
    // The undo keeps the model itself, so undoing brings the same page object back at its old
    // index.
    if (index < numberOfTabs())
        if (pf::UndoManager* undo = windowUndoManager()) {
            auto model = tabModelAtIndex(index);
            undo->registerUndo(this, [model, index](CanvasWindowController& c) { c.addTabModel(model, index); });
            nameUndoStep(*undo, tr("Remove %1").arg(nameForTabModels()));
        }
    TKMainWindowController::removeTabModelAtIndex(index);
}

void CanvasWindowController::swapTabModelsAtIndex(std::size_t first, std::size_t second)
{
    if (first < numberOfTabs() && second < numberOfTabs())
        if (pf::UndoManager* undo = windowUndoManager()) {
            // A swap is its own inverse: swapping 0 and 2 registers a swap of 2 and 0.
            undo->registerUndo(this, [first, second](CanvasWindowController& c) { c.swapTabModelsAtIndex(second, first); });
            nameUndoStep(*undo, tr("Reorder %1").arg(nameForTabModels()));
        }
    TKMainWindowController::swapTabModelsAtIndex(first, second);
}

void CanvasWindowController::duplicateTabModelAtIndex(std::size_t index)
{
    // No tab there (its page went while the menu was open): the base beeps, and no earlier step is renamed.
    if (!tabModelAtIndex(index))
        return TKMainWindowController::duplicateTabModelAtIndex(index);
    // The selection is cleared first, and the source page is marked as duplicating for exactly the
    // base call; the undo name is set afterwards, so it replaces any name set during that call.
    if (Canvas* canvas = canvasView())
        canvas->selectNone();
    Composition* source = compositionOfTab(index);
    if (source)
        source->setDuplicating(true);
    TKMainWindowController::duplicateTabModelAtIndex(index);
    if (source)
        source->setDuplicating(false);
    if (pf::UndoManager* undo = windowUndoManager())
        nameUndoStep(*undo, tr("Duplicate %1").arg(nameForTabModels()));
}

void CanvasWindowController::nameUndoStep(pf::UndoManager& undo, const QString& name)
{
    // While undoing or redoing, the inverse keeps the name of the step it reverses: undoing an added page
    // offers to redo the addition, not a removal.
    if (!undo.isUndoing() && !undo.isRedoing())
        undo.setActionName(name);
}

// Called after a tab joins: the layout is redone, a Composition tab's title is bound to its page's
// title, the page gets this window's delegate, and the restorable state is marked stale.
void CanvasWindowController::didAddTabModelAtIndex(std::size_t index)
{
    if (windowContainerView_)
        windowContainerView_->setNeedsLayout();
    const auto model = tabModelAtIndex(index);
    Composition* page = compositionOfTab(index);
    if (model && page && model->type() == QLatin1String(CompositionType)) {
        // The tab shows its page's title, and follows it.
        model->setTitle(page->title());
        // The observer holds the tab weakly, so the binding never keeps a tab alive, and it acts
        // only in the Did phase, once the title has changed. Bindings are keyed by the model
        // pointer, so binding the same model again replaces the old one.
        std::weak_ptr<TKTabModel> weak = model;
        titleBindings_[model.get()] =
            page->addObserver(QStringLiteral("title"), [weak](pf::Object& object, const QString&, pf::ChangePhase phase) {
                if (auto tab = weak.lock(); tab && phase == pf::ChangePhase::Did)
                    tab->setTitle(static_cast<Composition&>(object).title());
            });
    }
    // A page that joins takes this window's delegate.
    if (page && canvasViewController_)
        page->setCompositionDelegate(canvasViewController_.get());
    invalidateRestorableState();
}

void CanvasWindowController::willRemoveTabModelAtIndex(std::size_t index)
{
    // The binding goes first, so a title change during removal no longer reaches the leaving tab.
    if (const auto model = tabModelAtIndex(index))
        titleBindings_.erase(model.get());
    // A page that leaves (deleted, or moved to another window) takes its pictures' counts along: the
    // package keeps no picture that no page shows, and an undo that brings the page back counts them again.
    if (Composition* page = compositionOfTab(index)) {
        page->uncountImages();
        page->setCompositionDelegate(nullptr);
        // The page-size sheet ends with its page: its OK must not size another.
        if (metricsWindowController_ && metricsPage_.lock().get() == page)
            metricsWindowController_->endSheet(0);
    }
}

// Mirrors the add: the layout is redone and the restorable state marked stale.
void CanvasWindowController::didRemoveTabModel()
{
    if (windowContainerView_)
        windowContainerView_->setNeedsLayout();
    invalidateRestorableState();
}

void CanvasWindowController::didSwapTabModelsAtIndex(std::size_t, std::size_t)
{
    invalidateRestorableState();
}

// The URL, type and error arguments are ignored: each new page starts empty, is titled for the
// next index (with two tabs, "Page 3") and is delegated to this window's canvas view controller.
std::shared_ptr<pf::Object> CanvasWindowController::newRepresentedObjectWithContentsOfURLString(const QString&,
                                                                                                const QString&,
                                                                                                QString*)
{
    auto page = Composition::make();
    page->setTitle(newTitleForRepresentedObjectAtIndex(numberOfTabs()));
    page->setCompositionDelegate(canvasViewController_.get());
    return page;
}

QString CanvasWindowController::newTitleForRepresentedObjectAtIndex(std::size_t index) const
{
    // Titles count from 1: index 0 gives "Page 1".
    return tr("Page %1").arg(index + 1);
}

QString CanvasWindowController::nameForTabModels() const
{
    return tr("Page");
}

QString CanvasWindowController::editTitleForTabModels() const
{
    return tr("Edit Title");
}

// Null for an index with no tab. Each item carries the page as its represented object and the tab
// index as its tag, so the take…From: actions can tell which tab the menu was opened on; every
// item starts unchecked.
std::shared_ptr<pf::Menu> CanvasWindowController::contextMenuForTabModelAtIndex(std::size_t index)
{
    const auto model = tabModelAtIndex(index);
    if (!model)
        return nullptr;
    auto menu = std::make_shared<pf::Menu>();
    const pf::Variant page(model->representedObject());
    const auto add = [&](const QString& title, const char* action) {
        pf::MenuItem& item = menu->addItem(title, QString::fromLatin1(action), this);
        item.setRepresentedObject(page);
        item.setTag(std::int64_t(index));
        item.setState(pf::MenuItemState::Off);
    };
    add(tr("Remove %1").arg(nameForTabModels()), "takeTabIndexToCloseFrom:");
    menu->addSeparator();
    add(editTitleForTabModels(), "takeTabIndexToEditTitleFrom:");
    add(tr("Duplicate %1").arg(nameForTabModels()), "takeTabIndexToDuplicateFrom:");
    return menu;
}

void CanvasWindowController::selectedTabIndexWillChange()
{
    // The canvas tells the tab of its page a turn after an edit, by then about another page: the page
    // being left is told now (its tab draws again only what changed since it last drew).
    updateSelectedTabThumbnail();
    Canvas* canvas = canvasView();
    const auto page = selectedComposition();
    if (!canvas || !page || canvas->composition() != page)
        return;
    // The visible rect is taken in page coordinates and its center stored on the page: a visible
    // (100, 200, 400 × 300) stores (300, 350). Skipped when the canvas shows another page.
    const pf::Rect visible = canvas->convertRectToComposition(canvas->visibleRect());
    page->setScrollCenterPoint(pf::Point(visible.origin.x + visible.size.width / 2,
                                         visible.origin.y + visible.size.height / 2));
    canvas->selectNone();
}

// With no selected page or no canvas view controller nothing changes. Otherwise both the
// controller and the canvas switch to the page, it takes the delegate, and the palettes, grid
// state and status bar follow.
void CanvasWindowController::selectedTabIndexDidChange()
{
    const auto page = selectedComposition();
    if (!page || !canvasViewController_)
        return;
    canvasViewController_->setComposition(page);
    if (Canvas* canvas = canvasView())
        canvas->setComposition(page);
    page->setCompositionDelegate(canvasViewController_.get());
    jiggleCanvasFrame();
    canvasViewController_->updatePalettes();
    gridEnabled_ = page->isGridEnabled();
    updateStatusBar();
    invalidateRestorableState();
}

void CanvasWindowController::commitEditing()
{
    // The canvas's editing sessions end before the base commit, so any open typing or drawing is
    // part of what gets committed.
    if (Canvas* canvas = canvasView())
        canvas->endEditingSessions();
    TKMainWindowController::commitEditing();
}

CompositionDelegate* CanvasWindowController::compositionDelegate()
{
    return canvasViewController_.get();
}

// Exposes the canvas only as an opaque pointer, null before the canvas view controller exists.
const void* CanvasWindowController::canvas() const
{
    return canvasView();
}

// ---- restorable state ----

namespace {

// The settings key of a document file's window state.
QString restorableStateKey(const QString& filePath)
{
    // The path is made absolute, so a relative and an absolute path to the same file share one
    // key.
    return QStringLiteral("RestorableState ") + QFileInfo(filePath).absoluteFilePath();
}

} // namespace

pf::Value CanvasWindowController::encodeRestorableState() const
{
    // No selectedIndex is written when nothing is selected; restoreState then leaves the current
    // tab as it is.
    pf::Value inner = pf::Value::dictionary();
    if (selectedTabIndex() != pf::NotFound)
        inner.set(QStringLiteral("selectedIndex"), std::int64_t(selectedTabIndex()));
    // The window comes back where the user left it.
    inner.set(QStringLiteral("frame"), pf::toString(windowFrame()));
    // The values sit under the NibName key, which is where restoreState looks for them.
    pf::Value state = pf::Value::dictionary();
    state.set(QString::fromLatin1(NibName), inner);
    return state;
}

void CanvasWindowController::restoreState(const pf::Value& state)
{
    // Any malformed layer ends the restore quietly; the frame is restored even when the index is
    // missing or not a number.
    if (!state.isDictionary())
        return;
    const pf::Value& inner = state.objectForKey(QString::fromLatin1(NibName));
    if (!inner.isDictionary())
        return;
    restoreWindowFrame(inner.objectForKey(QStringLiteral("frame")));
    const pf::Value& index = inner.objectForKey(QStringLiteral("selectedIndex"));
    if (!index.isNumber())
        return;
    // A stored index beyond the tabs (the file changed meanwhile) is ignored.
    const std::int64_t i = index.integerValue();
    // A stored 3 with three tabs is ignored, and so is -1.
    if (i >= 0 && std::uint64_t(i) < numberOfTabs())
        setSelectedTabIndex(std::size_t(i));
}

// The frame is used only if both sides reach MinimumRestoredExtent and it overlaps the available
// area of some screen; the negated comparisons also reject NaN.
void CanvasWindowController::restoreWindowFrame(const pf::Value& stored)
{
    if (!stored.isString())
        return;
    const pf::Rect frame = pf::rectFromString(stored.asString());
    // A frame no screen shows any more (a screen was removed) leaves the window where it is.
    if (!(frame.width() >= MinimumRestoredExtent) || !(frame.height() >= MinimumRestoredExtent))
        return;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        if (frame.intersects(pf::Rect(area.x(), area.y(), area.width(), area.height()))) {
            setWindowFrame(frame);
            return;
        }
    }
}

void CanvasWindowController::saveRestorableState() const
{
    // Untitled documents have no file path to key the state by, and an unloaded window has no
    // frame to keep; the store is synchronized at once.
    const pf::Document* doc = TKMainWindowController::document();
    if (!doc || doc->isUntitled() || !isWindowLoaded())
        return;
    pf::UserDefaultsStore& store = pf::UserDefaultsStore::standard();
    store.setObjectForKey(encodeRestorableState(), restorableStateKey(doc->filePath()));
    store.synchronize();
}

void CanvasWindowController::restoreSavedState()
{
    // Runs at the end of windowDidLoad, after initialized_ is set; restorableStateInvalid_ is
    // cleared whether or not anything was stored.
    const pf::Document* doc = TKMainWindowController::document();
    if (!doc || doc->isUntitled())
        return;
    restoreState(pf::UserDefaultsStore::standard().objectForKey(restorableStateKey(doc->filePath())));
    restorableStateInvalid_ = false;
}

// ---- the canvas's window ----

CanvasDocument* CanvasWindowController::document()
{
    // Null when the document is not a CanvasDocument.
    return dynamic_cast<CanvasDocument*>(TKMainWindowController::document());
}

void CanvasWindowController::browseForImage()
{
    // Only the first chosen file is inserted; an empty list, as from a cancelled panel, does
    // nothing.
    const QStringList files = pf::sinkOf<pf::OpenPanelSink>()(
        {QStringLiteral("png"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("jpg"),
         QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("pdf")});
    if (files.isEmpty())
        return;
    insertImageFromPath(files.first());
}

void CanvasWindowController::insertImageFromPath(const QString& path)
{
    // The file itself, wherever the panel started: an absolute, clean local path.
    QString local = path;
    // A leading tilde is expanded: "~/pic.png" becomes the home path followed by "/pic.png", since
    // mid(1) keeps the slash.
    if (local.startsWith(QLatin1String("~/")))
        local = QDir::homePath() + local.mid(1);
    const QString absolute = QDir::cleanPath(QFileInfo(local).absoluteFilePath());
    // The cleaned path is stored as the next browse URL and in lastBrowsedImagePath_ before the
    // canvas inserts it; with no canvas only the path is recorded.
    UserDefaults::instance().setImageBrowseURL(QUrl::fromLocalFile(absolute));
    lastBrowsedImagePath_ = absolute;
    if (Canvas* canvas = canvasView())
        canvas->insertImageIntoSelectionForFileAtPath(absolute);
}

void CanvasWindowController::updateSelectedTabThumbnail()
{
    // Posts the tab list item's change notification with the selected model as its object; nothing
    // happens when no tab is selected.
    if (const auto& model = selectedTabModel())
        pf::NotificationCenter::defaultCenter().post(QString::fromLatin1(TKTabListItem::modelDidChangeNotification),
                                                     model.get());
}

void CanvasWindowController::compositionNotShownWasEdited(Composition& page)
{
    // A script filling a page's shapes edits it once a shape: its tab hears of the whole burst once.
    const bool first = editedPagesNotShown_.empty();
    // Only the first page of a burst schedules the call; later ones just join the set, and a page
    // edited twice appears once.
    editedPagesNotShown_.insert(&page);
    if (!first)
        return;
    calls_.performAfterDelay(
        [this] {
            // The set is moved out and then cleared, so it is surely empty and the next edit
            // schedules a new call, even one made while this call posts.
            const std::set<const pf::Object*> edited = std::move(editedPagesNotShown_);
            editedPagesNotShown_.clear();
            // Only pages a tab still holds: one removed meanwhile has no tab to tell.
            for (const auto& model : tabModels())
                if (edited.count(model->representedObject().get()))
                    pf::NotificationCenter::defaultCenter().post(
                        QString::fromLatin1(TKTabListItem::modelDidChangeNotification), model.get());
        },
        {}, QStringLiteral("updateTabThumbnails"));
}

std::size_t CanvasWindowController::indexOfTabModelWithRepresentedObject(const Composition& page)
{
    return TKMainWindowController::indexOfTabModelWithRepresentedObject(&page);
}

QString CanvasWindowController::tabTitleAtIndex(std::size_t index)
{
    const auto model = tabModelAtIndex(index);
    return model ? model->title() : QString();
}

// ---- the bezier hint ----

pf::Rect CanvasWindowController::hintPanelFrameInWindow(const pf::Size& panelSize) const
{
    // With no scroll view or window widget the result is an empty rect. Otherwise the panel's
    // right edge sits 10 points left of the scroll view's top-right corner and its top 10 points
    // below it, plus 20 with rulers: a corner at (900, 40) and a 280×80 panel give (610, 70, 280,
    // 80).
    pf::ScrollView* scroll = canvasViewController_ ? canvasViewController_->canvasScrollView() : nullptr;
    QWidget* top = windowWidget();
    if (!scroll || !top)
        return {};
    const QPoint corner = scroll->mapTo(top, QPoint(scroll->width(), 0));
    const double ruler = UserDefaults::instance().rulersVisible() ? 20 : 0;
    // y grows downward here: below the corner, clear of the horizontal ruler.
    return {corner.x() - panelSize.width - 10, corner.y() + 10 + ruler, panelSize.width, panelSize.height};
}

void CanvasWindowController::canvasBezierModeWasActivated()
{
    UserDefaults& defaults = UserDefaults::instance();
    // Shown at most once per user: the flag is written before the panel shows, and a window with
    // no hint panel leaves the flag unset.
    if (defaults.hasShownBezierModeHint() || !hintPanel_)
        return;
    defaults.setHasShownBezierModeHint(true);
    const pf::Rect frame = hintPanelFrameInWindow(pf::Size(hintPanel_->width(), hintPanel_->height()));
    if (QWidget* top = windowWidget()) {
        QWidget* parent = hintPanel_->parentWidget();
        // The frame is in top-level coordinates; mapFrom converts it into the panel's parent,
        // which the view builder made the container.
        const QPoint origin(int(frame.origin.x), int(frame.origin.y));
        hintPanel_->move(parent ? parent->mapFrom(top, origin) : origin);
    }
    hintPanel_->show();
    hintPanel_->raise();
}

void CanvasWindowController::canvasToolDidEnd()
{
    // Any return to the default mode hides the hint, whether or not it was showing.
    if (hintPanel_)
        hintPanel_->hide();
}
