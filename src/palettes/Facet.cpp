/*
 * Implements one inspector panel: it builds its view from a named builder on first request, keeps
 * its collapsed flag in the user defaults, takes the selection the inspector hands over and reads
 * it again when the selected shapes change, and sends colours from the shared colour panel or from
 * a drop to the selection key that a button's tag names. Control writes made through the bindings
 * are queued and applied once after the canvas repaints. Each hand-over resets the selection
 * observers and records the values version that was read, so a later change notice reads again
 * only when that version has moved. showColorPanel records the key and the gradient element that
 * changeColor later writes to. A single tag table supplies the tag lookups, the outlet lookups and
 * the list of buttons.
 */
#include "palettes/Facet.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasFieldEditorTextView.h"
#include "manipulators/Manipulator.h"
#include "palettes/FacetControls.h"
#include "palettes/FacetRegistry.h"
#include "palettes/InspectorViewController.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Colour tags 901 to 911: the selection key each edits and the outlet that shows it.
struct ColorTag {
    int tag;
    const char* key;
    const char* outlet;
};

// Three tags share "shadowColorButton", so one outlet can stand for several keys. Both lookups
// scan in table order and stop at the first match.
constexpr ColorTag colorTags[] = {
    {901, "fillColor", "fillColorButton"},
    {902, "fillGradientElements", "fillGradientControl"},
    {904, "strokeColor", "strokeColorButton"},
    {905, "strokeShadowColor", "shadowColorButton"},
    {906, "fillShadowColor", "shadowColorButton"},
    {907, "textColor", "textColorButton"},
    {908, "textShadowColor", "shadowColorButton"},
    {909, "tintColor", "tintColorButton"},
    {910, "stroke1Color", "stroke1ColorButton"},
    {911, "stroke2Color", "stroke2ColorButton"},
};

// This is the only key whose value is an array of element maps, so the colour code treats it by
// element index.
const QString gradientKey = QStringLiteral("fillGradientElements");
// The bindings' key paths start with this key. The ChangeNotice in setSelectedObject announces it,
// so the keys that depend on it are read again.
const QString selectedObjectKey = QStringLiteral("selectedObject");

} // namespace

// The QString reason is kept next to the std::string that what() returns, so callers can read it
// without converting.
FacetException::FacetException(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}

// info_ is held by reference, so the registry entry must outlive the facet. The title is
// translated in the "Facet" context.
Facet::Facet(InspectorViewController* inspector, const FacetClassInfo& info)
    : facetName_(info.name),
      info_(info),
      inspector_(inspector),
      nibName_(info.nibName),
      title_(QCoreApplication::translate("Facet", info.title.toUtf8().constData())),
      collapsedKey_(info.collapsedKey),
      groupPriority_(info.groupPriority),
      sortOrder_(info.sortOrder)
{
    // Binding writes are not applied when made; each change asks for one applyChanges run after
    // the canvas's next repaints.
    bindings_.deferChanges([this] {
        changes_.performOnceAfterRepaints(
            [this] {
                // The selection is read when the call runs, not when it was queued, so a selection
                // handed over in between is the one used.
                const Manipulator::ReadingPass pass(selectedObject_.get());
                bindings_.applyChanges();
            },
            QStringLiteral("applyChanges"));
    });
}

Facet::~Facet()
{
    // The facet stops being the colour panel's target first, and then every token whose callback
    // captures this is dropped, before the members go away.
    InspectorColorPanel::shared().resignTarget(this);
    textColorToken_ = {};
    selectionTokens_.clear();
    stopObservingColorButtons();
    bindings_.clear();
    // A content view that no row holds is the facet's.
    if (contentView_ && !contentView_->parentWidget())
        delete contentView_.data();
}

const pf::PropertyTable& Facet::propertyTable() const
{
    // The table is built once and shared by every instance. It chains to pf::Object's properties.
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&pf::Object::properties());
        // The selectedObject property has a getter only; a new selection comes in through
        // setSelectedObject.
        t.add(selectedObjectKey, pf::Property{[](const pf::Object& o) {
                                                  const auto& facet = static_cast<const Facet&>(o);
                                                  return pf::Variant(facet.selectedObject_);
                                              },
                                              {}});
        t.add(QStringLiteral("collapsed"), &Facet::isCollapsed, &Facet::setCollapsed);
        // The key is served by the virtual isSelectionEditable, so a subclass's stricter rule is
        // what the bindings see.
        t.add(QStringLiteral("selectionCompletelyUnlocked"), &Facet::isSelectionEditable);
        t.add(QStringLiteral("multipleSelection"), &Facet::hasMultipleSelection);
        t.add(QStringLiteral("sizeEditable"), &Facet::isSizeEditable);
        // These three keys are marked as depending on selectedObject, so every hand-over also
        // refreshes the enabled states bound to them.
        for (const char* key : {"selectionCompletelyUnlocked", "multipleSelection", "sizeEditable"})
            t.addDependency(QString::fromLatin1(key), {selectedObjectKey});
        return t;
    }();
    return table;
}

