// The nested split layout as a view: its tree as regions open and close, its keys and values in the
// settings, the store after a burst of resizes, snapping and resizing through the split views, and the
// divider drawing.
#include "shell/IDEUberView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/graphics/PainterContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Window.h"
#include "shell/IDEUberViewSplitView.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using uber::Region;

namespace {

// Fixture giving each test an empty settings store and a virtual clock, so stored sizes and open
// states start from nothing and delayed work runs only when a test advances the clock.
class IDEUberViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The standard store is swapped for a new empty one, and the one it replaces is kept in
        // previous_ so TearDown can put it back.
        previous_ = pf::UserDefaultsStore::replaceStandard(std::make_unique<pf::UserDefaultsStore>());
        clock_ = std::make_unique<pf::VirtualClock>();
    }
    void TearDown() override
    {
        // The view goes first, then the main queue is drained, so work the view left pending runs
        // or is dropped while the clock still exists.
        view.reset();
        pf::drainMainQueue();
        clock_.reset();
        // Putting back the earlier store here, after the view is gone, keeps later tests from
        // seeing this test's keys.
        pf::UserDefaultsStore::replaceStandard(std::move(previous_));
    }

    // Builds a fresh view and replaces any earlier one, so a test that calls make twice ends with
    // only the second view alive. Style 2 is the thin divider style and 1 the thick one, as the
    // dividerThickness checks below show. An empty autosave name leaves the keys unprefixed.
    IDEUberView& make(int style = 2, QString autosave = {}, pf::Size size = pf::Size(1000, 700))
    {
        view = std::make_unique<IDEUberView>(pf::Rect(pf::Point(), size), style);
        view->setAutosaveName(autosave);
        view->resize(int(size.width), int(size.height));
        return *view;
    }
    // Lets the split views settle (their layout follows on the next turn) and the store run.
    void settle(std::chrono::milliseconds time = 0ms)
    {
        // The first drain runs layout queued by earlier calls. Advancing the clock then lets timed
        // work come due, and the second drain runs what that released.
        pf::drainMainQueue();
        clock_->advance(time);
        pf::drainMainQueue();
    }
    pf::UserDefaultsStore& store() { return pf::UserDefaultsStore::standard(); }
    // Builds a menu item whose represented object names which stored size an open call should use.
    static pf::MenuItem item(pf::Variant represented)
    {
        pf::MenuItem m;
        m.setRepresentedObject(std::move(represented));
        return m;
    }

    std::unique_ptr<IDEUberView> view;

private:
    std::unique_ptr<pf::UserDefaultsStore> previous_;
    std::unique_ptr<pf::VirtualClock> clock_;
};

// Short helper so the expectations can compare a split view's arranged subviews with a plain
// vector.
std::vector<pf::View*> arranged(const pf::SplitView* s) { return s->arrangedSubviews(); }

// ---- the tree ----

TEST_F(IDEUberViewTest, ANewLayoutHasOnlyTheCentre)
{
    IDEUberView& u = make();
    for (int r = 0; r < uber::regionCount; ++r)
        EXPECT_FALSE(u.isOpen(Region(r)));
    // With every region closed, the columns hold only the rows, and the rows hold only the
    // centre's container.
    EXPECT_EQ(arranged(u.verticalSplitView()), std::vector<pf::View*>{u.horizontalSplitView()});
    EXPECT_EQ(arranged(u.horizontalSplitView()), std::vector<pf::View*>{u.midSuperview()});
    // With the left column closed, leftView reports the left split view itself.
    EXPECT_EQ(u.leftView(), u.leftSplitView());
    EXPECT_EQ(u.splitViewDividerStyle(), 2);
    settle();
    // After settling, the rows fill the whole 1000 by 700 view.
    EXPECT_EQ(u.horizontalSplitView()->frame(), pf::Rect(0, 0, 1000, 700));

    // Without a style, the setting chooses: thin when YES.
    store().setBoolForKey(true, QStringLiteral("IDEUberViewSplitViewDividerStyle"));
    // Built without a style, a view reads the setting. YES gives style 2, and with the key removed
    // it falls back to style 1.
    EXPECT_EQ(IDEUberView(pf::Rect(0, 0, 100, 100)).splitViewDividerStyle(), 2);
    store().removeObjectForKey(QStringLiteral("IDEUberViewSplitViewDividerStyle"));
    EXPECT_EQ(IDEUberView(pf::Rect(0, 0, 100, 100)).splitViewDividerStyle(), 1);
}

