/*
 * Registers the preference pane classes and, under the same names, the builders that lay out each
 * pane's widgets. Each builder places its widgets at fixed positions in a box. When the owning
 * responder is the matching pane class, the builder also connects the widgets to that pane and
 * sets the pane's keyboard order. The General pane writes its placement choices to UserDefaults,
 * and the Guides check boxes are bound to "values.<key>"; both post the notifications that open
 * windows follow. When defaults are restored, every such notification is posted again.
 * IDEGeneralPreferences finds its tabs pop-up by tag in awakeFromNib, so controlBox() must already
 * hold the built box at that point; updateUI then shows the stored values.
 */
#include "app/PreferencePanes.h"

#include "app/OAPreferenceController.h"

#include "platform/kit/Panels.h"
#include "app/UpdateStandIn.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasViewController.h"
#include "model/UserDefaults.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/Panels.h"
#include "platform/kit/ScrollView.h"
#include "platform/kit/UserDefaultsController.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"
#include "shell/CanvasWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Looks strings up under the "PreferencePanes" translation context, so every pane's text shares
// one context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PreferencePanes", text);
}

// The property a widget's tag is kept under (interface files give controls a number to be found by).
constexpr char tagProperty[] = "tag";

// Posts a named notification with no object on the default center; the name is taken as Latin-1.
void post(const char* name)
{
    pf::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// Right-aligned label in the left column (x 10, width 130, so it ends at 140); rows are 24 high
// and the General pane steps y by 36 (16, 52, 88).
QLabel* addLabel(pf::View* box, const QString& text, double y)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addSubview(label, pf::Rect(10, y, 130, 24));
    return label;
}

// Each item's tag is kept as its item data, so findData(tag) and currentData() map between a tag
// and a row whatever the row order; the pop-up starts at x 148, just right of the label column.
QComboBox* addPopUp(pf::View* box, double y, std::initializer_list<std::pair<int, QString>> items)
{
    auto* popUp = new QComboBox;
    for (const auto& [tag, title] : items)
        popUp->addItem(title, tag);
    box->addSubview(popUp, pf::Rect(148, y, 220, 24));
    return popUp;
}

pf::View* buildGeneralPane(pf::Responder* owner)
{
    // Null when the owner is not an IDEGeneralPreferences; the widgets are still laid out, but
    // nothing is connected and no key view order is set.
    auto* pane = dynamic_cast<IDEGeneralPreferences*>(owner);
    auto* box = new pf::View(pf::Rect(0, 0, 420, 132));
    addLabel(box, tr("Page tabs:"), 16);
    QComboBox* tabs = addPopUp(box, 16, {{0, tr("At the left")}, {1, tr("Above the page")}});
    // The tabs pop-up is not handed to the pane here: awakeFromNib finds it by this tag and makes
    // its activated connection there.
    tabs->setProperty(tagProperty, IDEGeneralPreferences::tabsPopUpTag);
    addLabel(box, tr("Inspector:"), 52);
    QComboBox* inspector = addPopUp(box, 52, {{0, tr("Below the outline")}, {1, tr("Beside the outline")}});
    addLabel(box, tr("Default font:"), 88);
    auto* sample = new IDEDefaultFontTextField;
    box->addSubview(sample, pf::Rect(148, 88, 180, 24));
    auto* change = new QPushButton(tr("Change…"));
    box->addSubview(change, pf::Rect(334, 88, 76, 24));
    if (pane) {
        QObject::connect(change, &QPushButton::clicked, change, [pane] { pane->editDefaultFont(); });
        pane->setInspectorPopUpButton(inspector);
        pane->setDefaultFontTextField(sample);
        QObject::connect(inspector, &QComboBox::activated, inspector,
                         [pane, inspector](int) { pane->inspectorViewPlacementChanged(inspector); });
        // Keyboard order runs from the tabs pop-up, first, to the inspector pop-up, last.
        pane->setInitialFirstResponder(tabs);
        pane->setLastKeyView(inspector);
    }
    return box;
}

