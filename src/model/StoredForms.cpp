#include "model/StoredForms.h"

#include "model/Composition.h"
#include "model/Shape.h"
#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <unordered_map>
#include <vector>

namespace storedForms {

// Every setter of every shape drops its form, most of them of shapes that have none (a page being read
// makes thousands): the shape's marks answer those without the lock and the table. One is set while the
// table may hold a form of the shape, the other while that form is current. A drop on the main thread
// clears the second alone: the stale form stays in the table, unread, until the shape's form is made
// again or the shape goes, so a change of a whole page frees no forms while the window waits. Main thread
// only: marks are set (by keep) and cleared there; a drop on another thread takes the form out of the
// table and leaves the marks as they are, which costs the main thread one needless lookup at most. A
// thread may also read the marks of shapes it made that no other has seen yet (OwnShapes).
struct Mark {
    static bool& mayHave(const Shape& shape) { return shape.mayHaveKeptForm_; }
    static bool& current(const Shape& shape) { return shape.keptFormCurrent_; }
};

namespace {

// A dictionary's keys, shared by every kept form with the same keys (nearly all shapes of a kind).
using Keys = std::vector<QString>;

// The keys of d as a shared list: the one of a recent form when its keys are the same texts (the stored
// form names its keys with shared literals, so a hit compares addresses), else a new one.
std::shared_ptr<const Keys> keysOf(const pf::Value::Dictionary& d)
{
    thread_local std::array<std::shared_ptr<const Keys>, 32> recent;
    thread_local std::size_t next = 0;
    for (const auto& keys : recent) {
        if (!keys || keys->size() != d.size())
            continue;
        std::size_t i = 0;
        for (const auto& entry : d) {
            if (!pf::detail::isKeptText(entry.first, (*keys)[i]) && entry.first != (*keys)[i])
                break;
            ++i;
        }
        if (i == d.size())
            return keys;
    }
    auto keys = std::make_shared<Keys>();
    keys->reserve(d.size());
    for (const auto& entry : d)
        keys->push_back(pf::detail::keptText(entry.first));
    recent[next++ % recent.size()] = keys;
    return keys;
}

// A kept form with the identifier its shape had: a shape made where a freed one was is not taken for it.
struct Kept {
    std::shared_ptr<const PackedForm> form;
    QString identifier;
};

// Shapes are destroyed on any thread (a preview's pages), so the table is locked; it is used on the main
// thread only otherwise, and the lock is never contended there.
std::mutex tableLock;
std::unordered_map<const Shape*, Kept>& table()
{
    static auto* kept = new std::unordered_map<const Shape*, Kept>();
    return *kept;
}

bool onMainThread()
{
    // Asked twice by every setter of every shape: the answer is kept per thread for the application
    // object it was found for.
    thread_local const QCoreApplication* askedFor = nullptr;
    thread_local bool main = false;
    const QCoreApplication* app = QCoreApplication::instance();
    if (app != askedFor) {
        askedFor = app;
        main = app && QThread::currentThread() == app->thread();
    }
    return main;
}

thread_local int ownShapes = 0;

// Whether the marks of the shapes this thread changes may be read here (see Mark).
bool readsMarks()
{
    return ownShapes > 0 || onMainThread();
}

bool verifying()
{
    static const bool verify = qEnvironmentVariableIsSet("QUORVEL_VERIFY_STORED_FORMS");
    return verify;
}

void verify(const Shape& shape, const pf::Value& kept)
{
    const pf::Value fresh = shape.asPlist();
    if (fresh == kept)
        return;
    QStringList differing;
    for (const auto& [key, value] : fresh.asDictionary())
        if (kept.objectForKey(key) != value)
            differing << key;
    for (const auto& [key, value] : kept.asDictionary())
        if (!fresh.contains(key))
            differing << key;
    qFatal("A %s changed without dropping its kept stored form (keys: %s)",
           qPrintable(shape.classObject().className()), qPrintable(differing.join(QStringLiteral(", "))));
}

} // namespace

// A kept form in about a quarter of the room of its values: a page keeps one for every shape between
// saves. Each value is a tag byte; bools are in the tag, integers follow in as few bytes as they need,
// reals in their eight; strings, data and dates are held as they are (their texts shared with the
// shapes' and the colour tables'); a dictionary names its shared keys and then gives its values in
// their order. Unpacked it is the same value, entry for entry and bit for bit.
class PackedForm {
public:
    explicit PackedForm(const pf::Value& form)
    {
        pack(form);
        bytes_.shrink_to_fit();
        leaves_.shrink_to_fit();
        keys_.shrink_to_fit();
    }

    pf::Value unpack() const
    {
        const std::uint8_t* p = bytes_.data();
        return read(p);
    }

private:
    enum Tag : std::uint8_t { Null, False, True, Integer, Real, Leaf, Array, Dictionary };

