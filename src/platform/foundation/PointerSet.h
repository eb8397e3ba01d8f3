// A set of addresses in one open-addressed table. Commands over thousands of shapes ask "is this one of
// them" and "is this the first time" of each: a node-based set allocated a node a shape, and its lookups
// wandered over the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pf {

class PointerSet {
public:
    PointerSet() = default;
    explicit PointerSet(std::size_t expected) { reserve(expected); }

    // Room for n addresses without growing.
    void reserve(std::size_t n)
    {
        if (n > (slots_.size() / 4) * 3 - used_ + size_)
            rehash(n);
    }
    // True when p was not there yet.
    bool insert(const void* p)
    {
        if (!p)
            return !std::exchange(hasNull_, true);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(p);
        // Full (erased slots count): grown by half what it holds, so that a table of mostly erased slots
        // is only cleared, and each clearing is paid for by as many inserts.
        if ((used_ + 1) * 4 > slots_.size() * 3)
            rehash(size_ + size_ / 2 + 1);
        std::size_t i = home(key);
        std::size_t reuse = slots_.size();
        for (;; i = (i + 1) & mask()) {
            if (slots_[i] == key)
                return false;
            if (slots_[i] == erased && reuse == slots_.size())
                reuse = i;
            if (slots_[i] == vacant)
                break;
        }
        if (reuse != slots_.size())
            i = reuse;
        else
            ++used_;
        slots_[i] = key;
        ++size_;
        return true;
    }
    bool contains(const void* p) const
    {
        if (!p)
            return hasNull_;
        return find(reinterpret_cast<std::uintptr_t>(p)) != slots_.size();
    }
    // True when p was there.
    bool erase(const void* p)
    {
        if (!p)
            return std::exchange(hasNull_, false);
        const std::size_t i = find(reinterpret_cast<std::uintptr_t>(p));
        if (i == slots_.size())
            return false;
        slots_[i] = erased;
        --size_;
        return true;
    }
    std::size_t size() const { return size_ + (hasNull_ ? 1 : 0); }
    bool empty() const { return size() == 0; }

private:
    // No object lies at the last address, so it marks a slot emptied by erase; 0 (null) is kept apart.
    static constexpr std::uintptr_t vacant = 0;
    static constexpr std::uintptr_t erased = ~std::uintptr_t(0);

    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t home(std::uintptr_t key) const
    {
        // Objects are aligned: the low bits say nothing; the multiply spreads the rest over the table.
        return std::size_t(((key >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    std::size_t find(std::uintptr_t key) const
    {
        if (slots_.empty())
            return 0;
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i] == key)
                return i;
            if (slots_[i] == vacant)
                return slots_.size();
        }
    }
    // A table at most three quarters used (erased slots count) with room for n: the erased go.
    void rehash(std::size_t n)
    {
        unsigned bits = 4;
        while ((std::size_t(1) << bits) / 4 * 3 < n + 1)
            ++bits;
        std::vector<std::uintptr_t> old(std::size_t(1) << bits, vacant);
        old.swap(slots_);
        bits_ = bits;
        used_ = size_ = 0;
        for (const std::uintptr_t key : old)
            if (key != vacant && key != erased)
                insert(reinterpret_cast<const void*>(key));
    }

    std::vector<std::uintptr_t> slots_;
    unsigned bits_ = 0;
    std::size_t size_ = 0;
    // Slots not vacant: the addresses held and the erased.
    std::size_t used_ = 0;
    bool hasNull_ = false;
};

} // namespace pf
