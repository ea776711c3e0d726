/*
 * Seeds the platform generator with the seed's bits, then draws faces 1 to 6.
 */
#include "chance/face_draw.h"

#include "platform/random.h"

void SeedFaceGenerator(std::int32_t seed) { platform::SeedRandom(static_cast<std::uint32_t>(seed)); }

int DrawFaceValue() { return platform::RandomBetween(1, 6); }