// ---- the content view ----

pf::View* Facet::contentView()
{
    // contentViewLoaded_ is set only when loadContentView finishes. If the load throws, the next
    // call tries again.
    if (!contentViewLoaded_)
        loadContentView();
    return contentView_;
}

void Facet::setContentView(pf::View* view)
{
    contentView_ = view;
}

void Facet::loadContentView()
{
    if (!nibName_.isEmpty()) {
        if (!pf::hasViewBuilder(nibName_))
            throw FacetException(QStringLiteral("Could not load nib named %1 in %2")
                                     .arg(nibName_, QStringLiteral("-[Facet loadContentView]")));
        // The builder may call setContentView while it runs, and that view wins. An unparented top
        // view that is not kept is deleted here; a view that has a parent belongs to that parent.
        pf::View* top = pf::loadViewNamed(nibName_, this);
        if (!contentView_)
            contentView_ = top;
        else if (top && top != contentView_ && !top->parentWidget())
            delete top;
        // The height is taken from the frame once, at load; it is 0 without a view.
        contentViewHeight_ = contentView_ ? contentView_->frame().height() : 0;
        facetcontrols::takeWheelOnlyWithFocus(contentView_);
        // The lock rule holds for every control of the panel at once: disabled with the panel, a control
        // takes no input, and its writes are refused (facetcontrols::mayEdit).
        if (contentView_)
            bindings_.bindEnabled(*contentView_, *this, QStringLiteral("selectionCompletelyUnlocked"));
        // setCollapsed hides only a view that already exists, so a facet stored as collapsed is
        // hidden here when it loads.
        if (contentView_ && isCollapsed())
            contentView_->hide();
        // Button observation starts only after the builder has set the outlets, because
        // allColorButtons reads them.
        startObservingColorButtons();
    } else {
        // A facet without an interface file has no view and raises nothing.
        contentView_ = nullptr;
    }
    // The observer is registered only when a text colour outlet exists. With a null sender it
    // receives posts from every canvas.
    if (colorButtonForKey(QStringLiteral("textColor"))) {
        // Every canvas posts it; the handler keeps only this window's.
        textColorToken_ = pf::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(TextColorDidChangeNotification), nullptr,
            [this](const pf::Notification& n) { textColorDidChange(n); });
    }
    // The flag is set on the path without an interface file too, so contentView() does not try to
    // load again.
    contentViewLoaded_ = true;
}

void Facet::setOutlet(const QString& name, QWidget* widget)
{
    // The outlets are QPointers, so a destroyed widget reads back as null.
    outlets_[name] = widget;
}

QWidget* Facet::outlet(const QString& name) const
{
    // find is used rather than operator[], so a lookup of an unknown name does not insert an
    // entry.
    const auto it = outlets_.find(name);
    return it == outlets_.end() ? nullptr : it->second.data();
}

// ---- collapsed state ----

bool Facet::isCollapsed() const
{
    // With an empty key the facet always reads as expanded.
    return !collapsedKey_.isEmpty() && pf::UserDefaultsStore::standard().boolForKey(collapsedKey_);
}

void Facet::setCollapsed(bool collapsed)
{
    // Nothing is stored or announced when the state is unchanged or when there is no key to store
    // it under.
    if (collapsed == isCollapsed() || collapsedKey_.isEmpty())
        return;
    // The notice lives to the end of the method, so observers see the change only after the store
    // and the visibility are updated.
    pf::ChangeNotice notice(*this, QStringLiteral("collapsed"));
    pf::UserDefaultsStore::standard().setBoolForKey(collapsed, collapsedKey_);
    // On disk now: a session that ends without quitting keeps it.
    pf::UserDefaultsStore::standard().synchronize();
    if (contentView_)
        contentView_->setVisible(!collapsed);
}

bool Facet::displayForSelection(const SelectionDescriptor& selection) const
{
    // The decision belongs to the class's registry entry.
    return info_.admits(selection);
}

