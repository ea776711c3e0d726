// The title banner on the real tray canvas, and the text operations it is drawn with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "chance/clock_seed.h"
#include "chance/face_draw.h"
#include "draw/banner.h"
#include "platform/drawing.h"
#include "platform/fonts.h"
#include "platform/testing/looks.h"
#include "platform/toolkit.h"
#include "platform/windows.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace {

constexpr int kTrayWidths[] = {256, 384, 512, 640, 768};
constexpr platform::Colour kDark = 0x111111;
constexpr platform::Colour kWhite = 0xFFFFFF;
// Numbers the program itself never uses, for the tests' own font and comparison canvas.
constexpr int kProbeFont = 91;
constexpr int kReferenceCanvas = 92;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<platform::Colour> pixels;
    platform::Colour At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool operator==(const Picture&) const = default;
};

Picture ReadCanvas(int canvas) {
    Picture picture;
    const auto size = platform::testing::CanvasPictureSize(canvas);
    if (!size) return picture;
    picture.width = size->width;
    picture.height = size->height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(*platform::testing::CanvasPixel(canvas, x, y));
    return picture;
}

bool IsGrey(platform::Colour c) { return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF); }

// Where the banner's font is loaded at `points` as the banner loads it.
void LoadBannerStyle(int number, int points) {
    platform::LoadFont(number, "Verdana", points, {.weight = 400, .bestQuality = true});
}

// Width and height of the banner text in a loaded font, measured on the tray.
platform::Size MeasureWith(int font) {
    if (!platform::OpenDrawing(TrayCanvas)) return {};
    platform::SelectFont(font);
    const platform::Size size = platform::MeasureText(kBannerText);
    platform::CloseDrawing();
    return size;
}

class TitleBanner : public ::testing::Test {
protected:
    void OpenTray(int width) {
        TrayWidth = width;
        platform::OpenWindow(MainWindow, width, 128, "Tumblora");
        platform::CreateCanvas(TrayCanvas, MainWindow, {0, 0, width, 128});
        ASSERT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{width, 128}));
    }
    void PaintTrayWhite() {
        ASSERT_TRUE(platform::OpenDrawing(TrayCanvas));
        platform::FillBox(0, 0, TrayWidth, 128, kWhite);
        platform::CloseDrawing();
    }
    void TearDown() override {
        if (platform::DrawingOpen()) platform::CloseDrawing();
        platform::ReleaseFonts();
        platform::ReleaseWidgets();
        platform::ReleaseWindows();
        ResetProgramState();
    }
};

TEST_F(TitleBanner, FitsEachTrayAtTheLargestEvenSizeFrom32Down) {
    std::string reached;
    for (int width : kTrayWidths) {
        SCOPED_TRACE("tray width " + std::to_string(width));
        OpenTray(width);
        PaintTrayWhite();
        BannerFontSize = 32;
        DrawBanner();
        const int size = BannerFontSize;
        EXPECT_FALSE(platform::DrawingOpen());
        EXPECT_EQ(size % 2, 0);
        ASSERT_GE(size, 2);
        ASSERT_LE(size, 32);
        // The font left under BannerFont is the one of the size reached.
        EXPECT_EQ(platform::testing::FontCharacterHeight(BannerFont), platform::CharacterHeightPixels(size, platform::LogicalDpiY()));
        EXPECT_LE(MeasureWith(BannerFont).width, width);
        if (size < 32) {
            LoadBannerStyle(kProbeFont, size + 2);
            EXPECT_GT(MeasureWith(kProbeFont).width, width) << "size " << size + 2 << " would have fitted";
        }
        reached += " " + std::to_string(width) + ":" + std::to_string(size) + "pt";
    }
    RecordProperty("sizes", reached);
    RecordProperty("family", platform::testing::FontFamilyInUse(BannerFont));
    std::printf("banner sizes:%s; face in use: %s\n", reached.c_str(), platform::testing::FontFamilyInUse(BannerFont).c_str());
}

