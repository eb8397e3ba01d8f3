// The canvas as the rulers' client: guides pulled out of the rulers by real presses, drags and releases,
// the unit and origin menu, and the rulers' zero on the page's origin corner.
#include "canvas/support/CanvasFixture.h"

#include "model/Guide.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "platform/kit/Menu.h"
#include "platform/kit/RulerView.h"
#include "platform/kit/ScrollView.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Fixture with both rulers on and the canvas as their client, so mouse events sent to a ruler
// reach the canvas's guide and menu handling.
class CanvasRulersTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        scrollView->setHasHorizontalRuler(true);
        scrollView->setHasVerticalRuler(true);
        top().setClientView(canvas);
        left().setClientView(canvas);
        scrollView->setRulersVisible(true);
        endTurn();
        canvas->updateRulersOrigin();
        // Undo actions from setup are cleared, so tests that check canUndo start from an empty
        // stack.
        undo.removeAllActions();
    }

    // Both accessors dereference the scroll view's ruler views and rely on SetUp having turned
    // both rulers on.
    pf::RulerView& top() { return *scrollView->horizontalRulerView(); }
    pf::RulerView& left() { return *scrollView->verticalRulerView(); }

    // Where a page point lies in the ruler's own points (outside it, for points on the page).
    QPointF rulerPoint(pf::RulerView& ruler, const pf::Point& pagePoint)
    {
        // Maps the page point to a canvas view point, then to screen, then into the ruler, so the
        // result may lie outside the ruler's bounds; the event is still delivered to the ruler, as
        // in a drag out of it.
        const QPointF global = canvas->mapToGlobal(viewPoint(pagePoint).toQt());
        return ruler.mapFromGlobal(global);
    }

    void rulerMouse(pf::RulerView& ruler, QEvent::Type type, QPointF at, Qt::MouseButton button,
                    Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent e(type, at, ruler.mapToGlobal(at), button, held, modifiers);
        // Timestamps step by 5000 ms, so no two events in a test are close enough in time to pair
        // into a double-click.
        e.setTimestamp(milliseconds_ += 5000);
        // sendEvent delivers at once, so the ruler's handler has run when this returns; anything
        // it queues for later still needs endTurn.
        QCoreApplication::sendEvent(&ruler, &e);
    }

    // Press in the ruler, drag through the page points, release at the last one.
    void pullOut(pf::RulerView& ruler, QPointF press, const std::vector<QPointF>& path)
    {
        // endTurn after each event lets work the canvas queued run before the next event arrives,
        // as between real events.
        rulerMouse(ruler, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        endTurn();
        for (const QPointF& p : path) {
            rulerMouse(ruler, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            endTurn();
        }
        // With no drag points the release comes at the press point, which makes a plain click.
        rulerMouse(ruler, QEvent::MouseButtonRelease, path.empty() ? press : path.back(), Qt::LeftButton,
                   Qt::NoButton);
        endTurn();
    }

    // Source of event timestamps; it only grows.
    quint64 milliseconds_ = 100000;
};

TEST_F(CanvasRulersTest, AGuidePulledFromTheTopRulerLandsOnTheGridAsOneUndoStep)
{
    page->setGridEnabled(true);
    // With the grid on and tolerance 10, a release at page y 203.7 lands on 200, the grid line the
    // test expects.
    page->setGridTolerance(10);
    // Turning the grid on may register undo actions; clearing them leaves the pull as the only
    // step.
    undo.removeAllActions();
    // The press is in the ruler's own coordinates; the two moves are page points converted into
    // ruler coordinates, and the release comes at the last one.
    pullOut(top(), {300, 8}, {rulerPoint(top(), {300, 120}), rulerPoint(top(), {300, 203.7})});
    ASSERT_EQ(page->userGuides().size(), 1u);
    const auto guide = page->userGuides().front();
    EXPECT_FALSE(guide->isVertical());
    EXPECT_EQ(guide->type(), 2u);
    EXPECT_EQ(guide->p1().y, 200.0);
    // Once released, the pull leaves no state behind: no pull in progress, no guide drag and no
    // marker line in either ruler.
    EXPECT_FALSE(canvas->isPullingOutGuide());
    EXPECT_FALSE(canvas->draggingUserGuide());
    EXPECT_FALSE(top().rulerlineLocation());
    EXPECT_FALSE(left().rulerlineLocation());

    EXPECT_EQ(undo.undoActionName(), "Add Guide");
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(page->userGuides().empty());
    // canUndo being false after one undo shows the pull registered exactly one step.
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.redo());
    ASSERT_EQ(page->userGuides().size(), 1u);
    EXPECT_EQ(page->userGuides().front()->p1().y, 200.0);
}

