#pragma once
// What the tray shows: the banner or the bare dark tray, and the faces drawn on it since. Whoever
// draws on the tray notes it here; drawing the tray again (draw/tray_redraw.h) and the tray's words
// read it.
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
// True when the banner was the last thing to fill the tray (not the dark ground).
bool BannerOnTray();
