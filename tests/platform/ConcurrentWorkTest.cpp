// Work that runs while the caller goes on: each item is seen whole once waited for, the caller is not held
// by the constructor, and with no pool thread free the caller does only what it waits for.
#include "platform/foundation/ConcurrentWork.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

bool helpersAvailable()
{
    return std::thread::hardware_concurrency() > 1 && QThreadPool::globalInstance()->maxThreadCount() > 1;
}

// Keeps every pool thread until released.
class BusyPool {
public:
    BusyPool()
    {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                ++holding_;
                while (!release_)
                    std::this_thread::yield();
            });
        while (holding_ < threads)
            std::this_thread::yield();
    }
    ~BusyPool()
    {
        release_ = true;
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    std::atomic<bool> release_{false};
    std::atomic<int> holding_{0};
};

// Plain (not atomic) results: what waitFor returns after must be visible to the caller.
TEST(ConcurrentWorkTest, EachItemIsWholeOnceWaitedForInOrderAndTheCallerGoesOnMeanwhile)
{
    if (!helpersAvailable())
        GTEST_SKIP() << "one core";
    constexpr std::size_t count = 3000;
    std::vector<std::vector<int>> results(count);
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
    {
        pf::ConcurrentWork work(count, 16, [&](std::size_t i) {
            // The first item waits for the caller: the constructor must have returned without it.
            while (i == 0 && !open)
                std::this_thread::yield();
            ++runs;
            results[i].assign(i % 7 + 1, int(i));
        });
        ASSERT_TRUE(work.isConcurrent());
        open = true;
        for (std::size_t i = 0; i < count; i += 37) {
            work.waitFor(i);
            ASSERT_EQ(results[i], std::vector<int>(i % 7 + 1, int(i))) << i;
        }
        work.waitForAll();
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(results[i].size(), i % 7 + 1) << i;
    }
    EXPECT_EQ(runs.load(), int(count));
}

TEST(ConcurrentWorkTest, WithThePoolBusyTheCallerDoesWhatItWaitsForAndNoMore)
{
    const auto caller = std::this_thread::get_id();
    const BusyPool busy;
    std::vector<int> ran(200, 0);
    std::atomic<bool> elsewhere{false};
    pf::ConcurrentWork work(ran.size(), 16, [&](std::size_t i) {
        ++ran[i];
        if (std::this_thread::get_id() != caller)
            elsewhere = true;
    });
    EXPECT_FALSE(work.isConcurrent());
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), 0);
    work.waitFor(10);
    EXPECT_EQ(std::count(ran.begin(), ran.begin() + 11, 1), 11);
    EXPECT_EQ(std::count(ran.begin() + 11, ran.end(), 0), 189);
    work.waitFor(5);
    work.waitForAll();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), 200);
    EXPECT_FALSE(elsewhere);
}

// A throw reaches every later wait, with the pool's threads or without; items waited for before it stay done.
TEST(ConcurrentWorkTest, AThrowReachesTheWaitsAfterIt)
{
    for (const bool busyPool : {false, true}) {
        SCOPED_TRACE(busyPool ? "pool busy" : "pool free");
        std::unique_ptr<BusyPool> busy = busyPool ? std::make_unique<BusyPool>() : nullptr;
        std::atomic<bool> passed{false};
        pf::ConcurrentWork work(4000, 16, [&](std::size_t i) {
            // Not thrown before the caller has had item 5.
            while (i == 100 && !passed)
                std::this_thread::yield();
            if (i == 100)
                throw std::runtime_error("item 100");
        });
        work.waitFor(5);
        passed = true;
        EXPECT_THROW(work.waitFor(100), std::runtime_error);
        EXPECT_THROW(work.waitForAll(), std::runtime_error);
        EXPECT_NO_THROW(work.waitFor(5));
    }
}

} // namespace
