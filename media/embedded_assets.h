#pragma once
// The pictures and the sound the executable carries; generated at build time from media/assets/.
#include <cstddef>
#include <cstdint>

extern const std::uint8_t FaceSheetPng[];
extern const std::size_t FaceSheetPngSize;
// The same faces drawn at twice the size, for screens of a device pixel ratio above 1.
extern const std::uint8_t FaceSheetPng2x[];
extern const std::size_t FaceSheetPng2xSize;
extern const std::uint8_t RollSoundData[];
extern const std::size_t RollSoundDataSize;

// The program's icon at each size a window manager uses (16, 32, 48, 64 and 128 pixels), smallest
// first; every window the program opens carries them all.
struct EmbeddedPng {
    const std::uint8_t* data;
    std::size_t size;
};
extern const EmbeddedPng ApplicationIconPngs[];
extern const std::size_t ApplicationIconPngCount;
