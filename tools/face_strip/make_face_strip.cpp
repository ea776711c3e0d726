// make_face_strip [--scale=2] OUTPUT.png
//
// Renders the six die faces that the tray shows and writes them as one 768 x 128 indexed-grey PNG;
// with --scale=2, the same faces drawn from the same geometry at twice the size (1536 x 256), for
// screens of a device pixel ratio above 1.
// The output is the same bytes on every run: fixed text, no time chunk, no randomness, and only
// arithmetic whose results IEEE 754 pins down (+, -, *, /, sqrt; built without FMA contraction).

#include <png.h>

#include "../common/asset_file.h"
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 128;  // cell side in the geometry's own units, which are pixels at scale 1
constexpr int kFaces = 6;
constexpr int kPaletteSize = 128;
constexpr char kSoftware[] = "Tumblora make_face_strip";

struct Pip {
    int x, y;  // centre pixel within the cell
};

// Pip centres per face, x right and y down from the cell's top-left pixel. The slight unevenness is
// deliberate: the faces were laid out by eye, and the tray's look depends on exactly these places.
const std::vector<Pip> kPips[kFaces] = {
    {{65, 62}},
    {{102, 24}, {27, 104}},
    {{101, 25}, {67, 62}, {26, 105}},
    {{23, 23}, {103, 23}, {23, 103}, {103, 103}},
    {{23, 23}, {103, 23}, {64, 63}, {23, 103}, {104, 103}},
    {{23, 24}, {103, 24}, {23, 64}, {103, 64}, {23, 104}, {103, 104}},
};

// Lighting of one face: the ground brightens slightly towards the top-left, and the rim darkens
// towards each cell edge to its own outermost level. Light falls from the top right, so the bottom
// and left rims are darker. Face 6 sits deeper in shadow.
struct Shade {
    double groundTopLeft, groundBottomRight;
    double rimTop, rimRight, rimBottom, rimLeft;
};
constexpr Shade kShadeLight{252.9, 250.3, 193.0, 189.0, 178.0, 181.0};
constexpr Shade kShadeDeep{248.2, 246.2, 186.0, 181.0, 146.0, 170.0};

constexpr double kRimWidth = 6.0;
constexpr double kPipRadius = 11.5;  // 23 pixels across
constexpr double kPipSoftness = 0.6;  // half-width of the anti-aliased edge, in output pixels
constexpr int kSuper = 16;           // sub-samples per output pixel side for pip edges and sheen

// The picture at a scale: how many output pixels one unit of the geometry spans.
struct Raster {
    int scale;
    int Width() const { return kCell * kFaces * scale; }
    int Height() const { return kCell * scale; }
};

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Ground plus rim at a pixel centre (px, py), in cell coordinates; `pixel` is one output pixel's side.
double FaceGround(const Shade& s, double px, double py, double pixel) {
    const double ground =
        s.groundTopLeft + (s.groundBottomRight - s.groundTopLeft) * (px + py) / (2.0 * kCell);
    // Offset of the point from the inner square that the rim surrounds; measuring it as a
    // Euclidean distance rounds the rim's inner corners like a real die's face.
    const double lo = kRimWidth, hi = kCell - kRimWidth;
    const double ox = px < lo ? px - lo : (px > hi ? px - hi : 0.0);
    const double oy = py < lo ? py - lo : (py > hi ? py - hi : 0.0);
    const double d2 = ox * ox + oy * oy;
    if (d2 == 0.0) return ground;
    // The outermost pixel centre lies half a pixel inside the edge: that is where the rim reaches
    // its full depth.
    const double t = std::min(1.0, std::sqrt(d2) / (kRimWidth - 0.5 * pixel));
    const double edge = (ox * ox * (ox < 0.0 ? s.rimLeft : s.rimRight) +
                         oy * oy * (oy < 0.0 ? s.rimTop : s.rimBottom)) /
                        d2;
    const double fall = t * t * (0.5 + 0.5 * t);
    return ground + (edge - ground) * fall;
}

