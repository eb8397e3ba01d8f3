/*
 * Lays out a window's main area as nested split views. An outer split holds the left column, a
 * centre split and the right column; the centre split holds the top, middle and bottom regions,
 * and each side column has its own split for its top and bottom halves. A region opens when its
 * container is inserted into its split and closes when the container is moved onto a hidden shelf,
 * so containers and their clients live on between openings. Sizes are saved per region and per
 * identifier through defaults_, 100 ms after the last resize, and read back clamped to bounds. The
 * two outer splits are resized by this view through uber::resizeAxis, which records when a side
 * was squeezed so that squeezed size is not saved.
 */
#include "shell/IDEUberView.h"

#include "platform/foundation/UserDefaultsStore.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Window.h"
#include "shell/IDEUberViewSplitView.h"
#include "shell/QVHintView.h"

#include <QPalette>

#include <algorithm>
#include <chrono>
#include <cmath>

using uber::Extent;
using uber::Region;

namespace {

// As large as a split view allows: the split view shrinks it to fit.
constexpr double huge = 10000;

// The debounced store is scheduled under this tag, so a new schedule cancels only the pending
// store and leaves the next-turn restores queued on calls_ alone.
const QString storeTag = QStringLiteral("storeSplitPositions");

// A hint panel of the window's background colour whose children fill it; the hint shows while it has one.
class RegionView : public QVHintView {
public:
    // Empty regions take the widget palette's Window colour and so match the window background.
    explicit RegionView(const pf::Rect& frame) : QVHintView(frame)
    {
        setColor(pf::Color::fromQt(palette().color(QPalette::Window)));
    }

protected:
    // Every child widget gets the full bounds: pf::View children through setFrame, plain QWidgets
    // through setGeometry. Children that are not widgets are skipped.
    void layoutSubviews() override
    {
        for (QObject* o : children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w)
                continue;
            if (auto* v = dynamic_cast<pf::View*>(w))
                v->setFrame(bounds());
            else
                w->setGeometry(rect());
        }
    }
};

// Turns the menu item's represented object into the key under which a region's sizes are saved.
// Strings pass through, integers become decimal text, and reals use 17 significant digits so
// distinct doubles give distinct keys (0.1 becomes "0.10000000000000001"). A null sender or any
// other type gives no identifier.
uber::Identifier identifierOf(const pf::MenuItem* sender)
{
    if (!sender)
        return std::nullopt;
    const pf::Variant& v = sender->representedObject();
    switch (v.type()) {
    case pf::Variant::Type::String:
        return v.toString();
    case pf::Variant::Type::Integer:
        return QString::number(v.toInt());
    case pf::Variant::Type::Real:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return std::nullopt;
    }
}

// Origin and length along one axis, in the form uber::resizeAxis takes.
uber::Span spanX(const pf::Rect& r) { return {r.x(), r.width()}; }
uber::Span spanY(const pf::Rect& r) { return {r.y(), r.height()}; }

} // namespace

// Lets other code create region panels without seeing the RegionView class.
pf::View* IDEUberMakeRegionView(const pf::Rect& frame) { return new RegionView(frame); }

void IDEUberSetRegionHint(pf::View* region, const QString& hint)
{
    // Only panels made by IDEUberMakeRegionView take a hint; any other view is ignored. The
    // redisplay request makes the new text show.
    if (auto* r = dynamic_cast<RegionView*>(region)) {
        r->setHintText(hint);
        r->setNeedsDisplay();
    }
}

// ---- the internal delegate ----

double IDEUberViewSplitViewDelegateInternal::splitViewConstrainSplitPosition(pf::SplitView& splitView, double proposed,
                                                                          int index)
{
    // Once the uber view has been detached, proposed positions pass through unchanged.
    return uberView_ ? uberView_->columnSplitViewConstrainSplitPosition(splitView, proposed, index) : proposed;
}

void IDEUberViewSplitViewDelegateInternal::splitViewDidResizeSubviews(pf::SplitView& splitView)
{
    if (!uberView_)
        return;
    // Moving a column divider also schedules a save, because the column's top height is one of the
    // saved sizes.
    uberView_->scheduleStoreSplitPositions();
    const IDEUberView& u = *uberView_;
    // The outer vertical split repaints only for the two side-column splits, and only while the
    // left column shows both halves or the right column shows either half.
    const bool columnSplit = &splitView == u.leftView() || &splitView == u.rightView();
    if (columnSplit && ((u.isLeftTopViewOpen() && u.isLeftBottomViewOpen()) || u.isRightTopViewOpen()
                        || u.isRightBottomViewOpen()))
        u.verticalSplitView()->update();
}

// ---- construction ----

namespace {
int styleFromSettings()
{
    // A true defaults value gives style 2, which the constructor maps to thin dividers; false or a
    // missing value gives 1, which maps to thick.
    return pf::UserDefaultsStore::standard().boolForKey(QLatin1String(uber::dividerStyleKey)) ? 2 : 1;
}
} // namespace

IDEUberView::IDEUberView(const pf::Rect& frame, QWidget* parent) : IDEUberView(frame, styleFromSettings(), parent) {}

