#pragma once
// The program's whole state: eight globals, one instance each, all zero at start.
#include <cstdint>

extern std::int8_t DiceCount;        // number of dice in use
extern std::int32_t TrayWidth;       // pixels: window inner width, tray and button width
extern std::int32_t BannerFontSize;  // points: where the banner fitting starts
extern std::int32_t RevealedCount;   // faces revealed so far in the current roll
extern std::int32_t RevealX;         // pixels: left edge of the next face to reveal
extern std::uint8_t Rolling;         // 1 while a roll is being revealed
extern std::uint8_t SoundAvailable;  // 1 when the audio output opened at startup
extern std::int32_t QuitRequested;   // the event loop ends after the pass that sets it

// Puts every global back to zero, as at program start.
void ResetProgramState();
