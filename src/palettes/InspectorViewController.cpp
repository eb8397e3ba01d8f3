#include "palettes/InspectorViewController.h"

#include "canvas/Canvas.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/ShapeClass.h"
#include "palettes/FacetRegistry.h"
#include "palettes/InspectorListItem.h"
#include "palettes/SelectionDescriptor.h"
#include "platform/kit/Services.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"
#include "shell/IDEPaletteListView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace {

const QString geometryGroupKey = QStringLiteral("InspectorGeometryFacetCollapsed");

template <class T>
std::shared_ptr<T> heldPointer(T* object)
{
    if (!object)
        return nullptr;
    return std::static_pointer_cast<T>(object->weak_from_this().lock());
}

} // namespace

void InspectorViewController::registerInterfaceFile()
{
    pf::registerViewBuilder(QString::fromLatin1(InterfaceFileName), &IDEPaletteViewController::buildPaletteView);
}

InspectorViewController::InspectorViewController() : IDEPaletteViewController(QString::fromLatin1(InterfaceFileName)) {}

InspectorViewController::~InspectorViewController()
{
    if (listView()) {
        listView()->setDataSource(nullptr);
        listView()->setDelegate(nullptr);
    }
    for (const auto& [name, facet] : allFacets_)
        facet->setInspector(nullptr);
}

void InspectorViewController::viewDidLoad()
{
    IDEPaletteViewController::viewDidLoad();
    std::map<QString, std::shared_ptr<Facet>> made;
    for (const QString& name : FacetRegistry::inspectorFacetNames())
        if (auto facet = FacetRegistry::makeFacet(name, this))
            made[facet->facetName()] = std::move(facet);
    allFacets_ = std::move(made);
    fallbackGeometryFacets_.clear();
    if (auto it = allFacets_.find(QStringLiteral("GeometryNoConstrainNoRotationFacet")); it != allFacets_.end())
        fallbackGeometryFacets_.push_back(it->second);
    if (IDEPaletteListView* list = listView()) {
        // A click on a panel leaves the keys where they are: in the text being edited on the canvas while a
        // colour well or the font button is used, say. Only the panels' fields take them.
        list->setAcceptsFirstResponder(false);
        if (pf::ScrollView* scroll = scrollView())
            scroll->setFocusPolicy(Qt::NoFocus);
        list->setBackgroundColor(pf::Color(0.97, 0.97, 0.97, 1));
        list->setDataSource(this);
        list->setDelegate(this);
    }
    setNeedsUpdate();
}

Facet* InspectorViewController::facetNamed(const QString& name) const
{
    const auto it = allFacets_.find(name);
    return it == allFacets_.end() ? nullptr : it->second.get();
}

void InspectorViewController::setSelectedComposition(Composition* page)
{
    selectedComposition_ = heldPointer(page);
}

void InspectorViewController::setSelectedObject(Manipulator* selection)
{
    if (selection == selectedObject_.get())
        return;
    // The colour panel edits only the selection it was opened for: a panel no longer listed, or collapsed,
    // never gets the next hand-over that would end its hold.
    for (const auto& [name, facet] : allFacets_) {
        facet->clearActiveButton();
        InspectorColorPanel::shared().resignTarget(facet.get());
    }
    selectedObject_ = heldPointer(selection);
    if (facets_)
        setNeedsUpdate();
}

