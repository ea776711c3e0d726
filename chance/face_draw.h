#pragma once
// The face generator: reseeded from the clock, then one face value per revealed die.
#include <cstdint>

// Replaces the generator's state with the seed.
void SeedFaceGenerator(std::int32_t seed);
// A face value from 1 to 6, each exactly equally likely.
int DrawFaceValue();