    void put(std::uint64_t n)
    {
        while (n >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(n | 0x80));
            n >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(n));
    }
    static std::uint64_t take(const std::uint8_t*& p)
    {
        std::uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = *p++;
            n |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return n;
        }
    }

    void pack(const pf::Value& v)
    {
        switch (v.type()) {
        case pf::Value::Type::Null: bytes_.push_back(Null); break;
        case pf::Value::Type::Bool: bytes_.push_back(v.boolValue() ? True : False); break;
        case pf::Value::Type::Integer: {
            // Zig-zag: small negative numbers take few bytes too.
            const auto i = static_cast<std::uint64_t>(v.integerValue());
            bytes_.push_back(Integer);
            put((i << 1) ^ (0 - (i >> 63)));
            break;
        }
        case pf::Value::Type::Real: {
            const double d = v.doubleValue();
            bytes_.push_back(Real);
            const auto at = bytes_.size();
            bytes_.resize(at + sizeof d);
            std::memcpy(bytes_.data() + at, &d, sizeof d);
            break;
        }
        case pf::Value::Type::String:
        case pf::Value::Type::Data:
        case pf::Value::Type::Date:
            bytes_.push_back(Leaf);
            put(leaves_.size());
            leaves_.push_back(v);
            break;
        case pf::Value::Type::Array:
            bytes_.push_back(Array);
            put(v.asArray().size());
            for (const pf::Value& element : v.asArray())
                pack(element);
            break;
        case pf::Value::Type::Dictionary: {
            const auto& d = v.asDictionary();
            bytes_.push_back(Dictionary);
            put(keys_.size());
            keys_.push_back(keysOf(d));
            for (const auto& entry : d)
                pack(entry.second);
            break;
        }
        }
    }

    pf::Value read(const std::uint8_t*& p) const
    {
        switch (*p++) {
        case False: return pf::Value(false);
        case True: return pf::Value(true);
        case Integer: {
            const std::uint64_t z = take(p);
            return pf::Value(static_cast<std::int64_t>((z >> 1) ^ (0 - (z & 1))));
        }
        case Real: {
            double d;
            std::memcpy(&d, p, sizeof d);
            p += sizeof d;
            return pf::Value(d);
        }
        case Leaf: return leaves_[take(p)];
        case Array: {
            pf::Value::Array elements(take(p));
            for (pf::Value& element : elements)
                element = read(p);
            return pf::Value(std::move(elements));
        }
        case Dictionary: {
            const Keys& keys = *keys_[take(p)];
            std::vector<pf::Value::Dictionary::value_type> entries;
            entries.reserve(keys.size());
            for (const QString& key : keys)
                entries.emplace_back(key, read(p));
            return pf::Value(pf::Value::Dictionary::fromSortedEntries(std::move(entries)));
        }
        default: return pf::Value();
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<pf::Value> leaves_;
    std::vector<std::shared_ptr<const Keys>> keys_;
};

namespace {

// The shape's kept form, if it has one that is current; under the lock, on the main thread.
std::shared_ptr<const PackedForm> keptUnderLock(const Shape& shape)
{
    if (!Mark::current(shape))
        return nullptr;
    const auto it = table().find(&shape);
    return it != table().end() && it->second.identifier == shape.identifier() ? it->second.form : nullptr;
}

std::shared_ptr<const PackedForm> keptFor(const Shape& shape)
{
    std::lock_guard lock(tableLock);
    return keptUnderLock(shape);
}

// Keeps a shape's fresh form; under the lock.
void keepUnderLock(const Shape& shape, const std::shared_ptr<const PackedForm>& form)
{
    table().insert_or_assign(&shape, Kept{form, shape.identifier()});
    Mark::mayHave(shape) = true;
    Mark::current(shape) = true;
}

// Keeps the shape's fresh form, packed outside the lock (a container's form asks for its children's).
std::shared_ptr<const PackedForm> keep(const Shape& shape, const pf::Value& made)
{
    auto form = std::make_shared<const PackedForm>(made);
    std::lock_guard lock(tableLock);
    keepUnderLock(shape, form);
    return form;
}

} // namespace

pf::Value of(const Shape& shape)
{
    if (!onMainThread())
        return shape.asPlist();
    if (const auto packed = keptFor(shape)) {
        pf::Value kept = packed->unpack();
        if (verifying())
            verify(shape, kept);
        return kept;
    }
    pf::Value made = shape.asPlist();
    keep(shape, made);
    return made;
}

pf::Value Taken::at(std::size_t index) const { return forms_[index]->unpack(); }

// Forms are made alone below twice this many.
constexpr std::size_t formsPerThread = 512;

std::shared_ptr<const Taken> take(const std::vector<std::shared_ptr<Shape>>& shapes)
{
    auto taken = std::make_shared<Taken>();
    std::vector<const Shape*> savable;
    savable.reserve(shapes.size());
    for (const auto& shape : shapes)
        if (shape->isSavable())
            savable.push_back(shape.get());
    auto& forms = taken->forms_;
    forms.resize(savable.size());
    const bool main = onMainThread();
    if (main) {
        // The kept ones under one lock: a large page's save is mostly these.
        std::lock_guard lock(tableLock);
        for (std::size_t i = 0; i < savable.size(); ++i)
            forms[i] = keptUnderLock(*savable[i]);
    }
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < savable.size(); ++i) {
        if (forms[i] && verifying())
            verify(*savable[i], forms[i]->unpack());
        if (!forms[i])
            missing.push_back(i);
    }
    // Made on every core while this thread waits (a save after a change of a whole large page): nothing
    // changes the shapes meanwhile, and a shape's form reads that shape alone.
    pf::performConcurrently(missing.size(), formsPerThread, [&](std::size_t k) {
        const std::size_t i = missing[k];
        forms[i] = std::make_shared<const PackedForm>(savable[i]->asPlist());
    });
    if (main) {
        std::lock_guard lock(tableLock);
        for (const std::size_t i : missing)
            keepUnderLock(*savable[i], forms[i]);
    }
    return taken;
}