// Four check boxes 28 apart from y 16 (16, 44, 72, 100); the last ends at 124 inside the 140-high
// box.
pf::View* buildGuidesPane(pf::Responder* owner)
{
    auto* pane = dynamic_cast<GuidesPreferences*>(owner);
    auto* box = new pf::View(pf::Rect(0, 0, 420, 140));
    const struct {
        QString title;
        const char* key;
        void (GuidesPreferences::*toggle)();
    } boxes[] = {
        {tr("Show selection handles"), "SelectionHandlesVisible", &GuidesPreferences::toggleSelectionHandlesVisible},
        {tr("Show rotation handles"), "RotationHandlesVisible", &GuidesPreferences::toggleRotationHandlesVisible},
        {tr("Show rulers"), "RulersVisible", &GuidesPreferences::toggleRulersVisible},
        {tr("Show grid"), "GridVisibility", &GuidesPreferences::toggleGridVisible},
    };
    double y = 16;
    QCheckBox* first = nullptr;
    QCheckBox* last = nullptr;
    for (const auto& b : boxes) {
        auto* check = new QCheckBox(b.title);
        // The object name is the defaults key the box stands for.
        check->setObjectName(QString::fromLatin1(b.key));
        box->addSubview(check, pf::Rect(100, y, 300, 24));
        y += 28;
        if (pane) {
            // The grid's setting is a number elsewhere (its kinds of grid): the box writes 0 or 1.
            const bool integers = QLatin1String(b.key) == QLatin1String("GridVisibility");
            // Binds the box to "values.<key>" on the pane; after each change the lambda calls the
            // row's member function through its pointer, which posts the matching notification.
            pf::bindCheckBox(check, *pane, QStringLiteral("values.") + QString::fromLatin1(b.key),
                             [pane, toggle = b.toggle] { (pane->*toggle)(); }, integers);
        }
        // Keeps the first and last boxes so the pane's keyboard order covers all four.
        if (!first)
            first = check;
        last = check;
    }
    if (pane) {
        pane->setInitialFirstResponder(first);
        pane->setLastKeyView(last);
    }
    return box;
}

pf::View* buildUpdatePane(pf::Responder* owner)
{
    // The Check Now button is the only control, so it is both the first responder and the last key
    // view.
    auto* pane = dynamic_cast<UpdatePreferences*>(owner);
    auto* box = new pf::View(pf::Rect(0, 0, 420, 96));
    auto* note = new QLabel(tr("Quorvel is kept up to date by your system's package manager."));
    note->setWordWrap(true);
    box->addSubview(note, pf::Rect(20, 16, 380, 36));
    auto* check = new QPushButton(tr("Check Now"));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    box->addSubview(check, pf::Rect(280, 56, 120, 28));
    if (pane) {
        QObject::connect(check, &QPushButton::clicked, check, [pane] { pane->checkForUpdates(); });
        pane->setInitialFirstResponder(check);
        pane->setLastKeyView(check);
    }
    return box;
}

} // namespace

void registerPreferencePanes(pf::ClassRegistry& registry)
{
    // The builders are looked up by the same names the classes are created with, which ties each
    // pane class to its layout.
    registry.add(OAPreferenceClient::staticClass());
    registry.add(IDEBasePreferences::staticClass());
    registry.add(IDEGeneralPreferences::staticClass());
    registry.add(GuidesPreferences::staticClass());
    pf::registerViewBuilder(QStringLiteral("IDEGeneralPreferences"), buildGeneralPane);
    pf::registerViewBuilder(QStringLiteral("GuidesPreferences"), buildGuidesPane);
    registry.add(UpdatePreferences::staticClass());
    pf::registerViewBuilder(QStringLiteral("UpdatePreferences"), buildUpdatePane);
    // Settings put back to their defaults are announced as the panes announce a change, so that every
    // window follows at once.
    static const pf::NotificationToken restored = pf::NotificationCenter::defaultCenter().addObserver(
        OAPreferenceController::didRestoreDefaultsNotification, nullptr, [](const pf::Notification&) {
            // Two of these (guides and status bar visibility) are never posted by any pane in this
            // file; they are reposted here so those settings also refresh after a restore.
            for (const char* name : {CanvasWindowController::TabsPlacementDidChangeNotification,
                                     CanvasWindowController::InspectorPalettePlacementDidChangeNotification,
                                     CanvasViewController::SelectionHandlesVisibilityDidChangeNotification,
                                     CanvasViewController::RotationHandlesVisibilityDidChangeNotification,
                                     CanvasViewController::RulerVisibilityDidChangeNotification,
                                     CanvasViewController::GridVisibilityDidChangeNotification,
                                     CanvasViewController::GuidesVisibilityDidChangeNotification,
                                     CanvasWindowController::StatusBarVisibilityDidChangeNotification})
                post(name);
        });
}

