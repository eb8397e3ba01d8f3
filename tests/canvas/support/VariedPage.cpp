/*
 * Fills a page with shapes for copy tests. It first stores each picture file of the sample package
 * in the document, then moves every shape of the package's compositions onto the page, and then
 * adds hand-built cases on top. The helpers read a file, add a shape of a registered kind without
 * sticky defaults, and group shapes under the page. The returned shape is the last sample shape
 * that carries an image identifier.
 */
#include "canvas/support/VariedPage.h"
#include "canvas/support/CanvasFixture.h"

#include "canvas/CanvasServices.h"
#include "model/Composition.h"
#include "model/CompositionHelper.h"
#include "model/Group.h"
#include "model/ShapeClass.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/text/AttributedString.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file fails the expectation and yields an empty array.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

std::shared_ptr<Shape> added(Composition& page, const char* kind, const pf::Rect& frame)
{
    const ShapeClass* k = pf::ClassRegistry::shared().lookup<ShapeClass>(QString::fromLatin1(kind));
    EXPECT_NE(k, nullptr) << kind;
    auto shape = StickyDefaults::doWithoutStickySetting([&] { return k->newShape(frame); });
    page.addShape(shape);
    return shape;
}

std::shared_ptr<Group> grouped(Composition& page, const std::vector<std::shared_ptr<Shape>>& shapes)
{
    auto group = Group::groupWithShapes(shapes);
    // The page's own shared pointer is cast to Parent so the group can be inserted directly under
    // the page.
    page.insertGroupInParentAtIndex(group, std::static_pointer_cast<Parent>(page.shared_from_this()), pf::NotFound);
    return group;
}

} // namespace

std::shared_ptr<Shape> addVariedShapes(Composition& page, CanvasDocument& document, const QString& samplePackage)
{
    std::shared_ptr<Shape> picture;
    // The pictures first: the page counts them as their shapes join it.
    for (const QString& name : QDir(samplePackage + QStringLiteral("/Resources")).entryList(QDir::Files)) {
        QString error;
        // adoptImageData answers the identifier it stored the picture under, which is expected to
        // be the file name.
        EXPECT_EQ(document.adoptImageData(contents(samplePackage + QStringLiteral("/Resources/") + name), name, &error),
                  name)
            << error.toStdString();
    }
    QString error;
    const auto pages = CompositionHelper::compositionsFromData(
        contents(samplePackage + QStringLiteral("/composition_data.plist")), &error);
    EXPECT_TRUE(pages) << error.toStdString();
    // When the data fails to parse, an empty list is looped over, so picture stays null and the
    // check below fails.
    for (const auto& samplePage : pages ? *pages : CompositionHelper::Pages{})
        for (const auto& shape : std::vector(samplePage->children())) {
            page.addShape(shape);
            if (!shape->imageIdentifier().isNull())
                picture = shape;
        }
    EXPECT_TRUE(picture);

    // Its locked member leaves the group free to be copied, as a locked shape of the page is not.
    const auto locked = added(page, "Ellipse", {560, 440, 30, 30});
    auto inner = grouped(page, {added(page, "Rectangle", {500, 420, 40, 30}), locked});
    grouped(page, {inner, added(page, "Star", {500, 480, 50, 50})});
    locked->setLocked(true);

    // The line's first end on the box's right edge.
    const auto box = added(page, "Rectangle", {40, 420, 80, 50});
    const auto line = added(page, "Line", {200, 420, 120, 40});
    // The tie sits a quarter of the way along that edge.
    tieEnd(page, line, QVRectCornerTopLef, box, QVRectEdgeRight, 0.25);

    const auto text = added(page, "Rectangle", {40, 500, 240, 60});
    pf::TextAttributes plain;
    plain.font = pf::Font(QStringLiteral("Helvetica"), 12);
    pf::TextAttributes bold = plain;
    bold.font = pf::Font(QStringLiteral("Helvetica-Bold"), 18);
    bold.foregroundColor = pf::Color(1, 0, 0, 1);
    pf::MutableAttributedString runs(QStringLiteral("Plain "), plain);
    runs.append(pf::AttributedString(QStringLiteral("bold red"), bold));
    text->setAttributedText(runs);
    text->clearTextAttributes();

    added(page, "Triangle", {400, 500, 60, 40})->setHidden(true);
    added(page, "Diamond", {480, 500, 60, 40})->setRotationAngle(30);
    return picture;
}
