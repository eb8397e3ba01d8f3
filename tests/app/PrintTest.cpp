// Printing: the layout of pages on the paper, and whole documents printed through QPrinter into PDF
// files that poppler reads back, with the print panel scripted.
#include "app/AppWindowController.h"
#include "app/CompositionPrintView.h"
#include "app/Document.h"
#include "app/DocumentFixture.h"
#include "app/PdfTools.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/Metrics.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Services.h"

#include <QAction>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds a bare composition whose metrics start from the built-in defaults with only unit,
// resolution, width and height replaced, so the print view can be measured without any window or
// document.
std::shared_ptr<Composition> pageOf(double width, double height, double resolution = 72,
                                    unsigned unit = Metrics::Points)
{
    auto page = std::make_shared<Composition>();
    auto metrics = std::make_shared<Metrics>(Metrics::builtInDefaultMetrics());
    metrics->setUnitType(unit);
    metrics->setResolution(resolution);
    metrics->setWidth(width);
    metrics->setHeight(height);
    page->setMetrics(metrics);
    return page;
}

// Each case expects the page's scale to combine two factors: 72 over the page's resolution, times
// the shrink that fits it on the paper, and never above 1. For 1000 × 500 at 72, the width allows
// 612/1000 = 0.612 and the height allows 792/500 > 1, so 0.612 wins; 700 × 800 takes min(612/700,
// 792/800) = 612/700.
TEST(CompositionPrintViewTest, EachPageIsScaledToItsResolutionAndToThePaper)
{
    const pf::Size letter(612, 792);
    struct Case {
        double width, height, resolution;
        double scale;
        unsigned unit = Metrics::Points;
    };
    // 72 points to the inch over 2.54 centimetres to the inch: a resolution of this many per
    // centimetre is the centimetre form of the 72 base, and twice it halves the scale as 144 does
    // in points.
    const double perCentimetre = 72 / 2.54;
    const Case cases[] = {
        {400, 300, 72, 1},              // fits: as it is
        {1000, 500, 72, 0.612},         // wider than the paper
        {400, 300, 144, 0.5},           // twice the base resolution
        {700, 800, 72, 612.0 / 700},    // too wide and too tall: the tighter side decides, nothing is cut
        {300, 1000, 72, 0.792},         // taller than the paper
        {612, 792, 72, 1},              // exactly the paper
        // Measured in centimetres, the resolution is per centimetre: A5 (its page frame in whole points)
        // prints at its size, not enlarged.
        {420, 595, perCentimetre, 1, Metrics::Centimeters},
        {400, 300, 2 * perCentimetre, 0.5, Metrics::Centimeters},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with the row's size, resolution and unit, so a
        // failing expectation names its case.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.resolution << " in unit "
                                        << c.unit);
        // A fresh view for each case, so no scale or frame from an earlier row is left in it.
        CompositionPrintView view;
        view.setCompositions({pageOf(c.width, c.height, c.resolution, c.unit)});
        view.prepareWithPaperSize(letter);
        // One composition must give exactly one scale; the index below relies on it.
        ASSERT_EQ(view.zoomScales().size(), 1u);
        const double scale = view.zoomScales()[0];
        // The tolerance is relative to the expected scale, so 0.5 and 0.612 are held to the same
        // precision as 1.
        EXPECT_NEAR(scale, c.scale, 1e-9 * c.scale);
        const pf::Rect rect = view.rectForPage(1);
        // The printed rect may never be larger than the paper in either direction; the 1e-9 factor
        // only absorbs floating-point rounding.
        EXPECT_LE(rect.width(), letter.width * (1 + 1e-9));
        EXPECT_LE(rect.height(), letter.height * (1 + 1e-9));
        // The page sits vertically centred in its rect: for 400 × 300 at scale 1 that is (792 −
        // 300) / 2 = 246, the y pinned exactly below.
        EXPECT_NEAR(rect.y(), (letter.height - c.height * scale) / 2, 1e-9 * letter.height);
        // The sheet puts the page's middle on the paper's middle.
        const pf::Point origin = view.locationOfPrintRect(rect);
        // locationOfPrintRect shifts each sheet so that the page's middle lands on the paper's
        // middle, 306 across and 396 down on letter paper.
        EXPECT_NEAR(origin.x + rect.midX(), letter.width / 2, 1e-9 * letter.width);
        EXPECT_NEAR(origin.y + rect.midY(), letter.height / 2, 1e-9 * letter.height);
    }
    CompositionPrintView view;
    view.setCompositions({pageOf(400, 300)});
    view.prepareWithPaperSize(letter);
    // Compared exactly, with no tolerance: a page that fits keeps its own size and starts at x 0,
    // y 246.
    EXPECT_EQ(view.rectForPage(1), pf::Rect(0, 246, 400, 300));
}

