#pragma once
// Internal to the toolkit layer: what both outputs share, and the open audio output and the sounds
// in it, for the test looks in platform/testing/.
#include <chrono>
#include <optional>

#include "platform/audio.h"
#include "platform/openal_library.h"

namespace platform {

// A play request that could not start for this long is dropped: a rattle heard well after its
// LAUNCH would belong to nothing on screen.
constexpr auto kLatestDelayedPlay = std::chrono::milliseconds(500);

struct OpenOutput {
    const OpenAlLibrary* al = nullptr;
    ALCdevice* device = nullptr;
    bool resting = false;
};
// The open OpenAL output, or nothing when none is open (so also while the sound server plays).
std::optional<OpenOutput> CurrentOutput();
// What the sound under a number was decoded to, or nullptr.
const SoundLook* FindSoundLook(int number);
// Until the output has carried out every request made so far; false after `limit`.
bool AudioOutputSettled(std::chrono::milliseconds limit);

}  // namespace platform
