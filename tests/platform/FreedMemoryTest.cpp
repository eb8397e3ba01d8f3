// The heap reserve: how much it is given after the heap grew or shrank, and that the memory a large piece
// of work takes from it has its pages written already.
#include "platform/foundation/FreedMemory.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

TEST(HeapReserveTest, IsGivenWhatTheHeapHoldsOnceHalfOfItWasTaken)
{
    struct Case {
        const char* what;
        std::size_t inUse, inUseAtFill, filled, refill;
    };
    const Case cases[] = {
        {"never filled, a small heap: the smallest reserve", 3 * MiB, 0, 0, 16 * MiB},
        {"never filled: as much as the heap holds", 63 * MiB, 0, 0, 63 * MiB},
        {"a large heap: the largest reserve", 2048 * MiB, 0, 0, 128 * MiB},
        {"just filled", 63 * MiB, 63 * MiB, 63 * MiB, 0},
        {"a command took under half", 83 * MiB, 63 * MiB, 63 * MiB, 0},
        {"a command took over half", 103 * MiB, 63 * MiB, 63 * MiB, 103 * MiB},
        {"a command took more than the reserve", 203 * MiB, 63 * MiB, 63 * MiB, 128 * MiB},
        {"the heap shrank (a document closed)", 20 * MiB, 63 * MiB, 63 * MiB, 0},
        {"the pages went back to the system", 63 * MiB, 63 * MiB, 0, 63 * MiB},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::detail::heapReserveRefill(c.inUse, c.inUseAtFill, c.filled), c.refill) << c.what;
}

long faultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

TEST(HeapReserveTest, WorkAfterTheFillWritesPagesThatWereWrittenBefore)
{
    if (!pf::keepsHeapReserve())
        GTEST_SKIP() << "this build keeps no heap reserve (another C library, or a sanitizer's allocator)";
    pf::refillHeapReserveSoon();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pf::heapReserveLeft() == 0 && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const std::size_t reserve = pf::heapReserveLeft();
    ASSERT_GE(reserve, 16 * MiB);

    // Half the reserve in pieces the size of a shape, each written whole, as a command making shapes does.
    constexpr std::size_t piece = 1536;
    std::vector<std::unique_ptr<char[]>> pieces;
    pieces.reserve(reserve / 2 / piece);
    const long before = faultsOfThisThread();
    while (pieces.size() < pieces.capacity()) {
        pieces.push_back(std::make_unique<char[]>(piece));
        std::memset(pieces.back().get(), 1, piece);
    }
    const long faults = faultsOfThisThread() - before;
    const auto pages = long(reserve / 2 / std::size_t(sysconf(_SC_PAGESIZE)));
    EXPECT_LT(faults, pages / 20) << "of " << pages << " pages written";
}

} // namespace