// With several compositions the view lays their rects out left to right, one per printed sheet.
TEST(CompositionPrintViewTest, PagesLieSideBySideWithOneSheetEach)
{
    CompositionPrintView view;
    view.setCompositions({pageOf(400, 300), pageOf(1000, 500), pageOf(200, 600)});
    view.prepareWithPaperSize(pf::Size(612, 792));
    std::size_t first = 0, length = 0;
    EXPECT_TRUE(view.knowsPageRange(first, length));
    // Page numbers count from 1, so three compositions give the range 1 to 3.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(length, 3u);
    // Page 2 starts where page 1 ends, at x 400, because page 1 prints at scale 1.
    EXPECT_EQ(view.rectForPage(2).x(), view.rectForPage(1).width());
    // Page 3 starts after page 1's 400 and page 2's 1000 × 0.612 = 612.
    EXPECT_NEAR(view.rectForPage(3).x(), 400 + 612, 1e-9 * 1000);
    // The frame is as wide as the scaled widths added up: 400 + 612 + 200 = 1212.
    EXPECT_NEAR(view.frame().width(), 400 + 612 + 200, 1e-9 * 1000);
    // The frame's height is expected to be the tallest page's 600 plus 1000; the empty view below
    // keeps only the 1000.
    EXPECT_EQ(view.frame().height(), 600 + 1000);
    // Page 0 and numbers past the last page answer an empty rect rather than a neighbour's.
    for (const std::size_t outside : {std::size_t(0), std::size_t(4), std::size_t(99)})
        EXPECT_EQ(view.rectForPage(outside), pf::Rect()) << outside;

    // A view with no compositions still prepares, and prints no pages.
    CompositionPrintView empty;
    empty.prepareWithPaperSize(pf::Size(612, 792));
    EXPECT_EQ(empty.numberOfPrintedPages(), 0u);
    EXPECT_EQ(empty.frame().height(), 1000);
}

TEST(PrintSettingsTest, TheArchiveKeepsPaperOrientationAndCopiesAndRefusesAnythingElse)
{
    PrintSettings settings;
    settings.pageSize = QPageSize(QPageSize::A4);
    settings.orientation = QPageLayout::Landscape;
    settings.copies = 3;
    // An archive made by archived() and read back by fromArchive() must give back the page size,
    // orientation and copy count.
    const auto back = PrintSettings::fromArchive(settings.archived());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pageSize.id(), QPageSize::A4);
    EXPECT_EQ(back->orientation, QPageLayout::Landscape);
    EXPECT_EQ(back->copies, 3);
    // A4 is 595 × 842 points; in landscape the long side runs across, so the paper's width is
    // about 842.
    EXPECT_NEAR(back->paperSize().width, 842, 1);
    // No bytes, arbitrary text and an archive cut after 9 bytes must each give no settings at all
    // rather than partial ones.
    for (const QByteArray& junk : {QByteArray(), QByteArray("not settings"), settings.archived().left(9)})
        EXPECT_FALSE(PrintSettings::fromArchive(junk));
}

// Each test gets a new document and its window; offered gathers the settings each scripted print
// panel was opened with, in order.
class PrintTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        std::tie(document, window) = newDocumentWindow();
        // Stops the test at once when no window came back, since every test dereferences it.
        ASSERT_TRUE(window);
    }

    // Gives the window three pages: 400 × 300 red, 1000 × 500 green, 200 × 600 blue (each its fill).
    void makeThreePages()
    {
        // Two more tabs give the window three pages; each tab's represented object is the
        // composition that is printed.
        window->addTabModelAtIndex(1);
        window->addTabModelAtIndex(2);
        const struct {
            double w, h;
            pf::Color fill;
        } pages[] = {{400, 300, {1, 0, 0, 1}}, {1000, 500, {0, 1, 0, 1}}, {200, 600, {0, 0, 1, 1}}};
        for (std::size_t i = 0; i < 3; ++i) {
            auto page = std::dynamic_pointer_cast<Composition>(window->tabModels()[i]->representedObject());
            auto metrics = std::make_shared<Metrics>(Metrics::builtInDefaultMetrics());
            // Resolution 72 is the base case of the scaling test, so pages 1 and 3 print at their
            // own size and page 2 shrinks to 612 × 306.
            metrics->setResolution(72);
            metrics->setWidth(pages[i].w);
            metrics->setHeight(pages[i].h);
            page->setMetrics(metrics);
            page->setFillColor(pages[i].fill);
        }
        // Clears the undo actions made while building the pages, so a later check that printing
        // left nothing to undo starts from empty.
        window->windowUndoManager()->removeAllActions();
    }

    // A print panel that prints into a PDF file (and may change the paper), or cancels.
    ScopedPrintPanelSinks printingTo(const QString& pdf, bool accept, std::optional<QPageLayout::Orientation> turn = {})
    {
        PrintPanelSinks sinks = pf::sinkOf<PrintPanelSinks>();
        // The panel first records the settings it was offered, before it changes anything, then
        // points the printer at the PDF file and turns the paper if asked; its return value
        // decides whether printing goes on or is cancelled. It captures this, so the fixture must
        // outlive the returned object.
        sinks.print = [this, pdf, accept, turn](QPrinter& printer, QWidget*, int) {
            offered.push_back(PrintSettings::of(printer));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            if (turn)
                printer.setPageOrientation(*turn);
            return accept;
        };
        // The tests keep the returned object alive in a block around the one print they script.
        return ScopedPrintPanelSinks(sinks);
    }

    Document* document = nullptr;
    AppWindowController* window = nullptr;
    std::vector<PrintSettings> offered;
};