// ---- the selection ----

void Facet::setSelectedObject(const std::shared_ptr<Manipulator>& selection)
{
    // Every field of the panel reads the new selection at once.
    const Manipulator::ReadingPass pass(selection.get());
    // The version is recorded before anything is read, so a change notice for the version read
    // here is skipped; a null selection records 0.
    readVersion_ = selection ? selection->valuesVersion() : 0;
    // The old observers end here. observedKeyPaths_ starts empty so that startObservingObject can
    // list the key paths again.
    selectionTokens_.clear();
    observedKeyPaths_.clear();
    // The hook gets the old selection before it is replaced; startObservingObject gets the new one
    // after.
    stopObservingObject(selectedObject_.get());
    // The shared_ptrs are compared by identity, so handing over the same selection again counts as
    // unchanged.
    const bool changed = selection != selectedObject_;
    {
        // The notice ends right after the assignment, inside the reading pass, so dependent keys
        // and bindings read the new selection.
        pf::ChangeNotice notice(*this, selectedObjectKey);
        selectedObject_ = selection;
    }
    // A new selection is not edited by a colour panel opened for the old one. The same selection handed
    // over again (every refresh of the list does) keeps the panel: the user may be dragging in it.
    if (changed)
        clearActiveButton();
    startObservingObject(selectedObject_.get());
    // Only the Did phase counts, after the shapes' values have changed.
    if (selectedObject_)
        selectionTokens_.push_back(selectedObject_->addObserver(
            QString::fromLatin1(Manipulator::ChildrenValuesKey),
            [this](pf::Object&, const QString&, pf::ChangePhase phase) {
                if (phase == pf::ChangePhase::Did)
                    selectedShapesDidChange();
            }));
}

// With no inspector the check of show state is skipped. For example, readVersion_ 5 with a
// selection at version 5 returns here; at version 6 everything is read again and readVersion_
// becomes 6.
void Facet::selectedShapesDidChange()
{
    // An update of the inspector on its way hands the selection over again, which reads it all; one that
    // ran since the change (the version the panel read is the selection's) has read it already.
    if (!selectedObject_ || (inspector_ && (!isOnShowAndExpanded() || inspector_->needsUpdate())) ||
        selectedObject_->valuesVersion() == readVersion_)
        return;
    const Manipulator::ReadingPass pass(selectedObject_.get());
    readVersion_ = selectedObject_->valuesVersion();
    // All bindings are read first, then each key path the subclass asked to observe.
    bindings_.refreshAll();
    // A copy: a refresh may hand over again, which starts a new list.
    const QStringList keys = observedKeyPaths_;
    for (const QString& key : keys)
        observeValueForSelectedObjectKeyPath(key);
}

void Facet::observeSelectedObjectKeyPaths(const QStringList& keyPaths)
{
    // Without a selection nothing is recorded. Key paths build up across calls until the next
    // hand-over clears them.
    if (!selectedObject_)
        return;
    observedKeyPaths_ += keyPaths;
    for (const QString& keyPath : keyPaths)
        selectionTokens_.push_back(
            selectedObject_->addObserver(keyPath, [this](pf::Object&, const QString& key, pf::ChangePhase phase) {
                if (phase == pf::ChangePhase::Did)
                    observeValueForSelectedObjectKeyPath(key);
            }));
}

void Facet::writeToSelection(const pf::Variant& value, const QString& keyPath)
{
    // Without a selection the write does nothing.
    if (selectedObject_)
        selectedObject_->setValueForKeyPath(value, keyPath);
}

// ---- colour buttons ----

QString Facet::colorKeyForTag(int tag)
{
    // Unknown tags give an empty string, which callers take as "no key".
    for (const ColorTag& t : colorTags)
        if (t.tag == tag)
            return QString::fromLatin1(t.key);
    return {};
}

QString Facet::outletNameForColorKey(const QString& key)
{
    for (const ColorTag& t : colorTags)
        if (key == QLatin1String(t.key))
            return QString::fromLatin1(t.outlet);
    return {};
}

ColorButton* Facet::colorButtonForKey(const QString& key) const
{
    const QString name = outletNameForColorKey(key);
    // The result is null when the outlet is unset, gone or not a ColorButton.
    return name.isEmpty() ? nullptr : dynamic_cast<ColorButton*>(outlet(name));
}

