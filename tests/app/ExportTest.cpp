// Export through the scripted panel, read back as other programs read the files: bitmaps by Qt's
// readers, PDF by poppler's tools. The fixture page has a clear fill and a red and a blue square near
// opposite corners, so sizes, backgrounds and orientation all show.
#include "app/AppWindowController.h"
#include "app/CompositionPrintView.h"
#include "app/Document.h"
#include "app/DocumentFixture.h"
#include "app/ExportPanel.h"
#include "app/PdfTools.h"
#include "docs/DocsTestSupport.h"
#include "docs/FileDialogDriver.h"
#include "canvas/Canvas.h"
#include "controls/ControlKinds.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/FilterSpec.h"
#include "model/Metrics.h"
#include "model/Rectangle.h"
#include "shapes/PictureKinds.h"
#include "model/UserDefaults.h"
#include "platform/docs/Document.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Services.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test starts from one new document window whose shown page is 401 by 201 points, with a
// clear fill and two unstroked 40-point squares: red at 10,10 and blue at 341,151. The members
// below hold that page, its squares and what the scripted export panel saw, so a test can check
// what was chosen and written.
class ExportTest : public DocumentWindowFixture {
protected:
    // Clearing the window's undo stack last means the page's setup leaves nothing to undo, so
    // expectPageAsBefore can require canUndo() to be false after an export.
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        std::tie(document, window) = newDocumentWindow();
        ASSERT_TRUE(window);
        page = window->selectedComposition();
        ASSERT_TRUE(page);
        // The odd sizes show rounding. At zoom 0.75, 401 by 201 points becomes 300.75 by 150.75
        // and must round up to 301 by 151 pixels.
        sizePage(*page, 401, 201);
        // An all-zero colour is a fill with no alpha. It lets a PNG, TIFF or GIF that keeps alpha
        // show a transparent corner, and a format without alpha show white.
        page->setFillColor(pf::Color{0, 0, 0, 0});
        // The two squares sit near opposite corners, so a flipped or mis-scaled export puts the
        // wrong colour at the sampled points.
        red = addSquare(*page, pf::Rect(10, 10, 40, 40), pf::Color{1, 0, 0, 1});
        blue = addSquare(*page, pf::Rect(341, 151, 40, 40), pf::Color{0, 0, 1, 1});
        window->canvasView()->selectNone();
        window->windowUndoManager()->removeAllActions();
    }

    // The page gets a new Metrics built from the built-in defaults, with only resolution, width
    // and height changed. Setting the metrics replaces the composition's size in one call; the
    // default of 72 gives one pixel a point before any zoom.
    static void sizePage(Composition& composition, double width, double height, double resolution = 72)
    {
        auto metrics = std::make_shared<Metrics>(Metrics::builtInDefaultMetrics());
        metrics->setResolution(resolution);
        metrics->setWidth(width);
        metrics->setHeight(height);
        composition.setMetrics(metrics);
    }

    // The stroke is removed, so the filled frame is the whole drawn extent. A test can then sample
    // the square's centre and predict its pixel bounds from the frame alone.
    static std::shared_ptr<Shape> addSquare(Composition& composition, const pf::Rect& frame, const pf::Color& color)
    {
        auto square = Shape::make<Rectangle>(frame);
        square->setFillColor(color);
        square->setStrokeColor(std::nullopt);
        composition.addShape(square);
        return square;
    }

    // A panel that picks the format and zoom in the accessory as a user would, and answers the file.
    struct Choices {
        // Type and zoomIndex are codes looked up as item data in the accessory's pop-ups, not row
        // numbers. Index 0 is 100 % in these tests, and index 2 doubles the page.
        std::int64_t type = Document::ExportPNG;
        std::int64_t zoomIndex = 0;
        bool alpha = false;
        bool allPages = false;
    };
    // The returned sink stays installed while the caller holds it. Tests keep it in a brace block
    // around exportDocument so no later panel is answered by it. An answer of std::nullopt is the
    // user cancelling the panel.
    ScopedExportPanelSink choosing(const Choices& choices, const std::optional<QString>& answer)
    {
        // choices and answer are captured by value, so the lambda still works after choosing has
        // returned.
        return ScopedExportPanelSink([this, choices, answer](ExportPanel& panel, QWidget*) -> std::optional<QString> {
            shown.push_back({panel.title, panel.prompt, panel.nameFieldLabel, panel.nameFieldStringValue,
                             panel.allowedFileType()});
            // Only the accessory's own controls are driven. If it is missing, the test fails but
            // still answers, so the export goes on and the page can still be checked afterwards.
            auto* accessory = static_cast<ExportAccessory*>(panel.accessoryView.data());
            EXPECT_TRUE(accessory);
            if (!accessory)
                return answer;
            // pick returns false when the code has no row, for example PDF while only a selection
            // is exported. The caller's EXPECT then names the missing format.
            const auto pick = [](QComboBox* box, std::int64_t code) {
                const int row = box->findData(QVariant::fromValue<qlonglong>(code));
                if (row < 0)
                    return false;
                box->setCurrentIndex(row);
                // setCurrentIndex alone does not emit activated, which Qt sends only for user
                // choices. Emitting it runs the accessory's reaction to a user pick, such as
                // changing the panel's file type and size label.
                emit box->activated(row);
                return true;
            };
            EXPECT_TRUE(pick(accessory->formatPopUp(), choices.type)) << "format " << choices.type;
            EXPECT_TRUE(pick(accessory->zoomPopUp(), choices.zoomIndex));
            accessory->transparencyCheckBox()->setChecked(choices.alpha);
            accessory->allPagesCheckBox()->setChecked(choices.allPages);
            // This is read after the pick and not at panel creation, so it shows the extension the
            // accessory set for the chosen format.
            typeAfterChoice = panel.allowedFileType();
            sizeLabel = accessory->scaledSizeLabelText();
            return answer;
        });
    }

    // Holds the panel texts as shown, one entry each time the panel was presented, so a test can
    // count panels and check their wording.
    struct Shown {
        QString title, prompt, label, name, type;
    };

    // The state the page must be left in by any export.
    void expectPageAsBefore(const Canvas::Shapes& selection)
    {
        EXPECT_FALSE(page->isExporting());
        // An override zoom of 0 means the export's zoom has been taken off the page again. A
        // leftover value would change how the canvas draws the page.
        EXPECT_EQ(page->overrideZoomScale(), 0);
        EXPECT_EQ(page->fillColor(), pf::OptionalColor(pf::Color{0, 0, 0, 0}));
        EXPECT_EQ(window->canvasView()->selectedShapes(), selection);
        // An export must register no undo action and must leave registration enabled.
        EXPECT_FALSE(window->windowUndoManager()->canUndo());
        EXPECT_TRUE(window->windowUndoManager()->isUndoRegistrationEnabled());
        // An export must not leave sudden termination turned off, on success, failure or cancel
        // alike.
        EXPECT_FALSE(pf::suddenTermination::isDisabled());
    }

    // document and window are owned by the fixture's windows; page and the squares are shared so
    // tests can compare and remove them.
    Document* document = nullptr;
    AppWindowController* window = nullptr;
    std::shared_ptr<Composition> page;
    std::shared_ptr<Shape> red, blue;
    // One entry per panel shown; tests that count panels read its size.
    std::vector<Shown> shown;
    // typeAfterChoice and sizeLabel hold the last panel's file type after the format pick and its
    // size text, as the panel was left.
    QString typeAfterChoice, sizeLabel;
};

