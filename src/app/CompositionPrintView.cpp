/*
 * Lays a list of compositions out side by side in a view and prints them through QPainter on a
 * QPrinter, one page a sheet. prepareWithPaperSize must run first, because rectForPage, drawPage
 * and printing read the pageRects_ and zoomScales_ it fills, one entry per composition.
 * printWithPrinter turns the printer's range, copies, collation and order into a list of page
 * indices, then for each sheet shifts and scales the view so that page's rectangle lands centred
 * on the paper. PrintSettings moves to and from a QPrinter and a QDataStream archive. The default
 * sink shows Qt's print and page-setup dialogs.
 */
#include "app/CompositionPrintView.h"

#include "model/Composition.h"
#include "model/Metrics.h"
#include "platform/graphics/PainterContext.h"

#include <QDataStream>
#include <QIODevice>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

// ---- settings ----

pf::Size PrintSettings::paperSize() const
{
    // QPageSize reports its size upright. Landscape swaps the sides, so Letter's 612×792 points
    // become 792×612.
    const QSizeF points = pageSize.size(QPageSize::Point);
    return orientation == QPageLayout::Landscape ? pf::Size(points.height(), points.width())
                                                 : pf::Size(points.width(), points.height());
}

void PrintSettings::applyTo(QPrinter& printer) const
{
    // The name is applied only to native output, and an empty name leaves the printer's current
    // choice alone.
    if (!printerName.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(printerName);
    // Full page with zero margins puts the paper's corner at the device origin, which is what
    // locationOfPrintRect's centring against the whole paper assumes.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // A copy count of 0 or below becomes 1.
    printer.setCopyCount(std::max(1, copies));
}

PrintSettings PrintSettings::of(const QPrinter& printer)
{
    PrintSettings settings;
    // Keeps a name only for native output, matching what applyTo will set.
    settings.printerName = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    const QPageLayout layout = printer.pageLayout();
    settings.pageSize = layout.pageSize();
    settings.orientation = layout.orientation();
    settings.copies = printer.copyCount();
    return settings;
}

namespace {
// Written first by archived() and checked by fromArchive, which rejects data that does not start
// with it.
constexpr quint32 archiveTag = 0x51505331;  // "QPS1"
}

QByteArray PrintSettings::archived() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The stream version is pinned on both sides, so the byte layout does not depend on the Qt
    // version running.
    out.setVersion(QDataStream::Qt_6_4);
    const QSizeF points = pageSize.size(QPageSize::Point);
    // Order matters: fromArchive reads the same fields in the same order. The key is written but
    // not used when reading; the size in points is.
    out << archiveTag << printerName << pageSize.key() << points << qint32(orientation) << qint32(copies);
    return data;
}