TEST_F(CanvasRulersTest, AGuideReleasedBackOnTheRulerLeavesNothing)
{
    // The drag goes into the page, then returns to (310, 6) inside the ruler before the release; a
    // guide let go there is dropped and leaves no undo step.
    pullOut(top(), {300, 8}, {rulerPoint(top(), {300, 150}), QPointF(310, 6)});
    EXPECT_TRUE(page->userGuides().empty());
    EXPECT_FALSE(undo.canUndo());
    // A click without a drag too.
    pullOut(left(), {8, 300}, {});
    EXPECT_TRUE(page->userGuides().empty());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(CanvasRulersTest, TheLeftRulerGivesAVerticalGuideAndShowsHiddenGuides)
{
    // Guides are hidden first; pulling one out turns them on again.
    UserDefaults::instance().setGuidesVisible(false);
    pullOut(left(), {8, 300}, {rulerPoint(left(), {250.6, 100})});
    EXPECT_TRUE(UserDefaults::instance().guidesVisible());
    ASSERT_EQ(page->userGuides().size(), 1u);
    EXPECT_TRUE(page->userGuides().front()->isVertical());
    // 250.6 gives 250, not 251: the point under the pointer is truncated, not rounded.
    EXPECT_EQ(page->userGuides().front()->p1().x, 250.0); // no grid: the whole point under the pointer
}

TEST_F(CanvasRulersTest, RightClickAndControlClickOpenTheMenuWithChecksOnTheCurrentChoices)
{
    // Records, for each menu shown, the item titles (separators as "-") and the checked items,
    // submenus included.
    struct Shown {
        QStringList checked;
        QStringList titles;
    };
    std::vector<Shown> shown;
    // The runner receives each menu the presenter would show, so the test reads its items instead
    // of a menu opening.
    pf::MenuPresenter::ScopedRunner runner([&](QMenu& menu, pf::Point) {
        Shown s;
        for (QAction* a : menu.actions()) {
            s.titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->isChecked())
                s.checked << a->text();
            if (a->menu())
                for (QAction* sub : a->menu()->actions())
                    if (sub->isChecked())
                        s.checked << sub->text();
        }
        shown.push_back(s);
    });
    // Corner 4 shows as "Center" checked in the origin submenu.
    page->setRulerOriginCorner(4);
    rulerMouse(top(), QEvent::MouseButtonPress, {300, 8}, Qt::RightButton, Qt::RightButton);
    rulerMouse(top(), QEvent::MouseButtonRelease, {300, 8}, Qt::RightButton, Qt::NoButton);
    // The menu opens one turn after the right-button release, so nothing is recorded before
    // endTurn.
    EXPECT_TRUE(shown.empty()); // one turn later
    endTurn();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].titles, (QStringList{"Points", "Inches", "Centimeters", "-", "Ruler Origin"}));
    EXPECT_EQ(shown[0].checked, (QStringList{"Points", "Center"}));

    // Control is the Meta key here; a Control-click opens the menu and pulls nothing out.
    canvas->changeRulerUnitType(Metrics::Centimeters);
    // With Meta held, the press opens the menu instead of starting a pull, so the move and release
    // that follow add no guide.
    rulerMouse(left(), QEvent::MouseButtonPress, {8, 300}, Qt::LeftButton, Qt::LeftButton, Qt::MetaModifier);
    EXPECT_FALSE(canvas->isPullingOutGuide());
    rulerMouse(left(), QEvent::MouseMove, rulerPoint(left(), {200, 200}), Qt::NoButton, Qt::LeftButton,
               Qt::MetaModifier);
    rulerMouse(left(), QEvent::MouseButtonRelease, rulerPoint(left(), {200, 200}), Qt::LeftButton, Qt::NoButton,
               Qt::MetaModifier);
    endTurn();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].checked, (QStringList{"Centimeters", "Center"}));
    EXPECT_TRUE(page->userGuides().empty());

    // The model: tags are the unit types and the corners, the actions go to the canvas.
    const auto menu = canvas->rulerMenu();
    // Three unit items, a separator and the origin submenu make five; the submenu's item at index
    // 8 carries tag 8.
    ASSERT_EQ(menu->numberOfItems(), 5);
    EXPECT_EQ(menu->itemAt(1).tag(), Metrics::Inches);
    EXPECT_EQ(menu->itemAt(1).action(), "changeRulerUnitType:");
    const auto& origins = *menu->itemAt(4).submenu();
    ASSERT_EQ(origins.numberOfItems(), 9);
    EXPECT_EQ(origins.itemAt(8).title(), "Bottom Right");
    EXPECT_EQ(origins.itemAt(8).tag(), 8);
    EXPECT_EQ(origins.itemAt(4).state(), pf::MenuItemState::On);
}

