/*
 * Shows a string in one fixed style over a translucent rounded box, cached as an image. setText
 * rebuilds the string, resizes the frame to size() and keeps its origin. setLocation moves the
 * origin while keeping the size. drawRect redraws the box image only when the bounds size or pixel
 * ratio has changed since the last paint, then draws the text at textInset.
 */
#include "canvas/ToolTip.h"

#include "geometry/QVDrawing.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Font.h"
#include "platform/text/StringDrawing.h"

#include <QFontDatabase>

namespace {

// Room around the box for its 5-point blur; setLocation subtracts it so the box's visible edge,
// not the frame, lands on the point.
constexpr double shadowMargin = 5.0;
// Counted from the frame edge, so the text sits 10 inside the box itself.
constexpr double textInset = 15.0;

} // namespace

ToolTip::ToolTip(QWidget* parent) : pf::View(parent)
{
    // The label shows figures; it never takes the pointer from the canvas beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const pf::TextAttributes& ToolTip::textAttributes()
{
    // Built once on first call; every label shares these attributes.
    static const pf::TextAttributes attributes = [] {
        pf::TextAttributes a;
        a.font = pf::Font(QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), 11.0);
        a.foregroundColor = pf::Color::white();
        pf::ParagraphStyle style;
        style.alignment = pf::TextAlignment::Center;
        style.lineBreakMode = pf::LineBreakMode::WordWrapping;
        style.maximumLineHeight = 12.979999999999999;
        a.paragraphStyle = style;
        a.shadow = pf::Shadow{pf::Size(0, -1), 2.0, pf::Color(0, 0, 0, 1)};
        a.baselineOffset = 0.0;
        return a;
    }();
    return attributes;
}

void ToolTip::setText(const QString& text)
{
    string_ = pf::AttributedString(text, textAttributes());
    // size() measures string_, so this must follow the assignment above.
    setFrame(pf::Rect(frame().origin, size()));
    setNeedsDisplay();
}

pf::Size ToolTip::size() const
{
    const pf::Size text = pf::sizeOfAttributedString(string_);
    // Example: text measuring 80 by 13 gives a frame of 110 by 43.
    return pf::Size(text.width + 2 * textInset, text.height + 2 * textInset);
}

void ToolTip::setLocation(const pf::Point& point)
{
    setFrame(pf::Rect(pf::Point(point.x - shadowMargin, point.y - shadowMargin), frame().size));
}

void ToolTip::drawRect(pf::GraphicsContext& context, const pf::Rect&)
{
    const pf::Rect b = bounds();
    const double ratio = context.targetPixelRatio();
    // The image is rebuilt on the first paint, or after a resize or a move to a screen with
    // another pixel ratio; a new figure alone reuses it.
    if (box_.isNull() || boxSize_ != b.size || boxRatio_ != ratio) {
        box_ = pf::Image::drawn(b.size, ratio, [&](pf::GraphicsContext& picture) {
            picture.setShadow(pf::Size(0, 0), 5.0, pf::Color(0, 0, 0, 0.5));
            picture.setFillColor(pf::Color(0, 0, 0, 0.4));
            pf::Path box;
            // Drawn in the image's own coordinates and inset by shadowMargin, so the blur stays
            // inside the image.
            QVAddRoundRect(box, pf::Rect(pf::Point(), b.size).insetBy(shadowMargin, shadowMargin), 10.0);
            picture.fillPath(box);
        });
        boxSize_ = b.size;
        boxRatio_ = ratio;
    }
    context.drawImage(box_, b);
    const pf::Size text = pf::sizeOfAttributedString(string_);
    pf::drawAttributedString(context, string_, pf::Rect(pf::Point(textInset, textInset), text),
                             pf::UsesLineFragmentOrigin);
}
