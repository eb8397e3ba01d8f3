// The setters of Shape: one PropertyChange each (key, undo action name, effects) through setProperty.
#include "model/Shape.h"
#include "model/StoredForms.h"

namespace {
namespace change {

using enum Shape::ChangeEffect;
using PropertyChange = Shape::PropertyChange;

// The effects shared by the fill, stroke and image style keys: finishChange marks the dirty rect,
// refreshes the content image and asks for a redisplay. Sticky is not among the flags finishChange
// tests.
constexpr unsigned Style = Sticky | Dirty | ContentImage | Redisplay;
// Text keys take no ContentImage, and Dirty only where they add it. textAlign and textShadowColor
// keep this bare set; the other text keys add Dirty.
constexpr unsigned TextStyle = Sticky | Redisplay;

// Given no off name and no effects argument, so finishChange gets whatever PropertyChange holds by
// default.
const PropertyChange title{"title", "Edit Title"};
// Two names: actionName picks "Hide Object" when on is true and "Show Object" when it is false.
// RedisplayPalettes redraws the dirty rect together with the palettes.
const PropertyChange hidden{"hidden", "Hide Object", "Show Object", Dirty | RedisplayPalettes};
// With no off name the step is always "Lock Object". RedisplayMarksPalettes renews the display
// stamps and asks the page to redraw the marks in the dirty rect.
const PropertyChange locked{"locked", "Lock Object", nullptr, Dirty | RedisplayMarksPalettes};
const PropertyChange opacity{"opacity", "Opacity", nullptr, Dirty | Redisplay};
const PropertyChange constrainAspectRatio{"constrainAspectRatio", "Constrain Aspect Ration"};
// Rotation moves where the shape draws, so it carries RedisplayBefore besides Dirty and Redisplay.
// finishChange itself does not read RedisplayBefore.
const PropertyChange rotationAngle{"rotationAngle", "Rotation", nullptr, RedisplayBefore | Dirty | Redisplay};
// Both adjustment ratios share the name "Adjustment", so the undo menu does not tell X from Y.
// They are also Sticky, unlike rotation.
const PropertyChange adjustmentRatioX{"adjustmentRatioX", "Adjustment", nullptr,
                                      Sticky | RedisplayBefore | Dirty | Redisplay};
const PropertyChange adjustmentRatioY{"adjustmentRatioY", "Adjustment", nullptr,
                                      Sticky | RedisplayBefore | Dirty | Redisplay};

// DropGradient makes finishChange reset gradient_ after the change.
const PropertyChange fillType{"fillType", "Fill Type", nullptr, Style | DropGradient};
const PropertyChange fillAngle{"fillAngle", "Fill Angle", nullptr, Style};
const PropertyChange fillColor{"fillColor", "Fill Color", nullptr, Style | DropGradient};
// Style without Sticky leaves Dirty | ContentImage | Redisplay, plus DropGradient. Gradient
// elements are the only fill key here that is not Sticky.
const PropertyChange fillGradientElements{"fillGradientElements", "Fill Gradient Colors", nullptr,
                                          (Style & ~Sticky) | DropGradient};
// Here on means hidden: true gives "Hide Fill Shadow" and false gives "Show Fill Shadow".
const PropertyChange fillShadowHidden{"fillShadowHidden", "Hide Fill Shadow", "Show Fill Shadow", Style};
const PropertyChange fillShadowBlur{"fillShadowBlur", "Fill Shadow Blur", nullptr, Style};
const PropertyChange fillShadowOffsetX{"fillShadowOffsetX", "Fill Shadow Offset X", nullptr, Style};
const PropertyChange fillShadowOffsetY{"fillShadowOffsetY", "Fill Shadow Offset Y", nullptr, Style};
const PropertyChange fillShadowColor{"fillShadowColor", "Fill Shadow Color", nullptr, Style};

// A stroke type change makes finishChange call dropFinalFillPaths and reset strokeLineDash_.
const PropertyChange strokeType{"strokeType", "Stroke Type", nullptr, Style | DropFinalFillPath | DropDash};
// Width is the only stroke key that also drops the final fill paths besides the type.
const PropertyChange strokeLineWidth{"strokeLineWidth", "Stroke Width", nullptr,
                                     Style | RedisplayBefore | DropFinalFillPath | DropDash};
// Cap and join drop the dash but keep the final fill paths.
const PropertyChange strokeLineCap{"strokeLineCap", "Stroke Line Cap", nullptr, Style | RedisplayBefore | DropDash};
const PropertyChange strokeLineJoin{"strokeLineJoin", "Stroke Line Join", nullptr, Style | RedisplayBefore | DropDash};
const PropertyChange strokeColor{"strokeColor", "Stroke Color", nullptr, Style};
// The reverse of the hidden keys: true names the step "Show Stroke Border" and false names it
// "Hide Stroke Border". Both borders share these names.
const PropertyChange stroke1Enabled{"stroke1Enabled", "Show Stroke Border", "Hide Stroke Border", Style};
const PropertyChange stroke2Enabled{"stroke2Enabled", "Show Stroke Border", "Hide Stroke Border", Style};
const PropertyChange stroke1Color{"stroke1Color", "Stroke Border Color", nullptr, Style};
const PropertyChange stroke2Color{"stroke2Color", "Stroke Border Color", nullptr, Style};
const PropertyChange strokeShadowHidden{"strokeShadowHidden", "Hide Stroke Shadow", "Show Stroke Shadow", Style};
const PropertyChange strokeShadowBlur{"strokeShadowBlur", "Stroke Shadow Blur", nullptr, Style};
const PropertyChange strokeShadowOffsetX{"strokeShadowOffsetX", "Stroke Shadow Offset X", nullptr, Style};
const PropertyChange strokeShadowOffsetY{"strokeShadowOffsetY", "Stroke Shadow Offset Y", nullptr, Style};
const PropertyChange strokeShadowColor{"strokeShadowColor", "Stroke Shadow Color", nullptr, Style};

const PropertyChange scaleImage{"scaleImage", "Scale Image", nullptr, Style};
// Style without Sticky: the anchor is per shape.
const PropertyChange imageAnchorRatio{"imageAnchorRatio", "Image Clip", nullptr, Dirty | ContentImage | Redisplay};
// No Sticky either. It adds RedisplayBefore, since the old image's area has to be redrawn too.
const PropertyChange imageIdentifier{"imageIdentifier", "Image", nullptr,
                                     RedisplayBefore | Dirty | ContentImage | Redisplay};
// A filtered shape paints its picture, whose reach the dirty rect holds.
const PropertyChange contentFilterSpecs{"contentFilterSpecs", "Change Filter", nullptr, Dirty};

// No Dirty: horizontal alignment is not among the text keys that mark the dirty rect.
const PropertyChange textAlign{"textAlign", "Text Horizontal Alignment", nullptr, TextStyle};
// Dirty: moving the band between middle, top and bottom changes where the text draws.
const PropertyChange textVerticalAlign{"textVerticalAlign", "Text Vertical Alignment", nullptr, TextStyle | Dirty};
const PropertyChange textAppearanceType{"textAppearanceType", "Text Appearance", nullptr, TextStyle | Dirty};
const PropertyChange textDrawOnPath{"textDrawOnPath", "Draw Text on Path", nullptr, TextStyle | Dirty};
const PropertyChange textShadowHidden{"textShadowHidden", "Hide Text Shadow", "Show Text Shadow", TextStyle | Dirty};
const PropertyChange textShadowBlur{"textShadowBlur", "Text Shadow Blur", nullptr, TextStyle | Dirty};
const PropertyChange textShadowOffsetX{"textShadowOffsetX", "Text Shadow Offset X", nullptr, TextStyle | Dirty};
const PropertyChange textShadowOffsetY{"textShadowOffsetY", "Text Shadow Offset Y", nullptr, TextStyle | Dirty};
const PropertyChange textShadowColor{"textShadowColor", "Text Shadow Color", nullptr, TextStyle};

} // namespace change
} // namespace

