/*
 * Draws a box with a title compartment on top and a body compartment below it. The title is the
 * inherited attributedText and the body is body_ (attributedText1). editType_ picks what editing,
 * font and colour changes reach: 0 is none, 1 the title, 2 the body. Text sizes are measured on
 * demand and cached; changes to text, frame size, stroke width or padding call
 * invalidateCachedSizes. The layout methods derive the title box, the body box beneath it and each
 * text's rect from those sizes, and drawing clips each text to its own box.
 */
#include "shapes/TitleBox.h"

#include "geometry/BezierPathAdditions.h"
#include "geometry/QVColor.h"
#include "geometry/QVRect.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/text/Rtf.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// A function-local static, so callers can take a reference to "no text" where a compartment has
// none.
const pf::AttributedString& noText()
{
    static const pf::AttributedString empty;
    return empty;
}

// Null and empty count alike, so callers need not test both.
bool isEmpty(const pf::AttributedString* text) { return !text || text->isEmpty(); }

double maxY(const pf::Rect& r) { return r.origin.y + r.size.height; }

// The glyphs of a text laid out in rect, in the shape's own text machinery.
void drawTextInRect(const Shape& shape, const pf::AttributedString& text, const pf::Rect& rect, pf::GraphicsContext& context)
{
    // The shape's one text storage is reused, so each call replaces what the previous call laid
    // out; the container takes the rect's size and the glyphs are drawn from its origin.
    shape.textStorage().setAttributedString(text);
    shape.textContainer().setSize(rect.size);
    const pf::LayoutManager& layout = shape.textLayoutManager();
    layout.drawGlyphsForGlyphRange(layout.glyphRangeForTextContainer(), rect.origin, context);
}

} // namespace

// ---- class ----

QString TitleBoxClass::title() const { return pf::localized(QStringLiteral("Title Box")); }
QString TitleBoxClass::shortTitle() const { return pf::localized(QStringLiteral("Title Box")); }
QString TitleBoxClass::longDescription() const { return pf::localized(QStringLiteral("A Title Box.")); }
QString TitleBoxClass::extraSearchString() const { return QStringLiteral("box title round rectangle header"); }
QString TitleBoxClass::negativeSearchString() const { return QStringLiteral(""); }

const QStringList& TitleBoxClass::facetClassNames() const
{
    // Built once on first call and shared by every caller.
    static const QStringList names{QStringLiteral("OpacityFacet"), QStringLiteral("FilterFacet"),
                                   QStringLiteral("ClassifierGeometryFacet"), QStringLiteral("FillFacet"),
                                   QStringLiteral("StrokeFacet"), QStringLiteral("ClassifierTextFacet")};
    return names;
}

pf::TextAttributes TitleBoxClass::makeDefaultTextAttributes() const
{
    // The rectangle's defaults with the current font made bold, so titles start bold.
    pf::TextAttributes a = RectangleClass::makeDefaultTextAttributes();
    a.font = currentFont().withTrait(pf::FontTrait::Bold);
    return a;
}

pf::Value TitleBoxClass::plist() const
{
    // Adds the sticky stroke width and corner ratio to the rectangle's stored class entry, so both
    // persist as defaults.
    pf::Value entry = RectangleClass::plist();
    entry.set(QStringLiteral("strokeLineWidth"), stickyDoubleForKey(QStringLiteral("strokeLineWidth")));
    entry.set(QStringLiteral("adjustmentRatioX"), stickyDoubleForKey(QStringLiteral("adjustmentRatioX")));
    return entry;
}