// The box of the pixels that are not white, in a rendered sheet.
QRect inkBox(const QImage& sheet)
{
    // A null QRect united with another gives the other, so the first non-white pixel starts the
    // box and each later one grows it; an all-white sheet gives a null rect.
    QRect box;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            if (sheet.pixelColor(x, y) != QColor(Qt::white))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(PrintTest, EveryPagePrintsOnItsOwnSheetCentredAndWhole)
{
    // These checks read the printed file back with poppler's tools, so without them the test is
    // skipped rather than failed.
    if (!pdftools::available())
        GTEST_SKIP() << "poppler-utils are not installed";
    makeThreePages();
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    auto panel = printingTo(pdf, true);
    // Triggers the window's print menu action, so the whole path from the menu through the
    // scripted panel to the file is run.
    window->menuAction(QStringLiteral("print"))->trigger();

    const auto sizes = pdftools::pageSizes(pdf);
    ASSERT_EQ(sizes.size(), 3u);
    const struct {
        QSizeF printed;
        QColor colour;
    } expected[] = {{{400, 300}, Qt::red}, {{612, 306}, Qt::green}, {{200, 600}, Qt::blue}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        // Each sheet is expected to be letter paper, 612 × 792 points, whatever its page's size.
        EXPECT_EQ(sizes[std::size_t(i)], QSizeF(612, 792));
        const QImage sheet =
            pdftools::renderedPage(pdf, i + 1, dir.filePath(QStringLiteral("sheet%1").arg(i + 1))).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(sheet.isNull());
        const QRect box = inkBox(sheet);
        // Whole, centred, and only this page's colour on its sheet.
        EXPECT_NEAR(box.width(), expected[i].printed.width(), 2);
        EXPECT_NEAR(box.height(), expected[i].printed.height(), 2);
        // For an integer QRect, center() rounds down and right() is left + width − 1, so adding
        // 0.5 gives the true middle, which must be half of 612 and of 792.
        EXPECT_NEAR(box.center().x() + 0.5, 306, 1.5);
        EXPECT_NEAR(box.center().y() + 0.5, 396, 1.5);
        EXPECT_EQ(sheet.pixelColor(box.center()), expected[i].colour);
        // One pixel in from each of two opposite corners, away from the edge where the colour may
        // be blended with white.
        for (const QPoint corner : {box.topLeft(), box.bottomRight()})
            EXPECT_EQ(sheet.pixelColor(corner + (corner == box.topLeft() ? QPoint(1, 1) : QPoint(-1, -1))),
                      expected[i].colour);
    }
    // Printing is no edit, and the page is left as it was.
    EXPECT_FALSE(window->windowUndoManager()->canUndo());
    // Printing must neither mark the document edited nor leave the page scaled or in its exporting
    // state.
    EXPECT_FALSE(document->isDocumentEdited());
    auto first = std::dynamic_pointer_cast<Composition>(window->tabModels()[0]->representedObject());
    EXPECT_EQ(first->overrideZoomScale(), 0);
    EXPECT_FALSE(first->isExporting());
}

// The print panel's page range and copies: a PDF file holds the pages asked for, each copy made (a file
// makes no copies of its own), in the order the panel's collation and page order ask; a range past the last
// page ends there, and one holding no page prints nothing, keeps no settings and says why.
TEST_F(PrintTest, ThePanelsPageRangeAndCopiesArePrinted)
{
    if (!pdftools::available())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Every case prints the same three pages: red, then green, then blue.
    makeThreePages();
    const QColor R = Qt::red, G = Qt::green, B = Qt::blue;
    struct Case {
        const char* what;
        int from, to; // 0, 0: every page
        int copies;
        bool collate;
        std::vector<QColor> sheets;
        bool reverse = false;
    };
    // Without collation each page's copies run together (G G B B); last-page-first reverses the
    // whole run (B B G G). A range past the end is cut at page 3, and one that holds no page
    // prints nothing.
    const Case cases[] = {
        {"pages 2 to 2", 2, 2, 1, true, {G}},
        {"every page twice, collated", 0, 0, 2, true, {R, G, B, R, G, B}},
        {"pages 2 to 3 twice, not collated", 2, 3, 2, false, {G, G, B, B}},
        {"pages 3 to 9 of 3", 3, 9, 1, true, {B}},
        {"pages 4 to 5 of 3", 4, 5, 1, true, {}},
        {"every page, last first", 0, 0, 1, true, {B, G, R}, true},
        {"pages 1 to 2 twice, collated, last first", 1, 2, 2, true, {G, R, G, R}, true},
        {"pages 2 to 3 twice, not collated, last first", 2, 3, 2, false, {B, B, G, G}, true},
    };
    std::vector<pf::Alert> alerts;
    // Collects every alert instead of showing it, so the empty case can check its text.
    pf::ScopedAlertSink alertSink([&alerts](const pf::Alert& alert) {
        alerts.push_back(alert);
        return 0;
    });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the settings kept and the alerts each round, so what a previous case left behind
        // cannot make this one pass.
        document->printInfoData.clear();
        alerts.clear();
        // Each case writes its own file, so a case that prints nothing finds no pages rather than
        // an older print.
        const QString pdf = dir.filePath(QStringLiteral("range%1.pdf").arg(++n));
        PrintPanelSinks sinks = pf::sinkOf<PrintPanelSinks>();
        int offeredPages = 0;
        // Captures the case, file name and page count by reference; it only runs during the
        // trigger below, while they are alive.
        sinks.print = [&](QPrinter& printer, QWidget*, int pageCount) {
            offeredPages = pageCount;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // A from of 0 leaves the printer's range as it is, which means every page.
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(c.from, c.to);
            }
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(c.collate);
            printer.setPageOrder(c.reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
            return true;
        };
        {
            // The sinks live only in this block, so they are gone before the results are checked.
            const ScopedPrintPanelSinks scoped(sinks);
            window->menuAction(QStringLiteral("print"))->trigger();
        }
        // The panel is always offered the document's three pages, whatever range is then chosen.
        EXPECT_EQ(offeredPages, 3);
        // The empty range writes no pages, keeps no settings and raises exactly one alert naming
        // the range and the last page.
        if (c.sheets.empty()) {
            EXPECT_TRUE(pdftools::pageSizes(pdf).empty());
            EXPECT_TRUE(document->printInfoData.isEmpty());
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].messageText, "Nothing was printed");
            EXPECT_EQ(alerts[0].informativeText, "The pages chosen, 4 to 5, lie past the last page, 3.");
            continue;
        }
        EXPECT_TRUE(alerts.empty());
        EXPECT_FALSE(document->printInfoData.isEmpty());
        ASSERT_EQ(pdftools::pageSizes(pdf).size(), c.sheets.size());
        for (std::size_t i = 0; i < c.sheets.size(); ++i) {
            const QImage sheet = pdftools::renderedPage(pdf, int(i) + 1, dir.filePath(QStringLiteral("r%1s%2").arg(n).arg(i)));
            ASSERT_FALSE(sheet.isNull());
            // The sheet's middle lies inside every page once it is centred, so its colour tells
            // which page the sheet holds.
            EXPECT_EQ(sheet.pixelColor(306, 396), c.sheets[i]) << "sheet " << i + 1;
        }
    }
}

