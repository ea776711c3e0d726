// Decoding PNG files from memory into numbered images: the embedded face strip, the pixel layouts
// a PNG can carry, damaged and hostile input, and copying regions out of a decoded image.

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/images.h"
#include "platform/testing/looks.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two image numbers the tests decode and copy into; TearDown releases every image after each test,
// so both start empty.
constexpr int kImage = 40;
constexpr int kCopy = 41;

// Copies the embedded file into a vector so that tests can cut, flip and slice its bytes without
// touching the asset itself.
Bytes EmbeddedStrip() { return Bytes(FaceSheetPng, FaceSheetPng + FaceSheetPngSize); }

// Decodes from a block of exactly `size` bytes of its own, so that a read past the end is a read
// outside the allocation, which the sanitizer build reports.
bool Decode(int number, const Bytes& file, std::size_t size) {
    // The caller must pass a size no larger than the file; a shorter size gives a cut-off copy of
    // the file's first bytes.
    const Bytes block(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    return platform::DecodePngImage(number, block.data(), block.size());
}
// Decodes the whole file, still through its own exact-size copy.
bool Decode(int number, const Bytes& file) { return Decode(number, file, file.size()); }

// Reads the image row by row, top to bottom, left to right, into one flat list; with no image at
// the number the list is empty. Every in-bounds pixel is expected to read back, since value() is
// taken unchecked.
std::vector<std::uint32_t> Pixels(int number) {
    std::vector<std::uint32_t> pixels;
    const auto look = platform::testing::LookAtImage(number);
    if (!look) return pixels;
    for (int y = 0; y < look->height; ++y)
        for (int x = 0; x < look->width; ++x) pixels.push_back(platform::testing::ImagePixel(number, x, y).value());
    return pixels;
}

// --- Walking and writing PNG files by hand, with zlib only ---------------------------------------

struct ChunkSpan {
    std::string type;
    std::size_t begin = 0;  // offset of the length field
    std::size_t end = 0;    // one past the CRC
};

// Reads four bytes as one big-endian number, the order PNG lengths use: 00 00 00 0D gives 13.
std::uint32_t BigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Walks the chunks after the 8-byte signature without checking any CRC. Each chunk takes 12 bytes
// (length, type and CRC) plus its data. An IHDR of length 13 spans bytes 8 to 33, with its data at
// 16 to 29; later tests patch headers at exactly those offsets.
std::vector<ChunkSpan> Chunks(const Bytes& file) {
    std::vector<ChunkSpan> chunks;
    std::size_t at = 8;
    // Stops once fewer than 12 bytes remain, so a trailing fragment of a chunk is never listed.
    while (at + 12 <= file.size()) {
        const std::size_t length = BigEndian32(&file[at]);
        chunks.push_back({std::string(reinterpret_cast<const char*>(&file[at + 4]), 4), at, at + 12 + length});
        at += 12 + length;
    }
    return chunks;
}

// Writes the number big-endian, high byte first, matching BigEndian32.
void Put32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes one chunk. The CRC covers the type and data but not the length, so the CRC starts at
// typeAt rather than at the chunk's first byte.
void PutChunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // zlib's crc32 with 0 as its start value gives the plain CRC-32 that PNG checks.
    Put32(out, static_cast<std::uint32_t>(crc32(0, &out[typeAt], static_cast<uInt>(out.size() - typeAt))));
}

// Describes one picture for MakePng to write; the defaults give a 1 x 1, 8-bit grey picture.
struct PngPlan {
    int width = 1;
    int height = 1;
    // Bits per sample, not per pixel.
    int depth = 8;
    int colourType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    // When set, the rows are written in the seven Adam7 passes instead of top to bottom.
    bool interlaced = false;
    Bytes palette;       // PLTE data
    Bytes transparency;  // tRNS data; none when empty
    // The samples of one pixel, one per channel, each below 2^depth.
    std::function<std::vector<int>(int x, int y)> samples;
};

