#include "model/ShapeClass.h"

#include "model/StoredNumbers.h"

#include "geometry/QVColor.h"
#include "geometry/QVRect.h"
#include "model/Composition.h"
#include "model/Group.h"
#include "model/Parent.h"
#include "model/Rectangle.h"
#include "model/Shape.h"
#include "model/StickyDefaults.h"
#include "model/UserDefaults.h"
#include "platform/foundation/UserDefaultsStore.h"

#include <QLoggingCategory>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <bit>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace {

// The platform's selected-control colours, which highlights and handles are drawn in.
constexpr pf::Color selectedControlColor{0.702, 0.843, 1.0, 1.0};
constexpr pf::Color alternateSelectedControlColor{0.020, 0.388, 0.855, 1.0};

// The user-level keys met so far, each numbered once for every kind of the family.
ShapeClass::UserKey& userKeyNamed(const QString& name)
{
    static std::mutex mutex;
    static std::map<QString, ShapeClass::UserKey> keys; // entries stay where they are
    const std::lock_guard lock(mutex);
    const auto [it, made] = keys.try_emplace(name);
    if (made) {
        it->second.name = name;
        it->second.index = keys.size() - 1;
    }
    return it->second;
}

// The literals that named sticky keys so far, numbered densely (each address its own number).
std::size_t literalNumber(const char* literal)
{
    static std::mutex mutex;
    static std::unordered_map<const char*, std::size_t> numbers;
    const std::lock_guard lock(mutex);
    return numbers.try_emplace(literal, numbers.size()).first->second;
}

std::atomic<bool> stickyWritesHeld{true};

// The same number to the bit (0.0 and -0.0 compare equal but are stored and read apart).
bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The same value in every way a read of it may tell: equal, and numbers of the same type and bits (2 and
// 2.0 are equal values but not the same reading).
bool sameValue(const pf::Value& a, const pf::Value& b)
{
    if (a.type() != b.type())
        return false;
    return a.isReal() ? sameBits(a.doubleValue(), b.doubleValue()) : a == b;
}

// The colours have the same bits: the same stored text.
bool sameColorBits(const pf::OptionalColor& a, const pf::OptionalColor& b)
{
    if (!a || !b)
        return !a && !b;
    return sameBits(a->red, b->red) && sameBits(a->green, b->green) && sameBits(a->blue, b->blue)
        && sameBits(a->alpha, b->alpha);
}

// The sticky writes held by this thread's open HeldStickyWrites, one entry per user-level key, for the
// store that was the shared one when the first was held. Entries also keep the user's value as the
// store has it (the same value is written again and again: one lookup serves them all); the store
// calls writePending before anything else changes it, so they stay true.
class HeldWrites final : public pf::UserDefaultsStore::PendingWrites {
public:
    struct Entry {
        enum State { None, Kept, Written } state = None;
        pf::Value value;
        // When fromColor, value is the stored text of color: a new shape writes back the colours it
        // read, and a write of the same colour is then known to change nothing without making its text.
        bool fromColor = false;
        pf::OptionalColor color;
    };

    int depth = 0;

    // The user's value of the key as it stands, held writes included; null when the store has another
    // holder (writes go to it at once).
    Entry* entry(pf::UserDefaultsStore& store, const ShapeClass::UserKey& key)
    {
        if (store_ != &store) {
            writePending();
            if (!store.setPendingWrites(this))
                return nullptr;
            store_ = &store;
        }
        if (entries_.size() <= key.index)
            entries_.resize(key.index + 1);
        Entry& e = entries_[key.index];
        if (e.state == Entry::None) {
            e = {Entry::Kept, store.persistentObjectForKey(key.name), false, {}};
            touched_.push_back(&key);
        }
        return &e;
    }

    // The held value of the key for store, if any (kept or written).
    const pf::Value* find(const pf::UserDefaultsStore& store, const ShapeClass::UserKey& key)
    {
        if (!store_)
            return nullptr;
        if (store_ != &store) {
            writePending();
            return nullptr;
        }
        const Entry* e = key.index < entries_.size() ? &entries_[key.index] : nullptr;
        return e && e->state != Entry::None ? &e->value : nullptr;
    }

    // Whether the key's value for store is held and is the stored text of color.
    bool holdsColor(const pf::UserDefaultsStore& store, const ShapeClass::UserKey& key, const pf::OptionalColor& color) const
    {
        if (store_ != &store || key.index >= entries_.size())
            return false;
        const Entry& e = entries_[key.index];
        return e.state != Entry::None && e.fromColor && sameColorBits(e.color, color);
    }

    void writePending() override
    {
        pf::UserDefaultsStore* store = std::exchange(store_, nullptr);
        if (!store)
            return;
        store->setPendingWrites(nullptr);
        std::vector<std::pair<QString, pf::Value>> writes;
        for (const ShapeClass::UserKey* key : touched_) {
            Entry e = std::exchange(entries_[key->index], {});
            if (e.state == Entry::Written)
                writes.emplace_back(key->name, std::move(e.value));
        }
        touched_.clear();
        if (!writes.empty())
            store->setObjectsForKeys(writes);
    }

private:
    pf::UserDefaultsStore* store_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<const ShapeClass::UserKey*> touched_;
};
thread_local HeldWrites heldWrites;

// The log of this thread's sticky reads and writes, when it builds shapes ahead of their turn.
thread_local ShapeClass::StickyLog* openLog = nullptr;

// The user's value of the key, else the registered one, as the store holds them.
const pf::Value& storedValue(const pf::UserDefaultsStore& store, const QString& key)
{
    const pf::Value& v = store.persistentObjectForKey(key);
    return v.isNull() ? store.registrationDomain().objectForKey(key) : v;
}

// The changes of the settings that this thread knows for its own sticky writes (each counted against
// its key): every change after `from`, up to `to`, was one. Reading a document writes the style of
// each shape it reads, and only that, between one new shape and the next.
struct KnownChanges {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};
thread_local KnownChanges knownChanges;

// The kinds and sticky keys made so far: each takes the next place in the tables kept per kind or key.
std::atomic<std::size_t> kindsMade{0};
std::atomic<std::size_t> stickyKeysMade{0};

} // namespace

