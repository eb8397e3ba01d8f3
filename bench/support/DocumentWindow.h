// A document window showing one page, driven as a user drives it: mouse events on its canvas, and turns
// of the event loop with the clock of delayed calls moved on. What the benchmarks of a whole window share.
#pragma once

#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/Window.h"
#include "shell/CanvasWindowController.h"
#include "shell/TKTabsListViewController.h"
#include "CanvasPageOwner.h"

#include <QMouseEvent>

#include <chrono>
#include <memory>

struct DocumentWindow {
    // tabPictures: whether the tab strip shows (and so draws the page's picture).
    explicit DocumentWindow(std::shared_ptr<Composition> shown, bool tabPictures = true)
        : page(std::move(shown))
    {
        useBuiltInDefaults();
        static const bool registered = [] {
            CanvasWindowController::registerInterfaceFiles();
            return true;
        }();
        (void)registered;
        controller = std::make_shared<CanvasWindowController>();
        controller->window()->widget()->resize(1200, 800);
        QString error;
        controller->addTabWithRepresentedObject(page, QString(), &error);
        controller->setSelectedTabIndex(0);
        controller->showWindow();
        strip = dynamic_cast<TKTabsListViewController*>(controller->tabsListViewController());
        showTabPicture(*controller, tabPictures);
        settle();
        canvas = controller->canvasView();
        // The window opens on the page's centre: show its top left.
        canvas->enclosingScrollView()->scrollPoint(pf::Point(0, 0));
        settle();
    }
    ~DocumentWindow()
    {
        controller->close();
        controller.reset();
        settle();
    }
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    // A mouse event at a view point of the canvas, 16 ms after the last.
    void send(QEvent::Type type, const pf::Point& view, Qt::MouseButton button)
    {
        sendMouse(*canvas, type, view, button, milliseconds);
    }
    // Three turns of the event loop, each with the clock `step` on.
    void settle(pf::Nanoseconds step = std::chrono::milliseconds(16))
    {
        for (int i = 0; i < 3; ++i)
            turnEventLoop(clock, step);
    }

    pf::VirtualClock clock;
    std::shared_ptr<Composition> page;
    std::shared_ptr<CanvasWindowController> controller;
    TKTabsListViewController* strip = nullptr;
    Canvas* canvas = nullptr;
    unsigned long milliseconds = 0;
};
