/*
 * Runs the preferences window from a process-wide registry of pane records read from the
 * information dictionary. The controller copies the records at construction, sorts each category
 * by ordering, and builds one client per identifier on first use. The shown pane, or the category
 * overview, sits in a box above a strip holding the reset button. windowDidLoad needs buildWindow
 * to have filled the outlets; it picks a view style from the record and category counts, then
 * shows a pane through setCurrentClientRecord. That method sends the client its will, did and
 * resign calls, sizes the window and sets focus. Resetting asks through a sheet, then restores one
 * pane, every registered key, or the whole persistent domain.
 */
#include "app/OAPreferenceController.h"

#include "app/OAPreferenceClient.h"
#include "app/OAPreferenceClientRecord.h"
#include "app/OAPreferencesIconView.h"
#include "app/OFPreference.h"
#include "app/SortedArrays.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

// The name the window's view builder is registered and looked up under.
const QString OAPreferenceController::windowNibName = QStringLiteral("OAPreferencesWindow");
const QString OAPreferenceController::frameAutosaveName = QStringLiteral("Preferences");
const QString OAPreferenceController::restoreEverythingContext = QStringLiteral("RestoreEverything");
const QString OAPreferenceController::didRestoreDefaultsNotification =
    QStringLiteral("OAPreferencesDidRestoreDefaultsNotification");

OAPreferencesToolbar::OAPreferencesToolbar()
{
        setObjectName(QStringLiteral("OAPreferencesWindow"));
        setMovable(false);
        setFloatable(false);
        // No customisation: nothing to hide, move or configure.
        setContextMenuPolicy(Qt::PreventContextMenu);
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setIconSize(QSize(32, 32));
}

namespace {

// Retitles the reset button as Alt goes down or up over the preferences window, so that it says what a
// click would reset.
class ModifierWatcher : public QObject {
public:
    ModifierWatcher(OAPreferenceController& controller, QWidget& window) : controller_(controller), window_(&window) {}

    // The filter is installed on the whole application, so it sees every key event in the process.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only keys typed in the preferences window while it shows count; returning false passes
        // each event on unchanged.
        if (!widget || !window_ || widget->window() != window_ || !window_->isVisible())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // A modifier's own press or release may report the state from before it.
        bool option = key->modifiers() & Qt::AltModifier;
        // Pressing Alt alone can report no Alt modifier yet, so the Alt key's own event decides.
        if (key->key() == Qt::Key_Alt)
            option = event->type() == QEvent::KeyPress;
        // The button is retitled only when the held state changes, not on every key.
        if (option != optionHeld_) {
            optionHeld_ = option;
            controller_.validateRestoreDefaultsButton(option);
        }
        return false;
    }

private:
    OAPreferenceController& controller_;
    QPointer<QWidget> window_;
    bool optionHeld_ = false;
};

QString processName()
{
    return QCoreApplication::applicationName();
}

// The key the window's frame is kept under (the autosave name's key, as the desktop framework names it).
QString frameKey()
{
    return QStringLiteral("NSWindow Frame ") + OAPreferenceController::frameAutosaveName;
}

// ---- the registry ----

struct Registry {
    // Records in registration order, so the last registration of a name is the one lookups find.
    OAPreferenceController::Records records;
    // Holds only the names whose localization differs from the name itself.
    std::map<QString, QString> localizedCategoryNames;
    std::map<QString, float> categoryPriorities;
};

// Returned by reference so that ScopedRegistry can swap in its own registry and put the previous
// one back.
Registry*& activeRegistry()
{
    static Registry* registry = nullptr;
    return registry;
}

Registry& registry()
{
    Registry*& active = activeRegistry();
    if (!active) {
        // Filled once from the information dictionary, in its order, and kept for the process.
        active = new Registry;
        const pf::Value& registrations = pf::mainBundleInfoDictionary()
                                             .objectForKey(u"OFRegistrations")
                                             .objectForKey(u"OAPreferenceController");
        for (const auto& [className, description] : registrations.asDictionary())
            OAPreferenceController::registerItemName(className, description);
    }
    return *active;
}

int compareRecordsByOrdering(const OAPreferenceController::RecordPointer& a, const OAPreferenceController::RecordPointer& b)
{
    return a->compareOrdering(*b);
}

} // namespace

// ---- registration ----

OAPreferenceController::ScopedRegistry::ScopedRegistry() : previous_(activeRegistry())
{
    // A scoped registry starts empty and, being active, is never filled from the information
    // dictionary.
    activeRegistry() = new Registry;
}

