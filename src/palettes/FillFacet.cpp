/*
 * Builds and drives the inspector's opacity, fill and stroke panels. Registration ties facet names
 * to makers and panel builders. The builders place controls bound to selected keys and store the
 * ones needed later as named outlets, which the facets look up again by name. startObservingObject
 * observes the selection's keys and replays each one once, so the panel opens with the current
 * values; after that, observeValueForSelectedObjectKeyPath updates the controls for one key at a
 * time. For fills, the type chooses between the colour button and the gradient control, and
 * showing the gradient row changes the panel's height; the gradient control's delegate callbacks
 * write stop edits back to the selection.
 */
#include "palettes/FillFacet.h"

#include "manipulators/Manipulator.h"
#include "model/StoredNumbers.h"
#include "palettes/FacetControls.h"
#include "palettes/InspectorCells.h"
#include "palettes/FacetRegistry.h"
#include "palettes/InspectorViewController.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>

#include <memory>

using namespace facetcontrols;

namespace {

const QString fillTypeKey = QStringLiteral("fillType");
const QString gradientElementsKey = QStringLiteral("fillGradientElements");

// A missing or non-integer value reads as 0. For fillType that means Color, and for strokeType it
// means Solid.
std::int64_t integerOf(const pf::Variant& value)
{
    return value.get<std::int64_t>().value_or(0);
}

// Nothing selected: no colour panel, the type pop-up on its first item, every colour button off, disabled
// and empty.
void showNoSelection(Facet& facet, const char* popUpOutlet)
{
    // A facet without this outlet, or whose outlet is not a combo box, keeps its pop-up as it is,
    // but its colour buttons are still cleared.
    if (auto* popUp = dynamic_cast<QComboBox*>(facet.outlet(QString::fromLatin1(popUpOutlet))))
        popUp->setCurrentIndex(0);
    clearColorButtons(facet);
}

pf::View* buildOpacityPanel(Facet& facet)
{
    pf::View* panel = makePanel(36);
    QSlider* slider = unitSlider(facet, panel, pf::Rect(10, 7, 120, 22), selected("opacity"), 100);
    // The slider and the field are bound to the same "opacity" key, so a change made through
    // either one shows in the other.
    QDoubleSpinBox* percent = numberField(facet, panel, pf::Rect(138, 7, 74, 22), selected("opacity"),
                                          NumberFormat{0, 100, 0, 1, QStringLiteral(" %"), 100});
    groupSliderDrags(facet, slider);
    facet.setOutlet(QStringLiteral("opacitySlider"), slider);
    facet.setOutlet(QStringLiteral("opacityField"), percent);
    facet.setFirstKeyView(percent);
    return panel;
}

// The fill panel: the type row, the gradient row (shown for gradient fills only), then the angle and
// shadow rows.
constexpr double gradientRowY = 34;
constexpr double gradientRowHeight = 38;
// The gradient row plus a 6-point gap, 44 points. The rows below move down by this much when the
// gradient is shown.
constexpr double gradientRowStep = gradientRowHeight + 6;
constexpr double belowRowsHeight = 54;

double fillPanelHeight(bool gradientShown)
{
    // Hidden: 34 + 54 = 88. Shown: 34 + 44 + 54 = 132.
    return gradientRowY + (gradientShown ? gradientRowStep : 0) + belowRowsHeight;
}

pf::View* buildFillPanel(FillFacet& facet)
{
    // The panel starts at the hidden-gradient height because the gradient starts hidden;
    // showGradientRow grows it once a gradient type is shown.
    pf::View* panel = makePanel(fillPanelHeight(false));
    // The tags, not the positions, are the stored fillType values, so "None" stores 5. Type 0 is
    // the only one that enables the colour button, and types 1 to 4 count as gradients.
    QComboBox* type = popUp(facet, panel, pf::Rect(10, 6, 140, 22), selected("fillType"),
                            {{"Color", 0}, {"Linear Gradient", 1}, {"Radial Gradient", 2}, {"None", 5}});
    facet.setOutlet(QStringLiteral("fillTypePopUpButton"), type);
    colorButton(facet, panel, pf::Rect(164, 6, 44, 22), 901, "fillColorButton");
    // The gradient sits at the same y as the rows below it. Only the move in showGradientRow keeps
    // the two from overlapping.
    auto* gradient = new QVGradientControl(pf::Rect(10, gradientRowY, 200, gradientRowHeight), panel);
    facet.setOutlet(QStringLiteral("fillGradientControl"), gradient);
    gradient->hide();
    // The rows under the gradient move up into its place while it is hidden (FillFacet::showGradientRow).
    auto* below = new pf::View(pf::Rect(0, gradientRowY, panelWidth, belowRowsHeight), panel);
    facet.setOutlet(QStringLiteral("rowsBelowGradient"), below);
    label(below, QStringLiteral("Angle"), pf::Rect(10, 0, 60, 22));
    QDoubleSpinBox* angle = numberField(facet, below, pf::Rect(132, 0, 80, 22), selected("fillAngle"),
                                        NumberFormat{-360, 360, 0, 1, QStringLiteral("°")});
    // The angle field is enabled only while the named transformer, applied to fillType, answers
    // true.
    facet.bindings().bindEnabled(*angle, facet, selected("fillType"), QStringLiteral("QVIsLinearGradientFillType"));
    facet.setOutlet(QStringLiteral("fillAngleField"), angle);
    shadowRow(facet, below, 26, "fillShadowHidden", 906);
    facet.setFirstKeyView(type);
    return panel;
}

pf::View* buildStrokePanel(Facet& facet)
{
    pf::View* panel = makePanel(140);
    QComboBox* type = popUp(facet, panel, pf::Rect(10, 6, 140, 22), selected("strokeType"),
                            {{"Solid", 0}, {"Dashed", 1}, {"Dotted", 2}, {"None", 3}});
    facet.setOutlet(QStringLiteral("strokeTypePopUpButton"), type);
    colorButton(facet, panel, pf::Rect(164, 6, 44, 22), 904, "strokeColorButton");
    label(panel, QStringLiteral("Width"), pf::Rect(10, 34, 60, 22));
    QDoubleSpinBox* width = numberField(facet, panel, pf::Rect(132, 34, 80, 22), selected("strokeLineWidth"),
                                        NumberFormat{0, strokeLineWidthLimit, 1, 1, QStringLiteral(" pt")});
    label(panel, QStringLiteral("Cap"), pf::Rect(10, 60, 40, 22));
    QWidget* cap = segments(facet, panel, pf::Rect(62, 60, 150, 22), selected("strokeLineCap"),
                            {{"Butt", 0}, {"Round", 1}, {"Square", 2}}, LineCapSegmentedCell::drawSegment);
    label(panel, QStringLiteral("Join"), pf::Rect(10, 86, 40, 22));
    QWidget* join = segments(facet, panel, pf::Rect(62, 86, 150, 22), selected("strokeLineJoin"),
                             {{"Miter", 0}, {"Round", 1}, {"Bevel", 2}}, LineJoinSegmentedCell::drawSegment);
    facet.setOutlet(QStringLiteral("strokeLineWidthField"), width);
    facet.setOutlet(QStringLiteral("strokeLineCapControl"), cap);
    facet.setOutlet(QStringLiteral("strokeLineJoinControl"), join);
    shadowRow(facet, panel, 112, "strokeShadowHidden", 905);
    facet.setFirstKeyView(type);
    return panel;
}

} // namespace

