#pragma once
// Drawing on a canvas's retained picture between opening and closing a drawing context.
// At most one context is open; closing it repaints the canvas, so a drawing shows when it closes.
// Resizing or releasing the canvas ends its open context: what was drawn stays, what follows is not drawn.
// Colours are 24-bit values with red in the low byte: 0x00BBGGRR.
#include <cstdint>

#include "platform/geometry.h"

namespace platform {

using Colour = std::uint32_t;

// Opens a drawing context on a canvas; false (and nothing opened) if the number holds no canvas or a
// context is already open.
bool OpenDrawing(int canvas);
// Closes the open context, if any, and repaints its canvas.
void CloseDrawing();
bool DrawingOpen();

// Fills a box of the open context's canvas with a colour; clipped at the canvas edge.
void FillBox(int x, int y, int width, int height, Colour colour);

// Drawing positions and sizes are in the canvas's own units, its widget's pixels. The picture holds
// the screen's device pixel ratio: at 2 each unit is 2 x 2 pixels of the picture.

// The device pixel ratio of a canvas's picture; 0 if the number holds no canvas.
double CanvasPixelRatio(int canvas);

}  // namespace platform
