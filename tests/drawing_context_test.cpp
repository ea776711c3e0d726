// A drawing context never outlives the canvas picture it draws on: resizing or releasing the canvas
// ends it, so later drawing calls do nothing instead of writing into freed memory (the sanitizer
// build reports any such write), and the next drawing opens on the picture the canvas has now.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/drawing.h"
#include "platform/testing/looks.h"
#include "platform/windows.h"

namespace {

// Numbers the program itself never uses.
constexpr int kWindow = 93;
constexpr int kCanvas = 94;
constexpr platform::Colour kRed = 0x0000FF;
constexpr platform::Colour kBlue = 0xFF0000;
constexpr platform::Colour kWhite = 0xFFFFFF;

struct CanvasChange {
    std::string what;
    std::function<void()> change;
    bool canvasRemains;  // the same canvas number still holds a canvas afterwards
};

class DrawingContextLifetime : public ::testing::TestWithParam<CanvasChange> {
protected:
    void SetUp() override {
        platform::OpenWindow(kWindow, 300, 200, "drawing");
        platform::CreateCanvas(kCanvas, kWindow, {0, 0, 200, 100});
        ASSERT_TRUE(platform::testing::CanvasPictureSize(kCanvas).has_value());
    }
    void TearDown() override {
        platform::CloseDrawing();
        platform::ReleaseWidgets();
        platform::ReleaseWindows();
    }
};

TEST_P(DrawingContextLifetime, EndsTheOpenDrawingAndLeavesTheNextOneWorking) {
    ASSERT_TRUE(platform::OpenDrawing(kCanvas));
    platform::FillBox(0, 0, 50, 50, kRed);

    GetParam().change();

    EXPECT_FALSE(platform::DrawingOpen());
    // Drawing after the change reaches no picture, old or new.
    platform::FillBox(0, 0, 300, 200, kBlue);
    platform::CloseDrawing();

    if (!GetParam().canvasRemains) {
        platform::OpenWindow(kWindow, 300, 200, "drawing");
        platform::CreateCanvas(kCanvas, kWindow, {0, 0, 200, 100});
    } else {
        // What was drawn before the change is kept; what followed it went nowhere.
        EXPECT_EQ(platform::testing::CanvasPixel(kCanvas, 10, 10), kRed);
        EXPECT_EQ(platform::testing::CanvasPixel(kCanvas, 100, 60), kWhite);
    }
    ASSERT_TRUE(platform::OpenDrawing(kCanvas));
    platform::FillBox(0, 0, 20, 20, kBlue);
    platform::CloseDrawing();
    EXPECT_EQ(platform::testing::CanvasPixel(kCanvas, 5, 5), kBlue);
}

INSTANTIATE_TEST_SUITE_P(
    CanvasChanges, DrawingContextLifetime,
    ::testing::Values(
        CanvasChange{"Grown", [] { platform::ResizeWidget(kCanvas, {0, 0, 260, 120}); }, true},
        CanvasChange{"Shrunk", [] { platform::ResizeWidget(kCanvas, {0, 0, 120, 80}); }, true},
        CanvasChange{"Released", [] { platform::ReleaseWidgets(); }, false},
        CanvasChange{"ReleasedWithItsWindow", [] { platform::ReleaseWindows(); }, false},
        CanvasChange{"ReplacedUnderItsNumber",
                     [] { platform::CreateCanvas(kCanvas, kWindow, {0, 0, 200, 100}); }, false}),
    [](const ::testing::TestParamInfo<CanvasChange>& info) { return info.param.what; });

}  // namespace
