// The application with the program's own document window, as the benchmarks that drive it share it: the
// palettes its windows have, the front document's window shown and its canvas the first responder, the
// menu's commands, and the turns of the event loop on a virtual clock.
#pragma once

#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/DocumentTypes.h"
#include "app/UserScripts.h"
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "platform/docs/DocumentController.h"
#include "platform/kit/Window.h"
#include "CanvasPageOwner.h"

#include <QAction>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

class NoScripts : public ScriptRunner {
public:
    void run(const QString&, std::function<void(const ScriptResult&)> done) override { done({}); }
};

struct AppDocumentWindow {
    // The application with no document yet.
    AppDocumentWindow() { setUpApplication(); }
    ~AppDocumentWindow()
    {
        closeAll();
        application.reset();
    }
    AppDocumentWindow(const AppDocumentWindow&) = delete;
    AppDocumentWindow& operator=(const AppDocumentWindow&) = delete;

    void setUpApplication()
    {
        useBuiltInDefaults();
        static const bool registered = [] {
            CanvasWindowController::registerInterfaceFiles();
            // The palettes the program's windows have, which follow every change of the page.
            AppWindowController::installInspector();
            AppWindowController::installOutline();
            return true;
        }();
        (void)registered;
        documentTypes::addTo(controller, [](const QString&, QString*) -> std::shared_ptr<pf::Document> { return nullptr; });
        AppWindowController::installAsDocumentWindow();
        application = std::make_unique<Application>(&controller, folder.path(), std::make_unique<NoScripts>());
    }
    // The front document's window, shown on the page's top left, the canvas its first responder.
    void attach(const QString& error, bool tabPicture)
    {
        window = dynamic_cast<AppWindowController*>(controller.frontCanvasWindowController());
        if (!window)
            qFatal("No document window: %s", qPrintable(error));
        window->windowWidget()->resize(1200, 800);
        showTabPicture(*window, tabPicture);
        window->windowWidget()->show();
        window->window()->becomeMainWindow();
        window->window()->becomeKeyWindow();
        canvas = window->canvasView();
        window->window()->makeFirstResponder(canvas);
        page = window->selectedComposition();
    }
    void closeAll()
    {
        for (const auto& document : std::vector(controller.documents()))
            document->close();
        settle();
        window = nullptr;
        canvas = nullptr;
        page.reset();
    }
    void menu(const char* command)
    {
        QAction* action = window->menuAction(QString::fromLatin1(command));
        if (!action)
            qFatal("No menu command %s", command);
        action->trigger();
        step();
    }
    void step() { turnEventLoop(clock); }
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

// Times `timed`, then takes it back with `back`, untimed, and lets the window settle.
template <class Window, class Timed, class Back>
void alternate(benchmark::State& state, Window& w, Timed timed, Back back)
{
    for (auto _ : state) {
        timed();
        state.PauseTiming();
        back();
        w.settle();
        state.ResumeTiming();
    }
}
