// The main queue, delayed calls on the virtual clock, cancellation and owners, the background queue.
#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class DispatchTest : public testing::Test {
protected:
    void SetUp() override { pf::drainMainQueue(); }
    void TearDown() override { pf::drainMainQueue(); }
    pf::VirtualClock clock;
    QStringList log;
};

TEST_F(DispatchTest, MainQueueCallsNeverRunInsideTheCallerAndKeepTheirOrder)
{
    pf::performOnMainThread([this] { log << "a"; });
    pf::performOnMainThreadAfterDelay([this] { log << "b"; }, 0ns);
    pf::performOnMainThread([this] {
        log << "c";
        pf::performOnMainThread([this] { log << "e"; }); // after everything already queued
    });
    pf::performOnMainThread([this] { log << "d"; });
    EXPECT_TRUE(log.isEmpty());

    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"a", "b", "c", "d", "e"}));
}

TEST_F(DispatchTest, DelayedCallsFireInDueOrderOnlyWhenTheClockPassesTheirTime)
{
    pf::performOnMainThreadAfterDelay([this] { log << "300"; }, 300ms);
    pf::performOnMainThreadAfterDelay([this] { log << "100"; }, 100ms);
    pf::performOnMainThreadAfterDelay([this] { log << "100 again"; }, 100ms); // ties keep scheduling order
    pf::performOnMainThreadAfterDelay([this] { log << "200"; }, 200ms);

    clock.advance(99ms);
    pf::drainMainQueue();
    EXPECT_TRUE(log.isEmpty());

    clock.advance(1ms);
    EXPECT_TRUE(log.isEmpty()); // due, but on the queue until the loop runs it
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"100", "100 again"}));

    clock.advance(1s);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"100", "100 again", "200", "300"}));
}

TEST_F(DispatchTest, CancelledCallsNeverRunEvenWhenAlreadyDue)
{
    pf::DelayedCall early = pf::performOnMainThreadAfterDelay([this] { log << "early"; }, 10ms);
    pf::DelayedCall late = pf::performOnMainThreadAfterDelay([this] { log << "late"; }, 20ms);
    pf::DelayedCall kept = pf::performOnMainThreadAfterDelay([this] { log << "kept"; }, 20ms);
    early.cancel();
    clock.advance(20ms); // "late" is now on the main queue
    EXPECT_TRUE(late.isPending());
    late.cancel();
    EXPECT_FALSE(late.isPending());
    pf::drainMainQueue();

    EXPECT_EQ(log, QStringList({"kept"}));
    EXPECT_FALSE(kept.isPending());
    kept.cancel(); // after running: harmless
}

TEST_F(DispatchTest, AnOwnerCancelsItsCallsWhenDestroyedOrAsked)
{
    struct Flasher : pf::DelayedCallOwner {
        explicit Flasher(QStringList& l) : log(l) {}
        QStringList& log;
        void flash() { performAfterDelay([this] { log << "flash"; }, 50ms, "flash"); }
        void revert() { performAfterDelay([this] { log << "revert"; }, 50ms, "revert"); }
    };

    auto owner = std::make_unique<Flasher>(log);
    owner->flash();
    owner->revert();
    owner->cancelPreviousPerformRequests("flash");
    clock.advance(50ms);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"revert"}));

    owner->flash();
    owner->revert();
    owner.reset(); // no late call reaches the freed object
    clock.advance(1s);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"revert"}));

    Flasher asked(log);
    asked.flash();
    asked.cancelPreviousPerformRequests();
    clock.advance(1s);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"revert"}));
}

// Calls are kept by tag: a cancel by tag reaches every call of that tag and no other, however many calls
// are waiting; a request made once a tag waits is absorbed, and once that call has run (or been cancelled,
// here or through its handle) the next request makes a call again.
TEST_F(DispatchTest, AnOwnerFindsItsCallsByTag)
{
    pf::DelayedCallOwner owner;
    for (int i = 0; i < 1000; ++i)
        owner.performAfterDelay([this, i] { log << QString::number(i); }, 10ms, QStringLiteral("many"));
    owner.performAfterDelay([this] { log << "kept"; }, 10ms, QStringLiteral("kept"));
    owner.performAfterDelay([this] { log << "replaced"; }, 10ms, QStringLiteral("replace"));
    owner.cancelPreviousPerformRequests(QStringLiteral("replace"));
    owner.performAfterDelay([this] { log << "replacement"; }, 10ms, QStringLiteral("replace"));
    owner.cancelPreviousPerformRequests(QStringLiteral("many"));
    clock.advance(10ms);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"kept", "replacement"}));

    log.clear();
    const auto once = [&](const char* what) {
        owner.performOnceAfterDelay([this, what] { log << what; }, 0ns, QStringLiteral("once"));
    };
    once("first");
    once("second"); // absorbed: "first" is still to come
    pf::drainMainQueue();
    once("after it ran");
    pf::drainMainQueue();
    once("cancelled by tag");
    owner.cancelPreviousPerformRequests(QStringLiteral("once"));
    once("after the cancel");
    pf::drainMainQueue();
    pf::DelayedCall handle = owner.performAfterDelay([this] { log << "cancelled by handle"; }, 5ms,
                                                     QStringLiteral("once"));
    handle.cancel();
    once("after the handle's cancel");
    clock.advance(5ms);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"first", "after it ran", "after the cancel", "after the handle's cancel"}));
}

