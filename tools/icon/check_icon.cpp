// check_icon SIZE ICON.png
//
// Checks that a committed icon is what the window and the desktop entry expect: a SIZE x SIZE RGBA
// picture, transparent around the die with nothing cut off at the border, a white body, and a dark
// rim all round the silhouette so it stands out on light panels as well as dark ones. From 32
// pixels up the silhouette is smoothed; below, it is crisp: its straight edges lie on whole pixels,
// only the rounded corners partly transparent.
// Prints every problem and exits 1 if there is any.

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

int problems = 0;

void Problem(const std::string& what) {
    std::fprintf(stderr, "check_icon: %s\n", what.c_str());
    ++problems;
}

// Pixels that break one rule: reported once, with how many there are and where the first one is.
struct Offenders {
    const char* rule;
    int count = 0;
    int firstX = 0, firstY = 0;
    void Add(int x, int y) {
        if (count++ == 0) firstX = x, firstY = y;
    }
    void Report() const {
        if (count != 0)
            Problem(std::to_string(count) + " pixels " + rule + ", the first at " + std::to_string(firstX) + "," +
                    std::to_string(firstY));
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int kSize = argc == 3 ? std::atoi(argv[1]) : 0;
    if (kSize < 16) {
        std::fprintf(stderr, "usage: %s SIZE ICON.png\n", argc > 0 ? argv[0] : "check_icon");
        return 2;
    }
    const char* path = argv[2];
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The header's own colour type, not what a decoder would convert it to.
    if (file.size() < 33 || png_sig_cmp(file.data(), 0, 8) != 0) {
        Problem(std::string("not a PNG file: ") + path);
        return 1;
    }
    if (file[24] != 8 || file[25] != PNG_COLOR_TYPE_RGB_ALPHA) Problem("not 8-bit RGBA (colour type 6)");

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        Problem(std::string("cannot decode: ") + image.message);
        return 1;
    }
    if (image.width != static_cast<unsigned>(kSize) || image.height != static_cast<unsigned>(kSize)) {
        Problem("size is " + std::to_string(image.width) + " x " + std::to_string(image.height));
        png_image_free(&image);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) {
        Problem(std::string("cannot decode: ") + image.message);
        return 1;
    }
    auto alpha = [&](int x, int y) { return px[(y * kSize + x) * 4 + 3]; };
    auto luma = [&](int x, int y) {
        const unsigned char* p = &px[(y * kSize + x) * 4];
        return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
    };

    if (alpha(kSize / 2, kSize / 2) != 255) Problem("the middle of the icon is not opaque");

    Offenders onBorder{"of the die lie on the icon's border row or column, so it is cut off"};
    Offenders lightOutline{"on the silhouette are light, so the die melts into a light panel"};
    int white = 0, soft = 0;
    int left = kSize, right = -1, top = kSize, bottom = -1;  // the visible pixels' bounds
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (alpha(x, y) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1) onBorder.Add(x, y);
            if (alpha(x, y) < 255) ++soft;
            if (alpha(x, y) == 255 && luma(x, y) > 200) ++white;
            // A visible pixel next to a transparent one is on the silhouette: it must be dark.
            bool edge = false;
            for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                edge = edge || nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || alpha(nx, ny) == 0;
            }
            if (edge && luma(x, y) > 90) lightOutline.Add(x, y);
        }
    }
    onBorder.Report();
    lightOutline.Report();
    // About a third of the 32-pixel icon is white body; the smaller ones fill more of their square.
    if (white * 10 < kSize * kSize * 3) {
        Problem("only " + std::to_string(white) + " opaque white pixels: the die is not white");
    }
    if (kSize >= 32) {
        if (soft * 32 < 20 * kSize) {
            Problem("only " + std::to_string(soft) + " partly transparent pixels: the edge is jagged");
        }
    } else {
        // Crisp: a partly transparent pixel anywhere but in a rounded corner blurs a straight edge.
        Offenders blurred{"are partly transparent away from the corners, so a straight edge is blurred"};
        const int corner = kSize / 5;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool nearCorner = std::min(x - left, right - x) < corner && std::min(y - top, bottom - y) < corner;
                if (alpha(x, y) != 0 && alpha(x, y) != 255 && !nearCorner) blurred.Add(x, y);
            }
        }
        blurred.Report();
    }
    return problems == 0 ? 0 : 1;
}
