/*
 * Ties a Window object to one top-level widget by storing itself as a property of that widget and
 * filtering its events. Activation and deactivation drive the key and main states, each held in a
 * process-wide guarded pointer, so taking a state first resigns the previous holder and both
 * changes are posted as notifications. Resizes and toolbar show, hide and layout changes re-run
 * fitContentView, which stacks the menu bar, toolbar and content view from top to bottom.
 * Application-wide actions live in a static list and are added to every attached window, present
 * or later.
 */
#include "platform/kit/Window.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/Responder.h"
#include "platform/kit/View.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace pf {

const QString Window::didBecomeMainNotification = QStringLiteral("NSWindowDidBecomeMainNotification");
const QString Window::didResignMainNotification = QStringLiteral("NSWindowDidResignMainNotification");
const QString Window::didBecomeKeyNotification = QStringLiteral("NSWindowDidBecomeKeyNotification");
const QString Window::didResignKeyNotification = QStringLiteral("NSWindowDidResignKeyNotification");
const QString Window::willStartLiveResizeNotification = QStringLiteral("NSWindowWillStartLiveResizeNotification");

namespace {

// A QPointer, so a destroyed window leaves the holder null rather than dangling; the static is
// built on first use.
QPointer<Window>& mainHolder()
{
    static QPointer<Window> holder;
    return holder;
}

QPointer<Window>& keyHolder()
{
    static QPointer<Window> holder;
    return holder;
}

constexpr char windowProperty[] = "quorvelWindow";

std::vector<QPointer<QAction>>& applicationActions()
{
    static std::vector<QPointer<QAction>> actions;
    return actions;
}

} // namespace

Window::Window(QWidget* topLevel) : QObject(topLevel), widget_(topLevel)
{
    // of() finds the window from any widget inside it by reading this property on
    // widget->window().
    widget_->setProperty(windowProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    widget_->installEventFilter(this);
    // Actions added before this window existed reach it here; entries whose action was deleted are
    // null and skipped.
    for (const QPointer<QAction>& action : applicationActions())
        if (action)
            widget_->addAction(action);
}

Window::~Window()
{
    // Gone without resigning: nobody holds the states any more (the holders' pointers clear themselves).
    widget_->removeEventFilter(this);
}

void Window::setDelegate(Responder* delegate)
{
    // Only a weak reference is kept, so delegate() answers null once the responder is gone.
    delegate_ = delegate ? delegate->weakReference() : std::weak_ptr<Responder*>();
}

Responder* Window::delegate() const
{
    const auto handle = delegate_.lock();
    return handle ? *handle : nullptr;
}

Window* Window::attach(QWidget* topLevel)
{
    if (!topLevel)
        return nullptr;
    // of() answers the window of the widget's top-level ancestor, so the widget_ check reuses an
    // object only when it belongs to this exact widget.
    if (Window* existing = of(topLevel); existing && existing->widget_ == topLevel)
        return existing;
    return new Window(topLevel);
}

void Window::addApplicationAction(QAction* action)
{
    auto& actions = applicationActions();
    // Null and already-listed actions are ignored; dead entries are pruned before each addition so
    // the list does not keep them.
    if (!action || std::find(actions.begin(), actions.end(), action) != actions.end())
        return;
    std::erase_if(actions, [](const QPointer<QAction>& held) { return held.isNull(); });
    actions.emplace_back(action);
    // Only top-level widgets that already carry a Window get the action now; others get it in the
    // constructor when attached.
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        if (Window* window = of(topLevel); window && window->widget_ == topLevel)
            topLevel->addAction(action);
}

Window* Window::of(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    const QWidget* top = widget->window();
    // Without the property the variant yields a null QObject*, and the cast then answers null.
    return dynamic_cast<Window*>(top->property(windowProperty).value<QObject*>());
}

void Window::becomeMainWindow()
{
    // A panel with canBecomeMain_ false never takes main, so the document window keeps it.
    if (main_ || !canBecomeMain_)
        return;
    // The previous holder posts its resign notification before this window posts its become
    // notification.
    if (Window* previous = mainHolder())
        previous->resignMainWindow();
    main_ = true;
    mainHolder() = this;
    NotificationCenter::defaultCenter().post(didBecomeMainNotification, this);
}

void Window::resignMainWindow()
{
    if (!main_)
        return;
    main_ = false;
    // The holder is cleared only while it still points here, since the state flag and the holder
    // can be set apart.
    if (mainHolder() == this)
        mainHolder() = nullptr;
    NotificationCenter::defaultCenter().post(didResignMainNotification, this);
}

void Window::becomeKeyWindow()
{
    if (key_)
        return;
    if (Window* previous = keyHolder())
        previous->resignKeyWindow();
    key_ = true;
    keyHolder() = this;
    NotificationCenter::defaultCenter().post(didBecomeKeyNotification, this);
}

void Window::resignKeyWindow()
{
    if (!key_)
        return;
    key_ = false;
    if (keyHolder() == this)
        keyHolder() = nullptr;
    NotificationCenter::defaultCenter().post(didResignKeyNotification, this);
}

Window* Window::mainWindow()
{
    return mainHolder();
}

Window* Window::keyWindow()
{
    return keyHolder();
}

QWidget* Window::firstResponder() const
{
    // The window remembers its focus widget while inactive, as a window keeps its first responder.
    return widget_->focusWidget();
}

bool Window::makeFirstResponder(QWidget* responder)
{
    if (!responder) {
        if (QWidget* focus = widget_->focusWidget())
            focus->clearFocus();
        return true;
    }
    // Refuses widgets of another top-level window and widgets whose focus policy takes no focus.
    if (responder->window() != widget_ || responder->focusPolicy() == Qt::NoFocus)
        return false;
    responder->setFocus(Qt::OtherFocusReason);
    return true;
}

void Window::setContentView(View* view)
{
    if (content_ == view)
        return;
    // The old content view is deleted, not detached; a view already destroyed reads as null here.
    delete content_.data();
    content_ = view;
    if (view) {
        // Goes through moveWidget so the views hear of their new superview and window before being
        // sized.
        View::moveWidget(view, widget_);
        fitContentView();
    }
}

void Window::setMenuBar(QWidget* bar)
{
    if (menuBar_ == bar)
        return;
    delete menuBar_.data();
    menuBar_ = bar;
    if (bar) {
        bar->setParent(widget_);
        bar->show();
    }
    fitContentView();
}

void Window::setToolbar(QWidget* toolbar)
{
    if (toolbar_ == toolbar)
        return;
    delete toolbar_.data();
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->setParent(widget_);
        toolbar->installEventFilter(this);
        toolbar->show();
    }
    fitContentView();
}