// Rows of the given pixels, packed at the plan's depth, each behind filter byte 0 (None).
void PutRows(Bytes& raw, const PngPlan& plan, const std::vector<int>& columns, const std::vector<int>& rows) {
    // A pass with no columns adds nothing at all, not even filter bytes.
    if (columns.empty()) return;
    for (const int y : rows) {
        // Every row begins with its own filter byte, and every row starts on a fresh byte.
        raw.push_back(0);
        // The bit accumulator is reset here for each row, so no bits carry over from one row to
        // the next.
        int bits = 0;
        int pending = 0;
        for (const int x : columns) {
            for (const int sample : plan.samples(x, y)) {
                // 16-bit samples are written high byte first.
                if (plan.depth == 16) {
                    raw.push_back(static_cast<std::uint8_t>(sample >> 8));
                    raw.push_back(static_cast<std::uint8_t>(sample));
                } else {
                    // Packs samples from the high bits down. At depth 2, samples 1, 3, 0, 2 give
                    // 01 11 00 10, which is the byte 0x72.
                    pending = pending << plan.depth | sample;
                    bits += plan.depth;
                    // A full byte is flushed as soon as 8 bits are pending. Depths 1, 2, 4 and 8
                    // all divide 8, so the count lands exactly on 8.
                    if (bits == 8) raw.push_back(static_cast<std::uint8_t>(pending)), bits = 0, pending = 0;
                }
            }
        }
        // Pads a partial last byte with zero low bits. At depth 1 and width 9, the ninth sample 1
        // is left alone and becomes 1 << 7 = 0x80.
        if (bits > 0) raw.push_back(static_cast<std::uint8_t>(pending << (8 - bits)));
    }
}

// Builds a complete PNG file in memory: the raw rows, deflated by zlib's compress into one IDAT,
// behind IHDR and the optional PLTE and tRNS.
Bytes MakePng(const PngPlan& plan) {
    Bytes raw;
    if (plan.interlaced) {
        // The seven passes of Adam7: start column, start row, column step, row step.
        static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // Each pass holds only the pixels on its grid. With width 9 and height 7, pass one takes
        // columns 0 and 8 of row 0.
        for (const auto& pass : kPasses) {
            std::vector<int> columns, rows;
            for (int x = pass[0]; x < plan.width; x += pass[2]) columns.push_back(x);
            for (int y = pass[1]; y < plan.height; y += pass[3]) rows.push_back(y);
            PutRows(raw, plan, columns, rows);
        }
    } else {
        std::vector<int> columns, rows;
        for (int x = 0; x < plan.width; ++x) columns.push_back(x);
        for (int y = 0; y < plan.height; ++y) rows.push_back(y);
        PutRows(raw, plan, columns, rows);
    }
    // compressBound sizes the buffer for the worst case; resize then trims it to what compress
    // actually wrote.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(packedSize);
    // compress produces the zlib-wrapped deflate stream that IDAT data must hold.
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);

    // The fixed eight-byte PNG signature.
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(plan.width));
    Put32(header, static_cast<std::uint32_t>(plan.height));
    // Bit depth and colour type, then compression method 0, filter method 0, and the interlace
    // flag.
    header.insert(header.end(), {static_cast<std::uint8_t>(plan.depth), static_cast<std::uint8_t>(plan.colourType),
                                 0, 0, static_cast<std::uint8_t>(plan.interlaced ? 1 : 0)});
    PutChunk(file, "IHDR", header);
    // PLTE goes before tRNS, and both go before IDAT, which is the chunk order PNG requires.
    if (!plan.palette.empty()) PutChunk(file, "PLTE", plan.palette);
    if (!plan.transparency.empty()) PutChunk(file, "tRNS", plan.transparency);
    PutChunk(file, "IDAT", packed);
    // IEND carries no data, so the chunk is just 12 bytes: length 0, type and CRC.
    PutChunk(file, "IEND", {});
    return file;
}