std::vector<ColorButton*> Facet::allColorButtons() const
{
    std::vector<ColorButton*> buttons;
    for (const ColorTag& t : colorTags) {
        auto* button = dynamic_cast<ColorButton*>(outlet(QString::fromLatin1(t.outlet)));
        // Duplicates are dropped because some tags share an outlet. The order follows the table.
        if (button && std::find(buttons.begin(), buttons.end(), button) == buttons.end())
            buttons.push_back(button);
    }
    return buttons;
}

void Facet::startObservingColorButtons()
{
    // Clearing first means a second load does not observe any button twice.
    stopObservingColorButtons();
    for (ColorButton* button : allColorButtons())
        colorButtonTokens_.push_back(button->observeDraggedColor([this](ColorButton& b) { draggedColorDidChange(b); }));
}

void Facet::stopObservingColorButtons()
{
    colorButtonTokens_.clear();
}

void Facet::draggedColorDidChange(ColorButton& button)
{
    // A dropped colour applies at once, whoever holds the colour panel; never to a locked shape.
    const QString key = colorKeyForButton(button);
    // An empty key means the button's tag is not in the table.
    if (key.isEmpty() || !selectedObject_ || !isSelectionEditable())
        return;
    writeToSelection(pf::Variant(button.draggedColor()), key);
}

void Facet::showColorPanel(const ColorPanelRequest& request)
{
    InspectorColorPanel& panel = InspectorColorPanel::shared();
    // Turning the panel off forgets the key and element and gives up the target; button states are
    // left as they are.
    if (!request.on) {
        currentColorPanelKey_.clear();
        currentSelectedIndex_ = -1;
        panel.resignTarget(this);
        return;
    }
    for (ColorButton* button : allColorButtons())
        if (button != request.button)
            button->setState(false);
    const QString key = colorKeyForTag(request.tag);
    if (key != currentColorPanelKey_)
        currentColorPanelKey_.clear();

    panel.setPickerMask(65535);
    panel.setShowsAlpha(true);
    panel.orderFront();

    // Only one colour button of the whole inspector is on.
    for (Facet* peer : peerFacets()) {
        // Peers lose their key and button states but are not resigned; setTarget below replaces
        // them as the panel's target.
        peer->setCurrentColorPanelKey({});
        for (ColorButton* button : peer->allColorButtons())
            button->setState(false);
    }

    // Loading the colour must send nothing.
    panel.setTarget(nullptr);
    // For the gradient, the colour is loaded from the chosen element.
    if (key == gradientKey) {
        const pf::Variant elements = selectedObject_ ? selectedObject_->valueForKeyPath(key) : pf::Variant();
        const pf::VariantArray* array = elements.array();
        if (array && !array->empty()) {
            // With three elements, an index of 3 loads no colour but is still stored;
            // changeColor's own range check then rejects it.
            if (request.selectedIndex >= 0 && request.selectedIndex < std::int64_t(array->size())) {
                const pf::VariantMap* element = (*array)[std::size_t(request.selectedIndex)].map();
                // A colour is loaded only when the element has a "color" entry holding a set
                // OptionalColor; otherwise the panel keeps its current colour.
                const auto color = element ? element->find(QStringLiteral("color")) : pf::VariantMap::const_iterator();
                if (element && color != element->end())
                    if (const auto c = color->second.get<pf::OptionalColor>(); c && *c)
                        panel.setColor(**c);
            }
            currentSelectedIndex_ = request.selectedIndex;
        } else {
            currentSelectedIndex_ = -1;
        }
    } else {
        currentSelectedIndex_ = -1;
        // For a tag outside the table the key is empty, so the panel is targeted with no key and
        // changeColor ignores it.
        if (selectedObject_ && !key.isEmpty())
            if (const auto c = selectedObject_->valueForKeyPath(key).get<pf::OptionalColor>(); c && *c)
                panel.setColor(**c);
    }
    panel.setTarget(this);
    currentColorPanelKey_ = key;
}

