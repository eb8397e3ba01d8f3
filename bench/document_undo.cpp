// Undo in a document window whose page holds 1,000 or 10,000 shapes (the mix of MixedPage.h in cells of
// 20 x 24 points, 40 to a row, as in document_drag.cpp: the canvas's view is full at every size). The
// window is the program's own, with its menu, in a document of the application, so that undo and redo go
// the user's way: Edit > Undo and Edit > Redo through the application, which keeps the canvas's selection
// and tool right across the step. One iteration is one step and the paint it leads to.
//
// Each undo row stands beside the same change made forward, which repaints what it changes:
// - BM_DocumentUndoDraw (undoing the drawing of one rectangle with the rectangle tool) beside
//   BM_DocumentDraw (drawing it: the tool's key, a press, four drag steps, the release, the tool's end);
// - BM_DocumentUndoMove (undoing a move of the selected shape by the arrow key) beside BM_DocumentNudge
//   (the move itself: one press of the arrow key).
// The step taken back between iterations (the redo of what was undone, the undo of what was done) is not
// timed. Goal: undoing a change costs about what making it costs, and no more on 10,000 shapes than on
// 1,000.
//
// The whole page at 1,000, 10,000 and 20,000 shapes, as the keys do it: BM_DocumentSelectAll (Edit >
// Select All, which Ctrl+A triggers, with the paint and the palettes' update after it), BM_DocumentMoveAll
// (the Right arrow on every shape selected) and BM_DocumentUndoMoveAll (Edit > Undo of that move). Goals:
// each grows linearly with the page (20,000 / 10,000 at most 2.4), the undo costs at most 1.5 times the
// move, Select All on 10,000 shapes at most 0.25 s.
//
// BM_DocumentPageCommand times every command on the whole page (select all, deselect, the arrow key,
// delete, duplicate, paste, group, align, lock and the inspector's opacity field) and the undo and redo of
// each, in the window with its palettes and page tabs; BM_PeerPageCommand the same rows in a QGraphicsView
// with a QUndoStack, for the ratio.
//
// BM_DocumentWindowMemory reports what a document of 10,000 or 20,000 shapes holds in the program as a
// user has it: opened from its package into a shown window, the page drawn once, the outline and the
// page's tab filled. Counters: heap (mallinfo) and resident kilobytes per shape beyond the program with an
// empty window; once the window is closed, whether the page is gone (page_freed, 1) and the heap per shape
// still held (left: only the drawing's bounded caches, the gradient rows kept for the next frames, about
// 0.3 KB a shape of this mix).
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/Document.h"
#include "app/DocumentTypes.h"
#include "app/UserScripts.h"
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "palettes/Facet.h"
#include "palettes/InspectorViewController.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Window.h"
#include "shell/TKTabsListViewController.h"
#include "support/AppDocumentWindow.h"
#include "support/MixedPage.h"

#include <QAction>
#include <QDir>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <malloc.h>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int columns = 40;

pf::Rect cell(int i) { return pf::Rect((i % columns) * 20.0 + 2, (i / columns) * 24.0 + 2, 16, 20); }

// The application with one document, its window shown on the page's top left.
struct UndoWindow : AppDocumentWindow {
    explicit UndoWindow(int shapes, bool tabPicture = false)
    {
        QString error;
        controller.newDocument(&error);
        settle();
        attach(error, tabPicture);
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(columns * 20.0);
        metrics->setHeight((shapes + columns - 1) / columns * 24.0);
        page->setMetrics(metrics);
        page->setGridEnabled(false);
        for (int i = 0; i < shapes; ++i)
            page->addShape(mixedpage::shape(mixedpage::Kind((i + i / columns) % 4), cell(i)));
        canvas->selectNone();
        window->windowUndoManager()->removeAllActions();
        settle();
        canvas->enclosingScrollView()->scrollPoint(pf::Point(0, 0));
        settle();
    }
    // The application with no document yet.
    UndoWindow() = default;