// The constructor also takes the style explicitly, so the defaults are not read.
IDEUberView::IDEUberView(const pf::Rect& frame, int dividerStyle, QWidget* parent)
    : QVView(frame, parent), splitViewDividerStyle_(dividerStyle)
{
    // These preferred sizes apply when nothing is stored: 200 for side widths and column top
    // heights, 175 for top and bottom heights.
    leftWidthBounds.preferred = 200;
    rightWidthBounds.preferred = 200;
    leftTopHeightBounds.preferred = 200;
    rightTopHeightBounds.preferred = 200;
    topHeightBounds.preferred = 175;
    bottomHeightBounds.preferred = 175;

    // The hidden shelf parents the containers of closed regions, so those containers and their
    // clients stay alive out of sight.
    shelf_ = new QWidget(this);
    shelf_->hide();
    const auto style = dividerStyle == 2 ? pf::SplitViewDividerStyle::Thin : pf::SplitViewDividerStyle::Thick;
    const double w = frame.width(), h = frame.height();
    // Every split starts at this view's full size; the split that arranges it fits it afterwards.
    auto makeSplit = [&](bool vertical, pf::SplitViewDelegate* delegate) {
        auto* s = new IDEUberViewSplitView(pf::Rect(0, 0, w, h), this);
        s->setVertical(vertical);
        s->setDividerStyle(style);
        s->setDelegate(delegate);
        return s;
    };
    // Region panels made through this start on the shelf, that is, closed.
    auto shelved = [this](const pf::Rect& r) {
        pf::View* v = IDEUberMakeRegionView(r);
        v->setParent(shelf_);
        return v;
    };

    // Only the outer vertical split is a direct subview; the centre split and middle panel are the
    // only arranged views at start, so every side region starts closed.
    verticalSplitView_ = makeSplit(true, this);
    addSubview(verticalSplitView_, pf::Rect(0, 0, w, h));
    leftSuperview_ = shelved(pf::Rect(0, 0, leftWidthBounds.preferred, huge));
    horizontalSplitView_ = makeSplit(false, this);
    verticalSplitView_->addArrangedSubview(horizontalSplitView_);
    // Placed at the trailing edge: with a width of 1000 and both preferred widths at 200, x is 600
    // and the width 200.
    rightSuperview_ = shelved(pf::Rect(w - leftWidthBounds.preferred - rightWidthBounds.preferred, 0,
                                       rightWidthBounds.preferred, huge));
    topSuperview_ = shelved(pf::Rect(0, 0, huge, topHeightBounds.preferred));
    midSuperview_ = IDEUberMakeRegionView(pf::Rect(0, 0, w, h));
    horizontalSplitView_->addArrangedSubview(midSuperview_);
    bottomSuperview_ = shelved(pf::Rect(0, 0, huge, bottomHeightBounds.preferred));

    // Created before the column splits, which take it as their delegate.
    internalDelegate_ = std::make_unique<IDEUberViewSplitViewDelegateInternal>(this);

    leftSplitView_ = makeSplit(false, internalDelegate_.get());
    leftSuperview_->addSubview(leftSplitView_, leftSuperview_->bounds());
    leftTopSuperview_ = shelved(pf::Rect(0, 0, leftWidthBounds.preferred, huge));
    leftBottomSuperview_ = shelved(pf::Rect(0, 0, leftWidthBounds.preferred, huge));
    rightSplitView_ = makeSplit(false, internalDelegate_.get());
    rightSuperview_->addSubview(rightSplitView_, rightSuperview_->bounds());
    rightTopSuperview_ = shelved(pf::Rect(0, 0, rightWidthBounds.preferred, huge));
    rightBottomSuperview_ = shelved(pf::Rect(0, 0, rightWidthBounds.preferred, huge));

    // The resize captures start empty.
    resetCapturing();
}

IDEUberView::~IDEUberView()
{
    // Cancelling every pending call drops the debounced save and any next-turn restore, since both
    // capture this.
    calls_.cancelPreviousPerformRequests();
    // The split views must not call back into a layout that is going.
    for (IDEUberViewSplitView* s : {verticalSplitView_, horizontalSplitView_, leftSplitView_, rightSplitView_}) {
        s->setDelegate(nullptr);
        s->setUberView(nullptr);
    }
    // Column splits still call the internal delegate during teardown; detached, it passes proposed
    // positions through unchanged.
    internalDelegate_->setUberView(nullptr);
}

// These return the column splits rather than the containers; the internal delegate compares split
// views against them.
pf::View* IDEUberView::leftView() const { return leftSplitView_; }
pf::View* IDEUberView::rightView() const { return rightSplitView_; }

void IDEUberView::setSplitViewDividerStyle(int style)
{
    splitViewDividerStyle_ = style;
    // Laying each split out at once makes it use the divider thickness that goes with the new
    // style.
    for (IDEUberViewSplitView* s : {verticalSplitView_, horizontalSplitView_, leftSplitView_, rightSplitView_})
        s->layoutNow(); // the thickness follows the style
    update();
}

