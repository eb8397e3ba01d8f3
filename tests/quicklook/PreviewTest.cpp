// The preview plug-in loaded by its host: packages drawn into PDFs, and the failures a user can meet.
#include "controls/ControlKinds.h"
#include "app/PdfTools.h"
#include "model/Composition.h"
#include "model/CompositionHelper.h"
#include "model/Rectangle.h"
#include "model/ShapeClass.h"
#include "model/ShapesBuiltAhead.h"
#include "model/StickyDefaults.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/plugin/PlugIn.h"
#include "platform/plugin/QuickLookAbi.h"
#include "quicklook/PreviewGenerator.h"
#include "quicklook/host/PreviewHost.h"
#include "shapes/Bezier.h"
#include "shapes/Brush.h"
#include "shapes/PictureKinds.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <map>
#include <thread>
#include <vector>

namespace {

// Each spec gives one page: its size in points, the frame of the single rectangle drawn on it, and
// that rectangle's fill. Colour components run from 0 to 1, so {1, 0, 0, 1} reads back from the
// PDF as red 255.
struct PageSpec {
    pf::Size size;
    pf::Rect box;
    pf::Color color;
};

class PreviewTest : public testing::Test {
protected:
    // Kinds are registered once, before any test builds shapes or looks a kind up by its class
    // name. Both depend on the registry being filled.
    static void SetUpTestSuite() { registerControlKinds(pf::ClassRegistry::shared()); }

    // A package with one page per spec, each holding one filled rectangle.
    QString writePackage(const QString& name, const std::vector<PageSpec>& specs)
    {
        // The package is a directory holding a Resources folder and composition_data.plist. A
        // failed mkpath is recorded, but the helper goes on, and the plist write then fails inside
        // writeFile.
        const QString package = dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Resources")));
        pf::Value pages = pf::Value::array();
        for (const PageSpec& spec : specs) {
            // Each page gets its own Metrics, so the sizes of two pages never share one object.
            auto metrics = std::make_shared<Metrics>();
            metrics->setWidth(spec.size.width);
            metrics->setHeight(spec.size.height);
            auto page = Composition::make(metrics);
            auto box = Shape::make<Rectangle>(spec.box);
            box->setFillColor(spec.color);
            box->setStrokeType(3);
            page->addShape(box);
            pages.append(page->asPlist());
        }
        // The document is the same dictionary that other tests here build by hand: a version
        // number and the array of page plists under "compositions".
        pf::Value document = pf::Value::dictionary();
        document.set("version", 8);
        document.set("compositions", pages);
        writeFile(package + QStringLiteral("/composition_data.plist"), *pf::writePropertyList(document).data);
        return package;
    }

    // A package of the pages drawn by the plug-in and read back at 72 dpi: the path of page n's picture is
    // the answer followed by "-n.png".
    QString previewPages(const QString& name, const pf::Value::Array& pages)
    {
        // Unlike writePackage, this takes the pages already as plists. Callers can therefore
        // remove or change stored keys before the package is written.
        pf::Value document = pf::Value::dictionary();
        document.set("version", 8);
        document.set("compositions", pf::Value(pages));
        // Here the ".quorveldoc" suffix is added to the name, while writePackage expects the full
        // directory name.
        const QString package = dir.filePath(name + QStringLiteral(".quorveldoc"));
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/Resources")));
        writeFile(package + QStringLiteral("/composition_data.plist"), *pf::writePropertyList(document).data);
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        const PreviewOutcome outcome = renderPreview(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN), package, pdf);
        // A failed preview is only recorded. pdftoppm then finds no PDF and writes no pictures,
        // and the callers catch that through their isNull checks.
        EXPECT_TRUE(outcome.ok) << qPrintable(outcome.message);
        const QString pictures = dir.filePath(name);
        // Without -singlefile, pdftoppm numbers each page's picture after the prefix. At 72 dpi
        // one point is one pixel, so frames in points can be checked as pixel positions.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), pdf, pictures});
        return pictures;
    }

    // An ASSERT inside a void helper returns only from the helper: the calling test keeps running
    // with the file unwritten. The result of write() itself is not checked.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Both output channels are merged, so the returned text holds what the program printed to
    // stdout and stderr alike. The exit code is stored only when the caller passes a pointer for
    // it.
    static QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // If the program is still running after 60 seconds, the test fails, yet the text read so
        // far is still returned.
        EXPECT_TRUE(process.waitForFinished(60000));
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }

    // The directory is removed when the fixture is destroyed after each test.
    QTemporaryDir dir;
};