// ---- fill ----

FillFacet::~FillFacet()
{
    // Clears the delegate so the control keeps no pointer to this facet once the facet has ended.
    if (QVGradientControl* control = fillGradientControl())
        control->setDelegate(nullptr);
}

QVGradientControl* FillFacet::fillGradientControl() const
{
    return dynamic_cast<QVGradientControl*>(outlet(QStringLiteral("fillGradientControl")));
}

QComboBox* FillFacet::fillTypePopUpButton() const
{
    return dynamic_cast<QComboBox*>(outlet(QStringLiteral("fillTypePopUpButton")));
}

void FillFacet::loadContentView()
{
    // The base call builds the content view through the registered builder. The gradient outlet
    // exists only after this call.
    Facet::loadContentView();
    if (QVGradientControl* control = fillGradientControl()) {
        control->setDelegate(this);
        control->setAction([this](QVGradientControl& c) {
            // Clicking the control opens the colour panel for its selected stop, passing the
            // control's tag and state.
            showColorPanel(ColorPanelRequest{c.tag(), c.state(), c.selectedIndex(), nullptr});
        });
        // The provider is asked whenever it is needed, so the undo manager follows the facet's
        // current state rather than its state at load time.
        control->setUndoManagerProvider([this] { return undoManagerOf(*this); });
    }
}