TEST_F(IDEUberViewTest, ContainersKeepTheirOrderAndColumnsCloseWithTheirLastRegion)
{
    IDEUberView& u = make();
    // The open order here is deliberately mixed. The checks below show that containers still come
    // out in left, centre, right and top, mid, bottom order.
    u.openRightTopView(nullptr);
    u.openBottomView(nullptr);
    u.openLeftTopView(nullptr);
    u.openTopView(nullptr);
    EXPECT_EQ(arranged(u.verticalSplitView()),
              (std::vector<pf::View*>{u.leftSuperview(), u.horizontalSplitView(), u.rightSuperview()}));
    EXPECT_EQ(arranged(u.horizontalSplitView()),
              (std::vector<pf::View*>{u.topSuperview(), u.midSuperview(), u.bottomSuperview()}));
    // Left-top opened while left-bottom is closed: only its container in the column.
    EXPECT_EQ(arranged(u.leftSplitView()), std::vector<pf::View*>{u.leftTopSuperview()});
    EXPECT_FALSE(u.isLeftBottomViewOpen());

    // With left-bottom opened too, the column holds both containers, top first.
    u.openLeftBottomView(nullptr);
    EXPECT_EQ(arranged(u.leftSplitView()), (std::vector<pf::View*>{u.leftTopSuperview(), u.leftBottomSuperview()}));
    u.closeLeftTopView(nullptr);
    // The column stays open while either of its two regions is open, and it leaves the columns
    // split when the second one closes.
    EXPECT_TRUE(u.isLeftViewOpen());
    u.closeLeftBottomView(nullptr);
    EXPECT_FALSE(u.isLeftViewOpen());
    EXPECT_EQ(arranged(u.verticalSplitView()), (std::vector<pf::View*>{u.horizontalSplitView(), u.rightSuperview()}));

    // Toggles flip and act; repeating an open or close does no harm.
    u.toggleRightTopView(nullptr);
    EXPECT_FALSE(u.isRightViewOpen());
    u.toggleRightTopView(nullptr);
    u.openRightTopView(nullptr);
    EXPECT_TRUE(u.isRightViewOpen());
    EXPECT_EQ(arranged(u.rightSplitView()), std::vector<pf::View*>{u.rightTopSuperview()});
    // Closing twice leaves the same arrangement as closing once.
    u.closeTopView(nullptr);
    u.closeTopView(nullptr);
    EXPECT_EQ(arranged(u.horizontalSplitView()), (std::vector<pf::View*>{u.midSuperview(), u.bottomSuperview()}));
}

TEST_F(IDEUberViewTest, ClientsFillTheirContainers)
{
    IDEUberView& u = make();
    // The client is created on the heap and handed to the view. It starts at 10 by 10 so the test
    // can see its frame being changed.
    auto* library = new pf::View(pf::Rect(0, 0, 10, 10));
    u.setLeftTopView(library);
    u.openLeftTopView(nullptr);
    settle();
    EXPECT_EQ(library->frame(), u.leftTopSuperview()->bounds());
    // 200 is the preferred left width that applies when nothing is stored.
    EXPECT_EQ(library->frame().width(), 200);

    // Replaced: the old client leaves, unowned.
    auto* other = new pf::View(pf::Rect(0, 0, 10, 10));
    // Setting a new client detaches the old one from its container without deleting it. That is
    // why the test deletes library itself below.
    u.setLeftTopView(other);
    EXPECT_EQ(library->parentWidget(), nullptr);
    EXPECT_EQ(u.leftTopView(), other);
    delete library;
}

// ---- sizes on open and on resize ----

TEST_F(IDEUberViewTest, OpenRegionsTakeTheirStoredOrPreferredSizes)
{
    // The same layout is checked with thin and thick dividers. t is the thickness each style
    // draws: 1 for style 2 and 7 for style 1.
    for (const int style : {2, 1}) {
        IDEUberView& u = make(style);
        const double t = style == 2 ? 1 : 7;
        EXPECT_EQ(u.verticalSplitView()->dividerThickness(), t);
        // The top height is stored before the top region opens, so opening reads 150 instead of
        // the preferred height.
        store().setDoubleForKey(150, QStringLiteral("IDEUberViewTopViewHeight"));
        u.openLeftTopView(nullptr);
        u.openRightTopView(nullptr);
        u.openRightBottomView(nullptr);
        u.openTopView(nullptr);
        settle();
        SCOPED_TRACE(style);
        EXPECT_EQ(u.leftSuperview()->frame(), pf::Rect(0, 0, 200, 700));
        // With t = 1, the rows start at x = 201 and are 598 wide: 1000 less two 200-wide columns
        // and two dividers.
        EXPECT_EQ(u.horizontalSplitView()->frame(), pf::Rect(200 + t, 0, 1000 - 400 - 2 * t, 700));
        EXPECT_EQ(u.rightSuperview()->frame(), pf::Rect(800, 0, 200, 700));
        EXPECT_EQ(u.topSuperview()->frame().height(), 150);
        EXPECT_EQ(u.midSuperview()->frame().y(), 150 + t);
        EXPECT_EQ(u.rightTopSuperview()->frame().height(), 200);
        // Right-top keeps its preferred 200, and right-bottom takes the rest of the column below
        // the divider: y = 201 and height 499 when t = 1.
        EXPECT_EQ(u.rightBottomSuperview()->frame(), pf::Rect(0, 200 + t, 200, 700 - 200 - t));
        store().removeObjectForKey(QStringLiteral("IDEUberViewTopViewHeight"));
    }
}

