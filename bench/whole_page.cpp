// Commands on a whole page of 10,000 or 20,000 shapes of varied sizes, in the program's own document window
// (menu, inspector, outline and the page's tab shown): every frame-based kind of the sample document, text
// shapes, title boxes, callouts and lines among them, 24-32 x 18-28 points in cells of 40, one in ten with a
// shadow, the page at 25 % so that all of it is in view. Shapes of one size would share what the canvas keeps
// per look and size; a real page does not.
//
// BM_WholePageCommand: one row a command (select all, deselect, the Right arrow, duplicate, delete, copy,
// paste, group, ungroup, lock, unlock), its undo and its redo where it has them, and a size; each iteration
// is the step and the paint and palette updates it leads to, the step taken back untimed in between.
// Goal: each holds the window at most 0.25 s at 10,000 shapes and 2.2 times that at 20,000.
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentTypes.h"
#include "app/UserScripts.h"
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Identifier.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/kit/Window.h"
#include "support/CanvasPageOwner.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <set>

namespace {

constexpr double cellSide = 40;

class NoScripts : public ScriptRunner {
public:
    void run(const QString&, std::function<void(const ScriptResult&)> done) override { done({}); }
};

// The sample's frame-based shapes and its line, as stored.
pf::Value::Array sampleModels()
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/samples/Sample.quorveldoc/composition_data.plist"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("No sample document");
    const pf::PropertyListReadResult read = pf::readPropertyList(file.readAll());
    if (!read.ok())
        qFatal("The sample does not read");
    static const std::set<QString> kinds = {
        "Arrow", "Blob", "Box", "Bracket", "Callout", "Cloud", "Cylinder", "Diamond", "DoubleArrow", "Ellipse",
        "Folder", "Home", "Line", "Man", "Note", "Parallelogram", "PolygonShape", "Rectangle", "RightTriangle",
        "RoundRectangle", "Star", "Swoosh", "Text", "TitleBox", "Triangle"};
    pf::Value::Array models;
    const pf::Value& page = read.value->arrayForKey("compositions").front();
    for (const pf::Value& shape : page.arrayForKey("children"))
        if (kinds.count(shape.stringForKey(u"className")))
            models.push_back(shape);
    return models;
}

struct WholePageWindow {
    explicit WholePageWindow(int shapes)
    {
        useBuiltInDefaults();
        static const bool registered = [] {
            CanvasWindowController::registerInterfaceFiles();
            AppWindowController::installInspector();
            AppWindowController::installOutline();
            return true;
        }();
        (void)registered;
        documentTypes::addTo(controller, [](const QString&, QString*) -> std::shared_ptr<pf::Document> { return nullptr; });
        AppWindowController::installAsDocumentWindow();
        application = std::make_unique<Application>(&controller, folder.path(), std::make_unique<NoScripts>());
        QString error;
        controller.newDocument(&error);
        settle();
        window = dynamic_cast<AppWindowController*>(controller.frontCanvasWindowController());
        if (!window)
            qFatal("No document window: %s", qPrintable(error));
        window->windowWidget()->resize(1200, 800);
        window->windowWidget()->show();
        window->window()->becomeMainWindow();
        window->window()->becomeKeyWindow();
        canvas = window->canvasView();
        window->window()->makeFirstResponder(canvas);
        page = window->selectedComposition();
        fill(shapes);
        canvas->selectNone();
        window->windowUndoManager()->removeAllActions();
        settle();
    }
    ~WholePageWindow()
    {
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        settle();
        application.reset();
    }
    void fill(int shapes)
    {
        const pf::Value::Array models = sampleModels();
        const int across = int(std::ceil(std::sqrt(double(shapes))));
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(across * cellSide);
        metrics->setHeight(across * cellSide);
        page->setMetrics(metrics);
        const pf::ThreadValueScope scope(QString::fromLatin1(pf::TlsCompositionKey), pf::Variant(page));
        std::vector<std::shared_ptr<Shape>> made;
        for (int n = 0; n < shapes; ++n) {
            pf::Value entry = models[std::size_t(n) % models.size()];
            const double width = 24 + (n * 7) % 9, height = 18 + (n * 5) % 11;
            if (entry.stringForKey(u"className") == u"Callout") {
                entry.set(QStringLiteral("adjustmentRatioX"), width * 0.6);
                entry.set(QStringLiteral("adjustmentRatioY"), height * 1.3);
            }
            entry.set(QStringLiteral("frame"),
                      pf::toString(pf::Rect(n % across * cellSide + 5, n / across * cellSide + 5, width, height)));
            entry.set(QStringLiteral("identifier"), pf::newIdentifier());
            entry.set(QStringLiteral("fillShadowHidden"), n % 10 != 0);
            if (auto shape = Shape::fromPlist(entry))
                made.push_back(std::move(shape));
        }
        std::vector<std::size_t> onTop(made.size());
        for (std::size_t i = 0; i < made.size(); ++i)
            onTop[i] = page->children().size() + i;
        page->insertShapesAtIndexes(made, onTop);
        page->setZoomScaleIndex(-3);
    }
    void menu(const char* command)
    {
        QAction* action = window->menuAction(QString::fromLatin1(command));
        if (!action)
            qFatal("No menu command %s", command);
        action->trigger();
        step();
    }
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &release);
        step();
    }
    // The clock 16 ms on, then the events and delayed calls due, the paint among them.
    void step()
    {
        clock.advance(std::chrono::milliseconds(16));
        pf::drainMainQueue();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            step();
    }

    pf::VirtualClock clock;
    QTemporaryDir folder;
    DocumentController controller;
    std::unique_ptr<Application> application;
    AppWindowController* window = nullptr;
    Canvas* canvas = nullptr;
    std::shared_ptr<Composition> page;
};

