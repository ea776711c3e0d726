// The tray on screens of other device pixel ratios: the real program on the offscreen platform with
// three screens side by side (support/three_screens.json), at ratios 1, 2 and 1.5, its window moved
// from one to another as a user would drag it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "media/embedded_assets.h"
#include "platform/drawing.h"
#include "platform/images.h"
#include "platform/testing/looks.h"
#include "platform/testing/probe.h"
#include "state/program_state.h"
#include "support/program_fixture.h"
#include "support/tray_reading.h"

namespace {

constexpr int kReference2x = 90;  // the 2x strip decoded apart from the program; a number it never uses
constexpr platform::Colour kDark = 0x111111;

struct Screen {
    int left;
    double ratio;
};
constexpr Screen kRatio1{0, 1.0}, kRatio2{1280, 2.0}, kRatio15{2560, 1.5};

class PixelRatio : public ProgramTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::DecodePngImage(kReference2x, FaceSheetPng2x, FaceSheetPng2xSize, 2.0));
    }
    void TearDown() override {
        platform::ReleaseImage(kReference2x);
        ProgramTest::TearDown();
    }

    // Drags the window onto a screen, then hands the program the redraw that follows (and nothing
    // else: timer ticks are the test's to give).
    static void MoveTo(const Screen& screen) {
        platform::testing::MoveWindow(MainWindow, screen.left + 100, 100);
        platform::testing::Pump(30);
        for (platform::Event e = platform::testing::FetchEvent(); e.kind != platform::EventKind::None;
             e = platform::testing::FetchEvent()) {
            if (e.kind == platform::EventKind::Redraw) DispatchEvent(e);
        }
        ASSERT_EQ(platform::CanvasPixelRatio(TrayCanvas), screen.ratio);
    }

    static std::vector<platform::Colour> Picture() {
        const platform::Size size = *platform::testing::CanvasPictureSize(TrayCanvas);
        std::vector<platform::Colour> pixels;
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) pixels.push_back(*platform::testing::CanvasPixel(TrayCanvas, x, y));
        return pixels;
    }

    // The face a slot of a ratio-2 tray shows, pixel for pixel as the 2x art; kDark or kOther otherwise.
    static int SlotShows2x(int slot) {
        const int left = slot * 256;
        bool dark = true;
        for (int y = 0; y < 256 && dark; y += 5)
            for (int x = 0; x < 256 && dark; x += 5) dark = platform::testing::CanvasPixel(TrayCanvas, left + x, y) == kDark;
        if (dark) return tray_reading::kDark;
        for (int face = FaceImageFirst; face <= FaceImageLast; ++face) {
            bool same = true;
            for (int y = 0; y < 256 && same; ++y)
                for (int x = 0; x < 256 && same; ++x)
                    same = platform::testing::CanvasPixel(TrayCanvas, left + x, y) ==
                           (*platform::testing::ImagePixel(kReference2x, (face - 1) * 256 + x, y) & 0xFFFFFFu);
            if (same) return face;
        }
        return tray_reading::kOther;
    }
};

TEST_F(PixelRatio, ARollMovedToAScreenOfRatioTwoShowsTheLargerArtAndGoesOn) {
    Start("3");
    // At ratio 1 the faces are the 128-pixel art: the larger strip has not been decoded.
    const auto look = platform::testing::LookAtImage(FaceImageFirst);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->width, 128);
    EXPECT_EQ(platform::ImagePixelRatio(FaceImageFirst), 1.0);

    Launch();
    Tick();
    Tick();
    const std::vector<int> revealed = tray_reading::TrayShows();
    ASSERT_NE(revealed[0], tray_reading::kOther);
    ASSERT_NE(revealed[1], tray_reading::kOther);
    ASSERT_EQ(revealed[2], tray_reading::kDark);

    MoveTo(kRatio2);
    EXPECT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{3 * 256, 256}));
    EXPECT_EQ(platform::testing::LookAtImage(FaceImageFirst)->width, 256);
    EXPECT_EQ(SlotShows2x(0), revealed[0]);
    EXPECT_EQ(SlotShows2x(1), revealed[1]);
    EXPECT_EQ(SlotShows2x(2), tray_reading::kDark);

    // The roll goes on in the third slot, at the new resolution, and ends there.
    Tick();
    const int third = SlotShows2x(2);
    EXPECT_GE(third, FaceImageFirst);
    EXPECT_LE(third, FaceImageLast);
    EXPECT_EQ(Rolling, 0);

    // Back on the first screen, every pixel is the 1x art again.
    MoveTo(kRatio1);
    EXPECT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{3 * 128, 128}));
    EXPECT_EQ(tray_reading::TrayShows(), (std::vector<int>{revealed[0], revealed[1], third}));
}