OAPreferenceController::ScopedRegistry::~ScopedRegistry()
{
    // Scopes nest: each one deletes its own registry and restores the one that was active before
    // it.
    delete activeRegistry();
    activeRegistry() = static_cast<Registry*>(previous_);
}

void OAPreferenceController::registerItemName(const QString& className, const pf::Value& description)
{
    Registry& r = registry();
    const QString prefsTable = QStringLiteral("Preferences");
    const pf::Value& categoryValue = description.objectForKey(u"category");
    // A category that is not a string is filed under "UNKNOWN", and any override name is applied
    // before lookup.
    const QString categoryName =
        overrideNameForCategoryName(categoryValue.isString() ? categoryValue.asString() : QStringLiteral("UNKNOWN"));
    const QString localizedName = pf::localized(categoryName, prefsTable);
    if (!localizedName.isEmpty() && localizedName != categoryName)
        r.localizedCategoryNames[categoryName] = localizedName;
    if (const pf::Value& priority = description.objectForKey(u"categoryPriority"); priority.isNumber())
        r.categoryPriorities[categoryName] = priority.floatValue();

    auto record = std::make_shared<OAPreferenceClientRecord>(categoryName);
    const pf::Value& defaults = description.objectForKey(u"defaultsDictionary");
    if (defaults.isDictionary()) {
        // Defaults are registered even for a hidden pane that is skipped below.
        pf::UserDefaultsStore::standard().registerDefaults(defaults.asDictionary());
        record->setDefaultsDictionary(defaults.asDictionary());
    }

    const auto stringFor = [&description](const char* key) { return description.objectForKey(QString::fromLatin1(key)).asString(); };
    const QString rawTitle = stringFor("title");
    // Class "Fonts" with no title looks up "Localized Title for Preference Class Fonts".
    const QString titleKey = rawTitle.isEmpty() ? QStringLiteral("Localized Title for Preference Class %1").arg(className) : rawTitle;
    const QString title = pf::localized(titleKey, prefsTable);
    // The icon and the view builder name fall back to the class name.
    const QString icon = stringFor("icon").isEmpty() ? className : stringFor("icon");
    const QString nib = stringFor("nib").isEmpty() ? className : stringFor("nib");
    const QString rawShortTitle = stringFor("shortTitle");
    QString shortTitle;
    // An explicit short title is localized; otherwise a localization entry is used only if one
    // exists, and with neither it stays null and is not set.
    if (!rawShortTitle.isEmpty())
        shortTitle = pf::localized(rawShortTitle, prefsTable);
    else if (auto entry = pf::localizedEntry(QStringLiteral("Localized Short Title for Preference Class %1").arg(className), prefsTable))
        shortTitle = *entry;
    QString identifier = stringFor("identifier");
    // The identifier falls back to the raw short title, then to the title key.
    if (identifier.isEmpty())
        identifier = rawShortTitle.isEmpty() ? titleKey : rawShortTitle;

    // A hidden pane shows only once the user has asked for it.
    const pf::Value& hidden = description.objectForKey(u"hidden");
    // For example, a pane with identifier "Advanced" marked hidden registers only when the boolean
    // default "Advanced.visible" is true.
    if ((hidden.isString() || hidden.isNumber() || hidden.isBool()) && hidden.boolValue()
        && !pf::UserDefaultsStore::standard().boolForKey(identifier + QStringLiteral(".visible")))
        return;

    record->setIdentifier(identifier);
    record->setClassName(className);
    record->setTitle(title);
    if (!shortTitle.isNull())
        record->setShortTitle(shortTitle);
    record->setIconName(icon);
    record->setIconBundleClassName(stringFor("iconBundleClassName"));
    record->setNibName(nib);
    record->setHelpURL(stringFor("helpURL"));
    record->setOrdering(description.objectForKey(u"ordering").doubleValue());
    QStringList defaultsArray;
    // Entries of the defaults array that are not strings are dropped.
    for (const pf::Value& key : description.objectForKey(u"defaultsArray").asArray())
        if (key.isString())
            defaultsArray.push_back(key.asString());
    record->setDefaultsArray(defaultsArray);
    // Registering the same class again appends another record instead of replacing the first.
    r.records.push_back(std::move(record));
}

const OAPreferenceController::Records& OAPreferenceController::allClientRecords()
{
    return registry().records;
}

namespace {

// The last record of the list whose value matches: a later registration of the same name wins.
template <class Get>
OAPreferenceController::RecordPointer lastMatch(const OAPreferenceController::Records& records, const QString& value, Get get)
{
    // Searching from the end makes the latest record with the value win.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (get(**it) == value)
            return *it;
    return nullptr;
}

} // namespace