// Packs channels the way decoded pixels read back: red in the low byte. Rgb(1, 2, 3) is 0x030201.
std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}
// Alpha takes the top byte; Rgb leaves that byte zero.
std::uint32_t Rgba(int r, int g, int b, int a) { return Rgb(r, g, b) | static_cast<std::uint32_t>(a) << 24; }

class PngDecoding : public ::testing::Test {
protected:
    // Releasing every image after each test keeps numbers such as 99 empty and stops one test's
    // images from reaching the next.
    void TearDown() override { platform::ReleaseImages(); }
};

// --- The embedded face strip --------------------------------------------------------------------

TEST_F(PngDecoding, EmbeddedStripDecodesToAnOpaqueGrey24BitPictureOfItsPalette) {
    // The size checks below, 768 x 128 in 24 bits, tie this test to the embedded asset as it
    // stands.
    const Bytes strip = EmbeddedStrip();
    ASSERT_TRUE(Decode(kImage, strip));
    const auto look = platform::testing::LookAtImage(kImage);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->width, 768);
    EXPECT_EQ(look->height, 128);
    EXPECT_EQ(look->bitsPerPixel, 24);
    EXPECT_FALSE(look->hasAlpha);

    // The indices were replaced by their palette colours: exactly the palette's greys appear.
    std::set<std::uint32_t> palette;
    for (const ChunkSpan& chunk : Chunks(strip)) {
        if (chunk.type != "PLTE") continue;
        // Palette entries are the chunk's data, from 8 bytes past its start to 4 bytes before its
        // end, taken three bytes at a time as red, green and blue.
        for (std::size_t at = chunk.begin + 8; at + 3 <= chunk.end - 4; at += 3)
            palette.insert(Rgb(strip[at], strip[at + 1], strip[at + 2]));
    }
    ASSERT_FALSE(palette.empty());
    std::set<std::uint32_t> seen;
    int notGrey = 0;
    for (const std::uint32_t pixel : Pixels(kImage)) {
        seen.insert(pixel);
        const std::uint32_t red = pixel & 0xFF;
        if (pixel != Rgb(red, red, red)) ++notGrey;  // also catches any alpha in the top byte
    }
    EXPECT_EQ(notGrey, 0);
    // Set equality means every palette colour is used somewhere and no other colour appears.
    EXPECT_EQ(seen, palette);

    // Face one's pip is dark at its centre, on a near-white ground.
    EXPECT_LT(platform::testing::ImagePixel(kImage, 65, 62).value() & 0xFF, 60u);
    EXPECT_GT(platform::testing::ImagePixel(kImage, 64, 20).value() & 0xFF, 240u);
}

TEST_F(PngDecoding, AStripCutShortAnywhereDecodesToNoImage) {
    // Cuts every length within the first 80 bytes, every 53rd length through the middle, and every
    // length within the last 80 bytes.
    const Bytes strip = EmbeddedStrip();
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < 80; ++n) lengths.push_back(n);                            // signature, IHDR
    for (std::size_t n = 80; n + 80 < strip.size(); n += 53) lengths.push_back(n);        // the body
    for (std::size_t n = strip.size() - 80; n < strip.size(); ++n) lengths.push_back(n);  // IDAT end, IEND
    for (const std::size_t length : lengths) {
        // The full strip is decoded first, so a refused cut must also leave no image behind at the
        // number.
        ASSERT_TRUE(Decode(kImage, strip));
        EXPECT_FALSE(Decode(kImage, strip, length)) << "cut to " << length << " bytes";
        EXPECT_FALSE(platform::testing::LookAtImage(kImage)) << "cut to " << length << " bytes";
    }
}

