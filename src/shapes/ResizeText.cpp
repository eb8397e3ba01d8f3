/*
 * Ties a text's font size and its frame together and draws the text with its glyph outlines.
 * Resizing the frame clears the cached attributes, so textAttributes refits the font by a binary
 * search in fittedFontSize. Editing the text or changing the font calls calcSizeRatio, which
 * resets the frame to the measured text about its centre. Two caches are shared between calls: the
 * last font search (fit_) and the band height (bandText_). Drawing gathers glyph outlines once per
 * text and band, then paints the halo under the letters, the letters, and the outline stroke over
 * them, in that order.
 */
#include "shapes/ResizeText.h"

#include "geometry/QVRect.h"
#include "platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>

// ---- class ----

const QStringList& ResizeTextClass::facetClassNames() const
{
    static const QStringList names{QStringLiteral("OpacityFacet"), QStringLiteral("GeometryNoConstrainFacet"),
                                   QStringLiteral("ResizeTextFacet"), QStringLiteral("StrokeFacet")};
    return names;
}

pf::Image ResizeTextClass::iconImage() const
{
    // Built on the first call, from the stroke colour and width read then, and shared from then
    // on.
    static const pf::Image icon = [this] {
        const pf::Color color = libraryListItemShapeStrokeColor();
        const double width = libraryListItemShapeStrokeLineWidth();
        return pf::Image::withDrawingHandler(pf::Size(32, 32), [color, width](pf::GraphicsContext& c, const pf::Rect&) {
            thread_local const pf::Path letter = [] { // per thread, as it keeps its painting forms
                pf::Path p;
                p.moveTo({5, 2});
                p.lineTo({27, 2});
                p.lineTo({27, 8});
                p.lineTo({5, 8});
                p.close();
                p.moveTo({13, 8});
                p.lineTo({19, 8});
                p.lineTo({19, 30});
                p.lineTo({13, 30});
                p.close();
                return p;
            }();
            c.translate(1, 0);
            c.setFillColor(color);
            c.setLineWidth(width);
            c.fillPath(letter);
            return true;
        });
    }();
    return icon;
}

// ---- instance ----

const ResizeTextClass& ResizeText::staticClass()
{
    static const ResizeTextClass c(QStringLiteral("ResizeText"), &Text::staticClass(), &Shape::allocate<ResizeText>);
    return c;
}

const pf::PropertyTable& ResizeText::properties()
{
    // The inspector's fill colour is the text colour, and its stroke shadow shows the fill shadow.
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&Shape::properties());
        // Writes go through the overridden setFillColor, which changes the text colour only when
        // there is text.
        t.add("fillColor", &ResizeText::textFillColor, &ResizeText::setFillColor);
        t.add("strokeShadowHidden", &Shape::fillShadowHidden, &Shape::setStrokeShadowHidden);
        t.add("strokeShadowBlur", &Shape::fillShadowBlur, &Shape::setStrokeShadowBlur);
        t.add("strokeShadowOffsetX", &Shape::fillShadowOffsetX, &Shape::setStrokeShadowOffsetX);
        t.add("strokeShadowOffsetY", &Shape::fillShadowOffsetY, &Shape::setStrokeShadowOffsetY);
        return t;
    }();
    return table;
}

void ResizeText::initWithFrame(const pf::Rect& frame)
{
    Text::initWithFrame(frame);
    // Clears what Text::initWithFrame may have cached, so the first layout fits the font to the
    // new frame.
    clearTextAttributes();
}

// ---- fitting ----

namespace {
// Process-wide: it switches the cache off for every instance at once.
bool fitCacheEnabled = true;
} // namespace

void ResizeText::setFitCacheEnabled(bool enabled)
{
    fitCacheEnabled = enabled;
}

pf::Size ResizeText::sizeOfText(const pf::AttributedString& text)
{
    // On unbounded lines the text wraps only at its own line breaks, so the width is that of its
    // longest line.
    return pf::TextLayout::make(text, {pf::unboundedTextExtent, pf::unboundedTextExtent})->usedRect().size;
}

