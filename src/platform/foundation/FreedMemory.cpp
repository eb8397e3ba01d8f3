#include "platform/foundation/FreedMemory.h"

#include "platform/foundation/Dispatch.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <mutex>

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
#endif
        });
    } catch (...) {
        pendingFrees.fetch_sub(1);
        throw;
    }
}

} // namespace pf