TEST_F(PngDecoding, ADamagedByteNeverYieldsADifferentPicture) {
    const Bytes strip = EmbeddedStrip();
    // The reference goes to kCopy so that it survives the decodes into kImage that follow.
    ASSERT_TRUE(Decode(kCopy, strip));
    const std::vector<std::uint32_t> original = Pixels(kCopy);

    // A damaged byte of a chunk the picture depends on fails its check; the text chunk is only
    // commentary, so damage there may be passed over, but then the picture must be the real one.
    const std::vector<ChunkSpan> chunks = Chunks(strip);
    // Reaching IEND shows that the chunk walk followed the lengths all the way through the file.
    ASSERT_EQ(chunks.back().type, "IEND");
    int checked = 0;
    for (const ChunkSpan& chunk : chunks) {
        const bool commentary = chunk.type == "tEXt";
        // IDAT bytes are sampled every 41st byte to keep the run short; every byte of the other
        // chunks is damaged.
        const std::size_t step = chunk.type == "IDAT" ? 41 : 1;
        for (std::size_t at = chunk.begin; at < chunk.end; at += step) {
            // Flips the lowest bit, the highest bit, and all eight bits in turn.
            for (const std::uint8_t damage : {0x01, 0x80, 0xFF}) {
                Bytes damaged = strip;
                damaged[at] ^= damage;
                const bool decoded = Decode(kImage, damaged);
                ++checked;
                if (decoded) {
                    EXPECT_TRUE(commentary) << chunk.type << " byte " << at << " ^ " << int{damage};
                    EXPECT_TRUE(Pixels(kImage) == original) << "byte " << at << " ^ " << int{damage};
                } else {
                    // A refused decode must also clear what an earlier decode left at that number.
                    EXPECT_FALSE(platform::testing::LookAtImage(kImage));
                }
            }
        }
    }
    // Guards against an empty chunk list, which would let the test pass without checking anything.
    EXPECT_GT(checked, 1000);
}

TEST_F(PngDecoding, BlocksThatAreNoPngFileDecodeToNoImage) {
    const Bytes strip = EmbeddedStrip();
    Bytes wrongSignature = strip;
    // Changing one letter of the signature leaves the rest of the file intact.
    wrongSignature[1] = 'J';
    Bytes textLineEnds = strip;  // the signature mangled by a line-end conversion
    textLineEnds[4] = '\n';
    // Just the signature: nothing follows it.
    const Bytes signatureOnly(strip.begin(), strip.begin() + 8);
    const Bytes garbage(4096, 0xA5);

    for (const Bytes* block : std::initializer_list<const Bytes*>{&wrongSignature, &textLineEnds, &signatureOnly, &garbage}) {
        // Redecoding before each block shows that a failure also removes the previous image.
        ASSERT_TRUE(Decode(kImage, strip));
        EXPECT_FALSE(Decode(kImage, *block));
        EXPECT_FALSE(platform::testing::LookAtImage(kImage));
    }
    // A null pointer or a zero size must be refused, whatever length comes with the null pointer.
    EXPECT_FALSE(platform::DecodePngImage(kImage, nullptr, 0));
    EXPECT_FALSE(platform::DecodePngImage(kImage, nullptr, 9996));
    EXPECT_FALSE(platform::DecodePngImage(kImage, strip.data(), 0));
    EXPECT_FALSE(platform::testing::LookAtImage(kImage));
}

// --- Pixel layouts -------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    PngPlan plan;
    int bitsPerPixel;
    std::function<std::uint32_t(int x, int y)> expected;
};

