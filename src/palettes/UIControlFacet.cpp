/*
 * Builds and registers the inspector panels for phone controls. Each panelKinds entry names an
 * interface file and the parts it holds. registerFacets registers two things per entry: a maker
 * that picks UIButtonFacet, UIKeyboardFacet or plain UIControlFacet by that name, and a view
 * builder that lays the panel out through buildControlPanel. The builder stores widgets as named
 * outlets, which the facet's accessors fetch back by dynamic_cast. Observing a selection binds the
 * tint button and hands the item list to edited_, whose change callback reloads the item table;
 * the ItemTableOwner methods send every item read and edit to the one edited control.
 */
#include "palettes/UIControlFacet.h"

#include "controls/EntryControls.h"
#include "controls/IconRenderer.h"
#include "controls/MenuModel.h"
#include "controls/UIControl.h"
#include "controls/UIControlItem.h"
#include "manipulators/Manipulator.h"
#include "palettes/FacetControls.h"
#include "palettes/InspectorCells.h"
#include "palettes/FacetRegistry.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <QTableView>

#include <optional>

using namespace facetcontrols;

namespace {

// Only this key path updates the tint button; observeValueForSelectedObjectKeyPath ignores every
// other.
const QString tintKey = QStringLiteral("tintColor");

// Labels start at x 10 and fields at x 96. A field is 114 wide and 22 high, and each row moves y
// down by 26, leaving 4 between rows.
constexpr double labelX = 10;
constexpr double fieldX = 96;
constexpr double fieldWidth = 114;
constexpr double rowStep = 26;

// What a panel holds beyond the rows every control has.
enum Part : unsigned {
    IconPart = 1,       // icon type, position, size, margin, border (buttons and icons)
    ItemIconSizePart = 2, // the items' icon size and border (item bars)
    TablePart = 4,      // cell padding, icon size and margin (table views)
    SensorPart = 8,     // the status bar's sensor array
    KeyboardPart = 16,  // the keyboard type; device changes refit
    ItemsPart = 32,     // the item table
};

// nibName serves as the key for both the facet maker and the view builder in registerFacets.
struct PanelKind {
    const char* nibName;
    unsigned parts;
    // The item table's columns beyond the title.
    bool iconColumn;
    bool accessoryColumn;
};

constexpr PanelKind panelKinds[] = {
    {"UITableViewFacet", TablePart | ItemsPart, true, true},
    {"UISwitchFacet", 0, false, false},
    {"UIStatusBarFacet", SensorPart, false, false},
    {"UIAlertDialogFacet", ItemsPart, false, false},
    {"UIToolbarFacet", ItemIconSizePart | ItemsPart, true, false},
    {"UITabBarFacet", ItemIconSizePart | ItemsPart, true, false},
    {"UISegmentedControlFacet", ItemIconSizePart | ItemsPart, true, false},
    {"UIButtonFacet", IconPart, false, false},
    {"UIIconFacet", IconPart, false, false},
    {"UISearchFieldFacet", 0, false, false},
    {"UIActivityIndicatorFacet", 0, false, false},
    {"UIKeyboardFacet", KeyboardPart, false, false},
    {"UIActionSheetFacet", ItemsPart, false, false},
};

// Lists the same icon types, from the same menu source, as UIButtonFacet::loadContentView puts in
// its pop-up, so the item table's icon column and the button pop-up offer matching (title, tag)
// pairs.
std::vector<std::pair<QString, std::int64_t>> iconChoices()
{
    MenuModel menu;
    IconRenderer::instance().populateMenuWithAllIconTypes(menu);
    std::vector<std::pair<QString, std::int64_t>> choices;
    for (const MenuItemModel& item : menu.items())
        choices.emplace_back(item.title, item.tag);
    return choices;
}

// The panel's height is computed before any row is placed, so makePanel gets its final size; rows
// are then laid out top down through field, which returns a frame and advances y.
pf::View* buildControlPanel(UIControlFacet& facet, const PanelKind& kind)
{
    constexpr double itemsHeight = 150;
    // Device, orientation, theme, tint, highlighted; then the kind's own rows.
    int rows = 5;
    // Worked height for a button panel: 5 + 6 = 11 rows, so 6 + 11 × 26 + 4 = 296. For a table
    // view: 5 + 3 = 8 rows plus the items, so 6 + 208 + 156 + 4 = 374.
    if (kind.parts & IconPart)
        rows += 6;
    if (kind.parts & ItemIconSizePart)
        rows += 2;
    if (kind.parts & TablePart)
        rows += 3;
    if (kind.parts & (SensorPart | KeyboardPart))
        rows += 1;
    const double height = 6 + rows * rowStep + ((kind.parts & ItemsPart) ? itemsHeight + 6 : 0) + 4;
    pf::View* panel = makePanel(height);

    double y = 6;
    // A null title places no label; check passes null because a checkbox carries its own text.
    const auto field = [&](const char* title) {
        if (title)
            label(panel, QString::fromUtf8(title), pf::Rect(labelX, y, fieldX - labelX - 2, 22));
        const pf::Rect frame(fieldX, y, fieldWidth, 22);
        y += rowStep;
        return frame;
    };
    const auto choice = [&](const char* title, const char* key, std::initializer_list<std::pair<const char*, int>> items) {
        return popUp(facet, panel, field(title), selected(key), items);
    };
    const auto check = [&](const char* title, const char* key) {
        return checkBox(facet, panel, field(nullptr), QString::fromUtf8(title), selected(key));
    };

    QComboBox* device = choice("Device", "deviceType", {{"Phone", 0}, {"Pad", 1}});
    QComboBox* orientation = choice("Orientation", "deviceOrientation", {{"Portrait", 0}, {"Landscape", 1}});
    choice("Theme", "themeType", {{"Light", 0}, {"Dark", 1}});
    // The tint button is only 44 wide within its field frame; it is stored as an outlet so
    // tintColorButton can find it later.
    const pf::Rect tintFrame = field("Tint");
    auto* tint = new ColorButton(pf::Rect(tintFrame.x(), tintFrame.y(), 44, 22), panel);
    tint->setTag(909);
    tint->setAction([&facet](ColorButton& b) { facet.showColorPanel(b); });
    facet.setOutlet(QStringLiteral("tintColorButton"), tint);
    check("Highlighted", "highlighted");
    facet.setOutlet(QStringLiteral("deviceTypePopUpButton"), device);
    facet.setOutlet(QStringLiteral("deviceOrientationPopUpButton"), orientation);

    if (kind.parts & KeyboardPart) {
        choice("Keyboard", "keyboardType", {{"Standard", 0}, {"Numeric", 1}, {"Number Pad", 2}, {"Emoji", 3}});
        // The pop-ups write the selection first (connected before), then the keyboards refit.
        auto* keyboardFacet = dynamic_cast<UIKeyboardFacet*>(&facet);
        // The connection's context is the combo box itself. When the facet is not a
        // UIKeyboardFacet, the cast gives null and the slot does nothing.
        for (QComboBox* box : {device, orientation})
            QObject::connect(box, &QComboBox::activated, box, [keyboardFacet] {
                if (keyboardFacet)
                    keyboardFacet->deviceChanged();
            });
    }
    if (kind.parts & SensorPart)
        choice("Sensors", "sensorArrayType", {{"None", 0}, {"Notch", 1}});
    if (kind.parts & IconPart) {
        // Filled with every icon type when the panel has loaded (UIButtonFacet).
        facet.setOutlet(QStringLiteral("iconTypePopUpButton"), choice("Icon", "iconType", {}));
        field("Position");
        // Moving up 4 and then down rowStep + 4 places the position strip one full row below its
        // label. Together the label and strip take two rows, which the six IconPart rows counted
        // above include.
        y -= 4;
        const pf::Rect strip(labelX, y, 200, 22);
        y += rowStep + 4;
        QWidget* position = segments(facet, panel, strip, selected("iconPosition"),
                                     {{"Centre", 0}, {"Left", 1}, {"Right", 2}, {"Above", 3}, {"Below", 4}},
                                     ButtonPositionSegmentedCell::drawSegment);
        facet.setOutlet(QStringLiteral("iconPositionControl"), position);
        choice("Icon Size", "iconSize", {{"Normal", 0}, {"Small", 1}});
        // Button margins may be negative (−100 to 100 pt), while table padding and margins run
        // from 0 to 200 pt.
        numberField(facet, panel, field("Margin"), selected("iconMargin"),
                    NumberFormat{-100, 100, 0, 1, QStringLiteral(" pt")});
        check("Border", "bordered");
    }
    if (kind.parts & ItemIconSizePart) {
        choice("Icon Size", "iconSize", {{"Normal", 0}, {"Small", 1}});
        check("Item Border", "highlightBorderEnabled");
    }
    if (kind.parts & TablePart) {
        numberField(facet, panel, field("Padding"), selected("cellPaddingWidth"),
                    NumberFormat{0, 200, 0, 1, QStringLiteral(" pt")});
        choice("Icon Size", "iconSize", {{"Normal", 0}, {"Small", 1}});
        numberField(facet, panel, field("Icon Margin"), selected("iconMargin"),
                    NumberFormat{0, 200, 0, 1, QStringLiteral(" pt")});
    }
    if (kind.parts & ItemsPart) {
        // Title is always the first column and the "On" check always the last; the icon and
        // accessory columns appear between them only when the kind asks for them.
        std::vector<ItemTableColumn> columns{
            {QStringLiteral("title"), QStringLiteral("Title"), ItemTableColumn::Kind::Text, 84, {}}};
        if (kind.iconColumn)
            columns.push_back({QStringLiteral("iconType"), QStringLiteral("Icon"), ItemTableColumn::Kind::Choice, 58,
                               iconChoices()});
        if (kind.accessoryColumn)
            columns.push_back({QStringLiteral("accessory"), QStringLiteral("Accessory"), ItemTableColumn::Kind::Choice,
                               58, {{QStringLiteral("None"), 0}, {QStringLiteral("Chevron"), 1},
                                    {QStringLiteral("Menu"), 2}, {QStringLiteral("Info"), 3}}});
        columns.push_back({QStringLiteral("highlighted"), QStringLiteral("On"), ItemTableColumn::Kind::Check, 28, {}});
        // The table reads and edits items through the facet as its owner and tags row drags with
        // the row pasteboard type.
        auto* table = new ItemTable(facet, pf::Rect(labelX, y + 2, 200, itemsHeight), std::move(columns),
                                    QString::fromLatin1(UIControlFacet::RowPasteboardType), panel);
        facet.setOutlet(QStringLiteral("tableView"), table);
    }
    facet.setFirstKeyView(device);
    return panel;
}

} // namespace