// A call that destroys its owner as it runs, and calls the owner made long ago and cancelled through their
// handles, leave nothing behind to run or to reach a freed owner.
TEST_F(DispatchTest, AnOwnerMayGoInsideItsOwnCall)
{
    auto owner = std::make_unique<pf::DelayedCallOwner>();
    for (int i = 0; i < 300; ++i)
        owner->performAfterDelay([this] { log << "stale"; }, 1s).cancel();
    owner->performAfterDelay(
        [this, &owner] {
            log << "last";
            owner.reset();
        },
        0ns, QStringLiteral("last"));
    owner->performAfterDelay([this] { log << "never"; }, 0ns, QStringLiteral("after"));
    pf::drainMainQueue();
    clock.advance(2s);
    pf::drainMainQueue();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, QStringList({"last"}));
}

TEST_F(DispatchTest, PendingCallsKeepTheirRemainingDelayWhenTheClockChanges)
{
    clock.advance(1s);
    pf::performOnMainThreadAfterDelay([this] { log << "outer"; }, 100ms);
    {
        pf::VirtualClock inner; // starts at zero
        pf::performOnMainThreadAfterDelay([this] { log << "inner"; }, 30ms);
        inner.advance(60ms);
        pf::drainMainQueue();
        EXPECT_EQ(log, QStringList({"inner"}));
    }
    clock.advance(39ms); // 60 of the 100 passed on the inner clock
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"inner"}));
    clock.advance(1ms);
    pf::drainMainQueue();
    EXPECT_EQ(log, QStringList({"inner", "outer"}));
}

TEST_F(DispatchTest, BackgroundWorkHandsItsResultBackOnTheMainThread)
{
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> ranOffMain{false};
    int delivered = 0;
    bool deliveredOnMain = false;
    pf::performInBackground(
        [&] {
            ranOffMain = std::this_thread::get_id() != mainThread;
            return 42;
        },
        [&](int result) {
            delivered = result;
            deliveredOnMain = std::this_thread::get_id() == mainThread;
        });
    std::atomic<int> delayed{0};
    pf::performOnBackgroundThreadAfterDelay([&] { ++delayed; }, 5ms);
    clock.advance(5ms);

    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(delivered, 0); // not before the main queue runs
    EXPECT_TRUE(pf::drainMainQueue()); // the result was waiting there
    EXPECT_FALSE(pf::drainMainQueue()); // and nothing else: a caller settling the work may stop
    EXPECT_TRUE(ranOffMain);
    EXPECT_EQ(delivered, 42);
    EXPECT_TRUE(deliveredOnMain);
    EXPECT_EQ(delayed.load(), 1);
}

// Concurrent work: every item exactly once, by the pool's idle threads alone when there are enough (the
// caller waits: an item that hands work to the pool, as Qt's raster fills do, must not wait on the caller
// for the helpers to end), and by the caller alone when there are few or the pool has no thread free; a
// throw ends the run and reaches the caller once every thread has stopped.
TEST_F(DispatchTest, ConcurrentWorkDoesEveryItemOnceAndHandsBackAThrow)
{
    const auto caller = std::this_thread::get_id();
    struct Case {
        const char* name;
        std::size_t count;
        bool poolBusy;
        bool byHelpers; // or by the caller alone
    };
    const bool helpersAvailable =
        std::thread::hardware_concurrency() > 1 && QThreadPool::globalInstance()->maxThreadCount() > 1;
    for (const Case& c : {Case{"many", 4000, false, helpersAvailable}, Case{"few", 30, false, false},
                          Case{"none", 0, false, false}, Case{"pool busy", 4000, true, false}}) {
        SCOPED_TRACE(c.name);
        // The pool's threads all held, when asked, until the run is over.
        std::atomic<bool> release{false};
        std::atomic<int> holding{0};
        const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
        if (c.poolBusy)
            for (int i = 0; i < poolThreads; ++i)
                pf::performOnBackgroundThread([&] {
                    ++holding;
                    while (!release)
                        std::this_thread::yield();
                });
        while (c.poolBusy && holding < poolThreads)
            std::this_thread::yield();
        std::vector<std::atomic<int>> done(c.count);
        std::atomic<bool> elsewhere{false};
        std::atomic<bool> here{false};
        pf::performConcurrently(c.count, 16, [&](std::size_t i) {
            ++done[i];
            (std::this_thread::get_id() != caller ? elsewhere : here) = true;
            // Long enough that the helpers take some.
            volatile double x = 0;
            for (int k = 0; k < 2000; ++k)
                x = x + k;
        });
        release = true;
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_TRUE(std::all_of(done.begin(), done.end(), [](const std::atomic<int>& n) { return n == 1; }));
        if (c.byHelpers) {
            EXPECT_TRUE(elsewhere);
            EXPECT_FALSE(here);
        } else {
            EXPECT_FALSE(elsewhere);
        }
    }

    std::atomic<int> after{0};
    EXPECT_THROW(pf::performConcurrently(4000, 16,
                                         [&](std::size_t i) {
                                             if (i == 100)
                                                 throw std::runtime_error("item 100");
                                             ++after;
                                         }),
                 std::runtime_error);
    EXPECT_LT(after.load(), 4000);
}

// The real clock: the one test that lets real time pass, bounded and without a fixed sleep.
TEST(DispatchRealClock, DelayedCallsFireOnTheEventLoop)
{
    bool fired = false;
    pf::performOnMainThreadAfterDelay([&] { fired = true; }, 1ms);
    for (int i = 0; i < 2000 && !fired; ++i) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        pf::drainMainQueue();
    }
    EXPECT_TRUE(fired);
}

} // namespace
