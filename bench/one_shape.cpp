// What touching one shape costs in a document window as the page grows: 1,000, 10,000 and 20,000 shapes of
// mixed kinds (rectangles, ellipses, stars, text shapes, callouts), sizes varied 24-32 x 18-28 points in
// 40-point cells, one in ten shadowed, shown at 100 % (a few hundred shapes in view). Each row is one
// action and everything it leads to, with the clock of delayed calls run on past the tab picture's
// refresh interval, so the tab's partial redraw and the nudge's snap search are counted:
//   BM_NudgeOne      one selected shape moved a point right by its key, then left again
//   BM_ZoomIn        the zoom changed 100 % -> 150 %, with the paint it asks for (BM_ZoomOut: back)
//   BM_FirstDragStep a press on a shape and the first step of its drag, on a window just opened
// Goal: each row at 20,000 shapes within 1.5 times the row at 1,000. Compare instruction counts under
// callgrind or CPU time within one run; nothing here is a test.
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/ShapeClass.h"
#include "platform/foundation/ClassRegistry.h"
#include "shapes/ShapeKinds.h"
#include "shell/TKTabListItem.h"
#include "support/DocumentWindow.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

namespace {

constexpr int columns = 100;
constexpr double side = 40;

pf::Rect cell(int i)
{
    // Sizes vary with the position, so no two neighbours share a halo picture.
    const double w = 24 + (i * 7) % 9, h = 18 + (i * 5) % 11;
    return pf::Rect((i % columns) * side + 4, (i / columns) * side + 4, w, h);
}

std::shared_ptr<Composition> makePage(int shapes)
{
    static const std::array<const char*, 6> kinds{"Rectangle", "Ellipse", "Text", "Star", "Callout", "RoundRectangle"};
    static const bool registered = [] {
        registerShapeKinds(pf::ClassRegistry::shared());
        return true;
    }();
    (void)registered;
    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(columns * side);
    metrics->setHeight((shapes + columns - 1) / columns * side);
    auto page = Composition::make(metrics);
    page->setGridEnabled(false);
    page->setTitle(QStringLiteral("Page 1"));
    for (int i = 0; i < shapes; ++i) {
        const ShapeClass* kind = nullptr;
        for (std::size_t k = 0; !kind && k < kinds.size(); ++k)
            kind = pf::ClassRegistry::shared().lookup<ShapeClass>(QString::fromLatin1(kinds[(i + k) % kinds.size()]));
        auto shape = kind->newShape(cell(i));
        shape->setFillShadowHidden(i % 10 != 0);
        page->addShape(shape);
    }
    page->setZoomScaleIndex(0);
    return page;
}

// The window with the page at 100 %, and the view point of a shape near its top left.
struct Window : DocumentWindow {
    explicit Window(int shapes)
        : DocumentWindow(makePage(shapes))
    {
        const pf::Rect frame = cell(3 * columns + 5);
        at = canvas->convertPointFromComposition(pf::Point(frame.midX(), frame.midY()));
    }
    // The delayed calls and paints an action leads to, the tab's picture among them.
    void settle() { DocumentWindow::settle(TKTabListItem::pictureRefreshInterval); }

    pf::Point at;
};

void BM_NudgeOne(benchmark::State& state)
{
    Window window(int(state.range(0)));
    window.send(QEvent::MouseButtonPress, window.at, Qt::LeftButton);
    window.send(QEvent::MouseButtonRelease, window.at, Qt::LeftButton);
    window.settle();
    for (auto _ : state) {
        window.canvas->nudgeRight();
        window.settle();
        window.canvas->nudgeLeft();
        window.settle();
    }
}

// One zoom step each way between 100 % and 150 %, timed alone with the paint it asks for.
void zoomStep(benchmark::State& state, std::int64_t from, std::int64_t to)
{
    Window window(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window.page->setZoomScaleIndex(from);
        window.settle();
        state.ResumeTiming();
        window.page->setZoomScaleIndex(to);
        window.settle();
    }
}

void BM_ZoomIn(benchmark::State& state) { zoomStep(state, 0, 1); }
void BM_ZoomOut(benchmark::State& state) { zoomStep(state, 1, 0); }

void BM_FirstDragStep(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            Window window(int(state.range(0)));
            state.ResumeTiming();
            window.send(QEvent::MouseButtonPress, window.at, Qt::LeftButton);
            window.send(QEvent::MouseMove, window.at + pf::Point(6, 4), Qt::NoButton);
            window.clock.advance(std::chrono::milliseconds(16));
            QCoreApplication::processEvents();
            state.PauseTiming();
            window.send(QEvent::MouseButtonRelease, window.at + pf::Point(6, 4), Qt::LeftButton);
        }
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_NudgeOne)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomIn)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomOut)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDragStep)->Arg(1000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
