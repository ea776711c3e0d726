// The six face images cut from the embedded strip, and drawing them onto the real tray canvas.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/faces.h"
#include "media/embedded_assets.h"
#include "media/media.h"
#include "platform/drawing.h"
#include "platform/images.h"
#include "platform/testing/looks.h"
#include "platform/windows.h"
#include "state/object_numbers.h"

namespace {

// Faces are 128-pixel squares, and the strip holds all six side by side, so face v fills strip
// columns (v-1)*128 through v*128-1. Face 3, for example, covers columns 256 to 383.
constexpr int kFace = 128;
constexpr int kStripWidth = 6 * kFace;
constexpr platform::Colour kDark = 0x111111;
constexpr int kReference = 90;  // a number the program never uses

using Picture = std::vector<platform::Colour>;

// The fixture keeps its own copy of the strip as a reference. Each test builds the tray, paints a
// known background, draws a face, and then compares the whole canvas with the picture it expects,
// which is worked out from that reference.
class FaceImages : public ::testing::Test {
protected:
    // strip_ is stored row by row, 768 pixels wide. The reference image is released as soon as it
    // has been read, so the tests only ever see images the program itself made.
    void SetUp() override {
        // The strip's own pixels, decoded apart from the program's objects, to compare faces with.
        ASSERT_TRUE(platform::DecodePngImage(kReference, FaceSheetPng, FaceSheetPngSize));
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kStripWidth; ++x) strip_.push_back(*platform::testing::ImagePixel(kReference, x, y));
        platform::ReleaseImage(kReference);
    }

    // Releases, in this order, any open drawing, the widgets, the windows and the images the test
    // created.
    void TearDown() override {
        platform::CloseDrawing();
        platform::ReleaseWidgets();
        platform::ReleaseWindows();
        platform::ReleaseImages();
    }

    // Clears out any earlier tray first, so one test can reopen the same window and canvas numbers
    // at each width. The check confirms the canvas picture matches the widget's size one to one.
    // Every later helper reads width_.
    void OpenTray(int width) {
        platform::ReleaseWidgets();
        platform::ReleaseWindows();
        width_ = width;
        platform::OpenWindow(MainWindow, width, kFace + 60, "Tumblora");
        platform::CreateCanvas(TrayCanvas, MainWindow, {0, 0, width, kFace});
        ASSERT_EQ(platform::testing::CanvasPictureSize(TrayCanvas), (platform::Size{width, kFace}));
    }

    // Fills the tray with one colour, or with narrow stripes of many, so that any pixel a drawing
    // touches outside its square would show.
    void PaintTray(bool striped) {
        ASSERT_TRUE(platform::OpenDrawing(TrayCanvas));
        // The striped fill uses 4 x 32 blocks whose colour changes with both x and y. For example,
        // the block at x=4, y=32 gets 0x203040 + 0x40404 + 224, which is 0x243524.
        if (!striped) {
            platform::FillBox(0, 0, width_, kFace, kDark);
        } else {
            for (int x = 0; x < width_; x += 4)
                for (int y = 0; y < kFace; y += 32)
                    platform::FillBox(x, y, 4, 32, static_cast<platform::Colour>(0x203040 + x * 0x10101 + y * 7));
        }
        platform::CloseDrawing();
    }

    // DrawFace only takes effect inside an open drawing context, as the last test shows, so this
    // helper opens one around it.
    void DrawFaceOnTray(int value, int x) {
        ASSERT_TRUE(platform::OpenDrawing(TrayCanvas));
        DrawFace(value, x);
        platform::CloseDrawing();
    }

    // Reads the canvas row by row into width_ * 128 entries, in the same y*width_+x order that
    // WithFace and FirstDifference use.
    Picture Tray() const {
        Picture picture;
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < width_; ++x) picture.push_back(*platform::testing::CanvasPixel(TrayCanvas, x, y));
        return picture;
    }

    // `before` with face `value` put at column `left`, cut at the tray's edges.
    Picture WithFace(Picture before, int value, long long left) const {
        // left is a long long so that left + kFace cannot overflow when left is INT_MAX. At
        // INT_MIN the whole square lies at negative columns, so no pixel is replaced.
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < width_; ++x)
                if (x >= left && x < left + kFace)
                    before[static_cast<std::size_t>(y * width_ + x)] = StripPixel(value, static_cast<int>(x - left), y);
        return before;
    }

    // value picks the cell. For example, value 3 at x=10, y=2 gives index 2*768 + 256 + 10 = 1802.
    platform::Colour StripPixel(int value, int x, int y) const {
        return strip_[static_cast<std::size_t>(y * kStripWidth + (value - 1) * kFace + x)];
    }

    // Where two tray pictures differ first, for a readable failure.
    std::string FirstDifference(const Picture& seen, const Picture& expected) const {
        // Turns the flat index back into a position; at width 256, index 600 is (88, 2). If one
        // picture is a prefix of the other, the result is "sizes differ".
        for (std::size_t i = 0; i < seen.size() && i < expected.size(); ++i)
            if (seen[i] != expected[i])
                return "first difference at (" + std::to_string(i % static_cast<std::size_t>(width_)) + ", " +
                       std::to_string(i / static_cast<std::size_t>(width_)) + ")";
        return seen.size() == expected.size() ? "none" : "sizes differ";
    }

    std::vector<platform::Colour> strip_;
    int width_ = 0;
};

