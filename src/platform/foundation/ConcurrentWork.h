// Independent items run on the pool's idle threads while the caller goes on, each thread taking the next
// index, so the items end roughly in order: a caller that uses them in order waits only for the one it
// needs next (a paint that draws the halos made for it under the shapes, as it reaches them).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace pf {

class ConcurrentWork {
public:
    // Starts work(i) for every i below count on up to one idle pool thread per core. Fewer than
    // 2 × perThread items, or all of them when no pool thread is idle, are left to this thread: done as
    // they are waited for.
    ConcurrentWork(std::size_t count, std::size_t perThread, std::function<void(std::size_t)> work);
    // Waits for every item; what one threw is dropped (waitForAll throws it).
    ~ConcurrentWork();
    ConcurrentWork(const ConcurrentWork&) = delete;
    ConcurrentWork& operator=(const ConcurrentWork&) = delete;

    // Returns once item i has run. What an item threw is thrown here (and by every later wait) once all
    // the threads have stopped.
    void waitFor(std::size_t i);
    void waitForAll();
    // Whether pool threads took the items (else this thread does them as it waits).
    bool isConcurrent() const { return helpers_ > 0; }

private:
    void run();
    // Runs the items no thread has taken yet on this one, up to i.
    void runHereUpTo(std::size_t i);
    void waitForHelpers();

    std::size_t count_ = 0;
    std::function<void(std::size_t)> work_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::atomic<std::size_t> next_{0};
    std::atomic<int> waiters_{0};
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t helpers_ = 0;
    std::size_t running_ = 0;
    std::exception_ptr failure_;
};

} // namespace pf