double ResizeText::fittedFontSize(const pf::AttributedString& text, double width)
{
    constexpr double smallest = 6;
    if (text.isEmpty())
        return smallest;
    // Only the first character's attributes are applied to the whole string, so mixed styles are
    // measured as if uniform.
    pf::TextAttributes a = text.attributesAtIndex(0);
    const pf::Font first = a.fontOrDefault();
    double lo = smallest;
    double hi = 500;
    // Each step halves [lo, hi]. It keeps lo at a size whose width fits and hi at one that
    // overflows, and returns lo once they are less than 2 apart. An exact match returns mid early.
    // If 253 fits and the range becomes [253, 500], the next midpoint is round(376.5) = 377.
    for (;;) {
        const double d = hi - lo;
        const double mid = std::round(lo + d / 2);
        if (std::fabs(d) < 2)
            return lo;
        // Once the midpoint falls to 7 or below, the search ends at 6 without measuring.
        if (mid <= 7)
            return smallest;
        a.font = first.withSize(mid);
        const double w = sizeOfText(pf::AttributedString(text.string(), a)).width;
        if (w == width)
            return mid;
        if (w > width)
            hi = mid;
        else
            lo = mid;
    }
}

pf::TextAttributes ResizeText::textAttributes() const
{
    // With no text, the inherited defaults are used; the paragraph style is always the current
    // one.
    pf::TextAttributes a = hasText() ? attributedText()->attributesAtIndex(0) : Text::textAttributes();
    a.paragraphStyle = currentParagraphStyle();
    const pf::Font font = a.fontOrDefault();
    double size = 6;
    if (hasText()) {
        // Attributes are asked for on every layout; the search lays the text out about nine times.
        const double width = std::fabs(textRect().size.width);
        const pf::AttributedString& text = *attributedText();
        // Keyed by characters, first font name and width only; fit_ is mutable because this method
        // is const.
        if (!fitCacheEnabled || fit_.width != width || fit_.fontName != font.fontName() || fit_.string != text.string())
            fit_ = {text.string(), font.fontName(), width, fittedFontSize(text, width)};
        size = fit_.size;
    }
    a.font = font.withSize(size);
    // With a halo shown, the letters cast no shadow; drawTextStroke casts it from the halo
    // instead. The stored Y offset is negated here.
    if (fillShadowHidden() || stroke1Enabled()) {
        a.shadow.reset();
    } else {
        pf::Shadow shadow;
        if (fillShadowColor())
            shadow.color = *fillShadowColor();
        shadow.offset = pf::Size(fillShadowOffsetX(), -fillShadowOffsetY());
        shadow.blur = fillShadowBlur();
        a.shadow = shadow;
    }
    return a;
}

void ResizeText::clearTextAttributes()
{
    Text::clearTextAttributes();
    clearBorderPaths();
}

void ResizeText::calcSizeRatio()
{
    // An empty shape measures a "W" in the current attributes, so its frame keeps the size of one
    // letter.
    const pf::AttributedString measured
        = hasText() ? *attributedText() : pf::AttributedString(QStringLiteral("W"), textAttributes());
    const pf::Size size = sizeOfText(measured);
    // setFrame then clears the attributes if the size changed, so the font is refitted to the new
    // width.
    setFrame(QVRectSetAnchor(center(), QVRectCornerMidMid, pf::Rect(pf::Point(0, 0), size)));
}

pf::Rect ResizeText::horizontalTextRectForText(const pf::AttributedString& text) const
{
    const pf::Rect t = QVRectNotZeroSize(frame());
    const pf::AttributedString measured
        = text.isEmpty() ? pf::AttributedString(QStringLiteral("W"), textAttributes()) : text;
    // While editing, the height is measured on every call; otherwise only when the width or the
    // text changes.
    if (isEditingText() || bandWidth_ != t.size.width || !(bandText_ == measured)) {
        bandText_ = measured;
        bandWidth_ = t.size.width;
        bandHeight_ = sizeOfText(measured).height;
    }
    const double h = bandHeight_;
    // For a 100×40 frame at the origin and a text 20 high, the band is (0, 10, 100, 20). Outset
    // and shifted, it becomes (−2, 9, 104, 24).
    const pf::Rect band(t.origin.x, t.origin.y + t.size.height / 2 - h / 2, t.size.width, h);
    if (!QVRectIsValidNotZeroSize(band))
        return pf::Rect::zero();
    return QVRectRound(QVRectOutset(band, 2, 2).offsetBy(0, 1));
}