TEST_F(PixelRatio, AFaceRevealedOverTheBannerStaysOnItWhenRedrawn) {
    Start("3");
    Launch();
    Tick();
    // A count change during the roll brings the banner back; the roll goes on over it.
    ChangeCount("3");
    ASSERT_EQ(Rolling, 1);
    Tick();
    const std::vector<int> shown = tray_reading::TrayShows();
    ASSERT_EQ(shown[0], tray_reading::kOther);  // banner, not a face
    ASSERT_GE(shown[1], FaceImageFirst);

    MoveTo(kRatio2);
    EXPECT_EQ(SlotShows2x(0), tray_reading::kOther);
    EXPECT_EQ(SlotShows2x(1), shown[1]);
    EXPECT_EQ(SlotShows2x(2), tray_reading::kOther);
    MoveTo(kRatio1);
    EXPECT_EQ(tray_reading::TrayShows(), shown);
}

TEST_F(PixelRatio, TheBannerIsDrawnAgainAtEachScreensResolution) {
    Start("4");
    const int fittedSize = BannerFontSize;
    const std::vector<platform::Colour> atRatio1 = Picture();
    ASSERT_TRUE(tray_reading::ShowsBanner());

    MoveTo(kRatio2);
    EXPECT_EQ(BannerFontSize, fittedSize);
    EXPECT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{4 * 256, 256}));
    // Dark all round, white ink in the middle, and the glyphs' edges rasterised at the picture's own
    // resolution: many 2 x 2 blocks of the text's rows are not one colour, as an enlargement's would be.
    EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 2, 2), kDark);
    EXPECT_EQ(platform::testing::CanvasPixel(TrayCanvas, 4 * 256 - 3, 253), kDark);
    int white = 0, mixedBlocks = 0;
    for (int y = 80; y < 176; y += 2) {
        for (int x = 0; x < 4 * 256; x += 2) {
            const platform::Colour c = *platform::testing::CanvasPixel(TrayCanvas, x, y);
            white += c == 0xFFFFFFu;
            mixedBlocks += c != platform::testing::CanvasPixel(TrayCanvas, x + 1, y) ||
                           c != platform::testing::CanvasPixel(TrayCanvas, x, y + 1) ||
                           c != platform::testing::CanvasPixel(TrayCanvas, x + 1, y + 1);
        }
    }
    EXPECT_GT(white, 500);
    EXPECT_GT(mixedBlocks, 300);

    // Back at ratio 1, the banner is exactly the one drawn at startup.
    MoveTo(kRatio1);
    EXPECT_EQ(BannerFontSize, fittedSize);
    EXPECT_TRUE(Picture() == atRatio1);
}

TEST_F(PixelRatio, BetweenOneAndTwoTheLargerArtIsScaledDownSmoothly) {
    Start("2");
    Launch();
    Tick();
    Tick();
    const std::vector<int> revealed = tray_reading::TrayShows();
    MoveTo(kRatio15);
    ASSERT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{2 * 192, 192}));
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const int face = revealed[static_cast<std::size_t>(slot)];
        ASSERT_GE(face, FaceImageFirst);
        const auto look = platform::testing::LookAtImage(face);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->width, 192);
        EXPECT_EQ(platform::ImagePixelRatio(face), 1.5);
        // The slot is the face image copied one to one, and that image is the 2x art averaged down:
        // every pixel lies within the range of the 2x pixels it covers, and the averaging makes
        // greys the 2x art's palette never had.
        int copiedWrong = 0, outOfRange = 0, newGreys = 0;
        for (int y = 0; y < 192; ++y) {
            for (int x = 0; x < 192; ++x) {
                const platform::Colour seen = *platform::testing::CanvasPixel(TrayCanvas, slot * 192 + x, y);
                copiedWrong += seen != (*platform::testing::ImagePixel(face, x, y) & 0xFFFFFFu);
                const int grey = static_cast<int>(seen & 0xFF);
                int low = 255, high = 0;
                bool paletteGrey = false;
                for (int sy = (y * 4) / 3 - 1; sy <= (y * 4 + 3) / 3 + 1; ++sy) {
                    for (int sx = (x * 4) / 3 - 1; sx <= (x * 4 + 3) / 3 + 1; ++sx) {
                        if (sx < 0 || sy < 0 || sx >= 256 || sy >= 256) continue;
                        const int g = static_cast<int>(*platform::testing::ImagePixel(kReference2x, (face - 1) * 256 + sx, sy) & 0xFF);
                        low = std::min(low, g), high = std::max(high, g);
                        paletteGrey = paletteGrey || g == grey;
                    }
                }
                outOfRange += grey < low - 1 || grey > high + 1;
                newGreys += !paletteGrey;
            }
        }
        EXPECT_EQ(copiedWrong, 0);
        EXPECT_EQ(outOfRange, 0);
        EXPECT_GT(newGreys, 200);
    }
}

}  // namespace