void IDEUberView::setDrawsAsMain(bool main)
{
    // A repaint happens only when the main-window state actually changes.
    if (drawsAsMain_ == main)
        return;
    drawsAsMain_ = main;
    update();
}

void IDEUberView::viewDidMoveToWindow()
{
    QVView::viewDidMoveToWindow();
    // Reads the enclosing window's main state; with no window the flag is left as it is.
    const auto follow = [this] {
        if (pf::Window* window = enclosingWindow())
            setDrawsAsMain(window->isMainWindow());
    };
    windowObservers_ = QVObserveMainState(*this, follow);
    // Called at once so the flag is right before the first notification arrives.
    follow();
}

void IDEUberView::drawRect(pf::GraphicsContext& context, const pf::Rect& dirtyRect)
{
    context.setFillColor(pf::Color::white());
    context.fillRect(dirtyRect);
}

void IDEUberView::layoutSubviews()
{
    // Only the outer split is placed here; every other frame comes from the chain of split views
    // below it.
    verticalSplitView_->setFrame(bounds());
}

void IDEUberView::setClient(QPointer<QWidget>& slot, QWidget* view, pf::View* container)
{
    // Setting the same client again does nothing. A null view just empties the slot.
    if (slot == view)
        return;
    // Taken out, not hidden: a view hidden here would stay hidden in the region it moves to next.
    if (slot)
        pf::View::moveWidget(slot, nullptr);
    // The new client fills its container and is kept in the slot so the next call can take it out.
    slot = view;
    if (view)
        container->addSubview(view, container->bounds());
}

void IDEUberView::redisplay(std::initializer_list<QWidget*> views)
{
    for (QWidget* v : views)
        v->update();
}

// A container already arranged is left alone, so repeated opens never add it twice.
void IDEUberView::insertContainer(pf::SplitView* split, pf::View* container, pf::View* first, pf::View* last)
{
    if (split->containsArrangedSubview(container))
        return;
    split->addArrangedSubview(container);
    // Ranks put first at 0, last at 2 and anything else at 1, and the arranged views are ordered
    // by rank. Opening right onto [centre] gives [centre, right]; then opening left gives [centre,
    // right, left], reordered to [left, centre, right].
    const auto rank = [first, last](const pf::View* v) { return v == first ? 0 : v == last ? 2 : 1; };
    split->sortArrangedSubviews([&rank](const pf::View* a, const pf::View* b) { return rank(a) - rank(b); });
}

void IDEUberView::removeContainer(pf::SplitView* split, pf::View* container)
{
    if (!split->containsArrangedSubview(container))
        return;
    split->removeArrangedSubview(container);
    // Moved to the shelf after removal so the container and its client stay alive and hidden.
    container->setParent(shelf_);
}

// ---- regions ----

void IDEUberView::openLeftView(const pf::MenuItem* sender)
{
    // The flag is set first because the stored sizes read during the restore below count as 0
    // while the region is closed.
    setOpen(Region::Left, true);
    insertContainer(verticalSplitView_, leftSuperview_, leftSuperview_, rightSuperview_);
    // Both halves go in with the column; openColumnRegion removes a closed half afterwards.
    insertContainer(leftSplitView_, leftTopSuperview_, leftTopSuperview_, leftBottomSuperview_);
    insertContainer(leftSplitView_, leftBottomSuperview_, leftTopSuperview_, leftBottomSuperview_);
    // The identifier chosen here selects which saved width the restore reads; a null sender clears
    // it.
    currentLeftIdentifier_ = identifierOf(sender);
    restoreLeftSplitPosition();
    redisplay({horizontalSplitView_, verticalSplitView_, leftSplitView_, this});
}

void IDEUberView::closeLeftView(const pf::MenuItem*)
{
    setOpen(Region::Left, false);
    // The column's halves stay in the column split and their open flags are kept, so reopening the
    // column shows the same halves.
    removeContainer(verticalSplitView_, leftSuperview_);
    redisplay({horizontalSplitView_, verticalSplitView_, this});
}

IDEUberView::Column IDEUberView::leftColumn()
{
    // Bundles one side column's regions, split, containers and member functions so
    // openColumnRegion and closeColumnRegion serve both columns; the left column does not restore
    // a second time.
    return {Region::LeftTop, Region::LeftBottom, leftSplitView_, leftTopSuperview_, leftBottomSuperview_,
            &IDEUberView::openLeftView, &IDEUberView::closeLeftView, &IDEUberView::restoreLeftTopSplitPosition, false};
}

IDEUberView::Column IDEUberView::rightColumn()
{
    // Again on the next turn, once the split views have laid the new container out.
    return {Region::RightTop, Region::RightBottom, rightSplitView_, rightTopSuperview_, rightBottomSuperview_,
            &IDEUberView::openRightView, &IDEUberView::closeRightView, &IDEUberView::restoreRightTopSplitPosition, true};
}

