// Checks the committed face strip: the PNG container that the decoder is given, and the look of the
// six faces that the tray cuts out of it. The file is walked chunk by chunk here, without libpng,
// so a tool that wrote something libpng happens to tolerate still fails.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kCell = 128;
constexpr int kWidth = 6 * kCell;
constexpr int kHeight = kCell;
constexpr int kPaletteSize = 128;
constexpr int kDark = 100;  // pixels below this grey belong to a pip

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
    bool crcMatches = false;
};

struct Sheet {
    std::string error;  // empty when the file could be walked and its pixels inflated
    std::vector<Chunk> chunks;
    size_t bytesAfterIend = 0;
    std::vector<uint8_t> palette;  // grey of each entry (red channel)
    std::vector<uint8_t> rows;     // inflated stream: a filter byte then `width` indices, per row
    int width = kWidth;

    const Chunk* Find(const std::string& type) const {
        for (const Chunk& c : chunks)
            if (c.type == type) return &c;
        return nullptr;
    }
    int Index(int x, int y) const { return rows[static_cast<size_t>(y) * (width + 1) + 1 + x]; }
    int Grey(int x, int y) const { return palette[Index(x, y)]; }
};

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// Walks a strip file whose picture should be `width` x `height` pixels.
Sheet Load(const std::string& path, int width, int height) {
    Sheet sheet;
    sheet.width = width;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.empty()) {
        sheet.error = "cannot read " + path;
        return sheet;
    }
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
        sheet.error = "no PNG signature";
        return sheet;
    }
    size_t at = 8;
    while (at < file.size()) {
        if (file.size() - at < 12) {
            sheet.error = "truncated chunk header at byte " + std::to_string(at);
            return sheet;
        }
        const uint32_t length = BigEndian32(&file[at]);
        if (length > file.size() - at - 12) {
            sheet.error = "chunk at byte " + std::to_string(at) + " runs past the end of the file";
            return sheet;
        }
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        const uLong crc = crc32(0L, &file[at + 4], 4 + length);
        chunk.crcMatches = crc == BigEndian32(&file[at + 8 + length]);
        sheet.chunks.push_back(chunk);
        at += 12 + length;
        if (chunk.type == "IEND") {
            sheet.bytesAfterIend = file.size() - at;
            break;
        }
    }

    const Chunk* plte = sheet.Find("PLTE");
    if (plte == nullptr) {
        sheet.error = "no PLTE chunk";
        return sheet;
    }
    for (size_t i = 0; i + 2 < plte->data.size(); i += 3) sheet.palette.push_back(plte->data[i]);
    sheet.palette.resize(256, 0);  // an index beyond the entries must not read past the table

    // Inflate every IDAT in order, so the pixel checks still run when the split is wrong.
    std::vector<uint8_t> stream;
    for (const Chunk& c : sheet.chunks)
        if (c.type == "IDAT") stream.insert(stream.end(), c.data.begin(), c.data.end());
    sheet.rows.resize(static_cast<size_t>(height) * (width + 1));
    uLongf size = sheet.rows.size() + 1;  // one spare byte to notice a stream that is too long
    std::vector<uint8_t> out(size);
    if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) {
        sheet.error = "the IDAT stream does not inflate to exactly one " + std::to_string(width) + " x " +
                      std::to_string(height) + " picture";
        return sheet;
    }
    if (size != sheet.rows.size()) {
        sheet.error = "the IDAT stream inflates to " + std::to_string(size) + " bytes, not " +
                      std::to_string(sheet.rows.size());
        return sheet;
    }
    std::copy(out.begin(), out.begin() + size, sheet.rows.begin());
    return sheet;
}

const Sheet& TheSheet() {
    static const Sheet sheet = Load(FACE_STRIP_PNG, kWidth, kHeight);
    return sheet;
}

TEST(FaceStripFile, ChunksAreHeaderTextPaletteOneIdatAndEnd) {
    const Sheet& s = TheSheet();
    std::vector<std::string> order;
    for (const Chunk& c : s.chunks) {
        order.push_back(c.type);
        EXPECT_TRUE(c.crcMatches) << c.type << " has a wrong CRC";
    }
    // Exactly these five: one IDAT, and no transparency, gamma, colour-space, size or time chunk.
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "tEXt", "PLTE", "IDAT", "IEND"}));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), "IEND") << "the file does not end with IEND";
    EXPECT_TRUE(s.chunks.back().data.empty());
    EXPECT_EQ(s.bytesAfterIend, 0u);
}