ShapeClass::ShapeClass(QString name, const pf::ClassObject* superclass, Allocator allocator)
    : ClassObject(std::move(name), superclass), allocator_(allocator), index_(kindsMade.fetch_add(1))
{
    // Class objects live for the whole process.
    UserDefaults::addDefaultTextAttributesChangedHandler([this] { clearDefaultTextAttributes(); });
}

std::shared_ptr<Shape> ShapeClass::newShape(const pf::Rect& frame) const
{
    auto shape = allocate();
    shape->initWithFrame(frame);
    return shape;
}

std::shared_ptr<Shape> ShapeClass::newShape() const
{
    return newShape(pf::Rect(pf::Point(0, 0), defaultSize()));
}

QString ShapeClass::title() const { return {}; }
QString ShapeClass::shortTitle() const { return {}; }
QString ShapeClass::longDescription() const { return {}; }
QString ShapeClass::extraSearchString() const { return QStringLiteral(""); }
QString ShapeClass::negativeSearchString() const { return QStringLiteral(""); }
QString ShapeClass::iconImageName() const { return {}; }
pf::Image ShapeClass::iconImage() const { return {}; }

const QStringList& ShapeClass::facetClassNames() const
{
    static const QStringList names{QStringLiteral("OpacityFacet"), QStringLiteral("FilterFacet"),
                                   QStringLiteral("GeometryFacet"), QStringLiteral("FillFacet"),
                                   QStringLiteral("StrokeFacet"),  QStringLiteral("ImageFacet"),
                                   QStringLiteral("TextFacet")};
    return names;
}

QString ShapeClass::manipulatorClassName() const { return QStringLiteral("Manipulator"); }
QString ShapeClass::toolTipClassName() const { return {}; }
QString ShapeClass::nibName() const { return {}; }
pf::Size ShapeClass::defaultSize() const { return {100, 100}; }
pf::Size ShapeClass::provisionalSize() const { return {1, 1}; }

pf::Rect ShapeClass::defaultFrameForPointZoomScale(const pf::Point& point, double zoomScale) const
{
    const pf::Size size = defaultSize();
    const double w = size.width / zoomScale;
    const double h = size.height / zoomScale;
    return QVRectRound(pf::Rect(point.x - w / 2, point.y - h / 2, w, h));
}

