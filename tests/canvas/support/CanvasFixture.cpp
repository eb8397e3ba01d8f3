/*
 * Builds and drives a canvas test fixture. SetUp installs a fresh defaults store, a virtual clock
 * and reset input state, then calls makeCanvas, which builds a page of sample shapes, binds it to
 * a new canvas inside a scroll view in a shown window, and makes the page owner the page's
 * delegate. The owner passes each delegate call to the bound canvas or document when it can
 * answer, and records the others as strings in calls for tests to take. The input helpers turn
 * page points into view points and send Qt mouse and key events straight to the canvas, each with
 * a later timestamp. TearDown releases the library, window and delegate link before the shapes and
 * page, and puts the previous defaults store back last.
 */
#include "canvas/support/CanvasFixture.h"

#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "model/Connection.h"
#include "model/Group.h"
#include "model/Metrics.h"
#include "model/StickyDefaults.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/kit/InputState.h"
#include "platform/kit/ScrollView.h"
#include "support/ReferencePicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

#include <chrono>

QByteArray pngBytes(const QColor& colour)
{
    // ARGB32 keeps the colour's alpha in the encoded picture.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into bytes, so the PNG encoding ends up in the array that is returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::shared_ptr<Connection> tieEnd(Composition& page, const std::shared_ptr<Shape>& pointer, QVRectCorner corner,
                                   const std::shared_ptr<Shape>& shape, QVRectEdge edge, double ratio)
{
    auto tie = Connection::make(&page);
    tie->setShape(shape);
    tie->setPointer(pointer);
    tie->setPointerCorner(corner);
    tie->setShapeEdge(edge);
    tie->setShapeRatio(ratio);
    // Committed before the page takes it, so it joins the page as a finished connection.
    tie->setCommitted(true);
    page.addConnection(tie);
    return tie;
}

// ---- page owner ----

pf::Rect CanvasPageOwner::visibleRectForComposition(Composition&)
{
    // With no canvas bound, each of these answers falls back to an empty rect; with one, the
    // visible rect is converted from view to page coordinates.
    return canvas ? canvas->convertRectToComposition(canvas->visibleRect()) : pf::Rect();
}

pf::Rect CanvasPageOwner::canvasFrameForComposition(Composition&)
{
    return canvas ? canvas->frame() : pf::Rect();
}

pf::Rect CanvasPageOwner::canvasBoundsForComposition(Composition&)
{
    return canvas ? canvas->bounds() : pf::Rect();
}

std::int64_t CanvasPageOwner::activeHandleIndexForComposition(Composition&)
{
    // Answers -1 when no canvas is bound.
    return canvas ? canvas->activeHandle() : -1;
}

void CanvasPageOwner::compositionWantsSelectNone(Composition&)
{
    if (canvas)
        canvas->selectNone();
}

void CanvasPageOwner::compositionWasEditedInRectUpdatePalettes(Composition& page, const pf::Rect& rect, bool palettes)
{
    // Edits to any page other than the canvas's own are ignored, so neither counter moves for
    // them.
    if (!canvas || canvas->composition().get() != &page)
        return;
    // Every accepted edit counts, whether or not it also asks for a palette update.
    ++edits;
    canvas->compositionWasEditedInRect(rect);
    if (palettes) {
        ++paletteUpdates;
        if (onPaletteUpdate)
            onPaletteUpdate();
    }
}

void CanvasPageOwner::compositionDidAddShape(Composition&, const std::shared_ptr<Shape>& shape)
{
    // A missing image is recorded as browseForImage in calls, for tests to read back.
    if (shape->isImage() && shape->isMissingImage())
        calls << QStringLiteral("browseForImage");
    if (canvas)
        canvas->selectAddedShape(shape);
    if (document)
        document->updateChangeCount();
}

void CanvasPageOwner::compositionChangeDone(Composition&)
{
    if (document)
        document->updateChangeCount();
}

pf::Image CanvasPageOwner::compositionImageForIdentifier(Composition&, const QString& identifier)
{
    return document ? document->imageForIdentifier(identifier) : pf::Image();
}