pf::Image TitleBoxClass::iconImage() const
{
    // Drawn once into a 32 by 32 image: a white rounded box with a one-unit outline, then a
    // gradient header band over its top.
    static const pf::Image icon = pf::Image::withDrawingHandler(pf::Size(32, 32), [](pf::GraphicsContext& c, const pf::Rect&) {
        const pf::Color outline(0.2, 0.2, 0.2, 1.0);
        pf::Path box;
        box.moveTo({2.5, 7.0});
        box.curveTo({2.5, 3.0}, {2.5, 3.0}, {6.5, 3.0});
        box.lineTo({25.4, 3.0});
        box.curveTo({29.5, 3.0}, {29.5, 3.0}, {29.5, 7.0});
        box.lineTo({29.5, 25.4});
        box.curveTo({29.5, 29.5}, {29.5, 29.5}, {25.4, 29.5});
        box.lineTo({6.5, 29.5});
        box.curveTo({2.5, 29.5}, {2.5, 29.5}, {2.5, 25.4});
        box.close();
        c.setFillColor(pf::Color::white());
        c.fillPath(box);
        c.setStrokeColor(outline);
        c.setLineWidth(1.0);
        c.strokePath(box);

        pf::Path band;
        // The band follows the box's rounded top half a unit higher and ends straight at 12.5, the
        // header's lower edge.
        band.moveTo({2.5, 6.6});
        band.curveTo({2.5, 2.5}, {2.5, 2.5}, {6.6, 2.5});
        band.lineTo({25.4, 2.5});
        band.curveTo({29.5, 2.5}, {29.5, 2.5}, {29.5, 6.6});
        band.lineTo({29.5, 12.5});
        band.lineTo({2.5, 12.5});
        band.close();
        // The saved state confines the band clip to the gradient, so the band's outline stroke
        // afterwards is not clipped.
        c.saveGState();
        c.clip(band);
        const pf::Gradient gradient({{pf::Color(0.3, 0.7, 1.0, 1.0), 0.0}, {pf::Color(0.3, 0.5, 0.8, 1.0), 1.0}});
        c.drawLinearGradientInPath(gradient, band, 96);
        c.restoreGState();
        c.strokePath(band);
        return true;
    });
    return icon;
}

std::shared_ptr<Shape> TitleBoxClass::libraryListItemShapeWithFrame(const pf::Rect& frame) const
{
    // The library preview has a flat solid-stroke look with no shadows.
    auto shape = std::static_pointer_cast<TitleBox>(newShape(frame));
    const double w = libraryListItemShapeStrokeLineWidth();
    shape->setStrokeType(0);
    shape->setStrokeColor(QVHexColor(0x4086D5));
    shape->setFillShadowHidden(true); // the flat look of current systems
    shape->setBoxPaddingSize(pf::Size(-0.5, 1.0));
    shape->setMinBodyBoxHeight(5.0);
    shape->setTextShadowHidden(true);
    shape->setStrokeLineWidth(w);
    // The frame is outset and then shrunk by the stroke width, so the stroked outline fits the
    // preview cell.
    pf::Rect f = QVRectOutset(frame, 2, 1);
    f.size.width -= w;
    f.size.height -= w;
    shape->setFrame(f);
    return shape;
}

// ---- instance ----

const TitleBoxClass& TitleBox::staticClass()
{
    // Registered under the name TitleBox with Rectangle as its superclass.
    static const TitleBoxClass c(QStringLiteral("TitleBox"), &Rectangle::staticClass(), &Shape::allocate<TitleBox>);
    return c;
}

const pf::PropertyTable& TitleBox::properties()
{
    // Extends Shape's table so editType can be read and set by name.
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&Shape::properties());
        t.add("editType", &TitleBox::editType, &TitleBox::setEditType);
        return t;
    }();
    return table;
}

void TitleBox::initWithFrame(const pf::Rect& frame)
{
    // Read from the sticky defaults (not a user's choice to write back) and set directly before the
    // inherited initialiser, so the frame is not laid out again before a stored turned box gets its angle.
    initAdjustmentRatioX(shapeClass().stickyDoubleForKey(QStringLiteral("adjustmentRatioX")));
    Rectangle::initWithFrame(frame);
    // The title's attributes come from textAttributes, made bold in whatever font they carry or
    // the default.
    pf::TextAttributes title = textAttributes();
    title.font = title.fontOrDefault().withTrait(pf::FontTrait::Bold);
    setAttributedText(pf::AttributedString(QStringLiteral("Title"), title));
    // With no body yet, bodyTextAttributes yields the class's current font in black.
    const pf::AttributedString body(QStringLiteral("Body"), bodyTextAttributes());
    setAttributedText1(&body);
}

// ---- texts ----

void TitleBox::setAttributedText(const pf::AttributedString* text)
{
    Rectangle::setAttributedText(text);
    // The title's measured size depends on its text.
    invalidateCachedSizes();
}