// The colours match when every channel, alpha included, differs by at most the tolerance, on the
// 0–255 scale. Tolerance 0 is an exact match.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Every bitmap format, with and without alpha, is run at two zoom indexes. Each time the test
// checks the decoder Qt picks, the pixel size, the size label, the corner's background and where
// each square lands.
TEST_F(ExportTest, EachBitmapFormatDecodesAtTheZoomedSizeOnItsBackground)
{
    struct Case {
        std::int64_t type;
        bool alpha;
        const char* extension;
        const char* readerFormat;
        bool keepsAlpha;
        int tolerance;  // JPEG is lossy
    };
    // keepsAlpha is what the file can carry, not what was asked: JPEG has no alpha, so asking for
    // it still gives white. GIF and PNG keep a transparent corner only when alpha is asked.
    const Case cases[] = {
        {Document::ExportPNG, true, "png", "png", true, 0},    {Document::ExportPNG, false, "png", "png", false, 0},
        {Document::ExportTIFF, true, "tiff", "tiff", true, 0}, {Document::ExportTIFF, false, "tiff", "tiff", false, 0},
        {Document::ExportJPEG, true, "jpg", "jpeg", false, 24}, {Document::ExportJPEG, false, "jpg", "jpeg", false, 24},
        {Document::ExportGIF, true, "gif", "gif", true, 0},    {Document::ExportGIF, false, "gif", "gif", false, 0},
    };
    // Index -1 is below 100 % and index 2 doubles the page. The loop's last export used index 2,
    // so that is the zoom stored in the defaults checked at the end.
    for (const std::int64_t zoomIndex : {std::int64_t(-1), std::int64_t(2)}) {
        const double zoom = Composition::zoomScaleForIndex(zoomIndex);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.extension << " alpha " << c.alpha << " zoom " << zoom);
            // The answer has no extension; the export must add the one for the format, which is
            // why the file is read from chosen plus the extension.
            const QString chosen = dir.filePath(QStringLiteral("out-%1-%2").arg(c.alpha).arg(zoomIndex));
            {
                // The brace block removes the panel sink before the file is read, so the next case
                // installs a fresh one.
                auto panel = choosing({c.type, zoomIndex, c.alpha, false}, chosen);
                document->exportDocument();
            }
            // The panel's type must follow the format pick, for example tiff rather than png once
            // TIFF is chosen.
            EXPECT_EQ(typeAfterChoice, QString::fromLatin1(c.extension));
            const QString path = chosen + u'.' + QString::fromLatin1(c.extension);
            QImageReader reader(path);
            EXPECT_EQ(reader.format(), QByteArray(c.readerFormat));
            const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            // The size rounds up. At index 2, 401 by 201 becomes 802 by 402; at a fractional zoom
            // a partly covered pixel still counts.
            const QSize expected(int(std::ceil(401 * zoom)), int(std::ceil(201 * zoom)));
            EXPECT_EQ(image.size(), expected);
            // TIFF is written uncompressed: four bytes a pixel at least.
            if (c.type == Document::ExportTIFF) {
                EXPECT_GE(QFileInfo(path).size(), qint64(expected.width()) * expected.height() * 4);
            }
            // The label shown in the panel must give the same pixel size the file has, in the "(W
            // x H px)" form.
            EXPECT_EQ(sizeLabel, QStringLiteral("(%1 x %2 px)").arg(expected.width()).arg(expected.height()));
            // Pixel 1,1 lies in the page's clear margin, left of the red square that starts at 10
            // points.
            const QColor corner = image.pixelColor(1, 1);
            if (c.keepsAlpha) {
                EXPECT_EQ(corner.alpha(), 0);
            } else {
                EXPECT_TRUE(near(corner, Qt::white, c.tolerance)) << corner.name(QColor::HexArgb).toStdString();
            }
            // Each square where the zoom puts it: the red one top left, the blue one bottom right.
            EXPECT_TRUE(near(image.pixelColor(int(30 * zoom), int(30 * zoom)), Qt::red, c.tolerance));
            // 361,171 is the blue square's centre (341+20, 151+20), scaled by the zoom.
            EXPECT_TRUE(near(image.pixelColor(int(361 * zoom), int(171 * zoom)), Qt::blue, c.tolerance));
            // An export of the whole page with nothing selected must leave the selection empty.
            expectPageAsBefore({});
            QFile::remove(path);
        }
    }
    // Only a completed export stores its zoom. The last one used index 2.
    EXPECT_EQ(UserDefaults::instance().exportZoomScaleIndex(), 2);
}