TEST_F(IDEUberViewTest, WideningGivesTheCentreTheSpaceNarrowingStopsItAt24)
{
    IDEUberView& u = make();
    u.openLeftTopView(nullptr);
    u.openRightTopView(nullptr);
    // Waiting 200 ms lets the store triggered by opening run before the resizes are checked.
    settle(200ms);
    u.setFrameSize(pf::Size(1400, 700));
    EXPECT_EQ(u.leftSuperview()->frame().width(), 200);
    EXPECT_EQ(u.rightSuperview()->frame().width(), 200);
    // Widening to 1400 leaves both sides at 200. The centre takes 998, which is 1400 less 400 for
    // the sides and 2 for two thin dividers.
    EXPECT_EQ(u.horizontalSplitView()->frame().width(), 1400 - 402);

    u.setFrameSize(pf::Size(300, 700));
    // Narrowing to 300 stops the centre at 24. The sides share the other 274, and the right column
    // still ends at the view's edge.
    EXPECT_EQ(u.horizontalSplitView()->frame().width(), 24);
    EXPECT_EQ(u.leftSuperview()->frame().width() + u.rightSuperview()->frame().width(), 300 - 24 - 2);
    EXPECT_EQ(u.rightSuperview()->frame().maxX(), 300);
}

TEST_F(IDEUberViewTest, ACentreClosedByADragStaysClosedAsTheWindowResizes)
{
    IDEUberView& u = make();
    u.openLeftTopView(nullptr);
    u.openRightTopView(nullptr);
    settle();
    pf::SplitView& columns = *u.verticalSplitView();
    // Divider 0 is grabbed at x = 200, the left column's edge, and dragged to 790, just short of
    // the right column. The centre closes to zero width.
    columns.beginDividerDrag(0, 200);
    columns.continueDividerDrag(790); // near the right column: the centre closes up
    columns.endDividerDrag();
    EXPECT_EQ(u.horizontalSplitView()->frame().width(), 0);
    settle(200ms);
    for (const double width : {1200.0, 500.0}) {
        u.setFrameSize(pf::Size(width, 700));
        SCOPED_TRACE(width);
        EXPECT_EQ(u.horizontalSplitView()->frame().width(), 0);
        // Once the centre is closed, the sides share every width less the two dividers. The left
        // side keeps its 798 of 998, within one point. At 1200 that is about 958 of 1198.
        EXPECT_EQ(u.leftSuperview()->frame().width() + u.rightSuperview()->frame().width(), width - 2);
        EXPECT_NEAR(u.leftSuperview()->frame().width() / (width - 2), 798.0 / 998.0, 1.0 / (width - 2));
    }
}

