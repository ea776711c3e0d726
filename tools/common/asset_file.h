#pragma once
// Shared by the asset tools: encoding a picture as PNG in memory, and writing a finished asset.
#include <png.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes next to the target and renames, so a failed run never leaves a cut-off asset behind.
bool WriteAssetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Writes the asset and returns the tool's exit status: 0, or 1 after a line on standard error.
int SaveAsset(const char* tool, const std::string& path, const std::vector<uint8_t>& bytes);

// Encodes `rows` as PNG into `file`: `setup` sets the header and whatever else the tool wants through
// libpng, `writeInfo` writes the chunks ahead of the picture (png_write_info, or that with a chunk of
// the tool's own placed among them), then the picture and the end chunk go out. False on any libpng
// error. Neither step may own anything that needs destroying: a libpng error jumps straight out.
using PngStep = std::function<void(png_structp png, png_infop info)>;
bool EncodePng(const std::vector<png_bytep>& rows, const PngStep& setup, const PngStep& writeInfo,
               std::vector<uint8_t>* file);