OAPreferenceController::RecordPointer OAPreferenceController::clientRecordWithShortTitle(const QString& shortTitle)
{
    return lastMatch(allClientRecords(), shortTitle, [](const OAPreferenceClientRecord& r) { return r.shortTitle(); });
}

OAPreferenceController::RecordPointer OAPreferenceController::clientRecordWithIdentifier(const QString& identifier)
{
    return lastMatch(allClientRecords(), identifier, [](const OAPreferenceClientRecord& r) { return r.identifier(); });
}

QString OAPreferenceController::localizedCategoryName(const QString& name)
{
    const auto& names = registry().localizedCategoryNames;
    const auto it = names.find(name);
    return it == names.end() ? name : it->second;
}

float OAPreferenceController::priorityForCategoryName(const QString& name)
{
    const auto& priorities = registry().categoryPriorities;
    const auto it = priorities.find(name);
    // A category with no priority counts as 0, so it sorts after any category with a positive
    // priority.
    return it == priorities.end() ? 0.0f : it->second;
}

OAPreferenceController& OAPreferenceController::sharedPreferenceController()
{
    // Created on first use and never deleted.
    static OAPreferenceController* shared = new OAPreferenceController;
    return *shared;
}

// ---- the controller ----

OAPreferenceController::OAPreferenceController() : OAPreferenceController(allClientRecords(), {}) {}

OAPreferenceController::OAPreferenceController(Records records, const QString& defaultKeySuffix)
    : pf::WindowController(windowNibName), clientRecords_(std::move(records)), defaultKeySuffix_(defaultKeySuffix)
{
    // An existing builder under the window's name is left in place.
    if (!pf::hasViewBuilder(windowNibName))
        registerInterfaceFiles();
    for (const RecordPointer& record : clientRecords_) {
        Records& category = categories_[record->categoryName()];
        // Each category's list stays sorted by ordering as records are inserted.
        insertObjectInArraySorted(category, record, compareRecordsByOrdering);
    }
    defaultsToken_ = pf::NotificationCenter::defaultCenter().addObserver(
        pf::UserDefaultsStore::didChangeNotification, nullptr, [this](const pf::Notification&) {
            // While the window is hidden a defaults change does nothing; the button is checked
            // again when the panel shows.
            if (isWindowVisible())
                delayedCalls_.performAfterDelay([this] { validateRestoreDefaultsButton(); }, {},
                                                QStringLiteral("validateRestoreDefaultsButton"));
        });
}

OAPreferenceController::~OAPreferenceController()
{
    // Pending calls are cancelled so none runs on a destroyed controller.
    delayedCalls_.cancelPreviousPerformRequests();
    // The panes' views may sit in the window: they go first, with their panes.
    currentClient_ = nullptr;
    clientByRecordIdentifier_.clear();
}

QStringList OAPreferenceController::categoryNames() const
{
    QStringList names;
    for (const auto& [name, records] : categories_)
        names.push_back(name);
    // Higher priority first, then localized names ignoring case; for example, priorities 1, 0, 0
    // for General, Advanced and Appearance give that order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const float pa = priorityForCategoryName(a), pb = priorityForCategoryName(b);
        if (pa != pb)
            return pa > pb;
        return QString::compare(localizedCategoryName(a), localizedCategoryName(b), Qt::CaseInsensitive) < 0;
    });
    return names;
}

OAPreferenceController::Records OAPreferenceController::sortedClientRecords() const
{
    Records sorted;
    for (const QString& name : categoryNames()) {
        // at() always finds the name, since every name came from this map.
        const Records& records = categories_.at(name);
        sorted.insert(sorted.end(), records.begin(), records.end());
    }
    return sorted;
}

OAPreferenceController::RecordPointer OAPreferenceController::recordWithShortTitle(const QString& shortTitle) const
{
    return lastMatch(clientRecords_, shortTitle, [](const OAPreferenceClientRecord& r) { return r.shortTitle(); });
}

OAPreferenceController::RecordPointer OAPreferenceController::recordWithIdentifier(const QString& identifier) const
{
    return lastMatch(clientRecords_, identifier, [](const OAPreferenceClientRecord& r) { return r.identifier(); });
}

OAPreferenceClient* OAPreferenceController::clientWithShortTitle(const QString& shortTitle)
{
    return clientForRecord(recordWithShortTitle(shortTitle).get());
}

OAPreferenceClient* OAPreferenceController::clientWithIdentifier(const QString& identifier)
{
    return clientForRecord(recordWithIdentifier(identifier).get());
}