TEST_F(PreviewTest, EveryPageBecomesAPdfPageOfItsOwnSize)
{
    // The first page is 320 × 480 with a red box at (20, 20) sized 100 × 60. The second is 600 ×
    // 400 with a blue box at (300, 200) sized 200 × 100.
    const QString package = writePackage(QStringLiteral("Two.quorveldoc"),
                                         {{{320, 480}, {20, 20, 100, 60}, {1, 0, 0, 1}}, {{600, 400}, {300, 200, 200, 100}, {0, 0, 1, 1}}});
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    const PreviewOutcome outcome = renderPreview(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN), package, pdf);
    ASSERT_TRUE(outcome.ok) << qPrintable(outcome.message);
    // On success, the plug-in's message names the PDF it wrote.
    EXPECT_TRUE(outcome.message.contains(pdf)) << qPrintable(outcome.message);

    // With -f 1 -l 2, pdfinfo prints a size line for each of the first two pages as well as the
    // page count.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+320 x 480 pts")))) << qPrintable(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+600 x 400 pts")))) << qPrintable(info);

    // Drawn at 72 dpi, a pixel is a point, y down: each box where its page put it, on white.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), pdf, dir.filePath(QStringLiteral("page"))});
    const QImage first(dir.filePath(QStringLiteral("page-1.png")));
    const QImage second(dir.filePath(QStringLiteral("page-2.png")));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.size(), QSize(320, 480));
    // (70, 50) lies inside the red box, which spans x 20–120 and y 20–80; (200, 300) lies outside
    // it, on the white page.
    EXPECT_EQ(first.pixelColor(70, 50), QColor(255, 0, 0));
    EXPECT_EQ(first.pixelColor(200, 300), QColor(255, 255, 255));
    // (400, 250) lies inside the blue box, which spans x 300–500 and y 200–300.
    EXPECT_EQ(second.pixelColor(400, 250), QColor(0, 0, 255));
    EXPECT_EQ(second.pixelColor(100, 100), QColor(255, 255, 255));
}

TEST_F(PreviewTest, ABrushStoredWithoutItsPathDrawsNothing)
{
    // In the editor such a brush takes the library's sample stroke; a preview shows only what is stored.
    // The second page keeps the path, and shows it.
    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(200);
    metrics->setHeight(200);
    auto page = Composition::make(metrics);
    // A brush made with a frame already has a path. The stored page therefore differs from the
    // whole one only by the pathData that is removed below.
    auto brush = Shape::make<Brush>(pf::Rect(20, 20, 160, 160));
    ASSERT_FALSE(brush->path().isEmpty());
    brush->setFillType(5);
    brush->setStrokeType(0);
    brush->setStrokeColor(pf::Color(0, 0, 0, 1));
    // A 20-point stroke covers far more than the 1000 pixels the second page must show.
    brush->setStrokeLineWidth(20);
    page->addShape(brush);
    const pf::Value whole = page->asPlist();
    // `whole` keeps its path and becomes the second page. Only this copy loses pathData.
    pf::Value stored = whole;
    pf::Value children = pf::Value::array();
    // Each child is taken by value, so the removal changes only the copy that is appended.
    for (pf::Value child : stored.arrayForKey("children")) {
        child.remove(QStringLiteral("pathData"));
        children.append(child);
    }
    stored.set(QStringLiteral("children"), children);
    // The stored page without its path is written first, so its picture ends in "-1.png"; the page
    // with the path ends in "-2.png".
    const QString pictures = previewPages(QStringLiteral("brush"), {stored, whole});
    // Counts the non-white pixels of one page's picture. Converting to RGB32 makes pixel()
    // comparable with an opaque qRgb. A missing file gives a null image and a count of 0, which is
    // why null is checked separately: otherwise the first expectation would pass on nothing.
    const auto marked = [&](const char* page) {
        const QImage image = QImage(pictures + QString::fromLatin1(page)).convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(image.isNull()) << page;
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    };
    EXPECT_EQ(marked("-1.png"), 0);
    EXPECT_GT(marked("-2.png"), 1000);
}