TEST_F(TitleBanner, DrawsWhiteTextCentredInItsCellOnTheDarkTray) {
    struct Case {
        int width;
        int startSize;
    };
    // Every tray from 32, and the widest from smaller sizes too: their cells differ in the parity of
    // width and height, where a rounding of the centring shows.
    std::vector<Case> cases;
    for (int width : kTrayWidths) cases.push_back({width, 32});
    for (int size : {30, 28, 26, 24, 22, 20}) cases.push_back({768, size});
    for (const auto& [width, startSize] : cases) {
        SCOPED_TRACE("tray width " + std::to_string(width) + " from size " + std::to_string(startSize));
        OpenTray(width);
        PaintTrayWhite();
        BannerFontSize = startSize;
        DrawBanner();
        const Picture tray = ReadCanvas(TrayCanvas);
        const platform::Size cell = MeasureWith(BannerFont);
        ASSERT_GT(cell.width, 0);
        ASSERT_GT(cell.height, 0);
        const int cellX = width / 2 - cell.width / 2;
        const int cellY = 64 - cell.height / 2;

        int inkLeft = width, inkRight = -1, inkTop = 128, inkBottom = -1, white = 0, blended = 0, outside = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < width; ++x) {
                const platform::Colour c = tray.At(x, y);
                const bool inCell = x >= cellX && x < cellX + cell.width && y >= cellY && y < cellY + cell.height;
                if (!inCell) {
                    outside += c != kDark;
                    continue;
                }
                // Only grey between the background and white: no coloured fringes, nothing darker.
                ASSERT_TRUE(IsGrey(c) && (c & 0xFF) >= 0x11) << std::hex << c << " at " << std::dec << x << "," << y;
                if (c == kDark) continue;
                white += c == kWhite;
                blended += c != kWhite;
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
        }
        EXPECT_EQ(outside, 0) << "pixels outside the text cell that are not the tray colour";
        EXPECT_GT(white, 0);
        EXPECT_GT(blended, 0) << "glyph edges are not anti-aliased";
        // The ink spans most of the advance width and sits in the middle of the tray, give or take the
        // side bearings of the first and last letters.
        EXPECT_GT(inkRight - inkLeft + 1, cell.width * 8 / 10);
        EXPECT_LE(std::abs((inkLeft + inkRight + 1) - width), 6) << "ink from " << inkLeft << " to " << inkRight;
        EXPECT_LT(inkTop, cellY + cell.height / 2);
        EXPECT_GE(inkBottom, cellY + cell.height / 2);

        // The same text drawn by hand at the cell's corner gives the very same tray.
        platform::CreateCanvas(kReferenceCanvas, MainWindow, {0, 0, width, 128});
        ASSERT_TRUE(platform::OpenDrawing(kReferenceCanvas));
        platform::FillBox(0, 0, width, 128, kDark);
        platform::SelectFont(BannerFont);
        platform::DrawText(cellX, cellY, kBannerText, kWhite, kDark);
        platform::CloseDrawing();
        EXPECT_TRUE(ReadCanvas(kReferenceCanvas) == tray) << "banner not at (" << cellX << "," << cellY << ")";
    }
}

TEST_F(TitleBanner, AgainFrom32GivesTheSamePicture) {
    for (int width : {256, 768}) {
        SCOPED_TRACE("tray width " + std::to_string(width));
        OpenTray(width);
        BannerFontSize = 32;
        DrawBanner();
        const int firstSize = BannerFontSize;
        const Picture first = ReadCanvas(TrayCanvas);
        PaintTrayWhite();
        BannerFontSize = 32;
        DrawBanner();
        EXPECT_EQ(BannerFontSize, firstSize);
        EXPECT_TRUE(ReadCanvas(TrayCanvas) == first);
    }
}

TEST_F(TitleBanner, ReseedsTheFaceGeneratorFromTheClock) {
    OpenTray(256);
    constexpr int kDraws = 24;
    // ClockSeed reads the clock anew each time: only a run in which the second did not change between
    // the readings either side of DrawBanner tells which seed it used.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::int32_t before = ClockSeed();
        // Put the generator somewhere else first, so that a banner that does not reseed shows.
        SeedFaceGenerator(before ^ 0x5A5A5A5A);
        for (int i = 0; i < 7; ++i) DrawFaceValue();
        BannerFontSize = 32;
        DrawBanner();
        std::vector<int> afterBanner;
        for (int i = 0; i < kDraws; ++i) afterBanner.push_back(DrawFaceValue());
        if (ClockSeed() != before) continue;
        SeedFaceGenerator(before);
        std::vector<int> fromClockSeed;
        for (int i = 0; i < kDraws; ++i) fromClockSeed.push_back(DrawFaceValue());
        EXPECT_EQ(afterBanner, fromClockSeed);
        return;
    }
    FAIL() << "the clock's second changed during every attempt";
}

// The original fitting has no lower bound; on a tray narrower than any real one it must still end,
// at a positive size, with the context closed.
TEST_F(TitleBanner, EndsAtTheSmallestSizeWhenNothingFits) {
    struct Case {
        int start;
        int reached;
    };
    const Case cases[] = {{32, 2}, {33, 3}, {2, 2}, {0, 2}, {-6, 2}};
    OpenTray(8);
    for (const Case& c : cases) {
        SCOPED_TRACE("from size " + std::to_string(c.start));
        PaintTrayWhite();
        BannerFontSize = c.start;
        DrawBanner();
        EXPECT_EQ(BannerFontSize, c.reached);
        EXPECT_FALSE(platform::DrawingOpen());
        EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 0, 0), kDark);
        EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 7, 127), kDark);
    }
}