OAPreferenceClient* OAPreferenceController::clientForRecord(const OAPreferenceClientRecord* record)
{
    if (!record)
        return nullptr;
    // Clients are keyed by identifier, so records sharing an identifier share one client;
    // operator[] adds an empty slot first.
    auto& slot = clientByRecordIdentifier_[record->identifier()];
    // A record that yields no client leaves the slot empty, and the next call tries again.
    if (!slot)
        slot = record->newClientInstanceInController(this);
    return slot.get();
}

void OAPreferenceController::setCurrentClientByClassName(const QString& className)
{
    // The last record with that class name wins; an unknown name changes nothing.
    for (auto it = clientRecords_.rbegin(); it != clientRecords_.rend(); ++it)
        if ((*it)->className() == className) {
            setCurrentClientRecord(it->get());
            return;
        }
}

void OAPreferenceController::setCurrentClientFromToolbarItem(const QString& identifier)
{
    if (RecordPointer record = recordWithIdentifier(identifier))
        setCurrentClientRecord(record.get());
}

void OAPreferenceController::iconViewButtonHitAtIndex(const OAPreferencesIconView& view, std::size_t index)
{
    const auto& records = view.preferenceClientRecords();
    // An index past the view's records is ignored.
    if (index < records.size())
        setCurrentClientRecord(records[index]);
}

// ---- the window ----

struct OAPreferenceController::Outlets {
    pf::View* preferenceBox = nullptr;
    pf::View* globalControlsView = nullptr;
    QAbstractButton* resetButton = nullptr;
};

pf::View* OAPreferenceController::buildWindow(pf::Responder* owner)
{
    // When the owner is not this controller, the views are built but nothing is wired to them.
    auto* controller = dynamic_cast<OAPreferenceController*>(owner);
    auto* content = new pf::View(pf::Rect(0, 0, 420, 80));
    auto* box = new pf::View(pf::Rect(0, 0, 420, 80));
    content->addSubview(box, box->frame());
    // The strip under the pane: the reset button at its right.
    auto* global = new pf::View(pf::Rect(0, 0, 420, 20));
    auto* reset = new QPushButton(preferenceFrameworkText("Reset"));
    reset->setObjectName(QStringLiteral("returnToOriginalValuesButton"));
    reset->setToolTip(preferenceFrameworkText("Return settings in this pane to default values"));
    // The button sits at x = 420 − 20 − 100 = 300, leaving a 20-pixel right margin.
    global->addSubview(reset, pf::Rect(420 - 20 - 100, 0, 100, 20));
    if (controller) {
        controller->preferenceBox_ = box;
        controller->globalControlsView_ = global;
        controller->resetButton_ = reset;
        // The button is the connection's context, so the connection ends with it.
        QObject::connect(reset, &QPushButton::clicked, reset, [controller] {
            // The keys held as the button is clicked choose how much is reset.
            const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
            pf::ModifierFlags modifiers = 0;
            if (held & Qt::AltModifier)
                modifiers |= pf::OptionKeyMask;
            if (held & Qt::ShiftModifier)
                modifiers |= pf::ShiftKeyMask;
            controller->restoreDefaults(modifiers);
        });
    }
    // Held apart until a pane is shown over it; owned by the box from then on.
    global->setParent(box);
    global->hide();
    return content;
}

void OAPreferenceController::registerInterfaceFiles()
{
    pf::registerViewBuilder(windowNibName, &OAPreferenceController::buildWindow);
}