TEST_F(PreviewTest, ABezierOfTwoOutlinesShowsBothAndAnOlderChainAsItWas)
{
    // A box and a triangle apart, as their union returns them: each outline runs back to its start.
    pf::Path outlines;
    // The box spans x 20–95 and y 420–480. The triangle's base runs from 115 to 190 at y 480, with
    // its apex at (152.5, 420). Each list repeats its first point at the end, so each outline
    // closes.
    for (const auto& polygon : {std::vector<pf::Point>{{95, 420}, {95, 480}, {20, 480}, {20, 420}, {95, 420}},
                                std::vector<pf::Point>{{115, 480}, {152.5, 420}, {190, 480}, {115, 480}}}) {
        outlines.moveTo(polygon.front());
        for (std::size_t i = 1; i < polygon.size(); ++i)
            outlines.lineTo(polygon[i]);
    }
    // This shape serves only as a style: its plist hands the red fill and stroke setting to
    // fromBezierPath.
    auto style = Shape::make<Bezier>(pf::Rect(0, 0, 10, 10));
    style->setFillColor(pf::Color(1, 0, 0, 1));
    style->setStrokeType(3);
    auto bezier = Bezier::fromBezierPath(outlines, style->asPlist(), true);
    ASSERT_TRUE(bezier);
    // The first page as stored now; the second as an older document stores the same model: one chain.
    pf::Value::Array pages;
    for (const bool older : {false, true}) {
        auto metrics = std::make_shared<Metrics>();
        metrics->setWidth(240);
        metrics->setHeight(500);
        auto page = Composition::make(metrics);
        pf::Value stored = bezier->asPlist();
        // A Bezier stored now carries modelSubpaths. Removing the key gives the storage an older
        // document has, with the model as a single chain.
        ASSERT_FALSE(stored.objectForKey("modelSubpaths").isNull());
        if (older)
            stored.remove(QStringLiteral("modelSubpaths"));
        // The page holds the shape as read back from the stored plist, so each page serializes
        // exactly the storage under test.
        page->addShape(Shape::fromPlist(stored));
        pages.push_back(page->asPlist());
    }
    const QString pictures = previewPages(QStringLiteral("outlines"), pages);
    const QImage now(pictures + QStringLiteral("-1.png"));
    const QImage before(pictures + QStringLiteral("-2.png"));
    ASSERT_FALSE(now.isNull());
    ASSERT_FALSE(before.isNull());
    // Both outlines filled; between them the page, except where the older chain's joining lines
    // enclose the gap, as they always did.
    for (const QImage* image : {&now, &before}) {
        // (50, 450) lies inside the box. (152, 465) lies inside the triangle: at y 465 its sides
        // are at about x 124.4 and 180.6.
        EXPECT_EQ(image->pixelColor(50, 450), QColor(255, 0, 0));
        EXPECT_EQ(image->pixelColor(152, 465), QColor(255, 0, 0));
    }
    // (105, 450) lies in the gap between the box's right edge at 95 and the triangle's left side.
    EXPECT_EQ(now.pixelColor(105, 450), QColor(255, 255, 255));
    EXPECT_EQ(before.pixelColor(105, 450), QColor(255, 0, 0));
}

