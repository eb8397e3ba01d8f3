/*
 * Builds the window on first use from the view registered under the nib name, puts it on a
 * top-level widget with a pf::Window attached, and sends the widget's close event through an event
 * filter into performClose. performClose asks windowShouldClose and then calls close(). close()
 * runs the will-close hook and notification, resigns key and main, and closes the widget with
 * closing_ set so the filter lets that close through. Window notifications reach the virtual
 * delegate hooks. The title and edited mark follow the document, and the mark waits until after
 * repaints. Sheets are window-modal dialogs, one at a time, ended by endSheet or by the dialog's
 * own finished signal.
 */
#include "platform/docs/WindowController.h"

#include "platform/docs/Document.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"

#include <QCloseEvent>
#include <QDialog>
#include <QToolBar>
#include <QWidget>

#include <cmath>

namespace pf {

const QString WindowController::willCloseNotification = QStringLiteral("NSWindowWillCloseNotification");

// Turns the widget's close event into the delegate's question and its answer.
class WindowController::EventFilter : public QObject {
public:
    EventFilter(WindowController& owner, QObject* parent) : QObject(parent), owner_(&owner) {}

    // The controller went (the widget outlives it until its deferred deletion).
    void forgetOwner() { owner_ = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a Close on the owner's widget outside close() is taken over; during close()
        // closing_ is set, so the widget closes normally. Ignoring the event tells Qt the close
        // was refused, so the widget stays open.
        if (owner_ && watched == owner_->widget_ && event->type() == QEvent::Close && !owner_->closing_) {
            // Closing a document may release its controller: nothing of the owner is touched after.
            if (!owner_->performClose())
                event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    WindowController* owner_;
};

WindowController::WindowController(QString windowNibName) : windowNibName_(std::move(windowNibName)) {}

WindowController::~WindowController()
{
    // An attached sheet is hidden without running its completion.
    if (sheet_)
        sheet_->hide();
    if (widget_) {
        // The controller may go while its widget delivers an event (the close that closed the document).
        filter_->forgetOwner();
        widget_->hide();
        widget_->deleteLater();
    }
}

Window* WindowController::window()
{
    // loading_ stops a call made from windowWillLoad or the builder from loading again; such a
    // call gets window_ as it stands, null until attached.
    if (!widget_ && !loading_)
        loadWindow();
    return window_;
}

void WindowController::loadWindow()
{
    loading_ = true;
    windowWillLoad();
    View* content = loadViewNamed(windowNibName_, this);
    // widget_ stays null, so the next window() call tries the load again.
    if (!content) {
        logMessage(QStringLiteral("Could not load the window \"%1\".").arg(windowNibName_));
        loading_ = false;
        return;
    }
    widget_ = makeWindowWidget();
    // Each side is at least one pixel: a 0 × 300.4 frame gives resize(1, 300).
    widget_->resize(qMax(1, int(content->frame().size.width)), qMax(1, int(content->frame().size.height)));
    window_ = Window::attach(widget_);
    // Commands the window's widgets do not take come to the controller, as menus and toolbar items expect.
    window_->setDelegate(this);
    window_->setContentView(content);
    // The filter is a child of the widget, so it is deleted with it.
    filter_ = new EventFilter(*this, widget_);
    widget_->installEventFilter(filter_);
    observeWindow();
    // Covers a document set before loading; setDocument covers the other order.
    if (document_)
        synchronizeWindowTitleWithDocumentName();
    loading_ = false;
    windowDidLoad();
}

Responder* WindowController::nextResponder() const
{
    // Null when there is no document or it is not a Responder, which ends the chain here.
    return dynamic_cast<Responder*>(document_);
}

QWidget* WindowController::makeWindowWidget()
{
    return new QWidget(nullptr, Qt::Window);
}

void WindowController::observeWindow()
{
    auto& center = NotificationCenter::defaultCenter();
    mainToken_ = center.addObserver(Window::didBecomeMainNotification, window_,
                                    [this](const Notification&) {
                                        // Back from another program, which may have moved the package.
                                        if (document_)
                                            document_->followPackage();
                                        windowDidBecomeMain();
                                    });
    resignMainToken_ = center.addObserver(Window::didResignMainNotification, window_,
                                          [this](const Notification&) { windowDidResignMain(); });
    keyToken_ = center.addObserver(Window::didBecomeKeyNotification, window_,
                                   [this](const Notification&) { windowDidBecomeKey(); });
    resignKeyToken_ = center.addObserver(Window::didResignKeyNotification, window_,
                                         [this](const Notification&) { windowDidResignKey(); });
    liveResizeToken_ = center.addObserver(Window::willStartLiveResizeNotification, window_,
                                          [this](const Notification&) { windowWillStartLiveResize(); });
}

void WindowController::showWindow()
{
    if (!window())
        return;
    // Reset so a window shown again can be closed again.
    closed_ = false;
    widget_->show();
}

bool WindowController::windowShouldClose()
{
    return !document_ || document_->canCloseDocument();
}

bool WindowController::performClose()
{
    // With no window or a window already closed there is nothing to refuse, so this counts as
    // done.
    if (!window() || closed_)
        return true;
    const CloseHold hold = holdForClose();
    if (!windowShouldClose())
        return false;
    close();
    // Closing the document closes its windows; ours closed above, whatever the document does. The quit
    // may have closed it already.
    if (document_)
        document_->close();
    return true;
}

WindowController::CloseHold WindowController::holdForClose()
{
    // weak_from_this().lock() is null for an object no shared_ptr owns, so the hold is then empty
    // for it.
    return {document_ ? document_->weak_from_this().lock() : nullptr, weak_from_this().lock()};
}

void WindowController::close()
{
    if (!widget_ || closed_)
        return;
    const CloseHold hold = holdForClose();
    // Set before any hook runs, so a reentrant close or performClose returns at once.
    closed_ = true;
    // An open sheet ends with code 0, and its completion runs before windowWillClose.
    if (sheet_)
        endSheet(sheet_, 0);
    windowWillClose();
    NotificationCenter::defaultCenter().post(willCloseNotification, window_);
    if (window_) {
        window_->resignKeyWindow();
        window_->resignMainWindow();
    }
    closing_ = true;
    widget_->close();
    closing_ = false;
}

Rect WindowController::windowFrame() const
{
    if (!widget_)
        return {};
    // QWidget::geometry is the client area, without the window system's frame.
    const QRect frame = widget_->geometry();
    return Rect{Point{double(frame.x()), double(frame.y())}, Size{double(frame.width()), double(frame.height())}};
}

void WindowController::setWindowFrame(const Rect& frame)
{
    // Rounded to the nearest pixel: an x of 10.5 becomes 11.
    if (widget_)
        widget_->setGeometry(int(std::lround(frame.origin.x)), int(std::lround(frame.origin.y)),
                             int(std::lround(frame.size.width)), int(std::lround(frame.size.height)));
}

QToolBar* WindowController::toolbar() const
{
    if (!widget_)
        return nullptr;
    // The window's own toolbar first; a bar inside a view is not the window's.
    if (const Window* window = Window::of(widget_))
        if (auto* own = qobject_cast<QToolBar*>(window->toolbar()))
            return own;
    // Otherwise the first QToolBar found anywhere under the widget, or null.
    return widget_->findChild<QToolBar*>();
}

void WindowController::toggleFullScreen()
{
    if (!window())
        return;
    if (!windowFullScreen_) {
        // Recorded only on entering; leaving full screen keeps the last answer.
        presentationOptions_ = windowWillUseFullScreenPresentationOptions(PresentationFullScreen);
        windowWillEnterFullScreen();
        widget_->showFullScreen();
        windowFullScreen_ = true;
        windowDidEnterFullScreen();
    } else {
        windowWillExitFullScreen();
        widget_->showNormal();
        windowFullScreen_ = false;
        windowDidExitFullScreen();
    }
}

void WindowController::setDocument(Document* document)
{
    document_ = document;
    // Before the window loads, loadWindow does the sync instead.
    if (widget_ && document_)
        synchronizeWindowTitleWithDocumentName();
}

UndoManager* WindowController::windowUndoManager()
{
    return document_ ? &document_->undoManager() : nullptr;
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    if (!widget_ || !document_)
        return;
    widget_->setWindowTitle(document_->windowTitle());
    setDocumentEdited(document_->isDocumentEdited());
}

void WindowController::setDocumentEdited(bool edited)
{
    documentEdited_ = edited;
    // Tagged once-only: several edits before the repaint make a single call, which reads the
    // latest documentEdited_.
    editedMark_.performOnceRightAfterRepaints([this] { showDocumentEdited(); }, QStringLiteral("showDocumentEdited"));
}

void WindowController::showDocumentEdited()
{
    // Qt sets the title again even when the mark stays.
    if (widget_ && widget_->isWindowModified() != documentEdited_)
        widget_->setWindowModified(documentEdited_);
}

bool WindowController::isDocumentEdited() const
{
    // False before the window loads, even when an edit was recorded.
    return widget_ && documentEdited_;
}

bool WindowController::beginSheet(QDialog* sheet, SheetCompletion completion)
{
    // Refused for a null dialog, while another sheet is attached, or when no window loads.
    if (!sheet || sheet_ || !window())
        return false;
    sheet_ = sheet;
    sheetCompletion_ = std::move(completion);
    // The Dialog flag keeps it a separate window, parented over this one.
    sheet->setParent(widget_, sheet->windowFlags() | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet is the context, so the connection goes with the dialog; the check skips a finish
    // after endSheet has already detached it.
    QObject::connect(sheet, &QDialog::finished, sheet, [this, sheet](int) {
        // Dismissed by the dialog itself (Escape, its close button): the answer is "cancel".
        if (sheet_ == sheet)
            endSheet(sheet, 0);
    });
    sheet->open();
    return true;
}

void WindowController::endSheet(QDialog* sheet, int returnCode)
{
    if (!sheet || sheet_ != sheet)
        return;
    // State is cleared and the completion moved out before it runs, so it runs once and may begin
    // another sheet.
    sheet_ = nullptr;
    auto completion = std::move(sheetCompletion_);
    sheetCompletion_ = nullptr;
    QObject::disconnect(sheet, &QDialog::finished, sheet, nullptr);
    sheet->hide();
    if (completion)
        completion(returnCode);
}

} // namespace pf
