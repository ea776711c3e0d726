#pragma once
// The audio output and sounds addressed by object number. Playback goes on in the background.
#include <cstddef>
#include <cstdint>

namespace platform {

// Loads the audio library and has it read its settings while the program still runs on one thread,
// so that its log can stay off without touching the environment once other threads run: the
// library's own complaints about a missing device stay off the terminal unless the user asked for
// its log (ALSOFT_LOGLEVEL). Call before the toolkit starts; OpenAudioOutput does it otherwise,
// without choosing the log level once other threads run.
void PrepareAudioLibrary();
// Opens the system's default audio output: the desktop's sound server when one answers; otherwise the
// sound card through the audio library, until a server starts. False, without any message, when no
// server answers or can be waited for and no sound card opens. Once nothing has played for about a
// second, the sound card's output rests (stops mixing) until the next sound plays.
bool OpenAudioOutput();
// Makes Ogg Vorbis streams decodable.
void EnableOggVorbis();
// Decodes a whole Ogg Vorbis stream held in memory into 16-bit PCM, hands it to the output in one
// block and registers it under the number. False, with the number left empty, when the stream does
// not decode. The output takes its copy in the background, and never holds up the caller.
bool DecodeSound(int number, const std::uint8_t* data, std::size_t size);
// Stops the sound if it is playing, rewinds it and plays it once at full volume, centred, at its own
// rate. Returns at once, whatever the output is doing. A number without a sound does nothing.
bool PlaySound(int number);
void ReleaseSounds();
// Closes the output, waiting for it a second at most.
void CloseAudioOutput();

// What a decoded sound holds: interleaved 16-bit samples, `frames` of `channels` each.
struct SoundLook {
    int channels = 0;
    int sampleRate = 0;
    long frames = 0;
    std::size_t pcmBytes = 0;
};

}  // namespace platform