TEST_F(IDEUberViewTest, SnappingGoesThroughTheSplitViewsDelegates)
{
    IDEUberView& u = make();
    u.leftWidthBounds = {170, 0, 0, 0};
    u.rightWidthBounds = {222, 10, 222, 0};
    u.rightTopHeightBounds = {200, 50, 500, 0};
    u.openLeftTopView(nullptr);
    u.openRightTopView(nullptr);
    settle();
    pf::SplitView& columns = *u.verticalSplitView();
    // 180 is 10 points from the preferred 170 and snaps to it, while 183 is left alone. 5
    // collapses the column to 0.
    EXPECT_EQ(u.splitViewConstrainSplitPosition(columns, 180, 0), 170);
    EXPECT_EQ(u.splitViewConstrainSplitPosition(columns, 183, 0), 183);
    EXPECT_EQ(u.splitViewConstrainSplitPosition(columns, 5, 0), 0);
    // Divider 1 is the right column's. 770 snaps to 778, the position that gives the right column
    // its preferred 222 in a 1000-wide view.
    EXPECT_EQ(u.splitViewConstrainSplitPosition(columns, 770, 1), 778);
    // The column split with its bottom region closed gives the top region the column.
    IDEUberViewSplitViewDelegateInternal& internal = *static_cast<IDEUberViewSplitViewDelegateInternal*>(
        u.rightSplitView()->delegate());
    // The right column's split delegate is reached through the split view. With right-bottom
    // closed, it gives right-top the whole column by returning a far-off position.
    EXPECT_EQ(internal.splitViewConstrainSplitPosition(*u.rightSplitView(), 300, 0), 10000);

    // Dragged with the mouse: the divider lands where the rule says.
    const auto sendTo = [&columns](QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget& divider = *columns.dividerWidget(0);
        const QPointF local(x - divider.x(), 100);
        QMouseEvent e(type, local, divider.mapToGlobal(local), button, held, {});
        QCoreApplication::sendEvent(&divider, &e);
    };
    sendTo(QEvent::MouseButtonPress, 170, Qt::LeftButton, Qt::LeftButton);
    // The test expects -1 from dragStartMidWidth right after the press.
    EXPECT_EQ(u.dragStartMidWidth(), -1);
    sendTo(QEvent::MouseMove, 190, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(u.leftSuperview()->frame().width(), 190);
    sendTo(QEvent::MouseMove, 178, Qt::NoButton, Qt::LeftButton);
    // A move to 178 lands 8 points from 170 and snaps there, while the earlier move to 190 was
    // kept as asked.
    EXPECT_EQ(u.leftSuperview()->frame().width(), 170);
    sendTo(QEvent::MouseButtonRelease, 178, Qt::LeftButton, Qt::NoButton);

    // Asked for the largest width there is, the left column takes all the centre leaves it.
    u.setLeftViewWidth(3.4028234663852886e38);
    EXPECT_EQ(u.horizontalSplitView()->frame().width(), 0);
    EXPECT_EQ(u.leftSuperview()->frame().width(), 1000 - 222 - 2);
    EXPECT_EQ(u.rightSuperview()->frame().width(), 222);
}

// ---- settings ----

TEST_F(IDEUberViewTest, OpenStatesGoUnderTheAutosaveName)
{
    IDEUberView& outer = make(2, QStringLiteral("outer"));
    outer.openLeftTopView(nullptr);
    outer.closeLeftTopView(nullptr);
    // The test expects storeSplitPositions to write the open state too, as a bool under the
    // autosave name plus a hyphen.
    outer.storeSplitPositions();
    EXPECT_TRUE(store().objectForKey(u"outer-IDEUberViewIsLeftViewOpen").isBool());
    EXPECT_FALSE(store().boolForKey(u"outer-IDEUberViewIsLeftViewOpen"));

    // With no autosave name, the key carries no prefix.
    IDEUberView& plain = make(2, QString());
    plain.openTopView(nullptr);
    plain.storeOpenStates();
    EXPECT_TRUE(store().boolForKey(u"IDEUberViewIsTopViewOpen"));
}

TEST_F(IDEUberViewTest, ARepresentedObjectKeepsItsOwnSize)
{
    IDEUberView& u = make(2, QStringLiteral("inner"));
    // Each item's represented object picks an entry in a per-object width dictionary.
    const pf::MenuItem library = item("library"), search = item("search");
    u.openLeftTopView(&library);
    settle();
    u.setLeftViewWidth(90);
    u.storeSplitPositions();
    u.openLeftTopView(&search);
    u.setLeftViewWidth(130);
    u.storeSplitPositions();
    const pf::Value::Dictionary& d = store().dictionaryForKey(u"inner-IDEUberViewLeftViewWidthDictionary");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.at(u"library").doubleValue(), 90);
    EXPECT_EQ(d.at(u"search").doubleValue(), 130);
    // Widths stored for a represented object go only into the dictionary. The plain key stays
    // unset.
    EXPECT_TRUE(store().objectForKey(u"inner-IDEUberViewLeftViewWidth").isNull());

    u.openLeftTopView(&library);
    // Reopening with library reads back its 90. Opening with no item reads the plain key, and
    // since that is unset the preferred 200 is used.
    EXPECT_EQ(u.storedLeftSplitPosition(), 90);
    u.openLeftTopView(nullptr);
    EXPECT_EQ(u.storedLeftSplitPosition(), 200); // nothing under the plain key yet
    settle();
    u.storeSplitPositions();
    EXPECT_EQ(store().doubleForKey(u"inner-IDEUberViewLeftViewWidth"), 200);
    // Storing under the plain key leaves the two dictionary entries as they were.
    EXPECT_EQ(d.size(), 2u);
}

TEST_F(IDEUberViewTest, CollapsedColumnsAndClosedOnesReadBack)
{
    IDEUberView& u = make();
    u.openLeftTopView(nullptr);
    u.openRightTopView(nullptr);
    settle();
    // The left column is collapsed by a width of 0. The right column is collapsed by moving
    // divider 1 to the far edge.
    u.setLeftViewWidth(0);
    u.verticalSplitView()->setPosition(1000, 1);
    EXPECT_EQ(u.rightSuperview()->frame().width(), 0);
    u.storeSplitPositions();
    // The collapsed left column is stored as 1 and the collapsed right column as 0. The stored
    // right position then reads back as 0.
    EXPECT_EQ(store().doubleForKey(u"IDEUberViewLeftViewWidth"), 1);
    EXPECT_EQ(store().doubleForKey(u"IDEUberViewRightViewWidth"), 0);
    EXPECT_EQ(u.storedRightSplitPosition(), 0);

    u.closeLeftView(nullptr);
    // A closed region reads its stored position as 0. The top region is closed here too, so its
    // position also reads 0.
    EXPECT_EQ(u.storedLeftSplitPosition(), 0);
    EXPECT_EQ(u.storedTopSplitPosition(), 0);
    u.openTopView(nullptr);
    // Once the top region is open, its position reads the preferred 175.
    EXPECT_EQ(u.storedTopSplitPosition(), 175);
    // The user's file may hold anything: a bad width reads as the preferred one.
    store().setDoubleForKey(-3, QStringLiteral("IDEUberViewTopViewHeight"));
    EXPECT_EQ(u.storedTopSplitPosition(), 175);
}