pf::Value ShapeClass::plist() const
{
    pf::Value entry;
    entry.set(QStringLiteral("className"), className());
    const auto optional = [&entry](const char* key, const QString& value) {
        if (!value.isNull())
            entry.set(QString::fromLatin1(key), value);
    };
    optional("title", title());
    optional("shortTitle", shortTitle());
    optional("longDescription", longDescription());
    optional("iconImageName", iconImageName());
    optional("extraSearchString", extraSearchString());
    optional("negativeSearchString", negativeSearchString());
    return entry;
}

pf::Value ShapeClass::plistByEnsuringFrameToPlistInRect(const pf::Value& plist, const pf::Rect& rect) const
{
    if (plist.contains("frame"))
        return plist;
    const pf::Size size = defaultFrameForPointZoomScale(pf::Point(0, 0), 1.0).size;
    pf::Value result = plist.isDictionary() ? plist : pf::Value::dictionary();
    const pf::Rect frame(std::round(rect.midX() - size.width / 2), std::round(rect.midY() - size.height / 2),
                         size.width, size.height);
    result.set(QStringLiteral("frame"), pf::toString(frame));
    return result;
}

std::shared_ptr<Shape> ShapeClass::libraryListItemShapeWithFrame(const pf::Rect& frame) const
{
    auto shape = newShape(frame);
    const double w = libraryListItemShapeStrokeLineWidth();
    shape->setFillType(1);
    shape->setFillAngle(90);
    shape->setStrokeType(0);
    shape->setStrokeColor(libraryListItemShapeStrokeColor());
    shape->setStrokeShadowHidden(true);
    // The flat look of current systems (the system version is fixed at one that has it).
    shape->setFillGradientElements({{QVHexColor(0x41AEFA), 0.0}, {QVHexColor(0x4086D5), 1.0}});
    shape->setFillShadowHidden(true);
    shape->setStrokeLineWidth(w);
    pf::Rect inset = shape->frame();
    inset.size.width -= w;
    inset.size.height -= w;
    shape->setFrame(inset);
    return shape;
}

double ShapeClass::libraryListItemShapeStrokeLineWidth() const { return 1.0; }

pf::Color ShapeClass::libraryListItemShapeStrokeColor() const
{
    static const pf::Color color = QVHexColor(0x333333);
    return color;
}

double ShapeClass::selectionStrokeLineWidth() const { return 10.0; }
pf::Color ShapeClass::selectionStrokeColor() const { return selectedControlColor.withAlpha(0.65); }
double ShapeClass::snapStrokeLineWidth() const { return 5.0; }
pf::Color ShapeClass::snapStrokeColor() const { return pf::Color(1.0, 0.5, 0.0, 0.25); }
pf::Color ShapeClass::lockedSelectionStrokeColor() const { return pf::Color(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0); }
pf::Gradient ShapeClass::handleGradient() const { return pf::Gradient(selectedControlColor, alternateSelectedControlColor); }
bool ShapeClass::wantsRegistration() const { return true; }
bool ShapeClass::allowsShapeMode() const { return true; }
pf::LineBreakMode ShapeClass::defaultLineBreakMode() const { return pf::LineBreakMode::WordWrapping; }

QString ShapeClass::defaultTextFontName() const
{
    StickyDefaults::WithoutSettingOrGetting builtIn;
    return stickyObjectForKey(QStringLiteral("textFontName")).asString();
}

double ShapeClass::defaultTextFontSize() const
{
    StickyDefaults::WithoutSettingOrGetting builtIn;
    return stickyDoubleForKey(QStringLiteral("textFontSize"));
}

pf::OptionalColor ShapeClass::defaultTextColor() const
{
    StickyDefaults::WithoutSettingOrGetting builtIn;
    return stickyColorForKey(QStringLiteral("textColor"));
}

namespace {
pf::Font fontNamed(const QString& name, double size)
{
    if (name.isEmpty())
        return pf::Font::systemFont();
    return pf::Font(name, size);
}
} // namespace

pf::Font ShapeClass::defaultFont() const
{
    return fontNamed(defaultTextFontName(), defaultTextFontSize());
}