// Leaves the user-set mark alone; setGivenTitle sets it as well.
void Shape::setTitle(const QString& v) { setProperty(title_, v, &Shape::setTitle, change::title); }

namespace {

// The mark that someone named a shape, undone and redone with the name.
void markUserSetTitle(Shape& shape, bool set)
{
    // Already in the requested state: no undo action is registered, so undo does not take a step
    // that changes nothing.
    if (shape.userSetTitle() == set)
        return;
    // The captured value is the state before the change. Undoing calls markUserSetTitle with it,
    // which registers the opposite action in turn, and that gives the redo.
    pf::registerUndo(shape.undoManager(), &shape, [was = shape.userSetTitle()](Shape& s) { markUserSetTitle(s, was); });
    shape.setUserSetTitle(set);
}

} // namespace

void Shape::setGivenTitle(const QString& title)
{
    // Groups the mark and the title into one undo step. Marking first means undo restores both
    // together.
    const pf::UndoGrouping step(undoManager());
    markUserSetTitle(*this, true);
    setTitle(title);
}

void Shape::setHidden(bool v) { setProperty(hidden_, v, &Shape::setHidden, change::hidden); }
void Shape::setLocked(bool v) { setProperty(locked_, v, &Shape::setLocked, change::locked); }
void Shape::setOpacity(double v) { setProperty(opacity_, v, &Shape::setOpacity, change::opacity); }

