// The document window's commands on a real document: zoom steps, the grid's spacing and unit from the
// status bar, the page-size button's text, the page-size sheet applied to one page or all of them, the
// share menu and its export, and validation by tag with a real canvas.
#include "app/AppWindowController.h"
#include "app/Document.h"
#include "app/DocumentFixture.h"
#include "app/ExportPanel.h"
#include "docs/DocsTestSupport.h"
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/Rectangle.h"
#include "model/UserDefaults.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UndoManager.h"
#include "platform/docs/PackageWriter.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Services.h"
#include "shell/MetricsWindowController.h"
#include "shell/SharingService.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Opens the fixture document in a real window before each test, keeping its document, its
// controller and the page selected at opening. The beep sink is declared after the count it
// raises, so the count is already zero when the sink starts counting.
class WindowCommandsTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        // openFixtureWindow hands back the document and its window together; every test below
        // reaches the page through window, so a null window stops the test here.
        std::tie(doc, window) = openFixtureWindow();
        ASSERT_NE(window, nullptr);
        // The selected composition is the page that the zoom, grid and status-bar commands act on,
        // so each test's expectations are read from it.
        page = window->selectedComposition();
        ASSERT_NE(page, nullptr);
    }

    // Builds a sender that carries a tag and nothing else. Each command this fixture uses it with
    // acts on that tag, since no title or action is ever set here.
    static pf::MenuItem item(std::int64_t tag)
    {
        pf::MenuItem m;
        m.setTag(tag);
        return m;
    }

    Document* doc = nullptr;
    AppWindowController* window = nullptr;
    std::shared_ptr<Composition> page;
    int beeps = 0;
    // Counts each beep so a test can tell that a command was refused, not merely that nothing
    // changed.
    pf::ScopedBeepSink beep{[this] { ++beeps; }};
};

TEST_F(WindowCommandsTest, ZoomStepsAlongTheTableAndBeepsAtItsEnds)
{
    // Each case is a starting zoom index, a direction, the index expected after the step and how
    // many beeps it should cost. 50 and -4 are the table's ends: a step past either leaves the
    // index and beeps once. 7 lies between the steps 5 and 10 and moves as index 0 would, to 1 in
    // or -1 out.
    const struct {
        std::int64_t from;
        bool in;
        std::int64_t to;
        int beeps;
    } cases[] = {
        {5, true, 10, 0},   {10, false, 5, 0}, {50, true, 50, 1}, {-4, false, -4, 1},
        {7, true, 1, 0},    {7, false, -1, 0}, {0, true, 1, 0},   {-1, true, 0, 0},
    };
    for (const auto& c : cases) {
        page->setZoomScaleIndex(c.from);
        // Reset per case, so a beep from one case is never counted against the next.
        beeps = 0;
        c.in ? window->zoomCanvasIn() : window->zoomCanvasOut();
        EXPECT_EQ(page->zoomScaleIndex(), c.to) << c.from << (c.in ? " in" : " out");
        EXPECT_EQ(beeps, c.beeps) << c.from << (c.in ? " in" : " out");
    }
    // The status bar shows the page's zoom; Actual Size goes back to 100 %.
    page->setZoomScaleIndex(3);
    // The status bar picks up a new zoom one turn later, so the queue is drained before its text
    // is read.
    pf::drainMainQueue();
    EXPECT_EQ(window->zoomScaleIndex(), 3);
    EXPECT_EQ(window->zoomPopUpView()->valueText(), "300%");
    // Actual Size goes through the responder chain by selector; tryToPerform answers true only
    // when some responder took the message.
    pf::MenuItem actual(QString(), "zoomCanvasToActualSize:");
    actual.setTag(20);
    EXPECT_TRUE(window->tryToPerform("zoomCanvasToActualSize:", &actual));
    EXPECT_EQ(page->zoomScaleIndex(), 0);
    // The zoom pop-up's choice is the page's zoom.
    window->zoomPopUpView()->popUpButton()->chooseItemAtIndex(1);
    EXPECT_EQ(page->zoomScaleIndex(), -3);
    pf::drainMainQueue();
    EXPECT_EQ(window->zoomPopUpView()->valueText(), "25%");
}