void OAPreferenceController::windowDidLoad()
{
    // The outlets are set only when buildWindow ran with this controller, so a window built any
    // other way fails here.
    if (!preferenceBox_ || !globalControlsView_)
        throw std::runtime_error(QStringLiteral("Unable to load nib %1").arg(windowNibName).toStdString());
    QWidget* widget = windowWidget();
    // The strip's 420-pixel width from buildWindow becomes the narrowest the window is ever sized.
    idealWidth_ = float(globalControlsView_->frame().size.width);

    // Centred, then where the user left it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Centred in the primary screen's available area, before any saved frame is applied.
        widget->move(available.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
    const QString savedFrame = pf::UserDefaultsStore::standard().stringForKey(frameKey());
    if (!savedFrame.isEmpty()) {
        // Only a frame that a screen still shows (a hand-edited or stale one leaves the window centred).
        const pf::Rect frame = pf::rectFromString(savedFrame);
        // For example, a saved frame with zero width, a non-finite origin or an origin a million
        // pixels off is ignored.
        const bool usable = std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && frame.size.width > 0
                            && frame.size.height > 0 && std::abs(frame.origin.x) < 1e6 && std::abs(frame.origin.y) < 1e6;
        const QPoint origin = usable ? QPoint(int(std::lround(frame.origin.x)), int(std::lround(frame.origin.y))) : QPoint();
        // A point just inside the top-left corner must lie on some screen for the saved origin to
        // be used.
        if (usable && QGuiApplication::screenAt(origin + QPoint(20, 10)))
            widget->move(origin);
    }

    // The controller owns the watcher, and the watcher holds the window weakly.
    modifierWatcher_ = std::make_unique<ModifierWatcher>(*this, *widget);
    QApplication::instance()->installEventFilter(modifierWatcher_.get());

    // Ctrl+W closes the window, as a tab would be closed.
    auto* closeTab = new QAction(widget);
    closeTab->setShortcut(QKeySequence::Close);
    QObject::connect(closeTab, &QAction::triggered, closeTab, [this] { performClose(); });
    widget->addAction(closeTab);

    std::set<QString> categoryCount;
    for (const RecordPointer& record : clientRecords_)
        categoryCount.insert(record->categoryName());
    // Exactly one record gives style 0, up to ten in fewer than two categories give 1, anything
    // else 2; no records at all also give 1.
    viewStyle_ = clientRecords_.size() == 1 ? 0 : (clientRecords_.size() <= 10 && categoryCount.size() < 2) ? 1 : 2;

    const OAPreferenceClientRecord* remembered = currentRecord_;
    // The current pane is cleared so that showing the remembered record again is not skipped as
    // already current.
    currentRecord_ = nullptr;
    currentClient_ = nullptr;
    const OAPreferenceClientRecord* toShow = remembered;
    if (viewStyle_ != 0) {
        // Stable, so records of equal ordering keep registration order.
        std::stable_sort(clientRecords_.begin(), clientRecords_.end(),
                         [](const RecordPointer& a, const RecordPointer& b) { return a->compareOrdering(*b) < 0; });
        setupMultipleToolbar();
        if (!toShow && !clientRecords_.empty())
            toShow = clientRecords_.front().get();
    } else if (!toShow && !clientRecords_.empty()) {
        toShow = clientRecords_.back().get();
    }
    if (toShow) {
        setCurrentClientRecord(toShow);
    } else {
        // With no record, the window holds only the strip.
        resetWindowTitle();
        setContentSize(idealWidth_, globalControlsView_->frame().size.height);
    }
}

void OAPreferenceController::setupMultipleToolbar()
{
    pf::Window* window = this->window();
    // Without a window no toolbar is built, and toolbarHeight stays 0.
    if (!window)
        return;
    auto* toolbar = new OAPreferencesToolbar;
    auto* group = new QActionGroup(toolbar);
    // The overview (shown by other means) leaves no button selected.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const RecordPointer& record : clientRecords_) {
        auto* action = new QAction(record->shortTitle(), group);
        action->setObjectName(record->identifier());
        // The identifier in the action's data is what resetWindowTitle matches to check the
        // current pane's button.
        action->setData(record->identifier());
        action->setCheckable(true);
        if (const pf::Image* icon = record->iconImage())
            action->setIcon(QIcon(QPixmap::fromImage(icon->bestBitmap(2))));
        const QString identifier = record->identifier();
        QObject::connect(action, &QAction::triggered, action, [this, identifier] { setCurrentClientFromToolbarItem(identifier); });
        toolbar->addAction(action);
    }
    toolbar_ = toolbar;
    toolbarGroup_ = group;
    // The toolbar is placed as the window's menu bar, so it sits above the content and
    // toolbarHeight counts it.
    window->setMenuBar(toolbar);
}

QToolBar* OAPreferenceController::preferencesToolbar() const
{
    return toolbar_;
}

double OAPreferenceController::toolbarHeight() const
{
    if (!toolbar_ || toolbar_->isHidden())
        return 0;
    // Whole pixels only; a hidden or absent toolbar counts 0.
    return std::trunc(double(toolbar_->sizeHint().height()));
}

bool OAPreferenceController::isWindowVisible() const
{
    return windowWidget() && windowWidget()->isVisible();
}

void OAPreferenceController::setTitle(const QString& title)
{
    if (QWidget* widget = windowWidget())
        widget->setWindowTitle(title);
}

void OAPreferenceController::resetWindowTitle()
{
    QString name;
    if (viewStyle_ != 0 && currentClient_)
        name = currentClient_->title();
    // In single-pane style, or when the title is empty, the window is titled with the process
    // name.
    if (name.isEmpty())
        name = processName();
    setTitle(preferenceFrameworkText("%@ Preferences").replace(QStringLiteral("%@"), name));
    // The toolbar shows the current pane's button selected; none while the overview shows.
    if (toolbarGroup_)
        for (QAction* action : toolbarGroup_->actions())
            action->setChecked(currentRecord_ && action->data().toString() == currentRecord_->identifier());
}