    void mouse(QEvent::Type type, const pf::Point& pagePoint)
    {
        const QPointF local = canvas->convertPointFromComposition(pagePoint).toQt();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, canvas->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, {});
        // A press long after the last: never the next click of a series.
        e.setTimestamp(milliseconds += type == QEvent::MouseButtonPress ? 5000 : 16);
        QCoreApplication::sendEvent(canvas, &e);
    }
    void key(int k, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(canvas, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(canvas, &release);
    }
    // A rectangle drawn with the tool in the gap between two rows of shapes and across them.
    void drawRectangle()
    {
        key(Qt::Key_R, QStringLiteral("r"));
        step();
        const pf::Point from = cell(2 * columns + 10).origin - pf::Point(1, 1);
        mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 4; ++i)
            mouse(QEvent::MouseMove, from + pf::Point(9.0 * i, 7.0 * i));
        mouse(QEvent::MouseButtonRelease, from + pf::Point(36, 28));
        // The tool ends a tenth of a second after the release.
        clock.advance(std::chrono::milliseconds(120));
        step();
    }
    unsigned long milliseconds = 0;
};

void BM_DocumentDraw(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    alternate(state, w, [&] { w.drawRectangle(); }, [&] { w.menu("undo"); });
}

void BM_DocumentUndoDraw(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    w.drawRectangle();
    w.settle();
    alternate(state, w, [&] { w.menu("undo"); }, [&] { w.menu("redo"); });
}

// The selected shape in row 3, column 10, moved a point right.
void selectForNudge(UndoWindow& w)
{
    const pf::Rect frame = cell(2 * columns + 10);
    w.mouse(QEvent::MouseButtonPress, pf::Point(frame.midX(), frame.midY()));
    w.mouse(QEvent::MouseButtonRelease, pf::Point(frame.midX(), frame.midY()));
    w.settle();
}

void BM_DocumentNudge(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    selectForNudge(w);
    alternate(state, w, [&] { w.key(Qt::Key_Right), w.step(); }, [&] { w.menu("undo"); });
}

void BM_DocumentUndoMove(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    selectForNudge(w);
    w.key(Qt::Key_Right);
    w.settle();
    alternate(state, w, [&] { w.menu("undo"); }, [&] { w.menu("redo"); });
}

// ---- the whole page ----

void BM_DocumentSelectAll(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    alternate(state, w, [&] { w.menu("selectAll"); }, [&] { w.menu("selectNone:"); });
}

void BM_DocumentMoveAll(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    w.menu("selectAll");
    w.settle();
    alternate(state, w, [&] { w.key(Qt::Key_Right), w.step(); }, [&] { w.menu("undo"); });
    state.counters["selected"] = double(w.canvas->selectedShapes().size());
}

void BM_DocumentUndoMoveAll(benchmark::State& state)
{
    UndoWindow w(int(state.range(0)));
    w.menu("selectAll");
    w.settle();
    w.key(Qt::Key_Right);
    w.settle();
    alternate(state, w, [&] { w.menu("undo"); }, [&] { w.menu("redo"); });
    state.counters["selected"] = double(w.canvas->selectedShapes().size());
}

// Each command on the whole page selected, and its undo and redo, in the window as the user has it (the
// inspector, the outline and the page's tab strip shown): one row a command, a step (0 the command, 1 its
// undo, 2 the redo) and a size. BM_PeerPageCommand makes the same rows in a QGraphicsView. Goals: each
// grows linearly with the page (20,000 / 10,000 at most 2.4) and holds the window at most 0.25 s at 10,000;
// the ratio to the peer's row is reported, not asserted.
struct PageCommand {
    const char* label;
    void (*run)(UndoWindow&);
    bool undoable;
    // Untimed, before the command, with the whole page selected.
    void (*prepare)(UndoWindow&) = nullptr;
};

// The opacity field of the inspector, as typed: each time another value, so each time a change.
void typeOpacity(UndoWindow& w)
{
    auto* inspector = dynamic_cast<InspectorViewController*>(w.window->inspectorViewController());
    Facet* facet = inspector ? inspector->facetNamed(QStringLiteral("OpacityFacet")) : nullptr;
    auto* field = facet && facet->contentView()
                      ? qobject_cast<QDoubleSpinBox*>(facet->outlet(QStringLiteral("opacityField")))
                      : nullptr;
    if (!field || !field->isVisible())
        qFatal("The inspector shows no opacity field");
    field->setValue(field->value() == 50 ? 60 : 50);
    w.step();
}

