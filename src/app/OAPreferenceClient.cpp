/*
 * Binds one preference pane's keys to the shared defaults wrapper through a user-defaults
 * controller, and owns the pane's view. Both constructors end in initialize. It optionally renames
 * every key with the controller's suffix and registers the original defaults under the new names.
 * It then attaches each key's OFPreference to this controller and records the non-null defaults as
 * initial values. Resetting goes through an alert sheet, and the destructor deletes the view and
 * detaches any preference still bound here.
 */
#include "app/OAPreferenceClient.h"

#include "app/OAPreferenceClientRecord.h"
#include "app/OAPreferenceController.h"
#include "app/OFPreference.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "platform/kit/ViewBuilders.h"

#include <QCoreApplication>
#include <QLineEdit>

#include <algorithm>

QString preferenceFrameworkText(const char* key)
{
    // Texts come from the PreferenceFramework table.
    return pf::localized(QString::fromUtf8(key), QStringLiteral("PreferenceFramework"));
}

std::unique_ptr<OAPreferenceClient> OAPreferenceClientClass::makeClient(const OAPreferenceClientRecord& record,
                                                                        OAPreferenceController* controller) const
{
    return std::make_unique<OAPreferenceClient>(record, controller);
}

const OAPreferenceClientClass& OAPreferenceClient::staticClass()
{
    // One descriptor for the process, built on the first call.
    static const OAPreferenceClientClass cls(QStringLiteral("OAPreferenceClient"), nullptr);
    return cls;
}

OAPreferenceClient::OAPreferenceClient(const OAPreferenceClientRecord& record, OAPreferenceController* controller)
    : pf::UserDefaultsController(&OFPreferenceWrapper::sharedPreferenceWrapper())
{
    QStringList keys;
    // The dictionary's keys come first, in its iteration order, then the array's; a key in both is
    // listed twice, and addPreference keeps its preference only once.
    for (const auto& [key, value] : record.defaultsDictionary())
        keys.push_back(key);
    keys += record.defaultsArray();
    initialize(record.title(), keys, controller);
}

void OAPreferenceClient::loadInterfaceFile(const QString& nibName)
{
    // A name with no builder leaves the pane without a view (size zero).
    if (pf::View* box = pf::loadViewNamed(nibName, this))
        setControlBox(box);
    // awakeFromNib runs even when no view was built.
    awakeFromNib();
}

OAPreferenceClient::OAPreferenceClient(const QString& title, const QStringList& keys, OAPreferenceController* controller)
    : pf::UserDefaultsController(&OFPreferenceWrapper::sharedPreferenceWrapper())
{
    initialize(title, keys, controller);
}

void OAPreferenceClient::initialize(const QString& title, QStringList keys, OAPreferenceController* controller)
{
    controller_ = controller;
    title_ = title;
    const QString suffix = controller ? controller->defaultKeySuffix() : QString();
    // With suffix "B" the key "Zoom" becomes "Zoom-B" and gets "Zoom"'s registered default, if
    // any; the defaults are registered before any preference is looked up, and recached so those
    // already cached see them.
    if (!suffix.isEmpty()) {
        auto& store = pf::UserDefaultsStore::standard();
        pf::Value::Dictionary suffixed;
        for (QString& key : keys) {
            const pf::Value& registered = store.registrationDomain().objectForKey(key);
            key += u'-' + suffix;
            // A key with no registered default is still renamed but gets no default under its new
            // name.
            if (!registered.isNull())
                suffixed[key] = registered;
        }
        store.registerDefaults(suffixed);
        OFPreference::recacheRegisteredKeys();
    }
    pf::Value::Dictionary initial;
    for (const QString& key : keys) {
        OFPreference& preference = OFPreference::preferenceForKey(key);
        addPreference(preference);
        // Only keys with a non-null default get an initial value.
        if (const pf::Value defaultValue = preference.defaultObjectValue(); !defaultValue.isNull())
            initial[key] = defaultValue;
    }
    setInitialValues(std::move(initial));
}

OAPreferenceClient::~OAPreferenceClient()
{
    // The controls go before the controller they are bound to; the preferences forget this pane.
    delete controlBox_.data();
    // A preference that another pane has taken over since keeps its new controller.
    for (OFPreference* preference : preferences_)
        if (preference->controller() == this)
            preference->setController(nullptr, {});
}

void OAPreferenceClient::addPreference(OFPreference& preference)
{
    // The list holds each preference once, but setController runs every time, so the latest add
    // rebinds it.
    if (std::find(preferences_.begin(), preferences_.end(), &preference) == preferences_.end())
        preferences_.push_back(&preference);
    preference.setController(this, valuesKey);
}

void OAPreferenceClient::setControlBox(pf::View* box)
{
    // Setting the same box again must not delete the box that is kept.
    if (controlBox_ == box)
        return;
    // The previous box is deleted, so the client owns the box it holds.
    delete controlBox_.data();
    controlBox_ = box;
}

void OAPreferenceClient::restoreDefaults()
{
    QWidget* window = controlBox_ ? controlBox_->window() : nullptr;
    const QString process = QCoreApplication::applicationName();
    pf::beginAlertSheet(window,
                        {preferenceFrameworkText("Reset %@ preferences to their original values?").replace(QStringLiteral("%@"), title_),
                         preferenceFrameworkText("Choosing Reset will restore all settings in this pane to the state they were in when %@ was first installed.")
                             .replace(QStringLiteral("%@"), process),
                         {preferenceFrameworkText("Reset"), preferenceFrameworkText("Cancel")}},
                        [this](int button) {
                            // Button 0 is Reset, the first listed; any other answer leaves
                            // everything as it is.
                            if (button != 0)
                                return;
                            // Values are restored, then the controls refreshed and the wrapper
                            // synchronized, and only then are observers told.
                            restoreDefaultsNoPrompt();
                            valuesHaveChanged();
                            pf::NotificationCenter::defaultCenter().post(
                                OAPreferenceController::didRestoreDefaultsNotification);
                        });
}

void OAPreferenceClient::valuesHaveChanged()
{
    updateUI();
    OFPreferenceWrapper::sharedPreferenceWrapper().autoSynchronize();
}

bool OAPreferenceClient::haveAnyDefaultsChanged() const
{
    // Stops at the first preference off its default; only when none is does it fall back to
    // unapplied edits.
    for (auto it = preferences_.rbegin(); it != preferences_.rend(); ++it)
        if ((*it)->hasNonDefaultValue())
            return true;
    return hasUnappliedChanges();
}

void OAPreferenceClient::resetFloatValueToDefaultNamed(const QString& key, QLineEdit* field)
{
    OFPreference& preference = OFPreference::preferenceForKey(key);
    preference.restoreDefaultValue();
    // Seven significant digits print 0.1f as "0.1" rather than its full float expansion.
    if (field)
        field->setText(QString::number(double(preference.floatValue()), 'g', 7));
    // The beep sounds on every reset, with or without a field.
    pf::beep();
}

void OAPreferenceClient::resetIntValueToDefaultNamed(const QString& key, QLineEdit* field)
{
    OFPreference& preference = OFPreference::preferenceForKey(key);
    preference.restoreDefaultValue();
    if (field)
        field->setText(QString::number(preference.integerValue()));
    pf::beep();
}