TEST_F(IDEUberViewTest, AWidthTheProgramAsksForObeysTheRulesOfADrag)
{
    // The library column of the document window: preferred 170, least 52, most 170, alternate 63.
    IDEUberView& u = make(2, QStringLiteral("inner"));
    // From here on, stored and asked widths are kept between least and most, with snapping near
    // the bounds.
    u.leftWidthBounds = {170, 52, 170, 63};
    u.rightWidthBounds = {222, 10, 222, 0};
    // Closed, the left column is not moved, nor is the divider that is then first (the right one's).
    u.openRightTopView(nullptr);
    settle();
    // With the left column closed, asking for a left width must not move divider 0, which now
    // belongs to the right column. The right column keeps 222.
    u.setLeftViewWidth(0);
    EXPECT_EQ(u.rightSuperview()->frame().width(), 222);
    u.openLeftTopView(nullptr);
    settle();
    // Each case pairs an asked width with the width the column takes. Both extremes go to 52 and
    // 170. 60 goes to the least width, 165 snaps up to 170, and 100 is kept as asked.
    const struct {
        double asked, width;
    } cases[] = {{3.4028234663852886e38, 170}, {0, 52}, {-50, 52}, {60, 52},
                 {100, 100},                   {165, 170}, {1162, 170}, {1, 52}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        u.setLeftViewWidth(c.asked);
        EXPECT_EQ(u.leftSuperview()->frame().width(), c.width);
        // With one thin divider, the centre starts one point after the left column.
        EXPECT_EQ(u.horizontalSplitView()->frame().x(), c.width + 1);
        settle(200ms);
        // After 200 ms, the width taken, not the width asked for, is what was stored.
        EXPECT_EQ(store().doubleForKey(u"inner-IDEUberViewLeftViewWidth"), c.width);
    }
}

TEST_F(IDEUberViewTest, AStoredSizeOutsideTheBoundsIsReadWithinThem)
{
    // Each case stores a size, builds a view that reads it, and expects it kept within the bounds.
    // For example, a top height of 500 reads as the most, 97, and a right width of 0 reads as the
    // least, 10.
    const struct {
        const char* key;
        double stored, read;
    } cases[] = {{"inner-IDEUberViewLeftViewWidth", 1162, 170},  {"inner-IDEUberViewLeftViewWidth", 1, 52},
                 {"inner-IDEUberViewLeftViewWidth", 120, 120},   {"inner-IDEUberViewRightViewWidth", 900, 222},
                 {"inner-IDEUberViewRightViewWidth", 0, 10},     {"inner-IDEUberViewTopViewHeight", 500, 97}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        store().setDoubleForKey(c.stored, QString::fromLatin1(c.key));
        // The view is built after the value is stored, and the bounds are set before any region
        // opens, so the first read already sees both.
        IDEUberView& u = make(2, QStringLiteral("inner"));
        u.leftWidthBounds = {170, 52, 170, 63};
        u.rightWidthBounds = {222, 10, 222, 0};
        u.topHeightBounds = {67, 51, 97, 51};
        u.openLeftTopView(nullptr);
        u.openRightTopView(nullptr);
        u.openTopView(nullptr);
        settle(200ms);
        if (QString::fromLatin1(c.key).endsWith("LeftViewWidth")) {
            EXPECT_EQ(u.storedLeftSplitPosition(), c.read);
            EXPECT_EQ(u.leftSuperview()->frame().width(), c.read);
        } else if (QString::fromLatin1(c.key).endsWith("RightViewWidth")) {
            EXPECT_EQ(u.storedRightSplitPosition(), c.read);
            EXPECT_EQ(u.rightSuperview()->frame().width(), c.read);
        } else {
            EXPECT_EQ(u.storedTopSplitPosition(), c.read);
            EXPECT_EQ(u.topSuperview()->frame().height(), c.read);
        }
        // What is stored again is within them too.
        u.storeSplitPositions();
        // Storing again writes the bounded value back over the value that was out of range.
        EXPECT_EQ(store().doubleForKey(QString::fromLatin1(c.key)), c.read);
        // Each case removes its key so the next case starts from an empty store.
        store().removeObjectForKey(QString::fromLatin1(c.key));
    }
}