struct Command {
    const char* label;
    void (*run)(WholePageWindow&);
    // Untimed, after the whole page is selected and before the command.
    void (*prepare)(WholePageWindow&) = nullptr;
    bool undoable = true;
};

const Command commands[] = {
    {"select all", [](WholePageWindow& w) { w.menu("selectAll"); }, [](WholePageWindow& w) { w.menu("selectNone:"); },
     false},
    {"deselect", [](WholePageWindow& w) { w.menu("selectNone:"); }, nullptr, false},
    {"move", [](WholePageWindow& w) { w.key(Qt::Key_Right); }},
    {"duplicate", [](WholePageWindow& w) { w.menu("duplicate:"); }},
    {"delete", [](WholePageWindow& w) { w.menu("delete"); }},
    {"copy", [](WholePageWindow& w) { w.menu("copy"); }, nullptr, false},
    {"paste", [](WholePageWindow& w) { w.menu("paste"); }, [](WholePageWindow& w) { w.menu("copy"); }},
    {"group", [](WholePageWindow& w) { w.menu("group:"); }},
    {"ungroup", [](WholePageWindow& w) { w.menu("ungroup:"); }, [](WholePageWindow& w) { w.menu("group:"); }},
    {"lock", [](WholePageWindow& w) { w.menu("lock:"); }},
    {"unlock", [](WholePageWindow& w) { w.menu("unlock:"); }, [](WholePageWindow& w) { w.menu("lock:"); }},
};
const char* const steps[] = {"", "undo ", "redo "};

void BM_WholePageCommand(benchmark::State& state)
{
    const Command& c = commands[state.range(0)];
    WholePageWindow w(int(state.range(2)));
    state.SetLabel(std::string(steps[state.range(1)]) + c.label);
    const auto whole = [&] {
        w.menu("selectAll");
        if (c.prepare)
            c.prepare(w);
        w.settle();
    };
    // Times one step, then takes it back untimed.
    const auto alternate = [&](auto timed, auto back) {
        for (auto _ : state) {
            timed();
            state.PauseTiming();
            back();
            w.settle();
            state.ResumeTiming();
        }
    };
    const auto undo = [&] { w.menu("undo"); };
    const auto redo = [&] { w.menu("redo"); };
    whole();
    switch (state.range(1)) {
    case 0:
        alternate([&] { c.run(w); }, [&] {
            if (c.undoable)
                undo();
            whole();
        });
        break;
    case 1:
        c.run(w);
        w.settle();
        alternate(undo, redo);
        break;
    default:
        c.run(w);
        w.settle();
        undo();
        w.settle();
        alternate(redo, undo);
        break;
    }
}

void commandRows(benchmark::internal::Benchmark* b)
{
    for (int c = 0; c < int(std::size(commands)); ++c)
        for (int step = 0; step < (commands[c].undoable ? 3 : 1); ++step)
            for (int shapes : {10000, 20000})
                b->Args({c, step, shapes});
    b->ArgNames({"command", "step", "shapes"})->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_WholePageCommand)->Apply(commandRows);
