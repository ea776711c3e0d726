#pragma once
// Test support: what the objects behind the numbers hold (pictures, pixels, sounds, the audio
// output's progress), for tests, fuzz targets and benchmarks to check. The program never asks.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio.h"
#include "platform/drawing.h"
#include "platform/geometry.h"

namespace platform::testing {

bool WindowExists(int number);
// True when a compiled pattern is held under the number.
bool PatternExists(int number);
// A window timer's period in milliseconds, or nothing if the number holds no timer.
std::optional<int> TimerPeriodMs(int number);

// The character height a loaded font really asks the toolkit for; 0 if the number holds no font.
int FontCharacterHeight(int number);
// The family the toolkit really uses for a font number (the stand-in where the face is missing).
std::string FontFamilyInUse(int number);

// Reads back one pixel of a canvas's picture (picture pixels), or nothing outside it.
std::optional<Colour> CanvasPixel(int canvas, int x, int y);
// The size of a canvas's picture in picture pixels, or nothing if the number holds no canvas.
std::optional<Size> CanvasPictureSize(int canvas);

struct ImageLook {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 24 for opaque RGB, 32 when the PNG carried transparency (both kept in 32-bit words)
    bool hasAlpha = false;
};
std::optional<ImageLook> LookAtImage(int number);
// One pixel as 0x00BBGGRR (alpha, if any, in the top byte), or nothing outside the image.
std::optional<std::uint32_t> ImagePixel(int number, int x, int y);

std::optional<SoundLook> LookAtSound(int number);

// What the open output has done so far: its rate, how many sample frames it has mixed since it
// opened (the frame a sound started now would land on, give or take one mixing period), and whether
// it is resting. Nothing when no output is open or the output cannot tell.
struct OutputLook {
    int sampleRate = 0;
    std::int64_t framesMixed = 0;
    bool resting = false;
};
std::optional<OutputLook> LookAtAudioOutput();
// Until the output has carried out every request made so far (it does so in the background);
// false after five seconds without.
bool WaitForAudioOutput();

}  // namespace platform::testing