UIControlFacet::~UIControlFacet() = default;

ColorButton* UIControlFacet::tintColorButton() const
{
    return dynamic_cast<ColorButton*>(outlet(QStringLiteral("tintColorButton")));
}

ItemTable* UIControlFacet::tableView() const { return dynamic_cast<ItemTable*>(outlet(QStringLiteral("tableView"))); }

// Null whenever edited_ holds no shape that is a UIControl.
std::shared_ptr<UIControl> UIControlFacet::editedControl() const
{
    return std::dynamic_pointer_cast<UIControl>(edited_.shape());
}

// With no selection, the tint button is switched off, disabled and emptied, and the color panel
// key is cleared. With a selection, the tint key is observed and read at once so the button is
// current before any change arrives.
void UIControlFacet::startObservingObject(Manipulator* selection)
{
    if (!selection) {
        setCurrentColorPanelKey({});
        if (ColorButton* tint = tintColorButton()) {
            tint->setState(false);
            tint->setEnabled(false);
            tint->setColor(std::nullopt);
        }
    } else {
        observeSelectedObjectKeyPaths({tintKey});
        observeValueForSelectedObjectKeyPath(tintKey);
    }
    // One control's items; several controls have no one list the table could show.
    const bool same = edited_.take(selection, QStringLiteral("controlItems"), [this] { controlItemChanged(); });
    // No table exists for kinds without ItemsPart, so only the item list hand-off happens then.
    if (ItemTable* table = tableView())
        table->showList(same);
}