void CanvasPageOwner::compositionIncrementRefCountForImageIdentifier(Composition&, const QString& identifier)
{
    if (document)
        document->incrementRefCountForImageIdentifier(identifier);
}

void CanvasPageOwner::compositionDecrementRefCountForImageIdentifier(Composition&, const QString& identifier)
{
    if (document)
        document->decrementRefCountForImageIdentifier(identifier);
}

void CanvasPageOwner::disableSuddenTermination(Composition&)
{
    if (document)
        document->disableSuddenTermination();
}

void CanvasPageOwner::enableSuddenTermination(Composition&)
{
    if (document)
        document->enableSuddenTermination();
}

pf::Variant CanvasPageOwner::documentSpecifierForComposition(Composition&)
{
    return document ? document->objectSpecifier() : pf::Variant();
}

// ---- fixture ----

void CanvasFixture::SetUpTestSuite()
{
    // Both registries are filled once per suite, before any SetUp; addShape looks kinds up in the
    // same shared registry.
    registerControlKinds(pf::ClassRegistry::shared());
    registerManipulatorClasses(pf::ClassRegistry::shared());
}

void CanvasFixture::SetUp()
{
    // The built-in settings, and nothing the user wrote.
    auto store = std::make_unique<pf::UserDefaultsStore>();
    UserDefaults::registerDefaultValues(*store);
    // replaceStandard hands back the store it displaced, which is kept so TearDown can restore it.
    previousDefaults_ = pf::UserDefaultsStore::replaceStandard(std::move(store));
    clock = std::make_unique<pf::VirtualClock>();
    // Clears input state so no button or modifier left over from an earlier test reaches this one.
    pf::InputState::shared().reset();
    // The owner's links must be in place before makeCanvas, because adding the sample shapes
    // already calls back into the owner and the document.
    owner.undo = &undo;
    owner.document = &document;
    windowServices.documentShown = &document;
    makeCanvas();
}

void CanvasFixture::TearDown()
{
    library.reset();
    // Cleared first, so any delegate call made while the window goes down finds no canvas.
    owner.canvas = nullptr;
    window.reset(); // the canvas goes with its window
    canvas = nullptr;
    if (page)
        page->setCompositionDelegate(nullptr);
    // Posted events and queued work still run while the shapes and page are alive, before they are
    // released.
    endTurn();
    rectangle.reset();
    ellipse.reset();
    line.reset();
    group.reset();
    page.reset();
    clock.reset();
    // Restores the store saved in SetUp, even after keepSettingsInAFile installed another.
    pf::UserDefaultsStore::replaceStandard(std::move(previousDefaults_));
}

QString CanvasFixture::keepSettingsInAFile()
{
    // The folder lives until the next call or the fixture's end; the in-memory store SetUp
    // installed is dropped here without being kept.
    settingsFolder_ = std::make_unique<QTemporaryDir>();
    EXPECT_TRUE(settingsFolder_->isValid());
    const QString path = settingsFolder_->filePath(QStringLiteral("Quorvel.plist"));
    auto store = std::make_unique<pf::UserDefaultsStore>(path);
    UserDefaults::registerDefaultValues(*store);
    pf::UserDefaultsStore::replaceStandard(std::move(store));
    return path;
}