TEST_F(IDEUberViewTest, ResetForgetsTheSidesButNotTheColumnSplits)
{
    IDEUberView& u = make();
    for (const char* key : {"IDEUberViewLeftViewWidth", "IDEUberViewRightViewWidth", "IDEUberViewTopViewHeight",
                            "IDEUberViewBottomViewHeight", "IDEUberViewLeftTopViewHeight",
                            "IDEUberViewRightTopViewHeight"}) {
        // Each key gets both a plain value of 60 and a one-entry dictionary under the same name
        // with Dictionary added.
        store().setDoubleForKey(60, QString::fromLatin1(key));
        store().setObjectForKey(pf::Value(pf::Value::Dictionary{{QStringLiteral("x"), pf::Value(60.0)}}),
                                QString::fromLatin1(key) + QStringLiteral("Dictionary"));
    }
    // Resetting removes the side widths and the top and bottom heights along with their
    // dictionaries. The heights that split the left and right columns stay.
    u.resetToPreferredSplitPositions(nullptr);
    EXPECT_TRUE(store().objectForKey(u"IDEUberViewLeftViewWidth").isNull());
    EXPECT_TRUE(store().objectForKey(u"IDEUberViewBottomViewHeightDictionary").isNull());
    EXPECT_EQ(store().doubleForKey(u"IDEUberViewLeftTopViewHeight"), 60);
    EXPECT_EQ(store().doubleForKey(u"IDEUberViewRightTopViewHeight"), 60);
    EXPECT_FALSE(store().dictionaryForKey(u"IDEUberViewRightTopViewHeightDictionary").empty());
}

TEST_F(IDEUberViewTest, StoredOpenStatesAreReflected)
{
    IDEUberView& first = make(2, QStringLiteral("outer"));
    first.openLeftTopView(nullptr);
    first.openRightTopView(nullptr);
    first.openRightBottomView(nullptr);
    // The first view stores its open states under "outer". The second view, made with the same
    // name, reads them back.
    first.storeOpenStates();

    IDEUberView& again = make(2, QStringLiteral("outer"));
    store().removeObjectForKey(QStringLiteral("outer-IDEUberViewIsTopViewOpen"));
    // With the top state removed from the store, restoring leaves the top region as it was set.
    again.setOpen(Region::Top, true); // no stored value: kept
    again.restoreOpenStates();
    EXPECT_TRUE(again.isTopViewOpen());
    again.setOpen(Region::Top, false);
    // Reflecting the stored states rebuilds the arrangement. Left-top alone fills the left column,
    // and the right column holds both its regions.
    again.reflectStoredOpenStates();
    EXPECT_TRUE(again.isLeftTopViewOpen());
    EXPECT_FALSE(again.isLeftBottomViewOpen());
    EXPECT_EQ(arranged(again.leftSplitView()), std::vector<pf::View*>{again.leftTopSuperview()});
    EXPECT_EQ(arranged(again.rightSplitView()),
              (std::vector<pf::View*>{again.rightTopSuperview(), again.rightBottomSuperview()}));
    // Left, centre and right columns.
    EXPECT_EQ(arranged(again.verticalSplitView()).size(), 3u);
}

TEST_F(IDEUberViewTest, ABurstOfResizesIsStoredOnce100msAfterTheLast)
{
    IDEUberView& u = make();
    u.openLeftTopView(nullptr);
    settle(200ms);
    // The store that opening triggered has already run. Removing its key means only the resizes
    // below can write it again.
    store().removeObjectForKey(QStringLiteral("IDEUberViewLeftViewWidth"));
    u.setFrameSize(pf::Size(1010, 700));
    settle(40ms);
    u.setFrameSize(pf::Size(1020, 700));
    settle(40ms);
    u.setFrameSize(pf::Size(1030, 700));
    // Timeline: resizes happen at 0, 40 and 80 ms. 90 ms after the last there is still nothing
    // stored, and at 100 ms the width is stored once.
    EXPECT_TRUE(u.isStorePending());
    settle(90ms);
    EXPECT_TRUE(store().objectForKey(u"IDEUberViewLeftViewWidth").isNull());
    settle(10ms);
    EXPECT_EQ(store().doubleForKey(u"IDEUberViewLeftViewWidth"), 200);
    store().removeObjectForKey(QStringLiteral("IDEUberViewLeftViewWidth"));
    // A full second later nothing is stored again, so the burst led to a single store.
    settle(1000ms);
    EXPECT_TRUE(store().objectForKey(u"IDEUberViewLeftViewWidth").isNull());
}

TEST_F(IDEUberViewTest, PendingCallsGoWithTheView)
{
    IDEUberView& u = make();
    u.openRightBottomView(nullptr);
    // This call queues a restore for the next turn, and the resize that follows queues a store 0.1
    // s later.
    u.openRightTopView(nullptr); // restores again on the next turn
    u.setFrameSize(pf::Size(900, 700)); // and stores 0.1 s later
    EXPECT_TRUE(u.isStorePending());
    // The view is destroyed before either queued call can run. The open state must then never
    // reach the store.
    view.reset();
    settle(1000ms);
    EXPECT_TRUE(store().objectForKey(u"IDEUberViewIsRightViewOpen").isNull());
}

// ---- dividers ----