// PDF is read back with poppler's tools. One file holds either the shown page or both pages, each
// page at its own zoomed size.
TEST_F(ExportTest, PdfHoldsTheShownPageOrEveryPageEachWithItsOwnMediaBox)
{
    // The tests skip, rather than fail, where the poppler command-line tools are absent.
    if (!pdftools::available())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A second, taller page with a green square.
    window->addTabModelAtIndex(1);
    // The new tab's represented object is the page just added at index 1.
    auto second = std::dynamic_pointer_cast<Composition>(window->tabModels()[1]->representedObject());
    ASSERT_TRUE(second);
    sizePage(*second, 300, 500);
    addSquare(*second, pf::Rect(100, 400, 50, 50), pf::Color{0, 1, 0, 1});
    // Selecting tab 0 makes the 401 by 201 page the shown one again. Clearing undo drops the
    // page's addition, which expectPageAsBefore would otherwise count.
    window->selectTabAtIndex(0);
    window->windowUndoManager()->removeAllActions();

    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all pages" : "shown page");
        // The upper-case extension in the shown-page case checks that an existing .PDF answer is
        // taken as PDF and not given a second extension.
        const QString pdf = dir.filePath(all ? QStringLiteral("all.pdf") : QStringLiteral("shown.PDF"));
        {
            auto panel = choosing({Document::ExportPDF, 2, false, all}, pdf);
            document->exportDocument();
        }
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const auto sizes = pdftools::pageSizes(pdf);
        ASSERT_EQ(sizes.size(), all ? 2u : 1u);
        // At index 2 the media box is twice the page: 401 by 201 points becomes 802 by 402, and
        // 300 by 500 becomes 600 by 1000.
        EXPECT_EQ(sizes[0], QSizeF(802, 402));
        if (all) {
            EXPECT_EQ(sizes[1], QSizeF(600, 1000));
        }
        // On white (no transparency asked), the squares where the zoom puts them, y down.
        const QImage first = pdftools::renderedPage(pdf, 1, dir.filePath(QStringLiteral("first")));
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.pixelColor(3, 3), QColor(Qt::white));
        // At the doubled coordinates red spans 20 to 100 and blue spans 682 to 762 by 302 to 382.
        // The samples at 60 and at 722,342 also show that y runs down, as on screen.
        EXPECT_EQ(first.pixelColor(60, 60), QColor(Qt::red));
        EXPECT_EQ(first.pixelColor(722, 342), QColor(Qt::blue));
        if (all) {
            EXPECT_EQ(pdftools::renderedPage(pdf, 2, dir.filePath(QStringLiteral("second"))).pixelColor(250, 850),
                      QColor(Qt::green));
        }
        expectPageAsBefore({});
        EXPECT_EQ(second->overrideZoomScale(), 0);
        EXPECT_FALSE(second->isExporting());
    }
    // Asking for all pages is stored, and the loop's last export asked for it.
    EXPECT_TRUE(UserDefaults::instance().exportAllPages());
}