void CanvasFixture::makeCanvas(double pageWidth, double pageHeight)
{
    // Tears down in the same order as TearDown, so a test may call this again with another page
    // size.
    library.reset();
    owner.canvas = nullptr;
    window.reset();
    if (page)
        page->setCompositionDelegate(nullptr);

    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(pageWidth);
    metrics->setHeight(pageHeight);
    metrics->setUnitType(Metrics::Points);
    page = Composition::make(metrics);
    page->setGridEnabled(false);

    window = std::make_unique<QWidget>();
    window->resize(1000, 800);
    scrollView = new pf::ScrollView(window.get());
    scrollView->setFrameShape(QFrame::NoFrame);
    scrollView->setGeometry(0, 0, 1000, 800);
    // The canvas starts at 1000 x 800 view points, the size of the window and the scroll view.
    canvas = new Canvas(pf::Rect(0, 0, 1000, 800));
    scrollView->setDocumentView(canvas);
    canvas->setCanvasWindow(&windowServices);
    owner.canvas = canvas;
    library = std::make_unique<FakeLibrary>(window.get());
    // Only the canvas's address is handed to the document.
    document.observeCanvas(static_cast<const void*>(canvas));
    window->show();

    // The delegate is set before the page is bound, so the canvas's first queries already reach
    // the owner.
    page->setCompositionDelegate(&owner);
    canvas->setComposition(page);
    // Setting the frame to its own value runs the canvas's frame handling once the page is bound.
    canvas->setFrame(canvas->frame());

    rectangle = addShape("Rectangle", pf::Rect(100, 100, 100, 60));
    ellipse = addShape("Ellipse", pf::Rect(300, 100, 80, 80));
    line = addShape("Line", pf::Rect(100, 300, 150, 50));
    // These two rectangles are not kept in fields; only the group made of them is.
    auto first = addShape("Rectangle", pf::Rect(400, 300, 40, 40));
    auto second = addShape("Rectangle", pf::Rect(460, 320, 40, 40));
    auto grouped = Group::groupWithShapes({first, second});
    page->insertGroupInParentAtIndex(grouped, page, pf::NotFound);
    group = grouped;
    // Once the shapes are in, the selection, the pending turn, the undo stack, the recorded calls
    // and the change count are cleared, so each test starts from a page with no history.
    canvas->selectNone();
    endTurn();
    undo.removeAllActions();
    owner.takeCalls();
    document.changeCount = 0;
}

void CanvasFixture::endTurn()
{
    // Posted events run before the main queue is drained.
    QCoreApplication::sendPostedEvents();
    pf::drainMainQueue();
}

QImage CanvasFixture::shownCanvas()
{
    // Events are processed on both sides of endTurn, so paints posted by the queued work are also
    // done before the grab.
    QCoreApplication::processEvents();
    endTurn();
    QCoreApplication::processEvents();
    // Only the part of the canvas visible in the window is grabbed, its corner mapped into window
    // coordinates.
    const QRect visible = canvas->visibleRegion().boundingRect();
    const QPoint at = canvas->mapTo(window.get(), visible.topLeft());
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), visible.width(), visible.height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int CanvasFixture::pixelsUnlikeAWholeRepaint(const QImage& shown, int levels)
{
    // Marks the whole view dirty, so the second grab is a full repaint to compare against.
    canvas->setNeedsDisplay();
    const QImage whole = shownCanvas();
    EXPECT_EQ(shown.size(), whole.size());
    return differingPixels(shown, whole, levels);
}

void CanvasFixture::crowdThePageAtAQuarter()
{
    UserDefaults::instance().setRotationHandlesVisible(true);
    UserDefaults::instance().setConnectionHandlesVisible(true);
    page->setOverrideZoomScale(0.25);
    canvas->updateForZoomScale();
    // 900 shapes in 30 columns and 30 rows, 40 points apart: i = 31 gives an ellipse at (80, 80),
    // 24 x 18.
    for (int i = 0; i < 900; ++i)
        addShape(i % 2 ? "Ellipse" : "Rectangle", pf::Rect(40 + (i % 30) * 40, 40 + (i / 30) * 40, 24, 18));
}

void CanvasFixture::advance(double seconds)
{
    // Seconds become the clock's nanoseconds, truncated: 0.5 becomes 500000000 ns.
    clock->advance(std::chrono::duration_cast<pf::Nanoseconds>(std::chrono::duration<double>(seconds)));
    endTurn();
}

pf::Point CanvasFixture::viewPoint(const pf::Point& page) const
{
    return canvas->convertPointFromComposition(page);
}