void TitleBox::setAttributedText1(const pf::AttributedString* text)
{
    // Null and empty text are both stored as no body; an unchanged value returns early, so it
    // records no undo step and posts no notice.
    std::optional<pf::MutableAttributedString> value;
    if (text && !text->isEmpty())
        value.emplace(*text);
    if (value == body_)
        return;
    pf::ChangeNotice notice(*this, QStringLiteral("attributedText1"));
    // The undo closure captures the old body and restores it through this same setter, so undoing
    // registers the redo.
    pf::registerUndo(undoManager(), this,
                     [old = body_](TitleBox& box) { box.setAttributedText1(old ? &*old : nullptr); },
                     pf::localized("Edit Attributes"));
    body_ = std::move(value);
    invalidateCachedSizes();
    setNeedsDisplay();
}

void TitleBox::setBoxPaddingSize(const pf::Size& size)
{
    // The padding width narrows the measuring width (maxTextWidth), so sizes must be measured
    // again.
    boxPaddingSize_ = size;
    invalidateCachedSizes();
    setNeedsDisplay();
}

void TitleBox::setMinBodyBoxHeight(double height)
{
    // The minimum height only shapes the layout, never the measured text, so the cached sizes stay
    // valid.
    minBodyBoxHeight_ = height;
    setNeedsDisplay();
}

// ---- attributes ----

pf::TextAttributes TitleBox::textAttributes() const
{
    // Values above 2 give empty attributes.
    switch (editType_) {
    case 0:
    case 1:
        return Rectangle::textAttributes();
    case 2:
        return bodyTextAttributes();
    default:
        return {};
    }
}

pf::TextAttributes TitleBox::bodyTextAttributes() const
{
    // An absent body is treated as empty text.
    return textAttributesForText(body_ ? static_cast<const pf::AttributedString&>(*body_) : noText());
}

pf::TextAttributes TitleBox::textAttributesForText(const pf::AttributedString& text) const
{
    // Starts from the title's attributes. For empty text the class font is used in black, so typed
    // text has a visible style.
    pf::TextAttributes a = Rectangle::textAttributes();
    if (text.isEmpty()) {
        a.font = shapeClass().currentFont();
        a.foregroundColor = pf::Color::black();
    } else {
        // A body keeps its own fonts and colours, also when the title (whose attributes these are) is empty.
        a.font.reset();
        a.foregroundColor.reset();
    }
    pf::ParagraphStyle p = a.paragraphStyleOrDefault();
    // Justified (3) is laid out as left-aligned, matching the body rect's handling of 3.
    p.alignment = textAlign() == 3 ? pf::TextAlignment::Left
                                   : pf::ParagraphStyle::alignmentFromInt(static_cast<long long>(textAlign()));
    // Appearance type 1 clips to one line; every other type wraps at words.
    p.lineBreakMode = textAppearanceType() == 1 ? pf::LineBreakMode::Clipping : pf::LineBreakMode::WordWrapping;
    a.paragraphStyle = p;
    return a;
}

pf::ParagraphStyle TitleBox::currentParagraphStyle() const
{
    // Compartment text is edited centred by default.
    pf::ParagraphStyle p = pf::ParagraphStyle::defaultStyle();
    p.alignment = pf::TextAlignment::Center;
    return p;
}

void TitleBox::clearTextAttributes()
{
    {
        // The inherited restyling is the title's, whichever compartment is being edited.
        const std::uint64_t type = editType_;
        editType_ = 0;
        Rectangle::clearTextAttributes();
        editType_ = type;
    }
    // The title's restyle may change its size.
    invalidateCachedSizes();
    if (!body_)
        return;
    // Reapplies the derived attributes over the whole body and drops shadows when text shadows are
    // hidden. Going through setAttributedText1 makes this undoable and skips it when nothing
    // changed.
    pf::MutableAttributedString body = *body_;
    const pf::TextRange all{0, body.length()};
    body.addAttributes(textAttributesForText(body), all);
    if (textShadowHidden())
        body.removeAttribute(pf::AttributeKey::Shadow, all);
    setAttributedText1(&body);
}

// ---- editing ----