TEST_F(PreviewTest, FailuresLeaveNoFile)
{
    // This package directory exists but holds no data file.
    const QString empty = dir.filePath(QStringLiteral("Empty.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const QString malformed = dir.filePath(QStringLiteral("Bad.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(malformed));
    // This data is XML cut off inside the dictionary, so it cannot be parsed.
    writeFile(malformed + QStringLiteral("/composition_data.plist"), "<plist><dict><key>compositions</key>");
    const QString noPages = dir.filePath(QStringLiteral("NoPages.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(noPages));
    // This data is a well-formed dictionary that has no "compositions" key.
    writeFile(noPages + QStringLiteral("/composition_data.plist"), "<plist><dict><key>version</key><integer>8</integer></dict></plist>");
    const QString notDictionary = dir.filePath(QStringLiteral("Array.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(notDictionary));
    // Here the root of the property list is an array, not a dictionary.
    writeFile(notDictionary + QStringLiteral("/composition_data.plist"), "<plist><array/></plist>");

    // Each case pairs a package with text its failure message must contain. Three differently
    // broken data files share the message "no readable pages".
    const struct {
        QString package;
        const char* says;
    } cases[] = {
        {dir.filePath(QStringLiteral("Missing.quorveldoc")), "not a document package"},
        {empty, "no composition_data.plist"},
        {malformed, "no readable pages"},
        {noPages, "no readable pages"},
        {notDictionary, "no readable pages"},
    };
    // The same output path serves every case. A file left behind by one case would also fail the
    // check of each later case.
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    for (const auto& c : cases) {
        const PreviewOutcome outcome = renderPreview(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN), c.package, pdf);
        EXPECT_FALSE(outcome.ok) << qPrintable(c.package);
        EXPECT_TRUE(outcome.message.contains(QLatin1String(c.says))) << qPrintable(outcome.message);
        EXPECT_FALSE(QFile::exists(pdf)) << qPrintable(c.package);
    }
    // A valid package with a plug-in path that does not exist: this failure comes from loading the
    // plug-in rather than from reading the package.
    const PreviewOutcome noPlugIn = renderPreview(dir.filePath(QStringLiteral("None.so")),
                                                  writePackage(QStringLiteral("One.quorveldoc"), {{{100, 100}, {0, 0, 10, 10}, {0, 0, 0, 1}}}), pdf);
    EXPECT_FALSE(noPlugIn.ok);
    EXPECT_FALSE(QFile::exists(pdf));
}

// A picture framed exactly on its page covers the page in the preview tool's PDF to every edge, read back at
// 720 dpi (ten pixels a point): no column or row of the page shows through at a side.
TEST_F(PreviewTest, APictureFramedOnItsPageFillsItToEveryEdge)
{
    // The picture is 160 × 120 pixels, the same as the page's size in points, and a single flat
    // green.
    QImage picture(160, 120, QImage::Format_ARGB32);
    picture.fill(QColor(0, 128, 0));
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(png, "PNG"));
    QFile stored(png);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The same bytes go both into the shape's image and into Resources under the identifier. That
    // Resources file is what the package refers to.
    const QByteArray bytes = stored.readAll();

    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(160);
    metrics->setHeight(120);
    auto page = Composition::make(metrics);
    const QString identifier = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    auto shape = Image::imageWithImage(pf::Image::fromData(bytes), identifier, 1);
    // The frame is set to exactly the page's rectangle, so any uncovered row or column would come
    // from drawing, not from placement.
    shape->setFrame(pf::Rect(0, 0, 160, 120));
    page->addShape(shape);
    pf::Value document = pf::Value::dictionary();
    document.set("version", 8);
    document.set("compositions", pf::Value(pf::Value::Array{page->asPlist()}));
    const QString package = dir.filePath(QStringLiteral("Picture.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Resources")));
    writeFile(package + QStringLiteral("/Resources/") + identifier, bytes);
    writeFile(package + QStringLiteral("/composition_data.plist"), *pf::writePropertyList(document).data);

    const QString pdf = dir.filePath(QStringLiteral("picture.pdf"));
    int code = -1;
    // This runs the separate preview program rather than the plug-in through the host. Its exit
    // status is asserted before poppler's presence is checked.
    const QString said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {package, pdf}, &code);
    ASSERT_EQ(code, 0) << qPrintable(said);
    if (!pdftools::available())
        GTEST_SKIP() << "poppler-utils are not installed";
    // At 720 dpi, ten pixels per point: 160 × 10 = 1600 and 120 × 10 = 1200.
    const QImage read = pdftools::renderedPage(pdf, 1, dir.filePath(QStringLiteral("picture-read")), 720);
    ASSERT_EQ(read.size(), QSize(1600, 1200));
    // `uncovered` holds how many pixels pixelsOtherThan finds off the green, given the tolerance
    // 2, and where the first one is for the failure message.
    const pdftools::OffPixels uncovered = pdftools::pixelsOtherThan(read, QColor(0, 128, 0), 2);
    EXPECT_EQ(uncovered.count, 0) << "first at " << uncovered.first.toStdString();
}

TEST_F(PreviewTest, TheProgramSaysWhatItDid)
{
    // Exit codes are checked in turn: 0 for a written PDF, 1 for a package that cannot be read,
    // and 2 for wrong usage.
    const QString package = writePackage(QStringLiteral("One.quorveldoc"), {{{200, 100}, {0, 0, 10, 10}, {0, 0, 0, 1}}});
    int code = -1;
    QString said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {package, dir.filePath(QStringLiteral("one.pdf"))}, &code);
    EXPECT_EQ(code, 0) << qPrintable(said);
    EXPECT_TRUE(said.contains(dir.filePath(QStringLiteral("one.pdf")))) << qPrintable(said);
    said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {dir.filePath(QStringLiteral("nothing")), dir.filePath(QStringLiteral("x.pdf"))}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(said.contains(QStringLiteral("not a document package"))) << qPrintable(said);
    // Given only the package and no output path, the program prints usage and exits with 2.
    said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {package}, &code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(said.contains(QStringLiteral("usage"))) << qPrintable(said);
}

// The program writes PDF bytes only into a file named for them: any other name is refused with a message,
// and a file already there under it is left as it was.
TEST_F(PreviewTest, TheProgramWritesOnlyWhatTheNameAsksFor)
{
    const QString package = writePackage(QStringLiteral("One.quorveldoc"), {{{200, 100}, {0, 0, 10, 10}, {0, 0, 0, 1}}});
    const QByteArray kept("the picture that was here");
    // The names cover a wrong extension, the same in capitals, a different image extension, no
    // extension at all, and ".pdf" followed by another extension. This shows the check goes by the
    // final extension.
    for (const char* name : {"out.png", "OUT.PNG", "out.jpg", "out", "out.pdf.png"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // Known content is written first, so any overwrite or truncation would show in the
        // comparison below.
        writeFile(path, kept);
        int code = -1;
        const QString said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {package, path}, &code);
        // A refused name exits with 2, the same code as wrong usage, and the program reports
        // nothing as written.
        EXPECT_EQ(code, 2) << name << ": " << qPrintable(said);
        EXPECT_TRUE(said.contains(QStringLiteral("PDF only"))) << name << ": " << qPrintable(said);
        EXPECT_FALSE(said.contains(QStringLiteral("wrote"))) << name << ": " << qPrintable(said);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kept) << name;
    }
    // The extension's case does not matter; what is written is a PDF.
    const QString upper = dir.filePath(QStringLiteral("Out.PDF"));
    int code = -1;
    const QString said = run(QStringLiteral(QUORVEL_PREVIEW_PROGRAM), {package, upper}, &code);
    EXPECT_EQ(code, 0) << qPrintable(said);
    QFile file(upper);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first five bytes must be the PDF header, whatever case the extension had.
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

