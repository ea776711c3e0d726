#pragma once
// Reading the tray back as a user sees it: which face, if any, each 128-pixel slot shows.
#include <vector>

#include "platform/drawing.h"
#include "platform/images.h"
#include "platform/testing/looks.h"
#include "state/object_numbers.h"
#include "state/program_state.h"

namespace tray_reading {

constexpr int kDark = -1;   // the whole slot is the tray colour
constexpr int kOther = 0;   // neither dark nor exactly one face

// The face value a slot shows pixel for pixel, kDark, or kOther.
inline int SlotShows(int slot) {
    const int left = slot * 128;
    bool dark = true;
    for (int y = 0; y < 128 && dark; y += 3) {
        for (int x = 0; x < 128 && dark; x += 3) dark = platform::testing::CanvasPixel(TrayCanvas, left + x, y) == 0x111111u;
    }
    if (dark) return kDark;
    for (int face = FaceImageFirst; face <= FaceImageLast; ++face) {
        bool same = true;
        for (int y = 0; y < 128 && same; ++y) {
            for (int x = 0; x < 128 && same; ++x) {
                same = platform::testing::CanvasPixel(TrayCanvas, left + x, y) ==
                       (platform::testing::ImagePixel(face, x, y).value_or(0xFF000000u) & 0xFFFFFFu);
            }
        }
        if (same) return face;
    }
    return kOther;
}

// Every pixel of the tray, row by row.
inline std::vector<platform::Colour> TrayPixels() {
    std::vector<platform::Colour> pixels;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < TrayWidth; ++x) pixels.push_back(platform::testing::CanvasPixel(TrayCanvas, x, y).value_or(~0u));
    return pixels;
}

// What every slot of the tray shows, left to right.
inline std::vector<int> TrayShows() {
    std::vector<int> slots;
    for (int slot = 0; slot * 128 < TrayWidth; ++slot) slots.push_back(SlotShows(slot));
    return slots;
}

// True when the tray shows the banner: dark all round, white ink in the middle.
inline bool ShowsBanner() {
    if (platform::testing::CanvasPixel(TrayCanvas, 1, 1) != 0x111111u) return false;
    if (platform::testing::CanvasPixel(TrayCanvas, TrayWidth - 2, 126) != 0x111111u) return false;
    for (int x = 0; x < TrayWidth; ++x) {
        if (platform::testing::CanvasPixel(TrayCanvas, x, 64) == 0xFFFFFFu || platform::testing::CanvasPixel(TrayCanvas, x, 60) == 0xFFFFFFu) {
            return true;
        }
    }
    return false;
}

}  // namespace tray_reading