void Shape::setConstrainAspectRatio(bool v)
{
    setProperty(constrainAspectRatio_, v, &Shape::setConstrainAspectRatio, change::constrainAspectRatio);
}

// The frame is set again with undo suspended, so the path is rebuilt and rotated in the same step.
void Shape::setRotationAngle(std::int64_t v)
{
    // The frame jiggle runs as setProperty's after-change action. The two adjustment setters below
    // do the same.
    setProperty(rotationAngle_, v, &Shape::setRotationAngle, change::rotationAngle, [this] { jiggleFrameWithoutUndo(); });
}

void Shape::setAdjustmentRatioX(double v)
{
    setProperty(adjustmentRatioX_, v, &Shape::setAdjustmentRatioX, change::adjustmentRatioX, [this] { jiggleFrameWithoutUndo(); });
}

void Shape::setAdjustmentRatioY(double v)
{
    setProperty(adjustmentRatioY_, v, &Shape::setAdjustmentRatioY, change::adjustmentRatioY, [this] { jiggleFrameWithoutUndo(); });
}

void Shape::setFillType(std::uint64_t v) { setProperty(fillType_, v, &Shape::setFillType, change::fillType); }
void Shape::setFillAngle(std::int64_t v) { setProperty(fillAngle_, v, &Shape::setFillAngle, change::fillAngle); }
void Shape::setFillColor(pf::OptionalColor v) { setProperty(fillColor_, v, &Shape::setFillColor, change::fillColor); }

void Shape::setFillGradientElements(GradientElements v)
{
    // Moved, so the element list is not copied on its way into setProperty.
    setProperty(fillGradientElements_, std::move(v), &Shape::setFillGradientElements, change::fillGradientElements);
}

void Shape::setFillShadowHidden(bool v) { setProperty(fillShadowHidden_, v, &Shape::setFillShadowHidden, change::fillShadowHidden); }
void Shape::setFillShadowBlur(double v) { setProperty(fillShadowBlur_, v, &Shape::setFillShadowBlur, change::fillShadowBlur); }
void Shape::setFillShadowOffsetX(double v) { setProperty(fillShadowOffsetX_, v, &Shape::setFillShadowOffsetX, change::fillShadowOffsetX); }
void Shape::setFillShadowOffsetY(double v) { setProperty(fillShadowOffsetY_, v, &Shape::setFillShadowOffsetY, change::fillShadowOffsetY); }
void Shape::setFillShadowColor(pf::OptionalColor v) { setProperty(fillShadowColor_, v, &Shape::setFillShadowColor, change::fillShadowColor); }