std::vector<LayoutCase> LayoutCases() {
    // Width 9 and height 7 also leave 9 - 8 = 1 bit, or a short byte, at the end of each row at
    // the small depths.
    constexpr int w = 9, h = 7;  // odd sizes leave partial bytes and give every interlace pass pixels
    // A level that varies across the picture; at (1, 1) it is (29 + 31) % 256 = 60.
    auto level8 = [](int x, int y) { return (x * 29 + y * 31) % 256; };
    // Palette entries 0, 85, 170 and 255: the same steps that 2-bit grey scales to.
    const Bytes fourGreys = {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
    const Bytes fourColours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    // The packed values of fourColours, read back with red low: {255, 0, 0} is 0x0000FF and {10,
    // 20, 30} is 0x1E140A.
    auto colourOf = [](int index) {
        static constexpr std::uint32_t kColours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x1E140A};
        return kColours[index];
    };
    // Grey below 8 bits scales up to full range: 1 bit to 0 or 255, 2 bits times 85, 4 bits times
    // 17. 16-bit samples are the 8-bit value times 257, so their high byte is the expected value.
    // tRNS gives alpha per palette index, names a grey level, or names an RGB colour that becomes
    // fully transparent.
    return {
        {"grey, 1 bit", {w, h, 1, 0, false, {}, {}, [](int x, int y) { return std::vector{(x + y) & 1}; }},
         24, [](int x, int y) { return (x + y) & 1 ? 0xFFFFFFu : 0u; }},
        {"grey, 2 bits", {w, h, 2, 0, false, {}, {}, [](int x, int y) { return std::vector{(x + y) % 4}; }},
         24, [](int x, int y) { const int g = (x + y) % 4 * 85; return Rgb(g, g, g); }},
        {"grey, 4 bits", {w, h, 4, 0, false, {}, {}, [](int x, int y) { return std::vector{(x * 3 + y) % 16}; }},
         24, [](int x, int y) { const int g = (x * 3 + y) % 16 * 17; return Rgb(g, g, g); }},
        {"grey, 8 bits", {w, h, 8, 0, false, {}, {}, [=](int x, int y) { return std::vector{level8(x, y)}; }},
         24, [=](int x, int y) { const int g = level8(x, y); return Rgb(g, g, g); }},
        {"grey, 16 bits", {w, h, 16, 0, false, {}, {}, [=](int x, int y) { return std::vector{level8(x, y) * 257}; }},
         24, [=](int x, int y) { const int g = level8(x, y); return Rgb(g, g, g); }},
        {"RGB, 8 bits", {w, h, 8, 2, false, {}, {}, [](int x, int y) { return std::vector{x * 28, y * 40, 255 - x * 9}; }},
         24, [](int x, int y) { return Rgb(x * 28, y * 40, 255 - x * 9); }},
        {"RGB, 16 bits",
         {w, h, 16, 2, false, {}, {}, [](int x, int y) { return std::vector{x * 28 * 257, y * 40 * 257, 7 * 257}; }},
         24, [](int x, int y) { return Rgb(x * 28, y * 40, 7); }},
        {"palette, 2 bits", {w, h, 2, 3, false, fourColours, {}, [](int x, int y) { return std::vector{(x + 2 * y) % 4}; }},
         24, [=](int x, int y) { return colourOf((x + 2 * y) % 4); }},
        {"palette, 8 bits", {w, h, 8, 3, false, fourGreys, {}, [](int x, int y) { return std::vector{(x * y) % 4}; }},
         24, [](int x, int y) { const int g = (x * y) % 4 * 85; return Rgb(g, g, g); }},
        {"palette with transparency",
         {w, h, 2, 3, false, fourColours, {0, 128}, [](int x, int y) { return std::vector{(x + 2 * y) % 4}; }},
         32, [=](int x, int y) {
             const int index = (x + 2 * y) % 4;
             // tRNS {0, 128} makes index 0 clear and index 1 half-clear; indices past the end of
             // tRNS stay opaque.
             return colourOf(index) | (index == 0 ? 0u : index == 1 ? 0x80000000u : 0xFF000000u);
         }},
        {"grey with a transparent level",
         {w, h, 8, 0, false, {}, {0, 85}, [](int x, int y) { return std::vector{(x + y) % 3 * 85}; }},
         32, [](int x, int y) {
             // The grey tRNS is the two-byte level 85, so only pixels of level 85 lose their
             // alpha.
             const int g = (x + y) % 3 * 85;
             return Rgba(g, g, g, g == 85 ? 0 : 255);
         }},
        {"RGB with a transparent colour",
         {w, h, 8, 2, false, {}, {0, 1, 0, 2, 0, 3}, [](int x, int) { return x == 4 ? std::vector{1, 2, 3} : std::vector{x, x, x}; }},
         32, [](int x, int) { return x == 4 ? Rgba(1, 2, 3, 0) : Rgba(x, x, x, 255); }},
        {"grey and alpha", {w, h, 8, 4, false, {}, {}, [=](int x, int y) { return std::vector{level8(x, y), x * 30}; }},
         32, [=](int x, int y) { const int g = level8(x, y); return Rgba(g, g, g, x * 30); }},
        {"RGBA, 8 bits", {w, h, 8, 6, false, {}, {}, [](int x, int y) { return std::vector{x * 28, y * 40, 99, 255 - y * 30}; }},
         32, [](int x, int y) { return Rgba(x * 28, y * 40, 99, 255 - y * 30); }},
        {"RGBA, 16 bits",
         {w, h, 16, 6, false, {}, {}, [](int x, int y) { return std::vector{x * 28 * 257, y * 40 * 257, 0, 65535}; }},
         32, [](int x, int y) { return Rgba(x * 28, y * 40, 0, 255); }},
        {"RGB, interlaced", {w, h, 8, 2, true, {}, {}, [](int x, int y) { return std::vector{x * 28, y * 40, x * y}; }},
         24, [](int x, int y) { return Rgb(x * 28, y * 40, x * y); }},
        {"palette, 1 bit, interlaced",
         {w, h, 1, 3, true, {0, 0, 0, 200, 100, 50}, {}, [](int x, int y) { return std::vector{(x * y + x) & 1}; }},
         24, [](int x, int y) { return (x * y + x) & 1 ? Rgb(200, 100, 50) : 0u; }},
    };
}

