#pragma once
// The audio output and sounds addressed by object number. Playback goes on in the background.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// Starts opening the system's default audio output on a helper thread, so that the work overlaps
// whatever the caller does next; OpenAudioOutput collects it. Given a sound, the helper also decodes
// it once the output is open, and a later DecodeSound of the same bytes only hands its samples over.
// It sets a variable of the audio library's in the environment: call it before starting other threads.
void BeginOpeningAudioOutput(const std::uint8_t* sound = nullptr, std::size_t soundSize = 0);
// Opens the system's default audio output (or finishes the opening begun above). False, without any
// message, when there is no audio library or device, or the device cannot be opened. Once nothing
// has played for about a second, the output rests (stops mixing) until the next sound plays.
bool OpenAudioOutput();
// Makes Ogg Vorbis streams decodable.
void EnableOggVorbis();
// Decodes a whole Ogg Vorbis stream held in memory into 16-bit PCM, hands it to the output in one
// block and registers it under the number. False, with the number left empty, on any failure.
bool DecodeSound(int number, const std::uint8_t* data, std::size_t size);
// Stops the sound if it is playing, rewinds it and plays it once at full volume, centred, at its own
// rate. Returns at once. A number without a sound does nothing.
bool PlaySound(int number);
void ReleaseSounds();
// Also closes an output whose opening was begun but not collected.
void CloseAudioOutput();

struct SoundLook {
    int channels = 0;
    int sampleRate = 0;
    long frames = 0;
    std::size_t pcmBytes = 0;
};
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

}  // namespace platform