void UIControlFacet::stopObservingObject(Manipulator*) { edited_.drop(); }

// The button is switched off when the color panel is bound to another key. When the value holds no
// color, the button shows none.
void UIControlFacet::observeValueForSelectedObjectKeyPath(const QString& keyPath)
{
    Manipulator* selection = selectedObject();
    ColorButton* tint = tintColorButton();
    if (!selection || !tint || keyPath != tintKey)
        return;
    if (colorKeyForButton(*tint) != currentColorPanelKey())
        tint->setState(false);
    tint->setEnabled(true);
    tint->setColor(selection->valueForKeyPath(tintKey).get<pf::OptionalColor>().value_or(std::nullopt));
}

// Without a table, the ItemArrayController works on this facet as owner directly, so the add
// button still edits the items.
void UIControlFacet::insertControlItem()
{
    if (ItemTable* table = tableView())
        table->addItem();
    else
        ItemArrayController(*this).add();
}

void UIControlFacet::removeControlItem()
{
    if (ItemTable* table = tableView())
        table->removeItem();
    else
        ItemArrayController(*this).remove();
}

void UIControlFacet::controlItemChanged()
{
    if (ItemTable* table = tableView())
        table->reload();
}

// Every ItemTableOwner query goes through editedControl and answers zero, null or false when no
// single control is edited.
std::size_t UIControlFacet::itemCount() const
{
    const auto control = editedControl();
    return control ? control->controlItems().size() : 0;
}

std::shared_ptr<pf::Object> UIControlFacet::itemAtIndex(std::size_t index) const
{
    const auto control = editedControl();
    // An index at or past the item count yields null rather than reading out of range.
    if (!control || index >= control->controlItems().size())
        return nullptr;
    return control->controlItems()[index];
}

