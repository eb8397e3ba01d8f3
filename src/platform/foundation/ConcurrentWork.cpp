#include "platform/foundation/ConcurrentWork.h"

#include <QThreadPool>

#include <algorithm>
#include <thread>
#include <utility>

namespace pf {

ConcurrentWork::ConcurrentWork(std::size_t count, std::size_t perThread, std::function<void(std::size_t)> work)
    : count_(count), work_(std::move(work)), done_(std::make_unique<std::atomic<bool>[]>(count))
{
    // The pool's idle threads only (they keep their per-thread caches from one call to the next): an item
    // queued behind other work would keep a waiter waiting for that work too.
    // Asked once: each answer reads a file of the system's.
    static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min({cores, count / std::max<std::size_t>(perThread, 1), std::size_t(16)});
    for (; wanted > 1 && helpers_ < wanted; ++helpers_) {
        {
            const std::lock_guard held(lock_);
            ++running_;
        }
        const bool took = QThreadPool::globalInstance()->tryStart([this] {
            run();
            const std::lock_guard held(lock_);
            if (--running_ == 0)
                changed_.notify_all();
        });
        if (!took) {
            const std::lock_guard held(lock_);
            --running_;
            break;
        }
    }
}

ConcurrentWork::~ConcurrentWork()
{
    if (helpers_ == 0)
        return;
    // What no thread has begun is not done.
    next_.store(count_, std::memory_order_relaxed);
    waitForHelpers();
}

void ConcurrentWork::run()
{
    try {
        for (std::size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
            work_(i);
            done_[i].store(true);
            if (waiters_.load() > 0) {
                const std::lock_guard held(lock_);
                changed_.notify_all();
            }
        }
    } catch (...) {
        // The others stop at their next item.
        next_.store(count_, std::memory_order_relaxed);
        const std::lock_guard held(lock_);
        if (!failure_)
            failure_ = std::current_exception();
        changed_.notify_all();
    }
}

void ConcurrentWork::runHereUpTo(std::size_t i)
{
    // No other thread takes items: the next one is this thread's alone.
    for (std::size_t k; !failure_ && (k = next_.load(std::memory_order_relaxed)) <= i && k < count_;) {
        next_.store(k + 1, std::memory_order_relaxed);
        try {
            work_(k);
        } catch (...) {
            next_.store(count_, std::memory_order_relaxed);
            failure_ = std::current_exception();
            break;
        }
        done_[k].store(true, std::memory_order_relaxed);
    }
}

void ConcurrentWork::waitForHelpers()
{
    std::unique_lock held(lock_);
    changed_.wait(held, [&] { return running_ == 0; });
}

void ConcurrentWork::waitFor(std::size_t i)
{
    if (i >= count_ || done_[i].load())
        return;
    if (helpers_ == 0) {
        runHereUpTo(i);
    } else {
        // Counted before the item's flag is read, so a thread that sets it after sees the waiter.
        waiters_.fetch_add(1);
        {
            std::unique_lock held(lock_);
            changed_.wait(held, [&] { return done_[i].load() || failure_; });
        }
        waiters_.fetch_sub(1);
        if (done_[i].load())
            return;
        waitForHelpers();
    }
    if (failure_)
        std::rethrow_exception(failure_);
}

void ConcurrentWork::waitForAll()
{
    if (helpers_ == 0)
        runHereUpTo(count_ == 0 ? 0 : count_ - 1);
    else
        waitForHelpers();
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace pf