void IDEUberView::openColumnRegion(const Column& c, bool top, const pf::MenuItem* sender)
{
    // Opening a half opens the whole column, which inserts both halves, then makes sure this half
    // is present.
    setOpen(top ? c.top : c.bottom, true);
    (this->*c.openColumn)(sender);
    insertContainer(c.split, top ? c.topContainer : c.bottomContainer, c.topContainer, c.bottomContainer);
    // With the other half open too, the column's divider is restored. Otherwise the other half is
    // closed so only this half shows: opening LeftTop with LeftBottom closed inserts both, then
    // removes the bottom container.
    if (isOpen(top ? c.bottom : c.top)) {
        (this->*c.restoreSplit)();
        if (c.restoresAgain)
            calls_.performAfterDelay([this, restore = c.restoreSplit] { (this->*restore)(); }, pf::Nanoseconds(0));
    } else {
        closeColumnRegion(c, !top);
    }
    redisplay({c.split, this});
}

void IDEUberView::closeColumnRegion(const Column& c, bool top)
{
    // Closing the last open half of a column closes the whole column as well.
    setOpen(top ? c.top : c.bottom, false);
    removeContainer(c.split, top ? c.topContainer : c.bottomContainer);
    redisplay({c.split});
    if (!isOpen(top ? c.bottom : c.top))
        (this->*c.closeColumn)(nullptr);
    redisplay({this});
}

// Each call builds a fresh Column, so the descriptors hold current pointers.
void IDEUberView::openLeftTopView(const pf::MenuItem* sender) { openColumnRegion(leftColumn(), true, sender); }
void IDEUberView::closeLeftTopView(const pf::MenuItem*) { closeColumnRegion(leftColumn(), true); }
void IDEUberView::openLeftBottomView(const pf::MenuItem* sender) { openColumnRegion(leftColumn(), false, sender); }
void IDEUberView::closeLeftBottomView(const pf::MenuItem*) { closeColumnRegion(leftColumn(), false); }
void IDEUberView::openRightTopView(const pf::MenuItem* sender) { openColumnRegion(rightColumn(), true, sender); }
void IDEUberView::closeRightTopView(const pf::MenuItem*) { closeColumnRegion(rightColumn(), true); }
void IDEUberView::openRightBottomView(const pf::MenuItem* sender) { openColumnRegion(rightColumn(), false, sender); }
void IDEUberView::closeRightBottomView(const pf::MenuItem*) { closeColumnRegion(rightColumn(), false); }

void IDEUberView::openRightView(const pf::MenuItem* sender)
{
    setOpen(Region::Right, true);
    // The left container is ranked first and the right one last, so the right column always lands
    // after the centre.
    insertContainer(verticalSplitView_, rightSuperview_, leftSuperview_, rightSuperview_);
    insertContainer(rightSplitView_, rightTopSuperview_, rightTopSuperview_, rightBottomSuperview_);
    insertContainer(rightSplitView_, rightBottomSuperview_, rightTopSuperview_, rightBottomSuperview_);
    // The right column's size is saved under this identifier.
    currentRightIdentifier_ = identifierOf(sender);
    restoreRightSplitPosition();
    redisplay({horizontalSplitView_, verticalSplitView_, rightSplitView_, this});
}

void IDEUberView::closeRightView(const pf::MenuItem*)
{
    setOpen(Region::Right, false);
    removeContainer(verticalSplitView_, rightSuperview_);
    redisplay({horizontalSplitView_, verticalSplitView_, this});
}

void IDEUberView::openTopView(const pf::MenuItem* sender)
{
    setOpen(Region::Top, true);
    // Top is ranked first and bottom last, keeping the middle panel between them.
    insertContainer(horizontalSplitView_, topSuperview_, topSuperview_, bottomSuperview_);
    currentTopIdentifier_ = identifierOf(sender);
    restoreTopSplitPosition();
    redisplay({horizontalSplitView_, verticalSplitView_, this});
}

void IDEUberView::closeTopView(const pf::MenuItem*)
{
    setOpen(Region::Top, false);
    removeContainer(horizontalSplitView_, topSuperview_);
    redisplay({horizontalSplitView_, verticalSplitView_, this});
}

void IDEUberView::openBottomView(const pf::MenuItem* sender)
{
    setOpen(Region::Bottom, true);
    insertContainer(horizontalSplitView_, bottomSuperview_, topSuperview_, bottomSuperview_);
    // The bottom height is saved under this identifier.
    currentBottomIdentifier_ = identifierOf(sender);
    restoreBottomSplitPosition();
    redisplay({horizontalSplitView_, verticalSplitView_, bottomSuperview_, this});
}

void IDEUberView::closeBottomView(const pf::MenuItem*)
{
    setOpen(Region::Bottom, false);
    removeContainer(horizontalSplitView_, bottomSuperview_);
    redisplay({horizontalSplitView_, verticalSplitView_, this});
}

// Flips the flag, then opens or closes; both set the flag again to the same value. Only opening
// uses the sender, to pick up its identifier.
#define QV_UBER_TOGGLE(Name, Flag)                                                                              \
    void IDEUberView::toggle##Name##View(const pf::MenuItem* sender)                                            \
    {                                                                                                            \
        setOpen(Region::Flag, !isOpen(Region::Flag));                                                           \
        if (isOpen(Region::Flag))                                                                                \
            open##Name##View(sender);                                                                            \
        else                                                                                                     \
            close##Name##View(sender);                                                                           \
    }