void Shape::setStrokeType(std::uint64_t v) { setProperty(strokeType_, v, &Shape::setStrokeType, change::strokeType); }
void Shape::setStrokeLineWidth(double v) { setProperty(strokeLineWidth_, v, &Shape::setStrokeLineWidth, change::strokeLineWidth); }
void Shape::setStrokeLineCap(std::int32_t v) { setProperty(strokeLineCap_, v, &Shape::setStrokeLineCap, change::strokeLineCap); }
void Shape::setStrokeLineJoin(std::int32_t v) { setProperty(strokeLineJoin_, v, &Shape::setStrokeLineJoin, change::strokeLineJoin); }
void Shape::setStrokeColor(pf::OptionalColor v) { setProperty(strokeColor_, v, &Shape::setStrokeColor, change::strokeColor); }
void Shape::setStroke1Enabled(bool v) { setProperty(stroke1Enabled_, v, &Shape::setStroke1Enabled, change::stroke1Enabled); }
void Shape::setStroke1Color(pf::OptionalColor v) { setProperty(stroke1Color_, v, &Shape::setStroke1Color, change::stroke1Color); }
void Shape::setStroke2Enabled(bool v) { setProperty(stroke2Enabled_, v, &Shape::setStroke2Enabled, change::stroke2Enabled); }
void Shape::setStroke2Color(pf::OptionalColor v) { setProperty(stroke2Color_, v, &Shape::setStroke2Color, change::stroke2Color); }
void Shape::setStrokeShadowHidden(bool v) { setProperty(strokeShadowHidden_, v, &Shape::setStrokeShadowHidden, change::strokeShadowHidden); }
void Shape::setStrokeShadowBlur(double v) { setProperty(strokeShadowBlur_, v, &Shape::setStrokeShadowBlur, change::strokeShadowBlur); }
void Shape::setStrokeShadowOffsetX(double v) { setProperty(strokeShadowOffsetX_, v, &Shape::setStrokeShadowOffsetX, change::strokeShadowOffsetX); }
void Shape::setStrokeShadowOffsetY(double v) { setProperty(strokeShadowOffsetY_, v, &Shape::setStrokeShadowOffsetY, change::strokeShadowOffsetY); }
void Shape::setStrokeShadowColor(pf::OptionalColor v) { setProperty(strokeShadowColor_, v, &Shape::setStrokeShadowColor, change::strokeShadowColor); }

// Switching scaling on centres the anchor again; switching it off fits the frame to the image. Either way
// the image is fetched again.
void Shape::setScaleImage(bool v)
{
    // A scaled picture fills the shape, centred: the anchor goes back to the centre through its own
    // setter, first, so that the same step's undo puts the user's anchor back and the step keeps the
    // scaling's name.
    if (v && !scaleImage_)
        setImageAnchorRatio(pf::Point(0.5, 0.5));
    // The anchor is reset only on an off-to-on switch. Setting true when scaling is already on
    // leaves a user's anchor in place.
    setProperty(scaleImage_, v, &Shape::setScaleImage, change::scaleImage, [this] {
        if (!scaleImage_)
            sizeToFitImage(false);
        // Emptied in both directions, so the picture is fetched again at the new scaling.
        image_ = pf::Image();
    });
}

void Shape::setImageAnchorRatio(const pf::Point& v)
{
    setProperty(imageAnchorRatio_, v, &Shape::setImageAnchorRatio, change::imageAnchorRatio);
}

// The page counts the references to each image identifier, for the shapes it has registered (registering
// and deregistering count the rest, so undo keeps the counts balanced).
void Shape::setImageIdentifier(const QString& v)
{
    // Copied before setProperty overwrites imageIdentifier_. The lambda captures it by reference,
    // so that lambda must not be kept past this call.
    const QString old = imageIdentifier_;
    setProperty(imageIdentifier_, v, &Shape::setImageIdentifier, change::imageIdentifier, [this, &old] {
        // A shape that is not registered, or has no page, changes no count.
        const bool counted = composition_ && composition_->isShapeRegistered(*this);
        // A null identifier was never counted, so it is not decremented. The same holds for the
        // new one below.
        if (counted && !old.isNull())
            composition_->decrementRefCountForImageIdentifier(old);
        image_ = pf::Image();
        if (counted && !imageIdentifier_.isNull())
            composition_->incrementRefCountForImageIdentifier(imageIdentifier_);
    });
}

void Shape::setContentFilterSpecs(FilterSpecs v)
{
    // Its effects are Dirty only. finishChange therefore drops the stored form and sets the dirty
    // rect flag, but requests no redisplay; updateContentFilters runs as the after-change action.
    setProperty(contentFilterSpecs_, std::move(v), &Shape::setContentFilterSpecs, change::contentFilterSpecs,
                [this] { updateContentFilters(); });
}

// A text style change restyles the characters of the text too; both are one undo step, named after the
// setter.
void Shape::setTextAlign(std::uint64_t v)
{
    // The grouping lives to the end of the setter, so the value change and the restyled text
    // registered by Restyle form one step. on is passed as true, so the name is "Text Horizontal
    // Alignment".
    pf::UndoGrouping group(undoManager());
    setProperty(textAlign_, v, &Shape::setTextAlign, change::textAlign, restyleText(change::textAlign, true));
}

void Shape::setTextVerticalAlign(std::uint64_t v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textVerticalAlign_, v, &Shape::setTextVerticalAlign, change::textVerticalAlign, restyleText(change::textVerticalAlign, true));
}