void FillFacet::startObservingObject(Manipulator* selection)
{
    // With no selection, no keys are observed; the panel is reset and the gradient is disabled.
    if (!selection) {
        showNoSelection(*this, "fillTypePopUpButton");
        if (QVGradientControl* control = fillGradientControl())
            control->setEnabled(false);
        return;
    }
    const QStringList keys{fillTypeKey, QStringLiteral("fillColor"), gradientElementsKey,
                           QStringLiteral("fillShadowHidden"), QStringLiteral("fillShadowColor")};
    observeSelectedObjectKeyPaths(keys);
    // Replays every observed key once. fillType comes first, so the type is applied before the
    // stops and the colours.
    for (const QString& key : keys)
        observeValueForSelectedObjectKeyPath(key);
}

void FillFacet::observeValueForSelectedObjectKeyPath(const QString& keyPath)
{
    Manipulator* selection = selectedObject();
    if (!selection)
        return;
    // The gradient is edited in one shape at a time (and, with the panel, never in a locked one).
    const bool gradientEditable = !hasMultipleSelection();
    QVGradientControl* control = fillGradientControl();
    if (keyPath == QLatin1String("fillColor") || keyPath == QLatin1String("fillShadowColor")) {
        showColor(*this, keyPath);
    } else if (keyPath == gradientElementsKey) {
        if (control) {
            // The control edits its own copy; the selection hears of it through the delegate.
            control->setElements(gradientElementsFromVariant(selection->valueForKeyPath(gradientElementsKey)));
            control->setEnabled(gradientEditable);
        }
    } else if (keyPath == QLatin1String("fillShadowHidden")) {
        showShadowHidden(*this, keyPath);
    } else if (keyPath == fillTypeKey) {
        const std::int64_t type = integerOf(selection->valueForKeyPath(fillTypeKey));
        ColorButton* colorButton = colorButtonForKey(QStringLiteral("fillColor"));
        // Any change of type first turns off the fill colour button.
        if (colorButton)
            turnOff(*this, *colorButton);
        // Example: type 2 (Radial) hides the colour button and shows the gradient, enabled for a
        // single selection. Type 5 (None) keeps the colour button visible but disabled, since only
        // type 0 enables it.
        const bool gradient = type >= 1 && type <= 4;
        if (colorButton) {
            colorButton->setVisible(!gradient);
            colorButton->setEnabled(type == 0);
        }
        if (control) {
            control->setVisible(gradient);
            control->setEnabled(gradient && gradientEditable);
            // A gradient that becomes visible shows the selection's current stops.
            if (gradient)
                control->setElements(gradientElementsFromVariant(selection->valueForKeyPath(gradientElementsKey)));
        }
        showGradientRow(gradient);
    }
}

void FillFacet::showGradientRow(bool shown)
{
    QWidget* below = outlet(QStringLiteral("rowsBelowGradient"));
    pf::View* panel = isContentViewLoaded() ? contentView() : nullptr;
    if (!below || !panel)
        return;
    // Moves the rows below the gradient to y 34, or to y 78 when the gradient is shown.
    below->move(below->x(), int(gradientRowY + (shown ? gradientRowStep : 0)));
    const double height = fillPanelHeight(shown);
    // When the height is unchanged, the inspector is not told of a change. The rows have already
    // been moved above.
    if (height == contentViewHeight())
        return;
    pf::Rect frame = panel->frame();
    frame.size.height = height;
    panel->setFrame(frame);
    setContentViewHeight(height);
    // The inspector is told only after both the frame and the stored height hold the new value.
    if (InspectorViewController* palette = inspector())
        palette->facetHeightDidChange();
}

