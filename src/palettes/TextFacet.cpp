/*
 * Builds and drives the inspector's text panels. registerFacets registers makers for five facet
 * names and view builders for four panel files. buildTextPanel lays out an appearance or placement
 * pop-up, a colour button, a font button, two alignment rows and a shadow row, and keeps each as a
 * named outlet. startObservingObject subscribes to the selection's key paths and reads each once;
 * observeValueForSelectedObjectKeyPath then refreshes or enables the controls. A control's write
 * first passes through selectionWillBeEdited, which ends in-place editing and remembers the shape,
 * and then textPropertyChanged, which drops that shape's styled runs.
 */
#include "palettes/TextFacet.h"

#include "canvas/Canvas.h"
#include "manipulators/Manipulator.h"
#include "model/UserDefaults.h"
#include "palettes/FacetControls.h"
#include "palettes/FacetRegistry.h"
#include "palettes/InspectorViewController.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Panels.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"
#include "platform/text/Font.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using namespace facetcontrols;

namespace {

const QString appearanceKey = QStringLiteral("textAppearanceType");
const QString textColorKey = QStringLiteral("textColor");
const QString drawOnPathKey = QStringLiteral("textDrawOnPath");

// Appearance 2 shows the text only while it is edited.
constexpr std::int64_t hiddenUnlessEdited = 2;

enum class TextPanel { Text, Classifier, ResizeText, Line };

// The titles of a row of segments differ in length ("Centre", "Full"): each segment is as wide as its title
// needs, and what is left is shared out evenly.
void fitSegmentsToTitles(QWidget* strip)
{
    // Only direct children count, so buttons nested deeper are neither measured nor moved.
    const QList<QToolButton*> buttons = strip->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return;
    int needed = 0;
    for (const QToolButton* button : buttons)
        needed += button->sizeHint().width();
    // spare is negative when the titles need more than the strip, and then each segment shrinks by
    // the same amount. Example: strip 156, titles needing 40, 50 and 36 (126) give spare 10 and
    // widths 50, 60 and 46.
    const double spare = double(strip->width() - needed) / double(buttons.size());
    double x = 0;
    for (QToolButton* button : buttons) {
        const double width = button->sizeHint().width() + spare;
        // Each width is the difference of two rounded edges taken from the running double x, so
        // rounding never accumulates and the last segment ends exactly at the strip's width.
        button->setGeometry(int(std::lround(x)), 0, int(std::lround(x + width)) - int(std::lround(x)), strip->height());
        x += width;
    }
}

// A row of alignment choices; a choice is written to the selection, then the styled runs give way.
void alignmentRow(TextFacet& facet, QWidget* panel, double y, const char* title, const char* key, const char* outlet,
                  std::initializer_list<std::pair<const char*, int>> items)
{
    label(panel, QString::fromLatin1(title), pf::Rect(8, y, 50, 22));
    QWidget* strip = segments(facet, panel, pf::Rect(58, y, 156, 22), selected(key), items);
    fitSegmentsToTitles(strip);
    if (auto* group = strip->findChild<QButtonGroup*>())
        QObject::connect(group, &QButtonGroup::idClicked, strip, [&facet](int) { facet.textPropertyChanged(); });
    facet.setOutlet(QString::fromLatin1(outlet), strip);
}

pf::View* buildTextPanel(TextFacet& facet, TextPanel kind)
{
    pf::View* panel = makePanel(142);
    const double y = 6;
    QComboBox* first = nullptr;
    if (kind == TextPanel::Line) {
        // The static_cast holds only because registerFacets pairs the Line panel file with the
        // LineTextFacet maker.
        auto& line = static_cast<LineTextFacet&>(facet);
        auto* placement = new QComboBox(panel);
        placement->setGeometry(10, int(y), 140, 22);
        placement->addItem(QStringLiteral("Across"), 0);
        placement->addItem(QStringLiteral("Along Path"), 1);
        placement->addItem(QStringLiteral("Hidden Unless Edited"), 2);
        // The tag comes from the item's data, not its row, and matches placementTag's 0, 1 and 2;
        // activated fires only on a user choice, not when showPlacement sets the index.
        QObject::connect(placement, &QComboBox::activated, placement, [&line, placement](int index) {
            line.textAppearanceTypeChanged(placement->itemData(index).toInt());
        });
        facet.setOutlet(QStringLiteral("textPopUpButton"), placement);
        first = placement;
    } else {
        QComboBox* appearance = popUp(facet, panel, pf::Rect(10, y, 140, 22), selected("textAppearanceType"),
                                      {{"Plain", 0}, {"Clipped", 1}, {"Hidden Unless Edited", 2}});
        QObject::connect(appearance, &QComboBox::activated, appearance, [&facet](int) { facet.textPropertyChanged(); });
        facet.setOutlet(QStringLiteral("textAppearanceTypePopUpButton"), appearance);
        first = appearance;
    }
    // As wide as its longest title needs ("Hidden Unless Edited" is not cut), up to the colour buttons'
    // column.
    const int colorColumn = 164;
    first->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The width never falls below the 140 set above and never reaches the colour column. Example:
    // with x 10 the cap is 153, so a hint of 170 gives 153 and a hint of 120 keeps 140.
    first->resize(std::clamp(first->sizeHint().width(), first->width(), colorColumn - first->x() - 1), first->height());
    colorButton(facet, panel, pf::Rect(colorColumn, y, 44, 22), 907, "textColorButton");

    auto* font = new QPushButton(QStringLiteral("Font…"), panel);
    // Checkable so that toggled carries on or off; showFontPanel acts only on on, so unchecking
    // leaves the panel open.
    font->setCheckable(true);
    // The canvas keeps the keyboard: the font panel's choices go to it.
    font->setFocusPolicy(Qt::NoFocus);
    font->setGeometry(10, 34, 80, 24);
    QObject::connect(font, &QPushButton::toggled, font, [&facet](bool on) { facet.showFontPanel(on); });
    facet.setOutlet(QStringLiteral("textFontButton"), font);

    alignmentRow(facet, panel, 62, "Align", "textAlign", "textAlignControl",
                 {{"Left", 0}, {"Centre", 2}, {"Right", 1}, {"Full", 3}});
    alignmentRow(facet, panel, 88, "Vertical", "textVerticalAlign", "textVerticalAlignControl",
                 {{"Top", 1}, {"Middle", 0}, {"Bottom", 2}});
    // The resizing text's shadow is its fill shadow.
    if (kind == TextPanel::ResizeText)
        shadowRow(facet, panel, 114, "fillShadowHidden", 906);
    else
        shadowRow(facet, panel, 114, "textShadowHidden", 908);
    facet.setFirstKeyView(first);
    return panel;
}

template <class F>
FacetRegistry::Maker maker(bool editsFillShadow = false)
{
    // Each call builds a new facet of type F, passing on the captured flag.
    return [editsFillShadow](InspectorViewController* inspector, const FacetClassInfo& info) -> std::shared_ptr<Facet> {
        return std::make_shared<F>(inspector, info, editsFillShadow);
    };
}

} // namespace

