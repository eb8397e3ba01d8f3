// What a read of stored pages left out because it could not read it: pages, shapes at any depth and
// connections. A document that lost something must not be saved over its file as if it were whole, so
// its reader counts: a ReadLossTally scope collects what the readers on its thread skip, and shapes made
// ahead on helper threads bring what their making skipped along to the reading thread when taken (a
// shape made again in its turn counts there instead, so nothing counts twice).
//
// Outside a tally (pastes, previews) the readers skip as before and nothing is counted.
#pragma once

#include <cstdint>

struct ReadLosses {
    std::int64_t pages = 0;
    std::int64_t shapes = 0;
    std::int64_t connections = 0;

    bool any() const { return pages || shapes || connections; }
    ReadLosses& operator+=(const ReadLosses& other)
    {
        pages += other.pages;
        shapes += other.shapes;
        connections += other.connections;
        return *this;
    }
    friend bool operator==(const ReadLosses&, const ReadLosses&) = default;

    // Counted into this thread's tally, if one is open.
    static void pageSkipped();
    static void shapeSkipped();
    static void connectionSkipped();
    static void add(const ReadLosses& losses);
};

// This thread's tally while it exists; an inner tally hides the outer one for its scope.
class ReadLossTally {
public:
    ReadLossTally();
    ~ReadLossTally();
    ReadLossTally(const ReadLossTally&) = delete;
    ReadLossTally& operator=(const ReadLossTally&) = delete;

    const ReadLosses& losses() const { return losses_; }

private:
    friend struct ReadLosses;
    ReadLosses losses_;
    ReadLossTally* outer_;
};
