/*
 * Builds the geometry panels and implements their lock rule and actions. A bit set of optional
 * parts picks which rows a panel has. Each facet name in `registerFacets` is paired with a class
 * maker and a builder that captures its parts. `buildGeometryPanel` lays the rows out top to
 * bottom and binds the fields to the selection's keys. The size-to-fit and flip buttons call the
 * typed facet, which checks `isSelectionEditable` before it acts.
 */
#include "palettes/GeometryFacet.h"

#include "manipulators/Manipulator.h"
#include "palettes/FacetControls.h"
#include "palettes/FacetRegistry.h"
#include "palettes/InspectorViewController.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QPushButton>

using namespace facetcontrols;

bool GeometryFacet::isSelectionEditable() const
{
    // With no inspector, the grouping check is skipped and only the lock state decides.
    return isSelectionCompletelyUnlocked() && !(inspector() && inspector()->isSelectionGrouped());
}

void TextGeometryFacet::sizeToFit(bool optionHeld)
{
    if (isSelectionEditable() && selectedObject())
        selectedObject()->sizeToFitText(optionHeld);
}

void FlipGeometryFacet::flip()
{
    // The same rule as every other geometry edit: a locked or grouped selection is not flipped.
    if (!isSelectionEditable() || !selectedObject())
        return;
    // A value that cannot be read as a bool counts as not flipped. The negation is then written as
    // an integer: true writes 0, false writes 1.
    const bool flipped = selectedObject()->valueForKeyPath(QStringLiteral("flipped")).get<bool>().value_or(false);
    selectedObject()->setValueForKeyPath(pf::Variant(std::int64_t(flipped ? 0 : 1)), QStringLiteral("flipped"));
}