void FillFacet::gradientControlElementsDidChange(QVGradientControl& control)
{
    Manipulator* selection = selectedObject();
    if (!selection)
        return;
    // When the edit is refused, the selection's stops are shown again, undoing the control's
    // change on screen.
    if (!mayEdit(*this, control)) {
        // Refused: the control shows the selection's stops again.
        observeValueForSelectedObjectKeyPath(gradientElementsKey);
        return;
    }
    // The whole list of stops is written back as one value.
    selection->setValueForKeyPath(variantFromGradientElements(control.elements()), gradientElementsKey);
}

void FillFacet::gradientControlDidRemoveElementAtIndex(QVGradientControl&, std::size_t index)
{
    // Only matters while the colour panel is editing a gradient stop.
    if (currentColorPanelKey() != gradientElementsKey)
        return;
    // Keeps the colour panel on the same stop. Example: editing stop 3 and removing stop 1 gives
    // 2; removing stop 3 gives -1 (no stop); removing stop 5 leaves 3.
    const std::int64_t edited = currentSelectedIndex();
    if (edited == std::int64_t(index))
        setCurrentSelectedIndex(-1);
    else if (edited > std::int64_t(index))
        setCurrentSelectedIndex(edited - 1);
}

// ---- stroke ----

QComboBox* StrokeFacet::strokeTypePopUpButton() const
{
    return dynamic_cast<QComboBox*>(outlet(QStringLiteral("strokeTypePopUpButton")));
}

void StrokeFacet::startObservingObject(Manipulator* selection)
{
    if (!selection) {
        showNoSelection(*this, "strokeTypePopUpButton");
        return;
    }
    observeSelectedObjectKeyPaths({QStringLiteral("strokeColor"), QStringLiteral("strokeType"),
                                   QStringLiteral("strokeShadowHidden"), QStringLiteral("strokeShadowColor")});
    // strokeType is replayed first, in a different order from the list of observed keys.
    for (const char* key : {"strokeType", "strokeColor", "strokeShadowHidden", "strokeShadowColor"})
        observeValueForSelectedObjectKeyPath(QString::fromLatin1(key));
}

void StrokeFacet::observeValueForSelectedObjectKeyPath(const QString& keyPath)
{
    Manipulator* selection = selectedObject();
    if (!selection)
        return;
    if (keyPath == QLatin1String("strokeColor") || keyPath == QLatin1String("strokeShadowColor")) {
        showColor(*this, keyPath);
    } else if (keyPath == QLatin1String("strokeShadowHidden")) {
        showShadowHidden(*this, keyPath);
    } else if (keyPath == QLatin1String("strokeType")) {
        if (ColorButton* button = colorButtonForKey(QStringLiteral("strokeColor"))) {
            turnOff(*this, *button);
            // Stroke type 3 is "None" in the pop-up, so the stroke colour button is disabled for
            // it.
            button->setEnabled(integerOf(selection->valueForKeyPath(keyPath)) != 3);
        }
    }
}

// ---- registration ----

void FillFacet::registerStyleFacets()
{
    // Each maker and builder is registered under the facet's name. Opacity gets a builder only,
    // usable by any Facet.
    FacetRegistry::registerMaker(QStringLiteral("FillFacet"), [](InspectorViewController* inspector, const FacetClassInfo& info) {
        return std::make_shared<FillFacet>(inspector, info);
    });
    FacetRegistry::registerMaker(QStringLiteral("StrokeFacet"),
                                 [](InspectorViewController* inspector, const FacetClassInfo& info) {
                                     return std::make_shared<StrokeFacet>(inspector, info);
                                 });
    pf::registerViewBuilder(QStringLiteral("OpacityFacet"), [](pf::Responder* owner) -> pf::View* {
        auto* facet = dynamic_cast<Facet*>(owner);
        return facet ? buildOpacityPanel(*facet) : nullptr;
    });
    pf::registerViewBuilder(QStringLiteral("FillFacet"), [](pf::Responder* owner) -> pf::View* {
        // The fill builder needs a FillFacet; any other owner gets no panel.
        auto* facet = dynamic_cast<FillFacet*>(owner);
        return facet ? buildFillPanel(*facet) : nullptr;
    });
    pf::registerViewBuilder(QStringLiteral("StrokeFacet"), [](pf::Responder* owner) -> pf::View* {
        auto* facet = dynamic_cast<Facet*>(owner);
        return facet ? buildStrokePanel(*facet) : nullptr;
    });
}
