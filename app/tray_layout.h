#pragma once
// How the dice count sizes the tray, and where the widgets sit inside the main window.
#include <cstdint>

#include "draw/tray.h"
#include "platform/geometry.h"

struct TrayChoice {
    std::int8_t diceCount;
    std::int32_t trayWidth;
};

// At startup: 1 gives one die on a two-face tray, 2 to 6 their own width, anything else five dice.
TrayChoice StartupTrayChoice(int count);
// After a count change: the same, except that 0 gives six dice.
TrayChoice ChangedTrayChoice(int count);

constexpr int kWindowInnerHeight = 178;

// The widgets of the main window for a tray width. The second button reaches two rows below the
// window's inner area, so its bottom two rows are cut off.
platform::Rect TrayCanvasRect(int trayWidth);
platform::Rect LaunchButtonRect(int trayWidth);
platform::Rect ChangeCountButtonRect(int trayWidth);