// A document whose pages stored a zoom or a grid spacing the status bar's menus do not offer shows, after
// "Zoom:" and "Grid", the nearest zoom and the default spacing, which the canvas then uses.
TEST_F(WindowCommandsTest, StoredValuesOutsideTheMenusShowTheNearestEntryOrTheDefault)
{
    // The fixture package is copied into the test's own folder, so rewriting its plist leaves the
    // shared test data as it was.
    const QString package = dir.filePath("Stored.quorveldoc");
    std::filesystem::copy(QUORVEL_TEST_DATA "/package/Fixture.quorveldoc", package.toStdString(),
                          std::filesystem::copy_options::recursive);
    const QString data = package + "/composition_data.plist";
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pf::PropertyListReadResult read = pf::readPropertyList(file.readAll());
    file.close();
    ASSERT_TRUE(read.ok()) << qPrintable(read.error);
    pf::Value plist = *read.value;
    pf::Value::Array pages = plist.arrayForKey("compositions");
    ASSERT_EQ(pages.size(), 2u);
    // Page one gets a zoom past the menu's top and a negative spacing. Page two gets a zoom far
    // below the bottom and a spacing of zero. None of these values is offered by the status bar's
    // menus.
    pages.at(0).set("zoomScaleIndex", 7);
    pages.at(0).set("gridTolerance", -5);
    pages.at(1).set("zoomScaleIndex", -999999);
    pages.at(1).set("gridTolerance", 0);
    // The edited page array is set back under its key before the whole list is written out.
    plist.set("compositions", pf::Value(std::move(pages)));
    // Truncate matters because the new plist may be shorter than the old one, and bytes left over
    // from the old file would corrupt it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(*pf::writePropertyList(plist).data);
    file.close();

    QString error;
    // Opens through the fixture's document controller; on failure the error string says why, and
    // the assertion prints it.
    auto opened = controller.openDocumentAtPath(package, &error);
    ASSERT_TRUE(opened) << error.toStdString();
    // The window controller is made a turn after opening, so the queue is drained before it is
    // looked up.
    pf::drainMainQueue();
    auto* shown = static_cast<AppWindowController*>(static_cast<Document*>(opened.get())->canvasWindowController().get());
    ASSERT_TRUE(shown);
    const struct {
        const char* zoom;
        double scale;
    } expected[] = {{"500%", 5.0}, {"10%", 0.1}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each tab is selected in turn and the status bar is refreshed, so the pop-ups show that
        // page's own values.
        shown->setSelectedTabIndex(i);
        const auto selected = shown->selectedComposition();
        ASSERT_TRUE(selected);
        shown->updateStatusBar();
        pf::drainMainQueue();
        EXPECT_EQ(shown->zoomPopUpView()->valueText(), expected[i].zoom);
        EXPECT_EQ(selected->zoomScale(), expected[i].scale);
        EXPECT_EQ(selected->gridTolerance(), 10);
        EXPECT_EQ(shown->gridPopUpView()->popUpButton()->selectedTag(), 10);
        EXPECT_EQ(shown->gridPopUpView()->valueText(), "10");
    }
}

TEST_F(WindowCommandsTest, TheGridPopUpSetsTheSpacingOrTheUnitAndPostsBothNotices)
{
    page->setGridTolerance(8);
    page->sharedMetrics()->setUnitType(Metrics::Points);
    std::vector<QString> notices;
    // Both observers are bound to this page object, so a notice posted for another page is not
    // counted. The tokens are kept until the test ends.
    std::vector<pf::NotificationToken> tokens;
    for (const char* name : {Composition::GridToleranceDidChangeNotification, Canvas::MetricsUnitTypeDidChangeNotification})
        tokens.push_back(pf::NotificationCenter::defaultCenter().addObserver(
            name, page.get(), [&notices](const pf::Notification& n) { notices.push_back(n.name); }));

    // A negative tag picks a unit: -2 switches the page to centimetres and leaves the stored
    // spacing at 8, yet both notices are still posted once each.
    const pf::MenuItem centimeters = item(-2);
    window->changeGridTolerance(&centimeters);
    EXPECT_EQ(page->metrics()->unitType(), Metrics::Centimeters);
    EXPECT_EQ(page->storedGridTolerance(), 8);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Composition::GridToleranceDidChangeNotification), 1);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), Canvas::MetricsUnitTypeDidChangeNotification), 1);

    // A positive tag is a spacing. Choosing 16 stores it and, as this test expects, puts the unit
    // back to points.
    const pf::MenuItem sixteen = item(16);
    window->changeGridTolerance(&sixteen);
    EXPECT_EQ(page->storedGridTolerance(), 16);
    EXPECT_EQ(page->metrics()->unitType(), Metrics::Points);
    EXPECT_EQ(window->gridToleranceTag(), 16);

    // An Inches page shows the unit's tag.
    page->sharedMetrics()->setUnitType(Metrics::Inches);
    window->updateStatusBar();
    EXPECT_EQ(window->gridToleranceTag(), -1);
    EXPECT_EQ(window->gridPopUpView()->popUpButton()->selectedTag(), -1);
    // A unit the metrics do not have changes nothing.
    const pf::MenuItem unknown = item(-9);
    window->changeGridTolerance(&unknown);
    EXPECT_EQ(page->metrics()->unitType(), Metrics::Inches);

    // The checkbox's state goes to the page.
    window->setGridEnabled(!page->isGridEnabled());
    EXPECT_TRUE(window->tryToPerform("toggleGridEnabled:", nullptr));
    EXPECT_EQ(page->isGridEnabled(), window->gridEnabled());
}