// One toggle for each of the eight regions.
QV_UBER_TOGGLE(Left, Left)
QV_UBER_TOGGLE(LeftTop, LeftTop)
QV_UBER_TOGGLE(LeftBottom, LeftBottom)
QV_UBER_TOGGLE(Right, Right)
QV_UBER_TOGGLE(RightTop, RightTop)
QV_UBER_TOGGLE(RightBottom, RightBottom)
QV_UBER_TOGGLE(Top, Top)
QV_UBER_TOGGLE(Bottom, Bottom)
#undef QV_UBER_TOGGLE

void IDEUberView::setLeftViewWidth(double width)
{
    // With the left column closed, divider 0 is the right one.
    if (isLeftViewOpen())
        verticalSplitView_->moveDivider(width, 0);
}

// ---- persistence ----

void IDEUberView::storeOpenStates()
{
    // Every region's open flag is written, then flushed to disk.
    for (int i = 0; i < uber::regionCount; ++i)
        defaults_.storeOpenState(Region(i), open_[i]);
    defaults_.synchronize();
}

void IDEUberView::storeExtentIf(bool condition, Extent extent, double measured, const uber::Identifier& identifier)
{
    // A size forced by fitting is not the user's choice and is not saved. Stored 300 with the
    // window narrowed to give 250 marks the side squeezed, so 250 is skipped and 300 stays stored.
    if (condition && !fittedSides_[int(extent)].squeezed)
        defaults_.storeExtent(extent, measured, identifier);
}

void IDEUberView::storeLeftSplitPosition()
{
    // The width is read from the container and saved only while the column is open.
    storeExtentIf(isLeftViewOpen(), Extent::LeftWidth, leftSuperview_->frame().width(), currentLeftIdentifier_);
}

void IDEUberView::storeRightSplitPosition()
{
    storeExtentIf(isRightViewOpen(), Extent::RightWidth, rightSuperview_->frame().width(), currentRightIdentifier_);
}

void IDEUberView::storeTopSplitPosition()
{
    storeExtentIf(isTopViewOpen(), Extent::TopHeight, topSuperview_->frame().height(), currentTopIdentifier_);
}

void IDEUberView::storeBottomSplitPosition()
{
    double h = 0;
    // The bottom height is measured on the client view rather than the container: a pf::View
    // through its frame, a plain widget through height(), and 0 when there is no client.
    if (const auto* v = dynamic_cast<const pf::View*>(bottomView_.data()))
        h = v->frame().height();
    else if (bottomView_)
        h = double(bottomView_->height());
    storeExtentIf(isBottomViewOpen(), Extent::BottomHeight, h, currentBottomIdentifier_);
}

void IDEUberView::storeLeftTopSplitPosition()
{
    // A column's top height is saved only while the column and both its halves are open, since
    // only then is there a divider; it is keyed by the column's identifier.
    storeExtentIf(isLeftViewOpen() && isLeftTopViewOpen() && isLeftBottomViewOpen(), Extent::LeftTopHeight,
                  leftTopSuperview_->frame().height(), currentLeftIdentifier_);
}

void IDEUberView::storeRightTopSplitPosition()
{
    storeExtentIf(isRightViewOpen() && isRightTopViewOpen() && isRightBottomViewOpen(), Extent::RightTopHeight,
                  rightTopSuperview_->frame().height(), currentRightIdentifier_);
}

// Runs from the debounced timer after a burst of resizes.
void IDEUberView::storeSplitPositions()
{
    // This write also flushes to disk, before any size is written.
    storeOpenStates();
    storeLeftSplitPosition();
    storeRightSplitPosition();
    storeTopSplitPosition();
    storeBottomSplitPosition();
    storeLeftTopSplitPosition();
    storeRightTopSplitPosition();
    // The sizes too are on disk once the burst of resizes is over.
    defaults_.synchronize();
}

double IDEUberView::storedExtent(Extent extent, Region regionOpen, const uber::Identifier& identifier,
                                 const uber::ExtentBounds& bounds) const
{
    // A closed region contributes 0, so it takes no space.
    if (!isOpen(regionOpen))
        return 0;
    // The saved value for this identifier, or the preferred size when none exists, is clamped to
    // the bounds.
    return uber::withinBounds(defaults_.storedExtent(extent, identifier).value_or(bounds.preferred), bounds);
}

double IDEUberView::storedLeftSplitPosition() const
{
    return storedExtent(Extent::LeftWidth, Region::Left, currentLeftIdentifier_, leftWidthBounds);
}

double IDEUberView::storedRightSplitPosition() const
{
    return storedExtent(Extent::RightWidth, Region::Right, currentRightIdentifier_, rightWidthBounds);
}

double IDEUberView::storedTopSplitPosition() const
{
    return storedExtent(Extent::TopHeight, Region::Top, currentTopIdentifier_, topHeightBounds);
}

double IDEUberView::storedBottomSplitPosition() const
{
    return storedExtent(Extent::BottomHeight, Region::Bottom, currentBottomIdentifier_, bottomHeightBounds);
}

