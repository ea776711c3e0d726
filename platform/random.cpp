#include "platform/random.h"

namespace platform {
namespace {

// PCG32 (XSH RR): 64 bits of state, one fixed stream. Written out here rather than taken from the
// standard library, whose engines and distributions are free to differ between implementations:
// a seed must give the same faces on every build.
struct Generator {
    std::uint64_t state = 0;
};

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // odd, as the stream requires

constexpr std::uint32_t Next(Generator& generator) {
    const std::uint64_t old = generator.state;
    generator.state = old * kMultiplier + kIncrement;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    return (xorShifted >> rotation) | (xorShifted << ((0U - rotation) & 31U));
}

constexpr Generator Seeded(std::uint32_t seed) {
    Generator generator;
    Next(generator);
    generator.state += seed;
    Next(generator);
    return generator;
}

// Until the program seeds it, the generator runs as if seeded with 0.
Generator& TheGenerator() {
    static Generator generator = Seeded(0);
    return generator;
}

}  // namespace

void SeedRandom(std::uint32_t seed) { TheGenerator() = Seeded(seed); }

int RandomBetween(int low, int high) {
    if (high < low) {
        const int swap = low;
        low = high;
        high = swap;
    }
    Generator& generator = TheGenerator();
    // The number of values to choose from; 0 stands for all 2^32 of them.
    const auto range = static_cast<std::uint32_t>(static_cast<std::int64_t>(high) - low + 1);
    std::uint32_t offset = 0;
    if (range == 0) {
        offset = Next(generator);
    } else {
        // Lemire's multiply-and-shift: the high half of draw × range is the offset. The few low
        // halves below 2^32 mod range would make some offsets likelier than others; drawing again
        // for them leaves every offset exactly equally likely.
        std::uint64_t product = static_cast<std::uint64_t>(Next(generator)) * range;
        auto lowHalf = static_cast<std::uint32_t>(product);
        if (lowHalf < range) {
            const std::uint32_t threshold = (0U - range) % range;
            while (lowHalf < threshold) {
                product = static_cast<std::uint64_t>(Next(generator)) * range;
                lowHalf = static_cast<std::uint32_t>(product);
            }
        }
        offset = static_cast<std::uint32_t>(product >> 32U);
    }
    return static_cast<int>(static_cast<std::int64_t>(low) + offset);
}

}  // namespace platform