namespace {

// Bit flags for the optional rows. The position and size rows are always built.
enum Parts : unsigned {
    Rotation = 1u << 0,
    Constrain = 1u << 1,
    Sides = 1u << 2,
    SizeToFit = 1u << 3,
    Flip = 1u << 4,
};

constexpr double rowHeight = 26;

pf::View* buildGeometryPanel(Facet& facet, unsigned parts)
{
    // Example: a polygon panel (Rotation | Sides) has 2 + 1 + 1 = 4 rows, so the panel is 4 × 26 +
    // 10 = 114 high. Constrain, Sides, Size to Fit and Flip all share the one last row.
    int rows = 2 + ((parts & Rotation) ? 1 : 0) + ((parts & (Constrain | Sides | SizeToFit | Flip)) ? 1 : 0);
    pf::View* panel = makePanel(rows * rowHeight + 10);
    // Positions may be negative; sizes start at zero.
    const NumberFormat position{-Shape::displayFrameLimit, Shape::displayFrameLimit, 1, 1, {}};
    const NumberFormat size{0, Shape::displayFrameLimit, 1, 1, {}, 1, true};
    double y = 6;
    // Two labelled fields on one row, enabled together and known by their outlets.
    // The panel follows the lock rule (Facet::isSelectionEditable); a pair may add a rule of its own.
    const auto pair = [&](const char* firstLabel, const char* firstKey, const char* firstOutlet,
                          const char* secondLabel, const char* secondKey, const char* secondOutlet,
                          const NumberFormat& format, const char* enabledKey) {
        label(panel, QString::fromLatin1(firstLabel), pf::Rect(8, y, 18, 22));
        QDoubleSpinBox* first = numberField(facet, panel, pf::Rect(26, y, 80, 22), selected(firstKey), format);
        label(panel, QString::fromLatin1(secondLabel), pf::Rect(114, y, 18, 22));
        QDoubleSpinBox* second = numberField(facet, panel, pf::Rect(132, y, 80, 22), selected(secondKey), format);
        // Without an enabling key, the pair follows only the panel's lock rule.
        if (enabledKey)
            enableWith(facet, QString::fromLatin1(enabledKey), {first, second});
        facet.setOutlet(QString::fromLatin1(firstOutlet), first);
        facet.setOutlet(QString::fromLatin1(secondOutlet), second);
        // `y` is captured by reference, so each pair moves the next row down.
        y += rowHeight;
    };
    pair("X", "displayFrameX", "xField", "Y", "displayFrameY", "yField", position, nullptr);
    // Width and height are enabled only while the selection's "sizeEditable" is true.
    pair("W", "displayFrameWidth", "widthField", "H", "displayFrameHeight", "heightField", size, "sizeEditable");
    if (parts & Rotation) {
        label(panel, QStringLiteral("Rotation"), pf::Rect(10, y, 100, 22));
        QDoubleSpinBox* angle = numberField(facet, panel, pf::Rect(132, y, 80, 22), selected("rotationAngle"),
                                            NumberFormat{-360, 360, 0, 1, QStringLiteral("°")});
        facet.setOutlet(QStringLiteral("rotationField"), angle);
        y += rowHeight;
    }
    // No row advance follows, because this part shares the last row with the others.
    if (parts & Constrain) {
        QCheckBox* constrain = checkBox(facet, panel, pf::Rect(10, y, 200, 22), QStringLiteral("Constrain proportions"),
                                        selected("constrainAspectRatio"));
        facet.setOutlet(QStringLiteral("constrainCheckBox"), constrain);
    }
    if (parts & Sides) {
        label(panel, QStringLiteral("Sides"), pf::Rect(10, y, 60, 22));
        QComboBox* sides = popUp(facet, panel, pf::Rect(132, y, 80, 22), selected("numberOfSides"),
                                 {{"5", 5}, {"6", 6}, {"7", 7}, {"8", 8}});
        facet.setOutlet(QStringLiteral("sidesPopUpButton"), sides);
    }
    const auto actionButton = [&](const QString& title, const QString& outlet, auto action) {
        auto* button = new QPushButton(title, panel);
        button->setGeometry(QRect(132, int(y), 80, 22));
        facet.setOutlet(outlet, button);
        // With the button as the connection's context, the connection ends when the button is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, button, action);
    };
    if (parts & SizeToFit) {
        // This cast holds only because every kind with SizeToFit is made by
        // `maker<TextGeometryFacet>`. The same applies to Flip and `maker<FlipGeometryFacet>`
        // below.
        auto* text = static_cast<TextGeometryFacet*>(&facet);
        actionButton(QStringLiteral("Size to Fit"), QStringLiteral("sizeToFitButton"), [text] {
            // The Alt/Option key is read at click time and passed on as the size-to-fit option.
            text->sizeToFit(QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
        });
    }
    if (parts & Flip) {
        auto* flipper = static_cast<FlipGeometryFacet*>(&facet);
        actionButton(QStringLiteral("Flip"), QStringLiteral("flipButton"), [flipper] { flipper->flipArc(); });
    }
    // The X field takes the keyboard first when the panel is entered.
    facet.setFirstKeyView(facet.outlet(QStringLiteral("xField")));
    return panel;
}

template <class F>
FacetRegistry::Maker maker()
{
    return [](InspectorViewController* inspector, const FacetClassInfo& info) -> std::shared_ptr<Facet> {
        return std::make_shared<F>(inspector, info);
    };
}

} // namespace

void GeometryFacet::registerFacets()
{
    struct Kind {
        const char* name;
        unsigned parts;
        FacetRegistry::Maker make;
    };
    const Kind kinds[] = {
        {"GeometryFacet", Rotation | Constrain, maker<GeometryFacet>()},
        {"GeometryNoConstrainFacet", Rotation, maker<GeometryFacet>()},
        {"GeometryNoConstrainNoRotationFacet", 0, maker<GeometryFacet>()},
        {"PolygonGeometryFacet", Rotation | Sides, maker<GeometryFacet>()},
        {"TextGeometryFacet", Rotation | SizeToFit, maker<TextGeometryFacet>()},
        {"PathGeometryFacet", Rotation | Constrain, maker<GeometryFacet>()},
        {"ClassifierGeometryFacet", Rotation | SizeToFit, maker<TextGeometryFacet>()},
        {"LoupeGeometryFacet", 0, maker<GeometryFacet>()},
        {"ArcGeometryFacet", Flip, maker<FlipGeometryFacet>()},
        {"SegmentedLineGeometryFacet", Flip, maker<FlipGeometryFacet>()},
    };
    for (const Kind& kind : kinds) {
        const QString name = QString::fromLatin1(kind.name);
        FacetRegistry::registerMaker(name, kind.make);
        // `parts` is copied into each builder, so each registered name keeps its own set of rows.
        const unsigned parts = kind.parts;
        pf::registerViewBuilder(name, [parts](pf::Responder* owner) -> pf::View* {
            auto* facet = dynamic_cast<Facet*>(owner);
            // A responder that is not a `Facet` gets no panel.
            return facet ? buildGeometryPanel(*facet, parts) : nullptr;
        });
    }
}
