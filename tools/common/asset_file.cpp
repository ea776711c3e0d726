/*
 * Writes asset bytes to a sibling ".partial" file and renames it onto the target, and encodes PNG
 * rows into an in-memory byte vector through libpng. SaveAsset turns a write failure into a
 * message on standard error and exit status 1. EncodePng runs the caller's setup and writeInfo
 * steps, then the rows and end chunk; any libpng error jumps back to its setjmp and returns false.
 */
#include "asset_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteAssetFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    const std::string temp = path + ".partial";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing happens even after a short write, so the handle is released before either failure is
    // reported.
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        *error = "cannot write " + temp;
        std::remove(temp.c_str());
        return false;
    }
    // The target path gets the bytes only after the whole temporary file was written and closed.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

int SaveAsset(const char* tool, const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (WriteAssetFile(path, bytes, &error)) return 0;
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return 1;
}

namespace {

void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    // The sink is the vector that EncodePng registered with png_set_write_fn, so every libpng
    // write appends to it.
    sink->insert(sink->end(), data, data + length);
}

void NoPngFlush(png_structp) {}

}  // namespace

bool EncodePng(const std::vector<png_bytep>& rows, const PngStep& setup, const PngStep& writeInfo,
               std::vector<uint8_t>* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error later longjmps here with a nonzero result, and the structs are destroyed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, AppendPngBytes, NoPngFlush);
    setup(png, info);
    writeInfo(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