TEST(FaceStripFile, HeaderDescribesA768By128EightBitIndexedPicture) {
    const Chunk* ihdr = TheSheet().Find("IHDR");
    ASSERT_NE(ihdr, nullptr);
    ASSERT_EQ(ihdr->data.size(), 13u);
    const uint8_t* d = ihdr->data.data();
    EXPECT_EQ(BigEndian32(d), 768u);
    EXPECT_EQ(BigEndian32(d + 4), 128u);
    EXPECT_EQ(d[8], 8) << "bit depth";
    EXPECT_EQ(d[9], 3) << "colour type";
    EXPECT_EQ(d[10], 0) << "compression method";
    EXPECT_EQ(d[11], 0) << "filter method";
    EXPECT_EQ(d[12], 0) << "interlace method";
}

TEST(FaceStripFile, TextNamesTheSoftware) {
    const Chunk* text = TheSheet().Find("tEXt");
    ASSERT_NE(text, nullptr);
    const std::string body(text->data.begin(), text->data.end());
    const size_t nul = body.find('\0');
    ASSERT_NE(nul, std::string::npos) << "tEXt has no keyword separator";
    EXPECT_EQ(body.substr(0, nul), "Software");
    const std::string value = body.substr(nul + 1);
    EXPECT_FALSE(value.empty());
    EXPECT_LT(value.size(), 80u);
    for (char c : value) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "unexpected byte in the text";
}

TEST(FaceStripFile, PaletteHolds128Greys) {
    const Chunk* plte = TheSheet().Find("PLTE");
    ASSERT_NE(plte, nullptr);
    ASSERT_EQ(plte->data.size(), 3u * kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i) {
        const uint8_t* rgb = &plte->data[3 * i];
        EXPECT_TRUE(rgb[0] == rgb[1] && rgb[1] == rgb[2]) << "palette entry " << i << " is not grey";
    }
}

TEST(FaceStripFile, RowsAreUnfilteredAndUseEveryPaletteEntry) {
    const Sheet& s = TheSheet();
    ASSERT_EQ(s.error, "");
    std::vector<int> filteredRows, outOfPalette;  // row numbers; pixel offsets
    std::set<int> used;
    for (int y = 0; y < kHeight; ++y) {
        if (s.rows[static_cast<size_t>(y) * (kWidth + 1)] != 0) filteredRows.push_back(y);
        for (int x = 0; x < kWidth; ++x) {
            if (s.Index(x, y) >= kPaletteSize) outOfPalette.push_back(y * kWidth + x);
            used.insert(s.Index(x, y));
        }
    }
    EXPECT_TRUE(filteredRows.empty()) << filteredRows.size() << " rows use a filter, the first is row "
                                      << filteredRows.front();
    EXPECT_TRUE(outOfPalette.empty()) << outOfPalette.size() << " pixels index past the palette, the first at "
                                      << outOfPalette.front() % kWidth << "," << outOfPalette.front() / kWidth;
    EXPECT_EQ(used.size(), static_cast<size_t>(kPaletteSize)) << "palette entries in use";
}

struct Point {
    int x, y;
};

struct Face {
    int pips;
    std::vector<Point> centres;
    int groundLow, groundHigh;  // near-white ground
    int sideLow;                // outermost rim pixels, top, right and left, are at least this grey
    int bottomLow, bottomHigh;  // outermost pixel of the bottom rim
};

void PrintTo(const Face& f, std::ostream* os) { *os << "face " << f.pips; }

const Face kFaces[] = {
    {1, {{65, 62}}, 250, 253, 175, 175, 195},
    {2, {{102, 24}, {27, 104}}, 250, 253, 175, 175, 195},
    {3, {{101, 25}, {67, 62}, {26, 105}}, 250, 253, 175, 175, 195},
    {4, {{23, 23}, {103, 23}, {23, 103}, {103, 103}}, 250, 253, 175, 175, 195},
    {5, {{23, 23}, {103, 23}, {64, 63}, {23, 103}, {104, 103}}, 250, 253, 175, 175, 195},
    {6, {{23, 24}, {103, 24}, {23, 64}, {103, 64}, {23, 104}, {103, 104}}, 245, 249, 165, 140, 150},
};

