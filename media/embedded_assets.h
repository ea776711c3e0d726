#pragma once
// The pictures and the sound the executable carries; generated at build time from media/assets/.
#include <cstddef>
#include <cstdint>

extern const std::uint8_t FaceSheetPng[];
extern const std::size_t FaceSheetPngSize;
extern const std::uint8_t RollSoundData[];
extern const std::size_t RollSoundDataSize;
// The program's 32 x 32 icon, set on every window it opens.
extern const std::uint8_t ApplicationIconPng[];
extern const std::size_t ApplicationIconPngSize;
