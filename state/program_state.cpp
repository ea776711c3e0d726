/*
 * Defines the eight program globals, each starting at zero, and a reset that stores zero back into
 * every one of them.
 */
#include "state/program_state.h"

std::int8_t DiceCount = 0;
std::int32_t TrayWidth = 0;
std::int32_t BannerFontSize = 0;
std::int32_t RevealedCount = 0;
std::int32_t RevealX = 0;
std::uint8_t Rolling = 0;
std::uint8_t SoundAvailable = 0;
std::int32_t QuitRequested = 0;

void ResetProgramState() {
    DiceCount = 0;
    TrayWidth = 0;
    BannerFontSize = 0;
    RevealedCount = 0;
    RevealX = 0;
    Rolling = 0;
    SoundAvailable = 0;
    QuitRequested = 0;
}
