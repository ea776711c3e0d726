#pragma once
// The pictures and the sound the executable carries; generated at build time from media/assets/.
#include <cstddef>
#include <cstdint>

extern const std::uint8_t FaceSheetPng[];
extern const std::size_t FaceSheetPngSize;
extern const std::uint8_t RollSoundData[];
extern const std::size_t RollSoundDataSize;