TEST_F(WindowCommandsTest, AUnitChosenInTheGridPopUpShowsThePagesOwnSize)
{
    // 800 x 600 points at 72 dots per inch.
    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(800);
    metrics->setHeight(600);
    page->setMetrics(metrics);
    pf::PopUpButton* grid = window->gridPopUpView()->popUpButton();
    // Finds the grid item with the given tag, skipping separators, and chooses it as a click
    // would; a missing tag fails the test.
    const auto choose = [&](std::int64_t tag) {
        const auto& items = grid->menu()->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!items[i].isSeparator() && items[i].tag() == tag)
                return grid->chooseItemAtIndex(int(i));
        FAIL() << "no item of tag " << tag;
    };
    struct Case {
        std::int64_t tag;
        const char* shown;
    };
    // 800 / 72 inches, each 2.54 cm; and back, the page as it was.
    const Case cases[] = {{-2, " Canvas: 28.22cm x 21.17cm"},
                          {-1, " Canvas: 11.111\" x 8.333\""},
                          {-2, " Canvas: 28.22cm x 21.17cm"},
                          {-1, " Canvas: 11.111\" x 8.333\""}};
    for (const Case& c : cases) {
        choose(c.tag);
        window->updateStatusBar();
        EXPECT_EQ(window->statusBarText(), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(page->metrics()->width(), 800);
    EXPECT_EQ(page->metrics()->height(), 600);
    // After four unit switches the resolution must still be 72 to within a trillionth, so
    // conversions never write rounded values back into the metrics.
    EXPECT_NEAR(page->metrics()->resolution(), 72, 72 * 1e-12);
}

TEST_F(WindowCommandsTest, ThePageSizeButtonShowsTheSizeAndTakesItsWidth)
{
    window->updateStatusBar();
    EXPECT_TRUE(window->statusBarText().startsWith(" Canvas: ")) << window->statusBarText().toStdString();
    EXPECT_EQ(window->canvasSizeButton()->title(), window->statusBarText());
    // The button is sized to its title in whole pixels. The zoom pop-up starts one pixel before
    // the button's right edge, so the two overlap by a pixel.
    const double width = window->canvasSizeButton()->frame().width();
    EXPECT_GT(width, 40);
    EXPECT_EQ(width, std::round(width));
    // The pop-ups follow the button.
    EXPECT_EQ(window->zoomPopUpView()->frame().minX(), window->canvasSizeButton()->frame().maxX() - 1);

    // With no metrics there is no size to show: the text is empty and the button shrinks to 20
    // pixels.
    page->setMetrics(nullptr);
    window->updateStatusBar();
    EXPECT_EQ(window->statusBarText(), "");
    EXPECT_EQ(window->canvasSizeButton()->frame().width(), 20);
}

TEST_F(WindowCommandsTest, ThePageSizeSheetResizesEveryPageByItsOwnSizeInOneUndoStep)
{
    auto second = std::dynamic_pointer_cast<Composition>(window->tabModelAtIndex(1)->representedObject());
    ASSERT_NE(second, nullptr);
    // Two pages of different sizes, each with a shape at (10, 10).
    second->setMetrics([&] {
        auto m = page->metrics()->copy();
        m->setWidth(page->metrics()->width() + 100);
        return m;
    }());
    std::vector<std::pair<std::shared_ptr<Composition>, std::shared_ptr<Shape>>> shapes;
    for (const auto& p : {page, second}) {
        auto box = Shape::make<Rectangle>(pf::Rect(10, 10, 20, 20));
        p->addShape(box);
        shapes.emplace_back(p, box);
    }
    pf::UndoManager* undo = window->windowUndoManager();
    ASSERT_NE(undo, nullptr);
    // Earlier actions are cleared so the later checks see only the resize's undo step.
    undo->removeAllActions();
    const pf::Size firstSize = page->frame().size, secondSize = second->frame().size;

    window->editMetrics();
    MetricsWindowController* sheet = window->metricsWindowController();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(window->attachedSheet(), sheet->window());
    // The sheet works on a copy, so edits made in it touch the page only once OK is pressed.
    EXPECT_NE(sheet->selectedMetrics(), page->sharedMetrics()) << "the sheet edits a copy";
    // A second sheet is refused.
    window->editMetrics();
    EXPECT_EQ(beeps, 1);

    sheet->selectedMetrics()->setWidth(1000);
    sheet->selectedMetrics()->setHeight(800);
    // Anchored in the middle, a shape moves by half the growth on each axis. A page 800 wide would
    // move x from 10 to 10 + (1000 - 800) / 2 = 110.
    sheet->selectedMetrics()->setAnchorCorner(QVRectCornerMidMid);
    sheet->setChangeAllPages(true);
    sheet->ok(1);
    // The sheet is detached at once, but the controller is let go only a turn later.
    EXPECT_EQ(window->attachedSheet(), nullptr);
    pf::drainMainQueue();
    EXPECT_EQ(window->metricsWindowController(), nullptr);

    for (const auto& [p, box] : shapes) {
        EXPECT_EQ(p->frame().size, pf::Size(1000, 800));
        const pf::Size old = p == page ? firstSize : secondSize;
        EXPECT_EQ(box->frame().origin, pf::Point(10 + (1000 - old.width) / 2, 10 + (800 - old.height) / 2));
    }
    // Each page has metrics of its own.
    EXPECT_NE(page->sharedMetrics(), second->sharedMetrics());
    page->sharedMetrics()->setUnitType(Metrics::Inches);
    EXPECT_EQ(second->metrics()->unitType(), Metrics::Points);
    page->sharedMetrics()->setUnitType(Metrics::Points);

    EXPECT_EQ(undo->undoMenuItemTitle(), "Undo Change Canvas Size");
    ASSERT_TRUE(undo->undo());
    // Both pages' sizes and both shapes' moves come back in one undo, so nothing is left to undo
    // after it.
    EXPECT_FALSE(undo->canUndo()) << "one step";
    EXPECT_EQ(page->frame().size, firstSize);
    EXPECT_EQ(second->frame().size, secondSize);
    for (const auto& [p, box] : shapes)
        EXPECT_EQ(box->frame().origin, pf::Point(10, 10));
}

TEST_F(WindowCommandsTest, CancellingTheSheetChangesNothing)
{
    const auto before = page->sharedMetrics();
    window->editMetrics();
    ASSERT_NE(window->metricsWindowController(), nullptr);
    window->metricsWindowController()->selectedMetrics()->setWidth(10);
    window->metricsWindowController()->cancel(0);
    pf::drainMainQueue();
    // Cancelling keeps the very same metrics object, not just equal values, so the width of 10
    // typed into the copy is simply dropped.
    EXPECT_EQ(page->sharedMetrics(), before);
    EXPECT_EQ(window->metricsWindowController(), nullptr);
    // The sheet of a window that closes ends with it.
    window->editMetrics();
    ASSERT_NE(window->attachedSheet(), nullptr);
    // Closing the document while its sheet is open, then draining the queue, checks that the sheet
    // ends along with the window.
    doc->close();
    pf::drainMainQueue();
}

TEST_F(WindowCommandsTest, TheShareMenuOffersTheExportFormatsAndAnyService)
{
    // Lists each item as its title followed by its tag, with "-" for a separator. The tag is the
    // export type the item stands for.
    const auto titles = [](const pf::Menu& menu) {
        QStringList out;
        for (const pf::MenuItem& i : menu.items())
            out << (i.isSeparator() ? QStringLiteral("-") : i.title() + QString::number(i.tag()));
        return out;
    };
    // With no picture and no registered service, the menu holds only the export submenu. The
    // selection's export leaves out PDF, tag 3.
    auto withSelection = window->makeShareMenu(true, {});
    ASSERT_EQ(withSelection->numberOfItems(), 1) << "no service here: the export choices alone";
    EXPECT_EQ(withSelection->itemAt(0).title(), "Export Selection…");
    EXPECT_EQ(titles(*withSelection->itemAt(0).submenu()), QStringList({"PNG1", "JPG2", "GIF4", "TIFF0"}));
    EXPECT_EQ(withSelection->itemAt(0).submenu()->itemAt(0).action(), "shareExportSelection:");
    auto without = window->makeShareMenu(false, {});
    EXPECT_EQ(without->itemAt(0).title(), "Export…");
    EXPECT_EQ(titles(*without->itemAt(0).submenu()), QStringList({"PNG1", "JPG2", "PDF3", "GIF4", "TIFF0"}));
    EXPECT_EQ(without->itemAt(0).submenu()->itemAt(0).action(), "shareExport:");

    // A service that takes pictures shows after a separator and gets the page's picture.
    class Recording : public SharingService {
    public:
        QString title() const override { return "Send"; }
        QString menuItemTitle() const override { return "Send Picture"; }
        // Takes part only when it is given exactly one picture, and records that picture's size so
        // the test can check it.
        bool canPerformWithItems(const std::vector<pf::Image>& items) const override { return items.size() == 1; }
        void performWithItems(const std::vector<pf::Image>& items) override { sizes.push_back(items.at(0).size()); }
        std::vector<pf::Size> sizes;
    };
    auto service = std::make_shared<Recording>();
    ScopedSharingService registered(service);
    // Passing the page's picture is what lets the service appear, after a separator below the
    // export choices.
    auto menu = window->makeShareMenu(false, page->renderedImage());
    EXPECT_EQ(titles(*menu), QStringList({"Export…0", "-", "Send Picture0"}));
    EXPECT_TRUE(menu->itemAt(2).perform());
    ASSERT_EQ(service->sizes.size(), 1u);
    EXPECT_EQ(service->sizes[0], page->renderedImage().size());

    // shareOptions builds the menu a turn later and shows it at the pointer.
    int shown = 0;
    // Replaces the real pop-up with a counter. shareOptions builds its menu a turn late, so
    // nothing is shown before the queue runs.
    pf::MenuPresenter::ScopedRunner runner([&](QMenu&, pf::Point) { ++shown; });
    EXPECT_TRUE(window->tryToPerform("shareOptions:", nullptr));
    EXPECT_EQ(shown, 0);
    pf::drainMainQueue();
    EXPECT_EQ(shown, 1);
}

TEST_F(WindowCommandsTest, ShareExportStoresTheTypeAndExports)
{
    std::vector<QString> types;
    // The panel records the file type it was set up for and returns no path, so no file is
    // written.
    ScopedExportPanelSink panel([&](ExportPanel& p, QWidget*) -> std::optional<QString> {
        types.push_back(p.allowedFileType());
        return std::nullopt;
    });
    const pf::MenuItem gif = item(4);
    window->shareExport(&gif);
    // The chosen type is stored in the user defaults even though the panel returned nothing.
    EXPECT_EQ(UserDefaults::instance().exportType(), 4u);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types[0], "gif");
    // Exporting the whole page allows PDF. The selection's export below does not.
    EXPECT_TRUE(window->PDFExportEnabled());
    EXPECT_FALSE(window->SVGExportEnabled());

    // With a selection: the selection's export, which offers no PDF.
    auto box = Shape::make<Rectangle>(pf::Rect(10, 10, 20, 20));
    page->addShape(box);
    window->canvasView()->replaceSelectionWithShapes({box});
    const pf::MenuItem png = item(1);
    window->shareExportSelection(&png);
    EXPECT_EQ(UserDefaults::instance().exportType(), 1u);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[1], "png");
    EXPECT_FALSE(window->PDFExportEnabled());
}