// ---- TextFacet ----

TextFacet::TextFacet(InspectorViewController* inspector, const FacetClassInfo& info, bool editsFillShadow)
    : Facet(inspector, info),
      shadowHiddenKey_(editsFillShadow ? QStringLiteral("fillShadowHidden") : QStringLiteral("textShadowHidden")),
      shadowColorKey_(editsFillShadow ? QStringLiteral("fillShadowColor") : QStringLiteral("textShadowColor"))
{
    // The menu action reaches the same method; the menu item itself is ignored.
    setAction(QStringLiteral("textPropertyChanged:"), [this](const pf::MenuItem*) { textPropertyChanged(); });
}

QComboBox* TextFacet::textAppearanceTypePopUpButton() const
{
    return dynamic_cast<QComboBox*>(outlet(QStringLiteral("textAppearanceTypePopUpButton")));
}

QAbstractButton* TextFacet::textFontButton() const
{
    return dynamic_cast<QAbstractButton*>(outlet(QStringLiteral("textFontButton")));
}

void TextFacet::startObservingObject(Manipulator* selection)
{
    // Without a selection the colour buttons are cleared and no key is observed.
    if (!selection) {
        clearColorButtons(*this);
        return;
    }
    const QStringList keys{appearanceKey,          textColorKey,    QStringLiteral("textAlign"),
                           QStringLiteral("textVerticalAlign"), shadowHiddenKey_, shadowColorKey_};
    observeSelectedObjectKeyPaths(keys);
    // Each key is read once now, so the controls show the selection before any change is reported.
    for (const QString& key : keys)
        observeValueForSelectedObjectKeyPath(key);
}