// The plug-in model's contract: only the generator type makes instances, only the callbacks interface is
// answered, thumbnails are declined with success.
TEST_F(PreviewTest, PlugInAnswersOnlyWhatItServes)
{
    const auto plugIn = pf::PlugIn::load(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN));
    ASSERT_TRUE(plugIn);
    // The constant strings must parse as UUIDs, since the optional is dereferenced without a
    // check.
    const pf::Uuid type = *pf::Uuid::fromString(QStringLiteral(PF_QL_GENERATOR_TYPE));
    const pf::Uuid callbacks = *pf::Uuid::fromString(QStringLiteral(PF_QL_GENERATOR_CALLBACKS_INTERFACE));
    // Exactly one factory answers for the generator type.
    const std::vector<pf::Uuid> factories = plugIn->factoriesForType(type);
    ASSERT_EQ(factories.size(), 1u);
    // A factory asked for the callbacks interface as the instance's type gives no instance.
    EXPECT_EQ(plugIn->makeInstance(factories.front(), callbacks), nullptr) << "not a generator type";

    void* instance = plugIn->makeInstance(factories.front(), type);
    ASSERT_NE(instance, nullptr);
    // The instance's first word points at its function table, the layout the casts here and below
    // rely on.
    auto* table = *static_cast<PFQLGeneratorInterface**>(instance);
    EXPECT_EQ(table->GeneratePreviewForURL, nullptr) << "callbacks come with the interface";
    // `other` is preset to a non-null value so the test can see QueryInterface clear it when it
    // refuses.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(table->QueryInterface(instance, type.bytes(), &other), PF_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    void* generator = nullptr;
    EXPECT_EQ(table->QueryInterface(instance, callbacks.bytes(), &generator), PF_S_OK);
    // The callbacks interface is answered with the instance itself, so its table is the one
    // already read.
    EXPECT_EQ(generator, instance);
    ASSERT_NE(table->GenerateThumbnailForURL, nullptr);
    // A thumbnail request with no host is still answered with success, and no thumbnail is made.
    PFQLThumbnailRequest thumbnail{nullptr};
    EXPECT_EQ(table->GenerateThumbnailForURL(instance, &thumbnail, "file:///nowhere", nullptr, nullptr, 64, 64), PF_S_OK);
    // The count reads 3 after creation, the successful query and this AddRef. The refused query
    // added nothing. The three releases bring it back to zero.
    EXPECT_EQ(table->AddRef(instance), 3u);
    EXPECT_EQ(table->Release(instance), 2u);
    EXPECT_EQ(table->Release(instance), 1u);
    EXPECT_EQ(table->Release(instance), 0u);
}

} // namespace