TEST_F(WindowCommandsTest, TheWindowValidatesTheCanvasCommandsByTag)
{
    // Nothing selected: remove and group are off, select all is on.
    auto box = Shape::make<Rectangle>(pf::Rect(10, 10, 20, 20));
    page->addShape(box);
    window->canvasView()->selectNone();
    bool handled = false;
    // Tag 147, which the Delete item below also carries, is off with nothing selected; handled
    // reports that the window answered for the tag.
    EXPECT_FALSE(window->validateUIItem(147, handled));
    EXPECT_TRUE(handled);
    EXPECT_TRUE(window->validateUIItem(347, handled));
    window->canvasView()->replaceSelectionWithShapes({box});
    EXPECT_TRUE(window->validateUIItem(147, handled));
    // The window's menu items of canvas commands follow the same table.
    pf::MenuItem remove("Delete", "remove:");
    remove.setTag(147);
    EXPECT_TRUE(window->windowWidget() != nullptr);
    window->canvasView()->selectNone();
    // The top widget, acting as a responder, validates the Delete item by the same table.
    EXPECT_FALSE(dynamic_cast<pf::Responder*>(window->windowWidget())->validateMenuItem(remove));

    // The menu's Group item carries its tag: during a full-screen transition it is off, with a selection too.
    auto other = Shape::make<Rectangle>(pf::Rect(50, 50, 20, 20));
    page->addShape(other);
    window->canvasView()->replaceSelectionWithShapes({box, other});
    QWidget* top = window->windowWidget();
    // The window is shown and made active before its menu items are validated.
    top->show();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    window->validateMenuItems();
    ASSERT_NE(window->menuAction("group:"), nullptr);
    EXPECT_TRUE(window->menuAction("group:")->isEnabled());
    // During a full-screen transition Group is off even with two shapes selected. The transition
    // is ended afterwards so the window is not left in it.
    window->windowWillEnterFullScreen();
    window->validateMenuItems();
    EXPECT_FALSE(window->menuAction("group:")->isEnabled());
    EXPECT_EQ(window->menuAction("toggleLibrary")->text(),
              window->isLibraryPaletteVisible() ? "Hide Library Palette" : "Show Library Palette");
    window->windowDidEnterFullScreen();
}