// The real panel takes only the document's pages in its range.
TEST_F(PrintTest, ThePanelsRangeIsTheDocumentsPages)
{
    // With a page count of 2 the dialog's page range is limited to 1 to 2.
    QPrinter printer(QPrinter::HighResolution);
    const auto dialog = makePrintDialog(printer, nullptr, 2);
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 2);
}

TEST_F(PrintTest, AcceptedSettingsAreKeptForTheNextPrintAndACancelKeepsNothing)
{
    makeThreePages();
    // Stored orientation 0 means portrait (as the last test shows), so the first offer is portrait
    // whatever ran earlier.
    UserDefaults::instance().setPageLayoutPageOrientation(0);
    {
        auto panel = printingTo(dir.filePath(QStringLiteral("cancelled.pdf")), false, QPageLayout::Landscape);
        document->printDocument();
    }
    // A cancelled print keeps no settings, though the panel turned the paper; the document still
    // has a print view, and no file is written.
    EXPECT_TRUE(document->printInfoData.isEmpty());
    EXPECT_TRUE(document->printView());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("cancelled.pdf"))));

    const QString pdf = dir.filePath(QStringLiteral("landscape.pdf"));
    {
        auto panel = printingTo(pdf, true, QPageLayout::Landscape);
        document->printDocument();
    }
    ASSERT_FALSE(document->printInfoData.isEmpty());
    // After an accepted print the document has no print view, and the archive it kept carries the
    // landscape the panel chose.
    EXPECT_FALSE(document->printView());
    EXPECT_EQ(PrintSettings::fromArchive(document->printInfoData)->orientation, QPageLayout::Landscape);
    if (pdftools::available()) {
        // Landscape letter paper: 792 wide by 612 tall.
        EXPECT_EQ(pdftools::pageSizes(pdf).front(), QSizeF(792, 612));
    }

    {
        auto panel = printingTo(dir.filePath(QStringLiteral("again.pdf")), true);
        document->printDocument();
    }
    // Three offers: the cancelled print's panel was opened portrait, and the third print's starts
    // from the landscape the accepted one kept.
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].orientation, QPageLayout::Portrait);
    EXPECT_EQ(offered[2].orientation, QPageLayout::Landscape);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(PrintTest, PageSetupAfterAPrintHoldsForTheNextPrint)
{
    makeThreePages();
    UserDefaults::instance().setPageLayoutPageOrientation(0);
    {
        // The first print is accepted in landscape, so the document keeps landscape settings.
        auto panel = printingTo(dir.filePath(QStringLiteral("landscape.pdf")), true, QPageLayout::Landscape);
        window->menuAction(QStringLiteral("print"))->trigger();
    }
    PrintPanelSinks sinks = pf::sinkOf<PrintPanelSinks>();
    // Page setup switches to portrait A5 and accepts.
    sinks.pageSetup = [](QPrinter& printer, QWidget*) {
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setPageSize(QPageSize(QPageSize::A5));
        return true;
    };
    {
        const ScopedPrintPanelSinks scoped(sinks);
        window->menuAction(QStringLiteral("pageSetup"))->trigger();
    }
    {
        auto panel = printingTo(dir.filePath(QStringLiteral("after.pdf")), true);
        window->menuAction(QStringLiteral("print"))->trigger();
    }
    // The second print's panel must show page setup's portrait A5, not the landscape the earlier
    // print kept.
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].orientation, QPageLayout::Portrait);
    EXPECT_EQ(offered[1].pageSize.id(), QPageSize::A5);
}