void Facet::changeColor(InspectorColorPanel& panel)
{
    // With no key or no selection the colour panel's changes are ignored.
    if (currentColorPanelKey_.isEmpty() || !selectedObject_)
        return;
    Canvas* canvas = inspector_ ? inspector_->canvas() : nullptr;
    // With no inspector there is no canvas, and the colour goes to the selection as usual. While
    // text is being edited, every key other than textColor is dropped.
    if (canvas && canvas->isEditingText()) {
        // The text being edited takes a text colour itself; its editor's notice brings it back here.
        if (currentColorPanelKey_ == QLatin1String("textColor") && canvas->hasFieldEditor())
            canvas->fieldEditor().changeColor(panel.color());
        return;
    }
    // The colour controls of a locked selection are disabled; the panel must not edit it either.
    if (!isSelectionEditable())
        return;

    // A cached gradient is dropped, where the selection keeps one.
    const QString cachedGradient = QStringLiteral("gradient");
    // The "gradient" key is cleared if the selection or its first child lists it in its property
    // table.
    const auto& children = selectedObject_->children();
    if (selectedObject_->propertyTable().find(cachedGradient)
        || (!children.empty() && children.front()->propertyTable().find(cachedGradient)))
        writeToSelection(pf::Variant(), cachedGradient);
    if (currentColorPanelKey_ == gradientKey) {
        const pf::Variant elements = selectedObject_->valueForKeyPath(gradientKey);
        if (const pf::VariantArray* array = elements.array();
            array && currentSelectedIndex_ >= 0 && currentSelectedIndex_ < std::int64_t(array->size())) {
            // The array is copied, one element's colour is replaced, and the whole array is
            // written back. For example, [A, B, C] at index 1 becomes [A, B', C].
            pf::VariantArray changed = *array;
            // An element that is not a map is left as it is and nothing is written.
            if (const pf::VariantMap* element = changed[std::size_t(currentSelectedIndex_)].map()) {
                pf::VariantMap edited = *element;
                edited[QStringLiteral("color")] = panel.color();
                changed[std::size_t(currentSelectedIndex_)] = pf::Variant(std::move(edited));
                writeToSelection(pf::Variant(std::move(changed)), gradientKey);
            }
        }
    } else {
        writeToSelection(pf::Variant(panel.color()), currentColorPanelKey_);
    }
    selectedObject_->setNeedsDisplay();
}

void Facet::clearActiveButton()
{
    // The facet stays the panel's target; later changeColor calls return at once because the key
    // is now empty.
    currentColorPanelKey_.clear();
    currentSelectedIndex_ = -1;
    for (ColorButton* button : allColorButtons())
        button->setState(false);
}

bool Facet::isOnShowAndExpanded() const
{
    // A collapsed facet counts as not on show.
    if (!inspector_ || isCollapsed())
        return false;
    const auto& shown = inspector_->facets();
    // facets() may be null, and that counts as not on show.
    return shown && std::find_if(shown->begin(), shown->end(), [this](const auto& f) { return f.get() == this; }) !=
                        shown->end();
}

void Facet::textColorDidChange(const pf::Notification& notification)
{
    // Another window's editor, or a facet not on show, must not recolour this selection.
    const Canvas* canvas = inspector_ ? inspector_->canvas() : nullptr;
    // The sender is compared by address with this window's canvas.
    if (!canvas || notification.object != static_cast<const void*>(canvas) || !isOnShowAndExpanded())
        return;
    // The editor names the colour it took; a notice without one means the panel's.
    const auto named = notification.userInfo.find(QStringLiteral("color"));
    // The panel's colour is used when the notice has no "color" entry, or when that entry does not
    // hold a set colour.
    const pf::Color color = named != notification.userInfo.end()
                                ? named->second.get<pf::OptionalColor>().value_or(std::nullopt).value_or(
                                      InspectorColorPanel::shared().color())
                                : InspectorColorPanel::shared().color();
    // The button shows the colour even when there is no selection to write to.
    if (ColorButton* button = colorButtonForKey(QStringLiteral("textColor")))
        button->setColor(color);
    if (selectedObject_)
        writeToSelection(pf::Variant(color), QStringLiteral("textColor"));
}

// ---- the inspector and the selection ----

std::vector<Facet*> Facet::peerFacets() const
{
    std::vector<Facet*> peers;
    if (!inspector_)
        return peers;
    // The facet itself is excluded by pointer.
    for (const auto& [name, facet] : inspector_->allFacets())
        if (facet.get() != this)
            peers.push_back(facet.get());
    return peers;
}

bool Facet::isSelectionCompletelyUnlocked() const
{
    // Without an inspector the selection counts as unlocked.
    return inspector_ ? inspector_->isSelectionCompletelyUnlocked() : true;
}

bool Facet::hasMultipleSelection() const
{
    // Without a selection this is false, and so is isSizeEditable.
    return selectedObject_ && selectedObject_->hasMultiple();
}

bool Facet::isSizeEditable() const
{
    return selectedObject_ && selectedObject_->isSizeEditable();
}
