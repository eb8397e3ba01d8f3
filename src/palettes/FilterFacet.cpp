/*
 * Builds and drives the filter panel, an item table of the edited shape's content filters with
 * enabled, type and slider value columns. The facet keeps one shape in `edited_`, observing its
 * "contentFilterSpecs" so that `filterChanged` reloads the table and redraws the shape. As the
 * table's owner it answers counts, items, slider ranges and edits. Every edit copies the shape's
 * list, changes the copy and hands it back through `setContentFilterSpecs`. The panel reaches the
 * facet only through the "tableView" outlet set when the view is built.
 */
#include "palettes/FilterFacet.h"

#include "manipulators/Manipulator.h"
#include "model/Shape.h"
#include "model/UserDefaults.h"
#include "palettes/FacetControls.h"
#include "palettes/FacetRegistry.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QTableView>

#include <algorithm>

namespace {

// The table shows as many rows as a shape may have filters, under its header, with the add and remove
// buttons below: a scroller would take the room of the value column.
double filterTableHeight()
{
    // Example: a maximum of 3 filters gives 24 + 3 × 20 + 2 + 24 = 110.
    constexpr double header = 24, row = 20, frame = 2, buttons = 24;
    // A maximum of zero or below still leaves room for one row.
    const double rows = double(std::max<std::int64_t>(UserDefaults::instance().maxFiltersPerObject(), 1));
    return header + rows * row + frame + buttons;
}

pf::View* buildFilterPanel(FilterFacet& facet)
{
    const double tableHeight = filterTableHeight();
    // The 12 extra points are the table's 6-point top offset plus the same margin below it.
    pf::View* panel = facetcontrols::makePanel(tableHeight + 12);
    ItemTableColumn type{QStringLiteral("type"), QStringLiteral("Filter"), ItemTableColumn::Kind::Choice, 96, {}};
    // Each catalogue entry becomes one choice, its localized name shown and its type stored as an
    // integer.
    for (const auto& info : facet.allFilterInfos())
        type.choices.emplace_back(info->localizedName(), std::int64_t(info->type()));
    auto* table = new ItemTable(facet, pf::Rect(10, 6, 200, tableHeight),
                                {{QStringLiteral("enabled"), QStringLiteral("On"), ItemTableColumn::Kind::Check, 30, {}},
                                 std::move(type),
                                 {QStringLiteral("sliderValue"), QStringLiteral("Value"), ItemTableColumn::Kind::Slider, 70, {}}},
                                QString::fromLatin1(FilterFacet::RowPasteboardType), panel);
    // The buttons are enabled by named value transformers over the row count: add while under the
    // filter maximum, remove while any row exists.
    table->setAddEnabledTransformer(QStringLiteral("QVCollectionCountIsLessThanFilterMax"));
    table->setRemoveEnabledTransformer(QStringLiteral("QVCollectionCountIsGreaterThanZero"));
    // `tableView()` finds the table by this outlet name; without it the add and remove actions
    // fall back to an `ItemArrayController`.
    facet.setOutlet(QStringLiteral("tableView"), table);
    facet.setFirstKeyView(table->tableView());
    return panel;
}

} // namespace

FilterFacet::FilterFacet(InspectorViewController* inspector, const FacetClassInfo& info)
    : Facet(inspector, info), allFilterInfos_(FilterInfo::allFilterInfos())
{
}

FilterFacet::~FilterFacet() = default;

ItemTable* FilterFacet::tableView() const { return dynamic_cast<ItemTable*>(outlet(QStringLiteral("tableView"))); }

void FilterFacet::startObservingObject(Manipulator* selection)
{
    // One shape's list: the facet is not offered for several, and a list of several is none of theirs.
    const bool same = edited_.take(selection, QStringLiteral("contentFilterSpecs"), [this] { filterChanged(); });
    if (ItemTable* table = tableView())
        table->showList(same);
}

void FilterFacet::stopObservingObject(Manipulator*) { edited_.drop(); }

void FilterFacet::insertFilterSpec()
{
    // With a table, the table performs the add. Without one, a controller over this facet does it,
    // and only a successful add refreshes the panel.
    if (ItemTable* table = tableView())
        table->addItem();
    else if (ItemArrayController controller(*this); controller.add())
        filterChanged();
}

void FilterFacet::removeFilterSpec()
{
    if (ItemTable* table = tableView())
        table->removeItem();
    else if (ItemArrayController controller(*this); controller.remove())
        filterChanged();
}

void FilterFacet::filterChanged()
{
    if (ItemTable* table = tableView())
        table->reload();
    // The shape draws from a picture made with its filters: make it again and show it.
    if (const auto shape = edited_.shape())
        shape->update();
}

