// What the benchmarks that put a page on a canvas share: the built-in settings with the kinds and selection
// classes registered, the turns of the event loop on a virtual clock, the tab strip's picture shown or not,
// and the owner of the page, answering as the window's view controller does for the canvas (the visible
// rect, the canvas's frame and bounds, redisplay of what an edit touched).
#pragma once

#include "canvas/Canvas.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "shell/CanvasWindowController.h"
#include "shell/TKTabsListViewController.h"
#include "support/QuietShapePage.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <chrono>
#include <memory>

// Once per program: the built-in settings (never the user's), the control kinds and the selection classes.
inline void useBuiltInDefaults()
{
    static const auto usersDefaults = [] {
        auto store = std::make_unique<pf::UserDefaultsStore>();
        UserDefaults::registerDefaultValues(*store);
        registerControlKinds(pf::ClassRegistry::shared());
        registerManipulatorClasses(pf::ClassRegistry::shared());
        return pf::UserDefaultsStore::replaceStandard(std::move(store));
    }();
}

// One turn of the program's event loop, the clock `step` on: the delayed calls due and the events, the paint
// among them, and the objects handed to deleteLater outside any event (a closed window, with its page),
// which processEvents() alone leaves to a loop that never runs in a benchmark.
inline void turnEventLoop(pf::VirtualClock& clock, pf::Nanoseconds step = std::chrono::milliseconds(16))
{
    clock.advance(step);
    pf::drainMainQueue();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A mouse event at a view point of the canvas, `milliseconds` (the time of the last) moved on by 16: the
// left button held but on its release.
inline void sendMouse(Canvas& canvas, QEvent::Type type, const pf::Point& view, Qt::MouseButton button,
                      unsigned long& milliseconds)
{
    const QPointF local = view.toQt();
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, canvas.mapToGlobal(local), button, held, {});
    e.setTimestamp(milliseconds += 16);
    QCoreApplication::sendEvent(&canvas, &e);
}

// The window's page tab picture, which draws the whole page a few times a second at most while the page
// changes: hidden when a benchmark measures the canvas alone.
inline void showTabPicture(CanvasWindowController& window, bool shown)
{
    if (auto* strip = dynamic_cast<TKTabsListViewController*>(window.tabsListViewController()); strip && !shown)
        strip->view()->setHidden(true);
}

class CanvasPageOwner : public QuietCompositionDelegate {
public:
    pf::Rect visibleRectForComposition(Composition&) override
    {
        return canvas ? canvas->convertRectToComposition(canvas->visibleRect()) : pf::Rect();
    }
    pf::Rect canvasFrameForComposition(Composition&) override { return canvas ? canvas->frame() : pf::Rect(); }
    pf::Rect canvasBoundsForComposition(Composition&) override { return canvas ? canvas->bounds() : pf::Rect(); }
    void compositionWasEditedInRectUpdatePalettes(Composition& page, const pf::Rect& rect, bool) override
    {
        if (canvas && canvas->composition().get() == &page)
            canvas->setNeedsDisplayInRect(canvas->convertRectFromComposition(rect));
    }

    Canvas* canvas = nullptr;
};