std::optional<InspectorViewController::FacetList> InspectorViewController::chooseFacets() const
{
    std::optional<FacetList> list;
    const Manipulator* selection = selectedObject_.get();
    if (selection && !selection->children().empty()) {
        SelectionDescriptor descriptor;
        descriptor.hasMultiple = selection->hasMultiple();
        descriptor.hasMixed = selection->hasMixed();
        // The panels of each kind once: a selection of thousands holds a few dozen kinds.
        std::unordered_set<const ShapeClass*> kinds;
        for (const auto& shape : selection->children()) {
            kinds.insert(&shape->shapeClass());
            if (!shape->isPointer())
                descriptor.hasShape = true;
            if (shape->isLine())
                descriptor.hasLine = true;
        }
        std::set<QString> names;
        for (const ShapeClass* kind : kinds)
            for (const QString& name : kind->facetClassNames())
                names.insert(name);
        std::map<QString, FacetList> groups;
        for (const QString& name : names) {
            const auto it = allFacets_.find(name);
            if (it == allFacets_.end())
                continue;
            if (it->second->displayForSelection(descriptor))
                groups[it->second->collapsedKey()].push_back(it->second);
        }
        // A selection whose own geometry panels all dropped out still gets the rotation-free one.
        if (!names.empty() && !groups.count(geometryGroupKey))
            groups[geometryGroupKey] = fallbackGeometryFacets_;
        list.emplace();
        const bool mixed = selection->hasMixed();
        for (auto& [key, group] : groups) {
            if (group.empty())
                continue;
            std::stable_sort(group.begin(), group.end(),
                             [](const auto& a, const auto& b) { return a->groupPriority() < b->groupPriority(); });
            list->push_back(mixed ? group.front() : group.back());
        }
    } else if (Composition* page = selectedComposition()) {
        const QStringList names = page->instanceFacetClassNames();
        if (!names.isEmpty()) {
            list.emplace();
            for (const QString& name : names)
                if (auto it = allFacets_.find(name); it != allFacets_.end())
                    list->push_back(it->second);
        }
    }
    if (list)
        std::stable_sort(list->begin(), list->end(),
                         [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    return list;
}

void InspectorViewController::update()
{
    facets_ = chooseFacets();
    reloadList();
}

void InspectorViewController::reloadList()
{
    reloadListKeepingFocusOf(QApplication::focusWidget());
}

void InspectorViewController::reloadListKeepingFocusOf(QWidget* focused)
{
    if (!listView())
        return;
    // Rows are recycled: a panel's view leaves its row and comes back, and Qt passes the focus of a view
    // that leaves on to the next one in the window (the library's search field). The user is still where
    // they were: the focus goes back to the control once its panel is shown again; when its panel is gone,
    // to the canvas, never to a field whose text the next key would replace.
    const bool hadFocus = focused && listView()->isAncestorOf(focused);
    const QPointer<QWidget> kept = hadFocus ? focused : nullptr;
    // The panels shown read the selection together: each key once, whichever panels show it.
    const Manipulator::ReadingPass pass(selectedObject_.get());
    handedOver_.clear();
    try {
        listView()->reloadData();
    } catch (const QVListViewDataSourceException& e) {
        pf::logMessage(e.logLine());
    }
    if (!hadFocus || kept == QApplication::focusWidget())
        return;
    if (kept && kept->isVisible() && kept->isEnabled() && listView()->isAncestorOf(kept)) {
        kept->setFocus(Qt::OtherFocusReason);
    } else if (Canvas* c = canvas()) {
        if (pf::Window* window = pf::Window::of(c))
            window->makeFirstResponder(c);
    }
}

void InspectorViewController::facetHeightDidChange()
{
    const QString tag = QStringLiteral("facetHeightDidChange");
    relayout_.cancelPreviousPerformRequests(tag);
    relayout_.performAfterDelay([this] { reloadList(); }, pf::Nanoseconds(0), tag);
}

void InspectorViewController::disclosureButtonClicked(std::size_t index)
{
    if (!facets_ || index >= facets_->size())
        return;
    Facet& facet = *(*facets_)[index];
    // Taken before the panel folds: hiding it passes the focus of its control on to the next control in
    // the window, which the next key must not reach.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    facet.setCollapsed(!facet.isCollapsed());
    reloadListKeepingFocusOf(focused);
}

Canvas* InspectorViewController::canvas() const
{
    if (canvasProvider_)
        return canvasProvider_();
    return selectedObject_ ? dynamic_cast<Canvas*>(selectedObject_->canvas()) : nullptr;
}

bool InspectorViewController::isSelectionCompletelyUnlocked() const
{
    if (const Canvas* c = canvas())
        return c->isSelectionCompletelyUnlocked();
    // Without a canvas, the selection in hand answers.
    if (!selectedObject_)
        return true;
    const auto& children = selectedObject_->children();
    return std::none_of(children.begin(), children.end(), [](const auto& s) { return s->isLocked(); });
}

bool InspectorViewController::isSelectionGrouped() const
{
    const Canvas* c = canvas();
    return c && c->isSelectionGrouped();
}

// ---- list data source and delegate ----

std::size_t InspectorViewController::numberOfItemsInListView(QVListView& list)
{
    const std::size_t count = facets_ ? facets_->size() : 0;
    if (auto* palette = dynamic_cast<IDEPaletteListView*>(&list))
        palette->setHintText(count == 0 ? QCoreApplication::translate("InspectorViewController", "Inspector")
                                        : QString());
    return count;
}

QVListItem* InspectorViewController::listViewItemAtIndex(QVListView& list, std::size_t index)
{
    auto* item = dynamic_cast<InspectorListItem*>(list.dequeueReusableItemWithIdentifier(
        InspectorListItem::reuseIdentifierName()));
    if (!item)
        item = new InspectorListItem();
    if (!facets_ || index >= facets_->size()) {
        item->setFacet(nullptr);
        return item;
    }
    Facet& facet = *(*facets_)[index];
    // Only an expanded panel follows the selection; a collapsed one is handed nothing until it opens. It is
    // handed over once a reload, or again when the selection is another.
    if (!facet.isCollapsed() &&
        (handedOver_.insert(&facet).second || facet.selectedObject() != selectedObject_.get()))
        facet.setSelectedObject(selectedObject_);
    item->setFacet(&facet);
    item->setLast(index + 1 == facets_->size());
    item->disclosureButton()->setTag(index);
    item->disclosureButton()->setAction(
        [this](InspectorListItem::DisclosureButton& button) { disclosureButtonClicked(button.tag()); });
    item->setNeedsDisplay();
    return item;
}

bool InspectorViewController::implements(Operation operation) const
{
    return operation == Operation::ExtentForItemAtIndex || operation == Operation::CanDragItemsAtIndexes;
}

double InspectorViewController::listViewExtentForItemAtIndex(QVListView&, std::size_t index)
{
    if (!facets_ || index >= facets_->size())
        return InspectorListItem::defaultHeight;
    Facet& facet = *(*facets_)[index];
    if (facet.isCollapsed() || !facet.contentView())
        return InspectorListItem::defaultHeight;
    return InspectorListItem::defaultHeight + facet.contentViewHeight();
}