class FaceCell : public ::testing::TestWithParam<Face> {
protected:
    void SetUp() override { ASSERT_EQ(TheSheet().error, ""); }
    int Grey(int x, int y) const { return TheSheet().Grey((GetParam().pips - 1) * kCell + x, y); }
};

struct Blob {
    double x = 0, y = 0;  // centroid weighted by darkness below kDark
    int minX = kCell, maxX = -1, minY = kCell, maxY = -1;
    Point darkest{};
};

TEST_P(FaceCell, ShowsItsPipsWhereTheTrayExpectsThem) {
    const Face& face = GetParam();
    std::vector<Blob> blobs;
    std::vector<bool> seen(kCell * kCell, false);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            if (seen[y * kCell + x] || Grey(x, y) >= kDark) continue;
            Blob b;
            double weight = 0;
            int darkestGrey = 256;
            std::vector<Point> todo{{x, y}};
            seen[y * kCell + x] = true;
            while (!todo.empty()) {
                const Point p = todo.back();
                todo.pop_back();
                const int g = Grey(p.x, p.y);
                weight += kDark - g;
                b.x += (kDark - g) * p.x;
                b.y += (kDark - g) * p.y;
                b.minX = std::min(b.minX, p.x), b.maxX = std::max(b.maxX, p.x);
                b.minY = std::min(b.minY, p.y), b.maxY = std::max(b.maxY, p.y);
                if (g < darkestGrey) darkestGrey = g, b.darkest = p;
                for (const Point n : {Point{p.x + 1, p.y}, Point{p.x - 1, p.y}, Point{p.x, p.y + 1},
                                      Point{p.x, p.y - 1}}) {
                    if (n.x < 0 || n.y < 0 || n.x >= kCell || n.y >= kCell) continue;
                    if (seen[n.y * kCell + n.x] || Grey(n.x, n.y) >= kDark) continue;
                    seen[n.y * kCell + n.x] = true;
                    todo.push_back(n);
                }
            }
            b.x /= weight;
            b.y /= weight;
            blobs.push_back(b);
        }
    }

    ASSERT_EQ(blobs.size(), face.centres.size()) << "dark blobs in face " << face.pips;
    for (const Point& want : face.centres) {
        const Blob* match = nullptr;
        for (const Blob& b : blobs)
            if (std::abs(b.x - want.x) <= 1.0 && std::abs(b.y - want.y) <= 1.0) match = &b;
        ASSERT_NE(match, nullptr) << "no pip centred on " << want.x << "," << want.y;
        EXPECT_LE(std::abs(match->darkest.x - want.x), 1) << "darkest pixel of pip " << want.x << "," << want.y;
        EXPECT_LE(std::abs(match->darkest.y - want.y), 1) << "darkest pixel of pip " << want.x << "," << want.y;
        // About 23 pixels across, and well clear of the cell's edges so a cut never splits a pip.
        EXPECT_NEAR(match->maxX - match->minX + 1, 23, 2);
        EXPECT_NEAR(match->maxY - match->minY + 1, 23, 2);
        EXPECT_GE(match->minX, 2);
        EXPECT_GE(match->minY, 2);
        EXPECT_LE(match->maxX, kCell - 3);
        EXPECT_LE(match->maxY, kCell - 3);
    }
}

TEST_P(FaceCell, EachPipHasAFaintSheenInItsLowerRightQuarterOnly) {
    for (const Point& c : GetParam().centres) {
        // Lightest grey inside the pip's disc, in its lower right quarter and in the rest of it.
        int lowerRight = 0, elsewhere = 0;
        for (int dy = -9; dy <= 9; ++dy) {
            for (int dx = -9; dx <= 9; ++dx) {
                if (dx * dx + dy * dy > 81) continue;
                int& lightest = dx > 0 && dy > 0 ? lowerRight : elsewhere;
                lightest = std::max(lightest, Grey(c.x + dx, c.y + dy));
            }
        }
        EXPECT_GE(lowerRight, 140) << "pip " << c.x << "," << c.y;
        EXPECT_LE(lowerRight, 200) << "pip " << c.x << "," << c.y;
        EXPECT_LT(elsewhere, kDark) << "pip " << c.x << "," << c.y;
    }
}

