/*
 * Holds the user's settings, read from and saved to path_, over a dictionary of registered
 * defaults; lookups try the user's first. A shared store is made on first use, guarded by a mutex
 * and published through an atomic pointer, and ThreadStandard can stand in another store on one
 * thread. Every reader and writer calls writePending first. storeObject refuses values the
 * property-list writer rejects and marks the store dirty; the store then posts
 * didChangeNotification and bumps a process-wide generation, which lets readers tell that settings
 * may have changed. synchronize writes the user dictionary through QSaveFile.
 */
#include "platform/foundation/UserDefaultsStore.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace pf {

const QString UserDefaultsStore::didChangeNotification = QStringLiteral("NSUserDefaultsDidChangeNotification");

namespace {

std::unique_ptr<UserDefaultsStore>& standardStore()
{
    static std::unique_ptr<UserDefaultsStore> store;
    return store;
}

// Returns a reference to the hook, so setStandardSetUp can assign through it.
void (*&standardSetUp())(UserDefaultsStore&)
{
    static void (*setUp)(UserDefaultsStore&) = nullptr;
    return setUp;
}

// Only a count is kept, with no other data ordered by it, so relaxed operations are enough.
std::atomic<std::uint64_t> changes{1};

// The store standard() answers on this thread instead of the shared one (see ThreadStandard).
thread_local UserDefaultsStore* threadStandard = nullptr;

void changed()
{
    changes.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

UserDefaultsStore::UserDefaultsStore()
{
    changed();
}

UserDefaultsStore::UserDefaultsStore(QString path) : path_(std::move(path))
{
    load();
    changed();
}

std::uint64_t UserDefaultsStore::generation()
{
    return changes.load(std::memory_order_relaxed);
}

UserDefaultsStore::~UserDefaultsStore()
{
    writePending();
}

QString UserDefaultsStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Quorvel/Quorvel.plist");
}

namespace {

// The shared store, made on first use by whichever thread comes first (previews run on several at once):
// made and replaced under the lock, and read through the published pointer.
std::mutex standardMutex;
std::atomic<UserDefaultsStore*> publishedStandard{nullptr};

} // namespace

UserDefaultsStore& UserDefaultsStore::standard()
{
    if (threadStandard)
        return *threadStandard;
    // The acquire pairs with the release stores below: a published store is seen fully built and
    // set up, with no lock taken.
    if (UserDefaultsStore* published = publishedStandard.load(std::memory_order_acquire))
        return *published;
    const std::lock_guard lock(standardMutex);
    auto& store = standardStore();
    if (!store) {
        store = std::make_unique<UserDefaultsStore>(defaultPath());
        // The hook runs under the lock before the store is published, so no thread sees it unset.
        if (auto setUp = standardSetUp())
            setUp(*store);
    }
    publishedStandard.store(store.get(), std::memory_order_release);
    return *store;
}

std::unique_ptr<UserDefaultsStore> UserDefaultsStore::snapshot() const
{
    std::unique_ptr<UserDefaultsStore> copy(new UserDefaultsStore(SnapshotTag{}));
    // The values are shared until either side changes them.
    copy->user_ = user_;
    copy->registered_ = registered_;
    // Makes noteChange local and stops notifications, so this copy's edits leave the shared
    // generation alone.
    copy->snapshot_ = true;
    return copy;
}

// The previous store is kept and put back on destruction, so nested instances restore their outer
// one.
UserDefaultsStore::ThreadStandard::ThreadStandard(UserDefaultsStore& store)
    : previous_(std::exchange(threadStandard, &store))
{
}

UserDefaultsStore::ThreadStandard::~ThreadStandard()
{
    threadStandard = previous_;
}

void UserDefaultsStore::setStandardSetUp(void (*setUp)(UserDefaultsStore&))
{
    const std::lock_guard lock(standardMutex);
    standardSetUp() = setUp;
    // A store already made gets the hook now; one made later gets it in standard().
    if (setUp && standardStore())
        setUp(*standardStore());
}

std::unique_ptr<UserDefaultsStore> UserDefaultsStore::replaceStandard(std::unique_ptr<UserDefaultsStore> store)
{
    {
        const std::lock_guard lock(standardMutex);
        std::swap(standardStore(), store);
        // Passing null publishes null, so the next standard() locks and makes a fresh store from
        // defaultPath().
        publishedStandard.store(standardStore().get(), std::memory_order_release);
    }
    changed();
    return store;
}

void UserDefaultsStore::load()
{
    QFile file(path_);
    // No file at all is not an error: the user dictionary stays as constructed.
    if (!file.exists())
        return;
    QString error;
    if (file.open(QIODevice::ReadOnly)) {
        auto result = readPropertyList(file.readAll());
        file.close();
        if (result.ok() && result.value->isDictionary()) {
            user_ = std::move(*result.value);
            return;
        }
        error = result.ok() ? QStringLiteral("the root is not a dictionary") : result.error;
    } else {
        error = file.errorString();
    }
    // Keep the user's file for inspection; the next write would otherwise replace it.
    const QString aside = path_ + QStringLiteral(".unreadable");
    // QFile::rename does not overwrite an existing file, so an older copy set aside earlier is
    // removed first.
    QFile::remove(aside);
    const bool moved = QFile::rename(path_, aside);
    qWarning("Settings file %s is unreadable (%s); starting from the built-in settings%s", qPrintable(path_),
             qPrintable(error), moved ? qPrintable(QStringLiteral(", the file is kept as ") + aside) : "");
}

void UserDefaultsStore::registerDefaults(const Value::Dictionary& defaults)
{
    writePending();
    // Merged key by key: earlier registrations missing from this dictionary stay, and a repeated
    // key takes the new value. No notification is posted.
    for (const auto& [key, value] : defaults)
        registered_.set(key, value);
    noteChange();
}

void UserDefaultsStore::noteChange()
{
    // A snapshot's readers are its own thread's: what others keep from the shared store still holds.
    if (snapshot_)
        snapshotChanged_ = true;
    else
        changed();
}

const Value& UserDefaultsStore::objectForKey(QAnyStringView key) const
{
    writePending();
    const Value& user = user_.objectForKey(key);
    // A user value that is null falls back to the registered default.
    return user.isNull() ? registered_.objectForKey(key) : user;
}

bool UserDefaultsStore::isPlainScalar(const Value& value)
{
    // Bools, integers, finite reals and strings of printable ASCII always have a property-list form
    // (shapes write many numbers and colours as sticky defaults).
    const auto printable = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    };
    return value.isBool() || value.isInteger() || (value.isReal() && std::isfinite(value.doubleValue()))
        || (value.isString() && printable(value.asString()));
}