// Grey level of a pip at offset (dx, dy) from its centre, with a faint reflection on the lower-right
// wall of the hollow; writes how much of the sample the pip covers. The edge stays as soft in output
// pixels at any scale: `softness` is kPipSoftness in cell units.
double PipSample(double dx, double dy, double softness, double* cover) {
    const double r = std::sqrt(dx * dx + dy * dy);
    *cover = Clamp01((kPipRadius + softness - r) / (2.0 * softness));
    if (*cover == 0.0) return 0.0;
    // Darkest exactly at the centre, so each pip has one clear deepest pixel.
    double v = 4.0 + 1.6 * r + 0.06 * r * r;
    if (r > 0.0 && dx > 0.0 && dy > 0.0) {
        const double along = (dx + dy) / (std::sqrt(2.0) * r);  // cosine to the lower-right diagonal
        const double cosHalfArc = 0.766;                          // about 40 degrees either side
        const double a = Clamp01((along - cosHalfArc) / (1.0 - cosHalfArc));
        const double q = (r - 7.6) / 2.0;
        const double radial = q * q < 1.0 ? (1.0 - q * q) * (1.0 - q * q) : 0.0;
        const double sheen = a * a * radial;
        v += (176.0 - v) * sheen;
    }
    return v;
}

// The strip as grey levels 0..255 before the palette is chosen. Every position is worked out in
// output pixels and then divided by the scale, so that at scale 1 each sum is the same one, in the
// same order, as the picture has always been made from.
std::vector<double> RenderStrip(const Raster& raster) {
    const int scale = raster.scale, side = kCell * scale;
    const double pixel = 1.0 / scale, halfPixel = 0.5 * scale, softness = kPipSoftness / scale;
    std::vector<double> grey(static_cast<size_t>(raster.Width()) * raster.Height());
    for (int face = 0; face < kFaces; ++face) {
        const Shade& shade = face == 5 ? kShadeDeep : kShadeLight;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double ground = FaceGround(shade, (x + 0.5) / scale, (y + 0.5) / scale, pixel);
                const Pip* near = nullptr;
                for (const Pip& p : kPips[face]) {
                    // From this pixel's centre to the pip's centre, the middle of pixel (p.x, p.y).
                    const double dx = (x - scale * p.x + 0.5 - halfPixel) / scale;
                    const double dy = (y - scale * p.y + 0.5 - halfPixel) / scale;
                    if (dx * dx + dy * dy < (kPipRadius + 2.0) * (kPipRadius + 2.0)) near = &p;
                }
                double value = ground;
                if (near != nullptr) {
                    double sum = 0.0;
                    for (int sy = 0; sy < kSuper; ++sy) {
                        for (int sx = 0; sx < kSuper; ++sx) {
                            const double dx = (x - scale * near->x + (sx + 0.5) / kSuper - halfPixel) / scale;
                            const double dy = (y - scale * near->y + (sy + 0.5) / kSuper - halfPixel) / scale;
                            double cover = 0.0;
                            const double pip = PipSample(dx, dy, softness, &cover);
                            sum += ground + (pip - ground) * cover;
                        }
                    }
                    value = sum / (kSuper * kSuper);
                }
                grey[static_cast<size_t>(y) * raster.Width() + face * side + x] = value;
            }
        }
    }
    return grey;
}

struct Indexed {
    std::array<uint8_t, kPaletteSize> palette{};  // grey level of each entry, ascending
    std::vector<uint8_t> pixels;                   // one palette index per pixel, row by row
};

