#pragma once
// The tray the faces and the banner are drawn on: one row of face-sized slots on a dark ground.
#include "platform/drawing.h"

// A face is a square of this side, and the tray is one face high.
inline constexpr int kFaceSide = 128;
inline constexpr platform::Colour kTrayColour = 0x111111;

// Fills the whole tray with its dark ground, inside the caller's open drawing context.
void DarkenTray();