pf::Font ShapeClass::currentFont() const
{
    return fontNamed(stickyObjectForKey(QStringLiteral("textFontName")).asString(),
                     stickyDoubleForKey(QStringLiteral("textFontSize")));
}

pf::OptionalColor ShapeClass::currentTextColor() const
{
    return stickyColorForKey(QStringLiteral("textColor"));
}

pf::TextAttributes ShapeClass::defaultTextAttributes() const
{
    std::uint64_t clears = 0;
    {
        const std::lock_guard lock(defaultTextAttributesMutex_);
        if (defaultTextAttributes_)
            return *defaultTextAttributes_;
        clears = defaultTextAttributesClears_;
    }
    // Made outside the lock (it reads the settings); the first one made is kept, unless the settings
    // changed meanwhile.
    pf::TextAttributes made = makeDefaultTextAttributes();
    const std::lock_guard lock(defaultTextAttributesMutex_);
    if (!defaultTextAttributes_ && clears == defaultTextAttributesClears_)
        defaultTextAttributes_ = std::make_shared<const pf::TextAttributes>(made);
    return made;
}

pf::TextAttributes ShapeClass::makeDefaultTextAttributes() const
{
    pf::TextAttributes a;
    a.foregroundColor = defaultTextColor();
    a.font = defaultFont();
    pf::ParagraphStyle p = pf::ParagraphStyle::defaultStyle();
    p.alignment = pf::TextAlignment::Center;
    p.lineBreakMode = defaultLineBreakMode();
    p.minimumLineHeight = 0;
    p.maximumLineHeight = FLT_MAX;
    p.lineHeightMultiple = 1.0;
    p.lineSpacing = 0;
    p.paragraphSpacing = 0;
    p.firstLineHeadIndent = 0;
    a.paragraphStyle = p;
    a.shadow = pf::Shadow{pf::Size(0, -1), 0, QVHexaColor(0xFFFFFF77)};
    a.baselineOffset = 0.0;
    return a;
}

pf::TextAttributes ShapeClass::currentTextAttributes() const
{
    pf::TextAttributes a = defaultTextAttributes();
    a.font = currentFont();
    if (auto color = currentTextColor())
        a.foregroundColor = color;
    return a;
}

void ShapeClass::clearDefaultTextAttributes() const
{
    const std::lock_guard lock(defaultTextAttributesMutex_);
    defaultTextAttributes_.reset();
    ++defaultTextAttributesClears_;
}

pf::InterpolationQuality ShapeClass::drawImageHints() const { return pf::InterpolationQuality::Low; }
pf::InterpolationQuality ShapeClass::exportImageHints() const { return pf::InterpolationQuality::High; }

pf::Image ShapeClass::imageFromData(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    return pf::Image::fromData(data);
}

QString ShapeClass::stickyPhylumName() const { return QStringLiteral("Shape"); }
QString ShapeClass::stickyTypeName() const { return className(); }

const QSet<QString>& ShapeClass::keysExcludedFromStickyPhylum() const
{
    static const QSet<QString> keys{QStringLiteral("adjustmentRatioX"), QStringLiteral("adjustmentRatioY")};
    return keys;
}

bool ShapeClass::isStickySettingEnabled() const
{
    return StickyDefaults::isStickySettingEnabled();
}

QString ShapeClass::userPhylumKeyForKey(const QString& key) const
{
    return QStringLiteral("User-%1-%2").arg(stickyPhylumName(), key);
}

QString ShapeClass::typeKeyForKey(const QString& key) const
{
    return QStringLiteral("%1-%2").arg(stickyTypeName(), key);
}

QString ShapeClass::defaultKeyForKey(const QString& key) const
{
    return QStringLiteral("Default-%1").arg(key);
}

