// Export of the page on show, the selection, or every page: the panel, the page's export state, the
// encoders and the atomic write.
#include "app/Document.h"

#include "app/ExportPanel.h"
#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "model/CompositionHelper.h"
#include "model/Group.h"
#include "model/UserDefaults.h"
#include "platform/graphics/GifWriter.h"
#include "platform/graphics/PdfContext.h"
#include "platform/kit/Services.h"
#include "shell/CanvasWindowController.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// Looks the text up in the "Document" translation context, so these strings are translated
// alongside the rest of the Document class.
QString tr(const char* text) { return QCoreApplication::translate("Document", text); }

// True only for the four raster formats that encodedImage can write. PDF, SVG and any unknown code
// give false, so callers send them down the PDF path or fall back to PNG.
bool isBitmapType(std::int64_t type)
{
    return type == Document::ExportTIFF || type == Document::ExportPNG || type == Document::ExportJPEG ||
           type == Document::ExportGIF;
}

// What an export changes on the page, put back on every way out (an exception included): exporting,
// fill, zoom override, undo registration and the selection.
class PageExportState {
public:
    // The value returned by disableUndo is kept and later passed to reenableUndoIf. Undo
    // registration is therefore turned back on only if this object was the one that turned it off.
    PageExportState(Composition& page, Canvas* canvas) : page_(page), canvas_(canvas)
    {
        page_.setExporting(true);
        fill_ = page_.fillColor();
        undoDisabled_ = page_.disableUndo();
    }
    // Clears the selection, remembering it.
    void clearSelection()
    {
        // Without a canvas nothing is cleared and selection_ stays empty, so the destructor has no
        // selection to put back.
        if (!canvas_)
            return;
        selection_ = canvas_->selectedShapes();
        canvas_->selectNone();
    }
    // The PDF branch calls this before drawing, so the PDF shows the page's own fill rather than
    // the clear or white fill set for bitmaps.
    void restoreFill() { page_.setFillColor(fill_); }
    // This runs on every exit from the export block, including an exception thrown while
    // rendering. The override zoom is written as 0 whatever it was before, because the constructor
    // never reads it.
    ~PageExportState()
    {
        page_.setOverrideZoomScale(0);
        page_.setFillColor(fill_);
        page_.setExporting(false);
        page_.reenableUndoIf(undoDisabled_);
        if (canvas_ && !selection_.empty())
            canvas_->addShapesToSelection(selection_);
    }
    // A copy would restore the page a second time when it is destroyed.
    PageExportState(const PageExportState&) = delete;
    PageExportState& operator=(const PageExportState&) = delete;

private:
    Composition& page_;
    Canvas* canvas_;
    // The page's fill as it was before the export; it may be unset.
    pf::OptionalColor fill_;
    bool undoDisabled_ = false;
    // Stays empty unless clearSelection ran with a canvas.
    Canvas::Shapes selection_;
};

// Encodes into a buffer in memory. A quality or compression of -1 leaves the writer's default
// alone. A failed write returns an empty array, which callers treat as failure.
QByteArray written(const QImage& image, const char* format, int quality, int compression = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    return writer.write(image) ? bytes : QByteArray();
}