void TitleBox::setEditingText(bool editing)
{
    // The manipulator's double click has chosen the compartment already.
    const bool chosen = editing && (editType_ == 1 || editType_ == 2);
    // Ending editing always resets editType_ to 0. Starting it without a chosen compartment
    // selects the title.
    Rectangle::setEditingText(editing);
    if (!chosen)
        editType_ = editing ? 1 : 0;
    invalidateCachedSizes();
    setNeedsDisplay();
}

const pf::AttributedString* TitleBox::editText() const
{
    // The text being edited; null when no compartment is.
    switch (editType_) {
    case 1:
        return attributedText();
    case 2:
        return attributedText1();
    default:
        return nullptr;
    }
}

void TitleBox::setEditText(const pf::AttributedString* text)
{
    // Ignored while no compartment is edited.
    if (editType_ == 1)
        setAttributedText(text);
    else if (editType_ == 2)
        setAttributedText1(text);
}

pf::TextAlignment TitleBox::editTextAlign() const
{
    // The title always edits centred; the body follows textAlign, with justified shown left.
    if (editType_ != 2)
        return pf::TextAlignment::Center;
    return textAlign() == 3 ? pf::TextAlignment::Left : pf::ParagraphStyle::alignmentFromInt(static_cast<long long>(textAlign()));
}

pf::Rect TitleBox::fieldEditorRectForText(const pf::AttributedString& text) const
{
    (void)text;
    return fieldEditorRect();
}

pf::Rect TitleBox::fieldEditorRect() const
{
    // Normalised first so flipped frames give the same rects; a zero rect when no compartment is
    // edited.
    const pf::Rect f = QVRectGetNormalizedRect(frame());
    if (editType_ == 2)
        return bodyTextRectForFrame(f);
    if (editType_ == 1)
        return titleTextRectForFrame(f);
    return pf::Rect::zero();
}

void TitleBox::changeCompartments(const pf::TextAttributes& change, const std::function<void()>& changeTitle)
{
    // With editType_ 0 both compartments change; 1 touches only the title, 2 only the body. A
    // missing body is left missing.
    if (editType_ != 2)
        changeTitle();
    if (editType_ != 1 && body_) {
        const pf::MutableAttributedString body = textWithAttributes(*body_, change);
        setAttributedText1(&body);
    }
}

void TitleBox::setTextFont(const std::optional<pf::Font>& font)
{
    // No font or an unknown compartment changes nothing.
    if (!font || editType_ > 2)
        return;
    pf::TextAttributes change;
    change.font = font;
    changeCompartments(change, [&] { Rectangle::setTextFont(font); });
    // A new font changes measured sizes, while a colour change (setTextColor) leaves them valid.
    invalidateCachedSizes();
    setNeedsDisplay();
}

void TitleBox::setTextColor(const pf::OptionalColor& color)
{
    if (!color || editType_ > 2)
        return;
    pf::TextAttributes change;
    change.foregroundColor = color;
    changeCompartments(change, [&] { Rectangle::setTextColor(color); });
}

// ---- measurement ----

double TitleBox::maxTextWidth() const
{
    // The frame width less padding on both sides and one stroke width: width 120, padding 4,
    // stroke 2 gives 110.
    return std::fabs(frame().size.width) - 2 * boxPaddingSize_.width - strokeLineWidth();
}

pf::Size TitleBox::sizeOfText(const pf::AttributedString& text) const
{
    if (text.isEmpty())
        return pf::Size();
    // A narrow frame can make maxTextWidth negative, so its magnitude is used.
    double width = std::fabs(maxTextWidth());
    if (textAppearanceType() == 1)
        width = pf::unboundedTextExtent; // one line, clipped to its compartment
    else if (textAppearanceType() == 2)
        width = 0;
    return stringSizeForTextRect(text, pf::Rect(0, 0, width, 0));
}

void TitleBox::calculateTextSizes() const
{
    // Measures only after an invalidation; the results serve until the next.
    if (!cachedSizesInvalidated_)
        return;
    cachedSizesInvalidated_ = false;
    cachedTitleTextSize_ = sizeOfText(hasText() ? *attributedText() : noText());
    cachedBodyTextSize_ = sizeOfText(body_ ? static_cast<const pf::AttributedString&>(*body_) : noText());
    // A one-line "Wy" sample in the current compartment's attributes is the size an empty
    // compartment takes.
    cachedEmptyTextSize_ = sizeOfText(pf::AttributedString(QStringLiteral("Wy"), textAttributes()));
}