namespace {

struct Delivered {
    QByteArray pdf;
};

// Acts as the host's page callback: it accepts any page of positive width and height and refuses
// the rest. The other arguments are ignored.
int acceptAnyPdf(void*, double, double, double width, double height, const PFQLPreviewProperties*)
{
    return width > 0 && height > 0 ? 1 : 0;
}

void keepPdf(void* host, const char* bytes, size_t length)
{
    // The request's host pointer must be a Delivered. Each delivery replaces any earlier bytes
    // with a copy of this buffer.
    static_cast<Delivered*>(host)->pdf = QByteArray(bytes, static_cast<qsizetype>(length));
}

// A preview makes a page's shapes on the reading thread alone (a thread making them ahead reads every
// kind's defaults again for each shape, which a preview never changes), and leaves the process's setting
// for documents read as it found it: a program that also edits documents keeps building them ahead.
TEST(PreviewReading, MakesShapesOnTheReadingThreadAndLeavesBuildingAheadAsItWas)
{
    registerControlKinds(pf::ClassRegistry::shared());
    // The restorer puts the sticky-defaults process switch back when the test ends. The brush
    // setting and the minimum count are saved by hand and restored at the end.
    const StickyDefaults::ProcessSwitchRestorer stickySwitch;
    const bool brushSamples = Brush::loadsSamplePath();
    const std::size_t minimum = ShapesBuiltAhead::currentMinimumCount();
    // A minimum of 2 is set so the editor's reading below makes shapes ahead. The preview must
    // leave this value unchanged.
    ShapesBuiltAhead::setMinimumCount(2);

    auto metrics = std::make_shared<Metrics>();
    metrics->setWidth(400);
    metrics->setHeight(400);
    auto page = Composition::make(metrics);
    // A hundred 30-point squares on a 40-point grid, ten to a row: for example, i = 37 is placed
    // at (280, 120).
    for (int i = 0; i < 100; ++i)
        page->addShape(Shape::make<Rectangle>(pf::Rect((i % 10) * 40.0, (i / 10) * 40.0, 30, 30)));
    pf::Value document = pf::Value::dictionary();
    document.set("version", 8);
    document.set("compositions", pf::Value(pf::Value::Array{page->asPlist()}));
    const QByteArray data = *pf::writePropertyList(document).data;
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("Many.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(package + QStringLiteral("/Resources")));
    QFile file(package + QStringLiteral("/composition_data.plist"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    // The same data read as the editor reads it is made partly ahead where there are cores to spare.
    ASSERT_TRUE(CompositionHelper::compositionsFromData(data));
    // With a single core there may be nothing to spare, so shapes made ahead are only expected
    // when there is more than one.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(ShapesBuiltAhead::takenOfLastPage(), 0u);
    }

    Delivered delivered;
    PFQLPreviewRequest request{&delivered, acceptAnyPdf, keepPdf};
    // The generator is called directly in this process, not through the loaded plug-in, with the
    // package path in the file system's encoding.
    EXPECT_EQ(generatePreview(&request, QFile::encodeName(package).constData()), PF_S_OK);
    EXPECT_TRUE(delivered.pdf.startsWith("%PDF"));
    // The page the preview read had no shape taken from those made ahead.
    EXPECT_EQ(ShapesBuiltAhead::takenOfLastPage(), 0u);
    EXPECT_EQ(ShapesBuiltAhead::currentMinimumCount(), 2u);

    // Both saved settings are restored here, after the expectations have run.
    ShapesBuiltAhead::setMinimumCount(minimum);
    Brush::setLoadsSamplePath(brushSamples);
}

// The plug-in declares concurrent requests supported: eight at once, many times over, through the loaded
// plug-in, each drawing the sample (every kind, the icons and the settings store among them) must give the
// PDF one request alone gives.
TEST(PreviewConcurrency, EightRequestsAtOnceDrawWhatOneDrawsAlone)
{
    const auto plugIn = pf::PlugIn::load(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN));
    ASSERT_TRUE(plugIn);
    void* instance = plugIn->instanceWithInterface(*pf::Uuid::fromString(QStringLiteral(PF_QL_GENERATOR_TYPE)),
                                                   *pf::Uuid::fromString(QStringLiteral(PF_QL_GENERATOR_CALLBACKS_INTERFACE)));
    ASSERT_NE(instance, nullptr);
    auto* generator = *static_cast<PFQLGeneratorInterface**>(instance);
    // The URL points at the sample package shipped with the resources, found relative to the test
    // data directory.
    const QByteArray url =
        QUrl::fromLocalFile(QStringLiteral(QUORVEL_TEST_DATA "/../../resources/samples/Sample.quorveldoc")).toEncoded();
    // Each call builds its own request, whose host is that call's Delivered, so concurrent calls
    // never share output.
    const auto preview = [&](Delivered& delivered) {
        PFQLPreviewRequest request{&delivered, acceptAnyPdf, keepPdf};
        return generator->GeneratePreviewForURL(instance, &request, url.constData(), nullptr, nullptr);
    };

    constexpr int requests = 8;
    // Six rounds unless QUORVEL_PREVIEW_ROUNDS sets another count.
    const int rounds = qEnvironmentVariableIsSet("QUORVEL_PREVIEW_ROUNDS") ? qEnvironmentVariableIntValue("QUORVEL_PREVIEW_ROUNDS") : 6;
    std::vector<QByteArray> pdfs;
    for (int round = 0; round < rounds; ++round) {
        // Each round gets fresh results. Status starts at -1, so a thread that never stored its
        // result fails the PF_S_OK check.
        std::vector<Delivered> delivered(requests);
        std::vector<PFResult> status(requests, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < requests; ++i)
            threads.emplace_back([&, i] { status[size_t(i)] = preview(delivered[size_t(i)]); });
        // Every thread is joined before any result is read.
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < requests; ++i) {
            ASSERT_EQ(status[size_t(i)], PF_S_OK);
            ASSERT_FALSE(delivered[size_t(i)].pdf.isEmpty());
            pdfs.push_back(delivered[size_t(i)].pdf);
        }
    }
    // One request made alone, after all the rounds, gives the reference PDF.
    Delivered alone;
    ASSERT_EQ(preview(alone), PF_S_OK);
    // The writer stamps the time and names font subsets afresh: the pages are compared as drawn.
    QTemporaryDir dir;
    // Writes each PDF to the same file in turn and returns the bytes pdftoppm prints on standard
    // output for it at 36 dpi. Two PDFs compare equal when their drawn pages do.
    const auto pages = [&dir](const QByteArray& pdf) {
        const QString file = dir.filePath(QStringLiteral("preview.pdf"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pdf);
        out.close();
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), file});
        EXPECT_TRUE(render.waitForFinished(60000));
        return render.readAllStandardOutput();
    };
    const QByteArray expected = pages(alone.pdf);
    // A reference of more than 1000 bytes keeps an empty rendering from matching empty ones.
    ASSERT_GT(expected.size(), 1000);
    for (size_t i = 0; i < pdfs.size(); ++i)
        EXPECT_TRUE(pages(pdfs[i]) == expected) << "request " << i << " drew other pages";
    // Releases the instance made by instanceWithInterface once every request is done.
    generator->Release(instance);
}

} // namespace