void TextFacet::observeValueForSelectedObjectKeyPath(const QString& keyPath)
{
    Manipulator* selection = selectedObject();
    if (!selection)
        return;
    // Every enabled state set below depends on the selection being fully unlocked.
    const bool unlocked = isSelectionCompletelyUnlocked();
    if (keyPath == textColorKey || keyPath == shadowColorKey_) {
        showColor(*this, keyPath);
    } else if (keyPath == shadowHiddenKey_) {
        // Enabled or not, the button keeps its state.
        if (auto* button = dynamic_cast<ColorButton*>(outlet(QStringLiteral("shadowColorButton"))))
            button->setEnabled(unlocked && !selection->valueForKeyPath(keyPath).get<bool>().value_or(false));
    } else if (keyPath == appearanceKey) {
        // A missing appearance counts as 0, so the controls stay enabled; type 2 disables both the
        // font and the text colour buttons.
        const std::int64_t type = selection->valueForKeyPath(keyPath).get<std::int64_t>().value_or(0);
        const bool editable = unlocked && type != hiddenUnlessEdited;
        if (QAbstractButton* font = textFontButton())
            font->setEnabled(editable);
        if (ColorButton* color = colorButtonForKey(textColorKey))
            color->setEnabled(editable);
    }
}

void TextFacet::selectionWillBeEdited()
{
    Canvas* canvas = inspector() ? inspector()->canvas() : nullptr;
    Shape* editing = canvas ? canvas->textEditingShape() : nullptr;
    // Cleared on every call, so a shape remembered from an earlier write is not reused when no
    // text is being edited now.
    endedByWrite_.reset();
    if (!editing)
        return;
    // Taken before stopEditingText runs, and held weakly, so a shape that goes away meanwhile is
    // simply skipped later.
    endedByWrite_ = std::static_pointer_cast<Shape>(editing->shared_from_this());
    canvas->stopEditingText();
}

void TextFacet::textPropertyChanged()
{
    Canvas* canvas = inspector() ? inspector()->canvas() : nullptr;
    Shape* editing = canvas ? canvas->textEditingShape() : nullptr;
    // Ending the edit may let go of the shape; it is kept until its runs are dropped.
    const auto shape = editing ? std::static_pointer_cast<Shape>(editing->shared_from_this()) : endedByWrite_.lock();
    // Taken once: a later call with no new write and no editing does nothing.
    endedByWrite_.reset();
    if (!shape)
        return;
    if (editing)
        canvas->stopEditingText();
    // Marked for display both before and after the runs are cleared, so the old and the new look
    // of the text are both redrawn.
    shape->setNeedsDisplay();
    shape->clearTextAttributes();
    shape->setNeedsDisplay();
}

pf::Font TextFacet::currentFont()
{
    // Read from the settings on each call, so the panel shows the latest stored name and size.
    const UserDefaults& defaults = UserDefaults::instance();
    return pf::Font(defaults.selectedFontName(), defaults.selectedFontSize());
}

void TextFacet::showFontPanel(bool on)
{
    // Turning the button off leaves the panel as it is.
    if (!on)
        return;
    // The panel's choices go to the first responder of the window the user works in: the canvas, or the
    // editor of the text being edited on it.
    Canvas* canvas = inspector() ? inspector()->canvas() : nullptr;
    // While text is being edited its editor keeps first responder; only otherwise is the canvas
    // made first responder.
    if (canvas && !canvas->isEditingText())
        if (pf::Window* window = pf::Window::of(canvas))
            window->makeFirstResponder(canvas);
    pf::FontPanel& panel = pf::FontPanel::shared();
    panel.orderFront();
    // The panel shows the font kept in the settings, not the selection's.
    panel.setPanelFont(currentFont());
}