const OAPreferenceClientClass& IDEBasePreferences::staticClass()
{
    // Built once on the first call, as a function-local static, with OAPreferenceClient's class as
    // its parent.
    static const OAPreferenceClientClassOf<IDEBasePreferences> cls(QStringLiteral("IDEBasePreferences"),
                                                                   &OAPreferenceClient::staticClass());
    return cls;
}

// ---- the font sample ----

const QString IDEDefaultFontTextField::didFocusNotification = QStringLiteral("IDEDefaultFontTextFieldDidFocusNotification");

IDEDefaultFontTextField::IDEDefaultFontTextField()
{
    // Read-only: the sample is changed only through the font panel, never by typing.
    setReadOnly(true);
}

void IDEDefaultFontTextField::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    // The focus notification, with the field as its object, is posted through a deferred call
    // after the press has been handled; the delay argument is empty.
    calls_.performAfterDelay([this] { pf::NotificationCenter::defaultCenter().post(didFocusNotification, this); }, {});
}

// ---- General ----

const QString IDEGeneralPreferences::sampleText = QStringLiteral("The quick brown fox jumps over the lazy dog.");

const OAPreferenceClientClassOf<IDEGeneralPreferences>& IDEGeneralPreferences::staticClass()
{
    // Built once on first use, with IDEBasePreferences as its parent.
    static const OAPreferenceClientClassOf<IDEGeneralPreferences> cls(QStringLiteral("IDEGeneralPreferences"),
                                                                      &IDEBasePreferences::staticClass());
    return cls;
}

IDEGeneralPreferences::IDEGeneralPreferences(const OAPreferenceClientRecord& record, OAPreferenceController* controller)
    : IDEBasePreferences(record, controller)
{
}

void IDEGeneralPreferences::awakeFromNib()
{
    // Looks through every pop-up in the box for the one tagged tabsPopUpTag; with no box, or no
    // tagged pop-up, tabsPopUpButton_ keeps its value and only updateUI runs.
    if (pf::View* box = controlBox()) {
        for (QComboBox* popUp : box->findChildren<QComboBox*>())
            if (popUp->property(tagProperty).toInt() == tabsPopUpTag)
                tabsPopUpButton_ = popUp;
    }
    if (QComboBox* tabs = tabsPopUpButton_)
        QObject::connect(tabs, &QComboBox::activated, tabs, [this, tabs](int) { tabsViewPlacementChanged(tabs); });
    updateUI();
}

void IDEGeneralPreferences::updateUI()
{
    const UserDefaults& defaults = UserDefaults::instance();
    if (tabsPopUpButton_)
        tabsPopUpButton_->setCurrentIndex(tabsPopUpButton_->findData(defaults.tabsPlacedOnTop() ? 1 : 0));
    if (inspectorPopUpButton_)
        inspectorPopUpButton_->setCurrentIndex(inspectorPopUpButton_->findData(defaults.inspectorPlacedBesideOutline() ? 1 : 0));
    if (defaultFontTextField_) {
        // The display font is always 12 points, so the sample is shown at 12 pixels whatever size
        // is stored.
        const pf::Font font = currentDisplayFont();
        QFont shown(font.substituteFamily());
        shown.setPixelSize(int(font.pointSize()));
        defaultFontTextField_->setFont(shown);
        defaultFontTextField_->setText(sampleText);
        defaultFontTextField_->setCursorPosition(0);
    }
}

