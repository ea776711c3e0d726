#pragma once
// Shared by the asset tools: writing a finished asset, and collecting libpng's output in memory.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes next to the target and renames, so a failed run never leaves a cut-off asset behind.
bool WriteAssetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

// libpng write callbacks that append the encoded bytes to the std::vector<uint8_t> given as io pointer.
void AppendPngBytes(png_structp png, png_bytep data, size_t length);
void NoPngFlush(png_structp png);