// ---- LineTextFacet ----

QComboBox* LineTextFacet::textPopUpButton() const
{
    return dynamic_cast<QComboBox*>(outlet(QStringLiteral("textPopUpButton")));
}

void LineTextFacet::startObservingObject(Manipulator* selection)
{
    TextFacet::startObservingObject(selection);
    // The drawOnPath key matters only to the line's panel. showPlacement runs even without a
    // selection, and placementTag then gives 0 (Across).
    if (selection)
        observeSelectedObjectKeyPaths({drawOnPathKey});
    showPlacement();
}

void LineTextFacet::observeValueForSelectedObjectKeyPath(const QString& keyPath)
{
    TextFacet::observeValueForSelectedObjectKeyPath(keyPath);
    // A change in either key of the pair can change the tag shown.
    if (keyPath == appearanceKey || keyPath == drawOnPathKey)
        showPlacement();
}

int LineTextFacet::placementTag() const
{
    const Manipulator* selection = selectedObject();
    if (!selection)
        return 0;
    // Drawing on the path wins, so a label that is on the path and hidden unless edited shows tag
    // 1.
    if (selection->valueForKeyPath(drawOnPathKey).get<bool>().value_or(false))
        return 1;
    return selection->valueForKeyPath(appearanceKey).get<std::int64_t>().value_or(0) == hiddenUnlessEdited ? 2 : 0;
}

void LineTextFacet::showPlacement()
{
    if (QComboBox* box = textPopUpButton()) {
        const QSignalBlocker quiet(box);
        // Blocked so that showing the value is not taken as a change. findData gives -1 for a tag
        // with no item, and max turns that into the first row.
        box->setCurrentIndex(std::max(0, box->findData(placementTag())));
    }
}

void LineTextFacet::textAppearanceTypeChanged(int tag)
{
    Manipulator* selection = selectedObject();
    // With no selection or any lock, nothing is written and no editing is ended.
    if (!selection || !isSelectionCompletelyUnlocked())
        return;
    // Editing ends before the group opens, so the typing stays an undo step of its own.
    selectionWillBeEdited();
    {
        // Both keys change in one undo step: tag 1 gives path true and appearance 0, tag 2 gives
        // false and 2, and tag 0 gives false and 0.
        pf::UndoGrouping group(undoManagerOf(*this));
        selection->setValueForKeyPath(pf::Variant(tag == 1), drawOnPathKey);
        selection->setValueForKeyPath(pf::Variant(std::int64_t(tag == 2 ? hiddenUnlessEdited : 0)), appearanceKey);
    }
    // Runs after the group closes, on the shape that selectionWillBeEdited remembered.
    textPropertyChanged();
}

// ---- registration ----

void TextFacet::registerFacets()
{
    FacetRegistry::registerMaker(QStringLiteral("TextFacet"), maker<TextFacet>());
    FacetRegistry::registerMaker(QStringLiteral("TextTextFacet"), maker<TextFacet>());
    FacetRegistry::registerMaker(QStringLiteral("ClassifierTextFacet"), maker<TextFacet>());
    // Only the resizing text's facet edits the fill shadow keys.
    FacetRegistry::registerMaker(QStringLiteral("ResizeTextFacet"), maker<TextFacet>(true));
    FacetRegistry::registerMaker(QStringLiteral("LineTextFacet"), maker<LineTextFacet>());
    // The text box's panel uses the "TextFacet" file.
    const std::pair<const char*, TextPanel> files[] = {{"TextFacet", TextPanel::Text},
                                                       {"ClassifierTextFacet", TextPanel::Classifier},
                                                       {"ResizeTextFacet", TextPanel::ResizeText},
                                                       {"LineTextFacet", TextPanel::Line}};
    for (const auto& [name, kind] : files) {
        // A plain copy that the lambda below captures by value.
        const TextPanel panel = kind;
        pf::registerViewBuilder(QString::fromLatin1(name), [panel](pf::Responder* owner) -> pf::View* {
            auto* facet = dynamic_cast<TextFacet*>(owner);
            // An owner that is not a TextFacet gets no panel.
            return facet ? buildTextPanel(*facet, panel) : nullptr;
        });
    }
}