TEST_F(PrintTest, PageSetupStoresTheOrientationNewSettingsStartFrom)
{
    UserDefaults::instance().setPageLayoutPageOrientation(0);
    EXPECT_EQ(document->printInfo().orientation, QPageLayout::Portrait);
    PrintPanelSinks sinks = pf::sinkOf<PrintPanelSinks>();
    // Starts false, so the first page setup is cancelled and the stored orientation must stay 0.
    bool accept = false;
    sinks.pageSetup = [&accept](QPrinter& printer, QWidget*) {
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setPageSize(QPageSize(QPageSize::A4));
        return accept;
    };
    const ScopedPrintPanelSinks scoped(sinks);
    window->menuAction(QStringLiteral("pageSetup"))->trigger();
    EXPECT_EQ(UserDefaults::instance().pageLayoutPageOrientation(), 0);

    accept = true;
    // Accepted this time: the stored orientation becomes 1 and the document's settings become
    // landscape A4.
    document->runPageLayout();
    EXPECT_EQ(UserDefaults::instance().pageLayoutPageOrientation(), 1);
    const PrintSettings settings = document->printInfo();
    EXPECT_EQ(settings.orientation, QPageLayout::Landscape);
    EXPECT_EQ(settings.pageSize.id(), QPageSize::A4);
    // The stored orientation wins over the document's on every call.
    UserDefaults::instance().setPageLayoutPageOrientation(0);
    // Setting the stored orientation back to 0 alone turns the document's settings portrait again.
    EXPECT_EQ(document->printInfo().orientation, QPageLayout::Portrait);
}

} // namespace
