// make_icon SIZE OUTPUT.png
//
// Renders the program's SIZE x SIZE icon: a rounded white die, five pips towards the viewer, inside
// a dark outline so it reads on light and dark panels alike. The die is ray-marched as a rounded
// cube and every pixel averages a grid of rays. Each size is drawn for its size: from 32 pixels up
// the die is seen a little from above and from the right, with an outline as thick as one pixel of
// the 32-pixel icon; below that it faces the viewer squarely, its edges, outline and pips placed on
// whole pixels so the small icon stays crisp instead of blurred. The output is the same bytes on
// every run: fixed text, no time chunk, and only arithmetic whose results IEEE 754 pins down
// (+, -, *, /, sqrt; built without FMA contraction).

#include <png.h>

#include "../common/asset_file.h"
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kSoftware[] = "Tumblora make_icon";

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Abs(double v) { return v < 0.0 ? -v : v; }
double Max(double a, double b) { return a > b ? a : b; }
double Min(double a, double b) { return a < b ? a : b; }
double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
Vec Normalise(Vec a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

// The die: a cube of half-size 1 whose edges are rounded with radius kRound.
constexpr double kRound = 0.3;

double DieDistance(Vec p) {
    const double core = 1.0 - kRound;
    const Vec q{Max(Abs(p.x) - core, 0.0), Max(Abs(p.y) - core, 0.0), Max(Abs(p.z) - core, 0.0)};
    const double inside = Min(Max(Abs(p.x) - core, Max(Abs(p.y) - core, Abs(p.z) - core)), 0.0);
    return std::sqrt(Dot(q, q)) + inside - kRound;
}

Vec DieNormal(Vec p) {
    const double core = 1.0 - kRound;
    auto out = [core](double v) { return v > core ? v - core : (v < -core ? v + core : 0.0); };
    const Vec n{out(p.x), out(p.y), out(p.z)};
    if (Dot(n, n) == 0.0) return {0.0, 0.0, 1.0};
    return Normalise(n);
}

// Pip layout on a face, in face coordinates from -1 to 1; a die's opposite faces add up to seven.
struct Spot {
    double a, b;
};
std::vector<Spot> Spots(int pips) {
    const double o = 0.5;
    switch (pips) {
        case 1: return {{0, 0}};
        case 2: return {{-o, -o}, {o, o}};
        case 3: return {{-o, -o}, {0, 0}, {o, o}};
        case 4: return {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
        case 5: return {{-o, -o}, {o, -o}, {0, 0}, {-o, o}, {o, o}};
        default: return {{-o, -o}, {o, -o}, {-o, 0}, {o, 0}, {-o, o}, {o, o}};
    }
}

// Which face a surface point lies on and how many pips that face has: five towards the viewer,
// one on top, three on the right. pipRadius is the radius of a pip on a face with several.
bool OnPip(Vec p, double pipRadius) {
    const double ax = Abs(p.x), ay = Abs(p.y), az = Abs(p.z);
    int pips;
    double a, b;
    if (az >= ax && az >= ay) {
        pips = p.z > 0 ? 5 : 2;
        a = p.x, b = p.y;
    } else if (ay >= ax) {
        pips = p.y > 0 ? 1 : 6;
        a = p.x, b = p.z;
    } else {
        pips = p.x > 0 ? 3 : 4;
        a = p.z, b = p.y;
    }
    const double radius = pips == 1 ? pipRadius * 1.4 : pipRadius;  // a lone pip is drawn larger
    for (const Spot& s : Spots(pips)) {
        const double da = a - s.a, db = b - s.b;
        if (da * da + db * db < radius * radius) return true;
    }
    return false;
}

struct Colour {
    double r, g, b;
};

// The view: turned a little to the right and tipped towards the viewer, so the front face fills
// most of the icon and the top and right faces show as narrow bands.
struct View {
    Vec right, up, toward;  // the camera's axes in die coordinates
    Vec light;              // direction towards the light, die coordinates
};

View MakeView(bool square) {
    // Yaw about the vertical axis, then pitch about the camera's horizontal axis; the angles come
    // from fixed vectors rather than sin and cos, so no library rounding enters.
    const Vec yaw = square ? Vec{1.0, 0.0, 0.0} : Normalise({1.0, 0.0, 0.45});   // cos, -, sin of the turn
    const Vec pitch = square ? Vec{1.0, 0.0, 0.0} : Normalise({1.0, 0.0, 0.5});  // cos, -, sin of the tip
    const double cy = yaw.x, sy = yaw.z, cp = pitch.x, sp = pitch.z;
    View v;
    v.right = {cy, 0.0, -sy};
    v.toward = {sy * cp, sp, cy * cp};
    v.up = {-sy * sp, cp, -cy * sp};
    v.light = Normalise((-0.5 * v.right) + (0.8 * v.up) + (1.0 * v.toward));
    return v;
}

// How one size is drawn.
struct Design {
    int size;          // pixels per side
    bool square;       // the die faces the viewer squarely
    double frame;      // half the icon's width, in die units
    double outline;    // the outline's width, in icon pixels
    double pipRadius;  // in die units
    int super;         // rays per pixel side
};

Design DesignFor(int size) {
    Design d{size, false, 1.54, 1.0, 0.2, 8};
    if (size < 32) {
        // The die's body spans all but two pixels a side (a clear one and the outline's), so its
        // edges fall on pixel edges. A pip fills whole pixels around its centre: at 16 and 24 the
        // centres fall on pixel corners (2 x 2 pixel pips), at 22 on pixel centres (3 x 3).
        const double body = size - 4;
        d.square = true;
        d.frame = size / body;
        d.pipRadius = (size == 22 ? 1.5 : 1.15) / (body / 2.0);
    } else {
        d.outline = size / 32.0;
        d.super = size >= 128 ? 2 : 256 / size;  // about 256 rays across, at least 2 a pixel
    }
    return d;
}

// Colour of the ray through the point (u, v) of the view plane, in die units; false when it misses
// the die, with *gap set to how near it passes.
bool Trace(const View& view, const Design& design, double u, double v, Colour* colour, double* gap) {
    const Vec start = (u * view.right) + (v * view.up) + (4.0 * view.toward);
    const Vec dir = -1.0 * view.toward;
    Vec p = start;
    for (int step = 0; step < 96; ++step) {
        const double d = DieDistance(p);
        if (d < 1e-5) {
            const Vec n = DieNormal(p);
            const double diffuse = Max(Dot(n, view.light), 0.0);
            const Vec half = Normalise(view.light + view.toward);
            double shine = Max(Dot(n, half), 0.0);
            for (int k = 0; k < 6; ++k) shine *= shine;  // a tight highlight on the rounded edges
            if (OnPip(p, design.pipRadius)) {
                const double k = 0.08 + 0.12 * diffuse + 0.5 * shine;
                *colour = {255.0 * k * 0.95, 255.0 * k * 0.95, 255.0 * k};
            } else {
                const double k = Min(1.0, 0.64 + 0.42 * diffuse + 0.3 * shine);
                *colour = {255.0 * k, 255.0 * k * 0.995, 255.0 * k * 0.975};
            }
            return true;
        }
        p = p + (d * dir);
        if (Dot(p, p) > 64.0) break;
    }
    // The distance to a convex body along a line has one minimum: a ternary search finds it, which
    // the march's own samples, spaced by the distance itself, only come near.
    double lo = 0.0, hi = 8.0;
    for (int k = 0; k < 80; ++k) {
        const double a = lo + (hi - lo) / 3.0, b = hi - (hi - lo) / 3.0;
        if (DieDistance(start + (a * dir)) < DieDistance(start + (b * dir))) {
            hi = b;
        } else {
            lo = a;
        }
    }
    *gap = DieDistance(start + ((0.5 * (lo + hi)) * dir));
    return false;
}

struct Rgba {
    std::vector<uint8_t> pixels;  // size x size, four bytes each, straight alpha
};

Rgba Render(const Design& design) {
    const View view = MakeView(design.square);
    const int size = design.size, super = design.super, fine = size * super;
    const double unitsPerPixel = 2.0 * design.frame / size;
    // The outline: every ray that misses the die by less than the outline's width.
    const double reach = design.outline * unitsPerPixel;
    const Colour ink{28.0, 30.0, 36.0};

    Rgba out;
    out.pixels.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0;
            int n = 0;
            for (int j = y * super; j < (y + 1) * super; ++j) {
                for (int i = x * super; i < (x + 1) * super; ++i) {
                    const double u = ((i + 0.5) / fine * 2.0 - 1.0) * design.frame;
                    const double v = (1.0 - (j + 0.5) / fine * 2.0) * design.frame;
                    Colour c{};
                    double gap = 0.0;
                    if (!Trace(view, design, u, v, &c, &gap)) {
                        if (gap >= reach) continue;
                        c = ink;
                    }
                    r += c.r, g += c.g, b += c.b;
                    ++n;
                }
            }
            uint8_t* px = &out.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            if (n == 0) {
                px[0] = px[1] = px[2] = px[3] = 0;
                continue;
            }
            auto byte = [](double v) { return static_cast<uint8_t>(Clamp01(v / 255.0) * 255.0 + 0.5); };
            px[0] = byte(r / n), px[1] = byte(g / n), px[2] = byte(b / n);
            px[3] = byte(255.0 * n / (super * super));
        }
    }
    return out;
}

bool Encode(int size, const Rgba& image, std::vector<uint8_t>* file) {
    std::vector<png_bytep> rows(size);
    for (int y = 0; y < size; ++y) rows[y] = const_cast<png_bytep>(&image.pixels[static_cast<std::size_t>(y) * size * 4]);
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Software");
    text.text = const_cast<char*>(kSoftware);

    const auto setup = [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_text(png, info, &text, 1);
        png_set_compression_level(png, Z_BEST_COMPRESSION);
    };
    return EncodePng(rows, setup, &png_write_info, file);
}

}  // namespace

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: %s SIZE OUTPUT.png (SIZE from 16 to 1024)\n", argc > 0 ? argv[0] : "make_icon");
        return 2;
    }
    std::vector<uint8_t> file;
    if (!Encode(size, Render(DesignFor(size)), &file)) {
        std::fprintf(stderr, "make_icon: PNG encoding failed\n");
        return 1;
    }
    return SaveAsset("make_icon", argv[2], file);
}