const ShapeClass::StickyKeys& ShapeClass::stickyKeys(const QString& key) const
{
    // The keys come from a few long-lived strings (the setters' and the initialiser's): where the same
    // text of the same class was last found is tried first. Entries are never removed or changed, and a
    // map's entries stay where they are, so a hint found this way needs no lock.
    struct Hint {
        // The caller's text, held: while the hint holds its buffer no other text can take its place,
        // so the same address and length is the same text.
        QString text;
        const ShapeClass* owner = nullptr;
        const StickyKeys* keys = nullptr;
    };
    // Some thirty keys for each kind of a page: room for all of a few dozen kinds.
    thread_local std::array<Hint, 4096> hints;
    // Both addresses mixed in: kinds made in turn (a group after its members) keep their own places.
    const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(key.constData()) * 0x9E3779B97F4A7C15ull)
        ^ (reinterpret_cast<std::uintptr_t>(this) * 0xC2B2AE3D27D4EB4Full);
    Hint& hint = hints[(h ^ (h >> 32)) % hints.size()];
    if (hint.owner == this && hint.text.constData() == key.constData() && hint.text.size() == key.size()
        && (hint.text.data_ptr().d_ptr() || hint.text == key)) // texts not held (static, raw) compared
        return *hint.keys;
    const std::lock_guard lock(stickyKeysMutex_);
    auto it = stickyKeys_.find(key);
    if (it == stickyKeys_.end()) {
        QString user = userPhylumKeyForKey(key);
        UserKey* userKey = &userKeyNamed(user);
        it = stickyKeys_
                 .emplace(key, StickyKeys{std::move(user), typeKeyForKey(key), defaultKeyForKey(key),
                                          !keysExcludedFromStickyPhylum().contains(key), userKey,
                                          stickyKeysMade.fetch_add(1)})
                 .first;
    }
    hint = {key, this, &it->second};
    return it->second;
}

const ShapeClass::StickyKeys& ShapeClass::stickyKeysForLiteral(const char* key) const
{
    // Every setter of every shape read writes one: a literal is the same text for the whole run, so it
    // is numbered once by its address, and each kind keeps its keys by those numbers (a few dozen kinds
    // with some thirty keys each would collide in one table hashed by both). The literals of a file lie
    // together, so their places in the first table do not collide.
    struct Numbered {
        const char* literal = nullptr;
        std::size_t number = 0;
    };
    thread_local std::array<Numbered, 1024> numbered{};
    thread_local std::vector<std::vector<const StickyKeys*>> keysOfKinds;
    Numbered& n = numbered[(reinterpret_cast<std::uintptr_t>(key) >> 2) % numbered.size()];
    if (n.literal != key)
        n = {key, literalNumber(key)};
    if (keysOfKinds.size() <= index_)
        keysOfKinds.resize(index_ + 1);
    std::vector<const StickyKeys*>& ofKind = keysOfKinds[index_];
    if (ofKind.size() <= n.number)
        ofKind.resize(n.number + 1, nullptr);
    const StickyKeys*& keys = ofKind[n.number];
    if (!keys)
        keys = &stickyKeys(QString::fromLatin1(key));
    return *keys;
}

pf::Value ShapeClass::stickyObjectForKey(const QString& key) const
{
    return stickyObject(stickyKeys(key), StickyDefaults::isStickyGettingEnabled());
}

pf::Value ShapeClass::stickyObject(const StickyKeys& keys, bool getting) const
{
    if (StickyLog* log = openLog) {
        // Built ahead: every read goes to the log, and the memo below counts writes this thread never made.
        pf::Value value = lookUpSticky(keys, getting);
        log->read(*this, keys, getting, value);
        return value;
    }
    // Each new shape reads some thirty of these, each up to three lookups in the settings: the answer
    // is kept, per thread, until the settings change in a way that may touch it. A sticky write of this
    // thread changes only its own user-level key; any other change drops every answer kept.
    struct Memo {
        const StickyKeys* keys = nullptr;
        std::uint64_t generation = 0;
        std::uint64_t userWrites = 0;
        bool getting = false;
        pf::Value value;
    };
    thread_local std::vector<Memo> memos;
    const std::uint64_t generation = pf::UserDefaultsStore::generation();
    if (generation != knownChanges.to)
        knownChanges = {generation, generation};
    const std::uint64_t userWrites = keys.userKey->writes.load(std::memory_order_relaxed);
    if (memos.size() <= keys.index)
        memos.resize(keys.index + 1);
    Memo& memo = memos[keys.index];
    if (memo.keys == &keys && memo.getting == getting && memo.generation >= knownChanges.from
        && memo.userWrites == userWrites)
        return memo.value;
    memo = {&keys, generation, userWrites, getting, lookUpSticky(keys, getting)};
    return memo.value;
}