TEST_F(CanvasRulersTest, ChoosingInchesTurnsTheGuideToolTipsToInches)
{
    int notices = 0;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(Canvas::MetricsUnitTypeDidChangeNotification), page.get(),
        [&](const pf::Notification&) { ++notices; });
    const auto menu = canvas->rulerMenu();
    // Performing item 1 sends changeRulerUnitType: with the Inches tag, the same call a menu
    // choice makes.
    ASSERT_TRUE(menu->itemAt(1).perform());
    EXPECT_EQ(page->metrics()->unitType(), Metrics::Inches);
    EXPECT_EQ(notices, 1);
    // 108 points at 72 points an inch is 1.5 inches.
    EXPECT_EQ(canvas->guideToolTipTextForPosition(108, false), "1.5\"");
    // Unit types the menu does not offer are refused.
    canvas->changeRulerUnitType(7);
    EXPECT_EQ(page->metrics()->unitType(), Metrics::Inches);
}

TEST_F(CanvasRulersTest, TheCenterOriginStaysOnThePageCentreThroughZoomAndResize)
{
    // The ruler origins must equal the scaled page frame's centre, and among the labels the top
    // ruler lays out across its width, one reading "0" must lie within half a point of that
    // centre.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const pf::Rect f = canvas->scaledCompositionFrame();
        EXPECT_DOUBLE_EQ(top().originOffset(), f.midX());
        EXPECT_DOUBLE_EQ(left().originOffset(), f.midY());
        // The zero label stands at the page centre as the ruler shows it.
        const double at = top().locationForClientCoordinate(f.midX());
        const auto marks = top().marksInRange(0, top().frame().size.width, 1.0);
        const bool zero = std::any_of(marks.labels.begin(), marks.labels.end(), [&](const auto& l) {
            return l.text == "0" && std::fabs(l.location - at) <= 0.5;
        });
        EXPECT_TRUE(zero);
    };
    canvas->changeRulerOriginCorner(4);
    check("centre");
    // Zooming out and resizing the scroll view both move the page frame; after each turn ends, the
    // origin must have followed it.
    page->setZoomScaleIndex(-1);
    endTurn();
    check("zoomed out");
    scrollView->setGeometry(0, 0, 700, 500);
    endTurn();
    check("resized");
    // Corner 0 puts the horizontal origin on the frame's left edge instead of its centre.
    canvas->changeRulerOriginCorner(0);
    EXPECT_DOUBLE_EQ(top().originOffset(), canvas->scaledCompositionFrame().x());
}

} // namespace

namespace {

// A key or a command while a guide is pulled out of a ruler (undo registration off meanwhile) places the
// guide where it is, as the release would, as one step; the rest of the pull moves nothing.
TEST_F(CanvasRulersTest, AKeyOrCommandMidPullPlacesTheGuideFirst)
{
    struct Case {
        const char* what;
        std::function<void()> send;
    };
    // Escape arrives as a key, Select All as an action sent to the canvas; both come while the
    // pull is still live.
    const Case cases[] = {
        {"Escape", [this] { keyDown(Qt::Key_Escape); }},
        {"Select All", [this] { canvas->tryToPerform(QStringLiteral("selectAll:"), nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rulerMouse(top(), QEvent::MouseButtonPress, {300, 8}, Qt::LeftButton, Qt::LeftButton);
        rulerMouse(top(), QEvent::MouseMove, rulerPoint(top(), {300, 150}), Qt::NoButton, Qt::LeftButton);
        // The guide already exists during the pull, and undo registration is off, so the moves
        // register nothing.
        ASSERT_EQ(page->userGuides().size(), 1u);
        const double y = page->userGuides().front()->p1().y;
        ASSERT_FALSE(undo.isUndoRegistrationEnabled());
        // The key or command ends the pull: the guide stays at y, undo registration is back on and
        // one step is recorded.
        c.send();
        EXPECT_TRUE(undo.isUndoRegistrationEnabled());
        // This move and release come after the pull has ended, so the guide keeps the y it had
        // before.
        rulerMouse(top(), QEvent::MouseMove, rulerPoint(top(), {300, 250}), Qt::NoButton, Qt::LeftButton);
        rulerMouse(top(), QEvent::MouseButtonRelease, rulerPoint(top(), {300, 250}), Qt::LeftButton, Qt::NoButton);
        endTurn();
        ASSERT_EQ(page->userGuides().size(), 1u);
        EXPECT_EQ(page->userGuides().front()->p1().y, y);
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(page->userGuides().empty());
        EXPECT_FALSE(undo.canUndo());
        // Deselecting and ending the turn reset the canvas, since Select All leaves a selection
        // that would carry into the next case.
        canvas->selectNone();
        endTurn();
    }
}

} // namespace
