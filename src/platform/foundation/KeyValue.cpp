#include "platform/foundation/KeyValue.h"

#include "platform/foundation/Object.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cstdint>

namespace pf {

// ---- property tables ----

PropertyTable::PropertyTable(const PropertyTable* parent)
    : parent_(parent), allProperties_(parent ? parent->allProperties_ : QHash<QString, const Property*>())
{
}

namespace {

// The last answers of each thread to one question of a table about a key string, by table and by the
// string's own characters (at the slot given). A kept string holds its characters, so no other string can
// have them at that address; the answers themselves must stay valid as long as their tables.
template <class Answer, class Work>
Answer lastAnswer(const PropertyTable* table, const QString& key, std::uintptr_t slot, Work work)
{
    struct Kept {
        const PropertyTable* table = nullptr;
        QString key;
        Answer answer{};
    };
    thread_local std::array<Kept, 16> answers;
    Kept& kept = answers[slot % answers.size()];
    if (kept.table == table && kept.key.constData() == key.constData() && kept.key.size() == key.size())
        return kept.answer;
    kept = {table, key, work()};
    return kept.answer;
}

std::uintptr_t slotOf(const PropertyTable* table)
{
    return reinterpret_cast<std::uintptr_t>(table) / alignof(PropertyTable);
}

} // namespace

const Property* PropertyTable::find(const QString& key) const
{
    // A panel asks thousands of shapes of a few classes for one key after another, the same string each
    // time: a slot for each table.
    return lastAnswer<const Property*>(this, key, slotOf(this), [&] { return allProperties_.value(key, nullptr); });
}

void PropertyTable::appendDirectDependents(const QString& key, std::vector<QString>& out) const
{
    for (const PropertyTable* t = this; t; t = t->parent_) {
        const auto found = t->dependents_.constFind(key);
        if (found != t->dependents_.constEnd())
            out.insert(out.end(), found.value().begin(), found.value().end());
    }
}

const std::vector<QString>* PropertyTable::keysAffectedBy(const QString& key) const
{
    // A frame change of thousands of shapes tells five keys each, twice: a slot for each table and key, so
    // that no lock is taken and no string hashed again (the lists kept below stay where they are).
    const std::uintptr_t slot = slotOf(this) + reinterpret_cast<std::uintptr_t>(key.constData()) / alignof(char16_t);
    return lastAnswer<const std::vector<QString>*>(this, key, slot, [&]() -> const std::vector<QString>* {
        const std::lock_guard<std::mutex> lock(affected_->mutex);
        const auto known = affected_->byKey.find(key);
        if (known != affected_->byKey.end())
            return &known->second;
        // Not kept for keys the class does not know: any name a script or a document gives would stay.
        std::vector<QString> direct;
        appendDirectDependents(key, direct);
        if (direct.empty() && !find(key))
            return nullptr;
        std::vector<QString> keys{key};
        // Breadth first; the list doubles as the visited set (dependency sets are a handful of keys).
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::vector<QString> direct;
            appendDirectDependents(keys[i], direct);
            for (QString& k : direct)
                if (std::find(keys.begin(), keys.end(), k) == keys.end())
                    keys.push_back(std::move(k));
        }
        return &affected_->byKey.emplace(key, std::move(keys)).first->second;
    });
}

PropertyTable& PropertyTable::add(const QString& key, Property property)
{
    Property& own = properties_.insert_or_assign(key, std::move(property)).first->second;
    allProperties_.insert(key, &own);
    return *this;
}

PropertyTable& PropertyTable::addDependency(const QString& key, std::initializer_list<QString> affectingKeys)
{
    for (const QString& source : affectingKeys) {
        std::vector<QString>& list = dependents_[source];
        if (std::find(list.begin(), list.end(), key) == list.end())
            list.push_back(key);
    }
    return *this;
}

namespace detail {

void warnWrongValueKind(const QString& key, const Variant& value)
{
    qWarning("Key-value coding: value %s is of the wrong kind for key \"%s\"; not written",
        qPrintable(value.description()), qPrintable(key));
}

} // namespace detail

// ---- tokens and notices ----

ChangeNotice::ChangeNotice(Object& object, const QString& key) : object_(object)
{
    if (!object_.isObserved())
        return;
    keys_.push_back(key);
    object_.willChangeValueForKey(key);
}

ChangeNotice::ChangeNotice(Object& object, std::initializer_list<QString> keys) : object_(object)
{
    if (!object_.isObserved())
        return;
    keys_.assign(keys);
    for (const QString& key : keys_)
        object_.willChangeValueForKey(key);
}

ChangeNotice::~ChangeNotice()
{
    for (auto it = keys_.rbegin(); it != keys_.rend(); ++it)
        object_.didChangeValueForKey(*it);
}

// ---- observing on Object ----

ObservationToken Object::addObserver(const QString& key, KeyObserver observer)
{
    if (!observation_)
        observation_ = detail::ObservationInfo::create();
    return observation_->add({key, std::move(observer)});
}

bool Object::isObserved() const
{
    return observation_ && !observation_->empty();
}

void Object::willChangeValueForKey(const QString& key)
{
    if (isObserved())
        notify(key, ChangePhase::Will);
}

void Object::didChangeValueForKey(const QString& key)
{
    if (isObserved())
        notify(key, ChangePhase::Did);
}

void Object::notify(const QString& key, ChangePhase phase)
{
    // Handlers may add or remove observers, or drop the last token: work on a snapshot kept alive here.
    const std::shared_ptr<detail::ObservationInfo> info = observation_;
    const auto tell = [&](const QString& k) {
        info->forEach([&k](const detail::KeyObserverEntry& e) { return e.key == k; },
            [&](const detail::KeyObserverEntry& e) { e.observer(*this, k, phase); });
    };
    const std::vector<QString>* keys = propertyTable().keysAffectedBy(key);
    if (!keys)
        tell(key);
    else if (phase == ChangePhase::Did)
        std::for_each(keys->rbegin(), keys->rend(), tell);
    else
        std::for_each(keys->begin(), keys->end(), tell);
}

} // namespace pf