std::span<const ShapeClass::StickyReading> ShapeClass::stickyReadings(std::span<const char* const> keys) const
{
    struct Kept {
        const ShapeClass* owner = nullptr;
        const char* const* list = nullptr;
        std::uint64_t generation = 0; // the oldest read kept
        bool getting = false;
        std::vector<const StickyKeys*> keys;
        std::vector<std::uint64_t> userWrites;
        std::vector<StickyReading> readings;
    };
    // Kinds are made in turn (a page mixes them): each keeps its own.
    thread_local std::vector<Kept> kept;
    if (kept.size() <= index_)
        kept.resize(index_ + 1);
    Kept& k = kept[index_];
    const std::uint64_t generation = pf::UserDefaultsStore::generation();
    if (generation != knownChanges.to)
        knownChanges = {generation, generation};
    const bool getting = StickyDefaults::isStickyGettingEnabled();
    const bool all = k.owner != this || k.list != keys.data() || k.keys.size() != keys.size() || k.getting != getting
        || k.generation < knownChanges.from;
    if (all) {
        k.owner = this;
        k.list = keys.data();
        k.generation = generation;
        k.getting = getting;
        k.keys.clear();
        for (const char* key : keys)
            k.keys.push_back(&stickyKeys(QString::fromLatin1(key)));
        k.userWrites.assign(keys.size(), 0);
        k.readings.assign(keys.size(), {});
    }
    // Built ahead, every value is read (and logged) each time.
    const bool logging = openLog != nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint64_t writes = k.keys[i]->userKey->writes.load(std::memory_order_relaxed);
        if (!all && !logging && writes == k.userWrites[i])
            continue;
        const pf::Value value = stickyObject(*k.keys[i], getting);
        k.readings[i] = {value.integerValue(), finiteOrZero(value.doubleValue()), value.boolValue(),
                         storedColor(value.asString())};
        // A value read from a log's own writes is kept for no later read (no key's writes reach that count).
        k.userWrites[i] = logging ? ~std::uint64_t{0} : writes;
    }
    return k.readings;
}

bool ShapeClass::stickyPropertiesEnabled()
{
    // Asked for every sticky key of every new shape; reading a document writes sticky values between
    // shapes, but none while a shape takes its defaults, so one lookup serves the whole initialisation.
    thread_local std::uint64_t readAt = 0;
    thread_local bool enabled = false;
    const std::uint64_t generation = pf::UserDefaultsStore::generation();
    if (readAt != generation) {
        enabled = UserDefaults::instance().stickyPropertiesEnabled();
        readAt = generation;
    }
    return enabled;
}

pf::Value ShapeClass::lookUpSticky(const StickyKeys& keys, bool getting)
{
    const pf::UserDefaultsStore& store = pf::UserDefaultsStore::standard();
    if (getting && keys.inPhylum && stickyPropertiesEnabled()) {
        // A held write stands for the user's value (null: removed, as the store would have it); built
        // ahead, this thread's own writes do.
        const pf::Value* held = openLog ? openLog->written(keys.userKey->index) : heldWrites.find(store, *keys.userKey);
        const pf::Value& user = held ? *held : store.persistentObjectForKey(keys.user);
        const pf::Value& v = user.isNull() ? store.registrationDomain().objectForKey(keys.user) : user;
        if (!v.isNull())
            return v;
    }
    const pf::Value& v = storedValue(store, keys.type);
    if (!v.isNull())
        return v;
    return storedValue(store, keys.fallback);
}

void ShapeClass::setStickyObjectForKey(const pf::Value& value, const QString& key) const
{
    if (isStickySettingEnabled())
        writeSticky(stickyKeys(key), value, nullptr);
}

void ShapeClass::setStickyObjectForLiteralKey(const pf::Value& value, const char* key) const
{
    if (isStickySettingEnabled())
        writeSticky(stickyKeysForLiteral(key), value, nullptr);
}

void ShapeClass::setStickyColorForLiteralKey(const pf::OptionalColor& color, const char* key) const
{
    if (!isStickySettingEnabled())
        return;
    writeStickyColor(stickyKeysForLiteral(key), color, nullptr);
}

