#include "platform/foundation/FreedMemory.h"

#include "platform/foundation/Dispatch.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVEL_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORVEL_SANITIZED_HEAP 1
#endif
#endif
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33) && !defined(QUORVEL_SANITIZED_HEAP)
#define QUORVEL_HEAP_RESERVE 1
#endif

namespace pf {

void returnFreedMemoryInBackground()
{
    detail::freeThenReturnMemoryInBackground(std::function<void()>());
}

std::shared_ptr<void> heapReturnMarker()
{
#if defined(__GLIBC__)
    // Above the size whose freeing makes the allocator gather and trim the heap, below the size it
    // gives a mapping of its own; never touched, so it costs no memory.
    constexpr std::size_t size = 80 * 1024;
    return std::shared_ptr<void>(::operator new(size), [](void* block) { ::operator delete(block); });
#else
    return nullptr;
#endif
}

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;
constexpr std::size_t smallestReserve = 16 * MiB;
constexpr std::size_t largestReserve = 128 * MiB;

std::size_t reserveLeft(std::size_t inUse, std::size_t inUseAtFill, std::size_t filled)
{
    const std::size_t taken = inUse > inUseAtFill ? inUse - inUseAtFill : 0;
    return filled > taken ? filled - taken : 0;
}

} // namespace

std::size_t detail::heapReserveRefill(std::size_t inUse, std::size_t inUseAtFill, std::size_t filled)
{
    const std::size_t target = std::clamp(inUse, smallestReserve, largestReserve);
    return reserveLeft(inUse, inUseAtFill, filled) >= target / 2 ? 0 : target;
}

#if defined(QUORVEL_HEAP_RESERVE)
namespace {

// Main thread only.
struct HeapReserve {
    bool taught = false;
    bool filling = false;
    DelayedCall fill;
    std::size_t filled = 0;
    std::size_t inUseAtFill = 0;
    // The block above the last reserve, kept allocated: the reserve lies free below it rather than in the
    // heap's top, which the allocator gives back once a large block is freed.
    void* fence = nullptr;
};
HeapReserve heapReserve;

// The reserve is made of blocks this size out of the heap, each touching only a header on the main
// thread; the allocator is taught to give blocks this size from the heap, not mappings of their own.
constexpr std::size_t reserveBlock = MiB;
constexpr auto fillDelay = std::chrono::milliseconds(100);

// On the background queue: writes every page of the blocks but the last (the fence), then frees them on
// the main thread.
void writeReserve(std::shared_ptr<std::vector<void*>> blocks)
{
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    for (std::size_t i = 0; i + 1 < blocks->size(); ++i)
        for (std::size_t offset = 0; offset < reserveBlock; offset += page)
            static_cast<volatile char*>((*blocks)[i])[offset] = 0;
    performOnMainThread([blocks] {
        for (std::size_t i = 0; i + 1 < blocks->size(); ++i)
            std::free((*blocks)[i]);
        std::free(heapReserve.fence);
        heapReserve.fence = blocks->back();
        heapReserve.filling = false;
        heapReserve.filled = (blocks->size() - 1) * reserveBlock;
        heapReserve.inUseAtFill = mallinfo2().uordblks;
    });
}

void fillHeapReserve()
{
    if (heapReserve.filling)
        return;
    const std::size_t size =
        detail::heapReserveRefill(mallinfo2().uordblks, heapReserve.inUseAtFill, heapReserve.filled);
    if (size == 0)
        return;
    if (!heapReserve.taught) {
        heapReserve.taught = true;
        // A freed mapping raises the size from which the allocator maps blocks apart to its own (as a
        // canvas's backing store does anyway), leaving its own adjustment of that and of trimming on. (Held
        // in a volatile: a compiler may drop an allocation freed unused.)
        void* volatile mapping = std::malloc(2 * reserveBlock);
        std::free(mapping);
    }
    heapReserve.filling = true;
    // The reserve's blocks and the fence, a millisecond or two a turn: each new block's header is a first
    // write, and events waiting meanwhile are handled between turns.
    struct Allocate {
        std::shared_ptr<std::vector<void*>> blocks;
        std::size_t count;
        void operator()()
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
            bool failed = false;
            while (blocks->size() < count && !failed && std::chrono::steady_clock::now() < until) {
                if (void* block = std::malloc(reserveBlock))
                    blocks->push_back(block);
                else
                    failed = true;
            }
            if (blocks->size() < count && !failed) {
                performOnMainThread(*this);
            } else if (blocks->size() < 2) {
                for (void* block : *blocks)
                    std::free(block);
                heapReserve.filling = false;
            } else {
                performOnBackgroundThread([blocks = blocks] { writeReserve(blocks); });
            }
        }
    };
    Allocate{std::make_shared<std::vector<void*>>(), size / reserveBlock + 1}();
}

void scheduleFill()
{
    const std::int64_t due = currentClock().now() + Nanoseconds(fillDelay).count();
    heapReserve.fill = performOnMainThreadAfterDelay(
        [due] {
            // Run late, the call found the main thread busy (a command's repaint and lists): later then.
            if (currentClock().now() - due > Nanoseconds(std::chrono::milliseconds(10)).count())
                scheduleFill();
            else
                fillHeapReserve();
        },
        fillDelay);
}

// After pages went back to the system (on the background queue): the reserve is to be made again.
void heapReserveReturned()
{
    performOnMainThread([] {
        heapReserve.filled = 0;
        refillHeapReserveSoon();
    });
}

} // namespace
#endif

bool keepsHeapReserve()
{
#if defined(QUORVEL_HEAP_RESERVE)
    return true;
#else
    return false;
#endif
}

std::size_t heapReserveLeft()
{
#if defined(QUORVEL_HEAP_RESERVE)
    return reserveLeft(mallinfo2().uordblks, heapReserve.inUseAtFill, heapReserve.filled);
#else
    return 0;
#endif
}

void refillHeapReserveSoon()
{
#if defined(QUORVEL_HEAP_RESERVE)
    if (!heapReserve.fill.isPending())
        scheduleFill();
#endif
}

namespace {

// Frees queued or running on the background queue. Giving pages back walks every heap, and walking them
// while another thread frees into them makes both slow (an open frees its value tree and then asks
// again): the last of a burst gives back for all.
std::atomic<int> pendingFrees{0};

} // namespace

void detail::freeThenReturnMemoryInBackground(std::function<void()> release)
{
    pendingFrees.fetch_add(1);
    try {
        performOnBackgroundThread([release = std::move(release)]() mutable {
            if (release)
                release();
            release = nullptr;
            if (pendingFrees.fetch_sub(1) != 1)
                return;
#if defined(__GLIBC__)
            // One at a time: the C library sets its heap up on the first call, and a second call at the
            // same moment can walk it half set up (as where another allocator has served every request).
            static std::mutex trimming;
            const std::lock_guard lock(trimming);
            malloc_trim(0);
#if defined(QUORVEL_HEAP_RESERVE)
            heapReserveReturned();
#endif
#endif
        });
    } catch (...) {
        pendingFrees.fetch_sub(1);
        throw;
    }
}

} // namespace pf
