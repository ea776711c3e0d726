#pragma once
// What the tray shows, remembered so that it can be drawn again when the screen's device pixel ratio
// changes, and read by the tray's words: the banner or the bare dark tray, and the faces drawn on it
// since.
#include <vector>

struct ShownFace {
    int value;
    int x;  // left edge
};

// Notes that the tray was darkened all over (LAUNCH does it): the banner and the faces are gone.
void RecordDarkTray();
// Notes that the banner now fills the tray (DrawBanner does); the faces before it are gone.
void RecordBanner();
// Notes a face drawn with its left edge at x (DrawFace does); it replaces a face drawn there before.
void RecordFace(int value, int x);
// The faces drawn since the tray was last darkened or given the banner, one per position, in the
// order drawn.
const std::vector<ShownFace>& FacesOnTray();
// Draws again what the tray shows: the banner, fitted from BannerFontSize, or the dark tray, then the
// faces on it. The face generator is not touched, so a roll goes on as it would have.
void RedrawTray();