bool UserDefaultsStore::storeObject(const Value& value, const QString& key)
{
    // An unchanged value neither marks the store dirty nor posts a notice.
    if (user_.objectForKey(key) == value)
        return false;
    // A value with no property-list form would make every later save fail: refuse it here, by the
    // writer's own rules.
    if (!value.isNull() && !isPlainScalar(value)) {
        if (const auto written = writePropertyList(value); !written.ok()) {
            qWarning("Setting \"%s\" refused: %s", qPrintable(key), qPrintable(written.error));
            return false;
        }
    }
    user_.set(key, value);
    dirty_ = true;
    return true;
}

void UserDefaultsStore::changedAndPosted()
{
    noteChange();
    if (!snapshot_)
        NotificationCenter::defaultCenter().post(didChangeNotification, this);
}

void UserDefaultsStore::setObjectForKey(const Value& value, const QString& key)
{
    writePending();
    if (storeObject(value, key))
        changedAndPosted();
}

void UserDefaultsStore::setObjectsForKeys(const std::vector<std::pair<QString, Value>>& writes)
{
    writePending();
    bool any = false;
    for (const auto& [key, value] : writes)
        any = storeObject(value, key) || any;
    if (any)
        changedAndPosted();
}

bool UserDefaultsStore::setPendingWrites(PendingWrites* pending)
{
    // A second, different pending object is refused while one is set; null always clears it. The
    // calling thread is recorded.
    if (pending && pending_ && pending_ != pending)
        return false;
    pending_ = pending;
    pendingThread_ = std::this_thread::get_id();
    return true;
}

void UserDefaultsStore::removePersistentDomain()
{
    writePending();
    // Registered defaults are kept; only the user's values go.
    if (user_.count() == 0)
        return;
    user_ = Value::dictionary();
    dirty_ = true;
    changedAndPosted();
}

bool UserDefaultsStore::synchronize()
{
    writePending();
    if (path_.isEmpty() || !dirty_)
        return true;
    const auto written = writePropertyList(user_);
    // dirty_ stays set, so a later call tries again.
    if (!written.ok()) {
        qWarning("Settings not saved: %s", qPrintable(written.error));
        return false;
    }
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    // QSaveFile writes a temporary file and only replaces the old one on commit, so a failed save
    // leaves the previous settings in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(*written.data) != written.data->size() || !file.commit()) {
        qWarning("Settings not saved to %s: %s", qPrintable(path_), qPrintable(file.errorString()));
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace pf
