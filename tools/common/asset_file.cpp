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
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        *error = "cannot write " + temp;
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void AppendPngBytes(png_structp png, png_bytep data, size_t length) {
    auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    sink->insert(sink->end(), data, data + length);
}

void NoPngFlush(png_structp) {}
