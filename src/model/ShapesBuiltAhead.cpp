#include "model/ShapesBuiltAhead.h"

#include "model/Parent.h"
#include "model/ReadLosses.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "model/StickyDefaults.h"
#include "model/StoredForms.h"
#include "platform/foundation/ThreadDictionary.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/text/TextLayout.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace {

std::atomic<std::size_t> minimumCount{1000};
std::atomic<std::size_t> lastTaken{0};

// At most this many threads make shapes ahead, beside the reading thread: one a core. Most of making a
// shape is faulting in the fresh memory it takes, which waits on no other thread, so each core added
// takes its share off the reading thread, idle or busy.
constexpr unsigned maxHelpers = 7;
// The reading thread's own part, against each other thread's: it also checks and takes theirs.
constexpr double readerWeight = 1.2;

// Whether the entry's shape may be made ahead: a stored kind that does not work with the page while it
// is made (a group registers its members with it). Anything else, and any entry with no kind, is left
// to its turn, which also reports it.
bool madeAhead(const pf::Value& entry)
{
    if (!entry.isDictionary())
        return false;
    const ShapeClass* kind = Shape::storedKindNamed(entry.stringForKey("className"), false);
    return kind && !kind->isSubclassOf(Parent::staticClass());
}

} // namespace

struct ShapesBuiltAhead::Part {
    struct Made {
        std::shared_ptr<Shape> shape; // null: made in its turn
        std::size_t eventsEnd = 0;    // where its events in the log end
        ReadLosses losses;            // what making it skipped, counted when it is taken
    };

    std::size_t begin = 0;
    std::vector<Made> made;
    // Written by the part's thread and read once that thread has ended.
    ShapeClass::StickyLog log;
    std::size_t eventsFrom = 0; // where the next shape's events begin
    // The settings as the reading thread had them when the parts began, for this part's thread alone.
    std::unique_ptr<pf::UserDefaultsStore> store;
    std::atomic<bool> stop{false};
    std::thread thread;

    ~Part()
    {
        stop.store(true, std::memory_order_relaxed);
        if (thread.joinable())
            thread.join();
    }

    void make(const pf::Value::Array& entries, const pf::Variant& version, bool setting, bool getting)
    {
        // The thread reads the settings as the reading thread had them, in the same format version, with
        // sticky setting and getting as they are there.
        const pf::UserDefaultsStore::ThreadStandard standard(*store);
        std::optional<pf::ThreadValueScope> versionScope;
        if (!version.isNull())
            versionScope.emplace(QString::fromLatin1(pf::TlsVersionKey), version);
        std::optional<StickyDefaults::WithoutSettingOrGetting> withoutGetting;
        std::optional<StickyDefaults::WithoutSetting> withoutSetting;
        if (!getting)
            withoutGetting.emplace();
        else if (!setting)
            withoutSetting.emplace();

        const storedForms::OwnShapes own;
        const pf::TextLayout::KeptToThisThread layouts;
        for (std::size_t i = 0; i < made.size() && !stop.load(std::memory_order_relaxed); ++i) {
            const pf::Value& entry = entries[begin + i];
            if (!madeAhead(entry))
                continue;
            const std::uint64_t laidOut = pf::TextLayout::madeOnThisThread();
            {
                const ReadLossTally tally;
                made[i].shape = Shape::fromPlist(entry);
                made[i].losses = tally.losses();
            }
            made[i].eventsEnd = log.size();
            // Text laid out here holds this thread's fonts, which no other thread may use: the shape is
            // made in its turn (and its layouts go here).
            if (pf::TextLayout::madeOnThisThread() != laidOut)
                made[i].shape.reset();
            // A setting written other than as a sticky default is in no log: nothing from here on is taken.
            if (store->snapshotChanged()) {
                made[i].shape.reset();
                break;
            }
        }
    }
};

ShapesBuiltAhead::ShapesBuiltAhead(const pf::Value::Array& entries) : entries_(entries), aheadFrom_(entries.size())
{
    lastTaken.store(0, std::memory_order_relaxed);
    const std::size_t count = entries.size();
    const std::size_t minimum = std::max<std::size_t>(minimumCount.load(std::memory_order_relaxed), 1);
    // Each thread has at least half the smallest such page's shapes to make: a thread and its copy of the
    // settings cost more than a few hundred shapes save.
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(
        {maxHelpers, std::max(std::thread::hardware_concurrency(), 1u) - 1, count / minimum * 2}));
    // Writes made at once (not held) change the settings between one shape and the next: nothing made
    // ahead could be taken.
    if (count < minimum || helpers == 0 || !ShapeClass::holdsStickyWrites())
        return;

    // Taken before the snapshots: a change after it, even while they are made, takes no shape made ahead.
    generation_ = pf::UserDefaultsStore::generation();
    const QString versionKey = QString::fromLatin1(pf::TlsVersionKey);
    const pf::Variant version = pf::threadDictionary::value(versionKey);
    const bool setting = StickyDefaults::isStickySettingEnabled();
    const bool getting = StickyDefaults::isStickyGettingEnabled();

    aheadFrom_ = static_cast<std::size_t>(count * readerWeight / (readerWeight + helpers));
    const std::size_t each = (count - aheadFrom_ + helpers - 1) / helpers;
    for (std::size_t begin = aheadFrom_; begin < count; begin += each) {
        auto part = std::make_unique<Part>();
        part->begin = begin;
        part->made.resize(std::min(each, count - begin));
        part->store = pf::UserDefaultsStore::standard().snapshot();
        Part* p = part.get();
        try {
            part->thread = std::thread([p, &entries, version, setting, getting] {
                p->log.open();
                try {
                    p->make(entries, version, setting, getting);
                } catch (...) {
                    // What failed here fails again in its turn, as it would have there alone; the shapes
                    // after it are made in their turn.
                }
                p->log.close();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the part's shapes are all made in their turn.
        }
        parts_.push_back(std::move(part));
    }
}

ShapesBuiltAhead::~ShapesBuiltAhead()
{
    // Every thread told at once, then each part waits for its own.
    for (const auto& part : parts_)
        part->stop.store(true, std::memory_order_relaxed);
    parts_.clear();
    lastTaken.store(taken_, std::memory_order_relaxed);
}

std::shared_ptr<Shape> ShapesBuiltAhead::take(std::size_t i)
{
    if (i < aheadFrom_)
        return Shape::fromPlist(entries_[i]);
    Part& part = **std::prev(std::upper_bound(parts_.begin(), parts_.end(), i,
                                              [](std::size_t at, const auto& p) { return at < p->begin; }));
    if (part.thread.joinable())
        part.thread.join();
    Part::Made& made = part.made[i - part.begin];
    const std::size_t from = part.eventsFrom;
    part.eventsFrom = std::max(from, made.eventsEnd);
    std::shared_ptr<Shape> shape = std::move(made.shape);
    if (shape && pf::UserDefaultsStore::generation() == generation_ && part.log.replay(from, made.eventsEnd)) {
        ++taken_;
        ReadLosses::add(made.losses);
        return shape;
    }
    part.log.distrust();
    return Shape::fromPlist(entries_[i]);
}

void ShapesBuiltAhead::setMinimumCount(std::size_t count)
{
    minimumCount.store(count, std::memory_order_relaxed);
}

std::size_t ShapesBuiltAhead::currentMinimumCount()
{
    return minimumCount.load(std::memory_order_relaxed);
}

std::size_t ShapesBuiltAhead::takenOfLastPage()
{
    return lastTaken.load(std::memory_order_relaxed);
}