pf::Rect ResizeText::textPaintedRectAbout(const pf::Rect& band) const
{
    // Every glyph outline lies within the letters' ink, which may pass the band a little; the halo and the
    // outline stroke them with round joins, and a stroke thinner than a pixel on screen is a pixel wide.
    const double pixel = pagePointsPerPixel();
    const bool stroked = strokeType() != 3 && strokeLineWidth() > 0;
    const bool halo = stroked && stroke1Enabled() && stroke1Color().has_value();
    double width = 0;
    // With stroke width 2 and a 36-point first font, the halo is 2·2 + (6 + 5) = 15 wide, so reach
    // = 2 + 7.5 = 9.5.
    if (halo)
        width = 2 * strokeLineWidth() + static_cast<double>(borderLineWidthFor(attributedText()));
    // The outline is stroked 0.5 thinner than the stroke width but never narrower than one screen
    // pixel.
    if (stroked && strokeColor())
        width = std::max({width, strokeLineWidth() - 0.5, pixel});
    const double reach = 2.0 + width / 2;
    const pf::Rect inked = boundingRectForFrame(QVRectOutset(band, reach, reach));
    // The letters carry the fill shadow unless a halo is shown; then the halo casts it (and, without
    // fill, the outline), as every shape shadow, at the zoom.
    if (fillShadowHidden())
        return inked;
    if (!textShadowHidden())
        return withTextShadowCast(inked, fillShadowOffsetX(), fillShadowOffsetY(), fillShadowBlur());
    return halo ? withShadowCast(inked, fillShadowOffsetX(), fillShadowOffsetY(), fillShadowBlur()) : inked;
}

void ResizeText::setEditText(const pf::AttributedString* text)
{
    const pf::AttributedString* current = attributedText();
    // A null or empty new text counts as unchanged when there is no current text; an unchanged
    // text skips the refit.
    const bool same = (!text || text->isEmpty()) ? !current : (current && *current == *text);
    if (same)
        return;
    Text::setEditText(text);
    calcSizeRatio();
}

void ResizeText::setTextFont(const std::optional<pf::Font>& font)
{
    // The font change must also miss the fit cache and give a new frame; clearTextAttributes and
    // calcSizeRatio then take care of those.
    clearBorderPaths();
    Text::setTextFont(font);
    clearTextAttributes();
    calcSizeRatio();
}

void ResizeText::setFrame(const pf::Rect& frame)
{
    const pf::Rect old = this->frame();
    Text::setFrame(frame);
    // Also returns when the inherited setter left the frame as it was.
    if (this->frame() == old)
        return;
    // Outlines are placed on the page, so even a move makes them stale; only a size change refits
    // the font.
    clearBorderPaths();
    if (!(this->frame().size == old.size))
        clearTextAttributes(); // the font is fitted again
}

// ---- redirected style ----

void ResizeText::setFillColor(pf::OptionalColor color)
{
    // Without text the colour is dropped.
    if (hasText())
        setTextColor(color);
}

void ResizeText::setStroke2Enabled(bool enabled)
{
    (void)enabled;
    // Whatever is passed, the second border stays off, its colour none and the appearance type 0.
    Text::setStroke2Enabled(false);
}

void ResizeText::setStroke2Color(pf::OptionalColor color)
{
    (void)color;
    Text::setStroke2Color(std::nullopt);
}

void ResizeText::setTextAppearanceType(std::uint64_t type)
{
    (void)type;
    Text::setTextAppearanceType(0);
}

template <class F>
void ResizeText::restyled(F inheritedSetter, const char* actionName)
{
    // The letters' shadow follows: one undo step, named after the setter rather than the text edit.
    pf::UndoGrouping group(undoManager());
    inheritedSetter();
    clearTextAttributes();
    if (pf::UndoManager* undo = undoManager())
        undo->setActionName(pf::localized(QString::fromLatin1(actionName)));
}

void ResizeText::setStroke1Enabled(bool on)
{
    // The action name follows the new value.
    restyled([&] { Shape::setStroke1Enabled(on); }, on ? "Show Stroke Border" : "Hide Stroke Border");
}

void ResizeText::setStroke1Color(pf::OptionalColor color)
{
    restyled([&] { Shape::setStroke1Color(color); }, "Stroke Border Color");
}

void ResizeText::setFillShadowHidden(bool hidden)
{
    restyled([&] { Shape::setFillShadowHidden(hidden); }, hidden ? "Hide Fill Shadow" : "Show Fill Shadow");
}

void ResizeText::setFillShadowBlur(double blur)
{
    restyled([&] { Shape::setFillShadowBlur(blur); }, "Fill Shadow Blur");
}

void ResizeText::setFillShadowOffsetX(double offset)
{
    restyled([&] { Shape::setFillShadowOffsetX(offset); }, "Fill Shadow Offset X");
}

void ResizeText::setFillShadowOffsetY(double offset)
{
    restyled([&] { Shape::setFillShadowOffsetY(offset); }, "Fill Shadow Offset Y");
}

void ResizeText::setFillShadowColor(pf::OptionalColor color)
{
    restyled([&] { Shape::setFillShadowColor(color); }, "Fill Shadow Color");
}

// ---- drawing ----

