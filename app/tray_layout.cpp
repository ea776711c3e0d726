#include "app/tray_layout.h"

TrayChoice StartupTrayChoice(int count) {
    if (count == 1) return {1, 2 * kFaceSide};
    if (count >= 2 && count <= 6) return {static_cast<std::int8_t>(count), count * kFaceSide};
    return {5, 5 * kFaceSide};
}

TrayChoice ChangedTrayChoice(int count) {
    if (count == 0) return {6, 6 * kFaceSide};
    return StartupTrayChoice(count);
}

platform::Rect TrayCanvasRect(int trayWidth) { return {0, 0, trayWidth, kFaceSide}; }
platform::Rect LaunchButtonRect(int trayWidth) { return {0, 129, trayWidth, 25}; }
platform::Rect ChangeCountButtonRect(int trayWidth) { return {0, 155, trayWidth, 25}; }