void Shape::setTextAppearanceType(std::uint64_t v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textAppearanceType_, v, &Shape::setTextAppearanceType, change::textAppearanceType, restyleText(change::textAppearanceType, true));
}

void Shape::setTextDrawOnPath(bool v)
{
    pf::UndoGrouping group(undoManager());
    // on follows v, but this key has no off name, so either value names the step "Draw Text on
    // Path".
    setProperty(textDrawOnPath_, v, &Shape::setTextDrawOnPath, change::textDrawOnPath, restyleText(change::textDrawOnPath, v));
}

void Shape::setTextShadowHidden(bool v)
{
    pf::UndoGrouping group(undoManager());
    // on follows v: true names the step "Hide Text Shadow", false names it "Show Text Shadow".
    setProperty(textShadowHidden_, v, &Shape::setTextShadowHidden, change::textShadowHidden, restyleText(change::textShadowHidden, v));
}

void Shape::setTextShadowBlur(double v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textShadowBlur_, v, &Shape::setTextShadowBlur, change::textShadowBlur, restyleText(change::textShadowBlur, true));
}

void Shape::setTextShadowOffsetX(double v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textShadowOffsetX_, v, &Shape::setTextShadowOffsetX, change::textShadowOffsetX, restyleText(change::textShadowOffsetX, true));
}

void Shape::setTextShadowOffsetY(double v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textShadowOffsetY_, v, &Shape::setTextShadowOffsetY, change::textShadowOffsetY, restyleText(change::textShadowOffsetY, true));
}

void Shape::setTextShadowColor(pf::OptionalColor v)
{
    pf::UndoGrouping group(undoManager());
    setProperty(textShadowColor_, v, &Shape::setTextShadowColor, change::textShadowColor, restyleText(change::textShadowColor, true));
}

void Shape::Restyle::operator()() const
{
    // clearTextAttributes resets the cached attributes and size, then rewrites the text through
    // setAttributedText. That setter registers its own undo, named "Edit Text", so the name is set
    // again below, after it.
    shape->clearTextAttributes();
    // Storing the restyled text named the step "Edit Text"; the menu shows the setter's name.
    if (pf::UndoManager* undo = shape->undoManager())
        undo->setActionName(actionName(*change, on));
}

QString Shape::actionName(const PropertyChange& change, bool on)
{
    // When on is true, or there is no off name, actionName is used; only when on is false and an
    // off name exists is the off name used. For example, hidden set to false gives "Show Object".
    // The names are read as Latin-1 before being localized.
    return pf::localized(QString::fromLatin1(on || !change.actionNameWhenOff ? change.actionName : change.actionNameWhenOff));
}

void Shape::writeSticky(const char* key, const pf::Value& value)
{
    // A literal key written into the shape class's sticky store. Note that the value comes first
    // and the key second.
    shapeClass().setStickyObjectForLiteralKey(value, key);
}

void Shape::writeStickyColor(const char* key, const pf::OptionalColor& color)
{
    // The colour counterpart of writeSticky, through the class's sticky colour store.
    shapeClass().setStickyColorForLiteralKey(color, key);
}

// Applies the flags in a fixed order. Each flag is tested on its own, so any combination works.
void Shape::finishChange(unsigned effects)
{
    // A redisplay request drops the form itself.
    if (!(effects & (Redisplay | RedisplayPalettes | RedisplayMarksPalettes)))
        storedForms::drop(this);
    // Set before the redisplay steps below, because they redraw over dirtyRect().
    if (effects & Dirty)
        setDirtyRectFlag();
    if (effects & DropGradient)
        gradient_.reset();
    if (effects & DropFinalFillPath) {
        // Both carry the unstroked shape's half-point shift: a gradient left behind is clipped by it.
        dropFinalFillPaths();
    }
    if (effects & DropDash)
        strokeLineDash_.reset();
    // Refreshed after the gradient, the final fill paths and the dash are dropped.
    if (effects & ContentImage)
        updateContentImage();
    if (effects & Redisplay)
        setNeedsDisplay();
    // Redraws the dirty rect and also updates the palettes (second argument true).
    if (effects & RedisplayPalettes)
        setNeedsDisplayInRectUpdatePalettes(dirtyRect(), true);
    if (effects & RedisplayMarksPalettes) {
        // The stamps are renewed even off a page; the request to redraw the marks needs
        // composition_.
        renewDisplayStamps();
        if (composition_)
            composition_->setNeedsDisplayOfMarksInRect(dirtyRect(), true);
    }
}