std::shared_ptr<pf::Object> UIControlFacet::newItem() const
{
    const auto control = editedControl();
    return control ? control->makeControlItem() : nullptr;
}

std::shared_ptr<pf::Object> UIControlFacet::copyOfItem(const pf::Object& item) const
{
    // Only UIControlItems can be copied; any other object gives null.
    const auto* controlItem = dynamic_cast<const UIControlItem*>(&item);
    return controlItem ? controlItem->copy() : nullptr;
}

std::int64_t UIControlFacet::maximumItemCount() const
{
    const auto control = editedControl();
    // Bounds come from the control's class; with no control both are 0.
    return control ? control->controlClass().maxControlItems() : 0;
}

std::int64_t UIControlFacet::minimumItemCount() const
{
    const auto control = editedControl();
    return control ? control->controlClass().minControlItems() : 0;
}

bool UIControlFacet::insertItemAtIndex(const std::shared_ptr<pf::Object>& item, std::size_t index)
{
    const auto control = editedControl();
    const auto* controlItem = dynamic_cast<const UIControlItem*>(item.get());
    // Insertion needs both an edited control and a UIControlItem, and returns whether the control
    // accepted it.
    return control && controlItem && control->insertControlItemAtIndex(*controlItem, index);
}

bool UIControlFacet::removeItemAtIndex(std::size_t index)
{
    const auto control = editedControl();
    return control && control->removeControlItemAtIndex(index);
}

bool UIControlFacet::setItemValueForKey(std::size_t index, const pf::Variant& value, const QString& key)
{
    const auto control = editedControl();
    return control && control->setControlItemValueForKey(index, value, key);
}

pf::UndoManager* UIControlFacet::itemUndoManager() const
{
    const auto control = editedControl();
    // The control's own undo manager, so undoing an item edit acts on that control.
    return control ? control->undoManager() : nullptr;
}

// ---- buttons and keyboards ----

QComboBox* UIButtonFacet::iconTypePopUpButton() const
{
    return dynamic_cast<QComboBox*>(outlet(QStringLiteral("iconTypePopUpButton")));
}

void UIButtonFacet::loadContentView()
{
    // The base load runs first so the icon pop-up outlet exists before it is filled.
    UIControlFacet::loadContentView();
    QComboBox* popUp = iconTypePopUpButton();
    if (!popUp)
        return;
    // Blocking signals keeps clear and addItem from firing the pop-up's bound handlers, which
    // would write a value to the selection.
    const QSignalBlocker quiet(popUp);
    popUp->clear();
    MenuModel menu;
    IconRenderer::instance().populateMenuWithAllIconTypes(menu);
    for (const MenuItemModel& item : menu.items())
        popUp->addItem(item.title, int(item.tag));
    // The bindings were set while the pop-up was empty; refreshing selects the current icon type
    // now that items exist.
    bindings().refreshAll();
}

void UIKeyboardFacet::deviceChanged()
{
    Manipulator* selection = selectedObject();
    // The device pop-ups' write was refused for a locked selection; the keyboards stay as they are too.
    if (!selection || !isSelectionEditable())
        return;
    // Only UIKeyboard children are told; others are skipped. The selection is then resized to fit
    // its children.
    for (const auto& child : selection->children())
        if (auto* keyboard = dynamic_cast<UIKeyboard*>(child.get()))
            keyboard->deviceDidChange();
    selection->sizeToFitChildren();
}

// ---- registration ----

void UIControlFacet::registerFacets()
{
    for (const PanelKind& kind : panelKinds) {
        const QString name = QString::fromLatin1(kind.nibName);
        FacetRegistry::registerMaker(name, [name](InspectorViewController* inspector,
                                                  const FacetClassInfo& info) -> std::shared_ptr<Facet> {
            // The maker compares the captured name each time it runs, so the thirteen kinds share
            // one lambda body.
            if (name == QLatin1String("UIButtonFacet") || name == QLatin1String("UIIconFacet"))
                return std::make_shared<UIButtonFacet>(inspector, info);
            if (name == QLatin1String("UIKeyboardFacet"))
                return std::make_shared<UIKeyboardFacet>(inspector, info);
            return std::make_shared<UIControlFacet>(inspector, info);
        });
        // The captured reference points into panelKinds, which lives for the whole program.
        pf::registerViewBuilder(name, [&kind](pf::Responder* owner) -> pf::View* {
            auto* facet = dynamic_cast<UIControlFacet*>(owner);
            // Returns null when the owner is not a UIControlFacet.
            return facet ? buildControlPanel(*facet, kind) : nullptr;
        });
    }
}
