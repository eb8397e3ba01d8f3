#include "quicklook/PreviewGenerator.h"

#include "controls/ControlKinds.h"
#include "model/Composition.h"
#include "model/CompositionHelper.h"
#include "model/ShapesBuiltAhead.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/PackageImages.h"
#include "platform/foundation/RegularFile.h"
#include "platform/plugin/PreviewContext.h"
#include "quicklook/PreviewImageSource.h"
#include "shapes/Brush.h"

#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <limits>
#include <mutex>

namespace {

void registerKinds()
{
    static std::once_flag once;
    std::call_once(once, [] { registerControlKinds(pf::ClassRegistry::shared()); });
    // The process's switches at every request, not once: a host that puts them back between requests
    // still gets previews of what the files hold.
    // A brush read without its path shows nothing in a preview, not the library's sample.
    Brush::setLoadsSamplePath(false);
    // A preview never changes the user's style: the shapes it reads write no sticky defaults.
    StickyDefaults::switchOffStickySettingForProcess();
}

// Reading pages fills process-wide caches (the kinds' kept keys and sticky readings, the settings store):
// previews read one at a time, and draw at once.
std::mutex readingMutex;

QString packagePathForURL(const char* url)
{
    const QUrl parsed = QUrl::fromEncoded(QByteArray(url));
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString::fromUtf8(url);
}

// Qt's raster engine hands each larger fill to its global thread pool in parts and waits for them, unless
// the painting thread is one of that pool's. A page with loupes and redactions draws thousands of small
// fills on bitmaps, for which waking the pool costs more than the parts save: the pages are drawn on a
// thread of the pool itself (the request waits), which paints every fill on the spot.
template <class Work>
void onPoolThread(const Work& work)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        work();
        done.release();
    });
    done.acquire();
}

} // namespace

PFResult generatePreview(PFQLPreviewRequest* preview, const char* url)
{
    if (!url)
        return quickLookPreviewFailed;
    registerKinds();
    const QString packagePath = packagePathForURL(url);
    // A pipe in the package's place of the contents file would hold the preview for good.
    QString why;
    const std::optional<QByteArray> read =
        pf::readRegularFile(QDir(packagePath).filePath(QStringLiteral("composition_data.plist")), &why);
    if (!read) {
        qWarning("%s", qPrintable(why));
        return quickLookPreviewFailed;
    }
    const QByteArray& data = *read;
    // An empty file is no read error: nothing to log.
    if (data.isEmpty())
        return quickLookPreviewFailed;

    QString error;
    std::optional<CompositionHelper::Pages> built;
    {
        const std::lock_guard lock(readingMutex);
        // Shapes are made on this thread alone, not ahead on others: a preview writes no sticky defaults,
        // so each kind's defaults read here serve all its shapes, where a thread making shapes ahead reads
        // them again for every one; the other cores serve the previews asked for at the same time.
        const std::size_t ahead = ShapesBuiltAhead::currentMinimumCount();
        ShapesBuiltAhead::setMinimumCount(std::numeric_limits<std::size_t>::max());
        built = CompositionHelper::compositionsFromData(data, &error);
        ShapesBuiltAhead::setMinimumCount(ahead);
    }
    if (!built || built->empty())
        return quickLookPreviewFailed;
    const CompositionHelper::Pages& pages = *built;
    // A page stored at a size no page can have is left out, not drawn at the size the editor makes usable.
    CompositionHelper::Pages drawn = pages;
    std::erase_if(drawn, [](const auto& page) { return page->storedSizeWasUnusable(); });

    // The pages have no document: their pictures come from the package itself.
    PreviewImageSource images{pf::PackageImages(packagePath)};
    for (const auto& page : pages)
        page->setCompositionDelegate(&images);

    const pf::Rect mediaBox = pages.front()->bounds();
    const PFQLPreviewProperties properties{PF_QL_PDF_STYLE_PAGES_WITH_THUMBNAILS_ON_LEFT, mediaBox.size.width,
                                           mediaBox.size.height};
    std::unique_ptr<pf::PreviewPdfContext> context = pf::PreviewPdfContext::create(preview, mediaBox, properties);
    if (context) {
        onPoolThread([&] { CompositionHelper::drawCompositionsAsMultiPagePDFCanvasInContext(drawn, context->pdf(), 1.0, false); });
        context->flush();
    }
    for (const auto& page : pages)
        page->setCompositionDelegate(nullptr);
    return PF_S_OK;
}

