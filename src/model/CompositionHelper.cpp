/*
 * Reads pages from property-list data and draws pages into a multi-page PDF. Reading checks the
 * root and its "compositions" list, then builds each entry through Composition::fromPlist, while
 * the stored version is published as a thread value. Drawing temporarily puts each page into
 * export state (unit zoom, a chosen background, undo off, notifications held back), draws it
 * flipped and scaled into its own PDF page, then restores every setting it changed.
 */
#include "model/CompositionHelper.h"

#include "model/Composition.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/graphics/PdfContext.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcCompositionHelper, "quorvel.model.compositionhelper")

std::nullopt_t failure(QString* error, const QString& why)
{
    // Every failure is logged and also handed to the caller when an error string is supplied; the
    // result is then empty.
    qCWarning(lcCompositionHelper, "%s", qUtf8Printable(why));
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<CompositionHelper::Pages> CompositionHelper::compositionsFromData(const QByteArray& data, QString* error)
{
    const pf::PropertyListReadResult read = pf::readPropertyList(data);
    if (!read.ok())
        return failure(error, read.error);
    const pf::Value& root = *read.value;
    if (!root.isDictionary())
        return failure(error, QStringLiteral("The page data is not a dictionary."));
    const pf::Value& compositions = root.objectForKey("compositions");
    // A missing "compositions" passes this check, but any other non-list value rejects the whole
    // data.
    if (!compositions.isNull() && !compositions.isArray())
        return failure(error, QStringLiteral("The page data's \"compositions\" is not a list."));

    std::optional<pf::ThreadValueScope> version;
    // The version is visible to fromPlist only while this scope lives, that is, until the function
    // returns.
    if (root.objectForKey("version").isNumber())
        version.emplace(QString::fromLatin1(pf::TlsVersionKey), pf::Variant(root.integerForKey("version")));
    Pages pages;
    for (const pf::Value& entry : compositions.asArray())
        if (auto page = Composition::fromPlist(entry))
            pages.push_back(std::move(page));
    return pages;
}

void CompositionHelper::drawCompositionsAsMultiPagePDFCanvasInContext(const Pages& pages, pf::PdfContext& context,
                                                                      double scale, bool alphaEnabled)
{
    for (const auto& page : pages) {
        if (!page)
            continue;
        double s = scale;
        // Pages above their base resolution are scaled down: scale 1 with base 72 and resolution
        // 144 gives s = 0.5.
        if (const Metrics* metrics = page->metrics(); metrics && metrics->resolution() > metrics->baseResolution())
            s *= metrics->baseResolution() / metrics->resolution();

        // Export settings, put back afterwards; none of it is an edit of the page.
        const bool undoDisabled = page->disableUndo();
        const std::int64_t zoomStep = page->zoomScaleIndex();
        const pf::OptionalColor fill = page->fillColor();
        page->setExporting(true);
        page->setDrawingVector(true);
        page->setZoomScaleIndex(0);
        page->setOverrideZoomScale(1.0);
        page->setFillColor(alphaEnabled ? pf::Color{0, 0, 0, 0} : pf::Color{1, 1, 1, 1});

        const pf::Rect frame = page->frame();
        const pf::Rect box(frame.x() * s, frame.y() * s, frame.width() * s, frame.height() * s);
        if (pf::GraphicsContext* pdf = context.beginPage(box)) {
            pdf->saveGState();
            // The translate and flip turn the page's downward y into the PDF's upward y, and the
            // page is then scaled into the box.
            pdf->translate(0, box.height());
            pdf->scale(1, -1);
            pdf->scale(s, s);
            page->drawInContextDirtyRect(*pdf, frame);
            pdf->restoreGState();
            context.endPage();
        }

        // Settings are restored even when beginPage gave no context.
        page->setFillColor(fill);
        page->setOverrideZoomScale(0);
        page->setZoomScaleIndex(zoomStep);
        page->setDrawingVector(false);
        page->setExporting(false);
        page->reenableUndoIf(undoDisabled);
    }
}