void ShapeClass::writeStickyColor(const StickyKeys& keys, const pf::OptionalColor& color, const pf::Value* text) const
{
    // The held value is this colour's text already: writing it again changes nothing.
    if (!openLog && heldWrites.depth > 0
        && heldWrites.holdsColor(pf::UserDefaultsStore::standard(), *keys.userKey, color))
        return;
    writeSticky(keys, text ? *text : pf::Value(storedColorString(color)), &color);
}

void ShapeClass::writeSticky(const StickyKeys& keys, const pf::Value& value, const pf::OptionalColor* fromColor) const
{
    if (StickyLog* log = openLog) {
        log->write(*this, keys, value, fromColor);
        return;
    }
    pf::UserDefaultsStore& store = pf::UserDefaultsStore::standard();
    // Held as the store would take it: an equal value changes nothing, and one the store might refuse
    // goes to the store at once.
    if (heldWrites.depth > 0) {
        HeldWrites::Entry* held = heldWrites.entry(store, *keys.userKey);
        const bool same = held && held->value == value;
        if (held && (same || value.isNull() || pf::UserDefaultsStore::isPlainScalar(value))) {
            if (!same) {
                held->state = HeldWrites::Entry::Written;
                held->value = value;
                keys.userKey->writes.fetch_add(1, std::memory_order_relaxed);
            }
            held->fromColor = fromColor != nullptr;
            if (fromColor)
                held->color = *fromColor;
            return;
        }
    }
    const std::uint64_t before = pf::UserDefaultsStore::generation();
    store.setObjectForKey(value, keys.user);
    const std::uint64_t after = pf::UserDefaultsStore::generation();
    if (after == before)
        return; // the same value: nothing changed
    keys.userKey->writes.fetch_add(1, std::memory_order_relaxed);
    if (after == before + 1 && before == knownChanges.to)
        knownChanges.to = after;
}

void ShapeClass::StickyLog::open()
{
    Q_ASSERT(!openLog);
    openLog = this;
}

ShapeClass::StickyLog::~StickyLog()
{
    close();
}

void ShapeClass::StickyLog::close()
{
    // Only the thread it is open on has it as its log.
    if (openLog == this)
        openLog = nullptr;
}

const pf::Value* ShapeClass::StickyLog::written(std::size_t userKey) const
{
    return userKey < written_.size() && written_[userKey] ? &*written_[userKey] : nullptr;
}

ShapeClass::StickyLog::Event& ShapeClass::StickyLog::add()
{
    if (size_ == blocks_.size() * eventsPerBlock)
        blocks_.push_back(std::make_unique<Event[]>(eventsPerBlock));
    return blocks_.back()[size_++ % eventsPerBlock];
}

std::uint32_t ShapeClass::StickyLog::keep(const StickyKeys& keys, const pf::Value& value)
{
    if (lastValue_.size() <= keys.index)
        lastValue_.resize(keys.index + 1, 0);
    std::uint32_t& last = lastValue_[keys.index];
    // Only a scalar is taken for the one kept: the same scalar is the same value in every way (a
    // container's equality does not tell numbers' bits deep down).
    if (last != 0 && (value.isNull() || value.isBool() || value.isInteger() || value.isReal() || value.isString())
        && sameValue(this->value(last - 1), value))
        return last - 1;
    if (valueCount_ == values_.size() * valuesPerBlock)
        values_.push_back(std::make_unique<pf::Value[]>(valuesPerBlock));
    values_.back()[valueCount_ % valuesPerBlock] = value;
    last = ++valueCount_;
    return valueCount_ - 1;
}

void ShapeClass::StickyLog::read(const ShapeClass& kind, const StickyKeys& keys, bool getting, const pf::Value& value)
{
    Event& e = add();
    e.kind = &kind;
    e.keys = &keys;
    e.getting = getting;
    e.value = keep(keys, value);
}

void ShapeClass::StickyLog::write(const ShapeClass& kind, const StickyKeys& keys, const pf::Value& value,
                                  const pf::OptionalColor* color)
{
    Event& e = add();
    e.kind = &kind;
    e.keys = &keys;
    e.value = keep(keys, value);
    e.write = true;
    if (color) {
        if (colorCount_ == colors_.size() * colorsPerBlock)
            colors_.push_back(std::make_unique<pf::OptionalColor[]>(colorsPerBlock));
        colors_.back()[colorCount_ % colorsPerBlock] = *color;
        e.color = colorCount_++;
    }
    const std::size_t index = keys.userKey->index;
    if (written_.size() <= index)
        written_.resize(index + 1);
    written_[index] = value;
}