void OAPreferenceController::setContentSize(double width, double height)
{
    QWidget* widget = windowWidget();
    if (!widget)
        return;
    // Qt keeps a top-level widget's top-left corner as it resizes: the top edge stays.
    const QSize size(int(std::lround(width)), std::max(1, int(std::lround(height))));
    widget->setFixedSize(size);
    if (preferenceBox_) {
        // The box fills the content width, and the toolbar's height is taken off its height.
        const pf::Rect content(0, 0, width, height - toolbarHeight());
        preferenceBox_->setFrame(content);
    }
}

void OAPreferenceController::setCurrentClientRecord(const OAPreferenceClientRecord* record)
{
    if (record == currentRecord_ || !window())
        return;
    pf::Window* window = this->window();
    const bool visible = isWindowVisible();
    // Clearing the first responder ends any edit before the old pane resigns.
    window->makeFirstResponder(nullptr);
    // The pane calls go only to a visible window; showPreferencesPanel sends them when it shows a
    // hidden one.
    if (visible && currentClient_)
        currentClient_->resignCurrentPreferenceClient();

    currentRecord_ = record;
    currentClient_ = clientForRecord(record);
    resetWindowTitle();

    if (shownView_) {
        shownView_->removeFromSuperview();
        // The overview is the controller's; a pane's box is its pane's.
        if (shownView_ == showAllIconsView_)
            shownView_->setParent(preferenceBox_);
        shownView_->hide();
    }
    shownView_ = nullptr;
    if (visible && currentClient_)
        currentClient_->willBecomeCurrentPreferenceClient();

    pf::View* controlBox = currentClient_ ? currentClient_->controlBox() : nullptr;
    const pf::Size boxSize = controlBox ? controlBox->frame().size : pf::Size();
    const double globalHeight = globalControlsView_->frame().size.height;
    // For example, a 200.6-pixel pane, the 20-pixel strip and a 54-pixel toolbar give trunc(220.6)
    // + 54 = 274.
    const double height = std::trunc(std::trunc(boxSize.height + globalHeight) + toolbarHeight());
    // A pane narrower than the ideal width is centred in the wider window.
    const double width = std::max(boxSize.width, double(idealWidth_));
    setContentSize(width, height);

    if (visible)
        validateRestoreDefaultsButton();
    if (currentClient_)
        currentClient_->updateUI();

    const double contentWidth = preferenceBox_->frame().size.width;
    // The strip moves into the box just below the pane, at y equal to the pane's height.
    pf::View::moveWidget(globalControlsView_, preferenceBox_);
    globalControlsView_->setFrame(pf::Rect(0, boxSize.height, contentWidth, globalHeight));
    globalControlsView_->show();
    if (controlBox) {
        // With content 500 wide and a pane 420 wide, the pane starts at x = 40.
        const float x = std::floor(float((contentWidth - boxSize.width) * 0.5));
        preferenceBox_->addSubview(controlBox, pf::Rect(pf::Point(double(x), 0), boxSize));
        controlBox->show();
        shownView_ = controlBox;
    }

    if (currentClient_) {
        if (QWidget* first = currentClient_->initialFirstResponder()) {
            // A first responder that takes no focus hands it to the next widget in the focus
            // chain.
            if (first->focusPolicy() != Qt::NoFocus)
                window->makeFirstResponder(first);
            else if (QWidget* next = first->nextInFocusChain(); next && next != first)
                window->makeFirstResponder(next);
        }
        // Tab from the pane's last control goes on to the reset button.
        if (QWidget* last = currentClient_->lastKeyView(); last && resetButton_)
            QWidget::setTabOrder(last, resetButton_);
    }

    if (visible && currentClient_)
        currentClient_->didBecomeCurrentPreferenceClient();
}

void OAPreferenceController::showPreferencesPanel()
{
    if (!window())
        return;
    QWidget* widget = windowWidget();
    const bool wasVisible = widget->isVisible();
    // The will and did calls go only when the window was hidden; a window already showing has sent
    // them.
    if (!wasVisible) {
        resetWindowTitle();
        if (currentClient_)
            currentClient_->willBecomeCurrentPreferenceClient();
    }
    validateRestoreDefaultsButton();
    if (currentClient_)
        currentClient_->updateUI();
    showWindow();
    widget->raise();
    widget->activateWindow();
    if (pf::Window* window = this->window())
        window->becomeKeyWindow();
    if (!wasVisible && currentClient_)
        currentClient_->didBecomeCurrentPreferenceClient();
}

