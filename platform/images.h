#pragma once
// Images addressed by object number: decoded from PNG data in memory, copied, drawn, released.
// An image is drawn for a device pixel ratio: at ratio 2 it spans half its pixels in a canvas's
// units (a 256-pixel side covers 128), so on a canvas of the same ratio it lands pixel for pixel.
#include <cstddef>
#include <cstdint>

#include "platform/drawing.h"
#include "platform/geometry.h"

namespace platform {

// Decodes a whole PNG file held in memory under a number (releasing the number's image first), as a
// picture drawn for the given device pixel ratio.
// Indexed colour is expanded through the palette to 24-bit RGB; a transparency chunk gives 32-bit
// RGBA. Reads never go past the block. Returns false, leaving the number empty, on any failure.
bool DecodePngImage(int number, const std::uint8_t* data, std::size_t size, double pixelRatio = 1.0);

// Creates image `target` as an independent copy of a region of image `source`, in its pixel format
// and ratio; the region is in canvas units (the source's pixels divided by its ratio).
// Returns false (nothing created) when the source is missing or the region is not inside it.
bool CopyImageRegion(int target, int source, Rect region);

// The device pixel ratio an image is drawn for; 0 when the number holds no image.
double ImagePixelRatio(int number);

// Resamples an image smoothly for another device pixel ratio, keeping its size in canvas units: a
// 256-pixel side at ratio 2 becomes 192 pixels at 1.5. Nothing changes at the image's own ratio.
void ResampleImage(int number, double pixelRatio);

// Draws an image with its top-left corner at (x, y) of the open drawing context's canvas, clipped at
// the canvas edge: pixel for pixel where the ratios match, smoothly resampled where they do not.
// Does nothing without an open context or without the image.
void DrawImage(int number, int x, int y);

void ReleaseImage(int number);
void ReleaseImages();

}  // namespace platform
