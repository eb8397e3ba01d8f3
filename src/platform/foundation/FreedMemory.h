// Giving freed memory back to the system, and keeping a reserve of it. The allocator keeps what a large
// piece of work freed (the value tree and bytes of a document read or saved) resident for reuse; a
// document keeps nothing of them, so after such work the process lets the system have the pages back.
// What a command will need soon is the other way round: see refillHeapReserveSoon.
#pragma once

#include <cstddef>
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

// Main thread: a moment after the call, gives the main heap a reserve of free memory whose pages have
// been written, unless it still holds half of what it should. The first write to a page the process has
// not used costs a fault, 10-15 us under a virtual machine's paging, and a command that makes 10,000
// shapes writes some 12,000 new pages: half its time went there. The reserve's pages are written on the
// background queue, so the next large command takes warm memory. The reserve is as large as what the heap
// holds (a copy of everything fits), 16-128 MB. Called after every change and command; a no-op where the C
// library has no way to keep free memory, and under a sanitizer's allocator.
void refillHeapReserveSoon();
// Whether this build keeps the reserve at all.
bool keepsHeapReserve();
// Main thread: the bytes last given to the reserve and not yet counted as taken (0 before the first
// fill and once free pages went back to the system).
std::size_t heapReserveLeft();

namespace detail {
// The bytes to give the reserve now (0: it holds enough), when the heap has `inUse` bytes allocated, and
// had `inUseAtFill` when `filled` bytes were last given (0 once free pages went back to the system).
// What the heap gained since is taken to have come out of the reserve.
std::size_t heapReserveRefill(std::size_t inUse, std::size_t inUseAtFill, std::size_t filled);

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