// The rendered bitmap in the file format; its resolution is 72 dpi, so the file's size in points is its
// size in pixels. Empty when the encoder fails.
QByteArray encodedImage(QImage image, std::int64_t type, bool alpha, std::int64_t compressionMethod,
                        float compressionFactor)
{
    // 72 dots per inch expressed in dots per metre: 72 / 0.0254 = 2834.6, which rounds to 2835.
    const int dotsPerMeter = int(std::lround(72.0 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    switch (type) {
    case Document::ExportPNG: return written(image, "png", -1);
    // For example, a compression method of 1 sends compression 0, while 0, 5 or any other value
    // sends 1.
    case Document::ExportTIFF:
        // Method 1 is "no compression"; anything else gets the lossless one the writer has.
        return written(image, "tiff", -1, compressionMethod == 1 ? 0 : 1);
    // The image is painted over a white RGB32 canvas of the same size, so pixels with alpha blend
    // against white.
    case Document::ExportJPEG: {
        // JPEG has no alpha: whatever is clear shows white, not black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.setDotsPerMeterX(dotsPerMeter);
        flat.setDotsPerMeterY(dotsPerMeter);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        // A factor that is not finite (NaN or infinity) uses the default quality. Any other factor
        // is clamped to 0..1 and then scaled: 0.85 gives 85, and 1.7 clamps to 1.0 and gives 100.
        const double factor = std::isfinite(compressionFactor) ? std::clamp(double(compressionFactor), 0.0, 1.0)
                                                                : Document::ExportJPEGQuality;
        return written(flat, "jpeg", int(std::lround(factor * 100)));
    }
    // The alpha flag is passed to the GIF writer, whose output is returned as it is.
    case Document::ExportGIF: return pf::gifData(image, alpha);
    // An unknown code yields empty bytes, which bitmapExportData reports as an encoding failure.
    default: return {};
    }
}

} // namespace

// ---- the commands ----

CanvasWindowController* Document::exportWindow() const
{
    // Null when there is no window controller or it is not a CanvasWindowController; every caller
    // checks for that.
    return dynamic_cast<CanvasWindowController*>(canvasWindowController_.get());
}

// A whole-document export offers PDF in the accessory, because refresh lists PDF only while
// PDFExportEnabled is set.
void Document::exportDocument()
{
    exportSelectionOnly = false;
    SVGExportEnabled = true;
    PDFExportEnabled = true;
    doExport();
}

void Document::exportSelection()
{
    // With no canvas or an empty selection the command beeps and no panel opens.
    if (!canExportSelection()) {
        pf::beep();
        return;
    }
    // The flags are set before doExport, because currentExportType and the panel's title read
    // exportSelectionOnly.
    exportSelectionOnly = true;
    SVGExportEnabled = false;
    PDFExportEnabled = false;
    doExport();
}

bool Document::canExportSelection() const
{
    CanvasWindowController* window = exportWindow();
    Canvas* canvas = window ? window->canvasView() : nullptr;
    return canvas && canvas->hasSelection();
}

// The saved choice is read as unsigned, so a negative code written elsewhere comes back as a huge
// value and is caught by the first test.
std::int64_t Document::currentExportType() const
{
    const std::uint64_t stored = UserDefaults::instance().exportType();
    // SVG has no writer, and a code from elsewhere names nothing: both export PNG.
    if (stored > std::uint64_t(ExportGIF))
        return ExportPNG;
    // A selection export does not list PDF, so a saved PDF choice falls back to PNG here.
    if (exportSelectionOnly && stored == std::uint64_t(ExportPDF))
        return ExportPNG;
    return std::int64_t(stored);
}

// An unknown code returns an empty extension, which exportPathForChosenPath treats as "leave the
// path as it is".
QString Document::pathExtensionForExportType(std::int64_t type)
{
    switch (type) {
    case ExportTIFF: return QStringLiteral("tiff");
    case ExportPNG: return QStringLiteral("png");
    case ExportJPEG: return QStringLiteral("jpg");
    case ExportPDF: return QStringLiteral("pdf");
    case ExportGIF: return QStringLiteral("gif");
    case ExportSVG: return QStringLiteral("svg");
    default: return {};
    }
}

namespace {

// The format an extension names (lower case), -1 for none.
std::int64_t typeOfExtension(const QString& extension)
{
    // Alternate spellings ("tif", "jpg") map to the same format. There is no "svg" entry, so a
    // ".svg" suffix counts as no format.
    static const std::pair<const char*, std::int64_t> known[] = {
        {"tiff", Document::ExportTIFF}, {"tif", Document::ExportTIFF}, {"png", Document::ExportPNG},
        {"jpeg", Document::ExportJPEG}, {"jpg", Document::ExportJPEG},  {"pdf", Document::ExportPDF},
        {"gif", Document::ExportGIF}};
    for (const auto& [name, type] : known)
        if (extension == QLatin1String(name))
            return type;
    return -1;
}

} // namespace

// The suffix is lower-cased first. "Plan.PNG" passes, while "Plan.svg" and "Plan" do not.
bool Document::hasSupportedPathExtension(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return !extension.isEmpty() && typeOfExtension(extension) >= 0;
}

// Only "~" on its own or "~/…" is expanded to the home folder. Any other relative path, "~name"
// included, is made absolute against the working directory and then cleaned of "." and "..".
QString Document::exportPathForChosenPath(const QString& chosen, std::int64_t type)
{
    QString path = chosen;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path.replace(0, 1, QDir::homePath());
    path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(path);
    const QString extension = info.suffix();
    const QString wanted = pathExtensionForExportType(type);
    // With no known extension for the type, the cleaned path is returned unchanged.
    if (wanted.isEmpty())
        return path;
    const std::int64_t named = typeOfExtension(extension.toLower());
    // The comparison ignores case. "Cat.PNG" is kept for PNG, and "cat.tif" is kept for TIFF
    // because both spellings name TIFF.
    if (named == type)
        return path;
    // An image extension of another format goes; any other dot is part of the name.
    if (named >= 0)
        path.chop(extension.size() + 1);
    return path + u'.' + wanted;
}

// The panel's confirmation and exportPanelDidEnd both use this code, so the file asked about is
// the file written.
std::int64_t Document::writtenExportType() const
{
    // A code without an encoder (SVG, or one from elsewhere) writes PNG.
    return isBitmapType(exportType) || exportType == ExportPDF ? exportType : ExportPNG;
}

// ---- the choices ----

void Document::setExportType(std::int64_t type)
{
    // Unchanged values return early. A real change also updates the filter of a panel that is
    // open, through setAllowedFileType, and then refreshes the accessory.
    if (type == exportType)
        return;
    exportType = type;
    if (savePanel_)
        savePanel_->setAllowedFileType(pathExtensionForExportType(type));
    exportChoicesDidChange();
}

void Document::setExportZoomScaleIndex(std::int64_t index)
{
    if (index == exportZoomScaleIndex)
        return;
    exportZoomScaleIndex = index;
    exportChoicesDidChange();
}

void Document::setExportAlphaEnabled(bool enabled)
{
    if (enabled == exportAlphaEnabled)
        return;
    exportAlphaEnabled = enabled;
    exportChoicesDidChange();
}

void Document::setExportAllPages(bool all)
{
    if (all == exportAllPages)
        return;
    exportAllPages = all;
    exportChoicesDidChange();
}

// The lookup order is: the accessory inside the open panel, then a direct child of the window's
// accessory view, then, only if make is set, a new hidden child of that view. The const_cast is
// there because the accessory holds a mutable Document reference.
ExportAccessory* Document::exportAccessory(bool make) const
{
    if (savePanel_ && savePanel_->accessoryView)
        return static_cast<ExportAccessory*>(savePanel_->accessoryView.data());
    CanvasWindowController* window = exportWindow();
    pf::View* home = window ? window->exportAccessoryView() : nullptr;
    if (!home)
        return nullptr;
    // After a panel closes, runExportPanel puts the accessory back under this view, so later
    // exports find and reuse the same widget.
    if (auto* found = home->findChild<ExportAccessory*>(QString(), Qt::FindDirectChildrenOnly))
        return found;
    if (!make)
        return nullptr;
    auto* accessory = new ExportAccessory(const_cast<Document&>(*this), home);
    accessory->hide();
    return accessory;
}

void Document::exportChoicesDidChange()
{
    // Passing false means choices made with no accessory in existence do not create one.
    if (ExportAccessory* accessory = exportAccessory(false)) {
        accessory->refresh();
        accessory->setScaledSizeLabelText(scaledSizeTextForIndex(exportZoomScaleIndex));
    }
}

QString Document::scaledSizeTextForIndex(std::int64_t index) const
{
    // The size of the file an export writes: what it renders (the selection's drawing reaches past its
    // frame by its strokes and shadows), at the zoom, one pixel a point whatever the screen's density.
    CanvasWindowController* window = exportWindow();
    // When there is no window, selection or page, the rectangle stays empty and the label reads
    // "(0 x 0 px)".
    pf::Rect rendered;
    if (exportSelectionOnly) {
        Canvas* canvas = window ? window->canvasView() : nullptr;
        if (auto group = canvas && canvas->hasSelection() ? canvas->groupForSelection() : nullptr)
            rendered = group->renderRect();
    } else if (auto page = window ? window->selectedComposition() : nullptr) {
        rendered = page->renderRect();
    }
    const QSize pixels = exportPixelSize(rendered.size, Composition::zoomScaleForIndex(index));
    return QStringLiteral("(%1 x %2 px)").arg(pixels.width()).arg(pixels.height());
}

// Each side is rounded up: 100.2 points at scale 2 is 200.4, which becomes 201 pixels. Lengths too
// large for an int become INT32_MAX instead of wrapping, and NaN fails the comparison and also
// becomes INT32_MAX.
QSize Document::exportPixelSize(const pf::Size& points, double scale)
{
    const auto side = [scale](double length) {
        const double pixels = std::ceil(std::abs(length) * scale);
        return pixels < double(INT32_MAX) ? int(pixels) : INT32_MAX;
    };
    return QSize(side(points.width), side(points.height));
}

bool Document::isExportablePixelSize(const QSize& pixels)
{
    // The area is multiplied in 64 bits, since 50000 × 50000 = 2.5 billion would overflow an int.
    return pixels.width() > 0 && pixels.height() > 0 && pixels.width() <= MaxExportSide &&
           pixels.height() <= MaxExportSide && std::int64_t(pixels.width()) * pixels.height() <= MaxExportPixels;
}

// ---- the panel ----

void Document::doExport()
{
    // Sudden termination stays off while the panel runs. exportPanelDidEnd turns it back on, both
    // on cancel and through its Finish guard.
    pf::suddenTermination::disable();
    const UserDefaults& defaults = UserDefaults::instance();
    // The saved choices go through the setters so that an existing accessory is refreshed. The
    // type is set after the alpha choice and is filtered by currentExportType.
    setExportAlphaEnabled(defaults.exportAlphaEnabled());
    setExportType(currentExportType());
    setExportZoomScaleIndex(defaults.exportZoomScaleIndex());
    setExportAllPages(defaults.exportAllPages());

    // A new panel is made for each export, so nothing carries over from one run to the next except
    // the saved defaults.
    auto panel = std::make_shared<ExportPanel>();
    panel->canCreateDirectories = true;
    panel->allowsOtherFileTypes = false;
    panel->extensionHidden = false;
    panel->canSelectHiddenExtension = false;
    panel->setAllowedFileType(pathExtensionForExportType());
    panel->nameFieldLabel = tr("Export As:");
    panel->title = exportSelectionOnly ? tr("Export Selection As:") : tr("Export As:");
    panel->prompt = exportSelectionOnly ? tr("Export Selection") : tr("Export");
    // Only the last suffix is dropped: "Plan.v2.doc" is offered as "Plan.v2".
    panel->nameFieldStringValue = QFileInfo(displayName()).completeBaseName();
    if (ExportAccessory* accessory = exportAccessory(true)) {
        accessory->refresh();
        accessory->setScaledSizeLabelText(scaledSizeTextForIndex(exportZoomScaleIndex));
        panel->accessoryView = accessory;
    }
    // Kept while the panel is open so that setExportType can change its file filter and
    // exportAccessory can find the accessory through it.
    savePanel_ = panel;

    CanvasWindowController* window = exportWindow();
    std::optional<QString> chosen;
    // If the user refuses to replace a file, the panel reopens with the typed name filled in. The
    // loop ends on cancel or once the write is agreed to.
    for (;;) {
        chosen = pf::sinkOf<ExportPanelSink>()(*panel, window ? window->windowWidget() : nullptr);
        // The question is about the file written, whose extension may not be the one typed; a folder is
        // never replaced. Not there: the panel again, where the user was.
        if (!chosen || pf::confirmReplacing(exportPathForChosenPath(*chosen, writtenExportType()), false))
            break;
        panel->nameFieldStringValue = *chosen;
    }
    exportPanelDidEnd(chosen);
    // The window is looked up again after the export, and its canvas is brought back to its own
    // zoom now that the page's override has been cleared.
    if (CanvasWindowController* still = exportWindow())
        if (Canvas* canvas = still->canvasView())
            canvas->updateForZoomScale();
}

void Document::exportPanelDidEnd(const std::optional<QString>& chosenPath)
{
    // On cancel nothing is saved or written; only sudden termination is turned back on.
    if (!chosenPath) {
        pf::suddenTermination::enable();
        return;
    }
    // From here on, every return, including the early one when no page is found, clears savePanel_
    // and turns sudden termination back on.
    struct Finish {
        Document& document;
        ~Finish()
        {
            document.savePanel_.reset();
            pf::suddenTermination::enable();
        }
    } finish{*this};

    UserDefaults& defaults = UserDefaults::instance();
    // The choices are saved before any writing, so they persist even if the export then fails. A
    // negative type is stored as 0 because the stored value is unsigned.
    defaults.setExportAlphaEnabled(exportAlphaEnabled);
    defaults.setExportType(std::uint64_t(std::max<std::int64_t>(0, exportType)));
    defaults.setExportZoomScaleIndex(exportZoomScaleIndex);
    defaults.setExportAllPages(exportAllPages);

    const std::int64_t type = writtenExportType();
    const QString path = exportPathForChosenPath(*chosenPath, type);

    CanvasWindowController* window = exportWindow();
    Canvas* canvas = window ? window->canvasView() : nullptr;
    // The canvas's own composition is preferred, with the window's selected page as the fallback.
    // With neither, the export ends silently.
    std::shared_ptr<Composition> page = canvas ? canvas->composition() : nullptr;
    if (!page && window)
        page = window->selectedComposition();
    if (!page)
        return;

    std::optional<QByteArray> data;
    QString failure;
    {
        // This scope ends before the file is written or an alert is shown, so the page's fill,
        // zoom, undo state and selection are already back by then.
        PageExportState state(*page, canvas);
        std::shared_ptr<Shape> object = page;
        // A selection export with no canvas or no selection leaves object null, which is reported
        // as "Nothing is selected."
        if (exportSelectionOnly) {
            if (canvas && canvas->hasSelection())
                object = canvas->groupForSelection();
            else
                object = nullptr;
        }
        // The group has to be taken from the selection before it is cleared; in the other order
        // there would be nothing left to group.
        state.clearSelection();
        page->setFillColor(exportAlphaEnabled ? pf::Color{0, 0, 0, 0} : pf::Color{1, 1, 1, 1});
        page->setOverrideZoomScale(Composition::zoomScaleForIndex(exportZoomScaleIndex));
        // The scale is read back from the page, so the bitmap and the PDF both render at whatever
        // value the page holds.
        const double scale = page->overrideZoomScale();
        if (!object) {
            failure = tr("Nothing is selected.");
        } else if (isBitmapType(type)) {
            data = bitmapExportData(*object, scale, type, exportAlphaEnabled, exportCompressionMethod,
                                    exportCompressionFactor, &failure);
        } else {
            state.restoreFill();
            data = PDFDataForMultiPageDocument(exportAllPages, scale);
            if (!data)
                failure = tr("The PDF could not be made.");
        }
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit leaves the existing file untouched.
    if (data) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit())
            failure = file.errorString();
    }
    // Failure text is set only by the branches above, so a successful export shows no alert.
    if (!failure.isEmpty()) {
        pf::logMessage(QStringLiteral("%1").arg(QStringLiteral("Export to \"%1\" failed: %2").arg(path, failure)));
        pf::runAlert(pf::Alert{tr("Could not export image"), failure, {tr("OK")}});
    }
}