void Window::fitContentView()
{
    // Example: a menu bar hinting 24 and a toolbar hinting 40 in a 600-high window put the content
    // at y 64 with height 536; bars taller than the window leave it height 0.
    int barHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    if (menuBar_)
        menuBar_->setGeometry(0, 0, widget_->width(), barHeight);
    // A hidden toolbar takes no space.
    if (toolbar_ && !toolbar_->isHidden()) {
        const int height = toolbar_->sizeHint().height();
        toolbar_->setGeometry(0, barHeight, widget_->width(), height);
        barHeight += height;
    }
    if (content_)
        content_->setFrame(Rect(0, barHeight, widget_->width(), std::max(0, widget_->height() - barHeight)));
}

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    // Showing, hiding or relayout of the toolbar changes the space left, so the content is
    // re-fitted.
    if (watched == toolbar_.data() && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent
                                       || event->type() == QEvent::LayoutRequest))
        fitContentView();
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            // Key is taken before main, so didBecomeKey is posted before didBecomeMain.
            becomeKeyWindow();
            becomeMainWindow();
            break;
        case QEvent::WindowDeactivate:
            resignKeyWindow();
            // Another of the application's windows is active: it decides about main when it activates.
            if (!QApplication::activeWindow())
                resignMainWindow();
            break;
        case QEvent::Resize: {
            const auto* resize = static_cast<const QResizeEvent*>(event);
            // Not the first size of a window being shown: nothing of its content is laid out yet.
            if (widget_->isVisible() && resize->oldSize().isValid() && resize->oldSize() != resize->size())
                NotificationCenter::defaultCenter().post(willStartLiveResizeNotification, this);
            // Re-fits on every resize, the first size of a window being shown included.
            fitContentView();
            break;
        }
        default:
            break;
        }
    }
    // The filter never consumes an event; the widget still receives all of them.
    return QObject::eventFilter(watched, event);
}

} // namespace pf