TEST_F(PngDecoding, EveryPixelLayoutComesOutAs24BitRgbOr32BitWithAlpha) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        // Each case goes through the same decode call, so one run covers every depth, colour type
        // and interlace combination listed.
        ASSERT_TRUE(Decode(kImage, MakePng(c.plan)));
        const auto look = platform::testing::LookAtImage(kImage);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->width, c.plan.width);
        EXPECT_EQ(look->height, c.plan.height);
        EXPECT_EQ(look->bitsPerPixel, c.bitsPerPixel);
        // Alpha is reported exactly when the decoded picture has 32 bits per pixel.
        EXPECT_EQ(look->hasAlpha, c.bitsPerPixel == 32);
        int wrong = 0;
        for (int y = 0; y < c.plan.height; ++y)
            for (int x = 0; x < c.plan.width; ++x)
                if (platform::testing::ImagePixel(kImage, x, y) != c.expected(x, y)) {
                    // Only the first three wrong pixels are described, so one bad layout cannot
                    // flood the log.
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                      << platform::testing::ImagePixel(kImage, x, y).value() << ", expected " << c.expected(x, y);
                }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(PngDecoding, PicturesLargerThanTheLimitAreRefusedBeforeTheirPixelsAreRead) {
    struct Size {
        int width, height;
        bool accepted;
    };
    for (const Size& size : {Size{16384, 1, true}, Size{1, 16384, true}, Size{16385, 1, false},
                             Size{1, 16385, false}, Size{1 << 30, 1 << 30, false}}) {
        // Refused sizes are built as a real 1 x 1 picture, so only the header carries the claim.
        PngPlan plan{size.accepted ? size.width : 1, size.accepted ? size.height : 1, 8, 0, false, {}, {},
                     [](int, int) { return std::vector{7}; }};
        Bytes file = MakePng(plan);
        if (!size.accepted) {
            // A header claiming the huge size over a tiny body: the claim alone must be refused.
            Bytes header(file.begin() + 16, file.begin() + 29);
            for (int i = 0; i < 4; ++i) {
                // Writes width and height big-endian into the first eight header bytes.
                header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size.width) >> (24 - 8 * i));
                header[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size.height) >> (24 - 8 * i));
            }
            Bytes patched(file.begin(), file.begin() + 8);
            PutChunk(patched, "IHDR", header);
            // Everything after the old IHDR's CRC at byte 33 is kept: IDAT and IEND.
            patched.insert(patched.end(), file.begin() + 33, file.end());
            file = patched;
        }
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        EXPECT_EQ(Decode(kImage, file), size.accepted);
        EXPECT_EQ(platform::testing::LookAtImage(kImage).has_value(), size.accepted);
    }
}

