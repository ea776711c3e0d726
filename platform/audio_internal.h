#pragma once
// Internal to the toolkit layer: the open audio output and the sounds in it, for the test looks in
// platform/testing/.
#include <optional>

#include "platform/audio.h"
#include "platform/openal_library.h"

namespace platform {

struct OpenOutput {
    const OpenAlLibrary* al = nullptr;
    ALCdevice* device = nullptr;
    bool resting = false;
};
// The open output, or nothing when none is open.
std::optional<OpenOutput> CurrentOutput();
// What the sound under a number was decoded to, or nullptr.
const SoundLook* FindSoundLook(int number);

}  // namespace platform
