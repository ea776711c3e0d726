#pragma once
// The six face images and drawing one of them into the tray.

// Cuts the decoded face strip into face images 1 to 6 (cell n holds face n), then releases the strip.
// Without a strip no face image is made.
void SliceFaceSheet();
// Draws face image `value` with its top-left corner at (x, 0) of the tray, one to one, inside the
// caller's open drawing context. Nothing is drawn when the image does not exist; anything beyond the
// tray's right edge is cut off.
void DrawFace(int value, int x);
// The same drawing, without noting the face in the tray's record. False where `value` is not one of
// the six faces, and nothing is drawn.
bool PaintFace(int value, int x);
