// Dragging one shape in a document window whose page holds 1,000, 10,000 or 20,000 shapes (the mix of
// MixedPage.h: ellipses with a gradient, rounded rects, stars, rectangles) in cells of 20 x 24 points, 40
// to a row, on a page 800 points wide and as tall as the rows (the canvas's view is full at every size).
// One iteration is one drag step as the program gets it: a mouse move on the canvas
// (the selection moves 3 points across and back), then the events it leads to, with the clock of delayed
// calls 16 ms on (a pointer at 60 Hz). The window is the document window itself: the canvas, its view
// controller, which asks for the tab's picture after edits, and the tab strip, whose page tab shows the
// page's picture ("pictures/s": how often it was drawn while the drag went on).
//
// The peer of each row is the same drag in the same window with the tab strip hidden, so no picture of
// the page is ever drawn: the ratio BM_DocumentDrag / BM_DocumentDragWithoutTabPictures is what the tab's
// picture costs the drag, and the rows across sizes show how the drag scales. Goal: the drag on 10,000
// shapes takes at most 1.1 times the CPU of the drag on 1,000.
//
// BM_DocumentDragRelease times the release that ends a drag, with the paint and pictures it asks for.
//
// BM_DocumentFirstDrag times each step of the first drag on a window just opened (goal: 95 % of the steps
// within a 60 Hz frame, as later drags).
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/Window.h"
#include "shell/CanvasWindowController.h"
#include "shell/TKTabListItem.h"
#include "shell/TKTabsListViewController.h"
#include "support/CanvasPageOwner.h"
#include "support/DocumentWindow.h"
#include "support/MixedPage.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Every size fills the canvas's visible area alike: 40 columns, as many rows as the shapes need.
constexpr int columns = 40;

pf::Rect cell(int i) { return pf::Rect((i % columns) * 20.0 + 2, (i / columns) * 24.0 + 2, 16, 20); }

std::shared_ptr<Composition> makePage(int shapes)
{
    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(columns * 20.0);
    metrics->setHeight((shapes + columns - 1) / columns * 24.0);
    auto page = Composition::make(metrics);
    page->setGridEnabled(false);
    page->setTitle(QStringLiteral("Page 1"));
    for (int i = 0; i < shapes; ++i)
        page->addShape(mixedpage::shape(mixedpage::Kind((i + i / columns) % 4), cell(i)));
    return page;
}

// A document window showing the page, a shape pressed and dragged a little (past the drag threshold).
struct DragWindow : DocumentWindow {
    // pressed: the shape pressed and dragged past the drag threshold before the steps begin.
    DragWindow(int shapes, bool tabPictures, bool pressed = true)
        : DocumentWindow(makePage(shapes), tabPictures)
    {
        // The shape in row 3, column 10: on show at the canvas's top left.
        const pf::Rect frame = cell(2 * columns + 10);
        from = canvas->convertPointFromComposition(pf::Point(frame.midX(), frame.midY()));
        if (!pressed)
            return;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + pf::Point(10, 10), Qt::NoButton);
        settle();
        // The press selected the shape, which the tab shows within an interval: drawn before the steps are
        // timed, so the rows measure steps alone.
        clock.advance(TKTabListItem::pictureRefreshInterval);
        settle();
        if (strip && tabPictures)
            if (auto* item = dynamic_cast<TKTabListItem*>(strip->listView()->itemAtIndex(0)))
                tabItem = item;
    }
    ~DragWindow()
    {
        send(QEvent::MouseButtonRelease, from, Qt::LeftButton);
        settle();
    }
    // One pointer step: the move, the clock 16 ms on, the events and delayed calls it leads to.
    void step(int n)
    {
        send(QEvent::MouseMove, from + pf::Point(10 + 3.0 * (n % 2), 10 + 2.0 * (n % 2)), Qt::NoButton);
        clock.advance(std::chrono::milliseconds(16));
        QCoreApplication::processEvents();
    }

    TKTabListItem* tabItem = nullptr;
    pf::Point from;
};

void drag(benchmark::State& state, bool tabPictures)
{
    DragWindow window(int(state.range(0)), tabPictures);
    const int drawsBefore = window.tabItem ? window.tabItem->pageDrawCount() : 0;
    int n = 0;
    for (auto _ : state)
        window.step(++n);
    // How often the tab's picture was drawn while the drag went on (pointer time, not CPU time).
    if (window.tabItem)
        state.counters["pictures/s"] =
            double(window.tabItem->pageDrawCount() - drawsBefore) / (double(state.iterations()) * 0.016);
}

void BM_DocumentDrag(benchmark::State& state) { drag(state, true); }
void BM_DocumentDragWithoutTabPictures(benchmark::State& state) { drag(state, false); }

// The first drag on a page just opened, step by step as the user makes it: the press, then 60 steps of
// 3 points along a row and back (each timed alone: the move, its paint and what follows in the turn).
// Counters: the 95th-percentile and the slowest step, and the share of steps over a 60 Hz frame. The
// window is made anew for each iteration, outside the timing.
void BM_DocumentFirstDrag(benchmark::State& state)
{
    std::vector<double> steps;
    for (auto _ : state) {
        state.PauseTiming();
        {
            DragWindow window(int(state.range(0)), true, false);
            window.send(QEvent::MouseButtonPress, window.from, Qt::LeftButton);
            window.settle();
            state.ResumeTiming();
            for (int n = 1; n <= 60; ++n) {
                const auto start = std::chrono::steady_clock::now();
                window.send(QEvent::MouseMove, window.from + pf::Point(3.0 * (n <= 30 ? n : 60 - n), 0.5 * (n % 2)),
                            Qt::NoButton);
                window.clock.advance(std::chrono::milliseconds(16));
                QCoreApplication::processEvents();
                steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    std::sort(steps.begin(), steps.end());
    if (steps.empty())
        return;
    state.counters["p95_ms"] = steps[std::min(steps.size() - 1, steps.size() * 95 / 100)];
    state.counters["max_ms"] = steps.back();
    state.counters["over_frame"] =
        double(std::count_if(steps.begin(), steps.end(), [](double ms) { return ms > 1000.0 / 60; })) / double(steps.size());
}

// The release that ends a drag of one shape, timed with what it leads to in the next turns (the canvas's
// paint, the palettes, the tab's picture). The window is made anew for each iteration, outside the timing.
void BM_DocumentDragRelease(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            DragWindow window(int(state.range(0)), true);
            for (int n = 1; n <= 4; ++n)
                window.step(n);
            window.clock.advance(TKTabListItem::pictureRefreshInterval);
            state.ResumeTiming();
            window.send(QEvent::MouseButtonRelease, window.from + pf::Point(10, 10), Qt::LeftButton);
            window.settle();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

} // namespace

// Each size beside its peer.
BENCHMARK(BM_DocumentDrag)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDragWithoutTabPictures)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDrag)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDragWithoutTabPictures)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDrag)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDragWithoutTabPictures)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDragRelease)->Arg(10000)->Arg(20000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFirstDrag)->Arg(10000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