// A picture framed exactly on its page, and an unstroked rectangle so framed, cover the page to each edge,
// pixel for pixel: in PNG below, at and above 100 % (the page, and the shape as the selection), in PDF and
// printed (read back at 720 dpi, ten pixels a point).
TEST_F(ExportTest, APictureFramedOnThePageFillsItToEveryEdge)
{
    // The page shrinks to the picture's 160 by 120 points and loses its squares, so only the shape
    // under test can colour any pixel.
    sizePage(*page, 160, 120);
    page->removeShapes({red, blue});
    const QColor green(0, 128, 0);
    // The picture's pixels match the page's points one for one. At 100 % every output pixel maps
    // to exactly one source pixel, so no edge is resampled.
    QImage pixels(160, 120, QImage::Format_ARGB32);
    pixels.fill(green);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pixels.save(&buffer, "PNG"));
    }
    QString identifier;
    // The image is registered with the document through a callback. Draining the main queue is
    // what delivers the identifier; without it, identifier stays empty and the next ASSERT fails.
    document->provisionImageWithData(bytes, [&](const QString& id, const QString&) { identifier = id; });
    pf::drainMainQueue();
    ASSERT_FALSE(identifier.isEmpty());
    // imageWithImage builds the picture shape from the document's stored image under that
    // identifier. Setting its frame afterwards pins it exactly to the page.
    std::shared_ptr<Shape> picture = Image::imageWithImage(document->imageForIdentifier(identifier), identifier, 1);
    picture->setFrame(pf::Rect(0, 0, 160, 120));
    std::shared_ptr<Shape> rectangle = Shape::make<Rectangle>(pf::Rect(0, 0, 160, 120));
    rectangle->setFillColor(pf::Color{0, 128 / 255.0, 0, 1});
    // A zero line width keeps the rectangle's fill as its only mark, so its edge is the frame's
    // edge with no stroke to cover or miss a pixel.
    rectangle->setStrokeLineWidth(0);

    // Every pixel the green, opaque: none left uncovered at an edge.
    const auto expectFilled = [&](const QImage& image, const QSize& size) {
        ASSERT_EQ(image.size(), size);
        // Tolerance 2 allows encoder rounding on each channel. Any pixel further off, such as a
        // transparent or half-covered edge, counts, and the first one is reported.
        const pdftools::OffPixels uncovered =
            pdftools::pixelsOtherThan(image.convertToFormat(QImage::Format_ARGB32), green, 2);
        EXPECT_EQ(uncovered.count, 0) << "first at " << uncovered.first.toStdString();
    };
    // Both shapes get the same checks. Each is added alone, and undo is cleared so
    // expectPageAsBefore-style state stays comparable.
    for (const auto& shape : {rectangle, picture}) {
        SCOPED_TRACE(shape == picture ? "picture" : "unstroked rectangle");
        page->addShape(shape);
        window->windowUndoManager()->removeAllActions();
        // Indexes -1, 0 and 10 give a zoom below, at and above 100 %, where edge rounding differs.
        for (const std::int64_t zoom : {-1, 0, 10}) {
            const double scale = Composition::zoomScaleForIndex(zoom);
            SCOPED_TRACE(scale);
            // Here the size rounds to nearest, not up. Since the shape covers the page exactly,
            // both the page and the selection export should give this size.
            const QSize size(int(std::lround(160 * scale)), int(std::lround(120 * scale)));
            const QString png = dir.filePath(QStringLiteral("page.png"));
            {
                auto panel = choosing({Document::ExportPNG, zoom, true, false}, png);
                document->exportDocument();
            }
            expectFilled(QImage(png), size);
            QFile::remove(png);
            // The same zoom is used for the selection export. The shape's bounds equal the page,
            // so its file must be the same size and just as full.
            window->canvasView()->addShapesToSelection({shape});
            {
                auto panel = choosing({Document::ExportPNG, zoom, true, false}, png);
                document->exportSelection();
            }
            window->canvasView()->selectNone();
            expectFilled(QImage(png), size);
            QFile::remove(png);
        }
        if (pdftools::available()) {
            const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
            {
                auto panel = choosing({Document::ExportPDF, 0, false, false}, pdf);
                document->exportDocument();
            }
            // Rendering at 720 dpi gives ten pixels a point, so the 160 by 120 point page must be
            // 1600 by 1200 pixels with nothing uncovered.
            expectFilled(pdftools::renderedPage(pdf, 1, dir.filePath(QStringLiteral("page-pdf")), 720),
                         QSize(1600, 1200));
            QFile::remove(pdf);
        }
        // The shape is taken off before the next one is tried, so the picture is checked alone and
        // not over the rectangle's green.
        page->removeShapes({shape});
    }
    // The print check below needs poppler, so the test ends here without it, after the PNG checks
    // have run.
    if (!pdftools::available())
        GTEST_SKIP() << "poppler-utils are not installed";
    page->addShape(picture);
    window->windowUndoManager()->removeAllActions();

    // Printed into a PDF: the page lies whole at the middle of a letter sheet, the picture over all of it
    // and not a pixel beyond.
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // The sinks start from their defaults, and only print is replaced. It points the printer at a
    // PDF file and returns true, so the print goes ahead without a dialog.
    PrintPanelSinks sinks = pf::sinkOf<PrintPanelSinks>();
    sinks.print = [&](QPrinter& printer, QWidget*, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    };
    {
        const ScopedPrintPanelSinks scoped(sinks);
        window->menuAction(QStringLiteral("print"))->trigger();
    }
    // A single letter-size sheet of 612 by 792 points must come out, and the page is not scaled up
    // to fill it.
    ASSERT_EQ(pdftools::pageSizes(printed), (std::vector<QSizeF>{QSizeF(612, 792)}));
    // The page's place on the sheet at 720 dpi and a pixel about it.
    const QRect onSheet(3060 - 800, 3960 - 600, 1600, 1200);
    // At 720 dpi the sheet is 6120 by 7920 pixels with its centre at 3060,3960. The 1600 by 1200
    // page therefore spans 2260–3860 by 3360–4560, and outside adds a one-pixel ring around it.
    const QRect outside = onSheet.adjusted(-1, -1, 1, 1);
    const QImage sheet = pdftools::renderedPage(printed, 1, dir.filePath(QStringLiteral("printed-sheet")), 720, outside)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(sheet.size(), outside.size());
    // The inner 1600 by 1200 of the one-pixel-larger render must be fully green, so the picture
    // reaches every edge of the page's place on the sheet.
    expectFilled(sheet.copy(1, 1, 1600, 1200), QSize(1600, 1200));
    const QRect edge = sheet.rect();
    // The ring's corners and two side midpoints must be white, so the picture draws nothing beyond
    // the page.
    for (const QPoint at : {edge.topLeft(), edge.topRight(), edge.bottomLeft(), edge.bottomRight(),
                            QPoint(edge.center().x(), edge.top()), QPoint(edge.left(), edge.center().y())})
        EXPECT_EQ(sheet.pixelColor(at), QColor(Qt::white)) << at.x() << ", " << at.y();
}