// Chooses the 128 grey levels that keep the squared error over the whole picture smallest
// (an exact partition of the histogram into runs of neighbouring levels), so the many pixels of
// ground and rim keep their fine steps and every chosen level is used by some pixel. The darkest
// level always keeps an entry of its own: it marks the pip centres.
bool Quantise(const std::vector<double>& grey, Indexed* out, std::string* error) {
    std::vector<uint8_t> level(grey.size());
    std::array<uint64_t, 256> count{};
    for (size_t i = 0; i < grey.size(); ++i) {
        const double v = std::floor(grey[i] + 0.5);
        level[i] = static_cast<uint8_t>(v < 0.0 ? 0.0 : (v > 255.0 ? 255.0 : v));
        ++count[level[i]];
    }
    std::vector<int> used;
    for (int v = 0; v < 256; ++v)
        if (count[v] != 0) used.push_back(v);
    if (used.size() < static_cast<size_t>(kPaletteSize)) {
        *error = "the picture has only " + std::to_string(used.size()) +
                 " grey levels, fewer than the palette's " + std::to_string(kPaletteSize);
        return false;
    }

    // Runs are taken from used[1..m-1]; used[0] is the darkest level's own entry.
    const int m = static_cast<int>(used.size()) - 1;
    const int runs = kPaletteSize - 1;
    std::vector<double> n(m + 1, 0.0), s(m + 1, 0.0), ss(m + 1, 0.0);
    for (int i = 0; i < m; ++i) {
        const double c = static_cast<double>(count[used[i + 1]]), v = used[i + 1];
        n[i + 1] = n[i] + c;
        s[i + 1] = s[i] + c * v;
        ss[i + 1] = ss[i] + c * v * v;
    }
    auto cost = [&](int a, int b) {  // error of one run over used[a+1 .. b]
        const double cn = n[b] - n[a], cs = s[b] - s[a];
        return (ss[b] - ss[a]) - cs * cs / cn;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // best[k][j]: least error splitting the first j levels into k runs; cut[k][j]: where the last starts.
    std::vector<std::vector<double>> best(runs + 1, std::vector<double>(m + 1, inf));
    std::vector<std::vector<int>> cut(runs + 1, std::vector<int>(m + 1, 0));
    best[0][0] = 0.0;
    for (int k = 1; k <= runs; ++k) {
        for (int j = k; j <= m - (runs - k); ++j) {
            for (int i = k - 1; i < j; ++i) {
                if (best[k - 1][i] == inf) continue;
                const double e = best[k - 1][i] + cost(i, j);
                if (e < best[k][j]) {
                    best[k][j] = e;
                    cut[k][j] = i;
                }
            }
        }
    }

    std::array<int, 256> indexOf{};
    indexOf[used[0]] = 0;
    out->palette[0] = static_cast<uint8_t>(used[0]);
    for (int k = runs, j = m; k >= 1; --k) {
        const int i = cut[k][j];
        uint64_t cn = 0, cs = 0;
        for (int t = i; t < j; ++t) {
            cn += count[used[t + 1]];
            cs += count[used[t + 1]] * static_cast<uint64_t>(used[t + 1]);
            indexOf[used[t + 1]] = k;
        }
        // The run's mean, rounded, lies within the run, so the entries stay distinct and ascending.
        out->palette[k] = static_cast<uint8_t>((2 * cs + cn) / (2 * cn));
        j = i;
    }
    out->pixels.resize(level.size());
    for (size_t i = 0; i < level.size(); ++i) out->pixels[i] = static_cast<uint8_t>(indexOf[level[i]]);
    return true;
}

// Encodes the picture as PNG: IHDR, tEXt, PLTE, one IDAT, IEND.
bool Encode(const Indexed& image, const Raster& raster, std::vector<uint8_t>* file) {
    const int width = raster.Width(), height = raster.Height();
    std::array<png_color, kPaletteSize> palette{};
    for (int i = 0; i < kPaletteSize; ++i)
        palette[i].red = palette[i].green = palette[i].blue = image.palette[i];
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * width);
    std::string text = std::string("Software") + '\0' + kSoftware;
    // libpng starts a new IDAT whenever its output buffer fills; a buffer larger than the largest
    // possible stream keeps the whole picture in one chunk.
    const uLong largest = compressBound(static_cast<uLong>(height) * (width + 1)) + 1024;

    const auto setup = [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_PLTE(png, info, palette.data(), kPaletteSize);
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_compression_level(png, Z_BEST_COMPRESSION);
        png_set_compression_buffer_size(png, largest);
    };
    // The text goes straight after IHDR, ahead of the palette.
    const auto writeInfo = [&](png_structp png, png_infop info) {
        png_write_info_before_PLTE(png, info);
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("tEXt"),
                        reinterpret_cast<png_const_bytep>(text.data()), text.size());
        png_write_info(png, info);
    };
    return EncodePng(rows, setup, writeInfo, file);
}

}  // namespace

int main(int argc, char** argv) {
    Raster raster{1};
    if (argc == 3 && std::strcmp(argv[1], "--scale=2") == 0) raster.scale = 2;
    if (argc != 2 + (raster.scale == 2 ? 1 : 0)) {
        std::fprintf(stderr, "usage: %s [--scale=2] OUTPUT.png\n", argc > 0 ? argv[0] : "make_face_strip");
        return 2;
    }
    const char* output = argv[argc - 1];
    Indexed image;
    std::string error;
    if (!Quantise(RenderStrip(raster), &image, &error)) {
        std::fprintf(stderr, "make_face_strip: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> file;
    if (!Encode(image, raster, &file)) {
        std::fprintf(stderr, "make_face_strip: PNG encoding failed\n");
        return 1;
    }
    return SaveAsset("make_face_strip", output, file);
}