void CanvasFixture::sendMouse(QEvent::Type type, const pf::Point& view, Qt::MouseButton button,
                              Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    const QPointF local = view.toQt(); // the canvas's own points are its widget's
    // The global position is derived from the canvas's local point.
    QMouseEvent e(type, local, canvas->mapToGlobal(local), button, held, modifiers);
    e.setTimestamp(milliseconds_);
    QCoreApplication::sendEvent(canvas, &e);
}

void CanvasFixture::press(const pf::Point& page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button, bool nextClick)
{
    // A press marked nextClick comes 50 ms after the last event and any other press 5000 ms after,
    // so only marked presses fall close enough to extend a click series.
    milliseconds_ += nextClick ? 50 : 5000;
    // Buttons accumulate, so a second button pressed during a drag is reported together with the
    // first.
    held_ |= button;
    sendMouse(QEvent::MouseButtonPress, viewPoint(page), button, held_, modifiers);
}

void CanvasFixture::dragTo(const pf::Point& page, Qt::KeyboardModifiers modifiers)
{
    milliseconds_ += 16;
    sendMouse(QEvent::MouseMove, viewPoint(page), Qt::NoButton, held_, modifiers);
}

void CanvasFixture::release(const pf::Point& page, Qt::KeyboardModifiers modifiers, Qt::MouseButton button)
{
    milliseconds_ += 16;
    // The button is cleared before sending, so the release reports only the buttons still held.
    held_ &= ~button;
    sendMouse(QEvent::MouseButtonRelease, viewPoint(page), button, held_, modifiers);
}

void CanvasFixture::hover(const pf::Point& page, Qt::KeyboardModifiers modifiers)
{
    milliseconds_ += 16;
    // A hover always reports no buttons held, whatever held_ holds.
    sendMouse(QEvent::MouseMove, viewPoint(page), Qt::NoButton, Qt::NoButton, modifiers);
}

void CanvasFixture::click(const pf::Point& page, Qt::KeyboardModifiers modifiers, bool nextClick)
{
    press(page, modifiers, Qt::LeftButton, nextClick);
    release(page, modifiers);
}

void CanvasFixture::drag(const pf::Point& from, const pf::Point& to, Qt::KeyboardModifiers modifiers, int steps)
{
    press(from, modifiers);
    // Step i moves i/steps of the way: four steps from (0, 0) to (100, 0) land at 25, 50, 75 and
    // 100; with zero steps, only the press and the release are sent.
    for (int i = 1; i <= steps; ++i)
        dragTo(from + (to - from) * (double(i) / steps), modifiers);
    release(to, modifiers);
}

void CanvasFixture::keyDown(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool repeat)
{
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text, repeat);
    QCoreApplication::sendEvent(canvas, &e);
}

void CanvasFixture::keyUp(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent e(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(canvas, &e);
}

void CanvasFixture::modifiersChange(Qt::KeyboardModifiers modifiers)
{
    // A modifier key's own press: the view reports the new flags.
    const int key = modifiers & Qt::ShiftModifier     ? Qt::Key_Shift
                    : modifiers & Qt::AltModifier     ? Qt::Key_Alt
                    : modifiers & Qt::MetaModifier    ? Qt::Key_Meta
                    : modifiers & Qt::ControlModifier ? Qt::Key_Control
                                                      : Qt::Key_Shift;
    // Empty modifiers mean the last modifier key went up and are sent as a release of Shift;
    // otherwise a press of the first modifier set, checked in the order Shift, Alt, Meta, Control.
    QKeyEvent e(modifiers ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(canvas, &e);
}

std::shared_ptr<Shape> CanvasFixture::addShape(const char* kind, const pf::Rect& frame)
{
    const ShapeClass* k = pf::ClassRegistry::shared().lookup<ShapeClass>(QString::fromLatin1(kind));
    EXPECT_NE(k, nullptr) << kind;
    // An unknown kind fails the expectation and answers null, letting the test go on.
    if (!k)
        return nullptr;
    // The shape is built without sticky defaults, so settings left by earlier actions do not
    // change it.
    std::shared_ptr<Shape> shape = StickyDefaults::doWithoutStickySetting([&] { return k->newShape(frame); });
    page->addShape(shape);
    return shape;
}