double IDEUberView::storedLeftTopSplitPosition() const
{
    // A column top height depends on its column being open, not on the half.
    return storedExtent(Extent::LeftTopHeight, Region::Left, currentLeftIdentifier_, leftTopHeightBounds);
}

double IDEUberView::storedRightTopSplitPosition() const
{
    return storedExtent(Extent::RightTopHeight, Region::Right, currentRightIdentifier_, rightTopHeightBounds);
}

void IDEUberView::restoreOpenStates()
{
    // Only regions with a saved flag change; the rest keep their current state.
    for (int i = 0; i < uber::regionCount; ++i)
        if (const auto stored = defaults_.storedOpenState(Region(i)))
            open_[i] = *stored;
}

void IDEUberView::restoreSplitPositions()
{
    // Flags come first because every stored size below depends on whether its region is open.
    restoreOpenStates();
    restoreLeftSplitPosition();
    restoreRightSplitPosition();
    restoreTopSplitPosition();
    restoreBottomSplitPosition();
    restoreLeftTopSplitPosition();
    restoreRightTopSplitPosition();
}

void IDEUberView::reflectStoredOpenStates()
{
    // Replays the opens for regions marked open, with a null sender, which clears each region's
    // current identifier.
    restoreOpenStates();
    using Open = void (IDEUberView::*)(const pf::MenuItem*);
    const std::pair<Region, Open> opens[] = {
        {Region::Left, &IDEUberView::openLeftView},         {Region::LeftTop, &IDEUberView::openLeftTopView},
        {Region::LeftBottom, &IDEUberView::openLeftBottomView}, {Region::Right, &IDEUberView::openRightView},
        {Region::RightTop, &IDEUberView::openRightTopView},   {Region::RightBottom, &IDEUberView::openRightBottomView},
        {Region::Top, &IDEUberView::openTopView},             {Region::Bottom, &IDEUberView::openBottomView},
    };
    // Columns are opened before their halves, so each half finds its column split already filled.
    for (const auto& [region, open] : opens)
        if (isOpen(region))
            (this->*open)(nullptr);
}

void IDEUberView::resetToPreferredSplitPositions(const pf::MenuItem*)
{
    // Only the four outer sizes are removed; the column top heights stay stored.
    for (const Extent e : {Extent::LeftWidth, Extent::RightWidth, Extent::TopHeight, Extent::BottomHeight})
        defaults_.removeExtent(e);
    defaults_.synchronize();
    // With those entries gone, the restore falls back to the preferred sizes.
    restoreSplitPositions();
}

// The restores give provisional frames, which the split view's layout then settles at once: the side
// columns' own splits are placed next, and need their column's real height.
void IDEUberView::restoreLeftSplitPosition()
{
    // Width 200 moves a centre at x 0 and 1000 wide to x 200 and 800 wide; the left container
    // takes 200, and the layout then settles both.
    const double w = storedLeftSplitPosition();
    pf::Rect centre = horizontalSplitView_->frame();
    centre.origin.x = w;
    centre.size.width -= w;
    horizontalSplitView_->setFrame(centre);
    leftSuperview_->setFrameSize(pf::Size(w, leftSuperview_->frame().height()));
    verticalSplitView_->layoutNow();
}

void IDEUberView::restoreRightSplitPosition()
{
    const double w = storedRightSplitPosition();
    const double v = verticalSplitView_->frame().width();
    pf::Rect centre = horizontalSplitView_->frame();
    // The centre takes what the left and right leave, never below 0: a total of 1200 with left 200
    // and right 250 gives 750, and the right container starts at 950.
    centre.size.width = std::max(0.0, v - std::fabs(leftSuperview_->frame().width()) - w);
    horizontalSplitView_->setFrame(centre);
    pf::Rect right = rightSuperview_->frame();
    right.origin.x = v - w;
    right.size.width = w;
    rightSuperview_->setFrame(right);
    verticalSplitView_->layoutNow();
}

void IDEUberView::restoreTopSplitPosition()
{
    const double h = storedTopSplitPosition();
    const double t = horizontalSplitView_->dividerThickness();
    pf::Rect mid = midSuperview_->frame();
    mid.origin.y = h;
    // The middle panel starts at h and shrinks by h less the divider: h 175, divider 1 and height
    // 600 give 426.
    mid.size.height = std::max(0.0, mid.height() - (h - t));
    midSuperview_->setFrame(mid);
    topSuperview_->setFrameSize(pf::Size(topSuperview_->frame().width(), h));
    horizontalSplitView_->layoutNow();
}

void IDEUberView::restoreBottomSplitPosition()
{
    const double h = storedBottomSplitPosition();
    const double t = horizontalSplitView_->dividerThickness();
    pf::Rect mid = midSuperview_->frame();
    // The middle gets the total less the top, the bottom and one divider: 800 with top 0, bottom
    // 175 and divider 1 gives 624, and the bottom starts at 625.
    mid.size.height = std::max(0.0, horizontalSplitView_->frame().height() - std::fabs(topSuperview_->frame().height()) - h - t);
    midSuperview_->setFrame(mid);
    bottomSuperview_->setFrame(pf::Rect(bottomSuperview_->frame().x(), mid.maxY() + t, huge, h));
    horizontalSplitView_->layoutNow();
}