TEST_F(IDEUberViewTest, ThickDividersAreTwoPointsSlimmer)
{
    IDEUberView& u = make(1);
    // The platform's thick style is 9 points, but the layout draws its thick dividers 7 wide.
    EXPECT_EQ(pf::SplitView::thicknessOfStyle(pf::SplitViewDividerStyle::Thick), 9);
    EXPECT_EQ(u.verticalSplitView()->dividerThickness(), 7);
    // The test expects a thickness of 9 after switching to style 2.
    u.setSplitViewDividerStyle(2);
    // The platform style stays; only the drawing thickness follows the layout's style.
    EXPECT_EQ(u.verticalSplitView()->dividerThickness(), 9);
    IDEUberView& thin = make(2);
    // Thin dividers are 1 point in the column splits as well.
    EXPECT_EQ(thin.leftSplitView()->dividerThickness(), 1);
}

QImage drawDivider(IDEUberViewSplitView& split, const pf::Rect& r, QSize size = QSize(20, 40))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The transform shifts the divider rect to the image's origin, so pixel (0, y) is the
    // divider's first column.
    pf::PainterContext context(painter, image.rect(), pf::AffineTransform::translation(-r.x(), -r.y()), 1.0, false);
    split.drawDividerInRect(context, r);
    return image;
}

TEST_F(IDEUberViewTest, ThinDividersAreOneFlatColour)
{
    IDEUberView& u = make(2);
    u.openLeftTopView(nullptr);
    settle();
    // The divider's colour depends on the main state, so the test sets it directly instead of
    // going through a window.
    u.setDrawsAsMain(false);
    const pf::Rect r = u.verticalSplitView()->dividerRect(0);
    const QImage other = drawDivider(*u.verticalSplitView(), r, QSize(3, 40));
    // Alpha is masked off and only the colour is compared. The pixel beside the 1-point divider
    // stays transparent.
    EXPECT_EQ(QColor(other.pixel(0, 10)).rgb() & 0xFFFFFF, 0xBBBBBBu);
    EXPECT_EQ(qAlpha(other.pixel(1, 10)), 0); // nothing beside it
    u.setDrawsAsMain(true);
    const QImage main = drawDivider(*u.verticalSplitView(), r, QSize(3, 40));
    EXPECT_EQ(QColor(main.pixel(0, 10)).rgb() & 0xFFFFFF, 0x9E9E9Eu);

    pf::RecordingContext recording;
    u.verticalSplitView()->drawDividerInRect(recording, r);
    // A thin divider is drawn with a single fill call.
    ASSERT_EQ(recording.calls().size(), 1u);
    EXPECT_EQ(recording.calls()[0].operation, "fill");
}

TEST_F(IDEUberViewTest, TheDividersFollowTheWindowsMainState)
{
    QWidget top;
    // The view's main state follows the window it sits in. A window that has not become main reads
    // false.
    pf::Window* window = pf::Window::attach(&top);
    auto* u = new IDEUberView(pf::Rect(0, 0, 400, 300), 2);
    window->setContentView(u);
    EXPECT_FALSE(u->drawsAsMain()) << "a window that is not main";
    window->becomeMainWindow();
    EXPECT_TRUE(u->drawsAsMain());
    window->resignMainWindow();
    EXPECT_FALSE(u->drawsAsMain());
    // The content view is cleared while the window still exists.
    window->setContentView(nullptr);
}

TEST_F(IDEUberViewTest, ThickColumnDividersKnowTheirSide)
{
    IDEUberView& u = make(1);
    u.openRightTopView(nullptr);
    settle();
    // Divider 0 with the left column closed is the right one: the gradient runs from the right.
    const pf::Rect r = u.verticalSplitView()->dividerRect(0);
    pf::RecordingContext recording;
    u.verticalSplitView()->drawDividerInRect(recording, r);
    ASSERT_FALSE(recording.calls().empty());
    const pf::RecordedCall& g = recording.calls()[0];
    EXPECT_EQ(g.operation, "gradient");
    // The first gradient starts right of where it ends, so its shading runs from the right.
    EXPECT_GT(g.start.x, g.end.x);
    // Then the two edges and the grip.
    int strokes = 0, gradients = 0;
    for (const pf::RecordedCall& c : recording.calls()) {
        strokes += c.operation == "stroke";
        gradients += c.operation == "gradient";
    }
    // The test expects two strokes and two gradients.
    EXPECT_EQ(strokes, 2);
    EXPECT_EQ(gradients, 2);

    u.openLeftTopView(nullptr);
    settle();
    recording.clearCalls();
    u.verticalSplitView()->drawDividerInRect(recording, u.verticalSplitView()->dividerRect(0));
    // Once the left column is open, divider 0 is the left one and its gradient runs from the left.
    EXPECT_LT(recording.calls()[0].start.x, recording.calls()[0].end.x);
}