std::optional<QByteArray> Document::bitmapExportData(Shape& object, double scale, std::int64_t type, bool alpha,
                                                    std::int64_t compressionMethod, float compressionFactor,
                                                    QString* failure)
{
    // The size is checked before rendering, so an oversized image is never rendered.
    const QSize pixels = exportPixelSize(object.renderRect().size, scale);
    if (!isExportablePixelSize(pixels)) {
        if (failure)
            *failure = tr("The image would be %1 by %2 pixels, more than can be exported (%3 pixels a side and %4 "
                          "million pixels). Choose a smaller zoom.")
                           .arg(pixels.width())
                           .arg(pixels.height())
                           .arg(MaxExportSide)
                           .arg(MaxExportPixels / 1000000);
        return std::nullopt;
    }
    const pf::Image image = object.renderedImageAtScale(scale);
    // An image with no bitmap, or a null first bitmap, gives empty bytes and the "could not be
    // encoded" message.
    const QImage bitmap = image.bitmapCount() > 0 ? image.bitmap(0) : QImage();
    const QByteArray bytes =
        bitmap.isNull() ? QByteArray() : encodedImage(bitmap, type, alpha, compressionMethod, compressionFactor);
    if (bytes.isEmpty()) {
        if (failure)
            *failure = tr("The image could not be encoded.");
        return std::nullopt;
    }
    return bytes;
}

// ---- PDF ----

std::optional<QByteArray> Document::PDFDataForMultiPageDocument(bool allPages, double scale)
{
    // With all pages, every tab whose object is a Composition is included, in tab order. Otherwise
    // only the selected page is used. With no window or no pages the result is nullopt.
    CompositionHelper::Pages pages;
    if (CanvasWindowController* window = exportWindow()) {
        if (allPages) {
            for (const auto& model : window->tabModels())
                if (auto page = std::dynamic_pointer_cast<Composition>(model->representedObject()))
                    pages.push_back(page);
        } else if (auto page = window->selectedComposition()) {
            pages.push_back(page);
        }
    }
    if (pages.empty())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        pf::logMessage(QStringLiteral("could not create consumer"));
        return std::nullopt;
    }
    pf::PdfContext context(&buffer);
    // The transparency choice is passed on to the drawing of each page.
    CompositionHelper::drawCompositionsAsMultiPagePDFCanvasInContext(pages, context, scale, exportAlphaEnabled);
    // A failed close discards the bytes, and the caller reports "The PDF could not be made."
    if (!context.close())
        return std::nullopt;
    return bytes;
}
