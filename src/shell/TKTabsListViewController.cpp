/*
 * Runs the tab strip of a tabbed window. buildTabsListView makes the strip's views: a scroll view
 * holding the tab list, and a band holding the add and overflow button containers. This controller
 * is the list's data source and delegate, and it turns the list's events into calls on its
 * TKTabsListViewControllerDelegate. Each item is filled from the delegate's tab model at its
 * index, and its length comes from the item style, shared out ("squished") when the tabs do not
 * fit. An in-place title field sits in the scroll view's viewport, follows its page across reloads
 * and scrolls, and writes the title back when the edit ends. Drags carry a tab index and a window
 * identifier, and only a drop in the same window is accepted, as one undoable reorder.
 */
#include "shell/TKTabsListViewController.h"

#include "shell/TKMainWindowController.h"
#include "shell/TKTabModel.h"

#include "geometry/QVColor.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/NotFound.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/kit/InputState.h"
#include "platform/kit/Menu.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Services.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

// The in-place title editor: Escape cancels; Return and losing the keyboard commit.
class TKTabsListViewControllerLineEdit : public QLineEdit {
public:
    // Return and losing keyboard focus both emit editingFinished, and both commit. stopEditing
    // disconnects this signal before it hides the field, so the focus loss caused by removing the
    // field does not end the edit a second time.
    TKTabsListViewControllerLineEdit(TKTabsListViewController& controller, QWidget* parent)
        : QLineEdit(parent), controller_(controller)
    {
        connect(this, &QLineEdit::editingFinished, this, [this] { controller_.stopEditing(false); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Escape is handled here and never reaches QLineEdit. stopEditing(true) cuts the signal
        // first, so the editingFinished that follows from losing focus cannot commit the text.
        if (e->key() == Qt::Key_Escape) {
            controller_.stopEditing(true);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

private:
    // The controller must outlive the field. The controller's destructor disconnects and deletes
    // any field still open.
    TKTabsListViewController& controller_;
};

// ---- the list ----

const QString TKTabsListView::pageType = QStringLiteral("com.thistlewick.quorvel.composition.page");

TKTabsListView::TKTabsListView(const pf::Rect& frame, QWidget* parent) : QVListView(frame, parent)
{
    // Lets the list take key events, so keyDown sees the context-menu key and Shift+F10.
    setAcceptsFirstResponder(true);
}

pf::Value TKTabsListView::pasteboardPropertyListForType(const QString& type)
{
    // Answers only the page type, and only when the delegate provides page records; every other
    // request gets an empty value.
    if (type != pageType || !delegate()
        || !delegate()->implements(QVListViewDelegate::Operation::PasteboardPropertyListForItemsAtIndexes))
        return {};
    const pf::Variant record = delegate()->listViewPasteboardPropertyListForItemsAtIndexes(*this, draggingIndexes());
    // A record that is not a map gives an empty value, not a partial dictionary.
    const auto map = record.get<pf::VariantMap>();
    if (!map)
        return {};
    // The page record holds an index and a window identifier: integers and strings.
    pf::Value plist = pf::Value::dictionary();
    // Copies only text and 64-bit integer entries. For example, {tabModelIndex: 3,
    // tabbedDocumentIdentifier: "w1"} comes out as a dictionary with both keys, and an entry of
    // any other kind is dropped.
    for (const auto& [key, value] : *map) {
        if (const auto text = value.get<QString>())
            plist.set(key, *text);
        else if (const auto number = value.get<std::int64_t>())
            plist.set(key, *number);
    }
    return plist;
}

void TKTabsListView::wheelEvent(QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    pf::ScrollView* scroll = enclosingScrollView();
    // In landscape, a wheel turn that is mostly vertical scrolls the tabs sideways. A delta of (0,
    // 120) goes to the horizontal scroll bar, and (120, 30) stays with the list. Portrait turns
    // and turns without an enclosing scroll view take the list's own path.
    if (orientation() == Landscape && scroll && std::abs(delta.y()) > std::abs(delta.x())) {
        // A slider takes the dominant turn along its own axis.
        QCoreApplication::sendEvent(scroll->horizontalScrollBar(), e);
        e->accept();
        return;
    }
    QVListView::wheelEvent(e);
}

void TKTabsListView::keyDown(const pf::Event& e)
{
    // Only these four modifiers count, so Shift+F10 opens the menu while Shift+Control+F10 does
    // not (held is then Shift|Control) and goes to the list.
    constexpr pf::ModifierFlags anyModifier =
        pf::ShiftKeyMask | pf::ControlKeyMask | pf::OptionKeyMask | pf::CommandKeyMask;
    const pf::ModifierFlags held = e.modifierFlags & anyModifier;
    if (e.keyCode == pf::KeyCode::ContextualMenu || (e.keyCode == pf::KeyCode::F10 && held == pf::ShiftKeyMask)) {
        showContextMenuFromKeyboard();
        return;
    }
    QVListView::keyDown(e);
}

void TKTabsListView::contextMenuEvent(QContextMenuEvent* e)
{
    // Qt's keyboard-requested menu event is accepted and dropped. The keyboard menu comes only
    // from keyDown's showContextMenuFromKeyboard, so it is not shown twice.
    if (e->reason() == QContextMenuEvent::Keyboard) {
        e->accept();
        return;
    }
    // Mouse-requested menus keep the list's normal handling.
    QVListView::contextMenuEvent(e);
}

void TKTabsListView::showContextMenuFromKeyboard()
{
    // The window's selected tab: a click on the strip's empty part leaves the list without a selection.
    auto* strip = dynamic_cast<TKTabsListViewController*>(delegate());
    // The tab comes from the window's tab models, not the list's selection. Without a controller
    // delegate or a selected tab, no menu is shown.
    const std::size_t index = strip ? strip->selectedTabIndex() : pf::NotFound;
    if (index == pf::NotFound)
        return;
    // The list selects that tab first, so the menu is built for it.
    adoptSelectionIndexes(QVIndexSet{index});
    const pf::Rect frame = frameForItemAtIndex(index);
    if (pf::ScrollView* scroll = enclosingScrollView())
        scroll->scrollRectToVisible(frame);
    // Under the tab, at its leading edge where that is in view.
    const pf::Rect visible = visibleRect();
    // The point is clamped into the visible rect. x stays at least one point inside the right
    // edge, and std::max keeps each clamp's bounds in order when the visible rect is empty. For
    // example, a frame at minX −30 with visible x 0–200 gives x 0, and a frame maxY of 22 in a
    // 22-point-deep view gives y 22.
    const pf::Point under(std::clamp(frame.minX(), visible.minX(), std::max(visible.minX(), visible.maxX() - 1)),
                          std::clamp(frame.maxY(), visible.minY(), std::max(visible.minY(), visible.maxY())));
    // A synthetic right mouse down at that point, carrying both list and screen coordinates, so
    // the menu opens as it would for a real click there.
    pf::Event event;
    event.type = pf::EventType::RightMouseDown;
    event.location = under;
    const QPoint global = mapToGlobal(under.toQt()).toPoint();
    event.screenLocation = pf::Point(global.x(), global.y());
    displayContextMenu(event);
}

void TKTabsListView::drawRect(pf::GraphicsContext& context, const pf::Rect& dirtyRect)
{
    QVListView::drawRect(context, dirtyRect);
    // The list is drawn first; the top border is only stroked over it when wantsTopBorder_ is set.
    if (!wantsTopBorder_)
        return;
    static const pf::Color mainColor = QVHexColor(0x7A7A7A);
    static const pf::Color otherColor = QVHexColor(0xAAAAAA);
    const pf::Rect b = bounds();
    // Flooring and adding 0.5 puts the 1-point line on one pixel row. With minY 0 it runs along y
    // 0.5.
    const double y = std::floor(b.minY()) + 0.5;
    pf::Path line;
    line.moveTo({b.minX(), y});
    line.lineTo({b.maxX(), y});
    // One grey for a window drawn as main, a lighter one otherwise.
    context.setStrokeColor(drawsAsMain() ? mainColor : otherColor);
    context.setLineWidth(1);
    context.strokePath(line);
}

// ---- the band layout ----

pf::Rect TKTabsListViewControllerView::buttonRectForBounds(const pf::Rect& b) const
{
    // The band sits along the bottom in portrait and along the right in landscape, with zero
    // extent when no button is shown. In landscape its x stays at maxX − bandExtent even then.
    const double band = anyButtonVisible() ? bandExtent : 0;
    if (portrait_)
        return pf::Rect(b.minX(), b.maxY() - band, b.width(), band);
    return pf::Rect(b.maxX() - bandExtent, b.minY(), band, b.height());
}

pf::Rect TKTabsListViewControllerView::scrollViewRectForBounds(const pf::Rect& b) const
{
    // Without buttons, the scroll view takes the whole strip.
    if (!anyButtonVisible())
        return b;
    // One point shorter than the band: the scroll view runs under the band's separator.
    const double cut = bandExtent - 1;
    if (portrait_)
        return pf::Rect(b.minX(), b.minY(), b.width(), b.height() - cut);
    return pf::Rect(b.minX(), b.minY(), b.width() - cut, b.height());
}

pf::Rect TKTabsListViewControllerView::addButtonRectForButtonRect(const pf::Rect& r) const
{
    // These rects are in the band's own coordinates (origin 0,0). In portrait, the add button
    // takes the left half, rounded up, when the overflow button shares the band.
    if (portrait_)
        return pf::Rect(0, 0, overflowButtonVisible_ ? std::ceil(r.width() / 2) : r.width(), bandExtent);
    // The add button sits above the overflow button.
    if (overflowButtonVisible_)
        return pf::Rect(0, 0, bandExtent, std::ceil(r.height() / 2));
    return pf::Rect(0, 0, bandExtent, r.height());
}

pf::Rect TKTabsListViewControllerView::overflowButtonRectForButtonRect(const pf::Rect& r) const
{
    if (portrait_) {
        // In portrait, the overflow button starts where the add button's rounded-up half ends.
        if (addButtonVisible_)
            return pf::Rect(std::ceil(r.width() / 2), 0, std::ceil(r.width() / 2), bandExtent);
        return pf::Rect(0, 0, r.width(), bandExtent);
    }
    if (addButtonVisible_)
        return pf::Rect(0, std::floor(r.height() / 2), bandExtent, std::ceil(r.height() / 2));
    return pf::Rect(0, 0, bandExtent, r.height());
}

void TKTabsListViewControllerView::layoutSubviews()
{
    const pf::Rect b = bounds();
    // The scroll view is a QWidget placed by integer geometry, so its rect is rounded here. The
    // other views take point frames.
    if (scrollView) {
        const pf::Rect r = scrollViewRectForBounds(b);
        scrollView->setGeometry(QRectF(r.minX(), r.minY(), r.width(), r.height()).toRect());
    }
    const pf::Rect band = buttonRectForBounds(b);
    if (buttonContainerView)
        buttonContainerView->setFrame(band);
    if (addButtonContainerView) {
        addButtonContainerView->setFrame(addButtonRectForButtonRect(band));
        // The containers exist in every strip; only their visibility follows the flags, which
        // updateOverflowButtonVisible and useStyleNamed set.
        addButtonContainerView->setVisible(addButtonVisible_);
    }
    if (overflowButtonContainerView) {
        overflowButtonContainerView->setFrame(overflowButtonRectForButtonRect(band));
        overflowButtonContainerView->setVisible(overflowButtonVisible_);
    }
}

// ---- the interface file ----

namespace {

// A container whose one subview follows its size.
class TKButtonContainerView : public QVView {
public:
    using QVView::QVView;
    void layoutSubviews() override
    {
        // Each view child is resized to the whole container, so a button made at the container's
        // bounds keeps filling it after a relayout.
        for (QObject* child : children())
            if (auto* view = dynamic_cast<pf::View*>(child))
                view->setFrame(bounds());
    }
};

} // namespace

TKTabsListViewControllerView* buildTabsListView(TKTabsListViewController& owner)
{
    // 400×83 is only the starting size. layoutSubviews places every part once the strip has its
    // real bounds, and the band views stay zero-sized until then.
    auto* view = new TKTabsListViewControllerView(pf::Rect(0, 0, 400, 83));
    auto* scroll = new pf::ScrollView(view);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are hidden. The strip still scrolls through wheelEvent's forwarding and
    // scrollRectToVisible.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new TKTabsListView(pf::Rect(0, 0, 400, 83));
    list->setScrollView(scroll);
    scroll->setDocumentView(list);
    auto* band = new pf::View(pf::Rect());
    view->addSubview(band, pf::Rect());
    auto* add = new TKButtonContainerView(pf::Rect());
    band->addSubview(add, pf::Rect());
    auto* overflow = new TKButtonContainerView(pf::Rect());
    band->addSubview(overflow, pf::Rect());

    // Each part is recorded both on the view, for layout, and on the controller, for its own use.
    // The controller serves the list as both data source and delegate.
    view->scrollView = scroll;
    view->buttonContainerView = band;
    view->addButtonContainerView = add;
    view->overflowButtonContainerView = overflow;
    owner.scrollView_ = scroll;
    owner.listView_ = list;
    owner.addButtonContainerView_ = add;
    owner.overflowButtonContainerView_ = overflow;
    list->setDataSource(&owner);
    list->setDelegate(&owner);
    return view;
}

void registerTabStripClasses()
{
    // Registers the Page style under the name useStyleNamed looks up. It also registers the
    // builder for the controller's interface file, which builds views only for a
    // TKTabsListViewController owner. Finally it swaps the window controllers' strip factory, so
    // only windows made afterwards get this strip.
    TKTabsListViewController::registerStyleClass([] { return std::make_unique<TabListItemStylePage>(); },
                                                 QStringLiteral("Page"));
    pf::registerViewBuilder(QString::fromLatin1(TKTabsListViewController::interfaceFileName),
                            [](pf::Responder* owner) -> pf::View* {
                                auto* controller = dynamic_cast<TKTabsListViewController*>(owner);
                                if (!controller)
                                    return nullptr;
                                return buildTabsListView(*controller);
                            });
    TKTabsList::factory() = [] { return std::unique_ptr<TKTabsList>(std::make_unique<TKTabsListViewController>()); };
}

// ---- the controller ----

std::map<QString, TKTabsListViewController::StyleFactory>& TKTabsListViewController::registry()
{
    // Created on first use. Names are unique keys, so registering a name again replaces its
    // factory (operator[] in registerStyleClass).
    static std::map<QString, StyleFactory> styles;
    return styles;
}

void TKTabsListViewController::registerStyleClass(const StyleFactory& factory, const QString& name)
{
    registry()[name] = factory;
}

bool TKTabsListViewController::hasStyleNamed(const QString& name)
{
    return registry().count(name) != 0;
}

// Loads its views from the interface file whose builder registerTabStripClasses installs.
TKTabsListViewController::TKTabsListViewController()
    : QVViewController(QString::fromLatin1(interfaceFileName))
{
    // The overflow menu's entries name their tab by tag and target this controller.
    setAction(QStringLiteral("overflowTabSelected:"), [this](const pf::MenuItem* sender) {
        if (sender)
            overflowTabSelected(*sender);
    });
}

TKTabsListViewController::~TKTabsListViewController()
{
    // Cancels a pending overflow menu, whose call captures this controller.
    delayedCalls_.cancelPreviousPerformRequests();
    frameObservation_.reset();
    // The field is disconnected before it is deleted, so its editingFinished cannot call
    // stopEditing on a controller that is going away.
    if (fieldEditor_) {
        fieldEditor_->disconnect();
        delete fieldEditor_.data();
    }
    if (listView_) {
        // Items may live on in the list's reuse queue, so each drops its pointer back to this
        // controller.
        for (QVListItem* item : listView_->items())
            if (auto* tab = dynamic_cast<TKTabListItem*>(item))
                tab->setTabsListViewController(nullptr);
        listView_->setDataSource(nullptr);
        listView_->setDelegate(nullptr);
    }
    delegate_ = nullptr;
}

TKTabsListViewControllerView* TKTabsListViewController::controllerView()
{
    // Null until the view is loaded, and null when the loaded view is of another type.
    return isViewLoaded() ? dynamic_cast<TKTabsListViewControllerView*>(view()) : nullptr;
}

TKMainWindowController* TKTabsListViewController::windowController() const
{
    // Null when the delegate is not a main window controller; drops and restorable state then do
    // nothing.
    return dynamic_cast<TKMainWindowController*>(delegate_);
}

void TKTabsListViewController::useStyleNamed(const QString& name)
{
    const auto found = registry().find(name);
    // An unknown name leaves no style. Items then get zero extent, and no buttons are made.
    listItemStyle_ = found != registry().end() ? found->second() : nullptr;
    if (listView_ && listItemStyle_)
        listView_->setDisplaysClippedItems(listItemStyle_->displaysClippedItems());
    TKTabsListViewControllerView* top = dynamic_cast<TKTabsListViewControllerView*>(view());
    if (!top || !listView_)
        return;
    if (listItemStyle_)
        listView_->setDisplaysClippedItems(listItemStyle_->displaysClippedItems());
    top->setPortrait(listView_->isPortrait());
    if (!listItemStyle_)
        return;
    // The add button is made only once. The band is laid out with the add container shown before
    // the button is created, so the button takes the container's real bounds, not a zero rect.
    if (listItemStyle_->wantsAddButton() && !addButton_) {
        top->setAddButtonVisible(true);
        top->layoutSubviews();
        addButton_ = listItemStyle_->newAddButtonWithFrame(addButtonContainerView_->bounds());
        if (addButton_) {
            addButton_->setPortrait(listView_->isPortrait());
            addButtonContainerView_->addSubview(addButton_, addButtonContainerView_->bounds());
            // The click checks the controller's weak reference, so a click arriving after the
            // controller has gone does nothing.
            addButton_->setAction([this, alive = weakReference()](const pf::Event&) {
                if (!alive.expired())
                    addButtonClicked();
            });
        }
    }
    if (listItemStyle_->wantsOverflowButton() && !overflowButton_) {
        overflowButton_ = listItemStyle_->newOverflowButtonWithFrame(overflowButtonContainerView_->bounds());
        if (overflowButton_) {
            overflowButton_->setPortrait(listView_->isPortrait());
            overflowButtonContainerView_->addSubview(overflowButton_, overflowButtonContainerView_->bounds());
            overflowButton_->setAction([this, alive = weakReference()](const pf::Event& e) {
                if (!alive.expired())
                    overflowButtonClicked(e);
            });
        }
        // This runs after the overflow button exists, because updateOverflowButtonVisible shows
        // the button only when there is one and the tabs overflow.
        updateOverflowButtonVisible();
    }
}

void TKTabsListViewController::viewDidLoad()
{
    // Without the built list and scroll view there is nothing to observe.
    if (!listView_ || !scrollView_)
        return;
    listView_->registerForDraggedTypes({TKTabsListView::pageType});
    // A resize of the visible area commits a running edit; scrolling alone does not.
    frameObservation_ = pf::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NSViewBoundsDidChangeNotification"), scrollView_.data(),
        [this, last = std::make_shared<pf::Size>(scrollView_->contentSize())](const pf::Notification&) {
            const pf::Size now = scrollView_ ? scrollView_->contentSize() : pf::Size();
            if (now == *last) {
                noteWhetherSelectedTabIsInView();
                // Scrolling keeps a running edit, over its own tab.
                followEditedTab();
                return;
            }
            *last = now;
            viewFrameDidChange();
        });
}

void TKTabsListViewController::viewFrameDidChange()
{
    // The edit is committed before the resize, since tab lengths and positions are about to
    // change.
    stopEditing(false);
    updateOverflowButtonVisible();
    // The tabs' lengths follow the strip's depth, so a scroll made for another size no longer shows the
    // tab it was made for: the strip first laid out in its window (a reopened document's selected page),
    // or one resized while its selected tab was in view, shows that tab again.
    if (keepsSelectedTabInView_)
        revealSelectedTab();
}

std::size_t TKTabsListViewController::selectedTabIndex()
{
    // Scans the tabs in order and answers the first selected one, or NotFound when there is no
    // delegate or nothing is selected.
    const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    for (std::size_t i = 0; i < n; ++i)
        if (const auto model = delegate_->tabsViewControllerTabModelAtIndex(*this, i); model && model->isSelected())
            return i;
    return pf::NotFound;
}

void TKTabsListViewController::noteWhetherSelectedTabIsInView()
{
    // Only a strip on screen tells: before its window shows, its sizes are not yet its own.
    if (!listView_ || !listView_->isVisible())
        return;
    const std::size_t selected = selectedTabIndex();
    if (selected == pf::NotFound)
        return;
    const pf::Rect frame = listView_->frameForItemAtIndex(selected);
    // Counts as in view if any part of the tab shows, not only the whole tab.
    keepsSelectedTabInView_ = frame.intersects(listView_->visibleRect());
}

void TKTabsListViewController::revealSelectedTab()
{
    revealTab(selectedTabIndex());
}

void TKTabsListViewController::revealTab(std::size_t index)
{
    // NotFound and a missing list both do nothing.
    if (!listView_ || !scrollView_ || index == pf::NotFound)
        return;
    // The list grows to its tabs' new lengths before it is scrolled along them.
    try {
        // If the data source throws while the items are laid out, the exception is logged, and the
        // scroll still uses the frames the list has.
        listView_->layoutItems();
    } catch (const QVListViewDataSourceException& e) {
        qWarning("%s", qPrintable(e.logLine()));
    }
    scrollView_->scrollRectToVisible(listView_->frameForItemAtIndex(index));
}

void TKTabsListViewController::updateAllTabModels()
{
    auto* top = controllerView();
    if (!top || !listView_)
        return;
    // The order matters: the view's orientation, then the buttons' orientation, then the layout of
    // the band and scroll view. The list is then sized across, and only after that reloaded and
    // the overflow visibility updated, since that depends on the scroll view's new content size.
    const bool portrait = listView_->isPortrait();
    top->setPortrait(portrait);
    // The list fills the strip's clip area at least, so a tab dropped past the last one lands on the list
    // (and goes last), and grows along the strip with its tabs.
    listView_->setAutoresizingMask(pf::View::WidthSizable | pf::View::HeightSizable);
    if (addButton_) {
        addButton_->setPortrait(portrait);
        addButton_->setNeedsDisplay();
    }
    if (overflowButton_) {
        overflowButton_->setPortrait(portrait);
        overflowButton_->setNeedsDisplay();
    }
    top->layoutSubviews();
    if (scrollView_) {
        // Across the strip the list is as deep as the visible area; the autoresizing keeps it so.
        const pf::Size content = scrollView_->contentSize();
        pf::Rect frame = listView_->frame();
        if (portrait)
            frame.size.width = content.width;
        else
            frame.size.height = content.height;
        listView_->setFrame(frame);
    }
    updateAllTabModelsFromIndex(0);
    updateOverflowButtonVisible();
}

void TKTabsListViewController::updateAllTabModelsFromIndex(std::size_t)
{
    if (!listView_)
        return;
    // The list's selection is the window's selected tab, whatever moved it (a reorder, a key, a menu): a
    // press on a tab the list still counted as selected would wait for a release a drag never sends.
    std::optional<QVIndexSet> selected;
    const std::size_t count = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    // When several models report selected, the last one found becomes the list's selection. When
    // none does, an empty optional clears it.
    for (std::size_t i = 0; i < count; ++i)
        if (const auto model = delegate_->tabsViewControllerTabModelAtIndex(*this, i); model && model->isSelected())
            selected = QVIndexSet{i};
    listView_->adoptSelectionIndexes(selected);
    try {
        listView_->reloadData();
    } catch (const QVListViewDataSourceException& e) {
        qWarning("%s", qPrintable(e.logLine()));
    }
    updateOverflowButtonVisible();
    // After the reload, the open title field is moved over its page's tab, wherever that tab is
    // now.
    followEditedTab();
}

pf::Rect TKTabsListViewController::frameForItemAtIndex(std::size_t index)
{
    return listView_ ? listView_->frameForItemAtIndex(index) : pf::Rect();
}

void TKTabsListViewController::scrollRectToVisible(const pf::Rect& rect)
{
    if (scrollView_)
        scrollView_->scrollRectToVisible(rect);
    // Records after each scroll whether the selected tab is still visible, which decides whether a
    // later resize brings it back.
    noteWhetherSelectedTabIsInView();
}

QString TKTabsListViewController::defaultEditableKeyPath() const
{
    // Empty without a style, which to the window controller means tabs cannot be renamed.
    return listItemStyle_ ? listItemStyle_->defaultEditableKeyPath() : QString();
}

// ---- lengths ----

double TKTabsListViewController::availableLength(bool lessOverflow, pf::Size* contentSize) const
{
    // Gives the strip's length along the tabs, less the overflow container when asked. For
    // example, a 400-point-wide landscape content with a 20-wide container gives 380. The reduced
    // size is also written to contentSize, and the result never goes below 0.
    if (!scrollView_ || !listView_)
        return 0;
    pf::Size size = scrollView_->contentSize();
    const bool portrait = listView_->isPortrait();
    if (lessOverflow && overflowButtonContainerView_) {
        const pf::Rect f = overflowButtonContainerView_->frame();
        if (portrait)
            size.height -= f.height();
        else
            size.width -= f.width();
    }
    if (contentSize)
        *contentSize = size;
    return std::max(0.0, portrait ? size.height : size.width);
}

std::size_t TKTabsListViewController::lastVisibleTabIndex()
{
    const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    if (n == 0 || !listView_)
        return 0;
    const double length = availableLength(true);
    double extent = 0;
    // Every tab is assumed to have the first item's extent.
    if (!listView_->items().empty()) {
        const pf::Rect f = listView_->items().front()->frame();
        extent = listView_->isPortrait() ? f.height() : f.width();
    }
    // No item laid out yet: a strip with room shows the first tab, one without room counts all as shown.
    if (!(extent > 0))
        return length > 0 ? 0 : n - 1;
    // One is subtracted so that the index of the last tab that fully fits is answered. With length
    // 380 and extent 100, floor(3.8)−1 = 2, so tabs 0–2 fit, and min caps that at n−1 for fewer
    // tabs.
    const double fitting = std::floor(length / extent) - 1;
    // Not even one whole tab fits: every tab counts as visible.
    if (!(fitting >= 0) || !std::isfinite(fitting))
        return n - 1;
    return std::min(n - 1, std::size_t(fitting));
}

bool TKTabsListViewController::needsOverflowButton()
{
    const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    // With five tabs and last visible index 2, 2 < 4, so the button is needed. Zero tabs never
    // need it.
    return n != 0 && lastVisibleTabIndex() < n - 1;
}

void TKTabsListViewController::updateOverflowButtonVisible()
{
    auto* top = controllerView();
    if (!top)
        return;
    const bool visible = overflowButton_ && needsOverflowButton();
    // The layout is only asked for when visibility actually changes, so repeated reloads do not
    // relayout the band.
    if (visible == top->overflowButtonVisible())
        return;
    top->setOverflowButtonVisible(visible);
    top->setNeedsLayout();
}

double TKTabsListViewController::squishedExtent(std::size_t index, std::size_t count, double extent, double length,
                                                 std::size_t last, bool* squish)
{
    // A single tab never shares; it takes its style extent, capped at the length.
    if (count <= 1) {
        *squish = false;
        return std::min(extent, length);
    }
    *squish = double(count) * extent > length;
    if (!*squish)
        return std::min(extent, length);
    // Tabs squish when together they are longer than the strip, and then the visible tabs share
    // the length. With length 380 and last 2, tabs 0 and 1 get round(126.67)=127 and tab 2 gets
    // the remainder, 380−254=126. Tabs past last also get 127.
    double share = std::round(length / double(last + 1));
    if (index == last)
        share = length - double(index) * share;
    return std::min(share, length);
}

double TKTabsListViewController::listViewExtentForItemAtIndex(QVListView&, std::size_t index)
{
    if (!listItemStyle_ || !listView_) {
        willTabsSquish_ = false;
        return 0;
    }
    // Whether the overflow button shows decides whether its container's extent is taken from the
    // length.
    const bool overflow = needsOverflowButton();
    pf::Size content;
    const double length = availableLength(overflow, &content);
    const double extent = listItemStyle_->tabItemExtentForScrollSize(content, listView_->isPortrait());
    // Styles such as Page never squish: every tab gets the style's extent, and willTabsSquish_ is
    // cleared.
    if (!listItemStyle_->wantsSquishedItems()) {
        willTabsSquish_ = false;
        return extent;
    }
    const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    // This call also sets willTabsSquish_, which listViewItemAtIndex copies onto the item it hands
    // out next.
    return squishedExtent(index, n, extent, length, lastVisibleTabIndex(), &willTabsSquish_);
}

// ---- items ----

std::size_t TKTabsListViewController::numberOfItemsInListView(QVListView&)
{
    return delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
}

QVListItem* TKTabsListViewController::listViewItemAtIndex(QVListView& list, std::size_t index)
{
    const std::shared_ptr<TKTabModel> model =
        delegate_ ? delegate_->tabsViewControllerTabModelAtIndex(*this, index) : nullptr;
    // The model learns its current index, which can change after reorders and closes.
    if (model)
        model->setIndex(index);
    // The queue hands views back in no particular order: the one that last showed this page keeps its
    // picture, where any other would have to draw the page again.
    const std::shared_ptr<pf::Object> page = model ? model->representedObject() : nullptr;
    // From the idle items, the queue prefers the one already showing this page, so its kept
    // picture can be reused. A tab without a page matches none.
    auto* item = dynamic_cast<TKTabListItem*>(list.dequeueReusableItemWithIdentifier(
        TKTabListItem::reuseIdentifierName, [&page](const QVListItem& idle) {
            const auto* tab = dynamic_cast<const TKTabListItem*>(&idle);
            return page && tab && tab->representedObject() == page;
        }));
    // A new item shows no close button or progress indicator and asks for a layout.
    if (!item) {
        item = new TKTabListItem;
        item->setShowsCloseButton(false);
        item->setShowsProgressIndicator(false);
        item->setNeedsLayout();
    }
    item->setSquished(willTabsSquish_);
    item->setFirst(index == 0);
    // The item is marked last when it is the last whole tab that fits, not the last tab overall.
    item->setLast(index == lastVisibleTabIndex());
    item->setTitle(model ? model->title() : QString());
    item->setSelected(model && model->isSelected());
    item->setRepresentedObject(page);
    item->setTabsListViewController(this);
    // Only styles that want a close button make one. The tag is the index at configuration time,
    // and the action reads it when clicked.
    if (auto* close = item->closeButton()) {
        close->setTag(std::int64_t(index));
        close->setAction([this, close, alive = weakReference()](const pf::Event&) {
            if (!alive.expired())
                closeTabButtonClick(close->tag());
        });
    }
    // Passing true also lets the style react to the new contents.
    item->setNeedsDisplay(true);
    return item;
}

bool TKTabsListViewController::implements(Operation operation) const
{
    // These are the list operations this controller answers; any other falls back to the list's
    // own behaviour.
    switch (operation) {
    case Operation::ExtentForItemAtIndex:
    case Operation::DidSelectItemsAtIndexes:
    case Operation::ItemWasDoubleClickedAtIndex:
    case Operation::ItemWasMiddleClickedAtIndex:
    case Operation::EmptyAreaWasDoubleClicked:
    case Operation::ContextMenuForItemsAtIndexes:
    case Operation::CanDragItemsAtIndexes:
    case Operation::PasteboardPropertyListForItemsAtIndexes:
    case Operation::ValidateDrop:
    case Operation::AcceptDrop:
    case Operation::ShouldRunPoof:
    case Operation::DraggingSessionEnded:
        return true;
    default:
        return false;
    }
}

void TKTabsListViewController::listViewDidSelectItemsAtIndexes(QVListView& list,
                                                               const std::optional<QVIndexSet>& indexes)
{
    // An empty or missing selection is ignored. Only the first index is passed to the window
    // controller.
    if (!indexes || indexes->empty())
        return;
    // The list takes the keyboard, so the context-menu keys work on it afterwards.
    if (pf::Window* window = list.enclosingWindow())
        window->makeFirstResponder(&list);
    if (delegate_)
        delegate_->tabsViewControllerDidSelectTabModelAtIndex(*this, *indexes->begin());
}

void TKTabsListViewController::listViewItemWasDoubleClickedAtIndex(QVListView& list, std::size_t index)
{
    // Editing titles can be turned off; then a double click on a tab does nothing.
    if (!allowsTabTitleEditing_)
        return;
    // Where the double click fell: the current event's location in the list.
    pf::Point at;
    // A recorded double-click location is used once and then cleared. Otherwise the current
    // event's screen location is converted into the list. With neither, nothing happens.
    if (lastDoubleClickLocation_) {
        at = *lastDoubleClickLocation_;
    } else if (const auto& event = pf::InputState::shared().currentEvent()) {
        at = list.convertPointFromScreen(event->screenLocation);
    } else {
        return;
    }
    lastDoubleClickLocation_.reset();
    auto* item = dynamic_cast<TKTabListItem*>(list.itemAtIndex(index));
    if (!item)
        return;
    const QPointF local = item->mapFrom(&list, at.toQt());
    const QString keyPath = item->editableKeyPathForDoubleClick(pf::Point::fromQt(local));
    // The style decides what the point edits. Page answers "title" only inside the title rect, and
    // an empty answer starts no edit.
    if (!keyPath.isEmpty())
        beginEditingListItem(item, index, keyPath);
}

void TKTabsListViewController::listViewItemWasMiddleClickedAtIndex(QVListView&, std::size_t index)
{
    // A middle click closes that tab through the window controller.
    if (delegate_)
        delegate_->tabsViewControllerDidCloseTabModelAtIndex(*this, index);
}

void TKTabsListViewController::listViewEmptyAreaWasDoubleClicked(QVListView&)
{
    // A double click on an empty part of the strip asks for a new tab.
    if (delegate_)
        delegate_->tabsViewControllerWantsNewTab(*this);
}

std::shared_ptr<pf::Menu> TKTabsListViewController::listViewContextMenuForItemsAtIndexes(QVListView&,
                                                                                         const QVIndexSet& indexes)
{
    // The menu is for the first index only. Without a delegate or with no index there is none.
    if (!delegate_ || indexes.empty())
        return nullptr;
    return delegate_->tabsViewControllerContextMenuForTabModelAtIndex(*this, *indexes.begin());
}

// ---- actions ----

void TKTabsListViewController::addButtonClicked()
{
    // Without a delegate the click does nothing.
    if (delegate_)
        delegate_->tabsViewControllerWantsNewTab(*this);
}

void TKTabsListViewController::overflowButtonClicked(const pf::Event& event)
{
    // The menu is built on a later turn, not inside the click. The destructor cancels it under
    // this key.
    delayedCalls_.performAfterDelay(
        [this, event] {
            auto menu = std::make_shared<pf::Menu>(QString());
            // Hundreds of pages: one column that scrolls, each page within reach.
            menu->setScrollsWhenTall(true);
            const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
            // A long title is cut at its end, as its tab cuts it: the menu stays a column beside the strip.
            const QFontMetrics metrics(QApplication::font("QMenu"));
            // Titles are cut at the end to about 40 average character widths. For example, a
            // 90-character title becomes its first 40 or so characters followed by an ellipsis.
            const int titleWidth = metrics.averageCharWidth() * 40;
            for (std::size_t i = 0; i < n; ++i) {
                const auto model = delegate_->tabsViewControllerTabModelAtIndex(*this, i);
                const QString title = model ? metrics.elidedText(model->title(), Qt::ElideRight, titleWidth) : QString();
                pf::MenuItem& item = menu->addItem(title, QStringLiteral("overflowTabSelected:"));
                item.setTarget(this);
                // Each entry holds both its index and its page. overflowTabSelected prefers the
                // page, because the index may be out of date by the time an entry is chosen.
                item.setTag(std::int64_t(i));
                if (model)
                    item.setRepresentedObject(pf::Variant(model->representedObject()));
                item.setState(pf::MenuItemState::Off);
            }
            // The menu opens at the overflow container, or at the list when that container is
            // missing.
            QWidget* at = overflowButtonContainerView_ ? static_cast<QWidget*>(overflowButtonContainerView_.data())
                                                       : static_cast<QWidget*>(listView_.data());
            if (at)
                pf::MenuPresenter::popUpContextMenu(menu, event, at);
        },
        std::chrono::nanoseconds(0), QStringLiteral("overflowMenu"));
}

void TKTabsListViewController::overflowTabSelected(const pf::MenuItem& item)
{
    if (!delegate_)
        return;
    // The tab chosen, wherever it is now: the tabs may have changed while the menu was open. A tab that
    // went selects nothing.
    const auto chosen = item.representedObject().toObject();
    // If the page that sat at index 4 when the menu was built is now at 3 (a tab before it
    // closed), index 3 is selected. An entry without a page falls back to its tag, and a negative
    // tag selects nothing.
    const std::size_t index = chosen ? indexOfTabWithObject(chosen.get())
                                     : item.tag() >= 0 ? std::size_t(item.tag()) : pf::NotFound;
    if (index != pf::NotFound)
        delegate_->tabsViewControllerDidSelectTabModelAtIndex(*this, index);
}

void TKTabsListViewController::closeTabButtonClick(std::int64_t tag)
{
    // A negative tag is ignored; otherwise the tab at that index is closed.
    if (delegate_ && tag >= 0)
        delegate_->tabsViewControllerDidCloseTabModelAtIndex(*this, std::size_t(tag));
}

// ---- renaming ----

QLineEdit* TKTabsListViewController::fieldEditor() const
{
    return fieldEditor_;
}

void TKTabsListViewController::beginEditingListItemAtIndex(std::size_t index, const QString& keyPath)
{
    if (!listView_)
        return;
    // The title is typed where it is seen: the tab is scrolled into view first, once the strip has its
    // size (a strip just shown is laid out on a posted request); a tab the strip cannot show is not
    // renamed blind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    revealTab(index);
    auto* item = dynamic_cast<TKTabListItem*>(listView_->itemAtIndex(index));
    // A tab with no item, a hidden item, or an item outside the visible rect gets a beep and no
    // field.
    if (!item || !item->isVisible() || !item->frame().intersects(listView_->visibleRect())) {
        pf::beep();
        return;
    }
    beginEditingListItem(item, index, keyPath);
}

void TKTabsListViewController::beginEditingListItem(TKTabListItem* item, std::size_t index, const QString& keyPath)
{
    auto* top = controllerView();
    if (!top || !delegate_)
        return;
    // Any edit already open is committed before the new one replaces it.
    if (fieldEditor_)
        stopEditing(false);
    const auto model = delegate_->tabsViewControllerTabModelAtIndex(*this, index);
    editingIndex_ = index;
    editingKeyPath_ = keyPath;
    // The page itself is kept, so stopEditing and followEditedTab find the tab even if its index
    // changes.
    editingObject_ = model ? model->representedObject() : nullptr;
    auto* field = new TKTabsListViewControllerLineEdit(*this, nullptr);
    fieldEditor_ = field;
    if (listItemStyle_) {
        if (const auto font = listItemStyle_->titleFont())
        {
            QFont qfont = font->layoutFont();
            // The style font's layout pixel size is divided by its layout scale, never below 1
            // pixel. A size of 44 with a scale of 4, say, gives 11.
            qfont.setPixelSize(std::max(1, int(std::lround(font->layoutFont().pixelSize() / pf::Font::layoutScale))));
            field->setFont(qfont);
        }
        field->setAlignment(listItemStyle_->titleTextAlignment() == pf::TextAlignment::Center ? Qt::AlignCenter
                                                                                              : Qt::AlignLeft);
    }
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("background: white;"));
    // The field starts with the page's current value for the key path; without a page it starts
    // empty.
    if (editingObject_)
        field->setText(editingObject_->valueForKeyPath(keyPath).toString());
    // In the strip's clip view, over the list: the field is clipped with the tabs and moves with its own.
    QWidget* clip = scrollView_ ? scrollView_->viewport() : static_cast<QWidget*>(top);
    // The field sits in the viewport above the list, so scrolling clips and moves it with the
    // tabs. Without a scroll view it goes in the strip's view.
    field->setParent(clip);
    field->setGeometry(fieldEditorRectForItem(clip, item, keyPath).toQt().toRect());
    field->show();
    field->raise();
    // After the reload, followEditedTab runs with the field open and places it over its tab again.
    updateAllTabModelsFromIndex(0);
    if (pf::Window* window = top->enclosingWindow())
        window->makeFirstResponder(field);
    else
        field->setFocus();
    // All the text is selected, so typing replaces the old title.
    field->selectAll();
    tryInvalidateRestorableState();
}

void TKTabsListViewController::stopEditing(bool cancel)
{
    if (!fieldEditor_)
        return;
    // Cleared first: removing the field takes its focus away, which must not end the edit again.
    TKTabsListViewControllerLineEdit* field = fieldEditor_;
    // Clearing the field pointer and cutting its signals first keeps the focus change below from
    // starting stopEditing again.
    fieldEditor_ = nullptr;
    QObject::disconnect(field, nullptr, nullptr, nullptr);
    const std::shared_ptr<pf::Object> page = std::move(editingObject_);
    editingObject_.reset();
    // The page itself, not the tab now at the index the edit began on (tabs before it may have gone); a
    // blank title would leave a blank tab and a blank overflow entry, so the page keeps its own.
    const QString text = field->text();
    // The title is written only when the edit was not cancelled, the page is still one of the
    // tabs, and the text is not blank once trimmed. Typing "  " leaves the old title.
    if (!cancel && page && indexOfTabWithObject(page.get()) != pf::NotFound && !text.trimmed().isEmpty())
        page->setValueForKeyPath(pf::Variant(text), editingKeyPath_);
    field->hide();
    // The field is deleted on a later turn, since this may run inside its own key handler or
    // signal.
    field->deleteLater();
    if (listView_)
        if (pf::Window* window = listView_->enclosingWindow())
            window->makeFirstResponder(listView_);
    updateAllTabModelsFromIndex(0);
    tryInvalidateRestorableState();
}

std::size_t TKTabsListViewController::indexOfTabWithObject(const pf::Object* object)
{
    const std::size_t n = delegate_ ? delegate_->numberOfTabsInTabsViewController(*this) : 0;
    // Pages are matched by identity. A null object, or a page that is no longer a tab, gives
    // NotFound.
    for (std::size_t i = 0; object && i < n; ++i)
        if (const auto model = delegate_->tabsViewControllerTabModelAtIndex(*this, i);
            model && model->representedObject().get() == object)
            return i;
    return pf::NotFound;
}

pf::Rect TKTabsListViewController::fieldEditorRectForItem(QWidget* top, TKTabListItem* item, const QString& keyPath)
{
    pf::Rect rect;
    if (item && top) {
        const pf::Rect inItem = item->fieldEditorRectForEditableKeyPath(keyPath);
        const QPointF origin = item->mapTo(top, inItem.origin.toQt());
        rect = pf::Rect(pf::Point::fromQt(origin), inItem.size);
    }
    // The field is 2 points larger on each side than the style's rect. A title rect of (10, 4, 80,
    // 14) gives (8, 2, 84, 18). With no item it is (−2, −2, 4, 4).
    return rect.insetBy(-2, -2);
}

void TKTabsListViewController::followEditedTab()
{
    if (!fieldEditor_)
        return;
    const std::size_t index = indexOfTabWithObject(editingObject_.get());
    // If the page is gone, the edit is cancelled rather than applied to another tab.
    if (index == pf::NotFound) {
        // The page went while its title was typed: nothing is left to rename.
        stopEditing(true);
        return;
    }
    // The stored index follows the page to its current position.
    editingIndex_ = index;
    QWidget* clip = fieldEditor_->parentWidget();
    if (!listView_ || !clip)
        return;
    if (auto* item = dynamic_cast<TKTabListItem*>(listView_->itemAtIndex(index))) {
        fieldEditor_->setGeometry(fieldEditorRectForItem(clip, item, editingKeyPath_).toQt().toRect());
        return;
    }
    // A tab scrolled out of view has no item: the field goes where the tab is, clipped away with it, and
    // comes back with it.
    const pf::Rect frame = listView_->frameForItemAtIndex(index);
    const QPointF origin = listView_->mapTo(clip, frame.origin.toQt());
    fieldEditor_->move(origin.toPoint());
}

void TKTabsListViewController::tryInvalidateRestorableState()
{
    // Only a main window controller's restorable state is marked stale.
    if (auto* controller = windowController())
        controller->invalidateRestorableState();
}

// ---- dragging ----

bool TKTabsListViewController::listViewCanDragItemsAtIndexes(QVListView&, const QVIndexSet&, const pf::Event&,
                                                              bool* slideBack)
{
    // Every tab can be dragged, and an unaccepted drag slides back.
    if (slideBack)
        *slideBack = true;
    return true;
}

pf::Variant TKTabsListViewController::listViewPasteboardPropertyListForItemsAtIndexes(QVListView&,
                                                                                    const QVIndexSet& indexes)
{
    const TKMainWindowController* controller = windowController();
    // Without a main window controller there is no identifier, so no record and no drag data.
    if (indexes.empty() || !controller)
        return {};
    // The drag begins: the page it carries is remembered itself, since the index may name another page by
    // the time of the drop.
    draggedTab_ = {*indexes.begin(), delegate_ ? delegate_->tabsViewControllerTabModelAtIndex(*this, *indexes.begin())
                                               : nullptr};
    // The index and window identifier are what listViewAcceptDrop checks against draggedTab_ and
    // the registry of windows.
    return pf::VariantMap{{QStringLiteral("tabModelIndex"), pf::Variant(std::int64_t(*indexes.begin()))},
                          {QStringLiteral("tabbedDocumentIdentifier"), pf::Variant(controller->identifier())}};
}

pf::DragOperation TKTabsListViewController::listViewValidateDrop(QVListView&, const pf::DraggingInfo& info,
                                                                 std::size_t*, int*)
{
    // Any page-type drag is offered as a move; the drop index is never retargeted.
    return info.pasteboard.hasType(TKTabsListView::pageType) ? pf::DragOp::Move : pf::DragOp::None;
}

bool TKTabsListViewController::listViewAcceptDrop(QVListView&, const pf::DraggingInfo& info, std::size_t index, int)
{
    if (!info.pasteboard.hasType(TKTabsListView::pageType))
        return false;
    const std::optional<pf::Value> plist = info.pasteboard.propertyListForType(TKTabsListView::pageType);
    if (!plist || !plist->isDictionary())
        return false;
    const pf::Value& identifier = plist->objectForKey(QStringLiteral("tabbedDocumentIdentifier"));
    const pf::Value& tabIndex = plist->objectForKey(QStringLiteral("tabModelIndex"));
    // The record must hold a string identifier and a non-negative integer index, or the drop is
    // refused.
    if (!identifier.isString() || !tabIndex.isInteger() || tabIndex.integerValue() < 0)
        return false;
    // The source window may have closed since the drag began, and its tabs may have changed: a script may
    // have added or removed pages meanwhile, so the page is the one this strip's drag began with, wherever
    // it is now; gone, or not a drag begun here, the drop is refused.
    TKMainWindowController* source = TKMainWindowController::windowControllerForIdentifier(identifier.asString());
    // The drop must land in the window whose strip began this drag, with the same index it began
    // with.
    if (!source || source != windowController() || draggedTab_.first != std::size_t(tabIndex.integerValue()))
        return false;
    const std::shared_ptr<TKTabModel> model = draggedTab_.second.lock();
    // The page is found at its current index. A page closed since the drag began refuses the drop.
    const std::size_t current = model ? source->indexOfTabModel(model.get()) : pf::NotFound;
    if (current == pf::NotFound)
        return false;
    const std::size_t last = source->numberOfTabs() - 1;
    // The destination is clamped to the last tab. With five tabs, dropping tab 1 past the end
    // gives destination 4: the tab is removed at 1 and added at 4, becoming last. A drop onto its
    // own place succeeds without changes.
    const std::size_t destination = std::min(index, last);
    if (current == destination)
        return true;
    {
        // One step: undoing a reorder must not leave the page out.
        pf::UndoManager* undo = source->windowUndoManager();
        // The removal and the addition form a single undo step, named from "Reorder %@" with the
        // window's name for its tabs. The group closes at the brace, before the reload.
        pf::UndoGrouping group(undo);
        source->removeTabModelAtIndex(current);
        source->addTabModel(model, destination);
        if (undo)
            undo->setActionName(pf::localized(QStringLiteral("Reorder %@")).replace(QLatin1String("%@"), source->nameForTabModels()));
    }
    updateAllTabModelsFromIndex(0);
    // The moved tab becomes the window's selected tab at its new index.
    source->setSelectedTabIndex(destination);
    return true;
}

bool TKTabsListViewController::listViewShouldRunPoofAt(QVListView&, pf::Point, const QVIndexSet&)
{
    // A tab dragged out of the strip is never removed.
    updateAllTabModelsFromIndex(0);
    return false;
}

void TKTabsListViewController::listViewDraggingSessionEnded(QVListView&, pf::Point, pf::DragOperation)
{
    // The remembered drag is cleared, so a stale record cannot match a later drop.
    draggedTab_ = {pf::NotFound, {}};
    TKMainWindowController* controller = windowController();
    // A window left with no tabs after the drag is closed.
    if (controller && controller->numberOfTabs() == 0)
        controller->close();
}