TEST_P(FaceCell, GroundIsNearWhiteAwayFromPipsAndRim) {
    const Face& face = GetParam();
    int checked = 0;
    for (int y = 10; y < kCell - 10; ++y) {
        for (int x = 10; x < kCell - 10; ++x) {
            bool nearPip = false;
            for (const Point& c : face.centres)
                nearPip = nearPip || (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) < 16 * 16;
            if (nearPip) continue;
            ++checked;
            const int g = Grey(x, y);
            if (g < face.groundLow || g > face.groundHigh) {
                ADD_FAILURE() << "ground at " << x << "," << y << " is " << g;
                return;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST_P(FaceCell, RimDarkensTowardsTheEdgeMostAtBottomAndLeft) {
    const Face& face = GetParam();
    // Outermost pixels along the middle of each edge, clear of the corners.
    double top = 0, right = 0, bottom = 0, left = 0;
    for (int i = 16; i < kCell - 16; ++i) {
        top += Grey(i, 0), bottom += Grey(i, kCell - 1);
        left += Grey(0, i), right += Grey(kCell - 1, i);
    }
    const double n = kCell - 32;
    top /= n, right /= n, bottom /= n, left /= n;
    for (const double side : {top, right, left}) {
        EXPECT_GE(side, face.sideLow);
        EXPECT_LE(side, 195);
    }
    EXPECT_GE(bottom, face.bottomLow);
    EXPECT_LE(bottom, face.bottomHigh);
    EXPECT_LT(bottom, top);
    EXPECT_LT(bottom, right);
    EXPECT_LT(left, top);
    EXPECT_LT(left, right);

    // A soft rim about six pixels wide: it lightens step by step from the edge inwards and has
    // reached the ground seven pixels in.
    for (const Point& edge : {Point{64, 0}, Point{64, kCell - 1}, Point{0, 64}, Point{kCell - 1, 64}}) {
        const int stepX = edge.x == 0 ? 1 : (edge.x == kCell - 1 ? -1 : 0);
        const int stepY = edge.y == 0 ? 1 : (edge.y == kCell - 1 ? -1 : 0);
        for (int i = 0; i < 6; ++i)
            EXPECT_LE(Grey(edge.x + i * stepX, edge.y + i * stepY),
                      Grey(edge.x + (i + 1) * stepX, edge.y + (i + 1) * stepY))
                << "rim does not lighten inwards at step " << i << " from " << edge.x << "," << edge.y;
        EXPECT_GE(Grey(edge.x + 3 * stepX, edge.y + 3 * stepY), Grey(edge.x, edge.y) + 20);
        EXPECT_GE(Grey(edge.x + 7 * stepX, edge.y + 7 * stepY), face.groundLow);
    }
}

INSTANTIATE_TEST_SUITE_P(AllFaces, FaceCell, ::testing::ValuesIn(kFaces),
                         [](const ::testing::TestParamInfo<Face>& info) {
                             return "Face" + std::to_string(info.param.pips);
                         });

// The strip for screens of a device pixel ratio above 1: the same faces drawn from the same geometry
// at twice the size, not the 1x strip enlarged.
const Sheet& TheDoubleSheet() {
    static const Sheet sheet = Load(FACE_STRIP_2X_PNG, 2 * kWidth, 2 * kHeight);
    return sheet;
}

TEST(DoubleFaceStripFile, IsTheSameKindOfFileAtTwiceTheSize) {
    const Sheet& single = TheSheet();
    const Sheet& twice = TheDoubleSheet();
    ASSERT_EQ(twice.error, "");
    ASSERT_EQ(twice.chunks.size(), single.chunks.size());
    for (size_t i = 0; i < twice.chunks.size(); ++i) {
        EXPECT_EQ(twice.chunks[i].type, single.chunks[i].type);
        EXPECT_TRUE(twice.chunks[i].crcMatches) << twice.chunks[i].type << " has a wrong CRC";
    }
    EXPECT_EQ(twice.bytesAfterIend, 0u);
    const Chunk* ihdr = twice.Find("IHDR");
    ASSERT_NE(ihdr, nullptr);
    ASSERT_EQ(ihdr->data.size(), 13u);
    EXPECT_EQ(BigEndian32(ihdr->data.data()), 1536u);
    EXPECT_EQ(BigEndian32(ihdr->data.data() + 4), 256u);
    EXPECT_TRUE(std::equal(ihdr->data.begin() + 8, ihdr->data.end(), single.Find("IHDR")->data.begin() + 8))
        << "depth, colour type and methods as in the 1x strip";
    EXPECT_EQ(twice.Find("tEXt")->data, single.Find("tEXt")->data);
    const Chunk* plte = twice.Find("PLTE");
    ASSERT_NE(plte, nullptr);
    ASSERT_EQ(plte->data.size(), 3u * kPaletteSize);
    std::set<int> used;
    int filteredRows = 0;
    for (int y = 0; y < 2 * kHeight; ++y) {
        filteredRows += twice.rows[static_cast<size_t>(y) * (2 * kWidth + 1)] != 0;
        for (int x = 0; x < 2 * kWidth; ++x) used.insert(twice.Index(x, y));
    }
    EXPECT_EQ(filteredRows, 0);
    EXPECT_EQ(used.size(), static_cast<size_t>(kPaletteSize));
    EXPECT_LT(*used.rbegin(), kPaletteSize);
}

TEST_P(FaceCell, TheDoubleStripDrawsThisFaceAgainAtTwiceTheSize) {
    const Sheet& twice = TheDoubleSheet();
    ASSERT_EQ(twice.error, "");
    const int left = (GetParam().pips - 1) * kCell;
    // Each 2 x 2 block averages to about the 1x pixel it stands for, yet many blocks are not one
    // colour: the edges are drawn finer, where an enlargement would repeat each pixel four times.
    double totalDifference = 0, largestDifference = 0;
    int mixedBlocks = 0;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const int a = twice.Grey(2 * (left + x), 2 * y), b = twice.Grey(2 * (left + x) + 1, 2 * y);
            const int c = twice.Grey(2 * (left + x), 2 * y + 1), d = twice.Grey(2 * (left + x) + 1, 2 * y + 1);
            const double difference = std::abs((a + b + c + d) / 4.0 - Grey(x, y));
            totalDifference += difference;
            largestDifference = std::max(largestDifference, difference);
            mixedBlocks += !(a == b && b == c && c == d);
        }
    }
    EXPECT_LT(totalDifference / (kCell * kCell), 1.5);
    EXPECT_LT(largestDifference, 32);
    EXPECT_GT(mixedBlocks, 2000);
    // Each pip lies at twice its 1x place: the darkness-weighted centres of the pip's pixels (a
    // pixel's middle at +0.5), measured the same way in both strips, agree to within a pixel.
    const auto centre = [](auto grey, Point around, int radius) {
        double weight = 0, x = 0, y = 0;
        for (int py = around.y - radius; py <= around.y + radius; ++py)
            for (int px = around.x - radius; px <= around.x + radius; ++px) {
                const int g = grey(px, py);
                if (g >= kDark) continue;
                weight += kDark - g, x += (kDark - g) * (px + 0.5), y += (kDark - g) * (py + 0.5);
            }
        return std::pair{x / weight, y / weight};
    };
    for (const Point& c : GetParam().centres) {
        const auto [x1, y1] = centre([this](int x, int y) { return Grey(x, y); }, c, 14);
        const auto [x2, y2] = centre([&](int x, int y) { return twice.Grey(2 * left + x, y); },
                                     Point{2 * c.x + 1, 2 * c.y + 1}, 28);
        EXPECT_NEAR(x2, 2 * x1, 1.0) << "pip " << c.x << "," << c.y;
        EXPECT_NEAR(y2, 2 * y1, 1.0) << "pip " << c.x << "," << c.y;
    }
}

}  // namespace