std::optional<PrintSettings> PrintSettings::fromArchive(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 tag = 0;
    PrintSettings settings;
    QString key;
    QSizeF points;
    qint32 orientation = 0, copies = 1;
    in >> tag >> settings.printerName >> key >> points >> orientation >> copies;
    // Truncated data leaves the stream status other than Ok. Zero or negative sides, or an
    // orientation outside the two enum values, also yield nothing.
    if (in.status() != QDataStream::Ok || tag != archiveTag || !(points.width() > 0 && points.height() > 0) ||
        (orientation != QPageLayout::Portrait && orientation != QPageLayout::Landscape))
        return std::nullopt;
    // Rebuilt from points with FuzzyMatch, so a size close to a standard one becomes that standard
    // size again. For example, 612×792 points comes back as Letter.
    settings.pageSize = QPageSize(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    settings.orientation = QPageLayout::Orientation(orientation);
    // As in applyTo, fewer than one copy becomes one.
    settings.copies = std::max(1, int(copies));
    return settings;
}

// ---- layout ----

void CompositionPrintView::prepareWithPaperSize(const pf::Size& paper)
{
    paper_ = paper;
    // x is the running left edge, so pages sit left to right in composition order.
    double x = 0, tallest = 0;
    std::vector<QString> rects;
    std::vector<double> scales;
    for (const auto& page : compositions_) {
        // A null page still gets a rectangle (empty) and a scale of 1, which keeps indices aligned
        // with compositions_.
        const pf::Size size = page ? page->frame().size : pf::Size();
        double scale = 1;
        // The base resolution is per inch; a page measured in centimetres holds its resolution per centimetre.
        if (const Metrics* metrics = page ? page->metrics() : nullptr; metrics && metrics->resolution() > 0)
            scale = metrics->baseResolution()
                    / Metrics::resolutionForUnitType(metrics->resolution(), metrics->unitType(), Metrics::Points);
        // Smaller still when a side does not fit, so that neither side is cut.
        if (size.width > paper.width && size.width > 0)
            scale = std::min(scale, paper.width / size.width);
        // With no metrics, a 1224×792 page on 612×792 paper gets scale min(1, 612/1224) = 0.5. Its
        // height already fits.
        if (size.height > paper.height && size.height > 0)
            scale = std::min(scale, paper.height / size.height);
        const pf::Size scaled(size.width * scale, size.height * scale);
        // Continuing that example: 612×396 scaled, centred vertically at y = (792 − 396)/2 = 198.
        // The rectangle is stored in string form and parsed back by rectForPage.
        rects.push_back(pf::toString(pf::Rect(x, (paper.height - scaled.height) / 2, scaled.width, scaled.height)));
        scales.push_back(scale);
        x += scaled.width;
        tallest = std::max(tallest, scaled.height);
    }
    pageRects_ = std::move(rects);
    zoomScales_ = std::move(scales);
    // The frame spans every page across.
    setFrame(pf::Rect(0, 0, x, tallest + 1000));
}

bool CompositionPrintView::knowsPageRange(std::size_t& first, std::size_t& length) const
{
    // Always a known range: pages 1 to the number of laid-out pages.
    first = 1;
    length = numberOfPrintedPages();
    return true;
}

pf::Rect CompositionPrintView::rectForPage(std::size_t pageNumber) const
{
    // Page numbers count from 1. Zero, or a number past the last page, gives an empty rectangle.
    if (pageNumber < 1 || pageNumber > pageRects_.size())
        return pf::Rect();
    return pf::rectFromString(pageRects_[pageNumber - 1]);
}

pf::Point CompositionPrintView::locationOfPrintRect(const pf::Rect& rect) const
{
    // Moves the rectangle's centre onto the paper's centre. A second page at x 612, y 198, sized
    // 612×396 on 612×792 paper, gives (306 − 918, 396 − 396) = (−612, 0), so its left edge lands
    // at the sheet's edge.
    return pf::Point(paper_.width / 2 - (rect.width() / 2 + rect.x()),
                     paper_.height / 2 - (rect.height() / 2 + rect.y()));
}

// ---- drawing ----

void CompositionPrintView::drawPage(pf::GraphicsContext& context, std::size_t index)
{
    // An index past the compositions, or a null page, draws nothing. A valid index must also be
    // within zoomScales_, which prepareWithPaperSize fills.
    const auto& page = index < compositions_.size() ? compositions_[index] : nullptr;
    if (!page)
        return;
    const pf::Rect rect = rectForPage(index + 1);
    const double scale = zoomScales_[index];
    // Restores the clip and transform when the method returns, so pages drawn one after another in
    // drawRect do not stack translations and scales.
    pf::SavedGState saved(context);
    // The clip is set in view coordinates before moving the origin. The page then draws from its
    // own origin at its layout scale.
    context.clipToRect(rect);
    context.translate(rect.x(), rect.y());
    context.scale(scale, scale);
    // Printed as exported: no selection halos or other on-screen marks, the page's own fill under it.
    const bool exporting = page->isExporting();
    page->setExporting(true);
    page->setDrawingVector(true);
    page->setOverrideZoomScale(scale);
    page->drawInContextDirtyRect(context, page->frame());
    // 0 is set again once drawing is done.
    page->setOverrideZoomScale(0);
    page->setDrawingVector(false);
    page->setExporting(exporting);
}

void CompositionPrintView::drawRect(pf::GraphicsContext& context, const pf::Rect& dirtyRect)
{
    (void)dirtyRect;
    pf::SavedGState saved(context);
    // Every page is drawn whatever the dirty rectangle. Each draw is clipped to its own rectangle.
    for (std::size_t i = 0; i < compositions_.size(); ++i)
        drawPage(context, i);
}

std::vector<std::size_t> CompositionPrintView::printedSheets(std::size_t pageCount, int fromPage, int toPage,
                                                              int copies, bool collate, bool reverse)
{
    // No range (0, 0) is every page; a range past the last page ends there.
    const std::size_t first = fromPage > 0 ? std::size_t(fromPage) : 1;
    // Three pages with range 2 to 5 give first 2 and last 3. A range such as 4 to 5 gives first >
    // last and no sheets.
    const std::size_t last = toPage > 0 ? std::min(std::size_t(toPage), pageCount) : pageCount;
    std::vector<std::size_t> sheets;
    if (first > last)
        return sheets;
    std::vector<std::size_t> pages;
    for (std::size_t page = first; page <= last; ++page)
        pages.push_back(page - 1);
    if (reverse)
        std::reverse(pages.begin(), pages.end());
    // Below one copy, one copy is printed.
    const std::size_t n = std::size_t(std::max(1, copies));
    // Three pages, two copies: collated gives 0,1,2,0,1,2. Uncollated gives 0,0,1,1,2,2. With
    // reverse and collation: 2,1,0,2,1,0.
    if (collate) {
        for (std::size_t copy = 0; copy < n; ++copy)
            sheets.insert(sheets.end(), pages.begin(), pages.end());
    } else {
        for (const std::size_t page : pages)
            sheets.insert(sheets.end(), n, page);
    }
    return sheets;
}

std::vector<std::size_t> CompositionPrintView::printedSheets(const QPrinter& printer) const
{
    // A printer that makes the copies itself is sent one; a file or a printer that cannot gets each.
    const bool printerCopies = printer.supportsMultipleCopies() && printer.outputFormat() == QPrinter::NativeFormat;
    // Only an explicit page range uses from and to. Every other range mode passes 0, 0, meaning
    // all pages.
    const bool ranged = printer.printRange() == QPrinter::PageRange;
    return printedSheets(compositions_.size(), ranged ? printer.fromPage() : 0, ranged ? printer.toPage() : 0,
                         printerCopies ? 1 : printer.copyCount(), printer.collateCopies(),
                         printer.pageOrder() == QPrinter::LastPageFirst);
}

bool CompositionPrintView::printWithPrinter(QPrinter& printer)
{
    const std::vector<std::size_t> sheets = printedSheets(printer);
    if (sheets.empty())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Device pixels per point. At 300 dpi, s = 300/72 ≈ 4.167.
    const double s = printer.resolution() / 72.0;
    // The whole paper in device pixels, rounded up. Letter at 300 dpi is 2550×3300.
    const QRect device(0, 0, int(std::ceil(paper_.width * s)), int(std::ceil(paper_.height * s)));
    for (std::size_t k = 0; k < sheets.size(); ++k) {
        // A page is already open once begin succeeds, so a new one starts only before each later
        // sheet. A failure ends the painter and reports false.
        if (k > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        const std::size_t i = sheets[k];
        // The sheet's user space: points, y down, the view's origin placed so the page is centred.
        const pf::Point origin = locationOfPrintRect(rectForPage(i + 1));
        // Maps a view point p to s·(p + origin): shifted so this page sits centred, then scaled
        // from points to device pixels.
        pf::PainterContext context(painter, device, pf::AffineTransform{s, 0, 0, s, origin.x * s, origin.y * s}, s,
                                   false);
        drawPage(context, i);
    }
    // Ending the painter can itself fail; that result is the method's result.
    return painter.end();
}

// ---- presenters ----

std::unique_ptr<QPrintDialog> makePrintDialog(QPrinter& printer, QWidget* parent, int pageCount)
{
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    // Modal to its window when there is a parent, to the whole application when there is none.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The range's fields take only the document's pages.
    dialog->setMinMax(1, std::max(1, pageCount));
    return dialog;
}

// Built once, on first use, and returned by reference to every caller. Each panel runs modally and
// returns true only when accepted, leaving the user's choices in the printer.
template <>
PrintPanelSinks& pf::sinkOf<PrintPanelSinks>()
{
    static PrintPanelSinks sinks{
        [](QPrinter& printer, QWidget* parent, int pageCount) {
            const auto dialog = makePrintDialog(printer, parent, pageCount);
            return dialog->exec() == QDialog::Accepted;
        },
        [](QPrinter& printer, QWidget* parent) {
            QPageSetupDialog dialog(&printer, parent);
            dialog.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
            return dialog.exec() == QDialog::Accepted;
        }};
    return sinks;
}
