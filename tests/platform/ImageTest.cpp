/*
 * Checks the image type from bytes to pixels and back: decoding common formats and PDF pages into
 * bitmaps with a size in points, encoding to PNG, TIFF and JPEG, choosing among several bitmaps
 * for a drawing scale, drawing handlers that run only when pixels are needed, and copies that
 * change apart. Two helpers build inputs: one encodes a QImage in memory, the other makes a solid
 * opaque picture. A hand-built one-page PDF checks that object numbers far beyond what the file
 * holds are refused with a fixed message, while sparse but modest numbering is still read.
 */
#include "GraphicsContextTestSupport.h"

#include "platform/graphics/Image.h"
#include "platform/graphics/PainterContext.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace pf {
namespace {

// Writes into a byte array through a QBuffer. A writer failure fails the test but the function
// still returns whatever bytes were written, so the decoding step after it fails as well.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Format_RGB32 has no alpha channel, so every pixel comes out fully opaque.
QImage opaque(int w, int h, Qt::GlobalColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ImageDecoding, CommonFormatsWithTheirPointSize)
{
    struct Case {
        const char* format;
        int dpi;  // 0: none written
        Size points;
    };
    // The point size follows the written resolution: 20×10 pixels at 144 dpi is 10×5 points; at 72
    // dpi, or with no resolution written, it is 20×10, one pixel per point.
    const Case cases[] = {
        {"png", 0, {20, 10}},
        {"png", 144, {10, 5}},
        {"jpeg", 72, {20, 10}},
        {"tiff", 72, {20, 10}},
        {"tiff", 144, {10, 5}},
    };
    for (const Case& c : cases) {
        QImage source = opaque(20, 10, Qt::red);
        if (c.dpi) {
            // QImage keeps resolution in dots per metre, so dpi is divided by 0.0254 metres per
            // inch: 144 / 0.0254 ≈ 5669.3, rounded to 5669.
            source.setDotsPerMeterX(int(std::lround(c.dpi / 0.0254)));
            source.setDotsPerMeterY(int(std::lround(c.dpi / 0.0254)));
        }
        QString error;
        const Image image = Image::fromData(encoded(source, c.format), &error);
        ASSERT_TRUE(image.isValid()) << c.format << ": " << error.toStdString();
        EXPECT_EQ(image.size(), c.points) << c.format << " " << c.dpi;
        ASSERT_EQ(image.bitmapCount(), 1);
        EXPECT_EQ(image.bitmap(0).size(), QSize(20, 10));
        // The tolerance of 2 leaves room for the lossy JPEG case, where pure red may not come back
        // exactly.
        EXPECT_NEAR(test::colorAt(image.bitmap(0), 10, 5).red(), 255, 2);
    }
    const Image gif = Image::fromFile(QUORVEL_TEST_DATA "/images/red-dot.gif");
    ASSERT_TRUE(gif.isValid());
    EXPECT_EQ(gif.size(), Size(1, 1));
    EXPECT_EQ(test::colorAt(gif.bitmap(0), 0, 0), QColor(255, 0, 0));
}

TEST(ImageDecoding, GarbageIsANullImageWithAnError)
{
    QString error;
    // The length is passed explicitly so the array holds exactly those bytes and does not stop at
    // a terminator; the error string must be filled. The later fromFile call reuses it without
    // checking it.
    const Image image = Image::fromData(QByteArray("\x89PNG\r\n\x1a\nnot really", 18), &error);
    EXPECT_TRUE(image.isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(Image::fromFile("/nonexistent/file.png", &error).isNull());
}

TEST(ImageDecoding, AResourcePictureIsTheSameEachTimeWhateverACopyBecomes)
{
    const QString path = QStringLiteral(":/images/lib_uikeyboard32x32.png");
    Image first = Image::fromFile(path);
    ASSERT_TRUE(first.isValid());
    const Size natural = first.size();
    // Changing the size and adding a bitmap to the first copy must not reach what later loads of
    // the same path see.
    first.setSize({5, 5});
    first.addBitmap(QImage(2, 2, QImage::Format_ARGB32_Premultiplied));
    const Image second = Image::fromFile(path);
    EXPECT_EQ(second.size(), natural);
    EXPECT_EQ(second.bitmapCount(), 1);
    // Decoded once: the pixels are shared, not read again.
    EXPECT_EQ(second.bitmap(0).cacheKey(), Image::fromFile(path).bitmap(0).cacheKey());
}

TEST(ImageEncoding, RoundTripsKeepPixelsAndPointSize)
{
    // Drawn at scale 2: twice the pixels of its points.
    const Image drawn = Image::drawn({30, 20}, 2, [](GraphicsContext& c) {
        c.setFillColor(Color(0, 0, 1, 1));
        c.fillRect(Rect(0, 0, 15, 20));
    });
    // At scale 2 the 30×20 point image is 60×40 pixels. The fill covers points 0 to 15, that is
    // pixels 0 to 30, so pixel x=20 is opaque and x=40 transparent.
    ASSERT_EQ(drawn.bitmapCount(), 1);
    EXPECT_EQ(drawn.size(), Size(30, 20));
    EXPECT_EQ(drawn.bitmap(0).size(), QSize(60, 40));
    EXPECT_EQ(drawn.bitmapScale(0), 2.0);
    EXPECT_EQ(test::alphaAt(drawn.bitmap(0), 20, 20), 255);
    EXPECT_EQ(test::alphaAt(drawn.bitmap(0), 40, 20), 0);

    // PNG and TIFF must both carry the resolution: 60×40 pixels come back as 30×20 points, with
    // alpha kept.
    for (const QByteArray& data : {drawn.pngData(), drawn.tiffData()}) {
        const Image back = Image::fromData(data);
        ASSERT_TRUE(back.isValid());
        EXPECT_EQ(back.size(), Size(30, 20));
        EXPECT_EQ(back.bitmap(0).size(), QSize(60, 40));
        EXPECT_EQ(test::alphaAt(back.bitmap(0), 40, 20), 0) << "transparency kept";
    }
    // Quality 0.1 must give fewer bytes than 1.0. JPEG keeps no alpha, so only validity is checked
    // on the way back.
    const QByteArray low = drawn.jpegData(0.1);
    const QByteArray high = drawn.jpegData(1.0);
    ASSERT_FALSE(low.isEmpty());
    EXPECT_LT(low.size(), high.size());
    EXPECT_TRUE(Image::fromData(high).isValid());
}

TEST(ImageRepresentations, BestBitmapForTheScaleAndRendering)
{
    // Bitmaps of 10, 20 and 40 pixels for a 10-point image stand for scales 1, 2 and 4. Asked for
    // 1.5, the expectation is the 2× one; asked for 8, which none reaches, the 4× one.
    Image image(opaque(10, 10, Qt::red), {10, 10});
    image.addBitmap(opaque(20, 20, Qt::green));
    image.addBitmap(opaque(40, 40, Qt::blue));
    EXPECT_EQ(image.bestBitmap(1).width(), 10);
    EXPECT_EQ(image.bestBitmap(1.5).width(), 20);
    EXPECT_EQ(image.bestBitmap(2).width(), 20);
    EXPECT_EQ(image.bestBitmap(8).width(), 40) << "densest when none is dense enough";

    // Drawn at double density, the context picks the 2× bitmap.
    BitmapContext context({10, 10}, 2);
    context.drawImage(image, Rect(0, 0, 10, 10));
    // Point (5, 5) drawn at scale 2 is pixel (10, 10), which must come from the green 2× bitmap.
    EXPECT_EQ(test::colorAt(context.bitmap(), 10, 10), QColor(0, 255, 0));

    int runs = 0;
    // The handler must not run when the image is made. rendered(3) runs it once and gives 12×12
    // pixels for 4×4 points; pngData runs it a second time rather than reusing those pixels.
    const Image lazy = Image::withDrawingHandler({4, 4}, [&](GraphicsContext& c, const Rect& r) {
        ++runs;
        c.fillRect(r);
        return true;
    });
    EXPECT_EQ(runs, 0) << "nothing drawn until needed";
    EXPECT_EQ(lazy.rendered(3).size(), QSize(12, 12));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(lazy.pngData().isEmpty());
    EXPECT_EQ(runs, 2);
}

TEST(ImageRepresentations, EmptyDrawingIsANullImage)
{
    int runs = 0;
    // A zero width makes the image invalid even though the drawing block still runs once.
    const Image empty = Image::drawn({0, 10}, 1, [&](GraphicsContext& c) {
        ++runs;
        c.fillRect(Rect(0, 0, 10, 10));
    });
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(empty.isValid());
}

TEST(ImageRepresentations, CopiesShareUntilChanged)
{
    // Made from 4×4 pixels with no size given, the image is 4×4 points. Shrinking the copy to 2×2
    // points gives it bitmap scale 2, while the original keeps its size.
    Image a(opaque(4, 4, Qt::red));
    Image b = a;
    b.setSize({2, 2});
    EXPECT_EQ(a.size(), Size(4, 4));
    EXPECT_EQ(b.size(), Size(2, 2));
    EXPECT_EQ(b.bitmapScale(0), 2.0);
}

} // namespace
} // namespace pf