namespace {

// The pages whose shapes lost their forms to changes, made again once the shapes have been left alone for
// a second (main thread): a save after a change of many shapes (a whole page moved) then finds them made
// instead of making them all while the window waits. Every change counts, not only those that drop a
// form: a drag of many shapes keeps the pass waiting to its end.
constexpr pf::Nanoseconds quietBeforeRemaking = std::chrono::seconds(1);

struct Remaking {
    std::vector<std::weak_ptr<pf::Object>> pages;
    const Shape* lastPage = nullptr;
    std::uint64_t changes = 0;
    std::uint64_t changesSeen = 0;
    bool scheduled = false;
};

Remaking& remaking()
{
    static Remaking r;
    return r;
}

void remakeWhenQuiet()
{
    Remaking& r = remaking();
    if (r.changes != r.changesSeen) {
        r.changesSeen = r.changes;
        pf::performOnMainThreadAfterDelay(remakeWhenQuiet, quietBeforeRemaking);
        return;
    }
    r.scheduled = false;
    r.lastPage = nullptr;
    for (const auto& weak : std::exchange(r.pages, {}))
        if (auto page = std::dynamic_pointer_cast<Composition>(weak.lock()))
            makeInIdleTime(page);
}

// A form of a shape on `top` (its page, or the shape itself when it is on none) was dropped.
void noteDropped(const Shape& top)
{
    Remaking& r = remaking();
    if (r.lastPage == &top)
        return;
    const std::weak_ptr<pf::Object> weak = const_cast<Shape&>(top).weak_from_this();
    if (weak.expired() || !dynamic_cast<const Composition*>(&top))
        return;
    r.lastPage = &top;
    const auto same = [&weak](const std::weak_ptr<pf::Object>& listed) {
        return !listed.owner_before(weak) && !weak.owner_before(listed);
    };
    if (std::none_of(r.pages.begin(), r.pages.end(), same))
        r.pages.push_back(weak);
    if (!std::exchange(r.scheduled, true)) {
        r.changesSeen = r.changes;
        pf::performOnMainThreadAfterDelay(remakeWhenQuiet, quietBeforeRemaking);
    }
}

} // namespace

void drop(const Shape* shape)
{
    const bool main = readsMarks();
    const Shape* top = nullptr;
    bool dropped = false;
    for (const Shape* s = shape; s; s = s->parent()) {
        top = s;
        if (main) {
            dropped = std::exchange(Mark::current(*s), false) || dropped;
            continue;
        }
        dropped = true;
        std::lock_guard lock(tableLock);
        table().erase(s);
    }
    if (!onMainThread() || ownShapes > 0)
        return;
    ++remaking().changes;
    if (dropped && top)
        noteDropped(*top);
}

void forget(const Shape* shape)
{
    if (readsMarks()) {
        Mark::current(*shape) = false;
        if (!std::exchange(Mark::mayHave(*shape), false))
            return;
    }
    std::lock_guard lock(tableLock);
    table().erase(shape);
}

OwnShapes::OwnShapes()
{
    ++ownShapes;
}

OwnShapes::~OwnShapes()
{
    --ownShapes;
}

void makeInIdleTime(const std::weak_ptr<Composition>& page)
{
    struct Pass {
        std::weak_ptr<Composition> page;
        std::size_t next = 0;
        void operator()()
        {
            auto p = page.lock();
            if (!p)
                return;
            // A few milliseconds a turn: events waiting meanwhile are handled between turns.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
            const auto& children = p->children();
            while (next < children.size() && std::chrono::steady_clock::now() < until) {
                // A kept form is not unpacked only to be thrown away.
                if (children[next]->isSavable() && !Mark::current(*children[next]))
                    (void)of(*children[next]);
                ++next;
            }
            if (next < children.size())
                pf::performOnMainThread(*this);
        }
    };
    pf::performOnMainThread(Pass{page});
}

} // namespace storedForms