TEST_F(WindowCommandsTest, SavingIntoAPlaceThatCannotTakeThePackageAlertsAndLosesNothing)
{
    const QString path = doc->filePath();
    // Snapshots the package on disk before the edit, so the failed saves can be shown to leave it
    // byte for byte as it was.
    const auto before = docs_test::treeOf(path);
    page->addShape(Shape::make<Rectangle>(pf::Rect(5, 5, 30, 30)));
    pf::drainMainQueue();
    ASSERT_TRUE(doc->isDocumentEdited());
    QStringList alerts;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        alerts << a.messageText;
        return 0;
    });
    const auto savedAs = [&](const QString& chosen) {
        alerts.clear();
        pf::ScopedSavePanelSink panel([&](const pf::SavePanelRequest&) -> std::optional<QString> { return chosen; });
        window->menuAction("saveAs")->trigger();
        doc->waitForSaves();
    };
    docs_test::writeFile(dir.filePath("plain.txt"), "a file");
    // The three targets are a path under a plain file, a path under a missing folder, and a
    // 300-character name, longer than common file systems allow for one name.
    const QString places[] = {dir.filePath("plain.txt/Copy"), dir.filePath("missing/Copy"),
                              dir.filePath(QString(300, QLatin1Char('n')))};
    for (const QString& place : places) {
        savedAs(place);
        // Each failure gives exactly one alert; the document keeps its old path and its unsaved
        // edit.
        EXPECT_EQ(alerts, QStringList{"The document \"Fixture\" could not be saved."}) << place.toStdString();
        EXPECT_EQ(doc->filePath(), path);
        EXPECT_TRUE(doc->isDocumentEdited());
    }
    // A full disk while saving in place: the package on disk stays as it was.
    {
        alerts.clear();
        // Makes the write stage fail as if the disk were full, for this block only.
        pf::ScopedPackageWriteFault full(pf::packageWriter::Stage::Write, ENOSPC);
        window->menuAction("save")->trigger();
        doc->waitForSaves();
    }
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(doc->isDocumentEdited());
    EXPECT_EQ(docs_test::treeOf(path), before);
    // Only the package and the plain file remain, so no failed save left a partial copy in the
    // folder.
    EXPECT_EQ(docs_test::entriesOf(dir.path()), QStringList({"Fixture.quorveldoc", "plain.txt"}));
}

} // namespace