// A selection export must offer no PDF and no all-pages choice. It must size the PNG to the
// selection's drawn bounds, stroke included, and leave the selection as it was.
TEST_F(ExportTest, TheSelectionExportsAsPngOfItsOwnSizeAndStaysSelected)
{
    // A stroke drawn over the edge: the file, and so its size label, reach past the frame.
    blue->setStrokeColor(pf::Color{0, 0, 0, 1});
    // A 3-point stroke centred on the 40-point frame adds about 1.5 points on each side, so the
    // file's width is expected above 40 and at most 44.
    blue->setStrokeLineWidth(3);
    window->windowUndoManager()->removeAllActions();
    window->canvasView()->addShapesToSelection({blue});
    const Canvas::Shapes selection = window->canvasView()->selectedShapes();
    // PDF is stored as the last type, to show that a selection export overrides it rather than
    // failing to find PDF.
    UserDefaults::instance().setExportType(Document::ExportPDF);
    const QString chosen = dir.filePath(QStringLiteral("Selection"));
    {
        // PDF is not offered for a selection: the panel keeps PNG.
        ScopedExportPanelSink panel([&](ExportPanel& p, QWidget*) -> std::optional<QString> {
            shown.push_back({p.title, p.prompt, p.nameFieldLabel, p.nameFieldStringValue, p.allowedFileType()});
            auto* accessory = static_cast<ExportAccessory*>(p.accessoryView.data());
            // findData returns -1, so PDF has no row in the format pop-up at all, rather than a
            // disabled one.
            EXPECT_EQ(accessory->formatPopUp()->findData(QVariant::fromValue<qlonglong>(Document::ExportPDF)), -1);
            // All pages means nothing for a selection, so the check box must be disabled.
            EXPECT_FALSE(accessory->allPagesCheckBox()->isEnabled());
            sizeLabel = accessory->scaledSizeLabelText();
            return chosen;
        });
        document->exportSelection();
    }
    // Exactly one panel, with the selection wording in its title and prompt. The type falls back
    // to png.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Export Selection As:");
    EXPECT_EQ(shown[0].prompt, "Export Selection");
    EXPECT_EQ(shown[0].label, "Export As:");
    EXPECT_EQ(shown[0].type, "png");
    const QImage image(chosen + QStringLiteral(".png"), "png");
    ASSERT_FALSE(image.isNull());
    // The square with its stroke, and the label says so.
    EXPECT_GT(image.width(), 40);
    // This allows the 43-ish points of the stroked square plus rounding up, but not the whole
    // page.
    EXPECT_LE(image.width(), 44);
    EXPECT_EQ(image.width(), image.height());
    // The size label must match the file's actual size, so it must include the stroke too.
    EXPECT_EQ(sizeLabel, QStringLiteral("(%1 x %2 px)").arg(image.width()).arg(image.height()));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue));
    expectPageAsBefore(selection);
    // The PNG actually used is what gets stored, replacing the PDF set above.
    EXPECT_EQ(UserDefaults::instance().exportType(), std::uint64_t(Document::ExportPNG));
}

// With no selection, exportSelection must neither show the panel nor disturb termination; it only
// beeps once.
TEST_F(ExportTest, ExportSelectionWithNothingSelectedOnlyBeeps)
{
    int beeps = 0;
    // The beep sink counts beeps in place of the platform's sound, for as long as it is in scope.
    const pf::ScopedBeepSink beep([&] { ++beeps; });
    auto panel = choosing({}, dir.filePath(QStringLiteral("never")));
    // canExportSelection is the same check that menu validation relies on, and it must be false
    // before any attempt.
    EXPECT_FALSE(document->canExportSelection());
    document->exportSelection();
    EXPECT_EQ(beeps, 1);
    // No entry in shown means the scripted panel was never presented.
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
}

// The rules are checked directly on Document's static helpers, with no panel involved.
TEST_F(ExportTest, TypesExtensionsAndSizeTextFollowTheRules)
{
    struct TypeCase {
        std::uint64_t stored;
        bool selection;
        std::int64_t expected;
    };
    // Stored codes map as this table expects. Code 3 gives PDF for a page but PNG for a selection,
    // codes 5 and 9 fall back to PNG, 0 gives TIFF and 4 gives GIF.
    for (const TypeCase c : {TypeCase{3, true, Document::ExportPNG}, TypeCase{3, false, Document::ExportPDF},
                             TypeCase{5, false, Document::ExportPNG}, TypeCase{9, false, Document::ExportPNG},
                             TypeCase{0, true, Document::ExportTIFF}, TypeCase{4, false, Document::ExportGIF}}) {
        UserDefaults::instance().setExportType(c.stored);
        // exportSelectionOnly is set by hand, so currentExportType sees the selection case without
        // a real selection.
        document->exportSelectionOnly = c.selection;
        EXPECT_EQ(document->currentExportType(), c.expected) << "stored " << c.stored << " selection " << c.selection;
    }

    const QString folder = dir.path();
    struct PathCase {
        const char* chosen;
        std::int64_t type;
        const char* written;
    };
    // The rules shown here are as follows. A matching extension is kept in its own case and
    // spelling (a.JPG for JPEG, a.tif for TIFF). A mismatching one is replaced (a.pdf for TIFF
    // becomes a.tiff). An unknown dotted tail such as v1.2 gets the extension appended. ".." parts
    // are resolved.
    for (const PathCase c : {PathCase{"a.JPG", Document::ExportPNG, "a.png"},
                             PathCase{"a.jpeg", Document::ExportJPEG, "a.jpeg"},
                             PathCase{"a.JPG", Document::ExportJPEG, "a.JPG"},
                             PathCase{"a.tif", Document::ExportTIFF, "a.tif"},
                             PathCase{"a", Document::ExportGIF, "a.gif"},
                             PathCase{"a.pdf", Document::ExportTIFF, "a.tiff"},
                             PathCase{"v1.2", Document::ExportPNG, "v1.2.png"},
                             PathCase{"sub/../b.png", Document::ExportPDF, "b.pdf"}})
        EXPECT_EQ(Document::exportPathForChosenPath(folder + u'/' + QString::fromLatin1(c.chosen), c.type),
                  folder + u'/' + QString::fromLatin1(c.written))
            << c.chosen;
    // A relative answer is made absolute, not written relative to wherever the process runs.
    EXPECT_TRUE(QFileInfo(Document::exportPathForChosenPath(QStringLiteral("rel"), Document::ExportPNG)).isAbsolute());

    // Both spellings of TIFF and JPEG, and either case, count as supported.
    for (const char* path : {"x.TIFF", "x.tif", "x.png", "x.JPEG", "x.jpg", "x.pdf", "x.gif"})
        EXPECT_TRUE(Document::hasSupportedPathExtension(QString::fromLatin1(path))) << path;
    for (const char* path : {"x", "x.svg", "x.bmp", "x."})
        EXPECT_FALSE(Document::hasSupportedPathExtension(QString::fromLatin1(path))) << path;

    // A partly covered pixel is a whole one of the file.
    EXPECT_EQ(Document::exportPixelSize(pf::Size(100, 50), 2), QSize(200, 100));
    // 401 times 0.75 is 300.75 and 201 times 0.75 is 150.75, and both round up: 301 by 151.
    EXPECT_EQ(Document::exportPixelSize(pf::Size(401, 201), 0.75), QSize(301, 151));
    // Code 7 has no extension, and an empty string comes back for it.
    EXPECT_EQ(Document::pathExtensionForExportType(7), QString());
}