TEST_F(PngDecoding, AHeaderClaimingMorePixelsThanTheDataCouldHoldIsRefusedYetTheDensestPicturesDecode) {
    // Zero pixels compress as densely as deflate allows (about 1020 to 1): nearly the limit of what
    // a byte can stand for, and still a real picture.
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        // 4096 x 256 RGBA holds 256 rows of 1 + 16384 bytes, 4,194,560 bytes in all, every one
        // zero.
        const PngPlan densest{4096, 256, 8, 6, interlaced, {}, {}, [](int, int) { return std::vector{0, 0, 0, 0}; }};
        ASSERT_TRUE(Decode(kImage, MakePng(densest)));
        // The last pixel decoding to zero shows that the whole picture was inflated, in both
        // layouts.
        EXPECT_EQ(platform::testing::ImagePixel(kImage, 4095, 255), 0u);
    }

    // The largest picture accepted, 16384 x 16384 RGBA (1 GB of pixels), claimed over one row of them.
    const Bytes row = MakePng({16384, 1, 8, 6, false, {}, {}, [](int, int) { return std::vector{0, 0, 0, 0}; }});
    Bytes claim(row.begin(), row.begin() + 8);
    Bytes header(row.begin() + 16, row.begin() + 29);
    // Header bytes 4 to 7 hold the height; 0x00004000 is 16384.
    header[4] = 0x00, header[5] = 0x00, header[6] = 0x40, header[7] = 0x00;  // height 16384
    PutChunk(claim, "IHDR", header);
    claim.insert(claim.end(), row.begin() + 33, row.end());
    // One row of 65,537 raw bytes cannot even deflate-expand to the 16384 rows the header now
    // claims.
    EXPECT_FALSE(Decode(kImage, claim));
    EXPECT_FALSE(platform::testing::LookAtImage(kImage));
}

TEST_F(PngDecoding, TooFewPixelsForTheHeaderDecodeToNoImage) {
    // 16 x 16 RGB: each row is 1 + 48 = 49 bytes.
    PngPlan plan{16, 16, 8, 2, false, {}, {}, [](int x, int y) { return std::vector{x, y, 0}; }};
    const Bytes whole = MakePng(plan);
    plan.height = 10;
    Bytes shortBody = MakePng(plan);
    // Keep the body of 10 rows but the header of 16: a well-formed file whose pixels run out.
    std::copy(whole.begin() + 8, whole.begin() + 33, shortBody.begin() + 8);
    EXPECT_FALSE(Decode(kImage, shortBody));
    EXPECT_FALSE(platform::testing::LookAtImage(kImage));
}

// --- Copying regions -----------------------------------------------------------------------------