void OAPreferenceController::validateRestoreDefaultsButton()
{
    validateRestoreDefaultsButton(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
}

void OAPreferenceController::validateRestoreDefaultsButton(bool optionHeld)
{
    if (!resetButton_)
        return;
    resetButton_->show();
    // Reset All applies to every pane, so it stays enabled whatever the current pane holds.
    if (optionHeld) {
        resetButton_->setText(preferenceFrameworkText("Reset All"));
        resetButton_->setToolTip(preferenceFrameworkText("Return all settings to default values"));
        resetButton_->setEnabled(true);
    } else {
        resetButton_->setText(preferenceFrameworkText("Reset"));
        resetButton_->setToolTip(preferenceFrameworkText("Return settings in this pane to default values"));
        // Nothing to reset in a pane that shows its defaults already.
        resetButton_->setEnabled(currentClient_ && currentClient_->haveAnyDefaultsChanged());
    }
}

void OAPreferenceController::showNextClient()
{
    const Records sorted = sortedClientRecords();
    if (sorted.empty())
        return;
    const auto it = std::find_if(sorted.begin(), sorted.end(), [this](const RecordPointer& r) { return r.get() == currentRecord_; });
    // With no current pane, as in the overview, or at the last one, next wraps to the first.
    const bool wraps = it == sorted.end() || std::next(it) == sorted.end();
    setCurrentClientRecord(wraps ? sorted.front().get() : std::next(it)->get());
}

void OAPreferenceController::showPreviousClient()
{
    const Records sorted = sortedClientRecords();
    if (sorted.empty())
        return;
    const auto it = std::find_if(sorted.begin(), sorted.end(), [this](const RecordPointer& r) { return r.get() == currentRecord_; });
    // With no current pane, or at the first one, previous wraps to the last.
    const bool wraps = it == sorted.end() || it == sorted.begin();
    setCurrentClientRecord(wraps ? sorted.back().get() : std::prev(it)->get());
}

void OAPreferenceController::restoreDefaults(pf::ModifierFlags modifiers)
{
    const bool option = (modifiers & pf::OptionKeyMask) != 0;
    const bool shift = (modifiers & pf::ShiftKeyMask) != 0;
    // Without Option only the current pane resets, through its own sheet; with none current,
    // nothing happens.
    if (!option) {
        if (currentClient_)
            currentClient_->restoreDefaults();
        return;
    }
    const QString process = processName();
    pf::Alert alert;
    if (shift) {
        alert.messageText = preferenceFrameworkText("Reset all preferences and other settings to their original values?");
        alert.informativeText = preferenceFrameworkText("Choosing Reset will restore all settings (including options not in this Preferences "
                                     "window, such as window sizes and toolbars) to the state they were in when %@ was "
                                     "first installed.")
                                    .replace(QStringLiteral("%@"), process);
    } else {
        alert.messageText = preferenceFrameworkText("Reset all preferences to their original values?");
        alert.informativeText = preferenceFrameworkText("Choosing Reset will restore all settings in all preference panes to the state they "
                                     "were in when %@ was first installed.")
                                    .replace(QStringLiteral("%@"), process);
    }
    alert.buttons = {preferenceFrameworkText("Reset"), preferenceFrameworkText("Cancel")};
    // Shift is captured as it was at the click, so releasing it before answering changes nothing.
    pf::beginAlertSheet(windowWidget(), alert, [this, shift](int button) { restoreDefaultsSheetDidEnd(button, shift); });
}

void OAPreferenceController::restoreDefaultsSheetDidEnd(int button, bool everything)
{
    if (button != 0)
        return;
    if (everything) {
        auto& store = pf::UserDefaultsStore::standard();
        // Removing the persistent domain clears every stored value, window frames among them, not
        // only the panes' keys.
        store.removePersistentDomain();
        store.synchronize();
    } else {
        // Only the records this controller holds are reset, key by key, including those of panes
        // never opened.
        for (const RecordPointer& record : clientRecords_) {
            for (const auto& [key, value] : record->defaultsDictionary())
                OFPreference::preferenceForKey(key).restoreDefaultValue();
            for (const QString& key : record->defaultsArray())
                OFPreference::preferenceForKey(key).restoreDefaultValue();
        }
    }
    if (currentClient_)
        currentClient_->valuesHaveChanged();
    pf::NotificationCenter::defaultCenter().post(didRestoreDefaultsNotification);
}

void OAPreferenceController::saveFrame()
{
    // The outer frame's origin, which move() takes back.
    if (QWidget* widget = windowWidget()) {
        // Stored as a string that windowDidLoad reads back and checks.
        const pf::Rect frame(widget->x(), widget->y(), widget->width(), widget->height());
        pf::UserDefaultsStore::standard().setObjectForKey(pf::Value(pf::toString(frame)), frameKey());
    }
}

void OAPreferenceController::windowWillClose()
{
    // Taking the keyboard from the field being edited ends the edit, which stores it.
    if (pf::Window* window = this->window())
        window->makeFirstResponder(nullptr);
    if (currentClient_)
        currentClient_->resignCurrentPreferenceClient();
    saveFrame();
    // Synchronized after the frame is saved, so the frame is written too.
    OFPreferenceWrapper::sharedPreferenceWrapper().synchronize();
}

void OAPreferenceController::windowDidResignKey()
{
    // Losing key status ends any edit in progress, which stores it.
    if (pf::Window* window = this->window())
        window->makeFirstResponder(nullptr);
}

// ---- the overview ----

void OAPreferenceController::createShowAllItemsView()
{
    if (!window())
        return;
    // Each call rebuilds the overview: the old one is deleted along with its icon grids.
    delete showAllIconsView_.data();
    iconViews_.clear();
    const double boxWidth = preferenceBox_->frame().size.width;
    auto* overview = new pf::View(pf::Rect(0, 0, boxWidth, 12));

    // Laid out from the bottom up (the last category lowest), then turned into top-down frames.
    struct Placed {
        QWidget* widget;
        pf::Rect frame; // y from the bottom
    };
    std::vector<Placed> placed;
    const QStringList categories = categoryNames();
    // A 12-pixel margin below the lowest category.
    double y = 12;
    double top = 12;
    for (qsizetype i = categories.size() - 1; i >= 0; --i) {
        const QString& category = categories[i];
        auto* grid = new OAPreferencesIconView(preferenceBox_->bounds());
        grid->setPreferenceController(this);
        std::vector<const OAPreferenceClientRecord*> records;
        for (const RecordPointer& record : categories_.at(category))
            records.push_back(record.get());
        grid->setPreferenceClientRecords(std::move(records));
        const double gridHeight = grid->frame().size.height;
        placed.push_back({grid, pf::Rect(0, y, boxWidth, gridHeight)});
        iconViews_.push_back(grid);
        // The label's top-down placement starts just above its grid.
        const double yLabel = std::trunc(y + gridHeight);

        auto* label = new QLabel(localizedCategoryName(category));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const double labelHeight = label->sizeHint().height();
        placed.push_back({label, pf::Rect(12, yLabel + 4, boxWidth - 12, labelHeight)});
        // The label ends 4 pixels above its base, plus 7 pixels of space, and the overview's top
        // is 5 pixels higher still.
        const double yAbove = std::trunc(yLabel + labelHeight + 7);
        top = yAbove + 5;
        // Separators go only between categories, never above the first.
        if (i != 0) {
            auto* separator = new QFrame;
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            placed.push_back({separator, pf::Rect(15, yAbove + 4, boxWidth - 30, 1)});
            // The next category up starts 16 pixels above this one's label.
            y = yAbove + 16;
        }
    }
    // With no categories the overview is just the 12-pixel margin.
    const double height = categories.isEmpty() ? 12 : top;
    overview->setFrameSize(pf::Size(boxWidth, height));
    for (const Placed& p : placed)
        overview->addSubview(p.widget, pf::Rect(p.frame.origin.x, height - p.frame.origin.y - p.frame.size.height,
                                                p.frame.size.width, p.frame.size.height));
    // Kept in the box, hidden until showAllIcons shows it.
    overview->setParent(preferenceBox_);
    overview->hide();
    showAllIconsView_ = overview;
}

void OAPreferenceController::showAllIcons()
{
    if (!window())
        return;
    if (!showAllIconsView_)
        createShowAllItemsView();
    // Showing the overview while it already shows does nothing.
    if (shownView_ && shownView_ == showAllIconsView_)
        return;
    this->window()->makeFirstResponder(nullptr);
    // With no current pane the title falls back to the process name and no toolbar button stays
    // checked.
    currentRecord_ = nullptr;
    currentClient_ = nullptr;
    if (shownView_)
        shownView_->removeFromSuperview();
    shownView_ = nullptr;
    // The reset strip is hidden, since the overview has no pane to reset.
    globalControlsView_->hide();
    resetWindowTitle();
    const double height = std::trunc(std::trunc(showAllIconsView_->frame().size.height) + toolbarHeight());
    setContentSize(idealWidth_, height);
    preferenceBox_->addSubview(showAllIconsView_, pf::Rect(pf::Point(), showAllIconsView_->frame().size));
    showAllIconsView_->show();
    shownView_ = showAllIconsView_;
}

bool OARevealSystemPreferencesPane(const QString&, const QString&)
{
    // Always false, whatever it is asked to reveal.
    return false;
}