bool ShapeClass::StickyLog::replay(std::size_t from, std::size_t to)
{
    // A read needs no check when the key's value here was made by the log's own last write of it: by
    // this shape before (as held here, or as the store takes a plain value), or by a shape replayed
    // before with only replayed shapes since.
    const std::uint64_t shape = ++shapes_;
    for (std::size_t i = from; i < to; ++i) {
        const Event& e = event(i);
        const std::size_t index = e.keys->userKey->index;
        if (writtenBy_.size() <= index) {
            writtenBy_.resize(index + 1, 0);
            trusted_.resize(index + 1, 0);
        }
        if (e.write) {
            // Held, as every plain value is: a value the store might refuse goes to it at once, unlogged.
            if (const pf::Value& v = value(e.value); !v.isNull() && !pf::UserDefaultsStore::isPlainScalar(v))
                return false;
            writtenBy_[index] = shape;
        } else if (writtenBy_[index] != shape && trusted_[index] != epoch_
                   && !sameValue(e.kind->stickyObject(*e.keys, e.getting), value(e.value))) {
            return false;
        }
    }
    for (std::size_t i = from; i < to; ++i) {
        const Event& e = event(i);
        if (!e.write)
            continue;
        if (e.color != noColor)
            e.kind->writeStickyColor(*e.keys, color(e.color), &value(e.value));
        else
            e.kind->writeSticky(*e.keys, value(e.value), nullptr);
        trusted_[e.keys->userKey->index] = epoch_;
    }
    return true;
}

ShapeClass::HeldStickyWrites::HeldStickyWrites()
    : holds_(stickyWritesHeld.load(std::memory_order_relaxed)), exceptions_(std::uncaught_exceptions())
{
    if (holds_)
        ++heldWrites.depth;
}

ShapeClass::HeldStickyWrites::~HeldStickyWrites() noexcept(false)
{
    if (!holds_ || --heldWrites.depth > 0)
        return;
    if (std::uncaught_exceptions() == exceptions_) {
        heldWrites.writePending();
        return;
    }
    // Unwinding: the writes made so far still reach the store, as they would have one by one.
    try {
        heldWrites.writePending();
    } catch (...) {
        qWarning("Sticky defaults: held writes lost while an exception passed");
    }
}

void ShapeClass::setStickyWritesHeld(bool held)
{
    stickyWritesHeld.store(held, std::memory_order_relaxed);
}

bool ShapeClass::holdsStickyWrites()
{
    return heldWrites.depth > 0;
}

pf::OptionalColor ShapeClass::stickyColorForKey(const QString& key) const
{
    return storedColor(stickyObjectForKey(key).asString());
}

double ShapeClass::stickyDoubleForKey(const QString& key) const
{
    return finiteOrZero(stickyObjectForKey(key).doubleValue());
}

std::int64_t ShapeClass::stickyIntegerForKey(const QString& key) const
{
    return stickyObjectForKey(key).integerValue();
}

bool ShapeClass::stickyBoolForKey(const QString& key) const
{
    return stickyObjectForKey(key).boolValue();
}

void ShapeClass::setStickyColorForKey(const pf::OptionalColor& color, const QString& key) const
{
    setStickyObjectForKey(storedColorString(color), key);
}

void ShapeClass::setStickyDoubleForKey(double value, const QString& key) const
{
    setStickyObjectForKey(finiteOrZero(value), key);
}

void ShapeClass::setStickyIntegerForKey(std::int64_t value, const QString& key) const
{
    setStickyObjectForKey(value, key);
}

void ShapeClass::setStickyBoolForKey(bool value, const QString& key) const
{
    setStickyObjectForKey(value, key);
}

void registerShapeClasses(pf::ClassRegistry& registry)
{
    registry.add(Shape::staticClass());
    registry.add(Rectangle::staticClass());
    registry.add(Parent::staticClass());
    registry.add(Group::staticClass());
    registry.add(Composition::staticClass());
}