namespace {

// Filled by keepMessage while a preview runs, and cleared before each one.
QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // Keeps only the text of each message; its type and context are ignored.
    logged.append(message);
}

// The plug-in's own entry points are exported by their names beside the factory and the callbacks; a
// preview of an empty data file or of data without pages fails quietly.
TEST(PreviewEntryPoints, AreExportedAndLogOnlyRealReadErrors)
{
    // The plug-in is loaded as a plain library so its symbols can be looked up by name.
    QLibrary library(QStringLiteral(QUORVEL_QUICKLOOK_PLUGIN));
    ASSERT_TRUE(library.load()) << qPrintable(library.errorString());
    for (const char* name : {"QuickLookGeneratorPluginFactory", "AllocQuickLookGeneratorPluginType",
                             "DeallocQuickLookGeneratorPluginType", "QuickLookGeneratorQueryInterface",
                             "QuickLookGeneratorPluginAddRef", "QuickLookGeneratorPluginRelease",
                             "GeneratePreviewForURL", "GenerateThumbnailForURL", "CancelPreviewGeneration",
                             "CancelThumbnailGeneration"})
        EXPECT_NE(library.resolve(name), nullptr) << name;

    using Alloc = void* (*)(PFUUIDBytes);
    using Query = PFResult (*)(void*, PFUUIDBytes, void**);
    using Count = uint32_t (*)(void*);
    // The resolved entry points are cast to their signatures and then called directly, without
    // going through the table.
    const auto alloc = reinterpret_cast<Alloc>(library.resolve("AllocQuickLookGeneratorPluginType"));
    const auto query = reinterpret_cast<Query>(library.resolve("QuickLookGeneratorQueryInterface"));
    const auto addRef = reinterpret_cast<Count>(library.resolve("QuickLookGeneratorPluginAddRef"));
    const auto release = reinterpret_cast<Count>(library.resolve("QuickLookGeneratorPluginRelease"));
    ASSERT_TRUE(alloc && query && addRef && release);
    // Allocated with a fixed UUID literal, not the generator type constant. The callbacks
    // interface is then queried on the instance.
    void* instance = alloc(pf::Uuid::fromString(QStringLiteral("3B0C1F7E-6A52-4D8B-9E1D-8C4F2A7B5D60"))->bytes());
    ASSERT_NE(instance, nullptr);
    void* generator = nullptr;
    ASSERT_EQ(query(instance, pf::Uuid::fromString(QStringLiteral(PF_QL_GENERATOR_CALLBACKS_INTERFACE))->bytes(), &generator), PF_S_OK);
    // The count reads 3 after the allocation, the successful query and this AddRef, and drops to 2
    // on the release.
    EXPECT_EQ(addRef(instance), 3u);
    EXPECT_EQ(release(instance), 2u);

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("Empty.quorveldoc"));
    const QString noPages = dir.filePath(QStringLiteral("NoPages.quorveldoc"));
    for (const QString& package : {empty, noPages})
        ASSERT_TRUE(QDir().mkpath(package));
    // The temporary QFile creates a zero-length data file and closes at the end of the statement.
    QFile(empty + QStringLiteral("/composition_data.plist")).open(QIODevice::WriteOnly);
    QFile pageless(noPages + QStringLiteral("/composition_data.plist"));
    ASSERT_TRUE(pageless.open(QIODevice::WriteOnly));
    // The data is a dictionary whose "compositions" array is empty.
    pageless.write("<plist><dict><key>compositions</key><array/></dict></plist>");
    pageless.close();
    auto* table = *static_cast<PFQLGeneratorInterface**>(instance);
    // The preview's status, with what it logged in `logged`.
    const auto preview = [&](const QString& package) {
        logged.clear();
        // The handler is installed only for this call and the previous one is put back, so only
        // the preview's own messages are kept. The request's host is null.
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        PFQLPreviewRequest request{nullptr, acceptAnyPdf, keepPdf};
        const QByteArray url = QUrl::fromLocalFile(package).toEncoded();
        const PFResult status = table->GeneratePreviewForURL(instance, &request, url.constData(), nullptr, nullptr);
        qInstallMessageHandler(previous);
        return status;
    };
    for (const QString& package : {empty, noPages}) {
        // Both packages fail with nothing logged: an empty file and a data file without pages are
        // not read errors.
        EXPECT_NE(preview(package), PF_S_OK) << qPrintable(package);
        EXPECT_TRUE(logged.isEmpty()) << qPrintable(package) << ": " << qPrintable(logged.join(u'\n'));
    }

    // A pipe in the contents file's place is a read error, said and never waited on.
    const QString piped = dir.filePath(QStringLiteral("Piped.quorveldoc"));
    ASSERT_TRUE(QDir().mkpath(piped));
    {
        // The pipe lives only inside this block, watched for five seconds. waitedOn() tells
        // whether a reader blocked on it.
        const WatchedPipe pipe(piped + QStringLiteral("/composition_data.plist"), std::chrono::seconds(5));
        ASSERT_TRUE(pipe.made());
        EXPECT_NE(preview(piped), PF_S_OK);
        EXPECT_FALSE(pipe.waitedOn());
        // The log must name the pipe as the reason the read failed.
        EXPECT_TRUE(logged.join(u'\n').contains(QLatin1String("pipe"))) << qPrintable(logged.join(u'\n'));
    }
    // Two releases bring the count from 2 to zero.
    EXPECT_EQ(release(instance), 1u);
    EXPECT_EQ(release(instance), 0u);
}

} // namespace