// A PDF written by cairo: a 40 × 20 point page, red on the left half, blue in the lower right quarter.
TEST(ImagePdf, TheFirstPageDrawsAtItsSizeInPointsAndAtTheDevicesResolution)
{
    QFile file(QStringLiteral(QUORVEL_TEST_DATA "/images/red-blue-cairo.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pf::Image image = pf::Image::fromData(file.readAll());
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.size(), pf::Size(40, 20));
    // At scales 1 and 3 the page is 40×20 and 120×60 pixels; at() turns point coordinates into
    // pixels by multiplying by the scale.
    for (double scale : {1.0, 3.0}) {
        pf::BitmapContext context({40, 20}, scale, true);
        context.drawImage(image, pf::Rect(0, 0, 40, 20));
        const QImage out = context.bitmap();
        ASSERT_EQ(out.size(), QSize(int(40 * scale), int(20 * scale)));
        const auto at = [&](double x, double y) { return out.pixelColor(int(x * scale), int(y * scale)); };
        EXPECT_EQ(at(10, 10), QColor(255, 0, 0)) << scale;
        EXPECT_EQ(at(30, 15), QColor(0, 0, 255)) << scale;
        // The upper right quarter has nothing drawn, so it stays transparent.
        EXPECT_EQ(at(30, 5).alpha(), 0) << scale;
        // Sharp at the device's pixels: the edge between red and blue falls between two pixels.
        EXPECT_EQ(out.pixelColor(int(20 * scale) - 1, int(15 * scale)), QColor(255, 0, 0)) << scale;
        // At scale 3 the edge at point 20 is pixel 60, so pixel 59 must be pure red and 60 pure
        // blue, with no blend of the two.
        EXPECT_EQ(out.pixelColor(int(20 * scale), int(15 * scale)), QColor(0, 0, 255)) << scale;
    }
    QString error;
    // Only a header with nothing after it, so decoding must fail and leave an error.
    EXPECT_TRUE(pf::Image::fromData("%PDF-1.4 not really", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// A sound one-page PDF whose page object has the given number.
QByteArray pdfWithPageNumbered(int page)
{
    // Each object's byte offset is recorded as it is appended, then written into the
    // cross-reference table after the last object.
    QByteArray out("%PDF-1.4\n");
    QList<std::pair<int, qsizetype>> offsets;
    const auto add = [&](int number, const QByteArray& body) {
        offsets.append({number, out.size()});
        out += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The catalog and page tree are always objects 1 and 2; only the page's number varies.
    add(2, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    add(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 30 10] >>");
    const qsizetype table = out.size();
    // The table opens with the free entry for object 0.
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [number, offset] : offsets)
        out += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Size is the page number plus one, which is how a file of a few hundred bytes claims
    // millions of objects.
    out += "trailer\n<< /Size " + QByteArray::number(page + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace

// The decoder keeps an entry for every object number up to the largest: a file of a few hundred bytes that
// numbers its page 7,222,222 held the window for seconds and took 290 MB. It is refused with the reason.
TEST(ImagePdf, AFileNumberingItsObjectsFarPastItsSizeIsRefusedAndAnOrdinaryOneRead)
{
    QString error;
    // Page 3 gives contiguous objects 1 to 3, and the 30×10 MediaBox becomes the size in points.
    const pf::Image ordinary = pf::Image::fromData(pdfWithPageNumbered(3), &error);
    ASSERT_TRUE(ordinary.isValid()) << error.toStdString();
    EXPECT_EQ(ordinary.size(), pf::Size(30, 10));
    // Up to 65,536 whatever the size: a small file numbered sparsely is still read.
    EXPECT_TRUE(pf::Image::fromData(pdfWithPageNumbered(60000), &error).isValid()) << error.toStdString();

    // 7,222,222 is past both the fixed allowance and anything the file's size could hold, so the
    // image is null and the message is exact.
    const pf::Image refused = pf::Image::fromData(pdfWithPageNumbered(7222222), &error);
    EXPECT_TRUE(refused.isNull());
    EXPECT_EQ(error.toStdString(), "the PDF document numbers its objects far past what it holds");
    // Damaged as the fuzzer made it: no cross-reference table to trust, so the decoder looks for every object.
    QByteArray damaged = pdfWithPageNumbered(7222222);
    // Cutting at the first "xref" drops the table, the trailer and startxref, leaving only the
    // objects; the same limit and message must still apply.
    damaged.truncate(damaged.indexOf("xref"));
    EXPECT_TRUE(pf::Image::fromData(damaged, &error).isNull());
    EXPECT_EQ(error.toStdString(), "the PDF document numbers its objects far past what it holds");
}