pf::Size TitleBox::titleTextSize() const
{
    calculateTextSizes();
    // An empty title keeps one sample line's height, so its box does not collapse.
    return isEmpty(attributedText()) ? cachedEmptyTextSize_ : cachedTitleTextSize_;
}

pf::Size TitleBox::bodyTextSize() const
{
    calculateTextSizes();
    return isEmpty(attributedText1()) ? cachedEmptyTextSize_ : cachedBodyTextSize_;
}

// ---- layout ----

pf::Rect TitleBox::titleBoxRectForFrame(const pf::Rect& f) const
{
    // Full frame width, and padding above and below the text: text height 17 and padding height 1
    // give a box 19 high.
    return pf::Rect(f.origin.x, f.origin.y, f.size.width, titleTextSize().height + 2 * boxPaddingSize_.height);
}

pf::Rect TitleBox::titleTextRectForFrame(const pf::Rect& f) const
{
    const pf::Size s = titleTextSize();
    const pf::Rect box = titleBoxRectForFrame(f);
    // Centred on the frame horizontally and on the title box vertically, then rounded to whole
    // units.
    return QVRectRound(pf::Rect(f.origin.x + f.size.width / 2 - s.width / 2,
                                box.origin.y + box.size.height / 2 - s.height / 2, s.width, s.height));
}

double TitleBox::remainderBoxHeight(const pf::Rect& f) const
{
    // From the title box's bottom to the frame's bottom; the magnitude is taken for frames shorter
    // than the title box.
    return std::fabs(maxY(f) - maxY(titleBoxRectForFrame(f)));
}

pf::Rect TitleBox::bodyBoxRectForFrame(const pf::Rect& f) const
{
    // An empty body not being edited shrinks to the minimum height; otherwise the body takes the
    // rest of the frame.
    const double h = isEmpty(attributedText1()) && editType_ != 2 ? minBodyBoxHeight_ : remainderBoxHeight(f);
    return pf::Rect(f.origin.x, maxY(titleBoxRectForFrame(f)), f.size.width, h);
}

pf::Rect TitleBox::bodyTextRectForFrame(const pf::Rect& f) const
{
    // Layout is within the box inset by half the stroke on each side.
    const double half = strokeLineWidth() / 2;
    const pf::Rect box = bodyBoxRectForFrame(f);
    const pf::Rect b(box.origin.x + half, box.origin.y + half, box.size.width - 2 * half, box.size.height - 2 * half);
    const pf::Size s = bodyTextSize();
    const pf::Size pad = boxPaddingSize_;
    double x = 0;
    switch (textAlign()) {
    // textAlign 0 is left, 1 right, 2 centred; other values leave x at 0.
    case 0:
        x = b.origin.x + pad.width;
        break;
    case 1:
        x = b.origin.x + b.size.width - pad.width - s.width;
        break;
    case 2:
        x = b.origin.x + b.size.width / 2 - s.width / 2;
        break;
    case 3:
        // Justified text is laid out left-aligned, its left edge that of a centred block as wide as the
        // wider of title and body.
        x = b.origin.x + b.size.width / 2 - std::max(titleTextSize().width, s.width) / 2;
        break;
    default:
        break;
    }
    double y = 0;
    switch (textVerticalAlign()) {
    // Vertical 0 centres, 1 tops, 2 bottoms the text; other values leave y at 0, so the clamp
    // below puts them at the top padding.
    case 0:
        y = b.origin.y + b.size.height / 2 - s.height / 2;
        break;
    case 1:
        y = b.origin.y + pad.height;
        break;
    case 2:
        y = b.origin.y + b.size.height - pad.height - s.height;
        break;
    default:
        break;
    }
    // Text never starts above the top padding: a 30-high text centred in a 20-high box would start
    // 5 above the box, and is moved down.
    y = std::max(y, b.origin.y + pad.height);
    return QVRectRound(pf::Rect(x, y, s.width, s.height));
}