constexpr PageCommand pageCommands[] = {
    {"select all", [](UndoWindow& w) { w.menu("selectAll"); }, false, [](UndoWindow& w) { w.menu("selectNone:"); }},
    {"deselect", [](UndoWindow& w) { w.menu("selectNone:"); }, false},
    {"move", [](UndoWindow& w) { w.key(Qt::Key_Right), w.step(); }, true},
    {"delete", [](UndoWindow& w) { w.menu("delete"); }, true},
    {"duplicate", [](UndoWindow& w) { w.menu("duplicate:"); }, true},
    {"paste", [](UndoWindow& w) { w.menu("paste"); }, true, [](UndoWindow& w) { w.menu("copy"); }},
    {"group", [](UndoWindow& w) { w.menu("group:"); }, true},
    {"align", [](UndoWindow& w) { w.menu("alignShapesLeft:"); }, true},
    {"lock", [](UndoWindow& w) { w.menu("lock:"); }, true},
    {"inspector opacity", typeOpacity, true},
};
constexpr const char* pageSteps[] = {"", "undo ", "redo "};

// The row's step (range 1) of a command on the whole page: the command itself (undone after each time),
// its undo or its redo. `whole` selects the whole page and makes the command's preparation.
template <class Window, class Whole, class Run, class Undo, class Redo>
void pageCommandStep(benchmark::State& state, Window& w, bool undoable, Whole whole, Run run, Undo undo, Redo redo)
{
    whole();
    const int stepTaken = int(state.range(1));
    if (stepTaken == 0) {
        alternate(state, w, run, [&] {
            if (undoable)
                undo();
            whole();
        });
        return;
    }
    run();
    w.settle();
    if (stepTaken == 1) {
        alternate(state, w, undo, redo);
        return;
    }
    undo();
    w.settle();
    alternate(state, w, redo, undo);
}

void BM_DocumentPageCommand(benchmark::State& state)
{
    const PageCommand& c = pageCommands[state.range(0)];
    UndoWindow w(int(state.range(2)), true);
    state.SetLabel(std::string(pageSteps[state.range(1)]) + c.label);
    pageCommandStep(
        state, w, c.undoable,
        [&] {
            w.menu("selectAll");
            if (c.prepare)
                c.prepare(w);
            w.settle();
        },
        [&] { c.run(w); }, [&] { w.menu("undo"); }, [&] { w.menu("redo"); });
}

// ---- the peer: the same page and commands in a QGraphicsView ----

// A change as a pair of steps on the undo stack; pushing it makes it.
class PeerChange : public QUndoCommand {
public:
    PeerChange(std::function<void()> forward, std::function<void()> back)
        : forward_(std::move(forward)), back_(std::move(back))
    {
    }
    void redo() override { forward_(); }
    void undo() override { back_(); }

private:
    std::function<void()> forward_, back_;
};