TEST_F(IDEUberViewTest, RowDividersOfClosedRowsAreNotDrawn)
{
    IDEUberView& u = make(1);
    u.openBottomView(nullptr);
    settle();
    IDEUberViewSplitView& rows = *u.horizontalSplitView();
    pf::RecordingContext recording;
    // With the top row closed, a rect at y = 100, above the middle of the centre, stands for the
    // top row's divider, and nothing is drawn there.
    rows.drawDividerInRect(recording, pf::Rect(0, 100, 1000, 7)); // above the centre's middle: the top row's
    EXPECT_TRUE(recording.calls().empty());
    rows.drawDividerInRect(recording, rows.dividerRect(0));
    // The bottom row's divider is a gradient, then a dark grey stroke, then a white one.
    ASSERT_EQ(recording.calls().size(), 3u);
    EXPECT_EQ(recording.calls()[0].operation, "gradient");
    EXPECT_EQ(recording.calls()[1].state.strokeColor, pf::Color(0.4, 0.4, 0.4, 1));
    EXPECT_EQ(recording.calls()[2].state.strokeColor, pf::Color::white());
}

TEST_F(IDEUberViewTest, ColumnDividerBordersStopWhereRowDividersMeetThem)
{
    IDEUberView& u = make(1);
    // Clients are set so the regions take real sizes and the borders can find where the row
    // dividers are.
    auto* top = new pf::View(pf::Rect());
    u.setTopView(top);
    u.setLeftTopView(new pf::View(pf::Rect()));
    u.setLeftBottomView(new pf::View(pf::Rect()));
    u.openLeftTopView(nullptr);
    u.openLeftBottomView(nullptr);
    u.openTopView(nullptr);
    settle();
    const pf::Rect r = u.verticalSplitView()->dividerRect(0);
    const QImage image = drawDivider(*u.verticalSplitView(), r, QSize(9, 700));
    // With thick style the divider is 7 wide. Its inner edge is drawn half inside pixel 7 of the
    // 9-wide image, and the top row is 175 high.
    const int inner = 7, th = int(top->frame().height());
    ASSERT_EQ(th, 175);
    // The inner edge (x = 7, half in pixel 7) has a gap where the top row's divider meets it.
    EXPECT_NE(qAlpha(image.pixel(inner, th - 3)), 0);
    EXPECT_EQ(qAlpha(image.pixel(inner, th + 3)), 0);
    EXPECT_NE(qAlpha(image.pixel(inner, th + 10)), 0);
}

// ---- a look ----

TEST_F(IDEUberViewTest, EveryRegionOpenRendersForALook)
{
    // Images for each style and main state are written to a folder under the system's temporary
    // directory so a person can look at them.
    const QString folder = QDir::temp().filePath(QStringLiteral("quorvel-uberview"));
    QDir().mkpath(folder);
    for (const int style : {2, 1})
        for (const bool main : {true, false}) {
            IDEUberView& u = make(style, QString(), pf::Size(900, 560));
            u.setDrawsAsMain(main);
            // Clients that draw nothing, so that the hints show and the borders know the regions' sizes.
            u.setLeftTopView(new pf::View(pf::Rect()));
            u.setRightTopView(new pf::View(pf::Rect()));
            u.setTopView(new pf::View(pf::Rect()));
            u.setMidView(new pf::View(pf::Rect()));
            u.openLeftTopView(nullptr);
            u.openLeftBottomView(nullptr);
            u.openRightTopView(nullptr);
            u.openRightBottomView(nullptr);
            u.openTopView(nullptr);
            u.openBottomView(nullptr);
            settle();
            const std::pair<pf::View*, const char*> hints[] = {
                {u.leftTopSuperview(), "Left Top"},   {u.leftBottomSuperview(), "Left Bottom"},
                {u.rightTopSuperview(), "Right Top"}, {u.rightBottomSuperview(), "Right Bottom"},
                {u.topSuperview(), "Top"},            {u.midSuperview(), "Mid"},
                {u.bottomSuperview(), "Bottom"},
            };
            // Each container is given a hint naming its region. With empty clients, the hints show
            // in the image.
            for (const auto& [region, hint] : hints)
                IDEUberSetRegionHint(region, QString::fromLatin1(hint));
            const QImage image = u.grab().toImage();
            ASSERT_FALSE(image.isNull());
            const QString name = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, style == 2 ? QStringLiteral("thin") : QStringLiteral("thick"),
                                          main ? QStringLiteral("main") : QStringLiteral("other"));
            EXPECT_TRUE(image.save(name));
            // Where the top row's divider meets the left column's, magnified.
            const QRect junction(185, 150, 40, 150);
            EXPECT_TRUE(image.copy(junction).scaled(junction.size() * 4).save(QString(name).replace(
                QStringLiteral(".png"), QStringLiteral("-junction.png"))));
            // Every region has its place: the dividers lie between them.
            const pf::Rect left = u.verticalSplitView()->dividerRect(0);
            // The pixel on the left divider must differ from the pixel 5 points to its left,
            // inside the left column.
            const QRgb divider = image.pixel(int(left.x()), 300);
            EXPECT_NE(divider, image.pixel(int(left.x()) - 5, 300));
        }
}

} // namespace