void ResizeText::clearBorderPaths()
{
    borderPaths_.clear();
    // −1 marks "nothing gathered"; gatherBorderPaths tests for it before reusing the outlines.
    borderLineWidth_ = -1;
}

std::int64_t ResizeText::borderLineWidthFor(const pf::AttributedString* text)
{
    // A 36-point font gives 6 + 5 = 11; a 12-point one gives 3 + 5 = 8 (the square root is
    // truncated); no text gives 1.
    return text ? static_cast<std::int64_t>(std::sqrt(text->attributesAtIndex(0).fontOrDefault().pointSize())) + 5 : 1;
}

void ResizeText::gatherBorderPaths(const pf::Rect& band)
{
    // Glyph outlines are the costly part of a redraw: keep them while the text and its band stay.
    const pf::AttributedString* text = attributedText();
    // Reuse needs a text: with none, the outlines are gathered again on every call.
    if (borderLineWidth_ != -1 && band == borderBand_ && text && *text == borderText_)
        return;
    clearBorderPaths();
    // An empty or invalid band leaves the cleared state, so the next draw tries again.
    if (!QVRectIsValidNotZeroSize(band))
        return;
    borderBand_ = band;
    borderText_ = text ? *text : pf::AttributedString();
    borderLineWidth_ = borderLineWidthFor(text);
    // The layout the letters are drawn from (the container is at the band's size).
    if (const pf::TextLayout* layout = textLayoutManager().layout())
        borderPaths_ = layout->glyphOutlines(layout->glyphRange(), band.origin);
}

void ResizeText::drawTextStroke(pf::GraphicsContext& context, double lineWidth, const pf::Color& color)
{
    // Callers pass the halo width plus one stroke width, so the line is the halo width plus twice
    // the stroke width.
    context.setLineWidth(strokeLineWidth() + lineWidth);
    context.setLineJoin(pf::LineJoin::Round);
    context.setLineCap(pf::LineCap::Round);
    context.setFillColor(color);
    context.setStrokeColor(color);
    // Twice: with the shadow, then over it without, so that the shadow lies only outside the halo.
    for (const bool shadowed : {true, false}) {
        context.saveGState();
        if (shadowed && !fillShadowHidden())
            setFillShadowInContext(context);
        else
            context.clearShadow();
        for (const pf::Path& glyph : borderPaths_) {
            if (glyph.isEmpty())
                continue;
            // Filling as well as stroking makes the halo cover each glyph's inside, not just a
            // ring round it.
            context.fillPath(glyph);
            context.strokePath(glyph);
        }
        context.restoreGState();
    }
}

void ResizeText::drawTextInContext(pf::GraphicsContext& context)
{
    // While the editor shows the text, nothing is drawn here, so the text is not painted twice.
    if (!hasText() || isTextShownByEditor())
        return;
    const pf::Rect r = horizontalTextRectForText(*attributedText());
    if (!QVRectIsValidNotZeroSize(r))
        return;
    rotateInContext(context);
    // The shared storage and container are reset to this text and band before anything is drawn
    // from the layout.
    textStorage().setAttributedString(*attributedText());
    const pf::TextRange glyphs = textLayoutManager().glyphRangeForTextContainer();
    textContainer().setSize(r.size);

    const bool thumbnail = composition() && composition()->isDrawingThumbnail();
    const bool halo = stroke1Enabled() && stroke1Color().has_value();
    const bool stroked = strokeType() != 3 && strokeLineWidth() > 0;
    // Thumbnails skip the halo, which is the costliest part of the drawing.
    if (!thumbnail && stroked && halo) {
        gatherBorderPaths(r);
        drawTextStroke(context, static_cast<double>(borderLineWidth_) + strokeLineWidth(), *stroke1Color());
    }
    // The letters are drawn for every fill type but 5; the stroked outline can then stand alone.
    if (fillType() != 5) {
        context.saveGState();
        textLayoutManager().drawGlyphsForGlyphRange(glyphs, r.origin, context);
        context.restoreGState();
    }
    if (stroked && strokeColor()) {
        gatherBorderPaths(r);
        context.saveGState();
        // The outline casts the fill shadow only when the letters are not drawn and a halo is set.
        if (!fillShadowHidden() && fillType() == 5 && halo)
            setFillShadowInContext(context);
        context.setLineWidth(strokeLineWidth() - 0.5);
        context.setLineJoin(pf::LineJoin::Round);
        context.setLineCap(pf::LineCap::Round);
        context.setStrokeColor(*strokeColor());
        for (const pf::Path& glyph : borderPaths_)
            if (!glyph.isEmpty())
                context.strokePath(glyph);
        context.restoreGState();
    }
}