void IDEGeneralPreferences::tabsViewPlacementChanged(QComboBox* sender)
{
    // Tag 1 means tabs on top, so any nonzero item data stores true.
    UserDefaults::instance().setTabsPlacedOnTop(sender->currentData().toInt() != 0);
    post(CanvasWindowController::TabsPlacementDidChangeNotification);
}

void IDEGeneralPreferences::inspectorViewPlacementChanged(QComboBox* sender)
{
    UserDefaults::instance().setInspectorPlacedBesideOutline(sender->currentData().toInt() != 0);
    post(CanvasWindowController::InspectorPalettePlacementDidChangeNotification);
}

void IDEGeneralPreferences::editDefaultFont()
{
    pf::FontPanel& panel = pf::FontPanel::shared();
    // The panel opens on the current default font; the choice comes back through changeFont.
    panel.setPanelFont(currentDefaultFont());
    panel.orderFront();
}

void IDEGeneralPreferences::changeFont(const pf::FontPanel& sender)
{
    // Applies the panel's change to the current default. An empty name leaves the stored name
    // unchanged, and a size of 6 or less leaves the stored size unchanged (e.g. 6.0 is ignored,
    // 7.0 is stored).
    const pf::Font font = sender.convertFont(currentDefaultFont());
    UserDefaults& defaults = UserDefaults::instance();
    if (!font.fontName().isEmpty())
        defaults.setDefaultFontName(font.fontName());
    if (font.pointSize() > 6.0)
        defaults.setDefaultFontSize(font.pointSize());
    // Refreshes the sample so it shows the new font at once.
    updateUI();
}

pf::Font IDEGeneralPreferences::currentDefaultFont()
{
    const UserDefaults& defaults = UserDefaults::instance();
    const QString name = defaults.defaultFontName();
    // Falls back to the system font when no name is stored or the named font is not available; a
    // stored size of 0 or less takes the system size instead.
    if (!name.isEmpty()) {
        pf::Font font(name, defaults.defaultFontSize() > 0 ? defaults.defaultFontSize() : pf::Font::systemFontSize());
        if (font.isAvailable())
            return font;
    }
    return pf::Font::systemFont(pf::Font::systemFontSize());
}

pf::Font IDEGeneralPreferences::currentDisplayFont()
{
    // The sample keeps the default font's face but is always set at 12.
    return currentDefaultFont().withSize(12);
}

// ---- Guides ----

const OAPreferenceClientClassOf<GuidesPreferences>& GuidesPreferences::staticClass()
{
    static const OAPreferenceClientClassOf<GuidesPreferences> cls(QStringLiteral("GuidesPreferences"),
                                                                  &IDEBasePreferences::staticClass());
    return cls;
}

void GuidesPreferences::toggleSelectionHandlesVisible()
{
    // The bound value is written by the check box binding; these toggles only announce the change
    // so canvases update.
    post(CanvasViewController::SelectionHandlesVisibilityDidChangeNotification);
}

void GuidesPreferences::toggleRotationHandlesVisible()
{
    post(CanvasViewController::RotationHandlesVisibilityDidChangeNotification);
}

void GuidesPreferences::toggleRulersVisible()
{
    post(CanvasViewController::RulerVisibilityDidChangeNotification);
}

void GuidesPreferences::toggleGridVisible()
{
    post(CanvasViewController::GridVisibilityDidChangeNotification);
}

// ---- Update ----

const OAPreferenceClientClassOf<UpdatePreferences>& UpdatePreferences::staticClass()
{
    static const OAPreferenceClientClassOf<UpdatePreferences> cls(QStringLiteral("UpdatePreferences"),
                                                                  &IDEBasePreferences::staticClass());
    return cls;
}

// Defers to the shared updater, with no result reported back.
void UpdatePreferences::checkForUpdates() { Updater::sharedUpdater().checkForUpdates(); }