void IDEUberView::restoreLeftTopSplitPosition()
{
    const double h = storedLeftTopSplitPosition();
    const double t = leftSplitView_->dividerThickness();
    // The bottom half gets its place below the divider first, so setting the divider below has
    // both halves sized.
    if (isLeftBottomViewOpen()) {
        const pf::Rect b = leftSplitView_->bounds();
        leftBottomSuperview_->setFrame(pf::Rect(b.x(), h + t, b.width(), std::max(0.0, b.height() - h - t)));
    }
    leftSplitView_->setPosition(h, 0);
}

void IDEUberView::restoreRightTopSplitPosition()
{
    // The right column only moves its divider.
    rightSplitView_->setPosition(storedRightTopSplitPosition(), 0);
}

// ---- dividers and resizing ----

void IDEUberView::resetCapturing()
{
    // Dropping the captures makes the next resize start afresh on both axes.
    columnCapture_.reset();
    rowCapture_.reset();
}

void IDEUberView::scheduleStoreSplitPositions()
{
    // Each resize cancels the pending save and reschedules it 100 ms out, so a drag writes once
    // when it stops.
    calls_.cancelPreviousPerformRequests(storeTag);
    pendingStore_ = calls_.performAfterDelay([this] { storeSplitPositions(); }, std::chrono::milliseconds(100), storeTag);
}

// A drag asking for its limits drops the capture of its axis: the outer vertical split's for
// columns, the centre split's for rows. The column splits use the internal delegate, which does
// not forward these calls.
double IDEUberView::splitViewConstrainMinCoordinate(pf::SplitView& splitView, double proposed, int)
{
    (&splitView == verticalSplitView_ ? columnCapture_ : rowCapture_).reset();
    return proposed;
}

double IDEUberView::splitViewConstrainMaxCoordinate(pf::SplitView& splitView, double proposed, int)
{
    (&splitView == verticalSplitView_ ? columnCapture_ : rowCapture_).reset();
    return proposed;
}

// Only the outer splits are snapped here; any other split gets its proposal back.
double IDEUberView::splitViewConstrainSplitPosition(pf::SplitView& splitView, double proposed, int index)
{
    if (&splitView == verticalSplitView_)
        return vSplitViewConstrainSplitPosition(proposed, index);
    if (&splitView == horizontalSplitView_)
        return hSplitViewConstrainSplitPosition(proposed, index);
    return proposed;
}

double IDEUberView::vSplitViewConstrainSplitPosition(double proposed, int index) const
{
    const uber::SnapInput in{proposed, verticalSplitView_->frame().width(), verticalSplitView_->dividerThickness(),
                             snapTolerance};
    // Divider indices shift with the open columns: with left open, 0 is the left divider and 1 the
    // right; with left closed, 0 is the right divider. While the right column is open its edge
    // limits the left divider.
    if (isLeftViewOpen() && index == 0)
        return uber::snapLeadingDivider(in, leftWidthBounds,
                                        isRightViewOpen() ? std::optional(rightSuperview_->frame().x()) : std::nullopt);
    if ((!isLeftViewOpen() && index == 0) || (isLeftViewOpen() && index == 1))
        return uber::snapTrailingDivider(in, rightWidthBounds, horizontalSplitView_->frame().x());
    return proposed;
}

double IDEUberView::hSplitViewConstrainSplitPosition(double proposed, int index) const
{
    const uber::SnapInput in{proposed, horizontalSplitView_->frame().height(), horizontalSplitView_->dividerThickness(),
                             snapTolerance};
    // The same rule as for columns, with the bottom edge limiting the top divider.
    if (isTopViewOpen() && index == 0)
        return uber::snapLeadingDivider(in, topHeightBounds,
                                        isBottomViewOpen() ? std::optional(bottomSuperview_->frame().y()) : std::nullopt);
    if ((!isTopViewOpen() && index == 0) || (isTopViewOpen() && index == 1))
        return uber::snapTrailingDivider(in, bottomHeightBounds, midSuperview_->frame().y());
    return proposed;
}

double IDEUberView::columnSplitViewConstrainSplitPosition(const pf::SplitView& splitView, double proposed,
                                                          int index) const
{
    const bool left = &splitView == leftSplitView_;
    // A column split only ever holds its top and bottom containers, so divider 0 is its only
    // divider; anything else passes through.
    if (index != 0 || (!left && &splitView != rightSplitView_))
        return proposed;
    const uber::SnapInput in{proposed, splitView.frame().height(), splitView.dividerThickness(), snapTolerance};
    return left ? uber::snapColumnSplit(in, leftTopHeightBounds, isLeftTopViewOpen(), isLeftBottomViewOpen())
                : uber::snapColumnSplit(in, rightTopHeightBounds, isRightTopViewOpen(), isRightBottomViewOpen());
}