struct PeerWindow {
    explicit PeerWindow(int shapes)
    {
        scene.setSceneRect(0, 0, columns * 20.0, (shapes + columns - 1) / columns * 24.0);
        for (int i = 0; i < shapes; ++i)
            scene.addItem(make(mixedpage::Kind((i + i / columns) % 4), cell(i).toQt()));
        view.setRenderHint(QPainter::Antialiasing);
        view.resize(1200, 800);
        view.centerOn(0, 0);
        view.show();
        settle();
    }
    static QAbstractGraphicsShapeItem* make(mixedpage::Kind kind, const QRectF& r)
    {
        QAbstractGraphicsShapeItem* item = nullptr;
        QPainterPath path;
        switch (kind) {
        case mixedpage::Kind::Ellipse: item = new QGraphicsEllipseItem(r); break;
        case mixedpage::Kind::RoundedRect:
            path.addRoundedRect(r, 4, 4);
            item = new QGraphicsPathItem(path);
            break;
        case mixedpage::Kind::Star: {
            QPolygonF star;
            for (int k = 0; k < 10; ++k) {
                const double radius = (k % 2 ? 0.4 : 1.0) * std::min(r.width(), r.height()) / 2;
                const double angle = k * std::numbers::pi / 5 - std::numbers::pi / 2;
                star << r.center() + QPointF(radius * std::cos(angle), radius * std::sin(angle));
            }
            path.addPolygon(star);
            path.closeSubpath();
            item = new QGraphicsPathItem(path);
            break;
        }
        case mixedpage::Kind::Rect: item = new QGraphicsRectItem(r); break;
        }
        item->setPen(QPen(QColor::fromRgbF(0.1f, 0.1f, 0.2f), 1));
        item->setBrush(QColor::fromRgbF(0.3f, 0.4f, 0.8f));
        item->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
        return item;
    }
    // A copy of each item, selected in its place.
    static QList<QGraphicsItem*> copies(const QList<QGraphicsItem*>& items)
    {
        QList<QGraphicsItem*> made;
        for (QGraphicsItem* item : items) {
            auto* shape = static_cast<QAbstractGraphicsShapeItem*>(item);
            QAbstractGraphicsShapeItem* copy = nullptr;
            if (auto* e = qgraphicsitem_cast<QGraphicsEllipseItem*>(item))
                copy = new QGraphicsEllipseItem(e->rect());
            else if (auto* r = qgraphicsitem_cast<QGraphicsRectItem*>(item))
                copy = new QGraphicsRectItem(r->rect());
            else
                copy = new QGraphicsPathItem(static_cast<QGraphicsPathItem*>(item)->path());
            copy->setPen(shape->pen());
            copy->setBrush(shape->brush());
            copy->setFlags(item->flags());
            copy->setPos(item->pos());
            made.push_back(copy);
        }
        return made;
    }
    // Items added (selected, the rest not) and taken away again.
    void pushAdded(const QList<QGraphicsItem*>& added)
    {
        stack.push(new PeerChange(
            [this, added] {
                scene.clearSelection();
                for (QGraphicsItem* item : added) {
                    scene.addItem(item);
                    item->setSelected(true);
                }
            },
            [this, added] {
                for (QGraphicsItem* item : added)
                    scene.removeItem(item);
            }));
        held.unite(QSet<QGraphicsItem*>(added.begin(), added.end()));
    }
    // Each selected item changed by `change`, `revert` taking it back.
    template <class Change, class Revert>
    void pushEach(Change change, Revert revert)
    {
        const QList<QGraphicsItem*> items = scene.selectedItems();
        stack.push(new PeerChange(
            [items, change] {
                for (QGraphicsItem* item : items)
                    change(item);
            },
            [items, revert] {
                for (QGraphicsItem* item : items)
                    revert(item);
            }));
    }
    void selectAll()
    {
        for (QGraphicsItem* item : scene.items())
            item->setSelected(true);
    }
    void command(int index)
    {
        const QList<QGraphicsItem*> selected = scene.selectedItems();
        switch (index) {
        case 0: selectAll(); break;
        case 1: scene.clearSelection(); break;
        case 2: pushEach([](QGraphicsItem* i) { i->moveBy(1, 0); }, [](QGraphicsItem* i) { i->moveBy(-1, 0); }); break;
        case 3:
            stack.push(new PeerChange(
                [this, selected] {
                    for (QGraphicsItem* item : selected)
                        scene.removeItem(item);
                },
                [this, selected] {
                    for (QGraphicsItem* item : selected) {
                        scene.addItem(item);
                        item->setSelected(true);
                    }
                }));
            held.unite(QSet<QGraphicsItem*>(selected.begin(), selected.end()));
            break;
        case 4: pushAdded(copies(selected)); break;
        case 5: pushAdded(copies(clipboard)); break;
        case 6: {
            auto group = std::make_shared<QGraphicsItemGroup*>(nullptr);
            stack.push(new PeerChange(
                [this, selected, group] {
                    *group = scene.createItemGroup(selected);
                    (*group)->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
                    (*group)->setSelected(true);
                },
                [this, group] { scene.destroyItemGroup(*group); }));
            break;
        }
        case 7: {
            double left = std::numeric_limits<double>::max();
            for (QGraphicsItem* item : selected)
                left = std::min(left, item->sceneBoundingRect().left());
            auto places = std::make_shared<std::unordered_map<QGraphicsItem*, QPointF>>();
            pushEach(
                [left, places](QGraphicsItem* i) {
                    (*places)[i] = i->pos();
                    i->moveBy(left - i->sceneBoundingRect().left(), 0);
                },
                [places](QGraphicsItem* i) { i->setPos(places->at(i)); });
            break;
        }
        case 8:
            pushEach([](QGraphicsItem* i) { i->setFlag(QGraphicsItem::ItemIsMovable, false); },
                     [](QGraphicsItem* i) { i->setFlag(QGraphicsItem::ItemIsMovable, true); });
            break;
        case 9: {
            const double opacity = opacityShown == 0.5 ? 0.6 : 0.5;
            opacityShown = opacity;
            pushEach([opacity](QGraphicsItem* i) { i->setOpacity(opacity); }, [](QGraphicsItem* i) { i->setOpacity(1); });
            break;
        }
        }
        step();
    }
    void step() { QCoreApplication::processEvents(); }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            step();
    }
    ~PeerWindow()
    {
        stack.clear();
        // Items out of the scene belong to no one else.
        for (QGraphicsItem* item : held)
            if (!item->scene())
                delete item;
    }

    QGraphicsScene scene;
    QGraphicsView view{&scene};
    QUndoStack stack;
    QList<QGraphicsItem*> clipboard;
    // Every item a change took out of the scene or made: the ones out of it at the end are deleted here.
    QSet<QGraphicsItem*> held;
    double opacityShown = 1;
};