TEST_F(FaceImages, SlicingMakesSixFacesEqualToTheirCellsAndReleasesTheStrip) {
    DecodeFaceSheet();
    ASSERT_TRUE(platform::testing::LookAtImage(FaceSheet));
    SliceFaceSheet();
    EXPECT_FALSE(platform::testing::LookAtImage(FaceSheet));
    for (int face = FaceImageFirst; face <= FaceImageLast; ++face) {
        SCOPED_TRACE("face " + std::to_string(face));
        const auto look = platform::testing::LookAtImage(face);
        ASSERT_TRUE(look);
        EXPECT_EQ(look->width, kFace);
        EXPECT_EQ(look->height, kFace);
        EXPECT_EQ(look->bitsPerPixel, 24);
        EXPECT_FALSE(look->hasAlpha);
        // Counting the mismatched pixels gives one failure per face instead of one per pixel.
        int wrong = 0;
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kFace; ++x) wrong += platform::testing::ImagePixel(face, x, y) != StripPixel(face, x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// Widths 256 to 768 hold two to six slots, and each width is tried with every position, on both
// the plain and the striped background.
TEST_F(FaceImages, AFaceReplacesExactlyItsSquareWhereverItLands) {
    DecodeFaceSheet();
    SliceFaceSheet();
    for (const int width : {256, 384, 512, 640, 768}) {
        OpenTray(width);
        struct Case {
            std::string where;
            int x;
        };
        const Case cases[] = {
            {"the first slot", 0},
            {"the last slot", width - kFace},
            {"half beyond the right edge", width - kFace / 2},
            {"half beyond the left edge", -kFace / 2},
            {"at the right edge", width},
            {"far beyond the right edge", INT_MAX},
            {"far beyond the left edge", INT_MIN},
        };
        int value = 0;
        for (const bool striped : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::to_string(width) + " wide tray, " + (striped ? "striped, " : "dark, ") + c.where);
                // value starts at 0, so this gives 1, 2, ... 6, 1, ... and every face is drawn.
                value = value % 6 + 1;
                // Repainting before each case means every comparison starts from a known picture.
                PaintTray(striped);
                const Picture before = Tray();
                DrawFaceOnTray(value, c.x);
                const Picture expected = WithFace(before, value, c.x);
                const Picture seen = Tray();
                EXPECT_TRUE(seen == expected) << FirstDifference(seen, expected);
                // A face at or past the right edge must leave every pixel as it was, even at
                // INT_MAX.
                if (c.x >= width) {
                    EXPECT_TRUE(seen == before);
                }
            }
        }
    }
}

// The expected picture has face 3 alone on the plain background, so no pixel of face 5 may show
// through or blend into it.
TEST_F(FaceImages, AFaceDrawnOverAnotherLeavesOnlyItself) {
    DecodeFaceSheet();
    SliceFaceSheet();
    OpenTray(512);
    PaintTray(false);
    const Picture dark = Tray();
    DrawFaceOnTray(5, kFace);
    DrawFaceOnTray(3, kFace);
    const Picture seen = Tray();
    const Picture expected = WithFace(dark, 3, kFace);
    EXPECT_TRUE(seen == expected) << FirstDifference(seen, expected);
}

TEST_F(FaceImages, WithoutFacesNothingIsDrawn) {
    OpenTray(768);
    PaintTray(true);
    const Picture before = Tray();

    // The strip never decoded: slicing makes no face, and drawing any face draws nothing.
    SliceFaceSheet();
    for (int face = FaceImageFirst; face <= FaceImageLast; ++face) {
        EXPECT_FALSE(platform::testing::LookAtImage(face)) << face;
        DrawFaceOnTray(face, (face - 1) * kFace);
    }
    EXPECT_TRUE(Tray() == before);

    // Numbers that are not faces draw nothing, even where an image of that number exists.
    DecodeFaceSheet();
    // Images now exist under the numbers 0, 7 and -1, yet DrawFace must still draw nothing for
    // them, and the same holds for FaceSheet itself.
    for (const int number : {0, 7, -1}) ASSERT_TRUE(platform::DecodePngImage(number, FaceSheetPng, FaceSheetPngSize));
    for (const int notAFace : {0, 7, FaceSheet, -1}) DrawFaceOnTray(notAFace, 0);
    EXPECT_TRUE(Tray() == before);

    // Outside an open drawing context, nothing is drawn either.
    SliceFaceSheet();
    DrawFace(1, 0);
    EXPECT_TRUE(Tray() == before);
}

}  // namespace