// An oversized export must alert and write nothing, without first allocating the image. The timer
// catches a hang rather than a slow run.
TEST_F(ExportTest, AnExportTooLargeToRenderIsRefusedBeforeAnyPixelIsMade)
{
    // 1400 by 800 points at index 50 gives 70000 by 40000 pixels, well past both limits checked
    // below.
    sizePage(*page, 1400, 800);
    window->windowUndoManager()->removeAllActions();
    std::vector<pf::Alert> alerts;
    const pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        alerts.push_back(a);
        return 0;
    });
    // The log sink swallows the refusal's log line, so it does not reach the test output.
    const pf::ScopedLogSink log([](const QString&) {});
    const QString chosen = dir.filePath(QStringLiteral("huge.png"));
    QElapsedTimer timer;
    timer.start();
    {
        // The label is still computed for the refused size, so the test can check what the user
        // was shown.
        auto panel = choosing({Document::ExportPNG, 50, false, false}, chosen);
        document->exportDocument();
    }
    EXPECT_LT(timer.elapsed(), 60000) << "a hang, not a slow machine";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Could not export image");
    // The alert's detail must name the pixel width, so the user sees why the export was refused.
    EXPECT_TRUE(alerts[0].informativeText.contains(QStringLiteral("70000"))) << alerts[0].informativeText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(chosen));
    // The label still shows the huge size; only the render and the file are refused.
    EXPECT_EQ(sizeLabel, "(70000 x 40000 px)");

    // Within both limits: written.
    EXPECT_TRUE(Document::isExportablePixelSize(QSize(32767, 8192)));
    // A side of 32768 is refused even though the area is tiny. The largest accepted side tried is
    // 32767.
    EXPECT_FALSE(Document::isExportablePixelSize(QSize(32768, 10)));
    // 20000 by 20000 stays under the side limit but is refused. That is 400 million pixels, more
    // than the accepted 32767 by 8192, which is about 268 million.
    EXPECT_FALSE(Document::isExportablePixelSize(QSize(20000, 20000)));
    EXPECT_FALSE(Document::isExportablePixelSize(QSize(0, 10)));
}

// A write failure, for both a bitmap and a PDF, must raise one alert and one log line each. It
// must also leave the page, the selection and the undo stack as they were.
TEST_F(ExportTest, AFolderThatCannotBeWrittenAlertsAndLeavesThePageAsItWas)
{
    QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Read and search only, so creating out inside it should fail.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // If the probe can be written anyway, the permission bits do not bind this user. A plain file
    // then takes the folder's place, since no path can be created inside a file.
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        // Permissions do not bind this user: a "folder" that is a file cannot be written into either.
        probe.remove();
        // The rest of the test uses folder as given, so both cases lead to a path under something
        // that cannot hold files.
        folder = dir.filePath(QStringLiteral("plain-file"));
        QFile file(folder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    window->canvasView()->addShapesToSelection({red});
    const Canvas::Shapes selection = window->canvasView()->selectedShapes();
    std::vector<pf::Alert> alerts;
    std::vector<QString> logged;
    const pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        alerts.push_back(a);
        return 0;
    });
    // Each failure is expected to log one line; these are collected to count them.
    const pf::ScopedLogSink log([&](const QString& line) { logged.push_back(line); });
    // The selection of red is kept across both failures, so expectPageAsBefore checks that it
    // survives each one.
    for (const std::int64_t type : {Document::ExportPNG, Document::ExportPDF}) {
        auto panel = choosing({type, 2, true, false}, folder + QStringLiteral("/out"));
        document->exportDocument();
        expectPageAsBefore(selection);
    }
    // One alert per export type: two in all.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].messageText, "Could not export image");
    EXPECT_FALSE(alerts[0].informativeText.isEmpty());
    // One line is logged per failed export.
    EXPECT_EQ(logged.size(), 2u);
    // The permissions are restored, so the temporary directory can be removed after the test.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The panel's choices reach the user defaults only when an export completes. A cancel leaves them
