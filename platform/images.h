#pragma once
// Images addressed by object number: decoded from PNG data in memory, copied, drawn, released.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/drawing.h"
#include "platform/geometry.h"

namespace platform {

struct ImageLook {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 24 for opaque RGB, 32 when the PNG carried transparency (both kept in 32-bit words)
    bool hasAlpha = false;
};

// Decodes a whole PNG file held in memory under a number (releasing the number's image first).
// Indexed colour is expanded through the palette to 24-bit RGB; a transparency chunk gives 32-bit
// RGBA. Reads never go past the block. Returns false, leaving the number empty, on any failure.
bool DecodePngImage(int number, const std::uint8_t* data, std::size_t size);

// Creates image `target` as an independent copy of a region of image `source`, in its pixel format.
// Returns false (nothing created) when the source is missing or the region is not inside it.
bool CopyImageRegion(int target, int source, Rect region);

// Draws an image one to one with its top-left corner at (x, y) of the open drawing context's canvas,
// clipped at the canvas edge. Does nothing without an open context or without the image.
void DrawImage(int number, int x, int y);

void ReleaseImage(int number);
void ReleaseImages();

std::optional<ImageLook> LookAtImage(int number);
// One pixel as 0x00BBGGRR (alpha, if any, in the top byte), or nothing outside the image.
std::optional<std::uint32_t> ImagePixel(int number, int x, int y);

}  // namespace platform
