// Giving freed memory back to the system. The allocator keeps what a large piece of work freed (the
// value tree and bytes of a document read or saved) resident for reuse; a document keeps nothing of
// them, so after such work the process lets the system have the pages back.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace pf {

// On the background queue: the allocator's free pages go back to the system (a no-op where the C
// library has no way to ask).
void returnFreedMemoryInBackground();

// A large block of the calling thread's heap, to be let go of after the things that thread made have
// been freed: the C library gives the free end of a thread's own heap back to the system only as a large
// block of that heap is freed (asking it to give back free memory reaches only the main heap's end).
// Null where there is no need.
std::shared_ptr<void> heapReturnMarker();

namespace detail {
// On the background queue: runs `release` (which frees something large), then gives the pages back. Named
// apart from the template below, which would otherwise take a callable given here as the thing to free.
void freeThenReturnMemoryInBackground(std::function<void()> release);
} // namespace detail

// Frees the value on the background queue (a large value tree takes a while to free, and nobody waits
// for it), then gives the pages back.
template <class T>
void freeInBackground(T&& garbage)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(garbage));
    detail::freeThenReturnMemoryInBackground([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace pf