// and keeps the panel; the next panel starts from what was stored.
TEST_F(ExportTest, ChoicesAreStoredAfterAnExportAndNotAfterACancel)
{
    UserDefaults& defaults = UserDefaults::instance();
    defaults.setExportType(Document::ExportPNG);
    defaults.setExportZoomScaleIndex(0);
    defaults.setExportAlphaEnabled(false);
    {
        // A nullopt answer is a cancel made after GIF, index 3 and alpha were picked in the
        // accessory.
        auto panel = choosing({Document::ExportGIF, 3, true, false}, std::nullopt);
        document->exportDocument();
    }
    // The cancel stores none of the three choices.
    EXPECT_EQ(defaults.exportType(), std::uint64_t(Document::ExportPNG));
    EXPECT_EQ(defaults.exportZoomScaleIndex(), 0);
    EXPECT_FALSE(defaults.exportAlphaEnabled());
    // A cancel must also turn sudden termination back on.
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
    // The cancelled panel stays until the next export replaces it.
    EXPECT_TRUE(document->savePanel());

    {
        // The same picks with a real answer do complete, so this time they are stored.
        auto panel = choosing({Document::ExportGIF, 3, true, false}, dir.filePath(QStringLiteral("kept")));
        document->exportDocument();
    }
    EXPECT_EQ(defaults.exportType(), std::uint64_t(Document::ExportGIF));
    EXPECT_EQ(defaults.exportZoomScaleIndex(), 3);
    EXPECT_TRUE(defaults.exportAlphaEnabled());
    // A completed export drops the kept panel, so the next export builds a new one.
    EXPECT_FALSE(document->savePanel());
    EXPECT_FALSE(pf::suddenTermination::isDisabled());
    // The next panel starts from them, named after the document.
    {
        // This third panel is cancelled; it is opened only to read what it starts with.
        auto panel = choosing({Document::ExportGIF, 3, true, false}, std::nullopt);
        document->exportDocument();
    }
    EXPECT_EQ(shown.back().type, "gif");
    EXPECT_EQ(shown.back().title, "Export As:");
    EXPECT_EQ(shown.back().prompt, "Export");
    // The suggested name is the document's display name without its extension.
    EXPECT_EQ(shown.back().name, QFileInfo(document->displayName()).completeBaseName());
}

// Codes 5 and 9 have no encoder, so the panel must offer png and the written file must decode as
// PNG.
TEST_F(ExportTest, AStoredTypeWithoutAnEncoderExportsPng)
{
    for (const std::uint64_t stored : {std::uint64_t(5), std::uint64_t(9)}) {
        UserDefaults::instance().setExportType(stored);
        const QString chosen = dir.filePath(QStringLiteral("stored-%1").arg(stored));
        {
            ScopedExportPanelSink panel([&](ExportPanel& p, QWidget*) -> std::optional<QString> {
                // The panel's type is checked before any pick. A fallback that only happened at
                // write time would fail here.
                EXPECT_EQ(p.allowedFileType(), "png");
                return chosen;
            });
            document->exportDocument();
        }
        EXPECT_EQ(QImageReader(chosen + QStringLiteral(".png")).format(), "png") << stored;
    }
}

// At index 2 the square's left edge at 100.5 points lands exactly on pixel 201. The filter must
// run at that density for the edge to be a one-pixel step.
TEST_F(ExportTest, FilteredShapesAreFilteredAtTheExportsOwnDensity)
{
    // A filtered square whose left edge falls inside a point: filtered at one pixel a point and enlarged,
    // the edge would be a two-pixel smear; filtered at the export's two pixels a point it is a clean step.
    auto sepia = FilterSpec::filterSpec();
    // Only type and enabled are set on the spec. The step test below does not depend on which
    // filter this code selects.
    sepia->setType(3);
    sepia->setEnabled(true);
    // addSquare leaves this square selected; the selectNone call below clears that.
    auto filtered = addSquare(*page, pf::Rect(100.5, 60, 60, 60), pf::Color{1, 0, 0, 1});
    filtered->setContentFilterSpecs({sepia});
    window->canvasView()->selectNone();
    window->windowUndoManager()->removeAllActions();
    const QString chosen = dir.filePath(QStringLiteral("filtered.png"));
    {
        auto panel = choosing({Document::ExportPNG, 2, false, false}, chosen);
        document->exportDocument();
    }
    // It is converted to ARGB32 so pixelColor compares against QColors without format effects.
    const QImage image = QImage(chosen).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    // Row 180 is y 90 points at zoom 2, mid-height of the square's 60–120.
    const int row = 180;
    const QColor inside = image.pixelColor(260, row);
    ASSERT_NE(inside, QColor(Qt::white));
    int between = 0;
    // x 190–215 covers pixels either side of the edge at 201: page white to the left, filtered
    // colour to the right.
    for (int x = 190; x < 215; ++x) {
        const QColor c = image.pixelColor(x, row);
        // A pixel counts as between only when it is neither white nor within 3 of the square's
        // inside colour, taken at x 260, which is 130 points.
        if (c != QColor(Qt::white) && !near(c, inside, 3))
            ++between;
    }
    // One blended pixel at most, so there is no two-pixel smear.
    EXPECT_LE(between, 1);
    // The shape's own kept picture is the screen's, untouched by the export.
    EXPECT_EQ(filtered->filteredContentImage().size(), filtered->offscreenImageSize());
    // The cached filtered image keeps the screen's size and its first bitmap's width. The export
    // must not replace it with its own higher-density render.
    EXPECT_EQ(filtered->filteredContentImage().bitmap(0).width(), int(filtered->offscreenImageSize().width));
}

// The menu actions go through the same paths. Export Selection is disabled until something is
// selected, and enabled afterwards.
TEST_F(ExportTest, TheFileMenuReachesExportAndExportSelection)
{
    auto panel = choosing({}, std::nullopt);
    QAction* exportAction = window->menuAction(QStringLiteral("export"));
    QAction* selectionAction = window->menuAction(QStringLiteral("exportSelection"));
    ASSERT_TRUE(exportAction && selectionAction);
    // Enabled states are updated only by validateMenuItems, so it is called before each check.
    window->validateMenuItems();
    // With nothing selected the action is disabled, while Export stays available.
    EXPECT_FALSE(selectionAction->isEnabled());
    exportAction->trigger();
    EXPECT_EQ(shown.size(), 1u);
    window->canvasView()->addShapesToSelection({red});
    window->validateMenuItems();
    EXPECT_TRUE(selectionAction->isEnabled());
    selectionAction->trigger();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Export Selection As:");
}

