#include "platform/foundation/Identifier.h"

#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <random>

namespace pf {

QString newIdentifier()
{
    // A version 4 UUID. A paste or duplicate of thousands of shapes names each copy afresh: asking the
    // system for randomness each time, then formatting and upper-casing in three passes, cost more than
    // copying the shape. A generator seeded once a thread from the system's randomness serves instead.
    thread_local std::mt19937_64 generator = [] {
        std::array<std::uint32_t, 8> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    std::uint64_t high = generator(), low = generator();
    high = (high & ~std::uint64_t(0xF000)) | 0x4000;                       // version 4
    low = (low & ~(std::uint64_t(0xC) << 60)) | (std::uint64_t(0x8) << 60); // variant 10xx
    // Each digit written straight to its place: the dashes stand at fixed places between them.
    static constexpr char digits[] = "0123456789ABCDEF";
    static constexpr std::array<std::uint8_t, 32> places = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                                            12, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25,
                                                            26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    QString text(36, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < 16; ++i) {
        out[places[i]] = char16_t(digits[(high >> (60 - 4 * i)) & 0xF]);
        out[places[16 + i]] = char16_t(digits[(low >> (60 - 4 * i)) & 0xF]);
    }
    out[8] = out[13] = out[18] = out[23] = u'-';
    return text;
}

} // namespace pf
