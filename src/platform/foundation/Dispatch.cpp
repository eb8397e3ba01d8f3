#include "platform/foundation/Dispatch.h"

#include "platform/foundation/ConcurrentWork.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace pf {

namespace detail {

// Where a delayed call goes once due.
enum class Queue { Main, MainAfterRepaints, MainRightAfterRepaints, Background };

struct PendingCall {
    std::function<void()> call;
    Queue queue = Queue::Main;
    std::pair<std::int64_t, std::uint64_t> key; // due time, sequence: the timer list's order
    std::atomic<bool> cancelled{false};
    std::atomic<bool> started{false};
};

} // namespace detail

namespace {

// ---- main queue: one posted event per call ----

int callEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call)
        : QEvent(static_cast<QEvent::Type>(callEventType())), call_(std::move(call))
    {
    }
    std::function<void()> call_;
};

std::atomic<int> queuedMainCalls{0};

class MainQueueReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != callEventType())
            return QObject::event(e);
        --queuedMainCalls;
        // Moved out first, so the closure's captures are released once it has run.
        std::function<void()> call = std::move(static_cast<CallEvent*>(e)->call_);
        call();
        return true;
    }
};

MainQueueReceiver* mainReceiver()
{
    static MainQueueReceiver* receiver = [] {
        Q_ASSERT_X(QCoreApplication::instance(), "pf::dispatch", "the main queue needs a QCoreApplication");
        auto* r = new MainQueueReceiver; // lives as long as the process
        r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return receiver;
}

// Qt posts a window's repaint request below the normal priority, so a call posted below that waits for
// the repaints asked for so far; one posted at its priority waits for those asked for before it, and
// comes ahead of the calls posted below it.
constexpr int afterRepaintsPriority = Qt::LowEventPriority - 1;
constexpr int rightAfterRepaintsPriority = Qt::LowEventPriority;

int mainPriority(detail::Queue queue)
{
    switch (queue) {
    case detail::Queue::MainAfterRepaints: return afterRepaintsPriority;
    case detail::Queue::MainRightAfterRepaints: return rightAfterRepaintsPriority;
    default: return Qt::NormalEventPriority;
    }
}

void enqueueMain(std::function<void()> call, int priority = Qt::NormalEventPriority)
{
    ++queuedMainCalls;
    QCoreApplication::postEvent(mainReceiver(), new CallEvent(std::move(call)), priority);
}

// ---- clocks and the timer list ----

class RealClock : public Clock {
public:
    RealClock() { elapsed_.start(); }
    std::int64_t now() const override { return elapsed_.nsecsElapsed(); }
    void wakeAt(std::int64_t due) override;

private:
    QElapsedTimer elapsed_;
    QTimer* timer_ = nullptr; // main thread only
};

struct Timers {
    std::mutex mutex;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::shared_ptr<detail::PendingCall>> pending;
    std::uint64_t sequence = 0;
    RealClock realClock;
    Clock* clock = &realClock;
};

Timers& timers()
{
    static Timers* t = new Timers; // never destroyed: delayed calls may be scheduled during exit
    return *t;
}

void runPending(const std::shared_ptr<detail::PendingCall>& p)
{
    if (p->cancelled.load() || p->started.exchange(true))
        return;
    std::function<void()> call = std::move(p->call);
    call();
}

void armClock();

// Moves every call due now, in order, to its queue; then arms the clock for the next one.
void fireDueCalls()
{
    std::vector<std::shared_ptr<detail::PendingCall>> due;
    {
        Timers& t = timers();
        std::lock_guard lock(t.mutex);
        const std::int64_t now = t.clock->now();
        auto it = t.pending.begin();
        while (it != t.pending.end() && it->first.first <= now) {
            due.push_back(std::move(it->second));
            it = t.pending.erase(it);
        }
    }
    for (auto& p : due) {
        if (p->queue == detail::Queue::Background)
            QThreadPool::globalInstance()->start([p] { runPending(p); });
        else
            enqueueMain([p] { runPending(p); }, mainPriority(p->queue));
    }
    armClock();
}

void armClock()
{
    Timers& t = timers();
    std::int64_t earliest = 0;
    Clock* clock = nullptr;
    {
        std::lock_guard lock(t.mutex);
        if (t.pending.empty())
            return;
        earliest = t.pending.begin()->first.first;
        clock = t.clock;
    }
    clock->wakeAt(earliest);
}

void RealClock::wakeAt(std::int64_t due)
{
    if (!isMainThread()) {
        enqueueMain([] { armClock(); });
        return;
    }
    if (!timer_) {
        timer_ = new QTimer; // lives as long as the process, like the timer list
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [] { fireDueCalls(); });
    }
    const std::int64_t wait = std::max<std::int64_t>(0, due - now());
    // Whole milliseconds, rounded up: firing early would only re-arm.
    const std::int64_t ms = std::min<std::int64_t>((wait + 999'999) / 1'000'000, std::numeric_limits<int>::max());
    timer_->start(static_cast<int>(ms));
}

void installClock(Clock* clock)
{
    Timers& t = timers();
    {
        std::lock_guard lock(t.mutex);
        Clock* next = clock ? clock : &t.realClock;
        // Pending calls keep their remaining delay on the new time scale.
        const std::int64_t shift = next->now() - t.clock->now();
        decltype(t.pending) rebased;
        for (auto& [key, p] : t.pending) {
            p->key = {key.first + shift, key.second};
            rebased.emplace(p->key, std::move(p));
        }
        t.pending = std::move(rebased);
        t.clock = next;
    }
    armClock();
}

using detail::Queue;

DelayedCall schedule(std::function<void()> call, Nanoseconds delay, Queue queue)
{
    auto p = std::make_shared<detail::PendingCall>();
    p->call = std::move(call);
    p->queue = queue;
    bool dueNow = false;
    {
        Timers& t = timers();
        std::lock_guard lock(t.mutex);
        const std::int64_t now = t.clock->now();
        const std::int64_t d = std::max<std::int64_t>(0, delay.count());
        const std::int64_t due = d > std::numeric_limits<std::int64_t>::max() - now ? std::numeric_limits<std::int64_t>::max() : now + d;
        p->key = {due, t.sequence++};
        t.pending.emplace(p->key, p);
        dueNow = due <= now;
    }
    if (dueNow)
        fireDueCalls();
    else
        armClock();
    return DelayedCall(std::move(p));
}

} // namespace

// ---- public interface ----

Clock::~Clock() = default;

VirtualClock::VirtualClock() : previous_(&currentClock())
{
    installClock(this);
}

VirtualClock::~VirtualClock()
{
    installClock(previous_ == &timers().realClock ? nullptr : previous_);
}

void VirtualClock::advance(Nanoseconds delta)
{
    now_ += std::max<std::int64_t>(0, delta.count());
    fireDueCalls();
}

Clock& currentClock()
{
    Timers& t = timers();
    std::lock_guard lock(t.mutex);
    return *t.clock;
}

void DelayedCall::cancel()
{
    if (!call_)
        return;
    call_->cancelled = true;
    Timers& t = timers();
    std::lock_guard lock(t.mutex);
    const auto found = t.pending.find(call_->key);
    if (found != t.pending.end() && found->second == call_)
        t.pending.erase(found);
}

bool DelayedCall::isPending() const
{
    return call_ && !call_->cancelled.load() && !call_->started.load();
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void performOnMainThread(std::function<void()> call)
{
    enqueueMain(std::move(call));
}

void performOnBackgroundThread(std::function<void()> call)
{
    QThreadPool::globalInstance()->start(std::move(call));
}

void performConcurrently(std::size_t count, std::size_t perThread, const std::function<void(std::size_t)>& work)
{
    // With helpers running, this thread only waits. Qt's raster engine hands a large fill from a thread
    // outside the pool to the pool and waits for it: an item painted here would wait for the helpers to
    // finish every other item first.
    ConcurrentWork(count, perThread, work).waitForAll();
}

DelayedCall performOnMainThreadAfterDelay(std::function<void()> call, Nanoseconds delay)
{
    return schedule(std::move(call), delay, Queue::Main);
}

DelayedCall performOnMainThreadAfterRepaints(std::function<void()> call, Nanoseconds delay)
{
    return schedule(std::move(call), delay, Queue::MainAfterRepaints);
}

DelayedCall performOnMainThreadRightAfterRepaints(std::function<void()> call, Nanoseconds delay)
{
    return schedule(std::move(call), delay, Queue::MainRightAfterRepaints);
}

DelayedCall performOnBackgroundThreadAfterDelay(std::function<void()> call, Nanoseconds delay)
{
    return schedule(std::move(call), delay, Queue::Background);
}

bool drainMainQueue()
{
    Q_ASSERT(isMainThread());
    MainQueueReceiver* receiver = mainReceiver();
    bool ran = false;
    for (int round = 0; round < 10'000 && queuedMainCalls.load() > 0; ++round) {
        ran = true;
        QCoreApplication::sendPostedEvents(receiver, callEventType());
    }
    return ran;
}

DelayedCallOwner::~DelayedCallOwner()
{
    cancelPreviousPerformRequests();
}

DelayedCall DelayedCallOwner::performAfterDelay(std::function<void()> call, Nanoseconds delay, const QString& tag)
{
    return own(performOnMainThreadAfterDelay, std::move(call), delay, tag);
}

DelayedCall DelayedCallOwner::own(Schedule schedule, std::function<void()> call, Nanoseconds delay, const QString& tag)
{
    if (count_ >= sweepAt_) {
        for (auto it = pending_.begin(); it != pending_.end();) {
            std::erase_if(it.value(), [](const auto& entry) { return !entry.second.isPending(); });
            it = it.value().empty() ? pending_.erase(it) : std::next(it);
        }
        count_ = 0;
        for (const auto& calls : std::as_const(pending_))
            count_ += calls.size();
        sweepAt_ = std::max<std::size_t>(64, 2 * count_);
    }
    const std::uint64_t id = nextId_++;
    // Every call made here ends before its owner (which cancels them when destroyed), so the call takes
    // itself off the list first: what it runs may destroy the owner.
    auto owned = [this, tag, id, call = std::move(call)] {
        forget(tag, id);
        call();
    };
    DelayedCall handle = schedule(std::move(owned), delay);
    pending_[tag].emplace(id, handle);
    ++count_;
    return handle;
}

void DelayedCallOwner::forget(const QString& tag, std::uint64_t id)
{
    const auto calls = pending_.find(tag);
    if (calls == pending_.end() || !calls.value().erase(id))
        return;
    --count_;
    if (calls.value().empty())
        pending_.erase(calls);
}

void DelayedCallOwner::cancelPreviousPerformRequests()
{
    // The list is emptied before the calls are cancelled.
    auto calls = std::exchange(pending_, {});
    count_ = 0;
    for (auto& tagged : calls)
        for (auto& entry : tagged)
            entry.second.cancel();
}

void DelayedCallOwner::cancelPreviousPerformRequests(const QString& tag)
{
    const auto calls = pending_.find(tag);
    if (calls == pending_.end())
        return;
    std::map<std::uint64_t, DelayedCall> taken = std::move(calls.value());
    pending_.erase(calls);
    count_ -= taken.size();
    for (auto& entry : taken)
        entry.second.cancel();
}

bool DelayedCallOwner::hasPending(const QString& tag) const
{
    const auto calls = pending_.constFind(tag);
    // The newest first: it is the one likely still to come.
    return calls != pending_.cend() && std::any_of(calls.value().rbegin(), calls.value().rend(),
                                                   [](const auto& entry) { return entry.second.isPending(); });
}

void DelayedCallOwner::performOnce(Schedule schedule, std::function<void()> call, Nanoseconds delay, const QString& tag)
{
    if (!hasPending(tag))
        own(schedule, std::move(call), delay, tag);
}

void DelayedCallOwner::performOnceAfterDelay(std::function<void()> call, Nanoseconds delay, const QString& tag)
{
    performOnce(performOnMainThreadAfterDelay, std::move(call), delay, tag);
}

void DelayedCallOwner::performOnceAfterRepaints(std::function<void()> call, const QString& tag)
{
    performOnce(performOnMainThreadAfterRepaints, std::move(call), Nanoseconds(0), tag);
}

void DelayedCallOwner::performOnceRightAfterRepaints(std::function<void()> call, const QString& tag)
{
    performOnce(performOnMainThreadRightAfterRepaints, std::move(call), Nanoseconds(0), tag);
}

} // namespace pf