pf::Size TitleBox::idealSize() const
{
    const pf::Size title = titleTextSize();
    const pf::Size body = bodyTextSize();
    const pf::Size pad = boxPaddingSize_;
    // Without a body the body compartment is its minimum height, else its text plus padding above
    // and below.
    const double bodyHeight = isEmpty(attributedText1()) ? minBodyBoxHeight_ : body.height + 2 * pad.height;
    // For a title 80 by 17, a body 60 by 34 and padding 4 by 1, this is 88 by 55 (19 for the
    // title, 36 for the body).
    return pf::Size(std::max(title.width, body.width) + 2 * pad.width, title.height + 2 * pad.height + bodyHeight);
}

void TitleBox::sizeToFitText(bool option)
{
    // Unless option is set, 8 extra units of horizontal room are added.
    const double extra = option ? 0.0 : 8.0;
    // Half the stroke beyond one unit is added on every side: stroke 3 adds 1.
    const double s = (strokeLineWidth() - 1) / 2;
    const pf::Size ideal = idealSize();
    const pf::Point c = center();
    // The box stays centred where it was.
    const pf::Rect r(c.x - ideal.width / 2, c.y - ideal.height / 2, ideal.width, ideal.height);
    setFrame(QVRectRound(QVRectOutset(r, extra + s, s)));
}

// ---- geometry ----

void TitleBox::appendPath(pf::Path& path) const
{
    const double x = adjustmentRatioX();
    const double w = frame().size.width;
    // Ratio 0 or below gives a plain rectangle of the frame as it is.
    if (x <= 0) {
        path.appendRect(frame());
        return;
    }
    const pf::Rect f = QVRectGetNormalizedRect(frame());
    // Up to one half all four corners round; beyond it only the top two, as a tab.
    const double radius = x <= 0.5 ? std::fabs(w * x) : std::fabs(w * (1 - x));
    const unsigned corners = x <= 0.5 ? geom::RoundedCornerAll : geom::RoundedCornerTopLeft | geom::RoundedCornerTopRight;
    path.append(geom::bezierPathWithRoundRectXRadiusYRadiusCorners(f, radius, radius, corners));
}

pf::Point TitleBox::adjustPoint() const
{
    // On the top edge, moving left as the ratio grows: at width 100 from x 0, ratio 0.25 puts it
    // at 75.
    const pf::Rect r = QVRectRound(QVRectGetNormalizedRect(frame()));
    return pf::Point(std::round(r.origin.x + r.size.width - adjustmentRatioX() * r.size.width), r.origin.y);
}

pf::Rect TitleBox::boundingRect() const
{
    // Taken from the frame, not from the outline.
    return boundingRectForFrame(frame());
}

void TitleBox::setFrame(const pf::Rect& frame)
{
    // The texts are measured to the width: a move leaves their sizes as they were.
    const pf::Size old = this->frame().size;
    Rectangle::setFrame(frame);
    if (this->frame().size != old)
        invalidateCachedSizes();
}

void TitleBox::setStrokeLineWidth(double width)
{
    // The stroke width narrows maxTextWidth.
    Rectangle::setStrokeLineWidth(width);
    invalidateCachedSizes();
}

// ---- drawing ----

void TitleBox::drawTextInContext(pf::GraphicsContext& context)
{
    // The compartment under edit is skipped, since the editor shows its text.
    const bool editing = isTextShownByEditor();
    const pf::Rect f = QVRectGetNormalizedRect(frame());
    // A frame with no width or height draws no text.
    if (!QVRectIsValidNotZeroSize(f))
        return;
    context.saveGState();
    // Clipped to the outline before rotation; each text is then clipped to its own compartment
    // box.
    context.clip(textClipPath());
    rotateInContext(context);
    if (hasText() && !(editing && editType_ == 1)) {
        context.saveGState();
        context.clipToRect(titleBoxRectForFrame(f));
        drawTextInRect(*this, *attributedText(), titleTextRectForFrame(f), context);
        context.restoreGState();
    }
    if (body_ && !(editing && editType_ == 2)) {
        context.saveGState();
        context.clipToRect(bodyBoxRectForFrame(f));
        drawTextInRect(*this, *body_, bodyTextRectForFrame(f), context);
        context.restoreGState();
    }
    context.restoreGState();
}