// The overwrite question names the file that will be written, not the name typed. A folder under
// that name is never replaced. Each case also checks the whole output folder byte for byte.
TEST_F(ExportTest, TheQuestionIsAboutTheFileWrittenAndAFolderIsNeverReplaced)
{
    using docs_test::readFile;
    using docs_test::treeOf;
    using docs_test::writeFile;
    UserDefaults::instance().setExportType(Document::ExportPNG);
    const QDir out(dir.filePath("out"));
    writeFile(out.filePath("page1.png"), "an earlier export");
    writeFile(out.filePath("page2.png/keep.txt"), "a folder named like a picture");
    writeFile(out.filePath("page3.JPG"), "the name typed, not the file written");
    // page1.JPG typed with PNG chosen is written as page1.png, so the question names page1.png.
    const QString replace1 = "“page1.png” already exists. Do you want to replace it?";
    struct Case {
        const char* what;
        QStringList answers;        // names the panel answers in turn; then it is cancelled
        std::vector<int> replies;   // to the alerts, in turn
        QStringList expectedAlerts;
        std::size_t panels;         // times the panel was shown
        const char* written;        // the PNG written, if any
    };
    // Replies are alert return codes as used here: 0 replaces and 1 cancels. After a cancel the
    // panel shows again, and an answer list that runs out is a panel cancel.
    const Case cases[] = {
        {"another type's extension in capitals, the PNG there, Cancel", {"page1.JPG"}, {1}, {replace1}, 2, nullptr},
        {"the same, Replace", {"page1.JPG"}, {0}, {replace1}, 1, "page1.png"},
        {"Cancel, then another name", {"page1.JPG", "other"}, {1}, {replace1}, 2, "other.png"},
        {"a folder with the name written", {"page2.JPG"}, {0}, {"“page2.png” is a folder and cannot be replaced."}, 2, nullptr},
        {"the typed name exists, the written one does not", {"page3.JPG"}, {}, {}, 1, "page3.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = treeOf(out.path());
        std::vector<QString> offered;
        ScopedExportPanelSink panel([&](ExportPanel& p, QWidget*) -> std::optional<QString> {
            offered.push_back(p.nameFieldStringValue);
            // Once the answers run out the panel returns nullopt. That is how the cases with two
            // panels end without writing anything.
            if (offered.size() > std::size_t(c.answers.size()))
                return std::nullopt;
            return out.filePath(c.answers[int(offered.size()) - 1]);
        });
        QStringList asked;
        pf::ScopedAlertSink alert([&](const pf::Alert& a) {
            asked << a.messageText;
            // Alerts past the scripted replies get 1, a cancel, so an unexpected extra question
            // never overwrites anything.
            return asked.size() <= int(c.replies.size()) ? c.replies[std::size_t(asked.size() - 1)] : 1;
        });
        document->exportDocument();
        EXPECT_EQ(asked, c.expectedAlerts);
        ASSERT_EQ(offered.size(), c.panels);
        // A reshown panel must start at the name last typed, page1.JPG and not page1.png, in the
        // same folder.
        if (c.panels > 1) { // shown again where the user was
            EXPECT_EQ(offered[1], out.filePath(c.answers[0]));
        }
        auto after = treeOf(out.path());
        if (c.written) {
            EXPECT_EQ(QImageReader(out.filePath(c.written)).format(), "png");
            // The written PNG is taken out of the comparison because it is new or changed on
            // purpose; everything else must match.
            after.erase(c.written);
            QFile::remove(out.filePath(c.written));
        }
        // Nothing else on disk changed, byte for byte.
        auto expected = before;
        if (c.written)
            expected.erase(c.written);
        EXPECT_EQ(after, expected);
        // A Replace case overwrote page1.png, so its earlier text is written back for the next
        // case.
        writeFile(out.filePath("page1.png"), "an earlier export");
        expectPageAsBefore({});
    }
}

// A real QFileDialog is driven, typing page1.JPG with PNG chosen. The dialog must not ask about
// the existing page1.JPG; the export alone asks, about page1.png.
TEST_F(ExportTest, TheRealPanelLeavesTheQuestionToTheExport)
{
    UserDefaults::instance().setExportType(Document::ExportPNG);
    docs_test::writeFile(dir.filePath("page1.JPG"), "a picture of another type");
    docs_test::writeFile(dir.filePath("page1.png"), "an earlier export");
    QStringList asked;
    pf::ScopedAlertSink alert([&](const pf::Alert& a) {
        asked << a.messageText;
        return 0; // Replace
    });
    // The name of an existing file typed: the dialog itself asks nothing about it.
    docs_test::FileDialogDriver driver({[&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        docs_test::typeAndReturn(dialog, "page1.JPG");
    }});
    document->exportDocument();
    EXPECT_EQ(driver.dialogsDriven(), 1);
    // No stray boxes means the dialog itself raised no confirmation of its own.
    EXPECT_EQ(driver.strayBoxes(), 0);
    EXPECT_EQ(asked, QStringList{"“page1.png” already exists. Do you want to replace it?"});
    EXPECT_EQ(QImageReader(dir.filePath("page1.png")).format(), "png");
    // The typed name's file is untouched; only page1.png is replaced.
    EXPECT_EQ(docs_test::readFile(dir.filePath("page1.JPG")), "a picture of another type");
}

} // namespace
