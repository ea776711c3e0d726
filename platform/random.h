#pragma once
// The program's one seedable pseudo-random generator. The same seed gives the same sequence on
// every build and every machine.
#include <cstdint>

namespace platform {

// Replaces the generator's whole state; the draws that follow depend on the seed alone.
void SeedRandom(std::uint32_t seed);
// An integer from low to high, both included, every value equally likely (no modulo bias).
// Bounds given the wrong way round are taken the right way round.
int RandomBetween(int low, int high);

}  // namespace platform
