#pragma once
// Fonts addressed by object number, and text drawn into the open drawing context.
#include <string_view>

#include "platform/drawing.h"
#include "platform/geometry.h"

namespace platform {

struct FontStyle {
    int weight = 400;  // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool bestQuality = true;  // anti-aliased glyphs
};

// Loads a font by face name and size in points under a number, releasing the number's font first.
// Where the face is missing the closest match stands in. The character height is
// points x logical dpi / 72, rounded to whole pixels.
void LoadFont(int number, std::string_view face, int points, FontStyle style);
// Selects a font for the text operations of the open drawing context; a number without a font
// leaves the context's default font.
void SelectFont(int number);
// Width (advance width of the whole text) and height (ascent + descent) in the selected font.
Size MeasureText(std::string_view text);
// Draws text with its cell's top-left corner at (x, y): the whole cell painted in the background
// colour, the glyphs in the text colour, anti-aliased.
void DrawText(int x, int y, std::string_view text, Colour textColour, Colour background);
void ReleaseFonts();

// The character height (em height, without internal leading) in whole pixels of a font of `points`
// at `dpi` dots per inch: points x dpi / 72, rounded to the nearest pixel, never below 1.
int CharacterHeightPixels(int points, int dpi);

}  // namespace platform