bool IDEUberView::splitViewResizeSubviews(pf::SplitView& splitView, pf::Size)
{
    // True only for the two outer splits, whose subviews this view places itself.
    if (&splitView == verticalSplitView_)
        vSplitViewResizeSubviews();
    else if (&splitView == horizontalSplitView_)
        hSplitViewResizeSubviews();
    else
        return false;
    return true;
}

void IDEUberView::noteFit(Extent extent, bool open, double fitted, double stored, double scale)
{
    FittedSide& side = fittedSides_[int(extent)];
    side.fitted = fitted;
    // Squeezed means open with a fitted size differing from the stored size beyond a tolerance
    // scaled to the axis: an axis of 1000 gives 1e-6.
    side.squeezed = open && std::fabs(fitted - std::fabs(stored)) > scale * 1e-9;
}

void IDEUberView::noteDividerMoved(Extent extent, double measured, double scale)
{
    FittedSide& side = fittedSides_[int(extent)];
    // A side moved away from its fitted size was moved by the user, so it counts as chosen again
    // and the next save keeps it.
    if (std::fabs(measured - side.fitted) > scale * 1e-9)
        side.squeezed = false;
}

void IDEUberView::splitViewDidResizeSubviews(pf::SplitView& splitView)
{
    // Only resizes outside fitting, such as divider drags, can clear the squeezed mark.
    if (!splitView.isFittingToSize()) {
        // The tolerance scales with the view's larger dimension and never drops below 1.
        const double scale = std::max(1.0, double(std::max(width(), height())));
        if (&splitView == verticalSplitView_) {
            noteDividerMoved(Extent::LeftWidth, leftSuperview_->frame().width(), scale);
            noteDividerMoved(Extent::RightWidth, rightSuperview_->frame().width(), scale);
        } else if (&splitView == horizontalSplitView_) {
            noteDividerMoved(Extent::TopHeight, topSuperview_->frame().height(), scale);
            noteDividerMoved(Extent::BottomHeight, bottomSuperview_->frame().height(), scale);
        }
    }
    scheduleStoreSplitPositions();
    // A centre resize repaints the outer split only while a side column is open.
    if (&splitView == horizontalSplitView_ && (isLeftViewOpen() || isRightViewOpen()))
        verticalSplitView_->update();
}

void IDEUberView::vSplitViewResizeSubviews()
{
    const pf::Rect f = verticalSplitView_->frame();
    uber::AxisResize in;
    in.total = f.width();
    in.thickness = verticalSplitView_->dividerThickness();
    in.leading = spanX(leftSuperview_->frame());
    in.centre = spanX(horizontalSplitView_->frame());
    in.trailing = spanX(rightSuperview_->frame());
    in.leadingOpen = isLeftViewOpen();
    in.trailingOpen = isRightViewOpen();
    in.storedLeading = storedLeftSplitPosition();
    in.storedTrailing = storedRightSplitPosition();
    // The resize may update columnCapture_, which carries state between resizes until a drag's
    // limit query drops it.
    const uber::AxisLayout out = uber::resizeAxis(in, columnCapture_);
    const double h = f.height();
    const double scale = std::max(1.0, in.total);
    // Fits are noted before frames are set, against the stored sizes that closed regions give as
    // 0.
    noteFit(Extent::LeftWidth, in.leadingOpen, out.leading.length, in.storedLeading, scale);
    noteFit(Extent::RightWidth, in.trailingOpen, out.trailing.length, in.storedTrailing, scale);
    // Every column spans the split's full height.
    leftSuperview_->setFrame(pf::Rect(out.leading.origin, 0, out.leading.length, h));
    horizontalSplitView_->setFrame(pf::Rect(out.centre.origin, 0, out.centre.length, h));
    rightSuperview_->setFrame(pf::Rect(out.trailing.origin, 0, out.trailing.length, h));
}

void IDEUberView::hSplitViewResizeSubviews()
{
    const pf::Rect f = horizontalSplitView_->frame();
    uber::AxisResize in;
    in.total = f.height();
    in.thickness = horizontalSplitView_->dividerThickness();
    in.leading = spanY(topSuperview_->frame());
    in.centre = spanY(midSuperview_->frame());
    in.trailing = spanY(bottomSuperview_->frame());
    in.leadingOpen = isTopViewOpen();
    in.trailingOpen = isBottomViewOpen();
    in.storedLeading = storedTopSplitPosition();
    in.storedTrailing = storedBottomSplitPosition();
    // The row layout keeps its own capture, separate from the column one.
    const uber::AxisLayout out = uber::resizeAxis(in, rowCapture_);
    const double w = f.width();
    const double scale = std::max(1.0, in.total);
    noteFit(Extent::TopHeight, in.leadingOpen, out.leading.length, in.storedLeading, scale);
    noteFit(Extent::BottomHeight, in.trailingOpen, out.trailing.length, in.storedTrailing, scale);
    // Every row spans the split's full width.
    topSuperview_->setFrame(pf::Rect(0, out.leading.origin, w, out.leading.length));
    midSuperview_->setFrame(pf::Rect(0, out.centre.origin, w, out.centre.length));
    bottomSuperview_->setFrame(pf::Rect(0, out.trailing.origin, w, out.trailing.length));
}