TEST(CharacterHeight, IsPointsTimesDpiOver72RoundedToTheNearestPixel) {
    struct Case {
        int points;
        int dpi;
        int pixels;
    };
    const Case cases[] = {
        {32, 96, 43}, {30, 96, 40}, {28, 96, 37}, {26, 96, 35}, {24, 96, 32}, {22, 96, 29},
        {20, 96, 27}, {18, 96, 24}, {16, 96, 21}, {14, 96, 19}, {12, 96, 16}, {10, 96, 13},
        {8, 96, 11},  {6, 96, 8},   {4, 96, 5},   {2, 96, 3},
        // Other displays; a half pixel rounds up.
        {32, 72, 32}, {32, 120, 53}, {32, 144, 64}, {32, 192, 85}, {9, 96, 12}, {3, 120, 5},
        // A size that would give no pixels at all still gives a visible font.
        {0, 96, 1}, {-4, 96, 1}, {1, 24, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::CharacterHeightPixels(c.points, c.dpi), c.pixels) << c.points << " pt at " << c.dpi << " dpi";
    }
}

class TextDrawing : public TitleBanner {};

TEST_F(TextDrawing, LoadingAFontUsesTheDisplaysDpiAndReplacesTheNumbersFont) {
    OpenTray(256);
    EXPECT_EQ(platform::testing::FontCharacterHeight(kProbeFont), 0);
    EXPECT_EQ(platform::testing::FontFamilyInUse(kProbeFont), "");
    LoadBannerStyle(kProbeFont, 32);
    EXPECT_EQ(platform::testing::FontCharacterHeight(kProbeFont), platform::CharacterHeightPixels(32, platform::LogicalDpiY()));
    EXPECT_FALSE(platform::testing::FontFamilyInUse(kProbeFont).empty()) << "no real font stands in for Verdana";
    const platform::Size large = MeasureWith(kProbeFont);
    LoadBannerStyle(kProbeFont, 10);
    EXPECT_EQ(platform::testing::FontCharacterHeight(kProbeFont), platform::CharacterHeightPixels(10, platform::LogicalDpiY()));
    const platform::Size small = MeasureWith(kProbeFont);
    EXPECT_GT(small.width, 0);
    EXPECT_LT(small.width, large.width);
    EXPECT_LT(small.height, large.height);
    // The cell, ascent + descent, holds at least the whole em.
    EXPECT_GE(large.height, platform::CharacterHeightPixels(32, platform::LogicalDpiY()));
}

TEST_F(TextDrawing, DoesNothingWithoutAnOpenContext) {
    OpenTray(256);
    PaintTrayWhite();
    LoadBannerStyle(kProbeFont, 20);
    platform::SelectFont(kProbeFont);
    EXPECT_EQ(platform::MeasureText(kBannerText), (platform::Size{0, 0}));
    platform::DrawText(10, 10, kBannerText, kDark, kDark);
    const Picture tray = ReadCanvas(TrayCanvas);
    EXPECT_TRUE(std::all_of(tray.pixels.begin(), tray.pixels.end(), [](platform::Colour c) { return c == kWhite; }));
}

TEST_F(TextDrawing, PaintsTheWholeCellAndBlendsEdgesOnlyAtBestQuality) {
    OpenTray(256);
    for (bool best : {true, false}) {
        SCOPED_TRACE(best ? "best quality" : "plain quality");
        PaintTrayWhite();
        platform::LoadFont(kProbeFont, "Verdana", 20, {.weight = 400, .bestQuality = best});
        ASSERT_TRUE(platform::OpenDrawing(TrayCanvas));
        platform::SelectFont(kProbeFont);
        const platform::Size cell = platform::MeasureText("EnJoY");
        constexpr int kX = 13, kY = 21;
        platform::DrawText(kX, kY, "EnJoY", kWhite, kDark);
        platform::CloseDrawing();
        const Picture tray = ReadCanvas(TrayCanvas);
        int white = 0, blended = 0, stray = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                const platform::Colour c = tray.At(x, y);
                const bool inCell = x >= kX && x < kX + cell.width && y >= kY && y < kY + cell.height;
                if (!inCell) {
                    stray += c != kWhite;
                } else if (c == kWhite) {
                    ++white;
                } else if (c != kDark) {
                    ++blended;
                }
            }
        }
        EXPECT_EQ(stray, 0) << "paint outside the text cell";
        EXPECT_GT(white, 0);
        if (best) {
            EXPECT_GT(blended, 0);
        } else {
            EXPECT_EQ(blended, 0);
        }
        // The cell's corners show the background even though no glyph reaches them.
        EXPECT_EQ(tray.At(kX, kY), kDark);
        EXPECT_EQ(tray.At(kX + cell.width - 1, kY + cell.height - 1), kDark);
    }
}

}  // namespace