namespace {

// The sample shows the kinds as a user gets them from the library, not in the library's own preview
// style, and a loupe and a redaction over its picture.
TEST(PreviewSample, ShowsLibraryDefaultsAndALoupeAndARedactionOverItsPicture)
{
    registerControlKinds(pf::ClassRegistry::shared());
    // Built-in defaults only, as the sample is made: other tests here leave sticky styles behind.
    auto builtIn = std::make_unique<pf::UserDefaultsStore>();
    UserDefaults::registerDefaultValues(*builtIn);
    struct Restore {
        std::unique_ptr<pf::UserDefaultsStore> previous;
        ~Restore() { pf::UserDefaultsStore::replaceStandard(std::move(previous)); }
    } restore{pf::UserDefaultsStore::replaceStandard(std::move(builtIn))};
    QFile file(QStringLiteral(QUORVEL_TEST_DATA "/../../resources/samples/Sample.quorveldoc/composition_data.plist"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pf::PropertyListReadResult read = pf::readPropertyList(file.readAll());
    ASSERT_TRUE(read.ok()) << qPrintable(read.error);
    // Frames are keyed by class name, so a later shape of the same kind replaces the earlier one's
    // frame.
    std::map<QString, pf::Rect> frames;
    int compared = 0;
    for (const pf::Value& page : read.value->arrayForKey("compositions")) {
        for (const pf::Value& child : page.arrayForKey("children")) {
            const QString& kind = child.stringForKey("className");
            frames[kind] = pf::rectFromString(child.stringForKey("frame"));
            const ShapeClass* shapeClass = pf::ClassRegistry::shared().lookup<ShapeClass>(kind);
            ASSERT_NE(shapeClass, nullptr) << qPrintable(kind);
            // A new shape of the same kind at the same frame gives the library's defaults,
            // compared key by key with the stored child.
            const pf::Value fresh = shapeClass->newShape(frames[kind])->asPlist();
            for (const char* key : {"fillType", "fillColor", "strokeType", "strokeColor", "strokeLineWidth"}) {
                EXPECT_EQ(child.objectForKey(key), fresh.objectForKey(key)) << qPrintable(kind) << " " << key;
                ++compared;
            }
        }
    }
    // Five keys per shape, so more than 200 comparisons means more than 40 shapes were checked.
    EXPECT_GT(compared, 200);
    ASSERT_TRUE(frames.count(QStringLiteral("Image")));
    for (const char* over : {"Loupe", "Redact"}) {
        ASSERT_TRUE(frames.count(QString::fromLatin1(over))) << over;
        // The loupe's and the redaction's frames must overlap the picture's frame.
        EXPECT_TRUE(frames[QString::fromLatin1(over)].intersects(frames[QStringLiteral("Image")])) << over;
    }
}

} // namespace
