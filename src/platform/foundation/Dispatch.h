// The main queue, the background queue, delayed calls and the clock they run on.
//
// - Main queue: calls run one per event on the main thread's Qt event loop, in the order enqueued, never
//   inside the caller (even with delay 0). Enqueueing is safe from any thread.
// - Background queue: the global QThreadPool; hand results back with performOnMainThread
//   (performInBackground does both).
// - Delayed calls: due at clock now + delay, then enqueued on the main queue (or started on the pool) in
//   order of due time, ties in order of scheduling. The DelayedCall answered cancels the call until it has
//   run; DelayedCallOwner cancels all of an object's pending calls when it is destroyed or asks.
// - Clock: a real monotonic clock by default. Tests construct a VirtualClock, which installs itself for
//   its lifetime: delayed calls then fire only when the test advances it past their due time and then runs
//   the main queue (drainMainQueue), so no test sleeps.
//
// Qt's event loop must exist (a QCoreApplication) before the main queue is used.
#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace pf {

using Nanoseconds = std::chrono::nanoseconds;

// A monotonic time scale in nanoseconds, and the wake-up of delayed calls.
class Clock {
public:
    virtual ~Clock();
    virtual std::int64_t now() const = 0;
    // The earliest pending delayed call is due at `due` (on this clock's scale): arrange for due calls to
    // be fired then. A clock without real time (the virtual one) does nothing here.
    virtual void wakeAt(std::int64_t due) = 0;
};

// Time stands still until advanced. Installs itself as the clock of delayed calls while it exists; pending
// delayed calls keep their remaining delay across the change of clock.
class VirtualClock : public Clock {
public:
    VirtualClock();
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    std::int64_t now() const override { return now_.load(); }
    void wakeAt(std::int64_t) override {}

    // Moves time on and enqueues every delayed call now due on its queue; run them with drainMainQueue.
    void advance(Nanoseconds delta);

private:
    std::atomic<std::int64_t> now_{0};
    Clock* previous_;
};

// The clock delayed calls run on now.
Clock& currentClock();

namespace detail {
struct PendingCall;
}

// Cancels a delayed call until it has started. Copies refer to the same call; destroying it cancels nothing.
class DelayedCall {
public:
    DelayedCall() = default;
    explicit DelayedCall(std::shared_ptr<detail::PendingCall> call) : call_(std::move(call)) {}

    void cancel();
    // Not yet run and not cancelled.
    bool isPending() const;

private:
    std::shared_ptr<detail::PendingCall> call_;
};

bool isMainThread();

void performOnMainThread(std::function<void()> call);
void performOnBackgroundThread(std::function<void()> call);
DelayedCall performOnMainThreadAfterDelay(std::function<void()> call, Nanoseconds delay);
// As above, but once due the call also waits for the windows' repaints asked for by then (Qt handles them
// after the main queue's other calls): a side panel's refresh after a command lets the canvas show the
// change first.
DelayedCall performOnMainThreadAfterRepaints(std::function<void()> call, Nanoseconds delay);
// As above, but it waits only for the repaints asked for before it, and comes ahead of the calls above:
// for a small change shown beside a repaint (a window's title), which should not wait for the panels.
DelayedCall performOnMainThreadRightAfterRepaints(std::function<void()> call, Nanoseconds delay);
DelayedCall performOnBackgroundThreadAfterDelay(std::function<void()> call, Nanoseconds delay);

// Runs work on the background queue and hands its result to done on the main queue.
template <class Work, class Done>
void performInBackground(Work work, Done done)
{
    performOnBackgroundThread([work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        performOnMainThread(
            [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
}

// Calls work(i) for every i below count, on up to one of the pool's threads per core at once, each
// taking the next index, and returns when all are done: independent items the caller waits for. Fewer
// than 2 × perThread items, or all of them when no pool thread is idle, are done on this thread alone.
// What a call throws is thrown here once all have ended.
void performConcurrently(std::size_t count, std::size_t perThread, const std::function<void(std::size_t)>& work);

// Main thread only: runs the main queue until it is empty, including calls enqueued meanwhile (bounded,
// so a call that keeps re-enqueueing itself cannot hang the caller). For tests and orderly shutdown.
// Answers whether there was anything to run: false once the background queue is idle means that nothing
// is left to finish, which the pool's own count cannot tell (work a call started may already have ended,
// its completion queued).
bool drainMainQueue();

// Owns the delayed main-queue calls made through it: they are cancelled when it is destroyed or on
// request, so no late call reaches a freed object. Use as a base class or a member; main thread only.
// A copy owns none of the original's calls.
class DelayedCallOwner {
public:
    DelayedCallOwner() = default;
    DelayedCallOwner(const DelayedCallOwner&) {}
    DelayedCallOwner& operator=(const DelayedCallOwner&) { return *this; }
    ~DelayedCallOwner();

    // `tag` names the request for the selective cancel below (a selector, in Cocoa's terms).
    DelayedCall performAfterDelay(std::function<void()> call, Nanoseconds delay, const QString& tag = {});
    void cancelPreviousPerformRequests();
    void cancelPreviousPerformRequests(const QString& tag);
    // As performAfterDelay, unless a call made under `tag` has yet to run: a burst of requests shares it.
    void performOnceAfterDelay(std::function<void()> call, Nanoseconds delay, const QString& tag);
    // The same at once, after the repaints asked for so far (performOnMainThreadAfterRepaints).
    void performOnceAfterRepaints(std::function<void()> call, const QString& tag);
    // The same right after the repaints asked for before it (performOnMainThreadRightAfterRepaints).
    void performOnceRightAfterRepaints(std::function<void()> call, const QString& tag);

private:
    using Schedule = DelayedCall (*)(std::function<void()>, Nanoseconds);
    // Schedules the call on the queue `schedule` names, as one of this owner's.
    DelayedCall own(Schedule schedule, std::function<void()> call, Nanoseconds delay, const QString& tag);
    void performOnce(Schedule schedule, std::function<void()> call, Nanoseconds delay, const QString& tag);
    bool hasPending(const QString& tag) const;
    void forget(const QString& tag, std::uint64_t id);

    // The calls not yet run, by tag and then in the order made; a call leaves when it runs, so neither
    // making nor finding one scans the others. Calls cancelled through their own handle are swept out
    // once the list has doubled since the last sweep.
    QHash<QString, std::map<std::uint64_t, DelayedCall>> pending_;
    std::uint64_t nextId_ = 0;
    std::size_t count_ = 0;
    std::size_t sweepAt_ = 64;
};

} // namespace pf