TEST_F(PngDecoding, ARegionCopyIsAnIndependentPictureInItsSourcesFormat) {
    ASSERT_TRUE(Decode(kImage, EmbeddedStrip()));
    // The region is x 300, y 20, 50 wide and 60 high, as the loops below read it.
    ASSERT_TRUE(platform::CopyImageRegion(kCopy, kImage, {300, 20, 50, 60}));
    const auto look = platform::testing::LookAtImage(kCopy);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->width, 50);
    EXPECT_EQ(look->height, 60);
    EXPECT_EQ(look->bitsPerPixel, 24);
    std::vector<std::uint32_t> expected;
    for (int y = 20; y < 80; ++y)
        for (int x = 300; x < 350; ++x) expected.push_back(platform::testing::ImagePixel(kImage, x, y).value());
    // The source is released before the copy is read, so the copy must hold its own pixels.
    platform::ReleaseImage(kImage);
    EXPECT_TRUE(Pixels(kCopy) == expected);

    // A picture with alpha keeps it.
    const LayoutCase alpha = LayoutCases()[13];
    ASSERT_EQ(std::string(alpha.name), "RGBA, 8 bits");
    ASSERT_TRUE(Decode(kImage, MakePng(alpha.plan)));
    ASSERT_TRUE(platform::CopyImageRegion(kCopy, kImage, {2, 3, 4, 2}));
    EXPECT_EQ(platform::testing::LookAtImage(kCopy)->bitsPerPixel, 32);
    // Copy pixel (1, 1) comes from source pixel (2 + 1, 3 + 1), which is (3, 4).
    EXPECT_EQ(platform::testing::ImagePixel(kCopy, 1, 1), alpha.expected(3, 4));

    // A copy onto its source's own number replaces the source with the region.
    ASSERT_TRUE(platform::CopyImageRegion(kImage, kImage, {2, 3, 4, 2}));
    EXPECT_EQ(Pixels(kImage), Pixels(kCopy));
}

TEST_F(PngDecoding, ARegionNotWhollyInsideTheSourceCopiesNothing) {
    ASSERT_TRUE(Decode(kImage, EmbeddedStrip()));
    // Each region either starts outside the picture, has a zero or negative size, or ends past it:
    // 700 + 69 = 769 > 768 and 100 + 29 = 129 > 128. The INT_MAX cases make x + width overflow an
    // int.
    const platform::Rect refused[] = {
        {-1, 0, 10, 10},       {0, -1, 10, 10},          {0, 0, 0, 10},
        {0, 0, 10, 0},         {0, 0, -5, 10},           {700, 0, 69, 10},
        {0, 100, 10, 29},      {768, 0, 1, 1},           {0, 128, 1, 1},
        {INT_MAX, 0, 1, 1},    {1, 0, INT_MAX, 1},       {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, 0, 10, 10},  {0, 0, 769, 128},
    };
    for (const platform::Rect& region : refused) {
        // A 1 x 1 copy is made first, so a refused copy must also remove what is already at kCopy.
        ASSERT_TRUE(platform::CopyImageRegion(kCopy, kImage, {0, 0, 1, 1}));
        EXPECT_FALSE(platform::CopyImageRegion(kCopy, kImage, region))
            << region.x << ", " << region.y << ", " << region.width << " x " << region.height;
        EXPECT_FALSE(platform::testing::LookAtImage(kCopy));
    }
    // The whole picture and its last corner are inside.
    EXPECT_TRUE(platform::CopyImageRegion(kCopy, kImage, {0, 0, 768, 128}));
    EXPECT_TRUE(platform::CopyImageRegion(kCopy, kImage, {767, 127, 1, 1}));
    EXPECT_EQ(platform::testing::ImagePixel(kCopy, 0, 0), platform::testing::ImagePixel(kImage, 767, 127));
    // Without a source nothing is made.
    EXPECT_FALSE(platform::CopyImageRegion(kCopy, 99, {0, 0, 1, 1}));
    EXPECT_FALSE(platform::testing::LookAtImage(kCopy));
}

TEST_F(PngDecoding, PixelsOutsideAnImageOrOfNoImageReadAsNothing) {
    ASSERT_TRUE(Decode(kImage, EmbeddedStrip()));
    // The last pixel inside the picture reads back.
    EXPECT_TRUE(platform::testing::ImagePixel(kImage, 767, 127));
    // One step past each edge gives no value.
    for (const auto& [x, y] : {std::pair{768, 0}, std::pair{0, 128}, std::pair{-1, 0}, std::pair{0, -1}})
        EXPECT_FALSE(platform::testing::ImagePixel(kImage, x, y));
    // A number with no image gives neither a pixel nor a look.
    EXPECT_FALSE(platform::testing::ImagePixel(99, 0, 0));
    EXPECT_FALSE(platform::testing::LookAtImage(99));
}

}  // namespace