void BM_PeerPageCommand(benchmark::State& state)
{
    const int index = int(state.range(0));
    PeerWindow w(int(state.range(2)));
    state.SetLabel(std::string("peer ") + pageSteps[state.range(1)] + pageCommands[index].label);
    pageCommandStep(
        state, w, pageCommands[index].undoable,
        [&] {
            w.selectAll();
            if (index == 0)
                w.scene.clearSelection();
            w.clipboard = w.scene.selectedItems();
            w.settle();
        },
        [&] { w.command(index); }, [&] { w.stack.undo(), w.step(); }, [&] { w.stack.redo(), w.step(); });
}

// ---- memory ----

// Bytes the heap holds (freed memory the allocator keeps not counted).
double heapKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

double residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_DocumentWindowMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    double heap = 0, resident = 0, left = 0;
    bool freed = false;
    // Outlives the window that writes the package.
    const QTemporaryDir keep;
    for (auto _ : state) {
        state.PauseTiming();
        // The package, written by the program itself from a page made here.
        const QString package = [&] {
            UndoWindow maker(count);
            const QString path = maker.folder.filePath(QStringLiteral("Large.quorveldoc"));
            QString error;
            auto document = maker.controller.documents().front();
            if (!document->saveToPath(path, document->fileType(), pf::Document::SaveOperation::SaveAs, &error))
                qFatal("Saving failed: %s", qPrintable(error));
            const QString kept = keep.filePath(QStringLiteral("Large.quorveldoc"));
            QDir(kept).removeRecursively();
            QDir().rename(path, kept);
            return kept;
        }();
        UndoWindow w;
        QString error;
        // The program with an empty window: what the page adds is measured beyond it.
        w.controller.newDocument(&error);
        w.settle();
        w.attach(error, true);
        w.settle();
        w.closeAll();
        malloc_trim(0);
        const double heapBefore = heapKilobytes(), residentBefore = residentKilobytes();
        state.ResumeTiming();
        if (!w.controller.openDocumentAtPath(package, &error))
            qFatal("Opening failed: %s", qPrintable(error));
        w.settle();
        w.attach(error, true);
        w.settle();
        w.canvas->enclosingScrollView()->scrollPoint(pf::Point(0, 0));
        w.settle();
        state.PauseTiming();
        malloc_trim(0);
        heap = (heapKilobytes() - heapBefore) / count;
        resident = (residentKilobytes() - residentBefore) / count;
        const std::weak_ptr<Composition> page = w.page;
        w.closeAll();
        malloc_trim(0);
        left = (heapKilobytes() - heapBefore) / count;
        freed = page.expired();
        QDir(package).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["heap_KB_per_shape"] = heap;
    state.counters["resident_KB_per_shape"] = resident;
    state.counters["left_KB_per_shape"] = left;
    state.counters["page_freed"] = freed;
}

} // namespace

// Each undo beside the same change made forward, at each size.
BENCHMARK(BM_DocumentDraw)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentUndoDraw)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentNudge)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentUndoMove)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentDraw)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentUndoDraw)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentNudge)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocumentUndoMove)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The whole page selected, moved and the move undone, at three sizes.
BENCHMARK(BM_DocumentSelectAll)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentMoveAll)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentUndoMoveAll)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
void pageCommandRows(benchmark::internal::Benchmark* b)
{
    for (int c = 0; c < int(std::size(pageCommands)); ++c)
        for (int step = 0; step < (pageCommands[c].undoable ? 3 : 1); ++step)
            for (int shapes : {1000, 10000, 20000})
                b->Args({c, step, shapes});
    b->ArgNames({"command", "step", "shapes"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DocumentPageCommand)->Apply(pageCommandRows);
BENCHMARK(BM_PeerPageCommand)->Apply(pageCommandRows);
BENCHMARK(BM_DocumentWindowMemory)->Arg(10000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
