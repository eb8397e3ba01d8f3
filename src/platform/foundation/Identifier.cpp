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
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    int written = 0;
    const auto put = [&](std::uint64_t bits, int count) {
        for (int shift = count * 4 - 4; shift >= 0; shift -= 4) {
            if (written == 8 || written == 13 || written == 18 || written == 23)
                out[written++] = u'-';
            out[written++] = QLatin1Char(digits[(bits >> shift) & 0xF]);
        }
    };
    put(high, 16);
    put(low, 16);
    return text;
}

} // namespace pf