void TitleBox::drawStrokeInContext(pf::GraphicsContext& context)
{
    const pf::Rect f = QVRectGetNormalizedRect(frame());
    // Draws nothing when hidden, when the frame is empty, or with no stroke colour.
    if (isHidden() || !QVRectIsValidNotZeroSize(f) || !strokeColor())
        return;
    const pf::Color color = *strokeColor();
    context.saveGState();
    drawStrokeInContextColorPathLineWidth(context, color, path(), strokeLineWidth());
    // Inside the outline the title box is filled with the stroke colour, so the header band takes
    // the outline's corners.
    context.clip(path());
    context.saveGState();
    context.setFillColor(color);
    context.fillRect(titleBoxRectForFrame(f));
    context.restoreGState();
    const pf::Rect body = bodyBoxRectForFrame(f);
    // A divider is stroked along the body box's top edge, rounded to whole units, if the body box
    // has any area.
    if (QVRectIsValidNotZeroSize(body)) {
        pf::Path line;
        line.moveTo(QVPointRound(QVRectGetTopLefPoint(body)));
        line.lineTo(QVPointRound(QVRectGetTopRitPoint(body)));
        drawStrokeInContextColorPathLineWidth(context, color, line, strokeLineWidth());
    }
    context.restoreGState();
}

// ---- copy, equality, stored form ----

void TitleBox::copyFrom(const Shape& source)
{
    // Copies the body, padding and minimum body height; the cached sizes are marked for
    // remeasuring.
    Rectangle::copyFrom(source);
    const auto& s = static_cast<const TitleBox&>(source);
    body_ = s.body_;
    boxPaddingSize_ = s.boxPaddingSize_;
    minBodyBoxHeight_ = s.minBodyBoxHeight_;
    invalidateCachedSizes();
}

void TitleBox::takeTextMeasureOf(const Shape& source)
{
    Rectangle::takeTextMeasureOf(source);
    const auto& s = static_cast<const TitleBox&>(source);
    // An unmeasured source has nothing to hand over.
    if (s.cachedSizesInvalidated_)
        return;
    // Right after copyFrom: the width, stroke, padding and appearance the sizes follow are the source's. The
    // copy's texts were rewritten (clearTextAttributes): kept only while layout reads them alike.
    const auto alike = [](const pf::AttributedString* a, const pf::AttributedString* b) {
        // Two texts match when both exist and lay out alike, or when both are absent.
        return a && b ? pf::TextLayout::measuresAlike(*a, *b) : !a == !b;
    };
    const auto bodyOf = [](const TitleBox& box) -> const pf::AttributedString* { return box.body_ ? &*box.body_ : nullptr; };
    if (!alike(s.attributedText(), attributedText()) || !alike(bodyOf(s), bodyOf(*this))
        || !pf::TextLayout::measuresAlike(pf::AttributedString(QStringLiteral("Wy"), s.textAttributes()),
                                          pf::AttributedString(QStringLiteral("Wy"), textAttributes())))
        return;
    // Sizes are taken only when title, body and the "Wy" sample all measure alike.
    cachedTitleTextSize_ = s.cachedTitleTextSize_;
    cachedBodyTextSize_ = s.cachedBodyTextSize_;
    cachedEmptyTextSize_ = s.cachedEmptyTextSize_;
    cachedSizesInvalidated_ = false;
}

bool TitleBox::isEqualToShape(const Shape& other) const
{
    const auto* o = dynamic_cast<const TitleBox*>(&other);
    // Only other TitleBoxes can be equal, and their bodies must match as well.
    return o && Rectangle::isEqualToShape(other) && body_ == o->body_;
}

pf::Value TitleBox::asPlist() const
{
    pf::Value plist = Rectangle::asPlist();
    // The body is stored as RTF under attributedText1Data; a missing body or an empty RTF stores
    // nothing.
    if (body_) {
        const QByteArray rtf = pf::rtfFromAttributedString(*body_);
        if (!rtf.isEmpty())
            plist.set(QStringLiteral("attributedText1Data"), rtf);
    }
    return plist;
}

void TitleBox::readPlist(const pf::Value& plist)
{
    Rectangle::readPlist(plist);
    const std::optional<pf::MutableAttributedString> body = storedText(plist, "attributedText1Data");
    // Goes through setAttributedText1, so a missing or empty stored body leaves the box with no
    // body.
    setAttributedText1(body ? &*body : nullptr);
}