std::size_t FilterFacet::itemCount() const
{
    // No edited shape reads as an empty list.
    const auto shape = edited_.shape();
    return shape ? shape->contentFilterSpecs().size() : 0;
}

std::shared_ptr<pf::Object> FilterFacet::itemAtIndex(std::size_t index) const
{
    const auto shape = edited_.shape();
    // An index past the end yields null rather than throwing.
    if (!shape || index >= shape->contentFilterSpecs().size())
        return nullptr;
    return shape->contentFilterSpecs()[index];
}

std::shared_ptr<pf::Object> FilterFacet::newItem() const { return FilterSpec::filterSpec(); }

std::shared_ptr<pf::Object> FilterFacet::copyOfItem(const pf::Object& item) const
{
    const auto* spec = dynamic_cast<const FilterSpec*>(&item);
    return spec ? spec->copy() : nullptr;
}

std::int64_t FilterFacet::maximumItemCount() const { return UserDefaults::instance().maxFiltersPerObject(); }

bool FilterFacet::insertItemAtIndex(const std::shared_ptr<pf::Object>& item, std::size_t index)
{
    const auto shape = edited_.shape();
    auto spec = std::dynamic_pointer_cast<FilterSpec>(item);
    // The index may equal the size, which appends: with two filters, index 2 appends and index 3
    // is refused.
    if (!shape || !spec || index > shape->contentFilterSpecs().size())
        return false;
    // The shape's list is copied and replaced whole, never changed in place.
    FilterSpecs specs = shape->contentFilterSpecs();
    specs.insert(specs.begin() + std::ptrdiff_t(index), std::move(spec));
    shape->setContentFilterSpecs(std::move(specs));
    return true;
}

bool FilterFacet::removeItemAtIndex(std::size_t index)
{
    const auto shape = edited_.shape();
    if (!shape || index >= shape->contentFilterSpecs().size())
        return false;
    FilterSpecs specs = shape->contentFilterSpecs();
    specs.erase(specs.begin() + std::ptrdiff_t(index));
    shape->setContentFilterSpecs(std::move(specs));
    return true;
}

bool FilterFacet::setItemValueForKey(std::size_t index, const pf::Variant& value, const QString& key)
{
    const auto shape = edited_.shape();
    // Only these three column keys can be set; any other key is refused.
    if (!shape || index >= shape->contentFilterSpecs().size()
        || (key != QLatin1String("enabled") && key != QLatin1String("type") && key != QLatin1String("sliderValue")))
        return false;
    const FilterSpec& current = *shape->contentFilterSpecs()[index];
    // An unchanged value sets nothing and reports no change.
    if (current.valueForKey(key) == value)
        return false;
    // The filter in the list stays as it was (undo hands it back); the list takes an edited copy.
    std::shared_ptr<FilterSpec> edited = current.copy();
    edited->setValueForKey(value, key);
    FilterSpecs specs = shape->contentFilterSpecs();
    specs[index] = std::move(edited);
    shape->setContentFilterSpecs(std::move(specs));
    return true;
}

pf::UndoManager* FilterFacet::itemUndoManager() const
{
    const auto shape = edited_.shape();
    return shape ? shape->undoManager() : nullptr;
}

std::pair<double, double> FilterFacet::sliderRangeForItem(std::size_t index) const
{
    const auto spec = std::dynamic_pointer_cast<FilterSpec>(itemAtIndex(index));
    // An unknown row gets a 0 to 1 slider.
    return spec ? std::pair{spec->minSliderValue(), spec->maxSliderValue()} : std::pair{0.0, 1.0};
}

bool FilterFacet::sliderEnabledForItem(std::size_t index) const
{
    const auto spec = std::dynamic_pointer_cast<FilterSpec>(itemAtIndex(index));
    return spec && spec->sliderEnabled();
}

void FilterFacet::registerFacet()
{
    // The maker and the view builder are registered under the same name, so a facet made by name
    // finds its panel builder by that name.
    FacetRegistry::registerMaker(QStringLiteral("FilterFacet"), [](InspectorViewController* inspector,
                                                                   const FacetClassInfo& info) {
        return std::make_shared<FilterFacet>(inspector, info);
    });
    pf::registerViewBuilder(QStringLiteral("FilterFacet"), [](pf::Responder* owner) -> pf::View* {
        auto* facet = dynamic_cast<FilterFacet*>(owner);
        // A responder that is not a `FilterFacet` gets no panel.
        return facet ? buildFilterPanel(*facet) : nullptr;
    });
}
